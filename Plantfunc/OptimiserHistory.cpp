// The optimiser history: critical cases, charts and export.
#include "OptimiserHistory.h"

#include <commdlg.h>

#include <algorithm>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "BarChart.h"
#include "Optimiser.h"
#include "PeakGraph.h"
#include "ZR32.h"
#include "ZRTexts.h"
#include "zrplatform/profile.h"
#include "zrplatform/tz.h"

namespace {

// Loads the minutes of each case of a function for two periods, shows the critical cases as two
// bar charts in a modal dialog and exports them as semicolon separated text. RunOptimiserHistory
// hands a HistoryDlg to HistoryProc, which loads both periods on opening, lets SelectCriticalCases
// cut them to the same cases and passes each list to DrawHistoryChart. The export reads the rows
// again, so its file holds the full lists and not the cut ones. The table kPeriods ties a slot to
// its texts, controls and length, for charts and export alike.
enum : int { kChart7d = 1158, kChart24h = 1159, kGroup24h = 1161, kGroup7d = 1162, kNumber = 54, kName = 129,
             kExport = 10 };

// Length in minutes is the base for the percentages: 1440 for a day, 10080 for a week.
struct Period {
    uint8_t slot;
    int title, chart, group;
    double minutes;
};
// PeriodOf picks by index, so the 24 hour entry has to stay first; the export also writes its
// blocks in this order.
constexpr Period kPeriods[2] = {{kHistory24h, 421, kChart24h, kGroup24h, 1440.0},
                                {kHistory7d, 422, kChart7d, kGroup7d, 10080.0}};
// A slot other than kHistory24h falls to the 7 day entry, without a check.
const Period& PeriodOf(uint8_t slot) { return slot == kHistory24h ? kPeriods[0] : kPeriods[1]; }

}  // namespace

// Appends the entries of the section's rows in key order. The list is emptied first, so a failed
// read or a section without rows gives false and an empty list.
bool LoadHistoryRows(uint8_t number, uint8_t slot, std::vector<LoadEntry>& out) {
    out.clear();
    McfRow row{};
    short st = ReadMcfRow(number, kSlotSettings, slot, 0, row, DbOpGetGreaterOrEqual);
    // The first read takes the next greater key when the wanted one is absent, so each row is
    // checked to belong to this function and slot before it is used.
    while (st == 0 && row.byMCFNo == number && row.bySlotType == kSlotSettings && row.bySlotNo == slot) {
        for (const LoadEntry& e : RowEntries(row))
            if (e.node < 255 && e.section < 255) out.push_back(e);
        // A first content byte of 19 or less marks the last row, which saves the read beyond it.
        if (row.byContent[0] <= 19) break;
        st = DbRelGetC("MCDEF", 0, &row, sizeof row, DbOpGetNext, 0);
    }
    return !out.empty();
}

// The count serves as a rank, 0 being the largest. Equal values share a rank and leave a gap after
// it: 5, 5, 3 gives 0, 0, 2.
int CountLargerEntries(int i, const std::vector<LoadEntry>& a) {
    if (i < 0 || i >= static_cast<int>(a.size())) return -1;
    int n = 0;
    for (int j = 0; j < static_cast<int>(a.size()); ++j)
        if (j != i && a[static_cast<size_t>(j)].value > a[static_cast<size_t>(i)].value) ++n;
    return n;
}

// Both lists must hold the same case at the same position, because one set of positions is picked
// and applied to both. Lists of different size, or empty ones, are left as they are. Fewer than
// ten cases all survive; from ten on, at most 14 are kept.
void SelectCriticalCases(std::vector<LoadEntry>& a, std::vector<LoadEntry>& b) {
    if (a.size() != b.size() || a.empty()) return;
    const int n = static_cast<int>(a.size());
    // Positions of the ten largest values of each list, largest first. With fewer than ten cases
    // the unused tail stays 0.
    int la[10] = {}, lb[10] = {};
    int na = 0, nb = 0;
    for (int r = 0; r < 10; ++r)
        for (int i = 0; i < n; ++i) {
            // Going through the ranks outside and the positions inside sorts by falling value and
            // puts ties in case order. The limit of ten is needed because one rank can match many
            // tied cases.
            if (CountLargerEntries(i, a) == r && na < 10) la[na++] = i;
            if (CountLargerEntries(i, b) == r && nb < 10) lb[nb++] = i;
        }
    auto minutes = [](const std::vector<LoadEntry>& v, int i) { return v[static_cast<size_t>(i)].value; };
    // Stops at 8 because the body also reads and swaps the place after p.
    for (int p = 0; p < 9; ++p) {
        if (la[p] == lb[p]) continue;
        if (la[p] < lb[p]) {
            if (minutes(a, la[p]) == 0 && minutes(b, lb[p + 1]) != 0) std::swap(la[p], la[p + 1]);
        } else if (minutes(a, la[p]) != 0 && minutes(b, lb[p + 1]) == 0) {
            std::swap(lb[p], lb[p + 1]);
        }
    }
    // Fourteen picks, seven from each list, when there are enough cases; otherwise one pick for
    // each case.
    const int m = n < 10 ? n : 14;
    int merged[14] = {};
    int cursor[2] = {0, 0}, duplicates = 0;
    // Picks alternate, even ones from the first list and odd ones from the second. A case already
    // picked is skipped and counted, and each list goes on from its own cursor.
    for (int k = 0; k < m; ++k) {
        const int* list = (k % 2 == 0) ? la : lb;
        int& c = cursor[k % 2];
        while (c < 10 && std::find(merged, merged + k, list[c]) != merged + k) ++c, ++duplicates;
        if (c < 10) merged[k] = list[c++];
    }
    // Overlap between the lists shortens the result by up to four. Two identical lists 0 to 9 give
    // ten different picks and then run dry; four are trimmed and cases 0 to 9 remain. Two lists
    // with nothing in common keep all 14.
    const int trim = m == 14 ? std::min(duplicates, 4) : 0;
    std::vector<int> kept(merged, merged + (m - trim));
    // Back to case order, so the charts show the cases by position and not by rank. The sort also
    // brings equal positions together, which std::unique needs.
    std::sort(kept.begin(), kept.end());
    // A merge that ran dry leaves position 0 in more than one place: show each case once.
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    std::vector<LoadEntry> na2, nb2;
    for (int i : kept) na2.push_back(a[static_cast<size_t>(i)]), nb2.push_back(b[static_cast<size_t>(i)]);
    a = std::move(na2);
    b = std::move(nb2);
}

// Does nothing when the control has no chart model or the list is empty. Rows and columns of the
// model count from 1, the entries from 0.
void DrawHistoryChart(HWND dialog, HWND chart, const std::vector<LoadEntry>& entries, uint8_t slot) {
    BarChartModel* m = BarChartOf(chart);
    if (!m || entries.empty()) return;
    const Period& p = PeriodOf(slot);
    m->chartType = 1;
    m->SetColumnCount(1);
    m->SetRowCount(static_cast<int>(entries.size()));
    const int r = GetPrivateProfileInt("History", "ColumnR", 0, GetZrcTypeIniPath().c_str());
    const int g = GetPrivateProfileInt("History", "ColumnG", 128, GetZrcTypeIniPath().c_str());
    const int b = GetPrivateProfileInt("History", "ColumnB", 128, GetZrcTypeIniPath().c_str());
    m->SetSeriesColour(1, r, g, b);
    SetDlgItemText(dialog, p.group, (LoadMcfText(420) + ", " + LoadMcfText(p.title)).c_str());
    m->axis[1].title = LoadMcfText(423);
    m->axis[2].title = LoadMcfText(425);
    double top = 0.0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const double hours = entries[i].value / 60.0;
        top = std::max(top, hours);
        m->SetValue(static_cast<int>(i) + 1, 1, hours);
        // Node 7 with section 0 is labelled "007 A".
        m->SetRowLabel(static_cast<int>(i) + 1,
                       mcfreport::Format("%-3.3d %c", entries[i].node, static_cast<char>('A' + entries[i].section)));
    }
    // The first decimal of the largest value is taken off and one hour added, giving a whole
    // number for the axis. With 3.5 hours d is 5 and y is 3.5 + 1 - 0.5 = 4; with no hours at all
    // y is 1, so the axis keeps a length.
    const int d = static_cast<int>(std::trunc(top * 10)) % 10;
    const double y = std::trunc(top + 1 - d / 10.0);
    // The whole axis is replaced, so the title set above is passed in again.
    m->axis[1] = {m->axis[1].title, false, 0.0, y, 5};
    // The same height as a share of the period, rounded: 4 hours are 16.7 percent of a day and
    // give 17, but 2.4 percent of a week and give 2.
    m->axis[2] = {m->axis[2].title, false, 0.0, std::trunc(y * 100 / (p.minutes / 60.0) + 0.5), 5};
    InvalidateRect(chart, nullptr, TRUE);
    InvalidateRect(dialog, nullptr, TRUE);
}

// Only the first three characters of the gateway go into the name: "012:125" and number 5 give
// "012_MCF_5.csv". An empty folder gives the bare name.
std::string HistoryExportName(const std::string& folder, const char* gateway, uint8_t number) {
    std::string dir = folder;
    // The export folder is written with or without its closing separator.
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    return dir + mcfreport::Format("%-3.3s_MCF_%d.csv", gateway, number);
}

// Builds the whole text in memory but reads the history rows itself. The time comes from the
// caller, so the heading does not depend on the clock.
std::string HistoryExportText(uint8_t number, const char* gateway, const std::string& name, const struct tm& now) {
    std::string out = mcfreport::Format("%s '%s'", LoadMcfText(1008).c_str(), name.c_str());
    out += mcfreport::Format("\r\n%s %-3.3s", LoadMcfText(434).c_str(), gateway);
    out += mcfreport::Format(", %s %d", LoadMcfText(435).c_str(), number);
    char date[16], time[16];
    std::strftime(date, sizeof date, "%m/%d/%y", &now);
    std::strftime(time, sizeof time, "%H:%M:%S", &now);
    out += mcfreport::Format(", %s %s\r\n\r\n", date, time);
    for (const Period& p : kPeriods) {
        out += mcfreport::Format("%s\r\n%s;", LoadMcfText(p.title).c_str(), LoadMcfText(400).c_str());
        out += mcfreport::Format("%s;%s;%s;%s;\r\n", LoadMcfText(310).c_str(), LoadMcfText(402).c_str(),
                      LoadMcfText(425).c_str(), LoadMcfText(423).c_str());
        std::vector<LoadEntry> entries;
        // The result is not needed: a period without entries still gets its title and column
        // heading.
        LoadHistoryRows(number, p.slot, entries);
        // Percent comes before hours, as in the heading. 72 minutes in the 24 hour block, for node
        // 7, section 0 and position 0, give "1;007;A;5.0;1.2".
        for (const LoadEntry& e : entries)
            out += mcfreport::Format("%d;%03d;%c;%.1f;%.1f\r\n", e.position + 1, e.node, static_cast<char>('A' + e.section),
                          e.value * 100 / p.minutes, e.value / 60.0);
        out += "\r\n";
    }
    return out;
}

bool ExportHistoryCsv(HWND owner, uint8_t number, const char* gateway, const std::string& name) {
    // Function numbers run from 1 to 105; every one of them can be exported.
    if (number == 0 || number > kMaxFunctions) return false;
    char dir[201] = {};
    GetPrivateProfileString("Install", "EXPDir", "", dir, sizeof dir, TeskIniFile());
    char file[MAX_PATH] = {};
    std::snprintf(file, sizeof file, "%s", HistoryExportName(dir, gateway, number).c_str());
    // The dialog wants its filter parts separated by NUL characters and closed by two. They are
    // written as bars first, since a NUL inside a literal would cut the text off there.
    std::string filter = LoadMcfText(431) + " (*.csv)|*.csv|" + LoadMcfText(432) + " (*.*)|*.*||";
    for (char& c : filter)
        if (c == '|') c = '\0';
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    // The buffer goes in with the proposed path and comes back with the chosen one.
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrDefExt = "csv";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    // Cancelling also ends here, without a message.
    if (!GetSaveFileName(&ofn)) return false;
    const std::string path = file;
    // Binary mode keeps the CR LF pairs as built; text mode would add a second CR on Windows.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        MessageBox(owner, (LoadMcfText(429) + " ('" + path + "')").c_str(), LoadMcfText(128).c_str(), MB_OK);
        return false;
    }
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    const time_t t = std::time(nullptr);
    struct tm now {};
    zrm_localtime(&t, &now);
    const std::string text = HistoryExportText(number, gateway, name, now);
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Closing writes out what is still buffered, so it can fail after a good fwrite. It runs
    // whatever ok says, so the file is never left open.
    const bool closed = std::fclose(f) == 0;
    SetCursor(old);
    if (!ok || !closed) {
        MessageBox(owner, (LoadMcfText(429) + " ('" + path + "')").c_str(), LoadMcfText(128).c_str(), MB_OK);
        return false;
    }
    MessageBox(owner, (LoadMcfText(430) + "\n'" + path + "'").c_str(), LoadMcfText(128).c_str(),
               MB_OK | MB_ICONINFORMATION);
    return true;
}

// ---- the dialog ----

namespace {

// Lives on the stack of RunOptimiserHistory while the dialog runs. The gateway is only pointed to;
// the name is filled in from the header row on opening and used again by the export.
struct HistoryDlg {
    const char* gateway;
    uint8_t number;
    std::string name;
};

INT_PTR CALLBACK HistoryProc(HWND dialog, UINT msg, WPARAM w, LPARAM l) {
    // Null for messages that arrive before WM_INITDIALOG; the test below the opening block turns
    // those away.
    auto* h = reinterpret_cast<HistoryDlg*>(GetWindowLongPtr(dialog, DWLP_USER));
    if (msg == WM_INITDIALOG) {
        h = reinterpret_cast<HistoryDlg*>(l);
        SetWindowLongPtr(dialog, DWLP_USER, l);
        HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
        SetDlgItemInt(dialog, kNumber, h->number, FALSE);
        McfRow header{};
        const short st = ReadMcfRow(h->number, 0, 0, 0, header, DbOpGetEqual);
        SetCursor(old);
        if (st != 0) {
            ReportDbError("MCDEF", st);
            return TRUE;
        }
        h->name = HeaderName(header);
        SetDlgItemText(dialog, kName, h->name.c_str());
        std::vector<LoadEntry> day, week;
        const bool any24 = LoadHistoryRows(h->number, kHistory24h, day);
        const bool any7 = LoadHistoryRows(h->number, kHistory7d, week);
        // Both periods are needed, because the selection compares them. If one is empty the dialog
        // closes with a message.
        if (any24 && any7) {
            SelectCriticalCases(day, week);
            DrawHistoryChart(dialog, GetDlgItem(dialog, kChart24h), day, kHistory24h);
            DrawHistoryChart(dialog, GetDlgItem(dialog, kChart7d), week, kHistory7d);
        } else {
            MessageBox(dialog, ("'" + h->name + "': " + LoadMcfText(426)).c_str(), LoadMcfText(128).c_str(), MB_OK);
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        ZRShowDlgTxtTaskName("PLANTFUN", IDD_OPTIMISER_HISTORY, dialog);
        return TRUE;
    }
    if (!h || msg != WM_COMMAND || HIWORD(w) != BN_CLICKED) return FALSE;
    if (LOWORD(w) == kExport) ExportHistoryCsv(dialog, h->number, h->gateway, h->name);
    else if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) EndDialog(dialog, LOWORD(w));
    return TRUE;
}

}  // namespace

// Returns the button that closed the dialog, or -1 for function number 0 or when the dialog could
// not be created.
int RunOptimiserHistory(HWND owner, const char* gateway, uint8_t number) {
    if (number == 0) return -1;
    // Has to come first: the template contains controls of this class, and a dialog with an
    // unregistered class is not created.
    RegisterBarChartClass();
    HistoryDlg h{gateway ? gateway : "999:125", number, {}};
    return static_cast<int>(DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_OPTIMISER_HISTORY), owner, HistoryProc,
                                           reinterpret_cast<LPARAM>(&h)));
}

void AddOptimiserHistoryResources(zrm::Resources& r) {
    constexpr DWORD kDialog = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    r.dialogs.push_back({IDD_OPTIMISER_HISTORY, "Po Optimizer History", kDialog, 0, 0, 0, 440, 300, {
        {kNumber, "STATIC", "", SS_LEFT, 0, 8, 8, 20, 10},
        {kName, "EDIT", "", ES_READONLY | WS_BORDER, 0, 32, 6, 90, 12},
        {kGroup24h, "BUTTON", "", BS_GROUPBOX, 0, 4, 24, 432, 124},
        {kChart24h, kBarChartClass, "", WS_VISIBLE, 0, 10, 36, 420, 106},
        {kGroup7d, "BUTTON", "", BS_GROUPBOX, 0, 4, 150, 432, 124},
        {kChart7d, kBarChartClass, "", WS_VISIBLE, 0, 10, 162, 420, 106},
        {kExport, "BUTTON", "Export", BS_PUSHBUTTON | WS_TABSTOP, 0, 150, 280, 60, 14},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 230, 280, 60, 14},
    }});
    // The dialog and export also use texts 128, 310, 400, 402 and 1008, which are not in this list
    // and must be registered separately.
    const std::pair<UINT, const char*> strings[] = {
        {420, "Critical case"}, {421, "24 Hour period"}, {422, "7 day period"}, {423, "Hours of selection"},
        {425, "Hours in %"}, {426, "There are no historical data available"},
        {429, "Output file could not be created"}, {430, "Po optimizer was exported to data file"},
        {431, "Excel comma separated files"}, {432, "All files"}, {434, "Net address"}, {435, "MCF number"},
    };
    for (const auto& [id, text] : strings) r.strings.emplace(id, text);
}
