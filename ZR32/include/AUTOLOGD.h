// The automatic log jobs (AUTOLOGD, also reached as ZR2LOGD): per job one
// basis row and the reference rows of the log lists or logs it covers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "MySQLDataBase.h"
#include "RowCodec.h"

#pragma pack(push, 1)
struct AUTOLOGD_BASISDAT {  // byALDRType 0
    uint8_t byDummy;        // reference byte of the basis row
    uint8_t byLogType;
    int16_t nLogPeriod;
    union {
        struct {
            char szMainFolder[256];
            int16_t nSubFolder;
            int16_t nFileName;
        } u_Export;  // export job
        struct {
            char szDummy[256];
        } u_Print;  // print job
    };
    uint8_t byReserved[10];
};
struct AUTOLOGD_LOGLISTREFDAT {  // byALDRType 1
    uint8_t byRecNo;
    int16_t nCnt;
    uint8_t LogListTbl[80502];  // nCnt entries of 21 bytes
};
struct AUTOLOGD_ZRLOGREFDAT {  // byALDRType 2, 3 and 4
    uint8_t byNetAddr;
    int32_t byCnt;  // entries in use, at most 500
    uint8_t LogDatTbl[500][161];
};
struct AUTOLOGD {
    uint8_t byAutoLogType;  // 0 export job, 1 print job
    char szAutoLogName[31];
    uint8_t byALDRType;  // 0 basis, 1 log-list reference, 2 to 4 log reference
    union {
        AUTOLOGD_BASISDAT u_AUTOLOGBASISDAT;
        AUTOLOGD_LOGLISTREFDAT u_LOGLISTREFDAT;
        AUTOLOGD_ZRLOGREFDAT u_ZRLOGREFDAT;
    };
    uint8_t byReserved_1;  // not 0: uVirAddr is valid
    uint8_t byReserved_2;
    uint8_t byReserved_3;
    uint8_t byReserved_4;
    uint8_t byReserved_5;
    uint32_t uVirAddr;
};
// Key 0 (38 bytes).
struct AUTOLOGD_KEY {
    uint8_t byAutoLogType;
    char szAutoLogName[31];
    uint8_t byALDRType;
    uint8_t byRef;  // byRecNo, byNetAddr or byDummy by the row type
    uint32_t uVirAddr;
};
#pragma pack(pop)

static_assert(sizeof(AUTOLOGD_ZRLOGREFDAT) == 80505);
static_assert(sizeof(AUTOLOGD) == 80547);
static_assert(offsetof(AUTOLOGD, u_AUTOLOGBASISDAT.u_Export.szMainFolder) == 37);
static_assert(offsetof(AUTOLOGD, u_AUTOLOGBASISDAT.u_Export.nSubFolder) == 293);
static_assert(offsetof(AUTOLOGD, u_AUTOLOGBASISDAT.byReserved) == 297);
static_assert(offsetof(AUTOLOGD, u_LOGLISTREFDAT.LogListTbl) == 36);
static_assert(offsetof(AUTOLOGD, u_ZRLOGREFDAT.LogDatTbl) == 38);
static_assert(offsetof(AUTOLOGD, byReserved_1) == 80538);
static_assert(offsetof(AUTOLOGD, uVirAddr) == 80543);
static_assert(sizeof(AUTOLOGD_KEY) == 38);

// Tables AUTOLOGD and ZR2LOGD: one table, its own cursor mode; the record
// is always copied whole, whatever length the caller passes.
class CMySQLAUTOLOGD : public CMySQLTableClass<CMySQLAUTOLOGD> {
public:
    short Insert(const char* table, void* record) override;
    short Delete(const char* table, short keyNo, short ignored) override;
    short Update(const char* table, short keyNo, void* record) override;
    short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) override;
    short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) override;
    short DeleteEx(const char* table, short keyNo, short ignored, DbExRequest* request) override;
    short GetEx(const char* table, short keyNo, void* key, void* record, short recordLen, short op,
                DbExRequest* request) override;

    int OwnCursorMode() const { return m_ownCursorMode; }
    static const zrtab::Layout& RowLayout();

private:
    short Finish(DbRow row, void* key, void* record, short recordLen);

    int32_t m_ownCursorMode = -1;
};
