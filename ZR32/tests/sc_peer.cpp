// A second program on the system-manager line.
//   sc_peer count <n>        counts n users of the line, one after the other
//   sc_peer taskbar <file>   writes the window stored in SC_TASKBAR into file
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SCLink.h"
#include "SCLinkState.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    if (std::strcmp(argv[1], "count") == 0) {
        for (int i = std::atoi(argv[2]); i > 0; --i) zr32::sclink::IncrementConnected();
        return 0;
    }
    if (std::strcmp(argv[1], "taskbar") == 0) {
        FILE* f = std::fopen(argv[2], "w");
        if (!f) return 3;
        std::fprintf(f, "%u\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(ReadHandleFromMemory())));
        std::fclose(f);
        return 0;
    }
    return 2;
}
