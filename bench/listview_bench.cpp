// Inserting 100 000 rows into a report list view (two columns: the row's
// text and one sub-item, with item data) against the same rows' texts added
// to a plain list box, both children of one window on this thread, in the
// same run. After the run, the ratio is printed.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "commctrl.h"
#include "windows.h"

namespace {

// Fills a list box and a report list view with the same prepared rows and times only the filling;
// creating, checking and destroying each control happens while the timer is paused. Both
// benchmarks call setup, which makes the shared parent window and the row texts. Reporter keeps
// each benchmark's time as it is reported, and main divides the two once the runs are over.
constexpr int kRows = 100000;

HWND g_parent = nullptr;
std::vector<std::string> g_texts, g_subs;

// The parent answers what a list's owner answers: nothing to the notifications.
LRESULT CALLBACK parent_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProc(h, msg, wp, lp); }

// The library may call a benchmark function several times while it looks for an iteration count.
// The check on g_parent makes later calls return at once, so the texts are not appended a second
// time.
void setup() {
    if (g_parent) return;
    InitCommonControls();
    WNDCLASS wc{};
    wc.lpfnWndProc = parent_proc;
    wc.lpszClassName = "ZrmListBench";
    RegisterClass(&wc);
    g_parent = CreateWindow("ZrmListBench", "list bench", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < kRows; ++i) {
        g_texts.push_back("Cold room " + std::to_string(i));
        // The values run from -18 to 11 and then repeat: row 0 gives "-18 C", row 29 gives "11 C",
        // row 30 gives "-18 C" again.
        g_subs.push_back(std::to_string(-18 + i % 30) + " C");
    }
}

void BM_ListBoxAdd(benchmark::State& state) {
    setup();
    for (auto _ : state) {
        state.PauseTiming();
        HWND lb = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_NOTIFY, 0, 0, 400, 300, g_parent, nullptr, nullptr, nullptr);
        state.ResumeTiming();
        for (int i = 0; i < kRows; ++i) {
            LRESULT at = SendMessage(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(g_texts[static_cast<size_t>(i)].c_str()));
            // The item data goes to the index the list box returned for the string, not to i, so
            // it stays with its text wherever the box placed it.
            SendMessage(lb, LB_SETITEMDATA, static_cast<WPARAM>(at), i);
        }
        state.PauseTiming();
        if (SendMessage(lb, LB_GETCOUNT, 0, 0) != kRows) state.SkipWithError("rows missing");
        DestroyWindow(lb);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ListViewInsert(benchmark::State& state) {
    setup();
    for (auto _ : state) {
        state.PauseTiming();
        HWND lv = CreateWindow(WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 400, 300, g_parent, nullptr, nullptr, nullptr);
        LVCOLUMN c{};
        c.mask = LVCF_TEXT | LVCF_WIDTH;
        c.cx = 150;
        c.pszText = const_cast<char*>("Unit");
        ListView_InsertColumn(lv, 0, &c);
        c.pszText = const_cast<char*>("Value");
        ListView_InsertColumn(lv, 1, &c);
        state.ResumeTiming();
        for (int i = 0; i < kRows; ++i) {
            LVITEM it{};
            it.mask = LVIF_TEXT | LVIF_PARAM;
            // Each row is inserted at the current end, so no earlier rows have to move.
            it.iItem = i;
            it.pszText = const_cast<char*>(g_texts[static_cast<size_t>(i)].c_str());
            it.lParam = i;
            int at = ListView_InsertItem(lv, &it);
            ListView_SetItemText(lv, at, 1, const_cast<char*>(g_subs[static_cast<size_t>(i)].c_str()));
        }
        state.PauseTiming();
        if (ListView_GetItemCount(lv) != kRows) state.SkipWithError("rows missing");
        DestroyWindow(lv);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_ListBoxAdd)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ListViewInsert)->Unit(benchmark::kMillisecond)->MinTime(2.0);

class Reporter : public benchmark::ConsoleReporter {
public:
    // A later run with the same name replaces the stored time. The base class is still called,
    // since it prints the usual table.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) ns[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> ns;
};

}  // namespace

int main(int argc, char** argv) {
    // mkdtemp writes the final name into this buffer, so it has to be a writable array and not a
    // string literal.
    char tmpl[] = "/tmp/zrm-listbench-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    setenv("ZRM_SESSION_DIR", dir.c_str(), 1);
    benchmark::Initialize(&argc, argv);
    Reporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // The library appends the minimum time to the name, so these keys must follow the MinTime(2.0)
    // of the registrations. With another value the lookup finds nothing and the ratio line is left
    // out.
    const char* lv = "BM_ListViewInsert/min_time:2.000";
    const char* lb = "BM_ListBoxAdd/min_time:2.000";
    // A benchmark filter on the command line can leave out either run; the check also keeps the
    // divisor above zero.
    if (rep.ns.count(lv) && rep.ns.count(lb) && rep.ns[lb] > 0)
        std::printf("100000 rows, report list view / list box: %.2f\n", rep.ns[lv] / rep.ns[lb]);
    if (g_parent) DestroyWindow(g_parent);
    std::error_code ec;
    // The overload with an error code does not throw when the directory can't be removed.
    std::filesystem::remove_all(dir, ec);
    benchmark::Shutdown();
    return 0;
}
