// Units scanned in the plant day: the operator asks for the network scan from
// the main menu, picks the plant's gateways and system managers in the
// automatic program server's "Setup Network Scan" dialog (driven by its
// control ids from outside its process, as a user's tool drives it) and sets
// the schedule; at the server's own tick the scan reaches each of them (the
// gateways through the dispatcher and the first-generation line, the
// second-generation unit through the dispatcher and the TCP line to its
// gateway, the system manager over IP), keeps the books in the scan table and reports the
// gateway that cannot be reached as a system event.
// The operator then looks at the result in the same dialog and prints the
// scan report.
#include <cstdlib>

#include "Suite.h"
#include "VNETCNF.h"
#include "zrtest/unit_peer.h"

namespace {

using namespace scenario;

// The main menu's "Scan..." command.
constexpr UINT kMenuScan = 132;
// Controls of the scan settings dialog.
constexpr int kAvailable = 100, kScanOn = 101, kAdd = 3, kPrint = 5, kFrontEndUnits = 1014, kFrontEndManagers = 1015,
              kFrequency = 19, kUserDefine = 1000, kRetries = 1004, kCounts = 2000, kNextUnit = 2001;
constexpr int kScanEvery = 4;  // the frequency "Scan every" of the combo box

// The units of the plant on the scan. A gateway's system address is its
// network:node; a second-generation unit's and a system manager's is the
// third group of its virtual address (00.000.nnn.1001 and 01.002.nnn.1001).
struct Unit {
    const char* sysAdr;
    int kind;          // 33 gateway, 35 second-generation unit, 37 system manager
    uint16_t line;     // a gateway's address on the line (network * 128 + node)
    const char* name;
    bool reached;
};
constexpr Unit kUnits[] = {{"001:125", 33, 253, "Cold Store North", true},
                           {"002:125", 33, 381, "Freezer Hall", true},
                           {"004", 35, 0, "Rack Room", true},
                           {"006", 37, 0, "Hall Manager", true},
                           {"009:125", 33, 1277, "Old Annex", false}};
constexpr int kUnitCount = static_cast<int>(std::size(kUnits));
const Unit& Down() { return kUnits[kUnitCount - 1]; }
constexpr bool InDomain1(const Unit& u) { return u.kind == 37; }
uint32_t VirtualAddress(const Unit& u) {
    const uint32_t group3 = static_cast<uint32_t>(std::atoi(u.sysAdr));
    return (InDomain1(u) ? 1u << 26 | 2u << 18 : 0u) | group3 << 10 | 1001u;
}
std::string EntryAddress(const Unit& u) { return (InDomain1(u) ? "01:002:" : "00:000:") + std::string(u.sysAdr); }

class UnitsScan : public Suite {
protected:
    void Exec(const std::string& sql) { ASSERT_TRUE(db().exec(sql)) << db().error() << "\n" << sql; }

    void TearDown() override {
        Suite::TearDown();
        manager_.reset();
    }
    // The plant's network configuration as the configuration uploads left
    // it: the gateways with a controller behind the first and a system
    // manager on the plant's network.
    void AddNetwork() {
        Exec("DELETE FROM ZRASCAN");
        Exec("DELETE FROM ZRASCANNEXT");
        manager_ = std::make_unique<zrtest::UnitPeer>(std::vector<std::string>{PushNet(84) + ".1"});
        manager_->set("mac=00:D0:EA:01:12:34");
        for (const Unit& u : kUnits) {
            if (u.kind == 33) {
                Exec(std::string("INSERT INTO NETCNF VALUES ('") + u.sysAdr + "', '" + u.name +
                     "', 'GW00012502.10', '', 33, 0, 0, 0, '', '', '')");
                continue;
            }
            VNETCNF net{};  // the second-generation unit or the system manager
            net.vn_u_vna_uVirAddr = VirtualAddress(u);
            net.vn_u_Did_u_wDid = 11 << 10 | 1;
            net.vn_MsgType = static_cast<int16_t>(u.kind);
            for (size_t i = 0; u.name[i]; ++i) net.szGrp3[i] = static_cast<unsigned char>(u.name[i]);
            if (u.kind == 37) {
                std::snprintf(net.ro_szNo, sizeof net.ro_szNo, "%s", manager_->host().c_str());
                const uint8_t mac[6] = {0x00, 0xD0, 0xEA, 0x01, 0x12, 0x34};
                std::memcpy(net.byMAC, mac, 6);
            } else {
                net.ro_byCh = 7;  // behind the gateway on the TCP line
            }
            const short opened = DbOpenC("VNETCNF", 0);
            ASSERT_TRUE(opened == 0 || opened == -1) << opened;
            ASSERT_EQ(DbInsertC("VNETCNF", 0, &net, sizeof net), 0) << u.sysAdr;
        }
        DbCloseC("VNETCNF");
        Exec("INSERT INTO NETCNF VALUES ('001:010', 'Case 10', '0840001001.00', '', 2, 0, 0, 0, '', '', '')");
        // The unreachable gateway: the line gives its telegrams back undelivered.
        unitModes_.push_back(std::to_string(Down().line) + "=return");
    }
    // The report printer of the plant PC.
    void AddPrinter() {
        const std::string win = std::string(std::getenv("ZRM_CONFIG_DIR")) + "/WIN.INI";
        WritePrivateProfileString("windows", "device", "Office Laser,winspool,LPT1:", win.c_str());
        WritePrivateProfileString("Devices", "Office Laser", "winspool,LPT1:", win.c_str());
        Setting("Printers", "RAPPORTPRINTER", "Office Laser,winspool,LPT1:");
    }

    pid_t TaskrunPid() {
        DWORD pid = 0;
        if (HWND w = Window("TASKRUN")) GetWindowThreadProcessId(w, &pid);
        return static_cast<pid_t>(pid);
    }
    // The "Setup Network Scan" dialog: a visible window of the automatic
    // program server with the two unit lists and the next-unit field.
    HWND ScanDialog() {
        return ProcessWindow(static_cast<DWORD>(TaskrunPid()), [](HWND w) {
            return GetDlgItem(w, kAvailable) && GetDlgItem(w, kScanOn) && GetDlgItem(w, kNextUnit);
        });
    }
    // "Scan..." from the main menu; the dialog once its settings are loaded.
    HWND OpenScanDialog() {
        PostMessage(menu_, WM_COMMAND, kMenuScan, 0);
        HWND dlg = nullptr;
        EXPECT_TRUE(WaitFor([&] { return (dlg = ScanDialog()) != nullptr && Registered("ZRAS"); }, 20000)) << Boxes();
        // The settings and lists are loaded by the dialog's own posted command.
        EXPECT_TRUE(WaitFor([&] { return dlg && !Text(dlg, kCounts).empty(); }, 10000));
        return dlg;
    }
    static std::string Text(HWND dlg, int id) {
        char t[256] = {};
        GetDlgItemText(dlg, id, t, sizeof t);
        return t;
    }
    static void Press(HWND dlg, int id, int code = BN_CLICKED) {
        SendMessage(dlg, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
    }
    static int ListCount(HWND dlg, int id) { return static_cast<int>(SendDlgItemMessage(dlg, id, LB_GETCOUNT, 0, 0)); }

    // The scan table's row of a gateway: retries, alarm flag, last scan, next scan.
    std::vector<std::string> ScanRow(const char* sysAdr) {
        auto rows = db().rows(std::string("SELECT byScanRetryCnt, fAlarmTrn, tScanTimeTrn, lTimeToScan, szDomainAdr, "
                                          "szSubNetAdr FROM ZRASCANNEXT WHERE szZRASysAdr = '") +
                              sysAdr + "'");
        return rows.empty() ? std::vector<std::string>{} : rows[0];
    }
    // The scan table, for a failure's message.
    std::string ScanTable() {
        std::string out;
        for (const auto& r : db().rows("SELECT szDomainAdr, szSubNetAdr, szZRASysAdr, lTimeToScan, byScanRetryCnt, "
                                       "fAlarmTrn, tScanTimeTrn FROM ZRASCANNEXT")) {
            for (const auto& c : r) out += c + " ";
            out += "\n";
        }
        return out;
    }
    std::string Ipdrv1Log() { return ReadFile(prog_ + "/ipdrv1.log"); }
    // The scan telegrams (command 254) the first-generation line carried to a gateway.
    size_t ScansTo(uint16_t unit) { return Occurs(Ipdrv1Log(), "unit=" + std::to_string(unit) + " cmd=254 "); }
    // The scan telegrams (function 1, no data) the second-generation unit's
    // gateway took from the TCP line.
    size_t GatewayTelegrams() { return Occurs(ReadFile(prog_ + "/gateway.log"), " len=10 fn=1 "); }
    // The text lines of the print jobs in the session's spool folder.
    std::string PrintedLines() {
        std::string out;
        const fs::path spool = session().session_dir() + "/spool";
        if (!fs::exists(spool)) return out;
        for (const auto& e : fs::directory_iterator(spool))
            if (e.path().extension() == ".txt") out += ReadFile(e.path().string());
        return out;
    }
    // Puts every unit list 100 offers on the scan.
    static void AddAll(HWND dlg) {
        SendDlgItemMessage(dlg, kAvailable, LB_SETSEL, TRUE, -1);
        Press(dlg, kAdd);
    }

    std::unique_ptr<zrtest::UnitPeer> manager_;
};

TEST_F(UnitsScan, TheOperatorsScanReachesThePlantsUnitsAndReportsTheOneThatIsDown) {
    AddNetwork();
    AddPrinter();
    StartPlant();

    // The operator: "Scan...", the gateways and the system managers of the
    // plant put on the scan, a scan every minute, the alarm at the first
    // failure, OK.
    HWND dlg = OpenScanDialog();
    ASSERT_NE(dlg, nullptr) << MenuWindows();
    EXPECT_EQ(ListCount(dlg, kAvailable), 3) << "the gateways of the network, not the controller";
    EXPECT_EQ(ListCount(dlg, kScanOn), 0);
    EXPECT_EQ(Text(dlg, kCounts), "0, 0 / 3");
    AddAll(dlg);
    EXPECT_EQ(Text(dlg, kCounts), "3, 0 / 0");
    for (const int frontEnd : {kFrontEndUnits, kFrontEndManagers}) {
        Press(dlg, frontEnd);
        EXPECT_EQ(ListCount(dlg, kAvailable), 1) << frontEnd;
        AddAll(dlg);
        EXPECT_EQ(ListCount(dlg, kAvailable), 0) << frontEnd;
    }
    EXPECT_EQ(ListCount(dlg, kScanOn), kUnitCount);
    EXPECT_EQ(Text(dlg, kCounts), "5, 0 / 0");
    SendDlgItemMessage(dlg, kFrequency, CB_SETCURSEL, kScanEvery, 0);
    Press(dlg, kFrequency, CBN_SELCHANGE);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, kUserDefine)));
    SetDlgItemText(dlg, kUserDefine, "1");
    SetDlgItemText(dlg, kRetries, "0");
    const time_t saved = std::time(nullptr);
    PostMessage(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDOK)));
    ASSERT_TRUE(WaitFor([&] { return ScanDialog() == nullptr && !Registered("ZRAS"); }, 20000)) << Boxes();
    const time_t closed = std::time(nullptr);

    // The schedule in the settings, the units in the scan table, not
    // scanned yet and due at the next minute.
    const std::string tesk = prog_ + "/TESK.INI";
    EXPECT_EQ(GetPrivateProfileInt("TASKRUN", "Frequency", -1, tesk.c_str()), kScanEvery);
    EXPECT_EQ(GetPrivateProfileInt("TASKRUN", "UserDefine", -1, tesk.c_str()), 1);
    ASSERT_EQ(Count("ZRASCANNEXT"), kUnitCount);
    for (const Unit& u : kUnits) {
        const auto row = ScanRow(u.sysAdr);
        ASSERT_EQ(row.size(), 6u) << u.sysAdr;
        EXPECT_EQ(row[0], "0") << u.sysAdr;
        EXPECT_EQ(row[2], "-1") << u.sysAdr;
        const time_t due = std::stol(row[3]);
        EXPECT_EQ(due % 60, 0) << u.sysAdr;
        EXPECT_GT(due, saved) << u.sysAdr;
        EXPECT_LE(due, closed + 60) << u.sysAdr;
        EXPECT_EQ(row[4], InDomain1(u) ? "01" : "00") << u.sysAdr;
        EXPECT_EQ(row[5], InDomain1(u) ? "002" : "000") << u.sysAdr;
    }

    // The scan at the server's own tick: each unit once, the reached ones
    // booked, the one down alarmed.
    ASSERT_TRUE(WaitFor(
        [&] {
            for (const Unit& u : kUnits) {
                const auto row = ScanRow(u.sysAdr);
                if (row.size() != 6 || (u.reached ? row[2] == "-1" : row[1] != "1")) return false;
            }
            return true;
        },
        150000))
        << ScanTable() << Ipdrv1Log() << ReadFile(prog_ + "/gateway.log") << Boxes();
    const time_t scanned = std::time(nullptr);
    for (const Unit& u : kUnits) {
        const auto row = ScanRow(u.sysAdr);
        if (u.kind == 33) {
            EXPECT_GE(ScansTo(u.line), 1u) << u.sysAdr;
        }
        if (u.kind == 35) {
            EXPECT_GE(GatewayTelegrams(), 1u) << ReadFile(prog_ + "/gateway.log");
        }
        EXPECT_EQ(row[0], "0") << u.sysAdr;
        EXPECT_EQ(row[1], u.reached ? "0" : "1") << u.sysAdr;
        if (u.reached) {
            EXPECT_GE(std::stol(row[2]), saved) << u.sysAdr;
            EXPECT_LE(std::stol(row[2]), scanned) << u.sysAdr;
        } else {
            EXPECT_EQ(row[2], "-1") << u.sysAdr;
        }
        EXPECT_GT(std::stol(row[3]), std::stol(row[2])) << u.sysAdr << ": the next scan is planned";
    }
    // The system manager was asked over IP.
    EXPECT_FALSE(manager_->requests().empty());
    // The gateway that is down, as the alarm receiver keeps the system events.
    ASSERT_TRUE(WaitFor([&] { return Count("SYSTALAR", "szEventTxt LIKE '%009:125%'") == 1; }, 10000)) << Boxes();
    const auto event = db().rows("SELECT szEventNo, szEventTxt FROM SYSTALAR WHERE szEventTxt LIKE '%009:125%'");
    EXPECT_EQ(event[0][0], "5");
    EXPECT_NE(event[0][1].find("It is not possible to connect to Netowrk."), std::string::npos) << event[0][1];
    EXPECT_NE(event[0][1].find("000:000:009:125 Old Annex"), std::string::npos) << event[0][1];
    EXPECT_EQ(Count("SYSTALAR", "szEventTxt LIKE '%not possible%'"), 1);
    // The scan's icon on the desktop.
    EXPECT_NE(Window("ZRASIcon"), nullptr);

    // The operator looks at the result: the scanned list and the report.
    dlg = OpenScanDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(ListCount(dlg, kScanOn), kUnitCount);
    EXPECT_EQ(Text(dlg, kCounts), "5, 0 / 0");
    Press(dlg, kPrint);
    std::string report;
    EXPECT_TRUE(WaitFor([&] { return Occurs(report = PrintedLines(), "00:000:") + Occurs(report, "01:002:") >= kUnitCount; },
                        20000))
        << report;
    for (const Unit& u : kUnits) {
        const size_t at = report.find(EntryAddress(u));
        ASSERT_NE(at, std::string::npos) << u.sysAdr << "\n" << report;
        const std::string line = report.substr(at, report.find('\n', at) - at);
        EXPECT_NE(line.find(u.name), std::string::npos) << line;
        EXPECT_EQ(line.find("????.??.??") == std::string::npos, u.reached) << line;
        EXPECT_EQ(line.find("--") != std::string::npos, !u.reached) << line;
    }
    Press(dlg, IDCANCEL);
    EXPECT_TRUE(WaitFor([&] { return ScanDialog() == nullptr && !Registered("ZRAS"); }, 10000));

    std::printf("record: 5 units put on the scan from the main menu (3 gateways, 1 second-generation unit, 1 system "
                "manager); scan telegrams to the gateways %zu, %zu, %zu; %zu scan telegrams at the second-generation "
                "unit's gateway; %zu requests at the system manager; 4 reached and booked, 1 down: %d system event; "
                "scan report of 5 lines\n",
                ScansTo(253), ScansTo(381), ScansTo(1277), GatewayTelegrams(), manager_->requests().size(),
                Count("SYSTALAR", "szEventTxt LIKE '%009:125%'"));
    ShutDown();
    EXPECT_FALSE(Running("Taskrun32"));
}

}  // namespace
