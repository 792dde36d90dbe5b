#include "ZR2LOGRows.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "RowTable.h"
#include "ZR32.h"

namespace zr2log {

using zrtab::Column;
using zrtab::Kind;

namespace {

unsigned ColumnCount(const CMySQLDataBase& db) {
    return db.GetCurrentResult() ? db.GetCurrentResult()->column_count() : 0;
}

unsigned long LengthOf(const CMySQLDataBase& db, DbRow row, unsigned idx) {
    if (!row || !row[idx]) return 0;
    const unsigned long* lengths = db.GetRowLengths();
    return lengths ? lengths[idx] : std::strlen(row[idx]);
}

// The value a column of a layout that is not in force is written with.
const char* Blank(const Column& c) {
    switch (c.kind) {
    case Kind::Text: case Kind::WideText: case Kind::DateTime: return "' '";
    case Kind::Bytes: return "''";
    default: return "0";
    }
}

bool InForce(const UnionRow& u, size_t column, int part) { return u.partOf[column] == 0 || u.partOf[column] == part; }

}  // namespace

std::string UnionValues(const UnionRow& u, const void* record) {
    const auto* r = static_cast<const uint8_t*>(record);
    const int part = u.partOfRecord(r);
    std::string out;
    for (size_t i = 0; i < u.layout.columns.size(); ++i) {
        const Column& c = u.layout.columns[i];
        if (i) out += ',';
        out += InForce(u, i, part) ? zrtab::ColumnLiteral(c, r) : Blank(c);
    }
    return out;
}

bool UnionParams(const UnionRow& u, const void* record, std::vector<zrsql::Param>& out) {
    const auto* r = static_cast<const uint8_t*>(record);
    const int part = u.partOfRecord(r);
    out.resize(u.layout.columns.size());
    for (size_t i = 0; i < u.layout.columns.size(); ++i) {
        const Column& c = u.layout.columns[i];
        zrsql::Param& p = out[i];
        if (InForce(u, i, part)) {
            if (!zrtab::ColumnParam(c, r, p)) return false;
            continue;
        }
        // The blanks of Blank(), as values.
        switch (c.kind) {
        case Kind::Text: case Kind::WideText: case Kind::DateTime: p.text = true; p.bytes.assign(1, ' '); break;
        case Kind::Bytes: p.text = true; p.bytes.clear(); break;
        default: p.text = false; p.number = 0; break;
        }
    }
    return true;
}

std::string UnionPlaceholders(const UnionRow& u) {
    std::string out;
    for (size_t i = 0; i < u.layout.columns.size(); ++i) out += i ? ",?" : "?";
    return out;
}

std::string UnionSetList(const UnionRow& u, const void* record) {
    const auto* r = static_cast<const uint8_t*>(record);
    const int part = u.partOfRecord(r);
    std::string out;
    for (size_t i = 0; i < u.layout.columns.size(); ++i) {
        if (!InForce(u, i, part)) continue;
        const Column& c = u.layout.columns[i];
        if (!out.empty()) out += ", ";
        out += c.name;
        out += " = ";
        out += zrtab::ColumnLiteral(c, r);
    }
    return out;
}

void UnionCopyRow(CMySQLDataBase& db, const UnionRow& u, DbRow row, void* record, size_t recordLen) {
    if (!row || !record || recordLen == 0) return;
    const size_t size = u.layout.recordSize;
    // Decoded in a copy of the whole record, so that a short caller buffer is
    // never written past its end.
    std::vector<uint8_t> work(size, 0);
    std::memcpy(work.data(), record, std::min(recordLen, size));
    const unsigned count = std::min<unsigned>(ColumnCount(db), static_cast<unsigned>(u.layout.columns.size()));
    // The fields outside the union first: they say which layout the row has.
    for (unsigned i = 0; i < count; ++i) {
        if (u.partOf[i] != 0) continue;
        const Column& c = u.layout.columns[i];
        zrtab::DecodeField(c, row[i], LengthOf(db, row, i), work.data() + c.offset);
    }
    const int part = u.partOfRecord(work.data());
    for (unsigned i = 0; i < count; ++i) {
        if (u.partOf[i] == 0 || u.partOf[i] != part) continue;
        const Column& c = u.layout.columns[i];
        zrtab::DecodeField(c, row[i], LengthOf(db, row, i), work.data() + c.offset);
    }
    std::memcpy(record, work.data(), std::min(recordLen, size));
}

std::string Condition(const zrtab::Layout& layout, KeyFields key, zrtab::From from, const void* source,
                      const char* cmp, const char* joiner) {
    if (key.empty() || !source) return std::string();
    const auto* src = static_cast<const uint8_t*>(source);
    std::string out;
    size_t pos = 0;
    for (size_t i = 0; i < key.size(); ++i) {
        const Column& c = layout.columns[key[i]];
        if (i) out += std::string(" ") + joiner + " ";
        out += c.name;
        out += ' ';
        out += cmp ? cmp : "";
        out += ' ';
        out += from == zrtab::From::Record ? zrtab::ColumnLiteral(c, src) : zrtab::Literal(c, src + pos);
        pos += c.width;
    }
    return out;
}

std::string RowCondition(CMySQLDataBase& db, const zrtab::Layout& layout, KeyFields key, DbRow row) {
    if (key.empty() || !row) return std::string();
    const unsigned count = ColumnCount(db);
    std::string out;
    for (size_t i = 0; i < key.size(); ++i) {
        const unsigned idx = key[i];
        if (idx >= count) return std::string();
        if (i) out += " AND ";
        out += layout.columns[idx].name;
        out += " = ";
        out += zrtab::RowLiteral(layout.columns[idx], row[idx], LengthOf(db, row, idx));
    }
    return out;
}

void RowToKey(CMySQLDataBase& db, const zrtab::Layout& layout, KeyFields key, DbRow row, void* keyBuffer,
              bool skipLast) {
    if (key.empty() || !row || !keyBuffer) return;
    const unsigned count = ColumnCount(db);
    auto* out = static_cast<uint8_t*>(keyBuffer);
    std::vector<uint8_t> field;
    for (size_t i = 0; i < key.size(); ++i) {
        const unsigned idx = key[i];
        const Column& c = layout.columns[idx];
        if (idx >= count) return;
        if (!(skipLast && i + 1 == key.size())) {
            field.assign(c.width, 0);
            zrtab::DecodeField(c, row[idx], LengthOf(db, row, idx), field.data());
            std::memcpy(out, field.data(), c.width);
        }
        out += c.width;
    }
}

std::string NeighbourSelect(const zrtab::Layout& layout, const std::string& name, KeyFields key, const void* keyBuffer,
                            const char* innerCmp, const char* outerCmp, const char* outerJoiner) {
    std::string sql = "Select * from (SELECT * FROM " + name + " ";
    if (keyBuffer && !key.empty()) sql += "where " + Condition(layout, key, zrtab::From::KeyBuffer, keyBuffer, innerCmp);
    sql += ") AS QUERY ";
    if (keyBuffer && !key.empty()) {
        sql += "where " + Condition(layout, key, zrtab::From::KeyBuffer, keyBuffer, outerCmp, outerJoiner);
    }
    return sql;
}

std::string OwnModeSelect(const zrtab::Layout& layout, const std::string& name, KeyFields key, const void* keyBuffer,
                          int op, const char* outerJoiner) {
    const int mode = zrtab::OwnCursorMode(op);
    char cmp[3] = "";
    CMySQLDataBase::DbComparatorForOp(cmp, op);
    std::string sql;
    if (mode == 3) {
        const bool upward = op == 8 || op == 58;
        sql = NeighbourSelect(layout, name, key, keyBuffer, upward ? ">=" : "<=", cmp, outerJoiner);
    } else {
        sql = "SELECT * FROM " + name + " ";
        if (mode != 0 && keyBuffer && !key.empty()) {
            sql += "where " + Condition(layout, key, zrtab::From::KeyBuffer, keyBuffer, cmp);
        }
    }
    sql += OrderBy(layout, key, FirstLastDirection(cmp, op));
    if (mode == 3) sql += " LIMIT 1 ";
    return sql;
}

std::string OrderBy(const zrtab::Layout& layout, KeyFields key, const char* direction) {
    if (key.empty()) return std::string();
    std::string out = " ORDER BY ";
    for (size_t i = 0; i < key.size(); ++i) {
        if (i) out += ',';
        out += layout.columns[key[i]].name;
        out += ' ';
        out += direction ? direction : "";
    }
    return out;
}

const char* FirstLastDirection(const char* cmp, int op) {
    if (op == 12 || op == 62) return "ASC";
    if (op == 13 || op == 63) return "DESC";
    if (!cmp) return "";
    if (!std::strcmp(cmp, ">") || !std::strcmp(cmp, ">=")) return "ASC";
    if (!std::strcmp(cmp, "<") || !std::strcmp(cmp, "<=")) return "DESC";
    return "";
}

std::string ColumnText(CMySQLDataBase& db, DbRow row, unsigned column) {
    if (!row || column >= ColumnCount(db) || !row[column]) return std::string();
    return std::string(row[column], LengthOf(db, row, column));
}

std::string TailOf(const DbExRequest* request) { return zrtab::SqlTail(request); }

bool IsUnitNumber(const std::string& text) {
    if (text.empty() || text.size() > 10) return false;
    uint64_t v = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return false;
        v = v * 10 + static_cast<unsigned>(ch - '0');
    }
    return v <= 0xFFFFFFFFull;
}

}  // namespace zr2log
