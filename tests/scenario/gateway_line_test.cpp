// Second-generation alarms on the suite's own TCP line: a gateway of the
// plant raises alarms of its unit, the line driver carries them to the
// dispatcher, the alarm receiver stores and routes them. Then the gateway's
// line drops (the gateway dies) while an alarm of it waits for its
// acknowledgement, and the gateway comes back where it was: the line driver
// calls it again, the alarm arrives once, nothing is lost or doubled.
#include "Suite.h"

namespace {

using namespace scenario;

class GatewayLine : public Suite {
protected:
    // The gateway's options: listening on the port, the alarms its unit
    // holds raised, sent again every two seconds until acknowledged.
    void GatewayOn(unsigned port, const std::vector<std::string>& alarms) {
        gatewayArgs_ = {"--port", std::to_string(port), "--alarm-repeat", "2"};
        gatewayArgs_.insert(gatewayArgs_.end(), alarms.begin(), alarms.end());
    }
    // The gateway started again where the last one listened (the line
    // settings were written once, when the suite started).
    void StartGatewayAgain(const std::vector<std::string>& alarms) {
        const unsigned port = gatewayPort_;
        std::remove((prog_ + "/gw.port").c_str());
        GatewayOn(port, alarms);
        StartGateway();
        ASSERT_EQ(gatewayPort_, port);
    }
    // The gateway dies: its line drops.
    void KillGateway() {
        kill(gateway_, SIGKILL);
        waitpid(gateway_, nullptr, 0);
        pids_.erase(std::remove(pids_.begin(), pids_.end(), gateway_), pids_.end());
        gateway_ = 0;
    }

    // A client's connect to the gateway's unit through the dispatcher: the
    // line driver calls the gateway for it.
    void ConnectToTheUnit(uint8_t tag) {
        std::vector<uint8_t> r(kFieldbusGen2Size);
        r[0] = FB_KIND_TO_UNIT;
        r[1] = 0x20 | 2;  // routed by the line driver's router
        r[8] = '#';
        r[9] = FB_TYPE_REQUEST;
        const uint32_t length = 4, unit = kUnitKey;
        std::memcpy(r.data() + 11, &length, 4);
        std::memcpy(r.data() + 19, &unit, 4);
        r[23] = 0x21;
        r[24] = 1, r[26] = 2;
        r[31] = tag;
        r[32] = 1;
        r[33] = 9;
        const GlobalStructHandle h = ZRGlobalAddStructC(r.data(), static_cast<WORD>(r.size()));
        ASSERT_NE(h, 0);
        PostMsgLong(Window("ZRCD"), WM_SVC_REQUEST2, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(me_)),
                    SvcHalves(h, 2500));
    }
    size_t Connections() { return Occurs(ReadFile(prog_ + "/gateway.log"), "connected"); }
    // Calls the gateway until its line is up again.
    bool Reconnect(uint8_t tag) {
        const size_t before = Connections();
        for (int k = 0; k < 10; ++k) {
            ConnectToTheUnit(tag);
            if (WaitFor([&] { return Connections() > before; }, 4000)) return true;
        }
        return false;
    }
    size_t GatewayLogs(const std::string& what) { return Occurs(ReadFile(prog_ + "/gateway.log"), what); }

    // Each alarm in the alarm list once, mailed once and texted once.
    void EachOnce(const std::vector<std::string>& texts) {
        ASSERT_TRUE(WaitFor([&] { return Mails() >= texts.size() && Occurs(GsmLog(), "sms ") >= texts.size(); }, 60000))
            << Mails() << " mails, " << Occurs(GsmLog(), "sms ") << " texts\n" << Boxes();
        WaitFor([] { return false; }, 2000);
        for (const std::string& t : texts) {
            EXPECT_EQ(Count("ALARLIST", "szAlarmTxt = '" + t + "'"), 1) << t;
            EXPECT_EQ(Mails(t), 1u) << t;
            EXPECT_EQ(Occurs(GsmLog(), t), 1u) << t;
        }
        EXPECT_EQ(Count("ALARLIST"), static_cast<int>(texts.size()));
        EXPECT_EQ(Mails(), texts.size());
        EXPECT_EQ(Occurs(GsmLog(), "sms "), texts.size());
    }

    static constexpr uint32_t kUnitKey = 300;  // on the TCP line by the default router
};

TEST_F(GatewayLine, SecondGenerationAlarmsComeOnceThroughADroppedAndReturningLine) {
    const std::string t = std::to_string(std::time(nullptr));
    const unsigned port = FreeLoopbackPort();
    GatewayOn(port, {"--alarm", "1@" + t + ":Suction 1 high", "--alarm", "2@" + t + ":Suction 2 high"});
    StartPlant();
    ASSERT_EQ(gatewayPort_, port);
    std::vector<std::string> texts = {"Suction 1 high", "Suction 2 high"};

    // A client's call brings the gateway's alarms: stored and routed once each.
    ConnectToTheUnit(81);
    ASSERT_TRUE(WaitFor([&] { return GatewayLogs("alarm acknowledged") == 2; }, 30000))
        << ReadFile(prog_ + "/gateway.log") << Boxes();
    EachOnce(texts);

    // The line drops with nothing pending; the gateway comes back with a new
    // alarm, whose acknowledgements it loses: it sends the alarm again and again.
    KillGateway();
    StartGatewayAgain({"--alarm", "3@" + t + ":Door 3 open", "--fault", "unacked"});
    ASSERT_TRUE(Reconnect(82)) << ReadFile(prog_ + "/gateway.log");
    texts.push_back("Door 3 open");
    ASSERT_TRUE(WaitFor([&] { return GatewayLogs("fault unacked no=3") >= 3; }, 30000)) << ReadFile(prog_ + "/gateway.log");
    ASSERT_TRUE(WaitFor([&] { return Count("ALARLIST", "szAlarmTxt = 'Door 3 open'") >= 1; }, 30000));

    // It dies with the alarm still raised; a call while it is down fails.
    KillGateway();
    ConnectToTheUnit(84);
    WaitFor([] { return false; }, 5000);
    // It comes back on the same port: the line driver calls it again, the
    // alarm is acknowledged at last.
    StartGatewayAgain({"--alarm", "3@" + t + ":Door 3 open"});
    ASSERT_TRUE(Reconnect(83)) << ReadFile(prog_ + "/gateway.log");
    ASSERT_TRUE(WaitFor([&] { return GatewayLogs("alarm acknowledged no=3") == 1; }, 30000))
        << ReadFile(prog_ + "/gateway.log");
    EachOnce(texts);
    EXPECT_EQ(Count("ARUTEBUF"), 0);
    // The gateway's unit got its address once.
    EXPECT_EQ(Count("VNETCNF"), 1);
    std::printf("record: gateway alarms in %d (%zu telegrams sent), routed %zu mails %zu sms, %zu gateway connections\n",
                Count("ALARLIST"), GatewayLogs("alarm sent"), Mails(), Occurs(GsmLog(), "sms "), Connections());

    ShutDown();
}

}  // namespace
