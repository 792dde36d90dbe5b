-- Second-generation log samples: head and parameter rows of every unit
-- (ZR2LOG), the collector's work table and the rows read back from an export
-- file. The per-unit tables ZR2LOG_<n> are made on demand like ZR2LOG.
-- The key point_time serves the collector's reads of a point's newest row
-- before or after a time, which name no wLogDid: the primary key serves them
-- only up to wLogProbe and the server would sort every row of the point.
CREATE TABLE IF NOT EXISTS `ZR2LOG` (
  `byRecType` tinyint(20) unsigned NOT NULL,
  `uVirAddr` bigint(20) unsigned NOT NULL default '0',
  `wSMDid` smallint(6) unsigned default '0',
  `wLogGrp` smallint(6) unsigned NOT NULL default '0',
  `wLogProbe` smallint(6) unsigned NOT NULL default '0',
  `wLogDid` smallint(6) unsigned NOT NULL default '0',
  `wCid` smallint(6) unsigned default '0',
  `wVid` smallint(6) unsigned default '0',
  `byLogType` tinyint(4) unsigned NOT NULL,
  `lStartTime` bigint(20) NOT NULL default '0',
  `lDelTime` bigint(20) default '0',
  `UniqueId` bigint(20) default '0',
  `u_LogStmDat_szSiteName` char(33) default NULL,
  `u_LogStmDat_szDeviceName` char(17) default NULL,
  `u_LogStmDat_szLogGrpName` char(33) default NULL,
  `u_ParStmDat_byParType` tinyint(20) unsigned default '0',
  `u_ParStmDat_szParText` char(33) default NULL,
  `u_ParStmDat_szParDefText` char(33) default NULL,
  `u_LogDat_byMaxIdxUsed` tinyint(4) unsigned default '0',
  `u_LogDat_wLogInterval` bigint(20) default '0',
  `u_LogDat_fReserved` tinyint(4) unsigned default '0',
  `u_LogDat_fDST` tinyint(4) unsigned default '0',
  `u_LogDat_fFoodSafety` tinyint(4) unsigned default '0',
  `u_LogDat_byReserved_1` tinyint(4) unsigned default '0',
  `u_LogDat_byReserved_2` tinyint(4) unsigned default '0',
  `u_LogDat_byReserved_3` tinyint(4) unsigned default '0',
  `u_LogDat_byReserved_4` tinyint(4) unsigned default '0',
  `u_LogDat_flDataTab` blob,
  PRIMARY KEY  (`uVirAddr`,`byLogType`,`wLogGrp`,`wLogProbe`,`wLogDid`,`lStartTime`,`byRecType`),
  KEY `index0` (`wLogGrp`,`wLogProbe`,`wLogDid`,`lStartTime`),
  KEY `point_time` (`uVirAddr`,`byLogType`,`wLogGrp`,`wLogProbe`,`byRecType`,`lStartTime`)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;

CREATE TABLE IF NOT EXISTS `ZR2LOGTM` LIKE `ZR2LOG`;

CREATE TABLE IF NOT EXISTS `ZR2LOGXP` LIKE `ZR2LOG`;
