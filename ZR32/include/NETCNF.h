// The unit table NETCNF: one row per field-bus or IP unit under its system
// address.
#pragma once

#include <cstddef>
#include <cstdint>

#include "MySQLDataBase.h"
#include "RowCodec.h"

#pragma pack(push, 1)
struct NETCNF {
    char szSysAdr[8];  // "nnn:nnn"; key 0
    char szIdCode[17];  // key 1
    char szZRCId[14];   // controller type id; key 2
    char szDesId[14];   // description id
    int16_t iUSType;    // unit type: 36 and 37 are IP units; key 3 (type 37)
    uint8_t byMCBVersNo;
    uint16_t wNetCnfCheckSum;
    uint32_t uVirAddr;  // IP units
    char DomainAdr[8];  // IP units
    char SubNetAdr[8];  // IP units
    char IpAdress[41];  // IP units
};
#pragma pack(pop)

static_assert(sizeof(NETCNF) == 119);
static_assert(offsetof(NETCNF, szIdCode) == 8);
static_assert(offsetof(NETCNF, szZRCId) == 25);
static_assert(offsetof(NETCNF, szDesId) == 39);
static_assert(offsetof(NETCNF, iUSType) == 53);
static_assert(offsetof(NETCNF, byMCBVersNo) == 55);
static_assert(offsetof(NETCNF, wNetCnfCheckSum) == 56);
static_assert(offsetof(NETCNF, uVirAddr) == 58);
static_assert(offsetof(NETCNF, DomainAdr) == 62);
static_assert(offsetof(NETCNF, SubNetAdr) == 70);
static_assert(offsetof(NETCNF, IpAdress) == 78);

// Table NETCNF. Keys: 0 szSysAdr, 1 szIdCode, 2 szZRCId (texts), 3 the IP
// units of type 37 (any non-null key buffer), 4 uVirAddr (uint32), 5 the key
// buffer's text is the whole condition ("where ..."): callers build it with
// the escaping helpers of SqlText.h for every value they put in.
//
// A get that finds no row answers 4, a read past the last kept row 9. The
// wildcard reads and GetEx copy the whole row only into a buffer of exactly
// 119 bytes; into any other buffer the three characters of the network part
// of the address, without a terminator.
class CMySQLNETCNF : public CMySQLTableClass<CMySQLNETCNF> {
public:
    static constexpr int kUnitTypeIpGateway = 36;  // never returned by the wildcard read
    static constexpr int kUnitTypeIpUnit = 37;

    short Insert(const char* table, void* record) override;
    short Delete(const char* table, short keyNo, short ignored) override;
    short Update(const char* table, short keyNo, void* record) override;
    short WildCardGet(const char* table, short keyNo, void* pattern, void* record, short recordLen,
                      short op) override;
    short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) override;
    short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) override;
    short DeleteEx(const char* table, short keyNo, short ignored, DbExRequest* request) override;
    short WildCardGetEx(const char* table, short keyNo, void* pattern, void* record, short recordLen, short op,
                        DbExRequest* request) override;
    short GetEx(const char* table, short keyNo, void* key, void* record, short recordLen, short op,
                DbExRequest* request) override;

    static const zrtab::Layout& RowLayout();

private:
    short ShortRead(short keyNo, void* record, short recordLen);
    void CopyRecord(DbRow row, void* record, short recordLen);
};
