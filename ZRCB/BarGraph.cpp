// The live bar graph of a parameter list: one bar per entry in its own
// colour on a self-scaling value axis, two rotated labels per bar, the info
// line stepping from bar to bar, and the bar colours of the lists in
// BARGRAPH.INI.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CommonHelpers.h"
#include "ZR32.h"
#include "Zrcb.h"

BarGraphState g_Bar;

namespace {

constexpr int kBarPitch = 12, kBarWidth = 10, kPlotTop = 10;
constexpr int IDC_BAR_CLOSE = 2, IDC_BAR_INFO = 3;

int32_t Mark(int i) {
    int32_t m;
    std::memcpy(&m, &g_Bar.slots[i], 4);
    return m;
}
bool IsMark(int32_t m) { return m == kBarNoValue || m == kBarNotReadable || m == kBarNoAnswer; }
float Value(int i) {
    float v;
    std::memcpy(&v, &g_Bar.slots[i], 4);
    return v;
}

std::string Trim(std::string s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

HFONT LabelFont() {
    LOGFONT lf{};
    lf.lfHeight = 13;
    lf.lfEscapement = 2700;
    lf.lfOrientation = 2700;
    lf.lfWeight = 400;
    lf.lfPitchAndFamily = VARIABLE_PITCH;
    lf.lfQuality = PROOF_QUALITY;
    std::strcpy(lf.lfFaceName, "Times New Roman");
    return CreateFontIndirect(&lf);
}

}  // namespace

BarScale ComputeBarScale(int labels) {
    BarScale s;
    double lo = g_Bar.seen ? 0 : -50, hi = g_Bar.seen ? 0 : 50;
    for (int i = 0; i < g_Bar.count && i < kBars; ++i) {
        if (IsMark(Mark(i))) continue;
        lo = std::min(lo, static_cast<double>(Value(i)));
        hi = std::max(hi, static_cast<double>(Value(i)));
    }
    if (lo == hi) hi = lo + 1;
    // The smallest of 1, 2 and 5 times a power of ten that is not below the raw step.
    const double raw = (hi - lo) / std::max(labels, 1);
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    s.step = 10 * p;
    for (double m : {1.0, 2.0, 5.0})
        if (m * p >= raw * (1 - 1e-9)) {
            s.step = m * p;
            break;
        }
    s.lowest = std::floor(lo / s.step + 1e-9) * s.step;
    s.highest = std::ceil(hi / s.step - 1e-9) * s.step;
    return s;
}

std::string BarAxisText(const BarScale& s, double v) {
    char t[32];
    if (std::fabs(v) < s.step * 1e-6) v = 0;
    std::snprintf(t, sizeof t, s.step <= 0.1 + 1e-12 ? "%.2f" : s.step <= 1 + 1e-12 ? "%.1f" : "%.7g", v);
    return t;
}

void SetBarLabels(int i, const char* overviewLine) {
    if (i < 0 || i >= kBars) return;
    const std::string l = overviewLine;
    // The id code in columns 1-16, the parameter text in 20-49, the value from column 50 on.
    g_Bar.idCode[i] = Trim(l.substr(0, std::min<size_t>(18, l.size())));
    g_Bar.parText[i] = l.size() > 20 ? Trim(l.substr(20, 30)) : std::string();
    g_Bar.valueText[i] = l.size() > 50 ? Trim(l.substr(50)).substr(0, 9) : std::string();
}

void ResetBarValues() {
    for (int i = 0; i < kBars; ++i) {
        g_Bar.slots[i] = static_cast<uint32_t>(kBarNoValue);
        g_Bar.drawnTop[i] = 0;
    }
    g_Bar.fullRedraw = true;
}

void SetBarValue(int i, float v) {
    if (i >= 0 && i < kBars) std::memcpy(&g_Bar.slots[i], &v, 4);
}
void SetBarMark(int i, int32_t mark) {
    if (i >= 0 && i < kBars) std::memcpy(&g_Bar.slots[i], &mark, 4);
}

void PaintBarGraph(HDC dc, int width, int height) {
    HFONT font = LabelFont();
    HFONT old = static_cast<HFONT>(SelectObject(dc, font));
    // The label strip is as high as the widest label; it shows the labels of the info mode.
    int strip = 0;
    for (int i = 0; i < g_Bar.count; ++i) {
        SIZE a{}, b{};
        GetTextExtentPoint32(dc, g_Bar.idCode[i].c_str(), static_cast<int>(g_Bar.idCode[i].size()), &a);
        GetTextExtentPoint32(dc, g_Bar.parText[i].c_str(), static_cast<int>(g_Bar.parText[i].size()), &b);
        g_Bar.idExtent = std::max(g_Bar.idExtent, static_cast<int>(a.cx));
        strip = std::max({strip, static_cast<int>(a.cx), static_cast<int>(b.cx)});
    }
    SelectObject(dc, old);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    const int textHeight = std::max(1, static_cast<int>(tm.tmHeight));
    const int bottom = height - strip - 38, right = width - 2;
    const BarScale s = ComputeBarScale((bottom - kPlotTop) / textHeight / 2);
    g_Bar.scale = s;
    const std::string a = BarAxisText(s, s.lowest), b = BarAxisText(s, s.highest);
    const int axis = static_cast<int>((std::max(a.size(), b.size()) + 2) * std::max<LONG>(tm.tmAveCharWidth, 1));
    g_Bar.axisX = axis;
    g_Bar.plotBottom = bottom;
    const int first = axis + 5;
    const double scale = (bottom - kPlotTop) / (s.highest - s.lowest);
    const int zero = static_cast<int>(std::lround(bottom + s.lowest * scale));

    RECT all{0, 0, width, height};
    FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    // The grid with its values, the axis and the zero line.
    HPEN dotted = CreatePen(PS_DOT, 1, GetSysColor(COLOR_WINDOWTEXT));
    HPEN solid = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
    HPEN oldPen = static_cast<HPEN>(SelectObject(dc, dotted));
    const int steps = static_cast<int>(std::lround((s.highest - s.lowest) / s.step));
    for (int k = 0; k <= steps; ++k) {
        const double v = s.lowest + k * s.step;
        const int y = static_cast<int>(std::lround(bottom - (v - s.lowest) * scale));
        MoveToEx(dc, axis - 4, y, nullptr);
        LineTo(dc, right + 14, y);
        const std::string t = BarAxisText(s, v);
        SIZE e{};
        GetTextExtentPoint32(dc, t.c_str(), static_cast<int>(t.size()), &e);
        TextOut(dc, axis - tm.tmAveCharWidth - e.cx, k == 0 ? y - 11 - e.cy / 2 : y - e.cy / 2, t.c_str(),
                static_cast<int>(t.size()));
    }
    SelectObject(dc, solid);
    MoveToEx(dc, axis, kPlotTop, nullptr);
    LineTo(dc, axis, bottom);
    MoveToEx(dc, axis, zero, nullptr);
    LineTo(dc, right, zero);
    SelectObject(dc, oldPen);
    DeleteObject(dotted);
    DeleteObject(solid);
    // The bars.
    for (int i = 0; i < g_Bar.count && i < kBars; ++i) {
        const int x = first + kBarPitch * i;
        const COLORREF c = g_Bar.colours[i];
        const int32_t m = Mark(i);
        if (m == kBarNoValue) continue;
        if (m == kBarNotReadable) {
            SetTextColor(dc, c);
            TextOut(dc, x + kBarWidth / 2 - 3, bottom - 12 - textHeight / 2, "*", 1);
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            continue;
        }
        HBRUSH brush = m == kBarNoAnswer ? CreateHatchBrush(HS_BDIAGONAL, c) : CreateSolidBrush(c);
        const int top = m == kBarNoAnswer ? kPlotTop : static_cast<int>(std::lround(zero - Value(i) * scale));
        RECT r{x, std::min(top, zero), x + kBarWidth, std::max(top, zero)};
        if (r.bottom > r.top) FillRect(dc, &r, brush);
        DeleteObject(brush);
        g_Bar.drawnTop[i] = static_cast<int16_t>(std::max(top, 1));
        g_Bar.drawnValue[i] = m == kBarNoAnswer ? 0 : Value(i);
    }
    // One rotated label per bar under the plot: the id codes in info mode 0, the parameter texts in mode 1.
    old = static_cast<HFONT>(SelectObject(dc, font));
    for (int i = 0; i < g_Bar.count && i < kBars; ++i) {
        const int x = first + kBarPitch * i + kBarPitch;
        const std::string& label = g_Bar.infoMode ? g_Bar.parText[i] : g_Bar.idCode[i];
        TextOut(dc, x, bottom + 30, label.c_str(), static_cast<int>(label.size()));
    }
    SelectObject(dc, old);
    DeleteObject(font);
    g_Bar.fullRedraw = false;
}

void LoadBarColours(const char* listName) {
    const std::string path = GetINIFullPath("BARGRAPH.INI");
    for (int n = 0; n < 5; ++n) {
        char key[32], text[128] = {};
        std::snprintf(key, sizeof key, "%-17.17s_%i_", listName, n);
        GetPrivateProfileString("BARGRAPH", key, "0,0,0,0,0,0,0,0,0,0", text, sizeof text, path.c_str());
        const char* p = text;
        for (int k = 0; k < 10; ++k) {
            char* end = nullptr;
            g_Bar.colours[10 * n + k] = static_cast<COLORREF>(std::strtoul(p, &end, 16));
            if (!end || *end != ',') break;
            p = end + 1;
        }
    }
}

void ShowBarInfo(HWND window, int x) {
    const int bar = (x + g_Bar.scrollPos - (g_Bar.axisX + 5) + 3) / kBarPitch;
    if (x <= g_Bar.axisX || bar < 0 || bar >= g_Bar.count) return;
    size_t idw = 0, pw = 0;
    for (int i = 0; i < g_Bar.count; ++i) {
        idw = std::max(idw, g_Bar.idCode[i].size());
        pw = std::max(pw, g_Bar.parText[i].size());
    }
    char text[128];
    std::snprintf(text, sizeof text, "%-*s %-*s %-9s", static_cast<int>(idw), g_Bar.idCode[bar].c_str(),
                  static_cast<int>(pw), g_Bar.parText[bar].c_str(), g_Bar.valueText[bar].c_str());
    SetDlgItemText(window, IDC_BAR_INFO, text);
    g_Bar.infoBar = bar;
}

// The bars wider than the window scroll; none needed hides the scroll bar.
void SetBarScrollRange(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    const int axis = g_Bar.axisX ? g_Bar.axisX : 40;
    const int needed = axis + 5 + kBarPitch * g_Bar.count + kBarPitch;
    g_Bar.scrollRange = std::max(0, needed - (static_cast<int>(r.right) - 2));
    g_Bar.scrollPos = std::min(g_Bar.scrollPos, g_Bar.scrollRange);
    SetScrollRange(window, SB_HORZ, 0, g_Bar.scrollRange, TRUE);
    SetScrollPos(window, SB_HORZ, g_Bar.scrollPos, TRUE);
    ShowScrollBar(window, SB_HORZ, g_Bar.scrollRange > 0);
}

void ScrollBarGraph(HWND window, int code, int thumb) {
    int pos = g_Bar.scrollPos;
    switch (code) {
    case SB_LINELEFT: pos -= 12; break;
    case SB_LINERIGHT: pos += 12; break;
    case SB_PAGELEFT: pos -= 60; break;
    case SB_PAGERIGHT: pos += 60; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = thumb; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = 200; break;
    default: return;
    }
    pos = std::clamp(pos, 0, g_Bar.scrollRange);
    if (pos == g_Bar.scrollPos) return;
    g_Bar.scrollPos = pos;
    SetScrollPos(window, SB_HORZ, pos, TRUE);
    InvalidateRect(window, nullptr, FALSE);
}

LRESULT CALLBACK ZRCB007BarGraphWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_HSCROLL:
        ScrollBarGraph(window, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return 0;
    case WM_CREATE:
        ResetBarValues();
        g_Bar.infoMode = GetPrivateProfileInt("ZRCCtrl", "bInfoMode", 0, TeskIniFile()) ? 1 : 0;
        SetTimer(window, 1, 2000, nullptr);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT r;
        GetClientRect(window, &r);
        // The picture moves by the scroll position.
        SetViewportOrgEx(dc, -g_Bar.scrollPos, 0, nullptr);
        PaintBarGraph(dc, r.right + g_Bar.scrollPos, r.bottom - 24);
        SetViewportOrgEx(dc, 0, 0, nullptr);
        EndPaint(window, &ps);
        ShowWindow(GetDlgItem(window, IDC_BAR_CLOSE), SW_SHOW);
        return 0;
    }
    case WM_SIZE: {
        const int w = LOWORD(lParam), h = HIWORD(lParam);
        MoveWindow(GetDlgItem(window, IDC_BAR_CLOSE), w - 88, h - 24, 88, 24, TRUE);
        MoveWindow(GetDlgItem(window, IDC_BAR_INFO), 0, h - 24, std::max(w - 96, 10), 24, TRUE);
        for (int16_t& t : g_Bar.drawnTop) t = 0;
        g_Bar.fullRedraw = true;
        SetBarScrollRange(window);
        return 0;
    }
    case WM_ZRCB_STEP:
        if (wParam == 256) ResetBarValues();
        if (wParam == 256 || wParam == 259) {
            if (wParam == 259) LoadBarColours(g_Bar.listName.c_str());
            SetBarScrollRange(window);
            ShowWindow(window, SW_SHOWMAXIMIZED);
            g_Bar.infoCursor = 0;
            g_Bar.stepping = true;
        }
        if (wParam == 257 || wParam == 256 || wParam == 259) InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_TIMER:
        if (g_Bar.infoCursor == 0) g_Bar.infoCursor = g_Bar.axisX + 12;
        if (!g_Bar.stepping) return 0;
        ShowBarInfo(window, g_Bar.infoCursor);
        g_Bar.infoCursor = g_Bar.infoBar + 1 < g_Bar.count ? g_Bar.infoCursor + kBarPitch : 0;
        return 0;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
        if (msg == WM_MOUSEMOVE && !(wParam & MK_LBUTTON)) return 0;
        g_Bar.stepping = false;
        ShowBarInfo(window, static_cast<short>(LOWORD(lParam)));
        return 0;
    case WM_LBUTTONUP:
        g_Bar.stepping = true;
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_CHAR:
        if (wParam == VK_ESCAPE) PostMessage(window, WM_COMMAND, IDC_BAR_CLOSE, 0);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_F9) {
            g_Bar.infoMode ^= 1;
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_BAR_INFO) {
            g_Bar.infoMode ^= 1;
            InvalidateRect(window, nullptr, FALSE);
            SetFocus(window);
        }
        if (LOWORD(wParam) == IDC_BAR_CLOSE) {
            WritePrivateProfileString("ZRCCtrl", "bInfoMode", g_Bar.infoMode ? "1" : "0", TeskIniFile());
            if (g_Bar.overview) PostMessage(g_Bar.overview, WM_COMMAND, IDC_BAR_CLOSE, 0);
            else DestroyWindow(window);
        }
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        KillTimer(window, 1);
        UnregisterApplication("BARG");
        g_Bar.window = nullptr;
        return 0;
    default: break;
    }
    return DefWindowProc(window, msg, wParam, lParam);
}

HWND CreateBarGraphWindow() {
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc{};
        wc.lpfnWndProc = ZRCB007BarGraphWndProc;
        wc.hInstance = g_Instance;
        wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
        wc.lpszClassName = "BarGraph";
        registered = RegisterClass(&wc) != 0;
    }
    char version[16] = {};
    GetVersionInfoString("ZRCB.EXE", 3, 1, version, sizeof version);
    const std::string title = ZrcbText(9) + " " + ZrcbText(2) + " " + version;
    HWND w = CreateWindowEx(0, "BarGraph", title.c_str(),
                            WS_OVERLAPPED | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_HSCROLL,
                            0, 0, 950, 720, g_MainWindow, nullptr, g_Instance, nullptr);
    if (!w) return nullptr;
    CreateWindowEx(0, "BUTTON", ZrcbText(1103).c_str(), BS_PUSHBUTTON | WS_CHILD, 950 - 88, 720 - 24, 88, 24, w,
                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_BAR_CLOSE)), g_Instance, nullptr);
    CreateWindowEx(0, "BUTTON", "", BS_PUSHBUTTON | WS_CHILD | WS_VISIBLE, 0, 720 - 24, 400, 24, w,
                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_BAR_INFO)), g_Instance, nullptr);
    DeleteMenu(GetSystemMenu(w, FALSE), 6, MF_BYPOSITION);
    RegisterApplication("BARG", w, 0, title.c_str());
    g_Bar.window = w;
    return w;
}

void SaveBarColours(HWND editor) {
    char name[17] = {};
    GetDlgItemText(editor, 201, name, sizeof name);
    const std::string path = GetINIFullPath("BARGRAPH.INI");
    HWND list = GetDlgItem(editor, 101);
    const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int k = 0; k < 5; ++k) {
        std::string value;
        for (int i = 10 * k; i < 10 * k + 10; ++i) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%lx",
                          i < n ? static_cast<unsigned long>(SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)) : 0ul);
            value += (value.empty() ? "" : ",") + std::string(hex);
        }
        char key[32];
        std::snprintf(key, sizeof key, "%-17.17s_%i_", name, k);
        if (value != "0,0,0,0,0,0,0,0,0,0") WritePrivateProfileString("BARGRAPH", key, value.c_str(), path.c_str());
    }
}

void DeleteBarColours(const char* listName) {
    const std::string path = GetINIFullPath("BARGRAPH.INI");
    for (int k = 0; k < 5; ++k) {
        char key[32];
        std::snprintf(key, sizeof key, "%-17.17s_%i_", listName, k);
        WritePrivateProfileString("BARGRAPH", key, nullptr, path.c_str());
    }
}
