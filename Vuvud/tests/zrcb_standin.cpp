// The controller-parameter program in its one-parameter mode as the plant
// pictures see it, for the tests: it writes its arguments to
// zrcb_standin.log in the program folder, finds the window that asked for
// the change (service 112), reports the new value of ZRCB_STANDIN_VALUE
// (none when unset) in the 39-byte result record, ends the conversation
// and waits for the end to come back.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "GlobalStruct.h"
#include "ServiceMessage.h"
#include "ServerModes.h"
#include "zrtest/program_harness.h"

namespace {

constexpr WORD kService = 112;
HWND g_starter = nullptr;
int g_answers = 0;
bool g_ended = false;

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SVC_ANSWER && HIWORD(lParam) == kService) {
        g_starter = reinterpret_cast<HWND>(wParam);
        ++g_answers;
        return 0;
    }
    if (msg == WM_SVC_END) {
        g_ended = true;
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    const char* dir = std::getenv("ZRM_PROGRAM_DIR");
    FILE* log = std::fopen((std::string(dir ? dir : ".") + "/zrcb_standin.log").c_str(), "a");
    if (!log) return 2;
    std::string line;
    for (int i = 1; i < argc; ++i) line += std::string(i > 1 ? "|" : "") + argv[i];
    std::fprintf(log, "args %s\n", line.c_str());
    std::fflush(log);
    if (ZRServerInit() != 0) {
        std::fprintf(log, "no structure server\n");
        std::fclose(log);
        return 3;
    }
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "ZrcbStandIn";
    RegisterClass(&wc);
    HWND me = CreateWindowEx(0, "ZrcbStandIn", "zrcb", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    const unsigned w = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(me));
    // Asked twice: the second find of an open conversation is not answered.
    for (int k = 0; k < 2; ++k) TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, w, MAKELONG(0, kService));
    zrtest::PumpUntil([] { return g_starter != nullptr; }, 10000);
    zrtest::PumpUntil([] { return false; }, 300);
    std::fprintf(log, "answers %d\n", g_answers);
    std::fflush(log);
    if (g_starter) {
        char result[39] = {};
        if (const char* v = std::getenv("ZRCB_STANDIN_VALUE")) std::snprintf(result + 24, 15, "%s", v);
        const GlobalStructHandle h = ZRGlobalAddStructC(result, sizeof result);
        PostMsgLong(g_starter, WM_SVC_NOTIFY, w, SvcHalves(h, kService));
        zrtest::PumpUntil([] { return false; }, 300);
        PostMsgLong(g_starter, WM_SVC_END, w, SvcHalves(0, kService));
        zrtest::PumpUntil([] { return g_ended; }, 5000);
    }
    std::fprintf(log, "end %d\n", g_ended ? 1 : 0);
    std::fclose(log);
    ZRServerUnInitC();
    return 0;
}
