// The validating edit and the tray icon on a private X screen: keys typed
// with xdotool, clicks of the real mouse.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "EditCtrlEx.h"
#include "qtdesktop.h"
#include "ZRWindowServices.h"
#include "windows.h"
#include "xvfb.h"
#include "zrplatform/presentation.h"

namespace {

constexpr int kDialog = 710, kField = 101, kOther = 102;

const zrm::ResourceRegistration kResources(nullptr, [] {
    zrm::Resources r;
    r.dialogs.push_back({kDialog, "Alarm filter", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 200, 80,
                         {
                             {kField, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 10, 10, 100, 12},
                             {kOther, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 10, 30, 100, 12},
                             {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 120, 30, 50, 14},
                         }});
    return r;
}());

class FilterDialog : public CDialog {
public:
    FilterDialog() : CDialog(kDialog) {}
    std::atomic<int> killFocusSeen{0};
    std::atomic<int> trayCalls{0};
    std::atomic<LPARAM> trayMouse{0};

protected:
    void OnFieldKillFocus() { ++killFocusSeen; }
    LRESULT OnTray(WPARAM id, LPARAM mouse) {
        if (id == ZR32_TRAY_ICON_ID) {
            ++trayCalls;
            trayMouse = mouse;
        }
        return 0;
    }
    void OnCancel() override {}
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(FilterDialog, CDialog)
    ON_EN_KILLFOCUS(kField, OnFieldKillFocus)
    ON_MESSAGE(ZR32_TRAY_CALLBACK, OnTray)
END_MESSAGE_MAP()

class ControlsOnScreen : public zrtest::Desktop {
protected:
    // The library's one note to the programmer (no record interface was
    // started here) is answered as a user would, with a click on its button.
    void SetUp() override {
        zrtest::Desktop::SetUp();
        zrm::qtdesktop::set_box_listener([](const std::string& caption, const std::vector<zrm::qtdesktop::BoxButton>& buttons) {
            if (caption.find("programmer") == std::string::npos || buttons.empty()) return;
            const RECT r = buttons.front().screen;
            std::thread([r] { click_at(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}); }).detach();
        });
    }
    void TearDown() override {
        zrm::qtdesktop::set_box_listener(nullptr);
        zrtest::Desktop::TearDown();
    }
    using zrtest::Desktop::click_at;
    using zrtest::Desktop::xdo;
    static POINT Middle(HWND h) {
        RECT r{};
        GetClientRect(h, &r);
        POINT p{r.right / 2, r.bottom / 2};
        ClientToScreen(h, &p);
        return p;
    }
    // Waits for the dialog on the screen while its loop runs.
    static bool Shown(HWND dlg, const std::string& title) {
        std::atomic<int> found{-1};
        std::thread look([&] { found = on_screen(title, "windowfocus --sync") ? 1 : 0; });
        zrtest::loop_until(dlg, [&] { return found >= 0; });
        look.join();
        return found == 1;
    }
};

TEST_F(ControlsOnScreen, TypedKeysAreFilteredAndTheParentHearsOfAValidChange) {
    FilterDialog dialog;
    ASSERT_TRUE(dialog.Create(kDialog));
    CEditCtrlEx edit;
    ASSERT_TRUE(edit.SubclassDlgItem(kField, &dialog));
    ASSERT_TRUE(edit.SetNumRange(0, 255, false, true));
    dialog.ShowWindow(SW_SHOW);
    ASSERT_NE(zrm::presentation(), nullptr);
    ASSERT_TRUE(Shown(dialog, "Alarm filter"));

    const POINT field = Middle(edit), other = Middle(::GetDlgItem(dialog, kOther));
    std::thread typing([&] {
        click_at(field);
        xdo("type --delay 40 1a2-5");
    });
    CString text;
    EXPECT_TRUE(zrtest::loop_until(dialog, [&] {
        edit.GetWindowText(text);
        return text == "125";
    })) << "the field holds \"" << text.GetString() << "\"";
    typing.join();
    EXPECT_TRUE(edit.Changed());
    EXPECT_EQ(dialog.killFocusSeen, 0);
    // A click into the other field: the text passes, the parent is told.
    std::thread leave([&] { click_at(other); });
    EXPECT_TRUE(zrtest::loop_until(dialog, [&] { return dialog.killFocusSeen == 1; }));
    leave.join();
    dialog.DestroyWindow();
}

TEST_F(ControlsOnScreen, TheTrayIconOnTheScreensTrayOrItsState) {
    FilterDialog dialog;
    ASSERT_TRUE(dialog.Create(kDialog));
    dialog.ShowWindow(SW_SHOW);
    ASSERT_NE(zrm::presentation(), nullptr);
    ASSERT_TRUE(Shown(dialog, "Alarm filter"));
    ASSERT_TRUE(ZR32AddTrayIcon(dialog, 0));
    zrtest::loop_until(dialog, [] { return false; }, 200);  // the screen takes the icon
    zrm::TrayIcon state;
    ASSERT_TRUE(zrm::find_tray_icon(dialog, ZR32_TRAY_ICON_ID, state));
    EXPECT_EQ(state.callback_message, static_cast<UINT>(ZR32_TRAY_CALLBACK));
    EXPECT_EQ(zrm::icon_resource_id(state.icon), 138);
    RECT where{};
    if (zrm::presentation()->tray_icon_on_screen(dialog, ZR32_TRAY_ICON_ID, &where)) {
        // The screen has a tray: a real click comes back as the callback message.
        std::thread user([&] { click_at(POINT{(where.left + where.right) / 2, (where.top + where.bottom) / 2}); });
        EXPECT_TRUE(zrtest::loop_until(dialog, [&] { return dialog.trayCalls > 0; }));
        user.join();
        EXPECT_TRUE(dialog.trayMouse == WM_LBUTTONDOWN || dialog.trayMouse == WM_LBUTTONUP);
    } else {
        // No tray on this screen: the icon is kept, and a click as the tray would give it arrives.
        ASSERT_TRUE(zrm::tray_icon_clicked(dialog, ZR32_TRAY_ICON_ID, {WM_LBUTTONDOWN, WM_LBUTTONUP}));
        EXPECT_TRUE(zrtest::loop_until(dialog, [&] { return dialog.trayCalls == 2; }));
        EXPECT_EQ(dialog.trayMouse, WM_LBUTTONUP);
    }
    ASSERT_TRUE(ZR32DeleteTrayIcon(dialog, ZR32_TRAY_ICON_ID));
    EXPECT_FALSE(zrm::presentation()->tray_icon_on_screen(dialog, ZR32_TRAY_ICON_ID, nullptr));
    dialog.DestroyWindow();
}

}  // namespace
