// What the gateway and controller lists share: the filter patterns and the
// unit search of NETCNF.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "CommonHelpers.h"
#include "GatewayList.h"
#include "Helpers.h"
#include "NETCNF.h"
#include "SqlText.h"
#include "ZR32.h"

// The caller's buffers must hold 8, 8 and 18 bytes. They are cleared first, so an empty filter
// field stays an empty pattern and is not padded.
void MakePatterns(const UnitFilter& in, char* network, char* node, char* idCode) {
    std::memset(network, 0, 8);
    std::memset(node, 0, 8);
    std::memset(idCode, 0, 18);
    std::memcpy(network, in.network, strnlen(in.network, 3));
    std::memcpy(node, in.node, strnlen(in.node, 3));
    if (network[0]) ZeroPadWildcardField(network, 3);
    if (node[0]) ZeroPadWildcardField(node, 3);
    char id[18] = {};
    std::memcpy(id, in.idCode, strnlen(in.idCode, 16));
    TrimBlanks(id);
    if (char* star = std::strchr(id, '*')) {
        // A star becomes question marks up to position 16 and whatever followed it is lost:
        // "AB*CD" turns into "AB" and 14 question marks.
        for (char* p = star; p < id + 16; ++p) *p = '?';
        id[16] = 0;
    }
    std::memcpy(idCode, id, 17);
}

bool PatternMatch(const char* pattern, const char* text) {
    const size_t n = std::max(std::strlen(pattern), std::strlen(text));
    for (size_t i = 0; i < n; ++i) {
        const char p = i < std::strlen(pattern) ? pattern[i] : 0;
        const char t = i < std::strlen(text) ? text[i] : 0;
        if (p != '?' && p != t) return false;
    }
    return true;
}

// Returns the lowest free number: 3 for a list with 1, 2 and 4, and 1 for an empty list. 0 means
// none can be given.
int NewLogNumber(HWND list) {
    bool used[1000] = {};
    const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        const int logNo = LOWORD(SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        // Also keeps the index inside used; a list error of -1 shows up here as 65535 and gives 0.
        if (logNo == 0 || logNo > 999) return 0;
        used[logNo] = true;
    }
    for (int k = 1; k <= 999; ++k)
        if (!used[k]) return k;
    return 0;
}

// Every NETCNF unit of the suite's types whose address (key 0) or id code
// (key 1) matches the pattern, in address order.
void ForEachUnit(bool byAddress, const std::string& pattern, const std::function<void(const NETCNF&)>& each) {
    const std::string tail = std::string("where ") + (byAddress ? "szSysAdr" : "szIdCode") + " like " +
                             zrsql::QuoteText(pattern) +
                             " AND (iUsType = 32 OR iUsType = 33 OR iUsType = 31) AND \t\t\t\t\t\t   "
                             "DomainAdr='00' AND SubNetAdr='000'ORDER BY szSysAdr ASC";
    DbExRequest req{};
    req.iSqlMode = 1;
    // A condition that does not fit the request, with its final zero, ends the search without a
    // call to each.
    if (tail.size() >= sizeof req.szSqlTail) return;
    std::memcpy(req.szSqlTail, tail.data(), tail.size());
    NETCNF row{};
    char key[18] = {};
    std::memcpy(key, pattern.data(), std::min(pattern.size(), sizeof key - 1));
    for (short op = 12;; op = 6) {
        // The first pass uses operation 12, later ones 6 to move on. Statuses 4 and 9 end the
        // search quietly; others are reported.
        const short st = Dath000MaskeHentEx("NETCNF", byAddress ? 0 : 1, key, &row, sizeof row, op, 0, &req);
        if (st != 0) {
            if (st != 4 && st != 9) ReportDatabaseError("NETCNF", st, HISTDEF_MODULE("013"), __LINE__);
            return;
        }
        // The same row is overwritten by the next read, so a callback that needs it later must
        // copy it.
        each(row);
    }
}
