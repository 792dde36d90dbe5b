// The system alarm window: the stored rows newest first within the line
// limit, live copies from the receiver, and acceptance one request at a time.
#include "AlviewFixture.h"

#include "commctrl.h"

namespace {

using avtest::Rx;
using avtest::WaitFor;

class SystemAlarms : public avtest::Alview {
protected:
    static SYSTALAR Row(int second, const char* text) {
        SYSTALAR s{};
        std::snprintf(s.dtAOpsTid, 5, "2026");
        std::memcpy(s.dtAOpsTid + 5, "12", 2);
        std::memcpy(s.dtAOpsTid + 8, "01", 2);
        std::memcpy(s.dtAOpsTid + 11, "10", 2);
        std::snprintf(s.dtAOpsTid + 14, 3, "%02d", (second / 60) % 60);
        std::snprintf(s.dtAOpsTid + 17, 3, "%02d", second % 60);
        std::memcpy(s.szEventNo, "07", 2);
        std::snprintf(s.szEventTxt, sizeof s.szEventTxt, "%s", text);
        std::snprintf(s.szEventTypeTxt, sizeof s.szEventTypeTxt, "Communication");
        return s;
    }
    void Store(int n) {
        ASSERT_EQ(DbOpenC("SYSTALAR", 0), 0);
        for (int i = 0; i < n; ++i) {
            SYSTALAR s = Row(i, ("Line " + std::to_string(i) + " lost").c_str());
            ASSERT_EQ(DbInsertC("SYSTALAR", 0, &s, sizeof s), 0);
        }
    }
    CSystemAlarmDlg* Open() {
        Start("99");  // mode 99: the system alarms
        EXPECT_TRUE(WaitFor([] { return Av().systemDlg && !Av().systemDlg->loading && Av().systemDlg->hwnd; }));
        avtest::Serve(50);
        return Av().systemDlg;
    }
    static std::string Cell(CSystemAlarmDlg* d, int row, int col) {
        char buf[160] = {};
        LVITEM lv{};
        lv.iSubItem = col;
        lv.pszText = buf;
        lv.cchTextMax = sizeof buf;
        SendMessage(d->List(), LVM_GETITEMTEXT, row, reinterpret_cast<LPARAM>(&lv));
        return buf;
    }
    static void Send(CSystemAlarmDlg* d, const void* record, WORD size, int kind) {
        const GlobalStructHandle h = ZRGlobalAddStructC(record, size);
        SendMessage(d->hwnd, WM_SVC_DATA, reinterpret_cast<WPARAM>(Rx().window), MAKELONG(h, kind));
    }
};

// Ten stored rows with a limit of three: the three newest, no note; the
// receiver registered; a new row and one accepted elsewhere follow live.
TEST_F(SystemAlarms, NewestRowsWithinTheLimitAndLiveCopies) {
    Store(10);
    WritePrivateProfileString("SysAlarm", "MaxLines", "3", AlviewIni().c_str());
    CSystemAlarmDlg* d = Open();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->rows.size(), 3u);
    EXPECT_EQ(Cell(d, 0, 3), "2026.12.01 10:00:09");
    EXPECT_EQ(Cell(d, 2, 3), "2026.12.01 10:00:07");
    EXPECT_EQ(Cell(d, 0, 0), "255:124");
    EXPECT_EQ(Cell(d, 0, 1), "07");
    EXPECT_EQ(Cell(d, 0, 2), "Communication");
    EXPECT_EQ(Cell(d, 0, 4), "Line 9 lost");
    EXPECT_EQ(Text(d->hwnd, IDC_COUNTER), "");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d->hwnd, IDC_ACCEPT)));
    ASSERT_FALSE(Rx().registrations.empty());
    EXPECT_EQ(Rx().registrations.back().second, 64);

    // The selection and the focus stay with their alarm when a new row is sorted in.
    LVITEM lv{};
    lv.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    lv.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessage(d->List(), LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&lv));
    const SYSTALAR fresh = Row(30, "Printer offline");
    Send(d, &fresh, sizeof fresh, 65);
    ASSERT_EQ(d->rows.size(), 4u);
    EXPECT_EQ(Cell(d, 0, 4), "Printer offline");  // sorted in, newest first
    EXPECT_EQ(d->Selected(), std::vector<int>{1});
    EXPECT_EQ(Cell(d, 1, 4), "Line 9 lost");
    EXPECT_EQ(SendMessage(d->List(), LVM_GETNEXTITEM, -1, LVNI_FOCUSED), 1);
    alrecv::SystemAlarmCopy elsewhere{};
    std::memcpy(elsewhere.dtAOpsTid, Row(8, "").dtAOpsTid, 20);
    Send(d, &elsewhere, sizeof elsewhere, 68);
    ASSERT_EQ(d->rows.size(), 3u);
    for (size_t i = 0; i < d->rows.size(); ++i) EXPECT_NE(Cell(d, static_cast<int>(i), 4), "Line 8 lost");

    // "Keep window on top" from the system menu is kept in ALVIEW.INI.
    EXPECT_TRUE(GetWindowLong(d->hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    SendMessage(d->hwnd, WM_SYSCOMMAND, IDM_KEEP_ON_TOP, 0);
    EXPECT_FALSE(GetWindowLong(d->hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(GetPrivateProfileInt("SystemAlarm", "WindowOnTop", 9, AlviewIni().c_str()), 0u);

    SendMessage(d->hwnd, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(WaitFor([] { return Av().systemDlg == nullptr; }));
    EXPECT_EQ(Rx().unregistrations, std::vector<int>{66});
    char state[128] = {};
    GetPrivateProfileString("SystemAlarm", "State", "", state, sizeof state, AlviewIni().c_str());
    EXPECT_EQ(std::string(state).substr(0, 3), "12 ");  // the placement, then column 3 descending
    EXPECT_EQ(std::string(state).substr(std::string(state).size() - 4), " 3 0");
    // Started for the system alarms only, the program ends with that window.
    EXPECT_TRUE(WaitFor([] { return !Av().frame || !IsWindow(Av().frame); }));
}

// Ctrl+A and Accept: one request per row, each after the previous answer,
// with the row's time and the signed-on user; accepted rows leave the list.
// A refusal stops the run and keeps the rest.
TEST_F(SystemAlarms, AcceptedOneByOne) {
    Store(3);
    SignOn("OPR");
    CSystemAlarmDlg* d = Open();
    ASSERT_EQ(d->rows.size(), 3u);
    SendMessage(d->hwnd, WM_COMMAND, IDM_SELECT_ALL, 0);
    avtest::Serve(20);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d->hwnd, IDC_ACCEPT)));
    SendMessage(d->hwnd, WM_COMMAND, IDC_ACCEPT, 0);
    ASSERT_EQ(Rx().systemAccepted.size(), 3u);
    EXPECT_EQ(std::string(Rx().systemAccepted[0].dtAOpsTid + 17), "02");  // newest first
    EXPECT_EQ(std::string(Rx().systemAccepted[2].dtAOpsTid + 17), "00");
    EXPECT_STREQ(Rx().systemAccepted[0].BrugInit, "OPR");
    EXPECT_EQ(Rx().ends, 1);
    EXPECT_TRUE(d->rows.empty());
    EXPECT_EQ(SendMessage(d->List(), LVM_GETITEMCOUNT, 0, 0), 0);

    // Refused: text 166, the run stops after the first answer.
    const SYSTALAR a = Row(40, "A"), b = Row(41, "B");
    Send(d, &a, sizeof a, 65);
    Send(d, &b, sizeof b, 65);
    SendMessage(d->hwnd, WM_COMMAND, IDM_SELECT_ALL, 0);
    Rx().systemAccepted.clear();
    Rx().refuse = 1;
    boxes.clear();
    SendMessage(d->hwnd, WM_COMMAND, IDC_ACCEPT, 0);
    EXPECT_EQ(Rx().systemAccepted.size(), 1u);
    EXPECT_EQ(boxes, std::vector<std::string>{"Server could not accept alarm. Stop !"});
    EXPECT_EQ(d->rows.size(), 2u);
}

}  // namespace

namespace {
// Saved widths (a text that is not "5" and five widths is ignored), the sort
// arrow on the heading clicked, and the anchored layout with its least size.
TEST_F(SystemAlarms, WidthsArrowAndLayout) {
    Store(3);
    const std::string ini = AlviewIni();
    WritePrivateProfileString("ColumnWidth", "SysAlarm", "5 10 20 30 40", ini.c_str());
    CSystemAlarmDlg* d = Open();
    ASSERT_NE(d, nullptr);
    auto width = [&](int c) { return static_cast<int>(SendMessage(d->List(), LVM_GETCOLUMNWIDTH, c, 0)); };
    EXPECT_EQ(width(0), 47);
    EXPECT_EQ(width(4), 300);
    HWND header = reinterpret_cast<HWND>(SendMessage(d->List(), LVM_GETHEADER, 0, 0));
    auto arrow = [&](int c) {
        HDITEM hd{};
        hd.mask = HDI_FORMAT | HDI_IMAGE;
        SendMessage(header, HDM_GETITEM, c, reinterpret_cast<LPARAM>(&hd));
        return (hd.fmt & HDF_IMAGE) ? hd.iImage : -1;
    };
    EXPECT_EQ(arrow(3), 1);  // "Active at", descending
    zrm::driver::click_column(d->List(), 4);
    EXPECT_EQ(arrow(4), 0);
    EXPECT_EQ(arrow(3), -1);
    EXPECT_EQ(Cell(d, 0, 4), "Line 0 lost");

    // Wider: Close keeps its distance from the right edge; the least size holds.
    auto fromRight = [&] {
        RECT r{}, client{};
        GetWindowRect(GetDlgItem(d->hwnd, IDCANCEL), &r);
        MapWindowPoints(nullptr, d->hwnd, reinterpret_cast<POINT*>(&r), 2);
        GetClientRect(d->hwnd, &client);
        return client.right - r.left;
    };
    const int distance = fromRight();
    RECT w{};
    GetWindowRect(d->hwnd, &w);
    SetWindowPos(d->hwnd, nullptr, 0, 0, (w.right - w.left) + 200, (w.bottom - w.top) + 50, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(fromRight(), distance);
    MINMAXINFO mmi{};
    SendMessage(d->hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    EXPECT_EQ(mmi.ptMinTrackSize.y, 150);
    EXPECT_GT(mmi.ptMinTrackSize.x, 10);

    zrm::driver::drag_divider(d->List(), 1, 64);
    SendMessage(d->hwnd, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(WaitFor([] { return Av().systemDlg == nullptr; }));
    char text[64] = {};
    GetPrivateProfileString("ColumnWidth", "SysAlarm", "", text, sizeof text, ini.c_str());
    EXPECT_STREQ(text, "5 47 64 120 115 300");
}
}  // namespace
