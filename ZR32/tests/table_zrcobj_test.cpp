// The controller object tables ZRCOBJ and the archive _ZRCOBJ_ through the
// record exports, against the real server.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "RecordTest.h"
#include "ZRCOBJ.h"
#include "_ZRCOBJ_.h"

namespace {

using zrtest::Put;
using Table = std::vector<std::vector<std::string>>;

ZRCOBJ View(const std::string& id, const std::string& appl, uint8_t idx, uint8_t type, uint16_t par = 1) {
    ZRCOBJ r{};
    Put(r.szZRCId, id);
    Put(r.szZrcAppl, appl);
    r.byViewIdx = idx;
    r.wObjVerNo = 2;
    r.byBlockType = 30;  // 16-bit in the record, one byte in key 1
    r.byBlockNo = 2;
    r.byParNo = par;
    r.byGrp = 4;
    r.byParType = 249;
    r.wViewX = 10;
    r.wViewY = 20;
    r.byViewType = type;
    if (type == 0) {
        for (int i = 0; i < 8; ++i) {
            Put(r.u.aSymbols[i].szName, "sym" + std::to_string(i));
            std::memcpy(r.u.aSymbols[i].byValue1, "\x00\x27\x5C\xFF", 4);
            r.u.aSymbols[i].byValue2[0] = static_cast<uint8_t>(i);
        }
        Put(r.u.aSymbols[7].szName, "eightchr");
    } else if (type == 1) {
        Put(r.u.value.szPreText, "pre");
        Put(r.u.value.szPostText, "post");
        Put(r.u.value.szFontName, "Arial");
        r.u.value.iFontSize = -12;
        r.u.value.crColor = 0x00FF8040;
    } else if (type == 3) {
        Put(r.u.szApplBkGnd, "C:\\ZRM\\APPL\\" + appl + ".bmp");
    }
    return r;
}

struct Key35 {
    unsigned char bytes[35] = {};
    Key35(const std::string& id, const std::string& appl, std::initializer_list<uint8_t> tail = {}) {
        std::memcpy(bytes, id.data(), std::min<size_t>(id.size(), 13));
        std::memcpy(bytes + 14, appl.data(), std::min<size_t>(appl.size(), 16));
        size_t at = 31;
        for (uint8_t b : tail) bytes[at++] = b;
    }
    std::string Name() const {
        return std::string(reinterpret_cast<const char*>(bytes)) + "/" + reinterpret_cast<const char*>(bytes + 14);
    }
};

std::string Name(const ZRCOBJ& r) { return std::string(r.szZRCId) + "/" + r.szZrcAppl; }

class Objects : public zrtest::RecordTest {
protected:
    Objects() : RecordTest({"ZRCOBJ", "_ZRCOBJ_"}) {}
    void Fill() {
        for (ZRCOBJ r : {View("ZRC.1", "A", 0, 0), View("ZRC.1", "A", 1, 1), View("ZRC.1", "A", 2, 3),
                         View("ZRC.1", "B", 0, 1), View("ZRC.1", "B", 1, 1, 2), View("ZRC.2", "A", 0, 3),
                         View("ZRC.0", "Z", 0, 1)}) {
            ASSERT_EQ(DbInsertC("ZRCOBJ", 0, &r, sizeof r), 0);
        }
    }
    std::vector<std::string> WalkRecords(const char* table, short keyNo, Key35 key, short op, short* end) {
        ZRCOBJ r{};
        std::vector<std::string> got;
        short st = DbGetC(table, keyNo, key.bytes, 35, &r, sizeof r, op, 0);
        while (st == 0) {
            // Which row stands for a group is the server's choice, except under key 1.
            got.push_back(keyNo == 1 ? Name(r) + "/" + std::to_string(r.byViewIdx) : Name(r));
            st = DbGetC(table, keyNo, nullptr, 35, &r, sizeof r, 6, 0);
        }
        *end = st;
        return got;
    }
};

TEST_F(Objects, GroupedReadsInTheirOrder) {
    Fill();
    struct Case {
        short keyNo;
        Key35 key;
        short op;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        // One row per object type from the key on, ascending.
        {0, Key35("ZRC.1", "A"), 9, {"ZRC.1/A", "ZRC.1/B", "ZRC.2/A"}},
        // The object types after the key's, in the order of the groups.
        {0, Key35("ZRC.1", "A"), 8, {"ZRC.1/B", "ZRC.2/A"}},
        {0, Key35("ZRC.0", "Z"), 8, {"ZRC.1/A", "ZRC.1/B", "ZRC.2/A"}},
        // Below or equal, descending.
        {0, Key35("ZRC.1", "Z"), 11, {"ZRC.1/B", "ZRC.1/A", "ZRC.0/Z"}},
        // One row per view of an object type.
        {1, Key35("ZRC.1", "A", {0, 0, 0, 0}), 9, {"ZRC.1/A/0", "ZRC.1/A/1", "ZRC.1/A/2", "ZRC.1/B/0", "ZRC.1/B/1",
                                                   "ZRC.2/A/0"}},
        {1, Key35("ZRC.1", "A", {1, 30, 2, 0}), 8, {"ZRC.1/A/2", "ZRC.1/B/1"}},
        // One row per form.
        {2, Key35("ZRC.1", "A", {1}), 5, {"ZRC.1/A"}},
        {2, Key35("ZRC.1", "B", {1}), 5, {"ZRC.1/B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.keyNo << " op " << c.op << " " << c.key.Name());
        short end = 0;
        EXPECT_EQ(WalkRecords("ZRCOBJ", c.keyNo, c.key, c.op, &end), c.rows);
        EXPECT_EQ(end, 9);
    }
    // RelGet 12 reads every row, not one per object type, from the highest key.
    ZRCOBJ r{};
    int n = 0;
    short st = DbRelGetC("ZRCOBJ", 0, &r, sizeof r, 12, 0);
    EXPECT_EQ(Name(r), "ZRC.2/A");
    while (st == 0) {
        ++n;
        st = DbRelGetC("ZRCOBJ", 0, &r, sizeof r, 6, 0);
    }
    EXPECT_EQ(n, 7);
}

TEST_F(Objects, KeyScansThroughTheCallersGrouping) {
    Fill();
    // The family's object types: a tail with its own GROUP BY and ORDER BY, then DbOp 58.
    DbExRequest req = Request("", "", 1,
                              " WHERE szZRCId LIKE '%.%' AND szZrcAppl >= '' Group by szZRCId, szZrcAppl "
                              "ORDER BY szZRCId ASC, szZrcAppl ASC");
    Key35 key("", "");
    std::vector<std::string> seen;
    short st = DbGetCEx("ZRCOBJ", 0, key.bytes, 31, nullptr, 0, 59, 0, &req);
    while (st == 0) {
        seen.push_back(key.Name());
        st = DbGetC("ZRCOBJ", 0, key.bytes, 31, nullptr, 0, 58, 0);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"ZRC.0/Z", "ZRC.1/A", "ZRC.1/B", "ZRC.2/A"}));
    EXPECT_EQ(st, 9);
    // A key-only read of key 1 gives the view's one-byte fields.
    Key35 k1("ZRC.1", "B", {1, 0, 0, 0});
    ASSERT_EQ(DbGetC("ZRCOBJ", 1, k1.bytes, 35, nullptr, 0, 59, 0), 0);
    EXPECT_EQ(std::vector<unsigned char>(k1.bytes + 31, k1.bytes + 35),
              (std::vector<unsigned char>{1, 30, 2, 2}));
}

TEST_F(Objects, RecordsOfEachForm) {
    for (ZRCOBJ r : {View("ZRC.1", "it's", 0, 0), View("ZRC.1", "it's", 1, 1), View("ZRC.1", "it's", 2, 3)}) {
        SCOPED_TRACE(int(r.byViewType));
        ASSERT_EQ(DbInsertC("ZRCOBJ", 0, &r, sizeof r), 0);
        EXPECT_STREQ(r.szZrcAppl, "it`s");  // the caller's record holds the back-quote
        Put(r.szZrcAppl, "it's");
        ZRCOBJ back = View("x", "y", 9, 0);  // what the buffer held before: a symbol view
        Key35 k("ZRC.1", "it's", {r.byViewIdx, 30, 2, 1});
        ASSERT_EQ(DbGetC("ZRCOBJ", 1, k.bytes, 35, &back, sizeof back, 5, 0), 0);
        if (r.byViewType == 1) {
            // The bytes of the union after the value fields keep what the buffer held.
            ZRCOBJ before = View("x", "y", 9, 0);
            std::memcpy(reinterpret_cast<char*>(&r) + 155, reinterpret_cast<char*>(&before) + 155, 29);
        }
        EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
    }
    EXPECT_EQ(Rows("SELECT DISTINCT szZrcAppl FROM ZRCOBJ"), (Table{{"it`s"}}));
    EXPECT_EQ(Rows("SELECT u_value_szPreText, u_appl_szApplBkGnd, LENGTH(Symbol) FROM ZRCOBJ ORDER BY byViewIdx"),
              (Table{{" ", "0", "136"}, {"pre", "0", "0"}, {" ", "C:\\ZRM\\APPL\\it's.bmp", "0"}}));
    // A form of its own is not stored; a repeated row is dropped.
    ZRCOBJ two = View("ZRC.1", "x", 0, 2), again = View("ZRC.1", "it's", 0, 0);
    EXPECT_EQ(DbInsertC("ZRCOBJ", 0, &two, sizeof two), 0);
    EXPECT_EQ(DbInsertC("ZRCOBJ", 0, &again, sizeof again), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM ZRCOBJ")[0][0], "3");
}

TEST_F(Objects, UpdateAndDelete) {
    Fill();
    ZRCOBJ r = View("ZRC.1", "A", 1, 1);
    Put(r.u.value.szPostText, "changed");
    EXPECT_EQ(DbUpdateC("ZRCOBJ", 1, &r, sizeof r), 0);
    EXPECT_EQ(Rows("SELECT byViewIdx FROM ZRCOBJ WHERE u_value_szPostText = 'changed'"), (Table{{"1"}}));
    EXPECT_EQ(DbUpdateC("ZRCOBJ", 3, &r, sizeof r), 1);
    ZRCOBJ none = View("ZRC.9", "A", 1, 1);
    EXPECT_EQ(DbUpdateC("ZRCOBJ", 0, &none, sizeof none), 9);
    // A key-2 read, then Delete: the views of that form go.
    Key35 k2("ZRC.1", "B", {1});
    ASSERT_EQ(DbGetC("ZRCOBJ", 2, k2.bytes, 32, nullptr, 0, 59, 0), 0);
    EXPECT_EQ(DbDeleteC("ZRCOBJ", 2), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM ZRCOBJ WHERE szZrcAppl = 'B'")[0][0], "0");
    EXPECT_EQ(DbDeleteC("ZRCOBJ", 3), 1);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM ZRCOBJ")[0][0], "5");
}

TEST_F(Objects, TheArchive) {
    DbExRequest a = Request("_ZRCOBJ_", "ZRCOBJ", 0, "arch'ive.arq");
    DbExRequest b = Request("_ZRCOBJ_", "ZRCOBJ", 0, "other.arq");
    for (ZRCOBJ r : {View("ZRC.2", "A", 0, 1), View("ZRC.1", "it's", 0, 0), View("ZRC.1", "B", 0, 3)}) {
        ASSERT_EQ(DbInsertCEx("_ZRCOBJ_", 0, &r, sizeof r, &a), 0);
    }
    ZRCOBJ o = View("ZRC.1", "A", 0, 1);
    ASSERT_EQ(DbInsertCEx("_ZRCOBJ_", 0, &o, sizeof o, &b), 0);
    ASSERT_EQ(DbInsertCEx("_ZRCOBJ_", 0, &o, sizeof o, &b), 0);  // an archive may hold a row twice
    EXPECT_NE(DbInsertC("_ZRCOBJ_", 0, &o, sizeof o), 0);        // no archive name: refused
    // The rows of one archive, ordered by controller and application.
    DbExRequest get = Request("_ZRCOBJ_", "ZRCOBJ", 1, "arch'ive.arq");
    ZRCOBJ r{};
    std::vector<std::string> seen;
    short st = DbGetCEx("_ZRCOBJ_", 0, nullptr, 0, &r, sizeof r, 9, 0, &get);
    while (st == 0) {
        seen.push_back(Name(r));
        st = DbRelGetC("_ZRCOBJ_", 0, &r, sizeof r, 6, 0);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"ZRC.1/B", "ZRC.1/it's", "ZRC.2/A"}));
    // The neighbour read keeps one row.
    Key35 k("ZRC.1", "A");
    ASSERT_EQ(DbGetC("_ZRCOBJ_", 0, k.bytes, 31, &r, sizeof r, 8, 0), 0);
    EXPECT_EQ(Name(r), "ZRC.1/B");
    EXPECT_EQ(DbGetC("_ZRCOBJ_", 0, nullptr, 31, &r, sizeof r, 6, 0), 9);
    // Delete of the row read under key 0: both rows of that object type.
    Key35 ko("ZRC.1", "A");
    ASSERT_EQ(DbGetC("_ZRCOBJ_", 0, ko.bytes, 31, &r, sizeof r, 5, 0), 0);
    EXPECT_EQ(DbDeleteC("_ZRCOBJ_", 0), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM _ZRCOBJ_")[0][0], "3");

    // Export and import back through a folder with an apostrophe.
    const std::string dir = session().root() + "/arch'ives";
    std::filesystem::create_directories(dir);
    const Table before = Rows("SELECT * FROM _ZRCOBJ_ ORDER BY szZRCId, szZrcAppl");
    DbExRequest out = Request("_ZRCOBJ_", "_ZRCOBJ_", 0, "", " SELECT * FROM _ZRCOBJ_ INTO OUTFILE '" + dir + "/x_ZRC.txt' ");
    ASSERT_EQ(DbGetCEx("_ZRCOBJ_", 0, nullptr, 0, nullptr, 0, 5, 0, &out), 0);
    EXPECT_EQ(DbDeleteCEx("_ZRCOBJ_", 0, nullptr), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM _ZRCOBJ_")[0][0], "0");
    DbExRequest in = Request("_ZRCOBJ_", "_ZRCOBJ_", 0, "", " LOAD DATA INFILE '" + dir + "/x_ZRC.txt' INTO TABLE _ZRCOBJ_");
    ASSERT_EQ(DbGetCEx("_ZRCOBJ_", 0, nullptr, 0, nullptr, 0, 5, 0, &in), 0);
    EXPECT_EQ(Rows("SELECT * FROM _ZRCOBJ_ ORDER BY szZRCId, szZrcAppl"), before);
}

}  // namespace
