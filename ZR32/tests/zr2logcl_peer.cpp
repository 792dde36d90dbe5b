// A program that rewrites the collection state of one unit again and again
// for the two-process test of ZR2LOGCL.
//   zr2logcl_peer <unit> <rounds>
// It waits for the file zr2logcl.go in the session folder, so that both
// programs start together; then, per round, it updates the unit's row and
// its 500 group times through the record interface and reads them back.
// Exit status: 0 when every update answered 0 and every read gave back what
// that round wrote.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ServerModes.h"
#include "ZR2LOGCL.h"
#include "ZR32.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const auto unit = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
    const int rounds = std::atoi(argv[2]);
    const char* session = std::getenv("ZRM_SESSION_DIR");
    if (!session) return 2;
    const std::string go = std::string(session) + "/zr2logcl.go";
    for (int i = 0; access(go.c_str(), F_OK) != 0; ++i) {
        if (i > 20000) return 3;
        usleep(500);
    }
    if (ZRServerInitC() != 0 || DbOpenC("ZR2LOGCL", 0) != 0) return 4;
    int rc = 0;
    for (int k = 0; k < rounds && rc == 0; ++k) {
        static ZR2LOGCL r;
        r = ZR2LOGCL{};
        r.uVirAddr = unit;
        r.lNextTimeToCollect = 1000 + k;
        for (int i = 0; i < kZR2LogGroups; ++i) r.lTimeToCollect[i] = static_cast<int32_t>(unit * 1000000 + k * 1000 + i);
        if (short st = DbUpdateC("ZR2LOGCL", 0, &r, sizeof r); st != 0) {
            std::fprintf(stderr, "unit %u round %d: update answered %d\n", unit, k, st);
            rc = 10;
            break;
        }
        static ZR2LOGCL got;
        got = ZR2LOGCL{};
        uint32_t key = unit;
        if (short st = DbGetC("ZR2LOGCL", 0, &key, 4, &got, sizeof got, 5, 0); st != 0) {
            std::fprintf(stderr, "unit %u round %d: get answered %d\n", unit, k, st);
            rc = 11;
            break;
        }
        for (int i = 0; i < kZR2LogGroups; ++i) {
            if (got.lTimeToCollect[i] != r.lTimeToCollect[i]) {
                std::fprintf(stderr, "unit %u round %d: group %d holds %d, not %d\n", unit, k, i,
                             got.lTimeToCollect[i], r.lTimeToCollect[i]);
                rc = 12;
                break;
            }
        }
    }
    DbCloseC("ZR2LOGCL");
    ZRServerUnInitC();
    return rc;
}
