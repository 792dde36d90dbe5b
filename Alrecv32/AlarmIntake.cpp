// Alarm intake: the record out of the structure store, the auto-accept
// search, the alarm-list row, the notices, and one routing-buffer row per
// destination group of every matching schedule row. An alarm that cannot be
// stored yet waits, in order, and is taken again every second.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include <zrplatform/tz.h>

#include "ALARLIST.h"
#include "ARUTEBUF.h"
#include "Alrecv32.h"
#include "DELAYLST.h"
#include "DbSettings.h"
#include "GlobalStruct.h"
#include "SCAlarms.h"
#include "SqlClient.h"
#include "SqlText.h"
#include "VNETCNF.h"
#include "ZR32.h"

using alrecv::RouteMatch;

namespace {

constexpr int kMaxRejected = 3;  // attempts for a row the server refuses (not an outage)
bool g_working = false;

template <size_t N>
void CopyText(char (&dst)[N], const char* src, size_t srcSize) {
    std::memset(dst, 0, N);
    std::memcpy(dst, src, std::min(N - 1, strnlen(src, srcSize)));
}

// base + seconds as a DateTimeText.
void TimePlus(const char* base, int seconds, char* out) {
    struct tm tm = TimeFields(base);
    tm.tm_sec += seconds;
    tm.tm_isdst = -1;
    LocalTimeText(zrm_mktime(&tm), out);
}

bool Empty(const char* t) { return !t[0]; }

// The id codes and texts of the alarm into a row of the same four fields.
template <class Row>
void CopyAlarmTexts(Row& row, const alrecv::AlarmRecord& r) {
    CopyText(row.szIdCodeZRC, r.szIdCodeZRC, sizeof r.szIdCodeZRC);
    CopyText(row.szIdCodeZRA, r.szIdCodeZRA, sizeof r.szIdCodeZRA);
    CopyText(row.szAlarmTxt, r.szAlarmTxt, sizeof r.szAlarmTxt);
    CopyText(row.szUserTxt, r.szUserTxt, sizeof r.szUserTxt);
}

}  // namespace

// The field may stand at an odd address inside a packed record: read it bytewise.
void NarrowText(const char16_t* wide, int count, char* out) {
    int i = 0;
    for (char16_t c; i < count && i < 66 && (std::memcpy(&c, wide + i, sizeof c), c); ++i)
        out[i] = c < 256 ? static_cast<char>(c) : '?';
    out[i] = 0;
}

namespace {

// Walks the schedule once: every row that decides for the alarm. False
// while the database cannot be read.
bool MatchSchedules(PendingAlarm& p) {
    if (p.matched) return true;
    p.matches.clear();
    RouteMatch m{};
    int status = 0;
    int r = RouteScheduleMatch(DbOpGetGreaterOrEqual, p.now, p.weekDay, p.rec, m, &status);
    while (r == 0) {
        p.matches.push_back(m);
        r = RouteScheduleMatch(DbOpGetNext, p.now, p.weekDay, p.rec, m, &status);
    }
    if (r == 2 && IsOutage(status)) return false;
    p.matched = true;
    return true;
}

// The auto-accept search ends at the first deciding row that accepts.
bool AutoAccepts(const PendingAlarm& p) {
    for (const RouteMatch& m : p.matches)
        if (m.autoAccept) return true;
    return false;
}

// Acknowledges a system-manager alarm on its unit; true when the unit took it.
bool AcknowledgeOnUnit(const alrecv::AlarmRecord& rec) {
    DbExRequest req{};
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "where tUnique = '%d' and vn_MsgType = 37",
                  static_cast<int32_t>(rec.tUnique));
    req.iSqlMode = 1;
    VNETCNF unit{};
    if (DbOpenC("VNETCNF", -2) != 0) return false;
    char key[64] = {};
    const short rc = DbGetCEx("VNETCNF", 0, key, sizeof key, &unit, sizeof unit, DbOpGetEqual, 0, &req);
    if (rc != 0) return false;
    char host[67] = {}, dest[67] = {}, rnn[67] = {};
    CopyText(host, unit.ro_szNo, sizeof unit.ro_szNo);
    NarrowText(unit.ro_sid_szDestName, 33, dest);
    NarrowText(unit.ro_szRNN, 33, rnn);
    const int ref = std::atoi(rec.szFill);
    const uint8_t kind = reinterpret_cast<const uint8_t*>(&unit)[sizeof unit - 1];
    return SendAlarmsAcptAcknowledge(rec.byAlarmStat, &ref, host, dest, static_cast<uint16_t>(unit.ro_sid_u_uPW), kind,
                                     rnn) == 0;
}

void FillRow(const PendingAlarm& p, ALARLIST& row) {
    const alrecv::AlarmRecord& r = p.rec;
    std::memset(&row, 0, sizeof row);
    row.saSysAdr_byNetAdr = r.byNetAdr;
    row.saSysAdr_byBusAdr = r.byBusAdr;
    row.byBlockType = r.byBlockType;
    row.byBlockNo = r.byBlockNo;
    row.byAlarmNo = r.byAlarmNo;
    row.byAlarmStat = r.byAlarmStat;
    row.APrio = r.APrio;
    row.byDeviceType = r.byDeviceType;
    row.uVirAddr = r.uVirAddr;
    std::memcpy(row.dtAOpsTid, r.dtAOpsTid, 20);
    std::memcpy(row.dtAModTid, p.now, 20);
    CopyAlarmTexts(row, r);
    if (r.byDeviceType == alrecv::kKindSystemManager) {
        CopyText(row.szFill, r.szFill, sizeof r.szFill);
        row.AckState = r.AckState;
        std::memcpy(row.ipAddr, r.ipAddr, 40);
        row.tUnique = r.tUnique;
        row.ActiveState = r.ActiveState;
        row.ClearState = r.ClearState;
        CopyText(row.Value, r.Value, sizeof r.Value);
        row.ActionCode = r.ActionCode;
        CopyText(row.CancelledBy, r.CancelledBy, sizeof r.CancelledBy);
        CopyText(row.Setting, r.Setting, sizeof r.Setting);
        row.AlarmId = static_cast<int32_t>(r.AlarmId);
        row.byExtraState = r.byExtraState;
        CopyText(row.szExtraText, r.szExtraText, sizeof r.szExtraText);
    }
    if (r.byDeviceType == alrecv::kKindMac || r.byDeviceType == alrecv::kKindSystemManager) {
        row.byMAC_0 = r.byMAC[0];
        row.byMAC_1 = r.byMAC[1];
        row.byMAC_2 = r.byMAC[2];
        row.byMAC_3 = r.byMAC[3];
        row.byMAC_4 = r.byMAC[4];
        row.byMAC_5 = r.byMAC[5];
    }
}

void AcceptAtArrival(const PendingAlarm& p, ALARLIST& row) {
    const alrecv::AlarmRecord& r = p.rec;
    bool accept = true;
    if (r.byDeviceType == alrecv::kKindSystemManager) {
        if (r.ipAddr[0]) accept = AcknowledgeOnUnit(r);
        if (accept) row.AckState = 1;
    }
    if (!accept) return;
    std::memcpy(row.dtAKvitTid, p.now, 20);
    std::memset(row.BrugInit, '*', 24);
    row.BrugInit[24] = 0;
}

// The text as the alarm list stores it: apostrophes become back-quotes.
std::string StoredText(const char* text, size_t width) {
    std::string s(text, strnlen(text, width));
    for (char& c : s)
        if (c == '\'') c = '`';
    return s;
}

// Whether the row of an insert whose connection was lost reached the table.
// The texts are compared in the form the table keeps them.
bool AlreadyStored(const ALARLIST& row) {
    DbExRequest req{};
    req.iSqlMode = AlarListExTail;
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail,
                  "where dtAModTid = '%s' and dtAOpsTid = '%s' and saSysAdr_byNetAdr = %u and saSysAdr_byBusAdr = %u "
                  "and byBlockNo = %u and byAlarmNo = %u and byAlarmStat = %u and uVirAddr = %u and szAlarmTxt = %s "
                  "and szUserTxt = %s and szIdCodeZRC = %s and szIdCodeZRA = %s",
                  SqlTime(row.dtAModTid).c_str(), SqlTime(row.dtAOpsTid).c_str(), row.saSysAdr_byNetAdr,
                  row.saSysAdr_byBusAdr, row.byBlockNo, row.byAlarmNo, row.byAlarmStat, row.uVirAddr,
                  zrsql::QuoteText(StoredText(row.szAlarmTxt, sizeof row.szAlarmTxt)).c_str(),
                  zrsql::QuoteText(std::string(row.szUserTxt, strnlen(row.szUserTxt, sizeof row.szUserTxt))).c_str(),
                  zrsql::QuoteText(StoredText(row.szIdCodeZRC, sizeof row.szIdCodeZRC)).c_str(),
                  zrsql::QuoteText(StoredText(row.szIdCodeZRA, sizeof row.szIdCodeZRA)).c_str());
    ALARLIST found{};
    char key[64] = {};
    return DbGetCEx("ALARLIST", 0, key, sizeof key, &found, sizeof found, DbOpGetEqual, 0, &req) == 0;
}

void Notify(const PendingAlarm& p, const ALARLIST& row, bool autoAccept) {
    AlrecvState& a = Ar();
    const alrecv::AlarmRecord& r = p.rec;
    if (!autoAccept || (r.byDeviceType == alrecv::kKindSystemManager && std::strncmp(row.dtAKvitTid, "0000", 4) == 0))
        ++a.unaccepted;
    PostMessage(a.mainWindow, AR_INTERNAL, AR_REFRESH_ALARM, MAKELONG(0, 1));
    if (DlgWindowOfTemplateOpen(IDD_SYSTEM_ALARM)) PostMessage(a.mainWindow, AR_INTERNAL, AR_REFRESH_SYSTEM, 0);
    if (a.settings.alarmPrint) {
        alrecv::PrintRecord pr{};
        pr.iARappType = 203;
        pr.byNetAdr = r.byNetAdr;
        pr.byBusAdr = r.byBusAdr;
        pr.uVirAddr = r.uVirAddr;
        std::memcpy(pr.dtTidStemp, r.dtAOpsTid, 20);
        pr.us.byAlarmStat = r.byAlarmStat;
        CopyAlarmTexts(pr.us, r);
        QueueReport(pr);
    }
    const AlrecvSettings& s = a.settings;
    if ((s.alarmSound == 2 || (s.alarmSound == 1 && r.APrio <= s.acknoPrio)) && s.beepLength > 0)
        a.beep = static_cast<int16_t>(2 * s.beepLength);
    AlrecvSendCopy(a.win69, &row, sizeof row, AR_KIND_ALARM_ROW);
    AlrecvSendCopy(a.win61, &row, sizeof row, AR_KIND_ALARM_ROW);
}

// The ALARLIST row; Later while the database cannot take it.
IntakeStep Store(PendingAlarm& p) {
    if (!MatchSchedules(p)) return IntakeStep::Later;
    const bool autoAccept = AutoAccepts(p);
    ALARLIST row;
    FillRow(p, row);
    if (autoAccept) AcceptAtArrival(p, row);
    if (row.dtAKvitTid[0] == 0) {
        std::memcpy(row.dtAKvitTid, "0000", 5);
        for (int o : {5, 8, 11, 14, 17}) std::memcpy(row.dtAKvitTid + o, "00", 3);
    }
    // From before the insert is sent until the routing rows are written, a
    // report taken again from the spool routes the row it finds instead of
    // taking it for a repeat: a receiver killed while its insert is on the
    // way may leave the row to land after it.
    if (p.reportSpool) ZRSCSpoolMark(p.reportSpool, 2 + (p.rec.byAlarmStat ? 1 : 0));
    short rc = 0;
    if (!(p.maybeStored && AlreadyStored(row))) rc = DbInsertC("ALARLIST", 0, &row, sizeof row);
    if (rc != 0) {
        if (!p.reported) ReportTableError("ALARLIST", rc, "alrecv004s");
        p.reported = true;
        if (rc == zrsql::kLostConnection) p.maybeStored = true;
        if (IsOutage(rc) || ++p.failures < kMaxRejected) return IntakeStep::Later;
        // The server refuses the row itself: it is given up, not retried for ever.
        if (p.handle) ZRGlobalDeleteStructC(p.handle);
        p.handle = 0;
        p.routedRows = -1;
        if (p.reportSpool) ZRSCSpoolMark(p.reportSpool, 1);
        return IntakeStep::Done;
    }
    p.stored = true;
    p.failures = 0;
    p.reported = false;
    if (p.handle) ZRGlobalDeleteStructC(p.handle);
    p.handle = 0;
    Notify(p, row, autoAccept);
    return IntakeStep::Done;
}

// One route entry: delay list, delay shift.
int PrepareEntry(ARUTEBUF& row, char* entryTime, int network, int group) {
    const bool group1 = group == 1;
    row.iARouteGroup = static_cast<int16_t>(group);
    const int check = CheckDelayList(&row);
    if (check != -1) DelayShift(group1 ? row.TimeToSend : entryTime, network);
    return check;
}

void Dest(ARUTEBUF_ROUTE& e, const uint8_t* d) {
    e.saDestAdr_byNetAdr = d[0];
    e.saDestAdr_byBusAdr = d[1];
}

bool Set(const uint8_t* d) { return d[0] || d[1]; }

void StationTime(const PendingAlarm& p, const uint8_t* dest, char* out) {
    TimePlus(p.now, dest[0] == p.rec.byNetAdr ? 0 : 30, out);
}

void Phone(ARUTEBUF_ROUTE& e, const char* number, bool opt5) {
    CopyText(e.szPhoneNo, number, 31);
    e.fOptions5 = opt5 ? 1 : 0;
}

void Mail(ARUTEBUF_ROUTE& e, const char* address) { CopyText(e.szEmailId, address, 63); }

// Writes the rows of one matched schedule row. `index` counts the rows of
// this alarm; those below p.routedRows were written by an earlier attempt.
IntakeStep RouteRows(PendingAlarm& p, const RouteMatch& m, int& index) {
    const alrecv::AlarmRecord& r = p.rec;
    ARUTEBUF row{};
    row.saSysAdr_byNetAdr = r.byNetAdr;
    row.saSysAdr_byBusAdr = r.byBusAdr;
    row.byBlockType = r.byBlockType;
    row.byBlockNo = r.byBlockNo;
    row.byAlarmNo = r.byAlarmNo;
    row.byAlarmStat = r.byAlarmStat;
    row.uVirAddr = r.uVirAddr;
    row.byDevType = r.byDeviceType;
    row.APrio = r.APrio;
    std::memcpy(row.byMAC, r.byMAC, 6);
    if (r.byDeviceType == alrecv::kKindSystemManager) {
        row.byReserved[13] = r.ActionCode;
        CopyText(row.szValue, r.Value, sizeof r.Value);
        CopyText(row.szSetting, r.Setting, sizeof r.Setting);
    }
    std::memcpy(row.TidStemp, r.dtAOpsTid, 20);
    std::memcpy(row.AModTid, p.now, 20);
    CopyAlarmTexts(row, r);
    ARUTEBUF_ROUTE& e0 = row.struct_RouteTab0;
    ARUTEBUF_ROUTE& e1 = row.struct_RouteTab1;
    const int net = r.byNetAdr;
    const uint16_t o = m.options;
    const bool opt5 = (o >> 4) & 1;

    auto write = [&](int group, int lastCheck) -> IntakeStep {
        row.iARouteGroup = static_cast<int16_t>(group);
        if (group != 1) std::memcpy(row.TimeToSend, e0.dtTimeToSend, 20);
        if (lastCheck == 0) return IntakeStep::Done;
        const int mine = index++;
        if (mine < p.routedRows) return IntakeStep::Done;
        const short rc = DbInsertC("ARUTEBUF", 0, &row, sizeof row);
        if (rc != 0) {
            if (!p.reported) ReportTableError("ARUTEBUF", rc, "alrecv004s");
            p.reported = true;
            if (rc == zrsql::kLostConnection) p.routesMaybeWritten = true;
            --index;
            if (IsOutage(rc) || ++p.failures < kMaxRejected) return IntakeStep::Later;
            p.routedRows = -1;  // given up: later rows are not written
            return IntakeStep::Done;
        }
        p.routedRows = index;
        return IntakeStep::Done;
    };
    auto clear = [&] {
        std::memset(&e0, 0, sizeof e0);
        std::memset(&e1, 0, sizeof e1);
    };
#define AR_WRITE(g, c)                                                   \
    do {                                                                 \
        if (write(g, c) == IntakeStep::Later) return IntakeStep::Later;  \
        if (p.routedRows < 0) return IntakeStep::Done;                   \
    } while (0)

    if (m.localZRA) {
        const uint8_t gw[2] = {r.byNetAdr, 125};
        Dest(e0, gw);
        TimePlus(p.now, 0, e0.dtTimeToSend);
        TimePlus(p.now, 0, row.TimeToSend);
        AR_WRITE(1, PrepareEntry(row, e0.dtTimeToSend, net, 1));
    }
    if (Set(m.primary)) {
        Dest(e0, m.primary);
        e0.fAlmFrm = (o >> 5) & 3;
        StationTime(p, m.primary, e0.dtTimeToSend);
        int c = PrepareEntry(row, e0.dtTimeToSend, net, 2);
        if (Set(m.alternate)) {
            Dest(e1, m.alternate);
            e1.fAlmFrm = (o >> 7) & 3;
            StationTime(p, m.alternate, e1.dtTimeToSend);
            // The first check may have dropped the counterpart's row already.
            if (const int c1 = PrepareEntry(row, e1.dtTimeToSend, net, 2); c != 0) c = c1;
        }
        AR_WRITE(2, c);
    }
    if (Set(m.copy)) {
        clear();
        Dest(e0, m.copy);
        e0.fAlmFrm = (o >> 9) & 3;
        StationTime(p, m.copy, e0.dtTimeToSend);
        AR_WRITE(3, PrepareEntry(row, e0.dtTimeToSend, net, 3));
    }
    if (!Empty(m.phone[0])) {
        clear();
        Phone(e0, m.phone[0], opt5);
        TimePlus(p.now, 15, e0.dtTimeToSend);
        int c = PrepareEntry(row, e0.dtTimeToSend, net, 4);
        if (!Empty(m.phone[1]) && !((o >> 1) & 1)) {
            Phone(e1, m.phone[1], opt5);
            TimePlus(p.now, 15, e1.dtTimeToSend);
            // The first check may have dropped the counterpart's row already.
            if (const int c1 = PrepareEntry(row, e1.dtTimeToSend, net, 4); c != 0) c = c1;
        }
        AR_WRITE(4, c);
    }
    for (int k = 1; k <= 3; ++k) {
        if (Empty(m.phone[k]) || !((o >> k) & 1)) continue;
        clear();
        Phone(e0, m.phone[k], opt5);
        TimePlus(p.now, 15 * k, e0.dtTimeToSend);
        AR_WRITE(5, PrepareEntry(row, e0.dtTimeToSend, net, 5));
    }
    if (!Empty(m.email[0])) {
        clear();
        Mail(e0, m.email[0]);
        TimePlus(p.now, 15, e0.dtTimeToSend);
        int c = PrepareEntry(row, e0.dtTimeToSend, net, 6);
        if (!Empty(m.email[1])) {
            Mail(e1, m.email[1]);
            TimePlus(p.now, 15, e1.dtTimeToSend);
            // The first check may have dropped the counterpart's row already.
            if (const int c1 = PrepareEntry(row, e1.dtTimeToSend, net, 6); c != 0) c = c1;
        }
        AR_WRITE(6, c);
    }
    for (int k = 1; k <= 3; ++k) {
        if (Empty(m.email[k])) continue;
        clear();
        Mail(e0, m.email[k]);
        if (k == 3) e0.fOptions5 = opt5 ? 1 : 0;
        TimePlus(p.now, 15 * k, e0.dtTimeToSend);
        AR_WRITE(6 + k, PrepareEntry(row, e0.dtTimeToSend, net, 6 + k));
    }
#undef AR_WRITE
    return IntakeStep::Done;
}

IntakeStep Route(PendingAlarm& p) {
    int index = 0;
    for (const RouteMatch& m : p.matches) {
        if (RouteRows(p, m, index) == IntakeStep::Later) return IntakeStep::Later;
        if (p.routedRows < 0) return IntakeStep::Done;
    }
    if (p.routedRows > 0)
        PostMessage(Ar().routerWindow, AR_INTERNAL, reinterpret_cast<WPARAM>(Ar().mainWindow), MAKELONG(0, AR_ROUTE));
    return IntakeStep::Done;
}

// How many routing rows of a row stored by an earlier run reached the
// table: the rows are written in a fixed order, so the first ones are the
// rows that landed (an insert that waited at the server may have landed
// after its run ended). -1 while the table cannot be read.
int RoutingRowsWritten(const PendingAlarm& p) {
    const alrecv::AlarmRecord& r = p.rec;
    char cond[1200];
    std::snprintf(cond, sizeof cond,
                  "WHERE AModTid = '%s' AND TidStemp = '%s' AND saSysAdr_byNetAdr = %u AND saSysAdr_byBusAdr = %u AND "
                  "byBlockNo = %u AND byAlarmNo = %u AND byAlarmStat = %u AND uVirAddr = %u AND szIdCodeZRC = %s AND "
                  "szAlarmTxt = %s",
                  SqlTime(p.now).c_str(), SqlTime(r.dtAOpsTid).c_str(), r.byNetAdr, r.byBusAdr, r.byBlockNo,
                  r.byAlarmNo, r.byAlarmStat, r.uVirAddr,
                  zrsql::QuoteText(std::string(r.szIdCodeZRC, strnlen(r.szIdCodeZRC, sizeof r.szIdCodeZRC))).c_str(),
                  zrsql::QuoteText(std::string(r.szAlarmTxt, strnlen(r.szAlarmTxt, sizeof r.szAlarmTxt))).c_str());
    for (int n = 0;; ++n) {
        DbExRequest req{};
        req.iSqlMode = 1;
        std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "%s LIMIT 1 OFFSET %d", cond, n);
        ARUTEBUF row{};
        char key[64] = {};
        const short rc = DbGetCEx("ARUTEBUF", 0, key, sizeof key, &row, sizeof row, DbOpGetEqual, 0, &req);
        if (rc == 4 || rc == 9) return n;
        if (rc != 0) return -1;
    }
}

IntakeStep Take(PendingAlarm& p, std::vector<PendingAlarm>& follow) {
    if (p.kind == PendingKind::UnitReport) return TakeUnitReport(p, follow);
    if (p.kind == PendingKind::UnitAck) return TakeUnitAcknowledgement(p.ack);
    if ((p.routeOnly && !p.stored) || p.routesMaybeWritten) {
        const int written = RoutingRowsWritten(p);
        if (written < 0) return IntakeStep::Later;
        p.routedRows = written;
        p.routesMaybeWritten = false;
        if (p.routeOnly) p.stored = true;
    }
    if (!p.stored && Store(p) == IntakeStep::Later) return IntakeStep::Later;
    if (!p.stored) return IntakeStep::Done;
    if (!MatchSchedules(p) || Route(p) == IntakeStep::Later) return IntakeStep::Later;
    if (p.reportSpool) ZRSCSpoolMark(p.reportSpool, 1);
    return IntakeStep::Done;
}

}  // namespace

bool DatabaseReachable() {
    static std::unique_ptr<zrsql::Connection> probe;
    if (!probe) {
        DbSettings settings;
        settings.Load();
        zrsql::ConnectParams params = settings.ConnectParams();
        params.timeout_ms = 5000;
        probe = std::make_unique<zrsql::Connection>(params);
    }
    return probe->connect() == zrsql::kOk;
}

bool IsOutage(int status) {
    if (status == 0) return false;
    switch (status) {
    case zrsql::kLostConnection:
    case zrsql::kCouldNotConnect:
    case zrsql::kNoActiveConnections:
    case zrsql::kHandshakeFailed:
    case zrsql::kTimeout:
    case zrsql::kErrno:
    case DbStatusNoServer: return true;
    // Other statuses count as an outage when the server cannot be reached.
    default: return !DatabaseReachable();
    }
}

int DelayShift(char* sendTime, int network) {
    if (!Ar().settings.delayEnabled) return -1;
    char key[4] = {};
    std::snprintf(key, sizeof key, "%03d", network);
    DELAYLST row{};
    if (DbGetC("DELAYLST", 0, key, sizeof key, &row, sizeof row, DbOpGetEqual, 0) != 0) return -1;
    if (row.byDelay > 0) {
        char out[20];
        TimePlus(sendTime, row.byDelay * 60, out);
        std::memcpy(sendTime, out, 20);
    }
    return 0;
}

void AlrecvWorkPending() {
    AlrecvState& a = Ar();
    // While the head waits for the database, new alarms only queue behind
    // it: one attempt a second, from the tick or an arrival.
    if (g_working || (a.retryAt && GetTickCount() - a.retryAt > 0x7FFFFFFFu)) return;
    g_working = true;
    a.retryAt = 0;
    while (!a.pending.empty()) {
        // What a report leads to is taken next, before anything that came after it.
        std::vector<PendingAlarm> follow;
        if (Take(a.pending.front(), follow) == IntakeStep::Later) {
            a.retryAt = GetTickCount() + 1000;
            if (a.retryAt == 0) a.retryAt = 1;
            break;
        }
        // A report's spool entry is done with the last entry it led to.
        const uint64_t spooled = a.pending.front().spoolId;
        a.pending.pop_front();
        if (spooled && !follow.empty() && !follow.back().spoolId)
            follow.back().spoolId = spooled;
        else if (spooled)
            ZRSCSpoolDone(spooled);
        a.pending.insert(a.pending.begin(), std::make_move_iterator(follow.begin()),
                         std::make_move_iterator(follow.end()));
    }
    g_working = false;
}

bool PrepareAlarm(const alrecv::AlarmRecord& in, uint16_t handle, HWND sender, PendingAlarm& p) {
    p = PendingAlarm{};
    p.handle = handle;
    p.sender = sender;
    p.rec = in;
    alrecv::AlarmRecord& r = p.rec;
    if (TeskZRMmMode() != 0 && r.APrio != 0) {
        if (handle) ZRGlobalDeleteStructC(handle);
        return false;
    }
    TerminateFields(r.dtAOpsTid);
    r.szIdCodeZRC[16] = r.szIdCodeZRA[16] = r.szAlarmTxt[30] = r.szUserTxt[30] = 0;
    alrecv::ExternalAlarmRecord x{};
    x.byNetAdr = r.byNetAdr;
    x.byBusAdr = r.byBusAdr;
    std::memcpy(x.dtAOpsTid, r.dtAOpsTid, 20);
    x.byAlarmStat = r.byAlarmStat;
    x.APrio = r.APrio;
    CopyAlarmTexts(x.us, r);
    SendToExternalClient(x);
    p.weekDay = AddSecondsText(p.now, 0);
    return true;
}

int AlarmIntakeRecord(const alrecv::AlarmRecord& in, uint16_t handle, HWND sender) {
    PendingAlarm p;
    if (!PrepareAlarm(in, handle, sender, p)) return 1;
    Ar().pending.push_back(std::move(p));
    AlrecvWorkPending();
    return 0;
}

void QueueUnitAcknowledgement(const alrecv::AlarmCopy& copy) {
    PendingAlarm p;
    p.kind = PendingKind::UnitAck;
    p.ack = copy;
    Ar().pending.push_back(std::move(p));
    AlrecvWorkPending();
}

int AlarmIntake(uint16_t handle, HWND sender) {
    alrecv::AlarmRecord rec{};
    if (short rc = ZRGlobalGetStructC(handle, &rec, sizeof rec); rc != 0) return rc;
    return AlarmIntakeRecord(rec, handle, sender);
}
