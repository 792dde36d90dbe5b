#include "TableSteps.h"

#include <algorithm>
#include <cstring>

#include "RowTable.h"
#include "ZR32.h"

namespace zrtab {

bool SelectFirstRow(CMySQLDataBase& db, const char* table, const std::string& sql, int keyNo, DbRow& row) {
    ZRTrace("\n Select Query is %s\n", sql.c_str());
    row = nullptr;
    if (!RunSelect(db, table, sql, keyNo)) {
        ZRTrace("Error in sql server connection!");
        return false;
    }
    row = db.FetchNextRow(keyNo);
    return true;
}

std::string OrderByKey(const Layout& layout, int keyNo, const char* dir) {
    const Key* k = layout.KeyOf(keyNo);
    if (!k) return std::string();
    std::string out = " ORDER BY ";
    for (int i = 0; i < k->count; ++i) {
        if (i) out += ", ";
        out += layout.columns[k->columns[i]].name;
        if (dir && *dir) {
            out += ' ';
            out += dir;
        }
    }
    return out;
}

const char* LogDirection(int op, const char* cmp) {
    if (op == 13 || op == 63) return "DESC";
    if (op == 12 || op == 62) return "ASC";
    if (!std::strcmp(cmp, ">=") || !std::strcmp(cmp, ">")) return "ASC";
    if (!std::strcmp(cmp, "<=") || !std::strcmp(cmp, "<")) return "DESC";
    return "";
}

unsigned CurrentColumnCount(const CMySQLDataBase& db) {
    return db.GetCurrentResult() ? db.GetCurrentResult()->column_count() : 0;
}

namespace {

bool Belongs(std::span<const uint8_t> group, size_t i, uint32_t active) {
    const uint8_t g = i < group.size() ? group[i] : 0;
    return g == 0 || ((active >> g) & 1u);
}

std::string EmptyValue(const Column& c, const char* emptyText) {
    switch (c.kind) {
    case Kind::Text: case Kind::WideText: case Kind::Bytes: case Kind::Custom: return emptyText;
    case Kind::DateTime: return "'0000-00-00 00:00:00'";
    default: return "0";
    }
}

}  // namespace

std::string VariantValueList(const Layout& layout, std::span<const uint8_t> group, uint32_t active,
                             const void* record, const char* emptyText) {
    std::string out;
    for (size_t i = 0; i < layout.columns.size(); ++i) {
        if (i) out += ',';
        const Column& c = layout.columns[i];
        out += Belongs(group, i, active) ? ColumnLiteral(c, record) : EmptyValue(c, emptyText);
    }
    return out;
}

std::string VariantSetList(const Layout& layout, std::span<const uint8_t> group, uint32_t active,
                           const void* record) {
    std::string out;
    for (size_t i = 0; i < layout.columns.size(); ++i) {
        if (!Belongs(group, i, active)) continue;
        if (!out.empty()) out += ", ";
        out += layout.columns[i].name;
        out += " = ";
        out += ColumnLiteral(layout.columns[i], record);
    }
    return out;
}

void VariantRowToRecord(const Layout& layout, std::span<const uint8_t> group, uint32_t (*variantOf)(const uint8_t*),
                        DbRow row, const unsigned long* lengths, unsigned columnCount, uint8_t* record) {
    if (!row) return;
    auto decode = [&](size_t i) {
        const Column& c = layout.columns[i];
        const char* text = row[i];
        const unsigned long len = text ? (lengths ? lengths[i] : std::strlen(text)) : 0;
        if (c.kind == Kind::Custom) {
            if (c.hooks && c.hooks->decode) c.hooks->decode(c, text, len, record);
        } else {
            DecodeField(c, text, len, record + c.offset);
        }
    };
    const size_t n = std::min<size_t>(layout.columns.size(), columnCount);
    for (size_t i = 0; i < n; ++i) {
        if (i >= group.size() || group[i] == 0) decode(i);
    }
    const uint32_t active = variantOf(record);
    for (size_t i = 0; i < n && active; ++i) {
        if (i < group.size() && group[i] != 0 && ((active >> group[i]) & 1u)) decode(i);
    }
}

namespace {

std::string BytesLiteral(const Column& c, const uint8_t* record) {
    return "'" + CMySQLDataBase::EscapeBytes(record + c.offset, c.width) + "'";
}

void BytesKeepRest(const Column& c, const char* text, unsigned long len, uint8_t* record) {
    if (text) std::memcpy(record + c.offset, text, std::min<size_t>(len, c.width));
}

}  // namespace

const ColumnHooks kBytesKeepRest{&BytesLiteral, &BytesKeepRest};

}  // namespace zrtab
