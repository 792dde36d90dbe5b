// Wide texts of the log rows: copies, 8-bit forms, and the log rows that
// follow from a definition row. The texts stand at odd addresses inside the
// packed rows: they are passed as a pointer and a length of characters
// (binding the array itself by reference is an odd-address access too), and
// their characters are read and written bytewise.
#pragma once

#include <cstring>
#include <string>

#include "ZR2LOG.h"
#include "ZR2LOGDF.h"

inline void CopyWide(char16_t* to, size_t n, const char16_t* from) {
    std::memset(to, 0, n * sizeof(char16_t));
    char16_t c;
    for (size_t i = 0; i + 1 < n && (std::memcpy(&c, from + i, sizeof c), c); ++i) std::memcpy(to + i, &c, sizeof c);
}

// Each 8-bit character as the wide character of the same value.
inline void PutWide(char16_t* to, size_t n, const std::string& from) {
    std::memset(to, 0, n * sizeof(char16_t));
    for (size_t i = 0; i + 1 < n && i < from.size(); ++i) {
        const char16_t c = static_cast<unsigned char>(from[i]);
        std::memcpy(to + i, &c, sizeof c);
    }
}

// At most `max` characters; a character above 255 becomes '?'.
inline std::string NarrowText(const char16_t* text, size_t max) {
    std::string s;
    char16_t c;
    for (size_t i = 0; i < max && (std::memcpy(&c, text + i, sizeof c), c); ++i) s += c <= 0xFF ? static_cast<char>(c) : '?';
    return s;
}

// The log row of a definition row: its identity, and for a head its names;
// `logDid` is the log row's device word.
inline ZR2LOG LogRowOf(const ZR2LOGDF& d, uint16_t logDid) {
    ZR2LOG l{};
    l.byRecType = d.byRecType;
    l.uVirAddr = d.uVirAddr;
    l.wSMDid = d.wSMDid;
    l.wLogGrp = d.wLogGrp;
    l.wLogProbe = d.wLogProb;
    l.wLogDid = logDid;
    l.byLogType = d.byLogType;
    if (d.byRecType == 0) {
        CopyWide(l.u_LogStmDat.szSiteName, sizeof l.u_LogStmDat.szSiteName / sizeof(char16_t), d.u_StmDat.szSiteName);
        CopyWide(l.u_LogStmDat.szDeviceName, sizeof l.u_LogStmDat.szDeviceName / sizeof(char16_t), d.u_StmDat.szDeviceName);
        CopyWide(l.u_LogStmDat.szLogGrpName, sizeof l.u_LogStmDat.szLogGrpName / sizeof(char16_t), d.u_StmDat.szLogGrpName);
    } else {
        l.wCid = d.wCid;
        l.wVid = d.wVid;
        l.UniqueId = d.UniqueId;
        l.lDelTime = 1;
    }
    return l;
}
