// The samples of the open graph printed as a table on the curve printer:
// one line per sample time, one column per curve, in column groups.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "CommonHelpers.h"
#include "CurveData.h"
#include "Frame.h"
#include "GraphPaint.h"
#include "GraphView.h"
#include "LogLoader.h"
#include "Period.h"
#include "Printing.h"
#include "Settings.h"
#include "ZR32.h"
#include "ZRTBRUG.h"

void LinkHistviewResources();

namespace {

uint16_t g_page = 0;

std::string Txt(int id, int size = 64) {
    std::string s(static_cast<size_t>(size) + 1, '\0');
    LoadTextString(g_MainWindow, nullptr, id, s.data(), size + 1);
    s.resize(std::strlen(s.c_str()));
    return s;
}

std::string TimeText(int64_t t) {
    struct tm b {};
    BreakDownSeconds(t, &b);
    char text[40];
    std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d", b.tm_year + 1900, b.tm_mon + 1, b.tm_mday, b.tm_hour,
                  b.tm_min, b.tm_sec);
    return text;
}

struct TableOut {
    int fontWeight;
    bool cancelled = false;
    HFONT font = nullptr;
    void SelectFont() {
        HDC dc = Prnt000GetDC();
        if (!dc) return;
        HFONT old = SelectTableFont(dc, 8, fontWeight, FIXED_PITCH, g_DefaultFontFace);
        if (font) DeleteObject(old);
        font = static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT));
    }
    // 1 a new page was started, 2 cancelled.
    int Line(const std::string& text) {
        const int r = Prnt000PrintLine(text.c_str(), static_cast<int>(text.size()));
        if (r == 2 || g_PrintCancelled) cancelled = true;
        return r;
    }
};

void HeaderBlock(TableOut& out, const GraphData* g, int first, int last, int64_t from, int64_t to, bool legend) {
    char line[512];
    out.Line(Txt(1010));
    ZRTBRUG user{};
    char key[9] = {};
    DbGetC("ZRTBRUG", 0, key, sizeof key, &user, sizeof user, DbOpGetFirst, 0);
    time_t now = time(nullptr);
    struct tm n {};
    localtime_r(&now, &n);
    char y[16], mo[16], d[16], h[16], mi[16];
    std::snprintf(y, sizeof y, "%04d", n.tm_year + 1900);
    std::snprintf(mo, sizeof mo, "%02d", n.tm_mon + 1);
    std::snprintf(d, sizeof d, "%02d", n.tm_mday);
    std::snprintf(h, sizeof h, "%02d", n.tm_hour);
    std::snprintf(mi, sizeof mi, "%02d", n.tm_min);
    std::snprintf(line, sizeof line, "   %20.20s     %6.8s    %4s.%2s.%2s  %2s:%2s           %-8s %u", user.szBrugNavn,
                  user.szBrugInit, y, mo, d, h, mi, Txt(1011).c_str(), static_cast<unsigned>(++g_page));
    out.Line(line);
    struct tm a {}, b {};
    BreakDownSeconds(from, &a);
    BreakDownSeconds(to, &b);
    std::snprintf(line, sizeof line, "%s:  %02i-%02i-%02i %02i:%02i:00 -> %02i-%02i-%02i %02i:%02i:00", Txt(80, 16).c_str(),
                  a.tm_year + 1900, a.tm_mon + 1, a.tm_mday, a.tm_hour, a.tm_min, b.tm_year + 1900, b.tm_mon + 1,
                  b.tm_mday, b.tm_hour, b.tm_min);
    out.Line(line);
    out.Line(std::string(g->szTitle, strnlen(g->szTitle, sizeof g->szTitle)));
    out.Line("");
    if (legend)
        for (int c = first; c <= last; ++c) {
            const CurveInfo& i = g->Curve[c];
            if (!i.szAddress[0]) continue;
            std::snprintf(line, sizeof line, "[%02d] %-s %-17s %-20s %-20s", c + 1, i.szAddress, i.szUnitName, i.szParText,
                          i.szParDefText);
            out.Line(line);
        }
    std::string header;
    std::snprintf(line, sizeof line, " %9s/%-8s", "Date", "Time");
    header = line;
    for (int c = first; c <= last; ++c) {
        if (g->Curve[c].szAddress[0]) {
            std::snprintf(line, sizeof line, "      [%02d]", c + 1);
            header += line;
        } else {
            header += std::string(10, ' ');
        }
    }
    out.Line(header);
}

void PrintGroup(TableOut& out, const GraphData* g, const std::vector<SampleRow>& rows, int first, int last, int64_t from,
                int64_t to) {
    int index[MAX_CURVES] = {};
    bool headed = false;
    for (;;) {
        if (out.cancelled) return;
        int64_t t = INT64_MAX;
        for (int c = first; c <= last; ++c) {
            const int n = g->Curve[c].wCount < MAX_SAMPLES ? g->Curve[c].wCount : MAX_SAMPLES;
            // Samples before the period are passed over.
            while (index[c] < n && index[c] < static_cast<int>(rows.size()) && rows[index[c]].tTime[c] < from) ++index[c];
            if (index[c] < n && index[c] < static_cast<int>(rows.size())) {
                const int64_t s = rows[index[c]].tTime[c];
                if (s <= to && s < t) t = s;
            }
        }
        if (t == INT64_MAX) return;
        std::string line = TimeText(t);
        bool any = false;
        for (int c = first; c <= last; ++c) {
            char cell[32] = "";
            const int n = g->Curve[c].wCount;
            if (index[c] < n && index[c] < static_cast<int>(rows.size()) && rows[index[c]].tTime[c] == t) {
                const float v = rows[index[c]].flValue[c];
                if (std::isnan(v) || v > 1e7f || v < -1e7f) std::snprintf(cell, sizeof cell, "********");
                else std::snprintf(cell, sizeof cell, "%8.1f", static_cast<double>(v - g->Curve[c].flOffset));
                ++index[c];
                any = true;
            }
            char col[40];
            std::snprintf(col, sizeof col, " %9s", cell);
            line += col;
        }
        if (!any) continue;
        if (!headed) {
            HeaderBlock(out, g, first, last, from, to, true);
            headed = true;
        }
        if (out.Line(line) == 1) {
            out.SelectFont();
            HeaderBlock(out, g, first, last, from, to, false);
        }
    }
}

}  // namespace

void PrintGraphTable(HWND window, const GraphData* g, int64_t from, int64_t to) {
    if (!g) return;
    const std::vector<SampleRow>* rows = SampleBlocks::Lock(g->hSamples);
    const int option = HistviewInt("PrintOption", 0);
    g_page = 0;
    EnableWindow(g_MainWindow, FALSE);
    LinkHistviewResources();
    g_PrintProgressDialog =
        CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_PRINTPROGRESS), g_MainWindow, PrintProgressDlgProc, 0);
    const int opened = Prnt000OpenPrinter(9, TeskIniFile());
    if (opened == 0 || opened == 1) {
        TableOut out{option == 0 ? 700 : 400};
        if (Prnt000StartDoc(Txt(901, 31).c_str()) != 0) g_PrintCancelled = true;
        out.SelectFont();
        const int c = static_cast<int>((LOWORD(Prnt000GetPageChars()) - 20) / 9);
        const int size = c >= 12 ? 12 : c < 1 ? 1 : c;
        for (int first = 0; first < MAX_CURVES && rows && !g_PrintCancelled && !out.cancelled; first += size)
            PrintGroup(out, g, *rows, first, first + size - 1 < MAX_CURVES ? first + size - 1 : MAX_CURVES - 1, from, to);
        Prnt000EndDoc();
        Prnt000ClosePrinter();
    } else if (opened == 2) {
        Prnt000ClosePrinter();
    } else {
        ShowTextMessageCaption(window, 909, 575, MB_OK | MB_ICONEXCLAMATION);
    }
    EnableWindow(g_MainWindow, TRUE);
    if (g_PrintProgressDialog) DestroyWindow(g_PrintProgressDialog);
    g_PrintProgressDialog = nullptr;
}
