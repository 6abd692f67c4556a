/* Vacation rules: days of vacation by completed years of service. The
   vacation rules' work completes these tables; what stands here is what the
   employee record reads (the rule an employee is assigned, its first row). */

CREATE TABLE ReglaVacacionalMaestro (
  ClaveRegla       INTEGER      DEFAULT 0                 NOT NULL,
  DescripcionRegla VARCHAR(100) DEFAULT ''                NOT NULL,
  Fecha            TIMESTAMP    DEFAULT CURRENT_TIMESTAMP NOT NULL,
  CONSTRAINT PK_ReglaVacacionalMaestro PRIMARY KEY (ClaveRegla)
);

/* Row Antiguedad n: the days of the n-th completed year of service. */
CREATE TABLE ReglaVacacionalDetalle (
  ClaveRegla INTEGER DEFAULT 0 NOT NULL,
  Antiguedad INTEGER DEFAULT 0 NOT NULL,
  Dias       INTEGER DEFAULT 0 NOT NULL,
  CONSTRAINT PK_ReglaVacacionalDetalle PRIMARY KEY (ClaveRegla, Antiguedad)
);
