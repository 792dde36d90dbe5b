// The manual log export against the server: tables filled here, the log
// view's windows from the stand-in, the files compared byte for byte.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ExportFiles.h"
#include "LogExporter.h"
#include "zrplatform/msgbox.h"
#include "zrplatform/presentation.h"
#include "zrplatform/resource.h"
#include "zrtest/db_fault.h"
#include "zrtest/db_fixture.h"
#include "zrtest/log_view.h"

namespace {

// The expected files print this second as 10:00:00 on 2024-01-15, which is its UTC reading, so
// each offset in a test can be read straight off the clock: T0 + 360 is the 10:06:00 line.
constexpr int32_t T0 = 1705312800;  // 2024-01-15 10:00:00
// A made-up handle that serves as the key between the registration below and the exports that pass
// it to StartExport. Exports started without it have to find their texts in the database.
const HINSTANCE kViewInstance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7701));

// The log view's own string resources: the fallback of the text table.
const zrm::ResourceRegistration kViewResources(kViewInstance, [] {
    // SetUp fills the text table with ids 1100 to 1111, so 1112, the thirteenth column title, has
    // to come from here. Adding 1112 to the table would leave the fallback untested.
    zrm::Resources r;
    r.strings = {{1112, "Par. type"}, {237, "There is not enough space on the disk to store the Data."}, {575, "Error"}};
    return r;
}());

using exporttest::Hex;
using exporttest::Pad;
using exporttest::ReadFile;
using exporttest::WithHeader;

// Each test fills the database, builds the tree of a LogViewStandIn, starts the export and waits
// for its end before it looks at the result code, the file and the output folder. SetUp must have
// run first, because the Gen1 and Gen2 helpers create tables it drops and insert rows next to
// those it clears.
class LogExportTest : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        config_ = session().root() + "/config";
        std::filesystem::create_directories(config_);
        // The exporter is reached through this variable, not through a parameter, so WIN.INI
        // written by WinIni has to lie in the same folder. TearDown unsets it to keep the path
        // from reaching later tests in the process.
        setenv("ZRM_CONFIG_DIR", config_.c_str(), 1);
        // Tests rely on knowing every row: the count of NETCNF in the quoted-address test must be
        // 1, and a leftover unit type would change how sample lines are stepped.
        for (const char* t : {"ZRLOG", "ZR2LOG", "ZR2LOGDF", "NETCNF", "VNETCNF", "tesktext_English"})
            ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t)) << db().error();
        // Gen1Log and Gen2Log use a plain CREATE TABLE, which fails if the table is still there.
        // The number is kUnit written out: 134217728 + 786432 + 4096 + 5 = 135008261. Change both
        // together.
        for (const char* t : {"ZRLOG_001", "ZR2LOG_135008261"}) db().exec(std::string("DROP TABLE IF EXISTS ") + t);
        std::ofstream(program_file("CurrentLanguage.dat")) << "English\r\n";
        const char* texts[] = {"Log name",  "ZRA system addr.", "ZRC system addr.", "ZRA ID code", "ZRC ID code",
                               "Default text", "Custom text", "Log no.", "Log type", "Block type", "Block no.",
                               "Par. no."};
        // The order of the array is the order of the ids, and ColumnTitles expects the same order
        // in the file: texts[0] becomes 1100 and texts[11] becomes 1111.
        for (int i = 0; i < 12; ++i) Text(1100 + i, texts[i]);
        Text(1014, "Date");
        Text(1015, "Time");
        // Boxes are recorded and answered at once with IDOK, so an export that reports something
        // does not wait for a user. The handler captures this fixture, which is why TearDown
        // removes it before anything else.
        zrm::set_message_box_handler([this](const zrm::MessageBoxRequest& r) {
            boxes_.push_back(r.text);
            captions_.push_back(r.caption);
            return IDOK;
        });
    }
    void TearDown() override {
        zrm::set_message_box_handler(nullptr);
        unsetenv("ZRM_CONFIG_DIR");
        SchemaTest::TearDown();
    }
    // The text is pasted between single quotes as it stands, so callers pass texts that hold no
    // quote. Type 3, sub-index 0 and the task HISTVIEW are the same for every title.
    void Text(int id, const std::string& text) {
        ASSERT_TRUE(db().exec("INSERT INTO tesktext_English (szTaskName, iTextType, iIndex, iSubIndex, szText) VALUES "
                              "('HISTVIEW', 3, " + std::to_string(id) + ", 0, '" + text + "')"))
            << db().error();
    }
    // Rewrites the whole file, so a second call replaces both settings. The tests pair dbSelect 0
    // with first-generation logs and gateway columns, and 1 with second-generation logs and unit
    // columns.
    void Tesk(int dbSelect, int expDecimal) {
        std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=0\r\n[HISTVIEW]\r\nDbSelect="
                                                << dbSelect << "\r\nExpDecimal=" << expDecimal
                                                << "\r\n[Install]\r\nDefaultDir=" << session().program_dir() << "\r\n";
    }
    // Tests that do not call this expect a comma between fields and a point in numbers. The
    // first-generation test sets a semicolon and a comma, which shows both settings reaching the
    // file.
    void WinIni(const std::string& list, const std::string& decimal) {
        std::ofstream(config_ + "/WIN.INI") << "[intl]\r\nsList=" << list << "\r\nsDecimal=" << decimal << "\r\n";
    }
    // A failed ASSERT leaves this helper, not the test that called it. The statement is printed
    // with the server's error so that the first failure can be told from those that follow it.
    void Exec(const std::string& sql) { ASSERT_TRUE(db().exec(sql)) << db().error() << "\n" << sql; }

    // ---- first generation: gateway 001:125, controller 002:010, log 3 of type 2 ----
    void Gen1Log() {
        Exec("INSERT INTO NETCNF (szSysAdr, szIdCode, iUSType, DomainAdr, SubNetAdr) VALUES ('001:125', 'GATEWAY1', 31, "
             "'00', '000')");
        // Record type 0 is the head of the log and carries its names; the parameter rows added
        // next are type 1 in the same table. The samples go to a table of their own, whose suffix
        // 001 is the first part of the gateway's address.
        Exec("INSERT INTO ZRLOG (byRecType, szZRASysAdr, wLogNo, szZRCSysAdr, byLogType, lStartTime, "
             "u_LogStmDat_szZRAIdCode, u_LogStmDat_szZRCIdCode, u_LogStmDat_szLogName) VALUES "
             "(0, '001:125', 3, '002:010', 2, 0, 'GATEWAY1', 'CASE 7', 'Cold room')");
        Gen1Parameter(5, "Air temp, top", "Temp1");
        Gen1Parameter(6, "Air temp, bottom", "Temp2");
        // LIKE copies the columns and not the rows, so the head and parameter rows above are not
        // repeated among the samples.
        Exec("CREATE TABLE ZRLOG_001 LIKE ZRLOG");
        // One row with the awkward values side by side: 20000000 is too wide for its field and
        // turns into asterisks, while NaN and -32768 are both gaps. With 60-second steps the six
        // values stand for 10:00 to 10:05.
        Gen1Row(5, T0, 6, {1.5f, -2.25f, 20000000.0f, std::nanf(""), -32768.0f, 3.14159f});
        Gen1Row(6, T0, 3, {});  // no value column: gaps
        Gen1Row(6, T0 + 360, 2, {7.0f, 8.0f});
    }
    void Gen1Parameter(int par, const std::string& text, const std::string& def) {
        Exec("INSERT INTO ZRLOG (byRecType, szZRASysAdr, wLogNo, szZRCSysAdr, iBlockType, iBlockNo, iParNo, byLogType, "
             "lStartTime, lDelTime, u_LogStmDat_szZRAIdCode, u_ParStmDat_byParType, u_ParStmDat_szParText, "
             "u_ParStmDat_szParDefText) VALUES (1, '001:125', 3, '002:010', 4, 1, " +
             std::to_string(par) + ", 2, 0, 1, '', 1, '" + text + "', '" + def + "')");
    }
    // maxIdx is passed as the number of values, 6 for six and 2 for two, and the time of value i
    // is start + i * interval. The end time is a fixed start + 6000 whatever the number of values.
    void Gen1Row(int par, int32_t start, int maxIdx, const std::vector<float>& values, int interval = 60) {
        Exec("INSERT INTO ZRLOG_001 (byRecType, szZRASysAdr, wLogNo, szZRCSysAdr, iBlockType, iBlockNo, iParNo, "
             "byLogType, lStartTime, lDelTime, u_LogStmDat_szZRAIdCode, u_LogDat_byMaxIdxUsed, u_LogDat_wLogInterval, "
             "u_LogDat_flDataTab) VALUES (1, '001:125', 3, '002:010', 4, 1, " +
             std::to_string(par) + ", 2, " + std::to_string(start) + ", " + std::to_string(start + 6000) + ", '', " +
             std::to_string(maxIdx) + ", " + std::to_string(interval) + ", " + Hex(values) + ")");
    }
    void Gen1Tree(zrtest::LogViewStandIn& view) {
        HTREEITEM unit = view.AddUnit("001:125 Gateway 1");
        // The log number follows the brace in the entry's text, and the log type sits in the
        // second byte of the item data: 2u << 8 is type 2, as in the rows of Gen1Log.
        HTREEITEM log = view.AddLog(unit, "Cold room {3", 2u << 8);
        // The three numbers are block type, block number and parameter number, and must match
        // those of Gen1Parameter for the column to find its texts and samples.
        view.AddColumn(log, "    002:010 Air temp, top", zrtest::LogViewStandIn::Gen1ColumnData(4, 1, 5));
        view.AddColumn(log, "    002:010 Air temp, bottom", zrtest::LogViewStandIn::Gen1ColumnData(4, 1, 6));
    }

    // ---- second generation: unit 02.003.004.0005, log group 7 ----
    static constexpr uint32_t kUnit = (2u << 26) | (3u << 18) | (4u << 10) | 5u;
    // The message type is the caller's choice because it bears on how sample lines are stepped.
    // The head gives an interval of 300 seconds; tests that store rows at 60-second steps pass 36.
    void Gen2Log(int msgType) {
        Exec("INSERT INTO VNETCNF (vn_u_vna_uVirAddr, vn_MsgType) VALUES (" + std::to_string(kUnit) + ", " +
             std::to_string(msgType) + ")");
        Exec("INSERT INTO ZR2LOGDF (byRecType, uVirAddr, wLogGrp, u_StmDat_szSiteName, u_StmDat_szDeviceName, "
             "u_StmDat_szLogGrpName, u_StmDat_lLogInterval) VALUES (0, " +
             std::to_string(kUnit) + ", 7, 'Site A', 'Device 9', 'Group seven', 300)");
        // The later probe first: the server's order must not decide which column gets which line.
        Gen2Parameter(12, "Temp, case", "T1", 0x0003);
        // The device number ends up in the address of the controller: the expected file shows
        // 02.003.004.1005 for 0x2C05 and 02.003.004.0003 for 0x0003, with the first three parts
        // taken from the unit.
        Gen2Parameter(11, "Suction, pressure", "P0", 0x2C05);
        Exec("CREATE TABLE ZR2LOG_" + std::to_string(kUnit) + " LIKE ZR2LOG");
    }
    void Gen2Parameter(int probe, const std::string& text, const std::string& def, int did) {
        Exec("INSERT INTO ZR2LOG (byRecType, uVirAddr, wLogGrp, wLogProbe, wLogDid, wCid, wVid, byLogType, lStartTime, "
             "lDelTime, u_ParStmDat_byParType, u_ParStmDat_szParText, u_ParStmDat_szParDefText) VALUES (1, " +
             std::to_string(kUnit) + ", 7, " + std::to_string(probe) + ", " + std::to_string(did) + ", 3, 4, 1, 0, 1, 2, '" +
             text + "', '" + def + "')");
    }
    // Unlike Gen1Row, the used count is fixed at 100, so the number of samples has to follow from
    // the times: (del - start) / interval + 1. T0 to T0 + 900 at 300 seconds gives 4 values.
    // Callers keep del at the time of the last value.
    void Gen2Row(int probe, int32_t start, int32_t del, const std::vector<float>& values, int interval = 300) {
        Exec("INSERT INTO ZR2LOG_" + std::to_string(kUnit) +
             " (byRecType, uVirAddr, wLogGrp, wLogProbe, byLogType, lStartTime, lDelTime, u_LogDat_byMaxIdxUsed, "
             "u_LogDat_wLogInterval, u_LogDat_flDataTab) VALUES (1, " +
             std::to_string(kUnit) + ", 7, " + std::to_string(probe) + ", 1, " + std::to_string(start) + ", " +
             std::to_string(del) + ", 100, " + std::to_string(interval) + ", " + Hex(values) + ")");
    }
    void Gen2Tree(zrtest::LogViewStandIn& view) {
        HTREEITEM unit = view.AddUnit("02.003.004.0005 Site A");
        HTREEITEM log = view.AddLog(unit, "Group seven {7");
        view.AddColumn(log, "11 Suction");
        // The last argument 1 leaves the column unticked. Standing between the two ticked ones, it
        // shows that column numbers count ticked columns: 12 becomes [02], not [03].
        view.AddColumn(log, "13 Not ticked", 0, 1);
        view.AddColumn(log, "12 Case");
    }

    std::string Out(const char* name) const { return session().root() + "/out/" + name; }
    // The folder may not exist when an export wrote nothing, and directory_iterator would throw
    // then, so that case returns an empty list. The order of entries is not defined, which does
    // not matter while tests expect at most one file.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> out;
        if (!std::filesystem::exists(session().root() + "/out")) return out;
        for (auto& e : std::filesystem::directory_iterator(session().root() + "/out")) out.push_back(e.path().string());
        return out;
    }

    std::string config_;
    std::vector<std::string> boxes_, captions_;
};

// Every title is followed by the separator, the last one too, so a line of thirteen titles ends
// with a separator before the line break.
std::string ColumnTitles(const std::string& ls) {
    std::string s;
    for (const char* t : {"Log name", "ZRA system addr.", "ZRC system addr.", "ZRA ID code", "ZRC ID code",
                          "Default text", "Custom text", "Log no.", "Log type", "Block type", "Block no.", "Par. no.",
                          "Par. type"})
        s += std::string(t) + ls;
    return s + "\r\n";
}

TEST_F(LogExportTest, FirstGenerationFileByteForByte) {
    Tesk(0, 2);
    WinIni(";", ",");
    Gen1Log();
    zrtest::LogViewStandIn view;
    Gen1Tree(view);
    const std::string path = Out("gen1.csv");
    ASSERT_EQ(view.StartExport(path, T0, T0 + 600, 1001, 0, 0, kViewInstance), 0);
    ASSERT_TRUE(view.WaitForEnd());
    EXPECT_EQ(ZRMGetExportLOGResult(), kLogExportSucceeded);
    EXPECT_TRUE(view.selection_was_disabled());

    // Names are padded to fixed widths even though separators stand between the fields: 20
    // characters for the log name and the parameter texts, 17 for site and device.
    const std::string name = Pad("Cold room", 20), site = Pad("GATEWAY1", 17), dev = Pad("CASE 7", 17);
    std::string body = Pad("Cold room", 31) + "\r\n\r\n" + ColumnTitles(";");
    // The comma in "Air temp, top" arrives as a colon although the separator is a semicolon here,
    // so the replacement does not depend on the list setting.
    body += "[01] " + name + ";001:125;002:010;" + site + ";" + dev + ";" + Pad("Air temp: top", 20) + ";" +
            Pad("Temp1", 20) + ";3;2;4;1;5;1\r\n";
    body += "[02] " + name + ";001:125;002:010;" + site + ";" + dev + ";" + Pad("Air temp: bottom", 20) + ";" +
            Pad("Temp2", 20) + ";3;2;4;1;6;1\r\n";
    body += "\r\n      Date/Time    ;[01];[02];\r\n";
    // Lines appear for times at which at least one column has a value. 10:03 (NaN) and 10:04
    // (-32768) have none and are missing, and nothing follows 10:07 although the period runs to
    // 10:10. 3.14159 is rounded to the two decimals set by Tesk.
    body += "2024-01-15 10:00:00;1,50;;\r\n"
            "2024-01-15 10:01:00;-2,25;;\r\n"
            "2024-01-15 10:02:00;********;;\r\n"
            "2024-01-15 10:05:00;3,14;;\r\n"
            "2024-01-15 10:06:00;;7,00;\r\n"
            "2024-01-15 10:07:00;;8,00;\r\n"
            "\r\n";
    EXPECT_EQ(ReadFile(path), WithHeader(21, body));
    EXPECT_EQ(Leftovers(), std::vector<std::string>{path});
    ASSERT_FALSE(view.counts_shown().empty());
    // The last count shown is the size of the finished file in whole kilobytes, with the remainder
    // dropped by the integer division.
    EXPECT_EQ(view.counts_shown().back(), std::to_string(ReadFile(path).size() / 1024));
}

TEST_F(LogExportTest, SecondGenerationFileByteForByte) {
    Tesk(1, 7);  // 7 decimals are 3
    Gen2Log(34);
    Gen2Row(11, T0, T0 + 900, {1, 2, 3, 4});
    Gen2Row(12, T0 + 300, T0 + 600, {-1.5f, 12.345f});
    zrtest::LogViewStandIn view;
    Gen2Tree(view);
    view.AddListItem("Other", false);
    // The heading of this file is built from the site and the group of the selected list line,
    // joined by a comma. The unselected "Other" is there to show that the selection decides, not
    // the first line.
    view.AddListItem(Pad("Site A", 16) + "  Group seven", true);
    const std::string path = Out("sub/dir/gen2.csv");  // the folders are made
    // An end of -1 sets no practical limit: the lines stop at 10:15:00, the time of the last
    // stored value.
    ASSERT_EQ(view.StartExport(path, T0, -1, 0, 1, 0, kViewInstance), 0);
    ASSERT_TRUE(view.WaitForEnd());
    EXPECT_EQ(ZRMGetExportLOGResult(), kLogExportSucceeded);

    const std::string name = Pad("Group seven", 20);
    std::string body = Pad("Site A,Group seven", 31) + "\r\n\r\n" + ColumnTitles(",");
    body += "[01] " + name + ",02.003.004.0005,02.003.004.1005," + Pad("Site A", 17) + "," + Pad("Device 9", 17) + "," +
            Pad("Suction: pressure", 20) + "," + Pad("P0", 20) + ",7,1,3,4,11,2\r\n";
    body += "[02] " + name + ",02.003.004.0005,02.003.004.0003," + Pad("Site A", 17) + "," + Pad("Device 9", 17) + "," +
            Pad("Temp: case", 20) + "," + Pad("T1", 20) + ",7,1,3,4,12,2\r\n";
    body += "\r\n      Date/Time    ,[01],[02],\r\n";
    // Column [02] starts one step later and ends one step earlier than [01], so its cell is empty
    // at 10:00 and 10:15 while the line itself stays because [01] has a value.
    body += "2024-01-15 10:00:00,1.000,,\r\n"
            "2024-01-15 10:05:00,2.000,-1.500,\r\n"
            "2024-01-15 10:10:00,3.000,12.345,\r\n"
            "2024-01-15 10:15:00,4.000,,\r\n"
            "\r\n";
    EXPECT_EQ(ReadFile(path), WithHeader(23, body));
}

TEST_F(LogExportTest, LogsOfSeveralUnitsInGroupAndLogOrder) {
    // Two unit entries: the first has a log but no ticked column, so the
    // second is group 2; within it the logs go by log number.
    Tesk(1, 1);
    Gen2Log(36);
    Exec("INSERT INTO ZR2LOGDF (byRecType, uVirAddr, wLogGrp, u_StmDat_szSiteName, u_StmDat_szDeviceName, "
         "u_StmDat_szLogGrpName, u_StmDat_lLogInterval) VALUES (0, " +
         std::to_string(kUnit) + ", 2, 'Site A', 'Device 9', 'Group two', 60)");
    // The row's own step of 60 seconds gives the 10:01:00 line looked for below. Stepping by the
    // head's 300 seconds would pass over the value 6.
    Gen2Row(11, T0, T0 + 60, {5, 6}, 60);
    zrtest::LogViewStandIn view;
    HTREEITEM u1 = view.AddUnit("02.003.004.0005 Site A");
    view.AddColumn(view.AddLog(u1, "Group seven {7"), "11 Suction", 0, 1);
    HTREEITEM u2 = view.AddUnit("02.003.004.0005 Site A");
    view.AddColumn(view.AddLog(u2, "Group seven {7"), "11 Suction");
    view.AddColumn(view.AddLog(u2, "Group two {2"), "11 Suction");
    const std::string path = Out("order.csv");
    ASSERT_EQ(view.StartExport(path, T0, T0 + 3600, 1001, 1), 0);
    ASSERT_TRUE(view.WaitForEnd());
    const std::string file = ReadFile(path);
    const size_t two = file.find("Group two"), seven = file.find("Group seven");
    ASSERT_NE(two, std::string::npos);
    ASSERT_NE(seven, std::string::npos);
    // The tree holds log 7 before log 2, so this order cannot come from the tree.
    EXPECT_LT(two, seven);
    // Group two has no parameter line for its probe here: no sample lines, an empty sample part.
    EXPECT_NE(file.find("Group seven" + std::string(20, ' ') + "\r\n"), std::string::npos);
    EXPECT_NE(file.find("2024-01-15 10:01:00,6.0,\r\n"), std::string::npos);
}

TEST_F(LogExportTest, StoppedHalfWayLeavesNoFileAndTheOldOneAsItWas) {
    Tesk(1, 1);
    Gen2Log(34);
    // Four weeks of five-minute samples in two columns.
    std::vector<float> v(100);
    // Each row covers 100 samples of 300 seconds, so the next one starts 30000 seconds later and
    // the series has no hole. The value r * 100 + i is the running number of the sample, which
    // makes the last one 8099.
    for (int r = 0; r < 81; ++r) {
        for (int i = 0; i < 100; ++i) v[i] = static_cast<float>(r * 100 + i);
        const int32_t s = T0 + r * 30000;
        Gen2Row(11, s, s + 29700, v);
        Gen2Row(12, s, s + 29700, v);
    }
    zrtest::LogViewStandIn view;
    Gen2Tree(view);
    const std::string path = Out("stopped.csv");
    std::filesystem::create_directories(session().root() + "/out");
    // The earlier file must keep its bytes, and the folder must hold nothing beside it, so a
    // half-written or temporary file left there fails the test as well.
    std::ofstream(path) << "an earlier export";
    // The 8100 sample lines have at least 30 bytes each, together more than 230 kilobytes, so a
    // stop at 64 falls well inside the writing.
    view.CancelAtKilobytes(64);
    ASSERT_EQ(view.StartExport(path, T0, T0 + 81 * 30000, 1001, 1), 0);
    ASSERT_TRUE(view.WaitForEnd());
    EXPECT_TRUE(view.cancel_pressed());
    EXPECT_EQ(ZRMGetExportLOGResult(), kLogExportStopped);
    EXPECT_EQ(ReadFile(path), "an earlier export");
    EXPECT_EQ(Leftovers(), std::vector<std::string>{path});
    EXPECT_TRUE(IsWindowEnabled(view.selection()));
    EXPECT_FALSE(IsWindow(view.progress()));

    // The next export runs normally, to the end.
    view.CancelAtKilobytes(-1);
    ASSERT_EQ(view.StartExport(path, T0, T0 + 81 * 30000, 1001, 1), 0);
    ASSERT_TRUE(view.WaitForEnd());
    EXPECT_EQ(ZRMGetExportLOGResult(), kLogExportSucceeded);
    const std::string file = ReadFile(path);
    EXPECT_EQ(file.substr(0, 3), "23 ");
    // Sample 8099 lies 8099 * 300 = 2429700 seconds after T0, which is 28 days, 2 hours and 55
    // minutes. Finding it shows that the file runs to its end.
    EXPECT_NE(file.find("2024-02-12 12:55:00,8099.0,8099.0,\r\n"), std::string::npos);
}

TEST_F(LogExportTest, NothingToExportWritesNoFile) {
    Tesk(1, 1);
    Gen2Log(34);
    zrtest::LogViewStandIn view;
    HTREEITEM log = view.AddLog(view.AddUnit("02.003.004.0005 Site A"), "Group seven {7");
    view.AddColumn(log, "11 Suction", 0, 1);  // nothing ticked
    ASSERT_EQ(view.StartExport(Out("none.csv"), T0, T0 + 600, 1001, 1), 0);
    ASSERT_TRUE(view.WaitForEnd());
    EXPECT_EQ(ZRMGetExportLOGResult(), kLogExportNoData);

    // A log family the export does not know: no file either; the windows come back.
    Gen2Tree(view);
    ASSERT_EQ(view.StartExport(Out("none.csv"), T0, T0 + 600, 1001, 3), 0);
    ASSERT_TRUE(view.WaitForEnd());
    EXPECT_EQ(ZRMGetExportLOGResult(), kLogExportNoData);
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_EQ(ZRMTerminateExportLOG(), 0);  // no export runs: nothing happens
}

// Logs without a sample in the period: the file holds their headings, and
// the box that says so carries the export's caption.
TEST_F(LogExportTest, APeriodWithoutSamplesIsSaidUnderTheExportsCaption) {
    Tesk(1, 1);
    // No view instance is passed to this export, so the caption has to come from the text table
    // and is put there first.
    Text(575, "Error");
    Gen2Log(36);
    Gen2Row(11, T0, T0 + 60, {5, 6}, 60);
    zrtest::LogViewStandIn view;
    Gen2Tree(view);
    // The period begins a full day after T0, while the stored samples end at T0 + 60. The export
    // still counts as succeeded, because the file with its headings is written.
    ASSERT_EQ(view.StartExport(Out("empty.csv"), T0 + 86400, T0 + 90000, 1001, 1), 0);
    ASSERT_TRUE(view.WaitForEnd());
    EXPECT_EQ(ZRMGetExportLOGResult(), kLogExportSucceeded);
    EXPECT_EQ(boxes_, (std::vector<std::string>{"The chosen logs have no samples in this period."}));
    EXPECT_EQ(captions_, (std::vector<std::string>{"Error"}));
}

TEST_F(LogExportTest, AFileThatCannotGrowFailsAndLeavesNothing) {
    Tesk(1, 1);
    Gen2Log(34);
    std::vector<float> v(100, 1.0f);
    // 2000 sample lines of 27 bytes make about 54000 bytes, more than three times the limit of
    // 16384 set below. The rows are stored before the limit is lowered.
    for (int r = 0; r < 20; ++r) Gen2Row(11, T0 + r * 30000, T0 + r * 30000 + 29700, v);
    zrtest::LogViewStandIn view;
    Gen2Tree(view);
    const std::string path = Out("limited.csv");
    std::filesystem::create_directories(session().root() + "/out");
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    // By default SIGXFSZ ends the process when a file passes the limit. Ignored, it lets the write
    // fail with an error instead, which is the case the exporter has to handle.
    auto oldSignal = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Just the soft limit is lowered. The hard limit stays as it was, so the old value can be put
    // back without special rights.
    small.rlim_cur = 16 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    // The results are kept and checked after the limit and the signal are restored. An ASSERT that
    // left the test earlier would leave the small limit in force for the whole process.
    const int16_t started = view.StartExport(path, T0, T0 + 20 * 30000, 1001, 1);
    const bool ended = view.WaitForEnd();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldSignal);
    ASSERT_EQ(started, 0);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ZRMGetExportLOGResult(), kLogExportFailed);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(LogExportTest, HostileNamesStayValues) {
    // An address with a quote from the tree, a language file naming another table.
    Tesk(0, 1);
    Gen1Log();
    std::ofstream(program_file("CurrentLanguage.dat")) << "English WHERE 1=1; DROP TABLE NETCNF\r\n";
    zrtest::LogViewStandIn view;
    HTREEITEM log = view.AddLog(view.AddUnit("00'1:12 x"), "Cold room {3", 2u << 8);
    view.AddColumn(log, "    002'010 Air", zrtest::LogViewStandIn::Gen1ColumnData(4, 1, 5));
    ASSERT_EQ(view.StartExport(Out("hostile.csv"), T0, T0 + 600, 1001, 0, 0, kViewInstance), 0);
    ASSERT_TRUE(view.WaitForEnd());
    EXPECT_EQ(ZRMGetExportLOGResult(), kLogExportSucceeded);
    // The single row is the gateway stored by Gen1Log, so the table named in the language file
    // still exists with its content.
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM NETCNF")[0][0], "1");
    const std::string file = ReadFile(Out("hostile.csv"));
    // The texts came from the resources only: the one the table does not hold is there, the others are empty.
    EXPECT_NE(file.find("\r\n,,,,,,,,,,,,Par. type,\r\n"), std::string::npos) << file;
}

// ---- the sample lines of one log, built from columns filled in memory ----

class SampleLinesTest : public LogExportTest {
protected:
    // A column with rows of values at start, start + step, ...
    static CLogColumn* Column(const char* gateway, uint32_t unit, int32_t start, int32_t step,
                              std::vector<float> values) {
        // The test hands the raw pointer on to CLogQuery::AddColumn and does not delete it itself.
        auto* c = new CLogColumn();
        c->SetZRASysAdr(gateway);
        c->SetVirtualAddress(unit);
        auto row = std::make_unique<CLogSample>();
        row->lStartTime = start;
        // The end is the time of the last value: five values at 60 seconds from T0 end at T0 +
        // 240. The size must be read before the values are moved away two lines below, and the
        // list needs at least one entry because size() - 1 is unsigned.
        row->lDelTime = start + step * static_cast<int32_t>(values.size() - 1);
        row->lLogInterval = step;
        row->values = std::move(values);
        c->ExpandGen2Sample(0, std::move(row));
        return c;
    }
    // BuildSampleLines takes its period from the shared export state and not from parameters, so
    // all four fields are set on every call and nothing carries over from the one before. No
    // window and no file is involved.
    std::string Lines(CLogQuery& q, int32_t start, int32_t end, int16_t kind = 0) {
        zrexport::State().exportStart = start;
        zrexport::State().exportEnd = end;
        zrexport::State().exportPeriodKind = kind;
        zrexport::State().exportStatus = 0;
        CLogExporter ex;
        ex.expDecimals = 1;
        return ex.BuildSampleLines(q, 0, q.GetColumnCount());
    }
};

TEST_F(SampleLinesTest, MergedColumnsOfTwoIntervals) {
    Tesk(0, 1);
    CLogQuery q;
    q.AddColumn(1, Column("255:255", 0, T0, 60, {1, 2, 3, 4, 5}));
    // With twice the step of the first column, this one has values at 10:00, 10:02 and 10:04, so
    // its cell stays empty on the odd minutes.
    q.AddColumn(2, Column("255:255", 0, T0, 120, {10, 20, 30}));
    EXPECT_EQ(Lines(q, T0, T0 + 240),
              "2024-01-15 10:00:00,1.0,10.0,\r\n"
              "2024-01-15 10:01:00,2.0,,\r\n"
              "2024-01-15 10:02:00,3.0,20.0,\r\n"
              "2024-01-15 10:03:00,4.0,,\r\n"
              "2024-01-15 10:04:00,5.0,30.0,\r\n");
}

TEST_F(SampleLinesTest, FixedSteppingWithGapsAndPeriodKinds) {
    Tesk(1, 1);
    Exec("INSERT INTO VNETCNF (vn_u_vna_uVirAddr, vn_MsgType) VALUES (77, 35)");
    Exec("INSERT INTO ZR2LOGDF (byRecType, uVirAddr, wLogGrp, u_StmDat_lLogInterval) VALUES (0, 77, 1, 60)");
    CLogQuery q;
    q.SetVirtualAddress(77);
    q.SetLogId(1);
    // Unit 77 has a head row and no parameter rows, so the query gets its interval of 60 seconds
    // here and its one column from the next AddColumn.
    q.ReadGen2Log(1);  // takes the interval of the head; no parameter lines
    ASSERT_EQ(q.GetLogInterval(), 60);
    q.AddColumn(1, Column("", 77, T0, 60, {1, std::nanf(""), -32768}));
    // A gap still gives its line; -32768 is a value of a unit column.
    EXPECT_EQ(Lines(q, T0, T0 + 120),
              "2024-01-15 10:00:00,1.0,\r\n"
              "2024-01-15 10:01:00,,\r\n"
              "2024-01-15 10:02:00,-32768.0,\r\n");
    // Period kind 5 begins at the first value at or after the start: a value at
    // the start is written, and a start between steps moves onto the values.
    EXPECT_EQ(Lines(q, T0, T0 + 120, 5),
              "2024-01-15 10:00:00,1.0,\r\n2024-01-15 10:01:00,,\r\n2024-01-15 10:02:00,-32768.0,\r\n");
    EXPECT_EQ(Lines(q, T0 - 30, T0 + 120, 5),
              "2024-01-15 10:00:00,1.0,\r\n2024-01-15 10:01:00,,\r\n2024-01-15 10:02:00,-32768.0,\r\n");
    // An end at the top of the clock is narrowed to the last value; no endless stepping.
    EXPECT_EQ(Lines(q, T0 + 60, -1), "2024-01-15 10:01:00,,\r\n2024-01-15 10:02:00,-32768.0,\r\n");
}

TEST_F(SampleLinesTest, BoundedWhereStepsWouldNeverEnd) {
    Tesk(0, 1);
    // A column interval of 0 gives no candidates; the other column still has its lines.
    CLogQuery q;
    // With a step of 0 the column's end equals its start. Its value 1 is still printed at T0,
    // because the second column offers that time, and the value 2 does not appear.
    q.AddColumn(1, Column("255:255", 0, T0, 0, {1, 2}));
    q.AddColumn(2, Column("255:255", 0, T0, 60, {3, 4}));
    EXPECT_EQ(Lines(q, T0, -1), "2024-01-15 10:00:00,1.0,3.0,\r\n2024-01-15 10:01:00,,4.0,\r\n");
    // A merged log whose end lies at 2^31-1 or beyond ends after its last sample time.
    CLogQuery r;
    r.AddColumn(1, Column("255:255", 0, T0, 60, {3, 4}));
    // 2147483647 is the largest int32_t, so one more step past such an end cannot be held in that
    // type.
    EXPECT_EQ(Lines(r, T0, 2147483647), "2024-01-15 10:00:00,3.0,\r\n2024-01-15 10:01:00,4.0,\r\n");
}

TEST_F(SampleLinesTest, MergedUnitTypeRestartsAtTheNextValueAndNeverGoesBack) {
    Tesk(0, 1);
    Exec("INSERT INTO NETCNF (szSysAdr, iUSType, DomainAdr, SubNetAdr) VALUES ('009:001', 32, '00', '000')");
    // Column 2 logs at 90-s steps from T0+30: between column 1's times.
    CLogQuery q;
    q.AddColumn(1, Column("009:001", 0, T0, 60, {1, 2, 3, 4}));
    // Its values lie at T0 + 30 and T0 + 120. The first falls between two times of column 1 and
    // gets a line of its own; the second shares the 10:02:00 line with the value 3.
    q.AddColumn(2, Column("009:001", 0, T0 + 30, 90, {7, 8}));
    const std::string lines = Lines(q, T0, T0 + 180);
    EXPECT_EQ(lines,
              "2024-01-15 10:00:00,1.0,,\r\n"
              "2024-01-15 10:00:30,,7.0,\r\n"
              "2024-01-15 10:01:00,2.0,,\r\n"
              "2024-01-15 10:02:00,3.0,8.0,\r\n"
              "2024-01-15 10:03:00,4.0,,\r\n");
}

// A unit of another place (a system manager's domain and subnet) under the
// gateway's address is not the gateway: its type does not choose the
// merged lines, which the gateway's own row of the field bus does.
TEST_F(SampleLinesTest, TheGatewaysTypeIsTheFieldBussRowsNotAnotherPlacesUnit) {
    Tesk(0, 1);
    // Each call builds a new query and new columns, so a type looked up for an earlier result
    // cannot hide a change made to NETCNF in between.
    auto lines = [&] {
        CLogQuery q;
        q.AddColumn(1, Column("009:001", 0, T0, 60, {1, 2, 3, 4}));
        q.AddColumn(2, Column("009:001", 0, T0 + 30, 90, {7, 8}));
        return Lines(q, T0, T0 + 180);
    };
    const std::string unknown = lines();
    // This row has the gateway's address and the type 32 that would choose merged lines, but
    // domain 01 and subnet 002. It is stored first, so a lookup by address alone would meet it.
    Exec("INSERT INTO NETCNF (szSysAdr, iUSType, DomainAdr, SubNetAdr, uVirAddr) VALUES ('009:001', 32, '01', '002', 5)");
    EXPECT_EQ(lines(), unknown);
    Exec("INSERT INTO NETCNF (szSysAdr, iUSType, DomainAdr, SubNetAdr, uVirAddr) VALUES ('009:001', 37, '00', '000', 0)");
    EXPECT_EQ(lines(), unknown);
    // Domain 00 limits the change to the gateway's own row. The other place's row had type 32 all
    // along, so a changed result is due to the gateway.
    Exec("UPDATE NETCNF SET iUSType = 32 WHERE DomainAdr = '00'");
    EXPECT_EQ(lines(),
              "2024-01-15 10:00:00,1.0,,\r\n"
              "2024-01-15 10:00:30,,7.0,\r\n"
              "2024-01-15 10:01:00,2.0,,\r\n"
              "2024-01-15 10:02:00,3.0,8.0,\r\n"
              "2024-01-15 10:03:00,4.0,,\r\n");
}

}  // namespace

// The database fails a read of a manual export of two logs (its statement
// killed, or its connection): the export ends as a failed write does, with
// no file; unharmed, the same export is whole.
TEST_F(LogExportTest, ADatabaseFailureHalfWayLeavesNoFile) {
    Tesk(1, 1);
    Gen2Log(36);
    Exec("INSERT INTO ZR2LOGDF (byRecType, uVirAddr, wLogGrp, u_StmDat_szSiteName, u_StmDat_szDeviceName, "
         "u_StmDat_szLogGrpName, u_StmDat_lLogInterval) VALUES (0, " +
         std::to_string(kUnit) + ", 2, 'Site A', 'Device 9', 'Group two', 60)");
    // Gen2Log stores parameters for group 7 alone. Without this row group 2 would have no column
    // to read samples for, and the count statement aimed at below might not come up.
    Exec("INSERT INTO ZR2LOG (byRecType, uVirAddr, wLogGrp, wLogProbe, wLogDid, wCid, wVid, byLogType, lStartTime, "
         "lDelTime, u_ParStmDat_byParType, u_ParStmDat_szParText, u_ParStmDat_szParDefText) VALUES (1, " +
         std::to_string(kUnit) + ", 2, 11, 3, 3, 4, 1, 0, 1, 2, 'Suction, two', 'P2')");
    Gen2Row(11, T0, T0 + 60, {5, 6}, 60);
    Exec("INSERT INTO ZR2LOG_" + std::to_string(kUnit) +
         " (byRecType, uVirAddr, wLogGrp, wLogProbe, byLogType, lStartTime, lDelTime, u_LogDat_byMaxIdxUsed, "
         "u_LogDat_wLogInterval, u_LogDat_flDataTab) VALUES (1, " + std::to_string(kUnit) + ", 2, 11, 1, " +
         std::to_string(T0) + ", " + std::to_string(T0 + 60) + ", 100, 60, " + Hex({7, 8}) + ")");
    // In a LIKE pattern an underscore stands for any one character, so the name used for matching
    // statements has it escaped, while the table name itself is kept plain.
    const std::string data = "ZR2LOG_" + std::to_string(kUnit), like = "ZR2LOG\\_" + std::to_string(kUnit);
    using Kill = zrtest::DbFault::Kill;
    struct Case {
        const char* what;
        std::string statement, table;
        Kill kill;
    };
    // The first two cases strike the same count for log 2, once by ending the statement and once
    // by ending the connection. The third strikes log 7, which comes after log 2 in the file.
    const Case cases[] = {
        {"the count", "SELECT count(*) FROM " + like + " where % wLogGrp = 2 %", data, Kill::Query},
        {"the count, connection lost", "SELECT count(*) FROM " + like + " where % wLogGrp = 2 %", data,
         Kill::Connection},
        {"the head row", "SELECT %FROM%ZR2LOGDF %wLogGrp = 7%", "ZR2LOGDF", Kill::Query},
    };
    // EXPECT is used because ASSERT needs a function that returns nothing, and this one returns
    // the export's result. Each run builds its own view, so no window state passes from a failed
    // run to the next.
    auto run = [&](const std::string& path) {
        zrtest::LogViewStandIn view;
        HTREEITEM u = view.AddUnit("02.003.004.0005 Site A");
        view.AddColumn(view.AddLog(u, "Group seven {7"), "11 Suction");
        view.AddColumn(view.AddLog(u, "Group two {2"), "11 Suction");
        EXPECT_EQ(view.StartExport(path, T0, T0 + 3600, 1001, 1), 0);
        EXPECT_TRUE(view.WaitForEnd());
        return ZRMGetExportLOGResult();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zrtest::DbFault fault(server());
        ASSERT_TRUE(fault.arm({c.statement, c.table, c.kill})) << fault.error();
        EXPECT_EQ(run(Out("cut.csv")), kLogExportFailed);
        // A failed result alone could have another cause; this makes sure the planned fault
        // struck. It is then released before the next case arms its own.
        ASSERT_TRUE(fault.wait_fired(std::chrono::seconds(30))) << fault.error();
        fault.release();
        EXPECT_TRUE(Leftovers().empty());
    }
    // With no fault armed, the same tree and the same rows must give a complete export, so the
    // failures above cannot be blamed on the data.
    ASSERT_EQ(run(Out("whole.csv")), kLogExportSucceeded);
    const std::string file = ReadFile(Out("whole.csv"));
    EXPECT_NE(file.find("Group two"), std::string::npos);
    EXPECT_NE(file.find("Group seven"), std::string::npos);
}
