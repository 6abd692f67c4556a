/* Attendance: shifts, calendars, plans, holidays, pay periods, incidences,
   punches and the daily attendance rows the punch engine keeps. */

/* Shifts. The four planned times are date-times whose time of day is what
   counts; windows, tolerance and durations are minutes. */
CREATE TABLE Horarios (
  ClaveHorario                  INTEGER      DEFAULT 0                 NOT NULL,
  DescripcionHorario            VARCHAR(100) DEFAULT ''                NOT NULL,
  Tipo                          INTEGER      DEFAULT 0                 NOT NULL,
  Fecha                         TIMESTAMP    DEFAULT CURRENT_TIMESTAMP NOT NULL,
  Entrada                       TIMESTAMP    DEFAULT CURRENT_TIMESTAMP NOT NULL,
  Salida                        TIMESTAMP    DEFAULT CURRENT_TIMESTAMP NOT NULL,
  EntradaComida                 TIMESTAMP    DEFAULT CURRENT_TIMESTAMP NOT NULL,
  SalidaComida                  TIMESTAMP    DEFAULT CURRENT_TIMESTAMP NOT NULL,
  EntradaAntes                  INTEGER      DEFAULT 0                 NOT NULL,
  EntradaDespues                INTEGER      DEFAULT 0                 NOT NULL,
  SalidaAntes                   INTEGER      DEFAULT 0                 NOT NULL,
  SalidaDespues                 INTEGER      DEFAULT 0                 NOT NULL,
  EntradaComidaAntes            INTEGER      DEFAULT 0                 NOT NULL,
  EntradaComidaDespues          INTEGER      DEFAULT 0                 NOT NULL,
  SalidaComidaAntes             INTEGER      DEFAULT 0                 NOT NULL,
  SalidaComidaDespues           INTEGER      DEFAULT 0                 NOT NULL,
  Tolerancia                    INTEGER      DEFAULT 0                 NOT NULL,
  ToleranciaSalida              INTEGER      DEFAULT 0                 NOT NULL,
  HorarioDeComidaAbierto        SMALLINT     DEFAULT 0                 NOT NULL,
  HorarioDeComidaAbiertoHora    SMALLINT     DEFAULT 1                 NOT NULL,
  HorarioDeComidaAbiertoMinutos SMALLINT     DEFAULT 0                 NOT NULL,
  MinutosPorTrabajar            INTEGER      DEFAULT 0                 NOT NULL,
  MinutosParaComida             INTEGER      DEFAULT 0                 NOT NULL,
  SalidaAutomatica              INTEGER      DEFAULT 0                 NOT NULL,
  /* Missing means the engine's five minutes. */
  EstanciaMinima                INTEGER,
  Registros                     INTEGER      DEFAULT 1                 NOT NULL,
  CONSTRAINT PK_Horarios PRIMARY KEY (ClaveHorario)
);

/* Shift calendars: a repeating cycle of numbered days; a day may hold
   several shifts, so the detail has no key of its own. */
CREATE TABLE CalendarioMaestro (
  ClaveCalendario       INTEGER      DEFAULT 0                 NOT NULL,
  DescripcionCalendario VARCHAR(100) DEFAULT ''                NOT NULL,
  Fecha                 TIMESTAMP    DEFAULT CURRENT_TIMESTAMP NOT NULL,
  CONSTRAINT PK_CalendarioMaestro PRIMARY KEY (ClaveCalendario)
);

CREATE TABLE CalendarioDetalle (
  ClaveCalendario INTEGER DEFAULT 0 NOT NULL,
  ClaveHorario    INTEGER DEFAULT 0 NOT NULL,
  Semana          INTEGER DEFAULT 1 NOT NULL,
  Dia             INTEGER DEFAULT 0 NOT NULL
);
CREATE INDEX IX_CalendarioDetalle_Dia ON CalendarioDetalle (ClaveCalendario, Dia);

/* Attendance plans: the shift or shifts of each date. */
CREATE TABLE PlanAsistenciaMaestro (
  ClavePlan           INTEGER      DEFAULT 0                 NOT NULL,
  DescripcionPlan     VARCHAR(100) DEFAULT ''                NOT NULL,
  Fecha               TIMESTAMP    DEFAULT CURRENT_TIMESTAMP NOT NULL,
  DeteccionAutomatica INTEGER      DEFAULT 0                 NOT NULL,
  CONSTRAINT PK_PlanAsistenciaMaestro PRIMARY KEY (ClavePlan)
);

CREATE TABLE PlanAsistenciaDetalle (
  ClavePlan       INTEGER DEFAULT 0            NOT NULL,
  ID              INTEGER DEFAULT 0            NOT NULL,
  Fecha           DATE    DEFAULT CURRENT_DATE NOT NULL,
  ClaveHorario    INTEGER DEFAULT 0            NOT NULL,
  ClaveCalendario INTEGER DEFAULT 0            NOT NULL,
  CONSTRAINT PK_PlanAsistenciaDetalle PRIMARY KEY (ClavePlan, ID)
);
CREATE INDEX IX_PlanAsistenciaDetalle_Fecha ON PlanAsistenciaDetalle (ClavePlan, Fecha);

/* The calendars among which a plan with automatic detection chooses. */
CREATE TABLE GrupoCalendario (
  ID              INTEGER DEFAULT 0     NOT NULL,
  ClavePlan       INTEGER DEFAULT 0     NOT NULL,
  ClaveCalendario INTEGER DEFAULT 0     NOT NULL,
  Fecha           DATE    DEFAULT 'NOW' NOT NULL,
  PRIMARY KEY (ClavePlan, ID)
);
GRANT ALL ON GrupoCalendario TO PUBLIC;

/* Holidays: a row makes its date a holiday. */
CREATE TABLE Festivos (
  Fecha              DATE         DEFAULT CURRENT_DATE NOT NULL,
  DescripcionFestivo VARCHAR(100) DEFAULT ''           NOT NULL,
  Tipo               INTEGER      DEFAULT 0            NOT NULL,
  CONSTRAINT PK_Festivos PRIMARY KEY (Fecha)
);

/* Pay periods: first and last day, each at 00:00. */
CREATE GENERATOR ID_Periodo;
CREATE TABLE Periodos (
  ID          INTEGER   DEFAULT 0                 NOT NULL,
  FechaINI    TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
  FechaFIN    TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
  TipoPeriodo INTEGER   DEFAULT 0                 NOT NULL,
  NumPeriodo  INTEGER   DEFAULT 0                 NOT NULL,
  Status      INTEGER   DEFAULT 0                 NOT NULL,
  CONSTRAINT PK_Periodos PRIMARY KEY (ID)
);
CREATE INDEX IX_Periodos_Tipo ON Periodos (TipoPeriodo, FechaINI);

/* Incidence catalogue. Three writers insert different column lists, so
   every column has a default; a new type may be applied on any weekday. */
CREATE TABLE CatalogoIncidencias (
  ClaveIncidencia            INTEGER      DEFAULT 0                 NOT NULL,
  DescripcionIncidencia      VARCHAR(100) DEFAULT ''                NOT NULL,
  DescripcionIncidenciaCorta VARCHAR(20)  DEFAULT ''                NOT NULL,
  Tipo                       INTEGER      DEFAULT 0                 NOT NULL,
  MaxAnual                   INTEGER      DEFAULT 0                 NOT NULL,
  MaxMensual                 INTEGER      DEFAULT 0                 NOT NULL,
  MaxQuincenal               INTEGER      DEFAULT 0                 NOT NULL,
  MaxSemanal                 INTEGER      DEFAULT 0                 NOT NULL,
  MaxConsecutivos            INTEGER      DEFAULT 0                 NOT NULL,
  AplicaLunes                INTEGER      DEFAULT 1                 NOT NULL,
  AplicaMartes               INTEGER      DEFAULT 1                 NOT NULL,
  AplicaMiercoles            INTEGER      DEFAULT 1                 NOT NULL,
  AplicaJueves               INTEGER      DEFAULT 1                 NOT NULL,
  AplicaViernes              INTEGER      DEFAULT 1                 NOT NULL,
  AplicaSabado               INTEGER      DEFAULT 1                 NOT NULL,
  AplicaDomingo              INTEGER      DEFAULT 1                 NOT NULL,
  ConGoceDeSueldo            INTEGER      DEFAULT 0                 NOT NULL,
  Red                        INTEGER      DEFAULT 255               NOT NULL,
  Green                      INTEGER      DEFAULT 255               NOT NULL,
  Blue                       INTEGER      DEFAULT 255               NOT NULL,
  FontRed                    INTEGER      DEFAULT 0                 NOT NULL,
  FontGreen                  INTEGER      DEFAULT 0                 NOT NULL,
  FontBlue                   INTEGER      DEFAULT 0                 NOT NULL,
  Fecha                      TIMESTAMP    DEFAULT CURRENT_TIMESTAMP NOT NULL,
  Dia7                       VARCHAR(10)  DEFAULT ''                NOT NULL,
  PTU                        VARCHAR(10)  DEFAULT ''                NOT NULL,
  INFONAVIT                  VARCHAR(10)  DEFAULT ''                NOT NULL,
  IMSS                       VARCHAR(10)  DEFAULT ''                NOT NULL,
  Sancion                    INTEGER      DEFAULT 0                 NOT NULL,
  AfectarDia                 INTEGER      DEFAULT 0                 NOT NULL,
  EntrarTarde                INTEGER      DEFAULT 0                 NOT NULL,
  SalirTemprano              INTEGER      DEFAULT 0                 NOT NULL,
  CONSTRAINT PK_CatalogoIncidencias PRIMARY KEY (ClaveIncidencia)
);

/* The two types the system applies by itself. */
INSERT INTO CatalogoIncidencias (ClaveIncidencia, DescripcionIncidencia, DescripcionIncidenciaCorta, Tipo)
  VALUES (100, 'Sanción por retardos', 'SR', 4);
INSERT INTO CatalogoIncidencias (ClaveIncidencia, DescripcionIncidencia, DescripcionIncidenciaCorta, Tipo, ConGoceDeSueldo)
  VALUES (200, 'Vacaciones', 'VAC', 5, 1);

/* Incidences applied per employee, day and slot A, B or C. */
CREATE GENERATOR NumIncidencia;
CREATE TABLE Incidencias (
  NumIncidencia       INTEGER        DEFAULT 0                 NOT NULL,
  Incidencia          CHAR(1)        DEFAULT 'A'               NOT NULL,
  ClaveIncidencia     INTEGER        DEFAULT 0                 NOT NULL,
  Tipo                INTEGER        DEFAULT 0                 NOT NULL,
  ClaveEmpleado       INTEGER        DEFAULT 0                 NOT NULL,
  FechaIncidencia     TIMESTAMP      DEFAULT CURRENT_TIMESTAMP NOT NULL,
  EjercicioVacaciones INTEGER        DEFAULT 0                 NOT NULL,
  LoginAplico         VARCHAR(60)    DEFAULT ''                NOT NULL,
  FechaAplico         TIMESTAMP      DEFAULT CURRENT_TIMESTAMP NOT NULL,
  PorCienFalta        DECIMAL(12,4)  DEFAULT 0                 NOT NULL,
  PagaEmpresa         DECIMAL(12,4)  DEFAULT 0                 NOT NULL,
  PorCienEmpresa      DECIMAL(12,4)  DEFAULT 0                 NOT NULL,
  CertificadoIMSS     VARCHAR(60)    DEFAULT ''                NOT NULL,
  PorCienIMSS         DECIMAL(12,4)  DEFAULT 0                 NOT NULL,
  Observaciones       VARCHAR(1000)  DEFAULT ''                NOT NULL,
  CONSTRAINT PK_Incidencias PRIMARY KEY (NumIncidencia)
);
CREATE INDEX IX_Incidencias_Fecha ON Incidencias (ClaveEmpleado, FechaIncidencia);
/* The limit check counts one type of one employee over a range of dates. */
CREATE INDEX IX_Incidencias_Clave ON Incidencias (ClaveEmpleado, ClaveIncidencia, FechaIncidencia);
/* The vacation balances count an employee's days by year of service. */
CREATE INDEX IX_Incidencias_Ejercicio ON Incidencias (ClaveEmpleado, ClaveIncidencia, EjercicioVacaciones);

/* Punches, one row each. The column order is fixed: the reprocessing copy
   below is filled and emptied by copying whole rows. */
CREATE GENERATOR NumChecada;
CREATE TABLE Checadas (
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
/* One punch per employee and moment, to the second: two connections that
   store the same punch at once cannot both insert it. */
CREATE UNIQUE INDEX IX_Checadas_Fecha ON Checadas (ID, Fecha);
/* The punches of one date, whoever made them. */
CREATE INDEX IX_Checadas_Dia ON Checadas (Fecha);

/* Names of the punch codes, shown beside each punch; the function-key
   window fills it with the terminal's function keys. A new database names
   the punch states the terminals report, until that window writes its own. */
CREATE TABLE TipoChecada (
  TipoChecada            INTEGER     DEFAULT 0  NOT NULL,
  DescripcionTipoChecada VARCHAR(50) DEFAULT '' NOT NULL,
  CONSTRAINT PK_TipoChecada PRIMARY KEY (TipoChecada)
);
INSERT INTO TipoChecada (TipoChecada, DescripcionTipoChecada) VALUES (0, 'Entrada');
INSERT INTO TipoChecada (TipoChecada, DescripcionTipoChecada) VALUES (1, 'Salida');
INSERT INTO TipoChecada (TipoChecada, DescripcionTipoChecada) VALUES (2, 'Salida a comer');
INSERT INTO TipoChecada (TipoChecada, DescripcionTipoChecada) VALUES (3, 'Regreso de comer');
INSERT INTO TipoChecada (TipoChecada, DescripcionTipoChecada) VALUES (4, 'Entrada tiempo extra');
INSERT INTO TipoChecada (TipoChecada, DescripcionTipoChecada) VALUES (5, 'Salida tiempo extra');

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
  PRIMARY KEY (NumChecada)
);
GRANT ALL ON ChecadasRep TO PUBLIC;
/* Reprocessing copies an employee's punches of a range here and replays them. */
CREATE INDEX IX_ChecadasRep_Fecha ON ChecadasRep (ID, Fecha);

/* An employee whose reprocessing has not been completed: his punches of the
   range may be held by ChecadasRep alone until the next run replays them. */
CREATE TABLE ReprocesoPendiente (
  ClaveEmpleado INTEGER   DEFAULT 0                 NOT NULL,
  FechaINI      TIMESTAMP                           NOT NULL,
  FechaFIN      TIMESTAMP                           NOT NULL,
  Fecha         TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
  CONSTRAINT PK_ReprocesoPendiente PRIMARY KEY (ClaveEmpleado)
);
GRANT ALL ON ReprocesoPendiente TO PUBLIC;

/* One row per employee, day and shift: the planned times and windows, the
   punches filed in its four slots and the minutes computed from them. */
CREATE GENERATOR NumAsistencia;
CREATE TABLE Asistencia (
  NumAsistencia         INTEGER  DEFAULT 0   NOT NULL,
  ClaveEmpleado         INTEGER  DEFAULT 0   NOT NULL,
  Fecha                 TIMESTAMP,
  Tipo                  INTEGER  DEFAULT 0   NOT NULL,
  ClavePlan             INTEGER  DEFAULT 0   NOT NULL,
  ClaveCalendario       INTEGER  DEFAULT 0   NOT NULL,
  ClaveHorario          INTEGER  DEFAULT 0   NOT NULL,
  Entrada               TIMESTAMP,
  Salida                TIMESTAMP,
  EntradaComida         TIMESTAMP,
  SalidaComida          TIMESTAMP,
  Tolerancia            INTEGER  DEFAULT 0   NOT NULL,
  MinutosPorTrabajar    INTEGER  DEFAULT 0   NOT NULL,
  MinutosParaComida     INTEGER  DEFAULT 0   NOT NULL,
  EntradaAntes          INTEGER  DEFAULT 0   NOT NULL,
  EntradaDespues        INTEGER  DEFAULT 0   NOT NULL,
  SalidaAntes           INTEGER  DEFAULT 0   NOT NULL,
  SalidaDespues         INTEGER  DEFAULT 0   NOT NULL,
  EntradaComidaAntes    INTEGER  DEFAULT 0   NOT NULL,
  EntradaComidaDespues  INTEGER  DEFAULT 0   NOT NULL,
  SalidaComidaAntes     INTEGER  DEFAULT 0   NOT NULL,
  SalidaComidaDespues   INTEGER  DEFAULT 0   NOT NULL,
  RegistroEntrada       TIMESTAMP,
  RegistroSalida        TIMESTAMP,
  RegistroEntradaComida TIMESTAMP,
  RegistroSalidaComida  TIMESTAMP,
  StatusEntrada         CHAR(1)  DEFAULT 'N' NOT NULL,
  StatusSalida          CHAR(1)  DEFAULT 'N' NOT NULL,
  StatusEntradaComida   CHAR(1)  DEFAULT 'N' NOT NULL,
  StatusSalidaComida    CHAR(1)  DEFAULT 'N' NOT NULL,
  Retardo               INTEGER  DEFAULT 0   NOT NULL,
  MinutosTrabajados     INTEGER  DEFAULT 0   NOT NULL,
  MinutosDeComida       INTEGER  DEFAULT 0   NOT NULL,
  TiempoExtra           INTEGER  DEFAULT 0   NOT NULL,
  TiempoExtraAutorizado INTEGER  DEFAULT 0   NOT NULL,
  Modificado            INTEGER  DEFAULT 0   NOT NULL,
  ClaveIncidencia_1     INTEGER  DEFAULT 0   NOT NULL,
  ClaveIncidencia_2     INTEGER  DEFAULT 0   NOT NULL,
  CONSTRAINT PK_Asistencia PRIMARY KEY (NumAsistencia)
);
CREATE INDEX IX_Asistencia_Fecha ON Asistencia (ClaveEmpleado, Fecha);
CREATE INDEX IX_Asistencia_Entrada ON Asistencia (ClaveEmpleado, Entrada);
