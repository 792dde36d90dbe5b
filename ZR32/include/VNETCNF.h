// The unit tables VNETCNF and VNETCNF2 (same layout): one row per unit under
// its 32-bit virtual address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "MySQLDataBase.h"
#include "RowCodec.h"

#pragma pack(push, 1)
struct VNETCNF {
    // The virtual address (key 0), also read as network address and
    // reserved word, and as four groups.
    union {
        uint32_t vn_u_vna_uVirAddr;
        struct {
            int16_t vn_u_na_uNetAddr;
            int16_t vn_u_na_uReserved;
        };
        struct {
            uint32_t vn_u_vnag_uGrp4 : 10;
            uint32_t vn_u_vnag_uGrp3 : 8;
            uint32_t vn_u_vnag_uGrp2 : 8;
            uint32_t vn_u_vnag_uGrp1 : 6;
        };
    };
    // The device id, split one way for message types 35 and 37 (ZR2) and
    // the other way for every other type (ZR1).
    union {
        uint16_t vn_u_Did_u_wDid;
        struct {
            uint16_t vn_u_Did_u_ZR1_wLo : 8;
            uint16_t vn_u_Did_u_ZR1_wHi : 8;
        };
        struct {
            uint16_t vn_u_Did_u_ZR2_wLo : 10;
            uint16_t vn_u_Did_u_ZR2_wHi : 6;
        };
    };
    int16_t vn_MsgType;
    char16_t szGrp1[33];  // key 4
    char16_t szGrp2[33];  // key 5
    char16_t szGrp3[33];  // key 3
    char szZRCId[14];     // key 2
    char szDesId[14];
    char pi_szPlantInfo[256];
    char pi_szServiceInfo[256];
    uint8_t ro_byCh;
    uint8_t ro_byInitNo;
    char ro_szNo[41];
    char16_t ro_szRNN[33];
    int32_t ro_sid_bDestName;
    char16_t ro_sid_szDestName[33];
    // The remote password: a number for message types 35 and 37, seven
    // bytes for the others.
    union {
        uint32_t ro_sid_u_uPW;
        uint8_t ro_sid_u_byPW[7];
    };
    int64_t tUnique;
    uint8_t byMAC[6];  // key 1, with the device id
    uint8_t byMCBVersNo;
    uint16_t wNetCnfCheckSum;
    uint8_t Reserved[79];
    uint8_t VersionInfo;  // message type 37
};

// The key buffer of key 1: the MAC address, then the device id.
struct VNETCNF_MACKEY {
    uint8_t byMAC[6];
    uint16_t wDid;
};
#pragma pack(pop)

static_assert(sizeof(VNETCNF) == 1029);
static_assert(offsetof(VNETCNF, vn_u_Did_u_wDid) == 4);
static_assert(offsetof(VNETCNF, vn_MsgType) == 6);
static_assert(offsetof(VNETCNF, szGrp1) == 8);
static_assert(offsetof(VNETCNF, szGrp2) == 74);
static_assert(offsetof(VNETCNF, szGrp3) == 140);
static_assert(offsetof(VNETCNF, szZRCId) == 206);
static_assert(offsetof(VNETCNF, szDesId) == 220);
static_assert(offsetof(VNETCNF, pi_szPlantInfo) == 234);
static_assert(offsetof(VNETCNF, pi_szServiceInfo) == 490);
static_assert(offsetof(VNETCNF, ro_byCh) == 746);
static_assert(offsetof(VNETCNF, ro_byInitNo) == 747);
static_assert(offsetof(VNETCNF, ro_szNo) == 748);
static_assert(offsetof(VNETCNF, ro_szRNN) == 789);
static_assert(offsetof(VNETCNF, ro_sid_bDestName) == 855);
static_assert(offsetof(VNETCNF, ro_sid_szDestName) == 859);
static_assert(offsetof(VNETCNF, ro_sid_u_uPW) == 925);
static_assert(offsetof(VNETCNF, tUnique) == 932);
static_assert(offsetof(VNETCNF, byMAC) == 940);
static_assert(offsetof(VNETCNF, byMCBVersNo) == 946);
static_assert(offsetof(VNETCNF, wNetCnfCheckSum) == 947);
static_assert(offsetof(VNETCNF, Reserved) == 949);
static_assert(offsetof(VNETCNF, VersionInfo) == 1028);
static_assert(sizeof(VNETCNF_MACKEY) == 8);

// Tables VNETCNF and VNETCNF2 (one instance serves both names, always on
// the table name it is given). Keys: 0 virtual address (uint32), 1 MAC and
// device id (VNETCNF_MACKEY), 2 szZRCId (text), 3 szGrp3, 4 szGrp1, 5 szGrp2
// (wide texts). Its own cursor mode; every read is ordered by the virtual
// address; no row and no further row answer 9.
class CMySQLVNETCNF : public CMySQLTableClass<CMySQLVNETCNF> {
public:
    static constexpr int kMsgTypeZR2 = 35;
    static constexpr int kMsgTypeZR2Ip = 37;  // also carries VersionInfo
    static bool IsZR2(int msgType) { return msgType == kMsgTypeZR2 || msgType == kMsgTypeZR2Ip; }

    short Insert(const char* table, void* record) override;
    short Delete(const char* table, short keyNo, short ignored) override;
    short Update(const char* table, short keyNo, void* record) override;
    short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) override;
    short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) override;
    short DeleteEx(const char* table, short keyNo, short ignored, DbExRequest* request) override;
    short UpdateEx(const char* table, short keyNo, void* record, DbExRequest* request) override;
    short GetEx(const char* table, short keyNo, void* key, void* record, short recordLen, short op,
                DbExRequest* request) override;

    int OwnCursorMode() const { return m_ownCursorMode; }
    static const zrtab::Layout& RowLayout();

private:
    short Deliver(short keyNo, DbRow row, void* key, void* record, short recordLen);
    void CopyRecord(DbRow row, void* record, short recordLen);
    void CopyKeyBack(short keyNo, DbRow row, void* key);
    short RunUpdate(const char* table, const std::string& head, const std::string& set, const std::string& traced,
                    const std::string& tail);

    int32_t m_ownCursorMode = -1;
    // Per key number: the kept rows hold only the key's columns (DbOp 59).
    bool m_keyColumnsKept[6] = {};
};
