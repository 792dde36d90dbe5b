// Alarm commands executed against the unit stand-in: what each sends and
// what its response holds, for the unit's answers, its error answers and a
// unit that cannot be reached.
#include <cstring>
#include <memory>

#include "UnitLink/UnitLink.h"
#include "common.h"
#include "zrtest/unit_peer.h"

using namespace ulk;

namespace {

class AlarmCommandsTest : public UnitLinkTest {
protected:
    static void SetUpTestSuite() { peer_ = new zrtest::UnitPeer(); }
    static void TearDownTestSuite() { delete peer_; }

    template <typename Cmd>
    std::unique_ptr<Cmd> Make(CommandType type) {
        return std::unique_ptr<Cmd>(static_cast<Cmd*>(link_.CreateCommand(type)));
    }
    template <typename Resp, typename Cmd>
    std::unique_ptr<Resp> Run(Cmd& c, char* host = nullptr) {
        host_ = peer_->host();
        return std::unique_ptr<Resp>(static_cast<Resp*>(c.Execute(&c, host ? host : host_.data())));
    }
    std::string LastRequest() { return peer_->requests().back(); }

    static zrtest::UnitPeer* peer_;
    UnitLink link_;
    std::string host_;
};
zrtest::UnitPeer* AlarmCommandsTest::peer_ = nullptr;

TEST_F(AlarmCommandsTest, SummaryKeepsTheStatedTotalsAndAtMostThatManyReferences) {
    auto c = Make<AlarmSummaryCommand>(AlarmSummary);
    Set(c->action, "alarm_summary");
    auto r = Run<AlarmSummaryResponse>(*c);
    ASSERT_TRUE(r);
    EXPECT_EQ(LastRequest(), R"(<cmd action="alarm_summary" day="0" date_format = "0" time_format="0"/>)");
    EXPECT_EQ(r->active, (std::list<int32_t>{101, 102}));
    EXPECT_EQ(r->total_active, 2);
    EXPECT_EQ(r->unacknowledged, 1);
    EXPECT_EQ(r->acked, (std::list<int32_t>{90}));
    EXPECT_EQ(r->total_acked, 1);
    EXPECT_TRUE(r->cleared.empty());
    // Oldest, newest and the overall total are read but not handed on.
    EXPECT_EQ(r->oldest_ref, 0);
    EXPECT_EQ(r->oldest_time, "");
    EXPECT_EQ(r->total, 0);

    // More stated than sent, and fewer stated than sent.
    peer_->reply(R"(<resp action="alarm_summary" error="0"><active><total_active>5</total_active><ref>1</ref>)"
                 R"(<ref>2</ref></active><acked><total_acked>1</total_acked><ref>7</ref><ref>8</ref></acked></resp>)");
    r = Run<AlarmSummaryResponse>(*c);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->total_active, 5);
    EXPECT_EQ(r->active, (std::list<int32_t>{1, 2}));
    EXPECT_EQ(r->acked, (std::list<int32_t>{7}));

    EXPECT_EQ(Run<AlarmSummaryResponse>(*c, kUnreachable), nullptr);
}

TEST_F(AlarmCommandsTest, DetailOfOneAlarm) {
    auto c = Make<AlarmDetailCommand>(AlarmDetail);
    c->current = 77;
    auto r = Run<AlarmDetailResponse>(*c);
    ASSERT_TRUE(r);
    EXPECT_EQ(LastRequest(), R"(<cmd action="alarm_detail" current="77" expanded="1" />)");
    EXPECT_EQ(r->ref, 77);
    EXPECT_EQ(r->deviceName, "Case 1 &lt;A&gt;");  // entities other than &amp; stay as written
    EXPECT_EQ(r->name, "High Temp");
    EXPECT_EQ(r->acknowledgement, "none");
    EXPECT_EQ(r->addr, 3);
    EXPECT_EQ(r->epoch, 1262304000);
    EXPECT_EQ(r->active_state, 1);
    EXPECT_EQ(r->standing, 1);
    EXPECT_EQ(r->detail_error, 0);
    EXPECT_EQ(r->ipAddr, "");  // pushed-only fields keep their defaults

    // Standing from the three states in turn.
    struct { const char* states; uint8_t standing; } cases[] = {
        {"<active_state>0</active_state><cleared_state>1</cleared_state><acked_state>1</acked_state>", 0},
        {"<active_state>0</active_state><cleared_state>0</cleared_state><acked_state>1</acked_state>", 1},
        {"<active_state>0</active_state><cleared_state>0</cleared_state><acked_state>0</acked_state>", 0},
    };
    for (const auto& k : cases) {
        peer_->reply(std::string(R"(<resp action="alarm_detail" error="0"><ref>5</ref>)") + k.states + "</resp>");
        r = Run<AlarmDetailResponse>(*c);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->standing, k.standing) << k.states;
    }
    // An error answer gives a response with the defaults.
    peer_->faults("error:12");
    r = Run<AlarmDetailResponse>(*c);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ref, 0);
    EXPECT_EQ(Run<AlarmDetailResponse>(*c, kUnreachable), nullptr);
}

TEST_F(AlarmCommandsTest, AcknowledgeAndClearWithTheUnitsAnswers) {
    auto c = Make<AcknowledgeAlarmsCommand>(AcknowledgeAlarms);
    Set(c->action, "write_alarm_ack");
    Set(c->user, "op");
    Set(c->password, "pw");
    c->auth = 3;
    c->ref = 12;
    auto r = Run<AcknowledgeAlarmsResponse>(*c);
    ASSERT_TRUE(r);
    EXPECT_EQ(LastRequest(), R"(<cmd action="write_alarm_ack" auth="3" acct="op" user="op" password="pw" ref="12"></cmd>)");
    EXPECT_STREQ(r->status, "acknowledged");
    EXPECT_EQ(+r->ref, 12);
    EXPECT_EQ(+r->error, 0);
    EXPECT_EQ(+r->comm_failed, 0);

    Set(c->action, "write_alarm_clear");
    r = Run<AcknowledgeAlarmsResponse>(*c);
    ASSERT_TRUE(r);
    EXPECT_STREQ(r->status, "cleared");

    struct Case {
        const char* reply;  // nullptr: the stand-in's answer with this error number
        const char* error;
        bool response;
        int32_t errorFlag, authFlag, clearFlag;
        const char* errorText;
    };
    const Case cases[] = {
        {nullptr, "10", true, 1, 0, 0, "Error in Data Access"},
        {nullptr, "15", true, 1, 1, 0, "Error in User Authorization"},
        {nullptr, "12", true, 0, 0, 0, "Invalid Alarm Reference Number"},
        {nullptr, "59", false, 0, 0, 1, nullptr},
        {nullptr, "3", false, 0, 0, 0, nullptr},
        // Confirmed for another alarm.
        {R"(<resp action="write_alarm_clear" error="0"><alarm ref="13">cleared</alarm></resp>)", nullptr, false, 0, 0, 0, nullptr},
        // The quoted word, 14 characters, confirms.
        {R"(<resp action="write_alarm_clear" error="0"><alarm ref="12">"acknowledged"</alarm></resp>)", nullptr, true, 0, 0, 0, ""},
        // A longer status is cut to 14 characters and then confirms nothing.
        {R"(<resp action="write_alarm_clear" error="0"><alarm ref="12">acknowledged now</alarm></resp>)", nullptr, false, 0, 0, 0, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.reply ? k.reply : k.error);
        auto fresh = Make<AcknowledgeAlarmsCommand>(AcknowledgeAlarms);
        Set(fresh->action, "write_alarm_clear");
        fresh->ref = 12;
        if (k.reply) peer_->reply(k.reply);
        else peer_->faults(std::string("error:") + k.error);
        r = Run<AcknowledgeAlarmsResponse>(*fresh);
        ASSERT_EQ(r != nullptr, k.response);
        EXPECT_EQ(fresh->user_auth_error, k.authFlag);
        EXPECT_EQ(fresh->not_clearable, k.clearFlag);
        if (!r) continue;
        EXPECT_EQ(+r->error, +k.errorFlag);
        EXPECT_STREQ(r->error_text, k.errorText);
    }

    // No unit: a response that says so.
    r = Run<AcknowledgeAlarmsResponse>(*c, kUnreachable);
    ASSERT_TRUE(r);
    EXPECT_EQ(+r->comm_failed, 1);
}

TEST_F(AlarmCommandsTest, GenericAlarmTexts) {
    auto c = Make<ReadGenericAlarmsCommand>(ReadGenericAlarms);
    Set(c->action, "read_generic_alarms");
    c->nodetype = 16;
    c->count = 100;
    auto r = Run<ReadGenericAlarmsResponse>(*c);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->count, 2);
    EXPECT_EQ(r->alarms, (std::list<std::string>{"Sensor Failure", "High Limit"}));
    EXPECT_EQ(r->alarm_ids, (std::list<int16_t>{7, 9}));

    // The total of the node may exceed the page.
    peer_->reply(R"(<resp action="read_generic_alarms" error="0"><count>250</count><alarm alarm_id="1">A</alarm></resp>)");
    r = Run<ReadGenericAlarmsResponse>(*c);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->count, 250);
    EXPECT_EQ(r->alarms.size(), 1u);

    peer_->faults("error:1");
    r = Run<ReadGenericAlarmsResponse>(*c);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->count, 0);
    EXPECT_TRUE(r->alarms.empty());
    EXPECT_EQ(Run<ReadGenericAlarmsResponse>(*c, kUnreachable), nullptr);
}

TEST_F(AlarmCommandsTest, AlarmRelaysKeepTheStatedCount) {
    auto c = Make<ReadAlarmRelaysCommand>(ReadAlarmRelays);
    Set(c->action, "read_alarm_relays");
    auto r = Run<ReadAlarmRelaysResponse>(*c);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->count, 1);
    ASSERT_EQ(r->relays.size(), 1u);
    const ReadAlarmRelays_Data& d = r->relays.front();
    EXPECT_EQ(d.host, 1);
    EXPECT_EQ(d.name, "Relay A");
    EXPECT_EQ(d.number, 4);
    EXPECT_EQ(d.relay_addr, "2:1");
    EXPECT_EQ(d.relay_point, 3);
    EXPECT_EQ(d.relay_value, "On");
    EXPECT_EQ(d.input_addr, "2:2");
    EXPECT_EQ(d.input_mod, 2);
    EXPECT_EQ(d.input_point, 5);
    EXPECT_EQ(d.input_value, "Off");

    // Three stated, one sent: the count stays three.
    peer_->reply(R"(<resp action="read_alarm_relays" error="0"><count>3</count><alarm_relay><name>B</name>)"
                 R"(</alarm_relay></resp>)");
    r = Run<ReadAlarmRelaysResponse>(*c);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->count, 3);
    EXPECT_EQ(r->relays.size(), 1u);

    // No unit: an empty response, not none.
    r = Run<ReadAlarmRelaysResponse>(*c, kUnreachable);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->count, 0);
    EXPECT_TRUE(r->relays.empty());
}

TEST_F(AlarmCommandsTest, AlarmsOfOneDevice) {
    auto c = Make<ReadDeviceAlarmsCommand>(ReadDeviceAlarms);
    Set(c->action, "read_device_alarms");
    c->nodetype = 16;
    c->node = 3;
    c->mod = 0;
    c->point = 1;
    std::unique_ptr<DeviceAlarmLists> r(static_cast<DeviceAlarmLists*>(c->Execute(c.get(), (host_ = peer_->host()).data())));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->total_active, 1);
    ASSERT_EQ(r->active.size(), 1u);
    EXPECT_EQ(r->active.front().ref, 31);
    EXPECT_EQ(r->active.front().name, "Door");
    EXPECT_TRUE(r->acked.empty());
    EXPECT_EQ(r->total_cleared, 1);
    ASSERT_EQ(r->cleared.size(), 1u);
    EXPECT_EQ(r->cleared.front().name, "Fan");
    EXPECT_EQ(c->Execute(c.get(), kUnreachable), nullptr);
}

}  // namespace
