// The suction-pressure optimiser on MCDEF, NETCNF, ZRCDES and ZrcType.ini:
// the multi-parameter list's network scan and selection limits, the
// evaporator rows, the editor driven as a user would, and its log lines.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstring>
#include <fstream>
#include <memory>

#include "FunctionReport.h"
#include "McfEditor.h"
#include "MultiParamList.h"
#include "NETCNF.h"
#include "Optimiser.h"
#include "PlantfuncTest.h"
#include "ZR32.h"
#include "ZRCDES.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/msgbox.h"
#include "zrtest/db_fixture.h"
#include "zrtest/program_harness.h"

namespace {

using namespace plantfunctest;
using zrm::driver::OpenedDialog;

// Fixture for every test here: each starts from four emptied tables, two freshly written ini files
// and the same small network behind gateway 012:125. Tests add only the MCDEF rows they need.
// Message boxes raised by the code under test are collected in boxes_ instead of waiting for a
// user.
class PlantfuncOptimiser : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        for (const char* t : {"NETCNF", "ZRCDES", "MCDEF", "EVENTLOG"})
            ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t)) << db().error();
        std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=0\r\n";
        // Each reference is block type, block number, parameter number, so Input1B=3,2,7 is
        // parameter 7 of block 2. EVAP has inputs only and two loop letters, COMP has inputs and
        // outputs, and BARE has no LoopId, which is what later produces the "?" entry. The default
        // delay is in minutes: 15 here becomes 900 in the stored rows.
        std::ofstream(program_file("ZrcType.ini"))
            << "[EVAP Funct 8]\r\nInput1A=3,1,7\r\nInput2A=3,1,8\r\nInput1B=3,2,7\r\nInput2B=3,2,8\r\nLoopId=AB\r\n"
            << "[COMP Funct 8]\r\nInput1A=3,1,7\r\nOutput1A=3,1,9\r\nOutput2A=4,1,2\r\nLoopId=A\r\n"
            << "[BARE Funct 8]\r\nInput1A=3,1,7\r\n"
            << "[P0Optimizer]\r\nDefaultDefrostDelay=15\r\n";
        ASSERT_EQ(zrtest::StartStructureServer(), 0);
        for (const char* t : {"NETCNF", "ZRCDES", "MCDEF", "EVENTLOG"}) ASSERT_LE(DbOpenC(t, 0), 0) << t;
        // The low four bits of the type hold the button set. A plain OK box gets IDOK and any
        // other box gets IDNO, so a question is always declined.
        handler_ = std::make_unique<zrm::ScopedMessageBoxHandler>([this](const zrm::MessageBoxRequest& r) {
            boxes_.push_back(r.text);
            return (r.type & 0xF) == MB_OK ? IDOK : IDNO;
        });
        LinkPlantfuncResources();
        // 62 evaporator controllers of two loops each, a compressor, a type without loop letters.
        for (int n = 1; n <= 62; ++n) Unit(n, "EVAP");
        Unit(100, "COMP");
        Unit(101, "BARE");
        // The gateway is the one unit with type 33; its address, 012:125, is what the scans, loads
        // and editor contexts below pass.
        Unit(125, "GW", 33);
        // The first number is the block and the second the parameter. All units share DES-A, so
        // one set of texts names the parameters of all 65 nodes.
        for (const auto& [b, p, text] : {std::tuple{1, 7, "Reg cond"}, {1, 8, "Air"}, {2, 7, "Reg cond B"},
                                        {2, 8, "Air B"}, {1, 9, "dP0"}})
            Describe(static_cast<int16_t>(b), static_cast<int16_t>(p), text);
    }
    // The handler's lambda holds this fixture's pointer and writes to boxes_, so it is dropped
    // first. The tables are closed before the server is shut down, and the base class cleans up
    // last.
    void TearDown() override {
        handler_.reset();
        DbCloseAllC();
        ZRServerUnInitC();
        SchemaTest::TearDown();
    }
    // Inserts one NETCNF row. The address buffer holds exactly seven characters and the
    // terminator, as in "012:125", so node must stay within three digits. A failed ASSERT in a
    // helper like this one leaves only the helper, while the test body goes on.
    static void Unit(int node, const char* zrc, int16_t type = 32) {
        NETCNF n{};
        char address[8];
        std::snprintf(address, sizeof address, "012:%03d", node);
        Put(n.szSysAdr, address);
        Put(n.szIdCode, std::string("Unit ") + std::to_string(node));
        Put(n.szZRCId, zrc);
        Put(n.szDesId, "DES-A");
        n.iUSType = type;
        Put(n.DomainAdr, "00");
        Put(n.SubNetAdr, "000");
        ASSERT_EQ(DbInsertC("NETCNF", 0, &n, sizeof n), 0);
    }
    // Names one parameter of a type 3 block. The parameter type 249 is the same value that the
    // stored output rows carry in their fourth content byte (0xF9).
    static void Describe(int16_t block, int16_t par, const char* text) {
        ZRCDES r{};
        Put(r.szDesId, "DES-A");
        r.iGrp = 1;
        r.iBlockType = 3, r.iBlockNo = block, r.iParNo = par;
        r.byParType = 249;
        Put(r.szParText, text);
        ASSERT_EQ(DbInsertC("ZRCDES", 0, &r, sizeof r), 0);
    }
    // Builds an entry as a scan of an EVAP unit would describe it: loop A uses block 1 and any
    // other letter block 2, matching Input1A to Input2B in ZrcType.ini. The delay is in seconds,
    // so 1200 is shown as 20 minutes.
    static EXTRALISTBOXDATA Evaporator(int node, char letter, uint16_t delay) {
        EXTRALISTBOXDATA e{};
        e.node = static_cast<uint8_t>(node);
        e.letter = letter;
        Put(e.zrcId, "EVAP");
        Put(e.desId, "DES-A");
        e.inputs[0] = {3, static_cast<uint8_t>(letter == 'A' ? 1 : 2), 7, 249, {}, {}};
        e.inputs[1] = {3, static_cast<uint8_t>(letter == 'A' ? 1 : 2), 8, 249, {}, {}};
        e.defrostDelay = delay;
        return e;
    }
    // Function 4: evaporators 1 (loop A, 20 min) and 2 (loop B, 10 min), compressor 100.
    void StoreOptimiser() {
        // Stores the header and the loops, but no general settings row (settings slot 1). Tests
        // that need offset, filter or section values insert that row themselves.
        Header(4, 8, "Po");
        CEvaporatorList evaporators;
        evaporators.AddMultiParmEntry(Evaporator(1, 'A', 1200), 0, 0);
        evaporators.AddMultiParmEntry(Evaporator(2, 'B', 600), 0, 0);
        ASSERT_EQ(evaporators.SaveToMcdef(8, 4, 1), 1);
        // The second save writes the settings rows with loop and delay; the first one covers the
        // inputs.
        ASSERT_EQ(evaporators.SaveToMcdef(8, 4, 4), 1);
        CCompList comp;
        comp.functionNumber = 4;
        // The compressor entry comes from a real scan, so the fixture's COMP unit and its ini
        // section must be in place. The function number has to be set first, because a list
        // without one finds nothing.
        comp.ScanNetwork("012:125", nullptr);
        ASSERT_EQ(comp.Count(), 1);
        ASSERT_EQ(comp.SaveToMcdef(8, 4, 1), 1);
        ASSERT_EQ(comp.SaveToMcdef(8, 4, 2), 1);
    }
    // Collects the rows of one slot in key order. It starts at reference 0 with greater-or-equal,
    // so the first existing row is found whatever its reference is, and stops when the key leaves
    // the slot. An empty slot gives an empty vector, since the row found then belongs to another
    // key.
    std::vector<McfRow> Rows(uint8_t number, uint8_t slotType, uint8_t slot) {
        std::vector<McfRow> out;
        McfRow r{};
        short st = ReadMcfRow(number, slotType, slot, 0, r, DbOpGetGreaterOrEqual);
        while (st == 0 && r.byMCFNo == number && r.bySlotType == slotType && r.bySlotNo == slot) {
            out.push_back(r);
            st = DbRelGetC("MCDEF", 0, &r, sizeof r, DbOpGetNext, 0);
        }
        return out;
    }

    std::vector<std::string> boxes_;
    std::unique_ptr<zrm::ScopedMessageBoxHandler> handler_;
};

TEST_F(PlantfuncOptimiser, ParameterReferencesAndUnitTypesComeFromTheTypeFile) {
    struct Case {
        const char* text;
        // Exactly three numbers are accepted: two or four fields, letters and an empty string all
        // fail. The outputs are compared only after success.
        bool ok;
        int type, block, par;
    } cases[] = {{"2,17,5", true, 2, 17, 5}, {"", false, 0, 0, 0}, {"2,17", false, 0, 0, 0},
                 {"a,b,c", false, 0, 0, 0}, {"1,2,17,5", false, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint8_t t = 0, b = 0, p = 0;
        ASSERT_EQ(ParseParamRef(c.text, t, b, p), c.ok);
        if (c.ok) {
            EXPECT_EQ(std::tuple(int(t), int(b), int(p)), std::tuple(c.type, c.block, c.par));
        }
    }
    // The second argument selects the role: 1 asks for an evaporator, 2 for a compressor. COMP
    // also has an Input1A, yet it is no evaporator because it has outputs. An unknown type or role
    // gives -1, which differs from the 0 of a known type in the wrong role.
    EXPECT_EQ(ClassifyUnitType("EVAP", 1), 1);
    EXPECT_EQ(ClassifyUnitType("EVAP", 2), 0);
    EXPECT_EQ(ClassifyUnitType("COMP", 2), 1);
    EXPECT_EQ(ClassifyUnitType("COMP", 1), 0);
    EXPECT_EQ(ClassifyUnitType("NONE", 1), -1);
    EXPECT_EQ(ClassifyUnitType("EVAP", 3), -1);
    // The result is an index into LoopId: B is at position 1 of "AB".
    EXPECT_EQ(FindLoopLetter(Evaporator(1, 'B', 0)), 1);
    EXPECT_EQ(DefaultDefrostDelayMinutes(), 15);
}

TEST_F(PlantfuncOptimiser, TheScanListsFreeLoopsAndTheSelectionIsLimited) {
    Header(2, 8, "Other");
    // Function 2 already holds loop B of node 1, so a scan for function 1 must leave that loop out
    // while still offering loop A of the same node.
    McfRow used = RefRow(2, kSlotSettings, 2, 1);
    const LoadEntry taken{0, 1, 1, 600};  // node 1, loop B
    PutRowEntries(used, &taken, 1);
    ASSERT_EQ(DbInsertC("MCDEF", 0, &used, sizeof used), 0);

    CEvaporatorList list;
    list.ScanNetwork("012:125", nullptr);
    EXPECT_EQ(list.Count(), 0);  // no function number yet
    list.functionNumber = 1;
    CEvaporatorList previous;
    // 300 seconds differs from the 900 of the default, so the check below can tell a carried-over
    // delay from a newly filled one.
    previous.AddMultiParmEntry(Evaporator(2, 'B', 300), 0, 0);
    list.ScanNetwork("012:125", &previous);
    // 62 x AB, less node 1 B (another optimiser's), and one "?" entry of the type without letters.
    ASSERT_EQ(list.Count(), 124);
    // Looks an entry up by node and letter, because list positions shift when a used loop is left
    // out. It gives -1 when the loop is not listed.
    auto find = [&](int node, char letter) {
        for (int i = 0; i < list.Count(); ++i)
            if (list.items[i].data.node == node && list.items[i].data.letter == letter) return i;
        return -1;
    };
    EXPECT_EQ(find(1, 'B'), -1);
    const int a2 = find(2, 'A'), b2 = find(2, 'B');
    ASSERT_GE(a2, 0);
    ASSERT_GE(b2, 0);
    EXPECT_EQ(list.CellText(a2, kColNode), "002");
    EXPECT_EQ(list.CellText(a2, kColInput1), "Reg cond");
    EXPECT_EQ(list.CellText(b2, kColInput2), "Air B");
    // This loop was not in the previous list, so it gets the default of the ini file, shown in
    // minutes.
    EXPECT_EQ(list.CellText(a2, kColDefrostDelay), "15");
    // The previous list's entry comes back selected with its delay.
    EXPECT_TRUE(list.items[b2].selected);
    // The unary plus makes a temporary int, so the macro does not bind a reference to the
    // structure member itself.
    EXPECT_EQ(+list.items[b2].data.defrostDelay, 300);
    // One loop per controller: the other loop of node 2 is refused.
    EXPECT_FALSE(list.SelectItem(a2, true));
    // Deselecting succeeds and frees node 2, so that its loop A can be taken in the loop below.
    EXPECT_TRUE(list.SelectItem(b2, false));
    const EXTRALISTBOXDATA& bare = list.items.back().data;
    EXPECT_EQ(bare.node, 101);
    EXPECT_EQ(bare.letter, '?');
    // An entry without a loop letter is listed but cannot be selected.
    EXPECT_FALSE(list.SelectItem(list.Count() - 1, true));

    // Nothing is selected at this point. n counts the loops tried before this one, so nodes 1 to
    // 60 (n = 0 to 59) are accepted and node 61 (n = 60) is refused by the limit of 60.
    for (int node = 1, n = 0; node <= 61; ++node, ++n) EXPECT_EQ(list.SelectItem(find(node, 'A'), true), n < 60) << node;
    EXPECT_EQ(list.selectedCount, 60);
    // Drops what is not selected, so the list handed to the editor holds just the 60 chosen loops.
    list.KeepSelection();
    CEvaporatorList editor;
    // The entries are copied, but they do not count as selected in the receiving list:
    // selectedCount stays 0 although 60 entries arrived.
    EXPECT_EQ(editor.RestoreSelection(list, false), 60);
    EXPECT_EQ(editor.restored, 1);
    EXPECT_EQ(editor.selectedCount, 0);

    CCompList comp;
    comp.functionNumber = 1;
    comp.ScanNetwork("012:125", nullptr);
    ASSERT_EQ(comp.Count(), 1);
    EXPECT_EQ(comp.CellText(0, kColNode), "100");
    // The text comes from Output1A=3,1,9, which the fixture describes as "dP0".
    EXPECT_EQ(comp.CellText(0, kColOutput), "dP0");
}

TEST_F(PlantfuncOptimiser, EvaporatorsAreStoredTwentyToARowAndReadBack) {
    struct Case {
        int evaporators;
        // 60 fills three rows exactly, 21 spills one entry into a second row, and 61 is over the
        // limit. The order matters: the check after the loop uses what the 61 case leaves in the
        // table.
        std::vector<int> rows;  // entries per row; empty = refused
    } cases[] = {{60, {20, 20, 20}}, {21, {20, 1}}, {61, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.evaporators);
        ASSERT_TRUE(db().exec("DELETE FROM MCDEF"));
        CEvaporatorList list;
        for (int i = 0; i < c.evaporators; ++i)
            list.AddMultiParmEntry(Evaporator(i + 1, i % 2 ? 'B' : 'A', static_cast<uint16_t>(60 * (i + 1))), 0, 0);
        ASSERT_EQ(list.SaveToMcdef(8, 1, 1), 1);
        // Too many evaporators are refused by this save, not by the one before it, and no settings
        // row may be left behind.
        ASSERT_EQ(list.SaveToMcdef(8, 1, 4), c.rows.empty() ? 0 : 1);
        const std::vector<McfRow> rows = Rows(1, kSlotSettings, 2);
        // The sizes must match before the loop below indexes c.rows with the row number.
        ASSERT_EQ(rows.size(), c.rows.size());
        for (size_t r = 0; r < rows.size(); ++r) {
            // Row references count from 1, and the first content byte holds the number of entries
            // in the row.
            EXPECT_EQ(rows[r].byIORef, r + 1);
            EXPECT_EQ(rows[r].byContent[0], c.rows[r]);
        }
        if (c.rows.empty()) continue;
        CEvaporatorList back;
        ASSERT_EQ(back.LoadFromMcdef("012:125", 1, kSlotInputs), 1);
        ASSERT_EQ(back.Count(), c.evaporators);
        const EXTRALISTBOXDATA& last = back.items.back().data;
        // Letters alternate from A, so an odd count ends on A. With 21 entries the last is node
        // 21, loop A, with 60 x 21 = 1260 seconds.
        EXPECT_EQ(last.letter, c.evaporators % 2 ? 'A' : 'B');
        EXPECT_EQ(+last.defrostDelay, 60 * c.evaporators);
        EXPECT_EQ(back.CellText(0, kColIdCode), "Unit 1");
        EXPECT_EQ(back.CellText(0, kColInput1), "Reg cond");
    }
    // A list that cannot take every stored loop: text 212 and a failed load.
    CEvaporatorList small;
    // MCDEF still holds the input rows of the 61 case, whose first save went through, so a list
    // for 20 entries overflows while loading.
    small.capacity = 20;
    boxes_.clear();
    EXPECT_EQ(small.LoadFromMcdef("012:125", 1, kSlotInputs), 0);
    EXPECT_EQ(boxes_, (std::vector<std::string>{"List full. List is not complete."}));
    // A gateway row that claims more entries than a row holds is read as full.
    McfRow odd = RefRow(1, kSlotSettings, 2, 1);
    odd.byContent[0] = 200;
    EXPECT_EQ(RowEntries(odd).size(), 20u);
}

TEST_F(PlantfuncOptimiser, SettingsRowAndLogLines) {
    McfRow r = RefRow(1, kSlotSettings, 1, 0);
    OptimiserSettings s;
    s.period = 25, s.filter = 1200, s.kp = 0.5f, s.tn = 600.0f, s.alarmEnable = 1, s.alarmDelay = 90;
    s.commOption = 255;
    const float reported = 2.349f;
    // The measured offset is a float in content bytes 13 to 16. It is placed before
    // PutOptimiserSettings to show that writing the settings leaves it alone.
    std::memcpy(r.byContent + 13, &reported, 4);
    PutOptimiserSettings(r, s, 1);
    // The period is stored in seconds, low byte first: 25 x 60 = 1500 is 220 + 5 x 256.
    EXPECT_EQ(r.byContent[0] | (r.byContent[1] << 8), 1500);  // period x 60
    const OptimiserSettings back = OptimiserSettingsOfRow(r);
    EXPECT_EQ(back.period, 25);
    EXPECT_EQ(back.filter, 1200);
    EXPECT_FLOAT_EQ(back.actualOffset, 2.3f);  // one decimal, the reading kept
    EXPECT_EQ(back.compressorSection, 1);
    EXPECT_EQ(back.alarmDelay, 90);
    EXPECT_EQ(back.commOption, 255);

    OptimiserLogInput in;
    // The values before the change stay at their defaults, so only fields set in after differ: the
    // alarm delay goes from 240 to 300. The two flags each add one general line without values.
    in.nameAtStart = "Po", in.nameSaved = "Po 2";
    in.after.offsetDisable = 1;
    in.after.alarmDelay = 300;
    in.advancedChanged = in.delaysChanged = true;
    EXPECT_EQ(OptimiserLogLines(in),
              (std::vector<std::string>{"Name: Po -> Po 2", "Advanced Po optimizer parameters OFF -> ON",
                                        "Po optimizer alarm delay 240 -> 300",
                                        "Advanced Po optimizer parameters is/are changed",
                                        "Def. Delay is/are changed"}));
    // Equal names and untouched settings must give no lines at all.
    OptimiserLogInput same;
    same.nameAtStart = same.nameSaved = "Po";
    EXPECT_TRUE(OptimiserLogLines(same).empty());
}

TEST_F(PlantfuncOptimiser, ANewOptimiserWithSixtyEvaporatorsIsPickedCheckedAndSaved) {
    McfEditContext c{};
    std::strcpy(c.gateway, "012:125");
    c.type = 8;
    c.number = 4;
    // Makes a dialog handler that selects count loops in a picker. The count also chooses the list
    // control: more than one means the evaporator list 1146, otherwise the compressor list 1147.
    auto pick = [](int count) {
        return [count](const OpenedDialog& d) { PickLoops(d.dialog, count > 1 ? 1146 : 1147, count); };
    };
    std::string name, offsetBefore, offsetOn, offsetOff;
    // The starting values here are the opposite of what is expected, or impossible, so a handler
    // that never runs makes the test fail.
    bool history = true;
    int selectedInEditor = -1;
    // 61 loops are tried on purpose, one over the limit. The handlers must exist before
    // RunFunctionEditor, because the dialogs open inside that call.
    zrm::driver::OnDialog evap(IDD_OPTIMISER_EVAPORATORS, pick(61));
    zrm::driver::OnDialog comp(IDD_OPTIMISER_COMPRESSOR, pick(1));
    zrm::driver::OnDialog editor(IDD_OPTIMISER, [&](const OpenedDialog& d) {
        auto text = [&](int id) {
            char t[64] = {};
            GetDlgItemText(d.dialog, id, t, sizeof t);
            return std::string(t);
        };
        name = text(1129);
        history = IsWindowEnabled(GetDlgItem(d.dialog, 3));
        offsetBefore = text(1130);
        // Ticking the box that disables the offset shows "0", and clearing it again shows "10.0"
        // instead of the empty text a new optimiser starts with.
        zrm::driver::click(d.dialog, 1134);
        offsetOn = text(1130);
        zrm::driver::click(d.dialog, 1134);
        offsetOff = text(1130);
        zrm::driver::click(d.dialog, IDOK);  // no evaporators
        // Button 4 opens the evaporator picker and button 5 the compressor picker. OK is pressed
        // before each, so the two missing-selection messages appear in a fixed order.
        zrm::driver::click(d.dialog, 4);
        selectedInEditor = ListView_GetItemCount(GetDlgItem(d.dialog, 1146));
        zrm::driver::click(d.dialog, IDOK);  // no compressor
        zrm::driver::click(d.dialog, 5);
        zrm::driver::click(d.dialog, IDOK);
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    const int result = RunFunctionEditor(nullptr, c);
    EXPECT_EQ(name, "Po Optimizer");
    // History is unavailable because function 4 has not been stored yet.
    EXPECT_FALSE(history);
    EXPECT_EQ(offsetBefore, "");
    EXPECT_EQ(offsetOn, "0");
    EXPECT_EQ(offsetOff, "10.0");
    ASSERT_GE(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0], "No Input controllers selected");
    EXPECT_EQ(boxes_[1], "No Output controllers selected");
    EXPECT_EQ(selectedInEditor, 60);  // the 61st selection was refused in the picker
    // Saved, then not sent (nobody signed on): the editor stayed open and Cancel gives -1.
    EXPECT_EQ(result, kEditorRefused);
    McfRow h{};
    ASSERT_EQ(ReadMcfRow(4, 0, 0, 0, h, DbOpGetEqual), 0);
    EXPECT_EQ(HeaderType(h), 8);
    EXPECT_EQ(HeaderName(h), "Po Optimizer");
    EXPECT_EQ(Rows(4, kSlotInputs, 1).size(), 60u);
    EXPECT_EQ(Rows(4, kSlotInputs, 2).size(), 1u);
    const std::vector<McfRow> evapRows = Rows(4, kSlotSettings, 2);
    ASSERT_EQ(evapRows.size(), 3u);
    for (const McfRow& r : evapRows) EXPECT_EQ(r.byContent[0], 20);
    // Positions count from 0 and run on across rows: the last entry of the third row is 2 x 20 +
    // 19 = 59.
    EXPECT_EQ(RowEntries(evapRows[2]).back().position, 59);
    EXPECT_EQ(+RowEntries(evapRows[0])[0].value, 15 * 60);
    const std::vector<McfRow> out1 = Rows(4, kSlotOutputs, 1), out2 = Rows(4, kSlotOutputs, 2);
    ASSERT_EQ(out1.size(), 1u);
    ASSERT_EQ(out2.size(), 1u);
    // An output row uses the controller's node as its reference, and Output1A and Output2A go to
    // slots 1 and 2.
    EXPECT_EQ(out1[0].byIORef, 100);
    EXPECT_EQ(std::vector<uint8_t>(out1[0].byContent, out1[0].byContent + 4), (std::vector<uint8_t>{3, 1, 9, 249}));
    // The fixture has no ZRCDES row for 4,1,2, yet the parameter type is still stored as 0xF9.
    EXPECT_EQ(std::vector<uint8_t>(out2[0].byContent, out2[0].byContent + 4), (std::vector<uint8_t>{4, 1, 2, 0xF9}));
    uint16_t check = 0;
    // Content bytes 4 and 5 hold a checksum of the unit type and type name, copied out with memcpy
    // because the position need not be aligned for a uint16_t.
    std::memcpy(&check, out1[0].byContent + 4, 2);
    EXPECT_EQ(check, McfIdChecksum(32, "COMP"));
    McfRow s{};
    ASSERT_EQ(ReadMcfRow(4, kSlotSettings, 1, 0, s, DbOpGetEqual), 0);
    // The Advanced dialog was never opened, so these are the defaults.
    EXPECT_EQ(OptimiserSettingsOfRow(s).period, 20);
    EXPECT_EQ(OptimiserSettingsOfRow(s).filter, 900);
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM EVENTLOG")[0][0], "0");
}

TEST_F(PlantfuncOptimiser, TheReportPrintsSettingsAndTwoLinesALoop) {
    StoreOptimiser();
    McfRow settings = RefRow(4, kSlotSettings, 1, 0);
    OptimiserSettings v;
    v.offsetDisable = 1, v.alarmEnable = 1, v.commOption = 1;
    PutOptimiserSettings(settings, v, 0);
    const float offset = 1.5f;
    // Written straight into the row, since the settings structure is not the way a measured offset
    // gets there.
    std::memcpy(settings.byContent + 13, &offset, 4);
    ASSERT_EQ(DbInsertC("MCDEF", 0, &settings, sizeof settings), 0);

    McfReport report;
    report.Build("012:125", "Gateway 12", {4});
    std::vector<std::string> text;
    for (const auto& l : report.lines) text.push_back(l.text);
    // Compares the start of a line only: leading blanks count, while anything after the wanted
    // text is ignored.
    auto has = [&](const std::string& want) {
        return std::any_of(text.begin(), text.end(), [&](const std::string& t) { return t.rfind(want, 0) == 0; });
    };
    EXPECT_TRUE(has("Actual offset: 1.5, Po Offset disable: [X]"));
    EXPECT_TRUE(has("Alarm enable: [X],  Alarm delay: 240,  Period: 20,  Filter: 900,  Kp: 1.0,  Tn: 900.0"));
    EXPECT_TRUE(has("Communication option Enable: [X]"));
    EXPECT_TRUE(has("Evaporator Controllers"));
    EXPECT_TRUE(has("    1A            Unit 1           EVAP"));
    // The stored 1200 seconds print as 20 minutes, followed by the texts of both inputs.
    EXPECT_TRUE(has("-------1    20              Reg cond        Air             "));
    EXPECT_TRUE(has("    2B            Unit 2"));
    EXPECT_TRUE(has("-------2    10              Reg cond B      Air B"));
    EXPECT_TRUE(has("  100A            Unit 100         COMP"));
    EXPECT_TRUE(has("           dP0             Reg cond        "));
}

TEST_F(PlantfuncOptimiser, AStoredOptimiserShowsItsValuesAndTakesDefrostDelaysAndAdvancedValues) {
    StoreOptimiser();
    McfRow settings = RefRow(4, kSlotSettings, 1, 0);
    OptimiserSettings v;
    v.commOption = 255;  // not offered by this gateway
    PutOptimiserSettings(settings, v, 0);
    const float offset = 2.349f;
    std::memcpy(settings.byContent + 13, &offset, 4);
    ASSERT_EQ(DbInsertC("MCDEF", 0, &settings, sizeof settings), 0);

    // Another optimiser uses compressor 100 loop A: this function's own use does not hide it.
    CCompList other;
    // Function 4 holds the only compressor, so a scan for function 5 finds none, while a scan for
    // function 4 still lists it.
    other.functionNumber = 5;
    other.ScanNetwork("012:125", nullptr);
    EXPECT_EQ(other.Count(), 0);
    CCompList own;
    own.functionNumber = 4;
    own.ScanNetwork("012:125", nullptr);
    EXPECT_EQ(own.Count(), 1);
    // The stored section (loop B) is what the editor shows, whatever the loop's inputs say.
    ASSERT_EQ(ReadMcfRow(4, kSlotSettings, 1, 0, settings, DbOpGetEqual), 0);
    // Byte 17 is the compressor section, directly after the float. Setting it to 1 makes it
    // disagree with the loop A that was stored, so the letter shown reveals which of the two the
    // editor uses.
    settings.byContent[17] = 1;
    ASSERT_EQ(DbUpdateC("MCDEF", 0, &settings, sizeof settings), 0);

    McfEditContext c{};
    std::strcpy(c.gateway, "012:125");
    c.type = 8;
    c.number = 4;
    std::string offsetShown, letter, delayShown, zeroBox;
    bool history = false, delayBefore = true, delayAfterClick = false, optionEnabled = true;
    zrm::driver::OnDialog delay(IDD_DEFROSTDELAY, [&](const OpenedDialog& d) {
        zrm::driver::set_field(d.dialog, 1129, "25");
        zrm::driver::click(d.dialog, IDOK);
    });
    zrm::driver::OnDialog advanced(IDD_OPTIMISER_ADVANCED, [&](const OpenedDialog& d) {
        optionEnabled = IsWindowEnabled(GetDlgItem(d.dialog, 1171));
        boxes_.clear();
        zrm::driver::set_field(d.dialog, 1132, "0");
        // The value is checked when the field loses focus, so the message for 0 appears here,
        // before OK. Clearing boxes_ first makes sure the text caught belongs to this step.
        zrm::driver::focus(GetDlgItem(d.dialog, 1131));
        if (!boxes_.empty()) zeroBox = boxes_.back();
        zrm::driver::set_field(d.dialog, 1132, "1200");
        zrm::driver::click(d.dialog, IDOK);
    });
    zrm::driver::OnDialog editor(IDD_OPTIMISER, [&](const OpenedDialog& d) {
        char t[64] = {};
        GetDlgItemText(d.dialog, 1130, t, sizeof t);
        offsetShown = t;
        history = IsWindowEnabled(GetDlgItem(d.dialog, 3));
        HWND comps = GetDlgItem(d.dialog, 1147), evaps = GetDlgItem(d.dialog, 1146);
        ListView_GetItemText(comps, 0, 1, t, sizeof t);
        letter = t;
        delayBefore = IsWindowEnabled(GetDlgItem(d.dialog, 6));
        // Item 1 is node 2, loop B. Button 6 becomes available only once an evaporator is
        // selected, and a double click opens the delay dialog directly.
        zrm::driver::click_item(evaps, 1);
        delayAfterClick = IsWindowEnabled(GetDlgItem(d.dialog, 6));
        zrm::driver::double_click_item(evaps, 1);
        ListView_GetItemText(evaps, 1, 4, t, sizeof t);
        delayShown = t;
        zrm::driver::click(d.dialog, 7);
        zrm::driver::click(d.dialog, IDOK);
        // Needed because OK saves but leaves the editor open when sending is refused; without it
        // the editor would not return.
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    EXPECT_EQ(RunFunctionEditor(nullptr, c), kEditorRefused);  // saved, not sent: nobody signed on
    EXPECT_EQ(offsetShown, "2.3");
    EXPECT_TRUE(history);
    EXPECT_EQ(letter, "B");  // the section byte of the settings row
    EXPECT_FALSE(delayBefore);
    EXPECT_TRUE(delayAfterClick);
    EXPECT_EQ(delayShown, "25");
    EXPECT_FALSE(optionEnabled);
    EXPECT_EQ(zeroBox, "Please fill in a value.");
    McfRow saved{};
    ASSERT_EQ(ReadMcfRow(4, kSlotSettings, 1, 0, saved, DbOpGetEqual), 0);
    const OptimiserSettings back = OptimiserSettingsOfRow(saved);
    EXPECT_EQ(back.filter, 1200);
    // A value of 255 survives the save even though the control for it is disabled.
    EXPECT_EQ(back.commOption, 255);
    EXPECT_FLOAT_EQ(back.actualOffset, 2.3f);  // the reading is left as the gateway wrote it
    const std::vector<LoadEntry> entries = RowEntries(Rows(4, kSlotSettings, 2).at(0));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(+entries[0].value, 1200);
    // The dialog takes minutes and the row stores seconds, 1500 here. The entry for node 1 keeps
    // its 1200, so only the edited loop changes.
    EXPECT_EQ(entries[1].value, 25 * 60);
    EXPECT_EQ(entries[1].section, 1);
}

TEST_F(PlantfuncOptimiser, ViewOnlyLocksTheEditorAndItsAdvancedSettings) {
    StoreOptimiser();
    McfEditContext c{};
    std::strcpy(c.gateway, "012:125");
    c.type = 8;
    c.number = 4;
    c.viewOnly = 1;
    std::vector<int> enabled;
    bool advancedOk = true;
    zrm::driver::OnDialog advanced(IDD_OPTIMISER_ADVANCED, [&](const OpenedDialog& d) {
        advancedOk = IsWindowEnabled(GetDlgItem(d.dialog, IDOK));
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    zrm::driver::OnDialog editor(IDD_OPTIMISER, [&](const OpenedDialog& d) {
        // The results follow the order of these ids: OK, the offset box, the name, both lists and
        // both pickers are locked, and the last two, 3 and 7, stay enabled.
        for (int id : {IDOK, 1134, 1129, 1146, 1147, 4, 5, 3, 7}) enabled.push_back(IsWindowEnabled(GetDlgItem(d.dialog, id)));
        zrm::driver::click(d.dialog, 7);
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    // Nothing was saved, so the plain cancel code comes back instead of kEditorRefused.
    EXPECT_EQ(RunFunctionEditor(nullptr, c), IDCANCEL);
    EXPECT_EQ(enabled, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 1, 1}));  // History and Advanced stay
    EXPECT_FALSE(advancedOk);
}

}  // namespace
