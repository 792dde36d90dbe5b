// The signed-on user table ZRTBRUG: the BRUGER row of the user who is signed
// on, with the log-on time in place of the password, and the rights rows of
// ZRTBRUG_iFktAutTb.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BRUGER.h"
#include "MySQLDataBase.h"
#include "RowCodec.h"

#pragma pack(push, 1)
struct ZRTBRUG {
    char szBrugNavn[21];
    char szBrugInit[9];  // key 0
    char dtLogon[20];    // DateTimeText of the log-on
    int16_t iFktAutTb[kUserRightCount];  // function n: the 16 bits at 50 + 2n
    int16_t iOpstart;
    int16_t iUserLevel;
    char szStartParm[17];
    char szDummy[5];
};
#pragma pack(pop)

static_assert(sizeof(ZRTBRUG) == 256);
static_assert(offsetof(ZRTBRUG, szBrugInit) == 21);
static_assert(offsetof(ZRTBRUG, dtLogon) == 30);
static_assert(offsetof(ZRTBRUG, iFktAutTb) == 50);
static_assert(offsetof(ZRTBRUG, iOpstart) == 230);
static_assert(offsetof(ZRTBRUG, iUserLevel) == 232);
static_assert(offsetof(ZRTBRUG, szStartParm) == 234);
static_assert(offsetof(ZRTBRUG, szDummy) == 251);

// Table ZRTBRUG, key 0 (the initials) only. No row and no further row answer
// 9. A relative get without a record (or with length 0) asks whether anybody
// is signed on: 0 yes, 1 no. Update does nothing: the row is replaced by
// delete and insert.
class CMySQLZRTBRUG : public CMySQLTableClass<CMySQLZRTBRUG> {
public:
    short Insert(const char* table, void* record) override;
    short Delete(const char* table, short keyNo, short ignored) override;
    short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) override;
    short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) override;

    static const zrtab::Layout& RowLayout();

private:
    void CopyRecord(DbRow row, void* record, short recordLen);
};
