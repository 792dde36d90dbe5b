// Another program of the session: asks a window by its title and broadcasts.
// Prints "answer=<n> reached=<n>"; exit code 0 when the window was found.
#include <cstdio>
#include <cstdlib>

#include "windows.h"

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    HWND target = FindWindow(nullptr, argv[1]);
    if (!target) return 1;
    UINT ask = static_cast<UINT>(std::atoi(argv[2])), told = static_cast<UINT>(std::atoi(argv[3]));
    DWORD_PTR answer = 0;
    if (!SendMessageTimeout(target, ask, 7, 0, SMTO_NORMAL, 5000, &answer)) answer = static_cast<DWORD_PTR>(-1);
    int reached = zrm::broadcast_message(told, 0, 0, true);
    std::printf("answer=%ld reached=%d\n", static_cast<long>(answer), reached);
    return 0;
}
