// Writes to system-manager units for the controller parameter program: each
// reads the point first where the unit allows it, then writes, and answers
// the caller's window once.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "LiveState.h"
#include "SCCommands.h"
#include "SCPointWrites.h"
#include "SqlText.h"
#include "ZR32.h"
#include "ZRCDES.h"

namespace zr32::sclink {
namespace {

using ulk::ReadMonitorDetail_Data;

struct KindRow {
    MonitorKind kind;
    float (*value)(const ReadMonitorDetail_Data&);
};

// The kinds 1 to 19: parameter offset, node type, enable bit, element of
// a set_monitor_point, value of a monitor-detail record.
const KindRow kKinds[20] = {
    {{0, 0xFFFF, -1, nullptr}, nullptr},
    {{0, 0, 9, nullptr}, [](const ReadMonitorDetail_Data& d) { return d.def_value; }},
    {{0, 2, 0, nullptr}, [](const ReadMonitorDetail_Data& d) { return d.temp_value; }},
    {{0, 0, 6, nullptr}, [](const ReadMonitorDetail_Data& d) { return d.dig_value; }},
    {{0, 0, 14, nullptr}, [](const ReadMonitorDetail_Data& d) { return d.clean_value; }},
    {{1000, 2, 1, nullptr}, [](const ReadMonitorDetail_Data& d) { return d.temp_alm_state; }},
    {{1000, 0, 10, nullptr}, [](const ReadMonitorDetail_Data& d) { return d.def_alm_state; }},
    {{1000, 0, 6, nullptr}, [](const ReadMonitorDetail_Data& d) { return d.dig_alm_state; }},
    {{2000, 2, 2, "almhi_limit"}, [](const ReadMonitorDetail_Data& d) { return static_cast<float>(d.almhi_limit); }},
    {{3000, 2, 3, "almhi_dur"}, [](const ReadMonitorDetail_Data& d) { return static_cast<float>(d.almhi_dur); }},
    {{4000, 2, 4, "almlo_limit"}, [](const ReadMonitorDetail_Data& d) { return static_cast<float>(d.almlo_limit); }},
    {{5000, 2, 5, "almlo_dur"}, [](const ReadMonitorDetail_Data& d) { return static_cast<float>(d.almlo_dur); }},
    {{2000, 0, 11, "def_alm_cond"}, [](const ReadMonitorDetail_Data& d) { return static_cast<float>(d.def_alm_cond); }},
    {{3000, 0, 12, "def_alm_dur"}, [](const ReadMonitorDetail_Data& d) { return static_cast<float>(d.def_alm_dur); }},
    {{4000, 0, 13, "def_delay"}, [](const ReadMonitorDetail_Data& d) { return static_cast<float>(d.defrost_delay); }},
    {{2000, 0, 7, "dig_alm_cond"}, [](const ReadMonitorDetail_Data& d) { return static_cast<float>(d.dig_alm_cond); }},
    {{3000, 0, 8, "dig_alm_dur"}, [](const ReadMonitorDetail_Data& d) { return static_cast<float>(d.dig_alm_dur); }},
    {{1000, 0, 15, "clean_delay"}, [](const ReadMonitorDetail_Data& d) { return static_cast<float>(d.clean_delay); }},
    {{6000, 2, 16, nullptr}, [](const ReadMonitorDetail_Data& d) { return static_cast<float>(d.inhibit); }},
    {{7000, 2, 16, nullptr}, [](const ReadMonitorDetail_Data& d) { return d.inhibit == 0 ? 1.0f : 0.0f; }},
};

const KindRow& RowOf(int kind) {
    const int k = kind & 0xFF;
    return k >= 1 && k <= 19 ? kKinds[k] : kKinds[0];
}

void Answer(HWND window, unsigned code) { PostHalves(window, WM_SVC_ANSWER, 0, code, kWriteAnswer); }

std::string Decimal(int32_t n) { return std::to_string(n); }

bool ModernSoftware(int32_t softwareType) {
    const int t = softwareType & 0xFF;
    return t == 2 || t == 3;
}

// The monitor point read before a write: none when the unit did not answer.
Owned<ulk::ReadMonitorDetailResponse> ReadMonitorPoint(const char* host, int32_t nodeType, int32_t node,
                                                       int32_t module, int32_t point) {
    Owned<ulk::ReadMonitorDetail> read(MakeCommand<ulk::ReadMonitorDetail>(ulk::ReadMonitorDetailType));
    if (!read) return nullptr;
    read->action = "read_monitor_detail";
    read->item = MonitorItem{};
    read->item.nodetype = nodeType;
    read->item.node = node;
    read->item.mod = module;
    read->item.point = point;
    read->items.push_back(read->item);
    return Run<ulk::ReadMonitorDetailResponse>(read.get(), host);
}

// Reads the monitor point before a write: false when the write must not go
// on (answered 0 without an answer from the unit, 11113 when the point
// carries no values, not at all when the unit sent no record).
bool MayWrite(HWND window, const char* host, int32_t nodeType, int32_t node, int32_t module, int32_t point) {
    auto response = ReadMonitorPoint(host, nodeType, node, module, point);
    if (!response) {
        Answer(window, kWriteNoAnswer);
        return false;
    }
    if (response->records.empty()) return false;
    const ReadMonitorDetail_Data* first = response->records.front();
    if (first && first->status == 14) {
        Answer(window, kWriteNotPossible);
        return false;
    }
    return true;
}

}  // namespace

const MonitorKind& MonitorKindOf(int kind) { return RowOf(kind).kind; }

bool MonitorValueEnabled(const ReadMonitorDetail_Data& record, int kind) {
    const int bit = RowOf(kind).kind.enableBit;
    return bit >= 0 && (static_cast<uint32_t>(record.value_mask[0]) >> bit & 1u) != 0;
}

float MonitorValue(const ReadMonitorDetail_Data& record, int kind) {
    const KindRow& row = RowOf(kind);
    return row.value ? row.value(record) : kNoValue;
}

}  // namespace zr32::sclink

using namespace zr32::sclink;

extern "C" uint16_t ProcessOffsetForMonitorParameter(int kind) { return MonitorKindOf(kind).offset; }
extern "C" uint16_t ProcessMonitorPointNodeType(int kind) { return MonitorKindOf(kind).nodeType; }

extern "C" void ZRSCChangeSetupPoints(HWND window, int32_t nodeType, int32_t node, int32_t cid, int32_t vid,
                                      float value, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                      int32_t, int32_t, const char* host, const char* account,
                                      int32_t authorization, int32_t softwareType, const char* password) {
    zr32::live::SetTargetWindow(window);
    // A point for which the unit reports no valid value is not written.
    if (Owned<ulk::ReadValCommand> read{MakeCommand<ulk::ReadValCommand>(ulk::ReadVal)}) {
        SetText(read->action, "read_val");
        read->num_only = 1;
        read->point = ReadValPoint{};
        read->point.nodetype = nodeType;
        read->point.node = node;
        read->point.cid = cid;
        read->point.vid = vid;
        read->point.format = 250;
        read->points.push_back(read->point);
        auto response = Run<ulk::ReadValResponse>(read.get(), host);
        if (response && !response->values.empty() && response->values.front().statcode == 1) {
            Answer(window, kWriteOffline);
            return;
        }
    }
    Owned<ulk::WriteValCommand> write{MakeCommand<ulk::WriteValCommand>(ulk::WriteVal)};
    if (!write) return;
    SetText(write->action, "write_val");
    write->nodetype = nodeType;
    write->node = node;
    write->cid = cid;
    write->vid = vid;
    write->set = value;
    write->auth = Decimal(authorization);
    write->acct = account ? account : "";
    write->password = ModernSoftware(softwareType) ? (password ? password : "") : Decimal(authorization);
    auto response = Run<ulk::WriteValResponse>(write.get(), host);
    Answer(window, !response ? kWriteNoAnswer : response->status != 0 ? kWriteAuthorization : kWriteDone);
}

void ZRSCChangeSetupPoints(HWND window, int32_t nodeType, int32_t node, int32_t cid, int32_t vid, float value,
                           int32_t unused1, int32_t valueType, const char*, int32_t unused3, int32_t unused4,
                           int32_t unused5, int32_t unused6, int32_t unused7, int32_t unused8, const char* host,
                           const char* account, int32_t authorization, int32_t softwareType, const char* password) {
    ZRSCChangeSetupPoints(window, nodeType, node, cid, vid, value, unused1, valueType, 0, unused3, unused4, unused5,
                          unused6, unused7, unused8, host, account, authorization, softwareType, password);
}

extern "C" void ZRSCSetInhibit(HWND window, int32_t nodeType, int32_t node, int32_t module, int32_t point,
                               int32_t operation, const char* host, void*, const char* account,
                               int32_t authorization, int32_t softwareType, const char* password) {
    if (!host || !*host) return;
    if (!MayWrite(window, host, nodeType, node, module, point)) return;
    Owned<ulk::SetInhibitCommand> write{MakeCommand<ulk::SetInhibitCommand>(ulk::SetInhibit)};
    if (!write) return;
    SetText(write->action, "set_inhibit");
    write->nodetype = nodeType;
    write->node = node;
    write->mod = module;
    write->point = point;
    write->operation = operation;
    write->user = account ? account : "";
    if (ModernSoftware(softwareType)) {
        write->reserved3 = password ? password : "";  // kept, not sent
    } else {
        write->auth = Decimal(authorization);
    }
    auto response = Run<ulk::SetInhibitResponse>(write.get(), host);
    // Any refusal is a failure: 15 is the unit's authorisation error.
    unsigned code = kWriteDone;
    if (!response) code = kWriteNoAnswer;
    else if (response->result == 15) code = kWriteAuthorization;
    else if (response->result != 0) code = kWriteNotPossible;
    Answer(window, code);
}

extern "C" void ZRSCSetMonitorPoint(HWND window, int32_t nodeType, int32_t, int32_t, int32_t, int32_t, int32_t,
                                    const char* host, const char* account, int32_t authorization,
                                    const ZRCDES* description, const void* newValue, int32_t softwareType,
                                    const char* password) {
    if (!host || !*host || !account || !*account || !description) return;
    DbExRequest request{};
    std::strcpy(request.szPhysTable, "ZRCDES");
    std::strcpy(request.szTable, "ZRCDES");
    request.iSqlMode = 1;
    std::snprintf(request.szSqlTail, sizeof request.szSqlTail,
                  "where szDesId = '%s' and iGrp = %d and byReserved_0 = %d and byReserved_1 = %d",
                  zrsql::EscapeField(description->szDesId, sizeof description->szDesId).c_str(), description->iGrp,
                  description->byReserved[0], 2);
    ZRCDES row{};
    if (DbGetCEx("ZRCDES", 0, nullptr, 0, &row, sizeof row, DbOpGetEqual, 0, &request) != 0) {
        Answer(window, kWriteNotPossible);
        return;
    }
    const int kind = description->byReserved[1];
    const int offset = MonitorKindOf(kind).offset;
    const int32_t node = row.iParNo - offset, module = row.iBlockType - offset, point = row.iBlockNo - offset;
    const bool limit = kind == 8 || kind == 10;
    float limitValue = 0;
    int16_t shortValue = 0;
    if (newValue) {
        if (limit) std::memcpy(&limitValue, newValue, sizeof limitValue);
        else std::memcpy(&shortValue, newValue, sizeof shortValue);
    }
    if (!MayWrite(window, host, nodeType, node, module, point)) return;
    Owned<ulk::SetMonitorPointCommand> write{MakeCommand<ulk::SetMonitorPointCommand>(ulk::SetMonitorPoint)};
    if (!write) return;
    write->action = "set_monitor_point";
    if (ModernSoftware(softwareType)) {
        write->password = password ? password : "";
        write->reserved2 = account;  // kept, not sent
    } else {
        write->user = account;
        write->auth = Decimal(authorization);
        write->password = Decimal(authorization);
    }
    write->node = node;
    write->mod = module;
    write->point = point;
    write->setting_kind = kind;
    const int32_t wide = shortValue;  // widened with its sign
    switch (kind) {
        case 8: write->almhi_limit = limitValue; break;
        case 10: write->almlo_limit = limitValue; break;
        case 9: write->almhi_dur = wide; break;
        case 11: write->almlo_dur = wide; break;
        case 12: write->def_alm_cond = wide; break;
        case 13: write->def_alm_dur = wide; break;
        case 14: write->def_delay = wide; break;
        case 15: write->dig_alm_cond = wide; break;
        case 16: write->dig_alm_dur = wide; break;
        case 17: write->clean_delay = wide; break;
        default: break;  // the request names the point only
    }
    auto response = Run<ulk::SetMonitorPointResponse>(write.get(), host);
    unsigned code = kWriteDone;
    if (!response) code = kWriteNoAnswer;
    else if (response->error_code == 2) code = kWriteNotPossible;
    else if (response->error_code == 15) code = kWriteAuthorization;
    else if (response->error_code == 63) code = kind <= 11 ? kWriteOffline : kWriteNotPossible;
    // Any other refusal is a failure too, as for the inhibit.
    else if (response->error_code > 0) code = kWriteNotPossible;
    Answer(window, code);
}

extern "C" void ZRSCChangeRelayPoints(HWND window, int32_t, int32_t node, int32_t module, int32_t point, float state,
                                      int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                      const char* host, const char*, int32_t, int32_t, const char*) {
    zr32::live::SetTargetWindow(window);
    Owned<ulk::WriteDigiOpCommand> write{MakeCommand<ulk::WriteDigiOpCommand>(ulk::WriteDigiOp)};
    if (!write) return;
    SetText(write->action, "write_digi_op");
    auto relay = std::make_unique<ulk::WDigiOpRelay_Info>();
    relay->node = node;
    relay->mod = module;
    relay->point = point;
    relay->op_mode = static_cast<int32_t>(std::trunc(state));
    write->relays.push_back(relay.get());
    write->relay_count = 1;
    auto response = Run<ulk::WriteDigiOpResponse>(write.get(), host);
    write->relays.clear();
    // The answer is what the unit said of this relay: a reply without it,
    // or with an error for it, is a refusal.
    unsigned code = kWriteNoAnswer;
    if (response) {
        code = kWriteNotPossible;
        for (const DigiOpResult& r : response->relays) {
            if (r.node != node || r.mod != module || r.point != point) continue;
            code = r.error == 0 ? kWriteDone : r.error == 15 ? kWriteAuthorization : kWriteNotPossible;
            break;
        }
    }
    Answer(window, code);
}
