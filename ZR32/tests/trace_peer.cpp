// A program for the trace tests.
//   (no arguments) | viewer   a trace viewer: a window of class
//                             "ZRTrace Main Window" that appends each 'zrtm'
//                             record to viewer.log in the session folder as
//                             "<wParam> <length> <hex bytes>"
//   get                       prints the shared options "on,level,debug"
//   set <on> <level> <debug>  ZRTraceSetOptions; prints its result
//   trace <n> [main]          ZRTrace("x=%d", n) (with "main", from a program
//                             that named its main window, printed first as
//                             "main=<handle>"); then prints the options
//   long                      traces a text longer than a record; prints the options
//   hold                      prints the options, then again after each line on stdin
//   hang <ms>                 never reaches a message loop; ends after ms
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "Trace.h"
#include "ZR32.h"
#include "zrplatform/session.h"

namespace {

void print_options() {
    int o[3] = {-1, -1, -1};
    ZRTraceGetOptions(o);
    std::printf("%d,%d,%d\n", o[0], o[1], o[2]);
    std::fflush(stdout);
}

LRESULT CALLBACK ViewerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COPYDATA) {
        auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (cds->dwData != zr32::kTraceCopyDataCode) return 0;
        std::string path = zrm::session_dir() + "/viewer.log";
        if (FILE* f = std::fopen(path.c_str(), "a")) {
            std::fprintf(f, "%lu %u ", static_cast<unsigned long>(wParam), static_cast<unsigned>(cds->cbData));
            auto* p = static_cast<const unsigned char*>(cds->lpData);
            for (DWORD i = 0; i < cds->cbData; ++i) std::fprintf(f, "%02x", p[i]);
            std::fprintf(f, "\n");
            std::fclose(f);
        }
        return 1;
    }
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

int run_viewer() {
    WNDCLASS wc{};
    wc.lpfnWndProc = ViewerProc;
    wc.lpszClassName = zr32::kTraceViewerClass;
    if (!RegisterClass(&wc)) return 3;
    if (!CreateWindowEx(0, zr32::kTraceViewerClass, "ZRTrace", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                        nullptr, nullptr))
        return 4;
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string cmd = argc > 1 ? argv[1] : "viewer";
    if (cmd == "viewer") return run_viewer();
    if (cmd == "get") {
        print_options();
        return 0;
    }
    if (cmd == "set" && argc == 5) {
        std::printf("%d\n", ZRTraceSetOptions(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4])));
        return 0;
    }
    if (cmd == "trace" && argc >= 3) {
        if (argc > 3 && std::strcmp(argv[3], "main") == 0) {
            WNDCLASS wc{};
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "TraceProgramMain";
            RegisterClass(&wc);
            HWND main = CreateWindowEx(0, "TraceProgramMain", "main", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr,
                                       nullptr, nullptr, nullptr);
            if (!main) return 4;
            zr32::SetMainWindow(main);
            std::printf("main=%lu\n", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(main)));
        }
        ZRTrace("x=%d", std::atoi(argv[2]));
        print_options();
        return 0;
    }
    if (cmd == "long") {
        std::string text(1100, 'a');
        ZRTrace("%s", text.c_str());
        print_options();
        return 0;
    }
    if (cmd == "hold") {
        print_options();
        for (std::string line; std::getline(std::cin, line);) print_options();
        return 0;
    }
    if (cmd == "hang" && argc == 3) {
        usleep(static_cast<useconds_t>(std::atoi(argv[2])) * 1000);
        return 0;
    }
    return 2;
}
