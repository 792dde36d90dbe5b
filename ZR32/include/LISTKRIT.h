// Named selection criteria of the alarm list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "MySQLDataBase.h"
#include "RowCodec.h"

#pragma pack(push, 1)
// Packed to one byte, the members follow each other without gaps, so resizing one moves all later
// offsets and the asserts below stop the build.
struct LISTKRIT {
    char Navn[17];  // name of the set; key 0
    char Titel[41];
    char dtFraTid[20];  // DateTimeText
    char dtTilTid[20];  // DateTimeText
    int16_t bUseSysAdr;
    int16_t bUseIDKodeNet;
    int16_t bUseIDKodeBus;
    char szDomAdr[3];
    char szSubAdr[4];
    char szNetAdr[4];
    char szBusAdr[5];
    char IdKodeNet[17];
    char IdKodeBus[17];
    int16_t bKvtAlarmer;
    int16_t bUkvtAlarmer;
    int16_t bActiveAlarms;
    int16_t nPeriodType;
    int16_t bUseAlarmText;
    int16_t bUseCustomText;
    char szAlarmText[32];
    char szCustomText[32];
    int16_t nSuppressedAlarms;
    // Brings the 232 bytes before it to 258; an int16_t added in front needs Fill cut to 24 and
    // its offset assert raised to 234.
    char Fill[26];
};
#pragma pack(pop)
static_assert(sizeof(LISTKRIT) == 258);
static_assert(offsetof(LISTKRIT, dtFraTid) == 58);
static_assert(offsetof(LISTKRIT, bUseSysAdr) == 98);
static_assert(offsetof(LISTKRIT, szDomAdr) == 104);
// The four address texts take 3 + 4 + 4 + 5 = 16 bytes from 104.
static_assert(offsetof(LISTKRIT, IdKodeNet) == 120);
static_assert(offsetof(LISTKRIT, bKvtAlarmer) == 154);
static_assert(offsetof(LISTKRIT, szAlarmText) == 166);
static_assert(offsetof(LISTKRIT, nSuppressedAlarms) == 230);
static_assert(offsetof(LISTKRIT, Fill) == 232);

class CMySQLLISTKRIT : public CMySQLTableClass<CMySQLLISTKRIT> {
public:
    short Insert(const char* table, void* record) override;
    short Delete(const char* table, short keyNo, short ignored) override;
    short Update(const char* table, short keyNo, void* record) override;
    // The record is untyped, so the compiler cannot check that the buffer matches recordLen.
    short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) override;
    // Unlike Get it takes no key value.
    short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) override;

    static const zrtab::Layout& RowLayout();
};
