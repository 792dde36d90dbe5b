// The sample class-library program on a real (virtual) X screen: its frame
// and dialog shown, the dialog opened by the frame's accelerator, and the
// user's clicks and keys reaching the list view, the tree view and the fields.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QHeaderView>
#include <QTreeWidget>

#include "SampleApp.h"
#include "qtdesktop.h"
#include "xvfb.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/presentation.h"

namespace {

class Desktop : public zrtest::Desktop {
public:
    static bool on_screen_now(const std::string& title) { return on_screen(title, "windowfocus --sync"); }
    using zrtest::Desktop::click_at;
    using zrtest::Desktop::xdo;
};
using Log = std::vector<std::string>;

// The application's loop (PreTranslateMessage included) until `done` holds or ten seconds pass.
bool app_loop_until(const std::function<bool()>& done) {
    UINT_PTR bound = SetTimer(nullptr, 0, 10000, nullptr), beat = SetTimer(nullptr, 0, 20, nullptr);
    bool ok = false;
    MSG m;
    while (!(ok = done()) && GetMessage(&m, nullptr, 0, 0)) {
        if (m.message == WM_TIMER && (m.wParam == bound || m.wParam == beat)) {
            if (m.wParam == bound) break;
            continue;
        }
        if (!AfxPreTranslateMessage(&m)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    KillTimer(nullptr, bound);
    KillTimer(nullptr, beat);
    return ok;
}

// Waits for the window title on the screen while the GUI thread runs its loop (`dlg` for a dialog's).
bool shown(HWND dlg, const std::string& title) {
    std::atomic<int> found{-1};
    std::thread look([&] { found = Desktop::on_screen_now(title) ? 1 : 0; });
    if (dlg) zrtest::loop_until(dlg, [&] { return found >= 0; });
    else app_loop_until([&] { return found >= 0; });
    look.join();
    return found == 1;
}

// A real click at a screen point; the dialog's loop runs until `done`.
void user_click(HWND dlg, POINT at, const std::function<bool()>& done) {
    std::thread user([at] { Desktop::click_at(at); });
    EXPECT_TRUE(zrtest::loop_until(dlg, done));
    user.join();
}

POINT screen_point(HWND h, RECT r) {
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(h, &p);
    return p;
}

TEST_F(Desktop, TheSampleProgramOnTheScreenTakesTheUsersClicksAndKeys) {
    setenv("ZRM_CONFIG_DIR", (zrtest::g_session->root() + "/config").c_str(), 1);
    CSampleApp app;
    app.m_argv = {"AfxSample"};
    ASSERT_TRUE(app.InitInstance());
    HWND frame = app.m_pMainWnd->m_hWnd;
    ASSERT_TRUE(shown(nullptr, "^Plant - Plant overview$"));

    Log seen;
    CString name_after;
    std::atomic<bool> keys_done{false};
    bool acted = false;
    zrm::driver::OnDialog act(IDD_UNITS, [&](const zrm::driver::OpenedDialog& d) {
        acted = true;
        HWND list = GetDlgItem(d.dialog, IDC_UNITS), tree = GetDlgItem(d.dialog, IDC_PLANT);
        auto* dlg = dynamic_cast<CUnitsDlg*>(CWnd::FromHandlePermanent(d.dialog));
        ASSERT_NE(dlg, nullptr);
        ASSERT_TRUE(shown(d.dialog, "^Units$"));
        // The user sorts by the first column, picks the second row, opens the tree and picks a branch.
        auto* lw = dynamic_cast<QTreeWidget*>(zrm::qtdesktop::native_widget(list));
        auto* tw = dynamic_cast<QTreeWidget*>(zrm::qtdesktop::native_widget(tree));
        ASSERT_TRUE(zrtest::loop_until(d.dialog, [&] {
            lw = dynamic_cast<QTreeWidget*>(zrm::qtdesktop::native_widget(list));
            tw = dynamic_cast<QTreeWidget*>(zrm::qtdesktop::native_widget(tree));
            return lw && tw && lw->topLevelItemCount() == 4 && tw->topLevelItemCount() == 1;
        }));
        auto last_is = [](const std::string& s) { return !SampleLog().empty() && SampleLog().back() == s; };
        QHeaderView* hv = lw->header();
        QPoint col = hv->viewport()->mapToGlobal(QPoint(hv->sectionViewportPosition(0) + hv->sectionSize(0) / 2, hv->height() / 2));
        user_click(d.dialog, POINT{col.x(), col.y()}, [&] { return last_is("dialog: sort by 0"); });
        QPoint row = lw->viewport()->mapToGlobal(lw->visualItemRect(lw->topLevelItem(1)).center());
        // The press selects the row, the release tells of the click.
        user_click(d.dialog, POINT{row.x(), row.y()}, [&] { return last_is("click row 1"); });
        EXPECT_EQ(dlg->m_units.GetNextItem(-1, LVNI_SELECTED), 1);
        QRect r = tw->visualItemRect(tw->topLevelItem(0));
        QPoint expander = tw->viewport()->mapToGlobal(QPoint(r.left() - tw->indentation() / 2, r.center().y()));
        user_click(d.dialog, POINT{expander.x(), expander.y()}, [&] { return last_is("tree: expanded Plant"); });
        ASSERT_TRUE(zrtest::loop_until(d.dialog, [&] { return tw->topLevelItem(0)->childCount() == 2; }));
        QPoint branch = tw->viewport()->mapToGlobal(tw->visualItemRect(tw->topLevelItem(0)->child(0)).center());
        user_click(d.dialog, POINT{branch.x(), branch.y()}, [&] { return last_is("tree: selected Cold rooms"); });
        ASSERT_TRUE(zrm::driver::edit_item_label(list, 1, "Cold room B"));
        // Typed into the name field with the keyboard, then OK clicked.
        RECT name{};
        GetClientRect(GetDlgItem(d.dialog, IDC_NAME), &name);
        POINT field = screen_point(GetDlgItem(d.dialog, IDC_NAME), name);
        RECT ok{};
        GetClientRect(GetDlgItem(d.dialog, IDOK), &ok);
        POINT button = screen_point(GetDlgItem(d.dialog, IDOK), ok);
        ASSERT_TRUE(zrtest::loop_until(d.dialog, [&] { return keys_done.load(); }));  // Ctrl let go
        std::thread typing([&] {
            click_at(field);
            xdo("type --delay 30 Room7");
        });
        EXPECT_TRUE(zrtest::loop_until(d.dialog, [&] {
            dlg->GetDlgItemText(IDC_NAME, name_after);
            return name_after == "Room7";
        }));
        typing.join();
        seen = SampleLog();
        std::thread press([&] { click_at(button); });
        EXPECT_TRUE(zrtest::loop_until(d.dialog, [&] { return !IsWindowVisible(d.dialog); }));
        press.join();
    });
    // The accelerator of the frame opens the dialog.
    // Ctrl is held a while: the screen's key state is the keyboard's now, not as of each key message.
    std::thread keys([&] {
        on_screen_now("^Plant - Plant overview$");
        xdo("keydown ctrl key u sleep 0.5 keyup ctrl");
        keys_done = true;
    });
    EXPECT_TRUE(app_loop_until([&] { return acted && !zrm::driver::find_dialog(IDD_UNITS); }));
    keys.join();
    EXPECT_EQ(app.m_lastDialogResult, IDOK);
    EXPECT_EQ(name_after, "Room7");
    EXPECT_EQ(seen, (Log{"list: column 0", "dialog: sort by 0", "selected Display case", "click row 1",
                         "tree: expanding Plant", "tree: expanded Plant", "tree: selected Cold rooms", "click row 1",
                         "begin edit 1", "end edit Cold room B", "name Room"}));
    EXPECT_EQ(static_cast<CPlantDoc*>(static_cast<CFrameWnd*>(app.m_pMainWnd)->GetActiveDocument())->m_lastUnit, "Room7");
    DestroyWindow(frame);
    app_loop_until([] { return true; });
    unsetenv("ZRM_CONFIG_DIR");
}

}  // namespace
