// The plant pictures: one head row per picture and one row per object
// placed on it, in MIMICOBJ (and MIMICOBN, a second table of the same
// columns); the archive table _MIMICOBJ_ (_MIMICOBJ_.h) holds the same rows
// behind the name of their archive.
#pragma once

#include <cstddef>
#include <cstdint>

#include "MySQLDataBase.h"
#include "RowCodec.h"
#include "TableParts.h"

#pragma pack(push, 1)
// The key of a placed object.
struct APPLKEY {
    char szSysAdr[8];  // "nnn:nnn", network and unit
    char szZRCId[14];
    char szZrcAppl[17];
    uint16_t wVuvudX;
    uint16_t wVuvudY;
    uint8_t byUnused[2];  // not stored; 0 after a read
};

struct MimicHead {
    char szVuvudName[17];
    char szVuvudTitle[31];
    uint16_t wObjVerNo;
    char szPictFileName[44];
};

struct MimicObject {
    APPLKEY apk;
    uint8_t byObjectRefType;  // 0 a picture, 1 a controller
    union {
        uint16_t wVuvudObjectId;  // reference type 0: the linked picture
        struct {
            char szZRCId[14];
            char szZrcAppl[17];
        } ZRCId;  // reference type 1
    } u;
    char szApplTitle[17];
};

struct MIMICOBJ {
    uint16_t wVuvudObjectId;  // the picture
    uint8_t byRecType;        // 0 picture head, 1 placed object
    union {
        MimicHead mobd;
        MimicObject moad;
    };
    uint8_t byReserved1;
    uint8_t byReserved2;
    uint8_t byReserved3;
    uint8_t byReserved4;
    uint8_t byReserved5;
};
#pragma pack(pop)

static_assert(sizeof(APPLKEY) == 45);
static_assert(sizeof(MIMICOBJ) == 102);
static_assert(offsetof(MIMICOBJ, mobd.szVuvudTitle) == 20);
static_assert(offsetof(MIMICOBJ, mobd.wObjVerNo) == 51);
static_assert(offsetof(MIMICOBJ, mobd.szPictFileName) == 53);
static_assert(offsetof(MIMICOBJ, moad.apk.szZRCId) == 11);
static_assert(offsetof(MIMICOBJ, moad.apk.szZrcAppl) == 25);
static_assert(offsetof(MIMICOBJ, moad.apk.wVuvudX) == 42);
static_assert(offsetof(MIMICOBJ, moad.byObjectRefType) == 48);
static_assert(offsetof(MIMICOBJ, moad.u.ZRCId.szZrcAppl) == 63);
static_assert(offsetof(MIMICOBJ, moad.szApplTitle) == 80);
static_assert(offsetof(MIMICOBJ, byReserved1) == 97);

// What the picture table and its archive share.
namespace zrmimic {

const zrtab::Layout& RowLayout();
// The text fields of the record's kind: apostrophes become back-quotes, in the caller's record.
void StoreBackQuotes(MIMICOBJ& r);
// A kept row into the record (cleared first); `shift` leading columns are skipped.
void CopyRow(CMySQLDataBase& db, DbRow row, unsigned shift, void* record, int recordLen, bool titleRule);
// The key fields of a kept row (all columns, or the key columns only) into the key buffer.
void CopyKey(CMySQLDataBase& db, DbRow row, unsigned shift, int keyNo, void* key);
// " WHERE ..." of a key buffer; `key2Linked` adds the linked picture to key 2.
std::string Condition(int keyNo, void* key, const char* cmp, bool key2Linked, bool backQuotes);
std::string Values(const MIMICOBJ& r);
short Update(CMySQLDataBase& db, const char* table, short keyNo, MIMICOBJ* r, bool titleRule);
short Delete(CMySQLDataBase& db, const char* table, short keyNo, unsigned shift);
short DeleteEx(CMySQLDataBase& db, const char* table, short keyNo, const DbExRequest* request);
// The next row kept for the key number: the record (with a length) and the key (with a buffer).
short NextKept(CMySQLDataBase& db, unsigned shift, short keyNo, void* key, void* record, short recordLen,
               bool titleRule);

}  // namespace zrmimic

// Tables MIMICOBJ and MIMICOBN: one instance serves both names.
class CMySQLMIMICOBJ : public CMySQLTableClass<CMySQLMIMICOBJ> {
public:
    short Insert(const char* table, void* record) override;
    short Delete(const char* table, short keyNo, short ignored) override;
    short Update(const char* table, short keyNo, void* record) override;
    short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) override;
    short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) override;
    short DeleteEx(const char* table, short keyNo, short ignored, DbExRequest* request) override;
    // Runs the tail as the whole UPDATE statement.
    short UpdateEx(const char* table, short keyNo, void* record, DbExRequest* request) override;
    short GetEx(const char* table, short keyNo, void* key, void* record, short recordLen, short op,
                DbExRequest* request) override;

    int OwnCursorMode() const { return m_ownCursorMode; }

private:
    // The statement of a read: the whole row or the key columns only.
    std::string Select(const char* table, int keyNo, void* key, const char* cmp, bool keyOnly, bool key2Linked);
    int32_t m_ownCursorMode = -1;
};
