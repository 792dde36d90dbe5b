// The archive table of the plant pictures: the rows of MIMICOBJ behind one
// leading column, the name of the archive they belong to (it travels in the
// request of InsertEx). Archives are written to and read from archive files
// through GetEx (ArchiveDump.h).
#pragma once

#include "MIMICOBJ.h"

class CMySQL_MIMICOBJ_ : public CMySQLTableClass<CMySQL_MIMICOBJ_> {
public:
    // Writes no archive name, so the server refuses the row: InsertEx writes archives.
    short Insert(const char* table, void* record) override;
    short Delete(const char* table, short keyNo, short ignored) override;
    short Update(const char* table, short keyNo, void* record) override;
    short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) override;
    // Only ever the next kept row.
    short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) override;
    // The row behind the archive name of the request's tail.
    short InsertEx(const char* table, void* record, DbExRequest* request) override;
    short DeleteEx(const char* table, short keyNo, short ignored, DbExRequest* request) override;
    // Mode 0 runs the request's second statement: an archive file written or loaded.
    short GetEx(const char* table, short keyNo, void* key, void* record, short recordLen, short op,
                DbExRequest* request) override;

    int OwnCursorMode() const { return m_ownCursorMode; }

private:
    short SelectFirst(const char* table, const std::string& sql, short keyNo, void* key, void* record,
                      short recordLen);
    int32_t m_ownCursorMode = -1;
};
