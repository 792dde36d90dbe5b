// Server modes, the connections they need, the raw record call of the legacy
// server and the open-table registry of the legacy modes.
#include "ServerModes.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DbTypes.h"
#include "Environment.h"
#include "ServerLink.h"
#include "ZR32.h"
#include "ZR32Internal.h"
#include "zrplatform/automation.h"

using zrm::automation::Variant;

namespace zr32 {

namespace {

short g_mode = -1;
bool g_not_init_shown = false;

std::unique_ptr<zrm::automation::Client> g_zrserv32;  // mode 0
std::unique_ptr<zrm::automation::Client> g_legacy;    // mode 1

constexpr size_t kPosLen = 128;

// ---- the open-table registry ----
struct Entry {
    std::string name;  // "*" when free
    unsigned char pos[kPosLen];
    short owner;
};
std::vector<Entry> g_registry;  // entry 0 is never used
unsigned char g_shared_key[256];
unsigned char g_reset_pos[kPosLen];
unsigned short g_data_len = 0;

bool is_free(const Entry& e) { return e.name == "*"; }

Entry* find_entry(const char* table, short owner) {
    for (size_t i = 1; i < g_registry.size(); ++i)
        if (!is_free(g_registry[i]) && g_registry[i].owner == owner && strcasecmp(g_registry[i].name.c_str(), table) == 0)
            return &g_registry[i];
    return nullptr;
}

short read_mode_setting() {
    char text[3];
    GetPrivateProfileString("Systeminfo", "ZRServerMode", "0", text, sizeof text, TeskIniFile());
    return static_cast<short>(std::atoi(text));
}

short connect(short mode) {
    switch (mode) {
    case 0:
        if (!g_zrserv32) g_zrserv32 = std::make_unique<zrm::automation::Client>();
        if (!g_zrserv32->connected() && g_zrserv32->Create("ZRServ32.Document") != S_OK) return 2;
        break;
    case 1:
        if (!g_legacy) g_legacy = std::make_unique<zrm::automation::Client>();
        if (!g_legacy->connected() && g_legacy->Create("ZRServer.data.1") != S_OK) return 2;
        break;
    case 2:
        if (!LegacyWindowLink::Instance().Create()) return 2;
        break;
    default:
        return 10;
    }
    // Local times follow the system's zone from here on.
    ResetTimeZone();
    return 0;
}

}  // namespace

short ServerMode() { return g_mode; }

short NotServed(short mode) {
    if (mode < 0 && !g_not_init_shown) {
        g_not_init_shown = true;
        ShowMessage("The ZRServer and it's services\nare unavailible\n\n(Reason: The ZRServerInit was not called)",
                    "Message from ZR32.dll to programmer:", MB_OK | MB_ICONERROR | MB_TASKMODAL);
    }
    return DbStatusNoServer;
}

zrm::automation::Client* AutomationLink(short mode) {
    auto* c = mode == 0 ? g_zrserv32.get() : mode == 1 ? g_legacy.get() : nullptr;
    if (!c) return nullptr;
    // A connection lost to a server that ended or did not answer is made
    // again for the next call, to the server that runs by then (started when
    // none does), so one lost server does not cut the program off for good.
    if (!c->connected() && c->Create(mode == 0 ? "ZRServ32.Document" : "ZRServer.data.1") != S_OK) return nullptr;
    return c;
}

// ---- raw record call ----
short RawCall(short mode, short op, void* pos, void* data, unsigned short* dataLen, void* key, short keyLen,
              short keyNo) {
    if (mode == 1) {
        auto* link = AutomationLink(1);
        if (!link) return -1;
        auto* d = static_cast<unsigned char*>(data);
        auto* k = static_cast<unsigned char*>(key);
        auto* p = static_cast<unsigned char*>(pos);
        size_t klen = keyLen > 0 ? static_cast<size_t>(keyLen) : 0;
        std::vector<Variant> args{
            Variant::I2(op),
            Variant::Bytes(std::vector<uint8_t>(p, p + kPosLen), true),
            Variant::Bytes(d ? std::vector<uint8_t>(d, d + *dataLen) : std::vector<uint8_t>(), true),
            Variant::Bytes(k ? std::vector<uint8_t>(k, k + klen) : std::vector<uint8_t>(), true),
            Variant::I2(keyNo)};
        Variant result;
        if (link->Invoke(6, args, &result) != S_OK) return -1;
        std::memcpy(p, args[1].bytes.data(), std::min(kPosLen, args[1].bytes.size()));
        if (d && !args[2].bytes.empty()) std::memcpy(d, args[2].bytes.data(), std::min<size_t>(*dataLen, args[2].bytes.size()));
        if (k) std::memcpy(k, args[3].bytes.data(), std::min(klen, args[3].bytes.size()));
        return static_cast<short>(result.i);
    }
    if (mode == 2) return LegacyWindowLink::Instance().RecordCall(op, pos, data, dataLen, key, keyLen, keyNo);
    return NotServed(mode);
}

// ---- registry routines ----
namespace {
short open_entry(const std::string& name, const char* path, short openMode, short owner, short mode) {
    if (find_entry(name.c_str(), owner)) return -1;
    size_t slot = 0;
    for (size_t i = 1; i < g_registry.size(); ++i)
        if (is_free(g_registry[i])) {
            slot = i;
            break;
        }
    if (!slot) {
        if (g_registry.empty()) g_registry.resize(1);
        g_registry.push_back(Entry{});
        slot = g_registry.size() - 1;
    }
    Entry& e = g_registry[slot];
    e.name = name;
    e.owner = owner;
    std::memset(e.pos, 0, sizeof e.pos);
    char key[260] = {};
    std::snprintf(key, sizeof key, "%s", path);
    g_data_len = 0;
    short st = RawCall(mode, DbOpOpen, e.pos, nullptr, &g_data_len, key, sizeof key, openMode);
    if (st != 0) g_registry[slot].name = "*";
    return st;
}

bool all_free() {
    for (size_t i = 1; i < g_registry.size(); ++i)
        if (!is_free(g_registry[i])) return false;
    return true;
}

void reset_and_drop(short mode) {
    g_data_len = 0;
    std::memset(g_reset_pos, 0, sizeof g_reset_pos);
    RawCall(mode, DbOpReset, g_reset_pos, nullptr, &g_data_len, g_shared_key, sizeof g_shared_key, 0);
    g_registry.clear();
}
}  // namespace

short RegOpen(const char* table, short openMode, short owner, short mode) {
    char path[300];
    const char* env = ZREnGetZRMEnv(table);
    if (env) {
        std::snprintf(path, sizeof path, "%s", env);
    } else {
        const char* datab = ZREnGetZRMEnv("DATAB");
        std::snprintf(path, sizeof path, "%s%s.dat", datab ? datab : "", table);
    }
    return open_entry(std::string(table).substr(0, 8), path, openMode, owner, mode);
}

short RegOpenPath(const char* path, short openMode, short owner, short mode) {
    return open_entry(path, path, openMode, owner, mode);
}

short RegClose(const char* table, short owner, short mode) {
    Entry* e = find_entry(table, owner);
    if (!e) return DbStatusNotOpen;
    g_data_len = 0;
    short st = RawCall(mode, DbOpClose, e->pos, nullptr, &g_data_len, g_shared_key, sizeof g_shared_key, 0);
    e->name = "*";
    if (all_free()) reset_and_drop(mode);
    return st;
}

short RegCloseAll(short mode) {
    short result = 0;
    for (size_t i = 1; i < g_registry.size(); ++i) {
        Entry& e = g_registry[i];
        if (is_free(e)) continue;
        g_data_len = 0;
        short st = RawCall(mode, DbOpClose, e.pos, nullptr, &g_data_len, g_shared_key, sizeof g_shared_key, 0);
        if (st != 0) result = st;
        e.name = "*";
    }
    reset_and_drop(mode);
    return result;
}

short RegGet(const char* table, short keyNo, void* key, short keyLen, void* data, short dataLen, short op,
             short lockBias, short owner, short mode) {
    Entry* e = find_entry(table, owner);
    if (!e) return DbStatusNotOpen;
    g_data_len = static_cast<unsigned short>(dataLen);
    return RawCall(mode, static_cast<short>(op + lockBias), e->pos, data, &g_data_len, key, keyLen, keyNo);
}

short RegRelGet(const char* table, short keyNo, void* data, short dataLen, short op, short lockBias, short owner,
                short mode) {
    Entry* e = find_entry(table, owner);
    if (!e) return DbStatusNotOpen;
    g_data_len = static_cast<unsigned short>(dataLen);
    return RawCall(mode, static_cast<short>(op + lockBias), e->pos, data, &g_data_len, g_shared_key,
                   sizeof g_shared_key, keyNo);
}

namespace {
short write_call(short op, const char* table, short keyNo, void* record, short len, short owner, short mode) {
    Entry* e = find_entry(table, owner);
    if (!e) return DbStatusNotOpen;
    g_data_len = static_cast<unsigned short>(len);
    return RawCall(mode, op, e->pos, record, &g_data_len, g_shared_key, sizeof g_shared_key, keyNo);
}
}  // namespace

short RegInsert(const char* table, short keyNo, void* record, short len, short owner, short mode) {
    return write_call(DbOpInsert, table, keyNo, record, len, owner, mode);
}

short RegUpdate(const char* table, short keyNo, void* record, short len, short owner, short mode) {
    return write_call(DbOpUpdate, table, keyNo, record, len, owner, mode);
}

short RegDelete(const char* table, short keyNo, short owner, short mode) {
    return write_call(DbOpDelete, table, keyNo, nullptr, 0, owner, mode);
}

// ---- wildcard search over 20-byte keys ----
namespace {
constexpr size_t kWildKey = 20;

bool printable(unsigned char c) { return (c >= 32 && c <= 126) || c >= 160; }
}  // namespace

short RegWildCardGet(const char* table, short keyNo, const char* pattern, void* data, short dataLen, short op,
                     short lockBias, short mode) {
    Entry* e = find_entry(table, 0);
    if (!e) return DbStatusNotOpen;
    const bool up = !(op == DbOpGetPrevious || op == DbOpGetLast);
    const short step_op = up ? DbOpGetGreaterOrEqual : DbOpGetLessOrEqual;
    const unsigned char fill = up ? ' ' : 255;
    const unsigned char limit = up ? 255 : ' ';
    auto before = [&](unsigned char a, unsigned char b) { return up ? a < b : a > b; };
    const size_t plen = std::strlen(pattern);
    auto pat = [&](size_t i) -> unsigned char { return i < plen ? static_cast<unsigned char>(pattern[i]) : 0; };

    unsigned char key[kWildKey] = {};
    g_data_len = static_cast<unsigned short>(dataLen);
    short st = RawCall(mode, op, e->pos, data, &g_data_len, key, kWildKey, keyNo);
    bool matched = false;
    for (;;) {
        if (st != 0) break;
        // Compare the key the server positioned on with the pattern.
        long step = -1;
        bool star = false;
        bool mismatch = false;
        for (size_t i = 0; i <= plen && i < kWildKey && !mismatch; ++i) {
            unsigned char p = pat(i), k = key[i];
            if (p == '?') {
                if (!printable(k) || k == 0) {
                    mismatch = true;
                    break;
                }
                if (before(k, limit)) step = static_cast<long>(i);
            } else if (p == '*') {
                star = true;
                size_t j = i;
                unsigned char last = 0;
                bool any = false;
                for (; j < kWildKey && key[j]; ++j) {
                    if (before(key[j], limit)) step = static_cast<long>(j);
                    last = key[j];
                    any = true;
                }
                matched = !any || printable(last);
                break;
            } else if (k != p) {
                if (p != 0 && before(k, p)) step = static_cast<long>(i);
                mismatch = true;
            }
            if (!mismatch && !star && i == plen) matched = true;
        }
        if (matched) {
            g_data_len = static_cast<unsigned short>(dataLen);
            return RawCall(mode, static_cast<short>(DbOpGetEqual + lockBias), e->pos, data, &g_data_len, key,
                           kWildKey, keyNo);
        }
        if (step < 0) break;
        // The next key to position on.
        size_t s = static_cast<size_t>(step);
        if (star) {
            key[s] = static_cast<unsigned char>(up ? key[s] + 1 : key[s] - 1);
            std::memset(key + s + 1, 0, kWildKey - s - 1);
        } else {
            if (pat(s) == '?') {
                do {
                    key[s] = static_cast<unsigned char>(up ? key[s] + 1 : key[s] - 1);
                } while (!printable(key[s]));
            } else {
                key[s] = pat(s);
            }
            bool zeros = false;
            for (size_t i = s + 1; i < kWildKey; ++i) {
                unsigned char p = pat(i);
                if (p == '*' || i >= plen) zeros = true;
                key[i] = zeros ? 0 : (p == '?' ? fill : p);
            }
        }
        unsigned short none = 0;
        st = RawCall(mode, static_cast<short>(step_op + DbOpKeyOnly), e->pos, data, &none, key, kWildKey, keyNo);
    }
    if (!matched && st == 0) return DbStatusNoFurtherRow;
    return st;
}

}  // namespace zr32

using namespace zr32;

extern "C" short ZRServerInitEx(short mode) { return connect(mode); }
extern "C" short ZRServerInitCEx(short mode) { return ZRServerInitEx(mode); }

extern "C" short ZRServerInit(void) {
    // The mode is kept as read, also when its connection then fails.
    g_mode = read_mode_setting();
    return connect(g_mode);
}

extern "C" short ZRServerInitC(void) { return ZRServerInit(); }

extern "C" short ZRServerUnInitCEx(short mode) {
    if (mode < 0 || mode > 2) return 1;
    if (mode == 1 && g_legacy) {
        g_legacy.reset();
    } else {
        g_zrserv32.reset();
    }
    return 1;
}

extern "C" short ZRServerUnInitC(void) { return ZRServerUnInitCEx(g_mode); }

extern "C" short DbBTRVEx(short op, void* pos, void* data, unsigned short* dataLen, void* key, short keyLen,
                          short keyNo, short mode) {
    if (mode != 1 && mode != 2) return DbStatusNoServer;
    return RawCall(mode, op, pos, data, dataLen, key, keyLen, keyNo);
}

extern "C" short DbBTRV(short op, void* pos, void* data, unsigned short* dataLen, void* key, short keyLen,
                        short keyNo) {
    short mode = g_mode;
    if (mode == 0) return DbStatusNoServer;  // no message in mode 0
    if (mode != 1 && mode != 2) return NotServed(mode);
    return RawCall(mode, op, pos, data, dataLen, key, keyLen, keyNo);
}

extern "C" short DbBTRVC(short op, void* pos, void* data, unsigned short* dataLen, void* key, short keyLen,
                         short keyNo) {
    return DbBTRV(op, pos, data, dataLen, key, keyLen, keyNo);
}
