// Services of the library's own parts that are not exports.
#pragma once

#include <functional>
#include <string>

namespace zr32 {

// Where trace lines go while no viewer is connected: a test may look at
// them. Returns the sink it replaces; an empty sink drops the lines.
using TraceSink = std::function<void(const std::string& line)>;
TraceSink SetTraceSink(TraceSink sink);

// A message box of the library (no owner).
int ShowMessage(const char* text, const char* caption, unsigned type);

// A line for an attached debugger; goes to stderr when ZRM_DEBUG_OUTPUT is set.
void DebugText(const char* text);

// This computer's host name (its official name when asked for) and the
// dotted address of the last IPv4 address it resolves to; false (both
// empty) when the name cannot be found.
bool HostNameAndAddress(std::string& name, std::string& address, bool official);

}  // namespace zr32

// The trace pair that the system-manager exports place round each exchange
// with a unit: its lines go to the communication trace window's channel 8.
void SCTraceStart(const char* host);
int SCTraceEnd(void);

