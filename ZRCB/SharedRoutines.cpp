// The routines every part of the program uses: the state tables of its
// dialogs, the unit and description lookup, the display text of a value,
// address and text helpers and the message boxes with the program's texts.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CommonHelpers.h"
#include "SqlText.h"
#include "ZR32.h"
#include "ZRTBRUG.h"
#include "Zrcb.h"

namespace {

struct Cell {
    uint8_t table, state, event, next, action;
};

// Every cell that does not keep the state with action 0.
constexpr Cell kCells[] = {
    // Table 0: the unit list with the dispatcher.
    // Close while the dispatcher has not answered (none may run) ends the list.
    {0, 0, 0, 1, 1}, {0, 0, 5, 2, 21}, {0, 0, 6, 0, 12}, {0, 0, 2, 0, 2},
    {0, 1, 0, 1, 2}, {0, 1, 5, 1, 2}, {0, 1, 2, 1, 2},
    {0, 2, 1, 2, 5}, {0, 2, 4, 2, 5}, {0, 2, 2, 2, 6}, {0, 2, 3, 2, 7}, {0, 2, 7, 2, 22}, {0, 2, 9, 0, 9},
    {0, 2, 11, 3, 13}, {0, 2, 12, 4, 14},
    {0, 3, 5, 3, 8}, {0, 3, 6, 2, 11}, {0, 3, 9, 2, 7},
    {0, 4, 5, 4, 10}, {0, 4, 6, 4, 10}, {0, 4, 9, 0, 9}, {0, 4, 11, 3, 13},
    // Table 1: the unit list without the dispatcher.
    {1, 0, 8, 1, 21}, {1, 1, 1, 1, 20}, {1, 1, 4, 1, 20}, {1, 1, 2, 0, 1}, {1, 1, 3, 1, 7}, {1, 1, 7, 1, 22},
    {1, 1, 9, 0, 1},
    // Table 2: the functions dialog and the parameter view.
    {2, 0, 1, 1, 2}, {2, 0, 2, 0, 18}, {2, 0, 4, 1, 2},
    {2, 1, 5, 2, 0}, {2, 1, 6, 0, 15}, {2, 1, 7, 0, 13}, {2, 1, 10, 1, 5},
    {2, 2, 1, 4, 12}, {2, 2, 2, 3, 12}, {2, 2, 4, 4, 12}, {2, 2, 10, 2, 5}, {2, 2, 11, 3, 11},
    {2, 3, 5, 0, 14}, {2, 3, 6, 1, 14},
    {2, 4, 5, 1, 6},
    {2, 6, 5, 6, 20},
    // Table 3: backup, copy and restore, and the documentation print.
    {3, 0, 0, 0, 1}, {3, 0, 5, 1, 0}, {3, 0, 6, 0, 14},
    {3, 1, 1, 2, 6}, {3, 1, 2, 0, 12}, {3, 1, 9, 1, 2}, {3, 1, 11, 2, 6}, {3, 1, 12, 3, 10},
    {3, 2, 5, 2, 7}, {3, 2, 6, 1, 8}, {3, 2, 7, 1, 13}, {3, 2, 9, 1, 9},
    {3, 3, 5, 1, 11}, {3, 3, 6, 1, 8}, {3, 3, 9, 1, 0}, {3, 3, 12, 1, 10},
    // Table 4: the plant overview.
    {4, 0, 2, 0, 1}, {4, 0, 5, 0, 8}, {4, 0, 6, 0, 8}, {4, 0, 7, 4, 14}, {4, 0, 8, 1, 10},
    {4, 1, 5, 1, 12}, {4, 1, 6, 1, 12}, {4, 1, 7, 3, 20}, {4, 1, 8, 2, 0}, {4, 1, 9, 4, 14},
    {4, 2, 0, 2, 26}, {4, 2, 1, 6, 20}, {4, 2, 4, 6, 20}, {4, 2, 2, 3, 20}, {4, 2, 3, 2, 17},
    {4, 2, 5, 2, 23}, {4, 2, 6, 2, 23}, {4, 2, 10, 2, 15}, {4, 2, 11, 2, 16}, {4, 2, 12, 5, 20},
    {4, 3, 5, 3, 23}, {4, 3, 6, 3, 23}, {4, 3, 8, 0, 1},
    {4, 4, 5, 4, 22}, {4, 4, 6, 4, 22}, {4, 4, 8, 0, 2},
    {4, 5, 5, 5, 23}, {4, 5, 6, 5, 23}, {4, 5, 8, 1, 27}, {4, 5, 9, 2, 0}, {4, 5, 10, 5, 24},
    {4, 6, 5, 6, 23}, {4, 6, 6, 6, 23}, {4, 6, 8, 1, 25},
};

struct Tables {
    uint8_t bytes[5][kStates][kEvents][2];
    constexpr Tables() : bytes{} {
        for (int t = 0; t < 5; ++t)
            for (int s = 0; s < kStates; ++s)
                for (int e = 0; e < kEvents; ++e) bytes[t][s][e][0] = static_cast<uint8_t>(s);
        for (const Cell& c : kCells) {
            bytes[c.table][c.state][c.event][0] = c.next;
            bytes[c.table][c.state][c.event][1] = c.action;
        }
    }
};
constexpr Tables kTables;
static_assert(sizeof kTables.bytes == 910);

bool InRange(int16_t table, int16_t state, int16_t event) {
    return table >= 0 && table < 5 && state >= 0 && state < kStates && event >= 0 && event < kEvents;
}

}  // namespace

uint8_t StateTableNext(int16_t table, int16_t state, int16_t event) {
    return InRange(table, state, event) ? kTables.bytes[table][state][event][0] : static_cast<uint8_t>(state);
}

uint8_t StateTableAction(int16_t table, int16_t state, int16_t event) {
    return InRange(table, state, event) ? kTables.bytes[table][state][event][1] : 0;
}

bool IsSysAdrText(const char* text) {
    if (!text || std::strlen(text) != 7) return false;
    for (int i = 0; i < 7; ++i)
        if (i == 3 ? text[i] != ':' : (text[i] < '0' || text[i] > '9')) return false;
    return true;
}

std::string UnitCondition(const char* sysAdr) {
    const std::string adr = zrsql::QuoteText(sysAdr ? sysAdr : "");
    if (DeviceType() == 0)
        return "where szSysAdr = " + adr + " AND (iUsType = 32 OR iUsType = 33 OR iUsType = 31) AND DomainAdr = '00' "
               "AND SubNetAdr = '000'";
    const bool plain = std::strcmp(g_DomainText, "00") == 0 && std::strcmp(g_SubnetText, "000") == 0;
    std::string sql = "where szSysAdr = " + adr + " AND (iUsType = 36 OR iUsType = 37)";
    if (!plain)
        sql += " AND DomainAdr = " + zrsql::QuoteText(g_DomainText) + " AND SubNetAdr = " + zrsql::QuoteText(g_SubnetText);
    return sql;
}

short LookupParamDescription(NETCNF* unit, ZRCDES* row, const char* sysAdr, int16_t blockType, int16_t blockNo,
                             int16_t parNo, int16_t group) {
    // Only an address of the unit form is looked up.
    if (!IsSysAdrText(sysAdr)) return DbStatusNoRow;
    DbExRequest req{};
    req.iSqlMode = 1;
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "%s", UnitCondition(sysAdr).c_str());
    char key[8] = {};
    std::memcpy(key, sysAdr, 7);
    short st = DbGetCEx("NETCNF", 0, key, sizeof key, unit, sizeof(NETCNF), DbOpGetEqual, 0, &req);
    if (st != 0) return st;
#pragma pack(push, 1)
    struct {
        char desId[14];
        int16_t blockType, blockNo, parNo, group;
    } k{};
#pragma pack(pop)
    static_assert(sizeof k == 22);
    std::memcpy(k.desId, unit->szDesId, sizeof k.desId);
    k.blockType = blockType;
    k.blockNo = blockNo;
    k.parNo = parNo;
    k.group = group;
    st = DbGetC("ZRCDES", 1, &k, sizeof k, row, sizeof(ZRCDES), group == -1 ? DbOpGetGreaterOrEqual : DbOpGetEqual, 0);
    if (st != 0) return st;
    // Any group: the row found must be the parameter asked for, not the next one in key order.
    if (std::strncmp(row->szDesId, unit->szDesId, sizeof row->szDesId) != 0 || row->iBlockType != blockType ||
        row->iBlockNo != blockNo || row->iParNo != parNo)
        return DbStatusNoRow;
    return 0;
}

int FormatParamValue(uint16_t modeWord, char* out, uint8_t byParType, uint8_t decimals, uint32_t raw) {
    const int16_t v16 = static_cast<int16_t>(raw & 0xFFFF);
    switch (byParType) {
    case 246: return std::sprintf(out, "%9d", static_cast<int32_t>(raw));
    case 247: return std::sprintf(out, "%9u", raw);
    case 248:
        if (modeWord == 0) return std::sprintf(out, "%9s", (raw & 0xFFFF) ? g_OnText : g_OffText);
        if (modeWord == 1) return std::sprintf(out, "%9d", v16);
        return byParType;
    case 0:
    case 249: return std::sprintf(out, "%9d", v16);
    case 250:
    case 253: {
        float f;
        std::memcpy(&f, &raw, 4);
        const double small = decimals == 1 ? 0.1 : 0.01;
        const double large = decimals == 1 ? 99999999.9 : 9999999.99;
        double d = f;
        if (d > -small && d < small) d = 0;
        if (std::isnan(d) || d < -large || d > large) return std::sprintf(out, "*******");
        return std::sprintf(out, "%8.1f", d);
    }
    case 251: return std::sprintf(out, "   %02d:%02d", v16 / 60, v16 % 60);
    case 252: return std::sprintf(out, "%9u", raw & 0xFFFF);
    default: return byParType;
    }
}

uint16_t SwapBytes16(uint16_t value) { return static_cast<uint16_t>((value << 8) | (value >> 8)); }

int ParseSysAdrText(uint8_t* out, const char* text) {
    char a[4] = {}, b[4] = {};
    const size_t n = text ? std::strlen(text) : 0;
    if (n > 0) std::memcpy(a, text, n < 3 ? n : 3);
    if (n > 4) std::memcpy(b, text + 4, n - 4 < 3 ? n - 4 : 3);
    const int second = std::atoi(b);
    out[0] = static_cast<uint8_t>(std::atoi(a));
    out[1] = static_cast<uint8_t>(second);
    return second;
}

char* StripTrailingBlanks(char* text) {
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') text[--n] = 0;
    return text;
}

int CopyBytes(void* destination, const void* source, int16_t count) {
    auto* d = static_cast<uint8_t*>(destination);
    const auto* s = static_cast<const uint8_t*>(source);
    for (int16_t i = 0; i < count; ++i) d[i] = s[i];
    return 0;
}

void PumpMessages() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

int DiffersFromNetwork(const char* a, const char* b) {
    if (!b || !*b) return 0;
    return std::strncmp(a ? a : "", b, 3) != 0 ? 1 : 0;
}

std::string ZrcbText(int textNo) {
    char buf[256] = {};
    LoadTextString(g_MainWindow, g_Instance, textNo, buf, sizeof buf);
    return buf;
}

int ShowTextMessage(HWND owner, int textNo, UINT type) {
    char text[81] = {};
    LoadTextString(g_MainWindow, g_Instance, textNo, text, sizeof text);
    return MessageBox(owner, text, "", type);
}

int ShowTextMessageCaption(HWND owner, int textNo, int captionNo, UINT type) {
    char text[81] = {}, caption[41] = {};
    LoadTextString(g_MainWindow, g_Instance, textNo, text, sizeof text);
    LoadTextString(g_MainWindow, g_Instance, captionNo, caption, sizeof caption);
    return MessageBox(owner, text, caption, type);
}

bool SignedOnUserLevel(int16_t* level) {
    ZRTBRUG user{};
    if (DbRelGetC("ZRTBRUG", 0, &user, sizeof user, DbOpGetFirst, 0) != 0) return false;
    *level = user.iUserLevel;
    return true;
}
