// History, schedule, monitor, device, parameter, value, input, output and
// meter commands executed against the unit stand-in: what every command type
// makes of the unit's answer, of a reply cut short or broken and of a unit
// that is not there; the paged reads and their ends.
#include <atomic>
#include <cfloat>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "UnitLink/HistoryPaging.h"
#include "UnitLink/UnitLink.h"
#include "common.h"
#include "zrtest/unit_peer.h"

using namespace ulk;

namespace {

// These types find their unit through ReadRecords and not through the host given to Execute, so a
// test has to redirect them differently. The numbers are the same ones DestroyResponse switches
// on, for example 3 for the configuration and 32 for the clock read.
bool IsHistoryType(int t) { return t == 3 || t == 4 || t == 32 || t == 33 || t == 34 || t == 35; }

// One peer serves the whole suite, while the link, the settings file and the host string are new
// for each test. Whatever a test changes in the peer or in the link's static state must therefore
// be put back in TearDown.
class FamilyCommandsTest : public UnitLinkTest {
protected:
    static void SetUpTestSuite() { peer_ = new zrtest::UnitPeer({"127.0.0.2", "127.0.0.3"}); }
    static void TearDownTestSuite() { delete peer_; }

    void SetUp() override {
        UnitLinkTest::SetUp();
        // Replaces the plain TESK.INI written just before. The output write command sends nothing
        // without a five-digit code here, so its table row depends on this setting.
        WriteIni("[UnitLink]\r\nDigiOpAuth=54321\r\n");
        host_ = peer_->host();
        // The history commands and the clock read talk to the unit that
        // ReadRecords named last.
        std::unique_ptr<ReadHistoryConfigCommand> h(static_cast<ReadHistoryConfigCommand*>(link_.CreateCommand(ReadHistoryConfig)));
        // Finish comes before ReadRecords, the order the tests also use when they move the history
        // commands to another unit. This command object is gone when SetUp returns, yet the host
        // it named stays in force for the test.
        h->Finish();
        h->ReadRecords(host_.data());
    }
    // Undoes what would outlive the test: the history connection, the connections kept for live
    // reads, the standing abort and the peer's settings. A test that uses a new peer setting needs
    // its normal value added to the list below.
    void TearDown() override {
        std::unique_ptr<ICommand> h(link_.CreateCommand(ReadHistoryConfig));
        static_cast<ReadHistoryConfigCommand*>(h.get())->Finish();
        link_.DeleteIPConnectionInstances();
        // An abort stays in force until it is cleared, and while it stands a live monitor read
        // sends nothing. Left set, it would make the live reads of a following test come back
        // empty.
        UnitLink::Abort_Monitor_Live_Data(0);
        // The table rows count on these values. The log spans 1267949220 - 1267949100 = 120
        // seconds, which at one sample a minute makes the three samples of the history row, and
        // cfg_points=2 makes the two records of the configuration row.
        peer_->set("stall=0&io_reverse=0&hist_base=1267949100&hist_end=1267949220&hist_page=100&hist_gap_every=0"
                   "&cfg_points=2&cfg_page=2");
    }

    template <typename Cmd>
    std::unique_ptr<Cmd> Make(CommandType type) {
        // The cast is unchecked: Cmd has to be the class that CreateCommand builds for this type,
        // and a wrong pair still compiles. The caller owns the command.
        return std::unique_ptr<Cmd>(static_cast<Cmd*>(link_.CreateCommand(type)));
    }
    // Runs a command and takes its response (nullptr when none).
    template <typename Resp>
    std::unique_ptr<Resp> Run(ICommand& c, char* host = nullptr) {
        // Execute takes the command itself as its first argument and returns a void pointer, so
        // Resp must be the response class that belongs to the command. A null host means the peer;
        // for the history types the argument does not choose the unit.
        return std::unique_ptr<Resp>(static_cast<Resp*>(c.Execute(&c, host ? host : host_.data())));
    }
    // Tests take this count before a call and compare afterwards, which shows how many requests
    // went out, or that none did. A fixed total would depend on what had run earlier.
    size_t Requests(size_t i = 0) const { return peer_->requests(i).size(); }

    // Valid only between SetUpTestSuite and TearDownTestSuite, so nothing may use it while static
    // objects are being built.
    static zrtest::UnitPeer* peer_;
    UnitLink link_;
    // Kept as a string member because Execute wants a writable char pointer, which data() gives
    // for as long as the test runs.
    std::string host_;
};
zrtest::UnitPeer* FamilyCommandsTest::peer_ = nullptr;

// What a reply that is cut short or not well formed gives.
enum class Broken { Defaults, None };

// One command type with its input and its expected results. The command is filled once but
// executed four times: for a good reply, a truncated one, a malformed one and an unreachable unit.
// So fill must leave it in a state that can be sent repeatedly.
struct Row {
    const char* name;
    CommandType type;
    std::function<void(ICommand*)> fill;
    std::function<void(void*)> check;    // the stand-in's answer
    // Null in the rows marked Broken::None, which get no response to inspect; the test must branch
    // on broken before calling it.
    std::function<bool(void*)> nothing;  // nothing of a reply was copied
    Broken broken;
};

// Owns the entries whose raw pointers go into a command's list. Each one is a separate heap
// object, so growth of the vector does not move it and the pointers stay good.
std::vector<std::unique_ptr<WriteSch_Data>> gEntries;
std::vector<std::unique_ptr<WDigiOpRelay_Info>> gRelays;

// Nothing checks this cast. T must be the very class the response was created as, because a void
// pointer carries no type to convert from.
template <typename T> T& As(void* r) { return *static_cast<T*>(r); }
template <typename T> T* Cmd(ICommand* c) { return static_cast<T*>(c); }

// A new command type is covered by adding a row here, and DestroyResponse needs a case for its
// number as well, or its responses are not freed. The rows run in this order against the same
// peer.
const Row kRows[] = {
    {"history_cfg", ReadHistoryConfig,
     [](ICommand* c) { Set(Cmd<ReadHistoryConfigCommand>(c)->action, "read_history_cfg"); },
     [](void* p) {
         auto& r = As<ReadHistoryConfigResponse>(p);
         EXPECT_EQ(r.total_list, 2);
         EXPECT_EQ(r.total_points, 2);
         EXPECT_EQ(r.unit_name, "Store 12");
         EXPECT_EQ(r.timezone, -5);
         // Nine seconds after the default hist_base of 1267949100. The date_time row expects this
         // same epoch, so both replies show one clock.
         EXPECT_EQ(r.current_secs, 1267949109);
         // Calling front or back on an empty list is undefined, so the size is asserted first. A
         // failed ASSERT leaves only this lambda; the test goes on and still frees the response.
         ASSERT_EQ(r.records.size(), 2u);
         const HistoryCfgRecord& a = r.records.front();
         EXPECT_EQ(a.devicename, "CC200 Case 1");
         EXPECT_EQ(a.name, "Case Temp");  // the device's prefix taken off
         EXPECT_EQ(a.mod, 1);
         EXPECT_EQ(a.hist_index, 1);
         const HistoryCfgRecord& b = r.records.back();
         EXPECT_EQ(b.name, "Suction");
         EXPECT_EQ(b.node, 2);
         EXPECT_EQ(b.mod, 1);  // not in the reply: the entry's before
         EXPECT_EQ(b.point, 2);
         EXPECT_EQ(b.vid, 3);
     },
     [](void* p) { auto& r = As<ReadHistoryConfigResponse>(p); return r.records.empty() && r.total_points == 0 && r.unit_name.empty(); },
     Broken::Defaults},
    {"history", ReadHistory,
     [](ICommand* c) {
         auto* x = Cmd<ReadHistoryCommand>(c);
         Set(x->action, "read_history");
         x->hist_index = 1;
         x->sample_rate = 60;
         // The start equals the log's first sample, so the whole log fits the reply: samples at 0,
         // 60 and 120 seconds.
         SetHistoryStart(*x, 1267949100);
     },
     [](void* p) {
         auto& r = As<ReadHistoryResponse>(p);
         EXPECT_EQ(r.real_sample_rate, 60);
         EXPECT_EQ(r.actual_sample_rate, 60);
         EXPECT_EQ(r.name, "Case Temp");
         EXPECT_EQ(r.total_number, 3);
         EXPECT_EQ(r.start_epoch, 1267949100);
         EXPECT_EQ(r.stop_epoch, 1267949220);
         EXPECT_EQ(r.stop_year, 2010);
         EXPECT_EQ(r.stop_minute, 7);
         EXPECT_EQ(r.daylightsavings, 1);
         // A sample the unit does not have keeps its place as FLT_MAX, so position times sample
         // rate still gives the time. Here the third value, 120 seconds after the start, is 2.5
         // and not the second one.
         EXPECT_EQ(r.values, (std::list<float>{1.5f, FLT_MAX, 2.5f}));
     },
     [](void* p) { auto& r = As<ReadHistoryResponse>(p); return r.values.empty() && r.total_number == 0 && r.stop_epoch == 0; },
     Broken::Defaults},
    {"devices", ReadDevices, [](ICommand* c) { Set(Cmd<ReadDevicesCommand>(c)->action, "read_devices"); },
     [](void* p) {
         auto& r = As<ReadDevicesResponse>(p);
         EXPECT_EQ(r.unit_name, "Store 12");
         EXPECT_EQ(r.software, "E2 4.02");
         ASSERT_EQ(r.total, 2);
         ASSERT_EQ(r.devices.size(), 2u);
         // An ampersand travels as an entity in well-formed XML, so this name also shows that text
         // is unescaped on the way in.
         EXPECT_EQ(r.devices.front().name, "Fish & Chips");
         EXPECT_EQ(r.devices.front().type, "CC200");
         EXPECT_EQ(r.devices.back().type, "CC200");  // the second device names none: the first's
         EXPECT_EQ(r.devices.back().multi, 1);
     },
     [](void* p) { auto& r = As<ReadDevicesResponse>(p); return r.devices.empty() && r.total == 0 && r.unit_name.empty(); },
     Broken::Defaults},
    {"parm_info", ReadParamInfo,
     [](ICommand* c) {
         auto* x = Cmd<ReadParamInfoCommand>(c);
         Set(x->action, "read_parm_info");
         x->device_id = "D3";
         x->num_only = 1;
     },
     [](void* p) {
         auto& r = As<ReadParamInfoResponse>(p);
         ASSERT_EQ(r.count, 2);
         ASSERT_EQ(r.parms.size(), 2u);
         const ReadParamInfo_Data& a = r.parms.front();
         EXPECT_EQ(a.tag, "SP");
         EXPECT_EQ(a.name, "Case Setpoint");
         EXPECT_FLOAT_EQ(a.min, -40);
         // The field ends in an underscore because default is a C++ keyword.
         EXPECT_FLOAT_EQ(a.default_, -18);
         EXPECT_EQ(a.group, 1);
         EXPECT_EQ(a.meas, "temp");
         EXPECT_EQ(a.type, "F");
         const ReadParamInfo_Data& b = r.parms.back();
         EXPECT_EQ(b.vid, 7);
         EXPECT_EQ(b.group, 2);
         EXPECT_EQ(b.rw, "R");
         EXPECT_EQ(b.type, "I");
         EXPECT_EQ(b.meas, "temp");  // left out: the first parameter's
         EXPECT_EQ(b.setting, "1");
     },
     [](void* p) { auto& r = As<ReadParamInfoResponse>(p); return r.parms.empty() && r.count == 0; }, Broken::Defaults},
    {"read_val", ReadVal,
     [](ICommand* c) {
         auto* x = Cmd<ReadValCommand>(c);
         Set(x->action, "read_val");
         x->num_only = 1;
         x->points.push_back(ReadValPoint{16, 1, 0, 2, 250, 0, 0, {}});
         // Point 99 is the one without a usable reading. Its value arrives as FLT_MAX and not as a
         // floating-point NaN, which matters to callers, since a NaN never compares equal even to
         // itself.
         x->points.push_back(ReadValPoint{16, 1, 0, 99, 250, 0, 0, {}});
     },
     [](void* p) {
         auto& r = As<ReadValResponse>(p);
         ASSERT_EQ(r.values.size(), 2u);
         EXPECT_EQ(r.values.front().vid, 2);
         EXPECT_FLOAT_EQ(r.values.front().value, -18.5f);
         EXPECT_EQ(r.values.front().statcode, 0);
         EXPECT_EQ(r.values.front().name, "Case & Temp 0");
         EXPECT_EQ(r.values.back().vid, 99);
         EXPECT_EQ(r.values.back().value, FLT_MAX);  // "nan"
     },
     [](void* p) { return As<ReadValResponse>(p).values.empty(); }, Broken::Defaults},
    {"write_val", WriteVal,
     [](ICommand* c) {
         auto* x = Cmd<WriteValCommand>(c);
         Set(x->action, "write_val");
         x->acct = "op";
         x->set = 4.5f;
     },
     [](void* p) { EXPECT_EQ(As<WriteValResponse>(p).status, 0); },
     [](void* p) { return As<WriteValResponse>(p).status == 1; }, Broken::Defaults},
    {"write_holiday", WriteHoliday,
     [](ICommand* c) {
         auto* x = Cmd<WriteHolidayCommand>(c);
         // Zeroes each field but steps over the first pointer-sized bytes, where the common ABIs
         // keep the virtual table pointer; without it the virtual calls would fail. The fields are
         // set after this, or they would be wiped. It suits only members that may be all zero
         // bytes, so a std::string added to this command would be corrupted.
         std::memset(reinterpret_cast<char*>(x) + sizeof(void*), 0, sizeof *x - sizeof(void*));
         Set(x->action, "write_holiday_sch");
         Set(x->desc, "Christmas");
         x->id = 1;
         // The user field holds char16_t, so it needs SetW, which widens each byte to one unit.
         SetW(x->user, "op");
     },
     [](void* p) { EXPECT_EQ(As<WriteHolidayResponse>(p).status, 0); },
     [](void* p) { return As<WriteHolidayResponse>(p).status == 1; }, Broken::Defaults},
    {"schedule_summary", ReadScheduleSummaryType, [](ICommand*) {},
     [](void* p) {
         auto& r = As<ReadScheduleSummaryResponse>(p);
         ASSERT_EQ(r.sch_count, 2);
         ASSERT_EQ(r.schedules.size(), 2u);
         EXPECT_EQ(r.schedules.front()->id, 1);
         EXPECT_EQ(r.schedules.front()->desc, "Lights");
         EXPECT_EQ(r.schedules.back()->status, "OFF");
     },
     [](void* p) { auto& r = As<ReadScheduleSummaryResponse>(p); return r.schedules.empty() && r.sch_count == 0; },
     Broken::Defaults},
    {"schedule_detail", ReadScheduleDetailType, [](ICommand* c) { Cmd<ReadScheduleDetail>(c)->id = 2; },
     [](void* p) {
         auto& r = As<ReadScheduleDetailResponse>(p);
         // The id in the answer is the one that fill asked for, so this also shows that the
         // command's id was sent.
         EXPECT_EQ(r.id, 2);
         EXPECT_EQ(r.desc, "Lights");
         EXPECT_EQ(r.stagger, 0);
         EXPECT_EQ(r.enable, 1);
         // Time parts are C strings and not numbers, hence EXPECT_STREQ, and the leading zero
         // belongs to the value. The year has two digits here.
         EXPECT_STREQ(r.def_start_time.month, "03");
         EXPECT_STREQ(r.def_start_time.year, "10");
         EXPECT_STREQ(r.def_start_time.minute, "05");
         EXPECT_EQ(r.def_interval, 60);
         EXPECT_EQ(r.schedType, 1);
         ASSERT_EQ(r.sch_number, 1);
         ASSERT_EQ(r.entries.size(), 1u);
         const ReadSch_Data& e = r.entries.front();
         EXPECT_EQ(e.type, "std");
         EXPECT_STREQ(e.on_time.hour, "06");
         EXPECT_STREQ(e.off_time.hour, "22");
         EXPECT_STREQ(e.off_time.minute, "05");
         EXPECT_EQ(e.weekdays, "MTWTF");
         EXPECT_EQ(e.holidays, "1");
     },
     [](void* p) { auto& r = As<ReadScheduleDetailResponse>(p); return r.entries.empty() && r.id == 0 && r.desc.empty(); },
     Broken::Defaults},
    {"holidays", ReadHolidays, [](ICommand*) {},
     [](void* p) {
         auto& r = As<ReadHolidaysResponse>(p);
         ASSERT_EQ(r.holiday_count, 1);
         ASSERT_EQ(r.holidays.size(), 1u);
         const ReadHolidays_Data& h = r.holidays.front();
         EXPECT_EQ(h.desc, "Christmas");
         EXPECT_STREQ(h.start.day, "24");
         EXPECT_STREQ(h.start.month, "12");
         EXPECT_STREQ(h.start.hour, "08");
         EXPECT_STREQ(h.end.day, "26");
         EXPECT_STREQ(h.end.hour, "12");
         EXPECT_STREQ(h.end.minute, "30");
     },
     [](void* p) { auto& r = As<ReadHolidaysResponse>(p); return r.holidays.empty() && r.holiday_count == 0; },
     Broken::Defaults},
    {"io_list", ReadIO, [](ICommand* c) { Set(Cmd<ReadIOCommand>(c)->action, "read_relays"); },
     [](void* p) {
         auto& r = As<ReadIOResponse>(p);
         EXPECT_EQ(r.kind, 20);
         ASSERT_EQ(r.count, 2);
         EXPECT_EQ(r.points.back().name, "Input 2");
         EXPECT_EQ(r.points.back().point, 2);
     },
     [](void* p) { auto& r = As<ReadIOResponse>(p); return r.points.empty() && r.count == 0 && r.kind == 0; },
     Broken::Defaults},
    {"write_schedule", WriteTimeSchedule,
     [](ICommand* c) {
         auto* x = Cmd<WriteTimeScheduleCommand>(c);
         // The command receives only a raw pointer, so the entry is parked in gEntries, where it
         // survives all four executions of the row.
         gEntries.emplace_back(new WriteSch_Data);
         x->entries.push_back(gEntries.back().get());
         // Matches the single entry pushed above.
         x->sch_number = 1;
         x->id = 2;
     },
     [](void* p) { EXPECT_EQ(As<WriteScheduleResult>(p).status, 0); },
     [](void* p) { return As<WriteScheduleResult>(p).status == 1; }, Broken::Defaults},
    {"io_values", ReadIOValue,
     [](ICommand* c) {
         auto* x = Cmd<ReadIOValueCommand>(c);
         Set(x->action, "read_sensor");
         x->points.push_back(IOPoint{1, 1, 1, 0, 0});
         // The check expects 1.0 and then 0.0, so the order of these two pushes is the order of
         // the values.
         x->points.push_back(IOPoint{1, 2, 1, 0, 0});
     },
     [](void* p) { EXPECT_EQ(As<ReadIOValueResponse>(p).values, (std::list<float>{1.0f, 0.0f})); },
     [](void* p) { return As<ReadIOValueResponse>(p).values.empty(); }, Broken::Defaults},
    {"menu_groups", ReadMenuGroups,
     [](ICommand* c) {
         auto* x = Cmd<ReadMenuGroupsCommand>(c);
         Set(x->action, "read_menu_groups");
         x->device_id = "D3";
     },
     [](void* p) {
         auto& r = As<ReadMenuGroupsResponse>(p);
         ASSERT_EQ(r.count, 2);
         ASSERT_EQ(r.groups.size(), 2u);
         EXPECT_EQ(r.groups.front().number, 1);
         EXPECT_EQ(r.groups.front().text, "Setpoints");
         EXPECT_EQ(r.groups.back().number, 2);
     },
     [](void* p) { auto& r = As<ReadMenuGroupsResponse>(p); return r.groups.empty() && r.count == 0; }, Broken::Defaults},
    {"monitor_summary", ReadMonitorSummary, [](ICommand*) {},
     [](void* p) {
         auto& r = As<ReadMonitorSummaryResponse>(p);
         // The two counts are separate figures of the reply; only input_count has to agree with
         // the length of the inputs list.
         EXPECT_EQ(r.input_count, 2);
         EXPECT_EQ(r.monitor_count, 1);
         ASSERT_EQ(r.inputs.size(), 2u);
         EXPECT_EQ(r.inputs.front().name, "Case 1 Temp");
         EXPECT_EQ(r.inputs.back().type, "digital");
         EXPECT_EQ(r.inputs.back().point, 4);
         EXPECT_EQ(r.inputs.back().monitor_index, 0);
         EXPECT_EQ(r.unit_name, "");  // read, not handed on
     },
     [](void* p) { auto& r = As<ReadMonitorSummaryResponse>(p); return r.inputs.empty() && r.input_count == 0; },
     Broken::Defaults},
    {"monitor_detail", ReadMonitorDetailType,
     [](ICommand* c) {
         auto* x = Cmd<ReadMonitorDetail>(c);
         x->items.push_back(MonitorItem{16, 0, 1, 2, 3, 0, 0, {}});
         // Differs from the item above only in its fifth value. For 99 the unit reports an error,
         // which comes back as a record with status 14 and an empty name, in its own place in the
         // list, so the good record beside it is not disturbed.
         x->items.push_back(MonitorItem{16, 0, 1, 2, 99, 0, 0, {}});
     },
     [](void* p) {
         auto& r = As<ReadMonitorDetailResponse>(p);
         ASSERT_EQ(r.count, 2);
         ASSERT_EQ(r.records.size(), 2u);
         const ReadMonitorDetail_Data& a = *r.records.front();
         EXPECT_EQ(a.temp_name, "Case Temp");
         EXPECT_FLOAT_EQ(a.temp_value, -10.5f);
         EXPECT_EQ(a.temp_value_units, "F");
         EXPECT_DOUBLE_EQ(a.almlo_limit, -30.0);
         EXPECT_EQ(a.almhi_dur_units, "min");
         EXPECT_EQ(a.defrost_delay, 45);
         EXPECT_EQ(a.inhibit, 0);
         EXPECT_FLOAT_EQ(a.clean_value, 0.0f);
         EXPECT_EQ(a.status, 0);
         EXPECT_EQ(r.records.back()->status, 14);
         EXPECT_EQ(r.records.back()->temp_name, "");
     },
     [](void* p) { return As<ReadMonitorDetailResponse>(p).records.empty(); }, Broken::Defaults},
    {"digi_op", WriteDigiOp,
     [](ICommand* c) {
         auto* x = Cmd<WriteDigiOpCommand>(c);
         // Held in gRelays for the same reason as the schedule entries: the command does not own
         // what its list points at.
         gRelays.emplace_back(new WDigiOpRelay_Info);
         gRelays.back()->node = 1;
         gRelays.back()->mod = 2;
         gRelays.back()->point = 3;
         gRelays.back()->op_mode = 1;
         x->relays.push_back(gRelays.back().get());
         x->relay_count = 1;
     },
     [](void* p) {
         auto& r = As<WriteDigiOpResponse>(p);
         ASSERT_EQ(r.relay_count, 1);
         EXPECT_EQ(r.input_count, 0);
         EXPECT_EQ(r.relays.front().op_mode, 1);
         EXPECT_EQ(r.relays.front().text, "done");
     },
     [](void* p) { auto& r = As<WriteDigiOpResponse>(p); return r.relays.empty() && r.relay_count == 0; }, Broken::Defaults},
    {"meters", ReadMeters, [](ICommand*) {},
     [](void* p) {
         auto& r = As<ReadMetersResponse>(p);
         ASSERT_EQ(r.count, 1);
         const ReadMeters_Data& m = *r.meters.front();
         EXPECT_EQ(m.name, "Main");
         EXPECT_FLOAT_EQ(m.kwh, 1234.5f);
         // Meter dates carry the year with four digits, unlike the schedule times with their two.
         EXPECT_STREQ(m.pk_date.year, "1970");
         EXPECT_STREQ(m.pk_tm.hour, "13");
         EXPECT_STREQ(m.pk_reset_date.year, "2010");
         EXPECT_STREQ(m.pk_reset_tm.hour, "00");
         EXPECT_STREQ(m.kwh_reset_tm.hour, "09");
     },
     [](void* p) { auto& r = As<ReadMetersResponse>(p); return r.meters.empty() && r.count == 0; }, Broken::Defaults},
    {"units", ReadUnits, [](ICommand*) {},
     [](void* p) {
         // A fixed character field; an empty first character is how the row below recognises that
         // no address was copied.
         EXPECT_STREQ(As<ReadUnitsResponse>(p).macAddr, "00:D0:EA:08:12:34");
         EXPECT_EQ(As<ReadUnitsResponse>(p).software_type, 3);
     },
     [](void* p) { return As<ReadUnitsResponse>(p).software_type == 0 && !As<ReadUnitsResponse>(p).macAddr[0]; },
     Broken::Defaults},
    {"date_time", ReadDateTime, [](ICommand*) {},
     [](void* p) {
         auto& r = As<ReadDateTimeResponse>(p);
         EXPECT_EQ(r.year, 2010);
         // 1267949109 is nine seconds past a full minute, so the separate time fields and the
         // epoch have to agree on 9.
         EXPECT_EQ(r.second, 9);
         EXPECT_EQ(r.timezone, -5);
         EXPECT_EQ(r.epoch, 1267949109);
     },
     [](void* p) { return As<ReadDateTimeResponse>(p).epoch == 0 && As<ReadDateTimeResponse>(p).year == 0; },
     Broken::Defaults},
    {"start_history", StartHistory, [](ICommand* c) { Cmd<StartHistoryCommand>(c)->hist_index = 1; },
     [](void* p) { EXPECT_EQ(As<StartHistoryResponse>(p).query_id, 77); },
     [](void* p) { return As<StartHistoryResponse>(p).query_id == 0; }, Broken::Defaults},
    {"query_status", ReadQueryStatus, [](ICommand* c) { Cmd<ReadQueryStatusCommand>(c)->query_id = 77; },
     [](void* p) { EXPECT_EQ(As<ReadQueryStatusResponse>(p).actual_sample_rate, 60); },
     [](void* p) { return As<ReadQueryStatusResponse>(p).actual_sample_rate == 0; }, Broken::Defaults},
    {"abort_query", AbortQuery, [](ICommand* c) { Cmd<AbortQueryCommand>(c)->query_id = 77; },
     [](void* p) { EXPECT_EQ(As<AbortQueryResponse>(p).value, 0); },
     [](void* p) { return As<AbortQueryResponse>(p).value == 0; }, Broken::Defaults},
    {"set_inhibit", SetInhibit,
     [](ICommand* c) {
         auto* x = Cmd<SetInhibitCommand>(c);
         Set(x->action, "set_inhibit");
         x->operation = 1;
     },
     [](void* p) {
         EXPECT_EQ(As<SetInhibitResponse>(p).result, 0);
         EXPECT_EQ(As<SetInhibitResponse>(p).operation_ok, 1);
     },
     nullptr, Broken::None},
    {"set_monitor_point", SetMonitorPoint,
     [](ICommand* c) {
         auto* x = Cmd<SetMonitorPointCommand>(c);
         // Takes a plain assignment, whereas the action of commands such as SetInhibitCommand is a
         // fixed character field and needs Set.
         x->action = "set_monitor_point";
         // The kind decides which setting travels: 8 goes with almhi_limit, and further down 11
         // goes with almlo_dur and 17 with clean_delay. Setting a field without its matching kind
         // would not test that field.
         x->setting_kind = 8;
         x->almhi_limit = 5.5f;
     },
     [](void* p) {
         auto& r = As<SetMonitorPointResponse>(p);
         EXPECT_EQ(r.setting_kind, 8);
         EXPECT_FLOAT_EQ(r.almhi_limit, 5.5f);
         // Here -1 means that the unit reported no error; positive values are error codes.
         EXPECT_EQ(r.error_code, -1);
         EXPECT_EQ(r.delay_units, 0);  // read, not handed on
     },
     nullptr, Broken::None},
};

// Takes each row through its four executions with one command object. Because the broken replies
// follow a good one, the test also shows that nothing of the earlier answer leaks into a later
// response.
TEST_F(FamilyCommandsTest, EveryTypeWithTheUnitsAnswerABrokenReplyAndNoUnit) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<ICommand> c(link_.CreateCommand(row.type));
        ASSERT_TRUE(c);
        row.fill(c.get());
        if (IsHistoryType(row.type)) {
            std::unique_ptr<ReadHistoryConfigCommand> h(static_cast<ReadHistoryConfigCommand*>(link_.CreateCommand(ReadHistoryConfig)));
            h->ReadRecords(host_.data());
        }

        // Counted after ReadRecords, so that only traffic caused by Execute is measured. Exactly
        // one more request afterwards means no retry and no second page.
        size_t before = Requests();
        void* r = c->Execute(c.get(), host_.data());
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(Requests(), before + 1);
        row.check(r);
        DestroyResponse(row.type, r);  // with the schedule records a summary hands over

        // Cut short, or not well formed at its end: nothing of it is copied.
        for (const char* fault : {"truncated", "malformed"}) {
            SCOPED_TRACE(fault);
            // The fault is used up by the next request, so the row that follows gets good answers
            // again. A list such as "ok,truncated" gives one fault to each request in turn.
            peer_->faults(fault);
            r = c->Execute(c.get(), host_.data());
            if (row.broken == Broken::None) {
                // For these writes a null response keeps an unreadable answer from looking like a
                // result the unit gave.
                EXPECT_EQ(r, nullptr);
            } else {
                ASSERT_NE(r, nullptr);
                // What counts as nothing depends on the row: empty lists and zero counts for
                // reads, but status 1 for writes such as write_val, where 0 stands for success. A
                // broken reply must not pass as a completed write.
                EXPECT_TRUE(row.nothing(r));
            }
            // May be null here for the Broken::None rows. Their types, 36 and 37, have plain
            // deletes, for which null does nothing.
            DestroyResponse(row.type, r);
        }

        // No unit there: no response.
        if (IsHistoryType(row.type)) {
            auto* h = static_cast<ReadHistoryConfigCommand*>(link_.CreateCommand(ReadHistoryConfig));
            h->Finish();
            h->ReadRecords(kUnreachable);
            // Execute is still given the reachable host, and yet there is no response: the unit
            // that ReadRecords named is the one that counts.
            EXPECT_EQ(c->Execute(c.get(), host_.data()), nullptr);
            h->Finish();
            // Puts the peer back, since the named unit outlives this command and later history
            // rows would otherwise go to the unreachable address.
            h->ReadRecords(host_.data());
            delete h;
        } else {
            // The other types do follow the host argument, so passing the dead address is enough.
            EXPECT_EQ(c->Execute(c.get(), kUnreachable), nullptr);
        }
    }
    // The lists the commands point at outlive them.
    gEntries.clear();
    gRelays.clear();
}

// Reads a long log through the pager and checks it from three sides: the outcome it reports, the
// samples handed to the callback and the requests the peer received.
TEST_F(FamilyCommandsTest, HistoryOfTenThousandSamplesInPages) {
    const int32_t base = 1267949100, rate = 60, n = 10000;
    // The time of the last sample, not one past it: 10000 samples have 9999 intervals, so the end
    // is base + 599940 = 1268549040, which still fits in 32 bits.
    const int32_t end = base + (n - 1) * rate;
    peer_->set("hist_base=" + std::to_string(base) + "&hist_end=" + std::to_string(end) +
               "&hist_page=100&hist_gap_every=1000");
    auto c = Make<ReadHistoryCommand>(ReadHistory);
    Set(c->action, "read_history");
    c->hist_index = 4;
    c->sample_rate = rate;
    SetHistoryStart(*c, base);
    std::vector<float> values;
    int32_t pages = 0;
    size_t before = Requests();
    PagingOutcome out = ReadHistoryPages(*c, end, [&](ReadHistoryResponse* page) {
        // The callback owns the page it is given, so it is wrapped at once and freed even if
        // something below throws.
        std::unique_ptr<ReadHistoryResponse> p(page);
        // With 100 samples of 60 seconds, page k starts 6000 * k seconds after the base. The
        // counter must be raised after this check, because it still has to be the index of the
        // current page.
        EXPECT_EQ(p->start_epoch, base + pages * 100 * rate);
        values.insert(values.end(), p->values.begin(), p->values.end());
        ++pages;
    });
    EXPECT_TRUE(out.complete);
    EXPECT_FALSE(out.stalled || out.aborted || out.failed);
    EXPECT_EQ(out.pages, 100);
    // The pager's own count and the callback's count agree, so each page it counted was handed on
    // once.
    EXPECT_EQ(pages, 100);
    // Gaps count as received samples: the 10000 include the ten that hold FLT_MAX.
    EXPECT_EQ(out.received, n);
    ASSERT_EQ(values.size(), static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Sample 0 is 1.5, sample 998 is 500.5, sample 999 is a gap and sample 1000 is 501.5.
        // Halves of this size are exact in a float, so the plain comparison below is sound, and a
        // page lost or repeated would shift the values and show up.
        float want = i % 1000 == 999 ? FLT_MAX : 1.5f + 0.5f * i;
        if (values[i] != want) {
            ADD_FAILURE() << "sample " << i << " is " << values[i];
            // Stops at the first difference, since one shifted page would otherwise report
            // thousands of samples.
            break;
        }
    }
    // One request per page, each from the stop of the page before plus the
    // sample rate; the year goes out as two digits.
    auto sent = peer_->requests();
    // Asserted because the next check indexes into the log.
    ASSERT_EQ(sent.size(), before + 100);
    // This is the second page. The first covers 08:05 to 09:44 UTC, 99 intervals of a minute, and
    // one more minute gives the 09:45 seen here.
    EXPECT_EQ(sent[before + 1], "<cmd action=\"read_history\" hist_index=\"4\" sample_rate=\"60\"><starttime><year>10"
                                "</year><month>03</month><day>07</day><hour>09</hour><minute>45</minute><second>00"
                                "</second></starttime></cmd>");
    // Each page ran over a connection of its own: none is left.
    EXPECT_EQ(Transport::SharedHistoryConnection, nullptr);
}

// Goes through the ways a paged read can end, with one command. The start is set again before each
// part, so that each begins at the first sample whatever the read before left in the command.
TEST_F(FamilyCommandsTest, HistoryPagingEndsOnAStallAnAbortAFailureAndTheUnitsClock) {
    const int32_t base = 1267949100, rate = 60;
    // A thousand samples in pages of ten would take 100 pages, far more than any part below reads,
    // so an early end has to come from the condition under test.
    peer_->set("hist_base=" + std::to_string(base) + "&hist_end=" + std::to_string(base + 999 * rate) + "&hist_page=10");
    auto c = Make<ReadHistoryCommand>(ReadHistory);
    Set(c->action, "read_history");
    c->sample_rate = rate;
    // Even a callback that wants no data has to delete the page, because it is handed ownership.
    auto drop = [](ReadHistoryResponse* p) { delete p; };

    // A unit whose pages never move on: the repeat is not handed on.
    peer_->set("stall=1");
    SetHistoryStart(*c, base);
    PagingOutcome out = ReadHistoryPages(*c, base + 999 * rate, drop);
    EXPECT_TRUE(out.stalled);
    // Two answers are needed to notice a stall, but only the first counts: one page and its 10
    // samples.
    EXPECT_EQ(out.pages, 1);
    EXPECT_EQ(out.received, 10);
    peer_->set("stall=0");

    // An abort ends it before the next request.
    SetHistoryStart(*c, base);
    int32_t seen = 0;
    size_t before = Requests();
    // The callback raises seen to 3 with the third page, and the condition passed as the last
    // argument then turns true. Three requests in total show that it is consulted before a fourth
    // goes out.
    out = ReadHistoryPages(*c, base + 999 * rate, [&](ReadHistoryResponse* p) { delete p; ++seen; },
                           [&] { return seen >= 3; });
    EXPECT_TRUE(out.aborted);
    EXPECT_EQ(out.pages, 3);
    EXPECT_EQ(Requests(), before + 3);

    // A page cut short ends it as a failure; what came before stays handed on.
    SetHistoryStart(*c, base);
    // The first page is good and the second is cut short, so one page is delivered and the read
    // ends with failed set.
    peer_->faults("ok,truncated");
    out = ReadHistoryPages(*c, base + 999 * rate, drop);
    EXPECT_TRUE(out.failed);
    EXPECT_EQ(out.pages, 1);

    // The unit's clock bounds the read: a log that goes on past it is read
    // up to the clock, in as many pages as the samples before it need.
    SetHistoryStart(*c, base);
    // Samples 0 to 25 lie within the limit. Pages of ten end at samples 9, 19 and 29, so the third
    // is the first to pass it. That page is not trimmed, which is why 30 samples are received and
    // not 26.
    out = ReadHistoryPages(*c, base + 25 * rate, drop);
    EXPECT_TRUE(out.complete);
    EXPECT_EQ(out.pages, 3);
    EXPECT_EQ(out.received, 30);
    // No clock after the start: one page.
    SetHistoryStart(*c, base);
    // An end of 0 lies before the start, yet one page is still read: the limit stops further
    // pages, not the first.
    out = ReadHistoryPages(*c, 0, drop);
    EXPECT_EQ(out.pages, 1);
}

// Seven points in pages of three come as 3, 3 and 1. The start point counts from 0 while
// hist_index counts from 1, so the last request, with start_point 6, fetches index 7.
TEST_F(FamilyCommandsTest, HistoryConfigurationInPages) {
    peer_->set("cfg_points=7&cfg_page=3");
    auto c = Make<ReadHistoryConfigCommand>(ReadHistoryConfig);
    Set(c->action, "read_history_cfg");
    std::vector<int32_t> indexes;
    PagingOutcome out = ReadHistoryConfigPages(*c, [&](ReadHistoryConfigResponse* p) {
        // The indexes are copied out before the delete, as the records go with the page.
        for (const HistoryCfgRecord& r : p->records) indexes.push_back(r.hist_index);
        delete p;
    });
    EXPECT_TRUE(out.complete);
    EXPECT_EQ(out.pages, 3);
    EXPECT_EQ(indexes, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
    auto sent = peer_->requests();
    EXPECT_EQ(sent.back(), R"(<cmd action="read_history_cfg" start_point="6"/>)");

    // The same page over and over: the read ends after the first.
    peer_->set("stall=1");
    // Starts over at the first point, so the result does not depend on where the previous read
    // ended.
    c->start_point = 0;
    indexes.clear();
    out = ReadHistoryConfigPages(*c, [&](ReadHistoryConfigResponse* p) { delete p; });
    EXPECT_TRUE(out.stalled);
    EXPECT_EQ(out.pages, 1);
    peer_->set("stall=0");

    // A unit that cannot be reached: a failure, no page.
    auto* h = static_cast<ReadHistoryConfigCommand*>(link_.CreateCommand(ReadHistoryConfig));
    h->Finish();
    h->ReadRecords(kUnreachable);
    c->start_point = 0;
    out = ReadHistoryConfigPages(*c, [&](ReadHistoryConfigResponse* p) { delete p; });
    EXPECT_TRUE(out.failed);
    // The callback is not run for a failed first page, so a caller has to look at failed to tell
    // this from a unit with no points.
    EXPECT_EQ(out.pages, 0);
    // The peer is not named again here, because SetUp does that for the next test.
    h->Finish();
    delete h;
}

// Checks how a long item list is split into requests and joined again into one response, and how
// the third argument of ExecuteFor changes the result when the unit is unreachable. Kind 1 is the
// live read.
TEST_F(FamilyCommandsTest, MonitorDetailInPagesOfTwentyFive) {
    auto c = Make<ReadMonitorDetail>(ReadMonitorDetailType);
    // Wraps ExecuteFor so that each response is freed. Without a host it asks the peer.
    auto read = [&](int32_t kind, char* host = nullptr) {
        return std::unique_ptr<ReadMonitorDetailResponse>(
            static_cast<ReadMonitorDetailResponse*>(c->ExecuteFor(c.get(), host ? host : host_.data(), kind)));
    };
    // None: nothing sent, an empty response.
    size_t before = Requests();
    auto r = read(3);
    // An empty list is not a failure: the response exists but has no records, so callers can tell
    // it from null.
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->records.empty());
    EXPECT_EQ(Requests(), before);

    // 26 is the smallest list that needs a second page. The eighth item asks for point 99, the one
    // the unit answers with an error, and it falls within the first page.
    for (int i = 0; i < 26; ++i) c->items.push_back(MonitorItem{16, 0, 1, 1, i == 7 ? 99 : i + 1, 0, 0, {}});
    r = read(3);
    ASSERT_TRUE(r);
    EXPECT_EQ(Requests(), before + 2);
    auto sent = peer_->requests();
    // Each item is one element, and the opening and closing cmd tags add two more angle brackets:
    // 3 - 2 = 1. A full page would give 25.
    EXPECT_EQ(std::count(sent.back().begin(), sent.back().end(), '<') - 2, 1);  // the 26th alone
    ASSERT_EQ(r->records.size(), 26u);
    // Execute filled in count in the table row above, so code that reads the result of ExecuteFor
    // must use the list's size.
    EXPECT_EQ(r->count, 0);  // the list tells the number
    auto it = r->records.begin();
    // Records keep the order of the items, so the item with index 7 is found at position 7.
    std::advance(it, 7);
    EXPECT_EQ((*it)->status, 14);
    EXPECT_EQ((*it)->temp_name, "");  // only the status is passed on
    EXPECT_EQ(r->records.front()->temp_name, "Case Temp");
    EXPECT_EQ(r->records.front()->status, 0);

    // A unit that cannot be reached: kind 3 gives nothing, the others one
    // empty record per point; the live read also answers.
    EXPECT_TRUE(read(3, kUnreachable)->records.empty());
    EXPECT_EQ(read(4, kUnreachable)->records.size(), 26u);
    r = read(1, kUnreachable);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->records.size(), 26u);
    EXPECT_EQ(r->records.front()->dig_value, -1.0f);
    // The flag is back at 0 although the read failed; it is 1 only while a live read is in
    // progress, as the abort test below observes.
    EXPECT_EQ(UnitLink::GetMonitorDetailStopFlag(), 0);

    // Live: over the connection kept for the host.
    r = read(1);
    EXPECT_EQ(r->records.size(), 26u);
    // The connection is stored under the host string and stays after the read, until TearDown
    // deletes it.
    EXPECT_EQ(link_.GetIPConnectionhandlesinVuvud().count(host_), 1u);
}

// Stops a live read from a second thread while its second page is outstanding. The 60 items would
// need three pages of 25, 25 and 10, so both the dropped page and the unsent one can be seen.
TEST_F(FamilyCommandsTest, LiveMonitorReadAbortedMidPage) {
    auto c = Make<ReadMonitorDetail>(ReadMonitorDetailType);
    for (int i = 0; i < 60; ++i) c->items.push_back(MonitorItem{16, 0, 2, 1, i + 1, 0, 0, {}});
    size_t before = Requests();
    peer_->faults("ok,slow");  // the second page takes its time
    // Written by one thread and read by another, hence atomic. The initial -1 differs from both
    // flag values, so a flag that was never read cannot pass for one.
    std::atomic<int16_t> busyWhenAborted{-1};
    std::thread stopper([&] {
        // A limit on the wait: if the second request never comes, the test fails on its checks and
        // does not hang.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Two requests beyond the starting count mean that the first page is finished and the
        // second has reached the peer.
        while (Requests() < before + 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Has to be read before the abort, since the flag may return to 0 as soon as the read
        // ends.
        busyWhenAborted = UnitLink::GetMonitorDetailStopFlag();
        UnitLink::Abort_Monitor_Live_Data(1);
    });
    // Blocks this thread until the read ends, so the stopper has to be running already.
    std::unique_ptr<ReadMonitorDetailResponse> r(
        static_cast<ReadMonitorDetailResponse*>(c->ExecuteFor(c.get(), host_.data(), 1)));
    // Joined before the first ASSERT. A failed ASSERT returns from the test, and destroying a
    // thread that is still joinable would terminate the whole program.
    stopper.join();
    ASSERT_TRUE(r);
    EXPECT_EQ(busyWhenAborted, 1);  // the page was under way
    EXPECT_EQ(r->records.size(), 25u);  // the first page; the aborted one is not copied
    EXPECT_EQ(Requests(), before + 2);  // no third page
    EXPECT_EQ(UnitLink::GetMonitorDetailStopFlag(), 0);
    // While the abort stands, a live read sends nothing; cleared, it reads again.
    r.reset(static_cast<ReadMonitorDetailResponse*>(c->ExecuteFor(c.get(), host_.data(), 1)));
    // The response exists but is empty, so a read refused by a standing abort looks like one
    // without items and not like an error.
    EXPECT_TRUE(r->records.empty());
    EXPECT_EQ(Requests(), before + 2);
    UnitLink::Abort_Monitor_Live_Data(0);
    r.reset(static_cast<ReadMonitorDetailResponse*>(c->ExecuteFor(c.get(), host_.data(), 1)));
    // All three pages arrive with the same command, so the aborted read did not use up or change
    // its items.
    EXPECT_EQ(r->records.size(), 60u);
}

// Values are expected in the order of the command's points, and this test varies the shape and
// order of the reply to show that it does not matter.
TEST_F(FamilyCommandsTest, SinglePointValuesFollowThePointsTheyName) {
    auto c = Make<ReadIOValueCommand>(ReadIOValue);
    Set(c->action, "read_relay");
    // The unit reports the second point with an error.
    for (int p : {1, 99, 3, 4}) c->points.push_back(IOPoint{1, p, 2, 0, 0});
    const std::list<float> want{1.0f, FLT_MAX, 3.5f, 1.0f};
    // The same list is wanted in all four combinations, so neither setting nor layout may change
    // which value belongs to which point.
    for (const char* settings : {"io_reverse=0", "io_reverse=1"}) {
        for (const char* fault : {"ok", "pretty"}) {
            SCOPED_TRACE(std::string(settings) + " " + fault);
            peer_->set(settings);
            peer_->faults(fault);
            auto r = Run<ReadIOValueResponse>(*c);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->values, want);
        }
    }
    // A point the reply leaves out has no value at its place; a reply
    // element for a point not asked for is passed over; an element with both
    // an error and a text gives one value.
    peer_->reply(R"(<resp action="read_relay" error="0"><relay node="2" mod="1" point="4">Off</relay>)"
                 R"(<relay node="2" mod="1" point="7">On</relay><relay node="2" mod="1" point="1" error="3">On</relay>)"
                 R"(<relay node="2" mod="1" point="3">2.25</relay></resp>)");
    auto r = Run<ReadIOValueResponse>(*c);
    ASSERT_TRUE(r);
    // In the order asked, 1, 99, 3, 4: point 1 has the text On but also an error, and the error
    // wins; 99 is left out; 3 reads 2.25; 4 comes first in the reply but lands last as 0. Point 7
    // was not asked for and adds no fifth value.
    EXPECT_EQ(r->values, (std::list<float>{FLT_MAX, FLT_MAX, 2.25f, 0.0f}));
    // Elements that name no point take the points in order.
    peer_->reply(R"(<resp action="read_relay" error="0"><relay>On</relay><relay error="5"/><relay>Off</relay></resp>)");
    r = Run<ReadIOValueResponse>(*c);
    ASSERT_TRUE(r);
    // On gives 1, the error gives FLT_MAX and Off gives 0. The fourth point has no element left
    // and gets FLT_MAX, so the list keeps the length of the points.
    EXPECT_EQ(r->values, (std::list<float>{1.0f, FLT_MAX, 0.0f, FLT_MAX}));
    // The kept connection serves the live read.
    r.reset(static_cast<ReadIOValueResponse*>(c->ExecuteFor(c.get(), host_.data(), 1)));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->values, want);
    EXPECT_EQ(link_.GetIPConnectionhandlesinVuvud().count(host_), 1u);
    // An action that is none of the four sends nothing.
    Set(c->action, "read_relays");
    size_t before = Requests();
    // Null here comes from the command's own check, which the unchanged request count confirms.
    EXPECT_EQ(c->Execute(c.get(), host_.data()), nullptr);
    EXPECT_EQ(Requests(), before);
}

// Sets records that inherit from the one before against values that must not. Each prepared reply
// leaves things out in its second or third record, where inheritance would show.
TEST_F(FamilyCommandsTest, ALaterRecordKeepsWhatTheUnitLeavesOutButNotAReading) {
    // A unit leaves out what repeats: a device without an attribute or child
    // element has the one before it; only its device_id is its own.
    auto dev = Make<ReadDevicesCommand>(ReadDevices);
    Set(dev->action, "read_devices");
    peer_->reply(R"(<resp action="read_devices" error="0"><total>2</total>)"
                 R"(<device host="1" nodetype="16" addr="12" node="3" multi="1" sect="2"><name>A</name>)"
                 R"(<device_id>D3</device_id><type>CC200</type></device><device node="4"><name>B</name></device></resp>)");
    auto d = Run<ReadDevicesResponse>(*dev);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->devices.size(), 2u);
    const ReadDevices_Data& b = d->devices.back();
    EXPECT_EQ(b.name, "B");
    EXPECT_EQ(b.node, 4);
    EXPECT_EQ(b.type, "CC200");
    // An inherited id would make two devices look like one, so a device without one gets an empty
    // string, while its type beside it is carried over.
    EXPECT_EQ(b.device_id, "");
    EXPECT_EQ(b.host, 1);
    EXPECT_EQ(b.nodetype, 16);
    EXPECT_EQ(b.multi, 1);
    EXPECT_EQ(b.sect, 2);
    EXPECT_EQ(b.addr, "12");

    // A first parameter without a type is real-valued; a later one keeps the
    // type and the other attributes of the one before it.
    auto parm = Make<ReadParamInfoCommand>(ReadParamInfo);
    Set(parm->action, "read_parm_info");
    peer_->reply(R"(<resp action="read_parm_info" error="0"><parms count="3"><parm vid="1" min="-5" max="5"/>)"
                 R"(<parm vid="2" type="I" rw="R" unit="K"/><parm vid="3" min="1"/></parms></resp>)");
    auto p = Run<ReadParamInfoResponse>(*parm);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->parms.size(), 3u);
    // F is the type the first parameter gets when it names none, as there is no earlier record to
    // take it from.
    EXPECT_EQ(p->parms.front().type, "F");
    const ReadParamInfo_Data& third = p->parms.back();
    EXPECT_EQ(third.vid, 3);
    EXPECT_EQ(third.type, "I");
    EXPECT_EQ(third.rw, "R");
    EXPECT_EQ(third.unit, "K");
    EXPECT_EQ(third.min, 1.0f);
    // The third parameter sends only its vid and min. The max of 5 comes from the first by way of
    // the second, which has none either, while type, rw and unit come from the second.
    EXPECT_EQ(third.max, 5.0f);

    // A group without a number repeats the number before it, also when its
    // text comes before its number.
    auto grp = Make<ReadMenuGroupsCommand>(ReadMenuGroups);
    Set(grp->action, "read_menu_groups");
    peer_->reply(R"(<resp action="read_menu_groups" error="0"><count>3</count><group><number>4</number>)"
                 R"(<text>A</text></group><group><text>B</text></group><group><text>C</text><number>7</number>)"
                 R"(</group></resp>)");
    auto g = Run<ReadMenuGroupsResponse>(*grp);
    ASSERT_TRUE(g);
    ASSERT_EQ(g->groups.size(), 3u);
    std::vector<std::pair<int32_t, std::string>> groups;
    for (const ReadMenuGroups_Data& x : g->groups) groups.emplace_back(x.number, x.text);
    // What counts is the number known when the text is read. A follows number 4, B brings none,
    // and the 7 of the third group comes too late for C, so all three show 4.
    EXPECT_EQ(groups, (std::vector<std::pair<int32_t, std::string>>{{4, "A"}, {4, "B"}, {4, "C"}}));

    // A value is the reading of its own point: a val without text or
    // attributes takes nothing from the point before it.
    auto val = Make<ReadValCommand>(ReadVal);
    Set(val->action, "read_val");
    peer_->reply(R"(<resp action="read_val" error="0"><val nodetype="16" vid="1" statcode="1" name="A">3</val>)"
                 R"(<val vid="2"/></resp>)");
    auto v = Run<ReadValResponse>(*val);
    ASSERT_TRUE(v);
    ASSERT_EQ(v->values.size(), 2u);
    // A val without a status gets 2, neither the 1 of the point before it nor the 0 of a good
    // reading. As the value itself is a plain 0, only the status tells this record from a real
    // zero.
    EXPECT_EQ(v->values.back().statcode, 2);
    EXPECT_EQ(v->values.back().nodetype, 0);
    EXPECT_EQ(v->values.back().name, "");
    EXPECT_EQ(v->values.back().value, 0.0f);
}

// Separates three outcomes of the write commands that a caller must not confuse: the unit
// accepted, the unit refused, and the answer could not be read.
TEST_F(FamilyCommandsTest, MonitorWritesAnswerWhatTheUnitSaid) {
    auto c = Make<SetMonitorPointCommand>(SetMonitorPoint);
    c->action = "set_monitor_point";
    c->user = "op";
    c->node = 1;
    c->setting_kind = 11;
    // Holds the delay to send, the fault to apply, whether a response is expected, and then the
    // error code and the delay that the response should carry.
    struct Case { int32_t delay; const char* fault; bool response; int32_t error; int32_t back; };
    // A delay of 300 is refused inside a readable reply, so error 2 and the value both come back.
    // An error on the first line leaves only the code, and the delay stays 0.
    const Case cases[] = {
        {30, "ok", true, -1, 30},        // accepted: the value comes back
        {300, "ok", true, 2, 300},       // refused by the element's error: not success
        {30, "error:12", true, 12, 0},   // refused on the first line
        {30, "error:15", true, 15, 0},   // user not authorised
        {30, "error:63", true, 63, 0},
        {30, "truncated", false, 0, 0},  // cannot be read: no answer, not the defaults
        {30, "malformed", false, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.delay) + " " + k.fault);
        c->almlo_dur = k.delay;
        peer_->faults(k.fault);
        auto r = Run<SetMonitorPointResponse>(*c);
        ASSERT_EQ(r != nullptr, k.response);
        // The rows that expect no response end here; the checks below would dereference null.
        if (!r) continue;
        EXPECT_EQ(r->setting_kind, 11);
        EXPECT_EQ(r->error_code, k.error);
        EXPECT_EQ(r->almlo_dur, k.back);
        EXPECT_EQ(r->almhi_dur, 0);  // only the setting of its kind
    }
    // This request belongs to the last row, whose reply was malformed: the command goes out
    // complete whatever happens to the answer. With kind 11 only almlo_dur is sent.
    EXPECT_EQ(peer_->requests().back(),
              R"(<cmd action="set_monitor_point" auth="" acct="op" user="op" password="" node="1" mod="0" point="0" units="SI"><almlo_dur>30</almlo_dur></cmd>)");
    // A refused clean-up delay answers its error too.
    c->setting_kind = 17;
    // The almlo_dur of 30 is still set from the loop, but kind 17 selects this field for sending.
    c->clean_delay = 500;
    auto r = Run<SetMonitorPointResponse>(*c);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->error_code, 2);
    // The answer to another command is no answer.
    peer_->reply(R"(<resp action="read_val" error="0"></resp>)");
    // The reply is well formed and reports error 0, so only its action shows that it belongs to
    // another command.
    EXPECT_EQ(Run<SetMonitorPointResponse>(*c), nullptr);

    auto inh = Make<SetInhibitCommand>(SetInhibit);
    Set(inh->action, "set_inhibit");
    struct ICase { int32_t operation; const char* fault; bool response; int32_t result; int32_t ok; };
    // Refusals come back as result 1 with operation_ok 0, whether for operation 7 or for error 2.
    // Error 15 is different: it is passed on as the result while operation_ok stays 1, so a caller
    // has to check both fields.
    const ICase icases[] = {
        {1, "ok", true, 0, 1}, {7, "ok", true, 1, 0}, {1, "error:2", true, 1, 0},
        {1, "error:15", true, 15, 1}, {1, "truncated", false, 0, 0},
    };
    for (const ICase& k : icases) {
        SCOPED_TRACE(std::to_string(k.operation) + " " + k.fault);
        inh->operation = k.operation;
        peer_->faults(k.fault);
        auto ir = Run<SetInhibitResponse>(*inh);
        ASSERT_EQ(ir != nullptr, k.response);
        if (!ir) continue;
        EXPECT_EQ(ir->result, k.result);
        EXPECT_EQ(ir->operation_ok, k.ok);
    }
    // An unreachable unit gives null, just like an unreadable reply, so null alone does not tell
    // the two apart.
    EXPECT_EQ(Run<SetInhibitResponse>(*inh, kUnreachable), nullptr);
}

TEST_F(FamilyCommandsTest, DigitalOutputWriteNeedsTheAuthorisationSetting) {
    auto c = Make<WriteDigiOpCommand>(WriteDigiOp);
    // A local object: the command's list only points at it, so it has to be taken out again before
    // it goes out of scope.
    WDigiOpRelay_Info relay;
    relay.node = 1;
    relay.op_mode = 2;
    c->relays.push_back(&relay);
    c->relay_count = 5;  // more than the list holds: only the list is sent
    auto r = Run<WriteDigiOpResponse>(*c);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->relay_count, 1);
    // The auth value is the DigiOpAuth code from the settings file. The mod and point of the relay
    // were not set and go out as 0.
    EXPECT_EQ(peer_->requests().back(), R"(<cmd action="write_digi_op" auth="54321" acct="50"><relays><relay node="1" mod="0" point="0" op_mode="2"/></relays></cmd>)");
    // Without a code of five digits nothing is sent.
    for (const char* ini : {"", "[UnitLink]\r\nDigiOpAuth=1234\r\n", "[UnitLink]\r\nDigiOpAuth=12a45\r\n"}) {
        // The link and the command stay the same, so the code has to be read from the file for
        // each write. The three cases are no entry, four digits, and five characters of which one
        // is a letter.
        WriteIni(ini);
        size_t before = Requests();
        EXPECT_EQ(c->Execute(c.get(), host_.data()), nullptr);
        EXPECT_EQ(Requests(), before);
    }
    // Locals are destroyed in reverse order, so relay goes before the command. Clearing the list
    // keeps the command from holding a pointer to a dead object.
    c->relays.clear();
}

}  // namespace
