#include "SCTableAccess.h"

#include <cstring>

#include "../core/CodePage.h"

namespace zr32::sclink {

namespace {
DbExRequest Request(const char* table, const char* physical, int16_t mode, const std::string& text) {
    DbExRequest r{};
    std::strncpy(r.szPhysTable, physical ? physical : table, sizeof r.szPhysTable - 1);
    std::strncpy(r.szTable, table, sizeof r.szTable - 1);
    r.iSqlMode = mode;
    std::strncpy(r.szSqlTail, text.c_str(), sizeof r.szSqlTail - 1);
    return r;
}
}  // namespace

bool ReadRowWhere(const char* table, short keyNo, void* row, short length, const std::string& tail,
                  const char* physicalTable) {
    // A text that does not fit the request is not cut into another condition.
    if (tail.size() >= sizeof DbExRequest{}.szSqlTail) return false;
    DbExRequest r = Request(table, physicalTable, 1, tail);
    std::memset(row, 0, static_cast<size_t>(length));
    return DbGetCEx(table, keyNo, nullptr, 0, row, length, DbOpGetEqual, 0, &r) == 0;
}

bool ReadNextRow(const char* table, short keyNo, void* row, short length) {
    return DbGetC(table, keyNo, nullptr, 0, row, length, DbOpGetNext, 0) == 0;
}

short UpdateWhere(const char* table, short keyNo, const std::string& text) {
    if (text.size() >= sizeof DbExRequest{}.szSqlTail) return 1;
    DbExRequest r = Request(table, nullptr, 2, text);
    return DbUpdateCEx(table, keyNo, nullptr, 0, &r);
}

// The field may stand at an odd address inside a packed record: read it bytewise.
std::string WideFieldText(const char16_t* field, size_t width) {
    std::string out;
    char16_t c;
    for (size_t i = 0; i < width && (std::memcpy(&c, field + i, sizeof c), c); ++i) out += static_cast<char>(zr32::WideToAnsi(c));
    return out;
}

}  // namespace zr32::sclink
