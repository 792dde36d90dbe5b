// The unit table NETCNF through the record exports, against the real server.
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NETCNF.h"
#include "SqlText.h"
#include "TableFixture.h"

namespace {

using zrtest::Marked;
using zrtest::Put;
using zrtest::RowTexts;

NETCNF Unit(const char* adr, const char* id, const char* zrc, int16_t type, uint32_t vir = 0) {
    NETCNF r{};
    Put(r.szSysAdr, adr, sizeof r.szSysAdr);
    Put(r.szIdCode, id, sizeof r.szIdCode);
    Put(r.szZRCId, zrc, sizeof r.szZRCId);
    Put(r.szDesId, "DES", sizeof r.szDesId);
    r.iUSType = type;
    r.uVirAddr = vir;
    Put(r.DomainAdr, "1", sizeof r.DomainAdr);
    Put(r.SubNetAdr, "5", sizeof r.SubNetAdr);
    Put(r.IpAdress, "10.0.0.1", sizeof r.IpAdress);
    return r;
}

class NetcnfTable : public zrtest::TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        SetUpTables({"NETCNF"});
    }
    // Four units: field-bus units of type 31 and 32, an IP gateway (36) and an IP unit (37).
    void Fill() {
        NETCNF units[] = {
            Unit("001:001", "ID'1", "ZRC'A", 31),
            Unit("001:002", "ID2", "ZRCB", 37, 1002),
            Unit("001:003", "ID3", "ZRCB", 36, 1003),
            Unit("002:001", "ID4", "ZRCC", 32),
        };
        for (NETCNF& u : units) ASSERT_EQ(DbInsertC("NETCNF", 0, &u, sizeof u), 0);
    }
};

struct Case {
    int keyNo;
    short op;
    std::string key;  // text keys; key 4: the number as text
    bool rows;
    short status;
    std::vector<std::string> walk;  // addresses of the get, then of DbOp 6 through Get and RelGet by turns
};

TEST_F(NetcnfTable, GetCases) {
    const std::string byDesc = "where szDesId = " + zrsql::QuoteText("DES") + " AND iUSType < 36";
    const std::string hostile = "where szSysAdr = " + zrsql::QuoteText("x' OR '1'='1");
    const Case cases[] = {
        {0, 5, "001:002", true, 0, {"001:002"}},
        {0, 5, "009:009", true, 4, {}},
        {0, 5, "001:002", false, 4, {}},
        // ">=" and ">" read ascending, "<" and "<=" descending.
        {0, 9, "001:002", true, 0, {"001:002", "001:003", "002:001"}},
        // "Greater" reads on in the kept rows, like next.
        {0, 8, "001:002", true, 9, {}},
        {0, 11, "001:003", true, 0, {"001:003", "001:002", "001:001"}},
        {0, 12, "002:001", true, 0, {"001:003", "001:002", "001:001"}},
        {0, 13, "001:001", true, 0, {"001:002", "001:003", "002:001"}},
        // Ids are stored with back-quotes and found with the caller's apostrophes.
        {1, 5, "ID'1", true, 0, {"001:001"}},
        {2, 5, "ZRC'A", true, 0, {"001:001"}},
        // A back-quote sorts after the letters.
        {2, 9, "ZRCC", true, 0, {"002:001", "001:001"}},
        // Key 3: the IP units of type 37, whatever the key buffer holds.
        {3, 5, "anything", true, 0, {"001:002"}},
        {4, 5, "1003", true, 0, {"001:003"}},
        // Key 5: the key text is the condition, its values escaped by the caller.
        {5, 5, byDesc, true, 0, {"001:001", "002:001"}},
        {5, 5, hostile, true, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.keyNo << " op " << c.op << " " << c.key
                                        << (c.rows ? "" : " empty"));
        ASSERT_TRUE(db().exec("DELETE FROM NETCNF"));
        if (c.rows) Fill();
        std::vector<char> key(c.key.begin(), c.key.end());
        key.resize(std::max<size_t>(key.size() + 1, 24), '\0');
        if (c.keyNo == 4) {
            uint32_t v = static_cast<uint32_t>(std::stoul(c.key));
            std::memcpy(key.data(), &v, 4);
        }
        Marked<sizeof(NETCNF)> rec;
        short st = DbGetC("NETCNF", c.keyNo, key.data(), 24, rec.bytes, sizeof(NETCNF), c.op, 0);
        ASSERT_EQ(st, c.status);
        std::vector<std::string> got;
        while (st == 0) {
            got.push_back(rec.As<NETCNF>().szSysAdr);
            st = got.size() % 2 ? DbGetC("NETCNF", c.keyNo, nullptr, 0, rec.bytes, sizeof(NETCNF), 6, 0)
                                : DbRelGetC("NETCNF", c.keyNo, rec.bytes, sizeof(NETCNF), 7, 0);
        }
        EXPECT_EQ(got, c.walk);
        EXPECT_EQ(st, c.status ? c.status : 9);
        // Nothing is kept after the end (or after a get without rows).
        EXPECT_EQ(DbRelGetC("NETCNF", c.keyNo, rec.bytes, sizeof(NETCNF), 6, 0), 9);
    }
    EXPECT_EQ(LastSelect(), "SELECT * FROM NETCNF where szSysAdr = 'x\\' OR \\'1\\'=\\'1'");
}

TEST_F(NetcnfTable, RelativeWalkReadsDescending) {
    Fill();
    NETCNF r{};
    std::string seen;
    for (short st = DbRelGetC("NETCNF", 0, &r, sizeof r, 12, 0); st == 0;
         st = DbRelGetC("NETCNF", 0, &r, sizeof r, 6, 0)) {
        seen += std::string(r.szSysAdr) + " ";
    }
    EXPECT_EQ(seen, "002:001 001:003 001:002 001:001 ");
    EXPECT_EQ(DbRelGetC("NETCNF", 0, &r, sizeof r, 6, 0), 9);
}

TEST_F(NetcnfTable, WildcardReadLeavesOutIpGateways) {
    Fill();
    char pattern[] = "001:???";
    // A 3-byte buffer gets the network part of the address, without a terminator.
    char net[4] = "xxx";
    ASSERT_EQ(DbWildCardGetC("NETCNF", 0, pattern, 8, net, 3, 12, 0), 0);
    EXPECT_STREQ(net, "001");
    // A 119-byte buffer gets whole records; type 36 never comes.
    std::vector<std::string> got;
    NETCNF r{};
    for (short st = DbWildCardGetC("NETCNF", 0, pattern, 8, &r, sizeof r, 12, 0); st == 0;
         st = DbWildCardGetC("NETCNF", 0, pattern, 8, &r, sizeof r, 6, 0)) {
        got.push_back(std::string(r.szSysAdr) + "/" + std::to_string(r.iUSType));
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"001:001/31", "001:002/37"}));
    char none[] = "003:???";
    EXPECT_EQ(DbWildCardGetC("NETCNF", 0, none, 8, &r, sizeof r, 12, 0), 9);
}

TEST_F(NetcnfTable, ExForms) {
    Fill();
    DbExRequest req{};
    Marked<sizeof(NETCNF)> rec;
    // Mode 1: the tail after the class's head; a buffer of another size gets the network part.
    req.iSqlMode = 1;
    std::strcpy(req.szSqlTail, "where iUSType = 32");
    ASSERT_EQ(DbGetCEx("NETCNF", 0, nullptr, 0, rec.bytes, 4, 5, 0, &req), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(rec.bytes), 4), "002\xEE");
    ASSERT_EQ(DbGetCEx("NETCNF", 0, nullptr, 0, rec.bytes, sizeof(NETCNF), 5, 0, &req), 0);
    EXPECT_STREQ(rec.As<NETCNF>().szIdCode, "ID4");
    // Mode 2: the tail is the statement; 1 when it gives a row, 0 when not.
    req.iSqlMode = 2;
    std::strcpy(req.szSqlTail, "SELECT * FROM NETCNF WHERE iUSType = 37");
    EXPECT_EQ(DbGetCEx("NETCNF", 0, nullptr, 0, rec.bytes, sizeof(NETCNF), 5, 0, &req), 1);
    std::strcpy(req.szSqlTail, "SELECT * FROM NETCNF WHERE iUSType = 99");
    EXPECT_EQ(DbGetCEx("NETCNF", 0, nullptr, 0, rec.bytes, sizeof(NETCNF), 5, 0, &req), 0);
    req.iSqlMode = 0;
    EXPECT_EQ(DbGetCEx("NETCNF", 0, nullptr, 0, rec.bytes, sizeof(NETCNF), 5, 0, &req), 9);
    // The wildcard Ex read turns "?" of the tail into "%".
    req.iSqlMode = 1;
    std::strcpy(req.szSqlTail, "where szSysAdr like '002:???" "'");
    ASSERT_EQ(Dath000MaskeHentEx("NETCNF", 0, nullptr, rec.bytes, sizeof(NETCNF), 12, 0, &req), 0);
    EXPECT_STREQ(rec.As<NETCNF>().szSysAdr, "002:001");
    req.iSqlMode = 0;
    EXPECT_EQ(Dath000MaskeHentEx("NETCNF", 0, nullptr, rec.bytes, sizeof(NETCNF), 12, 0, &req), 9);
    // DeleteEx runs its tail whatever the mode and leaves the mode at 1.
    std::strcpy(req.szSqlTail, "where szSysAdr = " );
    std::strcat(req.szSqlTail, zrsql::QuoteText("001:003").c_str());
    ASSERT_EQ(DbDeleteCEx("NETCNF", 0, &req), 0);
    EXPECT_EQ(req.iSqlMode, 1);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM NETCNF"), "3");
}

TEST_F(NetcnfTable, IpFieldsByUnitType) {
    NETCNF bus = Unit("003:001", "B", "Z", 31, 77);
    NETCNF ip = Unit("003:002", "I", "Z", 37, 4294967295u);
    for (NETCNF* u : {&bus, &ip}) ASSERT_EQ(DbInsertC("NETCNF", 0, u, sizeof *u), 0);
    EXPECT_EQ(Rows("SELECT uVirAddr, DomainAdr, SubNetAdr, IpAdress FROM NETCNF ORDER BY szSysAdr"),
              (RowTexts{{"0", "00", "000", " "}, {"4294967295", "01", "005", "10.0.0.1"}}));
    // A blank IP column leaves the caller's field as it was.
    Marked<sizeof(NETCNF)> rec;
    ASSERT_EQ(DbGetC("NETCNF", 0, bus.szSysAdr, 8, rec.bytes, sizeof(NETCNF), 5, 0), 0);
    EXPECT_EQ(+rec.As<NETCNF>().uVirAddr, 0u);
    EXPECT_STREQ(rec.As<NETCNF>().DomainAdr, "00");
    EXPECT_STREQ(rec.As<NETCNF>().SubNetAdr, "000");
    EXPECT_EQ(rec.bytes[offsetof(NETCNF, IpAdress)], 0xEE);
    ASSERT_EQ(DbGetC("NETCNF", 0, ip.szSysAdr, 8, rec.bytes, sizeof(NETCNF), 5, 0), 0);
    EXPECT_STREQ(rec.As<NETCNF>().IpAdress, "10.0.0.1");
}

TEST_F(NetcnfTable, Writes) {
    Fill();
    NETCNF dup = Unit("001:001", "X", "ZRC'A", 31);
    EXPECT_EQ(DbInsertC("NETCNF", 0, &dup, sizeof dup), 17);
    EXPECT_EQ(DbInsertC("NETCNF", 0, nullptr, 0), 1);
    // Update by key 0 finds the row by address and controller type id.
    NETCNF u = Unit("001:001", "NEW'ID", "ZRC'A", 31);
    u.wNetCnfCheckSum = 4242;
    ASSERT_EQ(DbUpdateC("NETCNF", 0, &u, sizeof u), 0);
    EXPECT_EQ(Rows("SELECT szIdCode, wNetCnfCheckSum FROM NETCNF WHERE szSysAdr = '001:001'"),
              (RowTexts{{"NEW`ID", "4242"}}));
    ASSERT_EQ(DbUpdateC("NETCNF", 0, &u, sizeof u), 0);  // no value changed: still its row
    Put(u.szZRCId, "OTHER", sizeof u.szZRCId);
    EXPECT_EQ(DbUpdateC("NETCNF", 0, &u, sizeof u), 9);
    // Any other key number changes nothing.
    EXPECT_EQ(DbUpdateC("NETCNF", 1, &u, sizeof u), 1);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM NETCNF WHERE szZRCId = 'OTHER'"), "0");
    // Delete after a get-equal removes the row read.
    char key[8] = "002:001";
    NETCNF r{};
    ASSERT_EQ(DbGetC("NETCNF", 0, key, 8, &r, sizeof r, 5, 0), 0);
    ASSERT_EQ(DbDeleteC("NETCNF", 0), 0);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM NETCNF WHERE szSysAdr = '002:001'"), "0");
    // The back-quoted ids of a kept row name it too.
    char id[17] = "NEW'ID";
    ASSERT_EQ(DbGetC("NETCNF", 1, id, 17, &r, sizeof r, 5, 0), 0);
    ASSERT_EQ(DbDeleteC("NETCNF", 1), 0);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM NETCNF"), "2");
    EXPECT_EQ(DbDeleteC("NETCNF", 3), 1);
}

// One address in two subnets (units of two system managers) and on the
// field bus: three units. An update or a delete names one of them.
TEST_F(NetcnfTable, UnitsOfOneAddressInTwoSubnetsAndOnTheFieldBus) {
    NETCNF bus = Unit("003:012", "Deli", "D4", 32);
    NETCNF first = Unit("003:012", "Deli", "D4", 36, 7001);
    Put(first.SubNetAdr, "2", sizeof first.SubNetAdr);
    NETCNF second = Unit("003:012", "Deli", "D4", 36, 7005);
    for (NETCNF* u : {&bus, &first, &second}) ASSERT_EQ(DbInsertC("NETCNF", 0, u, sizeof *u), 0);
    NETCNF again = second;
    EXPECT_EQ(DbInsertC("NETCNF", 0, &again, sizeof again), 17) << "the same unit twice";
    // A get-equal on the address: the field-bus unit first.
    char key[8] = "003:012";
    NETCNF r{};
    ASSERT_EQ(DbGetC("NETCNF", 0, key, 8, &r, sizeof r, 5, 0), 0);
    EXPECT_EQ(+r.iUSType, 32);
    // The second system manager's unit gets a new description id: only its row.
    Put(second.szDesId, "NEWDES", sizeof second.szDesId);
    ASSERT_EQ(DbUpdateC("NETCNF", 0, &second, sizeof second), 0);
    EXPECT_EQ(Rows("SELECT SubNetAdr, szDesId FROM NETCNF ORDER BY SubNetAdr"),
              (RowTexts{{"000", "DES"}, {"002", "DES"}, {"005", "NEWDES"}}));
    // Delete of the row read last (the first subnet's unit) removes that row only.
    DbExRequest q{};
    q.iSqlMode = 1;
    std::strcpy(q.szSqlTail, "where szSysAdr = '003:012' AND SubNetAdr = '002'");
    ASSERT_EQ(DbGetCEx("NETCNF", 0, nullptr, 0, &r, sizeof r, 5, 0, &q), 0);
    ASSERT_EQ(DbDeleteC("NETCNF", 0), 0);
    EXPECT_EQ(Rows("SELECT SubNetAdr, iUSType FROM NETCNF ORDER BY SubNetAdr"), (RowTexts{{"000", "32"}, {"005", "36"}}));
}

TEST_F(NetcnfTable, RoundTripAtLimits) {
    NETCNF in{};
    // Each text as long as its field, with apostrophes, backslashes, bytes
    // 0x80-0xFF and a backslash at its end.
    std::memcpy(in.szSysAdr, "'\x80\xFF%_\\\\", 7);
    std::memcpy(in.szIdCode, "\"'x\\\xE6\xF8\xE5;--/*\xFF\x80  a\\", 16);
    std::memcpy(in.szZRCId, "'''''''''''''", 13);
    std::memcpy(in.szDesId, "\\\\\\\\\\\\\\\\\\\\\\\\\\", 13);
    in.iUSType = CMySQLNETCNF::kUnitTypeIpUnit;
    in.byMCBVersNo = 255;
    in.wNetCnfCheckSum = 65535;
    in.uVirAddr = UINT32_MAX;
    std::memcpy(in.DomainAdr, "\xE9'\\\\'\xFF\\", 7);
    std::memcpy(in.SubNetAdr, "1234567", 7);
    std::memset(in.IpAdress, 'a', 40);
    in.IpAdress[39] = '\\';
    NETCNF low{};
    std::strcpy(low.szSysAdr, "0");
    low.iUSType = SHRT_MIN;
    for (NETCNF* r : {&in, &low}) {
        ASSERT_EQ(DbInsertC("NETCNF", 0, r, sizeof *r), 0);
        NETCNF out{};
        ASSERT_EQ(DbGetC("NETCNF", 0, r->szSysAdr, 8, &out, sizeof out, 5, 0), 0);
        NETCNF expect = *r;
        if (r == &low) {
            // Not an IP unit: the IP fields are written as zero, "00", "000" and a blank.
            std::strcpy(expect.DomainAdr, "00");
            std::strcpy(expect.SubNetAdr, "000");
        }
        EXPECT_EQ(std::memcmp(&out, &expect, sizeof out), 0);
    }
    EXPECT_EQ(Value("SELECT szZRCId FROM NETCNF WHERE iUSType = 37"), "`````````````");
}

}  // namespace
