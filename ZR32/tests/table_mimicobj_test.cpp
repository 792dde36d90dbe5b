// The plant-picture tables MIMICOBJ, MIMICOBN and the archive _MIMICOBJ_
// through the record exports, against the real server; archive files
// written and read back by the client.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ArchiveDump.h"
#include "MIMICOBJ.h"
#include "RecordTest.h"
#include "_MIMICOBJ_.h"

namespace {

using zrtest::Put;
using Table = std::vector<std::vector<std::string>>;

MIMICOBJ Head(uint16_t id, const std::string& name) {
    MIMICOBJ r{};
    r.wVuvudObjectId = id;
    r.byRecType = 0;
    Put(r.mobd.szVuvudName, name);
    Put(r.mobd.szVuvudTitle, "title of " + name);
    r.mobd.wObjVerNo = 3;
    Put(r.mobd.szPictFileName, "C:\\ZRM\\PICT\\" + name + ".bmp");
    return r;
}

MIMICOBJ Object(uint16_t id, const std::string& adr, const std::string& zrc, uint16_t x, uint16_t y,
                int linkTo = -1) {
    MIMICOBJ r{};
    r.wVuvudObjectId = id;
    r.byRecType = 1;
    Put(r.moad.apk.szSysAdr, adr);
    Put(r.moad.apk.szZRCId, zrc);
    Put(r.moad.apk.szZrcAppl, "appl");
    r.moad.apk.wVuvudX = x;
    r.moad.apk.wVuvudY = y;
    if (linkTo >= 0) {
        r.moad.byObjectRefType = 0;
        r.moad.u.wVuvudObjectId = static_cast<uint16_t>(linkTo);
    } else {
        r.moad.byObjectRefType = 1;
        Put(r.moad.u.ZRCId.szZRCId, zrc);
        Put(r.moad.u.ZRCId.szZrcAppl, "linked");
    }
    Put(r.moad.szApplTitle, "obj");
    r.byReserved2 = 7;
    return r;
}

std::string Name(const unsigned char* key) {
    uint16_t id;
    std::memcpy(&id, key, 2);
    std::string s = std::to_string(id) + "/" + std::to_string(key[2]);
    if (key[2] == 1) s += "/" + std::string(reinterpret_cast<const char*>(key) + 3);
    return s;
}

class Pictures : public zrtest::RecordTest {
protected:
    Pictures() : RecordTest({"MIMICOBJ", "MIMICOBN", "_MIMICOBJ_"}) {}

    void Fill() {
        for (MIMICOBJ r : {Head(2, "second"), Object(2, "001:003", "ZRC.1", 10, 20, 1), Head(1, "first"),
                           Object(1, "001:002", "ZRC.2", 5, 5), Object(1, "001:001", "ZRC.1", 1, 1, 2)}) {
            ASSERT_EQ(DbInsertC("MIMICOBJ", 0, &r, sizeof r), 0);
        }
    }
};

TEST_F(Pictures, RowsOfEachKindSurvive) {
    for (MIMICOBJ r : {Head(1, "pic"), Object(1, "001:002", "ZRC.1", 3, 4, 9), Object(1, "002:001", "ZRC.2", 5, 6)}) {
        SCOPED_TRACE(r.byRecType);
        ASSERT_EQ(DbInsertC("MIMICOBJ", 0, &r, sizeof r), 0);
        MIMICOBJ back;
        std::memset(&back, 0xEE, sizeof back);
        unsigned char key[48] = {};
        std::memcpy(key, &r, r.byRecType == 1 ? 48 : 3);  // a head row has no object part
        ASSERT_EQ(DbGetC("MIMICOBJ", 0, key, 48, &back, sizeof back, 5, 0), 0);
        EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
    }
    // The columns of the other kind hold " " and 0.
    EXPECT_EQ(Rows("SELECT moad_apk_szSysAdr, moad_apk_wVuvudX, mobd_szVuvudName, moad_u_ZRCId_szZRCId, "
                   "moad_u_wVuvudObjectId FROM MIMICOBJ ORDER BY byRecType, moad_byObjectRefType"),
              (Table{{" ", "0", "pic", " ", "0"}, {"001:002", "3", " ", " ", "9"}, {"002:001", "5", " ", "ZRC.2", "0"}}));
}

TEST_F(Pictures, ApostrophesAndTheTitleRule) {
    MIMICOBJ r = Object(4, "001:001", "it's", 1, 2);
    Put(r.moad.szApplTitle, "ab");
    r.byReserved1 = '$';
    r.byReserved4 = 9;
    ASSERT_EQ(DbInsertC("MIMICOBJ", 0, &r, sizeof r), 0);
    // The caller's record holds the back-quotes, the row too.
    EXPECT_STREQ(r.moad.apk.szZRCId, "it`s");
    EXPECT_EQ(r.byReserved4, 2);
    EXPECT_EQ(Rows("SELECT moad_apk_szZRCId, moad_u_ZRCId_szZRCId, byReserved4 FROM MIMICOBJ"),
              (Table{{"it`s", "it`s", "2"}}));
    // A key with an apostrophe finds it; the record reads back with apostrophes.
    unsigned char key[48] = {};
    MIMICOBJ k = Object(4, "001:001", "it's", 1, 2);
    std::memcpy(key, &k, 48);
    MIMICOBJ back{};
    ASSERT_EQ(DbGetC("MIMICOBJ", 0, key, 48, &back, sizeof back, 5, 0), 0);
    EXPECT_STREQ(back.moad.apk.szZRCId, "it's");
    EXPECT_STREQ(back.moad.u.ZRCId.szZRCId, "it's");
    // A stored empty title with byReserved4 3 reads back as three blanks.
    ASSERT_TRUE(Exec("UPDATE MIMICOBJ SET moad_szApplTitle = '', byReserved4 = 3"));
    ASSERT_EQ(DbGetC("MIMICOBJ", 0, key, 48, &back, sizeof back, 5, 0), 0);
    EXPECT_STREQ(back.moad.szApplTitle, "   ");
    // Without '%' or '$' byReserved4 is stored as given.
    MIMICOBJ plain = Object(5, "001:001", "x", 1, 2);
    plain.byReserved4 = 9;
    ASSERT_EQ(DbInsertC("MIMICOBJ", 0, &plain, sizeof plain), 0);
    EXPECT_EQ(Rows("SELECT byReserved4 FROM MIMICOBJ WHERE wVuvudObjectId = 5")[0][0], "9");
}

TEST_F(Pictures, KeyScansAndKeyReads) {
    Fill();
    // DbOp 59 starts at the first key of the table whatever the key holds; 58 steps on.
    unsigned char key[48] = {};
    key[0] = 2;
    std::vector<std::string> seen;
    short st = DbGetC("MIMICOBJ", 0, key, 48, nullptr, 0, 59, 0);
    while (st == 0) {
        seen.push_back(Name(key));
        st = DbGetC("MIMICOBJ", 0, key, 48, nullptr, 0, 58, 0);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1/0", "1/1/001:001", "1/1/001:002", "2/0", "2/1/001:003"}));
    EXPECT_EQ(st, 9);
    // RelGet 12 starts at the highest key.
    MIMICOBJ r{};
    ASSERT_EQ(DbRelGetC("MIMICOBJ", 0, &r, sizeof r, 12, 0), 0);
    EXPECT_STREQ(r.moad.apk.szSysAdr, "001:003");
    ASSERT_EQ(DbRelGetC("MIMICOBJ", 0, &r, sizeof r, 6, 0), 0);
    EXPECT_EQ(r.byRecType, 0);
    // A key-1 read gives back the network number only.
    unsigned char k1[6] = {1, 0, 0, 0, 2, 0};
    ASSERT_EQ(DbGetC("MIMICOBJ", 1, k1, 6, nullptr, 0, 5, 0), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(k1) + 1, 3), "001");
    EXPECT_EQ(k1[4], 2);
    // Key 2: the objects that link to picture 1.
    unsigned char k2[6] = {1, 0, 1, 0, 2, 0};
    ASSERT_EQ(DbGetC("MIMICOBJ", 2, k2, 6, &r, sizeof r, 5, 0), 0);
    EXPECT_STREQ(r.moad.apk.szSysAdr, "001:003");
    // Without a record, other reads are refused.
    EXPECT_EQ(DbGetC("MIMICOBJ", 0, key, 48, nullptr, 0, 12, 0), 9);
    // MIMICOBN is a table of its own behind the same class.
    EXPECT_EQ(DbRelGetC("MIMICOBN", 0, &r, sizeof r, 12, 0), 9);
}

TEST_F(Pictures, UpdateAndDeleteOneObject) {
    Fill();
    MIMICOBJ r = Object(1, "001:002", "ZRC.2", 5, 5);
    Put(r.moad.szApplTitle, "moved");
    EXPECT_EQ(DbUpdateC("MIMICOBJ", 0, &r, sizeof r), 0);
    EXPECT_EQ(Rows("SELECT moad_apk_szSysAdr FROM MIMICOBJ WHERE moad_szApplTitle = 'moved'"), (Table{{"001:002"}}));
    EXPECT_EQ(DbUpdateC("MIMICOBJ", 3, &r, sizeof r), 1);
    // A key read with DbOp 5, then Delete: that object goes.
    unsigned char key[48] = {};
    std::memcpy(key, &r, 48);
    ASSERT_EQ(DbGetC("MIMICOBJ", 0, key, 48, nullptr, 0, 5, 0), 0);
    EXPECT_EQ(DbDeleteC("MIMICOBJ", 0), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM MIMICOBJ")[0][0], "4");
    EXPECT_EQ(DbDeleteC("MIMICOBJ", 3), 1);
    // DeleteEx with a tail deletes one picture; without a request every row.
    DbExRequest tail = Request("", "", 1, " where wVuvudObjectId = 2");
    EXPECT_EQ(DbDeleteCEx("MIMICOBJ", 0, &tail), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM MIMICOBJ")[0][0], "2");
    DbExRequest link = Request("", "", 1, "UPDATE MIMICOBJ SET moad_u_wVuvudObjectId = 7 WHERE wVuvudObjectId = 1");
    EXPECT_EQ(DbUpdateCEx("MIMICOBJ", 0, &r, sizeof r, &link), 0);
    EXPECT_EQ(DbDeleteCEx("MIMICOBJ", 0, nullptr), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM MIMICOBJ")[0][0], "0");
}

// ---- the archive ----

class Archive : public Pictures {
protected:
    void FillArchive(const std::string& archive) {
        DbExRequest req = Request("_MIMICOBJ_", "MIMICOBJ", 0, archive);
        MIMICOBJ odd = Object(3, "001:001", "it's", 1, 1);
        Put(odd.moad.szApplTitle, "t\th\nl \\ '");
        for (MIMICOBJ r : {Head(3, "pic"), odd, Object(3, "001:002", "Z", 2, 2, 4)}) {
            ASSERT_EQ(DbInsertCEx("_MIMICOBJ_", 0, &r, sizeof r, &req), 0);
        }
    }
    Table ArchiveRows() { return Rows("SELECT * FROM _MIMICOBJ_ ORDER BY wVuvudObjectId, byRecType, moad_apk_szSysAdr"); }
    std::string folder_;
};

TEST_F(Archive, RowsBehindTheArchiveName) {
    FillArchive("arch'ive");
    // InsertEx writes the texts as given, apostrophes included.
    EXPECT_EQ(Rows("SELECT szArqFileName, moad_apk_szZRCId FROM _MIMICOBJ_ WHERE byRecType = 1 ORDER BY 2"),
              (Table{{"arch'ive", "it's"}, {"arch'ive", "Z"}}));
    MIMICOBJ r{};
    EXPECT_EQ(DbRelGetC("_MIMICOBJ_", 3, &r, sizeof r, 6, 0), 9);  // nothing read yet
    // The script export: key 3 with DbOp 8, then RelGet 6.
    int n = 0;
    short st = DbGetC("_MIMICOBJ_", 3, nullptr, 0, &r, sizeof r, 8, 0);
    while (st == 0) {
        ++n;
        st = DbRelGetC("_MIMICOBJ_", 3, &r, sizeof r, 6, 0);
    }
    EXPECT_EQ(n, 3);
    // GetEx with a tail; the plain Insert has no archive name and is refused.
    DbExRequest get = Request("_MIMICOBJ_", "MIMICOBJ", 1, "where byRecType = 0");
    ASSERT_EQ(DbGetCEx("_MIMICOBJ_", 0, nullptr, 0, &r, sizeof r, 5, 0, &get), 0);
    EXPECT_STREQ(r.mobd.szVuvudName, "pic");
    MIMICOBJ h = Head(9, "x");
    EXPECT_NE(DbInsertC("_MIMICOBJ_", 0, &h, sizeof h), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM _MIMICOBJ_")[0][0], "3");
}

TEST_F(Archive, ExportedAndImportedBackFromAFolderWithAnApostrophe) {
    // The suite's account has no FILE right: the server could neither write nor read these files.
    for (const auto& g : Rows("SHOW GRANTS")) EXPECT_EQ(g[0].find(" FILE"), std::string::npos) << g[0];
    FillArchive("archive one");
    const std::string dir = session().root() + "/it's a folder";
    std::filesystem::create_directories(dir + "/MYSQL");
    const std::string winPath = dir + "\\MYSQL\\pics_MIC.txt";  // backslashes as the programs write them
    const Table before = ArchiveRows();
    DbExRequest out = Request("_MIMICOBJ_", "_MIMICOBJ_", 0, "", " SELECT * FROM _MIMICOBJ_ INTO OUTFILE '" + winPath + "' ");
    ASSERT_EQ(DbGetCEx("_MIMICOBJ_", 0, nullptr, 0, nullptr, 0, 5, 0, &out), 0);
    const std::string file = dir + "/MYSQL/pics_MIC.txt";
    ASSERT_TRUE(std::filesystem::exists(file));
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);  // three rows, one escaped line feed
    EXPECT_NE(text.find("t\\\th\\\nl \\\\ '"), std::string::npos);
    // A second dump to the same file is refused, as the server would.
    EXPECT_EQ(DbGetCEx("_MIMICOBJ_", 0, nullptr, 0, nullptr, 0, 5, 0, &out), 1);

    ASSERT_EQ(DbDeleteCEx("_MIMICOBJ_", 0, nullptr), 0);
    ASSERT_EQ(ArchiveRows().size(), 0u);
    DbExRequest load = Request("_MIMICOBJ_", "_MIMICOBJ_", 0, "", " LOAD DATA INFILE '" + winPath + "' INTO TABLE _MIMICOBJ_");
    ASSERT_EQ(DbGetCEx("_MIMICOBJ_", 0, nullptr, 0, nullptr, 0, 5, 0, &load), 0);
    EXPECT_EQ(ArchiveRows(), before);
}

TEST_F(Archive, APathCannotBreakOutAndBadFilesStoreNothing) {
    FillArchive("a");
    const std::string dir = session().root();
    // The apostrophe ends no string: the whole text up to the last one is the path.
    DbExRequest evil = Request("_MIMICOBJ_", "_MIMICOBJ_", 0, "",
                               " LOAD DATA INFILE '" + dir + "/x' INTO TABLE MIMICOBJ -- ' INTO TABLE _MIMICOBJ_");
    EXPECT_EQ(DbGetCEx("_MIMICOBJ_", 0, nullptr, 0, nullptr, 0, 5, 0, &evil), 1);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM MIMICOBJ")[0][0], "0");
    // A file whose second line does not fit the table: nothing of it is stored.
    const std::string bad = dir + "/bad.txt";
    zrtab::DumpRow good(22, std::string("0"));
    std::ofstream(bad, std::ios::binary) << zrtab::DumpLine(good) << "too\tfew\n";
    DbExRequest load = Request("_MIMICOBJ_", "_MIMICOBJ_", 0, "", " LOAD DATA INFILE '" + bad + "' INTO TABLE _MIMICOBJ_");
    EXPECT_EQ(DbGetCEx("_MIMICOBJ_", 0, nullptr, 0, nullptr, 0, 5, 0, &load), 1);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM _MIMICOBJ_")[0][0], "3");
    // Another whole statement runs on the server.
    DbExRequest other = Request("_MIMICOBJ_", "_MIMICOBJ_", 0, "", "DELETE FROM _MIMICOBJ_ WHERE byRecType = 0");
    EXPECT_EQ(DbGetCEx("_MIMICOBJ_", 0, nullptr, 0, nullptr, 0, 5, 0, &other), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM _MIMICOBJ_")[0][0], "2");
}

TEST(ArchiveDump, TheTextFormRoundTrips) {
    const zrtab::DumpRow row = {std::string("a\tb\nc\\d", 7), std::nullopt, std::string("x\0y", 3), std::string(""),
                                std::string("N")};
    const std::string line = zrtab::DumpLine(row);
    EXPECT_EQ(line, std::string("a\\\tb\\\nc\\\\d\t\\N\tx\\0y\t\tN\n"));
    EXPECT_EQ(zrtab::ParseDump(line + line), (std::vector<zrtab::DumpRow>{row, row}));
    // What the server also reads: the letter escapes, and a last line without a line feed.
    EXPECT_EQ(zrtab::ParseDump("\\t\\n\\r\\b\\Z\\0\\q\t\\N"),
              (std::vector<zrtab::DumpRow>{{std::string("\t\n\r\b\x1a\0q", 7), std::nullopt}}));
}

}  // namespace
