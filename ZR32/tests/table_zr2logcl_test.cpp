// The second-generation log collection state table through the record
// exports in server mode 0, against the real server: the unit rows, their
// 500 group times in the side table, the collection queue, and two
// programs updating their units at the same time.
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ZR2LOGCL.h"
#include "Zr2LogTest.h"
#include "zrtest/child.h"

extern char** environ;

namespace {

using namespace zr2logtest;

constexpr int kLen = sizeof(ZR2LOGCL);
constexpr const char kSide[] = "ZR2LOGCL_lTimeToCollect";
// The queue table as the collector creates it.
constexpr const char kCreateQueue[] =
    "CREATE TABLE IF NOT EXISTS `ZR2LOGCL` (`uVirAddr` bigint(20) unsigned NOT NULL default '0', `wSMDid` "
    "smallint(6) unsigned default '0', `lNextTimeToCollect` bigint(20) NOT NULL default '0', `fColRetryCnt` "
    "tinyint(4) unsigned default '0', `fAlarmReported` tinyint(4) default '0', `lCheckTime` bigint(20) default "
    "'0', `UniqueId` bigint(20) default '0', `byReserved` blob, PRIMARY KEY (`uVirAddr`), KEY `index0` "
    "(`uVirAddr`), KEY `index1` (`lNextTimeToCollect`,`uVirAddr`)) ENGINE=MyISAM DEFAULT CHARSET=latin1";
constexpr const char kQueueTail[] =
    "where lNextTimeToCollect <= %d AND lNextTimeToCollect!=0 ORDER BY lNextTimeToCollect ASC, \t\t\t\t\t\t   "
    "uVirAddr ASC";

// The record is 2 KB: made on the heap.
std::unique_ptr<ZR2LOGCL> Unit(uint32_t unit, int32_t next, int32_t base = 0) {
    auto r = std::make_unique<ZR2LOGCL>();
    r->uVirAddr = unit;
    r->wSMDid = 6;
    r->lNextTimeToCollect = next;
    for (int i = 0; i < kZR2LogGroups; ++i) r->lTimeToCollect[i] = base + static_cast<int32_t>(unit) * 10000 + i;
    r->lCheckTime = 777;
    r->UniqueId = -1;
    return r;
}

class Zr2LogClTable : public Zr2LogTest {
protected:
    std::vector<const char*> Tables() const override { return {"ZR2LOGCL"}; }
    std::vector<const char*> SideTables() const override { return {kSide}; }
    void CloseAll() override {
        while (CMySQLZR2LOGCL::Existing()) DbCloseC("ZR2LOGCL");
    }
    static std::vector<int32_t> Groups(uint32_t unit) {
        std::vector<int32_t> out;
        for (const auto& row : Query(std::string("SELECT lTimeToCollect FROM ") + kSide +
                                     " WHERE uVirAddr = " + std::to_string(unit) + " ORDER BY wLogGrp")) {
            out.push_back(std::stoi(row[0]));
        }
        return out;
    }
    static std::vector<int32_t> Groups(const ZR2LOGCL& r) {
        return std::vector<int32_t>(r.lTimeToCollect, r.lTimeToCollect + kZR2LogGroups);
    }
    void Insert(const ZR2LOGCL& r) {
        ASSERT_EQ(DbInsertC("ZR2LOGCL", 0, const_cast<ZR2LOGCL*>(&r), kLen), 0);
    }
};

TEST_F(Zr2LogClTable, InsertAndGetCarryEveryGroupTime) {
    auto r = Unit(12, 500);
    r->lTimeToCollect[499] = 2147483647;
    r->lTimeToCollect[0] = -3;
    r->fColRetryCnt = 127;
    r->fAlarmReported = 1;
    const uint8_t reserved[16] = {0x00, 0x27, 0x5C, 0x22, 0, 0, 0x1A, 9, 0, 0, 0, 0, 0, 0, 0, 0x5C};
    std::memcpy(r->byReserved, reserved, 16);
    Insert(*r);
    // The 500 group times travel in one statement.
    const auto inserts = Traced("INTO ZR2LOGCL_ltimetocollect VALUES");
    ASSERT_EQ(inserts.size(), 1u);
    EXPECT_EQ(inserts[0].rfind("\n Query is INSERT INTO ZR2LOGCL_ltimetocollect VALUES (12, 0, -3),(12, 1, 120001),", 0),
              0u);
    EXPECT_EQ(Groups(12), Groups(*r));

    auto got = std::make_unique<ZR2LOGCL>();
    std::memset(got.get(), 0xEE, kLen);
    uint32_t key = 12;
    ASSERT_EQ(DbGetC("ZR2LOGCL", 0, &key, 4, got.get(), kLen, 5, 0), 0);
    EXPECT_EQ(std::memcmp(got.get(), r.get(), kLen), 0);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(got.get())[2010], 0xFF);
    EXPECT_EQ(+got->lTimeToCollect[499], 2147483647);
    // A record buffer of length 0 takes nothing.
    EXPECT_EQ(DbGetC("ZR2LOGCL", 0, &key, 4, got.get(), 0, 5, 0), 1);
    key = 13;
    EXPECT_EQ(DbGetC("ZR2LOGCL", 0, &key, 4, got.get(), kLen, 5, 0), 9);

    // A unit that has its row already is refused, its group times untouched.
    auto again = Unit(12, 1, 5);
    EXPECT_EQ(DbInsertC("ZR2LOGCL", 0, again.get(), kLen), 1);
    EXPECT_EQ(Groups(12), Groups(*r));
    EXPECT_EQ(DbInsertC("ZR2LOGCL", 0, nullptr, 0), 1);
}

TEST_F(Zr2LogClTable, UpdateRewritesExactlyTheChangedGroups) {
    auto r = Unit(12, 500);
    auto other = Unit(13, 600);
    Insert(*r);
    Insert(*other);
    r->lTimeToCollect[0] = 1;
    r->lTimeToCollect[499] = 2;
    r->lCheckTime = 888;
    trace_.clear();
    ASSERT_EQ(DbUpdateC("ZR2LOGCL", 0, r.get(), kLen), 0);
    EXPECT_EQ(Groups(12), Groups(*r));
    EXPECT_EQ(Groups(13), Groups(*other));
    EXPECT_EQ(Value("SELECT lCheckTime FROM ZR2LOGCL WHERE uVirAddr = 12"), "888");
    // The work table is the connection's own and is emptied after use.
    EXPECT_EQ(Traced("CREATE TEMPORARY TABLE IF NOT EXISTS `ZR2LOGCL_ltimetocollect_tm`").size(), 1u);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = '" + database() +
                    "' AND table_name = 'zr2logcl_ltimetocollect_tm'"),
              "0");

    // Key 1 finds the row by its queue time and address.
    r->lTimeToCollect[7] = 70;
    ASSERT_EQ(DbUpdateC("ZR2LOGCL", 1, r.get(), kLen), 0);
    EXPECT_EQ(Groups(12)[7], 70);
    r->lNextTimeToCollect = 501;
    r->lTimeToCollect[8] = 80;
    EXPECT_EQ(DbUpdateC("ZR2LOGCL", 1, r.get(), kLen), 9);
    EXPECT_EQ(Groups(12)[8], 120008);
    EXPECT_EQ(DbUpdateC("ZR2LOGCL", 2, r.get(), kLen), 1);
    EXPECT_EQ(DbUpdateC("ZR2LOGCL", 0, nullptr, 0), 1);

    // A unit queued without group times: its row is updated; the answer of
    // the group times is that of the emptying of the work table, the last
    // of their statements.
    auto bare = Unit(14, 700);
    DbExRequest rq = Request("", 0);
    ASSERT_EQ(DbGetCEx("ZR2LOGCL", 3, nullptr, 0, bare.get(), kLen, 5, 0, &rq), 0);
    EXPECT_TRUE(Groups(14).empty());
    bare->lCheckTime = 999;
    EXPECT_EQ(DbUpdateC("ZR2LOGCL", 0, bare.get(), kLen), 0);
    EXPECT_EQ(Value("SELECT lCheckTime FROM ZR2LOGCL WHERE uVirAddr = 14"), "999");
    // The failed round left nothing in the work table: the next update is clean.
    ASSERT_EQ(DbUpdateC("ZR2LOGCL", 0, r.get(), kLen), 0);
    EXPECT_EQ(Groups(12), Groups(*r));
}

TEST_F(Zr2LogClTable, DeleteRemovesTheRowAndItsGroups) {
    Insert(*Unit(12, 500));
    Insert(*Unit(13, 600));
    auto got = std::make_unique<ZR2LOGCL>();
    EXPECT_EQ(DbDeleteC("ZR2LOGCL", 0), 1);
    uint32_t key = 12;
    ASSERT_EQ(DbGetC("ZR2LOGCL", 0, &key, 4, got.get(), kLen, 5, 0), 0);
    ASSERT_EQ(DbDeleteC("ZR2LOGCL", 0), 0);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ZR2LOGCL"), "1");
    EXPECT_TRUE(Groups(12).empty());
    EXPECT_EQ(Groups(13).size(), 500u);
    // Under key 1 as well.
    ZR2LOGCL_KEY1 k1{600, 13};
    ASSERT_EQ(DbGetC("ZR2LOGCL", 1, &k1, 8, got.get(), kLen, 5, 0), 0);
    ASSERT_EQ(DbDeleteC("ZR2LOGCL", 1), 0);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ZR2LOGCL_lTimeToCollect"), "0");
}

TEST_F(Zr2LogClTable, CollectionQueue) {
    const std::pair<uint32_t, int32_t> units[] = {{1, 400}, {2, 100}, {3, 0}, {4, 300}, {5, 100}};
    for (auto [unit, next] : units) Insert(*Unit(unit, next));
    char tail[256];
    std::snprintf(tail, sizeof tail, kQueueTail, 350);
    DbExRequest rq = Request(tail, 1);
    auto got = std::make_unique<ZR2LOGCL>();
    ZR2LOGCL_KEY1 k{};
    // The earliest due unit, then the next ones by Get with DbOp 6, then 9.
    ASSERT_EQ(DbGetCEx("ZR2LOGCL", 1, &k, 8, got.get(), kLen, 11, 0, &rq), 0);
    std::vector<uint32_t> due;
    short st = 0;
    while (st == 0) {
        due.push_back(got->uVirAddr);
        EXPECT_EQ(+got->lTimeToCollect[499], static_cast<int32_t>(got->uVirAddr) * 10000 + 499);
        EXPECT_EQ(k.uVirAddr, got->uVirAddr);
        EXPECT_EQ(+k.lNextTimeToCollect, +got->lNextTimeToCollect);
        st = DbGetC("ZR2LOGCL", 1, &k, 8, got.get(), kLen, 6, 0);
    }
    EXPECT_EQ(due, (std::vector<uint32_t>{2, 5, 4}));
    EXPECT_EQ(st, 9);
    rq.iSqlMode = 0;
    EXPECT_EQ(DbGetCEx("ZR2LOGCL", 1, &k, 8, got.get(), kLen, 11, 0, &rq), 9);

    // The queue by key: ascending from the key, and the neighbour beyond it in both columns.
    k = {100, 2};
    ASSERT_EQ(DbGetC("ZR2LOGCL", 1, &k, 8, got.get(), kLen, 9, 0), 0);
    EXPECT_EQ(got->uVirAddr, 2u);
    ASSERT_EQ(DbRelGetC("ZR2LOGCL", 1, got.get(), kLen, 6, 0), 0);
    EXPECT_EQ(got->uVirAddr, 5u);
    k = {100, 2};
    ASSERT_EQ(DbGetC("ZR2LOGCL", 1, &k, 8, got.get(), kLen, 8, 0), 0);
    EXPECT_EQ(got->uVirAddr, 4u);
    EXPECT_EQ(DbRelGetC("ZR2LOGCL", 1, got.get(), kLen, 6, 0), 9);
    // First and last by the relative get.
    ASSERT_EQ(DbRelGetC("ZR2LOGCL", 0, got.get(), kLen, 12, 0), 0);
    EXPECT_EQ(got->uVirAddr, 1u);
    ASSERT_EQ(DbRelGetC("ZR2LOGCL", 0, got.get(), kLen, 13, 0), 0);
    EXPECT_EQ(got->uVirAddr, 5u);
}

TEST_F(Zr2LogClTable, CreateAndResetByEx) {
    // The collector creates the queue and enters a unit with its group times.
    auto r = Unit(31, 100);
    DbExRequest rq = Request(kCreateQueue, 2);
    ASSERT_EQ(DbGetCEx("ZR2LOGCL", 2, nullptr, 0, r.get(), kLen, 0, 0, &rq), 0);
    EXPECT_EQ(Groups(31), Groups(*r));
    EXPECT_EQ(DbGetCEx("ZR2LOGCL", 2, nullptr, 0, r.get(), kLen, 0, 0, &rq), 1);
    Insert(*Unit(32, 200));
    Insert(*Unit(33, 300));

    // Units 31 and 32 are of the family 36/37, unit 33 of 34/35.
    ASSERT_TRUE(db().exec("CREATE TABLE IF NOT EXISTS VNETCNF (vn_u_vna_uVirAddr bigint unsigned NOT NULL, "
                          "vn_MsgType int NOT NULL)"));
    ASSERT_TRUE(db().exec("DELETE FROM VNETCNF"));
    ASSERT_TRUE(db().exec("INSERT INTO VNETCNF (vn_u_vna_uVirAddr, vn_MsgType) VALUES (31, 36), (32, 37), (33, 34)"));
    rq = Request(" UPDATE ZR2LOGCL SET lNextTimeToCollect = 0 where uVirAddr=31  OR uVirAddr=32   and "
                 "lNextTimeToCollect > 0 ",
                 0);
    ASSERT_EQ(DbUpdateCEx("ZR2LOGCL", 3, r.get(), kLen, &rq), 0);
    EXPECT_EQ(Query("SELECT uVirAddr, lNextTimeToCollect FROM ZR2LOGCL ORDER BY uVirAddr"),
              (Rows{{"31", "0"}, {"32", "0"}, {"33", "300"}}));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ZR2LOGCL_lTimeToCollect WHERE lTimeToCollect <> 0 AND uVirAddr IN (31, 32)"),
              "0");
    EXPECT_EQ(Groups(33), Groups(*Unit(33, 300)));
    // The answers of the two statements are combined bit by bit: 0 when
    // either went through. The reset runs after a failed first statement.
    rq = Request(" UPDATE ZR2LOGCL SET no_such_column = 0", 0);
    EXPECT_EQ(DbUpdateCEx("ZR2LOGCL", 2, r.get(), kLen, &rq), 0);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ZR2LOGCL_lTimeToCollect WHERE lTimeToCollect <> 0"), "0");
    // Other key numbers run the statement alone.
    rq = Request(" UPDATE ZR2LOGCL SET lCheckTime = 5 where uVirAddr = 33", 0);
    EXPECT_EQ(DbUpdateCEx("ZR2LOGCL", 0, r.get(), kLen, &rq), 0);
    EXPECT_EQ(Value("SELECT lCheckTime FROM ZR2LOGCL WHERE uVirAddr = 33"), "5");
}

// Two programs update the collection state of their own units at the same
// time, each many rounds; every round of each reads back what it wrote.
TEST_F(Zr2LogClTable, TwoProgramsUpdateTheirUnitsAtOnce) {
    constexpr int kRounds = 60;
    Insert(*Unit(21, 1));
    Insert(*Unit(22, 1));
    std::vector<pid_t> pids;
    for (const char* unit : {"21", "22"}) {
        const std::string exe = std::string(ZRM_TEST_TESTS_DIR) + "/zr2logcl_peer";
        const std::string rounds = std::to_string(kRounds);
        char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>(unit), const_cast<char*>(rounds.c_str()),
                        nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);
        pids.push_back(pid);
    }
    std::ofstream(session().session_dir() + "/zr2logcl.go") << "go\n";
    for (pid_t pid : pids) {
        const int status = zrtest::WaitChild(pid, "a collecting process", 120000);
        ASSERT_NE(status, -1);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    for (uint32_t unit : {21u, 22u}) {
        std::vector<int32_t> expect;
        for (int i = 0; i < kZR2LogGroups; ++i) expect.push_back(static_cast<int32_t>(unit * 1000000 + (kRounds - 1) * 1000 + i));
        EXPECT_EQ(Groups(unit), expect) << unit;
        EXPECT_EQ(Value("SELECT lNextTimeToCollect FROM ZR2LOGCL WHERE uVirAddr = " + std::to_string(unit)),
                  std::to_string(1000 + kRounds - 1));
    }
}

}  // namespace
