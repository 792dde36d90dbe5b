// The suite as a plant PC runs it, for the scenario tests: the build's
// programs in a program folder of the test's own, the settings of a fresh
// installation as scripts/suite-ini.sh writes them, the structure server,
// the first user made by scripts/suite-user.sh, then the launcher with the start word, which starts the main menu, whose
// auto-start list starts the dispatcher, the line driver, the alarm
// receiver, the SMS driver, the automatic program server and the log
// collectors. Beside them run the stand-ins of the plant: the first-
// generation line driver with its units, a second-generation gateway, the
// GSM modem, the mail server and units of system managers that push alarms.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "ARUTEDEF.h"
#include "CommonHelpers.h"
#include "FieldbusRequest.h"
#include "GlobalStruct.h"
#include "SCAlarms.h"
#include "ServerModes.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "zrtest/child.h"
#include "zrtest/db_fixture.h"
#include "zrtest/program_harness.h"
#include "zrtest/run_net.h"
#include "zrtest/push_client.h"
#include "zrtest/smtp_peer.h"
#include "zrtest/spawn.h"

namespace scenario {

namespace fs = std::filesystem;

// The main menu's Exit command.
constexpr UINT kMenuExit = 126;

// The file's bytes; what could be read of a file that goes away meanwhile
// (/proc of a process that ends: the stream library throws on the read error).
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    try {
        text.assign(std::istreambuf_iterator<char>(in), {});
    } catch (const std::ios_base::failure&) {
    }
    return text;
}

inline size_t Occurs(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// The top-level windows of a process (none for pid 0).
inline std::vector<HWND> ProcessWindows(DWORD pid) {
    struct Look {
        DWORD pid;
        std::vector<HWND> found;
    } look{pid, {}};
    if (pid)
        EnumWindows(
            [](HWND w, LPARAM lp) -> BOOL {
                auto* l = reinterpret_cast<Look*>(lp);
                DWORD p = 0;
                GetWindowThreadProcessId(w, &p);
                if (p == l->pid) l->found.push_back(w);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&look));
    return look.found;
}

// The first visible top-level window of a process that `is` takes.
inline HWND ProcessWindow(DWORD pid, const std::function<bool(HWND)>& is) {
    for (HWND w : ProcessWindows(pid))
        if (IsWindowVisible(w) && is(w)) return w;
    return nullptr;
}

// The programs the main menu starts from its auto-start list, with the
// class of the window each opens, in the order they start.
struct Program {
    const char* name;
    const char* windowClass;
};
// This is the list scripts/suite-ini.sh writes. The SMS driver starts before
// the alarm receiver: the receiver looks for it once, when its router window
// is made.
constexpr Program kAutoStarted[] = {{"ZRCD32", "ZRCD"},         {"Ipdrv2_32", "Brenlow"}, {"Phonelink", "Phonelink"},
                                    {"Alrecv32", "Alrecv"},     {"Taskrun32", "TASKRUN"}, {"ZR2LOGC", "ZR2LOGC"}};

// The system managers' units push from loopback addresses of their own to a
// listener address of this test's own (the port is the fixed one).
inline std::string PushNet(int second) {
    return zrtest::RunNet(second);
}
inline std::string ListenAddress() { return PushNet(81) + ".1"; }
inline std::string UnitAddress(int i) { return PushNet(82) + "." + std::to_string(i); }

// A system manager's alarm document from the unit at an address.
inline std::string ManagerAlarmFrom(const std::string& address, int ref, const char* name = "High Temp") {
    const int unit = std::atoi(address.substr(address.rfind('.') + 1).c_str());
    char mac[32];
    std::snprintf(mac, sizeof mac, "00:D0:EA:12:81:%02X", unit);
    return zrtest::AlarmDocument({{"ref", std::to_string(ref)},
                                  {"storeName", "Store 81"},
                                  {"unitName", "Manager " + std::to_string(unit)},
                                  {"deviceName", "Case " + std::to_string(ref)},
                                  {"nodetype", "1"},
                                  {"name", name},
                                  {"value", "12.5"},
                                  {"setting", "10.0"},
                                  {"epoch", std::to_string(std::time(nullptr))},
                                  {"macAddr", mac},
                                  {"ipAddr", address},
                                  {"routingAction", "1"},
                                  {"active_state", "1"},
                                  {"acked_state", "0"},
                                  {"cleared_state", "0"}});
}
// The same for unit i of the test's push network.
inline std::string ManagerAlarm(int unit, int ref, const char* name) { return ManagerAlarmFrom(UnitAddress(unit), ref, name); }
// A system manager's alarm document as its unit pushes it once the alarm
// was acknowledged on the unit by a user of its own: the alarm's own
// document (its time included), with the acknowledgement.
inline std::string AckedOnTheUnit(std::string doc, const char* user) {
    const std::string unacked = "<acked_state>0</acked_state>";
    doc.replace(doc.find(unacked), unacked.size(),
                "<acked_state>1</acked_state><epoch_acked>" + std::to_string(std::time(nullptr)) +
                    "</epoch_acked><ackUserAcct>" + user + "</ackUserAcct>");
    return doc;
}

class Suite : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        prog_ = session().program_dir();
        data_ = session().root() + "/data";
        // The programs of the build beside each other in the program folder.
        for (const auto& e : fs::directory_iterator(ZRM_TEST_BIN_DIR)) {
            const std::string leaf = e.path().filename().string();
            if (leaf.find(".INI") != std::string::npos || leaf.find(".ini") != std::string::npos) continue;
            if (!fs::exists(prog_ + "/" + leaf)) fs::create_symlink(e.path(), prog_ + "/" + leaf);
        }
        // The outside first-generation line driver is installed beside them.
        fs::create_symlink(std::string(ZRM_TEST_TESTS_DIR) + "/Ipdrv1_32", prog_ + "/Ipdrv1_32");
        // The structure server registers itself in the session, as the suite script runs it first.
        const pid_t serv = zrtest::SpawnProgram(prog_ + "/ZRServ32", {});
        ASSERT_GT(serv, 0);
        ASSERT_NE(zrtest::WaitChild(serv, "the structure server's registration"), -1);
        ASSERT_EQ(ZRServerInitC(), 0);
        const std::string script = std::string(ZRM_TEST_SOURCE_DIR) + "/../../scripts/suite-ini.sh";
        ASSERT_EQ(std::system(("bash '" + script + "' '" + prog_ + "' '" + data_ + "' >/dev/null").c_str()), 0);
        Setting("alarm", "AlarmPrint", "no");
        Setting("alarm", "AlarmAcknoPrint", "no");
        Setting("alarm", "LogEvents", "1");
        Setting("Alarmrouting", "RetryCycle", "1,2");
        Setting("Alarmrouting", "MaxRetries", "60");
        Setting("UnitLink", "AlarmListenAddress", ListenAddress());
        // The units push from their own network, apart from the addresses the
        // unit table reaches them at: the set-up allows that network.
        Setting("UnitLink", "AlarmAllowedPeers", PushNet(82) + ".0/24");
        // The auto-start list is the one the script writes.
        int n = 0;
        for (const Program& p : kAutoStarted) {
            char entry[64] = {};
            GetPrivateProfileString("load", ("Prog" + std::to_string(++n)).c_str(), "", entry, sizeof entry,
                                    (prog_ + "/TESK.INI").c_str());
            ASSERT_EQ(std::string(entry), std::string(p.name) + ",ALL,0") << "Prog" << n;
        }
        ASSERT_EQ(GetPrivateProfileInt("load", "AntLoads", -1, (prog_ + "/TESK.INI").c_str()), n);
        ASSERT_EQ(GetPrivateProfileInt("run", "AntRuns", -1, (prog_ + "/TESK.INI").c_str()), 0);
        for (const char* t : {"ZRTAPPL", "ZRTBRUG", "BRUGER", "BRUGER_iFktAuttb", "ALARLIST", "ARUTEBUF", "arutedef_extended_struct",
                              "SYSTALAR", "EVENTLOG", "VNETCNF", "NETCNF"})
            ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t)) << db().error();
        MakeFirstUser("OPR", "Operator", "cold42");
    }

    void TearDown() override {
        for (pid_t p : pids_) kill(p, SIGKILL);
        for (pid_t p : pids_) waitpid(p, nullptr, 0);
        pids_.clear();
        KillSessionPrograms();
        if (me_) DestroyWindow(me_);
        DbCloseAllC();
        ZRServerUnInitC();
        smtp_.reset();
        SchemaTest::TearDown();
    }

    // ---- settings and rows ----
    void Setting(const std::string& section, const std::string& key, const std::string& value) {
        WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), (prog_ + "/TESK.INI").c_str());
    }
    // The first user of the fresh installation, made by the suite script's
    // first-user step as an unattended set-up makes it.
    void MakeFirstUser(const char* initials, const char* name, const char* password) {
        const std::string script = std::string(ZRM_TEST_SOURCE_DIR) + "/../../scripts/suite-user.sh";
        setenv("ZRM_FIRST_USER", initials, 1);
        setenv("ZRM_FIRST_NAME", name, 1);
        setenv("ZRM_FIRST_PASSWORD", password, 1);
        const int rc = std::system(("bash '" + script + "' '" + prog_ + "' </dev/null >/dev/null").c_str());
        for (const char* v : {"ZRM_FIRST_USER", "ZRM_FIRST_NAME", "ZRM_FIRST_PASSWORD"}) unsetenv(v);
        ASSERT_EQ(rc, 0);
        ASSERT_EQ(Count("BRUGER"), 1);
    }

    // A schedule for the whole week, every priority and state, every unit,
    // to a mail address and (with sms) a phone number.
    void AddMailAndSmsSchedule(bool sms = true) {
        AddSchedule("Week", "1111111111", sms ? "4512345678" : "", "ops@example.com");
    }
    // The same for the system managers' alarms whose routing action is
    // marked in actions ('1' at the action's place), to a phone number and a
    // mail address (either may be empty).
    void AddSchedule(const char* name, const char* actions, const char* phone, const char* mail) {
        ARUTEDEF s{};
        s.towStop_day = 6;
        s.towStop_hrs = 23;
        s.towStop_min = 59;
        std::snprintf(s.szARouteName, sizeof s.szARouteName, "%s", name);
        s.fAPrio1 = s.fAPrio2 = s.fAPrio3 = s.fAPrio4 = 1;
        s.fStatus0 = s.fStatus1 = s.fStatus2 = s.fStatus3 = 1;
        s.sa[0].uLo = 0;
        s.sa[0].uHi = 0xFFFFFFFFu;
        s.fLayoutMark = 1;
        // System managers' alarms of every routing action.
        std::snprintf(s.szRoutingActionSC, sizeof s.szRoutingActionSC, "%s", actions);
        std::snprintf(s.u_sms_zPhoneNo1, sizeof s.u_sms_zPhoneNo1, "%s", phone);
        std::snprintf(s.u_sms_zEmailID0, sizeof s.u_sms_zEmailID0, "%s", mail);
        const short opened = DbOpenC("ARUTEDEF", 0);
        ASSERT_TRUE(opened == 0 || opened == -1) << opened;
        ASSERT_EQ(DbInsertC("ARUTEDEF", 0, &s, sizeof s), 0);
        DbCloseC("ARUTEDEF");
    }

    // ---- the stand-ins of the plant ----
    void StartMailServer() {
        smtp_ = std::make_unique<zrtest::SmtpPeer>("ok", "alarms", "Fr0st-Pa55", zrtest::SmtpPeer::OwnAddress(), true);
        Setting("SMTP", "COMM", "1");
        Setting("SMTP", "CONNTYPE", "2");
        Setting("SMTP", "Type", "1");
        Setting("SMTP", "IPADDRESS", smtp_->address());
        Setting("SMTP", "PORT", std::to_string(smtp_->port()));
        Setting("SMTP", "Username", "alarms");
        Setting("SMTP", "password", "Fr0st-Pa55");
        Setting("SMTP", "CAFile", smtp_->certificate());
    }
    void StartGsmModem() {
        gsm_ = Spawn(std::string(ZRM_TEST_TESTS_DIR) + "/gsm_peer",
                     {"--pty-file", prog_ + "/gsm.pty", "--log", prog_ + "/gsm.log"});
        std::string pty;
        for (int i = 0; i < 500 && pty.empty(); ++i) {
            std::ifstream(prog_ + "/gsm.pty") >> pty;
            if (pty.empty()) Sleep(10);
        }
        ASSERT_FALSE(pty.empty());
        mlnk_ << "[GSMsms]\nPort=4\nSpeed=9600\nInit0=Init,AT&FATE0\nInit1=Status,AT+CPIN?\n"
              << "Init2=Pin,AT+CPIN=\nInit3=Pin again,AT+CPIN=\nInit4=Text mode,AT+CMGF=1\n"
              << "Send0=Startup,Alarm system started\nSend1=Mode,AT+CMGF=1AT+CSCS=\"GSM\"\nSend2=Number,AT+CMGS=\n"
              << "Send3=Storage,AT+CPMS?\nSend4=Delete,AT+CMGD=\n[ComDevices]\nCOM4=" << pty << "\n";
    }
    void StartGateway() {
        std::vector<std::string> args = {"--log", prog_ + "/gateway.log", "--port-file", prog_ + "/gw.port"};
        args.insert(args.end(), gatewayArgs_.begin(), gatewayArgs_.end());
        gateway_ = Spawn(std::string(ZRM_TEST_TESTS_DIR) + "/gateway_peer", args);
        unsigned port = 0;
        for (int k = 0; k < 500 && !port; ++k) {
            std::ifstream(prog_ + "/gw.port") >> port;
            if (!port) Sleep(10);
        }
        ASSERT_NE(port, 0u);
        gatewayPort_ = port;
        // The line listens on a port of its own and calls the gateway on its port.
        mlnk_ << "[WinSock-B]\nPort=1\nIPPServer=" << FreeLoopbackPort() << "\nIPaddr=127.0.0.1:" << port << "\n";
    }
    // The outside first-generation line driver with its network master and units.
    void StartUnits() {
        std::vector<std::string> args = {"--log", prog_ + "/ipdrv1.log", "--unit", "129=scan:1,2,3"};
        for (const std::string& u : unitModes_) args.insert(args.end(), {"--unit", u});
        gen1_ = Spawn(prog_ + "/Ipdrv1_32", args);
        ASSERT_TRUE(WaitFor([] { return FindWindow("Ipdrv1_32", nullptr) != nullptr; }, 10000));
    }
    void WriteLineSettings() {
        std::ofstream(prog_ + "/MLNK.INI") << "[PC]\nPCSysAdr=001:125\n" << mlnk_.str();
    }

    // ---- the suite ----
    // As the README's first command: the structure server, then the launcher.
    void StartSuite() {
        WriteLineSettings();
        me_ = zrtest::MakeHarnessWindow("ScenarioHarness", DefWindowProc);
        launcher_ = Spawn(prog_ + "/ZRLH32", {"ZRM"});
        ASSERT_TRUE(WaitFor([&] { return Registered("FRONTDES"); }, 60000)) << Boxes();
        menu_ = FindWindow("FRONTDESK", nullptr);
        ASSERT_NE(menu_, nullptr);
        DWORD pid = 0;
        GetWindowThreadProcessId(menu_, &pid);
        menuPid_ = static_cast<pid_t>(pid);
    }

    // A window's children in their order with their texts.
    static std::vector<std::pair<HWND, std::string>> Children(HWND w) {
        std::vector<std::pair<HWND, std::string>> out;
        for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            char text[128] = {};
            GetWindowText(c, text, sizeof text);
            out.emplace_back(c, text);
        }
        return out;
    }
    // The controls of the main menu's sign-on dialog, found by their ids
    // from outside its process as a user's tool finds them.
    static constexpr int kInitialsLabel = 7, kInitialsField = 4, kPasswordField = 5;
    static bool IsSignOnDialog(HWND w) {
        char label[32] = {};
        GetDlgItemText(w, kInitialsLabel, label, sizeof label);
        return std::string(label) == "Initials" && GetDlgItem(w, kInitialsField) && GetDlgItem(w, kPasswordField) &&
               GetDlgItem(w, IDOK);
    }
    // The sign-on dialog of the main menu: a dialog of its process with the
    // initials and password fields and the Logon button.
    HWND SignOnDialog() { return ProcessWindow(static_cast<DWORD>(menuPid_), IsSignOnDialog); }
    // The main menu's top-level windows, for a failure's message.
    std::string MenuWindows() {
        std::string out;
        for (HWND w : ProcessWindows(static_cast<DWORD>(menuPid_))) {
            char cls[64] = {}, title[128] = {};
            GetClassName(w, cls, sizeof cls);
            GetWindowText(w, title, sizeof title);
            out += std::string("window ") + cls + " \"" + title + "\" visible " + std::to_string(IsWindowVisible(w)) + "\n";
            for (auto& [c, text] : Children(w)) out += "  child \"" + text + "\"\n";
        }
        return out;
    }
    // Signs on as a user does: the initials and password typed, Logon pressed.
    void SignOn(const char* initials, const char* password) {
        HWND dlg = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (dlg = SignOnDialog()) != nullptr; }, 30000)) << Boxes() << MenuWindows();
        SetDlgItemText(dlg, kInitialsField, initials);
        SetDlgItemText(dlg, kPasswordField, password);
        PostMessage(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDOK)));
        ASSERT_TRUE(WaitFor([&] { return !db().rows("SELECT 1 FROM ZRTBRUG WHERE szBrugInit = '" + std::string(initials) + "'").empty(); },
                            20000))
            << Boxes();
    }
    // The main menu's Exit, answered Yes; the suite's processes end.
    void ExitFromMenu() {
        PostMessage(menu_, WM_COMMAND, kMenuExit, 0);
    }

    // The plant and the suite up, the operator signed on, every program of
    // the auto-start list running and the alarm receiver registered.
    void StartPlant(bool sms = true) {
        Setting("ZRCDrv", "MLNKInterface", "1");
        AddMailAndSmsSchedule(sms);
        StartMailServer();
        StartGsmModem();
        StartGateway();
        StartUnits();
        StartSuite();
        SignOn("OPR", "cold42");
        for (const Program& p : kAutoStarted)
            EXPECT_TRUE(WaitFor([&] { return Window(p.windowClass) != nullptr; }, 30000)) << p.name << "\n" << Boxes();
        ASSERT_TRUE(WaitFor([&] { return Registered("ALRECV32"); }, 30000)) << Boxes();
    }
    // Exit from the main menu: every program of the suite ends, no program
    // or user row is left.
    void ShutDown() {
        ExitFromMenu();
        for (const char* n : {"Frontdesk", "ZRCD32", "Ipdrv2_32", "Alrecv32", "Taskrun32", "ZR2LOGC", "Ipdrv1_32"})
            EXPECT_TRUE(WaitFor([&] { return !Running(n); }, 30000)) << n << " still runs\n" << Boxes();
        EXPECT_EQ(Count("ZRTAPPL"), 0);
        EXPECT_EQ(Count("ZRTBRUG"), 0);
    }

    // ---- watching ----
    bool WaitFor(const std::function<bool()>& done, int ms = 15000) {
        return zrtest::PumpUntil(done, static_cast<DWORD>(ms));
    }
    bool Registered(const std::string& name) {
        return !db().rows("SELECT 1 FROM ZRTAPPL WHERE szApplNavn = '" + name + "'").empty();
    }
    HWND Window(const char* cls) { return FindWindow(cls, nullptr); }
    int Count(const std::string& table, const std::string& where = "") {
        auto rows = db().rows("SELECT COUNT(*) FROM " + table + (where.empty() ? "" : " WHERE " + where));
        return rows.empty() ? -1 : std::stoi(rows[0][0]);
    }
    std::string Boxes() { return ReadFile(session().session_dir() + "/messagebox.log"); }
    std::string GsmLog() { return ReadFile(prog_ + "/gsm.log"); }
    size_t Mails(const std::string& part = "") {
        if (!smtp_) return 0;
        size_t n = 0;
        for (const auto& m : smtp_->mails())
            if (part.empty() || smtp_->decode(m).body.find(part) != std::string::npos ||
                smtp_->decode(m).subject.find(part) != std::string::npos)
                ++n;
        return n;
    }
    // Pids of this session's processes with the name (as the menu ends residents by name).
    std::vector<pid_t> SessionProcesses(const std::string& name) {
        std::vector<pid_t> out;
        for (const auto& e : fs::directory_iterator("/proc")) {
            const std::string leaf = e.path().filename().string();
            if (leaf.find_first_not_of("0123456789") != std::string::npos) continue;
            std::string comm = ReadFile(e.path().string() + "/comm");
            while (!comm.empty() && comm.back() == '\n') comm.pop_back();
            if (strcasecmp(comm.c_str(), name.substr(0, 15).c_str()) != 0) continue;
            const std::string env = ReadFile(e.path().string() + "/environ");
            if (env.find("ZRM_SESSION_DIR=" + session().session_dir() + '\0') == std::string::npos) continue;
            out.push_back(std::stoi(leaf));
        }
        return out;
    }
    bool Running(const std::string& name) { return !SessionProcesses(name).empty(); }
    void KillSessionPrograms() {
        for (const char* n : {"ZRLH32", "Frontdesk", "ZRCD32", "Ipdrv2_32", "Alrecv32", "Phonelink", "Taskrun32",
                              "ZR2LOGC", "Ipdrv1_32", "ZRServ32", "Alview32", "Histview32", "HISTVIEW", "ZRCB", "Vuvud",
                              "Plantfunc"})
            for (pid_t p : SessionProcesses(n)) kill(p, SIGKILL);
    }

    // Pushes one alarm from a system manager's unit; the receipt's ref, or -1.
    int Push(int unit, int ref, const char* name) { return PushDocument(unit, ref, ManagerAlarm(unit, ref, name)) ? ref : -1; }

    // A first-generation unit's extended alarm telegram (command '!').
    static FieldbusRequest Gen1Alarm(uint16_t unit, uint8_t alarmNo, const std::string& text) {
        std::vector<uint8_t> d = {250, 0, 0, 0, 0, static_cast<uint8_t>(unit & 0xFF), static_cast<uint8_t>(unit >> 8), 0,
                                  2, 1, alarmNo, 1};
        for (const std::string& s : {text, std::string("Store 81"), std::string("Cabinet")}) {
            d.insert(d.end(), s.begin(), s.end());
            d.push_back(0);
        }
        const uint32_t t = static_cast<uint32_t>(std::time(nullptr));
        d.insert(d.end(), reinterpret_cast<const uint8_t*>(&t), reinterpret_cast<const uint8_t*>(&t) + 4);
        FieldbusRequest r{};
        r.h.kind = FB_KIND_FROM_UNIT;
        r.h.source = unit;
        r.h.dest = unit;
        r.h.command = '!';
        r.h.typeSub = FB_TYPE_NONE;
        r.h.length = static_cast<uint32_t>(d.size());
        std::memcpy(r.data, d.data(), d.size());
        return r;
    }
    // Telegrams of command '!' that went back to a unit: its alarms acknowledged.
    size_t AcksTo(uint16_t unit) {
        return Occurs(ReadFile(prog_ + "/ipdrv1.log"), "unit=" + std::to_string(unit) + " cmd=33 ");
    }
    // A unit's alarm as the unit sends it: again while it is not acknowledged.
    bool UnitAlarm(uint16_t unit, uint8_t alarmNo, const std::string& text, int ms = 60000) {
        const FieldbusRequest r = Gen1Alarm(unit, alarmNo, text);
        const size_t before = AcksTo(unit);
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < static_cast<DWORD>(ms)) {
            FromUnit(&r, sizeof r);
            if (WaitFor([&] { return AcksTo(unit) > before; }, 3000)) return true;
        }
        return false;
    }
    // Has the first-generation stand-in deliver a record as if a unit had sent it.
    void FromUnit(const void* record, size_t size) {
        COPYDATASTRUCT cd{1, static_cast<DWORD>(size), const_cast<void*>(record)};
        SendMessage(Window("Ipdrv1_32"), WM_COPYDATA, reinterpret_cast<WPARAM>(me_), reinterpret_cast<LPARAM>(&cd));
    }

    pid_t Spawn(const std::string& exe, std::vector<std::string> args) {
        const pid_t pid = zrtest::SpawnProgram(exe, std::move(args));
        EXPECT_GT(pid, 0) << exe;
        if (pid > 0) pids_.push_back(pid);
        return pid;
    }

    std::string prog_, data_;
    std::ostringstream mlnk_;
    std::unique_ptr<zrtest::SmtpPeer> smtp_;
    std::vector<pid_t> pids_;
    pid_t gsm_ = 0, gateway_ = 0, gen1_ = 0, launcher_ = 0, menuPid_ = 0;
    unsigned gatewayPort_ = 0;
    HWND me_ = nullptr, menu_ = nullptr;
    // Set before StartPlant(): more units of the first-generation stand-in
    // ("ADDRESS=MODE", as its --unit option takes them) and more options of
    // the gateway stand-in.
    std::vector<std::string> unitModes_, gatewayArgs_;

    // A loopback port that was free a moment ago.
    static unsigned FreeLoopbackPort() {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        close(s);
        return ntohs(a.sin_port);
    }
    // Pushes an alarm document from unit i of the push network, again until
    // the receiver's receipt for the ref comes.
    bool PushDocument(int unit, int ref, const std::string& doc) {
        std::string receipt;
        std::atomic<bool> done{false};
        std::thread client([&] {
            for (int t = 0; t < 200 && receipt.empty(); ++t) {
                zrtest::PushClient c(UnitAddress(unit), ListenAddress(), ZRSC_ALARM_PORT);
                if (c.connected() && c.Send(doc)) receipt = c.Receipt();
                if (receipt.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            done = true;
        });
        WaitFor([&] { return done.load(); }, 60000);
        client.join();
        return receipt == zrtest::ReceiptFor(ref);
    }
};

}  // namespace scenario
