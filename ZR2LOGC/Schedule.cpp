// The schedule window of one unit family: which unit is due, which of its
// log groups go into the queue, the start of its collection run, the step
// messages of the job, the collection requests of the log-on dialog and the
// end of a run that stopped answering.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ModelCheck.h"
#include "SCLink.h"
#include "ServiceMessage.h"
#include "ZR2LOGC.h"
#include "ZR32.h"

BEGIN_MESSAGE_MAP(ZR2LOGSCH, CWnd)
    ON_WM_CREATE()
    ON_WM_TIMER()
    ON_MESSAGE(WM_ZR2_STEP, OnStep)
    ON_MESSAGE(WM_ZR2_COLLECT_REQUEST, OnCollectRequest)
    ON_MESSAGE(WM_ZR2_ICON, OnIcon)
    ON_MESSAGE(WM_ZR2_LOGON_ENDED, OnLogOnEnded)
    ON_MESSAGE(WM_ZR2_TRACE, OnTrace)
    ON_MESSAGE(WM_SVC_ANSWER, OnServiceAnswer)
    ON_MESSAGE(WM_SVC_DATA, OnServiceData)
    ON_MESSAGE(WM_ZR2_SC_DONE, OnSCDone)
END_MESSAGE_MAP()

namespace {


bool StoreCollectRow(ZR2LOGCL& row) { return DbUpdateC("ZR2LOGCL", 0, &row, sizeof row) == 0; }

}  // namespace

int ZR2LOGSCH::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    SetTimerPeriod(30000);
    m_trigDelay = static_cast<int>(GetPrivateProfileInt("ZRLog", "TrigDelay", 5, TeskIniFile()));
    return 0;
}

void ZR2LOGSCH::SetTimerPeriod(UINT ms) {
    m_timerPeriod = ms;
    m_timerOn = true;
    if (m_hWnd) SetTimer(kTimer, ms);
}

void ZR2LOGSCH::StopTimer() {
    m_timerOn = false;
    if (m_hWnd) KillTimer(kTimer);
}

void ZR2LOGSCH::ArmRunWatch() {
    m_watchArmed = true;
    m_watchActivity = m_job ? m_job->Activity() : 0;
    if (m_hWnd) SetTimer(kRunWatchTimer, kRunTimeoutMs);
}

void ZR2LOGSCH::DisarmRunWatch() {
    m_watchArmed = false;
    if (m_hWnd) KillTimer(kRunWatchTimer);
}

UINT ZR2LOGSCH::RetryPeriod() const {
    return m_trigDelay <= 5 ? static_cast<UINT>(m_trigDelay) * 60000 : 300000;
}

void ZR2LOGSCH::OnTimer(UINT_PTR id) {
    if (id == kRunWatchTimer) {
        OnRunWatch();
        return;
    }
    if (id != kTimer) {
        Default();
        return;
    }
    const int family = Family();
    if (!m_job->RunJobOperation(15)) {
        SetTimerPeriod(300000);
        return;
    }
    const bool due = BuildCollectionQueue();
    if (m_queue.empty() && !(due && family == kFamilySC)) {
        m_job->RunJobOperation(16);
        SetTimerPeriod(300000);
        return;
    }
    m_manual = 0;
    if (m_runResult == 0) {
        m_request = BuildCurrentRequest(m_currentUnit);
        const bool started = StartUnitCollectionRun(family == kFamilySC ? 1 : 0, m_request);
        StopTimer();
        if (!started || (family == kFamilySC && m_runResult == 0)) {
            // Nothing went out (no dispatcher, a full store, a unit that cannot be
            // reached): the job is free again, the services are looked for anew
            // and the schedule tries again later.
            m_job->RunJobOperation(16);
            m_queue.clear();
            if (!started) m_job->SearchServices();
            SetTimerPeriod(300000);
        } else if (family == kFamilySM) {
            // A unit's run goes on by step messages; a system manager's worker
            // ends with its own message, however long it reads.
            ArmRunWatch();
        }
    } else if (family == kFamilySC) {
        m_job->RunJobOperation(16);
    }
    m_step = kStepIdle;
}

bool ZR2LOGSCH::FirstDueUnit(ZR2LOGCL& row, DbStatus& status) {
    const int family = Family();
    const int32_t now = FamilyNow(family);
    ZR2LOGCL_KEY1 key{now, 0};
    status = ReadByTail("ZR2LOGCL", 1, &key, sizeof key, &row, sizeof row, 11,
                        FormatText("where lNextTimeToCollect <= %d AND lNextTimeToCollect!=0 ORDER BY lNextTimeToCollect "
                               "ASC, \t\t\t\t\t\t   uVirAddr ASC",
                               now));
    while (status == 0) {
        ZR2LOGDF head{};
        ZR2LOGDF_KEY0 dk{};
        dk.uVirAddr = row.uVirAddr;
        const DbStatus found = ReadByTail("ZR2LOGDF", 0, &dk, sizeof dk, &head, sizeof head, 5,
                                          FormatText("where uVirAddr=%u AND u_StmDat_iUSType =%d ", row.uVirAddr, family));
        int64_t sum = 0;
        for (size_t i = 0; i < sizeof row.lTimeToCollect / sizeof(int32_t); ++i) {  // packed: copied out
            int32_t t;
            std::memcpy(&t, &row.lTimeToCollect[i], sizeof t);
            sum += t;
        }
        if (found == 0 && sum != 0) return true;
        status = DbRelGetC("ZR2LOGCL", 1, &row, sizeof row, 6, 0);
    }
    return false;
}

bool ZR2LOGSCH::BuildCollectionQueue() {
    m_queue.clear();
    const int family = Family();
    const int32_t now = FamilyNow(family);
    ZR2LOGCL row{};
    DbStatus status = 0;
    if (!FirstDueUnit(row, status)) return false;
    if (row.lNextTimeToCollect == 0 || row.uVirAddr == 0) return false;

    if (family == kFamilySC) {
        const uint32_t address = row.uVirAddr;
        if (IsVirtualAddressForZSM463_C(&address)) {
            // A model this program does not collect: its groups are switched off
            // and nothing is due (the unit handled before is not started instead).
            DbExRequest r = MakeExRequest(
                1, FormatText("UPDATE ZR2LOGDF SET u_StmDat_lTimeToCollect = %d WHERE uVirAddr = %u AND wLogProb = %d AND "
                          "byRecType = %d ",
                          0, address, 0, 0));
            ZR2LOGDF unused{};
            DbUpdateCEx("ZR2LOGDF", 0, &unused, sizeof unused, &r);
            row.lNextTimeToCollect = 0;
            StoreCollectRow(row);
            return false;
        }
        m_currentUnit = address;
        m_collectRow = row;
        return true;
    }

    if (row.lNextTimeToCollect < now) QueueDueGroups(row, now);

    // A unit without any point rows is pushed back by one day.
    ZR2LOGDF point{};
    ZR2LOGDF_KEY0 dk{};
    dk.uVirAddr = row.uVirAddr;
    if (ReadByTail("ZR2LOGDF", 1, &dk, sizeof dk, &point, sizeof point, 11,
                   FormatText("where uVirAddr= %u AND byRecType=1", row.uVirAddr)) == 9) {
        row.lNextTimeToCollect = now + 86400;
        StoreCollectRow(row);
    }
    return !m_queue.empty();
}

void ZR2LOGSCH::QueueDueGroups(ZR2LOGCL& row, int32_t now) {
    bool cleared = false;
    m_collectRow = row;
    for (int slot = 0; slot < kZR2LogGroups; ++slot) {
        const int32_t t = row.lTimeToCollect[slot];
        if (t == 0 || t > now) continue;
        const int group = slot + 1;
        ZR2LogCol work;
        ZR2LOGDF head{};
        ZR2LOGDF_KEY0 hk{};
        hk.uVirAddr = row.uVirAddr;
        hk.wLogGrp = static_cast<uint16_t>(group);
        const DbStatus hs = ReadByTail("ZR2LOGDF", 0, &hk, sizeof hk, &head, sizeof head, 11,
                                       FormatText("where uVirAddr = %u AND wLogGrp = %d AND wLogProb = 0 AND byRecType = 0 "
                                              "ORDER BY byLogType DESC",
                                              row.uVirAddr, group));
        bool points = false;
        if (hs == 0 && head.uVirAddr == row.uVirAddr && head.byRecType == 0 && head.wLogGrp == group) {
            work.SetHead(head);
            ZR2LOGDF p{};
            ZR2LOGDF_KEY0 pk{};
            pk.uVirAddr = row.uVirAddr;
            pk.byLogType = head.byLogType;
            pk.wLogGrp = head.wLogGrp;
            pk.wLogProb = 1;
            pk.byRecType = 1;
            DbStatus ps = ReadByTail("ZR2LOGDF", 0, &pk, sizeof pk, &p, sizeof p, 9,
                                     FormatText("where uVirAddr = %u AND byLogType = %d AND wLogGrp = %d AND byRecType = 1 "
                                            "ORDER BY wLogProb ASC",
                                            row.uVirAddr, head.byLogType, group));
            while (ps == 0 && p.uVirAddr == head.uVirAddr && p.byLogType == head.byLogType &&
                   p.wLogGrp == head.wLogGrp && p.byRecType == 1) {
                work.AddPoint(p);
                points = true;
                ps = DbRelGetC("ZR2LOGDF", 0, &p, sizeof p, 6, 0);
            }
        }
        if (!points) {
            // A group without its definition or its points is switched off.
            row.lTimeToCollect[slot] = 0;
            cleared = true;
            continue;
        }
        m_currentUnit = row.uVirAddr;
        m_queue.push_back(work);
    }
    if (cleared || m_queue.empty()) {
        // The unit's due time follows from all its defined groups again, so that a
        // stale time cannot make it win every build with nothing to collect.
        const int32_t before = row.lNextTimeToCollect;
        RecomputeNextCollection(row);
        if (cleared || row.lNextTimeToCollect != before) StoreCollectRow(row);
    }
    m_collectRow = row;
}

UnitCollectRequest ZR2LOGSCH::BuildCurrentRequest(uint32_t address) {
    UnitCollectRequest u{};
    VNETCNF row{};
    if (!ReadUnitRequest(address, u, &row)) return u;
    if (row.ro_byCh >= 50 && row.ro_byCh <= 59 && row.vn_MsgType == kFamilySM) {
        if (m_skipCallbackOnce) {
            m_skipCallbackOnce = 0;
            u.wCallBack = 0;
        } else {
            u.wCallBack = GetPrivateProfileInt("ZRLog", "UseCallBack", 0, GetINIFullPath("tesk.ini")) == 1 ? 255 : 0;
        }
    }
    return u;
}

bool ZR2LOGSCH::TakeLastGroup(ZR2LogCol& group) {
    if (m_queue.empty()) return false;
    group = m_queue.back();
    m_queue.pop_back();
    return true;
}

LRESULT ZR2LOGSCH::OnStep(WPARAM, LPARAM lParam) {
    const int family = Family();
    switch (HIWORD(lParam)) {
    case kStepIdle:
        m_step = kStepIdle;
        SetTimerPeriod(30000);
        break;
    case kStepRetryLater: SetTimerPeriod(RetryPeriod()); break;
    case kStepPassEnded:
        m_step = kStepPassEnded;
        StartUnitCollectionRun(family == kFamilySC ? 1 : 2, m_request);
        m_queue.clear();
        SetTimerPeriod(1800000);
        break;
    case kStepPassEnded2:
        m_step = kStepPassEnded2;
        StartUnitCollectionRun(family == kFamilySC ? 1 : 2, m_request);
        break;
    case kStepConsistencyCheck:
        m_step = kStepConsistencyCheck;
        ConsistencyCheck(ZRSMAutoCollectRunning.load() ? 20 : 26);
        break;
    default: return 0;
    }
    // Every step is a sign of life of the run; a run that has ended needs no watch.
    if (m_runResult != 0 && family == kFamilySM)
        ArmRunWatch();
    else if (m_watchArmed)
        DisarmRunWatch();
    return 0;
}

void ZR2LOGSCH::OnRunWatch() {
    if (!m_watchArmed) {
        DisarmRunWatch();
        return;
    }
    // A run whose job heard anything since the watch began (pages, answers)
    // is still going: it is watched again, however long it takes.
    if (m_job && m_job->Activity() != m_watchActivity) {
        ArmRunWatch();
        return;
    }
    // Nothing for a whole watch: the run has stopped answering. It ends by
    // the road of a failure in the step it stopped in, which counts the
    // failure once and closes the line.
    DisarmRunWatch();
    ZRTrace("Collection run of %s: no answer for %u minutes", FormatVirtualAddress(m_currentUnit).c_str(),
            kRunTimeoutMs / 60000);
    if (m_disconnectPending) {
        // The disconnect was never answered: the line counts as closed.
        OnServiceAnswer(0, MAKELONG(FB_ACCEPTED, 119));
    } else if (m_runResult == 0) {
        // The connect was never answered.
        OnServiceAnswer(0, MAKELONG(0, 118));
    } else {
        m_job->RunJobOperation(62);
        // Nothing left to wait for (no line to close): the run ends here.
        if (m_runResult == 0 && !m_disconnectPending) EndFailedRun();
    }
    m_job->SearchServices();
}

void ZR2LOGSCH::EndFailedRun() {
    DisarmRunWatch();
    m_job->RunJobOperation(16);
    if (!m_manual) {
        m_step = 0;
    } else {
        // The manual collection ends as one whose unit could not be reached.
        m_job->SetJobState(7);
        CMainFrame::SetConnectionFailed();
        m_job->RunJobOperation(0);
    }
    SetTimerPeriod(RetryPeriod());
}

LRESULT ZR2LOGSCH::OnCollectRequest(WPARAM wParam, LPARAM lParam) {
    switch (HIWORD(lParam)) {
    case 2700: m_requester = reinterpret_cast<HWND>(wParam); break;
    case 2701: {
        m_requestPending = 1;
        if (!m_manual) {
            m_skipCallbackOnce = 1;
            ZR2LOGCL row{};
            uint32_t key = m_currentUnit;
            DbStatus st = DbGetC("ZR2LOGCL", 0, &key, sizeof key, &row, sizeof row, 5, 0);
            if (st != 0 && st != 4 && st != 9 && CreateCollectStateTable())
                st = DbGetC("ZR2LOGCL", 0, &key, sizeof key, &row, sizeof row, 5, 0);
            if (st == 0) {
                row.lNextTimeToCollect = 1;
                const DbStatus ws = DbUpdateC("ZR2LOGCL", 0, &row, sizeof row);
                if (ws != 0) {
                    ShowDatabaseError("ZR2LOGCL", ws);
                    return 0;
                }
                m_job->RunJobOperation(16);
            }
        }
        m_requestPending = 0;
        break;
    }
    case 2702: {
        m_waiting = 1;
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < 5000) Sleep(10);
        if (m_requestPending && m_manual == 1 && m_requester)
            ::PostMessage(m_requester, WM_ZR2_COLLECT_REQUEST, reinterpret_cast<WPARAM>(m_hWnd), MAKELONG(0, 2066));
        m_requestPending = 0;
        m_waiting = 0;
        break;
    }
    default: break;
    }
    return 0;
}

LRESULT ZR2LOGSCH::OnIcon(WPARAM, LPARAM lParam) {
    const WORD code = HIWORD(lParam);
    CWnd* main = AfxGetMainWnd();
    if ((code == 0 || code == 1) && main)
        ::SetClassLongPtr(main->GetSafeHwnd(), GCLP_HICON,
                          reinterpret_cast<LONG_PTR>(AfxGetApp()->LoadIcon(code == 0 ? IDI_ZR2LOGC : IDI_ZR2LOGC_WAIT)));
    return 0;
}

LRESULT ZR2LOGSCH::OnLogOnEnded(WPARAM, LPARAM) {
    if (m_step == kStepIdle) {
        m_step = kStepLogOnEnded;
        m_job->RunJobOperation(kStepLogOnEnded);
    }
    return 0;
}

LRESULT ZR2LOGSCH::OnTrace(WPARAM wParam, LPARAM lParam) {
    return SCComTrace(m_hWnd, reinterpret_cast<HWND>(wParam), static_cast<uint32_t>(lParam)) ? 1 : 0;
}

void ZR2LOGSCH::RetryBackoff(ZR2LOGCL& record) {
    record.fColRetryCnt = static_cast<uint8_t>((record.fColRetryCnt + 1) % 128);
    const int n = record.fColRetryCnt;
    const int factor = n < 16 ? 1 : n < 32 ? 3 : 9;
    record.lNextTimeToCollect = static_cast<int32_t>(CollectorNow()) + kRetryDelay * factor;
    StoreCollectRow(record);
}

int32_t ZR2LOGSCH::NextDailyCollectTime() {
    const time_t now = CollectorNow();
    struct tm local {};
    zrm_localtime(&now, &local);
    const int32_t secondsOfDay = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    const int32_t collect = static_cast<int32_t>(GetPrivateProfileInt("ZRLOG", "CollectTime", 0, TeskIniFile())) * 60;
    int32_t next = static_cast<int32_t>(now) - secondsOfDay + collect;
    // Seconds of the day are compared, so a time passed within the hour is tomorrow's.
    if (collect == 0 || collect <= secondsOfDay) next += 86400;
    return next;
}

bool ZR2LOGSCH::CreateCollectStateTable() {
    const std::string text =
        "create table if not exists ZR2LOGCL("
        "`uVirAddr` bigint(20) unsigned NOT NULL default '0',\n\t\t\t\t  `wSMDid` smallint(6) unsigned default '0',\n"
        "\t\t\t\t  `lNextTimeToCollect` bigint(20) NOT NULL default '0',\n\t\t\t\t  `fColRetryCnt` tinyint(4) unsigned "
        "default '0',\n\t\t\t\t  `fAlarmReported` tinyint(4) default '0',\n\t\t\t\t  `lCheckTime` bigint(20) default "
        "'0',\n\t\t\t\t  `UniqueId` bigint(20) default '0',\n\t\t\t\t  `byReserved` blob,\n\t\t\t\t  PRIMARY KEY  "
        "(`uVirAddr`),\n\t\t\t\t  KEY `index0` (`uVirAddr`),\n\t\t\t\t  KEY `index1` "
        "(`lNextTimeToCollect`,`uVirAddr`)\n\t\t\t\t  ) ENGINE=MyISam DEFAULT CHARSET=latin1;";
    DbExRequest r = MakeExRequest(2, text);
    ZR2LOGCL zero{};
    return DbGetCEx("ZR2LOGCL", 2, &zero, sizeof zero, &zero, sizeof zero, 9, 0, &r) != 9;
}
