// Every command type's request document, checked byte for byte against what
// the unit stand-in received.
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "UnitLink/Transform.h"
#include "UnitLink/UnitLink.h"
#include "common.h"
#include "zrtest/unit_peer.h"

using namespace ulk;

namespace {

struct Row {
    const char* name;
    CommandType type;
    std::function<void(ICommand*)> fill;
    const char* expected;
};

// One entry of each list kind the commands carry, freed with the command.
std::vector<std::unique_ptr<WriteSch_Data>> gSch;
std::vector<std::unique_ptr<WDigiOpRelay_Info>> gRelays;

const Row kRows[] = {
    {"alarm_summary", AlarmSummary, [](ICommand* c) { Set(static_cast<AlarmSummaryCommand*>(c)->action, "alarm_summary"); },
     R"(<cmd action="alarm_summary" day="0" date_format = "0" time_format="0"/>)"},
    {"alarm_detail", AlarmDetail, [](ICommand* c) { static_cast<AlarmDetailCommand*>(c)->current = 4711; },
     R"(<cmd action="alarm_detail" current="4711" expanded="1" />)"},
    {"history_cfg", ReadHistoryConfig,
     [](ICommand* c) {
         auto* x = static_cast<ReadHistoryConfigCommand*>(c);
         Set(x->action, "read_history_cfg");
         x->start_point = 25;
     },
     R"(<cmd action="read_history_cfg" start_point="25"/>)"},
    {"history", ReadHistory,
     [](ICommand* c) {
         auto* x = static_cast<ReadHistoryCommand*>(c);
         Set(x->action, "read_history");
         x->hist_index = 3; x->sample_rate = 60;
         x->year = 2010; x->month = 3; x->day = 7; x->hour = 8; x->minute = 5; x->second = 9;
     },
     R"(<cmd action="read_history" hist_index="3" sample_rate="60"><starttime><year>2010</year><month>03</month><day>07</day><hour>08</hour><minute>05</minute><second>09</second></starttime></cmd>)"},
    {"ack_escaped", AcknowledgeAlarms,
     [](ICommand* c) {
         auto* x = static_cast<AcknowledgeAlarmsCommand*>(c);
         Set(x->action, "write_alarm_ack");
         x->auth = 3; x->ref = 12;
         Set(x->user, "Tom & \"Jerry\"");
         Set(x->password, "<p'w>");
     },
     R"(<cmd action="write_alarm_ack" auth="3" acct="Tom &amp; &quot;Jerry&quot;" user="Tom &amp; &quot;Jerry&quot;" password="&lt;p&apos;w&gt;" ref="12"></cmd>)"},
    {"read_devices", ReadDevices, [](ICommand* c) { Set(static_cast<ReadDevicesCommand*>(c)->action, "read_devices"); },
     R"(<cmd action="read_devices" />)"},
    {"read_parm_info", ReadParamInfo,
     [](ICommand* c) {
         auto* x = static_cast<ReadParamInfoCommand*>(c);
         Set(x->action, "read_parm_info"); x->device_id = "D3"; x->num_only = 1;
     },
     R"(<cmd action="read_parm_info" device_id="D3" num_only="1"/>)"},
    {"read_val_two_points", ReadVal,
     [](ICommand* c) {
         auto* x = static_cast<ReadValCommand*>(c);
         Set(x->action, "read_val"); x->num_only = 1;
         x->point.nodetype = 16; x->point.node = 1; x->point.cid = 0; x->point.vid = 2;
         x->points.push_back(x->point);
         x->point.node = 2; x->point.vid = 7;
         x->points.push_back(x->point);
     },
     R"(<cmd action="read_val" num_only = "1"><val nodetype="16" node="1" cid="0" vid="2"/><val nodetype="16" node="2" cid="0" vid="7"/></cmd>)"},
    {"write_val", WriteVal,
     [](ICommand* c) {
         auto* x = static_cast<WriteValCommand*>(c);
         Set(x->action, "write_val"); x->auth = "1234"; x->acct = "op"; x->password = "pw";
         x->nodetype = 16; x->node = 1; x->cid = 0; x->vid = 2; x->set = 21.5f;
     },
     R"(<cmd action="write_val" units="SI" auth="1234" acct="op" user="op" password="pw"><val nodetype="16"  node="1" cid="0" vid="2" set="21.500000"/> </cmd>)"},
    {"write_holiday", WriteHoliday,
     [](ICommand* c) {
         auto* x = static_cast<WriteHolidayCommand*>(c);
         Set(x->action, "write_holiday_sch"); Set(x->desc, "X & <Y>"); x->id = 2;
         Set(x->start_day, "24"); Set(x->start_month, "12"); Set(x->end_day, "26"); Set(x->end_month, "12");
         Set(x->open_hour, "08"); Set(x->open_minute, "00"); Set(x->close_hour, "12"); Set(x->close_minute, "30");
         SetW(x->user, "anna"); SetW(x->password, "s3"); Set(x->auth, "5");
     },
     R"(<cmd action="write_holiday_sch" id="2" auth="5" acct="anna" user="anna" password="s3"><desc>X &amp; &lt;Y&gt;</desc><start><day>24</day><month>12</month></start><end><day>26</day><month>12</month></end><open><hour>08</hour><minute>00</minute></open><close><hour>12</hour><minute>30</minute></close></cmd>)"},
    {"schedule_summary", ReadScheduleSummaryType, [](ICommand*) {}, R"(<cmd action="schedule_summary"></cmd>)"},
    {"schedule_detail", ReadScheduleDetailType, [](ICommand* c) { static_cast<ReadScheduleDetail*>(c)->id = 4; },
     R"(<cmd action = "schedule_detail" id = "4"></cmd>)"},
    {"read_holidays", ReadHolidays, [](ICommand*) {}, R"(<cmd action="read_holidays"></cmd>)"},
    {"read_inputs", ReadIO, [](ICommand* c) { Set(static_cast<ReadIOCommand*>(c)->action, "read_inputs"); },
     R"(<cmd action="read_inputs" />)"},
    {"write_schedule", WriteTimeSchedule,
     [](ICommand* c) {
         auto* x = static_cast<WriteTimeScheduleCommand*>(c);
         x->id = 1; x->sch_number = 1; SetW(x->user, "anna"); SetW(x->password, "s3"); Set(x->auth, "5");
         for (int i = 0; i < 2; ++i) {  // the second entry lies beyond sch_number
             gSch.push_back(std::make_unique<WriteSch_Data>());
             auto& e = *gSch.back();
             Set(e.on_time.hour, "06"); Set(e.on_time.minute, "30"); Set(e.off_time.hour, "22");
             Set(e.off_time.minute, "05"); Set(e.weekdays, "MTWTF"); Set(e.holidays, "1");
             x->entries.push_back(&e);
         }
     },
     R"(<cmd action="write_schedule_times" id="1" auth="5" acct="anna" user="anna" password="s3"><sch_number>1</sch_number><sch_detail><on_time><hour>6</hour><minute>30</minute></on_time><off_time><hour>22</hour><minute>5</minute></off_time><weekdays>MTWTF</weekdays><holidays>1</holidays></sch_detail></cmd>)"},
    {"read_input", ReadIOValue,
     [](ICommand* c) {
         auto* x = static_cast<ReadIOValueCommand*>(c);
         Set(x->action, "read_input");
         x->point = IOPoint{2, 3, 1, 0, 0};
         x->points.push_back(x->point);
     },
     R"(<cmd action="read_input" num_only = "1"><input node="1" mod="2" point="3" /></cmd>)"},
    {"read_relay", ReadIOValue,
     [](ICommand* c) {
         auto* x = static_cast<ReadIOValueCommand*>(c);
         Set(x->action, "read_relay");
         x->points.push_back(IOPoint{1, 4, 2, 0, 0});
     },
     R"(<cmd action="read_relay" num_only = "1"><relay node="2" mod="1" point="4" /></cmd>)"},
    {"read_sensor", ReadIOValue,
     [](ICommand* c) {
         auto* x = static_cast<ReadIOValueCommand*>(c);
         Set(x->action, "read_sensor");
         x->points.push_back(IOPoint{1, 4, 2, 0, 0});
     },
     R"(<cmd action="read_sensor" units="SI" num_only = "1"><sensor node="2" mod="1" point="4" /></cmd>)"},
    {"read_var_out", ReadIOValue,
     [](ICommand* c) {
         auto* x = static_cast<ReadIOValueCommand*>(c);
         Set(x->action, "read_var_out");
         x->points.push_back(IOPoint{1, 4, 2, 0, 0});
     },
     R"(<cmd action="read_var_out" num_only = "1"><var_output node="2" mod="1" point="4" /></cmd>)"},
    {"generic_alarms", ReadGenericAlarms,
     [](ICommand* c) {
         auto* x = static_cast<ReadGenericAlarmsCommand*>(c);
         Set(x->action, "read_generic_alarms"); x->nodetype = 16; x->node = 3; x->index = 0; x->count = 100;
     },
     R"(<cmd action="read_generic_alarms" nodetype="16" node="3" index="0" count="100"/>)"},
    {"alarm_relays", ReadAlarmRelays, [](ICommand* c) { Set(static_cast<ReadAlarmRelaysCommand*>(c)->action, "read_alarm_relays"); },
     R"(<cmd action="read_alarm_relays"/>)"},
    {"menu_groups", ReadMenuGroups,
     [](ICommand* c) {
         auto* x = static_cast<ReadMenuGroupsCommand*>(c);
         Set(x->action, "read_menu_groups"); x->device_id = "D3";
     },
     R"(<cmd action="read_menu_groups" device_id="D3"/>)"},
    {"device_alarms", ReadDeviceAlarms,
     [](ICommand* c) {
         auto* x = static_cast<ReadDeviceAlarmsCommand*>(c);
         Set(x->action, "read_device_alarms"); x->nodetype = 16; x->node = 3; x->mod = 0; x->point = 1;
     },
     R"(<cmd action="read_device_alarms" nodetype="16" node="3" mod="0" point="1"/>)"},
    {"monitor_summary", ReadMonitorSummary, [](ICommand*) {}, R"(<cmd action="read_monitor_summary"/>)"},
    {"monitor_detail", ReadMonitorDetailType,
     [](ICommand* c) {
         auto* x = static_cast<ReadMonitorDetail*>(c);
         x->item.nodetype = 16; x->item.node = 1; x->item.mod = 2; x->item.point = 3;
         x->items.push_back(x->item);
     },
     R"(<cmd action="read_monitor_detail"><monitor nodetype="16" node="1" mod="2" point="3"/></cmd>)"},
    {"digi_op_relays_only", WriteDigiOp,
     [](ICommand* c) {
         auto* x = static_cast<WriteDigiOpCommand*>(c);
         gRelays.push_back(std::make_unique<WDigiOpRelay_Info>());
         gRelays.back()->node = 1; gRelays.back()->mod = 2; gRelays.back()->point = 3; gRelays.back()->op_mode = 1;
         x->relays.push_back(gRelays.back().get());
         x->relay_count = 5;  // more than the list holds
     },
     R"(<cmd action="write_digi_op" auth="54321" acct="50"><relays><relay node="1" mod="2" point="3" op_mode="1"/></relays></cmd>)"},
    {"digi_op_empty", WriteDigiOp, [](ICommand*) {}, R"(<cmd action="write_digi_op" auth="54321" acct="50"></cmd>)"},
    {"read_meters", ReadMeters, [](ICommand*) {}, R"(<cmd action="read_meters"/>)"},
    {"read_units", ReadUnits, [](ICommand*) {}, R"(<cmd action="read_units" />)"},
    {"read_date_time", ReadDateTime, [](ICommand*) {}, R"(<cmd action="read_date_time" />)"},
    {"start_history", StartHistory,
     [](ICommand* c) {
         auto* x = static_cast<StartHistoryCommand*>(c);
         x->hist_index = 2; x->start_epoch = 1000; x->stop_epoch = -1;
     },
     R"(<cmd action="start_history_query" hist_index="2" start_epoch="1000" stop_epoch="-1"/>)"},
    {"query_status", ReadQueryStatus, [](ICommand* c) { static_cast<ReadQueryStatusCommand*>(c)->query_id = 77; },
     R"(<cmd action="read_query_status" query_id="77" />)"},
    {"abort_query", AbortQuery, [](ICommand* c) { static_cast<AbortQueryCommand*>(c)->query_id = 77; },
     R"(<cmd action="abort_query" query_id="77" />)"},
    {"set_inhibit", SetInhibit,
     [](ICommand* c) {
         auto* x = static_cast<SetInhibitCommand*>(c);
         Set(x->action, "set_inhibit"); x->auth = "99"; x->user = "op";
         x->nodetype = 16; x->node = 1; x->mod = 2; x->point = 3; x->operation = 1;
     },
     R"(<cmd action="set_inhibit" auth="99" acct="op" user="op" password="99" nodetype="16" node="1" mod="2" point="3" operation="1" />)"},
    {"set_monitor_point_limit", SetMonitorPoint,
     [](ICommand* c) {
         auto* x = static_cast<SetMonitorPointCommand*>(c);
         x->action = "set_monitor_point"; x->auth = "9"; x->user = "op"; x->password = "pw";
         x->node = 1; x->mod = 2; x->point = 3; x->setting_kind = 10; x->almlo_limit = -3;
     },
     R"(<cmd action="set_monitor_point" auth="9" acct="op" user="op" password="pw" node="1" mod="2" point="3" units="SI"><almlo_limit>-3.000000</almlo_limit></cmd>)"},
    {"set_monitor_point_unknown_code", SetMonitorPoint,
     [](ICommand* c) {
         auto* x = static_cast<SetMonitorPointCommand*>(c);
         x->action = "set_monitor_point"; x->setting_kind = 18;
     },
     R"(<cmd action="set_monitor_point" auth="" acct="" user="" password="" node="0" mod="0" point="0" units="SI"></cmd>)"},
};

class RequestTest : public UnitLinkTest {
protected:
    static void SetUpTestSuite() { peer_ = new zrtest::UnitPeer(); }
    static void TearDownTestSuite() { delete peer_; }
    static zrtest::UnitPeer* peer_;
};
zrtest::UnitPeer* RequestTest::peer_ = nullptr;

TEST_F(RequestTest, EveryCommandTypeSendsItsExactDocument) {
    WriteIni("[UnitLink]\r\nDigiOpAuth=54321\r\n");
    UnitLink link;
    std::string host = peer_->host();
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        ICommand* c = link.CreateCommand(row.type);
        ASSERT_NE(c, nullptr);
        row.fill(c);
        if (auto* h = dynamic_cast<HistoryCommandBase*>(c)) h->ReadRecords(host.data());
        size_t before = peer_->requests().size();
        void* resp = c->Execute(c, host.data());
        EXPECT_NE(resp, nullptr);
        auto got = peer_->requests();
        ASSERT_EQ(got.size(), before + 1);
        EXPECT_EQ(got.back(), row.expected);
        DestroyResponse(row.type, resp);
        delete c;
    }
}

TEST_F(RequestTest, ReceiptAndTypesWithoutDocument) {
    UnitLink link;
    ICommand* c = link.CreateCommand(AlarmReceipt);
    auto* ack = static_cast<AcknowledgeAlarmsCommand*>(c);
    Set(ack->action, "ack ref");
    ack->ref = 123;
    char out[260] = "untouched";
    BuildAlarmReceipt(c, out);
    EXPECT_STREQ(out, R"(<ack ref="123"/>)");
    Set(ack->action, "write_alarm_ack");
    std::strcpy(out, "untouched");
    BuildAlarmReceipt(c, out);
    EXPECT_STREQ(out, "untouched");

    Transform::ObjectTransform ot;
    EXPECT_EQ(ot.BuildRequest(c, 17), nullptr);
    EXPECT_EQ(ot.BuildRequest(c, 18), nullptr);
    EXPECT_EQ(ot.BuildRequest(c, 38), nullptr);
    delete c;
}

TEST_F(RequestTest, NothingIsSentWithoutADocument) {
    UnitLink link;
    std::string host = peer_->host();
    size_t before = peer_->requests().size();
    // A single-point read whose action is none of the four.
    auto* io = static_cast<ReadIOValueCommand*>(link.CreateCommand(ReadIOValue));
    Set(io->action, "read_bogus");
    io->points.push_back(IOPoint{});
    EXPECT_EQ(io->Execute(io, host.data()), nullptr);
    // The digital-output write without a configured authorisation code.
    auto* digi = link.CreateCommand(WriteDigiOp);
    EXPECT_EQ(digi->Execute(digi, host.data()), nullptr);
    // Acknowledge with an action it does not know.
    auto* ack = link.CreateCommand(AcknowledgeAlarms);
    EXPECT_EQ(ack->Execute(ack, host.data()), nullptr);
    // Base form of ExecuteFor and the schedule entry.
    auto* sch = link.CreateCommand(WriteSchData);
    EXPECT_EQ(sch->Execute(sch, host.data()), nullptr);
    EXPECT_EQ(ack->ExecuteFor(ack, host.data(), 3), nullptr);
    EXPECT_EQ(peer_->requests().size(), before);
    delete io;
    delete digi;
    delete ack;
    delete sch;
}

TEST_F(RequestTest, LongEscapedTextsAreSentWhole) {
    // Every character of a full-width user name escapes to six; the document
    // still carries it whole.
    UnitLink link;
    auto* ack = static_cast<AcknowledgeAlarmsCommand*>(link.CreateCommand(AcknowledgeAlarms));
    Set(ack->action, "write_alarm_clear");
    std::memset(ack->user, '"', 32);
    std::memset(ack->password, '\'', 32);
    ack->ref = 5;
    std::string host = peer_->host();
    delete static_cast<AcknowledgeAlarmsResponse*>(ack->Execute(ack, host.data()));
    std::string q, a;
    for (int i = 0; i < 32; ++i) q += "&quot;", a += "&apos;";
    EXPECT_EQ(peer_->requests().back(), "<cmd action=\"write_alarm_clear\" auth=\"0\" acct=\"" + q + "\" user=\"" + q +
                                            "\" password=\"" + a + "\" ref=\"5\"></cmd>");
    delete ack;
}

}  // namespace
