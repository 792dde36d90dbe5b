// The send delay of each network, in minutes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "MySQLDataBase.h"
#include "RowCodec.h"

#pragma pack(push, 1)
struct DELAYLST {
    char szNetWork[4];  // the network number as three digits; key 0
    uint8_t byDelay;    // minutes
};
#pragma pack(pop)
static_assert(sizeof(DELAYLST) == 5);

class CMySQLDELAYLST : public CMySQLTableClass<CMySQLDELAYLST> {
public:
    short Insert(const char* table, void* record) override;
    short Delete(const char* table, short keyNo, short ignored) override;
    short Update(const char* table, short keyNo, void* record) override;
    short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) override;
    short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) override;

    static const zrtab::Layout& RowLayout();
};
