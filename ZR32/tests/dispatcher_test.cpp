#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "DBMySQL.h"
#include "zrtest/session_fixture.h"

namespace {

struct NameCase {
    const char* name;
    const char* cls;  // null: not found
};

const NameCase kNames[] = {
    {"zrascan", "CMySQLZRASCAN"},
    {"ZRASCAN", "CMySQLZRASCAN"},
    {"ZrAsCaN", "CMySQLZRASCAN"},
    {"ZRASCANNEXT", "CMySQLZRASCANEX"},
    {"ZRLOG", "CMySQLZRLOG"},
    {"ZRLOG_007", "CMySQLZRLOG"},
    {"zrlog_ABC", "CMySQLZRLOG"},
    {"ZRLOG_", "CMySQLZRLOG"},
    {"ZRLOGXYZ", nullptr},
    {"ZRLOGXP", "CMySQLZRLOG"},
    {"ZRTMPLOG", "CMySQLZRLOG"},
    {"ZRLOGCOL", "CMySQLZRLOGCOL"},
    {"ZRLOGDEF", "CMYSQLZRLOGDEF"},
    {"ZRA61LOG", "CMYSQLZRLOGDEF"},
    {"ZR2LOG", "CMySQLZR2LOG"},
    {"ZR2LOG_1", "CMySQLZR2LOG"},
    {"zr2log_77", "CMySQLZR2LOG"},
    {"ZR2LOGTM", "CMySQLZR2LOG"},
    {"ZR2LOGCL", "CMySQLZR2LOGCL"},
    {"ZR2LOGDF", "CMySQLZR2LOGDF"},
    {"ZR2LOGD", "CMySQLAUTOLOGD"},
    {"AUTOLOGD", "CMySQLAUTOLOGD"},
    {"ZRLIST", "CMySQLZRLOGLST"},
    {"TESKTEXT", "CMySQLTESKTEXT"},
    {"TESKTEXT_LANGVERSION", "CMySQLLANGVERSION"},
    {"tesktext_english", nullptr},
    {"VNETCNF2", "CMySQLVNETCNF"},
    {"ARUTEDEF", "CMySQLARUTEDEFEXTEND"},
    {"_ZRCOBJ_", "CMySQL_ZRCOBJ_"},
    {"ZRCOBJ", "CMySQLZRCOBJ"},
    {"MIMICOBN", "CMySQLMIMICOBJ"},
    {"ZRSCMCDEF", "CMySQLMCDEFZRSC"},
    {"PARLISTZRSC", "CMySQLPARLISTZRSC"},
    {"ZRC47DES", "CMySQLZRCDES"},
    {"NOSUCH", nullptr},
    {"", nullptr},
};

TEST(TableList, NamesFindTheirClass) {
    for (const NameCase& c : kNames) {
        const char* got = CDBMYSQL::ClassNameOf(c.name);
        if (c.cls) {
            EXPECT_STREQ(got, c.cls) << c.name;
        } else {
            EXPECT_EQ(got, nullptr) << c.name << " -> " << got;
        }
    }
}

// A table class that records what reached it.
struct Probe : CMySQLTableClass<Probe> {
    static inline std::atomic<int> inside{0}, most{0};
    short Get(const char* table, short, void*, void*, short, short op) override {
        lastTable = table;
        int now = ++inside;
        most = std::max(most.load(), now);
        if (op == 99) std::this_thread::sleep_for(std::chrono::milliseconds(150));
        --inside;
        return 0;
    }
    short GetEx(const char* table, short, void*, void*, short, short, DbExRequest*) override {
        lastTable = table;
        return 0;
    }
    short UpdateEx(const char* table, short, void*, DbExRequest*) override {
        lastTable = table;
        return 0;
    }
    short CopyFrom(const char* source, const char* target) override {
        lastTable = std::string(source) + ">" + target;
        return 0;
    }
    std::string lastTable;
};

class Dispatcher : public zrtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        previous_ = CDBMYSQL::RegisterTableClass("CMySQLZRASCAN", &Probe::GetInstance);
        previousEx_ = CDBMYSQL::RegisterTableClass("CMySQLZRASCANEX", &Probe::GetInstance);
        db_ = CDBMYSQLGetInstance(0);
        ASSERT_NE(db_, nullptr);
    }
    void TearDown() override {
        CDBMYSQL::RegisterTableClass("CMySQLZRASCAN", previous_);
        CDBMYSQL::RegisterTableClass("CMySQLZRASCANEX", previousEx_);
        delete Probe::Existing();
        SessionTest::TearDown();
    }
    static DbExRequest Request(const char* phys, const char* table) {
        DbExRequest r{};
        std::strcpy(r.szPhysTable, phys);
        std::strcpy(r.szTable, table);
        return r;
    }
    CDBMYSQL* db_ = nullptr;
    TableInstanceFn previous_ = nullptr, previousEx_ = nullptr;
};

TEST_F(Dispatcher, OneInstancePerProcess) {
    EXPECT_EQ(CDBMYSQLGetInstance(1), db_);
    EXPECT_EQ(CDBMYSQLGetInstance(0), db_);
}

TEST_F(Dispatcher, UnknownNamesAndObjectsThatCannotBeMade) {
    // Not in the list, and in the list with a class that cannot make its object.
    TableInstanceFn before = CDBMYSQL::RegisterTableClass("CMySQLEVENTLOG", []() -> CMySQLDataBase* { return nullptr; });
    for (const char* name : {"NOSUCH", "EVENTLOG"}) {
        EXPECT_EQ(db_->Open(name), 12) << name;
        EXPECT_EQ(db_->Get(name, 0, nullptr, nullptr, 0, 5), 1) << name;
        EXPECT_EQ(db_->Close(name), 1) << name;
        EXPECT_EQ(db_->Insert(name, nullptr), 1) << name;
        char path[] = "/data/NOSUCH.BAK", target[] = "NOSUCH.DAT";
        EXPECT_EQ(db_->CopyTable(path, target), 12);
    }
    CDBMYSQL::RegisterTableClass("CMySQLEVENTLOG", before);
}

TEST_F(Dispatcher, OpenCloseLifeOfTheTableObject) {
    EXPECT_EQ(db_->Open("zrascan"), 0);
    EXPECT_EQ(db_->Open("ZRASCAN"), 0);
    ASSERT_NE(Probe::Existing(), nullptr);
    EXPECT_EQ(Probe::Existing()->GetOpenCount(), 2);
    EXPECT_EQ(db_->Close("ZRASCAN"), 0);
    EXPECT_NE(Probe::Existing(), nullptr);
    EXPECT_EQ(db_->Close("ZRASCAN"), 0);
    EXPECT_EQ(Probe::Existing(), nullptr);
    // Any lookup makes a fresh object with a count of 0.
    EXPECT_EQ(db_->Get("ZrAsCaN", 0, nullptr, nullptr, 0, 5), 0);
    ASSERT_NE(Probe::Existing(), nullptr);
    EXPECT_EQ(Probe::Existing()->GetOpenCount(), 0);
    EXPECT_EQ(Probe::Existing()->lastTable, "ZrAsCaN");
}

TEST_F(Dispatcher, ALookupSeesAChangedRegistrationAtOnce) {
    EXPECT_EQ(db_->Open("ZRASCAN"), 0);  // the name's class is now the one looked up last
    ASSERT_NE(Probe::Existing(), nullptr);
    TableInstanceFn probe = CDBMYSQL::RegisterTableClass("CMySQLZRASCAN", nullptr);
    EXPECT_EQ(db_->Open("ZRASCAN"), 12);
    CDBMYSQL::RegisterTableClass("CMySQLZRASCAN", probe);
    EXPECT_EQ(db_->Close("ZRASCAN"), 0);
    EXPECT_EQ(Probe::Existing(), nullptr);
}

TEST_F(Dispatcher, ExNamesChooseTheClass) {
    struct Case {
        bool write;
        const char* caller;
        const char* phys;
        const char* table;
        short status;
        const char* served;
    };
    const Case cases[] = {
        {false, "ZRASCAN", "ZRASCANNEXT", "ZRASCAN", 0, "ZRASCANNEXT"},
        {false, "ZRASCAN", "ZRASCAN", "ZRASCAN", 0, "ZRASCAN"},
        {false, "ZRASCAN", "", "ZRASCAN", 0, "ZRASCAN"},
        {false, "ZRASCAN", "ZRASCANNEXT", "", 0, "ZRASCAN"},
        {false, "ZRASCAN", "zrascan", "ZRASCAN", 0, "zrascan"},  // exact comparison
        {false, "ZRASCAN", "NOSUCH", "ZRASCAN", 1, nullptr},
        {true, "ZRASCAN", "ZRASCANNEXT", "ZRASCAN", 0, "ZRASCANNEXT"},
        {true, "ZRASCAN", "ZRASCAN", "ZRASCAN", 0, "ZRASCAN"},
        {true, "ZRASCAN", "", "", 0, "ZRASCAN"},
        {true, "ZRASCAN", "", "ZRASCAN", 1, nullptr},
    };
    for (const Case& c : cases) {
        DbExRequest r = Request(c.phys, c.table);
        if (Probe::Existing()) Probe::Existing()->lastTable.clear();
        short st = c.write ? db_->UpdateEx(c.caller, 0, nullptr, &r) : db_->GetEx(c.caller, 0, nullptr, nullptr, 0, 5, &r);
        EXPECT_EQ(st, c.status) << c.phys << "/" << c.table;
        if (c.served) {
            ASSERT_NE(Probe::Existing(), nullptr);
            EXPECT_EQ(Probe::Existing()->lastTable, c.served) << c.phys << "/" << c.table;
        }
    }
    // A write without a request uses the caller's name.
    EXPECT_EQ(db_->UpdateEx("ZRASCAN", 0, nullptr, nullptr), 0);
    // A name over 99 characters is cut, and then names no table.
    std::string longName = "ZRASCAN" + std::string(120, 'X');
    EXPECT_EQ(db_->Open(longName.c_str()), 12);
}

TEST_F(Dispatcher, TableNameOfPath) {
    char a[] = "C:\\ZRM\\DATA\\TMPDES.BAK";
    EXPECT_STREQ(db_->TableNameOfPath(a), "TMPDES");
    EXPECT_STREQ(a, "C:\\ZRM\\DATA\\TMPDES");
    char b[] = "TMPDES.DAT";
    EXPECT_STREQ(db_->TableNameOfPath(b), "TMPDES");
    char c[] = "/srv/zrm/data/ZRASCAN.DAT";
    EXPECT_STREQ(db_->TableNameOfPath(c), "ZRASCAN");
    // Copying a table hands the class both names, cut from the paths.
    char src[] = "C:\\ZRM\\DATA\\ZRASCAN.BAK", dst[] = "C:\\ZRM\\DATA\\ZRASCAN.DAT";
    EXPECT_EQ(db_->CopyTable(src, dst), 0);
    EXPECT_EQ(Probe::Existing()->lastTable, "ZRASCAN>ZRASCAN");
}

TEST_F(Dispatcher, CallsOfTwoThreadsRunOneAtATime) {
    Probe::most = 0;
    std::thread a([&] { db_->Get("ZRASCAN", 0, nullptr, nullptr, 0, 99); });
    std::thread b([&] { db_->Get("ZRASCANNEXT", 0, nullptr, nullptr, 0, 99); });
    a.join();
    b.join();
    EXPECT_EQ(Probe::most.load(), 1);
}

TEST(CritSect, ReentrantForItsHolderExclusiveForOthers) {
    CCritSect cs;
    std::atomic<bool> holding{false}, otherIn{false}, release{false};
    std::thread holder([&] {
        CCritSectLock outer(cs);
        {
            CCritSectLock inner(cs.Get());  // the same thread enters again
            holding = true;
            while (!release) std::this_thread::yield();
        }
        // Still held by the outer lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(otherIn.load());
    });
    while (!holding) std::this_thread::yield();
    std::thread other([&] {
        CCritSectLock lock(cs);
        otherIn = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(otherIn.load());
    release = true;
    holder.join();
    other.join();
    EXPECT_TRUE(otherIn.load());
}

}  // namespace
