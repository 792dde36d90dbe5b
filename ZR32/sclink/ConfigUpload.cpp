// Configuration upload from system managers for the configuration upload
// program: the unit's devices as NETCNF rows, the descriptions of a
// controller type and of the unit's own points as ZRCDES rows.
#include "ConfigUpload.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "NETCNF.h"
#include "SCLinkState.h"
#include "SCTableAccess.h"
#include "SqlText.h"
#include "UnitLink/UnitLink.h"
#include "ZR32Internal.h"
#include "ZRCDES.h"

namespace zr32::sclink {
namespace {

constexpr int kUnitPoints = 37;       // iUSType of the system manager's own points
constexpr int kControllerType = 36;   // iUSType of controller descriptions
constexpr int kGroupAuthority = 75;
// Size of the first alarm request; later requests ask for what is still outstanding.
constexpr int kAlarmPage = 100;
// Values of byParType. SetValues stores floating-point values for kFloatType and 16-bit integers
// for any other type; alarm rows carry no values.
constexpr uint8_t kAlarmType = 248, kIntType = 249, kFloatType = 250;

// The connection-error box is shown once per export and process.
bool g_netConfigBoxShown = false, g_genericBoxShown = false, g_nonGenericBoxShown = false;

// The host as the commands take it.
struct HostText {
    // Copies one byte less than the array holds. As the array starts zeroed, the text is
    // terminated even when strncpy cuts it; a null host gives an empty text.
    explicit HostText(const char* host) { std::strncpy(text, host ? host : "", sizeof text - 1); }
    // One byte longer than the ro_szNo field of VNETCNF, so a text that fills that field
    // completely still gets its terminator.
    char text[sizeof VNETCNF{}.ro_szNo + 1] = {};
};

// The cast is unchecked, so Command and type must belong together. An empty result means that no
// command could be made, and the callers test for it.
template <typename Command>
std::unique_ptr<Command> Make(ulk::CommandType type) {
    return std::unique_ptr<Command>(static_cast<Command*>(CommandUnitLink().CreateCommand(type)));
}

// The response belongs to the caller; an empty one is treated as a unit that did not answer.
template <typename Response, typename Command>
std::unique_ptr<Response> Run(Command& command, HostText& host) {
    return std::unique_ptr<Response>(static_cast<Response*>(command.Execute(&command, host.text)));
}

void Box(int textId, int captionId) {
    zr32::ShowMessage(LibraryText(textId).c_str(), LibraryText(captionId).c_str(), MB_OK | MB_TOPMOST);
}

// Each export passes its own flag, so a failure in one does not silence the box of another. The
// flag is set before the box opens, so a call arriving while it is open shows no second one.
void ConnectionError(bool& shown) {
    if (shown) return;
    shown = true;
    Box(2508, 2507);
}

// The format must take exactly two integers. "%03d:%03d" with 12 and 5 gives "012:005".
std::string Format(const char* format, int a, int b) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// "%s-%02d%003d%003d": the id of a system manager.
std::string UnitId(const char* prefix, int domain, int subnet, int network) {
    char text[64];
    // The widths are minimums: "SC" with domain 1, subnet 2 and network 3 gives "SC-01002003".
    std::snprintf(text, sizeof text, "%s-%02d%03d%03d", prefix, domain, subnet, network);
    return text;
}

// The callers pass rows from their own stack. That works because SendMessage returns only after
// the window has handled the row; the window must copy what it wants to keep, and a posted message
// would point to a row that is gone.
void SendRow(HWND window, int kind, void* row) {
    SendMessage(window, WM_SC_UPLOAD_ROW, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(row));
}
// Sent the same way as the rows, so it reaches the window after the last of them.
void SendDone(HWND window, int kind) { SendMessage(window, WM_SC_UPLOAD_DONE, static_cast<WPARAM>(kind), 0); }

// ---- NETCNF ----

// The unit family from VNETCNF and the software text: the id prefix.
std::string UnitPrefix(uint32_t va, const std::string& software) {
    VNETCNF row{};
    // Without a stored row the version stays -1: the prefix is then "SC" and nothing is written
    // back.
    const bool known = ReadRowWhere("VNETCNF", 0, &row, sizeof row,
                                    "where vn_u_vna_uVirAddr=" + std::to_string(va) + " AND vn_MsgType = 37");
    int version = known ? row.VersionInfo : -1;
    std::string prefix = "SC";
    // Version 0 means that the family is not known yet. The first letter of the software text
    // decides: C gives 2, G gives 3, any other letter 1. With an empty text it stays 0, so the
    // next upload tries again.
    if (version == 0) {
        if (!software.empty()) {
            const char c = software[0];
            if (c == 'C' || c == 'c') {
                prefix = "CS";
                version = 2;
            } else if (c == 'G' || c == 'g') {
                version = 3;
            } else {
                version = 1;
            }
        }
        char tail[160];
        std::snprintf(tail, sizeof tail, " VersionInfo=%d where vn_u_vna_uVirAddr=%u AND vn_MsgType = 37 ", version, va);
        // Storing the version lets later uploads take the family from the table without looking at
        // the software text.
        UpdateWhere("VNETCNF", 0, tail);
    }
    // Also covers a version 2 that was read from the table, where the block above did not run.
    if (version == 2) prefix = "CS";
    return prefix;
}

// Whether NETCNF already holds the controller of a shared (multi 1) device.
bool NetcnfHolds(uint32_t va, const std::string& deviceId) {
    // Stored ids carry a grave accent where the unit has a single quote.
    std::string id = deviceId;
    // Without this exchange a device with a quote in its id would never be found in the table and
    // would be sent again on each upload.
    std::replace(id.begin(), id.end(), '\'', '`');
    NETCNF row{};
    // The search is limited to controllers of this unit's virtual address, so the same id under
    // another unit does not count.
    return ReadRowWhere("NETCNF", 0, &row, sizeof row,
                        "where iUsType = 36 and uVirAddr = " + std::to_string(va) + " and szZRCId = " +
                            zrsql::QuoteText(id));
}

void FillAddress(NETCNF& row, uint32_t va, int domain, int subnet, const char* host) {
    row.uVirAddr = va;
    CopyText(row.DomainAdr, std::to_string(domain));
    CopyText(row.SubNetAdr, std::to_string(subnet));
    CopyText(row.IpAdress, host ? host : "");
}

// ---- ZRCDES ----

ZRCDES DescriptionRow(const char* desId, int usType, std::size_t idLength = sizeof ZRCDES{}.szDesId - 1) {
    // Starts from a zeroed row, so each field a caller does not set is 0 or empty. The same id
    // goes into szDesId and szZRCId, cut to idLength; a null desId leaves both empty.
    ZRCDES row{};
    const std::string id = std::string(desId ? desId : "").substr(0, idLength);
    CopyText(row.szDesId, id);
    CopyText(row.szZRCId, id);
    row.iUSType = static_cast<int16_t>(usType);
    row.iGrpAut = kGroupAuthority;
    return row;
}

// The type decides which member of Data, Min and Max holds the value, so a reader must look at
// byParType first. For types other than kFloatType the fraction is dropped: 12.7 is stored as 12.
void SetValues(ZRCDES& row, uint8_t type, float data, float min, float max) {
    row.byParType = type;
    if (type == kFloatType) {
        row.Data.flVal = data;
        row.Min.flVal = min;
        row.Max.flVal = max;
    } else {
        row.Data.iVal = static_cast<int16_t>(data);
        row.Min.iVal = static_cast<int16_t>(min);
        row.Max.iVal = static_cast<int16_t>(max);
    }
}

// Module, point and node become block type, block number and parameter number. The offset keeps
// several rows of one point apart: module 2, point 5, node 1 with offset 3000 give 3002, 3005 and
// 3001.
void SetAddress(ZRCDES& row, int mod, int point, int node, int offset = 0) {
    row.iBlockType = static_cast<int16_t>(offset + mod);
    row.iBlockNo = static_cast<int16_t>(offset + point);
    row.iParNo = static_cast<int16_t>(offset + node);
}

bool SameText(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The mask is an array of 32-bit words: bit 16 is in word 0, bit 35 would be bit 3 of word 1. The
// cast to unsigned keeps the shift free of sign bits.
bool Bit(const ulk::ReadMonitorDetail_Data& d, int bit) {
    return (static_cast<uint32_t>(d.value_mask[bit / 32]) >> (bit % 32)) & 1u;
}

// The name without its first word.
std::string NamePart(const std::string& name) {
    // "A01 Cold room" gives "Cold room". A name without a blank gives an empty text, and the row
    // texts built from it then end after the prefix and a blank.
    const size_t blank = name.find(' ');
    return blank == std::string::npos ? std::string() : name.substr(blank + 1);
}

// The parameters of a monitored point: its alarm settings.
struct MonitorParameter {
    int pointType;  // 5 temperature, 6 defrost, 7 digital, 0 cleaning
    // Bit of the detail's value_mask that must be set for the setting to be sent.
    int enableBit;
    // Goes into byReserved[1] and is different for each setting in the table.
    int kind;
    const char* name;
    // Added to module, point and node by SetAddress. It must be unique within one point type,
    // otherwise two settings of a point get the same address. 1000 belongs to the point's own row
    // for types 5 to 7; cleaning has no such row and uses 1000 for its one setting.
    int offset;
    uint8_t att, dec, parType;
    float min, max;
    int reserved;  // -1: the point's type stays
};
// MonitoringSection sends a row for each line whose point type matches and whose bit is set. The
// two inhibit settings share bit 16, so they appear together, and both carry type 2 instead of the
// point's 5.
constexpr MonitorParameter kMonitorParameters[] = {
    {5, 2, 8, "almhi_limit", 2000, 1, 1, kFloatType, -999.9f, 3276.7f, -1},
    {5, 3, 9, "almhi_dur", 3000, 1, 0, kIntType, 0, 9999, -1},
    {5, 4, 10, "almlo_limit", 4000, 1, 1, kFloatType, -999.9f, 3276.7f, -1},
    {5, 5, 11, "almlo_dur", 5000, 1, 0, kIntType, 0, 9999, -1},
    {5, 16, 18, "alm_inhbt", 6000, 0, 0, kIntType, 0, 4, 2},
    {5, 16, 19, "alm_inhbt_set", 7000, 1, 0, kIntType, 0, 1, 2},
    {6, 11, 12, "def_alm_cond", 2000, 1, 0, kIntType, 0, 1, -1},
    {6, 12, 13, "def_alm_dur", 3000, 1, 0, kIntType, 0, 9999, -1},
    {6, 13, 14, "def_delay", 4000, 1, 0, kIntType, 0, 99, -1},
    {7, 7, 15, "dig_alm_cond", 2000, 1, 0, kIntType, 0, 1, -1},
    {7, 8, 16, "dig_alm_dur", 3000, 1, 0, kIntType, 0, 9999, -1},
    {0, 15, 17, "clean_delay", 1000, 1, 0, kIntType, 0, 99, -1},
};

// The monitored point's row and the rows of its settings.
struct MonitorKind {
    // Compared exactly, including case, with the type text of the summary entry.
    const char* type;
    int enableBit;
    int pointType;
    const char* prefix;
};
// "MoniClean" is missing on purpose of the row layout: a cleaning point gets settings but no point
// row, and MonitoringSection handles it separately.
constexpr MonitorKind kMonitorKinds[] = {
    {"Monitoring", 1, 5, "temp_alm"},
    {"MoniDefrost", 10, 6, "def_alm"},
    {"MoniDigi", 6, 7, "digi_alm"},
};

// False when the unit did not answer the summary.
bool MonitoringSection(HWND window, HostText& host, const char* desId) {
    auto summaryCommand = Make<ulk::ReadMonitorSummaryCommand>(ulk::ReadMonitorSummary);
    // Only an unanswered summary counts as a failure; when no command could be made, the section
    // is left out without a box.
    if (!summaryCommand) return true;
    summaryCommand->action = "read_monitor_summary";
    auto summary = Run<ulk::ReadMonitorSummaryResponse>(*summaryCommand, host);
    if (!summary) return false;
    for (const ulk::ReadMonitorSummary_Data& entry : summary->inputs) {
        const uint8_t kindByte = static_cast<uint8_t>(entry.monitor_index);
        ZRCDES row = DescriptionRow(desId, kUnitPoints);
        row.iGrp = 5;
        CopyText(row.szGrpText, "Monitoring Points");
        row.byParType = kFloatType;
        // Offset 0: the summary row keeps the plain address, the rows built from the detail are
        // moved by 1000 or more.
        SetAddress(row, entry.mod, entry.point, entry.node);
        row.byReserved[0] = kindByte;
        // 4 stays for cleaning points and for any type not named below.
        int summaryType = 4;
        if (entry.type == "Monitoring") summaryType = entry.nodetype;
        else if (entry.type == "MoniDefrost") summaryType = 1;
        else if (entry.type == "MoniDigi") summaryType = 3;
        row.fReserved = static_cast<uint8_t>(summaryType);
        row.byReserved[1] = static_cast<uint8_t>(summaryType);
        CopyText(row.szParText, entry.name);
        // Sent before the detail is requested, so the point is listed even when its detail cannot
        // be read.
        SendRow(window, SC_ROW_ZRCDES, &row);

        auto detailCommand = Make<ulk::ReadMonitorDetail>(ulk::ReadMonitorDetailType);
        if (!detailCommand) continue;
        detailCommand->action = "read_monitor_detail";
        detailCommand->item = MonitorItem{};
        detailCommand->item.nodetype = entry.nodetype;
        detailCommand->item.node = entry.node;
        detailCommand->item.mod = entry.mod;
        detailCommand->item.point = entry.point;
        // The list holds just this one item, which is why only the first record of the response is
        // looked at.
        detailCommand->items.push_back(detailCommand->item);
        auto detail = Run<ulk::ReadMonitorDetailResponse>(*detailCommand, host);
        // A missing, empty or null detail skips the settings of this point only; the remaining
        // points are still read.
        if (!detail || detail->records.empty() || !detail->records.front()) continue;
        const ulk::ReadMonitorDetail_Data& d = *detail->records.front();
        const std::string part = NamePart(entry.name);

        int pointType = -1;  // none of the monitored kinds
        ZRCDES point = DescriptionRow(desId, kUnitPoints);
        point.iGrp = 5;
        CopyText(point.szGrpText, "Monitoring Points");
        point.byParType = kFloatType;
        SetAddress(point, entry.mod, entry.point, entry.node, 1000);
        point.fReserved1 = kindByte & 0x0F;
        // The type texts in the table differ, so at most one line matches. When its enable bit is
        // clear, pointType stays -1 and the settings are skipped along with the point row.
        for (const MonitorKind& k : kMonitorKinds) {
            if (entry.type == k.type && Bit(d, k.enableBit)) {
                pointType = k.pointType;
                point.fReserved = static_cast<uint8_t>(k.pointType);
                CopyText(point.szParText, std::string(k.prefix) + " " + part);
                SendRow(window, SC_ROW_ZRCDES, &point);
            }
        }
        if (entry.type == "MoniClean") pointType = 0;
        if (pointType < 0) continue;
        // The lines are sent in table order, each only when its own bit is set, so a point may
        // have just some of its settings.
        for (const MonitorParameter& p : kMonitorParameters) {
            if (p.pointType != pointType || !Bit(d, p.enableBit)) continue;
            ZRCDES r = DescriptionRow(desId, kUnitPoints);
            r.iGrp = 5;
            CopyText(r.szGrpText, "Monitoring Points");
            SetAddress(r, entry.mod, entry.point, entry.node, p.offset);
            // The table value wins when it is not negative. Otherwise the point type is used, with
            // 4 in place of 0: almhi_limit gives 5, alm_inhbt 2 and clean_delay 4.
            r.fReserved = static_cast<uint8_t>(p.reserved >= 0 ? p.reserved : (pointType ? pointType : 4));
            r.fReserved1 = kindByte & 0x0F;
            r.fAtt = p.att;
            r.fDec = p.dec;
            // The value itself is sent as 0; the row describes only the type and the limits of the
            // setting.
            SetValues(r, p.parType, 0, p.min, p.max);
            r.byReserved[0] = kindByte;
            r.byReserved[1] = static_cast<uint8_t>(p.kind);
            CopyText(r.szParText, std::string(p.name) + " " + part);
            SendRow(window, SC_ROW_ZRCDES, &r);
        }
    }
    return true;
}

}  // namespace
}  // namespace zr32::sclink

using namespace zr32::sclink;

extern "C" void Upload_ReadNetConfig(HWND window, uint16_t domain, uint16_t subnet, uint16_t network, uint32_t va,
                                     const char* host) {
    auto command = Make<ulk::ReadDevicesCommand>(ulk::ReadDevices);
    if (!command) return;
    CopyText(command->action, "read_devices");
    HostText unit(host);
    SCTraceStart(unit.text);
    auto response = Run<ulk::ReadDevicesResponse>(*command, unit);
    // An answer that reports no devices has its own box, shown every time. No answer, or a count
    // without a device list, is a connection error and shown once.
    if (response && response->total == 0) {
        Box(2506, 2507);
    } else if (!response || response->devices.empty()) {
        ConnectionError(g_netConfigBoxShown);
    } else {
        const std::string prefix = UnitPrefix(va, response->software);
        const std::string id = UnitId(prefix.c_str(), domain, subnet, network);
        // The system manager itself comes first, as a row of its own with device number 0, so
        // network 12 gives the address "012:000".
        NETCNF own{};
        CopyText(own.szSysAdr, Format("%03d:%03d", network, 0));
        // A unit without a name is listed under its generated id.
        CopyText(own.szIdCode, response->unit_name.empty() ? id : response->unit_name);
        CopyText(own.szZRCId, id);
        CopyText(own.szDesId, id);
        own.iUSType = kUnitPoints;
        own.byMCBVersNo = 9;
        own.wNetCnfCheckSum = 12786;
        FillAddress(own, va, domain, subnet, unit.text);
        SendRow(window, SC_ROW_NETCNF, &own);

        int i = 0;
        for (const ulk::ReadDevices_Data& device : response->devices) {
            // The counter also moves on for devices that are skipped below, so total limits the
            // devices looked at, not the rows sent.
            if (i++ >= response->total) break;
            // Devices with multi 0 are taken; those with multi 1 only while NETCNF does not hold
            // them yet; any other value is skipped. The table is searched for multi 1 alone.
            if (device.multi != 0 && (device.multi != 1 || NetcnfHolds(va, device.device_id))) continue;
            // Only node type 16 becomes a controller row; others are just traced.
            if (device.nodetype != 16) {
                ZRTrace("Non Generic device node type id:%d", device.nodetype);
                continue;
            }
            NETCNF row{};
            // The address arrives as text: "5" on network 12 gives "012:005". A text that does not
            // start with a number gives 000.
            CopyText(row.szSysAdr, Format("%03d:%03d", network, std::atoi(device.addr.c_str())));
            CopyText(row.szIdCode, device.name);
            CopyText(row.szZRCId, device.device_id);
            CopyText(row.szDesId, device.device_id);
            row.iUSType = kControllerType;
            row.byMCBVersNo = static_cast<uint8_t>(device.nodetype & 0xFF);
            // For controllers this field carries the node number, cut to 16 bits, and not a
            // checksum.
            row.wNetCnfCheckSum = static_cast<uint16_t>(device.node);
            FillAddress(row, va, domain, subnet, unit.text);
            SendRow(window, SC_ROW_NETCNF, &row);
        }
    }
    SCTraceEnd();
    // Also sent after an error box, so the window learns of the end when no row came.
    SendDone(window, SC_ROW_NETCNF);
}

extern "C" void Upload_ReadGenericDescription(HWND window, uint16_t node, const char* host, const char* desId) {
    HostText unit(host);
    SCTraceStart(unit.text);

    // The alarms, a page at a time; a page that adds no new alarm ends the read.
    if (auto alarms = Make<ulk::ReadGenericAlarmsCommand>(ulk::ReadGenericAlarms)) {
        CopyText(alarms->action, "read_generic_alarms");
        alarms->nodetype = 16;
        alarms->node = node;
        alarms->index = 0;
        alarms->count = kAlarmPage;
        // Ids already sent, so an alarm that appears on two pages gives one row.
        std::set<int16_t> seen;
        int received = 0;
        for (;;) {
            auto page = Run<ulk::ReadGenericAlarmsResponse>(*alarms, unit);
            if (!page) {
                ConnectionError(g_genericBoxShown);
                break;
            }
            bool added = false;
            auto text = page->alarms.begin();
            auto id = page->alarm_ids.begin();
            // Stops at the shortest of the count and the two lists, as text and id are read in
            // step.
            for (int i = 0; i < page->count && text != page->alarms.end() && id != page->alarm_ids.end();
                 ++i, ++text, ++id) {
                if (!seen.insert(*id).second) continue;
                added = true;
                ZRCDES row = DescriptionRow(desId, kControllerType);
                // An alarm has no module, point or node, so its id fills all three address fields.
                SetAddress(row, *id, *id, *id);
                row.byParType = kAlarmType;
                CopyText(row.szParText, *text);
                CopyText(row.szGrpText, LibraryText(2511));
                SendRow(window, SC_ROW_ZRCDES, &row);
            }
            // Counts every id received, repeated ones too, because it is the position in the
            // unit's list where the next page starts.
            received += static_cast<int>(page->alarm_ids.size());
            alarms->index = received;
            // The count of the page is taken as the total. With 250 alarms and 100 ids on a page,
            // the next request has index 100 and count 150, then index 200 and count 50; after the
            // third page nothing is left.
            alarms->count = page->count - received;
            // Without the test for new alarms, a unit that keeps repeating a page without ids
            // would hold the loop forever.
            if (alarms->count <= 0 || !added) break;
        }
    }

    // The menu groups name the groups of the parameters.
    std::map<int, std::string> groups;
    auto menuCommand = Make<ulk::ReadMenuGroupsCommand>(ulk::ReadMenuGroups);
    std::unique_ptr<ulk::ReadMenuGroupsResponse> menu;
    if (menuCommand) {
        CopyText(menuCommand->action, "read_menu_groups");
        // Cut to 13 characters, as in the parameter request and the parameter rows below, so all
        // three use the same id.
        menuCommand->device_id = std::string(desId ? desId : "").substr(0, 13);
        menu = Run<ulk::ReadMenuGroupsResponse>(*menuCommand, unit);
    }
    // Without the menu groups the parameters are not requested at all.
    if (!menu) {
        ConnectionError(g_genericBoxShown);
    } else {
        // When a group number occurs twice, emplace keeps the first text.
        for (const ulk::ReadMenuGroups_Data& g : menu->groups) groups.emplace(g.number, g.text);
        auto parms = Make<ulk::ReadParamInfoCommand>(ulk::ReadParamInfo);
        std::unique_ptr<ulk::ReadParamInfoResponse> info;
        if (parms) {
            CopyText(parms->action, "read_parm_info");
            parms->device_id = std::string(desId ? desId : "").substr(0, 13);
            parms->num_only = 1;
            info = Run<ulk::ReadParamInfoResponse>(*parms, unit);
        }
        if (!info) {
            ConnectionError(g_genericBoxShown);
        } else {
            int j = 0;
            for (const ulk::ReadParamInfo_Data& p : info->parms) {
                if (j >= info->count) break;
                ZRCDES row = DescriptionRow(desId, kControllerType, 13);
                row.iBlockType = static_cast<int16_t>(p.cid);
                row.iBlockNo = static_cast<int16_t>(p.vid);
                // A running number from 1 in the order the unit sends the parameters; it is not an
                // id of the unit.
                row.iParNo = static_cast<int16_t>(j + 1);
                // Stored counting from 0, while the group text below is looked up with the unit's
                // own number: group 3 is stored as 2 but finds the text of group 3.
                row.iGrp = static_cast<int16_t>(p.group - 1);
                // R, L and V in either case give 0, any other access text gives 1.
                row.fAtt = SameText(p.rw, "R") || SameText(p.rw, "L") || SameText(p.rw, "V") ? 0 : 1;
                CopyText(row.szParText, p.name);
                const auto g = groups.find(p.group);
                // A parameter whose group is not in the menu is still sent, with an empty group
                // text.
                if (g != groups.end()) CopyText(row.szGrpText, g->second);
                // Every type other than F is stored as a 16-bit integer, so default and limits
                // lose their fraction.
                SetValues(row, SameText(p.type, "F") ? kFloatType : kIntType, p.default_, p.min, p.max);
                SendRow(window, SC_ROW_ZRCDES, &row);
                ++j;
            }
        }
    }
    // The end is announced in every case, so the caller never waits for it.
    SCTraceEnd();
    SendDone(window, SC_ROW_ZRCDES);
}

extern "C" void Upload_ReadNonGenericDescription(HWND window, int, const char* host, const char* desId) {
    HostText unit(host);
    SCTraceStart(unit.text);
    // A section the unit does not answer shows the box (once) and the next one follows.
    auto sectionFailed = [] { ConnectionError(g_nonGenericBoxShown); };

    // Inputs, relays, sensors and outputs.
    struct IOSection {
        const char* action;
        int group;
        const char* groupText;
        // Upper limit of the section's values; the lower limit is always 0.
        float max;
    };
    // Inputs and relays range from 0 to 1, sensors and outputs up to 500. The group number of the
    // inputs is also used by the search for alarm relay inputs below.
    static constexpr IOSection kIOSections[] = {
        {"read_inputs", 1, "Inputs", 1},
        {"read_relays", 2, "Relays", 1},
        {"read_sensors", 3, "Sensors", 500},
        {"read_var_outs", 4, "Outputs", 500},
    };
    for (const IOSection& s : kIOSections) {
        auto command = Make<ulk::ReadIOCommand>(ulk::ReadIO);
        if (!command) continue;
        CopyText(command->action, s.action);
        auto list = Run<ulk::ReadIOResponse>(*command, unit);
        if (!list) {
            sectionFailed();
            continue;
        }
        for (const ulk::ReadIO_Data& p : list->points) {
            ZRCDES row = DescriptionRow(desId, kUnitPoints);
            SetAddress(row, p.mod, p.point, p.node);
            row.iGrp = static_cast<int16_t>(s.group);
            CopyText(row.szGrpText, s.groupText);
            CopyText(row.szParText, p.name);
            SetValues(row, kFloatType, 0, 0, s.max);
            SendRow(window, SC_ROW_ZRCDES, &row);
        }
    }

    // Alarm relays: the relay and the input that enables it.
    if (auto command = Make<ulk::ReadAlarmRelaysCommand>(ulk::ReadAlarmRelays)) {
        CopyText(command->action, LibraryText(2526));
        if (auto relays = Run<ulk::ReadAlarmRelaysResponse>(*command, unit)) {
            for (const ulk::ReadAlarmRelays_Data& e : relays->relays) {
                ZRCDES row = DescriptionRow(desId, kUnitPoints);
                row.iGrp = 7;
                CopyText(row.szGrpText, LibraryText(2525));
                SetValues(row, kFloatType, 0, 0, 1);
                // Module or point 0 means that there is no relay, and the same holds for the input
                // below. One entry can therefore give two rows, one or none.
                if (e.relay_mod != 0 && e.relay_point != 0) {
                    ZRCDES relay = row;
                    SetAddress(relay, e.relay_mod, e.relay_point, e.relay_node);
                    CopyText(relay.szParText, e.name);
                    // Tells the two rows of an entry apart: 1 for the relay, 0 for the input.
                    relay.fReserved = 1;
                    SendRow(window, SC_ROW_ZRCDES, &relay);
                }
                if (e.input_mod != 0 && e.input_point != 0) {
                    ZRCDES input = row;
                    SetAddress(input, e.input_mod, e.input_point, e.input_node);
                    ZRCDES stored{};
                    char tail[160];
                    std::snprintf(tail, sizeof tail,
                                  "where iUsType = 37 AND iGrp = 1 AND iBlockType = %d AND iBlockNo = %d AND "
                                  "iParNo = %d",
                                  e.input_mod, e.input_point, e.input_node);
                    // The response is not used for the input's name: it comes from the ZRCDES row
                    // of group 1 with the same address, which is how the inputs section fills its
                    // rows. When none is stored, the row goes out with an empty text.
                    if (ReadRowWhere("ZRCDES", 0, &stored, sizeof stored, tail))
                        CopyText(input.szParText, FieldText(stored.szParText));
                    input.fReserved = 0;
                    SendRow(window, SC_ROW_ZRCDES, &input);
                }
            }
        } else {
            sectionFailed();
        }
    }

    // Meters.
    if (auto command = Make<ulk::ReadMetersCommand>(ulk::ReadMeters)) {
        command->action = "read_meters";
        if (auto meters = Run<ulk::ReadMetersResponse>(*command, unit)) {
            int i = 0;
            for (const ulk::ReadMeters_Data* m : meters->meters) {
                ZRCDES row = DescriptionRow(desId, kUnitPoints);
                // Meters get made-up addresses from 1000 upwards, the same number in all three
                // fields: the first 1000, the second 1001.
                SetAddress(row, 1000 + i, 1000 + i, 1000 + i);
                row.iGrp = 6;
                CopyText(row.szGrpText, LibraryText(2527));
                // A null entry still gives a row, without a name, so the numbers of the meters
                // after it do not shift.
                CopyText(row.szParText, m ? m->name : std::string());
                SetValues(row, kFloatType, 0, 0, 0);
                SendRow(window, SC_ROW_ZRCDES, &row);
                ++i;
            }
        } else {
            sectionFailed();
        }
    }

    if (!MonitoringSection(window, unit, desId)) sectionFailed();
    SCTraceEnd();
    SendDone(window, SC_ROW_ZRCDES);
}

namespace {
// Entries are packed, 19 bytes each with no gap, and are moved as raw bytes.
constexpr size_t kEntrySize = 19;

// Sorts copies and writes them back, because the entries have no type that could be swapped in
// place. Equal keys keep their order. A null array or fewer than two entries is left as it is.
template <typename Key>
void SortEntries(uint8_t* entries, int count, Key key) {
    if (!entries || count <= 1) return;
    std::vector<std::vector<uint8_t>> list;
    list.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) list.emplace_back(entries + i * kEntrySize, entries + (i + 1) * kEntrySize);
    std::stable_sort(list.begin(), list.end(),
                     [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) { return key(a) < key(b); });
    for (int i = 0; i < count; ++i) std::memcpy(entries + i * kEntrySize, list[static_cast<size_t>(i)].data(), kEntrySize);
}
}  // namespace

// Sorts by the text in byte order, so capitals come before small letters, and returns the number
// of empty texts. As these sort to the front, the result is also the index of the first entry with
// a text: "B", "", "A" become "", "A", "B" and 1 is returned.
extern "C" int SortControllers(void* entries, int count) {
    auto* e = static_cast<uint8_t*>(entries);
    SortEntries(e, count, [](const std::vector<uint8_t>& entry) {
        // The text from byte 1 up to its terminator (at most the entry's end).
        const char* text = reinterpret_cast<const char*>(entry.data() + 1);
        return std::string(text, strnlen(text, kEntrySize - 1));
    });
    int empty = 0;
    for (int i = 0; e && i < count; ++i)
        if (e[i * kEntrySize + 1] == 0) ++empty;
    return empty;
}

// Sorts by the signed 16-bit number in bytes 9 and 10, negative numbers first. It is copied out
// with memcpy because it need not be aligned there.
extern "C" void SortNonGenericControllers(void* entries, int n) {
    SortEntries(static_cast<uint8_t*>(entries), n, [](const std::vector<uint8_t>& entry) {
        int16_t key;
        std::memcpy(&key, entry.data() + 9, sizeof key);
        return key;
    });
}
