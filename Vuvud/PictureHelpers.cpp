/*
 * Helpers for formatting and escaping texts, reading NETCNF rows by condition, with UnitRow built
 * on UnitRows, and collecting a picture's keys.
 */
#include "PictureHelpers.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "SqlText.h"
#include "ZR32.h"

std::string Formatted(const char* format, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

std::string TableText(const std::string& text) {
    char buf[64] = {};
    // Cut to 63 characters before escaping, so that the cut cannot split an escaped pair.
    std::snprintf(buf, sizeof buf, "%s", text.c_str());
    ReplaceCharacter("MIMICOBJ", buf, 0, 39, 96);
    return zrsql::EscapeText(buf);
}

short UnitRows(const std::string& condition, std::vector<NETCNF>& rows) {
    rows.clear();
    DbExRequest q{};
    q.iSqlMode = 1;
    std::snprintf(q.szSqlTail, sizeof q.szSqlTail, "%s", condition.c_str());
    NETCNF r{};
    short st = 0;
    for (short op = DbOpGetFirst; (st = DbGetCEx("NETCNF", 0, nullptr, 0, &r, sizeof r, op, 0, &q)) == 0; op = DbOpGetNext) {
        rows.push_back(r);
        r = NETCNF{};
    }
    // Status 4 ends the loop and becomes 9, whether or not rows were found; another status is
    // passed on, with the rows read so far kept.
    return st == 4 ? 9 : st;
}

short UnitRow(const std::string& condition, NETCNF& row) {
    std::vector<NETCNF> rows;
    const short st = UnitRows(condition, rows);
    row = rows.empty() ? NETCNF{} : rows.front();
    if (!rows.empty()) return 0;
    // Turns the 9 of an empty result back into 4.
    return st == 9 ? 4 : st;
}

std::vector<APPLKEY> PlacedKeys(CZrcObject& picture) {
    std::vector<APPLKEY> keys;
    APPLKEY key{};
    picture.GetNextParmCoord(&key, 0);
    // Eight bytes include the closing zero; the loop sets the field again before each further
    // call.
    std::memcpy(key.szSysAdr, "255:255", 8);
    while (picture.GetNextParmCoord(&key, 0)) {
        keys.push_back(key);
        std::memcpy(key.szSysAdr, "255:255", 8);
    }
    APPLKEY rewind{};
    picture.GetNextParmCoord(&rewind, 0);
    return keys;
}
