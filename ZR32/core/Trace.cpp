#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <mutex>

#include "ZR32.h"
#include "ZR32Internal.h"

namespace zr32 {

namespace {
std::mutex g_sink_mutex;
TraceSink g_sink;
std::atomic<bool> g_tracing{false};  // off costs one flag test
}  // namespace

TraceSink SetTraceSink(TraceSink sink) {
    std::lock_guard<std::mutex> lock(g_sink_mutex);
    TraceSink old = std::move(g_sink);
    g_sink = std::move(sink);
    g_tracing = static_cast<bool>(g_sink);
    return old;
}

void DebugText(const char* text) {
    static const bool on = std::getenv("ZRM_DEBUG_OUTPUT") != nullptr;
    if (on) std::fprintf(stderr, "ZR32: %s\n", text);
}

}  // namespace zr32

extern "C" void ZRTrace(const char* format, ...) {
    if (!zr32::g_tracing.load(std::memory_order_relaxed)) return;
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    // A line that does not fit arrives empty.
    if (n < 0 || static_cast<size_t>(n) >= sizeof buf) buf[0] = '\0';
    std::lock_guard<std::mutex> lock(zr32::g_sink_mutex);
    if (zr32::g_sink) zr32::g_sink(buf);
}
