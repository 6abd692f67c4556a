/* Bookkeeping of the punch downloads: one ProgramaDia row per run, one
   ProgramaTerminal and one Procesos row per terminal of a run. Keys are the
   largest stored value plus one, taken by the program. */

/* Scheduled programmes; 0 is a run started by hand. */
CREATE TABLE Programas (
  ID_Programa  INTEGER DEFAULT 0 NOT NULL,
  TipoProceso  INTEGER DEFAULT 0 NOT NULL,
  CONSTRAINT PK_Programas PRIMARY KEY (ID_Programa)
);

CREATE TABLE TipoProceso (
  TipoProceso             INTEGER      DEFAULT 0  NOT NULL,
  DescripcionTipoProceso  VARCHAR(100) DEFAULT '' NOT NULL,
  CONSTRAINT PK_TipoProceso PRIMARY KEY (TipoProceso)
);
INSERT INTO TipoProceso (TipoProceso, DescripcionTipoProceso) VALUES (2, 'Descarga de registros de asistencia');
INSERT INTO TipoProceso (TipoProceso, DescripcionTipoProceso) VALUES (6, 'Importación de archivo de asistencia');

/* How the employee identified himself at the terminal. */
CREATE TABLE TipoVerificacion (
  Verificacion             INTEGER     DEFAULT 0  NOT NULL,
  DescripcionVerificacion  VARCHAR(50) DEFAULT '' NOT NULL,
  CONSTRAINT PK_TipoVerificacion PRIMARY KEY (Verificacion)
);
INSERT INTO TipoVerificacion (Verificacion, DescripcionVerificacion) VALUES (0, 'Contraseña');
INSERT INTO TipoVerificacion (Verificacion, DescripcionVerificacion) VALUES (1, 'Huella');
INSERT INTO TipoVerificacion (Verificacion, DescripcionVerificacion) VALUES (2, 'Tarjeta');
INSERT INTO TipoVerificacion (Verificacion, DescripcionVerificacion) VALUES (3, 'Huella y contraseña');
INSERT INTO TipoVerificacion (Verificacion, DescripcionVerificacion) VALUES (4, 'Huella y tarjeta');
INSERT INTO TipoVerificacion (Verificacion, DescripcionVerificacion) VALUES (15, 'Rostro');

CREATE TABLE ProgramaDia (
  ID_ProgramaDia  INTEGER   DEFAULT 0 NOT NULL,
  ID_Programa     INTEGER   DEFAULT 0 NOT NULL,
  TipoProceso     INTEGER   DEFAULT 0 NOT NULL,
  Status          INTEGER   DEFAULT 0 NOT NULL,
  Fecha           TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  CONSTRAINT PK_ProgramaDia PRIMARY KEY (ID_ProgramaDia)
);

/* One row per terminal reached; a run may reach a station more than once,
   so the table has no key. */
CREATE TABLE ProgramaTerminal (
  ID_Programa  INTEGER   DEFAULT 0 NOT NULL,
  Estacion     INTEGER   DEFAULT 0 NOT NULL,
  TipoProceso  INTEGER   DEFAULT 0 NOT NULL,
  Dia          INTEGER   DEFAULT 0 NOT NULL,
  Hora         TIMESTAMP DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE Procesos (
  ID_Proceso      INTEGER      DEFAULT 0  NOT NULL,
  ID_Programa     INTEGER      DEFAULT 0  NOT NULL,
  ID_ProgramaDia  INTEGER      DEFAULT 0  NOT NULL,
  TipoProceso     INTEGER      DEFAULT 0  NOT NULL,
  TipoEjecucion   INTEGER      DEFAULT 0  NOT NULL,
  FechaINI        TIMESTAMP    DEFAULT CURRENT_TIMESTAMP,
  FechaFIN        TIMESTAMP    DEFAULT CURRENT_TIMESTAMP,
  Intentos        INTEGER      DEFAULT 0  NOT NULL,
  Status          INTEGER      DEFAULT 0  NOT NULL,
  Estacion        INTEGER      DEFAULT 0  NOT NULL,
  IP              VARCHAR(200) DEFAULT '' NOT NULL,
  Modelo          VARCHAR(80)  DEFAULT '' NOT NULL,
  Serial          VARCHAR(60)  DEFAULT '' NOT NULL,
  CONSTRAINT PK_Procesos PRIMARY KEY (ID_Proceso)
);

/* The punches of a run and of a terminal's process, for the download's list
   and its count of new punches. */
CREATE INDEX IX_Checadas_ProgramaDia ON Checadas (ID_ProgramaDia);
CREATE INDEX IX_Checadas_Proceso ON Checadas (ID_Proceso);

/* The import of a terminal's attendance-log file keeps apart from the punch
   engine: its runs go to VSProcesos and P_R_ASISTENCIA stores its punches in
   VSChecadas. */
CREATE TABLE VSProcesos (
  ID_Proceso      INTEGER      DEFAULT 0  NOT NULL,
  ID_Programa     INTEGER      DEFAULT 0  NOT NULL,
  ID_ProgramaDia  INTEGER      DEFAULT 0  NOT NULL,
  TipoProceso     INTEGER      DEFAULT 0  NOT NULL,
  TipoEjecucion   INTEGER      DEFAULT 0  NOT NULL,
  FechaINI        TIMESTAMP    DEFAULT CURRENT_TIMESTAMP,
  FechaFIN        TIMESTAMP    DEFAULT CURRENT_TIMESTAMP,
  Intentos        INTEGER      DEFAULT 0  NOT NULL,
  Status          INTEGER      DEFAULT 0  NOT NULL,
  Estacion        INTEGER      DEFAULT 0  NOT NULL,
  IP              VARCHAR(200) DEFAULT '' NOT NULL,
  Modelo          VARCHAR(80)  DEFAULT '' NOT NULL,
  Serial          VARCHAR(60)  DEFAULT '' NOT NULL,
  CONSTRAINT PK_VSProcesos PRIMARY KEY (ID_Proceso)
);

CREATE GENERATOR NumVSChecada;
CREATE TABLE VSChecadas (
  NumChecada     INTEGER      DEFAULT 0                 NOT NULL,
  ID             INTEGER      DEFAULT 0                 NOT NULL,
  Status         INTEGER      DEFAULT 0                 NOT NULL,
  Fecha          TIMESTAMP    DEFAULT CURRENT_TIMESTAMP,
  TipoChecada    INTEGER      DEFAULT 0                 NOT NULL,
  Verificacion   INTEGER      DEFAULT 0                 NOT NULL,
  WorkCode       INTEGER      DEFAULT 0                 NOT NULL,
  ID_Programa    INTEGER      DEFAULT 0                 NOT NULL,
  ID_ProgramaDia INTEGER      DEFAULT 0                 NOT NULL,
  ID_Proceso     INTEGER      DEFAULT 0                 NOT NULL,
  Envios         INTEGER      DEFAULT 0                 NOT NULL,
  FechaEnvio     TIMESTAMP    DEFAULT CURRENT_TIMESTAMP,
  TipoEnvio      INTEGER      DEFAULT 0                 NOT NULL,
  Estacion       INTEGER      DEFAULT 0                 NOT NULL,
  Serial         VARCHAR(60)  DEFAULT ''                NOT NULL,
  Modelo         VARCHAR(80)  DEFAULT ''                NOT NULL,
  IP             VARCHAR(200) DEFAULT ''                NOT NULL,
  PRIMARY KEY (NumChecada)
);
CREATE UNIQUE INDEX IX_VSChecadas_Fecha ON VSChecadas (ID, Fecha);
CREATE INDEX IX_VSChecadas_Proceso ON VSChecadas (ID_Proceso);

/* Stores one punch of an imported file unless the employee already has one
   at that second; keys below 1 store nothing. A second import of the same
   file therefore stores nothing new, even when two imports race. */
SET TERM ^ ;
CREATE PROCEDURE P_R_ASISTENCIA (
  ACLAVEEMPLEADO   INTEGER,
  AHORACHECADA     TIMESTAMP,
  ATIPOCHECADA     INTEGER,
  AVERIFICACION    INTEGER,
  AWORKCODE        INTEGER,
  ASERIAL          VARCHAR(60),
  AMODELO          VARCHAR(80),
  AIP              VARCHAR(200),
  AESTACION        INTEGER,
  AID_PROGRAMA     INTEGER,
  AID_PROGRAMADIA  INTEGER,
  AID_PROCESO      INTEGER)
AS
BEGIN
  IF (ACLAVEEMPLEADO IS NULL OR ACLAVEEMPLEADO < 1 OR AHORACHECADA IS NULL) THEN EXIT;
  IF (EXISTS (SELECT 1 FROM VSChecadas WHERE ID = :ACLAVEEMPLEADO AND Fecha = :AHORACHECADA)) THEN EXIT;
  BEGIN
    INSERT INTO VSChecadas (NumChecada, ID, Status, Fecha, TipoChecada, Verificacion, WorkCode, ID_Programa,
                            ID_ProgramaDia, ID_Proceso, Estacion, Serial, Modelo, IP)
    VALUES (GEN_ID(NumVSChecada, 1), :ACLAVEEMPLEADO, 0, :AHORACHECADA, COALESCE(:ATIPOCHECADA, 0),
            COALESCE(:AVERIFICACION, 0), COALESCE(:AWORKCODE, 0), COALESCE(:AID_PROGRAMA, 0),
            COALESCE(:AID_PROGRAMADIA, 0), COALESCE(:AID_PROCESO, 0), COALESCE(:AESTACION, 0),
            COALESCE(:ASERIAL, ''), COALESCE(:AMODELO, ''), COALESCE(:AIP, ''));
    /* Another transaction stored the same punch meanwhile. */
    WHEN SQLCODE -803 DO EXIT;
  END
END^
SET TERM ; ^

GRANT SELECT, INSERT ON VSChecadas TO PROCEDURE P_R_ASISTENCIA;
GRANT USAGE ON GENERATOR NumVSChecada TO PROCEDURE P_R_ASISTENCIA;
