-- The units' sample tables ZR2LOG_<n> made before step 4 were made from a
-- ZR2LOG without the key point_time: for each page the collector merges the
-- server read every row of the point in them. Each such table that has the
-- key's columns receives the key; its rows and other keys stay (backups and
-- tables of other layouts are left as they are).
DELIMITER //
BEGIN NOT ATOMIC
  DECLARE done INT DEFAULT 0;
  DECLARE unit_table VARCHAR(64);
  DECLARE units CURSOR FOR
    SELECT t.TABLE_NAME FROM information_schema.TABLES t
    WHERE t.TABLE_SCHEMA = DATABASE() AND t.TABLE_TYPE = 'BASE TABLE'
      AND LOWER(t.TABLE_NAME) REGEXP '^zr2log_[0-9]+$'
      AND (SELECT COUNT(*) FROM information_schema.COLUMNS c
           WHERE c.TABLE_SCHEMA = t.TABLE_SCHEMA AND c.TABLE_NAME = t.TABLE_NAME
             AND c.COLUMN_NAME IN ('uVirAddr', 'byLogType', 'wLogGrp', 'wLogProbe', 'byRecType', 'lStartTime')) = 6;
  DECLARE CONTINUE HANDLER FOR NOT FOUND SET done = 1;
  OPEN units;
  each_unit: LOOP
    FETCH units INTO unit_table;
    IF done THEN LEAVE each_unit; END IF;
    EXECUTE IMMEDIATE CONCAT('ALTER TABLE `', unit_table, '` ADD KEY IF NOT EXISTS `point_time` (`uVirAddr`,`byLogType`,`wLogGrp`,`wLogProbe`,`byRecType`,`lStartTime`)');
  END LOOP;
  CLOSE units;
END //
DELIMITER ;
