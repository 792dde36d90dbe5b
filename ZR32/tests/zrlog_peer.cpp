// A program that logs one data row for each network named on its command
// line into ZRLOG through the record interface, in server mode 0, with the
// start time given first. Exit code 0 when every insert answered 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ZR32.h"
#include "ZRLOG.h"

int main(int argc, char** argv) {
    if (argc < 3 || ZRServerInitC() != 0 || DbOpenC("ZRLOG", 0) != 0) return 2;
    const int32_t start = std::atoi(argv[1]);
    int failed = 0;
    for (int a = 2; a < argc; ++a) {
        ZRLOG r{};
        r.byRecType = 1;
        std::snprintf(r.szZRASysAdr, sizeof r.szZRASysAdr, "%.3s:001", argv[a]);
        r.lStartTime = start;
        r.u_LogDat.byMaxIdxUsed = 100;
        for (int i = 0; i < 100; ++i) r.u_LogDat.flDataTab[i] = static_cast<float>(i);
        if (short st = DbInsertC("ZRLOG", 0, &r, sizeof r); st != 0) {
            std::fprintf(stderr, "insert for %s: %d\n", argv[a], st);
            ++failed;
        }
    }
    DbCloseC("ZRLOG");
    ZRServerUnInitC();
    return failed ? 1 : 0;
}
