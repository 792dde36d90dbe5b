// Description update and parameter-file conversion through dialogs 40 and 41:
// the field checks, a parameter file rewritten for another description, a
// custom description rebuilt on a default one, the new file's records and
// the printed report.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "CfgloadFixture.h"
#include "Conversion.h"
#include "ZrcFormat.h"
#include "ZrcbFilesTest.h"
#include "zrplatform/dialog_driver.h"

namespace {

using cfgtest::CfgloadRoutines;
namespace drv = zrm::driver;

// The action that waits for the conversion to end. It sits at file level because a Windows timer
// callback receives no user pointer. There is a single slot, so one conversion can be awaited at a
// time.
std::function<void()> g_whenDone;
// Runs on each tick of the timer that Run sets on dialog 41. While Cancel is still disabled the
// conversion is working, so the tick does nothing and the timer tries again later.
void CALLBACK WhenDone(HWND dialog, UINT, UINT_PTR id, DWORD) {
    if (!IsWindowEnabled(GetDlgItem(dialog, IDCANCEL))) return;
    // The timer is stopped before the action starts. The action clicks buttons and may pump
    // messages, and a further tick would then enter this callback a second time.
    KillTimer(dialog, id);
    // The action is moved to a local and the slot is cleared before the call, so the function
    // object outlives its own run and the slot is free for the next conversion.
    std::function<void()> act = std::move(g_whenDone);
    g_whenDone = nullptr;
    if (act) act();
}

// Ids as they are stored: 13 characters without a blank. The dialogs show and take the same ids
// with a blank after the eighth character, so "08412345 02.00" on the screen is kNew in the table.
constexpr char kOld[] = "0841234501.00", kNew[] = "0841234502.00";

// One ZRCDES row in short form. dataColumn has to fit type, for instance 250 with Data_flVal and
// 249 with Data_iVal. The value goes into the SQL unquoted, so it must be a plain number. A
// non-empty custom text also sets fCustom1.
struct Par {
    int grp, no, type;
    const char* text;
    const char* dataColumn;  // the column of the value by its type
    std::string value;
    int fAtt = 1;
    const char* custom = "";
};

// Holds an old and a new controller description that differ in known places. Run drives both
// dialogs and leaves what it saw in converted_, status_, sources_ and targets_ for the test to
// check.
class CfgloadConvert : public CfgloadRoutines {
protected:
    void SetUp() override {
        CfgloadRoutines::SetUp();
        // Both tables start empty, so the counts and lists in the tests come from the rows
        // inserted here and from the conversion.
        for (const char* t : {"ZRCDES", "TMPDES"}) ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t));
        ASSERT_EQ(OpenUploadTables(), 0);
        dir_ = program_file("zrc");
        std::filesystem::create_directories(dir_);
        // The dialog takes its folder of parameter files from this key. The trailing slash matters
        // to code that joins folder and name directly, as the split-record test does with
        // g_Convert.folder.
        std::ofstream(program_file("TESK.INI"), std::ios::app) << "[Install]\r\nZRCDIR=" << dir_ << "/\r\n";
        // The conversion state is global and outlives a test, so it is reset both here and in
        // TearDown. Otherwise names and ids from an earlier conversion would still be set.
        g_Convert = ConversionState{};
        // The old controller: group 1 "Temp" with four settings, group 2 "Alarm"
        // with a delay and a setting the new one has without a text, and an alarm.
        for (const Par& p : std::vector<Par>{{1, 1, 250, "Setpoint", "Data_flVal", "2.5"},
                                             {1, 2, 249, "Diff", "Data_iVal", "7"},
                                             {1, 3, 248, "Fan", "Data_bVal", "0"},
                                             {2, 4, 251, "Delay", "Data_tVal", "30"},
                                             {2, 6, 249, "Old par", "Data_iVal", "1"},
                                             {0, 9, 249, "Alarm", "Data_iVal", "1"}})
            Insert(kOld, p);
        // The new one: the same, a new parameter, and p6 without its text.
        for (const Par& p : std::vector<Par>{{1, 1, 250, "Setpoint", "Data_flVal", "5"},
                                             {1, 2, 249, "Diff", "Data_iVal", "3"},
                                             {1, 3, 248, "Fan", "Data_bVal", "0"},
                                             {1, 5, 252, "New par", "Data_wVal", "40"},
                                             {2, 4, 251, "Delay", "Data_tVal", "10"},
                                             {2, 6, 249, "", "Data_iVal", "2"},
                                             {0, 9, 249, "Alarm", "Data_iVal", "1"}})
            Insert(kNew, p);
    }
    void TearDown() override {
        g_Convert = ConversionState{};
        CfgloadRoutines::TearDown();
    }
    // Block type 3 and block number 1 are fixed, which is why the lookups below pass 3 and 1.
    // Without zrcId the row names itself as its type, which makes a default description. With
    // another id, as in Insert("MYDES   .", p, kOld), it becomes a custom description made from
    // that type.
    void Insert(const char* id, const Par& p, const char* zrcId = nullptr, const char* groupCustom = "") {
        const std::string grpText = p.grp == 0 ? "Alarms" : p.grp == 1 ? "Temp" : "Alarm";
        ASSERT_TRUE(db().exec(std::string("INSERT INTO ZRCDES (szDesId, iBlockType, iBlockNo, iParNo, iGrp, "
                                          "byParType, ") +
                              p.dataColumn + ", fAtt, szParText, szParDefText, szGrpText, szGrpDefText, szZRCId, "
                                             "iGrpAut, fCustom1) VALUES ('" + id + "', 3, 1, " +
                              std::to_string(p.no) + ", " + std::to_string(p.grp) + ", " + std::to_string(p.type) +
                              ", " + p.value + ", " + std::to_string(p.fAtt) + ", '" + p.text + "', '" + p.custom +
                              "', '" + grpText + "', '" + groupCustom + "', '" + (zrcId ? zrcId : id) +
                              "', 75, " + (p.custom[0] ? "1" : "0") + ")"))
            << db().error();
    }
    // A parameter file of the old controller with values for p1, p3 and p4
    // (p2, which the walk reaches before them, is missing).
    void WriteOldFile(const std::string& name, const char* fileId = kOld) {
        // One record is enough for three entries. Their values 3.5, 1 and 90 differ from the
        // defaults in both descriptions (2.5 and 5, 0 and 0, 30 and 10), so a value in the result
        // tells where it came from.
        std::vector<FieldbusRequest> records(1);
        ZRCDES r{};
        r.iBlockType = 3;
        r.iBlockNo = 1;
        r.iParNo = 1, r.byParType = 250, r.Data.flVal = 3.5f;
        ASSERT_TRUE(AppendValueEntry(&records[0], r));
        r = ZRCDES{};
        r.iBlockType = 3, r.iBlockNo = 1, r.iParNo = 3, r.byParType = 248, r.Data.bVal = 1;
        ASSERT_TRUE(AppendValueEntry(&records[0], r));
        r = ZRCDES{};
        r.iBlockType = 3, r.iBlockNo = 1, r.iParNo = 4, r.byParType = 251, r.Data.tVal = 90;
        ASSERT_TRUE(AppendValueEntry(&records[0], r));
        // 13 characters and the closing zero fill the array exactly, so fileId must not be longer
        // than a stored id.
        char id[14] = {};
        std::strcpy(id, fileId);
        ASSERT_EQ(WriteZrcFile(dir_ + "/" + name, id, records), 0);
    }
    // LB_GETTEXT is given no buffer size, so a list line must stay below 300 bytes. The lines pass
    // through Collapse, and the expected texts in the tests are written in that collapsed form.
    static std::vector<std::string> ListLines(HWND dialog, int id) {
        std::vector<std::string> out;
        HWND list = GetDlgItem(dialog, id);
        for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
            char t[300] = {};
            SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(t));
            out.push_back(zrcbtest::Collapse(t));
        }
        return out;
    }
    // Opens dialog 40 with the type, fills the three fields and presses OK;
    // dialog 41 runs its conversion, `whileOpen` sees it, then it closes.
    void Run(int type, const std::string& from, const std::string& to, const std::string& result,
             const std::function<void(HWND)>& whileOpen = {}) {
        // The type is written before the dialog opens because the dialog picks it up while it
        // fills its lists. Changing it afterwards would need a choice in IDC_CONVTYPE, as the file
        // list test makes.
        WritePrivateProfileString("Configuration", "ConvertFileType", std::to_string(type).c_str(), TeskIniFile());
        // The dialog opens while its conversion runs: it is looked at once Close
        // is enabled again.
        drv::OnDialog converting(IDD_CONVERTING, [&](const drv::OpenedDialog& d) {
            // Counts how often dialog 41 opened. A refused input must leave this at 0.
            ++converted_;
            // The action runs after this handler has returned, so the window handle is copied out
            // of d. The references to whileOpen and to the fixture stay valid because Run does not
            // return before dialog 40 has closed.
            g_whenDone = [&, dialog = d.dialog] {
                // The lines are copied while dialog 41 is still open, since the list box goes away
                // with it.
                status_ = ListLines(dialog, IDC_STATUSLIST);
                if (whileOpen) whileOpen(dialog);
                EXPECT_TRUE(drv::click(dialog, IDCANCEL));
            };
            // Checks every 5 ms whether the conversion has finished. The handler itself must
            // return first so that the dialog can go on working.
            SetTimer(d.dialog, 1, 5, WhenDone);
        });
        // Both handlers have to exist before RunModalDialog is called, because dialog 41 opens
        // from inside the OK click of dialog 40.
        drv::OnDialog update(IDD_UPDATEDES, [&](const drv::OpenedDialog& d) {
            // The lists are read before a field is filled, so they show what opening the dialog
            // put there.
            sources_ = ListLines(d.dialog, IDC_SOURCELIST);
            targets_ = ListLines(d.dialog, IDC_TARGETLIST);
            drv::set_field(d.dialog, IDC_SOURCE, from);
            drv::set_field(d.dialog, IDC_TARGET, to);
            drv::set_field(d.dialog, IDC_RESULT, result);
            EXPECT_TRUE(drv::click(d.dialog, IDOK));
            // Dialog 40 stays open after OK, whether the conversion ran or the fields were
            // refused. This click closes it, and its success also proves that the dialog was still
            // there.
            EXPECT_TRUE(drv::click(d.dialog, IDCANCEL));
        });
        EXPECT_EQ(RunModalDialog(Cfgload020UpdateDesFileProc, IDD_UPDATEDES, nullptr, nullptr, 0), 0);
    }
    std::string One(const std::string& sql) {
        auto r = db().rows(sql);
        return r.empty() || r[0].empty() ? std::string("<none>") : r[0][0];
    }
    std::string dir_;
    int converted_ = 0;
    std::vector<std::string> status_, sources_, targets_;
};

}  // namespace

// Follows one parameter file through the whole path: the dialog lists, the status report, the
// written file and the printout. The point is that a parameter missing from the old file must not
// stop the search for those behind it.
TEST_F(CfgloadConvert, AParameterFileKeepsEveryValueFoundAfterAMissingOne) {
    zrcbtest::SessionPrinter printer(session().root(), session().program_dir());
    WriteOldFile("old.zrc");
    std::vector<std::string> pdf;
    Run(kConvertParamFile, "old.zrc", "08412345 02.00", "NEWFILE", [&](HWND dialog) {
        // The print button belongs to dialog 41, so the report has to be printed from within the
        // callback, before Run closes the dialog.
        EXPECT_TRUE(drv::click(dialog, IDC_CONVPRINT));
        const auto spool = std::filesystem::path(session().root()) / "spool";
        for (const auto& e : std::filesystem::recursive_directory_iterator(spool))
            if (e.path().extension() == ".pdf") pdf = zrcbtest::PdfLines(e.path().string());
    });
    EXPECT_EQ(converted_, 1);
    // Files come first, then the parent folder, then the drive.
    EXPECT_EQ(sources_, (std::vector<std::string>{"old.zrc", "[..]", "[-c-]"}));
    EXPECT_EQ(targets_, (std::vector<std::string>{"08412345 01.00", "08412345 02.00"}));
    // p2 is not in the file; p5 is new; p6 lost its text. The alarm (group 0) never counts.
    EXPECT_EQ(status_, (std::vector<std::string>{
                           "Temp ,Diff ,Diff , 0 : Changed",
                           "Temp , ,New par , 0 : New",
                           "Alarm ,Old par , , 0 : Removed",
                       }));
    // GoogleTest evaluates the streamed text when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();

    ZrcParamFile file;
    // The result name was typed without an extension, and the conversion added it.
    ASSERT_EQ(ReadZrcFile(dir_ + "/NEWFILE.ZRC", &file), 0);
    // The target was typed with a blank, and the header holds the stored form without it.
    EXPECT_EQ(std::string(file.header.id), kNew);
    // Six entries fit in one record, which takes up to thirteen.
    ASSERT_EQ(file.records.size(), 1u);
    EXPECT_EQ(file.records[0].data[0], 0x78);
    // p6 is counted although the report calls it removed: a parameter without text still gets its
    // entry in the file.
    EXPECT_EQ(file.records[0].data[1], 6);  // p1 to p6 of groups 1 and 2
    // The lookups take block type, block number, parameter number and value type, in this order.
    // They return 1 when the entry exists and 0 when it does not.
    const ZrcEntryIndex index(file);
    DesValue v{};
    ASSERT_EQ(LookupZrcValue(index, 3, 1, 1, 250, &v), 1);
    EXPECT_FLOAT_EQ(v.flVal, 3.5f);  // from the old file
    // The report shows 0 for this parameter, the value of a failed lookup in the old file, while
    // the new file receives the default 3 of the new description.
    ASSERT_EQ(LookupZrcValue(index, 3, 1, 2, 249, &v), 1);
    EXPECT_EQ(v.iVal, 3);  // missing in the old file: the new default
    ASSERT_EQ(LookupZrcValue(index, 3, 1, 3, 248, &v), 1);
    EXPECT_EQ(v.bVal, 1);  // found after the miss
    ASSERT_EQ(LookupZrcValue(index, 3, 1, 4, 251, &v), 1);
    EXPECT_EQ(v.tVal, 90);
    // The alarm is in group 0 and is not written. On a miss iVal reads 0, even though v has been
    // used for the lookups before.
    EXPECT_EQ(LookupZrcValue(index, 3, 1, 9, 249, &v), 0);
    EXPECT_EQ(v.iVal, 0);
    // The work table is empty again.
    EXPECT_EQ(One("SELECT COUNT(*) FROM TMPDES"), "0");

    // Five heading lines and at least one status line, so the fixed indexes below are valid.
    ASSERT_GE(pdf.size(), 6u);
    EXPECT_EQ(pdf[0], "Converted file status report");
    // Searching backwards from position 0 can match at the very start alone, so this tests a
    // prefix and leaves the rest of the line open. The question marks fill the name fields of 20
    // and 8 characters.
    EXPECT_EQ(pdf[1].rfind("Printed by : " + std::string(20, '?') + " [" + std::string(8, '?') + "] 20", 0), 0u)
        << pdf[1];
    EXPECT_EQ(pdf[1].substr(pdf[1].size() - 6), "Page 1");
    // The source id appears as the file holds it, and the target appears as it was typed, with its
    // blank.
    EXPECT_EQ(pdf[2], "Converting old.zrc [0841234501.00] -> NEWFILE.zrc [08412345 02.00]");
    EXPECT_EQ(pdf[3], "Function/Parameter [0841234501.00 <-> 08412345 02.00] Value Status");
    // No character other than '=' is found, so the line is a plain rule of whatever length the
    // page gives.
    EXPECT_EQ(pdf[4].find_first_not_of('='), std::string::npos);
    // The status lines as listed (the printer's font places the blanks its own way).
    auto solid = [](std::vector<std::string> lines) {
        // Works on a copy, so status_ keeps its blanks.
        for (std::string& l : lines) std::erase(l, ' ');
        return lines;
    };
    // Everything after the five heading lines must match the list in number and order.
    EXPECT_EQ(solid({pdf.begin() + 5, pdf.end()}), solid(status_));
}

TEST_F(CfgloadConvert, ACustomDescriptionIsRebuiltWithItsTextsOnTheNewType) {
    // MYDES was made from the old controller: all its rows, custom texts on p1,
    // p4 and group 1, and its own value of p1.
    for (const Par& p : std::vector<Par>{{1, 1, 250, "Setpoint", "Data_flVal", "4.5", 1, "My setpoint"},
                                         {1, 2, 249, "Diff", "Data_iVal", "7"},
                                         {1, 3, 248, "Fan", "Data_bVal", "0"},
                                         {2, 4, 251, "Delay", "Data_tVal", "30", 1, "My delay"},
                                         {2, 6, 249, "Old par", "Data_iVal", "1"},
                                         {0, 9, 249, "Alarm", "Data_iVal", "1"}})
        Insert("MYDES   .", p, kOld, p.grp == 1 ? "My temp" : "");
    // Onto the description it was made from: nothing to report, a copy under the new name.
    Run(kConvertCustom, "MYDES", "08412345 01.00", "COPY");
    // A custom description is stored as its name padded to eight characters and a point, "MYDES
    // .", and the list shows the bare name.
    EXPECT_EQ(sources_, std::vector<std::string>{"MYDES"});
    // This line stands in for an empty report.
    EXPECT_EQ(status_, std::vector<std::string>{"NO fault in the Converted file"});
    // Six rows means the alarm of group 0 was copied too, although the report passes over that
    // group.
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRCDES WHERE szDesId = 'COPY    .'"), "6");
    EXPECT_EQ(One("SELECT szParDefText FROM ZRCDES WHERE szDesId = 'COPY    .' AND iParNo = 1"), "My setpoint");

    // Onto the new controller: the custom texts follow where parameters match.
    Run(kConvertCustom, "MYDES", "08412345 02.00", "MYNEW");
    // The value field is empty here, while a parameter file conversion shows a value in the same
    // place.
    EXPECT_EQ(status_, (std::vector<std::string>{
                           "Temp , ,New par , : New",
                           "Alarm ,Old par , , : Removed",
                       }));
    // The order fixes the indexes used below: the alarm of group 0 is row 0, then p1, p2, p3 and
    // p5 of group 1, then p4 and p6 of group 2. So rows[1] is p1 and rows[5] is p4.
    const auto rows = db().rows("SELECT iParNo, szParDefText, szGrpDefText, fCustom1, szZRCId, Data_flVal "
                                "FROM ZRCDES WHERE szDesId = 'MYNEW   .' ORDER BY iGrp, iParNo");
    ASSERT_EQ(rows.size(), 7u);
    // The row now names the new controller as its type, yet keeps the custom value 4.5 and not the
    // default 5 of that controller.
    EXPECT_EQ(rows[1], (std::vector<std::string>{"1", "My setpoint", "My temp", "1", kNew, "4.5"}));
    EXPECT_EQ(rows[5][2], "");  // group 2 of the source has no custom text
    EXPECT_EQ(rows[5][1], "My delay");
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// Walks through the checks of the three fields for both conversion types. In each case the other
// fields are acceptable, so the one expected message can be traced to the field that is wrong.
TEST_F(CfgloadConvert, RefusedFieldsKeepTheDialogOpenWithTheirMessage) {
    WriteOldFile("old.zrc");
    std::ofstream(dir_ + "/bad.zrc", std::ios::binary) << std::string(20, '\x0b');
    // The custom description must exist, because the cases on the target and result fields can be
    // reached only past a valid source.
    Insert("MYDES   .", {1, 1, 250, "Setpoint", "Data_flVal", "1"}, kOld);
    struct Case {
        int type;
        const char* from;
        const char* to;
        const char* result;
        const char* message;
    } cases[] = {
        {kConvertCustom, "08412345 01.00", "08412345 02.00", "X", "Description must be a custom description!"},
        {kConvertCustom, "OTHER", "08412345 02.00", "X", "Description does not exsist!\n[OTHER   .]"},
        {kConvertCustom, "MYDES", "MYDES", "X", "Description must be a default description!"},
        {kConvertCustom, "MYDES", "08412345 09.00", "X", "Description does not exsist!\n[0841234509.00]"},
        {kConvertCustom, "MYDES", "08412345 02.00", "MYDES", "Description already exsist!"},
        {kConvertCustom, "MYDES", "08412345 02.00", "ABCDEFGHIJ", "Illegal name! Max. 8 characters."},
        {kConvertCustom, "MYDES", "08412345 02.00", "ABCDEFGH_X", "Illegal name!"},
        {kConvertParamFile, "none.zrc", "08412345 02.00", "X", "Cannot open file!!"},
        {kConvertParamFile, "bad.zrc", "08412345 02.00", "X", "Checksum Error. Not a valid file!"},
        {kConvertParamFile, "old.zrc", "08412345 02.00", "sub/X", "Not a valid filename!"},
        {kConvertParamFile, "old.zrc", "08412345 02.00", "old", "Another file already has this name - Use anyway?"},
    };
    // The question of an existing file is answered No.
    handler_.reset();
    // The old handler was released on its own beforehand. With a plain assignment the new handler
    // would be constructed before the old one is destroyed, and their lifetimes would overlap.
    handler_ = std::make_unique<zrm::ScopedMessageBoxHandler>([this](const zrm::MessageBoxRequest& r) {
        boxes_.push_back(r.text);
        // The lowest four bits of the type hold the button set. A question with an icon, MB_YESNO
        // | MB_ICONQUESTION, is 0x24, and the mask leaves 4, which is MB_YESNO.
        return (r.type & 0xF) == MB_YESNO ? IDNO : IDOK;
    });
    for (const Case& c : cases) {
        // Both collect over several runs, so they are cleared to judge each case by itself.
        boxes_.clear();
        converted_ = 0;
        Run(c.type, c.from, c.to, c.result);
        EXPECT_EQ(converted_, 0) << c.message;
        // Comparing the whole list also proves that no second box followed the first.
        EXPECT_EQ(boxes_, std::vector<std::string>{c.message});
    }
    // No refused case may have stored a description under a new name.
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRCDES WHERE szDesId NOT IN ('MYDES   .', '0841234501.00', '0841234502.00')"),
              "0");
}

// Calls the writing functions directly, without the dialogs, to check the bytes. The alarm and the
// measurement are there to be left out.
TEST_F(CfgloadConvert, ParameterFileRecordsHoldThirteenEntriesInTheirByteLayout) {
    // 14 settings outside group 0, an alarm and a measurement: two records of 13 and 1.
    ASSERT_TRUE(db().exec("DELETE FROM ZRCDES"));
    // Parameter 1 holds 4660, which is 0x1234, so its two bytes differ and show their order. The
    // others hold their own number.
    for (int no = 1; no <= 14; ++no)
        Insert(kNew, {1, no, 249, "P", "Data_iVal", no == 1 ? "4660" : std::to_string(no)});
    Insert(kNew, {0, 20, 249, "Alarm", "Data_iVal", "1"});
    // The last 0 is fAtt, which marks the row as a measurement and not a setting.
    Insert(kNew, {1, 21, 249, "Temp", "Data_iVal", "1", 0});
    ClearTempDescription(nullptr);
    // 14 settings, the alarm and the measurement make 16. The copy takes them unfiltered, and the
    // selection happens when the file is written.
    EXPECT_EQ(CopyDescriptionToTemp(kNew), 16);
    // These are the fields the dialogs would otherwise fill. sizeof includes the closing zero, so
    // targetId ends properly.
    std::memcpy(g_Convert.targetId, kNew, sizeof kNew);
    g_Convert.folder = dir_ + "/";
    g_Convert.resultName = "SPLIT";
    ASSERT_EQ(WriteParamFileFromDescription(nullptr), 1);
    ZrcParamFile file;
    ASSERT_EQ(ReadZrcFile(dir_ + "/SPLIT.ZRC", &file), 0);
    ASSERT_EQ(file.records.size(), 2u);
    // The record is read as raw bytes to pin the layout. Byte 20 is data[1], the entry count, so
    // data begins at byte 19 and the first entry at byte 21.
    const auto* first = reinterpret_cast<const uint8_t*>(&file.records[0]);
    EXPECT_EQ(first[20], 13);
    // Two leading bytes and 13 entries of 6 bytes give 80. The unary plus turns the member into a
    // plain value, so the macro does not bind a reference to the field itself.
    EXPECT_EQ(+file.records[0].h.length, 2u + 13u * 6u);
    // The first entry: address, type, then 0x1234 high byte first.
    EXPECT_EQ(std::vector<uint8_t>(first + 21, first + 27), (std::vector<uint8_t>{3, 1, 1, 249, 0x12, 0x34}));
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&file.records[1])[20], 1);
    // Behind the two leading bytes, the third byte of an entry is the parameter number. Parameter
    // 14 therefore opens the second record.
    EXPECT_EQ(file.records[1].data[2 + 2], 14);
    ClearTempDescription(nullptr);
}

// A plain TEST, as the formatting needs no database or dialog.
TEST(CfgloadConvertValues, ValuesAreShownByTheirType) {
    g_Convert = ConversionState{};
    // Sets one member of a zeroed value and returns it, so a case states just the type and the
    // member that belongs to it.
    auto value = [](auto set) {
        DesValue v{};
        set(v);
        return v;
    };
    // -70000 does not fit in 16 bits, so the case would fail if the value were cut to the width of
    // an iVal.
    EXPECT_EQ(FormatZrcValue(246, value([](DesValue& v) { v.lVal = -70000; })), "-70000");
    EXPECT_EQ(FormatZrcValue(248, value([](DesValue& v) { v.bVal = 0; })), "OFF");
    EXPECT_EQ(FormatZrcValue(248, value([](DesValue& v) { v.bVal = 1; })), "ON");
    EXPECT_EQ(FormatZrcValue(249, value([](DesValue& v) { v.iVal = -5; })), "-5");
    // Two decimals, rounded. The float nearest to 2.345 lies slightly above it, so the result is
    // 2.35.
    EXPECT_EQ(FormatZrcValue(250, value([](DesValue& v) { v.flVal = 2.345f; })), "2.35");
    // Split by sixty: 125 is 2 times 60 and 5.
    EXPECT_EQ(FormatZrcValue(251, value([](DesValue& v) { v.tVal = 125; })), "02:05");
    EXPECT_EQ(FormatZrcValue(252, value([](DesValue& v) { v.wVal = 65535; })), "65535");
    // A type without a format gives an empty text, whatever the value holds.
    EXPECT_EQ(FormatZrcValue(0, value([](DesValue& v) { v.iVal = 3; })), "");
}

// Switches the type and walks into a folder and back, taking a picture of the list after each
// step. The conversion itself is not started.
TEST_F(CfgloadConvert, TheFileListFollowsTheTypeAndItsFolders) {
    WriteOldFile("old.zrc");
    std::filesystem::create_directories(dir_ + "/sub");
    WriteOldFile("sub/inner.zrc");
    WritePrivateProfileString("Configuration", "ConvertFileType", "0", TeskIniFile());
    std::vector<std::vector<std::string>> seen;
    std::string folder;
    drv::OnDialog update(IDD_UPDATEDES, [&](const drv::OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_SOURCELIST);
        seen.push_back(ListLines(d.dialog, IDC_SOURCELIST));  // no custom description yet
        ASSERT_TRUE(drv::choose(GetDlgItem(d.dialog, IDC_CONVTYPE), kConvertParamFile));
        seen.push_back(ListLines(d.dialog, IDC_SOURCELIST));
        // Index 2 relies on the order checked below: the file, "[..]", then the subfolder.
        ASSERT_TRUE(drv::double_click(list, 2));  // "[sub]"
        seen.push_back(ListLines(d.dialog, IDC_SOURCELIST));
        char shown[300] = {};
        GetDlgItemText(d.dialog, IDC_CONVFOLDER, shown, sizeof shown);
        folder = shown;
        ASSERT_TRUE(drv::double_click(list, 1));  // "[..]"
        seen.push_back(ListLines(d.dialog, IDC_SOURCELIST));
        EXPECT_TRUE(drv::click(d.dialog, IDCANCEL));
    });
    RunModalDialog(Cfgload020UpdateDesFileProc, IDD_UPDATEDES, nullptr, nullptr, 0);
    // An ASSERT in the handler leaves just that lambda, so this check stops the test before it
    // reads pictures that were not taken.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_TRUE(seen[0].empty());
    EXPECT_EQ(seen[1], (std::vector<std::string>{"old.zrc", "[..]", "[sub]", "[-c-]"}));
    EXPECT_EQ(seen[2], (std::vector<std::string>{"inner.zrc", "[..]", "[-c-]"}));
    EXPECT_EQ(folder.substr(folder.size() - 4), "/sub");
    EXPECT_EQ(seen[3], seen[1]);
    // The chosen type is kept in the ini file although the dialog was left with Cancel.
    EXPECT_EQ(GetPrivateProfileInt("Configuration", "ConvertFileType", 0, TeskIniFile()), 1u);
}

// Makes a report too long for one page and prints it twice from the same open dialog, so a page
// counter carried over from the first printout would show.
TEST_F(CfgloadConvert, ALongReportRunsOverPagesAndEachPrintoutStartsAtPageOne) {
    zrcbtest::SessionPrinter printer(session().root(), session().program_dir());
    Insert("MYDES   .", {1, 1, 250, "Setpoint", "Data_flVal", "1"}, kOld);
    // 150 parameters that MYDES lacks. With p2 to p5 new and p6 without text, the report has 155
    // lines.
    for (int no = 100; no < 250; ++no) Insert(kNew, {1, no, 249, "Extra", "Data_iVal", "1"});
    Run(kConvertCustom, "MYDES", "08412345 02.00", "LONG", [&](HWND dialog) {
        EXPECT_TRUE(drv::click(dialog, IDC_CONVPRINT));
        EXPECT_TRUE(drv::click(dialog, IDC_CONVPRINT));
    });
    ASSERT_GT(status_.size(), 150u);
    std::vector<std::string> pdfs;
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::filesystem::path(session().root()) / "spool"))
        if (e.path().extension() == ".pdf") pdfs.push_back(e.path().string());
    // One file for each click. The order in which the folder yields them does not matter, as both
    // must pass the same checks.
    ASSERT_EQ(pdfs.size(), 2u);
    for (const std::string& pdf : pdfs) {
        const std::vector<std::string> lines = zrcbtest::PdfLines(pdf);
        std::vector<std::string> pages;
        size_t printed = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            // The title opens a page and the line after it ends in the page number. "Page" is
            // searched from the end so that earlier text in the line cannot be taken for it.
            if (lines[i] == "Converted file status report" && i + 1 < lines.size())
                pages.push_back(lines[i + 1].substr(lines[i + 1].rfind("Page")));
            // The printer's font may drop the blanks round the colon, so both spellings count.
            if (lines[i].find(" : New") != std::string::npos || lines[i].find(":New") != std::string::npos) ++printed;
        }
        ASSERT_GE(pages.size(), 2u) << pdf;
        for (size_t p = 0; p < pages.size(); ++p) EXPECT_EQ(pages[p], "Page " + std::to_string(p + 1));
        EXPECT_EQ(printed, status_.size() - 1) << "every line but the removed one is new";
    }
}

// The file's id sorts directly before the old controller's. A search that settled for the next key
// would compare against that description and report far fewer differences.
TEST_F(CfgloadConvert, AFileOfAnUnstoredDescriptionTakesNoNeighboursRows) {
    // No description is stored under the file's id; the next one in key order is the old controller's.
    WriteOldFile("foreign.zrc", "0841234500.00");
    Run(kConvertParamFile, "foreign.zrc", "08412345 02.00", "FOREIGN");
    // The heading names the id found in the file, even though no description is stored under it.
    // The values in the report come from the file as well: 90 is shown as 01:30, and parameters it
    // lacks show 0.
    EXPECT_EQ(g_Convert.sourceText, "foreign.zrc [0841234500.00]");
    // Nothing matches: every setting outside group 0 is new or has lost its text.
    EXPECT_EQ(status_, (std::vector<std::string>{
                           "Temp , ,Setpoint , 3.50 : New",
                           "Temp , ,Diff , 0 : New",
                           "Temp , ,Fan , ON : New",
                           "Temp , ,New par , 0 : New",
                           "Alarm , ,Delay , 01:30 : New",
                           "Alarm , , , 0 : Removed",
                       }));
}
