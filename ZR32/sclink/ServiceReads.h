// Inside the service reads: what the single reads and the plant list share.
#pragma once

#include <windows.h>

#include "SCCommands.h"
#include "SCServiceReads.h"

namespace zr32::service {

using zr32::sclink::Owned;

// A read of the generic values of the present entries (none when no
// command could be made).
Owned<ulk::ReadValCommand> ValueCommand(VuvudPointRecord** entries, int count);
// A single-point read of the present entries with the given action.
Owned<ulk::ReadIOValueCommand> IOCommand(VuvudPointRecord** entries, int count, const char* action);
// The monitor point of an entry as the unit knows it.
MonitorItem MonitorItemOf(const VuvudPointRecord& entry);
// Writes value k of the response into the entry at place k and posts 1509
// for each; with markBeyond the places after the last value get the
// no-value mark, else they are left alone.
void WriteIOValues(HWND window, VuvudPointRecord** entries, int count, const ulk::ReadIOValueResponse& response,
                   bool markBeyond);
// 1514 with the code.
void Report(HWND window, unsigned code);
// The alarm relay read; the service read traces it and checks the unit's
// count against the reported flag. 1 when no command could be made or a
// read got no answer.
int ReadAlarmRelays(HWND window, VuvudPointRecord** entries, const char* host, int count, bool service,
                    short* reported);

}  // namespace zr32::service
