-- The collector reads the newest row of a point before or after a time with
-- a condition that names no wLogDid: under the primary key alone the server
-- reads and sorts every row of the point for each page it merges. The key
-- point_time serves those reads; the rows and the other keys stay. Per-unit
-- tables made from now on receive it from ZR2LOG (CREATE TABLE ... LIKE).
ALTER TABLE ZR2LOG ADD KEY IF NOT EXISTS `point_time` (`uVirAddr`,`byLogType`,`wLogGrp`,`wLogProbe`,`byRecType`,`lStartTime`);
ALTER TABLE ZR2LOGTM ADD KEY IF NOT EXISTS `point_time` (`uVirAddr`,`byLogType`,`wLogGrp`,`wLogProbe`,`byRecType`,`lStartTime`);
ALTER TABLE ZR2LOGXP ADD KEY IF NOT EXISTS `point_time` (`uVirAddr`,`byLogType`,`wLogGrp`,`wLogProbe`,`byRecType`,`lStartTime`);
