// The log lists: named selections of up to 13 logged parameters, kept as one
// row of ZRLIST_ZRLOGLST and 13 rows of its side table ZRLIST_ZRLOGLST_PARADR.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "MySQLDataBase.h"
#include "RowCodec.h"

#pragma pack(push, 1)
struct ZRLIST_ENTRY {
    union {
        char u_szZRASysAdr[8];  // lists of mode 2: gateway address
        uint32_t u_uVirAddr;    // lists of mode 3 and 4: virtual address
    };
    uint8_t byLogType;
    uint16_t wLogNo;
    char szZRCSysAdr[8];
    int16_t iBlockType;
    int16_t iBlockNo;
    int16_t iParNo;
    float flOffset;
};
struct ZRLIST {
    char szLogLstName[17];
    union {
        int16_t u_iMode;
        struct {
            uint8_t byMode;  // 2 first-generation logs, 3 and 4 second-generation logs
            uint8_t byDbIdx;
        } u_dbMode;
    };
    char szLogLstTitle[31];
    uint8_t byCnt;  // entries in use, 0 to 13
    ZRLIST_ENTRY entries[13];
    int32_t bAutoPrint;
};
// Key 0 and key 1 (19 bytes): the name and the mode word.
struct ZRLIST_KEY {
    char szLogLstName[17];
    int16_t u_iMode;
};
#pragma pack(pop)

static_assert(sizeof(ZRLIST_ENTRY) == 29);
static_assert(offsetof(ZRLIST_ENTRY, szZRCSysAdr) == 11);
static_assert(offsetof(ZRLIST_ENTRY, flOffset) == 25);
static_assert(sizeof(ZRLIST) == 432);
static_assert(offsetof(ZRLIST, szLogLstTitle) == 19);
static_assert(offsetof(ZRLIST, byCnt) == 50);
static_assert(offsetof(ZRLIST, entries) == 51);
static_assert(offsetof(ZRLIST, bAutoPrint) == 428);
static_assert(sizeof(ZRLIST_KEY) == 19);

// Table ZRLIST: the lists and their entries; ">=" reads descending.
class CMySQLZRLOGLST : public CMySQLTableClass<CMySQLZRLOGLST> {
public:
    short Insert(const char* table, void* record) override;
    short Delete(const char* table, short keyNo, short ignored) override;
    short Update(const char* table, short keyNo, void* record) override;
    short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) override;
    short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) override;
    short GetEx(const char* table, short keyNo, void* key, void* record, short recordLen, short op,
                DbExRequest* request) override;

    static const zrtab::Layout& RowLayout();

private:
    void CopyList(DbRow row, ZRLIST* record, short recordLen);
    void CopyListKey(DbRow row, void* key);
    // Reads the side rows of the statement into the entries from the first
    // one on, at most `count`; false when the statement failed.
    bool ReadEntries(const char* table, const std::string& sql, ZRLIST* record, int count, bool skipEmptyZrc,
                     int* read = nullptr);
};
