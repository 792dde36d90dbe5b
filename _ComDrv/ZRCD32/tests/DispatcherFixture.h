// The dispatcher as a program of its own beside the first-generation
// line-driver stand-in, in a session of its own with a database of its own.
// The test process plays the alarm receiver and the second line driver.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "FieldbusRequest.h"
#include "GlobalStruct.h"
#include "ServerModes.h"
#include "ServiceMessage.h"
#include "zrplatform/automation.h"
#include "zrtest/db_fixture.h"
#include "zrtest/peer_log.h"
#include "zrtest/program_harness.h"
#include "zrtest/spawn.h"

namespace zrcdtest {

inline std::vector<MSG>& Received() {
    static std::vector<MSG> m;
    return m;
}

inline LRESULT CALLBACK HarnessProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SVC_FIND) {
        // The second-generation line driver answers its search and registers.
        if (HIWORD(lParam) == SVC_LINEDRIVER && LOWORD(lParam) == 1) {
            const unsigned me = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hwnd));
            PostMsgLong(reinterpret_cast<HWND>(wParam), WM_SVC_ANSWER, me, SvcHalves(1, SVC_LINEDRIVER));
            PostMsgLong(reinterpret_cast<HWND>(wParam), WM_SVC_REQUEST3, me, SvcHalves(1, SVC_LINEDRIVER));
        }
        return 0;
    }
    if (msg >= WM_SVC_REQUEST && msg <= WM_SVC_FIND2) {
        Received().push_back(MSG{hwnd, msg, wParam, lParam, GetTickCount(), {}});
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// One line of the stand-in's log, split into its key=value fields.
struct LogLine {
    std::string what;
    std::vector<std::pair<std::string, std::string>> fields;
    std::string get(const std::string& k) const {
        for (const auto& f : fields)
            if (f.first == k) return f.second;
        return {};
    }
    long num(const std::string& k) const { return std::atol(get(k).c_str()); }
};

class DispatcherTest : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        ASSERT_EQ(zrtest::StartStructureServer(), 0);
        me_ = zrtest::MakeHarnessWindow("ZrcdHarness", HarnessProc);
        ASSERT_NE(me_, nullptr);
        Received().clear();
        log_ = program_file("ipdrv1.log");
        // WIN.INI of this session lies in its program folder.
        if (const char* c = std::getenv("ZRM_CONFIG_DIR")) oldConfig_ = c, hadConfig_ = true;
        setenv("ZRM_CONFIG_DIR", session().program_dir().c_str(), 1);
    }
    void TearDown() override {
        for (HWND w : {dispatcher_, standin_})
            if (w) PostMessage(w, WM_CLOSE, 0, 0);
        zrtest::EndPrograms(pids_);
        DestroyWindow(me_);
        ZRServerUnInitC();
        if (hadConfig_)
            setenv("ZRM_CONFIG_DIR", oldConfig_.c_str(), 1);
        else
            unsetenv("ZRM_CONFIG_DIR");
        SchemaTest::TearDown();
    }

    void WriteIni(const std::string& file, const std::string& text) {
        std::ofstream(program_file(file)) << text;
    }

    pid_t Spawn(const std::string& exe, std::vector<std::string> args) {
        const pid_t pid = zrtest::SpawnProgram(exe, std::move(args));
        EXPECT_NE(pid, 0) << exe;
        pids_.push_back(pid);
        return pid;
    }

    HWND WaitWindow(const char* cls) {
        HWND w = nullptr;
        for (int k = 0; k < 1000 && !(w = FindWindow(cls, nullptr)); ++k) Sleep(10);
        return w;
    }

    // Starts the stand-in and the dispatcher; with `handshake` the test then
    // finds the dispatcher as the alarm receiver and announces itself ready.
    void Start(std::vector<std::string> standinArgs = {}, bool handshake = true) {
        standinArgs.insert(standinArgs.begin(), {"--log", log_});
        Spawn(std::string(ZRM_TEST_TESTS_DIR) + "/Ipdrv1_32", standinArgs);
        standin_ = WaitWindow("Ipdrv1_32");
        ASSERT_NE(standin_, nullptr);
        Spawn(std::string(ZRM_TEST_BIN_DIR) + "/ZRCD32", {});
        dispatcher_ = WaitWindow("ZRCD");
        ASSERT_NE(dispatcher_, nullptr);
        if (!handshake) return;
        TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, me(), MAKELONG(0, SVC_FIELDBUS));
        ASSERT_TRUE(PumpUntil([&] { return Find(WM_SVC_ANSWER, SVC_FIELDBUS) != nullptr; }, 20000));
        EXPECT_EQ(LOWORD(Find(WM_SVC_ANSWER, SVC_FIELDBUS)->lParam), FB_ACCEPTED);
        PostMsgLong(dispatcher_, WM_SVC_REQUEST3, me(), SvcHalves(0, 108));
        ASSERT_TRUE(PumpUntil([&] { return Find(WM_SVC_ANSWER, 108) != nullptr; }, 5000));
        Received().clear();
    }

    bool PumpUntil(const std::function<bool()>& done, DWORD ms) { return zrtest::PumpUntil(done, ms); }
    void Pump(DWORD ms) {
        PumpUntil([] { return false; }, ms);
    }

    const MSG* Find(UINT msg, WORD code) const {
        for (const MSG& m : Received())
            if (m.message == msg && HIWORD(m.lParam) == code) return &m;
        return nullptr;
    }
    std::vector<MSG> All(UINT msg, WORD code) const {
        std::vector<MSG> out;
        for (const MSG& m : Received())
            if (m.message == msg && HIWORD(m.lParam) == code) out.push_back(m);
        return out;
    }

    // The stand-in's log lines that begin with `what`.
    std::vector<LogLine> Log(const std::string& what) const { return LogOf(log_, what); }

    static std::vector<LogLine> LogOf(const std::string& file, const std::string& what) {
        std::vector<LogLine> out;
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream s(line);
            LogLine l;
            s >> l.what;
            if (l.what != what) continue;
            std::string f;
            while (s >> f) {
                const size_t eq = f.find('=');
                if (eq != std::string::npos) l.fields.emplace_back(f.substr(0, eq), f.substr(eq + 1));
            }
            out.push_back(l);
        }
        return out;
    }

    // Starts the alarm-receiver stand-in, which finds the dispatcher and
    // registers as its alarm receiver (after Start without the hand-shake).
    void StartReceiver() {
        // Each receiver started has a log of its own.
        receiverLog_ = program_file("alrecv" + std::to_string(++receivers_) + ".log");
        Spawn(std::string(ZRM_TEST_TESTS_DIR) + "/alrecv_peer", {"--log", receiverLog_});
        ASSERT_TRUE(PumpUntil([&] { return !ReceiverLog("registered").empty(); }, 20000))
            << "the receiver did not register; its log:\n" << zrtest::ReadPeerLog(receiverLog_);
    }

    // The receiver's log lines that begin with `what`.
    std::vector<LogLine> ReceiverLog(const std::string& what) const { return LogOf(receiverLog_, what); }

    // The records the receiver was handed ("alarm" or "event"), as bytes.
    std::vector<std::vector<uint8_t>> ReceiverRecords(const std::string& what) const {
        std::vector<std::vector<uint8_t>> out;
        for (const LogLine& l : ReceiverLog(what)) out.push_back(Bytes(l.get("hex")));
        return out;
    }

    static std::vector<uint8_t> Bytes(const std::string& hex) {
        std::vector<uint8_t> b;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            b.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        return b;
    }

    // Stores a record and posts it to the dispatcher.
    GlobalStructHandle Post(UINT msg, WORD code, const void* record, size_t size) {
        GlobalStructHandle h = ZRGlobalAddStructC(record, static_cast<WORD>(size));
        EXPECT_NE(h, 0);
        PostMsgLong(dispatcher_, msg, me(), SvcHalves(h, code));
        return h;
    }

    // Has the stand-in deliver a record as if a unit had sent it.
    void Inject(const void* record, size_t size) {
        COPYDATASTRUCT cd{1, static_cast<DWORD>(size), const_cast<void*>(record)};
        SendMessage(standin_, WM_COPYDATA, reinterpret_cast<WPARAM>(me_), reinterpret_cast<LPARAM>(&cd));
    }

    // A first-generation read request of the kind a client stores.
    static FieldbusRequest Gen1Request(uint16_t unit, uint32_t length = 10, uint8_t command = 33) {
        FieldbusRequest r{};
        r.h.flags = 0x21;
        r.h.marker = 255;
        r.h.dest = unit;
        r.h.command = command;
        r.h.typeSub = FB_TYPE_REQUEST;
        r.h.length = length;
        return r;
    }

    // Runs client programs and returns their summary lines.
    std::vector<std::string> RunClients(const std::vector<std::vector<std::string>>& argsPerClient) {
        std::vector<pid_t> pids;
        std::vector<std::string> outs;
        for (size_t i = 0; i < argsPerClient.size(); ++i) {
            outs.push_back(program_file("client" + std::to_string(i) + ".out"));
            auto args = argsPerClient[i];
            args.insert(args.end(), {"--out", outs.back()});
            pids.push_back(Spawn(std::string(ZRM_TEST_TESTS_DIR) + "/fieldbus_client", args));
        }
        for (pid_t p : pids) {
            int st = 0;
            // Keep serving our window (the dispatcher's broadcasts reach it too).
            if (!PumpUntil([&] { return waitpid(p, &st, WNOHANG) == p; }, 120000)) {
                ADD_FAILURE() << "fieldbus client " << p << " did not end within 120 s";
                kill(p, SIGKILL);
                waitpid(p, &st, 0);
                continue;
            }
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "client exit " << st;
        }
        std::vector<std::string> lines;
        for (const auto& o : outs) {
            std::ifstream in(o);
            std::string line;
            std::getline(in, line);
            lines.push_back(line);
        }
        return lines;
    }

    unsigned me() const { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(me_)); }

    HWND me_ = nullptr, dispatcher_ = nullptr, standin_ = nullptr;
    std::vector<pid_t> pids_;
    std::string log_, receiverLog_, oldConfig_;
    int receivers_ = 0;
    bool hadConfig_ = false;
};

// "sent S ok A wrong W failed F refused R ms T" as numbers by name.
inline long SummaryValue(const std::string& line, const std::string& name) {
    std::istringstream s(line);
    std::string k;
    long v;
    while (s >> k >> v)
        if (k == name) return v;
    return -1;
}

}  // namespace zrcdtest
