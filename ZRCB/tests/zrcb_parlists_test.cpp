// Parameter lists through their dialogs: a list edited with adds, a
// right-button move and a right-button insert, coloured and saved, then read
// back from the table; the refusals of the editor (51st entry, the same
// parameter twice, special characters, a database error of the name check);
// renaming onto an existing name; the list of lists with its default list,
// its network filter and its families.
#include "PARLIST.h"
#include "PARLISTZRSC.h"
#include "ZrcbDbTest.h"
#include "zrplatform/commdlg.h"

namespace {

using zrm::driver::OpenedDialog;

// The tests share one pattern: Stored puts rows straight into a table, OnDialog objects hold the
// work for the dialogs that will open, and Lists runs the modal list of lists until that work is
// done. Results are copied into locals of the test by reference and mostly checked after Lists has
// returned.
class ZrcbParLists : public ZrcbDbTest {
protected:
    void SetUp() override {
        ZrcbDbTest::SetUp();
        // Both tables start empty, since tests count the rows of PARLIST and pick lists by row
        // number. A fatal failure in SetUp keeps the test body from running.
        for (const char* t : {"PARLIST", "PARLISTZRSC"}) ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t));
        for (const char* t : {"PARLIST", "PARLISTZRSC"}) ASSERT_LE(DbOpenC(t, 0), 0);
        // All three units share the description key DES-L, so the same probes exist for each of
        // them. Pick reaches them by row: 0 is 012:001 and 1 is 012:002.
        Unit("012:001", 32, "Cabinet 1", "DES-L");
        Unit("012:002", 32, "Cabinet 2", "DES-L");
        Unit("013:001", 32, "Cabinet 13", "DES-L");
        // Sets the same id text that Stored writes into its entries. The row comes in by value, so
        // the caller's copy is not changed.
        auto typed = [](ZRCDES d) {
            Put(d.szZRCId, "08412345V1.02");
            return d;
        };
        // Row takes the fourth number of an address first, then block type, block number and
        // parameter number. Probe 3 is therefore Row(1, 1, 3, 1) and shows up in Entries as
        // 1/3/1/1, while Cut in with Row(15, 2, 1, 1) becomes 2/1/1/15.
        for (int i = 1; i <= 6; ++i)
            Description(typed(Row("DES-L", 1, 1, static_cast<int16_t>(i), 1, 250, 0, ("Probe " + std::to_string(i)).c_str(),
                                  "Thermostat")));
        Description(typed(Row("DES-L", 15, 2, 1, 1, 250, 1, "Cut in", "Common")));
        // Right 75 is the one that enables the delete button of the list of lists.
        User(5, {75});
        WritePrivateProfileString("ZRCCtrl", "ParMode", "2", TeskIniFile());
        g_Start.mode = kModeSetupLists;
    }
    // Each entry is {net, unit, block type, block number, parameter number, fourth}. The numbers
    // are cast to a byte, so only 0 to 255 survive: 300 would be stored as 44. The entries must
    // not outnumber r.pa; the longest list used here has 50.
    static void Stored(const char* name, const char* title, std::vector<std::array<int, 6>> entries) {
        PARLIST r{};
        Put(r.szParListName, name);
        Put(r.szParListTitle, title);
        r.byCnt = static_cast<uint8_t>(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            Put(r.pa[i].szIdCode, "08412345V1.02");
            r.pa[i].byNet = static_cast<uint8_t>(entries[i][0]);
            r.pa[i].byUnit = static_cast<uint8_t>(entries[i][1]);
            r.pa[i].byBlockType = static_cast<uint8_t>(entries[i][2]);
            r.pa[i].byBlockNo = static_cast<uint8_t>(entries[i][3]);
            r.pa[i].byParNo = static_cast<uint8_t>(entries[i][4]);
            r.pa[i].byFourth = static_cast<uint8_t>(entries[i][5]);
        }
        // A failed insert leaves only this helper; the calling test goes on without the row.
        ASSERT_EQ(DbInsertC("PARLIST", 0, &r, sizeof r), 0);
    }
    static PARLIST Read(const char* name) {
        PARLIST r{};
        char key[17] = {};
        // The key goes in as a full 17-byte buffer filled with zeros, and a name of more than 16
        // characters is cut. A failed read is reported but does not stop the test, which then
        // compares a record that started as zeros.
        std::snprintf(key, sizeof key, "%s", name);
        EXPECT_EQ(DbGetC("PARLIST", 0, key, sizeof key, &r, sizeof r, DbOpGetEqual, 0), 0) << name;
        return r;
    }
    // Gives each used entry as one text, so that a whole list compares in a single check: net 12,
    // unit 1, block 2/1, parameter 1, fourth 15 reads "12:1 2/1/1/15". Entries from byCnt onwards
    // are ignored.
    static std::vector<std::string> Entries(const PARLIST& r) {
        std::vector<std::string> out;
        for (int i = 0; i < r.byCnt; ++i)
            out.push_back(std::to_string(r.pa[i].byNet) + ":" + std::to_string(r.pa[i].byUnit) + " " +
                          std::to_string(r.pa[i].byBlockType) + "/" + std::to_string(r.pa[i].byBlockNo) + "/" +
                          std::to_string(r.pa[i].byParNo) + "/" + std::to_string(r.pa[i].byFourth));
        return out;
    }
    // Runs the list of lists in a mode, the editor's work given.
    void Lists(int mode, const std::function<void(HWND)>& onLists) {
        // The handler has to be in place before DialogBoxParam, which does not return while the
        // dialog is open. The closing IDCANCEL is what lets it return, so onLists must leave the
        // list of lists open.
        zrm::driver::OnDialog lists(IDD_PARLISTS, [&](const OpenedDialog& d) {
            onLists(d.dialog);
            zrm::driver::click(d.dialog, IDCANCEL);
        });
        // The mode is handed over twice, in g_Start and in the low word of the dialog parameter,
        // and the two must agree.
        g_Start.mode = static_cast<uint8_t>(mode);
        const INT_PTR r = DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_PARLISTS), nullptr, ZRCB062LoadZRCParLstProc, MAKELONG(mode, 64));
        // DialogBoxParam returns -1 when the dialog could not be created; in that case onLists
        // never ran and the locals of the test are still empty.
        EXPECT_NE(r, -1) << GetLastError();
    }
    // Picks a unit and a parameter of the editor's pick lists.
    static void Pick(HWND d, int unit, const std::string& parameter) {
        // The unit comes first because the parameter picked afterwards is taken for that unit:
        // Probe 3 picked with unit 1 becomes an entry of 012:002.
        zrm::driver::choose(GetDlgItem(d, IDC_LIST2), unit);
        HWND params = GetDlgItem(d, 103);
        for (int i = 0; i < static_cast<int>(SendMessage(params, LB_GETCOUNT, 0, 0)); ++i) {
            char b[128] = {};
            SendMessage(params, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(b));
            // The row only has to begin with the wanted text, and the first match wins. "Probe 1"
            // is unambiguous as long as there is no Probe 10.
            if (std::string(b).rfind(parameter, 0) == 0) {
                zrm::driver::choose(params, i);
                return;
            }
        }
        ADD_FAILURE() << "no parameter " << parameter;
    }
    // A right click at a row of a list box (pixel rows of its items).
    static void RightClick(HWND list, int y) { SendMessage(list, WM_RBUTTONDOWN, 0, MAKELPARAM(5, y)); }
    // Turns rows into pixels for RightClick: row n begins at n times this height, counted from the
    // first visible row, so the sums hold only while the list is not scrolled.
    static int ItemHeight(HWND list) { return static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0)); }
    // Cuts two fixed columns out of each line: the unit address at 0 and the parameter text at 29,
    // seven characters each. A short text keeps its padding, which is why "Cut in " is expected
    // with a blank at the end.
    static std::vector<std::string> Addresses(HWND list) {
        std::vector<std::string> out;
        for (const std::string& l : Lines(list)) out.push_back(l.substr(0, 7) + " " + l.substr(29, 7));
        return out;
    }
};

TEST_F(ZrcbParLists, AListEditedWithMovesAndInsertsIsSavedAndReadBack) {
    Stored("Cold rooms", "Store 12", {{12, 1, 1, 1, 1, 1}, {12, 1, 1, 2, 1, 1}});
    std::vector<std::string> loaded, afterMove, afterInsert;
    bool closed = false;
    // The three fields make one colour number with red in the lowest byte: 255, 128, 0 gives
    // 0x0080ff, saved further down as the hex text 80ff.
    zrm::driver::OnDialog colour(zrm::kColorDialogTemplate, [&](const OpenedDialog& d) {
        zrm::driver::set_field(d.dialog, zrm::kColorRedEdit, "255");
        zrm::driver::set_field(d.dialog, zrm::kColorGreenEdit, "128");
        zrm::driver::set_field(d.dialog, zrm::kColorBlueEdit, "0");
        zrm::driver::click(d.dialog, IDOK);
    });
    zrm::driver::OnDialog editor(IDD_EDITPARLIST, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_LIST);
        loaded = Addresses(list);
        // Two more entries added at the end: probes 3 and 4 of unit 012:002.
        Pick(d.dialog, 1, "Probe 3");
        // Button 14 adds the picked parameter below the last line, so the two probes become rows 2
        // and 3.
        zrm::driver::click(d.dialog, 14);
        Pick(d.dialog, 1, "Probe 4");
        zrm::driver::click(d.dialog, 14);
        const int h = ItemHeight(list);
        // The clicks below tell the middle of a row from its edge, which needs rows of more than a
        // few pixels.
        ASSERT_GT(h, 4);
        // Move: the right button picks the last line, then drops it on the boundary above line 1.
        RightClick(list, 3 * h + h / 2);
        // With rows of 16 pixels the first click at 56 hits the middle of row 3 and this one at 16
        // hits the edge between rows 0 and 1. Probe 4 moves from row 3 to row 1 and the rows
        // between shift down by one.
        RightClick(list, h);
        afterMove = Addresses(list);
        // Insert: the right button picks a parameter, then drops it on the boundary above line 2.
        Pick(d.dialog, 0, "Cut in");
        HWND params = GetDlgItem(d.dialog, 103);
        const LRESULT sel = SendMessage(params, LB_GETCURSEL, 0, 0);
        // Pick has left the parameter selected. Its row is remembered and the selection cleared,
        // so that the right click itself has to pick the parameter.
        SendMessage(params, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        RightClick(params, static_cast<int>(sel) * ItemHeight(params) + 2);
        // A drop at two row heights puts the new line at index 2, between Probe 4 and Probe 2.
        RightClick(list, 2 * h);
        afterInsert = Addresses(list);
        // The inserted line gets a colour.
        SendMessage(list, LB_SETSEL, FALSE, -1);
        // Index 2 is the inserted line. All other lines were deselected just before, so the colour
        // goes to this one alone.
        SendMessage(list, LB_SETSEL, TRUE, 2);
        // A list box sends no LBN_SELCHANGE when its selection is set by message, so the
        // notification is sent by hand; otherwise the editor would not hear of the new selection.
        SendMessage(d.dialog, WM_COMMAND, MAKEWPARAM(IDC_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        zrm::driver::click(d.dialog, 15);
        // The quotes delimit strings in SQL, so reading this title back proves that saving keeps
        // them.
        zrm::driver::set_field(d.dialog, 202, "Store 12 'north'");
        zrm::driver::click(d.dialog, IDOK);
        // Waits up to five seconds for the save to take the editor away. A destroyed window also
        // counts as not visible, so hiding and closing both end the wait.
        closed = PumpUntil([&] { return !IsWindowVisible(d.dialog); }, 5000);
    });
    Lists(kModeSetupLists, [&](HWND d) {
        // The editor opens for the selected row, so a list is chosen before button 4 is pressed.
        zrm::driver::choose(GetDlgItem(d, IDC_LIST), 0);
        zrm::driver::click(d, 4);
    });
    EXPECT_EQ(loaded, (std::vector<std::string>{"012:001 Probe 1", "012:001 Probe 2"}));
    EXPECT_EQ(afterMove, (std::vector<std::string>{"012:001 Probe 1", "012:002 Probe 4", "012:001 Probe 2",
                                                   "012:002 Probe 3"}));
    EXPECT_EQ(afterInsert, (std::vector<std::string>{"012:001 Probe 1", "012:002 Probe 4", "012:001 Cut in ",
                                                     "012:001 Probe 2", "012:002 Probe 3"}));
    EXPECT_TRUE(closed);
    const PARLIST r = Read("Cold rooms");
    EXPECT_EQ(std::string(r.szParListTitle), "Store 12 'north'");
    // The saved order is the order on screen after the move and the insert, and the third entry
    // carries the fourth number 15 of Cut in.
    EXPECT_EQ(Entries(r), (std::vector<std::string>{"12:1 1/1/1/1", "12:2 1/4/1/1", "12:1 2/1/1/15", "12:1 1/2/1/1",
                                                    "12:2 1/3/1/1"}));
    EXPECT_EQ(std::string(r.pa[0].szIdCode), "08412345V1.02");
    // Still one row: saving replaced the stored list and did not add a second one.
    EXPECT_EQ(One("SELECT COUNT(*) FROM PARLIST"), "1");
    // The colour of the third entry, under the list's name.
    char colours[128] = {};
    GetPrivateProfileString("BARGRAPH", "Cold rooms       _0_", "", colours, sizeof colours, GetINIFullPath("BARGRAPH.INI"));
    // The colours are hex values in the order of the entries. The third belongs to index 2, the
    // inserted line, and the others stay 0.
    EXPECT_STREQ(colours, "0,0,80ff,0,0,0,0,0,0,0");
}

TEST_F(ZrcbParLists, TheEditorRefusesWhatCannotBeStoredAndKeepsTheEdits) {
    // Appended, so the rest of the ini file stays; the leading line break keeps the section header
    // off an unfinished last line. The value comes back word for word in the refusal message.
    std::ofstream(program_file("DATABASE.INI"), std::ios::app) << "\r\n[SpecialCharacter]\r\nCharacter=#,%\r\n";
    Stored("Cold rooms", "Store 12", {{12, 1, 1, 1, 1, 1}});
    Stored("Freezers", "Store 12", {{12, 2, 1, 1, 1, 1}});
    std::vector<std::string> messages;
    std::string stillThere;
    zrm::driver::OnDialog editor(IDD_EDITPARLIST, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_LIST);
        // The same parameter twice.
        Pick(d.dialog, 0, "Probe 1");
        // Probe 1 of 012:001 is already the only entry of the list, so this add is refused and the
        // row count stays at one.
        zrm::driver::click(d.dialog, 14);
        // A name with a forbidden character.
        zrm::driver::set_field(d.dialog, 201, "Cold#rooms");
        zrm::driver::click(d.dialog, IDOK);
        // The table cannot be asked whether the new name is free: nothing stored, the edits kept.
        Pick(d.dialog, 0, "Probe 2");
        zrm::driver::click(d.dialog, 14);
        // The forbidden name has to go first, or the character check would refuse again. No stored
        // list is called Chillers, so only the question to the table can stop this save.
        zrm::driver::set_field(d.dialog, 201, "Chillers");
        // With the table renamed the name check gets a database error. The table is back right
        // after the click, because the next save and the final checks need it.
        db().exec("RENAME TABLE PARLIST TO PARLIST_AWAY");
        zrm::driver::click(d.dialog, IDOK);
        db().exec("RENAME TABLE PARLIST_AWAY TO PARLIST");
        // The last line must still be the added Probe 2. The window is tested first, since a
        // closed editor has no lines to read.
        stillThere = IsWindow(d.dialog) ? Lines(list).back().substr(29, 7) : "";
        // Copied before the rename onto Freezers, whose question would otherwise be counted among
        // the three refusals.
        messages = boxes_;
        // Renamed onto an existing name, confirmed: one list of that name, with the edits.
        zrm::driver::set_field(d.dialog, 201, "Freezers");
        zrm::driver::click(d.dialog, IDOK);
        PumpUntil([&] { return !IsWindowVisible(d.dialog); }, 5000);
    });
    Lists(kModeSetupLists, [&](HWND d) {
        zrm::driver::choose(GetDlgItem(d, IDC_LIST), 0);
        zrm::driver::click(d, 4);
    });
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "This ZRC parameter is already in the list.");
    EXPECT_EQ(messages[1], "Following characters are not allowed #,%");
    EXPECT_EQ(messages[2], "Communication error");
    EXPECT_EQ(stillThere, "Probe 2");
    EXPECT_EQ(boxes_.size(), 4u);  // and the question about the name in use
    // Two lists were stored and one is left: the renamed list took the place of the old Freezers,
    // and no row stays behind under Cold rooms.
    EXPECT_EQ(One("SELECT COUNT(*) FROM PARLIST"), "1");
    // The unit shows whose entries won: 12:1 comes from the edited list, while the old Freezers
    // held an entry of 12:2.
    EXPECT_EQ(Entries(Read("Freezers")), (std::vector<std::string>{"12:1 1/1/1/1", "12:1 1/2/1/1"}));
}

TEST_F(ZrcbParLists, FiftyEntriesAreTheMostAndAnEmptyListIsNotSaved) {
    std::vector<std::array<int, 6>> fifty;
    // The block number runs 1 to 6 and starts over, so i = 6 gives block 1 again. Repeated
    // parameters already in the table are loaded; all 50 lines must appear.
    for (int i = 0; i < 50; ++i) fifty.push_back({12, 1, 1, 1 + i % 6, 1, 1});
    Stored("Full", "", fifty);
    size_t lines = 0;
    zrm::driver::OnDialog editor(IDD_EDITPARLIST, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_LIST);
        lines = static_cast<size_t>(SendMessage(list, LB_GETCOUNT, 0, 0));
        // Every stored entry belongs to 012:001, so this parameter of 012:002 is not a duplicate
        // and only the limit of 50 can refuse it.
        Pick(d.dialog, 1, "Probe 1");
        zrm::driver::click(d.dialog, 14);
        // Every entry deleted: Save is refused.
        while (SendMessage(list, LB_GETCOUNT, 0, 0) > 0) {
            // The caret returns to the first line before each delete, so there is a line to work
            // on until the list is empty.
            SendMessage(list, LB_SETCARETINDEX, 0, 0);
            zrm::driver::click(d.dialog, 13);
        }
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d.dialog, IDOK)));
        // Sent straight to the dialog, past the disabled button, to show that the save itself also
        // refuses an empty list.
        SendMessage(d.dialog, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(IsWindow(d.dialog));
        // The refused save leaves the editor open, so it is ended here; otherwise the modal calls
        // beneath it would not return.
        EndDialog(d.dialog, 0);
    });
    Lists(kModeSetupLists, [&](HWND d) {
        zrm::driver::choose(GetDlgItem(d, IDC_LIST), 0);
        zrm::driver::click(d, 4);
    });
    EXPECT_EQ(lines, 50u);
    ASSERT_EQ(boxes_.size(), 52u);  // the limit, fifty questions before each delete, the refused save
    EXPECT_EQ(boxes_.front(), "Maximum of 50 selections exceded");
    EXPECT_EQ(boxes_[1], "do you want to delete the selected parameter");
    EXPECT_EQ(boxes_.back(), "At least one parameter must be specified.");
    // The deletes work on the editor's copy alone, so the stored row keeps its 50 entries when the
    // editor ends without a save.
    EXPECT_EQ(Read("Full").byCnt, 50);  // nothing stored
}

TEST_F(ZrcbParLists, TheListOfListsFiltersByNetworkMarksTheDefaultAndSwitchesFamilies) {
    Stored("Cold rooms", "Store 12", {{12, 1, 1, 1, 1, 1}});
    Stored("Other net", "Store 13", {{13, 1, 1, 1, 1, 1}});
    PARLISTZRSC z{};
    Put(z.szParListName, "Managers");
    z.byCnt = 1;
    ASSERT_EQ(DbInsertC("PARLISTZRSC", 0, &z, sizeof z), 0);
    Tesk("[Connection]\r\nNetwork=012\r\n");
    // The name of this unit is what appears behind the network number in the text of field 204.
    Unit("012:125", 33, "Gateway 12", "");
    std::vector<std::string> setup, marked, zrsc, chosen, empty;
    std::string networkLine, def;
    Lists(kModeSetupLists, [&](HWND d) {
        HWND list = GetDlgItem(d, IDC_LIST);
        // Setup mode shows the lists of both networks although 012 is connected; the filter shows
        // only in the run with kModePlantLists.
        setup = Lines(list);
        zrm::driver::choose(list, 0);
        zrm::driver::click(d, 6);  // On
        marked = Lines(list);
        char b[20] = {};
        GetPrivateProfileString("ZRCCtrl", "DefaultPlantList", "", b, sizeof b, TeskIniFile());
        def = b;
        // Switches to the other family, whose rows come from PARLISTZRSC instead of PARLIST.
        zrm::driver::click(d, 1002);
        zrsc = Lines(list);
        zrm::driver::click(d, 1000);
    });
    // Choosing a list: only those of the network; the default list opens by itself (as a bar graph).
    std::string opened;
    zrm::driver::OnDialog overview(IDD_OVERVIEW, [&](const OpenedDialog& d) {
        char caption[64] = {};
        // The caption is read from the bar graph window when there is one and otherwise from the
        // overview dialog, which is then ended so that the run can go on.
        GetWindowText(g_Bar.window ? g_Bar.window : d.dialog, caption, sizeof caption);
        opened = caption;
        EndDialog(d.dialog, 0);
    });
    Lists(kModePlantLists, [&](HWND d) {
        chosen = Lines(GetDlgItem(d, IDC_LIST));
        char b[80] = {};
        GetDlgItemText(d, 204, b, sizeof b);
        networkLine = b;
        // The default list opens by itself and not through a click, so messages are pumped until
        // the overview handler has noted a caption, for three seconds at most.
        PumpUntil([&] { return !opened.empty(); }, 3000);
    });
    // The bar graph window can outlast the dialogs, so it is destroyed before the list of lists is
    // opened again.
    if (g_Bar.window) DestroyWindow(g_Bar.window);
    db().exec("DELETE FROM PARLIST");
    Lists(kModePlantLists, [&](HWND d) {
        empty = Lines(GetDlgItem(d, IDC_LIST));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_LIST)));
    });
    EXPECT_EQ(setup, (std::vector<std::string>{"Cold rooms         Store 12", "Other net          Store 13"}));
    std::string line = "Cold rooms         Store 12";
    // The line is filled with blanks up to column 49, which puts the plus sign of the default list
    // at column 51.
    line.resize(49, ' ');
    EXPECT_EQ(marked[0], line + "  +");
    EXPECT_EQ(def, "Cold rooms");
    EXPECT_EQ(zrsc, (std::vector<std::string>{"Managers           "}));
    EXPECT_EQ(chosen, (std::vector<std::string>{"Cold rooms         Store 12"}));
    EXPECT_EQ(networkLine, "Connected to network: 012 Gateway 12");
    EXPECT_EQ(opened, "Cold rooms , Store 12");
    EXPECT_EQ(empty, (std::vector<std::string>{"NO LISTS DEFINED!"}));
}

TEST_F(ZrcbParLists, UserTextsRefreshTheEntriesAndADeletedListTakesItsColoursWith) {
    ZRCDES custom = Row("DES-L", 1, 3, 1, 1, 250, 0, "Suction", "Thermostat");
    // The description has two texts: Suction from Row and this user text. Probe 1 has no user
    // text, which gives the second line of the list its own case.
    Put(custom.szParDefText, "Suction pressure");
    Put(custom.szZRCId, "08412345V1.02");
    Description(custom);
    Stored("Cold rooms", "Store 12", {{12, 1, 3, 1, 1, 1}, {12, 1, 1, 1, 1, 1}});
    Stored("Freezers", "Store 12", {{12, 2, 1, 1, 1, 1}});
    const std::string ini = GetINIFullPath("BARGRAPH.INI");
    // Colours are stored under the list's name beforehand, so the empty result at the end can only
    // come from the delete.
    WritePrivateProfileString("BARGRAPH", "Cold rooms       _0_", "ff,0,0,0,0,0,0,0,0,0", ini.c_str());
    std::vector<std::string> custom_, plain;
    zrm::driver::OnDialog editor(IDD_EDITPARLIST, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_LIST);
        plain = Lines(list);
        zrm::driver::click(d.dialog, IDC_DEFAULT_TEXTS);  // the user texts where there are some
        custom_ = Lines(list);
        zrm::driver::click(d.dialog, IDC_CUSTOM_TEXTS);
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    std::vector<std::string> after;
    Lists(kModeSetupLists, [&](HWND d) {
        HWND list = GetDlgItem(d, IDC_LIST);
        zrm::driver::choose(list, 0);
        zrm::driver::click(d, 4);
        // The row is chosen again after the editor has closed, because the delete acts on the
        // selected list.
        zrm::driver::choose(list, 0);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 3)));  // right 75
        zrm::driver::click(d, 3);
        after = Lines(list);
    });
    ASSERT_EQ(plain.size(), 2u);
    // The text column is 30 characters wide from position 29: Suction and 23 blanks. Full width is
    // compared so that a longer text cannot shift the numbers, which begin at 63.
    EXPECT_EQ(plain[0].substr(29, 30), "Suction                       ");
    EXPECT_EQ(custom_[0].substr(29, 30), "Suction pressure              ");
    EXPECT_EQ(custom_[1].substr(29, 30), plain[1].substr(29, 30));  // no user text: the text stays
    EXPECT_EQ(custom_[0].substr(63), plain[0].substr(63));          // the numbers stay
    // The whole vector is compared, so the delete must ask exactly once and changing the texts
    // must show no message.
    EXPECT_EQ(boxes_, std::vector<std::string>{"Do You want to delete\n\nCold rooms\nStore 12"});
    EXPECT_EQ(after, (std::vector<std::string>{"Freezers           Store 12"}));
    EXPECT_EQ(One("SELECT COUNT(*) FROM PARLIST"), "1");
    char colours[64] = {};
    GetPrivateProfileString("BARGRAPH", "Cold rooms       _0_", "", colours, sizeof colours, ini.c_str());
    EXPECT_STREQ(colours, "");
    // Set back to 0 so that a text choice kept in the ini file does not carry over to another
    // test.
    WritePrivateProfileString("ZRCCtrl", "TxtMode", "0", TeskIniFile());
}

TEST_F(ZrcbParLists, ASystemManagerListKeepsWideNumbersDomainAndSubnet) {
    // With this entry at 1 the list of lists begins with the PARLISTZRSC rows: row 0 below is
    // Managers although no button switches the family.
    WritePrivateProfileString("Plant List", "Front_end", "1", TeskIniFile());
    Unit("014:003", 36, "Manager 14", "DES-Z", "00", "000");
    // 7001, 7002 and 300 do not fit into a byte; cut to one they would read 89, 90 and 44. The
    // comparison after the save would show such a loss.
    ZRCDES d = Row("DES-Z", 1, 7001, 7002, 300, 250, 1, "Case temperature", "Monitors");
    d.iUSType = 36;
    Put(d.szZRCId, "SM800    V2.10");
    Description(d);
    PARLISTZRSC z{};
    Put(z.szParListName, "Managers");
    Put(z.szParListTitle, "old");
    // Domain and subnet match those given to unit 014:003 and must come through the save
    // unchanged.
    Put(z.domain, "00");
    Put(z.subnet, "000");
    z.byCnt = 1;
    // The entry's szIdCode stays empty here, so the id found after the save was filled in from the
    // description.
    z.pa[0].byNet = 14;
    z.pa[0].byUnit = 3;
    z.pa[0].wBlockType = 7001;
    z.pa[0].wBlockNo = 7002;
    z.pa[0].wParNo = 300;
    z.pa[0].wFourth = 1;
    ASSERT_EQ(DbInsertC("PARLISTZRSC", 0, &z, sizeof z), 0);
    std::vector<std::string> loaded;
    bool saved = false;
    zrm::driver::OnDialog editor(IDD_EDITPARLIST, [&](const OpenedDialog& dlg) {
        loaded = Lines(GetDlgItem(dlg.dialog, IDC_LIST));
        zrm::driver::set_field(dlg.dialog, 202, "Store 14");
        zrm::driver::click(dlg.dialog, IDOK);
        saved = PumpUntil([&] { return !IsWindowVisible(dlg.dialog); }, 3000);
        // If the save did not close the editor, it is ended here so that the test can report the
        // failure and does not hang in the modal dialog.
        if (!saved) EndDialog(dlg.dialog, 0);
    });
    Lists(kModeSetupLists, [&](HWND dlg) {
        zrm::driver::choose(GetDlgItem(dlg, IDC_LIST), 0);
        zrm::driver::click(dlg, 4);
    });
    // Put back before the checks, because a failed ASSERT below would leave the test at once.
    WritePrivateProfileString("Plant List", "Front_end", "0", TeskIniFile());
    EXPECT_TRUE(saved) << testing::PrintToString(boxes_);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].substr(0, 7), "014:003");
    PARLISTZRSC back{};
    char key[17] = "Managers";
    ASSERT_EQ(DbGetC("PARLISTZRSC", 0, key, sizeof key, &back, sizeof back, DbOpGetEqual, 0), 0);
    EXPECT_STREQ(back.szParListTitle, "Store 14");
    ASSERT_EQ(back.byCnt, 1);
    // The unary plus hands over a promoted copy of the number, so the macro does not bind a
    // reference to a member of the record.
    EXPECT_EQ(+back.pa[0].wBlockType, 7001);
    EXPECT_EQ(+back.pa[0].wBlockNo, 7002);
    EXPECT_EQ(+back.pa[0].wParNo, 300);
    EXPECT_STREQ(back.pa[0].szIdCode, "SM800    V2.1");  // 13 characters of the description's szZRCId
    EXPECT_STREQ(back.domain, "00");
    EXPECT_STREQ(back.subnet, "000");
    // Saving a list of this family must not write into the table of the other one.
    EXPECT_EQ(One("SELECT COUNT(*) FROM PARLIST"), "0");
}

// New of the list setup: the network list hides while the new list of the
// network picked is edited and shows again for the next one.
TEST_F(ZrcbParLists, NewShowsTheNetworkListAgainAfterTheEditor) {
    // The two gateways stand for the networks 012 and 013, which are the two rows expected in the
    // network list.
    Unit("012:125", 33, "Gateway 12", "");
    Unit("013:125", 33, "Gateway 13", "");
    WritePrivateProfileString("Connection", "Network", "012", TeskIniFile());
    g_StateTable = 1;
    int editors = 0;
    bool hidden = false, shownAgain = false;
    std::vector<std::string> networks;
    zrm::driver::OnDialog editor(IDD_EDITPARLIST, [&](const OpenedDialog& d) {
        ++editors;
        // Looked at from inside the editor, the only moment at which the network list should be
        // hidden.
        hidden = !IsWindowVisible(zrm::driver::find_dialog(IDD_UNITLIST));
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    zrm::driver::OnDialog units(IDD_UNITLIST, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, 101);
        // The rows may arrive after the dialog has opened, so messages are pumped until both
        // networks are there; reading at once could find the list short.
        PumpUntil([&] { return SendMessage(list, LB_GETCOUNT, 0, 0) > 1; }, 5000);
        networks = Lines(list);
        zrm::driver::choose(list, 0);
        zrm::driver::click(d.dialog, IDOK);
        // The editor is opened and cancelled within the OK click, so by now the network list must
        // be visible again. The cancel that follows ends New without a second editor.
        shownAgain = IsWindowVisible(d.dialog) != FALSE;
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    Lists(kModeSetupLists, [](HWND d) { zrm::driver::click(d, 5); });  // New
    ASSERT_EQ(networks.size(), 2u) << testing::PrintToString(boxes_);
    EXPECT_EQ(editors, 1);
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(shownAgain);
}

}  // namespace
