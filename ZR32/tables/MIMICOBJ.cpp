#include "MIMICOBJ.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "DBMySQL.h"
#include "RowTable.h"
#include "ZR32.h"

using namespace zrtab;

ZR32_TABLE_CLASS(CMySQLMIMICOBJ);

namespace {

// Which rows a column of the union belongs to.
enum Variant : uint8_t { kAll, kHead, kObject, kLinkedPicture, kLinkedController };

constexpr size_t kTypeAt = offsetof(MIMICOBJ, byRecType);
constexpr size_t kRefAt = offsetof(MIMICOBJ, moad.byObjectRefType);

bool Applies(Variant v, const uint8_t* r) {
    switch (v) {
    case kHead: return r[kTypeAt] == 0;
    case kObject: return r[kTypeAt] == 1;
    case kLinkedPicture: return r[kTypeAt] == 1 && r[kRefAt] == 0;
    case kLinkedController: return r[kTypeAt] == 1 && r[kRefAt] == 1;
    default: return true;
    }
}

// The plain form of a column: a number of its width or a text.
Column Plain(const Column& c) {
    if (c.width == 1) return NumCol(c.name, 0, Kind::UInt8);
    if (c.width == 2) return NumCol(c.name, 0, Kind::UInt16);
    return TextCol(c.name, 0, c.width, c.flags);
}

// A column of another kind of row holds " " (a text) or 0 (a number).
template <Variant V>
std::string Encode(const Column& c, const uint8_t* r) {
    if (Applies(V, r)) {
        Column p = Plain(c);
        p.flags = kNoFlags;  // the caller's record holds what is stored
        return Literal(p, r + c.offset);
    }
    return c.width > 2 ? std::string("' '") : std::string("0");
}
template <Variant V>
void Decode(const Column& c, const char* text, unsigned long len, uint8_t* r) {
    if (Applies(V, r)) DecodeField(Plain(c), text, len, r + c.offset);
}
template <Variant V>
constexpr ColumnHooks kHooks{&Encode<V>, &Decode<V>};

template <Variant V>
constexpr Column Col(const char* name, size_t offset, uint16_t width, uint8_t flags = kNoFlags) {
    return {name, static_cast<uint16_t>(offset), width, Kind::Custom, 0, 0, flags, &kHooks<V>};
}

#define AT(f) offsetof(MIMICOBJ, f)
const Column kColumns[] = {
    Col<kAll>("wVuvudObjectId", AT(wVuvudObjectId), 2),
    Col<kAll>("byRecType", AT(byRecType), 1),
    Col<kHead>("mobd_szVuvudName", AT(mobd.szVuvudName), 17, kBackQuotes),
    Col<kHead>("mobd_szVuvudTitle", AT(mobd.szVuvudTitle), 31, kBackQuotes),
    Col<kHead>("mobd_wObjVerNo", AT(mobd.wObjVerNo), 2),
    Col<kHead>("mobd_szPictFileName", AT(mobd.szPictFileName), 44, kBackQuotes),
    Col<kObject>("moad_apk_szSysAdr", AT(moad.apk.szSysAdr), 8),
    Col<kObject>("moad_apk_szZRCId", AT(moad.apk.szZRCId), 14, kBackQuotes),
    Col<kObject>("moad_apk_szZrcAppl", AT(moad.apk.szZrcAppl), 17, kBackQuotes),
    Col<kObject>("moad_apk_wVuvudX", AT(moad.apk.wVuvudX), 2),
    Col<kObject>("moad_apk_wVuvudY", AT(moad.apk.wVuvudY), 2),
    Col<kObject>("moad_byObjectRefType", AT(moad.byObjectRefType), 1),
    Col<kLinkedPicture>("moad_u_wVuvudObjectId", AT(moad.u.wVuvudObjectId), 2),
    Col<kLinkedController>("moad_u_ZRCId_szZRCId", AT(moad.u.ZRCId.szZRCId), 14, kBackQuotes),
    Col<kLinkedController>("moad_u_ZRCId_szZrcAppl", AT(moad.u.ZRCId.szZrcAppl), 17, kBackQuotes),
    Col<kObject>("moad_szApplTitle", AT(moad.szApplTitle), 17, kBackQuotes),
    Col<kAll>("byReserved1", AT(byReserved1), 1),
    Col<kAll>("byReserved2", AT(byReserved2), 1),
    Col<kAll>("byReserved3", AT(byReserved3), 1),
    Col<kAll>("byReserved4", AT(byReserved4), 1),
    Col<kAll>("byReserved5", AT(byReserved5), 1),
};
#undef AT
const Layout kLayout{kColumns, sizeof(MIMICOBJ), {}};
enum : uint8_t { cId, cType, cName, cTitle, cVer, cPict, cAdr, cZrc, cAppl, cX, cY, cRef, cLink, cLinkZrc, cLinkAppl,
                 cApplTitle, cRes1 };

// A column in its plain form, at its place in the record (for conditions).
Column PlainAt(int idx) {
    Column p = Plain(kColumns[idx]);
    p.offset = kColumns[idx].offset;
    p.flags = kNoFlags;
    return p;
}

// Key buffers: the fields and their places.
const Column kKey0[] = {NumCol("wVuvudObjectId", 0, Kind::UInt16), NumCol("byRecType", 2, Kind::UInt8),
                        TextCol("moad_apk_szSysAdr", 3, 8),        TextCol("moad_apk_szZRCId", 11, 14),
                        TextCol("moad_apk_szZrcAppl", 25, 17),     NumCol("moad_apk_wVuvudX", 42, Kind::UInt16),
                        NumCol("moad_apk_wVuvudY", 44, Kind::UInt16)};
const Column kKey1[] = {NumCol("byRecType", 0, Kind::UInt8), NumCol("wVuvudObjectId", 4, Kind::UInt16)};
const Column kKey2[] = {NumCol("byRecType", 0, Kind::UInt8), NumCol("moad_byObjectRefType", 1, Kind::UInt8),
                        NumCol("wVuvudObjectId", 4, Kind::UInt16), NumCol("moad_u_wVuvudObjectId", 2, Kind::UInt16)};
// The key columns of each key in the order of the key-only reads, by column.
constexpr uint8_t kKeyOnly0[] = {cId, cType, cAdr, cZrc, cAppl, cX, cY};
constexpr uint8_t kKeyOnly1[] = {cType, cAdr, cId};
constexpr uint8_t kKeyOnly2[] = {cType, cRef, cLink, cId};

std::span<const uint8_t> KeyOnlyColumns(int keyNo) {
    switch (keyNo) {
    case 0: return kKeyOnly0;
    case 1: return kKeyOnly1;
    case 2: return kKeyOnly2;
    default: return {};
    }
}

// Where column `idx` lies in a kept row: a whole row (after `shift`
// columns), or a row of the key columns of the key number only.
int RowIndex(const RowView& v, unsigned shift, int keyNo, uint8_t idx) {
    if (v.count >= std::size(kColumns) + shift) return static_cast<int>(idx + shift);
    auto cols = KeyOnlyColumns(keyNo);
    auto it = std::find(cols.begin(), cols.end(), idx);
    return it == cols.end() ? -1 : static_cast<int>(it - cols.begin());
}

void BackQuotes(char* field, size_t width) { ApostrophesToBackQuotes(field, width); }

// Title rule of the system-manager pictures ('%' or '$' in byReserved1).
void NoteTitleLength(MIMICOBJ& r) {
    if (r.byReserved1 == '%' || r.byReserved1 == '$') {
        r.byReserved4 = static_cast<uint8_t>(strnlen(r.moad.szApplTitle, sizeof r.moad.szApplTitle - 1));
    }
}

}  // namespace

namespace zrmimic {

const Layout& RowLayout() { return kLayout; }

void StoreBackQuotes(MIMICOBJ& r) {
    if (r.byRecType == 0) {
        BackQuotes(r.mobd.szVuvudName, sizeof r.mobd.szVuvudName);
        BackQuotes(r.mobd.szVuvudTitle, sizeof r.mobd.szVuvudTitle);
        BackQuotes(r.mobd.szPictFileName, sizeof r.mobd.szPictFileName);
    } else if (r.byRecType == 1) {
        BackQuotes(r.moad.apk.szZRCId, sizeof r.moad.apk.szZRCId);
        BackQuotes(r.moad.apk.szZrcAppl, sizeof r.moad.apk.szZrcAppl);
        if (r.moad.byObjectRefType == 1) {
            BackQuotes(r.moad.u.ZRCId.szZRCId, sizeof r.moad.u.ZRCId.szZRCId);
            BackQuotes(r.moad.u.ZRCId.szZrcAppl, sizeof r.moad.u.ZRCId.szZrcAppl);
        }
        BackQuotes(r.moad.szApplTitle, sizeof r.moad.szApplTitle);
    }
}

void CopyRow(CMySQLDataBase& db, DbRow row, unsigned shift, void* record, int recordLen, bool titleRule) {
    if (!record || recordLen <= 0) return;
    RowView v(db, row);
    if (v.count <= shift) return;
    MIMICOBJ r{};
    RowToRecord(kLayout, row + shift, v.lengths ? v.lengths + shift : nullptr, v.count - shift, &r, sizeof r);
    if (titleRule && r.byRecType == 1 && !r.moad.szApplTitle[0] && r.byReserved4 > 0) {
        std::memset(r.moad.szApplTitle, ' ', std::min<size_t>(r.byReserved4, sizeof r.moad.szApplTitle - 1));
    }
    std::memcpy(record, &r, std::min<size_t>(sizeof r, static_cast<size_t>(recordLen)));
}

void CopyKey(CMySQLDataBase& db, DbRow row, unsigned shift, int keyNo, void* key) {
    if (!key || KeyOnlyColumns(keyNo).empty()) return;
    RowView v(db, row);
    auto put = [&](const Column& part, uint8_t idx) {
        Column p = part;
        p.flags = kColumns[idx].flags;
        DecodeInto(p, v, RowIndex(v, shift, keyNo, idx), key);
    };
    auto* k = static_cast<uint8_t*>(key);
    if (keyNo == 0) {
        put(kKey0[0], cId);
        put(kKey0[1], cType);
        if (k[2] == 1) {
            for (int i = 2; i < 7; ++i) put(kKey0[i], kKeyOnly0[i]);
        }
    } else if (keyNo == 1) {
        put(kKey1[0], cType);
        put(kKey1[1], cId);
        // The network number: the first three characters of the address.
        const int a = RowIndex(v, shift, keyNo, cAdr);
        if (v.Has(a) && v.Length(a) > 2) std::memcpy(k + 1, v.Text(a), 3);
    } else {
        put(kKey2[0], cType);
        put(kKey2[1], cRef);
        put(kKey2[2], cId);
        put(kKey2[3], cLink);
    }
}

std::string Condition(int keyNo, void* key, const char* cmp, bool key2Linked, bool backQuotes) {
    if (!key || !cmp || !*cmp) return std::string();
    KeyParts parts;
    switch (keyNo) {
    case 0:
        if (backQuotes) {
            BackQuotes(static_cast<char*>(key) + 11, 14);
            BackQuotes(static_cast<char*>(key) + 25, 17);
        }
        parts = kKey0;
        break;
    case 1: parts = kKey1; break;
    case 2: parts = KeyParts(kKey2).first(key2Linked ? 4 : 3); break;
    default: return std::string();
    }
    return " WHERE " + PartsCondition(parts, key, cmp, "AND");
}

std::string Values(const MIMICOBJ& r) { return ValueList(kLayout, &r); }

short Update(CMySQLDataBase& db, const char* table, short keyNo, MIMICOBJ* r, bool titleRule) {
    if (!r || keyNo < 0 || keyNo > 2) return 1;  // another key has no condition
    StoreBackQuotes(*r);
    if (titleRule) NoteTitleLength(*r);
    std::vector<uint8_t> set = {cId, cType};
    std::vector<uint8_t> cond;
    if (r->byRecType == 0) {
        set.insert(set.end(), {cName, cTitle, cVer, cPict});
    } else if (r->byRecType == 1) {
        set.insert(set.end(), {cAdr, cZrc, cAppl, cX, cY, cRef});
        if (r->moad.byObjectRefType == 0) set.push_back(cLink);
        if (r->moad.byObjectRefType == 1) set.insert(set.end(), {cLinkZrc, cLinkAppl});
        set.push_back(cApplTitle);
    }
    for (uint8_t i = 0; i < 5; ++i) set.push_back(static_cast<uint8_t>(cRes1 + i));
    switch (keyNo) {
    case 0:
        cond = {cId, cType};
        if (r->byRecType == 1) cond.insert(cond.end(), {cAdr, cZrc, cAppl, cX, cY});
        break;
    case 1: cond = {cType, cId}; break;
    default: cond = {cType, cRef, cId}; break;
    }
    std::string setList;
    for (uint8_t i : set) {
        if (!setList.empty()) setList += ", ";
        setList += std::string(kColumns[i].name) + " = " + Literal(PlainAt(i), reinterpret_cast<uint8_t*>(r) + kColumns[i].offset);
    }
    std::string where;
    for (uint8_t i : cond) {
        if (!where.empty()) where += " AND ";
        where += std::string(kColumns[i].name) + " = " + Literal(PlainAt(i), reinterpret_cast<uint8_t*>(r) + kColumns[i].offset);
    }
    std::string sql = std::string("UPDATE ") + table + " SET " + setList + " where " + where;
    return static_cast<short>(db.ExecuteUpdate(table, sql.c_str()));
}

short Delete(CMySQLDataBase& db, const char* table, short keyNo, unsigned shift) {
    static constexpr uint8_t kDel0[] = {cId, cType, cAdr, cZrc, cAppl, cX, cY};
    static constexpr uint8_t kDel1[] = {cType, cId};
    static constexpr uint8_t kDel2[] = {cType, cRef, cLink};
    std::span<const uint8_t> cols;
    switch (keyNo) {
    case 0: cols = kDel0; break;
    case 1: cols = kDel1; break;
    case 2: cols = kDel2; break;
    default: return 1;  // no condition: nothing may go
    }
    DbRow row = db.FetchFirstRow(keyNo);
    if (!row) return 1;
    RowView v(db, row);
    std::string cond;
    for (uint8_t idx : cols) {
        std::string eq = RowEquals(PlainAt(idx), v, RowIndex(v, shift, keyNo, idx));
        if (eq.empty()) return 1;
        cond += cond.empty() ? eq : " AND " + eq;
    }
    std::string sql = std::string("DELETE FROM ") + table + " WHERE " + cond;
    return static_cast<short>(db.ExecuteDelete(table, sql.c_str()));
}

short DeleteEx(CMySQLDataBase& db, const char* table, short keyNo, const DbExRequest* request) {
    std::string sql = std::string("DELETE FROM ") + table + " ";
    // Without a tail every row goes: a picture import empties the archive so.
    if (keyNo >= 0 && keyNo <= 2 && request && request->iSqlMode == 1) sql += Tail(*request);
    return static_cast<short>(db.ExecuteDelete(table, sql.c_str()));
}

short NextKept(CMySQLDataBase& db, unsigned shift, short keyNo, void* key, void* record, short recordLen,
               bool titleRule) {
    DbRow row = db.FetchNextRow(keyNo);
    if (!row) return 9;
    if (record && recordLen != 0) CopyRow(db, row, shift, record, recordLen, titleRule);
    CopyKey(db, row, shift, keyNo, key);
    return 0;
}

}  // namespace zrmimic

// ======== CMySQLMIMICOBJ ========

namespace {

std::string OrderBy(int keyNo, const char* cmp) {
    static constexpr const char* kOrder0[] = {"wVuvudObjectId", "byRecType", "moad_apk_szSysAdr", "moad_apk_szZRCId",
                                              "moad_apk_szZrcAppl", "moad_apk_wVuvudX", "moad_apk_wVuvudY"};
    static constexpr const char* kOrder1[] = {"byRecType", "wVuvudObjectId"};
    static constexpr const char* kOrder2[] = {"byRecType", "moad_byObjectRefType", "wVuvudObjectId"};
    const char* dir = nullptr;
    if (!std::strcmp(cmp, ">=") || !std::strcmp(cmp, ">")) dir = "ASC";
    if (!std::strcmp(cmp, "<=") || !std::strcmp(cmp, "<")) dir = "DESC";
    if (!dir) return std::string();
    switch (keyNo) {
    case 0: return OrderByColumns(kOrder0, dir);
    case 1: return OrderByColumns(kOrder1, dir);
    case 2: return OrderByColumns(kOrder2, dir);
    default: return std::string();
    }
}

}  // namespace

std::string CMySQLMIMICOBJ::Select(const char* table, int keyNo, void* key, const char* cmp, bool keyOnly,
                                   bool key2Linked) {
    std::string head = "SELECT * FROM ";
    if (keyOnly && !KeyOnlyColumns(keyNo).empty()) {
        head = "SELECT ";
        for (uint8_t idx : KeyOnlyColumns(keyNo)) {
            if (head.size() > 7) head += ", ";
            head += kColumns[idx].name;
        }
        head += " FROM ";
    }
    return head + table + " " + (key ? zrmimic::Condition(keyNo, key, cmp, key2Linked, true) : std::string());
}

short CMySQLMIMICOBJ::Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) {
    char cmp[3] = "";
    DbComparatorForOp(cmp, op);
    if (int m = zrtab::OwnCursorMode(op); m != -1) m_ownCursorMode = m;
    if (m_ownCursorMode == 2 && (op == 6 || op == 7)) {
        return zrmimic::NextKept(*this, 0, keyNo, key, record, recordLen, true);
    }
    const bool full = record && recordLen != 0;
    std::string sql;
    if (full) {
        sql = Select(table, keyNo, key, cmp, false, true);
    } else if (op == 5) {
        sql = Select(table, keyNo, key, cmp, true, true);
    } else if (op == 9 || op == 59) {
        // The whole table from its first key, whatever the key buffer holds.
        sql = Select(table, keyNo, nullptr, cmp, true, true);
    } else if (op == 8 || op == 58) {
        DbRow row = FetchNextRow(keyNo);
        if (!row) return 9;
        zrmimic::CopyKey(*this, row, 0, keyNo, key);
        return 0;
    } else {
        FreeResult(keyNo);  // a read of no kind: nothing is kept
        return 9;
    }
    sql += OrderBy(keyNo, cmp);
    if (!RunSelect(*this, table, sql, keyNo)) return 1;
    DbRow row = FetchNextRow(keyNo);
    if (!row) return 9;
    if (full) {
        zrmimic::CopyRow(*this, row, 0, record, recordLen, true);
    } else {
        zrmimic::CopyKey(*this, row, 0, keyNo, key);
    }
    return 0;
}

short CMySQLMIMICOBJ::RelGet(const char* table, short keyNo, void* record, short recordLen, short op) {
    const int mode = zrtab::OwnCursorMode(op);
    if (mode == 0 || mode == 1) return Get(table, keyNo, nullptr, record, recordLen, op);
    if (mode != -1) m_ownCursorMode = mode;
    return zrmimic::NextKept(*this, 0, keyNo, nullptr, record, recordLen, true);
}

short CMySQLMIMICOBJ::GetEx(const char* table, short keyNo, void* key, void* record, short recordLen, short op,
                            DbExRequest* request) {
    char cmp[3] = "";
    DbComparatorForOp(cmp, op);
    const bool full = record && recordLen != 0;
    std::string sql;
    if (request && request->iSqlMode != 0) {
        // The caller's tail is run as given.
        sql = std::string("SELECT * FROM ") + table + " " + Tail(*request);
    } else if (!full && op == 58) {
        DbRow row = FetchNextRow(keyNo);
        if (!row) return 9;
        zrmimic::CopyKey(*this, row, 0, keyNo, key);
        return 0;
    } else if (!full && op == 59) {
        sql = Select(table, keyNo, nullptr, cmp, true, false);
    } else {
        sql = Select(table, keyNo, key, cmp, false, false);
    }
    sql += OrderBy(keyNo, cmp);
    if (!RunSelect(*this, table, sql, keyNo)) return 1;
    DbRow row = FetchNextRow(keyNo);
    if (!row) return 9;
    if (full) zrmimic::CopyRow(*this, row, 0, record, recordLen, true);
    zrmimic::CopyKey(*this, row, 0, keyNo, key);
    return 0;
}

short CMySQLMIMICOBJ::Insert(const char* table, void* record) {
    if (!record) return 1;
    auto* r = static_cast<MIMICOBJ*>(record);
    zrmimic::StoreBackQuotes(*r);
    NoteTitleLength(*r);
    std::string sql = std::string("INSERT INTO ") + table + " VALUES (" + zrmimic::Values(*r) + ")";
    const short rc = static_cast<short>(ExecuteInsert(table, sql.c_str()));
    return rc == 1 ? 5 : rc;
}

short CMySQLMIMICOBJ::Update(const char* table, short keyNo, void* record) {
    return zrmimic::Update(*this, table, keyNo, static_cast<MIMICOBJ*>(record), true);
}

short CMySQLMIMICOBJ::Delete(const char* table, short keyNo, short) {
    return zrmimic::Delete(*this, table, keyNo, 0);
}

short CMySQLMIMICOBJ::DeleteEx(const char* table, short keyNo, short, DbExRequest* request) {
    return zrmimic::DeleteEx(*this, table, keyNo, request);
}

short CMySQLMIMICOBJ::UpdateEx(const char* table, short, void*, DbExRequest* request) {
    if (!request) return 1;
    // The caller's statement runs as given.
    const std::string sql = Tail(*request);
    return static_cast<short>(ExecuteUpdate(table, sql.c_str()));
}
