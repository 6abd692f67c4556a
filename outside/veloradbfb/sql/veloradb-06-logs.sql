/* Operation logs collected from the terminals: one row per record of a
   terminal's own log (power on, menu entries, enrolments, deletions,
   settings). The program reads the columns by position, so their order is
   part of the table's contract. NumLog is the largest stored key plus one,
   taken by the program. */

CREATE TABLE Logs (
  NumLog     INTEGER      DEFAULT 0                 NOT NULL,
  ID_Admin   INTEGER      DEFAULT 0                 NOT NULL,
  Fecha      TIMESTAMP    DEFAULT CURRENT_TIMESTAMP NOT NULL,
  Estacion   INTEGER      DEFAULT 0                 NOT NULL,
  Serial     VARCHAR(60)  DEFAULT ''                NOT NULL,
  Modelo     VARCHAR(80)  DEFAULT ''                NOT NULL,
  IP         VARCHAR(200) DEFAULT ''                NOT NULL,
  ID_User    INTEGER      DEFAULT 0                 NOT NULL,
  Operacion  INTEGER      DEFAULT 0                 NOT NULL,
  Params1    INTEGER      DEFAULT 0                 NOT NULL,
  Params2    INTEGER      DEFAULT 0                 NOT NULL,
  Params3    INTEGER      DEFAULT 0                 NOT NULL,
  Params4    INTEGER      DEFAULT 0                 NOT NULL,
  CONSTRAINT PK_Logs PRIMARY KEY (NumLog)
);

/* The duplicate test looks a record up by terminal and time; the list is
   shown by station and time. */
CREATE INDEX IX_Logs_Serial ON Logs (Serial, Fecha);
CREATE INDEX IX_Logs_Estacion ON Logs (Estacion, Fecha);

/* The next key is read before every insert; Firebird finds a maximum
   quickly only through a descending index. */
CREATE DESCENDING INDEX IX_Logs_NumLogDesc ON Logs (NumLog);
