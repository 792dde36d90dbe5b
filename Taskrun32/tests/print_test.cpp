// The automatic log print over the real tables on a test clock: the print
// window's due rule and period, three lists of both generations printed as
// PDF (read back with pdftotext), their column groups, merged times, gaps,
// values out of range and the state kept between printouts.
#include <filesystem>
#include <set>
#include <sstream>

#include "TaskrunFixture.h"
#include "zrtest/test_zone.h"

#include <zrplatform/print.h>

#include "CommonHelpers.h"
#include "ZR2LOG.h"
#include "ZRLIST.h"

using namespace trtest;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kUnit = (2u << 26) | (3u << 18) | (4u << 10) | 5u;  // 02.003.004
constexpr int64_t kHour = 3600;
using zrtest::WallSeconds;
time_t Wall(int y, int m, int d, int h, int mi) { return WallSeconds(y, m, d, h, mi); }

std::string HexFloats(const std::vector<float>& v) {
    std::string s = "0x";
    char b[4];
    for (float f : v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&f);
        for (int i = 0; i < 4; ++i) std::snprintf(b, sizeof b, "%02x", p[i]), s += b;
    }
    return v.empty() ? "''" : s;
}

float GapValue() {
    float f;
    const uint32_t b = 0xFFFFFFFFu;
    std::memcpy(&f, &b, 4);
    return f;
}

class Print : public Server {
protected:
    void SetUp() override {
        Server::SetUp();
        UsePrinter();
        for (const char* t : {"ZRLOG", "ZR2LOG", "ZRLIST_ZRLOGLST", "ZRLIST_ZRLOGLST_PARADR"})
            ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t)) << db().error();
        for (const std::string& t : {std::string("ZRLOG_011"), "ZR2LOG_" + std::to_string(kUnit)}) {
            ASSERT_TRUE(db().exec("DROP TABLE IF EXISTS " + t));
            ASSERT_TRUE(db().exec("CREATE TABLE " + t + " LIKE " + (t[2] == '2' ? "ZR2LOG" : "ZRLOG")));
        }
        // The clock: Wednesday 2026-03-04 10:00 on the local clock (of the
        // zone the test runs in); sample times on the log tables' scale.
        zrtest::UseTestZone();
        g_now = Local(2026, 3, 4, 10, 0);
        t0_ = Wall(2026, 2, 23, 0, 0);  // the samples begin on the Monday nine days before
    }
    // The paper of "Office Laser" for the rest of this process.
    static void PaperOfPrinter1(SHORT paper) {
        char name[] = "Office Laser";
        HANDLE printer = nullptr;
        if (!OpenPrinter(name, &printer, nullptr)) return;
        DEVMODEA dm{};
        dm.dmSize = sizeof dm;
        dm.dmFields = DM_PAPERSIZE;
        dm.dmPaperSize = paper;
        DocumentProperties(nullptr, printer, name, nullptr, &dm, DM_IN_BUFFER | DM_OUT_DEFAULT);
        ClosePrinter(printer);
    }
    void TearDown() override {
        Prnt000SetDeviceSettings(nullptr);  // the landscape settings last as long as the program
        PaperOfPrinter1(DMPAPER_A4);
        Server::TearDown();
    }

    // A first-generation log of gateway 011:125, controller 002:010,
    // parameter par, sampled every step seconds from t0_ for `hours`.
    void Gen1Log(int logNo, int par, int64_t step, int hours, std::set<int> gaps = {}) {
        const std::string zra = "'011:125'";
        ASSERT_TRUE(db().exec(
            "INSERT IGNORE INTO ZRLOG (byRecType, szZRASysAdr, wLogNo, szZRCSysAdr, byLogType, lStartTime, lDelTime, "
            "u_LogStmDat_szZRAIdCode, u_LogStmDat_szZRCIdCode, u_LogStmDat_szLogName) VALUES (0, " + zra + ", " +
            std::to_string(logNo) + ", '002:010', 2, 0, 1, 'GATEWAY', 'CASE 7', 'Log')"))
            << db().error();
        ASSERT_TRUE(db().exec("INSERT INTO ZRLOG (byRecType, szZRASysAdr, wLogNo, szZRCSysAdr, iBlockType, iBlockNo, "
                              "iParNo, byLogType, lStartTime, lDelTime, u_LogStmDat_szZRAIdCode, u_ParStmDat_byParType, "
                              "u_ParStmDat_szParText, u_ParStmDat_szParDefText) VALUES (1, " + zra + ", " +
                              std::to_string(logNo) + ", '002:010', 4, 1, " + std::to_string(par) +
                              ", 2, 0, 1, '', 1, 'Temp " + std::to_string(par) + "', 'T" + std::to_string(par) + "')"))
            << db().error();
        const int samples = static_cast<int>(hours * kHour / step);
        for (int first = 0; first < samples; first += 100) {
            std::vector<float> v;
            for (int k = first; k < std::min(samples, first + 100); ++k)
                v.push_back(gaps.count(k) ? GapValue() : static_cast<float>(par * 100 + k % 100));
            const int64_t start = t0_ + first * step;
            ASSERT_TRUE(db().exec("INSERT INTO ZRLOG_011 (byRecType, szZRASysAdr, wLogNo, szZRCSysAdr, iBlockType, "
                                  "iBlockNo, iParNo, byLogType, lStartTime, lDelTime, u_LogStmDat_szZRAIdCode, "
                                  "u_LogDat_byMaxIdxUsed, u_LogDat_wLogInterval, u_LogDat_flDataTab) VALUES (1, " +
                                  zra + ", " + std::to_string(logNo) + ", '002:010', 4, 1, " + std::to_string(par) +
                                  ", 2, " + std::to_string(start) + ", 1, '', " + std::to_string(v.size()) + ", " +
                                  std::to_string(step) + ", " + HexFloats(v) + ")"))
                << db().error();
        }
    }
    // A second-generation probe of unit 02.003.004, log group 7, hourly;
    // one sample out of range.
    void Gen2Log(int probe, int hours, int hugeAt) {
        const std::string u = std::to_string(kUnit);
        ASSERT_TRUE(db().exec("INSERT INTO ZR2LOG (byRecType, uVirAddr, wLogGrp, wLogProbe, wLogDid, wCid, wVid, "
                              "byLogType, lStartTime, lDelTime, u_ParStmDat_byParType, u_ParStmDat_szParText, "
                              "u_ParStmDat_szParDefText) VALUES (1, " + u + ", 7, " + std::to_string(probe) +
                              ", 3, 3, 4, 1, 0, 1, 2, 'Suction', 'P0')"))
            << db().error();
        for (int first = 0; first < hours; first += 100) {
            std::vector<float> v;
            for (int k = first; k < std::min(hours, first + 100); ++k)
                v.push_back(k == hugeAt ? 1e8f : static_cast<float>(k % 100) / 10.0f);
            ASSERT_TRUE(db().exec("INSERT INTO ZR2LOG_" + u + " (byRecType, uVirAddr, wLogGrp, wLogProbe, byLogType, "
                                  "lStartTime, lDelTime, u_LogDat_byMaxIdxUsed, u_LogDat_wLogInterval, "
                                  "u_LogDat_flDataTab) VALUES (1, " + u + ", 7, " + std::to_string(probe) + ", 1, " +
                                  std::to_string(t0_ + first * kHour) + ", 1, " + std::to_string(v.size()) + ", 3600, " +
                                  HexFloats(v) + ")"))
                << db().error();
        }
    }
    void List(const char* name, int16_t mode, std::vector<ZRLIST_ENTRY> entries, const char* title = "") {
        ZRLIST l{};
        std::snprintf(l.szLogLstName, sizeof l.szLogLstName, "%s", name);
        std::snprintf(l.szLogLstTitle, sizeof l.szLogLstTitle, "%s", title);
        l.u_iMode = mode;
        l.byCnt = static_cast<uint8_t>(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) l.entries[i] = entries[i];
        l.bAutoPrint = 1;
        ASSERT_EQ(DbInsertC("ZRLIST", 0, &l, sizeof l), 0);
    }
    static ZRLIST_ENTRY Gen1Entry(int logNo, int par) {
        ZRLIST_ENTRY e{};
        std::strcpy(e.u_szZRASysAdr, "011:125");
        e.byLogType = 2;
        e.wLogNo = static_cast<uint16_t>(logNo);
        std::strcpy(e.szZRCSysAdr, "002:010");
        e.iBlockType = 4;
        e.iBlockNo = 1;
        e.iParNo = static_cast<int16_t>(par);
        return e;
    }
    static ZRLIST_ENTRY Gen2Entry(int probe) {
        ZRLIST_ENTRY e{};
        e.u_uVirAddr = kUnit;
        e.byLogType = 1;
        e.wLogNo = 7;
        e.iBlockType = 3;
        e.iBlockNo = 4;
        e.iParNo = static_cast<int16_t>(probe);
        return e;
    }
    static void Schedule(int frequency, int time, int day = 0) {
        const char* tesk = TeskIniFile();
        WritePrivateProfileString("Histview", "iFrequency", std::to_string(frequency).c_str(), tesk);
        WritePrivateProfileString("Histview", "iTime", std::to_string(time).c_str(), tesk);
        WritePrivateProfileString("Histview", "iDay", std::to_string(day).c_str(), tesk);
    }
    static std::string Ini(const char* file, const char* section, const char* key) {
        char b[200] = {};
        GetPrivateProfileString(section, key, "<none>", b, sizeof b, GetINIFullPath(file));
        return b;
    }
    // One service tick and the print it starts; the jobs printed since.
    std::vector<zrm::print::Job> TickJobs() {
        const size_t before = zrm::print::jobs().size();
        Taskrun002TimerFunc(Tr().mainWindow, WM_TIMER, kServiceTimer, 0);
        // The tick goes on to the print window as posted steps (tick, check,
        // run): none of them waiting and no print running is the tick's end.
        const auto served = [] {
            MSG m;
            return !Tr().printBusy && !PeekMessage(&m, Tr().printWindow, TR_PRINT_TICK, TR_PRINT_RUN, PM_NOREMOVE);
        };
        EXPECT_TRUE(WaitFor(served, 30000)) << "the print tick not over in 30 s";
        const auto all = zrm::print::jobs();
        return std::vector<zrm::print::Job>(all.begin() + static_cast<long>(before), all.end());
    }
    std::string PdfText(const zrm::print::Job& job) {
        const std::string out = session().root() + "/job.txt";
        EXPECT_EQ(std::system(("pdftotext -layout '" + job.pdf + "' '" + out + "'").c_str()), 0);
        std::ifstream in(out);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::vector<std::string> Lines(const zrm::print::Job& job) {
        std::vector<std::string> out;
        for (const auto& page : job.pages) out.insert(out.end(), page.begin(), page.end());
        return out;
    }
    static size_t Count(const std::vector<std::string>& lines, const std::string& part) {
        size_t n = 0;
        for (const auto& l : lines) n += l.find(part) != std::string::npos;
        return n;
    }

    int64_t t0_ = 0;
};

TEST_F(Print, ThreeListsOverADayAndAWeek) {
    // List COLD: two logs, hourly and every 30 minutes, one gap; list MANY:
    // 13 columns (two groups on the page); list UNIT: a second-generation
    // probe with a value out of range.
    Gen1Log(1, 5, kHour, 240);
    // Gaps at 2026-03-03 01:00 and at 23:30, the day's last sample.
    Gen1Log(2, 6, kHour / 2, 240, {2 * (8 * 24 + 1), 2 * (8 * 24 + 23) + 1});
    for (int par = 20; par < 33; ++par) Gen1Log(3, par, kHour, 240);
    Gen2Log(11, 240, 8 * 24 + 23);  // out of range at 2026-03-03 23:00, the day's last
    List("COLD", 2, {Gen1Entry(1, 5), Gen1Entry(2, 6)}, "Cold rooms");
    std::vector<ZRLIST_ENTRY> many;
    for (int par = 20; par < 33; ++par) many.push_back(Gen1Entry(3, par));
    List("MANY", 2, many);
    List("UNIT", 259, {Gen2Entry(11)});
    Schedule(1, 6 * 60);  // daily at 06:00
    Activate();
    Tr().pageChars = 100;  // a page of 100 characters: nine columns a group

    // The first tick after the windows: yesterday's print is due at once.
    auto jobs = TickJobs();
    ASSERT_EQ(jobs.size(), 2u);  // the first generation's lists, then the second's
    EXPECT_EQ(Ini("TESK.INI", "TASKRUN", "szLastPrintTime"), "2026.03.04 06:00");
    std::vector<std::string> l = Lines(jobs[0]);
    const std::string pdf = PdfText(jobs[0]);
    // Period 2026-03-03 00:00 to 2026-03-04 00:00; COLD merges its two logs:
    // hourly rows with both values, half hours with one.
    EXPECT_EQ(Count(l, "Automatic Log Printout (Printed Daily)"), Count(l, "Page"));
    EXPECT_NE(pdf.find("Cold rooms"), std::string::npos);
    char head[128];
    std::snprintf(head, sizeof head, "%-31s  2026-03-03 00:00:00 -> 2026-03-04 00:00:00", "Cold rooms");
    EXPECT_EQ(Count(l, head), 1u);
    EXPECT_EQ(Count(l, "[01] 002:010 CASE 7"), 2u);  // COLD and MANY
    EXPECT_EQ(Count(l, "Temp 5"), 1u);
    const int d = 8 * 24;  // index of 2026-03-03 00:00 in the hourly logs
    char row[128];
    std::snprintf(row, sizeof row, "2026-03-03 00:00:00%9.1f%9.1f", 500.0 + d % 100, 600.0 + (2 * d) % 100);
    EXPECT_EQ(Count(l, row), 1u) << row;
    std::snprintf(row, sizeof row, "2026-03-03 00:30:00         %9.1f", 600.0 + (2 * d + 1) % 100);
    EXPECT_EQ(Count(l, row), 1u) << row;
    // The gap at 2026-03-03 01:00 leaves its cell empty, and its row prints once.
    std::snprintf(row, sizeof row, "2026-03-03 01:00:00%9.1f         ", 500.0 + (d + 1) % 100);
    EXPECT_EQ(Count(l, row), 1u) << row;
    EXPECT_EQ(Count(l, "2026-03-03 01:00:00"), 3u);  // COLD and both groups of MANY
    // MANY: two column groups, [01]-[09] and [10]-[13], each with its legend.
    EXPECT_EQ(Count(l, "[09] 002:010"), 1u);
    EXPECT_EQ(Count(l, "[13] 002:010"), 1u);
    EXPECT_EQ(Count(l, "     [10]     [11]     [12]     [13]"), 1u);
    EXPECT_NE(pdf.find("[13]"), std::string::npos);
    // Each group's rows fit the page: the last column's values are on it.
    std::snprintf(row, sizeof row, "%.1f", 2800.0 + d % 100);
    EXPECT_NE(pdf.find(row), std::string::npos) << row;
    std::snprintf(row, sizeof row, "%.1f", 3200.0 + d % 100);
    EXPECT_NE(pdf.find(row), std::string::npos) << row;
    // The second generation: 8.1f cells, the out-of-range value as stars.
    const std::vector<std::string> u = Lines(jobs[1]);
    EXPECT_EQ(Count(u, "[01] 02.003.004:007"), 1u);
    EXPECT_EQ(Count(u, "2026-03-03 23:00:00 ********"), 1u);
    EXPECT_NE(PdfText(jobs[1]).find("********"), std::string::npos);
    // The state words: the last sample time each column printed as a
    // number; a gap (COLD's 23:30, whose row has no value and is not
    // printed) and stars (UNIT's 23:00) do not move them.
    EXPECT_EQ(Count(l, "2026-03-03 23:30:00"), 0u);
    const int64_t day2 = Wall(2026, 3, 4, 0, 0);
    char words[64];
    std::snprintf(words, sizeof words, "%lx,%lx,0,0,0,0,0,0,0,0,0,0,0", (unsigned long)(day2 - kHour),
                  (unsigned long)(day2 - kHour));
    EXPECT_EQ(Ini("TASKRUN.INI", "TASKRUN", "COLD"), words);
    std::snprintf(words, sizeof words, "%lx,0,0,0,0,0,0,0,0,0,0,0,0", (unsigned long)(day2 - 2 * kHour));
    EXPECT_EQ(Ini("TASKRUN.INI", "TASKRUN", "UNIT"), words);

    // Later the same day nothing is due; the next day prints that day only.
    g_now += 12 * kHour;
    EXPECT_TRUE(TickJobs().empty());
    g_now = Local(2026, 3, 5, 6, 1);
    jobs = TickJobs();
    ASSERT_EQ(jobs.size(), 2u);
    l = Lines(jobs[0]);
    EXPECT_EQ(Count(l, "2026-03-03 23:"), 0u);  // no number printed twice
    // UNIT's stars did not move its word: the next printout shows them again.
    EXPECT_EQ(Count(Lines(jobs[1]), "2026-03-03 23:00:00 ********"), 1u);
    size_t midnight = 0;
    for (const auto& x : l) midnight += x.rfind("2026-03-04 00:00:00", 0) == 0;
    EXPECT_EQ(midnight, 3u);  // COLD and both groups of MANY
    EXPECT_EQ(Ini("TESK.INI", "TASKRUN", "szLastPrintTime"), "2026.03.05 06:00");

    // A weekly schedule, saved afresh: the week before this one's Monday.
    WritePrivateProfileString("TASKRUN", "szLastPrintTime", nullptr, TeskIniFile());
    WritePrivateProfileString("TASKRUN", nullptr, nullptr, GetINIFullPath("TASKRUN.INI"));
    Schedule(2, 6 * 60, 4);  // Thursdays at 06:00
    g_now = Local(2026, 3, 5, 7, 0);
    jobs = TickJobs();
    ASSERT_EQ(jobs.size(), 2u);
    l = Lines(jobs[0]);
    EXPECT_EQ(Count(l, "Automatic Log Printout (Printed Weekly)") >= 1, true);
    std::snprintf(head, sizeof head, "%-31s  2026-02-23 00:00:00 -> 2026-03-02 00:00:00", "Cold rooms");
    EXPECT_GE(Count(l, head), 1u);
    EXPECT_EQ(Count(l, "2026-02-23 00:00:00    500.0    600.0"), 1u);
    EXPECT_EQ(Count(l, "2026-03-01 23:30:00"), 1u);
    EXPECT_EQ(Count(l, "2026-03-02 00:00:00    "), 0u);
    EXPECT_EQ(Ini("TESK.INI", "TASKRUN", "szLastPrintTime"), "2026.03.05 06:00");
}

TEST_F(Print, AnHourlyPrintRunsOncePerHourOfTheLocalClock) {
    // Hourly at minute 15; the local clock at 10:20, in whatever zone the
    // test runs: the hour 09:00 to 10:00 prints once, the next at 11:15.
    Gen1Log(1, 5, kHour, 240);
    List("COLD", 2, {Gen1Entry(1, 5)}, "Cold rooms");
    Schedule(0, 15);
    g_now = Local(2026, 3, 4, 10, 20);
    Activate();
    auto jobs = TickJobs();
    ASSERT_EQ(jobs.size(), 1u);
    char head[128];
    std::snprintf(head, sizeof head, "%-31s  2026-03-04 09:00:00 -> 2026-03-04 10:00:00", "Cold rooms");
    EXPECT_EQ(Count(Lines(jobs[0]), head), 1u);
    EXPECT_EQ(Ini("TESK.INI", "TASKRUN", "szLastPrintTime"), "2026.03.04 10:15");
    // The ticks of the rest of the hour print nothing.
    for (int tick = 0; tick < 4; ++tick) {
        g_now += 30;
        EXPECT_TRUE(TickJobs().empty()) << "tick " << tick;
    }
    g_now = Local(2026, 3, 4, 11, 14);
    EXPECT_TRUE(TickJobs().empty());
    g_now = Local(2026, 3, 4, 11, 16);
    jobs = TickJobs();
    ASSERT_EQ(jobs.size(), 1u) << "the next hour's print is due at 11:15";
    std::snprintf(head, sizeof head, "%-31s  2026-03-04 10:00:00 -> 2026-03-04 11:00:00", "Cold rooms");
    EXPECT_EQ(Count(Lines(jobs[0]), head), 1u);
    EXPECT_EQ(Ini("TESK.INI", "TASKRUN", "szLastPrintTime"), "2026.03.04 11:15");
}

}  // namespace

namespace {

// Takes the printer away once a print runs, so that every further line
// fails.
LRESULT CALLBACK SaboteurProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_USER + 1) {
        // Until the print runs it waits at the end of the queue; the print
        // dispatches it before its first list.
        if (Tr().printBusy && Prnt000GetDC())
            Prnt000ClosePrinter();
        else if (!Tr().printBusy)
            PostMessage(hwnd, WM_USER + 1, 0, 0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(Print, AFailedLineFailsTheRunAndThePeriodStaysDue) {
    Gen1Log(1, 5, kHour, 240);
    Gen1Log(2, 6, kHour, 240);
    List("ALPHA", 2, {Gen1Entry(1, 5)});
    List("BETA", 2, {Gen1Entry(2, 6)});
    Schedule(1, 6 * 60);
    Activate();
    const HWND saboteur = zrtest::MakeHarnessWindow("PrintSaboteur", SaboteurProc);
    PostMessage(saboteur, WM_USER + 1, 0, 0);
    TickJobs();
    DestroyWindow(saboteur);
    EXPECT_EQ(Ini("TESK.INI", "TASKRUN", "szLastPrintTime"), "2026.03.03 06:00");  // the initial value only
    EXPECT_EQ(Ini("TASKRUN.INI", "TASKRUN", "BETA"), "<none>");
    EXPECT_EQ(Ini("TASKRUN.INI", "TASKRUN", "ALPHA"), "<none>");
    // The next tick prints the day after all.
    const auto jobs = TickJobs();
    ASSERT_EQ(jobs.size(), 1u);
    const auto l = Lines(jobs[0]);
    EXPECT_EQ(Count(l, "ALPHA"), 1u);
    EXPECT_EQ(Count(l, "BETA"), 1u);
    EXPECT_EQ(Count(l, "2026-03-03 23:00:00"), 2u);
    EXPECT_EQ(Ini("TESK.INI", "TASKRUN", "szLastPrintTime"), "2026.03.04 06:00");
}

TEST_F(Print, SecondGenerationFoodSafetyRowsCountMinutes) {
    Gen2Log(11, 240, -1);
    // Probe 12: a food-safety log of one sample every 60 minutes.
    const std::string u = std::to_string(kUnit);
    ASSERT_TRUE(db().exec("INSERT INTO ZR2LOG (byRecType, uVirAddr, wLogGrp, wLogProbe, wLogDid, wCid, wVid, byLogType, "
                          "lStartTime, lDelTime, u_ParStmDat_byParType, u_ParStmDat_szParText) VALUES (1, " +
                          u + ", 7, 12, 3, 3, 4, 1, 0, 1, 2, 'Food')"));
    std::vector<float> v;
    for (int k = 0; k < 100; ++k) v.push_back(static_cast<float>(k));
    const int64_t start = Wall(2026, 3, 2, 0, 0);
    ASSERT_TRUE(db().exec("INSERT INTO ZR2LOG_" + u + " (byRecType, uVirAddr, wLogGrp, wLogProbe, byLogType, lStartTime, "
                          "lDelTime, u_LogDat_byMaxIdxUsed, u_LogDat_wLogInterval, u_LogDat_flDataTab, "
                          "u_LogDat_fFoodSafety) VALUES (1, " + u + ", 7, 12, 1, " + std::to_string(start) +
                          ", 1, 100, 60, " + HexFloats(v) + ", 1)"));
    List("UNIT", 259, {Gen2Entry(11), Gen2Entry(12)});
    Schedule(1, 6 * 60);
    Activate();
    const auto jobs = TickJobs();
    ASSERT_EQ(jobs.size(), 1u);
    const auto l = Lines(jobs[0]);
    // 2026-03-03 00:00 is sample 24 of the food-safety row, an hour a sample.
    EXPECT_EQ(Count(l, "2026-03-03 00:00:00"), 2u) << "header and row";
    size_t both = 0;
    for (const auto& x : l)
        if (x.rfind("2026-03-03 00:00:00", 0) == 0) both += x.find("    24.0") != std::string::npos;
    EXPECT_EQ(both, 1u);
    EXPECT_EQ(Count(l, "2026-03-03 00:01:00"), 0u);
    EXPECT_EQ(Count(l, "    47.0"), 1u);  // 23:00, the last of the day
}

}  // namespace

namespace {

TEST_F(Print, WithoutAPrinterTheBoxIsShownAndThePeriodCountsAsDone) {
    std::ofstream(session().root() + "/config/WIN.INI") << "[windows]\r\n";
    WritePrivateProfileString("Printers", "RAPPORTPRINTER", nullptr, TeskIniFile());
    Gen1Log(1, 5, kHour, 240);
    List("COLD", 2, {Gen1Entry(1, 5)});
    Schedule(1, 6 * 60);
    Activate();
    EXPECT_TRUE(TickJobs().empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "There is no PRINTER installed");
    EXPECT_EQ(Ini("TESK.INI", "TASKRUN", "szLastPrintTime"), "2026.03.04 06:00");
    EXPECT_EQ(Ini("TASKRUN.INI", "TASKRUN", "COLD"), "<none>");  // printed by a later printout
}

}  // namespace

namespace {

TEST_F(Print, CompressedPrintingNarrowsTheSecondGenerationCells) {
    WritePrivateProfileString("TASKRUN", "PrintOption", "1", TeskIniFile());
    Gen2Log(11, 240, 8 * 24 + 23);
    List("UNIT", 259, {Gen2Entry(11)});
    Schedule(1, 6 * 60);
    Activate();
    const auto jobs = TickJobs();
    ASSERT_EQ(jobs.size(), 1u);
    const auto l = Lines(jobs[0]);
    EXPECT_EQ(Count(l, "2026-03-03 00:00:00     9.2"), 1u);  // "%8.1f" in "%-4s"
    EXPECT_EQ(Count(l, "2026-03-03 23:00:00********"), 1u);
}

}  // namespace

namespace {

// Width and height of a job's first PDF page in points.
std::pair<double, double> PageSize(const zrm::print::Job& job) {
    FILE* p = popen(("pdfinfo '" + job.pdf + "'").c_str(), "r");
    std::string out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << "pdfinfo " << job.pdf;
    double w = 0, h = 0;
    const size_t at = out.find("Page size:");
    if (at != std::string::npos) std::sscanf(out.c_str() + at, "Page size: %lf x %lf", &w, &h);
    return {w, h};
}

// A portrait page too narrow for a second-generation column group turns the
// printout to the landscape settings of the curve printer.
TEST_F(Print, TheCurvePrinterGivesTheLandscapePage) {
    std::ofstream(session().root() + "/config/WIN.INI") << "[windows]\r\ndevice=Office Laser,winspool,LPT1:\r\n"
                                                            "[Devices]\r\nOffice Laser=winspool,LPT1:\r\n"
                                                            "Curve Plotter=winspool,LPT3:\r\n";
    PaperOfPrinter1(DMPAPER_A5);  // too narrow for a column group of thirteen
    Gen1Log(1, 5, kHour, 240);
    List("COLD", 2, {Gen1Entry(1, 5)});
    const int64_t from = Wall(2026, 3, 3, 0, 0), to = Wall(2026, 3, 4, 0, 0);
    const struct {
        const char* curvePrinter;
        bool landscape;
    } cases[] = {{"", false}, {"No Such Plotter,winspool,LPT9:", false}, {"Curve Plotter,winspool,LPT3:", true},
                 {"Curve Plotter", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curvePrinter);
        Prnt000SetDeviceSettings(nullptr);
        WritePrivateProfileString("Printers", "CurvePrinter", c.curvePrinter, TeskIniFile());
        WritePrivateProfileString("TASKRUN", "COLD", nullptr, GetINIFullPath("TASKRUN.INI"));
        const size_t before = zrm::print::jobs().size();
        PreparePageOrientation();
        ASSERT_EQ(PrintLogKind(from, to, 1), 1);
        const auto jobs = zrm::print::jobs();
        ASSERT_EQ(jobs.size(), before + 1);
        const auto [w, h] = PageSize(jobs.back());
        EXPECT_EQ(w > h, c.landscape) << w << " x " << h;
        EXPECT_EQ(Count(Lines(jobs.back()), "2026-03-03 23:00:00"), 1u);
    }
    // The scheduled run takes the step itself, and a page already wide
    // enough keeps the kept settings.
    Prnt000SetDeviceSettings(nullptr);
    WritePrivateProfileString("TASKRUN", "COLD", nullptr, GetINIFullPath("TASKRUN.INI"));
    Schedule(1, 6 * 60);
    Activate();
    const auto jobs = TickJobs();
    ASSERT_EQ(jobs.size(), 1u);
    const auto [w, h] = PageSize(jobs[0]);
    EXPECT_GT(w, h);
    PreparePageOrientation();
    ASSERT_EQ(Prnt000OpenPrinter(1, TeskIniFile()), 0);
    POINT page{};
    Escape(Prnt000GetDC(), GETPHYSPAGESIZE, 0, nullptr, &page);
    EXPECT_GT(page.x, page.y);
    Prnt000ClosePrinter();
}

}  // namespace
