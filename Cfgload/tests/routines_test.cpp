// The program's routines on their own: the event tables, the forms of
// description ids, the unit lines with their version texts, the event log.
#include "CfgloadFixture.h"

using cfgtest::CfgloadDescriptions;
using cfgtest::CfgloadRoutines;
using cfgtest::Put;


// Each case looks up a cell by table, state and event and expects the next state and an action. In
// table 1, state 1 with event 11 goes to state 2 with action 6. A cell that is not listed keeps
// the state and answers action 0.
TEST(CfgloadTables, CellsOfTheUploadAndConnectTables) {
    struct Case {
        int table, state, event, next, action;
    } cases[] = {
        {1, 1, 1, 1, 5},   {1, 1, 11, 2, 6},  {1, 2, 19, 3, 9},  {1, 3, 8, 4, 12}, {1, 4, 15, 7, 16},
        {1, 7, 10, 7, 23}, {1, 7, 8, 7, 25},  {1, 7, 1, 7, 24},  {1, 7, 15, 1, 26}, {1, 0, 0, 0, 1},
        {1, 9, 13, 1, 29}, {1, 6, 23, 1, 36}, {1, 5, 9, 1, 10},
        {1, 7, 4, 7, 0},   // not listed: same state, ignored
        {1, 0, 23, 0, 0},
        {2, 0, 1, 1, 1},   {2, 1, 4, 0, 5},   {2, 1, 5, 0, 6},   {2, 0, 4, 0, 0},
        {3, 1, 1, 3, 3},   // another table answers its number
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DialogTableNextState(c.table, c.state, c.event), c.next) << c.table << "/" << c.state << "/" << c.event;
        EXPECT_EQ(DialogTableAction(c.table, c.state, c.event), c.action) << c.table << "/" << c.state << "/" << c.event;
    }
    int state = 1;
    // Combines both lookups: it returns the action and moves the caller's state from 1 to 2. Event
    // 7 has no cell in state 2, so the second call changes nothing.
    EXPECT_EQ(TakeDialogEvent(1, state, 11), 6);
    EXPECT_EQ(state, 2);
    EXPECT_EQ(TakeDialogEvent(1, state, 7), 0);
    EXPECT_EQ(state, 2) << "an ignored event keeps the state";
}

// Text after the number is ignored, and an empty text or the 8 falls back to mode 0. Mode 0 has no
// command of its own, hence -1; command 0 is a real one and belongs to mode 1.
TEST(CfgloadTables, ModesFromTheCommandLine) {
    EXPECT_EQ(ModeFromCommandLine("7abc"), 7);
    EXPECT_EQ(ModeFromCommandLine("1"), 1);
    EXPECT_EQ(ModeFromCommandLine("8"), 0);
    EXPECT_EQ(ModeFromCommandLine(""), 0);
    EXPECT_EQ(CommandOfMode(0), -1);
    EXPECT_EQ(CommandOfMode(1), 0);
    EXPECT_EQ(CommandOfMode(7), 58);
}

// A custom id is stored as eight characters, a dot and three more, filled with blanks: "AB"
// becomes twelve characters. A default id loses the blank of its display form. Cases without a
// shown text are refused names, which have no way back.
TEST_F(CfgloadRoutines, DescriptionIdsParseAndShow) {
    struct Case {
        const char* display;
        int kind;
        const char* id;  // stored form
        const char* shown;
    } cases[] = {
        {"AB", kDesCustom, "AB      .   ", "AB"},
        {"ABCDEFGH.XY", kDesCustom, "ABCDEFGH.XY ", "ABCDEFGH.XY"},
        {"ABCDEFGHIJ", kDesTooLong, "", nullptr},
        {"08412345 1.2", kDesDefault, "084123451.2", "08412345 1.2"},
        {"SC-010020030", kDesDefault, "SC-010020030", "SC-010020030"},
        {"093KABCD", kDesIllegal, "", nullptr},
        {"ABC.DEFGHIJ", kDesIllegal, "", nullptr},
    };
    for (const Case& c : cases) {
        int kind = 0;
        char id[14] = {};
        ParseDesIdFromDisplay(kind, id, c.display);
        EXPECT_EQ(kind, c.kind) << c.display;
        EXPECT_STREQ(id, c.id) << c.display;
        if (!c.shown) continue;
        // Parsing pads the id with blanks, and the display routine is given the trimmed form.
        TrimTrailingBlanks(id);
        int shownKind = 0;
        EXPECT_EQ(FormatDesIdForDisplay(shownKind, id), c.shown) << c.display;
        EXPECT_EQ(shownKind, c.kind) << c.display;
    }
    // A name with a listed special character: kind 5 and the message.
    WritePrivateProfileString("SpecialCharacter", "Character", "#,'", GetINIFullPath("DATABASE.INI"));
    int kind = 0;
    char id[14] = {};
    ParseDesIdFromDisplay(kind, id, "O'Brien");
    EXPECT_EQ(kind, kDesSpecial);
    // A refused name can still leave part of its text in the id, so the kind tells whether the id
    // may be used.
    EXPECT_STREQ(id, "O'Br");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "Following characters are not allowed  #,'");
}

// The table pairs a code with a text, such as c6 with "1" for the gateway. A code that is not
// listed gets the text of c255. Address 012:125 goes through the table, while the unit at 012:004
// shows its number in decimal, with 255 giving an empty text.
TEST_F(CfgloadRoutines, GatewayVersionsThroughTheVersionTable) {
    NETCNF gw{};
    Put(gw.szSysAdr, "012:125");
    struct Case {
        int version;
        const char* text;
    // Whole entries only: 2 and 25 are not the entry "c255" and show its unknown text.
    } cases[] = {{6, "1"}, {8, "2"}, {0, "---"}, {7, "???"}, {2, "???"}, {25, "???"}};
    for (const Case& c : cases) {
        gw.byMCBVersNo = static_cast<uint8_t>(c.version);
        EXPECT_EQ(McbVersionText(gw), c.text) << c.version;
    }
    // A table that does not begin with VER leaves the version in decimal.
    WritePrivateProfileString("PLANTFUNC", "VersionTbl", "XYZ, c0,v---, c6,v1, c8,v2, c255,v???", TeskIniFile());
    gw.byMCBVersNo = 6;
    EXPECT_EQ(McbVersionText(gw), "6");
    NETCNF unit{};
    Put(unit.szSysAdr, "012:004");
    unit.byMCBVersNo = 255;
    EXPECT_EQ(McbVersionText(unit), "");
    unit.byMCBVersNo = 12;
    EXPECT_EQ(McbVersionText(unit), "12");
}

// The mark comes first, followed by address, name, controller, description and version. The
// description appears without the padding and dot of its stored form. With type 255 the 14 columns
// from index 33 hold "UNKNOWN TYPE" in place of the controller.
TEST_F(CfgloadRoutines, UnitLinesMarkTypeAndCustomFile) {
    NETCNF r{};
    Put(r.szSysAdr, "003:004");
    Put(r.szIdCode, "Cabinet");
    Put(r.szZRCId, "0841234501.00");
    Put(r.szDesId, "MYDES   .");
    r.iUSType = 32;
    r.byMCBVersNo = 3;
    EXPECT_EQ(FormatUnitLine(nullptr, '*', r), " * 003:004     Cabinet           08412345 01.00  MYDES                  3");
    r.iUSType = 255;
    EXPECT_EQ(FormatUnitLine(nullptr, ' ', r).substr(33, 14), "UNKNOWN TYPE  ");
}

// Mode 1 logs the text it is given, while mode 7 replaces it with a general one. The descending
// order puts "Save net 3" ahead of "Configuration is changed", which fixes the row numbers used
// below.
TEST_F(CfgloadRoutines, EventLogEntryByMode) {
    g_Mode = 1;
    EXPECT_EQ(WriteEventLogEntry("Save net 3"), 0);
    g_Mode = 7;
    EXPECT_EQ(WriteEventLogEntry("Anything"), 0);
    g_Mode = 0;
    const auto rows = db().rows("SELECT byEventType, szEventTxt, szBrugInit FROM EVENTLOG ORDER BY szEventTxt DESC");
    ASSERT_EQ(rows.size(), 2u);
    // Nobody signed on: empty name and initials.
    EXPECT_EQ(rows[0][1], "Configuration changed by:  - \nSave net 3");
    EXPECT_EQ(rows[1][1], "Configuration changed by:  - \nConfiguration is changed");
    EXPECT_EQ(rows[0][0], "9");
}



// Runs the editors' table steps without dialogs: clear the working copy, load one group, change
// it, then save it under a new name. The saved description joins the edited group 1 from TMPDES
// with group 2, which was never loaded and comes from DES-A.
TEST_F(CfgloadDescriptions, EditedGroupIsSavedUnderANewNameWithTheUntouchedGroups) {
    ASSERT_TRUE(db().exec("INSERT INTO TMPDES (szDesId, iBlockType, iBlockNo, iParNo, iGrp, byParType) "
                          "VALUES ('OTHER', 1, 1, 1, 1, 250)"));
    ClearTempDescription(nullptr);
    EXPECT_EQ(One("SELECT COUNT(*) FROM TMPDES"), "0") << "rows of other ids go too";

    GroupLine line{};
    // The blanks at the end must not keep the group from being found.
    std::strcpy(line.szGrpText, "Temp    ");
    line.iGrpAut = 75;
    EXPECT_EQ(LoadGroupIntoTemp(nullptr, "DES-A", line), 1);
    // Loaded rows stand under a fixed working id and not under DES-A. Loading the group again must
    // not double them, or the saved result would have more than two rows in group 1.
    EXPECT_EQ(One("SELECT COUNT(*) FROM TMPDES WHERE szDesId = '@@/{{TMP}}/@@'"), "2");
    EXPECT_EQ(LoadGroupIntoTemp(nullptr, "DES-A", line), 1) << "already loaded";
    GroupSelection sel{};
    sel.iGrp = 1;
    std::strcpy(sel.szGrpDefText, "Cooling");
    sel.iGrpAut = 99;
    EXPECT_EQ(UpdateTempGroupTexts(nullptr, sel), 1);
    // The result tells whether rows changed, so 0 here means that the same texts were already
    // there.
    EXPECT_EQ(UpdateTempGroupTexts(nullptr, sel), 0) << "nothing changes the second time";

    // A hostile name is a value, never part of the statement.
    char id[14] = {};
    EXPECT_EQ(SaveTempDescription(nullptr, "DES-A", "MY'X    ."), 1);
    EXPECT_EQ(One("SELECT GROUP_CONCAT(CONCAT(iGrp, ':', iParNo, ':', szGrpDefText, ':', iGrpAut) ORDER BY iGrp, iParNo) "
                  "FROM ZRCDES WHERE szDesId = 'MY\\'X    .'"),
              "1:1:Cooling:99,1:2:Cooling:99,2:1:Alarm:99");
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRCDES WHERE szDesId = 'DES-A' AND szGrpDefText = 'Temp'"), "2")
        << "the current description is untouched";
    EXPECT_EQ(One("SELECT szEventTxt FROM EVENTLOG"), "Configuration changed by:  - \nConfiguration is changed");
    (void)id;
}

// Result 4 accepts the name, 6 reports that another description has it, 5 is a default id without
// the check box, and 0 is a name that cannot be used. "MINE" is accepted only when it is also the
// current description.
TEST_F(CfgloadDescriptions, NamesThatExistOrAreDefaultsAreRefused) {
    ASSERT_TRUE(db().exec("INSERT INTO ZRCDES (szDesId, iBlockType, iBlockNo, iParNo, iGrp, byParType) "
                          "VALUES ('MINE    .', 0, 0, 1, 1, 250)"));
    // The naming dialog's edit and check box stand on a window of their own.
    HWND d = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_SAVEDES), nullptr, Cfgload012Cmd_save_des_file_proc, 0);
    ASSERT_NE(d, nullptr);
    struct Case {
        const char* name;
        const char* current;
        int result;
    } cases[] = {
        {"MINE", "DES-A", 6},          // another custom description of that name
        {"MINE", "MINE    .", 4},      // saving over the current one
        {"NEWONE", "DES-A", 4},
        {"08412345 01.00", "DES-A", 5},  // a default id without "Save As Default file"
        {"ABCDEFGHIJ", "DES-A", 0},      // too long: told so
    };
    for (const Case& c : cases) {
        SetDlgItemText(d, IDC_NAME, c.name);
        char id[14] = {};
        EXPECT_EQ(CheckNewDescriptionName(d, c.current, id), c.result) << c.name;
    }
    // The name that is too long is the last case, so its message is the last one recorded.
    EXPECT_EQ(boxes_.back(), "Illegal name! Max. 8 characters.");
    DestroyWindow(d);
}
