// The alarm list program's windows in the test process, against the
// system-manager stand-in: units listed from their rows, an upload with its
// progress, the three lists sorted, alarms acknowledged and cleared on the
// unit with the ALARLIST rows written, and the refusals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "ZR32.h"
#include "ZRAlrList.h"
#include "ZRCommon.h"
#include "ZRTBRUG.h"
#include "zrplatform/automation.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/msgbox.h"
#include "zrtest/db_fixture.h"
#include "zrtest/unit_peer.h"

namespace {

// The program's application object, as the program has one: its dialogs ask it for their icon.
CZRAlrListApp g_app;

namespace drv = zrm::driver;

// A global because the window procedure has no access to the fixture. SetUp sets it to zero for
// each test.
int g_recounts = 0;
// Window procedure of the receiver that SetUp registers. A recount is counted when it is handled
// here, so a test has to pump this window's messages before it reads g_recounts.
LRESULT CALLBACK ReceiverProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_ZRALR_RECOUNT) {
        ++g_recounts;
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

// Packs the parts as domain from bit 26, subnet from bit 18 and node from bit 10, with the low ten
// bits zero: 1, 2, 3 gives 0x04080C00. Nothing is masked, so a domain above 63 or a subnet or node
// above 255 would spoil its neighbour.
uint32_t VirtualAddress(unsigned domain, unsigned subnet, unsigned node) {
    return domain << 26 | subnet << 18 | node << 10;
}

// Reads one cell through the list view's message. The buffer starts empty, so a query that writes
// nothing gives an empty string; longer texts are cut at 127 characters.
std::string Cell(HWND list, int row, int column) {
    char text[128] = "";
    LVITEM item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
}
int Rows(HWND list) { return static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0)); }
// The reference numbers of a list, top to bottom.
std::string Refs(HWND list) {
    // Joins column 0 with commas, for example "103,102,101", so that one comparison checks both
    // content and order. An empty list gives an empty string.
    std::string out;
    for (int i = 0; i < Rows(list); ++i) out += (i ? "," : "") + Cell(list, i, 0);
    return out;
}
// Finds a row by its reference number, or gives -1. Rows move with sorting and with each
// acknowledged or cleared alarm, so an index kept from before an action may name another alarm.
int RowOf(HWND list, const std::string& ref) {
    for (int i = 0; i < Rows(list); ++i)
        if (Cell(list, i, 0) == ref) return i;
    return -1;
}
std::string ItemText(HWND dialog, int id) {
    char text[256] = "";
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

// Fixture that gives each test two listed units, a receiver window and recorded message boxes. A
// test sets up the peer and the rows, calls Run to drive the modal dialogs, and then compares the
// lists on screen, the alarms held by the peer and the ALARLIST rows.
class AlarmList : public zrtest::SchemaTest {
public:
    static void SetUpTestSuite() {
        SchemaTest::SetUpTestSuite();
        // One peer serves the whole suite. Index 0 is unit A, 1 is unit B, and 2 is used for the
        // unit whose model is refused. Its alarms outlive a test, which is why SetUp sets them
        // again.
        peer_ = new zrtest::UnitPeer({"127.0.0.31", "127.0.0.32", "127.0.0.33"});
    }
    static void TearDownTestSuite() {
        delete peer_;
        peer_ = nullptr;
        SchemaTest::TearDownTestSuite();
    }

protected:
    void SetUp() override {
        SchemaTest::SetUp();
        zrm::automation::Server::Register({"ZRServ32.Document", "ZRServer32.data.1"},
                                          std::string(ZRM_TEST_BIN_DIR) + "/ZRServ32");
        ASSERT_EQ(ZRServerInit(), 0);
        WritePrivateProfileString("Install", "DefaultDir", session().program_dir().c_str(), TeskIniFile());
        // The tests count rows and rely on exact contents: the unit list must hold just the two
        // units added below, and a test without SignOn needs ZRTBRUG to be empty.
        for (const char* t : {"ZRTAPPL", "NETCNF", "VNETCNF", "ALARLIST", "ZRTBRUG", "ZRTBRUG_iFktAutTb"})
            ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t)) << db().error();
        WNDCLASS wc{};
        wc.lpfnWndProc = ReceiverProc;
        wc.lpszClassName = "AlarmReceiverStandIn";
        RegisterClass(&wc);
        receiver_ = CreateWindowEx(0, "AlarmReceiverStandIn", "receiver", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10,
                                   nullptr, nullptr, nullptr, nullptr);
        // Registers the window under the receiver's program name, which lets the recount notices
        // of the alarm list reach ReceiverProc.
        ASSERT_EQ(ZRInsertApplHandle("ALRECV32", receiver_, 1, "receiver"), 0);
        g_recounts = 0;
        boxes_.clear();
        // Records each box and answers it with OK, so that no box waits for a user. The handler
        // captures the fixture and must not outlive it.
        handler_ = std::make_unique<zrm::ScopedMessageBoxHandler>([this](const zrm::MessageBoxRequest& r) {
            boxes_.push_back(r);
            return IDOK;
        });
        // Unit A 01.002.003 and unit B 01.002.004 on their stand-in addresses.
        AddUnit(kA, "003:000", "A-ID", peer_->host(0), "Store A", "Site A");
        AddUnit(kB, "004:000", "B-ID", peer_->host(1), "Store B", "Site B");
        // Both units hold alarms 101 and 90 so that a change made to the wrong unit shows. 102 and
        // 103 exist on unit A only.
        peer_->set("alarms_active=101,102,103&alarms_acked=90&alarms_cleared=", 0);
        peer_->set("alarms_active=101&alarms_acked=90&alarms_cleared=", 1);
    }
    void TearDown() override {
        // The handler goes first because it writes into boxes_. The tables are closed before the
        // server connection is ended, and the schema is torn down last.
        handler_.reset();
        DestroyWindow(receiver_);
        DbCloseAllC();
        ZRServerUnInitC();
        SchemaTest::TearDown();
    }

    // Writes the two rows that make up a listed unit: NETCNF with the addresses and the id code,
    // VNETCNF with host, names, account and MAC address. The same virtual address ties them
    // together; with the NETCNF row alone the unit is not shown.
    void AddUnit(uint32_t va, const char* sysAdr, const char* idCode, const std::string& host, const char* group,
                 const char* site, uint8_t model = 1) {
        char domain[8], subnet[8];
        // Unpacks what VirtualAddress packs: kA gives "01" and "002". The node has no column of
        // its own here; the caller gives it within sysAdr, as in "003:000".
        std::snprintf(domain, sizeof domain, "%02u", (va >> 26) & 0x3F);
        std::snprintf(subnet, sizeof subnet, "%03u", (va >> 18) & 0xFF);
        ASSERT_TRUE(db().exec(std::string("INSERT INTO NETCNF VALUES ('") + sysAdr + "','" + idCode +
                              "','','',37,0,0," + std::to_string(va) + ",'" + domain + "','" + subnet + "','')"))
            << db().error();
        VNETCNF row{};
        row.vn_u_vna_uVirAddr = va;
        row.vn_MsgType = 37;
        row.ro_byCh = 8;
        // The row starts zeroed and the last byte is left alone, so the host text stays terminated
        // even when it is cut.
        std::strncpy(row.ro_szNo, host.c_str(), sizeof row.ro_szNo - 1);
        // Widens plain text to 16-bit characters without writing a terminator; the zeroed row
        // supplies it. The step through unsigned char keeps bytes above 127 from turning into
        // negative values.
        auto wide = [](char16_t* field, const char* text) {
            for (size_t i = 0; text[i]; ++i) {  // the field may stand at an odd address
                const char16_t c = static_cast<unsigned char>(text[i]);
                std::memcpy(field + i, &c, sizeof c);
            }
        };
        wide(row.szGrp1, group);
        wide(row.szGrp3, site);
        wide(row.ro_sid_szDestName, "operator");
        wide(row.ro_szRNN, "pw");
        row.ro_sid_u_uPW = 3;
        // The fourth byte carries the model, which is how a test makes a unit of a refused model.
        // The last byte is the node, since the cast keeps the low eight bits of va >> 10: 3 for
        // kA, 4 for kB.
        const uint8_t mac[6] = {0x00, 0xD0, 0xEA, model, 0x01, static_cast<uint8_t>(va >> 10)};
        std::memcpy(row.byMAC, mac, sizeof mac);
        row.tUnique = 1000 + va;
        ASSERT_EQ(DbInsertC("VNETCNF", 0, &row, sizeof row), 0);
    }
    // The ALARLIST row of an alarm of a unit.
    void AddAlarmRow(uint32_t va, int ref, int state) {
        // Leaves out the columns for acknowledgement, user and time, so AlarmRow reads a new row
        // as "0,,0". The reference number is kept as text in szFill.
        ASSERT_TRUE(db().exec("INSERT INTO ALARLIST (byAlarmStat, uVirAddr, szFill, byDeviceType, szAlarmTxt) VALUES (" +
                              std::to_string(state) + "," + std::to_string(va) + ",'" + std::to_string(ref) +
                              "',37,'Alarm " + std::to_string(ref) + "')"))
            << db().error();
    }
    // Gives acknowledge state, user initials and whether a time was set, so "1,JB,1" is a row
    // handled by JB. Only the year is tested, which keeps the result independent of the clock. The
    // state is part of the search: alarm 101 is still found under 1 after it was acknowledged.
    std::string AlarmRow(uint32_t va, int ref, int state) {
        auto r = db().rows("SELECT AckState, BrugInit, YEAR(dtAKvitTid) > 2000 FROM ALARLIST WHERE uVirAddr=" +
                           std::to_string(va) + " AND szFill='" + std::to_string(ref) +
                           "' AND byAlarmStat=" + std::to_string(state));
        return r.empty() ? "<none>" : r[0][0] + "," + r[0][1] + "," + r[0][2];
    }
    // A signed-on user; with the alarm list's right or without it.
    void SignOn(bool right) {
        ZRTBRUG user{};
        std::strcpy(user.szBrugNavn, "Jens Berg");
        std::strcpy(user.szBrugInit, "JB");
        // The right is one entry of the user's table. Without a call to SignOn there is no user
        // row at all, which is a different case from a user without the right.
        user.iFktAutTb[kAlarmListRight] = right ? 1 : 0;
        ASSERT_EQ(DbInsertC("ZRTBRUG", 0, &user, sizeof user), 0);
    }
    // Runs the unit selection dialog: `choose` acts on it when it opens, the
    // alarm list window's action on that window; the selection dialog ends
    // after the alarm list window closes (or at once when none opens).
    void Run(const std::function<void(HWND)>& choose, const std::function<void(HWND)>& onList) {
        // The handlers below are called while DoModal runs, so they must be alive until it
        // returns. The order of events is: selection dialog, `choose`, progress dialog, alarm list
        // window, `onList`, and back out again.
        HWND select = nullptr;
        drv::OnDialog list(IDD_ALARM_LIST, [&](const drv::OpenedDialog& d) {
            onList(d.dialog);
            // Closes the window after the test's action, since the modal call beneath it would not
            // return otherwise.
            drv::click(d.dialog, IDOK);
        });
        drv::OnDialog progress(IDD_PROGRESS, [&](const drv::OpenedDialog& d) {
            ++progressOpened_;
            if (onProgress_) onProgress_(d.dialog);
        });
        drv::OnDialog selection(IDD_SELECT_NETWORK, [&](const drv::OpenedDialog& d) {
            select = d.dialog;
            choose(d.dialog);
            // Posted rather than sent: the selection dialog takes it from its queue after `choose`
            // has returned, whether or not a unit was chosen.
            PostMessage(d.dialog, WM_COMMAND, IDCANCEL, 0);
        });
        CSelectNetworkDlg dlg;
        dlg.DoModal();
        // Replaced at each Run, while progressOpened_ keeps adding up over several runs; a test
        // that runs twice must reset that one itself.
        listsOpened_ = list.count();
    }
    static void ChooseRow(HWND dialog, int row) {
        HWND units = GetDlgItem(dialog, IDC_UNIT_LIST);
        // The row comes first because OK is disabled until a unit is selected. A failed ASSERT
        // here leaves only this helper, not the test that called it.
        ASSERT_TRUE(drv::click_item(units, row));
        ASSERT_TRUE(drv::click(dialog, IDOK));
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const auto& b : boxes_) out.push_back(b.text);
        return out;
    }

    // The packing of VirtualAddress written out, because that function is not constexpr. The two
    // units differ only in the node.
    static constexpr uint32_t kA = (1u << 26) | (2u << 18) | (3u << 10);
    static constexpr uint32_t kB = (1u << 26) | (2u << 18) | (4u << 10);
    static zrtest::UnitPeer* peer_;
    HWND receiver_ = nullptr;
    std::vector<zrm::MessageBoxRequest> boxes_;
    std::unique_ptr<zrm::ScopedMessageBoxHandler> handler_;
    int listsOpened_ = 0, progressOpened_ = 0;
    // Optional action on the progress dialog. Run skips it when it is empty.
    std::function<void(HWND)> onProgress_;
};
zrtest::UnitPeer* AlarmList::peer_ = nullptr;

// Accepts a text that is a date and time and nothing more. The sixth conversion must fail:
// "2010-1-01 01:00" gives 5, while one more character at the end, even a blank, gives 6 and is
// refused.
bool IsActionTime(const std::string& text) {
    int y, mo, d, h, mi;
    char rest;
    return std::sscanf(text.c_str(), "%d-%d-%d %d:%d%c", &y, &mo, &d, &h, &mi, &rest) == 5 && y > 2000;
}

TEST_F(AlarmList, AUnitsAlarmsAreListedSortedAcknowledgedAndCleared) {
    SignOn(true);
    // Unit B's rows first: a condition without the unit would find them.
    for (uint32_t va : {kB, kA}) {
        AddAlarmRow(va, 101, 1);
        AddAlarmRow(va, 90, 0);
    }
    // A NETCNF row without its VNETCNF row is not listed.
    ASSERT_TRUE(db().exec("INSERT INTO NETCNF VALUES ('005:000','C-ID','','',37,0,0," +
                          std::to_string(VirtualAddress(1, 2, 5)) + ",'01','002','')"));
    Run(
        [&](HWND select) {
            HWND units = GetDlgItem(select, IDC_UNIT_LIST);
            // Two rows although NETCNF holds three.
            ASSERT_EQ(Rows(units), 2);
            EXPECT_EQ(Cell(units, 0, 0), "01.002.003");
            EXPECT_EQ(Cell(units, 0, 1), "A-ID");
            EXPECT_EQ(Cell(units, 1, 0), "01.002.004");
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(select, IDOK)));
            ChooseRow(select, 0);
        },
        [&](HWND w) {
            char title[128];
            GetWindowText(w, title, sizeof title);
            EXPECT_STREQ(title, "Alarm list - Store A - Site A");
            HWND active = GetDlgItem(w, IDC_ACTIVE_LIST), acked = GetDlgItem(w, IDC_ACKED_LIST),
                 cleared = GetDlgItem(w, IDC_CLEARED_LIST);
            // The active list by reference, the highest first.
            EXPECT_EQ(Refs(active), "103,102,101");
            EXPECT_EQ(Refs(acked), "90");
            // ALARLIST has no row for 103, so these cells show what the upload brought from the
            // unit.
            EXPECT_EQ(Cell(active, 0, 1), "Case 103");
            EXPECT_EQ(Cell(active, 0, 2), "3");
            EXPECT_EQ(Cell(active, 0, 3), "Alarm 103");
            EXPECT_EQ(Cell(acked, 0, 4), "2010-1-01 01:00");
            EXPECT_EQ(ItemText(w, IDC_ACTIVE_COUNT), "3");
            EXPECT_EQ(ItemText(w, IDC_ACKED_COUNT), "1");
            EXPECT_EQ(ItemText(w, IDC_CLEARED_COUNT), "0");
            // The single buttons wait for a selected row; the "All" buttons only need a list that
            // is not empty.
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, IDC_ACKNOWLEDGE)));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, IDC_CLEAR)));
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w, IDC_ACKNOWLEDGE_ALL)));
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w, IDC_CLEAR_ALL)));

            // A new column sets the direction, the same column again flips it.
            ASSERT_TRUE(drv::click_column(active, 1));
            EXPECT_EQ(Refs(active), "101,102,103");  // names ascend
            // Reference numbers begin with the highest, unlike the names, so going back to column
            // 0 brings back the order the window opened with.
            ASSERT_TRUE(drv::click_column(active, 0));
            EXPECT_EQ(Refs(active), "103,102,101");
            ASSERT_TRUE(drv::click_column(active, 0));
            EXPECT_EQ(Refs(active), "101,102,103");

            // One alarm acknowledged: on the unit, in the lists, in its row.
            ASSERT_TRUE(drv::click_item(active, RowOf(active, "101")));
            ASSERT_TRUE(drv::click(w, IDC_ACKNOWLEDGE));
            EXPECT_EQ(peer_->alarms(0), "90=acked\n101=acked\n102=active\n103=active\n");
            // Taking a row away keeps the ascending order chosen by the last column click.
            EXPECT_EQ(Refs(active), "102,103");
            ASSERT_GE(RowOf(acked, "101"), 0);
            EXPECT_TRUE(IsActionTime(Cell(acked, RowOf(acked, "101"), 4))) << Cell(acked, RowOf(acked, "101"), 4);
            EXPECT_EQ(ItemText(w, IDC_ACTIVE_COUNT), "2");
            EXPECT_EQ(ItemText(w, IDC_ACKED_COUNT), "2");
            // All three parts changed: acknowledge state, initials of the signed-on user, and
            // time.
            EXPECT_EQ(AlarmRow(kA, 101, 1), "1,JB,1");
            EXPECT_EQ(AlarmRow(kB, 101, 1), "0,,0");  // the other unit's alarm of the same number
            MSG m;
            while (PeekMessage(&m, receiver_, 0, 0, PM_REMOVE)) DispatchMessage(&m);
            // The notice waits in the receiver's queue, so the loop above has to hand it over
            // before the count is read.
            EXPECT_EQ(g_recounts, 1);

            // One cleared.
            ASSERT_TRUE(drv::click_item(acked, RowOf(acked, "90")));
            ASSERT_TRUE(drv::click(w, IDC_CLEAR));
            EXPECT_EQ(peer_->alarms(0), "90=cleared\n101=acked\n102=active\n103=active\n");
            EXPECT_EQ(Refs(cleared), "90");
            // Clearing writes the same columns as acknowledging, here in the row stored with state
            // 0.
            EXPECT_EQ(AlarmRow(kA, 90, 0), "1,JB,1");
            EXPECT_EQ(AlarmRow(kB, 90, 0), "0,,0");

            // All at once.
            ASSERT_TRUE(drv::click(w, IDC_ACKNOWLEDGE_ALL));
            // Only 102 and 103 were still active; 101 and the cleared 90 keep their states.
            EXPECT_EQ(peer_->alarms(0), "90=cleared\n101=acked\n102=acked\n103=acked\n");
            EXPECT_EQ(Rows(active), 0);
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, IDC_ACKNOWLEDGE_ALL)));
            ASSERT_TRUE(drv::click(w, IDC_CLEAR_ALL));
            EXPECT_EQ(peer_->alarms(0), "90=cleared\n101=cleared\n102=cleared\n103=cleared\n");
            EXPECT_EQ(Rows(acked), 0);
            EXPECT_EQ(ItemText(w, IDC_CLEARED_COUNT), "4");
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, IDC_CLEAR_ALL)));
            while (PeekMessage(&m, receiver_, 0, 0, PM_REMOVE)) DispatchMessage(&m);
            // One notice for each button press, not for each alarm: Acknowledge, Clear,
            // Acknowledge All and Clear All make 4, although the last two moved 2 and 3 alarms.
            EXPECT_EQ(g_recounts, 4);
            // front() on an empty vector would be invalid, but the streamed text is evaluated only
            // when the check fails, and then there is a box.
            EXPECT_TRUE(boxes_.empty()) << boxes_.front().text;
        });
    EXPECT_EQ(listsOpened_, 1);
    EXPECT_EQ(progressOpened_, 1);
    EXPECT_EQ(peer_->alarms(1), "90=acked\n101=active\n");  // unit B untouched
}

TEST_F(AlarmList, WithoutTheRightNothingChangesOnTheUnit) {
    AddAlarmRow(kA, 101, 1);
    // The first pass has no user row, the second a user whose right is 0. Both must be refused,
    // and as the first changes nothing, the second can expect the same lists and the same row.
    for (bool signedOn : {false, true}) {
        SCOPED_TRACE(signedOn);
        if (signedOn) SignOn(false);
        boxes_.clear();
        Run([&](HWND select) { ChooseRow(select, 0); },
            [&](HWND w) {
                HWND active = GetDlgItem(w, IDC_ACTIVE_LIST), acked = GetDlgItem(w, IDC_ACKED_LIST);
                ASSERT_TRUE(drv::click_item(active, 0));
                ASSERT_TRUE(drv::click(w, IDC_ACKNOWLEDGE));
                ASSERT_TRUE(drv::click(w, IDC_ACKNOWLEDGE_ALL));
                ASSERT_TRUE(drv::click(w, IDC_CLEAR_ALL));
                EXPECT_EQ(Rows(active), 3);
                EXPECT_EQ(Rows(acked), 1);
            });
        EXPECT_EQ(peer_->alarms(0), "90=acked\n101=active\n102=active\n103=active\n");
        EXPECT_EQ(AlarmRow(kA, 101, 1), "0,,0");
        // One box for each of the three clicks: an "All" button refuses once, not once per alarm.
        ASSERT_EQ(boxes_.size(), 3u);
        for (const auto& b : boxes_) EXPECT_NE(b.text.find("needs a signed-on user with the right"), std::string::npos);
    }
}

TEST_F(AlarmList, RefusalsOfTheUnitAndOfTheModel) {
    SignOn(true);
    // The unit refuses the account.
    Run([&](HWND select) { ChooseRow(select, 0); },
        [&](HWND w) {
            // Set after the window has opened, so the upload runs normally and the acknowledge
            // request meets the error.
            peer_->faults("error:15", 0);
            HWND active = GetDlgItem(w, IDC_ACTIVE_LIST);
            ASSERT_TRUE(drv::click_item(active, 0));
            ASSERT_TRUE(drv::click(w, IDC_ACKNOWLEDGE));
            // An alarm the unit refused stays in its list.
            EXPECT_EQ(Rows(active), 3);
        });
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Error in Authorization"}));
    EXPECT_EQ(boxes_[0].caption, "ZRAlrList");

    // A unit that does not answer: the error, no alarm list window.
    boxes_.clear();
    AddUnit(VirtualAddress(1, 2, 6), "006:000", "D-ID", "127.0.0.1:1", "Store D", "Site D");
    // Row 2, because the new unit's address sorts after units A and B.
    Run([&](HWND select) { ChooseRow(select, 2); }, [&](HWND) { ADD_FAILURE() << "no list expected"; });
    EXPECT_EQ(listsOpened_, 0);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"SC-617 is not accessible"}));
    EXPECT_EQ(boxes_[0].caption, "Error");
    EXPECT_TRUE(boxes_[0].type & MB_TOPMOST);

    // The model the suite does not serve: its refusal, no upload.
    boxes_.clear();
    // Run only adds to this counter, and the earlier runs of this test have already raised it.
    progressOpened_ = 0;
    // The last argument is the model byte. The host is one the peer really serves, so a request
    // sent in spite of the refusal would be seen in the count below.
    AddUnit(VirtualAddress(1, 2, 7), "007:000", "E-ID", peer_->host(2), "Store E", "Site E", 8);
    size_t before = peer_->requests(2).size();
    Run([&](HWND select) { ChooseRow(select, 3); }, [&](HWND) { ADD_FAILURE() << "no list expected"; });
    EXPECT_EQ(progressOpened_, 0);
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(peer_->requests(2).size(), before);
}

TEST_F(AlarmList, AllAtOncePassesOverTheAlarmsTheUnitRefuses) {
    SignOn(true);
    // No acknowledged alarms at the start, so what the acknowledged list shows later comes from
    // this test's own clicks.
    peer_->set("alarms_active=101,102,103&alarms_acked=&alarms_cleared=", 0);
    Run([&](HWND select) { ChooseRow(select, 0); },
        [&](HWND w) {
            HWND active = GetDlgItem(w, IDC_ACTIVE_LIST), acked = GetDlgItem(w, IDC_ACKED_LIST);
            // The second of three fails: the first and third move, the second stays.
            peer_->faults("ok,error:99,ok", 0);
            ASSERT_TRUE(drv::click(w, IDC_ACKNOWLEDGE_ALL));
            // The replies are used up in order, one per request. 102 is the middle alarm whether
            // the list runs up or down, so the check does not depend on the direction.
            EXPECT_EQ(Refs(active), "102");
            EXPECT_EQ(Rows(acked), 2);
            EXPECT_EQ(peer_->alarms(0), "101=acked\n102=active\n103=acked\n");
            // The first of two cannot be cleared: it stays, the second moves,
            // then the message.
            std::string first = Cell(acked, 0, 0), second = Cell(acked, 1, 0);
            peer_->faults("error:10,ok", 0);  // "Error in Data Access"
            ASSERT_TRUE(drv::click(w, IDC_CLEAR_ALL));
            EXPECT_EQ(Refs(acked), first);
            EXPECT_EQ(Refs(GetDlgItem(w, IDC_CLEARED_LIST)), second);
        });
    // The only box of the run comes from Clear All; the alarm refused during Acknowledge All
    // brought no message.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Some Alarms are not Clearable"}));
}

TEST_F(AlarmList, AUnitWithoutAlarmsAndItemsTheWindowDoesNotShow) {
    SignOn(true);
    peer_->set("alarms_active=&alarms_acked=&alarms_cleared=", 0);
    Run([&](HWND select) { ChooseRow(select, 0); },
        [&](HWND w) {
            for (int id : {IDC_ACTIVE_LIST, IDC_ACKED_LIST, IDC_CLEARED_LIST}) EXPECT_EQ(Rows(GetDlgItem(w, id)), 0);
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, IDC_ACKNOWLEDGE_ALL)));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, IDC_CLEAR_ALL)));
        });
    // A unit without alarms still opens its window, with three empty lists.
    EXPECT_EQ(listsOpened_, 1);

    // Straight into the window: an item of a list it does not have is not
    // shown; Acknowledge without a selection mark only counts.
    CZRAlrListDlg dlg;
    // The list numbers 1 and 0 lead to the active and the cleared list, while 5 belongs to none.
    // The reference is 10 plus the number, so the rows are 11, 15 and 10.
    for (uint8_t list : {1, 5, 0}) {
        auto* item = new AlarmListItem{};
        item->ref = 10 + list;
        item->list = list;
        // The store holds plain pointers and the test deletes none of them; after DoModal the
        // store must be empty.
        dlg.Store().push_back(item);
    }
    const size_t before = peer_->requests(0).size();
    drv::OnDialog open(IDD_ALARM_LIST, [&](const drv::OpenedDialog& d) {
        EXPECT_EQ(Refs(GetDlgItem(d.dialog, IDC_ACTIVE_LIST)), "11");
        EXPECT_EQ(Refs(GetDlgItem(d.dialog, IDC_CLEARED_LIST)), "10");
        EXPECT_EQ(Rows(GetDlgItem(d.dialog, IDC_ACKED_LIST)), 0);
        // Sent straight to the dialog because the button is disabled without a selection. The
        // handler has to cope with that case itself, and must send nothing to the unit.
        SendMessage(d.dialog, WM_COMMAND, IDC_ACKNOWLEDGE, 0);
        EXPECT_EQ(ItemText(d.dialog, IDC_ACTIVE_COUNT), "1");
        drv::key(VK_ESCAPE);
    });
    dlg.DoModal();
    EXPECT_EQ(open.count(), 1);
    EXPECT_TRUE(dlg.Store().empty());
    EXPECT_EQ(peer_->requests(0).size(), before);
}

TEST_F(AlarmList, CancelDuringTheUploadStopsItWithoutTheWindow) {
    // The Cancel button of the progress dialog, pressed while the upload
    // runs, is served by the upload's message pump after an alarm.
    onProgress_ = [](HWND progress) {
        // Posted, so the dialog finishes opening and the click is found later, while the upload is
        // under way.
        PostMessage(progress, WM_COMMAND, MAKEWPARAM(IDC_PROGRESS_CANCEL, BN_CLICKED),
                    reinterpret_cast<LPARAM>(GetDlgItem(progress, IDC_PROGRESS_CANCEL)));
    };
    size_t before = peer_->requests(0).size();
    Run([&](HWND select) { ChooseRow(select, 0); }, [&](HWND) { ADD_FAILURE() << "no list expected"; });
    EXPECT_EQ(listsOpened_, 0);
    // The summary and the first alarm's detail, nothing after.
    EXPECT_EQ(peer_->requests(0).size() - before, 2u);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(AlarmList, TheLastUnitIsChosenAtOnceUnlessANetworkIsSet) {
    // Names unit B, the second row, so that a program which simply took the first unit would fail
    // the title check.
    WritePrivateProfileString("Connection", "LastNetworkVirAddr", std::to_string(kB).c_str(), TeskIniFile());
    std::string title;
    // `choose` does nothing here, so the window can open only through the remembered unit.
    Run([](HWND) {}, [&](HWND w) {
        char t[128];
        GetWindowText(w, t, sizeof t);
        title = t;
    });
    EXPECT_EQ(title, "Alarm list - Store B - Site B");
    // The remembered unit is still set; the Network entry alone keeps the dialog waiting until Run
    // cancels it.
    WritePrivateProfileString("Connection", "Network", "1", TeskIniFile());
    Run([](HWND) {}, [&](HWND) { ADD_FAILURE() << "no list expected"; });
    EXPECT_EQ(listsOpened_, 0);
}

TEST(AlarmListTexts, ActionTimesAndAddresses) {
    struct Case {
        WORD day, hour, minute;
        bool single;
        const char* text;
    };
    // `single` puts a zero before a day below 10 and changes nothing else: 3 becomes "03", 13
    // stays. The month and the hour are not padded in either case, the minute always has two
    // digits.
    const Case cases[] = {
        {3, 8, 5, true, "2011-4-03 8:05"},  {3, 8, 5, false, "2011-4-3 8:05"},
        {3, 8, 15, true, "2011-4-03 8:15"}, {13, 8, 5, true, "2011-4-13 8:05"},
        {13, 18, 45, true, "2011-4-13 18:45"},
    };
    for (const Case& c : cases) {
        SYSTEMTIME t{};
        t.wYear = 2011;
        t.wMonth = 4;
        t.wDay = c.day;
        t.wHour = c.hour;
        t.wMinute = c.minute;
        EXPECT_EQ(ActionTimeText(t, c.single), c.text);
    }
    EXPECT_EQ(SystemAddressText(VirtualAddress(1, 2, 3)), "01.002.003");
    // The largest value of each part, with the ten low bits set as well: they must not show in the
    // text.
    EXPECT_EQ(SystemAddressText(VirtualAddress(63, 255, 255) | 0x3FF), "63.255.255");
}

}  // namespace
