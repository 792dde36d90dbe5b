-- AUTOLOGD brought up from the older layout kept its key without uVirAddr
-- (or none at all): the references of two units to one job and network
-- then stored one row, or the same row twice. The key becomes the schema's,
-- with the unit address last (rows unique under the old key stay unique).
ALTER TABLE AUTOLOGD DROP INDEX IF EXISTS `PRIMARY`, ADD PRIMARY KEY (byAutoLogType, szAutoLogName, byALDRType, u_LOGLISTREFDAT_byRecNo, u_ZRLOGREFDAT_byNetAddr, u_AUTOLOGBASISDAT_byDummy, uVirAddr);
