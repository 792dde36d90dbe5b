// What the common controls share: their state behind the window, notifications,
// text measuring and the label editor.
#include <algorithm>
#include <cstring>
#include <map>

#include "../win/internal.h"
#include "internal.h"

namespace zrm::cc {

namespace {

std::mutex g_mu;
// The live states of this thread's controls: a control's messages are served on its owner's thread.
thread_local std::set<const State*> g_live;

// The label editor: the control it edits for and how it ends.
struct LabelEdit {
    HWND control = nullptr;
    EditEnd end = nullptr;
    WNDPROC base = nullptr;
    bool ending = false;
};
std::map<HWND, LabelEdit> g_edits;  // owner thread of the control only, under g_mu

void finish(HWND edit, bool cancel) {
    LabelEdit le;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        auto it = g_edits.find(edit);
        if (it == g_edits.end() || it->second.ending) return;
        it->second.ending = true;
        le = it->second;
    }
    le.end(le.control, cancel);
}

LRESULT CALLBACK label_edit_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    WNDPROC base = nullptr;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        auto it = g_edits.find(h);
        if (it != g_edits.end()) base = it->second.base;
    }
    if (!base) return DefWindowProc(h, msg, wp, lp);
    switch (msg) {
        case WM_GETDLGCODE:
            return DLGC_WANTALLKEYS | CallWindowProc(base, h, msg, wp, lp);
        case WM_KEYDOWN:
            if (wp == VK_RETURN || wp == VK_ESCAPE) {
                finish(h, wp == VK_ESCAPE);
                return 0;
            }
            break;
        case WM_CHAR:
            if (wp == '\r' || wp == 27) return 0;
            break;
        case WM_KILLFOCUS: {
            LRESULT r = CallWindowProc(base, h, msg, wp, lp);
            finish(h, false);
            return r;
        }
        case WM_NCDESTROY: {
            LRESULT r = CallWindowProc(base, h, msg, wp, lp);
            std::lock_guard<std::mutex> lk(g_mu);
            g_edits.erase(h);
            return r;
        }
        default:
            break;
    }
    return CallWindowProc(base, h, msg, wp, lp);
}

}  // namespace

void adopt(HWND h, State* s, LPARAM create_struct) {
    g_live.insert(s);
    if (auto* cs = reinterpret_cast<const CREATESTRUCT*>(create_struct); cs && (cs->style & WS_CHILD)) {
        s->notify_to = cs->hwndParent;
        s->id = reinterpret_cast<UINT_PTR>(cs->hMenu);
    }
    SetWindowLongPtr(h, 0, reinterpret_cast<LONG_PTR>(s));
}

bool alive(const State* s) { return s && g_live.count(s); }

void release(HWND h) {
    State* s = state_of(h);
    SetWindowLongPtr(h, 0, 0);
    g_live.erase(s);
    delete s;
}

State* state_of(HWND h) {
    auto* s = reinterpret_cast<State*>(GetWindowLongPtr(h, 0));
    return s && g_live.count(s) ? s : nullptr;
}

LRESULT notify(HWND h, NMHDR& hdr, UINT code) {
    State* s = state_of(h);
    hdr.hwndFrom = h;
    hdr.idFrom = s ? s->id : 0;
    hdr.code = code;
    if (!s || !s->notify_to) return 0;
    return SendMessage(s->notify_to, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
}

LRESULT notify_code(HWND h, UINT code) {
    NMHDR hdr{};
    return notify(h, hdr, code);
}

bool remote_send() { return zrm::win::serving_remote_send(); }

DWORD style_of(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); }

HFONT font_or_default(HFONT f) { return f ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

namespace {
// One measuring context per thread.
HDC measure_dc() {
    thread_local struct Holder {
        HDC dc = CreateCompatibleDC(nullptr);
        ~Holder() {
            if (dc) DeleteDC(dc);
        }
    } holder;
    return holder.dc;
}
}  // namespace

int line_height(HWND, HFONT font, int* avg_width) {
    // Measured once per font: the height does not change while a font lives.
    thread_local std::map<HFONT, std::pair<int, int>> cache;
    HFONT f = font_or_default(font);
    auto it = cache.find(f);
    if (it == cache.end()) {
        HDC dc = measure_dc();
        HGDIOBJ old = SelectObject(dc, f);
        TEXTMETRICA tm{};
        GetTextMetrics(dc, &tm);
        SelectObject(dc, old);
        it = cache.emplace(f, std::make_pair(std::max<int>(1, tm.tmHeight), std::max<int>(1, tm.tmAveCharWidth))).first;
    }
    if (avg_width) *avg_width = it->second.second;
    return it->second.first;
}

int text_width(HWND, HFONT font, const std::string& text) {
    HDC dc = measure_dc();
    HGDIOBJ old = SelectObject(dc, font_or_default(font));
    SIZE sz{};
    GetTextExtentPoint32(dc, text.data(), static_cast<int>(text.size()), &sz);
    SelectObject(dc, old);
    return sz.cx;
}

void copy_out(const std::string& text, char* buf, int size) {
    if (!buf || size <= 0) return;
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buf, text.data(), n);
    buf[n] = 0;
}

HWND begin_label_edit(HWND control, const RECT& where, const std::string& text, EditEnd end) {
    HWND e = CreateWindowEx(0, "EDIT", text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, where.left,
                            where.top, std::max<LONG>(where.right - where.left, 40), where.bottom - where.top, control,
                            nullptr, nullptr, nullptr);
    if (!e) return nullptr;
    SendMessage(e, WM_SETFONT, SendMessage(control, WM_GETFONT, 0, 0), FALSE);
    auto base = reinterpret_cast<WNDPROC>(GetWindowLongPtr(e, GWLP_WNDPROC));
    {
        std::lock_guard<std::mutex> lk(g_mu);
        g_edits[e] = LabelEdit{control, end, base, false};
    }
    SetWindowLongPtr(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(label_edit_proc));
    SendMessage(e, EM_SETSEL, 0, -1);
    SetFocus(e);
    return e;
}

std::string label_edit_text(HWND edit) {
    std::string s(static_cast<size_t>(std::max(0, GetWindowTextLength(edit))) + 1, '\0');
    s.resize(static_cast<size_t>(std::max(0, GetWindowText(edit, s.data(), static_cast<int>(s.size())))));
    return s;
}

bool key_down(int vk) { return GetKeyState(vk) < 0; }

}  // namespace zrm::cc
