// Live curves of the view's measurements in the trend program: the program
// started and found, one value record per curve with its source record, the
// title and the head record, the changed values, and the release.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CommonHelpers.h"
#include "GlobalStruct.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "Zrcb.h"

// Sends the measurements selected in a list box to a separate trend program as live curves, using
// shared records whose handles travel in posted messages. StartTrend launches the program and
// repeats a broadcast search on a timer; the answer reaches TrendViewMessage, which stores the
// window and calls SendTrendCurves. After that UpdateTrendValue rewrites a curve's record and
// announces it, until CloseTrend or the program's own close message leads to ReleaseTrend. The low
// four bits of a row's trend field hold its slot in g_Trend, with 15 for no curve; the high four
// bits belong to others and must survive.
TrendState g_Trend;
unsigned g_TrendFindMs = 500;

namespace {

// Must differ from other timer ids on the same view window; SmViewMessage, for one, kills timer 1
// there.
constexpr UINT_PTR kFindTimer = 3;
constexpr int kFindTries = 20;  // the trend program has about ten seconds to come up

TrendSource g_source;  // the parameter view's measurements unless the overview set its lines
ParamEntry* Rows() { return g_source.rows ? g_source.rows : g_View.table; }
// A source that sets rows must set count as well, because otherwise the size of the view's table
// would be applied to the source's rows.
int RowCount() { return g_source.rows && g_source.count ? *g_source.count : g_View.rows; }
HWND Measurements(HWND view) { return GetDlgItem(view, IDC_LIST); }

// Cuts the text to N - 1 characters and zeroes the rest, so the field is terminated and carries no
// leftovers into the shared record.
template <size_t N>
void PutText(char (&to)[N], const std::string& from) {
    std::memset(to, 0, N);
    std::memcpy(to, from.data(), std::min(from.size(), N - 1));
}

// Strips blanks only, not tabs: "  12.5 " has its first character at 2 and its last at 5, which
// gives 4 characters, "12.5". A text of blanks alone gives an empty string.
std::string Trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// A measurement line: its row, its name (the first 27 characters) and its value column.
struct TrendLine {
    int row = -1;
    std::string name, value;
};

// Each returned line has a valid index into Rows(), so callers use it unchecked. LB_GETSELCOUNT
// gives a negative value for a single-selection list, which ends here as no selection.
std::vector<TrendLine> SelectedLines(HWND view) {
    std::vector<TrendLine> out;
    HWND list = Measurements(view);
    const LRESULT n = SendMessage(list, LB_GETSELCOUNT, 0, 0);
    if (n <= 0) return out;
    std::vector<int> sel(static_cast<size_t>(n));
    SendMessage(list, LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(sel.data()));
    for (int line : sel) {
        TrendLine t;
        ParamEntry* rows = Rows();
        // The scan does not stop at a match, so the last row with this line number wins. With
        // measurementsOnly, rows with either of the two low flag bits set are passed over.
        for (int i = 0; rows && i < RowCount(); ++i)
            if ((!g_source.measurementsOnly || (rows[i].flags & 3) == 0) && rows[i].line == line) t.row = i;
        if (t.row < 0) continue;
        char text[128] = {};
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(text));
        const std::string s = text;
        const size_t at = static_cast<size_t>(g_source.nameAt), value = static_cast<size_t>(g_source.valueAt);
        // substr throws when it starts beyond the end of the text, hence the length test before
        // each column is cut.
        t.name = s.size() > at ? Trimmed(s.substr(at, static_cast<size_t>(g_source.nameLength))) : std::string();
        // The blanks go before the cut to 9 characters, so right-aligned values keep their digits:
        // "      12.5 bar" becomes "12.5 bar".
        t.value = s.size() > value ? Trimmed(s.substr(value, 14)).substr(0, 9) : std::string();
        out.push_back(t);
    }
    return out;
}

// A trend of 0x4F has 15 in its low bits and can get a curve; 0x42 already owns slot 2. Types 0
// and 251 get none.
bool NewCurve(const ParamEntry& e) { return (e.trend & 15) == 15 && e.byParType != 0 && e.byParType != 251; }

bool IsReal(uint8_t type) { return type == 250 || type == 253; }

// The value of a curve by the parameter's type: booleans "0"/"1", reals the number, others the text.
void PutTrendValue(TrendValueRecord& r, const ParamEntry& e, const std::string& text, bool fromLine) {
    std::memset(r.valueText, 0, sizeof r.valueText);
    r.value = 0;
    if (e.byParType == 248) {
        // A list line is compared with the displayed on-text, while a row is judged by its digital
        // field, where both 0 and 255 count as off.
        const bool on = fromLine ? text == g_OnText : e.digital != 0 && e.digital != 255;
        PutText(r.valueText, on ? "1" : "0");
    } else if (IsReal(e.byParType)) {
        // Asterisks stand for a missing value and travel as text; atof would turn them into 0,
        // which looks like a real measurement.
        if (text.find("*****") != std::string::npos)
            PutText(r.valueText, text);
        else
            r.value = static_cast<float>(std::atof(text.c_str()));
    } else {
        PutText(r.valueText, text);
    }
}

void EnableTextModeButtons(HWND view, BOOL on) {
    EnableWindow(GetDlgItem(view, IDC_DEFAULT_TEXTS), on);
    EnableWindow(GetDlgItem(view, IDC_CUSTOM_TEXTS), on);
}

void FindCurveplot(HWND view) {
    // Window handles fit in 32 bits on 64-bit Windows too, so the view can be named in a message
    // parameter and answered directly.
    const unsigned me = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(view));
    TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, me, MAKELONG(0, kSvcTrend));
}

TrendInfoRecord MakeInfo(const ParamEntry& e) {
    TrendInfoRecord r{};
    PutText(r.head, "255:255");
    r.blockType = static_cast<int16_t>(e.blockType);
    r.blockNo = static_cast<int16_t>(e.blockNo);
    r.parNo = e.parNo;
    r.byParType = e.byParType;
    // The overview's rows name their own unit.
    char adr[8];
    if (g_source.rows)
        std::snprintf(adr, sizeof adr, "%03u:%03u", e.network, e.node);
    else
        std::snprintf(adr, sizeof adr, "%.7s", g_Unit.szSysAdr);
    // The lookup gets a copy through its non-const pointer, so g_Unit cannot be changed by it; the
    // copy's type and szIdCode are used further down.
    NETCNF unit = g_Unit;
    ZRCDES d{};
    if (LookupParamDescription(&unit, &d, adr, r.blockType, r.blockNo, e.parNo, e.iGrp) == 0) {
        PutText(r.szParText, std::string(d.szParText, strnlen(d.szParText, 31)));
        PutText(r.szParDefText, std::string(d.szParDefText, strnlen(d.szParDefText, 31)));
    }
    PutText(r.sysAdr, std::string(adr));
    char gatewayAdr[8];
    // The gateway shares the first three digits of the address: "003:017" leads to "003:125", or
    // to "003:000" for unit types 36 and 37.
    std::snprintf(gatewayAdr, sizeof gatewayAdr, "%.3s:%s", adr, unit.iUSType == 36 || unit.iUSType == 37 ? "000" : "125");
    NETCNF gateway{};
    if (ReadGatewayRow(gatewayAdr, &gateway)) PutText(r.gatewayId, std::string(gateway.szIdCode, strnlen(gateway.szIdCode, 16)));
    PutText(r.idCode, std::string(unit.szIdCode, strnlen(unit.szIdCode, 16)));
    return r;
}

void Notify(HWND view, GlobalStructHandle h, WORD code) {
    // A null handle is dropped here, so callers may pass the result of ZRGlobalAddStructC without
    // testing it.
    if (!g_Trend.curveplot || !h) return;
    PostMsgLong(g_Trend.curveplot, WM_SVC_NOTIFY, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(view)),
                SvcHalves(h, code));
}

}  // namespace

// The struct is copied but the table behind rows stays the caller's and must outlive its use here.
// Switch sources only when no curves exist, since ReleaseTrend resets the marks in the table that
// is current at that moment.
void SetTrendSource(const TrendSource& source) { g_source = source; }

int CountNewTrendCurves(HWND view) {
    int n = 0;
    for (const TrendLine& t : SelectedLines(view)) n += NewCurve(Rows()[t.row]);
    return n;
}

void StartTrend(HWND view) {
    if (g_Trend.connected) {
        // Still looking for the program: its answer sends the curves.
        if (g_Trend.curveplot) SendTrendCurves(view);
        return;
    }
    if (CountNewTrendCurves(view) == 0 && g_Trend.curves == 0) return;
    // Blocks a second launch while the search runs. The failed start, the program's answer and the
    // end of the search each enable the button again.
    EnableWindow(GetDlgItem(view, IDC_TREND), FALSE);
    char program[32] = {};
    GetPrivateProfileString("TaskList", "CURVEPLOT", "CURVEPLOT.EXE", program, sizeof program, TeskIniFile());
    const UINT started = WinExec(program, SW_SHOW);
    Sleep(100);
    if (started < 33) {
        ShowTextMessage(view, 450, MB_OK | MB_ICONERROR);
        EnableWindow(GetDlgItem(view, IDC_TREND), TRUE);
        return;
    }
    EnableTextModeButtons(view, FALSE);
    g_Trend.connected = true;
    // A program just started may not listen yet: the search is repeated until it answers.
    g_Trend.finds = kFindTries;
    // This is the first of 20 broadcasts; the timer sends 19 more, and its twentieth tick gives
    // up, after 20 * 500 = 10000 ms.
    FindCurveplot(view);
    SetTimer(view, kFindTimer, g_TrendFindMs, nullptr);
}

// Adds the newly selected lines to the curves already running, which keep their slots. It also
// runs when nothing is new but curves exist, and then repeats the title and head and brings the
// program to the front.
void SendTrendCurves(HWND view) {
    const std::vector<TrendLine> lines = SelectedLines(view);
    int fresh = 0;
    for (const TrendLine& t : lines) fresh += NewCurve(Rows()[t.row]);
    if (fresh == 0 && g_Trend.curves == 0) {
        EnableTextModeButtons(view, TRUE);
        g_Trend.connected = false;
        return;
    }
    // Only a notice: the loop below still sends as many curves as there are free slots.
    if (g_Trend.curves + fresh > kTrendSlots) ShowTextMessage(view, 441, MB_OK | MB_ICONINFORMATION);
    if (!g_Trend.head) {
        TrendValueRecord head{};
        head.slot = 255;
        g_Trend.head = ZRGlobalAddStructC(&head, sizeof head);
    }
    for (const TrendLine& t : lines) {
        ParamEntry& e = Rows()[t.row];
        if (g_Trend.curves >= kTrendSlots) break;
        if (!NewCurve(e)) continue;
        TrendValueRecord r{};
        PutText(r.name, t.name);
        PutTrendValue(r, e, t.value, true);
        r.slot = static_cast<int16_t>(g_Trend.curves);
        const GlobalStructHandle h = ZRGlobalAddStructC(&r, sizeof r);
        // The row is marked only after its record exists, so a row that fails here still counts as
        // new at the next attempt.
        if (!h) break;
        g_Trend.slots[g_Trend.curves] = h;
        Notify(view, h, kTrendCurve);
        // Puts the slot into the low bits and keeps the high ones: 0x4F with slot 2 becomes 0x42.
        e.trend = static_cast<uint8_t>((e.trend & 0xF0) | g_Trend.curves);
        ++g_Trend.curves;
        const TrendInfoRecord info = MakeInfo(e);
        Notify(view, ZRGlobalAddStructC(&info, sizeof info), kTrendInfo);
    }
    if (g_Trend.curves > 0) {
        char title[64] = {}, unit[64];
        GetWindowText(view, title, sizeof title);
        if (g_source.rows)
            unit[0] = 0;  // the overview's lines each name their unit
        else
            std::snprintf(unit, sizeof unit, "%.7s  %.17s", g_Unit.szSysAdr, g_Unit.szIdCode);
        TrendTitle t{};
        std::snprintf(t.text, sizeof t.text, "%-s - %-s", unit, title);
        Notify(view, ZRGlobalAddStructC(&t, sizeof t), kTrendTitle);
    }
    Notify(view, g_Trend.head, kTrendCurve);
    if (g_Trend.curveplot) SetForegroundWindow(g_Trend.curveplot);
}

void UpdateTrendValue(const ParamEntry& e) {
    const int slot = e.trend & 15;
    if (slot >= kTrendSlots || !g_Trend.slots[slot] || e.byParType == 251) return;
    TrendValueRecord r{};
    // The stored record is read back first so that its name and slot survive; only the value is
    // replaced.
    if (ZRGlobalGetStructC(g_Trend.slots[slot], &r, sizeof r) != 0) return;
    PutTrendValue(r, e, Trimmed(std::string(e.valueText, strnlen(e.valueText, sizeof e.valueText))), false);
    ZRGlobalUpdateStructC(g_Trend.slots[slot], &r, sizeof r);
    Notify(g_source.rows ? g_source.window : g_View.view, g_Trend.slots[slot], kTrendValue);
}

void ReleaseTrend() {
    for (GlobalStructHandle& h : g_Trend.slots) {
        // Slots are filled from 0 without gaps, so the first empty one ends the list.
        if (!h) break;
        ZRGlobalDeleteStructC(h);
        h = 0;
    }
    if (g_Trend.head) ZRGlobalDeleteStructC(g_Trend.head);
    g_Trend.head = 0;
    ParamEntry* rows = Rows();
    for (int i = 0; rows && i < RowCount(); ++i) rows[i].trend = static_cast<uint8_t>(rows[i].trend | 15);
    g_Trend.connected = false;
    g_Trend.curves = 0;
    g_Trend.curveplot = nullptr;
    g_Trend.finds = 0;
    if (g_MainWindow) InvalidateRect(g_MainWindow, nullptr, TRUE);
}

void CloseTrend(HWND view) {
    // The notice needs the head's handle, so it must come before ReleaseTrend clears it.
    if (g_Trend.curveplot && IsWindow(g_Trend.curveplot)) Notify(view, g_Trend.head, kTrendClose);
    if (view) KillTimer(view, kFindTimer);
    ReleaseTrend();
}

bool TrendViewMessage(HWND view, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER && wParam == kFindTimer) {
        // A tick may still be queued after the answer came or the trend was released; it only
        // removes the timer.
        if (g_Trend.curveplot || !g_Trend.connected) {
            KillTimer(view, kFindTimer);
        } else if (--g_Trend.finds <= 0) {
            // The program never answered: the trend stays unconnected.
            KillTimer(view, kFindTimer);
            g_Trend.connected = false;
            EnableTextModeButtons(view, TRUE);
            EnableWindow(GetDlgItem(view, IDC_TREND), TRUE);
            ShowTextMessage(view, 450, MB_OK | MB_ICONERROR);
        } else {
            FindCurveplot(view);
        }
        return true;
    }
    if (msg == WM_SVC_ANSWER && HIWORD(lParam) == kSvcTrend) {
        if (LOWORD(lParam) != 0x8000) {
            g_Trend.curveplot = nullptr;
            return true;
        }
        // Only the first answer to the searches counts.
        if (g_Trend.curveplot || !g_Trend.connected) return true;
        KillTimer(view, kFindTimer);
        g_Trend.curveplot = reinterpret_cast<HWND>(wParam);
        EnableWindow(GetDlgItem(view, IDC_TREND), TRUE);
        SendTrendCurves(view);
        return true;
    }
    // The program closed by itself, so it gets no close notice back; the buttons are restored and
    // the records deleted.
    if (msg == WM_SVC_NOTIFY && HIWORD(lParam) == kTrendClose) {
        EnableTextModeButtons(view, TRUE);
        SetFocus(GetDlgItem(view, IDC_TREND));
        ReleaseTrend();
        return true;
    }
    return false;
}
