// The line driver as a program of its own; the test process plays the
// field-bus dispatcher.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CommTrace.h"
#include "FieldbusRequest.h"
#include "FrameQueue.h"
#include "GatewayHelpers.h"
#include "GlobalStruct.h"
#include "ServerModes.h"
#include "ServiceMessage.h"
#include "zrtest/program_harness.h"
#include "zrtest/session_fixture.h"
#include "zrtest/spawn.h"

namespace ipdrv2test {

using namespace ipdrv2;

inline std::vector<MSG> g_got;

inline bool g_answerAlarmFind = false;  // the harness plays the alarm receiver too
inline bool g_answerTraceFind = false;  // and the communication trace window
inline bool g_traceFound = false;

struct TraceRecord {
    ULONG_PTR code;
    CommTraceRecord r;
};
inline std::vector<TraceRecord> g_trace;

inline LRESULT CALLBACK HarnessProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (g_answerAlarmFind && msg == WM_SVC_FIND && HIWORD(lParam) == SVC_ALARMRECV)
        PostMsgLong(reinterpret_cast<HWND>(wParam), WM_SVC_ANSWER,
                    static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hwnd)), SvcHalves(1, SVC_ALARMRECV));
    if (g_answerTraceFind && msg == WM_SVC_FIND && HIWORD(lParam) == SVC_COMMTRACE) {
        PostMsgLong(reinterpret_cast<HWND>(wParam), WM_SVC_ANSWER,
                    static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hwnd)), SvcHalves(0, SVC_COMMTRACE));
        g_traceFound = true;
    }
    if (msg == WM_COPYDATA) {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!cds || cds->cbData != sizeof(CommTraceRecord)) return FALSE;
        TraceRecord t{cds->dwData, {}};
        std::memcpy(&t.r, cds->lpData, sizeof t.r);
        g_trace.push_back(t);
        return TRUE;
    }
    if (msg >= WM_SVC_REQUEST && msg <= WM_SVC_FIND2) {
        g_got.push_back(MSG{hwnd, msg, wParam, lParam, GetTickCount(), {}});
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class LineDriver : public zrtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        ASSERT_EQ(zrtest::StartStructureServer(), 0);
        me_ = zrtest::MakeHarnessWindow("Ipdrv2Harness", HarnessProc);
        ASSERT_NE(me_, nullptr);
        g_got.clear();
        g_answerAlarmFind = false;
        g_answerTraceFind = false;
        g_traceFound = false;
        g_trace.clear();
    }

    void TearDown() override {
        if (driver_) PostMessage(driver_, WM_CLOSE, 0, 0);
        if (gateway_) kill(gateway_, SIGTERM);
        zrtest::EndPrograms(pids_);
        DestroyWindow(me_);
        ZRServerUnInitC();
        SessionTest::TearDown();
    }

    unsigned me() const { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(me_)); }

    pid_t Spawn(const std::string& exe, std::vector<std::string> args) {
        pid_t pid = zrtest::SpawnProgram(exe, std::move(args));
        EXPECT_NE(pid, 0) << exe;
        if (pid) pids_.push_back(pid);
        return pid;
    }

    bool PumpUntil(const std::function<bool()>& done, DWORD ms) { return zrtest::PumpUntil(done, ms); }

    const MSG* Find(UINT msg, WORD high) {
        for (const auto& m : g_got)
            if (m.message == msg && HIWORD(m.lParam) == high) return &m;
        return nullptr;
    }

    std::string GatewayLog() { return ipdrv2test::GatewayLog(session().program_dir()); }
    int Count(const std::string& text, const std::string& what) { return ipdrv2test::Count(text, what); }

    // Starts the gateway with its faults and the driver, and does the hand-shake.
    void Start(std::vector<std::string> faults = {}) {
        const std::string dir = session().program_dir();
        unsigned port = ipdrv2test::StartGateway(dir, faults, &gateway_);
        if (gateway_) pids_.push_back(gateway_);
        ASSERT_NE(port, 0u);
        listenPort_ = ipdrv2test::WriteLineConfig(dir, port);
        Launch();
    }

    // Starts the driver on the MLNK.INI written and does the hand-shake.
    void Launch() {
        const pid_t pid = Spawn(std::string(ZRM_TEST_BIN_DIR) + "/Ipdrv2_32", {});
        // the windows of this driver, not of one still ending from before
        auto ours = [&](const char* cls) {
            HWND w = FindWindow(cls, nullptr);
            DWORD owner = 0;
            if (w) GetWindowThreadProcessId(w, &owner);
            return w && static_cast<pid_t>(owner) == pid ? w : nullptr;
        };
        for (int k = 0; k < 1000 && !(brenlow_ = ours("Brenlow")); ++k) Sleep(10);
        ASSERT_NE(brenlow_, nullptr);
        driver_ = ours("Ipdrv2");
        // The find of the first-generation driver (low word 0) is not answered.
        PostMsgLong(brenlow_, WM_SVC_FIND, me(), SvcHalves(0, SVC_LINEDRIVER));
        PostMsgLong(brenlow_, WM_SVC_FIND, me(), SvcHalves(1, SVC_LINEDRIVER));
        ASSERT_TRUE(PumpUntil([&] { return Find(WM_SVC_ANSWER, SVC_LINEDRIVER) != nullptr; }, 20000))
            << "the driver did not answer its find";
        EXPECT_EQ(1, LOWORD(Find(WM_SVC_ANSWER, SVC_LINEDRIVER)->lParam));
        // The trace window answers its find before the lines start.
        if (g_answerTraceFind) {
            ASSERT_TRUE(PumpUntil([] { return g_traceFound; }, 20000)) << "the driver did not look for the trace window";
        }
        PostMsgLong(brenlow_, WM_SVC_ANSWER, me(), SvcHalves(1, SVC_LINEDRIVER));
        ASSERT_TRUE(PumpUntil([&] { return Find(WM_SVC_REQUEST3, SVC_LINEDRIVER) != nullptr; }, 5000));
        PostMsgLong(brenlow_, WM_SVC_ANSWER, me(), SvcHalves(1, SVC_LINEDRIVER));
        g_got.clear();
    }

    // A request record of the dispatcher for a unit.
    GlobalStructHandle Post(uint32_t unit, uint8_t function, uint8_t seq, uint8_t tag, uint32_t length = 6) {
        std::vector<uint8_t> r(kFieldbusGen2Size);
        r[0] = FB_KIND_TO_UNIT;
        r[1] = 0x20 | 2;
        r[2] = 255;
        r[8] = 35;
        r[9] = FB_TYPE_REQUEST;
        r[10] = seq;
        std::memcpy(r.data() + 11, &length, 4);
        std::memcpy(r.data() + 19, &unit, 4);
        r[23] = 0x21;
        r[24] = 0x10, r[25] = 0x01, r[26] = 0x20, r[27] = 0x02;
        r[31] = tag;
        r[32] = function;
        for (uint32_t i = 0; i < length && 33 + i < kFieldbusGen2Size; ++i) r[33 + i] = static_cast<uint8_t>(0x10 + i);
        GlobalStructHandle h = ZRGlobalAddStructC(r.data(), static_cast<WORD>(r.size()));
        PostMsgLong(brenlow_, WM_SVC_DATA, me(), SvcHalves(h, FB_RECORD_GEN2));
        return h;
    }

    // The answers delivered so far, each read and then acknowledged.
    const std::vector<std::vector<uint8_t>>& Answers() {
        for (auto& m : g_got)
            if (m.message == WM_SVC_DATA && HIWORD(m.lParam) == FB_RECORD_GEN2 && m.pt.x == 0) {
                m.pt.x = 1;
                std::vector<uint8_t> r(kFieldbusGen2Size);
                EXPECT_EQ(0, ZRGlobalGetStructC(LOWORD(m.lParam), r.data(), static_cast<WORD>(r.size())));
                answers_.push_back(r);
                PostMsgLong(brenlow_, WM_SVC_ANSWER, me(), SvcHalves(LOWORD(m.lParam), FB_RECORD_GEN2));
            }
        return answers_;
    }
    size_t CountAnswers() { return Answers().size(); }
    // The records that came from a gateway (not the driver's status replies).
    std::vector<std::vector<uint8_t>> Replies() {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& r : Answers())
            if (!(r[32] == 2 && r[33] == 254)) out.push_back(r);
        return out;
    }
    size_t CountReplies() { return Replies().size(); }
    // The connect request that makes a call to the unit: a line takes the
    // unit's other requests only on a call.
    GlobalStructHandle Connect(uint32_t unit, uint8_t tag = 99) { return Post(unit, 1, 99, tag); }

    // The trace records of a channel and code, and their texts.
    std::vector<CommTraceRecord> Traced(uint8_t channel, ULONG_PTR code) {
        std::vector<CommTraceRecord> out;
        for (const auto& t : g_trace)
            if (t.code == code && t.r.byChannel == channel) out.push_back(t.r);
        return out;
    }
    std::vector<std::string> TracedTexts(uint8_t channel) {
        std::vector<std::string> out;
        for (const auto& r : Traced(channel, CD_COMMSPY_LINE)) out.push_back(r.szText);
        return out;
    }

    std::vector<std::vector<uint8_t>> answers_;
    HWND me_ = nullptr, brenlow_ = nullptr, driver_ = nullptr;
    std::vector<pid_t> pids_;
    pid_t gateway_ = 0;
    unsigned listenPort_ = 0;  // of the driver's TCP line
};

}  // namespace ipdrv2test
