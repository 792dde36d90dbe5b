-- Master control functions of a gateway and the controller parameters they
-- may use. MCDEF is transactional: an update replaces a row by a delete and
-- an insert that stand or fall together.
CREATE TABLE IF NOT EXISTS MCDEF (
  byMCFNo TINYINT UNSIGNED NOT NULL,
  bySlotType TINYINT UNSIGNED NOT NULL,
  bySlotNo TINYINT UNSIGNED NOT NULL,
  byIORef TINYINT UNSIGNED NOT NULL,
  wValue SMALLINT UNSIGNED NOT NULL,
  byContent VARBINARY(104) NOT NULL,
  PRIMARY KEY (byMCFNo, bySlotType, bySlotNo, byIORef),
  KEY bySlotType_byIORef (bySlotType, byIORef)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE IF NOT EXISTS MCPARDEF (
  szZRCId VARCHAR(13) NOT NULL,
  szSysAdr VARCHAR(7) NOT NULL,
  byMCParType TINYINT UNSIGNED NOT NULL,
  byBlockType TINYINT UNSIGNED NOT NULL,
  byBlockNo TINYINT UNSIGNED NOT NULL,
  byParNo TINYINT UNSIGNED NOT NULL,
  byReserved1 TINYINT UNSIGNED NOT NULL,
  byReserved2 TINYINT UNSIGNED NOT NULL,
  byReserved3 TINYINT UNSIGNED NOT NULL,
  byReserved4 TINYINT UNSIGNED NOT NULL,
  PRIMARY KEY (szZRCId, szSysAdr, byMCParType, byBlockType, byBlockNo, byParNo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;
