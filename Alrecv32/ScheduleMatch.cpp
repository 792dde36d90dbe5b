// The routing schedule match: the next schedule row that applies to an
// alarm by week time, address and priority, and whether it routes the
// alarm's state.
#include <cstring>

#include "ARUTEDEF.h"
#include "Alrecv32.h"
#include "GlobalStruct.h"
#include "ZR32.h"

using alrecv::RouteMatch;

namespace {

// Finds the schedule row that applies to an alarm and copies its destinations into a RouteMatch.
// RouteScheduleMatch walks the ARUTEDEF rows of one type, holiday or normal, until a row passes
// week time, address range and priority together. That row ends the search even when it does not
// route the alarm's state; the result is then 0 with an empty match. The state test may first be
// turned round by InvertedCommText, which compares the alarm text with the beginnings below.
constexpr const char* kCommTexts[] = {"Communication   ok   (", "Communication   error(", " Integrity scan alarm("};

int Triple(int d, int h, int m) { return (d * 24 + h) * 60 + m; }

bool InWeekWindow(const ARUTEDEF& r, int now) {
    const int start = Triple(r.towStart_day, r.towStart_hrs, r.towStart_min);
    const int stop = Triple(r.towStop_day, r.towStop_hrs, r.towStop_min);
    // Both ends belong to the window. A start after the stop runs over the end of the week: day 5
    // 18:00 is 8280 and day 1 06:00 is 1800, so minutes 9000 and 500 are inside and 5000 is not.
    if (start <= stop) return start <= now && now <= stop;
    return now <= stop || now >= start;
}

bool InRanges(const ARUTEDEF& r, uint32_t addr) {
    for (const ARUTEDEF_RANGE& range : r.sa)
        if (range.uLo <= addr && addr <= range.uHi) return true;
    return false;
}

bool PriorityBit(const ARUTEDEF& r, int prio) {
    switch (prio) {
    case 1: return r.fAPrio1;
    case 2: return r.fAPrio2;
    case 3: return r.fAPrio3;
    case 4: return r.fAPrio4;
    default: return false;
    }
}

bool Routes(const ARUTEDEF& r, const alrecv::AlarmRecord& a) {
    if (a.byDeviceType == alrecv::kKindSystemManager) {
        // A string of flags indexed by action code; codes past its end do not route. With "1001"
        // code 3 routes in each state, while code 1 routes only in state 0, through the flag at
        // position 0.
        const size_t len = strnlen(r.szRoutingActionSC, sizeof r.szRoutingActionSC);
        auto one = [&](size_t i) { return i < len && r.szRoutingActionSC[i] == '1'; };
        return one(a.ActionCode) || (a.byAlarmStat == 0 && one(0));
    }
    int s = a.byAlarmStat;
    // State 1 becomes 0 and each other state becomes 1, so 2 and 3 also use fStatus1.
    if (InvertedCommText(a.byDeviceType, a.szAlarmTxt)) s = a.byAlarmStat == 1 ? 0 : 1;
    switch (s) {
    case 0: return r.fStatus0;
    case 1: return r.fStatus1;
    case 2: return r.fStatus2;
    case 3: return r.fStatus3;
    default: return false;
    }
}

void Fill(const ARUTEDEF& r, RouteMatch& m) {
    m.primary[0] = r.saPrimaryDest_byNetAdr;
    m.primary[1] = r.saPrimaryDest_byBusAdr;
    m.alternate[0] = r.saAlternateDest_byNetAdr;
    m.alternate[1] = r.saAlternateDest_byBusAdr;
    m.copy[0] = r.saCopyDest_byNetAdr;
    m.copy[1] = r.saCopyDest_byBusAdr;
    m.localZRA = r.bLocalZRA;
    m.autoAccept = r.bAutoAcce;
    std::memcpy(m.phone[0], r.u_sms_zPhoneNo1, 31);
    std::memcpy(m.phone[1], r.u_sms_zPhoneNo2, 31);
    std::memcpy(m.phone[2], r.u_sms_zPhoneNo3, 31);
    std::memcpy(m.phone[3], r.u_sms_zPhoneNo4, 31);
    for (int i = 0; i < 4; ++i) m.phone[i][30] = 0;
    // Options 1 to 5 take bits 0 to 4, the three choices start at bits 5, 7 and 9. Options 1 and 5
    // with primary choice 1 give 1 + 16 + 32 = 49.
    m.options = static_cast<uint16_t>(r.u_sms_Options1 | r.u_sms_Options2 << 1 | r.u_sms_Options3 << 2 |
                                      r.u_sms_Options4 << 3 | r.u_sms_Options5 << 4 | r.fPrimaryChoice << 5 |
                                      r.fAlternateChoice << 7 | r.fCopyChoice << 9);
    std::memcpy(m.email[0], r.u_sms_zEmailID0, 63);
    std::memcpy(m.email[1], r.u_sms_zEmailID1, 63);
    std::memcpy(m.email[2], r.u_sms_zEmailID2, 63);
    std::memcpy(m.email[3], r.u_sms_zEmailID3, 63);
    for (int i = 0; i < 4; ++i) m.email[i][62] = 0;
}

}  // namespace

bool InvertedCommText(uint8_t kind, const char* alarmText) {
    if (kind != alrecv::kKindFieldbusInverted && kind != alrecv::kKindScanInverted) return false;
    for (const char* t : kCommTexts)
        if (std::strncmp(alarmText, t, 22) == 0) return true;
    return false;
}

bool HolidayApplies(const char* now) {
    const AlrecvSettings& s = Ar().settings;
    if (s.holidayAlways) return true;
    // The texts run from year to second, so byte order is time order, provided the separators
    // agree. Both limits are included.
    return std::memcmp(s.holidayStart, now, 20) <= 0 && std::memcmp(s.holidayStop, now, 20) >= 0;
}

int RouteScheduleMatch(short op, const char* now, int weekDay, const alrecv::AlarmRecord& a, RouteMatch& m, int* status) {
    std::memset(&m, 0, sizeof m);
    if (status) *status = 0;
    if (TeskZRMmMode() != 0 && Ar().settings.zrmOnRouting == 0) return -1;
    const int16_t type = HolidayApplies(now) ? 1 : 0;
    const int nowMinute = Triple(weekDay, std::atoi(now + 11), std::atoi(now + 14));
    ARUTEDEF_KEY0 key{type, 0, 0, 0};
    ARUTEDEF row{};
    short rc = DbGetC("ARUTEDEF", 0, &key, sizeof key, &row, sizeof row, op, 0);
    while (rc == 0 && row.iARouteType == type) {
        if (InWeekWindow(row, nowMinute) && InRanges(row, a.uVirAddr) && PriorityBit(row, a.APrio)) {
            if (Routes(row, a)) Fill(row, m);
            return 0;
        }
        rc = DbGetC("ARUTEDEF", 0, &key, sizeof key, &row, sizeof row, DbOpGetNext, 0);
    }
    // 4 and 9 just mean that no further row exists and end in -1. Other codes return 2 and go to
    // status, so the caller can tell an unread table from no match.
    if (rc != 0 && rc != 9 && rc != 4) {
        if (status) *status = rc;
        if (!IsOutage(rc)) ReportTableError("ARUTEDEF", rc, "alrecv002s");
        return 2;
    }
    return -1;
}
