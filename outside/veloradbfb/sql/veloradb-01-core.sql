/* Application core: system users, the company record, stored print
   layouts and the calendar of dates. */

/* Users of the program: each is a server user of the same name; the row
   keeps the names, the level and the enciphered permission string (120
   characters for the 80 options). The server treats user names without
   regard to case, so the table does too. */
CREATE TABLE UsuariosSistema (
  Login           VARCHAR(31)  DEFAULT ''                NOT NULL,
  Password        VARCHAR(200) DEFAULT ''                NOT NULL,
  Nombre          VARCHAR(60)  DEFAULT ''                NOT NULL,
  ApellidoPaterno VARCHAR(60)  DEFAULT ''                NOT NULL,
  ApellidoMaterno VARCHAR(60)  DEFAULT ''                NOT NULL,
  Nivel           SMALLINT     DEFAULT 0                 NOT NULL,
  Accesos         VARCHAR(200) DEFAULT ''                NOT NULL,
  FechaAlta       TIMESTAMP    DEFAULT CURRENT_TIMESTAMP NOT NULL,
  CONSTRAINT PK_UsuariosSistema PRIMARY KEY (Login)
);

CREATE UNIQUE INDEX UX_UsuariosSistema_Login ON UsuariosSistema COMPUTED BY (UPPER(Login));

/* The single company row, ID 1; the program never inserts or deletes it. */
CREATE TABLE Empresa (
  ID             INTEGER      DEFAULT 0  NOT NULL,
  RFC            VARCHAR(30)  DEFAULT '' NOT NULL,
  CURP           VARCHAR(30)  DEFAULT '' NOT NULL,
  RazonSocial    VARCHAR(100) DEFAULT '' NOT NULL,
  Solicitante    VARCHAR(100) DEFAULT '' NOT NULL,
  Telefono1      VARCHAR(30)  DEFAULT '' NOT NULL,
  eMail          VARCHAR(100) DEFAULT '' NOT NULL,
  Calle          VARCHAR(100) DEFAULT '' NOT NULL,
  NumeroExterior VARCHAR(30)  DEFAULT '' NOT NULL,
  NumeroInterior VARCHAR(30)  DEFAULT '' NOT NULL,
  Colonia        VARCHAR(100) DEFAULT '' NOT NULL,
  CP             VARCHAR(30)  DEFAULT '' NOT NULL,
  Localidad      VARCHAR(100) DEFAULT '' NOT NULL,
  Municipio      VARCHAR(100) DEFAULT '' NOT NULL,
  Entidad        VARCHAR(100) DEFAULT '' NOT NULL,
  Ciudad         VARCHAR(100) DEFAULT '' NOT NULL,
  ClaveEstado    INTEGER      DEFAULT 0  NOT NULL,
  CONSTRAINT PK_Empresa PRIMARY KEY (ID)
);

INSERT INTO Empresa (ID) VALUES (1);

/* User-designed print layouts under negative keys; at most one row a key,
   kept so by the program. */
CREATE TABLE Reportes (
  ClaveReporte SMALLINT NOT NULL,
  Reporte      BLOB
);

GRANT ALL ON Reportes TO PUBLIC;

/* One row per calendar date, joined to give one row per employee and day. */
CREATE TABLE Fechas (
  Fecha DATE DEFAULT CURRENT_DATE NOT NULL,
  CONSTRAINT PK_Fechas PRIMARY KEY (Fecha)
);

SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE d DATE = '2016-01-01';
BEGIN
  WHILE (d <= DATE '2050-12-31') DO
  BEGIN
    INSERT INTO Fechas (Fecha) VALUES (:d);
    d = d + 1;
  END
END^
SET TERM ; ^
