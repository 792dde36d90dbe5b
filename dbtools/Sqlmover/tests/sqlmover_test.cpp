// The schema upgrader run as its own process against the real server: tables
// of an older layout brought to the current one and then read and written
// through the core library's table classes; the collection table rebuilt and
// its side table extended from 205 to 500 groups with the data kept; what the
// status file says when a step fails.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ALARLIST.h"
#include "ARUTEBUF.h"
#include "TableFixture.h"
#include "ToolProcess.h"
#include "ZR2LOGCL.h"

namespace {

using Table = std::vector<std::vector<std::string>>;

// Read in binary, so tabs and line ends compare exactly as the tool wrote them. A missing file
// gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test a fresh schema, a way to run the tool with a given list, and helpers that look
// at the result from outside: the status file, the column order, the side rows and the record
// interface. A test puts tables back into an older layout with plain SQL, calls Run and then
// compares.
class Sqlmover : public zrtest::TableTest {
protected:
    void SetUp() override {
        // The base fixture is set up before its database connection is used below.
        TableTest::SetUp();
        // Each test starts from the current schema.
        for (const char* t : {"ALARLIST", "ARUTEBUF", "AUTOLOGD", "ZRLOG", "ZR2LOGCL", "ZR2LOGDF", "ZR2LOGCL_BACKUP",
                              "ZR2LOGCL_TMP", "ZR2LOGCL_lTimeToCollect", "ZR2LOGCL_lTimeToCollect_TM",
                              "ZR2LOGCL_LTIMETOCOLLECT_BACKUP", "ZR2LOGCL_ltimetocollect_500", "ZR2LOGCL_lTimeToCollect_OLD"}) {
            // The working and backup tables are dropped as well: a ZR2LOGCL_BACKUP left by one
            // test would make the rename in the next one fail.
            ASSERT_TRUE(db().exec(std::string("DROP TABLE IF EXISTS ") + t)) << db().error();
        }
        std::string failed;
        // Creates the dropped tables again; the text in failed is shown when that does not
        // succeed.
        ASSERT_TRUE(zrtest::apply_schema(db(), &failed)) << failed;
    }
    // Replaces the word list and starts the tool in the program folder, where it looks for the
    // list and leaves its status file. The temporary stream is closed at the end of its statement,
    // so the list is complete on disk before the process starts.
    dbtooltest::ToolRun Run(const std::string& list) {
        std::ofstream(program_file("Sqlmover.txt")) << list;
        return dbtooltest::RunTool("Sqlmover", {}, session().program_dir());
    }
    // Reads the file anew on each call. The tool overwrites it on every run, so the text belongs
    // to the latest run only.
    std::string Status() { return ReadFile(program_file("Sqlmover_Status.txt")); }
    std::vector<std::string> Columns(const std::string& table) {
        std::vector<std::string> out;
        // Sorted by position, so an index into the result is the column's place counted from 0.
        for (const auto& r : db().rows("SELECT column_name FROM information_schema.columns WHERE table_schema='" +
                                       database() + "' AND table_name='" + table + "' ORDER BY ordinal_position"))
            out.push_back(r[0]);
        return out;
    }
    // The side rows of a unit: the group times in group order.
    std::vector<long> Groups(const std::string& table, unsigned unit) {
        // The group numbers themselves are not returned: an index equals the group only if the
        // unit's rows run from 0 without a gap.
        std::vector<long> out;
        for (const auto& r : db().rows("SELECT lTimeToCollect FROM " + table + " WHERE uVirAddr=" +
                                       std::to_string(unit) + " ORDER BY wLogGrp"))
            out.push_back(std::stol(r[0]));
        return out;
    }
    // True when the schema lists a table of that name, even an empty one.
    bool HasTable(const std::string& table) {
        return !db().rows("SELECT 1 FROM information_schema.tables WHERE table_schema='" + database() +
                          "' AND table_name='" + table + "'")
                    .empty();
    }
    static std::unique_ptr<ZR2LOGCL> ReadUnit(uint32_t unit) {
        auto r = std::make_unique<ZR2LOGCL>();
        // The record is filled with a pattern first, so a field the read does not fill shows up as
        // 0x55 bytes and cannot pass for an expected 0.
        std::memset(r.get(), 0x55, sizeof *r);
        uint32_t key = unit;
        // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
        // After a failed read the caller still gets the pattern-filled record.
        EXPECT_EQ(DbGetC("ZR2LOGCL", 0, &key, 4, r.get(), sizeof *r, 5, 0), 0);
        return r;
    }
};

// Takes three tables back to older layouts, upgrades them in one run and checks structure, rows
// and status file. Then the record interface reads and writes the results, and a second run must
// succeed on tables that are already current.
TEST_F(Sqlmover, UpgradesOlderAlarmRoutingAndLogDefinitionTablesThatTheTableClassesThenServe) {
    // The routing buffer without the MAC and priority columns.
    ASSERT_TRUE(db().exec("ALTER TABLE ARUTEBUF DROP byMAC_0, DROP byMAC_1, DROP byMAC_2, DROP byMAC_3, DROP byMAC_4, "
                          "DROP byMAC_5, DROP APrio"));
    // Gives the ALTER a filled table to work on.
    ASSERT_TRUE(db().exec("INSERT INTO ARUTEBUF (iARouteGroup, szAlarmTxt, byReserved_14, szValue) "
                          "VALUES (3, 'old alarm', 7, '12.5')"));
    // The alarm list with AlarmId as its 22nd column and one key missing.
    ASSERT_TRUE(db().exec("ALTER TABLE ALARLIST MODIFY AlarmId INT NOT NULL DEFAULT 0 AFTER tUnique, "
                          "DROP INDEX alarlist_index2"));
    // 70000 does not fit into 16 bits, so an id cut short on the way would be noticed. The days
    // come out as 1, 3 and 4, which gives each row its own dtAOpsTid.
    for (int id : {70000, 2, 3}) {
        // System-manager alarms ('%'), whose rows carry their ids.
        ASSERT_TRUE(db().exec("INSERT INTO ALARLIST (byDeviceType, byAlarmNo, szAlarmTxt, AlarmId, dtAOpsTid) VALUES (37, " +
                              std::to_string(id % 100) + ", 'alarm', " + std::to_string(id) +
                              ", '2024-01-0" + std::to_string(1 + id % 7) + " 10:00:00')"));
    }
    // Log definitions without the unit address, keyed without it, and a narrow count.
    ASSERT_TRUE(db().exec("ALTER TABLE AUTOLOGD DROP PRIMARY KEY, DROP uVirAddr, MODIFY u_ZRLOGREFDAT_byCnt TINYINT, "
                          "ADD PRIMARY KEY (byAutoLogType, szAutoLogName, byALDRType, u_LOGLISTREFDAT_byRecNo, "
                          "u_ZRLOGREFDAT_byNetAddr, u_AUTOLOGBASISDAT_byDummy)"));
    // Each row stands for one case of the count correction: network 1 matches its two logs,
    // network 2 does not match, 'Kept' has byReserved_1 set, and 'Basis' is not of type 2. The
    // quote in O'Brien must also survive being put into the tool's UPDATE.
    ASSERT_TRUE(db().exec("INSERT INTO AUTOLOGD (szAutoLogName, byALDRType, u_ZRLOGREFDAT_byNetAddr, "
                          "u_ZRLOGREFDAT_byCnt, byReserved_1) VALUES ('O''Brien', 2, 1, 2, 0), ('O''Brien', 2, 2, 5, 0), "
                          "('Kept', 2, 1, 2, 1), ('Basis', 0, 1, 2, 0)"));
    // Two log heads and one record of type 1 for the same gateway: the correction must count 2,
    // not 3.
    ASSERT_TRUE(db().exec("INSERT INTO ZRLOG (byRecType, szZRASysAdr, wLogNo) VALUES (0, '001:125', 1), "
                          "(0, '001:125', 2), (1, '001:125', 1)"));

    // Mixes line ends, runs of blanks, lower case and a word that names no upgrade, all of which
    // the list may contain.
    dbtooltest::ToolRun r = Run("arutebuf\nAUTOLOGD   ALARLIST notatable zr2logcl\n");
    // The exit code says something only if the process came to its end.
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.exit_code, 0) << Status();
    const std::string status = Status();
    // A search from the back limited to position 0 finds the text only at the very start of the
    // file.
    EXPECT_EQ(status.rfind("Sqlmover_Status\n\n\n" + std::string(111, '_') + "\n Start Time\t\tTableName", 0), 0u);
    // The status line repeats the word as the list spells it, here in lower case; the tab before
    // it ends the start time.
    EXPECT_NE(status.find("\tarutebuf\t\t\tSUCCESS\t\t\t\t"), std::string::npos);
    EXPECT_NE(status.find("\tAUTOLOGD\t\t\tSUCCESS\t\t\t\t"), std::string::npos);
    // The upgrade's own message lands between the start time and the result, so the table name
    // begins a new line here.
    EXPECT_NE(status.find("\tAlarmId Column Exist At 21st Position\nALARLIST\t\t\tSUCCESS"), std::string::npos);
    EXPECT_NE(status.find("\tzr2logcl\t\t\tSUCCESS"), std::string::npos);
    // A word without an upgrade leaves no line at all.
    EXPECT_EQ(status.find("notatable"), std::string::npos);

    // The routing buffer has the columns in their place: the table class writes by position.
    std::vector<std::string> cols = Columns("arutebuf");
    // Gives the place of a column, or the number of columns when the name is missing.
    auto at = [&](const char* c) { return std::find(cols.begin(), cols.end(), c) - cols.begin(); };
    EXPECT_EQ(at("byMAC_0"), at("struct_RouteTab1_szEmailId") + 1);
    EXPECT_EQ(at("Aprio"), at("byMAC_5") + 1);
    // With szSetting directly after Aprio, the added columns stand between their old neighbours
    // and not at the end of the table.
    EXPECT_EQ(at("szSetting"), at("Aprio") + 1);
    // Ids kept, AlarmId last, every key there.
    cols = Columns("alarlist");
    EXPECT_EQ(cols.back(), "AlarmId");
    // AlarmId has left index 21, so the column that followed it moves up into that place.
    EXPECT_EQ(cols[21], "CancelledBy");
    // The move must carry the values along, not fill the column with its default.
    EXPECT_EQ(db().rows("SELECT AlarmId FROM ALARLIST ORDER BY AlarmId"), (Table{{"2"}, {"3"}, {"70000"}}));
    // Index 2 was dropped above, so four names mean it was added again beside the other three.
    EXPECT_EQ(db().rows("SELECT COUNT(DISTINCT index_name) FROM information_schema.STATISTICS WHERE table_schema='" +
                        database() + "' AND table_name='alarlist' AND index_name LIKE 'alarlist_index%'"),
              (Table{{"4"}}));
    // The count of a definition that covers all logs of its gateway becomes 0, only for that network.
    EXPECT_EQ(db().rows("SELECT szAutoLogName, u_ZRLOGREFDAT_byNetAddr, u_ZRLOGREFDAT_byCnt FROM AUTOLOGD "
                        "ORDER BY szAutoLogName, u_ZRLOGREFDAT_byNetAddr"),
              (Table{{"Basis", "1", "2"}, {"Kept", "1", "2"}, {"O'Brien", "1", "0"}, {"O'Brien", "2", "5"}}));
    // Ordering by type puts bigint before smallint, which fixes the order of the two rows.
    EXPECT_EQ(db().rows("SELECT column_name, data_type FROM information_schema.columns WHERE table_schema='" +
                        database() + "' AND table_name='autologd' AND column_name IN ('u_ZRLOGREFDAT_byCnt','uVirAddr') "
                        "ORDER BY data_type"),
              (Table{{"uVirAddr", "bigint"}, {"u_ZRLOGREFDAT_byCnt", "smallint"}}));
    // Keyed as the schema keys it: the references of two units to one job
    // and network are two rows, and one written again is skipped.
    EXPECT_EQ(db().rows("SELECT GROUP_CONCAT(column_name ORDER BY seq_in_index) FROM information_schema.STATISTICS "
                        "WHERE table_schema='" + database() + "' AND table_name='autologd' AND index_name='PRIMARY'"),
              (Table{{"byAutoLogType,szAutoLogName,byALDRType,u_LOGLISTREFDAT_byRecNo,u_ZRLOGREFDAT_byNetAddr,"
                      "u_AUTOLOGBASISDAT_byDummy,uVirAddr"}}));
    // Unit 12 is inserted twice. INSERT IGNORE reports success for the duplicate as well, so only
    // the query below tells whether a second row was stored.
    for (const char* unit : {"11", "12", "12"})
        EXPECT_TRUE(db().exec(std::string("INSERT IGNORE INTO AUTOLOGD (szAutoLogName, byALDRType, "
                                          "u_ZRLOGREFDAT_byNetAddr, uVirAddr) VALUES ('Units', 3, 4, ") + unit + ")"))
            << db().error();
    EXPECT_EQ(db().rows("SELECT GROUP_CONCAT(uVirAddr ORDER BY uVirAddr) FROM AUTOLOGD WHERE szAutoLogName='Units'"),
              (Table{{"11,12"}}));

    // The table classes read and write the upgraded tables.
    StartRecordInterface();
    // From here on the upgraded tables are used by the record interface and no longer by plain SQL
    // alone.
    Open("ALARLIST");
    Open("ARUTEBUF");
    std::vector<int32_t> ids;
    ALARLIST a{};
    // Walks the table through key number 2, the one that was missing before the upgrade, until a
    // call returns something other than 0.
    for (short st = DbGetC("ALARLIST", 2, nullptr, 0, &a, sizeof a, 12, 0); st == 0;
         st = DbRelGetC("ALARLIST", 2, &a, sizeof a, 6, 0)) {
        ids.push_back(+a.AlarmId);
    }
    // The key begins with dtAOpsTid, so the records need not arrive in id order; sorting makes the
    // comparison independent of that.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int32_t>{2, 3, 70000}));
    ARUTEBUF b{};
    b.iARouteGroup = 5;
    // The six bytes are 16 to 21, all different, so a shifted column would show in the query
    // below.
    for (int i = 0; i < 6; ++i) b.byMAC[i] = static_cast<uint8_t>(0x10 + i);
    b.APrio = 4;
    // The literals are split because "\0" followed directly by digits would be read as one longer
    // octal escape. The pieces make 19 bytes, and the closing zero of the last one is the
    // twentieth.
    std::memcpy(b.TimeToSend, "2024\0" "01\0" "02\0" "03\0" "04\0" "05", 20);
    ASSERT_EQ(DbInsertC("ARUTEBUF", 0, &b, sizeof b), 0);
    // Reads back by column name what was written by position: 16 and 21 are the first and last MAC
    // byte, 4 is the priority.
    EXPECT_EQ(db().rows("SELECT byMAC_0, byMAC_5, Aprio FROM ARUTEBUF WHERE iARouteGroup=5"),
              (Table{{"16", "21", "4"}}));

    // A second run finds everything done.
    r = Run("ARUTEBUF AUTOLOGD ALARLIST");
    EXPECT_EQ(r.exit_code, 0);
    // After the first run AlarmId stands last and no longer at index 21, so the other message
    // appears and the result is still SUCCESS.
    EXPECT_NE(Status().find("AlarmId Column Does Not Exist At 21st Position\nALARLIST\t\t\tSUCCESS"), std::string::npos);
    EXPECT_NE(Status().find("\tARUTEBUF\t\t\tSUCCESS"), std::string::npos);
    EXPECT_EQ(db().rows("SELECT AlarmId FROM ALARLIST ORDER BY AlarmId"), (Table{{"2"}, {"3"}, {"70000"}}));
}

// When AlarmId is both the 22nd and the last column, a move would have to place it after itself.
// The run must leave that clause out, succeed and go on to the next word.
TEST_F(Sqlmover, AnAlarmListWhoseIdStandsLastAlreadyIsLeftAsItIsAndTheNextTablesAreUpgraded) {
    // An alarm list of 22 columns: AlarmId at the 22nd place is its last.
    std::vector<std::string> cols = Columns("alarlist");
    // Needs more than 22 columns, so that the loop below has at least one to drop.
    ASSERT_GT(cols.size(), 22u);
    std::string drop;
    // Drops everything from index 21 up to the column before the last. The first 21 columns and
    // AlarmId remain, 22 in all.
    for (size_t i = 21; i + 1 < cols.size(); ++i) drop += (drop.empty() ? "" : ", ") + ("DROP `" + cols[i] + "`");
    ASSERT_TRUE(db().exec("ALTER TABLE ALARLIST " + drop)) << db().error();
    ASSERT_EQ(Columns("alarlist").size(), 22u);
    ASSERT_EQ(Columns("alarlist").back(), "AlarmId");
    ASSERT_TRUE(db().exec("INSERT INTO ALARLIST (byDeviceType, byAlarmNo, szAlarmTxt, AlarmId) VALUES (37, 1, 'a', 9)"));
    // A table after it in the list that needs its upgrade.
    ASSERT_TRUE(db().exec("ALTER TABLE ARUTEBUF DROP byMAC_0, DROP byMAC_1, DROP byMAC_2, DROP byMAC_3, DROP byMAC_4, "
                          "DROP byMAC_5, DROP APrio"));
    // ALARLIST stands first on purpose: if it failed, the run would stop and ARUTEBUF would keep
    // its old layout.
    dbtooltest::ToolRun r = Run("ALARLIST ARUTEBUF");
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.exit_code, 0) << Status();
    // The message tells where AlarmId was found, not that it was moved.
    EXPECT_NE(Status().find("\tAlarmId Column Exist At 21st Position\nALARLIST\t\t\tSUCCESS"), std::string::npos)
        << Status();
    EXPECT_NE(Status().find("\tARUTEBUF\t\t\tSUCCESS"), std::string::npos) << Status();
    cols = Columns("arutebuf");
    // Shows on the table itself that the second upgrade ran, beyond its status line.
    EXPECT_NE(std::find(cols.begin(), cols.end(), "byMAC_0"), cols.end());
    EXPECT_EQ(Columns("alarlist").back(), "AlarmId");
    EXPECT_EQ(db().rows("SELECT AlarmId FROM ALARLIST"), (Table{{"9"}}));
}

// Covers the rebuild from the single collection time per unit to 500 group rows: which groups are
// marked, which older values survive, what stays behind as a backup, and that a repeated run
// alters nothing.
TEST_F(Sqlmover, RebuildsTheOlderCollectionTableIntoGroupTimesTheTableClassReads) {
    // The presence of this column is what the upgrade takes as the sign of the older layout.
    ASSERT_TRUE(db().exec("ALTER TABLE ZR2LOGCL ADD lTimeToCollect bigint(20) default '0' AFTER wSMDid"));
    // The next collection times 5000 and 6000 differ from 0 and 1, so the values set by the
    // rebuild can be told from the old ones.
    ASSERT_TRUE(db().exec("INSERT INTO ZR2LOGCL (uVirAddr, wSMDid, lTimeToCollect, lNextTimeToCollect, byReserved) "
                          "VALUES (10, 1, 77, 5000, ''), (20, 2, 0, 6000, '')"));
    // Only times of at least 1 mark a group: groups 1 and 3 of unit 10 are marked, its group 2 and
    // unit 20 are not.
    ASSERT_TRUE(db().exec("INSERT INTO ZR2LOGDF (uVirAddr, wLogGrp, wLogProb, u_StmDat_lTimeToCollect) VALUES "
                          "(10, 1, 0, 5), (10, 2, 0, 0), (10, 3, 0, 9), (20, 1, 0, 0)"));
    // A unit that only the side table knows, and collection times of unit
    // 10 that an earlier build wrote there.
    ASSERT_TRUE(db().exec("INSERT INTO ZR2LOGCL_lTimeToCollect VALUES (99, 0, 42), (10, 1, 1234567), (10, 5, 777)"));

    dbtooltest::ToolRun r = Run("ZR2LOGCL");
    EXPECT_EQ(r.exit_code, 0) << Status();
    // The line of the unit whose times were kept stands before the table's result.
    EXPECT_NE(Status().find("\tUnit 10 keeps its collection times\nZR2LOGCL\t\t\tSUCCESS"), std::string::npos) << Status();
    // The list no longer has lTimeToCollect; the other columns keep their order.
    EXPECT_EQ(Columns("zr2logcl"), (std::vector<std::string>{"uVirAddr", "wSMDid", "lNextTimeToCollect", "fColRetryCnt",
                                                               "fAlarmReported", "lCheckTime", "UniqueId",
                                                               "byReserved"}));
    // The backup is the older table itself under a new name, with the dropped column as its ninth.
    EXPECT_EQ(Columns("zr2logcl_backup").size(), 9u);
    EXPECT_EQ(db().rows("SELECT engine FROM information_schema.tables WHERE table_schema='" + database() +
                        "' AND table_name='zr2logcl'"),
              (Table{{"MyISAM"}}));
    std::vector<long> g10 = Groups("ZR2LOGCL_lTimeToCollect", 10);
    ASSERT_EQ(g10.size(), 500u);
    std::vector<long> expect(500, 0);
    // Groups 1 and 3 of the log definitions are rows 0 and 2 here, because the side table counts
    // from 0.
    expect[0] = expect[2] = 1;
    expect[1] = 1234567;  // kept, not replaced
    // Row 5 belongs to group 6, which has no log definition; its value stays because an existing
    // row is never overwritten.
    expect[5] = 777;
    EXPECT_EQ(g10, expect);
    // Unit 20 had no side rows before, so there is nothing to report as kept.
    EXPECT_EQ(Status().find("Unit 20 keeps"), std::string::npos);
    // The old side table is kept beside the new one.
    EXPECT_EQ(db().rows("SELECT uVirAddr, wLogGrp, lTimeToCollect FROM ZR2LOGCL_lTimeToCollect_OLD ORDER BY uVirAddr, "
                        "wLogGrp"),
              (Table{{"10", "1", "1234567"}, {"10", "5", "777"}, {"99", "0", "42"}}));
    // A unit with no marked group still gets all 500 rows, each with 0.
    EXPECT_EQ(Groups("ZR2LOGCL_lTimeToCollect", 20), std::vector<long>(500, 0));
    // Unit 99 is not in ZR2LOGCL: its one row is carried over and not filled up to 500.
    EXPECT_EQ(Groups("ZR2LOGCL_lTimeToCollect", 99), std::vector<long>{42});
    // 1 when the unit has at least one marked group, else 0; the former 5000 and 6000 are gone.
    EXPECT_EQ(db().rows("SELECT uVirAddr, lNextTimeToCollect FROM ZR2LOGCL ORDER BY uVirAddr"),
              (Table{{"10", "1"}, {"20", "0"}}));
    // This table is created along with the rebuild but takes no part in the rename.
    EXPECT_TRUE(HasTable("zr2logcl_ltimetocollect_tm"));

    StartRecordInterface();
    Open("ZR2LOGCL");
    // The record interface must deliver the side rows as the array of the unit's record, index for
    // index.
    auto u10 = ReadUnit(10);
    EXPECT_EQ(+u10->lNextTimeToCollect, 1);
    EXPECT_EQ(u10->wSMDid, 1);
    EXPECT_EQ(+u10->lTimeToCollect[0], 1);
    EXPECT_EQ(+u10->lTimeToCollect[1], 1234567);
    EXPECT_EQ(+u10->lTimeToCollect[2], 1);
    EXPECT_EQ(+u10->lTimeToCollect[499], 0);

    // A second run leaves everything as it is.
    r = Run("ZR2LOGCL");
    EXPECT_EQ(r.exit_code, 0);
    // The column is gone, so no second rebuild starts, and a unit with 500 rows does not count as
    // an old one.
    EXPECT_EQ(Groups("ZR2LOGCL_lTimeToCollect", 10), expect);
    // With nothing to extend, the working copy is not even created.
    EXPECT_FALSE(HasTable("zr2logcl_ltimetocollect_500"));
}

// Tests the extension alone, since ZR2LOGCL already has the current layout. The second half
// repeats it while the first backup still exists and expects a refusal that leaves the data in use
// untouched.
TEST_F(Sqlmover, ExtendsUnitsOf205GroupsTo500KeepingEveryValue) {
    std::string rows;
    // Appends rows for groups 0 to count - 1. The value names its origin: unit 2, group 499 gives
    // 20499, so a mixed-up unit or group would be seen.
    auto add = [&](unsigned unit, int count) {
        for (int i = 0; i < count; ++i) {
            rows += std::string(rows.empty() ? "" : ",") + "(" + std::to_string(unit) + "," + std::to_string(i) + "," +
                    std::to_string(unit * 10000 + i) + ")";
        }
    };
    // Of the four units only this one is to be extended: it has exactly 205 rows and is listed in
    // ZR2LOGCL. Units 2 and 3 have other row counts, and unit 77 is not listed.
    add(1, 205);
    add(2, 500);
    add(3, 100);
    add(77, 205);  // not in ZR2LOGCL
    ASSERT_TRUE(db().exec("INSERT INTO ZR2LOGCL_lTimeToCollect VALUES " + rows));
    ASSERT_TRUE(db().exec("INSERT INTO ZR2LOGCL (uVirAddr, lNextTimeToCollect, byReserved) VALUES "
                          "(1, 100, ''), (2, 200, ''), (3, 300, '')"));

    dbtooltest::ToolRun r = Run("ZR2LOGCL");
    EXPECT_EQ(r.exit_code, 0) << Status();
    std::vector<long> g1 = Groups("ZR2LOGCL_lTimeToCollect", 1);
    ASSERT_EQ(g1.size(), 500u);
    // Groups 0 to 204 keep 10000 to 10204, and the added groups 205 to 499 are 0. The index is
    // printed with a failure.
    for (int i = 0; i < 500; ++i) ASSERT_EQ(g1[i], i < 205 ? 10000 + i : 0) << i;
    EXPECT_EQ(Groups("ZR2LOGCL_lTimeToCollect", 2).size(), 500u);
    EXPECT_EQ(Groups("ZR2LOGCL_lTimeToCollect", 2)[499], 20499);
    // 100 rows are not the older layout's 205, so the unit is left incomplete as it was.
    EXPECT_EQ(Groups("ZR2LOGCL_lTimeToCollect", 3).size(), 100u);
    EXPECT_EQ(Groups("ZR2LOGCL_lTimeToCollect", 77).size(), 205u);
    // The backup holds the rows from before the extension.
    EXPECT_EQ(Groups("ZR2LOGCL_LTIMETOCOLLECT_BACKUP", 1).size(), 205u);

    StartRecordInterface();
    Open("ZR2LOGCL");
    auto u1 = ReadUnit(1);
    // Index 204 is the last old group and 205 the first added one, the border where an error by
    // one would show.
    EXPECT_EQ(+u1->lTimeToCollect[204], 10204);
    EXPECT_EQ(+u1->lTimeToCollect[205], 0);
    EXPECT_EQ(+u1->lTimeToCollect[499], 0);
    // Without a rebuild the next collection time keeps its inserted value.
    EXPECT_EQ(+u1->lNextTimeToCollect, 100);
    // Closed before the tool works on the same tables again.
    Close("ZR2LOGCL");

    // Another old unit while the backup of the first extension is still
    // there: the swap fails whole, the side table in use stays as it was.
    rows.clear();
    // A further unit with exactly 205 rows makes the next run attempt another extension.
    add(4, 205);
    ASSERT_TRUE(db().exec("INSERT INTO ZR2LOGCL_lTimeToCollect VALUES " + rows));
    ASSERT_TRUE(db().exec("INSERT INTO ZR2LOGCL (uVirAddr, lNextTimeToCollect, byReserved) VALUES (4, 400, '')"));
    // ARUTEBUF follows so that the stop after a failed table can be seen.
    r = Run("ZR2LOGCL ARUTEBUF");
    EXPECT_EQ(r.exit_code, 1);
    const std::string status = Status();
    // The failure line quotes the refused statement, which shows that the copy was built and only
    // the swap failed.
    EXPECT_NE(status.find("RENAME TABLE ZR2LOGCL_ltimetocollect TO ZR2LOGCL_LTIMETOCOLLECT_BACKUP"), std::string::npos);
    EXPECT_NE(status.find("ZR2LOGCL\t\t\tFAILED\t\t\t\t"), std::string::npos) << status;
    EXPECT_NE(status.find("Stopped: the tables after ZR2LOGCL were not upgraded"), std::string::npos);
    // The table after the failed one gets no result line, because its upgrade was never started.
    EXPECT_EQ(status.find("ARUTEBUF\t\t\t"), std::string::npos);
    // The missing groups were added to the working copy only, so the table in use still has 205
    // rows for this unit.
    EXPECT_EQ(Groups("ZR2LOGCL_lTimeToCollect", 4).size(), 205u);
    EXPECT_EQ(Groups("ZR2LOGCL_lTimeToCollect", 1).size(), 500u);
}

// All work of the rebuild is done on copies, and the single rename at the end is what can fail
// here. The test checks that the failure leaves the older table and its side table as they were,
// and that a later run gets through.
TEST_F(Sqlmover, ARebuildOverAnEarlierBackupLeavesTheCollectionTableInUse) {
    ASSERT_TRUE(db().exec("ALTER TABLE ZR2LOGCL ADD lTimeToCollect bigint(20) default '0' AFTER wSMDid"));
    ASSERT_TRUE(db().exec("INSERT INTO ZR2LOGCL (uVirAddr, lNextTimeToCollect, byReserved) VALUES (10, 5000, '')"));
    // An empty table is enough: the rename is refused because the name is taken, whatever the
    // table holds.
    ASSERT_TRUE(db().exec("CREATE TABLE ZR2LOGCL_BACKUP LIKE ZR2LOGCL"));
    dbtooltest::ToolRun r = Run("ZR2LOGCL");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(Status().find("ZR2LOGCL\t\t\tFAILED"), std::string::npos);
    const std::vector<std::string> cols = Columns("zr2logcl");
    // The column was dropped from the copy only, so the table in use is still recognised as the
    // older layout by the next run.
    EXPECT_NE(std::find(cols.begin(), cols.end(), "lTimeToCollect"), cols.end());
    // 5000 is still there because the update of the next collection time also went to the copy.
    EXPECT_EQ(db().rows("SELECT uVirAddr, lNextTimeToCollect FROM ZR2LOGCL"), (Table{{"10", "5000"}}));
    // The 500 rows were written to the new side table, which never took the place of this one.
    EXPECT_TRUE(Groups("ZR2LOGCL_lTimeToCollect", 10).empty());
    // Once the old backup is gone, the next run completes.
    ASSERT_TRUE(db().exec("DROP TABLE ZR2LOGCL_BACKUP"));
    // The copies left by the failed run are no hindrance: the rebuild drops them before it starts
    // again.
    EXPECT_EQ(Run("ZR2LOGCL").exit_code, 0);
    EXPECT_EQ(Groups("ZR2LOGCL_lTimeToCollect", 10).size(), 500u);
}

}  // namespace
