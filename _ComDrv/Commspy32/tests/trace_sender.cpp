// A program that feeds the communication trace window.
//   trace_sender line <jobs> <lines>   a line driver with its TCP line and two modem lines
//   trace_sender gsm <jobs> <lines>    the GSM driver's line
//   trace_sender sc <jobs> <host>      the system-manager traffic of the core library
//   trace_sender logon <address> <host> <file> [<go file>]
//                                      a silent log-on to the system-manager line, its trace
//                                      pair, and the line state as it then sees it; with a go
//                                      file it holds the line until that file appears, then
//                                      closes the line
// Each call of a line driver: its lines "ch <byte> job <j> line <k>", then the
// channel state; every third call is one that never connected.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "CommTrace.h"
#include "SCLink.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "ZR32Internal.h"

namespace {

HWND g_trace = nullptr;

LRESULT CALLBACK SenderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SVC_ANSWER && HIWORD(lParam) == SVC_COMMTRACE) {
        g_trace = reinterpret_cast<HWND>(wParam);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND SenderWindow() {
    WNDCLASS wc{};
    wc.lpfnWndProc = SenderProc;
    wc.lpszClassName = "TraceSender";
    RegisterClass(&wc);
    return CreateWindowEx(0, "TraceSender", "sender", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                          nullptr);
}

// The trace window as a driver finds it: the search to every window, then its answer.
bool FindTraceWindow(HWND self) {
    TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, reinterpret_cast<WPARAM>(self),
                     static_cast<LONG>(MAKELONG(0, SVC_COMMTRACE)));
    MSG m;
    for (int i = 0; i < 500 && !g_trace; ++i) {
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
        if (!g_trace) Sleep(10);
    }
    return g_trace != nullptr;
}

int DriverLines(const std::vector<uint8_t>& bytes, int jobs, int lines) {
    HWND self = SenderWindow();
    if (!FindTraceWindow(self)) return 3;
    CommTraceRecord r{};
    for (uint8_t b : bytes) {
        r.byChannel = b;
        commtrace::Send(g_trace, nullptr, CD_COMMSPY_NEWCHANNEL, r);
    }
    for (int job = 1; job <= jobs; ++job) {
        const bool connects = job % 3 != 0;
        const time_t now = time(nullptr);
        for (int k = 0; k < lines; ++k) {
            for (uint8_t b : bytes) {
                r = CommTraceRecord{};
                r.byChannel = b;
                r.tCallStart = now - 130;
                r.bCallStartSet = 1;
                if (connects) {
                    r.tConnect = now - 100;
                    r.bConnectSet = 1;
                }
                char text[64];
                std::snprintf(text, sizeof text, "ch %d job %d line %d", b, job, k);
                commtrace::SetText(r, text);
                commtrace::Send(g_trace, self, CD_COMMSPY_LINE, r);
            }
        }
        for (uint8_t b : bytes) {
            r.byChannel = b;
            commtrace::SetText(r, "");
            commtrace::Send(g_trace, nullptr, CD_COMMSPY_STATE, r);
        }
    }
    DestroyWindow(self);
    return 0;
}

int SystemManagerTraffic(int jobs, const char* host) {
    if (ZRServerInit() != 0) return 4;
    HWND trace = GetHandle("COMMSPY32");
    if (!trace) return 3;
    SCComTrace(nullptr, trace, MAKELONG(0, SC_EVENT_CHANNEL_OPEN));
    for (int job = 0; job < jobs; ++job) {
        SCTraceStart(host);
        SCTraceEnd();
    }
    ZRServerUnInitC();
    return 0;
}

// A value of the line state; a missing key reads as 0, VNetworkSC as empty.
std::string Ini(const char* section, const char* key, const char* missing = "0") {
    char value[64] = {};
    GetPrivateProfileString(section, key, missing, value, sizeof value, TeskIniFile());
    return value;
}

int LogOn(uint32_t address, const char* host, const char* file, const char* go) {
    if (ZRServerInit() != 0) return 4;
    LogOnResult result{};
    result.status = kLogOnSilentMode;
    ZR2LogOnRequest request{};
    request.unit.address = address;
    request.unit.kind = '%';
    request.pResult = &result;
    const int open = SCLogConnection(request, host);
    if (open) {
        SCTraceStart(host);
        SCTraceEnd();
    }
    FILE* f = std::fopen(file, "w");
    if (!f) return 5;
    std::fprintf(f, "%d %s %s %s\n", open, Ini("ZRSC_WINSOCK", "BUSY").c_str(), Ini("ZRSC_WINSOCK", "CONNECTED").c_str(),
                 Ini("ZRSC_LOG_FLAG", "VNetworkSC", "").c_str());
    std::fclose(f);
    if (open && go) {
        for (int i = 0; i < 6000; ++i) {
            if (FILE* g = std::fopen(go, "r")) {
                std::fclose(g);
                break;
            }
            Sleep(10);
        }
        SCComTrace(nullptr, GetHandle("COMMSPY32"), MAKELONG(1, SC_EVENT_DISCONNECT));
    }
    ZRServerUnInitC();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "line" && argc == 4) return DriverLines({5, 50, 51}, std::atoi(argv[2]), std::atoi(argv[3]));
    if (mode == "gsm" && argc == 4) return DriverLines({4}, std::atoi(argv[2]), std::atoi(argv[3]));
    if (mode == "sc" && argc == 4) return SystemManagerTraffic(std::atoi(argv[2]), argv[3]);
    if (mode == "logon" && (argc == 5 || argc == 6))
        return LogOn(static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)), argv[3], argv[4],
                     argc == 6 ? argv[5] : nullptr);
    return 2;
}
