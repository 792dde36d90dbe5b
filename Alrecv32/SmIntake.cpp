// A pushed alarm of a system manager: the unit's virtual address, the alarm
// record of kind '%', the unit's state class, and which alarm rows to store
// and which acknowledgement copies to send against the alarm list.
#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <strings.h>
#include <string>

#include <zrplatform/tz.h>

#include "ALARLIST.h"
#include "NETCNF.h"
#include "ZRCDES.h"
#include "Alrecv32.h"
#include "SmIntake.h"
#include "SCServiceReads.h"
#include "SqlText.h"
#include "Trace.h"
#include "VNETCNF.h"
#include "ZR32.h"

using alrecv::AlarmCopy;

namespace {

// Queues pushed unit reports and turns each into alarm rows to store and acknowledgement copies to
// send. ZRSCAlarmIntake puts the raw report on Ar().pending; TakeUnitReport has it classified,
// while the helpers append their results to the list behind g_follow. When a look-up meets an
// unreadable database, g_outage is set and that list is thrown away, so the report can be taken
// again. These globals hold for one TakeUnitReport call, so two must not overlap. The last part
// holds system alarms about refused peers and spool failures to an hourly rate.
constexpr uint16_t kManagerWord = 11265;  // class 11, number 1

// Clears the target, then copies up to the terminator, keep or N - 1, whichever comes first: a
// keep of 30 into a 20-byte field copies at most 19 characters.
template <size_t N>
void Text(char (&dst)[N], const char* src, size_t keep) {
    std::memset(dst, 0, N);
    const size_t n = std::min({strnlen(src, keep), keep, N - 1});
    std::memcpy(dst, src, n);
}

// A YYYY-MM-DD hh:mm:ss text (or a date block) into a DateTimeText.
void CopyTimeFields(char* out, const char* in) {
    // Only the digits are copied; the separators stay zero bytes. Each part is therefore a
    // terminated number of its own at offset 0, 5, 8, 11, 14 or 17, whatever separators the input
    // used.
    std::memset(out, 0, 20);
    std::memcpy(out, in, 4);
    for (int o : {5, 8, 11, 14, 17}) std::memcpy(out + o, in + o, 2);
}

const char* Bytes(const ZRSCAlarmRecord& r, int offset) { return reinterpret_cast<const char*>(&r) + offset; }
uint8_t Byte(const ZRSCAlarmRecord& r, int offset) { return static_cast<uint8_t>(*Bytes(r, offset)); }
// Copied bytewise because offsets such as 85 are not aligned for an int. The value is taken in the
// byte order of this machine.
int32_t Int(const ZRSCAlarmRecord& r, int offset) {
    int32_t v;
    std::memcpy(&v, Bytes(r, offset), 4);
    return v;
}

std::string MacTail(const uint8_t* m) {
    char buf[200];
    std::snprintf(buf, sizeof buf,
                  "byMAC_0 = %d AND byMAC_1 = %d AND byMAC_2 = %d AND byMAC_3 = %d AND byMAC_4 = %d AND byMAC_5 = %d",
                  m[0], m[1], m[2], m[3], m[4], m[5]);
    return buf;
}

// What the report being classified leads to, in order, and whether a look-up
// met a database that cannot be read (the report is then taken again whole).
std::vector<PendingAlarm>* g_follow = nullptr;
bool g_outage = false;
// A report taken again from the spool whose earlier run sent the insert of a
// row of this state and ended before it wrote the row's routing rows (the
// row may have reached the table or not); -1 none.
int g_unroutedState = -1;

bool NotFound(short rc) { return rc == 4 || rc == 9; }

// A look-up that failed, for an outage or a read the server could not carry
// out, is no "not found": the report waits and is classified again.
void NoteStatus(short rc) {
    if (rc != 0 && !NotFound(rc)) g_outage = true;
}

// The row an earlier run stored for this report and did not route: its
// routing rows are written as they would have been then.
void RouteStoredRow(const alrecv::AlarmRecord& a, const ALARLIST& stored) {
    if (Ar().smPath != 1 || a.uVirAddr == 0) return;
    PendingAlarm p;
    p.rec = a;
    // State, flags and alarm time come from the stored row, not from the report, which may by now
    // describe another state. The modification time becomes the time of routing.
    p.rec.byAlarmStat = stored.byAlarmStat;
    std::memcpy(p.rec.dtAOpsTid, stored.dtAOpsTid, sizeof p.rec.dtAOpsTid);
    p.rec.ActiveState = stored.ActiveState;
    p.rec.AckState = stored.AckState;
    p.rec.ClearState = stored.ClearState;
    p.routeOnly = true;
    std::memcpy(p.now, stored.dtAModTid, sizeof p.now);
    g_follow->push_back(std::move(p));
}

// The alarm-list row of this unit alarm in the given state; 0 when found.
short FindUnitAlarm(const alrecv::AlarmRecord& a, ALARLIST& row, int state) {
    DbExRequest req{};
    req.iSqlMode = AlarListExTail;
    const uint8_t* m = a.byMAC;
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail,
                  "where  szFill=%s and byAlarmStat=%d and( uVirAddr=%u or (byMAC_0=%d and byMAC_1=%d and byMAC_2=%d "
                  "and byMAC_3=%d and byMAC_4=%d and byMAC_5=%d))",
                  zrsql::QuoteText(std::string(a.szFill, strnlen(a.szFill, sizeof a.szFill))).c_str(), state,
                  a.uVirAddr, m[0], m[1], m[2], m[3], m[4], m[5]);
    row = ALARLIST{};
    char key[64] = {};
    const short rc = DbGetCEx("ALARLIST", 0, key, sizeof key, &row, sizeof row, DbOpGetEqual, 0, &req);
    // A failed read also returns non-zero, which callers treat as "no row" and may queue a store
    // for. That does no harm: g_outage makes TakeUnitReport drop the list.
    NoteStatus(rc);
    // Works once per report: after the reset to -1 a second look-up of the same state does not
    // queue the routing again.
    if (rc == 0 && state == g_unroutedState) {
        RouteStoredRow(a, row);
        g_unroutedState = -1;
    }
    return rc;
}

// Writes nothing itself; the alarm is queued and later passes PrepareAlarm. Without a virtual
// address, or with smPath other than 1, it is left out.
void StoreUnitAlarm(const alrecv::AlarmRecord& a) {
    if (Ar().smPath != 1 || a.uVirAddr == 0) return;
    PendingAlarm p;
    p.rec = a;
    g_follow->push_back(std::move(p));
}

void QueueAck(const AlarmCopy& c) {
    PendingAlarm p;
    p.kind = PendingKind::UnitAck;
    p.ack = c;
    g_follow->push_back(std::move(p));
}

void SendUnitAckCopy(const ZRSCAlarmRecord& r, const alrecv::AlarmRecord& a, int state, const char* time = nullptr) {
    AlarmCopy c{};
    BuildUnitAlarmCopy(c, r, a, state);
    // Has to follow BuildUnitAlarmCopy, which clears the copy and fills in the report's time. The
    // given time is that of the active row being acknowledged.
    if (time) std::memcpy(c.dtAOpsTid, time, 20);
    QueueAck(c);
}

void HandleUnitReturn(alrecv::AlarmRecord& a, const ZRSCAlarmRecord& r, int cls) {
    // ApplyUnitAlarm sets AckState to 0 for class 2 before it calls this, so the acknowledgement
    // has to be inferred from the class.
    const bool wanted = cls == 2 ? true : a.AckState != 0;
    const int opposite = a.byAlarmStat ? 0 : 1;
    ALARLIST found{};
    if (FindUnitAlarm(a, found, opposite) != 0) {
        // The list has no row in the opposite state, so the active alarm is rebuilt from this
        // report. For a report in state 0 its time comes from offset 355, not from the return
        // time.
        alrecv::AlarmRecord act = a;
        CopyTimeFields(act.dtAOpsTid, a.byAlarmStat == 0 ? Bytes(r, 355) : Bytes(r, 438));
        act.byAlarmStat = 1;
        act.ActiveState = 1;
        StoreUnitAlarm(act);
        // Both classes arise from reports with AckState 0, so there is no acknowledgement to pass
        // on.
        if (cls == 4 || cls == 7) return;
        SendUnitAckCopy(r, act, 1, act.dtAOpsTid);
        return;
    }
    if (found.AckState == 0 && wanted) SendUnitAckCopy(r, a, 1, found.dtAOpsTid);
}

// The cases follow the flag columns of ClassifyUnitAlarm: 0, 5 and 9 are active, 1, 6 and 10
// active and acknowledged, the others returned. A row is queued only when the list does not have
// it.
void ApplyUnitAlarm(int cls, alrecv::AlarmRecord& a, const ZRSCAlarmRecord& r) {
    ALARLIST found{};
    switch (cls) {
    case 0: case 5: case 9:
        if (FindUnitAlarm(a, found, a.byAlarmStat) != 0) StoreUnitAlarm(a);
        return;
    case 1: case 6: case 10:
        if (FindUnitAlarm(a, found, a.byAlarmStat) != 0) {
            StoreUnitAlarm(a);
            SendUnitAckCopy(r, a, a.byAlarmStat);
        } else if (found.AckState == 0) {
            SendUnitAckCopy(r, a, a.byAlarmStat);
        }
        return;
    case 2: {
        CopyTimeFields(a.dtAOpsTid, Bytes(r, 438));
        // The returned row is stored as not acknowledged; the acknowledgement in this report is
        // applied to the active row by HandleUnitReturn.
        a.AckState = 0;
        if (FindUnitAlarm(a, found, a.byAlarmStat) != 0) {
            StoreUnitAlarm(a);
        } else if (!found.ActiveState && !found.AckState && !found.ClearState) {
            // A row already listed with its three flags at 0 is marked acknowledged in place,
            // found by the same number, address and MAC rule as FindUnitAlarm.
            DbExRequest req{};
            req.iSqlMode = 2;
            // Read as an array, so byMAC_0 to byMAC_5 must stay adjacent and in this order in
            // ALARLIST.
            const uint8_t* m = &found.byMAC_0;
            std::snprintf(req.szSqlTail, sizeof req.szSqlTail,
                          "Update ALARLIST set ActiveState=0, AckState=1, ClearState=0 where  szFill=%s and "
                          "byAlarmStat=%d and( uVirAddr=%u or (byMAC_0=%d and byMAC_1=%d and byMAC_2=%d and "
                          "byMAC_3=%d and byMAC_4=%d and byMAC_5=%d))",
                          zrsql::QuoteText(std::string(found.szFill, strnlen(found.szFill, 20))).c_str(), 0,
                          found.uVirAddr, m[0], m[1], m[2], m[3], m[4], m[5]);
            ALARLIST dummy{};
            DbUpdateCEx("ALARLIST", 0, &dummy, sizeof dummy, &req);
        }
        HandleUnitReturn(a, r, 2);
        return;
    }
    case 3: case 8: case 11: {
        CopyTimeFields(a.dtAOpsTid, Bytes(r, 438));
        // Comes before the look-up of the alarm's own row, so that a rebuilt active row is queued
        // ahead of the return.
        HandleUnitReturn(a, r, cls);
        const short rc = FindUnitAlarm(a, found, a.byAlarmStat);
        if (rc != 0) StoreUnitAlarm(a);
        // A copy goes out for a new row or one not yet acknowledged. With AckState 1 in the list,
        // class 3 still sends one; classes 8 and 11 do not.
        if (rc != 0 || found.AckState == 0 || (found.AckState == 1 && cls == 3)) {
            AlarmCopy c{};
            BuildUnitAlarmCopy(c, r, a, a.byAlarmStat);
            // Replaces the time from offset 375 that BuildUnitAlarmCopy has just filled in.
            CopyTimeFields(c.dtAKvitTid, Bytes(r, 324));
            QueueAck(c);
        }
        return;
    }
    case 4:
        CopyTimeFields(a.dtAOpsTid, Bytes(r, 438));
        if (FindUnitAlarm(a, found, a.byAlarmStat) != 0) StoreUnitAlarm(a);
        HandleUnitReturn(a, r, 4);
        return;
    case 7:
        HandleUnitReturn(a, r, 7);
        if (FindUnitAlarm(a, found, a.byAlarmStat) != 0) StoreUnitAlarm(a);
        return;
    default: return;
    }
}

// The description of the point of an alarm from a field-bus network behind
// the unit: its text and priority, from the network's controller type.
void PointDescription(alrecv::AlarmRecord& a, const ZRSCAlarmRecord& r, bool listed, uint32_t listedAddress) {
    char tail[300];
    if (listed)
        std::snprintf(tail, sizeof tail, "where szSysAdr like '%%%d' and uVirAddr=%u", Byte(r, 89), listedAddress);
    else
        std::snprintf(tail, sizeof tail, "where szSysAdr like '%%%d' and ipadress=%s", Byte(r, 89),
                      zrsql::QuoteText(std::string(a.ipAddr, strnlen(a.ipAddr, sizeof a.ipAddr))).c_str());
    if (const short rc = DbOpenC("NETCNF", -2); rc != 0) return NoteStatus(rc);
    if (const short rc = DbOpenC("ZRCDES", -2); rc != 0) return NoteStatus(rc);
    DbExRequest req{};
    req.iSqlMode = 1;
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "%s", tail);
    NETCNF net{};
    char key[64] = {};
    if (const short rc = DbGetCEx("NETCNF", 0, key, sizeof key, &net, sizeof net, DbOpGetGreaterOrEqual, 0, &req);
        rc != 0)
        return NoteStatus(rc);
    // The table counts one higher than the report: number 3 at offset 526 looks up block type 4.
    const int16_t blockType = static_cast<int16_t>(Int(r, 526) + 1);
#pragma pack(push, 1)
    // Handed over as raw key bytes, so it must stay packed: 14 + 4 * 2 = 22 bytes without gaps.
    struct {
        char szDesId[14];
        int16_t iBlockType, iBlockNo, iParNo, iGrp;
    } k{};
#pragma pack(pop)
    std::memcpy(k.szDesId, net.szDesId, sizeof k.szDesId);
    k.iBlockType = blockType;
    ZRCDES d{};
    for (short rc = DbGetC("ZRCDES", 1, &k, sizeof k, &d, sizeof d, DbOpGetGreaterOrEqual, 0); rc == 0;
         rc = DbGetC("ZRCDES", 1, &k, sizeof k, &d, sizeof d, DbOpGetNext, 0)) {
        // Rows come in key order, so the first one with another szDesId or block type ends the
        // search, and the alarm keeps its own priority and no custom text.
        if (std::strncmp(d.szDesId, net.szDesId, sizeof d.szDesId) != 0 || d.iBlockType != blockType) return;
        if (d.iGrp == 0 && std::strncmp(d.szZRCId, net.szZRCId, sizeof d.szZRCId) == 0) {
            Text(a.szUserTxt, d.szParText, 30);
            // The low two bits, 0 to 3, become priorities 1 to 4, the range the schedule tests.
            a.APrio = static_cast<int16_t>((d.fAPrio & 3) + 1);
            return;
        }
    }
}

void ClassifyUnitReport(const ZRSCAlarmRecord& r);

// A unit whose version is not known yet is asked for it and its MAC, and
// every row of its address keeps them. A unit that does not answer is asked
// again at most every ten minutes.
void AskUnitVersion(VNETCNF& unit) {
    static std::map<std::string, DWORD> asked;
    const std::string host(unit.ro_szNo, strnlen(unit.ro_szNo, sizeof unit.ro_szNo));
    const DWORD now = GetTickCount();
    if (auto it = asked.find(host); it != asked.end() && now - it->second < 600000) return;
    // An answer that leaves the version at 0 counts as none, and the wait starts from this try.
    if (!ReadMacAddressForSC(&unit) || unit.VersionInfo == 0) {
        asked[host] = now;
        return;
    }
    asked.erase(host);
    const uint8_t* m = unit.byMAC;
    DbExRequest req{};
    req.iSqlMode = 2;
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail,
                  " VersionInfo=%d, byMac_0=%d, byMac_1=%d, byMac_2=%d, byMac_3=%d, byMac_4=%d, byMac_5=%d "
                  "where ro_szNo=%s ",
                  unit.VersionInfo, m[0], m[1], m[2], m[3], m[4], m[5], zrsql::QuoteText(host).c_str());
    VNETCNF dummy{};
    DbUpdateCEx("VNETCNF", 0, &dummy, sizeof dummy, &req);
}

}  // namespace

// A dot and the terminator both close a part, which must have one to three digits and be at most
// 255. "1.2.3" fails at its end with three parts, "1..2" at the empty part, and a fourth dot fails
// even when nothing follows it.
bool IsDottedQuad(const char* text) {
    int parts = 0, digits = 0, value = 0;
    for (const char* p = text;; ++p) {
        if (*p >= '0' && *p <= '9') {
            value = value * 10 + (*p - '0');
            if (++digits > 3 || value > 255) return false;
        } else if (*p == '.' || *p == 0) {
            if (!digits) return false;
            ++parts;
            digits = value = 0;
            if (*p == 0) return parts == 4;
            if (parts == 4) return false;
        } else {
            return false;
        }
    }
}

void FillAlarmFromZRSC(alrecv::AlarmRecord& a, const ZRSCAlarmRecord& r) {
    std::memset(&a, 0, sizeof a);
    a.byBlockType = static_cast<uint8_t>(Int(r, 85) & 0xFF);
    if (a.byBlockType == 16) {
        // Byte 5 gives 1029, which is 4 * 256 + 5, so network byte 4 and bus byte 5. Other block
        // types get 44 and 1, the two bytes of kManagerWord.
        const int word = Byte(r, 89) + 1024;
        a.byNetAdr = static_cast<uint8_t>(word >> 8);
        a.byBusAdr = static_cast<uint8_t>(word & 0xFF);
    } else {
        a.byNetAdr = 44;
        a.byBusAdr = 1;
    }
    a.byBlockNo = Byte(r, 24);
    a.byAlarmNo = static_cast<uint8_t>(Int(r, 0) & 0xFF);
    a.byAlarmStat = Byte(r, 121);
    CopyTimeFields(a.dtAOpsTid, Bytes(r, 304));
    Text(a.szIdCodeZRC, Bytes(r, 45), 16);
    Text(a.szIdCodeZRA, Bytes(r, 25), 16);
    Text(a.szAlarmTxt, Bytes(r, 90), 30);
    a.APrio = 1;
    a.byDeviceType = alrecv::kKindSystemManager;
    // The full alarm number as text, which is what FindUnitAlarm matches. byAlarmNo keeps only the
    // low byte, so number 300 is 44 there.
    std::snprintf(a.szFill, sizeof a.szFill, "%d", Int(r, 0));
    Text(a.ipAddr, Bytes(r, 407), 24);
    std::memcpy(a.byMAC, Bytes(r, 432), 6);
    a.ActiveState = Byte(r, 352);
    a.AckState = Byte(r, 353);
    a.ClearState = Byte(r, 354);
    a.ActionCode = static_cast<uint8_t>(Int(r, 348) & 0xFF);
    a.byExtraState = static_cast<uint8_t>(Int(r, 462) & 0xFF);
    a.byExtraKind = static_cast<uint8_t>(Int(r, 344) & 0xFF);
    Text(a.szExtraText, Bytes(r, 466), 19);
    Text(a.CancelledBy, Bytes(r, 486), 19);
    char setting[50], unit[20];
    Text(setting, Bytes(r, 163), 49);
    Text(unit, Bytes(r, 506), 19);
    if (a.byBlockType == 16) Text(a.Setting, setting, 49);
    else std::snprintf(a.Setting, sizeof a.Setting, "%s (%s)", setting, unit);
    Text(a.Value, Bytes(r, 143), 19);
    a.AlarmId = static_cast<uint32_t>(Int(r, 526));
}

// The four flags pick a column, the action code a row; 12 means the report is dropped. Action code
// 3 with flags 0, 0, 1, 0 is row 0, column 2, class 2, unless byPathFlag is 2. Action code 10 with
// the same flags gives 12, as does a flag pattern that is not listed.
int ClassifyUnitAlarm(const alrecv::AlarmRecord& a) {
    const int kind = a.ActionCode;
    const int f[4] = {a.byAlarmStat, a.ActiveState, a.AckState, a.ClearState};
    static const int kFlags[6][4] = {{1, 1, 0, 0}, {1, 1, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}};
    static const int kClass[3][6] = {{0, 1, 2, 3, 4, 12}, {5, 6, 12, 8, 12, 7}, {9, 10, 12, 11, 12, 12}};
    int column = -1;
    for (int c = 0; c < 6; ++c)
        if (!std::memcmp(f, kFlags[c], sizeof f)) column = c;
    if (column < 0 || kind == 0 || kind > 15) return 12;
    // With byPathFlag 2 the codes 1 to 8 move to the last row, which they share with 12 to 15. The
    // flag must therefore be set before this is called.
    const int row = (kind >= 1 && kind <= 8 && a.byPathFlag != 2) ? 0 : (kind >= 9 && kind <= 11) ? 1 : 2;
    return kClass[row][column];
}

void BuildUnitAlarmCopy(AlarmCopy& c, const ZRSCAlarmRecord& r, const alrecv::AlarmRecord& a, int state) {
    std::memset(&c, 0, sizeof c);
    c.APrio = a.APrio;
    std::memcpy(c.dtAOpsTid, a.dtAOpsTid, 20);
    c.byNetAdr = a.byNetAdr;
    c.byBusAdr = a.byBusAdr;
    c.byBlockNo = a.byBlockNo;
    c.byAlarmNo = static_cast<uint8_t>(Int(r, 0) & 0xFF);
    c.byAlarmStat = static_cast<uint8_t>(state);
    std::memcpy(c.dtAKvitTid, Bytes(r, 375), 20);
    std::string by;
    const std::string acked(Bytes(r, 466), strnlen(Bytes(r, 466), 20));
    const std::string cleared(Bytes(r, 486), strnlen(Bytes(r, 486), 20));
    // State 1 names who acknowledged, from offset 466; other states name who cleared, from offset
    // 486, unless byPathFlag is 2. In state 1 "99-1" becomes "Auto ACK (99-1)" and "AB" becomes
    // "ZR-SC (AB)".
    if (a.byPathFlag == 2) {
        by = state != 1 || !strcasecmp(acked.c_str(), "Auto") ? "Auto ACK" : "ZR-CS (" + acked + ")";
    } else if (state == 1) {
        by = (acked == "99-1" ? "Auto ACK (" : "ZR-SC (") + acked + ")";
    } else {
        by = (a.ActionCode > 8 ? "Auto ACK (" : "ZR-SC (") + cleared + ")";
    }
    std::snprintf(c.BrugInit, sizeof c.BrugInit, "%s", by.c_str());
    Text(c.szFill, a.szFill, 9);
    c.byDeviceType = alrecv::kKindSystemManager;
    c.unitAcked = 1;
}

void ZRSCAlarmIntake(const void* record, uint64_t spoolId) {
    if (!record) return;
    PendingAlarm p;
    p.kind = PendingKind::UnitReport;
    p.spoolId = spoolId;
    // Stages from 2 up carry the state of a row whose insert was sent but not routed: stage 3
    // means state 1. Lower stages leave unroutedState alone.
    if (const uint32_t stage = ZRSCSpoolStage(spoolId); stage >= 2) p.unroutedState = static_cast<int>(stage - 2);
    const auto* bytes = static_cast<const uint8_t*>(record);
    // The caller must supply a whole ZRSCAlarmRecord. The queue keeps its own copy, as the report
    // may have to wait for the database.
    p.report.assign(bytes, bytes + sizeof(ZRSCAlarmRecord));
    Ar().pending.push_back(std::move(p));
    AlrecvWorkPending();
}

IntakeStep TakeUnitReport(const PendingAlarm& report, std::vector<PendingAlarm>& follow) {
    // Results are gathered here and reach follow only after a complete classification, so a report
    // that is taken again does not queue its alarms twice.
    std::vector<PendingAlarm> found;
    g_follow = &found;
    g_outage = false;
    g_unroutedState = report.unroutedState;
    ClassifyUnitReport(*reinterpret_cast<const ZRSCAlarmRecord*>(report.report.data()));
    g_follow = nullptr;
    g_unroutedState = -1;
    if (g_outage) return IntakeStep::Later;
    for (PendingAlarm& p : found) {
        if (p.kind == PendingKind::Alarm) {
            PendingAlarm ready;
            if (!PrepareAlarm(p.rec, 0, Ar().mainWindow, ready)) continue;
            ready.reportSpool = report.spoolId;
            if (p.routeOnly) {
                // Routed at the time it was stored.
                ready.routeOnly = true;
                std::memcpy(ready.now, p.now, sizeof ready.now);
                struct tm at = TimeFields(ready.now);
                // The weekday is not stored, so it is worked out from the stored time. -1 lets the
                // library decide on daylight saving, as this is a wall-clock time.
                at.tm_isdst = -1;
                const time_t t = zrm_mktime(&at);
                struct tm fields {};
                zrm_localtime(&t, &fields);
                ready.weekDay = fields.tm_wday;
            }
            follow.push_back(std::move(ready));
        } else {
            follow.push_back(std::move(p));
        }
    }
    return IntakeStep::Done;
}

namespace {

void ClassifyUnitReport(const ZRSCAlarmRecord& r) {
    alrecv::AlarmRecord a;
    FillAlarmFromZRSC(a, r);
    // The address names the unit in statements and in the unit table: only a
    // dotted quad is taken.
    if (!IsDottedQuad(a.ipAddr)) {
        ZRTrace("System-manager alarm %s refused: the address is not a dotted quad\n", a.szFill);
        return;
    }
    SetCurrentUnitMac(a.byMAC);
    VNETCNF unit{};
    const short listedStatus = ReadUnitStatus("where vn_u_Did_u_wDid = 11265 AND " + MacTail(a.byMAC), unit);
    NoteStatus(listedStatus);
    // Stops before the address look-up: an unreadable table must not pass for an unknown unit and
    // have a row added.
    if (g_outage) return;
    const bool listed = listedStatus == 0;
    char16_t site[33], device[33];
    WideText(a.szIdCodeZRA, site, 33);
    WideText(a.szIdCodeZRC, device, 33);
    // A network behind the unit has its own word and so its own address. The manager's own alarms
    // use the listed row's address and add one only when the MAC is not listed.
    if (a.byBlockType == 16) {
        const uint16_t word = static_cast<uint16_t>(Byte(r, 89) + 1024);
        a.uVirAddr = FindOrAddUnitAddress(site, device, word, a.ipAddr);
    } else {
        a.uVirAddr = listed ? unit.vn_u_vna_uVirAddr : FindOrAddUnitAddress(site, device, kManagerWord, a.ipAddr);
    }
    if (!a.uVirAddr) {
        // A database that went away is waited for; only a unit that cannot be
        // added for another reason is given up.
        if (UnitLookupMetDatabaseError() || !DatabaseReachable()) {
            g_outage = true;
            return;
        }
        ZRTrace("System-manager alarm %s: no unit-table row for %s\n", a.szFill, a.ipAddr);
        StoreReport("12", std::string("Alarm ") + a.szFill + " of " + a.ipAddr +
                              " dropped: the unit cannot be added to the unit table");
        return;
    }
    if (a.byBlockType == 16) PointDescription(a, r, listed, unit.vn_u_vna_uVirAddr);
    if (g_outage) return;
    if (listed) {
        // The destination name and password of the unit, kept in step in
        // every row of the same MAC.
        char dest[67] = {}, rnn[67] = {};
        NarrowText(unit.ro_sid_szDestName, 33, dest);
        NarrowText(unit.ro_szRNN, 33, rnn);
        const std::string no = zrsql::QuoteText(std::string(unit.ro_szNo, strnlen(unit.ro_szNo, sizeof unit.ro_szNo)));
        const std::string where = " where " + MacTail(a.byMAC);
        std::string set;
        // Versions 2 and 3 keep ro_szRNN in step, other versions ro_sid_u_uPW. If a needed value
        // is empty, set stays empty and no update runs, so filled rows are not overwritten with
        // blanks.
        if ((unit.VersionInfo == 2 || unit.VersionInfo == 3) && dest[0] && rnn[0])
            set = " ro_szNo=" + no + ", ro_sid_szDestName=" + zrsql::QuoteText(dest) + ", ro_szRNN=" + zrsql::QuoteText(rnn);
        else if (unit.VersionInfo != 2 && unit.VersionInfo != 3 && dest[0] && unit.ro_sid_u_uPW)
            set = " ro_szNo=" + no + ", ro_sid_szDestName=" + zrsql::QuoteText(dest) +
                  ", ro_sid_u_uPW=" + std::to_string(unit.ro_sid_u_uPW);
        if (!set.empty()) {
            DbExRequest req{};
            req.iSqlMode = 2;
            std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "%s%s", set.c_str(), where.c_str());
            VNETCNF dummy{};
            DbUpdateCEx("VNETCNF", 0, &dummy, sizeof dummy, &req);
        }
    }
    VNETCNF own{};
    char tail[64];
    std::snprintf(tail, sizeof tail, "where vn_u_vna_uVirAddr='%u'", a.uVirAddr);
    const short ownStatus = ReadUnitStatus(tail, own);
    NoteStatus(ownStatus);
    if (g_outage) return;
    if (ownStatus == 0) {
        a.tUnique = own.tUnique;
        // AskUnitVersion may fill in own.VersionInfo, so it runs before the version is copied to
        // byPathFlag, on which the class depends.
        if (own.VersionInfo == 0) AskUnitVersion(own);
        a.byPathFlag = own.VersionInfo;
    }
    const int cls = ClassifyUnitAlarm(a);
    if (cls == 12) return;
    ApplyUnitAlarm(cls, a, r);
}

}  // namespace

namespace {

// System alarms for refused pushes: once an hour per address, and at most
// kRefusalAlarmsPerHour in an hour over all addresses; the addresses beyond
// are counted and named by number in one row when the hour is over.
constexpr size_t kRefusalAlarmsPerHour = 10;
constexpr DWORD kHour = 3600000;
// Addresses counted beyond the bound, at most this many.
constexpr size_t kCountedAddresses = 65536;

// An address within the bound is in toldAt with its time; one past it is in beyond and gets no row
// of its own. Repeats do not count twice in either.
struct RefusalAlarms {
    DWORD hourStart = 0;
    bool started = false;
    size_t told = 0;                        // rows of this hour
    std::map<uint32_t, DWORD> toldAt;        // address -> its row's time, within the hour
    std::set<uint32_t> beyond;               // addresses without a row this hour
    bool beyondFull = false;

    // Ends the hour when it is over: the row for the addresses beyond, and
    // the addresses told longer than an hour ago forgotten.
    void Roll(DWORD now) {
        if (started && now - hourStart < kHour) return;
        if (!beyond.empty())
            StoreReport("12", std::string("Pushed alarms of ") + (beyondFull ? "at least " : "") +
                                  std::to_string(beyond.size()) +
                                  " more addresses refused in the hour (AlarmAllowedPeers in [UnitLink] of TESK.INI)");
        beyond.clear();
        beyondFull = false;
        started = true;
        hourStart = now;
        told = 0;
        // An address told late in the last hour stays silent for its full hour: told at minute 50,
        // it is kept when the hour ends at 60 and may be told again from 110. Dropping older
        // entries keeps the map small.
        for (auto it = toldAt.begin(); it != toldAt.end();)
            it = now - it->second >= kHour ? toldAt.erase(it) : std::next(it);
    }
};

RefusalAlarms& Refusals() {
    static RefusalAlarms r;
    return r;
}

}  // namespace

void ReportRefusedPeer(uint32_t address, int why) {
    // A unit sends again until it gets a receipt.
    RefusalAlarms& r = Refusals();
    const DWORD now = GetTickCount();
    // First of all, so that told and beyond belong to the current hour.
    r.Roll(now);
    if (auto it = r.toldAt.find(address); it != r.toldAt.end() && now - it->second < kHour) return;
    // The eleventh address of the hour and those after it are only counted. When the set is full,
    // one more new address turns the number into "at least".
    if (r.told >= kRefusalAlarmsPerHour) {
        if (r.beyond.size() < kCountedAddresses) r.beyond.insert(address);
        else if (!r.beyond.count(address)) r.beyondFull = true;
        return;
    }
    ++r.told;
    r.toldAt[address] = now;
    in_addr a{};
    // The address is expected in network byte order, as inet_ntop reads it.
    a.s_addr = address;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof text);
    if (why == 2) {
        StoreReport("12", std::string("Pushed alarms of ") + text +
                              " refused: the unit address they carry is not a dotted quad");
        return;
    }
    if (why == 3 || why == 4) {
        StoreReport("12", std::string("Connections of ") + text + " refused: " +
                              (why == 3 ? "the address is at its cap of connections "
                                          "(AlarmPeerConversations in [UnitLink] of TESK.INI)"
                                        : "all alarm connections are taken "
                                          "(AlarmConversations in [UnitLink] of TESK.INI)"));
        return;
    }
    StoreReport("12", std::string("Pushed alarms of ") + text +
                          (why == 1 ? " refused: not the address of the unit they name" : " refused: no known unit") +
                          " (AlarmAllowedPeers in [UnitLink] of TESK.INI)");
}

// Lets the row for the counted addresses come out when no further refusal arrives to end the hour.
void ReportRefusedPeersOfTheHour() { Refusals().Roll(GetTickCount()); }

void ReportSpoolFailure(int error) {
    // Once an hour: a unit sends again every few seconds until it gets its receipt.
    static DWORD told = 0;
    static bool once = false;
    const DWORD now = GetTickCount();
    // The extra flag is needed because a tick count of 0 is a valid time and cannot mean "not told
    // yet".
    if (once && now - told < 3600000) return;
    once = true;
    told = now;
    // The reason first: the event text keeps 132 characters.
    StoreReport("12", std::string("Alarm spool ALRECV.SPL cannot be written: ") + std::strerror(error) +
                          ". Pushed alarms get no receipt (DATADir in [Install] of TESK.INI)");
}
