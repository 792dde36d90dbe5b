// The dispatcher's settings: the timing keys of TESK.INI and its own address.
#include <cstdlib>
#include <cstring>

#include "ZR32.h"
#include "ZRCD32.h"

namespace zrcd {

namespace {
int read_int(const char* section, const char* key, int def, const char* file) {
    return static_cast<int>(GetPrivateProfileInt(section, key, def, file));
}
int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
}  // namespace

void ReadTimingSettings(bool atStart) {
    static const uint32_t kAnswerTimeouts[] = {20000, 35000, 55000, 75000};
    static const int kRemoteTimeouts[] = {2, 5, 10, 15, 20};
    const char* tesk = TeskIniFile();
    Timing& t = D().timing;
    // The key holds an index into the table, not a time: 1, the default, gives 35000 ms. A value
    // outside 0 to 3 is held at the nearer end, so the table is not read past its bounds.
    t.answerTimeoutMs = kAnswerTimeouts[clamp(read_int("Setup", "TORLINKTimeOut", 1, tesk), 0, 3)];
    t.remoteTimeout = kRemoteTimeouts[clamp(read_int("Setup", "RemoteTimeOut", 0, tesk), 0, 4)];
    t.messageRetry = static_cast<uint8_t>(read_int("Setup", "MessageRetry", 3, tesk));
    t.msgDelayMs = static_cast<uint32_t>(read_int("Setup", "MsgDelayTime", 350, tesk));
    t.cyclicDelayS = static_cast<uint32_t>(read_int("Setup", "CyclicDelay", 10, tesk));
    if (atStart) {
        int mult = read_int("Modem", "TimeOutMult", 2, tesk);
        // TimeOutMult is read only when atStart is set; a later call leaves the value in force.
        // Anything below 2 becomes 2.
        t.timeOutMult = mult < 2 ? 2 : mult;
    }
}

// "nnn:nnn": the network before the colon (at most 3 digits), the address
// after it (at most 3 characters).
uint16_t ParseSystemAddress(const char* text) {
    char net[4] = {}, adr[4] = {};
    const char* colon = std::strchr(text, ':');
    // Without a colon the whole text counts as the network, and the empty address gives 0.
    size_t n = colon ? static_cast<size_t>(colon - text) : std::strlen(text);
    std::memcpy(net, text, n < 3 ? n : 3);
    if (colon) std::strncpy(adr, colon + 1, 3);
    // The address takes the low seven bits: "255:124" becomes 255 * 128 + 124 = 32764, and "3:5"
    // becomes 389.
    return static_cast<uint16_t>(std::atoi(net) * 128 + std::atoi(adr));
}

void ReadMlnkAddress() {
    D().mlnkInterface = GetPrivateProfileInt("ZRCDrv", "MLNKInterface", 1, TeskIniFile()) != 0;
    char text[16] = {};
    GetPrivateProfileString("PC", "PCSysAdr", "255:124", text, sizeof text, GetINIFullPath("MLNK.INI"));
    D().ownAddress = ParseSystemAddress(text);
}

}  // namespace zrcd
