-- The upgrade steps (upgrade/) a database has received: one row per step,
-- written in the same run as the step.
CREATE TABLE IF NOT EXISTS SCHEMA_UPGRADE (
  iStep INT NOT NULL,
  szName VARCHAR(64) NOT NULL,
  dtApplied DATETIME NOT NULL,
  PRIMARY KEY (iStep)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;
