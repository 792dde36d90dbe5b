// The link to the field-bus dispatcher: the cyclic parameter lists, their
// stop records and answers, the delivered values, the write request and the
// network connection record.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "GlobalStruct.h"
#include "SCPointWrites.h"
#include "ServiceMessage.h"
#include "SqlText.h"
#include "ZR32.h"
#include "Zrcb.h"

// The lists now running at the dispatcher, with the counts of their answers; StartParameterLists
// begins it anew and ReleaseParameterLists empties it.
ReadingState g_Reading;
// The record of the one write that waits for its status, or 0.
GlobalStructHandle g_WriteHandle = 0;

namespace {

unsigned Word(HWND h) { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(h)); }

// Posted and not sent, so the caller finishes before the window handles the failure.
void Failed(HWND window) { PostMessage(window, WM_ZRCB_STEP, kStepFailed, 0); }

// Splits an address such as "012:034" into "012" and "034" and skips the separator. No terminator
// is written.
void UnitTexts(const NETCNF& unit, char* network, char* node) {
    std::memcpy(network, unit.szSysAdr, 3);
    std::memcpy(node, unit.szSysAdr + 4, 3);
}

}  // namespace

void FindDispatcher(HWND window) {
    TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, Word(window), MAKELONG(0, SVC_FIELDBUS));
}

// Used for the cyclic lists and for the write request, so both name a parameter in the same way.
ParameterListItem MakeListItem(const NETCNF& unit, const ParamEntry& row) {
    ParameterListItem it{};
    it.unitType = unit.iUSType;
    std::memcpy(it.domain, "00", 2);
    UnitTexts(unit, it.network, it.node);
    it.one = 1;
    it.blockType = row.blockType;
    it.blockNo = row.blockNo;
    it.byParType = row.byParType;
    // The decimals sit in bits 2 and 3 of the flags: flags 9 (binary 1001) give 2.
    it.fDec = static_cast<uint8_t>((row.flags >> 2) & 3);
    it.parNo = static_cast<uint16_t>(row.parNo);
    return it;
}

// Splits the rows into lists of at most kMaxListItems and posts a start request for each. Without
// rows no list is started and the result is still true.
bool StartParameterLists(HWND window, const NETCNF& unit, const ParamEntry* rows, int count, const char* tag) {
    // Handles still held in the slots are forgotten here, so earlier lists must be released
    // beforehand.
    g_Reading = ReadingState{};
    if (count > kMaxParamRows) count = kMaxParamRows;
    auto list = std::make_unique<ParameterListRequest>();
    int first = 0;
    for (int i = 0; i < count; ++i) {
        if (list->count == 0) std::memset(list.get(), 0, sizeof *list);
        list->items[list->count++] = MakeListItem(unit, rows[i]);
        // A list goes out when it is full or when the last row is in it. If a list held 50 items,
        // 120 rows would go out as 50, 50 and 20.
        if ((i + 1) % kMaxListItems != 0 && i + 1 != count) continue;
        list->unitType = unit.iUSType;
        std::snprintf(list->unitTag, sizeof list->unitTag, "%.3s", tag);
        // The record carries its own handle as text, and the handle is not known until the record
        // is stored. It is therefore stored once, completed and then updated before the dispatcher
        // hears of it.
        const GlobalStructHandle h = ZRGlobalAddStructC(list.get(), sizeof *list);
        std::snprintf(list->handleText, sizeof list->handleText, "%u", h);
        // Lists posted before the failure stay booked in g_Reading, so they can still be stopped
        // and released.
        if (!h || ZRGlobalUpdateStructC(h, list.get(), sizeof *list) != 0) {
            if (h) ZRGlobalDeleteStructC(h);
            Failed(window);
            return false;
        }
        ListSlot& slot = g_Reading.slots[g_Reading.lists++];
        slot.list = h;
        // The index of the list's first row, which leads from a position within the list back to
        // the caller's rows.
        slot.first = first;
        slot.count = list->count;
        first = i + 1;
        PostMsgLong(g_Dispatcher, WM_SVC_REQUEST3, Word(window), SvcHalves(h, kReqListStart));
        list->count = 0;
    }
    return true;
}

// Returns 0 while answers are outstanding and 5 or 6 with the last one. With three lists the first
// two answers give 0 and the third decides by its status; an earlier refusal at the start is kept
// in anyRefused.
int CountListAnswer(bool start, UINT status) {
    int& answers = start ? g_Reading.startAnswers : g_Reading.stopAnswers;
    if (answers >= g_Reading.lists) return 0;  // not one of ours
    // The dispatcher answers the lists in the order they were sent.
    if (start && status != FB_ACCEPTED) {
        g_Reading.slots[answers].refused = true;
        g_Reading.anyRefused = true;
    }
    if (++answers < g_Reading.lists) return 0;
    return status == FB_ACCEPTED ? 5 : 6;
}

// Posts a stop record for each list that was started. The lists themselves stay stored, as their
// answers are still to be counted.
bool StopParameterLists(HWND window) {
    g_Reading.stopAnswers = 0;
    for (int i = 0; i < g_Reading.lists; ++i) {
        ListSlot& slot = g_Reading.slots[i];
        ParameterListRequest head;
        // Just the part before the items is read; the stop record needs no more than the unit type
        // and the tag.
        ZRGlobalGetStructC(slot.list, &head, offsetof(ParameterListRequest, items));
        ParameterListStop stop{};
        std::snprintf(stop.handleText, sizeof stop.handleText, "%u", slot.list);
        stop.unitType = head.unitType;
        std::memcpy(stop.unitTag, head.unitTag, sizeof stop.unitTag);
        // Kept in the slot so that ReleaseParameterLists can delete it together with its list.
        slot.stop = ZRGlobalAddStructC(&stop, sizeof stop);
        if (!slot.stop) {
            Failed(window);
            return false;
        }
        PostMsgLong(g_Dispatcher, WM_SVC_REQUEST4, Word(window), SvcHalves(slot.stop, kReqListStop));
    }
    return true;
}

// The handles and the count are set to 0, so a second call finds nothing to delete.
void ReleaseParameterLists() {
    for (int i = 0; i < g_Reading.lists; ++i) {
        ListSlot& slot = g_Reading.slots[i];
        if (slot.list) ZRGlobalDeleteStructC(slot.list);
        if (slot.stop) ZRGlobalDeleteStructC(slot.stop);
        slot.list = slot.stop = 0;
    }
    g_Reading.lists = 0;
}

// Takes over the handle: the record is deleted even when reading it failed, so the caller must not
// use it again.
bool TakeParameterValue(GlobalStructHandle handle, ParameterValueRecord* value) {
    std::memset(value, 0, sizeof *value);
    const bool ok = ZRGlobalGetStructC(handle, value, sizeof *value) == 0;
    ZRGlobalDeleteStructC(handle);
    if (!ok) return false;
    // This exact text in a value that is not digital is shown as nine asterisks instead of a
    // number.
    if (value->digital != 1 && std::strncmp(value->value.text, "    -1.$", sizeof value->value.text) == 0)
        std::snprintf(value->value.text, sizeof value->value.text, "*********");
    value->value.text[sizeof value->value.text - 1] = 0;
    return true;
}

ParameterWriteRequest MakeWriteRequest(const NETCNF& unit, const ZRCDES& row, uint32_t value) {
    ParameterWriteRequest w{};
    w.count = 1;
    ParamEntry e{};
    e.blockType = static_cast<uint16_t>(row.iBlockType);
    e.blockNo = static_cast<uint16_t>(row.iBlockNo);
    e.byParType = row.byParType;
    e.parNo = row.iParNo;
    // Packs the flags the way MakeListItem unpacks them: attribute 1 and two decimals give 1 | 8 =
    // 9.
    e.flags = static_cast<uint8_t>(row.fAtt | (row.fDec << 2));
    w.items[0].item = MakeListItem(unit, e);
    auto* bytes = reinterpret_cast<uint8_t*>(&w.items[0]) + kWriteValueOffset;
    // Four-byte types take the whole raw word and the others its low 16 bits: -1 of type 249
    // arrives as 0x0000FFFF and is written as 0xFFFF.
    switch (row.byParType) {
    case 246: case 247: case 250: case 253: std::memcpy(bytes, &value, 4); break;
    default: {
        const uint16_t v = static_cast<uint16_t>(value);
        std::memcpy(bytes, &v, 2);
    }
    }
    return w;
}

bool SendParameterWrite(HWND window, const NETCNF& unit, const ZRCDES& row, uint32_t value) {
    const ParameterWriteRequest w = MakeWriteRequest(unit, row, value);
    const GlobalStructHandle h = ZRGlobalAddStructC(&w, sizeof w);
    if (!h) {
        Failed(window);
        return false;
    }
    // The new record exists before the previous one is given up, so a failed request leaves the
    // earlier handle in place. The new one must stay until its answer, as the dispatcher gets just
    // the handle.
    ReleaseParameterWrite();
    g_WriteHandle = h;
    PostMsgLong(g_Dispatcher, WM_SVC_REQUEST, Word(window), SvcHalves(h, kReqWriteParameter));
    return true;
}

void ReleaseParameterWrite() {
    if (g_WriteHandle) ZRGlobalDeleteStructC(g_WriteHandle);
    g_WriteHandle = 0;
}

NetworkConnectRecord MakeConnectRecord(int16_t unitType, const char* sysAdr) {
    NetworkConnectRecord r{};
    r.unitType = unitType;
    std::memcpy(r.domain, "00", 2);
    std::memcpy(r.network, sysAdr, 3);
    std::memcpy(r.node, sysAdr + 4, 3);
    return r;
}

// A monitor setting of a system manager is offline with its monitor: the
// monitor's own row (its numbers lower by the kind's offset) names it.
// Empty when there is no such row.
std::string MonitorOfflineText(const ZRCDES& row) {
    const int offset = ProcessOffsetForMonitorParameter(row.byReserved[1]);
    DbExRequest req{};
    req.iSqlMode = 1;
    // The id may fill its field without a terminator, so its length is bounded; it is escaped
    // because it stands between quotes in the condition below.
    const std::string desId = zrsql::EscapeText(std::string(row.szDesId, strnlen(row.szDesId, sizeof row.szDesId)));
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail,
                  "where szDesId = '%s' and iGrp = %d and iParNo = %d and iBlockType = %d and iBlockNo = %d",
                  desId.c_str(), row.iGrp, row.iParNo - offset, row.iBlockType - offset, row.iBlockNo - offset);
    char key[16] = {};
    std::memcpy(key, row.szDesId, sizeof row.szDesId);
    ZRCDES monitor{};
    if (DbGetEx("ZRCDES", 0, key, sizeof key, &monitor, sizeof monitor, DbOpGetGreaterOrEqual, 0, 0, &req) != 0)
        return {};
    const char* name = TxtMode() && monitor.szParDefText[0] ? monitor.szParDefText : monitor.szParText;
    return std::string(name, strnlen(name, sizeof monitor.szParText)) + " " + ZrcbText(5008);
}

// Returns true for a written value alone; the known failures show their text first, and an unknown
// status gives false without a message.
bool ShowWriteStatus(HWND owner, UINT status) {
    int text = 0;
    switch (status) {
    case kWriteWritten: return true;
    case kWriteRefused: text = 5006; break;
    case kWriteUnitOffline:
        // For group 5 of a system manager the message names the monitor. When its row is not found
        // no message appears, and the result is false as well.
        if (IsSystemManagerUnit() && g_Param.row.iGrp == 5) {
            const std::string t = MonitorOfflineText(g_Param.row);
            if (!t.empty()) MessageBox(owner, t.c_str(), ZrcbText(575).c_str(), MB_OK | MB_TOPMOST);
            return false;
        }
        text = 5007;
        break;
    case kWriteNotWritten: text = 5009; break;
    default: return false;
    }
    ShowTextMessageCaption(owner, text, 575, MB_OK | MB_TOPMOST);
    return false;
}
