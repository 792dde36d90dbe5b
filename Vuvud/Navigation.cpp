// Moving between pictures: showing the picture chosen in the overview,
// loading it into the view, closing it, going back, following a picture
// link, saving, and the handshake with the live-value collector that has to
// stop before any of it happens.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "FixedText.h"
#include "Helpers.h"
#include "MainFrm.h"
#include "Overview.h"
#include "PictureHelpers.h"
#include "SaveDlg.h"
#include "SCLiveData.h"
#include "Toolbox.h"
#include "ZR32.h"
#include "ZRCommon.h"

namespace {

const UINT kDisconnectTimer = 2;
const char kAllUnits[] = "255:255";
// OnFollowLink drops the oldest entry once the list grows past this size, so the eleventh picture
// pushes out the first.
constexpr size_t kBackListSize = 10;
// The viewer waits this long for the collector to find the field-bus dispatcher.
constexpr DWORD kDispatcherWaitMs = 2000u * 1000u;

// A fixed-width field may be filled to its last byte without a NUL, so the length is bounded by
// the field size.
std::string Text(const char* field, size_t n) { return std::string(field, strnlen(field, n)); }

int DeviceTypeSetting() { return static_cast<int>(GetPrivateProfileInt("Vuvud", "DeviceType", 0, TeskIniFile())); }

void Box(const std::string& text, int caption, UINT style, HWND owner) {
    MessageBeep(0);
    MessageBox(owner, text.c_str(), VuvudText(caption).c_str(), style);
}

}  // namespace

CVuvudObjOverviewIF* CMainFrame::Overview() { return m_pOverview ? m_pOverview->Current() : nullptr; }

// The toolbox is made first because the overview is given its pointer. A toolbox that cannot be
// created is dropped and the editor goes on without it, while a failed overview closes the frame.
void CMainFrame::BuildPictureDialogs() {
    if (m_nMode == 1) {
        m_pToolbox = new CEditVuvudObjToolbox(this);
        if (!m_pToolbox->CreateToolbox()) {
            delete m_pToolbox;
            m_pToolbox = nullptr;
        } else {
            m_pToolbox->ShowWindow(SW_HIDE);
            m_view.m_pToolbox = m_pToolbox;
        }
    }
    m_pOverview = new CVuvudObjOverviewDlg(m_nMode, this, &m_collector);
    m_pOverview->m_bAutoDelete = true;
    m_pOverview->m_pToolbox = m_pToolbox;
    if (!m_pOverview->CreateOverview()) {
        delete m_pOverview;
        m_pOverview = nullptr;
        PostMessage(WM_CLOSE);
        return;
    }
    // The toolbox's link list needs the pictures the overview has read.
    if (m_pToolbox) m_pToolbox->FillLinks();
}

// The three strings are copies, so this has to run after a change of m_head and before
// SetFrameTitle, as LoadPicture and OnCloseCommand do.
void CMainFrame::HeadToFields() {
    m_pictureName = Text(m_head.szVuvudName, sizeof m_head.szVuvudName);
    m_pictureTitle = Text(m_head.szVuvudTitle, sizeof m_head.szVuvudTitle);
    m_pictFileName = Text(m_head.szPictFileName, sizeof m_head.szPictFileName);
}

// ---- showing a picture ----

LRESULT CMainFrame::OnShowPicture(WPARAM wParam, LPARAM) {
    // The id travels in the low 16 bits and is signed: 0xFFFF becomes -1, and LoadPicture treats
    // negative ids as application pictures.
    const int16_t id = static_cast<int16_t>(wParam & 0xFFFF);
    m_nPendingAction = 0;
    m_bPictureChanged = false;
    // A picture chosen in the overview starts a new path, so links followed earlier can no longer
    // be walked back.
    m_BackList.clear();
    if (m_bBarBuilt) m_bar.ShowWindow(SW_SHOW);
    m_view.ShowWindow(SW_SHOW);
    if (m_pOverview) m_pOverview->ShowWindow(SW_HIDE);
    CRect client;
    GetClientRect(&client);
    // Showing the bar and the view does not resize the frame, so no WM_SIZE arrives; the size
    // handler is called by hand with the present client area.
    OnSize(0, client.Width(), client.Height());
    if (m_bBarBuilt) m_bar.UpdateWindow();
    if (!LoadPicture(id)) {
        PostMessage(WM_COMMAND, 2);
        return 0;
    }
    if (m_nMode == 1 && m_pToolbox) {
        m_pToolbox->ResetForPicture(m_pictFileName.c_str());
        if (m_nEditState == kEditEdit) m_pToolbox->ShowWindow(SW_SHOWNOACTIVATE);
    }
    UpdateBar();
    return 0;
}

// Replaces the shown picture. A listed id takes its head from the overview, an unlisted id from 0
// up becomes a new numbered picture, and an unlisted negative id is an application picture. False
// is returned for a wrong object version, before m_nPicture and m_head are touched, and for
// objects that cannot be loaded, after both were changed. In the view and browse states success
// means only that collection was requested.
bool CMainFrame::LoadPicture(int16_t id) {
    HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    auto done = [&](bool ok) {
        ::SetCursor(old);
        return ok;
    };
    if (m_bZoomActive) {
        m_bZoomActive = false;
        m_view.ZoomAt(false, 0, 0);
        SetBarText(20, 14);
    }
    const uint16_t uid = static_cast<uint16_t>(id);
    CVuvudObjOverviewIF* overview = Overview();
    PictureHead head{};
    head.wVuvudObjectId = uid;
    if (overview && overview->ContainsPicture(uid)) {
        std::string name, title, file;
        uint16_t version = 0;
        overview->GetPictureInfo(uid, &name, &title, &file, &version);
        zrfixed::Put(head.szVuvudName, name.c_str());
        zrfixed::Put(head.szVuvudTitle, title.c_str());
        zrfixed::Put(head.szPictFileName, file.c_str());
        head.wObjVerNo = version;
        // Only object version 1 is accepted; a head with version 0 gives a message that ends in "0
        // -> 1."
        if (version != 1) {
            char text[400];
            std::snprintf(text, sizeof text, "%s '%s'.\n%s %hu -> %d.", VuvudText(84).c_str(), name.c_str(),
                          VuvudText(85).c_str(), version, 1);
            Box(text, 5009, MB_OK | MB_ICONEXCLAMATION, m_hWnd);
            return done(false);
        }
    } else if (id >= 0) {
        const std::string name = VuvudText(61, 16) + " " + std::to_string(++m_nNewPictures);
        zrfixed::Put(head.szVuvudName, name.c_str());
        head.wObjVerNo = 1;
    }
    m_nPicture = id;
    m_head = head;
    // The selection has to be read before LoadPictureObjects is called below, while m_pPicture
    // still describes the picture being left.
    if (id < 0 && m_pPicture && m_pPicture->GetSelParmCoordCount(kAllUnits) > 0) {
        // An application picture takes the name of the selected object's link.
        APPLKEY key{};
        m_pPicture->GetNextParmCoord(&key, 0);
        std::memcpy(key.szSysAdr, kAllUnits, sizeof kAllUnits);
        if (m_pPicture->GetNextParmCoord(&key, ZRCNEXT_SELECTED)) {
            int ref = 0;
            char name[64] = {};
            m_pPicture->GetVuvudRef(&key, &ref, name);
            std::memset(m_head.szVuvudName, 0, sizeof m_head.szVuvudName);
            zrfixed::Put(m_head.szVuvudName, name);
        }
        APPLKEY rewind{};
        m_pPicture->GetNextParmCoord(&rewind, 0);
    }
    HeadToFields();
    SetFrameTitle();
    CRect client;
    m_view.GetClientRect(&client);
    if (m_pictFileName.empty() || !m_view.LoadBackground(m_pictFileName.c_str())) {
        // Without a usable file the background is a blank area, one pixel narrower than the view:
        // a client area of 800 by 600 gives 799 by 600. The clamp keeps a view of width 0 from
        // yielding -1.
        CSize size(std::max<LONG>(client.Width() - 1, 0), client.Height());
        m_view.m_background.CreateBlank(&m_view, &size);
        m_view.FreePictureBitmaps();
    }
    const CSize size = m_view.m_background.Size();
    if (!m_view.LoadPictureObjects(uid, size.cx, size.cy)) {
        m_view.EnableWindow(TRUE);
        return done(false);
    }
    WarnIfObjectsExceed(size);
    m_view.UpdateView(client, true);
    m_view.SetLayout(m_settings.viewMode);
    if (m_nEditState == kEditEdit) {
        if (m_pPicture) m_pPicture->SetMoveParmView(1);
        if (m_settings.viewMode == 1) OnNormalFit();
    } else if (m_pPicture) {
        m_pPicture->SetMoveParmView(0);
    }
    MSG msg;
    // Mouse messages queued during the load are thrown away, so a click made under the wait cursor
    // does not act on the new picture.
    while (PeekMessage(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
    if (m_nEditState == kEditView || m_nEditState == kEditBrowse) {
        // Set before the waiting loop, because PumpMessages lets other commands run: OnBack,
        // OnTest and OnCloseCommand return at once while an action is pending.
        m_nPendingAction = 4;
        const DWORD start = GetTickCount();
        // The unsigned difference stays right when the tick count wraps. After 2,000,000 ms, about
        // 33 minutes, the wait ends and the start is posted even without a dispatcher.
        while (!m_collector.GetDispatcherWindow() && GetTickCount() - start < kDispatcherWaitMs) {
            PumpMessages();
            Sleep(10);
        }
        if (m_bBarBuilt) m_bar.EnableWindow(FALSE);
        if (m_collector.m_hWnd) m_collector.PostMessage(WM_COLLECT_START, reinterpret_cast<WPARAM>(m_hWnd));
    }
    m_view.Invalidate(TRUE);
    m_view.SetFocus();
    return done(true);
}

// ---- the collector's handshake ----

void CMainFrame::RestartLiveValues() {
    m_nPendingAction = 4;
    if (m_bBarBuilt) m_bar.EnableWindow(FALSE);
    if (m_collector.m_hWnd) m_collector.PostMessage(WM_COLLECT_START, reinterpret_cast<WPARAM>(m_hWnd));
}

// Second half of the requests that first had to stop the collector: the requester left its action
// number in m_nPendingAction and asked for the stop, and the work itself is done here. Actions 1
// to 3 and 5 to 7 have a continuation; other numbers only reset the state.
LRESULT CMainFrame::OnCollectStoppedAction() {
    if (m_bBarBuilt) m_bar.EnableWindow(TRUE);
    m_bLiveValues = false;
    const int action = m_nPendingAction;
    // Cleared before the switch, since OnCloseCommand returns at once while an action is pending
    // and LoadPicture may set a new one.
    m_nPendingAction = 0;
    m_nBusy = 0;
    ::KillTimer(m_hWnd, kDisconnectTimer);
    m_collector.m_nStopReason = action;
    // Comes before the switch because LoadPicture replaces m_nPicture, and this call needs the id
    // of the picture being left.
    if (action == 2 || (action >= 5 && action <= 8)) Save_New_Buffer_Time(m_nPicture);
    switch (action) {
    case 1: OnCloseCommand(); break;
    case 2: {
        // A picture that left the list meanwhile is not opened as a new one.
        CVuvudObjOverviewIF* overview = Overview();
        const bool listed = m_nTargetPicture < 0 || (overview && overview->ContainsPicture(static_cast<uint16_t>(m_nTargetPicture)));
        if (!listed || !LoadPicture(m_nTargetPicture)) PostMessage(WM_COMMAND, 2);
        break;
    }
    case 3:
        if (m_pPicture)
            for (const APPLKEY& k : PlacedKeys(*m_pPicture)) m_pPicture->SetParmCoordFlags(&k, 0x102);
        m_view.RefreshView(true);
        break;
    case 5:
    case 6:
    case 7: StartForAction(action); break;
    default: break;
    }
    UpdateBar();
    return 0;
}

// ---- close, back, links, test, save ----

bool CMainFrame::AskSaveChanges(bool clearOnNo) {
    if (m_nMode != 1 || !m_bPictureChanged) return true;
    MessageBeep(0);
    const int answer = MessageBox(VuvudText(86).c_str(), VuvudText(5).c_str(), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return false;
    if (answer == IDYES) {
        CSaveVuvudObjectDlg dlg(this, Overview());
        if (dlg.DoModal() != IDOK) return false;
        m_bPictureChanged = false;
    } else if (clearOnNo) {
        m_bPictureChanged = false;
    }
    return true;
}

// Takes two passes while collection is active: the first only posts the stop with action 1
// pending, and OnCollectStoppedAction calls again to hide the picture and bring back the overview.
void CMainFrame::OnCloseCommand() {
    if (m_nPendingAction != 0) return;
    if (!AskSaveChanges(false)) return;
    if (m_collector.m_pThread) m_collector.m_pThread->m_clearConnections = true;
    // A unit that cannot be reached reports a stop while the collection thread
    // goes on: it is stopped as running live values are.
    if (m_bLiveValues || m_collector.m_pThread) {
        m_nPendingAction = 1;
        if (m_bBarBuilt) m_bar.EnableWindow(FALSE);
        if (m_collector.m_hWnd) m_collector.PostMessage(WM_COLLECT_STOP, reinterpret_cast<WPARAM>(m_hWnd));
        return;
    }
    if (m_pToolbox) m_pToolbox->ShowWindow(SW_HIDE);
    if (m_bBarBuilt) m_bar.ShowWindow(SW_HIDE);
    m_view.ShowWindow(SW_HIDE);
    m_view.m_background.Clear();
    m_view.FreePictureBitmaps();
    if (m_pPicture) m_pPicture->DeleteAllViews(0);
    m_view.m_nEraseOnce = 1;
    Invalidate();
    if (m_pOverview) {
        m_pOverview->CenterWindow();
        m_pOverview->ShowWindow(SW_SHOW);
    }
    // From an empty head HeadToFields makes three empty strings, so the title no longer refers to
    // the closed picture.
    m_head = PictureHead{};
    m_nPicture = 0;
    HeadToFields();
    SetFrameTitle();
    if (m_nEditState == kEditBrowse) {
        m_nEditState = kEditEdit;
        SetBarText(11, 3);
    }
    if (m_nMode == 1 && m_pToolbox) m_pToolbox->EnableFamilyButtons(true);
}

// A shortage in either direction is enough: a background of 800 by 600 with objects needing 820 by
// 400 gives a message ending in "820:400." The picture is shown all the same.
void CMainFrame::WarnIfObjectsExceed(CSize size) {
    if (!m_pPicture) return;
    CRect need;
    m_pPicture->GetMinVuvudSize(&need);
    if (size.cx >= need.Width() && size.cy >= need.Height()) return;
    char text[400];
    std::snprintf(text, sizeof text, "%s\n\n%s\n\n%s %d:%d.", VuvudText(91).c_str(), m_pictFileName.c_str(),
                  VuvudText(97).c_str(), static_cast<int>(need.Width()), static_cast<int>(need.Height()));
    Box(text, 5009, MB_OK | MB_ICONINFORMATION, m_hWnd);
}

void CMainFrame::OnBack() {
    if (m_nPendingAction != 0 || m_BackList.empty()) return;
    // Asked before the list is changed, so a cancel leaves the way back as it was.
    if (!AskSaveChanges(true)) return;
    m_nTargetPicture = m_BackList.back();
    m_BackList.pop_back();
    m_nPendingAction = 2;
    if (m_bBarBuilt) m_bar.EnableWindow(FALSE);
    if (m_collector.m_hWnd) m_collector.PostMessage(WM_COLLECT_STOP, reinterpret_cast<WPARAM>(m_hWnd));
}

// Only records the target and asks for the stop; OnCollectStoppedAction loads it. An unlisted
// target from 0 up is refused with a message, while negative ids pass as application pictures.
LRESULT CMainFrame::OnFollowLink(WPARAM wParam, LPARAM) {
    const int16_t q = static_cast<int16_t>(wParam & 0xFFFF);
    m_nTargetPicture = q;
    CVuvudObjOverviewIF* overview = Overview();
    if (!(overview && overview->ContainsPicture(static_cast<uint16_t>(q))) && q >= 0) {
        char text[200];
        std::snprintf(text, sizeof text, "%s %hu.", VuvudText(79).c_str(), static_cast<uint16_t>(q));
        Box(text, 5009, MB_OK | MB_ICONWARNING, m_hWnd);
        return 0;
    }
    if (!AskSaveChanges(true)) return 0;
    m_BackList.push_back(m_nPicture);
    if (m_BackList.size() > kBackListSize) m_BackList.erase(m_BackList.begin());
    // Must be set before the stop goes out, because SendMessage below returns only after the
    // collector has handled it.
    m_nPendingAction = 2;
    if (m_bBarBuilt) m_bar.EnableWindow(FALSE);
    if (m_collector.m_hWnd) {
        if (DeviceTypeSetting() == 1) m_collector.SendMessage(WM_COLLECT_STOP, reinterpret_cast<WPARAM>(m_hWnd));
        else m_collector.PostMessage(WM_COLLECT_STOP, reinterpret_cast<WPARAM>(m_hWnd));
    }
    return 0;
}

// A toggle: running values are stopped with action 3, otherwise a start is requested with action
// 4. The bar stays locked until the collector has answered.
void CMainFrame::OnTest() {
    if (m_nPendingAction != 0) return;
    if (m_bLiveValues) {
        m_nPendingAction = 3;
        SetBarText(14, 6);
        if (m_collector.m_hWnd) m_collector.PostMessage(WM_COLLECT_STOP, reinterpret_cast<WPARAM>(m_hWnd));
    } else {
        m_nPendingAction = 4;
        SetBarText(14, 7);
        if (m_collector.m_hWnd) m_collector.PostMessage(WM_COLLECT_START, reinterpret_cast<WPARAM>(m_hWnd));
    }
    if (m_bBarBuilt) m_bar.EnableWindow(FALSE);
}

void CMainFrame::OnUpdateObjectCommand(CCmdUI* ui) {
    // The view grays "Edit Object" over empty space; the menu keeps what it set.
    ui->Enable(!ui->m_pMenu || (::GetMenuState(ui->m_pMenu->m_hMenu, ui->m_nID, MF_BYCOMMAND) & MF_GRAYED) == 0);
}

void CMainFrame::OnSave() {
    CSaveVuvudObjectDlg dlg(this, Overview());
    if (dlg.DoModal() == IDOK) m_bPictureChanged = false;
    UpdateBar();
}

// Builds a second object from the same keys and swaps it in only when it received something.
// Titles and links are carried over from the old object, which therefore has to live until the
// loop is done.
void CMainFrame::RebuildPictureObject() {
    if (!m_pPicture) return;
    auto fresh = std::make_unique<CZrcObject>(&m_view);
    fresh->SetSymbolPath(m_settings.symbolDir.c_str());
    fresh->SetBoolText(VuvudText(88).c_str(), VuvudText(89).c_str());
    fresh->ActivateToolTip(1);
    CZrcObject* oldObject = m_pPicture.get();
    // The view gets the new object before the loop, so that LoadObjectViews works on it and not on
    // the old one.
    m_view.SetObjectLibrary(fresh.get());
    for (const APPLKEY& key : PlacedKeys(*oldObject)) {
        int found = 0;
        m_view.LoadObjectViews(key, found);
        char title[64] = {}, name[64] = {};
        int ref = 0;
        oldObject->GetParmCoordTitle(&key, title);
        oldObject->GetVuvudRef(&key, &ref, name);
        fresh->SetParmCoordTitle(&key, title);
        fresh->SetVuvudRef(&key, ref, name);
    }
    // Nothing was loaded, so the view goes back to the old object; the new one is freed on return.
    if (fresh->IsEmpty()) {
        m_view.SetObjectLibrary(oldObject);
        return;
    }
    oldObject->DeleteAllViews(0);
    m_pPicture = std::move(fresh);
    m_view.SetObjectLibrary(m_pPicture.get());
    // The collector has its own raw pointer, and the move assignment above destroyed the object it
    // pointed to.
    m_collector.m_pZrcObj = m_pPicture.get();
    m_view.Invalidate();
    m_pPicture->SetMoveParmView(1);
}
