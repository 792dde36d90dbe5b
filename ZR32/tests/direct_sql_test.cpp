// Statements of the caller's own on two connections, the export file, table
// names and the answer to lock waits, against the real server.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "MySQLDirect.h"
#include "SqlText.h"
#include "zrtest/db_fixture.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

class Direct : public zrtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        for (const char* sql : {"DROP TABLE IF EXISTS dtest", "DROP TABLE IF EXISTS dtest2",
                                "DROP TABLE IF EXISTS dlock",
                                "CREATE TABLE dtest (id INT NOT NULL PRIMARY KEY, txt VARBINARY(40) NULL, f DOUBLE)",
                                "CREATE TABLE dlock (id INT NOT NULL PRIMARY KEY, v INT) ENGINE=InnoDB",
                                "INSERT INTO dlock VALUES (1, 0)"}) {
            ASSERT_TRUE(db().exec(sql)) << db().error();
        }
    }

    // Every row of connection 0's current result, NULL as "<null>".
    static Rows Walk(CMySQLDirect& d) {
        Rows out;
        const int n = d.GetColumnCount();
        while (zrsql::Row row = d.FetchRow()) {
            const unsigned long* len = d.GetRowLengths();
            std::vector<std::string> r;
            for (int c = 0; c < n; ++c) r.push_back(row[c] ? std::string(row[c], len[c]) : "<null>");
            out.push_back(r);
        }
        return out;
    }
};

TEST_F(Direct, ResultsOfBothConnectionsAndTheirEnds) {
    CMySQLDirect d;
    ASSERT_TRUE(db().exec("INSERT INTO dtest VALUES (1,'a',1.5),(2,'b',2.5),(3,'c',3.5)"));

    // No rows: status 0, count 0, no row at once.
    EXPECT_EQ(d.Execute("SELECT * FROM dtest WHERE id > 99", 0), 0);
    EXPECT_EQ(d.GetRowCount(), 0);
    EXPECT_EQ(d.FetchRow(), nullptr);

    // Walking connection 0 while connection 1 runs statements of its own.
    ASSERT_EQ(d.Execute("SELECT id, txt FROM dtest ORDER BY id", 0), 0);
    EXPECT_EQ(d.GetRowCount(), 3);
    EXPECT_EQ(d.GetColumnCount(), 2);
    ASSERT_NE(d.FetchRow(), nullptr);
    ASSERT_EQ(d.Execute2("SELECT COUNT(*) FROM dtest", 0), 0);
    zrsql::Row c = d.FetchRow2();
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c[0], "3");
    ASSERT_EQ(d.Execute2("UPDATE dtest SET txt='z' WHERE id=3", 0), 0);
    EXPECT_EQ(Walk(d), (Rows{{"2", "b"}, {"3", "c"}}));  // the rows read before the update
    EXPECT_EQ(d.GetRowCount(), 0);                       // the walk's end frees the result
    EXPECT_EQ(d.FetchRow(), nullptr);

    // Keep 0 frees the earlier rows: only the new result is read.
    ASSERT_EQ(d.Execute("SELECT id FROM dtest", 0), 0);
    ASSERT_EQ(d.Execute("SELECT id FROM dtest WHERE id = 2", 0), 0);
    EXPECT_EQ(Walk(d), (Rows{{"2"}}));

    // A syntax error answers 4 and leaves nothing to fetch.
    EXPECT_EQ(d.Execute("SELEKT nothing", 0), 4);
    EXPECT_EQ(d.FetchRow(), nullptr);

    EXPECT_EQ(d.CreateTableLike("dtest", "dtest2", "", 2), -1);
    EXPECT_EQ(db().rows("SHOW TABLES LIKE 'dtest2'").size(), 0u);
}

TEST_F(Direct, TableStatementsQuoteNamesAndRefuseOthers) {
    CMySQLDirect d;
    EXPECT_EQ(d.CreateTableLike("dtest", "dtest2", "", 1), 0);
    EXPECT_EQ(d.CreateTableLike("dtest", "dtest2", "", 1), 0);  // already there: nothing happens
    EXPECT_EQ(d.RenameTable("dtest2", "dtest3"), 0);
    EXPECT_EQ(db().rows("SHOW TABLES LIKE 'dtest3'").size(), 1u);
    EXPECT_EQ(d.DropTable("dtest3"), 0);
    EXPECT_EQ(db().rows("SHOW TABLES LIKE 'dtest3'").size(), 0u);
    EXPECT_EQ(d.DropTable("dtest3"), 4);  // the server's refusal
    EXPECT_EQ(d.CreateTableLike("", "", "CREATE TABLE IF NOT EXISTS dtest4 (a INT)", 0), 0);
    EXPECT_EQ(db().rows("SHOW TABLES LIKE 'dtest4'").size(), 1u);

    const std::string db_dot = database() + ".dtest4";
    struct {
        std::string name;
        std::string identifier;
    } cases[] = {
        {"ZRLOG_001", "`ZRLOG_001`"},
        {db_dot, "`" + database() + "`.`dtest4`"},
        {"", ""},
        {"a`b", ""},
        {"a'b", ""},
        {"dtest; DROP TABLE dlock", ""},
        {"a.b.c", ""},
        {std::string(65, 'x'), ""},
        {"na\xEFve", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CMySQLDirect::TableIdentifier(c.name), c.identifier) << c.name;

    EXPECT_EQ(d.DropTable("dtest; DROP TABLE dlock"), 4);
    EXPECT_EQ(d.RenameTable("dlock", "x`; DROP TABLE dtest; `"), 4);
    EXPECT_EQ(d.CreateTableLike("dlock", "q'", "", 1), 4);
    EXPECT_EQ(db().rows("SHOW TABLES LIKE 'dlock'").size(), 1u);
    EXPECT_EQ(db().rows("SHOW TABLES LIKE 'dtest'").size(), 1u);
    EXPECT_EQ(d.DropTable(db_dot), 0);
}

// The file as the server's INTO OUTFILE writes it, read back field by field.
Rows ReadExport(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Rows out;
    std::vector<std::string> row;
    std::string field;
    bool null = false;
    for (size_t i = 0; i < all.size(); ++i) {
        char ch = all[i];
        if (ch == '\\' && i + 1 < all.size()) {
            char e = all[++i];
            if (e == 'N') null = true;
            else if (e == '0') field += '\0';
            else field += e;
        } else if (ch == '\t' || ch == '\n') {
            row.push_back(null ? "<null>" : field);
            field.clear();
            null = false;
            if (ch == '\n') {
                out.push_back(row);
                row.clear();
            }
        } else {
            field += ch;
        }
    }
    return out;
}

TEST_F(Direct, ExportWritesTheServersFileFormFromTheClient) {
    CMySQLDirect d;
    ASSERT_TRUE(db().exec("INSERT INTO dtest VALUES (1,'tab\\there',1.25),(2,'line\\nbreak\\\\back',-2),"
                          "(3,NULL,0),(4,'nul\\0byte \\'q\\' \xE9\xFF',1e30),(5,'',NULL)"));
    const std::string file = session().root() + "/export's dir";
    ASSERT_EQ(::mkdir(file.c_str(), 0700), 0);
    const std::string path = file + "/dtest.txt";
    ASSERT_EQ(d.ExportTable("dtest", path), 0);

    ASSERT_EQ(d.Execute("SELECT * FROM dtest", 0), 0);
    const Rows fetched = Walk(d);
    ASSERT_EQ(fetched.size(), 5u);
    EXPECT_EQ(ReadExport(path), fetched);
    EXPECT_EQ(fetched[3][1], std::string("nul\0byte 'q' \xE9\xFF", 15));

    // The server reads the file back into the same rows.
    ASSERT_EQ(d.CreateTableLike("dtest", "dtest2", "", 1), 0);
    ASSERT_EQ(d.Execute("LOAD DATA LOCAL INFILE " + zrsql::QuoteText(path) + " INTO TABLE dtest2", 0), 0);
    ASSERT_EQ(d.Execute("SELECT * FROM dtest2", 0), 0);
    EXPECT_EQ(Walk(d), fetched);

    // The file of the first export stays; nothing is written over it.
    EXPECT_EQ(d.ExportTable("dtest", path), 4);
    EXPECT_EQ(ReadExport(path), fetched);
    EXPECT_EQ(d.ExportTable("dtest`x", file + "/other.txt"), 4);
    EXPECT_NE(::access((file + "/other.txt").c_str(), F_OK), 0);
}

// A failed connect answers the connection status, which it leaves at 0:
// the failure shows when a statement cannot be sent.
TEST_F(Direct, FailedConnectShowsAtTheFirstStatement) {
    zrtest::DbServer bad = server();
    bad.port = 1;  // nothing listens there
    zrtest::write_database_ini(program_file("DATABASE.INI"), bad);
    CMySQLDirect d;
    EXPECT_EQ(d.Connect(0), 0);
    EXPECT_EQ(d.Connect(1), 0);
    // Not sent (no connection) on either connection.
    EXPECT_EQ(d.Execute("SELECT 1", 0), 4);
    EXPECT_EQ(d.Execute2("SELECT 1", 0), 4);
    EXPECT_EQ(d.FetchRow(), nullptr);
    EXPECT_EQ(d.CreateTableLike("a", "b", "", 1), 4);
}

// Another client holds a row lock; our statement meets the lock-wait
// time-out. The other client's connection is never killed.
class LockWait : public Direct {
protected:
    void SetUp() override {
        Direct::SetUp();
        ASSERT_TRUE(holder.connect(server())) << holder.error();
        auto id = holder.rows("SELECT CONNECTION_ID()");
        ASSERT_FALSE(id.empty());
        holder_id = id[0][0];
        ASSERT_TRUE(holder.exec("BEGIN"));
        ASSERT_TRUE(holder.exec("UPDATE dlock SET v = 1 WHERE id = 1"));
    }
    bool HolderAlive() {
        bool listed = false;
        for (const auto& r : db().rows("SHOW FULL PROCESSLIST")) listed = listed || r[0] == holder_id;
        return listed && !holder.rows("SELECT 1").empty();
    }
    // Counts the tries of one statement as the server shows them: each time
    // it comes up in the process list of this database after being absent.
    // The server's own lock-wait counter is the whole server's, which the
    // tests running beside this one add to.
    class Tries {
    public:
        explicit Tries(const std::string& statement) {
            watcher_ = std::thread([this, statement] {
                zrtest::DbClient c;
                if (!c.connect(server())) {
                    ready_ = true;
                    return;
                }
                const std::string q = "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = DATABASE() "
                                      "AND INFO = '" + statement + "'";
                bool running = false;
                while (!stop_) {
                    auto r = c.rows(q);
                    const bool now = !r.empty() && r[0][0] != "0";
                    if (now && !running) ++count_;
                    running = now;
                    ready_ = true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            });
            // Watching before the statement is sent.
            for (int i = 0; i < 6000 && !ready_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!ready_) ADD_FAILURE() << "the process-list watcher did not start within 30 s";
        }
        ~Tries() { stop(); }
        int stop() {
            stop_ = true;
            if (watcher_.joinable()) watcher_.join();
            return count_;
        }
        int count() const { return count_; }

    private:
        std::atomic<bool> stop_{false}, ready_{false};
        std::atomic<int> count_{0};
        std::thread watcher_;
    };
    zrtest::DbClient holder;
    std::string holder_id;
};

TEST_F(LockWait, GivesUpAfterTheSetNumberOfTriesWithoutKilling) {
    // A pause between the tries long enough for the watcher to see each.
    std::ofstream(program_file("DATABASE.INI"), std::ios::app) << "LockWaitTries=2\r\nLockWaitBackoffMs=1000\r\n";
    CMySQLDirect d;
    EXPECT_EQ(d.LockWaitTries(), 2);
    ASSERT_EQ(d.Execute("SET SESSION innodb_lock_wait_timeout = 1", 0), 0);
    Tries tries("UPDATE dlock SET v = 2 WHERE id = 1");
    EXPECT_EQ(d.Execute("UPDATE dlock SET v = 2 WHERE id = 1", 0), 4);
    EXPECT_EQ(tries.stop(), 2);  // one wait per try
    EXPECT_TRUE(HolderAlive());
    ASSERT_TRUE(holder.exec("COMMIT"));
    EXPECT_EQ(db().rows("SELECT v FROM dlock")[0][0], "1");
}

TEST_F(LockWait, RecoversWhenTheLockIsReleased) {
    std::ofstream(program_file("DATABASE.INI"), std::ios::app) << "LockWaitTries=5\r\nLockWaitBackoffMs=500\r\n";
    CMySQLDirect d;
    ASSERT_EQ(d.Execute("SET SESSION innodb_lock_wait_timeout = 1", 0), 0);
    Tries tries("UPDATE dlock SET v = v + 10 WHERE id = 1");
    // The lock is let go once the statement has met it and come again.
    std::thread release([&] {
        for (int i = 0; i < 6000 && tries.count() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (tries.count() < 2) ADD_FAILURE() << "the statement did not come a second time within 60 s";
        holder.exec("COMMIT");
    });
    const short rc = d.Execute("UPDATE dlock SET v = v + 10 WHERE id = 1", 0);
    release.join();
    EXPECT_EQ(rc, 0);
    EXPECT_GE(tries.stop(), 2) << "met the lock, then got through";
    EXPECT_EQ(db().rows("SELECT v FROM dlock")[0][0], "11");
    EXPECT_TRUE(HolderAlive());
}

}  // namespace
