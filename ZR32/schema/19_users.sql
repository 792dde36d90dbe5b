-- Users with their rights (90 rows per user, one per function number), and
-- the signed-on user with a copy of them. Initials compare case-sensitively.
CREATE TABLE IF NOT EXISTS BRUGER (
  szBrugNavn VARCHAR(20) NOT NULL,
  szBrugInit VARCHAR(8) CHARACTER SET latin1 COLLATE latin1_general_cs NOT NULL,
  szNglOrd VARCHAR(6) NOT NULL,
  iOpstart SMALLINT NOT NULL,
  iUserLevel SMALLINT NOT NULL,
  szStartParm VARCHAR(16) NOT NULL,
  szDummy VARCHAR(17) NOT NULL,
  PRIMARY KEY (szBrugInit)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE IF NOT EXISTS BRUGER_iFktAuttb (
  szBrugInit VARCHAR(8) CHARACTER SET latin1 COLLATE latin1_general_cs NOT NULL,
  loop_index INT NOT NULL,
  iFktAutTb SMALLINT NOT NULL,
  PRIMARY KEY (szBrugInit, loop_index)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE IF NOT EXISTS ZRTBRUG (
  szBrugNavn VARCHAR(20) NOT NULL,
  szBrugInit VARCHAR(8) CHARACTER SET latin1 COLLATE latin1_general_cs NOT NULL,
  dtLogon DATETIME NOT NULL,
  iOpstart SMALLINT NOT NULL,
  iUserLevel SMALLINT NOT NULL,
  szStartParm VARCHAR(16) NOT NULL,
  szDummy VARCHAR(4) NOT NULL,
  KEY szBrugInit (szBrugInit)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE IF NOT EXISTS ZRTBRUG_iFktAutTb (
  szBrugInit VARCHAR(8) CHARACTER SET latin1 COLLATE latin1_general_cs NOT NULL,
  loop_index INT NOT NULL,
  iFktAutTb SMALLINT NOT NULL,
  KEY szBrugInit (szBrugInit, loop_index)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;
