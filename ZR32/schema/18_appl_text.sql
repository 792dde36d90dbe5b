-- The running-program table (no unique key: two programs with one task name
-- give two rows) and the text table of the default language. The text tables
-- of other languages have the same statement with their language in the name.
CREATE TABLE IF NOT EXISTS ZRTAPPL (
  szApplNavn VARCHAR(8) NOT NULL,
  hWnd INT UNSIGNED NOT NULL,
  iApplType SMALLINT NOT NULL,
  szApplTitel VARCHAR(99) NOT NULL,
  KEY szApplNavn (szApplNavn)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE IF NOT EXISTS tesktext_English (
  `szTaskName` char(9) default NULL,
  `iTextType` smallint(6) NOT NULL default '0',
  `iIndex` int(11) default '0',
  `iSubIndex` int(11) default '0',
  `szText` char(255) default 'NULL',
  `iLength` int(11) default '0',
  KEY `teskttextdat_index` (`szTaskName`,`iTextType`,`iIndex`,`iSubIndex`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;
