// The alarm list served through the record exports in server mode 0,
// against the real server.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ALARLIST.h"
#include "AlarmTableTest.h"
#include "SqlText.h"
#include "TESKTEXT.h"

using namespace alarmtest;

namespace {

constexpr short kLen = sizeof(ALARLIST);
constexpr const char* kUnacked = "where dtakvitTid = '0000-00-00 00:00:00'";

struct Alarm {
    int no;  // byAlarmNo, names the row in the cases
    uint8_t net, bus;
    int16_t prio;
    const char* occurred;
    const char* acked;  // "" while unacknowledged
    bool manager;       // an alarm of an IP system manager
};

// Key 0 order: unacknowledged first (2, 1, 5), then by acknowledgement (3, 4).
const Alarm kAlarms[] = {
    {1, 1, 1, 2, "2024-01-01 10:00:00", "", false},
    {2, 1, 2, 1, "2024-01-01 11:00:00", "", false},
    {3, 2, 1, 1, "2024-01-01 09:00:00", "2024-01-02 08:00:00", false},
    {4, 2, 2, 3, "2024-01-01 08:00:00", "2024-01-03 08:00:00", false},
    {5, 3, 1, 2, "2024-01-01 12:00:00", "", true},
};

ALARLIST Make(const Alarm& a) {
    ALARLIST r{};
    r.saSysAdr_byNetAdr = a.net;
    r.saSysAdr_byBusAdr = a.bus;
    r.byBlockType = 7;
    r.byBlockNo = 1;
    r.byAlarmNo = static_cast<uint8_t>(a.no);
    r.byAlarmStat = 1;
    PutTime(r.dtAOpsTid, a.occurred);
    PutTime(r.dtAModTid, a.occurred);
    PutTime(r.dtAKvitTid, a.acked);
    Put(r.szIdCodeZRC, "ZRC" + std::to_string(a.no));
    Put(r.szIdCodeZRA, "ZRA" + std::to_string(a.no));
    Put(r.szAlarmTxt, "alarm " + std::to_string(a.no));
    Put(r.szUserTxt, "user text");
    Put(r.BrugInit, *a.acked ? "AB" : "");
    r.APrio = a.prio;
    r.byDeviceType = a.manager ? '%' : 33;
    r.uVirAddr = 0x01020300u + static_cast<uint32_t>(a.no);
    Put(r.szFill, std::to_string(100 + a.no));
    if (a.manager) {
        Put(r.ipAddr, "192.168.1." + std::to_string(a.no));
        r.tUnique = -1234567890123456789LL;
        r.byMAC_0 = 0x00, r.byMAC_1 = 0x1A, r.byMAC_2 = 0x2B, r.byMAC_3 = 0x3C, r.byMAC_4 = 0x4D, r.byMAC_5 = 0xFF;
        r.ActionCode = 3, r.ActiveState = 1, r.AckState = 0, r.ClearState = 0;
        Put(r.CancelledBy, "cancelled by");
        Put(r.Setting, "setpoint 4.5");
        r.AlarmId = -70000;
        Put(r.Value, "12.5 C");
    }
    return r;
}

void KeyOf(const ALARLIST& r, int keyNo, unsigned char* key) {
    const uint8_t five[] = {r.saSysAdr_byNetAdr, r.saSysAdr_byBusAdr, r.byBlockNo, r.byAlarmNo, r.byAlarmStat};
    switch (keyNo) {
    case 0:
        std::memcpy(key, r.dtAKvitTid, 20);
        std::memcpy(key + 20, &r.APrio, 2);
        std::memcpy(key + 22, r.dtAOpsTid, 20);
        std::memcpy(key + 42, five, 5);
        break;
    case 1:
        std::memcpy(key, &r.APrio, 2);
        std::memcpy(key + 2, r.dtAOpsTid, 20);
        std::memcpy(key + 22, five, 5);
        break;
    case 2:
        std::memcpy(key, r.dtAOpsTid, 20);
        std::memcpy(key + 20, r.dtAKvitTid, 20);
        break;
    case 3:
        std::memcpy(key, five, 5);
        std::memcpy(key + 5, r.dtAOpsTid, 20);
        break;
    }
}

class AlarList : public RecordTableTest {
protected:
    std::vector<const char*> RecordNames() const override { return {"ALARLIST"}; }
    std::vector<const char*> SqlTables() const override { return {"ALARLIST"}; }

    void Fill() {
        for (const Alarm& a : kAlarms) {
            ALARLIST r = Make(a);
            ASSERT_EQ(DbInsertC("ALARLIST", 0, &r, kLen), 0);
        }
    }
};

// ---- gets by every key ----

struct GetCase {
    short keyNo;
    short op;
    int keyOf;  // alarm whose key is the key buffer; 0 none; -1 a key no row has
    short status;
    std::vector<int> walk;  // rows of the get and of next reads until the end (9)
};

TEST_F(AlarList, GetCasesByKey) {
    Fill();
    const GetCase cases[] = {
        {0, 12, 0, 0, {2, 1, 5, 3, 4}},  // unacknowledged first, then by priority and time
        {0, 13, 0, 0, {4, 3, 5, 1, 2}},
        {0, 12, 4, 0, {2, 1, 5, 3, 4}},  // first ignores the key
        {0, 5, 1, 0, {1}},
        {0, 5, -1, 4, {}},
        {0, 55, -1, 9, {}},  // the key-only get-equal answers 9
        {0, 8, 1, 0, {5}},   // the one row after the key
        {0, 10, 5, 0, {1}},  // the one row before it
        {0, 61, 1, 9, {}},   // no comparator: the server rejects the condition
        {1, 5, -1, 4, {}},
        {1, 9, 1, 0, {1, 5}},
        {1, 9, -1, 9, {}},
        {1, 12, 0, 0, {3, 2, 1, 5, 4}},
        {2, 11, 1, 0, {4, 3}},  // acknowledged before 10:00, newest acknowledgement first
        {2, 9, 1, 0, {3, 4}},
        {2, 5, 4, 4, {}},       // nothing acknowledged occurred before 08:00
        {3, 9, 3, 0, {3, 5}},
        {3, 12, 0, 0, {1, 2, 3, 4, 5}},
    };
    for (const GetCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.keyNo << " op " << c.op << " key of " << c.keyOf);
        unsigned char key[47] = {};
        if (c.keyOf > 0) KeyOf(Make(kAlarms[c.keyOf - 1]), c.keyNo, key);
        if (c.keyOf < 0) {
            ALARLIST none = Make({9, 9, 9, 4, "2030-01-01 00:00:00", "", false});
            KeyOf(none, c.keyNo, key);
        }
        Marked<ALARLIST> rec;
        short st = DbGetC("ALARLIST", c.keyNo, c.keyOf ? key : nullptr, 47, rec.bytes, kLen, c.op, 0);
        ASSERT_EQ(st, c.status);
        std::vector<int> got;
        while (st == 0) {
            got.push_back(rec.rec.byAlarmNo);
            st = DbRelGetC("ALARLIST", c.keyNo, rec.bytes, kLen, got.size() % 2 ? 6 : 7, 0);
        }
        EXPECT_EQ(got, c.walk);
        if (!c.walk.empty()) {
            EXPECT_EQ(st, 9);
        }
    }
}

TEST_F(AlarList, StatementsAndKeyBuffers) {
    Fill();
    unsigned char key[47];
    KeyOf(Make(kAlarms[0]), 2, key);
    ALARLIST r{};
    ASSERT_EQ(DbGetC("ALARLIST", 2, key, 40, &r, kLen, 9, 0), 0);
    EXPECT_EQ(LastSelect(), "SELECT * FROM ALARLIST WHERE dtAKvitTid != '0000-00-00 00:00:00' AND dtAOpsTid < "
                            "'2024-01-01 10:00:00' ORDER BY dtAKvitTid ASC, dtAOpsTid ASC");
    // The row found goes back into the key buffer.
    EXPECT_EQ(r.byAlarmNo, 3);
    EXPECT_EQ(TimeText(reinterpret_cast<char*>(key)), "2024-01-01 09:00:00");
    EXPECT_EQ(TimeText(reinterpret_cast<char*>(key) + 20), "2024-01-02 08:00:00");

    // The main menu asks key 0 with DbOp 62 and no record: the first row's key,
    // whose acknowledgement time is all zero while an alarm is unacknowledged.
    std::memset(key, 0xEE, sizeof key);
    ASSERT_EQ(DbGetC("ALARLIST", 0, key, 47, nullptr, 0, 62, 0), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 20), std::string("0000\0" "00\0" "00\0" "00\0" "00\0" "00\0", 20));
    ALARLIST_KEY0 k0;
    std::memcpy(&k0, key, sizeof k0);
    EXPECT_EQ(k0.APrio, 1);
    EXPECT_EQ(k0.byAlarmNo, 2);
    EXPECT_EQ(LastSelect(),
              "SELECT * FROM ALARLIST  ORDER BY dtAKvitTid ASC, APrio ASC, dtAOpsTid ASC, saSysAdr_byNetAdr ASC, "
              "saSysAdr_byBusAdr ASC, byBlockNo ASC, byAlarmNo ASC, byAlarmStat ASC");

    // A record buffer with no length, and a key number without a key.
    EXPECT_EQ(DbGetC("ALARLIST", 0, nullptr, 0, &r, 0, 12, 0), 1);
    std::memset(key, 0xEE, sizeof key);
    EXPECT_EQ(DbGetC("ALARLIST", 5, key, 47, &r, kLen, 12, 0), 5);
    EXPECT_EQ(key[0], 0xEE);
}

// ---- the record, byte for byte ----

TEST_F(AlarList, RecordsRoundTripByteExact) {
    for (bool manager : {true, false}) {
        SCOPED_TRACE(manager ? "system manager" : "unit");
        ASSERT_TRUE(db().exec("DELETE FROM ALARLIST"));
        ALARLIST in = Make({1, 200, 255, 32767, "2024-02-29 23:59:58", "", manager});
        in.byExtraState = 0x11;
        in.uVirAddr = 0xFFFFFFFFu;
        in.bAlarmSuppressed = -2;
        Put(in.szExtraText, "not stored");
        ALARLIST sent = in;
        ASSERT_EQ(DbInsertC("ALARLIST", 0, &sent, kLen), 0);
        EXPECT_EQ(std::memcmp(&sent, &in, kLen), 0);  // nothing to change in this record

        unsigned char key[47];
        KeyOf(in, 0, key);
        Marked<ALARLIST> out;
        ASSERT_EQ(DbGetC("ALARLIST", 0, key, 47, out.bytes, kLen, 5, 0), 0);
        ALARLIST expect = in;
        if (manager) {
            // Column CancelledBy comes back in the text at 277; 275 and 276 are not stored.
            std::memcpy(expect.szExtraText, in.CancelledBy, 20);
            expect.byExtraState = 0xEE;
            expect.byUnused = 0xEE;
            std::memset(expect.CancelledBy, 0xEE, 20);
        } else {
            // The fields from ipAddr on stay as the caller's buffer had them.
            std::memset(reinterpret_cast<unsigned char*>(&expect) + offsetof(ALARLIST, ipAddr), 0xEE,
                        kLen - offsetof(ALARLIST, ipAddr));
        }
        const auto* want = reinterpret_cast<const unsigned char*>(&expect);
        for (size_t i = 0; i < sizeof(ALARLIST); ++i) {
            ASSERT_EQ(out.bytes[i], want[i]) << "byte " << i;
        }
        // The unacknowledged alarm keeps its zero date.
        EXPECT_EQ(Rows("SELECT dtAKvitTid FROM ALARLIST")[0][0], "0000-00-00 00:00:00");
    }
}

TEST_F(AlarList, HostileTextsStayValues) {
    for (const std::string& text : HostileTexts()) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(db().exec("DELETE FROM ALARLIST"));
        ALARLIST in = Make(kAlarms[4]);
        for (auto [field, width] : {std::pair{in.szIdCodeZRC, 17}, {in.szIdCodeZRA, 17}, {in.szAlarmTxt, 31},
                                    {in.szUserTxt, 31}, {in.BrugInit, 25}, {in.szFill, 20}, {in.ipAddr, 41},
                                    {in.CancelledBy, 20}, {in.Setting, 50}, {in.Value, 20}}) {
            std::memset(field, 0, width);
            std::memcpy(field, text.data(), std::min<size_t>(text.size(), width - 1));
        }
        ALARLIST sent = in;
        ASSERT_EQ(DbInsertC("ALARLIST", 0, &sent, kLen), 0);
        ASSERT_EQ(Count("ALARLIST"), 1);
        Marked<ALARLIST> out;
        ASSERT_EQ(DbGetC("ALARLIST", 0, nullptr, 0, out.bytes, kLen, 12, 0), 0);
        // Apostrophes of the identity codes and the alarm text are stored as
        // back-quotes and read as apostrophes.
        auto quoted = [](const char* s) {
            std::string t = s;
            std::replace(t.begin(), t.end(), '`', '\'');
            return t;
        };
        EXPECT_EQ(std::string(out.rec.szIdCodeZRC), quoted(in.szIdCodeZRC));
        EXPECT_EQ(std::string(out.rec.szAlarmTxt), quoted(in.szAlarmTxt));
        for (auto [got, want] : {std::pair{out.rec.szUserTxt, in.szUserTxt}, {out.rec.BrugInit, in.BrugInit},
                                 {out.rec.szFill, in.szFill}, {out.rec.ipAddr, in.ipAddr},
                                 {out.rec.szExtraText, in.CancelledBy}, {out.rec.Setting, in.Setting},
                                 {out.rec.Value, in.Value}}) {
            EXPECT_EQ(std::string(got), std::string(want));
        }
        EXPECT_EQ(+out.rec.APrio, +in.APrio);
    }
}

TEST_F(AlarList, EscapingLeavesTheCallersRecordAlone) {
    // Initials of 24 apostrophes: escaped they are twice as long as their field.
    ALARLIST r = Make(kAlarms[0]);
    std::memset(r.BrugInit, '\'', 24);
    Put(r.szAlarmTxt, "it's");
    const ALARLIST before = r;
    ASSERT_EQ(DbInsertC("ALARLIST", 0, &r, kLen), 0);
    EXPECT_EQ(std::memcmp(r.BrugInit, before.BrugInit, 25), 0);
    EXPECT_EQ(+r.APrio, +before.APrio);
    // The apostrophe of the alarm text is a back-quote in the record and in the row.
    EXPECT_STREQ(r.szAlarmTxt, "it`s");
    // The same record again: stored the same, nothing escaped twice.
    ASSERT_EQ(DbInsertC("ALARLIST", 0, &r, kLen), 0);
    auto rows = Rows("SELECT BrugInit, szAlarmTxt FROM ALARLIST");
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows) {
        EXPECT_EQ(row[0], std::string(24, '\''));
        EXPECT_EQ(row[1], "it`s");
    }
}

// ---- counting, acknowledging, deleting ----

TEST_F(AlarList, CountsUnacknowledgedAlarms) {
    DbExRequest req = Request(AlarListExCount, kUnacked);
    EXPECT_EQ(DbGetCEx("ALARLIST", 13, nullptr, 0, nullptr, 0, 11, 0, &req), 0);
    Fill();
    EXPECT_EQ(DbGetCEx("ALARLIST", 13, nullptr, 0, nullptr, 0, 11, 0, &req), 3);
    // Under another key the statement keeps its rows for reading on.
    EXPECT_EQ(DbGetCEx("ALARLIST", 0, nullptr, 0, nullptr, 0, 11, 0, &req), 0);
    ALARLIST r{};
    EXPECT_EQ(DbRelGetC("ALARLIST", 0, &r, kLen, 6, 0), 0);
    // More than a 16-bit status holds: its largest value, never a negative or wrapped count.
    ASSERT_TRUE(db().exec("INSERT INTO ALARLIST (byAlarmNo, dtAOpsTid) SELECT seq % 200, '2024-01-01 00:00:00' "
                          "FROM seq_1_to_40000"));
    EXPECT_EQ(DbGetCEx("ALARLIST", 13, nullptr, 0, nullptr, 0, 11, 0, &req), 32767);
}

TEST_F(AlarList, AcknowledgeSetsTheDate) {
    Fill();
    ALARLIST r = Make(kAlarms[0]);
    PutTime(r.dtAKvitTid, "2024-01-05 07:06:05");
    Put(r.BrugInit, "O'Neil \\ x");
    // Updating by key 0 uses the new acknowledgement time: no row has it yet.
    EXPECT_EQ(DbUpdateC("ALARLIST", 0, &r, kLen), 9);
    // The alarm programs acknowledge with a condition of their own, its values escaped.
    const std::string tail = "WHERE saSysAdr_byNetAdr = 1 AND saSysAdr_byBusAdr = 1 AND byAlarmNo = 1 AND szFill = " +
                             zrsql::QuoteText(r.szFill) + " AND dtAOpsTid = '2024-01-01 10:00:00'";
    DbExRequest req = Request(1, tail);
    ASSERT_EQ(DbUpdateCEx("ALARLIST", 0, &r, kLen, &req), 0);
    auto rows = Rows("SELECT dtAKvitTid, BrugInit FROM ALARLIST WHERE byAlarmNo = 1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "2024-01-05 07:06:05");
    EXPECT_EQ(rows[0][1], "O'Neil \\ x");
    DbExRequest count = Request(AlarListExCount, kUnacked);
    EXPECT_EQ(DbGetCEx("ALARLIST", 13, nullptr, 0, nullptr, 0, 11, 0, &count), 2);
    // Updating by key 0 with the values as stored finds the row.
    r.bAlarmSuppressed = 1;
    EXPECT_EQ(DbUpdateC("ALARLIST", 0, &r, kLen), 0);
    EXPECT_EQ(Count("ALARLIST", "WHERE bAlarmSuppressed = 1"), 1);
    // A key number without a condition changes nothing.
    EXPECT_EQ(DbUpdateC("ALARLIST", 6, &r, kLen), 1);
}

TEST_F(AlarList, UpdateExModes) {
    Fill();
    ALARLIST twin = Make(kAlarms[4]);
    ASSERT_EQ(DbInsertC("ALARLIST", 0, &twin, kLen), 0);  // two rows of alarm 5
    // Mode 1 changes at most one row; a system-manager alarm also its states,
    // MAC and value, but never CancelledBy, Setting or AlarmId.
    ALARLIST r = Make(kAlarms[4]);
    r.ActiveState = 0, r.AckState = 1, r.ClearState = 1, r.byMAC_5 = 7;
    Put(r.Value, "new value");
    Put(r.Setting, "new setting");
    Put(r.CancelledBy, "new");
    r.AlarmId = 5;
    DbExRequest req = Request(1, "WHERE byAlarmNo = 5");
    ASSERT_EQ(DbUpdateCEx("ALARLIST", 0, &r, kLen, &req), 0);
    EXPECT_EQ(Count("ALARLIST", "WHERE AckState = 1 AND ClearState = 1 AND byMAC_5 = 7 AND Value = 'new value'"), 1);
    EXPECT_EQ(Count("ALARLIST", "WHERE Setting = 'new setting' OR CancelledBy = 'new' OR AlarmId = 5"), 0);
    // Mode 2 runs the statement as given, without a record.
    req = Request(2, "UPDATE ALARLIST SET ActiveState = 9 WHERE byAlarmNo = 5");
    EXPECT_EQ(DbUpdateCEx("ALARLIST", 0, nullptr, 0, &req), 0);
    EXPECT_EQ(Count("ALARLIST", "WHERE ActiveState = 9"), 2);
    // A condition that matches nothing, and a mode the table does not know.
    req = Request(1, "WHERE byAlarmNo = 99");
    EXPECT_EQ(DbUpdateCEx("ALARLIST", 0, &r, kLen, &req), 9);
    req = Request(7, "WHERE byAlarmNo = 5");
    EXPECT_EQ(DbUpdateCEx("ALARLIST", 0, &r, kLen, &req), 9);
}

TEST_F(AlarList, DeletesTheFirstKeptRow) {
    Fill();
    ALARLIST twin = Make(kAlarms[3]);
    twin.byAlarmNo = 9;  // same times as alarm 4
    ASSERT_EQ(DbInsertC("ALARLIST", 0, &twin, kLen), 0);
    EXPECT_EQ(DbDeleteC("ALARLIST", 2), 1);  // nothing kept under key 2
    // Acknowledged before 10:00, newest first: alarm 4 and its twin lead.
    unsigned char key[47];
    KeyOf(Make(kAlarms[0]), 2, key);
    ALARLIST r{};
    ASSERT_EQ(DbGetC("ALARLIST", 2, key, 40, &r, kLen, 11, 0), 0);
    ASSERT_EQ(DbDeleteC("ALARLIST", 2), 0);
    EXPECT_EQ(Count("ALARLIST"), 4);
    EXPECT_EQ(Count("ALARLIST", "WHERE byAlarmNo IN (4, 9)"), 0);
    // The Ex deletes: a tail of the statement, a whole statement, nothing else.
    DbExRequest req = Request(1, "WHERE byAlarmNo = 3");
    EXPECT_EQ(DbDeleteCEx("ALARLIST", 0, &req), 0);
    req = Request(2, "DELETE FROM ALARLIST WHERE byAlarmNo = 1");
    EXPECT_EQ(DbDeleteCEx("ALARLIST", 0, &req), 0);
    req = Request(0, "WHERE byAlarmNo = 2");
    EXPECT_NE(DbDeleteCEx("ALARLIST", 0, &req), 0);
    EXPECT_EQ(Count("ALARLIST"), 2);
}

// ---- Ex reads and bookmarks ----

TEST_F(AlarList, GetExStatementsAndTails) {
    Fill();
    Marked<ALARLIST> rec;
    DbExRequest req = Request(AlarListExWhole, "SELECT * FROM ALARLIST WHERE byAlarmNo = 4");
    ASSERT_EQ(DbGetCEx("ALARLIST", 0, nullptr, 0, rec.bytes, kLen, 5, 0, &req), 0);
    EXPECT_EQ(rec.rec.byAlarmNo, 4);
    // The system-manager program finds an alarm by its number at the unit.
    req = Request(AlarListExTail, "WHERE szFill = " + zrsql::QuoteText("105") + " and byAlarmStat = 1");
    ASSERT_EQ(DbGetCEx("ALARLIST", 0, nullptr, 0, rec.bytes, kLen, 5, 0, &req), 0);
    EXPECT_EQ(rec.rec.byAlarmNo, 5);
    EXPECT_STREQ(rec.rec.Value, "12.5 C");
    req = Request(AlarListExSelect, "SELECT * FROM ALARLIST ORDER BY byAlarmNo DESC");
    ASSERT_EQ(DbGetCEx("ALARLIST", 1, nullptr, 0, rec.bytes, kLen, 9, 0, &req), 0);
    EXPECT_EQ(rec.rec.byAlarmNo, 5);
    EXPECT_EQ(DbRelGetC("ALARLIST", 1, rec.bytes, kLen, 6, 0), 0);
    EXPECT_EQ(rec.rec.byAlarmNo, 4);
    // No row: 4 for a get-equal, 9 otherwise, also after a rejected statement.
    for (auto [mode, tail, op, status] :
         {std::tuple{AlarListExTail, "WHERE byAlarmNo = 77", 5, 4}, {AlarListExTail, "WHERE byAlarmNo = 77", 9, 9},
          {AlarListExWhole, "SELEC nonsense", 5, 4}, {AlarListExSelect, "SELECT * FROM nowhere", 12, 9}}) {
        req = Request(mode, tail);
        EXPECT_EQ(DbGetCEx("ALARLIST", 0, nullptr, 0, rec.bytes, kLen, static_cast<short>(op), 0, &req), status)
            << tail;
    }
    // A whole statement without rows to fetch, and a mode the table does not know.
    req = Request(AlarListExStatement, "OPTIMIZE TABLE ALARLIST");
    EXPECT_EQ(DbGetCEx("ALARLIST", 0, nullptr, 0, rec.bytes, kLen, 5, 0, &req), 0);
    req = Request(4, "WHERE 1");
    EXPECT_EQ(DbGetCEx("ALARLIST", 0, nullptr, 0, rec.bytes, kLen, 5, 0, &req), 1);
    // A date-time column that is not a full date-time text leaves its field.
    req = Request(AlarListExWhole,
                  "SELECT saSysAdr_byNetAdr, saSysAdr_byBusAdr, byBlockType, byBlockNo, byAlarmNo, byAlarmStat, "
                  "'2024-01' FROM ALARLIST WHERE byAlarmNo = 1");
    Marked<ALARLIST> partial;
    ASSERT_EQ(DbGetCEx("ALARLIST", 0, nullptr, 0, partial.bytes, kLen, 5, 0, &req), 0);
    EXPECT_EQ(partial.rec.byAlarmNo, 1);
    EXPECT_EQ(partial.bytes[offsetof(ALARLIST, dtAOpsTid)], 0xEE);
    EXPECT_TRUE(Traced("\nError in convering datetime\n"));
}

TEST_F(AlarList, BookmarksReturnToTheirRow) {
    Fill();
    DbExRequest hold = Request(AlarListExHoldResults), end = Request(AlarListExEndResults);
    DbExRequest mark = Request(AlarListExBookmark), restore = Request(AlarListExRestore);
    ASSERT_EQ(DbGetCEx("ALARLIST", 0, nullptr, 0, nullptr, 0, 0, 0, &hold), 1);
    ALARLIST r{};
    ASSERT_EQ(DbGetC("ALARLIST", 0, nullptr, 0, &r, kLen, 12, 0), 0);
    ASSERT_EQ(DbRelGetC("ALARLIST", 0, &r, kLen, 6, 0), 0);
    ASSERT_EQ(r.byAlarmNo, 1);
    ASSERT_EQ(DbGetCEx("ALARLIST", 0, nullptr, 0, nullptr, 0, 0, 0, &mark), 1);
    // The bookmark lies inside the name fields and leaves the names empty.
    EXPECT_EQ(mark.szPhysTable[0], 0);
    EXPECT_EQ(mark.szTable[0], 0);
    int32_t offset;
    std::memcpy(&offset, reinterpret_cast<char*>(&mark) + 100, 4);
    EXPECT_EQ(offset, 2);
    // Read on past the end: with the results held, the end keeps the result.
    while (DbRelGetC("ALARLIST", 0, &r, kLen, 6, 0) == 0) {
    }
    std::memcpy(restore.szPhysTable, mark.szPhysTable, 216);
    ASSERT_EQ(DbGetCEx("ALARLIST", 0, nullptr, 0, nullptr, 0, 0, 0, &restore), 1);
    ASSERT_EQ(DbRelGetC("ALARLIST", 0, &r, kLen, 6, 0), 0);
    EXPECT_EQ(r.byAlarmNo, 5);  // the row after the one read when the bookmark was set
    ASSERT_EQ(DbGetCEx("ALARLIST", 0, nullptr, 0, nullptr, 0, 0, 0, &end), 1);
}

// A reading that walks its rows once reads them forward from the server; it
// must give what the kept rows give, whatever runs on the connection meanwhile.
TEST_F(AlarList, ForwardReadingsGiveTheKeptRows) {
    Fill();
    const std::string tail = "WHERE byAlarmNo <= 5 ORDER BY byAlarmNo";
    const std::string whole = "SELECT * FROM ALARLIST " + tail;
    // Every row of a reading, byte for byte, and the statuses after its last row.
    auto walk = [&](int16_t mode, const std::string& text, std::vector<short>* after) {
        std::vector<std::vector<unsigned char>> rows;
        DbExRequest req = Request(mode, text);
        Marked<ALARLIST> rec;
        short st = DbGetCEx("ALARLIST", 1, nullptr, 0, rec.bytes, kLen, 9, 0, &req);
        while (st == 0) {
            rows.emplace_back(rec.bytes, rec.bytes + kLen);
            rec = Marked<ALARLIST>();
            st = DbRelGetC("ALARLIST", 1, rec.bytes, kLen, 6, 0);
        }
        after->push_back(st);
        after->push_back(DbRelGetC("ALARLIST", 1, rec.bytes, kLen, 6, 0));
        return rows;
    };
    for (auto [kept, forward, text] : {std::tuple{AlarListExTail, AlarListExTailForward, tail},
                                       std::tuple{AlarListExWhole, AlarListExWholeForward, whole}}) {
        std::vector<short> keptEnd, forwardEnd;
        const auto expected = walk(kept, text, &keptEnd);
        ASSERT_EQ(expected.size(), 5u);
        EXPECT_EQ(walk(forward, text, &forwardEnd), expected) << forward;
        EXPECT_EQ(forwardEnd, keptEnd) << forward;
        EXPECT_EQ(forwardEnd, (std::vector<short>{9, 9}));
    }
    // No row: 4 for a get-equal, 9 otherwise, as for kept rows.
    Marked<ALARLIST> rec;
    DbExRequest none = Request(AlarListExTailForward, "WHERE byAlarmNo = 77");
    EXPECT_EQ(DbGetCEx("ALARLIST", 1, nullptr, 0, rec.bytes, kLen, 5, 0, &none), 4);
    EXPECT_EQ(DbGetCEx("ALARLIST", 1, nullptr, 0, rec.bytes, kLen, 9, 0, &none), 9);

    // Statements between the rows: a get of another key, an insert and a
    // bookmark with its restore. The reading goes on with its own rows, in
    // order, without the row inserted meanwhile, and the bookmark does not
    // take it back.
    std::vector<short> ends;
    const auto before = walk(AlarListExTail, tail, &ends);
    DbExRequest req = Request(AlarListExTailForward, tail);
    ALARLIST r{};
    ASSERT_EQ(DbGetCEx("ALARLIST", 1, nullptr, 0, &r, kLen, 9, 0, &req), 0);
    ASSERT_EQ(r.byAlarmNo, 1);
    DbExRequest mark = Request(AlarListExBookmark), restore = Request(AlarListExRestore);
    ASSERT_EQ(DbGetCEx("ALARLIST", 1, nullptr, 0, nullptr, 0, 0, 0, &mark), 1);
    ASSERT_EQ(DbRelGetC("ALARLIST", 1, &r, kLen, 6, 0), 0);
    ASSERT_EQ(r.byAlarmNo, 2);
    ALARLIST other{};
    unsigned char key3[25];
    KeyOf(Make(kAlarms[4]), 3, key3);
    ASSERT_EQ(DbGetC("ALARLIST", 3, key3, sizeof key3, &other, kLen, 5, 0), 0);
    EXPECT_EQ(other.byAlarmNo, 5);
    ALARLIST added = Make(kAlarms[0]);
    added.byAlarmNo = 0;
    ASSERT_EQ(DbInsertC("ALARLIST", 0, &added, kLen), 0);
    std::memcpy(restore.szPhysTable, mark.szPhysTable, 216);
    EXPECT_EQ(DbGetCEx("ALARLIST", 1, nullptr, 0, nullptr, 0, 0, 0, &restore), 1);
    std::vector<int> rest;
    for (Marked<ALARLIST> m; DbRelGetC("ALARLIST", 1, m.bytes, kLen, 6, 0) == 0; m = Marked<ALARLIST>()) {
        rest.push_back(m.rec.byAlarmNo);
        ASSERT_LT(rest.size(), 4u);
        EXPECT_EQ(std::vector<unsigned char>(m.bytes, m.bytes + kLen), before[m.rec.byAlarmNo - 1]);
    }
    EXPECT_EQ(rest, (std::vector<int>{3, 4, 5}));
    std::vector<short> after;
    const auto records = walk(AlarListExTail, tail, &after);
    ASSERT_EQ(records.size(), 6u);  // the inserted row is there for the next reading

    // A text look-up between the rows (a statement the connection keeps
    // prepared) finds its text, and the reading goes on with its rows.
    ASSERT_TRUE(CMySQLTESKTEXT::WriteLanguageFile("English"));
    ASSERT_EQ(DbOpenC("TESKTEXT", 0), 0);
    ASSERT_TRUE(db().exec("INSERT INTO tesktext_English VALUES ('ALARM', 3, 5, 0, 'A string', 8)")) << db().error();
    req = Request(AlarListExTailForward, tail);
    ASSERT_EQ(DbGetCEx("ALARLIST", 1, nullptr, 0, &r, kLen, 9, 0, &req), 0);
    ASSERT_EQ(r.byAlarmNo, 0);
    for (int pass = 0; pass < 2; ++pass) {  // the second runs the kept statement
        TESKTEXT_KEY k{};
        std::memcpy(k.szTaskName, "ALARM", 5);
        k.iTextType = 3;
        k.iIndex = 5;
        TESKTEXT text{};
        ASSERT_EQ(DbGetC("TESKTEXT", 0, &k, 15, &text, sizeof text, 5, 0), 0) << pass;
        EXPECT_STREQ(text.szText, "A string");
        ASSERT_EQ(DbRelGetC("ALARLIST", 1, &r, kLen, 6, 0), 0) << pass;
        EXPECT_EQ(r.byAlarmNo, pass + 1);
    }

    // A forward reading left half-way and replaced by another SELECT of its key.
    req = Request(AlarListExTailForward, tail);
    ASSERT_EQ(DbGetCEx("ALARLIST", 1, nullptr, 0, &r, kLen, 9, 0, &req), 0);
    ASSERT_EQ(DbGetC("ALARLIST", 1, nullptr, 0, &r, kLen, 12, 0), 0);
    int count = 1;
    while (DbRelGetC("ALARLIST", 1, &r, kLen, 6, 0) == 0) ++count;
    EXPECT_EQ(count, 6);
}

// A forward reading whose connection fails before its last row goes on,
// on a connection made again, with the rows after those it gave, when the
// statement run again gives those rows first; when the rows have changed
// meanwhile it ends with the failure, not with the end of its rows, and the
// next reading connects again.
TEST_F(AlarList, ForwardReadingOfAFailedConnection) {
    struct Case {
        const char* what;
        const char* meanwhile;  // a change of the table after the kill, or none
        int rows;               // all the rows read, or -1: fewer, then the failure
    };
    const Case cases[] = {{"the same rows", nullptr, 125},
                          {"a row deleted", "DELETE FROM ALARLIST WHERE byAlarmNo = 1", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fill();
        // 125 rows of a megabyte each: far more than the connection buffers.
        DbExRequest req = Request(AlarListExWholeForward,
                                  "SELECT a.*, REPEAT('x', 1000000) AS pad FROM ALARLIST a, ALARLIST b, ALARLIST c "
                                  "ORDER BY a.byAlarmNo, b.byAlarmNo, c.byAlarmNo");
        ALARLIST r{};
        ASSERT_EQ(DbGetCEx("ALARLIST", 1, nullptr, 0, &r, kLen, 9, 0, &req), 0);
        const auto id = Rows("SELECT ID FROM information_schema.PROCESSLIST WHERE INFO LIKE '%REPEAT(''x''%' "
                             "AND ID <> CONNECTION_ID()");
        ASSERT_EQ(id.size(), 1u);
        ASSERT_TRUE(db().exec("KILL CONNECTION " + id[0][0])) << db().error();
        if (c.meanwhile) ASSERT_TRUE(db().exec(c.meanwhile)) << db().error();
        int rows = 1;
        short st;
        while ((st = DbRelGetC("ALARLIST", 1, &r, kLen, 6, 0)) == 0) ++rows;
        if (c.rows > 0) {
            EXPECT_EQ(rows, c.rows);
            EXPECT_EQ(st, 9);
        } else {
            EXPECT_LT(rows, 125);
            EXPECT_NE(st, 9);
            EXPECT_EQ(DbRelGetC("ALARLIST", 1, &r, kLen, 6, 0), 9);  // the failed rows are gone
        }
        ASSERT_EQ(DbGetC("ALARLIST", 1, nullptr, 0, &r, kLen, 12, 0), 0);
        ASSERT_TRUE(db().exec("DELETE FROM ALARLIST")) << db().error();
    }
}

TEST_F(AlarList, StaleBookmarksAreRefused) {
    Fill();
    DbExRequest mark = Request(AlarListExBookmark);
    auto restoreFrom = [&](const DbExRequest& m) {
        DbExRequest restore = Request(AlarListExRestore);
        std::memcpy(restore.szPhysTable, m.szPhysTable, 216);
        return DbGetCEx("ALARLIST", 0, nullptr, 0, nullptr, 0, 0, 0, &restore);
    };
    ALARLIST r{};
    // The walk ended (and freed its rows) after the bookmark was set.
    ASSERT_EQ(DbGetC("ALARLIST", 0, nullptr, 0, &r, kLen, 12, 0), 0);
    ASSERT_EQ(DbGetCEx("ALARLIST", 0, nullptr, 0, nullptr, 0, 0, 0, &mark), 1);
    while (DbRelGetC("ALARLIST", 0, &r, kLen, 6, 0) == 0) {
    }
    EXPECT_EQ(restoreFrom(mark), 9);
    // A newer SELECT replaced the rows: the bookmark does not reach into the new ones.
    ASSERT_EQ(DbGetC("ALARLIST", 0, nullptr, 0, &r, kLen, 12, 0), 0);
    ASSERT_EQ(DbGetCEx("ALARLIST", 0, nullptr, 0, nullptr, 0, 0, 0, &mark), 1);
    ASSERT_EQ(DbGetC("ALARLIST", 0, nullptr, 0, &r, kLen, 13, 0), 0);
    EXPECT_EQ(restoreFrom(mark), 9);
    ASSERT_EQ(DbRelGetC("ALARLIST", 0, &r, kLen, 6, 0), 0);
    EXPECT_EQ(r.byAlarmNo, 3);  // the newer walk goes on undisturbed
    // The object the bookmark was set in has gone.
    ASSERT_EQ(DbGetCEx("ALARLIST", 0, nullptr, 0, nullptr, 0, 0, 0, &mark), 1);
    ASSERT_EQ(DbCloseC("ALARLIST"), 0);
    ASSERT_EQ(DbOpenC("ALARLIST", 0), 0);
    ASSERT_EQ(DbGetC("ALARLIST", 0, nullptr, 0, &r, kLen, 12, 0), 0);
    EXPECT_EQ(restoreFrom(mark), 9);
    // Garbage in the request is refused the same way.
    DbExRequest junk = Request(AlarListExRestore);
    std::memset(junk.szPhysTable, 0x5A, 216);
    EXPECT_EQ(DbGetCEx("ALARLIST", 0, nullptr, 0, nullptr, 0, 0, 0, &junk), 9);
}

TEST_F(AlarList, UnreachableServerAnswersOne) {
    DbCloseC("ALARLIST");
    zrtest::DbServer dead = server();
    dead.port = 1;  // nothing listens there
    zrtest::write_database_ini(program_file("DATABASE.INI"), dead);
    ASSERT_EQ(DbOpenC("ALARLIST", 0), 0);
    ALARLIST r = Make(kAlarms[0]);
    EXPECT_EQ(DbGetC("ALARLIST", 0, nullptr, 0, &r, kLen, 12, 0), 1);
    EXPECT_NE(DbInsertC("ALARLIST", 0, &r, kLen), 0);
    DbExRequest req = Request(AlarListExTail, "WHERE 1");
    EXPECT_EQ(DbGetCEx("ALARLIST", 0, nullptr, 0, &r, kLen, 5, 0, &req), 1);
    EXPECT_EQ(DbRelGetC("ALARLIST", 0, &r, kLen, 6, 0), 9);
}

}  // namespace
