// Plant-picture archives: pictures with their links, controller
// applications, icons and bitmaps exported into an archive and imported into
// an empty installation and into one holding an older version; archives
// that carry names which are not plain file names or SQL scripts refused;
// old picture rows converted.
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "ArchiveExport.h"
#include "ArchiveImport.h"
#include "Crush32.h"
#include "ObjectMigration.h"
#include "OldFileConvert.h"
#include "PictureRecords.h"
#include "PictureRows.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/paths.h"

namespace fs = std::filesystem;

namespace {

// A tree item's text and image.
std::pair<std::string, int> TreeItem(HWND tree, HTREEITEM h) {
    // The control is told the buffer size, so text longer than 63 characters comes back cut; the
    // names these tests look up are far shorter.
    char text[64] = {};
    TVITEMA item{};
    item.mask = TVIF_TEXT | TVIF_IMAGE;
    item.hItem = h;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    TreeView_GetItem(tree, &item);
    return {text, item.iImage};
}

// Builds a small plant twice over, as database rows and as image files below the session root, and
// reads both back as strings, maps and sets. A test typically calls Plant, takes a snapshot with
// Pictures and Views, exports, calls Wipe, imports and compares with the snapshot. The image files
// hold short marker texts instead of real images, so the byte comparison tells which side a file
// came from.
class ArchiveTest : public VuvudDbTest {
protected:
    // The trailing slash matters: callers append a file name directly, and the same strings go
    // into TESK.INI as folder entries.
    std::string Folder(const char* name) const { return session().root() + "/" + name + "/"; }
    // The base SetUp writes this text behind its own [Systeminfo] lines, hence the section header
    // of its own. It is called before the folders it names exist; SetUp below creates them
    // afterwards.
    std::string TeskIni() const override {
        return "[Install]\r\nEXPDir=" + Folder("exp") + "\r\nZRPICTUREDir=" + Folder("pictures") +
               "\r\nZRSYMBOLDIR=" + Folder("symbols") + "\r\nZRApplPicDir=" + Folder("appl") + "\r\nDATADir=" +
               Folder("data") + "\r\n";
    }
    // The base part has to run first, since it provides the database and the session whose root
    // Folder() uses.
    void SetUp() override {
        VuvudDbTest::SetUp();
        // The base class empties the live tables but not these. Rows left in the two work tables
        // would upset the checks that WorkRows() is 0.
        for (const char* t : {"_MIMICOBJ_", "_ZRCOBJ_", "MIMICOBN"}) ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t));
        for (const char* f : {"exp", "pictures", "symbols", "appl", "data", "out"}) fs::create_directories(Folder(f));
    }
    // Binary mode keeps the bytes as given. The temporary stream is closed at the end of the
    // statement, so the file is complete when the function returns.
    static void Write(const std::string& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    // A file that cannot be opened gives an empty string, so comparing with a marker such as
    // "BMmain" also fails when the file is missing.
    static std::string Read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Lists one level, subfolders included, by bare name. With the error code a folder that does
    // not exist gives an empty set instead of an exception, so an empty result does not prove that
    // the folder is there.
    static std::set<std::string> Names(const std::string& dir) {
        std::set<std::string> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec)) out.insert(e.path().filename().string());
        return out;
    }

    // The record starts zeroed, which leaves byRecType at 0, the value that marks a picture's head
    // row in the queries here. Name, title, version and picture file are what an import matches
    // pictures by, so a change to one of them makes a different picture.
    static MIMICOBJ Head(uint16_t id, const char* name, const char* title, const char* file) {
        MIMICOBJ h{};
        h.wVuvudObjectId = id;
        Put(h.mobd.szVuvudName, name);
        Put(h.mobd.szVuvudTitle, title);
        h.mobd.wObjVerNo = 1;
        Put(h.mobd.szPictFileName, file);
        return h;
    }
    // With byObjectRefType 0 the union holds the id of another picture. That id is the value an
    // import has to renumber when the linked picture gets a new one.
    static MIMICOBJ Link(uint16_t id, const char* adr, uint16_t to, const char* title) {
        MIMICOBJ r = Row(id, adr, "AK.1", "Tank", 10, 20);
        r.moad.byObjectRefType = 0;
        r.moad.u.wVuvudObjectId = to;
        Put(r.moad.szApplTitle, title);
        return r;
    }
    // Taking the record by value lets callers pass temporaries and keeps their own copy untouched.
    // A failed insert ends this helper and marks the test as failed, but the calling test body
    // goes on.
    static void Insert(MIMICOBJ r) { ASSERT_EQ(DbInsert("MIMICOBJ", 0, &r, sizeof r, 0), 0); }
    static void Insert(ZRCOBJ v) { ASSERT_EQ(DbInsert("ZRCOBJ", 1, &v, sizeof v, 0), 0); }

    // Pictures 1 "Main" and 2 "Sub" link to each other; 3 "Other" stands apart.
    // "AK.1"/"Tank" has a symbol view (icon pump) and an application picture (tank.bmp).
    void Plant(const char* title = "Machine room", const char* pumpIcon = "ICOpump") {
        // Title and icon text are parameters so that a test can plant the same ids with one
        // difference: another title keeps picture 1 from matching the archived one, and "ICOold"
        // shows whether the icon file was overwritten.
        Insert(Head(1, "Main", title, "main.bmp"));
        Insert(Link(1, "001:002", 2, "To sub"));
        MIMICOBJ other = Row(1, "001:003", "AK.2", "Std", 50, 60);
        // Reference type 1 makes this an object that stands for a controller application and not
        // for a picture. It is also what draws AK.2/Std into an export of picture 1.
        other.moad.byObjectRefType = 1;
        Insert(other);
        // The apostrophe in the title travels through dump and import, so a quoting mistake on the
        // way would show up when the snapshots are compared.
        Insert(Head(2, "Sub", "O'Brien's", "sub.bmp"));
        Insert(Link(2, "001:004", 1, "Back"));
        Insert(Head(3, "Other", "Not linked", "other.bmp"));
        Insert(ValueView("AK.1", "Tank", 1, 5, 5));
        ZRCOBJ sym{};
        Put(sym.szZRCId, "AK.1");
        Put(sym.szZrcAppl, "Tank");
        sym.byViewIdx = 1;
        sym.byViewType = 0;
        // The symbol is stored without an extension while its file is pump.ico; the application
        // picture below is stored with its full file name.
        Put(sym.u.aSymbols[0].szName, "pump");
        Insert(sym);
        ZRCOBJ pic{};
        Put(pic.szZRCId, "AK.1");
        Put(pic.szZrcAppl, "Tank");
        pic.byViewIdx = 1;
        pic.byViewType = 3;
        Put(pic.u.szApplBkGnd, "tank.bmp");
        Insert(pic);
        Insert(ValueView("AK.2", "Std", 2, 1, 1));
        Insert(ValueView("AK.3", "Far", 2, 1, 1));  // used by no picture
        Write(Folder("pictures") + "main.bmp", "BMmain");
        Write(Folder("pictures") + "sub.bmp", "BMsub");
        Write(Folder("pictures") + "other.bmp", "BMother");
        Write(Folder("symbols") + "pump.ico", pumpIcon);
        Write(Folder("appl") + "tank.bmp", "BMtank");
    }

    // The pictures by name: head and object rows, links given as the linked picture's name.
    static std::map<std::string, std::vector<std::string>> Pictures() {
        // Ids are left out on purpose of the result, because an import may renumber pictures: a
        // link is written by the name of its target, as in "001:002|AK.1|Tank|10,20|->Sub|To sub".
        // Two pictures of the same name would run together under one key, so tests that expect
        // this use Ids() instead.
        std::map<std::string, std::vector<std::string>> out;
        std::vector<MIMICOBJ> heads;
        EXPECT_EQ(ListPictures(heads), 0);
        // The names are gathered in a pass of their own, since a link may point to a picture that
        // comes later in the list, as Main does to Sub.
        std::map<uint16_t, std::string> names;
        for (const MIMICOBJ& h : heads) names[h.wVuvudObjectId] = h.mobd.szVuvudName;
        for (const MIMICOBJ& h : heads) {
            MIMICOBJ head;
            std::vector<MIMICOBJ> rows;
            EXPECT_EQ(ReadPicture(h.wVuvudObjectId, head, rows), 0);
            auto& p = out[h.mobd.szVuvudName];
            // The first line of a picture is its head, for Main "Machine room|main.bmp|1|0":
            // title, picture file, version and the first reserved byte.
            p.push_back(std::string(head.mobd.szVuvudTitle) + "|" + head.mobd.szPictFileName + "|" +
                        std::to_string(head.mobd.wObjVerNo) + "|" + std::to_string(head.byReserved1));
            for (const MIMICOBJ& r : rows) {
                // The unary plus makes a temporary of the id, so count() and operator[] bind their
                // reference parameter to that copy and not to the record's field. A link whose
                // target does not exist falls back to the number, for example "->2".
                std::string link = r.moad.byObjectRefType == 0
                                       ? "->" + (names.count(+r.moad.u.wVuvudObjectId) ? names[+r.moad.u.wVuvudObjectId]
                                                                                       : std::to_string(r.moad.u.wVuvudObjectId))
                                       : "ctl";
                p.push_back(std::string(r.moad.apk.szSysAdr) + "|" + r.moad.apk.szZRCId + "|" + r.moad.apk.szZrcAppl +
                            "|" + std::to_string(r.moad.apk.wVuvudX) + "," + std::to_string(r.moad.apk.wVuvudY) + "|" +
                            link + "|" + r.moad.szApplTitle);
            }
        }
        return out;
    }
    std::vector<std::string> Views() {
        // Each row becomes one line that begins with the controller id, which lets a test filter
        // by a prefix such as "AK.3". The sort by the four leading columns makes two snapshots
        // comparable whatever order the rows were inserted in, and HEX turns the binary symbol
        // column into text.
        std::vector<std::string> out;
        auto rows = db().rows(
            "SELECT szZRCId, szZrcAppl, byViewIdx, byViewType, wViewX, HEX(Symbol), u_appl_szApplBkGnd, u_value_szPreText "
            "FROM ZRCOBJ ORDER BY 1, 2, 3, 4");
        for (const auto& r : rows) {
            std::string line;
            for (const auto& f : r) line += f + "|";
            out.push_back(line);
        }
        return out;
    }
    std::map<uint16_t, std::string> Ids() {
        // Head rows alone are read, so the map has one entry per picture. Unlike Pictures() it
        // shows the ids and keeps pictures of the same name apart.
        std::map<uint16_t, std::string> out;
        for (const auto& r : db().rows("SELECT wVuvudObjectId, mobd_szVuvudName FROM MIMICOBJ WHERE byRecType = 0"))
            out[static_cast<uint16_t>(std::stoi(r[0]))] = r[1];
        return out;
    }

    // Exports picture 1 with bitmaps and links into "<exp>/Shop.arq".
    std::string ExportMain(const std::string& name = "Shop") {
        // The order of calls is fixed: staging collects rows in the work tables, WriteDumps turns
        // them into the Shop_MIC.txt and Shop_ZRC.txt files, and Pack puts these and the images
        // into the archive. Picture 1 is the one staged by hand; picture 2 comes along through the
        // link.
        CArchiveExporter e(name, kExportPictures | kExportLayout | kExportReference);
        EXPECT_TRUE(e.Begin());
        EXPECT_EQ(e.StagePicture(1), 0);
        e.WriteDumps();
        // Pack gets a folder and builds the file name from the export name, which is why the
        // returned path is put together the same way.
        EXPECT_EQ(e.Pack(Folder("exp")), kCrushOk);
        e.End();
        return Folder("exp") + name + ".arq";
    }
    // The picture dump of a real export of the plant, for handmade archives.
    std::string ExportedPictureDump() {
        // Plants the plant itself, so a caller must not plant before it and usually calls Wipe
        // after it. The dump holds Main and Sub under their ids 1 and 2, with "Shop" as the export
        // name.
        Plant();
        // Called for its side effect: it unpacks the archive into the folder that the next line
        // reads from.
        Members(ExportMain());
        return Read(Folder("out") + "members/Shop_MIC.txt");
    }
    // Unpacks the archive and leaves the files under out/members, so a test can read single
    // members afterwards, until the next call.
    std::set<std::string> Members(const std::string& archive) {
        const std::string out = Folder("out") + "members/";
        // Files of an archive unpacked earlier would otherwise be counted as members of this one.
        fs::remove_all(out);
        CrushStart();
        CrushOpenArchive(archive.c_str(), 0);
        CrushExtractFiles("*", out.c_str());
        EXPECT_EQ(CrushRun(), kCrushOk);
        CrushCloseArchive();
        CrushEnd();
        return Names(out);
    }
    // Leaves the exp folder alone, so an archive exported before the wipe is still there to be
    // imported.
    void Wipe() {
        for (const char* t : {"MIMICOBJ", "ZRCOBJ"}) ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t));
        for (const char* f : {"pictures", "symbols", "appl"}) {
            fs::remove_all(Folder(f));
            // The folders are made again because the tests write files straight into them and
            // expect them to exist.
            fs::create_directories(Folder(f));
        }
    }
    // Sums both work tables, so 0 means that both are empty.
    int WorkRows() {
        auto a = db().rows("SELECT COUNT(*) FROM _MIMICOBJ_");
        auto b = db().rows("SELECT COUNT(*) FROM _ZRCOBJ_");
        return std::stoi(a[0][0]) + std::stoi(b[0][0]);
    }
};

TEST_F(ArchiveTest, APictureWithLinksAndBitmapsIsExportedAndImportedIntoAnEmptyInstallation) {
    Plant();
    // The snapshots must be taken before Wipe, which deletes the rows they are later compared
    // with.
    const auto pictures = Pictures();
    const auto views = Views();
    const std::string archive = ExportMain();

    // Main and Sub (linked both ways, each once), their applications, the icon,
    // the bitmaps and the application picture under its name with "+".
    EXPECT_EQ(Members(archive), (std::set<std::string>{"Shop_MIC.txt", "Shop_ZRC.txt", "main.bmp", "sub.bmp", "tank.bmp+",
                                                       "pump.ico"}));
    const std::string mic = Read(Folder("out") + "members/Shop_MIC.txt");
    size_t lines = 0;
    for (char c : mic) lines += c == '\n';
    EXPECT_EQ(lines, 5u) << mic;  // two heads, three object rows
    EXPECT_EQ(mic.rfind("Shop\t1\t0\tMain\t", 0), 0u) << "the head row first, under the export name";
    EXPECT_EQ(mic.find("Other"), std::string::npos);
    const std::string zrc = Read(Folder("out") + "members/Shop_ZRC.txt");
    // AK.3 stays out because no picture uses it; AK.2/Std is in because an object of Main refers
    // to it.
    EXPECT_EQ(zrc.find("AK.3"), std::string::npos);
    EXPECT_NE(zrc.find("AK.2\tStd"), std::string::npos);
    // The work folder and the work tables are emptied afterwards.
    EXPECT_TRUE(Names(Folder("exp") + "__TEMP__/MYSQL").empty());
    EXPECT_EQ(WorkRows(), 0);

    // Into an installation whose id 1 is taken by another picture: new ids, links renumbered.
    Wipe();
    Insert(Head(1, "Else", "Another picture", "else.bmp"));
    CArchiveImporter imp(kImportAlways);
    // With kImportAlways no question is allowed. Should one come all the same, it is recorded as a
    // failure and answered with Cancel.
    imp.m_ask = [](const std::string& item) -> int {
        ADD_FAILURE() << "asked for " << item;
        return kAnswerCancel;
    };
    EXPECT_EQ(imp.Import("Shop", archive), kImported);
    // Id 1 belongs to "Else", so Main moves from 1 to 2 and Sub from 2 to 3, and Main's link to 2
    // has to become a link to 3. Pictures() writes links by name, so the old snapshot still fits
    // if the renumbering worked.
    EXPECT_EQ(imp.m_pictureIds, (std::map<uint16_t, uint16_t>{{1, 2}, {2, 3}}));
    EXPECT_EQ(Ids(), (std::map<uint16_t, std::string>{{1, "Else"}, {2, "Main"}, {3, "Sub"}}));
    auto expected = pictures;
    // "Other" has no link to or from picture 1 and was never exported.
    expected.erase("Other");
    auto got = Pictures();
    got.erase("Else");
    EXPECT_EQ(got, expected);
    std::vector<std::string> expectedViews;
    for (const std::string& v : views)
        if (v.rfind("AK.3", 0) != 0) expectedViews.push_back(v);
    EXPECT_EQ(Views(), expectedViews);
    EXPECT_EQ(Read(Folder("pictures") + "main.bmp"), "BMmain");
    EXPECT_EQ(Read(Folder("pictures") + "sub.bmp"), "BMsub");
    EXPECT_FALSE(fs::exists(Folder("pictures") + "other.bmp"));
    // The "+" in the archive keeps application pictures apart from picture bitmaps, as both end in
    // .bmp. On import it is dropped and the file goes to the application folder.
    EXPECT_EQ(Read(Folder("appl") + "tank.bmp"), "BMtank");
    EXPECT_EQ(Read(Folder("symbols") + "pump.ico"), "ICOpump");
    EXPECT_EQ(WorkRows(), 0);
}

TEST_F(ArchiveTest, AnOlderVersionIsReplacedOnYesAndAlwaysAndKeptOnSkip) {
    Plant();
    // "newer" is the state inside the archive; each case below plants an altered older state and
    // checks which of the two is there after the import.
    const auto newer = Pictures();
    const auto newerViews = Views();
    const std::string archive = ExportMain();

    struct Case {
        const char* name;
        int options;
        std::vector<int> answers;  // answers given in turn; none: no question may come
        bool replaced;
        size_t questions;  // two controller applications, an icon, two pictures, two bitmaps, an application picture
    };
    // Counted out, eight questions are 2 + 1 + 2 + 2 + 1. "Yes to All" holds for the rest of one
    // kind and not for the whole import: one question for each of the five kinds makes five. In
    // the "Ask only" cases the icon is the one thing asked for, and the rest is replaced without a
    // question, even when the icon question is cancelled.
    const Case cases[] = {
        {"Yes", kImportAskAlways, {kAnswerYes}, true, 8},
        {"Yes to All", kImportAskAlways, {kAnswerYesToAll}, true, 5},
        {"Skip", kImportAskAlways, {kAnswerSkip}, false, 8},
        {"Always", kImportAlways, {}, true, 0},
        {"Ask only for icons", kImportAskOnly | kAskSymbol, {kAnswerSkip}, true, 1},
        {"Cancel at the icons", kImportAskOnly | kAskSymbol, {kAnswerCancel}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The older version: a moved object, an object more, another view, old files.
        Wipe();
        // The same title as in the archive, so both pictures match and keep their ids; the icon
        // file differs.
        Plant("Machine room", "ICOold");
        MIMICOBJ moved{};
        ASSERT_EQ(ReadObjectRow(1, Key("001:002", "AK.1", "Tank", 10, 20), moved), 0);
        // The position is part of the row's key, so moving an object means deleting it under the
        // old key and inserting it again. The delete has to come before X is changed from 10 to
        // 99.
        ASSERT_EQ(DeleteObjectRow(1, moved.moad.apk), 0);
        moved.moad.apk.wVuvudX = 99;
        Insert(moved);
        // An object the archive does not know: it must be gone when the picture is replaced and
        // still be there when it is kept.
        Insert(Row(2, "001:009", "AK.2", "Std", 7, 7));
        ASSERT_TRUE(db().exec("UPDATE ZRCOBJ SET wViewX = 77 WHERE szZRCId = 'AK.1'"));
        Write(Folder("pictures") + "main.bmp", "BMold");
        Write(Folder("appl") + "tank.bmp", "BMoldtank");
        const auto older = Pictures();
        const auto olderViews = Views();
        // Makes sure the altered state really differs; otherwise the comparisons below would hold
        // whichever version survived.
        ASSERT_NE(older, newer);

        CArchiveImporter imp(c.options);
        std::vector<std::string> asked;
        imp.m_ask = [&](const std::string& item) {
            asked.push_back(item);
            // This check has to stand before the index below: with an empty answer list, size() -
            // 1 would wrap around.
            if (c.answers.empty()) {
                ADD_FAILURE() << "asked for " << item;
                return static_cast<int>(kAnswerCancel);
            }
            // The question is already counted here, so the index is one less than its number, and
            // the last answer repeats. With the single answer Skip, the third question gives
            // min(3, 1) - 1 = 0, again Skip.
            return c.answers[std::min(asked.size(), c.answers.size()) - 1];
        };
        EXPECT_EQ(imp.Import("Shop", archive), kImported);
        // Pictures are matched by name, title, version and picture file and keep their ids.
        EXPECT_EQ(imp.m_pictureIds, (std::map<uint16_t, uint16_t>{{1, 1}, {2, 2}}));
        EXPECT_EQ(Ids(), (std::map<uint16_t, std::string>{{1, "Main"}, {2, "Sub"}, {3, "Other"}}));
        if (c.replaced) {
            EXPECT_EQ(Pictures(), newer);
            EXPECT_EQ(Views(), newerViews);
            EXPECT_EQ(Read(Folder("pictures") + "main.bmp"), "BMmain");
            EXPECT_EQ(Read(Folder("appl") + "tank.bmp"), "BMtank");
        } else {
            EXPECT_EQ(Pictures(), older);
            EXPECT_EQ(Views(), olderViews);
            EXPECT_EQ(Read(Folder("pictures") + "main.bmp"), "BMold");
            EXPECT_EQ(Read(Folder("appl") + "tank.bmp"), "BMoldtank");
        }
        // The icon is asked for in every asking case; Skip keeps the old one.
        const bool iconSkipped = !c.answers.empty() && (c.answers.back() == kAnswerSkip || c.answers.back() == kAnswerCancel);
        EXPECT_EQ(Read(Folder("symbols") + "pump.ico"), iconSkipped ? "ICOold" : "ICOpump");
        EXPECT_EQ(asked.size(), c.questions);
    }
}

TEST_F(ArchiveTest, APictureOfTheSameNameWithAnotherTitleComesInAsANewPicture) {
    Plant();
    const std::string archive = ExportMain();
    Wipe();
    // Differs from the archive in the title of picture 1 alone, so Sub still matches.
    Plant("Old title");
    CArchiveImporter imp(kImportAlways);
    EXPECT_EQ(imp.Import("Shop", archive), kImported);
    // Ids 1 to 3 are taken and the archived Main matches none of them, so it gets 4. Sub matches
    // and stays 2.
    EXPECT_EQ(imp.m_pictureIds, (std::map<uint16_t, uint16_t>{{1, 4}, {2, 2}}));
    EXPECT_EQ(Ids(), (std::map<uint16_t, std::string>{{1, "Main"}, {2, "Sub"}, {3, "Other"}, {4, "Main"}}));
    MIMICOBJ kept{};
    // The picture that was there before must not be overwritten by its namesake.
    ASSERT_EQ(ReadHead(1, kept), 0);
    EXPECT_STREQ(kept.mobd.szVuvudTitle, "Old title");
}

TEST_F(ArchiveTest, NewPictureIdsStayWithinOneTo1999) {
    Plant();
    const std::string archive = ExportMain();
    Wipe();
    // Every id but 1500 is taken.
    std::string sql = "INSERT INTO MIMICOBJ (wVuvudObjectId, byRecType, mobd_szVuvudName, mobd_szVuvudTitle, mobd_wObjVerNo, "
                      "mobd_szPictFileName, moad_apk_szSysAdr, moad_apk_szZRCId, moad_apk_szZrcAppl, moad_apk_wVuvudX, "
                      "moad_apk_wVuvudY, moad_byObjectRefType, moad_u_wVuvudObjectId, moad_u_ZRCId_szZRCId, "
                      "moad_u_ZRCId_szZrcAppl, moad_szApplTitle, byReserved1, byReserved2, byReserved3, byReserved4, "
                      "byReserved5) VALUES ";
    // One insert statement with 1998 head rows. The names P1, P2 and so on match nothing in the
    // archive, so Main and Sub both need a new id and there is one to give.
    for (int id = 1; id <= 1999; ++id) {
        if (id == 1500) continue;
        // The first row goes without a leading comma. This works because the id left out is 1500
        // and not 1.
        sql += (id == 1 ? "(" : ",(") + std::to_string(id) + ",0,'P" + std::to_string(id) + "','',1,'','','','',0,0,0,0,'','','',0,0,0,0,0)";
    }
    ASSERT_TRUE(db().exec(sql));
    CArchiveImporter imp(kImportAlways);
    // Running out of ids does not fail the import as a whole; the picture that got none is missing
    // from m_pictureIds.
    EXPECT_EQ(imp.Import("Shop", archive), kImported);
    // Main takes the last free id; Sub finds none and is left out, its link kept as it was.
    EXPECT_EQ(imp.m_pictureIds, (std::map<uint16_t, uint16_t>{{1, 1500}}));
    auto ids = Ids();
    // 1998 planted pictures and Main. The next check shows that no id beyond 1999 was handed out
    // for Sub.
    EXPECT_EQ(ids.size(), 1999u);
    EXPECT_EQ(ids.rbegin()->first, 1999);
    EXPECT_EQ(ids[1500], "Main");
}

TEST_F(ArchiveTest, ArchivesWithAMemberThatIsNotAPlainFileNameAreRefusedWithoutHarm) {
    // Handmade archives around a real dump.
    const std::string mic = ExportedPictureDump();
    // Returns nothing because the ASSERT macros can only be used in a function without a return
    // value; a failure in here therefore does not end the test body.
    auto make = [&](const std::string& path, const std::vector<std::pair<std::string, std::string>>& members) {
        int error = 0;
        zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_TRUE(z);
        for (const auto& [name, text] : members) {
            // libzip reads the buffer as late as zip_close, so the text is copied. The last
            // argument 1 hands the copy over to libzip, which releases it with free(); that is why
            // it comes from malloc. The extra byte avoids a request for zero bytes when a member
            // is empty.
            char* copy = static_cast<char*>(malloc(text.size() + 1));
            memcpy(copy, text.data(), text.size());
            zip_source_t* s = zip_source_buffer(z, copy, text.size(), 1);
            ASSERT_GE(zip_file_add(z, name.c_str(), s, 0), 0);
        }
        ASSERT_EQ(zip_close(z), 0);
    };
    Wipe();
    // Takes id 1, the id Main has in the dump, so rows imported in spite of the refusal would show
    // in the comparison with "before".
    Insert(Head(1, "Keep", "Stays", "keep.bmp"));
    const auto before = Pictures();
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> members;
        ImportResult result;
        const char* message;
    };
    const Case cases[] = {
        {"parent folder", {{"Shop_MIC.txt", mic}, {"../../escaped.ico", "X"}}, kBadMember, "plain file name"},
        {"sub folder", {{"Shop_MIC.txt", mic}, {"ZRLayout/x.bmp", "X"}}, kBadMember, "plain file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same path is used for each case; ZIP_TRUNCATE makes the archive start empty again.
        const std::string path = Folder("exp") + "Bad.arq";
        make(path, c.members);
        Boxes boxes;
        CArchiveImporter imp(kImportAlways);
        EXPECT_EQ(imp.Import("Bad", path), c.result);
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_NE(boxes.seen[0].find(c.message), std::string::npos) << boxes.seen[0];
        EXPECT_EQ(Pictures(), before);
        EXPECT_TRUE(Names(Folder("symbols")).empty());
        // Seen from exp/__TEMP__ the member "../../escaped.ico" would land in the session root,
        // and seen from exp/__TEMP__/MYSQL it would land in exp. Both places are checked.
        EXPECT_FALSE(fs::exists(session().root() + "/escaped.ico"));
        EXPECT_FALSE(fs::exists(Folder("exp") + "escaped.ico"));
        EXPECT_TRUE(Names(Folder("exp") + "__TEMP__/MYSQL").empty());
        EXPECT_EQ(WorkRows(), 0);
    }
}

// An archive whose members unpack to more than the bound (a few hundred kB
// that would fill the disk with 1.25 GB) is refused with a message before
// anything is written: the work folder stays empty, nothing is imported.
TEST_F(ArchiveTest, AnArchiveThatUnpacksToMoreThanTheBoundIsRefusedWithNothingLeftBehind) {
    const std::string mic = ExportedPictureDump();
    Wipe();
    Insert(Head(1, "Keep", "Stays", "keep.bmp"));
    const auto before = Pictures();
    const std::string path = Folder("exp") + "Big.arq";
    // 250 << 20 is 250 MiB, and five members of this size unpack to 1250 MiB. The buffer is shared
    // by the five sources with the free flag at 0, so it must outlive zip_close.
    static const std::string zeros(250u << 20, '\0');
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_TRUE(z);
    ASSERT_GE(zip_file_add(z, "Shop_MIC.txt", zip_source_buffer(z, mic.data(), mic.size(), 0), 0), 0);
    for (const char* name : {"a.bmp", "b.ico", "c.bmp+", "d.dat", "e.bin"}) {
        // The returned index is kept because the compression is set by index and not by name.
        const zip_int64_t at = zip_file_add(z, name, zip_source_buffer(z, zeros.data(), zeros.size(), 0), 0);
        ASSERT_GE(at, 0);
        zip_set_file_compression(z, static_cast<zip_uint64_t>(at), ZIP_CM_DEFLATE, 1);
    }
    ASSERT_EQ(zip_close(z), 0);
    // The archive itself stays under 16 MiB, so it is the unpacked size that the import has to
    // judge by.
    ASSERT_LT(fs::file_size(path), 16u << 20);
    Boxes boxes;
    CArchiveImporter imp(kImportAlways);
    EXPECT_EQ(imp.Import("Big", path), kTooLarge);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_NE(boxes.seen[0].find("unpack to more"), std::string::npos) << boxes.seen[0];
    EXPECT_EQ(Pictures(), before);
    EXPECT_EQ(WorkRows(), 0);
    for (const char* f : {"symbols", "pictures", "appl"}) EXPECT_TRUE(Names(Folder(f)).empty()) << f;
    // Adding 1 per file makes an empty file count as well: the sum is 0 only if there is no file
    // at all below the folder. Empty subfolders are allowed to stay.
    std::uintmax_t left = 0;
    for (const auto& e : fs::recursive_directory_iterator(Folder("exp") + "__TEMP__"))
        if (e.is_regular_file()) left += e.file_size() + 1;
    EXPECT_EQ(left, 0u);
}

// Whatever members an import unpacked, none stays in the work folder after it.
TEST_F(ArchiveTest, NoMemberOfAnImportedArchiveStaysInTheWorkFolder) {
    const std::string mic = ExportedPictureDump();
    Wipe();
    const std::string path = Folder("exp") + "Extra.arq";
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_TRUE(z);
    // The length 10 passed below leaves out the terminating zero. Neither left.bin nor other.zip
    // is a dump or an image, so it is the clean-up after the import that has to remove them.
    static const char kBlob[] = "0123456789";
    ASSERT_GE(zip_file_add(z, "Shop_MIC.txt", zip_source_buffer(z, mic.data(), mic.size(), 0), 0), 0);
    ASSERT_GE(zip_file_add(z, "left.bin", zip_source_buffer(z, kBlob, 10, 0), 0), 0);
    ASSERT_GE(zip_file_add(z, "other.zip", zip_source_buffer(z, kBlob, 10, 0), 0), 0);
    ASSERT_EQ(zip_close(z), 0);
    CArchiveImporter imp(kImportAlways);
    // The archive is imported as "Extra" although its dump is Shop_MIC.txt, so the dump does not
    // have to bear the name of the archive.
    EXPECT_EQ(imp.Import("Extra", path), kImported);
    EXPECT_EQ(Pictures().count("Main"), 1u);
    EXPECT_TRUE(Names(Folder("exp") + "__TEMP__/MYSQL").empty());
}

// An archive's SQL script fills the work tables: the rows it adds to them
// are imported once the operator has seen its name. A script that holds
// anything else (the client's own commands, statements on other tables) is
// refused whole with a message: nothing of it runs, the tables stay.
TEST_F(ArchiveTest, AnArchivesScriptGivesOnlyItsWorkTableRowsAndIsRefusedWhenItHoldsMore) {
    Plant();
    const std::string tmp = Folder("tmp");
    fs::create_directories(tmp);
    // Points temporary files at a folder of this test's own, which has to exist by now. The check
    // at the end of each case can then see whether a file was left behind.
    setenv("TMPDIR", tmp.c_str(), 1);
    // The script as the suite writes it: picture 3 under another name.
    ASSERT_TRUE(db().exec("INSERT INTO _MIMICOBJ_ SELECT 'Scripts', m.* FROM MIMICOBJ m WHERE m.wVuvudObjectId = 3"));
    // With a new name the picture no longer matches "Other", so an import has to add it, and its
    // name tells whether that happened.
    ASSERT_TRUE(db().exec("UPDATE _MIMICOBJ_ SET mobd_szVuvudName = 'Scripted' WHERE byRecType = 0"));
    const std::string written = Folder("out") + "written.sql";
    ASSERT_EQ(ExportZRCObjectDataToSqlFile(written.c_str(), "_MIMICOBJ_", "Scripts"), 0);
    // The written rows must leave the work table again; otherwise an import could find them there
    // without having run the script.
    ASSERT_TRUE(db().exec("DELETE FROM _MIMICOBJ_"));
    const std::string fill = Read(written);
    ASSERT_NE(fill.find("INSERT INTO _MIMICOBJ_ VALUES ('Scripts',"), std::string::npos) << fill;
    // Two traces of a command that ran although it should not: "ran" would come into being, and
    // reading "sourced.sql" would empty ZRCOBJ, which the comparison of the views would show.
    const std::string ran = Folder("out") + "ran", sourced = Folder("out") + "sourced.sql";
    Write(sourced, "DELETE FROM ZRCOBJ;\n");
    const auto pictures = Pictures();
    const auto views = Views();
    // One script with the answer to its message box and what must follow: the result, whether the
    // picture is added, and a piece of text the box has to show.
    struct Case {
        const char* name;
        std::string script;
        int answer;
        ImportResult result;
        bool added;
        const char* shows;
    };
    // The third script writes the same row with a backquoted lower-case table name, VALUE, double
    // quotes and an escaped line break. The refused scripts that contain valid rows have the
    // foreign statement either before or after them; in both positions the rows must stay out too.
    const Case cases[] = {
        {"cancelled", fill, IDCANCEL, kNothingToLoad, false, "SQL script"},
        {"written by the suite", fill, IDOK, kImported, true, "SQL script"},
        {"rows in the forms of the language",
         "-- picture 3 again\nINSERT INTO `_mimicobj_` VALUE\n ('Scripts', 3, 0, \"Scripted\", 'Not\\nlinked', 1, "
         "'other.bmp', ' ', ' ', ' ', 0, 0, 0, 0, ' ', ' ', ' ', 0, 0, 0, 0, 0);",
         IDOK, kImported, true, "SQL script"},
        {"shell escape", fill + "\\! touch " + ran + "\n", IDOK, kNothingToLoad, false, "\\! touch"},
        {"shell command", "system touch " + ran + "\n" + fill, IDOK, kNothingToLoad, false, "system touch"},
        {"file written", "tee " + ran + "\n" + fill, IDOK, kNothingToLoad, false, "tee "},
        {"file read", fill + "source " + sourced + "\n", IDOK, kNothingToLoad, false, "source "},
        {"another table", fill + "UPDATE MIMICOBJ SET mobd_szVuvudTitle = 'Changed';\n", IDOK, kNothingToLoad, false,
         "UPDATE MIMICOBJ"},
        {"rows read from another table", "INSERT INTO _MIMICOBJ_ SELECT 'Scripts', m.* FROM MIMICOBJ m;\n", IDOK,
         kNothingToLoad, false, "INSERT INTO _MIMICOBJ_ SELECT"},
        {"not SQL", "THIS IS NOT SQL;\n", IDOK, kNothingToLoad, false, "THIS IS NOT SQL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what an accepted script of an earlier round added, so each case starts from the
        // same pictures. A head row is enough, as picture 3 has no objects.
        db().exec("DELETE FROM MIMICOBJ WHERE mobd_szVuvudName = 'Scripted'");
        const std::string path = Folder("exp") + "Scripts.arq";
        int error = 0;
        zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_TRUE(z);
        char* copy = static_cast<char*>(malloc(c.script.size() + 1));
        memcpy(copy, c.script.data(), c.script.size());
        ASSERT_GE(zip_file_add(z, "fill.sql", zip_source_buffer(z, copy, c.script.size(), 1), 0), 0);
        ASSERT_EQ(zip_close(z), 0);
        std::vector<std::string> shown;
        zrm::ScopedMessageBoxHandler handler([&](const zrm::MessageBoxRequest& r) {
            shown.push_back(r.text);
            return c.answer;
        });
        CArchiveImporter imp(kImportAlways);
        EXPECT_EQ(imp.Import("Scripts", path), c.result);
        // One box per import: either the question that names the script or the message that
        // refuses it, not one after the other.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find(c.shows), std::string::npos) << shown[0];
        EXPECT_NE(shown[0].find("fill.sql"), std::string::npos) << shown[0];
        if (!c.added && c.answer == IDOK) {
            EXPECT_NE(shown[0].find("not imported"), std::string::npos) << shown[0];
        }
        const auto ids = Ids();
        // The picture is looked for by name because its id 3 is still taken by "Other" and it
        // comes in under a new one.
        const bool added = std::any_of(ids.begin(), ids.end(), [](const auto& p) { return p.second == "Scripted"; });
        EXPECT_EQ(added, c.added);
        if (c.added) {
            auto title = db().rows("SELECT mobd_szVuvudTitle FROM MIMICOBJ WHERE mobd_szVuvudName = 'Scripted'");
            EXPECT_EQ(title.size(), 1u);
            // The size is tested again because EXPECT goes on after a failure and the index would
            // then be out of range. The handwritten script has an escaped line break in the title,
            // which must arrive as a real one.
            if (title.size() == 1) EXPECT_EQ(title[0][0], c.script == fill ? "Not linked" : "Not\nlinked");
        } else {
            EXPECT_EQ(Pictures(), pictures);
        }
        EXPECT_EQ(Views(), views);
        EXPECT_FALSE(fs::exists(ran));
        EXPECT_TRUE(Names(tmp).empty());
        EXPECT_EQ(WorkRows(), 0);
    }
    unsetenv("TMPDIR");
}

TEST_F(ArchiveTest, AnOldArchiveListedUnderANameWithParentPartsStaysInTheWorkFolder) {
    Plant();
    const std::string good = ExportMain();
    // Unpacks the dump so that its text can serve as content for both record files below.
    Members(good);
    // An archive of the record era: the two record files, no dumps.
    const std::string path = Folder("exp") + "Old.arq";
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_TRUE(z);
    for (const char* name : {"_MICOBJ_.DAT", "_ZRCOBJ_.DAT"}) {
        const std::string text = Read(Folder("out") + "members/Shop_MIC.txt");
        char* copy = static_cast<char*>(malloc(text.size() + 1));
        memcpy(copy, text.data(), text.size());
        ASSERT_GE(zip_file_add(z, name, zip_source_buffer(z, copy, text.size(), 1), 0), 0);
    }
    ASSERT_EQ(zip_close(z), 0);
    Boxes boxes;
    CArchiveImporter imp(kImportAlways);
    // What the import returns is not compared. The check is that nothing below the session root,
    // whether file or folder, has "Escaped" in its name afterwards; a name taken literally with
    // its backslashes would be found too.
    imp.Import("..\\..\\..\\Escaped", path);
    for (const auto& e : fs::recursive_directory_iterator(session().root()))
        EXPECT_EQ(e.path().filename().string().find("Escaped"), std::string::npos) << e.path();
}

TEST_F(ArchiveTest, AWholeControllerTypeIsExportedWithEveryApplicationOfItUnderTheExportName) {
    Plant();
    Insert(ValueView("AK.1", "Zeta", 3, 1, 1));
    // "AK.10" begins with "AK.1", so picking the type by prefix instead of by the whole id would
    // draw this application in.
    Insert(ValueView("AK.10", "Next", 3, 1, 1));
    CArchiveExporter e("Shop's", kExportController | kExportStandard | kExportApplication);
    ASSERT_TRUE(e.Begin());
    // An empty application name stands for the applications of the type taken together, here Tank
    // and Zeta.
    e.StageApplication("AK.1", "");
    e.StageApplication("AK.1", "Tank");  // a second time: nothing new
    e.WriteDumps();
    auto rows = db().rows("SELECT szArqFileName, szZRCId, szZrcAppl FROM _ZRCOBJ_");
    std::set<std::string> groups;
    for (const auto& r : rows) {
        // The apostrophe of the export name becomes a backquote in the rows and in the dump's file
        // name, while the archive file keeps "Shop's".
        EXPECT_EQ(r[0], "Shop`s");
        groups.insert(r[1] + "/" + r[2]);
    }
    EXPECT_EQ(rows.size(), 4u);  // three views of Tank, one of Zeta
    EXPECT_EQ(groups, (std::set<std::string>{"AK.1/Tank", "AK.1/Zeta"}));
    EXPECT_EQ(Names(Folder("exp") + "__TEMP__/MYSQL"), std::set<std::string>{"Shop`s_ZRC.txt"});
    EXPECT_EQ(Names(Folder("exp") + "__TEMP__/ZRSymbol"), std::set<std::string>{"pump.ico"});
    ASSERT_EQ(e.Pack(Folder("exp")), kCrushOk);
    e.End();
    EXPECT_EQ(Members(Folder("exp") + "Shop's.arq"), (std::set<std::string>{"Shop`s_ZRC.txt", "pump.ico", "tank.bmp+"}));
}

TEST_F(ArchiveTest, TheDialogsExportTheChosenPictureAndImportTheChosenArchive) {
    Plant();
    const auto pictures = Pictures();
    // Has to be written before the dialog opens, because the dialog takes its starting options
    // from here: the layout and reference options are stored again at the end although no click
    // below sets them.
    WritePrivateProfileString("Vuvud", "ExportOption", "112", TeskIniFile());
    Boxes boxes;
    std::vector<std::string> listed;
    // The action is registered for dialog 200 and runs once DoModal opens it. It must close the
    // dialog itself at its end, or DoModal would not return.
    zrm::driver::OnDialog exportAct(200, [&](const zrm::driver::OpenedDialog& d) {
        HWND tree = GetDlgItem(d.dialog, 1000);
        HTREEITEM main = nullptr;
        for (HTREEITEM h = TreeView_GetRoot(tree); h; h = TreeView_GetNextSibling(tree, h)) {
            listed.push_back(TreeItem(tree, h).first);
            if (listed.back() == "Main") main = h;
        }
        // Without a name nothing is exported.
        zrm::driver::click(d.dialog, 1);
        ASSERT_EQ(boxes.seen, std::vector<std::string>{"Information: Missing name for the export session."});
        ASSERT_TRUE(main);
        ASSERT_TRUE(zrm::driver::click_tree_item(tree, main));
        zrm::driver::set_field(d.dialog, 1002, "Shop");
        ASSERT_TRUE(zrm::driver::click(d.dialog, 1));
        // The cancel button is locked while an export is running, so its coming back marks the end
        // of the packing.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d.dialog, 2)));
        // The packing follows from the timer.
        for (int i = 0; i < 100 && !IsWindowEnabled(GetDlgItem(d.dialog, 2)); ++i) {
            zrm::driver::pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d.dialog, 1)));
        // Controller objects: none listed until a kind is shown; application objects with a picture show image 1.
        zrm::driver::click(d.dialog, 1003);
        EXPECT_EQ(TreeView_GetCount(tree), 0u);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d.dialog, 1006)));
        zrm::driver::click(d.dialog, 1009);
        std::vector<std::string> types;
        for (HTREEITEM h = TreeView_GetRoot(tree); h; h = TreeView_GetNextSibling(tree, h)) {
            // The tree has two levels here: controller types at the root and their applications
            // below.
            for (HTREEITEM c = TreeView_GetChild(tree, h); c; c = TreeView_GetNextSibling(tree, c)) {
                const auto [text, image] = TreeItem(tree, c);
                types.push_back(text + ":" + std::to_string(image));
            }
        }
        // Tank has an application picture and shows image 1; Std and Far have value views alone
        // and show 0.
        EXPECT_EQ(types, (std::vector<std::string>{"Tank:1", "Std:0", "Far:0"}));
        zrm::driver::click(d.dialog, 2);
    });
    CExportObjectsDlg exportDlg;
    // The dialog stays open after an export and is left by the cancel button, hence IDCANCEL
    // although an archive was written.
    EXPECT_EQ(exportDlg.DoModal(), IDCANCEL);
    EXPECT_EQ(listed, (std::vector<std::string>{"Main", "Other", "Sub"}));
    // The clicks in the dialog changed the stored option from pictures to controller applications;
    // it is read back after the dialog has closed.
    EXPECT_EQ(GetPrivateProfileInt("Vuvud", "ExportOption", 0, TeskIniFile()),
              kExportController | kExportApplication | kExportLayout | kExportReference);
    const std::string archive = Folder("exp") + "Shop.arq";
    EXPECT_EQ(Members(archive), (std::set<std::string>{"Shop_MIC.txt", "Shop_ZRC.txt", "main.bmp", "sub.bmp",
                                                       "tank.bmp+", "pump.ico"}));

    // A second archive with the picture that stands apart.
    {
        // Without the layout and reference options this archive is made for the rows of picture 3,
        // which has neither links nor objects.
        CArchiveExporter e("Extra", kExportPictures);
        ASSERT_TRUE(e.Begin());
        ASSERT_EQ(e.StagePicture(3), 0);
        e.WriteDumps();
        ASSERT_EQ(e.Pack(Folder("exp")), kCrushOk);
        e.End();
    }

    Wipe();
    WritePrivateProfileString("Vuvud", "ImportOption", "1", TeskIniFile());
    zrm::driver::OnDialog importAct(201, [&](const zrm::driver::OpenedDialog& d) {
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d.dialog, 1007))) << "kinds only with \"Ask only\"";
        HWND list = GetDlgItem(d.dialog, 1000);
        auto index = [&](const char* text) {
            // Starting at -1 searches the list from the top. A missing entry gives LB_ERR, which
            // is -1, so a negative result means "not listed".
            return static_cast<int>(SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text)));
        };
        auto folder = [&] {
            char text[512] = {};
            GetDlgItemText(d.dialog, 67, text, sizeof text);
            return std::string(text);
        };
        const std::string top = folder();
        // Into a folder and back.
        ASSERT_TRUE(zrm::driver::double_click(list, index("[__TEMP__]")));
        EXPECT_EQ(folder(), top + "\\__TEMP__");
        EXPECT_GE(index("[MYSQL]"), 0);
        EXPECT_LT(index("Shop.arq"), 0);
        ASSERT_TRUE(zrm::driver::double_click(list, index("[..]")));
        EXPECT_EQ(folder(), top);
        // Two archives, one after the other.
        ASSERT_TRUE(zrm::driver::choose(list, index("Extra.arq")));
        // With MK_CONTROL the entry is added to the selection; a plain click would drop Extra.arq.
        ASSERT_TRUE(zrm::driver::choose(list, index("Shop.arq"), MK_CONTROL));
        ASSERT_TRUE(zrm::driver::click(d.dialog, 1));
        // Done after the import, so these two clicks bear on the stored option and not on what was
        // imported. The first one unlocks the box for the icons that the second one ticks.
        zrm::driver::click(d.dialog, 1005);
        zrm::driver::click(d.dialog, 1007);
        zrm::driver::click(d.dialog, 2);
    });
    CImportObjectsDlg importDlg;
    EXPECT_EQ(importDlg.DoModal(), IDCANCEL);
    EXPECT_EQ(Pictures(), pictures);
    // Extra.arq is imported first, so "Other" takes id 1 and Main and Sub follow with 2 and 3. The
    // comparison above still holds because Pictures() does not show ids.
    EXPECT_EQ(Ids(), (std::map<uint16_t, std::string>{{1, "Other"}, {2, "Main"}, {3, "Sub"}}));
    EXPECT_EQ(Read(Folder("symbols") + "pump.ico"), "ICOpump");
    EXPECT_EQ(GetPrivateProfileInt("Vuvud", "ImportOption", 0, TeskIniFile()), kImportAskOnly | kAskSymbol);
}

// A fresh installation, set up by the suite script: the archive dialogs start
// in a real folder, and the pictures, symbols and application pictures have
// folders of their own.
TEST_F(ArchiveTest, AFreshInstallationGivesTheArchiveDialogsRealFolders) {
    // Replaces the file the fixture wrote, so the folder entries checked below must come from the
    // script.
    std::ofstream(program_file("TESK.INI"), std::ios::trunc) << "[Systeminfo]\r\nZRServerMode=0\r\n";
    const std::string script = std::string(ZRM_TEST_SOURCE_DIR) + "/../scripts/suite-ini.sh";
    ASSERT_EQ(std::system(("bash '" + script + "' '" + session().program_dir() + "' '" + Folder("fresh") +
                           "' >/dev/null").c_str()),
              0);
    auto shown = [](HWND dialog) {
        char text[512] = {};
        GetDlgItemText(dialog, 67, text, sizeof text);
        return std::string(text);
    };
    std::string exportFolder, importFolder;
    zrm::driver::OnDialog exportAct(200, [&](const zrm::driver::OpenedDialog& d) {
        exportFolder = shown(d.dialog);
        zrm::driver::click(d.dialog, 2);
    });
    zrm::driver::OnDialog importAct(201, [&](const zrm::driver::OpenedDialog& d) {
        importFolder = shown(d.dialog);
        zrm::driver::click(d.dialog, 2);
    });
    CExportObjectsDlg exportDlg;
    EXPECT_EQ(exportDlg.DoModal(), IDCANCEL);
    CImportObjectsDlg importDlg;
    EXPECT_EQ(importDlg.DoModal(), IDCANCEL);
    for (const std::string& f : {exportFolder, importFolder}) {
        EXPECT_NE(f, "NULL");
        // The dialog shows the path in the program's own form; map_path turns it into one the file
        // system calls here understand.
        EXPECT_TRUE(fs::is_directory(zrm::map_path(f))) << f;
    }
    for (const char* key : {"EXPDir", "ZRPICTUREDir", "ZRSYMBOLDIR", "ZRApplPicDir"}) {
        char dir[512] = {};
        // A missing key yields the text "NULL", which names no folder, so the next check catches
        // it.
        GetPrivateProfileString("Install", key, "NULL", dir, sizeof dir, TeskIniFile());
        EXPECT_TRUE(fs::is_directory(zrm::map_path(dir))) << key << "=" << dir;
        // File names are appended directly to these entries, so without the slash folder and file
        // name would run together.
        EXPECT_EQ(std::string(dir).back(), '/') << key;
    }
}

TEST_F(ArchiveTest, OldPictureRowsAreConvertedAndTheDataFilesSwapped) {
    // An old row is handled as 88 raw bytes: the id at 0, the record type at 2, and from 3 on
    // either the head's texts or the object's key. The zero fill supplies the terminators that the
    // copies leave out.
    uint8_t head[88] = {};
    head[0] = 7;
    std::memcpy(head + 3, "Plant", 5);
    std::memcpy(head + 20, "Cold store", 10);
    // Version 0 is raised to 1 by the conversion, as the check below shows.
    head[51] = 0;  // old version
    std::memcpy(head + 53, "cold.bmp", 8);
    MIMICOBJ out;
    ConvertOldPictureRow(head, out);
    EXPECT_EQ(out.wVuvudObjectId, 7);
    EXPECT_EQ(out.byRecType, 0);
    EXPECT_STREQ(out.mobd.szVuvudName, "Plant");
    EXPECT_STREQ(out.mobd.szVuvudTitle, "Cold store");
    EXPECT_STREQ(out.mobd.szPictFileName, "cold.bmp");
    EXPECT_EQ(+out.mobd.wObjVerNo, 1);
    EXPECT_EQ(out.byReserved1, 0);

    uint8_t obj[88] = {};
    obj[0] = 7;
    obj[2] = 1;
    MIMICOBJ src = Row(7, "001:002", "AK.1", "Tank", 3, 4);
    // The key is copied as it stands, so this test relies on the old row holding it in the layout
    // APPLKEY has now.
    std::memcpy(obj + 3, &src.moad.apk, sizeof(APPLKEY));
    obj[48] = 9;
    // The old title fills its 20 bytes without a terminator. The converted one is cut to 16
    // characters and terminated, which gives "Twenty character".
    std::memcpy(obj + 50, "Twenty characters!!!", 20);
    ConvertOldPictureRow(obj, out);
    EXPECT_EQ(out.byRecType, 1);
    EXPECT_STREQ(out.moad.apk.szSysAdr, "001:002");
    EXPECT_STREQ(out.moad.apk.szZrcAppl, "Tank");
    EXPECT_EQ(out.moad.apk.wVuvudY, 4);
    EXPECT_EQ(out.moad.byObjectRefType, 0);
    EXPECT_EQ(+out.moad.u.wVuvudObjectId, 9);
    EXPECT_STREQ(out.moad.szApplTitle, "Twenty character");

    // An empty table still swaps the data files; without them the first rename is reported.
    Write(Folder("data") + "MIMICOBJ.DAT", "old");
    Write(Folder("data") + "MIMICOBN.DAT", "new");
    {
        Boxes boxes;
        EXPECT_TRUE(ConvertVuvudDb(nullptr));
        EXPECT_TRUE(boxes.seen.empty());
    }
    // The new file has taken the place of the old one, and neither MIMICOBN.DAT nor a renamed copy
    // of the old file is left in the folder.
    EXPECT_EQ(Read(Folder("data") + "MIMICOBJ.DAT"), "new");
    EXPECT_EQ(Names(Folder("data")), std::set<std::string>{"MIMICOBJ.DAT"});
    fs::remove(Folder("data") + "MIMICOBJ.DAT");
    ASSERT_EQ(DbOpen("MIMICOBJ", 0, 0), 0);
    Boxes boxes;
    EXPECT_FALSE(ConvertVuvudDb(nullptr));
    // One message and a false result: the conversion stops at the first rename that fails and does
    // not go on to the second.
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0], "Error: Error renaming MIMICOBJ.DAT to MIMICOBJ.CV1");
}

}  // namespace
