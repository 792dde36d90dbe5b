// House-keeping: old accepted alarms and event-log rows removed once a day,
// the alarm list optimised every few weeks on a connection and thread of its
// own, and the free space of the data drive watched.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <atomic>
#include <memory>
#include <thread>

#include "ALARLIST.h"
#include "Alrecv32.h"
#include "DbSettings.h"
#include "EVENTLOG.h"
#include "Environment.h"
#include "PlaceholderMessages.h"
#include "SqlClient.h"
#include "ZR32.h"
#include "ZRCommon.h"

namespace {

std::unique_ptr<std::thread> g_optimiser;
// Set by the caller before the thread starts and cleared by the thread after its query, so it is
// atomic; while it is true no second run begins.
std::atomic<bool> g_optimising{false};

void RemovalFailure(const char* table, int rc) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "%s %s (RC = %d)", AlrecvText(453).c_str(), table, rc);
    StoreReport("06", buf, 0);
}

// The day is marked done only when the probe read finds no row or the delete fails. After a
// successful delete it stays open, so the next call looks again. Code 80 also leaves it open,
// without a report.
void CleanAlarmList(const char* today) {
    AlrecvState& a = Ar();
    if (std::strcmp(today, a.lastCleanAlarlist) == 0) return;
    char cut[20];
    AddSecondsText(cut, -a.settings.historicalData * 86400);
    DbExRequest req{};
    req.iSqlMode = AlarListExTail;
    // Rows whose dtAKvitTid is still all zeros are kept however old they are. With historicalData
    // at 30 the cut lies 2,592,000 seconds back.
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail,
                  "WHERE dtAKvitTid != '0000-00-00 00:00:00' AND dtAOpsTid < '%s'", SqlTime(cut).c_str());
    ALARLIST row{};
    char key[64] = {};
    short rc = DbGetCEx("ALARLIST", 2, key, sizeof key, &row, sizeof row, DbOpGetLessOrEqual, 0, &req);
    bool nothing = rc != 0;
    if (rc == 0) {
        rc = DbDeleteCEx("ALARLIST", 2, &req);
        if (rc == 0)
            a.removeErrorAlarlist = false;
        else if (rc != 80) {
            // One report per run of failures: the flag mutes later ones until a delete succeeds.
            if (!a.removeErrorAlarlist) RemovalFailure("ALARLIST", rc);
            a.removeErrorAlarlist = true;
            nothing = true;
        }
    }
    OptimiseCheck();
    if (nothing) std::snprintf(a.lastCleanAlarlist, sizeof a.lastCleanAlarlist, "%s", today);
}

void CleanEventLog(const char* today) {
    AlrecvState& a = Ar();
    if (!a.settings.logEvents || std::strcmp(today, a.lastCleanEventlog) == 0) return;
    char cut[20];
    AddSecondsText(cut, -a.settings.historicalData * 86400);
    EVENTLOG row{};
    char key[20];
    std::memcpy(key, cut, 20);
    short rc = DbGetC("EVENTLOG", 0, key, sizeof key, &row, sizeof row, DbOpGetLessOrEqual, 0);
    // These codes from the read close the day without a report; other failures except 80 fall
    // through to the report below.
    if (rc == 1 || rc == 9 || rc == 4) {
        std::snprintf(a.lastCleanEventlog, sizeof a.lastCleanEventlog, "%s", today);
        return;
    }
    // The delete names no key or time, so it depends on the read just before it.
    if (rc == 0) rc = DbDeleteC("EVENTLOG", 0);
    if (rc == 0)
        a.removeErrorEventlog = false;
    else if (rc != 80) {
        if (!a.removeErrorEventlog) RemovalFailure("EVENTLOG", rc);
        a.removeErrorEventlog = true;
        std::snprintf(a.lastCleanEventlog, sizeof a.lastCleanEventlog, "%s", today);
    }
}

}  // namespace

void CleanUp() {
    char now[20];
    AddSecondsText(now, 0);
    CleanAlarmList(now + 8);
    CleanEventLog(now + 8);
}

// Blocks until a running optimisation ends. Destroying a std::thread that is still joinable
// terminates the process, so the join must come before the reset.
void WaitForOptimisation() {
    if (g_optimiser && g_optimiser->joinable()) g_optimiser->join();
    g_optimiser.reset();
}

void OptimiseCheck() {
    const std::string ini = AlrecvIni();
    char interval[20] = {}, last[40] = {};
    GetPrivateProfileString("alarm", "OptmzInterval", "1", interval, sizeof interval, ini.c_str());
    GetPrivateProfileString("alarm", "LastOptmzTime", "0", last, sizeof last, ini.c_str());
    const long long lastTime = std::atoll(last);
    const long long now = static_cast<long long>(time(nullptr));
    // The interval counts weeks of 604800 seconds: with 1, a run 604800 seconds ago still waits
    // and one second more starts it. A stored 0 starts it at once.
    if (lastTime != 0 && now - lastTime <= std::atoll(interval) * 604800LL) return;
    // The optimisation locks the table for a while: it runs on a connection
    // and thread of its own so that intake goes on; one at a time.
    if (g_optimising) return;
    WaitForOptimisation();
    DbSettings settings;
    settings.Load();
    g_optimising = true;
    // The connection parameters are moved into the closure because settings ends with this
    // function.
    g_optimiser = std::make_unique<std::thread>([params = settings.ConnectParams()] {
        zrsql::Connection con(params);
        con.query("OPTIMIZE TABLE ALARLIST", true);
        g_optimising = false;
    });
    char buf[40];
    std::snprintf(buf, sizeof buf, "%lld", now);
    WritePrivateProfileString("Alarm", "LastOptmzTime", buf, ini.c_str());
}

void DiskCheck() {
    AlrecvState& a = Ar();
    const char* datab = ZREnGetZRMEnv("DATAB");
    if (!datab || !datab[0]) return;
    std::string drive = datab;
    if (drive.size() >= 2 && drive[1] == ':') drive = std::string(1, static_cast<char>(std::toupper(drive[0]))) + ":";
    const int64_t free = ZRGetFreeDiskSpaceEx(drive.data());
    if (free == -1) return;
    // Whole megabytes, rounded down: 4.9 counts as 4.
    const int64_t mb = free / 1048576;
    // Reaching a threshold again rearms its warning. Readings of 12, 9, 7 and 4 report at 9 and at
    // 4; a rise to 6 rearms only the lower one.
    if (mb >= 10) a.warn10 = true;
    if (mb >= 5) a.warn5 = true;
    auto report = [&] {
        char buf[200];
        std::snprintf(buf, sizeof buf, "%s %.3f", FormatPlaceholderText(452, 1, drive.c_str()).c_str(),
                      static_cast<double>(free) / 1048576.0);
        StoreReport("12", buf);
    };
    if (mb < 10 && mb > 0 && a.warn10) {
        report();
        a.warn10 = false;
    }
    if (mb <= 4 && a.warn5) {
        report();
        a.warn5 = false;
    }
}
