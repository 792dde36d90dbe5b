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

}  // namespace zr32

