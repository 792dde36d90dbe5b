// The service program's windows in the test process, its units in the test
// database and the field-bus dispatcher stand-in as a separate process:
// address checks across networks, alarm resets in batches behind the area
// password, and the failures on the way.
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

namespace {

namespace drv = zrm::driver;
using zrtest::FieldbusPeerTest;
using zrtest::PeerEvent;

constexpr int kPasswordPrompt = 1110;

class Servicekit : public zrtest::SchemaTest {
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
        if (peer_) PostMessage(peer_, WM_CLOSE, 0, 0);
        if (pid_ > 0) {
            int st;
            for (int k = 0; k < 300 && waitpid(pid_, &st, WNOHANG) == 0; ++k) Sleep(10);
            kill(pid_, SIGKILL);
            waitpid(pid_, &st, 0);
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
        ASSERT_EQ(posix_spawn(&pid_, exe.c_str(), nullptr, nullptr, argv.data(), environ), 0);
        for (int k = 0; k < 1000 && !(peer_ = FindWindow("FieldbusPeer", "FieldbusPeer")); ++k) Sleep(5);
        ASSERT_NE(peer_, nullptr);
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
    std::vector<PeerEvent> Requests() {
        Sleep(50);
        std::vector<PeerEvent> out;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);) {
            std::istringstream s(line);
            PeerEvent e;
            std::string hex;
            s >> e.what >> e.code >> e.low >> hex;
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                e.bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
            if (e.what == "REQ" || e.what == "END") out.push_back(e);
        }
        return out;
    }
    static std::vector<unsigned> Codes(const std::vector<PeerEvent>& events) {
        std::vector<unsigned> out;
        for (const auto& e : events) out.push_back(e.code);
        return out;
    }

    std::string log_;
    pid_t pid_ = 0;
    HWND peer_ = nullptr;
    std::vector<std::string> boxes_;
    std::unique_ptr<zrm::ScopedMessageBoxHandler> handler_;
};

TEST_F(Servicekit, ChecksThreeUnitsOnTwoNetworks) {
    Tesk("???");
    StartPeer({"units=129,130"});
    Start("2");
    char title[64] = {};
    GetWindowText(TheKit().main, title, sizeof title);
    EXPECT_STREQ(title, "Check system address");
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 5u);  // the units and the gateways (node 125) of both networks
    EXPECT_EQ(lines[0], " 001:001   COLD ROOM 1        AKC 114    1.40 ");
    EXPECT_EQ(lines[3].substr(0, 8), " 002:005");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(TheKit().dialog, IDOK)));
    Select({0, 1, 3});
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(TheKit().dialog, IDOK)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(TheKit().dialog, IDC_NETWORK_BUTTON)));
    char close[16] = {};
    GetDlgItemText(TheKit().dialog, IDCANCEL, close, sizeof close);
    EXPECT_STREQ(close, "Cancel");
    ASSERT_TRUE(Click(IDOK));
    ASSERT_TRUE(FieldbusPeerTest::wait_until([&] { return Marks()[3] == " -"; }));
    EXPECT_TRUE(WaitState(12));
    EXPECT_EQ(Marks(), (std::vector<std::string>{"OK", "OK", "", " -", ""}));

    auto reqs = Requests();
    EXPECT_EQ(Codes(reqs), (std::vector<unsigned>{118, 2060, 2060, 119, 118, 2060, 119}));
    // The connection record: type, "01", the network, zeros.
    std::vector<uint8_t> connect = {32, 0, '0', '1', 0, '0', '0', '1', 0, 0, 0, 0, 0};
    EXPECT_EQ(reqs[0].bytes, connect);
    connect[7] = '2';
    EXPECT_EQ(reqs[4].bytes, connect);
    // A check: flags 0x21, destination, command 254, request, no data.
    const auto& check = reqs[5].bytes;
    ASSERT_EQ(check.size(), 134u);
    EXPECT_EQ(check[1], 0x21);
    EXPECT_EQ(zr32::fb::Get16(check.data(), 5), 2 * 128 + 5);
    EXPECT_EQ(check[8], 254);
    EXPECT_EQ(check[9], 1);
    EXPECT_EQ(check[11], 0);
    EXPECT_TRUE(boxes_.empty());

    // Close ends the program's use of the dispatcher and the program.
    Click(IDCANCEL);  // clears the selection
    ASSERT_TRUE(Click(IDCANCEL));
    EXPECT_TRUE(WaitState(7));
    EXPECT_EQ(Requests().back().what, "END");
}

TEST_F(Servicekit, CancelFinishesTheCurrentUnitAndARefusedNetworkIsSaid) {
    Tesk("001");
    StartPeer({"refusenet=2", "answerdelay=300"});
    Start("2");
    ASSERT_EQ(Lines().size(), 3u);
    Select({0, 1});
    ASSERT_TRUE(Click(IDOK));
    // Cancel while the first unit is checked: it is finished, the second is left.
    ASSERT_TRUE(WaitState(3));
    ASSERT_TRUE(Click(IDCANCEL));
    EXPECT_TRUE(WaitState(12));
    EXPECT_EQ(Marks(), (std::vector<std::string>{"OK", "", ""}));
    EXPECT_EQ(Codes(Requests()), (std::vector<unsigned>{118, 2060, 119}));

    // Network 2 refuses the connection.
    Click(IDCANCEL);
    drv::OnDialog pick(IDD_SELECT_NETWORK, [](const drv::OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_NETWORK_LIST);
        char line[64] = {};
        SendMessage(list, LB_GETTEXT, SendMessage(list, LB_GETCURSEL, 0, 0), reinterpret_cast<LPARAM>(line));
        EXPECT_STREQ(line, " 002    GATEWAY NET 2");  // LastNetwork is selected
        drv::click(d.dialog, IDOK);
    });
    ASSERT_TRUE(Click(IDC_NETWORK_BUTTON));
    ASSERT_EQ(Lines().size(), 2u);
    Select({0});
    ASSERT_TRUE(Click(IDOK));
    EXPECT_TRUE(WaitState(12));
    EXPECT_EQ(boxes_, std::vector<std::string>{"Error connecting to NET: 002"});
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(TheKit().dialog, IDOK)));
}

TEST_F(Servicekit, ResetsAlarmsInBatchesBehindTheAreaPassword) {
    Description("DES-A", 60, 0);
    Description("DES-A", 5, 1);  // other groups are not reset
    Tesk("001");
    StartPeer({"password=GATE01"});
    Start("1");
    ASSERT_EQ(Lines().size(), 2u);
    Select({1});
    int prompts = 0;
    {
        drv::OnDialog prompt(kPasswordPrompt, [&](const drv::OpenedDialog& d) {
            ++prompts;
            FieldbusPeerTest::wait_until([&] { return FieldbusPeerTest::visible(d.dialog, 100); });
            drv::set_field(d.dialog, 100, "GATE01");
            drv::click(d.dialog, IDOK);
        });
        ASSERT_TRUE(Click(IDOK));
        ASSERT_TRUE(FieldbusPeerTest::wait_until([&] { return Marks()[1] == "OK"; }));
    }
    EXPECT_EQ(prompts, 1);
    EXPECT_TRUE(WaitState(12));
    std::vector<PeerEvent> resets;
    for (const auto& e : Requests())
        if (e.code == 2035) resets.push_back(e);
    ASSERT_EQ(resets.size(), 5u);
    std::vector<int> counts;
    for (const auto& r : resets) counts.push_back(r.bytes[20]);
    EXPECT_EQ(counts, (std::vector<int>{13, 13, 13, 13, 8}));
    const auto& first = resets[0].bytes;
    EXPECT_EQ(first[1], 0x22);
    EXPECT_EQ(first[8], 32);  // the unit type's low byte
    EXPECT_EQ(first[9], 0);
    EXPECT_EQ(first[11], 2 + 4 * 13);
    EXPECT_EQ(first[19], 154);
    EXPECT_EQ(std::vector<uint8_t>(first.begin() + 21, first.begin() + 29), (std::vector<uint8_t>{1, 0, 7, 0, 1, 1, 7, 0}));
    // The last entry: block type 2, block 9 (the sixtieth row).
    const auto& last = resets[4].bytes;
    EXPECT_EQ(std::vector<uint8_t>(last.begin() + 21 + 4 * 7, last.begin() + 21 + 4 * 8), (std::vector<uint8_t>{2, 9, 7, 0}));
    EXPECT_EQ(Codes(Requests()).back(), 119u);
}

TEST_F(Servicekit, AWrongPasswordAndAMissingDescriptionLeaveTheWorkUndone) {
    Tesk("001");
    StartPeer({"password=GATE01"});
    Start("1");
    Select({0});
    {
        drv::OnDialog prompt(kPasswordPrompt, [&](const drv::OpenedDialog& d) {
            FieldbusPeerTest::wait_until([&] { return FieldbusPeerTest::visible(d.dialog, 100) || FieldbusPeerTest::ended(d.dialog); });
            if (FieldbusPeerTest::ended(d.dialog)) return;
            if (FieldbusPeerTest::visible(d.dialog, 100)) {
                drv::set_field(d.dialog, 100, "WRONG1");
                drv::click(d.dialog, IDOK);
            }
            FieldbusPeerTest::wait_until([&] { return FieldbusPeerTest::ended(d.dialog) || FieldbusPeerTest::visible(d.dialog, 100); });
            if (!FieldbusPeerTest::ended(d.dialog)) drv::click(d.dialog, IDCANCEL);
        });
        ASSERT_TRUE(Click(IDOK));
        EXPECT_TRUE(WaitState(12));
    }
    EXPECT_EQ(Marks(), (std::vector<std::string>{"", ""}));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(TheKit().dialog, IDOK)));
    EXPECT_TRUE(Codes(Requests()).empty());

    // Accepted now, but the unit's description is missing.
    {
        drv::OnDialog prompt(kPasswordPrompt, [&](const drv::OpenedDialog& d) {
            FieldbusPeerTest::wait_until([&] { return FieldbusPeerTest::visible(d.dialog, 100); });
            drv::set_field(d.dialog, 100, "GATE01");
            drv::click(d.dialog, IDOK);
        });
        ASSERT_TRUE(Click(IDOK));
        ASSERT_TRUE(FieldbusPeerTest::wait_until([&] { return Marks()[0] == " -"; }));
    }
    EXPECT_TRUE(WaitState(12));
    EXPECT_EQ(boxes_, std::vector<std::string>{"001:001 - Missing ZRC description file !! UPLOAD file."});
    EXPECT_EQ(Codes(Requests()), (std::vector<unsigned>{118, 119}));
}

TEST_F(Servicekit, AUnitGoneWhileSwitchingNetworksReturnsToTheList) {
    Tesk("???");
    StartPeer();
    Start("2");
    ASSERT_EQ(Lines().size(), 5u);
    ASSERT_TRUE(db().exec("DELETE FROM NETCNF WHERE szSysAdr='002:005'"));
    Select({0, 3});
    ASSERT_TRUE(Click(IDOK));
    EXPECT_TRUE(WaitState(2));
    EXPECT_EQ(boxes_, std::vector<std::string>{"General failure"});
    EXPECT_EQ(Marks(), (std::vector<std::string>{"OK", "", "", "", ""}));
    EXPECT_EQ(Codes(Requests()), (std::vector<unsigned>{118, 2060, 119}));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(TheKit().dialog, IDOK)));
    EXPECT_TRUE(KitTakes(0, 6, kEvError));
    EXPECT_TRUE(KitTakes(1, 11, kEvError));
}

TEST_F(Servicekit, TheNetworkDialogOpensAtOnceWithoutANetworkAndPatternsAreDigits) {
    Tesk("");
    StartPeer();
    int opened = 0;
    drv::OnDialog pick(IDD_SELECT_NETWORK, [&](const drv::OpenedDialog& d) {
        ++opened;
        drv::double_click(GetDlgItem(d.dialog, IDC_NETWORK_LIST), 0);
    });
    Start("2");
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(Lines().size(), 3u);  // network 1
    struct Case {
        const char* in;
        std::string want;
    } cases[] = {{"001", "001"}, {"???", "???"}, {"1", ""}, {"0'1", ""}, {"%%%", ""}, {"_01", ""}, {"12a", ""}};
    for (const auto& c : cases) EXPECT_EQ(NetworkPattern(c.in), c.want) << c.in;
    FillUnitList("0%'");
    EXPECT_EQ(Lines().size(), 0u);
    EXPECT_EQ(boxes_, std::vector<std::string>{"No ZR units found"});
}

}  // namespace
