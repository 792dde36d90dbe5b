// Operation codes, result codes and the request record of the record interface.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int16_t DbOp;
typedef int16_t DbStatus;

enum : int16_t {
    DbOpOpen = 0,
    DbOpClose = 1,
    DbOpInsert = 2,
    DbOpUpdate = 3,
    DbOpDelete = 4,
    DbOpGetEqual = 5,
    DbOpGetNext = 6,
    DbOpGetPrevious = 7,
    DbOpGetGreater = 8,
    DbOpGetGreaterOrEqual = 9,
    DbOpGetLess = 10,
    DbOpGetLessOrEqual = 11,
    DbOpGetFirst = 12,
    DbOpGetLast = 13,
    DbOpStat = 15,
    DbOpBeginTransaction = 19,
    DbOpEndTransaction = 20,
    DbOpAbortTransaction = 21,
    DbOpUnlock = 27,
    DbOpReset = 28,
    DbOpKeyOnly = 50,  // added to a get code: the caller wants the key, not the record
};

enum : int16_t {
    DbStatusOk = 0,
    DbStatusFailed = 1,       // statement failed, unknown table (but open), empty next-row fetch
    DbStatusNotOpen = 3,
    DbStatusNoRow = 4,
    DbStatusNoFurtherRow = 9,
    DbStatusUnknownTable = 12,  // DbOpen of a name no table list holds
    DbStatusNoServer = 41,
};

#pragma pack(push, 1)
struct DbExRequest {
    char szPhysTable[108];
    char szTable[108];
    char reserved[4];
    int16_t iSqlMode;
    char szSqlTail[3072];
};
#pragma pack(pop)
static_assert(sizeof(DbExRequest) == 3294);
static_assert(offsetof(DbExRequest, szTable) == 108);
static_assert(offsetof(DbExRequest, iSqlMode) == 220);
static_assert(offsetof(DbExRequest, szSqlTail) == 222);
