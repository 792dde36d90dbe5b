// The anchored layout of the alarm list dialog, the selection rules of its
// buttons and the Service button starting ZRCB with one argument.
#include <sys/stat.h>

#include "AlviewFixture.h"

#include <zrplatform/gdi.h>

#include "commctrl.h"

namespace {

using avtest::WaitFor;

// Runs the alarm list dialog in the real program and checks its layout, its button rules and its
// row colours. Each test puts the alarms and ini settings in place before Start, takes the dialog
// from Av().historyDlg, drives it by window messages and reads rectangles, enabled states and
// pixels back from the controls.
class Dialog : public avtest::Alview {
protected:
    // GetWindowRect answers in screen coordinates; mapping both corners, the RECT read as two
    // points, into the dialog's client area makes the result comparable with GetClientRect,
    // wherever the dialog stands.
    RECT Rect(HWND dlg, int id) {
        RECT r{};
        GetWindowRect(GetDlgItem(dlg, id), &r);
        MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
};

TEST_F(Dialog, AnchoredControlsFollowTheSize) {
    AddAlarms(5, 0);
    Start("ALARMLIST");
    ASSERT_TRUE(Read(&Av().historyDlg));
    HWND d = History()->hwnd;
    RECT c{};
    GetClientRect(d, &c);
    const RECT close0 = Rect(d, IDCANCEL), status0 = Rect(d, IDC_STATUS), list0 = Rect(d, IDC_ALARMS);
    RECT w{};
    GetWindowRect(d, &w);
    SetWindowPos(d, nullptr, 0, 0, (w.right - w.left) + 200, (w.bottom - w.top) + 100, SWP_NOMOVE | SWP_NOZORDER);
    avtest::Serve(50);
    RECT c1{};
    GetClientRect(d, &c1);
    const RECT close1 = Rect(d, IDCANCEL), status1 = Rect(d, IDC_STATUS), list1 = Rect(d, IDC_ALARMS);
    // Right-anchored: the same distance from the right and the bottom.
    EXPECT_EQ(c1.right - close1.left, c.right - close0.left);
    EXPECT_EQ(c1.bottom - close1.top, c.bottom - close0.top);
    // Left-anchored: the same left edge and distance from the bottom.
    EXPECT_EQ(status1.left, status0.left);
    EXPECT_EQ(c1.bottom - status1.top, c.bottom - status0.top);
    // The list takes the growth.
    EXPECT_EQ(list1.right - list1.left, (list0.right - list0.left) + (c1.right - c.right));
    // When the client area goes from 400 to 500 high, a list of 300 must become 400, so the
    // margins around it stay as they were.
    EXPECT_EQ(list1.bottom - list1.top, (list0.bottom - list0.top) + (c1.bottom - c.bottom));
    // Narrow: a left control that would run into the buttons is hidden.
    MINMAXINFO mmi{};
    SendMessage(d, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    EXPECT_GT(mmi.ptMinTrackSize.x, 300);
    EXPECT_EQ(mmi.ptMinTrackSize.y, 150);
    // The height of 300 is above the minimum of 150, so only the width is tight here.
    SetWindowPos(d, nullptr, 0, 0, mmi.ptMinTrackSize.x, 300, SWP_NOMOVE | SWP_NOZORDER);
    avtest::Serve(50);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, IDC_PERIOD)));
    SetWindowPos(d, nullptr, 0, 0, (w.right - w.left) + 200, (w.bottom - w.top), SWP_NOMOVE | SWP_NOZORDER);
    avtest::Serve(50);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, IDC_PERIOD)));
}

TEST_F(Dialog, ButtonsFollowTheSelectionAndServiceStartsZrcb) {
    const std::string prog = session().program_dir();
    const std::string args = session().root() + "/zrcb-args.txt";
    {
        // printf repeats its format for each argument in "$@", so the file gets one line per
        // argument, and a blank inside an argument does not split it. The inner scope closes the
        // script before it is run.
        std::ofstream s(prog + "/zrcb");
        s << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << args << "'\n";
    }
    // A file made by ofstream has no execute bit, and the script could not be started without one.
    chmod((prog + "/zrcb").c_str(), 0755);
    AddAlarms(3, 0);
    WritePrivateProfileString("ALARM_LIST_CONFIG", "DISABLE_ALARM", "1", TeskIniFile());
    Start("ALARMLIST");
    ASSERT_TRUE(Read(&Av().historyDlg));
    CAlarmHistoryDlg* h = History();
    // The lock is taken once and written back.
    EXPECT_TRUE(h->serviceLock);
    // The default of 9 tells a key written back as 0 from one that is gone.
    EXPECT_EQ(GetPrivateProfileInt("ALARM_LIST_CONFIG", "DISABLE_ALARM", 9, TeskIniFile()), 0u);
    h->list.Select(0, true);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(h->hwnd, IDC_ACCEPT)) != 0; }));
    // One row is selected, yet the lock read at the start still holds the button back.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h->hwnd, IDC_SERVICE)));
    EXPECT_STREQ(h->kindText, "32");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(h->hwnd, IDC_HIDE)));
    EXPECT_EQ(Text(h->hwnd, IDC_HIDE), "&Hide");
    // Changing the field does not touch the buttons; AV_SELECTION makes the dialog set them again,
    // and SendMessage returns only when that is done.
    h->serviceLock = false;
    SendMessage(h->hwnd, AV_SELECTION, 0, 0);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(h->hwnd, IDC_SERVICE)));
    // Two rows: no Service.
    h->list.Select(1, true);
    SendMessage(h->hwnd, AV_SELECTION, 0, 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h->hwnd, IDC_SERVICE)));
    h->list.Select(1, false);
    SendMessage(h->hwnd, AV_SELECTION, 0, 0);

    // The high word of wParam is 0, which is BN_CLICKED, so this counts as a press of the button.
    SendMessage(h->hwnd, WM_COMMAND, IDC_SERVICE, 0);
    EXPECT_FALSE(IsWindowVisible(h->hwnd));
    // The shell creates the file before printf writes to it, so its existence alone is not enough
    // to wait for.
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(args) && std::filesystem::file_size(args) > 0; }));
    std::ifstream f(args);
    std::string line, all;
    int lines = 0;
    while (std::getline(f, line)) all = line, ++lines;
    EXPECT_EQ(lines, 1);  // one argument
    EXPECT_EQ(all, "7,012:034,00,000,ALARMLIST");
    EXPECT_EQ(GetPrivateProfileInt("ZRCCtrl", "DeviceType", 9, TeskIniFile()), 0u);  // kind 32: a controller
    // ZRCB's unit list ends its conversation: the list shows again.
    PostMessage(h->hwnd, WM_SVC_END, 0, MAKELONG(0, SVC_ALARMVIEW_DLG));
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(h->hwnd) != 0; }));
}

TEST_F(Dialog, RowsInTheirStateColoursAsPng) {
    ASSERT_TRUE(db().exec(
        "INSERT INTO ALARLIST (saSysAdr_byNetAdr, saSysAdr_byBusAdr, byAlarmNo, byAlarmStat, dtAOpsTid, szAlarmTxt, "
        "bAlarmSuppressed, byDeviceType) VALUES "
        "(1, 1, 1, 1, '2026-12-24 10:00:00', 'HIGH TEMPERATURE ALARM', 0, 32),"    // state 1: red
        "(1, 1, 2, 2, '2026-12-24 10:01:00', 'LOW TEMPERATURE ALARM', 0, 32),"     // state 2: teal
        "(1, 1, 3, 3, '2026-12-24 10:02:00', 'SENSOR ERROR ALARM', 0, 32),"        // state 3: green
        "(1, 1, 4, 1, '2026-12-24 10:03:00', 'DOOR OPEN ALARM', 0, 32),"
        "(1, 1, 4, 0, '2026-12-24 10:04:00', 'DOOR OPEN ALARM', 0, 32),"           // both events: black
        "(1, 1, 5, 1, '2026-12-24 10:05:00', 'HIDDEN STATE CHANGE', 1, 32)"));     // hidden: grey
    WritePrivateProfileString("Krit", "SuppressedAlarms", "1", AlviewIni().c_str());
    Start("ALARMLIST");
    ASSERT_TRUE(Read(&Av().historyDlg));
    CAlarmHistoryDlg* h = History();
    // Six events make five rows, since the two events of alarm 4 share one; the suppressed alarm 5
    // is counted too, with SuppressedAlarms set to 1.
    ASSERT_EQ(h->list.GetItemCount(), 5);
    HWND lw = GetDlgItem(h->hwnd, IDC_ALARMS);
    std::filesystem::create_directories(std::string(ZRM_TEST_TESTS_DIR) + "/pictures");
    ASSERT_TRUE(zrm::gdi::render_window_png(lw, std::string(ZRM_TEST_TESTS_DIR) + "/pictures/alview_state_colours.png"));
    int w = 0, ht = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(zrm::gdi::render_window_pixels(lw, w, ht, px));
    // Counts the pixels of exactly this colour in the band of one row, cut to the picture's
    // height. Blended edge pixels do not match, so the checks ask only for more than none.
    auto count = [&](int row, COLORREF c) {
        RECT r{};
        // LVM_GETITEMRECT reads from left which part is wanted before it overwrites the rectangle.
        r.left = LVIR_BOUNDS;
        SendMessage(lw, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
        // The pixels are 0xRRGGBB.
        const uint32_t want = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        int n = 0;
        for (int y = std::max(0L, static_cast<long>(r.top)); y < std::min(static_cast<long>(ht), static_cast<long>(r.bottom)); ++y)
            for (int x = 0; x < w; ++x)
                if ((px[static_cast<size_t>(y) * w + x] & 0xFFFFFF) == want) ++n;
        return n;
    };
    // The list's order is not the order of insertion, so a row is looked up by its alarm number;
    // -1 means it is not there.
    auto rowOf = [&](int alarmNo) {
        for (int i = 0; i < h->list.GetItemCount(); ++i)
            if (h->list.items[i].active.byAlarmNo == alarmNo) return i;
        return -1;
    };
    // Pixels in the row's own colour, none in another state's.
    EXPECT_GT(count(rowOf(1), RGB(255, 0, 0)), 0);
    EXPECT_EQ(count(rowOf(1), RGB(0, 128, 128)), 0);
    EXPECT_GT(count(rowOf(2), RGB(0, 128, 128)), 0);
    EXPECT_GT(count(rowOf(3), RGB(0, 255, 0)), 0);
    EXPECT_EQ(count(rowOf(4), RGB(255, 0, 0)), 0);
    EXPECT_GT(count(rowOf(5), RGB(125, 125, 125)), 0);
    // Alarm 5 is in state 1, but being hidden outranks the red of that state.
    EXPECT_EQ(count(rowOf(5), RGB(255, 0, 0)), 0);
}

}  // namespace
