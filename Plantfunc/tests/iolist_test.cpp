// The input/output list on MCDEF, NETCNF, ZRCDES and MCPARDEF: marks and
// messages from the reference flags, approval, saving by slot kind, text mode
// and sorting, and the candidates of a network.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "IoList.h"
#include "McfEditor.h"
#include "ParamPicker.h"
#include "MCPARDEF.h"
#include "NETCNF.h"
#include "PlantfuncTest.h"
#include "ZR32.h"
#include "ZRCDES.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/msgbox.h"
#include "zrplatform/profile.h"
#include "zrtest/db_fixture.h"
#include "zrtest/program_harness.h"

namespace {

using namespace plantfunctest;
using zrm::driver::OpenedDialog;

// Sets up a small network 012 for each test: three controllers, a gateway and one description.
// Message boxes are answered with OK and their texts collected in boxes_, so a test can check both
// what was said and that nothing was.
class PlantfuncIoList : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        // The tables are emptied so that rows of an earlier test cannot appear as units,
        // definitions or slots of this one.
        for (const char* t : {"NETCNF", "ZRCDES", "MCPARDEF", "MCDEF"})
            ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t)) << db().error();
        // Written before the server is started. The stream is a temporary, so the file is flushed
        // and closed at the end of this statement. TxtMode goes back to 0 each time, as some tests
        // switch it to 1.
        std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=0\r\n[ZRCCtrl]\r\nTxtMode=0\r\n";
        ASSERT_EQ(zrtest::StartStructureServer(), 0);
        // Zero and negative results count as opened; a positive one is an error and names the
        // table.
        for (const char* t : {"NETCNF", "ZRCDES", "MCPARDEF", "MCDEF"}) ASSERT_LE(DbOpenC(t, 0), 0) << t;
        // From here on a message box returns at once with OK instead of waiting for a user.
        handler_ = std::make_unique<zrm::ScopedMessageBoxHandler>([this](const zrm::MessageBoxRequest& r) {
            boxes_.push_back(r.text);
            return IDOK;
        });
        LinkPlantfuncResources();
        // The units differ where the candidate tests need it: 003 has version 2, 004 version 1,
        // and 005 names a description that has no rows in ZRCDES.
        Unit("012:003", "Cabinet 3", "TYPE-B", "DES-A", 32, 2);
        Unit("012:004", "Cabinet 4", "TYPE-B", "DES-A", 32, 1);
        Unit("012:005", "Cabinet 5", "TYPE-C", "DES-MISSING", 32, 2);
        Unit("012:125", "Gateway", "GW", "", 33, 3);
        // Parameters 7 and 8 are of type 248 and 9 is of type 250, so a filter on 248 leaves 9
        // out. Only 7 has a custom text.
        Describe(3, 1, 7, 248, "Room temp", "Shop air");
        Describe(3, 1, 8, 248, "Outdoor temp", "");
        Describe(3, 1, 9, 250, "Set point", "");
    }
    // Undone in reverse: the message handler, which holds a pointer to this fixture, goes first,
    // then the open tables, the server and at last the base.
    void TearDown() override {
        handler_.reset();
        DbCloseAllC();
        ZRServerUnInitC();
        SchemaTest::TearDown();
    }
    static void Unit(const char* address, const char* id, const char* zrc, const char* des, int16_t type,
                     uint8_t version) {
        NETCNF n{};
        Put(n.szSysAdr, address);
        Put(n.szIdCode, id);
        Put(n.szZRCId, zrc);
        Put(n.szDesId, des);
        n.iUSType = type;
        n.byMCBVersNo = version;
        Put(n.DomainAdr, "00");
        Put(n.SubNetAdr, "000");
        // An ASSERT in a helper leaves the helper only; SetUp would go on with the next unit, with
        // the failure recorded.
        ASSERT_EQ(DbInsertC("NETCNF", 0, &n, sizeof n), 0);
    }
    // The rows belong to DES-A, the description of 003 and 004, and a parameter is addressed by
    // block type, block number and parameter number, as in 3/1/7.
    static void Describe(int16_t block, int16_t number, int16_t par, uint8_t type, const char* text,
                         const char* custom) {
        ZRCDES r{};
        Put(r.szDesId, "DES-A");
        r.iGrp = 1;
        r.iBlockType = block, r.iBlockNo = number, r.iParNo = par;
        r.byParType = type;
        Put(r.szParText, text);
        Put(r.szParDefText, custom);
        ASSERT_EQ(DbInsertC("ZRCDES", 0, &r, sizeof r), 0);
    }
    // Defines parameter 3/1/par for controllers of TYPE-B. The owner is either one unit's address
    // or "255:255", which stands for all units of the type.
    static void Define(const char* owner, uint8_t kind, uint8_t par) {
        MCPARDEF d{};
        Put(d.szZRCId, "TYPE-B");
        Put(d.szSysAdr, owner);
        d.byMCParType = kind;
        d.byBlockType = 3, d.byBlockNo = 1, d.byParNo = par;
        ASSERT_EQ(DbInsertC("MCPARDEF", 0, &d, sizeof d), 0);
    }
    // An input row of function 1 that points to parameter 3/1/par of type 248. The flags travel in
    // the row's value, where 0x10 asks for approval.
    static McfRow Param(uint8_t slot, uint8_t node, uint8_t par, uint16_t flags = 0) {
        McfRow r = RefRow(1, kSlotInputs, slot, node, flags);
        r.byContent[0] = 3, r.byContent[1] = 1, r.byContent[2] = par, r.byContent[3] = 248;
        return r;
    }
    // Taken by value, because the insert is given the address of a row that is not const.
    static void Insert(McfRow r) { ASSERT_EQ(DbInsertC("MCDEF", 0, &r, sizeof r), 0); }
    // Lines are built in the list's own text mode and order, so a change of either shows in the
    // comparison.
    static std::vector<std::string> Shown(const CInputOutputList& l) {
        std::vector<std::string> out;
        for (const IoListEntry& e : l.entries) out.push_back(IoLine(e, l.textMode));
        return out;
    }
    std::vector<std::string> boxes_;
    std::unique_ptr<zrm::ScopedMessageBoxHandler> handler_;
};

// With this array the tests load and save slots 1 and 2. Automatic references are written to slot
// 1 and parameters to slot 2; a row in slot 3 is left alone.
constexpr uint8_t kBoth[4] = {1, 2, 0, 0};

TEST_F(PlantfuncIoList, FlagsGiveMarksAndMessagesAndApprovalClearsTheWarning) {
    Insert(RefRow(1, kSlotInputs, 1, 3, 0x100));            // automatic, communication error
    // Node 009 has no NETCNF row. The flag keeps the load from failing on it, and its name and
    // type columns stay empty.
    Insert(RefRow(1, kSlotInputs, 1, 9, kRefUnitMissing));  // no such unit: not looked up
    Insert(Param(2, 3, 7, 0x10));                           // needs approval
    Insert(Param(2, 4, 8, kRefNoDescription | 0x200));      // the first conflict text stays
    CInputOutputList l;
    ASSERT_EQ(l.LoadIoList("012", 1, kSlotInputs, kBoth), 1);
    // The columns are mark, node, name, parameter text, message and type, divided by tabs. "!"
    // marks a conflict and "-" a reference that still needs a decision.
    EXPECT_EQ(Shown(l), (std::vector<std::string>{
                            "!\t003\tCabinet 3\t--Automatic--\tCommunication error\tTYPE-B",
                            "!\t009\t\t--Automatic--\tZRC not found or unknown type.\t",
                            "-\t003\tCabinet 3\tRoom temp\tParameter needs approval.\tTYPE-B",
                            "!\t004\tCabinet 4\t\tNo ZRC description:\tTYPE-B",
                        }));
    // Reading flags that are already in the database does not count as a change; the approval
    // below does.
    EXPECT_FALSE(l.IsListModified());
    EXPECT_FALSE(l.ListHasNoConflict());

    l.ApproveIoEntries();
    EXPECT_TRUE(l.IsListModified());
    // The approval clears the 0x10 flag, and with it the mark and the message; the rest of the
    // line stays.
    EXPECT_EQ(Shown(l)[2], "\t003\tCabinet 3\tRoom temp\t\tTYPE-B");
    EXPECT_EQ(l.entries[2].flags, 0);

    // Only "unit missing" left: no conflict.
    CInputOutputList only;
    IoListEntry e{};
    e.flags = kRefUnitMissing;
    only.AddIoEntry(e);
    // A missing unit is shown with "!" in the list above, yet by itself it does not count as a
    // conflict.
    EXPECT_TRUE(only.ListHasNoConflict());
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(PlantfuncIoList, LoadFailsForAnUnknownUnitAndWarnsOfAMissingParameterText) {
    Insert(Param(2, 3, 42));  // the description holds no parameter 3/1/42
    CInputOutputList l;
    ASSERT_EQ(l.LoadIoList("012", 1, kSlotInputs, kBoth), 1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "Corrupted ZRC description 'DES-A'.\nPlease upload a new version.");
    EXPECT_EQ(IoColumnText(l.entries[0], 3, 0), "???");

    // The row is added to the same function, so this second load meets both rows; the unknown unit
    // is what turns the result to 0.
    Insert(RefRow(1, kSlotInputs, 1, 77));  // no NETCNF row and not marked missing
    EXPECT_EQ(l.LoadIoList("012", 1, kSlotInputs, kBoth), 0);
}

TEST_F(PlantfuncIoList, SaveWritesEachSlotItsOwnKindWithFlagsCleared) {
    Insert(RefRow(1, kSlotInputs, 1, 3, 0x100));
    Insert(Param(2, 3, 7, 0x10));
    Insert(Param(2, 4, 8));
    Insert(RefRow(1, kSlotInputs, 3, 4));  // another slot: kept
    CInputOutputList l;
    ASSERT_EQ(l.LoadIoList("012", 1, kSlotInputs, kBoth), 1);
    // entries and selected run in parallel and must keep the same length. Nothing is selected
    // here, so taking the last flag off is enough.
    l.entries.erase(l.entries.begin() + 2), l.selected.pop_back();  // 004's parameter removed
    ASSERT_TRUE(l.SaveIoList(1, 1, kSlotInputs, kBoth));

    // Read with plain SQL instead of through the list, to see the stored bytes: the flags in
    // wValue and the first six bytes of the content.
    auto rows = db().rows(
        "SELECT bySlotNo, byIORef, wValue, HEX(SUBSTRING(byContent, 1, 6)) FROM MCDEF WHERE byMCFNo = 1 AND "
        "bySlotType = 1 ORDER BY bySlotNo, byIORef");
    char check[8];
    const uint16_t sum = McfIdChecksum(32, "TYPE-B");
    // Bytes 4 and 5 of a parameter row hold the checksum of the unit's type and ZRC id, low byte
    // first: 0x1234 would read "3412".
    std::snprintf(check, sizeof check, "%02X%02X", sum & 0xFF, sum >> 8);
    // An automatic reference is three bytes of 255 and has no checksum. A parameter is 3, 1, 7 and
    // 248, which is 030107F8. The flags 0x100 and 0x10 are gone, and so is the removed parameter
    // of 004.
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{
                        {"1", "3", "0", "FFFFFF000000"},
                        {"2", "3", "0", std::string("030107F8") + check},
                        {"3", "4", "0", "FFFFFF000000"},
                    }));
}

TEST_F(PlantfuncIoList, TextModeAndColumnSorting) {
    Insert(Param(2, 3, 7));  // "Room temp" / custom "Shop air"
    Insert(Param(2, 4, 8));  // "Outdoor temp", no custom text
    Insert(RefRow(1, kSlotInputs, 1, 4));
    CInputOutputList l;
    ASSERT_EQ(l.LoadIoList("012", 1, kSlotInputs, kBoth), 1);
    // The first click on a column sorts ascending. Column 3 is the parameter text, so the order is
    // "--Automatic--", "Outdoor temp", "Room temp".
    l.ColumnClick(3);
    EXPECT_EQ(IoColumnText(l.entries[0], 3, 0), "--Automatic--");
    EXPECT_EQ(IoColumnText(l.entries[2], 3, 0), "Room temp");

    WritePrivateProfileString("ZRCCtrl", "TxtMode", "1", TeskIniFile());
    // Parameter 7 now shows its custom text; parameter 8 has none and keeps "Outdoor temp". The
    // list reads the mode from TESK.INI, so the entry has to be written first.
    l.ReloadTextMode();  // sorted by what is shown
    EXPECT_EQ(IoColumnText(l.entries[1], 3, 1), "Outdoor temp");
    EXPECT_EQ(IoColumnText(l.entries[2], 3, 1), "Shop air");

    l.ColumnClick(3);  // the same column: descending
    EXPECT_EQ(IoColumnText(l.entries[0], 3, 1), "Shop air");
    // Before this click the order is Shop air (003), Outdoor temp (004), Automatic (004). Sorting
    // by address must leave the two entries of 004 in that order, as the next checks show.
    l.ColumnClick(1);  // another column: ascending again
    EXPECT_EQ(IoColumnText(l.entries[0], 1, 1), "003");
    // Stable: within an address the order of the last sort stays.
    EXPECT_EQ(l.FindIoEntry("004", 3, 1, 8, false), 1);
    EXPECT_EQ(l.FindIoEntry("004", 255, 255, 255, false), 2);
    // With the last argument true only the address counts, and the first entry of 004 is found.
    // 005 is not in the list and gives -1.
    EXPECT_EQ(l.FindIoEntry("004", 0, 0, 0, true), 1);
    EXPECT_EQ(l.FindIoEntry("005", 0, 0, 0, true), -1);
}

TEST_F(PlantfuncIoList, NetworkCandidates) {
    Define("255:255", 4, 7);
    Define("255:255", 4, 9);  // parameter type 250: not allowed
    // Repeats a parameter that 003 already gets through its type, so it must not appear twice
    // among the candidates.
    Define("012:003", 4, 7);  // seen in the first pass
    Define("012:003", 4, 8);
    Define("012:003", 5, 9);  // another kind
    CInputOutputList source;
    IoListEntry chosen{};
    Put(chosen.address, "003");
    chosen.blockType = 3, chosen.blockNo = 1, chosen.parNo = 8;
    // Stands for a reference the slot already holds. It comes back as the first entry of its
    // address and is the one selected.
    source.AddIoEntry(chosen);

    CInputOutputList l;
    // Asks for automatic entries from version 2 on and for parameters of kind 4 and type 248, with
    // the entries of source copied in.
    ASSERT_EQ(l.FillIoListFromNetwork("012", true, 2, true, 4, {248}, source, true), 1);
    std::vector<std::string> keys;
    for (const IoListEntry& e : l.entries) {
        char k[80];
        // Column 0 is the mark. Entries without mark and message end in two spaces, which the
        // expected strings below must have too.
        std::snprintf(k, sizeof k, "%s %d/%d/%d %s %s", e.address, e.blockType, e.blockNo, e.parNo,
                      IoColumnText(e, 0, 0).c_str(), e.message);
        keys.push_back(k);
    }
    // Sorted by address; the gateway (type 33) is not a candidate.
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "003 3/1/8  ",            // the copied entry
                        "003 255/255/255  ",      // automatic: version 2
                        "003 3/1/7  ",            // the all-of-type definition
                        "004 3/1/7  ",            // version 1: no automatic entry
                        "005 255/255/255  ",
                        "005 0/0/0 ! No ZRC description: DES-MISSING",
                    }));
    // The selection follows the entry through the sorting by address.
    EXPECT_TRUE(l.selected[0]);
    EXPECT_FALSE(l.selected[1]);

    // A controller with a description but no definition of the kind.
    CInputOutputList none;
    // No automatic entries this time, and nothing is defined for kind 6. The three controllers
    // still give three entries, so that the user can see what has to be defined.
    ASSERT_EQ(none.FillIoListFromNetwork("012", false, 0, true, 6, {248}, CInputOutputList{}, false), 1);
    ASSERT_EQ(none.entries.size(), 3u);
    EXPECT_EQ(IoLine(none.entries[0], 0), "-\t003\tCabinet 3\t\tNot defined\tTYPE-B");
}

// The reference picker on the candidates of the network: the slot's entries
// selected, the text mode switch, errors refused, the choice copied into
// the editor's list in the slots of its kind.
TEST_F(PlantfuncIoList, PickerCopiesTheChoiceIntoTheSlotsOfItsKind) {
    Define("255:255", 5, 7);
    McfRefList owner;
    owner.rows.push_back(RefRow(0, kSlotOutputs, 1, 3));  // automatic, node 3
    // The binding only points to owner, so owner has to outlive the picker. The picker works on
    // these rows; nothing is written to MCDEF here.
    EditorListBinding b{0, kSlotOutputs, {1, 2, 0, 0}, 0, 0, 0, &owner};
    std::vector<std::string> shown, custom;
    std::vector<int> selectedAtStart;
    // The start values are the opposite of what is expected, so the checks fail if the handler
    // never runs.
    bool singleStyle = true, defaultChecked = false;
    std::string title;
    zrm::driver::OnDialog picker(IDD_SELECTIOPARM, [&](const OpenedDialog& d) {
        char text[120] = {};
        GetWindowText(d.dialog, text, sizeof text);
        title = text;
        HWND box = GetDlgItem(d.dialog, IDC_IO_LIST);
        singleStyle = !(GetWindowLongPtr(box, GWL_STYLE) & LBS_EXTENDEDSEL);
        defaultChecked = IsDlgButtonChecked(d.dialog, IDC_IO_DEFAULT) == BST_CHECKED;
        shown = Lines(box);
        for (int i = 0; i < static_cast<int>(shown.size()); ++i)
            if (SendMessage(box, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) selectedAtStart.push_back(i);
        // In an extended list LB_SETSEL adds to the selection, so the automatic entry at index 0
        // stays selected.
        SendMessage(box, LB_SETSEL, TRUE, 1);  // 003 Room temp
        zrm::driver::click(d.dialog, IDC_IO_CUSTOM);
        custom = Lines(box);
        const int withError = static_cast<int>(shown.size()) - 1;  // 005 without description
        SendMessage(box, LB_SETSEL, TRUE, withError);
        // This OK is refused because a line with an error is selected. The dialog stays open, the
        // line is taken out and the second OK is accepted.
        zrm::driver::click(d.dialog, IDOK);
        SendMessage(box, LB_SETSEL, FALSE, withError);
        zrm::driver::click(d.dialog, IDOK);
    });
    EXPECT_EQ(RunSelectIoParm(nullptr, "Outputs", "012:125", 1, b), IDOK);
    EXPECT_EQ(title, "Select Outputs - ZRC On");
    EXPECT_FALSE(singleStyle);
    EXPECT_TRUE(defaultChecked);
    ASSERT_GE(shown.size(), 5u);
    EXPECT_EQ(shown[0], "\t003\tCabinet 3\t--Automatic--\t\tTYPE-B");
    EXPECT_EQ(shown[1], "\t003\tCabinet 3\tRoom temp\t\tTYPE-B");
    // The automatic row for node 3 in owner is found again among the candidates and is selected
    // when the picker opens.
    EXPECT_EQ(selectedAtStart, std::vector<int>{0});
    EXPECT_EQ(custom[1], "\t003\tCabinet 3\tShop air\t\tTYPE-B");
    // The switch to custom texts is stored in TESK.INI and not just kept by this dialog.
    EXPECT_EQ(GetPrivateProfileInt("ZRCCtrl", "TxtMode", 0, TeskIniFile()), 1);
    EXPECT_EQ(boxes_, std::vector<std::string>{"Parameter references with errors are selected."});
    ASSERT_EQ(owner.rows.size(), 2u);
    EXPECT_TRUE(owner.modified);
    // The two choices are spread by kind: the automatic one returns to slot 1 and the parameter
    // goes to slot 2.
    EXPECT_EQ(owner.rows[0].bySlotNo, 1);
    EXPECT_EQ(owner.rows[0].byContent[0], 255);
    const McfRow& par = owner.rows[1];
    EXPECT_EQ(par.bySlotNo, 2);
    EXPECT_EQ(par.byIORef, 3);
    EXPECT_EQ(std::vector<int>(par.byContent, par.byContent + 4), (std::vector<int>{3, 1, 7, 248}));
    uint16_t check = 0;
    // Copied with memcpy, because the checksum lies in a byte array that need not be aligned for a
    // 16-bit read.
    std::memcpy(&check, par.byContent + 4, 2);
    EXPECT_EQ(check, McfIdChecksum(32, "TYPE-B"));
}

// A slot of one parameter: a single-selection list; a controller without a
// definition is defined first, then its parameter is offered and chosen.
TEST_F(PlantfuncIoList, PickerDefinesAMissingParameterBeforeTheChoice) {
    McfRefList owner;
    // A single slot in the binding makes the list box single-selection, where the two slots of the
    // test before gave an extended one.
    EditorListBinding b{0, kSlotInputs, {1, 0, 0, 0}, 0, 0, 0, &owner};
    int seen = 0;
    zrm::driver::OnDialog controllers(IDD_PARAMNOTDEFINED, [&](const OpenedDialog& d) {
        // The handler takes turns: odd openings choose the first controller and go on with 38,
        // even ones press 39.
        if (++seen % 2 == 0) {
            zrm::driver::click(d.dialog, 39);
            return;
        }
        zrm::driver::choose(GetDlgItem(d.dialog, 33), 0);
        zrm::driver::click(d.dialog, 38);
    });
    zrm::driver::OnDialog type(IDD_SELECTPARDEFTYPE, [&](const OpenedDialog& d) { zrm::driver::click(d.dialog, 38); });
    zrm::driver::OnDialog define(IDD_DEFINEPARAMETERS, [&](const OpenedDialog& d) {
        // The parameter is found by its text and not by a fixed index, so the order of the list
        // does not matter.
        const std::vector<std::string> params = Lines(GetDlgItem(d.dialog, 42));
        for (int i = 0; i < static_cast<int>(params.size()); ++i)
            if (params[i].find("Room temp") != std::string::npos) zrm::driver::choose(GetDlgItem(d.dialog, 42), i);
        zrm::driver::click(d.dialog, 44);
        zrm::driver::click(d.dialog, 47);  // custom texts from here on
        zrm::driver::click(d.dialog, 38);
    });
    bool singleStyle = false, customAfter = false;
    std::vector<std::string> before, after;
    zrm::driver::OnDialog picker(IDD_SELECTIOPARM, [&](const OpenedDialog& d) {
        HWND box = GetDlgItem(d.dialog, IDC_IO_LIST);
        singleStyle = !(GetWindowLongPtr(box, GWL_STYLE) & LBS_EXTENDEDSEL);
        before = Lines(box);
        const bool selectOff = !IsWindowEnabled(GetDlgItem(d.dialog, IDOK));
        EXPECT_TRUE(selectOff);               // nothing chosen yet
        zrm::driver::choose(box, 0);          // 003 not defined
        // The chosen line is not defined, so OK does not close the picker: it runs the definition
        // pages within this click and fills the list anew, which is why the lines are read again.
        zrm::driver::click(d.dialog, IDOK);    // the definition pages first
        after = Lines(box);
        customAfter = IsDlgButtonChecked(d.dialog, IDC_IO_CUSTOM) == BST_CHECKED;
        // Searched by the custom text, because the pages switched the text mode; "Room temp" would
        // no longer be found.
        for (int i = 0; i < static_cast<int>(after.size()); ++i)
            if (after[i].find("003\tCabinet 3\tShop air") != std::string::npos) zrm::driver::choose(box, i);
        zrm::driver::click(d.dialog, IDOK);
    });
    EXPECT_EQ(RunSelectIoParm(nullptr, "Inputs", "012:125", 6, b), IDOK);
    EXPECT_TRUE(singleStyle);
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before[0], "-\t003\tCabinet 3\t\tNot defined\tTYPE-B");
    EXPECT_TRUE(customAfter);  // the mode the pages chose
    EXPECT_NE(std::find(after.begin(), after.end(), "\t003\tCabinet 3\tShop air\t\tTYPE-B"), after.end());
    ASSERT_EQ(owner.rows.size(), 1u);
    // With one slot bound the parameter goes into slot 1, not into slot 2 as in the list with
    // both.
    EXPECT_EQ(owner.rows[0].bySlotNo, 1);
    EXPECT_EQ(std::vector<int>(owner.rows[0].byContent, owner.rows[0].byContent + 4),
              (std::vector<int>{3, 1, 7, 248}));
}

// The editors reach the picker through their picker buttons.
TEST_F(PlantfuncIoList, AnEditorsPickerButtonOpensThePicker) {
    // Takes the place of the fixture's handler for this test. The low four bits of the type are
    // the kind of buttons: a plain message gets OK, a question gets No.
    zrm::ScopedMessageBoxHandler answers([this](const zrm::MessageBoxRequest& r) {
        boxes_.push_back(r.text);
        return (r.type & 0xF) == MB_OK ? IDOK : IDNO;
    });
    std::vector<std::string> candidates, shown;
    zrm::driver::OnDialog picker(IDD_SELECTIOPARM, [&](const OpenedDialog& d) {
        HWND box = GetDlgItem(d.dialog, IDC_IO_LIST);
        candidates = Lines(box);
        // Nothing is defined, but 003 has version 2 and is offered as automatic, so the first line
        // can be taken without the definition pages.
        zrm::driver::choose(box, 0);
        zrm::driver::click(d.dialog, IDOK);
    });
    zrm::driver::OnDialog editor(IDD_ZRCON, [&](const OpenedDialog& d) {
        // The picker runs inside this click, so the editor's list already holds the choice when it
        // is read next.
        zrm::driver::click(d.dialog, 16);  // ">> Input.."
        shown = Lines(GetDlgItem(d.dialog, 22));
        zrm::driver::click(d.dialog, IDCANCEL);  // not saved
    });
    McfEditContext c{};
    std::strcpy(c.gateway, "012:125");
    c.type = 1;
    c.number = 1;
    EXPECT_EQ(RunFunctionEditor(nullptr, c), IDCANCEL);
    ASSERT_FALSE(candidates.empty());
    EXPECT_EQ(candidates[0], "\t003\tCabinet 3\t--Automatic--\t\tTYPE-B");
    EXPECT_EQ(shown, std::vector<std::string>{"\t003\t1"});
}

// Automatically inserted references: Yes to "check again" keeps the picker
// open; No takes them and clears their marks.
TEST_F(PlantfuncIoList, PickerAsksAboutAutomaticallyInsertedReferences) {
    Define("255:255", 5, 7);
    McfRefList owner;
    McfRow inserted = Param(2, 3, 7, 0x10);
    // Param builds an input row; the picker is opened for outputs, so the slot type has to be
    // changed before the row is added.
    inserted.bySlotType = kSlotOutputs;
    owner.rows.push_back(inserted);
    EditorListBinding b{0, kSlotOutputs, {1, 2, 0, 0}, 0, 0, 0, &owner};
    std::vector<int> answers{IDYES, IDNO};
    zrm::ScopedMessageBoxHandler answer([&](const zrm::MessageBoxRequest& r) {
        boxes_.push_back(r.text);
        // Only questions use up an answer: the first gets Yes, the second No. Plain messages, and
        // anything after the answers run out, get OK.
        if ((r.type & 0xF) == MB_OK || answers.empty()) return IDOK;
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    });
    bool openAfterYes = false;
    std::string line;
    zrm::driver::OnDialog picker(IDD_SELECTIOPARM, [&](const OpenedDialog& d) {
        line = Lines(GetDlgItem(d.dialog, IDC_IO_LIST))[0];  // the slot's entry, selected
        zrm::driver::click(d.dialog, IDOK);
        // Yes must leave the window open after exactly one question. The next OK asks again and is
        // answered with No.
        openAfterYes = IsWindow(d.dialog) && boxes_.size() == 1;
        zrm::driver::click(d.dialog, IDOK);
    });
    EXPECT_EQ(RunSelectIoParm(nullptr, "Outputs", "012:125", 1, b), IDOK);
    EXPECT_EQ(line, "-\t003\tCabinet 3\tRoom temp\tParameter needs approval.\tTYPE-B");
    EXPECT_TRUE(openAfterYes);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0], "Some of the selected ZRC  references are automatically inserted.\n"
                         "Would you like to check these parameters again ?");
    ASSERT_EQ(owner.rows.size(), 1u);
    // Taking the reference clears its 0x10 mark, so the stored value goes from 16 to 0 while the
    // slot stays 2.
    EXPECT_EQ(owner.rows[0].wValue, 0);
    EXPECT_EQ(owner.rows[0].bySlotNo, 2);
}

}  // namespace
