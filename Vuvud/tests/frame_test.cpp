// The main frame: settings, the enable table by rights and state, the
// disconnect timer and the bar's commands. (The core library keeps one
// cursor state per table for the process: the start-up has its own program.)
#include "MainFrm.h"
#include "VuvudDbTest.h"
#include "Vuvud.h"
#include <algorithm>

#include "ZRCommon.h"
#include "ZRTBRUG.h"
#include "zrplatform/dialog_driver.h"

namespace {

class Frame : public VuvudDbTest {
protected:
    std::string TeskIni() const override {
        return "[Vuvud]\r\nDeviceType=1\r\n";
    }
    void TearDown() override {
        if (frame && IsWindow(frame->m_hWnd)) frame->DestroyWindow();
        zrm::driver::pump();
        VuvudDbTest::TearDown();
    }
    // The frame built for a mode, with one unit object selected when `select`.
    void Build(int mode, bool select = true) {
        frame = new CMainFrame;
        ASSERT_TRUE(frame->CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr,
                                    nullptr, nullptr));
        frame->m_nMode = mode;
        frame->SendMessage(WM_VUVUD_BUILD);
        ASSERT_TRUE(frame->m_bBarBuilt);
        APPLKEY key{};
        std::strcpy(key.szSysAdr, "001:002");
        std::strcpy(key.szZRCId, "EKC.202");
        ASSERT_EQ(frame->m_pPicture->CreateZrcObj(&key), 0);
        if (select) {
            ASSERT_TRUE(frame->m_pPicture->GetMouseHit(0, CPoint(key.wVuvudX + 1, key.wVuvudY + 1), nullptr));
        }
    }
    // One user signed on with the rights given.
    void Rights(std::initializer_list<int> allowed) {
        ASSERT_EQ(DbOpen("ZRTBRUG", -2, 0), 0);
        ASSERT_TRUE(db().exec("INSERT INTO ZRTBRUG VALUES ('Operator', 'OP', '2026-01-02 03:04:05', 0, 0, '', '')"));
        std::string values;
        for (int i = 0; i < kUserRightCount; ++i) {
            const bool on = std::find(allowed.begin(), allowed.end(), i) != allowed.end();
            values += std::string(i ? "," : "") + "('OP'," + std::to_string(i) + "," + (on ? "1" : "0") + ")";
        }
        ASSERT_TRUE(db().exec("INSERT INTO ZRTBRUG_iFktAutTb VALUES " + values));
        ASSERT_EQ(AutoFunktionsAutCheck(0), allowed.size() && *allowed.begin() == 0 ? 0 : 1);
    }
    bool ButtonEnabled(int id) { return IsWindowEnabled(GetDlgItem(frame->m_bar.m_hWnd, id)) != FALSE; }
    CMainFrame* frame = nullptr;
};

TEST_F(Frame, ViewerCommandsFollowTheRightsAndTheState) {
    Rights({0});
    Build(2);
    frame->m_bLiveValues = true;
    frame->UpdateBar();
    EXPECT_TRUE(ButtonEnabled(8));    // Logs
    EXPECT_TRUE(ButtonEnabled(23));   // Alarms: right 0
    EXPECT_FALSE(ButtonEnabled(19));  // Service: right 30 refused
    EXPECT_TRUE(ButtonEnabled(21));
    EXPECT_TRUE(ButtonEnabled(2));
    EXPECT_FALSE(ButtonEnabled(12));  // no picture to go back to
    frame->m_BackList.push_back(4);
    frame->UpdateBar();
    EXPECT_TRUE(ButtonEnabled(12));

    const ULONG_PTR arrow = GetClassLongPtr(frame->m_view.m_hWnd, GCL_HCURSOR);
    ASSERT_TRUE(SetCursorPos(1, 1));
    frame->SendMessage(WM_COMMAND, 20);  // Zoom arms the pick
    EXPECT_TRUE(frame->m_bZoomPick);
    RECT view{};  // and puts the pointer in the middle of the view
    GetClientRect(frame->m_view.m_hWnd, &view);
    ASSERT_GT(view.right, 2);
    POINT middle{view.right / 2, view.bottom / 2}, pointer{};
    ClientToScreen(frame->m_view.m_hWnd, &middle);
    GetCursorPos(&pointer);
    EXPECT_EQ(pointer.x, middle.x);
    EXPECT_EQ(pointer.y, middle.y);
    EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtr(frame->m_view.m_hWnd, GCL_HCURSOR)),
              LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(143)));
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(frame->m_hOldCursor), arrow);
    for (UINT id : {2u, 8u, 12u, 16u, 20u, 22u, 23u}) EXPECT_FALSE(frame->IsCommandEnabled(id)) << id;
    frame->m_bZoomPick = false;
    frame->m_bLoggedOff = true;
    for (UINT id : {2u, 8u, 16u, 21u, 23u}) EXPECT_FALSE(frame->IsCommandEnabled(id)) << id;
    EXPECT_TRUE(frame->IsCommandEnabled(22));
    frame->m_bLoggedOff = false;

    // An action asks the collector to stop; until it has, nothing is enabled.
    frame->SendMessage(WM_COMMAND, 23);
    EXPECT_EQ(frame->m_nPendingAction, 6);
    for (UINT id : {2u, 8u, 20u, 22u}) EXPECT_FALSE(frame->IsCommandEnabled(id)) << id;
    frame->SendMessage(WM_COMMAND, 8);
    EXPECT_EQ(frame->m_nPendingAction, 6);  // a second action waits for nothing
    EXPECT_FALSE(frame->m_bar.IsWindowEnabled());
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, frame->m_collector.m_hWnd, WM_COLLECT_STOP, WM_COLLECT_STOP, PM_REMOVE));
    EXPECT_EQ(msg.wParam, reinterpret_cast<WPARAM>(frame->m_hWnd));
}

TEST_F(Frame, UnitCommandsNeedASelectedUnitAndTheRightsTable) {
    Rights({0, 30});
    Build(2, false);
    for (UINT id : {8u, 19u, 21u, 23u}) EXPECT_FALSE(frame->IsCommandEnabled(id)) << id;
    ASSERT_TRUE(frame->m_pPicture->GetMouseHit(0, CPoint(1, 1), nullptr));
    for (UINT id : {8u, 19u, 21u, 23u}) EXPECT_TRUE(frame->IsCommandEnabled(id)) << id;
    EXPECT_FALSE(frame->IsCommandEnabled(83));
    EXPECT_FALSE(frame->IsCommandEnabled(87));
    // Logs copies the family for the started program.
    frame->SendMessage(WM_COMMAND, 8);
    EXPECT_EQ(GetPrivateProfileInt("ZRCCtrl", "DeviceType", -1, TeskIniFile()), 1);
}

TEST_F(Frame, EditorStatesDeleteAndTheDeleteKey) {
    Build(1);
    EXPECT_EQ(frame->m_nEditState, kEditEdit);
    char text[32] = {};
    GetDlgItemText(frame->m_bar.m_hWnd, 11, text, sizeof text);
    EXPECT_STREQ(text, "Browse");
    GetDlgItemText(frame->m_bar.m_hWnd, 14, text, sizeof text);
    EXPECT_STREQ(text, "Start Test");
    EXPECT_TRUE(frame->IsCommandEnabled(13));
    EXPECT_TRUE(frame->IsCommandEnabled(10));
    EXPECT_FALSE(frame->IsCommandEnabled(14));  // Test only while browsing
    EXPECT_FALSE(frame->IsCommandEnabled(16));

    frame->SendMessage(WM_COMMAND, 11);
    EXPECT_EQ(frame->m_nEditState, kEditBrowse);
    GetDlgItemText(frame->m_bar.m_hWnd, 11, text, sizeof text);
    EXPECT_STREQ(text, "Edit");
    EXPECT_TRUE(frame->IsCommandEnabled(14));
    EXPECT_FALSE(frame->IsCommandEnabled(13));
    MSG key{frame->m_hWnd, WM_KEYDOWN, VK_DELETE, 0, 0, {}};
    frame->PreTranslateMessage(&key);
    zrm::driver::pump();
    EXPECT_EQ(frame->m_pPicture->GetParmCoordCount("255:255"), 1);  // the button is disabled while browsing

    frame->SendMessage(WM_COMMAND, 11);
    EXPECT_EQ(frame->m_nEditState, kEditEdit);
    frame->PreTranslateMessage(&key);
    zrm::driver::pump();
    EXPECT_TRUE(frame->m_pPicture->IsEmpty());
    EXPECT_TRUE(frame->m_bPictureChanged);
}

TEST_F(Frame, NormalFitIsWrittenBackAndNamedOnItsButton) {
    Build(2);
    EXPECT_EQ(frame->m_settings.viewMode, 0);
    frame->SendMessage(WM_COMMAND, 16);
    EXPECT_EQ(GetPrivateProfileInt("Vuvud", "ViewMode", -1, TeskIniFile()), 1);
    char text[32] = {};
    GetDlgItemText(frame->m_bar.m_hWnd, 16, text, sizeof text);
    EXPECT_STREQ(text, "Normal");
    frame->SendMessage(WM_COMMAND, 16);
    EXPECT_EQ(GetPrivateProfileInt("Vuvud", "ViewMode", -1, TeskIniFile()), 0);
    GetDlgItemText(frame->m_bar.m_hWnd, 16, text, sizeof text);
    EXPECT_STREQ(text, "Fit");
    // The minimum width reaches 10 pixels beyond the right-most button.
    MINMAXINFO info{};
    frame->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.y, 200);
    EXPECT_GT(info.ptMinTrackSize.x, 500);
}

TEST_F(Frame, SettingsAreClamped) {
    struct Case {
        const char* zoom;
        const char* interval;
        int wantZoom, wantInterval;
    };
    const Case cases[] = {{"0", "600", 1, 30}, {"900", "0", 500, 1}, {"25", "500", 25, 500}, {"", "", 25, 1}};
    for (const Case& c : cases) {
        WritePrivateProfileString("Vuvud", "ZoomGrade", *c.zoom ? c.zoom : nullptr, TeskIniFile());
        WritePrivateProfileString("Vuvud", "ParmUpdateInterval", *c.interval ? c.interval : nullptr, TeskIniFile());
        VuvudSettings s;
        s.Read();
        EXPECT_EQ(s.zoomGrade, c.wantZoom) << c.zoom;
        EXPECT_EQ(s.updateInterval, c.wantInterval) << c.interval;
    }
}

class Disconnect : public Frame {};

TEST_F(Disconnect, ModeTwoClosesAfterThirtyMinutesOfLiveValues) {
    WritePrivateProfileString("Vuvud", "DisConnectMode", "2", TeskIniFile());
    Build(2);
    EXPECT_EQ(frame->DisconnectMinutes(), 30);
    frame->SendMessage(WM_COLLECT_STARTED);
    MSG msg;
    for (int minute = 1; minute < 30; ++minute) frame->SendMessage(WM_TIMER, 2);
    EXPECT_FALSE(PeekMessage(&msg, frame->m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    frame->SendMessage(WM_TIMER, 2);
    ASSERT_TRUE(PeekMessage(&msg, frame->m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(LOWORD(msg.wParam), 2);
}

TEST_F(Disconnect, ModeZeroNeverCloses) {
    Build(2);
    EXPECT_EQ(frame->DisconnectMinutes(), 0);
    frame->SendMessage(WM_COLLECT_STARTED);
    for (int minute = 0; minute < 300; ++minute) frame->SendMessage(WM_TIMER, 2);
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, frame->m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE));
}

}  // namespace
