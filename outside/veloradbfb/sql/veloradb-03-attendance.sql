/* Minimal form of the attendance tables: only what the schema upgrade
   checks (shifts and plans with their newer columns) and the two tables it
   creates on older databases, as it creates them. The attendance script
   completes it. */

CREATE TABLE Horarios (
  ClaveHorario                  INTEGER  DEFAULT 0 NOT NULL,
  HorarioDeComidaAbierto        SMALLINT DEFAULT 0 NOT NULL,
  HorarioDeComidaAbiertoHora    SMALLINT DEFAULT 1 NOT NULL,
  HorarioDeComidaAbiertoMinutos SMALLINT DEFAULT 0 NOT NULL,
  CONSTRAINT PK_Horarios PRIMARY KEY (ClaveHorario)
);

CREATE TABLE PlanAsistenciaMaestro (
  ClavePlan           INTEGER DEFAULT 0 NOT NULL,
  DeteccionAutomatica INTEGER DEFAULT 0 NOT NULL,
  CONSTRAINT PK_PlanAsistenciaMaestro PRIMARY KEY (ClavePlan)
);

/* Copy of the punches while a date range is reprocessed: the columns of
   Checadas in the same order. */
CREATE TABLE ChecadasRep (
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
  CONSTRAINT PK_ChecadasRep PRIMARY KEY (NumChecada)
);

GRANT ALL ON ChecadasRep TO PUBLIC;

/* Calendars among which a plan with automatic detection chooses. */
CREATE TABLE GrupoCalendario (
  ID              INTEGER DEFAULT 0     NOT NULL,
  ClavePlan       INTEGER DEFAULT 0     NOT NULL,
  ClaveCalendario INTEGER DEFAULT 0     NOT NULL,
  Fecha           DATE    DEFAULT 'NOW' NOT NULL,
  CONSTRAINT PK_GrupoCalendario PRIMARY KEY (ClavePlan, ID)
);

GRANT ALL ON GrupoCalendario TO PUBLIC;
