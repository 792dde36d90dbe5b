-- A system manager's report is looked up in ALARLIST by its reference
-- number, its state and its unit: without a key on them every report read
-- the whole list, and the intake slowed down as the list grew.
ALTER TABLE ALARLIST ADD KEY IF NOT EXISTS alarlist_unit_alarm (szFill, byAlarmStat, uVirAddr);
