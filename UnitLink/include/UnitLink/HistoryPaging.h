// Page-by-page reading of a unit's history configuration and of the samples
// of one logged point, for the log collection. Each read ends when the unit
// has nothing further, when a page adds nothing new, when a page cannot be
// read, or at once when the caller aborts. Since every page must add to what
// came before, the configuration takes at most total_points pages and the
// samples at most one page per sample time up to the unit's clock.
#pragma once

#include <cstdint>
#include <functional>

#include "UnitLink/Commands.h"

namespace ulk {

struct PagingOutcome {
    int32_t pages = 0;     // pages handed on
    int32_t received = 0;  // records or samples in them
    bool complete = false; // the unit has nothing further
    bool aborted = false;  // the caller's abort ended it
    bool stalled = false;  // a page added nothing new: it was not handed on
    bool failed = false;   // an exchange failed or a page could not be read
};

// Called between exchanges; true ends the read before the next page and
// drops a page that arrived after it became true.
using PagingAbort = std::function<bool()>;

// The history configuration from command.start_point on (the caller names
// the unit with ReadRecords first). Each page goes to onPage, which owns it;
// the next page starts at the hist_index of the last record received. Pages
// whose records are all at or below the last index received count as adding
// nothing; the read ends when the points received reach the total that the
// first page announced.
PagingOutcome ReadHistoryConfigPages(ReadHistoryConfigCommand& command,
                                     const std::function<void(ReadHistoryConfigResponse*)>& onPage,
                                     const PagingAbort& abort = nullptr);

// The samples of command.hist_index from the start time in the command
// (UTC, year less 2000) up to endEpoch (the unit's clock). Each page goes to
// onPage, which owns it; the next page starts at the page's stop time plus
// its real sample rate, and the command's start fields are moved on to it;
// the read ends when that passes endEpoch (one page when endEpoch is not
// after the start). A page whose stop time does not pass the one before adds
// nothing.
PagingOutcome ReadHistoryPages(ReadHistoryCommand& command, int32_t endEpoch,
                               const std::function<void(ReadHistoryResponse*)>& onPage,
                               const PagingAbort& abort = nullptr);

// Start fields of a history read (year less 2000) from seconds since 1970, UTC.
void SetHistoryStart(ReadHistoryCommand& command, int64_t epoch);
int64_t HistoryStartOf(const ReadHistoryCommand& command);

}  // namespace ulk
