// The master control function tables MCDEF and MCPARDEF through the record
// exports, against the real server.
#include <cstring>
#include <string>
#include <vector>

#include "MCDEF.h"
#include "MCPARDEF.h"
#include "RecordTest.h"
#include "TableParts.h"
#include "KillConnection.h"
#include "zrplatform/msgbox.h"

namespace {

using zrtest::Put;

// Content byte i holds i + no, cut to 8 bits, so rows of different functions differ in content:
// byte 50 is 57 for function 7 and 58 for function 8. The first three bytes are then replaced by a
// zero, an apostrophe and a backslash, which would cut short or break an SQL text if they were not
// escaped.
MCDEF Row(uint8_t no, uint8_t type, uint8_t slot, uint8_t ref, uint16_t value = 0) {
    MCDEF r{};
    r.byMCFNo = no;
    r.bySlotType = type;
    r.bySlotNo = slot;
    r.byIORef = ref;
    r.wValue = value;
    for (size_t i = 0; i < sizeof r.byContent; ++i) r.byContent[i] = static_cast<uint8_t>(i + no);
    r.byContent[0] = 0;
    r.byContent[1] = '\'';
    r.byContent[2] = '\\';
    return r;
}

std::string Name(const MCDEF& r) {
    return std::to_string(r.byMCFNo) + "." + std::to_string(r.bySlotType) + "." + std::to_string(r.bySlotNo) + "." +
           std::to_string(r.byIORef);
}

MCPARDEF Par(const std::string& id, const std::string& adr, uint8_t type, uint8_t bt, uint8_t bn, uint8_t pn) {
    MCPARDEF r{};
    Put(r.szZRCId, id);
    Put(r.szSysAdr, adr);
    r.byMCParType = type;
    r.byBlockType = bt;
    r.byBlockNo = bn;
    r.byParNo = pn;
    return r;
}

// Fixture for both tables. Fill stores a small known set in MCDEF, and Walk turns a read sequence
// into row names plus the status that ended it, so a test can state a whole scan as one list.
class MasterControl : public zrtest::RecordTest {
protected:
    MasterControl() : RecordTest({"MCDEF", "MCPARDEF"}) {}

    // Functions 1 and 2 share slot type 1 with reference 5, so a read under key 1 can find more
    // than one row. A failed ASSERT here leaves Fill but not the calling test, which then goes on
    // with fewer rows.
    void Fill() {
        for (MCDEF r : {Row(1, 0, 0, 0), Row(1, 1, 0, 5), Row(1, 1, 1, 6), Row(2, 0, 0, 0), Row(2, 1, 0, 5),
                        Row(3, 4, 2, 1)}) {
            ASSERT_EQ(DbInsertC("MCDEF", 0, &r, sizeof r), 0);
        }
    }
    // With a key the walk starts with a get, without one with a relative get (DbOps 12 and 13). It
    // then steps with DbOp 6 until a status other than 0, which is returned beside the rows.
    std::pair<std::vector<std::string>, short> Walk(int keyNo, const unsigned char* key, short op) {
        MCDEF r{};
        // The get writes the key it found back into its buffer, so it works on a copy and the
        // caller's constant key stays as it was.
        unsigned char k[4] = {};
        if (key) std::memcpy(k, key, 4);
        std::vector<std::string> got;
        short st = key ? DbGetC("MCDEF", keyNo, k, 4, &r, sizeof r, op, 0) : DbRelGetC("MCDEF", keyNo, &r, sizeof r, op, 0);
        while (st == 0) {
            got.push_back(Name(r));
            st = DbRelGetC("MCDEF", keyNo, &r, sizeof r, 6, 0);
        }
        return {got, st};
    }
};

TEST_F(MasterControl, FunctionReads) {
    Fill();
    // Under key 0 the bytes are function, slot type, slot number and reference. Under key 1 they
    // start with slot type and reference, so k15 means type 1, reference 5 there, but function 1,
    // type 5 under key 0, where no row matches.
    const unsigned char k100[] = {1, 0, 0, 0}, k105[] = {1, 1, 0, 5}, k15[] = {1, 5, 0, 0}, k00[] = {0, 0, 0, 0};
    struct Case {
        int keyNo;
        const unsigned char* key;
        short op;
        std::vector<std::string> rows;
        short end;
    };
    const Case cases[] = {
        {0, k100, 5, {"1.0.0.0"}, 9},
        {0, k105, 9, {"1.1.0.5", "1.1.1.6", "2.1.0.5"}, 9},  // each column at or above its own
        // The single next row above the key.
        {0, k100, 8, {"1.1.0.5"}, 9},
        {0, k105, 10, {"1.0.0.0"}, 9},
        {0, nullptr, 12, {"1.0.0.0", "1.1.0.5", "1.1.1.6", "2.0.0.0", "2.1.0.5", "3.4.2.1"}, 9},
        {0, nullptr, 13, {"3.4.2.1", "2.1.0.5", "2.0.0.0", "1.1.1.6", "1.1.0.5", "1.0.0.0"}, 9},
        {1, k15, 5, {"1.1.0.5", "2.1.0.5"}, 9},
        {1, k00, 9, {"1.0.0.0", "2.0.0.0", "1.1.0.5", "2.1.0.5", "1.1.1.6", "3.4.2.1"}, 9},
        {0, k15, 5, {}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.keyNo << " op " << c.op);
        auto [rows, end] = Walk(c.keyNo, c.key, c.op);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(end, c.end);
    }
    // The key comes back; a record buffer without a length answers 1.
    unsigned char key[4] = {2, 0, 0, 0};
    EXPECT_EQ(DbGetC("MCDEF", 0, key, 4, nullptr, 0, 8, 0), 0);
    EXPECT_EQ(std::vector<unsigned char>(key, key + 4), (std::vector<unsigned char>{2, 1, 0, 5}));
    MCDEF r{};
    EXPECT_EQ(DbGetC("MCDEF", 0, key, 4, &r, 0, 5, 0), 0);
    EXPECT_EQ(DbGetC("MCDEF", 0, nullptr, 4, &r, 0, 12, 0), 1);
}

TEST_F(MasterControl, ContentSurvivesAndUpdateReplaces) {
    MCDEF r = Row(7, 4, 1, 0, 0xBEEF);
    ASSERT_EQ(DbInsertC("MCDEF", 0, &r, sizeof r), 0);
    MCDEF back;
    // Filled with 0xEE so that fields the get leaves untouched do not pass for zeros it read.
    std::memset(&back, 0xEE, sizeof back);
    unsigned char key[4] = {7, 4, 1, 0};
    ASSERT_EQ(DbGetC("MCDEF", 0, key, 4, &back, sizeof back, 5, 0), 0);
    EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
    // Update of an existing row leaves exactly one, with the new content; of a missing row it inserts it.
    r.byContent[50] = 0x27;
    r.wValue = 1;
    EXPECT_EQ(DbUpdateC("MCDEF", 0, &r, sizeof r), 0);
    MCDEF fresh = Row(8, 0, 0, 0);
    EXPECT_EQ(DbUpdateC("MCDEF", 0, &fresh, sizeof fresh), 0);
    // SUBSTRING counts from 1, so position 51 is byContent[50]: 0x27 as set above for function 7,
    // and 50 + 8 = 58 = 0x3A for function 8.
    EXPECT_EQ(Rows("SELECT byMCFNo, wValue, HEX(SUBSTRING(byContent, 51, 1)) FROM MCDEF ORDER BY byMCFNo"),
              (std::vector<std::vector<std::string>>{{"7", "1", "27"}, {"8", "0", "3A"}}));
    // Under key 1 every row of the slot type and reference gives way to the one record.
    for (MCDEF x : {Row(9, 4, 2, 0), Row(10, 4, 3, 0)}) ASSERT_EQ(DbInsertC("MCDEF", 0, &x, sizeof x), 0);
    // Type 4 with reference 0 matches functions 7, 9 and 10, so all three go and 11 takes their
    // place. Function 8 has type 0 and is left alone.
    MCDEF one = Row(11, 4, 0, 0);
    EXPECT_EQ(DbUpdateC("MCDEF", 1, &one, sizeof one), 0);
    EXPECT_EQ(Rows("SELECT byMCFNo FROM MCDEF WHERE bySlotType = 4 ORDER BY 1"),
              (std::vector<std::vector<std::string>>{{"11"}}));
    EXPECT_EQ(DbUpdateC("MCDEF", 2, &one, sizeof one), 1);
    EXPECT_EQ(DbInsertC("MCDEF", 0, &one, sizeof one), 1);  // a repeated key
}

TEST_F(MasterControl, AnUpdateWhoseInsertFailsKeepsTheOldRow) {
    MCDEF r = Row(5, 0, 0, 0, 10);
    ASSERT_EQ(DbInsertC("MCDEF", 0, &r, sizeof r), 0);
    // The constraint lets the delete half of the update through and makes the insert half fail,
    // which is the case under test.
    ASSERT_TRUE(Exec("ALTER TABLE MCDEF ADD CONSTRAINT no_999 CHECK (wValue <> 999)")) << db().error();
    r.wValue = 999;
    EXPECT_EQ(DbUpdateC("MCDEF", 0, &r, sizeof r), 1);
    // The old value 10 is still there, so the delete was undone together with the failed insert.
    EXPECT_EQ(Rows("SELECT byMCFNo, wValue FROM MCDEF"), (std::vector<std::vector<std::string>>{{"5", "10"}}));
    // The checks since the constraint was added are EXPECTs, so a mismatch there still reaches
    // this line and the constraint is dropped.
    ASSERT_TRUE(Exec("ALTER TABLE MCDEF DROP CONSTRAINT no_999"));
    EXPECT_EQ(DbUpdateC("MCDEF", 0, &r, sizeof r), 0);
    EXPECT_EQ(Rows("SELECT wValue FROM MCDEF")[0][0], "999");
}

// The connection goes after the insert, before the COMMIT: the update fails
// and the old row stays; a delete the server refuses fails it too.
TEST_F(MasterControl, AnUpdateCutBeforeItsCommitFailsAndKeepsTheOldRow) {
    MCDEF r = Row(5, 0, 0, 0, 10);
    ASSERT_EQ(DbInsertC("MCDEF", 0, &r, sizeof r), 0);
    CMySQLDataBase* t = CMySQLMCDEF::Existing();
    ASSERT_NE(t, nullptr);
    // A second connection is needed to kill the one the table works on.
    zrtest::DbClient admin;
    ASSERT_TRUE(admin.connect(server())) << admin.error();
    r.wValue = 20;
    // The lambda is the insert step, run between the DELETE and the COMMIT. It returns the status
    // the insert had before the kill, so a failure reported by the whole call comes from what
    // follows the insert. It uses EXPECT because ASSERT cannot be used in a function that returns
    // a value.
    const short cut = zrtab::DeleteThenInsert(*t, "MCDEF", "DELETE FROM MCDEF WHERE byMCFNo = 5", [&] {
        const short st = t->Insert("MCDEF", &r);
        EXPECT_TRUE(KillRecordConnection(t, "MCDEF", admin));
        return st;
    });
    EXPECT_NE(cut, 0);
    EXPECT_EQ(Rows("SELECT wValue FROM MCDEF"), (std::vector<std::vector<std::string>>{{"10"}}));
    // The unknown column makes the server refuse the DELETE, and that must reach the caller as a
    // status other than 0.
    const short refused = zrtab::DeleteThenInsert(*t, "MCDEF", "DELETE FROM MCDEF WHERE no_such_column = 5",
                                           [&] { return t->Insert("MCDEF", &r); });
    EXPECT_NE(refused, 0);
    EXPECT_EQ(Rows("SELECT wValue FROM MCDEF"), (std::vector<std::vector<std::string>>{{"10"}}));
    // An ordinary update goes through again after the kill, with the value 20 that the cut one
    // failed to store.
    EXPECT_EQ(DbUpdateC("MCDEF", 0, &r, sizeof r), 0);
    EXPECT_EQ(Rows("SELECT wValue FROM MCDEF"), (std::vector<std::vector<std::string>>{{"20"}}));
}

TEST_F(MasterControl, DeletesAndDeleteEx) {
    Fill();
    unsigned char key[4] = {1, 1, 1, 6};
    MCDEF r{};
    ASSERT_EQ(DbGetC("MCDEF", 0, key, 4, &r, sizeof r, 5, 0), 0);
    // Delete takes no key: it removes the row that the get under the same key number read last.
    EXPECT_EQ(DbDeleteC("MCDEF", 0), 0);
    EXPECT_EQ(DbDeleteC("MCDEF", 1), 1);  // nothing kept under key 1
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM MCDEF")[0][0], "5");
    // A failed delete is shown.
    std::vector<std::string> boxes;
    // Records the boxes instead of showing them. The handler holds a reference to boxes, so the
    // old one is put back before the test ends.
    auto old = zrm::set_message_box_handler([&](const zrm::MessageBoxRequest& m) {
        boxes.push_back(m.caption + ": " + m.text);
        return IDOK;
    });
    unsigned char k2[4] = {2, 0, 0, 0};
    // The get has to come before the rename, because the delete needs a row to work on and the
    // read needs the table.
    ASSERT_EQ(DbGetC("MCDEF", 0, k2, 4, &r, sizeof r, 5, 0), 0);
    ASSERT_TRUE(Exec("RENAME TABLE MCDEF TO MCDEF_AWAY"));
    EXPECT_EQ(DbDeleteC("MCDEF", 0), 1);
    ASSERT_TRUE(Exec("RENAME TABLE MCDEF_AWAY TO MCDEF"));
    zrm::set_message_box_handler(std::move(old));
    EXPECT_EQ(boxes, (std::vector<std::string>{"plantfunc: Error in MCDEF select used in delete"}));
    // DeleteEx with a tail under key 0 or 1; without it every row goes.
    DbExRequest tail = Request("", "", 1, "where byMCFNo = 2");
    EXPECT_EQ(DbDeleteCEx("MCDEF", 0, &tail), 0);
    // The failed delete removed nothing, so five rows were left, and the tail takes the two of
    // function 2.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM MCDEF")[0][0], "3");
    // The same request under key 3 ignores its tail and empties the table.
    EXPECT_EQ(DbDeleteCEx("MCDEF", 3, &tail), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM MCDEF")[0][0], "0");
}

TEST_F(MasterControl, ParameterKeyScansAndRecords) {
    for (MCPARDEF p : {Par("ZRC.1", "001:002", 1, 2, 3, 4), Par("ZRC.1", "255:255", 1, 2, 3, 5),
                       Par("it's", "001:001", 0, 1, 1, 1), Par("ZRC.2", "001:002", 2, 0, 0, 0)}) {
        ASSERT_EQ(DbInsertC("MCPARDEF", 0, &p, sizeof p), 0);
    }
    // DbOp 55 without a record: 0 and the key refreshed for a parameter that exists, 9 for one that does not.
    MCPARDEF k = Par("ZRC.1", "255:255", 1, 2, 3, 5);
    // "ZRC.1" and its end take bytes 0 to 5, so the noise starts right behind the text and leaves
    // the text itself alone.
    std::memset(k.szZRCId + 6, 0x55, 8);  // bytes after the text's end come back cleared
    // The record doubles as the key buffer, and 26 bytes of it are passed as the key. The
    // comparison below covers the same 26.
    EXPECT_EQ(DbGetC("MCPARDEF", 0, &k, 26, nullptr, 0, 55, 0), 0);
    MCPARDEF want = Par("ZRC.1", "255:255", 1, 2, 3, 5);
    EXPECT_EQ(std::memcmp(&k, &want, 26), 0);
    MCPARDEF missing = Par("ZRC.9", "001:002", 1, 2, 3, 4);
    EXPECT_EQ(DbGetC("MCPARDEF", 0, &missing, 26, nullptr, 0, 55, 0), 9);
    // DbOp 59 positions at or above the key, DbOp 6 steps on refreshing the key.
    MCPARDEF scan{};
    std::vector<std::string> seen;
    short st = DbGetC("MCPARDEF", 0, &scan, 26, nullptr, 0, 59, 0);
    while (st == 0) {
        seen.push_back(std::string(scan.szZRCId) + "@" + scan.szSysAdr);
        // The same buffer is passed again: each step goes on from the key that the step before
        // left in it.
        st = DbGetC("MCPARDEF", 0, &scan, 26, nullptr, 0, 6, 0);
    }
    // The order ignores case: by byte value 'Z' (0x5A) would come before 'i' (0x69), yet it's is
    // first.
    EXPECT_EQ(seen, (std::vector<std::string>{"it's@001:001", "ZRC.1@001:002", "ZRC.1@255:255", "ZRC.2@001:002"}));
    EXPECT_EQ(st, 9);
    // The neighbour with a record: the first row beyond the key, then the rest.
    MCPARDEF from = Par("ZRC.1", "001:002", 1, 2, 3, 4), r{};
    // From ZRC.1 at 001:002 the next key has the same id and the higher address 255:255.
    EXPECT_EQ(DbGetC("MCPARDEF", 0, &from, 26, &r, sizeof r, 8, 0), 0);
    EXPECT_EQ(std::string(r.szZRCId) + "@" + r.szSysAdr, "ZRC.1@255:255");
    // A record with an apostrophe is found and deleted; Update changes nothing.
    MCPARDEF a = Par("it's", "001:001", 0, 1, 1, 1);
    ASSERT_EQ(DbGetC("MCPARDEF", 0, &a, 26, &r, sizeof r, 5, 0), 0);
    EXPECT_EQ(std::memcmp(&r, &a, sizeof r), 0);
    a.byReserved[0] = 9;
    // Answers 0 although the reserved byte differs from the stored row, so the status does not
    // tell that anything was written.
    EXPECT_EQ(DbUpdateC("MCPARDEF", 0, &a, sizeof a), 0);
    // Still acts on the row of the exact get above; the update in between does not disturb it.
    EXPECT_EQ(DbDeleteC("MCPARDEF", 0), 0);
    EXPECT_EQ(Rows("SELECT szZRCId FROM MCPARDEF ORDER BY 1"),
              (std::vector<std::vector<std::string>>{{"ZRC.1"}, {"ZRC.1"}, {"ZRC.2"}}));
    // DbOp 13 starts from the highest key, here the ZRC.2 row.
    EXPECT_EQ(DbRelGetC("MCPARDEF", 0, &r, sizeof r, 13, 0), 0);
    EXPECT_EQ(std::string(r.szZRCId) + "@" + r.szSysAdr, "ZRC.2@001:002");
}

}  // namespace
