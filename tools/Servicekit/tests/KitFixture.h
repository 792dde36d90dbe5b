// The service program's windows in the test process with its units in the
// test database, and the helpers its tests share: the unit list's lines and
// marks, clicks on the unit dialog, and the dispatcher stand-in's log.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FieldbusPeerTest.h"
#include "ServerModes.h"
#include "Servicekit.h"
#include "ZR32.h"
#include "ZRPassword.h"
#include "zrplatform/automation.h"
#include "zrplatform/dialog_driver.h"
#include "zrtest/db_fixture.h"

extern char** environ;

namespace zrkit {

namespace drv = zrm::driver;
using zrtest::FieldbusPeerTest;
using zrtest::PeerEvent;

constexpr int kPasswordPrompt = 1110;

// The program in this process with its units in the test database; the
// processes it talks to are started by each test.
class KitTest : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        setenv("ZRM_CONFIG_DIR", (session().root() + "/config").c_str(), 1);
        zrm::automation::Server::Register({"ZRServ32.Document", "ZRServer32.data.1"},
                                          std::string(ZRM_TEST_BIN_DIR) + "/ZRServ32");
        log_ = session().root() + "/peer.log";
        ASSERT_TRUE(db().exec("DELETE FROM NETCNF"));
        ASSERT_TRUE(db().exec("DELETE FROM ZRCDES"));
        ASSERT_TRUE(db().exec("DELETE FROM ZRTAPPL"));
        Unit("001:125", "GATEWAY NET 1", 33);
        Unit("002:125", "GATEWAY NET 2", 33);
        Unit("001:001", "COLD ROOM 1", 32, "DES-A");
        Unit("001:002", "COLD ROOM 2", 32, "DES-A");
        Unit("002:005", "FREEZER 5", 32, "DES-A");
        boxes_.clear();
        zr32::fb::ForgetDispatcher();
        ZRPasResetALLPass();
        ZRPasSetTimeOut(900);
    }
    void TearDown() override {
        if (TheKit().main) KitEnd();
        // The program's end quits the message loop: that loop is the test's own.
        MSG m;
        while (PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        for (auto& [window, pid] : processes_) {
            if (window) PostMessage(window, WM_CLOSE, 0, 0);
            int st;
            for (int k = 0; k < 300 && waitpid(pid, &st, WNOHANG) == 0; ++k) Sleep(10);
            if (waitpid(pid, &st, WNOHANG) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, &st, 0);
            }
        }
        unsetenv("ZRM_CONFIG_DIR");
        SchemaTest::TearDown();
    }
    void Unit(const std::string& address, const std::string& name, int type, const std::string& des = "") {
        ASSERT_TRUE(db().exec("INSERT INTO NETCNF VALUES ('" + address + "','" + name + "','AKC 114 1.40','" + des +
                              "'," + std::to_string(type) + ",0,0,0,'00','000','')"));
    }
    void Description(const std::string& des, int rows, int group) {
        for (int i = 0; i < rows; ++i)
            ASSERT_TRUE(db().exec("INSERT INTO ZRCDES (szDesId, iBlockType, iBlockNo, iParNo, iGrp, byParType) VALUES ('" +
                                  des + "'," + std::to_string(1 + i / 50) + "," + std::to_string(i % 50) + ",7," +
                                  std::to_string(group) + ",1)"));
    }
    void Tesk(const std::string& network) {
        std::ofstream(program_file("TESK.INI")) << "[Connection]\r\nNetwork=" << network << "\r\nLastNetwork=002\r\n";
    }
    void StartPeer(std::vector<std::string> args = {}) {
        std::string exe = std::string(ZRM_TEST_TESTS_DIR) + "/fieldbus_peer";
        std::vector<std::string> all = {exe, log_};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ), 0);
        HWND peer = nullptr;
        for (int k = 0; k < 1000 && !(peer = FindWindow("FieldbusPeer", "FieldbusPeer")); ++k) Sleep(5);
        processes_.emplace_back(peer, pid);
        ASSERT_NE(peer, nullptr);
    }
    // Starts the program in this process and waits for its unit list.
    void Start(const char* mode) {
        handler_ = std::make_unique<zrm::ScopedMessageBoxHandler>([this](const zrm::MessageBoxRequest& r) {
            boxes_.push_back(r.text);
            return IDOK;
        });
        ASSERT_TRUE(KitStart(nullptr, mode));
        ASSERT_TRUE(FieldbusPeerTest::wait_until([] { return TheKit().state == 2 || TheKit().state == 7; }));
        FieldbusPeerTest::wait_until([] { return SendMessage(UnitList(), LB_GETCOUNT, 0, 0) > 0; });
    }
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        int n = static_cast<int>(SendMessage(UnitList(), LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char line[128] = {};
            SendMessage(UnitList(), LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line));
            out.push_back(line);
        }
        return out;
    }
    // The marks after the 46 characters of each line.
    std::vector<std::string> Marks() {
        std::vector<std::string> out;
        for (const auto& l : Lines()) out.push_back(l.size() > 46 ? l.substr(47) : "");
        return out;
    }
    void Select(std::initializer_list<int> lines) {
        for (int i : lines) drv::choose(UnitList(), i);
        drv::pump();  // the dialog's notifications reach the main window
    }
    bool Click(int id) {
        bool clicked = drv::click(TheKit().dialog, id);
        drv::pump();  // the forwarded command reaches the main window
        return clicked;
    }
    bool WaitState(int state) {
        return FieldbusPeerTest::wait_until([&] { return TheKit().state == state; });
    }
    // The requests and ends the stand-in got, in order.
    std::vector<PeerEvent> Requests() {
        return FieldbusPeerTest::logged(FindWindow("FieldbusPeer", "FieldbusPeer"), log_, [](const std::string& w) { return w == "REQ" || w == "END"; });
    }
    static std::vector<unsigned> Codes(const std::vector<PeerEvent>& events) {
        std::vector<unsigned> out;
        for (const auto& e : events) out.push_back(e.code);
        return out;
    }

    std::string log_;
    // The processes the test started, with their windows: closed, then ended, at the end.
    std::vector<std::pair<HWND, pid_t>> processes_;
    std::vector<std::string> boxes_;
    std::unique_ptr<zrm::ScopedMessageBoxHandler> handler_;
};

}  // namespace zrkit
