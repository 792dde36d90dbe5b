/*
 * Reads a unit's history page by page, running the same command object again until a page, a
 * failure or the caller ends the read. A shared loop executes the command and handles abort and
 * delivery, while a judge supplied by the reader decides what an arrived page means. The judge
 * also moves the command's start position forward, which makes the next turn ask for later data.
 * Progress lives in the judge's captured locals and in the returned outcome, whose flags tell how
 * the read ended.
 */
#include "UnitLink/HistoryPaging.h"

#include <ctime>
#include <memory>

namespace ulk {

namespace {
bool Asked(const PagingAbort& abort) { return abort && abort(); }

// What a page that arrived means for the read.
enum class Step { Deliver, DeliverAndEnd, Empty, Stalled, Unread };

// The common course of a paged read: abort and failure between the pages;
// judge looks at each page that arrived.
template <typename Resp, typename Cmd, typename Judge>
PagingOutcome Pages(Cmd& c, const std::function<void(Resp*)>& onPage, const PagingAbort& abort, Judge judge) {
    PagingOutcome out;
    for (;;) {
        if (Asked(abort)) {
            out.aborted = true;
            break;
        }
        std::unique_ptr<Resp> page(static_cast<Resp*>(c.Execute(&c, nullptr)));
        if (!page) {
            out.failed = true;
            break;
        }
        // Asked again because the wish to stop may come while Execute runs; the page is then freed
        // by its unique_ptr without being delivered.
        if (Asked(abort)) {
            out.aborted = true;
            break;
        }
        Step step = judge(*page, out);
        if (step == Step::Unread) {
            out.failed = true;
            break;
        }
        if (step == Step::Empty) {
            out.complete = true;
            break;
        }
        if (step == Step::Stalled) {
            out.stalled = true;
            break;
        }
        ++out.pages;
        // Ownership passes to onPage here. The judge has to run before this, since it reads the
        // page.
        onPage(page.release());
        if (step == Step::DeliverAndEnd) {
            out.complete = true;
            break;
        }
    }
    return out;
}
}  // namespace

void SetHistoryStart(ReadHistoryCommand& c, int64_t epoch) {
    time_t t = static_cast<time_t>(epoch);
    struct tm tm {};
    gmtime_r(&t, &tm);
    // The command counts years from 2000: 2024 is tm_year 124 and becomes 24.
    c.year = tm.tm_year + 1900 - 2000;
    c.month = tm.tm_mon + 1;
    c.day = tm.tm_mday;
    c.hour = tm.tm_hour;
    c.minute = tm.tm_min;
    c.second = tm.tm_sec;
}

int64_t HistoryStartOf(const ReadHistoryCommand& c) {
    struct tm tm {};
    tm.tm_year = c.year + 2000 - 1900;
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    tm.tm_hour = c.hour;
    tm.tm_min = c.minute;
    tm.tm_sec = c.second;
    return static_cast<int64_t>(timegm(&tm));
}

PagingOutcome ReadHistoryConfigPages(ReadHistoryConfigCommand& c,
                                     const std::function<void(ReadHistoryConfigResponse*)>& onPage,
                                     const PagingAbort& abort) {
    bool haveLast = false;
    int32_t last = 0;
    int32_t total = 0;  // as the first page announces it: later pages cannot move it
    return Pages(c, onPage, abort, [&](ReadHistoryConfigResponse& page, PagingOutcome& out) {
        // A reply that could not be read leaves the response as it was made.
        if (page.records.empty() && page.total_points == 0 && page.unit_name.empty() && page.current_secs == 0)
            return Step::Unread;
        if (page.records.empty()) return Step::Empty;
        // With last at 20, a page holding 19, 20, 21 and 22 counts two fresh records and moves
        // last to 22; a page holding 20 alone is stalled.
        int32_t fresh = 0;
        int32_t highest = haveLast ? last : page.records.front().hist_index;
        for (const HistoryCfgRecord& r : page.records)
            if (!haveLast || r.hist_index > last) {
                ++fresh;
                if (r.hist_index > highest) highest = r.hist_index;
            }
        if (fresh == 0) return Step::Stalled;
        if (!haveLast) total = page.total_points;
        // The next request starts from the page's final record, while last keeps the highest
        // index, so an unordered page does not make old records count as fresh again.
        c.start_point = page.records.back().hist_index;
        last = highest;
        haveLast = true;
        out.received += fresh;
        return out.received >= total ? Step::DeliverAndEnd : Step::Deliver;
    });
}

PagingOutcome ReadHistoryPages(ReadHistoryCommand& c, int32_t endEpoch,
                               const std::function<void(ReadHistoryResponse*)>& onPage, const PagingAbort& abort) {
    bool haveStop = false;
    int64_t lastStop = 0;
    return Pages(c, onPage, abort, [&](ReadHistoryResponse& page, PagingOutcome& out) {
        if (page.values.empty() && page.start_epoch == 0 && page.stop_epoch == 0 && page.total_number == 0)
            return Step::Unread;
        if (page.values.empty()) return Step::Empty;
        // Without this test a unit that repeats a page would be asked for it without end.
        if (haveStop && page.stop_epoch <= lastStop) return Step::Stalled;
        lastStop = page.stop_epoch;
        haveStop = true;
        out.received += static_cast<int32_t>(page.values.size());
        // A stop at 1000 with a sample rate of 60 asks next from 1060; a rate of zero or less
        // steps one second, so the start still advances. The sum is made in 64 bits because a stop
        // near the 32-bit limit would overflow.
        const int64_t next = static_cast<int64_t>(page.stop_epoch) + (page.real_sample_rate > 0 ? page.real_sample_rate : 1);
        if (page.start_epoch == page.stop_epoch || next > endEpoch) return Step::DeliverAndEnd;
        SetHistoryStart(c, next);
        return Step::Deliver;
    });
}

}  // namespace ulk
