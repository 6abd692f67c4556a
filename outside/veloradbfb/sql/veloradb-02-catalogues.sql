/* Organisation catalogues and the read-only lookups delivered with the
   database. Imports insert catalogue rows with partial column lists, so every
   column has a default; the colour defaults paint black on white. The
   lookups' rows come from veloradb-02-lookups-data.sql. */

CREATE TABLE Departamentos (
  ClaveDepartamento            INTEGER      DEFAULT 0   NOT NULL,
  DescripcionDepartamento      VARCHAR(100) DEFAULT ''  NOT NULL,
  DescripcionDepartamentoCorta VARCHAR(50)  DEFAULT ''  NOT NULL,
  CuentaContable               VARCHAR(50)  DEFAULT ''  NOT NULL,
  ClavePadre                   INTEGER      DEFAULT 0   NOT NULL,
  Titular                      INTEGER      DEFAULT 0   NOT NULL,
  Jerarquia                    INTEGER      DEFAULT 0   NOT NULL,
  Red                          INTEGER      DEFAULT 255 NOT NULL,
  Green                        INTEGER      DEFAULT 255 NOT NULL,
  Blue                         INTEGER      DEFAULT 255 NOT NULL,
  FontRed                      INTEGER      DEFAULT 0   NOT NULL,
  FontGreen                    INTEGER      DEFAULT 0   NOT NULL,
  FontBlue                     INTEGER      DEFAULT 0   NOT NULL,
  CONSTRAINT PK_Departamentos PRIMARY KEY (ClaveDepartamento)
);

CREATE TABLE Puestos (
  ClavePuesto            INTEGER       DEFAULT 0  NOT NULL,
  DescripcionPuesto      VARCHAR(100)  DEFAULT '' NOT NULL,
  DescripcionPuestoCorta VARCHAR(50)   DEFAULT '' NOT NULL,
  SalarioDiario          NUMERIC(18,4) DEFAULT 0  NOT NULL,
  CONSTRAINT PK_Puestos PRIMARY KEY (ClavePuesto)
);

CREATE TABLE Sucursales (
  ClaveSucursal            INTEGER      DEFAULT 0  NOT NULL,
  DescripcionSucursal      VARCHAR(100) DEFAULT '' NOT NULL,
  DescripcionSucursalCorta VARCHAR(50)  DEFAULT '' NOT NULL,
  CONSTRAINT PK_Sucursales PRIMARY KEY (ClaveSucursal)
);

CREATE TABLE CentrosDeCosto (
  ClaveCentroDeCosto            INTEGER      DEFAULT 0  NOT NULL,
  DescripcionCentroDeCosto      VARCHAR(100) DEFAULT '' NOT NULL,
  DescripcionCentroDeCostoCorta VARCHAR(50)  DEFAULT '' NOT NULL,
  CuentaContable                VARCHAR(50)  DEFAULT '' NOT NULL,
  CONSTRAINT PK_CentrosDeCosto PRIMARY KEY (ClaveCentroDeCosto)
);

/* Read-only lookups: the program never writes them. The names that lists
   order by sort as Spanish readers expect (Bélgica before Bulgaria). */

CREATE TABLE Estados (
  ClaveEstado     INTEGER      DEFAULT 0  NOT NULL,
  Estado          VARCHAR(100) DEFAULT '' NOT NULL,
  EstadoAbreviado VARCHAR(50)  DEFAULT '' NOT NULL,
  CONSTRAINT PK_Estados PRIMARY KEY (ClaveEstado)
);

CREATE TABLE Continentes (
  ClaveContinente INTEGER      DEFAULT 0  NOT NULL,
  Continente      VARCHAR(100) DEFAULT '' NOT NULL,
  CONSTRAINT PK_Continentes PRIMARY KEY (ClaveContinente)
);

/* No foreign key to Continentes: the country list shows a country whose
   continent has no row, with an empty continent. */
CREATE TABLE Paises (
  ClavePais       INTEGER      DEFAULT 0  NOT NULL,
  ClaveContinente INTEGER      DEFAULT 0  NOT NULL,
  Pais            VARCHAR(100) DEFAULT '' NOT NULL COLLATE UNICODE,
  CONSTRAINT PK_Paises PRIMARY KEY (ClavePais)
);
CREATE INDEX IX_Paises_Continente ON Paises (ClaveContinente, Pais);

CREATE TABLE Nacionalidades (
  ClaveNacionalidad INTEGER      DEFAULT 0  NOT NULL,
  Nacionalidad      VARCHAR(100) DEFAULT '' NOT NULL COLLATE UNICODE,
  NacCorta          VARCHAR(50)  DEFAULT '' NOT NULL,
  CONSTRAINT PK_Nacionalidades PRIMARY KEY (ClaveNacionalidad)
);

CREATE TABLE Idiomas (
  ClaveIdioma INTEGER      DEFAULT 0  NOT NULL,
  Idioma      VARCHAR(100) DEFAULT '' NOT NULL,
  CONSTRAINT PK_Idiomas PRIMARY KEY (ClaveIdioma)
);

CREATE TABLE Religiones (
  ClaveReligion INTEGER      DEFAULT 0  NOT NULL,
  Religion      VARCHAR(100) DEFAULT '' NOT NULL COLLATE UNICODE,
  CONSTRAINT PK_Religiones PRIMARY KEY (ClaveReligion)
);

CREATE TABLE Deportes (
  ClaveDeporte INTEGER      DEFAULT 0  NOT NULL,
  Deporte      VARCHAR(100) DEFAULT '' NOT NULL,
  CONSTRAINT PK_Deportes PRIMARY KEY (ClaveDeporte)
);

CREATE TABLE Pasatiempos (
  ClavePasatiempo INTEGER      DEFAULT 0  NOT NULL,
  Pasatiempo      VARCHAR(100) DEFAULT '' NOT NULL,
  CONSTRAINT PK_Pasatiempos PRIMARY KEY (ClavePasatiempo)
);
