// A unit that answers every copy of a request late, slower than the
// dispatcher waits, on a TCP line and on a modem line: the client that asks
// again gets its own answer or a failure, never the late answer to another
// request of its tag and function class.
#include "ThroughTheDispatcher.h"

namespace {

struct LateCase {
    const char* name;
    bool modem;
    int retry;          // [Setup] MessageRetry
    unsigned delayMs;   // every answer of the first `held` telegrams comes this late
    int held;           // the copies of the first request, the dispatcher's reply to the
                        // unit's connect, then the first copies of the request asked next
};

// A request of code 2500 waits 6.7 s for its answer (TORLINKTimeOut 0), so
// with MessageRetry n its copies go out about 6.7 s apart:
// - MessageRetry 1, 15 s late: the request fails at about 7 s; its one copy
//   is answered at 15 s, after the hold that the time-out alone would give;
// - MessageRetry 2, 15 s late: the first request fails at about 14 s; its
//   two copies are answered at 15 s and 22 s, the second after the hold that
//   the time-out alone would give (one more answer time-out);
// - MessageRetry 3, 10 s late: the answer to the first copy (10 s) answers
//   the request, whose second copy went out at about 7 s; the answer to that
//   copy follows at 17 s.
// The first copies of the request asked next are answered late too (one
// with MessageRetry 1 and 2, two with 3); the telegrams after the held ones are
// answered at once, so the client gets its own answer in the end.
const LateCase kLateCases[] = {
    {"TcpRetry1", false, 1, 15000, 3},
    {"TcpRetry2", false, 2, 15000, 4},
    {"TcpRetry3", false, 3, 10000, 5},
    {"ModemRetry2", true, 2, 15000, 4},
    {"ModemRetry3", true, 3, 10000, 5},
};

class LateAnswers : public ThroughTheDispatcher, public ::testing::WithParamInterface<LateCase> {};

}  // namespace

TEST_P(LateAnswers, TheClientAskingAgainGetsItsOwnAnswerOrAFailure) {
    const LateCase& c = GetParam();
    const std::string tesk = "[Setup]\nTORLINKTimeOut=0\nMessageRetry=" + std::to_string(c.retry) + "\n";
    const std::vector<std::string> gateway = {"--answer-delay",
                                              std::to_string(c.delayMs) + ":" + std::to_string(c.held),
                                              "--answer-function", "44=45"};
    const std::string dir = session().program_dir();
    auto modemLog = [&] { return ipdrv2test::GatewayLog(dir, "-modem"); };
    if (c.modem) {
        modemLifetime_ = 90;  // the call stays up while the answers come
        StartModemLine({}, tesk, 5, gateway);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(zrtest::PumpUntil([&] { return Count(modemLog(), "cmd ATS0=1") >= 1; }, 8000)) << modemLog();
    } else {
        mlnkExtra_ = "Lifetime=90\n";
        Start({}, tesk, gateway);
        if (HasFatalFailure()) return;
    }
    Request(300, 80, 1);  // the connect that makes the call
    // Each ask has a mark of its own in the data the gateway echoes; the
    // client asks again until it has its own answer and the gateway has
    // sent every late answer.
    int own = 0;
    std::string seen;
    for (uint8_t mark = 3; mark < 3 + 2 * 8; mark += 2) {
        const bool allLateSent = Count(GatewayLog(), "answer sent late") >= c.held;
        const GlobalStructHandle h = Request(300, 90, 44, nullptr, mark);
        ASSERT_TRUE(zrtest::PumpUntil([&] { return OutcomeOf(me_, h, 2500).done; }, 60000))
            << "an outcome for the ask with mark " << int(mark) << "\n" << seen << GatewayLog();
        const Outcome o = OutcomeOf(me_, h, 2500);
        if (o.data) {
            ASSERT_FALSE(o.record.empty());
            EXPECT_EQ(o.record[31], 90);
            EXPECT_EQ(o.record[35], mark) << "the ask with mark " << int(mark) << " got the answer to another\n"
                                          << seen << GatewayLog();
            if (o.record[35] == mark) ++own;
        }
        seen += std::to_string(mark) + (o.data ? " data\n" : " failure\n");
        if (own && allLateSent) break;
    }
    EXPECT_GE(own, 1) << seen << GatewayLog();
    EXPECT_EQ(c.held, Count(GatewayLog(), "answer sent late")) << GatewayLog();
    EXPECT_EQ(1, Count(GatewayLog(), "connected")) << "one call carried it all\n" << GatewayLog();
    if (c.modem) {
        EXPECT_EQ(1, Count(modemLog(), "dial 111")) << modemLog();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCopyLate, LateAnswers, ::testing::ValuesIn(kLateCases),
                         [](const ::testing::TestParamInfo<LateCase>& i) { return std::string(i.param.name); });

// The unit never answers the request given up, and the call that carried
// it ends: nothing of it can be answered any more, so the request asked
// again goes out at once on a new call and is answered, instead of waiting
// out the hold for a unit that never answers a copy (five times MessageRetry
// + 1 answer time-outs: 67 s and 100 s here). The call ends by its idle
// time before the give-up (MessageRetry 1, two idle seconds) or while the
// dispatcher holds the copies (MessageRetry 2, the line's ten idle seconds
// after the second copy).
namespace {

struct EndedCase {
    const char* name;
    int retry;
    const char* lifetime;
};
const EndedCase kEndedCases[] = {{"BeforeTheGiveUp", 1, "Lifetime=2\n"}, {"DuringTheHold", 2, ""}};

class EndedCall : public ThroughTheDispatcher, public ::testing::WithParamInterface<EndedCase> {};

}  // namespace

TEST_P(EndedCall, TheRequestAskedAgainGoesOutOnANewCall) {
    const EndedCase& c = GetParam();
    mlnkExtra_ = c.lifetime;
    Start({}, "[Setup]\nTORLINKTimeOut=0\nMessageRetry=" + std::to_string(c.retry) + "\n",
          {"--answer-delay", "600000:3", "--answer-delay-calls", "1", "--answer-function", "44=45"});
    if (HasFatalFailure()) return;
    Request(300, 80, 1);  // the connect that makes the call
    const GlobalStructHandle first = Request(300, 90, 44, nullptr, 3);
    ASSERT_TRUE(zrtest::PumpUntil([&] { return OutcomeOf(me_, first, 2500).done; }, 30000)) << GatewayLog();
    EXPECT_FALSE(OutcomeOf(me_, first, 2500).data);
    EXPECT_EQ(c.retry, Count(GatewayLog(), "tag=90 ")) << GatewayLog();
    ASSERT_TRUE(zrtest::PumpUntil([&] { return Count(GatewayLog(), "closed") >= 1; }, 20000))
        << "the call ends\n" << GatewayLog();
    Request(300, 81, 1);  // the connect that makes the next call
    const GlobalStructHandle again = Request(300, 90, 44, nullptr, 5);
    ASSERT_TRUE(zrtest::PumpUntil([&] { return OutcomeOf(me_, again, 2500).done; }, 30000))
        << "the request asked again is not held for the ended call\n" << GatewayLog();
    const Outcome o = OutcomeOf(me_, again, 2500);
    ASSERT_TRUE(o.data) << GatewayLog();
    ASSERT_FALSE(o.record.empty());
    EXPECT_EQ(o.record[35], 5) << GatewayLog();
    EXPECT_EQ(2, Count(GatewayLog(), "connected")) << GatewayLog();
}

INSTANTIATE_TEST_SUITE_P(TheCallOfTheCopiesEnds, EndedCall, ::testing::ValuesIn(kEndedCases),
                         [](const ::testing::TestParamInfo<EndedCase>& i) { return std::string(i.param.name); });
