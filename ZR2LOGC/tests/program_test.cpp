// The collector as a program of its own: it runs once, registers itself and
// hands its window to the core library, answers the log presentation, and
// leaves no trace when the main menu closes it.
#include <sys/wait.h>

#include "CollectorDbTest.h"
#include "zrtest/spawn.h"

namespace {

using namespace collectortest;

class Program : public CollectorDbTest {
protected:
    void SetUp() override {
        CollectorDbTest::SetUp();
        ASSERT_TRUE(db().exec("DELETE FROM ZRTAPPL"));
    }
    void TearDown() override {
        if (HWND w = FindWindow(kCollectorClass, nullptr)) PostMessage(w, WM_CLOSE, 0, 0);
        zrtest::EndPrograms(pids_);
        CollectorDbTest::TearDown();
    }
    pid_t Start() {
        const pid_t pid = zrtest::SpawnProgram(std::string(ZRM_TEST_BIN_DIR) + "/ZR2LOGC", {});
        EXPECT_NE(pid, 0);
        pids_.push_back(pid);
        return pid;
    }
    static bool Ended(pid_t pid, int ms) {
        int st = 0;
        for (int i = 0; i < ms / 10; ++i) {
            if (waitpid(pid, &st, WNOHANG) == pid) return true;
            Sleep(10);
        }
        return false;
    }
    std::vector<pid_t> pids_;
};

TEST_F(Program, RunsOnceRegistersItselfAndGoesWhenClosed) {
    Start();
    HWND collector = nullptr;
    char handle[20] = {};
    // The start ends with the registration row and then the handle for the core library.
    ASSERT_TRUE(zrtest::PumpUntil([&] {
        collector = FindWindow(kCollectorClass, nullptr);
        GetPrivateProfileString("ZR2LOGC_HANDLE", "g_hWndZR2LogCol", "", handle, sizeof handle, TeskIniFile());
        return collector && handle[0] && One("SELECT COUNT(*) FROM ZRTAPPL WHERE szApplNavn = 'ZR2LOGC'") == "1";
    }, 20000));
    EXPECT_EQ(One("SELECT szApplTitel FROM ZRTAPPL WHERE szApplNavn = 'ZR2LOGC'"),
              "ZR-SM Log Collection, Version 3.2.0.5");
    EXPECT_EQ(One("SELECT hWnd FROM ZRTAPPL WHERE szApplNavn = 'ZR2LOGC'"),
              std::to_string(reinterpret_cast<uintptr_t>(collector)));
    EXPECT_EQ(std::strtoul(handle, nullptr, 16), reinterpret_cast<uintptr_t>(collector));
    char title[64] = {};
    GetWindowText(collector, title, sizeof title);
    EXPECT_STREQ(title, "ZR-SM/ZR-SC log");
    EXPECT_FALSE(IsWindowVisible(collector)) << "no second-generation unit configured";

    // A second start ends at once and leaves the first alone.
    const pid_t second = Start();
    EXPECT_TRUE(Ended(second, 10000));
    EXPECT_EQ(FindWindow(kCollectorClass, nullptr), collector);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRTAPPL WHERE szApplNavn = 'ZR2LOGC'"), "1");

    // The log presentation's request for a unit it does not know is refused.
    struct Answer {
        static WORD& Code() {
            static WORD c = 0xFFFF;
            return c;
        }
        static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
            if (msg == WM_SVC_ANSWER && HIWORD(lParam) == kSCAnswerCode) Code() = LOWORD(lParam);
            return DefWindowProc(h, msg, wParam, lParam);
        }
    };
    HWND requester = zrtest::MakeHarnessWindow("CollectorProgramRequester", Answer::Proc);
    SCLogRequest r{};
    r.entries[0].uVirAddr = 77;
    const GlobalStructHandle h = ZRGlobalAddStructC(&r, sizeof r);
    PostMessage(collector, WM_ZR2_SC_REQUEST, reinterpret_cast<WPARAM>(requester), MAKELONG(h, kSCRequestCode));
    ASSERT_TRUE(zrtest::PumpUntil([] { return Answer::Code() != 0xFFFF; }, 10000));
    EXPECT_EQ(Answer::Code(), 0);
    ZRGlobalDeleteStructC(h);
    DestroyWindow(requester);

    // The main menu closes it: the row is gone.
    PostMessage(collector, WM_CLOSE, 0, 0);
    EXPECT_TRUE(Ended(pids_[0], 10000));
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRTAPPL WHERE szApplNavn = 'ZR2LOGC'"), "0");
}

}  // namespace
