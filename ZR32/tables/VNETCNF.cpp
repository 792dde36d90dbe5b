#include "VNETCNF.h"

#include <cstring>
#include <string>

#include "DBMySQL.h"
#include "RowTable.h"
#include "ZR32.h"

using namespace zrtab;

ZR32_TABLE_CLASS(CMySQLVNETCNF);

namespace {

const VNETCNF& Rec(const uint8_t* record) { return *reinterpret_cast<const VNETCNF*>(record); }

uint32_t LoadWord(const Column& c, const uint8_t* record) {
    uint32_t v = 0;
    std::memcpy(&v, record + c.offset, c.width);
    return v;
}

uint32_t BitMask(const Column& c) { return (c.bitCount >= 32 ? 0u : (1u << c.bitCount)) - 1u; }

// A bit group of a 16- or 32-bit field: bitShift and bitCount of the column.
std::string EncodeWordBits(const Column& c, const uint8_t* record) {
    return std::to_string((LoadWord(c, record) >> c.bitShift) & BitMask(c));
}
void DecodeWordBits(const Column& c, const char* text, unsigned long len, uint8_t* record) {
    uint8_t value[4] = {};
    DecodeField(NumCol(c.name, 0, Kind::UInt32), text, len, value);
    uint32_t v;
    std::memcpy(&v, value, 4);
    uint32_t word = LoadWord(c, record);
    const uint32_t mask = BitMask(c) << c.bitShift;
    word = (word & ~mask) | ((v << c.bitShift) & mask);
    std::memcpy(record + c.offset, &word, c.width);
}

// Numbers whose column is read only for some message types: written from
// the record, read by the class after the message type is known.
std::string EncodeUnsigned(const Column& c, const uint8_t* record) { return std::to_string(LoadWord(c, record)); }

std::string EncodeTime64(const Column& c, const uint8_t* record) {
    int64_t v;
    std::memcpy(&v, record + c.offset, 8);
    return std::to_string(v);
}
void DecodeTime64(const Column& c, const char* text, unsigned long len, uint8_t* record) {
    DecodeField(NumCol(c.name, c.offset, Kind::Time64), text, len, record + c.offset);
}

const ColumnHooks kWordBits{EncodeWordBits, DecodeWordBits};
const ColumnHooks kWordBitsTyped{EncodeWordBits, nullptr};
const ColumnHooks kNumberTyped{EncodeUnsigned, nullptr};
// Written at 64 bits, read back as the 32-bit value sign-extended.
const ColumnHooks kTime64Hooks{EncodeTime64, DecodeTime64};

// The update writes the unique time stamp as its 32-bit value and the
// version information only for message type 37.
const ColumnHooks kTime32Hooks{
    [](const Column& c, const uint8_t* record) {
        int64_t v;
        std::memcpy(&v, record + c.offset, 8);
        return std::to_string(static_cast<int32_t>(v));
    },
    nullptr};
const ColumnHooks kVersionHooks{
    [](const Column& c, const uint8_t* record) {
        return std::to_string(Rec(record).vn_MsgType == CMySQLVNETCNF::kMsgTypeZR2Ip ? record[c.offset] : 0);
    },
    nullptr};

constexpr Column WordBits(const char* name, uint16_t offset, uint16_t width, uint8_t shift, uint8_t count,
                          const ColumnHooks* hooks) {
    return {name, offset, width, Kind::Custom, shift, count, kNoFlags, hooks};
}
constexpr Column Typed(const char* name, uint16_t offset, uint16_t width, uint8_t flags = kNoFlags) {
    return {name, offset, width, Kind::Custom, 0, 0, flags, &kNumberTyped};
}

constexpr Column kColumns[] = {
    NumCol("vn_u_na_uNetAddr", 0, Kind::Int16),
    NumCol("vn_u_na_uReserved", 2, Kind::Int16),
    NumCol("vn_u_vna_uVirAddr", 0, Kind::UInt32),
    WordBits("vn_u_vnag_uGrp4", 0, 4, 0, 10, &kWordBits),
    WordBits("vn_u_vnag_uGrp3", 0, 4, 10, 8, &kWordBits),
    WordBits("vn_u_vnag_uGrp2", 0, 4, 18, 8, &kWordBits),
    WordBits("vn_u_vnag_uGrp1", 0, 4, 26, 6, &kWordBits),
    NumCol("vn_u_Did_u_wDid", 4, Kind::UInt16),
    WordBits("vn_u_Did_u_ZR1_wLo", 4, 2, 0, 8, &kWordBitsTyped),  // 8
    WordBits("vn_u_Did_u_ZR1_wHi", 4, 2, 8, 8, &kWordBitsTyped),
    WordBits("vn_u_Did_u_ZR2_wLo", 4, 2, 0, 10, &kWordBitsTyped),  // 10
    WordBits("vn_u_Did_u_ZR2_wHi", 4, 2, 10, 6, &kWordBitsTyped),
    NumCol("vn_MsgType", 6, Kind::Int16),  // 12
    WideCol("szGrp1", 8, 33, kBackQuotes),
    WideCol("szGrp2", 74, 33, kBackQuotes),
    WideCol("szGrp3", 140, 33, kBackQuotes),
    TextCol("szZRCId", 206, 14, kBackQuotes),  // 16
    TextCol("szDesId", 220, 14),
    TextCol("pi_szPlantInfo", 234, 256, kBackQuotes),
    TextCol("pi_szServiceInfo", 490, 256, kBackQuotes),
    NumCol("ro_byCh", 746, Kind::UInt8),  // 20
    NumCol("ro_byInitNo", 747, Kind::UInt8),
    TextCol("ro_szNo", 748, 41),
    WideCol("ro_szRNN", 789, 33),
    NumCol("ro_sid_bDestName", 855, Kind::Int32),  // 24
    WideCol("ro_sid_szDestName", 859, 33),
    Typed("ro_sid_u_uPW", 925, 4, kSecret),  // 26
    Typed("ro_sid_u_byPW_0", 925, 1, kSecret),
    Typed("ro_sid_u_byPW_1", 926, 1, kSecret),
    Typed("ro_sid_u_byPW_2", 927, 1, kSecret),
    Typed("ro_sid_u_byPW_3", 928, 1, kSecret),
    Typed("ro_sid_u_byPW_4", 929, 1, kSecret),
    Typed("ro_sid_u_byPW_5", 930, 1, kSecret),
    Typed("ro_sid_u_byPW_6", 931, 1, kSecret),
    CustomCol("tUnique", 932, 8, &kTime64Hooks),  // 34
    NumCol("byMAC_0", 940, Kind::UInt8),
    NumCol("byMAC_1", 941, Kind::UInt8),
    NumCol("byMAC_2", 942, Kind::UInt8),
    NumCol("byMAC_3", 943, Kind::UInt8),
    NumCol("byMAC_4", 944, Kind::UInt8),
    NumCol("byMAC_5", 945, Kind::UInt8),
    NumCol("byMCBVersNo", 946, Kind::UInt8),  // 41
    NumCol("wNetCnfCheckSum", 947, Kind::UInt16),
    BytesCol("Reserved", 949, 79),
    Typed("VersionInfo", 1028, 1),  // 44
};
static_assert(std::size(kColumns) == 45);
constexpr unsigned kColMsgType = 12;
constexpr unsigned kColPassword = 26;
constexpr unsigned kColVersion = 44;
constexpr unsigned kColMac0 = 35;
constexpr unsigned kColDid = 7;

// Key 1 (MAC and device id) has more fields than a Key holds: the class
// writes its condition itself.
constexpr Key kKeys[] = {{{2}, 1}, {{}, 0}, {{16}, 1}, {{15}, 1}, {{13}, 1}, {{14}, 1}};
const Layout kLayout{kColumns, sizeof(VNETCNF), kKeys};
constexpr Key kDeleteKey = {{2}, 1};
constexpr OrderRule kOrder{"ASC", "ASC", "DESC", "DESC", "ASC"};

// The columns of the update's SET list around the device-id split and the
// password union, which the message type chooses.
constexpr uint8_t kSetAddress[] = {0, 1, 2, 3, 4, 5, 6};
constexpr uint8_t kSetSplitZR1[] = {8, 9};
constexpr uint8_t kSetSplitZR2[] = {10, 11};
constexpr uint8_t kSetTexts[] = {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
constexpr uint8_t kSetPasswordNumber[] = {26};
constexpr uint8_t kSetPasswordBytes[] = {27, 28, 29, 30, 31, 32, 33};
constexpr uint8_t kSetTail[] = {35, 36, 37, 38, 39, 40, 41, 42, 43};
constexpr Column kUpdateOnly[] = {
    CustomCol("tUnique", 932, 8, &kTime32Hooks),
    CustomCol("VersionInfo", 1028, 1, &kVersionHooks),
};
const Layout kUpdateOnlyLayout{kUpdateOnly, sizeof(VNETCNF), {}};
constexpr uint8_t kSetTime[] = {0};
constexpr uint8_t kSetVersion[] = {1};

// The columns a key-only read (DbOp 59) selects, by key number.
constexpr const char* kKeyOnlyColumns[] = {
    "vn_u_vna_uVirAddr", "byMAC_0, byMAC_1, byMAC_2, byMAC_3, byMAC_4, byMAC_5", "szZRCId",
    "szGrp3", "szGrp1", "szGrp2",
};

// The SET list of an update. `withTime`: the unique time stamp is set too.
std::string UpdateSet(const void* record, bool withTime, bool forTrace) {
    const bool zr2 = CMySQLVNETCNF::IsZR2(Rec(static_cast<const uint8_t*>(record)).vn_MsgType);
    std::string set = SetListOf(kLayout, kSetAddress, record, forTrace);
    set += ", " + SetListOf(kLayout, zr2 ? std::span<const uint8_t>(kSetSplitZR2) : kSetSplitZR1, record, forTrace);
    set += ", " + SetListOf(kLayout, kSetTexts, record, forTrace);
    // The password union is the one the message type uses, as insert and read do.
    set += ", " + SetListOf(kLayout, zr2 ? std::span<const uint8_t>(kSetPasswordNumber) : kSetPasswordBytes, record,
                          forTrace);
    if (withTime) set += ", " + SetListOf(kUpdateOnlyLayout, kSetTime, record, forTrace);
    set += ", " + SetListOf(kLayout, kSetTail, record, forTrace);
    set += ", " + SetListOf(kUpdateOnlyLayout, kSetVersion, record, forTrace);
    return set;
}

unsigned long LengthOf(const unsigned long* lengths, DbRow row, unsigned i) {
    return row[i] ? (lengths ? lengths[i] : std::strlen(row[i])) : 0;
}

// The columns read by message type: the device-id split, the password
// union and the version information.
void DecodeTyped(DbRow row, const unsigned long* lengths, unsigned columnCount, uint8_t* record) {
    if (columnCount < std::size(kColumns)) return;
    const bool zr2 = CMySQLVNETCNF::IsZR2(Rec(record).vn_MsgType);
    for (uint8_t i : zr2 ? std::span<const uint8_t>(kSetSplitZR2) : kSetSplitZR1) {
        DecodeWordBits(kColumns[i], row[i], LengthOf(lengths, row, i), record);
    }
    if (zr2) {
        DecodeField(NumCol("", 0, Kind::UInt32), row[kColPassword], LengthOf(lengths, row, kColPassword),
                    record + offsetof(VNETCNF, ro_sid_u_uPW));
    } else {
        for (unsigned i = 0; i < 7; ++i) {
            const unsigned col = kColPassword + 1 + i;
            DecodeField(NumCol("", 0, Kind::UInt8), row[col], LengthOf(lengths, row, col),
                        record + offsetof(VNETCNF, ro_sid_u_byPW) + i);
        }
    }
    record[offsetof(VNETCNF, VersionInfo)] = 0;
    if (Rec(record).vn_MsgType == CMySQLVNETCNF::kMsgTypeZR2Ip) {
        DecodeField(NumCol("", 0, Kind::UInt8), row[kColVersion], LengthOf(lengths, row, kColVersion),
                    record + offsetof(VNETCNF, VersionInfo));
    }
}

std::string KeyWhere(int keyNo, const void* key, const char* cmp) {
    if (!key) return std::string();
    if (keyNo == 1) {
        VNETCNF_MACKEY k;
        std::memcpy(&k, key, sizeof k);
        std::string out = " where";
        for (int i = 0; i < 6; ++i) {
            out += " byMAC_" + std::to_string(i) + " " + cmp + " " + std::to_string(k.byMAC[i]) + " AND ";
        }
        return out + " vn_u_Did_u_wDid " + cmp + " " + std::to_string(k.wDid);
    }
    std::string cond = KeyCondition(kLayout, keyNo, From::KeyBuffer, key, cmp);
    return cond.empty() ? cond : (keyNo == 0 ? " where " : "where ") + cond;
}

}  // namespace

const Layout& CMySQLVNETCNF::RowLayout() { return kLayout; }

void CMySQLVNETCNF::CopyRecord(DbRow row, void* record, short recordLen) {
    if (!record) return;
    const size_t n = recordLen > 0 ? std::min<size_t>(static_cast<size_t>(recordLen), sizeof(VNETCNF))
                                   : sizeof(VNETCNF);
    VNETCNF work;
    std::memcpy(&work, record, n);
    const unsigned columns = GetCurrentResult() ? GetCurrentResult()->column_count() : 0;
    RowToRecord(kLayout, row, GetRowLengths(), columns, &work, sizeof work);
    DecodeTyped(row, GetRowLengths(), columns, reinterpret_cast<uint8_t*>(&work));
    std::memcpy(record, &work, n);
}

void CMySQLVNETCNF::CopyKeyBack(short keyNo, DbRow row, void* key) {
    if (!key || keyNo < 0 || keyNo > 5) return;
    const bool keyOnly = m_keyColumnsKept[keyNo];
    if (keyNo == 1) {
        // Six MAC bytes, then the device id (which a row of the MAC columns
        // alone does not carry: the key keeps it).
        VNETCNF_MACKEY k;
        std::memcpy(&k, key, sizeof k);
        const unsigned first = keyOnly ? 0 : kColMac0;
        for (unsigned i = 0; i < 6; ++i) {
            DecodeField(NumCol("", 0, Kind::UInt8), row[first + i], LengthOf(GetRowLengths(), row, first + i),
                        &k.byMAC[i]);
        }
        if (!keyOnly) {
            uint8_t w[2];
            DecodeField(NumCol("", 0, Kind::UInt16), row[kColDid], LengthOf(GetRowLengths(), row, kColDid), w);
            std::memcpy(&k.wDid, w, 2);
        }
        std::memcpy(key, &k, sizeof k);
        return;
    }
    CopyKey(*this, kLayout, keyNo, row, key, keyOnly);
}

// Hands a row to the caller: the record (when a buffer is given; a row of
// key columns alone leaves it as it was) and the key (when a key buffer is given).
short CMySQLVNETCNF::Deliver(short keyNo, DbRow row, void* key, void* record, short recordLen) {
    const bool keyOnly = keyNo >= 0 && keyNo <= 5 && m_keyColumnsKept[keyNo];
    if (record && !keyOnly) CopyRecord(row, record, recordLen);
    CopyKeyBack(keyNo, row, key);
    return 0;
}

short CMySQLVNETCNF::Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) {
    m_ownCursorMode = zrtab::OwnCursorMode(op);
    if (m_ownCursorMode == 2) {
        DbRow row = FetchNextRow(keyNo);
        if (!row) return DbStatusNoFurtherRow;
        if (recordLen <= 0) return key ? 1 : 0;
        if (record) std::memset(record, 0, std::min<size_t>(static_cast<size_t>(recordLen), sizeof(VNETCNF)));
        return Deliver(keyNo, row, key, record, recordLen);
    }
    char cmp[3] = "";
    DbComparatorForOp(cmp, op);
    const bool keyOnly = op == 59 && keyNo >= 0 && keyNo <= 5;
    std::string sql = keyOnly ? std::string(keyNo == 0 ? "SELECT " : " SELECT ") + kKeyOnlyColumns[keyNo] + " FROM " +
                                    table + " "
                              : std::string("SELECT * FROM ") + table + " ";
    sql += KeyWhere(keyNo, key, cmp);
    if (const char* dir = kOrder.Direction(cmp)) sql += std::string(" ORDER BY vn_u_vna_uVirAddr ") + dir + " ";
    ZRTrace("\n Select Query is %s\n", sql.c_str());
    if (!RunSelect(*this, table, sql, keyNo)) return 1;
    if (keyNo >= 0 && keyNo <= 5) m_keyColumnsKept[keyNo] = keyOnly;
    DbRow row = FetchNextRow(keyNo);
    if (!row) return DbStatusNoFurtherRow;
    return Deliver(keyNo, row, key, record, recordLen);
}

short CMySQLVNETCNF::RelGet(const char* table, short keyNo, void* record, short recordLen, short op) {
    const int mode = zrtab::OwnCursorMode(op);
    if (mode == 0 || mode == 1) return Get(table, keyNo, nullptr, record, recordLen, op);
    m_ownCursorMode = mode;
    DbRow row = FetchNextRow(keyNo);
    if (!row) return DbStatusNoFurtherRow;
    return Deliver(keyNo, row, nullptr, record, recordLen);
}

short CMySQLVNETCNF::GetEx(const char* table, short keyNo, void* key, void* record, short recordLen, short,
                           DbExRequest* request) {
    // Always a new statement with the caller's tail, whatever the DbOp.
    std::string sql = std::string("SELECT * FROM ") + table + " " + SqlTail(request);
    ZRTrace("\n Select Query is %s\n", MaskSecrets(kLayout, sql).c_str());
    if (!RunSelect(*this, table, sql, keyNo)) return 1;
    if (keyNo >= 0 && keyNo <= 5) m_keyColumnsKept[keyNo] = false;
    DbRow row = FetchNextRow(keyNo);
    if (!row) return DbStatusNoFurtherRow;
    return Deliver(keyNo, row, key, record, recordLen);
}

short CMySQLVNETCNF::Insert(const char* table, void* record) {
    return InsertRecord(*this, kLayout, table, table, record);
}

short CMySQLVNETCNF::RunUpdate(const char* table, const std::string& head, const std::string& set,
                               const std::string& traced, const std::string& tail) {
    const std::string sql = head + set + tail;
    // A caller's tail may set or name a password too.
    const std::string shown = MaskSecrets(kLayout, head + traced + tail);
    ZRTrace("\n Query is %s\n", shown.c_str());
    return TraceUpdateStatus(static_cast<short>(ExecuteUpdate(table, sql.c_str(), shown.c_str())));
}

short CMySQLVNETCNF::Update(const char* table, short, void* record) {
    if (!record) return 1;
    const auto& r = *static_cast<const VNETCNF*>(record);
    return RunUpdate(table, std::string("UPDATE ") + table + " SET ", UpdateSet(record, true, false),
                     UpdateSet(record, true, true), " WHERE vn_u_vna_uVirAddr = " + std::to_string(r.vn_u_vna_uVirAddr));
}

short CMySQLVNETCNF::UpdateEx(const char* table, short keyNo, void* record, DbExRequest* request) {
    const int sqlMode = request ? request->iSqlMode : 0;
    const std::string head = std::string("UPDATE ") + table + " SET ";
    if (sqlMode == 1) {
        if (!record) return 1;
        // The tail takes the place of the WHERE.
        return RunUpdate(table, head, UpdateSet(record, false, false), UpdateSet(record, false, true),
                         " " + SqlTail(request));
    }
    if (sqlMode == 2) return RunUpdate(table, head, SqlTail(request), SqlTail(request), "");
    return Update(table, keyNo, record);
}

short CMySQLVNETCNF::Delete(const char* table, short keyNo, short) {
    // A row of key columns alone does not carry the address that names it.
    if (keyNo >= 0 && keyNo <= 5 && m_keyColumnsKept[keyNo]) return 1;
    return DeleteFirstKept(*this, kLayout, table, table, keyNo, &kDeleteKey);
}

short CMySQLVNETCNF::DeleteEx(const char* table, short, short, DbExRequest* request) {
    if (!request || request->iSqlMode != 1) return 1;
    return DeleteByTail(*this, table, request, &kLayout);
}
