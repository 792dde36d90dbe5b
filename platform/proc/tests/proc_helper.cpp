// A small program the process and named-object tests start. argv[1] is the
// mode; the exit code is its answer.
#include <windows.h>

#include <zrplatform/session.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

void write_file(const char* path, const std::string& text) {
    std::string tmp = std::string(path) + ".tmp";
    if (FILE* f = std::fopen(tmp.c_str(), "w")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
        std::rename(tmp.c_str(), path);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 100;
    std::string mode = argv[1];
    auto arg = [&](int i) { return i < argc ? argv[i] : ""; };
    if (mode == "exit") return std::atoi(arg(2));
    if (mode == "sleep") {
        Sleep(DWORD(std::atoi(arg(2))));
        return 0;
    }
    if (mode == "end-with-children") {  // end-with-children N MS: N children that end as this program does
        char self[512] = {};
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0) return 3;
        // The children end one after the other, around the moment this program ends.
        for (int i = 0; i < std::atoi(arg(2)); ++i) {
            const std::string line = std::string(self, size_t(n)) + " sleep " + std::to_string(std::atoi(arg(3)) + i);
            if (WinExec(line.c_str(), SW_HIDE) < 32) return 4;
        }
        Sleep(DWORD(std::atoi(arg(3))));
        return 0;
    }
    if (mode == "report") {  // report FILE ARGS...: show state, raw command line, arguments
        STARTUPINFOA si;
        GetStartupInfoA(&si);
        std::string out = "show=" + std::to_string((si.dwFlags & STARTF_USESHOWWINDOW) ? int(si.wShowWindow) : -1) +
                          "\ncmd=" + GetCommandLineA() + "\n";
        for (int i = 3; i < argc; ++i) out += std::string("arg=") + argv[i] + "\n";
        write_file(argv[2], out);
        return 0;
    }
    if (mode == "idle") {  // idle MS: reach input idle after MS, then stay
        Sleep(DWORD(std::atoi(arg(2))));
        zrm::input_idle_reached();
        Sleep(20000);
        return 0;
    }
    if (mode == "hold-mutex") {  // hold-mutex NAME READYFILE: own the mutex until killed
        HANDLE m = CreateMutexA(nullptr, TRUE, arg(2));
        if (!m || GetLastError() == ERROR_ALREADY_EXISTS) return 3;
        write_file(arg(3), "owned");
        Sleep(60000);
        return 0;
    }
    if (mode == "set-event") {
        HANDLE e = OpenEventA(EVENT_MODIFY_STATE, FALSE, arg(2));
        return e && SetEvent(e) ? 0 : 3;
    }
    if (mode == "wait-event") {  // wait-event NAME MS: 0 signalled, 2 time-out
        HANDLE e = OpenEventA(SYNCHRONIZE, FALSE, arg(2));
        if (!e) return 3;
        DWORD r = WaitForSingleObject(e, DWORD(std::strtoul(arg(3), nullptr, 10)));
        return r == WAIT_OBJECT_0 ? 0 : r == WAIT_TIMEOUT ? 2 : 4;
    }
    if (mode == "map-check") {  // map-check NAME EXPECT REPLY: read at 0, answer at 512
        HANDLE m = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, arg(2));
        if (!m) return 3;
        char* p = static_cast<char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        if (!p) return 4;
        if (std::strcmp(p, arg(3)) != 0) return 1;
        std::strcpy(p + 512, arg(4));
        UnmapViewOfFile(p);
        CloseHandle(m);
        return 0;
    }
    if (mode == "count") {  // count MUTEX MAPPING N: N increments of the mapping's counter under the mutex
        HANDLE m = OpenMutexA(SYNCHRONIZE, FALSE, arg(2));
        HANDLE map = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, arg(3));
        if (!m || !map) return 3;
        auto* counter = static_cast<volatile long*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        for (int i = std::atoi(arg(4)); i > 0; --i) {
            if (WaitForSingleObject(m, 20000) != WAIT_OBJECT_0) return 4;
            *counter = *counter + 1;
            ReleaseMutex(m);
        }
        return 0;
    }
    if (mode == "pong") {  // pong PING PONG N: answers N pings
        HANDLE ping = OpenEventA(SYNCHRONIZE, FALSE, arg(2));
        HANDLE pong = OpenEventA(EVENT_MODIFY_STATE, FALSE, arg(3));
        if (!ping || !pong) return 3;
        for (int i = std::atoi(arg(4)); i > 0; --i) {
            if (WaitForSingleObject(ping, 20000) != WAIT_OBJECT_0) return 4;
            SetEvent(pong);
        }
        return 0;
    }
    return 101;
}
