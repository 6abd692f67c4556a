/* Network terminals: one row per station. IP holds an address or a host
   name; Password is the terminal's communication key as decimal text (empty:
   none). */

CREATE TABLE Terminales (
  Estacion      INTEGER                  NOT NULL,
  Descripcion   VARCHAR(100) DEFAULT ''  NOT NULL,
  IP            VARCHAR(253) DEFAULT ''  NOT NULL,
  Modelo        VARCHAR(80)  DEFAULT ''  NOT NULL,
  Serial        VARCHAR(60)  DEFAULT ''  NOT NULL,
  Password      VARCHAR(20)  DEFAULT ''  NOT NULL,
  FotoTerminal  BLOB SUB_TYPE 0,
  CONSTRAINT PK_Terminales PRIMARY KEY (Estacion)
);
