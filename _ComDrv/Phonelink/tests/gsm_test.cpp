// Phonelink as a program of its own against the GSM modem stand-in on a
// pseudo-terminal; the test process plays the alarm receiver's router and
// main window and the communication trace window.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AlarmTextMessage.h"
#include "CommTrace.h"
#include "FieldbusRequest.h"
#include "GlobalStruct.h"
#include "ServiceMessage.h"
#include "zrtest/peer_log.h"
#include "zrtest/program_harness.h"
#include "zrtest/session_fixture.h"
#include "zrtest/spawn.h"

namespace {

std::vector<MSG> g_got;
std::vector<std::string> g_trace;

LRESULT CALLBACK HarnessProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const unsigned me = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hwnd));
    if (msg == WM_SVC_FIND && (HIWORD(lParam) == SVC_ALARMRECV || HIWORD(lParam) == SVC_COMMTRACE)) {
        PostMsgLong(reinterpret_cast<HWND>(wParam), WM_SVC_ANSWER, me, SvcHalves(0, HIWORD(lParam)));
        return 0;
    }
    if (msg == WM_COPYDATA) {
        auto* cds = reinterpret_cast<COPYDATASTRUCT*>(lParam);
        if (cds->dwData == CD_COMMSPY_LINE && cds->cbData == sizeof(CommTraceRecord))
            g_trace.push_back(static_cast<const CommTraceRecord*>(cds->lpData)->szText);
        return 1;
    }
    if (msg >= WM_SVC_REQUEST && msg <= WM_SVC_ANSWER && msg != WM_SVC_FIND) {
        g_got.push_back(MSG{hwnd, msg, wParam, lParam, GetTickCount(), {}});
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class GsmChannel : public zrtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        ASSERT_EQ(zrtest::StartStructureServer(), 0);
        me_ = zrtest::MakeHarnessWindow("PhonelinkHarness", HarnessProc);
        ASSERT_NE(me_, nullptr);
        g_got.clear();
        g_trace.clear();
    }

    void TearDown() override {
        if (HWND frame = FindWindow("Phonelink", nullptr)) PostMessage(frame, WM_CLOSE, 0, 0);
        if (dialog_) PostMessage(dialog_, WM_CLOSE, 0, 0);
        if (modem_) kill(modem_, SIGTERM);
        zrtest::EndPrograms(pids_);
        DestroyWindow(me_);
        ZRServerUnInitC();
        SessionTest::TearDown();
    }

    unsigned me() const { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(me_)); }
    std::string Dir() { return session().program_dir(); }

    pid_t Spawn(const std::string& exe, std::vector<std::string> args) {
        pid_t pid = zrtest::SpawnProgram(exe, std::move(args));
        EXPECT_NE(pid, 0) << exe;
        if (pid) pids_.push_back(pid);
        return pid;
    }

    // The modem stand-in; returns the slave side of its pseudo-terminal.
    std::string StartModem(std::vector<std::string> options) {
        std::vector<std::string> args = {"--pty-file", Dir() + "/gsm.pty", "--log", Dir() + "/gsm.log"};
        args.insert(args.end(), options.begin(), options.end());
        modem_ = Spawn(std::string(ZRM_TEST_TESTS_DIR) + "/gsm_peer", args);
        std::string pty;
        for (int i = 0; i < 500 && pty.empty(); ++i) {
            std::ifstream(Dir() + "/gsm.pty") >> pty;
            if (pty.empty()) Sleep(10);
        }
        EXPECT_FALSE(pty.empty());
        return pty;
    }

    void WriteConfig(const std::string& device, const std::string& extra = "") {
        std::ofstream(Dir() + "/MLNK.INI") << "[GSMsms]\nPort=4\nSpeed=9600\n"
                                           << "Init0=Init,AT&FATE0\nInit1=Status,AT+CPIN?\n"
                                           << "Init2=Pin,AT+CPIN=\nInit3=Pin again,AT+CPIN=\n"
                                           << "Init4=Text mode,AT+CMGF=1\n"
                                           << "Send0=Startup,Alarm system started\n"
                                           << "Send1=Mode,AT+CMGF=1AT+CSCS=\"GSM\"\nSend2=Number,AT+CMGS=\n"
                                           << "Send3=Storage,AT+CPMS?\nSend4=Delete,AT+CMGD=\n"
                                           << "PinCode=4711\n"
                                           << extra << "[ComDevices]\nCOM4=" << device << "\n";
    }

    // Starts Phonelink and plays the router's find broadcast.
    void Launch() {
        Spawn(std::string(ZRM_TEST_BIN_DIR) + "/Phonelink", {});
        HWND frame = nullptr;
        for (int k = 0; k < 1000 && !(frame = FindWindow("Phonelink", nullptr)); ++k) Sleep(10);
        ASSERT_NE(frame, nullptr);
        Find();
        ASSERT_TRUE(zrtest::PumpUntil([&] { return Got(WM_SVC_ANSWER, SVC_SMSDRIVER) != nullptr; }, 5000));
        dialog_ = reinterpret_cast<HWND>(Got(WM_SVC_ANSWER, SVC_SMSDRIVER)->wParam);
    }
    void Find() {
        for (int k = 0; k < 200 && !Got(WM_SVC_ANSWER, SVC_SMSDRIVER); ++k) {
            PostMsgLong(HWND_BROADCAST, WM_SVC_FIND, me(), SvcHalves(0, SVC_SMSDRIVER));
            zrtest::PumpUntil([] { return false; }, 50);
        }
    }

    const MSG* Got(UINT msg, WORD high, int low = -1) {
        for (const auto& m : g_got)
            if (m.message == msg && HIWORD(m.lParam) == high && (low < 0 || LOWORD(m.lParam) == low)) return &m;
        return nullptr;
    }
    int Count(UINT msg, WORD high, int low = -1) {
        int n = 0;
        for (const auto& m : g_got)
            if (m.message == msg && HIWORD(m.lParam) == high && (low < 0 || LOWORD(m.lParam) == low)) ++n;
        return n;
    }
    bool Wait(UINT msg, WORD high, int low, int count, DWORD ms) {
        return zrtest::PumpUntil([&] { return Count(msg, high, low) >= count; }, ms);
    }

    // The system event texts the receiver got.
    std::vector<std::string> SystemEvents() {
        std::vector<std::string> texts;
        for (const auto& m : g_got)
            if (m.message == WM_SVC_DATA && HIWORD(m.lParam) == SYSEVENT_CODE_RECORD) {
                SystemEventRecord r{};
                if (ZRGlobalGetStructC(LOWORD(m.lParam), &r, sizeof r) == 0) {
                    EXPECT_STREQ("5", r.number);
                    texts.push_back(r.text);
                }
            }
        return texts;
    }

    void SendText(const char* number, const char* text, HWND from = nullptr) {
        AlarmTextMessage m{};
        std::strncpy(m.destination, number, sizeof m.destination - 1);
        std::strncpy(m.text, text, sizeof m.text - 1);
        GlobalStructHandle h = ZRGlobalAddStructC(&m, sizeof m);
        ASSERT_NE(0, h);
        PostMsgLong(dialog_, WM_SVC_REQUEST, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(from ? from : me_)),
                    SvcHalves(h, ALARM_TEXT_CODE));
    }

    std::string ModemLog() { return zrtest::ReadPeerLog(Dir() + "/gsm.log"); }
    static int Occurs(const std::string& text, const std::string& what) { return zrtest::CountIn(text, what); }
    bool LogHas(const std::string& what, int count, DWORD ms) {
        return zrtest::PumpUntil([&] { return Occurs(ModemLog(), what) >= count; }, ms);
    }

    HWND me_ = nullptr, dialog_ = nullptr;
    pid_t modem_ = 0;
    std::vector<pid_t> pids_;
};

// The PIN asked and given, the ready notice, two messages (the second
// arriving while the first is sent) each sent, its storage emptied, and
// answered; the trace shows the PIN masked.
TEST_F(GsmChannel, PinGivenAndMessagesSentOneAfterTheOther) {
    WriteConfig(StartModem({"--pin", "4711", "--stored", "2"}));
    Launch();
    ASSERT_TRUE(Wait(WM_SVC_NOTIFY, SMS_READY_CODE, 0, 1, 20000)) << ModemLog();
    std::string log = ModemLog();
    EXPECT_EQ(1, Occurs(log, "cmd AT&F\n"));
    EXPECT_EQ(1, Occurs(log, "cmd ATE0\n"));
    EXPECT_EQ(2, Occurs(log, "cmd AT+CPIN=4711"));  // both PIN commands
    EXPECT_LT(log.find("cmd AT+CPIN?"), log.find("cmd AT+CPIN=4711"));
    // A repeated hand-shake while the line is open (a receiver started anew)
    // opens nothing again; the router is told the modem is ready.
    PostMsgLong(HWND_BROADCAST, WM_SVC_FIND, me(), SvcHalves(0, SVC_SMSDRIVER));
    EXPECT_TRUE(Wait(WM_SVC_NOTIFY, SMS_READY_CODE, 0, 2, 5000));
    // A message from a window that did not find the driver is not sent.
    HWND stranger = zrtest::MakeHarnessWindow("PhonelinkStranger", HarnessProc);
    SendText("999", "not from the router", stranger);
    SendText("+4512345678", "Alarm 1: compressor");
    SendText("+4587654321", "Alarm 2: door open");
    ASSERT_TRUE(Wait(WM_SVC_ANSWER, ALARM_TEXT_CODE, FB_ACCEPTED, 2, 40000)) << ModemLog();
    log = ModemLog();
    EXPECT_EQ(1, Occurs(log, "sms +4512345678 Alarm 1: compressor\n")) << log;
    EXPECT_EQ(1, Occurs(log, "sms +4587654321 Alarm 2: door open\n"));
    EXPECT_LT(log.find("Alarm 1"), log.find("Alarm 2"));
    EXPECT_EQ(0, Occurs(log, "not from the router"));
    // the first command of Send1 goes with every message: the setting keeps it
    EXPECT_EQ(0, Occurs(log, "cmd AT+CSCS"));
    EXPECT_EQ(3, Occurs(log, "cmd AT+CMGF=1\n"));  // Init4 once, Send1 twice
    // the two stored messages are deleted after the first send, none after the second
    EXPECT_EQ(1, Occurs(log, "cmd AT+CMGD=1\n"));
    EXPECT_EQ(1, Occurs(log, "cmd AT+CMGD=2\n"));
    // each message is followed by an initialisation without the PIN stage
    EXPECT_EQ(3, Occurs(log, "cmd AT&F\n"));
    EXPECT_EQ(2, Occurs(log, "cmd AT+CPIN=4711"));
    EXPECT_EQ(0, Count(WM_SVC_ANSWER, ALARM_TEXT_CODE, 0));
    EXPECT_TRUE(SystemEvents().empty());
    bool masked = false;
    for (const auto& t : g_trace) {
        EXPECT_EQ(std::string::npos, t.find("4711")) << t;
        if (t.find("AT+CPIN=****") != std::string::npos) masked = true;
    }
    EXPECT_TRUE(masked);
    DestroyWindow(stranger);
}

// A modem that does not answer the send command: the message is tried again
// 5 s later and sent. Three times without answer: the failure is answered
// after the modem has been initialised again.
TEST_F(GsmChannel, AModemThatStopsAnsweringIsRetriedThenAnsweredAsFailed) {
    WriteConfig(StartModem({"--drop-cmgs", "4"}));
    Launch();
    ASSERT_TRUE(Wait(WM_SVC_NOTIFY, SMS_READY_CODE, 0, 1, 20000)) << ModemLog();
    EXPECT_EQ(0, Occurs(ModemLog(), "AT+CPIN="));  // a SIM without PIN
    SendText("112", "first");
    ASSERT_TRUE(Wait(WM_SVC_ANSWER, ALARM_TEXT_CODE, -1, 1, 60000)) << ModemLog();
    EXPECT_EQ(1, Count(WM_SVC_ANSWER, ALARM_TEXT_CODE, 0));
    std::string log = ModemLog();
    EXPECT_EQ(3, Occurs(log, "dropped AT+CMGS=112"));
    EXPECT_EQ(2, Occurs(log, "cmd AT&F\n"));  // initialised again before the answer
    // the modem answers again: the next message needs one retry and is sent
    SendText("113", "second");
    ASSERT_TRUE(Wait(WM_SVC_ANSWER, ALARM_TEXT_CODE, -1, 2, 40000)) << ModemLog();
    EXPECT_EQ(1, Count(WM_SVC_ANSWER, ALARM_TEXT_CODE, FB_ACCEPTED));
    log = ModemLog();
    EXPECT_EQ(1, Occurs(log, "dropped AT+CMGS=113"));
    EXPECT_EQ(1, Occurs(log, "sms 113 second\n"));
}

// The PIN refused three times: text 132, no ready notice.
TEST_F(GsmChannel, ARefusedPinIsReportedAndTheModemIsNotReady) {
    WriteConfig(StartModem({"--pin", "4711", "--refuse-pin"}));
    Launch();
    ASSERT_TRUE(zrtest::PumpUntil([&] { return !SystemEvents().empty(); }, 20000)) << ModemLog();
    EXPECT_EQ(std::vector<std::string>{"Not possible to initiate GSM modem with the selected pin code !"},
              SystemEvents());
    EXPECT_EQ(3, Occurs(ModemLog(), "cmd AT+CPIN=4711"));
    zrtest::PumpUntil([] { return false; }, 4000);
    EXPECT_EQ(0, Count(WM_SVC_NOTIFY, SMS_READY_CODE));
}

// The start-up alarm goes to PhoneNo instead of the ready notice.
TEST_F(GsmChannel, TheStartUpAlarmIsSentOnce) {
    WriteConfig(StartModem({}), "StartUpAlarm=1\nPhoneNo=+4511111111\n");
    Launch();
    ASSERT_TRUE(Wait(WM_SVC_NOTIFY, SMS_READY_CODE, FB_ACCEPTED, 1, 30000)) << ModemLog();
    EXPECT_EQ(1, Occurs(ModemLog(), "sms +4511111111 Alarm system started\n"));
    zrtest::PumpUntil([] { return false; }, 3000);
    EXPECT_EQ(0, Count(WM_SVC_NOTIFY, SMS_READY_CODE, 0));
    EXPECT_EQ(0, Count(WM_SVC_ANSWER, ALARM_TEXT_CODE));
}

// A port that cannot be opened: system event 129 with the port number, and
// the program ends.
TEST_F(GsmChannel, AMissingPortIsReportedAndTheDriverEnds) {
    WriteConfig(Dir() + "/no-such-device");
    Launch();
    ASSERT_TRUE(zrtest::PumpUntil([&] { return !SystemEvents().empty(); }, 10000));
    EXPECT_EQ(std::vector<std::string>{"Communication port no.4 for GSM support could not be opened !"},
              SystemEvents());
    int status = 0;
    EXPECT_TRUE(zrtest::PumpUntil([&] { return waitpid(pids_.back(), &status, WNOHANG) == pids_.back(); }, 5000));
    pids_.pop_back();
}

// Port 0: the program registers and ends at once, without a line.
TEST_F(GsmChannel, PortZeroEndsTheProgram) {
    std::ofstream(Dir() + "/MLNK.INI") << "[GSMsms]\nPort=0\n";
    pid_t pid = Spawn(std::string(ZRM_TEST_BIN_DIR) + "/Phonelink", {});
    int status = -1;
    ASSERT_TRUE(zrtest::PumpUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10000));
    pids_.pop_back();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(nullptr, FindWindow("Phonelink", nullptr));
}

}  // namespace
