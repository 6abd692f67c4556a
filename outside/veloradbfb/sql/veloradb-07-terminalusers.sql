/* Terminal users: one row per employee, ID = ClaveEmpleado, which is also
   the user number on every terminal. The employee record creates the row
   after a save and deletes it with the employee; the terminal-user windows
   read it from and write it to the terminals. */

CREATE TABLE UsuariosTerminal (
  ID                INTEGER      DEFAULT 0  NOT NULL,
  Nombre            VARCHAR(200) DEFAULT '' NOT NULL,
  Password          VARCHAR(60)  DEFAULT '' NOT NULL,
  /* Terminal privilege 0-3, named by Roles. */
  ClaveRol          INTEGER      DEFAULT 0  NOT NULL,
  /* 0 when the row was created from a terminal read. */
  ClaveDepartamento INTEGER      DEFAULT 0  NOT NULL,
  /* Card number; '' = no card. */
  RFID              VARCHAR(60)  DEFAULT '' NOT NULL,
  /* Access group and the user's three time zones. */
  ClaveGrupo        INTEGER      DEFAULT 0  NOT NULL,
  ClaveZH1          INTEGER      DEFAULT 0  NOT NULL,
  ClaveZH2          INTEGER      DEFAULT 0  NOT NULL,
  ClaveZH3          INTEGER      DEFAULT 0  NOT NULL,
  /* Which of the three photos is shown: 1, 2 or 3 (any other value: Foto1). */
  FotoActiva        INTEGER      DEFAULT 1  NOT NULL,
  Foto1             BLOB SUB_TYPE 0,
  Foto2             BLOB SUB_TYPE 0,
  Foto3             BLOB SUB_TYPE 0,
  /* Stored template texts of fingers 0-9: four header lines (model,
     firmware, serial, SDK version, each ended by CR LF) and the template;
     '' or null = no template. 90-99 for template algorithm 9, 100-109 for
     algorithm 10 (its templates run to 32 KB, hence text blobs). */
  Template90        BLOB SUB_TYPE TEXT,
  Template91        BLOB SUB_TYPE TEXT,
  Template92        BLOB SUB_TYPE TEXT,
  Template93        BLOB SUB_TYPE TEXT,
  Template94        BLOB SUB_TYPE TEXT,
  Template95        BLOB SUB_TYPE TEXT,
  Template96        BLOB SUB_TYPE TEXT,
  Template97        BLOB SUB_TYPE TEXT,
  Template98        BLOB SUB_TYPE TEXT,
  Template99        BLOB SUB_TYPE TEXT,
  Template100       BLOB SUB_TYPE TEXT,
  Template101       BLOB SUB_TYPE TEXT,
  Template102       BLOB SUB_TYPE TEXT,
  Template103       BLOB SUB_TYPE TEXT,
  Template104       BLOB SUB_TYPE TEXT,
  Template105       BLOB SUB_TYPE TEXT,
  Template106       BLOB SUB_TYPE TEXT,
  Template107       BLOB SUB_TYPE TEXT,
  Template108       BLOB SUB_TYPE TEXT,
  Template109       BLOB SUB_TYPE TEXT,
  /* Face: a cut copy of the stored face text, and the whole text as
     Windows-1252 bytes with every line ended by CR LF. */
  TemplateFace      BLOB SUB_TYPE TEXT,
  TemplateRostro    BLOB SUB_TYPE 0,
  /* JPEG images of the three samples of each finger taken on the desktop
     reader: FotoHuella + finger (0-9) + sample (1-3). */
  FotoHuella01      BLOB SUB_TYPE 0,
  FotoHuella02      BLOB SUB_TYPE 0,
  FotoHuella03      BLOB SUB_TYPE 0,
  FotoHuella11      BLOB SUB_TYPE 0,
  FotoHuella12      BLOB SUB_TYPE 0,
  FotoHuella13      BLOB SUB_TYPE 0,
  FotoHuella21      BLOB SUB_TYPE 0,
  FotoHuella22      BLOB SUB_TYPE 0,
  FotoHuella23      BLOB SUB_TYPE 0,
  FotoHuella31      BLOB SUB_TYPE 0,
  FotoHuella32      BLOB SUB_TYPE 0,
  FotoHuella33      BLOB SUB_TYPE 0,
  FotoHuella41      BLOB SUB_TYPE 0,
  FotoHuella42      BLOB SUB_TYPE 0,
  FotoHuella43      BLOB SUB_TYPE 0,
  FotoHuella51      BLOB SUB_TYPE 0,
  FotoHuella52      BLOB SUB_TYPE 0,
  FotoHuella53      BLOB SUB_TYPE 0,
  FotoHuella61      BLOB SUB_TYPE 0,
  FotoHuella62      BLOB SUB_TYPE 0,
  FotoHuella63      BLOB SUB_TYPE 0,
  FotoHuella71      BLOB SUB_TYPE 0,
  FotoHuella72      BLOB SUB_TYPE 0,
  FotoHuella73      BLOB SUB_TYPE 0,
  FotoHuella81      BLOB SUB_TYPE 0,
  FotoHuella82      BLOB SUB_TYPE 0,
  FotoHuella83      BLOB SUB_TYPE 0,
  FotoHuella91      BLOB SUB_TYPE 0,
  FotoHuella92      BLOB SUB_TYPE 0,
  FotoHuella93      BLOB SUB_TYPE 0,
  CONSTRAINT PK_UsuariosTerminal PRIMARY KEY (ID)
);

/* Names of the terminal privileges; read-only, delivered with the database. */
CREATE TABLE Roles (
  ClaveRol       INTEGER     NOT NULL,
  DescripcionRol VARCHAR(30) DEFAULT '' NOT NULL,
  CONSTRAINT PK_Roles PRIMARY KEY (ClaveRol)
);

INSERT INTO Roles (ClaveRol, DescripcionRol) VALUES (0, 'Usuario');
INSERT INTO Roles (ClaveRol, DescripcionRol) VALUES (1, 'Enrolador');
INSERT INTO Roles (ClaveRol, DescripcionRol) VALUES (2, 'Supervisor');
INSERT INTO Roles (ClaveRol, DescripcionRol) VALUES (3, 'Administrador');
