// The delay list served through the record exports in server mode 0,
// against the real server.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AlarmTableTest.h"
#include "DELAYLST.h"

using namespace alarmtest;

namespace {

DELAYLST Make(const char* net, uint8_t delay) {
    DELAYLST r{};
    Put(r.szNetWork, net);
    r.byDelay = delay;
    return r;
}

class DelayLst : public RecordTableTest {
protected:
    std::vector<const char*> RecordNames() const override { return {"DELAYLST"}; }
    std::vector<const char*> SqlTables() const override { return {"delaylist"}; }
    void Fill() {
        for (DELAYLST r : {Make("002", 5), Make("010", 15), Make("001", 1)}) ASSERT_EQ(DbInsertC("DELAYLST", 0, &r, 5), 0);
    }
};

TEST_F(DelayLst, ReadsSavesAndDeletes) {
    Fill();
    // The editor reads all networks: first then next, from the highest number down.
    DELAYLST r{};
    std::string seen;
    for (short st = DbRelGetC("DELAYLST", 0, &r, 5, 12, 0); st == 0; st = DbRelGetC("DELAYLST", 0, &r, 5, 6, 0)) {
        seen += std::string(r.szNetWork) + "=" + std::to_string(r.byDelay) + " ";
    }
    EXPECT_EQ(seen, "010=15 002=5 001=1 ");
    // The receiver's get-equal; an absent network copies nothing.
    char key[5] = "002";
    ASSERT_EQ(DbGetC("DELAYLST", 0, key, 4, &r, 5, 5, 0), 0);
    EXPECT_EQ(r.byDelay, 5);
    Marked<DELAYLST> untouched;
    char absent[5] = "099";
    EXPECT_EQ(DbGetC("DELAYLST", 0, absent, 4, untouched.bytes, 5, 5, 0), 9);
    EXPECT_EQ(untouched.bytes[0], 0xEE);
    // Next without a record length answers 1.
    ASSERT_EQ(DbRelGetC("DELAYLST", 0, &r, 5, 12, 0), 0);
    EXPECT_EQ(DbRelGetC("DELAYLST", 0, &r, 5, 6, 0), 0);
    EXPECT_EQ(DbRelGetC("DELAYLST", 0, &r, 0, 6, 0), 1);

    DELAYLST changed = Make("002", 30);
    EXPECT_EQ(DbUpdateC("DELAYLST", 0, &changed, 5), 0);
    EXPECT_EQ(Rows("SELECT byDelay FROM delaylist WHERE szNetWork = '002'")[0][0], "30");
    EXPECT_EQ(DbUpdateC("DELAYLST", 1, &changed, 5), 1);  // no condition: nothing changes
    DELAYLST absentRow = Make("099", 1);
    EXPECT_EQ(DbUpdateC("DELAYLST", 0, &absentRow, 5), 9);
    // A network is there once.
    EXPECT_NE(DbInsertC("DELAYLST", 0, &changed, 5), 0);
    // Delete after a get-equal removes that network.
    ASSERT_EQ(DbGetC("DELAYLST", 0, key, 4, &r, 5, 5, 0), 0);
    ASSERT_EQ(DbDeleteC("DELAYLST", 0), 0);
    EXPECT_EQ(Count("delaylist"), 2);
    EXPECT_EQ(DbDeleteC("DELAYLST", 1), 1);
    // A hostile key text stays a value.
    char hostile[5] = "'or";
    EXPECT_EQ(DbGetC("DELAYLST", 0, hostile, 4, &r, 5, 5, 0), 9);
    EXPECT_EQ(LastSelect(), "SELECT * FROM DELAYLIST where szNetWork = '\\'or'");
    ASSERT_EQ(DbGetC("DELAYLST", 0, key, 4, &r, 5, 9, 0), 0);
    EXPECT_EQ(LastSelect(), "SELECT * FROM DELAYLIST where szNetWork >= '002' ORDER BY szNetWork DESC");
}

}  // namespace
