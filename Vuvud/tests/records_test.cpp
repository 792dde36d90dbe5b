// Plant pictures in the tables: a picture read back as it was written, the
// shared queries, the blank titles and the network bytes, and new ids.
#include "PictureRecords.h"
#include "VuvudDbTest.h"

namespace {

// Fields not set here stay zero, byRecType among them: 0 marks a head, where Object sets 1.
// byReserved1 carries the family.
MIMICOBJ Head(uint16_t id, const std::string& name, uint8_t family = 0) {
    MIMICOBJ r{};
    r.wVuvudObjectId = id;
    Put(r.mobd.szVuvudName, name);
    Put(r.mobd.szVuvudTitle, "Title " + name);
    r.mobd.wObjVerNo = 2;
    Put(r.mobd.szPictFileName, name + ".bmp");
    r.byReserved1 = family;
    return r;
}

MIMICOBJ Object(uint16_t id, const std::string& adr, uint16_t x, uint16_t y, uint8_t family = 0,
                const std::string& title = "cold room") {
    MIMICOBJ r{};
    r.wVuvudObjectId = id;
    r.byRecType = 1;
    Put(r.moad.apk.szSysAdr, adr);
    // The family picks the controller type, AK2 for a nonzero family and EKC.202 for 0, so a row's
    // type and its family byte agree.
    Put(r.moad.apk.szZRCId, family ? "AK2" : "EKC.202");
    Put(r.moad.apk.szZrcAppl, "appl1");
    r.moad.apk.wVuvudX = x;
    r.moad.apk.wVuvudY = y;
    if (family) {
        // Two different nonzero values, so that a lost, zeroed or swapped byte shows when the row
        // is read back.
        r.moad.apk.byUnused[0] = 5;
        r.moad.apk.byUnused[1] = 9;
    }
    r.moad.u.wVuvudObjectId = 3;
    Put(r.moad.szApplTitle, title);
    r.byReserved1 = family;
    return r;
}

class Records : public VuvudDbTest {
protected:
    // A failed ASSERT in a helper leaves only the helper: the calling test goes on with the rows
    // stored so far.
    void Store(std::vector<MIMICOBJ> rows) {
        for (MIMICOBJ& r : rows) ASSERT_EQ(InsertRow(r), 0);
    }
};

TEST_F(Records, APictureReadsBackAsWrittenInKeyOrder) {
    // The two objects go in with 001:002 ahead of 001:001, so the order checked below can only
    // come from the reading.
    Store({Head(1, "first"), Object(1, "001:002", 50, 60), Object(1, "001:001", 10, 20), Head(2, "empty")});
    MIMICOBJ head;
    std::vector<MIMICOBJ> rows;
    ASSERT_EQ(ReadPicture(1, head, rows), 0);
    const MIMICOBJ first = Head(1, "first");
    // The whole record is compared, so a field that Head left at zero must come back as zero too.
    EXPECT_EQ(std::memcmp(&head, &first, sizeof head), 0);
    ASSERT_EQ(rows.size(), 2u);
    MIMICOBJ want = Object(1, "001:001", 10, 20);
    EXPECT_EQ(std::memcmp(&rows[0], &want, sizeof want), 0);
    EXPECT_STREQ(rows[1].moad.apk.szSysAdr, "001:002");
    // A picture without objects is its head alone.
    ASSERT_EQ(ReadPicture(2, head, rows), 0);
    EXPECT_STREQ(head.mobd.szVuvudName, "empty");
    EXPECT_TRUE(rows.empty());
    // 4 is the answer when no row matches; 0 means success. The same two codes return in the tests
    // below.
    EXPECT_EQ(ReadHead(7, head), 4);
}

TEST_F(Records, SystemManagerRowsKeepBlankTitlesAndTheirNetwork) {
    // Both objects get the same title of three blanks, so the different results below come from
    // the family alone.
    Store({Head(4, "ak", kFamilySystemManager), Object(4, "002:000", 1, 1, kFamilySystemManager, "   "),
           Head(5, "fb"), Object(5, "001:003", 1, 1, 0, "   ")});
    std::vector<MIMICOBJ> rows;
    ASSERT_EQ(ReadObjectRows(4, rows), 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_STREQ(rows[0].moad.szApplTitle, "   ");
    EXPECT_EQ(rows[0].moad.apk.byUnused[0], 5);
    EXPECT_EQ(rows[0].moad.apk.byUnused[1], 9);
    EXPECT_EQ(PictureFamily(4), kFamilySystemManager);
    // The same vector is passed again and must be refilled, not appended to: rows[0] is now the
    // row of picture 5.
    ASSERT_EQ(ReadObjectRows(5, rows), 0);
    EXPECT_STREQ(rows[0].moad.szApplTitle, "");
    EXPECT_EQ(PictureFamily(5), 0);
    // A picture without a head gives -1, which keeps it apart from family 0.
    EXPECT_EQ(PictureFamily(6), -1);
}

TEST_F(Records, NamesAreFoundWithinTheirFamilyApostrophesAndAll) {
    // The third name has a backslash in front of an apostrophe. Both must reach the table
    // unchanged, or the lookup below would not find id 3.
    Store({Head(1, "Bob's room"), Head(2, "ak room", kFamilySystemManager), Head(3, "x\\' OR 1=1 -- ")});
    MIMICOBJ head;
    ASSERT_EQ(FindPictureByName("Bob's room", 0, head), 0);
    EXPECT_EQ(head.wVuvudObjectId, 1);
    EXPECT_STREQ(head.mobd.szVuvudName, "Bob's room");
    // The name exists, but in the other family, so the search ends with 4 as for an unknown name.
    EXPECT_EQ(FindPictureByName("ak room", 0, head), 4);
    EXPECT_EQ(FindPictureByName("ak room", kFamilySystemManager, head), 0);
    // A name is a value, not SQL.
    ASSERT_EQ(FindPictureByName("x\\' OR 1=1 -- ", 0, head), 0);
    EXPECT_EQ(head.wVuvudObjectId, 3);
    EXPECT_EQ(FindPictureByName("nothing' OR '1'='1", 0, head), 4);
}

TEST_F(Records, ListFirstObjectOneRowUpdateAndDelete) {
    // The heads are stored in the order 4, 1, 2; the list must come back as 1, 2, 4.
    Store({Head(4, "d"), Head(1, "a"), Object(1, "001:001", 1, 2), Object(1, "001:002", 3, 4), Head(2, "b")});
    std::vector<MIMICOBJ> heads;
    ASSERT_EQ(ListPictures(heads), 0);
    std::vector<uint16_t> ids;
    for (auto& h : heads) ids.push_back(h.wVuvudObjectId);
    EXPECT_EQ(ids, (std::vector<uint16_t>{1, 2, 4}));
    EXPECT_EQ(NewPictureId(ids), 3);

    MIMICOBJ row;
    ASSERT_EQ(FirstObjectRow(1, row), 0);
    EXPECT_EQ(row.byRecType, 1);
    // Picture 2 has a head and no objects. The head must not be taken for an object row, so the
    // answer is 4.
    EXPECT_EQ(FirstObjectRow(2, row), 4);

    // The key holds the position as well as address, type and application, so it is rebuilt with
    // the 3, 4 the row was stored with.
    APPLKEY key = Object(1, "001:002", 3, 4).moad.apk;
    ASSERT_EQ(ReadObjectRow(1, key, row), 0);
    Put(row.moad.szApplTitle, "renamed");
    // No key is passed: the row to change is found from the record itself, whose key fields were
    // left as they were read.
    ASSERT_EQ(UpdateObjectRow(row), 0);
    ASSERT_EQ(ReadObjectRow(1, key, row), 0);
    EXPECT_STREQ(row.moad.szApplTitle, "renamed");
    ASSERT_EQ(DeleteObjectRow(1, key), 0);
    EXPECT_EQ(ReadObjectRow(1, key, row), 4);
    std::vector<MIMICOBJ> rows;
    ASSERT_EQ(ReadObjectRows(1, rows), 0);
    EXPECT_EQ(rows.size(), 1u);
}

TEST(NewPictureId, SmallestFreeBelow2000) {
    EXPECT_EQ(NewPictureId({}), 1);
    // 3 is the first gap. The 2500 lies above the range and does not influence the result.
    EXPECT_EQ(NewPictureId({1, 2, 4, 2500}), 3);
    std::vector<uint16_t> all;
    // Ids 1 to 1999 are taken. 2000 is still free, yet the answer is 0 for "none left", so the
    // upper limit is exclusive.
    for (uint16_t i = 1; i < 2000; ++i) all.push_back(i);
    EXPECT_EQ(NewPictureId(all), 0);
    all.push_back(2000);
    EXPECT_EQ(NewPictureId(all), 0);
}

TEST_F(Records, ControllerTypesOfAFamilyAndTheViewsOfOne) {
    // The index doubles as the parameter number, so two views of one type and application still
    // differ in both.
    auto view = [](const char* id, const char* appl, uint8_t idx) {
        ZRCOBJ v{};
        Put(v.szZRCId, id);
        Put(v.szZrcAppl, appl);
        v.byViewIdx = idx;
        v.byParNo = idx;
        v.byViewType = 1;
        Put(v.u.value.szPreText, "T=");
        return v;
    };
    // EKC.202/a1 has two views but must be listed once as a type. The rows go in unsorted, and the
    // AK2 one belongs to the other family.
    for (ZRCOBJ v : {view("EKC.202", "a1", 0), view("EKC.202", "a1", 1), view("EKC.202", "a2", 0),
                     view("AK2", "x", 0), view("EKC.101", "b", 0)})
        ASSERT_EQ(DbInsert("ZRCOBJ", 0, &v, sizeof v, 0), 0);
    std::vector<ZrcType> types;
    ASSERT_EQ(ReadZrcTypes(kFamilyFieldbus, types), 0);
    std::vector<std::string> names;
    for (auto& t : types) names.push_back(t.id + "/" + t.appl);
    EXPECT_EQ(names, (std::vector<std::string>{"EKC.101/b", "EKC.202/a1", "EKC.202/a2"}));
    ASSERT_EQ(ReadZrcTypes(kFamilySystemManager, types), 0);
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types[0].id, "AK2");
    std::vector<ZRCOBJ> views;
    ASSERT_EQ(ReadObjectViews("EKC.202", "a1", views), 0);
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[1].byViewIdx, 1);
    EXPECT_STREQ(views[0].u.value.szPreText, "T=");
}

class NameCheck : public VuvudDbTest {
protected:
    bool OpenTables() const override { return false; }
};

TEST_F(NameCheck, ForbiddenCharactersAreRefusedWithTheList) {
    // Append mode keeps what the file already holds and adds the new section behind it.
    std::ofstream(program_file("DATABASE.INI"), std::ios::app) << "\r\n[SpecialCharacter]\r\nCharacter=*,?,|\r\n";
    // The structure server as the program has it (no tables opened).
    ASSERT_EQ(ZRServerInitC(), 0);
    Boxes boxes;
    EXPECT_TRUE(CheckPictureName("Room 1"));
    EXPECT_FALSE(CheckPictureName("Room?"));
    // One box after two calls: the accepted name shows none, and the refused one shows the list as
    // it stands in the file.
    ASSERT_EQ(boxes.seen.size(), 1u) << ::testing::PrintToString(boxes.seen);
    EXPECT_EQ(boxes.seen[0], "WARNING: Following characters are not allowed *,?,|");
}

}  // namespace
