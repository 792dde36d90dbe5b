// The debug trace: options shared by every process of the session, records
// sent to the trace viewer's window.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "Trace.h"
#include "ZR32.h"
#include "ZR32Internal.h"
#include "zrplatform/session.h"

namespace zr32 {

namespace {

// The shared options, one copy per session: plain integers that every
// process reads and writes without a lock.
struct TraceOptions {
    int32_t on;
    int32_t level;
    int32_t debugOutput;
    int32_t loaded;
};
static_assert(sizeof(TraceOptions) == 16);

int32_t get(const int32_t& v) { return __atomic_load_n(&v, __ATOMIC_RELAXED); }
void put(int32_t& v, int32_t x) { __atomic_store_n(&v, x, __ATOMIC_RELAXED); }

constexpr const char* kOptionsMapping = "ZR32.ZRTrace.Options";

// ZRTrace tests the `on` of whatever g_active points at, so tracing that is
// off costs that one test. Until the shared options are mapped, and while a
// sink is installed, g_active points at a block whose `on` is set, which
// leads the call to the path that maps the options or feeds the sink.
TraceOptions g_unattached{1, 0, 0, 0};
TraceOptions g_sink_options{1, 0, 0, 1};
TraceOptions g_local{0, 0, 0, 0};  // used when the shared block cannot be mapped
std::atomic<TraceOptions*> g_active{&g_unattached};
std::atomic<TraceOptions*> g_shared{nullptr};
std::mutex g_attach_mutex;

std::mutex g_sink_mutex;
TraceSink g_sink;

std::atomic<HWND> g_main_window{nullptr};

// Maps the session's options; the first process of the session reads them
// from TESK.INI [ZRTrace] Options.
TraceOptions* shared_options() {
    if (TraceOptions* o = g_shared.load(std::memory_order_acquire)) return o;
    std::lock_guard<std::mutex> lock(g_attach_mutex);
    if (TraceOptions* o = g_shared.load(std::memory_order_acquire)) return o;
    TraceOptions* o = &g_local;
    // The handle stays open for the life of the process, so the options live
    // while any process of the session has them mapped.
    if (HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(TraceOptions),
                                      kOptionsMapping)) {
        if (void* view = MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(TraceOptions)))
            o = static_cast<TraceOptions*>(view);
        else
            CloseHandle(h);
    }
    if (__atomic_exchange_n(&o->loaded, 1, __ATOMIC_ACQ_REL) == 0) {
        char text[50] = {};
        GetPrivateProfileString("ZRTrace", "Options", "", text, sizeof text, TeskIniFile());
        if (text[0]) {
            int v[3] = {get(o->on), get(o->level), get(o->debugOutput)};
            // A value that is not three numbers keeps what was read of it.
            int n = std::sscanf(text, "%d,%d,%d", &v[0], &v[1], &v[2]);
            if (n >= 1) put(o->on, v[0]);
            if (n >= 2) put(o->level, v[1]);
            if (n >= 3) put(o->debugOutput, v[2]);
        }
    }
    g_shared.store(o, std::memory_order_release);
    {
        std::lock_guard<std::mutex> sink_lock(g_sink_mutex);
        if (!g_sink) g_active.store(o, std::memory_order_release);
    }
    return o;
}

std::string module_name() {
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileName(nullptr, path, sizeof path);
    std::string name(path, n);
    auto slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

// The viewer is started only from the program folder, by its full path.
void start_viewer() {
    std::string command = "\"" + zrm::program_dir() + "/ZRTRACE.EXE\"";
    TeskWinExec(command.data(), SW_SHOWNOACTIVATE);
}

// Our stand-in for the debugger output: "<module>: <text>" on stderr.
void debug_output(const char* record, size_t nameLen) {
    std::string line(record, nameLen);
    line += ": ";
    line += record + nameLen + 1;
    line += '\n';
    ssize_t w = ::write(STDERR_FILENO, line.data(), line.size());
    (void)w;
}

}  // namespace

TraceSink SetTraceSink(TraceSink sink) {
    TraceSink old;
    {
        std::lock_guard<std::mutex> lock(g_sink_mutex);
        old = std::move(g_sink);
        g_sink = std::move(sink);
        if (g_sink) {
            g_active.store(&g_sink_options, std::memory_order_release);
        } else {
            TraceOptions* o = g_shared.load(std::memory_order_acquire);
            g_active.store(o ? o : &g_unattached, std::memory_order_release);
        }
    }
    return old;
}

void DebugText(const char* text) {
    static const bool on = std::getenv("ZRM_DEBUG_OUTPUT") != nullptr;
    if (on) std::fprintf(stderr, "ZR32: %s\n", text);
}

void SetMainWindow(HWND hwnd) { g_main_window.store(hwnd, std::memory_order_relaxed); }
HWND MainWindow() { return g_main_window.load(std::memory_order_relaxed); }

const char* ModuleName() {
    static const std::string name = module_name();
    return name.c_str();
}

}  // namespace zr32

namespace zr32 {
namespace {

__attribute__((noinline)) void trace_line(const char* format, va_list ap) {
    // The record: module name, NUL, text, NUL.
    char record[kTraceRecordMax];
    const char* name = ModuleName();
    size_t nameLen = std::min<size_t>(std::strlen(name), 255);
    std::memcpy(record, name, nameLen);
    record[nameLen] = '\0';
    char* text = record + nameLen + 1;
    size_t room = sizeof record - (nameLen + 1);
    int n = std::vsnprintf(text, room, format, ap);
    if (n < 0 || static_cast<size_t>(n) >= room) {  // a text that does not fit arrives empty
        text[0] = '\0';
        n = 0;
    }

    {
        std::lock_guard<std::mutex> lock(g_sink_mutex);
        if (g_sink) {
            g_sink(text);
            return;
        }
    }
    TraceOptions* o = shared_options();
    if (get(o->on) == 0) return;

    HWND viewer = FindWindow(kTraceViewerClass, nullptr);
    if (!viewer) {
        start_viewer();
        viewer = FindWindow(kTraceViewerClass, nullptr);
    }
    if (!viewer) {  // no viewer and none to start: tracing goes off for every process
        put(o->on, 0);
        return;
    }
    COPYDATASTRUCT cds{};
    cds.dwData = kTraceCopyDataCode;
    cds.cbData = static_cast<DWORD>(nameLen + 1 + static_cast<size_t>(n) + 1);
    cds.lpData = record;
    SendMessage(viewer, WM_COPYDATA, reinterpret_cast<WPARAM>(MainWindow()), reinterpret_cast<LPARAM>(&cds));
    if (get(o->debugOutput)) debug_output(record, nameLen);
}

}  // namespace
}  // namespace zr32

extern "C" void ZRTrace(const char* format, ...) {
    using namespace zr32;
    if (get(g_active.load(std::memory_order_relaxed)->on) == 0) return;
    va_list ap;
    va_start(ap, format);
    trace_line(format, ap);
    va_end(ap);
}

extern "C" int ZRTraceSetOptions(int on, int level, int debugOutput) {
    using namespace zr32;
    TraceOptions* o = shared_options();
    put(o->on, on);
    put(o->level, level);
    put(o->debugOutput, debugOutput);
    char value[48];
    std::snprintf(value, sizeof value, "%d,%d,%d", on, level, debugOutput);
    return WritePrivateProfileString("ZRTrace", "Options", value, TeskIniFile()) ? 1 : 0;
}

extern "C" void ZRTraceGetOptions(int options[3]) {
    using namespace zr32;
    if (!options) return;
    TraceOptions* o = shared_options();
    options[0] = get(o->on);
    options[1] = get(o->level);
    options[2] = get(o->debugOutput);
}
