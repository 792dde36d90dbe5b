-- First-generation log definitions (ZRLOGDEF, and ZRA61LOG of the ZRA61
-- gateways) and the collection state per gateway.
CREATE TABLE IF NOT EXISTS ZRLOGDEF (
  byRecType TINYINT UNSIGNED NOT NULL,
  szZRASysAdr VARCHAR(7) NOT NULL,
  wLogNo SMALLINT UNSIGNED NOT NULL,
  iBlockType SMALLINT NOT NULL,
  iBlockNo SMALLINT NOT NULL,
  iParNo SMALLINT NOT NULL,
  byLogType TINYINT UNSIGNED NOT NULL,
  u_StmDat_szZRCSysAdr VARCHAR(7) NOT NULL,
  u_StmDat_lTimeToCollect INT NOT NULL,
  u_StmDat_szZRAIdCode VARCHAR(16) NOT NULL,
  u_StmDat_szLogName VARCHAR(20) NOT NULL,
  u_StmDat_szZRCId VARCHAR(13) NOT NULL,
  u_StmDat_iUSType SMALLINT NOT NULL,
  u_StmDat_wLogInterval SMALLINT UNSIGNED NOT NULL,
  u_StmDat_lZRALogPeriod INT NOT NULL,
  u_StmDat_lDiskPeriod INT NOT NULL,
  u_StmDat_bFoodSafety INT NOT NULL,
  u_StmDat_fDummy TINYINT UNSIGNED NOT NULL,
  u_StmDat_fStarted TINYINT UNSIGNED NOT NULL,
  u_StmDat_fReserved TINYINT UNSIGNED NOT NULL,
  u_ParDat_iParType SMALLINT NOT NULL,
  byReserved1 TINYINT UNSIGNED NOT NULL,
  byReserved2 TINYINT UNSIGNED NOT NULL,
  byReserved3 TINYINT UNSIGNED NOT NULL,
  PRIMARY KEY (szZRASysAdr, byLogType, wLogNo, iBlockType, iBlockNo, iParNo, byRecType),
  KEY u_StmDat_szZRAIdCode (u_StmDat_szZRAIdCode, byRecType),
  KEY u_StmDat_lTimeToCollect (byLogType, u_StmDat_lTimeToCollect, byRecType)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE IF NOT EXISTS ZRA61LOG LIKE ZRLOGDEF;

CREATE TABLE IF NOT EXISTS ZRLOGCOL (
  szZRASysAdr VARCHAR(7) NOT NULL,
  lTimeToCollect VARBINARY(680) NOT NULL,
  lNextTimeToCollect INT NOT NULL,
  fColRetryCnt TINYINT UNSIGNED NOT NULL,
  fAlarmReported TINYINT UNSIGNED NOT NULL,
  lCheckTime INT NOT NULL,
  byReserved VARBINARY(20) NOT NULL,
  PRIMARY KEY (szZRASysAdr),
  KEY lNextTimeToCollect (lNextTimeToCollect, szZRASysAdr)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;
