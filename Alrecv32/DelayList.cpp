// The delay list: for networks with a delay, an alarm that becomes active
// and returns to normal within the delay is routed to nobody. The check looks
// for the row's counterpart in the alarm list and deletes the counterpart's
// waiting routing row when the two lie within the delay.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ALARLIST.h"
#include "ARUTEBUF.h"
#include "Alrecv32.h"
#include "DELAYLST.h"
#include "Routing.h"
#include "SqlText.h"
#include "ZR32.h"

namespace {

constexpr const char kOrder[] =
    " ORDER BY APrio ASC, saSysAdr_byNetAdr ASC, saSysAdr_byBusAdr ASC, byBlockNo ASC, byAlarmNo ASC, dtAOpsTid ASC";

std::string SqlT(const char* t) { return "'" + zrsql::DateTimeFromFields(t, '-') + "'"; }

template <size_t N>
std::string Quoted(const char (&field)[N]) {
    return zrsql::QuoteText(std::string(field, strnlen(field, N)));
}

std::string Point(int net, int node, int block, int alarm) {
    char buf[200];
    std::snprintf(buf, sizeof buf,
                  " AND saSysAdr_byNetAdr = %d AND saSysAdr_byBusAdr = %d AND byBlockNo = %d AND byAlarmNo = %d", net,
                  node, block, alarm);
    return buf;
}

// The rows of the alarm list that the tail selects, all of them.
std::vector<ALARLIST> ReadAlarms(const std::string& tail, size_t limit = 0) {
    std::vector<ALARLIST> rows;
    DbExRequest req{};
    req.iSqlMode = AlarListExTail;
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "%s", tail.c_str());
    ALARLIST a{};
    char key[64] = {};
    for (short rc = DbGetCEx("ALARLIST", 0, key, sizeof key, &a, sizeof a, DbOpGetEqual, 0, &req); rc == 0;
         rc = DbRelGetC("ALARLIST", 0, &a, sizeof a, DbOpGetNext, 0)) {
        rows.push_back(a);
        if (limit && rows.size() >= limit) break;
        a = ALARLIST{};
    }
    return rows;
}

// The routing row that the alarm-list row caused for the same group. The
// alarm list keeps the apostrophes of its texts as back-quotes, so the texts
// are compared with the two taken as one; every value is quoted.
std::string CounterpartRouteTail(const ALARLIST& a, int group) {
    auto text = [](const char* column, const std::string& quoted) {
        return std::string("REPLACE(") + column + ", '''', '`') = REPLACE(" + quoted + ", '''', '`')";
    };
    char buf[400];
    std::snprintf(buf, sizeof buf,
                  " where iARouteGroup = %d AND saSysAdr_byNetAdr = %d AND saSysAdr_byBusAdr = %d AND byBlockType = %d "
                  "AND byBlockNo = %d AND byAlarmNo = %d AND byAlarmStat = %d AND TidStemp = %s AND ",
                  group, a.saSysAdr_byNetAdr, a.saSysAdr_byBusAdr, a.byBlockType, a.byBlockNo, a.byAlarmNo,
                  a.byAlarmStat, SqlT(a.dtAOpsTid).c_str());
    return buf + text("szIdCodeZRC", Quoted(a.szIdCodeZRC)) + " AND " + text("szIdCodeZRA", Quoted(a.szIdCodeZRA)) +
           " AND AModTid = " + SqlT(a.dtAModTid) + " LIMIT 1";
}

int CheckCounterpart(const ALARLIST& a, int64_t t, int64_t delay, int group) {
    const int64_t d = std::llabs(t - AlarmTimeSeconds(a.dtAOpsTid));
    if (d > delay) return -1;
    DbExRequest req{};
    req.iSqlMode = 1;
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "%s", CounterpartRouteTail(a, group).c_str());
    ARUTEBUF r{};
    char key[32] = {};
    if (DbGetCEx("ARUTEBUF", 0, key, sizeof key, &r, sizeof r, DbOpGetEqual, 0, &req) != 0) return 1;
    req.iSqlMode = 1;
    if (DbDeleteCEx("ARUTEBUF", 0, &req) != 0) return 1;
    RefreshRouteList();
    return 0;
}

bool Inverted(const ALARLIST& a) {
    if (a.byDeviceType != 254 && a.byDeviceType != 33 && a.byDeviceType != 0) return false;
    for (const char* p : {"Communication   ok   (", "Communication   error(", " Integrity scan alarm("})
        if (std::strncmp(a.szAlarmTxt, p, 22) == 0) return true;
    // The alarm list stores the texts with back-quotes for apostrophes; none of these hold one.
    return false;
}

int EffectiveState(const ALARLIST& a) {
    if (Inverted(a)) return a.byAlarmStat == 0 ? 1 : 0;
    return a.byAlarmStat;
}

// The first row from the current row's due time on with the same point,
// block type and group, and the given state (-1: the current row's state).
bool ReadForward(const ARUTEBUF& cur, int state, ARUTEBUF& out, DbExRequest& req) {
    req = DbExRequest{};
    req.iSqlMode = 1;
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail,
                  "WHERE TimeToSend >= %s AND iARouteGroup = %d%s AND byBlockType = %d AND byAlarmStat = %d "
                  "ORDER BY TimeToSend ASC LIMIT 1",
                  SqlT(cur.TimeToSend).c_str(), cur.iARouteGroup,
                  Point(cur.saSysAdr_byNetAdr, cur.saSysAdr_byBusAdr, cur.byBlockNo, cur.byAlarmNo).c_str(),
                  cur.byBlockType, state < 0 ? cur.byAlarmStat : state);
    char key[32] = {};
    return DbGetCEx("ARUTEBUF", 0, key, sizeof key, &out, sizeof out, DbOpGetEqual, 0, &req) == 0;
}

bool DeleteForward(DbExRequest& req) {
    // The same selection, as a delete of that one row.
    std::string tail = req.szSqlTail;
    if (auto pos = tail.find("ORDER BY"); pos != std::string::npos) tail.erase(pos);
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "%sORDER BY TimeToSend ASC LIMIT 1", tail.c_str());
    req.iSqlMode = 1;
    return DbDeleteCEx("ARUTEBUF", 0, &req) == 0;
}

}  // namespace

int CheckDelayList(const void* routeRow) {
    const auto* row = static_cast<const ARUTEBUF*>(routeRow);
    if (GetPrivateProfileInt("Alarmrouting", "DelayEnabled", 0, TeskIniFile()) == 0) return -1;
    char net[4] = {};
    std::snprintf(net, sizeof net, "%03d", row->saSysAdr_byNetAdr);
    DELAYLST d{};
    if (DbGetC("DELAYLST", 0, net, sizeof net, &d, sizeof d, DbOpGetEqual, 0) != 0) return -1;
    const int64_t delay = static_cast<int64_t>(d.byDelay) * 60;
    const int64_t t = AlarmTimeSeconds(row->TidStemp);
    const bool active = row->byAlarmStat >= 1;
    const std::string point = Point(row->saSysAdr_byNetAdr, row->saSysAdr_byBusAdr, row->byBlockNo, row->byAlarmNo);
    const std::string tail = std::string("WHERE dtAOpsTid ") + (active ? ">=" : "<=") + " " + SqlT(row->TidStemp) +
                             point + " AND byAlarmstat " + (active ? "=0" : ">=1") +
                             " AND byDeviceType != 37 AND byDeviceType !=35" + kOrder + (active ? " LIMIT 1" : "");
    const std::vector<ALARLIST> found = ReadAlarms(tail, active ? 1 : 0);
    if (found.empty()) return 1;
    if (active || found.size() == 1) return CheckCounterpart(found[0], t, delay, row->iARouteGroup);
    // Several activations before this return to normal: only the one whose
    // first return to normal is this one pairs with it.
    int answer = -1;
    for (const ALARLIST& a : found) {
        const std::string next = "WHERE dtAOpsTid >= " + SqlT(a.dtAOpsTid) +
                                 Point(a.saSysAdr_byNetAdr, a.saSysAdr_byBusAdr, a.byBlockNo, a.byAlarmNo) +
                                 " AND byAlarmstat = 0 AND byDeviceType != 37 AND byDeviceType !=35" + kOrder +
                                 "  LIMIT 1 ";
        const std::vector<ALARLIST> ret = ReadAlarms(next, 1);
        if (ret.empty()) continue;
        if (std::memcmp(ret[0].dtAOpsTid, row->TidStemp, 20) == 0 && ret[0].byAlarmStat == 0)
            answer = CheckCounterpart(a, t, delay, row->iARouteGroup);
        else if (answer != 0)
            answer = 1;
    }
    return answer;
}

int DropDelayedPair() {
    const ARUTEBUF cur = Rt().current;
    DbExRequest req{};
    ARUTEBUF mine{};
    if (!ReadForward(cur, -1, mine, req) || !DeleteForward(req)) return 0;
    ARUTEBUF other{};
    if (ReadForward(cur, 0, other, req)) {
        DeleteForward(req);
    } else {
        other = ARUTEBUF{};
        FindCounterpart(cur, other);
    }
    LogRouteResult(mine, &other, 2);
    return 1;
}

int FindCounterpart(const ARUTEBUF& row, ARUTEBUF& other) {
    ALARLIST_KEY1 k{};
    k.APrio = 1;
    std::memcpy(k.dtAOpsTid, row.TidStemp, 20);
    k.byNetAdr = row.saSysAdr_byNetAdr;
    k.byBusAdr = row.saSysAdr_byBusAdr;
    k.byBlockNo = row.byBlockNo;
    k.byAlarmNo = row.byAlarmNo;
    k.byAlarmStat = row.byAlarmStat;
    ALARLIST a{};
    if (DbGetC("ALARLIST", 1, &k, sizeof k, &a, sizeof a, DbOpGetEqual, 0) != 0) return -1;
    if (EffectiveState(a) == 0) return 0;
    for (;;) {
        ALARLIST_KEY1 nk{};
        if (DbGetC("ALARLIST", 1, &nk, sizeof nk, &a, sizeof a, DbOpGetNext, 0) != 0) return 0;
        if (a.saSysAdr_byNetAdr == row.saSysAdr_byNetAdr && a.saSysAdr_byBusAdr == row.saSysAdr_byBusAdr &&
            a.byBlockNo == row.byBlockNo && a.byAlarmNo == row.byAlarmNo && a.APrio == 1 && EffectiveState(a) == 0) {
            std::memcpy(other.TidStemp, a.dtAOpsTid, 20);
            other.byAlarmStat = a.byAlarmStat;
            return 1;
        }
    }
}
