-- First-generation logs: heads and parameter lines of all gateways, and the
-- work tables of the same record. The split tables ZRLOG_<network> with the
-- data rows are made by the table class when a network logs its first row.
CREATE TABLE IF NOT EXISTS ZRLOG (
  byRecType tinyint(4) unsigned NOT NULL default '0',
  szZRASysAdr char(8) NOT NULL default '',
  wLogNo smallint(6) unsigned NOT NULL default '0',
  szZRCSysAdr char(8) NOT NULL default '',
  iBlockType smallint(6) NOT NULL default '0',
  iBlockNo smallint(6) NOT NULL default '0',
  iParNo smallint(6) NOT NULL default '0',
  byLogType tinyint(4) unsigned NOT NULL default '0',
  lStartTime bigint(20) NOT NULL default '0',
  lDelTime bigint(20) default '0',
  u_LogStmDat_szZRAIdCode char(17) NOT NULL,
  u_LogStmDat_szZRCIdCode char(17) default NULL,
  u_LogStmDat_szLogName char(21) default NULL,
  u_ParStmDat_byParType tinyint(4) unsigned default '0',
  u_ParStmDat_szParText char(32) default NULL,
  u_ParStmDat_szParDefText char(32) default NULL,
  u_LogDat_byMaxIdxUsed tinyint(4) unsigned default '0',
  u_LogDat_wLogInterval smallint(6) unsigned default '0',
  u_LogDat_fFoodSafety tinyint(4) unsigned default '0',
  u_LogDat_fReserved tinyint(4) unsigned default '0',
  u_LogDat_byReserved_0 tinyint(4) unsigned default '0',
  u_LogDat_byReserved_1 tinyint(4) unsigned default '0',
  u_LogDat_flDataTab blob,
  PRIMARY KEY (szZRASysAdr, byLogType, wLogNo, szZRCSysAdr, iBlockType, iBlockNo, iParNo, lStartTime, byRecType)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;

CREATE TABLE IF NOT EXISTS ZRZRALOG LIKE ZRLOG;
CREATE TABLE IF NOT EXISTS ZRLOGXP LIKE ZRLOG;
CREATE TABLE IF NOT EXISTS ZRBUFLOG LIKE ZRLOG;
CREATE TABLE IF NOT EXISTS ZRTMPLOG LIKE ZRLOG;
