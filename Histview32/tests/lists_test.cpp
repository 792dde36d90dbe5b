// The user log lists saved, listed, read back, marked and deleted against
// the real server, and the settings of the program.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HistviewDbTest.h"
#include "UserLists.h"
#include "ZR2LOG.h"
#include "ZRLOG.h"
#include "zrplatform/msgbox.h"

namespace {

// A window with the controls the list operations use.
struct ListWindow {
    // The list functions get this window and find their controls by number: 101 the list box, 201
    // the name, 202 the title, 301 the automatic print mark.
    HWND dialog;
    ListWindow() {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "HvListTest";
        // A further ListWindow in the same process registers the same name again; that call fails,
        // its result is ignored and the class already registered serves.
        RegisterClass(&wc);
        dialog = CreateWindowEx(0, "HvListTest", "", WS_OVERLAPPED, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
        CreateWindowEx(0, "LISTBOX", "", WS_CHILD | LBS_SORT, 0, 0, 300, 100, dialog, (HMENU)101, nullptr, nullptr);
        CreateWindowEx(0, "EDIT", "", WS_CHILD, 0, 0, 100, 20, dialog, (HMENU)201, nullptr, nullptr);
        CreateWindowEx(0, "EDIT", "", WS_CHILD, 0, 0, 100, 20, dialog, (HMENU)202, nullptr, nullptr);
        CreateWindowEx(0, "BUTTON", "", WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 100, 20, dialog, (HMENU)301, nullptr, nullptr);
    }
    ~ListWindow() { DestroyWindow(dialog); }
    HWND box() const { return GetDlgItem(dialog, 101); }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        int n = static_cast<int>(SendMessage(box(), LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char buf[128] = {};
            // LB_GETTEXT takes no buffer size, so buf has to hold the longest line and its end;
            // the user list lines checked here have at most 53 characters.
            SendMessage(box(), LB_GETTEXT, i, reinterpret_cast<LPARAM>(buf));
            out.emplace_back(buf);
        }
        return out;
    }
    void select(int i) const { SendMessage(box(), LB_SETCURSEL, i, 0); }
};

class UserListTest : public HistviewDbTest {};

// In the lines below the name fills columns 0 to 15, the title 17 to 46, the mark is at 48 and a
// digit at 50, with tabs at 16, 47, 49 and 51. A table index other than 0 follows as one character
// at 52.
TEST_F(UserListTest, LinesAndTheKeysRebuiltFromThem) {
    ZRLIST l{};
    Put(l.szLogLstName, "Cold rooms");
    Put(l.szLogLstTitle, "North site");
    l.u_dbMode.byMode = 2;
    l.bAutoPrint = 1;
    EXPECT_EQ(UserListLine(l), "Cold rooms      \tNorth site                    \t+\t1\t");
    // The key is built from the text alone, so the line has to carry all that the key needs. The
    // digit is not the mode: mode 2 shows 1 and mode 4 shows 2.
    ZRLIST_KEY k = UserListKeyOfLine(UserListLine(l).c_str());
    EXPECT_STREQ(k.szLogLstName, "Cold rooms");
    EXPECT_EQ(+k.u_iMode, 2);
    l.u_dbMode.byMode = 4;
    // Index 0 added no character, as a zero byte would end the C string; index 2 adds the byte 2,
    // and the line grows from 52 to 53 characters.
    l.u_dbMode.byDbIdx = 2;
    l.bAutoPrint = 0;
    std::string line = UserListLine(l);
    EXPECT_EQ(line.size(), 53u);
    EXPECT_EQ(line.substr(47), "\t \t2\t\x02");
    // The mode is the low byte of the number and the table index the next one: 4 + 2 * 256 = 516.
    EXPECT_EQ(+UserListKeyOfLine(line.c_str()).u_iMode, 4 | (2 << 8));
    l.u_dbMode.byMode = 3;
    l.u_dbMode.byDbIdx = 1;
    EXPECT_EQ(+UserListKeyOfLine(UserListLine(l).c_str()).u_iMode, 3 | (1 << 8));
}

TEST_F(UserListTest, SavedListReadsBackAndKeepsItsMarkWhenSavedAgain) {
    ListWindow w;
    // Two first-generation curves.
    Put(g_CurveSelection[0].szZRASysAdr, "001:125");
    Put(g_CurveSelection[0].szZRCSysAdr, "001:007");
    g_CurveSelection[0].wLogNo = 4;
    g_CurveSelection[0].iBlockType = 3;
    g_CurveSelection[0].iBlockNo = 1;
    g_CurveSelection[0].iParNo = 2;
    g_CurveSelection[0].byLogType = 2;
    g_CurveSelection[1] = g_CurveSelection[0];
    g_CurveSelection[1].iParNo = 5;
    SetDlgItemText(w.dialog, 201, "Dairy  ");
    // The single quotes would end an SQL text literal early, so the title reads back whole only if
    // the statement takes care of them.
    SetDlgItemText(w.dialog, 202, "Cases 'A' & B");
    SetDbSelect(0);
    // The 2 is the number of entries stored from the start of g_CurveSelection; the later save
    // with 1 leaves byCnt at 1.
    ASSERT_EQ(SaveUserList(w.dialog, 2, 0), 1);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRLIST_ZRLOGLST"), "1");

    FillUserListBox(w.dialog);
    ASSERT_EQ(w.lines().size(), 1u);
    EXPECT_EQ(w.lines()[0], "Dairy           \tCases 'A' & B                 \t \t1\t");
    w.select(0);
    // Works on the selected line and renews it in the box: the mark shows without another
    // FillUserListBox, and the load below still finds the line selected.
    SetUserListAutoPrint(w.dialog, 1);
    EXPECT_EQ(w.lines()[0].substr(47, 2), "\t+");

    // Emptied first, so that what the checks find in g_CurveSelection can only have come from the
    // stored list.
    ClearCurveSelection();
    ASSERT_EQ(LoadUserListSelection(w.dialog), 0);
    EXPECT_STREQ(g_SelectionTitle, "Dairy , Cases 'A' & B");
    EXPECT_STREQ(g_CurveSelection[0].szZRASysAdr, "001:125");
    EXPECT_STREQ(g_CurveSelection[1].szZRCSysAdr, "001:007");
    EXPECT_EQ(+g_CurveSelection[1].iParNo, 5);
    EXPECT_EQ(+g_CurveSelection[1].iBlockType, 3);
    EXPECT_EQ(g_CurveSelection[0].byLogType, 2);
    EXPECT_EQ(g_CurveSelection[2].szZRASysAdr[0], 0);

    ShowUserListFields(w.dialog, w.box());
    char text[40] = {};
    GetDlgItemText(w.dialog, 202, text, sizeof text);
    EXPECT_STREQ(text, "Cases 'A' & B");
    EXPECT_EQ(IsDlgButtonChecked(w.dialog, 301), BST_CHECKED);

    // The same name again: asked, Yes keeps the mark; one curve now.
    std::vector<std::string> asked;
    // Answers the message boxes until the end of the test, so the question of the delete goes into
    // asked as well, as its second entry.
    zrm::ScopedMessageBoxHandler h([&](const zrm::MessageBoxRequest& r) {
        asked.push_back(r.text);
        return IDYES;
    });
    SetDlgItemText(w.dialog, 201, "Dairy");
    ASSERT_EQ(SaveUserList(w.dialog, 1, 0), 1);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(One("SELECT CONCAT(byCnt, ',', bAutoPrint) FROM ZRLIST_ZRLOGLST"), "1,1");

    // Deleting asks with name and title below the question.
    FillUserListBox(w.dialog);
    w.select(0);
    EXPECT_EQ(DeleteUserList(w.dialog), 1);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[1].find("\n\nDairy\nCases 'A' & B"), std::string::npos);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRLIST_ZRLOGLST"), "0");
}

TEST_F(UserListTest, ForbiddenCharactersStopTheSave) {
    // The temporary stream is closed at the end of the statement, so the section is in the file
    // before SaveUserList runs; append mode keeps what the file held already.
    std::ofstream(program_file("DATABASE.INI"), std::ios::app) << "[SpecialCharacter]\r\nCharacter=#,%\r\n";
    ListWindow w;
    g_CurveSelection[0].v2.uVirAddr = 77;
    SetDlgItemText(w.dialog, 201, "A#B");
    std::vector<std::string> asked;
    zrm::ScopedMessageBoxHandler h([&](const zrm::MessageBoxRequest& r) {
        asked.push_back(r.text);
        return IDOK;
    });
    EXPECT_EQ(SaveUserList(w.dialog, 1, 1), 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("#,%"), std::string::npos);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRLIST_ZRLOGLST"), "0");
    EXPECT_EQ(SaveUserList(w.dialog, 0, 1), 0);  // nothing to save
}

// ---- settings ----

TEST_F(UserListTest, SettingsColoursPensVersionAndTableKinds) {
    ReadCurveColors(0);
    EXPECT_EQ(CurveColors[0][1], 0xFF0000u);
    EXPECT_EQ(CurveColors[0][8], 0u);
    EXPECT_EQ(CurveColors[1][8], 0xFFFFFFu);
    EXPECT_EQ(CurveColors[1][0], 0xFFFFFFu);
    EXPECT_EQ(CurveColors[0][13], 0xBEBE00u);
    CurveColors[0][2] = 0xABCDEF;
    WriteCurveColors();
    // The text has 13 values for indexes 1 to 13, in hex without leading zeros and with a comma
    // after the last: 0x007F7F is 7f7f and the black of index 8 is 0. Index 0 is not written.
    EXPECT_EQ(HistviewText("CurveColor1", ""), "ff0000,abcdef,ff00ff,ff00,ffff00,7f7f,7f7f7f,0,7f0000,7f,7f007f,7f00,bebe00,");
    ReadCurveColors(0);
    EXPECT_EQ(CurveColors[0][2], 0xABCDEFu);
    // With 1 the stored text does not count: index 2 is 0xFF again although abcdef was written
    // before.
    ReadCurveColors(1);
    EXPECT_EQ(CurveColors[0][2], 0xFFu);
    WriteHistviewText("PenStyle", "1,2,0,0,0,0,0,0,0,0,0,0,0");
    ReadCurveColors(0);
    EXPECT_EQ(PenStyles[1], 1);
    EXPECT_EQ(PenStyles[2], 2);
    EXPECT_EQ(PenStyles[3], 0);

    WriteHistviewText("VerUpdate", "4.10");
    WriteHistviewText("GraphPos", "1");
    // The stored version differs from the one passed, so the call returns true, drops GraphPos and
    // stores the new version; the same call a second time finds them equal and returns false.
    EXPECT_TRUE(CheckSettingsVersion("4.2.0.7"));
    EXPECT_EQ(HistviewText("GraphPos", "<gone>"), "<gone>");
    EXPECT_EQ(HistviewText("VerUpdate", ""), "4.2.0.7");
    EXPECT_FALSE(CheckSettingsVersion("4.2.0.7"));

    SetLogTableList("ZRLOG,ZR2LOG");
    EXPECT_EQ(GetTableKind(0), 0);
    EXPECT_EQ(GetTableKind(1), 1);
    EXPECT_EQ(GetTableKind(2), 2);
    // Of these 23 names 20 are kept, so the last one is T, the twentieth letter, at index 19.
    SetLogTableList("A,B,C,D,E,F,G,H,I,J,K,L,M,N,O,P,Q,R,S,T,U,V,TOOLONGNAME");
    EXPECT_EQ(LogTableCount, 20);
    EXPECT_STREQ(LogTableList[19], "T");
    EXPECT_EQ(SetDbSelect(2), 2);
    EXPECT_EQ(GetDbSelect(), 2);

    WriteHistviewText("FromTime", "2014-03-05 06:07");
    WriteHistviewText("ToTime", "2014-12-31 23:59");
    int64_t from = 0, to = 0;
    ReadPeriodSettings(&from, &to);
    EXPECT_EQ(from, 1393999620);  // wall-clock seconds, no zone
    EXPECT_EQ(to, 1420070340);

    // WIN.INI of a configuration folder of this test only.
    const std::string config = program_file("config");
    std::filesystem::create_directories(config);
    const char* before = std::getenv("ZRM_CONFIG_DIR");
    // Copied because setenv may make the pointer from getenv invalid; later the pointer is only
    // compared with null, to tell an unset variable from an empty one.
    const std::string saved = before ? before : "";
    setenv("ZRM_CONFIG_DIR", config.c_str(), 1);
    // A backslash followed by t stands for the tab; an empty text and the letter x both fall back
    // to the comma.
    for (auto [value, want] : std::vector<std::pair<const char*, char>>{{";", ';'}, {"", ','}, {"\\t", '\t'}, {"x", ','}}) {
        WriteProfileString("intl", "sList", value);
        EXPECT_EQ(GetListSeparator(), want) << value;
    }
    // The variable belongs to the whole process, so later tests would read this folder too. The
    // loop uses EXPECT_EQ, which does not leave the test, so this point is reached after a
    // mismatch as well.
    if (before)
        setenv("ZRM_CONFIG_DIR", saved.c_str(), 1);
    else
        unsetenv("ZRM_CONFIG_DIR");
}

TEST_F(UserListTest, ReadBackTablesAreEmptiedByTheirExportKind) {
    SetLogTableList("ZRLOG,ZR2LOG");
    struct Case {
        uint16_t kind;
        const char* zrlogxp;
        const char* zr2logxp;
        const char* dbSelect;
    };
    // Kind 0 empties nothing and leaves the selection at 1. Kind 21 empties ZRLOGXP and selects 0;
    // kinds 23 and 25 empty ZR2LOGXP and select 1 and 2.
    for (const Case& c : {Case{0, "1", "1", "1"}, Case{21, "0", "1", "0"}, Case{23, "1", "0", "1"},
                          Case{25, "1", "0", "2"}}) {
        ASSERT_TRUE(db().exec("DELETE FROM ZRLOGXP") && db().exec("DELETE FROM ZR2LOGXP"));
        ZRLOG a{};
        Put(a.szZRASysAdr, "001:000");
        ASSERT_EQ(DbInsertC("ZRLOGXP", 0, &a, sizeof a), 0);
        ZR2LOG b{};
        b.uVirAddr = 7;
        ASSERT_EQ(DbInsertC("ZR2LOGXP", 0, &b, sizeof b), 0);
        SetDbSelect(1);
        EXPECT_EQ(ResetReadBackTables(c.kind, true), 0) << c.kind;
        EXPECT_EQ(One("SELECT COUNT(*) FROM ZRLOGXP"), c.zrlogxp) << c.kind;
        EXPECT_EQ(One("SELECT COUNT(*) FROM ZR2LOGXP"), c.zr2logxp) << c.kind;
        EXPECT_EQ(HistviewText("DbSelect", ""), c.dbSelect) << c.kind;
    }
}

TEST_F(UserListTest, CancelCloseTextAndCurveOffsets) {
    ListWindow w;
    CreateWindowEx(0, "BUTTON", "", WS_CHILD, 0, 0, 100, 20, w.dialog, (HMENU)IDCANCEL, nullptr, nullptr);
    SendMessage(w.box(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
    char text[32] = {};
    SetCancelCloseText(w.dialog, 101);
    GetDlgItemText(w.dialog, IDCANCEL, text, sizeof text);
    EXPECT_STREQ(text, "Cancel");
    w.select(0);
    SetCancelCloseText(w.dialog, 101);
    GetDlgItemText(w.dialog, IDCANCEL, text, sizeof text);
    EXPECT_STREQ(text, "Close");

    GraphData data{};
    // -2.25 is exact in binary and lies halfway between two results; the tie goes to the even
    // digit, which gives -2.2.
    data.Curve[1].flOffset = -2.25f;
    data.Curve[12].flOffset = 1234.56f;
    ShowCurveOffsets(w.dialog, 1, &data);  // no control 221: nothing shown
    // The x shows which fields are written: 221 for curve 0 keeps it, while curve 2 with offset
    // zero gets 0.0.
    for (int v = 0; v < MAX_CURVES; ++v)
        CreateWindowEx(0, "EDIT", "x", WS_CHILD, 0, 0, 100, 20, w.dialog, (HMENU)(INT_PTR)(221 + v), nullptr, nullptr);
    ShowCurveOffsets(w.dialog, 1, &data);
    auto shown = [&](int v) {
        char t[32] = {};
        GetDlgItemText(w.dialog, 221 + v, t, sizeof t);
        return std::string(t);
    };
    EXPECT_EQ(shown(0), "x");
    EXPECT_EQ(shown(1), "-2.2");
    EXPECT_EQ(shown(2), "0.0");
    EXPECT_EQ(shown(12), "1234.6");
}

}  // namespace
