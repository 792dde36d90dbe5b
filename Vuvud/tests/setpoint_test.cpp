// "Change Setpoint": the controller's parameters with their live values,
// the names and rights, and a change made through the one-parameter mode of
// the controller-parameter program (played by a stand-in process that
// speaks its conversation).
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "MainFrm.h"
#include "NETCNF.h"
#include "PictureRecords.h"
#include "PictureRows.h"
#include "SetpointDlg.h"
#include "VuvudDbTest.h"
#include "ZRCDES.h"
#include "ZRTBRUG.h"
#include "ZRCommon.h"
#include "zrplatform/dialog_driver.h"
#include "zrtest/program_harness.h"

namespace {

using zrm::driver::OpenedDialog;
using zrtest::PumpUntil;

// Block type 3 and number 1 match what Description stores. Type 250 is the plain value, 248 the
// boolean that is shown as ON.
ZRCPARID Id(uint16_t par, uint8_t type = 250) {
    ZRCPARID id{};
    std::memcpy(id.szSysAdr, "001:002", 7);
    id.wBlockType = 3;
    id.wBlockNo = 1;
    id.wParNo = par;
    id.byParType = type;
    return id;
}

class Setpoint : public VuvudDbTest {
protected:
    std::string TeskIni() const override {
        return "[INSTALL]\r\nDefaultDir=" + session().root() + "/zrm\r\n[ZRCCtrl]\r\nDeviceType=0\r\n";
    }
    void SetUp() override {
        VuvudDbTest::SetUp();
        dir_ = session().root() + "/zrm";
        std::filesystem::create_directories(dir_);
        // The link puts the test process under the name ZRCB into the folder that TeskIni gives as
        // DefaultDir, which is also the folder the dialog's command line starts with.
        ASSERT_EQ(symlink((std::string(ZRM_TEST_TESTS_DIR) + "/vuvud_zrcb_standin").c_str(), (dir_ + "/ZRCB").c_str()), 0);
        // Both tables are emptied before they are opened, so descriptions and units left from
        // elsewhere cannot change the names in the list.
        for (const char* t : {"NETCNF", "ZRCDES"}) {
            ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t));
            ASSERT_EQ(DbOpen(t, 0, 0), 0) << t;
        }
        NETCNF u{};
        Put(u.szSysAdr, "001:002");
        Put(u.szIdCode, "Cabinet 2");
        u.iUSType = 32;
        ASSERT_EQ(DbInsert("NETCNF", 0, &u, sizeof u, 0), 0);
        // Three kinds of parameter: 7 can be set, 8 can only be read, 10 is a boolean that can be
        // set.
        Description(7, 250, 1, "Cut in");
        Description(8, 250, 0, "Measured");
        Description(10, 248, 1, "Defrost");
        // 9 has no description.
        for (uint16_t p : {7, 8, 9, 10}) {
            // The views stand 20 apart: parameters 7, 8, 9 and 10 get the offsets 0, 20, 40 and
            // 60.
            ZRCOBJ v = ValueView("EKC.202", "appl1", p, 0, static_cast<uint16_t>(20 * (p - 7)));
            // The type has to agree with the description of 10 and with Id(10, 248) below, or the
            // value would belong to another parameter.
            if (p == 10) v.byParType = 248;
            ASSERT_EQ(DbInsert("ZRCOBJ", 0, &v, sizeof v, 0), 0);
        }
        MIMICOBJ r = Row(5, "001:002", "EKC.202", "appl1", 10, 10);
        ASSERT_EQ(InsertRow(r), 0);
        // Signed on with the right to change.
        ASSERT_EQ(DbOpen("ZRTBRUG", -2, 0), 0);
        ASSERT_TRUE(db().exec("INSERT INTO ZRTBRUG VALUES ('Operator', 'OP', '2026-01-02 03:04:05', 0, 0, '', '')"));
        std::string values;
        // One row for each right, with only number 76 granted.
        for (int i = 0; i < kUserRightCount; ++i)
            values += std::string(i ? "," : "") + "('OP'," + std::to_string(i) + "," + (i == 76 ? "1" : "0") + ")";
        ASSERT_TRUE(db().exec("INSERT INTO ZRTBRUG_iFktAutTb VALUES " + values));
        // 0 means the right is there. The test that takes it away gets 1 from the same call.
        ASSERT_EQ(AutoFunktionsAutCheck(76), 0);

        frame = new CMainFrame;
        ASSERT_TRUE(frame->CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPEDWINDOW, 0, 0, 900, 700, nullptr, nullptr, nullptr));
        // The mode is set before the build message. 2 is the viewer; the view tests use 1 for the
        // editor.
        frame->m_nMode = 2;
        frame->SendMessage(WM_VUVUD_BUILD);
        frame->m_view.MoveWindow(0, 0, 400, 300);
        ASSERT_TRUE(frame->m_view.LoadPictureObjects(5, 400, 300));
        CRect client(0, 0, 400, 300);
        frame->m_view.UpdateView(client, true);
        // The hit selects the object placed at (10, 10). The dialog works on the selected object
        // and does not open without one, as the last test shows.
        ASSERT_TRUE(frame->m_pPicture->GetMouseHit(0, CPoint(11, 11), nullptr));
        // Parameters 7, 8 and 10 get live values. 9 gets none and is listed as 0.0.
        frame->m_view.UpdateValue(Id(7), 12.5f, 0);
        frame->m_view.UpdateValue(Id(8), 4.0f, 0);
        frame->m_view.UpdateValue(Id(10, 248), 1.0f, 0);
    }
    // The variable is removed so that the next test's process does not inherit it. The frame may
    // be null when SetUp stopped early. Messages left by its end are pumped before the base class
    // clears up.
    void TearDown() override {
        unsetenv("ZRCB_STANDIN_VALUE");
        if (frame && IsWindow(frame->m_hWnd)) frame->DestroyWindow();
        zrm::driver::pump();
        VuvudDbTest::TearDown();
    }
    // Stores one parameter description. desId names the description set, by default the one of the
    // controller type; customText is the text that text mode prefers.
    static void Description(int16_t par, uint8_t type, uint8_t settable, const char* text, const char* desId = "EKC.202",
                            const char* customText = "") {
        ZRCDES d{};
        Put(d.szDesId, desId);
        Put(d.szParDefText, customText);
        d.iBlockType = 3;
        d.iBlockNo = 1;
        d.iParNo = par;
        d.iGrp = 1;
        d.byParType = type;
        // Only the two lowest bits are passed on; the tests use 0 for read-only and 1 for
        // settable.
        d.fAtt = settable & 3;
        d.iUSType = 32;
        Put(d.szParText, text);
        ASSERT_EQ(DbInsert("ZRCDES", 0, &d, sizeof d, 0), 0);
    }
    // Reads the list control row by row through messages and returns "name=value" strings in the
    // order shown, so one comparison covers names, values and order.
    static std::vector<std::string> Rows(HWND list) {
        std::vector<std::string> out;
        const int n = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char a[64] = {}, b[64] = {};
            LVITEM it{};
            it.iSubItem = 0;
            it.pszText = a;
            it.cchTextMax = sizeof a;
            SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
            it.iSubItem = 1;
            it.pszText = b;
            it.cchTextMax = sizeof b;
            SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
            std::string v = b;
            // Leading blanks of the value column are dropped. For a column of blanks only,
            // find_first_not_of gives npos and the whole text is erased.
            v.erase(0, v.find_first_not_of(' '));
            out.push_back(std::string(a) + "=" + v);
        }
        return out;
    }
    // A log that does not exist yet reads as an empty string, so the function can be polled while
    // the process is still starting.
    std::string StandInLog() {
        std::ifstream in(program_file("zrcb_standin.log"));
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    CMainFrame* frame = nullptr;
    std::string dir_;
};

TEST_F(Setpoint, ASetPointIsChangedThroughTheOneParameterMode) {
    // Set before the dialog starts the process, which inherits the environment. 21.5 is the value
    // expected in the list afterwards.
    setenv("ZRCB_STANDIN_VALUE", "21.5", 1);
    std::vector<std::string> rows;
    std::string title;
    // Each flag starts as the opposite of what is expected, so the test also fails if the handler
    // does not run.
    bool changeAtStart = true, changeOnSettable = false, changeOnMeasured = true, disabledWhileRunning = false;
    std::vector<std::string> after;
    // The handler runs while DoModal blocks further down. It has to close the dialog itself, with
    // button 2, or DoModal would not return.
    zrm::driver::OnDialog act(9, [&](const OpenedDialog& d) {
        char t[128] = {};
        GetWindowText(d.dialog, t, sizeof t);
        title = t;
        HWND list = GetDlgItem(d.dialog, 33), change = GetDlgItem(d.dialog, 21);
        rows = Rows(list);
        changeAtStart = IsWindowEnabled(change) != FALSE;
        // Row 1 is the measured value, which must leave the change button disabled; row 0 is the
        // set point, which enables it.
        zrm::driver::click_item(list, 1);
        changeOnMeasured = IsWindowEnabled(change) != FALSE;
        zrm::driver::click_item(list, 0);
        changeOnSettable = IsWindowEnabled(change) != FALSE;
        zrm::driver::click(d.dialog, 21);
        // The click returns while the change is still running. The dialog is disabled for that
        // time, so a second change cannot begin.
        disabledWhileRunning = !IsWindowEnabled(d.dialog);
        // Both conditions are needed: the dialog usable again and the end of the conversation in
        // the log. Only then is the list read again.
        PumpUntil([&] { return IsWindowEnabled(d.dialog) && StandInLog().find("end 1") != std::string::npos; }, 15000);
        after = Rows(list);
        zrm::driver::click(d.dialog, 2);
    });
    CChangeSetpointDlg dlg(frame->m_pPicture.get(), &frame->m_view, frame);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(title, "Change Setpoint - Cabinet 2 appl1");
    EXPECT_EQ(rows, (std::vector<std::string>{"Cut in=12.5", "Measured=4.0", "*** Unknown ***=0.0", "Defrost=ON"}));
    EXPECT_FALSE(changeAtStart);
    EXPECT_FALSE(changeOnMeasured);
    EXPECT_TRUE(changeOnSettable);
    EXPECT_TRUE(disabledWhileRunning);
    const std::string log = StandInLog();
    // After the leading 6 comes the unit's address; 3,1,7 are block type, block number and
    // parameter, and 12.5 is the value before the change.
    EXPECT_NE(log.find("args 6,001:002,0,0,3,1,7,12.5\n"), std::string::npos) << log;
    EXPECT_NE(log.find("answers 1\n"), std::string::npos) << log;  // the second find is not answered
    EXPECT_NE(log.find("end 1"), std::string::npos) << log;
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[0], "Cut in=21.5");
    ZRCVAL v{};
    const ZRCPARID id = Id(7);
    // The new value must have reached the picture too, not just the dialog's list.
    frame->m_pPicture->GetParameterData(&id, &v);
    EXPECT_FLOAT_EQ(v.fValue, 21.5f);
}

TEST_F(Setpoint, SetpointsOnlyUnreadableValuesAndABooleanStart) {
    const ZRCPARID measured = Id(8);
    frame->m_pPicture->SetParmFlags(&measured, ZRCPAR_UNREADABLE);
    std::vector<std::string> all, only;
    std::string command;
    // The handler is written before the dialog object exists, so it gets the dialog through this
    // pointer, which is set before DoModal.
    CChangeSetpointDlg* dlgp = nullptr;
    zrm::driver::OnDialog act(9, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, 33);
        all = Rows(list);
        // The box leaves only parameters that can be set: the measured value and the one without a
        // description drop out.
        zrm::driver::click(d.dialog, 95);
        only = Rows(list);
        // In the shortened list row 1 is Defrost; in the full list it was Measured. The selection
        // must follow the rows shown.
        zrm::driver::click_item(list, 1);
        command = dlgp->CommandLine(1);
        zrm::driver::click(d.dialog, 2);
    });
    CChangeSetpointDlg dlg(frame->m_pPicture.get(), &frame->m_view, frame);
    dlgp = &dlg;
    dlg.DoModal();
    EXPECT_EQ(all, (std::vector<std::string>{"Cut in=12.5", "Measured=********", "*** Unknown ***=0.0", "Defrost=ON"}));
    EXPECT_EQ(only, (std::vector<std::string>{"Cut in=12.5", "Defrost=ON"}));
    // The boolean's command line carries 1 for "ON"; the program's path is quoted.
    EXPECT_EQ(command, "\"" + dir_ + "\\ZRCB.EXE\" 6,001:002,0,0,3,1,10,1");
}

TEST_F(Setpoint, TheChangeCommandStopsLiveValuesRunsTheDialogAndStartsThemAgain) {
    Boxes boxes;  // no field-bus dispatcher: the collector says so at the stop and the start
    int shown = 0;
    bool liveDuringDialog = true;
    zrm::driver::OnDialog act(9, [&](const OpenedDialog& d) {
        ++shown;
        liveDuringDialog = frame->m_bLiveValues;
        zrm::driver::click(d.dialog, 2);
    });
    frame->m_bLiveValues = true;
    frame->SendMessage(WM_COMMAND, 21);
    // The command may return before the dialog has come and gone, so the test waits until it was
    // shown and live values are on again.
    ASSERT_TRUE(PumpUntil([&] { return shown == 1 && frame->m_bLiveValues; }, 5000));
    EXPECT_FALSE(liveDuringDialog);
    EXPECT_EQ(frame->m_collector.m_nStopReason, 8);
    // One box for the stop and one for the start.
    EXPECT_EQ(boxes.seen.size(), 2u);
}

TEST_F(Setpoint, InTextModeTheNamesComeFromTheUnitsOwnDescription) {
    // The file is written anew. TeskIni ends inside [ZRCCtrl], so the added TxtMode line belongs
    // to that section.
    std::ofstream(program_file("TESK.INI")) << TeskIni() << "TxtMode=1\r\n";
    // The unit now names its own description set, different from its controller type. The EKC.202
    // texts stay in the table and must not be used.
    ASSERT_TRUE(db().exec("UPDATE NETCNF SET szZRCId = 'EKC.202', szDesId = 'EKC.OWN' WHERE szSysAdr = '001:002'"));
    Description(7, 250, 1, "Cut in", "EKC.OWN", "Own cut in");
    Description(8, 250, 0, "Own measured", "EKC.OWN");  // no custom text: the parameter text
    Description(10, 248, 1, "Defrost", "EKC.OWN", "Own defrost");
    std::vector<std::string> rows;
    zrm::driver::OnDialog act(9, [&](const OpenedDialog& d) {
        rows = Rows(GetDlgItem(d.dialog, 33));
        zrm::driver::click(d.dialog, 2);
    });
    CChangeSetpointDlg dlg(frame->m_pPicture.get(), &frame->m_view, frame);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Parameter 9 has no description in the unit's own set either and stays unknown.
    EXPECT_EQ(rows, (std::vector<std::string>{"Own cut in=12.5", "Own measured=4.0", "*** Unknown ***=0.0", "Own defrost=ON"}));
}

TEST_F(Setpoint, WithoutTheRightToChangeNothingStarts) {
    ASSERT_TRUE(db().exec("UPDATE ZRTBRUG_iFktAutTb SET iFktAutTb = 0 WHERE loop_index = 76"));
    ASSERT_EQ(AutoFunktionsAutCheck(76), 1);
    bool changeOnSettable = true, stillEnabled = false;
    zrm::driver::OnDialog act(9, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, 33), change = GetDlgItem(d.dialog, 21);
        zrm::driver::click_item(list, 0);
        changeOnSettable = IsWindowEnabled(change) != FALSE;
        // A double click asks for the right too.
        zrm::driver::double_click_item(list, 0);
        // A condition that stays false pumps messages for the full 500, which gives a change
        // started by the double click time to disable the dialog.
        PumpUntil([] { return false; }, 500);
        stillEnabled = IsWindowEnabled(d.dialog) != FALSE;
        // Had a change started, its conversation would end before the dialog closes.
        PumpUntil([&] { return IsWindowEnabled(d.dialog) != FALSE; }, 15000);
        zrm::driver::click(d.dialog, 2);
    });
    CChangeSetpointDlg dlg(frame->m_pPicture.get(), &frame->m_view, frame);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(changeOnSettable);
    EXPECT_TRUE(stillEnabled);
    // The process writes this log, so a missing file shows that it was not started.
    EXPECT_FALSE(std::filesystem::exists(program_file("zrcb_standin.log")));
}

TEST_F(Setpoint, WithoutASelectedObjectTheDialogClosesAtOnce) {
    // (390, 290) is inside the 400 x 300 view but far from the object at (10, 10). It takes back
    // the selection made in SetUp.
    frame->m_pPicture->GetMouseHit(0, CPoint(390, 290), nullptr);  // nothing there: nothing selected
    CChangeSetpointDlg dlg(frame->m_pPicture.get(), &frame->m_view, frame);
    // No dialog handler is installed here: the call has to return -1 by itself and not wait for a
    // button.
    EXPECT_EQ(dlg.DoModal(), -1);
}

}  // namespace
