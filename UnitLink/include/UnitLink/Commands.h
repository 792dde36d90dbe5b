// Command and response classes of the unit link. Public fields are in the
// order the callers read and write them; commands begin with the table
// pointer of ICommand. Records of plain fields (numbers, fixed texts) are
// packed; classes that hold string or list objects keep those objects at
// their natural alignment, since a string or list at an odd address cannot
// be used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "zrplatform/base.h"

namespace Transport { class HTTPConnection; }

#pragma pack(push, 1)

// Date text inside unit records: year char[5], then month, day, hour, minute
// and second char[3] each.
struct DateTextBlock {
    // Each array has room for the digits and a terminating zero: four digits in char[5], two in
    // char[3]. The fields have no initialiser here, so an owner presets them with PresetDateText
    // or clears them with = {}, which gives empty texts and not "00".
    char year[5];
    char month[3];
    char day[3];
    char hour[3];
    char minute[3];
    char second[3];
};
// 5 bytes of year and five fields of 3 make 20, and second starts at 5 + 4 * 3 = 17. A changed
// array length stops the build here and not at a caller that reads by position.
static_assert(sizeof(DateTextBlock) == 20);
static_assert(offsetof(DateTextBlock, month) == 5 && offsetof(DateTextBlock, second) == 17);
typedef DateTextBlock DateText;

// Preset "0000" / "00".
void PresetDateText(DateTextBlock& d);

// One value to read. The order of the fields is the callers' order, so a new field may not go in
// between.
struct ReadValPoint {
    int32_t nodetype = 0, node = 0, cid = 0, vid = 0, format = 0, user_word = 0, net_word = 0;
    char host[41] = {};
};
// Seven words of 4 bytes and 41 characters: 28 + 41 = 69. Without the packing the size would be
// rounded up to 72.
static_assert(sizeof(ReadValPoint) == 69);

// Here mod and point come before node, while MonitorItem has node first; take care with
// initialisers that go by position.
struct IOPoint {
    int32_t mod = 0, point = 0, node = 0, net_word = 0, kind_word = 0;
};
static_assert(sizeof(IOPoint) == 20);

// Four words addressed by index only; the size of 16 is checked at the end of the file.
struct MeterPoint {
    int32_t w[4] = {};
};

// As long as ReadValPoint, 69 bytes, but with other fields behind the first word. The size check
// cannot tell the two apart, so a cast between them would go unnoticed.
struct MonitorItem {
    int32_t nodetype = 0, kind = 0, node = 0, mod = 0, point = 0, network = 0, reserved = 0;
    char host[41] = {};
};
static_assert(sizeof(MonitorItem) == 69);
#pragma pack(pop)

// Outside the packed region because of the string; the same holds for the other records below with
// string or list fields.
struct DigiOpResult {
    int32_t op_mode = 0, node = 0, mod = 0, point = 0, error = 0;
    std::string text;
};

struct DeviceAlarmEntry {
    int32_t ref = 0;
    std::string name;
};

// Alarms sorted into three lists by state. The totals are fields of their own and do not follow
// the lists' sizes.
struct DeviceAlarmLists {
    std::list<DeviceAlarmEntry> active, acked, cleared;
    std::string reserved1;
    int32_t reserved2 = 0;
    std::string reserved3;
    int32_t reserved4 = 0;
    int32_t total_active = 0, total_acked = 0, total_cleared = 0;
    int32_t reserved5;
};

struct HistoryCfgRecord {
    std::string devicename, name;
    int32_t nodetype = 0, node = 0, mod = 0, point = 0, cid = 0, vid = 0, hist_index = 0, pnum = 0;
};

#pragma pack(push, 1)
// status starts at 1, as in WriteHolidayResponse, so a result that was not filled in does not read
// as 0.
struct WriteScheduleResult {
    int32_t status = 1;
};
#pragma pack(pop)

namespace ulk {

// The numbers are fixed one by one, so a new command takes a new number and the existing ones
// stay. The names ending in Type, and WriteSchData, differ from their classes because both live in
// this namespace. 19 to 22 are no class's Type but the kinds that ReadIOValueCommand::IOKind
// returns; 5 and 6 have no class with a fixed type either, and AcknowledgeAlarmsCommand is given
// its type by its maker.
enum CommandType : int32_t {
    AlarmSummary = 1, AlarmDetail = 2, ReadHistoryConfig = 3, ReadHistory = 4, AlarmReceipt = 5,
    AcknowledgeAlarms = 6, ReadDevices = 7, ReadParamInfo = 8, ReadVal = 9, WriteVal = 10,
    WriteHoliday = 11, ReadScheduleSummaryType = 12, ReadScheduleDetailType = 13, ReadHolidays = 14,
    ReadIO = 15, WriteTimeSchedule = 16, WriteSchData = 17, ReadIOValue = 18,
    ReadInputValues = 19, ReadRelayValues = 20, ReadSensorValues = 21, ReadVarOutValues = 22,
    ReadGenericAlarms = 23, ReadAlarmRelays = 24, ReadMenuGroups = 25, ReadDeviceAlarms = 26,
    ReadMonitorSummary = 27, ReadMonitorDetailType = 28, WriteDigiOp = 29, ReadMeters = 30,
    ReadUnits = 31, ReadDateTime = 32, StartHistory = 33, ReadQueryStatus = 34, AbortQuery = 35,
    SetInhibit = 36, SetMonitorPoint = 37,
};

#pragma pack(push, 1)
// Base of the commands. It has no data, so the fields of a derived command begin right behind the
// table pointer, at kTable. The order of the virtual methods fixes their places in the table: a
// new one belongs after the last, or the existing ones move.
class ICommand {
public:
    // The result is an untyped pointer, so the caller must cast it to the response class that
    // belongs to the command. ExecuteFor has an implementation in this class; ReadVal,
    // ReadIOValue, ReadMeters and ReadMonitorDetail, which can carry a list of points, replace it.
    virtual void* Execute(ICommand* command, char* host) = 0;
    virtual void* ExecuteFor(ICommand* command, char* host, int32_t replyKind);
    virtual ~ICommand();
    // Type this object was made for (not part of the caller's layout).
    virtual int32_t Type() const = 0;
};

// ---- alarms ----
class AlarmSummaryCommand : public ICommand {
public:
    // Room for 19 characters and the terminating zero; the other action arrays are bounded in the
    // same way by their own lengths.
    char action[20] = {};
    int32_t day = 0, date_format = 0, time_format = 0;
    void* Execute(ICommand*, char*) override;
    int32_t Type() const override { return AlarmSummary; }
};
#pragma pack(pop)
// The three lists hold plain numbers, not alarm records; the texts of a single alarm are in
// AlarmDetailResponse. Not packed, because of the lists and strings.
class AlarmSummaryResponse {
public:
    virtual ~AlarmSummaryResponse() = default;
    std::list<int32_t> active;
    int32_t unacknowledged = 0, total_active = 0;
    std::list<int32_t> acked;
    int32_t total_acked = 0;
    std::list<int32_t> cleared;
    int32_t total_cleared = 0;
    std::string oldest_time;
    int32_t oldest_ref = 0;
    std::string newest_time;
    int32_t newest_ref = 0, total = 0;
};

#pragma pack(push, 1)
class AlarmDetailCommand : public ICommand {
public:
    // Packed, the fields lie at kTable + 0, + 4 and + 8, and the object ends at kTable + 10
    // without padding.
    int32_t current = 0;
    int32_t reserved;
    int16_t expanded = 1;
    void* Execute(ICommand*, char*) override;
    int32_t Type() const override { return AlarmDetail; }
};
#pragma pack(pop)
// One alarm in full, both as the answer to AlarmDetailCommand and as the record that AlarmAgent
// hands to the client's callbacks. Several times are held twice, as a date text and as a number,
// for example epoch_text and epoch.
class AlarmDetailResponse {
public:
    // The five date blocks have no initialiser in the class, so their starting contents are up to
    // this constructor.
    AlarmDetailResponse();
    virtual ~AlarmDetailResponse() = default;
    int32_t ref = 0;
    std::string storeName;
    uint8_t unitNumber = 0;
    std::string unitName, deviceName, deviceModel;
    int32_t nodetype = 0;
    uint8_t addr = 0;
    // The underscore is needed because class is a keyword.
    std::string class_, name;
    uint8_t standing = 0;
    std::string action;
    uint8_t acked_clearable = 0;
    std::string setting, reserved1;
    uint8_t acknowledgement_no = 0;
    std::string acknowledgement;
    DateTextBlock epoch_text, epoch_cleared_text;
    std::string reserved2, severity, storeId1, storeId2;
    int32_t xmitNum = 0, routingAction = 0;
    uint8_t active_state = 0, acked_state = 0, cleared_state = 0;
    DateTextBlock epoch_text2, epoch_acked_text;
    int32_t epoch_acked = 0;
    std::string reserved3;
    int32_t epoch = 0, epoch_cleared = 0;
    std::string ipAddr;
    // Six raw bytes, not text. IAlarmCallback::IsPeerOfDocument passes them to IsPeerOfUnit to
    // check the sender against the unit named.
    uint8_t macAddr[6] = {};
    DateTextBlock epoch_inactive_text;
    int32_t epoch_inactive = 0, listed_as = 0;
    std::string ackUserAcct, clearUserAcct;
    int32_t detail_error = 0;
    std::string addr_text, value;
    int32_t name_id = 0;
};

// One layout for more than one command type, hence the type in the constructor. It also presets
// the reserved date, so that this holds zeros as text from the start.
class AcknowledgeAlarmsCommand : public ICommand {
public:
    AcknowledgeAlarmsCommand(int32_t type) : type_(type) { PresetDateText(reserved_date); }
    char action[20] = {};
    char reserved1[35] = {};
    // Not packed, so there is padding: the two texts before take 55 bytes and ref lies at kTable +
    // 56.
    int32_t ref = 0;
    uint8_t reserved2 = 0, reserved3 = 0;
    DateTextBlock reserved_date;
    std::string reserved_texts[4];
    uint8_t reserved_mac[6];
    int32_t auth = 0;
    char user[33] = {};
    int32_t user_auth_error = 0, not_clearable = 0;
    char password[33] = {};
    void* Execute(ICommand*, char*) override;
    int32_t Type() const override { return type_; }
private:
    // Kept behind the public fields so that it moves none of them.
    int32_t type_;
};
#pragma pack(push, 1)
// Packed, so the numbers lie at odd places: ref follows the 15 bytes of status at kTable + 15, and
// error comes at kTable + 279. Read them through the object and not through a plain int pointer,
// which expects alignment.
class AcknowledgeAlarmsResponse {
public:
    virtual ~AcknowledgeAlarmsResponse() = default;
    char status[15] = {};
    int32_t ref = 0;
    char error_text[260] = {};
    int32_t error = 0, comm_failed = 0;
};
// Receipt text for a pushed alarm: writes into out (room for 260 bytes).
void BuildAlarmReceipt(ICommand* command, char* out);

class ReadGenericAlarmsCommand : public ICommand {
public:
    char action[100];
    int32_t node = 0, nodetype = 0, index = 0, count = 0;
    void* Execute(ICommand*, char*) override;
    int32_t Type() const override { return ReadGenericAlarms; }
};
#pragma pack(pop)
// The texts and the ids are two separate lists, and nothing in the class keeps them or count at
// the same length.
class ReadGenericAlarmsResponse {
public:
    virtual ~ReadGenericAlarmsResponse() = default;
    std::list<std::string> alarms;
    int32_t count = 0;
    std::list<int16_t> alarm_ids;
};

// One relay together with the input that belongs to it; each side has its address as text and also
// as node, mod and point.
class ReadAlarmRelays_Data {
public:
    virtual ~ReadAlarmRelays_Data() = default;
    int32_t host = 0;
    std::string name;
    int32_t number = 0, reserved = 0;
    std::string relay_addr;
    int32_t relay_node = 0, relay_mod = 0, relay_point = 0;
    std::string relay_value;
    int32_t relay_nodetype = 0;
    std::string input_addr;
    int32_t input_node = 0, input_mod = 0, input_point = 0;
    std::string input_value;
    int32_t input_nodetype = 0;
};
#pragma pack(push, 1)
class ReadAlarmRelaysCommand : public ICommand {
public:
    char action[255] = {};
    void* Execute(ICommand*, char*) override;
    int32_t Type() const override { return ReadAlarmRelays; }
};
#pragma pack(pop)
class ReadAlarmRelaysResponse {
public:
    virtual ~ReadAlarmRelaysResponse() = default;
    std::list<ReadAlarmRelays_Data> relays;
    int32_t count = 0;
};

#pragma pack(push, 1)
// node comes before nodetype here, the reverse of SetInhibitCommand and WriteValCommand. Behind
// 255 bytes of action, node lies at kTable + 255.
class ReadDeviceAlarmsCommand : public ICommand {
public:
    char action[255];
    int32_t node, nodetype, mod, point;
    void* Execute(ICommand*, char*) override;
    int32_t Type() const override { return ReadDeviceAlarms; }
};

// ---- history ----
class HistoryCommandBase : public ICommand {
public:
    // These two come after the methods of ICommand in the table, and only the history commands
    // have them. Both have a default implementation, so a derived command need not replace them.
    virtual Transport::HTTPConnection* ReadRecords(char* host);
    virtual void Finish();
};
class ReadHistoryConfigCommand : public HistoryCommandBase {
public:
    // 20 bytes of action put start_point at kTable + 20, which is checked at the end of the file.
    char action[20] = {};
    int32_t start_point = 0;
    void* Execute(ICommand*, char*) override;
    int32_t Type() const override { return ReadHistoryConfig; }
};
#pragma pack(pop)
class ReadHistoryConfigResponse {
public:
    virtual ~ReadHistoryConfigResponse() = default;
    std::list<HistoryCfgRecord> records;
    int32_t total_list = 0, total_points = 0, unit_addr = 0;
    std::string unit_name;
    int32_t timezone = 0, daylightsavings = 0, current_secs = 0;
};
#pragma pack(push, 1)
class ReadHistoryCommand : public HistoryCommandBase {
public:
    // The caller words keep their places although they have no telling name: four of them put
    // hist_index at kTable + 16. Removing one would shift every field behind it.
    int32_t caller_word1 = 0, caller_word2 = 0, caller_word3 = 0, caller_word4 = 0;
    int32_t hist_index = 0, cid = 0, vid = 0, caller_word5 = 0, sample_rate = 0;
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int32_t caller_word6 = 0;
    // Two bytes only, so action follows at kTable + 66. With 20 + 20 + 5 bytes of text the object
    // ends at kTable + 111.
    int16_t caller_half = 0;
    char action[20] = {};
    char reserved1[20] = {};
    char reserved2[5] = {};
    void* Execute(ICommand*, char*) override;
    int32_t Type() const override { return ReadHistory; }
};
#pragma pack(pop)
// The values carry no time of their own; the response has only the start, the stop and the sample
// rates for the whole series. The stop time is held both as calendar fields and as stop_epoch.
class ReadHistoryResponse {
public:
    virtual ~ReadHistoryResponse() = default;
    int32_t real_sample_rate = 0, actual_sample_rate = 0;
    int32_t reserved1[6] = {};
    int32_t start_epoch = 0;
    std::string reserved2, name;
    std::list<float> values;
    std::string reserved3;
    int32_t reserved4[2] = {};
    int32_t daylightsavings = 0, total_number = 0;
    int32_t stop_year = 0, stop_month = 0, stop_day = 0, stop_hour = 0, stop_minute = 0, stop_second = 0;
    int32_t stop_epoch = 0;
};
#pragma pack(push, 1)
class StartHistoryCommand : public ICommand {
public:
    char action[20] = {};
    int32_t hist_index = 0, start_epoch = 0, stop_epoch = 0;
    void* Execute(ICommand*, char*) override;
    int32_t Type() const override { return StartHistory; }
};
// query_id names the started query; ReadQueryStatusCommand and AbortQueryCommand each take such a
// number.
class StartHistoryResponse {
public:
    virtual ~StartHistoryResponse() = default;
    int32_t reserved = 0, query_id = 0;
};
class ReadQueryStatusCommand : public ICommand {
public:
    char action[20] = {};
    int32_t query_id = 0;
    void* Execute(ICommand*, char*) override;
    int32_t Type() const override { return ReadQueryStatus; }
};
class ReadQueryStatusResponse {
public:
    virtual ~ReadQueryStatusResponse() = default;
    int32_t actual_sample_rate = 0, reserved = 0;
};
// Same layout as ReadQueryStatusCommand, with query_id at kTable + 20. Only Type and Execute tell
// the two apart.
class AbortQueryCommand : public ICommand {
public:
    char action[20] = {};
    int32_t query_id = 0;
    void* Execute(ICommand*, char*) override;
    int32_t Type() const override { return AbortQuery; }
};
class AbortQueryResponse {
public:
    virtual ~AbortQueryResponse() = default;
    int32_t value = 0;
};
#pragma pack(pop)

// ---- schedules and holidays ----
class ReadScheduleSummary : public ICommand {
public:
    char action[20] = {};
    int32_t reserved1 = 0, reserved2 = 0;
    // Preset with one blank, not empty, so a test with empty() does not find them unset.
    std::string reserved3 = " ", reserved4 = " ";
    void* Execute(ICommand*, char*) override;
    int32_t Type() const override { return ReadScheduleSummaryType; }
};
class ReadSchedule_Data {
public:
    virtual ~ReadSchedule_Data() = default;
    int32_t id = 0;
    std::string desc, status;
};
// The records belong to the response's user, who destroys each one; the
// response's destructor frees only the list.
class ReadScheduleSummaryResponse {
public:
    virtual ~ReadScheduleSummaryResponse() = default;
    int32_t sch_count = 0;
    std::list<ReadSchedule_Data*> schedules;
};
#pragma pack(push, 1)
// Named without Command at the end, as ReadScheduleSummary and ReadMonitorDetail are; it is a
// command all the same, and ReadScheduleDetailResponse is its answer.
class ReadScheduleDetail : public ICommand {
public:
    char action[20] = {};
    int32_t id = 0;
    void* Execute(ICommand*, char*) override;
    int32_t Type() const override { return ReadScheduleDetailType; }
};
#pragma pack(pop)
class ReadSch_Data {
public:
    virtual ~ReadSch_Data() = default;
    std::string reserved, type;
    // Cleared to zero bytes, so both read as empty texts until they are filled, not as "00".
    DateTextBlock on_time = {}, off_time = {};
    std::string weekdays, holidays;
};
class ReadScheduleDetailResponse {
public:
    virtual ~ReadScheduleDetailResponse() = default;
    // The entries are held by value and go with the response, unlike the pointers in
    // ReadScheduleSummaryResponse.
    std::list<ReadSch_Data> entries;
    uint8_t reserved[20] = {};
    int32_t id = 0;
    std::string desc, usage;
    int16_t stagger = 0, enable = 0;
    DateTextBlock def_start_time = {};
    int32_t def_interval = 0;
    std::string status;
    int32_t sch_number = 0;
    int16_t schedType = 0;
};
#pragma pack(push, 1)
class ReadHolidaysCommand : public ICommand {
public:
    char action[20] = {};
    void* Execute(ICommand*, char*) override;
    int32_t Type() const override { return ReadHolidays; }
};
#pragma pack(pop)
// A holiday as read has full date blocks for start and end; WriteHolidayCommand takes day, month
// and hours as separate two-digit texts instead.
class ReadHolidays_Data {
public:
    virtual ~ReadHolidays_Data() = default;
    int32_t id = 0;
    std::string desc;
    DateTextBlock start = {}, end = {};
};
class ReadHolidaysResponse {
public:
    virtual ~ReadHolidaysResponse() = default;
    std::list<ReadHolidays_Data> holidays;
    int32_t holiday_count = 0;
};
#pragma pack(push, 1)
class WriteHolidayCommand : public ICommand {
public:
    char action[20];
    char desc[20];
    int32_t id;
    // Day comes before month, the reverse of DateTextBlock, so a block cannot be copied over these
    // fields. Eight texts of 3 bytes run from kTable + 44 to kTable + 68.
    char start_day[3], start_month[3], end_day[3], end_month[3];
    char open_hour[3], open_minute[3], close_hour[3], close_minute[3];
    // The layout relies on a WCHAR of two bytes: 33 of them take 66, so password lies at 68 + 66 =
    // 134 and auth at 200 behind the table pointer. The text may have 32 characters.
    WCHAR user[33];
    WCHAR password[33];
    char auth[10];
    void* Execute(ICommand*, char*) override;
    int32_t Type() const override { return WriteHoliday; }
};
class WriteHolidayResponse {
public:
    virtual ~WriteHolidayResponse() = default;
    int32_t status = 1;
};
// One on/off entry of a WriteTimeScheduleCommand. It derives from ICommand and so has a table
// pointer in front, which the offsets checked below count on.
class WriteSch_Data : public ICommand {
public:
    WriteSch_Data() { std::memset(&on_time, 0, sizeof on_time); }
    DateTextBlock on_time;
    DateTextBlock off_time;
    char weekdays[10] = {};
    char holidays[10] = {};
    // An entry is not sent by itself; it only travels in the entries of WriteTimeScheduleCommand,
    // so there is no response to return.
    void* Execute(ICommand*, char*) override { return nullptr; }
    int32_t Type() const override { return WriteSchData; }
};
#pragma pack(pop)
class WriteTimeScheduleCommand : public ICommand {
public:
    // Plain pointers: destroying the command frees the list but not the entries, which must be
    // destroyed separately.
    std::list<WriteSch_Data*> entries;
    uint8_t reserved[20] = {};
    int32_t sch_number = 0;
    int32_t id = 0;
    // Here auth stands between user and password, while WriteHolidayCommand has it last.
    WCHAR user[33] = {};
    char auth[10] = {};
    WCHAR password[33] = {};
    void* Execute(ICommand*, char*) override;
    int32_t Type() const override { return WriteTimeSchedule; }
};

// ---- monitor points ----
class ReadMonitorSummaryCommand : public ICommand {
public:
    // A string and not a fixed array, so its length is not limited here, and the class is left
    // unpacked.
    std::string action;
    void* Execute(ICommand*, char*) override;
    int32_t Type() const override { return ReadMonitorSummary; }
};
class ReadMonitorSummary_Data {
public:
    virtual ~ReadMonitorSummary_Data() = default;
    std::string name, type;
    int32_t nodetype = 0, node = 0, mod = 0, point = 0, monitor_index = 0;
};
// The inputs are held by value; input_count and monitor_count are separate numbers, not derived
// from the list.
class ReadMonitorSummaryResponse {
public:
    virtual ~ReadMonitorSummaryResponse() = default;
    std::list<ReadMonitorSummary_Data> inputs;
    int32_t input_count = 0, monitor_count = 0;
    std::string unit_name, software;
};
// One monitor point in four groups, recognisable by the prefix: temp, dig, def and clean. Each has
// a name, a value and a status code, followed by its limits, durations or delays with their units
// as text.
class ReadMonitorDetail_Data {
public:
    virtual ~ReadMonitorDetail_Data() = default;
    int32_t value_mask[2] = {};
    std::string temp_name;
    float temp_value = 0;
    std::string temp_value_units;
    int32_t temp_value_statcode = 0;
    float temp_alm_state = 0;
    // The limits are double here but float in SetMonitorPointCommand, so a limit that is read and
    // written back is rounded to float on the way.
    double almhi_limit = 0;
    std::string almhi_limit_units;
    int32_t almhi_dur = 0;
    std::string almhi_dur_units;
    double almlo_limit = 0;
    std::string almlo_limit_units;
    int32_t almlo_dur = 0;
    std::string almlo_dur_units;
    int32_t inhibit = 0;
    std::string dig_name;
    // Starts at -1, as clean_value does, while temp_value and def_value start at 0.
    float dig_value = -1;
    int32_t dig_value_statcode = 0;
    float dig_alm_state = 0;
    int32_t dig_alm_cond = 0, dig_alm_dur = 0;
    std::string dig_alm_dur_units, def_name;
    float def_value = 0;
    int32_t def_value_statcode = 0;
    float def_alm_state = 0;
    int32_t def_alm_cond = 0, def_alm_dur = 0;
    std::string def_alm_dur_units;
    int32_t defrost_delay = 0;
    std::string defrost_delay_units, clean_name;
    float clean_value = -1;
    int32_t clean_value_statcode = 0, clean_delay = 0;
    std::string clean_delay_units;
    uint16_t status = 0;
};
class ReadMonitorDetail : public ICommand {
public:
    // A single item and a list stand side by side. Each item has a host of its own besides the
    // command's.
    MonitorItem item;
    std::list<MonitorItem> items;
    std::string action;
    char host[41] = {};
    void* Execute(ICommand*, char*) override;
    void* ExecuteFor(ICommand*, char*, int32_t) override;
    int32_t Type() const override { return ReadMonitorDetailType; }
};
class ReadMonitorDetailResponse {
public:
    // Defined outside the class, as the list holds plain pointers that the list itself does not
    // free. Look at its body before destroying a record elsewhere.
    virtual ~ReadMonitorDetailResponse();
    std::list<ReadMonitorDetail_Data*> records;
    int32_t count = 0;
};
class SetInhibitCommand : public ICommand {
public:
    char action[20] = {};
    int32_t nodetype = 0, node = 0, mod = 0, point = 0, operation = 0;
    std::string reserved1, reserved2;
    std::string auth, user, reserved3;
    void* Execute(ICommand*, char*) override;
    int32_t Type() const override { return SetInhibit; }
};
#pragma pack(push, 1)
class SetInhibitResponse {
public:
    virtual ~SetInhibitResponse() = default;
    int32_t result = 0, operation_ok = 0;
};
#pragma pack(pop)
// The settings of all groups share one command, with setting_kind beside them. Limits are float,
// durations and delays whole numbers.
class SetMonitorPointCommand : public ICommand {
public:
    std::string action;
    char reserved1[41] = {};
    std::string reserved2, password, auth, user;
    int32_t reserved3 = 0;
    int32_t node = 0, mod = 0, point = 0;
    std::string reserved4;
    int32_t reserved5 = 0;
    std::string reserved6;
    float almhi_limit = 0;
    int32_t almhi_dur = 0;
    float almlo_limit = 0;
    int32_t almlo_dur = 0;
    std::string reserved7;
    int32_t dig_alm_cond = 0, dig_alm_dur = 0;
    std::string reserved8;
    int32_t def_alm_cond = 0, def_alm_dur = 0, def_delay = 0;
    std::string reserved9;
    int32_t clean_delay = 0;
    // Starts at -1, so a command whose kind was not set differs from one of kind 0.
    int32_t setting_kind = -1;
    void* Execute(ICommand*, char*) override;
    int32_t Type() const override { return SetMonitorPoint; }
};
class SetMonitorPointResponse {
public:
    virtual ~SetMonitorPointResponse() = default;
    std::string reserved;
    int32_t delay_units = 0;
    float almhi_limit = 0;
    int32_t almhi_dur = 0;
    float almlo_limit = 0;
    int32_t almlo_dur = 0, dig_alm_cond = 0, dig_alm_dur = 0, def_alm_cond = 0, def_alm_dur = 0,
            def_delay = 0, clean_delay = 0;
    // Both start at -1: a response that was not filled in does not show error_code 0.
    int32_t setting_kind = -1, error_code = -1;
};

// ---- devices, units, clock ----
#pragma pack(push, 1)
class ReadDevicesCommand : public ICommand {
public:
    char action[20] = {};
    void* Execute(ICommand*, char*) override;
    int32_t Type() const override { return ReadDevices; }
};
#pragma pack(pop)
// The address is given as text in addr and as numbers in node, mod and point. device_id has its
// counterpart in ReadParamInfoCommand and ReadMenuGroupsCommand, which ask about one device.
class ReadDevices_Data {
public:
    virtual ~ReadDevices_Data() = default;
    std::string name, device_id, type;
    int32_t host = 0, filext = 0, nodetype = 0;
    std::string addr;
    int32_t node = 0, mod = 0, point = 0, multi = 0, sect = 0;
};
class ReadDevicesResponse {
public:
    virtual ~ReadDevicesResponse() = default;
    std::string unit_name, software;
    std::list<ReadDevices_Data> devices;
    int32_t total = 0;
};
#pragma pack(push, 1)
class ReadUnitsCommand : public ICommand {
public:
    char action[20] = {};
    void* Execute(ICommand*, char*) override;
    int32_t Type() const override { return ReadUnits; }
};
// The address is a char array here, unlike the six raw bytes of AlarmDetailResponse. Packed, the
// single byte behind it ends the object at kTable + 21.
class ReadUnitsResponse {
public:
    virtual ~ReadUnitsResponse() = default;
    char macAddr[20] = {};
    uint8_t software_type = 0;
};
class ReadDateTimeCommand : public ICommand {
public:
    char action[255] = {};
    void* Execute(ICommand*, char*) override;
    int32_t Type() const override { return ReadDateTime; }
};
// Nine words, so epoch, the last, lies at kTable + 32. The clock is given as calendar fields and
// as epoch.
class ReadDateTimeResponse {
public:
    virtual ~ReadDateTimeResponse() = default;
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, timezone = 0,
            daylightsavings = 0, epoch = 0;
};
#pragma pack(pop)

// ---- parameter descriptions ----
class ReadParamInfoCommand : public ICommand {
public:
    char action[20] = {};
    std::string device_id;
    uint8_t num_only = 0;
    void* Execute(ICommand*, char*) override;
    int32_t Type() const override { return ReadParamInfo; }
};
class ReadParamInfo_Data {
public:
    virtual ~ReadParamInfo_Data() = default;
    std::string dyn_list_name, tag, unit;
    int32_t cid = 0, vid = 0;
    std::string name;
    // The underscore is needed because default is a keyword.
    float min = 0, max = 0, default_ = 0;
    int32_t group = 0, exp = 0;
    // type starts as "F" while the other texts start empty.
    std::string rw, meas, setting, type = "F";
};
class ReadParamInfoResponse {
public:
    virtual ~ReadParamInfoResponse() = default;
    std::list<ReadParamInfo_Data> parms;
    int32_t count = 0;
};
class ReadMenuGroupsCommand : public ICommand {
public:
    char action[20] = {};
    std::string device_id;
    void* Execute(ICommand*, char*) override;
    int32_t Type() const override { return ReadMenuGroups; }
};
class ReadMenuGroups_Data {
public:
    virtual ~ReadMenuGroups_Data() = default;
    int32_t number = 0;
    std::string text = " ";
};
class ReadMenuGroupsResponse {
public:
    virtual ~ReadMenuGroupsResponse() = default;
    std::list<ReadMenuGroups_Data> groups;
    int32_t count = 0;
};

// ---- values ----
class ReadValCommand : public ICommand {
public:
    // A single point and a list of points stand side by side, as in ReadIOValueCommand and
    // ReadMetersCommand. The point is a packed record of 69 bytes, but the list behind it is
    // aligned again because this class is not packed.
    ReadValPoint point;
    std::list<ReadValPoint> points;
    char action[20] = {};
    char host[41] = {};
    uint8_t num_only = 0;
    void* Execute(ICommand*, char*) override;
    void* ExecuteFor(ICommand*, char*, int32_t) override;
    int32_t Type() const override { return ReadVal; }
};
// Each value repeats the address it was read from, so an answer can be matched to its point
// without relying on the order.
class ReadVal_Data {
public:
    virtual ~ReadVal_Data() = default;
    // statcode starts at 2, not 0. value starts at 0, which may also be a real reading, so value
    // alone does not show whether the entry was filled.
    int32_t nodetype = 0, node = 0, cid = 0, vid = 0, statcode = 2;
    std::string display, name;
    float value = 0;
};
class ReadValResponse {
public:
    virtual ~ReadValResponse() = default;
    std::list<ReadVal_Data> values;
};
// The address is the same four numbers as in ReadVal_Data: nodetype, node, cid and vid. set is the
// new value, as float.
class WriteValCommand : public ICommand {
public:
    std::string auth, acct;
    char action[20] = {};
    int32_t nodetype = 0, node = 0, cid = 0, vid = 0;
    float set = 0;
    std::string password;
    void* Execute(ICommand*, char*) override;
    int32_t Type() const override { return WriteVal; }
};
#pragma pack(push, 1)
class WriteValResponse {
public:
    virtual ~WriteValResponse() = default;
    int32_t status = 0;
};

// ---- inputs, outputs, meters ----
class ReadIOCommand : public ICommand {
public:
    char action[20] = {};
    void* Execute(ICommand*, char*) override;
    int32_t Type() const override { return ReadIO; }
};
#pragma pack(pop)
// Describes a point without its value; the values are read with ReadIOValueCommand, whose IOPoint
// takes the same node, mod and point in another order.
class ReadIO_Data {
public:
    virtual ~ReadIO_Data() = default;
    int32_t host = 0, legacy = 0;
    std::string name, address;
    int32_t node = 0, mod = 0, point = 0;
};
class ReadIOResponse {
public:
    virtual ~ReadIOResponse() = default;
    int32_t count = 0;
    std::list<ReadIO_Data> points;
    int32_t kind = 0;
};
class ReadIOValueCommand : public ICommand {
public:
    IOPoint point;
    char host[41] = {};
    std::list<IOPoint> points;
    char action[20] = {};
    void* Execute(ICommand*, char*) override;
    void* ExecuteFor(ICommand*, char*, int32_t) override;
    int32_t Type() const override { return ReadIOValue; }
    // I/O kind 19..22 of the action, 0 when it is none of the four.
    int32_t IOKind() const;
};
// Bare numbers without an address: only the position in the list can tie a value to a point, so
// entries may not be dropped or reordered.
class ReadIOValueResponse {
public:
    virtual ~ReadIOValueResponse() = default;
    std::list<float> values;
};
#pragma pack(push, 1)
// Same fields as WDigiOpInput_Info but a type of its own, so a relay cannot be put into the list
// of inputs by mistake.
class WDigiOpRelay_Info {
public:
    virtual ~WDigiOpRelay_Info() = default;
    int32_t node = 0, mod = 0, point = 0, op_mode = 0;
};
class WDigiOpInput_Info {
public:
    virtual ~WDigiOpInput_Info() = default;
    int32_t node = 0, mod = 0, point = 0, op_mode = 0;
};
#pragma pack(pop)
class WriteDigiOpCommand : public ICommand {
public:
    // The command's destructor does not free what these pointers refer to. The two counts do not
    // follow the lists: after adding an entry they keep their value until they are set.
    std::list<WDigiOpRelay_Info*> relays;
    std::list<WDigiOpInput_Info*> inputs;
    int32_t relay_count = 0, input_count = 0;
    char action[20] = {};
    void* Execute(ICommand*, char*) override;
    int32_t Type() const override { return WriteDigiOp; }
};
// Relays and inputs are answered in separate lists, held by value; each result has its own error
// and text.
class WriteDigiOpResponse {
public:
    virtual ~WriteDigiOpResponse() = default;
    std::list<DigiOpResult> relays, inputs;
    int32_t relay_count = 0, input_count = 0;
};
class ReadMeters_Data {
public:
    // The six date blocks have no initialiser in the class, so their starting contents are up to
    // this constructor.
    ReadMeters_Data();
    virtual ~ReadMeters_Data() = default;
    std::string name;
    float kwh = 0, kw = 0, pk = 0;
    // Date and time of one moment are in two separate blocks, each with all six fields, and
    // pk_epoch stands beside them as a number.
    DateText pk_date, pk_tm;
    int32_t pk_epoch = 0;
    DateText pk_reset_date, pk_reset_tm;
    int32_t pk_reset_epoch = 0;
    DateText kwh_reset_date, kwh_reset_tm;
    int32_t kwh_reset_epoch = 0;
};
class ReadMetersCommand : public ICommand {
public:
    MeterPoint meter;
    std::list<MeterPoint> meters;
    std::string action;
    char host[41] = {};
    void* Execute(ICommand*, char*) override;
    void* ExecuteFor(ICommand*, char*, int32_t) override;
    int32_t Type() const override { return ReadMeters; }
};
class ReadMetersResponse {
public:
    // Not defaulted, as in ReadMonitorDetailResponse: the list holds pointers, and the body
    // decides what becomes of them.
    virtual ~ReadMetersResponse();
    std::list<ReadMeters_Data*> meters;
    int32_t count = 0;
};

}  // namespace ulk

// Layouts of the packed records the callers write and read by position: in
// the order of their fields, after the table pointer.
namespace ulk::layout {
// 8 on a 64-bit platform and 4 on a 32-bit one. The checks below add to it, so they hold for both.
constexpr size_t kTable = sizeof(void*);
}  // namespace ulk::layout
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The classes have virtual methods, for which offsetof is only conditionally supported and GCC
// warns; hence the builtin and the warning switched off for this part alone. The macro is removed
// again below.
#define ULK_AT(T, f) __builtin_offsetof(T, f)
namespace ulk::layout {
static_assert(sizeof(MeterPoint) == 16);
// history
static_assert(ULK_AT(ReadHistoryConfigCommand, start_point) == kTable + 20);
static_assert(sizeof(ReadHistoryConfigCommand) == kTable + 24);
// Each check pins the field behind a run of others, so a changed length in between shows up. A
// failing check means that callers who go by position would read the wrong bytes.
static_assert(ULK_AT(ReadHistoryCommand, hist_index) == kTable + 16);
static_assert(ULK_AT(ReadHistoryCommand, sample_rate) == kTable + 32);
static_assert(ULK_AT(ReadHistoryCommand, year) == kTable + 36);
static_assert(ULK_AT(ReadHistoryCommand, caller_half) == kTable + 64);
static_assert(ULK_AT(ReadHistoryCommand, action) == kTable + 66);
static_assert(sizeof(ReadHistoryCommand) == kTable + 111);
static_assert(ULK_AT(StartHistoryCommand, hist_index) == kTable + 20 && sizeof(StartHistoryCommand) == kTable + 32);
static_assert(ULK_AT(ReadQueryStatusCommand, query_id) == kTable + 20);
static_assert(ULK_AT(AbortQueryCommand, query_id) == kTable + 20);
static_assert(ULK_AT(StartHistoryResponse, query_id) == kTable + 4);
// schedules and holidays
static_assert(ULK_AT(ReadScheduleDetail, id) == kTable + 20);
static_assert(ULK_AT(WriteHolidayCommand, id) == kTable + 40);
static_assert(ULK_AT(WriteHolidayCommand, close_minute) == kTable + 65);
static_assert(ULK_AT(WriteHolidayCommand, user) == kTable + 68);
static_assert(ULK_AT(WriteHolidayCommand, password) == kTable + 134);
static_assert(ULK_AT(WriteHolidayCommand, auth) == kTable + 200);
static_assert(sizeof(WriteHolidayCommand) == kTable + 210);
// Two date blocks of 20 bytes put weekdays at 40; two texts of 10 bytes then end the entry at 60.
static_assert(ULK_AT(WriteSch_Data, weekdays) == kTable + 40 && sizeof(WriteSch_Data) == kTable + 60);
// devices, units, clock
static_assert(ULK_AT(ReadUnitsResponse, software_type) == kTable + 20 && sizeof(ReadUnitsResponse) == kTable + 21);
static_assert(sizeof(ReadDateTimeCommand) == kTable + 255);
static_assert(ULK_AT(ReadDateTimeResponse, epoch) == kTable + 32 && sizeof(ReadDateTimeResponse) == kTable + 36);
}  // namespace ulk::layout
#undef ULK_AT
#pragma GCC diagnostic pop

