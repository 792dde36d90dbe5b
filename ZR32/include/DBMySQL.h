// The table dispatcher of server mode 0: finds the table class of a name and
// runs the class's operation under one process-wide lock.
#pragma once

#include "CritSect.h"
#include "DbTypes.h"
#include "MySQLDataBase.h"

// A database connection as the record interface sees it.
class CDBCONNECTION {
public:
    virtual ~CDBCONNECTION() = default;
    virtual short Insert(const char* table, void* record) = 0;
    virtual short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) = 0;
    virtual short WildCardGet(const char* table, short keyNo, void* pattern, void* record, short recordLen,
                              short op) = 0;
    virtual short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) = 0;
    virtual short Update(const char* table, short keyNo, void* record) = 0;
    virtual short Delete(const char* table, short keyNo, short ignored) = 0;
    virtual short InsertEx(const char* table, void* record, DbExRequest* request) = 0;
    virtual short GetEx(const char* table, short keyNo, void* key, void* record, short recordLen, short op,
                        DbExRequest* request) = 0;
    virtual short WildCardGetEx(const char* table, short keyNo, void* pattern, void* record, short recordLen,
                                short op, DbExRequest* request) = 0;
    virtual short RelGetEx(const char* table, short keyNo, void* record, short recordLen, short op,
                           DbExRequest* request) = 0;
    virtual short UpdateEx(const char* table, short keyNo, void* record, DbExRequest* request) = 0;
    virtual short DeleteEx(const char* table, short keyNo, short ignored, DbExRequest* request) = 0;
    virtual short Open(const char* table) = 0;
    virtual short Close(const char* table) = 0;
    virtual short CopyTable(char* sourcePath, char* targetPath) = 0;
    virtual short ReplaceCharacter(const char* table, void* text, short kind, unsigned short from,
                                   unsigned short to) = 0;
};

// The process-wide instance of a table class, created on first use; null
// when it cannot be created.
using TableInstanceFn = CMySQLDataBase* (*)();

class CDBMYSQL : public CDBCONNECTION {
public:
    CDBMYSQL() = default;
    ~CDBMYSQL() override = default;

    short Insert(const char* table, void* record) override;
    short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) override;
    short WildCardGet(const char* table, short keyNo, void* pattern, void* record, short recordLen,
                      short op) override;
    short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) override;
    short Update(const char* table, short keyNo, void* record) override;
    short Delete(const char* table, short keyNo, short ignored) override;
    short InsertEx(const char* table, void* record, DbExRequest* request) override;
    short GetEx(const char* table, short keyNo, void* key, void* record, short recordLen, short op,
                DbExRequest* request) override;
    short WildCardGetEx(const char* table, short keyNo, void* pattern, void* record, short recordLen, short op,
                        DbExRequest* request) override;
    short RelGetEx(const char* table, short keyNo, void* record, short recordLen, short op,
                   DbExRequest* request) override;
    short UpdateEx(const char* table, short keyNo, void* record, DbExRequest* request) override;
    short DeleteEx(const char* table, short keyNo, short ignored, DbExRequest* request) override;
    short Open(const char* table) override;
    short Close(const char* table) override;
    short CopyTable(char* sourcePath, char* targetPath) override;
    short ReplaceCharacter(const char* table, void* text, short kind, unsigned short from,
                           unsigned short to) override;
    // The table name of a file path: after the last separator, up to the first
    // point, which is overwritten with NUL in the caller's text.
    virtual char* TableNameOfPath(char* path);

    // The table object of a name (created by its class on first use); null
    // and the found flag 0 when the name is in no table list or its class is
    // not there. Called under the lock.
    CMySQLDataBase* FindTable(const char* name);
    bool Found() const { return m_found; }

    enum class ExKind { Read, Write };
    // The name an Ex operation looks up (at most 99 characters) into `out` (100 bytes).
    static void ResolveExName(ExKind kind, const char* table, const DbExRequest* request, char* out);

    // The class name the table list gives a table name, or null.
    static const char* ClassNameOf(const char* table);
    // Plugs a table class in under its class name; answers the one it replaces.
    static TableInstanceFn RegisterTableClass(const char* className, TableInstanceFn getInstance);

    CCritSect& Lock() { return m_cs.Get(); }

private:
    template <class Op>
    short Dispatch(const char* name, short notFound, Op op);

    CMySQLDataBase* m_table = nullptr;
    bool m_found = false;
    CCritSect m_cs;
    // The class of the name looked up last, so that a walk over one table
    // does not search the table list for every row.
    char m_lastName[100] = {};
    TableInstanceFn m_lastFn = nullptr;
    unsigned m_lastGeneration = 0;
};

// The one dispatcher of the process: created when `onlyExisting` is 0 and
// there is none yet; with a non-zero flag only what exists is returned.
CDBMYSQL* CDBMYSQLGetInstance(int onlyExisting);
void CDBMYSQLReleaseInstance();

// Owns the dispatcher: built while the library loads, deletes it at the end.
class CDBFACTORY {
public:
    CDBFACTORY();
    ~CDBFACTORY();
    CDBMYSQL* Get() const { return m_db; }

private:
    CDBMYSQL* m_db;
};

// In a table class's source file: makes the class reachable by its names.
#define ZR32_TABLE_CLASS(cls) \
    [[maybe_unused]] static const TableInstanceFn cls##_registration = CDBMYSQL::RegisterTableClass(#cls, &cls::GetInstance)
