// The receiver as a process of its own, started and killed by the test,
// with the push listener on a loopback address of the test run, a unit
// that pushes until it gets its receipt, and the GSM driver with its modem
// stand-in on a pseudo-terminal.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ReceiverFixture.h"
#include "SCAlarms.h"
#include "zrtest/push_client.h"
#include "zrtest/run_net.h"
#include "zrtest/spawn.h"

namespace artest {

inline std::string Net(int second) { return zrtest::RunNet(second); }
inline std::string UnitAddress(int i) { return Net(43) + "." + std::to_string(i); }

class SpawnedReceiver : public Receiver {
protected:
    void SetUp() override {
        Receiver::SetUp();
        WritePrivateProfileString("Install", "DefaultDir", session().program_dir().c_str(), TeskIniFile());
        WritePrivateProfileString("UnitLink", "AlarmAllowedPeers", (Net(43) + ".0/24").c_str(), TeskIniFile());
    }
    void TearDown() override {
        // The GSM driver is closed as the menu closes it, so that no window
        // of it is left for the next tests' broadcasts.
        if (phonelink_ > 0) {
            if (HWND frame = FindWindow("Phonelink", nullptr)) PostMessage(frame, WM_CLOSE, 0, 0);
            if (WaitFor([&] { return waitpid(phonelink_, nullptr, WNOHANG) == phonelink_; }, 10000)) phonelink_ = 0;
        }
        for (pid_t p : {pid_, phonelink_, modem_})
            if (p > 0) {
                kill(p, SIGKILL);
                waitpid(p, nullptr, 0);
            }
        Receiver::TearDown();
    }
    // The GSM modem stand-in on a pseudo-terminal and the GSM driver program on it.
    void StartGsmChannel(const std::vector<std::string>& modemOptions) {
        const std::string dir = session().program_dir();
        std::vector<std::string> args = {"--pty-file", dir + "/gsm.pty", "--log", dir + "/gsm.log"};
        args.insert(args.end(), modemOptions.begin(), modemOptions.end());
        modem_ = zrtest::SpawnProgram(std::string(ZRM_TEST_TESTS_DIR) + "/gsm_peer", args);
        ASSERT_GT(modem_, 0);
        std::string pty;
        ASSERT_TRUE(WaitFor([&] {
            std::ifstream(dir + "/gsm.pty") >> pty;
            return !pty.empty();
        })) << "the modem's pseudo-terminal";
        std::ofstream(dir + "/MLNK.INI", std::ios::app)
            << "[GSMsms]\r\nPort=4\r\nSpeed=9600\r\nInit0=Init,AT&FATE0\r\nInit1=Status,AT+CPIN?\r\n"
            << "Init2=Pin,AT+CPIN=\r\nInit3=Pin again,AT+CPIN=\r\nInit4=Text mode,AT+CMGF=1\r\n"
            << "Send0=Startup,Alarm system started\r\nSend1=Mode,AT+CMGF=1\r\nSend2=Number,AT+CMGS=\r\n"
            << "Send3=Storage,AT+CPMS?\r\nSend4=Delete,AT+CMGD=\r\n[ComDevices]\r\nCOM4=" << pty << "\r\n";
        phonelink_ = zrtest::SpawnProgram(std::string(ZRM_TEST_BIN_DIR) + "/Phonelink", {});
        ASSERT_GT(phonelink_, 0);
        ASSERT_TRUE(WaitFor([] { return FindWindow("Phonelink", nullptr) != nullptr; })) << "the GSM driver's window";
    }
    std::string GsmLog() {
        std::ifstream in(session().program_dir() + "/gsm.log");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A field-bus alarm posted to the receiver process as the dispatcher posts it.
    void PostToReceiver(const alrecv::AlarmRecord& r) {
        const GlobalStructHandle h = ZRGlobalAddStructC(&r, sizeof r);
        ASSERT_NE(h, 0);
        HWND receiver = FindWindow("Alrecv", nullptr);
        ASSERT_NE(receiver, nullptr);
        PostMessage(receiver, WM_SVC_DATA, reinterpret_cast<WPARAM>(Disp().window), MAKELONG(h, ALARM_CODE_RECORD));
    }
    // The routing results of the event log that name the alarm text.
    int Logged(const std::string& alarm, const std::string& result) {
        return Count("EVENTLOG", "byEventType = 8 AND szEventTxt LIKE '%" + alarm + "%' AND szEventTxt LIKE '%" + result +
                                     "%'");
    }
    pid_t phonelink_ = 0, modem_ = 0;
    void Listen(const std::string& address) {
        listen_ = address;
        WritePrivateProfileString("UnitLink", "AlarmListenAddress", address.c_str(), TeskIniFile());
    }
    // The unit pushes the document again until it gets a receipt (in a
    // thread of its own; the receiver's windows are served meanwhile).
    std::string Push(const std::string& doc, int ms = 30000) {
        std::string receipt;
        std::atomic<bool> done{false};
        std::thread unit([&] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            while (receipt.empty() && std::chrono::steady_clock::now() < until) {
                zrtest::PushClient c(UnitAddress(1), listen_, ZRSC_ALARM_PORT);
                if (c.connected() && c.Send(doc)) receipt = c.Receipt();
                if (receipt.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            done = true;
        });
        EXPECT_TRUE(WaitFor([&] { return done.load(); }, ms + 5000)) << "the unit's pushes";
        unit.join();
        return receipt;
    }
    // The receiver as a process of its own, registered with the dispatcher stand-in.
    void Spawn() {
        const int before = Disp().registrations;
        pid_ = zrtest::SpawnProgram(std::string(ZRM_TEST_BIN_DIR) + "/Alrecv32", {});
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(WaitFor([&] { return Disp().registrations > before; }, 30000)) << "the receiver's registration";
        // The receiver registers before its push listener is up: a unit's
        // first connection waits for the listener, from an address of its own.
        if (!listen_.empty()) {
            ASSERT_TRUE(WaitFor([&] { return zrtest::PushClient(UnitAddress(254), listen_, ZRSC_ALARM_PORT).connected(); },
                                30000))
                << "the receiver's push listener";
        }
    }
    void Kill() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
    // The spool of pushed alarms of the receiver's data folder: its size, -1 without it.
    long SpoolSize() {
        struct stat st {};
        return stat((session().root() + "/data/ALRECV.SPL").c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
    }
    // The server's connections and the routing buffer's rows, for a failure's message.
    std::string ProcessList() {
        std::string out;
        for (auto& r : db().rows("SELECT ID, STATE, INFO FROM information_schema.PROCESSLIST"))
            out += r[0] + " | " + r[1] + " | " + r[2] + "\n";
        return out + " arutebuf " + std::to_string(Count("ARUTEBUF"));
    }
    std::string listen_;
    pid_t pid_ = 0;
};

}  // namespace artest
