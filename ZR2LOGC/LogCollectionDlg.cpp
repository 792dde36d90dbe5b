// The manual log collection dialog: the network list, the unit tree, Collect
// on the collector's own road (second-generation units) or through the
// system-manager link, Upload, the progress timers, Stop and the call-back
// retry; and the commands that change what is stored: collection mode,
// food-safety marks and deleting a unit's logs.
#include <cstring>
#include <memory>

#include "ModelCheck.h"
#include "WideText.h"
#include "ZR2LOGC.h"
#include "ZR32.h"
#include "ZRTexts.h"

#include <commctrl.h>

// User actions, the timer and the job's messages all arrive on the dialog's thread. A collection
// or upload is started by a button and then followed by the timer, which asks the job for its
// state in Progress.
BEGIN_MESSAGE_MAP(CLogCollectionDlg, CDialog)
    ON_BN_CLICKED(IDC_LC_COLLECT, OnCollect)
    ON_BN_CLICKED(IDC_LC_UPLOAD, OnUpload)
    ON_BN_CLICKED(IDC_LC_MANUAL, OnManual)
    ON_BN_CLICKED(IDC_LC_AUTOMATIC, OnAutomatic)
    ON_BN_CLICKED(IDC_LC_DELETE, OnDeleteButton)
    ON_BN_CLICKED(IDC_LC_FOODSAFETY, OnFoodSafety)
    ON_CBN_SELCHANGE(IDC_LC_NETWORK, OnNetworkChanged)
    ON_NOTIFY(TVN_SELCHANGED, IDC_LC_TREE, OnTreeSelChanged)
    ON_MESSAGE(WM_APP, OnCheckChanged)
    ON_MESSAGE(WM_APP + 1, OnStop)
    ON_WM_TIMER()
    ON_MESSAGE(WM_ZR2_SC_DONE, OnSCDone)
    ON_MESSAGE(WM_ZR2_COLLECT_REQUEST, OnCollectRequest)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

// The points of the system manager being collected, handed to the worker.
static std::list<SCLogPoint> g_SCManualPoints;

namespace {

std::string Text(int id) { return CollectorText(id); }

// The unit's route channel in its network row (255 without one).
uint8_t ChannelOf(uint32_t address) {
    VNETCNF row{};
    uint32_t key = address;
    // 255 lies outside the range that CallBackRoute tests, so a unit without a network row is not
    // treated as a call-back unit.
    return DbGetC("VNETCNF", 0, &key, sizeof key, &row, sizeof row, 5, 0) == 0 ? row.ro_byCh : 255;
}

bool CallBackRoute(uint8_t channel) { return channel >= 50 && channel <= 59; }

// The setting is read from the file at each use, so a change takes effect without reopening the
// dialog.
int UseCallBack() { return static_cast<int>(GetPrivateProfileInt("ZRLog", "UseCallBack", 0, TeskIniFile())); }

void SetCursors(HWND dialog, LPCSTR cursor) {
    HCURSOR c = LoadCursor(nullptr, cursor);
    // The cursor is set on the window class, not on the single window. It stays for all windows of
    // that class in the process until it is set again.
    for (HWND w : {dialog, GetDlgItem(dialog, IDC_LC_NETWORK), GetDlgItem(dialog, IDC_LC_TREE)})
        if (w) SetClassLongPtr(w, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(c));
}

}  // namespace

CLogCollectionDlg::CLogCollectionDlg(ZR2MsgServer* job, ZR2LOGSCH* schedule, CWnd* parent)
    : CDialog(IDD_LOG_COLLECTION, parent), m_job(job), m_schedule(schedule) {}

CLogCollectionDlg::~CLogCollectionDlg() = default;

BOOL CLogCollectionDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_tree.Attach(this, IDC_LC_TREE);
    ZRShowDlgTxt(IDD_LOG_COLLECTION, m_hWnd);
    if (Family() == kFamilySC) {
        SetWindowText(Text(1060).c_str());
    } else {
        SetWindowText(Text(IDS_APP_NAME).c_str());
        for (int id : {IDC_LC_FOODSAFETY, IDC_LC_CATEGORY})
            if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
    }
    m_tree.SetFamily(Family());
    m_tree.SetClosing(0);
    // FillNetworkList handles waiting messages while it reads, so a click could arrive before the
    // lists are complete. The buttons stay disabled until UpdateButtons sets them from the
    // finished lists.
    for (int id : {IDC_LC_COLLECT, IDC_LC_DELETE, IDC_LC_UPLOAD, IDCANCEL})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(FALSE);
    CenterWindow();
    ShowWindow(SW_SHOW);
    UpdateWindow();
    SetCursors(m_hWnd, IDC_WAIT);
    // Redrawing is off while the list is filled, or each added line would be painted on its own.
    GetDlgItem(IDC_LC_NETWORK)->SetRedraw(FALSE);
    const bool network = FillNetworkList();
    GetDlgItem(IDC_LC_NETWORK)->SetRedraw(TRUE);
    if (!network) {
        // EndDialog inside OnInitDialog closes the dialog before the user can work with it, so an
        // unreadable list ends the whole dialog instead of showing half of it.
        EndDialog(IDCANCEL);
        return TRUE;
    }
    m_tree.SetRedraw(FALSE);
    const bool tree = m_tree.FillUnits();
    m_tree.SetRedraw(TRUE);
    if (!tree) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    UpdateButtons();
    SetCursors(m_hWnd, IDC_ARROW);
    return TRUE;
}

// Fills the combo box with one line per unit, taking message type 37 for the system-manager family
// and 35 otherwise. Each line owns a heap copy of its request, which the rest of the dialog finds
// through the item data and OnDestroy deletes.
bool CLogCollectionDlg::FillNetworkList() {
    CComboBox* list = static_cast<CComboBox*>(GetDlgItem(IDC_LC_NETWORK));
    // The largest 32-bit address, so the address condition in the queries lets every unit through.
    const uint32_t top = 4294967295u;
    uint8_t key[8];
    std::memset(key, 0xFF, sizeof key);
    auto row = std::make_unique<VNETCNF>();
    DbStatus st;
    const bool sc = Family() == kFamilySC;
    if (sc) {
        st = ReadByTail("VNETCNF", 0, key, sizeof key, row.get(), sizeof *row, 11,
                        FormatText("where vn_u_vnag_uGrp4> 1000 and vn_MsgType = 37  AND vn_u_vna_uVirAddr <= %u GROUP BY "
                                   "vn_u_vna_uVirAddr ORDER BY vn_u_vna_uVirAddr ASC",
                                   top));
    } else {
        st = ReadByTail("VNETCNF", 0, key, sizeof key, row.get(), sizeof *row, 11,
                        FormatText(" where vn_u_vnag_uGrp4> 1000 and vn_u_vnag_uGrp2>=0 AND vn_MsgType = %d AND "
                                   "vn_u_vna_uVirAddr <= %u GROUP BY vn_u_vna_uVirAddr order by vn_u_vnag_uGrp2 asc,   "
                                   "vn_u_vnag_uGrp3 Asc",
                                   35, top));
    }
    for (int n = 1; st == 0; ++n) {
        // Every 20 rows the waiting messages are handled, which keeps the dialog responding during
        // a long read.
        if (n % 20 == 0) PumpWaitingMessages();
        const UnitCollectRequest request = RequestFromNetworkRow(*row);
        const std::string line = FormatVirtualAddress(request.uVirAddr) + " - " + NarrowText(request.szName, 33);
        const int index = list->AddString(line.c_str());
        if (index == CB_ERR) return false;
        list->SetItemDataPtr(index, new UnitCollectRequest(request));
        st = sc ? DbRelGetC("VNETCNF", 0, row.get(), sizeof *row, 6, 0)
                : DbGetC("VNETCNF", 0, key, sizeof key, row.get(), sizeof *row, 6, 0);
    }
    // 9 and 4 are taken as the normal end of the rows. A network without units therefore gives an
    // empty list and true, not an error.
    if (st != 0 && st != 9 && st != 4) {
        ShowDatabaseError("VNETCNF", st);
        return false;
    }
    return true;
}

// Returns a pointer into the combo box's item data, or null for an unknown address. It stays valid
// until OnDestroy frees the entries, and the caller must not delete it.
const UnitCollectRequest* CLogCollectionDlg::FindNetworkEntry(uint32_t address) const {
    CComboBox* list = static_cast<CComboBox*>(GetDlgItem(IDC_LC_NETWORK));
    if (!list) return nullptr;
    for (int i = 0, n = list->GetCount(); i < n; ++i) {
        const auto* r = static_cast<const UnitCollectRequest*>(list->GetItemDataPtr(i));
        // The combo box reports a failed item query as -1, which must not be followed as a
        // pointer.
        if (r && r != reinterpret_cast<void*>(-1) && r->uVirAddr == address) return r;
    }
    return nullptr;
}

// Upload needs just a line in the network list. Collect and the two mode buttons need that line's
// unit to be checked in the tree, and Delete needs a unit selected there.
void CLogCollectionDlg::UpdateButtons() {
    CComboBox* list = static_cast<CComboBox*>(GetDlgItem(IDC_LC_NETWORK));
    const int sel = list->GetCurSel();
    const auto* r = sel != CB_ERR ? static_cast<const UnitCollectRequest*>(list->GetItemDataPtr(sel)) : nullptr;
    const bool checked = r && m_tree.HasUnit(r->uVirAddr, true);
    GetDlgItem(IDC_LC_UPLOAD)->EnableWindow(sel != CB_ERR);
    for (int id : {IDC_LC_MANUAL, IDC_LC_AUTOMATIC, IDC_LC_COLLECT}) GetDlgItem(id)->EnableWindow(checked);
    GetDlgItem(IDC_LC_DELETE)->EnableWindow(m_tree.GetSelectedUnit(nullptr) != 0);
    GetDlgItem(IDCANCEL)->EnableWindow(TRUE);
}

void CLogCollectionDlg::OnNetworkChanged() {
    CComboBox* list = static_cast<CComboBox*>(GetDlgItem(IDC_LC_NETWORK));
    const int sel = list->GetCurSel();
    if (sel != CB_ERR)
        if (const auto* r = static_cast<const UnitCollectRequest*>(list->GetItemDataPtr(sel))) m_tree.SelectUnit(r->uVirAddr);
    UpdateButtons();
}

void CLogCollectionDlg::OnTreeSelChanged(NMHDR*, LRESULT* result) {
    *result = 0;
    // The tree also reports selection changes while it is being emptied at the end, when the
    // network entries may already be gone.
    if (m_tree.Closing()) return;
    const uint32_t address = m_tree.GetSelectedUnit(nullptr);
    if (address != 0) {
        CComboBox* list = static_cast<CComboBox*>(GetDlgItem(IDC_LC_NETWORK));
        int found = -1;
        for (int i = 0, n = list->GetCount(); i < n; ++i) {
            const auto* r = static_cast<const UnitCollectRequest*>(list->GetItemDataPtr(i));
            if (!r || r->uVirAddr == 0) break;
            if (r->uVirAddr == address) {
                found = i;
                break;
            }
        }
        // An address that is not in the list gives -1, which clears the selection. SetCurSel sends
        // no selection message of its own, so this does not lead back into OnNetworkChanged.
        list->SetCurSel(found);
    }
    UpdateButtons();
    if (Family() == kFamilySC) {
        HTREEITEM item = m_tree.GetSelectedItem();
        const LogTreeNode* n = m_tree.Node(item);
        // A point with the food-safety mark has '~' as the first character of its text. FoodSafety
        // writes that character.
        CheckDlgButton(IDC_LC_FOODSAFETY, n && !n->text.empty() && n->text[0] == '~' ? BST_CHECKED : BST_UNCHECKED);
    }
}

LRESULT CLogCollectionDlg::OnCheckChanged(WPARAM, LPARAM) {
    UpdateButtons();
    return 0;
}

// After a failure m_progress is empty again, so a set m_progress means that the window was
// created.
bool CLogCollectionDlg::MakeProgress() {
    m_progress = std::make_unique<CProgressDlg>();
    if (!m_progress->Create(this)) {
        m_progress.reset();
        return false;
    }
    return true;
}

// Called once the job is already busy with the unit. If the window cannot be made, the job is told
// to stop with the same command 2 that OnStop uses, as there would be no window to stop it from.
bool CLogCollectionDlg::OpenJobProgress(const UnitCollectRequest& unit) {
    if (MakeProgress()) return true;
    ShowTextMessage(IDS_NO_MEMORY);
    m_job->JobCommand(2, unit);
    return false;
}

void CLogCollectionDlg::ShowBusy() {
    if (Family() == kFamilySC)
        MessageBox(Text(1061).c_str(), Text(1060).c_str(), MB_TOPMOST);
    else
        ShowTextMessage(136);
}

void CLogCollectionDlg::EndProgress() {
    // The window is destroyed before its object. Calling this with no progress window open does
    // nothing.
    if (m_progress && m_progress->GetSafeHwnd()) m_progress->DestroyWindow();
    m_progress.reset();
}

uint8_t CLogCollectionDlg::RouteChannel(uint32_t address) const { return ChannelOf(address); }

// Starts one unit and leaves the rest in m_pending; Progress calls this again when the unit has
// finished. The tree is asked only when nothing is pending. Units are taken from the back, so a
// list of A, B and C starts with C.
void CLogCollectionDlg::Collect() {
    if (m_pending.empty()) m_tree.CollectUnits(m_pending, true);
    // A unit the network configuration does not know cannot be collected: it
    // is passed over for the next one.
    const UnitCollectRequest* entry = nullptr;
    while (!entry && !m_pending.empty()) {
        entry = FindNetworkEntry(m_pending.back().key);
        m_pending.pop_back();
    }
    if (!entry) return;
    // The request is copied because the call-back field is changed below, and the list's own entry
    // has to stay as it was read.
    UnitCollectRequest unit = *entry;
    const bool sc = Family() == kFamilySC;
    if (sc && IsVirtualAddressForZSM463(&unit.uVirAddr)) {
        DisplaySM463BlockMessageBox();
        return;
    }
    // The call-back field matters only for units of this family on channels 50 to 59. It is 255
    // when UseCallBack is 1. After OnCollectRequest has asked for a retry, it is 0 for this one
    // collection, and the mark is used up.
    if (CallBackRoute(RouteChannel(unit.uVirAddr)) && unit.wMsgType == kFamilySM) {
        if (!m_skipCallBackOnce) {
            unit.wCallBack = UseCallBack() == 1 ? 255 : 0;
        } else {
            unit.wCallBack = 0;
            m_skipCallBackOnce = 0;
        }
    }
    GroupSelectionList selection;
    if (sc) selection.push_back({0, 1, 0});
    m_tree.CollectSelection(unit.uVirAddr, 2, selection);
    SetLogCollectionOn("1");
    // Operation 25 claims the job. If it is refused, another operation is running and nothing has
    // been started that would need undoing.
    if (!m_job->RunJobOperation(25)) {
        ShowBusy();
        return;
    }
    if (!OpenJobProgress(unit)) {
        // The job claimed above goes back.
        m_job->RunJobOperation(16);
        return;
    }
    m_progress->SetWindowText((Text(IDS_COLLECT_FROM_NETWORK) + " " + FormatVirtualAddress(unit.uVirAddr)).c_str());
    m_address = unit.uVirAddr;
    // System-manager units go through the link and its worker, the others through the schedule
    // window's queue. Both ways are then followed by the same collect timer.
    if (unit.wMsgType == kFamilySC && !selection.empty()) {
        CollectSystemManager(unit, selection);
        return;
    }
    // Progress takes states 6 and 7 as the end, so a state left by the unit before has to be
    // replaced before the timer starts.
    m_job->SetJobState(0);
    ::PostMessage(m_schedule->GetSafeHwnd(), WM_ZR2_COLLECT_REQUEST, reinterpret_cast<WPARAM>(m_hWnd), MAKELONG(0, 2700));
    std::vector<std::pair<uint16_t, uint8_t>> groups;
    for (const GroupSelection& g : selection) groups.emplace_back(g.group, g.logType);
    // Nothing was queued, so the progress window is closed and the job released here: no timer is
    // running yet that could do it.
    if (!m_schedule->QueueManualCollection(unit, unit.uVirAddr, groups)) {
        EndProgress();
        m_job->RunJobOperation(16);
        return;
    }
    m_job->ClearConflictFlags();
    // The timer id is remembered because Progress is called directly below with id 0 and has to
    // know which timer to stop.
    m_timer = kCollectTimer;
    SetTimer(kCollectTimer, 500, nullptr);
    m_progress->SetStep(1);
    Progress(0);
}

// Connects first and then collects the points from the stored definitions for the worker. Collect
// has already claimed the job and opened the progress window, and a failure here is cleaned up
// through the job state.
bool CLogCollectionDlg::CollectSystemManager(const UnitCollectRequest& unit, const GroupSelectionList& selection) {
    std::list<SCLogPoint>& points = g_SCManualPoints;
    points.clear();
    const std::string netTail = FormatText("where vn_u_vna_uVirAddr=%u", unit.uVirAddr);
    VNETCNF net{};
    uint32_t key = unit.uVirAddr;
    const bool found = ReadByTail("VNETCNF", 0, &key, sizeof key, &net, sizeof net, 5, netTail) == 0;
    m_job->SetJobState(0);
    m_timer = kCollectTimer;
    // The timer runs before the connection is tried, so a failed attempt is also picked up by
    // Progress.
    SetTimer(kCollectTimer, 500, nullptr);
    const int port = static_cast<int>(GetPrivateProfileInt("WinSock-C", "Port", 0, GetINIFullPath("MLNK.INI")));
    std::snprintf(m_host, sizeof m_host, "%s", net.ro_szNo);
    // The connection is tried only with a network row and a port other than 0; both conditions
    // stand before the call and cut it short.
    const bool connected = found && port != 0 && ConnectSystemManager(m_hWnd, unit, m_host) == 1;
    if (!connected) {
        // State 7 makes the next timer tick close the progress window, and the failure flag set
        // below makes ShowConnectionError explain why.
        m_job->SetJobState(7);
        m_job->RunJobOperation(16);
        CMainFrame::SetConnectionFailed();
        return false;
    }
    m_job->SetJobState(3);
    for (const GroupSelection& s : selection) {
        // A selected point without a matching definition row is passed over; the others are still
        // collected.
        ZR2LOGDF def{};
        ZR2LOGDF_KEY0 k{unit.uVirAddr, 0, s.group, s.logType, 1};
        if (ReadByTail("ZR2LOGDF", 0, &k, sizeof k, &def, sizeof def, 5,
                       FormatText("where wLogGrp=%d AND uVirAddr=%u AND byRecType != 0 AND wLogProb= %d\t\t\t\t\t\t\t\t\t\t\t "
                                  "  AND wGrpCid = %d",
                                  s.group, unit.uVirAddr, s.logType, s.grpCid)) != 0)
            continue;
        SCLogPoint p = MakeSCLogPoint(def.uVirAddr, def.wGrpCid, def.wLogGrp, def.wLogProb, def.byLogType, def.wCid, def.wVid);
        // Only the low 16 bits of the row's id are kept: 65541 becomes 5.
        p.hist_index = static_cast<int16_t>(def.UniqueId & 0xFFFF);
        points.push_back(p);
    }
    // The row is read again before the worker starts, and without it nothing is launched.
    if (ReadByTail("VNETCNF", 0, &key, sizeof key, &net, sizeof net, 5, netTail) == 0)
        SCLogCollectionHandler::Launch(m_hWnd, points, m_host, 0);
    return true;
}

// Works on the one unit chosen in the network list, whatever is checked in the tree. Command 1
// claims the job, and a refusal means that it is busy.
void CLogCollectionDlg::Upload() {
    CComboBox* list = static_cast<CComboBox*>(GetDlgItem(IDC_LC_NETWORK));
    const int sel = list->GetCurSel();
    if (sel == CB_ERR) return;
    const auto* entry = static_cast<const UnitCollectRequest*>(list->GetItemDataPtr(sel));
    if (!entry) return;
    const UnitCollectRequest unit = *entry;
    const bool sc = Family() == kFamilySC;
    if (sc && IsVirtualAddressForZSM463(&unit.uVirAddr)) {
        DisplaySM463BlockMessageBox();
        return;
    }
    if (!m_job->JobCommand(1, unit)) {
        ShowBusy();
        return;
    }
    if (!OpenJobProgress(unit)) return;
    m_address = unit.uVirAddr;
    // Progress tells an upload from a collection by this id, and refreshes the unit in the tree
    // after a finished upload.
    m_timer = kUploadTimer;
    SetTimer(kUploadTimer, sc ? 100 : 250, nullptr);
    SetLogCollectionOn("");
    m_progress->SetStep(1);
    m_progress->SetWindowText((Text(138) + " " + FormatVirtualAddress(unit.uVirAddr)).c_str());
    Progress(0);
}

// Returns true when the message was shown, which lets Progress leave out the tree refresh after a
// failed connection.
bool CLogCollectionDlg::ShowConnectionError() {
    if (!CMainFrame::TakeConnectionFailed()) return false;
    MessageBox(Text(1062).c_str(), Text(IDS_ERROR).c_str(), MB_ICONSTOP | MB_TOPMOST);
    return true;
}

void CLogCollectionDlg::OnTimer(UINT_PTR id) { Progress(id); }

// Brings the job's state to the screen and acts on its end. The id is that of the timer, or 0 when
// Collect or Upload calls it right after the start to show the first text without waiting for a
// tick.
void CLogCollectionDlg::Progress(UINT_PTR id) {
    // No text has this number, so the first line is written in any case.
    if (id == 0) m_lastText = -1;
    int32_t state = 0;
    uint16_t done = 0, total = 0, number = 0;
    char text[40] = {};
    m_job->GetJobStatus(state, done, total, number, text);
    const bool sc = Family() == kFamilySC;
    // Indexed by the job state: 0 gives text 139, 3 gives 141 and 5 gives 152. The range test
    // further down keeps states outside 0 to 5 away from it.
    static const int kTexts[] = {139, 140, 142, 141, 143, 152};
    const UINT_PTR timer = id == 0 ? m_timer : id;
    if (state == 6 || state == 7) {
        // A unit the user stopped may still report itself finished: the
        // units after it wait for the next Collect all the same.
        const bool stopped = m_progress && m_progress->Cancelled();
        // EndProgress deletes the progress window, so the Cancelled mark has to be read before it.
        EndProgress();
        // Collect may start a timer with this same id for the next unit. Stopping the timer after
        // that call would kill the new one.
        KillTimer(timer);
        if (state == 6) {
            if (!m_pending.empty() && !stopped) Collect();
            if (timer == kUploadTimer) {
                if (!ShowConnectionError()) m_tree.RefreshUnit(m_address);
            }
        } else {
            ShowConnectionError();
        }
    } else if (m_progress && state >= 0 && state <= 5) {
        // These states carry a count and a total from the job. State 3 moves the bar as well, but
        // may take its numbers from elsewhere first.
        if (state == 2 || state == 5) {
            m_progress->SetRange(0, total);
            m_progress->SendDlgItemMessage(IDC_PROGRESS_BAR, PBM_SETPOS, done, 0);
        }
        if (state == 3) {
            // A system manager's worker reports its progress through TESK.INI.
            if (sc) {
                const char* ini = TeskIniFile();
                total = static_cast<uint16_t>(GetPrivateProfileInt("ZRSC_LOG_FLAG", "SC_TOTAL_NUMBER", 0, ini));
                done = static_cast<uint16_t>(GetPrivateProfileInt("ZRSC_LOG_FLAG", "SC_LOG_CURRENTPOS", 0, ini));
                number = static_cast<uint16_t>(GetPrivateProfileInt("ZRSC_LOG_FLAG", "SC_LOG_PROBE", 0, ini));
            }
            m_progress->SetRange(0, total);
            m_progress->SendDlgItemMessage(IDC_PROGRESS_BAR, PBM_SETPOS, done, 0);
        }
        const int textId = kTexts[state];
        const bool numbered = state == 3 && number != 0;
        // The lines are rewritten only when the text changes or when numbers in it may have moved,
        // so an unchanged state does not repaint at every tick.
        if (textId != m_lastText || state == 5 || numbered) {
            m_lastText = textId;
            std::string first = Text(textId);
            std::string second = text;
            if (numbered) {
                if (sc) {
                    const int group = static_cast<int>(GetPrivateProfileInt("ZRSC_LOG_FLAG", "SC_LOG_GROUP", 0, TeskIniFile()));
                    first = CollectingLine(first, group, number);
                    // A page start time, where there is one, takes the place of the job's own
                    // second line.
                    const std::string start = SCPageStartText();
                    if (!start.empty()) second = start;
                } else {
                    // The job packs two values into one number: 24 gives 24 / 10 + 1 = 3 for the
                    // group and 24 % 10 = 4 for the point.
                    first = CollectingLine(first, number / 10 + 1, number % 10);
                }
            }
            m_progress->SetLines(first.c_str(), second.c_str());
        }
    }
    if (CallBackRoute(RouteChannel(m_address)) && UseCallBack() != 0 && (state == 6 || state == 7))
        ::PostMessage(m_schedule->GetSafeHwnd(), WM_ZR2_COLLECT_REQUEST, 0, MAKELONG(0, 2702));
    UpdateButtons();
}

LRESULT CLogCollectionDlg::OnStop(WPARAM, LPARAM) {
    // The button is disabled first, so one stop is not asked for twice while the work winds down.
    if (m_progress) m_progress->EnableStop(false);
    // For this family the job is told to stop and reports the end itself; no state is set here.
    // The other family is stopped according to what is running: an upload, a collection or a
    // deletion.
    if (Family() == kFamilySM) {
        const UnitCollectRequest none{};
        m_job->JobCommand(2, none);
        return 0;
    }
    if (m_job->JobOperation() == 3) {
        StopSCUpload(1);
    } else if (m_job->CollectionStep() == 25) {
        StopSCManualLogCollection(1);
    } else if (m_deleting) {
        m_deleting = 0;
        EndProgress();
    }
    // With state 7 the next timer tick closes the progress window. Progress does not go on to the
    // next pending unit in that state.
    m_job->SetJobState(7);
    return 0;
}

LRESULT CLogCollectionDlg::OnSCDone(WPARAM wParam, LPARAM lParam) {
    // The job is released before state 6 is set, because Progress answers that state by collecting
    // the next unit, and this has to claim the job again.
    m_job->RunJobOperation(0);
    m_job->RunJobOperation(16);
    if (wParam == 1) {
        m_job->SetJobState(6);
    } else if (wParam == 0 && lParam == 2) {
        // The state is set before the message box opens. The box runs its own message loop, so the
        // timer can already end the progress window behind it.
        m_job->SetJobState(7);
        MessageBox((Text(IDS_COLLECT_ERROR) + "\n\n" + Text(IDS_TRY_AGAIN) + "\n\n").c_str(), Text(IDS_ERROR).c_str(),
                   MB_ICONQUESTION | MB_SYSTEMMODAL | MB_TOPMOST);
    }
    return 0;
}

LRESULT CLogCollectionDlg::OnCollectRequest(WPARAM, LPARAM lParam) {
    // Acts on code 2066 alone, and only during a manual collection.
    if (HIWORD(lParam) == 2066 && m_schedule->ManualCollection()) {
        // Makes the next Collect send the unit with call-back 0. Without it the retry would ask
        // for the call-back again.
        m_skipCallBackOnce = 1;
        m_job->RunJobOperation(0);
        Collect();
    }
    return 0;
}

void CLogCollectionDlg::OnDestroy() {
    // The timers go first, so no tick reaches Progress while the windows and entries are taken
    // down.
    KillTimer(kUploadTimer);
    KillTimer(kCollectTimer);
    EndProgress();
    CDialog::OnDestroy();
    // From here on OnTreeSelChanged ignores the tree, whose items go away while the list below
    // loses its entries.
    m_tree.SetClosing(1);
    if (CComboBox* list = static_cast<CComboBox*>(GetDlgItem(IDC_LC_NETWORK))) {
        // A dialog gets WM_DESTROY before its controls are destroyed, so the combo box can still
        // be asked for its entries. They were allocated in FillNetworkList; emptying the list
        // afterwards leaves no pointer to freed memory in it.
        for (int i = 0, n = list->GetCount(); i < n; ++i) delete static_cast<UnitCollectRequest*>(list->GetItemDataPtr(i));
        list->ResetContent();
    }
    WritePrivateProfileString("ZR2LOGC", "szFrontend", "", TeskIniFile());
}

// ---------------------------------------------------------------- collection mode

void CLogCollectionDlg::ChangeMode(bool manual) {
    // Operation 31 claims the job for the change and 32 gives it back, whether or not
    // SetCollectMode succeeded. A refusal leaves the modes as they were.
    if (!m_job->RunJobOperation(31)) {
        ShowTextMessage(136);
        UpdateButtons();
        return;
    }
    m_tree.SetGroupLevel(1);
    SetCollectMode(manual);
    m_job->RunJobOperation(32);
    UpdateButtons();
}

// Changes the mode of the checked units one after another, each with its own progress window. The
// first failure ends the loop; units already done keep their new mode.
bool CLogCollectionDlg::SetCollectMode(bool manual) {
    std::vector<LogTreeNode> units;
    m_tree.CollectUnits(units, true);
    for (const LogTreeNode& u : units) {
        const UnitCollectRequest* entry = FindNetworkEntry(u.key);
        m_tree.SetGroupLevel(1);
        GroupSelectionList selection;
        // A unit that is missing from the network list, or for which the tree reports no
        // selection, is passed over without opening a window. The second argument depends on the
        // wanted mode: 0 for manual, 1 for automatic.
        if (!entry || !m_tree.CollectSelection(u.key, manual ? 0 : 1, selection)) continue;
        if (!MakeProgress()) {
            ShowTextMessage(IDS_NO_MEMORY);
            return false;
        }
        m_progress->SetWindowText(Text(137).c_str());
        const bool ok =
            ::SetCollectMode(Family(), *entry, selection, manual, m_schedule->GetSafeHwnd(), m_progress.get());
        if (!ok) {
            EndProgress();
            return false;
        }
        // The marks in the tree change after the store has accepted the mode, so the tree does not
        // show a mode that was not set.
        m_tree.RefreshModeMarks(u.key, manual, selection);
        EndProgress();
    }
    return true;
}

// ---------------------------------------------------------------- food safety

void CLogCollectionDlg::FoodSafety() {
    CWnd* box = GetDlgItem(IDC_LC_FOODSAFETY);
    // Read once at the start: all points of this run get the same value, even though messages are
    // handled in between.
    const bool on = IsDlgButtonChecked(IDC_LC_FOODSAFETY) == BST_CHECKED;
    std::vector<LogTreeNode> units;
    m_tree.CollectUnits(units, true);
    for (const LogTreeNode& u : units) {
        // PumpWaitingMessages below lets clicks through, and a click on the box would start a
        // second run inside this one. It is enabled again after the last unit.
        box->EnableWindow(FALSE);
        HTREEITEM unit = m_tree.FindUnitItem(u.key, true);
        // A unit the network configuration does not know is left as it is.
        if (!FindNetworkEntry(u.key) || !unit) continue;
        // A unit's groups and points are put into the tree when it is expanded. Without this, a
        // unit that was never opened would have no points to walk through and would be left
        // unmarked.
        if (LogTreeNode* n = m_tree.Node(unit); n && !n->loaded) m_tree.ExpandUnit(unit, true);
        for (HTREEITEM g = m_tree.GetChildItem(unit); g; g = m_tree.GetNextSiblingItem(g)) {
            const LogTreeNode* gn = m_tree.Node(g);
            for (HTREEITEM p = m_tree.GetChildItem(g); p; p = m_tree.GetNextSiblingItem(p)) {
                LogTreeNode* pn = m_tree.Node(p);
                if (!pn || !gn || m_tree.CheckState(p) != CLogSelList::kChecked) continue;
                const int probe = ProbeFromPointText(pn->text);
                // Text and type of the node follow only when the change was stored. Marked points
                // have '~' in front and log type 0, the others a blank and log type 1.
                if (::SetFoodSafety(u.key, gn->Group(), static_cast<uint16_t>(probe), on)) {
                    pn->logType = on ? 0 : 1;
                    if (!pn->text.empty()) pn->text[0] = on ? '~' : ' ';
                }
                PumpWaitingMessages();
                RECT rc{};
                // Just the row of this point is repainted, not the whole tree. An item without a
                // visible rectangle is left out.
                if (m_tree.GetItemRect(p, &rc, FALSE)) m_tree.InvalidateRect(&rc, FALSE);
            }
        }
        RECT rc{};
        if (m_tree.GetItemRect(unit, &rc, FALSE)) m_tree.InvalidateRect(&rc, FALSE);
    }
    box->EnableWindow(TRUE);
}

// ---------------------------------------------------------------- deleting logs

void CLogCollectionDlg::Delete() {
    DBCleanUp cleanUp(m_job);
    const bool sc = Family() == kFamilySC;
    // The clean-up object gets a window of its own for this family, created without a parent, size
    // or title, and destroyed after the loop.
    if (!sc) cleanUp.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr);
    std::vector<LogTreeNode> units;
    m_tree.CollectUnits(units, true);
    while (!units.empty()) {
        // Copied, because pop_back destroys the element in the list.
        const LogTreeNode u = units.back();
        units.pop_back();
        // A unit without a network entry is skipped: no other unit's address
        // stands in for it.
        const UnitCollectRequest* entry = FindNetworkEntry(u.key);
        if (!entry || u.key == 0) continue;
        const std::string label = FormatVirtualAddress(u.key) + " - " + NarrowText(entry->szName, 33);
        GroupSelectionList selection;
        m_tree.CollectSelection(u.key, 2, selection);
        std::string question, title;
        if (sc) {
            question = Text(146) + "\n\n" + label;
            title = Text(1060);
        } else {
            // Cancel in the first question keeps the unit.
            if (MessageBox(Text(146).c_str(), Text(IDS_INFORMATION).c_str(), MB_OKCANCEL | MB_ICONSTOP) != IDOK) continue;
            question = Text(153) + "\n\n" + label;
            title = Text(IDS_APP_NAME);
        }
        // The system-manager family is asked once, the other a second time with the unit's address
        // and name. A Cancel here keeps this unit and goes on to the next.
        if (MessageBox(question.c_str(), title.c_str(), MB_OKCANCEL | MB_ICONSTOP) == IDOK) {
            if (!sc) {
                std::vector<std::pair<uint16_t, uint8_t>> groups;
                for (const GroupSelection& g : selection) groups.emplace_back(g.group, g.logType);
                cleanUp.DeleteUnitLogs(u.key, groups);
            } else {
                // Automatic collection is cancelled before the logs of the unit are deleted.
                SCCancelAutoCollect(1);
                // The deletion also goes on when the window cannot be made; the null pointer is
                // then passed along.
                if (MakeProgress()) {
                    m_progress->SetWindowText((Text(147) + " " + FormatVirtualAddress(u.key)).c_str());
                    m_progress->SetLines(Text(IDS_INITIALIZING).c_str(), nullptr);
                    m_progress->SetRange(0, static_cast<int>(selection.size()));
                    m_progress->SetStep(1);
                    m_progress->SetLines(Text(148).c_str(), nullptr);
                }
                DeleteSystemManagerLogs(u.key);
                // DeleteSystemManagerLogs sets this mark and can return early, so it is cleared
                // here for all its ways out. OnStop uses it to recognise a running deletion.
                m_deleting = 0;
            }
            EndProgress();
        }
    }
    if (cleanUp.GetSafeHwnd()) cleanUp.DestroyWindow();
    // The tree is built anew from the database even when every question was cancelled. Checks and
    // opened units are lost by this.
    m_tree.DeleteAll();
    m_tree.FillUnits();
    UpdateButtons();
}

// Translates the checks in the tree into a list of what to delete. A fully checked unit is passed
// as whole with an empty list. Otherwise, with group 1 checked, points 1 and 3 of group 2 checked
// and group 3 unchecked, the list holds two entries: group 1 as whole and group 2 with the points
// 1 and 3.
void CLogCollectionDlg::DeleteSystemManagerLogs(uint32_t address) {
    m_deleting = 1;
    HTREEITEM unit = m_tree.FindUnitItem(address, true);
    if (!unit) return;
    // The groups and points exist as tree items only after the unit was expanded, and the loops
    // below read their checks.
    if (LogTreeNode* n = m_tree.Node(unit); n && !n->loaded) m_tree.ExpandUnit(unit, true);
    const bool whole = m_tree.CheckState(unit) == CLogSelList::kChecked;
    std::vector<SCDeleteGroup> groups;
    if (!whole) {
        for (HTREEITEM g = m_tree.GetChildItem(unit); g; g = m_tree.GetNextSiblingItem(g)) {
            const LogTreeNode* gn = m_tree.Node(g);
            if (!gn) continue;
            SCDeleteGroup d;
            d.group = gn->Group();
            const int state = m_tree.CheckState(g);
            if (state == CLogSelList::kChecked) {
                d.whole = true;
                // Looked for in the group's label, and only for groups that are deleted as a
                // whole.
                d.ownGroup = gn->text.find("SC617") != std::string::npos || gn->text.find("CS617") != std::string::npos ||
                             gn->text.find("SC717") != std::string::npos;
            } else if (state == CLogSelList::kPartly) {
                for (HTREEITEM p = m_tree.GetChildItem(g); p; p = m_tree.GetNextSiblingItem(p))
                    if (m_tree.CheckState(p) == CLogSelList::kChecked)
                        if (const LogTreeNode* pn = m_tree.Node(p))
                            d.probes.push_back(static_cast<uint16_t>(ProbeFromPointText(pn->text)));
            } else {
                // A group with nothing checked must not enter the list at all.
                continue;
            }
            groups.push_back(std::move(d));
        }
    }
    ::DeleteSystemManagerLogs(address, whole, groups, m_progress.get());
}
