// The gateway scan tables: the plain schedule ZRASCAN and the extended
// schedule ZRASCANNEXT kept by the automatic program server.
#pragma once

#include <cstddef>
#include <cstdint>

#include "MySQLDataBase.h"
#include "RowCodec.h"

#pragma pack(push, 1)
// Packed 15-byte row image that the table class below takes and fills through untyped record
// pointers, so field order and sizes are a contract with its row layout. The first 13 bytes match
// ZRASCANNEXT; from byte 13 on the two differ, so neither can be cast to the other.
struct ZRASCAN {
    char szZRASysAdr[8];  // key 0
    int32_t lTimeToScan;  // key 1
    uint8_t byScanRetryCnt;
    uint8_t fAlarmTrn : 1;
    uint8_t fReserved : 7;
    uint8_t byReserved;
};

// Key 2 is domain, subnet, address, but these lie at 72, 80 and 0, so its key buffer cannot be a
// pointer into the record.
struct ZRASCANNEXT {
    char szZRASysAdr[8];  // key 0, third part of key 2
    int32_t lTimeToScan;  // key 1
    uint8_t byScanRetryCnt;
    uint8_t byCbRetryCnt;
    // The flags sit in byte 14 here, as the second retry counter takes byte 13.
    uint8_t fAlarmTrn : 1;
    uint8_t fCbAlarmTrn : 1;
    uint8_t fReserved : 6;
    // Packing puts this at offset 15, unaligned: copy the value rather than pass its address as an
    // int64_t pointer.
    int64_t tScanTimeTrn;
    int64_t tScanTimeRcv;
    uint8_t byReserved[41];
    // Fills bytes 31 to 71; a new field must shrink it by its own size to keep the addresses at 72
    // and 80.
    char szDomainAdr[8];  // first part of key 2
    char szSubNetAdr[8];  // second part of key 2
};
#pragma pack(pop)

static_assert(sizeof(ZRASCAN) == 15);
static_assert(offsetof(ZRASCAN, lTimeToScan) == 8);
static_assert(offsetof(ZRASCAN, byScanRetryCnt) == 12);
// offsetof cannot name a bit-field, so this offset proves that the flags fill just byte 13.
static_assert(offsetof(ZRASCAN, byReserved) == 14);

static_assert(sizeof(ZRASCANNEXT) == 88);
static_assert(offsetof(ZRASCANNEXT, lTimeToScan) == 8);
static_assert(offsetof(ZRASCANNEXT, byScanRetryCnt) == 12);
static_assert(offsetof(ZRASCANNEXT, byCbRetryCnt) == 13);
static_assert(offsetof(ZRASCANNEXT, tScanTimeTrn) == 15);
static_assert(offsetof(ZRASCANNEXT, tScanTimeRcv) == 23);
static_assert(offsetof(ZRASCANNEXT, byReserved) == 31);
static_assert(offsetof(ZRASCANNEXT, szDomainAdr) == 72);
static_assert(offsetof(ZRASCANNEXT, szSubNetAdr) == 80);

// Table ZRASCAN: a new SELECT on every get, no-row status 1.
class CMySQLZRASCAN : public CMySQLTableClass<CMySQLZRASCAN> {
public:
    // No length is passed here or to Update, so the pointer must lead to a whole ZRASCAN.
    short Insert(const char* table, void* record) override;
    short Delete(const char* table, short keyNo, short ignored) override;
    short Update(const char* table, short keyNo, void* record) override;
    short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) override;
    short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) override;

    static const zrtab::Layout& RowLayout();
};

// Table ZRASCANNEXT: its own cursor mode, neighbour reads, no-row status 9.
class CMySQLZRASCANEX : public CMySQLTableClass<CMySQLZRASCANEX> {
public:
    short Insert(const char* table, void* record) override;
    short Delete(const char* table, short keyNo, short ignored) override;
    short Update(const char* table, short keyNo, void* record) override;
    short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) override;
    short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) override;
    short InsertEx(const char* table, void* record, DbExRequest* request) override;
    short DeleteEx(const char* table, short keyNo, short ignored, DbExRequest* request) override;
    short UpdateEx(const char* table, short keyNo, void* record, DbExRequest* request) override;
    short GetEx(const char* table, short keyNo, void* key, void* record, short recordLen, short op,
                DbExRequest* request) override;
    short RelGetEx(const char* table, short keyNo, void* record, short recordLen, short op,
                   DbExRequest* request) override;

    int OwnCursorMode() const { return m_ownCursorMode; }
    static const zrtab::Layout& RowLayout();

private:
    // Kept per instance, so separate objects do not share a read position mode; starts at -1, no
    // mode.
    int32_t m_ownCursorMode = -1;
};
