// Description files: written out, read back, damaged, foreign and replacing.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CfgloadFixture.h"
#include "DescriptionFile.h"
#include "ListPrint.h"
#include "ZrcbFilesTest.h"
#include "zrplatform/dialog_driver.h"
#include "zrtest/db_fault.h"

namespace {

using cfgtest::CfgloadDescriptions;


// Gives the tests a folder of their own and the description DES-A, which has three rows: two in
// group 1 and one in group 2. The functions under test take the file from g_DesFile.path, so a
// test picks its file by setting that path.
class CfgloadDesFiles : public CfgloadDescriptions {
protected:
    void SetUp() override {
        CfgloadDescriptions::SetUp();
        dir_ = program_file("desfiles");
        std::filesystem::create_directories(dir_);
        // The state is global, so the answer to an earlier replace question could still be in it.
        // The path is set after the reset, which would otherwise wipe it.
        g_DesFile = DesFileState{};
        // g_Mode is global as well, and TearDown puts 0 back for the tests that follow.
        g_Mode = 4;
        g_DesFile.path = native("a.des");
    }
    std::string native(const std::string& name) const { return dir_ + "/" + name; }
    // Reads whole rows in a fixed order, so two results can be compared directly and a change in
    // one column is enough to make them differ.
    std::vector<std::vector<std::string>> Rows(const char* id) {
        return db().rows(std::string("SELECT * FROM ZRCDES WHERE szDesId = '") + id +
                         "' ORDER BY iGrp, iBlockType, iBlockNo, iParNo");
    }
    // Binary mode keeps the bytes as they are, so the length and offsets checked below hold on
    // each platform.
    std::string Bytes(const std::string& name) {
        std::ifstream in(native(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Opening the file for output empties it first, so nothing of a longer predecessor remains.
    void Store(const std::string& name, const std::string& bytes) {
        std::ofstream(native(name), std::ios::binary) << bytes;
    }
    // A file of the given rows under a header id, with a right sum.
    std::string Craft(const char* headerId, std::vector<ZRCDES> rows, size_t cut = 0) {
        // Zeroing the header also ends the id, since strncpy copies up to 13 characters and adds
        // no zero to a name of full length.
        DesFileHeader h{};
        h.fileType = 1;
        std::strncpy(h.desId, headerId, 13);
        std::string body(reinterpret_cast<const char*>(rows.data()), rows.size() * sizeof(ZRCDES));
        // cut takes bytes off the last row, while the sum is formed over the row with those bytes
        // as zeros. A reader that fills up a short block with zeros would find the sum right, so
        // the file has to be refused for its length.
        body.resize(body.size() - cut);
        std::string padded = body + std::string(cut, '\0');
        // The sum covers the id and the rows. The file type is not part of it.
        h.checksum = DesFileChecksum(h.desId, reinterpret_cast<const ZRCDES*>(padded.data()), rows.size());
        return std::string(reinterpret_cast<const char*>(&h), sizeof h) + body;
    }
    // Question boxes are answered with `button_` as soon as they show.
    int button_ = 0;
    zrm::driver::OnDialog answer_{IDD_QUESTION, [this](const zrm::driver::OpenedDialog& d) {
        zrm::driver::click(d.dialog, button_);
    }};
    // An import that went through leaves one entry in the log, and a refused one leaves none.
    long Events() { return std::stol(One("SELECT COUNT(*) FROM EVENTLOG")); }
    void TearDown() override {
        g_Mode = 0;
        CfgloadDescriptions::TearDown();
    }
    std::string dir_;
};

}  // namespace

// Takes a description out to a file and back into an empty table, then compares the rows column by
// column.
TEST_F(CfgloadDesFiles, ExportedDescriptionImportsBackEqual) {
    // Leading blanks are put in so that their loss on the way back can be seen.
    ASSERT_TRUE(db().exec("UPDATE ZRCDES SET szGrpText = '  Temp' WHERE iGrp = 1"));
    const auto before = Rows("DES-A");
    ASSERT_EQ(WriteDescriptionFile(nullptr, "DES-A"), 1);
    const std::string bytes = Bytes("a.des");
    // A header of 20 bytes and three rows of 186 bytes make 578.
    ASSERT_EQ(bytes.size(), 20u + 186u * 3u);
    // The type 1 takes two bytes, low byte first. The id begins at byte 6 and ends with a zero.
    EXPECT_EQ(bytes.substr(0, 2), std::string("\x01\x00", 2));
    EXPECT_EQ(bytes.substr(6, 6), std::string("DES-A\0", 6));

    // With no description stored there is nothing to replace, so the import runs without a
    // question.
    ASSERT_TRUE(db().exec("DELETE FROM ZRCDES"));
    ASSERT_EQ(ReadDescriptionFile(nullptr), 1);
    // Group texts lose their blanks; everything else comes back as it was.
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRCDES WHERE szGrpText = 'Temp'"), "2");
    // Puts the blanks back that the import removed, so the comparison shows whether another column
    // has changed.
    ASSERT_TRUE(db().exec("UPDATE ZRCDES SET szGrpText = '  Temp' WHERE iGrp = 1"));
    EXPECT_EQ(Rows("DES-A"), before);
    // The places of the user's names are empty because nobody is signed on.
    EXPECT_EQ(One("SELECT szEventTxt FROM EVENTLOG"), "Configuration changed by:  - \nImport description file: DES-A ");
    EXPECT_TRUE(boxes_.empty());
}

// Each file is wrong in one respect, and the table has to be the same after each attempt.
TEST_F(CfgloadDesFiles, DamagedOrForeignFilesAreRefusedAndChangeNothing) {
    ASSERT_EQ(WriteDescriptionFile(nullptr, "DES-A"), 1);
    const std::string good = Bytes("a.des");
    std::vector<ZRCDES> rows = ReadDescriptionRows("DES-A");
    ASSERT_EQ(rows.size(), 3u);
    // The third row names another description. Craft gives the file a right sum, so the refusal
    // must come from comparing the ids.
    std::vector<ZRCDES> foreign = rows;
    std::strcpy(foreign[2].szDesId, "DES-B");
    std::string idFlipped = good, rowFlipped = good, otherType = good;
    // Byte 8 is the third character of the id, and the sum covers it.
    idFlipped[8] ^= 1;
    // 20 for the header, 186 for the first row and 40 more: a byte inside the second row.
    rowFlipped[20 + 186 + 40] ^= 1;
    // The sum stays right because it does not cover the type, so the type needs a check of its
    // own, and its message differs from that of a wrong sum.
    otherType[0] = 2;
    struct Case {
        const char* what;
        std::string bytes;
        const char* text;
    } cases[] = {
        {"id byte changed", idFlipped, "Checksum Error. Not a valid file!"},
        {"row byte changed", rowFlipped, "Checksum Error. Not a valid file!"},
        {"other file type", otherType, "Not a valid file!"},
        {"short last block, summed as if filled", Craft("DES-A", rows, 100), "Not a valid file!"},
        {"a row of another description", Craft("DES-A", foreign), "Not a valid file!"},
    };
    // The stored description now lacks a row that the files contain. An import that wrote anything
    // before refusing would show up in the comparison.
    ASSERT_TRUE(db().exec("DELETE FROM ZRCDES WHERE iGrp = 2"));
    const auto before = db().rows("SELECT * FROM ZRCDES ORDER BY szDesId, iGrp, iParNo");
    for (const Case& c : cases) {
        boxes_.clear();
        Store("a.des", c.bytes);
        EXPECT_EQ(ReadDescriptionFile(g_MainWindow), 0) << c.what;
        EXPECT_EQ(boxes_, std::vector<std::string>{c.text}) << c.what;
        EXPECT_EQ(db().rows("SELECT * FROM ZRCDES ORDER BY szDesId, iGrp, iParNo"), before) << c.what;
    }
    EXPECT_EQ(Events(), 0);
}

TEST_F(CfgloadDesFiles, ReplacingADescriptionTakesItWholeOrNotAtAll) {
    ASSERT_EQ(WriteDescriptionFile(nullptr, "DES-A"), 1);
    // A row the file does not hold goes with the replaced description.
    ASSERT_TRUE(db().exec("INSERT INTO ZRCDES (szDesId, iBlockType, iBlockNo, iParNo, iGrp, byParType, szZRCId) "
                          "VALUES ('DES-A', 0, 0, 9, 3, 250, '0841234501.00')"));
    // No leaves the extra row in place: three rows of the file's description and the one added
    // make four.
    button_ = kReplaceNo;
    EXPECT_EQ(ReadDescriptionFile(g_MainWindow), 0);
    EXPECT_EQ(Rows("DES-A").size(), 4u);
    button_ = kReplaceYes;
    EXPECT_EQ(ReadDescriptionFile(g_MainWindow), 1);
    EXPECT_EQ(Rows("DES-A").size(), 3u);
    // The answer is kept in the state, where the next import finds it.
    EXPECT_EQ(g_DesFile.replaceAnswer, kReplaceYes);

    // Another controller's description of the same name is kept, after a
    // single Yes as after Yes to All.
    ASSERT_TRUE(db().exec("UPDATE ZRCDES SET szZRCId = '0849999901.00'"));
    // The stored rows now belong to another controller type than the file, and Yes must not
    // override that.
    const auto other = Rows("DES-A");
    button_ = kReplaceYes;
    EXPECT_EQ(ReadDescriptionFile(g_MainWindow), 0);
    // Set by hand, as if an earlier file had been answered with Yes to All.
    g_DesFile.replaceAnswer = kReplaceYesToAll;
    EXPECT_EQ(ReadDescriptionFile(g_MainWindow), 0);
    EXPECT_EQ(boxes_, (std::vector<std::string>{"Conflict between description file types!",
                                                "Conflict between description file types!"}));
    EXPECT_EQ(Rows("DES-A"), other);
    // Of the four attempts one replaced the description, and that one is logged.
    EXPECT_EQ(Events(), 1);
}

// The server fails the delete of the old rows (its statement killed, or its
// connection): the import fails with its box and the old description stays
// as it was, its changed text and its extra row included.
TEST_F(CfgloadDesFiles, ADatabaseFailureInAReplaceKeepsTheOldDescription) {
    ASSERT_EQ(WriteDescriptionFile(nullptr, "DES-A"), 1);
    ASSERT_TRUE(db().exec("INSERT INTO ZRCDES (szDesId, iBlockType, iBlockNo, iParNo, iGrp, byParType, szZRCId) "
                          "VALUES ('DES-A', 0, 0, 9, 3, 250, '0841234501.00')"));
    // Makes the stored rows differ from the file, so a replace that was half carried out would not
    // pass for the old state.
    ASSERT_TRUE(db().exec("UPDATE ZRCDES SET szGrpText = 'changed here' WHERE szDesId = 'DES-A'"));
    const auto before = Rows("DES-A");
    const long events = Events();
    using Kill = zrtest::DbFault::Kill;
    // Both ways of failing must end alike: a killed statement leaves the connection usable, and a
    // killed connection does not.
    for (Kill kill : {Kill::Query, Kill::Connection}) {
        SCOPED_TRACE(kill == Kill::Query ? "statement killed" : "connection killed");
        boxes_.clear();
        button_ = kReplaceYes;
        zrtest::DbFault fault(server());
        // Armed directly before the import, so that it is the import's own delete that is hit.
        ASSERT_TRUE(fault.arm({"DELETE %ZRCDES%", "ZRCDES", kill})) << fault.error();
        EXPECT_EQ(ReadDescriptionFile(g_MainWindow), 0);
        // Proves that the fault really struck. Without this check an import that failed for
        // another reason would pass too.
        ASSERT_TRUE(fault.wait_fired(std::chrono::seconds(30))) << fault.error();
        fault.release();
        EXPECT_EQ(Rows("DES-A"), before);
        EXPECT_EQ(boxes_, std::vector<std::string>{"Cannot write to file!"});
        EXPECT_EQ(Events(), events);
    }
    // The same import now succeeds, so the failed attempts left nothing behind that blocks a later
    // one.
    EXPECT_EQ(ReadDescriptionFile(g_MainWindow), 1);
    EXPECT_EQ(Rows("DES-A").size(), 3u);
}

// CheckDesFileName may change the text it is given, so a case states both the verdict and the text
// afterwards. A missing extension is added and accepted, a different one is replaced but still
// refused, and the other refused names stay as they were.
TEST(CfgloadDesNames, TheNameRules) {
    struct Case {
        const char* text;
        int accepted;
        const char* after;
    } cases[] = {
        {"unit4", 1, "unit4.des"},
        {"C:\\zrc\\Unit4.DES", 1, "C:\\zrc\\Unit4.DES"},
        {"unit4.txt", 0, "unit4.des"},
        {"unit*.des", 0, "unit*.des"},
        {"..\\unit4.des", 0, "..\\unit4.des"},
        {"C:\\zrc\\", 0, "C:\\zrc\\"},
        {".des", 0, ".des"},
    };
    for (const Case& c : cases) {
        // A copy that can be changed, made afresh for each case.
        std::string text = c.text;
        EXPECT_EQ(CheckDesFileName(nullptr, text), c.accepted) << c.text;
        EXPECT_EQ(text, c.after) << c.text;
    }
    // The limit applies to the name as given: 255 characters pass even though the extension is
    // still missing, and 256 do not.
    std::string longest(255, 'a'), tooLong(256, 'a');
    EXPECT_EQ(CheckDesFileName(nullptr, longest), 1);
    EXPECT_EQ(CheckDesFileName(nullptr, tooLong), 0);
}

TEST_F(CfgloadDesFiles, ATooLongNameIsRefusedWithTheRealLimit) {
    std::string tooLong(256, 'a');
    // The boxes are collected by the fixture, so the message is checked here and not in the plain
    // test of the name rules.
    EXPECT_EQ(CheckDesFileName(GetDesktopWindow(), tooLong), 0);
    EXPECT_EQ(boxes_, std::vector<std::string>{"Filename exceded 255 characters!"});
}

// Imports two files in one go through the dialog. The first is replaced after Yes to All, and the
// second must still fail the check of its controller type without being asked about.
TEST_F(CfgloadDesFiles, YesToAllInTheImportDialogKeepsTheChecksOfASingleYes) {
    // DES-B becomes a copy of the stored rows under another id. The INSERT names no target
    // columns, so the SELECT must list them in the order of the table.
    ASSERT_TRUE(db().exec("INSERT INTO ZRCDES SELECT 'DES-B', iBlockType, iBlockNo, iParNo, iGrp, byParType, "
                          "Data_bVal, Data_iVal, Data_flVal, Data_tVal, Data_wVal, Data_lVal, Data_dwVal, Min_bVal, "
                          "Min_iVal, Min_flVal, Min_tVal, Min_wVal, Min_lVal, Min_dwVal, Max_bVal, Max_iVal, "
                          "Max_flVal, Max_tVal, Max_wVal, Max_lVal, Max_dwVal, fAtt, fDec, fEEprom, fReserved, "
                          "iUSType, szParText, szParDefText, szGrpText, szGrpDefText, szZRCId, iGrpAut, fAPrio, "
                          "fCustom1, fCustom2, fReserved1, byReserved_0, byReserved_1, byReserved_2 FROM ZRCDES"))
        << db().error();
    g_DesFile.path = native("a.des");
    ASSERT_EQ(WriteDescriptionFile(nullptr, "DES-A"), 1);
    g_DesFile.path = native("b.des");
    ASSERT_EQ(WriteDescriptionFile(nullptr, "DES-B"), 1);
    // DES-A has gained a row the file does not hold; DES-B now belongs to another controller.
    ASSERT_TRUE(db().exec("INSERT INTO ZRCDES (szDesId, iBlockType, iBlockNo, iParNo, iGrp, byParType, szZRCId) "
                          "VALUES ('DES-A', 0, 0, 9, 3, 250, '0841234501.00')"));
    ASSERT_TRUE(db().exec("UPDATE ZRCDES SET szZRCId = '0849999901.00' WHERE szDesId = 'DES-B'"));
    // Taken after the change of type, as this is the state the refused import has to leave alone.
    const auto otherB = Rows("DES-B");
    std::ofstream(program_file("TESK.INI"), std::ios::app) << "[Install]\r\nZRCDir=" << dir_ << "/\r\n";

    int questions = 0;
    // Counts the questions as well as answering them, which shows whether the first answer was
    // carried over to the second file.
    zrm::driver::OnDialog question(IDD_QUESTION, [&](const zrm::driver::OpenedDialog& d) {
        ++questions;
        zrm::driver::click(d.dialog, kReplaceYesToAll);
    });
    std::vector<std::string> listed;
    zrm::driver::OnDialog import(IDD_IMPORTDES, [&](const zrm::driver::OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_DESLIST);
        for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
            char t[64] = {};
            SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(t));
            listed.push_back(t);
        }
        // Entries 0 and 1 are a.des and b.des. The comparison of the listed names below confirms
        // that the right lines were selected.
        SendMessage(list, LB_SETSEL, TRUE, 0);
        SendMessage(list, LB_SETSEL, TRUE, 1);
        EXPECT_TRUE(zrm::driver::click(d.dialog, IDOK));
        EXPECT_TRUE(zrm::driver::click(d.dialog, IDCANCEL));
    });
    EXPECT_EQ(RunModalDialog(Cfgload018OpenFileProc, IDD_IMPORTDES, nullptr, nullptr, 0), 0);
    ASSERT_EQ(listed, (std::vector<std::string>{"a.des", "b.des", "[..]"}));
    // Two files but one question: the answer given for a.des also holds for b.des.
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(Rows("DES-A").size(), 3u);
    EXPECT_EQ(Rows("DES-B"), otherB);
    EXPECT_EQ(boxes_, std::vector<std::string>{"Conflict between description file types!"});
    EXPECT_EQ(Events(), 1);
}

// Prints one description and compares the text of the page, from the heading down to the last row.
TEST_F(CfgloadDesFiles, ADescriptionPrintsGroupBySectionsAsPdf) {
    zrcbtest::SessionPrinter printer(session().root(), session().program_dir());
    // The percent sign must come out unchanged, which would fail if the text were used as a format
    // string. An fAtt of 0 puts the row under the measurements.
    ASSERT_TRUE(db().exec("UPDATE ZRCDES SET szParText = 'Temp 100%', fAtt = 0 WHERE iGrp = 1 AND iParNo = 1"));
    // The row with fCustom1 set is the one printed with a star.
    ASSERT_TRUE(db().exec("UPDATE ZRCDES SET szParText = 'Setpoint', fAtt = 1, fCustom1 = 1 WHERE iGrp = 1 AND iParNo = 2"));
    // The custom texts take the place of the default ones, for the parameter as well as for its
    // group.
    ASSERT_TRUE(db().exec("UPDATE ZRCDES SET szParText = 'High alarm', szParDefText = 'My alarm', fAtt = 1, "
                          "szGrpDefText = 'Alarms!' WHERE iGrp = 2"));
    // An fAtt of 2 is neither a measurement nor a setting here, so this row must be missing from
    // the page.
    ASSERT_TRUE(db().exec("INSERT INTO ZRCDES (szDesId, iBlockType, iBlockNo, iParNo, iGrp, byParType, fAtt, szParText) "
                          "VALUES ('DES-A', 0, 0, 7, 2, 250, 2, 'Hidden')"));
    const auto spool = std::filesystem::path(session().root()) / "spool";
    ASSERT_EQ(PrintDescriptionOrUnitList(g_MainWindow, 1, "DES-A", "DES-A"), 0);
    std::vector<std::string> pdfs;
    for (const auto& e : std::filesystem::recursive_directory_iterator(spool))
        if (e.path().extension() == ".pdf") pdfs.push_back(e.path().string());
    ASSERT_EQ(pdfs.size(), 1u);
    auto lines = zrcbtest::PdfLines(pdfs[0]);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Description file DES-A");
    // Nobody is signed on: the user shows as question marks.
    EXPECT_EQ(lines[1].rfind("Printed by " + std::string(20, '?') + " " + std::string(8, '?') + " 20", 0), 0u)
        << lines[1];
    EXPECT_EQ(lines[1].substr(lines[1].size() - 6), "Page 1");
    // The two lines checked above are dropped, so the rest of the page can be compared as a whole
    // and an extra line would be noticed.
    lines.erase(lines.begin(), lines.begin() + 2);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Parameter name Plant overview Priority",
                         std::string(65, '='),
                         "Temp",
                         "'Measurements'",
                         "Temp 100% -",
                         "'Settings'",
                         "Setpoint *",
                         "Alarms!",
                         "'Settings'",
                         "My alarm -",
                     }));
    // Heights of 66 and 65 lines both leave 63, so the result is not simply the height less a
    // fixed margin.
    EXPECT_EQ(UsablePrintLines(66), 63);
    EXPECT_EQ(UsablePrintLines(65), 63);
}
