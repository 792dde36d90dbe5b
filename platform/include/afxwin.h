// The class library over the window model: command targets with message
// maps, windows, the application, frames, documents and views, dialogs with
// data exchange, the standard controls, drawing objects and menus.
//
// Objects and windows: a class-library object is bound to its window
// (m_hWnd) for the window's life. Windows the library creates get the
// library's window procedure from their first message on; a control or a
// dialog item is subclassed (SubclassWindow, SubclassDlgItem, DDX_Control),
// and a control created by Create is subclassed as soon as it exists.
// FromHandle answers the bound object, or a temporary one for a window of
// no object (of the control's class for a standard control: a combo box's
// is a CComboBox), kept until the thread's next idle time. Frames and views
// delete themselves when their window is gone (PostNcDestroy).
//
// Messages: WindowProc -> OnWndMsg looks the message up in the class's
// message map and the maps of its bases; what no entry takes goes to
// DefWindowProc (the window's own procedure, as it was before
// subclassing). WM_COMMAND and WM_NOTIFY of a control, and its owner-draw,
// colour and scroll messages, are first offered to the control's own object
// (OnChildNotify: the ..._REFLECT entries and DrawItem/MeasureItem); a
// reflected entry that takes the message keeps it from the parent, except
// the _EX forms returning FALSE. Commands travel the frame's route: active
// view, its document, the frame, the application.
//
// Before a message is dispatched, the application's loop, the modal dialog
// loop and the test driver's keys offer it to PreTranslateMessage of the
// window it is for and of each parent up to the top-level window.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "afx.h"
#include "commctrl.h"

#ifndef afx_msg
#define afx_msg
#endif

class CWnd;
class CCmdTarget;
class CCmdUI;
class CDC;
class CMenu;
class CFont;
class CDocument;
class CView;
class CFrameWnd;
class CDocTemplate;
class CScrollBar;
class CWinApp;
struct CCreateContext;

// ---- message maps ----

// The reflected form of a message, as the control's own map names it.
#define WM_REFLECT_BASE 0xBC00
// Equal to BN_CLICKED, which is 0 as well, so a menu item, an accelerator and a button with the
// same id all reach one ON_COMMAND row.
#define CN_COMMAND 0
// As a UINT this is 0xFFFFFFFF. A control's notification code comes from a 16-bit half of wParam
// and stops at 0xFFFF, so a real notification cannot be taken for an update request.
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))

// One entry: the message (or WM_COMMAND / WM_NOTIFY with a notification
// code and a range of control ids) and the call that handles it; the call
// answers whether it took the message.
struct AFX_MSGMAP_ENTRY {
    // 0 in ON_REGISTERED_MESSAGE rows as well as in the closing row, so a 0 here does not mark the
    // end of the table.
    UINT nMessage;
    // The control's notification code, CN_COMMAND or CN_UPDATE_COMMAND_UI; 0 in the rows of plain
    // window messages, which have no code. Negative WM_NOTIFY codes are stored as UINT: -2 becomes
    // 0xFFFFFFFE, so the value looked up must be converted the same way.
    UINT nCode;
    // First id of an inclusive range that ends at nLastID. Rows for a single control give the same
    // id twice; window message and reflected rows have 0 in both.
    UINT nID;
    UINT nLastID;
    const UINT* pnRegistered;  // ON_REGISTERED_MESSAGE: the variable holding the number
    bool (*pfn)(CCmdTarget* target, WPARAM wParam, LPARAM lParam, LRESULT* result, UINT id, void* extra);
};
// One class's table and the way to its base's. The link is a function, not a pointer to the map,
// so no map depends on another having been built first. A search that starts at the object's own
// class and follows the links finds a derived class's row before its base's.
struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};
// What OnCmdMsg finds without calling (pHandlerInfo of OnCmdMsg).
struct AFX_CMDHANDLERINFO {
    // Filled in when OnCmdMsg is asked whether a handler exists: the object that would take the
    // command.
    CCmdTarget* pTarget = nullptr;
};

// Declares the map twice over: the static function lets a derived map name its base's without an
// object, the virtual one yields the map of the object's real class. It leaves the access at
// protected, so it goes last in a class or before a new access label.
#define DECLARE_MESSAGE_MAP()                          \
protected:                                             \
    static const AFX_MSGMAP* GetThisMessageMap();      \
    const AFX_MSGMAP* GetMessageMap() const override;

// Opens a function body and an array that END_MESSAGE_MAP closes, so the two must be used as a
// pair with nothing but rows between. The thunks in the rows cast to ThisClass, which is why that
// alias is set up here. The array is static, since the map returned keeps pointing at it.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                          \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }   \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                   \
        using ThisClass = theClass;                                                     \
        using TheBaseClass = baseClass;                                                 \
        static const AFX_MSGMAP_ENTRY entries[] = {

// The row with a null pfn ends the table. If baseClass has no map of its own, as CStatic has none,
// TheBaseClass::GetThisMessageMap resolves to the nearest ancestor's, here CWnd's, and the chain
// stays whole.
#define END_MESSAGE_MAP()                                                   \
    {0, 0, 0, 0, nullptr, nullptr}};                                        \
        static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, entries}; \
        return &map;                                                        \
    }

// A thunk: the object as its class, the call of the handler.
#define ZRM_MSG(msg, code, id, last, body)                                                              \
    {msg, code, id, last, nullptr,                                                                      \
     [](CCmdTarget* t_, WPARAM wParam_, LPARAM lParam_, LRESULT* r_, UINT id_, void* x_) -> bool {      \
         auto* self_ = static_cast<ThisClass*>(t_);                                                     \
         (void)self_; (void)wParam_; (void)lParam_; (void)r_; (void)id_; (void)x_;                       \
         body                                                                                           \
     }},
// A row for a window message, which has neither code nor ids. The preprocessor splits arguments at
// commas, so a body may hold commas inside parentheses and not outside them.
#define ZRM_WM(msg, body) ZRM_MSG(msg, 0, 0, 0, body)
// Takes each half of lParam as signed: 0xFFFB in the low word is x = -5, as happens left of the
// client area while the mouse is captured or on a monitor left of the main one.
#define ZRM_PT CPoint(static_cast<int>(static_cast<short>(LOWORD(lParam_))), static_cast<int>(static_cast<short>(HIWORD(lParam_))))

// Window messages.
#define ON_MESSAGE(msg, fn) ZRM_WM(msg, *r_ = self_->fn(wParam_, lParam_); return true;)
// Stores the address of `var`, not its value, because RegisterWindowMessage hands out the number
// at run time. `var` must therefore be a variable that lives as long as the table and is set
// before the message can arrive.
#define ON_REGISTERED_MESSAGE(var, fn)                                                                     \
    {0, 0, 0, 0, &var, [](CCmdTarget* t_, WPARAM w_, LPARAM l_, LRESULT* r_, UINT, void*) -> bool {     \
         *r_ = static_cast<ThisClass*>(t_)->fn(w_, l_);                                                  \
         return true;                                                                                   \
     }},
// The handler's result answers the message: 0 goes on, -1 makes the window's creation fail.
#define ON_WM_CREATE() ZRM_WM(WM_CREATE, *r_ = self_->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam_)); return true;)
// A void handler's row reports the message as taken without touching *r_, so the result is
// whatever the dispatching code had put there. The same holds for the other rows here that do not
// assign *r_.
#define ON_WM_DESTROY() ZRM_WM(WM_DESTROY, self_->OnDestroy(); return true;)
#define ON_WM_CLOSE() ZRM_WM(WM_CLOSE, self_->OnClose(); return true;)
#define ON_WM_PAINT() ZRM_WM(WM_PAINT, self_->OnPaint(); return true;)
// A nonzero result tells Windows the background is done; 0 leaves it marked for erasing, which
// BeginPaint then reports in fErase.
#define ON_WM_ERASEBKGND() ZRM_WM(WM_ERASEBKGND, *r_ = self_->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam_))); return true;)
// cx and cy measure the client area. Minimising sends SIZE_MINIMIZED with 0 by 0, so layout code
// must stand a size of nothing.
#define ON_WM_SIZE() ZRM_WM(WM_SIZE, self_->OnSize(static_cast<UINT>(wParam_), static_cast<short>(LOWORD(lParam_)), static_cast<short>(HIWORD(lParam_))); return true;)
#define ON_WM_MOVE() ZRM_WM(WM_MOVE, self_->OnMove(static_cast<short>(LOWORD(lParam_)), static_cast<short>(HIWORD(lParam_))); return true;)
#define ON_WM_TIMER() ZRM_WM(WM_TIMER, self_->OnTimer(static_cast<UINT_PTR>(wParam_)); return true;)
// wParam is the window losing the focus, or null when it belongs to none of this thread's windows;
// ON_WM_KILLFOCUS passes the one gaining it.
#define ON_WM_SETFOCUS() ZRM_WM(WM_SETFOCUS, self_->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam_))); return true;)
#define ON_WM_KILLFOCUS() ZRM_WM(WM_KILLFOCUS, self_->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam_))); return true;)
// The low word of lParam is the repeat count. The high word has the scan code in its low byte and
// the key's former state in bit 14, so `flags & 0x4000` spots auto-repeat. The three key rows
// below split lParam alike.
#define ON_WM_CHAR() ZRM_WM(WM_CHAR, self_->OnChar(static_cast<UINT>(wParam_), LOWORD(lParam_), HIWORD(lParam_)); return true;)
#define ON_WM_KEYDOWN() ZRM_WM(WM_KEYDOWN, self_->OnKeyDown(static_cast<UINT>(wParam_), LOWORD(lParam_), HIWORD(lParam_)); return true;)
#define ON_WM_KEYUP() ZRM_WM(WM_KEYUP, self_->OnKeyUp(static_cast<UINT>(wParam_), LOWORD(lParam_), HIWORD(lParam_)); return true;)
#define ON_WM_SYSKEYDOWN() ZRM_WM(WM_SYSKEYDOWN, self_->OnSysKeyDown(static_cast<UINT>(wParam_), LOWORD(lParam_), HIWORD(lParam_)); return true;)
// The flags are the MK_ bits for the keys and buttons held, and the point is in client
// coordinates, unlike the screen coordinates of ON_WM_CONTEXTMENU.
#define ON_WM_LBUTTONDOWN() ZRM_WM(WM_LBUTTONDOWN, self_->OnLButtonDown(static_cast<UINT>(wParam_), ZRM_PT); return true;)
#define ON_WM_LBUTTONUP() ZRM_WM(WM_LBUTTONUP, self_->OnLButtonUp(static_cast<UINT>(wParam_), ZRM_PT); return true;)
#define ON_WM_LBUTTONDBLCLK() ZRM_WM(WM_LBUTTONDBLCLK, self_->OnLButtonDblClk(static_cast<UINT>(wParam_), ZRM_PT); return true;)
#define ON_WM_RBUTTONDOWN() ZRM_WM(WM_RBUTTONDOWN, self_->OnRButtonDown(static_cast<UINT>(wParam_), ZRM_PT); return true;)
#define ON_WM_RBUTTONUP() ZRM_WM(WM_RBUTTONUP, self_->OnRButtonUp(static_cast<UINT>(wParam_), ZRM_PT); return true;)
#define ON_WM_MOUSEMOVE() ZRM_WM(WM_MOUSEMOVE, self_->OnMouseMove(static_cast<UINT>(wParam_), ZRM_PT); return true;)
// The point is in screen coordinates. Opened from the keyboard, the message carries (-1, -1),
// which the signed reading in ZRM_PT preserves; the handler then has to choose a place itself.
#define ON_WM_CONTEXTMENU() ZRM_WM(WM_CONTEXTMENU, self_->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wParam_)), ZRM_PT); return true;)
// One handler serves six messages, so this expands to six rows differing in the message and in the
// CTLCOLOR_ kind passed on. The brush returned becomes the message's result and is used after the
// handler has ended, so it must not be a local object's.
#define ON_WM_CTLCOLOR()                                                                                    \
    ZRM_MSG(WM_CTLCOLOREDIT, 0, 0, 0, *r_ = reinterpret_cast<LRESULT>(self_->OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam_)), CWnd::FromHandle(reinterpret_cast<HWND>(lParam_)), CTLCOLOR_EDIT)); return true;) \
    ZRM_MSG(WM_CTLCOLORLISTBOX, 0, 0, 0, *r_ = reinterpret_cast<LRESULT>(self_->OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam_)), CWnd::FromHandle(reinterpret_cast<HWND>(lParam_)), CTLCOLOR_LISTBOX)); return true;) \
    ZRM_MSG(WM_CTLCOLORBTN, 0, 0, 0, *r_ = reinterpret_cast<LRESULT>(self_->OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam_)), CWnd::FromHandle(reinterpret_cast<HWND>(lParam_)), CTLCOLOR_BTN)); return true;) \
    ZRM_MSG(WM_CTLCOLORDLG, 0, 0, 0, *r_ = reinterpret_cast<LRESULT>(self_->OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam_)), CWnd::FromHandle(reinterpret_cast<HWND>(lParam_)), CTLCOLOR_DLG)); return true;) \
    ZRM_MSG(WM_CTLCOLORSTATIC, 0, 0, 0, *r_ = reinterpret_cast<LRESULT>(self_->OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam_)), CWnd::FromHandle(reinterpret_cast<HWND>(lParam_)), CTLCOLOR_STATIC)); return true;) \
    ZRM_MSG(WM_CTLCOLORSCROLLBAR, 0, 0, 0, *r_ = reinterpret_cast<LRESULT>(self_->OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam_)), CWnd::FromHandle(reinterpret_cast<HWND>(lParam_)), CTLCOLOR_SCROLLBAR)); return true;)
// Sets the result to TRUE after the handler, which is how the sender learns that the item was
// drawn. ON_WM_MEASUREITEM does the same for the sizes.
#define ON_WM_DRAWITEM() ZRM_WM(WM_DRAWITEM, self_->OnDrawItem(static_cast<int>(wParam_), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam_)); *r_ = TRUE; return true;)
#define ON_WM_MEASUREITEM() ZRM_WM(WM_MEASUREITEM, self_->OnMeasureItem(static_cast<int>(wParam_), reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam_)); *r_ = TRUE; return true;)
// The position is 16 bits wide and counts for the thumb codes alone; SB_THUMBTRACK beyond 32767
// needs GetScrollInfo. lParam is the scroll bar control, or 0 for the window's own bar. The cast
// to CScrollBar works because that class adds no data to CWnd.
#define ON_WM_HSCROLL() ZRM_WM(WM_HSCROLL, self_->OnHScroll(LOWORD(wParam_), static_cast<short>(HIWORD(wParam_)), reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(lParam_)))); return true;)
#define ON_WM_VSCROLL() ZRM_WM(WM_VSCROLL, self_->OnVScroll(LOWORD(wParam_), static_cast<short>(HIWORD(wParam_)), reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(lParam_)))); return true;)
// Windows uses the low four bits of the id itself, so compare `id & 0xFFF0` with SC_CLOSE and the
// like. Commands the handler does not want must go on to the base class, or the window can no
// longer be moved, sized or closed from its menu.
#define ON_WM_SYSCOMMAND() ZRM_WM(WM_SYSCOMMAND, self_->OnSysCommand(static_cast<UINT>(wParam_), lParam_); return true;)
// The data behind the structure is readable during the call alone; a handler that needs it later
// has to copy it. The result tells the sender whether it was accepted.
#define ON_WM_COPYDATA() ZRM_WM(WM_COPYDATA, *r_ = self_->OnCopyData(CWnd::FromHandle(reinterpret_cast<HWND>(wParam_)), reinterpret_cast<COPYDATASTRUCT*>(lParam_)); return true;)
#define ON_WM_SHOWWINDOW() ZRM_WM(WM_SHOWWINDOW, self_->OnShowWindow(static_cast<BOOL>(wParam_), static_cast<UINT>(lParam_)); return true;)
// The handler edits the structure in place. For an overlapped window this can arrive before
// WM_CREATE, when members set up in OnCreate do not exist yet.
#define ON_WM_GETMINMAXINFO() ZRM_WM(WM_GETMINMAXINFO, self_->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam_)); return true;)
// `index` is the popup's position in its parent menu; the high word is nonzero for the window
// menu.
#define ON_WM_INITMENUPOPUP() ZRM_WM(WM_INITMENUPOPUP, self_->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(wParam_)), LOWORD(lParam_), HIWORD(lParam_)); return true;)
// FALSE refuses the end of the session. Cleaning up belongs in OnEndSession, because another
// program may still refuse after this one has agreed.
#define ON_WM_QUERYENDSESSION() ZRM_WM(WM_QUERYENDSESSION, *r_ = self_->OnQueryEndSession(); return true;)
#define ON_WM_ENDSESSION() ZRM_WM(WM_ENDSESSION, self_->OnEndSession(static_cast<BOOL>(wParam_)); return true;)
// The low word of wParam tells how the window was activated and the high word whether it is
// minimised, so the handler's arguments come in another order than the message's.
#define ON_WM_ACTIVATE() ZRM_WM(WM_ACTIVATE, self_->OnActivate(LOWORD(wParam_), CWnd::FromHandle(reinterpret_cast<HWND>(lParam_)), HIWORD(wParam_)); return true;)
#define ON_WM_NCDESTROY() ZRM_WM(WM_NCDESTROY, self_->OnNcDestroy(); return true;)

// Commands (menu items, accelerators, and controls' notifications with code 0).
#define ON_COMMAND(id, fn) ZRM_MSG(WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id), self_->fn(); return true;)
// The handler gets the id and decides: FALSE reports the command as not taken, and the search goes
// on to other entries and targets.
#define ON_COMMAND_EX(id, fn) ZRM_MSG(WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id), return self_->fn(id_) != FALSE;)
// Both ends belong to the range. The handler gets the id, as one function otherwise could not tell
// which item was meant.
#define ON_COMMAND_RANGE(id, last, fn) ZRM_MSG(WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(last), self_->fn(id_); return true;)
// Shares WM_COMMAND and the id with ON_COMMAND and differs by its code, so an item can have one
// row for its action and one for its state. The extra pointer must be a CCmdUI here, as the thunk
// casts it without a check.
#define ON_UPDATE_COMMAND_UI(id, fn) ZRM_MSG(WM_COMMAND, CN_UPDATE_COMMAND_UI, static_cast<UINT>(id), static_cast<UINT>(id), self_->fn(static_cast<CCmdUI*>(x_)); return true;)
#define ON_UPDATE_COMMAND_UI_RANGE(id, last, fn) ZRM_MSG(WM_COMMAND, CN_UPDATE_COMMAND_UI, static_cast<UINT>(id), static_cast<UINT>(last), self_->fn(static_cast<CCmdUI*>(x_)); return true;)
// The row for a control's WM_COMMAND with a given code. The macros below fix the code. Codes
// repeat between kinds of control, LBN_SELCHANGE and CBN_SELCHANGE both being 1, so it is the id
// that tells them apart.
#define ON_CONTROL(code, id, fn) ZRM_MSG(WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), self_->fn(); return true;)
#define ON_CONTROL_RANGE(code, id, last, fn) ZRM_MSG(WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(last), self_->fn(id_); return true;)
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_BN_SETFOCUS(id, fn) ON_CONTROL(BN_SETFOCUS, id, fn)
#define ON_BN_KILLFOCUS(id, fn) ON_CONTROL(BN_KILLFOCUS, id, fn)
// Arrives after the edit has repainted, EN_UPDATE before it. Setting a single-line edit's text
// from the program brings it too, so a handler that rewrites its own control calls itself again
// unless a flag stops it.
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_MAXTEXT(id, fn) ON_CONTROL(EN_MAXTEXT, id, fn)
// Sent for the user's choices in a list box with LBS_NOTIFY; SetCurSel from the program does not
// cause it, so code that selects must refresh dependent controls itself.
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_LBN_SETFOCUS(id, fn) ON_CONTROL(LBN_SETFOCUS, id, fn)
#define ON_LBN_KILLFOCUS(id, fn) ON_CONTROL(LBN_KILLFOCUS, id, fn)
// Arrives before the edit part shows the new choice. Read it with GetCurSel and GetLBText; the
// window text may still be the old one. SetCurSel does not cause it.
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_DBLCLK(id, fn) ON_CONTROL(CBN_DBLCLK, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_EDITUPDATE(id, fn) ON_CONTROL(CBN_EDITUPDATE, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(CBN_CLOSEUP, id, fn)
// The list was left with a choice accepted, or with CBN_SELENDCANCEL, given up. A program that
// acts while the list is open can use this pair to tell the two apart.
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_CBN_SELENDCANCEL(id, fn) ON_CONTROL(CBN_SELENDCANCEL, id, fn)
#define ON_CBN_SETFOCUS(id, fn) ON_CONTROL(CBN_SETFOCUS, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(CBN_KILLFOCUS, id, fn)
// A static control sends its notifications with the SS_NOTIFY style alone. STN_CLICKED is 0, so
// this row is the same as an ON_COMMAND for the id.
#define ON_STN_CLICKED(id, fn) ON_CONTROL(STN_CLICKED, id, fn)
#define ON_STN_DBLCLK(id, fn) ON_CONTROL(STN_DBLCLK, id, fn)

// Notifications (WM_NOTIFY) of the controls with the id or ids.
#define ON_NOTIFY(code, id, fn) ZRM_MSG(WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), self_->fn(reinterpret_cast<NMHDR*>(lParam_), r_); return true;)
// The handler gets the id as well and returns whether it took the notification. What the control
// is to be told goes into *pResult, a separate matter from the return value.
#define ON_NOTIFY_EX(code, id, fn) ZRM_MSG(WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), return self_->fn(id_, reinterpret_cast<NMHDR*>(lParam_), r_) != FALSE;)
#define ON_NOTIFY_RANGE(code, id, last, fn) ZRM_MSG(WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(last), self_->fn(id_, reinterpret_cast<NMHDR*>(lParam_), r_); return true;)

// Reflected to the control's own object: the parent does not get the
// message, except from an _EX handler answering FALSE.
#define ON_CONTROL_REFLECT(code, fn) ZRM_MSG(WM_COMMAND + WM_REFLECT_BASE, static_cast<UINT>(code), 0, 0, self_->fn(); return true;)
// The reflected message has a number of its own: WM_COMMAND 0x0111 plus 0xBC00 is 0xBD11. A
// control's map can thus hold this row beside a plain WM_COMMAND one without the two being
// confused. The ids stay 0, as the message is about the control itself.
#define ON_CONTROL_REFLECT_EX(code, fn) ZRM_MSG(WM_COMMAND + WM_REFLECT_BASE, static_cast<UINT>(code), 0, 0, return self_->fn() != FALSE;)
// The code is compared as a UINT, so NM_CLICK, which is -2, is stored as 0xFFFFFFFE. The handler
// reads further fields by casting the NMHDR to the structure that belongs to the code.
#define ON_NOTIFY_REFLECT(code, fn) ZRM_MSG(WM_NOTIFY + WM_REFLECT_BASE, static_cast<UINT>(code), 0, 0, self_->fn(reinterpret_cast<NMHDR*>(lParam_), r_); return true;)
#define ON_NOTIFY_REFLECT_EX(code, fn) ZRM_MSG(WM_NOTIFY + WM_REFLECT_BASE, static_cast<UINT>(code), 0, 0, return self_->fn(reinterpret_cast<NMHDR*>(lParam_), r_) != FALSE;)
// In the reflected message lParam carries the CTLCOLOR_ kind, not a window. A null brush makes the
// row answer false, which offers the message to the parent; the colours set on the context by then
// remain set.
#define ON_WM_CTLCOLOR_REFLECT() ZRM_WM(WM_CTLCOLOR + WM_REFLECT_BASE, { HBRUSH b_ = self_->CtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam_)), static_cast<UINT>(lParam_)); if (!b_) return false; *r_ = reinterpret_cast<LRESULT>(b_); return true; })
// No CScrollBar argument as in ON_WM_HSCROLL: the object handling the message is the scroll bar.
#define ON_WM_HSCROLL_REFLECT() ZRM_WM(WM_HSCROLL + WM_REFLECT_BASE, self_->HScroll(LOWORD(wParam_), static_cast<short>(HIWORD(wParam_))); return true;)
#define ON_WM_VSCROLL_REFLECT() ZRM_WM(WM_VSCROLL + WM_REFLECT_BASE, self_->VScroll(LOWORD(wParam_), static_cast<short>(HIWORD(wParam_))); return true;)

// The kind of control of OnCtlColor and CtlColor (WM_CTLCOLOR stands for
// all WM_CTLCOLOR* messages when reflected).
#define WM_CTLCOLOR 0x0019
// The kinds follow the order of the WM_CTLCOLOR* messages: WM_CTLCOLORBTN 0x0135 less
// WM_CTLCOLORMSGBOX 0x0132 is 3, CTLCOLOR_BTN.
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6

// ---- command targets ----
class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    // Looks for the handler of a command (CN_COMMAND, a control's code,
    // CN_UPDATE_COMMAND_UI with the CCmdUI in pExtra) in this object's maps
    // and calls it; with pHandlerInfo it only tells whether there is one.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);
    // The root of the map chain, public so that a derived map can take its address.
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

protected:
    // Calls the first entry of the maps that matches and takes the message.
    bool DispatchEntry(UINT nMessage, UINT nCode, UINT nID, WPARAM wParam, LPARAM lParam, LRESULT* pResult,
                       void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);
};

// The state of a menu item as the program's ON_UPDATE_COMMAND_UI handlers set it.
class CCmdUI {
public:
    // The command being updated; m_nIndex is the item's position in m_pMenu. A handler working for
    // a range goes by m_nID to tell the items apart.
    UINT m_nID = 0;
    UINT m_nIndex = 0;
    CMenu* m_pMenu = nullptr;
    CWnd* m_pOther = nullptr;  // a control standing for the command, when there is one
    BOOL m_bEnableChanged = FALSE;
    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCSTR text);
    // Asks the target; with no handler of its own, the item is enabled when
    // some target has the command and bDisableIfNoHndler is set.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
};

// ---- GDI objects ----
class CGdiObject : public CObject {
    DECLARE_DYNAMIC(CGdiObject)
public:
    // Kept as the general HGDIOBJ. The derived classes add no data and cast it back in their
    // conversion operators, so a handle of the wrong kind attached here goes unnoticed until GDI
    // refuses it.
    HGDIOBJ m_hObject = nullptr;
    CGdiObject() = default;
    ~CGdiObject() override;
    // Not copyable: two objects holding one handle could not both be the one to delete it.
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    operator HGDIOBJ() const { return m_hObject; }
    HGDIOBJ GetSafeHandle() const;  // null for a null object
    BOOL Attach(HGDIOBJ h);
    // Hands the handle over and leaves the object without it; deleting the GDI object is then the
    // caller's business.
    HGDIOBJ Detach();
    // An object still selected into a device context cannot be deleted, so select the former one
    // back first.
    BOOL DeleteObject();
    // `out` must fit the kind of object: LOGFONT for a font, BITMAP for a bitmap, LOGPEN for a
    // pen. Returns the bytes written, 0 on failure.
    int GetObject(int size, LPVOID out) const;
    BOOL CreateStockObject(int index);
    // The object of a handle: a temporary one, until the thread's next idle time.
    static CGdiObject* FromHandle(HGDIOBJ h);
};

class CPen : public CGdiObject {
    DECLARE_DYNAMIC(CPen)
public:
    CPen() = default;
    // The result of CreatePen is dropped, as a constructor has none to give; test GetSafeHandle()
    // where a failure matters. The brush constructors behave alike.
    CPen(int style, int width, COLORREF colour) { CreatePen(style, width, colour); }
    BOOL CreatePen(int style, int width, COLORREF colour);
    BOOL CreatePenIndirect(const LOGPEN* lp);
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
    // The downcast is unchecked. The object may be a temporary one, so a pen kept beyond the
    // current message is better kept as a handle.
    static CPen* FromHandle(HPEN h) { return static_cast<CPen*>(CGdiObject::FromHandle(h)); }
};

class CBrush : public CGdiObject {
    DECLARE_DYNAMIC(CBrush)
public:
    CBrush() = default;
    explicit CBrush(COLORREF colour) { CreateSolidBrush(colour); }
    CBrush(int hatch, COLORREF colour) { CreateHatchBrush(hatch, colour); }
    BOOL CreateSolidBrush(COLORREF colour);
    BOOL CreateHatchBrush(int hatch, COLORREF colour);
    // The brush depends on the bitmap's pixels at the time of the call; the bitmap may be deleted
    // afterwards without harm to the brush.
    BOOL CreatePatternBrush(class CBitmap* bitmap);
    BOOL CreateSysColorBrush(int index);
    BOOL CreateBrushIndirect(const LOGBRUSH* lb);
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
    static CBrush* FromHandle(HBRUSH h) { return static_cast<CBrush*>(CGdiObject::FromHandle(h)); }
};

class CFont : public CGdiObject {
    DECLARE_DYNAMIC(CFont)
public:
    BOOL CreateFontIndirect(const LOGFONT* lf);
    // A positive height is the cell height, a negative one the character height without internal
    // leading, 0 a default. For a point size use minus points times dots per inch over 72: 9
    // points at 96 dpi is -12.
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                    BYTE strikeout, BYTE charset, BYTE out_precision, BYTE clip_precision, BYTE quality,
                    BYTE pitch_and_family, LPCSTR face);
    // A font of `tenths` tenths of a point (on the screen, or on the given context).
    BOOL CreatePointFont(int tenths, LPCSTR face, CDC* dc = nullptr);
    int GetLogFont(LOGFONT* lf) const { return GetObject(sizeof(LOGFONT), lf); }
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
    static CFont* FromHandle(HFONT h) { return static_cast<CFont*>(CGdiObject::FromHandle(h)); }
};

class CBitmap : public CGdiObject {
    DECLARE_DYNAMIC(CBitmap)
public:
    BOOL LoadBitmap(UINT id);
    BOOL LoadBitmap(LPCSTR name);
    BOOL CreateBitmap(int w, int h, UINT planes, UINT bpp, const void* bits);
    // Give the context of a window or the screen. A fresh memory context has a 1 by 1 monochrome
    // bitmap selected, and a bitmap made compatible with that is monochrome too.
    BOOL CreateCompatibleBitmap(CDC* dc, int w, int h);
    // Copies the bitmap's measures into `bm`; bmBits is filled for DIB sections and null for
    // ordinary bitmaps.
    int GetBitmap(BITMAP* bm) const { return GetObject(sizeof(BITMAP), bm); }
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
    static CBitmap* FromHandle(HBITMAP h) { return static_cast<CBitmap*>(CGdiObject::FromHandle(h)); }
};

class CRgn : public CGdiObject {
    DECLARE_DYNAMIC(CRgn)
public:
    BOOL CreateRectRgn(int l, int t, int r, int b);
    BOOL CreateRectRgnIndirect(const RECT* rc);
    // This region receives the result and must already exist, for instance as an empty one from
    // CreateRectRgn(0, 0, 0, 0). It may also be one of the operands. `mode` RGN_COPY uses `a`
    // alone.
    int CombineRgn(CRgn* a, CRgn* b, int mode);
    BOOL PtInRegion(int x, int y) const;
    operator HRGN() const { return static_cast<HRGN>(m_hObject); }
    static CRgn* FromHandle(HRGN h) { return static_cast<CRgn*>(CGdiObject::FromHandle(h)); }
};

// ---- device contexts ----
class CDC : public CObject {
    DECLARE_DYNAMIC(CDC)
public:
    // The inline calls below go through this handle, queries such as GetTextColor and
    // GetDeviceCaps included, so setting m_hAttribDC alone does not change what they report.
    HDC m_hDC = nullptr;
    HDC m_hAttribDC = nullptr;
    CDC() = default;
    ~CDC() override;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const;  // null for a null object
    BOOL Attach(HDC h);
    HDC Detach();
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL CreateDC(LPCSTR driver, LPCSTR device, LPCSTR port, const void* devmode);
    BOOL DeleteDC();
    static CDC* FromHandle(HDC h);

    // Returns the object selected before, perhaps a temporary one. Select it back before the new
    // object is destroyed; GDI does not delete an object that is still in use by a context.
    CGdiObject* SelectObject(CGdiObject* obj);
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    CGdiObject* SelectStockObject(int index);
    CFont* GetCurrentFont() const;
    // Returns the level to hand to RestoreDC. Restoring brings back pens, fonts, colours, clipping
    // and mapping in one go, and levels saved after that one are lost; RestoreDC(-1) undoes the
    // latest.
    int SaveDC() { return ::SaveDC(m_hDC); }
    BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

    // Returns the former colour, to be set again when done; CLR_INVALID means failure.
    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    int GetBkMode() const { return ::GetBkMode(m_hDC); }
    UINT SetTextAlign(UINT a) { return ::SetTextAlign(m_hDC, a); }
    int SetROP2(int rop) { return ::SetROP2(m_hDC, rop); }
    int SetMapMode(int mode) { return ::SetMapMode(m_hDC, mode); }
    int GetMapMode() const { return ::GetMapMode(m_hDC); }
    // The origin and extent setters return the former values. The extents take effect in
    // MM_ISOTROPIC and MM_ANISOTROPIC alone, so SetMapMode comes first.
    CPoint SetWindowOrg(int x, int y);
    CPoint SetViewportOrg(int x, int y);
    CSize SetWindowExt(int x, int y);
    CSize SetViewportExt(int x, int y);
    void DPtoLP(LPPOINT pts, int count = 1) const { ::DPtoLP(m_hDC, pts, count); }
    // Treats the rectangle as two points, top left and bottom right. In a mapping mode whose y
    // axis runs upwards the result has top and bottom the other way round, and NormalizeRect may
    // be needed.
    void DPtoLP(LPRECT rc) const { ::DPtoLP(m_hDC, reinterpret_cast<LPPOINT>(rc), 2); }
    void LPtoDP(LPPOINT pts, int count = 1) const { ::LPtoDP(m_hDC, pts, count); }
    void LPtoDP(LPRECT rc) const { ::LPtoDP(m_hDC, reinterpret_cast<LPPOINT>(rc), 2); }
    // Clipping can just shrink this way, never grow; put SaveDC before and RestoreDC after to get
    // the larger area back.
    int IntersectClipRect(int l, int t, int r, int b) { return ::IntersectClipRect(m_hDC, l, t, r, b); }
    int IntersectClipRect(const RECT* rc) { return IntersectClipRect(rc->left, rc->top, rc->right, rc->bottom); }
    // A null region takes the clipping away. GDI works with a copy, so the region object may be
    // changed or deleted afterwards.
    int SelectClipRgn(CRgn* rgn) { return ::SelectClipRgn(m_hDC, rgn ? static_cast<HRGN>(rgn->m_hObject) : nullptr); }
    int GetClipBox(LPRECT rc) const { return ::GetClipBox(m_hDC, rc); }

    // `count` is in bytes, and the text needs no terminator. The CString form passes its own
    // length.
    BOOL TextOut(int x, int y, LPCSTR text, int count) { return ::TextOut(m_hDC, x, y, text, count); }
    BOOL TextOut(int x, int y, const CString& s) { return TextOut(x, y, s, s.GetLength()); }
    // With ETO_OPAQUE `rc` is filled with the background colour, with ETO_CLIPPED it bounds the
    // text. `dx` gives the distance from each character to the next and needs `count` entries;
    // null takes the font's own widths.
    BOOL ExtTextOut(int x, int y, UINT options, const RECT* rc, LPCSTR text, UINT count, const INT* dx) {
        return ::ExtTextOut(m_hDC, x, y, options, rc, text, count, dx);
    }
    BOOL ExtTextOut(int x, int y, UINT options, const RECT* rc, const CString& s, const INT* dx) {
        return ExtTextOut(x, y, options, rc, s, static_cast<UINT>(s.GetLength()), dx);
    }
    // A count of -1 means the text ends at its NUL. With DT_CALCRECT nothing is drawn and `rc` is
    // changed to the size needed, so do not pass a rectangle still wanted as it was.
    int DrawText(LPCSTR text, int count, LPRECT rc, UINT format) { return ::DrawText(m_hDC, text, count, rc, format); }
    int DrawText(const CString& s, LPRECT rc, UINT format) { return DrawText(s, s.GetLength(), rc, format); }
    CSize GetTextExtent(LPCSTR text, int count) const;
    CSize GetTextExtent(const CString& s) const { return GetTextExtent(s, s.GetLength()); }
    BOOL GetTextMetrics(LPTEXTMETRIC tm) const { return ::GetTextMetrics(m_hDC, tm); }

    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    // The end point itself is not drawn: from (0, 0) to (5, 0) the pixels are 0 to 4. The current
    // position moves to the end, ready for the next line.
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    BOOL Polyline(const POINT* pts, int count) { return ::Polyline(m_hDC, pts, count); }
    BOOL Polygon(const POINT* pts, int count) { return ::Polygon(m_hDC, pts, count); }
    // Draws the border with the current pen and fills with the current brush. The right and bottom
    // edges are outside, so 0, 0, 10, 10 covers pixels 0 to 9.
    BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
    BOOL Rectangle(const RECT* rc) { return Rectangle(rc->left, rc->top, rc->right, rc->bottom); }
    BOOL RoundRect(int l, int t, int r, int b, int w, int h) { return ::RoundRect(m_hDC, l, t, r, b, w, h); }
    BOOL Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
    BOOL Ellipse(const RECT* rc) { return Ellipse(rc->left, rc->top, rc->right, rc->bottom); }
    // Reads the handle straight from `brush`, which must not be null; FrameRect does likewise. The
    // current brush of the context plays no part.
    void FillRect(const RECT* rc, CBrush* brush) { ::FillRect(m_hDC, rc, static_cast<HBRUSH>(brush->m_hObject)); }
    void FillSolidRect(const RECT* rc, COLORREF c);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF c);
    void FrameRect(const RECT* rc, CBrush* brush) { ::FrameRect(m_hDC, rc, static_cast<HBRUSH>(brush->m_hObject)); }
    // Inverting the same area twice restores it, and so does DrawFocusRect, which works by
    // exclusive or. Both must be undone with the same rectangle, and before a repaint underneath
    // spoils the match.
    void InvertRect(const RECT* rc) { ::InvertRect(m_hDC, rc); }
    void DrawFocusRect(const RECT* rc) { ::DrawFocusRect(m_hDC, rc); }
    // A frame with the top and left edges in one colour, bottom and right in the other.
    void Draw3dRect(const RECT* rc, COLORREF top_left, COLORREF bottom_right);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF top_left, COLORREF bottom_right);
    BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
    COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }
    // `src` may be null for raster operations that use no source, such as BLACKNESS or DSTINVERT.
    BOOL BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) {
        return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, rop);
    }
    BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop) {
        return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, sw, sh, rop);
    }
    int SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }
};

// The context of a WM_PAINT: BeginPaint in the constructor, EndPaint in the destructor.
class CPaintDC : public CDC {
public:
    // For use while handling WM_PAINT. BeginPaint marks the area as valid; a paint handler that
    // skips it gets the message again and again.
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    // rcPaint is the part that needs drawing and fErase tells whether the background is still to
    // be erased. The destructor needs the same structure for EndPaint.
    PAINTSTRUCT m_ps{};

protected:
    // Remembered for the destructor, since EndPaint wants the window as well as the structure.
    HWND m_hWnd;
};

// A window's client-area context: GetDC / ReleaseDC.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

protected:
    // ReleaseDC in the destructor must name the window that GetDC was called for.
    HWND m_hWnd;
};

// ---- menus ----
class CMenu : public CObject {
    DECLARE_DYNAMIC(CMenu)
public:
    HMENU m_hMenu = nullptr;
    CMenu() = default;
    ~CMenu() override;
    // Not copyable, for the same reason as the GDI objects: one handle, one holder.
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;
    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const;  // null for a null object
    BOOL Attach(HMENU h);
    HMENU Detach();
    static CMenu* FromHandle(HMENU h);
    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    BOOL LoadMenu(UINT id);
    BOOL LoadMenu(LPCSTR name);
    // A menu set on a window goes with that window, so destroying is for menus that belong to
    // none.
    BOOL DestroyMenu();
    // With MF_POPUP `id` is not a command but the handle of the submenu; with MF_SEPARATOR both id
    // and text are ignored.
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr) { return ::AppendMenu(m_hMenu, flags, id, text); }
    // `pos` is a command id unless `flags` contains MF_BYPOSITION, because MF_BYCOMMAND is 0 and
    // so the default. ModifyMenu, EnableMenuItem, CheckMenuItem and the others with flags follow
    // the same rule.
    BOOL InsertMenu(UINT pos, UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr) { return ::InsertMenu(m_hMenu, pos, flags, id, text); }
    BOOL ModifyMenu(UINT pos, UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr) { return ::ModifyMenu(m_hMenu, pos, flags, id, text); }
    // Takes an item out but leaves its submenu alive for further use; DeleteMenu destroys the
    // submenu too.
    BOOL RemoveMenu(UINT pos, UINT flags) { return ::RemoveMenu(m_hMenu, pos, flags); }
    BOOL DeleteMenu(UINT pos, UINT flags) { return ::DeleteMenu(m_hMenu, pos, flags); }
    // Returns the item's former state, or -1 when there is no such item, and CheckMenuItem does
    // the same.
    UINT EnableMenuItem(UINT id, UINT flags) { return ::EnableMenuItem(m_hMenu, id, flags); }
    UINT CheckMenuItem(UINT id, UINT flags) { return ::CheckMenuItem(m_hMenu, id, flags); }
    // Marks `item` and clears the rest of the range from `first` to `last`, both included; the
    // three are ids or positions alike, by `flags`.
    BOOL CheckMenuRadioItem(UINT first, UINT last, UINT item, UINT flags) { return ::CheckMenuRadioItem(m_hMenu, first, last, item, flags); }
    // For an item with a submenu the low byte holds the flags and the high byte the number of its
    // items. -1 means there is no such item, so test for it before testing bits.
    UINT GetMenuState(UINT id, UINT flags) const { return ::GetMenuState(m_hMenu, id, flags); }
    int GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
    // An item that opens a submenu has no id and gives 0xFFFFFFFF; a separator gives 0.
    UINT GetMenuItemID(int pos) const { return ::GetMenuItemID(m_hMenu, pos); }
    int GetMenuString(UINT id, CString& text, UINT flags) const;
    CMenu* GetSubMenu(int pos) const;
    // x and y are screen coordinates, so a point from a mouse message goes through ClientToScreen
    // first. With TPM_RETURNCMD the result is the chosen id instead of a success flag.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rc = nullptr);
};

// ---- windows ----
class CWnd : public CCmdTarget {
    DECLARE_DYNCREATE(CWnd)
public:
    // Null before creation and after destruction. The inline calls below pass it on unchecked, so
    // they need a live window.
    HWND m_hWnd = nullptr;

    CWnd() = default;
    ~CWnd() override;
    // Not copyable: the library's map leads from a window to one object, and a copy would hold the
    // handle without being that object.
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    operator HWND() const { return GetSafeHwnd(); }
    HWND GetSafeHwnd() const;  // null for a null object

    // The object bound to a window, else a temporary one (until the thread's next idle time).
    static CWnd* FromHandle(HWND h);
    // The object bound to a window, or null.
    static CWnd* FromHandlePermanent(HWND h);
    // Ties object and handle together without rerouting the window's messages, which is what
    // SubclassWindow adds. Detach undoes it and returns the handle.
    BOOL Attach(HWND h);
    HWND Detach();
    // Binds the object to an existing window and routes its messages through the object.
    BOOL SubclassWindow(HWND h);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();

    virtual BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                        CCreateContext* context = nullptr);
    // `idOrMenu` is the control id for a child window and a menu handle for others, as in the
    // Windows call. The overload with a CWnd parent takes a rectangle and a UINT id and so spares
    // the cast.
    virtual BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int cx,
                          int cy, HWND parent, HMENU idOrMenu, LPVOID param = nullptr);
    BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                  UINT id, LPVOID param = nullptr);
    virtual BOOL DestroyWindow();
    // May change the creation record (class, style) before the window is made.
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // The last call an object gets for its window. Objects made with `new` may delete themselves
    // in an override, after which no member may be touched; the empty default suits objects that
    // live on the stack or inside a dialog.
    virtual void PostNcDestroy() {}

    // An override here sees a message before the message maps do. What it does not deal with must
    // be passed to the base version, or the maps and the default handling are cut off.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // TRUE means the message was taken and *pResult is its result; FALSE sends it on to
    // DefWindowProc.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The default handling of the message being handled.
    LRESULT Default();
    // The low word of wParam is the id and the high word the notification code. lParam is the
    // control's window, or 0 for menus and accelerators. TRUE ends the handling.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // lParam points to an NMHDR, whose hwndFrom and idFrom are better guides to the sender than
    // wParam.
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // A message of a control offered to the control's object first; TRUE: it was taken.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    static BOOL ReflectLastMsg(HWND child, LRESULT* pResult = nullptr);
    // TRUE swallows the message, which is then neither translated nor dispatched. Messages sent
    // directly by SendMessage do not pass here, as they never enter the queue.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Offers the message to PreTranslateMessage of the window and its parents up to `stop`.
    static BOOL WalkPreTranslateTree(HWND stop, MSG* pMsg);
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // Dialog data exchange of a window with controls (CDialog, form views).
    virtual BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    // Overrides list their DDX_ and DDV_ calls here once, and the same list serves both
    // directions. Put each DDV_ call right after the DDX_ call of its control: a failed check
    // returns the focus to the last control prepared.
    virtual void DoDataExchange(class CDataExchange* pDX) { (void)pDX; }

    // Waits for the window procedure and returns its answer; PostMessage puts the message in the
    // queue and returns at once. Pointers to local variables may therefore go with SendMessage but
    // not with PostMessage.
    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const { return ::SendMessage(m_hWnd, msg, wParam, lParam); }
    BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const { return ::PostMessage(m_hWnd, msg, wParam, lParam); }
    LRESULT SendDlgItemMessage(int id, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::SendDlgItemMessage(m_hWnd, id, msg, wParam, lParam);
    }

    void SetWindowText(LPCSTR text) { ::SetWindowText(m_hWnd, text); }
    // `size` counts the terminator, and longer text is cut to size - 1 characters.
    int GetWindowText(LPSTR buf, int size) const { return ::GetWindowText(m_hWnd, buf, size); }
    void GetWindowText(CString& text) const;
    // May exceed the true length but never falls short of it, so it serves for sizing a buffer;
    // take the exact count from GetWindowText.
    int GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    int SetDlgCtrlID(int id);
    void SetDlgItemText(int id, LPCSTR text) { ::SetDlgItemText(m_hWnd, id, text); }
    int GetDlgItemText(int id, LPSTR buf, int size) const { return static_cast<int>(::GetDlgItemText(m_hWnd, id, buf, size)); }
    int GetDlgItemText(int id, CString& text) const;
    // `value` is unsigned in type, yet with isSigned TRUE the bits are read as an int: passing -5
    // shows "-5". With FALSE the same bits show 4294967291.
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE) { ::SetDlgItemInt(m_hWnd, id, value, isSigned); }
    // Returns 0 both for the text "0" and for text that is no number, and only `translated` tells
    // them apart. Cast the result to int when reading signed values.
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const {
        return ::GetDlgItemInt(m_hWnd, id, translated, isSigned);
    }
    void CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
    UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
    // Checks `check` and clears the other buttons with ids from `first` to `last`, so the ids of a
    // group must be consecutive.
    void CheckRadioButton(int first, int last, int check) { ::CheckRadioButton(m_hWnd, first, last, check); }
    int GetCheckedRadioButton(int first, int last) const;

    // Returns whether the window was visible before, not whether the call succeeded.
    BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    // Returns nonzero if the window was disabled before. Move the focus away before disabling the
    // control that has it, or keystrokes go nowhere.
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
    void MoveWindow(int x, int y, int w, int h, BOOL repaint = TRUE) { ::MoveWindow(m_hWnd, x, y, w, h, repaint); }
    // MoveWindow wants a width and height, so the edges are subtracted: (10, 20, 110, 70) becomes
    // 100 by 50 at (10, 20). For a child window the position is relative to the parent's client
    // area.
    void MoveWindow(const RECT* rc, BOOL repaint = TRUE) {
        MoveWindow(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, repaint);
    }
    // A null `after` comes out as HWND_TOP, which is 0, so the window is raised unless `flags` has
    // SWP_NOZORDER.
    BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
        return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
    }
    // Screen coordinates, frame included, while GetClientRect starts at (0, 0) and so gives width
    // and height in right and bottom. To place a child from its window rectangle, turn it with the
    // parent's ScreenToClient first.
    void GetWindowRect(LPRECT rc) const { ::GetWindowRect(m_hWnd, rc); }
    void GetClientRect(LPRECT rc) const { ::GetClientRect(m_hWnd, rc); }
    void ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }
    void ClientToScreen(LPRECT rc) const;
    void ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }
    void ScreenToClient(LPRECT rc) const;
    // Places the window over the middle of another (its owner or parent, else the main window).
    void CenterWindow(CWnd* alternate = nullptr);
    // Just marks the client area; painting follows once the queue has nothing more urgent, so
    // several calls cost one repaint. UpdateWindow sends the WM_PAINT at once if anything is
    // marked.
    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    void InvalidateRect(const RECT* rc, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, rc, erase); }
    void ValidateRect(const RECT* rc) { ::ValidateRect(m_hWnd, rc); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    // FALSE stops repainting during many changes, such as filling a list. After turning it on
    // again call Invalidate, because changes made meanwhile were not marked for painting.
    void SetRedraw(BOOL redraw = TRUE) { SendMessage(WM_SETREDRAW, static_cast<WPARAM>(redraw), 0); }
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* GetParent() const;
    CWnd* SetParent(CWnd* parent);
    CWnd* GetOwner() const;
    CWnd* GetTopLevelParent() const;
    // The frame holding the window (the nearest CFrameWnd among its parents).
    CFrameWnd* GetParentFrame() const;
    CFrameWnd* GetTopLevelFrame() const;
    // True for grandchildren and deeper as well, and false for the window itself or a null `w`.
    BOOL IsChild(const CWnd* w) const { return w && ::IsChild(m_hWnd, w->m_hWnd); }
    CWnd* GetWindow(UINT cmd) const;
    CWnd* GetNextDlgTabItem(CWnd* ctl, BOOL previous = FALSE) const;
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_EXSTYLE)); }
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    static BOOL ModifyStyle(HWND h, DWORD remove, DWORD add, UINT flags);
    // Without `proc` the ticks arrive as WM_TIMER and reach ON_WM_TIMER. Using an id again
    // replaces that timer instead of adding one. Ticks do not pile up: a busy program gets one for
    // several periods.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr) { return ::SetTimer(m_hWnd, id, elapse, proc); }
    // A WM_TIMER already in the queue is not withdrawn, so a handler may run once more after this.
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    // The window uses the font without owning it. The CFont must outlive its use there and is
    // typically a member of the dialog, not a local variable.
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;
    CMenu* GetMenu() const;
    BOOL SetMenu(CMenu* menu);
    void DrawMenuBar() { ::DrawMenuBar(m_hWnd); }
    // TRUE throws away changes to the window menu and returns null; FALSE gives the window's own
    // copy for editing.
    CMenu* GetSystemMenu(BOOL revert) const;
    // `big` goes out as wParam, where 1 is ICON_BIG and 0 ICON_SMALL. Returns the former icon,
    // which the window does not destroy.
    HICON SetIcon(HICON icon, BOOL big) {
        return reinterpret_cast<HICON>(SendMessage(WM_SETICON, static_cast<WPARAM>(big), reinterpret_cast<LPARAM>(icon)));
    }
    int MessageBox(LPCSTR text, LPCSTR caption = nullptr, UINT type = MB_OK);
    BOOL BringWindowToTop() { return ::BringWindowToTop(m_hWnd); }
    BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
    CWnd* SetActiveWindow();
    CDC* GetDC();
    // Pairs with each GetDC; common contexts are few, and one that is not released is lost to the
    // rest of the program.
    int ReleaseDC(CDC* dc);
    BOOL IsWindow() const { return ::IsWindow(GetSafeHwnd()); }
    // Describes the message being handled, with its time and cursor position. Meaningful during a
    // handler alone.
    static const MSG* GetCurrentMessage();

    // Handlers the message-map entries call; each does the default handling.
    int OnCreate(LPCREATESTRUCT cs);
    // These handlers are not virtual. A row calls the function of that name in the class whose map
    // holds it, so a derived class needs its own ON_WM_DESTROY row as well as its own OnDestroy,
    // and the base's version runs when the derived one calls it.
    void OnDestroy();
    void OnNcDestroy();
    void OnClose();
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnSize(UINT type, int cx, int cy);
    void OnMove(int x, int y);
    void OnTimer(UINT_PTR id);
    void OnSetFocus(CWnd* old);
    void OnKillFocus(CWnd* next);
    void OnChar(UINT ch, UINT repeat, UINT flags);
    void OnKeyDown(UINT ch, UINT repeat, UINT flags);
    void OnKeyUp(UINT ch, UINT repeat, UINT flags);
    void OnSysKeyDown(UINT ch, UINT repeat, UINT flags);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    void OnRButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnContextMenu(CWnd* wnd, CPoint point);
    // The caller goes on using the brush after the return and does not delete it, so a member
    // brush or a stock brush is the thing to return. Text and background colours are set on `dc`
    // beforehand.
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
    void OnDrawItem(int id, LPDRAWITEMSTRUCT dis);
    void OnMeasureItem(int id, LPMEASUREITEMSTRUCT mis);
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    void OnSysCommand(UINT id, LPARAM lParam);
    BOOL OnCopyData(CWnd* wnd, COPYDATASTRUCT* cds);
    void OnShowWindow(BOOL show, UINT status);
    void OnGetMinMaxInfo(MINMAXINFO* mmi);
    void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
    BOOL OnQueryEndSession();
    void OnEndSession(BOOL ending);
    void OnActivate(UINT state, CWnd* other, BOOL minimized);

    static const AFX_MSGMAP* GetThisMessageMap();
    const AFX_MSGMAP* GetMessageMap() const override;

protected:
    WNDPROC m_pfnSuper = nullptr;  // the window's procedure before the object took it
    // AfxWndProc and CDialog work on the protected binding below, hence the friends.
    friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    friend class CDialog;
    // Binds (or unbinds) the object to m_hWnd in the map of bound windows.
    void Bind(HWND h);
    void Unbind();
};

// The library's window procedure: the bound object's WindowProc.
LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The name of a window class of the library's procedure with these properties (registered once).
LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr, HICON icon = nullptr);

// ---- controls ----
class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    // Labels that take the default id share it, so GetDlgItem cannot tell them apart; give an id
    // of its own to a label that is to be changed later.
    BOOL Create(LPCSTR text, DWORD style, const RECT& rc, CWnd* parent, UINT id = 0xFFFF);
    HICON SetIcon(HICON icon) { return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon), 0)); }
    HICON GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON, 0, 0)); }
    // Returns the bitmap shown before, which the caller has to delete if it was his. The control
    // does not take over the new one, so it must stay alive while shown.
    HBITMAP SetBitmap(HBITMAP bm) {
        return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bm)));
    }
    HBITMAP GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP, 0)); }
    // Called for SS_OWNERDRAW labels through OnChildNotify. The context in `dis` must be left with
    // the objects it came with.
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    BOOL Create(LPCSTR text, DWORD style, const RECT& rc, CWnd* parent, UINT id);
    // 0 is clear, 1 checked and 2 undetermined, the last for three-state buttons, so compare with
    // BST_CHECKED instead of testing for nonzero.
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK, 0, 0)); }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check), 0); }
    UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE, 0, 0)); }
    void SetState(BOOL highlight) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(highlight), 0); }
    // The low byte of the style holds the kind of button: 0x50010003 & 0xFF is 3, BS_AUTOCHECKBOX.
    // The upper bits are the general WS_ styles.
    UINT GetButtonStyle() const { return static_cast<UINT>(GetStyle() & 0xFF); }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, static_cast<LPARAM>(redraw)); }
    HBITMAP SetBitmap(HBITMAP bm) {
        return reinterpret_cast<HBITMAP>(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bm)));
    }
    // The same message as SetBitmap, told apart by IMAGE_ICON in wParam. The button needs BS_ICON,
    // or BS_BITMAP for the other, to show a picture alone.
    HICON SetIcon(HICON icon) {
        return reinterpret_cast<HICON>(SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
    }
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id);
    // The start is in the low word and the end in the high word: 0x00050002 is characters 2 to 4,
    // the end being one past the last. Positions beyond 65535 do not fit; the form with two ints
    // is for long texts.
    DWORD GetSel() const { return static_cast<DWORD>(SendMessage(EM_GETSEL, 0, 0)); }
    void GetSel(int& start, int& end) const;
    // SetSel(0, -1) selects the whole text, and a start of -1 takes the selection away. Unless
    // noScroll is set the caret is scrolled into view.
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void SetSel(DWORD sel, BOOL noScroll = FALSE) { SetSel(LOWORD(sel), HIWORD(sel), noScroll); }
    // With nothing selected the text goes in at the caret. SetSel to the end followed by this
    // appends without rewriting the whole text, as SetWindowText would.
    void ReplaceSel(LPCSTR text, BOOL canUndo = FALSE) {
        SendMessage(EM_REPLACESEL, static_cast<WPARAM>(canUndo), reinterpret_cast<LPARAM>(text));
    }
    // Limits what the user can type or paste; text set by the program may be longer. 0 stands for
    // the control's largest size.
    void LimitText(int max = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(max), 0); }
    void SetLimitText(UINT max) { SendMessage(EM_SETLIMITTEXT, max, 0); }
    UINT GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT, 0, 0)); }
    int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT, 0, 0)); }
    // Go by the returned count for the end of the line, since EM_GETLINE itself does not promise a
    // terminator.
    int GetLine(int line, LPSTR buf, int max) const;
    int LineIndex(int line = -1) const { return static_cast<int>(SendMessage(EM_LINEINDEX, static_cast<WPARAM>(line), 0)); }
    int LineLength(int index = -1) const { return static_cast<int>(SendMessage(EM_LINELENGTH, static_cast<WPARAM>(index), 0)); }
    int LineFromChar(int index = -1) const { return static_cast<int>(SendMessage(EM_LINEFROMCHAR, static_cast<WPARAM>(index), 0)); }
    // The message has the columns in wParam and the lines in lParam, the reverse of the arguments
    // here. Both are relative, and negative amounts scroll back.
    void LineScroll(int lines, int chars = 0) { SendMessage(EM_LINESCROLL, static_cast<WPARAM>(chars), lines); }
    int GetFirstVisibleLine() const { return static_cast<int>(SendMessage(EM_GETFIRSTVISIBLELINE, 0, 0)); }
    // Set by the user's edits and cleared when the program sets the text, so it tells whether
    // there is typed text to save.
    BOOL GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY, 0, 0)); }
    void SetModify(BOOL modified = TRUE) { SendMessage(EM_SETMODIFY, static_cast<WPARAM>(modified), 0); }
    BOOL SetReadOnly(BOOL readOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, static_cast<WPARAM>(readOnly), 0)); }
    // Goes through unsigned char so that a Windows-1252 bullet, 0x95, arrives as 0x95 and not
    // sign-extended as a negative number. 0 shows the text in clear.
    void SetPasswordChar(char ch) { SendMessage(EM_SETPASSWORDCHAR, static_cast<unsigned char>(ch), 0); }
    char GetPasswordChar() const { return static_cast<char>(SendMessage(EM_GETPASSWORDCHAR, 0, 0)); }
    BOOL CanUndo() const { return static_cast<BOOL>(SendMessage(EM_CANUNDO, 0, 0)); }
    // A second Undo takes back the first one, as the control remembers a single step.
    BOOL Undo() { return static_cast<BOOL>(SendMessage(EM_UNDO, 0, 0)); }
    void EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER, 0, 0); }
    void Clear() { SendMessage(WM_CLEAR, 0, 0); }
    void Copy() { SendMessage(WM_COPY, 0, 0); }
    void Cut() { SendMessage(WM_CUT, 0, 0); }
    void Paste() { SendMessage(WM_PASTE, 0, 0); }
};

class CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
public:
    BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id);
    // Returns the row the string landed in, which in an LBS_SORT list need not be the last; use it
    // for SetItemData. Negative means failure. An owner-drawn list without LBS_HASSTRINGS keeps
    // the pointer itself as the item data.
    int AddString(LPCSTR s) { return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s))); }
    // Puts the string where told even in a sorted list, so it can break the order. Index -1
    // appends.
    int InsertString(int index, LPCSTR s) {
        return static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s)));
    }
    int DeleteString(UINT index) { return static_cast<int>(SendMessage(LB_DELETESTRING, index, 0)); }
    void ResetContent() { SendMessage(LB_RESETCONTENT, 0, 0); }
    int GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT, 0, 0)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL, 0, 0)); }
    // For single-selection lists. -1 clears the selection and returns LB_ERR although nothing went
    // wrong.
    int SetCurSel(int index) { return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index), 0)); }
    int GetSel(int index) const { return static_cast<int>(SendMessage(LB_GETSEL, static_cast<WPARAM>(index), 0)); }
    // For multiple-selection lists. The flag travels in wParam and the index in lParam, and index
    // -1 applies it to every row.
    int SetSel(int index, BOOL select = TRUE) { return static_cast<int>(SendMessage(LB_SETSEL, static_cast<WPARAM>(select), index)); }
    int GetSelCount() const { return static_cast<int>(SendMessage(LB_GETSELCOUNT, 0, 0)); }
    int GetSelItems(int max, LPINT items) const {
        return static_cast<int>(SendMessage(LB_GETSELITEMS, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(items)));
    }
    // The control copies the whole string without knowing the buffer's size, so `buf` needs
    // GetTextLen(index) + 1 bytes.
    int GetText(int index, LPSTR buf) const {
        return static_cast<int>(SendMessage(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buf)));
    }
    void GetText(int index, CString& s) const;
    int GetTextLen(int index) const { return static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index), 0)); }
    DWORD_PTR GetItemData(int index) const { return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index), 0)); }
    int SetItemData(int index, DWORD_PTR data) {
        return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
    }
    // The list stores the pointer's value and nothing more. Whoever set it frees what it points
    // to, before the row goes.
    void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
    int SetItemDataPtr(int index, void* p) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(p)); }
    // Matches the beginning of a row, ignoring case, starting after `start` and wrapping round to
    // it; -1 searches the whole list. "Ab" finds "About", where FindStringExact wants the full
    // text.
    int FindString(int start, LPCSTR s) const {
        return static_cast<int>(SendMessage(LB_FINDSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(s)));
    }
    int FindStringExact(int start, LPCSTR s) const {
        return static_cast<int>(SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(s)));
    }
    int SelectString(int start, LPCSTR s) {
        return static_cast<int>(SendMessage(LB_SELECTSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(s)));
    }
    int GetTopIndex() const { return static_cast<int>(SendMessage(LB_GETTOPINDEX, 0, 0)); }
    int SetTopIndex(int index) { return static_cast<int>(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(index), 0)); }
    int GetItemRect(int index, LPRECT rc) const {
        return static_cast<int>(SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rc)));
    }
    // `index` counts in LBS_OWNERDRAWVARIABLE lists; in others the rows share one height and it
    // must be 0.
    int SetItemHeight(int index, UINT height) {
        return static_cast<int>(SendMessage(LB_SETITEMHEIGHT, static_cast<WPARAM>(index), static_cast<LPARAM>(height)));
    }
    int GetItemHeight(int index) const { return static_cast<int>(SendMessage(LB_GETITEMHEIGHT, static_cast<WPARAM>(index), 0)); }
    // The list box does not measure its rows, so the horizontal scroll bar appears when the width
    // given here, in pixels, exceeds the box. Recompute it after adding or removing long rows.
    void SetHorizontalExtent(int cx) { SendMessage(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(cx), 0); }
    BOOL SetTabStops(int count, LPINT tabs) {
        return static_cast<BOOL>(SendMessage(LB_SETTABSTOPS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(tabs)));
    }
    int InitStorage(int items, UINT bytes) {
        return static_cast<int>(SendMessage(LB_INITSTORAGE, static_cast<WPARAM>(items), static_cast<LPARAM>(bytes)));
    }
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT mis);
    // Used for sorting owner-drawn lists without strings: negative, 0 or positive as the first
    // item comes before, with or after the second.
    virtual int CompareItem(LPCOMPAREITEMSTRUCT cis);
    // Called when an item with data leaves the list, which makes an override the place to free
    // what SetItemDataPtr attached.
    virtual void DeleteItem(LPDELETEITEMSTRUCT dis);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id);
    int AddString(LPCSTR s) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s))); }
    int InsertString(int index, LPCSTR s) {
        return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s)));
    }
    int DeleteString(UINT index) { return static_cast<int>(SendMessage(CB_DELETESTRING, index, 0)); }
    void ResetContent() { SendMessage(CB_RESETCONTENT, 0, 0); }
    int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT, 0, 0)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL, 0, 0)); }
    // Sends no CBN_SELCHANGE, so dependent controls must be updated by the caller. -1 clears the
    // choice and the edit part.
    int SetCurSel(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index), 0)); }
    // As with a list box, the buffer must hold GetLBTextLen(index) + 1 bytes.
    int GetLBText(int index, LPSTR buf) const {
        return static_cast<int>(SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buf)));
    }
    void GetLBText(int index, CString& s) const;
    int GetLBTextLen(int index) const { return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0)); }
    DWORD_PTR GetItemData(int index) const { return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index), 0)); }
    int SetItemData(int index, DWORD_PTR data) {
        return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
    }
    void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
    int SetItemDataPtr(int index, void* p) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(p)); }
    int FindString(int start, LPCSTR s) const {
        return static_cast<int>(SendMessage(CB_FINDSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(s)));
    }
    int FindStringExact(int start, LPCSTR s) const {
        return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(s)));
    }
    int SelectString(int start, LPCSTR s) {
        return static_cast<int>(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(s)));
    }
    void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, static_cast<WPARAM>(show), 0); }
    BOOL GetDroppedState() const { return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE, 0, 0)); }
    BOOL LimitText(int max) { return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(max), 0)); }
    DWORD GetEditSel() const { return static_cast<DWORD>(SendMessage(CB_GETEDITSEL, 0, 0)); }
    // Both ends share one LPARAM, start in the low word. An end of -1 is packed as 0xFFFF and
    // selects to the end of the text.
    BOOL SetEditSel(int start, int end) { return static_cast<BOOL>(SendMessage(CB_SETEDITSEL, 0, MAKELONG(start, end))); }
    // Index -1 sets the height of the edit or closed part, 0 or more the height of the list rows.
    int SetItemHeight(int index, UINT height) {
        return static_cast<int>(SendMessage(CB_SETITEMHEIGHT, static_cast<WPARAM>(index), static_cast<LPARAM>(height)));
    }
    int GetItemHeight(int index) const { return static_cast<int>(SendMessage(CB_GETITEMHEIGHT, static_cast<WPARAM>(index), 0)); }
    int SetDroppedWidth(UINT width) { return static_cast<int>(SendMessage(CB_SETDROPPEDWIDTH, width, 0)); }
    int GetTopIndex() const { return static_cast<int>(SendMessage(CB_GETTOPINDEX, 0, 0)); }
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT mis);
    virtual int CompareItem(LPCOMPAREITEMSTRUCT cis);
    virtual void DeleteItem(LPDELETEITEMSTRUCT dis);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CScrollBar : public CWnd {
    DECLARE_DYNAMIC(CScrollBar)
public:
    BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id);
    // SB_CTL says that the window is itself a scroll bar; for the bars on a window's edge it would
    // be SB_HORZ or SB_VERT.
    int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
    int SetScrollPos(int pos, BOOL redraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, pos, redraw); }
    void GetScrollRange(LPINT lo, LPINT hi) const { ::GetScrollRange(m_hWnd, SB_CTL, lo, hi); }
    void SetScrollRange(int lo, int hi, BOOL redraw = TRUE) { ::SetScrollRange(m_hWnd, SB_CTL, lo, hi, redraw); }
    // The caller fills in cbSize and fMask. The range includes nMax, so with 0 to 99 and a page of
    // 10 the thumb stops at 99 - 10 + 1 = 90.
    BOOL SetScrollInfo(LPSCROLLINFO si, BOOL redraw = TRUE) { return ::SetScrollInfo(m_hWnd, SB_CTL, si, redraw); }
    BOOL GetScrollInfo(LPSCROLLINFO si, UINT mask = SIF_ALL) const;
};

// ---- dialogs and data exchange ----
class CDataExchange {
public:
    // One object serves one pass of DoDataExchange in one direction; it remembers the last control
    // prepared, so that a failed check knows where to put the focus.
    CDataExchange(CWnd* dlg, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dlg) {}
    BOOL m_bSaveAndValidate;  // TRUE: controls -> members (and checks)
    CWnd* m_pDlgWnd;
    // The control the following checks are about; its window.
    HWND PrepareCtrl(int id);
    // For controls with text to type: marks the control as an edit, so that Fail selects its text
    // as well as focusing it.
    HWND PrepareEditCtrl(int id);
    // Puts the focus back on the last control prepared (an edit: its text
    // selected) and ends the exchange as failed.
    [[noreturn]] void Fail();

private:
    HWND m_hWndLastControl = nullptr;
    BOOL m_bEditLastControl = FALSE;
};

void DDX_Text(CDataExchange* pDX, int id, CString& value);
void DDX_Text(CDataExchange* pDX, int id, int& value);
void DDX_Text(CDataExchange* pDX, int id, UINT& value);
void DDX_Text(CDataExchange* pDX, int id, long& value);
void DDX_Text(CDataExchange* pDX, int id, short& value);
void DDX_Text(CDataExchange* pDX, int id, BYTE& value);
void DDX_Text(CDataExchange* pDX, int id, double& value);
void DDX_Text(CDataExchange* pDX, int id, float& value);
// Fills a plain buffer of the caller's; `size` has to be given because the pointer says nothing of
// its length.
void DDX_Text(CDataExchange* pDX, int id, LPSTR value, int size);
void DDX_Check(CDataExchange* pDX, int id, int& value);
// The index of the checked radio button of the group starting at `id`; -1 for none.
void DDX_Radio(CDataExchange* pDX, int id, int& value);
void DDX_LBIndex(CDataExchange* pDX, int id, int& index);
void DDX_LBString(CDataExchange* pDX, int id, CString& value);
void DDX_LBStringExact(CDataExchange* pDX, int id, CString& value);
void DDX_CBIndex(CDataExchange* pDX, int id, int& index);
void DDX_CBString(CDataExchange* pDX, int id, CString& value);
void DDX_CBStringExact(CDataExchange* pDX, int id, CString& value);
// Binds a member control object to the dialog item (once).
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
// Checks the member, not the control, so the DDX_ call that fills it must come first. The checks
// matter when saving, since the values then come from the user.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int max);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int min, int max);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT min, UINT max);
void DDV_MinMaxLong(CDataExchange* pDX, long value, long min, long max);
void DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD min, DWORD max);
void DDV_MinMaxShort(CDataExchange* pDX, short value, short min, short max);
void DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE min, BYTE max);
void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double min, double max);
void DDV_MinMaxFloat(CDataExchange* pDX, const float& value, float min, float max);

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr) : m_nIDHelp(templateId), m_pParentWnd(parent) {}
    // Keeps the pointer without copying the name, so the string must live until the dialog is
    // made. A literal or MAKEINTRESOURCE does.
    explicit CDialog(LPCSTR templateName, CWnd* parent = nullptr) : m_lpszTemplateName(templateName), m_pParentWnd(parent) {}

    // Modal: runs until EndDialog; its result (IDOK, IDCANCEL, ...), -1 when
    // the dialog could not be made.
    virtual INT_PTR DoModal();
    // Modeless: the dialog window, open until destroyed.
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    virtual BOOL Create(LPCSTR templateName, CWnd* parent = nullptr);
    BOOL CreateIndirect(const DLGTEMPLATE* tmpl, CWnd* parent = nullptr);
    // For a dialog built in memory: called on a default-constructed object, and followed by
    // DoModal. The template must stay in memory until DoModal has returned.
    BOOL InitModalIndirect(const DLGTEMPLATE* tmpl, CWnd* parent = nullptr);
    // For modal dialogs: `result` becomes what DoModal returns. The dialog closes after the
    // current handler has finished, so code after this call still runs.
    void EndDialog(int result);
    // Return TRUE to let Windows focus the first control, FALSE after setting the focus here. An
    // override calls the base version first, as member controls are bound by the data exchange and
    // have no window before that.
    virtual BOOL OnInitDialog();
    // A modeless dialog needs its own OnOK and OnCancel that call DestroyWindow, since EndDialog
    // is meant for a modal one.
    virtual void OnOK();
    virtual void OnCancel();
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    // Better than SetFocus inside a dialog, as the dialog manager also moves the default-button
    // border and selects an edit's text.
    void GotoDlgCtrl(CWnd* ctl);
    void SetDefID(UINT id) { SendMessage(DM_SETDEFID, id, 0); }
    // The low word is the id; the high word is DC_HASDEFID when there is a default button, and the
    // whole is 0 when there is none.
    DWORD GetDefID() const { return static_cast<DWORD>(SendMessage(DM_GETDEFID, 0, 0)); }
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    UINT m_nIDHelp = 0;
    LPCSTR m_lpszTemplateName = nullptr;
    CWnd* m_pParentWnd = nullptr;
    BOOL m_bModal = FALSE;

protected:
    const DLGTEMPLATE* m_lpDialogTemplate = nullptr;
    HWND ParentForModal() const;
    friend INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};

INT_PTR CALLBACK AfxDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- documents, views, frames ----
class CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument() = default;
    ~CDocument() override;
    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(LPCSTR title);
    const CString& GetPathName() const { return m_strPathName; }
    virtual void SetPathName(LPCSTR path, BOOL addToMRU = TRUE);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    virtual BOOL IsModified() { return m_bModified; }
    // Merely sets the flag; code that changes the document has to call it, or closing will find
    // nothing to save.
    virtual void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }

    // CView names CDocument as a friend, which lets these two set and clear the view's m_pDocument
    // together with the list.
    void AddView(CView* view);
    void RemoveView(CView* view);
    // Iteration over the views: null past the end.
    POSITION GetFirstViewPosition() const;
    CView* GetNextView(POSITION& pos) const;
    // OnUpdate of every view but the sender.
    void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);

    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(LPCSTR path);
    virtual BOOL OnSaveDocument(LPCSTR path);
    // Destroys the frames of the views, then deletes the document (when auto-delete is set).
    virtual void OnCloseDocument();
    // A hook for derived documents to empty themselves. A single-document template uses one object
    // for one file after another, so data not cleared here would show up in the next.
    virtual void DeleteContents() {}
    virtual void OnChangedViewList();
    // FALSE keeps the frame open, for instance when the user cancels the question about saving.
    virtual BOOL CanCloseFrame(CFrameWnd* frame) { (void)frame; return TRUE; }
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    BOOL m_bAutoDelete = TRUE;

protected:
    CString m_strTitle;
    CString m_strPathName;
    CDocTemplate* m_pDocTemplate = nullptr;
    // Plain pointers, not owned: the views delete themselves when their windows go. Overrides that
    // may close views should not hold on to an iterator across that.
    std::vector<CView*> m_viewList;
    BOOL m_bModified = FALSE;
    friend class CDocTemplate;
};

// Travels from the template through the frame's creation to the view, telling which view class to
// make and which document to join. It is needed while the windows are being created and not after.
struct CCreateContext {
    const CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

#define AFX_IDW_PANE_FIRST 0xE900
// The library's standard commands.
#define ID_FILE_NEW 0xE100
#define ID_FILE_OPEN 0xE101
#define ID_FILE_CLOSE 0xE102
#define ID_FILE_SAVE 0xE103
#define ID_APP_ABOUT 0xE140
#define ID_APP_EXIT 0xE141
#define ID_WINDOW_NEXT 0xE134
#define AFX_IDW_STATUS_BAR 0xE801
// Lies in the low 16 bits of the style, which Windows leaves to the window class, so it can be
// combined with the WS_ styles in the LoadFrame defaults.
#define FWS_ADDTOTITLE 0x00008000L

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    // Null until the document has taken the view in, and again once it has let go of it.
    CDocument* GetDocument() const { return m_pDocument; }
    // Pure virtual, so CView can be a run-time class but not be created; a view class for a
    // template derives from it and uses DECLARE_DYNCREATE.
    virtual void OnDraw(CDC* dc) = 0;
    virtual void OnInitialUpdate();
    // `sender` is the view that made the change, or null. The hints mean what the program agrees
    // on; a view that does not know them should redraw itself fully.
    virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject);
    virtual void OnActivateView(BOOL activate, CView* activated, CView* deactivated);
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // The view deletes itself here, so it must come from `new`, as CreateObject provides.
    void PostNcDestroy() override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    ~CView() override;

    // These replace the CWnd functions of the same name for the rows in CView's map; they hide
    // them and do not override them.
    void OnPaint();
    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();

protected:
    CDocument* m_pDocument = nullptr;
    friend class CDocument;
    DECLARE_MESSAGE_MAP()
};

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    BOOL Create(LPCSTR className, LPCSTR title, DWORD style = WS_OVERLAPPEDWINDOW, const RECT& rect = rectDefault,
                CWnd* parent = nullptr, LPCSTR menuName = nullptr, DWORD exStyle = 0,
                CCreateContext* context = nullptr);
    // Makes the frame with the menu, title (string nIDResource, up to its
    // first '\n') and accelerators of that resource id.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                           CCreateContext* context = nullptr);
    CView* GetActiveView() const { return m_pViewActive; }
    // The active view is the first stop for commands. The pointer is not owned, so it has to be
    // reset when that view goes away.
    void SetActiveView(CView* view, BOOL notify = TRUE);
    virtual CDocument* GetActiveDocument();
    // A plain frame is its own active frame. CMDIFrameWnd overrides this, so callers that want the
    // frame around the current document should ask here.
    virtual CFrameWnd* GetActiveFrame() { return this; }
    virtual void ActivateFrame(int cmdShow = -1);
    // Comes after the frame and its views exist and the document is loaded, as the views first
    // read the document now.
    void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);
    virtual void RecalcLayout(BOOL notify = TRUE);
    // Makes what fills the client area; FALSE makes the frame's creation fail. Override it to put
    // in something other than the single view of the context.
    virtual BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context);
    CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);
    virtual void OnUpdateFrameTitle(BOOL addToTitle);
    // Stores the base title and leaves the caption alone; OnUpdateFrameTitle is the one to bring
    // it to the window.
    void SetTitle(LPCSTR title) { m_strTitle = title; }
    CString GetTitle() const { return m_strTitle; }
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // Frames delete themselves here, so a frame must come from `new` and not be used after its
    // window is destroyed.
    void PostNcDestroy() override;

    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    void OnClose();
    void OnDestroy();
    void OnSetFocus(CWnd* old);
    void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);

    BOOL m_bAutoMenuEnable = TRUE;  // items no target handles are disabled
    HACCEL m_hAccelTable = nullptr;
    HMENU m_hMenuDefault = nullptr;
    UINT m_nIDHelp = 0;
    static const CRect rectDefault;

protected:
    CView* m_pViewActive = nullptr;
    CString m_strTitle;
    // Set for the time of creation, so that OnCreate can reach the context; the object it points
    // to belongs to the caller.
    CCreateContext* m_pCreatingContext = nullptr;
    DECLARE_MESSAGE_MAP()
};

class CMDIChildWnd;

// A frame holding child frames in its client area (an "MDICLIENT" window of its own).
class CMDIFrameWnd : public CFrameWnd {
    DECLARE_DYNAMIC(CMDIFrameWnd)
public:
    // Child frames are children of this window and not of the frame itself, so GetParent of a
    // child frame gives the client window; GetMDIFrame leads to the frame.
    HWND m_hWndMDIClient = nullptr;
    CMDIChildWnd* MDIGetActive(BOOL* maximized = nullptr) const;
    void MDIActivate(CWnd* child);
    void MDINext();
    CDocument* GetActiveDocument() override;
    CFrameWnd* GetActiveFrame() override;
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void RecalcLayout(BOOL notify = TRUE) override;
    BOOL LoadFrame(UINT nIDResource, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                   CCreateContext* context = nullptr) override;

protected:
    // The active child is therefore m_children.back(), and activating one moves it to the end. The
    // pointers are not owned.
    std::vector<CMDIChildWnd*> m_children;  // most recently activated last
    friend class CMDIChildWnd;
};

class CMDIChildWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIChildWnd)
public:
    BOOL LoadFrame(UINT nIDResource, DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* parent = nullptr, CCreateContext* context = nullptr) override;
    CMDIFrameWnd* GetMDIFrame() const;
    void MDIActivate();
    void MDIDestroy();
    void ActivateFrame(int cmdShow = -1) override;
    BOOL DestroyWindow() override;
    void OnUpdateFrameTitle(BOOL addToTitle) override;

    // Set from the template, so children of one kind can share a menu; it must not be destroyed
    // with a single child.
    HMENU m_hMenuShared = nullptr;  // the menu of the frame while this child is active

protected:
    void PostNcDestroy() override;
    CMDIFrameWnd* m_pMDIFrame = nullptr;
};

class CDocTemplate : public CCmdTarget {
    DECLARE_DYNAMIC(CDocTemplate)
public:
    // The three classes are made through CRuntimeClass::CreateObject, so they need
    // IMPLEMENT_DYNCREATE; with IMPLEMENT_DYNAMIC the factory is null and no object comes out.
    CDocTemplate(UINT nIDResource, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                 const CRuntimeClass* viewClass);
    ~CDocTemplate() override;
    // A new document (path null) or one opened from a file, with its frame and view.
    virtual CDocument* OpenDocumentFile(LPCSTR path, BOOL makeVisible = TRUE) = 0;
    virtual void AddDocument(CDocument* doc);
    virtual void RemoveDocument(CDocument* doc);
    virtual POSITION GetFirstDocPosition() const = 0;
    virtual CDocument* GetNextDoc(POSITION& pos) const = 0;
    CDocument* CreateNewDocument();
    CFrameWnd* CreateNewFrame(CDocument* doc, CFrameWnd* other);
    void InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible = TRUE);
    void CloseAllDocuments(BOOL endSession);
    UINT GetResourceID() const { return m_nIDResource; }
    // Part `index` of the template's string ("window\ndocument name\nfile new name\n...").
    BOOL GetDocString(CString& out, int index) const;
    // Values count from 0 in the order of the string's parts: for "Main\nDoc\nReport", windowTitle
    // (0) is "Main", docName (1) is "Doc" and fileNewName (2) is "Report".
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

    HMENU m_hMenuShared = nullptr;
    HACCEL m_hAccelTable = nullptr;

protected:
    UINT m_nIDResource;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
    CDocument* OpenInto(CDocument* doc, LPCSTR path, BOOL makeVisible);
};

class CSingleDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CSingleDocTemplate)
public:
    using CDocTemplate::CDocTemplate;
    ~CSingleDocTemplate() override;
    CDocument* OpenDocumentFile(LPCSTR path, BOOL makeVisible = TRUE) override;
    void AddDocument(CDocument* doc) override;
    void RemoveDocument(CDocument* doc) override;
    POSITION GetFirstDocPosition() const override;
    CDocument* GetNextDoc(POSITION& pos) const override;

protected:
    // At most one document at a time; null when none is open. The iteration calls go over none or
    // this one.
    CDocument* m_pOnlyDoc = nullptr;
};

class CMultiDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CMultiDocTemplate)
public:
    CMultiDocTemplate(UINT nIDResource, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                      const CRuntimeClass* viewClass);
    ~CMultiDocTemplate() override;
    CDocument* OpenDocumentFile(LPCSTR path, BOOL makeVisible = TRUE) override;
    void AddDocument(CDocument* doc) override;
    void RemoveDocument(CDocument* doc) override;
    POSITION GetFirstDocPosition() const override;
    CDocument* GetNextDoc(POSITION& pos) const override;

protected:
    // Documents are listed as plain pointers. Closing one removes it through RemoveDocument, so
    // step to the next before closing the current.
    std::vector<CDocument*> m_docList;
    UINT m_nUntitledCount = 0;
};

// ---- the application ----
class CCommandLineInfo {
public:
    // FileNew is the default, so a start without arguments makes a new document. Set FileNothing
    // before ProcessShellCommand to start without one.
    enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister, FileNothing = -1 } m_nShellCommand = FileNew;
    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
    CString m_strFileName;
    virtual ~CCommandLineInfo() = default;
    // One argument: a switch (its '/' or '-' taken off) or a parameter; `last` for the final one.
    virtual void ParseParam(const char* param, BOOL flag, BOOL last);
};

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    // A program has one such object, usually global, so its constructor runs before AfxWinMain;
    // work that needs windows or arguments belongs in InitInstance.
    explicit CWinApp(LPCSTR appName = nullptr);
    ~CWinApp() override;

    // An override creates the main window and sets m_pMainWnd. Returning FALSE ends the program
    // without a message loop, which also suits programs that just show a dialog.
    virtual BOOL InitInstance() { return TRUE; }
    // The message loop: PreTranslateMessage, dispatch, OnIdle when the queue is empty; ends at WM_QUIT.
    virtual int Run();
    virtual int ExitInstance();
    // `count` rises with each call while the queue stays empty. Return TRUE to be called again,
    // FALSE to wait for the next message; long work here delays the user's input.
    virtual BOOL OnIdle(LONG count);
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Fetches and dispatches one message; FALSE means WM_QUIT came, and the loop has to end.
    BOOL PumpMessage();

    // Fills `info` by way of its ParseParam; ProcessShellCommand then acts on it. Document
    // templates must be added before that second step, as it opens documents through them.
    void ParseCommandLine(CCommandLineInfo& info);
    BOOL ProcessShellCommand(CCommandLineInfo& info);
    // Profile settings go to the registry key HKEY_CURRENT_USER\Software\<key>\<application name>.
    void SetRegistryKey(LPCSTR key);
    // Without SetRegistryKey the profile calls use the INI file in m_pszProfileName, so set the
    // key before the first of them or settings end up in two places.
    UINT GetProfileInt(LPCSTR section, LPCSTR entry, int def);
    CString GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR def = nullptr);
    BOOL WriteProfileInt(LPCSTR section, LPCSTR entry, int value);
    BOOL WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value);

    void AddDocTemplate(CDocTemplate* tmpl);
    // The live list, not a copy; changes made through the reference affect the application.
    std::vector<CDocTemplate*>& DocTemplates() { return m_templates; }
    virtual CDocument* OpenDocumentFile(LPCSTR path);
    void OnFileNew();
    void OnAppExit();
    void CloseAllDocuments(BOOL endSession);
    HICON LoadIcon(UINT id) const { return ::LoadIcon(AfxGetResourceHandleOf(), MAKEINTRESOURCE(id)); }
    // A null module asks for the icons built into Windows, such as IDI_WARNING; LoadIcon takes the
    // program's own by resource id.
    HICON LoadStandardIcon(LPCSTR name) const { return ::LoadIcon(nullptr, name); }
    HCURSOR LoadCursor(UINT id) const { return ::LoadCursor(AfxGetResourceHandleOf(), MAKEINTRESOURCE(id)); }
    HCURSOR LoadStandardCursor(LPCSTR name) const { return ::LoadCursor(nullptr, name); }
    virtual int DoMessageBox(LPCSTR prompt, UINT type, UINT helpId);

    LPCSTR m_pszAppName = nullptr;
    LPCSTR m_pszExeName = nullptr;
    LPCSTR m_pszProfileName = nullptr;   // the INI file of the profile calls (no registry key)
    LPCSTR m_pszRegistryKey = nullptr;
    HINSTANCE m_hInstance = nullptr;
    LPSTR m_lpCmdLine = nullptr;         // the arguments after the program's name, joined by blanks
    int m_nCmdShow = SW_SHOWNORMAL;
    CWnd* m_pMainWnd = nullptr;
    std::vector<std::string> m_argv;     // the program's arguments (m_argv[0] its name)

protected:
    static HINSTANCE AfxGetResourceHandleOf();
    int m_nExitCode = 0;
    std::vector<CDocTemplate*> m_templates;
    std::string m_appName, m_exeName, m_profileName, m_registryKey, m_cmdLine;
    DECLARE_MESSAGE_MAP()
};

// ---- global functions ----
CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
// Changes where the library looks for strings and other resources from then on. Code that switches
// to another module for one dialog should keep the old handle and set it back.
void AfxSetResourceHandle(HINSTANCE inst);
LPCSTR AfxGetAppName();
int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);
// A literal 0 as first argument would fit both this form and the one taking text, so the compiler
// refuses it; give a typed id.
int AfxMessageBox(UINT textId, UINT type = MB_OK, UINT helpId = -1);
// Deletes the thread's temporary objects (FromHandle of unbound handles).
void AfxDeleteTemporaryObjects();
// The program's start: takes the arguments, runs the application object's
// InitInstance, then Run (or ExitInstance when InitInstance fails); the exit code.
int AfxWinMain(int argc, char** argv);
// PreTranslateMessage of the windows a message is for (as the application's loop does).
BOOL AfxPreTranslateMessage(MSG* msg);
// One standard-control or common-control class set up for CreateWindowEx (InitCommonControls).
BOOL AfxEnableControlContainer();
