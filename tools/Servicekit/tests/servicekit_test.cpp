// The service program's windows in the test process, its units in the test
// database and the field-bus dispatcher stand-in as a separate process:
// address checks across networks, alarm resets in batches behind the area
// password, and the failures on the way.
#include "KitFixture.h"

namespace {

using zrkit::KitTest;
using zrkit::kPasswordPrompt;
using zrtest::FieldbusPeerTest;
using zrtest::PeerEvent;
namespace drv = zrm::driver;

class Servicekit : public KitTest {};

// No dispatcher answers (no line set up): while the program waits for one,
// its window closes as any other does.
TEST_F(Servicekit, ItsWindowClosesWhileNoDispatcherHasAnswered) {
    handler_ = std::make_unique<zrm::ScopedMessageBoxHandler>([this](const zrm::MessageBoxRequest& r) {
        boxes_.push_back(r.text);
        return IDOK;
    });
    ASSERT_TRUE(KitStart(nullptr, "2"));
    HWND main = TheKit().main;
    ASSERT_TRUE(FieldbusPeerTest::wait_until([] { return TheKit().state == 1; }));
    EXPECT_TRUE(IsWindowEnabled(main));
    drv::system_command(main, SC_CLOSE);
    EXPECT_TRUE(FieldbusPeerTest::wait_until([&] { return !IsWindow(main); })) << "still waiting";
    EXPECT_TRUE(boxes_.empty());
}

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
