// Command targets, message maps and windows: binding objects to windows,
// the library's window procedure, dispatch, reflection, PreTranslateMessage.
#include <algorithm>
#include <mutex>
#include <set>
#include <strings.h>
#include <unordered_map>

#include "afxwin.h"
#include "internal.h"

namespace {

// Ties objects to window handles and carries messages from the system to their handlers.
// AfxWndProc looks the object up in g_bound, or takes the one CreateEx left in t_creating, pushes
// the message on t_current and calls WindowProc. WindowProc tries OnWndMsg, which offers control
// messages to the child first and then searches the message maps through DispatchEntry; what stays
// unhandled goes to DefWindowProc. The stock handlers reach the same default through the message
// on top of t_current. Unbound handles get per-thread temporary objects, valid until
// delete_temporary_windows runs. g_mu guards g_bound alone; the remaining window state here is per
// thread.
std::mutex g_mu;
// The map does not own its objects. Lookups release the lock before a handler runs, so handlers
// may create, bind and destroy windows without deadlock.
std::unordered_map<HWND, CWnd*> g_bound;
// Set just around ::CreateWindowEx and cleared by the first message that claims it. It is per
// thread because a window's messages during creation arrive on the creating thread.
thread_local CWnd* t_creating = nullptr;
// A stack, because a handler that sends a message re-enters AfxWndProc before its own message is
// finished.
thread_local std::vector<MSG> t_current;  // the messages being handled, innermost last
thread_local std::unordered_map<HWND, std::unique_ptr<CWnd>> t_temp_windows;

// The temporary object of a window no object is bound to: of the library's
// control class for a standard control, so that a caller may use what
// GetDlgItem answers as that control; a plain CWnd for other windows.
std::unique_ptr<CWnd> temporary_for(HWND h) {
    char name[32] = "";
    ::GetClassName(h, name, sizeof name);
    // Window class names ignore case, so "Edit" and "EDIT" both give a CEdit.
    if (!strcasecmp(name, "COMBOBOX")) return std::make_unique<CComboBox>();
    if (!strcasecmp(name, "LISTBOX")) return std::make_unique<CListBox>();
    if (!strcasecmp(name, "EDIT")) return std::make_unique<CEdit>();
    if (!strcasecmp(name, "BUTTON")) return std::make_unique<CButton>();
    if (!strcasecmp(name, "STATIC")) return std::make_unique<CStatic>();
    if (!strcasecmp(name, "SCROLLBAR")) return std::make_unique<CScrollBar>();
    return std::make_unique<CWnd>();
}

bool afx_filter(MSG* msg) { return AfxPreTranslateMessage(msg) != FALSE; }

// The library offers the messages of every dialog loop to PreTranslateMessage.
const bool g_filter_installed = [] {
    // Runs during static initialization; the constant exists so that this call happens without
    // anyone asking for it.
    zrm::set_message_filter(&afx_filter);
    return true;
}();

// WM_COMMAND and WM_NOTIFY are absent because OnWndMsg sends them through OnCommand and OnNotify,
// which do their own reflection.
bool reflected_by_child(UINT msg) {
    switch (msg) {
        case WM_DRAWITEM: case WM_MEASUREITEM: case WM_COMPAREITEM: case WM_DELETEITEM:
        case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
        case WM_HSCROLL: case WM_VSCROLL:
            return true;
        default:
            return false;
    }
}

// The control a parent's message is about (null when it is about no control).
HWND child_of_message(HWND parent, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_DRAWITEM: {
            auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
            // For a menu item hwndItem holds a menu handle, not a window, so it must not be looked
            // up as a control.
            return d && d->CtlType != ODT_MENU ? d->hwndItem : nullptr;
        }
        case WM_MEASUREITEM: {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            // This structure carries a control ID but no window handle, hence the lookup through
            // the parent.
            return m && m->CtlType != ODT_MENU ? ::GetDlgItem(parent, static_cast<int>(m->CtlID)) : nullptr;
        }
        case WM_COMPAREITEM: {
            auto* c = reinterpret_cast<COMPAREITEMSTRUCT*>(lp);
            return c ? c->hwndItem : nullptr;
        }
        case WM_DELETEITEM: {
            auto* d = reinterpret_cast<DELETEITEMSTRUCT*>(lp);
            return d ? d->hwndItem : nullptr;
        }
        case WM_HSCROLL:
        case WM_VSCROLL:
        case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
            (void)wp;
            // The control's handle travels in lParam. It is null when the scroll bar belongs to
            // the window itself, which then counts as no control.
            return reinterpret_cast<HWND>(lp);
        default:
            return nullptr;
    }
}

}  // namespace

namespace zrm::afx {

bool is_null(const void* p) {
    // The empty assembly claims to rewrite p, so the compiler cannot apply its assumption that
    // "this" is never null and drop the comparison.
    asm("" : "+r"(p));  // a null object's members may be called: the check must stay
    return p == nullptr;
}

void delete_temporary_windows() {
    // Temporary objects do not own their windows. Clearing the handle first makes ~CWnd skip its
    // DestroyWindow branch. Pointers that FromHandle gave out for unbound windows on this thread
    // dangle afterwards, so none may be kept across this call.
    for (auto& [h, w] : t_temp_windows) w->m_hWnd = nullptr;
    t_temp_windows.clear();
}

}  // namespace zrm::afx

// ---- command targets ----

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // A null pfn ends an entry table; DispatchEntry's inner loop relies on it.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
    // The null base getter ends the chain of maps, so this is the last map searched.
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Searches the maps from the most derived class to the base, and the first matching entry ends the
// search. With pHandlerInfo it only reports that a handler exists and does not run it.
bool CCmdTarget::DispatchEntry(UINT nMessage, UINT nCode, UINT nID, WPARAM wParam, LPARAM lParam, LRESULT* pResult,
                               void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    bool by_id = nMessage == WM_COMMAND || nMessage == WM_NOTIFY;
    LRESULT scratch = 0;
    // Handlers can write a result without testing the pointer, even for callers such as OnCmdMsg
    // that pass none.
    if (!pResult) pResult = &scratch;
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
            // A registered message gets its number at run time, so the entry points to the
            // variable and it is read at each dispatch.
            UINT m = e->pnRegistered ? *e->pnRegistered : e->nMessage;
            if (m != nMessage || (!m && !e->pnRegistered) || e->nCode != nCode) continue;
            // The ID range counts for commands and notifications only: an entry for 100 to 110
            // takes ID 105 and skips 111. Reflected messages have shifted numbers and so ignore
            // the ID.
            if (by_id && (nID < e->nID || nID > e->nLastID)) continue;
            if (pHandlerInfo) {
                pHandlerInfo->pTarget = this;
                return true;
            }
            // The handler's own answer is returned. When it is false the message counts as
            // unhandled, yet no base class entry is tried.
            return e->pfn(this, wParam, lParam, pResult, nID, pExtra);
        }
    }
    return false;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // Commands are keyed by notification code and ID. The handler gets zero for wParam and lParam,
    // so whatever else it needs must come through pExtra.
    return DispatchEntry(WM_COMMAND, static_cast<UINT>(nCode), nID, 0, 0, nullptr, pExtra, pHandlerInfo);
}

// ---- CCmdUI ----

void CCmdUI::Enable(BOOL on) {
    if (m_pMenu) m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
    else if (m_pOther) m_pOther->EnableWindow(on);
    // Set even when there is neither a menu nor a window, because DoUpdate reads it to learn
    // whether a handler has already decided the state.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int check) {
    if (m_pMenu) m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
    else if (m_pOther) m_pOther->SendMessage(BM_SETCHECK, static_cast<WPARAM>(check), 0);
}

// Gives the same mark as SetCheck and leaves the other items of the group as they are.
void CCmdUI::SetRadio(BOOL on) { SetCheck(on ? 1 : 0); }

void CCmdUI::SetText(LPCSTR text) {
    if (m_pMenu) {
        // ModifyMenu replaces the item's flags along with its text, so the present state is read
        // first and passed back. An item that is grayed and checked stays both.
        UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
        m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, text);
    } else if (m_pOther) {
        m_pOther->SetWindowText(text);
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler) {
    // Must be reset here, since the same object may serve several items and an old TRUE would
    // suppress the automatic disabling below.
    m_bEnableChanged = FALSE;
    BOOL handled = target->OnCmdMsg(m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), this, nullptr);
    if (!handled && disableIfNoHandler && !m_bEnableChanged) {
        // Passing info turns the second call into a question: the item is enabled exactly when the
        // target reports a CN_COMMAND handler, and the command itself is not run.
        AFX_CMDHANDLERINFO info;
        Enable(target->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return handled;
}

// ---- windows: binding ----

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

const AFX_MSGMAP* CWnd::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
    // Links to the CCmdTarget map, so a search that finds nothing in a window class goes on there.
    static const AFX_MSGMAP map = {&CCmdTarget::GetThisMessageMap, entries};
    return &map;
}

const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

CWnd::~CWnd() {
    // Temporary and detached objects fail this test, so destroying them leaves the window alone.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
        // Its window goes with it; the window's last messages see this class only.
        if (::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
        // If WM_NCDESTROY passed through AfxWndProc, it has already detached the object and m_hWnd
        // is null. Otherwise the map entry is removed here, so that it does not outlive the
        // object.
        if (m_hWnd) Unbind();
    }
}

// May be called through a null pointer; SetParent and GetNextDlgTabItem below depend on that for
// an absent argument.
HWND CWnd::GetSafeHwnd() const { return zrm::afx::is_null(this) ? nullptr : m_hWnd; }

void CWnd::Bind(HWND h) {
    m_hWnd = h;
    std::lock_guard<std::mutex> lk(g_mu);
    // Replaces any earlier entry for the handle. Attach therefore checks for one before it calls
    // this.
    g_bound[h] = this;
}

void CWnd::Unbind() {
    std::lock_guard<std::mutex> lk(g_mu);
    auto it = g_bound.find(m_hWnd);
    // Erases the entry only if it still names this object, so another object's binding survives.
    // m_hWnd must still hold the handle here, which is why Detach clears it afterwards.
    if (it != g_bound.end() && it->second == this) g_bound.erase(it);
}

// Answers bound objects only and never creates one. The pointer is not protected once the lock is
// released.
CWnd* CWnd::FromHandlePermanent(HWND h) {
    if (!h) return nullptr;
    std::lock_guard<std::mutex> lk(g_mu);
    auto it = g_bound.find(h);
    return it == g_bound.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND h) {
    if (!h) return nullptr;
    if (CWnd* w = FromHandlePermanent(h)) return w;
    // One temporary object is kept per handle and thread, so repeated calls answer the same
    // pointer until the temporaries are deleted.
    auto& slot = t_temp_windows[h];
    if (!slot) {
        slot = temporary_for(h);
        // Sets the handle directly instead of calling Bind: a temporary object must stay out of
        // g_bound, or it would start receiving the window's messages.
        slot->m_hWnd = h;
    }
    return slot.get();
}

BOOL CWnd::Attach(HWND h) {
    // One object per window and one window per object. A temporary object for the handle does not
    // stand in the way, as it is not in g_bound.
    if (!h || m_hWnd || FromHandlePermanent(h)) return FALSE;
    Bind(h);
    return TRUE;
}

HWND CWnd::Detach() {
    HWND h = m_hWnd;
    if (h) Unbind();
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassWindow(HWND h) {
    // Binding comes before the procedure is swapped, so the first message to reach AfxWndProc
    // already finds its object.
    if (!Attach(h)) return FALSE;
    auto old = reinterpret_cast<WNDPROC>(::SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // A window whose class already uses AfxWndProc keeps a null m_pfnSuper. Storing AfxWndProc
    // there would make DefWindowProc call back into it without end.
    if (old != &AfxWndProc) m_pfnSuper = old;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    HWND h = parent ? ::GetDlgItem(parent->m_hWnd, static_cast<int>(id)) : nullptr;
    return h ? SubclassWindow(h) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
    // The old procedure is put back only while AfxWndProc is still the installed one. If someone
    // subclassed on top, writing here would cut them out of the chain.
    if (m_pfnSuper && ::GetWindowLongPtr(m_hWnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&AfxWndProc))
        ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

// ---- creation ----

LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
    static std::mutex mu;
    // Names are never erased and set nodes do not move, so the returned c_str() stays valid after
    // the call.
    static std::set<std::string> names;
    // The name is built from the arguments, so equal requests share one class. With CS_DBLCLKS,
    // which is 8, it begins "ZrmAfx:8:".
    std::string name = zrm::afx::format("ZrmAfx:%x:%p:%p:%p", classStyle, static_cast<void*>(cursor),
                                        static_cast<void*>(background), static_cast<void*>(icon));
    // Held through the registration, so a second thread asking for the same name waits until the
    // first has tried to register the class.
    std::lock_guard<std::mutex> lk(mu);
    auto [it, added] = names.insert(name);
    if (added) {
        WNDCLASS wc{};
        wc.style = classStyle;
        wc.lpfnWndProc = &AfxWndProc;
        wc.hInstance = AfxGetInstanceHandle();
        wc.hCursor = cursor;
        wc.hbrBackground = background;
        wc.hIcon = icon;
        wc.lpszClassName = it->c_str();
        WNDCLASS existing{};
        if (!::GetClassInfo(wc.hInstance, wc.lpszClassName, &existing)) ::RegisterClass(&wc);
    }
    return it->c_str();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
    // A background brush may be a system colour index plus one, which keeps index 0 apart from "no
    // brush". COLOR_WINDOW is 5, so the value stored is 6.
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                           reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1)));
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int cx, int cy,
                    HWND parent, HMENU idOrMenu, LPVOID param) {
    CREATESTRUCT cs{};
    cs.lpCreateParams = param;
    cs.hInstance = AfxGetInstanceHandle();
    cs.hMenu = idOrMenu;
    cs.hwndParent = parent;
    cs.cx = cx;
    cs.cy = cy;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // An override may change any field or refuse the creation, so the call below reads everything
    // back from cs and not from the parameters.
    if (!PreCreateWindow(cs)) return FALSE;
    // Creations can nest, when a handler creates another window; the outer value is restored once
    // this one is done.
    CWnd* prev = t_creating;
    t_creating = this;
    HWND h = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                              cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    // AfxWndProc clears t_creating when it claims the object. If it still equals this, the class
    // has its own procedure and nothing is bound yet. After a failed creation an override of
    // PostNcDestroy may have deleted the object, so from here to the failure return the pointer is
    // compared but not followed.
    bool bound_by_procedure = t_creating != this;
    t_creating = prev;
    if (!h) return FALSE;  // a window that was bound is gone with its object's PostNcDestroy
    if (!bound_by_procedure) SubclassWindow(h);  // a control's class: bound now that it exists
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                    UINT id, LPVOID param) {
    // Turns edges into sizes: left 10 and right 110 give a width of 100. For a child window the
    // menu argument carries the control ID.
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), param);
}

BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  CCreateContext* context) {
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id, context);
}

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

// ---- the window procedure and dispatch ----

LRESULT CALLBACK AfxWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    CWnd* w = CWnd::FromHandlePermanent(h);
    // The first message of a window under creation arrives before ::CreateWindowEx returns, so its
    // handle is learned here. That lets the object see its own creation messages.
    if (!w && t_creating) {
        w = t_creating;
        // Cleared before any handler runs; otherwise a window created inside one could be bound to
        // this same object.
        t_creating = nullptr;
        w->Bind(h);
    }
    if (!w) return ::DefWindowProc(h, msg, wp, lp);
    // Time and cursor position are filled with zeros, so GetCurrentMessage cannot be used to read
    // them.
    t_current.push_back(MSG{h, msg, wp, lp, 0, {0, 0}});
    LRESULT r = w->WindowProc(msg, wp, lp);
    t_current.pop_back();
    // This is a window's last message. The old procedure is restored and the object detached
    // first, and PostNcDestroy comes last because an override may delete the object; after it only
    // the local r is used.
    if (msg == WM_NCDESTROY) {
        if (w->m_pfnSuper && ::GetWindowLongPtr(h, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&AfxWndProc))
            ::SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(w->m_pfnSuper));
        w->m_pfnSuper = nullptr;
        w->Detach();
        w->PostNcDestroy();
    }
    return r;
}

// Points into a vector that may grow: the pointer is good only until this thread handles another
// message.
const MSG* CWnd::GetCurrentMessage() { return t_current.empty() ? nullptr : &t_current.back(); }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT r = 0;
    // FALSE from OnWndMsg means unhandled and leads to the default processing, whose result
    // replaces r.
    if (!OnWndMsg(message, wParam, lParam, &r)) r = DefWindowProc(message, wParam, lParam);
    return r;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A subclassed control gets its original behaviour from the procedure it had before;
    // CallWindowProc is the required way to call it.
    if (m_pfnSuper) return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
    const MSG* m = GetCurrentMessage();
    // Uses the parameters as they arrived, not values a handler has changed since. Outside any
    // message it does nothing and answers 0.
    return m ? DefWindowProc(m->message, m->wParam, m->lParam) : 0;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam)) return FALSE;
        *pResult = 0;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        LRESULT r = 0;
        // The null test comes first because OnNotify reads the structure without checking it.
        if (!lParam || !OnNotify(wParam, lParam, &r)) return FALSE;
        *pResult = r;
        return TRUE;
    }
    if (reflected_by_child(message)) {
        HWND child = child_of_message(m_hWnd, message, wParam, lParam);
        // A window can be named in its own message, as a dialog is in WM_CTLCOLORDLG; it must not
        // be treated as its own child. Only bound children are asked.
        CWnd* c = child && child != m_hWnd ? FromHandlePermanent(child) : nullptr;
        // The child has the first say, and the parent's map is searched only when the child
        // declines.
        if (c && c->OnChildNotify(message, wParam, lParam, pResult)) return TRUE;
    }
    return DispatchEntry(message, 0, 0, wParam, lParam, pResult, nullptr, nullptr);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT id = LOWORD(wParam);
    auto ctl = reinterpret_cast<HWND>(lParam);
    // The high word is the control's notification code and the low word the ID: 0x00010064 is code
    // 1 from control 100.
    int code = HIWORD(wParam);
    if (!ctl) {
        // Without a control the high word only tells a menu (0) from an accelerator (1). Replacing
        // it lets one CN_COMMAND entry serve both.
        code = CN_COMMAND;  // a menu item or an accelerator
    } else if (ctl != m_hWnd) {
        CWnd* c = FromHandlePermanent(ctl);
        if (c && c->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr)) return TRUE;
    }
    return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    auto* nm = reinterpret_cast<NMHDR*>(lParam);
    if (nm->hwndFrom && nm->hwndFrom != m_hWnd) {
        CWnd* c = FromHandlePermanent(nm->hwndFrom);
        if (c && c->OnChildNotify(WM_NOTIFY, wParam, lParam, pResult)) return TRUE;
    }
    // Notifications are matched by code and by the sender's ID, so one entry can cover a range of
    // controls.
    return DispatchEntry(WM_NOTIFY, nm->code, static_cast<UINT>(nm->idFrom), wParam, lParam, pResult, nullptr, nullptr);
}

// The point a control class overrides to see its parent's messages before the reflected map
// entries do.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    switch (message) {
        case WM_COMMAND:
            // The added base keeps messages reflected from the parent apart from the same messages
            // sent by this window's own children.
            return DispatchEntry(WM_COMMAND + WM_REFLECT_BASE, HIWORD(wParam), 0, wParam, lParam, pResult, nullptr, nullptr);
        case WM_NOTIFY: {
            auto* nm = reinterpret_cast<NMHDR*>(lParam);
            return DispatchEntry(WM_NOTIFY + WM_REFLECT_BASE, nm->code, 0, wParam, lParam, pResult, nullptr, nullptr);
        }
        case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
            // Seven colour messages become one entry, with lParam replaced by the control type:
            // WM_CTLCOLORSTATIC, 0x138, less WM_CTLCOLORMSGBOX, 0x132, gives 6. The handler no
            // longer sees the window handle.
            return DispatchEntry(WM_CTLCOLOR + WM_REFLECT_BASE, 0, 0, wParam,
                                 static_cast<LPARAM>(message - WM_CTLCOLORMSGBOX), pResult, nullptr, nullptr);
        case WM_HSCROLL:
        case WM_VSCROLL:
            return DispatchEntry(message + WM_REFLECT_BASE, 0, 0, wParam, lParam, pResult, nullptr, nullptr);
        // The draw, measure, compare and delete item messages end here, so a control handles them
        // by overriding OnChildNotify.
        default:
            return FALSE;
    }
}

// Offers the message now being handled to the child; it answers FALSE if the child has no bound
// object or no message is in progress.
BOOL CWnd::ReflectLastMsg(HWND child, LRESULT* pResult) {
    CWnd* c = FromHandlePermanent(child);
    const MSG* m = GetCurrentMessage();
    return c && m ? c->OnChildNotify(m->message, m->wParam, m->lParam, pResult) : FALSE;
}

BOOL CWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG* msg) {
    // Starts at the window the message is for and goes outward, so the innermost object can claim
    // it first.
    for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
        CWnd* w = FromHandlePermanent(h);
        if (w && w->PreTranslateMessage(msg)) return TRUE;
        // The stop window itself is still asked. The style test is needed because ::GetParent
        // answers the owner for a popup, and the walk would otherwise leave the dialog for its
        // owner.
        if (h == stop || !(::GetWindowLong(h, GWL_STYLE) & WS_CHILD)) break;
    }
    return FALSE;
}

BOOL AfxPreTranslateMessage(MSG* msg) {
    if (!msg) return FALSE;
    // With an application object the decision is wholly its own; the walk below serves programs
    // without one.
    if (CWinApp* app = AfxGetApp()) return app->PreTranslateMessage(msg);
    return CWnd::WalkPreTranslateTree(nullptr, msg);
}

// ---- data exchange entry ----

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    try {
        // A CUserException ends the exchange and becomes FALSE; other exceptions pass to the
        // caller. Values exchanged before the throw are not rolled back here.
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        return FALSE;
    }
    return TRUE;
}

// ---- window calls ----

void CWnd::GetWindowText(CString& text) const {
    int n = ::GetWindowTextLength(m_hWnd);
    // One extra byte for the terminator: a text of 3 characters needs a buffer of 4 and is cut
    // back to 3 below.
    std::string buf(static_cast<size_t>(n) + 1, '\0');
    n = ::GetWindowText(m_hWnd, buf.data(), n + 1);
    // The length asked for first may be larger than what is copied, so the second count decides.
    buf.resize(static_cast<size_t>(std::max(n, 0)));
    text = buf;
}

int CWnd::GetDlgItemText(int id, CString& text) const {
    HWND c = ::GetDlgItem(m_hWnd, id);
    if (!c) {
        text.Empty();
        return 0;
    }
    FromHandle(c)->GetWindowText(text);
    return text.GetLength();
}

CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }

int CWnd::SetDlgCtrlID(int id) { return static_cast<int>(::SetWindowLong(m_hWnd, GWL_ID, id)); }

// Answers the lowest checked ID in the range, or 0 when none is checked.
int CWnd::GetCheckedRadioButton(int first, int last) const {
    for (int id = first; id <= last; ++id)
        if (::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED) return id;
    return 0;
}

// A RECT is laid out as two points, so both corners are mapped in one call with a count of 2.
void CWnd::ClientToScreen(LPRECT rc) const { ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(rc), 2); }
void CWnd::ScreenToClient(LPRECT rc) const { ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(rc), 2); }

void CWnd::CenterWindow(CWnd* alternate) {
    CRect me;
    GetWindowRect(&me);
    // The work area is the fallback when no usable reference window is found.
    CRect area(zrm::screen_area().work);
    bool child = (GetStyle() & WS_CHILD) != 0;
    // The alternate window wins; otherwise a child is centred on its parent and a top-level window
    // on its owner.
    HWND ref = alternate ? alternate->m_hWnd : child ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
    if (!ref && !child && AfxGetMainWnd() && AfxGetMainWnd()->m_hWnd != m_hWnd) ref = AfxGetMainWnd()->m_hWnd;
    // A child is centred in the reference's client area, mapped to screen coordinates. Other
    // windows use the whole outer rectangle, and only of a visible window that is not minimized,
    // as a hidden or minimized one gives no useful place.
    if (child && ref) {
        ::GetClientRect(ref, &area);
        ::MapWindowPoints(ref, nullptr, reinterpret_cast<LPPOINT>(&area), 2);
    } else if (ref && ::IsWindowVisible(ref) && !::IsIconic(ref)) {
        ::GetWindowRect(ref, &area);
    }
    // All in screen coordinates: an area from 0 to 1000 and a width of 400 give a left edge of
    // 300.
    CPoint at(area.left + (area.Width() - me.Width()) / 2, area.top + (area.Height() - me.Height()) / 2);
    if (!child) {
        // Over its owner, but inside the work area.
        const RECT in = zrm::fit_in_work_area(RECT{at.x, at.y, at.x + me.Width(), at.y + me.Height()});
        at = CPoint(in.left, in.top);
    }
    // A child's position is relative to its parent's client area, so the real parent is used here
    // even when the centring was done on an alternate window.
    if (child) ::ScreenToClient(::GetParent(m_hWnd), &at);
    ::SetWindowPos(m_hWnd, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::SetParent(CWnd* parent) { return FromHandle(::SetParent(m_hWnd, parent->GetSafeHwnd())); }
CWnd* CWnd::GetOwner() const { return FromHandle(::GetWindow(m_hWnd, GW_OWNER)); }
CWnd* CWnd::GetTopLevelParent() const { return FromHandle(::GetAncestor(m_hWnd, GA_ROOT)); }
CWnd* CWnd::GetWindow(UINT cmd) const { return FromHandle(::GetWindow(m_hWnd, cmd)); }
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }

CWnd* CWnd::GetNextDlgTabItem(CWnd* ctl, BOOL previous) const {
    return FromHandle(::GetNextDlgTabItem(m_hWnd, ctl->GetSafeHwnd(), previous));
}

CFrameWnd* CWnd::GetParentFrame() const {
    for (HWND h = ::GetParent(m_hWnd); h; h = ::GetParent(h)) {
        CWnd* w = FromHandlePermanent(h);
        // Tested before the style check, so a top-level frame is found before the walk ends at it.
        if (w && w->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(w);
        if (!(::GetWindowLong(h, GWL_STYLE) & WS_CHILD)) break;
    }
    return nullptr;
}

CFrameWnd* CWnd::GetTopLevelFrame() const {
    // A frame counts as its own answer when no other frame encloses it.
    CFrameWnd* top = IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? const_cast<CFrameWnd*>(static_cast<const CFrameWnd*>(this)) : nullptr;
    for (CFrameWnd* f = GetParentFrame(); f; f = f->GetParentFrame()) top = f;
    return top;
}

BOOL CWnd::ModifyStyle(HWND h, DWORD remove, DWORD add, UINT flags) {
    DWORD style = static_cast<DWORD>(::GetWindowLong(h, GWL_STYLE));
    // Removal comes first, so a bit named in both stays set: style 6, remove 2, add 1 gives 5.
    DWORD next = (style & ~remove) | add;
    if (next == style) return FALSE;
    ::SetWindowLong(h, GWL_STYLE, static_cast<LONG>(next));
    // Moves and resizes nothing; it only delivers the caller's flags, such as SWP_FRAMECHANGED,
    // which makes a border change take effect. With zero flags the call is skipped.
    if (flags) ::SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) { return ModifyStyle(m_hWnd, remove, add, flags); }

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
    DWORD style = GetExStyle();
    DWORD next = (style & ~remove) | add;
    // FALSE means that nothing needed changing, as in ModifyStyle.
    if (next == style) return FALSE;
    ::SetWindowLong(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(next));
    if (flags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

void CWnd::SetFont(CFont* font, BOOL redraw) {
    // A null font selects the system font. The window does not take ownership of the handle, so
    // the font must outlive its use there.
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr), redraw);
}

CFont* CWnd::GetFont() const {
    auto h = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT, 0, 0));
    // A null handle means the control draws with the system font, so callers must expect a null
    // pointer.
    return h ? CFont::FromHandle(h) : nullptr;
}

CMenu* CWnd::GetMenu() const {
    HMENU m = ::GetMenu(m_hWnd);
    return m ? CMenu::FromHandle(m) : nullptr;
}

BOOL CWnd::SetMenu(CMenu* menu) { return ::SetMenu(m_hWnd, menu ? menu->m_hMenu : nullptr); }

CMenu* CWnd::GetSystemMenu(BOOL revert) const {
    HMENU m = ::GetSystemMenu(m_hWnd, revert);
    // When revert is TRUE the system resets the menu and returns no handle, so the answer is null.
    return m ? CMenu::FromHandle(m) : nullptr;
}

int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type) {
    return ::MessageBox(m_hWnd, text, caption ? caption : AfxGetAppName(), type);
}

// The caller must give the context back through ReleaseDC on the same window.
CDC* CWnd::GetDC() {
    HDC dc = ::GetDC(m_hWnd);
    return dc ? CDC::FromHandle(dc) : nullptr;
}

int CWnd::ReleaseDC(CDC* dc) { return dc ? ::ReleaseDC(m_hWnd, dc->m_hDC) : 0; }

// ---- default handlers ----

int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
// These defaults ignore their arguments and hand the original message to Default. An override that
// calls its base with changed arguments therefore does not change what the system sees.
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
// For colour messages the numeric result is the brush handle itself, so it is cast and not looked
// up.
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) { Default(); }
void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
BOOL CWnd::OnCopyData(CWnd*, COPYDATASTRUCT*) { return static_cast<BOOL>(Default()); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
BOOL CWnd::OnQueryEndSession() { return static_cast<BOOL>(Default()); }
void CWnd::OnEndSession(BOOL) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
