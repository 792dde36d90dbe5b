// The alarm routing schedule served through the record exports in server
// mode 0, against the real server.
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ARUTEDEF.h"
#include "AlarmTableTest.h"

using namespace alarmtest;

namespace {

constexpr short kLen = sizeof(ARUTEDEF);

ARUTEDEF Make(int16_t type, int16_t day, int16_t hrs, int16_t min, const char* name) {
    ARUTEDEF r{};
    r.iARouteType = type, r.towStart_day = day, r.towStart_hrs = hrs, r.towStart_min = min;
    r.towStop_day = 6, r.towStop_hrs = 23, r.towStop_min = 59;
    Put(r.szARouteName, name);
    r.fAPrio1 = 1, r.fAPrio3 = 1, r.fReserved = 0xABC;
    r.saPrimaryDest_byNetAdr = 1, r.saPrimaryDest_byBusAdr = 2, r.saAlternateDest_byNetAdr = 3;
    r.saAlternateDest_byBusAdr = 4, r.saCopyDest_byNetAdr = 5, r.saCopyDest_byBusAdr = 6;
    r.bLocalZRA = 1, r.bAutoAcce = -1;
    r.fStatus0 = 1, r.fStatus2 = 1, r.fPrimaryChoice = 2, r.fAlternateChoice = 1, r.fCopyChoice = 2;
    r.fReserved1 = 5, r.fLayoutMark = 1;
    for (int i = 0; i < 5; ++i) r.byReserved[i] = static_cast<uint8_t>(200 + i);
    Put(r.u_sms_zPhoneNo1, "+45 11");
    Put(r.u_sms_zPhoneNo4, "+45 44");
    r.u_sms_Options2 = 1, r.u_sms_Options5 = 1, r.u_sms_fReserved1 = 0x5A5;
    r.u_sms_byInterval = 10, r.u_sms_byRetries = 3, r.u_sms_byRetryCnt = 1;
    Put(r.u_sms_szInfo, "info");
    Put(r.u_sms_zEmailID0, "a@example.com");
    Put(r.u_sms_zEmailID3, "d@example.com");
    for (int i = 0; i < 5; ++i) r.sa[i] = {static_cast<uint32_t>(i * 1000), static_cast<uint32_t>(i * 1000 + 999)};
    r.sa[4].uHi = UINT32_MAX;
    for (int i = 0; i < 6; ++i) r.byReserved2[i] = static_cast<uint8_t>(0x90 + i);
    Put(r.szRoutingActionSC, "1010000000000001");
    return r;
}

class AruteDef : public RecordTableTest {
protected:
    std::vector<const char*> RecordNames() const override { return {"ARUTEDEF"}; }
    std::vector<const char*> SqlTables() const override { return {"arutedef_extended_struct"}; }

    // Inserted out of key order; a holiday row (type 1) among the normal ones.
    void Fill() {
        for (const ARUTEDEF& r : {Make(0, 3, 8, 0, "wed"), Make(1, 0, 0, 0, "holiday"), Make(0, 0, 7, 30, "mon"),
                                  Make(1, 5, 12, 0, "holiday late"), Make(0, 0, 7, 0, "mon early")}) {
            ARUTEDEF copy = r;
            ASSERT_EQ(DbInsertC("ARUTEDEF", 0, &copy, kLen), 0);
        }
    }
    std::vector<std::string> Walk(short st, ARUTEDEF& rec) {
        std::vector<std::string> got;
        for (; st == 0; st = DbRelGetC("ARUTEDEF", 0, &rec, kLen, 6, 0)) got.push_back(rec.szARouteName);
        EXPECT_EQ(st, 9);
        return got;
    }
};

TEST_F(AruteDef, ReadsInKeyOrder) {
    Fill();
    ARUTEDEF rec{};
    ARUTEDEF_KEY0 normal{0, 0, 0, 0}, holiday{1, 0, 0, 0};
    EXPECT_EQ(Walk(DbGetC("ARUTEDEF", 0, &normal, 8, &rec, kLen, 9, 0), rec),
              (std::vector<std::string>{"mon early", "mon", "wed", "holiday", "holiday late"}));
    EXPECT_EQ(Walk(DbGetC("ARUTEDEF", 0, &holiday, 8, &rec, kLen, 9, 0), rec),
              (std::vector<std::string>{"holiday", "holiday late"}));
    // First reads descending, last ascending.
    EXPECT_EQ(Walk(DbRelGetC("ARUTEDEF", 0, &rec, kLen, 12, 0), rec),
              (std::vector<std::string>{"holiday late", "holiday", "wed", "mon", "mon early"}));
    EXPECT_EQ(Walk(DbRelGetC("ARUTEDEF", 0, &rec, kLen, 13, 0), rec),
              (std::vector<std::string>{"mon early", "mon", "wed", "holiday", "holiday late"}));
    // Get-equal builds no condition: the first row of the table.
    ARUTEDEF_KEY0 any{1, 5, 12, 0};
    ASSERT_EQ(DbGetC("ARUTEDEF", 0, &any, 8, &rec, kLen, 5, 0), 0);
    EXPECT_STREQ(rec.szARouteName, "wed");
    // Whether any row exists: first without a record; next without one answers 1.
    EXPECT_EQ(DbRelGetC("ARUTEDEF", 0, nullptr, 0, 12, 0), 0);
    EXPECT_EQ(DbGetC("ARUTEDEF", 0, nullptr, 8, nullptr, 0, 6, 0), 1);
    EXPECT_EQ(DbRelGetC("ARUTEDEF", 0, nullptr, 0, 6, 0), 0);
    ARUTEDEF_KEY0 above{2, 0, 0, 0};
    EXPECT_EQ(DbGetC("ARUTEDEF", 0, &above, 8, &rec, kLen, 9, 0), 9);
    ASSERT_TRUE(db().exec("DELETE FROM arutedef_extended_struct"));
    EXPECT_EQ(DbRelGetC("ARUTEDEF", 0, nullptr, 0, 12, 0), 9);
}

TEST_F(AruteDef, RecordRoundTripAndUpdateKeepsStoredGroups) {
    ARUTEDEF in = Make(0, 2, 6, 15, "it's a \\ route");
    ARUTEDEF sent = in;
    ASSERT_EQ(DbInsertC("ARUTEDEF", 0, &sent, kLen), 0);
    Marked<ARUTEDEF> out;
    ARUTEDEF_KEY0 key{0, 0, 0, 0};
    ASSERT_EQ(DbGetC("ARUTEDEF", 0, &key, 8, out.bytes, kLen, 9, 0), 0);
    const auto* want = reinterpret_cast<const unsigned char*>(&in);
    for (size_t i = 0; i < sizeof(ARUTEDEF); ++i) ASSERT_EQ(out.bytes[i], want[i]) << "byte " << i;

    // An update leaves the three station choices and the layout mark as stored.
    ARUTEDEF changed = in;
    changed.fPrimaryChoice = 0, changed.fAlternateChoice = 0, changed.fCopyChoice = 0, changed.fLayoutMark = 0;
    changed.fReserved1 = 2, changed.towStop_hrs = 18, changed.sa[0].uLo = 77;
    Put(changed.u_sms_zEmailID2, "x'y@example.com");
    ASSERT_EQ(DbUpdateC("ARUTEDEF", 0, &changed, kLen), 0);
    ASSERT_EQ(DbGetC("ARUTEDEF", 0, &key, 8, &out.rec, kLen, 9, 0), 0);
    EXPECT_EQ(out.rec.fPrimaryChoice, 2);
    EXPECT_EQ(out.rec.fAlternateChoice, 1);
    EXPECT_EQ(out.rec.fCopyChoice, 2);
    EXPECT_EQ(out.rec.fLayoutMark, 1);
    EXPECT_EQ(out.rec.fReserved1, 2);
    EXPECT_EQ(out.rec.towStop_hrs, 18);
    EXPECT_EQ(out.rec.sa[0].uLo, 77u);
    EXPECT_STREQ(out.rec.u_sms_zEmailID2, "x'y@example.com");
    ARUTEDEF absent = Make(0, 4, 0, 0, "none");
    EXPECT_EQ(DbUpdateC("ARUTEDEF", 0, &absent, kLen), 9);
    EXPECT_EQ(DbUpdateC("ARUTEDEF", 1, &changed, kLen), 1);
    // The Ex forms are not the table's.
    DbExRequest req = Request(1, "WHERE 1");
    Marked<ARUTEDEF> untouched;
    EXPECT_EQ(DbGetCEx("ARUTEDEF", 0, &key, 8, untouched.bytes, kLen, 9, 0, &req), 0);
    EXPECT_EQ(untouched.bytes[0], 0xEE);
}

TEST_F(AruteDef, SavingARouteTypeDeletesItsRows) {
    Fill();
    ARUTEDEF twin = Make(0, 0, 7, 0, "mon early twin");
    ASSERT_EQ(DbInsertC("ARUTEDEF", 0, &twin, kLen), 0);
    // The editor's save: get at or above {type, 0, 0, 0}, delete, until no row of the type is left.
    ARUTEDEF rec{};
    ARUTEDEF_KEY0 normal{0, 0, 0, 0};
    ASSERT_EQ(DbGetC("ARUTEDEF", 0, &normal, 8, &rec, kLen, 9, 0), 0);
    ASSERT_EQ(DbDeleteC("ARUTEDEF", 0), 0);
    // Every row with the first row's key went, no other.
    EXPECT_EQ(Count("arutedef_extended_struct"), 4);
    EXPECT_EQ(Count("arutedef_extended_struct", "WHERE towStart_hrs = 7 AND towStart_min = 0"), 0);
    int rounds = 0;
    while (DbGetC("ARUTEDEF", 0, &normal, 8, &rec, kLen, 9, 0) == 0 && rec.iARouteType == 0 && rounds++ < 10) {
        ASSERT_EQ(DbDeleteC("ARUTEDEF", 0), 0);
    }
    EXPECT_EQ(Count("arutedef_extended_struct"), 2);
    EXPECT_EQ(Count("arutedef_extended_struct", "WHERE iARouteType = 1"), 2);
}

}  // namespace
