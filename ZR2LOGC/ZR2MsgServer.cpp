// The per-unit job window of one unit family: its start and cancel, the unit
// connection through the dispatcher, the dispatcher's answers, the step
// routine with its operations, the step codes of the collaborator windows and
// the progress record that the dialogs read.
#include <cstdio>
#include <cstring>

#include "SCLink.h"
#include "ServiceMessage.h"
#include "ZR2LOGC.h"
#include "ZR32.h"

BEGIN_MESSAGE_MAP(ZR2MsgServer, CWnd)
    ON_WM_CREATE()
    ON_MESSAGE(WM_SVC_ANSWER, OnServiceAnswer)
    ON_MESSAGE(WM_SVC_DATA, OnServiceData)
    ON_MESSAGE(WM_ZR2_STEP, OnStepMessage)
    ON_MESSAGE(WM_ZR2_SC_LOGCONFIG, OnScConfigPage)
    ON_MESSAGE(WM_ZR2_SC_LOGCONFIG_END, OnScConfigEnd)
    ON_MESSAGE(WM_ZR2_SC_ABORT, OnScUploadAbort)
    ON_MESSAGE(WM_ZR2_TRACE, OnTraceAnswer)
END_MESSAGE_MAP()

LRESULT ZR2MsgServer::OnTraceAnswer(WPARAM wParam, LPARAM lParam) {
    return SCComTrace(m_hWnd, reinterpret_cast<HWND>(wParam), static_cast<uint32_t>(lParam)) ? 1 : 0;
}

namespace {

// The connection record of the jobs, one per process.
ConnectRecord& JobConnectRecord() {
    static ConnectRecord r{};
    return r;
}

std::atomic<bool> g_ComponentsExhausted{false};

}  // namespace

void FillConnectRecord(ConnectRecord& r, const UnitCollectRequest& unit) {
    const uint16_t type = unit.wMsgType;
    std::memcpy(r.bytes, &type, 2);
    if (type == kFamilySM || type == kFamilySC) {
        std::memcpy(r.bytes + 2, &unit.uVirAddr, 4);
        std::memcpy(r.bytes + 6, reinterpret_cast<const uint8_t*>(&unit) + 4, 4);
    } else {
        char text[8];
        std::snprintf(text, sizeof text, "%03u", (unit.uVirAddr >> 10) & 255u);
        std::memcpy(r.bytes + 5, text, 4);
    }
}

ZR2MsgServer::~ZR2MsgServer() = default;

void ZR2MsgServer::AdoptUnit(const UnitCollectRequest& unit, const LogOnResult& result) {
    m_logOnIdent = result;
    m_unit = unit;
    m_pendingUnit = unit;
    m_deviceNumber = unit.wDid;
}

int ZR2MsgServer::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    SearchServices();
    SetDescriptionBase();
    return 0;
}

void ZR2MsgServer::SearchServices() {
    const WPARAM me = reinterpret_cast<WPARAM>(m_hWnd);
    ::SendMessage(HWND_BROADCAST, WM_SVC_FIND, me, MAKELONG(0, SVC_FIELDBUS));
    ::SendMessage(HWND_BROADCAST, WM_SVC_FIND, me, MAKELONG(0, SVC_ALARMRECV));
}

void ZR2MsgServer::SetOperation(int32_t operation) {
    m_previousOperation = m_jobOperation;
    m_jobOperation = operation;
}

void ZR2MsgServer::SetStep(int32_t step) {
    m_previousStep = m_collectionStep;
    m_collectionStep = step;
}

HWND ZR2MsgServer::StoreHwnd() const { return m_storeWindow ? m_storeWindow->GetSafeHwnd() : nullptr; }

void ZR2MsgServer::SendStep(HWND to, WORD code) {
    if (to) ::SendMessage(to, WM_ZR2_STEP, reinterpret_cast<WPARAM>(m_hWnd), MAKELONG(0, code));
}

// ---------------------------------------------------------------- command and connection

bool ZR2MsgServer::JobCommand(uint16_t command, const UnitCollectRequest& unit) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_lastCommand = command;
    switch (command) {
    case 0:
        m_status.state = 0;
        m_status.done = m_status.total = 0;
        return true;
    case 2:
        m_status.state = 7;
        m_stop = true;
        return true;
    case 1: {
        if (m_jobOperation != 0 || m_collectionStep != 0 || (m_kind != kFamilySM && m_kind != kFamilySC)) return false;
        m_prepared = 1;
        m_jobOperation = 3;
        m_unit = unit;
        m_deviceNumber = unit.wDid;
        if (m_kind == kFamilySC) m_uploading.LoadSystemManagerVersion(unit.uVirAddr);
        UpdateJobStatus(0, 0, false, nullptr);
        if (m_kind == kFamilySC) {
            ClearProgressTotal();
            SetJobState(0);
        }
        if (m_logOnHandle == 0) StartUnitConnection(unit, 0);
        return true;
    }
    default: return true;
    }
}

int ZR2MsgServer::StartUnitConnection(const UnitCollectRequest& unit, int mode) {
    if (mode == 2) g_ComponentsExhausted = false;
    switch (mode) {
    case 0: {
        m_pendingUnit = unit;
        ConnectRecord& r = JobConnectRecord();
        FillConnectRecord(r, unit);
        m_connectHandle = ZRGlobalAddStructC(&r, sizeof r);
        if (!m_connectHandle || !m_dispatcher) return 0;
        return PostMsgLong(m_dispatcher, WM_SVC_REQUEST, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(m_hWnd)),
                           SvcHalves(m_connectHandle, 118))
                   ? 1
                   : 0;
    }
    case 1: {
        LogOnTexts texts;
        LoadLogOnTexts(texts);
        uint16_t kind = 0;
        std::memcpy(&kind, JobConnectRecord().bytes, 2);
        if (kind == kFamilySM) {
            m_logOnHandle = ZR2LogOn(m_hWnd, LogOnBlockOf(m_pendingUnit), &texts, &m_logOnIdent, 5);
            if (m_logOnHandle == 0)
                RunJobOperation(55);
            else
                FetchDeviceDescription();
        } else if (kind == kFamilySC) {
            UnitCollectRequest u{};
            VNETCNF row{};
            const int port = static_cast<int>(GetPrivateProfileInt("WinSock-C", "Port", 0, GetINIFullPath("MLNK.INI")));
            m_logOnHandle = 0;
            if (ReadUnitRequest(m_pendingUnit.uVirAddr, u, &row) && port != 0) {
                m_logOnHandle = ConnectSystemManager(m_hWnd, m_pendingUnit, row.ro_szNo);
            }
            if (m_logOnHandle != 0 && ReadUnitRequest(m_pendingUnit.uVirAddr, u, &row))
                SCLogCollectionHandler::Launch(m_hWnd, {}, row.ro_szNo, 0);
            if (m_logOnHandle == 0) {
                SetJobState(7);
                CMainFrame::SetConnectionFailed();
            }
        }
        return m_logOnHandle;
    }
    case 2: {
        if (ZRSMAutoCollectRunning.load() && m_schedule) m_schedule->StartCollectionRun(UnitCollectRequest{}, 2);
        // A line that is closed already is not closed again with a freed handle.
        if (!m_connectHandle || !m_dispatcher) return 0;
        return PostMsgLong(m_dispatcher, WM_SVC_REQUEST, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(m_hWnd)),
                           SvcHalves(m_connectHandle, 119))
                   ? 1
                   : 0;
    }
    default: return 0;
    }
}

LRESULT ZR2MsgServer::OnServiceAnswer(WPARAM wParam, LPARAM lParam) {
    const WORD code = HIWORD(lParam);
    const bool granted = LOWORD(lParam) == FB_ACCEPTED;
    switch (code) {
    case SVC_FIELDBUS:
        m_dispatcher = reinterpret_cast<HWND>(wParam);
        if (RunJobOperation(47)) {
            EmptyTempTable();
            RunJobOperation(0);
        }
        break;
    case SVC_ALARMRECV: m_alarmReceiver = reinterpret_cast<HWND>(wParam); break;
    case 118:
        if (granted) {
            if (StartUnitConnection(m_pendingUnit, 1) == 0) StartUnitConnection(m_pendingUnit, 2);
        } else {
            // No line was opened: the record goes back before the failure road
            // runs, so no disconnect names it, and the unit ends as after one.
            if (m_connectHandle) ZRGlobalDeleteStructC(m_connectHandle);
            m_connectHandle = 0;
            RunJobOperation(55);
            ::PostMessage(m_hWnd, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(m_hWnd), MAKELONG(FB_ACCEPTED, 119));
        }
        break;
    case 119:
        if (m_connectHandle) ZRGlobalDeleteStructC(m_connectHandle);
        m_connectHandle = 0;
        if (granted) {
            m_logOnHandle = 0;
            RunJobOperation(60);
        }
        break;
    case 2500:
    case 2501:
        ZRGlobalDeleteStructC(LOWORD(lParam));
        RunJobOperation(55);
        break;
    case 2502:
        ZRGlobalDeleteStructC(LOWORD(lParam));
        RunJobOperation(61);
        break;
    default: break;
    }
    return 0;
}

LRESULT ZR2MsgServer::OnServiceData(WPARAM, LPARAM lParam) {
    const WORD code = HIWORD(lParam);
    const GlobalStructHandle h = LOWORD(lParam);
    if (code == 2500 || code == 2502) ++m_activity;  // the unit answers: the run goes on
    if (code == 2500) {
        uint8_t answer[kGen2RecordSize] = {};
        const int32_t got = ZRGlobalReadStructC(h, answer, sizeof answer);
        ZRGlobalDeleteStructC(h);
        uint8_t ack[kGen2RecordSize];
        const FileBlock b = HandleFileBlock(answer, got > 0 ? static_cast<size_t>(got) : 0, ack);
        if (b == FileBlock::Ack || b == FileBlock::Last) {
            const GlobalStructHandle a = ZRGlobalAddStructC(ack, sizeof ack);
            if (a && m_dispatcher)
                PostMsgLong(m_dispatcher, WM_SVC_REQUEST2, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(m_hWnd)),
                            SvcHalves(a, b == FileBlock::Last ? 2501 : 2500));
        }
        if (b == FileBlock::Last) {
            const int next = UnpackUnitArchive(m_uploading.GetFolder(), FileFetchName());
            m_alarm.RemoveTransferMarker();
            if (next) RunJobOperation(static_cast<uint16_t>(next));
        } else if (b == FileBlock::Failed || b == FileBlock::Error) {
            RunJobOperation(61);
        }
        return 1;
    }
    if (code == 2502) {
        uint8_t answer[kGen2RecordSize] = {};
        const int32_t got = ZRGlobalReadStructC(h, answer, sizeof answer);
        ZRGlobalDeleteStructC(h);
        if (m_jobOperation == 5 && got > 0 && ReadUnitInfoAnswer(answer, static_cast<size_t>(got))) RunJobOperation(4);
    }
    return 0;
}

// ---------------------------------------------------------------- progress

void ZR2MsgServer::UpdateJobStatus(uint16_t total, uint16_t number, bool done, const char* text) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    JobStatus& s = m_status;
    s.statusText.clear();
    auto setText = [&](const char* t) {
        std::memset(s.text, 0, sizeof s.text);
        if (t) std::snprintf(s.text, sizeof s.text, "%s", t);
    };
    if (m_jobOperation != 0) {
        switch (m_jobOperation) {
        case 3: s.state = 0; break;
        case 4: s.state = 2; break;
        case 48:
            std::memset(m_conflict, 0, sizeof m_conflict);
            s.state = 2;
            s.done = 0;
            s.total = total;
            setText(nullptr);
            break;
        case 51: s.state = 1; break;
        case 55:
        case 56: s.state = 6; break;
        case 60:
            s.state = 6;
            std::memset(m_conflict, 0, sizeof m_conflict);
            break;
        default: break;
        }
    } else {
        switch (m_collectionStep) {
        case 20:
        case 26: s.state = 1; break;
        case 24:
            s.state = 3;
            s.number = number;
            if (text) setText(text);
            break;
        case 25:
            s.state = 0;
            if (total) s.total = total;
            s.done = 0;
            s.number = number;
            setText(nullptr);
            break;
        case 29:
            s.state = 3;
            s.number = number;
            if (text) setText(text);
            if (total) ++s.done;  // a new point (the same point's next page counts nothing)
            break;
        case 42:
            if (total) {
                s.total = total;
                s.done = 0;
                setText(nullptr);
            }
            ++s.done;
            s.state = 5;
            break;
        default: break;
        }
    }
    if (done) s.state = 6;
}

void ZR2MsgServer::GetJobStatus(int32_t& state, uint16_t& done, uint16_t& total, uint16_t& number, char* text) const {
    state = m_status.state;
    done = m_status.done;
    total = m_status.total;
    number = m_status.number;
    if (text && m_status.text[0]) std::memcpy(text, m_status.text, sizeof m_status.text);
}

void ZR2MsgServer::SetJobState(int32_t state) {
    m_status.state = state;
    if (state == 0 || state == 6 || state == 7) m_status.done = m_status.total = m_status.number = 0;
}

void ZR2MsgServer::CountProgress() {
    m_status.state = 2;
    ++m_status.done;
}

void ZR2MsgServer::SetProgressTotal(uint16_t total) {
    if (m_jobOperation != 0) {
        m_status.state = 2;
        m_status.total = total;
        m_status.done = 0;
    } else {
        m_status.state = 3;
        m_status.total = 0;
    }
}

// ---------------------------------------------------------------- the step routine

bool ZR2MsgServer::RunJobOperation(uint16_t operation) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_stop) {
        m_stop = false;
        m_previousOperation = m_jobOperation;
        if (m_jobOperation != 0) m_jobOperation = 59;
        EmptyTempTable();
        // An idle job has nothing to close.
        if (m_jobOperation != 0 || m_collectionStep != 0 || operation == 63) m_alarm.EndConnectionOnFailure(operation);
        m_jobOperation = 0;
        return false;
    }
    const bool idle = m_jobOperation == 0 && m_collectionStep == 0;
    switch (operation) {
    case 0: SetOperation(0); return true;
    case 4: PviewRoad(); return false;
    case 5: {
        SetOperation(5);
        if (!m_uploading.extendedInfo) {
            SetOperation(0);
            return false;
        }
        m_uploading.thirdCounter = m_uploading.value4;
        uint8_t record[kGen2RecordSize];
        MessageGen::BuildUnitInfoRequest(record, m_unit, m_uploading.thirdCounter);
        PostUnitRequest(m_dispatcher, m_hWnd, record, 2502);
        return false;
    }
    case 6:
    case 9:
        SetOperation(operation);
        SendStep(m_parser, static_cast<WORD>(operation));
        return false;
    case 11:
        SetOperation(11);
        if (NextLoggedComponent()) {
            SendStep(m_parser, 11);
        } else if (g_ComponentsExhausted.load()) {
            g_ComponentsExhausted = false;
            StartUnitConnection(m_unit, 2);
        } else {
            // Marked before the pass runs: its answer comes back into this walk
            // at once, and must find the components exhausted.
            g_ComponentsExhausted = true;
            RunJobOperation(51);
        }
        return false;
    case 13: {
        SetOperation(13);
        if (!m_uploading.extendedInfo) return false;
        uint8_t record[kDefinitionRecordSize];
        BuildDefinitionRecord(record);
        const GlobalStructHandle h = ZRGlobalAddStructC(record, sizeof record);
        if (h && !::PostMessage(StoreHwnd(), WM_ZR2_STEP, reinterpret_cast<WPARAM>(m_hWnd), MAKELONG(h, 36)))
            ZRGlobalDeleteStructC(h);
        return false;
    }
    case 7: {
        std::string on = LogCollectionOn();
        if (on.empty() && ZRSMAutoCollectRunning.load()) {
            SetLogCollectionOn("2");
            on = "2";
        }
        if (m_jobOperation == 3) {
            SetOperation(7);
            SendStep(m_parser, 7);
        } else if (on == "1" || on == "2") {
            m_uploading.SetFolder(VersionFolder(m_logOnIdent.deviceId, static_cast<uint32_t>(m_logOnIdent.status),
                                                m_logOnIdent.extra));
            m_previousOperation = 3;
            m_jobOperation = 7;
            SendStep(m_parser, 7);
        }
        return true;
    }
    case 14:
        SetStep(14);
        AutomaticCollection();
        return false;
    case 15:
        if (!idle) return false;
        SetStep(15);
        return true;
    case 16: SetStep(0); return true;
    case 18:
        if (m_collectionStep != 14 && m_collectionStep != 18) return false;
        SetStep(18);
        NextAutomaticPoint();
        return false;
    case 20: SetStep(20); return true;
    case 24:
        SetStep(24);
        ManualCollection();
        return true;
    case 25:
        if (!idle) return false;
        if (m_kind == kFamilySM) EmptyTempTable();
        SetStep(25);
        return true;
    case 26:
        SetStep(26);
        UpdateJobStatus(0, 0, false, nullptr);
        return true;
    case 29:
        SetStep(29);
        NextManualPoint();
        return true;
    case 31:
    case 47:
        if (m_collectionStep != 0 && m_jobOperation != 0) return false;
        SetOperation(operation);
        return true;
    case 45:  // the daily clean-up: only while no collection runs at all
        if (!idle) return false;
        SetOperation(45);
        return true;
    case 32: SetOperation(0); return true;
    case 42:
        SetStep(42);
        UpdateJobStatus(0, 0, false, nullptr);
        return true;
    case 46:  // the clean-up ended
        if (m_jobOperation == 45) SetOperation(0);
        return true;
    case 48:
        SetOperation(48);
        SendStep(m_parser, 48);
        return false;
    case 51:
        SetOperation(51);
        UpdateJobStatus(0, 0, false, nullptr);
        SendStep(StoreHwnd(), 52);
        return false;
    case 55: {
        SetOperation(55);
        m_alarm.ReportRequestFailure(55);
        const std::string on = LogCollectionOn();
        if (on == "1" || on == "2") SetOperation(0);
        return false;
    }
    case 60: EndOfUnit(); return false;
    case 61:
        SetOperation(61);
        m_alarm.ReportRequestFailure(61);
        return false;
    case 62: m_alarm.EndCollectionOnFailure(static_cast<uint16_t>(m_collectionStep)); return false;
    case 63: return false;
    case 65: StartUnitConnection(m_unit, 2); return false;
    case 66: m_alarm.EndLogOn(66); return false;
    default: return false;
    }
}

void ZR2MsgServer::EndOfUnit() {
    if (m_jobOperation == 61) {
        UpdateJobStatus(0, 0, true, nullptr);
        SetOperation(0);
    } else if (m_jobOperation == 55) {
        ReportCannotConnect(1);
        SetOperation(0);
    }
    SetOperation(60);
    SendStep(StoreHwnd(), 56);
}

void ZR2MsgServer::ReportCannotConnect(int kind) {
    ZR2LogCol group;
    bool changed = false;
    ZR2LOGDF head = m_current.GetHead();
    if (m_schedule && m_schedule->TakeLastGroup(group, changed)) head = group.GetHead();
    if (kind == 1) {
        char name[40] = {};
        for (size_t i = 0; i < 16 && head.u_StmDat.szDeviceName[i]; ++i)
            name[i] = static_cast<char>(head.u_StmDat.szDeviceName[i]);
        char text[80];
        std::snprintf(text, sizeof text, "Can't not connect to %s", name);
        m_status.statusText = text;
        m_status.state = 7;
    }
    CMainFrame::SetConnectionFailed();
}

// ---------------------------------------------------------------- collection walks

int32_t ZR2MsgServer::LastStoredTime(int pointIndex) {
    ZR2LOGDF point{};
    m_current.GetPoint(pointIndex, point);
    ZR2LOGDF head{};
    ZR2LOGDF_KEY0 hk{point.uVirAddr, point.byLogType, point.wLogGrp, 0, 0};
    if (DbGetC("ZR2LOGDF", 0, &hk, sizeof hk, &head, sizeof head, 5, 0) != 0) head = ZR2LOGDF{};
    const uint16_t did = head.u_StmDat.wLogDid;
    ZR2LOG row{};
    ZR2LOG_KEY0 key{};
    key.uVirAddr = point.uVirAddr;
    key.byLogType = point.byLogType;
    key.wLogGrp = point.wLogGrp;
    key.wLogProbe = point.wLogProb;
    key.wLogDid = did;
    key.lStartTime = 2147483647;
    key.byRecType = 1;
    DbStatus st;
    if (m_kind == kFamilySM) {
        char tail[400];
        std::snprintf(tail, sizeof tail,
                      "where  uVirAddr = %u AND byLogType =  %d AND wLogGrp = %d AND\t\t\t\t\t\t\t   wLogProbe = %d AND "
                      "wLogDid = %d AND lStartTime <= %d AND byRecType = %d\t\t\t\t\t\t\t   order by lStartTime DESC limit 1",
                      point.uVirAddr, point.byLogType, point.wLogGrp, point.wLogProb, did, 2147483647, 1);
        DbExRequest r = MakeExRequest(1, tail);
        st = DbGetCEx("ZR2LOG", 0, &key, sizeof key, &row, sizeof row, 11, 0, &r);
    } else {
        st = DbGetC("ZR2LOG", 0, &key, sizeof key, &row, sizeof row, 11, 0);
    }
    if (st == 0 && row.lStartTime != 0)
        return row.lStartTime + row.u_LogDat.byMaxIdxUsed * static_cast<int32_t>(row.u_LogDat.wLogInterval);
    // The tables hold the units' own wall-clock times (system managers: UTC).
    return FamilyNow(m_kind) - head.u_StmDat.wLogPeriod * 3600;
}

void ZR2MsgServer::StartPoint(int index, WORD code) {
    m_current.SetPointIndex(static_cast<uint16_t>(index));
    m_current.SetPageStart(LastStoredTime(index));
    m_current.SetSummerTime(false);
    SendStep(m_retrieval, code);
}

void ZR2MsgServer::AutomaticCollection() {
    for (;;) {
        ZR2LogCol entry;
        bool changed = false;
        if (!m_schedule || !m_schedule->TakeLastGroup(entry, changed)) {
            m_collectRow.fColRetryCnt = 0;
            if (m_storeWindow) m_storeWindow->ScheduleNextCollection(0, m_collectRow);
            if (m_schedule) SendStep(m_schedule->GetSafeHwnd(), 23);
            return;
        }
        m_current = entry;
        m_current.SetPointIndex(0);
        m_current.ComputeNextCollectTime(m_collectRow);
        if (changed) continue;  // its definitions differ from the unit's: not collected
        StartPoint(0, 17);
        return;
    }
}

void ZR2MsgServer::NextAutomaticPoint() {
    const int next = m_current.GetPointIndex() + 1;
    if (next < m_current.PointCount()) {
        StartPoint(next, 19);
        return;
    }
    AutomaticCollection();
}

void ZR2MsgServer::ManualCollection() {
    ZR2LogCol entry;
    if (!m_schedule || !m_schedule->TakeNextUnchanged(entry)) {
        if (m_schedule) SendStep(m_schedule->GetSafeHwnd(), 30);
        return;
    }
    m_current = entry;
    StartPoint(0, 28);
}

void ZR2MsgServer::NextManualPoint() {
    const int next = m_current.GetPointIndex() + 1;
    if (next < m_current.PointCount()) {
        StartPoint(next, 28);
        return;
    }
    ManualCollection();
}

namespace {

int AskConflict(std::initializer_list<int> ids, UINT style) {
    std::string text;
    for (int id : ids) text += CollectorText(id) + "\n\n";
    CWnd* main = AfxGetMainWnd();
    return ::MessageBox(main ? main->GetSafeHwnd() : nullptr, text.c_str(), CollectorText(200).c_str(),
                        MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL | style);
}

std::string SiteUnitName(uint32_t address) {
    VNETCNF row{};
    UnitCollectRequest u{};
    std::string name;
    if (ReadUnitRequest(address, u, &row))
        for (size_t i = 0; i < 33 && row.szGrp3[i]; ++i) name += static_cast<char>(row.szGrp3[i]);
    return name;
}

}  // namespace

void ZR2MsgServer::ConflictQuestion2() {
    if (AskConflict({201, 204}, MB_TOPMOST) == IDYES) {
        RunJobOperation(24);
        return;
    }
    m_alarm.EndConnectionOnFailure(static_cast<uint16_t>(m_collectionStep));
    if (m_conflict[0]) {
        RunJobOperation(0);
        UpdateJobStatus(0, 0, true, nullptr);
    }
}

void ZR2MsgServer::ConflictRule() {
    const std::string on = LogCollectionOn();
    if (on == "1" || on == "2") {
        if (on == "1") {
            m_conflict[0] = 1;
        } else {
            if (m_schedule) m_collectRow = m_schedule->CurrentCollectRow();
            m_conflict[1] = 1;
        }
        SetLogCollectionOn("0");
        if (m_schedule) SendStep(m_schedule->GetSafeHwnd(), 67);
        return;
    }
    switch (m_collectionStep) {
    case 26: ConflictQuestion2(); break;
    case 20:
        if (m_schedule) m_collectRow = m_schedule->CurrentCollectRow();
        if (!m_collectRow.fAlarmReported) {
            m_collectRow.fAlarmReported = 1;
            ReportDefinitionConflict(SiteUnitName(m_collectRow.uVirAddr).c_str(), m_collectRow.uVirAddr, this);
        }
        RunJobOperation(14);
        break;
    default: {
        m_updateConfirmed = 1;
        const bool yes = g_ComponentsExhausted.load() || AskConflict({201, 202, 203}, 0) == IDYES;
        if (yes) {
            RunJobOperation(11);
        } else {
            m_updateConfirmed = 0;
            m_alarm.EndConnectionOnFailure(static_cast<uint16_t>(m_collectionStep));
        }
        break;
    }
    }
}

void ZR2MsgServer::UnitAlarmRule() {
    if (m_schedule) m_collectRow = m_schedule->CurrentCollectRow();
    if (m_conflict[1] && (!m_conflict[2] || m_conflict[3]) && !m_collectRow.fAlarmReported) {
        m_collectRow.fAlarmReported = 1;
        ReportDefinitionConflict(SiteUnitName(m_collectRow.uVirAddr).c_str(), m_collectRow.uVirAddr, this);
    } else {
        m_collectRow.fAlarmReported = 0;
    }
}

LRESULT ZR2MsgServer::OnStepMessage(WPARAM, LPARAM lParam) {
    const WORD code = HIWORD(lParam);
    m_steps.push_back(code);
    if (m_steps.size() > kStepsKept) m_steps.pop_front();
    ++m_stepCounts[code];
    ++m_activity;
    auto nextComponent = [&] {
        if (NextLoggedComponent())
            SendStep(m_parser, 11);
        else
            StartUnitConnection(m_unit, 2);
    };
    switch (code) {
    case 8: RunJobOperation(48); break;
    case 12:
        if (m_uploading.extendedInfo)
            RunJobOperation(5);
        else
            nextComponent();
        break;
    case 21:
        UnitAlarmRule();
        RunJobOperation(14);
        m_conflict[1] = m_conflict[2] = m_conflict[3] = 0;
        break;
    case 27:
        if ((m_conflict[0] && !m_conflict[2]) || m_conflict[3])
            ConflictQuestion2();
        else
            RunJobOperation(24);
        m_conflict[0] = m_conflict[2] = m_conflict[3] = 0;
        break;
    case 33:
        if (m_collectionStep == 24 || m_collectionStep == 29)
            RunJobOperation(29);
        else if (m_collectionStep == 14 || m_collectionStep == 18)
            RunJobOperation(18);
        break;
    case 34:
        if (m_collectionStep == 24 || m_collectionStep == 29 || m_collectionStep == 18 || m_collectionStep == 14)
            RunJobOperation(62);
        break;
    case 37:
        CountProgress();
        RunJobOperation(11);
        break;
    case 41: SendStep(m_retrieval, 17); break;
    case 43:
        if (m_schedule) SendStep(m_schedule->GetSafeHwnd(), 22);
        RunJobOperation(16);
        UpdateJobStatus(0, 0, true, nullptr);
        break;
    case 46: RunJobOperation(46); break;
    case 49: nextComponent(); break;
    case 50:
        SetProgressTotal(static_cast<uint16_t>(m_deviceGroups.askCount + 1));
        RunJobOperation(51);
        break;
    case 53: {
        const std::string on = LogCollectionOn();
        if (on == "1" || on == "2") {
            std::memset(m_conflict, 0, sizeof m_conflict);
            if (m_schedule) SendStep(m_schedule->GetSafeHwnd(), 67);
        } else {
            m_alarm.EndConnectionOnFailure(static_cast<uint16_t>(m_collectionStep));
        }
        break;
    }
    case 54:
        m_updateConfirmed = 0;
        RunJobOperation(11);
        break;
    case 55: RunJobOperation(55); break;
    case 57:
        // A unit that could not be reached keeps its failure and reason for the dialogs.
        if (m_status.state != 7) UpdateJobStatus(0, 0, false, nullptr);
        RunJobOperation(0);
        break;
    case 58: ConflictRule(); break;
    default: break;
    }
    return 1;
}

// ---------------------------------------------------------------- components and definitions

bool ZR2MsgServer::NextLoggedComponent() {
    DeviceComponent c;
    while (m_components.GetLogGroup(m_uploading.componentIndex, c)) {
        ++m_uploading.componentIndex;
        m_component = c;
        const uint16_t id = static_cast<uint16_t>(c.cid);
        if (!m_deviceGroups.IsFlagged(id)) continue;
        if (m_updateConfirmed) {
            bool stored = false;
            for (const ConsCheckItem& item : m_storedGroups.storedList) stored = stored || item.id == id;
            if (!stored) continue;
        }
        return true;
    }
    return false;
}

int ZR2MsgServer::ComponentCheckState() const {
    const uint16_t id = static_cast<uint16_t>(m_component.cid);
    for (size_t i = 0; i < m_storedGroups.storedCount && i < m_storedGroups.storedList.size(); ++i) {
        const ConsCheckItem& item = m_storedGroups.storedList[i];
        if (item.id != id) continue;
        if (item.state == 0) return 4;
        return item.state == 1 ? 1 : 3;
    }
    return m_component.cid ? 2 : 0;
}

void ZR2MsgServer::BuildDefinitionRecord(uint8_t* r) const {
    std::memset(r, 0, kDefinitionRecordSize);
    const UploadingInfo& u = m_uploading;
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(r + at, &v, 2); };
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(r + at, &v, 4); };
    put16(4, u.componentIndex);
    std::memcpy(r + 6, u.deviceName, 64);
    r[72] = u.extendedInfo;
    r[73] = u.infoByte;
    put32(74, u.value1);
    put32(78, u.value2);
    put16(82, u.value3);
    put16(84, m_deviceNumber);
    put16(86, static_cast<uint16_t>(m_component.cid));
    put32(88, u.value5);
    put32(92, u.value6);
    put32(96, u.value7);
    put16(100, u.value4);
    uint8_t count = 0;
    for (int i = 1; i <= 10; ++i) {
        uint16_t first = 0, second = 0;
        std::string name;
        if (!u.GetSubDevice(i, first, second) || !first || !second) continue;
        if (!m_components.FindParameterName(first, second, name) || name.empty()) continue;
        uint8_t* e = r + 103 + 38 * count;
        std::memcpy(e, &first, 2);
        std::memcpy(e + 2, &second, 2);
        std::memcpy(e + 4, name.c_str(), std::min<size_t>(name.size(), 31));
        const uint16_t pair = static_cast<uint16_t>(i);
        std::memcpy(e + 36, &pair, 2);
        ++count;
    }
    r[102] = count;
}

bool ZR2MsgServer::ReadUnitInfoAnswer(const uint8_t* a, size_t length) {
    if (length < 33) return false;
    const size_t size = std::min(length, kGen2RecordSize);
    // The name: 16-bit characters, high byte first, up to a zero; 17 kept.
    std::memset(m_unitName, 0, sizeof m_unitName);
    size_t at = 33;
    for (int n = 0; at + 2 <= size; ++n, at += 2) {
        const char16_t ch = static_cast<char16_t>(a[at] << 8 | a[at + 1]);
        if (n < 17) m_unitName[n] = ch;
        if (ch == 0) {
            at += 2;
            break;
        }
        if (n == 17) {
            at += 2;
            break;
        }
    }
    if (at + 32 > size) return false;
    char hex[33] = {};
    std::memcpy(hex, a + at, 32);
    uint8_t b[16];
    if (!HexToBytes(hex, b)) return false;
    m_infoIdent = LogOnResult{};
    char text[24];
    std::snprintf(text, sizeof text, "%03d%c%04d", b[14], b[0], b[1] * 256 + b[2]);
    std::memcpy(m_infoIdent.deviceId, text, std::min<size_t>(std::strlen(text), 8));
    m_infoIdent.status = b[9] + 256 * b[10];
    m_infoIdent.extra = b[12];
    return true;
}
