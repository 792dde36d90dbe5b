// The alarm history on a real (virtual) X screen, without a window manager:
// topmost as a fresh installation has it, the dialogs it opens stand above it.
#include <thread>

#include "AlviewFixture.h"
#include "xvfb.h"
#include "zrplatform/presentation.h"

namespace {

class HistoryOnScreen : public avtest::Alview {
protected:
    static void SetUpTestSuite() {
        x_ = zrtest::StartScreen();
        ASSERT_NE(x_, nullptr) << "Xvfb did not start";
        Alview::SetUpTestSuite();
    }
    static void TearDownTestSuite() {
        delete x_;
        x_ = nullptr;
        Alview::TearDownTestSuite();
    }
    // The place of a window among the screen's top-level windows (bottom first): the
    // one that shows its client area (a menu bar may stand above it); -1 when none does.
    static int StackPlace(HWND h) {
        const RECT c = zrtest::client_on_screen(h);
        const std::vector<zrtest::StackedWindow> all = zrtest::stacked_windows(x_->display());
        for (size_t i = 0; i < all.size(); ++i) {
            const RECT& a = all[i].at;
            if (a.left == c.left && a.right == c.right && a.bottom == c.bottom && a.top <= c.top)
                return static_cast<int>(i);
        }
        return -1;
    }
    static inline zrtest::Xvfb* x_ = nullptr;
};

// Views... clicked on the screen: "Report Views" opens above the topmost history.
TEST_F(HistoryOnScreen, TheReportViewsDialogOpensAboveTheTopmostHistory) {
    AddAlarms(2);
    Start("ALARMLIST");
    ASSERT_NE(zrm::presentation(), nullptr) << "no desktop presentation";
    ASSERT_TRUE(Read(&Av().historyDlg));
    HWND history = History()->hwnd;
    ASSERT_TRUE(GetWindowLong(history, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // The screen is served by this thread's GetMessage.
    ASSERT_TRUE(zrtest::loop_until(nullptr, [&] { return StackPlace(history) >= 0; })) << "the history is not on the screen";
    RECT views{};
    GetWindowRect(GetDlgItem(history, IDC_VIEWS), &views);
    std::thread user([&] {
        zrtest::run("DISPLAY=" + x_->display() + " xdotool mousemove --sync " +
                    std::to_string((views.left + views.right) / 2) + " " + std::to_string((views.top + views.bottom) / 2) +
                    " click 1");
    });
    int dialogAt = -1, historyAt = -1;
    bool opened = false, finished = false;
    {
        zrm::driver::OnDialog options(IDD_VIEW_OPTIONS, [&](const zrm::driver::OpenedDialog& d) {
            opened = true;
            zrtest::loop_until(d.dialog, [&] { return StackPlace(d.dialog) > StackPlace(history); }, 5000);
            dialogAt = StackPlace(d.dialog);
            historyAt = StackPlace(history);
            zrm::driver::click(d.dialog, IDCANCEL);
            finished = true;
        });
        zrtest::loop_until(nullptr, [&] { return finished; }, 15000);
    }
    user.join();
    EXPECT_TRUE(opened) << "the click did not open Report Views";
    EXPECT_GE(dialogAt, 0) << "Report Views is not on the screen";
    EXPECT_GT(dialogAt, historyAt) << "Report Views opened under the history";
}

}  // namespace
