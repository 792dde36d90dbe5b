// The user table BRUGER: one row per user, with a right for each of the 90
// function numbers in the side table BRUGER_iFktAuttb.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "MySQLDataBase.h"
#include "RowCodec.h"

// Function numbers 0..89 have a right each; 1 means allowed.
constexpr int kUserRightCount = 90;

#pragma pack(push, 1)
struct BRUGER {
    char szBrugNavn[21];  // full name
    char szBrugInit[9];   // initials; key 0 (compared case-sensitively)
    char szNglOrd[7];     // password as the caller stores it; never interpreted
    int16_t iFktAutTb[kUserRightCount];
    int16_t iOpstart;  // the menu command started after log-on
    int16_t iUserLevel;
    char szStartParm[17];
    char szDummy[18];
};
#pragma pack(pop)

static_assert(sizeof(BRUGER) == 256);
static_assert(offsetof(BRUGER, szBrugInit) == 21);
static_assert(offsetof(BRUGER, szNglOrd) == 30);
static_assert(offsetof(BRUGER, iFktAutTb) == 37);
static_assert(offsetof(BRUGER, iOpstart) == 217);
static_assert(offsetof(BRUGER, iUserLevel) == 219);
static_assert(offsetof(BRUGER, szStartParm) == 221);
static_assert(offsetof(BRUGER, szDummy) == 238);

// Table BRUGER, key 0 (the initials) only. A get that finds no row answers
// 4, a read past the last kept row 9; rights come back in function-number
// order. The password never appears in the trace.
class CMySQLBRUGER : public CMySQLTableClass<CMySQLBRUGER> {
public:
    short Insert(const char* table, void* record) override;
    short Delete(const char* table, short keyNo, short ignored) override;
    // Writes the row, then its 90 rights. A failed row UPDATE is the
    // status of the save (its rights are then left alone); otherwise the
    // first failed right.
    short Update(const char* table, short keyNo, void* record) override;
    short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) override;
    short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) override;

    static const zrtab::Layout& RowLayout();
};

// The rights rows that the two user tables (BRUGER, ZRTBRUG) keep beside
// their rows: (szBrugInit, loop_index, iFktAutTb), 90 per user.
namespace zrtab {

enum class RightsRead { Done, Missing, Failed };

// Reads the rights of the user with these initials, in loop_index order,
// into the 90 16-bit rights at `rights` (unaligned); a right without a row
// keeps its value. Runs on the table object's second connection.
RightsRead ReadRights(CMySQLDataBase& db, const char* table, const char* sideTable, const char* initials,
                      uint8_t* rights);
// Inserts the 90 rights rows of a user: all run; 0 when every one worked, else 1.
short InsertRights(CMySQLDataBase& db, const char* table, const char* sideTable, const char* initials,
                   const uint8_t* rights);
// Deletes the user of the first row kept under key 0 (its initials are the
// second column): the rights rows, then the row. No kept row, or another
// key number, answers 1 and deletes nothing; else the row's delete status.
short DeleteUser(CMySQLDataBase& db, const char* table, int keyNo, const char* sideTable, const char* mainTable);

}  // namespace zrtab
