// The migration run against the legacy record server's stand-in (server mode
// 1) and the real MariaDB server: old record files made from fixtures,
// migrated, and read back through the table classes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <thread>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BRUGER.h"
#include "ConvertRun.h"
#include "DELAYLST.h"
#include "EVENTLOG.h"
#include "NETCNF.h"
#include "ZR2LOG.h"
#include "ZR2LOGCL.h"
#include "ZRLOG.h"
#include "ZRTAPPL.h"
#include "TableList.h"
#include "ServerModes.h"
#include "ZR32.h"
#include "zrplatform/automation.h"
#include "zrplatform/profile.h"
#include "ToolProcess.h"
#include "zrtest/db_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the characters without a terminating NUL, so a text ends correctly only because the
// record was zero-filled and the next field starts later. The caller keeps off plus the length
// inside the record, since nothing is checked here.
void Put(Bytes& r, size_t off, const std::string& text) { std::memcpy(&r[off], text.data(), text.size()); }
// Writes the value's bytes in host order. The old layouts put numbers at odd offsets (53 in Unit,
// 35 in Gen1), so the bytes are copied rather than stored through a typed pointer. Callers name T
// explicitly because it fixes the width: Set<int16_t>(r, 53, -7) writes two bytes, where a deduced
// int would write four and run over byte 55.
template <class T>
void Set(Bytes& r, size_t off, T v) {
    std::memcpy(&r[off], &v, sizeof v);
}
// A date-time text of the suite.
void When(Bytes& r, size_t off, const char* y, const char* mo, const char* d, const char* h, const char* mi,
          const char* s) {
    // Each part stands at its own fixed place with a zero byte behind it, so every part is a
    // string of its own: the year "2007" fills bytes 0 to 3 and byte 4 ends it, the seconds start
    // at 17. An empty part leaves its bytes zero, which the arutebuf case uses to get the year
    // 0000.
    const char* p[6] = {y, mo, d, h, mi, s};
    const size_t at[6] = {0, 5, 8, 11, 14, 17};
    for (int i = 0; i < 6; ++i) std::memcpy(&r[off + at[i]], p[i], std::strlen(p[i]));
}

// A file that does not exist gives an empty string. A check that a text is present then fails, but
// a check that a text is absent passes, so the tests pair the second kind with one of the first
// kind on the same log.
std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Gives a test a schema, a legacy record server opened in mode 1, a TESK.INI with server mode 0
// and a working folder of its own. A test makes old files with OldFile, names the entries with
// List, runs a ConvertRun under a ServerModeHold, then compares the tables, the result lines and
// the log files in the folder.
class Convert : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        // The base set-up comes first because program_file and session are used below. The record
        // server is registered before ZRServerInitCEx(1), so that the mode 1 connection has a
        // server to start.
        SchemaTest::SetUp();
        zrm::automation::Server::Register({"ZRServer.data.1"}, std::string(ZRM_TEST_BIN_DIR) + "/ZRSERV");
        std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=0\r\n";
        ASSERT_EQ(ZRServerInitCEx(1), 0);
        work = session().session_dir() + "/work";
        std::filesystem::create_directories(work);
        // The run finds DB_Migration.txt and writes its logs in the current folder. The current
        // folder belongs to the whole process, so two of these tests cannot share a process at the
        // same time.
        ASSERT_EQ(::chdir(work.c_str()), 0);
    }
    void TearDown() override {
        // The record server is let go before the base class takes down the session it was started
        // in.
        ZRServerUnInitCEx(1);
        SchemaTest::TearDown();
    }
    // An old record file of the legacy record server.
    void OldFile(const std::string& type, const std::vector<Bytes>& records) {
        // The file is opened under its full type name but filled and closed under the first eight
        // characters: "ARUTEDEFDAT" is addressed as "ARUTEDEF" afterwards, while "ZRLOG" stays as
        // it is. An empty record list still opens and closes the file, which leaves an old file
        // that exists and holds nothing.
        ASSERT_EQ(zr32::RegOpen(type.c_str(), 0, 7, 1), 0);
        // Each record is taken by value because RegInsert is handed a pointer to writable bytes,
        // and the caller's vectors are compared with the migrated rows later.
        for (Bytes r : records)
            ASSERT_EQ(zr32::RegInsert(type.substr(0, 8).c_str(), 0, r.data(), static_cast<short>(r.size()), 7, 1), 0) << type;
        ASSERT_EQ(zr32::RegClose(type.substr(0, 8).c_str(), 7, 1), 0);
    }
    // Replaces the whole list. The temporary stream is closed at the end of the statement, so the
    // text is on disk before a run reads it.
    void List(const std::string& names) { std::ofstream(work + "/DB_Migration.txt") << names; }
    std::vector<std::vector<std::string>> Rows(const std::string& sql) { return db().rows(sql); }
    std::string Mode() {
        char t[8] = {};
        // A missing key gives "(none)", which keeps an absent mode apart from a mode written as
        // "0".
        GetPrivateProfileString("Systeminfo", "ZRServerMode", "(none)", t, sizeof t, program_file("TESK.INI").c_str());
        return t;
    }
    // An observer that keeps the result lines.
    static zrmconvert::ConvertRun::Observer Collect(std::vector<std::string>& lines) {
        // Only the result callback is set. The vector is captured by reference and filled while
        // the run is going, so it must outlive the run and is read after Run or Join has returned.
        zrmconvert::ConvertRun::Observer o;
        o.result = [&lines](size_t, const std::string& l) { lines.push_back(l); };
        return o;
    }
    // A run on the worker thread, cancelled (Cancel pressed and answered Yes)
    // at the given step of the bar, 0 for none; whether it ended cancelled.
    bool RunCancellingAt(int step, std::vector<std::string>& lines) {
        // The hold is made before the run, so the mode is already 1 when the worker starts, and it
        // is given back only after the worker has ended.
        zrmconvert::ServerModeHold hold;
        zrmconvert::ConvertRun* self = nullptr;
        int steps = 0;
        std::thread answer;
        zrmconvert::ConvertRun::Observer o = Collect(lines);
        o.step = [&] {
            // The count is raised before it is compared, so the first step is 1 and a step
            // argument of 0 never matches: the run then goes through without a cancel.
            if (++steps != step) return;
            self->RequestPause();
            // The answer comes from a second thread, as it does in the dialog, where the worker
            // reports the step and the window's thread answers. The callback itself has to return
            // so that the worker can reach its pause.
            answer = std::thread([&] { self->Answer(true); });
        };
        zrmconvert::ConvertRun run(o);
        // The callback uses self, so it is set after the run exists and before Start lets the
        // worker call back.
        self = &run;
        run.Start();
        run.Join();
        // If the run ended before reaching the wanted step, no answer thread was made and the test
        // fails here, instead of passing as a cancel that never took place.
        EXPECT_EQ(answer.joinable(), step != 0);
        // A std::thread that is still joinable when destroyed ends the program, and the thread
        // refers to self on this stack frame, so it is joined before the function returns.
        if (answer.joinable()) answer.join();
        hold.Restore();
        return run.cancelled();
    }
    std::string work;
};

}  // namespace

TEST_F(Convert, ResultLinesOfTheStatuses) {
    using zrmconvert::ConvertRun;
    // With status 0 the text is a tab and " Success  ", 11 characters, so 29 blanks follow. Status
    // 4 has 30 characters and gets 10, status 2 has 34 and gets 6. Status 112 is different: its 29
    // characters are not filled up to 40, but 40 blanks are put behind the list of failed
    // networks.
    struct Case {
        std::string name;
        int status;
        std::string failed, want;
    } cases[] = {
        // The text of the status padded to 40 columns; a name of 19 characters gets 6 blanks.
        {"eventlog", 0, "", "eventlog                 \t Success  " + std::string(29, ' ')},
        {"abcdefghijklmnopqrs", 4, "", "abcdefghijklmnopqrs      \t Failed\t (No such file found)" + std::string(10, ' ')},
        {"zrlog", 2, "", "zrlog                    \t Success  (With no data migrated)" + std::string(6, ' ')},
        {"zrlog", 112, "005:125", "zrlog                    \t\t Error in migrating 005:125" + std::string(40, ' ')},
    };
    for (const Case& c : cases) EXPECT_EQ(ConvertRun::ResultLine(c.name, c.status, c.failed), c.want) << c.name;
}

namespace {

// Only the year varies in the date, so two events with different years have different keys. The
// year is not checked here, which lets a test plant one that is not a number. The text has room
// from byte 21 up to the initials at 322.
Bytes Event(const char* year, const std::string& text) {
    Bytes r(340, 0);
    r[0] = 3;
    When(r, 1, year, "05", "06", "10", "20", "30");
    Put(r, 21, text);
    Put(r, 322, "JD");
    return r;
}

// Three digits leave byte 3 as the terminating zero in front of the minutes at byte 4. A longer
// net would remove that zero.
Bytes Delay(const char* net, uint8_t minutes) {
    Bytes r(5, 0);
    Put(r, 0, net);
    r[4] = minutes;
    return r;
}

// The values are picked to show conversion errors: quotes in the texts, a negative 16-bit number
// at 53 and 65535 at 56, which comes back wrong if it is treated as signed.
Bytes Unit(const char* adr, const std::string& name) {
    Bytes r(119, 0);
    Put(r, 0, adr);
    Put(r, 8, name);
    Put(r, 25, "ZRC'12 3.4");
    Put(r, 39, "DES1");
    Set<int16_t>(r, 53, -7);
    r[55] = 9;
    Set<uint16_t>(r, 56, 65535);
    return r;
}

// The title carries a backslash, so the row reads back equal only if the statement that writes it
// escapes the character.
Bytes Appl(const char* name, uint16_t hwnd) {
    Bytes r(113, 0);
    Put(r, 0, name);
    Set<uint16_t>(r, 9, hwnd);
    Set<int16_t>(r, 11, 1);
    Put(r, 13, "Title \\ of " + std::string(name));
    return r;
}

Bytes User(const char* init, const char* password) {
    Bytes r(256, 0);
    Put(r, 0, "Jane Doe");
    Put(r, 21, init);
    Put(r, 30, password);
    // The 90 rights fill bytes 37 to 216, directly before the number at 217. They cycle through 0,
    // 1 and 2, thirty times each, so their sum is 90 as well as their count; the check on
    // BRUGER_iFktAuttb relies on that.
    for (int i = 0; i < 90; ++i) Set<int16_t>(r, 37 + 2 * i, static_cast<int16_t>(i % 3));
    Set<int16_t>(r, 217, 4);
    Set<int16_t>(r, 219, 2);
    return r;
}

// A first-generation log row: head (kind 0), parameter line (1) or data row (2).
// The old file's key 0 is the first 20 bytes: rows of one log differ in their controller address.
Bytes Gen1(const char* adr, uint16_t logNo, int kind, int32_t start = 0, const char* zrc = "001:002") {
    Bytes r(440, 0);
    // A parameter line and a data row share record type 1. In these fixtures they are told apart
    // by the start time, which stays 0 for a parameter line even if the caller passes one, and by
    // what stands from byte 34 on.
    r[0] = kind == 0 ? 0 : 1;
    Put(r, 1, adr);
    Set<uint16_t>(r, 9, logNo);
    Put(r, 11, zrc);
    Set<int16_t>(r, 19, 2);
    r[25] = 1;
    Set<int32_t>(r, 26, kind == 2 ? start : 0);
    if (kind == 0) Put(r, 34, "GW'1"), Put(r, 51, "CTRL"), Put(r, 68, "Log name");
    if (kind == 1) r[34] = 12, Put(r, 35, "Temp"), Put(r, 67, "Temp def");
    if (kind == 2) {
        r[34] = 99;
        Set<uint16_t>(r, 35, 300);
        // The hundred samples take bytes 37 to 436, just before the flag at 437. Sample 7 is
        // negative. Sample 50, at byte 237, is then overwritten with four 0xFF bytes, which as a
        // float is not a number, so a row with this gap has to be compared byte by byte.
        for (int i = 0; i < 100; ++i) Set<float>(r, 37 + 4 * i, i == 7 ? -1.5f : 0.25f * i);
        std::memset(&r[37 + 4 * 50], 0xFF, 4);  // a gap
        r[437] = 1;
    }
    return r;
}

Bytes Gen2(uint32_t virt, uint16_t grp, int kind, int32_t start = 0) {
    Bytes r(440, 0);
    r[0] = kind == 0 ? 0 : 1;
    Set<uint32_t>(r, 1, virt);
    Set<uint16_t>(r, 7, grp);
    Set<uint16_t>(r, 9, 3);
    r[17] = 2;
    Set<int32_t>(r, 18, kind == 2 ? start : 0);
    // The second generation stores its texts in 16-bit units, one for each character, so a text
    // takes twice its length: "Dev'ice" fills bytes 96 to 109, clear of the group name at 130.
    auto wide = [&](size_t off, const std::string& t) {
        for (size_t i = 0; i < t.size(); ++i) Set<uint16_t>(r, off + 2 * i, static_cast<uint8_t>(t[i]));
    };
    if (kind == 0) wide(30, "Site"), wide(96, "Dev'ice"), wide(130, "Group");
    if (kind == 1) r[30] = 12, wide(31, "Probe"), wide(97, "Probe def");
    if (kind == 2) {
        // Interval at 31, samples from 35 to 434, flags in byte 435. The value 0xC0 sets the two
        // top bits, which the table shows as u_LogDat_fDST and u_LogDat_fFoodSafety, both 1.
        r[30] = 10;
        Set<int32_t>(r, 31, 600);
        for (int i = 0; i < 100; ++i) Set<float>(r, 35 + 4 * i, 1.0f + i);
        r[435] = 0xC0;
    }
    return r;
}

template <class Table, class Rec>
std::vector<Rec> ReadAll(const char* table, short keyNo, short keyLen, const std::string& from = "") {
    // Reads a migrated table through its table class. Without a start key the first read is
    // operation 12; with one it is a lookup by operation 5; operation 6 then moves on. Any status
    // but 0 ends the loop, so an error looks like the end of the data, and callers therefore check
    // the number of records.
    CMySQLDataBase& t = *Table::GetInstance();
    EXPECT_EQ(t.Open(), 0);
    std::vector<Rec> got;
    // The start text is copied into a zero-filled buffer of the key's full length, so a short text
    // such as "9999" is followed by zeros. It must not be longer than keyLen.
    std::vector<char> key(static_cast<size_t>(keyLen), 0);
    std::memcpy(key.data(), from.data(), from.size());
    Rec r{};
    for (short st = from.empty() ? t.RelGet(table, keyNo, &r, sizeof r, 12) : t.Get(table, keyNo, key.data(), &r, sizeof r, 5);
         st == 0;
         st = t.RelGet(table, keyNo, &r, sizeof r, 6)) {
        got.push_back(r);
        // The record is cleared before the next read, so that bytes a read does not fill cannot
        // carry over from the row before.
        r = Rec{};
    }
    t.Close();
    return got;
}

}  // namespace

// A damaged area of the old log file (the stand-in's record marked
// "DAMAGED" answers a read error) costs only the network it lies in:
// the networks before and after it are copied, the damaged one is named
// and keeps what it had before the run.
TEST_F(Convert, AReadErrorInAnOldLogFileCostsOnlyItsNetwork) {
    // The split tables are dropped first, because the test has to see which of them this run
    // makes.
    for (const char* t : {"zrlog_013", "zrlog_015", "zrlog_017"})
        ASSERT_TRUE(db().exec(std::string("DROP TABLE IF EXISTS ") + t));
    ASSERT_TRUE(db().exec("DELETE FROM ZRLOG"));
    // The earlier rows have log numbers the old file does not use. Afterwards 9 must still stand
    // for network 015, which failed, while 8 of network 013 is replaced by 1 from the old file.
    ASSERT_TRUE(db().exec("INSERT INTO ZRLOG (byRecType, szZRASysAdr, wLogNo) VALUES (0, '015:125', 9), (0, '013:125', 8)"));
    // In network 015 the damaged row lies between readable ones, since "001:003" sorts before
    // "DAMAGED" and "E01:005" after it. Networks 013 and 017 lie on either side, so the run has to
    // get past the damage to copy 017.
    OldFile("ZRLOG", {Gen1("013:125", 1, 0), Gen1("013:125", 1, 2, 500), Gen1("015:125", 1, 0),
                      Gen1("015:125", 1, 2, 1000, "001:003"), Gen1("015:125", 1, 2, 2000, "DAMAGED"),
                      Gen1("015:125", 1, 2, 3000, "E01:005"), Gen1("017:125", 2, 0), Gen1("017:125", 2, 2, 3000)});
    List("zrlog");
    zrmconvert::ServerModeHold hold;
    std::vector<std::string> lines;
    zrmconvert::ConvertRun run(Collect(lines));
    run.Run();
    hold.Restore();
    ASSERT_EQ(lines.size(), 1u) << Slurp(work + "/DB_Migration_Log.txt");
    EXPECT_NE(lines[0].find("Error in migrating 015:125"), std::string::npos) << lines[0];
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM zrlog_013")[0][0], "2");
    EXPECT_TRUE(Rows("SHOW TABLES LIKE 'zrlog\\_015'").empty());  // made by the run for the damaged network
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM zrlog_017")[0][0], "2");
    EXPECT_EQ(Rows("SELECT GROUP_CONCAT(szZRASysAdr, '/', wLogNo ORDER BY szZRASysAdr) FROM ZRLOG")[0][0],
              "013:125/1,015:125/9,017:125/2");
    // The list of existing log tables must agree with the tables themselves: a name left in it for
    // network 015 would point to a table that is gone.
    EXPECT_EQ(zrtab::TableList("ZrlogTableExist").Names(), (std::vector<std::string>{"zrlog_013", "zrlog_017"}));
    for (const char* t : {"zrlog_013", "zrlog_015", "zrlog_017"})
        ASSERT_TRUE(db().exec(std::string("DROP TABLE IF EXISTS ") + t));
}

// The log tables of a run that fails, on either engine: a first-generation
// file damaged at its first record, a second-generation file with a read
// error in mid-file, and a cancel in mid-file. The table named by the entry
// and the split tables that were there hold what they held before the run;
// the split tables the run made are gone, and so are its work tables.
TEST_F(Convert, AFailedRunLeavesEveryLogTableOfEitherEngineAsItWas) {
    using Table = std::vector<std::vector<std::string>>;
    // Names every split table and every work table in the schema, each followed by a blank.
    // Comparing the result with the one expected name therefore shows a missing table as well as
    // one left over.
    auto splitsMade = [&] {
        const Table r = Rows("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND "
                             "(TABLE_NAME REGEXP '^zr2?log_[0-9]+$' OR TABLE_NAME LIKE '%\\_mig\\_%') ORDER BY 1");
        std::string names;
        for (const auto& row : r) names += row[0] + " ";
        return names;
    };
    // The "!" sorts before the digits, so this head comes before the other records of the file and
    // the very first read fails.
    Bytes damagedHead = Gen1("005:125", 1, 0, 0, "!DAMAGED");  // the first record in key order
    std::vector<Bytes> units;
    for (uint32_t u = 1; u <= 40; ++u) {
        Bytes head = Gen2(u, 1, 0);
        // The marker goes over bytes 9 to 15, clear of the unit number at 1 and the group at 7.
        // Unit 12 of 40 puts the error in the middle, after rows that have already been read.
        if (u == 12) Put(head, 9, "DAMAGED");
        units.push_back(head);
        units.push_back(Gen2(u, 1, 2, 1000));
    }
    // The first case expects networks 000 to 005 to be named as failed, although the file holds
    // rows of 005 alone. The cancelled cases leave the result empty, because their lines are not
    // looked at.
    struct Case {
        const char* what;
        const char* entry;
        std::vector<Bytes> old;
        int cancelAtStep;  // 0: no cancel
        const char* result;
    } cases[] = {
        {"damaged first-generation file", "zrlog", {damagedHead, Gen1("005:125", 1, 2, 1000)}, 0,
         "Error in migrating 000:125,001:125,002:125,003:125,004:125,005:125"},
        {"read error in mid-file", "zr2log", units, 0, "SQL Query Failed"},
        {"cancel in mid-file", "zr2log", units, 10, ""},
        {"cancel in a first-generation file", "zrlog", {Gen1("005:125", 1, 0), Gen1("005:125", 1, 2, 1000),
                                                       Gen1("005:125", 1, 2, 2000), Gen1("006:125", 1, 0)}, 2, ""},
    };
    for (const char* engine : {"MyISAM", "InnoDB"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(engine) + ": " + c.what);
            const bool gen1 = std::string(c.entry) == "zrlog";
            const std::string base = gen1 ? "ZRLOG" : "ZR2LOG", split = gen1 ? "zrlog_005" : "zr2log_5";
            // The underscore in the pattern keeps the base tables ZRLOG and ZR2LOG out of the
            // drop; only tables with a suffix go, so a case does not start with leftovers of the
            // one before.
            for (const auto& t : Rows("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                                             "DATABASE() AND TABLE_NAME REGEXP '^zr2?log_'"))
                ASSERT_TRUE(db().exec("DROP TABLE " + t[0]));
            ASSERT_TRUE(db().exec("ALTER TABLE " + base + " ENGINE=" + engine)) << db().error();
            ASSERT_TRUE(db().exec("DELETE FROM " + base));
            if (gen1) {
                // Network 005 is in the old file under another log number, and 040 is not in it at
                // all. A run that replaced rows or emptied the table would change one or the
                // other.
                ASSERT_TRUE(db().exec("INSERT INTO ZRLOG (byRecType, szZRASysAdr, wLogNo) VALUES (0, '005:125', 3), "
                                      "(0, '040:125', 4)"));
            } else {
                // Unit 5 is among the 40 of the old file but with group 9 instead of 1; unit 77 is
                // not in it.
                ASSERT_TRUE(db().exec("INSERT INTO ZR2LOG (byRecType, uVirAddr, wLogGrp) VALUES (0, 77, 1), (0, 5, 9)"));
            }
            // A split table of an earlier run, with a row the old file also holds and one it does not.
            ASSERT_TRUE(db().exec("CREATE TABLE " + split + " LIKE " + base));
            ASSERT_TRUE(db().exec("INSERT INTO " + split + " SELECT * FROM " + base));
            // Whole rows are kept before the run and compared in the same order after it, so a
            // changed column is noticed as well as a lost or added row.
            const Table baseBefore = Rows("SELECT * FROM " + base + " ORDER BY 1, 2, 3");
            const Table splitBefore = Rows("SELECT * FROM " + split + " ORDER BY 1, 2, 3");
            // The end of a run lets the record server go, and its files with it, so each case
            // connects again before it makes its old file.
            ASSERT_EQ(ZRServerInitCEx(1), 0);
            OldFile(gen1 ? "ZRLOG" : "ZR2LOG", c.old);
            List(c.entry);
            std::vector<std::string> lines;
            EXPECT_EQ(RunCancellingAt(c.cancelAtStep, lines), c.cancelAtStep != 0);
            if (!c.cancelAtStep) {
                ASSERT_EQ(lines.size(), 1u);
                EXPECT_NE(lines[0].find(c.result), std::string::npos) << lines[0];
            }
            EXPECT_EQ(Rows("SELECT * FROM " + base + " ORDER BY 1, 2, 3"), baseBefore);
            EXPECT_EQ(Rows("SELECT * FROM " + split + " ORDER BY 1, 2, 3"), splitBefore);
            EXPECT_EQ(splitsMade(), split + " ")
                << Slurp(work + "/DB_Migration_Log.txt");
            // Column 1 of SHOW TABLE STATUS is the engine. A base table swapped for a work table
            // of another engine would hold the right rows and still fail here.
            EXPECT_EQ(Rows("SHOW TABLE STATUS WHERE Name = '" + base + "'")[0][1], engine);
            // The names asked for are tables the failed run would have added: zrlog_006 from the
            // last case's second network, zr2log_1 from the first unit.
            EXPECT_FALSE(zrtab::TableList(gen1 ? "ZrlogTableExist" : "Zr2logTableExist").Contains(gen1 ? "zrlog_006" : "zr2log_1"));
        }
    }
    for (const char* t : {"zrlog_005", "zr2log_5"}) ASSERT_TRUE(db().exec(std::string("DROP TABLE IF EXISTS ") + t));
    // The last pass left both base tables on InnoDB, so they are put back to MyISAM.
    ASSERT_TRUE(db().exec("ALTER TABLE ZRLOG ENGINE=MyISAM"));
    ASSERT_TRUE(db().exec("ALTER TABLE ZR2LOG ENGINE=MyISAM"));
}

TEST_F(Convert, OldFilesOfEveryKindArriveAndReadBackEqual) {
    OldFile("EVENTLOG", {Event("2007", "It's a \\ test"), Event("2008", "second")});
    OldFile("DELAYLST", {Delay("001", 5), Delay("002", 0)});
    OldFile("NETCNF", {Unit("001:005", "Cold'room"), Unit("002:001", "Freezer")});
    OldFile("ZRTAPPL", {Appl("FRONT", 4660)});
    OldFile("BRUGER", {User("JD", "sec't1")});
    // The third record, logs[2], is read back near the end of the test and compared byte for byte,
    // so its place in this vector matters.
    std::vector<Bytes> logs{Gen1("005:125", 1, 0), Gen1("005:125", 1, 1), Gen1("005:125", 1, 2, 1000, "001:003"),
                            Gen1("005:125", 1, 2, 2000, "001:004"), Gen1("007:125", 2, 2, 3000)};
    OldFile("ZRLOG", logs);
    OldFile("ZRZRALOG", {Gen1("003:125", 1, 0), Gen1("003:125", 1, 2, 500)});
    OldFile("ZR2LOG", {Gen2(1234, 1, 0), Gen2(1234, 1, 1), Gen2(1234, 1, 2, 7000), Gen2(99, 2, 2, 8000)});
    OldFile("ZRTMPLOG", {});
    // The result lines come in the order of this list. No old file is made for tesktext_English,
    // which still has to succeed, nor for nosuchtable, which has to fail. The file of zrtmplog
    // exists but is empty and gives the third kind of result.
    List("eventlog delaylist netcnf zrtappl bruger zrlog zrzralog zr2log tesktext_English nosuchtable zrtmplog");

    zrmconvert::ServerModeHold hold;
    EXPECT_EQ(Mode(), "1");
    std::vector<std::string> lines;
    zrmconvert::ConvertRun run(Collect(lines));
    EXPECT_EQ(run.Run(), 0);
    hold.Restore();
    EXPECT_EQ(Mode(), "0");

    ASSERT_EQ(lines.size(), 11u) << Slurp(work + "/DB_Migration_Log.txt");

    const char* want[] = {"\t Success  ", "\t Success  ", "\t Success  ", "\t Success  ", "\t Success  ",
                          "\t Success  ", "\t Success  ", "\t Success  ", "\t Success  ", "\t Failed\t (No such",
                          "\t Success  (With no data migrated)"};
    // The name takes 25 columns, so the status starts at 25. Only the beginning is compared, and
    // "\t Success  " also begins the line of a table without data; the reads below show that the
    // rows really arrived.
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].substr(25, std::strlen(want[i])), want[i]) << lines[i];
    EXPECT_NE(Slurp(work + "/Migration_Status.txt").find("nosuchtable"), std::string::npos);

    // Through the table classes.
    auto events = ReadAll<CMySQLEVENTLOG, EVENTLOG>("EVENTLOG", 0, 20, "9999");
    ASSERT_EQ(events.size(), 2u);
    // The older event comes second, so this reading order runs from late to early. The stamp keeps
    // its parts as separate strings, which is why the year ends by itself and the seconds are read
    // at offset 17.
    EXPECT_STREQ(events[1].szEventTxt, "It's a \\ test");
    EXPECT_STREQ(events[1].dtTidStemp, "2007");
    EXPECT_STREQ(events[1].dtTidStemp + 17, "30");
    EXPECT_EQ(events[1].byEventType, 3);
    EXPECT_EQ(Rows("SELECT szNetWork, byDelay FROM delaylist ORDER BY 1"),
              (std::vector<std::vector<std::string>>{{"001", "5"}, {"002", "0"}}));
    auto delays = ReadAll<CMySQLDELAYLST, DELAYLST>("DELAYLST", 0, 4);
    ASSERT_EQ(delays.size(), 2u);
    // The order of the two rows is not part of the test, so they are swapped if needed, going by
    // the last digit of the network.
    if (delays[0].szNetWork[2] != '1') std::swap(delays[0], delays[1]);
    EXPECT_STREQ(delays[0].szNetWork, "001");
    EXPECT_EQ(delays[0].byDelay, 5);
    auto units = ReadAll<CMySQLNETCNF, NETCNF>("NETCNF", 0, 8);
    ASSERT_EQ(units.size(), 2u);
    if (units[0].szSysAdr[2] != '1') std::swap(units[0], units[1]);
    // The table stores a quote of a unit name as a backquote, as the table class does.
    EXPECT_EQ(Rows("SELECT szIdCode, szZRCId FROM NETCNF WHERE szSysAdr='001:005'"),
              (std::vector<std::vector<std::string>>{{"Cold`room", "ZRC`12 3.4"}}));
    EXPECT_STREQ(units[0].szIdCode, "Cold'room");
    EXPECT_STREQ(units[0].szZRCId, "ZRC'12 3.4");
    // The plus sign makes a temporary value, so the check does not bind a reference to a member
    // that may lie at an odd address.
    EXPECT_EQ(+units[0].iUSType, -7);
    EXPECT_EQ(units[0].wNetCnfCheckSum, 65535);
    auto appls = ReadAll<CMySQLZRTAPPL, ZRTAPPL>("ZRTAPPL", 0, 9);
    ASSERT_EQ(appls.size(), 1u);
    EXPECT_EQ(+appls[0].hWnd, 4660);
    EXPECT_STREQ(appls[0].szApplTitel, "Title \\ of FRONT");
    auto users = ReadAll<CMySQLBRUGER, BRUGER>("BRUGER", 0, 9);
    ASSERT_EQ(users.size(), 1u);
    EXPECT_STREQ(users[0].szNglOrd, "sec't1");
    EXPECT_EQ(Rows("SELECT COUNT(*), SUM(iFktAutTb) FROM BRUGER_iFktAuttb WHERE szBrugInit='JD'"),
              (std::vector<std::vector<std::string>>{{"90", "90"}}));

    // The logs: heads and parameter lines in the base table and the split
    // table, data rows only in the split table of their network or unit.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM ZRLOG")[0][0], "2");
    // The head and the parameter line are in both tables, and the two data rows of network 005
    // only here: 2 in ZRLOG, 4 in zrlog_005. Network 007 has a data row without a head, so its
    // split table holds 1 row and ZRLOG gains none.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM zrlog_005")[0][0], "4");
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM zrlog_007")[0][0], "1");
    EXPECT_EQ(Rows("SELECT u_ParStmDat_byParType, u_ParStmDat_szParText FROM ZRLOG WHERE byRecType=1"),
              (std::vector<std::vector<std::string>>{{"12", "Temp"}}));
    {
        CMySQLDataBase& t = *CMySQLZRLOG::GetInstance();
        ASSERT_EQ(t.Open(), 0);
        // The key repeats the fields Gen1 wrote for logs[2]: the gateway and controller addresses,
        // log 1, block type 2 and start time 1000. Data rows are not in the base table, so this
        // read succeeds only if the class gets to the split table of network 005.
        ZRLOG_KEY0 k{};
        std::memcpy(k.szZRASysAdr, "005:125", 7);
        k.byLogType = 1;
        k.wLogNo = 1;
        std::memcpy(k.szZRCSysAdr, "001:003", 7);
        k.iBlockType = 2;
        k.lStartTime = 1000;
        k.byRecType = 1;
        ZRLOG r{};
        ASSERT_EQ(t.Get("ZRLOG_XXX", 0, &k, &r, sizeof r, 5), 0);
        // Compared as bytes because the gap at sample 50 is not a number and would be unequal to
        // itself as a float.
        EXPECT_EQ(std::memcmp(&r, logs[2].data(), sizeof r), 0) << "a data row with its gap and food-safety flag";
        t.Close();
    }
    const std::string list = zrtab::TableList("ZrlogTableExist").Text();
    EXPECT_NE(list.find("zrlog_005,"), std::string::npos) << list;
    EXPECT_NE(list.find("zrlog_007,"), std::string::npos) << list;
    // A companion table keeps its rows in its own table of the first-generation layout.
    EXPECT_EQ(Rows("SELECT COUNT(*), SUM(lStartTime) FROM ZRZRALOG"), (std::vector<std::vector<std::string>>{{"2", "500"}}));
    // The companion table is no split table, so its name must not get into the list of them.
    EXPECT_EQ(list.find("zrzralog"), std::string::npos);

    EXPECT_EQ(Rows("SELECT COUNT(*) FROM ZR2LOG")[0][0], "2");
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM zr2log_1234")[0][0], "3");
    EXPECT_EQ(Rows("SELECT u_LogStmDat_szDeviceName FROM ZR2LOG WHERE byRecType=0")[0][0], "Dev'ice");
    EXPECT_EQ(Rows("SELECT u_LogDat_wLogInterval, u_LogDat_fDST, u_LogDat_fFoodSafety, LENGTH(u_LogDat_flDataTab) "
                   "FROM zr2log_99"),
              (std::vector<std::vector<std::string>>{{"600", "1", "1", "400"}}));
}

TEST_F(Convert, ACorruptRecordIsLoggedAndTheOthersGoOn) {
    // The middle event's year is not digits; the user's table refuses the
    // user, so its statement fails and is logged without the password.
    OldFile("EVENTLOG", {Event("2007", "first"), Event("2\x27x7", "bad"), Event("2009", "third")});
    OldFile("BRUGER", {User("JD", "pw'4Q")});
    OldFile("DELAYLST", {Delay("001", 5)});
    // The table is emptied first, since adding the constraint would fail if a user JD were already
    // there.
    ASSERT_TRUE(db().exec("DELETE FROM BRUGER"));
    ASSERT_TRUE(db().exec("ALTER TABLE BRUGER ADD CONSTRAINT refuseJD CHECK (szBrugInit <> 'JD')")) << db().error();
    List("eventlog bruger delaylist");
    zrmconvert::ServerModeHold hold;
    std::vector<std::string> lines;
    zrmconvert::ConvertRun run(Collect(lines));
    EXPECT_EQ(run.Run(), 0);
    hold.Restore();
    // The constraint is removed before the checks, so an assertion that stops the test cannot
    // leave it on the table.
    ASSERT_TRUE(db().exec("ALTER TABLE BRUGER DROP CONSTRAINT refuseJD"));

    // The entry is reported as failed, yet its two good events are kept: a record that cannot be
    // converted costs only itself, unlike a read error, which leaves the table as it was.
    EXPECT_EQ(Rows("SELECT szEventTxt, YEAR(dtTidStemp) FROM EVENTLOG ORDER BY dtTidStemp"),
              (std::vector<std::vector<std::string>>{{"first", "2007"}, {"third", "2009"}}));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM delaylist")[0][0], "1");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(25, 18), "\t\tSQL Query Failed");
    EXPECT_EQ(lines[1].substr(25, 18), "\t\tSQL Query Failed");
    EXPECT_EQ(lines[2].substr(25, 11), "\t Success  ");
    const std::string log = Slurp(work + "/DB_Migration_Log.txt");
    // "at 1" is the byte offset of the stamp, where Event puts it. The year is logged as it was
    // read, with its quote escaped.
    EXPECT_NE(log.find("Record 1 of eventlog not migrated: date-time at 1 holds '2\\'x7'"), std::string::npos) << log;
    EXPECT_NE(log.find("Error occured in migrating file\tBRUGER"), std::string::npos) << log;
    EXPECT_NE(log.find("'JD','*****',4,2"), std::string::npos) << log;
    // Even the beginning of the password must be absent. Its quote would be written differently
    // once escaped, so looking for the whole password could miss it.
    EXPECT_EQ(log.find("pw"), std::string::npos) << log;
}

TEST_F(Convert, ARunWhoseOldFilesAreMissingLeavesTheTablesAsTheyWere) {
    // Tables filled by an earlier run; the run again finds no old files.
    ASSERT_TRUE(db().exec("DELETE FROM delaylist"));
    ASSERT_TRUE(db().exec("DELETE FROM ZRLOG"));
    ASSERT_TRUE(db().exec("INSERT INTO delaylist (szNetWork, byDelay) VALUES ('001', 5)")) << db().error();
    ASSERT_TRUE(db().exec("INSERT INTO ZRLOG (byRecType, szZRASysAdr, wLogNo) VALUES (0, '005:125', 1)"));
    List("delaylist zrlog");
    std::vector<std::string> lines;
    zrmconvert::ServerModeHold hold;
    zrmconvert::ConvertRun run(Collect(lines));
    EXPECT_EQ(run.Run(), 0);
    hold.Restore();
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& l : lines) EXPECT_NE(l.find("(Could not open Betrieve file)"), std::string::npos) << l;
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM delaylist")[0][0], "1");
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM ZRLOG")[0][0], "1");
}

// The unattended program on filled tables whose old files fail to read: a
// damaged first record (read error 2) is a failed table, not an empty one,
// and a read error in mid-file leaves a table of any engine as it was.
TEST_F(Convert, OldFilesThatFailToReadLeaveTheFilledTablesAsTheyWere) {
    ASSERT_TRUE(db().exec("DELETE FROM EVENTLOG"));
    ASSERT_TRUE(db().exec("INSERT INTO EVENTLOG (byEventType, szEventTxt) VALUES (1, 'before the run')"));
    ASSERT_TRUE(db().exec("DELETE FROM ZR2LOG"));
    ASSERT_TRUE(db().exec("INSERT INTO ZR2LOG (byRecType, uVirAddr, wLogGrp) VALUES (0, 77, 1)")) << db().error();
    ASSERT_TRUE(db().exec("DELETE FROM PRINTQUE"));
    ASSERT_TRUE(db().exec("INSERT INTO PRINTQUE (AnfordType, u_PrintFile_DokumNavn) VALUES (0, 'old job')"));
    // The first record in key order is the damaged one.
    Bytes damagedEvent = Event("2007", "x");
    // Type 0 sorts before the type 3 of the other event, so the damaged record is the first one
    // read. The marker starts at byte 5, right behind the year.
    damagedEvent[0] = 0;
    Put(damagedEvent, 5, "DAMAGED");
    OldFile("EVENTLOG", {damagedEvent, Event("2008", "after the damage")});
    Bytes damagedLog = Gen2(1, 1, 0);
    Put(damagedLog, 9, "DAMAGED");
    OldFile("ZR2LOG", {damagedLog, Gen2(2, 1, 0)});
    // The second print request lies in a damaged area.
    Bytes job(266, 0), damagedJob(266, 0);
    // The stamp leads the record, so the job of 2001 is read before the damaged one of 2002: the
    // error comes when a good row has already been taken over.
    When(job, 0, "2001", "01", "02", "03", "04", "05");
    Put(job, 24, "new job");
    Put(damagedJob, 0, "2002");
    Put(damagedJob, 5, "DAMAGED");
    OldFile("PRINTQUE", {job, damagedJob});
    // A truly empty old file still empties its table.
    ASSERT_TRUE(db().exec("DELETE FROM SYSTALAR"));
    ASSERT_TRUE(db().exec("INSERT INTO SYSTALAR (dtAOpsTid) VALUES ('2001-02-03 04:05:06')")) << db().error();
    Bytes gone(200, 0);
    When(gone, 0, "2001", "01", "01", "00", "00", "00");
    OldFile("SYSTALAR", {gone});
    // The record is inserted, fetched with operation 12 and then deleted. The fetch is needed
    // because RegDelete takes no key and removes the record the file is positioned on. What
    // remains is an old file that opens without error and has no records.
    ASSERT_EQ(zr32::RegOpen("SYSTALAR", 0, 7, 1), 0);
    ASSERT_EQ(zr32::RegRelGet("SYSTALAR", 0, gone.data(), 200, 12, 0, 7, 1), 0);
    ASSERT_EQ(zr32::RegDelete("SYSTALAR", 0, 7, 1), 0);
    ASSERT_EQ(zr32::RegClose("SYSTALAR", 7, 1), 0);
    List("eventlog zr2log printque systalar");
    std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=2\r\n";
    auto r = dbtooltest::RunTool("ZRM_Convert", {"-S"}, work);
    EXPECT_TRUE(r.ended);
    const std::string status = Slurp(work + "/Migration_Status.txt");
    for (const char* name : {"eventlog", "zr2log", "printque"}) {
        // Builds the name column as a result line has it, padded to 25, so that the failure text
        // must follow directly behind its own table's name.
        std::string line = name;
        line.resize(25, ' ');
        EXPECT_NE(status.find(line + "\t\tSQL Query Failed"), std::string::npos) << name << "\n" << status;
    }
    EXPECT_NE(status.find("systalar                 \t Success  (With no data migrated)"), std::string::npos) << status;
    EXPECT_EQ(Rows("SELECT GROUP_CONCAT(szEventTxt) FROM EVENTLOG")[0][0], "before the run");
    EXPECT_EQ(Rows("SELECT GROUP_CONCAT(uVirAddr) FROM ZR2LOG")[0][0], "77");
    EXPECT_EQ(Rows("SELECT GROUP_CONCAT(u_PrintFile_DokumNavn) FROM PRINTQUE")[0][0], "old job");
    const std::string log = Slurp(work + "/DB_Migration_Log.txt");
    // The log tells the two failures apart: one at the first record, where nothing could be read,
    // and one after reading had begun.
    EXPECT_NE(log.find("Reading eventlog failed at its first record with record status 2"), std::string::npos) << log;
    EXPECT_NE(log.find("Reading printque ended with record status 2"), std::string::npos) << log;
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM SYSTALAR")[0][0], "0");
}

// A cancel answered Yes inside a MyISAM table (the delay list, which no
// transaction can undo) leaves it as it was before the run.
TEST_F(Convert, ACancelLeavesAMyisamTableAsItWas) {
    std::vector<Bytes> delays;
    for (int i = 1; i <= 40; ++i) {
        char net[4];
        std::snprintf(net, sizeof net, "%03d", i);
        delays.push_back(Delay(net, 7));
    }
    OldFile("DELAYLST", delays);
    ASSERT_TRUE(db().exec("DELETE FROM delaylist"));
    // Network 900 is not among 001 to 040, so the final check sees both a lost old row and a new
    // row that got in.
    ASSERT_TRUE(db().exec("INSERT INTO delaylist (szNetWork, byDelay) VALUES ('900', 5)"));
    List("delaylist");
    std::vector<std::string> lines;
    EXPECT_TRUE(RunCancellingAt(10, lines));
    EXPECT_EQ(Rows("SELECT GROUP_CONCAT(CONCAT(szNetWork, '=', byDelay)) FROM delaylist")[0][0], "900=5");
    EXPECT_TRUE(Rows("SHOW TABLES LIKE 'delaylist_mig%'").empty());
    EXPECT_NE(Slurp(work + "/DB_Migration_Log.txt").find("The tables of delaylist are left as they were"),
              std::string::npos);
}

TEST_F(Convert, PauseAnsweredNoGoesOnAndYesStopsWithTheModeAsItWas) {
    std::vector<Bytes> events;
    for (int i = 0; i < 40; ++i) {
        char y[5];
        // The years 1980 to 2019 give the 40 events distinct stamps, and the row count can be
        // compared with 40.
        std::snprintf(y, sizeof y, "%04d", 1980 + i);
        events.push_back(Event(y, "event " + std::to_string(i)));
    }
    List("eventlog delaylist");
    std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=2\r\n";

    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "yes" : "no");
        // The end of a run lets the legacy server go: the old files are made again.
        ASSERT_EQ(ZRServerInitCEx(1), 0);
        OldFile("EVENTLOG", events);
        OldFile("DELAYLST", {Delay("001", 5)});
        // What the table held before the run.
        ASSERT_TRUE(db().exec("DELETE FROM EVENTLOG"));
        ASSERT_TRUE(db().exec("INSERT INTO EVENTLOG (byEventType, szEventTxt) VALUES (1, 'before the run')"));
        zrmconvert::ServerModeHold hold;
        EXPECT_EQ(Mode(), "1");
        zrmconvert::ConvertRun* self = nullptr;
        int steps = 0;
        std::thread answer;
        zrmconvert::ConvertRun::Observer o;
        o.step = [&] {
            // The pause is asked for at step 10, and the answer follows 50 ms later from another
            // thread, so the worker has time to reach the pause and wait there. The value of
            // cancel is copied into the thread; self is taken by reference and stays valid until
            // the join below.
            if (++steps != 10) return;
            self->RequestPause();
            answer = std::thread([&, cancel] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                self->Answer(cancel);
            });
        };
        zrmconvert::ConvertRun run(o);
        self = &run;
        run.Start();
        run.Join();
        ASSERT_TRUE(answer.joinable());
        answer.join();
        hold.Restore();
        EXPECT_EQ(Mode(), "2");
        EXPECT_EQ(run.cancelled(), cancel);
        // Cancel pressed after record 10: the table in hand is left as it was
        // before the run (the new rows were filled beside it).
        EXPECT_EQ(Rows("SELECT COUNT(*) FROM EVENTLOG")[0][0], cancel ? "1" : "40");
        if (cancel) EXPECT_EQ(Rows("SELECT szEventTxt FROM EVENTLOG")[0][0], "before the run");
        // The delay list comes after the event log in the list, so a run cancelled in the event
        // log never begins it. That shows only because the table is cleared after the first pass.
        EXPECT_EQ(Rows("SELECT COUNT(*) FROM delaylist")[0][0], cancel ? "0" : "1");
        ASSERT_TRUE(db().exec("DELETE FROM delaylist"));
    }
    EXPECT_NE(Slurp(work + "/DB_Migration_Log.txt").find("Migration cancelled"), std::string::npos);
}

TEST_F(Convert, TheNextStartRestoresTheModeOfARunThatDied) {
    std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=2\r\n";
    pid_t pid = fork();
    if (pid == 0) {
        // The child sets the mode to 1 and kills itself. SIGKILL cannot be caught, so neither the
        // destructor of the hold nor a signal thread gets to run, and the child never goes on into
        // the rest of the test.
        zrmconvert::ServerModeHold hold;
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Mode(), "1");
    // The next start, which then ends at once on an empty list.
    List("");
    auto r = dbtooltest::RunTool("ZRM_Convert", {"-s"}, work);
    EXPECT_TRUE(r.ended);
    // An empty list is a fatal error, hence exit code 1. The mode must come back all the same, and
    // the file that kept it must be gone, or a later start would restore an outdated mode.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(Mode(), "2");
    EXPECT_FALSE(std::filesystem::exists(program_file("ZRM_Convert.mode")));
    EXPECT_NE(Slurp(work + "/DB_Migration_Log.txt").find("No file specified in DB_Migration.txt"), std::string::npos);
}

TEST_F(Convert, AnAbsentModeIsZeroAfterTheRun) {
    // The file has no Systeminfo section at all. The hold is ended by its destructor here, and the
    // mode must then be written as "0", not left at 1 or absent.
    std::ofstream(program_file("TESK.INI")) << "[Install]\r\nDATADir=/x/\r\n";
    {
        zrmconvert::ServerModeHold hold;
        EXPECT_EQ(Mode(), "1");
    }
    EXPECT_EQ(Mode(), "0");
}

TEST_F(Convert, TheWritersOfTheTableFollowTheirRecordLayouts) {
    using Table = std::vector<std::vector<std::string>>;
    // Each case makes one old file, and all of them go through a single run. The field second
    // comes last and has a default, so the rows that need one record can leave it out.
    struct Case {
        const char* entry;
        const char* type;
        Bytes record;
        const char* query;
        Table want;
        Bytes second = {};  // a further record of the old table
    };
    auto rec = [](size_t n, std::function<void(Bytes&)> fill) {
        Bytes r(n, 0);
        fill(r);
        return r;
    };
    // Kept outside the table of cases because it is compared again at the end. The 500 group times
    // fill bytes 6 to 2005, the last of them at 2002, with the next collection time behind them.
    // In byte 2010 the value 0x83 holds a retry count of 3 in the low bits and the alarm flag in
    // the top bit.
    const Bytes zr2logcl = rec(2035, [](Bytes& r) { Set<uint32_t>(r, 0, 4321); Set<uint16_t>(r, 4, 3);
                                                    Set<int32_t>(r, 6, 11); Set<int32_t>(r, 6 + 4 * 499, 22);
                                                    Set<int32_t>(r, 2006, 5); r[2010] = 0x83; Set<int32_t>(r, 2015, -7);
                                                    r[2019] = 'Q'; r[2034] = 0; r[2020] = '\''; });
    // The queries look at the places where the table differs from the old record: unions, bit
    // fields, widened arrays and side tables. In the autologd row, for example, the characters
    // "7x9" become the 32-bit numbers 7, 0 and 9, the letter counting as 0.
    std::vector<Case> cases = {
        // A description value goes to the column its type selects; an unknown type fills none.
        {"zrcdes", "ZRCDES", rec(186, [](Bytes& r) { Put(r, 0, "DES"); r[22] = 252; Set<uint16_t>(r, 23, 65535);
                                                      Set<uint16_t>(r, 27, 1); Put(r, 38, "par'text"); }),
         "SELECT Data_wVal, Data_iVal, Min_wVal, SUBSTRING_INDEX(szParText, CHAR(0), 1) FROM ZRCDES", {{"65535", "0", "1", "par'text"}}},
        {"zrc47des", "ZRC47DES", rec(186, [](Bytes& r) { Put(r, 0, "DES"); r[22] = 7; Set<uint16_t>(r, 23, 5); }),
         "SELECT Data_bVal + Data_iVal + Data_flVal + Data_tVal + Data_wVal + Data_lVal + Data_dwVal FROM ZRC47DES",
         {{"0"}}},
        // A picture record of another kind fills no union column.
        {"mimicobj", "MIMICOBJ", rec(100, [](Bytes& r) { r[0] = 4; r[2] = 2; Put(r, 3, "NAME"); r[95] = 7; }),
         "SELECT wVuvudObjectId, mobd_szVuvudName, moad_apk_szSysAdr, byReserved1 FROM MIMICOBJ", {{"4", " ", " ", "7"}}},
        {"mimicobn", "MIMICOBN", rec(100, [](Bytes& r) { r[2] = 0; Put(r, 3, "It's"); }),
         "SELECT mobd_szVuvudName FROM MIMICOBN", {{"It`s"}}},
        // A parameter list entry keeps its three values at byte 14 of its 20.
        {"parlist", "PARLIST", rec(999, [](Bytes& r) { Put(r, 0, "PL"); r[48] = 1; Put(r, 49, "ENTRY");
                                                        // The entry starts at 49 and its values at 62, so
                                                        // they are 13 bytes into an old entry of 19. In the
                                                        // table they start at byte 14 of 20, which turns 50
                                                        // entries from 950 bytes into 1000. The numbers keep
                                                        // their low byte first: 0x0102 shows as 0201.
                                                        Set<uint16_t>(r, 62, 0x0102); Set<uint16_t>(r, 64, 3); }),
         "SELECT byCnt, HEX(SUBSTRING(pa, 1, 20)), LENGTH(pa) FROM PARLIST",
         {{"1", "454E545259000000000000000000020103000000", "1000"}}},
        // A reference list of count 0 holds 170 widened entries; digits become numbers.
        {"autologd", "AUTOLOGD", rec(7520, [](Bytes& r) { Put(r, 1, "AUTO"); r[32] = 2; Put(r, 35 + 5, "7x9"); }),
         "SELECT u_ZRLOGREFDAT_byCnt, LENGTH(u_ZRLOGREFDAT_LogDatTbl), HEX(SUBSTRING(u_ZRLOGREFDAT_LogDatTbl, 6, 12)) "
         "FROM AUTOLOGD",
         {{"0", "27370", "070000000000000009000000"}}},
        // The signed-on user: one row and 90 rights rows.
        {"zrtbrug", "ZRTBRUG", rec(256, [](Bytes& r) { Put(r, 0, "Jane"); Put(r, 21, "JD"); Set<int16_t>(r, 50 + 2 * 89, 3); }),
         "SELECT COUNT(*), MAX(iFktAutTb) FROM ZRTBRUG_iFktAutTb WHERE szBrugInit='JD'", {{"90", "3"}}},
        // A log list: "(" of an address and "," of a controller address become blanks.
        {"zrlogst", "ZRLIST", rec(430, [](Bytes& r) { Put(r, 0, "LIST"); Put(r, 51, "(01:125"); Put(r, 62, "1,2"); }),
         "SELECT COUNT(*), MAX(u_szZRASysAdr), MAX(szZRCSysAdr) FROM ZRLIST_ZRLOGLST_PARADR", {{"13", " 01:125", "1 2"}}},
        // A log definition's parameter record takes its type from offset 18.
        {"ZrlogDef", "ZRLOGDEF", rec(100, [](Bytes& r) { r[0] = 1; Put(r, 1, "001:125"); Set<int16_t>(r, 18, 42); }),
         "SELECT u_ParDat_iParType, u_StmDat_szZRCSysAdr FROM zrlogdef", {{"42", " "}}},
        // A point record of the unit log definitions: its reserved block behind a blank.
        {"zr2logdf", "ZR2LOGDF", rec(256, [](Bytes& r) { r[0] = 1; Set<uint32_t>(r, 1, 77); r[229] = 'R'; }),
         "SELECT uVirAddr, HEX(SUBSTRING(byReserved, 1, 2)), LENGTH(byTBD) FROM ZR2LOGDF", {{"77", "2052", "60"}}},
        {"ZraScan", "ZRASCAN", rec(15, [](Bytes& r) { Put(r, 0, "001:125"); Set<int32_t>(r, 8, 600); r[13] = 0x05; }),
         "SELECT lTimeToScan, fAlarmTrn, fReserved FROM ZRASCAN", {{"600", "1", "2"}}},
        // Tables a later schema gave more columns at their end get the row in their first columns.
        {"alarlist", "ALARLIST", rec(200, [](Bytes& r) { r[0] = 1; r[1] = 2; When(r, 6, "2007", "05", "01", "12", "30", "00");
                                                          // 4000000000 does not fit a signed 32-bit number, so
                                                          // it survives only as an unsigned value.
                                                          Put(r, 100, "Door's open"); Set<uint32_t>(r, 176, 4000000000u); }),
         "SELECT saSysAdr_byBusAdr, dtAOpsTid, szAlarmTxt, uVirAddr, ipAddr = CHAR(0) FROM ALARLIST",
         {{"2", "2007-05-01 12:30:00", "Door`s open", "4000000000", "1"}}},
        {"arutebuf", "ARUTEBUF", rec(300, [](Bytes& r) { r[22] = 3; r[23] = 7; When(r, 0, "", "05", "01", "12", "30", "00");
                                                          // 0x60 has bits 5 and 6 set, which the table shows
                                                          // as the two-bit value 3. The address bytes stand
                                                          // with the bus first, 3 at byte 22, and the net
                                                          // second, 7 at byte 23.
                                                          Set<uint16_t>(r, 170 + 53, 0x60); }),
         "SELECT saSysAdr_byNetAdr, saSysAdr_byBusAdr, TimeToSend, struct_RouteTab0_fAlmFrm FROM ARUTEBUF",
         {{"7", "3", "0000-05-01 12:30:00", "3"}}},
        {"printque", "PRINTQUE", rec(266, [](Bytes& r) { Set<int16_t>(r, 20, 1); Set<int16_t>(r, 24, 203); r[73] = 2;
                                                          Put(r, 108, "High"); Put(r, 74, "ZRC"); }),
         "SELECT AnfordType, u_ARappData_iARappType, u_ARappData_u_struct_US_byAlarmStat, "
         "u_ARappData_u_struct_US_szAlarmTxt, u_PrintFile_DokumNavn FROM PRINTQUE",
         {{"1", "203", "2", "High", ""}}},
        {"vnetcnf", "VNETCNF", rec(1024, [](Bytes& r) { Set<uint32_t>(r, 0, 0x12345678u); Set<uint16_t>(r, 8, 'A');
                                                         // The group column is the low ten bits of the unit
                                                         // number: 0x12345678 & 0x3FF is 632. The wide text
                                                         // at 8 is narrowed, and its quote becomes a
                                                         // backquote.
                                                         Set<uint16_t>(r, 10, '\''); Put(r, 748, "RNN");
                                                         // 0x263A has no one-byte character and is stored as
                                                         // "?", while the "D" before it is kept.
                                                         Set<uint16_t>(r, 859, 'D'); Set<uint16_t>(r, 861, 0x263A);
                                                         Set<uint16_t>(r, 943, 513); }),
         "SELECT vn_u_vna_uVirAddr, vn_u_vnag_uGrp4, szGrp1, ro_sid_szDestName, wNetCnfCheckSum, LENGTH(Reserved) FROM VNETCNF",
         {{"305419896", std::to_string(0x12345678u & 0x3FF), "A`", "D?", "513", "79"}}},
        {"arutedef_extended", "ARUTEDEFDAT", rec(250, [](Bytes& r) { Set<int16_t>(r, 0, 3); Put(r, 14, "Night");
                                                                    // 0xE000 sets the three top bits of the status word,
                                                                    // which come out as a layout mark of 7.
                                                                    Set<uint16_t>(r, 43, 0xE000); Set<uint32_t>(r, 240, 9); }),
         "SELECT iARouteType, szARouteName, fLayoutMark, sa4_uHi, u_sms_zEmailID0 = CHAR(0) FROM arutedef_extended_struct",
         {{"3", "Night", "7", "9", "1"}}},
        // The collection state in the suite's layout: the group times in the side table; an empty slot
        // (unit 0) is removed with its group times.
        {"zr2logcl", "ZR2LOGCL", zr2logcl,
         "SELECT uVirAddr, lNextTimeToCollect, fColRetryCnt, fAlarmReported, "
         "(SELECT COUNT(*) FROM ZR2LOGCL_lTimeToCollect), (SELECT COUNT(DISTINCT uVirAddr) FROM ZR2LOGCL_lTimeToCollect), "
         "(SELECT lTimeToCollect FROM ZR2LOGCL_lTimeToCollect WHERE wLogGrp = 499) FROM ZR2LOGCL",
         {{"4321", "5", "3", "1", "500", "1", "22"}}, rec(2035, [](Bytes&) {})},
        {"eventtyp", "EVENTTYP", rec(57, [](Bytes& r) { r[0] = 9; Put(r, 1, "Type \\ nine"); r[56] = 6; }),
         "SELECT szEventTypeTxt, byReserved_6 FROM EVENTTYP", {{"Type \\ nine", "6"}}},
    };
    std::string names;
    for (const Case& c : cases) {
        // The further record is inserted only where a case has one. For zr2logcl it is the
        // all-zero slot, so the query's 500 group times of a single unit prove that the slot was
        // dropped from both tables.
        if (c.second.empty())
            OldFile(c.type, {c.record});
        else
            OldFile(c.type, {c.record, c.second});
        names += std::string(c.entry) + " ";
    }
    List(names);
    zrmconvert::ServerModeHold hold;
    std::vector<std::string> lines;
    zrmconvert::ConvertRun run(Collect(lines));
    EXPECT_EQ(run.Run(), 0);
    ASSERT_EQ(lines.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].entry);
        EXPECT_EQ(lines[i].substr(25, 11), "\t Success  ") << Slurp(work + "/DB_Migration_Log.txt");
        EXPECT_EQ(Rows(cases[i].query), cases[i].want);
    }
    // The collection state reads back through its table class as it was.
    hold.Restore();
    auto states = ReadAll<CMySQLZR2LOGCL, ZR2LOGCL>("ZR2LOGCL", 0, 4);
    ASSERT_EQ(states.size(), 1u);
    // Compares all 2035 bytes, including those the query above does not select, such as the quote
    // at 2020.
    EXPECT_EQ(std::memcmp(&states[0], zr2logcl.data(), zr2logcl.size()), 0);
}

// The two older routing layouts and the group lists share their old tables
// with other writers: each runs on its own. No table class reads these
// tables; the writers make them in the layout of their values.
TEST_F(Convert, TheOlderRoutingLayoutsAndTheGroupListsWriteAllTheirRows) {
    // A status word with bits 4-15 set; address range 2 is 1.2.3.4; reserved bytes at 222 and 249.
    Bytes route(250, 0);
    Set<int16_t>(route, 0, 3);
    Put(route, 14, "Night's");
    // One word serves both layouts. A rest of nine bits gives 0xFFF0 >> 7 = 511, a rest of twelve
    // bits gives 0xFFF0 >> 4 = 4095.
    Set<uint16_t>(route, 43, 0xFFF0);
    for (uint8_t i = 0; i < 4; ++i) route[58 + i] = static_cast<uint8_t>(i + 1);
    Put(route, 70, "First");
    // The two views of the union overlap in the reserved bytes. The one with 28 rows starts at 222
    // and the one with 26 at 224, and both end at 249. So 7 is row 0 of the first view, and 9 is
    // row 25 of the second.
    route[222] = 7;
    route[249] = 9;
    Bytes groups(561, 0);
    Put(groups, 0, "GRP");
    Set<int16_t>(groups, 17, 2);
    Put(groups, 19, "Cold");
    // The count says 2, yet 255 address rows are expected: the rows after the count are written
    // too. 51 + 2 * 255 is the record's 561 bytes.
    groups[50] = 2;
    groups[51] = 5;
    groups[52] = 125;
    struct Case {
        const char* entry;
        const char* type;
        // A reference, since two cases share one record; route and groups live longer than the
        // cases.
        const Bytes& record;
        std::string query;
        std::vector<std::string> want;
    };
    // Builds one SQL sum over a table and its side tables, so a row too many or too few in any of
    // them changes the total, such as 1 + 5 + 26 = 32.
    auto rows = [](const std::string& prefix, std::initializer_list<const char*> sides) {
        std::string sum = "(SELECT COUNT(*) FROM " + prefix + ")";
        for (const char* t : sides) sum += " + (SELECT COUNT(*) FROM " + prefix + t + ")";
        return sum;
    };
    const std::vector<Case> cases = {
        // 1 + 5 + 26 statements; the status rest has nine bits.
        {"arutedef_original", "ARUTEDEFDAT", route,
         "SELECT fReserved1, szARouteName, u_sms_zPhoneNo1, " + rows("arutedef_original_struct", {"_sa", "_byReserved"}) +
             ", (SELECT CONCAT_WS('.', sa_uLo_byNetAdr, sa_uLo_byBusAdr, sa_uHi_byNetAdr, sa_uHi_byBusAdr) "
             "FROM arutedef_original_struct_sa WHERE loop_index = 2), "
             "(SELECT sms_byReserved2 FROM arutedef_original_struct_byReserved WHERE loop_index = 25) "
             "FROM arutedef_original_struct",
         {"511", "Night's", "First", "32", "1.2.3.4", "9"}},
        // 1 + 5 + 28 + 26 statements, both views of the union; the status rest has twelve bits.
        {"arutedef_old", "ARUTEDEFDAT", route,
         "SELECT fReserved1, u_sms1_szText1, u_sms2_zPhoneNo1, " +
             rows("arutedef_old_struct", {"_sa", "_sms1_byReserved", "_sms2_byReserved"}) +
             ", (SELECT sms1_byReserved FROM arutedef_old_struct_sms1_byReserved WHERE loop_index = 0), "
             "(SELECT sms2_byReserved FROM arutedef_old_struct_sms2_byReserved WHERE loop_index = 25) "
             "FROM arutedef_old_struct",
         {"4095", "First", "First", "60", "7", "9"}},
        // One list row and 255 address rows, bus byte second.
        {"zrlist", "ZRLIST", groups,
         "SELECT szGrpName, iMode, szGrpTitle, byCnt, (SELECT COUNT(*) FROM ZRLIST_SYSADR), "
         "(SELECT CONCAT(byNetAdr, ':', byBusAdr) FROM ZRLIST_SYSADR WHERE loopindex = 0) FROM ZRLIST",
         {"GRP", "2", "Cold", "2", "255", "5:125"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        List(c.entry);
        // Twice: a second run replaces the rows of the first.
        for (int pass = 0; pass < 2; ++pass) {
            // The run before released the record server, and its files with it.
            ASSERT_EQ(ZRServerInitCEx(1), 0);
            OldFile(c.type, {c.record});
            zrmconvert::ServerModeHold hold;
            std::vector<std::string> lines;
            zrmconvert::ConvertRun run(Collect(lines));
            EXPECT_EQ(run.Run(), 0);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].substr(25, 11), "\t Success  ") << Slurp(work + "/DB_Migration_Log.txt");
            EXPECT_EQ(Rows(c.query), std::vector<std::vector<std::string>>{c.want}) << db().error();
        }
    }
}

TEST_F(Convert, LogTablesInBatchesWithRowCountsAndFailedNetworks) {
    std::vector<Bytes> gen1{Gen1("005:125", 1, 0)}, gen2;
    for (int i = 0; i < 2500; ++i) {
        char zrc[9];
        // The controller address carries the counter, because the start time is not part of the
        // old file's key of 20 bytes and rows that differ only in it would have the same key.
        std::snprintf(zrc, sizeof zrc, "%07d", i);
        gen1.push_back(Gen1("005:125", 1, 2, 1000 + i, zrc));
    }
    // A gateway address that names no table: its network is reported as failed.
    gen1.push_back(Gen1("9;1:125", 1, 2, 5));
    for (int i = 0; i < 2002; ++i) gen2.push_back(Gen2(4321, 1, 2, 100 + i * 7));
    OldFile("ZRLOG", gen1);
    OldFile("ZR2LOG", gen2);
    List("zrlog zr2log");
    for (const char* t : {"zrlog_005", "zr2log_4321"}) ASSERT_TRUE(db().exec(std::string("DROP TABLE IF EXISTS ") + t));
    // The second pass runs on the tables the first one filled, so rows that were added instead of
    // replaced would double the counts.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        if (pass) {
            ASSERT_EQ(ZRServerInitCEx(1), 0);
            OldFile("ZRLOG", gen1);
            OldFile("ZR2LOG", gen2);
        }
        zrmconvert::ServerModeHold hold;
        std::vector<std::string> lines;
        zrmconvert::ConvertRun run(Collect(lines));
        EXPECT_EQ(run.Run(), 0);
        ASSERT_EQ(lines.size(), 2u);
        // The address "9;1:125" is reported as network 009:125, while the log names the table that
        // could not be made, zrlog_9;1. The networks that can be copied still arrive.
        EXPECT_EQ(lines[0].substr(25, 29), "\t\t Error in migrating 009:125") << lines[0];
        EXPECT_EQ(lines[1].substr(25, 11), "\t Success  ");
        // A second run adds nothing twice.
        EXPECT_EQ(Rows("SELECT COUNT(*) FROM zrlog_005")[0][0], "2501");
        // Of the 2501 rows only the head belongs in the base table.
        EXPECT_EQ(Rows("SELECT COUNT(*) FROM ZRLOG")[0][0], "1");
        EXPECT_EQ(Rows("SELECT COUNT(*) FROM zr2log_4321")[0][0], "2002");
    }
    const std::string counts = Slurp(work + "/DB_MigrationRowCount_Log.txt");
    EXPECT_NE(counts.find("Row Count Corresponding to Table zrlog_005 \n\n B-Trieve Count : 2501\n MySql Count : 2501"),
              std::string::npos) << counts;
    EXPECT_EQ(dbtool::ReadProfileWhole("TableInfo", "FailedZrlogTable", "", "DATABASE.INI"), "");
    // The list starts with the "0" of a missing key and names each table once.
    EXPECT_EQ(zrtab::TableList("ZrlogTableExist").Text(), "0zrlog_005,");
    EXPECT_EQ(zrtab::TableList("Zr2logTableExist").Text(), "0zr2log_4321,");
    EXPECT_NE(Slurp(work + "/DB_Migration_Log.txt").find("No log table can be named zrlog_9;1"), std::string::npos);
}

TEST_F(Convert, TheUnattendedProgramRunsTheListAndEnds) {
    OldFile("DELAYLST", {Delay("001", 5), Delay("003", 9)});
    List("delaylist");
    std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=2\r\n";
    // The option is compared without regard to case, so the capital S also starts the run
    // unattended. The leading "-" closes the dialog at the end, without which the program would
    // not finish.
    auto r = dbtooltest::RunTool("ZRM_Convert", {"-S"}, work);
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(Mode(), "2");
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM delaylist")[0][0], "2");
    const std::string status = Slurp(work + "/Migration_Status.txt");
    // rfind with position 0 matches only at the start, so the heading must be the first thing in
    // the file.
    EXPECT_EQ(status.rfind("Migration Status\n\n", 0), 0u) << status;
    EXPECT_NE(status.find("delaylist                \t Success  "), std::string::npos) << status;
    char dir[64] = {};
    GetPrivateProfileString("Install", "DATADir", "", dir, sizeof dir, program_file("TESK.INI").c_str());
    // The TESK.INI of this test has no Install section, so the program falls back on its default
    // folder and writes it into the file.
    EXPECT_STREQ(dir, "C:\\ZRM\\DATAB\\");
}

TEST_F(Convert, ControllerObjectsThroughTheCoreLibraryAndTheTablesAfterThem) {
    const std::string data = session().session_dir() + "/data";
    std::filesystem::create_directories(data);
    std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=0\r\n[Install]\r\nDATADir=" << data << "\r\n";
    const std::string path = data + "/ZRCOBJ.DAT";
    Bytes obj(180, 0);
    Put(obj, 0, "ZRC00001");
    Put(obj, 14, "APPL");
    obj[43] = 1;
    // This old file is addressed by its full path in the data folder named in TESK.INI, not by a
    // type name, so OldFile cannot make it.
    ASSERT_EQ(zr32::RegOpenPath(path.c_str(), 0, 7, 1), 0);
    ASSERT_EQ(zr32::RegInsert(path.c_str(), 0, obj.data(), 180, 7, 1), 0);
    ASSERT_EQ(zr32::RegClose(path.c_str(), 7, 1), 0);
    OldFile("DELAYLST", {Delay("001", 5)});
    ASSERT_TRUE(db().exec("DELETE FROM ZRCOBJ"));
    List("zrcobj delaylist");
    // The old files stay while some program is connected to the old record
    // server (on a plant they are files on disk).
    zrm::automation::Client keeper;
    ASSERT_EQ(keeper.Create("ZRServer.data.1"), S_OK);
    zrmconvert::ServerModeHold hold;
    std::vector<std::string> lines;
    zrmconvert::ConvertRun run(Collect(lines));
    EXPECT_EQ(run.Run(), 0);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(25, 11), "\t Success  ") << lines[0];
    // Twelve characters instead of eleven: the last one must be a blank, which rules out "(With no
    // data migrated)". The delay list must still be read after the controller objects have been
    // through the core library.
    EXPECT_EQ(lines[1].substr(25, 12), "\t Success   ") << lines[1];
    EXPECT_EQ(Rows("SELECT szZRCId, szZrcAppl FROM ZRCOBJ"), (std::vector<std::vector<std::string>>{{"ZRC00001", "APPL"}}));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM delaylist")[0][0], "1");
}

TEST_F(Convert, AServerThatCannotBeReachedEndsTheRun) {
    zrtest::DbServer bad = server();
    // The settings the run reads get a port on which no database server answers. The run returns
    // the number of its fatal text, and there is no status file because no table was begun.
    bad.port = 1;
    zrtest::write_database_ini(program_file("DATABASE.INI"), bad);
    OldFile("DELAYLST", {Delay("001", 5)});
    List("delaylist");
    zrmconvert::ServerModeHold hold;
    zrmconvert::ConvertRun run;
    EXPECT_EQ(run.Run(), 104);
    hold.Restore();
    EXPECT_EQ(Mode(), "0");
    EXPECT_NE(Slurp(work + "/DB_Migration_Log.txt").find("Error in initialising SQL server"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(work + "/Migration_Status.txt"));
}

TEST_F(Convert, WithLoggingOffTheLogHoldsTheSummaryOfTheLastTable) {
    WritePrivateProfileString(server().db_type.c_str(), "LogLevel", "0", program_file("DATABASE.INI").c_str());
    OldFile("EVENTLOG", {Event("2\x27x7", "bad")});
    OldFile("DELAYLST", {Delay("001", 5)});
    List("eventlog delaylist");
    zrmconvert::ServerModeHold hold;
    zrmconvert::ConvertRun run;
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM delaylist")[0][0], "1");
    const std::string log = Slurp(work + "/DB_Migration_Log.txt");
    EXPECT_EQ(log.find("not migrated"), std::string::npos) << log;
    // The event log was migrated first and failed, yet its name must not appear: with LogLevel 0
    // the log keeps neither the record's error nor an earlier table's summary.
    EXPECT_EQ(log.find("eventlog"), std::string::npos) << log;
    EXPECT_NE(log.find("\n FileName\t\t Status\t\t\tTime Required"), std::string::npos) << log;
    EXPECT_NE(log.find("delaylist                \t Success  "), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(work + "/DB_MigrationRowCount_Log.txt"));
}

TEST_F(Convert, AProgramEndedBySignalSetsTheModeBack) {
    std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=2\r\n";
    const std::string exe = std::string(ZRM_TEST_BIN_DIR) + "/ZRM_Convert";
    pid_t pid = fork();
    if (pid == 0) {
        // The child leaves by _exit when something goes wrong, so it does not run the test
        // program's own exit handlers a second time.
        if (::chdir(work.c_str()) != 0) _exit(126);
        execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));  // the dialog waits for Convert
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // The program writes the data folder back once it is set up.
    auto dataDir = [&] {
        char d[64] = {};
        GetPrivateProfileString("Install", "DATADir", "", d, sizeof d, program_file("TESK.INI").c_str());
        return std::string(d);
    };
    // Waits up to 10 seconds, 1000 times 10 ms. The program blocks the end signals, takes the hold
    // and starts its watching thread before it writes the folder, so once the folder is there the
    // mode is 1 and a signal will be handled.
    for (int i = 0; i < 1000 && dataDir().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Mode(), "1");
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The watching thread restores the mode and then raises the signal again with its default
    // action, so the parent sees a death by signal and not a normal exit.
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Mode(), "2");
    EXPECT_FALSE(std::filesystem::exists(program_file("ZRM_Convert.mode")));
}
