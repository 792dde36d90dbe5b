// The fixture of the tests that drive the program through its dialogs: the
// dispatcher and the plant pictures played by a window of the test (scripted
// answers, the gateway's password replies), and the real dispatcher with the
// first-generation line-driver stand-in as processes of their own.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "DispatcherFixture.h"
#include "ZrcbDbTest.h"
#include "zrplatform/gdi.h"
#include "zrtest/gateway_reply.h"
#include "zrtest/spawn.h"

namespace zrcbtest {

using zrm::driver::OpenedDialog;

inline std::string Pictures() {
    const std::string dir = std::string(ZRM_TEST_TESTS_DIR) + "/pictures";
    ::mkdir(dir.c_str(), 0755);
    return dir;
}

// The dispatcher and the plant pictures as this test plays them.
struct Peer {
    bool fieldbus = true;           // answers the search for the dispatcher
    std::vector<UINT> listAnswers;  // start answers of the lists in turn (0x8000 after them)
    UINT writeStatus = FB_ACCEPTED;
    std::vector<std::vector<uint8_t>> writes, lists;
    std::vector<std::string> connects;  // code and the record's texts
    std::vector<int> connectTypes;
    std::vector<std::vector<uint8_t>> telegrams;  // 2002 mode reads and 2012 mode writes
    std::vector<int> order;                       // codes of the writes in turn
    uint16_t modeWords[4] = {1, 3, 2, 0x0102};
    std::vector<uint8_t> result;
    int results = 0, ends = 0, stops = 0;
    std::string password = "GATE01";  // the gateway's area password
    HWND client = nullptr;
    bool answerStops = true;  // the stop requests of lists are answered
    std::string controllerType = "08412345V1.02";  // what every controller identifies itself as
    std::vector<int> identified;                    // the units asked for their identification
};
inline Peer g_peer;

inline LRESULT CALLBACK PeerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND from = reinterpret_cast<HWND>(wParam);
    const unsigned me = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hwnd));
    const WORD code = HIWORD(lParam), low = LOWORD(lParam);
    switch (msg) {
    case WM_SVC_FIND:
        if (code == SVC_FIELDBUS && g_peer.fieldbus) PostMsgLong(from, WM_SVC_ANSWER, me, SvcHalves(FB_ACCEPTED, code));
        if (code == 112) PostMsgLong(from, WM_SVC_ANSWER, me, SvcHalves(FB_ACCEPTED, code));
        return 0;
    case WM_SVC_REQUEST:
        if (code == 118 || code == 119) {
            std::vector<uint8_t> c(13);
            ZRGlobalGetStructC(low, c.data(), 13);
            g_peer.connects.push_back(std::to_string(code) + " " + std::string(c.begin() + 2, c.end()));
            g_peer.connectTypes.push_back(c[0]);
            PostMsgLong(from, WM_SVC_ANSWER, me, SvcHalves(FB_ACCEPTED, code));
        }
        if (code == 2012) {
            std::vector<uint8_t> t(134);
            ZRGlobalGetStructC(low, t.data(), 134);
            g_peer.telegrams.push_back(t);
            g_peer.order.push_back(2012);
            PostMsgLong(from, WM_SVC_ANSWER, me, SvcHalves(1, code));
        }
        if (code == 2011) {
            g_peer.order.push_back(2011);
            std::vector<uint8_t> w(365);
            ZRGlobalGetStructC(low, w.data(), 365);
            g_peer.writes.push_back(w);
            PostMsgLong(from, WM_SVC_ANSWER, me, SvcHalves(g_peer.writeStatus, code));
        }
        return 0;
    case WM_SVC_REQUEST2: {
        // The gateway answers the password prompt's level request and check;
        // a ZRC47 controller its mode words.
        std::vector<uint8_t> r(134);
        ZRGlobalGetStructC(low, r.data(), 134);
        ZRGlobalDeleteStructC(low);
        r[9] |= 3;
        FieldbusRequest q{};
        std::memcpy(&q, r.data(), sizeof q);
        if (r[19] == '~' && q.h.dest % 128 != 125) {
            // A controller's identification: code number at data byte 13, version at 32.
            g_peer.identified.push_back(q.h.dest);
            const std::string& id = g_peer.controllerType;
            std::memset(&r[19], 0, 115);
            r[19] = '~';
            std::memcpy(&r[19 + 13], id.data(), std::min<size_t>(8, id.size()));
            if (id.size() > 8) std::memcpy(&r[19 + 32], id.data() + 8, std::min<size_t>(5, id.size() - 8));
            const GlobalStructHandle h = ZRGlobalAddStructC(r.data(), 134);
            PostMsgLong(from, WM_SVC_DATA, me, SvcHalves(h, code));
            return 0;
        }
        if (code == 2002 && r[19] == 0x78) {
            g_peer.telegrams.push_back(r);
            const int items = r[20];
            std::vector<uint8_t> out = {0x78, static_cast<uint8_t>(items)};
            for (int k = 0; k < items; ++k) {
                out.insert(out.end(), r.begin() + 21 + 3 * k, r.begin() + 24 + 3 * k);
                const uint16_t v = k < 4 ? g_peer.modeWords[k] : 0;
                out.insert(out.end(), {249, static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v & 0xFF)});
            }
            std::memset(&r[19], 0, 115);
            std::memcpy(&r[19], out.data(), out.size());
            const GlobalStructHandle h = ZRGlobalAddStructC(r.data(), 134);
            PostMsgLong(from, WM_SVC_DATA, me, SvcHalves(h, code));
            return 0;
        }
        if (zrtest::GatewayReply(r.data(), r.size(), "4.00", g_peer.password)) {
            const GlobalStructHandle h = ZRGlobalAddStructC(r.data(), 134);
            PostMsgLong(from, WM_SVC_DATA, me, SvcHalves(h, code));
        }
        return 0;
    }
    case WM_SVC_REQUEST3: {
        std::vector<uint8_t> l(13341);
        ZRGlobalGetStructC(low, l.data(), static_cast<WORD>(l.size()));
        g_peer.lists.push_back(l);
        g_peer.client = from;
        const size_t k = g_peer.lists.size() - 1;
        const UINT answer = k < g_peer.listAnswers.size() ? g_peer.listAnswers[k] : FB_ACCEPTED;
        PostMsgLong(from, WM_SVC_ANSWER, me, SvcHalves(answer, code));
        return 0;
    }
    case WM_SVC_REQUEST4:
        ++g_peer.stops;
        if (g_peer.answerStops) PostMsgLong(from, WM_SVC_ANSWER, me, SvcHalves(FB_ACCEPTED, code));
        return 0;
    case WM_SVC_NOTIFY:
        if (code == 112) {
            g_peer.result.assign(39, 0);
            ZRGlobalGetStructC(low, g_peer.result.data(), 39);
            ZRGlobalDeleteStructC(low);
            ++g_peer.results;
        }
        return 0;
    case WM_SVC_END:
        ++g_peer.ends;
        // The dispatcher's end and the plant pictures' end both go back.
        PostMsgLong(from, WM_SVC_END, me, SvcHalves(0, code));
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class ZrcbProgram : public ZrcbDbTest {
protected:
    void SetUp() override {
        ZrcbDbTest::SetUp();
        g_peer = Peer{};
        zrcdtest::Received().clear();
        harness_ = zrtest::MakeHarnessWindow("ZrcbHarness", zrcdtest::HarnessProc);
        ASSERT_NE(harness_, nullptr);
        if (const char* c = std::getenv("ZRM_CONFIG_DIR")) oldConfig_ = c;
        setenv("ZRM_CONFIG_DIR", session().program_dir().c_str(), 1);
    }
    void TearDown() override {
        for (HWND w : {dispatcher_, standin_})
            if (w) PostMessage(w, WM_CLOSE, 0, 0);
        zrtest::EndPrograms(pids_);
        if (peer_) DestroyWindow(peer_);
        DestroyWindow(harness_);
        if (oldConfig_.empty())
            unsetenv("ZRM_CONFIG_DIR");
        else
            setenv("ZRM_CONFIG_DIR", oldConfig_.c_str(), 1);
        ZrcbDbTest::TearDown();
    }
    HWND Spawn(const std::string& exe, std::vector<std::string> args, const char* cls) {
        const pid_t pid = zrtest::SpawnProgram(exe, std::move(args));
        EXPECT_NE(pid, 0) << exe;
        if (pid) pids_.push_back(pid);
        HWND w = nullptr;
        for (int k = 0; pid && k < 1000 && !(w = FindWindow(cls, nullptr)); ++k) Sleep(10);
        return w;
    }
    // The system printer of this session, its jobs spooled; the PATH to restore afterwards.
    std::string SystemPrinter() {
        namespace fs = std::filesystem;
        const fs::path root = session().root();
        fs::create_directories(root / "bin");
        setenv("ZRM_SPOOL_DIR", (root / "spool").c_str(), 1);
        const std::string oldPath = std::getenv("PATH");
        setenv("PATH", ((root / "bin").string() + ":" + oldPath).c_str(), 1);
        std::ofstream(root / "bin" / "lpstat") << "#!/bin/sh\nexit 1\n";
        fs::permissions(root / "bin" / "lpstat", fs::perms::owner_all);
        std::ofstream(program_file("WIN.INI")) << "[windows]\r\ndevice=Office Laser,winspool,LPT1:\r\n"
                                                  "[Devices]\r\nOffice Laser=winspool,LPT1:\r\n";
        return oldPath;
    }
    // The stand-in and the dispatcher up to its running state; this process
    // plays the alarm receiver and the second line driver.
    void StartDispatcher(std::vector<std::string> standinArgs = {}) {
        log_ = program_file("ipdrv1.log");
        standinArgs.insert(standinArgs.begin(), {"--log", log_});
        standin_ = Spawn(std::string(ZRM_TEST_TESTS_DIR) + "/Ipdrv1_32", standinArgs, "Ipdrv1_32");
        ASSERT_NE(standin_, nullptr);
        dispatcher_ = Spawn(std::string(ZRM_TEST_BIN_DIR) + "/ZRCD32", {}, "ZRCD");
        ASSERT_NE(dispatcher_, nullptr);
        const unsigned me = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(harness_));
        TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, me, MAKELONG(0, SVC_FIELDBUS));
        ASSERT_TRUE(PumpUntil([] { return Got(WM_SVC_ANSWER, SVC_FIELDBUS); }));
        PostMsgLong(dispatcher_, WM_SVC_REQUEST3, me, SvcHalves(0, 108));
        ASSERT_TRUE(PumpUntil([] { return Got(WM_SVC_ANSWER, 108); }));
    }
    static bool Got(UINT msg, WORD code) {
        for (const MSG& m : zrcdtest::Received())
            if (m.message == msg && HIWORD(m.lParam) == code) return true;
        return false;
    }
    void StartPeer() {
        WNDCLASS wc{};
        wc.lpfnWndProc = PeerProc;
        wc.lpszClassName = "ZrcbPeer";
        RegisterClass(&wc);
        peer_ = CreateWindowEx(0, "ZrcbPeer", "peer", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(peer_, nullptr);
    }
    // The parameter triples of the 'x' readings the line driver got for a unit.
    std::set<std::tuple<int, int, int>> ReadTriples(unsigned unit) {
        std::set<std::tuple<int, int, int>> out;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("rx ", 0) != 0 || line.find(" unit=" + std::to_string(unit) + " ") == std::string::npos) continue;
            const size_t at = line.find(" data=");
            if (at == std::string::npos) continue;
            const std::string hex = line.substr(at + 6);
            auto byte = [&](size_t i) { return std::stoi(hex.substr(2 * i, 2), nullptr, 16); };
            if (hex.size() < 4 || byte(0) != 'x') continue;
            for (int k = 0; k < byte(1) && static_cast<size_t>(2 * (5 + 3 * k)) <= hex.size(); ++k)
                out.insert({byte(2 + 3 * k), byte(3 + 3 * k), byte(4 + 3 * k)});
        }
        return out;
    }
    // The data of the records the line driver got for a unit, as hex text.
    std::vector<std::string> SentTo(unsigned unit) {
        std::vector<std::string> out;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("rx ", 0) != 0 || line.find(" unit=" + std::to_string(unit) + " ") == std::string::npos) continue;
            const size_t at = line.find(" data=");
            if (at != std::string::npos) out.push_back(line.substr(at + 6));
        }
        return out;
    }
    // A description of 600 parameters in group 1, with every tenth a setting.
    static void SixHundred(const char* desId) {
        Description(Row(desId, 0, 9, 1, 1, 0, 0, "Alarm", "Alarms"));
        for (int i = 0; i < 600; ++i) {
            char name[24];
            std::snprintf(name, sizeof name, "Parameter %03d", i);
            Description(Row(desId, 1, static_cast<int16_t>(1 + i / 200), static_cast<int16_t>(i % 200), 1, 250,
                            i % 10 == 0 ? 1 : 0, name, "Thermostat"));
        }
        Description(Row(desId, 2, 5, 1, 1, 250, 1, "Service", "Service", 5));
        Description(Row(desId, 3, 5, 2, 1, 250, 1, "x", "Not Used"));
    }
    static int Received(int first, int count) {
        int n = 0;
        for (int i = first; i < first + count && i < g_View.rows; ++i) n += g_View.table[i].valueText[0] != 0;
        return n;
    }

    // Unit 012:002 "Cabinet 2" of a description, with this test's window as its dispatcher.
    // Cabinet 2 with its one setting "Offset" (-10 ... 10), and a user of level 1.
    static void OffsetSetting() {
        Unit("012:002", 32, "Cabinet 2", "DES-A");
        ZRCDES set = Row("DES-A", 1, 1, 5, 1, 249, 1, "Offset", "Thermostat");
        set.Min.iVal = -10;
        set.Max.iVal = 10;
        Description(set);
        User(1, {});
    }
    void CurrentUnit(const char* desId) {
        std::memset(&g_Unit, 0, sizeof g_Unit);
        Put(g_Unit.szSysAdr, "012:002");
        Put(g_Unit.szIdCode, "Cabinet 2");
        Put(g_Unit.szDesId, desId);
        Put(g_Unit.szZRCId, "08412345V1.02");
        g_Unit.iUSType = 32;
        g_Dispatcher = peer_;
        ForgetCheckedUnit();  // as at the program's start
    }
    // The functions dialog of the current unit, opening the groups of the given lines in turn.
    void OpenGroups(std::vector<int> lines) {
        zrm::driver::OnDialog groups(IDD_FUNCTIONS, [&](const OpenedDialog& d) {
            for (int line : lines) {
                zrm::driver::choose(GetDlgItem(d.dialog, IDC_LIST), line);
                zrm::driver::click(d.dialog, IDOK);
            }
            zrm::driver::click(d.dialog, IDCANCEL);
        });
        g_MainWindow = CreateWindowEx(0, "ZrcbPeer", "main", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                                      nullptr, nullptr);
        DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_FUNCTIONS), g_MainWindow, ZRCB001CmdZRCCtrlProc, 0);
        DestroyWindow(g_MainWindow);
        g_MainWindow = nullptr;
    }
    // The dispatcher delivers a value to a view: a text, or a number when `digital`.
    GlobalStructHandle Deliver(HWND to, int bt, int bn, int pn, const char* text, bool digital = false,
                               int16_t number = 0) {
        ParameterValueRecord v{};
        v.blockType = static_cast<uint16_t>(bt);
        v.blockNo = static_cast<uint16_t>(bn);
        v.parNo = static_cast<uint16_t>(pn);
        v.digital = digital ? 1 : 2;
        if (digital)
            v.value.number = number;
        else
            std::snprintf(v.value.text, sizeof v.value.text, "%.11s", text);
        const GlobalStructHandle h = ZRGlobalAddStructC(&v, sizeof v);
        PostMsgLong(to, WM_SVC_DATA, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(peer_)), SvcHalves(h, 101));
        return h;
    }
    // Types `typed_` into every area-password prompt, once, then gives up.
    std::unique_ptr<zrm::driver::OnDialog> TypePasswords() {
        return std::make_unique<zrm::driver::OnDialog>(1110, [this](const OpenedDialog& d) {
            for (int round = 0; round < 2; ++round) {
                auto shown = [&] { return IsWindowVisible(GetDlgItem(d.dialog, 100)) || !IsWindowVisible(d.dialog); };
                if (!PumpUntil(shown, 5000) || !IsWindowVisible(d.dialog)) return;
                ++prompts_;
                if (round == 0) {
                    zrm::driver::set_field(d.dialog, 100, typed_);
                    zrm::driver::click(d.dialog, IDOK);
                } else {
                    zrm::driver::click(d.dialog, IDCANCEL);
                }
            }
        });
    }
    std::string typed_ = "GATE01";
    int prompts_ = 0;

    HWND harness_ = nullptr, peer_ = nullptr, dispatcher_ = nullptr, standin_ = nullptr;
    std::vector<pid_t> pids_;
    std::string log_, oldConfig_;
};

}  // namespace zrcbtest
