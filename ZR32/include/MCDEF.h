// The master control functions of a gateway: for each function number one
// row per slot of its definition, a 16-bit value and 104 bytes of content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "MySQLDataBase.h"
#include "TableParts.h"

#pragma pack(push, 1)
struct MCDEF {
    uint8_t byMCFNo;     // key 0
    uint8_t bySlotType;  // keys 0 and 1
    uint8_t bySlotNo;    // key 0
    uint8_t byIORef;     // keys 0 and 1
    uint16_t wValue;
    uint8_t byContent[104];  // laid out by the master control program
};
#pragma pack(pop)

static_assert(sizeof(MCDEF) == 110);
static_assert(offsetof(MCDEF, wValue) == 4);
static_assert(offsetof(MCDEF, byContent) == 6);

// The reads of the master control tables (MCDEF and the system-manager
// schedules): their own cursor mode, the neighbour row, the sort direction
// of the base rule on every key column.
namespace zrmc {

struct KeyDef {
    zrtab::KeyParts parts;                  // the key buffer
    std::span<const char* const> orderBy;  // the ORDER BY columns
};

// Builds and runs the SELECT of a Get (nothing for DbOp 6 and 7) and takes
// the next row kept for the key number into `row`. Answers 1 when the
// server cannot be reached, otherwise 0 (`row` null when there is none).
short Read(CMySQLDataBase& db, std::span<const KeyDef> keys, const char* table, short keyNo, const void* key,
           short op, DbRow& row);

// Whether the relative get of a DbOp runs the class's Get without a key
// (own cursor modes 0, 1 and 3) rather than take the next kept row.
bool StartsAnew(short op);
// The next row kept for the key number into the record (with a length
// above 0): 0, or 9 when none is left.
short NextKept(CMySQLDataBase& db, const zrtab::Layout& layout, short keyNo, void* record, short recordLen);

// Runs a delete of the master control program; a failure is shown and answers 1.
short RunDelete(CMySQLDataBase& db, const char* table, const std::string& sql);

// "DELETE FROM <table> ", with the tail of a request of mode 1 under key 0 or 1.
short DeleteEx(CMySQLDataBase& db, const char* table, short keyNo, const DbExRequest* request);

}  // namespace zrmc

class CMySQLMCDEF : public CMySQLTableClass<CMySQLMCDEF> {
public:
    short Insert(const char* table, void* record) override;
    short Delete(const char* table, short keyNo, short ignored) override;
    // Replaces the rows of the record's key by the record, in one transaction.
    short Update(const char* table, short keyNo, void* record) override;
    short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) override;
    short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) override;
    short DeleteEx(const char* table, short keyNo, short ignored, DbExRequest* request) override;
};
