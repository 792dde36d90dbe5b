// Makes the test server fail one chosen statement of a running program.
//
// The program under test may be this test process (its table classes, its
// direct SQL access) or a program started by the test: the fixture acts at the
// server, on whatever connection sends the chosen statement, through the
// program's own road.
//
//   zrtest::DbFault fault(server());
//   ASSERT_TRUE(fault.arm({"SELECT%FROM `log_5`%", "log_5", zrtest::DbFault::Kill::Query})) << fault.error();
//   ... run the job ...
//   ASSERT_TRUE(fault.wait_fired(std::chrono::seconds(30))) << fault.error();
//   EXPECT_THAT(fault.killed_statement(), ...);
//
// With a table, arm() takes a write lock on it (LOCK TABLES ... WRITE) on a
// connection of its own, so the chosen statement waits at the server until a
// watcher sees it in the process list and kills it; no quick statement can
// slip by. The lock is released right after the kill, so the program's later
// statements run. Without a table the watcher looks for the statement while
// it runs (a reading that takes long enough, a forward-only result whose rows
// the program fetches slowly).
//
// With a table, every other statement that comes to it meanwhile is let
// through alone (the lock is taken again behind it, in the same round trip),
// and so are the first `pass` statements of the chosen kind: the chosen
// statement can be the third read of a log in a job that reads the table
// all along. A statement let through inside a transaction holds the table
// until the transaction ends, so pick a table that the transaction has not
// read yet. The next statement of the same connection, sent the moment the
// one let through is answered, can get by before the lock is back under
// load: the chosen statement should be the first of its connection on the
// table since another statement was let through (its first read there, or
// one after statements elsewhere). Only statements on the suite's database (the server's
// `database`) are looked at, so tests side by side never meet.
//
// Kill::Query ends the statement with "Query execution was interrupted"
// (the connection stays); Kill::Connection ends its connection, so the
// program's next statement connects again; Kill::Hold keeps the statement
// waiting until release() (for instance while the test stops the server).
//
// kill_connection() ends a connection whose id the test knows (a program's
// idle connection between two statements, read with SELECT CONNECTION_ID()
// through the program's own road) and waits until the server has let it go.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "zrtest/db_fixture.h"

namespace zrtest {

class DbFault {
public:
    enum class Kill { Query, Connection, Hold };
    struct Target {
        // A LIKE pattern of the statement's text as the process list shows it.
        std::string statement;
        // The table to hold locked meanwhile ("name" or "db.name"); empty: none.
        std::string table;
        Kill kill = Kill::Query;
        int pass = 0;
    };

    explicit DbFault(const DbServer& server);
    // Stops watching and releases the lock.
    ~DbFault();
    DbFault(const DbFault&) = delete;
    DbFault& operator=(const DbFault&) = delete;

    // Starts watching for one statement; false with error() when the
    // connections or the lock could not be had. One target at a time.
    bool arm(const Target& target);
    // Waits until the chosen statement was killed (or, with Kill::Hold, is
    // held); false at the deadline, with error() saying what was seen.
    bool wait_fired(std::chrono::milliseconds deadline);
    bool fired() const { return fired_; }
    // The text of the statement killed or held, and its connection's id.
    std::string killed_statement() const;
    std::string killed_connection() const;
    // Lets a held statement go on (and ends a watch that has not fired).
    void release();
    const std::string& error() const { return error_; }

    // Kills the connection with this id and waits (deadline) until it is
    // gone from the process list; false with error() otherwise.
    bool kill_connection(const std::string& id, std::chrono::milliseconds deadline = std::chrono::seconds(20));

private:
    void watch();
    std::string match_sql() const;
    std::string lock_sql() const;
    bool lock_again();
    void unlock();

    DbServer server_;
    Target target_;
    DbClient killer_;
    st_mysql* locker_ = nullptr;  // multi-statement: unlock and lock again at once
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> fired_{false};
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string statement_, connection_;
    std::string error_;
    std::string locker_id_, killer_id_;
    bool locked_ = false;
};

}  // namespace zrtest
