// The environment block of the process, the legacy copy entry and the suite
// mode word store.
#include "Environment.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "DBMySQL.h"
#include "ZR32.h"

namespace {

#pragma pack(push, 1)
struct EnvEntry {
    char name[9];
    char value[256];
};
#pragma pack(pop)
static_assert(sizeof(EnvEntry) == 265);
constexpr size_t kEntries = 3;
static_assert(sizeof(EnvEntry) * kEntries == 795);

// The block: three entries, the last always the empty end marker.
EnvEntry* g_block = nullptr;
// A value lives until the next look-up of the same thread.
thread_local char g_result[256];
long g_mode_word = 0;

void read_key(const char* section, const char* key, char* out, DWORD size, const char* ini) {
    GetPrivateProfileString(section, key, "", out, size, ini);
}

// Builds the block when the library is loaded and frees it when it goes.
struct LibraryEntry {
    LibraryEntry() { ZREnAllocZRMEnv(GetINIFullPath("TESK.INI")); }
    ~LibraryEntry() { ZREnFreeZRMEnv(); }
} g_library_entry;

}  // namespace

extern "C" int ZREnFreeZRMEnv(void) {
    delete[] g_block;
    g_block = nullptr;
    return 1;
}

extern "C" int ZREnAllocZRMEnv(const char* iniPath) {
    if (g_block) ZREnFreeZRMEnv();
    g_block = new (std::nothrow) EnvEntry[kEntries]();
    if (!g_block) return 0;
    std::strcpy(g_block[0].name, "DATAB");
    read_key("Install", "DATADir", g_block[0].value, sizeof g_block[0].value, iniPath);
    if (!g_block[0].value[0]) return 0;
    std::strcpy(g_block[1].name, "TESKTEXT");
    read_key("Install", "DATADir", g_block[1].value, sizeof g_block[1].value, iniPath);

    char current[25];
    read_key("language", "CurrentLanguage", current, sizeof current, iniPath);
    bool matched = false;
    char list_name[50] = "x";  // the current list name; empty ends the list
    for (int i = 0; i <= 24 && list_name[0]; ++i) {
        char key[16], value[50];
        std::snprintf(key, sizeof key, "Lan%02d", i);
        read_key("Language", key, value, sizeof value, iniPath);
        if (!value[0]) {
            list_name[0] = '\0';
        } else if (std::strlen(value) > 5) {
            // "name,suffix[,...]"
            char* comma = std::strchr(value, ',');
            const char* suffix = "";
            if (comma) {
                *comma = '\0';
                suffix = comma + 1;
                if (char* second = std::strchr(comma + 1, ',')) *second = '\0';
            }
            std::snprintf(list_name, sizeof list_name, "%s", value);
            if (strcasecmp(list_name, current) == 0) {
                size_t have = std::strlen(g_block[1].value);
                std::snprintf(g_block[1].value + have, sizeof g_block[1].value - have, "%s", suffix);
                matched = true;
            }
        }
    }
    return matched ? 1 : 0;
}

extern "C" const char* ZREnGetZRMEnv(const char* name) {
    if (!g_block || !name) return nullptr;
    size_t i = 0;
    while (i < kEntries && g_block[i].name[0] && strcasecmp(g_block[i].name, name) != 0) ++i;
    if (i == kEntries || !g_block[i].name[0] || !g_block[i].value[0]) return nullptr;
    std::memcpy(g_result, g_block[i].value, sizeof g_result);
    return g_result;
}

extern "C" int ZREnIsWindows31(void) { return 0; }

extern "C" long TeskInitZRMmMode(long value) {
    g_mode_word = value;
    return value;
}

namespace {
// A byte-for-byte copy; -1 on any failure, with nothing left open.
int copy_file(const char* source, const char* target) {
    int in = open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0) return -1;
    int out = open(target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        close(in);
        return -1;
    }
    int result = 0;
    char buf[10000];
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result = -1;
            break;
        }
        if (n == 0) break;
        if (write(out, buf, static_cast<size_t>(n)) != n) {
            result = -1;
            break;
        }
    }
    close(in);
    if (close(out) != 0) result = -1;
    return result;
}
}  // namespace

extern "C" int ZREnDosCopy(const char* source, const char* target) {
    // The server mode of the configuration; without the key the copy is the
    // legacy servers' file copy (unlike the record interface's default of 0).
    char text[3];
    GetPrivateProfileString("Systeminfo", "ZRServerMode", "1", text, sizeof text, TeskIniFile());
    short mode = static_cast<short>(std::atoi(text));
    if (mode == 0) {
        CDBMYSQL* db = CDBMYSQLGetInstance(0);
        if (!db) return -1;
        char src[MAX_PATH], dst[MAX_PATH];
        std::snprintf(src, sizeof src, "%s", source ? source : "");
        std::snprintf(dst, sizeof dst, "%s", target ? target : "");
        return static_cast<short>(db->CopyTable(src, dst));
    }
    if (mode < 0 || mode > 2) return mode;
    if (!source || !target) return -1;
    return copy_file(zrm::map_path(source).c_str(), zrm::map_path(target).c_str());
}
