// The table base class and the dispatcher against the real server, through
// a small table class of the tests.
#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <mysql.h>

#include <gtest/gtest.h>

#include "TestTable.h"
#include "ZR32Internal.h"
#include "zrplatform/msgbox.h"
#include "zrtest/db_fixture.h"

namespace {

ZTEST Row(const char* key, int32_t value, const char* text, const char* when = "2012-03-04 05:06:07") {
    ZTEST r{};
    std::strncpy(r.szKey, key, sizeof r.szKey - 1);
    r.lValue = value;
    std::strncpy(r.szText, text, sizeof r.szText - 1);
    CMySQLDataBase::SplitDateTime(when, r.szWhen);
    return r;
}

class BaseDb : public zrtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        ASSERT_TRUE(db().exec("DROP TABLE IF EXISTS ztest"));
        ASSERT_TRUE(db().exec(CTestTable::kCreate)) << db().error();
        t_ = static_cast<CTestTable*>(CTestTable::GetInstance());
        t_->Open();
    }
    void TearDown() override {
        while (CTestTable::Existing()) CTestTable::Existing()->Close();
        DbTest::TearDown();
    }
    void Fill() {
        // Keys a..e with values 50, 40, 30, 20, 10: the two keys run opposite ways.
        const char* keys[] = {"a", "b", "c", "d", "e"};
        for (int i = 0; i < 5; ++i) {
            ZTEST r = Row(keys[i], 50 - 10 * i, keys[i]);
            ASSERT_EQ(t_->Insert("ztest", &r), 0);
        }
    }
    CTestTable* t_ = nullptr;
};

TEST_F(BaseDb, KeptResultsPerKeyType) {
    Fill();
    ZTEST r{};
    char key[12] = "b";
    ASSERT_EQ(t_->Get("ztest", 0, key, &r, sizeof r, 9), 0);  // b.. under key 0
    EXPECT_STREQ(r.szKey, "b");
    int32_t v = 30;
    ASSERT_EQ(t_->Get("ztest", 1, &v, &r, sizeof r, 9), 0);  // 30.. under key 1
    EXPECT_EQ(r.lValue, 30);
    // Each key number goes on in its own result.
    ASSERT_EQ(t_->RelGet("ztest", 0, &r, sizeof r, 6), 0);
    EXPECT_STREQ(r.szKey, "c");
    ASSERT_EQ(t_->RelGet("ztest", 1, &r, sizeof r, 6), 0);
    EXPECT_EQ(r.lValue, 40);
    // Previous reads on forward like next.
    ASSERT_EQ(t_->RelGet("ztest", 0, &r, sizeof r, 7), 0);
    EXPECT_STREQ(r.szKey, "d");
    EXPECT_EQ(t_->GetRowCount(0), 4u);

    // Key type 13 answers the row count, 15 whether the statement ran, 12 keeps nothing.
    EXPECT_EQ(t_->ExecuteSelect("ztest", "SELECT * FROM ztest WHERE lValue > 15", 13), 4);
    EXPECT_EQ(t_->ExecuteSelect("ztest", "SELECT * FROM ztest", 15), 0);
    EXPECT_EQ(t_->ExecuteSelect("ztest", "SELECT * FROM nosuch", 15), 1);
    EXPECT_EQ(t_->ExecuteSelect("ztest", "SELECT * FROM ztest", 12), 0);
    EXPECT_EQ(t_->FetchNextRow(12), nullptr);
    // Other key types run nothing.
    EXPECT_EQ(t_->ExecuteSelect("ztest", "DELETE FROM ztest", 7), 0);
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM ztest").at(0).at(0), "5");
    // The row counted under 13 is kept there and can be walked.
    EXPECT_EQ(t_->ExecuteSelect("ztest", "SELECT szKey FROM ztest ORDER BY szKey", 13), 5);
    DbRow row = t_->FetchFirstRow(13);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row[0], "a");
    // Key 0 still stands where it was.
    ASSERT_EQ(t_->RelGet("ztest", 0, &r, sizeof r, 6), 0);
    EXPECT_STREQ(r.szKey, "e");
}

TEST_F(BaseDb, FetchStatuses) {
    Fill();
    // A SELECT without rows: next sets 1; first leaves the status alone.
    ASSERT_EQ(t_->ExecuteSelect("ztest", "SELECT * FROM ztest WHERE szKey = 'zz'", 2), 0);
    EXPECT_EQ(t_->FetchFirstRow(2), nullptr);
    EXPECT_EQ(t_->GetStatus(), 0);
    EXPECT_EQ(t_->FetchNextRow(2), nullptr);
    EXPECT_EQ(t_->GetStatus(), 1);

    // A walk past the last row: 9, the result is freed, and 9 stays.
    ASSERT_EQ(t_->ExecuteSelect("ztest", "SELECT szKey FROM ztest ORDER BY szKey LIMIT 2", 3), 0);
    ASSERT_NE(t_->FetchNextRow(3), nullptr);
    DbRow second = t_->FetchNextRow(3);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second[0], "b");
    EXPECT_EQ(t_->GetStatus(), 0);
    EXPECT_EQ(t_->FetchNextRow(3), nullptr);
    EXPECT_EQ(t_->GetStatus(), 9);
    EXPECT_EQ(t_->GetRowCount(3), 0u);
    EXPECT_EQ(t_->FetchNextRow(3), nullptr);
    EXPECT_EQ(t_->GetStatus(), 9);

    // First rewinds: the next row after it is the second.
    ASSERT_EQ(t_->ExecuteSelect("ztest", "SELECT szKey FROM ztest ORDER BY szKey", 4), 0);
    t_->FetchNextRow(4);
    t_->FetchNextRow(4);
    t_->FetchNextRow(4);
    EXPECT_STREQ(t_->FetchFirstRow(4)[0], "a");
    EXPECT_STREQ(t_->FetchNextRow(4)[0], "b");
    // A remembered position can be gone back to.
    uint64_t at = t_->GetRowOffset();
    t_->FetchNextRow(4);
    t_->SetRowOffset(at);
    t_->SeekRow();
    EXPECT_STREQ(t_->FetchNextRow(4)[0], "c");
    t_->SetRowOffset(99);  // beyond the rows: the cursor stays
    t_->SeekRow();
    EXPECT_STREQ(t_->FetchNextRow(4)[0], "d");

    // With the suppression flag set the status is left alone and the ended result kept.
    t_->SetFetchSuppression(true);
    EXPECT_STREQ(t_->FetchNextRow(4)[0], "e");
    EXPECT_EQ(t_->FetchNextRow(4), nullptr);
    EXPECT_EQ(t_->GetStatus(), 0);
    EXPECT_EQ(t_->GetRowCount(4), 5u);
    t_->SetFetchSuppression(false);

    // Side-table rows on the second connection, while key 4's result stands.
    ASSERT_EQ(t_->ExecuteChildSelect("ztest", "SELECT lValue FROM ztest WHERE lValue < 25 ORDER BY lValue"), 0);
    EXPECT_STREQ(t_->FetchChildRow()[0], "10");
    EXPECT_STREQ(t_->FetchChildRow()[0], "20");
    EXPECT_EQ(t_->FetchChildRow(), nullptr);
    EXPECT_EQ(t_->FetchChildRow(), nullptr);
    EXPECT_EQ(t_->ExecuteChildSelect("ztest", "SELECT nothing FROM ztest"), 1);
}

TEST_F(BaseDb, EveryGetOpFindsItsRow) {
    Fill();
    struct Case {
        short op;
        const char* key;
        const char* first;  // null: no row
    };
    const Case cases[] = {
        {5, "c", "c"},  {5, "cc", nullptr}, {8, "c", "d"},  {58, "c", "d"},  {9, "c", "c"},  {59, "c", "c"},
        {10, "c", "b"}, {60, "c", "b"},     {11, "c", "c"}, {12, "c", "a"},  {62, "c", "a"}, {13, "c", "e"},
    };
    for (const Case& c : cases) {
        ZTEST r{};
        char key[12] = {};
        std::strcpy(key, c.key);
        short st = t_->Get("ztest", 0, key, &r, sizeof r, c.op);
        if (c.first) {
            EXPECT_EQ(st, 0) << "op " << c.op << ": " << t_->lastSelect;
            EXPECT_STREQ(r.szKey, c.first) << "op " << c.op << ": " << t_->lastSelect;
        } else {
            EXPECT_EQ(st, 9) << "op " << c.op;
        }
    }
    // An op without a comparator builds a statement the server refuses: an error, not "no row".
    char key[12] = "c";
    ZTEST r{};
    EXPECT_EQ(t_->Get("ztest", 0, key, &r, sizeof r, 6), 1);
    EXPECT_EQ(t_->GetStatus(), zrsql::kErrorCode);

    // A full scan: first, then next until the end, each row once.
    std::string seen;
    for (short st = t_->RelGet("ztest", 0, &r, sizeof r, 12); st == 0; st = t_->RelGet("ztest", 0, &r, sizeof r, 6)) {
        seen += r.szKey;
    }
    EXPECT_EQ(seen, "abcde");
    EXPECT_EQ(t_->GetStatus(), 9);
}

TEST_F(BaseDb, WriteStatementsAndTheirStatuses) {
    ZTEST r = Row("k1", 7, "one");
    ASSERT_EQ(t_->Insert("ztest", &r), 0);
    // A duplicate key: the server's error, 17.
    EXPECT_EQ(t_->Insert("ztest", &r), 17);
    r.lValue = 8;
    std::vector<std::string> trace;
    zr32::TraceSink before = zr32::SetTraceSink([&](const std::string& l) { trace.push_back(l); });
    EXPECT_EQ(t_->Update("ztest", 0, &r), 0);
    ZTEST none = Row("nosuch", 1, "x");
    EXPECT_EQ(t_->Update("ztest", 0, &none), 9);
    zr32::SetTraceSink(before);
    EXPECT_NE(std::find(trace.begin(), trace.end(), "\n\n Update Query Failed UPDATE ztest SET lValue = 1, "
                                                     "szText = 'x' WHERE szKey = 'nosuch'\n\n"),
              trace.end());
    EXPECT_EQ(db().rows("SELECT lValue FROM ztest").at(0).at(0), "8");
    // Delete removes the row read under the key number; without one nothing runs.
    EXPECT_EQ(t_->Delete("ztest", 2, 0), 1);
    char key[12] = "k1";
    ASSERT_EQ(t_->Get("ztest", 0, key, &r, sizeof r, 5), 0);
    EXPECT_EQ(t_->Delete("ztest", 0, 0), 0);
    EXPECT_TRUE(db().rows("SELECT * FROM ztest").empty());
    // Last insert id of an auto-increment table.
    ASSERT_TRUE(db().exec("CREATE TABLE autoid (id INT AUTO_INCREMENT PRIMARY KEY, v INT)"));
    ASSERT_EQ(t_->ExecuteInsert("autoid", "INSERT INTO autoid (v) VALUES (1),(2)"), 0);
    ASSERT_EQ(t_->ExecuteInsert("autoid", "INSERT INTO autoid (v) VALUES (3)"), 0);
    EXPECT_EQ(t_->LastInsertId(), 3);
    // Copy and truncate statements.
    ASSERT_TRUE(db().exec("CREATE TABLE autoid_BAK LIKE autoid"));
    EXPECT_EQ(t_->RunCopyStatement("INSERT IGNORE INTO autoid_BAK SELECT * FROM autoid;"), 0);
    EXPECT_EQ(t_->RunTruncateStatement("TRUNCATE TABLE autoid;"), 0);
    EXPECT_EQ(t_->RunTruncateStatement("TRUNCATE TABLE nosuch"), 17);
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM autoid_BAK").at(0).at(0), "3");
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM autoid").at(0).at(0), "0");
    // A failed SELECT is an error, never "no row".
    EXPECT_EQ(t_->ExecuteSelect("ztest", "SELECT * FROM nosuch", 0), 17);
    EXPECT_EQ(t_->ExecuteSelect("ztest", "SELECT * FROM nosuch", 13), 0);
    EXPECT_EQ(t_->GetStatus(), 17);
}

TEST_F(BaseDb, ConnectionSettingsArePinned) {
    ASSERT_EQ(t_->ExecuteSelect("ztest", "SELECT @@session.sql_mode, @@character_set_client, "
                                         "@@character_set_connection, @@character_set_results", 11), 0);
    DbRow row = t_->FetchNextRow(11);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row[0], "NO_ENGINE_SUBSTITUTION");
    for (int i = 1; i < 4; ++i) EXPECT_STREQ(row[i], "latin1");
}

TEST_F(BaseDb, DateTimeLiteralsStoreAndReadBack) {
    ZTEST r = Row("d1", 1, "x", "2012-03-04 05:06:07");
    ASSERT_EQ(t_->Insert("ztest", &r), 0);
    ZTEST z = Row("d2", 2, "x");
    std::memset(z.szWhen, 0, sizeof z.szWhen);  // empty fields: the zero date
    ASSERT_EQ(t_->Insert("ztest", &z), 0);
    EXPECT_EQ(db().rows("SELECT szWhen FROM ztest WHERE szKey='d1'").at(0).at(0), "2012-03-04 05:06:07");
    EXPECT_EQ(db().rows("SELECT szWhen FROM ztest WHERE szKey='d2'").at(0).at(0), "0000-00-00 00:00:00");
    ZTEST back{};
    char key[12] = "d2";
    ASSERT_EQ(t_->Get("ztest", 0, key, &back, sizeof back, 5), 0);
    EXPECT_STREQ(back.szWhen, "0000");
    EXPECT_STREQ(back.szWhen + 17, "00");
}

TEST_F(BaseDb, HostileTextsAreStoredExactly) {
    const std::string texts[] = {
        "it's",
        "');DELETE FROM ztest#",
        "back\\slash\\",
        "twenty-chars-abcdef\\",  // as long as the field allows, ending in a backslash
        std::string("\xe9\x80\xff\x9f'", 5),
        "\"\n\r\x1a",
    };
    int n = 0;
    for (const std::string& text : texts) {
        ++n;
        ZTEST r = Row(("h" + std::to_string(n)).c_str(), n, "");
        std::memcpy(r.szText, text.data(), std::min(text.size(), sizeof r.szText - 1));
        ASSERT_EQ(t_->Insert("ztest", &r), 0) << text;
        ZTEST back{};
        ASSERT_EQ(t_->Get("ztest", 0, r.szKey, &back, sizeof back, 5), 0);
        EXPECT_EQ(std::string(back.szText), text.substr(0, sizeof r.szText - 1));
        // A hostile key finds nothing and changes nothing.
        char key[12] = {};
        std::memcpy(key, text.data(), std::min(text.size(), sizeof key - 1));
        EXPECT_EQ(t_->Get("ztest", 0, key, &back, sizeof back, 5), 9) << text;
        r.lValue = 100;
        EXPECT_EQ(t_->Update("ztest", 0, &r), 0);
    }
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM ztest WHERE lValue = 100").at(0).at(0), std::to_string(n));
    // Hostile keys are stored and found as they are, the longest one included.
    for (const char* k : {"a'b\\", "eleven-ch\\\\"}) {
        ZTEST r = Row(k, 5, "key");
        ASSERT_EQ(t_->Insert("ztest", &r), 0) << k;
        ZTEST back{};
        char key[12] = {};
        std::strcpy(key, k);
        ASSERT_EQ(t_->Get("ztest", 0, key, &back, sizeof back, 5), 0) << k;
        EXPECT_STREQ(back.szKey, k);
    }
    // A text with a NUL byte ends at it; a byte array keeps it.
    ZTEST r = Row("nul", 1, "");
    std::memcpy(r.szText, "ab\0cd", 5);
    ASSERT_EQ(t_->Insert("ztest", &r), 0);
    EXPECT_EQ(db().rows("SELECT szText FROM ztest WHERE szKey='nul'").at(0).at(0), "ab");
    ASSERT_TRUE(db().exec("CREATE TABLE bytes (b VARBINARY(16))"));
    const char raw[] = {'a', 0, '\'', '\\', '\xff', 0, '"', 'z'};
    std::string sql = "INSERT INTO bytes VALUES ('" + CMySQLDataBase::EscapeBytes(raw, sizeof raw) + "')";
    ASSERT_EQ(t_->ExecuteInsert("bytes", sql.c_str()), 0);
    ASSERT_EQ(t_->ExecuteSelect("bytes", "SELECT b FROM bytes", 5), 0);
    DbRow row = t_->FetchNextRow(5);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(t_->GetRowLengths()[0], sizeof raw);
    EXPECT_EQ(std::memcmp(row[0], raw, sizeof raw), 0);
}

// The server's administration over its socket, as the user who runs it:
// what a test needs to damage a table on purpose.
class Admin {
public:
    Admin() {
        const std::string ini = zrtest::test_database_ini(ZRM_TEST_DEFAULT_DB_INI);
        const std::string dir = ini.substr(0, ini.rfind('/'));
        std::ifstream cnf(dir + "/my.cnf");
        std::string line;
        while (std::getline(cnf, line)) {
            if (line.rfind("socket=", 0) == 0) socket_ = line.substr(7);
            if (line.rfind("datadir=", 0) == 0) datadir_ = line.substr(8);
        }
        m_ = mysql_init(nullptr);
        const passwd* pw = getpwuid(getuid());
        if (!mysql_real_connect(m_, nullptr, pw ? pw->pw_name : "root", nullptr, nullptr, 0, socket_.c_str(), 0)) {
            error_ = mysql_error(m_);
        }
    }
    ~Admin() { mysql_close(m_); }
    bool exec(const std::string& sql) {
        if (mysql_query(m_, sql.c_str()) != 0) {
            error_ = mysql_error(m_);
            return false;
        }
        if (MYSQL_RES* r = mysql_store_result(m_)) mysql_free_result(r);
        return true;
    }
    const std::string& datadir() const { return datadir_; }
    const std::string& error() const { return error_; }

private:
    MYSQL* m_;
    std::string socket_, datadir_, error_;
};

TEST_F(BaseDb, DamagedTableIsCheckedAndRepaired) {
    Fill();
    Admin admin;
    ASSERT_TRUE(admin.error().empty()) << admin.error();
    ASSERT_TRUE(admin.exec("FLUSH TABLES `" + database() + "`.ztest")) << admin.error();
    {
        std::fstream index(admin.datadir() + "/" + database() + "/ztest.MYI",
                           std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(index.is_open());
        index.seekp(1024);
        const std::string junk(1024, '\xff');
        index.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    std::vector<zrm::MessageBoxRequest> boxes;
    zrm::ScopedMessageBoxHandler handler([&](const zrm::MessageBoxRequest& r) {
        boxes.push_back(r);
        return IDOK;
    });
    ZTEST r{};
    char key[12] = "c";
    // The read fails (an error, not "no row"); the table is checked and repaired.
    EXPECT_EQ(t_->Get("ztest", 0, key, &r, sizeof r, 5), 1);
    EXPECT_EQ(t_->GetStatus(), 17);  // the statement's failure, not the repair's outcome
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "ZRM database had crashed and has been repaired now.");
    EXPECT_EQ(boxes[0].caption, "Information");
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONINFORMATION);
    EXPECT_EQ(boxes[0].owner, nullptr);
    // Nothing is retried, but the next read works.
    ASSERT_EQ(t_->Get("ztest", 0, key, &r, sizeof r, 5), 0);
    EXPECT_STREQ(r.szKey, "c");

    // "repair" in the error text of a healthy table: checked, not repaired, no box.
    EXPECT_EQ(t_->ExecuteSelect("ztest", "SELECT * FROM ztest WHERE repair repair", 0), 17);
    EXPECT_NE(t_->GetConnection()->error().find("repair"), std::string::npos);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(BaseDb, DispatcherReachesTheTableClass) {
    ScopedTestTableClass cls;
    CDBMYSQL* d = CDBMYSQLGetInstance(0);
    while (CTestTable::Existing()) CTestTable::Existing()->Close();
    ASSERT_TRUE(db().exec("CREATE TABLE zrascan LIKE ztest"));
    EXPECT_EQ(d->Open("ZRASCAN"), 0);
    ZTEST r = Row("u1", 5, "via dispatcher");
    EXPECT_EQ(d->Insert("ZRASCAN", &r), 0);
    ZTEST back{};
    char key[12] = "u1";
    EXPECT_EQ(d->Get("ZrAsCaN", 0, key, &back, sizeof back, 5), 0);
    EXPECT_STREQ(back.szText, "via dispatcher");
    EXPECT_EQ(d->RelGet("zrascan", 0, &back, sizeof back, 6), 9);
    EXPECT_EQ(d->Close("ZRASCAN"), 0);
    EXPECT_EQ(CTestTable::Existing(), nullptr);
}

}  // namespace
