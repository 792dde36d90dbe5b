// The log selection list on a real (virtual) X screen: the user types the
// first characters of a log's line and the list chooses that log, in the
// model and on the screen.
#include <gtest/gtest.h>

#include <QListWidget>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "HistdefTestSupport.h"
#include "qtdesktop.h"
#include "xvfb.h"
#include "zrplatform/dialog_driver.h"

namespace {

// One virtual screen serves the whole suite. It is started after the base fixture's set-up and
// deleted before the base's tear-down.
class LogListOnScreen : public HistdefFixture {
protected:
    static void SetUpTestSuite() {
        HistdefFixture::SetUpTestSuite();
        x_ = zrtest::StartScreen();
        ASSERT_NE(x_, nullptr) << "Xvfb did not start";
    }
    static void TearDownTestSuite() {
        delete x_;
        x_ = nullptr;
        HistdefFixture::TearDownTestSuite();
    }
    // xdotool against the private display, from a thread of its own while the dialog's loop runs.
    static void Keys(const std::string& args) {
        int rc = 0;
        // The error output is folded into the text so that a failing xdotool call explains itself
        // in the test message.
        std::string out = zrtest::run("DISPLAY=" + x_->display() + " xdotool " + args + " 2>&1", &rc);
        EXPECT_EQ(rc, 0) << "xdotool " << args << ": " << out;
    }
    // Tries up to 100 times, 30 ms apart, to find the visible window. Success also gives it the
    // input focus, which Keys relies on: it names no window, so its keys go to the focused one.
    static bool OnScreen(const std::string& title) {
        for (int i = 0; i < 100; ++i) {
            int rc = 0;
            zrtest::run("DISPLAY=" + x_->display() + " xdotool search --onlyvisible --name \"" + title +
                            "\" windowfocus --sync 2>&1",
                        &rc);
            if (rc == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        return false;
    }
    // Reads at most 16 chosen rows. An error comes back as a negative count and yields an empty
    // vector.
    static std::vector<int> Selected(HWND list) {
        int items[16];
        int n = static_cast<int>(SendMessage(list, LB_GETSELITEMS, 16, reinterpret_cast<LPARAM>(items)));
        return std::vector<int>(items, items + std::max(0, n));
    }
    static inline zrtest::Xvfb* x_ = nullptr;
};

TEST_F(LogListOnScreen, TypedFirstCharactersChooseTheLog) {
    Plant();
    // The PC's service logs, on three controllers; the list sorts them by their lines.
    Log("ZRLOGDEF", "255:255", 0, 1, "002:017", false, 1, 60);
    Log("ZRLOGDEF", "255:255", 0, 2, "002:021", false, 1, 60);
    Log("ZRLOGDEF", "255:255", 0, 3, "003:005", false, 1, 60);
    std::vector<std::string> lines;
    std::vector<int> afterFirst, afterSecond;
    int shownRow = -1;
    zrm::driver::OnDialog logList(IDD_LOGLIST, [&](const zrm::driver::OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_LL_LIST);
        // The native widget may appear only while the dialog's loop runs, so the loop is kept
        // going until it exists.
        ASSERT_TRUE(zrtest::loop_until(d.dialog, [&] { return zrm::qtdesktop::native_widget(list) != nullptr; }));
        for (int i = 0; i < static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0)); ++i) {
            char buf[256] = {};
            SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
            lines.emplace_back(buf);
        }
        SetFocus(list);
        char title[128] = {};
        GetWindowText(d.dialog, title, sizeof title);
        // -1 means the search still runs; then 0 for not found or 1 for found.
        std::atomic<int> shown{-1};
        // The search blocks, so it runs beside the dialog's loop, which must go on for the window
        // to be shown and focused. The anchors keep longer titles from matching.
        std::thread look([&] { shown = OnScreen(std::string("^") + title + "$") ? 1 : 0; });
        zrtest::loop_until(d.dialog, [&] { return shown >= 0; }, 15000);
        look.join();
        if (shown != 1) {
            ADD_FAILURE() << "the log list \"" << title << "\" is not on the screen";
            // Closing the dialog here lets RunLogList return instead of waiting for input.
            zrm::driver::click(d.dialog, IDCANCEL);
            return;
        }
        // "003" leads to the third controller's log; after a pause "002:02" to the second's.
        std::atomic<bool> typed{false};
        std::thread first([&] {
            Keys("type --delay 40 003");
            typed = true;
        });
        // The wait needs both the end of the typing and the selection. If it times out, the rows
        // read after the join differ and the checks at the end fail.
        zrtest::loop_until(d.dialog, [&] { return typed && Selected(list) == std::vector<int>{2}; });
        first.join();
        afterFirst = Selected(list);
        typed = false;
        std::thread second([&] {
            // Characters typed in quick succession form one search text. The pause outlasts that
            // time, so the new text is not appended to "003".
            std::this_thread::sleep_for(std::chrono::milliseconds(GetDoubleClickTime() + 300));
            // "002:0" begins the lines of two logs; the sixth character tells 002:021 from
            // 002:017.
            Keys("type --delay 40 002:02");
            typed = true;
        });
        zrtest::loop_until(d.dialog, [&] { return typed && Selected(list) == std::vector<int>{1}; });
        second.join();
        afterSecond = Selected(list);
        auto* w = dynamic_cast<QListWidget*>(zrm::qtdesktop::native_widget(list));
        // The model's selection is already known; this waits for the widget to show it too.
        zrtest::loop_until(d.dialog, [&] { return w && w->selectedItems().size() == 1 && w->row(w->selectedItems().front()) == 1; });
        if (w && w->selectedItems().size() == 1) shownRow = w->row(w->selectedItems().front());
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    RunLogList(kKindPc, "255:124");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].rfind("002:021", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("003:005", 0), 0u) << lines[2];
    EXPECT_EQ(afterFirst, std::vector<int>{2});
    EXPECT_EQ(afterSecond, std::vector<int>{1});
    EXPECT_EQ(shownRow, 1) << "the screen shows the chosen log";
}

}  // namespace
