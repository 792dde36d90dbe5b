// The collection run of one unit as the schedule window carries it out: the
// line connection through the dispatcher, the log-on and the hand-over of
// the queued groups to the job, the consistency check of the queued groups
// against the unit, the disconnection, a system manager's run with its
// worker, and a collection asked for by the manual dialog.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "SCLink.h"
#include "ServiceMessage.h"
#include "ZR2LOGC.h"
#include "ZR32.h"

void FillConnectRecord(ConnectRecord& r, const UnitCollectRequest& unit);

namespace {

constexpr WORD kConnect = 118, kDisconnect = 119, kCheck = 2510;


// The request copy and the connection record of the schedule windows, one per process.
UnitCollectRequest& RunRequest() {
    static UnitCollectRequest r{};
    return r;
}
ConnectRecord& RunConnectRecord() {
    static ConnectRecord r{};
    return r;
}

uint16_t ConnectType() {
    uint16_t t = 0;
    std::memcpy(&t, RunConnectRecord().bytes, 2);
    return t;
}

}  // namespace

bool ZR2LOGSCH::StartUnitCollectionRun(int mode, const UnitCollectRequest& unit) {
    if (m_runner) return m_runner->Start(*this, mode, unit);
    return StartCollectionRun(unit, mode) != 0;
}

void ZR2LOGSCH::TellJob(WORD code) {
    ::SendMessage(m_job->GetSafeHwnd(), WM_ZR2_STEP, reinterpret_cast<WPARAM>(m_hWnd), MAKELONG(0, code));
}

int32_t ZR2LOGSCH::StartCollectionRun(const UnitCollectRequest& unit, int mode) {
    const int family = Family();
    m_logOnInProgress = false;
    switch (mode) {
    case 0: {
        m_disconnectPending = false;
        RunRequest() = unit;
        FillConnectRecord(RunConnectRecord(), unit);
        m_connectHandle = ZRGlobalAddStructC(&RunConnectRecord(), sizeof(ConnectRecord));
        if (!m_connectHandle) return 0;
        if (!m_job->Dispatcher() ||
            !PostMsgLong(m_job->Dispatcher(), WM_SVC_REQUEST, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(m_hWnd)),
                         SvcHalves(m_connectHandle, kConnect))) {
            ZRGlobalDeleteStructC(m_connectHandle);
            m_connectHandle = 0;
            return 0;
        }
        return 1;
    }
    case 1: {
        if (family == kFamilySC && unit.uVirAddr != 0) {
            RunRequest() = unit;
            FillConnectRecord(RunConnectRecord(), unit);
        }
        const uint16_t type = ConnectType();
        if (type == kFamilySM) {
            m_runResult = LogOnUnit(RunRequest());
        } else if (type == kFamilySC) {
            m_runResult = LogOnSystemManager(RunRequest());
        } else if (family == kFamilySC) {
            m_collectRow.lNextTimeToCollect = static_cast<int32_t>(CollectorNow()) + 86400;
            DBZr2LogCol().UpdateCollectRow(0, m_collectRow);
            m_job->RunJobOperation(16);
        } else {
            m_step = kStepFailureReported;
            m_job->RunJobOperation(62);
            SetTimerPeriod(RetryPeriod());
        }
        return m_runResult;
    }
    case 2: {
        m_logOnInProgress = true;
        ZRSMAutoCollectRunning = 0;
        // The line is closed once: a second disconnect would name a record that
        // the first one's answer frees. One on its way counts as sent.
        if (m_disconnectPending) return 1;
        if (!m_connectHandle || !m_job->Dispatcher()) return 0;
        m_disconnectPending =
            PostMsgLong(m_job->Dispatcher(), WM_SVC_REQUEST, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(m_hWnd)),
                        SvcHalves(m_connectHandle, kDisconnect));
        return m_disconnectPending ? 1 : 0;
    }
    default: return 0;
    }
}

int32_t ZR2LOGSCH::LogOnUnit(const UnitCollectRequest& unit) {
    LogOnTexts texts;
    LoadLogOnTexts(texts);
    m_logOnInProgress = true;
    m_job->SetLogOnHandle(0);
    LogOnResult result{};
    const int32_t r = ZR2LogOn(m_hWnd, LogOnBlockOf(unit), &texts, &result, m_step == kStepManual ? 5 : 0);
    m_job->AdoptUnit(unit, result);
    if (r == 0) {
        if (m_step == kStepManual) {
            m_step = kStepFailureReported;
            m_job->RunJobOperation(62);
            SetTimerPeriod(RetryPeriod());
        } else if (m_step == kStepIdle) {
            m_step = kStepLogOnEnded;
            m_job->RunJobOperation(kStepLogOnEnded);
        }
    } else {
        if (m_step != kStepManual) {
            ZRSMAutoCollectRunning = 1;
            SetLogCollectionOn("2");
        }
        if (!m_queue.empty()) m_job->RunJobOperation(7);
    }
    m_logOnInProgress = false;
    return r;
}

int32_t ZR2LOGSCH::LogOnSystemManager(const UnitCollectRequest& unit) {
    uint32_t address = unit.uVirAddr;
    uint32_t recorded = 0;
    std::memcpy(&recorded, RunConnectRecord().bytes + 2, 4);
    if (recorded) address = recorded;
    UnitCollectRequest u{};
    VNETCNF row{};
    const int port = static_cast<int>(GetPrivateProfileInt("WinSock-C", "Port", 0, GetINIFullPath("MLNK.INI")));
    if (!ReadUnitRequest(address, u, &row) || port == 0) {
        m_job->RunJobOperation(16);
        return 0;
    }
    // The groups to collect: a head of kind 16 stands for itself, any other for
    // the groups of the unit that are not of kind 16.
    std::vector<std::pair<uint16_t, uint16_t>> groups;
    ZR2LOGDF head{};
    ZR2LOGDF_KEY0 key{};
    key.uVirAddr = address;
    DbStatus st = ReadByTail("ZR2LOGDF", 0, &key, sizeof key, &head, sizeof head, 9,
                             FormatText("where uVirAddr=%u AND byRecType = 0 AND u_StmDat_lTimeToCollect != 0 "
                                    "\t\t\t\t\t\t\t\t\t   ",
                                    address));
    std::vector<ZR2LOGDF> heads;
    while (st == 0) {
        heads.push_back(head);
        st = DbRelGetC("ZR2LOGDF", 0, &head, sizeof head, 6, 0);
    }
    for (const ZR2LOGDF& h : heads) {
        if (h.wGrpCid == 16) {
            groups.emplace_back(decltype(h.wLogGrp){h.wLogGrp}, decltype(h.wGrpCid){h.wGrpCid});
            continue;
        }
        ZR2LOGDF g{};
        ZR2LOGDF_KEY0 gk{};
        gk.uVirAddr = address;
        DbStatus gs = ReadByTail("ZR2LOGDF", 0, &gk, sizeof gk, &g, sizeof g, 9,
                                 FormatText("where uVirAddr=%u AND wGrpCid != %d Group By wLogGrp\t\t\t\t\t\t\t\t\t\t\t\t   ",
                                        address, 16));
        while (gs == 0) {
            groups.emplace_back(g.wLogGrp, g.wGrpCid);
            gs = DbRelGetC("ZR2LOGDF", 0, &g, sizeof g, 6, 0);
        }
    }
    if (groups.empty()) {
        m_job->RunJobOperation(16);
        return 0;
    }
    const int32_t r = ConnectSystemManager(m_hWnd, unit, row.ro_szNo);
    if (r == 0) {
        ZR2LOGCL cl{};
        uint32_t k = address;
        if (DbGetC("ZR2LOGCL", 0, &k, sizeof k, &cl, sizeof cl, 5, 0) == 0) {
            RetryBackoff(cl);
            ReportCommunicationFailure(address, m_job);
        }
        m_job->RunJobOperation(16);
        return 0;
    }
    m_scPoints.clear();
    for (auto [group, cid] : groups) {
        ZR2LOGDF p{};
        ZR2LOGDF_KEY0 pk{};
        pk.uVirAddr = address;
        const char* format = cid == 16 ? "where uVirAddr=%u AND byRecType != 0 AND wLogGrp=%d AND "
                                         "wGrpCid=%d\t\t\t\t\t\t\t\t\t\t\t\t\t\t   "
                                       : "where uVirAddr=%u AND byRecType != 0 AND wLogGrp=%d AND "
                                         "wGrpCid!=%d\t\t\t\t\t\t\t\t\t\t\t\t\t\t   ";
        char tail[300];
        std::snprintf(tail, sizeof tail, format, address, group, 16);
        DbStatus ps = ReadByTail("ZR2LOGDF", 0, &pk, sizeof pk, &p, sizeof p, 9, tail);
        m_scUnit = address;
        while (ps == 0) {
            SCLogPoint item = MakeSCLogPoint(p.uVirAddr, p.wGrpCid, p.wLogGrp, p.wLogProb, p.byLogType, p.wCid, p.wVid);
            item.hist_index = static_cast<int16_t>(p.UniqueId);
            m_scPoints.push_back(item);
            ps = DbRelGetC("ZR2LOGDF", 0, &p, sizeof p, 6, 0);
        }
    }
    if (ReadUnitRequest(address, u, &row)) SCLogCollectionHandler::Launch(m_hWnd, m_scPoints, row.ro_szNo, 1);
    return r;
}

LRESULT ZR2LOGSCH::OnServiceAnswer(WPARAM, LPARAM lParam) {
    const bool accepted = LOWORD(lParam) == FB_ACCEPTED;
    switch (HIWORD(lParam)) {
    case kConnect:
        if (accepted) {
            if (StartCollectionRun(UnitCollectRequest{}, 1) == 0) StartCollectionRun(UnitCollectRequest{}, 2);
        } else {
            // No line was opened: its record goes back at once, so the failure
            // handling below closes nothing, and the job is released here.
            if (m_connectHandle) ZRGlobalDeleteStructC(m_connectHandle);
            m_connectHandle = 0;
            m_step = kStepFailureReported;
            m_job->RunJobOperation(62);
            m_runResult = 0;
            EndFailedRun();
        }
        break;
    case kDisconnect: {
        m_disconnectPending = false;
        if (m_connectHandle) ZRGlobalDeleteStructC(m_connectHandle);
        m_connectHandle = 0;
        m_runResult = 0;
        if (!accepted) break;
        const HWND store = m_store;
        if (m_step == kStepFailureReported) {
            EndFailedRun();
        } else {
            m_job->RunJobOperation(42);
            if (store) ::SendMessage(store, WM_ZR2_STEP, reinterpret_cast<WPARAM>(m_hWnd), MAKELONG(0, 42));
            m_step = 0;
        }
        break;
    }
    case kCheck:
        ZRGlobalDeleteStructC(LOWORD(lParam));
        m_job->RunJobOperation(62);
        break;
    default: break;
    }
    return 0;
}

void ZR2LOGSCH::ConsistencyCheck(uint16_t operation) {
    if (m_queue.empty()) return;
    m_job->RunJobOperation(0);
    m_job->UpdateJobStatus(0, 0, true, nullptr);
    m_job->SetCollectionStep(0);
    if (!m_job->RunJobOperation(operation)) return;
    m_checkOperation = operation;
    m_consistent = 1;
    m_check.ResetCheck();
    ZR2LOGDF head{};
    for (const ZR2LogCol& g : m_queue) {
        head = g.GetHead();
        ConsCheckItem item{head.wLogGrp, head.wGrpCid, static_cast<uint8_t>(head.u_StmDat.fStarted),
                           head.u_StmDat.lCheckSum, 0};
        m_check.AddStored(item);
        m_check.AddAsk(item);
    }
    bool sent = false;
    if (m_check.storedCount) {
        m_request = BuildCurrentRequest(head.uVirAddr);
        m_checkDevice = head.wSMDid;
        m_check.deviceNumber = head.wSMDid;
        sent = SendCheckRequest();
    }
    if (!sent) TellJob(operation == 20 ? 21 : 27);
}

bool ZR2LOGSCH::SendCheckRequest() {
    uint8_t record[kGen2RecordSize];
    MessageGen::BuildCheckedParameterRequest(record, m_request, m_checkDevice, m_check);
    if (m_check.requestCount == 0) return false;
    return PostUnitRequest(m_job->Dispatcher(), m_hWnd, record, kCheck);
}

LRESULT ZR2LOGSCH::OnServiceData(WPARAM, LPARAM lParam) {
    if (HIWORD(lParam) != kCheck) return 0;
    uint8_t answer[kGen2RecordSize] = {};
    const int32_t got = ZRGlobalReadStructC(LOWORD(lParam), answer, sizeof answer);
    ZRGlobalDeleteStructC(LOWORD(lParam));
    if (got < 33 || answer[32] != 0x2D) return 0;
    const int state = m_job->CollectionStep();
    if (state != 20 && state != 26) return 0;
    uint8_t complete = 0;
    if (!m_check.ReadCheckAnswer(answer, static_cast<size_t>(got), &complete, nullptr, nullptr)) m_consistent = 0;
    if (!SendCheckRequest()) TellJob(!m_consistent ? 58 : state == 20 ? 21 : 27);
    return 0;
}

LRESULT ZR2LOGSCH::OnSCDone(WPARAM wParam, LPARAM lParam) {
    const uint32_t unit = m_scUnit;
    if (lParam == 17) ReportDefinitionConflict("ZRSC", unit, m_job);
    if (lParam == 3) ReportCommunicationFailure(unit, m_job);
    if (wParam == 1) {
        ZR2LOGCL row{};
        uint32_t key = unit;
        if (DbGetC("ZR2LOGCL", 0, &key, sizeof key, &row, sizeof row, 5, 0) == 0) {
            row.lNextTimeToCollect = NextDailyCollectTime();
            row.lTimeToCollect[0] = row.lNextTimeToCollect;
            row.lCheckTime = 0;
            DBZr2LogCol().UpdateCollectRow(0, row);
        }
    }
    m_job->RunJobOperation(16);
    m_job->RunJobOperation(0);
    if (wParam == 0 && lParam == 2) {
        m_job->SetJobState(7);
        char text[512];
        std::snprintf(text, sizeof text, "%s\n\n%s\n\n", CollectorText(IDS_COLLECT_ERROR).c_str(),
                      CollectorText(IDS_TRY_AGAIN).c_str());
        ::MessageBox(nullptr, text, CollectorText(IDS_ERROR).c_str(), MB_ICONQUESTION | MB_SYSTEMMODAL | MB_TOPMOST);
    }
    m_runResult = 0;
    SetTimerPeriod(60000);
    m_scUnit = 0;
    // Only a collection that was carried out is traced as completed.
    ZRTrace(wParam == 1 ? "Collection Completed Successfully" : "Collection Failed");
    return 0;
}

bool ZR2LOGSCH::QueueManualCollection(const UnitCollectRequest& unit, uint32_t address,
                                      const std::vector<std::pair<uint16_t, uint8_t>>& groups) {
    m_manual = 1;
    m_queue.clear();
    ZR2LOGCL row{};
    uint32_t key = address;
    if (DbGetC("ZR2LOGCL", 0, &key, sizeof key, &row, sizeof row, 5, 0) == 0) m_collectRow = row;
    int points = 0;
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
        m_step = kStepManual;
        ZR2LOGDF head{};
        ZR2LOGDF_KEY0 hk{address, it->second, it->first, 0, 0};
        if (DbGetC("ZR2LOGDF", 0, &hk, sizeof hk, &head, sizeof head, 5, 0) != 0) continue;
        ZR2LogCol work;
        work.SetHead(head);
        ZR2LOGDF p{};
        ZR2LOGDF_KEY0 pk{address, it->second, it->first, 0, 1};
        DbStatus ps = DbGetC("ZR2LOGDF", 0, &pk, sizeof pk, &p, sizeof p, 9, 0);
        while (ps == 0 && p.byRecType == 1 && p.uVirAddr == address && p.wLogGrp == head.wLogGrp &&
               p.byLogType == head.byLogType) {
            work.AddPoint(p);
            ++points;
            ps = DbRelGetC("ZR2LOGDF", 0, &p, sizeof p, 6, 0);
        }
        if (work.PointCount() > 0) {
            m_currentUnit = address;
            m_queue.push_back(work);
        }
    }
    m_job->UpdateJobStatus(static_cast<uint16_t>(points), 0, false, nullptr);
    if (points == 0 || m_runResult != 0 || m_connectHandle != 0) return false;
    m_request = unit;
    return StartCollectionRun(unit, 0) != 0;
}

bool ZR2LOGSCH::TakeLastGroup(ZR2LogCol& group, bool& changed) {
    if (!TakeLastGroup(group)) return false;
    changed = m_check.IsChanged(group.GetHead().wGrpCid);
    return true;
}

bool ZR2LOGSCH::TakeNextUnchanged(ZR2LogCol& group) {
    while (TakeLastGroup(group))
        if (!m_check.IsChanged(group.GetHead().wGrpCid)) return true;
    return false;
}

SCLogPoint MakeSCLogPoint(uint32_t address, uint16_t grpCid, uint16_t group, uint16_t probe, uint8_t logType,
                          uint16_t cid, uint16_t vid) {
    SCLogPoint p{};
    p.uVirAddr = address;
    p.nodetype = grpCid;
    p.wLogGrp = group;
    p.unused = 30;
    p.wLogProbe = probe;
    p.byLogType = logType;
    if (grpCid == 16) {
        p.cid16 = cid;
        p.vid16 = vid;
    } else {
        if (grpCid == 6)
            p.cid6 = cid;
        else
            p.wCid = static_cast<int16_t>(cid);
        p.wVid = static_cast<int16_t>(vid);
    }
    return p;
}

int32_t ConnectSystemManager(HWND owner, const UnitCollectRequest& unit, const char* host) {
    ZR2LogOnRequest request{};
    request.hParent = owner;
    request.unit = LogOnBlockOf(unit);
    LogOnResult result{};
    request.pResult = &result;
    request.iLogOnKind = 5;
    return SCLogConnection(request, host);
}
