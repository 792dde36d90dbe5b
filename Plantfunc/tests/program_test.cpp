// The program as a process of its own: its modes, its running-program row,
// its single instance and its end.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "DispatcherFixture.h"
#include "ServiceMessage.h"
#include "ZR32.h"

namespace {

class PlantfuncProgram : public zrcdtest::DispatcherTest {
protected:
    void SetUp() override {
        DispatcherTest::SetUp();
        ASSERT_TRUE(db().exec("DELETE FROM ZRTAPPL"));
        WriteIni("TESK.INI", "[Systeminfo]\r\nZRServerMode=0\r\n");
    }
    // The task name's field holds eight characters.
    std::string Rows() {
        auto r = db().rows("SELECT COUNT(*) FROM ZRTAPPL WHERE szApplNavn = 'PLANTFUN'");
        return r.empty() ? "" : r[0][0];
    }
    std::string Title() {
        auto r = db().rows("SELECT szApplTitel FROM ZRTAPPL WHERE szApplNavn = 'PLANTFUN'");
        return r.empty() ? "" : r[0][0];
    }
    static bool Ended(pid_t pid, DWORD ms) {
        int st;
        for (DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(10))
            if (waitpid(pid, &st, WNOHANG) == pid) return true;
        return false;
    }
    const std::string exe_ = std::string(ZRM_TEST_BIN_DIR) + "/Plantfunc";
};

TEST_F(PlantfuncProgram, AWrongModeClosesAtOnceWithoutARow) {
    for (const char* line : {"0", "4", ""}) {
        SCOPED_TRACE(line);
        const pid_t pid = zrtest::SpawnProgram(exe_, line[0] ? std::vector<std::string>{line} : std::vector<std::string>{});
        ASSERT_NE(pid, 0);
        EXPECT_TRUE(Ended(pid, 20000));
        EXPECT_EQ(Rows(), "0");
    }
}

TEST_F(PlantfuncProgram, RunsOnceRegistersAndEndsWhenThePickerCloses) {
    const pid_t pid = Spawn(exe_, {"1"});
    ASSERT_TRUE(PumpUntil([&] { return Rows() == "1"; }, 20000));
    EXPECT_EQ(Title(), "ZRA control function Definition Version ??");
    // A second start hands over to the first and ends.
    const pid_t second = zrtest::SpawnProgram(exe_, {"2"});
    EXPECT_TRUE(Ended(second, 20000));
    EXPECT_EQ(Rows(), "1");
    // The dispatcher's end closes the picker, the frame and the program.
    HWND picker = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (picker = FindWindow(nullptr, "Select network")) != nullptr; }, 20000));
    // Sent again until the picker, which may still be starting, has taken it.
    for (int k = 0; k < 20 && FindWindow(nullptr, "Select network"); ++k) {
        PostMessage(picker, WM_SVC_END, reinterpret_cast<WPARAM>(me_), 0);
        PumpUntil([&] { return FindWindow(nullptr, "Select network") == nullptr; }, 500);
    }
    EXPECT_TRUE(Ended(pid, 20000));
    EXPECT_EQ(Rows(), "0");
}

TEST_F(PlantfuncProgram, TheSystemManagerVariantOpensItsPicker) {
    const pid_t pid = Spawn(exe_, {"1", "ZRSC"});
    ASSERT_TRUE(PumpUntil([&] { return Rows() == "1"; }, 20000));
    EXPECT_EQ(Title(), "ZR-SC Control Function Definition Version ??");
    HWND picker = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (picker = FindWindow(nullptr, "Select network")) != nullptr; }, 20000));
    // Close ends the picker, the frame and the program.
    for (int k = 0; k < 20 && FindWindow(nullptr, "Select network"); ++k) {
        PostMessage(picker, WM_COMMAND, IDCANCEL, 0);
        PumpUntil([&] { return FindWindow(nullptr, "Select network") == nullptr; }, 500);
    }
    EXPECT_TRUE(Ended(pid, 20000));
    EXPECT_EQ(Rows(), "0");
}

}  // namespace
