// The gateway's log set-up file: the set-up telegrams of its logs and the
// start telegrams of its started logs, as they would be sent.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Frame.h"
#include "Helpers.h"
#include "LogList.h"
#include "Telegrams.h"
#include "ZR32.h"

namespace {

// Only trailing blanks go, so blanks inside a name stay. An all-blank text becomes empty, since n
// is tested before text[n - 1] is read.
void TrimRight(char* text) {
    for (size_t n = std::strlen(text); n > 0 && text[n - 1] == ' ';) text[--n] = 0;
}

// The result starts zeroed, so a short gateway address stays terminated and paramCount begins at 0
// for WriteLogSetupFile to count up.
GatewayLogSetup SetupOf(const char* gateway, const ZRLOGDEF& head) {
    GatewayLogSetup s{};
    std::memcpy(s.gateway, gateway, strnlen(gateway, 7));
    s.logNo = head.wLogNo;
    std::memcpy(s.controller, head.u_StmDat.szZRCSysAdr, sizeof s.controller);
    s.controller[7] = 0;
    s.kind = head.byLogType;
    s.foodSafety = head.u_StmDat.bFoodSafety;
    s.interval = head.u_StmDat.wLogInterval;
    s.gatewayPeriod = head.u_StmDat.lZRALogPeriod;
    s.diskPeriod = head.u_StmDat.lDiskPeriod;
    // Only the first 16 characters are the name: StoreSetup in the upload pads it to 16 and puts a
    // blank and the log number behind it. "Milk" stored that way comes back here as "Milk" once
    // TrimRight has run.
    std::memcpy(s.name, head.u_StmDat.szLogName, 16);
    s.name[16] = 0;
    TrimRight(s.name);
    std::memcpy(s.controllerId, head.u_StmDat.szZRCId, sizeof s.controllerId);
    return s;
}

}  // namespace

// "001:002" gives "001_002.LOG". The directory is joined without a separator, so the INI entry has
// to end with its own backslash.
std::string LogSetupFilePath(const char* gatewayAddress) {
    char dir[260] = {};
    GetPrivateProfileString("Install", "ZRADir", "", dir, sizeof dir, TeskIniFile());
    const char* colon = std::strchr(gatewayAddress, ':');
    char name[64];
    std::snprintf(name, sizeof name, "%-3.3s_%s.LOG", gatewayAddress, colon ? colon + 1 : "");
    return std::string(dir) + name;
}

// The file is 2 bytes of type, 4 of sum, 8 of address, then 134-byte records. Returns 0, -1 for a
// file error or the database status; after a failure the opened file is removed, so the upload
// does not find a partial one.
int WriteLogSetupFile(const char* gatewayAddress, const char* table, uint8_t kind) {
    const std::string path = LogSetupFilePath(gatewayAddress);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return -1;
    char address[8] = {};
    std::memcpy(address, gatewayAddress, strnlen(gatewayAddress, 7));
    // Covers the address and the records but not the first six bytes. ReadSetupFile adds up the
    // same bytes, so both must change together.
    uint32_t sum = 0;
    for (unsigned char c : address) sum += c;
    const uint8_t head6[6] = {static_cast<uint8_t>(kLogSetupFileType), 0, 0, 0, 0, 0};
    bool ok = std::fwrite(head6, 1, 6, f) == 6 && std::fwrite(address, 1, 8, f) == 8;
    auto put = [&](const GatewayRecord& r) {
        for (uint8_t b : r) sum += b;
        ok = ok && std::fwrite(r.data(), 1, r.size(), f) == r.size();
    };
    std::vector<uint16_t> started;
    auto flushStarts = [&] {
        if (started.empty()) return;
        put(MakeGatewayRecord(gatewayAddress, StartStopData(kTgStart, started), false));
        started.clear();
    };
    ZRLOGDEF_KEY0 key{};
    std::memcpy(key.szZRASysAdr, address, 8);
    key.byLogType = kind;
    ZRLOGDEF row{};
    GatewayLogSetup setup{};
    bool haveLog = false, logStarted = false;
    // A log's parameter rows follow its head row, so its telegram can be built only when the next
    // head or the end is reached. The number is queued for starting after the set-up is written,
    // which keeps each start telegram behind the set-ups it refers to.
    auto endLog = [&] {
        if (!haveLog) return;
        put(MakeGatewayRecord(gatewayAddress, SetupData(setup), false));
        if (logStarted) {
            started.push_back(setup.logNo);
            if (started.size() == kLogsPerStartTelegram) flushStarts();
        }
        haveLog = false;
    };
    short st = DbGetC(table, 0, &key, sizeof key, &row, sizeof row, 9, 0);
    for (; st == 0; st = DbGetC(table, 0, &key, sizeof key, &row, sizeof row, 6, 0)) {
        if (std::strncmp(row.szZRASysAdr, address, 8) != 0 || row.byLogType != kind) break;
        if (row.byRecType == 0) {
            endLog();
            setup = SetupOf(address, row);
            logStarted = row.u_StmDat.fStarted != 0;
            haveLog = true;
        } else if (haveLog && setup.paramCount < 13) {
            // The record is packed: the four words are copied in, not written through a pointer.
            const int16_t p[4] = {row.iBlockType, row.iBlockNo, row.iParNo, row.u_ParDat.iParType};
            std::memcpy(setup.params[setup.paramCount++], p, sizeof p);
        }
    }
    // Statuses 4 and 9 just end the rows; any other one discards the file.
    if (st != 0 && st != 4 && st != 9) {
        std::fclose(f);
        std::remove(path.c_str());
        return st;
    }
    endLog();
    flushStarts();
    uint8_t sumBytes[4];
    std::memcpy(sumBytes, &sum, 4);
    // The sum is known only now, so it replaces the four zero bytes written at offset 2.
    ok = ok && std::fseek(f, 2, SEEK_SET) == 0 && std::fwrite(sumBytes, 1, 4, f) == 4;
    // Closing flushes buffered data and can fail too, so its result counts.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::remove(path.c_str());
        return -1;
    }
    return 0;
}
