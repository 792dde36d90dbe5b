// The collector's system events for the alarm receiver: definition
// conflicts, incomplete collections, storage errors and communication failures.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "FieldbusRequest.h"
#include "GlobalStruct.h"
#include "ServiceMessage.h"
#include "ZR2LOGC.h"
#include "ZR32.h"
#include "ZRCommon.h"

namespace {

// The text stands at an odd address inside a packed row: read bytewise.
std::string Narrow(const char16_t* wide, size_t max) {
    std::string s;
    char16_t c;
    for (size_t i = 0; i < max && (std::memcpy(&c, wide + i, sizeof c), c); ++i) s += c < 256 ? static_cast<char>(c) : '?';
    return s;
}

void Send(const char* code, const std::string& text, const ZR2MsgServer* job) {
    SystemEventRecord r{};
    std::snprintf(r.number, sizeof r.number, "%s", code);
    GetTimeStamp(reinterpret_cast<char*>(&r.time));
    std::snprintf(r.text, sizeof r.text, "%.132s", text.c_str());
    HWND to = job ? job->AlarmReceiver() : nullptr;
    if (!to) return;
    GlobalStructHandle h = ZRGlobalAddStructC(&r, sizeof r);
    if (!h) return;
    CWnd* main = AfxGetMainWnd();
    HWND from = main ? main->GetSafeHwnd() : job->GetSafeHwnd();
    if (!PostMsgLong(to, WM_SVC_DATA, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(from)),
                     SvcHalves(h, SYSEVENT_CODE_RECORD)))
        ZRGlobalDeleteStructC(h);
}

}  // namespace

// The address text of the events is the one of the collector's windows
// (two, three, three and four digits).
std::string FormatPointAddress(uint32_t a) { return FormatVirtualAddress(a); }

UnitCollectRequest LoadUnitRequest(uint32_t address) {
    UnitCollectRequest u{};
    ReadUnitRequest(address, u, nullptr);
    return u;
}

UnitCollectRequest RequestFromNetworkRow(const VNETCNF& row) {
    UnitCollectRequest u{};
    const auto* bytes = reinterpret_cast<const uint8_t*>(&row);
    std::memcpy(&u.uVirAddr, bytes, 4);
    std::memcpy(&u.wDid, bytes + 4, 2);
    std::memcpy(&u.wMsgType, bytes + 6, 2);
    std::memcpy(u.logOn, bytes + 855, sizeof u.logOn);
    u.byAfterLogOn = bytes[931];
    std::memcpy(u.szName, bytes + 140, sizeof u.szName);
    return u;
}

bool ReadUnitRequest(uint32_t address, UnitCollectRequest& u, VNETCNF* rowOut) {
    u = UnitCollectRequest{};
    VNETCNF row{};
    uint32_t key = address;
    if (DbGetC("VNETCNF", 0, &key, sizeof key, &row, sizeof row, 5, 0) != 0) return false;
    u = RequestFromNetworkRow(row);
    if (rowOut) *rowOut = row;
    return true;
}

void ReportDefinitionConflict(const char* name, uint32_t address, const ZR2MsgServer* job) {
    char text[400];
    const std::string where = FormatPointAddress(address);
    if (name && strcasecmp(name, "ZRSC") == 0)
        std::snprintf(text, sizeof text, "Conflict between ZRM and ZRSC log definition. %s", where.c_str());
    else
        std::snprintf(text, sizeof text, "%s  %s %s", CollectorText(IDS_DEFINITION_CONFLICT).c_str(), where.c_str(),
                      name ? name : "");
    Send("14", text, job);
}

void ReportIncompleteCollection(uint32_t address, const ZR2MsgServer* job) {
    const UnitCollectRequest u = LoadUnitRequest(address);
    const std::string name = Narrow(u.szName, 33);
    char text[400];
    std::snprintf(text, sizeof text, "%s  %s %s ", "It is not possible to retrieve all the log data from ",
                  FormatPointAddress(address).c_str(), name.empty() ? "Unknown network" : name.c_str());
    Send("14", text, job);
}

void ReportStorageError(short status, const char* tableWord, const ZR2MsgServer* job) {
    const char* what = status == 2 ? "I/0 Error on " : status == 18 ? "Disk is full on" : nullptr;
    if (!what) return;
    char text[200];
    std::snprintf(text, sizeof text, "%s %s.", what, tableWord);
    Send("06", text, job);
}

void ReportCommunicationFailure(uint32_t address, const ZR2MsgServer* job) {
    const UnitCollectRequest u = LoadUnitRequest(address);
    const std::string name = Narrow(u.szName, 33);
    const std::string where = FormatPointAddress(address);
    const std::string lead = CollectorText(IDS_COMMUNICATION_FAILURE);
    char text[400];
    if (name.empty())
        std::snprintf(text, sizeof text, " %s %s %s ", lead.c_str(), "Unknown network", where.c_str());
    else
        std::snprintf(text, sizeof text, " %s %s %s ", lead.c_str(), where.c_str(), name.c_str());
    Send("5", text, job);
}
