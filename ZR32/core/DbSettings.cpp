#include "DbSettings.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
