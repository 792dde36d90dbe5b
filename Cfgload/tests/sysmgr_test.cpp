// The upload dialog's network upload from a system manager: the stand-in
// system manager reports its devices through the core library, and the test
// window plays the field-bus dispatcher's connection answers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Cfgload.h"
#include "NETCNF.h"
#include "SCUnitTest.h"
#include "ServiceMessage.h"
#include "UploadDialogState.h"
#include "zrplatform/dialog_driver.h"
#include "zrtest/program_harness.h"

using namespace zrtest;

namespace {

// Domain 1, subnet 2, network 3, unit number 1001.
constexpr uint32_t kVa = (1u << 26) | (2u << 18) | (3u << 10) | 1001u;

// The connection answers of the dispatcher: connect and release accepted,
// the end of the conversation handed back.
LRESULT CALLBACK DispatcherProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    const unsigned me = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(h));
    // Only connect and release requests are answered. The requester's window comes in wParam and
    // the request code in the high half of lParam; a request with another code falls through to
    // DefWindowProc and gets no answer, so an upload that needed one would wait in vain.
    if (m == WM_SVC_REQUEST && (HIWORD(l) == kReqConnect || HIWORD(l) == kReqDisconnect)) {
        // The answer is posted, not sent, so the requester handles it from its queue after this
        // procedure has returned. It names this window as the sender and repeats the request code,
        // which tells a connect answer from a release answer.
        PostMsgLong(reinterpret_cast<HWND>(w), WM_SVC_ANSWER, me, SvcHalves(kAccepted, HIWORD(l)));
        return 0;
    }
    if (m == WM_SVC_END) {
        // The end message goes back with the same lParam it came with.
        PostMsgLong(reinterpret_cast<HWND>(w), WM_SVC_END, me, static_cast<uint64_t>(l));
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

// Runs the upload dialog without the program's main window, so the fixture itself sets the globals
// the dialog relies on: g_Dispatcher and g_Mode. A test fills the tables, calls RunUpload and then
// checks three things: the message boxes, the listed lines and the rows left in the database.
class CfgloadSysMgr : public SCUnitTest {
protected:
    void SetUp() override {
        SCUnitTest::SetUp();
        StartWith({"NETCNF", "ZRCDES", "VNETCNF", "ZRTAPPL", "EVENTLOG"}, "[Upload]\r\nDeviceType=1\r\n");
        LinkCfgloadResources();
        WNDCLASS wc{};
        wc.lpfnWndProc = DispatcherProc;
        wc.lpszClassName = "CfgDispatcherStandIn";
        RegisterClass(&wc);
        // The window is never shown and belongs to the test's thread, so posted requests reach
        // DispatcherProc only while that thread pumps messages, as the dialog's loop and PumpUntil
        // do.
        g_Dispatcher = CreateWindowEx(0, wc.lpszClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                                      nullptr, nullptr);
        ASSERT_NE(g_Dispatcher, nullptr);
        g_Mode = 1;
    }
    void TearDown() override {
        // TearDown also runs when an ASSERT in SetUp has failed, so the window may not exist here.
        if (g_Dispatcher) DestroyWindow(g_Dispatcher);
        // g_Dispatcher outlives the test object; left set, it would hand the next test the handle
        // of a destroyed window.
        g_Dispatcher = nullptr;
        SCUnitTest::TearDown();
    }
    // Writes domain 01 and subnet 002 whatever the type and leaves uVirAddr at 0. The tests expect
    // a type 32 row to read 00 and 000 once an upload has run, so don't look for field-bus rows
    // under the subnet given here.
    static void Stored(const char* adr, int16_t type, const char* id) {
        NETCNF u{};
        // The struct starts zeroed and the copy stops one byte short of the field, so the text
        // stays terminated; a longer one is cut.
        std::strncpy(u.szSysAdr, adr, sizeof u.szSysAdr - 1);
        std::strncpy(u.szIdCode, id, sizeof u.szIdCode - 1);
        u.iUSType = type;
        std::strcpy(u.DomainAdr, "01");
        std::strcpy(u.SubNetAdr, "002");
        // A failed ASSERT leaves only this helper: the test is marked failed but goes on without
        // the row.
        ASSERT_EQ(DbInsertC("NETCNF", 0, &u, sizeof u), 0);
    }
    // A stored unit of network 3 under the system manager kVa.
    static void StoredUnit(const char* adr, int16_t type, const char* zrcId, const char* desId, uint16_t node) {
        NETCNF u{};
        std::strncpy(u.szSysAdr, adr, sizeof u.szSysAdr - 1);
        std::strncpy(u.szIdCode, adr, sizeof u.szIdCode - 1);
        std::strncpy(u.szZRCId, zrcId, sizeof u.szZRCId - 1);
        // The two ids decide how the description job treats the unit. Equal ids, such as D3 and
        // D3, mean the unit's own description, which can be fetched; different ones, such as D5
        // and MYDES, mean a custom description, which can't.
        std::strncpy(u.szDesId, desId, sizeof u.szDesId - 1);
        u.iUSType = type;
        u.uVirAddr = kVa;
        // For units behind a system manager the checksum column takes the node number. It is not
        // the last part of the address: 003:012 is stored with node 3, and the system manager
        // 003:000 with 0.
        u.wNetCnfCheckSum = node;
        std::strcpy(u.DomainAdr, "01");
        std::strcpy(u.SubNetAdr, "002");
        ASSERT_EQ(DbInsertC("NETCNF", 0, &u, sizeof u), 0);
    }
    // How many requests of an action the stand-in has received (it serves
    // every test of the process: compare before and after).
    static size_t Requests(const char* action) {
        size_t n = 0;
        // Counts request bodies, not occurrences: a body that names the action twice still adds
        // one.
        for (const std::string& body : peer().requests())
            if (body.find(action) != std::string::npos) ++n;
        return n;
    }
    // Runs the upload of network 3, domain 1, subnet 2 (or another) with the
    // boxes checked and closes the dialog once a message has shown and the
    // run has ended.
    void RunUpload(bool netConfig = true, bool descriptions = false, const char* subnet = "2") {
        bool closed = false;
        // The handler must be in place before RunModalDialog, which returns only when the dialog
        // has ended; the lambda works the dialog from inside that call. An ASSERT in the lambda
        // leaves only the lambda, so closed records whether it got as far as closing the dialog.
        zrm::driver::OnDialog upload(IDD_UPLOAD, [&](const zrm::driver::OpenedDialog& d) {
            SetDlgItemText(d.dialog, IDC_NETWORK, "3");
            SetDlgItemText(d.dialog, IDC_DOMAIN, "1");
            SetDlgItemText(d.dialog, IDC_SUBNET, subnet);
            if (netConfig) zrm::driver::click(d.dialog, IDC_NETCONFIG);
            if (descriptions) zrm::driver::click(d.dialog, IDC_DESCRIPTIONS);
            ASSERT_TRUE(zrm::driver::click(d.dialog, IDOK));
            // Both conditions are needed. State 1 is the idle state and also holds before the run
            // has started, while a box can show in the middle of a run. A box left from an earlier
            // run would satisfy the first half at once, so a test that uploads twice clears boxes
            // in between.
            ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty() && Upload().state == 1; }, 30000))
                << "state " << Upload().state;
            zrm::driver::pump();
            // The lines are read before Cancel, because the list box goes away with the dialog.
            lines = [&] {
                std::vector<std::string> out;
                HWND list = GetDlgItem(d.dialog, IDC_UNITS);
                for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
                    char b[200] = {};
                    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(b));
                    out.push_back(b);
                }
                return out;
            }();
            closed = true;
            EXPECT_TRUE(zrm::driver::click(d.dialog, IDCANCEL));
        });
        RunModalDialog(Cfgload002CmdUploadConfigProc, IDD_UPLOAD, nullptr, nullptr, 0);
        EXPECT_TRUE(closed);
    }
    // The unit list as it stood at the end of the last RunUpload; each run replaces it.
    std::vector<std::string> lines;
    // Boxes answered Yes (questions) or OK, and kept.
    struct {
        // Declared before the handler that fills it, so it is built first and destroyed last.
        std::vector<zrm::MessageBoxRequest> boxes;
        zrm::ScopedMessageBoxHandler handler{[this](const zrm::MessageBoxRequest& r) {
            boxes.push_back(r);
            // The low four bits of the type hold the button set, the higher ones icons and other
            // flags. A question with an icon, 0x24, gives 4, which is MB_YESNO, and is answered
            // Yes.
            return (r.type & 0xF) == MB_YESNO ? IDYES : IDOK;
        }};
    } boxes;
};

TEST_F(CfgloadSysMgr, DevicesOfTheSystemManagerReplaceItsStoredRows) {
    peer().set("device_name=Deli&multi_device_id=D4");
    AddUnit(UnitRow(kVa, peer().host(), {}, 0));
    // A device that has gone, and a field-bus unit of the same network number.
    Stored("003:040", 36, "Gone");
    Stored("003:001", 32, "Field bus");
    RunUpload();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Do You want to save the uploaded configuration?");
    // Type 37 is the system manager itself, at node 000, and type 36 its devices. 003:040 is
    // missing because the system manager no longer reports it, while the type 32 unit outlives the
    // replacement although its network number is the same.
    EXPECT_EQ(Rows("SELECT szSysAdr, szIdCode, iUSType, DomainAdr, SubNetAdr FROM NETCNF ORDER BY szSysAdr"),
              (RowTexts{{"003:000", "Store 12", "37", "01", "002"},
                        {"003:001", "Field bus", "32", "00", "000"},
                        {"003:012", "Deli", "36", "01", "002"},
                        {"003:013", "Dairy", "36", "01", "002"}}));
    // The run ends with the stored units of the network listed.
    ASSERT_EQ(lines.size(), 3u);
    // The three leading blanks are the mark column, where a unit that differs from the stored rows
    // would carry a sign; after the save there is none.
    EXPECT_EQ(lines[0].substr(0, 28), "   003:000     Store 12     ");
}

// Units behind system managers have addresses that are unique only within
// their domain and subnet: two system managers with network 3 in subnets 2
// and 5 store their devices side by side, beside a field-bus unit of the
// same address.
TEST_F(CfgloadSysMgr, SystemManagersOfOneNetworkNumberInTwoSubnetsStoreTheirUnitsSideBySide) {
    // Differs from kVa only in the subnet bits: (5 - 2) << 18 = 786432 higher.
    constexpr uint32_t kVa5 = (1u << 26) | (5u << 18) | (3u << 10) | 1001u;
    // A model the upload serves (checked again at every upload).
    peer().set("device_name=Deli&multi_device_id=D4&mac=00-D0-EA-01-12-34");
    AddUnit(UnitRow(kVa, peer().host(), {}, 0));
    AddUnit(UnitRow(kVa5, peer().host(), {}, 0));
    Stored("003:012", 32, "Field bus");
    for (const char* subnet : {"2", "5"}) {
        boxes.boxes.clear();
        RunUpload(true, false, subnet);
        std::string all;
        for (const auto& b : boxes.boxes) all += "[" + b.caption + ": " + b.text + "] ";
        ASSERT_EQ(boxes.boxes.size(), 1u) << "subnet " << subnet << ": " << all;
        EXPECT_EQ(boxes.boxes[0].text, "Do You want to save the uploaded configuration?");
    }
    // Address 003:012 appears three times, once per subnet and once for the field bus. Sorting by
    // subnet first puts the field-bus row, 000, on top.
    EXPECT_EQ(Rows("SELECT szSysAdr, iUSType, DomainAdr, SubNetAdr, uVirAddr FROM NETCNF ORDER BY SubNetAdr, "
                   "szSysAdr"),
              (RowTexts{{"003:012", "32", "00", "000", "0"},
                        {"003:000", "37", "01", "002", std::to_string(kVa)},
                        {"003:012", "36", "01", "002", std::to_string(kVa)},
                        {"003:013", "36", "01", "002", std::to_string(kVa)},
                        {"003:000", "37", "01", "005", std::to_string(kVa5)},
                        {"003:012", "36", "01", "005", std::to_string(kVa5)},
                        {"003:013", "36", "01", "005", std::to_string(kVa5)}}));
    // Uploading the first again leaves the second's rows and the field bus alone.
    boxes.boxes.clear();
    RunUpload(true, false, "2");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM NETCNF WHERE SubNetAdr = '005'"), "3");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM NETCNF WHERE SubNetAdr = '000'"), "1");
    // A count of 1 shows that the second upload replaced the row and did not add another beside
    // it.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM NETCNF WHERE SubNetAdr = '002' AND szSysAdr = '003:012'"), "1");
}

TEST_F(CfgloadSysMgr, NetworkUploadWithDescriptionsReadsEachMissingIdOnce) {
    // Both devices report the description D3.
    peer().set("device_name=Deli&multi_device_id=D3");
    AddUnit(UnitRow(kVa, peer().host(), {}, 0));
    const size_t parms = Requests("read_parm_info"), inputs = Requests("read_inputs");
    RunUpload(true, true);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Do You want to save the uploaded configuration?");
    EXPECT_EQ(Requests("read_parm_info") - parms, 1u);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ZRCDES WHERE szDesId = 'D3' AND iUSType = 36"), "4");
    // The system manager's own points, under its id.
    const std::string own = Value("SELECT szDesId FROM NETCNF WHERE iUSType = 37");
    // The id is read back from the saved row, and the count is only required not to be zero, so
    // the test does not depend on how many points the system manager has.
    EXPECT_NE(Value("SELECT COUNT(*) FROM ZRCDES WHERE iUSType = 37 AND szDesId = '" + own + "'"), "0");
    EXPECT_EQ(Requests("read_inputs") - inputs, 1u);
}

// With only the descriptions box checked, the job works from the stored rows. Four units lead to
// one read_parm_info: 003:012 and 003:013 share D3, and 003:014 has a custom description.
TEST_F(CfgloadSysMgr, DescriptionUploadFetchesStoredUnitsThroughTheirSystemManager) {
    AddUnit(UnitRow(kVa, peer().host(), {}, 0));
    StoredUnit("003:000", 37, "SC-M12", "SC-M12", 0);
    StoredUnit("003:012", 36, "D3", "D3", 3);
    StoredUnit("003:013", 36, "D3", "D3", 4);
    // A custom description is never fetched; it is the one reported missing.
    StoredUnit("003:014", 36, "D5", "MYDES", 5);
    const size_t parms = Requests("read_parm_info");
    RunUpload(false, true);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "Description files Status");
    EXPECT_EQ(boxes.boxes[0].text, "Description file is not uploaded for the following controllers\n\nMYDES\n");
    EXPECT_EQ(Requests("read_parm_info") - parms, 1u);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ZRCDES WHERE szDesId = 'D3' AND iUSType = 36"), "4");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ZRCDES WHERE szDesId = 'D5'"), "0");
    EXPECT_NE(Value("SELECT COUNT(*) FROM ZRCDES WHERE szDesId = 'SC-M12' AND iUSType = 37"), "0");
    EXPECT_EQ(Upload().work.size(), 0u) << "the worklist is emptied at the end";
}

TEST_F(CfgloadSysMgr, NothingToFetchEndsAtOnceWithOnlyTheMissingReport) {
    AddUnit(UnitRow(kVa, peer().host(), {}, 0));
    // This single row is enough for D3 to count as present for type 36, so 003:012 needs no fetch.
    ASSERT_TRUE(db().exec("INSERT INTO ZRCDES (szDesId, iBlockType, iBlockNo, iParNo, iGrp, byParType, iUSType) "
                          "VALUES ('D3', 0, 2, 1, 0, 250, 36)"));
    StoredUnit("003:012", 36, "D3", "D3", 3);
    // The system manager and a device under custom descriptions: nothing to fetch.
    StoredUnit("003:000", 37, "SC-M12", "SMDES", 0);
    StoredUnit("003:014", 36, "D5", "MYDES", 5);
    // Compares the total and not one action, so a request of another kind would fail the test too.
    const size_t before = peer().requests().size();
    RunUpload(false, true);
    EXPECT_EQ(peer().requests().size(), before);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // The system manager gets its placeholder row instead of a line.
    EXPECT_EQ(boxes.boxes[0].text, "Description file is not uploaded for the following controllers\n\nMYDES\n");
    EXPECT_EQ(Rows("SELECT szZRCId, iGrp, byParType, iUSType, iGrpAut FROM ZRCDES WHERE szDesId = 'SMDES'"),
              (RowTexts{{"SMDES", "16", "249", "37", "75"}}));
}

TEST_F(CfgloadSysMgr, UnreachableSystemManagerFailsEachDescriptionAndReportsTheConflict) {
    AddUnit(UnitRow(kVa, "127.0.0.1:1", {}, 0));
    StoredUnit("003:000", 37, "SC-M12", "SC-M12", 0);
    StoredUnit("003:012", 36, "D3", "D3", 3);
    RunUpload(false, true);
    // One communication error for each of the two descriptions, SC-M12 and D3, then the conflict
    // report once the job is through.
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(boxes.boxes[0].text, "Communication Error");
    EXPECT_EQ(boxes.boxes[1].text, "Communication Error");
    EXPECT_EQ(boxes.boxes[2].text,
              "Conflict between uploaded description and the configuration!\n\nPlease upload again");
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& l : lines) EXPECT_NE(l.find("UNKNOWN TYPE"), std::string::npos) << l;
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ZRCDES"), "0");
}

TEST_F(CfgloadSysMgr, UnreachableSystemManagerShowsTheConnectionError) {
    AddUnit(UnitRow(kVa, "127.0.0.1:1", {}, 0));
    // The same kind of row that a successful upload drops. Here the upload fails before anything
    // is saved, so the row must still be there at the end.
    Stored("003:040", 36, "Kept");
    RunUpload();
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "Communication Error");
    EXPECT_EQ(boxes.boxes[0].caption, "Connection Status");
    EXPECT_EQ(boxes.boxes[1].text, "No ZRA master unit found");
    EXPECT_EQ(Value("SELECT szIdCode FROM NETCNF"), "Kept");
}

}  // namespace

namespace {

// Drives the dialog itself and does not use RunUpload, because it has to select lines and press
// Delete between the listing and the closing.
TEST_F(CfgloadSysMgr, SelectedUnitsAreDeletedOneByOneAndTheirLinesRemoved) {
    for (const char* a : {"003:011", "003:012", "003:013", "003:014"}) Stored(a, 36, a);
    ASSERT_TRUE(db().exec("INSERT INTO ZRCDES (szDesId, iBlockType, iBlockNo, iParNo, iGrp, byParType) "
                          "VALUES ('D3', 0, 0, 1, 1, 250)"));
    std::vector<std::string> after;
    zrm::driver::OnDialog upload(IDD_UPLOAD, [&](const zrm::driver::OpenedDialog& d) {
        SetDlgItemText(d.dialog, IDC_NETWORK, "3");
        SetDlgItemText(d.dialog, IDC_DOMAIN, "1");
        SetDlgItemText(d.dialog, IDC_SUBNET, "2");
        // Neither box: the stored units are listed.
        ASSERT_TRUE(zrm::driver::click(d.dialog, IDOK));
        HWND list = GetDlgItem(d.dialog, IDC_UNITS);
        ASSERT_TRUE(PumpUntil([&] { return SendMessage(list, LB_GETCOUNT, 0, 0) == 4; }, 10000));
        for (int i : {0, 1, 3}) SendMessage(list, LB_SETSEL, TRUE, i);
        // LB_SETSEL does not notify the parent window, so the selection change is sent by hand, as
        // a user's click would cause it.
        SendMessage(d.dialog, WM_COMMAND, MAKEWPARAM(IDC_UNITS, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        ASSERT_TRUE(zrm::driver::click(d.dialog, IDC_DELETE));
        // The list gets shorter during the deletion, so the count alone doesn't show that the run
        // is over; the idle state must be reached as well.
        ASSERT_TRUE(PumpUntil([&] { return SendMessage(list, LB_GETCOUNT, 0, 0) == 1 && Upload().state == 1; }, 10000));
        for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
            char b[200] = {};
            SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(b));
            after.push_back(b);
        }
        EXPECT_TRUE(zrm::driver::click(d.dialog, IDCANCEL));
    });
    RunModalDialog(Cfgload002CmdUploadConfigProc, IDD_UPLOAD, nullptr, nullptr, 0);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].substr(3, 7), "003:013");
    // GROUP_CONCAT joins the addresses of the whole table, so this one comparison also proves that
    // no other row is left.
    EXPECT_EQ(Value("SELECT GROUP_CONCAT(szSysAdr) FROM NETCNF"), "003:013");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ZRCDES"), "1") << "descriptions stay";
    EXPECT_EQ(boxes.boxes.at(0).text, "Do You want to delete the selected ZR units?");
    // Name and initials are blank around the dash because this fixture stores no user.
    EXPECT_EQ(Value("SELECT szEventTxt FROM EVENTLOG"), "Configuration changed by:  - \nDelete ZR unit");
}

}  // namespace
