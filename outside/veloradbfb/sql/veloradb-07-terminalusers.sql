/* Terminal users: one row per employee, ID = ClaveEmpleado. The terminal
   users' work completes this table; what stands here is what the employee
   record writes and reads (the row it creates after a save, the photos it
   shows, the delete with the employee). */

CREATE TABLE UsuariosTerminal (
  ID                INTEGER      DEFAULT 0  NOT NULL,
  Nombre            VARCHAR(200) DEFAULT '' NOT NULL,
  Password          VARCHAR(60)  DEFAULT '' NOT NULL,
  ClaveRol          INTEGER      DEFAULT 0  NOT NULL,
  ClaveDepartamento INTEGER      DEFAULT 0  NOT NULL,
  RFID              VARCHAR(60)  DEFAULT '' NOT NULL,
  /* Which of the three photos is shown: 1, 2 or 3 (any other value: Foto1). */
  FotoActiva        INTEGER      DEFAULT 1  NOT NULL,
  Foto1             BLOB SUB_TYPE 0,
  Foto2             BLOB SUB_TYPE 0,
  Foto3             BLOB SUB_TYPE 0,
  CONSTRAINT PK_UsuariosTerminal PRIMARY KEY (ID)
);
