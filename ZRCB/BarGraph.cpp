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

// Draws a parameter list as live bars and steps an info line through them. Labels, slots, colours,
// scale and scroll position live in g_Bar, which the drawing code, both window procedures and the
// timer share. A new value goes into a slot, then a WM_ZRCB_STEP message leads to UpdateBar, which
// redraws one column or, when the scale has changed, invalidates the whole window. A full paint
// measures the labels, lays out the plot, draws it and then places the label strip; each step uses
// results of the one before.
BarGraphState g_Bar;

namespace {

constexpr int kBarPitch = 12, kBarWidth = 10, kPlotTop = 10;
constexpr int IDC_BAR_CLOSE = 2, IDC_BAR_INFO = 3;

// A slot holds 32 raw bits that are either a float or one of the marks. memcpy reads them as an
// integer without breaking the aliasing rules.
int32_t Mark(int i) {
    int32_t m;
    std::memcpy(&m, &g_Bar.slots[i], 4);
    return m;
}
bool IsMark(int32_t m) { return m == kBarNoValue || m == kBarNotReadable || m == kBarNoAnswer; }
// Meaningful after IsMark has ruled out a mark; otherwise the bits of the mark would be read as a
// number.
float Value(int i) {
    float v;
    std::memcpy(&v, &g_Bar.slots[i], 4);
    return v;
}

// Strips spaces but not tabs. Text of nothing but spaces gives an empty string, which also keeps
// npos out of the substr below.
std::string Trim(std::string s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

HFONT LabelFont() {
    LOGFONT lf{};
    lf.lfHeight = 13;
    // Escapement counts tenths of a degree, so 2700 is 270 degrees and the text runs downwards.
    // The caller owns the font and has to delete it.
    lf.lfEscapement = 2700;
    lf.lfOrientation = 2700;
    lf.lfWeight = 400;
    lf.lfPitchAndFamily = VARIABLE_PITCH;
    lf.lfQuality = PROOF_QUALITY;
    std::strcpy(lf.lfFaceName, "Times New Roman");
    return CreateFontIndirect(&lf);
}

}  // namespace

// Finds the axis ends and the step for about the given number of labels. Both starting values
// enclose 0, so the zero line lies within the scale. With seen set, a largest value of 37 and 8
// labels, the raw step is 4.625, the step becomes 5 and the axis runs from 0 to 40.
BarScale ComputeBarScale(int labels) {
    BarScale s;
    double lo = g_Bar.seen ? 0 : -50, hi = g_Bar.seen ? 0 : 50;
    for (int i = 0; i < g_Bar.count && i < kBars; ++i) {
        if (IsMark(Mark(i))) continue;
        lo = std::min(lo, static_cast<double>(Value(i)));
        hi = std::max(hi, static_cast<double>(Value(i)));
    }
    // Keeps the span above zero, since the logarithm below and the division by the span in
    // LayoutBarGraph depend on it.
    if (lo == hi) hi = lo + 1;
    // The smallest of 1, 2 and 5 times a power of ten that is not below the raw step.
    const double raw = (hi - lo) / std::max(labels, 1);
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    // Stands when even 5 times the power is too small: a raw step of 9.25 has the power 1, and 1,
    // 2 and 5 all fall short, so the step is 10.
    s.step = 10 * p;
    for (double m : {1.0, 2.0, 5.0})
        if (m * p >= raw * (1 - 1e-9)) {
            s.step = m * p;
            break;
        }
    // The ends move outwards to whole steps. The small tolerance keeps a quotient such as
    // 8.0000000001 from adding an empty step.
    s.lowest = std::floor(lo / s.step + 1e-9) * s.step;
    s.highest = std::ceil(hi / s.step - 1e-9) * s.step;
    return s;
}

std::string BarAxisText(const BarScale& s, double v) {
    char t[32];
    // Clears rounding residue at the zero line, and also the negative zero that ceil yields when
    // the highest value is 0, which would print as "-0.0".
    if (std::fabs(v) < s.step * 1e-6) v = 0;
    // The decimals follow the step, not the value: two up to a step of 0.1, one up to a step of 1,
    // and above that up to seven significant digits.
    std::snprintf(t, sizeof t, s.step <= 0.1 + 1e-12 ? "%.2f" : s.step <= 1 + 1e-12 ? "%.1f" : "%.7g", v);
    return t;
}

void SetBarLabels(int i, const char* overviewLine) {
    if (i < 0 || i >= kBars) return;
    const std::string l = overviewLine;
    // The id code in columns 1-16, the parameter text in 20-49, the value from column 50 on.
    g_Bar.idCode[i] = Trim(l.substr(0, std::min<size_t>(18, l.size())));
    // The length tests come first because substr throws when its start lies beyond the end of the
    // string. A short line leaves the later fields empty.
    g_Bar.parText[i] = l.size() > 20 ? Trim(l.substr(20, 30)) : std::string();
    g_Bar.valueText[i] = l.size() > 50 ? Trim(l.substr(50)).substr(0, 9) : std::string();
}

// Empties the slots but keeps labels and colours. The redraw flag makes the next UpdateBar repaint
// everything instead of a single column.
void ResetBarValues() {
    for (int i = 0; i < kBars; ++i) {
        g_Bar.slots[i] = static_cast<uint32_t>(kBarNoValue);
        g_Bar.drawnTop[i] = 0;
    }
    g_Bar.fullRedraw = true;
}

// Stores without drawing; the bar changes on screen with the next UpdateBar or full paint. An
// index out of range is ignored.
void SetBarValue(int i, float v) {
    if (i >= 0 && i < kBars) std::memcpy(&g_Bar.slots[i], &v, 4);
}
void SetBarMark(int i, int32_t mark) {
    if (i >= 0 && i < kBars) std::memcpy(&g_Bar.slots[i], &mark, 4);
}

namespace {

constexpr int IDC_BAR_STRIP = 5;
constexpr WPARAM kShowWarning = 260;  // 1026 to the window itself: a label warning, text in lParam
constexpr int kFontMissing = 76, kNoTrueType = 78, kNoRoom = 79;

unsigned WarningBit(int text) { return text == kFontMissing ? 1u : text == kNoTrueType ? 2u : 4u; }

// Each warning once per window; the box opens outside the drawing.
void Warn(int text) {
    // Posted rather than shown here, because the callers run in the middle of a paint. The bit is
    // set first, so the following paints do not post the same text again. PlaceLabelStrip reads
    // these bits too.
    if (g_Bar.warned & WarningBit(text)) return;
    g_Bar.warned |= WarningBit(text);
    if (g_Bar.window) PostMessage(g_Bar.window, WM_ZRCB_STEP, kShowWarning, text);
}

int FirstBarX() { return g_Bar.axisX + 5; }

// Must run before LayoutBarGraph, which takes the strip height off the plot. The label font is
// deselected again at the end, so the axis metrics come from the font the context had before.
void MeasureBarLabels(HDC dc, int clientHeight) {
    HFONT font = LabelFont();
    HFONT old = static_cast<HFONT>(SelectObject(dc, font));
    RASTERIZER_STATUS rs{};
    char face[LF_FACESIZE] = {};
    if (!GetRasterizerCaps(&rs, sizeof rs) || !(rs.wFlags & TT_ENABLED)) {
        g_Bar.labelsDisabled = true;
        // GetTextFace names the font actually selected, so a substitute chosen by the system shows
        // up as a different name.
        Warn(kNoTrueType);
    } else if (GetTextFace(dc, sizeof face, face) == 0 || std::strcmp(face, "Times New Roman") != 0) {
        g_Bar.labelsDisabled = true;
        Warn(kFontMissing);
    }
    g_Bar.idExtent = g_Bar.parExtent = 0;
    for (int i = 0; i < g_Bar.count && i < kBars; ++i) {
        SIZE a{}, b{};
        // The extent is measured as if the text were horizontal, so cx is the length along the
        // text, which becomes a height once the label is rotated.
        GetTextExtentPoint32(dc, g_Bar.idCode[i].c_str(), static_cast<int>(g_Bar.idCode[i].size()), &a);
        GetTextExtentPoint32(dc, g_Bar.parText[i].c_str(), static_cast<int>(g_Bar.parText[i].size()), &b);
        g_Bar.idExtent = std::max(g_Bar.idExtent, static_cast<int>(a.cx));
        g_Bar.parExtent = std::max(g_Bar.parExtent, static_cast<int>(b.cx));
    }
    SelectObject(dc, old);
    DeleteObject(font);
    // Parameter texts need their own length plus 130 pixels: with a longest text of 200, a client
    // height of 330 shows them and 329 hides them.
    if (!g_Bar.labelsDisabled && clientHeight - 100 < g_Bar.parExtent + 30) {
        g_Bar.parTextsHidden = true;
        Warn(kNoRoom);
    }
    // Both label sets share one strip that is moved to show either, so it is as high as the longer
    // set rather than their sum.
    g_Bar.stripHeight = g_Bar.labelsDisabled  ? 0
                        : g_Bar.parTextsHidden ? g_Bar.idExtent
                                               : std::max(g_Bar.idExtent, g_Bar.parExtent);
}

// Scale, axis and plot of a client area; the label strip must have been measured.
void LayoutBarGraph(HDC dc, int width, int height) {
    // The order matters here: the text height gives the label count, that gives the scale, and the
    // scale gives the axis position and the pixels per unit.
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    g_Bar.textHeight = std::max(1, static_cast<int>(tm.tmHeight));
    // The 38 pixels are the gap of 14 above the strip and the 24 of the button row below it.
    g_Bar.plotBottom = g_Bar.labelsDisabled ? height - 30 : height - g_Bar.stripHeight - 38;
    g_Bar.plotRight = width - 2;
    // One label per two text heights: a plot 400 pixels high with text of 16 gets 12.
    g_Bar.labelCount = (g_Bar.plotBottom - kPlotTop) / g_Bar.textHeight / 2;
    const BarScale s = ComputeBarScale(g_Bar.labelCount);
    g_Bar.scale = s;
    const std::string a = BarAxisText(s, s.lowest), b = BarAxisText(s, s.highest);
    // The longer of the two end values sets the room left of the axis, with two characters to
    // spare.
    g_Bar.axisX = static_cast<int>((std::max(a.size(), b.size()) + 2) * std::max<LONG>(tm.tmAveCharWidth, 1));
    g_Bar.pixelsPerUnit = (g_Bar.plotBottom - kPlotTop) / (s.highest - s.lowest);
    // The lowest value is 0 or negative, so this moves up from the bottom. With a scale of -20 to
    // 80 on 400 pixels, a unit is 4 pixels and zero lies 80 above plotBottom.
    g_Bar.zeroY = static_cast<int>(std::lround(g_Bar.plotBottom + s.lowest * g_Bar.pixelsPerUnit));
}

int GridY(int k) {
    return static_cast<int>(std::lround(g_Bar.plotBottom - k * g_Bar.scale.step * g_Bar.pixelsPerUnit));
}
// Counts the intervals, not the lines: 0 to 40 by 5 gives 8, so the callers loop up to and
// including this number. Rounding absorbs a quotient such as 7.9999.
int GridLines() { return static_cast<int>(std::lround((g_Bar.scale.highest - g_Bar.scale.lowest) / g_Bar.scale.step)); }

// The dotted grid lines and the zero line between x0 and x1.
void DrawGridLines(HDC dc, int x0, int x1) {
    HPEN dotted = CreatePen(PS_DOT, 1, GetSysColor(COLOR_WINDOWTEXT));
    HPEN solid = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
    HPEN oldPen = static_cast<HPEN>(SelectObject(dc, dotted));
    for (int k = 0; k <= GridLines(); ++k) {
        MoveToEx(dc, x0, GridY(k), nullptr);
        LineTo(dc, x1, GridY(k));
    }
    SelectObject(dc, solid);
    // The zero line is held between the axis and the right edge, while the grid lines may stick
    // out on both sides as ticks.
    MoveToEx(dc, std::max(x0, g_Bar.axisX), g_Bar.zeroY, nullptr);
    LineTo(dc, std::min(x1, g_Bar.plotRight), g_Bar.zeroY);
    // The old pen goes back first, because a pen must not be deleted while it is selected.
    SelectObject(dc, oldPen);
    DeleteObject(dotted);
    DeleteObject(solid);
}

int BarTop(int i) { return static_cast<int>(std::lround(g_Bar.zeroY - Value(i) * g_Bar.pixelsPerUnit)); }

// Bar i on its own: its column cleared with the grid running through it (not
// on a fresh picture), then the bar by its slot. The highlighted bar is hollow
// inside its outline.
void DrawOneBar(HDC dc, int i, bool highlighted, bool fresh = false) {
    if (i < 0 || i >= g_Bar.count || i >= kBars) return;
    const int x = FirstBarX() + kBarPitch * i;
    if (!fresh) {
        // FillRect leaves out the bottom row, hence the extra pixel that covers the lowest grid
        // line. The 2 pixels between pitch and width stay untouched.
        RECT column{x, kPlotTop, x + kBarWidth, g_Bar.plotBottom + 1};
        FillRect(dc, &column, GetSysColorBrush(COLOR_WINDOW));
        DrawGridLines(dc, x, x + kBarWidth);
    }
    const COLORREF c = g_Bar.colours[i];
    const int32_t m = Mark(i);
    // Zero in both fields means that no bar of a value is on screen. The early returns below rely
    // on this being set first.
    g_Bar.drawnTop[i] = 0;
    g_Bar.drawnValue[i] = 0;
    if (m == kBarNoValue) return;
    if (m == kBarNotReadable) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, c);
        TextOut(dc, x + kBarWidth / 2 - 3, g_Bar.plotBottom - 12 - g_Bar.textHeight / 2, "*", 1);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        return;
    }
    const int zero = g_Bar.zeroY;
    // No answer fills the column from the plot top to the zero line with hatching, whatever the
    // scale is.
    const int top = m == kBarNoAnswer ? kPlotTop : BarTop(i);
    // A negative value has its top below the zero line, so the two are sorted to keep the
    // rectangle upright.
    RECT r{x, std::min(top, zero), x + kBarWidth, std::max(top, zero)};
    if (r.bottom <= r.top) return;
    HBRUSH brush = m == kBarNoAnswer ? CreateHatchBrush(HS_BDIAGONAL, c) : CreateSolidBrush(c);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    // Up to 2 pixels of height the outline is the whole bar, and there is no inside to clear.
    if (highlighted && m != kBarNoAnswer && r.bottom - r.top > 2) {
        RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        FillRect(dc, &inner, GetSysColorBrush(COLOR_WINDOW));
    }
    // Held at 1 or more because 0 stands for nothing drawn; UpdateBar applies the same limit when
    // it compares.
    g_Bar.drawnTop[i] = static_cast<int16_t>(std::max(top, 1));
    g_Bar.drawnValue[i] = m == kBarNoAnswer ? 0 : Value(i);
}

// A context on the bar graph's client area, moved by the scroll position.
HDC BarDc(HWND window) {
    // Lets the drawing code use unscrolled coordinates. The caller hands the context back with
    // ReleaseDC.
    HDC dc = GetDC(window);
    SetViewportOrgEx(dc, -g_Bar.scrollPos, 0, nullptr);
    return dc;
}

// The label strip under the plot: created at the first full drawing, then only moved.
void PlaceLabelStrip() {
    // Needs the results of LayoutBarGraph, so it runs after the paint and not before it.
    if (!g_Bar.window) return;
    int width = g_Bar.plotRight - g_Bar.axisX;
    if (g_Bar.warned & (WarningBit(kFontMissing) | WarningBit(kNoTrueType))) width -= 88;
    width = std::max(width, 0);
    const int y = g_Bar.plotBottom + 14;
    if (!g_Bar.strip) {
        g_Bar.labelPos = g_Bar.infoMode ? g_Bar.idExtent : 0;
        g_Bar.strip = CreateWindowEx(0, "InfoWin", "", WS_CHILD | WS_VISIBLE, g_Bar.axisX, y, width, g_Bar.stripHeight,
                                     g_Bar.window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_BAR_STRIP)),
                                     g_Instance, nullptr);
    } else {
        MoveWindow(g_Bar.strip, g_Bar.axisX, y, width, g_Bar.stripHeight, TRUE);
    }
    if (g_Bar.strip) InvalidateRect(g_Bar.strip, nullptr, FALSE);
}

// The strip shows the id codes in info mode 0 and the parameter texts in mode 1.
void SetLabelScroll() {
    // With the parameter texts hidden the strip stays on the id codes in both modes.
    g_Bar.labelPos = g_Bar.infoMode && !g_Bar.parTextsHidden ? g_Bar.idExtent : 0;
    if (g_Bar.strip) InvalidateRect(g_Bar.strip, nullptr, FALSE);
}

// The info button holds the longest id code, the longest parameter text and the value.
int InfoButtonWidth(HWND window) {
    size_t idw = 0, pw = 0;
    for (int i = 0; i < g_Bar.count && i < kBars; ++i) {
        idw = std::max(idw, g_Bar.idCode[i].size());
        pw = std::max(pw, g_Bar.parText[i].size());
    }
    HWND button = GetDlgItem(window, IDC_BAR_INFO);
    HDC dc = GetDC(button);
    // A button using the system font answers with null; SelectObject then returns null as well,
    // and there is nothing to put back. The font belongs to the button and is not deleted here.
    HFONT old = static_cast<HFONT>(SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(button, WM_GETFONT, 0, 0))));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    if (old) SelectObject(dc, old);
    ReleaseDC(button, dc);
    return static_cast<int>((idw + pw + 10) * std::max<LONG>(tm.tmAveCharWidth, 1));
}

void PlaceBarButtons(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    MoveWindow(GetDlgItem(window, IDC_BAR_CLOSE), r.right - 88, r.bottom - 24, 88, 24, TRUE);
    MoveWindow(GetDlgItem(window, IDC_BAR_INFO), 0, r.bottom - 24, InfoButtonWidth(window), 24, TRUE);
}

void EndBarGraph(HWND window) {
    if (g_Bar.strip) DestroyWindow(g_Bar.strip);
    // WM_QUERYENDSESSION and WM_DESTROY both come here, so a second call must find no strip left
    // to destroy.
    g_Bar.strip = nullptr;
    KillTimer(window, 1);
    UnregisterApplication("BARG");
}

void FlipInfoMode(HWND window) {
    g_Bar.infoMode ^= 1;
    SetLabelScroll();
    // A click on the info button leaves the focus there. It returns to the graph so that F9 and
    // Escape reach its window procedure again.
    SetFocus(window);
    SetActiveWindow(window);
}

}  // namespace

void PaintBarGraph(HDC dc, int width, int height) {
    MeasureBarLabels(dc, height);
    LayoutBarGraph(dc, width, height);
    const BarScale& s = g_Bar.scale;
    RECT all{0, 0, width, height};
    FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    // The grid with its values, the axis and the zero line.
    DrawGridLines(dc, g_Bar.axisX - 4, g_Bar.plotRight + 14);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    for (int k = 0; k <= GridLines(); ++k) {
        const std::string t = BarAxisText(s, s.lowest + k * s.step);
        SIZE e{};
        GetTextExtentPoint32(dc, t.c_str(), static_cast<int>(t.size()), &e);
        const int y = GridY(k);
        // The lowest value is raised by 11 pixels more than the others, which are centred on their
        // lines.
        TextOut(dc, g_Bar.axisX - tm.tmAveCharWidth - e.cx, k == 0 ? y - 11 - e.cy / 2 : y - e.cy / 2, t.c_str(),
                static_cast<int>(t.size()));
    }
    HPEN solid = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
    HPEN oldPen = static_cast<HPEN>(SelectObject(dc, solid));
    MoveToEx(dc, g_Bar.axisX, kPlotTop, nullptr);
    LineTo(dc, g_Bar.axisX, g_Bar.plotBottom);
    SelectObject(dc, oldPen);
    DeleteObject(solid);
    for (int i = 0; i < g_Bar.count && i < kBars; ++i) DrawOneBar(dc, i, i == g_Bar.highlighted, true);
    // From here on UpdateBar may draw single bars again, as the stored scale matches the picture.
    g_Bar.fullRedraw = false;
}

void PaintBarLabels(HDC dc) {
    if (g_Bar.labelsDisabled) return;
    HFONT font = LabelFont();
    HFONT old = static_cast<HFONT>(SelectObject(dc, font));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    // Each label under its bar, which starts 5 pixels right of the strip's left edge.
    for (int i = 0; i < g_Bar.count && i < kBars; ++i) {
        // Text turned by 270 degrees has its top on the right, so x is the right edge of the label
        // and the letters extend to the left, under the bar.
        const int x = 5 + kBarPitch * i + kBarPitch;
        TextOut(dc, x, 0, g_Bar.idCode[i].c_str(), static_cast<int>(g_Bar.idCode[i].size()));
        if (!g_Bar.parTextsHidden)
            TextOut(dc, x, g_Bar.idExtent, g_Bar.parText[i].c_str(), static_cast<int>(g_Bar.parText[i].size()));
    }
    SelectObject(dc, old);
    DeleteObject(font);
}

// Redraws one bar after its slot has changed. On a scale of 0 to 40 with 8 labels, a new value of
// 43 gives a step of 10 and an end of 50, so all bars change height and the window is repainted.
// fullRedraw stays set until that paint, and updates in between just invalidate again.
void UpdateBar(HWND window, int i) {
    if (g_Bar.warningOpen || i < 0 || i >= g_Bar.count || i >= kBars) return;
    const BarScale s = ComputeBarScale(g_Bar.labelCount);
    if (g_Bar.fullRedraw || g_Bar.textHeight == 0 || s.lowest != g_Bar.scale.lowest ||
        s.highest != g_Bar.scale.highest) {
        g_Bar.fullRedraw = true;
        InvalidateRect(window, nullptr, FALSE);
        return;
    }
    // An unchanged pixel height leaves the bar as it is.
    if (!IsMark(Mark(i)) && g_Bar.drawnTop[i] == std::max(BarTop(i), 1) && g_Bar.drawnValue[i] != 0) return;
    HDC dc = BarDc(window);
    DrawOneBar(dc, i, i == g_Bar.highlighted);
    ReleaseDC(window, dc);
}

void LoadBarColours(const char* listName) {
    const std::string path = GetINIFullPath("BARGRAPH.INI");
    for (int n = 0; n < 5; ++n) {
        char key[32], text[128] = {};
        // The name is padded or cut to 17 characters. SaveBarColours and DeleteBarColours build
        // the key the same way, and the three must agree or stored colours are not found.
        std::snprintf(key, sizeof key, "%-17.17s_%i_", listName, n);
        GetPrivateProfileString("BARGRAPH", key, "0,0,0,0,0,0,0,0,0,0", text, sizeof text, path.c_str());
        const char* p = text;
        for (int k = 0; k < 10; ++k) {
            char* end = nullptr;
            // Colours are hexadecimal, ten to a row: row 2 fills entries 20 to 29. Reading stops
            // at the first number without a comma after it, and the rest of the row keeps its
            // former colours.
            g_Bar.colours[10 * n + k] = static_cast<COLORREF>(std::strtoul(p, &end, 16));
            if (!end || *end != ',') break;
            p = end + 1;
        }
    }
}

// Shows the bar at client position x in the info line and highlights it. Returns 1 while another
// bar follows and 0 at the last bar or outside the bars, which tells the timer to start over.
int ShowBarInfo(HWND window, int x) {
    if (x <= g_Bar.axisX || x >= g_Bar.plotRight || g_Bar.scale.highest == g_Bar.scale.lowest) return 0;
    // A bar answers from 3 pixels left of its edge. With the axis at 40 and no scrolling, bar 0
    // starts at 45, and x = 52 gives 10 / 12 = 0, x = 64 gives 22 / 12 = 1.
    const int bar = (x + g_Bar.scrollPos - FirstBarX() + 3) / kBarPitch;
    if (bar < 0 || bar >= g_Bar.count) return 0;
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
    // This bar hollow, the one before it (and one the mouse jumped from) solid again.
    const int previous = g_Bar.highlighted;
    g_Bar.highlighted = bar;
    // Before the first layout there is no geometry to draw with, so just the text and the indices
    // are set.
    if (g_Bar.textHeight) {
        HDC dc = BarDc(window);
        // At the ends of the list a neighbour is out of range, and DrawOneBar ignores it.
        for (int i : {bar - 1, bar, bar + 1}) DrawOneBar(dc, i, i == bar);
        if (previous < bar - 1 || previous > bar + 1) DrawOneBar(dc, previous, false);
        ReleaseDC(window, dc);
    }
    return bar + 1 < g_Bar.count ? 1 : 0;
}

// The bars wider than the window scroll; none needed hides the scroll bar.
void SetBarScrollRange(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    // Before the first layout the axis position is 0, and 40 stands in for it.
    const int axis = g_Bar.axisX ? g_Bar.axisX : 40;
    const int needed = axis + 5 + kBarPitch * g_Bar.count + kBarPitch;
    // With the axis at 40 and 60 bars, 777 pixels are needed; a client width of 500 leaves a range
    // of 279. The position is then pulled back into the new range.
    g_Bar.scrollRange = std::max(0, needed - (static_cast<int>(r.right) - 2));
    g_Bar.scrollPos = std::min(g_Bar.scrollPos, g_Bar.scrollRange);
    SetScrollRange(window, SB_HORZ, 0, g_Bar.scrollRange, TRUE);
    SetScrollPos(window, SB_HORZ, g_Bar.scrollPos, TRUE);
    ShowScrollBar(window, SB_HORZ, g_Bar.scrollRange > 0);
}

void ScrollBarGraph(HWND window, int code, int thumb) {
    int pos = g_Bar.scrollPos;
    switch (code) {
    // A line is one bar pitch and a page is five. The clamp below keeps each result within the
    // scroll range.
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

LRESULT CALLBACK InfoWinProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_PAINT) return DefWindowProc(window, msg, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT r{};
    GetClientRect(window, &r);
    // Filled before the origin moves, since the client rectangle is in unshifted coordinates.
    FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
    // Uses the same horizontal shift as the plot, which keeps labels and bars aligned. labelPos
    // lifts the id codes out of view so that the parameter texts start at the top.
    SetViewportOrgEx(dc, -g_Bar.scrollPos, -g_Bar.labelPos, nullptr);
    PaintBarLabels(dc);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    EndPaint(window, &ps);
    return 0;
}

LRESULT CALLBACK ZRCB007BarGraphWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_HSCROLL:
        ScrollBarGraph(window, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        // The strip is a window of its own, so invalidating the graph does not repaint its labels
        // at the new position.
        if (g_Bar.strip) InvalidateRect(g_Bar.strip, nullptr, FALSE);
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
        // The origin lies scrollPos pixels to the left, so the picture has to be that much wider
        // to reach the right edge of the window.
        PaintBarGraph(dc, r.right + g_Bar.scrollPos, r.bottom);
        SetViewportOrgEx(dc, 0, 0, nullptr);
        EndPaint(window, &ps);
        PlaceLabelStrip();
        ShowWindow(GetDlgItem(window, IDC_BAR_CLOSE), SW_SHOW);
        return 0;
    }
    case WM_SIZE: {
        PlaceBarButtons(window);
        for (int16_t& t : g_Bar.drawnTop) t = 0;
        g_Bar.fullRedraw = true;
        SetBarScrollRange(window);
        return 0;
    }
    case WM_MOVE:
        KeepWindowOnScreen(g_MainWindow, window);
        return 0;
    case WM_ZRCB_STEP:
        if (wParam == kShowWarning) {
            // While the box is open, messages can still arrive here; the flag makes UpdateBar and
            // the timer step return without drawing.
            g_Bar.warningOpen = true;
            ShowTextMessage(window, static_cast<int>(lParam), MB_OK | MB_ICONEXCLAMATION);
            g_Bar.warningOpen = false;
            return 0;
        }
        // 257 redraws the bar in the low word of lParam. 256 starts over with empty slots, while
        // 259 keeps the values and loads the colours of the list.
        if (wParam == 257) {
            UpdateBar(window, LOWORD(lParam));
            return 0;
        }
        if (wParam == 256) ResetBarValues();
        if (wParam == 256 || wParam == 259) {
            if (wParam == 259) LoadBarColours(g_Bar.listName.c_str());
            SetBarScrollRange(window);
            PlaceBarButtons(window);
            ShowWindow(window, SW_SHOWMAXIMIZED);
            g_Bar.infoCursor = 0;
            g_Bar.stepping = true;
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    case WM_TIMER:
        // Zero means start again. 12 pixels right of the axis lies within the first visible bar,
        // and each step adds one pitch, so the cursor moves bar by bar.
        if (g_Bar.infoCursor == 0) g_Bar.infoCursor = g_Bar.axisX + 12;
        if (!g_Bar.stepping || g_Bar.warningOpen) return 0;
        g_Bar.infoCursor = ShowBarInfo(window, g_Bar.infoCursor) ? g_Bar.infoCursor + kBarPitch : 0;
        return 0;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
        if (msg == WM_MOUSEMOVE && !(wParam & MK_LBUTTON)) return 0;
        // Automatic stepping rests while the button is down. The mouse leaves infoCursor alone, so
        // the timer later resumes where it stopped.
        g_Bar.stepping = false;
        ShowBarInfo(window, static_cast<short>(LOWORD(lParam)));
        return 0;
    case WM_LBUTTONUP:
        g_Bar.stepping = true;
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_CHAR:
        // Takes the same way as the Close button, so the info mode is saved here too.
        if (wParam == VK_ESCAPE) PostMessage(window, WM_COMMAND, IDC_BAR_CLOSE, 0);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_F9) FlipInfoMode(window);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_BAR_INFO) FlipInfoMode(window);
        if (LOWORD(wParam) == IDC_BAR_CLOSE) {
            WritePrivateProfileString("ZRCCtrl", "bInfoMode", g_Bar.infoMode ? "1" : "0", TeskIniFile());
            // With an overview window the command is passed on and this window is not destroyed
            // here; without one it closes itself.
            if (g_Bar.overview) PostMessage(g_Bar.overview, WM_COMMAND, IDC_BAR_CLOSE, 0);
            else DestroyWindow(window);
        }
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_QUERYENDSESSION:
        EndBarGraph(window);
        return TRUE;
    case WM_DESTROY:
        EndBarGraph(window);
        // Warn and PlaceLabelStrip test this handle and do nothing once it is null.
        g_Bar.window = nullptr;
        return 0;
    default: break;
    }
    return DefWindowProc(window, msg, wParam, lParam);
}

HWND CreateBarGraphWindow() {
    // Registered at the program's start; on their own here for a window without the program.
    struct Class {
        const char* name;
        WNDPROC proc;
    };
    for (const Class& c : {Class{"BarGraph", ZRCB007BarGraphWndProc}, Class{"InfoWin", InfoWinProc}}) {
        const char* name = c.name;
        WNDCLASS wc{};
        // A class that is already registered is kept as it is.
        if (GetClassInfo(g_Instance, name, &wc)) continue;
        wc.lpfnWndProc = c.proc;
        wc.hInstance = g_Instance;
        wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
        wc.lpszClassName = name;
        RegisterClass(&wc);
    }
    char version[16] = {};
    GetVersionInfoString("ZRCB.EXE", 3, 1, version, sizeof version);
    const std::string title = ZrcbText(9) + " " + ZrcbText(2) + " " + version;
    HWND w = CreateWindowEx(0, "BarGraph", title.c_str(),
                            WS_OVERLAPPED | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_HSCROLL,
                            0, 0, 950, 720, g_MainWindow, nullptr, g_Instance, nullptr);
    if (!w) return nullptr;
    // Set after CreateWindowEx returns, so messages sent during creation, such as WM_CREATE, run
    // before the new handle is stored.
    g_Bar.window = w;
    // Created hidden and shown by the first WM_PAINT. Position and size are provisional, as
    // PlaceBarButtons moves both buttons.
    CreateWindowEx(0, "BUTTON", ZrcbText(1103).c_str(), BS_PUSHBUTTON | WS_CHILD, 950 - 88, 720 - 24, 88, 24, w,
                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_BAR_CLOSE)), g_Instance, nullptr);
    CreateWindowEx(0, "BUTTON", "", BS_PUSHBUTTON | WS_CHILD | WS_VISIBLE, 0, 720 - 24, 400, 24, w,
                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_BAR_INFO)), g_Instance, nullptr);
    DeleteMenu(GetSystemMenu(w, FALSE), 6, MF_BYPOSITION);
    RegisterApplication("BARG", w, 0, title.c_str());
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
            // Each list item carries its colour as item data. Entries past the end of the list are
            // written as 0, so a row has ten numbers.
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
        // A null value removes the key from the file, after which LoadBarColours falls back to its
        // row of zeros.
        WritePrivateProfileString("BARGRAPH", key, nullptr, path.c_str());
    }
}
