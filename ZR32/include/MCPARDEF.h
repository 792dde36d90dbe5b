// The controller parameters that master control functions may use: one row
// per controller type, unit address and parameter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "MySQLDataBase.h"

#pragma pack(push, 1)
struct MCPARDEF {
    char szZRCId[14];  // the key is the first 26 bytes
    char szSysAdr[8];  // "nnn:nnn"; "255:255" for every unit of the type
    uint8_t byMCParType;
    uint8_t byBlockType;
    uint8_t byBlockNo;
    uint8_t byParNo;
    uint8_t byReserved[4];
};
#pragma pack(pop)

static_assert(sizeof(MCPARDEF) == 30);
static_assert(offsetof(MCPARDEF, szSysAdr) == 14);
static_assert(offsetof(MCPARDEF, byMCParType) == 22);
static_assert(offsetof(MCPARDEF, byReserved) == 26);

class CMySQLMCPARDEF : public CMySQLTableClass<CMySQLMCPARDEF> {
public:
    short Insert(const char* table, void* record) override;
    short Delete(const char* table, short keyNo, short ignored) override;
    // Parameters are not updated: nothing is done.
    short Update(const char*, short, void*) override { return 0; }
    short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) override;
    short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) override;
};
