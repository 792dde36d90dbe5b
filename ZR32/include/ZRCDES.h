// The parameter description tables ZRCDES and ZRC47DES: for one description
// id every parameter of a controller type, with its value type, values,
// attributes and texts. The work table TMPDES (TMPDES.h) has the same rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "MySQLDataBase.h"
#include "RowCodec.h"

#pragma pack(push, 1)
// One of the three values of a description row, in the form of its byParType.
union DesValue {
    int16_t bVal;   // 248, in the first two bytes
    int16_t iVal;   // 0, 249
    float flVal;    // 250, 253
    int16_t tVal;   // 251
    uint16_t wVal;  // 252
    int32_t lVal;   // 246
    uint32_t dwVal; // 247
    uint8_t bytes[4];
};

struct ZRCDES {
    char szDesId[14];  // first part of every key
    int16_t iBlockType;
    int16_t iBlockNo;
    int16_t iParNo;
    int16_t iGrp;
    uint8_t byParType;
    DesValue Data;
    DesValue Min;
    DesValue Max;
    uint8_t fAtt : 2;
    uint8_t fDec : 2;
    uint8_t fEEprom : 1;
    uint8_t fReserved : 3;
    int16_t iUSType;
    char szParText[32];
    char szParDefText[32];
    char szGrpText[32];
    char szGrpDefText[32];
    char szZRCId[14];
    int16_t iGrpAut;
    uint8_t fAPrio : 2;
    uint8_t fCustom1 : 1;
    uint8_t fCustom2 : 1;
    uint8_t fReserved1 : 4;
    uint8_t byReserved[3];
};
#pragma pack(pop)

static_assert(sizeof(DesValue) == 4);
static_assert(sizeof(ZRCDES) == 186);
static_assert(offsetof(ZRCDES, iBlockType) == 14);
static_assert(offsetof(ZRCDES, iGrp) == 20);
static_assert(offsetof(ZRCDES, byParType) == 22);
static_assert(offsetof(ZRCDES, Data) == 23);
static_assert(offsetof(ZRCDES, Min) == 27);
static_assert(offsetof(ZRCDES, Max) == 31);
static_assert(offsetof(ZRCDES, iUSType) == 36);
static_assert(offsetof(ZRCDES, szParText) == 38);
static_assert(offsetof(ZRCDES, szParDefText) == 70);
static_assert(offsetof(ZRCDES, szGrpText) == 102);
static_assert(offsetof(ZRCDES, szGrpDefText) == 134);
static_assert(offsetof(ZRCDES, szZRCId) == 166);
static_assert(offsetof(ZRCDES, iGrpAut) == 180);
static_assert(offsetof(ZRCDES, byReserved) == 183);

// The rows of ZRCDES, ZRC47DES and TMPDES, read and written the same way;
// each class keeps its own cursor mode.
namespace zrdes {

const zrtab::Layout& RowLayout();
// The cursor mode of a DbOp: 4 new SELECT with the key condition, 2 next
// kept row, 3 neighbour row, 0 whole table, 1 key copied back, -1 others.
int CursorMode(int op);

short Get(CMySQLDataBase& db, int32_t& mode, const char* table, short keyNo, void* key, void* record,
          short recordLen, short op);
short RelGet(CMySQLDataBase& db, int32_t& mode, const char* table, short keyNo, void* record, short recordLen,
             short op);
short GetEx(CMySQLDataBase& db, const char* table, short keyNo, void* key, void* record, short recordLen,
            DbExRequest* request);
short Insert(CMySQLDataBase& db, const char* table, const void* record);
// With `everyForm` the three values are written into the columns of every
// value type, each read in that type's form (the work table's rule);
// otherwise only into the columns of the row's type.
short Update(CMySQLDataBase& db, const char* table, short keyNo, const void* record, bool everyForm);
short Delete(CMySQLDataBase& db, const char* table, short keyNo);

}  // namespace zrdes

// What the description classes share: every read, insert and delete, and
// the cursor mode each class keeps of its own.
template <class T>
class CMySQLDescriptionTable : public CMySQLTableClass<T> {
public:
    short Insert(const char* table, void* record) override { return zrdes::Insert(*this, table, record); }
    short Delete(const char* table, short keyNo, short) override { return zrdes::Delete(*this, table, keyNo); }
    short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) override {
        return zrdes::Get(*this, m_ownCursorMode, table, keyNo, key, record, recordLen, op);
    }
    short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) override {
        return zrdes::RelGet(*this, m_ownCursorMode, table, keyNo, record, recordLen, op);
    }
    short GetEx(const char* table, short keyNo, void* key, void* record, short recordLen, short,
                DbExRequest* request) override {
        return zrdes::GetEx(*this, table, keyNo, key, record, recordLen, request);
    }

    int OwnCursorMode() const { return m_ownCursorMode; }

private:
    int32_t m_ownCursorMode = -1;
};

// Tables ZRCDES and ZRC47DES: one instance serves both names.
class CMySQLZRCDES : public CMySQLDescriptionTable<CMySQLZRCDES> {
public:
    short CopyFrom(const char* sourceTable, const char* targetTable) override;
    short Update(const char* table, short keyNo, void* record) override;
    // Runs the tail as a whole statement: 0 when it ran, 1 otherwise.
    short InsertEx(const char* table, void* record, DbExRequest* request) override;
    short DeleteEx(const char* table, short keyNo, short ignored, DbExRequest* request) override;
};
