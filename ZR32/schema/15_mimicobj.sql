-- Plant pictures: a head row per picture, a row per placed object. The key
-- is not unique: a picture may hold two objects alike. _MIMICOBJ_ holds the
-- rows of archives behind the archive name; an archive may hold a row twice.
CREATE TABLE IF NOT EXISTS MIMICOBJ (
  wVuvudObjectId SMALLINT UNSIGNED NOT NULL,
  byRecType TINYINT UNSIGNED NOT NULL,
  mobd_szVuvudName VARCHAR(16) NOT NULL,
  mobd_szVuvudTitle VARCHAR(30) NOT NULL,
  mobd_wObjVerNo SMALLINT UNSIGNED NOT NULL,
  mobd_szPictFileName VARCHAR(43) NOT NULL,
  moad_apk_szSysAdr VARCHAR(7) NOT NULL,
  moad_apk_szZRCId VARCHAR(13) NOT NULL,
  moad_apk_szZrcAppl VARCHAR(16) NOT NULL,
  moad_apk_wVuvudX SMALLINT UNSIGNED NOT NULL,
  moad_apk_wVuvudY SMALLINT UNSIGNED NOT NULL,
  moad_byObjectRefType TINYINT UNSIGNED NOT NULL,
  moad_u_wVuvudObjectId SMALLINT UNSIGNED NOT NULL,
  moad_u_ZRCId_szZRCId VARCHAR(13) NOT NULL,
  moad_u_ZRCId_szZrcAppl VARCHAR(16) NOT NULL,
  moad_szApplTitle VARCHAR(16) NOT NULL,
  byReserved1 TINYINT UNSIGNED NOT NULL,
  byReserved2 TINYINT UNSIGNED NOT NULL,
  byReserved3 TINYINT UNSIGNED NOT NULL,
  byReserved4 TINYINT UNSIGNED NOT NULL,
  byReserved5 TINYINT UNSIGNED NOT NULL,
  KEY key0 (wVuvudObjectId, byRecType, moad_apk_szSysAdr, moad_apk_szZRCId, moad_apk_szZrcAppl,
            moad_apk_wVuvudX, moad_apk_wVuvudY),
  KEY key1 (byRecType, wVuvudObjectId),
  KEY key2 (byRecType, moad_byObjectRefType, wVuvudObjectId)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE IF NOT EXISTS MIMICOBN LIKE MIMICOBJ;

CREATE TABLE IF NOT EXISTS _MIMICOBJ_ (
  szArqFileName VARCHAR(255),
  wVuvudObjectId SMALLINT UNSIGNED,
  byRecType TINYINT UNSIGNED,
  mobd_szVuvudName VARCHAR(16),
  mobd_szVuvudTitle VARCHAR(30),
  mobd_wObjVerNo SMALLINT UNSIGNED,
  mobd_szPictFileName VARCHAR(43),
  moad_apk_szSysAdr VARCHAR(7),
  moad_apk_szZRCId VARCHAR(13),
  moad_apk_szZrcAppl VARCHAR(16),
  moad_apk_wVuvudX SMALLINT UNSIGNED,
  moad_apk_wVuvudY SMALLINT UNSIGNED,
  moad_byObjectRefType TINYINT UNSIGNED,
  moad_u_wVuvudObjectId SMALLINT UNSIGNED,
  moad_u_ZRCId_szZRCId VARCHAR(13),
  moad_u_ZRCId_szZrcAppl VARCHAR(16),
  moad_szApplTitle VARCHAR(16),
  byReserved1 TINYINT UNSIGNED,
  byReserved2 TINYINT UNSIGNED,
  byReserved3 TINYINT UNSIGNED,
  byReserved4 TINYINT UNSIGNED,
  byReserved5 TINYINT UNSIGNED,
  KEY szArqFileName (szArqFileName),
  KEY key0 (wVuvudObjectId, byRecType)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;
