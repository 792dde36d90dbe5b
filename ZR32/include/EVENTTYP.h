// The texts of the event types.
#pragma once

#include <cstddef>
#include <cstdint>

#include "MySQLDataBase.h"
#include "RowCodec.h"

#pragma pack(push, 1)
struct EVENTTYP {
    uint8_t byEventType;  // key 0
    char szEventTypeTxt[50];
    uint8_t byReserved[6];  // byReserved_1 .. byReserved_6
};
#pragma pack(pop)

static_assert(sizeof(EVENTTYP) == 57);
static_assert(offsetof(EVENTTYP, byReserved) == 51);

// Table EVENTTYP: a new SELECT on every get (no row: 4), the relative get
// walks the kept rows (no further row: 9).
class CMySQLEVENTTYP : public CMySQLTableClass<CMySQLEVENTTYP> {
public:
    short Insert(const char* table, void* record) override;
    short Delete(const char* table, short keyNo, short ignored) override;
    short Update(const char* table, short keyNo, void* record) override;
    short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) override;
    short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) override;

    static const zrtab::Layout& RowLayout();
};
