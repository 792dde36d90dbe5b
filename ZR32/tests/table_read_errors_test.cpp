// A read that the server fails to carry out is a failure to the caller,
// never an empty result: the table classes against the real server, each
// read held up by a table lock and killed in the server while it waits.
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ALARLIST.h"
#include "TableFixture.h"

namespace {

// Proves that a read killed in the server comes back as an error rather than as "no row". The test
// makes empty tables and runs each listed read three times: freely, then through Interrupted, then
// freely again. Interrupted lets one connection hold a write lock while a second, polled from a
// helper thread, finds the blocked SELECT and kills it. NoRow separates the two statuses that mean
// an empty answer from real failures.
bool NoRow(short status) { return status == DbStatusNoRow || status == DbStatusNoFurtherRow; }

class ReadErrors : public zrtest::TableTest {
protected:
    // Runs a read while another connection write-locks the table, and has
    // the server kill the read's statement once it waits for the lock.
    short Interrupted(const std::string& table, const std::function<short()>& read) {
        // Two connections, because the locker must keep its session, and with it the lock, while
        // the killer queries from the other thread.
        zrtest::DbClient locker, killer;
        EXPECT_TRUE(locker.connect(server()) && killer.connect(server())) << locker.error() << killer.error();
        EXPECT_TRUE(locker.exec("LOCK TABLES " + table + " WRITE")) << locker.error();
        std::atomic<bool> killed{false};
        std::thread watch([&] {
            // The deadline ends the thread even if the read never waits for the lock; otherwise
            // the join below would hang.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!killed && std::chrono::steady_clock::now() < until) {
                // The killer's own query also starts with SELECT and contains the table name, so
                // the lock state is what keeps it from picking itself.
                auto rows = killer.rows("SELECT ID FROM information_schema.PROCESSLIST WHERE INFO LIKE 'SELECT%' "
                                        "AND INFO LIKE '%" + table + "%' AND STATE LIKE '%lock%' AND DB = '" + database() + "'");
                // KILL QUERY ends the statement but leaves its connection open, so the same
                // connection can serve the next read. A failed kill is tried again after 20 ms.
                if (!rows.empty() && killer.exec("KILL QUERY " + rows[0][0])) killed = true;
                else std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        const short status = read();
        watch.join();
        EXPECT_TRUE(killed) << "the read of " << table << " waiting for the lock";
        EXPECT_TRUE(locker.exec("UNLOCK TABLES")) << locker.error();
        return status;
    }
    static short FirstRow(const char* table) {
        std::vector<char> key(512), record(16384);
        // Both buffer sizes must fit in a short: 16384 is below the limit of 32767.
        return DbGetC(table, 0, key.data(), static_cast<short>(key.size()), record.data(),
                      static_cast<short>(record.size()), DbOpGetGreaterOrEqual, 0);
    }
    static short ByTail(const char* table, int mode, const char* tail) {
        DbExRequest req{};
        req.iSqlMode = mode;
        std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "%s", tail);
        std::vector<char> key(512), record(16384);
        return DbGetCEx(table, 0, key.data(), static_cast<short>(key.size()), record.data(),
                        static_cast<short>(record.size()), DbOpGetEqual, 0, &req);
    }
};

TEST_F(ReadErrors, AReadTheServerKillsFailsAndTheNextFindsNoRow) {
    SetUpTables({"VNETCNF", "ZRTAPPL", "BRUGER", "NETCNF", "ZRCDES", "ARUTEBUF", "ALARLIST", "SYSTALAR", "ZRLOGDEF",
                 "ZR2LOGDF", "AUTOLOGD"});
    struct Case {
        const char* table;
        std::function<short()> read;
        const char* what;
    };
    const std::vector<Case> cases = {
        {"VNETCNF", [] { return FirstRow("VNETCNF"); }, "key read"},
        {"VNETCNF", [] { return ByTail("VNETCNF", 1, "where vn_MsgType = 37"); }, "caller's condition"},
        {"ZRTAPPL", [] { return FirstRow("ZRTAPPL"); }, "key read"},
        {"BRUGER", [] { return FirstRow("BRUGER"); }, "key read"},
        {"NETCNF", [] { return FirstRow("NETCNF"); }, "key read"},
        {"ZRCDES", [] { return FirstRow("ZRCDES"); }, "key read"},
        {"ARUTEBUF", [] { return FirstRow("ARUTEBUF"); }, "key read"},
        {"ALARLIST", [] { return FirstRow("ALARLIST"); }, "key read"},
        {"ALARLIST", [] { return ByTail("ALARLIST", AlarListExTail, "where szFill = '31' and byAlarmStat = 1"); },
         "caller's condition"},
        {"SYSTALAR", [] { return FirstRow("SYSTALAR"); }, "key read"},
        {"ZRLOGDEF", [] { return FirstRow("ZRLOGDEF"); }, "key read"},
        {"ZR2LOGDF", [] { return FirstRow("ZR2LOGDF"); }, "key read"},
        {"AUTOLOGD", [] { return ByTail("AUTOLOGD", 1, "where byLogType = 0"); }, "caller's condition"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.what);
        // The baseline: without a lock the read answers no row, so a different status below comes
        // from the kill.
        EXPECT_TRUE(NoRow(c.read())) << "an empty table";
        const short status = Interrupted(c.table, c.read);
        // Needed beside the next check, since a status of 0 is not a no-row status and would pass
        // there.
        EXPECT_NE(status, 0);
        EXPECT_FALSE(NoRow(status)) << "answered " << status << " for a read the server killed";
        // The killed read must leave no error behind for the one after it.
        EXPECT_TRUE(NoRow(c.read())) << "read again";
    }
}

}  // namespace
