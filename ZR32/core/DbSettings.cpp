#include "DbSettings.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include <sys/stat.h>

#include "zrplatform/paths.h"

#include "ZR32.h"


namespace {

// Room for a generated password or a long host name; a setting is never cut.
constexpr DWORD kTextRoom = 256;

std::string read_text(const char* section, const char* key, const char* def, const char* file) {
    char buf[kTextRoom] = {};
    GetPrivateProfileString(section, key, def, buf, kTextRoom, file);
    return buf;
}

}  // namespace

void DbSettings::LoadFrom(const char* file) {
    // Every table object reads the settings when it is made; a file that has
    // not changed since the last read is not parsed again.
    struct Seen {
        dev_t dev;
        ino_t ino;
        off_t size;
        struct timespec mtime;
        DbSettings settings;
    };
    static std::mutex mutex;
    static std::map<std::string, Seen> seen;
    struct stat st {};
    const std::string key = file ? file : "";
    // The name as written is mostly the file itself; the path rule only when it is not.
    const bool asWritten = key.find('\\') == std::string::npos && !(key.size() >= 2 && key[1] == ':');
    const bool known = (asWritten && ::stat(key.c_str(), &st) == 0) || ::stat(zrm::map_path(key).c_str(), &st) == 0;
    if (known) {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = seen.find(key);
        if (it != seen.end() && it->second.dev == st.st_dev && it->second.ino == st.st_ino &&
            it->second.size == st.st_size && it->second.mtime.tv_sec == st.st_mtim.tv_sec &&
            it->second.mtime.tv_nsec == st.st_mtim.tv_nsec) {
            *this = it->second.settings;
            return;
        }
    }
    ReadFrom(file);
    if (known) {
        std::lock_guard<std::mutex> lock(mutex);
        seen[key] = Seen{st.st_dev, st.st_ino, st.st_size, st.st_mtim, *this};
    }
}

void DbSettings::ReadFrom(const char* file) {
    strDbType = read_text("Database", "DbType", "MYSQL", file);
    strHost = read_text("Database", "Host", "127.0.0.1", file);
    const char* sec = strDbType.c_str();
    // No account is assumed: without UserName the connection is refused.
    strUserName = read_text(sec, "UserName", "", file);
    strPassword = read_text(sec, "Password", "", file);
    strDataBaseName = read_text(sec, "DataBaseName", "ZRM_MIGRATION", file);
    nLogLevel = static_cast<int16_t>(GetPrivateProfileInt(sec, "LogLevel", 1, file));
    nPortNo = static_cast<int32_t>(GetPrivateProfileInt(sec, "PortNo", 3306, file));
    nTimeout = static_cast<int32_t>(GetPrivateProfileInt(sec, "Timeout", 2147483647, file));
}

void DbSettings::Load() {
    std::string path = GetINIFullPath("DATABASE.INI");
    LoadFrom(path.c_str());
}

zrsql::ConnectParams DbSettings::ConnectParams() const {
    zrsql::ConnectParams p;
    p.host = strHost;
    p.port = static_cast<unsigned>(nPortNo);
    p.user = strUserName;
    p.password = strPassword;
    p.database = strDataBaseName;
    p.timeout_ms = nTimeout > 0 ? static_cast<uint32_t>(nTimeout) : 2147483647u;
    return p;
}
