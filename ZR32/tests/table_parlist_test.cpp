// The parameter list tables PARLIST and PARLISTZRSC through the record
// exports, against the real server.
#include <cstring>
#include <string>
#include <vector>

#include "PARLIST.h"
#include "PARLISTZRSC.h"
#include "RecordTest.h"

namespace {

using zrtest::Put;

// Builds a record for either table, since both have the same name, title, count and entry fields.
// PARLISTZRSC's domain and subnet are left zero for the caller to fill.
template <class R>
R List(const std::string& name, const std::string& title, uint8_t count) {
    // Zeroed first, so that bytes nobody sets are equal when whole records are compared with
    // memcmp.
    R r{};
    Put(r.szParListName, name);
    Put(r.szParListTitle, title);
    r.byCnt = count;
    // Entry bytes of every value: zero bytes, apostrophes, backslashes.
    auto* pa = reinterpret_cast<uint8_t*>(r.pa);
    // The index runs over bytes, not entries. For "beta" byte 4 is 4 * 7 + 4 = 32, and byte 36
    // comes to 256 and wraps to 0. The pattern depends only on the length of the name, so names of
    // equal length get equal entries.
    for (size_t i = 0; i < sizeof r.pa; ++i) pa[i] = static_cast<uint8_t>(i * 7 + name.size());
    pa[0] = 0;
    pa[1] = '\'';
    pa[2] = '\\';
    pa[3] = '"';
    return r;
}

// A key buffer of the 17 bytes the reads are given. At most 16 characters are copied, so the last
// byte stays zero and the text is always terminated; a name of 20 characters would be cut to 16.
struct Key17 {
    char text[17] = {};
    explicit Key17(const std::string& s) { std::memcpy(text, s.data(), std::min<size_t>(s.size(), 16)); }
};

class ParLists : public zrtest::RecordTest {
protected:
    ParLists() : RecordTest({"PARLIST", "PARLISTZRSC"}) {}

    // Inserted out of name order, so that a sorted walk must come from the read and not from the
    // order of insertion.
    void Fill() {
        for (const char* n : {"beta", "alpha", "delta", "gamma"}) {
            PARLIST r = List<PARLIST>(n, std::string("title of ") + n, 3);
            ASSERT_EQ(DbInsertC("PARLIST", 0, &r, sizeof r), 0);
        }
    }
    // The names a read and the DbOp 6 reads after it visit, and the end status.
    std::pair<std::vector<std::string>, short> Walk(const char* key, short op) {
        PARLIST r{};
        // A null key becomes "" because std::string can't be built from null; the buffer is then
        // not used.
        Key17 k(key ? key : "");
        std::vector<std::string> got;
        short st = key ? DbGetC("PARLIST", 0, k.text, 17, &r, sizeof r, op, 0)
                       : DbRelGetC("PARLIST", 0, &r, sizeof r, op, 0);
        // Stops at the first status that isn't 0. If the first read already fails, the list is
        // empty and its own status is returned, as for "absent": no names and 4.
        while (st == 0) {
            got.push_back(r.szParListName);
            st = DbRelGetC("PARLIST", 0, &r, sizeof r, 6, 0);
        }
        return {got, st};
    }
};

TEST_F(ParLists, Reads) {
    Fill();
    // A null key starts the walk with DbRelGetC, any other with DbGetC; end is the status that
    // stopped it.
    struct Case {
        const char* key;
        short op;
        std::vector<std::string> names;
        short end;
    };
    // From "beta", op 9 starts with beta itself and op 8 with delta after it. Op 11 includes its
    // key too but runs down the names.
    const Case cases[] = {
        {"beta", 5, {"beta"}, 9},
        {"absent", 5, {}, 4},
        {"beta", 9, {"beta", "delta", "gamma"}, 9},
        {"beta", 8, {"delta", "gamma"}, 9},
        {"delta", 11, {"delta", "beta", "alpha"}, 9},
        {nullptr, 12, {"gamma", "delta", "beta", "alpha"}, 9},
        {nullptr, 13, {"alpha", "beta", "delta", "gamma"}, 9},
        {nullptr, 9, {"alpha", "beta", "delta", "gamma"}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.key ? c.key : "-") << " op " << c.op);
        auto [names, end] = Walk(c.key, c.op);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(end, c.end);
    }
    // This is the statement of the last case, op 9 without a key, so a case added behind it
    // changes the text expected here.
    EXPECT_EQ(LastTraced("\n Select Query is "), "SELECT * FROM PARLIST  ORDER BY szParListName ASC\n");
    // An empty table: a first read answers 4, a next read 9.
    ASSERT_TRUE(Exec("DELETE FROM PARLIST"));
    EXPECT_EQ(Walk(nullptr, 12), (std::pair<std::vector<std::string>, short>{{}, 4}));
    PARLIST r{};
    EXPECT_EQ(DbRelGetC("PARLIST", 0, &r, sizeof r, 6, 0), 9);
}

TEST_F(ParLists, RecordsSurviveAndNamesStayUnique) {
    PARLIST r = List<PARLIST>("it's", "a \\ title", 50);
    ASSERT_EQ(DbInsertC("PARLIST", 0, &r, sizeof r), 0);
    PARLIST back;
    // The 0xEE filling makes any byte the read leaves unwritten show up in the memcmp below.
    std::memset(&back, 0xEE, sizeof back);
    Key17 k("it's");
    // The whole record is written even when a shorter length is passed.
    ASSERT_EQ(DbGetC("PARLIST", 0, k.text, 17, &back, 100, 5, 0), 0);
    EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
    // A second list of the same name is dropped.
    PARLIST other = List<PARLIST>("it's", "other", 1);
    // The second insert still answers 0, so only the rows tell that the first title and count were
    // kept.
    EXPECT_EQ(DbInsertC("PARLIST", 0, &other, sizeof other), 0);
    EXPECT_EQ(Rows("SELECT szParListTitle, byCnt FROM PARLIST"), (std::vector<std::vector<std::string>>{{"a \\ title", "50"}}));
    EXPECT_EQ(DbInsertC("PARLIST", 0, nullptr, 0), 1);

    PARLISTZRSC z = List<PARLISTZRSC>("sm", "system manager", 2);
    Put(z.domain, "001");
    Put(z.subnet, "0002");
    ASSERT_EQ(DbInsertC("PARLISTZRSC", 0, &z, sizeof z), 0);
    PARLISTZRSC zb{};
    Key17 kz("sm");
    ASSERT_EQ(DbGetC("PARLISTZRSC", 0, kz.text, 17, &zb, sizeof zb, 5, 0), 0);
    EXPECT_EQ(std::memcmp(&zb, &z, sizeof z), 0);
    // The entries begin with a zero byte; the full 1200 bytes show that it doesn't end the stored
    // value.
    EXPECT_EQ(Rows("SELECT LENGTH(pa), domain, subnet FROM PARLISTZRSC")[0],
              (std::vector<std::string>{"1200", "001", "0002"}));
}

TEST_F(ParLists, UpdateAndDelete) {
    Fill();
    PARLIST r = List<PARLIST>("beta", "new title", 9);
    // Fill stored the same byte pattern for "beta", so without this change the comparison couldn't
    // tell whether the entries were updated.
    r.pa[0].byParNo = 42;
    EXPECT_EQ(DbUpdateC("PARLIST", 0, &r, sizeof r), 0);
    PARLIST back{};
    Key17 k("beta");
    // Besides checking the update, this read picks the list that DbDeleteC removes below.
    ASSERT_EQ(DbGetC("PARLIST", 0, k.text, 17, &back, sizeof back, 5, 0), 0);
    EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
    // No list of that name: 9; a key without a condition: nothing changes.
    PARLIST none = List<PARLIST>("none", "x", 1);
    EXPECT_EQ(DbUpdateC("PARLIST", 0, &none, sizeof none), 9);
    EXPECT_EQ(DbUpdateC("PARLIST", 1, &none, sizeof none), 1);
    // Delete takes the list read.
    EXPECT_EQ(DbDeleteC("PARLIST", 0), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM PARLIST WHERE szParListName = 'beta'")[0][0], "0");
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM PARLIST")[0][0], "3");
}

TEST_F(ParLists, UpdateExRenamesThenWritesTheEntries) {
    Fill();
    PARLIST r = List<PARLIST>("omega", "renamed", 4);
    // The statement sets the name, title and count to the values in r and doesn't mention the
    // entries, so the record read back under the new name can equal r as a whole.
    DbExRequest req = Request("", "", 1,
                              "UPDATE PARLIST SET szParListName = 'omega', szParListTitle = 'renamed', byCnt = 4 "
                              "WHERE szParListName = 'alpha'");
    EXPECT_EQ(DbUpdateCEx("PARLIST", 0, &r, sizeof r, &req), 0);
    PARLIST back{};
    Key17 k("omega");
    ASSERT_EQ(DbGetC("PARLIST", 0, k.text, 17, &back, sizeof back, 5, 0), 0);
    EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
    // With alpha gone, the same statement run again below has no list to match.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM PARLIST WHERE szParListName = 'alpha'")[0][0], "0");
    // A statement that matches no list answers 9 and writes no entries.
    EXPECT_EQ(DbUpdateCEx("PARLIST", 0, &r, sizeof r, &req), 9);
    // Another mode runs the statement alone.
    DbExRequest alone = Request("", "", 0, "UPDATE PARLIST SET byCnt = 7 WHERE szParListName = 'gamma'");
    PARLIST g = List<PARLIST>("gamma", "x", 1);
    // A mark that must not reach the table. The count read back is 7 from the statement, not the 1
    // in g, and the entry isn't 99.
    g.pa[0].byParNo = 99;
    EXPECT_EQ(DbUpdateCEx("PARLIST", 0, &g, sizeof g, &alone), 0);
    ASSERT_EQ(DbGetC("PARLIST", 0, Key17("gamma").text, 17, &back, sizeof back, 5, 0), 0);
    EXPECT_EQ(back.byCnt, 7);
    EXPECT_NE(back.pa[0].byParNo, 99);

    // PARLISTZRSC always writes the entries after the statement, domain and subnet by the statement.
    PARLISTZRSC z = List<PARLISTZRSC>("old", "t", 1);
    ASSERT_EQ(DbInsertC("PARLISTZRSC", 0, &z, sizeof z), 0);
    // The title stays "t" as in the old record because the statement doesn't set it; another title
    // here would fail the final memcmp.
    PARLISTZRSC nz = List<PARLISTZRSC>("new", "t", 2);
    Put(nz.domain, "9");
    Put(nz.subnet, "8");
    DbExRequest zr = Request("", "", 0,
                             "UPDATE PARLISTZRSC SET szParListName = 'new', byCnt = 2, domain = '9', subnet = '8' "
                             "WHERE szParListName = 'old'");
    EXPECT_EQ(DbUpdateCEx("PARLISTZRSC", 0, &nz, sizeof nz, &zr), 0);
    PARLISTZRSC zb{};
    ASSERT_EQ(DbGetC("PARLISTZRSC", 0, Key17("new").text, 17, &zb, sizeof zb, 5, 0), 0);
    EXPECT_EQ(std::memcmp(&zb, &nz, sizeof nz), 0);
}

}  // namespace
