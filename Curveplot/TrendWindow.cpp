// The trend window: the curves against time with their legend, scale, edge
// times and mouse read-out. Its timer appends a sample of every curve each
// K seconds and moves the plot on by 25 samples when it is full.
#include <zrplatform/tz.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CommonHelpers.h"
#include "Curveplot.h"
#include "GlobalStruct.h"
#include "ZR32.h"
#include "zrplatform/profile.h"

namespace {

// Restart starts this timer, WM_TIMER checks for its id and Close kills it, so the three must use
// the same number.
constexpr UINT_PTR kTimer = 100;
const char* const kScales[] = {"5", "10", "15", "30", "45", "60", "90"};

// A key missing from the file counts as set, so on first use colour, grid and inverted background
// are all on.
bool Setting(const char* key) { return GetPrivateProfileInt("Trend", key, 1, TeskIniFile()) != 0; }

RECT ClientRectOf(HWND dialog, int id) {
    RECT r{};
    HWND h = GetDlgItem(dialog, id);
    GetWindowRect(h, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(dialog, &a);
    ScreenToClient(dialog, &b);
    return RECT{a.x, a.y, b.x, b.y};
}

// Layout in client coordinates, measured once at the first paint and then reused. Until then the
// rectangles are empty, so Inside is false and ReadOut returns early.
struct View {
    bool measured = false;
    RECT frame{}, plot{};
    RECT legend[kCurves]{};
};
View g;

// The interval is in minutes, hence the 60: with a left edge of 10:00:00 and an interval of 5, the
// right edge reads 10:05:00.
void ShowEdges(HWND dialog) {
    const Chart& c = Cp().chart;
    SetDlgItemText(dialog, IDC_LEFT_TIME, TimeText(c.leftEdge).c_str());
    SetDlgItemText(dialog, IDC_RIGHT_TIME, TimeText(c.leftEdge + c.interval * 60).c_str());
}

// The two limits are more than display, because ReadOut parses these fields back to turn a mouse
// position into a value. A change of format here changes the read-out too.
void ShowScale(HWND dialog) {
    char text[32];
    std::snprintf(text, sizeof text, "%-8.1f", Cp().chart.scaleMin);
    SetDlgItemText(dialog, IDC_MIN, text);
    std::snprintf(text, sizeof text, "%-8.1f", Cp().chart.scaleMax);
    SetDlgItemText(dialog, IDC_MAX, text);
}

// The colour table holds a second set eight entries after the first, for the inverted background:
// curve 2 takes entry 2, or entry 10 when inverted. Without colour, curves are black, or white
// when inverted.
COLORREF CurveColour(int curve) {
    const bool invert = IsDlgButtonChecked(Cp().trend, IDC_INVERT) == BST_CHECKED;
    if (IsDlgButtonChecked(Cp().trend, IDC_COLOR) == BST_CHECKED) return Cp().colours[curve + (invert ? 8 : 0)];
    return invert ? RGB(255, 255, 255) : RGB(0, 0, 0);
}

// The whole plot, its frame and the legend, into the window's paint context:
// this platform shows only what a window paints in its WM_PAINT.
void PaintInto(HWND dialog, HDC dc) {
    Curveplot& cp = Cp();
    Chart& c = cp.chart;
    if (!g.measured) {
        g.frame = ClientRectOf(dialog, IDC_FRAME);
        g.plot = RECT{g.frame.left + 1, g.frame.top + 1, g.frame.right - 2, g.frame.bottom - 1};
        for (int i = 0; i < kCurves; ++i) g.legend[i] = ClientRectOf(dialog, IDC_LEGEND + i);
        g.measured = true;
    }
    FrameRect(dc, &g.frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Forces a full repaint on every call, so the start index goes back to 0 and the background
    // and the grid, if ticked, are drawn again before the curves.
    cp.redraw = true;
    const double step = static_cast<double>(g.frame.right - g.frame.left) / kSamples;
    if (cp.redraw || cp.paintAll) c.startIndex = 0;
    if (cp.redraw) {
        // The background comes from the settings file, while CurveColour looks at the check box.
        // The WM_COMMAND handler therefore has to write the key before it asks for a repaint, or
        // white curves could land on a white background.
        const bool black = GetPrivateProfileInt("Trend", "SelectBlack", 1, TeskIniFile()) != 0;
        FillRect(dc, &g.plot, static_cast<HBRUSH>(GetStockObject(black ? BLACK_BRUSH : WHITE_BRUSH)));
    }
    if ((cp.redraw || cp.paintAll) && IsDlgButtonChecked(dialog, IDC_GRID) == BST_CHECKED) {
        HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
        HGDIOBJ old = SelectObject(dc, pen);
        // Below 30 minutes the vertical lines are one minute apart, at 150 samples to the
        // interval: for 5 minutes that is 30 samples of 2 seconds. From 30 minutes up they are 10
        // samples apart, which is 2 minutes at 30 and 6 minutes at 90.
        const double gap = c.interval < 30 ? (150.0 / c.interval) * step : 10 * step;
        for (int k = 1;; ++k) {
            const int x = g.frame.left + static_cast<int>(k * gap);
            if (x >= g.frame.right) break;
            MoveToEx(dc, x, g.frame.top, nullptr);
            LineTo(dc, x, g.frame.bottom - 2);
        }
        const int h = (g.frame.bottom - g.frame.top) / 3;
        for (int k = 1; k <= 2; ++k) {
            MoveToEx(dc, g.frame.left, g.frame.top + k * h, nullptr);
            LineTo(dc, g.frame.right - 1, g.frame.top + k * h);
        }
        // The old pen goes back first, since a pen must not be deleted while it is selected into a
        // device context. The curve and legend loops keep the same order.
        SelectObject(dc, old);
        DeleteObject(pen);
    }
    // A margin of 7 pixels above and below keeps the extremes off the frame. ReadOut repeats this
    // calculation, and the two must stay equal for the mouse value to match the curve.
    const int top = g.frame.top + 7, height = (g.frame.bottom - 7) - top;
    const double span = c.scaleMax - c.scaleMin;
    const bool colour = IsDlgButtonChecked(dialog, IDC_COLOR) == BST_CHECKED;
    const bool invert = IsDlgButtonChecked(dialog, IDC_INVERT) == BST_CHECKED;
    for (int curve = 0; curve <= cp.lastCurve; ++curve) {
        const CurveSlot& s = cp.curves[curve];
        HPEN pen = CreatePen(PS_SOLID, 1, CurveColour(curve));
        HGDIOBJ old = SelectObject(dc, pen);
        // Leading samples without a value are skipped, so the line starts at the first real one.
        int first = c.startIndex;
        while (first < c.count && s.samples[first] == kNoValue) ++first;
        // The span test guards the division below. With equal or reversed limits no curve is
        // drawn, though the value texts are still updated.
        for (int i = first; i < c.count && span > 0; ++i) {
            const int x = g.frame.left + static_cast<int>(i * step);
            // The maximum lies at the top: with a scale of 0 to 10 and a height of 100, a sample
            // of 2.5 lands 75 pixels below the top.
            const int y = top + static_cast<int>((c.scaleMax - s.samples[i]) * height / span);
            if (i == first)
                MoveToEx(dc, x, y, nullptr);
            else
                LineTo(dc, x, y);
            // Without colour the curves are told apart by number. Each label sits at a different
            // sample, 2 for the first curve, 12 for the second, 22 for the third, so that they
            // don't pile up.
            if (!colour && i == 10 * curve + 2) {
                const char digit = static_cast<char>('1' + curve);
                SetBkMode(dc, TRANSPARENT);
                SetTextColor(dc, invert ? RGB(255, 255, 255) : RGB(0, 0, 0));
                TextOut(dc, x, y - 7, &digit, 1);
            }
        }
        SelectObject(dc, old);
        DeleteObject(pen);
        SetDlgItemText(dialog, IDC_VALUE + curve, s.valueText);
    }
    c.startIndex = static_cast<int16_t>(c.count - 2 > 0 ? c.count - 2 : 0);
    // The legend: each curve's pen with its number in the gap.
    for (int curve = 0; curve <= cp.lastCurve; ++curve) {
        const RECT& r = g.legend[curve];
        HPEN pen = CreatePen(PS_SOLID, 1, CurveColour(curve));
        HGDIOBJ old = SelectObject(dc, pen);
        const int mid = (r.top + r.bottom) / 2;
        MoveToEx(dc, r.left, mid, nullptr);
        LineTo(dc, r.left + 9, mid);
        MoveToEx(dc, r.left + 19, mid, nullptr);
        LineTo(dc, r.right - 2, mid);
        const char digit = static_cast<char>('1' + curve);
        SetBkMode(dc, TRANSPARENT);
        // Black even when the plot is inverted, because the legend lies outside the plot's filled
        // background.
        SetTextColor(dc, RGB(0, 0, 0));
        TextOut(dc, r.left + 10, r.top, &digit, 1);
        SelectObject(dc, old);
        DeleteObject(pen);
    }
    cp.redraw = cp.paintAll = false;
}

// Only marks the window as needing paint; the drawing happens when WM_PAINT arrives. FALSE skips
// erasing the background.
void Paint(HWND dialog) { InvalidateRect(dialog, nullptr, FALSE); }

// Begins a new chart at the current time, after opening or a change of interval. RestartChart has
// to run first, as it sets the left edge that ShowEdges prints and the samples that Autoscale
// scans.
void Restart(HWND dialog) {
    Curveplot& cp = Cp();
    RestartChart(cp.chart, cp.now());
    ShowEdges(dialog);
    cp.redraw = true;
    // The period in milliseconds matches SecondsPerSample: an interval of 5 gives 2000 ms and 2
    // seconds. Setting a timer with the same id replaces the running one, so a new interval needs
    // no KillTimer.
    SetTimer(dialog, kTimer, static_cast<UINT>(cp.chart.interval * 400), nullptr);
    if (Autoscale(cp.chart)) cp.redraw = true;
    ShowScale(dialog);
    Paint(dialog);
}

// Inverts the mapping of PaintInto. With an interval of 5 minutes and a plot 600 pixels wide, a
// point 300 pixels from the left is 150 seconds after the left edge. The value is worked out from
// the displayed limits, which are rounded to one decimal.
void ReadOut(HWND dialog, int x, int y) {
    const Chart& c = Cp().chart;
    const int width = g.frame.right - g.frame.left;
    const int top = g.frame.top + 7, height = (g.frame.bottom - 7) - top;
    if (width <= 0 || height <= 0) return;
    const int64_t t = c.leftEdge + static_cast<int64_t>(c.interval) * 60 * (x - g.frame.left) / width;
    char minText[8] = {}, maxText[8] = {};
    GetDlgItemText(dialog, IDC_MIN, minText, sizeof minText);
    GetDlgItemText(dialog, IDC_MAX, maxText, sizeof maxText);
    const double mn = std::atof(minText), mx = std::atof(maxText);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %.1f", TimeText(t).c_str(), mx - (mx - mn) * (y - top) / height);
    SetDlgItemText(dialog, IDC_READOUT, text);
}

// The borders themselves don't count as inside.
bool Inside(int x, int y) { return x > g.frame.left && x < g.frame.right && y > g.frame.top && y < g.frame.bottom; }

void Close(HWND dialog) {
    Curveplot& cp = Cp();
    // The message box below runs its own message loop, so timer messages still arrive while it is
    // open. This flag makes WM_TIMER ignore them, and it is taken back if the user answers no.
    cp.closing = true;
    if (GetPrivateProfileInt("Trend", "Logging", 0, TeskIniFile()) == 1) {
        // Both buttons stay disabled while the question is open and are enabled again only if the
        // user decides to stay.
        EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
        EnableWindow(GetDlgItem(dialog, IDC_LOGS), FALSE);
        char a[256] = {}, b[256] = {}, caption[256] = {};
        LoadTextString(dialog, cp.instance, 400, a, sizeof a);
        LoadTextString(dialog, cp.instance, 401, b, sizeof b);
        LoadTextString(dialog, cp.instance, 576, caption, sizeof caption);
        if (MessageBox(dialog, (std::string(a) + "\n" + b).c_str(), caption, MB_YESNO | MB_ICONQUESTION) != IDYES) {
            EnableWindow(GetDlgItem(dialog, IDCANCEL), TRUE);
            EnableWindow(GetDlgItem(dialog, IDC_LOGS), TRUE);
            cp.closing = false;
            return;
        }
        WritePrivateProfileString("Trend", "Logging", "0", TeskIniFile());
    }
    // A running log with no save in progress gets its samples saved before the dialog ends. The
    // countdown is noted before that call.
    if (cp.log.state == 2 && !cp.log.saving) {
        cp.log.countdownBefore = cp.chart.saveCountdown;
        SaveTrendSamples();
    }
    KillTimer(dialog, kTimer);
    EndDialog(dialog, IDCANCEL);
    cp.closing = false;
}

}  // namespace

// Interval in minutes to seconds between samples, so that 150 samples fill it: 5 gives 2 and 90
// gives 36. The fraction is cut off, so an interval under 3 gives 0, which TickChart cannot divide
// by.
int SecondsPerSample(int interval) { return static_cast<int>(interval / 2.5); }

std::string TimeText(int64_t t) {
    const time_t tt = static_cast<time_t>(t);
    struct tm lt{};
    zrm_localtime(&tt, &lt);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", lt.tm_hour, lt.tm_min, lt.tm_sec);
    return text;
}

// Puts each curve's current value in twice, because a line needs two points. Older samples stay in
// the arrays, but the painting and scaling loops stop at the count and don't reach them.
void RestartChart(Chart& c, time_t now) {
    c.start = static_cast<int32_t>(now);
    c.leftEdge = now;
    Curveplot& cp = Cp();
    for (int i = 0; i <= cp.lastCurve; ++i) cp.curves[i].samples[0] = cp.curves[i].samples[1] = cp.curves[i].value;
    c.count = 2;
    c.saveCountdown = 125;
}

// Called on each timer tick; returns whether a sample was added. The steps run in order: start a
// waiting log, scroll a full plot, then append.
bool TickChart(Chart& c, time_t now) {
    Curveplot& cp = Cp();
    const int k = SecondsPerSample(c.interval);
    // A timed log starts with a fresh chart.
    if (cp.log.state == 1 && now >= cp.log.startTime) {
        RestartChart(c, now);
        cp.log.state = 2;
        cp.redraw = true;
    }
    // Scrolling waits while a log save is in progress. A full plot then takes no new samples,
    // since the append loop stops at the limit.
    if (c.count >= kSamples && !cp.log.saving) {
        // Start time and left edge move by the same span as the samples, 25 samples of 2 seconds
        // or 50 seconds at an interval of 5. Otherwise the curve would drift against its time
        // axis.
        c.start += kScrollBy * k;
        c.count = static_cast<int16_t>(c.count - kScrollBy);
        for (int i = 0; i < kCurves; ++i) {
            float* s = cp.curves[i].samples;
            std::memmove(s, s + kScrollBy, sizeof(float) * (kSamples - kScrollBy));
            for (int j = kSamples - kScrollBy; j < kSamples; ++j) s[j] = kNoValue;
        }
        c.leftEdge += kScrollBy * k;
        cp.redraw = true;
    }
    const int due = static_cast<int16_t>(now - c.start) / k;
    // Late ticks are made up for: with 10 samples stored and 12 due, 3 are added, all holding the
    // current value. When nothing is missing, one is added.
    int add = due > c.count ? due + 1 - c.count : 1;
    bool appended = false;
    while (add-- > 0 && c.count < kSamples) {
        for (int i = 0; i <= cp.lastCurve; ++i) cp.curves[i].samples[c.count] = cp.curves[i].value;
        ++c.count;
        // The countdown stands still while a log waits for its start time.
        if (c.saveCountdown > 0 && cp.log.state != 1) --c.saveCountdown;
        appended = true;
    }
    return appended;
}

// Fits the scale to the stored samples and returns whether a limit moved. Limits get a margin of
// 0.2 and move only by more than 0.1: samples from 20 to 25 give 19.8 to 25.2, and a new peak of
// 25.05 leaves that alone. A flat curve still gets a span of about 0.4. With no valid sample the
// limits come out reversed, and PaintInto draws no curve.
bool Autoscale(Chart& c) {
    Curveplot& cp = Cp();
    float lo = 1000000.0f, hi = -1000000.0f;
    for (int i = 0; i <= cp.lastCurve; ++i)
        for (int j = 0; j < c.count; ++j) {
            const float v = cp.curves[i].samples[j];
            if (v == kNoValue) continue;
            if (v < lo) lo = v;
            if (v > hi) hi = v;
        }
    lo -= 0.2f;
    hi += 0.2f;
    bool changed = false;
    if (std::abs(lo - c.scaleMin) > 0.1f) {
        c.scaleMin = lo;
        changed = true;
    }
    if (std::abs(hi - c.scaleMax) > 0.1f) {
        c.scaleMax = hi;
        changed = true;
    }
    return changed;
}

// Adds a row with the id code, or the controller if that is empty, padded to 17 characters so the
// curve names line up. Text beyond 63 characters is cut. Without a trend window nothing happens.
void AddSourceLine(const TrendCurveSource& s, const char* curveName) {
    HWND trend = Cp().trend;
    if (!trend) return;
    char line[64];
    std::snprintf(line, sizeof line, "%-17s%-20s", s.idCode[0] ? s.idCode : s.controller, curveName);
    HWND list = GetDlgItem(trend, IDC_SOURCES);
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    if (Cp().entry == 0) SendMessage(list, WM_HSCROLL, SB_RIGHT, 0);
}

INT_PTR CALLBACK DlgVisTrend(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    Curveplot& cp = Cp();
    switch (msg) {
        case WM_INITDIALOG: {
            cp.trend = dialog;
            // The layout outlives the dialog, so it is cleared to have the new window measured at
            // its first paint.
            g = View{};
            unsetenv("TZ");
            tzset();
            if (TeskZRMmMode()) ShowWindow(GetDlgItem(dialog, IDC_LOGS), SW_HIDE);
            InitDialogWindow(cp.instance, dialog, IDD_TREND, 0x11);
            SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE);
            if (!cp.title.empty()) SetWindowText(dialog, cp.title.c_str());
            HWND list = GetDlgItem(dialog, IDC_SOURCES);
            SendMessage(list, LB_SETHORIZONTALEXTENT, 40 * 8, 0);
            CheckDlgButton(dialog, IDC_COLOR, Setting("SelectColor") ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(dialog, IDC_GRID, Setting("SelectGrid") ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(dialog, IDC_INVERT, Setting("SelectBlack") ? BST_CHECKED : BST_UNCHECKED);
            cp.chart.interval = static_cast<int16_t>(GetPrivateProfileInt("Trend", "Interval", 5, TeskIniFile()));
            // An interval too short for a whole second per sample, such as 2, is replaced by 5,
            // which keeps the division in TickChart valid.
            if (SecondsPerSample(cp.chart.interval) < 1) cp.chart.interval = 5;
            HWND scale = GetDlgItem(dialog, IDC_SCALE);
            for (const char* s : kScales) SendMessage(scale, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
            SendMessage(scale, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                        reinterpret_cast<LPARAM>(std::to_string(cp.chart.interval).c_str()));
            Restart(dialog);
            SetFocus(scale);
            InvalidateRect(dialog, nullptr, TRUE);
            // FALSE tells the dialog manager to leave the focus where it was just set.
            return FALSE;
        }
        case WM_TIMER:
            if (wParam != kTimer || cp.closing) return TRUE;
            TickChart(cp.chart, cp.now());
            TrendLogTick();
            if (cp.trend) {
                char state[32] = {};
                if (cp.log.state == 1) LoadTextString(dialog, cp.instance, 111, state, sizeof state);
                if (cp.log.state == 2) LoadTextString(dialog, cp.instance, 110, state, sizeof state);
                SetDlgItemText(dialog, IDC_LOG_STATE, state);
            }
            // The edge times change on a restart or scroll, which TickChart reports through the
            // redraw flag. Autoscale may raise the flag afterwards, so the scale texts are checked
            // after it.
            if (cp.redraw) ShowEdges(dialog);
            if (Autoscale(cp.chart)) cp.redraw = true;
            if (cp.redraw) ShowScale(dialog);
            Paint(dialog);
            return TRUE;
        case WM_PAINT: {
            cp.paintAll = true;
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(dialog, &ps);
            PaintInto(dialog, dc);
            EndPaint(dialog, &ps);
            return TRUE;
        }
        case WM_ACTIVATE:
        case WM_ERASEBKGND:
            cp.redraw = true;
            return FALSE;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORBTN:
            return reinterpret_cast<INT_PTR>(
                CtlColorLightGray(reinterpret_cast<HDC>(wParam), MAKELPARAM(0, msg == WM_CTLCOLORDLG ? 4 : 6)));
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN: {
            // The casts keep the sign, as mouse coordinates can be negative on a desktop with
            // several screens or while the mouse is captured.
            const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
            SetCursor(Inside(x, y) ? LoadCursor(cp.instance, MAKEINTRESOURCE(IDC_TREND_CROSS)) : LoadCursor(nullptr, IDC_ARROW));
            // While dragging, the left button must be the only key or button held; with Shift or
            // Ctrl down the read-out stays as it was.
            if (Inside(x, y) && (msg == WM_LBUTTONDOWN || wParam == MK_LBUTTON)) ReadOut(dialog, x, y);
            return TRUE;
        }
        case WM_LBUTTONUP:
            SetDlgItemText(dialog, IDC_READOUT, "");
            return TRUE;
        case WM_COMMAND: {
            const int id = LOWORD(wParam), code = HIWORD(wParam);
            if (id == IDC_SCALE && code == CBN_SELCHANGE) {
                // Room for two digits and the terminator, which fits every entry of the scale
                // list.
                char text[3] = {};
                GetDlgItemText(dialog, IDC_SCALE, text, sizeof text);
                WritePrivateProfileString("Trend", "Interval", text, TeskIniFile());
                cp.chart.interval = static_cast<int16_t>(std::atoi(text));
                Restart(dialog);
            } else if (id == IDC_GRID || id == IDC_COLOR || id == IDC_INVERT) {
                const char* key = id == IDC_GRID ? "SelectGrid" : id == IDC_COLOR ? "SelectColor" : "SelectBlack";
                WritePrivateProfileString("Trend", key, IsDlgButtonChecked(dialog, id) == BST_CHECKED ? "1" : "0",
                                          TeskIniFile());
                cp.redraw = true;
                Paint(dialog);
            } else if (id == IDC_SOURCES && code == LBN_SELCHANGE) {
                // Takes the selection away again, so the list serves for display only.
                SendMessage(GetDlgItem(dialog, IDC_SOURCES), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
            } else if (id == IDC_LOGS) {
                EnableWindow(GetDlgItem(dialog, IDC_LOGS), FALSE);
                EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
                DialogBox(cp.instance, MAKEINTRESOURCE(IDD_TREND_LOG), dialog, Curveplot011DefineLogProc);
            } else if (id == IDCANCEL) {
                Close(dialog);
            }
            return TRUE;
        }
        default:
            return FALSE;
    }
}
