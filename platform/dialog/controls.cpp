// The standard controls: their state in memory, their messages and the
// notifications they send their parent.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>

#include "../win/internal.h"
#include "../commctl/internal.h"
#include "internal.h"
#include "zrplatform/commdlg.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/gdi.h"

namespace zrm::dlg {

namespace {

// Guards g_colours and g_controls. It is not recursive, and state() takes it through control(), so
// it must not be held while sending a message or calling a draw function: either can come back
// into this code and lock it again. The fields of a single control are not covered by it.
std::mutex g_mu;
// Holds, by window, the colours recorded at the last paint: the message sent, the brush returned
// and the text and background colours found in the device context afterwards. paint() writes an
// entry, control_colours() reads it, and common() or forget_colours() drops it. A stale entry
// would be read as the colours of a later window that received the same handle.
std::map<HWND, ControlColours> g_colours;
// One ceiling for all edit controls, apart from each control's own limit. Going over the limit
// cuts the text and sends EN_MAXTEXT; going over this ceiling refuses the text whole and sends
// EN_ERRSPACE. set_edit_capacity() changes it at run time, hence the atomic.
std::atomic<size_t> g_edit_capacity{0x7FFFFFFE};
// The largest number of items in one list. list_insert() answers LB_ERRSPACE at this count, which
// the list box and the combo box turn into a notification to their parent.
std::atomic<size_t> g_list_capacity{0x7FFFFFFE};

DWORD style_of(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); }
bool has(HWND h, DWORD bits) { return (style_of(h) & bits) != 0; }

// Base of the control states. The virtual destructor lets common() delete a state without knowing
// its class, and gives state() the run-time type its dynamic_cast needs.
struct Control {
    virtual ~Control() = default;
    HFONT font = nullptr;
    bool redraw = true;
};

// The states of the live controls: a window of another class may hold anything in its extra bytes.
// The live controls' state, each freed when its control is gone; the table is never destroyed,
// so that the state of controls still open at exit stays theirs until the process ends.
auto& g_controls = *new std::set<const Control*>;

// Turns a window into its state, or null. Slot 0 may hold anything for a window of another class,
// so the value is first looked up as a bare address in g_controls and is not dereferenced here. A
// null result also covers a control before attach() and after WM_NCDESTROY.
Control* control(HWND h) {
    auto* c = reinterpret_cast<Control*>(GetWindowLongPtr(h, 0));
    std::lock_guard<std::mutex> lk(g_mu);
    return c && g_controls.count(c) ? c : nullptr;
}
// Adds the check of the kind: state<Edit> on a list box gives null, since the cast fails. The cast
// reads the object, which is allowed because control() returns live states or null.
template <class T>
T* state(HWND h) {
    return dynamic_cast<T*>(control(h));
}

int ctl_id(HWND h) { return GetDlgCtrlID(h); }

// Asks the parent for colours, records them and paints through `draw`.
void paint(HWND h, UINT ctlcolor, const std::function<void(HDC, const RECT&)>& draw) {
    RECT rc{};
    GetClientRect(h, &rc);
    PAINTSTRUCT ps{};
    // BeginPaint comes before the parent is asked, because the parent receives this device context
    // and sets its colours on it.
    HDC dc = BeginPaint(h, &ps);  // the control's own picture; validates what was invalid
    if (!dc) return;
    // A dialog asks itself (WM_CTLCOLORDLG), a control its parent.
    HWND parent = ctlcolor == WM_CTLCOLORDLG ? h : GetParent(h);
    // Stays null when ctlcolor is 0 (the progress bar, which has its own colours), when there is
    // no parent, or when the parent gives no brush. The background is then left unfilled here. The
    // brush is used but not deleted: it remains the parent's.
    HBRUSH br = nullptr;
    if (ctlcolor && parent)
        br = reinterpret_cast<HBRUSH>(SendMessage(parent, ctlcolor, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h)));
    {
        // The colours are read back after the parent's answer, so they are the ones it chose. The
        // lock ends with this block: draw() may call control_display_text(), which locks g_mu
        // again by way of state().
        std::lock_guard<std::mutex> lk(g_mu);
        g_colours[h] = ControlColours{ctlcolor, br, GetTextColor(dc), GetBkColor(dc)};
    }
    if (br) FillRect(dc, &rc, br);
    draw(dc, rc);
    EndPaint(h, &ps);
}

// Text starts 2 pixels in and 1 down. The mouse handling of the edit control subtracts the same 2
// pixels, so the two have to change together.
void draw_text(HDC dc, const std::string& t) {
    if (!t.empty()) TextOut(dc, 2, 1, t.data(), static_cast<int>(t.size()));
}

// Sends WM_DRAWITEM to the parent with a context of the item's size.
void draw_item(HWND h, UINT type, UINT item, UINT action, UINT st, RECT rc, ULONG_PTR data) {
    HWND parent = GetParent(h);
    if (!parent) return;
    HDC dc = GetDC(h);
    if (!IsWindowEnabled(h)) st |= ODS_DISABLED;
    DRAWITEMSTRUCT dis{type, static_cast<UINT>(ctl_id(h)), item, action, st, h, dc, rc, data};
    SendMessage(parent, WM_DRAWITEM, static_cast<WPARAM>(ctl_id(h)), reinterpret_cast<LPARAM>(&dis));
    if (dc) ReleaseDC(h, dc);
}

// The end of the line for messages a control does not handle itself, and the place where its state
// dies. It also serves windows whose state is null, so the state is tested before use.
LRESULT common(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Control* c = control(h);
    switch (msg) {
        case WM_SETFONT:
            if (c) c->font = reinterpret_cast<HFONT>(wp);
            return 0;
        case WM_GETFONT:
            return c ? reinterpret_cast<LRESULT>(c->font) : 0;
        case WM_SETREDRAW:
            if (c) c->redraw = wp != 0;
            return 0;
        case WM_NCDESTROY: {
            // The slot is cleared and the state leaves g_controls before it is deleted, so a
            // message arriving later finds null in control() rather than freed memory. A caller
            // must not touch its state pointer after passing WM_NCDESTROY on to this function.
            // Erasing or deleting a null state does nothing.
            SetWindowLongPtr(h, 0, 0);
            {
                std::lock_guard<std::mutex> lk(g_mu);
                g_colours.erase(h);
                g_controls.erase(c);
            }
            delete c;
            return DefWindowProc(h, msg, wp, lp);
        }
        default:
            return DefWindowProc(h, msg, wp, lp);
    }
}

// Messages whose parameters point into the sender's memory. Only WM_SETTEXT,
// WM_GETTEXT and WM_COPYDATA are carried across processes with their data;
// from another process these would point at nothing of ours, so a control
// refuses them rather than read or write through them.
bool carries_pointer(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case EM_GETSEL:
        case SBM_GETRANGE:
        case CB_GETEDITSEL:
            // Both parameters may be output addresses and either may be null. With both null
            // nothing is written, so the message may go through.
            return wp || lp;
        case EM_REPLACESEL:
        case EM_GETLINE:
        case EM_SETTABSTOPS:
        case EM_GETRECT:
        case EM_SETRECT:
        case EM_SETRECTNP:
        case LB_ADDSTRING:
        case LB_INSERTSTRING:
        case LB_GETTEXT:
        case LB_FINDSTRING:
        case LB_FINDSTRINGEXACT:
        case LB_SELECTSTRING:
        case LB_GETSELITEMS:
        case LB_SETTABSTOPS:
        case LB_GETITEMRECT:
        case CB_ADDSTRING:
        case CB_INSERTSTRING:
        case CB_FINDSTRING:
        case CB_FINDSTRINGEXACT:
        case CB_SELECTSTRING:
        case CB_GETLBTEXT:
        case CB_GETDROPPEDCONTROLRECT:
        case SBM_SETSCROLLINFO:
        case SBM_GETSCROLLINFO:
        case PBM_GETRANGE:
            return lp != 0;
        default:
            return false;
    }
}

// The control procedures ask this after they have found their state and before they handle a
// message. The same message from the program's own process, where the address is valid, is not
// refused.
bool refused_from_other_process(UINT msg, WPARAM wp, LPARAM lp) {
    return carries_pointer(msg, wp, lp) && zrm::win::serving_remote_send();
}

// Makes the state on WM_NCCREATE and does nothing if the window already has one, so a repeated
// message neither leaks nor resets it. control() needs both halves: the entry in g_controls and
// the pointer in slot 0. common() frees the state on WM_NCDESTROY.
template <class T>
void attach(HWND h) {
    if (control(h)) return;
    Control* c = new T;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        g_controls.insert(c);
    }
    SetWindowLongPtr(h, 0, reinterpret_cast<LONG_PTR>(c));
}

// ======================= edit =======================

struct Edit : Control {
    std::string text;
    // The selection runs between these two byte offsets into text; equal offsets mean no
    // selection. The caret is the end that moves, so it may lie before the anchor. With anchor 5
    // and caret 2, lo() is 2 and hi() is 5. Both must stay within the text's size.
    size_t anchor = 0, caret = 0;
    size_t limit = 0x7FFF;  // 32 767 characters until the program sets a limit
    // The character shown in place of each character of the text; 0 shows the text itself.
    char password = 0;
    bool modified = false;
    bool can_undo = false;
    // Typing goes on at the caret: the undo step taken at the run's first
    // character holds the whole run.
    bool typing = false;
    // Text and selection as they were before the last undoable step. Undo swaps them with the
    // current ones rather than copying, so a second undo brings the change back.
    std::string undo_text;
    size_t undo_anchor = 0, undo_caret = 0;
    size_t lo() const { return std::min(anchor, caret); }
    size_t hi() const { return std::max(anchor, caret); }
    int first_line = 0;  // a multi-line edit's first visible line
    int scrolled_x = 0;  // and how far it is scrolled to the right, in pixels
};

char upper_char(char c) { return upper_1252(std::string(1, c))[0]; }
// Adds 0x20 to the capitals A to Z and to 0xC0 through 0xDE, whose small letters lie that far
// above them in Windows-1252. 0xD7 is left alone, being the multiplication sign in the middle of
// that range. For example 0xC4 becomes 0xE4.
char lower_char(char c) {
    auto u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) return static_cast<char>(u + 0x20);
    return c;
}

void edit_notify(HWND h, WORD code) { notify_parent(h, code); }

// The parent handles both notifications before this returns and may read the text back or destroy
// the control. Callers therefore finish their changes to the state first.
void edit_changed(HWND h) {
    edit_notify(h, EN_UPDATE);
    edit_notify(h, EN_CHANGE);
}

// Replaces the selection with `in` as far as the limit allows; false (and
// EN_MAXTEXT or EN_ERRSPACE) when nothing or not all could go in.
bool edit_replace(HWND h, Edit& e, std::string in, bool undoable, bool typed) {
    DWORD st = style_of(h);
    if (st & ES_UPPERCASE) for (auto& c : in) c = upper_char(c);
    if (st & ES_LOWERCASE) for (auto& c : in) c = lower_char(c);
    // What remains once the selection is gone: sizes are judged on the result, so replacing 5
    // characters by 5 fits even in a full control.
    size_t keep = e.text.size() - (e.hi() - e.lo());
    if (keep + in.size() > g_edit_capacity) {
        edit_notify(h, EN_ERRSPACE);
        return false;
    }
    bool truncated = false;
    // With a limit of 10 and 9 characters kept, "xyz" has room for 1: "x" goes in and EN_MAXTEXT
    // follows. Inserting "\r\n" there would split the pair, so room drops to 0 and nothing goes
    // in. A text already above the limit, as WM_SETTEXT can leave it, also gives room 0.
    if (keep + in.size() > e.limit) {
        size_t room = e.limit > keep ? e.limit - keep : 0;
        // A line break is never cut in half.
        if (room && room < in.size() && in[room - 1] == '\r' && in[room] == '\n') --room;
        in.resize(room);
        truncated = true;
    }
    // Nothing to insert and nothing to delete: the text, the modified flag and the undo step stay
    // as they are. This is reached with `truncated` set when the limit left no room at all.
    if (in.empty() && e.lo() == e.hi()) {
        if (truncated) edit_notify(h, EN_MAXTEXT);
        return !truncated;
    }
    // Taken before the text changes. During a run of typing e.typing is already true, so the
    // snapshot from the run's first character is kept and one undo removes the whole run.
    if (undoable || (typed && !e.typing)) {
        e.undo_text = e.text;
        e.undo_anchor = e.anchor;
        e.undo_caret = e.caret;
        e.can_undo = true;
    }
    size_t at = e.lo();
    e.text.replace(at, e.hi() - at, in);
    e.anchor = e.caret = at + in.size();
    e.modified = true;
    // Input that was not typed ends the run, so the next character typed takes a fresh snapshot.
    e.typing = typed;
    // From here on just h and local values are used, not e, because the parent may destroy the
    // control while it handles the notification.
    edit_changed(h);
    if (truncated) edit_notify(h, EN_MAXTEXT);
    return !truncated;
}

// The selection onto the session's clipboard (a password field copies nothing).
void edit_copy(HWND h, const Edit& e) {
    if (e.lo() == e.hi() || has(h, ES_PASSWORD) || e.password) return;
    std::string sel = e.text.substr(e.lo(), e.hi() - e.lo());
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, sel.size() + 1);
    if (!mem) return;
    std::memcpy(GlobalLock(mem), sel.c_str(), sel.size() + 1);
    GlobalUnlock(mem);
    if (OpenClipboard(h)) {
        EmptyClipboard();
        if (!SetClipboardData(CF_TEXT, mem)) GlobalFree(mem);
        CloseClipboard();
    } else {
        GlobalFree(mem);
    }
}

// Line starts of a multi-line text ("\r\n" ends a line).
std::vector<size_t> line_starts(const std::string& t) {
    std::vector<size_t> s{0};
    for (size_t i = 0; i + 1 < t.size(); ++i)
        if (t[i] == '\r' && t[i + 1] == '\n') s.push_back(i + 2);
    return s;
}

size_t line_of(const std::vector<size_t>& starts, size_t pos) {
    return static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), pos) - starts.begin()) - 1;
}

size_t line_end(const std::string& t, const std::vector<size_t>& starts, size_t line) {
    size_t end = line + 1 < starts.size() ? starts[line + 1] - 2 : t.size();
    return end;
}

// Handles the keys that move the caret, and Delete; characters come through edit_char(). "\r\n" is
// crossed or deleted as one unit, so the caret does not stop between the two characters.
void edit_key(HWND h, Edit& e, WPARAM vk) {
    bool shift = GetKeyState(VK_SHIFT) < 0;
    size_t n = e.text.size();
    // With Shift down the anchor stays and the selection grows or shrinks; without it the anchor
    // follows and the selection is gone. A move also ends the typing run, so text typed at the new
    // place is a separate undo step.
    auto move = [&](size_t to) {
        e.caret = to;
        if (!shift) e.anchor = to;
        e.typing = false;
    };
    switch (vk) {
        case VK_LEFT:
            // Without Shift an existing selection just collapses, to its start on Left and to its
            // end on Right, and the caret does not take a further step.
            if (!shift && e.anchor != e.caret) move(e.lo());
            else move(e.caret == 0 ? 0 : (e.caret >= 2 && e.text.compare(e.caret - 2, 2, "\r\n") == 0) ? e.caret - 2 : e.caret - 1);
            break;
        case VK_RIGHT:
            if (!shift && e.anchor != e.caret) move(e.hi());
            else move(e.caret >= n ? n : e.text.compare(e.caret, 2, "\r\n") == 0 ? e.caret + 2 : e.caret + 1);
            break;
        case VK_HOME: {
            auto s = line_starts(e.text);
            move(s[line_of(s, e.caret)]);
            break;
        }
        case VK_END: {
            auto s = line_starts(e.text);
            move(line_end(e.text, s, line_of(s, e.caret)));
            break;
        }
        case VK_DELETE:
            if (has(h, ES_READONLY)) break;
            if (e.anchor != e.caret) e.typing = false;  // a selection deleted is a step of its own
            if (e.anchor == e.caret) {
                if (e.caret >= n) break;
                // Moving the caret past the next character selects it, and edit_replace() then
                // deletes the selection. At the end of the text there is nothing to select, so the
                // key does nothing. Deletes in a row share one undo step, as they count as typing.
                e.caret += e.text.compare(e.caret, 2, "\r\n") == 0 ? 2 : 1;
            }
            edit_replace(h, e, "", false, true);
            break;
        default:
            break;
    }
}

// Takes characters as WM_CHAR brings them. The order of the tests matters: Ctrl+A works in a
// read-only control, while everything after the ES_READONLY test may change the text.
void edit_char(HWND h, Edit& e, WPARAM wp) {
    char ch = static_cast<char>(wp & 0xFF);
    DWORD st = style_of(h);
    if (ch == 1) {  // Ctrl+A
        e.anchor = 0;
        e.caret = e.text.size();
        e.typing = false;
        return;
    }
    if (st & ES_READONLY) return;
    if (ch == 0x1A) {  // Ctrl+Z
        SendMessage(h, WM_UNDO, 0, 0);
        return;
    }
    if (e.anchor != e.caret) e.typing = false;  // a selection replaced or deleted starts a step
    if (ch == '\b') {
        if (e.anchor == e.caret) {
            if (e.caret == 0) return;
            // Backspace selects the character before the caret by moving the anchor back, by 2
            // over "\r\n", and lets edit_replace() remove it. An existing selection is removed as
            // it stands.
            e.anchor = (e.caret >= 2 && e.text.compare(e.caret - 2, 2, "\r\n") == 0) ? e.caret - 2 : e.caret - 1;
        }
        edit_replace(h, e, "", false, true);
        return;
    }
    if (ch == '\r') {
        if (st & ES_MULTILINE) edit_replace(h, e, "\r\n", false, true);
        return;
    }
    // Drops the remaining control characters. Tab is text in a multi-line control only. The cast
    // to unsigned matters: characters from 0x80 up would be negative as plain char and be taken
    // for control characters.
    if (static_cast<unsigned char>(ch) < 0x20 && !(ch == '\t' && (st & ES_MULTILINE))) return;
    if ((st & ES_NUMBER) && !(ch >= '0' && ch <= '9')) return;
    edit_replace(h, e, std::string(1, ch), false, true);
}

LRESULT CALLBACK edit_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        // The state is made on WM_NCCREATE, before the text is taken from the creation data. The
        // edit control keeps its text in its own state, so the message ends here with TRUE, which
        // lets the creation go on.
        attach<Edit>(h);
        auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
        Edit* e = state<Edit>(h);
        if (e && cs) {
            if (cs->style & ES_PASSWORD) e->password = '*';
            if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) e->text = cs->lpszName;
        }
        return TRUE;
    }
    Edit* e = state<Edit>(h);
    if (!e) return common(h, msg, wp, lp);
    // A refused message gets the failure value of its family: LB_ERR in the list box range, CB_ERR
    // in the combo box range and 0 for the others. The other control procedures below carry the
    // same line.
    if (refused_from_other_process(msg, wp, lp)) return msg >= LB_ADDSTRING && msg <= LB_ITEMFROMPOINT ? LB_ERR : msg >= CB_GETEDITSEL && msg <= CB_INITSTORAGE ? CB_ERR : 0;
    switch (msg) {
        case WM_SETTEXT: {
            // Copied before the old text is replaced. The control's limit is not applied here,
            // just the common capacity, and a refusal leaves the old text in place.
            std::string t = lp ? reinterpret_cast<const char*>(lp) : "";
            if (t.size() > g_edit_capacity) {
                edit_notify(h, EN_ERRSPACE);
                return FALSE;
            }
            e->text = t;
            e->anchor = e->caret = 0;
            e->first_line = e->scrolled_x = 0;  // a new text shows from its start
            e->modified = false;
            e->can_undo = false;
            e->typing = false;
            // A multi-line control sends no EN_UPDATE or EN_CHANGE when the program sets its text;
            // a single-line one does. The combo box relies on its `showing` flag to ignore the
            // latter.
            if (!has(h, ES_MULTILINE)) edit_changed(h);
            return TRUE;
        }
        case WM_GETTEXT: {
            if (!wp || !lp) return 0;
            // A password is given to the program itself, never to another process.
            if (e->password && zrm::win::serving_remote_send()) {
                reinterpret_cast<char*>(lp)[0] = '\0';
                return 0;
            }
            // wp counts the terminating zero, so at most wp - 1 characters are copied: "hello"
            // into a buffer of 4 gives "hel" and returns 3. wp is not 0 here, or the subtraction
            // would wrap round.
            size_t n = std::min(e->text.size(), static_cast<size_t>(wp - 1));
            std::memcpy(reinterpret_cast<char*>(lp), e->text.data(), n);
            reinterpret_cast<char*>(lp)[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return e->password && zrm::win::serving_remote_send() ? 0 : static_cast<LRESULT>(e->text.size());
        case WM_GETDLGCODE: {
            LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
            auto* m = reinterpret_cast<const MSG*>(lp);
            // lp is the message the dialog manager is about to interpret, or null for a general
            // question. Enter is claimed just when both ES_MULTILINE and ES_WANTRETURN are set;
            // otherwise it goes to the dialog's default button.
            bool enter = m && ((m->message == WM_KEYDOWN && m->wParam == VK_RETURN) ||
                               (m->message == WM_CHAR && m->wParam == '\r'));
            if (enter && (style_of(h) & (ES_MULTILINE | ES_WANTRETURN)) == (ES_MULTILINE | ES_WANTRETURN))
                code |= DLGC_WANTMESSAGE;
            return code;
        }
        case WM_SETFOCUS:
            edit_notify(h, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            edit_notify(h, EN_KILLFOCUS);
            return 0;
        case WM_LBUTTONDOWN: {
            SetFocus(h);
            // Characters are taken as 6 pixels wide on the single line.
            size_t at = static_cast<size_t>(std::max(0, GET_X_LPARAM(lp) - 2) / 6);
            e->anchor = e->caret = std::min(at, e->text.size());
            e->typing = false;
            return 0;
        }
        case WM_LBUTTONUP:
            return 0;
        case WM_KEYDOWN:
            edit_key(h, *e, wp);
            return 0;
        case WM_CHAR:
            edit_char(h, *e, wp);
            return 0;
        case WM_PAINT:
            paint(h, (has(h, ES_READONLY) || !IsWindowEnabled(h)) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                  [&](HDC dc, const RECT&) { draw_text(dc, control_display_text(h)); });
            return 0;
        case EM_GETSEL: {
            // The full offsets go out through the pointers, when given. The return value has 16
            // bits for each end, so a selection reaching past 0xFFFF is reported as -1 there.
            if (wp) *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(e->lo());
            if (lp) *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(e->hi());
            if (e->hi() > 0xFFFF) return -1;
            return MAKELRESULT(e->lo(), e->hi());
        }
        case EM_SETSEL: {
            // The parameters are narrowed to int first, so that -1 keeps its sign. Start -1 drops
            // the selection at the caret. Otherwise an end or a start outside the text becomes the
            // text's size: (0, -1) selects everything. The start becomes the anchor, so (5, 2) is
            // kept with the caret at 2.
            long s = static_cast<long>(static_cast<int>(wp)), en = static_cast<long>(static_cast<int>(lp));
            long n = static_cast<long>(e->text.size());
            e->typing = false;
            if (s == -1) {
                e->anchor = e->caret;
                return 0;
            }
            if (en < 0 || en > n) en = n;
            if (s < 0 || s > n) s = n;
            e->anchor = static_cast<size_t>(s);
            e->caret = static_cast<size_t>(en);
            return 0;
        }
        case EM_REPLACESEL:
            edit_replace(h, *e, lp ? reinterpret_cast<const char*>(lp) : "", wp != 0, false);
            return 0;
        case WM_CLEAR:
            if (!has(h, ES_READONLY) && e->anchor != e->caret) edit_replace(h, *e, "", true, false);
            return 0;
        case WM_COPY:
            edit_copy(h, *e);
            return 0;
        case WM_CUT:
        case WM_PASTE:
            return 0;
        case EM_LIMITTEXT:
            // Zero asks for the largest limit, which differs between multi-line and single-line
            // controls. Text already longer than a new limit is not cut.
            e->limit = wp ? static_cast<size_t>(wp) : has(h, ES_MULTILINE) ? 0xFFFFFFFFu : 0x7FFFFFFEu;
            return 0;
        case EM_GETLIMITTEXT:
            return static_cast<LRESULT>(e->limit);
        case EM_GETMODIFY:
            return e->modified;
        case EM_SETMODIFY:
            e->modified = wp != 0;
            return 0;
        case EM_CANUNDO:
            return e->can_undo;
        case EM_UNDO:
        case WM_UNDO: {
            if (!e->can_undo) return FALSE;
            // Swapping leaves the text before the undo in undo_text, and can_undo stays set, so a
            // second undo acts as a redo. The typing run ends, or the next character would be
            // added without a snapshot of its own.
            std::swap(e->text, e->undo_text);
            std::swap(e->anchor, e->undo_anchor);
            std::swap(e->caret, e->undo_caret);
            e->typing = false;
            e->modified = true;
            edit_changed(h);
            return TRUE;
        }
        case EM_EMPTYUNDOBUFFER:
            e->can_undo = false;
            // Without this, a run in progress would go on with no snapshot behind it, and the
            // characters that follow could not be undone until the run ended.
            e->typing = false;
            e->undo_text.clear();
            return 0;
        case EM_GETLINECOUNT:
            return has(h, ES_MULTILINE) ? static_cast<LRESULT>(line_starts(e->text).size()) : 1;
        case EM_LINEINDEX: {
            auto s = line_starts(e->text);
            int line = static_cast<int>(wp);
            // A negative line asks for the line that holds the caret. A line past the last gives
            // -1.
            size_t l = line < 0 ? line_of(s, e->caret) : static_cast<size_t>(line);
            return l < s.size() ? static_cast<LRESULT>(s[l]) : -1;
        }
        case EM_LINEFROMCHAR: {
            auto s = line_starts(e->text);
            int at = static_cast<int>(wp);
            // A negative position stands for the start of the selection. A position past the text
            // counts as its end and so gives the last line.
            size_t pos = at < 0 ? e->lo() : std::min(static_cast<size_t>(at), e->text.size());
            return static_cast<LRESULT>(line_of(s, pos));
        }
        case EM_LINELENGTH: {
            auto s = line_starts(e->text);
            int at = static_cast<int>(wp);
            size_t pos = at < 0 ? e->lo() : std::min(static_cast<size_t>(at), e->text.size());
            size_t l = line_of(s, pos);
            return static_cast<LRESULT>(line_end(e->text, s, l) - s[l]);
        }
        case EM_GETLINE: {
            auto s = line_starts(e->text);
            size_t l = static_cast<size_t>(wp);
            if (!lp || l >= s.size()) return 0;
            WORD room;
            // The caller puts the buffer's size into its first WORD, so it must be read before the
            // text overwrites it. memcpy is used since the buffer need not be aligned for a WORD.
            // No terminating zero is written: the caller goes by the returned length.
            std::memcpy(&room, reinterpret_cast<void*>(lp), sizeof room);
            size_t len = std::min(line_end(e->text, s, l) - s[l], static_cast<size_t>(room));
            std::memcpy(reinterpret_cast<char*>(lp), e->text.data() + s[l], len);
            return static_cast<LRESULT>(len);
        }
        case EM_SCROLLCARET:
            return TRUE;
        case EM_LINESCROLL: {
            // Lines down (up when negative), from the program: no EN_VSCROLL.
            if (!(style_of(h) & ES_MULTILINE)) return FALSE;
            int lines = static_cast<int>(line_starts(e->text).size());
            e->first_line = std::clamp(e->first_line + static_cast<int>(lp), 0, std::max(0, lines - 1));
            return TRUE;
        }
        case EM_GETFIRSTVISIBLELINE:
            return (style_of(h) & ES_MULTILINE) ? e->first_line : 0;
        case WM_VSCROLL:
        case WM_HSCROLL: {
            // Scrolled by its scroll bar: EN_VSCROLL or EN_HSCROLL first, then the new place.
            if (!(style_of(h) & ES_MULTILINE)) return 0;
            bool vertical = msg == WM_VSCROLL;
            int lines = static_cast<int>(line_starts(e->text).size());
            // Refers into the control's state for reading the current place. The new place is
            // worked out in `to` and not stored until the parent has been notified.
            int& at = vertical ? e->first_line : e->scrolled_x;
            int step = vertical ? 1 : 8, page = vertical ? 8 : 64;
            int to = at;
            switch (LOWORD(wp)) {
                case SB_LINEUP: to = at - step; break;
                case SB_LINEDOWN: to = at + step; break;
                case SB_PAGEUP: to = at - page; break;
                case SB_PAGEDOWN: to = at + page; break;
                case SB_THUMBPOSITION:
                // The thumb position is the high word read as a signed 16-bit value; a negative
                // one is brought to 0 by the clamp below.
                case SB_THUMBTRACK: to = static_cast<short>(HIWORD(wp)); break;
                case SB_TOP: to = 0; break;
                case SB_BOTTOM: to = vertical ? lines - 1 : 0x7FFF; break;
                default: return 0;
            }
            to = std::clamp(to, 0, vertical ? std::max(0, lines - 1) : 0x7FFF);
            if (to == at) return 0;
            notify_parent(h, static_cast<WORD>(vertical ? EN_VSCROLL : EN_HSCROLL));
            // The parent may have destroyed the control while handling the notification, or the
            // handle may stand for another control by now. e is therefore compared with the
            // window's present state before anything is written through it.
            if (!IsWindow(h) || state<Edit>(h) != e) return 0;
            (vertical ? e->first_line : e->scrolled_x) = to;
            return 0;
        }
        case EM_SETREADONLY: {
            DWORD st = style_of(h);
            SetWindowLong(h, GWL_STYLE, static_cast<LONG>(wp ? (st | ES_READONLY) : (st & ~static_cast<DWORD>(ES_READONLY))));
            return TRUE;
        }
        case EM_SETPASSWORDCHAR: {
            e->password = static_cast<char>(wp);
            DWORD st = style_of(h);
            // The style bit follows the character, because edit_copy() and the program may look at
            // the style. Setting 0 clears both, and the text shows again.
            SetWindowLong(h, GWL_STYLE, static_cast<LONG>(wp ? (st | ES_PASSWORD) : (st & ~static_cast<DWORD>(ES_PASSWORD))));
            return 0;
        }
        case EM_GETPASSWORDCHAR:
            return static_cast<unsigned char>(e->password);
        case EM_SETTABSTOPS:
        case EM_SETMARGINS:
            return TRUE;
        default:
            return common(h, msg, wp, lp);
    }
}

// ======================= static =======================

struct Static : Control {
    // Icon and image are handles lent by the program. The control does not destroy them; each
    // setter returns the handle it replaces, so the caller can dispose of it.
    HICON icon = nullptr;
    HANDLE image = nullptr;
};

LRESULT CALLBACK static_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        attach<Static>(h);
        auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
        if (cs && (static_cast<DWORD>(cs->style) & SS_TYPEMASK) == SS_ICON && cs->lpszName) {
            // The text of an icon static names the icon: "#105", "105" or an integer resource.
            LPCSTR name = cs->lpszName;
            // "#105" and "105" both give 105 through atoi, and an integer resource carries its
            // number in the pointer's low word. A name that is no number gives 0, and no icon is
            // loaded. Returning without DefWindowProc keeps the icon's name from becoming the
            // window's text.
            int id = IS_INTRESOURCE(name) ? LOWORD(reinterpret_cast<ULONG_PTR>(name))
                                          : std::atoi(name[0] == '#' ? name + 1 : name);
            if (id) state<Static>(h)->icon = LoadIcon(cs->hInstance, MAKEINTRESOURCE(id));
            return TRUE;
        }
        return DefWindowProc(h, msg, wp, lp);
    }
    Static* s = state<Static>(h);
    if (!s) return common(h, msg, wp, lp);
    if (refused_from_other_process(msg, wp, lp)) return msg >= LB_ADDSTRING && msg <= LB_ITEMFROMPOINT ? LB_ERR : msg >= CB_GETEDITSEL && msg <= CB_INITSTORAGE ? CB_ERR : 0;
    switch (msg) {
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case STM_SETICON: {
            HICON old = s->icon;
            s->icon = reinterpret_cast<HICON>(wp);
            return reinterpret_cast<LRESULT>(old);
        }
        case STM_GETICON:
            return reinterpret_cast<LRESULT>(s->icon);
        case STM_SETIMAGE: {
            HANDLE old = s->image;
            s->image = reinterpret_cast<HANDLE>(lp);
            return reinterpret_cast<LRESULT>(old);
        }
        case STM_GETIMAGE:
            return reinterpret_cast<LRESULT>(s->image);
        case WM_LBUTTONUP:
            // Clicks, double clicks and changes of the enabled state reach the parent just when
            // the program set SS_NOTIFY.
            if (has(h, SS_NOTIFY)) notify_parent(h, STN_CLICKED);
            return 0;
        case WM_LBUTTONDBLCLK:
            if (has(h, SS_NOTIFY)) notify_parent(h, STN_DBLCLK);
            return 0;
        case WM_ENABLE:
            if (has(h, SS_NOTIFY)) notify_parent(h, wp ? STN_ENABLE : STN_DISABLE);
            return 0;
        case WM_PAINT: {
            DWORD type = style_of(h) & SS_TYPEMASK;
            if (type == SS_OWNERDRAW) {
                RECT rc{};
                GetClientRect(h, &rc);
                draw_item(h, ODT_STATIC, 0, ODA_DRAWENTIRE, 0, rc, 0);
                return 0;
            }
            paint(h, WM_CTLCOLORSTATIC, [&](HDC dc, const RECT& rc) {
                if (type == SS_ICON) {
                    if (s->icon) DrawIcon(dc, 0, 0, s->icon);
                } else if (type >= SS_BLACKRECT && type <= SS_WHITEFRAME) {
                    static const int brushes[] = {BLACK_BRUSH, GRAY_BRUSH, WHITE_BRUSH};
                    // The rectangle and frame types follow each other as black, grey and white,
                    // three filled and then three framed, so the remainder by 3 picks the brush.
                    // SS_GRAYFRAME is 8 and SS_BLACKRECT 4: 4 % 3 = 1, the grey one. Stock brushes
                    // are not deleted.
                    HBRUSH b = static_cast<HBRUSH>(GetStockObject(brushes[(type - SS_BLACKRECT) % 3]));
                    if (type <= SS_WHITERECT) FillRect(dc, &rc, b);
                    else FrameRect(dc, &rc, b);
                } else {
                    draw_text(dc, control_display_text(h));
                }
            });
            return 0;
        }
        default:
            return common(h, msg, wp, lp);
    }
}

// ======================= button =======================

struct Button : Control {
    // One of BST_UNCHECKED, BST_CHECKED and BST_INDETERMINATE (0, 1, 2). button_clicked() counts
    // through them and BM_GETSTATE combines them with other bits, so both rely on these numbers.
    UINT check = BST_UNCHECKED;
    // Set while the mouse button or the space bar is held down on the button. A release clicks
    // only when this is set, and losing the focus clears it, so leaving with Tab while space is
    // held makes no click.
    bool pushed = false;
    bool focused = false;
    HANDLE image = nullptr;
};

DWORD button_type(HWND h) { return style_of(h) & BS_TYPEMASK; }

bool is_radio(DWORD t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }
bool is_check(DWORD t) { return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE; }

// Does nothing unless the button is owner-drawn, so the message handlers can call it on each
// change of state. The state bits come from b, which must already hold the new values.
void button_draw(HWND h, Button& b, UINT action) {
    if (button_type(h) != BS_OWNERDRAW) return;
    RECT rc{};
    GetClientRect(h, &rc);
    UINT st = (b.pushed ? ODS_SELECTED : 0) | (b.focused ? ODS_FOCUS : 0);
    draw_item(h, ODT_BUTTON, 0, action, st, rc, 0);
}

// The auto radio buttons of a group: siblings from the last WS_GROUP before `h` to the next WS_GROUP.
std::vector<HWND> radio_group(HWND h) {
    std::vector<HWND> all;
    HWND parent = GetParent(h);
    for (HWND c = parent ? GetWindow(parent, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT)) all.push_back(c);
    auto it = std::find(all.begin(), all.end(), h);
    if (it == all.end()) return {h};
    auto first = it;
    while (first != all.begin() && !(style_of(*first) & WS_GROUP)) --first;
    std::vector<HWND> group;
    for (auto i = first; i != all.end(); ++i) {
        if (i != first && (style_of(*i) & WS_GROUP)) break;
        group.push_back(*i);
    }
    return group;
}

// The checked radio button is its group's tab stop: Tab enters the group there.
void radio_take_tab_stop(HWND h) {
    for (HWND o : radio_group(h)) {
        if (!is_radio(button_type(o))) continue;
        DWORD st = style_of(o);
        // Exactly one radio button of the group ends up with WS_TABSTOP: the one checked. Styles
        // that already fit are not written again, and controls of other kinds in the group keep
        // theirs.
        DWORD want = o == h ? (st | WS_TABSTOP) : (st & ~static_cast<DWORD>(WS_TABSTOP));
        if (want != st) SetWindowLong(o, GWL_STYLE, static_cast<LONG>(want));
    }
}

// Changes the check mark of the auto types and then notifies the parent, whose handler already
// finds the new state. For the other types the mark is left to the program, which sets it with
// BM_SETCHECK.
void button_clicked(HWND h, Button& b) {
    DWORD t = button_type(h);
    if (t == BS_AUTOCHECKBOX) b.check = b.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    else if (t == BS_AUTO3STATE) b.check = (b.check + 1) % 3;
    else if (t == BS_AUTORADIOBUTTON) {
        // The other auto radio buttons are cleared by message, since each keeps its mark in its
        // own state. Plain BS_RADIOBUTTON siblings are left alone.
        for (HWND o : radio_group(h))
            if (o != h && button_type(o) == BS_AUTORADIOBUTTON) SendMessage(o, BM_SETCHECK, BST_UNCHECKED, 0);
        b.check = BST_CHECKED;
        radio_take_tab_stop(h);
    }
    notify_parent(h, BN_CLICKED);
}

LRESULT CALLBACK button_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        attach<Button>(h);
        return DefWindowProc(h, msg, wp, lp);
    }
    Button* b = state<Button>(h);
    if (!b) return common(h, msg, wp, lp);
    if (refused_from_other_process(msg, wp, lp)) return msg >= LB_ADDSTRING && msg <= LB_ITEMFROMPOINT ? LB_ERR : msg >= CB_GETEDITSEL && msg <= CB_INITSTORAGE ? CB_ERR : 0;
    DWORD t = button_type(h);
    switch (msg) {
        case WM_GETDLGCODE:
            // Dialog code finds default and plain push buttons by these answers, and so can move
            // the default mark between them. A group box answers as a static, since it takes no
            // input.
            if (t == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
            if (t == BS_PUSHBUTTON || t == BS_OWNERDRAW || t == BS_USERBUTTON || t == BS_PUSHBOX)
                return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
            if (is_radio(t)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
            if (t == BS_GROUPBOX) return DLGC_STATIC;
            return DLGC_BUTTON;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (t == BS_GROUPBOX) return 0;
            SetFocus(h);
            b->pushed = true;
            button_draw(h, *b, ODA_SELECT);
            if (msg == WM_LBUTTONDBLCLK && (is_radio(t) || t == BS_OWNERDRAW || has(h, BS_NOTIFY)))
                notify_parent(h, BN_DOUBLECLICKED);
            return 0;
        case WM_LBUTTONUP: {
            // A release without a press on this button is ignored, for instance after the focus
            // was lost in between. Once pressed, the button always comes up, but it clicks only if
            // the pointer is still inside.
            if (!b->pushed) return 0;
            b->pushed = false;
            button_draw(h, *b, ODA_SELECT);
            RECT rc{};
            GetClientRect(h, &rc);
            int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
            if (x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom) button_clicked(h, *b);
            return 0;
        }
        case WM_KEYDOWN:
            if (wp == VK_SPACE && t != BS_GROUPBOX) {
                b->pushed = true;
                button_draw(h, *b, ODA_SELECT);
            }
            return 0;
        case WM_KEYUP:
            if (wp == VK_SPACE && b->pushed) {
                b->pushed = false;
                button_draw(h, *b, ODA_SELECT);
                button_clicked(h, *b);
            }
            return 0;
        case WM_SETFOCUS:
            b->focused = true;
            button_draw(h, *b, ODA_FOCUS);
            if (has(h, BS_NOTIFY)) notify_parent(h, BN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            b->focused = false;
            b->pushed = false;
            button_draw(h, *b, ODA_FOCUS);
            if (has(h, BS_NOTIFY)) notify_parent(h, BN_KILLFOCUS);
            return 0;
        case BM_CLICK:
            if (!IsWindowEnabled(h)) return 0;
            // A click is played as press and release at the top left corner, which lies inside the
            // client area, so it takes the same path as the mouse: focus, drawing, check mark and
            // notification. A group box ignores the press, and the release then finds nothing
            // pushed.
            SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, 0);
            SendMessage(h, WM_LBUTTONUP, 0, 0);
            return 0;
        case BM_GETCHECK:
            return (is_check(t) || is_radio(t)) ? b->check : BST_UNCHECKED;
        case BM_SETCHECK:
            if (is_check(t) || is_radio(t)) {
                UINT v = static_cast<UINT>(wp);
                // The indeterminate state is accepted by the two three-state types only. Elsewhere
                // any value but 0 means checked, so 2 sent to a plain check box checks it.
                b->check = (v == BST_INDETERMINATE && (t == BS_3STATE || t == BS_AUTO3STATE)) ? BST_INDETERMINATE
                           : v ? BST_CHECKED
                               : BST_UNCHECKED;
                if (is_radio(t) && b->check == BST_CHECKED) radio_take_tab_stop(h);
            }
            return 0;
        case BM_GETSTATE:
            // The check value fills the low two bits, with BST_PUSHED (4) and BST_FOCUS (8) above
            // it: a checked button with the focus gives 1 + 8 = 9.
            return static_cast<LRESULT>(b->check | (b->pushed ? BST_PUSHED : 0) | (b->focused ? BST_FOCUS : 0));
        case BM_SETSTATE:
            b->pushed = wp != 0;
            button_draw(h, *b, ODA_SELECT);
            return 0;
        case BM_SETSTYLE: {
            // The button's kind changes (push button, default push button); BS_NOTIFY and the rest stay.
            DWORD st = style_of(h);
            SetWindowLong(h, GWL_STYLE, static_cast<LONG>((st & ~static_cast<DWORD>(BS_TYPEMASK)) |
                                                          (static_cast<DWORD>(wp) & BS_TYPEMASK)));
            return 0;
        }
        case BM_SETIMAGE: {
            HANDLE old = b->image;
            b->image = reinterpret_cast<HANDLE>(lp);
            return reinterpret_cast<LRESULT>(old);
        }
        case BM_GETIMAGE:
            return reinterpret_cast<LRESULT>(b->image);
        case WM_PAINT:
            if (t == BS_OWNERDRAW) {
                button_draw(h, *b, ODA_DRAWENTIRE);
                return 0;
            }
            paint(h, (t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON) ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC,
                  [&](HDC dc, const RECT&) { draw_text(dc, control_display_text(h)); });
            return 0;
        default:
            return common(h, msg, wp, lp);
    }
}

// ======================= list (list box and the list of a combo box) =======================

struct Item {
    std::string text;
    ULONG_PTR data = 0;
    bool selected = false;
};

struct List {
    // A deque: a trace list drops its oldest lines from the front while it
    // adds at the end, and neither moves the other items.
    std::deque<Item> items;
    int cur = -1;  // single selection
    // caret is the item the keyboard acts on, anchor the fixed end of a Shift selection and top
    // the first item shown. In a multi-column list top is to be the first item of a column, that
    // is a multiple of the rows shown.
    int caret = 0;
    int anchor = 0;
    int top = 0;
    int item_height = 13;
    int extent = 0;
    std::vector<int> tabs;
    int column_width = 100;  // of a multi-column list box (LB_SETCOLUMNWIDTH)
};

struct ListBox : Control {
    List list;
    TypeAhead typed;
};

// The list rules a list box and a combo box share; `owner` gets WM_COMPAREITEM and friends.
struct ListRules {
    HWND h;
    UINT ctl_type;
    bool sorted, strings, multi, extended, owner_drawn;
};

// Less than, equal to or greater than zero as item a sorts before, with or after the new one.
// Without strings the control cannot know the order and asks the parent with WM_COMPAREITEM, where
// the new item has index -1 because it has no place yet. Without a parent all items count as
// equal.
int list_compare(const ListRules& r, const Item& a, ULONG_PTR data_b, const std::string& text_b) {
    if (r.strings) return collate_nocase(a.text, text_b);
    COMPAREITEMSTRUCT cis{r.ctl_type, static_cast<UINT>(ctl_id(r.h)), r.h, 0, a.data, static_cast<UINT>(-1), data_b, 0};
    HWND parent = GetParent(r.h);
    return parent ? static_cast<int>(SendMessage(parent, WM_COMPAREITEM, static_cast<WPARAM>(ctl_id(r.h)),
                                                 reinterpret_cast<LPARAM>(&cis)))
                  : 0;
}

// Returns the index of the new item, LB_ERR or LB_ERRSPACE. In a list without strings lp is not an
// address but the item's data itself.
LRESULT list_insert(const ListRules& r, List& l, int index, LPARAM lp, bool sort) {
    if (l.items.size() >= g_list_capacity) return LB_ERRSPACE;
    Item it;
    if (r.strings) it.text = lp ? reinterpret_cast<const char*>(lp) : "";
    it.data = r.strings ? 0 : static_cast<ULONG_PTR>(lp);
    size_t at;
    if (sort) {
        at = l.items.size();
        // The new item goes before the first one that sorts after it, hence behind its equals:
        // "banana" into "apple", "pear" lands at 1. This holds if the list is in order already;
        // LB_INSERTSTRING places items without regard to it.
        for (size_t i = 0; i < l.items.size(); ++i)
            if (list_compare(r, l.items[i], it.data, it.text) > 0) {
                at = i;
                break;
            }
    } else if (index < 0) {
        at = l.items.size();
    } else if (static_cast<size_t>(index) > l.items.size()) {
        return LB_ERR;
    } else {
        at = static_cast<size_t>(index);
    }
    l.items.insert(l.items.begin() + static_cast<std::ptrdiff_t>(at), std::move(it));
    int a = static_cast<int>(at);
    // Keeps the selection on the same item when one goes in before it or at its place: cur 2 with
    // an insertion at 2 becomes 3. With no selection, -1 stays -1, as the new index is at least 0.
    if (l.cur >= a) ++l.cur;
    if (l.caret > a) ++l.caret;
    return a;
}

// Lets the parent of an owner-drawn list free what an item's data refers to. It is sent after the
// item has left the list, which is why the data is passed in rather than looked up.
void list_delete_notify(const ListRules& r, int index, ULONG_PTR data) {
    if (!r.owner_drawn) return;
    HWND parent = GetParent(r.h);
    DELETEITEMSTRUCT dis{r.ctl_type, static_cast<UINT>(ctl_id(r.h)), static_cast<UINT>(index), r.h, data};
    if (parent) SendMessage(parent, WM_DELETEITEM, static_cast<WPARAM>(ctl_id(r.h)), reinterpret_cast<LPARAM>(&dis));
}

// Without strings the search compares the data value with lp. With strings, case does not count. A
// null lp is an empty text: as a prefix it fits each item, as an exact text it fits empty items
// only.
bool item_matches(const ListRules& r, const Item& it, LPARAM lp, bool exact) {
    if (!r.strings) return it.data == static_cast<ULONG_PTR>(lp);
    std::string want = lp ? upper_1252(reinterpret_cast<const char*>(lp)) : "";
    std::string have = upper_1252(it.text);
    return exact ? have == want : have.compare(0, want.size(), want) == 0;
}

// Searches after `start` (from the top for -1), wrapping round to `start`.
int list_find(const ListRules& r, const List& l, int start, LPARAM lp, bool exact) {
    int n = static_cast<int>(l.items.size());
    if (n == 0) return LB_ERR;
    if (start < -1 || start >= n) start = -1;
    // The start item itself comes last. With 3 items and start 1 the order is 2, 0, 1; with start
    // -1 it is 0, 1, 2. A start out of range counts as -1.
    for (int k = 1; k <= n; ++k) {
        int i = (start + k) % n;
        if (item_matches(r, l.items[static_cast<size_t>(i)], lp, exact)) return i;
    }
    return LB_ERR;
}

// The item a typed search lands on: the first from `from` on (wrapping round)
// whose text starts with `want`; -1 for none.
int list_prefix(const List& l, int from, const std::string& want) {
    int n = static_cast<int>(l.items.size());
    for (int k = 0; k < n; ++k) {
        // `from` may be one past the last item, as list_typed() passes it when the current item is
        // the last: with 3 items, from 3 begins again at 0.
        int i = ((from % n) + n + k) % n;
        if (starts_with_nocase(l.items[static_cast<size_t>(i)].text, want)) return i;
    }
    return -1;
}

// feed() yields the text to search for and whether to begin after the current item. With nothing
// selected, current is -1 and the search begins at 0 either way. -1 is returned for an empty list,
// for a character feed() does not take and when nothing fits.
int list_typed(TypeAhead& ta, const List& l, int current, char c) {
    std::string want;
    bool after = false;
    if (l.items.empty() || !ta.feed(c, want, after)) return -1;
    return list_prefix(l, std::max(0, after ? current + 1 : current), want);
}

// A multi-column list box fills its columns top to bottom, then left to right;
// it scrolls by whole columns.
bool multi_column(HWND h) { return (style_of(h) & LBS_MULTICOLUMN) != 0; }

int rows_shown(HWND h, const List& l) {
    RECT rc{};
    GetClientRect(h, &rc);
    // Whole rows only: a height of 60 with rows of 13 shows 4. The result is at least 1 even in a
    // window of no height, and other functions divide by it.
    return std::max(1, static_cast<int>(rc.bottom) / std::max(1, l.item_height));
}

int columns_shown(HWND h, const List& l) {
    RECT rc{};
    GetClientRect(h, &rc);
    return std::max(1, static_cast<int>(rc.right) / std::max(1, l.column_width));
}

int visible_items(HWND h, const List& l) {
    return rows_shown(h, l) * (multi_column(h) ? columns_shown(h, l) : 1);
}

// Scrolls by the least amount that brings the item into view, and not at all if it is visible.
// With 4 rows and top 0, item 10 gives top 10 - 4 + 1 = 7, so that it is the last one shown.
void list_show(HWND h, List& l, int index) {
    int vis = visible_items(h, l);
    if (multi_column(h)) {
        int rows = rows_shown(h, l), cols = columns_shown(h, l);
        if (index < l.top) l.top = index / rows * rows;
        else if (index >= l.top + vis) l.top = (index / rows - cols + 1) * rows;
        l.top = std::max(0, l.top);
        return;
    }
    if (index < l.top) l.top = index;
    else if (index >= l.top + vis) l.top = index - vis + 1;
    l.top = std::max(0, l.top);
}

RECT item_rect(HWND h, const List& l, int index) {
    RECT rc{};
    GetClientRect(h, &rc);
    if (multi_column(h)) {
        int rows = rows_shown(h, l), k = index - l.top;
        // Plain division rounds towards zero, which would put the items just before top into
        // column 0. The second form rounds down instead: with 5 rows, k = -1 gives column -1 and
        // row -1 + 5 = 4, the bottom of the column left of the view.
        int col = k >= 0 ? k / rows : -((-k + rows - 1) / rows);
        LONG x = col * l.column_width, y = (k - col * rows) * l.item_height;
        return RECT{x, y, x + l.column_width, y + l.item_height};
    }
    LONG y = (index - l.top) * l.item_height;
    return RECT{0, y, rc.right, y + l.item_height};
}

// The item at a point of the list's client area (past the end: the count).
int item_at(HWND h, const List& l, int x, int y) {
    int row = std::max(0, y) / std::max(1, l.item_height);
    if (!multi_column(h)) return l.top + row;
    // A point in the strip below the last whole row counts as the bottom row of its column.
    // Without that min it would give the first item of the next column.
    return l.top + (std::max(0, x) / std::max(1, l.column_width)) * rows_shown(h, l) + std::min(row, rows_shown(h, l) - 1);
}

// Does nothing for a list that is not owner-drawn or for an index outside it, so callers may pass
// the -1 of an absent selection.
void list_draw(const ListRules& r, const List& l, int index, UINT action, bool focus) {
    if (!r.owner_drawn || index < 0 || static_cast<size_t>(index) >= l.items.size()) return;
    const Item& it = l.items[static_cast<size_t>(index)];
    bool sel = r.multi || r.extended ? it.selected : index == l.cur;
    draw_item(r.h, r.ctl_type, static_cast<UINT>(index), action,
              (sel ? ODS_SELECTED : 0) | (focus && index == l.caret ? ODS_FOCUS : 0), item_rect(r.h, l, index), it.data);
}

// Selection in a single-selection list; true when it changed.
bool list_set_cur(const ListRules& r, List& l, int index) {
    if (index == l.cur) return false;
    int old = l.cur;
    l.cur = index;
    if (index >= 0) {
        l.caret = l.anchor = index;
        list_show(r.h, l, index);
    }
    // Both are drawn after cur has changed, since list_draw() takes the selected state from it:
    // the old item is drawn unselected and the new one selected.
    list_draw(r, l, old, ODA_SELECT, false);
    list_draw(r, l, index, ODA_SELECT, false);
    return true;
}

// Takes the ends in either order and ignores the part outside the list: 5 to 2 is the same as 2 to
// 5, and a range running past the last item stops there.
void select_range(List& l, int a, int b, bool on) {
    if (a > b) std::swap(a, b);
    for (int i = std::max(0, a); i <= b && static_cast<size_t>(i) < l.items.size(); ++i)
        l.items[static_cast<size_t>(i)].selected = on;
}

// The list messages a list box and a combo box share (LB_* numbering);
// `handled` is false for other messages.
LRESULT list_message(const ListRules& r, List& l, UINT msg, WPARAM wp, LPARAM lp, bool& handled) {
    handled = true;
    int n = static_cast<int>(l.items.size());
    int i = static_cast<int>(wp);
    bool valid = i >= 0 && i < n;
    bool multi = r.multi || r.extended;
    switch (msg) {
        case LB_ADDSTRING:
            return list_insert(r, l, -1, lp, r.sorted);
        case LB_INSERTSTRING:
            return list_insert(r, l, i, lp, false);
        case LB_DELETESTRING: {
            if (!valid) return LB_ERR;
            // Saved before the erase, as the parent is told of the item by WM_DELETEITEM
            // afterwards.
            ULONG_PTR data = l.items[static_cast<size_t>(i)].data;
            l.items.erase(l.items.begin() + i);
            // Deleting the selected item leaves no selection; deleting one before it moves the
            // index down so that it stays on the same item.
            if (l.cur == i) l.cur = -1;
            else if (l.cur > i) --l.cur;
            if (l.caret > i) --l.caret;
            if (l.top > 0 && l.top >= static_cast<int>(l.items.size())) --l.top;
            list_delete_notify(r, i, data);
            return static_cast<LRESULT>(l.items.size());
        }
        case LB_RESETCONTENT: {
            // The items are moved out first, so a parent that looks at the list while handling
            // WM_DELETEITEM finds it empty already.
            auto old = std::move(l.items);
            l.items.clear();
            l.cur = -1;
            l.caret = l.anchor = l.top = 0;
            for (size_t k = 0; k < old.size(); ++k) list_delete_notify(r, static_cast<int>(k), old[k].data);
            return 0;
        }
        case LB_GETCOUNT:
            return n;
        case LB_GETTEXT: {
            if (!valid) return LB_ERR;
            const Item& it = l.items[static_cast<size_t>(i)];
            if (!r.strings) {
                // A list without strings gives the data value itself in place of a text, and its
                // size as the length. With strings, the buffer must hold the text and its
                // terminating zero: LB_GETTEXTLEN plus 1.
                if (lp) std::memcpy(reinterpret_cast<void*>(lp), &it.data, sizeof it.data);
                return sizeof it.data;
            }
            if (lp) std::memcpy(reinterpret_cast<char*>(lp), it.text.c_str(), it.text.size() + 1);
            return static_cast<LRESULT>(it.text.size());
        }
        case LB_GETTEXTLEN:
            if (!valid) return LB_ERR;
            return r.strings ? static_cast<LRESULT>(l.items[static_cast<size_t>(i)].text.size()) : sizeof(ULONG_PTR);
        case LB_GETITEMDATA:
            return valid ? static_cast<LRESULT>(l.items[static_cast<size_t>(i)].data) : LB_ERR;
        case LB_SETITEMDATA:
            if (!valid) return LB_ERR;
            l.items[static_cast<size_t>(i)].data = static_cast<ULONG_PTR>(lp);
            return TRUE;
        case LB_SETCURSEL:
            if (multi) return LB_ERR;
            // Clearing the selection answers LB_ERR although it worked, as programs written for
            // Windows expect.
            if (i == -1) {
                list_set_cur(r, l, -1);
                return LB_ERR;
            }
            if (!valid) return LB_ERR;
            list_set_cur(r, l, i);
            return i;
        case LB_GETCURSEL:
            // With multiple selection there is no single current item, so the caret's index is
            // given, or LB_ERR for an empty list.
            if (multi) return n ? l.caret : LB_ERR;
            return l.cur;
        case LB_SETSEL: {
            if (!multi) return LB_ERR;
            int idx = static_cast<int>(lp);
            // Index -1 sets or clears all items at once.
            if (idx == -1) {
                for (auto& it : l.items) it.selected = wp != 0;
                return 0;
            }
            if (idx < 0 || idx >= n) return LB_ERR;
            l.items[static_cast<size_t>(idx)].selected = wp != 0;
            list_draw(r, l, idx, ODA_SELECT, false);
            return 0;
        }
        case LB_GETSEL:
            if (!valid) return LB_ERR;
            return multi ? l.items[static_cast<size_t>(i)].selected : (i == l.cur);
        case LB_GETSELCOUNT:
            if (!multi) return LB_ERR;
            return std::count_if(l.items.begin(), l.items.end(), [](const Item& it) { return it.selected; });
        case LB_GETSELITEMS: {
            if (!multi) return LB_ERR;
            int k = 0;
            auto* out = reinterpret_cast<int*>(lp);
            // wp is the number of entries the buffer holds, so the loop stops there. The indices
            // come out in ascending order.
            for (int j = 0; j < n && k < i; ++j)
                if (l.items[static_cast<size_t>(j)].selected) {
                    if (out) out[k] = j;
                    ++k;
                }
            return k;
        }
        case LB_SELITEMRANGE:
            if (!multi) return LB_ERR;
            select_range(l, LOWORD(lp), HIWORD(lp), wp != 0);
            return 0;
        case LB_SELITEMRANGEEX: {
            if (!multi) return LB_ERR;
            int a = static_cast<int>(wp), b = static_cast<int>(lp);
            // The order of the ends chooses the action: 2 to 5 selects those four items, 5 to 2
            // clears them.
            select_range(l, a, b, a <= b);
            return 0;
        }
        case LB_SETANCHORINDEX:
            if (!valid) return LB_ERR;
            l.anchor = i;
            return 0;
        case LB_GETANCHORINDEX:
            return l.anchor;
        case LB_SETCARETINDEX:
            if (!valid) return LB_ERR;
            l.caret = i;
            list_show(r.h, l, i);
            return 0;
        case LB_GETCARETINDEX:
            return l.caret;
        case LB_FINDSTRING:
        case LB_FINDSTRINGEXACT:
            return list_find(r, l, i, lp, msg == LB_FINDSTRINGEXACT);
        case LB_SELECTSTRING: {
            int at = list_find(r, l, i, lp, false);
            if (at == LB_ERR) return LB_ERR;
            if (multi) {
                for (auto& it : l.items) it.selected = false;
                l.items[static_cast<size_t>(at)].selected = true;
                l.caret = l.anchor = at;
                list_show(r.h, l, at);
            } else {
                list_set_cur(r, l, at);
            }
            return at;
        }
        case LB_GETTOPINDEX:
            return l.top;
        case LB_SETTOPINDEX: {
            // An empty list accepts index 0 only.
            if (i < 0 || (n && i >= n) || (!n && i > 0)) return LB_ERR;
            if (multi_column(r.h)) {
                // The column that holds it comes first; the last columns fill the list.
                int rows = rows_shown(r.h, l), cols = columns_shown(r.h, l);
                // The column count is rounded up. With 23 items, 5 rows and 2 columns there are 5
                // columns, so the last allowed top is (5 - 2) * 5 = 15, and items 15 to 22 fill
                // both columns shown.
                int last = std::max(0, ((n + rows - 1) / rows - cols) * rows);
                l.top = std::min(i / rows * rows, last);
                return 0;
            }
            // The last page stays full: with 10 items and 4 shown, top goes no further than 6. A
            // list that fits whole stays at 0.
            l.top = std::max(0, std::min(i, n - visible_items(r.h, l)));
            return 0;
        }
        case LB_SETITEMHEIGHT:
            if (LOWORD(lp) == 0 || LOWORD(lp) > 255) return LB_ERR;
            l.item_height = LOWORD(lp);
            return 0;
        case LB_GETITEMHEIGHT:
            return l.item_height;
        case LB_GETITEMRECT: {
            if (!valid || !lp) return LB_ERR;
            *reinterpret_cast<RECT*>(lp) = item_rect(r.h, l, i);
            return 1;
        }
        case LB_ITEMFROMPOINT: {
            int idx = item_at(r.h, l, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
            bool outside = idx >= n;
            // Past the end the answer is the last item with 1 in the high word; for an item really
            // hit, the high word is 0. An empty list gives index 0 with the 1 set.
            if (outside) idx = std::max(0, n - 1);
            return MAKELRESULT(idx, outside ? 1 : 0);
        }
        case LB_SETHORIZONTALEXTENT:
            l.extent = i;
            return 0;
        case LB_GETHORIZONTALEXTENT:
            return l.extent;
        case LB_INITSTORAGE:
            // No memory is reserved; the answer is just the present count plus the number of items
            // announced.
            return static_cast<LRESULT>(n) + i;
        default:
            handled = false;
            return 0;
    }
}

ListRules listbox_rules(HWND h) {
    DWORD st = style_of(h);
    bool od = (st & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
    // A list keeps strings unless it is owner-drawn without LBS_HASSTRINGS.
    return ListRules{h, ODT_LISTBOX, (st & LBS_SORT) != 0, !od || (st & LBS_HASSTRINGS), (st & LBS_MULTIPLESEL) != 0,
                     (st & LBS_EXTENDEDSEL) != 0, od};
}

// Asks the parent for the height of item 0 and uses it for the whole list. with_field first asks
// about the combo box's field, item -1, but that answer is not stored. The present height is
// filled in beforehand, so a parent that does not answer leaves it as it was.
void measure_items(HWND h, UINT type, List& l, bool with_field) {
    HWND parent = GetParent(h);
    if (!parent) return;
    for (int item : {-1, 0}) {
        if (item == -1 && !with_field) continue;
        MEASUREITEMSTRUCT mis{type, static_cast<UINT>(ctl_id(h)), static_cast<UINT>(item), 0,
                              static_cast<UINT>(l.item_height), 0};
        SendMessage(parent, WM_MEASUREITEM, static_cast<WPARAM>(ctl_id(h)), reinterpret_cast<LPARAM>(&mis));
        if (item == 0 && mis.itemHeight > 0) l.item_height = static_cast<int>(mis.itemHeight);
    }
}

// A click on an item as a user makes it; mods are MK_SHIFT/MK_CONTROL.
void listbox_click(HWND h, ListBox& b, int index, WPARAM mods) {
    ListRules r = listbox_rules(h);
    List& l = b.list;
    if (index < 0 || static_cast<size_t>(index) >= l.items.size() || has(h, LBS_NOSEL)) return;
    // Matters for single selection only: a click on the item already selected sends no
    // LBN_SELCHANGE, while a click in a multiple or extended list always does, given LBS_NOTIFY.
    bool changed = true;
    if (r.multi) {
        l.items[static_cast<size_t>(index)].selected = !l.items[static_cast<size_t>(index)].selected;
        l.caret = l.anchor = index;
        list_draw(r, l, index, ODA_SELECT, true);
    } else if (r.extended) {
        if (mods & MK_SHIFT) {
            if (!(mods & MK_CONTROL))
                for (auto& it : l.items) it.selected = false;
            // The anchor stays, so repeated Shift clicks turn round the same item: click 2, Shift
            // click 5 selects 2 to 5, then Shift click 1 selects 1 to 2. With Ctrl held too, the
            // earlier selection is kept and the range added to it.
            select_range(l, l.anchor, index, true);
        } else if (mods & MK_CONTROL) {
            l.items[static_cast<size_t>(index)].selected = !l.items[static_cast<size_t>(index)].selected;
            l.anchor = index;
        } else {
            for (auto& it : l.items) it.selected = false;
            l.items[static_cast<size_t>(index)].selected = true;
            l.anchor = index;
        }
        l.caret = index;
        list_draw(r, l, index, ODA_SELECT, true);
    } else {
        changed = list_set_cur(r, l, index);
    }
    if (changed && has(h, LBS_NOTIFY)) notify_parent(h, LBN_SELCHANGE);
}

// The list's tab stops in pixels: dialog template units of its font (a quarter of its average character width).
std::vector<int> tab_pixels(HWND h, const List& l) {
    auto font = reinterpret_cast<HFONT>(SendMessage(h, WM_GETFONT, 0, 0));
    int bx = LOWORD(GetDialogBaseUnits()), by = 0;
    if (font) font_base_units(font, bx, by);
    std::vector<int> px;
    // With an average width of 6 pixels, a stop at 32 units lies at 32 * 6 / 4 = 48 pixels. The
    // width is that of the list's own font if it has one, else the system's dialog base unit.
    for (int t : l.tabs) px.push_back(MulDiv(t, bx, 4));
    if (px.empty()) {
        // None of its own: every 8 average characters of its font.
        HDC dc = GetDC(h);
        // The list's font is selected only for measuring and put back before the device context is
        // released. The result of this function is never empty, as one stop is added here.
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        if (old) SelectObject(dc, old);
        ReleaseDC(h, dc);
        px.push_back(8 * std::max<int>(1, tm.tmAveCharWidth));
    }
    return px;
}

LRESULT CALLBACK listbox_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        attach<ListBox>(h);
        return DefWindowProc(h, msg, wp, lp);
    }
    ListBox* b = state<ListBox>(h);
    if (!b) return common(h, msg, wp, lp);
    if (refused_from_other_process(msg, wp, lp)) return msg >= LB_ADDSTRING && msg <= LB_ITEMFROMPOINT ? LB_ERR : msg >= CB_GETEDITSEL && msg <= CB_INITSTORAGE ? CB_ERR : 0;
    List& l = b->list;
    ListRules r = listbox_rules(h);
    bool handled;
    // The shared messages are tried first; what is left below are window messages and those that
    // need the list box window itself.
    LRESULT res = list_message(r, l, msg, wp, lp, handled);
    if (handled) {
        if (res == LB_ERRSPACE) notify_parent(h, static_cast<WORD>(LBN_ERRSPACE));
        return res;
    }
    switch (msg) {
        case WM_CREATE:
            if (has(h, LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) measure_items(h, ODT_LISTBOX, l, false);
            return 0;
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case LB_SETTABSTOPS: {
            // In dialog template units: none, every 32 (8 characters); one, every that many; else those.
            if (!has(h, LBS_USETABSTOPS)) return FALSE;
            auto* t = reinterpret_cast<const int*>(lp);
            if (wp && !t) return FALSE;
            // With wp 0 the range is empty, whether t is null or not, and the list returns to
            // default stops. A null t with a count was turned away above.
            l.tabs.assign(t, t ? t + wp : t);
            return TRUE;
        }
        case ZRM_LB_GETTABSTOPS: {
            if (!has(h, LBS_USETABSTOPS)) return -1;
            std::vector<int> px = tab_pixels(h, l);
            auto* out = reinterpret_cast<int*>(lp);
            // Fills at most wp entries but returns the full count, so a caller can ask for the
            // count first with a null buffer.
            for (size_t i = 0; out && i < px.size() && i < wp; ++i) out[i] = px[i];
            return static_cast<LRESULT>(px.size());
        }
        case LB_SETCOLUMNWIDTH:
            if (static_cast<int>(wp) <= 0) return LB_ERR;
            l.column_width = static_cast<int>(wp);
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        case ZRM_LB_GETCOLUMNWIDTH:
            return multi_column(h) ? l.column_width : 0;
        case WM_HSCROLL: {
            // A multi-column list scrolls by columns.
            if (!multi_column(h)) return common(h, msg, wp, lp);
            int rows = rows_shown(h, l), cols = columns_shown(h, l);
            int n = static_cast<int>(l.items.size());
            // Works in columns rather than items. With 23 items, 5 rows and 2 columns the last
            // first column is 5 - 2 = 3; SB_PAGERIGHT from column 2 asks for 4, gets 3, and top
            // becomes 15.
            int col = l.top / rows, last = std::max(0, (n + rows - 1) / rows - cols);
            switch (LOWORD(wp)) {
                case SB_LINELEFT: --col; break;
                case SB_LINERIGHT: ++col; break;
                case SB_PAGELEFT: col -= cols; break;
                case SB_PAGERIGHT: col += cols; break;
                case SB_THUMBPOSITION:
                case SB_THUMBTRACK: col = HIWORD(wp); break;
                case SB_LEFT: col = 0; break;
                case SB_RIGHT: col = last; break;
                default: return 0;
            }
            l.top = std::clamp(col, 0, last) * rows;
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        case WM_LBUTTONDOWN: {
            SetFocus(h);
            int idx = item_at(h, l, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
            listbox_click(h, *b, idx, wp);
            return 0;
        }
        case WM_LBUTTONDBLCLK:
            if (has(h, LBS_NOTIFY)) notify_parent(h, LBN_DBLCLK);
            return 0;
        case WM_CHAR: {
            int current = (r.multi || r.extended) ? l.caret : l.cur;
            int to = -1;
            if (!r.strings) {
                // Items without texts: the owner says where a key leads.
                if (!has(h, LBS_WANTKEYBOARDINPUT)) return 0;
                HWND parent = GetParent(h);
                if (!parent) return 0;
                to = static_cast<int>(SendMessage(parent, WM_CHARTOITEM, MAKEWPARAM(static_cast<WORD>(wp), static_cast<WORD>(l.caret)),
                                                  reinterpret_cast<LPARAM>(h)));
                // The parent may have destroyed the list while answering; l and b would then refer
                // to freed state.
                if (!IsWindow(h)) return 0;
            } else {
                to = list_typed(b->typed, l, current, static_cast<char>(wp));
            }
            if (to < 0 || static_cast<size_t>(to) >= l.items.size()) return 0;
            // With multiple selection a typed key just moves the caret; choosing is left to the
            // space bar or a click. In the other lists the item found is selected as by a click.
            if (r.multi) {
                l.caret = to;
                list_show(h, l, to);
            } else {
                listbox_click(h, *b, to, 0);
            }
            return 0;
        }
        case WM_KEYDOWN: {
            int n = static_cast<int>(l.items.size());
            if (has(h, LBS_WANTKEYBOARDINPUT) && GetParent(h)) {
                // The owner may act on the key first: -2 it did, -1 the list's own handling, else go to that item.
                auto answer = static_cast<int>(SendMessage(GetParent(h), WM_VKEYTOITEM,
                                                           MAKEWPARAM(static_cast<WORD>(wp), static_cast<WORD>(l.caret)),
                                                           reinterpret_cast<LPARAM>(h)));
                if (!IsWindow(h) || answer == -2) return 0;
                if (answer >= 0) {
                    if (answer < n) listbox_click(h, *b, answer, 0);
                    return 0;
                }
            }
            if (!n) return 0;
            int from = (r.multi || r.extended) ? l.caret : std::max(0, l.cur);
            int to = from;
            // With nothing selected, Down chooses item 0 rather than item 1; `from` is already 0
            // in that case.
            if (wp == VK_DOWN) to = std::min(n - 1, (l.cur < 0 && !(r.multi || r.extended)) ? 0 : from + 1);
            else if (wp == VK_UP) to = std::max(0, from - 1);
            else if ((wp == VK_RIGHT || wp == VK_LEFT) && multi_column(h))  // the next or previous column
                to = std::clamp(from + (wp == VK_RIGHT ? 1 : -1) * rows_shown(h, l), 0, n - 1);
            else if (wp == VK_HOME) to = 0;
            else if (wp == VK_END) to = n - 1;
            else if (wp == VK_PRIOR || wp == VK_NEXT)  // a page: what the list shows, less one
                to = std::clamp(from + (wp == VK_NEXT ? 1 : -1) * std::max(1, visible_items(h, l) - 1), 0, n - 1);
            else if (wp == VK_SPACE && r.multi) {
                listbox_click(h, *b, l.caret, 0);
                return 0;
            } else return 0;
            if (r.multi) {
                l.caret = to;
                list_show(h, l, to);
            } else {
                // Goes through the click path, so Shift with an arrow extends the selection from
                // the anchor in an extended list, and LBN_SELCHANGE is sent as for the mouse.
                listbox_click(h, *b, to, (GetKeyState(VK_SHIFT) < 0) ? MK_SHIFT : 0);
            }
            return 0;
        }
        case WM_SETFOCUS:
            list_draw(r, l, l.caret, ODA_FOCUS, true);
            if (has(h, LBS_NOTIFY)) notify_parent(h, LBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            list_draw(r, l, l.caret, ODA_FOCUS, false);
            if (has(h, LBS_NOTIFY)) notify_parent(h, LBN_KILLFOCUS);
            return 0;
        case WM_PAINT:
            if (r.owner_drawn) {
                int vis = visible_items(h, l);
                for (int k = l.top; k < l.top + vis && static_cast<size_t>(k) < l.items.size(); ++k)
                    list_draw(r, l, k, ODA_DRAWENTIRE, GetFocus() == h);
                return 0;
            }
            paint(h, WM_CTLCOLORLISTBOX, [&](HDC dc, const RECT&) {
                int vis = visible_items(h, l);
                std::vector<int> px = tab_pixels(h, l);
                for (int k = l.top; k < l.top + vis && static_cast<size_t>(k) < l.items.size(); ++k) {
                    const std::string& t = l.items[static_cast<size_t>(k)].text;
                    TabbedTextOut(dc, 2, (k - l.top) * l.item_height, t.data(), static_cast<int>(t.size()),
                                  static_cast<int>(px.size()), px.empty() ? nullptr : px.data(), 2);
                }
            });
            return 0;
        default:
            return common(h, msg, wp, lp);
    }
}

// ======================= combo box =======================

// Whole notches of a wheel turn, the rest kept for the next turn.
int wheel_notches(int& kept, WPARAM wp) {
    kept += GET_WHEEL_DELTA_WPARAM(wp);
    int n = kept / WHEEL_DELTA;
    kept -= n * WHEEL_DELTA;
    return n;
}

struct Combo : Control {
    List list;
    // The child edit control of the simple and drop-down kinds. It is null in a drop-down list,
    // which shows `field` instead; much of the code below tells the kinds apart by it.
    HWND edit = nullptr;
    bool dropped = false;
    bool showing = false;  // the edit part is being given the selection's text
    std::string field;     // the selection field of a drop-down list
    TypeAhead typed;
    int field_height = 0;  // 0 until made; a closed drop-down box is this high
    int drop_height = 0;   // the height asked for: the field with its dropped list
    int wheel = 0;         // wheel turned by less than a notch
};

// The kind sits in the low two bits of the style: CBS_SIMPLE 1, CBS_DROPDOWN 2, CBS_DROPDOWNLIST
// 3.
DWORD combo_type(HWND h) { return style_of(h) & 3; }

ListRules combo_rules(HWND h) {
    DWORD st = style_of(h);
    bool od = (st & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
    return ListRules{h, ODT_COMBOBOX, (st & CBS_SORT) != 0, !od || (st & CBS_HASSTRINGS), false, false, od};
}

// LB_* numbers of the CB_* list messages.
UINT combo_to_list(UINT msg) {
    switch (msg) {
        case CB_ADDSTRING: return LB_ADDSTRING;
        case CB_INSERTSTRING: return LB_INSERTSTRING;
        case CB_DELETESTRING: return LB_DELETESTRING;
        case CB_RESETCONTENT: return LB_RESETCONTENT;
        case CB_GETCOUNT: return LB_GETCOUNT;
        case CB_GETLBTEXT: return LB_GETTEXT;
        case CB_GETLBTEXTLEN: return LB_GETTEXTLEN;
        case CB_GETITEMDATA: return LB_GETITEMDATA;
        case CB_SETITEMDATA: return LB_SETITEMDATA;
        case CB_GETCURSEL: return LB_GETCURSEL;
        case CB_FINDSTRING: return LB_FINDSTRING;
        case CB_FINDSTRINGEXACT: return LB_FINDSTRINGEXACT;
        case CB_GETTOPINDEX: return LB_GETTOPINDEX;
        case CB_SETTOPINDEX: return LB_SETTOPINDEX;
        case CB_GETHORIZONTALEXTENT: return LB_GETHORIZONTALEXTENT;
        case CB_SETHORIZONTALEXTENT: return LB_SETHORIZONTALEXTENT;
        case CB_INITSTORAGE: return LB_INITSTORAGE;
        default: return 0;
    }
}

std::string combo_selected_text(const Combo& c) {
    return c.list.cur >= 0 ? c.list.items[static_cast<size_t>(c.list.cur)].text : std::string();
}

// Shows the selection in the edit part or the selection field.
void combo_show_selection(HWND h, Combo& c) {
    std::string t = combo_selected_text(c);
    if (c.edit) {
        // Not an edit by the user: no CBN_EDITCHANGE for it.
        c.showing = true;
        SendMessage(c.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
        SendMessage(c.edit, EM_SETSEL, 0, -1);
        c.showing = false;
    } else {
        c.field = t;
        ListRules r = combo_rules(h);
        if (r.owner_drawn) {
            RECT rc{};
            GetClientRect(h, &rc);
            draw_item(h, ODT_COMBOBOX, static_cast<UINT>(c.list.cur), ODA_DRAWENTIRE, ODS_COMBOBOXEDIT, rc,
                      c.list.cur >= 0 ? c.list.items[static_cast<size_t>(c.list.cur)].data : 0);
        }
    }
}

// A drop-down combo box's window is its selection field; the height it was
// made or moved with is kept for the list that drops down.
bool combo_has_field(HWND h) { return combo_type(h) != CBS_SIMPLE; }
// The 6 pixels are added around the item height. CB_GETITEMHEIGHT and CB_SETITEMHEIGHT take off
// and add the same 6 for the field, so the number must agree in all three places.
int combo_field_height(const Combo& c) { return c.list.item_height + 6; }

void combo_drop(HWND h, Combo& c, bool down) {
    if (combo_type(h) == CBS_SIMPLE || c.dropped == down) return;
    // CBN_DROPDOWN goes out while the list still counts as closed, so the parent can fill it
    // first; CBN_CLOSEUP goes out once it is closed. Asking for the present state sends nothing,
    // and a simple combo box never drops.
    if (down) notify_parent(h, CBN_DROPDOWN);
    c.dropped = down;
    if (!down) notify_parent(h, CBN_CLOSEUP);
}

LRESULT CALLBACK combo_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        attach<Combo>(h);
        return DefWindowProc(h, msg, wp, lp);
    }
    Combo* c = state<Combo>(h);
    if (!c) return common(h, msg, wp, lp);
    if (refused_from_other_process(msg, wp, lp)) return msg >= LB_ADDSTRING && msg <= LB_ITEMFROMPOINT ? LB_ERR : msg >= CB_GETEDITSEL && msg <= CB_INITSTORAGE ? CB_ERR : 0;
    List& l = c->list;
    ListRules r = combo_rules(h);
    if (UINT lm = combo_to_list(msg)) {
        bool handled;
        LRESULT res = list_message(r, l, lm, wp, lp, handled);
        if (res == CB_ERRSPACE) notify_parent(h, static_cast<WORD>(CBN_ERRSPACE));
        if (msg == CB_DELETESTRING || msg == CB_RESETCONTENT) {
            // Deleting the selected item, or all items, leaves cur at -1, and the field of a
            // drop-down list turns empty with it. Deleting another item keeps the text.
            if (!c->edit) c->field = combo_selected_text(*c);
        }
        if (msg == CB_RESETCONTENT && c->edit) {
            // Emptied: the edit part too, as the program's own change (no CBN_EDITCHANGE).
            c->showing = true;
            SendMessage(c->edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
            c->showing = false;
        }
        return res;
    }
    switch (msg) {
        case WM_CREATE: {
            auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
            if (combo_type(h) != CBS_DROPDOWNLIST) {
                RECT rc{};
                GetClientRect(h, &rc);
                DWORD es = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
                if (style_of(h) & CBS_UPPERCASE) es |= ES_UPPERCASE;
                if (style_of(h) & CBS_LOWERCASE) es |= ES_LOWERCASE;
                c->edit = CreateWindowEx(0, "EDIT", "", es, 0, 0, rc.right, std::min<LONG>(rc.bottom, 20), h,
                                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(ZRM_COMBO_EDIT_ID)),
                                         cs ? cs->hInstance : nullptr, nullptr);
                // Returning -1 from WM_CREATE makes the creation of the combo box fail, so no box
                // of these kinds lives on without its edit part.
                if (!c->edit) return -1;
            }
            // The owner's item height has to be known first, because the field's height is derived
            // from it.
            if (r.owner_drawn) measure_items(h, ODT_COMBOBOX, l, true);
            if (combo_has_field(h)) {
                RECT wr{};
                GetWindowRect(h, &wr);
                // Set before SetWindowPos, as WM_WINDOWPOSCHANGING leaves sizes alone while it is
                // 0. The window is then given its own size once more, so that message can keep the
                // full height and shrink the window. Made 100 high with items of 13, it ends with
                // a field of 19 and a drop_height of 100.
                c->field_height = combo_field_height(*c);
                SetWindowPos(h, nullptr, 0, 0, wr.right - wr.left, wr.bottom - wr.top,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                if (c->edit) MoveWindow(c->edit, 0, 0, wr.right - wr.left, c->field_height, FALSE);
            }
            return 0;
        }
        case WM_WINDOWPOSCHANGING: {
            auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
            if (pos && c->field_height && !(pos->flags & SWP_NOSIZE)) {
                // A height equal to the field's is no news about the list, so the drop height
                // remains. This lets CB_SETITEMHEIGHT resize the field without losing it. Whatever
                // is asked for, the window itself stays as high as the field.
                if (pos->cy != c->field_height) c->drop_height = std::max(pos->cy, c->field_height);
                pos->cy = c->field_height;
            }
            return common(h, msg, wp, lp);
        }
        case WM_GETDLGCODE: {
            // Open, its list takes Enter and Escape (not the dialog's buttons).
            auto* m = reinterpret_cast<const MSG*>(lp);
            const bool closing = m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE);
            return DLGC_WANTARROWS | DLGC_WANTCHARS | (c->dropped && closing ? DLGC_WANTMESSAGE : 0);
        }
        case WM_SETTEXT: {
            if (c->edit) return SendMessage(c->edit, WM_SETTEXT, wp, lp);
            // A drop-down list has no free text: setting it chooses the item with exactly that
            // text, and fails if there is none.
            int at = list_find(r, l, -1, lp, true);
            if (at == LB_ERR) return CB_ERR;
            list_set_cur(r, l, at);
            combo_show_selection(h, *c);
            return TRUE;
        }
        case WM_GETTEXT: {
            if (c->edit) return SendMessage(c->edit, WM_GETTEXT, wp, lp);
            if (!wp || !lp) return 0;
            size_t n = std::min(c->field.size(), static_cast<size_t>(wp - 1));
            std::memcpy(reinterpret_cast<char*>(lp), c->field.data(), n);
            reinterpret_cast<char*>(lp)[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return c->edit ? SendMessage(c->edit, WM_GETTEXTLENGTH, 0, 0) : static_cast<LRESULT>(c->field.size());
        case CB_SETCURSEL: {
            int i = static_cast<int>(wp);
            if (i != -1 && (i < 0 || static_cast<size_t>(i) >= l.items.size())) return CB_ERR;
            list_set_cur(r, l, i);
            combo_show_selection(h, *c);
            return i == -1 ? CB_ERR : i;
        }
        case CB_SELECTSTRING: {
            int at = list_find(r, l, static_cast<int>(wp), lp, false);
            if (at == LB_ERR) return CB_ERR;
            list_set_cur(r, l, at);
            combo_show_selection(h, *c);
            return at;
        }
        case CB_SHOWDROPDOWN:
            combo_drop(h, *c, wp != 0);
            return TRUE;
        case CB_GETDROPPEDSTATE:
            return c->dropped;
        case CB_LIMITTEXT:
            if (!c->edit) return FALSE;
            SendMessage(c->edit, EM_LIMITTEXT, wp, 0);
            return TRUE;
        case CB_SETEDITSEL:
            if (!c->edit) return CB_ERR;
            // Each half is read as a signed 16-bit number, so 0xFFFF arrives at EM_SETSEL as -1,
            // with its meaning there: as start, drop the selection; as end, up to the end of the
            // text.
            SendMessage(c->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(lp))),
                        static_cast<LPARAM>(static_cast<short>(HIWORD(lp))));
            return TRUE;
        case CB_GETEDITSEL:
            if (!c->edit) return CB_ERR;
            return SendMessage(c->edit, EM_GETSEL, wp, lp);
        case CB_SETITEMHEIGHT:
            if (LOWORD(lp) == 0) return CB_ERR;
            if (static_cast<int>(wp) == -1) {  // the selection field
                if (c->field_height) {
                    RECT wr{};
                    GetWindowRect(h, &wr);
                    // Changed before SetWindowPos, which sends WM_WINDOWPOSCHANGING and would
                    // otherwise be held to the old height. A height of 14 makes a field of 20, and
                    // CB_GETITEMHEIGHT gives 14 again.
                    c->field_height = LOWORD(lp) + 6;
                    SetWindowPos(h, nullptr, 0, 0, wr.right - wr.left, c->field_height,
                                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                }
                return 0;
            }
            l.item_height = LOWORD(lp);
            return 0;
        case CB_GETITEMHEIGHT:
            if (static_cast<int>(wp) == -1 && c->field_height) return c->field_height - 6;
            return l.item_height;
        case CB_SETEXTENDEDUI:
        case CB_GETEXTENDEDUI:
        case CB_SETDROPPEDWIDTH:
        case CB_GETDROPPEDWIDTH:
            return 0;
        case CB_GETDROPPEDCONTROLRECT:
            if (lp) {
                auto* rc = reinterpret_cast<RECT*>(lp);
                GetWindowRect(h, rc);
                if (c->drop_height) rc->bottom = rc->top + c->drop_height;
            }
            return TRUE;
        case WM_COMMAND:
            // Notifications of the edit part become the combo box's own.
            if (reinterpret_cast<HWND>(lp) == c->edit && c->edit) {
                if (c->showing && (HIWORD(wp) == EN_CHANGE || HIWORD(wp) == EN_UPDATE)) return 0;
                switch (HIWORD(wp)) {
                    case EN_CHANGE: {
                        char buf[4096];
                        GetWindowText(c->edit, buf, sizeof buf);
                        int at = list_find(r, l, -1, reinterpret_cast<LPARAM>(buf), true);
                        // What the user types decides the selection: an item with exactly this
                        // text, whatever its case, becomes current, and otherwise there is none,
                        // as LB_ERR is -1. cur is set directly, since list_set_cur() would also
                        // scroll the list and move the caret.
                        l.cur = at;
                        notify_parent(h, CBN_EDITCHANGE);
                        break;
                    }
                    case EN_UPDATE: notify_parent(h, CBN_EDITUPDATE); break;
                    case EN_SETFOCUS: notify_parent(h, CBN_SETFOCUS); break;
                    case EN_KILLFOCUS:
                        if (GetFocus() == h) break;  // the focus only passes through the combo box itself
                        combo_drop(h, *c, false);
                        notify_parent(h, CBN_KILLFOCUS);
                        break;
                    case EN_ERRSPACE: notify_parent(h, static_cast<WORD>(CBN_ERRSPACE)); break;
                    default: break;
                }
            }
            return 0;
        case WM_SETFOCUS:
            // With an edit part, its EN_SETFOCUS comes back through WM_COMMAND and sends
            // CBN_SETFOCUS, so the parent hears of the focus once.
            if (c->edit) SetFocus(c->edit);
            else notify_parent(h, CBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            if (!c->edit) {
                combo_drop(h, *c, false);
                notify_parent(h, CBN_KILLFOCUS);
            }
            return 0;
        case WM_LBUTTONDOWN:
            SetFocus(h);
            combo_drop(h, *c, !c->dropped);
            return 0;
        case WM_MOUSEWHEEL: {
            // Closed, each notch moves the selection one item as an arrow key does; an open
            // list (a simple combo box's always is) scrolls by the wheel's lines.
            int n = wheel_notches(c->wheel, wp);
            if (!n || l.items.empty() || !IsWindowEnabled(h)) return 0;
            if (c->dropped || combo_type(h) == CBS_SIMPLE) {
                UINT lines = 3;
                SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
                int by = lines == WHEEL_PAGESCROLL ? 8 : static_cast<int>(std::min<UINT>(lines, 100));
                // Turning away from the user (n above 0) lowers top. From top 5, one notch of 3
                // lines gives 2. The clamp keeps the index valid, as CB_SETTOPINDEX refuses
                // others; it then limits top further so the last page stays full.
                int top = std::clamp(l.top - n * by, 0, static_cast<int>(l.items.size()) - 1);
                SendMessage(h, CB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
                return 0;
            }
            // Each step may send CBN_SELCHANGE, and the parent may destroy the box in answer, so
            // the window is checked before each further one.
            for (int i = 0; i < (n > 0 ? n : -n) && IsWindow(h); ++i)
                SendMessage(h, WM_KEYDOWN, n > 0 ? VK_UP : VK_DOWN, 1);
            return 0;
        }
        case WM_SYSKEYDOWN:
            // Alt+Down or Alt+Up opens or closes the list, as F4 does.
            if ((wp == VK_DOWN || wp == VK_UP) && !l.items.empty()) {
                combo_drop(h, *c, !c->dropped);
                return 0;
            }
            return common(h, msg, wp, lp);
        case WM_KEYDOWN: {
            int n = static_cast<int>(l.items.size());
            if (!n) return 0;
            if (wp == VK_F4) {
                combo_drop(h, *c, !c->dropped);
                return 0;
            }
            int to = l.cur;
            // A page: the rows of the dropped list, less one.
            const int page = std::max(1, (c->drop_height - c->field_height) / std::max(1, l.item_height) - 1);
            if (wp == VK_DOWN) to = std::min(n - 1, l.cur + 1);
            else if (wp == VK_UP) to = std::max(0, l.cur - 1);
            else if (wp == VK_HOME) to = 0;
            else if (wp == VK_END) to = n - 1;
            else if (wp == VK_NEXT) to = std::min(n - 1, std::max(0, l.cur) + page);
            else if (wp == VK_PRIOR) to = std::max(0, l.cur - page);
            else if (wp == VK_RETURN && c->dropped) {
                // The parent learns whether the list was left by accepting or by cancelling before
                // CBN_CLOSEUP follows from combo_drop().
                notify_parent(h, CBN_SELENDOK);
                combo_drop(h, *c, false);
                return 0;
            } else if (wp == VK_ESCAPE && c->dropped) {
                notify_parent(h, CBN_SELENDCANCEL);
                combo_drop(h, *c, false);
                return 0;
            } else return 0;
            // At either end of the list the key changes nothing and sends nothing. Otherwise
            // selection and text are both new by the time the parent gets CBN_SELCHANGE.
            if (to != l.cur) {
                list_set_cur(r, l, to);
                combo_show_selection(h, *c);
                notify_parent(h, CBN_SELCHANGE);
            }
            return 0;
        }
        case WM_CHAR: {
            // A drop-down list: a typed search chooses the item (an edit part takes its own keys).
            if (c->edit || !r.strings) return 0;
            int to = list_typed(c->typed, l, l.cur, static_cast<char>(wp));
            if (to >= 0 && to != l.cur) {
                list_set_cur(r, l, to);
                combo_show_selection(h, *c);
                notify_parent(h, CBN_SELCHANGE);
            }
            return 0;
        }
        case WM_PAINT:
            if (r.owner_drawn && !c->edit) {
                // The owner draws the field, so showing the selection again is the painting.
                combo_show_selection(h, *c);
                return 0;
            }
            paint(h, c->edit ? WM_CTLCOLOREDIT : WM_CTLCOLORLISTBOX,
                  [&](HDC dc, const RECT&) { draw_text(dc, control_display_text(h)); });
            return 0;
        case WM_NCDESTROY:
            return common(h, msg, wp, lp);
        default:
            return common(h, msg, wp, lp);
    }
}

// ======================= scroll bar =======================

struct ScrollBar : Control {
    ScrollState sb;
    int wheel = 0;  // wheel turned by less than a notch
};


LRESULT CALLBACK scrollbar_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        attach<ScrollBar>(h);
        return DefWindowProc(h, msg, wp, lp);
    }
    ScrollBar* s = state<ScrollBar>(h);
    if (!s) return common(h, msg, wp, lp);
    if (refused_from_other_process(msg, wp, lp)) return msg >= LB_ADDSTRING && msg <= LB_ITEMFROMPOINT ? LB_ERR : msg >= CB_GETEDITSEL && msg <= CB_INITSTORAGE ? CB_ERR : 0;
    ScrollState& sb = s->sb;
    switch (msg) {
        case SBM_SETPOS: {
            int old = sb.pos;
            // set_pos() may store less than asked, since it holds the position within the range;
            // the answer is the position before the change.
            sb.set_pos(static_cast<int>(wp));
            return old;
        }
        case SBM_GETPOS:
            return sb.pos;
        case SBM_SETRANGE:
        case SBM_SETRANGEREDRAW: {
            int old = sb.pos;
            sb.set_range(static_cast<int>(wp), static_cast<int>(lp));
            return old;
        }
        case SBM_GETRANGE:
            if (wp) *reinterpret_cast<int*>(wp) = sb.min;
            if (lp) *reinterpret_cast<int*>(lp) = sb.max;
            return 0;
        case SBM_ENABLE_ARROWS:
            sb.arrows = static_cast<UINT>(wp);
            return TRUE;
        case SBM_SETSCROLLINFO:
            return lp ? sb.set(*reinterpret_cast<const SCROLLINFO*>(lp)) : sb.pos;
        case SBM_GETSCROLLINFO:
            return lp ? sb.get(*reinterpret_cast<SCROLLINFO*>(lp)) : FALSE;
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS;
        case WM_KEYDOWN: {
            // The scroll bar does not move itself on a key: it tells the parent, which sets the
            // new position. The horizontal codes have the same numbers as the vertical ones, so
            // one set serves both directions, and SBS_VERT chooses the message. SB_ENDSCROLL
            // closes each key press.
            int code = -1;
            if (wp == VK_UP || wp == VK_LEFT) code = SB_LINEUP;
            else if (wp == VK_DOWN || wp == VK_RIGHT) code = SB_LINEDOWN;
            else if (wp == VK_PRIOR) code = SB_PAGEUP;
            else if (wp == VK_NEXT) code = SB_PAGEDOWN;
            else if (wp == VK_HOME) code = SB_TOP;
            else if (wp == VK_END) code = SB_BOTTOM;
            if (code >= 0 && GetParent(h)) {
                UINT m = has(h, SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
                SendMessage(GetParent(h), m, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(h));
                SendMessage(GetParent(h), m, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(h));
            }
            return 0;
        }
        case WM_MOUSEWHEEL: {
            // Each notch scrolls the owner by the wheel's lines (a page where it scrolls pages);
            // away from the user is up.
            int n = wheel_notches(s->wheel, wp);
            HWND owner = GetParent(h);
            if (!n || !owner || !IsWindowEnabled(h)) return 0;
            UINT lines = 3;
            SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
            bool pages = lines == WHEEL_PAGESCROLL;
            int code = n > 0 ? (pages ? SB_PAGEUP : SB_LINEUP) : (pages ? SB_PAGEDOWN : SB_LINEDOWN);
            // Two notches at 3 lines each send SB_LINEUP or SB_LINEDOWN 6 times, then SB_ENDSCROLL
            // once. A setting of 0 lines sends nothing, and large settings are held to 100 a
            // notch.
            long count = static_cast<long>(n > 0 ? n : -n) * (pages ? 1 : std::min<UINT>(lines, 100));
            if (!count) return 0;
            UINT m = has(h, SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
            // The owner may destroy the scroll bar in answer to any of these, so the window is
            // checked each time. owner, m and code are locals and stay usable.
            for (long i = 0; i < count && IsWindow(h); ++i)
                SendMessage(owner, m, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(h));
            if (IsWindow(h)) SendMessage(owner, m, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(h));
            return 0;
        }
        case WM_PAINT:
            paint(h, WM_CTLCOLORSCROLLBAR, [](HDC, const RECT&) {});
            return 0;
        default:
            return common(h, msg, wp, lp);
    }
}

// ======================= progress bar =======================

struct Progress : Control {
    int low = 0, high = 100, pos = 0, step = 10;
    COLORREF bar = CLR_DEFAULT_COLOUR, back = CLR_DEFAULT_COLOUR;
    // Marks a colour as not set. RGB values have a zero high byte, so no colour built that way is
    // equal to it.
    static constexpr COLORREF CLR_DEFAULT_COLOUR = 0xFF000000u;
    // Needs low <= high, which PBM_SETRANGE and PBM_SETRANGE32 ensure by swapping ends given the
    // wrong way round.
    int clamp(int v) const { return std::max(low, std::min(high, v)); }
};

LRESULT CALLBACK progress_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        attach<Progress>(h);
        return DefWindowProc(h, msg, wp, lp);
    }
    Progress* p = state<Progress>(h);
    if (!p) return common(h, msg, wp, lp);
    if (refused_from_other_process(msg, wp, lp)) return msg >= LB_ADDSTRING && msg <= LB_ITEMFROMPOINT ? LB_ERR : msg >= CB_GETEDITSEL && msg <= CB_INITSTORAGE ? CB_ERR : 0;
    switch (msg) {
        case PBM_SETRANGE:
        case PBM_SETRANGE32: {
            LRESULT old = MAKELRESULT(p->low, p->high);
            if (msg == PBM_SETRANGE) {
                // PBM_SETRANGE packs both ends into lp as signed 16-bit numbers, so 0xFFFF means
                // -1; PBM_SETRANGE32 has a full parameter for each. The old range is returned in
                // the packed form for both, so ends beyond 16 bits come back cut.
                p->low = static_cast<short>(LOWORD(lp));
                p->high = static_cast<short>(HIWORD(lp));
            } else {
                p->low = static_cast<int>(wp);
                p->high = static_cast<int>(lp);
            }
            if (p->high < p->low) std::swap(p->low, p->high);
            // The position may lie outside the new range; the painting relies on it being inside.
            p->pos = p->clamp(p->pos);
            return old;
        }
        case PBM_GETRANGE: {
            if (lp) *reinterpret_cast<PBRANGE*>(lp) = PBRANGE{p->low, p->high};
            return wp ? p->low : p->high;
        }
        case PBM_SETPOS: {
            int old = p->pos;
            p->pos = p->clamp(static_cast<int>(wp));
            return old;
        }
        case PBM_DELTAPOS: {
            int old = p->pos;
            p->pos = p->clamp(p->pos + static_cast<int>(wp));
            return old;
        }
        case PBM_SETSTEP: {
            int old = p->step;
            p->step = static_cast<int>(wp);
            return old;
        }
        case PBM_STEPIT: {
            // Past the end the bar starts over from the beginning.
            int old = p->pos;
            int next = p->pos + p->step;
            // With 0 to 100, position 95 and step 10, next is 105 and the bar starts over at 0 + 5
            // = 5. Reaching 100 exactly is not past the end. The remainder keeps a step longer
            // than the range inside it, and max(1, ...) avoids a division by zero for an empty
            // range. A negative step stops at low.
            p->pos = next > p->high ? p->low + (next - p->high) % std::max(1, p->high - p->low) : p->clamp(next);
            return old;
        }
        case PBM_GETPOS:
            return p->pos;
        case PBM_SETBARCOLOR: {
            COLORREF old = p->bar;
            p->bar = static_cast<COLORREF>(lp);
            return static_cast<LRESULT>(old);
        }
        case PBM_SETBKCOLOR: {
            COLORREF old = p->back;
            p->back = static_cast<COLORREF>(lp);
            return static_cast<LRESULT>(old);
        }
        case PBM_GETBARCOLOR:
            return static_cast<LRESULT>(p->bar);
        case PBM_GETBKCOLOR:
            return static_cast<LRESULT>(p->back);
        case WM_PAINT:
            paint(h, 0, [&](HDC dc, const RECT& rc) {
                if (p->back != Progress::CLR_DEFAULT_COLOUR) {
                    HBRUSH b = CreateSolidBrush(p->back);
                    FillRect(dc, &rc, b);
                    DeleteObject(b);
                }
                RECT bar = rc;
                int span = std::max(1, p->high - p->low);
                // The filled share of the width: 200 pixels, range 0 to 100 and position 25 give
                // 50. span is at least 1, so an empty range does not divide by zero and draws no
                // bar.
                bar.right = rc.left + (rc.right - rc.left) * (p->pos - p->low) / span;
                if (p->bar == Progress::CLR_DEFAULT_COLOUR) {
                    FillRect(dc, &bar, GetSysColorBrush(COLOR_HIGHLIGHT));
                } else {
                    HBRUSH b = CreateSolidBrush(p->bar);
                    FillRect(dc, &bar, b);
                    // A brush made here must be deleted here, while the one from GetSysColorBrush
                    // belongs to the system and is not.
                    DeleteObject(b);
                }
            });
            return 0;
        default:
            return common(h, msg, wp, lp);
    }
}

struct ClassDef {
    const char* name;
    WNDPROC proc;
    UINT style;
};

}  // namespace

// ---- scroll state shared by scroll bar controls and window scroll bars ----

void ScrollState::clamp() {
    int span = max - min + 1;
    if (page > static_cast<UINT>(std::max(0, span))) page = static_cast<UINT>(std::max(0, span));
    int top = page ? max - static_cast<int>(page) + 1 : max;
    pos = std::max(min, std::min(pos, std::max(min, top)));
    track = pos;
}

int ScrollState::set(const SCROLLINFO& si) {
    if (si.fMask & SIF_RANGE) {
        min = si.nMin;
        max = std::max(si.nMin, si.nMax);
    }
    if (si.fMask & SIF_PAGE) page = si.nPage;
    if (si.fMask & SIF_POS) pos = si.nPos;
    // Clamped once, after all parts are in. Clamping the position earlier would hold it to the old
    // range or page when one call changes them together.
    clamp();
    return pos;
}

BOOL ScrollState::get(SCROLLINFO& si) const {
    // Fails if no known part is asked for. Otherwise just the fields named in fMask are written,
    // and the others keep what the caller had in them.
    if (!(si.fMask & SIF_ALL)) return FALSE;
    if (si.fMask & SIF_RANGE) {
        si.nMin = min;
        si.nMax = max;
    }
    if (si.fMask & SIF_PAGE) si.nPage = page;
    if (si.fMask & SIF_POS) si.nPos = pos;
    if (si.fMask & SIF_TRACKPOS) si.nTrackPos = track;
    return TRUE;
}

void ScrollState::set_pos(int p) {
    pos = p;
    clamp();
}

void ScrollState::set_range(int lo, int hi) {
    min = lo;
    max = std::max(lo, hi);
    clamp();
}

// Sends synchronously: the parent's handler has run when this returns, and it may have changed or
// destroyed the control. A caller that goes on using its state has to check that it still exists.
// Without a parent nothing is sent.
void notify_parent(HWND ctl, WORD code) {
    HWND parent = GetParent(ctl);
    if (parent)
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(ctl)), code), reinterpret_cast<LPARAM>(ctl));
}

void register_control_classes() {
    static const ClassDef defs[] = {
        {"EDIT", edit_proc, CS_DBLCLKS},
        {"STATIC", static_proc, CS_DBLCLKS},
        {"BUTTON", button_proc, CS_DBLCLKS},
        {"LISTBOX", listbox_proc, CS_DBLCLKS},
        {"COMBOBOX", combo_proc, CS_DBLCLKS},
        {"SCROLLBAR", scrollbar_proc, 0},
        {PROGRESS_CLASS, progress_proc, 0},
    };
    for (auto& d : defs) {
        WNDCLASSEX wc{};
        wc.cbSize = sizeof wc;
        // CS_GLOBALCLASS lets each module of the process create these classes. Those listed with
        // CS_DBLCLKS need it to receive WM_LBUTTONDBLCLK; without it a second quick press comes as
        // a plain WM_LBUTTONDOWN.
        wc.style = d.style | CS_GLOBALCLASS;
        wc.lpfnWndProc = d.proc;
        // Makes room for slot 0, where attach() stores the address of the state. Without it the
        // state could not be found again.
        wc.cbWndExtra = sizeof(void*);
        wc.lpszClassName = d.name;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        RegisterClassEx(&wc);
    }
    zrm::cc::register_classes();  // the common controls with the standard ones
}

// A list box click at an item, as the driver makes it.
bool list_box_click(HWND h, int index, WPARAM mods, bool dbl) {
    ListBox* b = state<ListBox>(h);
    if (!b || index < 0 || static_cast<size_t>(index) >= b->list.items.size()) return false;
    // Scrolled into view first, so that the item's rectangle lies in the client area and item_at()
    // leads from the point back to this item. The point is worked out before any input is sent, as
    // the parent may change or destroy the list in answer.
    list_show(h, b->list, index);
    RECT rc = item_rect(h, b->list, index);
    LPARAM pt = MAKELPARAM(rc.left + 2, rc.top + 1);
    zrm::driver::mouse_input(h, WM_LBUTTONDOWN, MK_LBUTTON | mods, pt);
    zrm::driver::mouse_input(h, WM_LBUTTONUP, mods, pt);
    if (dbl) {
        // Follows the order in which Windows reports a double click: down, up, double click, up.
        // The list box sends its selection notification for the first press and LBN_DBLCLK for the
        // third event.
        zrm::driver::mouse_input(h, WM_LBUTTONDBLCLK, MK_LBUTTON | mods, pt);
        zrm::driver::mouse_input(h, WM_LBUTTONUP, mods, pt);
    }
    return true;
}

bool combo_choose(HWND h, int index) {
    Combo* c = state<Combo>(h);
    if (!c || index < 0 || static_cast<size_t>(index) >= c->list.items.size()) return false;
    ListRules r = combo_rules(h);
    HWND f = GetFocus();
    // The focus is moved only if it is in neither the box nor its edit part, so a box already in
    // use sends no needless focus notifications.
    if (f != h && f != c->edit) SetFocus(h);
    // Plays a user's choice in order: CBN_DROPDOWN, CBN_SELCHANGE if the item is a new one,
    // CBN_SELENDOK, CBN_CLOSEUP. Choosing the current item again leaves out CBN_SELCHANGE. For a
    // simple combo box the first and last do not occur.
    combo_drop(h, *c, true);
    if (list_set_cur(r, c->list, index)) {
        combo_show_selection(h, *c);
        notify_parent(h, CBN_SELCHANGE);
    }
    notify_parent(h, CBN_SELENDOK);
    combo_drop(h, *c, false);
    return true;
}

// A dialog has nothing of its own to draw, so paint() asks it for its colours, records them and
// fills the background if it gave a brush.
void paint_dialog(HWND dlg) {
    paint(dlg, WM_CTLCOLORDLG, [](HDC, const RECT&) {});
}

// For windows whose messages do not end in common(), which drops the entry itself on WM_NCDESTROY.
// A window without an entry is fine.
void forget_colours(HWND h) {
    std::lock_guard<std::mutex> lk(g_mu);
    g_colours.erase(h);
}

bool is_combo(HWND h) { return state<Combo>(h) != nullptr; }
bool is_list_box(HWND h) { return state<ListBox>(h) != nullptr; }
bool is_edit(HWND h) { return state<Edit>(h) != nullptr; }

}  // namespace zrm::dlg

namespace zrm {

// What a user would see: a password of 3 characters with '*' gives "***", and a combo box gives
// the text of its edit part or its field. Other windows give their window text, cut to what the
// buffer holds. It takes g_mu through state(), so it must not be called with the lock held.
std::string control_display_text(HWND control) {
    using namespace dlg;
    if (Edit* e = state<Edit>(control)) return e->password ? std::string(e->text.size(), e->password) : e->text;
    if (Combo* c = state<Combo>(control)) return c->edit ? control_display_text(c->edit) : c->field;
    char buf[1024];
    int n = GetWindowText(control, buf, sizeof buf);
    return std::string(buf, static_cast<size_t>(std::max(0, n)));
}

// Returns a copy, so the caller needs no lock afterwards. A control that has not been painted yet
// gives an empty ControlColours.
ControlColours control_colours(HWND control) {
    std::lock_guard<std::mutex> lk(dlg::g_mu);
    auto it = dlg::g_colours.find(control);
    return it == dlg::g_colours.end() ? ControlColours{} : it->second;
}

// Returns the previous capacity, so a caller can lower it for a while and put it back. Texts
// already in the controls are not touched; the new value counts from the next insertion or
// WM_SETTEXT.
size_t set_edit_capacity(size_t bytes) { return dlg::g_edit_capacity.exchange(bytes); }
size_t set_list_capacity(size_t items) { return dlg::g_list_capacity.exchange(items); }

}  // namespace zrm
