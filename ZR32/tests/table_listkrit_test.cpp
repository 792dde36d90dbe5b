// The list criteria served through the record exports in server mode 0,
// against the real server.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AlarmTableTest.h"
#include "LISTKRIT.h"

using namespace alarmtest;

namespace {

// The full record length. Calls that pass 0 instead of it test how the exports answer when the
// record has no room.
constexpr short kLen = sizeof(LISTKRIT);

// Starts from a zeroed record, so bytes that no text reaches are zero and whole records can be
// compared with memcmp.
LISTKRIT Make(const std::string& name, const std::string& text = "low pressure") {
    LISTKRIT r{};
    Put(r.Navn, name);
    Put(r.Titel, "title of " + name);
    PutTime(r.dtFraTid, "2024-01-01 00:00:00");
    PutTime(r.dtTilTid, "2024-12-31 23:59:59");
    // The -1 is deliberate: a flag turned into 0 or 1 on its way through the table would fail the
    // memcmp after the read.
    r.bUseSysAdr = 1, r.bUseIDKodeNet = 0, r.bUseIDKodeBus = -1;
    Put(r.szDomAdr, "01"), Put(r.szSubAdr, "002"), Put(r.szNetAdr, "003"), Put(r.szBusAdr, "0004");
    Put(r.IdKodeNet, "NET"), Put(r.IdKodeBus, "BUS");
    r.bKvtAlarmer = 1, r.bUkvtAlarmer = 1, r.bActiveAlarms = 0, r.nPeriodType = 3, r.bUseAlarmText = 1;
    r.bUseCustomText = 0;
    Put(r.szAlarmText, text), Put(r.szCustomText, text);
    r.nSuppressedAlarms = 2;
    Put(r.Fill, text);
    return r;
}

class ListKrit : public RecordTableTest {
protected:
    std::vector<const char*> RecordNames() const override { return {"LISTKRIT"}; }
    std::vector<const char*> SqlTables() const override { return {"LISTKRIT"}; }
};

TEST_F(ListKrit, SavesReadsListsAndDeletes) {
    // The names go in unsorted, so the sorted list expected further down has to come from the read
    // and not from the order of insertion.
    for (const char* name : {"beta", "alpha", "gamma", "Alpha"}) {
        LISTKRIT r = Make(name);
        ASSERT_EQ(DbInsertC("LISTKRIT", 0, &r, kLen), 0);  // names differing in case are two sets
    }
    // The save tests for the name with a get without a record.
    char absent[17] = "delta";
    LISTKRIT r{};
    // The length decides the answer, not the pointer: the same absent name gives 4 with length 0
    // and 9 with the full length.
    EXPECT_EQ(DbGetC("LISTKRIT", 0, absent, 17, &r, 0, 5, 0), 4);
    EXPECT_EQ(DbGetC("LISTKRIT", 0, absent, 17, &r, kLen, 5, 0), 9);
    char beta[17] = "beta";
    EXPECT_EQ(DbGetC("LISTKRIT", 0, beta, 17, nullptr, 0, 5, 0), 0);
    // At or after the key: the alphabetically last name first.
    ASSERT_EQ(DbGetC("LISTKRIT", 0, beta, 17, &r, kLen, 9, 0), 0);
    // Of the four names, beta and gamma are at or above the key, and the read starts from the far
    // end.
    EXPECT_STREQ(r.Navn, "gamma");
    // The list: first, then next.
    std::string seen;
    for (short st = DbRelGetC("LISTKRIT", 0, &r, kLen, 12, 0); st == 0; st = DbRelGetC("LISTKRIT", 0, &r, kLen, 6, 0)) {
        seen += std::string(r.Navn) + " ";
    }
    // The order is by byte value: 'A' is 0x41 and 'a' is 0x61, so Alpha comes before alpha.
    EXPECT_EQ(seen, "Alpha alpha beta gamma ");
    EXPECT_EQ(DbRelGetC("LISTKRIT", 0, &r, kLen, 12, 0), 0);
    EXPECT_EQ(DbRelGetC("LISTKRIT", 0, &r, 0, 6, 0), 1);
    // Saving an existing name updates it.
    LISTKRIT changed = Make("beta", "new text");
    ASSERT_EQ(DbUpdateC("LISTKRIT", 0, &changed, kLen), 0);
    ASSERT_EQ(DbGetC("LISTKRIT", 0, beta, 17, &r, kLen, 5, 0), 0);
    // Covers the whole record, so a field that the update left at its old value shows up here.
    EXPECT_EQ(std::memcmp(&r, &changed, kLen), 0);
    EXPECT_EQ(DbUpdateC("LISTKRIT", 2, &changed, kLen), 1);
    // Delete after a get-equal.
    ASSERT_EQ(DbDeleteC("LISTKRIT", 0), 0);
    // The delete takes no key. It removed beta, the row of the last exact get, which leaves three
    // of the four.
    EXPECT_EQ(Count("LISTKRIT"), 3);
    EXPECT_EQ(Count("LISTKRIT", "WHERE Navn = 'beta'"), 0);
}

TEST_F(ListKrit, HostileTextsRoundTrip) {
    for (const std::string& text : HostileTexts()) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(db().exec("DELETE FROM LISTKRIT"));
        LISTKRIT in = Make(text, text);
        // Make puts "title of " in front of the name, so the title is set again to begin with the
        // raw text.
        Put(in.Titel, text), Put(in.IdKodeNet, text), Put(in.IdKodeBus, text);
        // The insert gets a copy, so whatever it might do to the caller's record cannot change the
        // expected one.
        LISTKRIT sent = in;
        ASSERT_EQ(DbInsertC("LISTKRIT", 0, &sent, kLen), 0);
        Marked<LISTKRIT> out;
        ASSERT_EQ(DbGetC("LISTKRIT", 0, in.Navn, 17, out.bytes, kLen, 5, 0), 0);
        EXPECT_EQ(std::memcmp(out.bytes, &in, kLen), 0);
        // The text is also the name, so the update and the delete must find the row by it as well.
        ASSERT_EQ(DbUpdateC("LISTKRIT", 0, &sent, kLen), 0);
        ASSERT_EQ(DbDeleteC("LISTKRIT", 0), 0);
        EXPECT_EQ(Count("LISTKRIT"), 0);
    }
}

}  // namespace
