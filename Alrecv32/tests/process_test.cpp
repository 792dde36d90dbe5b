// The receiver as a process of its own: it finds the dispatcher stand-in
// and registers, takes alarms and system events posted from another
// process, copies them to a registered window, accepts on request for the
// signed-on user, and at the menu's shut-down removes its running-program row.
#include <signal.h>
#include <sys/wait.h>

#include "ReceiverFixture.h"
#include "zrtest/spawn.h"

namespace {

using artest::Alarm;
using artest::Disp;
using artest::ThePeer;
using artest::WaitFor;

class ReceiverProcess : public artest::Receiver {
protected:
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        Receiver::TearDown();
    }
    pid_t pid_ = 0;
};

TEST_F(ReceiverProcess, TakesAlarmsFromOtherProcessesAndEndsAtTheMenusShutDown) {
    SignOn("OPR");
    setenv("ZRM_PRESENTATION", "headless", 1);
    pid_ = zrtest::SpawnProgram(std::string(ZRM_TEST_BIN_DIR) + "/Alrecv32", {});
    ASSERT_GT(pid_, 0);
    ASSERT_TRUE(WaitFor([] { return Disp().registrations == 1; }, 30000));
    HWND receiver = FindWindow("Alrecv", nullptr);
    ASSERT_NE(receiver, nullptr);
    // Its running-program title carries the program's file version, as the menu's Versions list shows it.
    EXPECT_EQ(db().rows("SELECT szApplTitel FROM ZRTAPPL WHERE szApplNavn = 'ALRECV32'"),
              (std::vector<std::vector<std::string>>{{"Alarm receiver version 4.0.0.1"}}));

    PostMessage(receiver, WM_SVC_REQUEST3, reinterpret_cast<WPARAM>(ThePeer().window), MAKELONG(0, 61));
    const alrecv::AlarmRecord a = Alarm(12, 34, 5, 1, 2);
    GlobalStructHandle h = ZRGlobalAddStructC(&a, sizeof a);
    PostMessage(receiver, WM_SVC_DATA, reinterpret_cast<WPARAM>(Disp().window), MAKELONG(h, ALARM_CODE_RECORD));
    SystemEventRecord e{};
    e.number[0] = '5';
    std::memcpy(&e.time, "2026-12-24 11:00:00", 19);
    std::strcpy(e.text, "Line 1 lost");
    h = ZRGlobalAddStructC(&e, sizeof e);
    PostMessage(receiver, WM_SVC_DATA, reinterpret_cast<WPARAM>(Disp().window), MAKELONG(h, SYSEVENT_CODE_RECORD));
    ASSERT_TRUE(WaitRows("ALARLIST", 1));
    ASSERT_TRUE(WaitRows("SYSTALAR", 1));
    ASSERT_TRUE(WaitFor([] {
        for (const MSG& m : ThePeer().got)
            if (m.message == WM_SVC_DATA && HIWORD(m.lParam) == AR_KIND_ALARM_ROW) return true;
        return false;
    }));

    alrecv::AlarmCopy c{};
    c.APrio = 2;
    std::memcpy(c.dtAOpsTid, "2026\0" "12\0" "24\0" "10\0" "11\0" "12", 20);
    c.byNetAdr = 12;
    c.byBusAdr = 34;
    c.byBlockNo = 2;
    c.byAlarmNo = 5;
    c.byAlarmStat = 1;
    c.byDeviceType = 0x20;
    std::memcpy(c.dtAKvitTid, "2026\0" "12\0" "24\0" "10\0" "12\0" "00", 20);
    h = ZRGlobalAddStructC(&c, sizeof c);
    ThePeer().got.clear();
    PostMessage(receiver, WM_SVC_REQUEST, reinterpret_cast<WPARAM>(ThePeer().window), MAKELONG(h, AR_ACCEPT_ALARM));
    ASSERT_TRUE(WaitFor([] {
        for (const MSG& m : ThePeer().got)
            if (m.message == WM_SVC_ANSWER && HIWORD(m.lParam) == AR_ACCEPT_ALARM) return LOWORD(m.lParam) == FB_ACCEPTED;
        return false;
    }));
    EXPECT_EQ(db().rows("SELECT BrugInit, dtAKvitTid FROM ALARLIST")[0],
              (std::vector<std::string>{"OPR", "2026-12-24 10:12:00"}));
    ZRGlobalDeleteStructC(h);

    // The menu's shut-down: release, then close.
    SendMessage(receiver, AR_SM_RELEASE, 0, 0);
    SendMessage(receiver, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return db().rows("SELECT 1 FROM ZRTAPPL WHERE szApplNavn = 'ALRECV32'").empty(); }));
    EXPECT_TRUE(IsWindow(receiver));  // ended by the menu by name, not by itself
}

}  // namespace
