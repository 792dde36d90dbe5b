#include "TableParts.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "ZR32.h"

namespace zrtab {

std::string PartsCondition(KeyParts parts, const void* key, const char* cmp, const char* joiner) {
    if (!key) return std::string();
    const auto* k = static_cast<const uint8_t*>(key);
    std::string out;
    for (const Column& c : parts) {
        if (!out.empty()) out += std::string(" ") + joiner + " ";
        out += c.name;
        out += ' ';
        out += cmp ? cmp : "";
        out += ' ';
        out += Literal(c, k + c.offset);
    }
    return out;
}

std::string RecordEquals(const Layout& layout, std::span<const uint8_t> columns, const void* record,
                         const char* joiner) {
    std::string out;
    for (uint8_t idx : columns) {
        const Column& c = layout.columns[idx];
        if (!out.empty()) out += std::string(" ") + joiner + " ";
        out += c.name;
        out += " = ";
        out += ColumnLiteral(c, record);
    }
    return out;
}

int ColumnIndex(const Layout& layout, const char* name) {
    for (size_t i = 0; i < layout.columns.size(); ++i) {
        if (std::strcmp(layout.columns[i].name, name) == 0) return static_cast<int>(i);
    }
    return -1;
}

RowView::RowView(const CMySQLDataBase& db, DbRow r)
    : row(r),
      lengths(db.GetRowLengths()),
      count(r && db.GetCurrentResult() ? db.GetCurrentResult()->column_count() : 0) {}

unsigned long RowView::Length(int i) const {
    const char* t = Text(i);
    if (!t) return 0;
    return lengths ? lengths[i] : std::strlen(t);
}

std::string RowEquals(const Column& c, const RowView& v, int i) {
    if (!v.Has(i)) return std::string();
    return std::string(c.name) + " = " + RowLiteral(c, v.Text(i), v.Length(i));
}

std::string RowCondition(const Layout& layout, std::span<const uint8_t> columns, const RowView& v) {
    std::string cond;
    for (uint8_t idx : columns) {
        std::string eq = RowEquals(layout.columns[idx], v, idx);
        if (eq.empty()) return std::string();
        cond += cond.empty() ? eq : " AND " + eq;
    }
    return cond;
}

void DecodeInto(const Column& part, const RowView& v, int i, void* buffer) {
    if (!v.Has(i) || !buffer) return;
    DecodeField(part, v.Text(i), v.Length(i), static_cast<uint8_t*>(buffer) + part.offset);
}

std::string OrderByColumns(std::span<const char* const> columns, const char* dir, const char* separator) {
    std::string out;
    for (const char* c : columns) {
        out += out.empty() ? " ORDER BY " : separator;
        out += c;
        out += ' ';
        out += dir;
    }
    return out;
}

short DeleteThenInsert(CMySQLDataBase& db, const char* table, const std::string& remove,
                       const std::function<short()>& insert) {
    if (db.ExecuteSelect(table, "START TRANSACTION", CMySQLDataBase::kKeyTypeTest) != 0) return 1;
    ZRTrace("\n Query is %s\n", remove.c_str());
    short rc = db.ExecuteDelete(table, remove.c_str()) == 0 ? insert() : 1;
    if (rc != 0) {
        db.ExecuteSelect(table, "ROLLBACK", CMySQLDataBase::kKeyTypeTest);
        return rc;
    }
    return db.ExecuteSelect(table, "COMMIT", CMySQLDataBase::kKeyTypeTest) == 0 ? 0 : 1;
}

void ApostrophesToBackQuotes(char* field, size_t width) {
    for (size_t i = 0; i < width && field[i]; ++i) {
        if (field[i] == '\'') field[i] = '`';
    }
}

std::string SecondStatement(const DbExRequest& request) {
    const char* s = request.szSqlTail + 1024;
    return std::string(s, strnlen(s, sizeof request.szSqlTail - 1024));
}

std::string Tail(const DbExRequest& request) {
    return std::string(request.szSqlTail, strnlen(request.szSqlTail, sizeof request.szSqlTail));
}

std::string FloatText(float v) {
    if (!std::isfinite(v)) return "-1";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, 6);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("-1");
}

}  // namespace zrtab
