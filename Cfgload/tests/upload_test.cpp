// The upload dialog in this process against the real field-bus dispatcher,
// with the first-generation line-driver stand-in playing network 12: its
// gateway 012:125 and twenty units behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <cstring>
#include <string>
#include <vector>

#include "Cfgload.h"
#include "UploadDialogState.h"
#include "DispatcherFixture.h"
#include "NETCNF.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "ZrcbFilesTest.h"
#include "ZRTBRUG.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/msgbox.h"

namespace {

using zrm::driver::OpenedDialog;
constexpr uint16_t kGateway = 12 * 128 + 125;
// Twenty units, level 4.00 with password GATE01, a gateway of major
// version 5 with checksum 4660 and version byte 6.
const std::string kNetwork = "netcfg:20,4.00,GATE01,084123455.02,4660,6";

template <size_t N>
void Put(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

std::vector<std::string> Lines(HWND list) {
    std::vector<std::string> out;
    const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char b[200] = {};
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(b));
        out.push_back(b);
    }
    return out;
}

class CfgloadUpload : public zrcdtest::DispatcherTest {
protected:
    void SetUp() override {
        DispatcherTest::SetUp();
        for (const char* t : {"NETCNF", "ZRCDES", "TMPDES", "ZRTAPPL", "ZRTBRUG", "EVENTLOG"})
            ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t)) << db().error();
        WriteIni("TESK.INI", "[Systeminfo]\r\nZRServerMode=0\r\n[Upload]\r\nDeviceType=0\r\n[Connection]\r\nNetwork=012\r\n");
        handler_ = std::make_unique<zrm::ScopedMessageBoxHandler>([this](const zrm::MessageBoxRequest& r) {
            boxes_.push_back(r.text);
            if ((r.type & 0xF) == MB_YESNO) {
                if (HWND d = zrm::driver::find_dialog(IDD_UPLOAD)) listed_ = Lines(GetDlgItem(d, IDC_UNITS));
                return answer_;
            }
            return IDOK;
        });
        LinkCfgloadResources();
        ASSERT_EQ(OpenUploadTables(), 0);
        ZRTBRUG u{};
        Put(u.szBrugNavn, "Service");
        Put(u.szBrugInit, "SRV");
        ASSERT_EQ(DbOpenC("ZRTBRUG", 0), 0);
        ASSERT_EQ(DbInsertC("ZRTBRUG", 0, &u, sizeof u), 0);
        DbCloseC("ZRTBRUG");
    }
    void TearDown() override {
        handler_.reset();
        if (g_MainWindow) DestroyWindow(g_MainWindow);
        g_MainWindow = nullptr;
        g_Dispatcher = nullptr;
        DbCloseAllC();
        DispatcherTest::TearDown();
    }

    static void Unit(const char* adr, int16_t type, const char* idCode, const char* zrcId, uint8_t version,
                     uint16_t checksum) {
        NETCNF u{};
        Put(u.szSysAdr, adr);
        Put(u.szIdCode, idCode);
        Put(u.szZRCId, zrcId);
        Put(u.szDesId, zrcId);
        u.iUSType = type;
        u.byMCBVersNo = version;
        u.wNetCnfCheckSum = checksum;
        Put(u.DomainAdr, "00");
        Put(u.SubNetAdr, "000");
        ASSERT_EQ(DbInsertC("NETCNF", 0, &u, sizeof u), 0);
    }

    std::unique_ptr<zrm::driver::OnDialog> TypePasswords(const char* password) {
        return std::make_unique<zrm::driver::OnDialog>(1110, [password](const OpenedDialog& d) {
            auto shown = [&] { return IsWindowVisible(GetDlgItem(d.dialog, 100)) || !IsWindowVisible(d.dialog); };
            if (!zrtest::PumpUntil(shown, 5000) || !IsWindowVisible(d.dialog)) return;
            zrm::driver::set_field(d.dialog, 100, password);
            zrm::driver::click(d.dialog, IDOK);
        });
    }

    // Finds the dispatcher from the main window as mode 1 does, runs one
    // network upload of network 12 in the upload dialog and closes it.
    void RunUpload() {
        auto passwords = TypePasswords("GATE01");
        bool closed = false;
        zrm::driver::OnDialog upload(IDD_UPLOAD, [&](const OpenedDialog& d) {
            HWND network = GetDlgItem(d.dialog, IDC_NETWORK);
            SetWindowText(network, "12");
            zrm::driver::click(d.dialog, IDC_NETCONFIG);
            ASSERT_TRUE(zrm::driver::click(d.dialog, IDOK));
            // The run ends back in the idle state with the stored units listed again.
            ASSERT_TRUE(zrtest::PumpUntil([&] { return !boxes_.empty() && Upload().state == 1 && IsWindowEnabled(GetDlgItem(d.dialog, IDOK)); },
                                          40000))
                << "state " << Upload().state << ", boxes " << boxes_.size() << (boxes_.empty() ? "" : ": " + boxes_.back());
            finalLines_ = Lines(GetDlgItem(d.dialog, IDC_UNITS));
            closed = true;
            EXPECT_TRUE(zrm::driver::click(d.dialog, IDCANCEL));
        });
        ASSERT_NE(CreateMainWindow(nullptr, 1), nullptr);
        PostMessage(g_MainWindow, WM_COMMAND, 0, 0);
        ASSERT_TRUE(PumpUntil([&] { return closed && !zrm::driver::find_dialog(IDD_UPLOAD); }, 90000));
        EXPECT_EQ(upload.count(), 1);
    }

    // The protection switches sent to the gateway: 'd' off, 'e' on.
    std::string Switches() {
        std::string s;
        for (const auto& l : Log("rx")) {
            const std::string data = l.get("data");
            if (l.num("unit") != kGateway || data.rfind("9a80", 0) != 0) continue;
            s += data.substr(4, 2) == "01" ? 'e' : 'd';
        }
        return s;
    }

    std::string One(const std::string& sql) {
        auto r = db().rows(sql);
        return r.empty() || r[0].empty() ? std::string("<none>") : r[0][0];
    }

    std::vector<std::string> boxes_, listed_, finalLines_;
    int answer_ = IDYES;
    std::unique_ptr<zrm::ScopedMessageBoxHandler> handler_;
};

TEST_F(CfgloadUpload, TwentyUnitsAreUploadedEvaluatedAndSaved) {
    // Unit 3 is stored with another ID code, unit 30 has left the network,
    // and UNIT005 is also the ID code of a unit on network 7.
    Unit("012:003", 32, "Old name", "0840000301.00", 13, 4660);
    Unit("012:030", 32, "Gone", "0840003001.00", 1, 1);
    Unit("007:001", 32, "UNIT005", "0840000101.00", 1, 1);
    Start({"--unit", std::to_string(kGateway) + "=" + kNetwork});
    RunUpload();

    // One box: the question, which names the difference first.
    ASSERT_EQ(boxes_.size(), 1u) << boxes_[0] << " / " << boxes_.back();
    EXPECT_NE(boxes_[0].find("different from the known"), std::string::npos) << boxes_[0];
    ASSERT_EQ(listed_.size(), 21u);
    EXPECT_EQ(listed_[0], " * 012:001     UNIT001           08400001 01.00                        11");
    EXPECT_EQ(listed_[4].substr(0, 3), " ! ") << "UNIT005 is used by 007:001 too";
    // The gateway's line: version byte 6 through the version table.
    EXPECT_EQ(listed_[20], " * 012:125     GATEWAY           08412345 5.02                          1");

    // Saved: 20 units and the gateway, their versions and the gateway checksum;
    // the unit that left is gone, the other network untouched.
    EXPECT_EQ(One("SELECT COUNT(*) FROM NETCNF WHERE szSysAdr LIKE '012:%'"), "21");
    EXPECT_EQ(One("SELECT COUNT(*) FROM NETCNF WHERE szSysAdr = '012:030'"), "0");
    EXPECT_EQ(One("SELECT CONCAT(szIdCode, '|', szZRCId, '|', szDesId, '|', iUSType, '|', byMCBVersNo, '|', "
                  "wNetCnfCheckSum, '|', DomainAdr, '|', SubNetAdr) FROM NETCNF WHERE szSysAdr = '012:003'"),
              "UNIT003|0840000301.00|0840000301.00|32|13|4660|00|000");
    EXPECT_EQ(One("SELECT CONCAT(iUSType, '|', byMCBVersNo) FROM NETCNF WHERE szSysAdr = '012:125'"), "33|6");
    EXPECT_EQ(One("SELECT COUNT(*) FROM NETCNF WHERE szSysAdr LIKE '012:%' AND wNetCnfCheckSum = 4660"), "21");
    EXPECT_EQ(One("SELECT szIdCode FROM NETCNF WHERE szSysAdr = '007:001'"), "UNIT005");
    // After the save the stored units are listed again, as stored.
    ASSERT_EQ(finalLines_.size(), 21u);
    EXPECT_EQ(finalLines_[0][1], ' ');

    // The event log holds the save.
    EXPECT_EQ(One("SELECT szEventTxt FROM EVENTLOG"), "Configuration changed by: Service - SRV\nSave net 12");
    // The version reads: one per unit whose checksum differs (not unit 3), never more than five at a time.
    int reads = 0, most = 0;
    for (const auto& l : Log("rx"))
        if (l.get("data").rfind("7801f0", 0) == 0) ++reads, most = std::max<int>(most, static_cast<int>(l.num("inflight_net")));
    EXPECT_EQ(reads, 19);
    EXPECT_LE(most, 5);
    // The area password went off for the upload and on again.
    EXPECT_EQ(Switches(), "de");
}

// The scan leaves the units' types open: a new unit whose type text names a
// ZRC47 description is saved as type 31 and never asked its version; the
// others are controllers, the gateway node 125.
TEST_F(CfgloadUpload, ANewUnitWithAZrc47TypeIsSavedAsSuchAndNotAskedItsVersion) {
    ASSERT_TRUE(db().exec("DELETE FROM ZRC47DES"));
    ASSERT_TRUE(db().exec("INSERT INTO ZRC47DES (szDesId, iBlockType, iBlockNo, iParNo, iGrp) "
                          "VALUES ('0840000201.00', 1, 1, 1, 0)"))
        << db().error();
    Start({"--unit", std::to_string(kGateway) + "=" + kNetwork});
    RunUpload();
    ASSERT_TRUE(db().exec("DELETE FROM ZRC47DES"));
    EXPECT_EQ(One("SELECT iUSType FROM NETCNF WHERE szSysAdr = '012:002'"), "31");
    EXPECT_EQ(One("SELECT iUSType FROM NETCNF WHERE szSysAdr = '012:001'"), "32");
    EXPECT_EQ(One("SELECT iUSType FROM NETCNF WHERE szSysAdr = '012:125'"), "33");
    int reads = 0;
    for (const auto& l : Log("rx"))
        if (l.get("data").rfind("7801f0", 0) == 0) {
            ++reads;
            EXPECT_NE(l.num("unit"), 12 * 128 + 2);
        }
    EXPECT_EQ(reads, 19);  // the twenty units but the ZRC47
}

TEST_F(CfgloadUpload, FailedScanLeavesTheOldRowsAndThePasswordOn) {
    Unit("012:003", 32, "Old name", "0840000301.00", 13, 4660);
    Unit("012:125", 33, "Gateway", "084123455.02", 6, 4660);
    Start({"--unit", std::to_string(kGateway) + "=" + kNetwork + ",scan"});
    RunUpload();
    EXPECT_NE(std::find(boxes_.begin(), boxes_.end(), "No ZRA master unit found"), boxes_.end());
    EXPECT_EQ(One("SELECT GROUP_CONCAT(CONCAT(szSysAdr, '=', szIdCode) ORDER BY szSysAdr) FROM NETCNF"),
              "012:003=Old name,012:125=Gateway");
    EXPECT_EQ(One("SELECT COUNT(*) FROM EVENTLOG"), "0");
    EXPECT_EQ(Switches(), "de");
    // The run ended in the idle state with the stored units.
    EXPECT_EQ(finalLines_.size(), 2u);
}

TEST_F(CfgloadUpload, FailedSaveKeepsTheOldRowsAndWritesNoEvent) {
    Unit("012:003", 32, "Old name", "0840000301.00", 13, 4660);
    Unit("012:030", 32, "Gone", "0840003001.00", 1, 1);
    // The server refuses one of the new rows.
    ASSERT_TRUE(db().exec("ALTER TABLE NETCNF ADD CONSTRAINT refuse_unit_7 CHECK (szSysAdr <> '012:007')"))
        << db().error();
    Start({"--unit", std::to_string(kGateway) + "=" + kNetwork});
    RunUpload();
    ASSERT_TRUE(db().exec("ALTER TABLE NETCNF DROP CONSTRAINT refuse_unit_7"));
    EXPECT_EQ(One("SELECT GROUP_CONCAT(szSysAdr ORDER BY szSysAdr) FROM NETCNF"), "012:003,012:030");
    EXPECT_EQ(One("SELECT COUNT(*) FROM EVENTLOG"), "0");
    EXPECT_TRUE(std::any_of(boxes_.begin(), boxes_.end(),
                            [](const std::string& b) { return b.rfind("Save net NETCNF", 0) == 0; }));
    EXPECT_EQ(Switches(), "de");
}

TEST_F(CfgloadUpload, RefusedServiceSearchShowsTheMessageAndKeepsTheWindow) {
    // Without a line driver the dispatcher stays in its start-up and does not answer:
    // the answer of another window refusing service 40 is what the main window sees.
    Start();
    ASSERT_NE(CreateMainWindow(nullptr, 1), nullptr);
    SendMsgLong(g_MainWindow, WM_SVC_ANSWER, WindowWord(me_), SvcHalves(0, 40));
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back(), "Connection to ZRC Driver is not established!");
    EXPECT_TRUE(IsWindow(g_MainWindow));
    EXPECT_EQ(zrm::driver::find_dialog(IDD_UPLOAD), nullptr);
}

}  // namespace

namespace {

TEST_F(CfgloadUpload, FailedVersionReadIsToldOnceAndEvaluatedOnce) {
    // Unit 5 returns every request undelivered.
    Start({"--unit", std::to_string(kGateway) + "=" + kNetwork, "--unit", std::to_string(12 * 128 + 5) + "=return"});
    RunUpload();
    const auto told = std::count(boxes_.begin(), boxes_.end(),
                                 std::string("Not possible to communicate with ZRC's !\nCould be a router line problem"));
    EXPECT_EQ(told, 1);
    const auto asked = std::count_if(boxes_.begin(), boxes_.end(), [](const std::string& b) {
        return b.find("Do You want to save") != std::string::npos;
    });
    EXPECT_EQ(asked, 1) << "one evaluation, once the version reads still out have answered";
    // Saved without the checksum, so that the next upload reads the versions again.
    EXPECT_EQ(One("SELECT COUNT(*) FROM NETCNF WHERE szSysAdr LIKE '012:%' AND wNetCnfCheckSum = 0"), "21");
    EXPECT_EQ(One("SELECT byMCBVersNo FROM NETCNF WHERE szSysAdr = '012:005'"), "0");
    EXPECT_EQ(Switches(), "de");
}

}  // namespace

namespace {

TEST_F(CfgloadUpload, IdCodeGoesToTheGatewayAndIntoTheUnitsRow) {
    Unit("012:004", 32, "Old-name", "0840000401.00", 14, 4660);
    Unit("012:125", 33, "GATEWAY", "084123455.02", 6, 4660);
    Start({"--unit", std::to_string(kGateway) + "=" + kNetwork});
    auto passwords = TypePasswords("GATE01");
    bool closed = false;
    std::string line;
    zrm::driver::OnDialog idCode(IDD_IDCODE, [&](const OpenedDialog& d) {
        char net[8] = {}, node[8] = {}, code[20] = {};
        GetDlgItemText(d.dialog, IDC_IDNET, net, sizeof net);
        GetDlgItemText(d.dialog, IDC_IDNODE, node, sizeof node);
        GetDlgItemText(d.dialog, IDC_IDTEXT, code, sizeof code);
        EXPECT_EQ(std::string(net) + ":" + node + "=" + code, "012:004=Old-name");
        zrm::driver::set_field(d.dialog, IDC_IDTEXT, "");
        zrm::driver::click(d.dialog, IDOK);
    });
    zrm::driver::OnDialog upload(IDD_UPLOAD, [&](const OpenedDialog& d) {
        SetWindowText(GetDlgItem(d.dialog, IDC_NETWORK), "12");
        ASSERT_TRUE(zrm::driver::click(d.dialog, IDOK));  // neither box: the stored units
        HWND list = GetDlgItem(d.dialog, IDC_UNITS);
        ASSERT_TRUE(PumpUntil([&] { return SendMessage(list, LB_GETCOUNT, 0, 0) == 2 && Upload().state == 1; }, 20000));
        ASSERT_TRUE(zrm::driver::choose(list, 0));
        ASSERT_TRUE(zrm::driver::click(d.dialog, IDC_IDCODE));
        char b[200] = {};
        SendMessage(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(b));
        line = b;
        closed = true;
        EXPECT_TRUE(zrm::driver::click(d.dialog, IDCANCEL));
    });
    ASSERT_NE(CreateMainWindow(nullptr, 1), nullptr);
    PostMessage(g_MainWindow, WM_COMMAND, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return closed && !zrm::driver::find_dialog(IDD_UPLOAD); }, 60000));
    EXPECT_EQ(idCode.count(), 1);
    // An empty ID code goes out as an empty text (data length 8) and is stored empty.
    int sent = 0;
    for (const auto& l : Log("rx"))
        if (l.num("unit") == kGateway && l.get("data").rfind("9c8001ffff01", 0) == 0) {
            ++sent;
            EXPECT_EQ(l.get("data"), "9c8001ffff010400");
            EXPECT_EQ(l.num("len"), 8);
        }
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(One("SELECT CONCAT('[', szIdCode, ']') FROM NETCNF WHERE szSysAdr = '012:004'"), "[]");
    EXPECT_EQ(line.substr(0, 30), "   012:004                    ");
    EXPECT_EQ(One("SELECT szEventTxt FROM EVENTLOG"), "Configuration changed by: Service - SRV\nEdit ID-code: 012:004 ");
    EXPECT_EQ(Switches(), "de");
}

}  // namespace

TEST_F(CfgloadUpload, MissingDescriptionsAreFetchedOncePerIdAndFailuresReported) {
    WriteIni("TESK.INI", "[Systeminfo]\r\nZRServerMode=0\r\n[Upload]\r\nDeviceType=0\r\n[ZRCDrv]\r\nMLNKInterface=1\r\n");
    auto unit = [](int node) { return std::to_string(12 * 128 + node); };
    Unit("012:001", 32, "A", "AK-CC550V1.20", 1, 1);
    Unit("012:002", 32, "B", "AK-CC450V1.00", 1, 1);  // the unit is another type: its fetch fails
    Unit("012:003", 31, "C", "080A1234V2.00", 1, 1);
    Unit("012:004", 32, "D", "080A1234V2.00", 1, 1);  // the same id again: not fetched twice
    Unit("012:006", 32, "E", "080B5678V1.00", 1, 1);
    Unit("012:125", 33, "G", "084123455.02", 1, 1);  // a gateway is never asked
    Unit("012:007", 32, "F", "080C0000V1.00", 1, 1);
    ASSERT_TRUE(db().exec("UPDATE NETCNF SET szDesId = 'MYDES' WHERE szSysAdr = '012:007'"));  // a custom one
    Start({"--unit", unit(1) + "=describe:AK-CC550V1.20", "--unit", unit(2) + "=describe:080A1234V2.00", "--unit",
           unit(3) + "=describe:080A1234V2.00", "--unit", unit(6) + "=describe:080B5678V1.00", "--unit",
           unit(7) + "=describe:080C0000V1.00"});
    zrcbtest::SessionPrinter printer(session().root(), session().program_dir());
    bool closed = false;
    zrm::driver::OnDialog upload(IDD_UPLOAD, [&](const OpenedDialog& d) {
        SetWindowText(GetDlgItem(d.dialog, IDC_NETWORK), "12");
        zrm::driver::click(d.dialog, IDC_DESCRIPTIONS);
        ASSERT_TRUE(zrm::driver::click(d.dialog, IDOK));
        ASSERT_TRUE(zrtest::PumpUntil([&] { return Upload().state == 8; }, 20000)) << "state " << Upload().state;
        ASSERT_TRUE(zrtest::PumpUntil([&] { return Upload().state == 1; }, 120000)) << "state " << Upload().state;
        finalLines_ = Lines(GetDlgItem(d.dialog, IDC_UNITS));
        char close[32] = {};
        GetDlgItemText(d.dialog, IDCANCEL, close, sizeof close);
        EXPECT_STREQ(close, "Close");
        EXPECT_TRUE(zrm::driver::click(d.dialog, IDC_PRINT));
        closed = true;
        EXPECT_TRUE(zrm::driver::click(d.dialog, IDCANCEL));
    });
    ASSERT_NE(CreateMainWindow(nullptr, 1), nullptr);
    PostMessage(g_MainWindow, WM_COMMAND, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return closed && !zrm::driver::find_dialog(IDD_UPLOAD); }, 150000));

    // Three descriptions came from the units.
    EXPECT_EQ(One("SELECT GROUP_CONCAT(DISTINCT szDesId ORDER BY szDesId) FROM ZRCDES"),
              "080A1234V2.00,080B5678V1.00,AK-CC550V1.20");
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRCDES WHERE szDesId = 'AK-CC550V1.20'"), "5");
    // Each asked once for its identity; units 4 (same id), 7 (custom) and the gateway never.
    std::map<long, int> asked;
    for (const auto& l : Log("rx"))
        if (l.get("data") == "7effffffff") ++asked[l.num("unit")];
    EXPECT_EQ(asked, (std::map<long, int>{{12 * 128 + 1, 1}, {12 * 128 + 2, 1}, {12 * 128 + 3, 1}, {12 * 128 + 6, 1}}));
    // The failed unit: the conflict report lists the network with it as unknown,
    // then the descriptions still missing are named.
    ASSERT_EQ(boxes_.size(), 2u) << (boxes_.empty() ? "" : boxes_[0]);
    EXPECT_EQ(boxes_[0], "Conflict between uploaded description and the configuration!\n\nPlease upload again");
    EXPECT_EQ(boxes_[1], "Description file is not uploaded for the following controllers\n\nAK-CC450V1.00\nMYDES\n");
    ASSERT_EQ(finalLines_.size(), 7u);
    EXPECT_NE(finalLines_[1].find("UNKNOWN TYPE"), std::string::npos) << finalLines_[1];
    EXPECT_EQ(finalLines_[0].find("UNKNOWN TYPE"), std::string::npos) << finalLines_[0];

    // The Print button prints the list as it shows.
    std::vector<std::string> pdfs;
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::filesystem::path(session().root()) / "spool"))
        if (e.path().extension() == ".pdf") pdfs.push_back(e.path().string());
    ASSERT_EQ(pdfs.size(), 1u);
    const auto printed = zrcbtest::PdfLines(pdfs[0]);
    ASSERT_EQ(printed.size(), 4u + 7u);
    EXPECT_EQ(printed[0], "Configuration");
    EXPECT_EQ(printed[2], "System address ID-code Code No. Custom file MCB");
    EXPECT_EQ(printed[4], zrcbtest::Collapse(finalLines_[0]));
    EXPECT_EQ(printed[10], zrcbtest::Collapse(finalLines_[6]));
}

// "ZRC description" alone: the stored units are listed while their
// descriptions are fetched; a selected unit that is gone by the time OK is
// pressed starts no fetch and leaves OK and Close enabled.
TEST_F(CfgloadUpload, ADescriptionJobListsTheUnitsAndASelectedUnitGoneStartsNothing) {
    WriteIni("TESK.INI", "[Systeminfo]\r\nZRServerMode=0\r\n[Upload]\r\nDeviceType=0\r\n[ZRCDrv]\r\nMLNKInterface=1\r\n");
    Unit("012:001", 32, "A", "AK-CC550V1.20", 1, 1);
    Unit("012:002", 32, "B", "AK-CC550V1.20", 1, 1);
    Start({"--unit", std::to_string(12 * 128 + 1) + "=describe:AK-CC550V1.20"});
    auto asked = [this] {
        int n = 0;
        for (const auto& l : Log("rx")) n += l.get("data") == "7effffffff";
        return n;
    };
    std::vector<std::string> whileFetching;
    bool okWhileFetching = true, okAfter = false, closeAfter = false;
    int stateAfter = -1, askedFirst = -1;
    bool closed = false;
    zrm::driver::OnDialog upload(IDD_UPLOAD, [&](const OpenedDialog& d) {
        SetWindowText(GetDlgItem(d.dialog, IDC_NETWORK), "12");
        zrm::driver::click(d.dialog, IDC_DESCRIPTIONS);
        ASSERT_TRUE(zrm::driver::click(d.dialog, IDOK));
        ASSERT_TRUE(zrtest::PumpUntil([&] { return Upload().state == 8; }, 20000)) << "state " << Upload().state;
        whileFetching = Lines(GetDlgItem(d.dialog, IDC_UNITS));
        okWhileFetching = IsWindowEnabled(GetDlgItem(d.dialog, IDOK));
        ASSERT_TRUE(zrtest::PumpUntil([&] { return Upload().state == 1; }, 30000)) << "state " << Upload().state;
        askedFirst = asked();
        // One unit selected, then its row goes before OK.
        ASSERT_TRUE(zrm::driver::choose(GetDlgItem(d.dialog, IDC_UNITS), 0));
        ASSERT_TRUE(zrtest::PumpUntil([&] { return Upload().state == 6; }, 5000)) << "state " << Upload().state;
        ASSERT_TRUE(db().exec("DELETE FROM NETCNF WHERE szSysAdr = '012:001'"));
        ASSERT_TRUE(zrm::driver::click(d.dialog, IDOK));
        zrtest::PumpUntil([&] { return Upload().state == 8; }, 2000);
        stateAfter = Upload().state;
        okAfter = IsWindowEnabled(GetDlgItem(d.dialog, IDOK));
        closeAfter = IsWindowEnabled(GetDlgItem(d.dialog, IDCANCEL));
        closed = true;
        EXPECT_TRUE(zrm::driver::click(d.dialog, IDCANCEL));
    });
    ASSERT_NE(CreateMainWindow(nullptr, 1), nullptr);
    PostMessage(g_MainWindow, WM_COMMAND, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return closed && !zrm::driver::find_dialog(IDD_UPLOAD); }, 60000));
    EXPECT_EQ(whileFetching.size(), 2u);
    EXPECT_FALSE(okWhileFetching);
    EXPECT_EQ(askedFirst, 1);
    EXPECT_EQ(stateAfter, 1);
    EXPECT_TRUE(okAfter);
    EXPECT_TRUE(closeAfter);
    EXPECT_EQ(asked(), 1);
}
