-- Views of the controller objects. A row that repeats one view of one
-- parameter in one form is dropped by the insert (the unique key).
-- _ZRCOBJ_ holds the rows of archives behind the archive file name; an
-- archive may hold a row twice.
CREATE TABLE IF NOT EXISTS ZRCOBJ (
  szZRCId VARCHAR(13) NOT NULL,
  szZrcAppl VARCHAR(16) NOT NULL,
  byViewIdx TINYINT UNSIGNED NOT NULL,
  wObjVerNo SMALLINT UNSIGNED NOT NULL,
  byBlockType SMALLINT UNSIGNED NOT NULL,
  byBlockNo SMALLINT UNSIGNED NOT NULL,
  byParNo SMALLINT UNSIGNED NOT NULL,
  byGrp SMALLINT UNSIGNED NOT NULL,
  byParType TINYINT UNSIGNED NOT NULL,
  wViewX SMALLINT UNSIGNED NOT NULL,
  wViewY SMALLINT UNSIGNED NOT NULL,
  byViewType TINYINT UNSIGNED NOT NULL,
  u_value_szPreText VARCHAR(32) NOT NULL,
  u_value_szPostText VARCHAR(32) NOT NULL,
  u_value_szFontName VARCHAR(32) NOT NULL,
  u_value_iFontSize INT NOT NULL,
  u_value_crColor INT NOT NULL,
  u_appl_szApplBkGnd VARCHAR(135) NOT NULL,
  Symbol VARBINARY(136) NOT NULL,
  UNIQUE KEY one_view (szZRCId, szZrcAppl, byViewIdx, byBlockType, byBlockNo, byParNo, byViewType),
  KEY byViewType (szZRCId, szZrcAppl, byViewType)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE IF NOT EXISTS _ZRCOBJ_ (
  szArqFileName VARCHAR(255),
  szZRCId VARCHAR(13),
  szZrcAppl VARCHAR(16),
  byViewIdx TINYINT UNSIGNED,
  wObjVerNo SMALLINT UNSIGNED,
  byBlockType SMALLINT UNSIGNED,
  byBlockNo SMALLINT UNSIGNED,
  byParNo SMALLINT UNSIGNED,
  byGrp SMALLINT UNSIGNED,
  byParType TINYINT UNSIGNED,
  wViewX SMALLINT UNSIGNED,
  wViewY SMALLINT UNSIGNED,
  byViewType TINYINT UNSIGNED,
  u_value_szPreText VARCHAR(32),
  u_value_szPostText VARCHAR(32),
  u_value_szFontName VARCHAR(32),
  u_value_iFontSize INT,
  u_value_crColor INT,
  u_appl_szApplBkGnd VARCHAR(135),
  Symbol VARBINARY(136),
  KEY szArqFileName (szArqFileName),
  KEY szZRCId (szZRCId, szZrcAppl)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;
