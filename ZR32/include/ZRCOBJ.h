// The view definitions of controller objects on plant pictures: for each
// controller type and application the views that show its parameters. The
// archive table _ZRCOBJ_ (_ZRCOBJ_.h) holds the same rows behind the name
// of an archive file.
#pragma once

#include <cstddef>
#include <cstdint>

#include <string>

#include "MySQLDataBase.h"

#pragma pack(push, 1)
// One symbol of a symbol view; the two values belong to the object library.
struct ZrcSymbol {
    char szName[9];
    uint8_t byValue1[4];
    uint8_t byValue2[4];
};

struct ZRCOBJ {
    char szZRCId[14];    // keys 0 to 2
    char szZrcAppl[17];  // keys 0 to 2
    uint8_t byViewIdx;
    uint16_t wObjVerNo;
    uint16_t byBlockType;  // one byte each in key 1
    uint16_t byBlockNo;
    uint16_t byParNo;
    uint16_t byGrp;
    uint8_t byParType;
    uint16_t wViewX;
    uint16_t wViewY;
    uint8_t byViewType;  // 0 symbols, 1 a value with texts, 3 a background
    union {
        ZrcSymbol aSymbols[8];
        struct {
            char szPreText[33];
            char szPostText[33];
            char szFontName[33];
            int32_t iFontSize;
            int32_t crColor;
        } value;
        char szApplBkGnd[136];
    } u;
};
#pragma pack(pop)

static_assert(sizeof(ZrcSymbol) == 17);
static_assert(sizeof(ZRCOBJ) == 184);
static_assert(offsetof(ZRCOBJ, byViewIdx) == 31);
static_assert(offsetof(ZRCOBJ, byBlockType) == 34);
static_assert(offsetof(ZRCOBJ, byGrp) == 40);
static_assert(offsetof(ZRCOBJ, byParType) == 42);
static_assert(offsetof(ZRCOBJ, wViewX) == 43);
static_assert(offsetof(ZRCOBJ, byViewType) == 47);
static_assert(offsetof(ZRCOBJ, u.value.szPostText) == 81);
static_assert(offsetof(ZRCOBJ, u.value.szFontName) == 114);
static_assert(offsetof(ZRCOBJ, u.value.iFontSize) == 147);
static_assert(offsetof(ZRCOBJ, u.value.crColor) == 151);

// What the view table and its archive share; `archive` says which of the two.
namespace zrzrc {

short Get(CMySQLDataBase& db, bool archive, int32_t& mode, const char* table, short keyNo, void* key, void* record,
          short recordLen, short op);
short RelGet(CMySQLDataBase& db, bool archive, int32_t& mode, const char* table, short keyNo, void* record,
             short recordLen, short op);
// A kept row (the one taken last) into the record and the key buffer, as a read delivers it.
void Deliver(CMySQLDataBase& db, bool archive, DbRow row, short keyNo, void* key, void* record, short recordLen);
// The INSERT of a record: `head` names the table, `prefix` leads the values.
short Insert(CMySQLDataBase& db, const char* table, const std::string& head, const std::string& prefix,
             ZRCOBJ* record);
short Update(CMySQLDataBase& db, const char* table, const std::string& head, short keyNo, const ZRCOBJ* record);

}  // namespace zrzrc

class CMySQLZRCOBJ : public CMySQLTableClass<CMySQLZRCOBJ> {
public:
    // A row that repeats the table's unique key is dropped; views of another form answer 0.
    short Insert(const char* table, void* record) override;
    short Delete(const char* table, short keyNo, short ignored) override;
    short Update(const char* table, short keyNo, void* record) override;
    // Reads with a key give one row per group of the key's columns.
    short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) override;
    short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) override;
    short GetEx(const char* table, short keyNo, void* key, void* record, short recordLen, short op,
                DbExRequest* request) override;

    int OwnCursorMode() const { return m_ownCursorMode; }

private:
    int32_t m_ownCursorMode = -1;
};
