/* Personnel file of an employee, in four sections kept by four windows.
   DatosPersonales and FichaMedica hold one row per employee; the other
   tables are lists whose ID is the row's position in the window's grid
   (1-20, the work history 1-40). Flags hold 1/0, lists the 0-based position
   of their item, years whole numbers, percentages the percentage itself
   (80 means 80 %). Every column has a default, so a partial insert works;
   a date left empty in a window is stored as 30 December 1899. Text lengths
   are those of the windows' editors, which never accept more. */

CREATE TABLE DatosPersonales (
  ClaveEmpleado            INTEGER      DEFAULT 0                     NOT NULL,
  Modifico                 VARCHAR(31)  DEFAULT ''                    NOT NULL,
  FechaUltimaModificacion  TIMESTAMP    DEFAULT CURRENT_TIMESTAMP     NOT NULL,
  ClavePaisNacimiento      INTEGER      DEFAULT 0                     NOT NULL,
  ClaveEstadoNacimiento    INTEGER      DEFAULT 0                     NOT NULL,
  EstadoNacimiento         VARCHAR(100) DEFAULT ''                    NOT NULL,
  MunicipioNacimiento      VARCHAR(100) DEFAULT ''                    NOT NULL,
  ClaveNacionalidad1       INTEGER      DEFAULT 0                     NOT NULL,
  ClaveNacionalidad2       INTEGER      DEFAULT 0                     NOT NULL,
  ClaveIdioma              INTEGER      DEFAULT 0                     NOT NULL,
  ClaveIdiomaLenguaMaterna INTEGER      DEFAULT 0                     NOT NULL,
  GrupoEtnico              VARCHAR(100) DEFAULT ''                    NOT NULL,
  ParaViajar               INTEGER      DEFAULT 0                     NOT NULL,
  CambiarDomicilio         INTEGER      DEFAULT 0                     NOT NULL,
  TrabajarDiasNoHabiles    INTEGER      DEFAULT 0                     NOT NULL,
  EstadoCivil              INTEGER      DEFAULT 0                     NOT NULL,
  NumDependientes          INTEGER      DEFAULT 0                     NOT NULL,
  ClaveReligion            INTEGER      DEFAULT 0                     NOT NULL,
  Metro                    INTEGER      DEFAULT 0                     NOT NULL,
  Automovil                INTEGER      DEFAULT 0                     NOT NULL,
  Bicicleta                INTEGER      DEFAULT 0                     NOT NULL,
  Metrobus                 INTEGER      DEFAULT 0                     NOT NULL,
  Motocicleta              INTEGER      DEFAULT 0                     NOT NULL,
  Caminando                INTEGER      DEFAULT 0                     NOT NULL,
  Taxi                     INTEGER      DEFAULT 0                     NOT NULL,
  Autobus                  INTEGER      DEFAULT 0                     NOT NULL,
  Pesero                   INTEGER      DEFAULT 0                     NOT NULL,
  TrenLigero               INTEGER      DEFAULT 0                     NOT NULL,
  Tranvia                  INTEGER      DEFAULT 0                     NOT NULL,
  Tren                     INTEGER      DEFAULT 0                     NOT NULL,
  Lancha                   INTEGER      DEFAULT 0                     NOT NULL,
  Moto                     INTEGER      DEFAULT 0                     NOT NULL,
  Barco                    INTEGER      DEFAULT 0                     NOT NULL,
  Teleferico               INTEGER      DEFAULT 0                     NOT NULL,
  TransporteOtro           INTEGER      DEFAULT 0                     NOT NULL,
  PantalonFalda            VARCHAR(30)  DEFAULT ''                    NOT NULL,
  CamisaBlusa              VARCHAR(30)  DEFAULT ''                    NOT NULL,
  Zapatos                  VARCHAR(30)  DEFAULT ''                    NOT NULL,
  CascoSombrero            VARCHAR(30)  DEFAULT ''                    NOT NULL,
  TallaOtro                VARCHAR(30)  DEFAULT ''                    NOT NULL,
  /* Travel times: a time of day on 30 December 1899. */
  CasaTrabajo              TIMESTAMP    DEFAULT '1899-12-30 00:00:00' NOT NULL,
  TrabajoCasa              TIMESTAMP    DEFAULT '1899-12-30 00:00:00' NOT NULL,
  TipoVivienda             INTEGER      DEFAULT 0                     NOT NULL,
  PoseeAutomovil           INTEGER      DEFAULT 0                     NOT NULL,
  MarcaModelo              VARCHAR(100) DEFAULT ''                    NOT NULL,
  TipoLicencia             INTEGER      DEFAULT 0                     NOT NULL,
  AseoPersonal             INTEGER      DEFAULT 0                     NOT NULL,
  AparienciaPersonal       INTEGER      DEFAULT 0                     NOT NULL,
  Decidido                 INTEGER      DEFAULT 0                     NOT NULL,
  Energetico               INTEGER      DEFAULT 0                     NOT NULL,
  Rapido                   INTEGER      DEFAULT 0                     NOT NULL,
  Directo                  INTEGER      DEFAULT 0                     NOT NULL,
  Independiente            INTEGER      DEFAULT 0                     NOT NULL,
  Exigente                 INTEGER      DEFAULT 0                     NOT NULL,
  Efusivo                  INTEGER      DEFAULT 0                     NOT NULL,
  Entusiasta               INTEGER      DEFAULT 0                     NOT NULL,
  Comunicativo             INTEGER      DEFAULT 0                     NOT NULL,
  Demostrativo             INTEGER      DEFAULT 0                     NOT NULL,
  Sociable                 INTEGER      DEFAULT 0                     NOT NULL,
  Inspirador               INTEGER      DEFAULT 0                     NOT NULL,
  Preciso                  INTEGER      DEFAULT 0                     NOT NULL,
  Reservado                INTEGER      DEFAULT 0                     NOT NULL,
  Formal                   INTEGER      DEFAULT 0                     NOT NULL,
  Analitico                INTEGER      DEFAULT 0                     NOT NULL,
  Reflexivo                INTEGER      DEFAULT 0                     NOT NULL,
  Prudente                 INTEGER      DEFAULT 0                     NOT NULL,
  Atento                   INTEGER      DEFAULT 0                     NOT NULL,
  Ecuanime                 INTEGER      DEFAULT 0                     NOT NULL,
  Cooperativo              INTEGER      DEFAULT 0                     NOT NULL,
  Paciente                 INTEGER      DEFAULT 0                     NOT NULL,
  Discreto                 INTEGER      DEFAULT 0                     NOT NULL,
  Fiable                   INTEGER      DEFAULT 0                     NOT NULL,
  Dominancia               INTEGER      DEFAULT 0                     NOT NULL,
  Influencia               INTEGER      DEFAULT 0                     NOT NULL,
  Cumplimiento             INTEGER      DEFAULT 0                     NOT NULL,
  Estabilidad              INTEGER      DEFAULT 0                     NOT NULL,
  CONSTRAINT PK_DatosPersonales PRIMARY KEY (ClaveEmpleado)
);

CREATE TABLE DeportesEmpleado (
  ID            INTEGER DEFAULT 0 NOT NULL,
  ClaveEmpleado INTEGER DEFAULT 0 NOT NULL,
  ClaveDeporte  INTEGER DEFAULT 0 NOT NULL,
  CONSTRAINT PK_DeportesEmpleado PRIMARY KEY (ClaveEmpleado, ID)
);

CREATE TABLE PasatiemposEmpleado (
  ID              INTEGER DEFAULT 0 NOT NULL,
  ClaveEmpleado   INTEGER DEFAULT 0 NOT NULL,
  ClavePasatiempo INTEGER DEFAULT 0 NOT NULL,
  CONSTRAINT PK_PasatiemposEmpleado PRIMARY KEY (ClaveEmpleado, ID)
);

/* Every column ending in Observa is a remark on the flag before it. */
CREATE TABLE FichaMedica (
  ClaveEmpleado              INTEGER          DEFAULT 0                 NOT NULL,
  Modifico                   VARCHAR(31)      DEFAULT ''                NOT NULL,
  FechaUltimaModificacion    TIMESTAMP        DEFAULT CURRENT_TIMESTAMP NOT NULL,
  GrupoSanguineo             INTEGER          DEFAULT 0                 NOT NULL,
  Estatura                   DOUBLE PRECISION DEFAULT 0                 NOT NULL,
  Peso                       DOUBLE PRECISION DEFAULT 0                 NOT NULL,
  ColorDeOjos                INTEGER          DEFAULT 0                 NOT NULL,
  ColorDePelo                INTEGER          DEFAULT 0                 NOT NULL,
  NecesitaLentes             INTEGER          DEFAULT 0                 NOT NULL,
  Discapacidad               INTEGER          DEFAULT 0                 NOT NULL,
  DiscapacidadObserva        VARCHAR(250)     DEFAULT ''                NOT NULL,
  AlergiaAlimentos           INTEGER          DEFAULT 0                 NOT NULL,
  AlergiaAlimentosObserva    VARCHAR(250)     DEFAULT ''                NOT NULL,
  AlergiaMedicamentos        INTEGER          DEFAULT 0                 NOT NULL,
  AlergiaMedicamentosObserva VARCHAR(250)     DEFAULT ''                NOT NULL,
  AlergiaOtra                INTEGER          DEFAULT 0                 NOT NULL,
  AlergiaOtraObserva         VARCHAR(250)     DEFAULT ''                NOT NULL,
  TelefonoEmergencia         VARCHAR(50)      DEFAULT ''                NOT NULL,
  Diabetes                   INTEGER          DEFAULT 0                 NOT NULL,
  DiabetesObserva            VARCHAR(250)     DEFAULT ''                NOT NULL,
  Hipertension               INTEGER          DEFAULT 0                 NOT NULL,
  HipertensionObserva        VARCHAR(250)     DEFAULT ''                NOT NULL,
  Sobrepeso                  INTEGER          DEFAULT 0                 NOT NULL,
  SobrepesoObserva           VARCHAR(250)     DEFAULT ''                NOT NULL,
  Cancer                     INTEGER          DEFAULT 0                 NOT NULL,
  CancerObserva              VARCHAR(250)     DEFAULT ''                NOT NULL,
  Cardio                     INTEGER          DEFAULT 0                 NOT NULL,
  CardioObserva              VARCHAR(250)     DEFAULT ''                NOT NULL,
  CronicaOtra                INTEGER          DEFAULT 0                 NOT NULL,
  CronicaOtraObserva         VARCHAR(250)     DEFAULT ''                NOT NULL,
  EnfermedadRelevante        INTEGER          DEFAULT 0                 NOT NULL,
  EnfermedadRelevanteObserva VARCHAR(250)     DEFAULT ''                NOT NULL,
  Intervenciones             INTEGER          DEFAULT 0                 NOT NULL,
  IntervencionesObserva      VARCHAR(250)     DEFAULT ''                NOT NULL,
  Tratamiento                INTEGER          DEFAULT 0                 NOT NULL,
  TratamientoObserva         VARCHAR(250)     DEFAULT ''                NOT NULL,
  CosumeMed                  INTEGER          DEFAULT 0                 NOT NULL,
  CosumeMedObserva           VARCHAR(250)     DEFAULT ''                NOT NULL,
  CONSTRAINT PK_FichaMedica PRIMARY KEY (ClaveEmpleado)
);

/* Studies. FechaINI and FechaFIN are years. */
CREATE TABLE Escolaridad (
  ClaveEmpleado    INTEGER       DEFAULT 0  NOT NULL,
  ID               INTEGER       DEFAULT 0  NOT NULL,
  TipoEscolaridad  VARCHAR(40)   DEFAULT '' NOT NULL,
  Institucion      VARCHAR(140)  DEFAULT '' NOT NULL,
  Comprobante      VARCHAR(100)  DEFAULT '' NOT NULL,
  PorCienConcluido NUMERIC(18,4) DEFAULT 0  NOT NULL,
  FechaINI         INTEGER       DEFAULT 0  NOT NULL,
  FechaFIN         INTEGER       DEFAULT 0  NOT NULL,
  Direccion        VARCHAR(140)  DEFAULT '' NOT NULL,
  CONSTRAINT PK_Escolaridad PRIMARY KEY (ClaveEmpleado, ID)
);

/* Self-taught skills. */
CREATE TABLE Habilidades (
  ID            INTEGER      DEFAULT 0  NOT NULL,
  ClaveEmpleado INTEGER      DEFAULT 0  NOT NULL,
  Descripcion   VARCHAR(140) DEFAULT '' NOT NULL,
  Dominio       VARCHAR(40)  DEFAULT '' NOT NULL,
  CONSTRAINT PK_Habilidades PRIMARY KEY (ClaveEmpleado, ID)
);

/* Languages: ClaveIdioma 0 when the language was typed by name. */
CREATE TABLE IdiomaEmpleado (
  ID             INTEGER       DEFAULT 0  NOT NULL,
  ClaveEmpleado  INTEGER       DEFAULT 0  NOT NULL,
  ClaveIdioma    INTEGER       DEFAULT 0  NOT NULL,
  Idioma         VARCHAR(80)   DEFAULT '' NOT NULL,
  PorCienHablado NUMERIC(18,4) DEFAULT 0  NOT NULL,
  PorCienEscrito NUMERIC(18,4) DEFAULT 0  NOT NULL,
  CONSTRAINT PK_IdiomaEmpleado PRIMARY KEY (ClaveEmpleado, ID)
);

CREATE TABLE SoftwareEmpleado (
  ID             INTEGER       DEFAULT 0  NOT NULL,
  ClaveEmpleado  INTEGER       DEFAULT 0  NOT NULL,
  Software       VARCHAR(80)   DEFAULT '' NOT NULL,
  PorCienDominio NUMERIC(18,4) DEFAULT 0  NOT NULL,
  CONSTRAINT PK_SoftwareEmpleado PRIMARY KEY (ClaveEmpleado, ID)
);

/* Previous employments. */
CREATE TABLE HistoriaLaboral (
  ClaveEmpleado INTEGER       DEFAULT 0                     NOT NULL,
  ID            INTEGER       DEFAULT 0                     NOT NULL,
  Empresa       VARCHAR(140)  DEFAULT ''                    NOT NULL,
  Puesto        VARCHAR(140)  DEFAULT ''                    NOT NULL,
  Ingreso       TIMESTAMP     DEFAULT '1899-12-30 00:00:00' NOT NULL,
  Salida        TIMESTAMP     DEFAULT '1899-12-30 00:00:00' NOT NULL,
  SueldoINI     NUMERIC(18,4) DEFAULT 0                     NOT NULL,
  SueldoFIN     NUMERIC(18,4) DEFAULT 0                     NOT NULL,
  Separacion    VARCHAR(140)  DEFAULT ''                    NOT NULL,
  JefeInmediato VARCHAR(140)  DEFAULT ''                    NOT NULL,
  Contacto      VARCHAR(140)  DEFAULT ''                    NOT NULL,
  CONSTRAINT PK_HistoriaLaboral PRIMARY KEY (ClaveEmpleado, ID)
);
