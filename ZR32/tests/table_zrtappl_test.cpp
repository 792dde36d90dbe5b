// The running-program table ZRTAPPL through the record exports, against the
// real server.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TableFixture.h"
#include "ZRTAPPL.h"

namespace {

using zrtest::Marked;
using zrtest::Put;
using zrtest::RowTexts;

ZRTAPPL Program(const char* task, uint16_t hwnd, const char* title = "Title") {
    ZRTAPPL r{};
    Put(r.szApplNavn, task, sizeof r.szApplNavn);
    r.hWnd = hwnd;
    r.iApplType = 1;
    Put(r.szApplTitel, title, sizeof r.szApplTitel);
    return r;
}

class ZrtapplTable : public zrtest::TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        SetUpTables({"ZRTAPPL"});
    }
    void Fill() {
        for (ZRTAPPL r : {Program("FRONTDSK", 0x1234, "Main menu"), Program("ALRECV32", 0x2001),
                          Program("IPDRV2", 0xFFFF, "Driver's window")}) {
            ASSERT_EQ(DbInsertC("ZRTAPPL", 0, &r, sizeof r), 0);
        }
    }
};

TEST_F(ZrtapplTable, GetCases) {
    struct Case {
        short keyNo, op;
        const char* key;
        bool rows;
        short status;
        std::vector<std::string> walk;
    };
    const Case cases[] = {
        {0, 5, "ALRECV32", true, 0, {"ALRECV32"}},
        {3, 5, "IPDRV2", true, 0, {"IPDRV2"}},  // every key number selects by task name
        {0, 5, "NOSUCH", true, 9, {}},
        {0, 5, "ALRECV32", false, 9, {}},
        {0, 9, "B", true, 0, {"IPDRV2", "FRONTDSK"}},  // ">=" reads descending
        {0, 11, "G", true, 0, {"ALRECV32", "FRONTDSK"}},
        {1, 12, "Z", true, 0, {"ALRECV32", "FRONTDSK", "IPDRV2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.keyNo << " " << c.op << " " << c.key << (c.rows ? "" : " empty"));
        ASSERT_TRUE(db().exec("DELETE FROM ZRTAPPL"));
        if (c.rows) Fill();
        char key[9] = {};
        Put(key, c.key, sizeof key);
        Marked<sizeof(ZRTAPPL)> rec;
        short st = DbGetC("ZRTAPPL", c.keyNo, key, 9, rec.bytes, sizeof(ZRTAPPL), c.op, 0);
        ASSERT_EQ(st, c.status);
        if (st) {
            EXPECT_EQ(rec.bytes[0], 0xEE);  // nothing found: the record is untouched
        }
        std::vector<std::string> got;
        while (st == 0) {
            got.push_back(rec.As<ZRTAPPL>().szApplNavn);
            st = DbRelGetC("ZRTAPPL", c.keyNo, rec.bytes, sizeof(ZRTAPPL), 6, 0);
        }
        EXPECT_EQ(got, c.walk);
        EXPECT_EQ(st, 9);
    }
}

TEST_F(ZrtapplTable, RecordsComeBackAsWritten) {
    Fill();
    // First reads the whole table in ascending task names; next walks the rest.
    std::vector<std::string> walk;
    ZRTAPPL r{};
    for (short st = DbRelGetC("ZRTAPPL", 0, &r, sizeof r, 12, 0); st == 0;
         st = DbRelGetC("ZRTAPPL", 0, &r, sizeof r, 6, 0)) {
        walk.push_back(std::string(r.szApplNavn) + "/" + std::to_string(r.hWnd) + "/" + r.szApplTitel);
    }
    EXPECT_EQ(walk, (std::vector<std::string>{"ALRECV32/8193/Title", "FRONTDSK/4660/Main menu",
                                              "IPDRV2/65535/Driver's window"}));
    // Limits and hostile texts.
    ZRTAPPL in{};
    std::memcpy(in.szApplNavn, "'\\\x80\xFF%_\"\\", 8);
    in.hWnd = 0;
    in.iApplType = -32768;
    std::memset(in.szApplTitel, '\'', 98);
    in.szApplTitel[98] = '\\';
    ASSERT_EQ(DbInsertC("ZRTAPPL", 0, &in, sizeof in), 0);
    ZRTAPPL out{};
    ASSERT_EQ(DbGetC("ZRTAPPL", 0, in.szApplNavn, 9, &out, sizeof out, 5, 0), 0);
    EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
}

TEST_F(ZrtapplTable, WritesAsCallersSeeThem) {
    Fill();
    // Update sets the window, type and title of the task name's rows.
    ZRTAPPL u = Program("ALRECV32", 0x4321, "New title");
    ASSERT_EQ(DbUpdateC("ZRTAPPL", 2, &u, sizeof u), 0);
    EXPECT_EQ(Rows("SELECT hWnd, szApplTitel FROM ZRTAPPL WHERE szApplNavn = 'ALRECV32'"),
              (RowTexts{{"17185", "New title"}}));
    // A task name without a row still answers 0; a missing record 9.
    ZRTAPPL none = Program("NOSUCH", 1);
    EXPECT_EQ(DbUpdateC("ZRTAPPL", 0, &none, sizeof none), 0);
    EXPECT_EQ(DbUpdateC("ZRTAPPL", 0, nullptr, 0), 9);
    EXPECT_EQ(DbInsertC("ZRTAPPL", 0, nullptr, 0), 1);
    // Two programs of one task name give two rows.
    ZRTAPPL twin = Program("ALRECV32", 0x0101);
    ASSERT_EQ(DbInsertC("ZRTAPPL", 0, &twin, sizeof twin), 0);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ZRTAPPL WHERE szApplNavn = 'ALRECV32'"), "2");
    // Delete without a kept row: the server's error, nothing deleted.
    EXPECT_NE(DbDeleteC("ZRTAPPL", 1), 0);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ZRTAPPL"), "4");
    // Delete after a get-equal removes the rows of that task name.
    char key[9] = "IPDRV2";
    ZRTAPPL r{};
    ASSERT_EQ(DbGetC("ZRTAPPL", 0, key, 9, &r, sizeof r, 5, 0), 0);
    ASSERT_EQ(DbDeleteC("ZRTAPPL", 0), 0);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ZRTAPPL"), "3");
}

// The main menu's delete at its start, as every Ex form, deletes nothing:
// the rows of programs that still run stay.
TEST_F(ZrtapplTable, DeleteAllRecordsAtStartDeletesNothing) {
    Fill();
    DbExRequest req{};
    for (short mode : {1, 2}) {
        for (const char* tail : {CMySQLZRTAPPL::kDeleteAllTail, "where szApplNavn = 'IPDRV2'", ""}) {
            SCOPED_TRACE(testing::Message() << mode << " " << tail);
            req.iSqlMode = mode;
            std::strcpy(req.szSqlTail, tail);
            EXPECT_EQ(DbDeleteCEx("ZRTAPPL", 0, &req), 0);
            EXPECT_EQ(Value("SELECT COUNT(*) FROM ZRTAPPL"), "3");
        }
    }
    char key[9] = "FRONTDSK";
    ZRTAPPL r{};
    EXPECT_EQ(DbGetC("ZRTAPPL", 0, key, 9, &r, sizeof r, 5, 0), 0);
}

}  // namespace
