-- The collection queue of the second-generation log collector: one row per
-- unit, and the next collection time of each of its 500 log groups in the
-- side table. The work table of an update is a temporary table of the
-- connection that updates.
CREATE TABLE IF NOT EXISTS `ZR2LOGCL` (
  `uVirAddr` bigint(20) unsigned NOT NULL default '0',
  `wSMDid` smallint(6) unsigned default '0',
  `lNextTimeToCollect` bigint(20) NOT NULL default '0',
  `fColRetryCnt` tinyint(4) unsigned default '0',
  `fAlarmReported` tinyint(4) default '0',
  `lCheckTime` bigint(20) default '0',
  `UniqueId` bigint(20) default '0',
  `byReserved` blob,
  PRIMARY KEY  (`uVirAddr`),
  KEY `index0` (`uVirAddr`),
  KEY `index1` (`lNextTimeToCollect`,`uVirAddr`)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;

CREATE TABLE IF NOT EXISTS `ZR2LOGCL_lTimeToCollect` (
  `uVirAddr` bigint(20) unsigned NOT NULL,
  `wLogGrp` smallint(6) unsigned NOT NULL default '0',
  `lTimeToCollect` bigint(20) default '0',
  PRIMARY KEY  (`uVirAddr`,`wLogGrp`),
  KEY `index0` (`uVirAddr`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;
