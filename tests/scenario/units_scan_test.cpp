// Units scanned in the plant day: the operator asks for the network scan from
// the main menu, picks the network's gateways in the automatic program
// server's "Setup Network Scan" dialog (driven by its control ids from
// outside its process, as a user's tool drives it) and sets the schedule; at
// the server's own tick the scan connects to each gateway through the
// dispatcher and the first-generation line, keeps the books in the scan
// table and reports the gateway that cannot be reached as a system event.
// The operator then looks at the result in the same dialog and prints the
// scan report.
#include <cstdlib>

#include "Suite.h"

namespace {

using namespace scenario;

// The main menu's "Scan..." command.
constexpr UINT kMenuScan = 132;
// Controls of the scan settings dialog.
constexpr int kAvailable = 100, kScanOn = 101, kAdd = 3, kPrint = 5, kFrequency = 19, kUserDefine = 1000,
              kRetries = 1004, kCounts = 2000, kNextUnit = 2001;
constexpr int kScanEvery = 4;  // the frequency "Scan every" of the combo box

struct Gateway {
    const char* sysAdr;  // network:node
    uint16_t unit;       // network * 128 + node on the line
    const char* name;
    bool reached;
};
constexpr Gateway kGateways[] = {{"001:125", 253, "Cold Store North", true},
                                 {"002:125", 381, "Freezer Hall", true},
                                 {"003:125", 509, "Old Annex", false}};

class UnitsScan : public Suite {
protected:
    void Exec(const std::string& sql) { ASSERT_TRUE(db().exec(sql)) << db().error() << "\n" << sql; }

    // The plant's network configuration as the configuration upload left it:
    // the three gateways and a controller behind the first.
    void AddNetwork() {
        Exec("DELETE FROM ZRASCAN");
        Exec("DELETE FROM ZRASCANNEXT");
        for (const Gateway& g : kGateways)
            Exec(std::string("INSERT INTO NETCNF VALUES ('") + g.sysAdr + "', '" + g.name +
                 "', 'GW00012502.10', '', 33, 0, 0, 0, '', '', '')");
        Exec("INSERT INTO NETCNF VALUES ('001:010', 'Case 10', '0840001001.00', '', 2, 0, 0, 0, '', '', '')");
        // The unreachable gateway: the line gives its telegrams back undelivered.
        unitModes_.push_back(std::to_string(kGateways[2].unit) + "=return");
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
        struct Look {
            DWORD pid;
            HWND found;
        } look{static_cast<DWORD>(TaskrunPid()), nullptr};
        if (!look.pid) return nullptr;
        EnumWindows(
            [](HWND w, LPARAM lp) -> BOOL {
                auto* l = reinterpret_cast<Look*>(lp);
                DWORD pid = 0;
                GetWindowThreadProcessId(w, &pid);
                if (pid == l->pid && IsWindowVisible(w) && GetDlgItem(w, kAvailable) && GetDlgItem(w, kScanOn) &&
                    GetDlgItem(w, kNextUnit)) {
                    l->found = w;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&look));
        return look.found;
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
    std::string Ipdrv1Log() { return ReadFile(prog_ + "/ipdrv1.log"); }
    // The scan telegrams (command 254) the line carried to a unit.
    size_t ScansTo(uint16_t unit) { return Occurs(Ipdrv1Log(), "unit=" + std::to_string(unit) + " cmd=254 "); }
    // The text lines of the print jobs in the session's spool folder.
    std::string PrintedLines() {
        std::string out;
        const fs::path spool = session().session_dir() + "/spool";
        if (!fs::exists(spool)) return out;
        for (const auto& e : fs::directory_iterator(spool))
            if (e.path().extension() == ".txt") out += ReadFile(e.path().string());
        return out;
    }
};

TEST_F(UnitsScan, TheOperatorsScanReachesTheGatewaysAndReportsTheOneThatIsDown) {
    AddNetwork();
    AddPrinter();
    StartPlant();

    // The operator: "Scan...", every gateway the network has put on the scan,
    // a scan every minute, the alarm at the first failure, OK.
    HWND dlg = OpenScanDialog();
    ASSERT_NE(dlg, nullptr) << MenuWindows();
    EXPECT_EQ(ListCount(dlg, kAvailable), 3) << "the gateways of the network, not the controller";
    EXPECT_EQ(ListCount(dlg, kScanOn), 0);
    EXPECT_EQ(Text(dlg, kCounts), "0, 0 / 3");
    SendDlgItemMessage(dlg, kAvailable, LB_SETSEL, TRUE, -1);
    Press(dlg, kAdd);
    EXPECT_EQ(ListCount(dlg, kAvailable), 0);
    EXPECT_EQ(ListCount(dlg, kScanOn), 3);
    EXPECT_EQ(Text(dlg, kCounts), "3, 0 / 0");
    SendDlgItemMessage(dlg, kFrequency, CB_SETCURSEL, kScanEvery, 0);
    Press(dlg, kFrequency, CBN_SELCHANGE);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, kUserDefine)));
    SetDlgItemText(dlg, kUserDefine, "1");
    SetDlgItemText(dlg, kRetries, "0");
    const time_t saved = std::time(nullptr);
    PostMessage(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDOK)));
    ASSERT_TRUE(WaitFor([&] { return ScanDialog() == nullptr && !Registered("ZRAS"); }, 20000)) << Boxes();

    // The schedule in the settings, the three gateways in the scan table,
    // not scanned yet and due at the next minute.
    const std::string tesk = prog_ + "/TESK.INI";
    EXPECT_EQ(GetPrivateProfileInt("TASKRUN", "Frequency", -1, tesk.c_str()), kScanEvery);
    EXPECT_EQ(GetPrivateProfileInt("TASKRUN", "UserDefine", -1, tesk.c_str()), 1);
    ASSERT_EQ(Count("ZRASCANNEXT"), 3);
    for (const Gateway& g : kGateways) {
        const auto row = ScanRow(g.sysAdr);
        ASSERT_EQ(row.size(), 6u) << g.sysAdr;
        EXPECT_EQ(row[0], "0") << g.sysAdr;
        EXPECT_EQ(row[2], "-1") << g.sysAdr;
        const time_t due = std::stol(row[3]);
        EXPECT_EQ(due % 60, 0) << g.sysAdr;
        EXPECT_GT(due, saved - 60) << g.sysAdr;
        EXPECT_LE(due, saved + 60) << g.sysAdr;
        EXPECT_EQ(row[4], "00");
        EXPECT_EQ(row[5], "000");
    }

    // The scan at the server's own tick: each gateway once, through the
    // dispatcher and the line; the reached ones booked, the one down alarmed.
    ASSERT_TRUE(WaitFor(
        [&] {
            for (const Gateway& g : kGateways) {
                const auto row = ScanRow(g.sysAdr);
                if (row.size() != 6 || (g.reached ? row[2] == "-1" : row[1] != "1")) return false;
            }
            return true;
        },
        150000))
        << Ipdrv1Log() << Boxes();
    const time_t scanned = std::time(nullptr);
    for (const Gateway& g : kGateways) {
        const auto row = ScanRow(g.sysAdr);
        EXPECT_GE(ScansTo(g.unit), 1u) << g.sysAdr;
        EXPECT_EQ(row[0], "0") << g.sysAdr;
        EXPECT_EQ(row[1], g.reached ? "0" : "1") << g.sysAdr;
        if (g.reached) {
            EXPECT_GE(std::stol(row[2]), saved) << g.sysAdr;
            EXPECT_LE(std::stol(row[2]), scanned) << g.sysAdr;
        } else {
            EXPECT_EQ(row[2], "-1") << g.sysAdr;
        }
        EXPECT_GT(std::stol(row[3]), std::stol(row[2])) << g.sysAdr << ": the next scan is planned";
    }
    // The gateway that is down, as the alarm receiver keeps the system events.
    ASSERT_TRUE(WaitFor([&] { return Count("SYSTALAR", "szEventTxt LIKE '%003:125%'") == 1; }, 10000)) << Boxes();
    const auto event = db().rows("SELECT szEventNo, szEventTxt FROM SYSTALAR WHERE szEventTxt LIKE '%003:125%'");
    EXPECT_EQ(event[0][0], "5");
    EXPECT_NE(event[0][1].find("It is not possible to connect to Netowrk."), std::string::npos) << event[0][1];
    EXPECT_NE(event[0][1].find("000:000:003:125 Old Annex"), std::string::npos) << event[0][1];
    EXPECT_EQ(Count("SYSTALAR", "szEventTxt LIKE '%001:125%' OR szEventTxt LIKE '%002:125%'"), 0);
    // The scan's icon on the desktop.
    HWND icon = Window("ZRASIcon");
    ASSERT_NE(icon, nullptr);

    // The operator looks at the result: the scanned list, the next unit, the report.
    dlg = OpenScanDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(ListCount(dlg, kScanOn), 3);
    EXPECT_EQ(Text(dlg, kCounts), "3, 0 / 0");
    Press(dlg, kPrint);
    std::string report;
    EXPECT_TRUE(WaitFor([&] { return Occurs(report = PrintedLines(), "00:000:") >= 3; }, 20000)) << report;
    for (const Gateway& g : kGateways) {
        const size_t at = report.find(std::string("00:000:") + g.sysAdr);
        ASSERT_NE(at, std::string::npos) << g.sysAdr << "\n" << report;
        const std::string line = report.substr(at, report.find('\n', at) - at);
        EXPECT_NE(line.find(g.name), std::string::npos) << line;
        EXPECT_EQ(line.find("????.??.??") == std::string::npos, g.reached) << line;
        EXPECT_EQ(line.find("--") != std::string::npos, !g.reached) << line;
    }
    Press(dlg, IDCANCEL);
    EXPECT_TRUE(WaitFor([&] { return ScanDialog() == nullptr && !Registered("ZRAS"); }, 10000));

    std::printf("record: 3 gateways put on the scan from the main menu, %zu scan telegrams (%zu, %zu, %zu), "
                "2 reached and booked, 1 down: %d system event, scan report of %zu lines\n",
                ScansTo(253) + ScansTo(381) + ScansTo(509), ScansTo(253), ScansTo(381), ScansTo(509),
                Count("SYSTALAR", "szEventTxt LIKE '%003:125%'"), Occurs(report, "00:000:"));
    ShutDown();
    EXPECT_FALSE(Running("Taskrun32"));
}

}  // namespace
