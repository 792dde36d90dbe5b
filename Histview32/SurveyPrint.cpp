// The survey print run: per unit one job of information pages (title,
// parameters, minimum, average, maximum) and graph pages (N graphs a page).
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CommonHelpers.h"
#include "Frame.h"
#include "GraphPaint.h"
#include "GraphView.h"
#include "LogLoader.h"
#include "Period.h"
#include "Printing.h"
#include "Settings.h"
#include "Survey.h"

namespace {

// The information page's top: header, period line and two lines of room.
void PageTop(HDC dc, int64_t from, int64_t to, int* pageNo) {
    ResetPrintLine(dc);
    PrintPageHeader(dc, LeftMargin, TopMargin, GetDeviceCaps(dc, HORZRES), pageNo);
    PrintPeriodLine(dc, LeftMargin, TopMargin + GetPrintLineHeight(dc), from, to, SurveyPeriodCode());
    // The header and the period line were drawn at fixed heights without moving the cursor, so
    // their two lines are added here.
    AdvancePrintLines(dc, 2);
}

// Repeats the header and period line whenever a block runs on to a new page.
void BreakIfFull(HDC dc, HFONT* font, int64_t from, int64_t to, int* pageNo) {
    if (NewPageIfFull(dc, font)) PageTop(dc, from, to, pageNo);
}

// The curves of one log, loaded for the period; null when nothing could be had.
GraphData* LoadLog(HWND dialog, int64_t from, int64_t to) {
    GraphData* g = CreateGraphData();
    if (!g) return nullptr;
    // The loaders get pointers to copies, so the run's own period is the same for the next log.
    int64_t a = from, b = to;
    if (GetTableKind(g_DbSelect) == 0) LoadFirstGenCurves(dialog, g, 0, &a, &b);
    else LoadSecondGenCurves(dialog, g, 0, &a, &b);
    // Returned even when the load brought no curves; null means that the graph data could not be
    // created. Callers test HasCurveData and have to free the result either way.
    return g;
}

// The progress of one unit's print job. infoIndex and graphIndex walk the same lines, the
// information pages first and the graph pages after them; page counts on through both kinds, and
// blocks and graphs count over the whole unit to decide where a page ends.
struct UnitRun {
    HWND dialog = nullptr;
    HDC dc = nullptr;
    int64_t from = 0, to = 0;
    int n = 10;
    int page = 0;
    int infoIndex = 0, graphIndex = 0, blocks = 0, graphs = 0;
    // The slot's number on the current page, and the device height of its lower edge.
    int slot = 0, y = 0;
    std::vector<std::string> lines;
    // Runs parallel to lines and holds each line's index into g_SurveyItems, or -1 for the text
    // line.
    std::vector<int> itemOf;
    std::string unitLine;
    bool firstGen = true;

    // The curves of log i into the curve selection (or the system-manager list).
    void Select(int i) {
        // Cleared before the index is checked, so a line without a valid item leaves an empty
        // selection and not the curves of the log before.
        ClearCurveSelection();
        if (firstGen) {
            SelectFirstGenLogCurves(dialog, lines[i].c_str(), (unitLine.substr(0, 3) + ":000").c_str());
        } else if (itemOf[i] >= 0 && itemOf[i] < static_cast<int>(g_SurveyItems.size())) {
            const SurveyLogItem& it = g_SurveyItems[itemOf[i]];
            SelectSecondGenLogCurves(dialog, lines[i].c_str(), it.uVirAddr, it);
        }
    }
    bool Manager() const { return !firstGen && g_DbSelect == 2; }
    // The system-manager list's groups of 13 (at least one, empty entries beyond the list).
    int Groups() const { return g_ManagerCurveCount <= 0 ? 1 : (g_ManagerCurveCount + 12) / 13; }
    // Copies group k of 13 into the selection and carries the title over the clearing. With 40
    // curves there are (40 + 12) / 13 = 4 groups; the last begins at entry 39 and takes that one,
    // as the second limit stops the copy at 40.
    void TakeGroup(int k) {
        const std::string title = g_SelectionTitle;
        ClearCurveSelection();
        std::snprintf(g_SelectionTitle, sizeof g_SelectionTitle, "%s", title.c_str());
        for (int j = 0; j < 13 && k * 13 + j < 40; ++j) g_CurveSelection[j] = g_ManagerCurves[k * 13 + j];
    }

    // Prints information blocks from infoIndex on, until the page has its share or the logs run
    // out. The kept font is passed by address, because a block that overflows the page replaces
    // it.
    void InfoPage() {
        StartPage(dc);
        HFONT kept = CreatePrintFont(dc, 8, 700, FIXED_PITCH, g_DefaultFontFace);
        PageTop(dc, from, to, &page);
        const int L = static_cast<int>(lines.size());
        while (infoIndex < L && !g_PrintCancelled) {
            const int i = infoIndex++;
            Select(i);
            if (Manager()) {
                const std::string title = g_SelectionTitle;
                for (int k = 0; k < Groups(); ++k) {
                    std::snprintf(g_SelectionTitle, sizeof g_SelectionTitle, "%s", title.c_str());
                    TakeGroup(k);
                    if (GraphData* g = LoadLog(dialog, from, to)) {
                        if (HasCurveData(g)) {
                            PrintSurveyInfo(dc, &kept, g, from, to, &page);
                            ++blocks;
                        }
                        FreeGraphData(g);
                    }
                }
                g_ManagerCurveCount = 0;
            } else if (GraphData* g = LoadLog(dialog, from, to)) {
                if (HasCurveData(g)) {
                    PrintSurveyInfo(dc, &kept, g, from, to, &page);
                    ++blocks;
                }
                FreeGraphData(g);
            }
            // The count runs over the whole unit, so with n = 10 the page ends at the 10th and
            // 20th block. The test is made once per log, after all its groups.
            if (blocks % n == 0 || i == L - 1) break;
        }
        DeleteObject(SelectObject(dc, kept));
        EndPage(dc);
    }

    // One graph into the next slot of the page. A graph with data is handed
    // to its graph window, which frees it when it is closed: true then.
    bool Slot(GraphData* g, int H, int last) {
        // The first slot leaves three top margins above itself for the page header, period line
        // and title; later slots are set H - TopMargin lower. With H = 850 and TopMargin = 100 the
        // lower edges are at 1150, 1900 and 2650.
        y = (slot == 0 ? 0 : y) + (slot == 0 ? H + 3 * TopMargin : H - TopMargin);
        // Flag 2 asks for the page header on the first graph of a page, flag 1 marks the last
        // graph of the page or unit. With n = 4, graphs 0 and 4 get flag 2, and 3 and 7 get flag
        // 1.
        int flags = graphs % n == 0 ? 2 : 0;
        if (last || graphs % n == n - 1) flags |= 1;
        HWND window = nullptr;
        uint32_t handle = 0;
        if (g && HasCurveData(g)) {
            handle = RegisterGraphBlock(g);
            window = CreateGraphWindow(g, LOAD_DRAWABLE, SW_HIDE);
            if (window) ShowGraphBlock(window, handle);
        }
        // PrintSurveyGraph changes the mapping mode, extents and origin; without the restore, the
        // next slot and the page's text would be drawn in its coordinates.
        const int saved = SaveDC(dc);
        if (g && HasCurveData(g)) PrintSurveyGraph(window, dc, g, 1, flags, H, y, &page);
        RestoreDC(dc, saved);
        // The window made for this graph goes again at once.
        if (window && g_MainWindow) SendMessage(g_MainWindow, WM_COMMAND, IDC_GV_CANCEL, 0);
        if (handle) FreeGraphBlock(handle);
        ++slot;
        return handle != 0;
    }

    void GraphPage(int H) {
        StartPage(dc);
        HFONT kept = CreatePrintFont(dc, 8, 700, FIXED_PITCH, g_DefaultFontFace);
        // Restarts the vertical positions, since Slot adds to the previous y for every slot but
        // the first.
        slot = 0;
        const int L = static_cast<int>(lines.size());
        while (graphIndex < L && !g_PrintCancelled) {
            const int i = graphIndex++;
            Select(i);
            const bool lastLog = i == L - 1;
            if (Manager()) {
                const std::string title = g_SelectionTitle;
                const int groups = Groups();
                for (int k = 0; k < groups; ++k) {
                    std::snprintf(g_SelectionTitle, sizeof g_SelectionTitle, "%s", title.c_str());
                    TakeGroup(k);
                    GraphData* g = LoadLog(dialog, from, to);
                    // A false return means that the graph was not handed over, so it is freed
                    // here. The last-graph flag waits for the last group of the last log.
                    if (!Slot(g, H, lastLog && k == groups - 1) && g) FreeGraphData(g);
                    ++graphs;
                }
                g_ManagerCurveCount = 0;
            } else {
                GraphData* g = LoadLog(dialog, from, to);
                // Asked before the call, because Slot may already have had the graph freed when it
                // returns.
                const bool data = g && HasCurveData(g);
                if (!Slot(g, H, lastLog) && g) FreeGraphData(g);
                if (data) ++graphs;
            }
            if (graphs % n == 0 || lastLog) break;
        }
        DeleteObject(SelectObject(dc, kept));
        EndPage(dc);
    }
};

}  // namespace

// Looks at curve numbers, not samples: a curve that is defined but empty in the period still
// counts as data.
int HasCurveData(const GraphData* g) {
    if (!g) return 0;
    for (const CurveInfo& c : g->Curve)
        if (c.wCurveNo != 0) return 1;
    return 0;
}

void PrintSurveyInfo(HDC dc, HFONT* font, GraphData* g, int64_t from, int64_t to, int* pageNo) {
    const std::string reduced = "[**]=" + SurveyText(950, 20);
    // Checked before the title, so that a block does not begin below the bottom margin.
    BreakIfFull(dc, font, from, to, pageNo);
    SetTextColor(dc, CurveColors[0][0]);
    AdvancePrintLines(dc, 1);
    PrintText(dc, LeftMargin, PrintLineY, g->szTitle);
    bool anyReduced = false;
    for (const CurveInfo& c : g->Curve) anyReduced = anyReduced || (c.wCurveNo && (c.byFlags & 1));
    if (anyReduced) PrintText(dc, LeftMargin + GetPrintCharsWidth(dc, 78), PrintLineY, reduced.c_str());
    HFONT bold = CreatePrintFont(dc, 8, 700, FIXED_PITCH, g_DefaultFontFace);
    // Cleared in the graph data itself, so the headings below, and later users of this graph, see
    // the option off.
    g->dwOption &= ~static_cast<uint32_t>(OPT_OFFSET_COLUMN);
    AdvancePrintLines(dc, 2);
    // The curve line below is 5 + 31 + 1 + 20 = 57 characters wide, which is where the value
    // columns begin. Each takes 12, so the values end at 69, 81 and 93, and the "[**]" mark
    // follows at 94.
    const int columnX = LeftMargin + GetPrintCharsWidth(dc, 57), width = GetPrintCharsWidth(dc, 12);
    PrintCurveInfoHeads(dc, LeftMargin, columnX, PrintLineY, width, g->dwOption);
    // The heading font has to go before the rows start: a page break there exchanges the selected
    // font for the page's kept one.
    DeleteObject(SelectObject(dc, bold));
    for (int c = 0; c < MAX_CURVES; ++c) {
        BreakIfFull(dc, font, from, to, pageNo);
        const CurveInfo& info = g->Curve[c];
        if (!info.wCurveNo) continue;
        char line[160];
        std::snprintf(line, sizeof line, "[%02d] %-31.31s %-20.20s", info.wCurveNo, info.szParText, info.szParDefText);
        // Colour 0 is used for plain text, so curve c takes colour c + 1.
        SetTextColor(dc, (g->dwOption & OPT_COLOUR) ? CurveColors[0][c + 1] : CurveColors[0][0]);
        AdvancePrintLines(dc, 1);
        PrintText(dc, LeftMargin, PrintLineY, line);
        if (g->dwOption & OPT_EXTENDED) {
            const float v[3] = {info.flMin, info.flAvg, info.flMax};
            // One value too large for the column switches all three cells to the short form, which
            // keeps the row uniform: 12345678 prints as "1.2e+07".
            const bool wide = std::fabs(v[0]) > 9999999.9 || std::fabs(v[1]) > 9999999.9 || std::fabs(v[2]) > 9999999.9;
            // With right alignment, the x given to PrintText is the right edge of the cell.
            const UINT old = SetTextAlign(dc, TA_RIGHT | TA_TOP);
            for (int k = 0; k < 3; ++k) {
                char cell[40];
                std::snprintf(cell, sizeof cell, wide ? "%.2g" : "%.2f", static_cast<double>(v[k]));
                PrintText(dc, columnX + (k + 1) * width, PrintLineY, cell);
            }
            SetTextAlign(dc, old);
        }
        if (info.byFlags & 1) PrintText(dc, LeftMargin + GetPrintCharsWidth(dc, 94), PrintLineY, "[**]");
    }
    SetTextColor(dc, CurveColors[0][0]);
    const int avg = GetPrintCharsWidth(dc, 1);
    const int room = GetDeviceCaps(dc, HORZRES) - LeftMargin - RightMargin;
    // Rounds up so that the rule spans the whole width: a room of 1010 at 25 per character gives
    // 1034 / 25 = 41 underscores. A width of 0 gives an empty rule instead of a division by zero.
    const std::string rule(static_cast<size_t>(avg > 0 ? (room + avg - 1) / avg : 0), '_');
    AdvancePrintLines(dc, 1);
    PrintText(dc, LeftMargin, PrintLineY, rule.c_str());
    AdvancePrintLines(dc, 1);
}

void GetPlotOrigin(HDC dc, double, double, int* left, int* bottom, int slotHeight, const TEXTMETRIC* tm, int,
                   const GraphData* g) {
    const int lines = tm->tmHeight > 0 ? slotHeight / tm->tmHeight : 1;
    // Half the slot's lines, but at least one, are offered for value steps over a fixed wide
    // range; the graph's actual minimum and maximum are not used.
    const double step = PickValueStep(lines / 2 > 0 ? lines / 2 : 1, -999999.9, 9999999.9, g);
    char label[64];
    // Measures a long sample label with the decimals that the step needs: a step of 0.5 gives
    // "9999999.9", a step of 0.1 "9999999.90". Its width plus three characters becomes the left
    // margin.
    std::snprintf(label, sizeof label, step <= 0.1 ? "%.2f" : step <= 1 ? "%.1f" : "%.7g", 9999999.9);
    *left = SurveyTextWidth(dc, label) + 3 * tm->tmAveCharWidth;
    *bottom = 4 * tm->tmHeight;
}

// Draws one graph with its lower edge at device height Y and returns 1, or 0 when nothing was
// drawn. It leaves the context's mapping changed, so the caller has to save and restore it.
int PrintSurveyGraph(HWND window, HDC dc, GraphData* g, int mode, int flags, int H, int Y, int* pageNo) {
    if (!g) return 0;
    bool any = false;
    for (const CurveInfo& c : g->Curve) any = any || c.wCount != 0;
    if (GetDeviceCaps(dc, TECHNOLOGY) == DT_CHARSTREAM) {
        ShowTextMessageCaption(window, 912, 576, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    int print = 1;
    const int colours = GetDeviceCaps(dc, NUMCOLORS);
    // A printer with fewer than 8 colours gets print mode 2. NUMCOLORS is -1 for devices of more
    // than 8 bits per pixel, and those stay in mode 1.
    if (colours >= 0 && colours < 8) print = 2;
    int W = GetDeviceCaps(dc, HORZRES) - RightMargin;
    std::vector<SampleRow>* samples = SampleBlocks::Lock(g->hSamples);
    std::vector<SampleRow> none;
    if (!samples) {
        // Missing samples are an error just when some curve claims to have values; otherwise an
        // empty set stands in and the bare axes are drawn.
        if (any) return 0;
        samples = &none;
    }
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    const int lineHeight = tm.tmHeight;
    // The mode is set first, since the extents take effect only in the isotropic and anisotropic
    // modes. The equal extents with a negative height keep one unit per pixel but let y grow
    // upwards from Y, so H is the top of the slot.
    SetMapMode(dc, g->wMapMode ? g->wMapMode : MM_ANISOTROPIC);
    SetWindowExtEx(dc, W, H, nullptr);
    SetViewportExtEx(dc, W, -H, nullptr);
    SetViewportOrgEx(dc, 0, Y, nullptr);
    int32_t start = 0, end = 0;
    double minimum = 0, maximum = 0;
    if (g->dwOption & OPT_MANUAL_SCALE) {
        minimum = g->flManScaleMin;
        maximum = g->flManScaleMax;
    }
    ComputeViewRange(&start, &end, &minimum, &maximum, g, samples);
    if (!any) {
        // No samples: the axis shows the period itself.
        start = static_cast<int32_t>(PeriodStart);
        end = static_cast<int32_t>(PeriodEnd);
    }
    RoundValueRange(&minimum, &maximum, H, &tm, g);
    int left = 0, bottom = 0;
    GetPlotOrigin(dc, minimum, maximum, &left, &bottom, H, &tm, mode, g);
    SetBkMode(dc, TRANSPARENT);
    // The legend takes the top of the slot, under the title; the plot area
    // keeps at least two lines.
    int plotTop = H, legendBase = H;
    if (any) {
        int h = lineHeight;
        const int rows = PrintedLegendRows(dc, g, W, &h);
        // Takes the legend's rows and one spare line off the top. With H = 1000, h = 40 and 3
        // rows, the legend base is 840 and the plot top 820.
        legendBase = H - (rows + 1) * h;
        plotTop = std::max(legendBase - h / 2, bottom + 2 * lineHeight);
    }
    DrawAxisLines(dc, left, bottom, W, plotTop, print, g);
    int32_t step = 0;
    DrawTimeAxis(dc, start, end, W, plotTop, left, bottom, &step, g, print, (flags & 1) ? 0 : 2);
    // Samples at or beyond FLT_MAX in either direction are out-of-range marks. If there are any, a
    // band is kept free at that side of the plot, and the value axis covers what is left between
    // the bands.
    bool high = false, low = false;
    for (const SampleRow& r : *samples)
        for (int c = 0; c < MAX_CURVES; ++c) {
            if (g->Curve[c].wCount == 0) continue;
            high = high || r.flValue[c] >= FLT_MAX;
            low = low || r.flValue[c] <= -FLT_MAX;
        }
    const int band = mode == 0 ? 25 : 100;
    const int top = high ? plotTop - band : plotTop;
    const int bandBottom = low ? bottom + band : bottom;
    if (any) {
        DrawValueAxis(dc, &minimum, &maximum, top, W, left, bandBottom, g, print);
        const CurveArea area{W, top, plotTop, bandBottom, bottom, left};
        DrawCurvesPrint(dc, area, start, end, minimum, maximum, g, samples, &tm, print);
        DrawLegend(dc, window, W, legendBase, left, g, print, false);
    }
    if (flags & 2) {
        // y grows upwards, so these heights lie above the slot, in the room that Slot leaves over
        // the first graph of a page.
        PrintPageHeader(dc, LeftMargin, H + 4 * lineHeight, GetDeviceCaps(dc, HORZRES), pageNo);
        PrintPeriodLine(dc, LeftMargin, H + 3 * lineHeight, start, end, SurveyPeriodCode());
    }
    PrintText(dc, left, H + lineHeight, g->szTitle);
    return 1;
}

// Prints one job for each selected unit. It returns 0 when the abort procedure cannot be set, and
// 1 otherwise, also when the user cancels, selects nothing or has neither kind of page checked.
int PrintGraphSurvey(HWND dialog, HWND unitList, int64_t from, int64_t to) {
    g_SurveyItems.clear();
    g_PrintCancelled = false;
    if (DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_PRINT), dialog, PrintDlgProc, 0) == 0) return 1;
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    ReadCurveColors(0);
    std::vector<int> selected(4096);
    const int count = static_cast<int>(
        SendMessage(unitList, LB_GETSELITEMS, selected.size(), reinterpret_cast<LPARAM>(selected.data())));
    // A failed query answers -1 and ends here together with an empty selection, before the count
    // is used as a size.
    if (count <= 0) return 1;
    selected.resize(static_cast<size_t>(count));
    const bool info = IsDlgButtonChecked(dialog, 301) == BST_CHECKED;
    const bool curves = IsDlgButtonChecked(dialog, 304) == BST_CHECKED;
    if (!info && !curves) return 1;
    HDC dc = CreateCurvePrinterDC();
    if (!dc) return 1;
    EnableWindow(dialog, FALSE);
    {
        // The margins are measured with the print size's font, which is then removed, because the
        // pages make their own.
        HFONT old = CreatePrintFont(dc, 8, 400, FIXED_PITCH, g_DefaultFontFace);
        SetPrintMargins(dc);
        DeleteObject(SelectObject(dc, old));
    }
    if (SetAbortProc(dc, PrintAbortProc) <= 0) {
        EnableWindow(dialog, TRUE);
        DeleteDC(dc);
        return 0;
    }
    g_PrintProgressDialog = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_PRINTPROGRESS), dialog, PrintProgressDlgProc, 0);
    const int n = LoadMaxViews(dialog, 308);
    bool failed = false;
    const int kind = GetTableKind(g_DbSelect);
    for (int line : selected) {
        // A fresh run for each unit, so page numbers and block counts start again with every job.
        UnitRun run{};
        run.dialog = dialog;
        run.dc = dc;
        run.from = from;
        run.to = to;
        run.n = n;
        char text[256] = {};
        SendMessage(unitList, LB_GETTEXT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(text));
        run.unitLine = text;
        const std::string name = SurveyText(903, 254);
        DOCINFOA doc{};
        doc.cbSize = sizeof doc;
        doc.lpszDocName = name.c_str();
        if (StartDoc(dc, &doc) <= 0) {
            // The other units are still tried; the failure is reported once, after the loop.
            failed = true;
            continue;
        }
        // Divides the page between its margins into n parts and adds one top margin. With a page
        // height of 3450, TopMargin 100, BottomMargin 150 and n = 4 this is 3000 / 4 + 100 = 850,
        // with slots 750 apart.
        const int H = static_cast<int>((GetDeviceCaps(dc, VERTRES) - 3 * TopMargin - BottomMargin) / 100.0 *
                                       ((10.0 / n) * 10.0)) +
                      TopMargin;
        run.firstGen = kind == 0;
        if (run.firstGen) {
            // The unit line is read by column: its first three characters make the unit key, and
            // the log type stands at column 27, taken as 0 when the line is shorter.
            ListFirstGenUnitLogs(dialog, (run.unitLine.substr(0, 3) + ":000").c_str(),
                                 run.unitLine.size() > 27 ? std::atoi(run.unitLine.c_str() + 27) : 0);
        } else {
            // Reads the number at a column, clamped to the end of the line so that a short one
            // gives 0. Columns 0, 3, 7 and 11 fit "01.002.003.0004".
            auto num = [&](size_t at) { return static_cast<uint32_t>(std::atoi(run.unitLine.c_str() + std::min(at, run.unitLine.size()))); };
            ListSecondGenUnitLogs(dialog, num(0) << 26 | num(3) << 18 | num(7) << 10 | num(11), g_SurveyItems);
        }
        HWND work = GetDlgItem(dialog, IDC_SURVEY_LOGS);
        const int L = static_cast<int>(SendMessage(work, LB_GETCOUNT, 0, 0));
        // Read back from the list box and not from the array, so the pages follow the order shown
        // there, whatever its sorting.
        for (int i = 0; i < L; ++i) {
            char item[128] = {};
            SendMessage(work, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
            run.lines.emplace_back(item);
            run.itemOf.push_back(static_cast<int>(SendMessage(work, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
        }
        // The "no logs" line prints nothing.
        if (L == 1 && run.itemOf[0] == -1 && !run.firstGen) run.lines.clear();
        // A first-generation log line reaches past column 43, where its number begins, so a
        // shorter one can only be the text line.
        if (L == 1 && run.firstGen && run.lines[0].size() < 43) run.lines.clear();
        while (run.infoIndex < static_cast<int>(run.lines.size()) && !g_PrintCancelled) {
            if (info) run.InfoPage();
            if (curves) run.GraphPage(H);
            // Without graph pages the graphs' index follows the information's, so the run ends.
            if (!curves) run.graphIndex = run.infoIndex;
            // The next information page begins where the graphs stopped, so both kinds of page
            // keep covering the same logs. With information switched off, this is also what moves
            // the loop on.
            run.infoIndex = run.graphIndex;
        }
        if (g_PrintCancelled) AbortDoc(dc);
        else EndDoc(dc);
    }
    // Enabled before the progress window is destroyed, so that Windows can give the activation
    // back to this dialog.
    EnableWindow(dialog, TRUE);
    if (g_PrintProgressDialog) DestroyWindow(g_PrintProgressDialog);
    g_PrintProgressDialog = nullptr;
    if (failed) ShowTextMessageCaption(dialog, 910, 575, MB_OK | MB_ICONEXCLAMATION);
    DeleteDC(dc);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    return 1;
}
