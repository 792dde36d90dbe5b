// The description chooser and the group and parameter editors, driven as a
// user drives them, on the copy in TMPDES and the stored descriptions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "CfgloadFixture.h"
#include "DescEditors.h"
#include "ZrcbFilesTest.h"
#include "zrplatform/dialog_driver.h"

namespace {

using namespace zrm::driver;

// Reads a list box from top to bottom into a vector, which stays empty when the list is empty.
// LB_GETTEXT is given no buffer size, so an entry must stay below 128 characters; parameter lines
// are 80 long.
std::vector<std::string> Lines(HWND dialog, int id) {
    HWND list = GetDlgItem(dialog, id);
    std::vector<std::string> out;
    for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
        char t[128] = {};
        SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(t));
        out.push_back(t);
    }
    return out;
}

// Cuts at 127 characters. The zeroed buffer makes an absent control read as "", the same as an
// empty one, so a check against "" does not prove that the control exists.
std::string Text(HWND dialog, int id) {
    char t[128] = {};
    GetDlgItemText(dialog, id, t, sizeof t);
    return t;
}

std::string Caption(HWND window) {
    char t[160] = {};
    GetWindowText(window, t, sizeof t);
    return t;
}

// Builds the expected columns. It also shortens: Pad("abcdef", 3) gives "abc", so a text longer
// than its column would be cut and not push the next column to the right.
std::string Pad(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
}

// Gives each test a small set of stored descriptions, an empty TMPDES and scripted answers to
// message boxes. A test first registers its OnDialog callbacks and then opens the outermost
// dialog, because Choose and RunMode come back only when the chooser has closed. Callbacks leave
// what they read in locals of the test, which are compared afterwards together with the tables.
class CfgloadEditors : public cfgtest::CfgloadRoutines {
protected:
    void SetUp() override {
        CfgloadRoutines::SetUp();
        // Several tests count or join the rows of these tables without naming an id, so leftover
        // rows would change their results.
        for (const char* t : {"ZRCDES", "TMPDES"}) ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t));
        ASSERT_EQ(OpenUploadTables(), 0);
        // The default description of a gateway: the alarm group and a plant group.
        Row("0841234501.00", 0, 1, "Alarms", 99, "High alarm", 32);
        Row("0841234501.00", 0, 2, "Alarms", 99, "Low alarm", 32);
        // The last argument sets fCustom1, which puts "Air temp" into overview list 1. It shows up
        // as the "1:0" at the end of that row in Table().
        Row("0841234501.00", 1, 1, "Temp", 75, "Air temp", 32, 1);
        Row("0841234501.00", 1, 2, "Temp", 75, "Setpoint", 32);
        Row("0841234501.00", 1, 3, "Temp", 75, "Diff", 32);
        // A custom description of it, and a system manager's description.
        Row("OLDONE  .", 1, 1, "Temp", 75, "Air temp", 31);
        Row("SC-IPDES", 0, 1, "Alarms", 99, "Door", 37);
        // Questions are answered from `answers_` by their text, all others with OK.
        handler_.reset();
        // The old handler is destroyed in the statement before this one. With a plain assignment
        // alone, the new handler would be constructed first and the old one destroyed after it.
        handler_ = std::make_unique<zrm::ScopedMessageBoxHandler>([this](const zrm::MessageBoxRequest& r) {
            // The text is recorded before the answer is looked up, so boxes_ holds questions and
            // plain messages alike, in the order they appeared.
            boxes_.push_back(r.text);
            auto a = answers_.find(r.text);
            return a == answers_.end() ? IDOK : a->second;
        });
        g_Mode = 0;
    }
    // g_Mode is a global that outlives the fixture, and RunMode leaves it set, so it goes back to
    // menu mode here for the next test.
    void TearDown() override {
        g_Mode = 0;
        CfgloadRoutines::TearDown();
    }
    // Inserts one parameter row. The group's text and level are repeated on each row of the group,
    // and szZRCId is the same controller whatever the id. The custom texts are not set, which is
    // why Table() has to deal with nulls. Texts go between quotes as they are and must not contain
    // one.
    void Row(const char* id, int grp, int par, const char* text, int level, const char* parText, int type,
             int custom1 = 0, int custom2 = 0) {
        ASSERT_TRUE(db().exec("INSERT INTO ZRCDES (szDesId, iBlockType, iBlockNo, iParNo, iGrp, byParType, fAtt, "
                              "iUSType, szParText, szGrpText, iGrpAut, szZRCId, fCustom1, fCustom2) VALUES ('" +
                              std::string(id) + "', 0, 0, " + std::to_string(par) + ", " + std::to_string(grp) +
                              ", 250, 1, " + std::to_string(type) + ", '" + parText + "', '" + text + "', " +
                              std::to_string(level) + ", '0841234501.00', " + std::to_string(custom1) + ", " +
                              std::to_string(custom2) + ")"))
            << db().error();
    }
    std::string One(const std::string& sql) {
        auto r = db().rows(sql);
        return r.empty() || r[0].empty() ? std::string("<none>") : r[0][0];
    }
    // Puts a whole description into one string, ordered by group and parameter. CONCAT_WS leaves
    // out null arguments, so COALESCE is needed to keep each field in its place. For example
    // "0:1:High alarm:::99:0:0:0" is group 0, parameter 1, its default text, two empty custom
    // texts, level 99, priority 0 and no overview list.
    std::string Table(const std::string& table, const std::string& id) {
        return One("SELECT GROUP_CONCAT(CONCAT_WS(':', iGrp, iParNo, szParText, COALESCE(szParDefText, ''), "
                   "COALESCE(szGrpDefText, ''), iGrpAut, fAPrio, fCustom1, fCustom2) ORDER BY iGrp, iParNo SEPARATOR ' | ') FROM " + table +
                   " WHERE szDesId = '" + id + "'");
    }
    // Runs the chooser as the main window's command opens it (menu mode).
    void Choose(int command) { Cfgload000WndProc(nullptr, WM_COMMAND, static_cast<WPARAM>(command), 0); }
    // Runs the chooser of a command-line mode, which learns its job from the mode.
    void RunMode(int mode) {
        g_Mode = static_cast<uint8_t>(mode);
        RunModalDialog(Cfgload010CmdSelDesFileProc, IDD_DESCRIPTION, nullptr, nullptr, 0);
    }
    // The key must equal the message to the letter, including capitals and the blank before a
    // question mark. A key that does not match is not reported: the question simply gets IDOK.
    std::map<std::string, int> answers_;
};

}  // namespace

// Checks both line formats by formatting, comparing columns and parsing back. A group line has 32
// columns for the default text, 32 for the custom text and then three marks for levels 51, 75 and
// 99, so 75 gives "-  +  -".
TEST(CfgloadEditorLines, GroupAndParameterLinesKeepTheirColumns) {
    const std::string group = FormatGroupLine("Temp", "Cooling", 75);
    EXPECT_EQ(group, Pad("Temp", 32) + Pad("Cooling", 32) + "-  +  -");
    struct GroupCase {
        const char* def;
        const char* custom;
        int level, parsed;
    } groups[] = {
        {"Alarms", "", 99, 99},
        {"A text of thirty-one characters", "and another of thirty-one chars", 51, 51},
        {"Other", "x", 100, 0},  // no mark: the caller keeps the stored level
    };
    for (const GroupCase& c : groups) {
        // Starting from a zeroed line, nothing parsed in the previous case can satisfy the checks
        // of this one.
        GroupLine line{};
        ParseGroupLine(FormatGroupLine(c.def, c.custom, c.level).c_str(), line);
        EXPECT_STREQ(line.szGrpText, c.def);
        EXPECT_STREQ(line.szGrpDefText, c.custom);
        EXPECT_EQ(line.iGrpAut, c.parsed) << c.def;
    }

    // The low bits of the flags hold the priority, shown one higher: 2 appears as "/ 3" and 0 as
    // "/ 1". Outside the alarm group no priority is printed, so the 3 in the last case is lost on
    // the way back while the list and overview flags survive.
    struct ParCase {
        bool alarm;
        uint8_t flags, parsed;
        const char* tail;  // columns 64 to 79
    } pars[] = {
        {true, 2 | kParList2 | kParOverview, 2 | kParList2 | kParOverview, "   + / 3      - 2"},
        {true, 0, 0, "   - / 1      - -"},
        {false, 3 | kParList1 | kParOverview, kParList1 | kParOverview, "   +          1 -"},
    };
    for (const ParCase& c : pars) {
        ParameterLine p{};
        std::strcpy(p.defText, "A text of thirty-one characters");
        std::strcpy(p.customText, "My text");
        p.flags = c.flags;
        const std::string line = FormatParameterLine(p, c.alarm);
        // Must hold before the line is cut up below, because substr throws when its start lies
        // beyond the end.
        ASSERT_EQ(line.size(), 80u);
        // The default text takes 31 columns and two blanks, so the custom text starts at index 33,
        // and its 31 columns end at 63.
        EXPECT_EQ(line.substr(0, 64), "A text of thirty-one characters  " + Pad("My text", 31));
        EXPECT_EQ(line.substr(63), c.tail) << int(c.flags);
        ParameterLine back{};
        ParseParameterLine(line.c_str(), c.alarm, back);
        EXPECT_STREQ(back.defText, p.defText);
        EXPECT_STREQ(back.customText, "My text");
        EXPECT_EQ(back.flags, c.parsed);
    }
}

// Follows one edit through all four dialogs: the chooser opens the group editor, which opens the
// parameter editor, and closing the group editor leads to the naming dialog. The callbacks are
// registered from the inside out, so that each dialog already has its driver when it opens.
TEST_F(CfgloadEditors, EditingGroupsAndParametersSavesACustomDescription) {
    std::vector<std::string> chooserLines, customLines, groupLines, parLines, parAfter;
    std::string caption, groupCaption, parCaption;
    answers_["Do You want to save changes?"] = IDYES;
    OnDialog naming(IDD_SAVEDES, [&](const OpenedDialog& d) {
        set_field(d.dialog, IDC_NAME, "MYDES");
        EXPECT_TRUE(click(d.dialog, IDOK));
    });
    OnDialog params(IDD_PARAMEDIT, [&](const OpenedDialog& d) {
        pump();
        parCaption = Caption(d.dialog);
        parLines = Lines(d.dialog, IDC_LINES);
        HWND list = GetDlgItem(d.dialog, IDC_LINES);
        EXPECT_TRUE(choose(list, 0));
        // The parameter has no custom text yet, so the edit field offers the default text.
        EXPECT_EQ(Text(d.dialog, IDC_PARTEXT), "High alarm");
        set_field(d.dialog, IDC_PARTEXT, "My high");
        // Relies on the priority buttons having consecutive ids. The third button stores fAPrio 2,
        // which the line shows as "/ 3".
        EXPECT_TRUE(click(d.dialog, IDC_PRIO1 + 2));
        EXPECT_TRUE(click(d.dialog, IDC_OVERVIEW));
        // The change button writes the fields back into the line and moves the selection on, so a
        // second click would change "Low alarm".
        EXPECT_TRUE(click(d.dialog, IDC_CHANGEPAR));
        // The next line is selected and shown.
        EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
        EXPECT_EQ(Text(d.dialog, IDC_PARTEXT), "Low alarm");
        parAfter = Lines(d.dialog, IDC_LINES);
        EXPECT_TRUE(click(d.dialog, IDOK));
    });
    OnDialog groups(IDD_GROUPEDIT, [&](const OpenedDialog& d) {
        pump();
        groupCaption = Caption(d.dialog);
        groupLines = Lines(d.dialog, IDC_LINES);
        HWND list = GetDlgItem(d.dialog, IDC_LINES);
        // Without a selected group there is nothing to open, so the button must start disabled.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d.dialog, IDC_EDITGROUP)));
        EXPECT_TRUE(choose(list, 1));
        EXPECT_EQ(Text(d.dialog, IDC_GROUPTEXT), "Temp");
        EXPECT_EQ(IsDlgButtonChecked(d.dialog, IDC_MEDIUM), BST_CHECKED);
        EXPECT_TRUE(click(d.dialog, IDC_HIGH));
        set_field(d.dialog, IDC_GROUPTEXT, "Cooling");
        EXPECT_TRUE(click(d.dialog, IDC_CHANGEGROUP));
        // The new text goes into the second column and the default text stays in the first. The
        // level moves from the middle mark to the last.
        EXPECT_EQ(Lines(d.dialog, IDC_LINES)[1], Pad("Temp", 32) + Pad("Cooling", 32) + "-  -  +");
        EXPECT_TRUE(choose(list, 0));
        // Group 1 was changed before group 0 is opened, so the working copy has to carry the edits
        // of two groups until they are saved together.
        EXPECT_TRUE(click(d.dialog, IDC_EDITGROUP));
        // Close asks, Yes saves through the naming dialog and keeps the editor open.
        EXPECT_TRUE(click(d.dialog, IDCANCEL));
        pump();
        caption = Caption(d.dialog);
        EXPECT_TRUE(IsWindow(d.dialog));
        // The changes are saved by now, so this second close ends the editor and lets the
        // chooser's click on OK return.
        EXPECT_TRUE(click(d.dialog, IDCANCEL));
    });
    OnDialog chooser(IDD_DESCRIPTION, [&](const OpenedDialog& d) {
        pump();
        EXPECT_EQ(Caption(d.dialog), "Edit Custom file");
        EXPECT_EQ(Text(d.dialog, IDC_CHOOSERLABEL), "Open Filename:");
        chooserLines = Lines(d.dialog, IDC_DESLIST);
        EXPECT_TRUE(click(d.dialog, IDC_CUSTOMRADIO));
        customLines = Lines(d.dialog, IDC_DESLIST);
        EXPECT_TRUE(click(d.dialog, IDC_DEFAULT));
        EXPECT_TRUE(choose(GetDlgItem(d.dialog, IDC_DESLIST), 0));
        // The stored id "0841234501.00" is shown with a blank after its first eight characters.
        EXPECT_EQ(Text(d.dialog, IDC_NAME), "08412345 01.00");
        // This click returns only after the group editor has closed, so the next line sees the
        // chooser as it is after editing, with its name field emptied.
        EXPECT_TRUE(click(d.dialog, IDOK));
        EXPECT_EQ(Text(d.dialog, IDC_NAME), "");
        EXPECT_TRUE(click(d.dialog, IDCANCEL));
    });
    RunMode(2);
    // Default descriptions are listed before any radio button is clicked. SC-IPDES is in neither
    // list because it belongs to the other device type.
    EXPECT_EQ(chooserLines, std::vector<std::string>{"08412345 01.00"});
    EXPECT_EQ(customLines, std::vector<std::string>{"OLDONE"});
    EXPECT_EQ(groupCaption, "Edit Custom file: 08412345 01.00");
    EXPECT_EQ(groupLines, (std::vector<std::string>{Pad("Alarms", 64) + "-  -  +", Pad("Temp", 64) + "-  +  -"}));
    EXPECT_EQ(parCaption, "08412345 01.00: Alarms   ");
    ASSERT_EQ(parLines.size(), 2u);
    EXPECT_EQ(parLines[0], Pad("High alarm", 66) + "- / 1      - -");
    EXPECT_EQ(parAfter[0], Pad("High alarm", 33) + Pad("My high", 33) + "+ / 3      1 -");
    EXPECT_EQ(caption, "Edit Custom file: MYDES");
    // The new description holds the edited groups and nothing else changed.
    EXPECT_EQ(Table("ZRCDES", "MYDES   ."),
              "0:1:High alarm:My high::99:2:1:0 | 0:2:Low alarm:::99:0:0:0 | 1:1:Air temp::Cooling:99:0:1:0 | "
              "1:2:Setpoint::Cooling:99:0:0:0 | 1:3:Diff::Cooling:99:0:0:0");
    // Saving under a new name must leave the description it started from as it was.
    EXPECT_EQ(Table("ZRCDES", "0841234501.00"),
              "0:1:High alarm:::99:0:0:0 | 0:2:Low alarm:::99:0:0:0 | 1:1:Air temp:::75:0:1:0 | "
              "1:2:Setpoint:::75:0:0:0 | 1:3:Diff:::75:0:0:0");
    EXPECT_EQ(One("SELECT COUNT(*) FROM TMPDES"), "0");
    EXPECT_EQ(One("SELECT COUNT(*) FROM EVENTLOG WHERE szEventTxt LIKE '%Save description file: MYDES%'"), "1");
}

// P1 to P13 fill list 1, and P14 to P25 take 12 places of list 2. P26 can take the thirteenth
// place, after which P27 finds none. Every change is then declined, so the counts and the tables
// must end as they began.
TEST_F(CfgloadEditors, OverviewListsStayWithinThirteenAndDeclinedChangesAreDropped) {
    // 13 parameters in list 1, 12 in list 2 and two outside the overview.
    for (int p = 1; p <= 27; ++p)
        Row("0840000001.00", 1, p, "Plant", 51, ("P" + std::to_string(p)).c_str(), 32, p <= 13, p > 13 && p <= 25);
    const std::string before = Table("ZRCDES", "0840000001.00");
    // The two questions come from different editors: the first from the parameter editor, the
    // second from the group editor.
    answers_["Do you want to keep the changes ?"] = IDNO;
    answers_["Do You want to save changes?"] = IDNO;
    std::string marked, nextShown;
    bool roomForNext = true, roomInList = false;
    int list2AfterChange = 0, list2AfterNo = 0;
    std::string tempMarks;
    // This dialog is not expected, and count() is checked to be 0 further down. If it did open,
    // the cancel would close it and the test would not hang.
    OnDialog naming(IDD_SAVEDES, [&](const OpenedDialog& d) { click(d.dialog, IDCANCEL); });
    OnDialog params(IDD_PARAMEDIT, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_LINES);
        // "Plant" is not the alarm group, so the priority buttons are hidden and the plant label
        // gives the group's name.
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(d.dialog, IDC_PRIO1)));
        EXPECT_EQ(Text(d.dialog, IDC_PLANTLABEL), "Plant");
        // Index 25 is P26, the first parameter outside both lists.
        EXPECT_TRUE(choose(list, 25));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d.dialog, IDC_OVERVIEW)));
        EXPECT_TRUE(click(d.dialog, IDC_OVERVIEW));
        EXPECT_TRUE(click(d.dialog, IDC_CHANGEPAR));
        marked = Lines(d.dialog, IDC_LINES)[25].substr(66);
        // The shared count rises with the change button already, not with OK, so that the next
        // parameter is judged by the places really left.
        list2AfterChange = g_Overview.list2;
        // Both lists are full now: the next parameter cannot join, one inside can leave.
        roomForNext = IsWindowEnabled(GetDlgItem(d.dialog, IDC_OVERVIEW));
        nextShown = Text(d.dialog, IDC_PARTEXT);
        EXPECT_TRUE(choose(list, 0));
        roomInList = IsWindowEnabled(GetDlgItem(d.dialog, IDC_OVERVIEW));
        // TMPDES still has the 12 stored marks here although the list shows 13, because the editor
        // works on its own lines until OK.
        tempMarks = One("SELECT SUM(fCustom2) FROM TMPDES");
        EXPECT_TRUE(click(d.dialog, IDCANCEL));
        pump();
        list2AfterNo = g_Overview.list2;
    });
    OnDialog groups(IDD_GROUPEDIT, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_LINES);
        EXPECT_TRUE(choose(list, 0));
        EXPECT_TRUE(click(d.dialog, IDC_EDITGROUP));
        // Changing the level gives the group editor an unsaved change of its own; the closing
        // below has to ask about it.
        EXPECT_TRUE(click(d.dialog, IDC_HIGH));
        EXPECT_TRUE(click(d.dialog, IDC_CHANGEGROUP));
        EXPECT_TRUE(click(d.dialog, IDCANCEL));
    });
    OnDialog chooser(IDD_DESCRIPTION, [&](const OpenedDialog& d) {
        EXPECT_TRUE(click(d.dialog, IDC_DEFAULT));
        EXPECT_TRUE(choose(GetDlgItem(d.dialog, IDC_DESLIST), "08400000 01.00"));
        EXPECT_TRUE(click(d.dialog, IDOK));
        EXPECT_TRUE(click(d.dialog, IDCANCEL));
    });
    RunMode(2);
    EXPECT_EQ(marked, "+          - 2");
    EXPECT_EQ(list2AfterChange, 13);
    EXPECT_FALSE(roomForNext);
    EXPECT_EQ(nextShown, "P27");
    EXPECT_TRUE(roomInList);
    EXPECT_EQ(tempMarks, "12") << "the editor's list is not the copy before OK";
    EXPECT_EQ(list2AfterNo, 12) << "a declined change gives its place back";
    EXPECT_EQ(naming.count(), 0);
    // The exact list also proves that each editor asked once and that the parameter editor asked
    // first.
    EXPECT_EQ(boxes_, (std::vector<std::string>{"Do you want to keep the changes ?", "Do You want to save changes?"}));
    EXPECT_EQ(Table("ZRCDES", "0840000001.00"), before);
    EXPECT_EQ(One("SELECT COUNT(*) FROM TMPDES"), "0");
}

// One chooser dialog serves three jobs, picked by the menu command or the mode. The parts run in
// order on the same tables and settings, and deletion only touches the custom description, so
// exporting and printing still find the default one.
TEST_F(CfgloadEditors, TheChooserDeletesExportsAndPrints) {
    zrcbtest::SessionPrinter printer(session().root(), session().program_dir());
    const std::string dir = program_file("desfiles");
    std::filesystem::create_directories(dir);
    // The stream is a temporary and closes at the end of the statement, so the section is on disk
    // before the program reads the file.
    std::ofstream(program_file("TESK.INI"), std::ios::app) << "[Install]\r\nZRCDir=" << dir << "/\r\n";
    g_DesFile = DesFileState{};
    answers_["Do You want to delete description?"] = IDYES;

    // Deleting, from the menu's command.
    std::vector<std::string> after;
    std::string controller, caption;
    OnDialog deleting(IDD_DESCRIPTION, [&](const OpenedDialog& d) {
        caption = Caption(d.dialog);
        EXPECT_EQ(Text(d.dialog, IDC_CHOOSERLABEL), "Delete Filename:");
        EXPECT_TRUE(click(d.dialog, IDC_CUSTOMRADIO));
        EXPECT_TRUE(choose(GetDlgItem(d.dialog, IDC_DESLIST), "OLDONE"));
        // Row() gives each description the same controller, so "OLDONE" shows 08412345 01.00.
        controller = Text(d.dialog, IDC_ZRCID);
        // "OLDONE" was the only custom description, so the list read next must be empty.
        EXPECT_TRUE(click(d.dialog, IDOK));
        after = Lines(d.dialog, IDC_DESLIST);
        EXPECT_EQ(Text(d.dialog, IDC_NAME), "");
        // A typed name that matches no description gives a message only. It is not asked about and
        // not logged, so the event log stays at one entry.
        set_field(d.dialog, IDC_NAME, "NOSUCH");
        EXPECT_TRUE(click(d.dialog, IDOK));
        EXPECT_TRUE(click(d.dialog, IDCANCEL));
    });
    Choose(53);
    EXPECT_EQ(caption, "Delete description file");
    EXPECT_EQ(controller, "08412345 01.00");
    EXPECT_TRUE(after.empty());
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRCDES WHERE szDesId = 'OLDONE  .'"), "0");
    EXPECT_EQ(boxes_, (std::vector<std::string>{"Do You want to delete description?", "No description found!"}));
    EXPECT_EQ(One("SELECT COUNT(*) FROM EVENTLOG"), "1");

    // Exporting, in mode 5.
    OnDialog exportTo(IDD_EXPORTDES, [&](const OpenedDialog& d) {
        set_field(d.dialog, IDC_NAME, "unit5");
        EXPECT_TRUE(click(d.dialog, IDOK));
    });
    // The callback for deleting is registered for the same dialog and still in scope, so the
    // newest registration has to be the one that runs.
    OnDialog exporting(IDD_DESCRIPTION, [&](const OpenedDialog& d) {
        EXPECT_TRUE(click(d.dialog, IDC_DEFAULT));
        EXPECT_TRUE(choose(GetDlgItem(d.dialog, IDC_DESLIST), "08412345 01.00"));
        EXPECT_TRUE(click(d.dialog, IDOK));
        EXPECT_TRUE(click(d.dialog, IDCANCEL));
    });
    RunMode(5);
    EXPECT_EQ(exportTo.count(), 1);
    // The factor 5 matches the five rows SetUp stores for this description, giving 950 bytes in
    // all. Adding a row there changes this value.
    EXPECT_EQ(std::filesystem::file_size(dir + "/unit5.des"), 20u + 186u * 5u);

    // Printing, in mode 6, with the extended layout chosen; then the other device type.
    std::vector<std::string> managers;
    OnDialog printing(IDD_DESCRIPTION, [&](const OpenedDialog& d) {
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(d.dialog, IDC_EXTENDED)));
        EXPECT_EQ(IsDlgButtonChecked(d.dialog, IDC_EXTENDED), BST_UNCHECKED);
        EXPECT_TRUE(click(d.dialog, IDC_EXTENDED));
        EXPECT_TRUE(click(d.dialog, IDC_DEFAULT));
        EXPECT_TRUE(choose(GetDlgItem(d.dialog, IDC_DESLIST), "08412345 01.00"));
        EXPECT_TRUE(click(d.dialog, IDOK));
        // Switching the device type refills the list with the descriptions of system managers, and
        // the choice is kept in the ini file as 1.
        EXPECT_TRUE(click(d.dialog, IDC_DEVZRSC));
        managers = Lines(d.dialog, IDC_DESLIST);
        EXPECT_TRUE(click(d.dialog, IDCANCEL));
    });
    RunMode(6);
    // The default passed here is 0, so a key that was never written fails the check just as a
    // wrong value does.
    EXPECT_EQ(GetPrivateProfileInt("Configuration", "ZRCLayOut", 0, TeskIniFile()), 1u);
    EXPECT_EQ(GetPrivateProfileInt("Upload", "DeviceType", 0, TeskIniFile()), 1u);
    EXPECT_EQ(managers, std::vector<std::string>{"SC-IPDES"});
    std::vector<std::string> pdfs;
    // The search covers all of the spool folder, so an additional document, for instance one from
    // the export, would also break the count of one.
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::filesystem::path(session().root()) / "spool"))
        if (e.path().extension() == ".pdf") pdfs.push_back(e.path().string());
    ASSERT_EQ(pdfs.size(), 1u);
    const auto lines = zrcbtest::PdfLines(pdfs[0]);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Description file 08412345 01.00");
}

// A group gets one line even when its rows differ in group text: group 0 has "Alarms" and "Inputs"
// and shows the text of its first parameter. "Service" with level 100 is not listed for this
// description.
TEST_F(CfgloadEditors, SystemManagerGroupsAndThePlaceholderOfAMissingDescription) {
    WritePrivateProfileString("Upload", "DeviceType", "1", TeskIniFile());
    Row("SC-IPDES", 0, 2, "Inputs", 99, "Other", 37);
    Row("SC-IPDES", 2, 1, "Service", 100, "Hidden", 37);
    Row("SC-IPDES", 3, 1, "Plant", 75, "Fan", 37, 1, 0);
    HWND d = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_GROUPEDIT), nullptr, Cfgload011Cmd_sel_ZRC_proc,
                               reinterpret_cast<LPARAM>("SC-IPDES"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Lines(d, IDC_LINES), (std::vector<std::string>{Pad("Alarms", 64) + "-  -  +", Pad("Plant", 64) + "-  +  -"}));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_SAVEGROUP)));
    // Opening the editor counts the overview places; "Fan" is the only row here with fCustom1 set.
    EXPECT_EQ(g_Overview.list1, 1);
    DestroyWindow(d);
    // The placeholder row of a unit whose description is missing is not a group, and nothing may be saved.
    ASSERT_TRUE(db().exec("INSERT INTO ZRCDES (szDesId, iBlockType, iBlockNo, iParNo, iGrp, byParType, iUSType, "
                          "szGrpText, iGrpAut) VALUES ('SC-IPDES', 0, 0, 0, 16, 250, 37, 'Missing', 75)"));
    // The editor is opened anew so that it reads the added row. Saving was enabled before that row
    // existed and must now be disabled, while the same two groups are listed.
    d = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_GROUPEDIT), nullptr, Cfgload011Cmd_sel_ZRC_proc,
                          reinterpret_cast<LPARAM>("SC-IPDES"));
    EXPECT_EQ(Lines(d, IDC_LINES).size(), 2u);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_SAVEGROUP)));
    DestroyWindow(d);
}

TEST_F(CfgloadEditors, CommandLineModeThreeRunsTheChooserAndEnds) {
    answers_["Do You want to delete description?"] = IDYES;
    std::string caption;
    OnDialog chooser(IDD_DESCRIPTION, [&](const OpenedDialog& d) {
        caption = Caption(d.dialog);
        EXPECT_TRUE(click(d.dialog, IDC_CUSTOMRADIO));
        EXPECT_TRUE(choose(GetDlgItem(d.dialog, IDC_DESLIST), "OLDONE"));
        EXPECT_TRUE(click(d.dialog, IDOK));
        EXPECT_TRUE(click(d.dialog, IDCANCEL));
    });
    // Unlike RunMode, this enters through the program's main routine, so the text "3" has to be
    // turned into the mode, and the program has to end with 0 once the chooser closes.
    EXPECT_EQ(CfgloadMain(nullptr, "3"), 0);
    EXPECT_EQ(chooser.count(), 1);
    EXPECT_EQ(caption, "Delete description file");
    // In the command-line modes the event names what was done.
    EXPECT_EQ(One("SELECT szEventTxt FROM EVENTLOG"), "Configuration changed by:  - \nDelete description file: OLDONE");
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRCDES WHERE szDesId = 'OLDONE  .'"), "0");
}

// The line of "Misc" has no mark, so parsing it gives level 0 and not the stored 100. Opening the
// group must still find parameter "Thing" of group 2, and not fall back to "Door" of group 0.
TEST_F(CfgloadEditors, AGroupOfNoneOfTheThreeLevelsOpensItsOwnParameters) {
    // Descriptions fetched from a unit may carry a level the group line cannot mark.
    Row("0849999901.00", 0, 1, "Alarms", 99, "Door", 32);
    Row("0849999901.00", 2, 1, "Misc", 100, "Thing", 32);
    std::vector<std::string> shown;
    OnDialog params(IDD_PARAMEDIT, [&](const OpenedDialog& p) {
        shown = Lines(p.dialog, IDC_LINES);
        click(p.dialog, IDCANCEL);
    });
    HWND d = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_GROUPEDIT), nullptr, Cfgload011Cmd_sel_ZRC_proc,
                               reinterpret_cast<LPARAM>("0849999901.00"));
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(Lines(d, IDC_LINES).at(1), Pad("Misc", 64) + "-  -  -");
    EXPECT_TRUE(choose(GetDlgItem(d, IDC_LINES), 1));
    EXPECT_TRUE(click(d, IDC_EDITGROUP));
    DestroyWindow(d);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].substr(0, 5), "Thing");
    // Only the opened group is copied to TMPDES. The rows are still there because the window was
    // destroyed without going through its close button.
    EXPECT_EQ(One("SELECT GROUP_CONCAT(DISTINCT iGrp) FROM TMPDES"), "2");
}

TEST_F(CfgloadEditors, AGroupTextWithASpecialCharacterIsRefusedAndCancelKeepsTheEditorOpen) {
    WritePrivateProfileString("SpecialCharacter", "Character", "#", GetINIFullPath("DATABASE.INI"));
    answers_["Do You want to save changes?"] = IDCANCEL;
    HWND d = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_GROUPEDIT), nullptr, Cfgload011Cmd_sel_ZRC_proc,
                               reinterpret_cast<LPARAM>("0841234501.00"));
    ASSERT_NE(d, nullptr);
    const std::string line = Lines(d, IDC_LINES).at(1);
    EXPECT_TRUE(choose(GetDlgItem(d, IDC_LINES), 1));
    set_field(d, IDC_GROUPTEXT, "Cool#");
    EXPECT_TRUE(click(d, IDC_CHANGEGROUP));
    EXPECT_EQ(Lines(d, IDC_LINES).at(1), line);
    EXPECT_EQ(boxes_, std::vector<std::string>{"Following characters are not allowed  #"});
    // Nulls do not match the comparison either, so this counts only rows that really received a
    // custom text.
    EXPECT_EQ(One("SELECT COUNT(*) FROM TMPDES WHERE szGrpDefText <> ''"), "0");
    set_field(d, IDC_GROUPTEXT, "Cool");
    EXPECT_TRUE(click(d, IDC_CHANGEGROUP));
    EXPECT_EQ(One("SELECT GROUP_CONCAT(DISTINCT szGrpDefText) FROM TMPDES"), "Cool");
    // Close asks; Cancel leaves everything as it was, the editor open.
    EXPECT_TRUE(click(d, IDCANCEL));
    pump();
    EXPECT_EQ(boxes_.back(), "Do You want to save changes?");
    EXPECT_TRUE(IsWindow(d));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDCANCEL)));
    // Group 1 has three parameters, so three rows show that cancelling the question neither saved
    // nor cleared the working copy.
    EXPECT_EQ(One("SELECT COUNT(*) FROM TMPDES"), "3");
    DestroyWindow(d);
}
