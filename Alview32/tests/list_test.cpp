// The alarm list control on a real list view: columns and saved widths,
// cells, colours, sorting by header clicks and the header's sort arrow.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AlarmRows.h"
#include "Alview32.h"
#include "commctrl.h"
#include "zrtest/program_harness.h"
#include "zrtest/session_fixture.h"

namespace {

// Puts a real report list view on a plain host window, so that headings, widths, cells and sort
// arrows are read back from the control itself. Open makes the list object, sets this pointer and
// attaches a new control; HostProc passes the control's notifications on through the pointer;
// Close destroys the control first, then the object, and clears the pointer. The tests add rows,
// sort them and click or drag the header with mouse messages.
CAlarmHistoryList* g_list = nullptr;

// A list view reports to its parent by WM_NOTIFY, so the host has to hand the messages over for
// header clicks to sort. The pointer is null while no list is open, and what OnNotify does not
// claim goes to the default handling.
LRESULT CALLBACK HostProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NOTIFY && g_list) {
        LRESULT r = 0;
        if (g_list->OnNotify(reinterpret_cast<const NMHDR*>(lParam), &r)) return r;
    }
    return DefWindowProc(w, msg, wParam, lParam);
}

ALARLIST Row(int alarmNo, int stat, const char* at, const char* site = "Gateway", uint8_t type = 32) {
    return avtest::Event(alarmNo, stat, at, type, site);
}

// There is one host window for each test and at most one list on it. Opening a second list closes
// the first, which lets a test check what was saved and read back.
class AlarmList : public zrtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        WNDCLASS wc{};
        wc.lpfnWndProc = HostProc;
        wc.lpszClassName = "AlarmListHost";
        // The result is not looked at: when several tests run in one process, the class is already
        // registered from the second on, and CreateWindowEx finds it by name.
        RegisterClass(&wc);
        host = CreateWindowEx(0, "AlarmListHost", "", WS_OVERLAPPEDWINDOW, 0, 0, 1400, 400, nullptr, nullptr,
                              nullptr, nullptr);
    }
    // The list goes before its host, because destroying the host would take the child control with
    // it, and the session goes last, in the reverse order of SetUp.
    void TearDown() override {
        Close();
        if (host) DestroyWindow(host);
        SessionTest::TearDown();
    }
    // A new list in the mode on the host.
    CAlarmHistoryList& Open(bool current) {
        Close();
        list = std::make_unique<CAlarmHistoryList>();
        // Set before the control exists, so that notifications sent while it is created and filled
        // with columns reach the list.
        g_list = list.get();
        // The mode has to be known before Attach, which builds the columns: 16 for the history and
        // 12 for the current alarms.
        list->SetListMode(current);
        HWND w = CreateWindowEx(0, "SysListView32", "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 1380, 380, host,
                                reinterpret_cast<HMENU>(IDC_ALARMS), nullptr, nullptr);
        list->Attach(w);
        return *list;
    }
    // The window is destroyed while the list object still lives, so the object can react to it;
    // the column widths are in the ini file afterwards. A second call does nothing, as the pointer
    // is then empty.
    void Close() {
        if (list && list->window) DestroyWindow(list->window);
        list.reset();
        g_list = nullptr;
    }
    HWND Header() const { return reinterpret_cast<HWND>(SendMessage(list->window, LVM_GETHEADER, 0, 0)); }
    std::vector<std::string> Headings() const {
        std::vector<std::string> out;
        const int n = static_cast<int>(SendMessage(Header(), HDM_GETITEMCOUNT, 0, 0));
        for (int c = 0; c < n; ++c) {
            char t[64] = {};
            HDITEM hd{};
            hd.mask = HDI_TEXT;
            hd.pszText = t;
            hd.cchTextMax = sizeof t;
            SendMessage(Header(), HDM_GETITEM, c, reinterpret_cast<LPARAM>(&hd));
            out.push_back(t);
        }
        return out;
    }
    std::vector<int> Widths() const {
        std::vector<int> out;
        const int n = static_cast<int>(SendMessage(Header(), HDM_GETITEMCOUNT, 0, 0));
        for (int c = 0; c < n; ++c) out.push_back(static_cast<int>(SendMessage(list->window, LVM_GETCOLUMNWIDTH, c, 0)));
        return out;
    }
    // Column 0 is the item's own text and higher numbers are its subitems. The buffer starts
    // zeroed, so a cell that gives no text reads as an empty string.
    std::string Cell(int row, int column) const {
        char t[128] = {};
        LVITEM lv{};
        lv.iSubItem = column;
        lv.pszText = t;
        lv.cchTextMax = sizeof t;
        SendMessage(list->window, LVM_GETITEMTEXT, row, reinterpret_cast<LPARAM>(&lv));
        return t;
    }
    // The image of a header item, -1 when it shows none.
    int Arrow(int column) const {
        // The format flag decides, not the image number alone: an item without HDF_IMAGE shows
        // nothing, whatever iImage holds. Image 0 is the arrow for ascending order and 1 for
        // descending.
        HDITEM hd{};
        hd.mask = HDI_FORMAT | HDI_IMAGE;
        SendMessage(Header(), HDM_GETITEM, column, reinterpret_cast<LPARAM>(&hd));
        return (hd.fmt & HDF_IMAGE) ? hd.iImage : -1;
    }
    // A mouse click in the middle of a header item.
    void ClickHeading(int column) {
        // The header reports a click on the release over the item that was pressed, so both
        // messages are needed. The middle keeps clear of the dividers, where a press would start a
        // resize. SendMessage waits, so the list is sorted on return.
        RECT r{};
        SendMessage(Header(), HDM_GETITEMRECT, column, reinterpret_cast<LPARAM>(&r));
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        SendMessage(Header(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessage(Header(), WM_LBUTTONUP, 0, at);
    }
    std::string Ini(const char* key) const {
        char t[256] = {};
        GetPrivateProfileString("ColumnWidth", key, "", t, sizeof t, AlviewIni().c_str());
        return t;
    }

    HWND host = nullptr;
    std::unique_ptr<CAlarmHistoryList> list;
};

TEST_F(AlarmList, ColumnsWidthsAndColoursFromAnEmptyIni) {
    Open(false);
    EXPECT_EQ(Headings(), (std::vector<std::string>{"Addr.", "Site", "Controller", "Alarm Text", "Custom Text", "St.",
                                                     "Active at", "Accepted at", "Accepted by", "Cancelled at",
                                                     "Cleared at", "Cleared by", "Dur.", "Action Code",
                                                     "Alarm Condition", "Alarm Value"}));
    // This one default width depends on the screen, so the test asks the list which one applies.
    const int action = list->smallScreen ? 54 : 111;
    EXPECT_EQ(Widths(), (std::vector<int>{47, 90, 80, 81, 87, 34, 111, 111, 75, 111, 111, 75, 39, action, 120, 75}));
    EXPECT_EQ(list->stateColours[0], RGB(0, 0, 0));
    EXPECT_EQ(list->stateColours[1], RGB(255, 0, 0));
    EXPECT_EQ(list->stateColours[2], RGB(0, 128, 128));
    EXPECT_EQ(list->stateColours[3], RGB(0, 255, 0));
    // The arrow of "Active at", newest first.
    EXPECT_EQ(Arrow(6), 1);
    EXPECT_EQ(Arrow(0), -1);

    // The current list leaves out the four columns on acceptance: Accepted at, Accepted by,
    // Cleared at and Cleared by.
    Open(true);
    EXPECT_EQ(Headings(), (std::vector<std::string>{"Addr.", "Site", "Controller", "Alarm Text", "Custom Text", "St.",
                                                     "Active at", "Cancelled at", "Dur.", "Action Code",
                                                     "Alarm Condition", "Alarm Value"}));
}

TEST_F(AlarmList, WidthsAreSavedInTableOrderAndReadBack) {
    Open(false);
    // Screen positions 7 (Accepted at) and 9 (Cancelled at) are table rows 10 and 7.
    SendMessage(list->window, LVM_SETCOLUMNWIDTH, 7, 130);
    SendMessage(list->window, LVM_SETCOLUMNWIDTH, 9, 140);
    Close();
    // The open list is gone after Close; a temporary one without a window knows the screen size as
    // well.
    const int action = CAlarmHistoryList().smallScreen ? 54 : 111;
    // The first number is the count of columns, then the widths follow in table order. Counting
    // from 0 after it, 140 stands at 7 and 130 at 10, although on the screen the 130 comes first.
    EXPECT_EQ(Ini("AlarmHistory"), "16 47 90 80 81 87 34 111 140 39 " + std::to_string(action) + " 130 75 111 75 120 75");
    Open(false);
    EXPECT_EQ(Widths()[7], 130);
    EXPECT_EQ(Widths()[9], 140);

    struct Case {
        const char* key;
        // Has to fit the key: the current list reads "Alarm", the history reads "AlarmHistory".
        bool current;
        const char* text;
        int firstWidth;  // the width of "Addr." read back
    };
    // Texts that are refused leave the default of 47. A count of 15 does not fit the history's 16
    // columns, and an "x" spoils the whole text, not just its own column. Numbers left over differ
    // by list: the history ignores the 99 and 98 after its 16 widths, while the current list
    // refuses 13 widths after a count of 12.
    for (const Case& c : {Case{"AlarmHistory", false, "16 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24", 47},
                          Case{"AlarmHistory", false, "16 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 99 98", 10},
                          Case{"AlarmHistory", false, "15 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25", 47},
                          Case{"Alarm", true, "12 10 11 12 13 14 15 16 17 18 19 20 21", 10},
                          Case{"Alarm", true, "12 10 11 12 13 14 15 16 17 18 19 20 21 22", 47},
                          Case{"Alarm", true, "12 10 11 x 13 14 15 16 17 18 19 20 21", 47}}) {
        WritePrivateProfileString("ColumnWidth", c.key, c.text, AlviewIni().c_str());
        Open(c.current);
        EXPECT_EQ(Widths()[0], c.firstWidth) << c.text;
        // The widths start at 10 and rise by one, so table row 10 gets 20. The current list has no
        // acceptance columns, so its last table row, 15, takes the twelfth number, 21.
        if (c.firstWidth == 10) {
            // Alarm Value (table row 15) and Accepted at (table row 10).
            if (c.current) EXPECT_EQ(Widths()[11], 21) << c.text;
            else EXPECT_EQ(Widths()[7], 20) << c.text;
        }
        // Closing saves the widths, so it comes before the next case writes its text; a later save
        // under the same key would replace that text.
        Close();
    }
}

TEST_F(AlarmList, CellsOfTheRows) {
    Open(false);
    // The two events of alarm 7 go in by one call and make one row, active for 90 seconds.
    ALARLIST a = Row(7, 1, "2026-12-27 09:58:30");
    ALARLIST c = Row(7, 0, "2026-12-27 10:00:00");
    std::strcpy(c.dtAKvitTid, "2026-12-27 10:05:00");
    std::strcpy(c.BrugInit, "OPR");
    ASSERT_GE(list->AddAlarm(&a, &c, 1), 0);
    ALARLIST sm = Row(8, 2, "2026-12-27 11:00:00", "Manager", '%');
    // The address is packed as 6, 8, 8 and 10 bits from the top, so these four numbers show as
    // 03.017.200:1001. The last part can be at most 1023.
    sm.uVirAddr = (3u << 26) | (17u << 18) | (200u << 10) | 1001u;
    sm.ActionCode = 4;
    std::strcpy(sm.Setting, "Above 5 C");
    std::strcpy(sm.Value, "7.5");
    ASSERT_GE(list->AddAlarm(&sm, nullptr, 2), 0);
    ALARLIST hash = Row(9, 1, "2026-12-27 12:00:00", "Hash", '#');
    hash.uVirAddr = (1u << 26) | 5u;
    ASSERT_GE(list->AddAlarm(&hash, nullptr, 1), 0);
    list->Sort();
    ASSERT_EQ(list->GetItemCount(), 3);
    // Events are counted, not rows: two for the pair and one for each of the other rows.
    EXPECT_EQ(list->eventCount, 4);
    // Newest first: the '#' row, the system manager's row, the pair.
    EXPECT_EQ(Cell(0, 0), "01.000.000:0005");
    EXPECT_EQ(Cell(0, 13) + Cell(0, 14) + Cell(0, 15), "---");
    EXPECT_EQ(Cell(1, 0), "03.017.200:1001");
    EXPECT_EQ(Cell(1, 5), "2");
    EXPECT_EQ(Cell(1, 13), "4");
    EXPECT_EQ(Cell(1, 14), "Above 5 C");
    EXPECT_EQ(Cell(1, 15), "7.5");
    EXPECT_EQ(Cell(2, 0), "00.000.012:_034");
    EXPECT_EQ(Cell(2, 1), "Gateway");
    EXPECT_EQ(Cell(2, 5), "0");  // cancelled
    EXPECT_EQ(Cell(2, 6), "2026.12.27 09:58:30");
    EXPECT_EQ(Cell(2, 7), "");  // not accepted
    // The acceptance was set on the cancel only, so it fills "Cleared at" and "Cleared by" and
    // leaves "Accepted at" empty.
    EXPECT_EQ(Cell(2, 10), "2026.12.27 10:05:00");
    EXPECT_EQ(Cell(2, 11), "OPR");
    // Hours and minutes; the 90 seconds are cut to one whole minute, not rounded up.
    EXPECT_EQ(Cell(2, 12), "0:01");
    EXPECT_EQ(Cell(2, 13), "-");

    // Both events: colour of state 0; hidden: grey even without colours.
    COLORREF colour = 0;
    EXPECT_TRUE(list->TextColour(2, &colour));
    EXPECT_EQ(colour, list->stateColours[0]);
    EXPECT_TRUE(list->TextColour(1, &colour));
    EXPECT_EQ(colour, list->stateColours[2]);
    // The result tells whether the row has a colour of its own, so without colours a row that is
    // not hidden gives false.
    list->useColors = 0;
    EXPECT_FALSE(list->TextColour(1, &colour));
    list->SetHidden(1, true);
    EXPECT_TRUE(list->TextColour(1, &colour));
    EXPECT_EQ(colour, RGB(125, 125, 125));

    // Three rows have the indices 0 to 2, so 3 is refused. Row 2 is the pair, and deleting it
    // takes two events off the count of four.
    EXPECT_FALSE(list->DeleteItem(3));
    EXPECT_TRUE(list->DeleteItem(2));
    EXPECT_EQ(list->eventCount, 2);
}

TEST_F(AlarmList, HeaderClicksSortAndTheArrowFollowsTheWidth) {
    Open(false);
    const char* sites[] = {"beta", "Alpha", "gamma"};
    for (int i = 0; i < 3; ++i) {
        // The text is 19 characters and its terminator, which fills the buffer exactly; the fixed
        // 0 before %d allows for a single digit only.
        char at[20];
        std::snprintf(at, sizeof at, "2026-12-27 0%d:00:00", i + 1);
        ALARLIST a = Row(i, 1, at, sites[i]);
        list->AddAlarm(&a, nullptr, 1);
    }
    list->Sort();
    EXPECT_EQ(Cell(0, 1), "gamma");  // newest first
    // The list is already sorted by this column, so the click turns the order round; a click on
    // another column starts it ascending.
    ClickHeading(6);
    EXPECT_EQ(Cell(0, 1), "beta");  // oldest first
    EXPECT_EQ(Arrow(6), 0);
    ClickHeading(1);
    EXPECT_EQ(Cell(0, 1) + Cell(1, 1) + Cell(2, 1), "Alphabetagamma");  // A to Z, case-blind
    EXPECT_EQ(Arrow(1), 0);
    EXPECT_EQ(Arrow(6), -1);
    ClickHeading(1);
    EXPECT_EQ(Cell(0, 1), "gamma");
    EXPECT_EQ(Arrow(1), 1);

    // "Site" in 50 pixels leaves no room for the arrow; a drag wider brings it back.
    SendMessage(list->window, LVM_SETCOLUMNWIDTH, 1, 50);
    list->ShowSortArrow(list->sortColumn, list->sortDirection);
    EXPECT_EQ(Arrow(1), -1);
    RECT r{};
    SendMessage(Header(), HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
    // One pixel inside the right edge is still the divider, so this press starts a resize. The
    // drag adds about 100 pixels to the 50.
    SendMessage(Header(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.right - 1, 5));
    SendMessage(Header(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(r.right + 100, 5));
    SendMessage(Header(), WM_LBUTTONUP, 0, MAKELPARAM(r.right + 100, 5));
    EXPECT_GT(Widths()[1], 100);
    // The arrow may come back only after further messages have run, so they are pumped for up to
    // two seconds; the check that follows reports a failure.
    zrtest::PumpUntil([&] { return Arrow(1) == 1; }, 2000);
    EXPECT_EQ(Arrow(1), 1);

    // SetSort maps what it cannot use.
    list->SetSort(40, 7);
    // Column 40 is past the last of the 16 and falls back to "Active at"; a direction of 7 becomes
    // 0.
    EXPECT_EQ(list->sortColumn, 6);
    EXPECT_EQ(list->sortDirection, 0);
}

// Sorting moves the rows with their selection and focus: the same alarms
// stay selected whether a header click or a new row sorts the list.
TEST_F(AlarmList, SortingKeepsTheSelectedAlarmsAndTheFocus) {
    Open(false);
    // The order by name differs from the order by time, so a click on "Site" has to move rows.
    const char* sites[] = {"delta", "Alpha", "gamma", "beta"};
    for (int i = 0; i < 4; ++i) {
        char at[20];
        std::snprintf(at, sizeof at, "2026-12-27 0%d:00:00", i + 1);
        ALARLIST a = Row(i, 1, at, sites[i]);
        list->AddAlarm(&a, nullptr, 1);
    }
    list->Sort();
    auto site = [&](int i) { return Cell(i, 1); };
    // Names the selected rows by site, in row order, because the row numbers change with sorting
    // while the alarms must not.
    auto selectedSites = [&] {
        std::string out;
        for (int i : list->Selected()) out += site(i) + " ";
        return out;
    };
    auto focused = [&] {
        // A start of -1 searches from the first row on; the answer is -1 when no row has the
        // focus.
        const int i = static_cast<int>(SendMessage(list->window, LVM_GETNEXTITEM, -1, LVNI_FOCUSED));
        return i < 0 ? std::string("<none>") : site(i);
    };
    // Newest first: beta gamma Alpha delta. Select gamma and delta, focus on delta.
    ASSERT_EQ(site(0) + site(1) + site(2) + site(3), "betagammaAlphadelta");
    list->Select(1, true);
    LVITEM lv{};
    // Only bits named in the mask are changed, so both are listed to select the row and give it
    // the focus in one message.
    lv.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    lv.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessage(list->window, LVM_SETITEMSTATE, 3, reinterpret_cast<LPARAM>(&lv));
    ASSERT_EQ(selectedSites(), "gamma delta ");
    ClickHeading(1);
    EXPECT_EQ(site(0) + site(1) + site(2) + site(3), "Alphabetadeltagamma");
    EXPECT_EQ(selectedSites(), "delta gamma ");
    EXPECT_EQ(focused(), "delta");
    // The cells and the items agree after the move.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(site(i), std::string(list->items[i].active.szIdCodeZRA));
    // A new alarm and the list sorted again: the selection stays with its alarms.
    ALARLIST e = Row(9, 1, "2026-12-27 09:00:00", "Beech");
    // "Beech" belongs at row 1, before "beta", so delta moves from row 2 to 3 and gamma from 3 to
    // 4; a selection kept by row number would now be on the wrong alarms.
    list->AddAlarm(&e, nullptr, 1);
    list->Sort();
    EXPECT_EQ(site(0) + site(1) + site(2) + site(3) + site(4), "AlphaBeechbetadeltagamma");
    EXPECT_EQ(selectedSites(), "delta gamma ");
    EXPECT_EQ(focused(), "delta");
}

TEST(DisplayTimes, BothWays) {
    EXPECT_EQ(DisplayTime("2026-12-27 09:58:30"), "2026.12.27 09:58:30");
    EXPECT_EQ(DisplayTime(""), "");
    char t[20];
    // The filling shows that a refused text, here one without seconds, leaves the buffer
    // untouched.
    std::memset(t, 'x', sizeof t);
    EXPECT_FALSE(DisplayTimeToDateTime("2026.12.27 09:58", t));
    EXPECT_EQ(t[0], 'x');
    ASSERT_TRUE(DisplayTimeToDateTime("2026.12.27 09:58:30", t));
    EXPECT_EQ(DisplayTime(t), "2026.12.27 09:58:30");
    // 90 seconds count as one minute, as parts of a minute are dropped. A year of 1989 or 2038 and
    // an empty end give -1 instead of a duration.
    EXPECT_EQ(DurationMinutes("2026-12-27 09:58:30", "2026-12-27 10:00:00"), 1);
    EXPECT_EQ(DurationMinutes("1989-12-27 09:58:30", "2026-12-27 10:00:00"), -1);
    EXPECT_EQ(DurationMinutes("2026-12-27 09:58:30", "2038-01-01 00:00:00"), -1);
    EXPECT_EQ(DurationMinutes("2026-12-27 09:58:30", ""), -1);
}

}  // namespace

namespace {
TEST(ActiveSense, LinkTextsTurnTheStateOver) {
    struct Case {
        uint8_t type;
        uint8_t stat;
        const char* text;
        int sense;
    };
    // A link text turns the state over for the types 33, 254 and 0: state 0 becomes 1, while 1 and
    // 2 become 0. Type 32 keeps its state even with such a text, and type 33 keeps it with any
    // other text, as the 3 of "High temperature" shows.
    for (const Case& c : {Case{33, 0, "Communication   error(12)", 1}, Case{33, 1, "Communication   error(12)", 0},
                          Case{254, 0, "Communication   ok   (3)", 1}, Case{0, 2, " Integrity scan alarm(7)", 0},
                          Case{32, 0, "Communication   error(12)", 0}, Case{33, 3, "High temperature", 3}}) {
        ALARLIST r{};
        r.byDeviceType = c.type;
        r.byAlarmStat = c.stat;
        std::snprintf(r.szAlarmTxt, sizeof r.szAlarmTxt, "%s", c.text);
        EXPECT_EQ(CAlarmSearch::ActiveSense(r), c.sense) << c.text << " " << int(c.type);
    }
}
}  // namespace
