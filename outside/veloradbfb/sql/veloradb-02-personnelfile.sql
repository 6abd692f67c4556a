/* Personnel file: one row per employee. Minimal form (its key, which the
   schema upgrade requires); the personnel-file script completes it. */

CREATE TABLE DatosPersonales (
  ClaveEmpleado INTEGER DEFAULT 0 NOT NULL,
  CONSTRAINT PK_DatosPersonales PRIMARY KEY (ClaveEmpleado)
);
