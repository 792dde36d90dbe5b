// A call that comes up after the dispatcher gave up and took off everything
// it was made for, on a modem line and on the TCP line: the requests asked
// on it afterwards go out on it and are answered.
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

#include "ThroughTheDispatcher.h"

namespace {

class AfterAWithdrawal : public ThroughTheDispatcher, public ::testing::WithParamInterface<bool> {
protected:
    void TearDown() override {
        for (int s : blockers_) close(s);
        ThroughTheDispatcher::TearDown();
    }
    std::vector<int> blockers_;  // the test's connections to the gateway
    // The gateway names the call by an alarm two seconds after it came up
    // (and not again for a minute): by then the line has taken the call.
    const std::vector<std::string> gatewayArgs_ = {"--answer-function", "44=45", "--answer-function", "5=6",
                                                   "--alarm", "7:Oil  low", "--alarm-repeat", "60"};
};

}  // namespace

TEST_P(AfterAWithdrawal, RequestsAskedOnTheCallReachTheGatewayAndAreAnswered) {
    const bool modem = GetParam();
    // A request of code 2500 is sent once and given up after 6.7 s.
    const std::string tesk = "[Setup]\nTORLINKTimeOut=0\nMessageRetry=1\n";
    const std::string dir = session().program_dir();
    auto modemLog = [&] { return ipdrv2test::GatewayLog(dir, "-modem"); };
    std::function<void()> afterGiveUp;
    if (modem) {
        // the call is up after ten seconds
        modemLifetime_ = 30;
        StartModemLine({"--dial-delay", "10000"}, tesk, 30, gatewayArgs_);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(zrtest::PumpUntil([&] { return Count(modemLog(), "cmd ATS0=1") >= 1; }, 8000)) << modemLog();
    } else {
        // The gateway serves one connection of the test and holds five more
        // in its backlog: the line's connect waits (its SYNs are dropped and
        // sent again) until the test lets go of them, after the give-up.
        const unsigned port = ipdrv2test::StartGateway(dir, {}, &gateway_, "", gatewayArgs_);
        ASSERT_NE(port, 0u);
        pids_.push_back(gateway_);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<uint16_t>(port));
        for (int k = 0; k < 7; ++k) {
            const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            ASSERT_GE(s, 0);
            connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to);
            blockers_.push_back(s);
            if (k == 0) {
                ASSERT_TRUE(zrtest::PumpUntil([&] { return Count(GatewayLog(), "connected") == 1; }, 10000))
                    << GatewayLog();
            }
        }
        listenPort_ = ipdrv2test::WriteLineConfig(dir, port, "Lifetime=30\n");
        Launch(tesk);
        if (HasFatalFailure()) return;
        afterGiveUp = [this] {
            for (int s : blockers_) close(s);
            blockers_.clear();
        };
    }
    Request(300, 80, 1);  // the connect that makes the call
    const GlobalStructHandle first = Request(300, 90, 44, nullptr, 3);
    ASSERT_TRUE(zrtest::PumpUntil([&] { return OutcomeOf(me_, first, 2500).done; }, 15000)) << modemLog();
    EXPECT_FALSE(OutcomeOf(me_, first, 2500).data);
    const int before = Count(GatewayLog(), "connected");
    EXPECT_EQ(modem ? 0 : 1, before) << "the call is still being made\n" << GatewayLog();
    if (afterGiveUp) afterGiveUp();
    ASSERT_TRUE(zrtest::PumpUntil([&] { return !AlarmsReceived().empty(); }, 30000))
        << "the call came up\n" << modemLog() << GatewayLog();
    // Asked on the call: the request of the tag given up and one of another
    // function class.
    const GlobalStructHandle again = Request(300, 90, 44, nullptr, 5);
    const GlobalStructHandle other = Request(300, 91, 5, nullptr, 7);
    ASSERT_TRUE(zrtest::PumpUntil([&] { return OutcomeOf(me_, again, 2500).done && OutcomeOf(me_, other, 2500).done; },
                                  20000))
        << modemLog() << GatewayLog();
    for (auto [h, mark] : {std::pair<GlobalStructHandle, uint8_t>{again, 5}, {other, 7}}) {
        const Outcome o = OutcomeOf(me_, h, 2500);
        ASSERT_TRUE(o.data) << "the request with mark " << int(mark) << " is answered on the call\n"
                            << modemLog() << GatewayLog();
        ASSERT_FALSE(o.record.empty());
        EXPECT_EQ(o.record[35], mark) << GatewayLog();
    }
    const std::string log = GatewayLog();
    EXPECT_EQ(1, Count(log, "tag=90 ")) << "the request given up never went out\n" << log;
    EXPECT_EQ(1, Count(log, "tag=91 ")) << log;
    // the dispatcher's acknowledgement of the alarm went out on the call too
    EXPECT_TRUE(zrtest::PumpUntil([&] { return Count(GatewayLog(), "alarm acknowledged no=7") == 1; }, 10000))
        << GatewayLog();
}

INSTANTIATE_TEST_SUITE_P(ModemAndTcp, AfterAWithdrawal, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Modem" : "Tcp"; });
