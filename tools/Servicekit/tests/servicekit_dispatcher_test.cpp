// The service program against the real field-bus dispatcher ZRCD32 and the
// first-generation line-driver stand-in, each a process of its own: the
// program's remote connection (118/119), its address checks and its alarm
// resets all go through the dispatcher to the units.
#include "DispatcherFixture.h"
#include "KitFixture.h"
#include "zrtest/spawn.h"

namespace {

using zrkit::KitTest;
using zrtest::FieldbusPeerTest;

class KitThroughDispatcher : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        driverLog_ = session().root() + "/ipdrv1.log";
    }
    void TearDown() override {
        KitTest::TearDown();
        if (harness_) DestroyWindow(harness_);
    }
    static bool PumpUntil(const std::function<bool()>& done, DWORD ms = 20000) {
        for (DWORD start = GetTickCount(); GetTickCount() - start < ms;) {
            if (done()) return true;
            zrm::driver::pump();
            Sleep(1);
        }
        return done();
    }
    HWND Spawn(const std::string& exe, std::vector<std::string> args, const char* windowClass) {
        const pid_t pid = zrtest::SpawnProgram(exe, std::move(args));
        EXPECT_NE(pid, 0) << exe;
        HWND w = nullptr;
        for (int k = 0; pid && k < 1000 && !(w = FindWindow(windowClass, nullptr)); ++k) Sleep(10);
        if (pid) processes_.emplace_back(w, pid);
        return w;
    }
    static const MSG* Received(UINT msg, WORD code) {
        for (const MSG& m : zrcdtest::Received())
            if (m.message == msg && HIWORD(m.lParam) == code) return &m;
        return nullptr;
    }
    // The line driver and the dispatcher, up to its running state: this
    // process plays the second line driver and the alarm receiver.
    void StartDispatcher(std::vector<std::string> unitModes = {}, std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"--log", driverLog_};
        args.insert(args.end(), more.begin(), more.end());
        for (const auto& m : unitModes) args.insert(args.end(), {"--unit", m});
        ASSERT_NE(Spawn(std::string(ZRM_TEST_TESTS_DIR) + "/Ipdrv1_32", args, "Ipdrv1_32"), nullptr);
        dispatcher_ = Spawn(std::string(ZRM_TEST_BIN_DIR) + "/ZRCD32", {}, "ZRCD");
        ASSERT_NE(dispatcher_, nullptr);
        WNDCLASS wc{};
        wc.lpfnWndProc = zrcdtest::HarnessProc;
        wc.lpszClassName = "KitHarness";
        RegisterClass(&wc);
        harness_ = CreateWindowEx(0, "KitHarness", "harness", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
        ASSERT_NE(harness_, nullptr);
        zrcdtest::Received().clear();
        const unsigned me = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(harness_));
        TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, me, MAKELONG(0, SVC_FIELDBUS));
        ASSERT_TRUE(PumpUntil([] { return Received(WM_SVC_ANSWER, SVC_FIELDBUS) != nullptr; }));
        PostMsgLong(dispatcher_, WM_SVC_REQUEST3, me, SvcHalves(0, 108));
        ASSERT_TRUE(PumpUntil([] { return Received(WM_SVC_ANSWER, 108) != nullptr; }));
    }
    // The records the line driver got towards units (kind 16), as "unit cmd data".
    std::vector<std::string> ToUnits() {
        std::vector<std::string> out;
        std::ifstream in(driverLog_);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("rx ", 0) != 0 || line.find(" kind=16 ") == std::string::npos) continue;
            auto field = [&](const std::string& k) {
                size_t at = line.find(" " + k + "=");
                if (at == std::string::npos) return std::string();
                at += k.size() + 2;
                return line.substr(at, line.find(' ', at) - at);
            };
            out.push_back(field("unit") + " " + field("cmd") + " " + field("data"));
        }
        return out;
    }
    std::string driverLog_;
    HWND dispatcher_ = nullptr, harness_ = nullptr;
};

TEST_F(KitThroughDispatcher, ChecksAnAddressThroughTheDispatcher) {
    Tesk("001");
    // Unit 001:002 answers as 001:003: its system address is not the listed one.
    StartDispatcher({"130=as:131"});
    Start("2");
    ASSERT_EQ(TheKit().state, 2);
    EXPECT_EQ(TheKit().dispatcher, dispatcher_);  // found through the service search
    ASSERT_EQ(Lines().size(), 3u);
    Select({0, 1});
    ASSERT_TRUE(Click(IDOK));
    // The dispatcher opens the connection (118), the checks run, the connection is closed (119).
    ASSERT_TRUE(PumpUntil([] { return TheKit().state == 12; }));
    EXPECT_TRUE(boxes_.empty());
    // 001:001 answers from its own address, 001:002 from another one.
    EXPECT_EQ(Marks(), (std::vector<std::string>{"OK", " -", ""}));
    // Command 254, no data, to 1 * 128 + 1 and 1 * 128 + 2.
    EXPECT_EQ(ToUnits(), (std::vector<std::string>{"129 254 ", "130 254 "}));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(TheKit().dialog, IDOK)));

    // Close ends the program's conversation with the dispatcher, which stays.
    Click(IDCANCEL);
    ASSERT_TRUE(Click(IDCANCEL));
    EXPECT_TRUE(PumpUntil([] { return TheKit().state == 7; }));
    EXPECT_TRUE(IsWindow(dispatcher_));
}

TEST_F(KitThroughDispatcher, ResetsTheAlarmsOfAUnitThroughTheDispatcher) {
    Description("DES-A", 15, 0);
    Tesk("001");
    // The gateway 001:125 asks for its password: the area password is checked through the dispatcher.
    StartDispatcher({}, {"--gateway", "253:4.00:GATE01"});
    Start("1");
    ASSERT_EQ(Lines().size(), 2u);
    Select({1});  // 001:002
    int prompts = 0;
    {
        zrm::driver::OnDialog prompt(zrkit::kPasswordPrompt, [&](const zrm::driver::OpenedDialog& d) {
            ++prompts;
            ASSERT_TRUE(PumpUntil([&] { return FieldbusPeerTest::visible(d.dialog, 100); }));
            zrm::driver::set_field(d.dialog, 100, "GATE01");
            zrm::driver::click(d.dialog, IDOK);
        });
        ASSERT_TRUE(Click(IDOK));
        // Connected through the dispatcher: two requests of 13 and 2 entries, each answered done by the unit.
        ASSERT_TRUE(PumpUntil([] { return TheKit().state == 12; }));
    }
    EXPECT_EQ(prompts, 1);
    auto sent = ToUnits();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0].substr(0, 9), "253 33 7e");    // the gateway's level ('~')
    EXPECT_EQ(sent[1].substr(0, 12), "253 253 7a80");  // its password check ('z')
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(Marks(), (std::vector<std::string>{"", "OK"}));
    std::vector<std::string> resets;
    for (const auto& r : ToUnits())
        if (r.rfind("130 32 9a", 0) == 0) resets.push_back(r);
    ASSERT_EQ(resets.size(), 2u);
    EXPECT_EQ(resets[0].substr(0, 17), "130 32 9a0d010007");
    EXPECT_EQ(resets[1], "130 32 9a02010d0700010e0700");
}

}  // namespace
