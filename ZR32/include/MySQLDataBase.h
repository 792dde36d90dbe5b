// The base of every table class: connections, kept results, fetch statuses,
// the rules that turn a DbOp into SQL, and the text and date-time helpers.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "DbSettings.h"
#include "DbTypes.h"
#include "SqlClient.h"

typedef zrsql::Row DbRow;

// The operations every table class offers, in slot order.
class CIMySQLDataBase {
public:
    virtual ~CIMySQLDataBase() = default;
    virtual short Open() = 0;
    virtual short Close() = 0;
    virtual short CopyFrom(const char* sourceTable, const char* targetTable) = 0;
    virtual short Insert(const char* table, void* record) = 0;
    virtual short Delete(const char* table, short keyNo, short ignored) = 0;
    virtual short Update(const char* table, short keyNo, void* record) = 0;
    virtual short WildCardGet(const char* table, short keyNo, void* pattern, void* record, short recordLen,
                              short op) = 0;
    virtual short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) = 0;
    virtual short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) = 0;
    virtual short InsertEx(const char* table, void* record, DbExRequest* request) = 0;
    virtual short DeleteEx(const char* table, short keyNo, short ignored, DbExRequest* request) = 0;
    virtual short UpdateEx(const char* table, short keyNo, void* record, DbExRequest* request) = 0;
    virtual short WildCardGetEx(const char* table, short keyNo, void* pattern, void* record, short recordLen,
                                short op, DbExRequest* request) = 0;
    virtual short GetEx(const char* table, short keyNo, void* key, void* record, short recordLen, short op,
                        DbExRequest* request) = 0;
    virtual short RelGetEx(const char* table, short keyNo, void* record, short recordLen, short op,
                           DbExRequest* request) = 0;
    virtual short ClassHook() = 0;
    // Replaces every `from` by `to` in a narrow (kind 0) or wide (kind 1) text.
    virtual short ReplaceCharacter(const char* table, void* text, short kind, unsigned short from,
                                   unsigned short to) = 0;
};

class CMySQLDataBase : public CIMySQLDataBase {
public:
    // Key types that keep a result, and the two that keep none.
    static constexpr int kKeyTypeCount = 8;  // 0..5, 11, 13
    static constexpr int kKeyTypeRun = 12;   // run, keep nothing
    static constexpr int kKeyTypeTest = 15;  // run, answer 0 or 1
    static constexpr int kKeyTypeCountRows = 13;

    CMySQLDataBase();
    ~CMySQLDataBase() override;
    CMySQLDataBase(const CMySQLDataBase&) = delete;
    CMySQLDataBase& operator=(const CMySQLDataBase&) = delete;

    // ---- operations with the base's bodies ----
    short Open() override { return 0; }
    short Close() override { return 0; }
    short CopyFrom(const char*, const char*) override { return 0; }
    short Insert(const char*, void*) override { return 0; }
    short Delete(const char*, short, short) override { return 0; }
    short Update(const char*, short, void*) override { return 0; }
    short WildCardGet(const char*, short, void*, void*, short, short) override { return 0; }
    short Get(const char*, short, void*, void*, short, short) override { return 0; }
    short RelGet(const char*, short, void*, short, short) override { return 0; }
    short InsertEx(const char*, void*, DbExRequest*) override { return 0; }
    short DeleteEx(const char*, short, short, DbExRequest*) override { return 0; }
    short UpdateEx(const char*, short, void*, DbExRequest*) override { return 0; }
    short WildCardGetEx(const char*, short, void*, void*, short, short, DbExRequest*) override { return 0; }
    short GetEx(const char*, short, void*, void*, short, short, DbExRequest*) override { return 0; }
    short RelGetEx(const char*, short, void*, short, short, DbExRequest*) override { return 0; }
    short ClassHook() override { return 0; }
    short ReplaceCharacter(const char* table, void* text, short kind, unsigned short from,
                           unsigned short to) override;

    // MySQL escaping of the text (up to its NUL, at most `width` bytes of it)
    // for use between single quotes. The caller's text is not changed; the
    // escaped copy is as long as it needs to be.
    virtual std::string EscapeString(const char* text, int width);
    virtual short RunCopyStatement(const char* statement);
    virtual short RunTruncateStatement(const char* statement);
    virtual int32_t LastInsertId() { return m_lastInsertId; }

    // MySQL escaping of a byte array (NUL bytes included).
    static std::string EscapeBytes(const void* bytes, size_t len);
    // A table name as an identifier: back-quoted, inner back-quotes doubled.
    static std::string QuoteIdentifier(const char* name);

    // ---- statement runners ----
    // Makes sure connection 0 or 1 stands; answers the status (0, or the
    // return number of the failed connect).
    int StartSqlServer(int connection);
    // Runs a SELECT and keeps its rows under the key type. Answers 0 when the
    // rows are kept and the return number of the failure otherwise; key type
    // 13 answers the row count (low 16 bits), 0 after a failure (GetStatus
    // then holds the failure); key type 15 answers 0 or 1.
    //
    // Every runner takes an optional `traced` text: when given, the trace
    // shows it in place of the statement (a statement that carries a
    // password is traced with the password masked).
    //
    // With `forwardOnly` the kept rows come from the server one at a time as
    // they are fetched, and no bookmark goes back in them: for a reading that
    // walks its rows once. The row count is then the number fetched so far.
    // A statement run meanwhile on the connection takes the rows not fetched
    // yet into memory first, so the reading goes on unchanged. A connection
    // lost on the way is made again and the statement run once more as a
    // kept result: when its first rows are those already fetched, the
    // reading goes on with the rows after them; otherwise the fetch answers
    // the failure.
    int ExecuteSelect(const char* table, const char* statement, int keyType, const char* traced = nullptr,
                      bool forwardOnly = false);
    // A SELECT with placeholders and their values, as a statement the
    // connection keeps prepared; its rows are kept under the key type as
    // ExecuteSelect keeps them. 0 done; the status of a connection that
    // could not be made, as ExecuteSelect answers it; -1 when the statement
    // could not be run prepared: the caller then runs it as text, which
    // reports and handles the failure.
    int ExecutePreparedSelect(const char* statement, const std::vector<zrsql::Param>& values, int keyType);
    // A side-table SELECT on connection 1: 0 done, 1 failed.
    int ExecuteChildSelect(const char* table, const char* statement);
    int ExecuteInsert(const char* table, const char* statement, const char* traced = nullptr);
    // An INSERT with placeholders and their values, as a statement the
    // connection keeps prepared. 0 done; a failure of the statement run is
    // traced with `text` (the same statement as text) and handled as
    // ExecuteInsert handles it, and its status answered; -1 when nothing of
    // it was run (it could not be prepared, or the connection had gone
    // before it was sent): the caller then runs the text with ExecuteInsert.
    int ExecutePreparedInsert(const char* table, const std::string& statement,
                              const std::vector<zrsql::Param>& values, const std::function<std::string()>& text);
    // An UPDATE that matched no row (its affected-row count with found rows
    // is 0) answers 9.
    int ExecuteUpdate(const char* table, const char* statement, const char* traced = nullptr);
    int ExecuteDelete(const char* table, const char* statement, const char* traced = nullptr);

    // ---- row fetchers ----
    DbRow FetchFirstRow(int keyType);
    DbRow FetchNextRow(int keyType);
    DbRow FetchChildRow();
    void FreeResult(int keyType);
    // Byte lengths of the columns of the row last fetched from the current result.
    const unsigned long* GetRowLengths() const;
    // The return number of the last fetch when it found no row because a
    // forward-only result's connection failed; 0 otherwise.
    int GetReadFailure() const { return m_readFailure; }
    // Row count of the result kept under the key type (0 when none is kept).
    uint64_t GetRowCount(int keyType) const;

    uint64_t GetRowOffset() const { return m_rowOffset; }
    void SetRowOffset(uint64_t offset) { m_rowOffset = offset; }
    zrsql::Result* GetCurrentResult() const { return m_currentResult; }
    void SetCurrentResult(zrsql::Result* result) { m_currentResult = result; }
    void SeekRow();
    // A bookmark of the current result that survives no change of it: the
    // key-type slot the result is kept in and the generation of the SELECT
    // that filled the slot (0: no current kept result).
    uint32_t GetCurrentResultToken() const;
    // Makes the result of a bookmark current again. False, and nothing
    // changed, when that result is no longer kept (freed, replaced by a newer
    // SELECT, or kept by an instance that has since been destroyed).
    bool SetCurrentResultToken(uint32_t token);

    // ---- rules on DbOp ----
    static void DbComparatorForOp(char* out, int op);
    int SetCursorMode(int op);
    int GetCursorMode() const { return m_cursorMode; }
    static void SortDirectionForOp(const char* comparator, int op, char* out);

    // ---- date-time texts ----
    // "YYYY-MM-DD HH:MM:SS" into a 20-byte DateTimeText; false for a text shorter than 19.
    static bool SplitDateTime(const char* text, char* out);
    // The SQL literal of a DateTimeText, with its trailing comma.
    static std::string FormatDateTimeLiteral(const char* dateTimeText);

    // ---- wide and narrow texts (Windows-1252) ----
    // A new zero-filled wide text of length + 2 characters; the caller frees it with free().
    static WCHAR* ToWide(const char* text);
    // Converts text and terminator into `out` (room for 2 * length + 2 bytes);
    // answers the byte count, terminator included.
    static int32_t ToNarrow(const WCHAR* text, char* out);

    zrsql::Connection* GetConnection() const { return m_con[0].get(); }
    int GetStatus() const { return m_status; }
    void IncOpenCount() { ++m_openCount; }
    int DecOpenCount() { return m_openCount > 0 ? --m_openCount : 0; }
    int GetOpenCount() const { return m_openCount; }
    // While set, a fetch leaves the status alone and keeps an ended result.
    void SetFetchSuppression(bool on) { m_suppressFetchStatus = on ? 1 : 0; }
    const DbSettings& GetSettings() const { return m_settings; }

    // The slot of a key type that keeps a result, -1 for the others.
    static int SlotOf(int keyType);

protected:
    void SetFetchStatus(DbRow row, uint64_t rowCount, int keyType);
    void HandleQueryError(const char* table, const zrsql::Connection& con);
    bool CheckTable(const char* table);
    bool RepairTable(const char* table);

private:
    DbRow FetchRow(zrsql::Result* result, uint64_t rowCount, int keyType);
    bool ResumeForward(int slot);
    void FreeSlot(int slot);
    short RunPlainStatement(const char* statement, const char* failed, const char* done);
    bool TableStatusOk(const char* op, const char* table, bool whenUnknown);

    int32_t m_status = 0;
    int32_t m_openCount = 0;
    // Shared with every table object of the process on the same server and
    // account (the process's connection cache).
    std::shared_ptr<zrsql::Connection> m_con[2];
    std::unique_ptr<zrsql::Result> m_lastResult;
    std::unique_ptr<zrsql::Result> m_kept[kKeyTypeCount];
    std::unique_ptr<zrsql::Result> m_childResult;
    zrsql::Result* m_currentResult = nullptr;
    int32_t m_rowCount[kKeyTypeCount] = {};
    int32_t m_childRowCount = 0;
    int32_t m_cursorMode = -1;
    int32_t m_lastInsertId = 0;
    DbSettings m_settings;
    uint8_t m_suppressFetchStatus = 0;
    int32_t m_readFailure = 0;
    uint64_t m_rowOffset = 0;
    // Generation of the result kept in each slot (0: none); process-wide
    // numbering, so that no two results of any instance share one.
    uint32_t m_slotGeneration[kKeyTypeCount] = {};
    // The statement of a forward-only result kept in each slot.
    std::string m_forwardStatement[kKeyTypeCount];
};

// What every table class shares: one process-wide instance, made on first
// use, counted by Open and destroyed by the Close that brings the count to 0.
template <class T>
class CMySQLTableClass : public CMySQLDataBase {
public:
    static CMySQLDataBase* GetInstance() {
        if (!s_instance) s_instance = new T();
        return s_instance;
    }
    static T* Existing() { return s_instance; }
    ~CMySQLTableClass() override { s_instance = nullptr; }

    short Open() override {
        IncOpenCount();
        return 0;
    }
    short Close() override {
        if (DecOpenCount() == 0) delete this;
        return 0;
    }

private:
    static inline T* s_instance = nullptr;
};
