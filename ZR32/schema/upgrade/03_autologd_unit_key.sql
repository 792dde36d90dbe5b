-- AUTOLOGD brought up from the older layout kept its key without uVirAddr
-- (or none at all): the references of two units to one job and network
-- then stored one row, or the same row twice. The key becomes the schema's,
-- with the unit address last (rows unique under the old key stay unique).
-- A table that has no unit address yet is left to the schema upgrader,
-- which adds the column and this key; a unit address left empty is 0; a
-- table without a key whose rows the new key would make one keeps its rows
-- and stays without a key.
SET @autologd_unit := (SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND LOWER(TABLE_NAME) = 'autologd' AND COLUMN_NAME = 'uVirAddr');
EXECUTE IMMEDIATE IF(@autologd_unit > 0, 'UPDATE AUTOLOGD SET uVirAddr = 0 WHERE uVirAddr IS NULL', 'DO 0');
SET @autologd_twice := 1;
EXECUTE IMMEDIATE IF(@autologd_unit > 0, 'SELECT COUNT(*) INTO @autologd_twice FROM (SELECT 1 FROM AUTOLOGD GROUP BY byAutoLogType, szAutoLogName, byALDRType, u_LOGLISTREFDAT_byRecNo, u_ZRLOGREFDAT_byNetAddr, u_AUTOLOGBASISDAT_byDummy, uVirAddr HAVING COUNT(*) > 1) AS twice', 'DO 0');
EXECUTE IMMEDIATE IF(@autologd_twice = 0, 'ALTER TABLE AUTOLOGD DROP INDEX IF EXISTS `PRIMARY`, ADD PRIMARY KEY (byAutoLogType, szAutoLogName, byALDRType, u_LOGLISTREFDAT_byRecNo, u_ZRLOGREFDAT_byNetAddr, u_AUTOLOGBASISDAT_byDummy, uVirAddr)', 'DO 0');
