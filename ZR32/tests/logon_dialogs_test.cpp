// The log-on dialogs of both unit generations through the headless driver,
// against the dispatcher stand-in in its own process; the count-down is
// driven by timer messages from the test, as the clock would.
#include <cstring>

#include "FieldbusPeerTest.h"
#include "LogOnBlock.h"
#include "ZRLogOn.h"

using zrtest::FieldbusPeerTest;
using zrtest::PeerEvent;

namespace {

constexpr int kProgress = 1120, kAuthorization = 1115;
constexpr uint32_t kUnit2 = zrtest::kLogOnUnit2;

// Filled by OwnerProc and emptied in SetUp alone, so within one test it gathers the messages of
// all log-ons made there.
std::vector<MSG> g_owner_got;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The range also has to take in WM_ZR2_CALLBACK_WAIT, which the tests expect to find recorded.
    // Everything else goes to DefWindowProc, as creating and destroying the owner window depends
    // on it.
    if (msg >= WM_ZR2_CALLBACK_MISSED && msg <= WM_ZR2_AUTHORIZATION) {
        g_owner_got.push_back(MSG{hwnd, msg, wParam, lParam, 0, {}});
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

UnitLogOnBlock Block(int16_t kind, int16_t callBack = 0) { return zrtest::LogOnBlock(kind, callBack); }

class LogOnTest : public FieldbusPeerTest {
protected:
    void SetUp() override {
        FieldbusPeerTest::SetUp();
        WNDCLASS wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = "LogOnOwner";
        RegisterClass(&wc);
        owner_ = CreateWindowEx(0, "LogOnOwner", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                                nullptr, nullptr);
        g_owner_got.clear();
    }
    void TearDown() override {
        DestroyWindow(owner_);
        FieldbusPeerTest::TearDown();
    }
    // The owner's notifications, as (message, high word of lParam).
    std::vector<std::pair<UINT, unsigned>> notifications() {
        // Serves messages still queued, so that they reach OwnerProc before the list is read. Only
        // the high word of lParam is kept: 2701 * 65536 + n gives 2701 for any n below 65536.
        zrm::driver::pump();
        std::vector<std::pair<UINT, unsigned>> v;
        for (auto& m : g_owner_got) v.emplace_back(m.message, HIWORD(m.lParam));
        return v;
    }
    void setting(const char* section, const char* key, const char* value) {
        WritePrivateProfileString(section, key, value, TeskIniFile());
    }
    HWND owner_ = nullptr;
};

// Waits for the call-back count-down and lets its clock run out.
void RunOutTheCallBack(const zrm::driver::OpenedDialog& d, const std::string& first, int seconds) {
    ASSERT_TRUE(FieldbusPeerTest::wait_until([&] { return FieldbusPeerTest::visible(d.dialog, 1002); }));
    EXPECT_EQ(FieldbusPeerTest::item_text(d.dialog, 1002), first);
    // Each message stands for one second. The first must change the text, which proves that the
    // clock runs; the loop then sends up to "seconds" more, so "12:00" gets at most 721, and stops
    // early once the dialog has ended.
    SendMessage(d.dialog, WM_TIMER, 1, 0);
    EXPECT_NE(FieldbusPeerTest::item_text(d.dialog, 1002), first);
    for (int i = 0; i < seconds && !FieldbusPeerTest::ended(d.dialog); ++i) SendMessage(d.dialog, WM_TIMER, 1, 0);
}

// Takes the bytes from "from" up to but not including "to", so 8 and 12 give four bytes. There is
// no range check: "to" must not lie beyond the recorded bytes.
std::vector<uint8_t> Slice(const PeerEvent& e, size_t from, size_t to) {
    return std::vector<uint8_t>(e.bytes.begin() + static_cast<long>(from), e.bytes.begin() + static_cast<long>(to));
}

}  // namespace

TEST_F(LogOnTest, FirstGenerationLevelWithoutCallBack) {
    start_peer({"level=2.05"});
    std::string address;
    // The address can only be read while the dialog is open; the callback saves it for the
    // comparison after ZR1LogOn has returned.
    zrm::driver::OnDialog watch(kProgress, [&](const zrm::driver::OpenedDialog& d) { address = item_text(d.dialog, 202); });
    int level = 0;
    EXPECT_EQ(ZR1LogOn(owner_, Block('1'), nullptr, &level), 1);
    EXPECT_EQ(level, 2);
    EXPECT_EQ(address, "003:125");
    auto reqs = events("REQ2");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].code, 103u);
    // Both parts of the address shown as 003:125 travel in one number: 3 * 128 + 125 = 509.
    EXPECT_EQ(zr32::fb::Get16(reqs[0].bytes.data(), 5), 3 * 128 + 125);
}

TEST_F(LogOnTest, FirstGenerationCallBack) {
    setting("Setup", "RemoteTimeOut", "2");
    start_peer({"level=3.10", "notify=1"});
    int level = 0;
    EXPECT_EQ(ZR1LogOn(owner_, Block('1', 255), nullptr, &level), 1);
    EXPECT_EQ(level, 3);
    auto reqs = events("REQ");
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(reqs[0].code, 2055u);
    EXPECT_EQ(reqs[0].bytes[1], 0x22);
    EXPECT_EQ(Slice(reqs[0], 8, 12), (std::vector<uint8_t>{254, 24, 0, 11}));
    // The same address as two separate bytes: '}' is character 125, so 3 and '}' are 003:125.
    EXPECT_EQ(Slice(reqs[0], 19, 22), (std::vector<uint8_t>{1, 3, '}'}));
    EXPECT_EQ(reqs[1].code, 120u);
    EXPECT_EQ(zr32::fb::Get16(reqs[1].bytes.data(), 5), 3 * 128 + 125);
    EXPECT_EQ(Slice(reqs[1], 8, 12), (std::vector<uint8_t>{253, 2, 0, 5}));
    EXPECT_EQ(Slice(reqs[1], 19, 24), (std::vector<uint8_t>{'T', 128, 1, 255, 255}));
    EXPECT_EQ(reqs[2].code, 120u);
    EXPECT_EQ(Slice(reqs[2], 19, 24), (std::vector<uint8_t>{'4', 128, 0, 255, 10}));
    auto answers = events("ANSWER");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].code, 2066u) << "the notice is answered with its own lParam";
}

TEST_F(LogOnTest, FirstGenerationCallBackThatNeverComesEndsWithTheLevel) {
    start_peer({"level=3.10"});
    int level = 0;
    {
        // Time running out is no failure for this generation: the log-on still returns 1 with
        // level 3. The braces end the watcher before the second log-on, whose dialog must not be
        // driven by RunOutTheCallBack.
        zrm::driver::OnDialog wait(kProgress, [](const zrm::driver::OpenedDialog& d) { RunOutTheCallBack(d, "12:00", 720); });
        EXPECT_EQ(ZR1LogOn(owner_, Block('1', 255), nullptr, &level), 1);
        EXPECT_EQ(level, 3);
    }
    stop_peer();
    // A call-back the dispatcher will not arrange: level 0.
    start_peer({"level=3.10", "callback=refuse"});
    // A value that no level has here, so the 0 expected below must have been written by ZR1LogOn.
    level = -5;
    EXPECT_EQ(ZR1LogOn(owner_, Block('1', 255), nullptr, &level), 1);
    EXPECT_EQ(level, 0);
}

TEST_F(LogOnTest, SecondGenerationLogOnWithIdentity) {
    start_peer();
    std::string address, title;
    zrm::driver::OnDialog watch(kProgress, [&](const zrm::driver::OpenedDialog& d) {
        address = item_text(d.dialog, 202);
        title = text_of(d.dialog);
    });
    LogOnTexts texts{};
    strcpy(texts.slot[kLogOnTitle], "Unit log-on");
    LogOnResult result{};
    EXPECT_EQ(ZR2LogOn(owner_, Block('#'), &texts, &result, SW_SHOW), 1);
    EXPECT_EQ(address, "03.034.131:0005");
    EXPECT_EQ(title, "Unit log-on");
    EXPECT_STREQ(result.deviceId, "080A12");
    EXPECT_EQ(+result.status, 5);
    EXPECT_EQ(result.extra, 7);

    auto reqs = events("REQ2");
    ASSERT_EQ(reqs.size(), 2u);
    const PeerEvent& logOn = reqs[0];
    EXPECT_EQ(logOn.code, 103u);
    ASSERT_EQ(logOn.bytes.size(), 573u);
    EXPECT_EQ(Slice(logOn, 0, 3), (std::vector<uint8_t>{0, 0x21, 255}));
    EXPECT_EQ(logOn.bytes[8], '#');
    EXPECT_EQ(logOn.bytes[9], 1);
    EXPECT_EQ(zr32::fb::Get32(logOn.bytes.data(), 19), kUnit2);
    EXPECT_EQ(logOn.bytes[32], 1);
    EXPECT_EQ(zr32::fb::Get32(logOn.bytes.data(), 11), 26u);
    // Texts are 16-bit characters, high byte first, ended by a zero character: PC1 fills bytes 33
    // to 40 and op bytes 41 to 46. Then comes the code in four bytes, also high byte first: 0x04d2
    // is 1234.
    std::vector<uint8_t> want = {0, 'P', 0, 'C', 0, '1', 0, 0, 0, 'o', 0, 'p', 0, 0, 0, 0, 0x04, 0xd2, 0, 0};
    // The unit number goes the other way, low byte first, into bytes 53 to 56.
    for (int i = 0; i < 4; ++i) want.push_back(static_cast<uint8_t>(kUnit2 >> (8 * i)));
    EXPECT_EQ(Slice(logOn, 33, 57), want);
    const PeerEvent& identity = reqs[1];
    EXPECT_EQ(identity.code, 2080u);
    EXPECT_EQ(zr32::fb::Get32(identity.bytes.data(), 11), 4u);
    EXPECT_EQ(Slice(identity, 23, 37),
              (std::vector<uint8_t>{56, 0x30, 0x01, 0x12, 0x34, 0, 19, 18, 0, 170, 254, 1, 0, 1}));
}

TEST_F(LogOnTest, SecondGenerationCallBackTellsTheOwner) {
    start_peer({"logon=1", "notify=1"});
    LogOnResult result{};
    EXPECT_EQ(ZR2LogOn(owner_, Block('#', 255), nullptr, &result, SW_SHOW), 1);
    EXPECT_STREQ(result.deviceId, "080A12");
    // The owner hears of the wait twice: 1 when it begins and 0 when it is over. The list is
    // compared whole, so a further message, such as a missed call-back, fails the test.
    EXPECT_EQ(notifications(), (std::vector<std::pair<UINT, unsigned>>{{WM_ZR2_CALLBACK_WAIT, 1}, {WM_ZR2_CALLBACK_WAIT, 0}}));
    auto reqs = events("REQ");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].code, 2055u);
    EXPECT_EQ(Slice(reqs[0], 0, 3), (std::vector<uint8_t>{16, 0x22, 255}));
    EXPECT_EQ(zr32::fb::Get16(reqs[0].bytes.data(), 5), static_cast<uint16_t>(kUnit2));
    EXPECT_EQ(reqs[0].bytes[9], 24);
    EXPECT_EQ(zr32::fb::Get32(reqs[0].bytes.data(), 11), 11u);
    ASSERT_EQ(events("ANSWER").size(), 1u);
}

TEST_F(LogOnTest, SecondGenerationCallBackThatNeverComesFailsAfterItsTime) {
    // The time is given in minutes: 1 shows as 01:00 and takes 60 ticks.
    setting("ZRLog", "ZR2CallBackTime", "1");
    start_peer({"logon=1"});
    zrm::driver::OnDialog wait(kProgress, [](const zrm::driver::OpenedDialog& d) { RunOutTheCallBack(d, "01:00", 60); });
    LogOnResult result{};
    // Unlike the first generation, a call-back that never comes fails the log-on: 0 with status
    // -1, and the owner gets the missed message after the wait has been closed with 0.
    EXPECT_EQ(ZR2LogOn(owner_, Block('#', 255), nullptr, &result, SW_SHOW), 0);
    EXPECT_EQ(+result.status, -1);
    EXPECT_EQ(notifications(), (std::vector<std::pair<UINT, unsigned>>{
                                   {WM_ZR2_CALLBACK_WAIT, 1}, {WM_ZR2_CALLBACK_WAIT, 0}, {WM_ZR2_CALLBACK_MISSED, 2701}}));
}

TEST_F(LogOnTest, CancelDuringTheCallBackWait) {
    start_peer({"logon=1"});
    zrm::driver::OnDialog cancel(kProgress, [](const zrm::driver::OpenedDialog& d) {
        ASSERT_TRUE(wait_until([&] { return visible(d.dialog, 1002); }));
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    LogOnResult result{};
    EXPECT_EQ(ZR2LogOn(owner_, Block('#', 255), nullptr, &result, SW_SHOW), 0);
    auto reqs = events("REQ");
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[1].code, 104u);
    std::vector<uint8_t> want = {35, 0};
    for (int i = 0; i < 4; ++i) want.push_back(static_cast<uint8_t>(kUnit2 >> (8 * i)));
    want.insert(want.end(), {0x34, 0x12, '#', 0, 0, 0, 0});
    EXPECT_EQ(reqs[1].bytes, want);
    // The wait is closed for the owner after a cancel too. The cast is there because make_pair
    // takes its types from its arguments, and both pairs must have the same type.
    EXPECT_EQ(notifications().back(), std::make_pair(static_cast<UINT>(WM_ZR2_CALLBACK_WAIT), 0u));
}

TEST_F(LogOnTest, AuthorizationAskedMaskedAndEmpty) {
    // The peer answers the first log-on with 2, which brings up the authorization dialog, and the
    // repeated one with 0, which lets it through. With the identity request that makes three REQ2
    // events.
    start_peer({"logon=2,0"});
    zrm::driver::OnDialog ask(kAuthorization, [](const zrm::driver::OpenedDialog& d) {
        EXPECT_EQ(item_text(d.dialog, 100), "");
        EXPECT_TRUE(GetWindowLong(GetDlgItem(d.dialog, 100), GWL_STYLE) & ES_PASSWORD);
        EXPECT_EQ(item_text(d.dialog, 101), "op");
        zrm::driver::set_field(d.dialog, 100, "-4711");
        zrm::driver::set_field(d.dialog, 101, "admin");
        zrm::driver::click(d.dialog, IDOK);
    });
    LogOnResult result{};
    EXPECT_EQ(ZR2LogOn(owner_, Block('#'), nullptr, &result, SW_SHOW), 1);
    EXPECT_EQ(ask.count(), 1);
    auto reqs = events("REQ2");
    ASSERT_EQ(reqs.size(), 3u);
    // The log-on again, with the new account and code.
    EXPECT_EQ(Slice(reqs[1], 41, 55), (std::vector<uint8_t>{0, 'a', 0, 'd', 0, 'm', 0, 'i', 0, 'n', 0, 0, 0xff, 0xff}));
    // -4711 is 0xffffed99 in 32 bits: the two 0xff bytes end the slice above, and 0xed 0x99 follow
    // here.
    EXPECT_EQ(Slice(reqs[1], 55, 57), (std::vector<uint8_t>{0xed, 0x99}));
    stop_peer();

    // Hidden: the owner is told instead.
    start_peer({"logon=2"});
    EXPECT_EQ(ZR2LogOn(owner_, Block('#'), nullptr, &result, SW_HIDE), 0);
    EXPECT_EQ(ask.count(), 1);
    // The list covers both log-ons of this test, so it also shows that the visible one, which
    // asked the user itself, told the owner nothing.
    EXPECT_EQ(notifications(), (std::vector<std::pair<UINT, unsigned>>{{WM_ZR2_AUTHORIZATION, 0}}));
}

TEST_F(LogOnTest, IdentityOnlyNeverShowsAWindow) {
    start_peer();
    bool shown = false;
    zrm::driver::OnDialog watch(kProgress, [&](const zrm::driver::OpenedDialog& d) {
        shown = IsWindowVisible(d.dialog) != FALSE;
        // Watched while the request goes out and its answer comes in.
        const DWORD start = GetTickCount();
        // Once seen, "shown" stays true, so even a brief appearance is kept. The result of
        // wait_until is not used; the call only spans the 300 ms.
        wait_until([&] {
            shown = shown || IsWindowVisible(d.dialog);
            return GetTickCount() - start > 300;
        });
    });
    LogOnResult result{};
    EXPECT_EQ(ZR2GetDevId(owner_, Block('#'), &result), 1);
    EXPECT_EQ(watch.count(), 1);
    EXPECT_FALSE(shown);
    EXPECT_STREQ(result.deviceId, "080A12");
    auto reqs = events("REQ2");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].code, 2080u);
}

TEST_F(LogOnTest, KindsOfUnitAndTheOwnersEnd) {
    LogOnResult result{};
    // No peer is running yet, so the refusal of kind X cannot come from the dispatcher; the 7
    // shows that a refused log-on leaves the result alone.
    result.status = 7;
    EXPECT_EQ(ZR2LogOn(owner_, Block('X'), nullptr, &result, SW_SHOW), 0) << "no dialog for this kind";
    EXPECT_EQ(+result.status, 7) << "nothing copied";

    // A system manager (kind '%') logs on through its link: the ScLine tests.

    // The owner ends a dialog that waits for an answer that does not come.
    start_peer({"silent=103"});
    zrm::driver::OnDialog end(kProgress, [](const zrm::driver::OpenedDialog& d) {
        // Ends the dialog only once its Cancel button is enabled. The peer stays silent on request
        // 103, so no answer would close the dialog without ZR2LogOnEnd.
        ASSERT_TRUE(wait_until([&] { return IsWindowEnabled(GetDlgItem(d.dialog, IDCANCEL)) != FALSE; }));
        ZR2LogOnEnd(nullptr, 3);
    });
    EXPECT_EQ(ZR2LogOn(owner_, Block('#'), nullptr, &result, SW_SHOW), 0);
    EXPECT_EQ(end.count(), 1);
}
