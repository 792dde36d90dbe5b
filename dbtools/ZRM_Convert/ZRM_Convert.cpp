// ZRM_Convert: copies the plant's old record files into MySQL.
//   ZRM_Convert -s    unattended: runs the list of DB_Migration.txt and ends
// The exit code is 0 after a run, 1 after a fatal error or a cancel.
#include <signal.h>
#include <strings.h>

#include <cstdio>

#include "ConvertRun.h"

namespace {
zrmconvert::ServerModeHold* g_hold = nullptr;

void OnSignal(int sig) {
    if (g_hold) g_hold->Restore();
    signal(sig, SIG_DFL);
    raise(sig);
}
}  // namespace

int main(int argc, char** argv) {
    const bool unattended = argc > 1 && strcasecmp(argv[1], "-s") == 0;
    zrmconvert::ServerModeHold hold;
    g_hold = &hold;
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(s, OnSignal);
    zrmconvert::ConvertRun run({[unattended](const std::string& text) {
                                    if (!unattended) std::printf("%s\n", text.c_str());
                                },
                                {},
                                [](size_t, const std::string& line) { std::printf("%s\n", line.c_str()); }});
    run.Start();
    run.Join();
    hold.Restore();
    g_hold = nullptr;
    if (run.fatalText()) {
        std::fprintf(stderr, "%s\n", zrmconvert::ConvertRun::Text(run.fatalText()).c_str());
        return 1;
    }
    return run.cancelled() ? 1 : 0;
}
