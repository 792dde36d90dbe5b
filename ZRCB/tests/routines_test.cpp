// The program's own rules: the command line, the state tables, value texts,
// the records it hands the dispatcher, the unit and description lookup, the
// level and right checks, the group list and the unit list.
#include <cfloat>

#include "SCPointWrites.h"
#include "ZrcbDbTest.h"

namespace {

// Answers FALSE to every message, so a dialog made with it is a bare holder of its template's
// controls. The fill routines under test are then called on it directly, with no dialog code
// filling the list first.
INT_PTR CALLBACK NoProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The raw 32-bit image of a float, the form in which the value routines take and return real
// numbers. 20.5f gives 0x41A40000, which the write record test below expects as the bytes 00 00 A4
// 41. The copy through memcpy avoids reading a float through an integer pointer.
uint32_t Bits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// Each line is parsed into the one global g_Start. The case with a bad address follows one that
// set block type, numbers and value and expects them all empty, so the parser has to clear what
// the line before it left.
TEST(ZrcbCommandLine, TokensModesAndAddresses) {
    struct Case {
        const char* line;
        int mode;
        const char* adr;
        int domain, subnet, bt, bn, pn;
        const char* value;
    };
    // Commas and blanks both separate tokens and a run of them counts as one: "6 ,, 012:002  4" is
    // mode 6, the address and domain 4. The address keeps seven characters (ZRSCCONTROL becomes
    // ZRSCCON) and the value nine. A word where a number belongs, such as ALARMLIST, reads as 0.
    const Case cases[] = {
        {"", 0, "", 0, 0, 0, 0, 0, ""},
        {" 0 ZRSCCONTROL", 0, "ZRSCCON", 0, 0, 0, 0, 0, ""},
        {"7,012:005,00,000,ALARMLIST", 7, "012:005", 0, 0, 0, 0, 0, ""},
        {"6,012:002,1,3,1,5,7, 12.5", 6, "012:002", 1, 3, 1, 5, 7, "12.5"},
        {"6 ,, 012:002  4", 6, "012:002", 4, 0, 0, 0, 0, ""},
        {"6,012:002,0,0,1,2,3,123456789012", 6, "012:002", 0, 0, 1, 2, 3, "123456789"},
        // An address that is not nnn:nnn is not taken.
        {"0,1' OR '1'='1", 0, "", 0, 0, 0, 0, 0, ""},
        {"9", 9, "", 0, 0, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ParseZrcbCommandLine(c.line);
        EXPECT_EQ(g_Start.mode, c.mode);
        EXPECT_STREQ(g_Start.sysAdr, c.adr);
        EXPECT_EQ(g_Start.domain, c.domain);
        EXPECT_EQ(g_Start.subnet, c.subnet);
        // The unary plus turns a narrow integer field into an int, so that a failure prints a
        // number and not a character.
        EXPECT_EQ(+g_Start.blockType, +c.bt);
        EXPECT_EQ(+g_Start.blockNo, +c.bn);
        EXPECT_EQ(+g_Start.parNo, +c.pn);
        EXPECT_STREQ(g_Start.valueText, c.value);
    }
    // These questions are answered from the g_Start of the latest parse, so each check needs its
    // own parse before it. The same address counts as a direct unit start in mode 7 but not in
    // mode 6.
    ParseZrcbCommandLine(" 0 ZRSCCONTROL");
    EXPECT_TRUE(IsSystemManagerStart());
    EXPECT_FALSE(IsDirectUnitStart());
    ParseZrcbCommandLine("7,012:005");
    EXPECT_TRUE(IsDirectUnitStart());
    ParseZrcbCommandLine("6,012:005");
    EXPECT_FALSE(IsDirectUnitStart());
}

TEST(ZrcbStateTables, CellsOfTheTables) {
    struct Case {
        int table, state, event, next, action;
    };
    // Read a row as table, state, event, next state, action: {0, 0, 5, 2, 21} means that in table
    // 0, state 0, event 5 leads to state 2 with action 21. Action 0 does not imply that the state
    // stays: {3, 0, 5, 1, 0} moves to state 1 without an action.
    const Case cases[] = {
        {0, 0, 5, 2, 21}, {0, 2, 11, 3, 13}, {0, 3, 5, 3, 8}, {0, 4, 9, 0, 9}, {0, 4, 6, 4, 10},
        {1, 0, 8, 1, 21}, {1, 1, 9, 0, 1},   {2, 0, 4, 1, 2}, {2, 2, 11, 3, 11}, {2, 6, 5, 6, 20},
        {2, 5, 5, 5, 0},   // state 5 has no transitions
        {2, 3, 1, 3, 0},   // an unlisted cell keeps the state
        {3, 2, 7, 1, 13}, {3, 0, 5, 1, 0}, {3, 3, 9, 1, 0}, {3, 1, 12, 3, 10}, {3, 4, 5, 4, 0}, {4, 6, 12, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.table << "/" << c.state << "/" << c.event);
        EXPECT_EQ(StateTableNext(c.table, c.state, c.event), c.next);
        EXPECT_EQ(StateTableAction(c.table, c.state, c.event), c.action);
    }
}

TEST(ZrcbValues, DisplayTextsByType) {
    struct Case {
        uint16_t mode;
        uint8_t type, dec;
        uint32_t raw;
        const char* text;
    };
    // The texts are padded on the left, to nine characters for the whole-number types and eight
    // for reals and times; 3000000000 needs ten and is not cut. dec is not simply the number of
    // digits shown: 0.07 reads 0.0 with dec 1 and 0.1 with dec 0. Types 248, 249 and 252 look at
    // the low 16 bits only, so 0x10000 is OFF and 0x1FFFF is 65535. Type 251 counts minutes: 125
    // is 2 * 60 + 5, shown as 02:05.
    const Case cases[] = {
        {0, 250, 1, Bits(0.07f), "     0.0"},
        {0, 250, 0, Bits(0.07f), "     0.1"},
        {0, 250, 1, Bits(0.05f), "     0.0"},
        {0, 250, 1, Bits(200000000.0f), "*******"},
        {0, 253, 0, Bits(200000000.0f), "*******"},
        {0, 253, 2, Bits(-12.34f), "   -12.3"},
        {0, 251, 0, 125, "   02:05"},
        {0, 248, 0, 1, "       ON"},
        {0, 248, 0, 0x10000, "      OFF"},
        {1, 248, 0, 1, "        1"},
        {0, 249, 0, 0xFFFF, "       -1"},
        {0, 252, 0, 0x1FFFF, "    65535"},
        {0, 246, 0, static_cast<uint32_t>(-70000), "   -70000"},
        // The unsigned long type shows its whole range, not as a signed number.
        {0, 247, 0, 70000, "    70000"},
        {0, 247, 0, 3000000000u, "3000000000"},
        {0, 0, 0, 3, "        3"},
    };
    for (const Case& c : cases) {
        char out[32] = {};
        FormatParamValue(c.mode, out, c.type, c.dec, c.raw);
        EXPECT_STREQ(out, c.text) << int(c.type);
    }
    // The buffer starts as "x" so that a call that leaves it alone can be told from one that
    // writes an empty text. The type code comes back even when nothing was formatted.
    char out[32] = "x";
    EXPECT_EQ(FormatParamValue(2, out, 248, 0, 1), 248);  // other mode words write nothing
    EXPECT_EQ(FormatParamValue(0, out, 7, 0, 1), 7);
    EXPECT_STREQ(out, "x");

    // The way back from text to raw value: 7 * 60 + 5 = 425 minutes, with blanks around the text
    // ignored. A real comes back as its bit image, and a 16-bit value too large is cut and not
    // limited: 70000 becomes 4464.
    EXPECT_EQ(TimeTextMinutes("   7:05"), 425);
    EXPECT_EQ(ReadValueByType(251, " 07:05 "), 425u);
    EXPECT_EQ(ReadValueByType(250, "20.5"), Bits(20.5f));
    EXPECT_EQ(ReadValueByType(252, "70000"), static_cast<uint32_t>(70000 & 0xFFFF));
}

TEST(ZrcbRoutines, AddressAndTextHelpers) {
    uint8_t adr[2];
    // The return value is the node part, while both parts go into the two bytes.
    EXPECT_EQ(ParseSysAdrText(adr, "012:125"), 125);
    EXPECT_EQ(adr[0], 12);
    EXPECT_EQ(adr[1], 125);
    char t[16] = "abc   ";
    EXPECT_STREQ(StripTrailingBlanks(t), "abc");
    // A text of blanks only must end up empty, so the stripping has to stop at the start of the
    // buffer.
    char blanks[8] = "   ";
    EXPECT_STREQ(StripTrailingBlanks(blanks), "");
    // Only the network part before the colon is compared, and an empty second address counts as no
    // difference.
    EXPECT_EQ(DiffersFromNetwork("001:002", ""), 0);
    EXPECT_EQ(DiffersFromNetwork("001:002", "002:001"), 1);
    EXPECT_EQ(DiffersFromNetwork("001:002", "001:125"), 0);
    // A negative length has to copy nothing; taken as an unsigned count it would run far past the
    // four bytes.
    char d[4] = "xyz";
    CopyBytes(d, "abc", -1);
    EXPECT_STREQ(d, "xyz");
    EXPECT_EQ(SwapBytes16(0x1234), 0x3412);
}

// Compares the records byte by byte, since the dispatcher reads them by position. A changed field
// width or padding in one of the structs shows up here even where the field names still match.
TEST(ZrcbRecords, ListWriteAndConnectRecordsAsTheDispatcherReadsThem) {
    NETCNF u{};
    Put(u.szSysAdr, "012:002");
    u.iUSType = 32;
    ParamEntry e{};
    e.blockType = 3;
    e.blockNo = 7;
    e.parNo = 9;
    e.byParType = 250;
    e.flags = 1 | (2 << 2);
    const ParameterListItem it = MakeListItem(u, e);
    const auto* b = reinterpret_cast<const uint8_t*>(&it);
    // The address loses its colon and gets two zeros in front: 012:002 becomes 00012002 in bytes 2
    // to 9. Block type 3 stands at byte 11, block number 7 at 13, the type 250 at 15 and parameter
    // number 9 at 21.
    const uint8_t want[26] = {32, 0, '0', '0', '0', '1', '2', '0', '0', '2', 1, 3, 0, 7, 0, 250, 2, 0, 0, 0, 0, 9, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(b, b + 26), std::vector<uint8_t>(want, want + 26));
    // The dispatcher's view of the same item.
    CyclicReadItem ci;
    std::memcpy(&ci, &it, sizeof ci);
    EXPECT_EQ(+ci.point.point1, 3);
    EXPECT_EQ(+ci.point.point3, 9);
    EXPECT_EQ(ci.point.group, 250);

    ZRCDES row{};
    row.iBlockType = 3;
    row.iBlockNo = 7;
    row.iParNo = 9;
    // Only the first element names its tuple type; the braces after it are converted to that type.
    // The expected bytes are low byte first and fill four places even for 16-bit types: 425 is
    // 0x01A9, so A9 01 00 00.
    for (auto [type, value, bytes] : {std::tuple<uint8_t, uint32_t, std::vector<uint8_t>>{250, Bits(20.5f), {0, 0, 0xA4, 0x41}},
                                      {249, 0xFFFE, {0xFE, 0xFF, 0, 0}},
                                      {251, 425, {0xA9, 0x01, 0, 0}},
                                      {246, 0x01020304, {4, 3, 2, 1}}}) {
        row.byParType = type;
        const ParameterWriteRequest w = MakeWriteRequest(u, row, value);
        const auto* r = reinterpret_cast<const uint8_t*>(&w);
        EXPECT_EQ(r[0], 1);
        // One byte stands before the item, so the type is at 1 + 15, the same place within the
        // item as in the list record above.
        EXPECT_EQ(r[1 + 15], type);
        EXPECT_EQ(std::vector<uint8_t>(r + 25, r + 29), bytes) << int(type);
        WriteValuesRequest dv;
        std::memcpy(&dv, &w, sizeof dv);
        EXPECT_EQ(dv.items[0].point1, 3);
        EXPECT_EQ(dv.items[0].point3, 9);
        EXPECT_EQ(dv.items[0].type, type);
        // Taking exactly three characters does not depend on a terminating zero after the text.
        EXPECT_EQ(std::string(dv.network, 3), "012");
        EXPECT_EQ(std::string(dv.address, 3), "002");
    }
    const NetworkConnectRecord c = MakeConnectRecord(32, "012:002");
    const auto* cb = reinterpret_cast<const uint8_t*>(&c);
    // Unlike in the list item, the two leading zeros, the network and the node are separate texts
    // here, each closed by a zero byte.
    const uint8_t cw[13] = {32, 0, '0', '0', 0, '0', '1', '2', 0, '0', '0', '2', 0};
    EXPECT_EQ(std::vector<uint8_t>(cb, cb + 13), std::vector<uint8_t>(cw, cw + 13));
}


// One suite: the library keeps one connection, to the suite's database, for the process.
class ZrcbDb : public ZrcbDbTest {
protected:
    // Fills a group list as a user of the given level sees it and returns its lines; the routine's
    // result and the group behind each line stay in result_ and groups_. The unit and view state
    // are globals and are reset first. The user is deleted at the end, so the next call signs on
    // with its own level only.
    std::vector<std::string> Groups(int16_t level, int listId = IDC_LIST, bool skip = false) {
        User(level, {});
        std::memset(&g_Unit, 0, sizeof g_Unit);
        Put(g_Unit.szDesId, "DES-A");
        g_Unit.iUSType = 32;
        g_View = GroupViewState{};
        groups_.clear();
        // The parameter view's template holds a list 102.
        HWND d = CreateDialogParam(nullptr, MAKEINTRESOURCE(listId == IDC_LIST2 ? IDD_PARAMVIEW : IDD_FUNCTIONS), nullptr,
                                   NoProc, 0);
        EXPECT_NE(d, nullptr);
        HWND list = GetDlgItem(d, listId);
        result_ = FillGroupList(d, listId, skip);
        std::vector<std::string> out = Lines(list);
        for (int i = 0; i < g_View.lines; ++i) groups_.push_back(g_View.lineGroups[i]);
        DestroyWindow(d);
        db().exec("DELETE FROM ZRTBRUG");
        db().exec("DELETE FROM ZRTBRUG_iFktAutTb");
        return out;
    }
    // Fills the unit list for a network and node pattern and returns the addresses alone; the
    // routine's result goes to result_.
    std::vector<std::string> Fill(const char* network, const char* mask, int filter = 0) {
        HWND d = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_UNITLIST), nullptr, NoProc, 0);
        EXPECT_NE(d, nullptr);
        UnitListFilter f{};
        f.dialog = d;
        f.listId = IDC_LIST;
        Put(f.network, network);
        Put(f.nodeMask, mask);
        f.filter = static_cast<int16_t>(filter);
        // Without this, a virtual address remembered from an earlier fill could still select the
        // units here. It is taken from the ini file again when one is set there.
        ForgetVirtualAddress();
        result_ = FillUnitList(f);
        auto lines = Lines(GetDlgItem(d, IDC_LIST));
        DestroyWindow(d);
        // The first seven characters of a line are the address nnn:nnn.
        for (auto& l : lines) l = l.substr(0, 7);
        return lines;
    }
    int result_ = -1;
    std::vector<int> groups_;
};

TEST_F(ZrcbDb, LookupFindsTheParameterAndNeverTheNextRow) {
    Unit("012:002", 32, "Cabinet 2");
    Description(Row("DES-A", 3, 1, 5, 7, 250, 1, "Cut in", "Thermostat"));
    Description(Row("DES-A", 15, 1, 5, 7, 250, 1, "Cut in", "Common"));
    Description(Row("DES-A", 4, 1, 6, 1, 250, 1, "Next", "Other"));
    NETCNF u{};
    ZRCDES d{};
    // Group -1 accepts any group. The parameter is in groups 3 and 15, and the lower one is
    // expected; naming 15 selects the other row.
    ASSERT_EQ(LookupParamDescription(&u, &d, "012:002", 1, 5, 7, -1), 0);
    EXPECT_EQ(d.iGrp, 3);
    EXPECT_STREQ(u.szIdCode, "Cabinet 2");
    ASSERT_EQ(LookupParamDescription(&u, &d, "012:002", 1, 5, 7, 15), 0);
    EXPECT_EQ(d.iGrp, 15);
    // A parameter without a row: the next row in key order is not taken for it.
    EXPECT_NE(LookupParamDescription(&u, &d, "012:002", 1, 5, 8, -1), 0);
    // Group 4 exists, but with another parameter, so group and parameter must match in the same
    // row.
    EXPECT_NE(LookupParamDescription(&u, &d, "012:002", 1, 5, 7, 4), 0);
    // Unknown, malformed and hostile addresses find nothing.
    EXPECT_NE(LookupParamDescription(&u, &d, "012:003", 1, 5, 7, -1), 0);
    EXPECT_NE(LookupParamDescription(&u, &d, "12:2", 1, 5, 7, -1), 0);
    EXPECT_NE(LookupParamDescription(&u, &d, "0' OR 1", 1, 5, 7, -1), 0);
    // A system-manager unit is not a field-bus unit.
    Unit("013:001", 37, "Manager");
    EXPECT_NE(LookupParamDescription(&u, &d, "013:001", 1, 5, 7, -1), 0);
}

// The right works in reverse: a user who holds kRightBarChanges may not change anything, and one
// without it may.
TEST_F(ZrcbDb, RightSeventySixAndTheLevelDecideAChange) {
    // Nobody signed on: refused.
    EXPECT_FALSE(ChangeAllowed());
    User(3, {});
    EXPECT_TRUE(ChangeAllowed());
    // The first user has to go from both tables before the second is added, so that the two rights
    // lists do not mix.
    ASSERT_TRUE(db().exec("DELETE FROM ZRTBRUG"));
    ASSERT_TRUE(db().exec("DELETE FROM ZRTBRUG_iFktAutTb"));
    User(3, {kRightBarChanges});
    EXPECT_FALSE(ChangeAllowed());

    // The level: equal to iGrpAut opens the dialog, below it refuses.
    int opened = 0;
    // SelectSetParDialog runs its dialog until it is closed, so this object must be alive during
    // the calls to cancel it. The counter tells whether a dialog opened, as the return value is 0
    // either way.
    zrm::driver::OnDialog cancel(IDD_SETANALOG, [&](const zrm::driver::OpenedDialog& d) {
        ++opened;
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    g_Param = CurrentParameter{};
    // The user signed on now has level 3 and holds the barring right. The dialog still opens, so
    // what is decided at this point is the level alone.
    g_Param.row = Row("DES-A", 1, 1, 1, 1, 250, 1, "Setpoint", "G", 3);
    EXPECT_EQ(SelectSetParDialog(nullptr, nullptr), 0);
    EXPECT_EQ(opened, 1);
    EXPECT_STREQ(g_Param.name, "Setpoint");
    g_Param.row.iGrpAut = 4;
    EXPECT_EQ(SelectSetParDialog(nullptr, nullptr), 0);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(boxes_, std::vector<std::string>{"No authorization to this ZRC"});
    // An alarm of a system-manager unit opens no dialog.
    g_Param.row = Row("DES-A", 0, 1, 1, 1, 0, 1, "Alarm", "G", 0);
    g_Unit.iUSType = 36;
    int alarms = 0;
    zrm::driver::OnDialog reset(IDD_SETALARM, [&](const zrm::driver::OpenedDialog& d) {
        ++alarms;
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    EXPECT_EQ(SelectSetParDialog(nullptr, nullptr), 0);
    EXPECT_EQ(alarms, 0);
    // The same alarm row on a field-bus unit does open the dialog, which shows that the unit type
    // made the difference above.
    g_Unit.iUSType = 32;
    SelectSetParDialog(nullptr, nullptr);
    EXPECT_EQ(alarms, 1);
}


TEST_F(ZrcbDb, LevelsHiddenGroupsAndGroupFifteen) {
    Description(Row("DES-A", 0, 0, 1, 1, 0, 0, "Alarm", "Alarms"));
    Description(Row("DES-A", 1, 1, 1, 1, 250, 0, "Temp", "Thermostat"));
    // The last argument is the level the group needs: 5 hides Defrost from the level 1 user and
    // shows it to the level 5 user.
    Description(Row("DES-A", 2, 1, 2, 1, 250, 1, "Defrost", "Defrost", 5));
    Description(Row("DES-A", 3, 1, 3, 1, 250, 1, "x", "Invisible"));
    Description(Row("DES-A", 4, 1, 4, 1, 250, 1, "x", "Not Used"));
    Description(Row("DES-A", 15, 1, 5, 1, 250, 1, "Common", "Common"));
    Description(Row("DES-B", 1, 1, 1, 1, 250, 1, "Other unit", "Other"));
    EXPECT_EQ(Groups(1), (std::vector<std::string>{"Alarms", "Thermostat"}));
    EXPECT_EQ(groups_, (std::vector<int>{0, 1}));
    EXPECT_EQ(Groups(5), (std::vector<std::string>{"Alarms", "Thermostat", "Defrost"}));
    // Without the alarm group, group 15 is listed as the second line.
    EXPECT_EQ(Groups(5, IDC_LIST2, true), (std::vector<std::string>{"Thermostat", "Defrost", "Common"}));
    ASSERT_TRUE(db().exec("DELETE FROM ZRCDES WHERE iGrp = 1 OR iGrp = 2"));
    EXPECT_EQ(Groups(5), (std::vector<std::string>{"Alarms", "Common"}));
    EXPECT_EQ(groups_, (std::vector<int>{0, 15}));
    EXPECT_EQ(result_, 1);
}

// An empty list has two causes with different messages: rows exist but are hidden or above the
// user's level, or the description has no rows at all. The result is 0 for both.
TEST_F(ZrcbDb, NothingToShowOrNoDescription) {
    Description(Row("DES-A", 3, 1, 3, 1, 250, 1, "x", "Invisible"));
    Description(Row("DES-A", 4, 1, 4, 1, 250, 1, "x", "Not Used"));
    Description(Row("DES-A", 5, 1, 4, 1, 250, 1, "x", "Service", 9));
    EXPECT_TRUE(Groups(1).empty());
    EXPECT_EQ(result_, 0);
    EXPECT_EQ(boxes_, std::vector<std::string>{"No authorization to this ZRC"});
    ASSERT_TRUE(db().exec("DELETE FROM ZRCDES"));
    // The messages collect from call to call, so they are cleared before the second cause is
    // checked.
    boxes_.clear();
    Groups(1);
    EXPECT_EQ(result_, 0);
    EXPECT_EQ(boxes_, std::vector<std::string>{"Missing ZRC description file! UPLOAD file"});
}


TEST_F(ZrcbDb, FieldBusPatternsAndFilters) {
    Unit("012:001", 32, "Cabinet 1");
    Unit("012:002", 31, "ZRC47");
    Unit("012:125", 33, "Gateway 12");
    Unit("013:001", 32, "Cabinet 13");
    Unit("013:125", 33, "Gateway 13");
    Unit("012:003", 37, "Manager");
    // A network of two digits is filled up to three, so "12" finds 012. Filter 0 leaves out the
    // gateways at node 125 and the system manager 012:003; filter 1 lists the gateways instead.
    EXPECT_EQ(Fill("12", "*"), (std::vector<std::string>{"012:001", "012:002"}));
    EXPECT_EQ(Fill("012", "???"), (std::vector<std::string>{"012:001", "012:002"}));
    EXPECT_EQ(Fill("012", "002"), (std::vector<std::string>{"012:002"}));
    EXPECT_EQ(Fill("???", "*", 1), (std::vector<std::string>{"012:125", "013:125"}));
    // The line: address, id code, code number and version.
    HWND d = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_UNITLIST), nullptr, NoProc, 0);
    // Calls the fill directly because Fill() keeps only the address of each line.
    UnitListFilter f{};
    f.dialog = d;
    f.listId = IDC_LIST;
    Put(f.network, "013");
    Put(f.nodeMask, "*");
    ASSERT_EQ(FillUnitList(f), 1);
    EXPECT_EQ(Lines(GetDlgItem(d, IDC_LIST)),
              std::vector<std::string>{"013:001   Cabinet 13         08412345  V1.02"});
    DestroyWindow(d);
    // Nothing in the network, and text that would change the statement, find nothing.
    boxes_.clear();
    EXPECT_TRUE(Fill("014", "*").empty());
    EXPECT_EQ(result_, 0);
    EXPECT_EQ(boxes_, std::vector<std::string>{"No ZR units are found"});
    EXPECT_TRUE(Fill("0'", "*").empty());
    EXPECT_TRUE(Fill("", "*").empty());  // no network named: nothing on the field bus
}

TEST_F(ZrcbDb, SystemManagerVariants) {
    Tesk("[ZRCCtrl]\r\nDeviceType=1\r\n");
    Unit("020:000", 37, "Manager A", "DES-SM", "01", "002", 0x04080400, "SM800_1.20");
    Unit("020:003", 36, "Case A3", "DES-SM", "01", "002", 0x04080C00);
    Unit("020:004", 36, "Case B4", "DES-SM", "02", "001", 0x08040400);
    // A field-bus unit in the same network, which must stay out of every list below.
    Unit("020:005", 32, "Field bus", "DES-A");
    // Domain "00" and subnet "000": every unit of both types.
    EXPECT_EQ(Fill("020", "*"), (std::vector<std::string>{"020:000", "020:003", "020:004"}));
    // A current domain and subnet, no remembered virtual address: those units only.
    std::strcpy(g_DomainText, "01");
    std::strcpy(g_SubnetText, "002");
    EXPECT_EQ(Fill("020", "*"), (std::vector<std::string>{"020:000", "020:003"}));
    // The remembered virtual address selects its unit.
    Tesk("[ZRCCtrl]\r\nDeviceType=1\r\n[Connection]\r\nLastNetworkVirAddr=134480896\r\n");
    // 134480896 is 0x08040400, the virtual address given to 020:004 above.
    EXPECT_EQ(Fill("020", "*"), (std::vector<std::string>{"020:004"}));
    // Filter 1: the system managers themselves; the split code number and version.
    Tesk("[ZRCCtrl]\r\nDeviceType=1\r\n");
    HWND d = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_UNITLIST), nullptr, NoProc, 0);
    UnitListFilter f{};
    f.dialog = d;
    f.listId = IDC_LIST;
    Put(f.network, "020");
    Put(f.nodeMask, "*");
    f.filter = 1;
    ForgetVirtualAddress();
    ASSERT_EQ(FillUnitList(f), 1);
    // SM800_1.20 is divided before its underscore, whereas a controller's 08412345V1.02 is divided
    // after eight characters.
    EXPECT_EQ(Lines(GetDlgItem(d, IDC_LIST)), std::vector<std::string>{"020:000   Manager A          SM800  _1.20"});
    DestroyWindow(d);
    // The command-line word with a domain and subnet; in start mode 1 no units with filter 0.
    Tesk("");
    // The ini file no longer sets the device type, so the command-line word alone has to bring up
    // the system manager's units.
    ParseZrcbCommandLine("0 ZRSCCONTROL");
    std::strcpy(g_DomainText, "02");
    std::strcpy(g_SubnetText, "001");
    EXPECT_EQ(Fill("020", "*"), (std::vector<std::string>{"020:004"}));
    g_Start.mode = kModeCopy;
    EXPECT_TRUE(Fill("020", "*").empty());
}

}  // namespace

// "Controller is Offline" of a system manager's monitor setting names the monitor's own row.
TEST_F(ZrcbDb, AnOfflineMonitorSettingIsNamedByItsMonitor) {
    const uint8_t kind = 3;
    // Each of the setting's three key numbers lies this offset above the monitor's, and the kind
    // in byReserved[1] determines it. Taking it off again leads from the setting back to the
    // monitor row 20, 30, 10.
    const int16_t off = static_cast<int16_t>(ProcessOffsetForMonitorParameter(kind));
    ZRCDES monitor = Row("DES-M", 5, 20, 30, 10, 250, 0, "Case 4 air", "Monitors");
    Put(monitor.szParDefText, "Freezer 4");
    Description(monitor);
    ZRCDES setting = Row("DES-M", 5, static_cast<int16_t>(20 + off), static_cast<int16_t>(30 + off),
                         static_cast<int16_t>(10 + off), 250, 1, "Case 4 alarm limit", "Monitors");
    setting.byReserved[1] = kind;
    ZRCDES orphan = setting;
    // Less the offset, this key is 20, 30, 11, which no row has, so no message is expected.
    orphan.iParNo = static_cast<int16_t>(orphan.iParNo + 1);  // no monitor row behind it
    struct Case {
        int16_t unitType;
        ZRCDES row;
        const char* txtMode;
        std::vector<std::string> boxes;
    } cases[] = {
        {37, setting, "0", {"Case 4 air is offline"}},
        {37, setting, "1", {"Freezer 4 is offline"}},
        {37, orphan, "0", {}},
        {32, setting, "0", {"Controller is Offline"}},
    };
    for (const Case& c : cases) {
        // TxtMode chooses the name in the message: 0 takes the row's name, 1 its szParDefText.
        // Unit type 32 gets the general text whatever the row holds.
        WritePrivateProfileString("ZRCCtrl", "TxtMode", c.txtMode, TeskIniFile());
        g_Unit.iUSType = c.unitType;
        g_Param.row = c.row;
        boxes_.clear();
        EXPECT_FALSE(ShowWriteStatus(nullptr, kWriteUnitOffline));
        EXPECT_EQ(boxes_, c.boxes) << c.unitType << " " << c.row.iParNo << " " << c.txtMode;
    }
    // The ini file and g_Unit outlive this test within the process, so both are put back for the
    // tests that follow.
    WritePrivateProfileString("ZRCCtrl", "TxtMode", "0", TeskIniFile());
    g_Unit.iUSType = 0;
}
