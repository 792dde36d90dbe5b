// The private database server stopped for 30 seconds while a thousand alarms
// arrive: every alarm is kept and stored once the server is back, each
// exactly once and in the order it came.
#include <cstdio>
#include <cstdlib>

#include "ReceiverFixture.h"

namespace {

using artest::Alarm;
using artest::Schedule;
using artest::WaitFor;

int Db(const char* what) { return zrtest::test_server_command(what, ZRM_TEST_DEFAULT_DB_INI); }

class Outage : public artest::Receiver {
protected:
    void TearDown() override {
        // Whatever happened, the server runs again for the suites after this one.
        Db("start");
        db().connect(server());
        Receiver::TearDown();
    }
};

TEST_F(Outage, AThousandAlarmsDuringThirtySecondsWithoutTheDatabaseAreAllStoredOnceInOrder) {
    ARUTEDEF s = Schedule();
    s.bLocalZRA = 1;
    AddSchedule(s);
    Start();
    ASSERT_EQ(Db("stop"), 0);
    const DWORD start = GetTickCount();
    for (int i = 0; i < 1000; ++i) {
        char text[31];
        std::snprintf(text, sizeof text, "Outage %04d", i);
        Post(Alarm(7, static_cast<uint8_t>(i % 100 + 1), static_cast<uint8_t>(i % 7), 1, 2, "2026-12-24 09:00:00", text));
        // 1000 alarms spread over the 30 seconds.
        if (i % 34 == 33) artest::WaitFor([&] { return GetTickCount() - start >= static_cast<DWORD>((i + 1) * 30); });
    }
    artest::WaitFor([&] { return GetTickCount() - start >= 30000; }, 35000);
    EXPECT_EQ(Ar().pending.size(), 1000u);
    ASSERT_EQ(Db("start"), 0);
    ASSERT_TRUE(db().connect(server())) << db().error();
    ASSERT_TRUE(WaitFor([&] { return Ar().pending.empty(); }, 120000)) << Ar().pending.size();
    auto rows = db().rows("SELECT szAlarmTxt FROM ALARLIST");
    ASSERT_EQ(rows.size(), 1000u);
    for (int i = 0; i < 1000; ++i) {
        char text[31];
        std::snprintf(text, sizeof text, "Outage %04d", i);
        ASSERT_EQ(rows[i][0], text) << "row " << i;
    }
    EXPECT_EQ(Count("ARUTEBUF", "iARouteGroup = 1"), 1000);
    EXPECT_EQ(Count("(SELECT szAlarmTxt FROM ARUTEBUF GROUP BY szAlarmTxt HAVING COUNT(*) > 1) AS twice"), 0);
    EXPECT_EQ(Ar().unaccepted, 1000);
}

}  // namespace
