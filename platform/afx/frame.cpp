// Frames, the multiple-document frame and its children, documents, views
// and document templates.
#include <algorithm>

#include "internal.h"

// Ties frames, views, documents and templates together and governs how long they live. A template
// creates a document, then a frame; a CCreateContext passed as the window's creation parameter
// tells the frame which view to make and the view which document to join. Frames and views delete
// themselves after their windows are gone, and an auto-deleting document closes when its last view
// leaves. Commands run from the active view through its document and template to the frame, and
// from the outermost frame to the application. The multiple-document frame keeps its children in
// activation order, with the active one at the back of the list.
IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)
IMPLEMENT_DYNAMIC(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)
IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

namespace {

// Part `index` of a "\n"-separated resource string.
CString string_part(UINT id, int index) {
    // For "App\nDoc\nType", index 1 gives "Doc" and index 2, which has no closing newline, gives
    // "Type". A missing string or part gives an empty result, which callers take as not provided.
    CString all;
    if (!all.LoadString(id)) return CString();
    int start = 0;
    for (int i = 0; i < index; ++i) {
        int nl = all.Find('\n', start);
        if (nl < 0) return CString();
        start = nl + 1;
    }
    int end = all.Find('\n', start);
    return end < 0 ? all.Mid(start) : all.Mid(start, end - start);
}

// Having no menu under this ID is an ordinary case, so the error code of the failed load is reset
// and null is returned.
HMENU load_menu_if_any(UINT id) {
    HMENU m = ::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(id));
    SetLastError(0);
    return m;
}

HACCEL load_accelerators_if_any(UINT id) {
    HACCEL a = ::LoadAccelerators(AfxGetResourceHandle(), MAKEINTRESOURCE(id));
    SetLastError(0);
    return a;
}

// A position is the index plus one, because null has to mean the end. With 3 entries, index 0
// becomes 1, index 2 becomes 3 and index 3 becomes null.
POSITION position_of(size_t index, size_t count) {
    return index < count ? reinterpret_cast<POSITION>(index + 1) : nullptr;
}

// A null position wraps round to the largest size_t, so callers test the position as well as the
// index.
size_t index_of(POSITION pos) { return reinterpret_cast<size_t>(pos) - 1; }

void client_fill(HWND parent, HWND child) {
    // A client rectangle starts at 0,0, so right and bottom are its width and height.
    RECT rc{};
    ::GetClientRect(parent, &rc);
    ::MoveWindow(child, 0, 0, rc.right, rc.bottom, TRUE);
}

}  // namespace

// ---- CFrameWnd ----

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_SETFOCUS()
    ON_WM_INITMENUPOPUP()
END_MESSAGE_MAP()

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    // Applies only when the caller named no window class. Adding 1 to a system colour is the
    // Windows convention for using it as a class brush.
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                           reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_APPWORKSPACE + 1)));
    // A flag of the framework, not a Windows style, so it is taken out before the window is made.
    cs.style &= ~static_cast<LONG>(FWS_ADDTOTITLE);
    return TRUE;
}

BOOL CFrameWnd::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent, LPCSTR menuName,
                       DWORD exStyle, CCreateContext* context) {
    HMENU menu = menuName ? ::LoadMenu(AfxGetResourceHandle(), menuName) : nullptr;
    // Remembered so that the frame's own menu can return after a child's shared menu was shown in
    // its place.
    m_hMenuDefault = menu;
    if (title) m_strTitle = title;
    // rectDefault is a marker, not a real rectangle: its width would come out as 0 -
    // CW_USEDEFAULT. All four values are replaced together when it is recognised.
    bool byDefault = CRect(rect) == rectDefault;
    return CreateEx(exStyle, className, title, style & ~static_cast<DWORD>(FWS_ADDTOTITLE), byDefault ? CW_USEDEFAULT : rect.left,
                    byDefault ? CW_USEDEFAULT : rect.top, byDefault ? CW_USEDEFAULT : rect.right - rect.left,
                    byDefault ? CW_USEDEFAULT : rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr, menu,
                    context);
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD style, CWnd* parent, CCreateContext* context) {
    m_nIDHelp = nIDResource;
    m_strTitle = string_part(nIDResource, 0);
    m_hMenuDefault = load_menu_if_any(nIDResource);
    // A table that was set before this call is kept.
    if (!m_hAccelTable) m_hAccelTable = load_accelerators_if_any(nIDResource);
    return CreateEx(0, nullptr, m_strTitle, style & ~static_cast<DWORD>(FWS_ADDTOTITLE), CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, parent ? parent->m_hWnd : nullptr, m_hMenuDefault, context);
}

int CFrameWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    auto* context = static_cast<CCreateContext*>(cs->lpCreateParams);
    // The client window has to exist before RecalcLayout can size it. Returning -1 makes the
    // window's creation fail.
    if (!OnCreateClient(cs, context)) return -1;
    RecalcLayout();
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* context) {
    // A frame without a context or view class is still valid; it simply starts with no view.
    if (context && context->m_pNewViewClass) return CreateView(context, AFX_IDW_PANE_FIRST) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id) {
    CObject* obj = context->m_pNewViewClass->CreateObject();
    // The class is only known at run time, so the cast checks that it really made a window;
    // anything else is deleted here.
    auto* view = dynamic_cast<CWnd*>(obj);
    if (!view) {
        delete obj;
        return nullptr;
    }
    context->m_pCurrentFrame = this;
    // A view that could not be made is gone with its PostNcDestroy.
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, id, context)) return nullptr;
    return view;
}

void CFrameWnd::RecalcLayout(BOOL) {
    if (HWND pane = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST)) client_fill(m_hWnd, pane);
}

void CFrameWnd::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    // A minimized frame has no useful client area, and laying out then would shrink the view to
    // nothing.
    if (type != SIZE_MINIMIZED) RecalcLayout();
}

void CFrameWnd::OnClose() {
    CDocument* doc = GetActiveDocument();
    // The document can refuse, and the frame then stays open.
    if (doc && !doc->CanCloseFrame(this)) return;
    // The documents end with their last view.
    DestroyWindow();
}

void CFrameWnd::OnDestroy() {
    // The menu bar goes with the window: a document's shared menu shown in it stays its template's.
    if (m_hMenuDefault && ::GetMenu(m_hWnd) != m_hMenuDefault) ::SetMenu(m_hWnd, m_hMenuDefault);
    CWnd::OnDestroy();
    CWinApp* app = AfxGetApp();
    // The application's pointer to this frame is still set here; PostNcDestroy clears it later.
    // Destroying the main window is what ends the message loop.
    if (app && app->m_pMainWnd == this) ::PostQuitMessage(0);
}

// The object ends here, so a frame has to be created with new and must not be touched once its
// window is destroyed. The application's pointer is cleared first so that it doesn't dangle.
void CFrameWnd::PostNcDestroy() {
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
    delete this;
}

void CFrameWnd::OnSetFocus(CWnd* old) {
    // The frame passes the focus on so that keys reach the active view.
    if (m_pViewActive && m_pViewActive->m_hWnd) m_pViewActive->SetFocus();
    else CWnd::OnSetFocus(old);
}

void CFrameWnd::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) {
    CWnd::OnInitMenuPopup(popup, index, sysMenu);
    if (sysMenu || !popup) return;
    int n = popup->GetMenuItemCount();
    for (int i = 0; i < n; ++i) {
        UINT id = popup->GetMenuItemID(i);
        if (id == 0 || id == static_cast<UINT>(-1)) continue;  // separators and pop-ups
        CCmdUI ui;
        ui.m_pMenu = popup;
        ui.m_nID = id;
        ui.m_nIndex = static_cast<UINT>(i);
        // Routes an update request for the item through this frame's command chain. Items nobody
        // handles are greyed only when m_bAutoMenuEnable is set and the ID is below 0xF000.
        ui.DoUpdate(this, m_bAutoMenuEnable && id < 0xF000);
    }
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The active view goes first and asks its document and template too, so the most specific
    // handler wins over the frame.
    if (m_pViewActive && m_pViewActive->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    CWinApp* app = AfxGetApp();
    // Only the outermost frame asks the application, so a child frame's command reaches it once.
    return app && !GetParentFrame() && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST || !m_hAccelTable) return FALSE;
    // The command is sent to the top-level frame even when the table belongs to a child, so it
    // starts at the outermost frame and is routed down to the active child from there.
    CFrameWnd* top = GetTopLevelFrame();
    return ::TranslateAccelerator(top ? top->m_hWnd : m_hWnd, m_hAccelTable, pMsg) != 0;
}

void CFrameWnd::SetActiveView(CView* view, BOOL notify) {
    CView* old = m_pViewActive;
    if (old == view) return;
    // Stored before either view is told, so GetActiveView already gives the new one inside both
    // calls. The old view hears first, then the new one.
    m_pViewActive = view;
    // Without notification only the pointer changes; a view that is being destroyed uses this.
    if (!notify) return;
    if (old) old->OnActivateView(FALSE, view, old);
    if (view) view->OnActivateView(TRUE, view, old);
}

CDocument* CFrameWnd::GetActiveDocument() { return m_pViewActive ? m_pViewActive->GetDocument() : nullptr; }

void CFrameWnd::ActivateFrame(int cmdShow) {
    // With -1 a visible window is shown as it is, which keeps a maximized state, while a hidden
    // one is shown at normal size.
    ShowWindow(cmdShow == -1 ? (IsWindowVisible() ? SW_SHOW : SW_SHOWNORMAL) : cmdShow);
    BringWindowToTop();
}

void CFrameWnd::InitialUpdateFrame(CDocument* doc, BOOL makeVisible) {
    CView* first = nullptr;
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        CWnd* w = FromHandlePermanent(c);
        if (w && w->IsKindOf(RUNTIME_CLASS(CView))) {
            auto* v = static_cast<CView*>(w);
            if (!first || ::GetDlgCtrlID(c) == AFX_IDW_PANE_FIRST) first = first ? first : v;
        }
    }
    // Set before the loop that calls OnInitialUpdate, so views can already rely on an active view
    // and its document. A view that was made active earlier is kept.
    if (!m_pViewActive && first) SetActiveView(first);
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        CWnd* w = FromHandlePermanent(c);
        if (w && w->IsKindOf(RUNTIME_CLASS(CView))) static_cast<CView*>(w)->OnInitialUpdate();
    }
    (void)doc;
    // Follows the activation, because the document is found through the active view.
    OnUpdateFrameTitle(TRUE);
    if (makeVisible) ActivateFrame();
}

void CFrameWnd::OnUpdateFrameTitle(BOOL addToTitle) {
    CDocument* doc = GetActiveDocument();
    // A document "Report" in a frame titled "Editor" gives "Report - Editor". Without a document
    // or a document title, the frame's own title stands alone.
    if (addToTitle && doc && !doc->GetTitle().IsEmpty())
        SetWindowText(m_strTitle.IsEmpty() ? doc->GetTitle() : doc->GetTitle() + " - " + m_strTitle);
    else
        SetWindowText(m_strTitle);
}

// ---- the multiple-document frame ----

namespace {
LPCSTR mdi_client_class() {
    // The static initializer runs once, so the class is registered at the first call only. The
    // client is a plain window with default handling; child order and activation are kept by
    // CMDIFrameWnd itself.
    static const char* name = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = ::DefWindowProc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_APPWORKSPACE + 1));
        wc.lpszClassName = "ZrmMdiClient";
        ::RegisterClass(&wc);
        return "ZrmMdiClient";
    }();
    return name;
}
}  // namespace

BOOL CMDIFrameWnd::LoadFrame(UINT nIDResource, DWORD style, CWnd* parent, CCreateContext* context) {
    // Clipping keeps the frame from painting over its client window.
    return CFrameWnd::LoadFrame(nIDResource, style | WS_CLIPCHILDREN, parent, context);
}

// Makes the client window that holds the children in place of a view; the context is not used,
// since views belong to the child frames.
BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext*) {
    m_hWndMDIClient = ::CreateWindowEx(WS_EX_CLIENTEDGE, mdi_client_class(), "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                                       0, 0, 0, 0, m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(AFX_IDW_PANE_FIRST)),
                                       AfxGetInstanceHandle(), nullptr);
    return m_hWndMDIClient != nullptr;
}

void CMDIFrameWnd::RecalcLayout(BOOL) {
    if (m_hWndMDIClient) client_fill(m_hWnd, m_hWndMDIClient);
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* maximized) const {
    if (maximized) *maximized = FALSE;
    // The active child is the last in the list. None is reported as maximized.
    return m_children.empty() ? nullptr : m_children.back();
}

void CMDIFrameWnd::MDIActivate(CWnd* child) {
    auto* c = dynamic_cast<CMDIChildWnd*>(child);
    if (!c) return;
    auto it = std::find(m_children.begin(), m_children.end(), c);
    // Only listed children can be activated, so a null, a foreign window or a child already
    // removed changes nothing.
    if (it == m_children.end()) return;
    // Read before the list changes, since the active child is defined by its place in it.
    // Activating A in [A, B, C] gives [B, C, A] with C as the old one.
    CMDIChildWnd* old = MDIGetActive();
    m_children.erase(it);
    m_children.push_back(c);
    ::BringWindowToTop(c->m_hWnd);
    ::SetMenu(m_hWnd, c->m_hMenuShared ? c->m_hMenuShared : m_hMenuDefault);
    ::DrawMenuBar(m_hWnd);
    // Activating the active child again refreshes its place and menu but sends no message. On a
    // real change both children get the same pair of handles, old then new, and the one losing
    // activation hears first.
    if (old != c) {
        if (old && old->m_hWnd) old->SendMessage(WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old->m_hWnd), reinterpret_cast<LPARAM>(c->m_hWnd));
        c->SendMessage(WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old ? old->m_hWnd : nullptr), reinterpret_cast<LPARAM>(c->m_hWnd));
    }
}

void CMDIFrameWnd::MDINext() {
    // The front child is the one longest inactive, so repeated calls go round: [A, B, C], then [B,
    // C, A], then [C, A, B].
    if (m_children.size() > 1) MDIActivate(m_children.front());
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
    CMDIChildWnd* c = MDIGetActive();
    return c ? static_cast<CFrameWnd*>(c) : this;
}

CDocument* CMDIFrameWnd::GetActiveDocument() {
    CMDIChildWnd* c = MDIGetActive();
    return c ? c->GetActiveDocument() : CFrameWnd::GetActiveDocument();
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The active child's chain is asked first. It doesn't reach the application, as a child has a
    // parent frame; the base call below does that.
    CMDIChildWnd* c = MDIGetActive();
    if (c && c->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD style, CWnd* parent, CCreateContext* context) {
    // Needs a multiple-document frame whose client window already exists, either as the parent or
    // as the main window.
    auto* mdi = dynamic_cast<CMDIFrameWnd*>(parent ? parent : AfxGetMainWnd());
    if (!mdi || !mdi->m_hWndMDIClient) return FALSE;
    m_pMDIFrame = mdi;
    m_nIDHelp = nIDResource;
    m_strTitle = string_part(nIDResource, 0);
    if (context && context->m_pNewDocTemplate) {
        // Borrowed from the template, whose destructor frees both.
        m_hMenuShared = context->m_pNewDocTemplate->m_hMenuShared;
        m_hAccelTable = context->m_pNewDocTemplate->m_hAccelTable;
    }
    RECT area{};
    ::GetClientRect(mdi->m_hWndMDIClient, &area);
    // Children are staggered by 24 pixels: 0, 24 and so on up to 168, and the ninth starts at 0
    // again. The count is taken before this child is added.
    int offset = static_cast<int>(mdi->m_children.size() % 8) * 24;
    // Two thirds of the client area with a minimum of 200 by 150, so 900 by 600 gives 600 by 400.
    int w = std::max(200, area.right * 2 / 3), h = std::max(150, area.bottom * 2 / 3);
    // Added before the window is made, so that PostNcDestroy finds it in the list if creation
    // fails. Going in at the front leaves an already active child active until MDIActivate is
    // called.
    mdi->m_children.insert(mdi->m_children.begin(), this);
    if (!CreateEx(WS_EX_MDICHILD, nullptr, m_strTitle, (style | WS_CHILD) & ~static_cast<DWORD>(FWS_ADDTOTITLE), offset,
                  offset, w, h, mdi->m_hWndMDIClient, nullptr, context)) {
        return FALSE;  // gone, with its PostNcDestroy
    }
    return TRUE;
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const { return m_pMDIFrame; }

void CMDIChildWnd::MDIActivate() {
    if (m_pMDIFrame) m_pMDIFrame->MDIActivate(this);
}

void CMDIChildWnd::MDIDestroy() { DestroyWindow(); }

BOOL CMDIChildWnd::DestroyWindow() { return CFrameWnd::DestroyWindow(); }

void CMDIChildWnd::ActivateFrame(int cmdShow) {
    // The base version would only raise the window; MDIActivate also updates the list, the frame's
    // menu and the other child.
    ShowWindow(cmdShow == -1 ? SW_SHOW : cmdShow);
    MDIActivate();
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL addToTitle) {
    CDocument* doc = GetActiveDocument();
    // A child shows the document's title alone, without the frame's title behind it.
    SetWindowText(addToTitle && doc ? doc->GetTitle() : m_strTitle);
}

void CMDIChildWnd::PostNcDestroy() {
    if (CMDIFrameWnd* mdi = m_pMDIFrame) {
        // Has to be asked before the erase, after which another child is at the back.
        bool was_active = mdi->MDIGetActive() == this;
        std::erase(mdi->m_children, this);
        // When the active child goes, the menu bar must not keep showing its menu: the next
        // child's takes over, or the frame's own when none is left. Skipped if the outer frame has
        // no window any more.
        if (was_active && mdi->m_hWnd) {
            if (CMDIChildWnd* next = mdi->MDIGetActive()) {
                mdi->m_children.pop_back();
                mdi->m_children.push_back(next);
                mdi->MDIActivate(next);
            } else {
                ::SetMenu(mdi->m_hWnd, mdi->m_hMenuDefault);
                ::DrawMenuBar(mdi->m_hWnd);
            }
        }
    }
    // Must come last, since it deletes this object.
    CFrameWnd::PostNcDestroy();
}

// ---- views ----

BEGIN_MESSAGE_MAP(CView, CWnd)
    ON_WM_PAINT()
    ON_WM_CREATE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CView::~CView() {
    // Covers a view that is deleted without passing through OnDestroy, which normally has cleared
    // the pointer by now.
    if (m_pDocument) m_pDocument->RemoveView(this);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs) {
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW),
                                           reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1)));
    return TRUE;
}

int CView::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    auto* context = static_cast<CCreateContext*>(cs->lpCreateParams);
    // This is where a view made through a template joins its document; a view created without a
    // context has none.
    if (context && context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnDestroy() {
    CFrameWnd* frame = GetParentFrame();
    // The frame forgets the view without notifying it, since the view is already going away.
    if (frame && frame->GetActiveView() == this) frame->SetActiveView(nullptr, FALSE);
    CWnd::OnDestroy();
    // Comes last because losing its final view can make the document close and delete itself.
    if (m_pDocument) m_pDocument->RemoveView(this);
}

void CView::PostNcDestroy() { delete this; }

void CView::OnPaint() {
    // Constructed even if OnDraw paints nothing: it validates the window's invalid area, without
    // which WM_PAINT would keep coming.
    CPaintDC dc(this);
    OnDraw(&dc);
}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }

void CView::OnActivateView(BOOL activate, CView* activated, CView*) {
    // Takes the focus only when this view is the one becoming active and has a window.
    if (activate && activated == this && m_hWnd) SetFocus();
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The view's own handlers take precedence over the document's.
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- documents ----

CDocument::~CDocument() {
    // Views may outlive the document, and a stale pointer would make their OnDestroy or destructor
    // call into it.
    for (CView* v : m_viewList) v->m_pDocument = nullptr;
    m_viewList.clear();
    if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCSTR title) {
    m_strTitle = title;
    // Refreshes the frame of every view that has a window, so all titles change together.
    for (CView* v : m_viewList)
        if (CFrameWnd* f = v->m_hWnd ? v->GetParentFrame() : nullptr) f->OnUpdateFrameTitle(TRUE);
}

void CDocument::SetPathName(LPCSTR path, BOOL) {
    m_strPathName = path;
    CString name = m_strPathName;
    // Cuts after the last separator of either kind: in "docs/a.txt" it is at 4, so the title is
    // "a.txt". With no separator both searches give -1 and the whole path is the title.
    int cut = std::max(name.ReverseFind('/'), name.ReverseFind('\\'));
    SetTitle(cut >= 0 ? name.Mid(cut + 1) : name);
}

void CDocument::AddView(CView* view) {
    // Null and repeated views are ignored, so a view is listed once and a single RemoveView takes
    // it out.
    if (!view || std::find(m_viewList.begin(), m_viewList.end(), view) != m_viewList.end()) return;
    m_viewList.push_back(view);
    view->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* view) {
    auto it = std::find(m_viewList.begin(), m_viewList.end(), view);
    if (it == m_viewList.end()) return;
    m_viewList.erase(it);
    // Cleared before OnChangedViewList, which may delete this document; no member may be used
    // after that call.
    view->m_pDocument = nullptr;
    OnChangedViewList();
}

void CDocument::OnChangedViewList() {
    // With m_bAutoDelete off, a document survives without views.
    if (m_viewList.empty() && m_bAutoDelete) OnCloseDocument();
}

POSITION CDocument::GetFirstViewPosition() const { return position_of(0, m_viewList.size()); }

CView* CDocument::GetNextView(POSITION& pos) const {
    // Worked out before the null test, which is harmless: null only wraps to a huge index that is
    // then refused.
    size_t i = index_of(pos);
    if (!pos || i >= m_viewList.size()) {
        pos = nullptr;
        return nullptr;
    }
    // The position moves on before the view is returned and becomes null at the last one, which
    // ends the caller's loop. It encodes an index, so adding or removing views during a walk
    // shifts what it points to.
    pos = position_of(i + 1, m_viewList.size());
    return m_viewList[i];
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject) {
    // Loops over a copy so that a view may change the list from inside OnUpdate.
    for (CView* v : std::vector<CView*>(m_viewList))
        if (v != sender) v->OnUpdate(sender, hint, hintObject);
}

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    SetModifiedFlag(FALSE);
    return TRUE;
}

// The base only empties the document and marks it unmodified; it ignores the path, so reading the
// file is up to an override.
BOOL CDocument::OnOpenDocument(LPCSTR) {
    DeleteContents();
    SetModifiedFlag(FALSE);
    return TRUE;
}

// Nothing is written here: an override has to save the contents, and this base only clears the
// modified mark.
BOOL CDocument::OnSaveDocument(LPCSTR) {
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument() {
    // Kept aside because it decides at the end whether the object deletes itself.
    BOOL autoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;  // the views going away must not close it again
    // Takes the first view afresh each round, because destroying one frame can remove several
    // views.
    while (!m_viewList.empty()) {
        CView* v = m_viewList.front();
        CFrameWnd* frame = v->m_hWnd ? v->GetParentFrame() : nullptr;
        if (frame) frame->DestroyWindow();
        else if (v->m_hWnd) v->DestroyWindow();
        // If the view is still in front, destroying its window didn't detach it, or it had no
        // window. Removing it by hand lets the loop end.
        if (!m_viewList.empty() && m_viewList.front() == v) RemoveView(v);
    }
    m_bAutoDelete = autoDelete;
    // Runs while the whole object still exists, and also empties a document that is kept.
    DeleteContents();
    if (m_bAutoDelete) delete this;
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- document templates ----

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                           const CRuntimeClass* viewClass)
    : m_nIDResource(nIDResource), m_pDocClass(docClass), m_pFrameClass(frameClass), m_pViewClass(viewClass) {
    // Loaded once here and lent to the child frames the template creates.
    m_hMenuShared = load_menu_if_any(nIDResource);
    m_hAccelTable = load_accelerators_if_any(nIDResource);
}

CDocTemplate::~CDocTemplate() {
    // Windows destroys a menu together with the window it is attached to, so the handle is checked
    // before it is destroyed here.
    if (m_hMenuShared && ::IsMenu(m_hMenuShared)) ::DestroyMenu(m_hMenuShared);
    if (m_hAccelTable) ::DestroyAcceleratorTable(m_hAccelTable);
}

void CDocTemplate::AddDocument(CDocument* doc) { doc->m_pDocTemplate = this; }

void CDocTemplate::RemoveDocument(CDocument* doc) { doc->m_pDocTemplate = nullptr; }

BOOL CDocTemplate::GetDocString(CString& out, int index) const {
    out = string_part(m_nIDResource, index);
    return !out.IsEmpty();
}

CDocument* CDocTemplate::CreateNewDocument() {
    CObject* obj = m_pDocClass ? m_pDocClass->CreateObject() : nullptr;
    auto* doc = dynamic_cast<CDocument*>(obj);
    if (!doc) {
        delete obj;
        return nullptr;
    }
    // The document knows its template before any frame is made, and the virtual call lets each
    // kind of template list it.
    AddDocument(doc);
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* doc, CFrameWnd*) {
    // Lives on the stack and is handed on by address, so windows may use it only while they are
    // being created.
    CCreateContext context;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pCurrentDoc = doc;
    context.m_pNewDocTemplate = this;
    CObject* obj = m_pFrameClass ? m_pFrameClass->CreateObject() : nullptr;
    auto* frame = dynamic_cast<CFrameWnd*>(obj);
    if (!frame) {
        delete obj;
        return nullptr;
    }
    // A frame that could not be made is gone with its PostNcDestroy.
    return frame->LoadFrame(m_nIDResource, frame->IsKindOf(RUNTIME_CLASS(CMDIChildWnd))
                                               ? WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE
                                               : WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                            nullptr, &context)
               ? frame
               : nullptr;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible) {
    frame->InitialUpdateFrame(doc, makeVisible);
}

void CDocTemplate::CloseAllDocuments(BOOL) {
    for (;;) {
        // A fresh position each round, since closing a document changes the list.
        POSITION pos = GetFirstDocPosition();
        CDocument* doc = pos ? GetNextDoc(pos) : nullptr;
        if (!doc) return;
        doc->OnCloseDocument();
        if (!doc->m_bAutoDelete) RemoveDocument(doc);  // a document the program keeps
    }
}

CDocument* CDocTemplate::OpenInto(CDocument* doc, LPCSTR path, BOOL makeVisible) {
    CFrameWnd* frame = CreateNewFrame(doc, nullptr);
    if (!frame) {
        if (doc->GetFirstViewPosition() == nullptr) delete doc;
        return nullptr;
    }
    // The frame and its view exist by now, but OnInitialUpdate has not run, so the contents are
    // loaded before the views first take them up.
    BOOL ok = path ? doc->OnOpenDocument(path) : doc->OnNewDocument();
    if (!ok) {
        frame->DestroyWindow();  // the document goes with its last view
        return nullptr;
    }
    if (path) {
        doc->SetPathName(path);
    } else if (doc->GetTitle().IsEmpty()) {
        // A title set beforehand is kept, such as the numbered one from CMultiDocTemplate.
        // Otherwise the docName part of the resource string is used, or "Untitled" if that is
        // empty.
        CString name;
        GetDocString(name, docName);
        doc->SetTitle(name.IsEmpty() ? "Untitled" : name);
    }
    CWinApp* app = AfxGetApp();
    // The first frame that isn't a child becomes the main window, so destroying it later ends the
    // program.
    if (app && !app->m_pMainWnd && !frame->IsKindOf(RUNTIME_CLASS(CMDIChildWnd))) app->m_pMainWnd = frame;
    InitialUpdateFrame(frame, doc, makeVisible);
    return doc;
}

CSingleDocTemplate::~CSingleDocTemplate() {
    if (m_pOnlyDoc) m_pOnlyDoc->m_bAutoDelete = FALSE, RemoveDocument(m_pOnlyDoc);
}

void CSingleDocTemplate::AddDocument(CDocument* doc) {
    CDocTemplate::AddDocument(doc);
    m_pOnlyDoc = doc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* doc) {
    CDocTemplate::RemoveDocument(doc);
    // Clears the slot only for the document it holds, so removing another one leaves it alone.
    if (m_pOnlyDoc == doc) m_pOnlyDoc = nullptr;
}

POSITION CSingleDocTemplate::GetFirstDocPosition() const { return position_of(0, m_pOnlyDoc ? 1 : 0); }

CDocument* CSingleDocTemplate::GetNextDoc(POSITION& pos) const {
    // There is at most one step: the document comes back once and the position turns null.
    CDocument* d = pos ? m_pOnlyDoc : nullptr;
    pos = nullptr;
    return d;
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCSTR path, BOOL makeVisible) {
    if (CDocument* doc = m_pOnlyDoc) {
        // The one document takes the new contents in its own frame.
        BOOL ok = path ? doc->OnOpenDocument(path) : doc->OnNewDocument();
        // A failed load returns null but leaves the existing document and its frame in place.
        if (!ok) return nullptr;
        if (path) doc->SetPathName(path);
        // No new frame is made, so the existing views are told to start over with the new
        // contents.
        for (POSITION pos = doc->GetFirstViewPosition(); pos;) doc->GetNextView(pos)->OnInitialUpdate();
        return doc;
    }
    CDocument* doc = CreateNewDocument();
    return doc ? OpenInto(doc, path, makeVisible) : nullptr;
}

CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                                     const CRuntimeClass* viewClass)
    : CDocTemplate(nIDResource, docClass, frameClass, viewClass) {}

CMultiDocTemplate::~CMultiDocTemplate() {
    // Each removal erases from m_docList, so the loop runs over a copy. Clearing the documents'
    // back pointers keeps their destructors from calling a template that is gone.
    for (CDocument* d : std::vector<CDocument*>(m_docList)) RemoveDocument(d);
}

void CMultiDocTemplate::AddDocument(CDocument* doc) {
    CDocTemplate::AddDocument(doc);
    m_docList.push_back(doc);
}

void CMultiDocTemplate::RemoveDocument(CDocument* doc) {
    CDocTemplate::RemoveDocument(doc);
    // Erasing a document that isn't listed does nothing, so a repeated removal is harmless.
    std::erase(m_docList, doc);
}

POSITION CMultiDocTemplate::GetFirstDocPosition() const { return position_of(0, m_docList.size()); }

CDocument* CMultiDocTemplate::GetNextDoc(POSITION& pos) const {
    // Same position scheme as CDocument::GetNextView: null or an index past the end stops the
    // walk.
    size_t i = index_of(pos);
    if (!pos || i >= m_docList.size()) {
        pos = nullptr;
        return nullptr;
    }
    pos = position_of(i + 1, m_docList.size());
    return m_docList[i];
}

CDocument* CMultiDocTemplate::OpenDocumentFile(LPCSTR path, BOOL makeVisible) {
    // Each call makes a new document and frame; a path that is already open is not looked up.
    CDocument* doc = CreateNewDocument();
    if (!doc) return nullptr;
    if (!path) {
        CString name;
        GetDocString(name, docName);
        // The counter rises before use, giving "Untitled1", then "Untitled2", or "Sheet1" where
        // the resource names "Sheet". Numbers are not reused, even if opening fails afterwards.
        doc->SetTitle(zrm::afx::format("%s%u", name.IsEmpty() ? "Untitled" : name.GetString(), ++m_nUntitledCount).c_str());
    }
    return OpenInto(doc, path, makeVisible);
}
