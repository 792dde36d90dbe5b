// Read-only profile lookups for the time before the profile module is in the
// tree; with profile.h present this header adds nothing.
#pragma once

#if !__has_include("zrplatform/profile.h")
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "zrplatform/base.h"

namespace zrm_profile_fallback {
inline std::string lookup(const char* section, const char* key, const char* file, bool& found) {
    std::ifstream in(file, std::ios::binary);
    std::string line, cur;
    found = false;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.size() > 1 && line[0] == '[') {
            cur = line.substr(1, line.find(']') - 1);
            continue;
        }
        auto eq = line.find('=');
        if (eq == std::string::npos || strcasecmp(cur.c_str(), section) != 0) continue;
        if (strcasecmp(line.substr(0, eq).c_str(), key) == 0) {
            found = true;
            return line.substr(eq + 1);
        }
    }
    return std::string();
}
}  // namespace zrm_profile_fallback

inline DWORD GetPrivateProfileString(const char* s, const char* k, const char* d, char* out, DWORD n,
                                     const char* f) {
    bool found;
    std::string v = zrm_profile_fallback::lookup(s, k, f, found);
    if (!found) v = d ? d : "";
    std::snprintf(out, n, "%s", v.c_str());
    return static_cast<DWORD>(std::strlen(out));
}
inline UINT GetPrivateProfileInt(const char* s, const char* k, int d, const char* f) {
    bool found;
    std::string v = zrm_profile_fallback::lookup(s, k, f, found);
    return found ? static_cast<UINT>(std::strtol(v.c_str(), nullptr, 10)) : static_cast<UINT>(d);
}
#endif
