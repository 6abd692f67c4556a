/* Door access: weekly time zones and the access groups that bundle up to
   three of them.

   ZH is the zone's 56-digit text: seven blocks of eight digits, Sunday
   first, each start hour, start minute, end hour, end minute (00002359 open
   all day, 23572356 blocked all day). The key is also the slot number under
   which the zone goes to a terminal. */

CREATE TABLE ZonasHorarias (
  ClaveZH        INTEGER                   NOT NULL,
  DescripcionZH  VARCHAR(100) DEFAULT ''   NOT NULL,
  ZH             VARCHAR(56)
    DEFAULT '00002359000023590000235900002359000023590000235900002359' NOT NULL,
  CONSTRAINT PK_ZonasHorarias PRIMARY KEY (ClaveZH)
);

/* ClaveZH1-3: keys of the group's zones in ZonasHorarias, 0 for an empty
   slot. Deleting a zone leaves the groups that name it unchanged. */
CREATE TABLE Grupos (
  ClaveGrupo        INTEGER                 NOT NULL,
  DescripcionGrupo  VARCHAR(100) DEFAULT '' NOT NULL,
  ClaveZH1          INTEGER      DEFAULT 0  NOT NULL,
  ClaveZH2          INTEGER      DEFAULT 0  NOT NULL,
  ClaveZH3          INTEGER      DEFAULT 0  NOT NULL,
  CONSTRAINT PK_Grupos PRIMARY KEY (ClaveGrupo)
);
