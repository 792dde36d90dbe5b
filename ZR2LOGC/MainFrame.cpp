// The hidden main frame: the collector windows of both unit families, the
// task-bar button and its menu, the refused close, the shut-down, and the
// system-manager collection that the log presentation asks for.
#include <cstdio>
#include <cstring>

#include "GlobalStruct.h"
#include "SCLiveData.h"
#include "ServiceMessage.h"
#include "ZR2LOGC.h"
#include "ZR32.h"
#include "ZRLogOn.h"
#include "ZRTexts.h"

// A family flag is raised as soon as CreateCollectorGroup has made that family's schedule window.
// The running flags control the two cancel entries, which are enabled only at the value 1.
std::atomic<int> g_FamilyCreated35{0}, g_FamilyCreated37{0};
std::atomic<int32_t> ZRSMAutoCollectRunning{0}, ZRSCAutoCollectRunning{0};

namespace {
constexpr UINT_PTR kTimerVisibility = 1, kTimerCloseRetry = 2, kTimerProgress = 3;
constexpr UINT WM_QUERYOPEN_ = 0x0013;
constexpr UINT WM_TASKBAR_RCLICK = 0x313;

// This ini entry is the lock for the manual dialog: empty means free, and Command writes ZRSM or
// ZRSC into it before opening one.
std::string Frontend() {
    char text[10] = {};
    GetPrivateProfileString("ZR2LOGC", "szFrontend", "", text, sizeof text, TeskIniFile());
    return text;
}

// A manual run goes from initialising to collecting, perhaps to stopping, and then to finished.
// ShowManualSCProgress treats closing like finished.
enum ManualState { kInitialising = 0, kCollecting = 3, kStopping = 4, kFinished = 6, kClosing = 7 };
}  // namespace

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_TIMER()
    ON_WM_SYSCOMMAND()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_INITMENUPOPUP()
    ON_WM_RBUTTONDOWN()
    ON_MESSAGE(WM_QUERYOPEN_, OnQueryOpen)
    ON_MESSAGE(WM_TASKBAR_RCLICK, OnTaskbarClick)
    ON_MESSAGE(WM_ZR2_MENU_COMMAND, OnMenuCommand)
    ON_MESSAGE(WM_ZR2_SC_REQUEST, OnSCRequest)
    ON_MESSAGE(WM_ZR2_SC_DONE, OnSCDone)
    ON_MESSAGE(WM_ZR2_SC_CANCEL, OnSCCancel)
END_MESSAGE_MAP()

void ProgDlgForZRSC::OnCancel() {
    // Cancel only asks. The window stays open until OnSCDone reports the end, so the user can
    // watch the collection stop.
    if (CWnd* parent = GetParent()) parent->PostMessage(WM_ZR2_SC_CANCEL, 0, 0);
}

CMainFrame::CMainFrame() {
    // A value left by an ended program must not block the menu.
    if (!Frontend().empty()) WritePrivateProfileString("ZR2LOGC", "szFrontend", "", TeskIniFile());
}

CMainFrame::~CMainFrame() {
    // Every window of a group, the ones that know the job first.
    for (CollectorGroup* g : {&m_sm, &m_sc}) {
        delete g->store;
        delete g->retrieval;
        delete g->parser;
        delete g->cleanUp;
        delete g->schedule;
        delete g->job;
    }
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs) {
    if (CFrameWnd::OnCreate(cs) == -1) return -1;
    // A failed group has already posted WM_CLOSE. The frame is still created, and it then closes
    // through OnClose.
    if (!CreateCollectorGroup(m_sm, kFamilySM) || !CreateCollectorGroup(m_sc, kFamilySC)) return 0;
    SetTimer(kTimerVisibility, 30000);
    // Timer id 0 stands for an immediate visibility check, so the first one doesn't wait 30
    // seconds.
    PostMessage(WM_TIMER, 0, 0);
    // With TZ removed from the environment, _tzset takes the time zone from the operating system.
    _putenv("TZ=");
    _tzset();
    return 0;
}

// The job window comes first because the others are built with a pointer to it. Each window is
// stored in the group as soon as it exists, so the destructor frees it even if a later one fails.
// The windows are wired together only when all six are there.
bool CMainFrame::CreateCollectorGroup(CollectorGroup& group, int family) {
    const char* cls = AfxRegisterWndClass(0);
    const RECT none{0, 0, 0, 0};
    // Takes over the new object: if its window can't be made, the object is deleted and the frame
    // is told to close. The caller must not touch the pointer after false.
    auto make = [&](CWnd* w) {
        if (w->CreateEx(0, cls, "", WS_CHILD, none, this, 0)) {
            w->ShowWindow(SW_HIDE);
            return true;
        }
        delete w;
        PostMessage(WM_CLOSE);
        return false;
    };
    auto* job = new ZR2MsgServer;
    if (!make(job)) return false;
    group.job = job;
    job->SetUnitKind(family);
    auto* schedule = new ZR2LOGSCH(job);
    if (!make(schedule)) return false;
    group.schedule = schedule;
    (family == kFamilySM ? g_FamilyCreated35 : g_FamilyCreated37) = 1;
    auto* cleanUp = new DBCleanUp(job);
    if (!make(cleanUp)) return false;
    group.cleanUp = cleanUp;
    job->SetSchedule(schedule);
    auto* parser = new ZR2XmlParser(job);
    if (!make(parser)) return false;
    group.parser = parser;
    auto* retrieval = new ZR2LogRetrieve(job);
    if (!make(retrieval)) return false;
    group.retrieval = retrieval;
    auto* store = new DBZR2LogBackup(job);
    if (!make(store)) return false;
    group.store = store;
    WireCollectorGroup(group);
    return true;
}

void CMainFrame::OnTimer(UINT_PTR id) {
    switch (id) {
    case 0:
    case kTimerVisibility: VisibilityCheck(); break;
    case kTimerCloseRetry:
        // A Windows timer keeps firing until it is killed, and each retry should post just one
        // close.
        KillTimer(kTimerCloseRetry);
        PostMessage(WM_CLOSE);
        break;
    case kTimerProgress: ShowManualSCProgress(kTimerProgress); break;
    default: Default();
    }
}

// Looks for the network row with address 255 * 1024 = 261120 and leaves the other four key bytes
// zero. If it is found, the frame appears minimised without taking the focus; otherwise it is
// hidden.
void CMainFrame::VisibilityCheck() {
    uint8_t key[8] = {};
    const uint32_t address = 255u << 10;
    std::memcpy(key, &address, 4);
    VNETCNF row{};
    const DbStatus st = DbGetC("VNETCNF", 0, key, sizeof key, &row, sizeof row, 58, 0);
    ShowWindow(st == 0 ? SW_SHOWMINNOACTIVE : SW_HIDE);
}

// FALSE refuses to restore the window from its icon, so it never opens to full size that way.
LRESULT CMainFrame::OnQueryOpen(WPARAM, LPARAM) { return FALSE; }

// The base handler isn't called: MFC would grey these entries, because they are handled in
// OnCommand and have no command handlers in the message map.
void CMainFrame::OnInitMenuPopup(CMenu* menu, UINT, BOOL) {
    if (!menu) return;
    menu->EnableMenuItem(ID_ZRSM_COLLECT, MF_BYCOMMAND | MF_ENABLED);
    menu->EnableMenuItem(ID_ZRSC_COLLECT, MF_BYCOMMAND | MF_ENABLED);
    menu->EnableMenuItem(ID_ZRSM_CANCEL_AUTO,
                         MF_BYCOMMAND | (ZRSMAutoCollectRunning.load() == 1 ? MF_ENABLED : MF_GRAYED));
    menu->EnableMenuItem(ID_ZRSC_CANCEL_AUTO,
                         MF_BYCOMMAND | (ZRSCAutoCollectRunning.load() == 1 ? MF_ENABLED : MF_GRAYED));
}

void CMainFrame::ShowCollectorMenu() {
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, ID_ZRSM_COLLECT, CollectorText(IDS_MENU_SM_COLLECT).c_str());
    AppendMenu(menu, MF_STRING, ID_ZRSC_COLLECT, CollectorText(IDS_MENU_SC_COLLECT).c_str());
    AppendMenu(menu, MF_STRING | (ZRSMAutoCollectRunning.load() == 1 ? MF_ENABLED : MF_GRAYED), ID_ZRSM_CANCEL_AUTO,
               CollectorText(IDS_MENU_SM_CANCEL).c_str());
    AppendMenu(menu, MF_STRING | (ZRSCAutoCollectRunning.load() == 1 ? MF_ENABLED : MF_GRAYED), ID_ZRSC_CANCEL_AUTO,
               CollectorText(IDS_MENU_SC_CANCEL).c_str());
    // The coordinates are converted as signed numbers, since a screen to the left of or above the
    // main one has negative positions.
    const DWORD pos = GetMessagePos();
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, static_cast<short>(LOWORD(pos)),
                   static_cast<short>(HIWORD(pos)), 0, m_hWnd, nullptr);
    DestroyMenu(menu);
}

void CMainFrame::OnRButtonDown(UINT, CPoint) { ShowCollectorMenu(); }

LRESULT CMainFrame::OnTaskbarClick(WPARAM, LPARAM) {
    if (Frontend().empty()) ShowCollectorMenu();
    return 1;
}

void CMainFrame::OnSysCommand(UINT id, LPARAM lParam) {
    // Windows uses the low four bits of a system command itself, so they are masked out before the
    // comparison.
    if ((id & 0xFFF0) == SC_CLOSE) {
        char title[255] = {}, format[255] = {}, caption[255] = {};
        ZRGetStringTxtTaskName(kCollectorTask, IDS_TITLE, title, sizeof title);
        ZRGetStringTxtTaskName(kCollectorTask, IDS_CANNOT_CLOSE, format, sizeof format);
        ZRGetStringTxtTaskName(kCollectorTask, IDS_INFORMATION, caption, sizeof caption);
        char text[600];
        // The translated text is itself the format, so it may hold one string placeholder at most,
        // for the title.
        std::snprintf(text, sizeof text, format, title);
        // The message box runs its own message loop, so another close request can arrive while it
        // is open. The guard is 0 during that time and keeps a second box from appearing.
        if (m_closeGuard == 1) {
            m_closeGuard = 0;
            if (MessageBox(text, caption, MB_OK) == IDOK) m_closeGuard = 1;
        }
        return;
    }
    if (id == ID_ZRSM_COLLECT || id == ID_ZRSC_COLLECT || id == ID_ZRSM_CANCEL_AUTO || id == ID_ZRSC_CANCEL_AUTO) {
        Command(id);
        return;
    }
    CFrameWnd::OnSysCommand(id, lParam);
}

BOOL CMainFrame::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (id == ID_ZRSM_COLLECT || id == ID_ZRSC_COLLECT || id == ID_ZRSM_CANCEL_AUTO || id == ID_ZRSC_CANCEL_AUTO) {
        Command(id);
        return TRUE;
    }
    return CFrameWnd::OnCommand(wParam, lParam);
}

// Only the two cancel commands are accepted by this route; a collect command is ignored.
LRESULT CMainFrame::OnMenuCommand(WPARAM wParam, LPARAM) {
    if (wParam == ID_ZRSM_CANCEL_AUTO || wParam == ID_ZRSC_CANCEL_AUTO) Command(static_cast<UINT>(wParam));
    return 0;
}

void CMainFrame::Command(UINT id) {
    const UnitCollectRequest none{};
    switch (id) {
    case ID_ZRSM_CANCEL_AUTO:
        if (!ZRSMAutoCollectRunning.load() || !m_sm.job) return;
        m_sm.job->JobCommand(2, none);
        // If no collection step is active, 18 is set just for operation 60 and taken back straight
        // after it.
        if (m_sm.job->CollectionStep() == 0) {
            m_sm.job->SetCollectionStep(18);
            m_sm.job->RunJobOperation(60);
            m_sm.job->SetCollectionStep(0);
        }
        // Operation 32 follows only if 31 succeeds.
        if (m_sm.job->RunJobOperation(31)) m_sm.job->RunJobOperation(32);
        return;
    case ID_ZRSC_CANCEL_AUTO:
        if (!ZRSCAutoCollectRunning.load() || !m_sc.job) return;
        SCCancelAutoCollect(1);
        // The system managers' own job is the one that ends.
        m_sc.job->SetCollectionStep(0);
        if (m_sc.job->RunJobOperation(31)) m_sc.job->RunJobOperation(32);
        return;
    case ID_ZRSM_COLLECT:
    case ID_ZRSC_COLLECT: {
        // One manual collection dialog at a time.
        if (!Frontend().empty()) return;
        CollectorGroup& g = id == ID_ZRSC_COLLECT ? m_sc : m_sm;
        if (!g.job || !g.schedule) return;
        // The entry is written before the dialog opens. DoModal keeps handling messages, and a
        // second collect command arriving meanwhile must find the lock taken.
        WritePrivateProfileString("ZR2LOGC", "szFrontend", id == ID_ZRSC_COLLECT ? "ZRSC" : "ZRSM", TeskIniFile());
        CLogCollectionDlg dialog(g.job, g.schedule, this);
        dialog.DoModal();
        return;
    }
    default: return;
    }
}

void CMainFrame::OnClose() {
    for (CollectorGroup* g : {&m_sm, &m_sc}) {
        ZR2MsgServer* job = g->job;
        if (!job) continue;
        // An active collection step counts as busy every time, a mere job operation only while
        // fewer than two attempts have been counted. Each busy job adds one, so two busy jobs use
        // up both in a single pass.
        if (job->CollectionStep() != 0 || (job->JobOperation() != 0 && m_closeAttempts < 2)) {
            ZR2LogOnEnd(nullptr, -2);
            const UnitCollectRequest none{};
            job->JobCommand(2, none);
            job->RunJobOperation(63);
            SetTimer(kTimerCloseRetry, 5000);
            ++m_closeAttempts;
        }
    }
    // The base handler destroys the frame and its child windows, so the optimisation has to finish
    // first.
    for (CollectorGroup* g : {&m_sm, &m_sc})
        if (g->cleanUp) g->cleanUp->WaitForOptimisation();
    CFrameWnd::OnClose();
}

void CMainFrame::OnDestroy() {
    KillTimer(kTimerVisibility);
    CFrameWnd::OnDestroy();
}

// Posts to the window that OnSCRequest remembered. Code 1 means the collection was carried out and
// 0 that it was refused or failed.
void CMainFrame::Answer(WORD code) {
    PostMsgLong(m_requester, WM_SVC_ANSWER, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(m_hWnd)),
                SvcHalves(code, kSCAnswerCode));
}

// Starts a collection for another window and returns without waiting for it. wParam is the
// requester; the low word of lParam names the shared request and the high word must be the request
// code. Every refusal after that check is answered with 0, and a started run is answered later by
// OnSCDone.
LRESULT CMainFrame::OnSCRequest(WPARAM wParam, LPARAM lParam) {
    m_requester = reinterpret_cast<HWND>(wParam);
    if (HIWORD(lParam) != kSCRequestCode) {
        MessageBox(CollectorText(IDS_REQUEST_FROM_HISTVIEW).c_str(), CollectorText(IDS_INFORMATION).c_str(),
                   MB_ICONEXCLAMATION);
        return 0;
    }
    ZR2MsgServer* job = m_sc.job;
    // Operation 25 takes the job for this run. If it fails there is nothing to give back, so this
    // path answers without the release that refuse performs.
    if (!job || !job->RunJobOperation(25)) {
        Answer(0);
        return 0;
    }
    auto refuse = [&] {
        Answer(0);
        job->RunJobOperation(0);
        job->RunJobOperation(16);
        return 0;
    };
    SCLogRequest request{};
    ZRGlobalGetStructC(LOWORD(lParam), &request, sizeof request);

    m_points.clear();
    for (const SCLogRequestEntry& e : request.entries) {
        if (e.uVirAddr == 0) continue;
        SCLogPoint p = MakeSCLogPoint(e.uVirAddr, e.wGrpCid, e.wLogGrp, e.wLogProb, e.byLogType, e.wCid, e.wVid);
        char tail[200];
        // With wGrpCid 16 the definition is found by that value, otherwise by the point number
        // wLogProb.
        if (e.wGrpCid == 16)
            std::snprintf(tail, sizeof tail,
                          "where uVirAddr=%u AND byRecType=%d AND wLogGrp = %d AND wGrpCid=%d AND wCid=%d AND wVid=%d",
                          e.uVirAddr, 1, e.wLogGrp, e.wGrpCid, e.wCid, e.wVid);
        else
            std::snprintf(tail, sizeof tail,
                          "where uVirAddr=%u AND byRecType=%d AND wLogGrp = %d AND wLogProb=%d AND wCid=%d AND wVid=%d",
                          e.uVirAddr, 1, e.wLogGrp, e.wLogProb, e.wCid, e.wVid);
        DbExRequest r = MakeExRequest(1, tail, "ZR2LOGDF");
        ZR2LOGDF row{};
        ZR2LOGDF_KEY0 key{};
        key.uVirAddr = e.uVirAddr;
        DbGetCEx("ZR2LOGDF", 0, &key, sizeof key, &row, sizeof row, 5, 0, &r);
        // Only the low 16 bits of the id are kept: 70000 becomes 4464.
        p.hist_index = static_cast<int16_t>(row.UniqueId & 0xFFFF);
        m_points.push_back(p);
    }
    // The first entry names the unit for the whole request: its network row is looked up, and its
    // address appears in the title.
    const uint32_t unit = request.entries[0].uVirAddr;
    char tail[80];
    std::snprintf(tail, sizeof tail, "where vn_u_vna_uVirAddr=%u", unit);
    DbExRequest r = MakeExRequest(1, tail, "VNETCNF");
    VNETCNF net{};
    uint32_t key = unit;
    const DbStatus netStatus = DbGetCEx("VNETCNF", 0, &key, sizeof key, &net, sizeof net, 5, 0, &r);
    // Without the unit's row there is nobody to collect from: refused at once.
    if (netStatus != 0 || m_points.empty()) return refuse();
    if (SCVerErizoConnection(m_hWnd, net.ro_szNo) != 1) return refuse();
    if (!m_progress.GetSafeHwnd() && !m_progress.Create(this)) {
        ShowTextMessage(IDS_NO_MEMORY);
        return refuse();
    }
    ::SetForegroundWindow(m_progress.GetSafeHwnd());
    m_manualState = kInitialising;
    // No text has been shown yet, so the next timer tick is sure to write one.
    m_lastStatusText = 0;
    const std::string title = CollectorText(IDS_COLLECT_FROM_NETWORK) + FormatVirtualAddress(unit) + " ";
    m_progress.SetWindowText(title.c_str());
    SetTimer(kTimerProgress, 2000);
    m_progress.SendDlgItemMessage(IDC_PROGRESS_BAR, PBM_SETSTEP, 1, 0);
    SCLogCollectionHandler::Launch(m_hWnd, m_points, net.ro_szNo, 0);
    m_manualState = kCollecting;
    return 0;
}

// Ends a run: the job is released with the same two operations as after a refusal, and the
// progress window is closed before the requester gets its answer.
LRESULT CMainFrame::OnSCDone(WPARAM wParam, LPARAM lParam) {
    if (m_sc.job) {
        m_sc.job->RunJobOperation(0);
        m_sc.job->RunJobOperation(16);
    }
    // Only this pair of values brings up the error box. Its loop holds up the rest of this method,
    // so the answer is posted after the user has closed it.
    if (wParam == 0 && lParam == 2) {
        if (m_sc.job) m_sc.job->SetJobState(7);
        char error[100] = {}, again[100] = {}, caption[100] = {};
        ZRGetStringTxt(IDS_COLLECT_ERROR, error, sizeof error);
        ZRGetStringTxt(IDS_TRY_AGAIN, again, sizeof again);
        ZRGetStringTxt(IDS_ERROR, caption, sizeof caption);
        char text[300];
        std::snprintf(text, sizeof text, "%s\n\n%s\n\n", error, again);
        MessageBox(text, caption, MB_TOPMOST | MB_SYSTEMMODAL | MB_ICONQUESTION);
    }
    m_manualState = kFinished;
    // Called directly so that the window and its timer go now and not at the next tick.
    ShowManualSCProgress(kTimerProgress);
    WritePrivateProfileString("ZRSC_LOG_FLAG", "TimeCollect", "7", TeskIniFile());
    // The answer says whether the collection was carried out.
    Answer(wParam == 1 ? 1 : 0);
    return 0;
}

LRESULT CMainFrame::OnSCCancel(WPARAM, LPARAM) {
    // The button is disabled so that a stop is requested only once. The stop itself is sent only
    // while the job is at step 25, the state changes in either case, and the window waits for
    // OnSCDone.
    if (CWnd* cancel = m_progress.GetDlgItem(IDCANCEL)) cancel->EnableWindow(FALSE);
    if (m_sc.job && m_sc.job->CollectionStep() == 25) StopSCManualLogCollection(1);
    m_manualState = kStopping;
    return 0;
}

// Runs on each progress tick. While collecting, position, total and current point come from the
// ini file. The finished state removes the window and stops the timer that calls this.
void CMainFrame::ShowManualSCProgress(UINT_PTR timerId) {
    uint16_t textId = 0;
    int probe = 0;
    const char* ini = TeskIniFile();
    switch (m_manualState) {
    case kInitialising: textId = IDS_INITIALIZING; break;
    case kCollecting: {
        textId = IDS_COLLECTING;
        const int total = static_cast<int>(GetPrivateProfileInt("ZRSC_LOG_FLAG", "SC_TOTAL_NUMBER", 0, ini));
        const int pos = static_cast<int>(GetPrivateProfileInt("ZRSC_LOG_FLAG", "SC_LOG_CURRENTPOS", 0, ini));
        probe = static_cast<int>(GetPrivateProfileInt("ZRSC_LOG_FLAG", "SC_LOG_PROBE", 0, ini));
        m_progress.SendDlgItemMessage(IDC_PROGRESS_BAR, PBM_SETRANGE, 0, MAKELPARAM(0, static_cast<uint16_t>(total)));
        m_progress.SendDlgItemMessage(IDC_PROGRESS_BAR, PBM_SETPOS, pos, 0);
        break;
    }
    case kStopping: textId = IDS_STOPPING; break;
    case kFinished:
    case kClosing:
        if (m_progress.GetSafeHwnd()) m_progress.DestroyWindow();
        KillTimer(timerId);
        return;
    default: return;
    }
    // An unchanged status isn't written again. The exception is a collection with a current point,
    // where group and point move on under the same text id.
    if (textId == m_lastStatusText && !(m_manualState == kCollecting && probe != 0)) return;
    m_lastStatusText = textId;
    std::string status = CollectorText(textId), second;
    if (m_manualState == kCollecting && probe != 0) {
        const int group = static_cast<int>(GetPrivateProfileInt("ZRSC_LOG_FLAG", "SC_LOG_GROUP", 0, ini));
        status = CollectingLine(status, group, probe);
        second = SCPageStartText();
    }
    m_progress.SetDlgItemText(IDC_PROGRESS_TEXT1, status.c_str());
    // Outside that case second is empty, which clears the line left from an earlier point.
    m_progress.SetDlgItemText(IDC_PROGRESS_TEXT2, second.c_str());
}
