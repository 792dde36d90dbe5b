// The area password prompt, the connect dialog and the first-generation
// log-on through the headless driver, against the field-bus dispatcher and
// the first-generation line-driver stand-in, each a program of its own.
#include <cstring>

#include "AreaState.h"
#include "DispatcherFixture.h"
#include "FieldbusPeerTest.h"
#include "ZRLogOn.h"

using zrcdtest::LogLine;
using zrtest::FieldbusPeerTest;

namespace {

constexpr int kPrompt = 1110, kProgress = 1120;
constexpr unsigned kArea = 3;
constexpr uint16_t kGateway = kArea * 128 + 125;  // the gateway of network 3
constexpr uint16_t kUnit = 3 * 128 + 1;

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string s;
    char b[4];
    for (uint8_t v : bytes) std::snprintf(b, sizeof b, "%02x", v), s += b;
    return s;
}

std::string ScrambledHex(const std::string& password) {
    const zr32::area::Password p = zr32::area::Scramble(zr32::area::FromText(password));
    return Hex({p.begin(), p.end()});
}

// Notes the address a progress dialog shows.
std::function<void(const zrm::driver::OpenedDialog&)> AddressShown(std::string& address) {
    return [&address](const zrm::driver::OpenedDialog& d) { address = FieldbusPeerTest::item_text(d.dialog, 202); };
}

// Types the passwords in turn each time the prompt asks; once they are used
// up, cancels the next prompt.
struct Typing {
    std::vector<std::string> passwords;
    size_t typed = 0;
    int cancelled = 0;
    void operator()(const zrm::driver::OpenedDialog& d) {
        for (;;) {
            ASSERT_TRUE(FieldbusPeerTest::wait_until(
                [&] { return FieldbusPeerTest::visible(d.dialog, 100) || FieldbusPeerTest::ended(d.dialog); }));
            if (FieldbusPeerTest::ended(d.dialog)) return;
            EXPECT_EQ(FieldbusPeerTest::item_text(d.dialog, 100), "") << "the entry starts empty";
            if (typed == passwords.size()) {
                ++cancelled;
                zrm::driver::click(d.dialog, IDCANCEL);
                return;
            }
            zrm::driver::set_field(d.dialog, 100, passwords[typed++]);
            zrm::driver::click(d.dialog, IDOK);
            // The prompt hides its entry while the gateway checks.
            FieldbusPeerTest::wait_until(
                [&] { return !FieldbusPeerTest::visible(d.dialog, 100) || FieldbusPeerTest::ended(d.dialog); });
        }
    }
};

class DialogsThroughDispatcher : public zrcdtest::DispatcherTest {
protected:
    void SetUp() override {
        DispatcherTest::SetUp();
        zr32::fb::ForgetDispatcher();
        ZRPasResetALLPass();
        ZRPasSetTimeOut(900);
        WriteIni("TESK.INI", "[ZRCDrv]\nMLNKInterface=1\n");
        Start({"--unit", std::to_string(kGateway) + "=gateway:4.00:SECRET", "--unit",
               std::to_string(kUnit) + "=gateway:5.23"});
    }
    void TearDown() override {
        zr32::fb::ForgetDispatcher();
        DispatcherTest::TearDown();
    }

    // The records the stand-in got for a unit, in order: the requests, or
    // every record (telegrams passed through as they are).
    std::vector<LogLine> ToUnit(uint16_t unit, bool requestsOnly = true) {
        std::vector<LogLine> out;
        for (const LogLine& l : Log("rx"))
            if ((!requestsOnly || l.num("kind") == FB_KIND_TO_UNIT) && l.num("unit") == unit) out.push_back(l);
        return out;
    }
    // Checks the password of the area with the right one.
    void CheckedIn() {
        Typing right{{"SECRET"}};
        zrm::driver::OnDialog prompt(kPrompt, std::ref(right));
        ASSERT_EQ(ZRPasCheckPassword(nullptr, kArea, nullptr), 1);
        ASSERT_EQ(right.typed, 1u);
    }
};

}  // namespace

TEST_F(DialogsThroughDispatcher, PasswordAcceptedThenNotAskedAgainAndAWrongOneRefused) {
    Typing right{{"SECRET"}};
    {
        zrm::driver::OnDialog prompt(kPrompt, std::ref(right));
        EXPECT_EQ(ZRPasCheckPassword(nullptr, kArea, nullptr), 1);
        EXPECT_EQ(prompt.count(), 1);
    }
    EXPECT_EQ(right.typed, 1u);
    EXPECT_EQ(right.cancelled, 0);
    EXPECT_EQ(zr32::area::At(kArea).level, 4);

    // The gateway got the support query, the check without a password and the
    // check with the one typed, each as the dialog wrote it.
    auto sent = ToUnit(kGateway);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].num("cmd"), 33);
    EXPECT_EQ(sent[0].get("data"), "7e80ffffff");
    EXPECT_EQ(sent[1].num("cmd"), 253);
    EXPECT_EQ(sent[1].get("data"), "7a8000ffff000000000000");
    EXPECT_EQ(sent[2].get("data"), "7a8000ffff" + ScrambledHex("SECRET"));

    // Inside the time-out: no prompt and nothing sent.
    {
        zrm::driver::OnDialog none(kPrompt, [](const zrm::driver::OpenedDialog&) {});
        EXPECT_EQ(ZRPasCheckPassword(nullptr, kArea, nullptr), 1);
        EXPECT_EQ(none.count(), 0);
    }
    EXPECT_EQ(ToUnit(kGateway).size(), 3u);

    // After a reset a wrong password is refused by the gateway: asked again
    // with an empty field, and cancelling fails the check.
    ZRPasResetALLPass();
    Typing wrong{{"WRONG"}};
    {
        zrm::driver::OnDialog prompt(kPrompt, std::ref(wrong));
        EXPECT_EQ(ZRPasCheckPassword(nullptr, kArea, nullptr), 0);
    }
    EXPECT_EQ(wrong.typed, 1u);
    EXPECT_EQ(wrong.cancelled, 1);
    sent = ToUnit(kGateway);
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[5].get("data"), "7a8000ffff" + ScrambledHex("WRONG"));
    EXPECT_EQ(zr32::area::At(kArea).entered, 0u);
}

TEST_F(DialogsThroughDispatcher, ConnectReadsTheLevelOfAUnit) {
    std::string address;
    zrm::driver::OnDialog progress(kProgress, AddressShown(address));
    int level = 0;
    EXPECT_EQ(ZRPasConnect(nullptr, kUnit, nullptr, &level), 1);
    EXPECT_EQ(level, 5);
    EXPECT_EQ(address, "003.001");
    int result = 0;
    EXPECT_EQ(ZRPasConnectEx(nullptr, kUnit, nullptr, &result), 1);
    EXPECT_EQ(result, 5 * 256 + 23);
    auto sent = ToUnit(kUnit);
    ASSERT_EQ(sent.size(), 2u);
    for (const LogLine& l : sent) {
        EXPECT_EQ(l.num("cmd"), 33);
        EXPECT_EQ(l.get("data"), "7e80ffffff");
    }
}

TEST_F(DialogsThroughDispatcher, FirstGenerationLogOnReadsTheGatewayLevel) {
    UnitLogOnBlock block{};
    block.kind = '1';
    block.address = 3u << 10;  // network 3
    std::string address;
    zrm::driver::OnDialog progress(kProgress, AddressShown(address));
    int level = 0;
    EXPECT_EQ(ZR1LogOn(nullptr, block, nullptr, &level), 1);
    EXPECT_EQ(level, 4);
    EXPECT_EQ(address, "003:125");
    auto sent = ToUnit(kGateway);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].get("data"), "7e80ffffff");
}

TEST_F(DialogsThroughDispatcher, SwitchingTheProtectionOnAndOff) {
    CheckedIn();
    zrm::driver::OnDialog quiet(kPrompt, [](const zrm::driver::OpenedDialog&) {});
    EXPECT_EQ(ZRPasEnablePassword(nullptr, kArea, nullptr), 1);
    EXPECT_EQ(ZRPasDisablePassword(nullptr, kArea, nullptr), 1);
    EXPECT_EQ(quiet.count(), 2);
    // After the three of the check: each switch asks for the support first,
    // then switches with the password given and the 15 minutes of the re-ask
    // time-out, or switches off.
    auto sent = ToUnit(kGateway);
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_EQ(sent[3].get("data"), "7e80ffffff");
    EXPECT_EQ(sent[4].num("cmd"), 253);
    EXPECT_EQ(sent[4].get("data"), "9a8001ffff" + ScrambledHex("SECRET") + "0f");
    EXPECT_EQ(sent[5].get("data"), "7e80ffffff");
    EXPECT_EQ(sent[6].get("data"), "9a8002ffff");
}

TEST_F(DialogsThroughDispatcher, FirstGenerationCallBackArrangedButNeverComing) {
    UnitLogOnBlock block{};
    block.kind = '1';
    block.callBack = 255;
    block.address = 3u << 10;
    std::string countDown;
    int level = 0;
    {
        zrm::driver::OnDialog wait(kProgress, [&](const zrm::driver::OpenedDialog& d) {
            ASSERT_TRUE(FieldbusPeerTest::wait_until([&] { return FieldbusPeerTest::visible(d.dialog, 1002); }));
            countDown = FieldbusPeerTest::item_text(d.dialog, 1002);
            // The clock runs out: one tick a second.
            for (int i = 0; i <= 720 && !FieldbusPeerTest::ended(d.dialog); ++i) SendMessage(d.dialog, WM_TIMER, 1, 0);
        });
        EXPECT_EQ(ZR1LogOn(nullptr, block, nullptr, &level), 1);
    }
    EXPECT_EQ(level, 4) << "the gateway's level";
    EXPECT_EQ(countDown, "12:00");
    // The level query and the call-back request went as requests; the
    // 'T' telegram (call-back accepted) was passed through as it was written.
    auto sent = ToUnit(kGateway, false);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].get("data"), "7e80ffffff");
    EXPECT_EQ(sent[1].num("cmd"), 254);
    EXPECT_EQ(sent[1].num("flags"), 0x22);
    EXPECT_EQ(sent[1].get("data").substr(0, 6), "01037d");
    EXPECT_EQ(sent[2].num("cmd"), 253);
    EXPECT_EQ(sent[2].get("data"), "548001ffff");
}

TEST_F(DialogsThroughDispatcher, FirstGenerationCallBackArrivesThroughTheDispatcher) {
    UnitLogOnBlock block{};
    block.kind = '1';
    block.callBack = 255;
    block.address = 3u << 10;
    int level = 0;
    {
        zrm::driver::OnDialog wait(kProgress, [&](const zrm::driver::OpenedDialog& d) {
            ASSERT_TRUE(FieldbusPeerTest::wait_until([&] { return FieldbusPeerTest::visible(d.dialog, 1002); }));
            // The gateway calls back: its connect notice names the dialog that asked for the call-back.
            const uint16_t w = static_cast<uint16_t>(reinterpret_cast<UINT_PTR>(d.dialog));
            FieldbusRequest notice{};
            notice.h.kind = FB_KIND_FROM_UNIT;
            notice.h.source = kGateway;
            notice.h.dest = kGateway;
            notice.h.command = 254;
            notice.h.typeSub = 7 << 2;
            notice.h.length = 10;
            notice.data[4] = static_cast<uint8_t>(w & 0xFF);
            notice.data[5] = static_cast<uint8_t>(w >> 8);
            Inject(&notice, sizeof notice);
            ASSERT_TRUE(FieldbusPeerTest::wait_until([&] { return FieldbusPeerTest::ended(d.dialog); }));
        });
        EXPECT_EQ(ZR1LogOn(nullptr, block, nullptr, &level), 1);
    }
    EXPECT_EQ(level, 4);
    // After the level query, the call-back request and its 'T' telegram: the
    // dispatcher's answer to the notice, then the dialog's '4' telegram (on its way still).
    ASSERT_TRUE(PumpUntil([&] { return ToUnit(kGateway, false).size() >= 5; }, 5000));
    Pump(100);
    auto sent = ToUnit(kGateway, false);
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[2].get("data"), "548001ffff");
    EXPECT_EQ(sent[3].num("cmd"), 254);
    EXPECT_EQ(sent[3].num("type"), 3);
    EXPECT_EQ(sent[3].get("data"), "00");
    EXPECT_EQ(sent[4].num("cmd"), 253);
    EXPECT_EQ(sent[4].get("data").substr(0, 2), "34");
}

// The second generation through the dispatcher: this process plays the
// second-generation line driver and the unit behind it.
TEST_F(DialogsThroughDispatcher, SecondGenerationCallBackArrivesThroughTheDispatcher) {
    constexpr uint32_t kUnit2 = (3u << 26) | (34u << 18) | (131u << 10) | 5u;
    UnitLogOnBlock block{};
    block.kind = '#';
    block.callBack = 255;
    block.address = kUnit2;
    block.device = 0x1234;
    block.authorizationCode = 1234;
    const char16_t caller[] = u"PC1";
    std::memcpy(block.callerName, caller, sizeof caller);
    // The records the dispatcher handed this process as line driver 1.
    auto toUnit = [&](auto match) {
        std::vector<uint8_t> r(kFieldbusGen2Size);
        for (const MSG& m : All(WM_SVC_DATA, FB_RECORD_GEN2))
            if (ZRGlobalGetStructC(LOWORD(m.lParam), r.data(), static_cast<WORD>(r.size())) == 0 && match(r)) return r;
        return std::vector<uint8_t>{};
    };
    auto waitFor = [&](auto match) {
        std::vector<uint8_t> r;
        EXPECT_TRUE(FieldbusPeerTest::wait_until([&] { return !(r = toUnit(match)).empty(); }));
        return r;
    };
    // The unit's reply to a request: the same record from the unit, answered.
    auto reply = [&](std::vector<uint8_t> r, uint8_t function, uint8_t status) {
        r[0] = FB_KIND_FROM_UNIT;
        r[2] = 0;
        r[9] = static_cast<uint8_t>((r[9] & 0xFC) | FB_TYPE_ANSWER);
        r[32] = function;
        r[33] = status;
        return r;
    };
    LogOnResult result{};
    {
        zrm::driver::OnDialog wait(kProgress, [&](const zrm::driver::OpenedDialog& d) {
            // The log-on telegram: the unit will call back.
            auto logOn = waitFor([](const std::vector<uint8_t>& r) { return r[32] == 1 && r[8] == '#'; });
            ASSERT_FALSE(logOn.empty());
            auto r = reply(logOn, 2, 1);
            Post(WM_SVC_DATA, FB_RECORD_GEN2, r.data(), r.size());
            // The call-back request goes to the unit; then the unit calls back and names the dialog.
            ASSERT_FALSE(waitFor([](const std::vector<uint8_t>& x) { return (x[9] >> 2) == 6 && x[1] == 0x22; }).empty());
            std::vector<uint8_t> c(kFieldbusGen2Size, 0);
            c[0] = FB_KIND_FROM_UNIT, c[8] = '#', c[32] = 1;
            std::memcpy(&c[19], &kUnit2, 4);
            size_t at = 33;
            for (const char* name : {"ZR2 Unit", "Site 3"}) {
                for (const char* p = name; *p; ++p) c[at++] = 0, c[at++] = static_cast<uint8_t>(*p);
                c[at++] = 0, c[at++] = 0;
            }
            at += 4;  // the connect value
            const uint16_t w = static_cast<uint16_t>(reinterpret_cast<UINT_PTR>(d.dialog));
            const uint8_t notice[8] = {255, 0, 0, 0, 0, 0, static_cast<uint8_t>(w & 0xFF), static_cast<uint8_t>(w >> 8)};
            std::memcpy(&c[at], notice, sizeof notice);
            at += sizeof notice + 6;  // and the MAC
            const uint32_t length = static_cast<uint32_t>(at - kGen2LengthBaseDelivered);
            std::memcpy(&c[11], &length, 4);
            Post(WM_SVC_DATA, FB_RECORD_GEN2, c.data(), c.size());
            // Called back: the dialog asks for the unit's identity.
            auto identity = waitFor([](const std::vector<uint8_t>& x) { return x[32] == 170 && x[33] == 254; });
            ASSERT_FALSE(identity.empty());
            auto id = reply(identity, 171, 255);
            id[37] = 'A', id[38] = 1, id[39] = 2, id[51] = 80;
            id[46] = 7, id[47] = 0, id[49] = 3;
            Post(WM_SVC_DATA, FB_RECORD_GEN2, id.data(), id.size());
            ASSERT_TRUE(FieldbusPeerTest::wait_until([&] { return FieldbusPeerTest::ended(d.dialog); }));
        });
        EXPECT_EQ(ZR2LogOn(nullptr, block, nullptr, &result, SW_SHOW), 1);
    }
    EXPECT_STREQ(result.deviceId, "080A12");
    EXPECT_EQ(+result.status, 7);
    EXPECT_EQ(result.extra, 3);
}
