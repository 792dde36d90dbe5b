// The automatic log export against the server: definitions in AUTOLOGD,
// logs of both generations, the automatic program server's windows made
// here; the files compared byte for byte.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <set>
#include <thread>
#include <vector>

#include "ExportFiles.h"
#include "LogExporter.h"
#include "zrplatform/presentation.h"
#include "zrplatform/resource.h"
#include "zrtest/child.h"
#include "zrtest/db_fault.h"
#include "zrtest/db_fixture.h"

namespace {

// Runs the automatic log export against a real database and checks the CSV files it leaves behind.
// The fixture clears the tables and writes the settings; its helpers then store definitions in
// AUTOLOGD and samples in the log tables, and matching helpers render the text expected for them.
// Run passes one definition name to the export together with windows made here, whose procedures
// note in globals what reaches them during the call. Definitions and samples have to be stored
// before Run, and the expected period is worked out here separately from the exporter's own
// calculation. The last part of the file also checks the period and file name rules without a
// database.
const HINSTANCE kTaskrun = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7801));
// The address packs four numbers into 32 bits, with 6, 8, 8 and 10 bits from the top. Here that
// gives 134217728 + 786432 + 4096 + 5 = 135008261, the number that ends the name of the unit's own
// log table.
constexpr uint32_t kUnit = (2u << 26) | (3u << 18) | (4u << 10) | 5u;  // 02.003.004.0005
constexpr int kStep = 3600;

// The automatic program server's resources: the column texts and its icons.
const zrm::ResourceRegistration kTaskrunResources(kTaskrun, [] {
    zrm::Resources r;
    const char* texts[] = {"Log name",     "ZRA system addr.", "ZRC system addr.", "ZRA ID code", "ZRC ID code",
                           "Default text", "Custom text",      "Log no.",          "Log type",    "Block type",
                           "Block no.",    "Par. no.",         "Par. type"};
    // The thirteen titles take the ids 1200 to 1212 in the order in which Titles() expects them in
    // the file, so a change of order or wording has to be made in both places.
    for (int i = 0; i < 13; ++i) r.strings[1200 + i] = texts[i];
    r.strings[1111] = "Date";
    r.strings[1112] = "Time";
    r.icon_names = {"TASKRUN1", "TASKRUN2"};
    return r;
}());

using exporttest::Pad;
using exporttest::ReadFile;
using exporttest::WithHeader;
std::string Hex(const std::vector<float>& values) { return exporttest::Hex(values, "''"); }
std::string HexBytes(const std::vector<uint8_t>& bytes) { return exporttest::HexBytes(bytes, "''"); }

// A log reference as the definition rows hold it (161 bytes).
struct Ref {
    // The first three members are the five head bytes of an entry. A triple holds block type,
    // block number and parameter number for a gateway log, as in {4, 1, 5}, and the wCid, wVid and
    // wLogProbe values for a unit log, as in {3, 4, 11}.
    uint16_t unit;
    uint16_t logNo;
    uint8_t parCnt;
    std::vector<std::array<int32_t, 3>> triples;
};
// Lays the entries end to end, 5 + 13 * 12 = 161 bytes each, so the second one begins at offset
// 161. Unused triples stay zero and those past the thirteenth are dropped. parCnt is stored as
// given and not checked against the triples, which lets a test claim 200 parameters where two are
// present.
std::vector<uint8_t> RefBlob(const std::vector<Ref>& refs) {
    std::vector<uint8_t> out;
    for (const Ref& r : refs) {
        std::vector<uint8_t> e(161, 0);
        std::memcpy(&e[0], &r.unit, 2);
        std::memcpy(&e[2], &r.logNo, 2);
        e[4] = r.parCnt;
        // Triple t begins at 5 + 12 * t: the second at byte 17, the thirteenth at 149, ending
        // exactly at 161.
        for (size_t t = 0; t < r.triples.size() && t < 13; ++t)
            std::memcpy(&e[5 + 12 * t], r.triples[t].data(), 12);
        out.insert(out.end(), e.begin(), e.end());
    }
    return out;
}

// Renders one expected data line. The time is broken down as UTC because Seconds counts local wall
// time as if it were UTC; localtime here would shift the hours by the zone's offset.
std::string Line(uint32_t t, const std::string& cells) {
    const time_t tt = t;
    struct tm bt {};
    gmtime_r(&tt, &bt);
    char b[64];
    std::snprintf(b, sizeof b, "%d-%02d-%02d %02d:%02d:%02d,", bt.tm_year + 1900, bt.tm_mon + 1, bt.tm_mday,
                  bt.tm_hour, bt.tm_min, bt.tm_sec);
    return b + cells + "\r\n";
}

// Seconds of a local calendar time counted as the log tables count them.
int64_t Seconds(int y, int m, int d, int h) {
    // timegm applies no time zone and no daylight saving, so a day always has 86400 seconds and
    // PeriodNow can step back by plain subtraction. Seconds(1970, 1, 2, 1), for instance, is
    // 90000.
    struct tm t {};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    return static_cast<int64_t>(timegm(&t));
}

// Both ends belong to the period: the expected files hold a sample at start and one at end when
// the log has them.
struct Period {
    int64_t start, end;
};
// The period of a code for the current local time.
Period PeriodNow(int code) {
    // Codes 0 to 4 stand for the last complete hour, day, week, month and year; the end is the
    // beginning of the current one. A test takes the period before it calls Run, so both have to
    // see the same hour.
    SYSTEMTIME n{};
    GetLocalTime(&n);
    switch (code) {
    case 0: return {Seconds(n.wYear, n.wMonth, n.wDay, n.wHour) - 3600, Seconds(n.wYear, n.wMonth, n.wDay, n.wHour)};
    case 1: return {Seconds(n.wYear, n.wMonth, n.wDay, 0) - 86400, Seconds(n.wYear, n.wMonth, n.wDay, 0)};
    case 2: {
        // wDayOfWeek counts from Sunday as 0, and (n + 6) % 7 turns it into the days since Monday:
        // Monday gives 0, Wednesday 2 and Sunday 6.
        const int64_t monday = Seconds(n.wYear, n.wMonth, n.wDay, 0) - 86400 * ((n.wDayOfWeek + 6) % 7);
        return {monday - 7 * 86400, monday};
    }
    case 3:
        // January has no month before it in the same year, so its period starts on 1 December of
        // the year before.
        return {n.wMonth == 1 ? Seconds(n.wYear - 1, 12, 1, 0) : Seconds(n.wYear, n.wMonth - 1, 1, 0),
                Seconds(n.wYear, n.wMonth, 1, 0)};
    default: return {Seconds(n.wYear - 1, 1, 1, 0), Seconds(n.wYear, 1, 1, 0)};
    }
}

std::string Today() {
    SYSTEMTIME n{};
    GetLocalTime(&n);
    char b[32];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", n.wYear, n.wMonth, n.wDay);
    return b;
}

// ---- the automatic program server's windows ----

std::atomic<bool> g_inCall{false};
// Counts the messages answered while Run is inside the export call. It can grow only if the
// waiting caller keeps serving messages sent to its window.
std::atomic<int> g_answeredInCall{0};
// A manual export asked for while the automatic one runs: its answer.
std::atomic<bool> g_askManual{false};
// Starts at a value other than the expected 1, so a manual export that was never asked for cannot
// pass for a refused one.
std::atomic<int> g_manualAnswer{-2};
std::vector<std::string> g_iconsSeen;
std::vector<std::string> g_countsShown;

// Answers WM_APP + 1 with 42, a value by which the sender can tell a real answer from a failed
// send. With each such message it notes the small icon the window class has at that moment, so the
// icon shown during a run can be checked afterwards.
LRESULT CALLBACK TaskrunProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_APP + 1) {
        if (g_inCall.load()) ++g_answeredInCall;
        // exchange clears the request as it reads it, so one manual export is tried however many
        // messages arrive during the run.
        if (g_inCall.load() && g_askManual.exchange(false))
            g_manualAnswer = ZRMExportLOG("C:\\manual.csv", nullptr, nullptr, nullptr, 0, 0, 3600, 0, 0, 1, 0, kTaskrun);
        g_iconsSeen.push_back(
            zrm::icon_resource_name(reinterpret_cast<HICON>(GetClassLongPtr(h, GCL_HICONSM))));
        return 42;
    }
    return DefWindowProc(h, m, w, l);
}

// Notes each text the count field is given and then passes the message on, so that the field still
// takes the text.
LRESULT CALLBACK CountProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_SETTEXT && l) g_countsShown.push_back(reinterpret_cast<const char*>(l));
    return DefWindowProc(h, m, w, l);
}

// Makes the windows that the export is handed: the owner, and the export window with its count
// field. A test needs one instance for as long as it calls Run.
struct TaskrunWindows {
    TaskrunWindows() {
        // A window class can be registered once per process under a name, while the windows are
        // made anew by each test; the flag outlives the instances.
        static bool registered = false;
        if (!registered) {
            WNDCLASS wc{};
            wc.lpfnWndProc = TaskrunProc;
            wc.lpszClassName = "TASKRUN";
            RegisterClass(&wc);
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "ALES";
            RegisterClass(&wc);
            wc.lpfnWndProc = CountProc;
            wc.lpszClassName = "AlesCount";
            RegisterClass(&wc);
            registered = true;
        }
        main = CreateWindowEx(0, "TASKRUN", "Taskrun", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, kTaskrun,
                              nullptr);
        exportWindow =
            CreateWindowEx(0, "ALES", "Export", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, kTaskrun, nullptr);
        // For a child window the menu argument carries its control id, so the count field can be
        // found in the export window as item 504.
        CreateWindowEx(0, "AlesCount", "", WS_CHILD, 0, 0, 50, 20, exportWindow, reinterpret_cast<HMENU>(504), kTaskrun,
                       nullptr);
        // The two lists are global and would still hold the entries of an earlier test.
        g_iconsSeen.clear();
        g_countsShown.clear();
    }
    ~TaskrunWindows() {
        // Destroying the export window takes its child, the count field, along.
        DestroyWindow(exportWindow);
        DestroyWindow(main);
    }
    HWND main = nullptr, exportWindow = nullptr;
};

class AutoExportTest : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        // The periods and file names follow the clock: keep clear of the turn of an hour.
        for (;;) {
            SYSTEMTIME n{};
            GetLocalTime(&n);
            // The test and the exporter read the clock at different moments. If the test reads
            // 13:59:59 and the exporter 14:00:00, one takes 12 to 13 as the hour's period and the
            // other 13 to 14. Waiting from 59:40 on leaves at least twenty seconds for the start
            // of a test.
            if (!(n.wMinute == 59 && n.wSecond >= 40)) break;
            Sleep(1000);
        }
        // The settings go into the session's own folder, so the machine's configuration has no
        // influence on separators or language.
        config_ = session().root() + "/config";
        std::filesystem::create_directories(config_);
        setenv("ZRM_CONFIG_DIR", config_.c_str(), 1);
        // The expected texts are written with a comma between the cells and a point in the
        // numbers, so both are set here.
        std::ofstream(config_ + "/WIN.INI") << "[intl]\r\nsList=,\r\nsDecimal=.\r\n";
        // One decimal matches the %.1f with which AroundPeriod renders the cells.
        std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=0\r\n[HISTVIEW]\r\nExpDecimal=1\r\n"
                                                << "[Install]\r\nDefaultDir=" << session().program_dir() << "\r\n";
        std::ofstream(program_file("CurrentLanguage.dat")) << "English\r\n";
        for (const char* t : {"AUTOLOGD", "ZRLOG", "ZR2LOG", "ZR2LOGDF", "VNETCNF", "ZRLIST_ZRLOGLST",
                              "ZRLIST_ZRLOGLST_PARADR", "tesktext_English"})
            Exec(std::string("DELETE FROM ") + t);
        for (const char* t : {"ZRLOG_001", "ZRLOG_002"}) Exec(std::string("DROP TABLE IF EXISTS ") + t);
        Exec("DROP TABLE IF EXISTS ZR2LOG_" + std::to_string(kUnit));
        // Samples lie in tables of their own, one per gateway or unit, with the columns of the
        // general table. ZRLOG_001 belongs to gateway 001:125; a third gateway in a test would
        // need its table made here first.
        Exec("CREATE TABLE ZRLOG_001 LIKE ZRLOG");
        Exec("CREATE TABLE ZRLOG_002 LIKE ZRLOG");
        Exec("CREATE TABLE ZR2LOG_" + std::to_string(kUnit) + " LIKE ZR2LOG");
        Exec("INSERT INTO VNETCNF (vn_u_vna_uVirAddr, vn_MsgType) VALUES (" + std::to_string(kUnit) + ", 34)");
        // One text from the table, the others from the program's resources.
        Exec("INSERT INTO tesktext_English (szTaskName, iTextType, iIndex, iSubIndex, szText) VALUES "
             "('TASKRUN', 3, 1200, 0, 'Log name')");
    }
    void TearDown() override {
        unsetenv("ZRM_CONFIG_DIR");
        SchemaTest::TearDown();
    }
    // The assertion leaves just this helper when a statement fails: the test is marked as failed,
    // but its body runs on. The statement is printed because the values in it are put together at
    // run time.
    void Exec(const std::string& sql) { ASSERT_TRUE(db().exec(sql)) << db().error() << "\n" << sql; }
    std::string Out(const std::string& name) const { return session().root() + "/out/" + name; }

    // ---- definitions ----
    void Basis(const std::string& name, int period, const std::string& folder, int sub, int file, int logType) {
        // Type 0 is the basis row, which holds what the other rows of a definition share: period,
        // folder, naming and log type. The tests use log type 2 for gateway logs and 13 for unit
        // logs.
        Row(name, 0, 0, logType, period, folder, sub, file, 0, 0, "''", 0, 0, "''", 0, 0);
    }
    // Type 2 is a row that names its logs directly. byCnt is the number of references the row
    // claims to hold; left at -1 it is the true number, and a test can give another to make the
    // count disagree with the blob.
    void RefRow(const std::string& name, int type, int netAddr, int dbIdx, uint32_t unit, const std::vector<Ref>& refs,
                int dummy, int byCnt = -1) {
        Row(name, type, dummy, 0, 0, "", 0, 0, 0, 0, "''", netAddr, byCnt < 0 ? int(refs.size()) : byCnt,
            HexBytes(RefBlob(refs)), dbIdx, unit);
    }
    // Type 1 is a row that names log lists. The names stand in slots of 21 bytes, cut to 20
    // characters so that a zero always ends them. nCnt works like byCnt in RefRow.
    void ListRow(const std::string& name, int recNo, const std::vector<std::string>& lists, int dbIdx, int nCnt = -1) {
        std::vector<uint8_t> blob;
        for (const std::string& l : lists) {
            std::vector<uint8_t> e(21, 0);
            std::memcpy(e.data(), l.data(), std::min<size_t>(l.size(), 20));
            blob.insert(blob.end(), e.begin(), e.end());
        }
        Row(name, 1, 0, 0, 0, "", 0, 0, recNo, nCnt < 0 ? int(lists.size()) : nCnt, HexBytes(blob), 0, 0, "''",
            dbIdx, 0);
    }
    // Writes one AUTOLOGD row for the three helpers above. The INSERT names no columns, so the
    // order and number of the values have to follow the table; lists and refs arrive as finished
    // SQL literals and get no quotes here.
    void Row(const std::string& name, int type, int dummy, int logType, int period, const std::string& folder, int sub,
             int file, int recNo, int nCnt, const std::string& lists, int netAddr, int byCnt, const std::string& refs,
             int dbIdx, uint32_t unit) {
        std::string quoted;
        // In an SQL literal the backslash is an escape character. Without the doubling, a folder
        // that ends in a backslash would swallow the closing quote.
        for (char c : folder) quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
        Exec("INSERT INTO AUTOLOGD VALUES (0, '" + name + "', " + std::to_string(type) + ", " + std::to_string(dummy) +
             ", " + std::to_string(logType) + ", " + std::to_string(period) + ", '" + quoted + "', " +
             std::to_string(sub) + ", " + std::to_string(file) + ", '', 0,0,0,0,0,0,0,0,0,0, " + std::to_string(recNo) +
             ", " + std::to_string(nCnt) + ", " + lists + ", " + std::to_string(netAddr) + ", " +
             std::to_string(byCnt) + ", " + refs + ", " + std::to_string(dbIdx) + ", 0, 0, 0, 0, " +
             std::to_string(unit) + ")");
    }

    // ---- first generation: gateway 00n:125, controller 002:010 ----
    void Gen1Log(int net, int logNo, const std::string& logName) {
        // Stores the head row of a gateway log and two parameter rows, 5 and 6, with a start time
        // of 0; the samples come from Gen1Row. The address is built by putting 00 before the
        // number, so net must have a single digit.
        const std::string zra = "'00" + std::to_string(net) + ":125'";
        Exec("INSERT INTO ZRLOG (byRecType, szZRASysAdr, wLogNo, szZRCSysAdr, byLogType, lStartTime, lDelTime, "
             "u_LogStmDat_szZRAIdCode, u_LogStmDat_szZRCIdCode, u_LogStmDat_szLogName) VALUES (0, " +
             zra + ", " + std::to_string(logNo) + ", '002:010', 2, 0, 1, 'GATEWAY" + std::to_string(net) +
             "', 'CASE 7', '" + logName + "')");
        for (int par : {5, 6})
            Exec("INSERT INTO ZRLOG (byRecType, szZRASysAdr, wLogNo, szZRCSysAdr, iBlockType, iBlockNo, iParNo, "
                 "byLogType, lStartTime, lDelTime, u_LogStmDat_szZRAIdCode, u_ParStmDat_byParType, "
                 "u_ParStmDat_szParText, u_ParStmDat_szParDefText) VALUES (1, " +
                 zra + ", " + std::to_string(logNo) + ", '002:010', 4, 1, " + std::to_string(par) + ", 2, 0, 1, '', 1, '" +
                 (par == 5 ? "Air temp top" : "Air temp bottom") + "', 'Temp" + std::to_string(par) + "')");
    }
    // Stores the samples of one parameter in one row. They are an hour apart, so value i belongs
    // to start + i * 3600, and no single sample carries a time of its own.
    void Gen1Row(int net, int logNo, int par, int64_t start, const std::vector<float>& values) {
        Exec("INSERT INTO ZRLOG_00" + std::to_string(net) +
             " (byRecType, szZRASysAdr, wLogNo, szZRCSysAdr, iBlockType, iBlockNo, iParNo, byLogType, lStartTime, "
             "lDelTime, u_LogStmDat_szZRAIdCode, u_LogDat_byMaxIdxUsed, u_LogDat_wLogInterval, u_LogDat_flDataTab) "
             "VALUES (1, '00" +
             std::to_string(net) + ":125', " + std::to_string(logNo) + ", '002:010', 4, 1, " + std::to_string(par) +
             ", 2, " + std::to_string(start) + ", 1, '', " + std::to_string(values.size()) + ", " +
             std::to_string(kStep) + ", " + Hex(values) + ")");
    }
    // Renders what the export should write for a log made by Gen1Log: the padded name, the titles,
    // one line per parameter and the data lines. Parameters 5 and 6 become the columns [01] and
    // [02], hence par - 4.
    std::string Gen1Block(int net, int logNo, const std::string& logName, const std::string& lines) {
        std::string b = Pad(logName, 31) + "\r\n\r\n" + Titles();
        for (int par : {5, 6})
            b += "[0" + std::to_string(par - 4) + "] " + logName + ",00" + std::to_string(net) + ":125,002:010," +
                 Pad("GATEWAY" + std::to_string(net), 17) + "," + Pad("CASE 7", 17) + "," +
                 Pad(par == 5 ? "Air temp top" : "Air temp bottom", 20) + "," + Pad("Temp" + std::to_string(par), 20) +
                 "," + std::to_string(logNo) + ",2,4,1," + std::to_string(par) + ",1\r\n";
        return b + "\r\n      Date/Time    ,[01],[02],\r\n" + lines + "\r\n";
    }

    // ---- second generation: unit 02.003.004.0005, log group g ----
    void Gen2Log(int group) {
        // Stores a unit log with the probes 11 and 12. Both parameter texts contain a comma, which
        // is also the separator of the file; Gen2Block expects a colon in its place, since a comma
        // kept there would shift the cells after it.
        const std::string u = std::to_string(kUnit), g = std::to_string(group);
        Exec("INSERT INTO ZR2LOGDF (byRecType, uVirAddr, wLogGrp, byLogType, u_StmDat_szSiteName, u_StmDat_szDeviceName, "
             "u_StmDat_szLogGrpName, u_StmDat_lLogInterval) VALUES (0, " +
             u + ", " + g + ", 1, 'Site A', 'Device 9', 'Group " + g + "', " + std::to_string(kStep) + ")");
        Exec("INSERT INTO ZR2LOG (byRecType, uVirAddr, wLogGrp, wLogProbe, wLogDid, wCid, wVid, byLogType, lStartTime, "
             "lDelTime, u_ParStmDat_byParType, u_ParStmDat_szParText, u_ParStmDat_szParDefText) VALUES (1, " +
             u + ", " + g + ", 11, " + std::to_string(0x2C05) + ", 3, 4, 1, 0, 1, 2, 'Suction, pressure', 'P0'), (1, " +
             u + ", " + g + ", 12, 3, 3, 4, 1, 0, 1, 2, 'Temp, case', 'T1')");
    }
    // Like Gen1Row for a unit log, but the row also holds the time of its last sample in lDelTime:
    // three values end at start + 7200. The index field is 100 however few values there are, so
    // the real end of a short row is seen from the time.
    void Gen2Row(int group, int probe, int64_t start, const std::vector<float>& values) {
        Exec("INSERT INTO ZR2LOG_" + std::to_string(kUnit) +
             " (byRecType, uVirAddr, wLogGrp, wLogProbe, byLogType, lStartTime, lDelTime, u_LogDat_byMaxIdxUsed, "
             "u_LogDat_wLogInterval, u_LogDat_flDataTab) VALUES (1, " +
             std::to_string(kUnit) + ", " + std::to_string(group) + ", " + std::to_string(probe) + ", 1, " +
             std::to_string(start) + ", " + std::to_string(start + kStep * int64_t(values.size() - 1)) + ", 100, " +
             std::to_string(kStep) + ", " + Hex(values) + ")");
    }
    // Renders the expected block of a log made by Gen2Log. The two lines differ in the second
    // address, the texts and the probe number; the name is padded to 31 characters as the title
    // but to 20 in the parameter lines.
    std::string Gen2Block(int group, const std::string& lines) {
        const std::string name = Pad("Group " + std::to_string(group), 20), g = std::to_string(group);
        std::string b = Pad("Group " + g, 31) + "\r\n\r\n" + Titles();
        b += "[01] " + name + ",02.003.004.0005,02.003.004.1005," + Pad("Site A", 17) + "," + Pad("Device 9", 17) + "," +
             Pad("Suction: pressure", 20) + "," + Pad("P0", 20) + "," + g + ",1,3,4,11,2\r\n";
        b += "[02] " + name + ",02.003.004.0005,02.003.004.0003," + Pad("Site A", 17) + "," + Pad("Device 9", 17) + "," +
             Pad("Temp: case", 20) + "," + Pad("T1", 20) + "," + g + ",1,3,4,12,2\r\n";
        return b + "\r\n      Date/Time    ,[01],[02],\r\n" + lines + "\r\n";
    }
    static std::string Titles() {
        return "Log name,ZRA system addr.,ZRC system addr.,ZRA ID code,ZRC ID code,Default text,Custom text,Log no.,"
               "Log type,Block type,Block no.,Par. no.,Par. type,\r\n";
    }

    // Samples of a log around a period: the last before the start reaches
    // it, the next begins an hour before the end (at the end for an hour).
    // Each value is its distance from the start in hours.
    struct Rows {
        // The samples come in two stored rows with a gap between them when the period is long, so
        // the export has to join rows and skip what lies outside the period.
        int64_t start1;
        std::vector<float> v1;
        int64_t start2;
        std::vector<float> v2;
        std::string lines;  // what the export shows of them
    };
    // For a day the first row holds -2, -1 and 0 and the second 23, 24 and 25; the file should
    // show 0, 23 and 24. The samples outside the period are there to be left out. For an hour the
    // second row starts at the end itself with 1 and 2, and 0 and 1 are shown.
    static Rows AroundPeriod(const Period& p) {
        Rows r;
        auto v = [&](int64_t t) { return static_cast<float>((t - p.start) / kStep); };
        r.start1 = p.start - 2 * kStep;
        r.v1 = {v(r.start1), v(r.start1 + kStep), v(p.start)};
        r.start2 = p.end - p.start > kStep ? p.end - kStep : p.end;
        for (int64_t t = r.start2; t <= p.end + kStep; t += kStep) r.v2.push_back(v(t));
        char cell[32];
        // The set keeps the times in order and merges equal ones: for an hour, start2 and the end
        // are the same moment and must give one line, not two.
        for (int64_t t : std::set<int64_t>{p.start, r.start2, p.end}) {
            // Both cells show the same number because the tests store the same samples for both
            // parameters of a log.
            std::snprintf(cell, sizeof cell, "%.1f,%.1f,", v(t), v(t));
            r.lines += Line(static_cast<uint32_t>(t), cell);
        }
        return r;
    }

    // Exports one definition on the caller's thread and returns the result field of the request.
    // The return value of the call itself is expected to be 0 even when the export fails, so
    // failure shows in the result alone.
    int16_t Run(const std::string& name, TaskrunWindows& w, const char* text = "carried") {
        AutoLogExportRequest request{};
        std::snprintf(request.szAutoLogName, sizeof request.szAutoLogName, "%s", name.c_str());
        std::snprintf(request.text, sizeof request.text, "%s", text);
        // No test expects 777, so a result that the export never wrote is noticed.
        request.result = 777;
        g_inCall = true;
        EXPECT_EQ(ZRMExportAutoLOG(&request, w.main, kTaskrun, w.exportWindow, kTaskrun, nullptr), 0);
        g_inCall = false;
        // The text member is the caller's own, and the export must hand it back unchanged.
        EXPECT_STREQ(request.text, text);
        return request.result;
    }

    std::string config_;
};

}  // namespace

// Exports a gateway log and a unit log for each of the five periods. The windows are shared by all
// ten runs, so anything a run leaves behind would disturb the next.
TEST_F(AutoExportTest, TwoDefinitionsOfEachPeriodKindWrittenByteForByte) {
    const char* kinds[] = {"HOUR", "DAY", "WEEK", "MONTH", "YEAR"};
    TaskrunWindows w;
    for (int code = 0; code <= 4; ++code) {
        SCOPED_TRACE(kinds[code]);
        const Period p = PeriodNow(code);
        const Rows r = AroundPeriod(p);
        // A log number of its own for each period, 10 to 14, keeps the samples stored for earlier
        // periods out of the later files.
        const int log = 10 + code;
        Gen1Log(1, log, "Cold room " + std::to_string(log));
        Gen2Log(log);
        for (int par : {5, 6}) {
            Gen1Row(1, log, par, r.start1, r.v1);
            Gen1Row(1, log, par, r.start2, r.v2);
        }
        for (int probe : {11, 12}) {
            Gen2Row(log, probe, r.start1, r.v1);
            Gen2Row(log, probe, r.start2, r.v2);
        }
        // Gateway logs by reference, named by the network; unit logs by
        // reference, named by the unit's address.
        const std::string gen1 = std::string("GW_") + kinds[code], gen2 = std::string("UNIT_") + kinds[code];
        const std::string folder = Out(kinds[code]);
        Basis(gen1, code, folder, 0, 1, 2);
        // The controller 002:010 is stored as 2 * 128 + 10 = 266. The net address 1 is what names
        // the file 001.csv.
        RefRow(gen1, 2, 1, 0, 0, {{2 * 128 + 10, uint16_t(log), 2, {{4, 1, 5}, {4, 1, 6}}}}, 1);
        Basis(gen2, code, folder, 0, 1, 13);
        // 0x2C05 is the wLogDid that Gen2Log gives its first parameter. The net address is 0 here,
        // and the file name comes from the first three parts of kUnit.
        RefRow(gen2, 2, 0, 1, kUnit, {{0x2C05, uint16_t(log), 2, {{3, 4, 11}, {3, 4, 12}}}}, 1);

        EXPECT_EQ(Run(gen1, w), 14);
        EXPECT_EQ(ReadFile(folder + "/001.csv"), WithHeader(21, Gen1Block(1, log, "Cold room " + std::to_string(log),
                                                                          r.lines)));
        EXPECT_EQ(Run(gen2, w), 14);
        EXPECT_EQ(ReadFile(folder + "/02-003-004.csv"), WithHeader(23, Gen2Block(log, r.lines)));
        // Exactly the two finished files may be in the folder; a leftover work file would raise
        // the count.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2);
    }
    // The export window showed the kilobytes; no exporter is left.
    ASSERT_FALSE(g_countsShown.empty());
    EXPECT_EQ(g_countsShown.back(), "0");
    EXPECT_EQ(zrexport::State().currentExporter, nullptr);
    EXPECT_EQ(zrexport::State().exportFinished.load(), 1);
}

// File name kind 2 is the bare date, so all four reference rows and the two files already there
// want the same name. The new files must move on to the next free number, and the old ones must
// keep their content.
TEST_F(AutoExportTest, CollisionsGetFreshNamesAndEachFileItsOwnKind) {
    const Period p = PeriodNow(1);
    const Rows r = AroundPeriod(p);
    Gen1Log(1, 3, "Cold room");
    Gen2Log(7);
    for (int par : {5, 6}) Gen1Row(1, 3, par, r.start1, r.v1);
    for (int probe : {11, 12}) Gen2Row(7, probe, r.start1, r.v1);
    const std::string folder = Out("mix");
    // Four export rows, all named by the date alone; two earlier files of that name.
    Basis("MIX", 1, folder + "\\", 0, 2, 13);
    // The rows run in the order of the number given last, 1 to 4, which is how each is matched to
    // its file below, from _2 to _5.
    RefRow("MIX", 2, 1, 0, 0, {{2 * 128 + 10, 3, 2, {{4, 1, 5}, {4, 1, 6}}}}, 1);
    RefRow("MIX", 2, 2, 1, kUnit, {{0x2C05, 7, 2, {{3, 4, 11}, {3, 4, 12}}}}, 2);
    RefRow("MIX", 2, 2, 1, kUnit, {{0x2C05, 7, 1, {{3, 4, 12}}}}, 3);
    // The index 2 before the unit address makes this a file of kind 25; 0 gives 21 and 1 gives 23.
    // The kind has to follow the row, since all four share one basis row.
    RefRow("MIX", 2, 3, 2, kUnit, {{0x2C05, 7, 1, {{3, 4, 11}}}}, 4);
    std::filesystem::create_directories(folder);
    const std::string day = Today();
    std::ofstream(folder + "/" + day + ".csv") << "earlier";
    std::ofstream(folder + "/" + day + "_1.csv") << "earlier too";

    TaskrunWindows w;
    EXPECT_EQ(Run("MIX", w), 14);
    EXPECT_EQ(ReadFile(folder + "/" + day + ".csv"), "earlier");
    EXPECT_EQ(ReadFile(folder + "/" + day + "_1.csv"), "earlier too");
    // The kind of each file is its own row's.
    const std::string g1 = ReadFile(folder + "/" + day + "_2.csv"), g2 = ReadFile(folder + "/" + day + "_3.csv"),
                      g3 = ReadFile(folder + "/" + day + "_4.csv"), g4 = ReadFile(folder + "/" + day + "_5.csv");
    EXPECT_EQ(g1.substr(0, 3), "21 ");
    EXPECT_NE(g1.find("Cold room"), std::string::npos);
    EXPECT_EQ(g2.substr(0, 3), "23 ");
    EXPECT_NE(g2.find("[02] "), std::string::npos);
    EXPECT_EQ(g3.substr(0, 3), "23 ");
    EXPECT_NE(g3.find("02.003.004.0003,"), std::string::npos);
    // The third row refers to probe 12 alone, so its file must have no second column.
    EXPECT_EQ(g3.find("[02] "), std::string::npos);
    EXPECT_EQ(g4.substr(0, 3), "25 ");
    // Two earlier files and four new ones.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 6);
}

// Gives one definition two rows with a gateway each and makes the first file impossible to write.
// The run still answers 14, and the second file must be complete.
TEST_F(AutoExportTest, AFileThatCannotBeWrittenCostsOnlyItsOwnRow) {
    const Period p = PeriodNow(1);
    const Rows r = AroundPeriod(p);
    Gen1Log(1, 3, "Cold room");
    Gen1Log(2, 4, "Freezer");
    for (int par : {5, 6}) {
        Gen1Row(1, 3, par, r.start1, r.v1);
        Gen1Row(2, 4, par, r.start1, r.v1);
        Gen1Row(2, 4, par, r.start2, r.v2);
    }
    // Two rows, one file each: 001.csv and 002.csv. The first cannot be
    // written (a folder stands where its work file would be made).
    const std::string folder = Out("two");
    Basis("TWO", 1, folder, 0, 1, 2);
    RefRow("TWO", 2, 1, 0, 0, {{2 * 128 + 10, 3, 2, {{4, 1, 5}, {4, 1, 6}}}}, 1);
    RefRow("TWO", 2, 2, 0, 0, {{2 * 128 + 10, 4, 2, {{4, 1, 5}, {4, 1, 6}}}}, 2);
    // The export writes into a work file named after the target and the process id. A folder of
    // that name makes opening it fail, even for a user whom file permissions would not stop.
    const std::string blocked = folder + "/001.csv." + std::to_string(getpid()) + ".part";
    std::filesystem::create_directories(blocked);
    TaskrunWindows w;
    EXPECT_EQ(Run("TWO", w), 14);
    EXPECT_FALSE(std::filesystem::exists(folder + "/001.csv"));
    EXPECT_EQ(ReadFile(folder + "/002.csv"), WithHeader(21, Gen1Block(2, 4, "Freezer", r.lines)));
}

// Exports logs through named lists. The entries of the gateway list are mixed on purpose: gateway
// 2, then 1 twice, then 2 again, so the export has to gather the columns of each log by itself.
TEST_F(AutoExportTest, LogListsOfBothGenerations) {
    const Period p = PeriodNow(0);
    const Rows r = AroundPeriod(p);
    // A gateway list whose later gateway's entry stands first: both logs are exported.
    Gen1Log(1, 3, "Cold room");
    Gen1Log(2, 4, "Freezer");
    for (int par : {5, 6}) {
        Gen1Row(1, 3, par, r.start1, r.v1);
        Gen1Row(2, 4, par, r.start1, r.v1);
    }
    Exec("INSERT INTO ZRLIST_ZRLOGLST VALUES ('GWLIST', 2, 2, 0, 'Cold rooms', 4, 0, 0)");
    auto entry = [&](int index, int net, int logNo, int par) {
        Exec("INSERT INTO ZRLIST_ZRLOGLST_PARADR VALUES ('GWLIST', " + std::to_string(index) + ", 2, 2, 0, '00" +
             std::to_string(net) + ":125', 0, 2, " + std::to_string(logNo) + ", '002:010', 4, 1, " +
             std::to_string(par) + ", 0)");
    };
    // The order of these four entries matters: entry 0 belongs to gateway 2, and the finished file
    // is called 002.csv although gateway 1 comes first inside it.
    entry(0, 2, 4, 5);
    entry(1, 1, 3, 5);
    entry(2, 1, 3, 6);
    entry(3, 2, 4, 6);
    // A unit list of one log with two columns.
    Gen2Log(7);
    for (int probe : {11, 12}) Gen2Row(7, probe, r.start1, r.v1);
    Exec("INSERT INTO ZRLIST_ZRLOGLST VALUES ('UNITLIST', 3, 3, 1, 'Suction', 2, 0, 0)");
    for (int probe : {11, 12})
        Exec("INSERT INTO ZRLIST_ZRLOGLST_PARADR VALUES ('UNITLIST', " + std::to_string(probe - 11) + ", 3, 3, 1, '', " +
             std::to_string(kUnit) + ", 1, 7, '', 0, 0, " + std::to_string(probe) + ", 0)");
    const std::string folder = Out("lists");
    Basis("GWL", 0, folder, 0, 1, 2);
    ListRow("GWL", 1, {"GWLIST"}, 0);
    Basis("UL", 0, folder, 0, 1, 13);
    ListRow("UL", 1, {"UNITLIST"}, 1);
    TaskrunWindows w;
    EXPECT_EQ(Run("GWL", w), 14);
    EXPECT_EQ(Run("UL", w), 14);

    // The gateway list: one block, its logs one after the other, by gateway.
    const std::string title = Pad("GWLIST,Cold rooms", 31) + "\r\n\r\n";
    // Renders one log of the gateway list. The list's title is repeated before each log, in place
    // of the log's own name. The single data line is the sample at the start of the hour, whose
    // value is 0.
    auto logOf = [&](int net, int logNo, const std::string& name) {
        std::string b = title + Titles();
        for (int par : {5, 6})
            b += "[0" + std::to_string(par - 4) + "] " + name + ",00" + std::to_string(net) + ":125,002:010," +
                 Pad("GATEWAY" + std::to_string(net), 17) + "," + Pad("CASE 7", 17) + "," +
                 Pad(par == 5 ? "Air temp top" : "Air temp bottom", 20) + "," + Pad("Temp" + std::to_string(par), 20) +
                 "," + std::to_string(logNo) + ",2,4,1," + std::to_string(par) + ",1\r\n";
        return b + "\r\n      Date/Time    ,[01],[02],\r\n" + Line(uint32_t(p.start), "0.0,0.0,") + "\r\n";
    };
    EXPECT_EQ(ReadFile(folder + "/002.csv"), WithHeader(21, logOf(1, 3, "Cold room") + logOf(2, 4, "Freezer")));
    // The unit list: its title heads the block.
    std::string unit = Gen2Block(7, Line(uint32_t(p.start), "0.0,0.0,"));
    // Both titles are padded to 31 characters, so the list's title replaces the group's without
    // moving the rest.
    unit.replace(0, 31, Pad("UNITLIST,Suction", 31));
    EXPECT_EQ(ReadFile(folder + "/02-003-004.csv"), WithHeader(23, unit));
}

// Stores counts far larger than the data behind them. The export must stop at what a row can hold
// and still produce the columns that are really there.
TEST_F(AutoExportTest, CountsBeyondTheRowsAreClampedAndBadRowsWriteNothing) {
    const Period p = PeriodNow(1);
    const Rows r = AroundPeriod(p);
    Gen2Log(7);
    for (int probe : {11, 12}) Gen2Row(7, probe, r.start1, r.v1);
    const std::string folder = Out("clamped");
    // A reference count of 600 over one entry whose parameter count is 200;
    // a list count of 1000 over one name; a row before any basis row.
    Row("CLAMP", 1, 0, 0, 0, "", 0, 0, 1, 1000, HexBytes(std::vector<uint8_t>(21, 0)), 0, 0, "''", 1, 0);
    Basis("CLAMP", 1, folder, 0, 2, 13);
    // A reference has room for thirteen triples, so a count of 200 would run on past the entry if
    // it were believed; the same holds for 600 references over a blob of 161 bytes.
    Ref big{0x2C05, 7, 200, {{3, 4, 11}, {3, 4, 12}}};
    RefRow("CLAMP", 2, 0, 1, kUnit, {big}, 1, 600);
    TaskrunWindows w;
    EXPECT_EQ(Run("CLAMP", w), 14);
    // The list row's one name finds no list: its file holds the header alone.
    EXPECT_EQ(ReadFile(folder + "/" + Today() + ".csv"), "23 00000000000\r\n");
    const std::string file = ReadFile(folder + "/" + Today() + "_1.csv");
    EXPECT_EQ(file.substr(0, 3), "23 ");
    EXPECT_NE(file.find("[01] "), std::string::npos);
    EXPECT_NE(file.find("[02] "), std::string::npos);
    EXPECT_NE(file.find(Line(uint32_t(p.start), "0.0,0.0,")), std::string::npos);

    // Rows before any basis row cannot be named: they write nothing and answer -1.
    RefRow("NOBASIS", 2, 0, 1, kUnit, {big}, 1);
    // Without a basis row there is neither folder nor period. The answer -1 sets this case apart
    // from the unknown name below, which finds nothing to do and answers 0.
    EXPECT_EQ(Run("NOBASIS", w), -1);
    // An unknown name: no rows, no file, 0.
    EXPECT_EQ(Run("NO SUCH EXPORT", w), 0);
    // The two files of the first run; neither of the later runs may add one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2);
}

// Lets another thread send messages to the owner window during a long export. Each SendMessage
// blocks until the window's thread serves it, so an export that merely waited for its worker would
// leave the sender hanging.
TEST_F(AutoExportTest, TheCallerAnswersItsWindowsWhileItWaitsAndTheIconTurns) {
    // A year of hourly samples in two columns, so the run takes a while.
    const Period p = PeriodNow(4);
    Gen2Log(7);
    std::vector<float> v(100);
    // Each row holds 100 hourly samples, and the next begins where it ends. For a year of 8760
    // hours that makes 88 rows per probe, and the value of each sample is its hour counted from
    // the start.
    for (int64_t s = p.start; s <= p.end; s += 100 * kStep) {
        for (int i = 0; i < 100; ++i) v[i] = float((s - p.start) / kStep + i);
        for (int probe : {11, 12}) Gen2Row(7, probe, s, v);
    }
    const std::string folder = Out("year");
    const std::string name(30, 'Y');  // a name of 30 characters is used whole
    Basis(name, 4, folder, 0, 1, 13);
    RefRow(name, 2, 0, 1, kUnit, {{0x2C05, 7, 2, {{3, 4, 11}, {3, 4, 12}}}}, 1);

    TaskrunWindows w;
    HWND owner = w.main;
    std::atomic<bool> stop{false};
    // Counts the answers the sender received. The test waits for the first one before it starts
    // the export, so the sender is known to be at work by then.
    std::atomic<int> answers{0};
    // Another program's thread sends to the owner all the while.
    std::thread sender([&] {
        while (!stop.load()) {
            if (SendMessage(owner, WM_APP + 1, 0, 0) == 42) ++answers;
        }
    });
    while (answers.load() == 0) zrm::serve_sent_messages();
    // Cleared just before the run, so that only answers given during it are counted.
    g_answeredInCall = 0;
    g_askManual = true;
    EXPECT_EQ(Run(name, w), 14);
    // Only one export runs at a time in a process: the manual one is refused.
    EXPECT_EQ(g_manualAnswer.load(), 1);
    // The sender may be blocked in a send and cannot see the flag until that message is answered.
    // Joining at once could therefore wait forever, so messages are served first.
    stop = true;
    while (sender.joinable()) {
        zrm::serve_sent_messages();
        if (answers.load() > 0 && stop.load()) {
            // The sender's last send is answered here, then it ends.
            for (int i = 0; i < 100; ++i) zrm::serve_sent_messages();
            sender.join();
        }
    }
    EXPECT_GT(g_answeredInCall.load(), 0);
    const std::string file = ReadFile(folder + "/02-003-004.csv");
    EXPECT_EQ(file.substr(0, 3), "23 ");
    // The last sample of the year has the number of hours in the year as its value, 8760.0 or
    // 8784.0 in a leap year. Finding it at the end time shows that the long run was not cut short.
    const std::string last = std::to_string((p.end - p.start) / kStep) + ".0,";
    EXPECT_NE(file.find(Line(uint32_t(p.end), last + last)), std::string::npos);
    // The first picture while the run works, the second after it; so for every run.
    bool running = false;
    for (const std::string& icon : g_iconsSeen) running = running || icon == "TASKRUN1";
    EXPECT_TRUE(running);
    EXPECT_EQ(zrm::icon_resource_name(reinterpret_cast<HICON>(GetClassLongPtr(owner, GCL_HICONSM))), "TASKRUN2");
    // A run without any rows must leave the second icon too, not the one that stands for a run in
    // progress.
    EXPECT_EQ(Run("NO SUCH EXPORT", w), 0);
    EXPECT_EQ(zrm::icon_resource_name(reinterpret_cast<HICON>(GetClassLongPtr(owner, GCL_HICONSM))), "TASKRUN2");
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(zrexport::State().currentExporter, nullptr);
}

// Checks that a thread that cannot be created is answered with -1 in the result and leaves the
// process able to export. This happens in a child process, because the memory limit and the
// default stack size hold for the whole process.
TEST_F(AutoExportTest, AWorkerThatCannotStartAnswersFailureAndTheCallerGoesOn) {
    // Output still in the buffers would be copied by fork and could be printed twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // No room for a thread's stack: the worker cannot be had.
        long pages = 0, resident = 0;
        // The first number in statm is the size of the address space in pages; times the page size
        // it gives the bytes in use now.
        std::ifstream("/proc/self/statm") >> pages >> resident;
        const rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
        struct rlimit lim {};
        getrlimit(RLIMIT_AS, &lim);
        const rlim_t hard = lim.rlim_max;
        // Leaves 64 MiB for ordinary work, so that just the thread's stack is out of reach.
        lim.rlim_cur = now + (64u << 20);
        if (setrlimit(RLIMIT_AS, &lim) != 0) _exit(100);
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        // A default stack of 1 TiB cannot fit under the limit, so creating a thread fails every
        // time and does not depend on how full the memory happens to be.
        pthread_attr_setstacksize(&huge, size_t(1) << 40);
        if (pthread_setattr_default_np(&huge) != 0) _exit(103);
        AutoLogExportRequest request{};
        std::strcpy(request.szAutoLogName, "ANY");
        request.result = 5;
        ZRMExportAutoLOG(&request, nullptr, kTaskrun, nullptr, kTaskrun, nullptr);
        const int16_t failed = request.result;
        // The soft limit goes back up to the hard one and the stack to 8 MiB before the second
        // request, which needs its thread.
        lim.rlim_cur = hard;
        setrlimit(RLIMIT_AS, &lim);
        pthread_attr_setstacksize(&huge, size_t(8) << 20);
        pthread_setattr_default_np(&huge);
        // The exit codes tell the parent what happened: 100 and 103 for a failed preparation, 101
        // for a wrong first result, 102 for a wrong second one. _exit ends the child without
        // running the test program's own clean-up a second time.
        if (failed != -1) {
            std::fprintf(stderr, "result %d\n", failed);
            _exit(101);
        }
        // The process goes on, and the next request runs.
        request.result = 5;
        ZRMExportAutoLOG(&request, nullptr, kTaskrun, nullptr, kTaskrun, nullptr);
        // No definition has this name, so a request that really ran answers 0 in place of the
        // preset 5.
        _exit(request.result == 0 ? 0 : 102);
    }
    const int status = zrtest::WaitChild(pid, "the exporting process", 60000);
    ASSERT_NE(status, -1);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Checks the calculations with fixed times instead of the clock, so leap days, Sundays and the
// turn of the year are covered on any day the test runs.
TEST(AutoExportPeriod, PeriodsAndFileNames) {
    // The day of the week is given by hand and has to fit the date, because the week's period is
    // worked out from it.
    auto at = [](int y, int m, int d, int h, int mi, int s, int dow) {
        SYSTEMTIME t{};
        t.wYear = WORD(y), t.wMonth = WORD(m), t.wDay = WORD(d), t.wHour = WORD(h), t.wMinute = WORD(mi);
        t.wSecond = WORD(s), t.wDayOfWeek = WORD(dow);
        return t;
    };
    struct Case {
        int code;
        SYSTEMTIME now;
        int64_t start, end;
    } cases[] = {
        {0, at(2024, 5, 7, 14, 35, 10, 2), Seconds(2024, 5, 7, 13), Seconds(2024, 5, 7, 14)},
        {1, at(2024, 3, 1, 0, 5, 0, 5), Seconds(2024, 2, 29, 0), Seconds(2024, 3, 1, 0)},
        // A Sunday: the Monday six days before ends the period.
        {2, at(2024, 5, 12, 9, 0, 0, 0), Seconds(2024, 4, 29, 0), Seconds(2024, 5, 6, 0)},
        {2, at(2024, 5, 8, 9, 0, 0, 3), Seconds(2024, 4, 29, 0), Seconds(2024, 5, 6, 0)},
        {3, at(2024, 1, 20, 9, 0, 0, 6), Seconds(2023, 12, 1, 0), Seconds(2024, 1, 1, 0)},
        {3, at(2024, 7, 2, 9, 0, 0, 2), Seconds(2024, 6, 1, 0), Seconds(2024, 7, 1, 0)},
        {4, at(2024, 7, 2, 9, 0, 0, 2), Seconds(2023, 1, 1, 0), Seconds(2024, 1, 1, 0)},
    };
    for (const Case& c : cases) {
        int64_t s = 0, e = 0;
        ASSERT_TRUE(CLogExporter::ComputeExportPeriod(c.code, c.now, &s, &e)) << c.code;
        EXPECT_EQ(s, c.start) << c.code;
        EXPECT_EQ(e, c.end) << c.code;
    }
    int64_t s = 7, e = 8;
    // An unknown code is refused and must leave the caller's start as it was.
    EXPECT_FALSE(CLogExporter::ComputeExportPeriod(5, at(2024, 1, 1, 0, 0, 0, 1), &s, &e));
    EXPECT_EQ(s, 7);

    CLogExporter x;
    x.szMainFolder = "D:\\exp\\";
    x.szGatewayText = "005:125";
    x.uUnitAddr = kUnit;
    const SYSTEMTIME t = at(2024, 5, 7, 8, 9, 4, 2);
    // The expected path is the main folder, the subfolder, a backslash and the name. That is why
    // subfolder kind 0 shows two backslashes after a folder that already ends in one. File kinds 2
    // to 5 add hour, minute and second to the date step by step, and an unknown kind such as 9
    // leaves the name empty.
    struct Name {
        int sub, file;
        bool gateway;
        const char* path;
    } names[] = {
        {0, 2, true, "D:\\exp\\\\2024-05-07.csv"},
        {1, 3, true, "D:\\exp\\005\\2024-05-07 08.csv"},
        {1, 4, false, "D:\\exp\\02-003-004\\2024-05-07 08-09.csv"},
        {2, 5, false, "D:\\exp\\2024-05-07\\2024-05-07 08-09-04.csv"},
        {0, 9, true, "D:\\exp\\\\.csv"},
    };
    for (const Name& n : names) {
        // One exporter serves all cases, so each call has to replace the path of the one before.
        x.nSubFolder = int16_t(n.sub);
        x.nFileName = int16_t(n.file);
        x.NameExportFile(n.gateway, t);
        EXPECT_EQ(x.ExportTarget(), n.path);
    }
}

// The database fails one read of a file of two logs (its statement killed,
// or its connection): the file is not written and the run answers -1, as
// after a failed file write. Unharmed, the same definition gives the whole
// file and 14.
TEST_F(AutoExportTest, ADatabaseFailureHalfWayWritesNoFile) {
    const Period p = PeriodNow(1);
    const Rows r = AroundPeriod(p);
    for (int logNo : {3, 4}) {
        Gen1Log(1, logNo, "Room " + std::to_string(logNo));
        for (int par : {5, 6}) Gen1Row(1, logNo, par, r.start1, r.v1);
    }
    for (int group : {7, 8}) {
        Gen2Log(group);
        for (int probe : {11, 12}) Gen2Row(group, probe, r.start1, r.v1);
    }
    const std::string unitTable = "ZR2LOG_" + std::to_string(kUnit);
    // The statements to look for are patterns in which % matches any text and a bare _ any one
    // character, so the underscore of the table name is escaped.
    const std::string unitLike = "ZR2LOG\\_" + std::to_string(kUnit);
    Basis("GW", 1, Out("gw"), 0, 1, 2);
    // Two references in one row put both logs into one file; with a row each, the first log could
    // be finished before the second fails.
    RefRow("GW", 2, 1, 0, 0, {{2 * 128 + 10, 3, 2, {{4, 1, 5}, {4, 1, 6}}}, {2 * 128 + 10, 4, 2, {{4, 1, 5}, {4, 1, 6}}}}, 1);
    Basis("UNIT", 1, Out("unit"), 0, 1, 13);
    RefRow("UNIT", 2, 0, 1, kUnit, {{0x2C05, 7, 2, {{3, 4, 11}, {3, 4, 12}}}, {0x2C05, 8, 2, {{3, 4, 11}, {3, 4, 12}}}}, 1);
    using Kill = zrtest::DbFault::Kill;
    // Names the definition to run, the file that must not appear, and the statement, table and way
    // of breaking it.
    struct Case {
        const char* what;
        const char* definition;
        const char* file;
        std::string statement, table;
        Kill kill;
    };
    const Case cases[] = {
        {"unit log: the count", "UNIT", "unit/02-003-004.csv",
         "SELECT count(*) FROM " + unitLike + " where % wLogGrp = 7 %", unitTable, Kill::Query},
        {"unit log: the count, connection lost", "UNIT", "unit/02-003-004.csv",
         "SELECT count(*) FROM " + unitLike + " where % wLogGrp = 7 %", unitTable, Kill::Connection},
        {"unit log: the parameter lines of the second log", "UNIT", "unit/02-003-004.csv",
         "SELECT % FROM ZR2LOG %wLogGrp = 8%", "ZR2LOG", Kill::Query},
        {"gateway log: the rows", "GW", "gw/001.csv", "SELECT % FROM `ZRLOG\\_001` %wLogNo = 3%", "ZRLOG_001",
         Kill::Query},
        {"gateway log: the rows, connection lost", "GW", "gw/001.csv", "SELECT % FROM `ZRLOG\\_001` %wLogNo = 3%",
         "ZRLOG_001", Kill::Connection},
    };
    TaskrunWindows w;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fault for each case, armed before the run, since the export is to meet it in the
        // middle of its reading.
        zrtest::DbFault fault(server());
        ASSERT_TRUE(fault.arm({c.statement, c.table, c.kill})) << fault.error();
        EXPECT_EQ(Run(c.definition, w), -1);
        // The answer -1 alone would not prove that the chosen statement was the one hit; this
        // confirms that the fault took effect.
        ASSERT_TRUE(fault.wait_fired(std::chrono::seconds(30))) << fault.error();
        fault.release();
        EXPECT_FALSE(std::filesystem::exists(Out(c.file)));
        std::error_code ec;
        // The error code lets the loop pass over a folder that was never made, while anything
        // found in an existing one, a work file included, counts as a failure.
        for (const auto& e : std::filesystem::directory_iterator(Out(c.file).substr(0, Out(c.file).rfind('/')), ec))
            ADD_FAILURE() << "left behind: " << e.path();
    }
    // The same definitions with the fault gone: the earlier failures must have left nothing that
    // hinders a complete export.
    EXPECT_EQ(Run("UNIT", w), 14);
    const std::string unit = ReadFile(Out("unit/02-003-004.csv"));
    EXPECT_NE(unit.find(Pad("Group 7", 31)), std::string::npos);
    EXPECT_NE(unit.find(Pad("Group 8", 31)), std::string::npos);
    EXPECT_EQ(Run("GW", w), 14);
    const std::string gw = ReadFile(Out("gw/001.csv"));
    EXPECT_NE(gw.find("Room 3"), std::string::npos);
    EXPECT_NE(gw.find("Room 4"), std::string::npos);
}
