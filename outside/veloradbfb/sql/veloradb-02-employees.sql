/* Minimal form of the employee master record: only what the schema upgrade
   checks. The employee records' script completes it. */

CREATE TABLE Empleados (
  ClaveEmpleado INTEGER  DEFAULT 0 NOT NULL,
  PagoPorHora   SMALLINT DEFAULT 0 NOT NULL,
  CONSTRAINT PK_Empleados PRIMARY KEY (ClaveEmpleado)
);
