/* Employees. The employee record completes this table; what stands here is
   the key, the names and the settings the punch engine reads, each with a
   default so that partial inserts keep working. */

CREATE TABLE Empleados (
  ClaveEmpleado             INTEGER     DEFAULT 0  NOT NULL,
  Nombre                    VARCHAR(60) DEFAULT '' NOT NULL,
  ApellidoPaterno           VARCHAR(60) DEFAULT '' NOT NULL,
  ApellidoMaterno           VARCHAR(60) DEFAULT '' NOT NULL,
  ClavePlan                 INTEGER     DEFAULT 0  NOT NULL,
  TiempoExtraAntes          INTEGER     DEFAULT 0  NOT NULL,
  TiempoExtraDespues        INTEGER     DEFAULT 0  NOT NULL,
  TiempoExtraEnCualquierDia INTEGER     DEFAULT 0  NOT NULL,
  TiempoExtraAutomatico     INTEGER     DEFAULT 0  NOT NULL,
  RedondeoTiempoExtra       INTEGER     DEFAULT 0  NOT NULL,
  ControlDeRetardos         INTEGER     DEFAULT 0  NOT NULL,
  NumeroDeRetardos          INTEGER     DEFAULT 0  NOT NULL,
  PeriodoRetardos           INTEGER     DEFAULT 0  NOT NULL,
  PagoPorHora               SMALLINT    DEFAULT 0  NOT NULL,
  CONSTRAINT PK_Empleados PRIMARY KEY (ClaveEmpleado)
);
