// A small table class used by the tests: table `ztest` with a text key
// (key 0) and a number key (key 1), built the way the real table classes are.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DBMySQL.h"
#include "MySQLDataBase.h"

#pragma pack(push, 1)
// Maps a small packed record to a MySQL table, so that the tests can insert, change, remove and
// read rows through the generic table interface. Records go out as SQL text with escaped strings,
// and fetched rows come back as strings that are packed into the same layout again. Get runs a
// SELECT, RelGet steps on through its rows, and Delete takes the row to remove from a fetch as
// well, so both depend on an earlier read with the same key number. A scoped helper registers the
// class for its own lifetime.
struct ZTEST {
    char szKey[12];
    int32_t lValue;
    char szText[21];
    char szWhen[20];  // DateTimeText
};
#pragma pack(pop)
// 12 + 4 + 21 + 20 = 57; unpacked, the alignment of the int32_t would round the size up to 60.
static_assert(sizeof(ZTEST) == 57);

class CTestTable : public CMySQLTableClass<CTestTable> {
public:

    // The column order counts: Insert names no columns, and CopyBack reads them by index 0 to 3.
    static constexpr const char* kCreate =
        "CREATE TABLE ztest (szKey VARCHAR(11) NOT NULL PRIMARY KEY, lValue INT NOT NULL, "
        "szText VARCHAR(20) NOT NULL, szWhen DATETIME NOT NULL) ENGINE=MyISAM";

    short Insert(const char* table, void* record) override {
        if (!record) return 1;
        auto* r = static_cast<ZTEST*>(record);
        std::string sql = std::string("INSERT INTO ") + Name(table) + " VALUES ('" + EscapeString(r->szKey, 11) +
                          "'," + std::to_string(r->lValue) + ",'" + EscapeString(r->szText, 20) + "'," +
                          DateLiteral(r->szWhen) + ")";
        return static_cast<short>(ExecuteInsert(table, sql.c_str()));
    }

    // With key 1 the number searched for is also the number written, so lValue stays as it is and
    // szText changes in every row holding that number. szWhen is left alone under both keys.
    short Update(const char* table, short keyNo, void* record) override {
        if (!record || (keyNo != 0 && keyNo != 1)) return 1;
        auto* r = static_cast<ZTEST*>(record);
        std::string sql = std::string("UPDATE ") + Name(table) + " SET lValue = " + std::to_string(r->lValue) +
                          ", szText = '" + EscapeString(r->szText, 20) + "' WHERE ";
        sql += keyNo == 0 ? "szKey = '" + EscapeString(r->szKey, 11) + "'" : "lValue = " + std::to_string(r->lValue);
        return static_cast<short>(ExecuteUpdate(table, sql.c_str()));
    }

    // The statement names the text key of the fetched row even when the position came from key 1,
    // so other rows with the same number stay.
    short Delete(const char* table, short keyNo, short) override {
        DbRow row = FetchFirstRow(keyNo);
        if (!row) return 1;
        std::string sql = std::string("DELETE FROM ") + Name(table) + " WHERE szKey = '" +
                          EscapeString(row[0], 11) + "'";
        return static_cast<short>(ExecuteDelete(table, sql.c_str()));
    }

    short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) override {
        char cmp[3] = "";
        DbComparatorForOp(cmp, op);
        std::string sql = std::string("SELECT * FROM ") + Name(table) + " ";
        const char* column = keyNo == 0 ? "szKey" : "lValue";
        // A null key drops the condition; RelGet relies on this to start a fresh read.
        if (key && (keyNo == 0 || keyNo == 1)) {
            if (keyNo == 0) {
                sql += std::string("where szKey ") + cmp + " '" + EscapeString(static_cast<char*>(key), 11) + "'";
            } else {
                int32_t v;
                // Copied bytewise because the caller's key need not be aligned for an int32_t.
                std::memcpy(&v, key, 4);
                sql += std::string("where lValue ") + cmp + " " + std::to_string(v);
            }
        }
        if (keyNo == 0 || keyNo == 1) {
            char dir[5];
            SortDirectionForOp(cmp, op, dir);
            sql += std::string(" ORDER BY ") + column + " " + dir;
        }
        lastSelect = sql;
        if (int rc = ExecuteSelect(table, sql.c_str(), keyNo); rc != 0) return 1;
        DbRow row = FetchNextRow(keyNo);
        if (!row) return DbStatusNoFurtherRow;
        CopyBack(row, record, recordLen);
        return 0;
    }

    short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) override {
        int mode = SetCursorMode(op);
        if (mode == 0 || mode == 1) return Get(table, keyNo, nullptr, record, recordLen, op);
        DbRow row = FetchNextRow(keyNo);
        // No row can also mean a failed fetch, so the status is asked before the end of the rows
        // is reported.
        if (!row) return GetStatus() == DbStatusFailed ? DbStatusFailed : DbStatusNoFurtherRow;
        CopyBack(row, record, recordLen);
        return 0;
    }

    short GetEx(const char* table, short keyNo, void* key, void* record, short recordLen, short op,
                DbExRequest*) override {
        lastExTable = table;
        return Get(table, keyNo, key, record, recordLen, op);
    }

    std::string lastSelect;
    std::string lastExTable;

private:
    static std::string Name(const char* table) { return table ? table : "ztest"; }
    static std::string DateLiteral(const char* when) {
        std::string lit = FormatDateTimeLiteral(when);
        lit.pop_back();  // the literal's own trailing comma
        return lit;
    }
    // The whole record is built first and then cut: a recordLen of 16 delivers just szKey and
    // lValue.
    void CopyBack(DbRow row, void* record, short recordLen) {
        if (!record || recordLen <= 0) return;
        ZTEST r{};
        std::snprintf(r.szKey, sizeof r.szKey, "%s", row[0]);
        r.lValue = static_cast<int32_t>(std::atol(row[1]));
        // Texts may carry any byte; copy by the column's length.
        const unsigned long* len = GetRowLengths();
        std::memcpy(r.szText, row[2], std::min<unsigned long>(len ? len[2] : 0, sizeof r.szText - 1));
        SplitDateTime(row[3], r.szWhen);
        std::memcpy(record, &r, std::min<size_t>(sizeof r, static_cast<size_t>(recordLen)));
    }
};

// Puts the test class behind the name ZRASCAN (class CMySQLZRASCAN) for its lifetime.
struct ScopedTestTableClass {
    ScopedTestTableClass() : previous(CDBMYSQL::RegisterTableClass("CMySQLZRASCAN", &CTestTable::GetInstance)) {}
    ~ScopedTestTableClass() { CDBMYSQL::RegisterTableClass("CMySQLZRASCAN", previous); }
    TableInstanceFn previous;
};
