// The alarm routing buffer served through the record exports in server mode
// 0, against the real server.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ARUTEBUF.h"
#include "AlarmTableTest.h"

using namespace alarmtest;

namespace {

// Drives the ARUTEBUF record through the insert, get, update and delete exports and checks status
// codes, row order and buffer contents against the SQL table of the same name. Make builds a
// record with sample values and KeyOf takes the matching key from it; the tests insert such
// records, then read them back by operation code. A get leaves a result behind that a later next
// or delete works on, so the order of calls within a test matters. Status 0 is success, and 9
// comes back when no row matches or a walk has ended.
constexpr short kLen = sizeof(ARUTEBUF);

// The due time goes into the record and both route entries. The manager flag changes only
// byDevType, which decides whether szValue and szSetting survive the trip through the table.
ARUTEBUF Make(const char* due, int16_t group, uint8_t net, uint8_t bus, uint8_t alarmNo = 1, bool manager = false) {
    ARUTEBUF r{};
    PutTime(r.TimeToSend, due);
    r.iARouteGroup = group;
    r.saSysAdr_byNetAdr = net;
    r.saSysAdr_byBusAdr = bus;
    r.byBlockType = 2, r.byBlockNo = 3, r.byAlarmNo = alarmNo, r.byAlarmStat = 1;
    PutTime(r.TidStemp, "2024-03-01 10:00:00");
    PutTime(r.AModTid, "2024-03-01 10:00:01");
    Put(r.szIdCodeZRC, "ZRC");
    Put(r.szIdCodeZRA, "ZRA");
    Put(r.szAlarmTxt, "high temperature");
    Put(r.szUserTxt, "cold room 2");
    r.iNoOfEntries = 2, r.iRetryTabIdx = 1, r.iActRouteTabIdx = 0;
    for (ARUTEBUF_ROUTE* e : {&r.struct_RouteTab0, &r.struct_RouteTab1}) {
        PutTime(e->dtTimeToSend, due);
        e->saDestAdr_byNetAdr = 4, e->saDestAdr_byBusAdr = 5;
        Put(e->szPhoneNo, "+45 1234 5678");
        // The value 0x1A5 needs nine bits, with the top and bottom ones set, so a narrower store
        // would lose part of it.
        e->fOptions1 = 1, e->fOptions3 = 1, e->fOptions5 = 1, e->fAlmFrm = 2, e->fReserved = 0x1A5;
        Put(e->szEmailId, "duty@example.com");
    }
    // Makes the two route entries differ, so that swapped entries show up in the byte comparison.
    r.struct_RouteTab1.fOptions1 = 0, r.struct_RouteTab1.fAlmFrm = 3;
    // The top bit is set, so the value does not fit a signed 32-bit integer and shows whether the
    // column keeps it unsigned.
    r.uVirAddr = 0xFEDCBA98u;
    r.byDevType = manager ? '%' : 33;
    for (int i = 0; i < 15; ++i) r.byReserved[i] = static_cast<uint8_t>(240 + i);
    for (int i = 0; i < 6; ++i) r.byMAC[i] = static_cast<uint8_t>(0x10 * i + 1);
    r.APrio = 2;
    Put(r.szValue, "12.5 C");
    Put(r.szSetting, "limit 10 C");
    return r;
}

// The 20 time bytes hold 19 characters and the terminator. Group, net and bus address take the
// other four of the 24 bytes the gets pass as key length.
ARUTEBUF_KEY0 KeyOf(const ARUTEBUF& r) {
    ARUTEBUF_KEY0 k{};
    std::memcpy(k.TimeToSend, r.TimeToSend, 20);
    k.iARouteGroup = r.iARouteGroup, k.saSysAdr_byNetAdr = r.saSysAdr_byNetAdr, k.saSysAdr_byBusAdr = r.saSysAdr_byBusAdr;
    return k;
}

class AruteBuf : public RecordTableTest {
protected:
    std::vector<const char*> RecordNames() const override { return {"ARUTEBUF"}; }
    std::vector<const char*> SqlTables() const override { return {"ARUTEBUF"}; }

    // Rows named by their alarm number: 1 and 2 share the earliest time (group 2 before 1).
    void Fill() {
        for (const ARUTEBUF& r : {Make("2024-03-01 10:05:00", 1, 1, 1, 1), Make("2024-03-01 10:05:00", 2, 1, 1, 2),
                                  Make("2024-03-01 10:10:00", 1, 2, 2, 3), Make("2024-03-01 10:20:00", 3, 1, 3, 4)}) {
            // Elements of an initializer list are const, while the insert is given a writable
            // record.
            ARUTEBUF copy = r;
            ASSERT_EQ(DbInsertC("ARUTEBUF", 0, &copy, kLen), 0);
        }
    }
    // Takes the status of a get that has already filled rec, notes that row, then steps with
    // operation 6 until the status is no longer 0. Ending on anything but 9 fails the test, and a
    // first get without a row gives an empty list.
    std::vector<int> Walk(short st, ARUTEBUF& rec) {
        std::vector<int> got;
        for (; st == 0; st = DbRelGetC("ARUTEBUF", 0, &rec, kLen, 6, 0)) got.push_back(rec.byAlarmNo);
        EXPECT_EQ(st, 9);
        return got;
    }
};

TEST_F(AruteBuf, GetCases) {
    Fill();
    ARUTEBUF rec{};
    ARUTEBUF_KEY0 low = KeyOf(Make("2024-03-01 10:00:00", 1, 1, 1));
    ARUTEBUF_KEY0 absent = KeyOf(Make("2024-03-01 10:06:00", 1, 1, 1));
    // First: the row due first, rows of the same time by descending group; the key is ignored.
    EXPECT_EQ(Walk(DbRelGetC("ARUTEBUF", 0, &rec, kLen, 12, 0), rec), (std::vector<int>{2, 1, 3, 4}));
    // No row is due at 10:06, yet all four come back.
    EXPECT_EQ(Walk(DbGetC("ARUTEBUF", 0, &absent, 24, &rec, kLen, 12, 0), rec), (std::vector<int>{2, 1, 3, 4}));
    EXPECT_EQ(Walk(DbRelGetC("ARUTEBUF", 0, &rec, kLen, 13, 0), rec), (std::vector<int>{4, 3, 2, 1}));
    // At or above the key in all four columns, the latest first.
    EXPECT_EQ(Walk(DbGetC("ARUTEBUF", 0, &low, 24, &rec, kLen, 9, 0), rec), (std::vector<int>{4, 3, 2, 1}));
    ARUTEBUF_KEY0 two = KeyOf(Make("2024-03-01 10:00:00", 2, 1, 1));
    // Group 2 or higher leaves alarm 4 (group 3) and alarm 2; alarms 1 and 3 are in group 1 and
    // drop out although they are due later than the key.
    EXPECT_EQ(Walk(DbGetC("ARUTEBUF", 0, &two, 24, &rec, kLen, 9, 0), rec), (std::vector<int>{4, 2}));
    // Get-equal of an absent key: 9, never 4; next has no comparator for a condition.
    EXPECT_EQ(DbGetC("ARUTEBUF", 0, &absent, 24, &rec, kLen, 5, 0), 9);
    EXPECT_EQ(DbGetC("ARUTEBUF", 0, &low, 24, &rec, kLen, 6, 0), 9);
    ARUTEBUF_KEY0 one = KeyOf(Make("2024-03-01 10:05:00", 1, 1, 1));
    ASSERT_EQ(DbGetC("ARUTEBUF", 0, &one, 24, &rec, kLen, 5, 0), 0);
    EXPECT_EQ(rec.byAlarmNo, 1);
    // After a get, next gives its second row.
    ASSERT_EQ(DbGetC("ARUTEBUF", 0, &low, 24, &rec, kLen, 9, 0), 0);
    ASSERT_EQ(DbRelGetC("ARUTEBUF", 0, &rec, kLen, 6, 0), 0);
    EXPECT_EQ(rec.byAlarmNo, 3);
}

TEST_F(AruteBuf, RecordsRoundTripByteExact) {
    for (bool manager : {true, false}) {
        SCOPED_TRACE(manager ? "system manager" : "unit");
        // Both rounds use the same key, so a row left from the first could be served in the
        // second.
        ASSERT_TRUE(db().exec("DELETE FROM ARUTEBUF"));
        ARUTEBUF in = Make("2024-03-01 10:05:00", 7, 250, 251, 9, manager);
        ARUTEBUF sent = in;
        ASSERT_EQ(DbInsertC("ARUTEBUF", 0, &sent, kLen), 0);
        // The insert must leave the caller's record as it was.
        EXPECT_EQ(std::memcmp(&sent, &in, kLen), 0);
        if (!manager) {
            // Rows of other sources store 0 and '0' in the last two columns.
            EXPECT_EQ(Rows("SELECT szSetting, szValue FROM ARUTEBUF")[0], (std::vector<std::string>{"0", "0"}));
        }
        // The buffer starts with marker bytes instead of zeros, so a byte the get does not write
        // can be told from one it sets to zero.
        Marked<ARUTEBUF> out;
        ARUTEBUF_KEY0 key = KeyOf(in);
        ASSERT_EQ(DbGetC("ARUTEBUF", 0, &key, 24, out.bytes, kLen, 5, 0), 0);
        ARUTEBUF expect = in;
        // Bits outside the stored groups keep what the buffer held.
        for (ARUTEBUF_ROUTE* e : {&expect.struct_RouteTab0, &expect.struct_RouteTab1}) {
            // With 0xEE in both bytes, the upper nine bits of the word give 0x1DD, and the upper
            // seven of the next one 0x77. The lower seven and nine bits come from the row.
            e->fNotStored = (0xEEEE >> 7) & 0x1FF;
            e->fReservedNotStored = (0xEEEE >> 9) & 0x7F;
        }
        if (!manager) {
            // The stored '0' placeholders are not handed back: both fields keep the marker over
            // their full 20 and 50 bytes.
            std::memset(expect.szValue, 0xEE, 20);
            std::memset(expect.szSetting, 0xEE, 50);
        }
        const auto* want = reinterpret_cast<const unsigned char*>(&expect);
        // Comparing byte by byte lets a failure name the offset, which leads to the field.
        for (size_t i = 0; i < sizeof(ARUTEBUF); ++i) ASSERT_EQ(out.bytes[i], want[i]) << "byte " << i;
    }
}

TEST_F(AruteBuf, IdentityCodesCannotOverrunTheirNeighbours) {
    ARUTEBUF r = Make("2024-03-01 10:05:00", 1, 1, 1);
    // Sixteen quotes fill the field up to its terminator, and each needs escaping in SQL text, so
    // the escaped form is longer than the field itself.
    std::memset(r.szIdCodeZRC, '\'', 16);
    Put(r.szIdCodeZRA, "a\\b'c");
    const ARUTEBUF before = r;
    ASSERT_EQ(DbInsertC("ARUTEBUF", 0, &r, kLen), 0);
    // An equal key is no obstacle: the table takes a second row. The comparison below shows that
    // neither insert escaped the text inside the record.
    ASSERT_EQ(DbInsertC("ARUTEBUF", 0, &r, kLen), 0);  // the re-used record
    EXPECT_EQ(std::memcmp(&r, &before, kLen), 0);
    for (const auto& row : Rows("SELECT szIdCodeZRC, szIdCodeZRA FROM ARUTEBUF")) {
        EXPECT_EQ(row[0], std::string(16, '\''));
        EXPECT_EQ(row[1], "a\\b'c");
    }
    for (const std::string& text : HostileTexts()) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(db().exec("DELETE FROM ARUTEBUF"));
        ARUTEBUF h = Make("2024-03-01 10:05:00", 1, 1, 1);
        // Each pair points into h, so the loop writes the record itself; the number is the field
        // width with its terminator.
        for (auto [field, width] : {std::pair{h.szIdCodeZRC, 17}, {h.szAlarmTxt, 31}, {h.szUserTxt, 31},
                                    {h.struct_RouteTab0.szPhoneNo, 31}, {h.struct_RouteTab1.szEmailId, 100}}) {
            std::memset(field, 0, width);
            // Longer texts are cut to leave the terminator: 40 characters in a field of 31 become
            // 30 and a zero.
            std::memcpy(field, text.data(), std::min<size_t>(text.size(), width - 1));
        }
        ARUTEBUF sent = h;
        ASSERT_EQ(DbInsertC("ARUTEBUF", 0, &sent, kLen), 0);
        ARUTEBUF out{};
        ASSERT_EQ(DbRelGetC("ARUTEBUF", 0, &out, kLen, 12, 0), 0);
        EXPECT_STREQ(out.szIdCodeZRC, h.szIdCodeZRC);
        EXPECT_STREQ(out.szAlarmTxt, h.szAlarmTxt);
        EXPECT_STREQ(out.struct_RouteTab0.szPhoneNo, h.struct_RouteTab0.szPhoneNo);
        EXPECT_STREQ(out.struct_RouteTab1.szEmailId, h.struct_RouteTab1.szEmailId);
    }
}

TEST_F(AruteBuf, UpdatesAndDeletesOneRow) {
    // Three rows of one group and unit.
    for (const char* due : {"2024-03-01 10:05:00", "2024-03-01 10:06:00", "2024-03-01 10:07:00"}) {
        ARUTEBUF r = Make(due, 1, 1, 1);
        ASSERT_EQ(DbInsertC("ARUTEBUF", 0, &r, kLen), 0);
    }
    // No row is due at 11:00 yet. The update finds its row by group and unit address and moves the
    // due time, changing one of the three candidates.
    ARUTEBUF r = Make("2024-03-01 11:00:00", 1, 1, 1);
    r.iRetryTabIdx = 5;
    r.APrio = 9;  // not changed by an update
    ASSERT_EQ(DbUpdateC("ARUTEBUF", 0, &r, kLen), 0);
    EXPECT_EQ(Count("ARUTEBUF", "WHERE iRetryTabIdx = 5 AND TimeToSend = '2024-03-01 11:00:00' AND APrio = 2"), 1);
    EXPECT_EQ(DbUpdateC("ARUTEBUF", 1, &r, kLen), 1);
    // Group 4 has no rows, so the update reports 9.
    ARUTEBUF other = Make("2024-03-01 11:00:00", 4, 1, 1);
    EXPECT_EQ(DbUpdateC("ARUTEBUF", 0, &other, kLen), 9);

    // The alarm receiver's update after an attempt, with its own condition.
    r.iRetryTabIdx = 6;
    // The condition names the old due time, since the record carries the new one: the 10:06 row
    // moves to 11:00 with retry index 6.
    DbExRequest req = Request(0, "TimeToSend = '2024-03-01 10:06:00' AND\t\tiARouteGroup = 1 AND saSysAdr_byNetAdr = 1 "
                                 "AND saSysAdr_byBusAdr = 1");
    ASSERT_EQ(DbUpdateCEx("ARUTEBUF", 0, &r, kLen, &req), 0);
    // The call writes to the request, raising the mode from 0 to 1, so later steps build a new
    // one.
    EXPECT_EQ(req.iSqlMode, 1);
    EXPECT_EQ(Count("ARUTEBUF", "WHERE iRetryTabIdx = 6"), 1);

    // Delete after a get removes one row, also where rows share the key.
    ARUTEBUF dup = Make("2024-03-01 11:00:00", 1, 1, 1);
    // Now three rows share the key at 11:00: those with retry index 5 and 6, and this one.
    ASSERT_EQ(DbInsertC("ARUTEBUF", 0, &dup, kLen), 0);
    ARUTEBUF_KEY0 key = KeyOf(dup);
    ARUTEBUF rec{};
    ASSERT_EQ(DbGetC("ARUTEBUF", 0, &key, 24, &rec, kLen, 5, 0), 0);
    ASSERT_EQ(DbDeleteC("ARUTEBUF", 0), 0);
    EXPECT_EQ(Count("ARUTEBUF", "WHERE TimeToSend = '2024-03-01 11:00:00'"), 2);  // of three
    // No kept rows: nothing deleted.
    ARUTEBUF_KEY0 absent = KeyOf(Make("2030-01-01 00:00:00", 1, 1, 1));
    // The failed get also drops what the earlier get had kept, so the delete below has nothing to
    // act on and returns 1.
    EXPECT_EQ(DbGetC("ARUTEBUF", 0, &absent, 24, &rec, kLen, 5, 0), 9);
    EXPECT_EQ(DbDeleteC("ARUTEBUF", 0), 1);
    EXPECT_EQ(Count("ARUTEBUF"), 3);

    // The Ex read and delete.
    req = Request(1, "WHERE iRetryTabIdx = 6");
    // Without a key, the condition in the request alone selects the row.
    ASSERT_EQ(DbGetCEx("ARUTEBUF", 0, nullptr, 0, &rec, kLen, 5, 0, &req), 0);
    EXPECT_EQ(rec.iRetryTabIdx, 6);
    // In mode 2 with a whole statement the get reports 9, although the table still holds three
    // rows.
    req = Request(2, "SELECT * FROM ARUTEBUF");
    EXPECT_EQ(DbGetCEx("ARUTEBUF", 0, nullptr, 0, &rec, kLen, 5, 0, &req), 9);
    req = Request(0, "WHERE iRetryTabIdx = 6");
    ASSERT_EQ(DbDeleteCEx("ARUTEBUF", 0, &req), 0);
    EXPECT_EQ(req.iSqlMode, 1);
    EXPECT_EQ(Count("ARUTEBUF"), 2);
}

}  // namespace
