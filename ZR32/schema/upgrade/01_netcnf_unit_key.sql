-- NETCNF was keyed by the address alone, so a second system manager whose
-- network number is used in another subnet could not store its units. The
-- key becomes the address under its system manager in its domain and
-- subnet (rows made under the old key stay unique under the new one).
ALTER TABLE NETCNF DROP PRIMARY KEY, ADD PRIMARY KEY (szSysAdr, DomainAdr, SubNetAdr, uVirAddr);
