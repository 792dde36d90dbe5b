// The peak shaving graph and its export.
#include "PeakGraph.h"

#include <commdlg.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "BarChart.h"
#include "FixedText.h"
#include "NETCNF.h"
#include "ZR32.h"
#include "ZRTexts.h"
#include "zrplatform/profile.h"
#include "zrplatform/tz.h"

namespace {

enum : int { kChart = 1120, kExport = 1121, kSwatch1 = 1123, kLegend1 = 1124, kSwatch2 = 1125, kLegend2 = 1126 };

std::string Value(float v, char decimal) {
    std::string t = mcfreport::Format("%.1f", v);
    for (char& c : t)
        if (c == '.') c = decimal;
    return t;
}

struct Series {
    int text;
    int red, green, blue;
};
struct ModeLook {
    Series one, two;
    int axisTitle, caption;
};
const ModeLook& LookOf(int mode) {
    static const ModeLook consumption{{358, 255, 255, 0}, {357, 0, 0, 255}, 354, 360};
    static const ModeLook load{{355, 0, 255, 0}, {356, 255, 0, 0}, 353, 361};
    return mode == kGraphLoad ? load : consumption;
}

}  // namespace

bool ReadGraphTables(uint8_t number, int mode, GraphPair pairs[13]) {
    McfRow row{};
    const short st = ReadMcfRow(number, kSlotSettings, mode == kGraphLoad ? 4 : 3, 0, row, DbOpGetEqual);
    if (st == 4 || st == 9) {
        McfMessageBox(359, MB_OK | MB_ICONERROR);
        return false;
    }
    if (st != 0) {
        ReportDbError("MCDEF", st);
        return false;
    }
    float low[13], high[13];
    std::memcpy(low, row.byContent, sizeof low);        // row offset 6
    std::memcpy(high, row.byContent + 52, sizeof high);  // row offset 58
    for (int i = 0; i < 13; ++i)
        pairs[i] = mode == kGraphLoad ? GraphPair{low[i], high[i]} : GraphPair{high[i], low[i]};
    return true;
}

std::string GatewayIdCode(const char* gateway) {
    NETCNF unit{};
    const short st = ReadGatewayUnit(gateway, unit);
    if (st == 0) return zrfixed::Text(unit.szIdCode);
    if (st != 4 && st != 9) ReportDbError("NETCNF", st);
    return {};
}

int LastDayOfMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2) {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    return kDays[(month - 1) % 12];
}

std::string PeakGraphExportBody(const PeakGraphExport& e, const struct tm& now) {
    const std::string sep(1, e.list);
    std::string typeName;
    GetMcfTypeName(4, typeName);
    std::string out = typeName + "\r\n\r\n";
    for (int t = 1100; t <= 1112; ++t) out += LoadMcfText(t) + sep;
    out += "\r\n";
    const int columnText[4] = {358, 357, 355, 356};
    const char* s = sep.c_str();
    for (int n = 1; n <= 4; ++n) {
        const std::string c = LoadMcfText(columnText[n - 1]);
        out += mcfreport::Format("[%02d] %-s %03d%s%-s%s%-s%s%-17s%s%-17s%s%-20s%s%-20s%s%u%s%u%s%u%s%u%s%u%s%u\r\n", n,
                      e.functionName.c_str(), e.number, s, e.gateway.c_str(), s, e.gateway.c_str(), s,
                      e.idCode.c_str(), s, e.idCode.c_str(), s, c.c_str(), s, c.c_str(), s, unsigned(e.number), s, 9u,
                      s, 0u, s, 0u, s, unsigned(n), s, 250u);
    }
    out += "\r\n";
    out += LoadMcfText(286) + mcfreport::Format("%s[01]%s[02]%s[03]%s[04]%s\r\n", s, s, s, s, s);
    int m = now.tm_mon, year = now.tm_year + 1900 - 1;
    for (int line = 0; line < 12; ++line) {
        out += mcfreport::Format("%d-%02d-%02d 00:00:00%s%s%s%s%s%s%s%s%s\r\n", year, m + 1, LastDayOfMonth(year, m + 1), s,
                      Value(e.consumption[m].first, e.decimal).c_str(), s,
                      Value(e.consumption[m].second, e.decimal).c_str(), s, Value(e.load[m].first, e.decimal).c_str(),
                      s, Value(e.load[m].second, e.decimal).c_str(), s);
        if (++m == 12) m = 0, ++year;
    }
    out += "\r\n";
    return out;
}

std::string PeakGraphExportHeader(const std::string& body) {
    uint32_t sum = 0;
    for (unsigned char c : body) sum += c;
    return mcfreport::Format("%02u %011ld", 21u, static_cast<long>(static_cast<int32_t>(sum)));
}

std::string PeakGraphFileName(const struct tm& now) {
    return mcfreport::Format("MC%02d%02d01.csv", now.tm_year % 100, now.tm_mon + 1);
}

bool WritePeakGraphFile(HWND owner, const std::string& path, const std::string& body) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        MessageBeep(MB_ICONEXCLAMATION);
        MessageBox(owner, (LoadMcfText(204) + " " + path).c_str(), LoadMcfText(128).c_str(),
                   MB_OK | MB_ICONWARNING | MB_TOPMOST);
        return false;
    }
    bool ok = std::fputs("xx xxxxxxxxxxx\r\n", f) >= 0;
    ok = ok && std::fwrite(body.data(), 1, body.size(), f) == body.size();
    // The header goes in only once everything after it was written.
    ok = ok && std::fseek(f, 0, SEEK_SET) == 0 && std::fputs(PeakGraphExportHeader(body).c_str(), f) >= 0;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        MessageBeep(MB_ICONERROR);
        MessageBox(owner, (LoadMcfText(204) + " " + path).c_str(), LoadMcfText(128).c_str(), MB_OK | MB_ICONERROR);
    }
    return ok;
}

bool ExportGraphCsv(HWND owner, const char* gateway, uint8_t number, const std::string& name) {
    char list[4] = {}, decimal[4] = {};
    GetProfileString("intl", "sList", ",", list, sizeof list);
    GetProfileString("intl", "sDecimal", ".", decimal, sizeof decimal);
    if (!list[0]) list[0] = ',';
    if (!decimal[0]) decimal[0] = '.';
    if (list[0] == decimal[0]) {
        MessageBeep(MB_ICONEXCLAMATION);
        MessageBox(owner, (LoadMcfText(283) + " " + LoadMcfText(284)).c_str(), LoadMcfText(128).c_str(),
                   MB_OK | MB_ICONWARNING);
        return false;
    }
    // The local date of the process's own zone: the export leaves the zone alone.
    const time_t t = std::time(nullptr);
    struct tm now {};
    zrm_localtime(&t, &now);
    char dir[261] = {};
    GetPrivateProfileString("Install", "EXPDir", "", dir, sizeof dir, TeskIniFile());
    std::string filter = LoadMcfText(287) + " (*.csv)|*.csv||";
    for (char& c : filter)
        if (c == '|') c = '\0';
    const std::string title = LoadMcfText(285);
    // The chosen path is used whole, dots in folder names and all.
    std::string path = PeakGraphFileName(now);
    if (!RunFileDialog(owner, false, "csv", path, OFN_OVERWRITEPROMPT, filter.c_str(), dir, title.c_str())) return false;
    PeakGraphExport e;
    if (!ReadGraphTables(number, kGraphConsumption, e.consumption) || !ReadGraphTables(number, kGraphLoad, e.load))
        return false;
    e.functionName = name;
    e.number = number;
    e.gateway = gateway;
    e.idCode = GatewayIdCode(gateway);
    e.list = list[0];
    e.decimal = decimal[0];
    return WritePeakGraphFile(owner, path, PeakGraphExportBody(e, now));
}

// ---- the dialog ----

namespace {

struct GraphDlg {
    const char* gateway;
    uint8_t number, type;
    std::string name;
    int mode;
    HBRUSH brushes[4] = {};  // red, green, blue, yellow
    HBRUSH seriesBrush[2] = {};
};

HBRUSH BrushOf(GraphDlg& g, const Series& s) {
    if (s.red && s.green) return g.brushes[3];
    if (s.red) return g.brushes[0];
    if (s.green) return g.brushes[1];
    return g.brushes[2];
}

INT_PTR CALLBACK GraphProc(HWND dialog, UINT msg, WPARAM w, LPARAM l) {
    auto* g = reinterpret_cast<GraphDlg*>(GetWindowLongPtr(dialog, DWLP_USER));
    switch (msg) {
        case WM_INITDIALOG: {
            g = reinterpret_cast<GraphDlg*>(l);
            SetWindowLongPtr(dialog, DWLP_USER, l);
            g->brushes[0] = CreateSolidBrush(RGB(255, 0, 0));
            g->brushes[1] = CreateSolidBrush(RGB(0, 255, 0));
            g->brushes[2] = CreateSolidBrush(RGB(0, 0, 255));
            g->brushes[3] = CreateSolidBrush(RGB(255, 255, 0));
            const ModeLook& look = LookOf(g->mode);
            g->seriesBrush[0] = BrushOf(*g, look.one);
            g->seriesBrush[1] = BrushOf(*g, look.two);
            BarChartModel* chart = BarChartOf(GetDlgItem(dialog, kChart));
            ZRShowDlgTxtTaskName("PLANTFUN", IDD_PEAKGRAPH, dialog);
            std::string typeName;
            GetMcfTypeName(g->type, typeName);
            SetWindowText(dialog,
                          (LoadMcfText(129) + " - " + typeName + ", " + LoadMcfText(look.caption)).c_str());
            SetDlgItemText(dialog, kLegend1, LoadMcfText(look.one.text).c_str());
            SetDlgItemText(dialog, kLegend2, LoadMcfText(look.two.text).c_str());
            if (chart) {
                chart->chartType = 1;
                chart->SetColumnCount(2);
                chart->SetRowCount(13);
                chart->SetSeriesColour(1, look.one.red, look.one.green, look.one.blue);
                chart->SetSeriesColour(2, look.two.red, look.two.green, look.two.blue);
                for (int r = 1; r <= 13; ++r) chart->SetRowLabel(r, LoadMcfText(339 + r));
                chart->axis[1].title = LoadMcfText(look.axisTitle);
            }
            GraphPair pairs[13];
            if (!ReadGraphTables(g->number, g->mode, pairs)) {
                EndDialog(dialog, -1);
                return TRUE;
            }
            for (int k = 0; k < 26 && chart; ++k)
                chart->SetValue(k / 2 + 1, k % 2 + 1, k % 2 == 0 ? pairs[k / 2].first : pairs[k / 2].second);
            return TRUE;
        }
        case WM_DRAWITEM: {
            // The swatches draw themselves with their series' brush.
            const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
            if (!g || (di->CtlID != kSwatch1 && di->CtlID != kSwatch2)) return FALSE;
            FillRect(di->hDC, &di->rcItem, g->seriesBrush[di->CtlID == kSwatch1 ? 0 : 1]);
            return TRUE;
        }
        case WM_CTLCOLORSTATIC:
            if (g && reinterpret_cast<HWND>(l) == GetDlgItem(dialog, kSwatch1))
                return reinterpret_cast<INT_PTR>(g->seriesBrush[0]);
            if (g && reinterpret_cast<HWND>(l) == GetDlgItem(dialog, kSwatch2))
                return reinterpret_cast<INT_PTR>(g->seriesBrush[1]);
            return FALSE;
        case WM_DESTROY:
            if (g)
                for (HBRUSH& b : g->brushes) DeleteObject(b), b = nullptr;
            return FALSE;
        case WM_COMMAND:
            if (!g || HIWORD(w) != BN_CLICKED) return FALSE;
            if (LOWORD(w) == kExport) ExportGraphCsv(dialog, g->gateway, g->number, g->name);
            else if (LOWORD(w) == IDCANCEL || LOWORD(w) == IDOK) EndDialog(dialog, IDCANCEL);
            return TRUE;
    }
    return FALSE;
}

}  // namespace

int RunPeakShavingGraph(HWND owner, const char* gateway, uint8_t number, uint8_t type, const std::string& name,
                        int mode) {
    RegisterBarChartClass();
    GraphDlg g{gateway, number, type, name, mode};
    return static_cast<int>(
        DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_PEAKGRAPH), owner, GraphProc, reinterpret_cast<LPARAM>(&g)));
}

void AddPeakGraphResources(zrm::Resources& r) {
    constexpr DWORD kDialog = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    r.dialogs.push_back({IDD_PEAKGRAPH, "", kDialog, 0, 0, 0, 400, 250, {
        {kChart, kBarChartClass, "", WS_VISIBLE, 0, 6, 6, 388, 200},
        {kSwatch1, "STATIC", "", SS_OWNERDRAW, 0, 10, 214, 12, 10},
        {kLegend1, "STATIC", "", SS_LEFT, 0, 26, 214, 80, 10},
        {kSwatch2, "STATIC", "", SS_OWNERDRAW, 0, 120, 214, 12, 10},
        {kLegend2, "STATIC", "", SS_LEFT, 0, 136, 214, 80, 10},
        {kExport, "BUTTON", "&Export...", BS_PUSHBUTTON | WS_TABSTOP, 0, 250, 230, 60, 14},
        {IDCANCEL, "BUTTON", "&Close", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 320, 230, 60, 14},
    }});
    const std::pair<UINT, const char*> strings[] = {
        {283, "The list and decimal separators specified by the system are identical."},
        {284, "Replace the list or decimal separator."}, {285, "Save curve data"}, {286, "Date/Time"},
        {287, "Curve files"}, {340, "Jan."}, {341, "Feb."}, {342, "Mar."}, {343, "Apr."}, {344, "May"},
        {345, "Jun."}, {346, "Jul."}, {347, "Aug."}, {348, "Sep."}, {349, "Oct."}, {350, "Nov."}, {351, "Dec."},
        {352, "Cur. month"}, {353, "kW"}, {354, "kWh"}, {355, "Normal load"}, {356, "Peak load"},
        {357, "Low tariff"}, {358, "Normal tariff"}, {359, "Graph data not found"}, {360, "Consumption"},
        {361, "Load"}, {1100, "Log name"}, {1101, "ZRA system addr."}, {1102, "ZRC system addr."},
        {1103, "ZRA ID code"}, {1104, "ZRC ID code"}, {1105, "Default text"}, {1106, "Custom text"},
        {1107, "Log no."}, {1108, "Log type"}, {1109, "Block type"}, {1110, "Block no."}, {1111, "Par. no."},
        {1112, "Par. type"},
    };
    for (const auto& [id, text] : strings) r.strings.emplace(id, text);
}
