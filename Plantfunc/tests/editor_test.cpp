// The function editors in this process against the real field-bus
// dispatcher, with the first-generation line-driver stand-in playing the
// gateway 012:125: each editor opens on a function read from the gateway,
// saves a change, sends it and logs it; failed sends log nothing; the
// manual mode is written, sent and restored.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "DispatcherFixture.h"
#include "McfEditor.h"
#include "NETCNF.h"
#include "Optimiser.h"
#include "PeakShaving.h"
#include "PlantfuncTest.h"
#include "ZR32.h"
#include "ZRCDES.h"
#include "ZRPassword.h"
#include "ZRTBRUG.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/msgbox.h"

namespace {

using zrm::driver::OpenedDialog;
using namespace plantfunctest;
constexpr uint16_t kGatewayUnit = 12 * 128 + 125;

// For inputs and outputs the first three content bytes are 255, an automatic reference. A settings
// row starts with zero content.
McfRow Row(uint8_t number, uint8_t slotType, uint8_t slot, uint8_t ref) { return RefRow(number, slotType, slot, ref); }
// Replaces the automatic mark with a fixed parameter: block type 3, block number 1, parameter 7.
McfRow Param(uint8_t number, uint8_t slotType, uint8_t slot, uint8_t ref) {
    McfRow r = Row(number, slotType, slot, ref);
    r.byContent[0] = 3;
    r.byContent[1] = 1;
    r.byContent[2] = 7;
    return r;
}

// The picker as a user leaves it: the list of the button holds the rows given.
std::vector<McfRow> g_pick;
// Reads g_pick at the moment of the click, so a test must fill it just before it clicks a list's
// button. Otherwise the rows of the previous pick are used again.
void Pick(HWND, const std::string&, const char*, int, EditorListBinding& b) { b.list->Replace(g_pick); }

class PlantfuncEditors : public zrcdtest::DispatcherTest {
protected:
    // The order matters: old rows go first, then the tables are opened, since the unit and user
    // rows are inserted through the open tables. The dispatcher starts after that and is then
    // handed to the program.
    void SetUp() override {
        DispatcherTest::SetUp();
        // Left-over rows would upset the row counts and the exact event lists that the tests
        // compare.
        for (const char* t : {"NETCNF", "ZRCDES", "ZRTBRUG", "ZRTBRUG_iFktAutTb", "EVENTLOG", "MCDEF", "MCPARDEF"})
            ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t)) << db().error();
        WriteIni("TESK.INI", "[Systeminfo]\r\nZRServerMode=0\r\n[Install]\r\nZRADir=" + session().program_dir() + "/\r\n");
        for (const auto& [t, mode] : std::vector<std::pair<const char*, short>>{
                 {"NETCNF", -2}, {"ZRCDES", -2}, {"MCPARDEF", 0}, {"ZRTBRUG", -2}, {"EVENTLOG", 0}, {"MCDEF", 0}})
            ASSERT_LE(DbOpenC(t, mode), 0) << t;
        Answer(IDNO);
        LinkPlantfuncResources();
        // These are globals shared by the tests in this process, so they are set anew for each
        // one.
        g_Mode = kModeFull;
        g_PauseMs = 5;
        g_ReferencePicker = Pick;
        // A password remembered from an earlier test would let a send through without a prompt,
        // and the prompt counts would be wrong.
        ZRPasResetALLPass();
        // The editor's context holds only the address. The name "Gateway 12" seen in the event
        // texts is found through this row.
        NetUnit("012:125", 33, "Gateway 12");
        NetUnit("012:001", 32, "Cabinet 1");
        ZRTBRUG user{};
        Put(user.szBrugNavn, "Service");
        Put(user.szBrugInit, "SRV");
        user.iFktAutTb[kRightMasterControl] = 1;
        ASSERT_EQ(DbInsertC("ZRTBRUG", 0, &user, sizeof user), 0);
        // The unit number is the network times 128 plus the node: 12 * 128 + 125 = 1661, which
        // stands for 012:125.
        Start({"--unit", std::to_string(kGatewayUnit) + "=gateway:4.00:GATE01"});
        g_Dispatcher = dispatcher_;
    }
    // The handler and the picker go first because they belong to the test, then the tables are
    // closed before the dispatcher fixture is taken down.
    void TearDown() override {
        handler_.reset();
        g_ReferencePicker = nullptr;
        DbCloseAllC();
        DispatcherTest::TearDown();
    }
    // Message boxes are recorded; questions get `answer`.
    void Answer(int answer) {
        // The low four bits of the type are the button set. A box with only an OK button gets
        // IDOK, and any other gets the chosen answer, which is captured by value because the
        // handler outlives this call.
        handler_ = std::make_unique<zrm::ScopedMessageBoxHandler>([this, answer](const zrm::MessageBoxRequest& r) {
            boxes_.push_back(r.text);
            return (r.type & 0xF) == MB_OK ? IDOK : answer;
        });
    }
    // Takes a copy so that temporaries can be passed and their address handed on. A failed ASSERT
    // here ends this helper only, not the calling test.
    static void Insert(McfRow r) { ASSERT_EQ(DbInsertC("MCDEF", 0, &r, sizeof r), 0); }

    // Puts the functions into the stand-in's gateway as a download would,
    // then reads them back as the program does (MCDEF holds the upload).
    void SeedAndUpload(const std::vector<std::pair<uint8_t, uint8_t>>& functions) {
        // The telegrams are built from the rows in MCDEF, so the test must have inserted each
        // function under the same number and type before calling this.
        for (const auto& [number, type] : functions) PutIntoGateway(standin_, "012:125", number, type);
        Upload();
    }
    void Upload() {
        // With the table emptied first, anything found in it afterwards came from the gateway.
        ASSERT_TRUE(db().exec("DELETE FROM MCDEF"));
        ASSERT_EQ(RunUpload(nullptr, "012:125", "Gateway 12"), 0);
        // References the consistency check marks for want of descriptions do not matter here.
        ASSERT_TRUE(db().exec("UPDATE MCDEF SET wValue = 0 WHERE bySlotType IN (1, 2, 3)"));
        // Messages raised by the upload are dropped, so a later check for an empty list is about
        // the editor alone.
        boxes_.clear();
    }
    static McfDownloadInput Input(uint8_t number, uint8_t type) {
        McfDownloadInput in;
        std::strcpy(in.gateway, "012:125");
        in.number = number;
        GetMcfTypeCommandSet(type, in.slots);
        return in;
    }
    static McfEditContext Context(uint8_t number, uint8_t type) {
        McfEditContext c{};
        std::strcpy(c.gateway, "012:125");
        c.type = type;
        c.number = number;
        return c;
    }
    // The caller must keep the returned object for as long as prompts may appear, since the
    // handler ends with it.
    std::unique_ptr<zrm::driver::OnDialog> TypePasswords(const char* password) {
        return std::make_unique<zrm::driver::OnDialog>(1110, [this, password](const OpenedDialog& d) {
            // The dialog can be open before its entry field is shown, or go away without asking.
            // Waiting for either outcome avoids typing into a hidden field.
            auto shown = [&] { return IsWindowVisible(GetDlgItem(d.dialog, 100)) || !IsWindowVisible(d.dialog); };
            if (!zrtest::PumpUntil(shown, 5000) || !IsWindowVisible(d.dialog)) return;
            // Counts only the times a password was really typed, not each opening of the dialog.
            ++prompts_;
            zrm::driver::set_field(d.dialog, 100, password);
            zrm::driver::click(d.dialog, IDOK);
        });
    }
    std::string One(const std::string& sql) {
        auto r = db().rows(sql);
        return r.empty() || r[0].empty() ? std::string("<none>") : r[0][0];
    }
    // Rows with the same time stamp have no fixed order, so a test that expects two events from
    // one save has to sort them.
    std::vector<std::string> Events() {
        std::vector<std::string> out;
        for (const auto& r : db().rows("SELECT szEventTxt FROM EVENTLOG ORDER BY dtTidStemp")) out.push_back(r[0]);
        return out;
    }
    // The data bytes of a stored row as hex, from offset `at`, `n` bytes.
    std::string Bytes(int number, int slotType, int slot, int at, int n) {
        // SQL counts from 1, hence at + 1. Offset 1 with six bytes becomes SUBSTR(byContent, 2,
        // 6).
        return One("SELECT HEX(SUBSTR(byContent, " + std::to_string(at + 1) + ", " + std::to_string(n) +
                   ")) FROM MCDEF WHERE byMCFNo = " + std::to_string(number) + " AND bySlotType = " +
                   std::to_string(slotType) + " AND bySlotNo = " + std::to_string(slot));
    }
    std::string Text(HWND d, int id) {
        char t[200] = {};
        GetDlgItemText(d, id, t, sizeof t);
        return t;
    }

    std::vector<std::string> boxes_;
    int prompts_ = 0;
    std::unique_ptr<zrm::ScopedMessageBoxHandler> handler_;
};

TEST_F(PlantfuncEditors, ANewOnOffFunctionIsCheckedSavedSentAndLogged) {
    auto passwords = TypePasswords("GATE01");
    std::string name;
    bool manualEnabled = true;
    zrm::driver::OnDialog editor(IDD_ZRCON, [&](const OpenedDialog& d) {
        name = Text(d.dialog, IDC_ED_NAME);
        manualEnabled = IsWindowEnabled(GetDlgItem(d.dialog, IDC_ED_MANUAL));
        zrm::driver::click(d.dialog, IDOK);  // both lists empty
        // Filled before the click on 16, which makes the picker copy it into the input list. The
        // same order is needed for the outputs and button 18.
        g_pick = {Row(0, kSlotInputs, 1, 1)};
        zrm::driver::click(d.dialog, 16);
        zrm::driver::click(d.dialog, IDOK);  // the outputs still empty
        // One automatic reference and one fixed parameter, so both forms of reference make the
        // trip to the gateway.
        g_pick = {Row(0, kSlotOutputs, 1, 1), Param(0, kSlotOutputs, 2, 1)};
        zrm::driver::click(d.dialog, 18);
        zrm::driver::set_field(d.dialog, IDC_ED_NAME, "");
        zrm::driver::click(d.dialog, IDOK);
        zrm::driver::set_field(d.dialog, IDC_ED_NAME, "Pumps");
        // The fourth OK is the first to pass. The three before it account for the three messages,
        // and none of them sent anything, so one password is enough.
        zrm::driver::click(d.dialog, IDOK);
    });
    EXPECT_EQ(RunFunctionEditor(nullptr, Context(4, 1)), IDOK);
    EXPECT_EQ(name, "ZRC On");
    // A function that has not been stored yet has no manual state to switch, so the button is
    // disabled.
    EXPECT_FALSE(manualEnabled);
    EXPECT_EQ(boxes_, (std::vector<std::string>{"Please specify at least one ZRC or parameter reference.",
                                                "Please specify at least one ZRC or parameter reference.",
                                                "Please specify a function name."}));
    EXPECT_EQ(prompts_, 1);
    EXPECT_EQ(One("SELECT COUNT(*) FROM MCDEF WHERE byMCFNo = 4"), "5");  // header, manual row, three references
    // The manual row is created along with the function, as Auto with value 0.
    EXPECT_EQ(Bytes(4, kSlotSettings, 1, 0, 2), "0000");
    EXPECT_EQ(Events(), std::vector<std::string>{"012:125 Gateway 12\nPumps is created"});
    // The gateway holds it: read back, the function is there with its references.
    Upload();
    // Reads the uploaded header, because Upload deleted the one the editor had saved.
    McfRow h{};
    ASSERT_EQ(ReadMcfRow(4, 0, 0, 0, h, DbOpGetEqual), 0);
    EXPECT_EQ(HeaderName(h), "Pumps");
    EXPECT_EQ(HeaderType(h), 1);
    EXPECT_EQ(One("SELECT COUNT(*) FROM MCDEF WHERE byMCFNo = 4 AND bySlotType IN (1, 2)"), "3");
}

// Each editor on a function read from the gateway: one change, sent
// (whole or settings only) and logged; the gateway then holds it.
TEST_F(PlantfuncEditors, EachEditorChangesAnUploadedFunction) {
    Header(1, 1, "Cabinets on");
    Insert(Row(1, kSlotInputs, 1, 1));
    Insert(Row(1, kSlotOutputs, 1, 1));
    // Settings slot 1 is the manual-mode row, here Auto with value 0.
    Insert(Row(1, kSlotSettings, 1, 0));
    Header(2, 2, "Limits");
    Insert(Param(2, kSlotInputs, 1, 1));
    Insert(Row(2, kSlotOutputs, 1, 1));
    Insert(Row(2, kSlotSettings, 1, 0));
    // Input slot 2 holds the outdoor reference, kept apart from the inputs in slot 1.
    Insert(Param(2, kSlotInputs, 2, 1));
    McfRow limits = Row(2, kSlotSettings, 2, 0);
    limits.byContent[0] = 1;
    // Low bytes of three words: outdoor reference 25, start 25, stop 30. After the edit to 28 the
    // same six bytes read 1C00 1900 1E00.
    limits.byContent[1] = 25, limits.byContent[3] = 25, limits.byContent[5] = 30;
    Insert(limits);
    Header(3, 6, "Night");
    Insert(Row(3, kSlotOutputs, 1, 1));
    Insert(Param(3, kSlotInputs, 1, 1));
    Insert(Row(3, kSlotSettings, 1, 0));
    McfRow ext = Row(3, kSlotSettings, 2, 0);
    // Byte 0 is left at zero, so the external signal is off until the day/night case switches it
    // on.
    Insert(ext);
    Header(5, 7, "Defrost");
    Insert(Param(5, kSlotOutputs, 1, 1));
    Insert(Row(5, kSlotSettings, 1, 0));
    Insert(Row(5, kSlotSettings, 2, 0));
    McfRow times = Row(5, kSlotSettings, 3, 0);
    // FF marks the 24 start times as unused. The bytes from offset 48 on stay zero, and they hold
    // the schedule chosen for each of the seven weekdays.
    std::memset(times.byContent, 0xFF, 48);
    // 104 + 1 * 256 = 360 minutes after midnight.
    times.byContent[0] = 104, times.byContent[1] = 1;  // 06:00 in schedule 1
    Insert(times);
    // The types must match the headers above, since they decide which slots go into the telegrams.
    SeedAndUpload({{1, 1}, {2, 2}, {3, 6}, {5, 7}});
    // Stops here if a function did not come back, as the cases below need all four.
    ASSERT_EQ(One("SELECT COUNT(DISTINCT byMCFNo) FROM MCDEF"), "4");
    auto passwords = TypePasswords("GATE01");

    struct Case {
        const char* what;
        int dialog;
        uint8_t number, type;
        std::function<void(HWND)> change;
        std::string logged;
        // Called after a new upload, so it may query MCDEF directly.
        std::function<void()> held;  // what the gateway holds afterwards
    };
    const Case cases[] = {
        {"on/off: the name", IDD_ZRCON, 1, 1,
         [](HWND d) { zrm::driver::set_field(d, IDC_ED_NAME, "Cabinets day"); },
         "012:125 Gateway 12\nCabinets day\nName  Cabinets on -> Cabinets day",
         [&] {
             McfRow h{};
             ASSERT_EQ(ReadMcfRow(1, 0, 0, 0, h, DbOpGetEqual), 0);
             EXPECT_EQ(HeaderName(h), "Cabinets day");
         }},
        {"alarm limit: the outdoor reference only", IDD_ALARMLIMIT, 2, 2,
         [](HWND d) { zrm::driver::set_field(d, 24, "28"); },
         "012:125 Gateway 12\nLimits\nOutdoor reference temp.  25 -> 28",
         [&] { EXPECT_EQ(Bytes(2, kSlotSettings, 2, 1, 6), "1C0019001E00"); }},
        {"day/night: the external signal and the outputs", IDD_DAYNIGHT, 3, 6,
         [](HWND d) {
             // Switches the external signal on. The event text names only the outputs, so the flag
             // is checked in the stored byte instead.
             zrm::driver::click(d, 1134);
             // The picker replaces the list, so the one output stored before becomes two.
             g_pick = {Row(0, kSlotOutputs, 1, 1), Param(0, kSlotOutputs, 2, 1)};
             zrm::driver::click(d, 18);
         },
         "012:125 Gateway 12\nNight\nOutput: Day/Night signal is/are changed",
         [&] {
             EXPECT_EQ(Bytes(3, kSlotSettings, 2, 0, 1), "01");
             EXPECT_EQ(One("SELECT COUNT(*) FROM MCDEF WHERE byMCFNo = 3 AND bySlotType = 2"), "2");
         }},
        {"defrost: a weekday's schedule", IDD_DEFROST, 5, 7,
         [](HWND d) {
             // Lives only for this change and must exist before button 17 opens the schedule.
             zrm::driver::OnDialog schedule(IDD_DEFROSTSCHEDULE, [](const OpenedDialog& s) {
                 // Selecting entry 1 turns the first of the seven weekday bytes from 0 to 1, and
                 // the other six stay 0.
                 zrm::driver::choose(GetDlgItem(s.dialog, 1200), 1);
                 zrm::driver::click(s.dialog, IDOK);
             });
             zrm::driver::click(d, 17);
         },
         "012:125 Gateway 12\nDefrost\nSchedule: Defrost Functions is/are changed",
         [&] { EXPECT_EQ(Bytes(5, kSlotSettings, 3, 48, 7), "01000000000000"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case must find exactly its own event.
        ASSERT_TRUE(db().exec("DELETE FROM EVENTLOG"));
        zrm::driver::OnDialog editor(c.dialog, [&](const OpenedDialog& d) {
            c.change(d.dialog);
            zrm::driver::click(d.dialog, IDOK);
        });
        EXPECT_EQ(RunFunctionEditor(nullptr, Context(c.number, c.type)), IDOK);
        // An unexpected refusal would show up here as a message. The upload that follows clears
        // the list for the next case.
        EXPECT_EQ(boxes_, std::vector<std::string>{});
        EXPECT_EQ(Events(), std::vector<std::string>{c.logged});
        Upload();
        c.held();
    }
}

TEST_F(PlantfuncEditors, AFailedSendLogsNothingAndDoesNotCloseWithOk) {
    Header(1, 1, "Cabinets on");
    Insert(Row(1, kSlotInputs, 1, 1));
    Insert(Row(1, kSlotOutputs, 1, 1));
    Insert(Row(1, kSlotSettings, 1, 0));
    SeedAndUpload({{1, 1}});
    // After the cancelled password the editor stays open and needs a Cancel. After the gateway's
    // refusal it closes by itself, so the second run sets this to false.
    bool close = true;
    auto rename = [&](const OpenedDialog& d) {
        zrm::driver::set_field(d.dialog, IDC_ED_NAME, "Renamed");
        zrm::driver::click(d.dialog, IDOK);
        // Still open after a send that reached nothing: closing says so.
        if (close) zrm::driver::click(d.dialog, IDCANCEL);
    };
    {
        // A wrong gateway password, then Cancel in the prompt: nothing is sent.
        zrm::driver::OnDialog passwords(1110, [this](const OpenedDialog& d) {
            auto entry = [&] { return IsWindowVisible(GetDlgItem(d.dialog, 100)) != FALSE; };
            if (!zrtest::PumpUntil(entry, 5000)) return;
            ++prompts_;
            zrm::driver::set_field(d.dialog, 100, "WRONG");
            zrm::driver::click(d.dialog, IDOK);
            // The field disappears while the password is tried. Without this wait the field still
            // visible from the first attempt would satisfy the next wait at once, and Cancel would
            // come before the wrong password had been tried.
            auto again = [&] { return !IsWindow(d.dialog) || !IsWindowVisible(GetDlgItem(d.dialog, 100)); };
            zrtest::PumpUntil(again, 5000);
            if (zrtest::PumpUntil(entry, 5000)) zrm::driver::click(d.dialog, IDCANCEL);
        });
        zrm::driver::OnDialog editor(IDD_ZRCON, rename);
        EXPECT_EQ(RunFunctionEditor(nullptr, Context(1, 1)), kEditorRefused);
        // Only the wrong entry was counted. The repeated prompt was cancelled without typing.
        EXPECT_EQ(prompts_, 1);
    }
    EXPECT_EQ(Events(), std::vector<std::string>{});
    {
        // The gateway refuses the write.
        auto passwords = TypePasswords("GATE01");
        const std::string refuse = std::to_string(kGatewayUnit) + " 4660 5";
        COPYDATASTRUCT cd{4, static_cast<DWORD>(refuse.size()), const_cast<char*>(refuse.data())};
        SendMessage(standin_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cd));
        close = false;
        zrm::driver::OnDialog editor(IDD_ZRCON, rename);
        EXPECT_EQ(RunFunctionEditor(nullptr, Context(1, 1)), kEditorRefused);
    }
    EXPECT_EQ(Events(), std::vector<std::string>{});
}

TEST_F(PlantfuncEditors, ManualModeIsReadWrittenSentAndRestored) {
    Header(1, 1, "Cabinets on");
    Insert(Row(1, kSlotInputs, 1, 1));
    Insert(Row(1, kSlotOutputs, 1, 1));
    Insert(Row(1, kSlotSettings, 1, 0));
    SeedAndUpload({{1, 1}});
    auto passwords = TypePasswords("GATE01");
    std::vector<std::string> shown, offered;
    // Makes a handler for one use of the manual dialog. The radio id is captured by value because
    // the parameter is gone by the time the dialog opens.
    auto manual = [&](int radio) {
        return std::make_unique<zrm::driver::OnDialog>(IDD_MANUAL_ONOFF, [&, radio](const OpenedDialog& m) {
            // Notes which state the dialog shows on opening, before another is chosen: Auto the
            // first time and On the second, after the first switch was stored.
            for (int id : {48, 49, 50})
                if (IsDlgButtonChecked(m.dialog, id) == BST_CHECKED) offered.push_back(Text(m.dialog, id));
            zrm::driver::click(m.dialog, radio);
            zrm::driver::click(m.dialog, IDOK);
        });
    };
    zrm::driver::OnDialog editor(IDD_ZRCON, [&](const OpenedDialog& d) {
        shown.push_back(Text(d.dialog, IDC_ED_MANUALSTATE));
        {
            // The inner block ends this handler before the next is made, so only one exists for
            // the dialog at a time.
            auto on = manual(49);
            zrm::driver::click(d.dialog, IDC_ED_MANUAL);
        }
        shown.push_back(Text(d.dialog, IDC_ED_MANUALSTATE));
        // The line to the gateway fails: the state read before is written back.
        const std::string mode = std::to_string(kGatewayUnit) + "=return";
        COPYDATASTRUCT cd{2, static_cast<DWORD>(mode.size()), const_cast<char*>(mode.data())};
        SendMessage(standin_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cd));
        {
            auto off = manual(48);
            zrm::driver::click(d.dialog, IDC_ED_MANUAL);
        }
        // The attempt was to go to Auto. On is shown because the rows were put back after the
        // failed send.
        shown.push_back(Text(d.dialog, IDC_ED_MANUALSTATE));
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    EXPECT_EQ(RunFunctionEditor(nullptr, Context(1, 1)), IDCANCEL);
    EXPECT_EQ(shown, (std::vector<std::string>{"Auto", "On", "On"}));
    EXPECT_EQ(offered, (std::vector<std::string>{"Auto", "On"}));
    // Manual On as sent; the failed switch back to Auto was undone.
    EXPECT_EQ(Bytes(1, kSlotSettings, 1, 0, 2), "0101");
    McfRow h{};
    ASSERT_EQ(ReadMcfRow(1, 0, 0, 0, h, DbOpGetEqual), 0);
    // Masked, so that other status bits in the uploaded header do not matter.
    EXPECT_EQ(HeaderStatus(h) & kHeaderManual, kHeaderManual);
    // One event for two switches: neither the failed one nor the restore is logged.
    EXPECT_EQ(Events(), std::vector<std::string>{"012:125 Gateway 12\nCabinets on\nManual mode state  Auto -> On"});
}

TEST_F(PlantfuncEditors, AnOptimiserWithSixtyEvaporatorsIsCreatedChangedAndReadBack) {
    // Sections pair a unit type with function type 8. Each value is block type, block number and
    // parameter, and the loop letter A is what PickLoops looks for in the pickers.
    WriteIni("ZrcType.ini", "[EVAP Funct 8]\r\nInput1A=3,1,7\r\nInput2A=3,1,8\r\nLoopId=A\r\n"
                            "[COMP Funct 8]\r\nInput1A=3,1,7\r\nOutput1A=3,1,9\r\nLoopId=A\r\n");
    // Nodes 2 to 61 are the 60 evaporators and node 62 is the compressor. Their szZRCId must match
    // the section names above.
    for (int node = 2; node <= 62; ++node) {
        NETCNF u{};
        char address[8];
        std::snprintf(address, sizeof address, "012:%03d", node);
        Put(u.szSysAdr, address);
        Put(u.szIdCode, std::string("Case ") + std::to_string(node));
        Put(u.szZRCId, node == 62 ? "COMP" : "EVAP");
        Put(u.szDesId, "DES-A");
        u.iUSType = 32;
        Put(u.DomainAdr, "00");
        Put(u.SubNetAdr, "000");
        ASSERT_EQ(DbInsertC("NETCNF", 0, &u, sizeof u), 0);
    }
    // Descriptions for the parameters named in the sections, under the same szDesId as the units.
    for (int par : {7, 8, 9}) {
        ZRCDES r{};
        Put(r.szDesId, "DES-A");
        r.iGrp = 1;
        r.iBlockType = 3, r.iBlockNo = 1, r.iParNo = static_cast<int16_t>(par);
        r.byParType = 249;
        Put(r.szParText, par == 9 ? "dP0" : "Reg cond");
        ASSERT_EQ(DbInsertC("ZRCDES", 0, &r, sizeof r), 0);
    }
    auto passwords = TypePasswords("GATE01");
    // Id and count are captured by value because the returned handler runs long after this call
    // has ended.
    auto pick = [](int id, int count) { return [id, count](const OpenedDialog& d) { PickLoops(d.dialog, id, count); }; };
    zrm::driver::OnDialog evaporators(IDD_OPTIMISER_EVAPORATORS, pick(1146, 60));
    zrm::driver::OnDialog compressor(IDD_OPTIMISER_COMPRESSOR, pick(1147, 1));
    zrm::driver::OnDialog create(IDD_OPTIMISER, [&](const OpenedDialog& d) {
        // Buttons 4 and 5 open the two pickers, whose handlers are already waiting.
        zrm::driver::click(d.dialog, 4);
        zrm::driver::click(d.dialog, 5);
        zrm::driver::click(d.dialog, IDOK);
    });
    EXPECT_EQ(RunFunctionEditor(nullptr, Context(9, 8)), IDOK);
    EXPECT_EQ(Events(), std::vector<std::string>{"012:125 Gateway 12\nPo Optimizer is created"});
    Upload();
    McfRow h{};
    ASSERT_EQ(ReadMcfRow(9, 0, 0, 0, h, DbOpGetEqual), 0);
    EXPECT_EQ(HeaderType(h), 8);
    // Sixty references share one slot and differ in byIORef. The compressor has slot 2 to itself.
    EXPECT_EQ(One("SELECT COUNT(*) FROM MCDEF WHERE byMCFNo = 9 AND bySlotType = 1 AND bySlotNo = 1"), "60");
    EXPECT_EQ(One("SELECT COUNT(*) FROM MCDEF WHERE byMCFNo = 9 AND bySlotType = 1 AND bySlotNo = 2"), "1");
    // The evaporators' settings are spread over three rows of 20, and the first byte of each row
    // is its count.
    EXPECT_EQ(One("SELECT GROUP_CONCAT(ASCII(byContent) ORDER BY byIORef) FROM MCDEF WHERE byMCFNo = 9 "
                  "AND bySlotType = 4 AND bySlotNo = 2"),
              "20,20,20");
    // Period 20 minutes (1200 s) and filter 900 as read back from the gateway.
    EXPECT_EQ(Bytes(9, kSlotSettings, 1, 0, 4), "B0048403");

    // The advanced period changed: the settings are sent and logged.
    ASSERT_TRUE(db().exec("DELETE FROM EVENTLOG"));
    // -1 tells an editor that never opened from one that opened with an empty list.
    int evaporatorsShown = -1;
    zrm::driver::OnDialog advanced(IDD_OPTIMISER_ADVANCED, [&](const OpenedDialog& d) {
        zrm::driver::set_field(d.dialog, 1131, "25");
        zrm::driver::click(d.dialog, IDOK);
    });
    // The handler that created the function is still alive, so the run below relies on this newer
    // one being served.
    zrm::driver::OnDialog change(IDD_OPTIMISER, [&](const OpenedDialog& d) {
        evaporatorsShown = ListView_GetItemCount(GetDlgItem(d.dialog, 1146));
        zrm::driver::click(d.dialog, 7);
        zrm::driver::click(d.dialog, IDOK);
    });
    EXPECT_EQ(RunFunctionEditor(nullptr, Context(9, 8)), IDOK);
    EXPECT_EQ(evaporatorsShown, 60);
    EXPECT_EQ(Events(),
              std::vector<std::string>{"012:125 Gateway 12\nPo Optimizer\nAdvanced Po optimizer parameters is/are changed"});
    Upload();
    // 25 minutes are 1500 seconds, 05DC, stored low byte first.
    EXPECT_EQ(Bytes(9, kSlotSettings, 1, 0, 2), "DC05");

    // A name edited and changed back: the whole function is sent, nothing is
    // logged, and the editor closes with -2 as after a log that wrote nothing.
    ASSERT_TRUE(db().exec("DELETE FROM EVENTLOG"));
    ASSERT_EQ(ReadMcfRow(9, 0, 0, 0, h, DbOpGetEqual), 0);
    // Kept to compare after the send, since an unchanged name leaves nothing else in the header to
    // tell that the definition was taken.
    const int32_t stampBefore = HeaderStamp(h);
    zrm::driver::OnDialog rename(IDD_OPTIMISER, [&](const OpenedDialog& d) {
        zrm::driver::set_field(d.dialog, 1129, "Other");
        // Moving the focus away makes the editor take in the name, so the edit counts as a change
        // even though the second one brings the old text back.
        zrm::driver::focus(GetDlgItem(d.dialog, 1134));
        zrm::driver::set_field(d.dialog, 1129, "Po Optimizer");
        zrm::driver::focus(GetDlgItem(d.dialog, 1134));
        zrm::driver::click(d.dialog, IDOK);
    });
    EXPECT_EQ(RunFunctionEditor(nullptr, Context(9, 8)), kEditorDbFailure);
    ASSERT_EQ(ReadMcfRow(9, 0, 0, 0, h, DbOpGetEqual), 0);
    EXPECT_NE(HeaderStamp(h), stampBefore);  // the gateway took the definition
    EXPECT_TRUE(Events().empty());
}

}  // namespace

// A peak shaving function: created with its thermostat controllers, sent and
// read back; then one setting changed, sent alone and logged.
TEST_F(PlantfuncEditors, APeakShavingFunctionIsCreatedChangedAndReadBack) {
    auto passwords = TypePasswords("GATE01");
    zrm::driver::OnDialog create(IDD_PEAKSHAVING, [&](const OpenedDialog& d) {
        g_pick = {Row(0, kSlotOutputs, 1, 1)};
        zrm::driver::click(d.dialog, 18);
        zrm::driver::set_field(d.dialog, IDC_ED_NAME, "Peak");
        // Becomes the fourth word of settings slot 2, 7800. The other four words are the values a
        // new function starts with.
        zrm::driver::set_field(d.dialog, 71, "120");
        zrm::driver::click(d.dialog, IDOK);
    });
    EXPECT_EQ(RunFunctionEditor(nullptr, Context(6, 4)), IDOK);
    EXPECT_EQ(Events(), std::vector<std::string>{"012:125 Gateway 12\nPeak is created"});
    Upload();
    McfRow h{};
    ASSERT_EQ(ReadMcfRow(6, 0, 0, 0, h, DbOpGetEqual), 0);
    EXPECT_EQ(HeaderType(h), 4);
    // 200, 15, 60, 120, 90 as read back from the gateway.
    EXPECT_EQ(Bytes(6, kSlotSettings, 2, 0, 10), "C8000F003C0078005A00");
    EXPECT_EQ(One("SELECT COUNT(*) FROM MCDEF WHERE byMCFNo = 6 AND bySlotType = 2"), "1");

    ASSERT_TRUE(db().exec("DELETE FROM EVENTLOG"));
    zrm::driver::OnDialog change(IDD_PEAKSHAVING, [&](const OpenedDialog& d) {
        // Field 70 is the second word, so the first four bytes go from C8000F00 to C8001E00 while
        // the first word keeps its 200.
        zrm::driver::set_field(d.dialog, 70, "30");
        zrm::driver::click(d.dialog, IDOK);
    });
    EXPECT_EQ(RunFunctionEditor(nullptr, Context(6, 4)), IDOK);
    EXPECT_EQ(Events(), std::vector<std::string>{"012:125 Gateway 12\nPeak\nLoad period  15 -> 30"});
    Upload();
    EXPECT_EQ(Bytes(6, kSlotSettings, 2, 0, 4), "C8001E00");

    // The advanced dialog shown twice: a setting the first time, schedules
    // of two groups the second; the whole function is sent and both the
    // schedule groups and the settings lines are logged.
    ASSERT_TRUE(db().exec("DELETE FROM EVENTLOG"));
    // Static because a local class cannot use the automatic variables of the function around it.
    // It also lets the picker read the rows current at each click.
    static std::vector<McfRow> schedules;
    // Sets the global hook and clears it in the destructor, which also runs when a failed ASSERT
    // leaves the test early. The fixture's TearDown does not reset this hook.
    struct PickerHook {
        PickerHook() {
            g_SchedulePickerEx = [](HWND, const std::string&, int, const char*, McfRefList& list, uint8_t, uint8_t,
                                    int) { list.Replace(schedules); };
        }
        ~PickerHook() { g_SchedulePickerEx = nullptr; }
    } hook;
    zrm::driver::OnDialog advanced(IDD_PEAKSHAVING, [&](const OpenedDialog& d) {
        // The advanced dialog already exists before button 64 shows it, and the same window is
        // used for both showings.
        HWND a = zrm::driver::find_dialog(IDD_PEAKSHAVING_ADVANCED);
        ASSERT_TRUE(a);
        zrm::driver::click(d.dialog, 64);
        zrm::driver::set_field(a, 77, "45");
        zrm::driver::click(a, IDOK);
        // The second showing must not lose the 45 accepted in the first. Nothing is sent until OK
        // in the main dialog.
        zrm::driver::click(d.dialog, 64);
        // The rows are swapped before each click: button 16 receives slot 1 and button 80 receives
        // slot 3.
        schedules = {Row(0, kSlotSchedules, 1, 1)};
        zrm::driver::click(a, 16);
        schedules = {Row(0, kSlotSchedules, 3, 1)};
        zrm::driver::click(a, 80);
        zrm::driver::click(a, IDOK);
        zrm::driver::click(d.dialog, IDOK);
    });
    EXPECT_EQ(RunFunctionEditor(nullptr, Context(6, 4)), IDOK);
    EXPECT_EQ(boxes_, std::vector<std::string>{});
    std::vector<std::string> events = Events();  // both written in the same second
    // Sorting by text gives a fixed order, with the settings line before the schedule line.
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<std::string>{"012:125 Gateway 12\nPeak\nMax shave time  90 -> 45",
                                                "012:125 Gateway 12\nPeak\nSchedule: Tariff period, Peak period is/are changed"}));
    Upload();
    // Offset 8 is the fifth word, the shave time: 45 is 2D00, where it was 5A00 for 90.
    EXPECT_EQ(Bytes(6, kSlotSettings, 2, 8, 2), "2D00");
    EXPECT_EQ(One("SELECT GROUP_CONCAT(bySlotNo ORDER BY bySlotNo) FROM MCDEF WHERE byMCFNo = 6 AND bySlotType = 3"),
              "1,3");
}
