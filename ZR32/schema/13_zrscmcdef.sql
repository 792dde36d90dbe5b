-- Schedules of the system manager being worked on, one row per schedule
-- (number and type). Transactional, as the update replaces a row.
CREATE TABLE IF NOT EXISTS ZRSCMCDEF (
  byMCFNo TINYINT UNSIGNED NOT NULL,
  byMCFType TINYINT UNSIGNED NOT NULL,
  szSchDesc VARBINARY(20) NOT NULL,
  szSchName VARBINARY(20) NOT NULL,
  lSchId INT NOT NULL,
  iStagger SMALLINT NOT NULL,
  iEnable SMALLINT NOT NULL,
  szSchText VARCHAR(16) NOT NULL,
  dtDefStartTime DATETIME NOT NULL,
  lDefInterval INT NOT NULL,
  lSchCount INT NOT NULL,
  byContent VARBINARY(960) NOT NULL,
  PRIMARY KEY (byMCFNo, byMCFType),
  KEY byMCFType (byMCFType)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;
