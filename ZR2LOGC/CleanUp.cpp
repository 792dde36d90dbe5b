// The daily clean-up beside a job: samples older than the keep time leave
// the units' tables, and each unit's table is optimised every few weeks on a
// connection and thread of its own, so that the collector windows go on.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DbSettings.h"
#include "SqlClient.h"
#include "Trace.h"
#include "ZR2LOGC.h"
#include "ZR32.h"

BEGIN_MESSAGE_MAP(DBCleanUp, CWnd)
    ON_WM_CREATE()
    ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {
bool FamilyServed(int type) {
    return (type == kFamilySM && g_FamilyCreated35.load()) || (type == kFamilySC && g_FamilyCreated37.load());
}
}  // namespace

DBCleanUp::~DBCleanUp() { WaitForOptimisation(); }

time_t DBCleanUp::NextRunTime(time_t now, int deleteHour) {
    struct tm t {};
    zrm_localtime(&now, &t);
    t.tm_mday += 1;
    t.tm_hour = deleteHour;
    t.tm_min = t.tm_sec = 0;
    t.tm_isdst = -1;
    return zrm_mktime(&t);
}

int DBCleanUp::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    const char* ini = TeskIniFile();
    m_deleteHour = static_cast<uint8_t>(GetPrivateProfileInt("ZRLog", "DeleteTime", 3, ini));
    m_optimizeInterval = static_cast<uint16_t>(GetPrivateProfileInt("ZRLOG", "OptmzInterval", 1, ini));
    Arm(CollectorNow());
    return 0;
}

void DBCleanUp::Arm(time_t now) {
    const time_t next = NextRunTime(now, m_deleteHour);
    struct tm t {};
    zrm_localtime(&next, &t);
    char text[40];
    std::snprintf(text, sizeof text, "%4.4d-%2.2d-%2.2d %2.2d:%2.2d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min);
    WritePrivateProfileString("ZRLOG", "DeleteTimeToCall", text, TeskIniFile());
    m_timerPeriod = static_cast<UINT>((next - now) * 1000);
    if (m_hWnd) SetTimer(kTimer, m_timerPeriod);
}

void DBCleanUp::OnTimer(UINT_PTR id) {
    if (id != kTimer) {
        Default();
        return;
    }
    // Only while the job neither collects nor holds an operation.
    if (!m_job->RunJobOperation(45)) {
        m_timerPeriod = 3600000;
        SetTimer(kTimer, m_timerPeriod);
        return;
    }
    Arm(CollectorNow());
    DailyCleanUp();
    ::SendMessage(m_job->GetSafeHwnd(), WM_ZR2_STEP, reinterpret_cast<WPARAM>(m_hWnd), MAKELONG(0, 46));
}

void DBCleanUp::DailyCleanUp() {
    // The units are listed first, so that the reads and rewrites of each
    // unit's row cannot move the walk.
    std::vector<ZR2LOGCL> units;
    ZR2LOGCL row{};
    DbStatus st = DbRelGetC("ZR2LOGCL", 0, &row, sizeof row, 12, 0);
    while (st == 0) {
        units.push_back(row);
        st = DbRelGetC("ZR2LOGCL", 0, &row, sizeof row, 6, 0);
    }
    for (const ZR2LOGCL& unit : units) {
        VNETCNF net{};
        char tail[80];
        std::snprintf(tail, sizeof tail, "where vn_u_vna_uVirAddr=%u", unit.uVirAddr);
        DbExRequest r = MakeExRequest(1, tail, "VNETCNF");
        uint32_t key = unit.uVirAddr;
        if (DbGetCEx("VNETCNF", 0, &key, sizeof key, &net, sizeof net, 5, 0, &r) != 0) continue;
        if (FamilyServed(net.vn_MsgType)) DeleteOldSamples(unit);
    }
}

void DBCleanUp::DeleteOldSamples(const ZR2LOGCL& unit) {
    const int32_t now = FamilyNow(kFamilySM);
    std::vector<uint16_t> groups;
    ZR2LOGDF head{};
    ZR2LOGDF_KEY0 key{};
    key.uVirAddr = unit.uVirAddr;
    char tail[300];
    std::snprintf(tail, sizeof tail,
                  "where uVirAddr = %u AND byLogType >=  %d\t\t\t\t\t\t\t   AND wLogGrp >= %d    AND byRecType = %d "
                  "GROUP BY wLogGrp",
                  unit.uVirAddr, 0, 0, 0);
    DbExRequest r = MakeExRequest(1, tail);
    DbStatus st = DbGetCEx("ZR2LOGDF", 0, &key, sizeof key, &head, sizeof head, 11, 0, &r);
    while (st == 0 && head.uVirAddr == unit.uVirAddr) {
        groups.push_back(decltype(head.wLogGrp){head.wLogGrp});
        st = DbRelGetC("ZR2LOGDF", 0, &head, sizeof head, 6, 0);
    }
    const char* ini = TeskIniFile();
    const int keepDays = GetPrivateProfileInt("ZRLog", "SelClrZRAPer", 0, ini) != 0
                             ? 365
                             : static_cast<int>(GetPrivateProfileInt("ZRLog", "ZRMKeepTime", 365, ini));
    const int32_t cutoff = now - keepDays * 86400;
    for (uint16_t g : groups) {
        char statement[300];
        std::snprintf(statement, sizeof statement,
                      "DELETE FROM ZR2LOG_%u WHERE wLogGrp = %d AND lStartTime >= %d AND byRecType = %d AND lDelTime < "
                      "%d",
                      unit.uVirAddr, g, 1, 1, cutoff);
        DbExRequest d = MakeExRequest(2, statement);
        ZRTrace("Delete log result=%d", DbDeleteCEx("ZR2LOG", 0, &d));
    }
    OptimizeUnitTable(unit.uVirAddr);
}

short DBCleanUp::OptimizeUnitTable(uint32_t uVirAddr) {
    const int32_t now = FamilyNow(kFamilySM);
    ZR2LOGCL row{};
    ZR2LOGCL_KEY1 key{};
    char tail[64];
    std::snprintf(tail, sizeof tail, "where uViraddr = %u", uVirAddr);
    DbExRequest r = MakeExRequest(1, tail);
    if (DbGetCEx("ZR2LOGCL", 1, &key, sizeof key, &row, sizeof row, 11, 0, &r) != 0) return 1;
    char stored[sizeof row.byReserved + 1] = {};
    std::memcpy(stored, row.byReserved, sizeof row.byReserved);
    const unsigned long last = std::strtoul(stored, nullptr, 10);
    if (last != 0 && static_cast<int64_t>(now) - static_cast<int64_t>(last) <=
                         static_cast<int64_t>(m_optimizeInterval) * 7 * 86400)
        return 1;

    char statement[64];
    std::snprintf(statement, sizeof statement, "OPTIMIZE TABLE ZR2LOG_%u", uVirAddr);
    {
        std::lock_guard<std::mutex> hold(m_optimizeLock);
        m_optimizeQueue.push_back(statement);
        if (!m_optimizerBusy) {
            if (m_optimizer.joinable()) m_optimizer.join();
            m_optimizerBusy = true;
            m_optimizer = std::thread([this] {
                DbSettings settings;
                settings.Load();
                zrsql::Connection connection(settings.ConnectParams());
                for (;;) {
                    std::string next;
                    {
                        std::lock_guard<std::mutex> h(m_optimizeLock);
                        if (m_optimizeQueue.empty()) {
                            m_optimizerBusy = false;
                            break;
                        }
                        next = m_optimizeQueue.front();
                        m_optimizeQueue.pop_front();
                    }
                    const zrsql::Outcome o = connection.query(next);
                    ZRTrace("%s result=%d", next.c_str(), o.rc);
                }
                connection.quit();
            });
        }
    }
    std::memset(row.byReserved, 0, sizeof row.byReserved);
    std::snprintf(stored, sizeof stored, "%u", static_cast<unsigned>(now));
    std::memcpy(row.byReserved, stored, std::strlen(stored));
    DbUpdateC("ZR2LOGCL", 0, &row, sizeof row);
    return 0;
}

void DBCleanUp::WaitForOptimisation() {
    std::thread t;
    {
        std::lock_guard<std::mutex> hold(m_optimizeLock);
        t = std::move(m_optimizer);
    }
    if (t.joinable()) t.join();
}
