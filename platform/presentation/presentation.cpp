// Choosing and loading the presentation.
#include "zrplatform/presentation.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "zrplatform/profile.h"

namespace zrm {
namespace {

// Null means headless. Being atomic, it can be read from different threads without a lock.
std::atomic<Presentation*> g_presentation{nullptr};
std::once_flag g_load_once;

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// One variable that is not empty is enough. QT_QPA_PLATFORM counts too, as Qt can run on a
// platform without a display server.
bool has_display() {
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* s = std::getenv(v);
        if (s && *s) return true;
    }
    return false;
}

void load_desktop() {
    Dl_info info{};
    std::string dir = ".";
    // The address of a function in this module leads to the file it was loaded from, so the
    // desktop library is looked for beside it and not on the search path.
    if (dladdr(reinterpret_cast<void*>(&chosen_presentation), &info) && info.dli_fname) {
        dir = info.dli_fname;
        auto slash = dir.rfind('/');
        dir = slash == std::string::npos ? "." : dir.substr(0, slash);
    }
    std::string lib = dir + "/libzrqtdesktop.so";
    // RTLD_NOW makes missing symbols fail here, where headless is still possible. The handle stays
    // open because the presentation's code lives in the library.
    void* h = dlopen(lib.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!h) {
        std::fprintf(stderr, "zrm: desktop presentation unavailable (%s); running headless\n", dlerror());
        return;
    }
    using Start = Presentation* (*)();
    auto start = reinterpret_cast<Start>(dlsym(h, "zrqtdesktop_start"));
    Presentation* p = start ? start() : nullptr;
    if (!p) {
        std::fprintf(stderr, "zrm: the desktop presentation did not start; running headless\n");
        return;
    }
    Presentation* expected = nullptr;
    g_presentation.compare_exchange_strong(expected, p);
}

}  // namespace

// Without a display the setting is not read. The environment goes before the INI entry, and any
// value but "desktop", in whatever letter case, means headless.
PresentationKind chosen_presentation() {
    if (!has_display()) return PresentationKind::Headless;
    std::string mode;
    if (const char* env = std::getenv("ZRM_PRESENTATION"); env && *env) {
        mode = env;
    } else {
        char buf[32] = {};
        GetPrivateProfileString("Presentation", "Mode", "", buf, sizeof buf, "TESK.INI");
        mode = buf;
    }
    return lower(mode) == "desktop" ? PresentationKind::Desktop : PresentationKind::Headless;
}

// Loading is tried once: after a failure later calls return null without another attempt.
Presentation* presentation() {
    if (Presentation* p = g_presentation.load(std::memory_order_acquire)) return p;
    std::call_once(g_load_once, [] {
        if (chosen_presentation() == PresentationKind::Desktop) load_desktop();
    });
    return g_presentation.load(std::memory_order_acquire);
}

// Unlike presentation(), this does not start loading.
Presentation* active_presentation() { return g_presentation.load(std::memory_order_acquire); }

Presentation* set_presentation(Presentation* p) {
    std::call_once(g_load_once, [] {});  // an installed one is never replaced by loading
    // Returns the one before, so the caller can put it back.
    return g_presentation.exchange(p);
}

bool screenshot_png(HWND window, const std::string& path, bool menu_bar) {
    Presentation* p = g_presentation.load(std::memory_order_acquire);
    return p && p->screenshot(window, path, menu_bar);
}

}  // namespace zrm
