// The parameter definition pages on MCPARDEF and ZRCDES: the marks of the
// controllers, a definition for a whole type and one for a single
// controller side by side, the refused double, the text mode.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "MCPARDEF.h"
#include "McfEditor.h"
#include "ParamPicker.h"
#include "PlantfuncTest.h"
#include "ServerModes.h"
#include "ZR32.h"
#include "ZRCDES.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/msgbox.h"
#include "zrtest/db_fixture.h"
#include "zrtest/program_harness.h"

namespace {

using zrm::driver::OpenedDialog;
using namespace plantfunctest;

// Each test starts with six parameter descriptions and one stored definition, and runs the wizard
// through handlers that play the user on each page. What counts in the end is the content of
// MCPARDEF, read back with Stored.
class PlantfuncParamPages : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        for (const char* t : {"ZRCDES", "MCPARDEF"}) ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t));
        std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=0\r\n[ZRCCtrl]\r\nTxtMode=0\r\n";
        ASSERT_EQ(zrtest::StartStructureServer(), 0);
        for (const char* t : {"ZRCDES", "MCPARDEF"}) ASSERT_LE(DbOpenC(t, 0), 0) << t;
        // The low four bits of the type are the set of buttons. A box with only OK gets OK and
        // every question gets Yes, so a test that needs a No must install its own handler.
        handler_ = std::make_unique<zrm::ScopedMessageBoxHandler>([this](const zrm::MessageBoxRequest& r) {
            boxes_.push_back(r.text);
            return (r.type & 0xF) == MB_OK ? IDOK : IDYES;
        });
        LinkPlantfuncResources();
        // The tests allow only kind 0xFA. Of these rows, "Main switch" (0xF8) and "Hidden" (0xFB)
        // must therefore never be offered, and "Evaporator" belongs to a group that is not chosen.
        Describe(1, 3, 1, 7, 0xFA, "Room temp", "Shop air");
        Describe(1, 3, 1, 8, 0xFA, "Outdoor temp", "");
        Describe(1, 3, 1, 9, 0xF8, "Main switch", "");  // another role
        Describe(15, 3, 2, 1, 0xFA, "Common temp", "");
        Describe(15, 3, 2, 2, 0xFB, "Hidden", "");
        Describe(2, 4, 1, 1, 0xFA, "Evaporator", "");
        MCPARDEF def{};
        Put(def.szZRCId, "TYPE-B");
        // The address 255:255 marks a definition for all controllers of the type; one for a single
        // controller carries that controller's own address.
        Put(def.szSysAdr, "255:255");
        def.byMCParType = 3;
        def.byBlockType = 3, def.byBlockNo = 1, def.byParNo = 7;
        ASSERT_EQ(DbInsertC("MCPARDEF", 0, &def, sizeof def), 0);
    }
    void TearDown() override {
        handler_.reset();
        DbCloseAllC();
        ZRServerUnInitC();
        SchemaTest::TearDown();
    }
    // Stores one parameter description. All of them share DES-A, the same id Controller sets, so
    // every controller in these tests finds the same parameters.
    static void Describe(int16_t group, int16_t block, int16_t number, int16_t par, uint8_t type, const char* text,
                         const char* custom) {
        ZRCDES r{};
        Put(r.szDesId, "DES-A");
        r.iGrp = group;
        r.iBlockType = block, r.iBlockNo = number, r.iParNo = par;
        r.byParType = type;
        Put(r.szParText, text);
        Put(r.szParDefText, custom);
        Put(r.szGrpText, group == 1 ? "Temperatures" : group == 2 ? "Evaporators" : "Common");
        ASSERT_EQ(DbInsertC("ZRCDES", 0, &r, sizeof r), 0);
    }
    // Builds a list entry for a node behind the gateway. With gateway 012:125, node 001 becomes
    // the address 012:001 in titles and stored rows.
    static WizardController Controller(const char* node, const char* typeId) {
        WizardController c{};
        Put(c.node, node);
        Put(c.idCode, std::string("Cabinet ") + node);
        Put(c.typeId, typeId);
        Put(c.desId, "DES-A");
        return c;
    }
    // Gives one line per definition: type id, address, function type, then block type, block
    // number and parameter, as in "TYPE-B 255:255 3 3.1.7". The fixed order makes the result
    // independent of the order of saving.
    std::vector<std::string> Stored() {
        std::vector<std::string> out;
        for (const auto& r : db().rows("SELECT szZRCId, szSysAdr, byMCParType, byBlockType, byBlockNo, byParNo FROM "
                                       "MCPARDEF ORDER BY szZRCId, szSysAdr, byParNo"))
            out.push_back(r[0] + " " + r[1] + " " + r[2] + " " + r[3] + "." + r[4] + "." + r[5]);
        return out;
    }
    std::vector<std::string> boxes_;
    std::unique_ptr<zrm::ScopedMessageBoxHandler> handler_;
};

TEST_F(PlantfuncParamPages, DefinitionsForATypeAndForOneControllerSideBySide) {
    std::vector<WizardController> entries{Controller("001", "TYPE-A"), Controller("002", "TYPE-B")};
    std::vector<std::vector<std::string>> marks;
    std::vector<bool> finish;
    zrm::driver::OnDialog controllers(IDD_PARAMNOTDEFINED, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, 33);
        marks.push_back(Lines(list));
        finish.push_back(IsWindowEnabled(GetDlgItem(d.dialog, 39)) != FALSE);
        // The controllers page comes back after each definition. Two rounds define something; the
        // third showing ends the wizard, which would otherwise go round without end.
        if (marks.size() == 3) {
            zrm::driver::click(d.dialog, 39);
            return;
        }
        Choose(list, 0);
        zrm::driver::click(d.dialog, 38);
    });
    std::vector<bool> allOfType;
    zrm::driver::OnDialog type(IDD_SELECTPARDEFTYPE, [&](const OpenedDialog& d) {
        allOfType.push_back(IsDlgButtonChecked(d.dialog, 40) == BST_CHECKED);
        // The choice is noted before it is changed. Round one keeps the whole type; round two
        // switches to the single controller.
        if (allOfType.size() == 2) zrm::driver::click(d.dialog, 39);  // the single controller
        zrm::driver::click(d.dialog, 38);
    });
    std::vector<std::string> titles, groups, params, defined, custom;
    zrm::driver::OnDialog define(IDD_DEFINEPARAMETERS, [&](const OpenedDialog& d) {
        char title[120] = {};
        GetWindowText(d.dialog, title, sizeof title);
        titles.push_back(title);
        groups = Lines(GetDlgItem(d.dialog, 41));
        params = Lines(GetDlgItem(d.dialog, 42));
        Choose(GetDlgItem(d.dialog, 42), 1);  // "Room temp"
        zrm::driver::click(d.dialog, 44);
        // Adding the same parameter again must bring a message and leave the list at one entry. It
        // happens in both rounds, hence the two boxes expected below.
        zrm::driver::click(d.dialog, 44);  // once is enough
        defined = Lines(GetDlgItem(d.dialog, 43));
        if (titles.size() == 2) {
            // Switches the list to the custom text, so the entry reads "Shop air" instead of "Room
            // temp".
            zrm::driver::click(d.dialog, 47);
            custom = Lines(GetDlgItem(d.dialog, 43));
            zrm::driver::click(d.dialog, 46);
        }
        zrm::driver::click(d.dialog, 38);
    });
    // The result is the id of the button that ended the wizard, here 39 on the controllers page.
    // The last argument lists the parameter kinds that may be offered.
    EXPECT_EQ(RunParamDefWizard(nullptr, entries, "012:125", 3, {0xFA}), 39);

    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0], (std::vector<std::string>{"-\t001\tCabinet 001\tTYPE-A", "+\t002\tCabinet 002\tTYPE-B"}));
    EXPECT_EQ(marks[1][0], "+\t001\tCabinet 001\tTYPE-A");
    // Button 39 stays disabled while a controller is without a definition: TYPE-B has one from the
    // start, TYPE-A only after the first round.
    EXPECT_EQ(finish, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(allOfType, (std::vector<bool>{true, true}));  // the last choice is offered again
    EXPECT_EQ(titles, (std::vector<std::string>{"Define Parameters for 'TYPE-A'", "Define Parameters for '012:001'"}));
    EXPECT_EQ(groups, (std::vector<std::string>{"Temperatures", "Evaporators"}));
    // The common group first, then the chosen group, of the allowed kinds only.
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(params[0].substr(0, 11), "Common temp");
    // The row ends in block type, block number and parameter with three digits each: 3, 1 and 7
    // give 003001007.
    EXPECT_EQ(params[1].substr(params[1].size() - 9), "003001007");
    EXPECT_EQ(defined.size(), 1u);
    EXPECT_EQ(boxes_, (std::vector<std::string>{"This ZRC parameter is already in the list.",
                                                "This ZRC parameter is already in the list."}));
    ASSERT_EQ(custom.size(), 1u);
    EXPECT_EQ(custom[0].substr(0, 8), "Shop air");
    // The definition for 012:001 is added beside the one for its whole type and does not replace
    // it.
    EXPECT_EQ(Stored(), (std::vector<std::string>{"TYPE-A 012:001 3 3.1.7", "TYPE-A 255:255 3 3.1.7",
                                                  "TYPE-B 255:255 3 3.1.7"}));
}

TEST_F(PlantfuncParamPages, BackAndCancelAskBeforeLeavingChanges) {
    // TYPE-B already has its definition, so the define page opens with one entry that can be
    // removed.
    std::vector<WizardController> entries{Controller("002", "TYPE-B")};
    zrm::driver::OnDialog controllers(IDD_PARAMNOTDEFINED, [&](const OpenedDialog& d) {
        Choose(GetDlgItem(d.dialog, 33), 0);
        zrm::driver::click(d.dialog, 38);
    });
    zrm::driver::OnDialog type(IDD_SELECTPARDEFTYPE, [&](const OpenedDialog& d) { zrm::driver::click(d.dialog, 38); });
    std::vector<std::string> defined;
    zrm::driver::OnDialog define(IDD_DEFINEPARAMETERS, [&](const OpenedDialog& d) {
        defined = Lines(GetDlgItem(d.dialog, 43));
        Choose(GetDlgItem(d.dialog, 43), 0);
        zrm::driver::click(d.dialog, 45);  // removed after Yes
        zrm::driver::click(d.dialog, IDCANCEL);  // saved after Yes
    });
    EXPECT_EQ(RunParamDefWizard(nullptr, entries, "012:125", 3, {0xFA}), IDCANCEL);
    EXPECT_EQ(defined.size(), 1u);
    EXPECT_EQ(boxes_, (std::vector<std::string>{"Are you sure you want to delete the selected parameter",
                                                "The parameter list has been changed. Do you want to save the changes ?"}));
    // Saving an emptied list deletes the stored row, although the wizard itself is left with
    // Cancel.
    EXPECT_EQ(Stored(), std::vector<std::string>{});
}

// Cancelled after a change and not kept: the definitions are the rows they
// were before, not what the pages saved.
TEST_F(PlantfuncParamPages, DefinitionsNotKeptAreRestored) {
    const std::vector<std::string> before = Stored();
    std::vector<WizardController> entries{Controller("002", "TYPE-B")};
    // Released before the new one is made: a plain assignment would build the new handler first
    // and destroy the old one after it, with both in place for a moment.
    handler_.reset();
    handler_ = std::make_unique<zrm::ScopedMessageBoxHandler>([this](const zrm::MessageBoxRequest& r) {
        boxes_.push_back(r.text);
        if ((r.type & 0xF) == MB_OK) return IDOK;
        // Only the last question gets No. Removing and saving are still confirmed, so the table
        // really changes before it has to be restored.
        return r.text.find("keep the changes") != std::string::npos ? IDNO : IDYES;
    });
    zrm::driver::OnDialog controllers(IDD_PARAMNOTDEFINED, [&](const OpenedDialog& d) {
        Choose(GetDlgItem(d.dialog, 33), 0);
        zrm::driver::click(d.dialog, 38);
    });
    zrm::driver::OnDialog type(IDD_SELECTPARDEFTYPE, [&](const OpenedDialog& d) { zrm::driver::click(d.dialog, 38); });
    zrm::driver::OnDialog define(IDD_DEFINEPARAMETERS, [&](const OpenedDialog& d) {
        Choose(GetDlgItem(d.dialog, 43), 0);
        zrm::driver::click(d.dialog, 45);        // removed
        zrm::driver::click(d.dialog, IDCANCEL);  // and saved
    });
    // Starts as true, so the false expected at the end must have been written by the call.
    bool changed = true;
    EXPECT_EQ(RunDefineParameters(nullptr, entries, "012:125", 3, {0xFA}, &changed), IDCANCEL);
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back(), "Parameter definition setup for one or more ZRC's has been changed .\nDo you want to keep the changes ?");
    EXPECT_EQ(Stored(), before);
    // Makes sure the comparison above was not between two empty lists.
    EXPECT_EQ(before.size(), 1u);
    EXPECT_FALSE(changed);
}

}  // namespace
