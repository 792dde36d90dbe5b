// The program's dialogs in this process against the real field-bus
// dispatcher, with the first-generation line-driver stand-in playing the
// gateway 012:125 and its master control functions.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>
#include <tuple>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "DispatcherFixture.h"
#include "FieldbusRequest.h"
#include "MCDEF.h"
#include "NETCNF.h"
#include "Plantfunc.h"
#include "PlantfuncTest.h"
#include "FunctionReport.h"
#include "YearlySchedule.h"
#include "zrplatform/print.h"
#include "zrplatform/profile.h"
#include "ServerModes.h"
#include "ServiceMessage.h"
#include "TESKTEXT.h"
#include "ZR32.h"
#include "ZRTBRUG.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/msgbox.h"

namespace {

using zrm::driver::OpenedDialog;
using namespace plantfunctest;
constexpr uint16_t kGatewayUnit = 12 * 128 + 125;

// Declared ahead because IntoGateway in the fixture calls it, while the definition follows the
// first tests.
void SeedFunction(uint8_t number, uint8_t type);

class PlantfuncGateway : public zrcdtest::DispatcherTest {
protected:
    // The base set-up comes first because the rest uses its database and session. A failed ASSERT
    // leaves SetUp at once; GoogleTest then skips the test body but still runs TearDown.
    void SetUp() override {
        DispatcherTest::SetUp();
        // The rights of a user lie in a table of their own, ZRTBRUG_iFktAutTb, so it is emptied
        // together with ZRTBRUG here and wherever a test changes the user. Otherwise a granted
        // right could outlast its user.
        for (const char* t : {"NETCNF", "ZRCDES", "ZRTAPPL", "ZRTBRUG", "ZRTBRUG_iFktAutTb", "EVENTLOG", "MCDEF", "MCPARDEF"})
            ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t)) << db().error();
        WriteIni("TESK.INI", "[Systeminfo]\r\nZRServerMode=0\r\n[Install]\r\nZRADir=" + session().program_dir() + "/\r\n");
        for (const auto& [t, mode] : std::vector<std::pair<const char*, short>>{
                 {"NETCNF", -2}, {"ZRCDES", -2}, {"MCPARDEF", 0}, {"ZRTBRUG", -2}, {"EVENTLOG", 0}, {"MCDEF", 0}})
            ASSERT_LE(DbOpenC(t, mode), 0) << t;
        // Without this handler a message box would wait for a click nobody makes. The low four
        // bits of the type hold the button set, so icon flags do not disturb the comparison: 0x24
        // & 0xF = 4 = MB_YESNO. The question is answered Yes, other boxes OK, and the texts are
        // kept in order for the test to compare.
        handler_ = std::make_unique<zrm::ScopedMessageBoxHandler>([this](const zrm::MessageBoxRequest& r) {
            boxes_.push_back(r.text);
            return (r.type & 0xF) == MB_YESNO ? IDYES : IDOK;
        });
        LinkPlantfuncResources();
        // These globals belong to the process, which runs the tests one after another. Tests set
        // the mode, the editor hook and the memory figures, so a value left by one would change
        // the next.
        g_Mode = kModeFull;
        g_PauseMs = 5;
        g_EditorHook = nullptr;
        g_Memory = GatewayMemory{};
        // The checksum 0x1234 is 4660 in decimal, the number the tests pass to Control when the
        // gateway shall agree with NETCNF. Controller 3 is deliberately not entered; a reference
        // to it has to come out as a missing unit.
        Unit("012:125", 33, "Gateway 12", 0x1234, 1);
        Unit("012:001", 32, "Cabinet 1", 0, 1);
        // The last part of the option is the password that TypePasswords later enters, so the two
        // must be changed together.
        Start({"--unit", std::to_string(kGatewayUnit) + "=gateway:4.00:GATE01"});
    }
    // The tables are closed and the handler is removed before the base class takes down what they
    // were set up on.
    void TearDown() override {
        handler_.reset();
        g_EditorHook = nullptr;
        DbCloseAllC();
        DispatcherTest::TearDown();
    }

    static void Unit(const char* adr, int16_t type, const char* idCode, uint16_t checksum, uint8_t version) {
        NetUnit(adr, type, idCode, checksum, version);
    }
    // Adds one user, with the master control right or with no right at all, since the record
    // starts zeroed. Calling it twice adds a second user, so tests that switch the right empty
    // both user tables first. A failed ASSERT leaves only this helper, not the calling test.
    static void User(bool right) {
        ZRTBRUG u{};
        Put(u.szBrugNavn, "Service");
        Put(u.szBrugInit, "SRV");
        if (right) u.iFktAutTb[kRightMasterControl] = 1;
        ASSERT_EQ(DbInsertC("ZRTBRUG", 0, &u, sizeof u), 0);
    }
    static McfRow Row(uint8_t number, uint8_t slotType, uint8_t slot, uint8_t ref, uint16_t flags = 0) {
        return RefRow(number, slotType, slot, ref, flags);
    }
    static void Insert(McfRow r) { ASSERT_EQ(DbInsertC("MCDEF", 0, &r, sizeof r), 0); }

    // A controller-on function 1: its input on controller 1, its outputs on
    // controllers 1 and 3 (3 is not in the network), one settings row; put
    // into the stand-in's gateway as a download would.
    void SeedGateway() {
        Header(1, 1, "Cabinets on");
        Insert(Row(1, kSlotInputs, 1, 1));
        Insert(Row(1, kSlotOutputs, 1, 1));
        Insert(Row(1, kSlotOutputs, 1, 3));
        // The two content bytes are recognisable values: the 7 must survive an edit, the 30 is
        // what EditAndDownload replaces by 45.
        McfRow s = Row(1, kSlotSettings, 1, 0);
        s.byContent[0] = 7;
        s.byContent[1] = 30;
        Insert(s);
        std::vector<std::vector<uint8_t>> telegrams;
        // Five rows make four telegrams because the two outputs share slot 1 and travel together.
        PutIntoGateway(standin_, "012:125", 1, 1, &telegrams);
        ASSERT_EQ(telegrams.size(), 4u);  // configuration, input 1, output 1, settings 1
        // With the local rows gone, whatever a later upload puts into MCDEF must have come from
        // the gateway or its backup file.
        ASSERT_TRUE(db().exec("DELETE FROM MCDEF"));
    }
    void Control(const std::string& text) {
        COPYDATASTRUCT cd{4, static_cast<DWORD>(text.size()), const_cast<char*>(text.data())};
        SendMessage(standin_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cd));
    }
    // The master control writes the stand-in received for the gateway.
    int Writes() {
        // The length is tested before substr so that a shorter or empty telegram is passed over.
        // The count runs from the start of the log, so it includes writes made while seeding.
        int n = 0;
        for (const auto& l : Log("rx")) {
            const std::string data = l.get("data");
            if (l.num("unit") == kGatewayUnit && data.size() >= 4 && (data.substr(0, 4) == "8080")) ++n;
        }
        return n;
    }
    // Returns the first column of the first row. An empty result becomes a visible text, so a
    // missing row shows up as an ordinary mismatch in the expectation instead of an access past
    // the end.
    std::string One(const std::string& sql) {
        auto r = db().rows(sql);
        return r.empty() || r[0].empty() ? std::string("<none>") : r[0][0];
    }
    // Types the gateway password into each prompt.
    std::unique_ptr<zrm::driver::OnDialog> TypePasswords(const char* password) {
        // The caller keeps the returned object for as long as prompts may come. The lambda copies
        // the pointer and not the characters, so the password must live as long; the tests pass
        // literals.
        return std::make_unique<zrm::driver::OnDialog>(1110, [this, password](const OpenedDialog& d) {
            // Waits for either outcome: the password field has appeared, or the dialog has been
            // hidden because no password was needed.
            auto shown = [&] { return IsWindowVisible(GetDlgItem(d.dialog, 100)) || !IsWindowVisible(d.dialog); };
            // A dialog that vanished or never showed its field is left alone and not counted, so
            // prompts_ holds the prompts that were really answered.
            if (!zrtest::PumpUntil(shown, 5000) || !IsWindowVisible(d.dialog)) return;
            ++prompts_;
            zrm::driver::set_field(d.dialog, 100, password);
            zrm::driver::click(d.dialog, IDOK);
        });
    }

    // The stand-in's requests to the gateway whose telegram begins with `hex`.
    int Requests(const std::string& hex) {
        int n = 0;
        // rfind with position 0 matches only at the start, so the length of the prefix sets how
        // strict the count is: "a080" counts every telegram beginning that way, "a08000ffff0105"
        // only the one that names function 5 alone. The log is in lower case, and the prefix must
        // be too.
        for (const auto& l : Log("rx"))
            if (l.num("unit") == kGatewayUnit && l.get("data").rfind(hex, 0) == 0) ++n;
        return n;
    }
    // Describes a download the way the editors do: the type's command set fills the slots, so the
    // type given must be the one in the function's header row. The address takes seven characters
    // and its terminator.
    McfDownloadInput Input(uint8_t number, uint8_t type) {
        McfDownloadInput in;
        std::strcpy(in.gateway, "012:125");
        in.number = number;
        GetMcfTypeCommandSet(type, in.slots);
        return in;
    }

    // Functions of the types given (number = type + 1) put into the gateway
    // and gone from MCDEF, the dispatcher connected.
    void IntoGateway(std::initializer_list<uint8_t> types, std::vector<BackupFunction>& listed) {
        for (uint8_t type : types) {
            // Types begin at 0 and function numbers at 1, hence the shift: type 0 becomes function
            // 1 and type 8 becomes function 9. The expectations on function numbers in the backup
            // tests rest on this.
            const uint8_t number = static_cast<uint8_t>(type + 1);
            // An ASSERT inside a helper ends only that helper. The wrapper passes the failure on,
            // so that a half-seeded function is not sent; the callers wrap IntoGateway for the
            // same reason.
            ASSERT_NO_FATAL_FAILURE(SeedFunction(number, type));
            ASSERT_NO_FATAL_FAILURE(PutIntoGateway(standin_, "012:125", number, type));
            listed.push_back({number, false});
        }
        ASSERT_TRUE(db().exec("DELETE FROM MCDEF"));
        g_Dispatcher = dispatcher_;
    }
    std::vector<std::vector<std::string>> AllRows() {
        // Sorting by the full key makes the result of two uploads comparable row by row, whatever
        // order the rows were inserted in. HEX turns the binary content into printable text, so a
        // difference can be read in the failure message.
        return db().rows("SELECT byMCFNo, bySlotType, bySlotNo, byIORef, wValue, HEX(byContent) FROM MCDEF "
                         "ORDER BY byMCFNo, bySlotType, bySlotNo, byIORef");
    }
    // The requests for the configuration of function n (command 10).
    int ConfigurationReads(int n) {
        char hex[16];
        // The function number closes the prefix as two hex digits: function 9 gives 608010ff0009,
        // twelve characters and a terminator in the buffer of sixteen.
        std::snprintf(hex, sizeof hex, "608010ff00%02x", n);
        return Requests(hex);
    }

    // Texts of the message boxes since the test began or last cleared the list, in order of
    // appearance.
    std::vector<std::string> boxes_;
    int prompts_ = 0;
    // Held by pointer so that a test can put in a handler with other answers, as the refusal of
    // the out-of-step question does, and so that TearDown can remove it early.
    std::unique_ptr<zrm::ScopedMessageBoxHandler> handler_;
};

// The editor as the overview runs it: renames function 1, changes its
// setting and downloads it.
McfEditContext g_seen{};
// Stands in for an editor through g_EditorHook. It changes the rows in MCDEF first and downloads
// afterwards, because the telegrams are built from those rows. Any step that fails returns -1, and
// IDOK is returned only for a download carried through to its end.
int EditAndDownload(HWND owner, const McfEditContext& c) {
    g_seen = c;
    McfRow h{};
    if (ReadMcfRow(c.number, 0, 0, 0, h, DbOpGetEqual) != 0) return -1;
    // Twelve letters and four zeros fill the sixteen bytes of the name field exactly, so nothing
    // of a longer earlier name can remain behind the new one.
    std::memcpy(reinterpret_cast<uint8_t*>(&h) + kRowName, "Cabinets day\0\0\0\0", 16);
    if (DbUpdateC("MCDEF", 0, &h, sizeof h) != 0) return -1;
    McfRow s{};
    if (ReadMcfRow(c.number, kSlotSettings, 1, 0, s, DbOpGetEqual) != 0) return -1;
    // 45 is 0x2D, which the test finds again as the second byte of "072D" after the next upload.
    s.byContent[1] = 45;
    if (DbUpdateC("MCDEF", 0, &s, sizeof s) != 0) return -1;
    McfDownloadInput in;
    std::memcpy(in.gateway, c.gateway, 8);
    in.number = c.number;
    GetMcfTypeCommandSet(c.type, in.slots);
    return RunDownload(owner, in) == kUpdateDone ? IDOK : -1;
}

// Runs the whole chain twice in one picker. The first pass reads the function from the gateway,
// edits and downloads it; the second finds the backup in step and restores from it. The handlers
// nest: OK in the picker uploads and opens the overview, and OK in the overview calls the editor
// hook.
TEST_F(PlantfuncGateway, PicksUploadsChecksDownloadsAndRestoresFromTheBackup) {
    SeedGateway();
    User(true);
    auto passwords = TypePasswords("GATE01");
    g_EditorHook = EditAndDownload;
    std::vector<std::string> gateways, firstList, secondList;
    int overviews = 0;
    std::string afterUpload, flags, status;
    zrm::driver::OnDialog overview(IDD_OVERVIEW, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_FUNCTIONS);
        // The database is looked at while the first overview is open, because the edit and the
        // second upload change the rows afterwards.
        if (++overviews == 1) {
            firstList = Lines(list);
            afterUpload = One("SELECT COUNT(*) FROM MCDEF");
            flags = One("SELECT wValue FROM MCDEF WHERE bySlotType = 2 AND byIORef = 3");
            Choose(list, 0);
            zrm::driver::click(d.dialog, IDOK);
        } else {
            secondList = Lines(list);
        }
        // Both passes end here. Leaving the overview returns control to the picker, whose handler
        // is waiting for the count of overviews.
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    zrm::driver::OnDialog picker(IDD_SELECTNETWORK, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_NETLIST);
        gateways = Lines(list);
        // The dispatcher answers the search; then the chosen gateway connects.
        ASSERT_TRUE(zrtest::PumpUntil([] { return g_Dispatcher != nullptr; }, 10000));
        Choose(list, 0);
        zrm::driver::click(d.dialog, IDOK);
        // If the first overview does not come within the time, the second OK is left out, but
        // Cancel still closes the picker. RunSelectNetwork then returns and the test fails on its
        // expectations instead of hanging.
        if (zrtest::PumpUntil([&] { return overviews == 1; }, 30000)) {
            // The same network again: straight to the upload, now from the backup.
            zrm::driver::click(d.dialog, IDOK);
            EXPECT_TRUE(zrtest::PumpUntil([&] { return overviews == 2; }, 30000));
        }
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    // The call is modal, so the handlers above must exist before it. It reports IDOK although the
    // last click was Cancel.
    EXPECT_EQ(RunSelectNetwork(nullptr), IDOK);

    EXPECT_EQ(gateways, std::vector<std::string>{" 012\tGateway 12"});
    EXPECT_EQ(afterUpload, "5");  // header, input, two outputs, settings
    // The output on controller 3, which the network does not have.
    EXPECT_EQ(flags, std::to_string(kRefUnitMissing));
    ASSERT_EQ(firstList.size(), 1u);
    // The status column shows Error because one output refers to controller 3, although the other
    // references are in order.
    EXPECT_EQ(firstList[0], "ZRC On\tCabinets on\t001\t\t\tError");
    EXPECT_EQ(g_seen.number, 1);
    EXPECT_EQ(g_seen.viewOnly, 0);
    // One prompt serves the first upload, the download and the second upload; a second one would
    // mean that the password was not remembered.
    EXPECT_EQ(prompts_, 1);
    ASSERT_EQ(secondList.size(), 1u);
    EXPECT_EQ(secondList[0], "ZRC On\tCabinets day\t001\t\t\tError");
    // The gateway holds the change: the second upload read the setting back.
    EXPECT_EQ(One("SELECT HEX(SUBSTR(byContent, 1, 2)) FROM MCDEF WHERE bySlotType = 4"), "072D");
    // The backup file of the gateway, valid and holding the function's stamp.
    std::ifstream file(session().program_dir() + "/012_125.MC", std::ios::binary);
    ASSERT_TRUE(file.good());
    // The extra parentheses around the first iterator keep the line from being read as the
    // declaration of a function.
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(CheckBackupImage(image), 0);
    McfBackupHeader h;
    std::memcpy(&h, image.data(), sizeof h);
    // The stamps are indexed from 0, so function 1 has the first one. The unary plus hands the
    // macro a plain value instead of a reference into the header structure.
    EXPECT_NE(+h.stamps[0], 0);
    EXPECT_EQ(h.recordCount[0], 4);
    EXPECT_EQ(boxes_, std::vector<std::string>{});
    // The function's configuration was read once: the second upload restored it from the file.
    EXPECT_EQ(Requests("608010ff0001"), 1);
    EXPECT_EQ(One("SELECT COUNT(*) FROM EVENTLOG"), "0");
}

// Walks one function through the outcomes of a download and checks for each the result, the
// message, the number of write telegrams and whether the local stamp moved.
TEST_F(PlantfuncGateway, DownloadNeedsTheRightAndStopsAtARefusal) {
    SeedGateway();
    g_Dispatcher = dispatcher_;
    // SeedGateway left MCDEF empty. With only a header and one settings row, a complete download
    // is two telegrams: the configuration and the settings.
    Header(1, 1, "Cabinets on");
    McfRow s = Row(1, kSlotSettings, 1, 0);
    s.byContent[0] = 9;
    Insert(s);
    auto passwords = TypePasswords("GATE01");
    struct Case {
        const char* what;
        bool signedOn, right;
        int mode, refuse, result, writes;
        std::vector<std::string> boxes;
    };
    // The first three cases stop at the authorization check, so nothing reaches the gateway. A
    // refusal comes as the answer to the first telegram, so one write is logged and the settings
    // are not sent. Code 16 has a message of its own, while 5 is shown as a plain return code.
    const Case cases[] = {
        {"nobody signed on", false, false, kModeFull, 0, kUpdateLocal, 0, {"No authorization to change control functions."}},
        {"right not granted", true, false, kModeFull, 0, kUpdateLocal, 0, {"No authorization to change control functions."}},
        {"view-only mode", true, true, kModeView, 0, kUpdateLocal, 0, {"No authorization to change control functions."}},
        {"refused by the gateway", true, true, kModeFull, 16, kUpdateRefused, 1,
         {"Control function setup changed by another user. Please upload again.\nError updating ZRA."}},
        {"other refusal", true, true, kModeFull, 5, kUpdateRefused, 1, {"Error updating ZRA.\nReturn code is 5."}},
        {"accepted", true, true, kModeFull, 0, kUpdateDone, 2, {}},
    };
    // Seeding may have left writes in the log, so each case is judged by the growth of the count
    // and not by its total.
    int writes = Requests("8080");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(db().exec("DELETE FROM ZRTBRUG"));
        ASSERT_TRUE(db().exec("DELETE FROM ZRTBRUG_iFktAutTb"));
        if (c.signedOn) User(c.right);
        g_Mode = c.mode;
        // The checksum stays at 4660, in step with NETCNF; only the return code varies between the
        // cases.
        Control(std::to_string(kGatewayUnit) + " 4660 " + std::to_string(c.refuse));
        boxes_.clear();
        McfRow before{};
        ASSERT_EQ(ReadMcfRow(1, 0, 0, 0, before, DbOpGetEqual), 0);
        EXPECT_EQ(RunDownload(nullptr, Input(1, 1)), c.result);
        EXPECT_EQ(boxes_, c.boxes);
        const int now = Requests("8080");
        EXPECT_EQ(now - writes, c.writes);
        writes = now;
        McfRow after{};
        ASSERT_EQ(ReadMcfRow(1, 0, 0, 0, after, DbOpGetEqual), 0);
        // Only a complete download stores the gateway's stamp.
        if (c.result == kUpdateDone)
            EXPECT_NE(HeaderStamp(after), HeaderStamp(before));
        else
            EXPECT_EQ(HeaderStamp(after), HeaderStamp(before));
    }
    // The editors open view-only without the right.
    for (bool right : {false, true}) {
        ASSERT_TRUE(db().exec("DELETE FROM ZRTBRUG"));
        ASSERT_TRUE(db().exec("DELETE FROM ZRTBRUG_iFktAutTb"));
        User(right);
        EXPECT_EQ(EditorsViewOnly(true), !right);
    }
    // The last pass of the loop granted the right and the last case left the full mode on. The
    // argument false therefore gives view-only although the user may change functions.
    EXPECT_FALSE(EditorsViewOnly(true));
    EXPECT_TRUE(EditorsViewOnly(false));
}

// Builds telegrams without sending them and checks how rows are divided: by input or output, by
// slot, by plain or extended form and by what fits into one body. Function 2 covers the
// references, function 3 the settings.
TEST_F(PlantfuncGateway, TelegramsOfAFunctionSplitByFormAndSlot) {
    Header(2, 1, "Many");
    for (int k = 0; k < 60; ++k) Insert(Row(2, kSlotOutputs, 1, static_cast<uint8_t>(k + 1)));
    for (int k = 0; k < 3; ++k) {
        McfRow r = Row(2, kSlotInputs, 2, static_cast<uint8_t>(k + 1));
        r.byContent[0] = 1;
        r.byContent[32] = 7;  // extended
        Insert(r);
    }
    Header(3, 0, "Year");
    for (int slot = 1; slot <= 4; ++slot) {
        McfRow r = Row(3, kSlotSettings, static_cast<uint8_t>(slot), 0);
        // 200 entries could not fit, so the builder must not take the length of the telegram from
        // this byte unchecked.
        r.byContent[0] = 200;  // a count that would carry the telegram past its body
        Insert(r);
    }
    std::vector<std::vector<uint8_t>> t;
    ASSERT_TRUE(BuildFunctionTelegrams(Input(2, 1), t));
    std::vector<std::pair<int, int>> shape;  // command, items
    // The telegram proper begins at byte 19, and its byte 6 is the number of items. In the
    // configuration telegram the same place is already the start of the configuration block, which
    // is why only the command of the first entry is compared below.
    for (const auto& r : t) shape.push_back({IdentifyMcfTelegram(r.data() + 19), r[19 + 6]});
    ASSERT_EQ(shape.size(), 5u);
    EXPECT_EQ(shape[0].first, 11);
    // Three extended inputs go two to a telegram, then one. Sixty plain outputs go as 51 and 9,
    // and the inputs come before the outputs.
    EXPECT_EQ(shape[1], std::make_pair(23, 2));
    EXPECT_EQ(shape[2], std::make_pair(23, 1));
    EXPECT_EQ(shape[3], std::make_pair(15, 51));
    EXPECT_EQ(shape[4], std::make_pair(15, 9));
    EXPECT_EQ(t[4][19 + 7], 51);  // positions run on over the telegrams of a slot
    // A plain item takes two bytes and starts with its position, counted from 0. The ninth item of
    // the second telegram is therefore 2 * 8 bytes on and holds 51 + 8 = 59.
    EXPECT_EQ(t[4][19 + 7 + 2 * 8], 59);
    McfConfigBlock c;
    std::memcpy(&c, t[0].data() + 19 + 6, sizeof c);
    // The string is built with an explicit length because a name that fills all sixteen bytes has
    // no terminator.
    EXPECT_STREQ(std::string(c.name, 16).c_str(), "Many");
    // The configuration counts the references of a slot as a whole, 60, and not the part carried
    // by one telegram. The arrays are indexed from 0, so slot 2 of the inputs is inputs[1].
    EXPECT_EQ(c.outputs[0][1], 60);
    EXPECT_EQ(c.inputs[1][1], 3);
    EXPECT_EQ(c.inputs[1][0], 1);  // the form comes from the type
    // The yearly schedule never sends settings slot 1; its variable slot stays inside the body.
    ASSERT_TRUE(BuildFunctionTelegrams(Input(3, 0), t));
    // The configuration and settings slots 2, 3 and 4. The vector from the previous call is
    // reused, so the size also shows that old telegrams are not kept.
    ASSERT_EQ(t.size(), 4u);
    int32_t length;
    // The length stands at byte 11, which is not a multiple of four; memcpy reads it without
    // relying on alignment.
    std::memcpy(&length, t[3].data() + 11, 4);
    EXPECT_EQ(length, 110);
    uint8_t index = 0;
    IdentifyMcfTelegram(t[1].data() + 19, nullptr, &index);
    EXPECT_EQ(index, 2);
    // Settings only: nothing to send for a function without settings rows.
    McfDownloadInput only = Input(2, 1);
    // Function 2 has a header and references but no settings rows. An empty list is a success here
    // and not an error, so the builder still returns true.
    only.wholeFunction = 0;
    ASSERT_TRUE(BuildFunctionTelegrams(only, t));
    EXPECT_TRUE(t.empty());
}

// Writes a valid backup and damages copies of it, one fault at a time, so that each check answers
// with its own text number: 207 for the sum, 267 for a file that is too short or begins wrongly,
// 205 for a record count that does not fit.
TEST_F(PlantfuncGateway, BackupImagesAreCheckedBeforeUse) {
    SeedGateway();
    Header(1, 1, "Cabinets on");
    McfRow h{};
    ASSERT_EQ(ReadMcfRow(1, 0, 0, 0, h, DbOpGetEqual), 0);
    const int32_t stamp = 77;
    // The stamp is placed directly into the header row because this function was entered locally
    // and never downloaded.
    std::memcpy(reinterpret_cast<uint8_t*>(&h) + kRowStamp, &stamp, 4);
    ASSERT_EQ(DbUpdateC("MCDEF", 0, &h, sizeof h), 0);
    ASSERT_TRUE(WriteBackupFile("012:125", {{1, true}}));
    std::ifstream file(session().program_dir() + "/012_125.MC", std::ios::binary);
    const std::vector<uint8_t> good((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(good.size(), 749u + 134 + 134);  // the header telegram and the start record
    EXPECT_EQ(CheckBackupImage(good), 0);
    std::vector<uint8_t> bad = good;
    // One flipped bit behind the 749 header bytes changes the sum of the file but nothing in its
    // structure.
    bad[800] ^= 1;
    EXPECT_EQ(CheckBackupImage(bad), 207);
    // 700 bytes are less than the header itself, so the check has to answer before it reads fields
    // that are not there.
    EXPECT_EQ(CheckBackupImage(std::vector<uint8_t>(good.begin(), good.begin() + 700)), 267);
    bad = good;
    // The sum starts at byte 6, so changing byte 0 leaves it correct, and the answer can only come
    // from the check of the first byte.
    bad[0] = 71;
    EXPECT_EQ(CheckBackupImage(bad), 267);
    // A record count reaching past the file's end.
    bad = good;
    // The sum covers the bytes from 6 to the end and is stored in bytes 2 to 5. It must be worked
    // out again after the count is changed; with the old sum the image would be turned away as 207
    // before the count is looked at.
    uint32_t sum = 0;
    bad[644] = 5;
    for (size_t i = 6; i < bad.size(); ++i) sum += bad[i];
    std::memcpy(&bad[2], &sum, 4);
    EXPECT_EQ(CheckBackupImage(bad), 205);
    // No function of known type: the file goes.
    ASSERT_TRUE(WriteBackupFile("012:125", {}));
    EXPECT_FALSE(std::ifstream(session().program_dir() + "/012_125.MC").good());
}

// A function of `type` as the editors leave it: a reference on every input
// and output of the type (sixty evaporators on an optimiser's first input),
// a reference on every schedule slot and rows on every settings slot it
// sends (three rows where a slot is read in parts).
void SeedFunction(uint8_t number, uint8_t type) {
    // The type record decides which slots exist, so the seeded rows follow the program's own table
    // instead of a second list kept here. An unknown type has no record and ends the helper.
    const McfTypeRecord* t = FindMcfTypeRecord(type);
    ASSERT_NE(t, nullptr);
    char name[16];
    std::snprintf(name, sizeof name, "Function %d", type);
    Header(number, type, name);
    auto put = [](McfRow r) { ASSERT_EQ(DbInsertC("MCDEF", 0, &r, sizeof r), 0); };
    for (bool input : {true, false}) {
        const uint8_t mask = input ? t->byInputMask : t->byOutputMask;
        for (int i = 1; i <= 8; ++i) {
            // Bit i - 1 of the mask stands for slot i: a mask of 5, binary 101, means slots 1 and
            // 3. Slots the type does not have stay without rows.
            if (!(mask >> (i - 1) & 1)) continue;
            const uint8_t kind = (input ? t->inputs : t->outputs)[i - 1].byKind;
            // Sixty references are more than one telegram carries, so this slot also exercises the
            // joining of several telegrams when it is read back. The other slots get two, enough
            // to show a mix-up of order.
            const int refs = type == 8 && input && i == 1 ? 60 : 2;
            for (int k = 1; k <= refs; ++k) {
                McfRow r = RefRow(number, input ? kSlotInputs : kSlotOutputs, static_cast<uint8_t>(i),
                                  static_cast<uint8_t>(k));
                // A reference of kind 0 has no content of its own. Other kinds carry six bytes, in
                // which the second differs from reference to reference, and kind 2 also sets byte
                // 32, which makes the reference an extended one.
                if (kind != 0) {
                    const uint8_t data[6] = {3, static_cast<uint8_t>(k), 1, 2, 0x34, 0x12};
                    std::memcpy(r.byContent, data, sizeof data);
                    if (kind == 2) r.byContent[32] = 7;
                }
                put(r);
            }
        }
    }
    for (int s = 1; s <= 4; ++s)
        if (t->byScheduleMask >> (s - 1) & 1) put(RefRow(number, kSlotSchedules, static_cast<uint8_t>(s), 1));
    uint8_t sent[4];
    GetMcfTypeCommandSet(type, sent);
    for (int s = 1; s <= 4; ++s) {
        // A slot that the type does not send could never come back from the gateway, so a row
        // there would only be lost.
        if (sent[s - 1] == 0) continue;
        // These slots are spread over three rows, numbered 0 to 2 in the place where references
        // keep their number.
        const bool parts = (type == 8 && s >= 2) || (type == 0 && s == 4);
        for (int row = 0; row < (parts ? 3 : 1); ++row) {
            McfRow r = RefRow(number, kSlotSettings, static_cast<uint8_t>(s), static_cast<uint8_t>(row));
            if (type == 8 && s >= 2) {
                // Twenty evaporators: position, node, section, value.
                r.byContent[0] = 20;
                for (int e = 0; e < 20; ++e) {
                    // Each entry takes five bytes after the leading count, so twenty entries end
                    // at byte 101. Positions run on over the rows: row 2 holds positions 40 to 59
                    // and nodes 41 to 60, matching the sixty references of the first input.
                    uint8_t* en = r.byContent + 1 + 5 * e;
                    en[0] = static_cast<uint8_t>(20 * row + e);
                    en[1] = static_cast<uint8_t>(20 * row + e + 1);
                    en[2] = static_cast<uint8_t>(s);
                    en[3] = static_cast<uint8_t>(row + 1);
                }
            } else if (type == 0 && s == 4) {
                r.byContent[0] = 10;
                // Ten entries of ten bytes each, and only the first byte of each is set. The
                // numbers run on from row to row: 1 to 10, 11 to 20 and 21 to 30.
                for (int e = 0; e < 10; ++e) r.byContent[1 + 10 * e] = static_cast<uint8_t>(10 * row + e + 1);
            } else {
                // The pattern depends on function, slot and byte, so content that lands in the
                // wrong slot or function shows. The highest value used, 9 * 16 + 4 + 19 = 167,
                // still fits in a byte.
                for (int b = 0; b < 20; ++b) r.byContent[b] = static_cast<uint8_t>(number * 16 + s + b);
            }
            put(r);
        }
    }
}

// Compares two ways into MCDEF: read from the gateway, then restored from the backup file. The
// first result is the measure for the second, so both must agree in each row and each content
// byte.
TEST_F(PlantfuncGateway, AFunctionOfEveryTypeIsRestoredFromTheBackupAsTheGatewayHoldsIt) {
    std::vector<BackupFunction> listed;
    ASSERT_NO_FATAL_FAILURE(IntoGateway({0, 1, 2, 3, 4, 5, 6, 7, 8}, listed));
    auto rows = [this] { return AllRows(); };
    // Read from the gateway telegram by telegram.
    ASSERT_EQ(RunUpload(nullptr, "012:125", "Gateway 12"), 0);
    const auto read = rows();
    // Type 8 is function 9. Its settings slots 2 to 4 have three rows each, which gives 9, and its
    // first input keeps all sixty references.
    EXPECT_EQ(One("SELECT COUNT(*) FROM MCDEF WHERE byMCFNo = 9 AND bySlotType = 4 AND bySlotNo >= 2"), "9");
    EXPECT_EQ(One("SELECT COUNT(*) FROM MCDEF WHERE byMCFNo = 9 AND bySlotType = 1 AND bySlotNo = 1"), "60");
    ASSERT_TRUE(WriteBackupFile("012:125", listed));
    // In step with the gateway: restored from the backup, the live settings read again.
    ASSERT_EQ(RunUpload(nullptr, "012:125", "Gateway 12"), 0);
    const auto restored = rows();
    // Equal sizes are required before the loop, since it indexes both results with the same
    // counter.
    ASSERT_EQ(restored.size(), read.size());
    for (size_t i = 0; i < read.size(); ++i) EXPECT_EQ(restored[i], read[i]) << "row " << i;
    // The count covers both uploads. One read per function means that the second upload took the
    // configuration from the file.
    for (int n = 1; n <= 9; ++n) EXPECT_EQ(ConfigurationReads(n), 1) << "function " << n;
    EXPECT_EQ(boxes_, std::vector<std::string>{});
}

// Breaks the database connection in the middle of writing the backup and then checks that the
// incomplete file is recognised and not used.
TEST_F(PlantfuncGateway, ABackupWhoseWritingFailedIsRefusedAndEveryFunctionReadAgain) {
    std::vector<BackupFunction> listed;
    ASSERT_NO_FATAL_FAILURE(IntoGateway({1, 2, 3}, listed));
    auto rows = [this] { return AllRows(); };
    ASSERT_EQ(RunUpload(nullptr, "012:125", "Gateway 12"), 0);
    const auto read = rows();
    // The header rows read well, but the program's connection is lost while
    // the output rows of function 2 are read for its telegrams.
    ASSERT_TRUE(db().exec("RENAME TABLE MCDEF TO MCDEF_rows")) << db().error();
    // The view takes the name of the table, so the program reads through it unchanged. Only the
    // output rows of function 2 are slow. SLEEP returns 0 when it ends undisturbed, so the value
    // would be right; the delay just gives the second thread time to find the connection.
    ASSERT_TRUE(db().exec("CREATE VIEW MCDEF AS SELECT byMCFNo, bySlotType, bySlotNo, byIORef, "
                          "IF(byMCFNo = 2 AND bySlotType = 2, wValue + SLEEP(30), wValue) AS wValue, "
                          "byContent FROM MCDEF_rows"))
        << db().error();
    // Written by the thread and read only after join, so it needs no lock.
    std::string killed;
    // A second thread with a connection of its own is needed because the test's thread is held in
    // WriteBackupFile while the query sleeps.
    std::thread killer([&] {
        zrtest::DbClient c;
        if (!c.connect(server())) {
            killed = "no connection: " + c.error();
            return;
        }
        // The limit lies below the 30 seconds of the sleep, so a search that finds nothing ends
        // with a clear text instead of waiting on.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            // The search text itself contains MCDEF and would find its own entry in the list; the
            // state 'User sleep' leaves only the query held up by the view.
            const auto r = c.rows("SELECT ID FROM information_schema.PROCESSLIST WHERE STATE = 'User sleep' "
                                  "AND INFO LIKE '%MCDEF%' AND DB = '" + database() + "'");
            if (!r.empty() && !r[0].empty()) {
                killed = c.exec("KILL CONNECTION " + r[0][0]) ? "killed" : c.error();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        killed = "no read of the output rows within 20 s";
    });
    const bool written = WriteBackupFile("012:125", listed);
    // Joined before the first ASSERT that follows. An early return with the thread still joinable
    // would end the whole process.
    killer.join();
    EXPECT_EQ(killed, "killed");
    // The view has to go before the table can take its name back. The result of the writing is
    // judged after this, so the table is already restored.
    ASSERT_TRUE(db().exec("DROP VIEW MCDEF")) << db().error();
    ASSERT_TRUE(db().exec("RENAME TABLE MCDEF_rows TO MCDEF")) << db().error();
    EXPECT_FALSE(written);
    ASSERT_EQ(boxes_.size(), 1u);  // the database error
    // Cleared so that the next comparison sees only what the upload itself reports.
    boxes_.clear();
    // The next upload refuses the file and reads every function from the gateway.
    ASSERT_EQ(RunUpload(nullptr, "012:125", "Gateway 12"), 0);
    EXPECT_EQ(boxes_, std::vector<std::string>{LoadMcfText(207) + "\n" + LoadMcfText(268)});
    // The rows equal those of the first upload, so nothing of the broken file got into the table.
    // Two configuration reads per function, one for each upload, confirm that the gateway was
    // asked again.
    EXPECT_EQ(rows(), read);
    for (int n = 2; n <= 4; ++n) EXPECT_EQ(ConfigurationReads(n), 2) << "function " << n;
}

// Watches the upload dialog's label and progress bar: the steps of the bar
// once the consistency check began, and a Cancel pressed at its start.
struct CheckWatch {
    // A window procedure receives no pointer to an object, so the two static procedures find their
    // watch here. Only one watch can be attached at a time.
    static CheckWatch* current;
    // The procedures the two controls had before. Messages are handed on to them, otherwise the
    // label would not change its text and the bar would not move.
    WNDPROC label = nullptr, bar = nullptr;
    HWND dialog = nullptr;
    bool checking = false, cancel = false;
    int steps = 0;
    static LRESULT CALLBACK Label(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
        // The start of the check is known only by the label being set to text 276. The null test
        // guards the comparison, since WM_SETTEXT may carry no text.
        if (msg == WM_SETTEXT && lParam && LoadMcfText(276) == reinterpret_cast<const char*>(lParam)) {
            current->checking = true;
            // Posted and not sent, so the label is finished first and the dialog meets the Cancel
            // when it next takes messages, as with a real click.
            if (current->cancel) PostMessage(current->dialog, WM_COMMAND, IDCANCEL, 0);
        }
        return CallWindowProc(current->label, w, msg, wParam, lParam);
    }
    static LRESULT CALLBACK Bar(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
        // Steps before the label announced the check belong to earlier phases and are not counted.
        if (msg == PBM_STEPIT && current->checking) ++current->steps;
        return CallWindowProc(current->bar, w, msg, wParam, lParam);
    }
    void Attach(HWND d) {
        // Set before the procedures are replaced, because both of them use it from their first
        // message on.
        current = this;
        dialog = d;
        label = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(GetDlgItem(d, IDC_LABEL), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Label)));
        bar = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(GetDlgItem(d, IDC_PROGRESS), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Bar)));
    }
};
CheckWatch* CheckWatch::current = nullptr;

// Runs the same upload twice, once to its end and once with Cancel pressed as the consistency
// check begins. The return value tells the two apart.
TEST_F(PlantfuncGateway, TheConsistencyCheckShowsItsProgressAndStopsAtCancel) {
    std::vector<BackupFunction> listed;
    ASSERT_NO_FATAL_FAILURE(IntoGateway({1, 2, 3}, listed));
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "to its end");
        // A new watch for each pass starts with no steps and the check not yet seen.
        CheckWatch watch;
        watch.cancel = cancel;
        // The watch is attached when the dialog opens, before the upload reaches the check. After
        // a cancel the number of steps depends on when the message is taken, so only the full run
        // compares it.
        zrm::driver::OnDialog upload(IDD_TRANSFER, [&](const OpenedDialog& d) { watch.Attach(d.dialog); });
        EXPECT_EQ(RunUpload(nullptr, "012:125", "Gateway 12"), cancel ? IDCANCEL : 0);
        EXPECT_TRUE(watch.checking);
        // One step a function.
        if (!cancel) EXPECT_EQ(watch.steps, 3);
    }
}

// Follows a gateway whose checksum differs from the network's: continued after Yes, stopped after
// No, then reset and in step again.
TEST_F(PlantfuncGateway, OutOfStepNetworkAndTheReset) {
    SeedGateway();
    g_Dispatcher = dispatcher_;
    Control(std::to_string(kGatewayUnit) + " 1 0");  // another network checksum
    // The question is answered Yes by the fixture's handler, and the upload reports IDOK; an
    // upload in step returns 0.
    EXPECT_EQ(RunUpload(nullptr, "012:125", "Gateway 12"), IDOK);
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(One("SELECT COUNT(*) FROM MCDEF"), "5");
    // Without the consistency check no reference is marked.
    EXPECT_EQ(One("SELECT MAX(wValue) FROM MCDEF WHERE bySlotType IN (1, 2)"), "0");
    EXPECT_EQ(g_Memory.total, 64 * 1024);
    EXPECT_EQ(g_Memory.free, 32 * 1024);
    EXPECT_EQ(g_Memory.limits[8], 10);

    // Refusing the question stops the upload.
    handler_ = std::make_unique<zrm::ScopedMessageBoxHandler>([](const zrm::MessageBoxRequest&) { return IDNO; });
    // The new handler answers IDNO and stays in place for the rest of the test.
    EXPECT_EQ(RunUpload(nullptr, "012:125", "Gateway 12"), IDCANCEL);

    // In this mode the upload sends the reset telegram and ends with IDCANCEL instead of reading
    // functions. The count below shows that it went out once.
    g_Mode = kModeReset;
    EXPECT_EQ(RunUpload(nullptr, "012:125", "Gateway 12"), IDCANCEL);
    EXPECT_EQ(Requests("a08001"), 1);
    g_Mode = kModeFull;
    Control(std::to_string(kGatewayUnit) + " 4660 0");
    EXPECT_EQ(RunUpload(nullptr, "012:125", "Gateway 12"), 0);  // an empty gateway is in step
    EXPECT_EQ(One("SELECT COUNT(*) FROM MCDEF"), "0");
}

// Takes the network from the settings file instead of a click, then changes to another one within
// the same picker.
TEST_F(PlantfuncGateway, AFixedNetworkConnectsAtOnceAndAnotherNetworkReconnects) {
    Unit("013:125", 33, "Gateway 13", 0x55, 1);  // its unit echoes: checksum 0
    // The version 0 marks a gateway without master control functions. It has to be missing from
    // the list, and choosing it through the settings file has to end with a message.
    Unit("014:125", 33, "Old gateway", 0, 0);
    WriteIni("TESK.INI", "[Systeminfo]\r\nZRServerMode=0\r\n[Connection]\r\nNetwork=013\r\n[Install]\r\nZRADir=" +
                             session().program_dir() + "/\r\n");
    std::vector<std::string> shown, gateways;
    zrm::driver::OnDialog overview(IDD_OVERVIEW, [&](const OpenedDialog& d) {
        char text[64] = {};
        GetDlgItemText(d.dialog, IDC_NETWORKTEXT, text, sizeof text);
        shown.push_back(text);
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    zrm::driver::OnDialog picker(IDD_SELECTNETWORK, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_NETLIST);
        gateways = Lines(list);
        // Network 013 is chosen and connected without a click.
        if (zrtest::PumpUntil([&] { return shown.size() == 1; }, 30000)) {
            // Chosen by its text, so the step does not depend on where the line stands in the
            // list.
            zrm::driver::choose(list, std::string(" 012\tGateway 12"));
            zrm::driver::click(d.dialog, IDOK);
            EXPECT_TRUE(zrtest::PumpUntil([&] { return shown.size() == 2; }, 30000));
        }
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    EXPECT_EQ(RunSelectNetwork(nullptr), IDOK);
    // The gateway without master control functions is not offered.
    EXPECT_EQ(gateways, (std::vector<std::string>{" 012\tGateway 12", " 013\tGateway 13"}));
    EXPECT_EQ(shown, (std::vector<std::string>{"013:125  Gateway 13", "012:125  Gateway 12"}));
    // The out-of-step question of gateway 13, which answers another checksum.
    EXPECT_EQ(boxes_.size(), 1u);

    // A fixed network whose gateway has no master control functions ends the picker.
    WriteIni("TESK.INI", "[Systeminfo]\r\nZRServerMode=0\r\n[Connection]\r\nNetwork=014\r\n");
    boxes_.clear();
    EXPECT_EQ(RunSelectNetwork(nullptr), IDOK);
    EXPECT_EQ(boxes_, std::vector<std::string>{"The connected network does not support master control functions!"});
}

}  // namespace

namespace {

// A yearly schedule 2 used by the day/night functions 3 and 4, and an
// on/off function 5.
void SeedScheduleAndUsers() {
    Header(2, 0, "Holidays");
    Header(3, 3, "Lights");
    Header(4, 3, "Fans");
    Header(5, 1, "Cabinets on");
    // Both rows point from schedule slot 1 to function 2, which is what the reference check finds
    // when the schedule is to be deleted.
    for (uint8_t n : {3, 4}) {
        McfRow r = RefRow(n, kSlotSchedules, 1, 2);
        ASSERT_EQ(DbInsertC("MCDEF", 0, &r, sizeof r), 0);
    }
    // Function 5 thereby has two rows, a header and a setting, so the tests can see that a delete
    // takes both and a refused one leaves both.
    McfRow s = RefRow(5, kSlotSettings, 1, 0);
    ASSERT_EQ(DbInsertC("MCDEF", 0, &s, sizeof s), 0);
}

}  // namespace

// The overview's Delete: a yearly schedule still in use is offered for Skip
// or Stop, the other functions go on; the gateway sees one delete per function.
TEST_F(PlantfuncGateway, DeletesAFunctionOnlyAfterTheReferenceCheck) {
    SeedScheduleAndUsers();
    g_Dispatcher = dispatcher_;
    User(true);
    g_Memory.total = 1000;
    g_Memory.free = 100;
    // Lines sorted by type name: 3, 4 (Day/Night), 2 (Yearly), 5 (ZRC On).
    std::vector<std::vector<int>> selections = {{2, 3}, {2}};
    // One answer per expected question, taken from the front. The value is also the identifier of
    // the button that is clicked. That the list is empty at the end shows that both questions came
    // and no answer was left.
    std::vector<int> answers = {kRefSkip, kRefStop};
    std::vector<std::string> subjects;
    std::vector<std::vector<std::string>> referrers;
    zrm::driver::OnDialog question(IDD_REFERENCED, [&](const OpenedDialog& d) {
        char text[80] = {};
        GetDlgItemText(d.dialog, IDC_REFSUBJECT, text, sizeof text);
        subjects.push_back(text);
        referrers.push_back(Lines(GetDlgItem(d.dialog, IDC_REFLIST)));
        const int answer = answers.front();
        answers.erase(answers.begin());
        zrm::driver::click(d.dialog, answer);
    });
    std::vector<std::vector<std::string>> shown;
    zrm::driver::OnDialog overview(IDD_OVERVIEW, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_FUNCTIONS);
        for (const auto& sel : selections) {
            // The first line is chosen plainly, which drops an earlier selection; the following
            // ones are added with the Ctrl key.
            for (size_t k = 0; k < sel.size(); ++k) Choose(list, sel[k], k ? MK_CONTROL : 0);
            zrm::driver::click(d.dialog, IDC_DELETE);
            shown.push_back(Lines(list));
        }
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    EXPECT_EQ(RunOverview(nullptr, "012:125", "Gateway 12", true), IDCANCEL);

    // Required before referrers[0] is read, since both lists are filled by the same handler.
    ASSERT_EQ(subjects, (std::vector<std::string>{"2   Holidays", "2   Holidays"}));
    EXPECT_EQ(referrers[0], (std::vector<std::string>{"3\tLights", "4\tFans"}));
    // Skip left the schedule and deleted 5; Stop ended the second run.
    EXPECT_EQ(One("SELECT COUNT(*) FROM MCDEF WHERE byMCFNo = 5"), "0");
    EXPECT_EQ(One("SELECT COUNT(*) FROM MCDEF WHERE byMCFNo = 2"), "1");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].size(), 3u);
    // The memory is credited for function 5 alone; the skipped schedule still occupies its place.
    EXPECT_EQ(g_Memory.free, 100 + GetMcfTypeSetupSize(1));
    // One delete telegram: command 90, body: count 1 and the number 5.
    EXPECT_EQ(Requests("a08000ffff0105"), 1);
    EXPECT_EQ(Requests("a080"), 1);
    const std::string log = One("SELECT szEventTxt FROM EVENTLOG");
    EXPECT_NE(log.find("Cabinets on is/are deleted"), std::string::npos) << log;

    // The users gone, the schedule itself is deleted without a question.
    std::vector<McfListItem> items;
    ASSERT_TRUE(LoadFunctionList(items));
    // The users come before the schedule, so by the time function 2 is checked nothing refers to
    // it any longer.
    EXPECT_EQ(RunDeleteFunctions(nullptr, "012:125", {3, 4, 2}, items), 0);
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(One("SELECT COUNT(*) FROM MCDEF"), "0");
    EXPECT_TRUE(answers.size() == 0u);
    // One delete from the overview and three from this call, each function with a telegram of its
    // own.
    EXPECT_EQ(Requests("a080"), 4);
}

TEST_F(PlantfuncGateway, ARefusedDeleteKeepsTheRowsAndEndsTheOverview) {
    SeedScheduleAndUsers();
    g_Dispatcher = dispatcher_;
    // The checksum stays in step; only the change is refused, with code 16.
    Control(std::to_string(kGatewayUnit) + " 4660 16");
    std::vector<McfListItem> items;
    ASSERT_TRUE(LoadFunctionList(items));
    EXPECT_EQ(RunDeleteFunctions(nullptr, "012:125", {5}, items), 1);
    EXPECT_EQ(One("SELECT COUNT(*) FROM MCDEF WHERE byMCFNo = 5"), "2");
    EXPECT_EQ(items.size(), 4u);
    EXPECT_EQ(One("SELECT COUNT(*) FROM EVENTLOG"), "0");
    // No Cancel is clicked here. The overview must close by itself after the refused delete, and
    // it then returns 0.
    zrm::driver::OnDialog overview(IDD_OVERVIEW, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_FUNCTIONS);
        Choose(list, 3);
        zrm::driver::click(d.dialog, IDC_DELETE);
    });
    EXPECT_EQ(RunOverview(nullptr, "012:125", "Gateway 12", true), 0);
}

// Start sends one telegram for all functions; stop clears the gateway marks
// and, where no mark is left, the function's error marks.
TEST_F(PlantfuncGateway, StartsAndStopsWithOneTelegram) {
    g_Dispatcher = dispatcher_;
    Header(3, 3, "Lights");
    Header(4, 3, "Fans", kHeaderError);
    Header(5, 1, "Cabinets on", kHeaderError | kHeaderConflict);
    // The two functions differ only in the low bit. Stop takes away the 0x100 mark: function 4
    // goes from 0x101 to 1 and keeps its error, function 5 goes from 0x100 to 0 and loses its
    // header marks too.
    for (const auto& [n, flags] : std::vector<std::pair<uint8_t, uint16_t>>{{4, 0x101}, {5, 0x100}}) {
        McfRow r = RefRow(n, kSlotOutputs, 1, 1, flags);
        ASSERT_EQ(DbInsertC("MCDEF", 0, &r, sizeof r), 0);
    }
    std::vector<McfListItem> items;
    ASSERT_TRUE(LoadFunctionList(items));
    ASSERT_EQ(RunStartStopFunctions(nullptr, kCommandStart, "012:125", {3, 4, 5}, items), 0);
    // After the fixed part come the count and the numbers: 03, then 03, 04 and 05.
    EXPECT_EQ(Requests("2080ffffff03030405"), 1);
    for (uint8_t n : {3, 4, 5}) {
        McfRow h{};
        ASSERT_EQ(ReadMcfRow(n, 0, 0, 0, h, DbOpGetEqual), 0);
        EXPECT_TRUE(HeaderStatus(h) & kHeaderStarted) << int(n);
        // The answer of the gateway brings a new stamp, so a value left at zero would show that it
        // was not stored.
        EXPECT_GT(HeaderStamp(h), 1000) << int(n);
    }
    for (const McfListItem& it : items) EXPECT_TRUE(it.state & kListStarted) << int(it.number);

    ASSERT_EQ(RunStartStopFunctions(nullptr, kCommandStop, "012:125", {4, 5}, items), 0);
    EXPECT_EQ(One("SELECT wValue FROM MCDEF WHERE byMCFNo = 5 AND bySlotType = 2"), "0");
    EXPECT_EQ(One("SELECT wValue FROM MCDEF WHERE byMCFNo = 4 AND bySlotType = 2"), "1");
    McfRow h{};
    ASSERT_EQ(ReadMcfRow(5, 0, 0, 0, h, DbOpGetEqual), 0);
    EXPECT_EQ(HeaderStatus(h), 0);
    ASSERT_EQ(ReadMcfRow(4, 0, 0, 0, h, DbOpGetEqual), 0);
    EXPECT_EQ(HeaderStatus(h), kHeaderError);
    auto log = db().rows("SELECT szEventTxt FROM EVENTLOG ORDER BY dtTidStemp");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0][0].find("is/are started"), std::string::npos);
    EXPECT_NE(log[1][0].find("Fans"), std::string::npos);
    EXPECT_NE(log[1][0].find("is/are stopped"), std::string::npos);

    // A refusal changes nothing locally.
    Control(std::to_string(kGatewayUnit) + " 4660 5");
    // The items and the header are compared with the state after the start: function 3 was not
    // part of the stop above and must still be marked as started.
    EXPECT_EQ(RunStartStopFunctions(nullptr, kCommandStop, "012:125", {3}, items), 2);
    ASSERT_EQ(ReadMcfRow(3, 0, 0, 0, h, DbOpGetEqual), 0);
    EXPECT_TRUE(HeaderStatus(h) & kHeaderStarted);
}

// Start and Stop chosen on the overview send only the selected functions
// the command may touch: a started yearly schedule is not stopped with a
// started function, a function in error is not started with a stopped one.
TEST_F(PlantfuncGateway, StartAndStopOfTheOverviewSendOnlyTheFunctionsTheyMayTouch) {
    // The four functions are one startable and one stoppable, each paired with one that the
    // command must leave out.
    g_Dispatcher = dispatcher_;
    Header(1, 0, "Year", kHeaderStarted);
    Header(2, 3, "Lights", kHeaderStarted);
    Header(3, 3, "Fans", kHeaderError);
    Header(4, 1, "Cabinets on");
    auto row = [](HWND list, const char* name) {
        const std::vector<std::string> lines = Lines(list);
        // The name is searched between its tabs, so it matches the whole column and not a part of
        // another text. Looking the line up again each time keeps the test independent of the sort
        // order and of changes made by Stop.
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(std::string("\t") + name + "\t") != std::string::npos) return static_cast<int>(i);
        return -1;
    };
    zrm::driver::OnDialog overview(IDD_OVERVIEW, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_FUNCTIONS);
        Choose(list, row(list, "Year"));
        Choose(list, row(list, "Lights"), MK_CONTROL);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d.dialog, IDC_STOP)));
        zrm::driver::click(d.dialog, IDC_STOP);
        Choose(list, row(list, "Fans"));
        Choose(list, row(list, "Cabinets on"), MK_CONTROL);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d.dialog, IDC_START)));
        zrm::driver::click(d.dialog, IDC_START);
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    RunOverview(nullptr, "012:125", "Gateway 12", true);
    // The telegram carries the count 1 and the number 2. The next line looks for the form it would
    // have with both selected functions, count 2 and the numbers 1 and 2.
    EXPECT_EQ(Requests("4080ffffff0102"), 1);
    EXPECT_EQ(Requests("4080ffffff020102"), 0);
    EXPECT_EQ(Requests("2080ffffff0104"), 1);
    EXPECT_EQ(Requests("2080ffffff020304"), 0);
    McfRow h{};
    ASSERT_EQ(ReadMcfRow(1, 0, 0, 0, h, DbOpGetEqual), 0);
    EXPECT_TRUE(HeaderStatus(h) & kHeaderStarted);  // the schedule runs on
    ASSERT_EQ(ReadMcfRow(2, 0, 0, 0, h, DbOpGetEqual), 0);
    EXPECT_FALSE(HeaderStatus(h) & kHeaderStarted);
    ASSERT_EQ(ReadMcfRow(3, 0, 0, 0, h, DbOpGetEqual), 0);
    EXPECT_FALSE(HeaderStatus(h) & kHeaderStarted);
    ASSERT_EQ(ReadMcfRow(4, 0, 0, 0, h, DbOpGetEqual), 0);
    EXPECT_TRUE(HeaderStatus(h) & kHeaderStarted);
    auto log = db().rows("SELECT szEventTxt FROM EVENTLOG ORDER BY dtTidStemp");
    // One event for each command. Each must name the function that was sent and must not name the
    // one that was left out.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0][0].find("Lights"), std::string::npos);
    EXPECT_EQ(log[0][0].find("Year"), std::string::npos);
    EXPECT_NE(log[1][0].find("Cabinets on"), std::string::npos);
    EXPECT_EQ(log[1][0].find("Fans"), std::string::npos);
}

namespace {

// Types a forced period into the ten date fields ("" leaves a field empty).
void TypePeriod(HWND dialog, const std::array<const char*, 10>& fields) {
    // The ten fields have consecutive identifiers from IDC_YS_FROM: year, month, day, hour and
    // minute of the start, then the same of the end.
    for (int k = 0; k < 10; ++k) zrm::driver::set_field(dialog, IDC_YS_FROM + k, fields[static_cast<size_t>(k)]);
}

int ListCount(HWND dialog) { return static_cast<int>(SendDlgItemMessage(dialog, IDC_YS_LIST, LB_GETCOUNT, 0, 0)); }

}  // namespace

// A new yearly schedule with 30 forced periods across the leap day: an
// overlapping period and a 29th of February in 2023 are refused, the full
// list stops Add, and the function is saved, sent and logged.
TEST_F(PlantfuncGateway, YearlyScheduleWithThirtyForcedPeriodsIsSavedSentAndLogged) {
    g_Dispatcher = dispatcher_;
    User(true);
    auto passwords = TypePasswords("GATE01");
    // Both start with values that fail the test, so an editor that never opened cannot pass
    // unnoticed.
    bool addOffAtThirty = false;
    int countAfterRefusals = -1;
    zrm::driver::OnDialog editor(IDD_YEARLY, [&](const OpenedDialog& d) {
        zrm::driver::set_field(d.dialog, IDC_YS_NAME, "Holidays 2024");
        // Monday, first period 06:00-22:00.
        for (int f = 0; f < 4; ++f) zrm::driver::set_field(d.dialog, IDC_YS_GRID + f, f == 0 ? "06" : f == 2 ? "22" : "00");
        char day[4];
        // One period for each day of February 2024, 08:00 to 18:00, which leaves exactly one place
        // of thirty free.
        for (int n = 1; n <= 29; ++n) {
            std::snprintf(day, sizeof day, "%02d", n);
            TypePeriod(d.dialog, {"2024", "02", day, "08", "00", "2024", "02", day, "18", "00"});
            zrm::driver::click(d.dialog, IDC_YS_ADD);
        }
        TypePeriod(d.dialog, {"2024", "02", "28", "12", "00", "2024", "03", "01", "10", "00"});  // overlaps the 28th
        zrm::driver::click(d.dialog, IDC_YS_ADD);
        TypePeriod(d.dialog, {"2023", "02", "29", "08", "00", "2023", "02", "29", "18", "00"});  // no leap year
        zrm::driver::click(d.dialog, IDC_YS_ADD);
        // Still 29, so neither refused period was added.
        countAfterRefusals = ListCount(d.dialog);
        TypePeriod(d.dialog, {"", "12", "24", "00", "00", "", "12", "26", "23", "59"});  // yearly event
        zrm::driver::click(d.dialog, IDC_YS_ADD);
        // Read while the editor is open, right after the thirtieth entry.
        addOffAtThirty = !IsWindowEnabled(GetDlgItem(d.dialog, IDC_YS_ADD));
        zrm::driver::click(d.dialog, IDOK);
    });
    // No function 7 exists yet, so the editor creates one. The same context is used again below,
    // where the function is found and changed.
    McfEditContext c{};
    std::strcpy(c.gateway, "012:125");
    c.type = 0;
    c.number = 7;
    EXPECT_EQ(RunYearlySchedule(nullptr, c), IDOK);
    EXPECT_EQ(countAfterRefusals, 29);
    EXPECT_TRUE(addOffAtThirty);
    ASSERT_GE(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0], "Time period overlaps with the exsiting period: '2024.02.28 08:00 -> 2024.02.28 18:00 - On'.");
    EXPECT_EQ(boxes_[1], "Day number for this month has been exeeded.");
    EXPECT_EQ(prompts_, 1);

    // Three rows of ten entries; the 29th of February is entry 28, the
    // yearly event (shown with the year 0000) sorts first.
    int entries = 0;
    for (uint8_t k = 0; k < 3; ++k) {
        McfRow r{};
        ASSERT_EQ(ReadMcfRow(7, 4, 4, k, r, DbOpGetEqual), 0) << int(k);
        entries += r.byContent[0];
    }
    EXPECT_EQ(entries, 30);
    McfRow r{};
    ASSERT_EQ(ReadMcfRow(7, 4, 4, 0, r, DbOpGetEqual), 0);
    int32_t start = 0, end = 0;
    // An entry follows the leading count byte and has ten bytes: position, value, then start and
    // end of four bytes each. The start of the first entry is therefore at 1 + 2.
    std::memcpy(&start, r.byContent + 1 + 2, 4);
    EXPECT_EQ(start, 357 * 86400);  // 1970-12-24 00:00
    ASSERT_EQ(ReadMcfRow(7, 4, 4, 2, r, DbOpGetEqual), 0);
    // The third row holds positions 20 to 29, so its tenth entry, at 1 + 10 * 9, has position 29.
    const uint8_t* leap = r.byContent + 1 + 10 * 9;
    std::memcpy(&start, leap + 2, 4);
    std::memcpy(&end, leap + 6, 4);
    EXPECT_EQ(leap[0], 29);
    EXPECT_EQ(leap[1], 1);
    EXPECT_EQ(start, 1709164800 + 8 * 3600);  // 2024-02-29 08:00
    EXPECT_EQ(end, 1709164800 + 18 * 3600);
    ASSERT_EQ(ReadMcfRow(7, 4, 2, 0, r, DbOpGetEqual), 0);
    int16_t monday[2];
    std::memcpy(monday, r.byContent, 4);
    // The week is kept in minutes after midnight, two bytes a time: 06:00 is 360 and 22:00 is
    // 1320.
    EXPECT_EQ(monday[0], 6 * 60);
    EXPECT_EQ(monday[1], 22 * 60);
    McfRow h{};
    ASSERT_EQ(ReadMcfRow(7, 0, 0, 0, h, DbOpGetEqual), 0);
    EXPECT_EQ(HeaderName(h), "Holidays 2024");
    EXPECT_GT(HeaderStamp(h), 1000);  // the gateway took the function
    EXPECT_GE(Writes(), 6);           // configuration, two week rows, three forced rows
    EXPECT_NE(One("SELECT szEventTxt FROM EVENTLOG").find("Holidays 2024 is created"), std::string::npos);

    // Opened again: the 30 periods come back; one deleted is a list change
    // sent without the configuration and logged as such.
    std::vector<std::string> shown;
    zrm::driver::OnDialog again(IDD_YEARLY, [&](const OpenedDialog& d) {
        // Taken before the deletion, so it shows the list as it was loaded from the rows.
        shown = Lines(GetDlgItem(d.dialog, IDC_YS_LIST));
        Choose(GetDlgItem(d.dialog, IDC_YS_LIST), 1);
        zrm::driver::click(d.dialog, IDC_YS_DELETE);
        zrm::driver::click(d.dialog, IDOK);
    });
    EXPECT_EQ(RunYearlySchedule(nullptr, c), IDOK);
    // Required before the first and the last line are read.
    ASSERT_EQ(shown.size(), 30u);
    EXPECT_EQ(shown[0], "0000.12.24\t00:00\t->\t0000.12.26\t23:59\t-\tOn");
    EXPECT_EQ(shown[29], "2024.02.29\t08:00\t->\t2024.02.29\t18:00\t-\tOn");
    ASSERT_EQ(ReadMcfRow(7, 4, 4, 2, r, DbOpGetEqual), 0);
    EXPECT_EQ(r.byContent[1 + 10 * 9 + 1], 255);  // 29 in use, one free entry
    auto log = db().rows("SELECT szEventTxt FROM EVENTLOG ORDER BY dtTidStemp");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[1][0].find("'Force schedule to' is changed"), std::string::npos) << log[1][0];
}

// The schedule picker: the referenced schedule comes selected, too many
// chosen are refused, and a schedule created on the way can be chosen.
TEST_F(PlantfuncGateway, SchedulePickerRefusesTooManyAndCreatesAYearlySchedule) {
    g_Dispatcher = dispatcher_;
    User(true);
    g_Memory.total = 4000;
    g_Memory.free = 4000;
    g_Memory.limits[0] = 5;
    // The numbers 2, 3, 5 and 6 are taken, so a new schedule gets 1. Only functions 2 and 5 are
    // yearly schedules and may appear in the picker.
    Header(2, 0, "Holidays");
    Header(3, 3, "Lights");
    Header(5, 0, "Summer");
    Header(6, 1, "Cabinets on");
    McfRefList list;
    list.rows.push_back(RefRow(3, kSlotSchedules, 1, 2));
    auto passwords = TypePasswords("GATE01");
    zrm::driver::OnDialog editor(IDD_YEARLY, [&](const OpenedDialog& d) {
        zrm::driver::set_field(d.dialog, IDC_YS_NAME, "Winter");
        TypePeriod(d.dialog, {"2024", "01", "01", "00", "00", "2024", "01", "07", "23", "59"});
        zrm::driver::click(d.dialog, IDC_YS_ADD);
        zrm::driver::click(d.dialog, IDOK);
    });
    std::vector<std::string> before, after;
    bool newEnabled = false;
    zrm::driver::OnDialog picker(IDD_SELECTSCHEDULE, [&](const OpenedDialog& d) {
        HWND box = GetDlgItem(d.dialog, IDC_SS_LIST);
        before = Lines(box);
        // LB_GETSEL returns a positive value for a selected line, 0 for another and LB_ERR, which
        // is negative, for a wrong index; hence greater than zero.
        EXPECT_GT(SendMessage(box, LB_GETSEL, 0, 0), 0);  // the referenced schedule
        SendMessage(box, LB_SETSEL, TRUE, 1);
        zrm::driver::click(d.dialog, IDOK);  // two where one is allowed
        // Asked after the refused OK, so it also shows that the dialog stayed open.
        newEnabled = IsWindowEnabled(GetDlgItem(d.dialog, IDC_SS_NEW));
        zrm::driver::click(d.dialog, IDC_SS_NEW);
        after = Lines(box);
        // Index -1 addresses all lines. The old selection has to be cleared, because the schedule
        // already referenced would again make two with the new one.
        SendMessage(box, LB_SETSEL, FALSE, -1);
        SendMessage(box, LB_SETSEL, TRUE, 2);
        zrm::driver::click(d.dialog, IDOK);
    });
    EXPECT_EQ(RunSelectSchedule(nullptr, "Schedules", 3, "012:125", list, 3, 1), IDOK);
    EXPECT_EQ(before, (std::vector<std::string>{" \t002\tHolidays", " \t005\tSummer"}));
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_[0], "Number of selected schedules are 2.Max allowed number  are 1");
    EXPECT_TRUE(newEnabled);
    ASSERT_EQ(after.size(), 3u);
    // The new schedule stands at the end of the list although its number is the lowest.
    EXPECT_EQ(after[2], " \t001\tWinter");  // the first free number
    ASSERT_EQ(list.rows.size(), 1u);
    // The reference to schedule 2 has been replaced and not joined by another, and the list is
    // marked as modified so that the caller knows to save it.
    EXPECT_EQ(list.rows[0].byIORef, 1);
    EXPECT_TRUE(list.modified);
    EXPECT_EQ(g_Memory.free, 4000 - GetMcfTypeSetupSize(0));
    McfRow h{};
    ASSERT_EQ(ReadMcfRow(1, 0, 0, 0, h, DbOpGetEqual), 0);
    EXPECT_GT(HeaderStamp(h), 1000);
}

// The function report as a PDF: the overview of all functions, the yearly
// schedule's week and forced periods, and the references with their
// messages; a peak-shaving function adds no section.
TEST_F(PlantfuncGateway, FunctionReportPrintedAsPdf) {
    // The jobs are written below the test's own directory, and the profile entries name a default
    // printer for the report.
    setenv("ZRM_SPOOL_DIR", (session().program_dir() + "/spool").c_str(), 1);
    WriteProfileString("Devices", "Report printer", "winspool,LPT1:");
    WriteProfileString("windows", "device", "Report printer,winspool,LPT1:");
    g_Memory.total = 64000;
    g_Memory.free = 32000;
    Header(2, 0, "Holidays", kHeaderStarted);
    McfRow week = RefRow(2, 4, 2, 0);
    const int16_t monday[2] = {6 * 60, 22 * 60};
    std::memcpy(week.byContent, monday, 4);
    Insert(week);
    McfRow forced = RefRow(2, 4, 4, 0);
    forced.byContent[0] = 2;
    // 24 December is day 358 of 1970, so it begins after 357 full days, and 26 December after 359.
    // The value 0 is printed as Off and 1 as On.
    const ForcedPeriod periods[2] = {{357 * 86400, 359 * 86400 + 23 * 3600 + 59 * 60, 0},
                                     {1709164800 + 8 * 3600, 1709164800 + 18 * 3600, 1}};
    for (int i = 0; i < 2; ++i) {
        uint8_t* e = forced.byContent + 1 + 10 * i;
        e[0] = static_cast<uint8_t>(i);
        e[1] = periods[i].value;
        std::memcpy(e + 2, &periods[i].start, 4);
        std::memcpy(e + 6, &periods[i].end, 4);
    }
    Insert(forced);
    Header(4, 4, "Peak");
    Header(5, 1, "Cabinets on", kHeaderError);
    McfRow in = Row(5, kSlotInputs, 1, 1);
    Insert(in);
    Insert(Row(5, kSlotOutputs, 1, 3, kRefUnitMissing));
    User(false);  // the page header names the first user
    Header(6, 2, "Alarm");
    McfRow alarm = RefRow(6, 4, 2, 0);
    // The values are two bytes each and begin at the odd offset 1, hence the copy. The leading 1
    // is the tick printed as [X].
    const int16_t alarmValues[3] = {12, 20, 28};
    alarm.byContent[0] = 1;
    std::memcpy(alarm.byContent + 1, alarmValues, sizeof alarmValues);
    Insert(alarm);

    plantfunctest::ExpectReportPrinterChoice([] { return PrintFunctionReport("012:125", "Gateway 12", {2, 5, 6, 4}); });
    // Counted after the printer choice has been tried, so only the report printed next makes the
    // difference.
    const size_t before = zrm::print::jobs().size();
    // Function 4 is put last so that the text from its heading to the end of the document belongs
    // to it alone.
    ASSERT_TRUE(PrintFunctionReport("012:125", "Gateway 12", {2, 5, 6, 4}));
    auto jobs = zrm::print::jobs();
    ASSERT_EQ(jobs.size(), before + 1);
    EXPECT_EQ(jobs.back().document, "MCF Print Report");
    const std::string all = PdfText(jobs.back().pdf, session().program_dir() + "/report.txt");
    // The memory line follows from the figures set above: 64000 in all less 32000 free leaves
    // 32000 used, printed as 32K [64K].
    for (const char* want : {"MCF Report printed by Service [SRV]", "Page 1", "Network: 012:125, Gateway 12, Used memory 32K [64K]",
                             "Type Name No. Status", "Yearly Schedule Holidays 2 On", "Peak Shaving Peak 4 Off",
                             "ZRC On Cabinets on 5 Off Error", "No.: 2 Name: Holidays Type: Yearly Schedule",
                             "Mon 06:00 - 22:00", "0000.12.24 00:00 -> 0000.12.26 23:59 - Off",
                             "2024.02.29 08:00 -> 2024.02.29 18:00 - On", "Compressor Controller",
                             "1 Cabinet 1 --Automatic-- 08412345V1.02", "! 3 ZRC not found or unknown type.",
                             "No.: 4 Name: Peak Type: Peak Shaving",
                             "[X] Act. if outdoor Temp >: 12\u00b0C, Outdoor Temp: 20\u00b0C --> 28\u00b0C"})
        EXPECT_NE(all.find(want), std::string::npos) << want << "\n" << all;
    // The peak-shaving function ends the report with its header alone.
    EXPECT_EQ(all.find("Manual mode", all.find("No.: 4")), std::string::npos);

    // With the page break each function has a page of its own, the first one
    // sharing the overview's.
    WritePrivateProfileString("PLANTFUNC", "PageBreak", "1", TeskIniFile());
    ASSERT_TRUE(PrintFunctionReport("012:125", "Gateway 12", {2, 5, 6, 4}));
    EXPECT_EQ(PdfPages(zrm::print::jobs().back().pdf, session().program_dir() + "/report_info.txt"), 4);
    const std::string broken = PdfText(zrm::print::jobs().back().pdf, session().program_dir() + "/report_pages.txt");
    const size_t overview = broken.find("Type Name No. Status"), first = broken.find("No.: 2 Name: Holidays");
    ASSERT_NE(first, std::string::npos) << broken;
    // In the extracted text a form feed stands for a change of page. None may lie between the
    // overview and the first function.
    EXPECT_EQ(broken.substr(overview, first - overview).find('\f'), std::string::npos) << broken;
}

// Units of another place under the same addresses as the gateway and its
// controller (a system manager's domain and subnet) are not the field bus's:
// the event names the gateway "???", the report ends the section of the
// missing controller.
TEST_F(PlantfuncGateway, UnitsOfAnotherPlaceAreNotTakenForTheFieldBussUnits) {
    setenv("ZRM_SPOOL_DIR", (session().program_dir() + "/spool").c_str(), 1);
    WriteProfileString("Devices", "Report printer", "winspool,LPT1:");
    WriteProfileString("windows", "device", "Report printer,winspool,LPT1:");
    g_Dispatcher = dispatcher_;
    // Removes the two units of the fixture, so the addresses are known only through the foreign
    // records that follow.
    ASSERT_TRUE(db().exec("DELETE FROM NETCNF"));
    for (const auto& [adr, id, vir] : std::vector<std::tuple<const char*, const char*, uint32_t>>{
             {"012:125", "Far gateway", 0x04081000u}, {"012:001", "Far cabinet", 0x04080400u}}) {
        NETCNF u{};
        Put(u.szSysAdr, adr);
        Put(u.szIdCode, id);
        Put(u.szZRCId, "08412345V1.02");
        Put(u.szDesId, "DES-A");
        u.iUSType = 37;
        u.uVirAddr = vir;
        // Domain and subnet, together with the type 37, set these records apart from the units
        // that NetUnit enters under the same addresses.
        Put(u.DomainAdr, "01");
        Put(u.SubNetAdr, "002");
        ASSERT_EQ(DbInsertC("NETCNF", 0, &u, sizeof u), 0);
    }
    Header(5, 1, "Cabinets on");
    Insert(Row(5, kSlotInputs, 1, 1));
    Insert(Row(5, kSlotOutputs, 1, 1));
    zrm::driver::OnDialog overview(IDD_OVERVIEW, [&](const OpenedDialog& d) {
        Choose(GetDlgItem(d.dialog, IDC_FUNCTIONS), 0);
        zrm::driver::click(d.dialog, IDC_START);
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    RunOverview(nullptr, "012:125", "Gateway 12", true);
    auto log = db().rows("SELECT szEventTxt FROM EVENTLOG ORDER BY dtTidStemp");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0][0].substr(0, log[0][0].find('\n')), "012:125 ???");

    plantfunctest::ExpectReportPrinterChoice([] { return PrintFunctionReport("012:125", "Gateway 12", {5}); });
    ASSERT_TRUE(PrintFunctionReport("012:125", "Gateway 12", {5}));
    const std::string all = PdfText(zrm::print::jobs().back().pdf, session().program_dir() + "/report.txt");
    EXPECT_NE(all.find("No.: 5 Name: Cabinets on"), std::string::npos) << all;
    EXPECT_EQ(all.find("Far cabinet"), std::string::npos) << all;
    // The text after the macro is evaluated only when the check fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// The report in the installation's language: captions of dialog controls
// and texts from the text table of the current language.
TEST_F(PlantfuncGateway, FunctionReportInTheInstallationsLanguage) {
    setenv("ZRM_SPOOL_DIR", (session().program_dir() + "/spool").c_str(), 1);
    WriteProfileString("Devices", "Report printer", "winspool,LPT1:");
    WriteProfileString("windows", "device", "Report printer,winspool,LPT1:");
    Header(5, 1, "Cabinets on", kHeaderManual);
    Insert(Row(5, kSlotInputs, 1, 1));
    Insert(Row(5, kSlotSettings, 1, 0));
    Header(2, 0, "Holidays");
    McfRow week = RefRow(2, 4, 2, 0);
    const int16_t monday[2] = {6 * 60, 22 * 60};
    std::memcpy(week.byContent, monday, 4);
    Insert(week);
    // The new table copies the columns of the English one but none of its rows, so only the texts
    // inserted next are translated.
    ASSERT_TRUE(db().exec("CREATE TABLE IF NOT EXISTS tesktext_Deutsch LIKE tesktext_English"));
    ASSERT_TRUE(db().exec("INSERT INTO tesktext_Deutsch VALUES "
                          "('PLANTFUN',1,3,302,'Netz',4), ('PLANTFUN',1,3,304,'Belegt',6),"
                          "('PLANTFUN',1,14,101,'Handbetrieb',11), ('PLANTFUN',1,14,36,'Verdichterregler',16),"
                          "('PLANTFUN',1,15,2000,'Wochenplan',10), ('PLANTFUN',1,15,2001,'Mo',2),"
                          "('PLANTFUN',3,300,0,'Typ',3), ('PLANTFUN',3,307,0,'Ein',3)"));
    // Makes the new table the source of texts before the report is printed.
    ASSERT_TRUE(CMySQLTESKTEXT::WriteLanguageFile("Deutsch"));
    ASSERT_TRUE(PrintFunctionReport("012:125", "Gateway 12", {2, 5}));
    const std::string all = PdfText(zrm::print::jobs().back().pdf, session().program_dir() + "/report_de.txt");
    ASSERT_TRUE(db().exec("DROP TABLE tesktext_Deutsch"));
    // The table heading mixes both languages on purpose: only Typ has a German row, and the other
    // column names must still be printed in their own form.
    for (const char* want : {"Netz: 012:125, Gateway 12, Belegt ", "Typ Name No. Status", "Handbetrieb: ",
                             "Verdichterregler", "Wochenplan", "Mo 06:00 - 22:00"})
        EXPECT_NE(all.find(want), std::string::npos) << want << "\n" << all;
    // These are the English forms of the texts translated above. The blank after Mon keeps the
    // search to the name of the weekday in the schedule line.
    for (const char* english : {"Network", "Manual mode", "Compressor Controller", "Basic schedule", "Mon "})
        EXPECT_EQ(all.find(english), std::string::npos) << english << "\n" << all;
}
