// The archive table of the controller object views: the rows of ZRCOBJ
// behind the archive file name szArqFileName. Archives are written to and
// read from archive files through GetEx (ArchiveDump.h).
#pragma once

#include "ZRCOBJ.h"

class CMySQL_ZRCOBJ_ : public CMySQLTableClass<CMySQL_ZRCOBJ_> {
public:
    // Writes no archive name, so the server refuses the row: InsertEx writes archives.
    short Insert(const char* table, void* record) override;
    // The row behind the archive name of the request's tail.
    short InsertEx(const char* table, void* record, DbExRequest* request) override;
    short Delete(const char* table, short keyNo, short ignored) override;
    // The tail follows "DELETE FROM <table> "; without a request every row goes.
    short DeleteEx(const char* table, short keyNo, short ignored, DbExRequest* request) override;
    short Update(const char* table, short keyNo, void* record) override;
    short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) override;
    short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) override;
    // Mode 0 runs the request's second statement: an archive file written or loaded.
    short GetEx(const char* table, short keyNo, void* key, void* record, short recordLen, short op,
                DbExRequest* request) override;

    int OwnCursorMode() const { return m_ownCursorMode; }

private:
    int32_t m_ownCursorMode = -1;
};
