// The date-time picker ("SysDateTimePick32"): a date or a time of day in
// fields the user steps with the arrow keys or types, within a range, shown in
// the style's form or a format string ("yyyy-MM-dd", "HH:mm", ...). A date
// picker without DTS_UPDOWN drops down a month calendar ("SysMonthCal32", the
// picker's child while it is open, with no picture of its own: a screen draws it)
// from its button, F4 or Alt+Down; arrows move its day, Enter takes it, Escape not.
#include <algorithm>
#include <cstring>
#include <ctime>

#include "internal.h"

namespace zrm::cc {

namespace {

struct Picker : State {
    SYSTEMTIME st{};
    bool none = false;        // DTS_SHOWNONE and unchecked
    SYSTEMTIME lo{}, hi{};
    bool has_lo = false, has_hi = false;
    std::string format;       // empty: the style's form
    int field = 0;            // the field the keys act on (index among the format's fields)
    std::string typed;        // digits typed into the field so far
    bool dropped = false;
    bool has_focus = false;
    HWND calendar = nullptr;  // while dropped
};

struct MonthCal : State {
    SYSTEMTIME cur{};
};

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int days_in(int y, int m) {
    static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : d[(m - 1) % 12];
}

int day_of_week(int y, int m, int d) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    tm.tm_hour = 12;
    timegm(&tm);
    return tm.tm_wday;
}

bool valid_time(const SYSTEMTIME& s) {
    return s.wYear >= 1601 && s.wYear <= 30827 && s.wMonth >= 1 && s.wMonth <= 12 && s.wDay >= 1 &&
           s.wDay <= days_in(s.wYear, s.wMonth) && s.wHour < 24 && s.wMinute < 60 && s.wSecond < 60 && s.wMilliseconds < 1000;
}

long long key(const SYSTEMTIME& s) {
    return ((((static_cast<long long>(s.wYear) * 13 + s.wMonth) * 32 + s.wDay) * 24 + s.wHour) * 60 + s.wMinute) * 60 + s.wSecond;
}

// Date parts are compared for a date picker, time parts for a time picker, as the range applies.
bool in_range(const Picker& p, const SYSTEMTIME& s) {
    if (p.has_lo && key(s) < key(p.lo)) return false;
    if (p.has_hi && key(s) > key(p.hi)) return false;
    return true;
}

// A format's fields: the runs of one letter among d M y h H m s t, and literal text.
struct Piece {
    char letter = 0;  // 0: literal
    int count = 0;
    std::string literal;
};

std::vector<Piece> pieces(const std::string& f) {
    std::vector<Piece> out;
    for (size_t i = 0; i < f.size();) {
        char c = f[i];
        if (c == '\'') {
            size_t end = f.find('\'', i + 1);
            Piece p;
            p.literal = f.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            out.push_back(p);
            i = end == std::string::npos ? f.size() : end + 1;
            continue;
        }
        if (std::strchr("dMyhHmst", c)) {
            size_t j = i;
            while (j < f.size() && f[j] == c) ++j;
            out.push_back(Piece{c, static_cast<int>(j - i), {}});
            i = j;
            continue;
        }
        if (!out.empty() && !out.back().letter) out.back().literal += c;
        else out.push_back(Piece{0, 0, std::string(1, c)});
        ++i;
    }
    return out;
}

std::string style_format(DWORD style) {
    if ((style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT) return "HH:mm:ss";
    if (style & DTS_LONGDATEFORMAT) return "dddd, MMMM dd, yyyy";
    return "yyyy-MM-dd";
}

const char* kMonths[] = {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"};
const char* kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

std::string field_text(const Piece& p, const SYSTEMTIME& s) {
    char buf[32];
    auto num = [&](int v, int width) {
        std::snprintf(buf, sizeof buf, "%0*d", width, v);
        return std::string(buf);
    };
    switch (p.letter) {
        case 'y': return p.count <= 2 ? num(s.wYear % 100, p.count == 1 ? 1 : 2) : num(s.wYear, 4);
        case 'M':
            if (p.count >= 4) return kMonths[(s.wMonth + 11) % 12];
            if (p.count == 3) return std::string(kMonths[(s.wMonth + 11) % 12]).substr(0, 3);
            return num(s.wMonth, p.count);
        case 'd':
            if (p.count >= 4) return kDays[s.wDayOfWeek % 7];
            if (p.count == 3) return std::string(kDays[s.wDayOfWeek % 7]).substr(0, 3);
            return num(s.wDay, p.count);
        case 'H': return num(s.wHour, std::min(p.count, 2));
        case 'h': return num(s.wHour % 12 == 0 ? 12 : s.wHour % 12, std::min(p.count, 2));
        case 'm': return num(s.wMinute, std::min(p.count, 2));
        case 's': return num(s.wSecond, std::min(p.count, 2));
        case 't': return std::string(s.wHour < 12 ? "AM" : "PM").substr(0, p.count == 1 ? 1 : 2);
        default: return p.literal;
    }
}

std::string shown(HWND h, const Picker& p) {
    std::string f = p.format.empty() ? style_format(style_of(h)) : p.format;
    std::string out;
    for (const Piece& pc : pieces(f)) out += field_text(pc, p.st);
    return out;
}

std::vector<Piece> fields(HWND h, const Picker& p) {
    std::vector<Piece> out;
    for (const Piece& pc : pieces(p.format.empty() ? style_format(style_of(h)) : p.format))
        if (pc.letter) out.push_back(pc);
    return out;
}

// The value with one field stepped by `by` (wrapping within the field, as a picker does).
SYSTEMTIME stepped(SYSTEMTIME s, char letter, int by) {
    auto wrap = [](int v, int lo, int hi) {
        int n = hi - lo + 1;
        return lo + ((v - lo) % n + n) % n;
    };
    switch (letter) {
        case 'y': s.wYear = static_cast<WORD>(std::clamp(s.wYear + by, 1601, 9999)); break;
        case 'M': s.wMonth = static_cast<WORD>(wrap(s.wMonth + by, 1, 12)); break;
        case 'd': s.wDay = static_cast<WORD>(wrap(s.wDay + by, 1, days_in(s.wYear, s.wMonth))); break;
        case 'H': case 'h': s.wHour = static_cast<WORD>(wrap(s.wHour + by, 0, 23)); break;
        case 't': s.wHour = static_cast<WORD>((s.wHour + 12) % 24); break;
        case 'm': s.wMinute = static_cast<WORD>(wrap(s.wMinute + by, 0, 59)); break;
        case 's': s.wSecond = static_cast<WORD>(wrap(s.wSecond + by, 0, 59)); break;
        default: break;
    }
    s.wDay = static_cast<WORD>(std::min<int>(s.wDay, days_in(s.wYear, s.wMonth)));
    s.wDayOfWeek = static_cast<WORD>(day_of_week(s.wYear, s.wMonth, s.wDay));
    return s;
}

void changed(HWND h, Picker& p) {
    NMDATETIMECHANGE nm{};
    nm.dwFlags = p.none ? GDT_NONE : GDT_VALID;
    nm.st = p.st;
    InvalidateRect(h, nullptr, TRUE);
    notify(h, nm.nmhdr, DTN_DATETIMECHANGE);
}

// A value the user gave: kept within the range, told to the owner when it changed.
void user_sets(HWND h, Picker& p, SYSTEMTIME s) {
    if (!valid_time(s)) return;
    if (p.has_lo && key(s) < key(p.lo)) s = p.lo;
    if (p.has_hi && key(s) > key(p.hi)) s = p.hi;
    s.wDayOfWeek = static_cast<WORD>(day_of_week(s.wYear, s.wMonth, s.wDay));
    if (!p.none && key(s) == key(p.st)) return;
    p.st = s;
    p.none = false;
    changed(h, p);
}

// A date picker that drops down its calendar: a date in its format, no up-down arrows.
bool drops_calendar(HWND h, const Picker& p) {
    if (style_of(h) & DTS_UPDOWN) return false;
    if (p.format.empty()) return (style_of(h) & DTS_TIMEFORMAT) != DTS_TIMEFORMAT;
    for (const Piece& pc : pieces(p.format))
        if (pc.letter == 'd' || pc.letter == 'M' || pc.letter == 'y') return true;
    return false;
}

// Opens the calendar on the picker's day: DTN_DROPDOWN once it is there.
bool drop_calendar(HWND h, Picker& p) {
    if (p.dropped || !drops_calendar(h, p) || !IsWindowEnabled(h)) return false;
    p.calendar = CreateWindowEx(0, MONTHCAL_CLASSA, "", WS_CHILD, 0, 0, 0, 0, h, nullptr, nullptr, nullptr);
    if (!p.calendar) return false;
    SendMessage(p.calendar, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&p.st));
    p.dropped = true;
    notify_code(h, DTN_DROPDOWN);
    return true;
}

// Closes the calendar, taking its day into the picker (DTN_DATETIMECHANGE when it
// changed) when `take`; then DTN_CLOSEUP.
void close_calendar(HWND h, bool take) {
    Picker* p = state<Picker>(h);
    if (!p || !p->dropped) return;
    SYSTEMTIME day{};
    bool have = take && p->calendar && SendMessage(p->calendar, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&day));
    if (p->calendar) DestroyWindow(p->calendar);
    if ((p = state<Picker>(h)) == nullptr) return;
    p->calendar = nullptr;
    p->dropped = false;
    if (have) {
        SYSTEMTIME s = p->st;
        s.wYear = day.wYear;
        s.wMonth = day.wMonth;
        s.wDay = day.wDay;
        user_sets(h, *p, s);
        if (!state<Picker>(h)) return;
    }
    notify_code(h, DTN_CLOSEUP);
}

// The open calendar's keys: arrows a day or a week, Page Up and Down a month.
void calendar_key(HWND cal, WPARAM vk) {
    SYSTEMTIME d{};
    if (!SendMessage(cal, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&d))) return;
    std::tm tm{};
    tm.tm_year = d.wYear - 1900;
    tm.tm_mon = d.wMonth - 1;
    tm.tm_mday = d.wDay;
    tm.tm_hour = 12;
    switch (vk) {
        case VK_LEFT: tm.tm_mday -= 1; break;
        case VK_RIGHT: tm.tm_mday += 1; break;
        case VK_UP: tm.tm_mday -= 7; break;
        case VK_DOWN: tm.tm_mday += 7; break;
        case VK_PRIOR:
        case VK_NEXT: {
            int m = d.wMonth - 1 + (vk == VK_PRIOR ? -1 : 1);
            int y = d.wYear + (m < 0 ? -1 : m > 11 ? 1 : 0);
            m = (m + 12) % 12;
            tm.tm_year = y - 1900;
            tm.tm_mon = m;
            tm.tm_mday = std::min<int>(d.wDay, days_in(y, m + 1));
            break;
        }
        default: return;
    }
    timegm(&tm);
    d.wYear = static_cast<WORD>(tm.tm_year + 1900);
    d.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    d.wDay = static_cast<WORD>(tm.tm_mday);
    SendMessage(cal, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&d));
}

LRESULT CALLBACK calendar_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* c = new MonthCal;
        GetLocalTime(&c->cur);
        adopt(h, c, lp);
        return TRUE;
    }
    MonthCal* c = state<MonthCal>(h);
    if (!c) return DefWindowProc(h, msg, wp, lp);
    switch (msg) {
        case MCM_GETCURSEL:
            if (!lp || remote_send()) return FALSE;
            *reinterpret_cast<SYSTEMTIME*>(lp) = c->cur;
            return TRUE;
        case MCM_SETCURSEL: {
            if (!lp || remote_send()) return FALSE;
            SYSTEMTIME d = *reinterpret_cast<const SYSTEMTIME*>(lp);
            if (!(d.wYear >= 1601 && d.wYear <= 9999 && d.wMonth >= 1 && d.wMonth <= 12 && d.wDay >= 1 &&
                  d.wDay <= days_in(d.wYear, d.wMonth)))
                return FALSE;
            c->cur = SYSTEMTIME{};
            c->cur.wYear = d.wYear;
            c->cur.wMonth = d.wMonth;
            c->cur.wDay = d.wDay;
            c->cur.wDayOfWeek = static_cast<WORD>(day_of_week(d.wYear, d.wMonth, d.wDay));
            return TRUE;
        }
        case WM_NCDESTROY:
            release(h);
            return DefWindowProc(h, msg, wp, lp);
        default:
            return DefWindowProc(h, msg, wp, lp);
    }
}

void paint(HWND h, Picker& p) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(h, &ps);
    if (!dc) return;
    RECT c{};
    GetClientRect(h, &c);
    HWND parent = GetParent(h);
    HBRUSH br = parent ? reinterpret_cast<HBRUSH>(SendMessage(parent, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h))) : nullptr;
    if (!state<Picker>(h)) return;
    FillRect(dc, &c, br ? br : GetSysColorBrush(COLOR_WINDOW));
    FrameRect(dc, &c, GetSysColorBrush(COLOR_BTNSHADOW));
    HGDIOBJ of = SelectObject(dc, font_or_default(p.font));
    SetBkMode(dc, TRANSPARENT);
    if (!br) SetTextColor(dc, GetSysColor(IsWindowEnabled(h) && !p.none ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    int x = 3;
    if (style_of(h) & DTS_SHOWNONE) {
        RECT box{3, (c.bottom - 12) / 2, 15, (c.bottom - 12) / 2 + 12};
        FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        if (!p.none) {
            RECT in{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
            FillRect(dc, &in, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
        x = 19;
    }
    std::string t = shown(h, p);
    RECT tr{x, 0, c.right - 18, c.bottom};
    DrawText(dc, t.c_str(), static_cast<int>(t.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // The drop-down button, or the up-down arrows.
    RECT b{c.right - 17, 1, c.right - 1, c.bottom - 1};
    FillRect(dc, &b, GetSysColorBrush(COLOR_BTNFACE));
    POINT arrow[3] = {{b.left + 4, c.bottom / 2 - 2}, {b.left + 12, c.bottom / 2 - 2}, {b.left + 8, c.bottom / 2 + 2}};
    HGDIOBJ ob = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Polygon(dc, arrow, 3);
    SelectObject(dc, ob);
    SelectObject(dc, of);
    EndPaint(h, &ps);
}

LRESULT CALLBACK picker_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* p = new Picker;
        GetLocalTime(&p->st);
        p->st.wMilliseconds = 0;
        auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
        (void)cs;
        adopt(h, p, lp);
        return TRUE;
    }
    Picker* pp = state<Picker>(h);
    if (!pp) return DefWindowProc(h, msg, wp, lp);
    Picker& p = *pp;
    bool pointer = msg == DTM_GETSYSTEMTIME || msg == DTM_SETSYSTEMTIME || msg == DTM_GETRANGE || msg == DTM_SETRANGE || msg == DTM_SETFORMATA;
    if (pointer && lp && remote_send()) return msg == DTM_GETSYSTEMTIME ? GDT_ERROR : 0;
    switch (msg) {
        case DTM_GETSYSTEMTIME: {
            auto* out = reinterpret_cast<SYSTEMTIME*>(lp);
            if (!out) return GDT_ERROR;
            if (p.none) return GDT_NONE;
            *out = p.st;
            return GDT_VALID;
        }
        case DTM_SETSYSTEMTIME: {
            if (wp == GDT_NONE) {
                if (!(style_of(h) & DTS_SHOWNONE)) return FALSE;
                p.none = true;
                InvalidateRect(h, nullptr, TRUE);
                return TRUE;
            }
            auto* in = reinterpret_cast<const SYSTEMTIME*>(lp);
            if (wp != GDT_VALID || !in || !valid_time(*in) || !in_range(p, *in)) return FALSE;
            p.st = *in;
            p.st.wDayOfWeek = static_cast<WORD>(day_of_week(p.st.wYear, p.st.wMonth, p.st.wDay));
            p.none = false;
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        }
        case DTM_GETRANGE: {
            auto* out = reinterpret_cast<SYSTEMTIME*>(lp);
            if (!out) return 0;
            out[0] = p.has_lo ? p.lo : SYSTEMTIME{};
            out[1] = p.has_hi ? p.hi : SYSTEMTIME{};
            return (p.has_lo ? GDTR_MIN : 0) | (p.has_hi ? GDTR_MAX : 0);
        }
        case DTM_SETRANGE: {
            auto* in = reinterpret_cast<const SYSTEMTIME*>(lp);
            if ((wp & (GDTR_MIN | GDTR_MAX)) && !in) return FALSE;
            if ((wp & GDTR_MIN) && !valid_time(in[0])) return FALSE;
            if ((wp & GDTR_MAX) && !valid_time(in[1])) return FALSE;
            p.has_lo = (wp & GDTR_MIN) != 0;
            p.has_hi = (wp & GDTR_MAX) != 0;
            if (p.has_lo) p.lo = in[0];
            if (p.has_hi) p.hi = in[1];
            // The value moves into the range.
            if (p.has_lo && key(p.st) < key(p.lo)) p.st = p.lo;
            if (p.has_hi && key(p.st) > key(p.hi)) p.st = p.hi;
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        }
        case DTM_SETFORMATA:
            p.format = lp ? reinterpret_cast<const char*>(lp) : "";
            p.field = 0;
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        case DTM_GETMONTHCAL:
            return reinterpret_cast<LRESULT>(p.dropped ? p.calendar : nullptr);
        case DTM_SETMCCOLOR:
        case DTM_GETMCCOLOR:
            return 0;
        case DTM_SETMCFONT:
        case DTM_GETMCFONT:
            return 0;
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(shown(h, p).size());
        case WM_GETTEXT: {
            std::string t = shown(h, p);
            copy_out(t, reinterpret_cast<char*>(lp), static_cast<int>(wp));
            return wp ? static_cast<LRESULT>(std::min(t.size(), static_cast<size_t>(wp) - 1)) : 0;
        }
        case WM_SETFONT:
            p.font = reinterpret_cast<HFONT>(wp);
            if (lp) InvalidateRect(h, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(p.font);
        case WM_GETDLGCODE:
            // The open calendar takes Enter and Escape too.
            return DLGC_WANTARROWS | DLGC_WANTCHARS | (p.dropped ? DLGC_WANTALLKEYS : 0);
        case WM_SETFOCUS:
            p.has_focus = true;
            notify_code(h, NM_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            p.has_focus = false;
            p.typed.clear();
            close_calendar(h, false);
            if (state<Picker>(h)) notify_code(h, NM_KILLFOCUS);
            return 0;
        case WM_LBUTTONDOWN: {
            if (GetFocus() != h) SetFocus(h);
            if (!state<Picker>(h)) return 0;
            RECT c{};
            GetClientRect(h, &c);
            int x = static_cast<short>(LOWORD(lp));
            if ((style_of(h) & DTS_SHOWNONE) && x < 18) {
                p.none = !p.none;
                changed(h, p);
            } else if (x >= c.right - 17 && drops_calendar(h, p)) {
                // The drop-down button opens the calendar, or closes it without a choice.
                if (p.dropped) close_calendar(h, false);
                else drop_calendar(h, p);
            }
            return 0;
        }
        case WM_SYSKEYDOWN:
            if ((wp == VK_DOWN || wp == VK_UP) && !p.none) {
                if (p.dropped) close_calendar(h, true);
                else if (wp == VK_DOWN) drop_calendar(h, p);
                return 0;
            }
            return DefWindowProc(h, msg, wp, lp);
        case WM_KEYDOWN: {
            if (p.dropped) {
                if (wp == VK_RETURN || wp == VK_F4) close_calendar(h, true);
                else if (wp == VK_ESCAPE) close_calendar(h, false);
                else if (p.calendar) calendar_key(p.calendar, wp);
                return 0;
            }
            if (wp == VK_F4) {
                drop_calendar(h, p);
                return 0;
            }
            std::vector<Piece> f = fields(h, p);
            if (f.empty()) return 0;
            p.field = std::clamp(p.field, 0, static_cast<int>(f.size()) - 1);
            switch (wp) {
                case VK_LEFT: p.field = std::max(0, p.field - 1); p.typed.clear(); break;
                case VK_RIGHT: p.field = std::min(static_cast<int>(f.size()) - 1, p.field + 1); p.typed.clear(); break;
                case VK_UP: case VK_DOWN: case VK_PRIOR: case VK_NEXT: {
                    int by = (wp == VK_UP || wp == VK_PRIOR) ? 1 : -1;
                    if (wp == VK_PRIOR || wp == VK_NEXT) by *= 5;
                    p.typed.clear();
                    // A step that would leave the range is not taken.
                    SYSTEMTIME next = stepped(p.st, f[static_cast<size_t>(p.field)].letter, by);
                    if (in_range(p, next)) user_sets(h, p, next);
                    break;
                }
                default: break;
            }
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        case WM_CHAR: {
            char c = static_cast<char>(wp);
            std::vector<Piece> f = fields(h, p);
            if (f.empty() || c < '0' || c > '9') return 0;
            p.field = std::clamp(p.field, 0, static_cast<int>(f.size()) - 1);
            const Piece& pc = f[static_cast<size_t>(p.field)];
            p.typed += c;
            int v = std::atoi(p.typed.c_str());
            int width = pc.letter == 'y' && pc.count > 2 ? 4 : 2;
            SYSTEMTIME s = p.st;
            switch (pc.letter) {
                case 'y': if (static_cast<int>(p.typed.size()) == width) s.wYear = static_cast<WORD>(width == 2 ? 2000 + v : v); break;
                case 'M': if (v >= 1 && v <= 12) s.wMonth = static_cast<WORD>(v); break;
                case 'd': if (v >= 1 && v <= 31) s.wDay = static_cast<WORD>(std::min(v, days_in(s.wYear, s.wMonth))); break;
                case 'H': case 'h': if (v <= 23) s.wHour = static_cast<WORD>(v); break;
                case 'm': if (v <= 59) s.wMinute = static_cast<WORD>(v); break;
                case 's': if (v <= 59) s.wSecond = static_cast<WORD>(v); break;
                default: break;
            }
            if (static_cast<int>(p.typed.size()) >= width) {
                p.typed.clear();
                p.field = std::min(static_cast<int>(f.size()) - 1, p.field + 1);
            }
            user_sets(h, p, s);
            return 0;
        }
        case WM_PAINT:
            paint(h, p);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_NCDESTROY:
            release(h);
            return DefWindowProc(h, msg, wp, lp);
        default:
            return DefWindowProc(h, msg, wp, lp);
    }
}

}  // namespace

WNDPROC date_time_proc() { return picker_proc; }
WNDPROC month_calendar_proc() { return calendar_proc; }

// A date chosen from the drop-down calendar, as the driver makes the choice
// (the calendar opened first where it is not open).
bool picker_choose(HWND h, const SYSTEMTIME& when) {
    Picker* p = state<Picker>(h);
    if (!p || !valid_time(when)) return false;
    if (GetFocus() != h) SetFocus(h);
    if (state<Picker>(h) != p) return false;
    if (!p->dropped && !drop_calendar(h, *p)) notify_code(h, DTN_DROPDOWN);
    if ((p = state<Picker>(h)) == nullptr) return false;
    p->dropped = true;
    if (p->calendar) {
        DestroyWindow(p->calendar);
        if ((p = state<Picker>(h)) == nullptr) return false;
        p->calendar = nullptr;
    }
    SYSTEMTIME s = p->st;
    s.wYear = when.wYear;
    s.wMonth = when.wMonth;
    s.wDay = when.wDay;
    if ((style_of(h) & DTS_TIMEFORMAT) == DTS_TIMEFORMAT || !p->format.empty()) {
        s.wHour = when.wHour;
        s.wMinute = when.wMinute;
        s.wSecond = when.wSecond;
    }
    user_sets(h, *p, s);
    if ((p = state<Picker>(h)) == nullptr) return true;
    p->dropped = false;
    notify_code(h, DTN_CLOSEUP);
    return true;
}

bool picker_dropped(HWND h) {
    Picker* p = state<Picker>(h);
    return p && p->dropped;
}

}  // namespace zrm::cc

namespace zrm {

std::string date_time_format(HWND picker) {
    cc::Picker* p = cc::state<cc::Picker>(picker);
    if (!p) return {};
    return p->format.empty() ? cc::style_format(cc::style_of(picker)) : p->format;
}

}  // namespace zrm
