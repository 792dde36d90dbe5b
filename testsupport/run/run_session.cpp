// Linked into every test program: unless its caller chose a session folder,
// the program runs in a session of its own, made at its start and removed
// at its end. The windows, queues, named objects and programs of a test then
// never meet those of another test, or of another checkout's tests, on the
// same machine.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace {

// Plain data: set before the program's own static objects are made.
char g_folder[4096];
pid_t g_owner = 0;

void RemoveRunSession() {
    // A forked child that leaves through exit() keeps its parent's folder.
    if (!g_folder[0] || getpid() != g_owner) return;
    std::error_code ec;
    std::filesystem::remove_all(g_folder, ec);
}

__attribute__((constructor(101))) void MakeRunSession() {
    const char* chosen = getenv("ZRM_SESSION_DIR");
    if (chosen && *chosen) return;
    const char* tmp = getenv("TMPDIR");
    std::snprintf(g_folder, sizeof g_folder, "%s/zrm-run-XXXXXX", tmp && *tmp ? tmp : "/tmp");
    if (!mkdtemp(g_folder)) {
        g_folder[0] = 0;
        return;
    }
    g_owner = getpid();
    setenv("ZRM_SESSION_DIR", g_folder, 1);
    atexit(RemoveRunSession);
}

}  // namespace
