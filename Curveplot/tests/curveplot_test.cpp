// The trend program in the test process, the test playing its client: the
// service answer, the curve records with their values, the chart's clock,
// scrolling and scale, the slots it refuses, and the start record handed back.
#include <cstring>
#include <filesystem>

#include "zrtest/test_zone.h"
#include "CommonHelpers.h"
#include "Curveplot.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "ZRLOG.h"
#include "zrplatform/msgbox.h"
#include "zrplatform/profile.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/gdi.h"
#include "zrtest/db_fixture.h"
#include "zrtest/program_harness.h"

namespace {

namespace drv = zrm::driver;

// The record starts zeroed, and snprintf cuts a long name or text to its field and still ends it
// with a zero. The value matters to the intake when the text is empty; otherwise the number comes
// from the text.
TrendCurveRecord Record(const char* name, const char* text, float value, int16_t index) {
    TrendCurveRecord r{};
    std::snprintf(r.name, sizeof r.name, "%s", name);
    std::snprintf(r.valueText, sizeof r.valueText, "%s", text);
    r.value = value;
    r.curveIndex = index;
    return r;
}

// A given text wins over the number. 7.4583 is cut to 7.45 for display, not rounded, but counts in
// full, while the long negative text loses its last digit in the counted value too. Without a
// text, 3.14159 is shown with one decimal, padded to eight characters.
TEST(CurveplotIntake, ValueTextsKeepTwoDecimalsOrTheNumberIsFormatted) {
    struct Case {
        const char* text;
        float value;
        const char* shown;
        float counted;
    } cases[] = {
        {"7.4583", 0, "7.45", 7.4583f},
        {"-45678.25", 0, "-45678.2", -45678.2f},
        {"", 3.14159f, "     3.1", 3.14159f},
        {"12", 0, "12", 12},
    };
    for (const Case& c : cases) {
        CurveSlot slot;
        ValueIntake(slot, Record("x", c.text, c.value, 0));
        EXPECT_STREQ(slot.valueText, c.shown) << c.text;
        EXPECT_FLOAT_EQ(slot.value, c.counted) << c.text;
    }
}

// Runs the chart functions on the program's global state without a window. Each test starts from a
// fresh Curveplot; lastCurve is the highest used index, so 1 means two curves.
class CurveplotChart : public ::testing::Test {
protected:
    void SetUp() override {
        Cp() = Curveplot{};
        Cp().lastCurve = 1;
        Cp().curves[0].value = 4.0f;
        Cp().curves[1].value = 6.0f;
    }
};

TEST_F(CurveplotChart, FillsOnTimeScrollsByTwentyFiveAndCatchesUp) {
    Chart& c = Cp().chart;
    c.interval = 5;
    // The interval is in minutes and is shared out over 150 samples: 5 * 60 / 150 = 2 seconds, 90
    // * 60 / 150 = 36 seconds.
    EXPECT_EQ(SecondsPerSample(5), 2);
    EXPECT_EQ(SecondsPerSample(90), 36);
    const time_t t0 = 1'000'000;
    RestartChart(c, t0);
    EXPECT_EQ(c.count, 2);
    time_t t = t0;
    // The restart has already put in two samples, so 148 ticks of two seconds fill the chart to
    // its last place without moving the left edge.
    for (int i = 2; i < kSamples; ++i) TickChart(c, t += 2);
    EXPECT_EQ(c.count, 150);
    EXPECT_EQ(c.leftEdge, t0);
    // The chart is full at this tick: 150 - 25 + 1 = 126 samples, and the left edge moves by 25 *
    // 2 = 50 seconds. Place 126 held 4.0 before the scroll and must be emptied, or old values
    // would remain to the right of the newest one.
    TickChart(c, t += 2);
    EXPECT_EQ(c.count, 126) << "scrolled by 25, then one appended";
    EXPECT_EQ(c.leftEdge, t0 + 50);
    EXPECT_EQ(Cp().curves[0].samples[125], 4.0f);
    EXPECT_EQ(Cp().curves[0].samples[126], kNoValue);
    // Ten seconds without a tick: the samples due since are filled with the
    // current values, up to one more than the due sample number.
    Cp().curves[0].value = 5.0f;
    TickChart(c, t += 10);
    EXPECT_EQ(c.count, (t - c.start) / 2 + 1);
    for (int i = 126; i < c.count; ++i) EXPECT_EQ(Cp().curves[0].samples[i], 5.0f);
}

TEST_F(CurveplotChart, TheScaleFollowsTheDataButNotByATenth) {
    Chart& c = Cp().chart;
    // Leaves the second curve out, as its 6.0 would widen the range. With 4.0 alone the scale runs
    // 0.2 beyond the data on both sides, from 3.8 to 4.2.
    Cp().lastCurve = 0;
    RestartChart(c, 1000);
    EXPECT_TRUE(Autoscale(c));
    EXPECT_FLOAT_EQ(c.scaleMin, 3.8f);
    EXPECT_FLOAT_EQ(c.scaleMax, 4.2f);
    Cp().curves[0].value = 4.1f;
    TickChart(c, 1002);
    EXPECT_FALSE(Autoscale(c)) << "a range change of 0.1 keeps the scale";
    Cp().curves[0].value = 9.0f;
    // The maximum goes from 4.1 to 9.0, well over the tolerated change, so the scale is set anew
    // with the same margin: 9.0 + 0.2 = 9.2.
    TickChart(c, 1004);
    EXPECT_TRUE(Autoscale(c));
    EXPECT_FLOAT_EQ(c.scaleMax, 9.2f);
}

// The client's window: the answer of the service and the handed-back record.
std::vector<std::pair<UINT, LPARAM>> g_client;
// A window procedure cannot capture the test, so the messages go into a global list that SetUp
// empties. The lParam is kept whole: handle in the low word, service or record code in the high
// word.
LRESULT CALLBACK ClientProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_SVC_ANSWER || msg == WM_SVC_NOTIFY) g_client.push_back({msg, l});
    return DefWindowProc(h, msg, w, l);
}

// Runs the program's own windows against the test database. Posted messages are handled when a
// test pumps or a dialog runs its loop, so what they change can be checked only after that.
class CurveplotWindow : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        // Rows left from before would change the first free log number and the lines of the log
        // list.
        ASSERT_TRUE(db().exec("DELETE FROM ZRLOG"));
        ASSERT_EQ(zrtest::StartStructureServer(), 0);
        // The state is reset before the start, because the start puts the main window's handle
        // into it.
        Cp() = Curveplot{};
        g_client.clear();
        client_ = zrtest::MakeHarnessWindow("TrendClientTest", ClientProc);
        ASSERT_TRUE(CurveplotStart(GetModuleHandle(nullptr)));
        // The chart and log times now come from clock_, which moves only when a test moves it. The
        // lambda holds this fixture's address and must not be called after the fixture is gone.
        Cp().now = [this] { return clock_; };
    }
    void TearDown() override {
        // Most tests have already ended the program by closing the trend window; the handle may
        // then be stale, hence the IsWindow check.
        if (Cp().main && IsWindow(Cp().main)) DestroyWindow(Cp().main);
        CurveplotEnd();
        DestroyWindow(client_);
        SchemaTest::TearDown();
    }
    // Puts the data into a global block and posts its handle with the record code, naming the
    // client as sender. Without data the handle is 0. The handle is returned so that a test can
    // recognise the block when it comes back.
    GlobalStructHandle Post(WORD code, const void* data, WORD size) {
        const GlobalStructHandle h = data ? ZRGlobalAddStructC(data, size) : 0;
        PostMessage(Cp().main, WM_SVC_NOTIFY, reinterpret_cast<WPARAM>(client_), MAKELONG(h, code));
        return h;
    }
    // A trend window that opens its log dialog and closes again; the log
    // dialog's own OnDialog acts on it.
    void OpenTheLogDialog() {
        bool closed = false;
        drv::OnDialog on(IDD_TREND, [&](const drv::OpenedDialog& d) {
            drv::click(d.dialog, IDC_LOGS);
            drv::click(d.dialog, IDCANCEL);
            closed = true;
        });
        // The record for curve 0 opens the trend window, so the handler above has to be in place
        // first.
        Curve("Room", "4.5", 0);
        ASSERT_TRUE(zrtest::PumpUntil([&] { return closed && !IsWindow(Cp().main); }, 5000));
    }
    // The number in the record stays 0, so an empty text leaves the curve at 0 until a test sets
    // its value directly.
    GlobalStructHandle Curve(const char* name, const char* text, int16_t index) {
        const TrendCurveRecord r = Record(name, text, 0, index);
        return Post(kTrendCurve, &r, sizeof r);
    }
    static std::string Text(HWND dialog, int id) {
        char buf[96] = {};
        GetDlgItemText(dialog, id, buf, sizeof buf);
        return buf;
    }
    // Reads a key of the [Trend] section; a missing key gives an empty text, which differs from
    // both the \"1\" and the \"0\" that the log writes.
    static std::string Tesk(const char* key) {
        char buf[16] = {};
        GetPrivateProfileString("Trend", key, "", buf, sizeof buf, TeskIniFile());
        return buf;
    }
    HWND client_ = nullptr;
    time_t clock_ = 2'000'000;
};

TEST_F(CurveplotWindow, CurvesAreTakenIntoEightSlotsAndTheStartRecordComesBack) {
    // Service 24 is asked first, so a wrong answer to it would be in the list as well when the
    // size is checked.
    SendMessage(Cp().main, WM_SVC_FIND, reinterpret_cast<WPARAM>(client_), MAKELONG(0, 24));
    SendMessage(Cp().main, WM_SVC_FIND, reinterpret_cast<WPARAM>(client_), MAKELONG(0, kSvcTrend));
    zrtest::PumpUntil([] { return !g_client.empty(); }, 2000);
    ASSERT_EQ(g_client.size(), 1u) << "another service gets no answer";
    EXPECT_EQ(g_client[0].second, MAKELONG(0x8000, kSvcTrend));
    g_client.clear();

    // Two titles: the second replaces the first after the main title.
    TrendTitleRecord title{};
    std::snprintf(title.text, sizeof title.text, "%s", "an earlier title");
    Post(kTrendTitle, &title, sizeof title);
    // The condition is never true, so this just handles messages for 100 ms. The first title is
    // thus taken in before the second is posted.
    zrtest::PumpUntil([] { return false; }, 100);
    std::snprintf(title.text, sizeof title.text, "%s", "001:002 Room 1 - Parameters");
    Post(kTrendTitle, &title, sizeof title);
    zrtest::PumpUntil([] { return false; }, 100);
    std::string caption;
    bool closed = false;
    drv::OnDialog on(IDD_TREND, [&](const drv::OpenedDialog& d) {
        // Starts at 1, since curve 0 is the record that opened this window. Slots 0 to 7 are then
        // full.
        for (int i = 1; i < 8; ++i) Curve(("Curve " + std::to_string(i)).c_str(), std::to_string(i).c_str(), i);
        Curve("Ninth", "9", 8);        // no ninth slot
        Curve("Bad", "1", 12);         // no such index
        GlobalStructHandle none = 0;   // an empty handle
        PostMessage(Cp().main, WM_SVC_NOTIFY, 0, MAKELONG(none, kTrendCurve));
        TrendCurveSource src{};
        std::snprintf(src.controller, sizeof src.controller, "%s", "001:002");
        std::snprintf(src.idCode, sizeof src.idCode, "%s", "AKC 114");
        Post(kTrendSource, &src, sizeof src);
        zrtest::PumpUntil([] { return false; }, 400);
        char text[200] = {};
        GetWindowText(d.dialog, text, sizeof text);
        caption = text;
        EXPECT_EQ(Cp().lastCurve, 7);
        EXPECT_STREQ(Cp().curves[7].name, "Curve 7");
        char line[64] = {};
        // The source record names no curve. Its controller line shows Curve 7, the last curve
        // accepted before it, so the refused records for 8 and 12 have not moved that place.
        SendMessage(GetDlgItem(d.dialog, IDC_SOURCES), LB_GETTEXT, 0, reinterpret_cast<LPARAM>(line));
        EXPECT_EQ(std::string(line), "AKC 114          Curve 7             ");
        // Ticks of the window's timer on the test's clock.
        for (int i = 0; i < 3; ++i) {
            clock_ += 2;
            // The timer message is sent directly, so the test does not wait for real time. Two
            // samples from the start and three ticks make five.
            SendMessage(d.dialog, WM_TIMER, 100, 0);
        }
        EXPECT_EQ(Cp().chart.count, 5);
        char edge[16] = {};
        GetDlgItemText(d.dialog, IDC_LEFT_TIME, edge, sizeof edge);
        EXPECT_EQ(std::string(edge), TimeText(2'000'000));
        GetDlgItemText(d.dialog, IDC_VALUE + 3, edge, sizeof edge);
        EXPECT_STREQ(edge, "3");
        drv::click(d.dialog, IDCANCEL);
        closed = true;
    });
    // The handle is kept because the closing program must hand back this very block, under the
    // code kTrendClose.
    const GlobalStructHandle start = Curve("Curve 0", "0.5", 0);
    ASSERT_TRUE(zrtest::PumpUntil([&] { return closed && !IsWindow(Cp().main); }, 5000));
    EXPECT_EQ(caption, "Trend Curves - 001:002 Room 1 - Parameters");
    zrtest::PumpUntil([] { return !g_client.empty(); }, 1000);
    ASSERT_EQ(g_client.size(), 1u);
    EXPECT_EQ(g_client[0].first, static_cast<UINT>(WM_SVC_NOTIFY));
    EXPECT_EQ(g_client[0].second, MAKELONG(start, kTrendClose));
}

TEST(CurveplotLog, TheStartTimeIsTheNextTimeOfDay) {
    // With UTC a multiple of 86400 is local midnight, which keeps the sums below simple. At
    // 08:15:12 the time 06:30 has passed, so the next day is due; at 06:00 it is still to come
    // today.
    setenv("TZ", "UTC", 1);
    _tzset();
    const int64_t day = 20000LL * 86400;
    EXPECT_EQ(TrendLogStartTime(day + 8 * 3600 + 15 * 60 + 12, 6, 30), day + 86400 + 6 * 3600 + 30 * 60);
    EXPECT_EQ(TrendLogStartTime(day + 6 * 3600, 6, 30), day + 6 * 3600 + 30 * 60);
    // The time zone belongs to the whole process, so it is set back for the tests that follow.
    zrtest::UseTestZone();
}

TEST_F(CurveplotWindow, LogNumbersAreTheFirstFreeOnes) {
    // Stores just the head row of a log, for the gateway address 255:255.
    auto head = [](uint16_t no) {
        ZRLOG r{};
        std::snprintf(r.szZRASysAdr, sizeof r.szZRASysAdr, "%s", "255:255");
        r.wLogNo = no;
        r.byLogType = 1;
        std::snprintf(r.u_LogStmDat.szLogName, sizeof r.u_LogStmDat.szLogName, "log %u", no);
        ASSERT_EQ(DbInsertC("ZRLOG", 0, &r, sizeof r), 0);
    };
    // No list window is given, so only the returned number counts: 1 with an empty table, 3 when
    // 1, 2 and 4 are taken, and 100 once 1 to 99 are used up.
    EXPECT_EQ(FillTrendLogList(nullptr), 1);
    for (uint16_t n : {1, 2, 4}) head(n);
    EXPECT_EQ(FillTrendLogList(nullptr), 3);
    for (uint16_t n = 3; n <= 99; ++n)
        if (n != 4) head(n);
    EXPECT_EQ(FillTrendLogList(nullptr), 100);
}

TEST_F(CurveplotWindow, ATrendLogIsRecordedAndEndsAtItsStopTime) {
    bool closed = false;
    std::string line, emptyNameBox;
    int boxes = 0;
    // Answers every message box with OK and counts it. One box is expected, for the missing name,
    // so any further box fails the count at the end.
    zrm::ScopedMessageBoxHandler answer([&](const zrm::MessageBoxRequest& r) {
        ++boxes;
        emptyNameBox = r.text;
        return IDOK;
    });
    drv::OnDialog logs(IDD_TREND_LOG, [&](const drv::OpenedDialog& d) {
        // The opening values: log 1 because the table is empty, the chart's 2 seconds as interval,
        // and a stop after 480 minutes.
        EXPECT_EQ(Text(d.dialog, 201), "1");
        EXPECT_EQ(Text(d.dialog, 205), "2");
        EXPECT_EQ(Text(d.dialog, 204), "480");
        drv::click(d.dialog, 4);  // no name
        EXPECT_EQ(Cp().log.state, 0);
        drv::set_field(d.dialog, 202, "Cold room 1");
        drv::set_field(d.dialog, 204, "1");
        drv::click(d.dialog, 4);
        // In this test the state goes from 0 (no log) to 2 once Add has accepted the inputs, and
        // back to 0 when the log ends.
        EXPECT_EQ(Cp().log.state, 2);
        char buf[96] = {};
        SendMessage(GetDlgItem(d.dialog, 101), LB_GETTEXT, 0, reinterpret_cast<LPARAM>(buf));
        line = buf;
        drv::click(d.dialog, IDCANCEL);
    });
    drv::OnDialog on(IDD_TREND, [&](const drv::OpenedDialog& d) {
        TrendCurveSource src{};
        std::snprintf(src.gateway, sizeof src.gateway, "%s", "255:255");
        std::snprintf(src.controller, sizeof src.controller, "%s", "001:005");
        src.blockType = 3;
        src.parNo = 7;
        Post(kTrendSource, &src, sizeof src);
        zrtest::PumpUntil([] { return false; }, 300);
        drv::click(d.dialog, IDC_LOGS);
        EXPECT_EQ(Tesk("Logging"), "1");
        // The limit of 40 ticks is 80 seconds on the test's clock, beyond the stop time of one
        // minute, so a log that fails to end shows as an error instead of an endless loop.
        for (int i = 0; i < 40 && Cp().log.state != 0; ++i) {
            clock_ += 2;
            SendMessage(d.dialog, WM_TIMER, 100, 0);
        }
        EXPECT_EQ(Cp().log.state, 0) << "ended at the stop time";
        EXPECT_EQ(Tesk("Logging"), "0");
        drv::click(d.dialog, IDCANCEL);
        closed = true;
    });
    Curve("Room", "4.5", 0);
    // Until the program's own end: a close still queued would reach the next test's window.
    ASSERT_TRUE(zrtest::PumpUntil([&] { return closed && !IsWindow(Cp().main); }, 5000));
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(emptyNameBox, "Please specify a log name");
    EXPECT_EQ(line, "Cold room 1      001  *     001001255:255001:005");
    auto rows = db().rows("SELECT byRecType, lStartTime, szZRCSysAdr, u_LogStmDat_szLogName FROM ZRLOG "
                          "WHERE szZRASysAdr = '255:255' ORDER BY byRecType");
    ASSERT_EQ(rows.size(), 2u) << "head and parameter row";
    EXPECT_EQ(rows[0][3], "Cold room 1      001");
    // The samples are in the gateway's own table, while head and parameter row are in ZRLOG. One
    // minute at 2 seconds gives 30 ticks, and with the two samples already in the chart 32 are
    // stored.
    auto data = db().rows("SELECT u_LogDat_byMaxIdxUsed, u_LogDat_wLogInterval FROM ZRLOG_255 WHERE lStartTime > 0");
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0][0], "32") << "every sample plotted up to the stop time";
    EXPECT_EQ(data[0][1], "2");
}

// An earlier trend log of the PC: its head, one parameter row of 48 hours
// and `samples` data rows.
void StoreTrendLog(uint16_t number, int samples) {
    ZRLOG head{};
    std::snprintf(head.szZRASysAdr, sizeof head.szZRASysAdr, "%s", "255:255");
    head.wLogNo = number;
    head.byLogType = 1;
    // The name is padded to 17 characters and followed by the number in three digits, as in \"Cold
    // room 1      001\" above. The dialog has to take this tail off again when it shows the name.
    std::snprintf(head.u_LogStmDat.szLogName, sizeof head.u_LogStmDat.szLogName, "Freezer          %03u", number % 1000u);
    ASSERT_EQ(DbInsertC("ZRLOG", 0, &head, sizeof head), 0);
    // Copying the head gives the parameter row the same gateway, log number and name; the data
    // rows copy it in turn.
    ZRLOG par = head;
    par.byRecType = 1;
    std::snprintf(par.szZRCSysAdr, sizeof par.szZRCSysAdr, "%s", "001:005");
    par.lDelTime = 48 * 3600;
    ASSERT_EQ(DbInsertC("ZRLOG", 0, &par, sizeof par), 0);
    for (int k = 1; k <= samples; ++k) {
        ZRLOG d = par;
        // A start time above 0 marks a data row and must differ between the rows: 1000, 2000,
        // 3000. Head and parameter row keep 0.
        d.lStartTime = 1000 * k;
        d.u_LogDat.byMaxIdxUsed = 1;
        ASSERT_EQ(DbInsertC("ZRLOG", 0, &d, sizeof d), 0);
    }
}

TEST_F(CurveplotWindow, TheLogDialogChecksItsInputsAndShowsTheSelectedLog) {
    ASSERT_NO_FATAL_FAILURE(StoreTrendLog(7, 0));
    std::vector<std::string> boxes;
    zrm::ScopedMessageBoxHandler answer([&](const zrm::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    drv::OnDialog logs(IDD_TREND_LOG, [&](const drv::OpenedDialog& d) {
        EXPECT_TRUE(boxes.empty());
        // Out of range and not digits: refused with a box, the text cut.
        const struct {
            int id;
            const char *typed, *kept;
        } cases[] = {{203, "900", "90"}, {203, "0", ""}, {204, "481", "48"}, {206, "24", "2"}, {207, "60", "6"},
                     {206, "1x", "1"}, {207, "59", "59"}};
        for (const auto& c : cases) {
            const size_t before = boxes.size();
            drv::set_field(d.dialog, c.id, c.typed);
            EXPECT_EQ(Text(d.dialog, c.id), c.kept) << c.id << " " << c.typed;
            // An input is accepted exactly when the kept text equals the typed one; otherwise one
            // box is due. Cutting \"0\" to an empty field must not bring up a second box.
            EXPECT_EQ(boxes.size(), before + (std::string(c.typed) == c.kept ? 0 : 1)) << c.id << " " << c.typed;
        }
        // Selecting the log shows its name and disk period; Delete is enabled.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d.dialog, 3)));
        HWND list = GetDlgItem(d.dialog, 101);
        // LB_SETSEL sends no notification to the parent, so the test sends LBN_SELCHANGE itself.
        SendMessage(list, LB_SETSEL, TRUE, 0);
        SendMessage(d.dialog, WM_COMMAND, MAKEWPARAM(101, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        EXPECT_EQ(Text(d.dialog, 202), "Freezer");  // the name without its number
        EXPECT_EQ(Text(d.dialog, 203), "48");
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d.dialog, 3)));
        // Without a selection the defaults come back.
        SendMessage(list, LB_SETSEL, FALSE, -1);
        SendMessage(d.dialog, WM_COMMAND, MAKEWPARAM(101, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        EXPECT_EQ(Text(d.dialog, 202), "");
        EXPECT_EQ(Text(d.dialog, 203), "336");
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d.dialog, 3)));
        drv::click(d.dialog, IDCANCEL);
    });
    ASSERT_NO_FATAL_FAILURE(OpenTheLogDialog());
    // The checks above run inside the handler; without this count the test would pass even if the
    // log dialog had never opened.
    EXPECT_EQ(logs.count(), 1);
}

// Delete removes the selected logs row by row in the progress dialog; its
// Cancel stops before the next row, and what is deleted stays deleted.
TEST_F(CurveplotWindow, DeleteRemovesTheSelectedLogsAndItsCancelStopsBeforeTheNextRow) {
    for (uint16_t number : {7, 8}) ASSERT_NO_FATAL_FAILURE(StoreTrendLog(number, 3));
    const std::string split = CMySQLZRLOG::SplitTableOf("255:255");
    // Gives data rows / rows in ZRLOG, so a complete log of three samples reads 3/2: three in the
    // gateway's table, then head and parameter row.
    auto rows = [&](int number) {
        const std::string w = " WHERE szZRASysAdr = '255:255' AND wLogNo = " + std::to_string(number);
        return db().rows("SELECT COUNT(*) FROM " + split + w + " AND lStartTime > 0")[0][0] + "/" +
               db().rows("SELECT COUNT(*) FROM ZRLOG" + w)[0][0];
    };
    ASSERT_EQ(rows(7), "3/2");
    std::string afterCancel, afterDelete;
    int linesAfterCancel = -1, linesAfterDelete = -1;
    bool progressGone = false;
    drv::OnDialog logs(IDD_TREND_LOG, [&](const drv::OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, 101);
        auto selectAll = [&] {
            SendMessage(list, LB_SETSEL, TRUE, -1);
            SendMessage(d.dialog, WM_COMMAND, MAKEWPARAM(101, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        };
        selectAll();
        // Cancel waiting as Delete begins: the first data row goes, nothing more.
        PostMessage(d.dialog, WM_COMMAND, kProgressCancelCommand, 0);
        drv::click(d.dialog, 3);
        // Log 7 has lost one of its three data rows and log 8 none, hence \"2/2 3/2\". Both heads
        // are still there, so the list keeps two lines.
        afterCancel = rows(7) + " " + rows(8);
        linesAfterCancel = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
        selectAll();
        drv::click(d.dialog, 3);
        afterDelete = rows(7) + " " + rows(8);
        linesAfterDelete = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
        progressGone = Pgrs000Window() == nullptr;
        drv::click(d.dialog, IDCANCEL);
    });
    ASSERT_NO_FATAL_FAILURE(OpenTheLogDialog());
    EXPECT_EQ(afterCancel, "2/2 3/2");
    EXPECT_EQ(linesAfterCancel, 2);
    EXPECT_EQ(afterDelete, "0/0 0/0");
    EXPECT_EQ(linesAfterDelete, 0);
    EXPECT_TRUE(progressGone);
}

TEST_F(CurveplotWindow, ThePictureShowsTheCurvesInTheirColoursOnBlackAfterScrolling) {
    bool closed = false;
    int blue = 0, red = 0, black = 0;
    int64_t leftEdge = 0;
    drv::OnDialog on(IDD_TREND, [&](const drv::OpenedDialog& d) {
        Curve("Suction", "", 1);
        zrtest::PumpUntil([] { return false; }, 200);
        // The chart is full after 148 ticks and scrolls at the 149th; the 11 ticks after that
        // bring it to 137 samples, so it scrolls just once.
        for (int i = 0; i < 160; ++i) {
            clock_ += 2;
            // The values are set straight into the slots: a saw-tooth from 0 to 19 and its mirror
            // image from 20 to 1, so that both lines cross and cover much of the plot.
            Cp().curves[0].value = static_cast<float>(i % 20);
            Cp().curves[1].value = static_cast<float>(20 - i % 20);
            SendMessage(d.dialog, WM_TIMER, 100, 0);
        }
        leftEdge = Cp().chart.leftEdge;
        std::filesystem::create_directories(std::string(ZRM_TEST_TESTS_DIR) + "/pictures");
        EXPECT_TRUE(zrm::gdi::render_window_png(d.dialog, std::string(ZRM_TEST_TESTS_DIR) + "/pictures/curveplot_trend.png"));
        int w = 0, h = 0;
        std::vector<uint32_t> px;
        ASSERT_TRUE(zrm::gdi::render_window_pixels(d.dialog, w, h, px));
        for (uint32_t p : px) {
            // A COLORREF has red in its lowest byte, the pixels have blue there, so FF0000 in the
            // program is 0000FF here. The mask drops the top byte.
            if ((p & 0xFFFFFF) == 0x0000FF) ++blue;   // curve 1 on black: CurveColor2's FF0000
            if ((p & 0xFFFFFF) == 0xFF0000) ++red;    // curve 2 on black: 0000FF
            if ((p & 0xFFFFFF) == 0x000000) ++black;
        }
        drv::click(d.dialog, IDCANCEL);
        closed = true;
    });
    Curve("Room", "", 0);
    ASSERT_TRUE(zrtest::PumpUntil([&] { return closed && !IsWindow(Cp().main); }, 5000));
    EXPECT_EQ(leftEdge, 2'000'000 + 25 * 2) << "moved on by 25 samples of 2 seconds";
    EXPECT_GT(black, 20000) << "the inverted plot";
    EXPECT_GT(blue, 100);
    EXPECT_GT(red, 100);
}

TEST_F(CurveplotWindow, ACloseBeforeTheDisplayEndsTheProgram) {
    // No curve has come yet, so there is no trend window to close and no start record to hand
    // back; the main window must still go.
    Post(kTrendClose, nullptr, 0);
    EXPECT_TRUE(zrtest::PumpUntil([] { return !IsWindow(Cp().main); }, 2000));
}

}  // namespace
