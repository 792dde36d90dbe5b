// The unit tables VNETCNF and VNETCNF2 through the record exports, against
// the real server.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SqlText.h"
#include "TableFixture.h"
#include "VNETCNF.h"

namespace {

using zrtest::Marked;
using zrtest::Put;
using zrtest::RowTexts;

void Wide(char16_t* field, const std::u16string& text, size_t chars = 33) {
    std::memset(field, 0, chars * 2);
    std::memcpy(field, text.data(), std::min(text.size(), chars - 1) * 2);
}

VNETCNF Unit(uint32_t vir, int16_t msgType, const std::u16string& grp1 = u"G1") {
    VNETCNF r{};
    r.vn_u_vna_uVirAddr = vir;
    r.vn_u_Did_u_wDid = static_cast<uint16_t>(0x4000 + vir);
    r.vn_MsgType = msgType;
    Wide(r.szGrp1, grp1);
    Wide(r.szGrp2, u"G2");
    Wide(r.szGrp3, u"G3");
    Put(r.szZRCId, "ZRC", sizeof r.szZRCId);
    for (int i = 0; i < 6; ++i) r.byMAC[i] = static_cast<uint8_t>(vir + i);
    r.tUnique = 1000 + vir;
    if (CMySQLVNETCNF::IsZR2(msgType)) {
        r.ro_sid_u_uPW = 900000 + vir;
    } else {
        for (int i = 0; i < 7; ++i) r.ro_sid_u_byPW[i] = static_cast<uint8_t>(0x30 + i);
    }
    if (msgType == CMySQLVNETCNF::kMsgTypeZR2Ip) r.VersionInfo = 7;
    return r;
}

class VnetcnfTable : public zrtest::TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        SetUpTables({"VNETCNF", "VNETCNF2"});
    }
    void Fill() {
        VNETCNF units[] = {Unit(10, 32, u"Hall'A"), Unit(20, 35), Unit(30, 37), Unit(40, 32)};
        Put(units[2].szZRCId, "ZRC'X", sizeof units[2].szZRCId);
        for (VNETCNF& u : units) ASSERT_EQ(DbInsertC("VNETCNF", 0, &u, sizeof u), 0);
    }
};

struct Case {
    int keyNo;
    short op;
    uint32_t vir;             // key 0; the unit whose MAC and device id make key 1
    std::u16string text;      // keys 2 to 5
    bool rows;
    short status;
    std::vector<uint32_t> walk;  // virtual addresses of the get and of DbOp 6 after it
};

TEST_F(VnetcnfTable, GetCases) {
    const Case cases[] = {
        {0, 5, 20, u"", true, 0, {20}},
        {0, 5, 25, u"", true, 9, {}},
        {0, 5, 20, u"", false, 9, {}},
        {0, 9, 20, u"", true, 0, {20, 30, 40}},
        {0, 11, 30, u"", true, 0, {30, 20, 10}},
        // First reads descending, last ascending.
        {0, 12, 30, u"", true, 0, {20, 10}},
        {0, 13, 20, u"", true, 0, {30, 40}},
        {1, 5, 30, u"", true, 0, {30}},
        {1, 5, 31, u"", true, 9, {}},
        {2, 5, 0, u"ZRC'X", true, 0, {30}},
        {2, 5, 0, u"ZRC", true, 0, {10, 20, 40}},
        {4, 5, 0, u"Hall'A", true, 0, {10}},
        {5, 5, 0, u"G2", true, 0, {10, 20, 30, 40}},
        {3, 10, 0, u"G4", true, 0, {40, 30, 20, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.keyNo << " op " << c.op << " " << c.vir
                                        << (c.rows ? "" : " empty"));
        ASSERT_TRUE(db().exec("DELETE FROM VNETCNF"));
        if (c.rows) Fill();
        unsigned char key[66] = {};
        if (c.keyNo == 0) std::memcpy(key, &c.vir, 4);
        if (c.keyNo == 1) {
            VNETCNF u = Unit(c.vir, 32);
            VNETCNF_MACKEY k{};
            std::memcpy(k.byMAC, u.byMAC, 6);
            k.wDid = u.vn_u_Did_u_wDid;
            std::memcpy(key, &k, sizeof k);
        }
        if (c.keyNo == 2) {
            for (size_t i = 0; i < c.text.size(); ++i) key[i] = static_cast<unsigned char>(c.text[i]);
        }
        if (c.keyNo >= 3) std::memcpy(key, c.text.data(), c.text.size() * 2);
        Marked<sizeof(VNETCNF)> rec;
        short st = DbGetC("VNETCNF", c.keyNo, key, sizeof key, rec.bytes, sizeof(VNETCNF), c.op, 0);
        ASSERT_EQ(st, c.status);
        std::vector<uint32_t> got;
        while (st == 0) {
            got.push_back(rec.As<VNETCNF>().vn_u_vna_uVirAddr);
            st = got.size() % 2 ? DbGetC("VNETCNF", c.keyNo, nullptr, 0, rec.bytes, sizeof(VNETCNF), 6, 0)
                                : DbRelGetC("VNETCNF", c.keyNo, rec.bytes, sizeof(VNETCNF), 7, 0);
        }
        EXPECT_EQ(got, c.walk);
        EXPECT_EQ(st, 9);
    }
}

TEST_F(VnetcnfTable, KeyOnlyReadsAndKeyCopyBack) {
    Fill();
    // DbOp 55 without a record: 0 and the address when the unit exists, 9 when not.
    uint32_t vir = 30;
    ASSERT_EQ(DbGetC("VNETCNF", 0, &vir, 4, nullptr, 0, 55, 0), 0);
    EXPECT_EQ(vir, 30u);
    uint32_t absent = 31;
    EXPECT_EQ(DbGetC("VNETCNF", 0, &absent, 4, nullptr, 0, 55, 0), 9);
    // A get copies the key of the row it found.
    uint32_t from = 11;
    VNETCNF r{};
    ASSERT_EQ(DbGetC("VNETCNF", 0, &from, 4, &r, sizeof r, 9, 0), 0);
    EXPECT_EQ(from, 20u);
    char16_t grp[33] = u"Hall'A";
    ASSERT_EQ(DbGetC("VNETCNF", 4, grp, 66, &r, sizeof r, 5, 0), 0);
    EXPECT_EQ(std::u16string(grp), u"Hall'A");
    // DbOp 59 reads the key's columns alone and copies only the key.
    uint32_t k59 = 15;
    Marked<sizeof(VNETCNF)> rec;
    ASSERT_EQ(DbGetC("VNETCNF", 0, &k59, 4, rec.bytes, sizeof(VNETCNF), 59, 0), 0);
    EXPECT_EQ(LastSelect(), "SELECT vn_u_vna_uVirAddr FROM VNETCNF  where vn_u_vna_uVirAddr >= 15 ORDER BY "
                            "vn_u_vna_uVirAddr ASC ");
    EXPECT_EQ(k59, 20u);
    EXPECT_EQ(rec.bytes[0], 0xEE);
    // Such rows do not name a unit for Delete.
    EXPECT_EQ(DbDeleteC("VNETCNF", 0), 1);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM VNETCNF"), "4");
    // Next with a key and no record length answers 1.
    ASSERT_EQ(DbGetC("VNETCNF", 0, &from, 4, &r, sizeof r, 9, 0), 0);
    EXPECT_EQ(DbGetC("VNETCNF", 0, &from, 4, &r, 0, 6, 0), 1);
}

TEST_F(VnetcnfTable, UnionsByMessageType) {
    Fill();
    for (uint32_t vir : {10u, 20u, 30u}) {
        SCOPED_TRACE(vir);
        VNETCNF out{};
        ASSERT_EQ(DbGetC("VNETCNF", 0, &vir, 4, &out, sizeof out, 5, 0), 0);
        VNETCNF expect = Unit(vir, out.vn_MsgType, vir == 10 ? u"Hall'A" : u"G1");
        if (vir == 30) Put(expect.szZRCId, "ZRC'X", sizeof expect.szZRCId);
        EXPECT_EQ(std::memcmp(&out, &expect, sizeof out), 0);
    }
    // The other generation's split of a row is not what is read.
    ASSERT_TRUE(db().exec("UPDATE VNETCNF SET vn_u_Did_u_wDid = 0, vn_u_Did_u_ZR1_wLo = 1, vn_u_Did_u_ZR1_wHi = 2, "
                          "vn_u_Did_u_ZR2_wLo = 3, vn_u_Did_u_ZR2_wHi = 4, VersionInfo = 9"));
    for (auto [vir, did, version] : {std::tuple<uint32_t, uint16_t, int>{10, 0x0201, 0}, {20, 0x1003, 0},
                                     {30, 0x1003, 9}}) {
        VNETCNF out{};
        ASSERT_EQ(DbGetC("VNETCNF", 0, &vir, 4, &out, sizeof out, 5, 0), 0);
        EXPECT_EQ(out.vn_u_Did_u_wDid, did) << vir;
        EXPECT_EQ(out.VersionInfo, version) << vir;
    }
}

TEST_F(VnetcnfTable, UpdateKeepsThePasswordOfItsMessageType) {
    Fill();
    // A type 35 unit that is not given by name: the number is its password.
    VNETCNF u = Unit(20, 35);
    u.ro_sid_bDestName = 0;
    u.ro_sid_u_uPW = 123456789;
    u.tUnique = 0x100000005LL;
    ASSERT_EQ(DbUpdateC("VNETCNF", 0, &u, sizeof u), 0);
    VNETCNF out{};
    uint32_t vir = 20;
    ASSERT_EQ(DbGetC("VNETCNF", 0, &vir, 4, &out, sizeof out, 5, 0), 0);
    EXPECT_EQ(+out.ro_sid_u_uPW, 123456789u);
    EXPECT_EQ(+out.tUnique, 5);  // written as its 32-bit value
    // A type 32 unit keeps its seven bytes, even when given by name.
    VNETCNF b = Unit(10, 32);
    b.ro_sid_bDestName = 1;
    std::memcpy(b.ro_sid_u_byPW, "\x01\x02\x03\x04\x05\x06\x07", 7);
    ASSERT_EQ(DbUpdateC("VNETCNF", 3, &b, sizeof b), 0);  // the key number does not matter
    vir = 10;
    ASSERT_EQ(DbGetC("VNETCNF", 0, &vir, 4, &out, sizeof out, 5, 0), 0);
    EXPECT_EQ(std::memcmp(out.ro_sid_u_byPW, "\x01\x02\x03\x04\x05\x06\x07", 7), 0);
    VNETCNF none = Unit(99, 32);
    EXPECT_EQ(DbUpdateC("VNETCNF", 0, &none, sizeof none), 9);
    EXPECT_EQ(DbUpdateC("VNETCNF", 0, nullptr, 0), 1);
}

TEST_F(VnetcnfTable, PasswordsNeverTraced) {
    VNETCNF zr2 = Unit(50, 37);
    zr2.ro_sid_u_uPW = 987654321;
    VNETCNF zr1 = Unit(60, 32);
    std::memcpy(zr1.ro_sid_u_byPW, "\xA1\xA2\xA3\xA4\xA5\xA6\xA7", 7);
    ASSERT_EQ(DbInsertC("VNETCNF", 0, &zr2, sizeof zr2), 0);
    ASSERT_EQ(DbInsertC("VNETCNF", 0, &zr1, sizeof zr1), 0);
    // A failed insert is traced: the number and the seven bytes masked.
    EXPECT_EQ(DbInsertC("VNETCNF", 0, &zr2, sizeof zr2), 17);
    EXPECT_EQ(DbInsertC("VNETCNF", 0, &zr1, sizeof zr1), 17);
    EXPECT_TRUE(Traced(",'*****','*****','*****','*****','*****','*****','*****','*****',"));
    ASSERT_EQ(DbUpdateC("VNETCNF", 0, &zr2, sizeof zr2), 0);
    ASSERT_EQ(DbUpdateC("VNETCNF", 0, &zr1, sizeof zr1), 0);
    DbExRequest req{};
    req.iSqlMode = 1;
    std::strcpy(req.szSqlTail, "WHERE vn_u_vna_uVirAddr = 50");
    ASSERT_EQ(DbUpdateCEx("VNETCNF", 0, &zr2, sizeof zr2, &req), 0);
    EXPECT_TRUE(Traced("ro_sid_u_uPW = '*****'"));
    EXPECT_FALSE(Traced("987654321"));
    for (int b = 0xA1; b <= 0xA7; ++b) EXPECT_FALSE(Traced("ro_sid_u_byPW_" + std::to_string(b - 0xA1) + " = " +
                                                           std::to_string(b))) << b;
    EXPECT_FALSE(Traced(",161,162,163,"));
    // Callers' tails that set or name a password, in every form of the Ex calls.
    req = DbExRequest{};
    req.iSqlMode = 2;
    std::strcpy(req.szSqlTail, " ro_szNo='10.1.2.3', ro_sid_u_uPW=123454321 where vn_u_vna_uVirAddr = 60");
    ASSERT_EQ(DbUpdateCEx("VNETCNF", 0, &zr1, sizeof zr1, &req), 0);
    EXPECT_TRUE(Traced("ro_sid_u_uPW='*****' where"));
    req.iSqlMode = 1;
    std::strcpy(req.szSqlTail, "WHERE RO_SID_U_UPW = 123454321 AND ro_sid_u_byPW_0<>'\\'161'");
    VNETCNF got{};
    char key[16] = {};
    EXPECT_EQ(DbGetCEx("VNETCNF", 0, key, sizeof key, &got, sizeof got, DbOpGetEqual, 0, &req), 0);
    EXPECT_TRUE(Traced("RO_SID_U_UPW = '*****' AND ro_sid_u_byPW_0<>'*****'"));
    std::strcpy(req.szSqlTail, "WHERE ro_sid_u_uPW=7654321");
    DbDeleteCEx("VNETCNF", 0, &req);
    EXPECT_TRUE(Traced("WHERE ro_sid_u_uPW='*****'"));
    for (const char* secret : {"123454321", "7654321", "161'"})
        for (const std::string& l : trace_) EXPECT_EQ(l.find(secret), std::string::npos) << l;
    // The server holds the real values.
    EXPECT_EQ(Value("SELECT ro_sid_u_uPW FROM VNETCNF WHERE vn_u_vna_uVirAddr = 50"), "987654321");
    EXPECT_EQ(Value("SELECT ro_sid_u_uPW FROM VNETCNF WHERE vn_u_vna_uVirAddr = 60"), "123454321");
    EXPECT_EQ(Value("SELECT ro_sid_u_byPW_6 FROM VNETCNF WHERE vn_u_vna_uVirAddr = 60"), "167");
}

TEST_F(VnetcnfTable, ExForms) {
    Fill();
    DbExRequest req{};
    // GetEx: always a new statement with the tail; the walk goes on with RelGet.
    std::strcpy(req.szSqlTail, "where vn_MsgType = 32 ORDER BY vn_u_vna_uVirAddr");
    VNETCNF r{};
    ASSERT_EQ(DbGetCEx("VNETCNF", 0, nullptr, 0, &r, sizeof r, 6, 0, &req), 0);
    EXPECT_EQ(r.vn_u_vna_uVirAddr, 10u);
    ASSERT_EQ(DbRelGetC("VNETCNF", 0, &r, sizeof r, 6, 0), 0);
    EXPECT_EQ(r.vn_u_vna_uVirAddr, 40u);
    EXPECT_EQ(DbRelGetC("VNETCNF", 0, &r, sizeof r, 6, 0), 9);
    std::strcpy(req.szSqlTail, "where vn_MsgType = 99");
    EXPECT_EQ(DbGetCEx("VNETCNF", 0, nullptr, 0, &r, sizeof r, 5, 0, &req), 9);

    // UpdateEx mode 1: the SET list of the update with the tail for its WHERE.
    VNETCNF u = Unit(30, 37);
    u.ro_sid_u_uPW = 4242;
    u.tUnique = 777;
    req.iSqlMode = 1;
    std::strcpy(req.szSqlTail, "WHERE vn_u_vna_uVirAddr = 30");
    ASSERT_EQ(DbUpdateCEx("VNETCNF", 0, &u, sizeof u, &req), 0);
    EXPECT_EQ(Rows("SELECT ro_sid_u_uPW, tUnique, szZRCId FROM VNETCNF WHERE vn_u_vna_uVirAddr = 30"),
              (RowTexts{{"4242", "1030", "ZRC"}}));
    // Mode 2: "UPDATE <table> SET " and the tail.
    req.iSqlMode = 2;
    std::strcpy(req.szSqlTail, "ro_byCh = 5 WHERE vn_u_vna_uVirAddr = 40");
    ASSERT_EQ(DbUpdateCEx("VNETCNF", 0, &u, sizeof u, &req), 0);
    EXPECT_EQ(Value("SELECT ro_byCh FROM VNETCNF WHERE vn_u_vna_uVirAddr = 40"), "5");
    std::strcpy(req.szSqlTail, "ro_byCh = 5 WHERE vn_u_vna_uVirAddr = 41");
    EXPECT_EQ(DbUpdateCEx("VNETCNF", 0, &u, sizeof u, &req), 9);

    // DeleteEx: mode 1 runs the tail, any other mode nothing.
    req.iSqlMode = 0;
    EXPECT_NE(DbDeleteCEx("VNETCNF", 0, &req), 0);
    req.iSqlMode = 1;
    std::strcpy(req.szSqlTail, "where vn_u_vna_uVirAddr = 40");
    ASSERT_EQ(DbDeleteCEx("VNETCNF", 0, &req), 0);
    // Delete after a get-equal removes the unit read.
    uint32_t vir = 10;
    ASSERT_EQ(DbGetC("VNETCNF", 0, &vir, 4, &r, sizeof r, 5, 0), 0);
    ASSERT_EQ(DbDeleteC("VNETCNF", 0), 0);
    EXPECT_EQ(Rows("SELECT vn_u_vna_uVirAddr FROM VNETCNF ORDER BY 1"), (RowTexts{{"20"}, {"30"}}));
}

TEST_F(VnetcnfTable, SecondTableAndRoundTripAtLimits) {
    VNETCNF in{};
    in.vn_u_vna_uVirAddr = 4294967295u;
    in.vn_u_Did_u_wDid = 65535;
    in.vn_MsgType = 37;
    // Wide texts as long as their fields, ending in a backslash: apostrophes,
    // code page characters above 0x7F (the euro sign is 0x80) and letters
    // outside it, which the table keeps as "?".
    std::u16string wide = u"'\\\u20AC\u00E6\u00FF\u0416\u4E2D'\"%_";
    wide.resize(31, u'x');
    wide += u'\\';
    Wide(in.szGrp1, wide);
    Wide(in.szGrp2, u"\u00C5'\u00C5");
    Wide(in.szGrp3, u"");
    Wide(in.ro_szRNN, wide);
    Wide(in.ro_sid_szDestName, wide);
    std::memset(in.szZRCId, '\'', 13);
    std::memset(in.szDesId, '\\', 13);
    std::memset(in.pi_szPlantInfo, '\xFF', 255);
    in.pi_szPlantInfo[0] = '\'';
    std::memset(in.pi_szServiceInfo, '\x80', 254);
    in.pi_szServiceInfo[254] = '\\';
    std::memset(in.ro_szNo, '9', 40);
    in.ro_byCh = 255;
    in.ro_byInitNo = 255;
    in.ro_sid_bDestName = INT32_MIN;
    in.ro_sid_u_uPW = 4294967295u;
    in.tUnique = INT32_MIN;
    std::memset(in.byMAC, 0xFF, 6);
    in.byMCBVersNo = 255;
    in.wNetCnfCheckSum = 65535;
    for (int i = 0; i < 79; ++i) in.Reserved[i] = static_cast<uint8_t>(i * 3);
    in.Reserved[1] = 0x27;
    in.Reserved[2] = 0x5C;
    in.VersionInfo = 255;
    ASSERT_EQ(DbInsertC("VNETCNF2", 0, &in, sizeof in), 0);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM VNETCNF"), "0");
    VNETCNF out{};
    uint32_t vir = in.vn_u_vna_uVirAddr;
    ASSERT_EQ(DbGetC("VNETCNF2", 0, &vir, 4, &out, sizeof out, 5, 0), 0);
    VNETCNF expect = in;
    std::u16string kept = wide;
    kept[5] = u'?';
    kept[6] = u'?';
    Wide(expect.szGrp1, kept);
    Wide(expect.ro_szRNN, kept);
    Wide(expect.ro_sid_szDestName, kept);
    EXPECT_EQ(std::memcmp(&out, &expect, sizeof out), 0);
    // The group names are found with their apostrophes, in the second table too.
    char16_t grp[33] = u"\u00C5'\u00C5";
    ASSERT_EQ(DbGetC("VNETCNF2", 5, grp, 66, &out, sizeof out, 5, 0), 0);
    EXPECT_EQ(Value("SELECT HEX(szGrp2) FROM VNETCNF2"), "C560C5");
}

}  // namespace
