// Area passwords: the state of the areas, its saved form and the scrambling.
#include "AreaState.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <windows.h>

#include "ZR32.h"
#include "ZRPassword.h"
#include "zrplatform/paths.h"

namespace zr32::area {

namespace {

constexpr const char kStateFile[] = "ZrUtilityID.zrm";
// The gateways' password file: a 6-byte header, then one 7-byte record per
// area whose first 6 bytes are the area's scrambled password.
constexpr const char kGatewayFile[] = "APL.ZRA";
constexpr off_t kGatewayHeader = 6, kGatewayRecord = 7;
constexpr const char kSection[] = "pwid";
// The scrambling constants the gateways use as well.
constexpr uint8_t kSeed = 0x5A;
uint8_t PositionTerm(int i) { return static_cast<uint8_t>(i * 7 + 3); }

Entry g_areas[kAreas];
int g_timeOut = 900;

std::string Key(unsigned area) { return std::to_string(area & 0xFF); }

// The saved state holds when passwords were accepted: it is the user's
// own, so the file is kept readable and writable by its owner only.
void KeepPrivate() {
    const std::string path = SavedStatePath();
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    struct stat st{};
    if (fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) fchmod(fd, st.st_mode & 0700);
    close(fd);
}

}  // namespace

Entry& At(unsigned area) { return g_areas[area & 0xFF]; }

std::string SavedStatePath() { return zrm::map_path(zrm::config_dir() + "/" + kStateFile); }

void Load(unsigned area) {
    char value[64] = {};
    GetPrivateProfileString(kSection, Key(area).c_str(), "0,,0", value, sizeof value, kStateFile);
    Entry& e = At(area);
    const char* first = std::strchr(value, ',');
    const char* last = std::strrchr(value, ',');
    if (std::strlen(value) <= 4 || !first) {
        e = Entry{};
        return;
    }
    // entered, password, level: the password field of older files is not
    // taken; a password lives only in the process it was given in.
    e.entered = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
    e.level = static_cast<uint8_t>(std::atoi(last + 1));
    if (e.entered == 0) e.password = Password{};
}

void Save(unsigned area) {
    const Entry& e = At(area);
    KeepPrivate();
    if (e.entered != 0 && e.level > 3) {
        char value[40];
        std::snprintf(value, sizeof value, "%u,,%d", e.entered, e.level);
        WritePrivateProfileString(kSection, Key(area).c_str(), value, kStateFile);
    } else {
        WritePrivateProfileString(kSection, Key(area).c_str(), nullptr, kStateFile);
    }
}

std::string GatewayPasswordPath() {
    char dir[MAX_PATH] = {};
    GetPrivateProfileString("Install", "ZRADir", "", dir, sizeof dir, TeskIniFile());
    std::string path = dir;
    if (path.empty()) return path;
    if (path.back() != '\\' && path.back() != '/') path += '/';
    return zrm::map_path(path + kGatewayFile);
}

bool StoredGatewayPassword(unsigned area, Password& scrambled) {
    const std::string path = GatewayPasswordPath();
    if (path.empty()) return false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st{};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && (st.st_mode & 077) != 0) {
        // The passwords are the gateways': the file is its owner's alone.
        ok = fchmod(fd, st.st_mode & 0600) == 0;
    }
    Password p{};
    if (ok) {
        const off_t at = kGatewayHeader + static_cast<off_t>(area & 0xFF) * kGatewayRecord;
        ok = pread(fd, p.data(), p.size(), at) == static_cast<ssize_t>(p.size()) && p != Password{};
    }
    close(fd);
    if (ok) scrambled = p;
    return ok;
}

int TimeOut() { return g_timeOut; }

namespace {
// Each byte XOR the previous scrambled byte (the seed for the first) XOR its
// position's term: the same step both ways, chained on the scrambled side.
Password Chain(const Password& in, bool scrambling) {
    Password out{};
    uint8_t previous = kSeed;
    for (int i = 0; i < kPasswordLength; ++i) {
        out[i] = static_cast<uint8_t>(in[i] ^ previous ^ PositionTerm(i));
        previous = scrambling ? out[i] : in[i];
    }
    return out;
}
}  // namespace

Password Scramble(const Password& plain) { return Chain(plain, true); }
Password Unscramble(const Password& scrambled) { return Chain(scrambled, false); }

Password FromText(const std::string& text) {
    Password p{};
    std::memcpy(p.data(), text.data(), std::min(text.size(), p.size()));
    return p;
}

}  // namespace zr32::area

using namespace zr32::area;

extern "C" void ZRPasResetPass(unsigned area) {
    Entry& e = At(area);
    e.entered = 0;
    e.password = Password{};
    // Other programs of the user read the saved state too.
    Save(area);
}

extern "C" void ZRPasResetALLPass(void) {
    for (unsigned a = 0; a < kAreas; ++a) {
        At(a).entered = 0;
        At(a).password = Password{};
    }
    KeepPrivate();
    WritePrivateProfileString(kSection, nullptr, nullptr, kStateFile);
}

extern "C" int ZRPasSetTimeOut(int seconds) {
    g_timeOut = seconds;
    return g_timeOut;
}
