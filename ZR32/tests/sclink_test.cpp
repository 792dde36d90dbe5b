// The system-manager line against the unit stand-in: silent and interactive
// log-on, the line state in TESK.INI between programs, what the line's
// events send the trace window, the main menu and the line driver.
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SCLink.h"
#include "SCLinkState.h"
#include "ZR32.h"
#include "ZR32Internal.h"
#include "ZRCommon.h"
#include "zrplatform/automation.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/shell.h"
#include "zrtest/db_fixture.h"
#include "zrtest/child.h"
#include "zrtest/unit_peer.h"

extern char** environ;

namespace {

using namespace zr32::sclink;
LinkState& Line() { return zr32::sclink::State(); }

// What the recording windows received.
struct Received {
    HWND window;
    UINT msg;
    WPARAM wParam;
    ULONG_PTR code;         // WM_COPYDATA
    CommTraceRecord record; // WM_COPYDATA
};
std::vector<Received> g_received;

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COPYDATA) {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        Received r{hwnd, msg, wParam, cds->dwData, {}};
        EXPECT_EQ(cds->cbData, sizeof(CommTraceRecord));
        std::memcpy(&r.record, cds->lpData, sizeof r.record);
        g_received.push_back(r);
        return TRUE;
    }
    if (msg >= WM_SC_LINE_FREE && msg <= WM_SC_DISCONNECTED) {
        g_received.push_back({hwnd, msg, wParam, 0, {}});
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Virtual address of network 01.002.003 (or another one), node 4.
uint32_t Address(uint32_t g3 = 3) { return (1u << 26) | (2u << 18) | (g3 << 10) | 4u; }

class ScLine : public zrtest::SchemaTest {
public:
    static void SetUpTestSuite() {
        SchemaTest::SetUpTestSuite();
        peer_ = new zrtest::UnitPeer({"127.0.0.2"});
    }
    static void TearDownTestSuite() {
        delete peer_;
        SchemaTest::TearDownTestSuite();
    }

protected:
    void SetUp() override {
        SchemaTest::SetUp();
        zrm::automation::Server::Register({"ZRServ32.Document", "ZRServer32.data.1"},
                                          std::string(ZRM_TEST_BIN_DIR) + "/ZRServ32");
        ASSERT_EQ(ZRServerInit(), 0);
        WritePrivateProfileString("Install", "DefaultDir", session().program_dir().c_str(), TeskIniFile());
        ASSERT_TRUE(db().exec("DELETE FROM ZRTAPPL"));
        ASSERT_TRUE(db().exec("DELETE FROM VNETCNF"));
        Line() = LinkState{};
        g_received.clear();
        WNDCLASS wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "ScRecorder";
        RegisterClass(&wc);
        trace_ = Window("trace");
        menu_ = Window("menu");
        driver_ = Window("driver");
        status_ = Window("status");
        ASSERT_EQ(ZRInsertApplHandle("COMMSPY32", trace_, 1, "trace"), 0);
        ASSERT_EQ(ZRInsertApplHandle("FRONTDESK", menu_, 1, "menu"), 0);
        ASSERT_EQ(ZRInsertApplHandle("IPDRV2_32", driver_, 1, "driver"), 0);
        ASSERT_TRUE(WriteHandleToMemory(status_));
        requests_ = peer_->requests().size();
    }
    void TearDown() override {
        for (HWND w : {trace_, menu_, driver_, status_}) DestroyWindow(w);
        DbCloseAllC();
        ZRServerUnInitC();
        SchemaTest::TearDown();
    }
    static HWND Window(const char* title) {
        return CreateWindowEx(0, "ScRecorder", title, WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                              nullptr);
    }
    void AddUnit(uint32_t va, const std::string& host, int msgType = 37, int channel = 8) {
        VNETCNF row{};
        row.vn_u_vna_uVirAddr = va;
        row.vn_MsgType = static_cast<int16_t>(msgType);
        row.ro_byCh = static_cast<uint8_t>(channel);
        std::strncpy(row.ro_szNo, host.c_str(), sizeof row.ro_szNo - 1);
        row.tUnique = 1000 + va % 1000;
        ASSERT_EQ(DbInsertC("VNETCNF", 0, &row, sizeof row), 0);
    }
    static std::string Ini(const char* section, const char* key) {
        char value[256] = {};
        GetPrivateProfileString(section, key, "(none)", value, sizeof value, TeskIniFile());
        return value;
    }
    static void SetIni(const char* section, const char* key, const char* value) {
        WritePrivateProfileString(section, key, value, TeskIniFile());
    }
    static void Pump() {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    }
    // The records and messages one window received, in order.
    static std::vector<Received> To(HWND w) {
        Pump();
        std::vector<Received> out;
        for (const auto& r : g_received)
            if (r.window == w) out.push_back(r);
        return out;
    }
    static std::vector<std::string> Lines(HWND w) {
        std::vector<std::string> out;
        for (const auto& r : To(w)) {
            if (r.msg != WM_COPYDATA) continue;
            EXPECT_EQ(r.record.byChannel, 8);
            out.push_back(std::to_string(r.code) + " " + r.record.szText);
        }
        return out;
    }
    size_t NewRequests() const { return peer_->requests().size() - requests_; }

    ZR2LogOnRequest Request(uint32_t va, int16_t mode) {
        result_ = LogOnResult{};
        result_.status = mode;
        ZR2LogOnRequest r{};
        r.unit.address = va;
        r.unit.kind = '%';
        r.pResult = &result_;
        return r;
    }
    static std::string HostLine() {
        std::string name, address;
        zr32::HostNameAndAddress(name, address, false);
        return name + "," + address;
    }

    static zrtest::UnitPeer* peer_;
    HWND trace_ = nullptr, menu_ = nullptr, driver_ = nullptr, status_ = nullptr;
    size_t requests_ = 0;
    LogOnResult result_{};
};
zrtest::UnitPeer* ScLine::peer_ = nullptr;

TEST_F(ScLine, SilentLogOnOpensTheLineAndTracesIt) {
    AddUnit(Address(), peer_->host());
    SetIni("Connection", "VNetwork", "");
    ASSERT_EQ(SCLogConnection(Request(Address(), kLogOnSilentMode), "given host"), 1);
    // One probe, with the unit's host as its body; the line is held.
    ASSERT_EQ(NewRequests(), 1u);
    EXPECT_EQ(peer_->requests().back(), peer_->host());
    EXPECT_EQ(Ini("ZRSC_WINSOCK", "BUSY"), "1");
    EXPECT_EQ(Ini("ZRSC_LOG_FLAG", "VNetworkSC"), "01.002.003");
    EXPECT_STREQ(zr32::StatusText(), "01.002.003");
    // The connection line carries the host of the unit's row and the connect time.
    auto trace = To(trace_);
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0].code, static_cast<ULONG_PTR>(CD_COMMSPY_LINE));
    EXPECT_EQ(std::string(trace[0].record.szText), "Connection to : " + peer_->host());
    EXPECT_NEAR(static_cast<double>(trace[0].record.tConnect), static_cast<double>(time(nullptr)), 5);
    EXPECT_EQ(+trace[0].record.bCallStartSet, 0);
    // The first user of a line that is not this network's: the line driver hears of it.
    auto status = To(status_);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].msg, static_cast<UINT>(WM_SC_LINE_CONNECTED));
    EXPECT_TRUE(To(menu_).empty());
    EXPECT_EQ(LastTrayState().icon, kTrayBusy);
    EXPECT_EQ(LastTrayState().owner, driver_);
    EXPECT_EQ(Line().connected, 1);

    // While the collection holds the line, a second one is refused at once.
    EXPECT_EQ(SCLogConnection(Request(Address(), kLogOnSilentMode), "given host"), 0);
    EXPECT_EQ(NewRequests(), 1u);
}

TEST_F(ScLine, SilentLogOnRefusalsTouchNothing) {
    AddUnit(Address(3), peer_->host());
    AddUnit(Address(5), peer_->host(), 35);     // a field-bus unit
    AddUnit(Address(6), peer_->host(), 37, 7);  // not on the system-manager channel
    struct Case {
        const char* name;
        uint32_t va;
        const char* vnetwork;
        const char* connected;
        const char* busy;
        int result;
    } cases[] = {
        {"not in the table", Address(9), "", "0", "0", 0},
        {"field-bus unit", Address(5), "", "0", "0", 0},
        {"other channel", Address(6), "", "0", "0", 0},
        {"another network holds the line", Address(3), "01.002.009", "1", "0", 0},
        {"a log-on runs", Address(3), "", "0", "1", 0},
        {"already open for this network", Address(3), "01.002.003", "2", "0", 1},
    };
    for (const Case& c : cases) {
        SetIni("Connection", "VNetwork", c.vnetwork);
        SetIni("ZRSC_WINSOCK", "CONNECTED", c.connected);
        SetIni("ZRSC_WINSOCK", "BUSY", c.busy);
        EXPECT_EQ(SCLogConnection(Request(c.va, kLogOnSilentMode), "h"), c.result) << c.name;
        EXPECT_EQ(Ini("ZRSC_WINSOCK", "BUSY"), c.busy) << c.name;
        EXPECT_EQ(Ini("ZRSC_WINSOCK", "CONNECTED"), c.connected) << c.name;
    }
    EXPECT_EQ(NewRequests(), 0u);
    EXPECT_TRUE(To(trace_).empty());
}

TEST_F(ScLine, SilentLogOnThatFailsTwiceFreesTheLine) {
    AddUnit(Address(), "127.0.0.1:1");  // nothing listens there
    ASSERT_EQ(SCLogConnection(Request(Address(), kLogOnSilentMode), "127.0.0.1:1"), 0);
    EXPECT_EQ(Ini("ZRSC_WINSOCK", "BUSY"), "0");
    // Each failure: the failed connection, then the channel state and the host line.
    const std::string failure[] = {"2252 Connection to : 127.0.0.1:1", "2251 ZRSC", "2252 " + HostLine()};
    auto lines = Lines(trace_);
    ASSERT_EQ(lines.size(), 6u);
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], failure[i % 3]) << i;
    for (const auto& r : To(trace_)) EXPECT_EQ(+r.record.tConnect, 0);
    EXPECT_EQ(Line().log_on_result, kLogOnFailed);
    EXPECT_EQ(Line().connected, 0);
}

TEST_F(ScLine, WaitDialogConnectsOnceTheOtherNetworkFreesTheLine) {
    AddUnit(Address(), peer_->host());
    SetIni("Connection", "VNetwork", "01.002.009");
    SetIni("ZRSC_WINSOCK", "CONNECTED", "1");
    std::string address, title;
    auto started = std::chrono::steady_clock::now();
    zrm::driver::OnDialog watch(kWaitDialog, [&](const zrm::driver::OpenedDialog& d) {
        char text[64] = {};
        GetDlgItemText(d.dialog, kWaitAddress, text, sizeof text);
        address = text;
        GetWindowText(d.dialog, text, sizeof text);
        title = text;
        EXPECT_EQ(Ini("ZRSC_WINSOCK", "BUSY"), "1");
        // The other network lets the line go after three ticks.
        SetTimer(d.dialog, 77, 4000, [](HWND dialog, UINT, UINT_PTR id, DWORD) {
            KillTimer(dialog, id);
            SetIni("Connection", "VNetwork", "");
        });
    });
    ASSERT_EQ(SCLogConnection(Request(Address(), 0), "h"), 1);
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, std::chrono::milliseconds(4000));
    EXPECT_EQ(watch.count(), 1);
    EXPECT_EQ(address, "01.002.003:0004");
    EXPECT_EQ(title, "Log on to unit");
    EXPECT_EQ(+result_.status, kLogOnConnected);
    EXPECT_EQ(NewRequests(), 1u);
    // Not the network that held the line: no user counted, the log-on mark stays.
    EXPECT_EQ(Ini("ZRSC_WINSOCK", "CONNECTED"), "1");
    EXPECT_EQ(Ini("ZRSC_WINSOCK", "BUSY"), "1");
    EXPECT_EQ(Ini("ZRSC_LOG_FLAG", "VNetworkSC"), "01.002.003");
}

TEST_F(ScLine, WaitDialogGivesUpOnAStopFlag) {
    AddUnit(Address(), peer_->host());
    SetIni("Connection", "VNetwork", "01.002.009");
    SetIni("ZRSC_WINSOCK", "CONNECTED", "1");
    zrm::driver::OnDialog watch(kWaitDialog, [&](const zrm::driver::OpenedDialog& d) {
        SetTimer(d.dialog, 77, 2000, [](HWND dialog, UINT, UINT_PTR id, DWORD) {
            KillTimer(dialog, id);
            Line().manual_stop = 1;
        });
    });
    EXPECT_EQ(SCLogConnection(Request(Address(), 0), "h"), 0);
    EXPECT_EQ(+result_.status, kLogOnGaveUp);
    EXPECT_EQ(Line().manual_stop, 0);
    EXPECT_EQ(Ini("ZRSC_WINSOCK", "BUSY"), "0");
    EXPECT_EQ(NewRequests(), 0u);
}

TEST_F(ScLine, WaitDialogEndsAfterTheSecondFailure) {
    AddUnit(Address(), "127.0.0.1:1");
    SetIni("Connection", "VNetwork", "01.002.003");
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(SCLogConnection(Request(Address(), 0), "h"), 0);
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, std::chrono::milliseconds(2900));
    EXPECT_LT(waited, std::chrono::milliseconds(6000));
    EXPECT_EQ(+result_.status, kLogOnFailed);
    EXPECT_EQ(Lines(trace_).size(), 6u);  // two failures of three lines each
    EXPECT_EQ(Ini("ZRSC_WINSOCK", "BUSY"), "0");
}

TEST_F(ScLine, WaitDialogOfTheHoldingNetworkCountsAUserAndCancelFails) {
    AddUnit(Address(), peer_->host());
    SetIni("Connection", "VNetwork", "01.002.003");
    ASSERT_EQ(SCLogConnection(Request(Address(), 0), "h"), 1);
    EXPECT_EQ(Ini("ZRSC_WINSOCK", "CONNECTED"), "1");
    EXPECT_EQ(Ini("ZRSC_WINSOCK", "BUSY"), "0");
    // The first user of the holding network: the main menu hears of it.
    auto menu = To(menu_);
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].msg, static_cast<UINT>(WM_SC_FIRST_USER));
    EXPECT_TRUE(To(status_).empty());

    // Open for this network: the next log-on needs no dialog and no traffic.
    const size_t before = NewRequests();
    EXPECT_EQ(SCLogConnection(Request(Address(), 0), "h"), 1);
    EXPECT_EQ(NewRequests(), before);

    // Cancel in the dialog.
    SetIni("ZRSC_WINSOCK", "CONNECTED", "0");
    zrm::driver::OnDialog cancel(kWaitDialog, [](const zrm::driver::OpenedDialog& d) {
        EXPECT_TRUE(zrm::driver::click(d.dialog, IDCANCEL));
    });
    EXPECT_EQ(SCLogConnection(Request(Address(), 0), "h"), 0);
    EXPECT_EQ(+result_.status, kLogOnFailed);
    EXPECT_EQ(Ini("ZRSC_WINSOCK", "BUSY"), "0");
}

// A system manager (kind '%') logged on through the library's export: the
// link's wait dialog connects the unit and leaves its outcome in the result.
TEST_F(ScLine, LogOnOfASystemManagerThroughTheExportRunsTheWaitDialog) {
    AddUnit(Address(), peer_->host());
    AddUnit(Address(5), "127.0.0.1:1");
    LogOnTexts texts{};
    std::strcpy(texts.slot[kLogOnTitle], "Store 12");
    std::string title, address, label;
    zrm::driver::OnDialog watch(kWaitDialog, [&](const zrm::driver::OpenedDialog& d) {
        char text[64] = {};
        GetWindowText(d.dialog, text, sizeof text);
        title = text;
        GetDlgItemText(d.dialog, kWaitAddress, text, sizeof text);
        address = text;
        GetDlgItemText(d.dialog, kWaitLabel, text, sizeof text);
        label = text;
    });
    UnitLogOnBlock block{};
    block.address = Address();
    block.kind = '%';
    LogOnResult result{};
    std::strcpy(result.deviceId, "old");
    result.status = 99;
    EXPECT_EQ(ZR2LogOn(nullptr, block, &texts, &result, SW_SHOW), 1);
    EXPECT_EQ(watch.count(), 1);
    EXPECT_EQ(title, "Store 12");
    EXPECT_EQ(address, "01.002.003:0004");
    EXPECT_FALSE(label.empty());
    EXPECT_EQ(+result.status, kLogOnConnected);
    EXPECT_STREQ(result.deviceId, "") << "the result is reset when the dialog starts";
    EXPECT_EQ(NewRequests(), 1u);

    // A unit that does not answer: the dialog ends after the second failure.
    block.address = Address(5);
    EXPECT_EQ(ZR2LogOn(nullptr, block, nullptr, &result, SW_SHOW), 0);
    EXPECT_EQ(watch.count(), 2);
    EXPECT_EQ(title, "Log on to unit");
    EXPECT_EQ(+result.status, kLogOnFailed);
}

TEST_F(ScLine, LineEventsToTheTraceWindowTheMainMenuAndTheLineDriver) {
    std::strcpy(Line().host_text, "10.1.1.1");
    // The line driver opened the channel.
    EXPECT_EQ(SCComTrace(nullptr, trace_, MAKELONG(0, SC_EVENT_CHANNEL_OPEN)), 0);
    EXPECT_EQ(Lines(trace_), (std::vector<std::string>{"2250 ", "2251 ZRSC", "2252 " + HostLine()}));
    EXPECT_TRUE(std::regex_match(HostLine(), std::regex(".+,[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+")));
    // The line's icon on the line driver's window: idle, with the line's tip.
    zrm::TrayIcon icon;
    ASSERT_TRUE(zrm::find_tray_icon(driver_, kTrayIconId, icon));
    EXPECT_EQ(zrm::icon_resource_id(icon.icon), kTrayIdle);
    EXPECT_EQ(icon.tip, "SC.Winsock Ch. \n Host1,");
    EXPECT_EQ(LastTrayState().owner, driver_);

    // The first user: the icon shows the busy line.
    SetIni("ZRSC_WINSOCK", "CONNECTED", "1");
    EXPECT_EQ(SCComTrace(nullptr, trace_, MAKELONG(1, SC_EVENT_CONNECT)), 1);
    ASSERT_TRUE(zrm::find_tray_icon(driver_, kTrayIconId, icon));
    EXPECT_EQ(zrm::icon_resource_id(icon.icon), kTrayBusy);

    // Connected, the second user: no connection line, the line driver hears of it.
    g_received.clear();
    SetIni("ZRSC_WINSOCK", "CONNECTED", "2");
    EXPECT_EQ(SCComTrace(menu_, trace_, MAKELONG(1, SC_EVENT_CONNECT)), 1);
    EXPECT_TRUE(Lines(trace_).empty());
    ASSERT_EQ(To(status_).size(), 1u);

    // Closed: the state with the call start time, the host line; the line is free.
    SetIni("ZRSC_WINSOCK", "BUSY", "1");
    SetIni("ZRSC_LOG_FLAG", "VNetworkSC", "01.002.003");
    g_received.clear();
    EXPECT_EQ(SCComTrace(menu_, trace_, MAKELONG(1, SC_EVENT_DISCONNECT)), 0);
    auto trace = To(trace_);
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[0].code, static_cast<ULONG_PTR>(CD_COMMSPY_STATE));
    EXPECT_EQ(trace[0].wParam, reinterpret_cast<WPARAM>(menu_));
    EXPECT_NEAR(static_cast<double>(trace[0].record.tCallStart), static_cast<double>(time(nullptr)), 5);
    EXPECT_EQ(std::string(trace[1].record.szText), HostLine());
    EXPECT_EQ(+Line().trace_record.tCallStart, 0);
    EXPECT_EQ(Ini("ZRSC_WINSOCK", "BUSY"), "0");
    EXPECT_EQ(Ini("ZRSC_WINSOCK", "CONNECTED"), "0");
    EXPECT_EQ(Ini("ZRSC_LOG_FLAG", "VNetworkSC"), "");
    EXPECT_FALSE(LastTrayState().shown);
    EXPECT_FALSE(zrm::find_tray_icon(driver_, kTrayIconId, icon));
    auto menu = To(menu_);
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].msg, static_cast<UINT>(WM_SC_DISCONNECTED));

    // Without a trace window nothing is traced; other kinds do nothing.
    g_received.clear();
    EXPECT_EQ(SCComTrace(nullptr, nullptr, MAKELONG(2, SC_EVENT_CONNECT)), 0);
    EXPECT_EQ(SCComTrace(nullptr, trace_, MAKELONG(1, 2603)), 0);
    EXPECT_TRUE(To(trace_).empty());
}

TEST_F(ScLine, TracePairMeasuresElapsedSeconds) {
    SCTraceStart("127.0.0.2");
    auto lines = Lines(trace_);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "2252 ======================================= ");
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("2252 ->: \\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d ")));
    char local[160] = {};
    ZRpas11HostnameIPAddressGet(local);
    EXPECT_TRUE(std::regex_match(local, std::regex(".+, [0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+"))) << local;
    EXPECT_EQ(lines[2], std::string("2252 ") + local);
    EXPECT_EQ(lines[3], "2252 Connection to : 127.0.0.2");
    EXPECT_EQ(+Line().trace_record.tConnect, +Line().trace_start_time);
    // An hour, two minutes and five seconds, wherever the clock's fields stood.
    for (const auto& [ago, text] : {std::pair{3725, "01:02:05"}, std::pair{59, "00:00:59"}, std::pair{61, "00:01:01"}}) {
        g_received.clear();
        Line().trace_start_time = time(nullptr) - ago;
        EXPECT_EQ(SCTraceEnd(), 1);
        auto end = Lines(trace_);
        ASSERT_EQ(end.size(), 1u);
        EXPECT_TRUE(std::regex_match(end[0], std::regex("2252 ->: [0-9. :]+, <-> (.*)")));
        EXPECT_EQ(end[0].substr(end[0].size() - 8), text) << end[0];
    }
    // Without the trace window the pair sends nothing.
    ZRDeleteApplHandle("COMMSPY32");
    g_received.clear();
    SCTraceStart("x");
    EXPECT_EQ(SCTraceEnd(), 0);
    EXPECT_TRUE(To(trace_).empty());
}

TEST_F(ScLine, WindowsByTaskNameAndInTheSharedMapping) {
    // Task names of nine characters are found by their first eight, without case.
    EXPECT_EQ(GetHandle("commspy32"), trace_);
    EXPECT_EQ(GetHandle("IPDRV2_3"), driver_);
    EXPECT_EQ(GetHandle("NOBODY"), nullptr);
    HWND gone = Window("gone");
    ASSERT_EQ(ZRInsertApplHandle("GONE", gone, 1, "gone"), 0);
    DestroyWindow(gone);
    EXPECT_EQ(GetHandle("GONE"), nullptr);

    // The mapping as a second program reads it.
    const std::string out = program_file("taskbar.txt");
    const std::string exe = std::string(ZRM_TEST_TESTS_DIR) + "/sc_peer";
    const char* argv[] = {exe.c_str(), "taskbar", out.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    const int st = zrtest::WaitChild(pid, "the second program reading the mapping");
    ASSERT_NE(st, -1);
    ASSERT_EQ(WEXITSTATUS(st), 0);
    unsigned value = 0;
    std::ifstream(out) >> value;
    EXPECT_EQ(value, static_cast<unsigned>(reinterpret_cast<uintptr_t>(status_)));
    EXPECT_EQ(ReadHandleFromMemory(), status_);

    EXPECT_EQ(SendZrcdHandle(menu_), menu_);
    EXPECT_EQ(DispatcherWindow(), menu_);
}

TEST_F(ScLine, TwoProgramsCountingUsersAtOnceLoseNoCount) {
    SetIni("ZRSC_WINSOCK", "CONNECTED", "0");
    const std::string exe = std::string(ZRM_TEST_TESTS_DIR) + "/sc_peer";
    const char* argv[] = {exe.c_str(), "count", "150", nullptr};
    pid_t pids[2] = {};
    for (pid_t& p : pids) ASSERT_EQ(posix_spawn(&p, exe.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    for (int i = 0; i < 50; ++i) IncrementConnected();
    for (pid_t p : pids) {
        const int st = zrtest::WaitChild(p, "a program counting users");
        EXPECT_TRUE(st != -1 && WEXITSTATUS(st) == 0) << st;
    }
    EXPECT_EQ(Ini("ZRSC_WINSOCK", "CONNECTED"), "350");
}

}  // namespace
