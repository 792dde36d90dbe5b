// The record exports in server mode 0, and before the interface is started.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include "TestTable.h"
#include "ZR32.h"
#include "ServerModes.h"
#include "zrplatform/automation.h"
#include "zrplatform/msgbox.h"
#include "zrtest/child.h"
#include "zrtest/db_fixture.h"

namespace {

// Runs `body` in a child process (a process of its own, with the mode as
// the library left it at load) and answers its exit status.
template <class Body>
int InChild(Body body) {
    pid_t p = fork();
    if (p == 0) _exit(body());
    const int status = zrtest::WaitChild(p, "the child process");
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RecordInterface, BeforeStartEveryCallAnswers41WithOneMessage) {
    int boxes = InChild([] {
        int n = 0;
        bool good = true;
        zrm::ScopedMessageBoxHandler h([&](const zrm::MessageBoxRequest& r) {
            ++n;
            good = good && r.caption == "Message from ZR32.dll to programmer:" &&
                   r.text == "The ZRServer and it's services\nare unavailible\n\n(Reason: The ZRServerInit was not called)" &&
                   (r.type & MB_ICONMASK) == MB_ICONERROR && (r.type & MB_MODEMASK) == MB_TASKMODAL &&
                   r.owner == nullptr;
            return IDOK;
        });
        char buf[8] = {};
        unsigned short len = 8;
        const DbStatus answers[] = {
            DbOpenC("ZRASCAN", 0),
            DbGetC("ZRASCAN", 0, buf, 8, buf, 8, 5, 0),
            DbRelGetC("ZRASCAN", 0, buf, 8, 6, 0),
            DbInsertC("ZRASCAN", 0, buf, 8),
            DbCloseAll(),
            DbStatC("ZRASCAN", buf, 8),
            DbBTRV(5, buf, buf, &len, buf, 8, 0),
            DbCloseC("ZRASCAN"),
        };
        for (DbStatus a : answers) good = good && a == 41;
        return good ? n : 100 + n;
    });
    EXPECT_EQ(boxes, 1);
}

class RecordInterfaceModes : public zrtest::SessionTest {};

TEST_F(RecordInterfaceModes, ModeThreeAnswers41WithoutAMessage) {
    std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=3\r\n";
    int boxes = InChild([] {
        int n = 0;
        zrm::ScopedMessageBoxHandler h([&](const zrm::MessageBoxRequest&) { return ++n, IDOK; });
        if (ZRServerInit() != 10) return 99;
        char buf[8] = {};
        bool good = DbOpenC("ZRASCAN", 0) == 41 && DbCloseAllC() == 41 && DbGetC("ZRASCAN", 0, buf, 8, buf, 8, 5, 0) == 41 &&
                    DbStatC("ZRASCAN", buf, 8) == 41 && GetDatabaseRec("ZRASCAN", 0, buf, 8, buf, 8, 5, 0, 0, 0) != 41;
        return good ? n : 100 + n;
    });
    EXPECT_EQ(boxes, 0);
}

class ModeZero : public zrtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        zrm::automation::Server::Register({"ZRServ32.Document", "ZRServer32.data.1"},
                                          std::string(ZRM_TEST_BIN_DIR) + "/ZRServ32");
        std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=0\r\n";
        ASSERT_EQ(ZRServerInit(), 0);
        ASSERT_EQ(zr32::ServerMode(), 0);
        ASSERT_TRUE(db().exec("DROP TABLE IF EXISTS zrascan"));
        ASSERT_TRUE(db().exec(std::string(CTestTable::kCreate).replace(13, 5, "zrascan"))) << db().error();
        ASSERT_TRUE(db().exec("INSERT INTO zrascan VALUES ('a',1,'x',NOW()),('b',2,'y',NOW()),('c',3,'z',NOW())"));
    }
    void TearDown() override {
        while (CTestTable::Existing()) CTestTable::Existing()->Close();
        ZRServerUnInitC();
        DbTest::TearDown();
    }
    ScopedTestTableClass cls_;
};

TEST_F(ModeZero, RecordCallsReachTheTableClass) {
    ZTEST r{};
    char key[12] = "b";
    ASSERT_EQ(DbOpenC("ZRASCAN", 0), 0);
    EXPECT_EQ(DbGetC("zrascan", 0, key, 12, &r, sizeof r, 5, 0), 0);
    EXPECT_EQ(r.lValue, 2);
    EXPECT_EQ(DbRelGetC("ZRASCAN", 0, &r, sizeof r, 12, 0), 0);
    EXPECT_STREQ(r.szKey, "a");
    EXPECT_EQ(DbRelGetC("ZRASCAN", 0, &r, sizeof r, 6, 0), 0);
    EXPECT_STREQ(r.szKey, "b");
    r.lValue = 20;
    EXPECT_EQ(DbUpdateC("ZRASCAN", 0, &r, sizeof r), 0);
    std::strcpy(r.szKey, "d");
    EXPECT_EQ(DbInsertC("ZRASCAN", 0, &r, sizeof r), 0);
    EXPECT_EQ(DbInsertC("ZRASCAN", 0, &r, sizeof r), 17);  // duplicate key passed through
    EXPECT_EQ(DbGetC("ZRASCAN", 0, key, 12, &r, sizeof r, 5, 0), 0);
    EXPECT_EQ(DbDeleteC("ZRASCAN", 0), 0);
    EXPECT_EQ(db().rows("SELECT GROUP_CONCAT(szKey ORDER BY szKey) FROM zrascan").at(0).at(0), "a,c,d");
    // The plain forms and the explicit mode 0 go the same road.
    std::strcpy(key, "c");
    EXPECT_EQ(DbGet("ZRASCAN", 0, key, 12, &r, sizeof r, 5, 0, 0), 0);
    EXPECT_EQ(GetDatabaseRec("ZRASCAN", 0, key, 12, &r, sizeof r, 5, 0, 0, 0), 0);
    EXPECT_EQ(GetNextDatabaseRec("ZRASCAN", 0, &r, sizeof r, 6, 0, 0, 0), 9);
    EXPECT_EQ(GetDatabaseRec("ZRASCAN", 0, key, 12, &r, sizeof r, 5, 0, 0, 3), 41);
    EXPECT_EQ(GetDatabaseRec("ZRASCAN", 0, key, 12, &r, sizeof r, 5, 0, 0, -1), 41);
    EXPECT_EQ(DbCloseC("ZRASCAN"), 0);
    EXPECT_EQ(CTestTable::Existing(), nullptr);
}

TEST_F(ModeZero, EdgeCases) {
    char buf[16];
    std::memset(buf, 'q', sizeof buf);
    unsigned short len = 16;
    std::vector<zrm::MessageBoxRequest> boxes;
    zrm::ScopedMessageBoxHandler h([&](const zrm::MessageBoxRequest& r) {
        boxes.push_back(r);
        return IDOK;
    });
    struct Case {
        const char* what;
        DbStatus got, want;
    };
    const Case cases[] = {
        {"DbOpen unknown", DbOpen("NOSUCH", 0, 0), 12},
        {"DbOpenC unknown", DbOpenC("NOSUCH", -2), 12},
        {"DbGet unknown", DbGetC("NOSUCH", 0, buf, 16, buf, 16, 5, 0), 1},
        {"DbClose unknown", DbCloseC("NOSUCH"), 1},
        {"DbInsert unknown", DbInsertC("NOSUCH", 0, buf, 16), 1},
        {"DbStat", DbStat(buf, buf), 0},
        {"DbStatC", DbStatC("ZRASCAN", buf, 16), 0},
        {"DbBTRV", DbBTRV(5, buf, buf, &len, buf, 16, 0), 41},
        {"DbBTRVC", DbBTRVC(5, buf, buf, &len, buf, 16, 0), 41},
        {"DbCloseAll", DbCloseAll(), 0},
        {"DbCloseAllC", DbCloseAllC(), 0},
        {"DbOpenPath", DbOpenPath("/data/ZRASCAN.DAT", 0, 0), 41},
        {"OpenDatabasePath", OpenDatabasePath("/data/ZRASCAN.DAT", 0, 0, 0), 41},
        {"DbWildCardGet elsewhere", DbWildCardGetC("ZRASCAN", 0, buf, 16, buf, 16, 12, 0), 0},
        {"Dath000MaskeHent elsewhere", Dath000MaskeHent("ZRASCAN", 0, buf, buf, 16, 12, 0), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    EXPECT_EQ(std::string(buf, 16), std::string(16, 'q'));  // nothing written
    EXPECT_TRUE(boxes.empty());

    // Key length, lock bias and owner id make no difference in mode 0.
    char key[12] = "c";
    ZTEST a{}, b{};
    EXPECT_EQ(DbGet("ZRASCAN", 0, key, 0, &a, sizeof a, 5, 0, 0), 0);
    EXPECT_EQ(DbGet("ZRASCAN", 0, key, 99, &b, sizeof b, 5, 200, 7), 0);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    a.lValue = 33;
    EXPECT_EQ(DbUpdate("ZRASCAN", 0, &a, 1, 9), 0);
    EXPECT_EQ(db().rows("SELECT lValue FROM zrascan WHERE szKey='c'").at(0).at(0), "33");

    // ReplaceCharacter goes to the table class.
    char text[] = "it's";
    EXPECT_EQ(ReplaceCharacter("ZRASCAN", text, 0, '\'', '`'), 0);
    EXPECT_STREQ(text, "it`s");
    EXPECT_EQ(ReplaceCharacter("ZRASCAN", text, 5, '\'', '`'), -1);
}

TEST_F(ModeZero, ExCallsAreServedByThePhysicalTable) {
    TableInstanceFn before = CDBMYSQL::RegisterTableClass("CMySQLZRASCANEX", &CTestTable::GetInstance);
    ASSERT_TRUE(db().exec("CREATE TABLE zrascannext LIKE zrascan"));
    ASSERT_TRUE(db().exec("INSERT INTO zrascannext VALUES ('n',9,'next',NOW())"));
    DbExRequest req{};
    std::strcpy(req.szPhysTable, "ZRASCANNEXT");
    std::strcpy(req.szTable, "ZRASCAN");
    ZTEST r{};
    char key[12] = "n";
    EXPECT_EQ(DbGetCEx("ZRASCAN", 0, key, 12, &r, sizeof r, 5, 0, &req), 0);
    EXPECT_EQ(CTestTable::Existing()->lastExTable, "ZRASCANNEXT");
    EXPECT_STREQ(r.szText, "next");
    std::strcpy(req.szPhysTable, "ZRASCAN");
    EXPECT_EQ(DbGetEx("ZRASCAN", 0, key, 12, &r, sizeof r, 5, 0, 0, &req), 9);
    EXPECT_EQ(CTestTable::Existing()->lastExTable, "ZRASCAN");
    // An update with an empty physical table beside a record table finds no class.
    req.szPhysTable[0] = '\0';
    EXPECT_EQ(DbUpdateCEx("ZRASCAN", 0, &r, sizeof r, &req), 1);
    CDBMYSQL::RegisterTableClass("CMySQLZRASCANEX", before);
}

}  // namespace
