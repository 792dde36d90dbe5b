// Tests of the library's dialogs against the field-bus dispatcher stand-in
// (testsupport/fieldbus_peer), run as a separate process in the test's session.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "FieldbusLink.h"
#include "ServerModes.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "ZRPassword.h"
#include "zrplatform/automation.h"
#include "zrplatform/dialog_driver.h"
#include "zrtest/session_fixture.h"

extern char** environ;

namespace zrtest {

// One line of the stand-in's log: a message it got and the record it carried.
struct PeerEvent {
    std::string what;
    unsigned code = 0, low = 0;
    std::vector<uint8_t> bytes;
};

class FieldbusPeerTest : public SessionTest {
public:
    // Serves this thread's messages until the condition holds (or 5 s pass).
    static bool wait_until(const std::function<bool()>& condition) {
        for (DWORD start = GetTickCount(); GetTickCount() - start < 5000;) {
            if (condition()) return true;
            zrm::driver::pump();
            Sleep(1);
        }
        return condition();
    }
    // What the stand-in whose window is `peer` logged in `log`, in order, of
    // the kinds `wanted` takes: everything this thread posted it before
    // included, for the stand-in serves its messages in order and logs a mark
    // posted now after them. An ended stand-in has logged all it got.
    static std::vector<PeerEvent> logged(HWND peer, const std::string& log,
                                         const std::function<bool(const std::string&)>& wanted) {
        static unsigned marks = 0;
        const unsigned mark = ++marks;
        const auto read = [&] {
            std::vector<PeerEvent> out;
            std::ifstream in(log);
            for (std::string line; std::getline(in, line);) {
                std::istringstream s(line);
                PeerEvent e;
                std::string hex;
                s >> e.what >> e.code >> e.low >> hex;
                for (size_t i = 0; i + 1 < hex.size(); i += 2)
                    e.bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
                out.push_back(e);
            }
            return out;
        };
        const auto marked = [&] {
            for (const PeerEvent& e : read())
                if (e.what == "MARK" && e.code == mark) return true;
            return false;
        };
        if (peer && PostMessage(peer, RegisterWindowMessage("FieldbusPeerMark"), 0, static_cast<LPARAM>(mark))) {
            bool seen = false;
            for (DWORD start = GetTickCount(); !(seen = marked()) && GetTickCount() - start < 15000;) Sleep(5);
            EXPECT_TRUE(seen) << "the stand-in did not log what it was sent within 15 s";
        }
        std::vector<PeerEvent> out;
        for (const PeerEvent& e : read())
            if (e.what != "MARK" && wanted(e.what)) out.push_back(e);
        return out;
    }
    // An ended dialog is hidden until its loop destroys it.
    static bool ended(HWND dlg) { return !IsWindow(dlg) || !IsWindowVisible(dlg); }
    static bool visible(HWND dlg, int id) { return IsWindowVisible(GetDlgItem(dlg, id)) != FALSE; }
    static std::string text_of(HWND h) {
        char buf[256] = {};
        GetWindowText(h, buf, sizeof buf);
        return buf;
    }
    static std::string item_text(HWND dlg, int id) { return text_of(GetDlgItem(dlg, id)); }

protected:
    void SetUp() override {
        SessionTest::SetUp();
        config_ = session().root() + "/config";
        setenv("ZRM_CONFIG_DIR", config_.c_str(), 1);
        zrm::automation::Server::Register({"ZRServ32.Document", "ZRServer32.data.1"},
                                          std::string(ZRM_TEST_BIN_DIR) + "/ZRServ32");
        ASSERT_EQ(ZRServerInit(), 0);
        zr32::fb::ForgetDispatcher();
        ZRPasResetALLPass();
        ZRPasSetTimeOut(900);
        log_ = session().root() + "/peer.log";
    }
    void TearDown() override {
        stop_peer();
        ZRServerUnInitC();
        unsetenv("ZRM_CONFIG_DIR");
        SessionTest::TearDown();
    }

    // Starts the stand-in with its script and waits for its window.
    HWND start_peer(std::vector<std::string> args = {}) {
        std::string exe = std::string(ZRM_TEST_TESTS_DIR) + "/fieldbus_peer";
        std::vector<std::string> all = {exe, log_};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, exe.c_str(), nullptr, nullptr, argv.data(), environ), 0);
        for (int k = 0; k < 1000 && !(peer_ = FindWindow("FieldbusPeer", "FieldbusPeer")); ++k) Sleep(5);
        EXPECT_NE(peer_, nullptr);
        return peer_;
    }
    void stop_peer() {
        if (peer_) PostMessage(peer_, WM_CLOSE, 0, 0);
        if (pid_ > 0) {
            int st;
            for (int k = 0; k < 300 && waitpid(pid_, &st, WNOHANG) == 0; ++k) Sleep(10);
            kill(pid_, SIGKILL);
            waitpid(pid_, &st, 0);
        }
        pid_ = 0;
        peer_ = nullptr;
    }

    // What the stand-in got, in order.
    std::vector<PeerEvent> events(const std::string& what = "") {
        return logged(peer_, log_, [&](const std::string& w) { return what.empty() || w == what; });
    }

    std::string config_, log_;
    pid_t pid_ = 0;
    HWND peer_ = nullptr;
};

}  // namespace zrtest
