/*
 * Runs the main frame: it builds the picture view, the value collector and the button bar, and
 * turns bar buttons into actions on the picture. Buttons send their commands to the frame, and one
 * rule table decides which are enabled, from the edit state, zoom, log-off and live-value flags.
 * Actions that need live values stopped work in two steps: the frame notes a pending action and
 * posts a stop request, and the collector's answering message carries the action on. While an
 * action is pending, the commands in the table are refused. The picture object is shared by
 * pointer with the view and the collector, so it must be detached from both before it is freed.
 */
#include "MainFrm.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "ArchiveExport.h"
#include "ArchiveImport.h"
#include "Helpers.h"
#include "PictureBitmaps.h"
#include "SetpointDlg.h"
#include "ServiceMessage.h"
#include "Toolbox.h"
#include "ZR32.h"
#include "ZRCommon.h"
#include "ZRTexts.h"

namespace {

const UINT kDisconnectTimer = 2;
// Put into a search key before a walk over the selected objects, and compared with the result to
// tell whether a real unit was found.
const char kAllUnits[] = "255:255";

int IniInt(const char* section, const char* key, int def) {
    return static_cast<int>(GetPrivateProfileInt(section, key, def, TeskIniFile()));
}

std::string IniText(const char* section, const char* key) {
    // A missing entry gives an empty string, and a longer one is cut at 260 characters.
    char buf[261] = {};
    GetPrivateProfileString(section, key, "", buf, sizeof buf, TeskIniFile());
    return buf;
}

}  // namespace

void VuvudSettings::Read() {
    viewMode = IniInt("Vuvud", "ViewMode", 0);
    // Out-of-range zoom values move to the nearest end: 0 becomes 1 and 900 becomes 500.
    zoomGrade = std::clamp(IniInt("Vuvud", "ZoomGrade", 25), 1, 500);
    updateInterval = IniInt("Vuvud", "ParmUpdateInterval", 1);
    if (updateInterval < 1) updateInterval = 1;
    // Too large an interval falls back to 30, not to the upper end: 500 stays 500, but 501 becomes
    // 30.
    if (updateInterval > 500) updateInterval = 30;
    pictureDir = IniText("Install", "ZRPictureDir");
    symbolDir = IniText("Install", "ZRSymbolDir");
}

int ReadDisconnectMode() { return IniInt("Vuvud", "DisConnectMode", 0); }

// ---- the dialog bar ----

BOOL CVuvudBar::CreateBar(CWnd* frame, UINT templateId) {
    m_nTemplate = templateId;
    if (!CDialog::Create(templateId, frame)) return FALSE;
    // The bar carries its template number as its own control id, so it can be found among the
    // frame's children by that number.
    SetDlgCtrlID(static_cast<int>(templateId));
    return TRUE;
}

BOOL CVuvudBar::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED && GetParent()) {
        // The click is sent on to the frame, where the message map handles it like a menu command.
        // SendMessage returns only after the frame's handler has finished.
        GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(LOWORD(wParam), 0), lParam);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

// ---- the frame ----

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_WM_SIZE()
    ON_WM_SYSCOMMAND()
    ON_WM_GETMINMAXINFO()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_ACTIVATE()
    ON_MESSAGE(WM_VUVUD_BUILD, OnBuild)
    ON_MESSAGE(WM_VUVUD_EXPORT, OnExport)
    ON_MESSAGE(WM_VUVUD_IMPORT, OnImport)
    ON_MESSAGE(WM_COLLECT_STARTED, OnCollectStarted)
    ON_MESSAGE(WM_COLLECT_STOPPED, OnCollectStopped)
    ON_COMMAND(11, OnEditBrowse)
    ON_COMMAND(13, OnDeleteObject)
    ON_COMMAND(16, OnNormalFit)
    ON_COMMAND(20, OnZoom)
    ON_COMMAND_RANGE(8, 8, OnViewerAction)
    ON_COMMAND_RANGE(19, 19, OnViewerAction)
    ON_COMMAND_RANGE(21, 21, OnViewerAction)
    ON_COMMAND_RANGE(23, 23, OnViewerAction)
    ON_COMMAND(57348, OnGuides)
    ON_COMMAND(10, OnLoadPicture)
    ON_COMMAND(84, OnPrint)
    ON_MESSAGE(WM_VUVUD_SHOW_PICTURE, OnShowPicture)
    ON_MESSAGE(WM_VUVUD_FOLLOW_LINK, OnFollowLink)
    ON_MESSAGE(WM_SVC_FIND, OnSvcFind)
    ON_MESSAGE(WM_SVC_END, OnSvcEnd)
    ON_MESSAGE(WM_SVC_ANSWER, OnSvcAnswer)
    ON_COMMAND(2, OnCloseCommand)
    ON_COMMAND(12, OnBack)
    ON_COMMAND(14, OnTest)
    ON_COMMAND(15, OnSave)
    ON_COMMAND(22, OnLogOff)
    ON_COMMAND(57347, OnEditObject)
    ON_COMMAND(57349, OnNewObject)
    ON_UPDATE_COMMAND_UI(57347, OnUpdateObjectCommand)
    ON_UPDATE_COMMAND_UI_RANGE(2, 23, OnUpdateCommand)
    ON_UPDATE_COMMAND_UI_RANGE(83, 87, OnUpdateCommand)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() {
    m_nDisconnectMode = ReadDisconnectMode();
    LoadTitles();
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::LoadTitles() {
    // The order follows the frame mode: mode 1 uses the first title and mode 4 the last. The
    // export and import handlers pick entries 2 and 3 directly, so a reordering must change them
    // too.
    const int ids[4] = {59, 60, 98, 99};
    for (int i = 0; i < 4; ++i) m_titles[i] = VuvudText(ids[i]);
}

// A frame of a class of its own is bound after its creation: the titles
// are loaded by the constructor too.
int CMainFrame::OnCreate(LPCREATESTRUCT cs) {
    LoadTitles();
    return CFrameWnd::OnCreate(cs);
}

void CMainFrame::OnDestroy() {
    if (m_pToolbox) m_pToolbox->DestroyWindow();
    if (m_pPicture) m_pPicture->DeleteAllViews(1);
    // View and collector lose their pointers to the picture before it is freed below; otherwise a
    // late message to either could reach a deleted object. The picture's views are removed first,
    // while the view window still exists.
    m_view.SetObjectLibrary(nullptr);
    m_collector.m_pZrcObj = nullptr;
    if (m_collector.m_hWnd) m_collector.DestroyWindow();
    m_pPicture.reset();
    CFrameWnd::OnDestroy();
}

// Builds the working window in a fixed order: child windows, settings, picture, then the bar. The
// picture needs the view's address and the symbol folder from the settings, and the texts and
// sizes at the end need the bar.
LRESULT CMainFrame::OnBuild(WPARAM, LPARAM) {
    m_nEditState = m_nMode == 1 ? kEditEdit : kEditView;
    m_collector.m_pFrame = this;
    m_collector.m_pView = &m_view;
    // Collector and view start with no size. The view gets its place from the OnSize call further
    // down, while the collector stays an invisible window that only receives messages.
    const bool collector = m_collector.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD, 0, 0, 0, 0, m_hWnd, nullptr);
    const bool view = m_view.CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                                             static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH))),
                                      "", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, m_hWnd,
                                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(0xE900)));
    if (!collector || !view) {
        // The close is posted, not sent, so this handler returns before the frame is destroyed.
        PostMessage(WM_CLOSE);
        return 0;
    }
    m_settings.Read();
    m_pPicture = std::make_unique<CZrcObject>(&m_view);
    m_view.SetFrame(this);
    m_view.SetObjectLibrary(m_pPicture.get());
    m_collector.m_pZrcObj = m_pPicture.get();
    // The callback captures the frame; the view is a member of the frame and so cannot outlive it.
    m_view.m_faultReport = [this](const std::string& text) { m_collector.SendSystemEvent(text); };
    m_pPicture->SetSymbolPath(m_settings.symbolDir.c_str());
    m_pPicture->SetBoolText(VuvudText(88).c_str(), VuvudText(89).c_str());
    m_pPicture->ActivateToolTip(1);
    const UINT bar = m_nMode == 1 ? 103 : 132;
    if (!m_bar.CreateBar(this, bar)) return 0;
    // Must be set before the calls below, because SetBarText, OnSize and UpdateBar do nothing
    // while it is false.
    m_bBarBuilt = true;
    ZRShowDlgTxtTaskName("VUVUD", static_cast<int>(bar), m_bar.m_hWnd);
    m_bar.ShowWindow(SW_HIDE);
    // Text 10 goes with view mode 0 and text 9 with the other mode; OnNormalFit and OnSetFocus
    // follow the same pairing.
    SetBarText(16, m_settings.viewMode == 0 ? 10 : 9);
    if (m_nMode == 1) {
        SetBarText(14, 6);
        SetBarText(11, 3);
    } else {
        SetBarText(22, 18);
        SetBarText(20, 14);
    }
    CRect client;
    GetClientRect(&client);
    // Called directly to lay out the bar and the view, since any size message that came before the
    // bar existed left them unplaced.
    OnSize(0, client.Width(), client.Height());
    SetFrameTitle();
    UpdateBar();
    if (m_bPictureDialogs) BuildPictureDialogs();
    return 0;
}

LRESULT CMainFrame::OnExport(WPARAM, LPARAM) {
    ::SetWindowText(m_hWnd, m_titles[2].c_str());
    CExportObjectsDlg dlg(this);
    dlg.DoModal();
    // In this mode the frame serves only as the dialog's owner, so it closes as soon as the dialog
    // ends, whatever its result.
    PostMessage(WM_CLOSE);
    return 0;
}

LRESULT CMainFrame::OnImport(WPARAM, LPARAM) {
    ::SetWindowText(m_hWnd, m_titles[3].c_str());
    CImportObjectsDlg dlg(this);
    dlg.DoModal();
    PostMessage(WM_CLOSE);
    return 0;
}

LRESULT CMainFrame::OnCollectStarted(WPARAM, LPARAM) {
    m_bLiveValues = true;
    // The answer to a start request; a stop asked for meanwhile stays asked.
    if (m_nPendingAction == 4) {
        m_nPendingAction = 0;
        if (m_bBarBuilt) m_bar.EnableWindow(TRUE);
    }
    // Each new start of live values begins the idle count afresh. The timer ticks once a minute,
    // so the count is in minutes.
    m_nDisconnectCount = 0;
    SetTimer(kDisconnectTimer, 60000);
    UpdateBar();
    return 0;
}

LRESULT CMainFrame::OnCollectStopped(WPARAM, LPARAM) {
    // Only the setpoint change, action 8, is handled here; each other stop goes to the separate
    // handler.
    if (m_nPendingAction != 8) return OnCollectStoppedAction();
    m_bLiveValues = false;
    ::KillTimer(m_hWnd, kDisconnectTimer);
    if (m_nPendingAction == 8) {
        // The setpoint change: the dialog runs while live values are stopped,
        // then they start again.
        m_nPendingAction = 0;
        m_collector.m_nStopReason = 8;
        Save_New_Buffer_Time(m_nPicture);
        if (m_bBarBuilt) m_bar.EnableWindow(TRUE);
        CWnd* main = AfxGetMainWnd();
        CChangeSetpointDlg dlg(m_pPicture.get(), &m_view, main ? main : this);
        dlg.DoModal();
        // Action 4 marks the restart as pending. The bar stays disabled until OnCollectStarted
        // sees this value, clears it and enables the bar again; a collector that never answers
        // would leave the bar locked.
        m_nPendingAction = 4;
        if (m_bBarBuilt) m_bar.EnableWindow(FALSE);
        if (m_collector.m_hWnd) m_collector.PostMessage(WM_COLLECT_START, reinterpret_cast<WPARAM>(m_hWnd));
    }
    UpdateBar();
    return 0;
}

int CMainFrame::DisconnectMinutes() const {
    if (m_nDisconnectMode <= 0) return 0;
    // Each mode doubles the time: mode 1 gives 15 minutes, mode 2 gives 30 and mode 3 gives 60.
    // Mode 0 or below means no automatic disconnection.
    return static_cast<int>(15.0 * std::pow(2.0, m_nDisconnectMode - 1));
}

void CMainFrame::OnTimer(UINT_PTR id) {
    if (id != kDisconnectTimer || m_nDisconnectMode <= 0) return;
    // Testing for equality posts the close command once; with a greater-or-equal test it would be
    // posted again every minute until the frame is gone.
    if (++m_nDisconnectCount == DisconnectMinutes()) PostMessage(WM_COMMAND, 2);
}

void CMainFrame::OnSize(UINT type, int cx, int cy) {
    CFrameWnd::OnSize(type, cx, cy);
    if (!m_bBarBuilt) return;
    CRect bar;
    ::GetWindowRect(m_bar.m_hWnd, &bar);
    // The bar keeps its height at the bottom edge and the view takes the rest: with a client
    // height of 500 and a bar of 40, both the bar's top and the view's height are 460. A frame
    // lower than the bar gives the view a height of 0 instead of a negative one.
    m_bar.MoveWindow(0, cy - bar.Height(), cx, bar.Height());
    if (m_view.m_hWnd) m_view.MoveWindow(0, 0, cx, std::max(0, cy - bar.Height()));
}

void CMainFrame::OnSysCommand(UINT id, LPARAM lParam) {
    // Windows uses the low four bits of the command internally, so they are masked off before the
    // comparison.
    if ((id & 0xFFF0) != SC_CLOSE) {
        CFrameWnd::DefWindowProc(WM_SYSCOMMAND, id, lParam);
        return;
    }
    // The box has no owner window, so the frame stays active and a second close request can arrive
    // while it is open. The flag drops that request instead of stacking boxes.
    if (m_bCloseBoxOpen) return;
    m_bCloseBoxOpen = true;
    char title[256] = {};
    ::GetWindowText(m_hWnd, title, sizeof title);
    CString trimmed(title);
    // SetFrameTitle ends the title with two spaces, which would show up inside the message.
    trimmed.Trim();
    char text[600];
    std::snprintf(text, sizeof text, VuvudText(4).c_str(), trimmed.GetString());
    ::MessageBox(nullptr, text, VuvudText(5).c_str(), MB_OK);
    m_bCloseBoxOpen = false;
}

void CMainFrame::OnGetMinMaxInfo(MINMAXINFO* info) {
    // Windows asks for these limits already while the frame is being created, before there is a
    // bar to measure.
    if (!m_bBarBuilt) return;
    // The right-most control of the bar, 10 pixels beyond it.
    int right = 0;
    for (HWND c = ::GetWindow(m_bar.m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        CRect r;
        ::GetWindowRect(c, &r);
        POINT p{r.right, r.top};
        ::ScreenToClient(m_bar.m_hWnd, &p);
        right = std::max(right, static_cast<int>(p.x));
    }
    CRect want(0, 0, right + 10, 200);
    // Turns the client width needed by the buttons into a window width with the borders; only the
    // width is used, as the least height is fixed.
    AdjustWindowRect(&want, static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE)), FALSE);
    info->ptMinTrackSize.x = want.Width();
    info->ptMinTrackSize.y = 200;
}

void CMainFrame::SetBarText(int id, int textId) {
    if (m_bBarBuilt) ::SetDlgItemText(m_bar.m_hWnd, id, VuvudText(textId).c_str());
}

void CMainFrame::SetFrameTitle() {
    // The mode picks the title one place below it, and a mode outside 1 to 4 starts with an empty
    // title. Picture name and title are added only when present, as in "Title - name , text".
    std::string title = m_nMode >= 1 && m_nMode <= 4 ? m_titles[m_nMode == 1 ? 0 : m_nMode == 2 ? 1 : m_nMode - 1] : "";
    if (!m_pictureName.empty()) title += " - " + m_pictureName;
    if (!m_pictureTitle.empty()) title += " , " + m_pictureTitle;
    title += "  ";
    ::SetWindowText(m_hWnd, title.c_str());
}

// Tells whether the selection holds an object that belongs to a real unit. The key is both input
// and output: it starts with the all-units address and comes back with the address of the object
// found.
bool CMainFrame::SelectedUnitObject() {
    if (!m_pPicture) return false;
    APPLKEY key{};
    m_pPicture->GetNextParmCoord(&key, 0);  // rewind
    std::strcpy(key.szSysAdr, kAllUnits);
    const bool found = m_pPicture->GetNextParmCoord(&key, ZRCNEXT_SELECTED) != 0;
    // Leaves the walk rewound, so the next caller does not go on from the place reached here.
    APPLKEY rewind{};
    m_pPicture->GetNextParmCoord(&rewind, 0);
    // Seven characters cover the whole all-units address, so an object that carries this address
    // itself does not count as belonging to a unit.
    return found && std::strncmp(key.szSysAdr, kAllUnits, 7) != 0;
}

// The single source of the enable rules, used both by the command updates and by UpdateBar. An id
// without a row is enabled, so a new command that needs a condition must get a row here.
bool CMainFrame::IsCommandEnabled(UINT id) {
    // A pending stop or start locks everything, since a second action would overwrite the one
    // waiting for its answer.
    if (m_nPendingAction != 0) return false;
    const bool pick = m_bZoomPick, off = m_bLoggedOff;
    auto placed = [&] { return m_pPicture && !m_pPicture->IsEmpty(); };
    auto selectedOne = [&] { return m_pPicture && m_pPicture->GetSelParmCoordCount(kAllUnits) == 1; };
    struct Row {
        UINT id;
        std::function<bool()> enabled;
    };
    const int deviceType = IniInt("Vuvud", "DeviceType", 0);
    // The conditions are functions so that only the matching row runs; the authorization checks
    // and the walk over the selection are not carried out for the other ids.
    const Row rows[] = {
        {2, [&] { return !(pick || off || (m_nEditState == kEditBrowse && m_bLiveValues)); }},
        {8, [&] { return !pick && !off && SelectedUnitObject(); }},
        {21, [&] { return !pick && !off && SelectedUnitObject(); }},
        {19, [&] { return AutoFunktionsAutCheck(30) == 0 && !pick && !off && SelectedUnitObject(); }},
        {23, [&] { return AutoFunktionsAutCheck(0) == 0 && !pick && !off && SelectedUnitObject(); }},
        {10, [&] { return m_nEditState == kEditEdit; }},
        {15, [&] { return m_nEditState == kEditEdit; }},
        {11, [&] { return !m_bLiveValues; }},
        {12, [&] { return (deviceType == 0 || deviceType == 1) && !pick && !m_BackList.empty() && m_bLiveValues; }},
        {13, [&] { return m_nEditState == kEditEdit && selectedOne(); }},
        {14, [&] { return m_nEditState == kEditBrowse && (placed() || m_bLiveValues); }},
        {16, [&] { return m_nEditState != kEditEdit && !pick && !off && !m_bZoomActive; }},
        {20, [&] { return !pick; }},
        {22, [&] { return !pick; }},
        {83, [] { return false; }},
        {87, [] { return false; }},
    };
    for (const Row& row : rows)
        if (row.id == id) return row.enabled();
    return true;
}

void CMainFrame::OnUpdateCommand(CCmdUI* ui) { ui->Enable(IsCommandEnabled(ui->m_nID)); }

void CMainFrame::UpdateBar() {
    if (!m_bBarBuilt) return;
    for (HWND c = ::GetWindow(m_bar.m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        const UINT id = static_cast<UINT>(::GetDlgCtrlID(c));
        // The id ranges match the update entries of the message map; controls outside them keep
        // their state. Call this after changing any flag the rules read, because the buttons do
        // not follow by themselves.
        if ((id >= 2 && id <= 23) || (id >= 83 && id <= 87)) ::EnableWindow(c, IsCommandEnabled(id));
    }
}

// Switches between browsing and editing. In the plain viewing state neither branch applies, and
// the call only repaints and refreshes the buttons.
void CMainFrame::OnEditBrowse() {
    if (m_nEditState == kEditBrowse) {
        m_nEditState = kEditEdit;
        if (m_pToolbox) m_pToolbox->ShowWindow(SW_SHOWNOACTIVATE);
        SetBarText(11, 3);
        if (m_pPicture) m_pPicture->SetMoveParmView(1);
        // Editing takes place in view mode 0. The call flips mode 1 back and also stores the new
        // mode in the INI file.
        if (m_settings.viewMode == 1) OnNormalFit();
        // An application picture is not edited: back to the picture it was opened from.
        if (m_nPicture < 0) OnBack();
    } else if (m_nEditState == kEditEdit) {
        m_nEditState = kEditBrowse;
        if (m_pToolbox) m_pToolbox->ShowWindow(SW_HIDE);
        SetBarText(11, 2);
        if (m_pPicture) m_pPicture->SetMoveParmView(0);
    }
    if (m_view.m_hWnd) m_view.Invalidate();
    UpdateBar();
}

void CMainFrame::OnDeleteObject() {
    // The conditions are checked again here because the command can arrive by other ways than an
    // enabled button.
    if (!m_pPicture || m_nEditState != kEditEdit || m_pPicture->GetSelParmCoordCount(kAllUnits) != 1) {
        MessageBeep(0);
        return;
    }
    APPLKEY key{};
    m_pPicture->GetNextParmCoord(&key, 0);
    // The address is filled in after the rewind call, which also receives this key, so the search
    // starts with the wanted value.
    std::strcpy(key.szSysAdr, kAllUnits);
    if (!m_pPicture->GetNextParmCoord(&key, ZRCNEXT_SELECTED)) return;
    // A second key is used for the rewind, so the one that names the object to delete stays
    // intact.
    APPLKEY rewind{};
    m_pPicture->GetNextParmCoord(&rewind, 0);
    m_pPicture->DeleteParmCoord(&key, nullptr);
    if (m_view.m_hWnd) m_view.Invalidate();
    m_bPictureChanged = true;
    UpdateBar();
}

void CMainFrame::OnNormalFit() {
    m_settings.viewMode = m_settings.viewMode == 0 ? 1 : 0;
    // The choice is saved at once and is read again by the settings at the next start.
    WritePrivateProfileString("Vuvud", "ViewMode", m_settings.viewMode ? "1" : "0", TeskIniFile());
    SetBarText(16, m_settings.viewMode == 0 ? 10 : 9);
    if (!m_view.m_hWnd) return;
    m_view.SetLayout(m_settings.viewMode);
    m_view.m_nEraseOnce = 1;
    m_view.Invalidate();
}

void CMainFrame::OnZoom() {
    // Zooming takes two steps: the first call only starts the choice of a point, and the view
    // completes the zoom. A call while a zoom is active returns to the unzoomed picture and ends
    // there.
    if (m_bZoomActive) {
        m_bZoomActive = false;
        if (m_view.m_hWnd) {
            m_view.ZoomAt(false, 0, 0);
            m_view.m_nEraseOnce = 1;
            m_view.Invalidate(TRUE);
        }
        return;
    }
    // The pick cursor over the view until the view finishes the zoom (the
    // class cursor kept to be put back).
    m_bZoomPick = true;
    if (m_view.m_hWnd) {
        HCURSOR pick = ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(143));
        // The call returns the cursor it replaces, which is kept in the member for restoring
        // later.
        m_hOldCursor = reinterpret_cast<HCURSOR>(
            SetClassLongPtr(m_view.m_hWnd, GCL_HCURSOR, reinterpret_cast<LONG_PTR>(pick)));
        RECT client{};
        ::GetClientRect(m_view.m_hWnd, &client);
        // The mouse is placed in the middle of the view, so the user starts picking inside the
        // picture.
        POINT middle{client.right / 2, client.bottom / 2};
        ::ClientToScreen(m_view.m_hWnd, &middle);
        ::SetCursorPos(middle.x, middle.y);
    }
    // The pick flag now disables most commands, and the buttons must show it.
    UpdateBar();
}

// Starts an action that needs live values stopped. Nothing is carried out here: the stop request
// is posted, and OnCollectStopped continues when the answer arrives.
void CMainFrame::OnViewerAction(UINT id) {
    if (m_nPendingAction != 0) return;
    if (id != 23) {
        char deviceType[16] = {};
        GetPrivateProfileString("Vuvud", "DeviceType", "0", deviceType, sizeof deviceType, TeskIniFile());
        // Copies the device type from this program's section to the control section before the
        // action; command 23 goes without it.
        WritePrivateProfileString("ZRCCtrl", "DeviceType", deviceType, TeskIniFile());
    }
    // Commands 8, 23, 19 and 21 become actions 5, 6, 7 and 8. OnCollectStopped handles 8 itself,
    // so these numbers must stay in step with it.
    m_nPendingAction = id == 8 ? 5 : id == 23 ? 6 : id == 19 ? 7 : 8;
    if (m_bBarBuilt) m_bar.EnableWindow(FALSE);
    if (m_collector.m_hWnd) m_collector.PostMessage(WM_COLLECT_STOP, reinterpret_cast<WPARAM>(m_hWnd));
}

void CMainFrame::OnGuides() {
    m_nGuides = m_nGuides ? 0 : 1;
    if (!m_view.m_hWnd) return;
    // The new state is stored through the view before the repaint; the picture is redrawn without
    // erasing the background.
    m_view.SaveGuides();
    m_view.Invalidate(FALSE);
}

BOOL CMainFrame::PreTranslateMessage(MSG* msg) {
    // The Delete key is taken here, before it reaches the focused window, and works like button
    // 13. It is used up even when the button is disabled, so the button's state alone decides
    // whether anything is deleted.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_DELETE && m_bBarBuilt) {
        HWND button = ::GetDlgItem(m_bar.m_hWnd, 13);
        if (button && ::IsWindowEnabled(button)) PostMessage(WM_COMMAND, 13);
        return TRUE;
    }
    return CFrameWnd::PreTranslateMessage(msg);
}

void CMainFrame::OnSetFocus(CWnd* old) {
    CFrameWnd::OnSetFocus(old);
    if (!m_view.m_hWnd) return;
    m_view.m_nEraseOnce = 1;
    // A background taller or narrower than the screen is shown unscaled.
    const CSize size = m_view.m_background.Size();
    if (m_settings.viewMode == 1 && !m_bZoomActive && m_view.m_background.HasBitmap() &&
        (size.cy > GetSystemMetrics(SM_CYSCREEN) || size.cx < GetSystemMetrics(SM_CXSCREEN))) {
        // Only the running setting changes, not the INI file, so the user's stored choice
        // survives. On a screen of 1920 by 1080, a background of 1600 by 900 is narrower and
        // switches to mode 0.
        m_settings.viewMode = 0;
        SetBarText(16, 10);
        m_view.SetLayout(0);
        m_view.Invalidate();
    }
}

void CMainFrame::OnKillFocus(CWnd* next) {
    CFrameWnd::OnKillFocus(next);
    if (m_view.m_hWnd) m_view.m_nEraseOnce = 1;
}

void CMainFrame::OnActivate(UINT state, CWnd* other, BOOL minimized) {
    CFrameWnd::OnActivate(state, other, minimized);
    if (m_view.m_hWnd) m_view.m_nEraseOnce = 1;
}

void CMainFrame::OnPrint() {
    if (m_view.m_hWnd) m_view.PrintPicture();
}

void CMainFrame::OnLoadPicture() {
    if (!m_view.m_hWnd) return;
    const std::string filter = VuvudText(63) + " (*.bmp)|*.bmp||";
    CLoadPictFileDlg dlg(true, "bmp", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter.c_str(), this);
    std::string name;
    if (dlg.DoModal() != IDOK) {
        // Leaving the dialog without OK still has an effect if its clear flag is set: the name
        // stays empty and the background becomes blank.
        if (!dlg.m_bClear) return;
    } else {
        name = dlg.GetFileName();
    }
    HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    // Kept for the failure path, which loads this picture again.
    const std::string previous = m_pictFileName;
    bool ok = true;
    CRect client;
    m_view.GetClientRect(&client);
    if (name.empty()) {
        // The blank background takes its size from the current view, with the width held at 0 or
        // above for a view that has no size yet.
        CSize size(std::max<LONG>(client.Width() - 1, 0), client.Height());
        m_view.m_background.CreateBlank(&m_view, &size);
        m_view.FreePictureBitmaps();
        m_view.UpdateView(client, true);
    } else {
        ok = m_view.LoadBackground(name.c_str());
    }
    if (ok) {
        // The name, the changed flag and the title are updated only after a successful load, so a
        // failed one does not mark the picture as changed.
        m_pictFileName = name;
        m_bPictureChanged = true;
        SetFrameTitle();
        if (m_pToolbox) m_pToolbox->SetDlgItemText(60, name.c_str());
        m_view.SetLayout(m_settings.viewMode);
        // Compares the objects with the size of the new background, so it must run after the load.
        WarnIfObjectsExceed(m_view.m_background.Size());
    } else if (!previous.empty()) {
        // With no earlier picture there is nothing to go back to, and this step is left out.
        m_view.LoadBackground(previous.c_str());
        m_pictFileName = previous;
    }
    m_view.m_nEraseOnce = 1;
    ::SetCursor(old);
}
