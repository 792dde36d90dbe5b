// Statements of the caller's own, straight to the MySQL server, outside the
// record interface: the base of the log export and migration code and of
// the database tools. Two independent connections (0 and 1), each with one
// current, fully buffered result.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "DbSettings.h"
#include "SqlClient.h"

class CCommandLine;

class CMySQLDirect {
public:
    CMySQLDirect();
    ~CMySQLDirect();
    CMySQLDirect(const CMySQLDirect&) = delete;
    CMySQLDirect& operator=(const CMySQLDirect&) = delete;

    // Makes sure connection 0 or 1 stands: 0 when it does, else the return
    // number of the failed connect (tried again on the next call).
    int32_t Connect(int index);
    // The number of the server connection that connection 0 or 1 stands on
    // (zrsql::Connection::generation): a job that reads it at its start and
    // finds another at its end ran over a connection made again meanwhile.
    uint64_t ConnectionGeneration(int index = 0) const;
    // How many statements run through this object failed (any answer but
    // 0), a statement naming a table that does not exist apart (such a
    // table holds no rows): a job that reads many statements and takes a
    // failed one as "no rows" where it reads asks this before it calls its
    // result whole.
    int32_t FailedStatements() const { return m_failedStatements; }

    // Runs a statement on connection 0 (Execute) or 1 (Execute2). Keep 0
    // frees the connection's previous result first. 0: ran, its rows (if
    // any) are the current result; 4: the server rejected it (or a lock
    // wait still stood after the last try); another value: the connection
    // could not be made or the result could not be buffered.
    short Execute(std::string statement, short keep);
    short Execute2(std::string statement, short keep);

    // The next row of the current result; null at its end (the result is
    // then freed and the row count is 0).
    zrsql::Row FetchRow();
    zrsql::Row FetchRow2();
    // Byte lengths of the row last fetched on connection 0 / 1.
    const unsigned long* GetRowLengths() const;
    const unsigned long* GetRowLengths2() const;

    int32_t GetRowCount() const { return m_rowCount[0]; }
    int32_t GetRowCount2() const { return m_rowCount[1]; }
    int32_t GetColumnCount() const { return m_columnCount[0]; }
    int32_t GetColumnCount2() const { return m_columnCount[1]; }

    void FreeResult();
    void FreeResult2();
    void FreeResultOf(int index);

    // A new zero-filled wide text of the ANSI text; the caller frees it with free().
    static WCHAR* ToWide(const char* text);

    // Mode 1: "CREATE TABLE IF NOT EXISTS <new> LIKE <model>"; mode 0: the
    // statement as given; any other mode runs nothing and answers -1.
    short CreateTableLike(std::string modelTable, std::string newTable, std::string statement, int mode);
    short DropTable(std::string table);
    short RenameTable(std::string oldName, std::string newName);
    // Writes every row of the table into a new file in the tab-separated
    // text form of the server's SELECT ... INTO OUTFILE, read by this client
    // (no FILE right and no path on the server's side needed). 4 when the
    // file exists already or cannot be written.
    short ExportTable(std::string table, std::string filePath);

    // A table name as it may stand in a statement: `name`, or `db`.`name`;
    // empty when the name is not one a table can have here.
    static std::string TableIdentifier(const std::string& name);

    // How often a statement meeting a lock wait time-out is run in all, and
    // the pause before the first new try (it doubles with each try).
    // DATABASE.INI [<DbType>] LockWaitTries (default 3) and
    // LockWaitBackoffMs (default 500).
    int LockWaitTries() const { return m_lockWaitTries; }
    void SetLockWaitTries(int tries) { m_lockWaitTries = tries < 1 ? 1 : tries; }

private:
    short Run(int index, const std::string& statement, short keep);
    short RunOnce(int index, const std::string& statement, short keep);
    zrsql::Row Fetch(int index);

    std::unique_ptr<zrsql::Connection> m_con[2];
    std::unique_ptr<zrsql::Result> m_result[2];
    int32_t m_rowCount[2] = {};
    int32_t m_columnCount[2] = {};
    DbSettings m_settings;
    int32_t m_status = 0;
    int32_t m_failedStatements = 0;
    int m_lockWaitTries = 3;
    int m_lockWaitBackoffMs = 500;
};

// The process-wide options record beside the direct access: five texts, a
// number, a flag and the parsed command line of the program. Made by its
// getter on first request.
class CDirectOptions {
public:
    static CDirectOptions* Get();
    ~CDirectOptions();

    const std::string& GetText(int i) const { return m_text[Index(i)]; }
    void SetText(int i, const std::string& text) { m_text[Index(i)] = text; }
    int32_t GetNumber() const { return m_number; }
    void SetNumber(int32_t n) { m_number = n; }
    bool GetFlag() const { return m_flag; }
    void SetFlag(bool f) { m_flag = f; }
    CCommandLine& CommandLine() { return *m_commandLine; }

private:
    CDirectOptions();
    static int Index(int i) { return i < 0 ? 0 : (i > 4 ? 4 : i); }

    std::string m_text[5];
    int32_t m_number = 0;
    bool m_flag = false;
    std::unique_ptr<CCommandLine> m_commandLine;
};
