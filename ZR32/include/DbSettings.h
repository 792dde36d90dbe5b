// The MySQL connection settings of DATABASE.INI.
#pragma once

#include <cstdint>
#include <string>

#include "SqlClient.h"

struct DbSettings {
    std::string strUserName;
    std::string strPassword;
    std::string strHost;
    std::string strDataBaseName;
    std::string strDbType;
    int16_t nLogLevel = 1;
    int32_t nPortNo = 3306;
    int32_t nTimeout = 2147483647;

    // Reads DATABASE.INI beside the program (GetINIFullPath).
    void Load();
    // Reads the given file (again only when it has changed since the last read).
    void LoadFrom(const char* iniPath);

    zrsql::ConnectParams ConnectParams() const;

private:
    void ReadFrom(const char* iniPath);
};
