// One log group under collection: its head and points, the position reached
// and the rule that gives its next collection time.
#include <set>
#include <utility>

#include "ZR2LOGC.h"
#include "ZR32.h"

bool ZR2LogCol::GetPoint(int n, ZR2LOGDF& point) const {
    if (n < 0 || n >= PointCount()) return false;
    point = m_points[n];
    return true;
}

bool ZR2LogCol::SetPointIndex(uint16_t index) {
    if (index >= PointCount()) return false;
    m_pointIndex = index;
    return true;
}

void ZR2LogCol::Clear() {
    m_pointIndex = 0;
    m_points.clear();
}

bool ZR2LogCol::ComputeNextCollectTime(ZR2LOGCL& record) {
    const int32_t now = FamilyNow(kFamilySM);
    ZR2LOGDF point{};
    if (!GetCurrentPoint(point)) return false;
    // The group number comes from the unit: only 1..500 name a slot.
    const int g = point.wLogGrp;
    if (g < 1 || g > kZR2LogGroups) return false;
    // The record is packed: its slot is read here and written back when it changes.
    int32_t slot = record.lTimeToCollect[g - 1];

    const char* ini = TeskIniFile();
    m_logPer = static_cast<uint16_t>(GetPrivateProfileInt("ZRLOG", "LogPer", 80, ini));
    m_collectTime = static_cast<int32_t>(GetPrivateProfileInt("ZRLOG", "CollectTime", 0, ini)) * 60;
    m_collectDay = static_cast<int32_t>(GetPrivateProfileInt("ZRLOG", "CollectDay", 0, ini)) * 86400;
    m_weekly = static_cast<uint8_t>(GetPrivateProfileInt("ZRLOG", "WeeklyCollect", 0, ini));
    // A share of 0 has no meaning and would divide by zero: the default holds then.
    const int L = m_logPer ? m_logPer : 80;

    if (slot == 0) return false;
    const int P = m_head.u_StmDat.wLogPeriod;
    if (P == 0) {
        // A unit that reports no log period gives no rule: due at once it
        // would be taken first at every pass and the units after it never.
        // It is tried again after the retry delay, and said so once.
        static std::set<std::pair<uint32_t, int>> told;
        if (told.insert({uint32_t{point.uVirAddr}, g}).second)
            ZRTrace("Log group %d of %s reports no log period: collected again in 20 minutes", g,
                    FormatVirtualAddress(point.uVirAddr).c_str());
        slot = now + kRetryDelay;
        record.lTimeToCollect[g - 1] = slot;
        m_head.u_StmDat.lTimeToCollect = slot;
        return true;
    }

    auto floorDay = [](int32_t t) { return t - ((t % 86400) + 86400) % 86400; };
    auto weekday = [](int32_t t) {
        const time_t tt = t;
        struct tm b {};
        zrm_gmtime(&tt, &b);
        return b.tm_wday;
    };
    const int32_t today = floorDay(now);
    int32_t next;
    if (m_weekly != 0 && P >= 1008000 / L / 60 && slot > 0) {
        const int32_t base = floorDay(slot);
        const int w = weekday(base);
        next = base + (7 - w) * 86400 + m_collectDay + m_collectTime;
        const int32_t first = base - w * 86400 + m_collectDay + m_collectTime;
        const int wt = weekday(today);
        if (next >= now && next - now > 604800) next = today - wt * 86400 + m_collectDay + m_collectTime;
        if (next < now) {
            next = today - wt * 86400 + m_collectDay + m_collectTime;
            if (m_collectDay / 86400 < wt) next += 604800;
        }
        if (first < next && first > now) next = first;
    } else if (P < 144000 / L / 60) {
        next = now + P * 3600 * L / 100;
        const int32_t candidate = today + m_collectTime;
        if (candidate < next && candidate > now) next = candidate;
    } else {
        next = floorDay(slot) + 86400 + m_collectTime;
        if (next >= now && next - now > 86400)
            next = today + m_collectTime;
        else if (next < now)
            next = today + 86400 + m_collectTime;
        const int32_t candidate = today + m_collectTime;
        if (candidate < next && candidate > now) next = candidate;
    }
    slot = next;
    record.lTimeToCollect[g - 1] = slot;
    m_head.u_StmDat.lTimeToCollect = next;
    return true;
}
