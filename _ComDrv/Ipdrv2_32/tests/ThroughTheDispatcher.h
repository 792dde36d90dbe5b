// The fixture of the tests that run client requests of the second
// generation through the real field-bus dispatcher ZRCD32, the line driver
// and its lines to the gateway stand-in; the test process plays the client
// and the alarm receiver.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FieldbusRequest.h"
#include "GatewayHelpers.h"
#include "GlobalStruct.h"
#include "ServiceMessage.h"
#include "zrtest/db_fixture.h"
#include "zrtest/program_harness.h"
#include "zrtest/spawn.h"
#include "zrtest/zr2_answers.h"

namespace {

std::vector<MSG> g_got;

LRESULT CALLBACK ClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SVC_FIND && HIWORD(lParam) == SVC_ALARMRECV) {
        // the alarm receiver answers the line driver's find
        PostMsgLong(reinterpret_cast<HWND>(wParam), WM_SVC_ANSWER,
                    static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hwnd)), SvcHalves(1, SVC_ALARMRECV));
        return 0;
    }
    if (msg >= WM_SVC_REQUEST && msg <= WM_SVC_FIND2) {
        g_got.push_back(MSG{hwnd, msg, wParam, lParam, GetTickCount(), {}});
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class ThroughTheDispatcher : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        ASSERT_EQ(zrtest::StartStructureServer(), 0);
        me_ = zrtest::MakeHarnessWindow("Ipdrv2Client", ClientProc);
        ASSERT_NE(me_, nullptr);
        g_got.clear();
        if (const char* c = std::getenv("ZRM_CONFIG_DIR")) oldConfig_ = c, hadConfig_ = true;
        setenv("ZRM_CONFIG_DIR", session().program_dir().c_str(), 1);
    }
    void TearDown() override {
        for (const char* cls : {"ZRCD", "Ipdrv2", "Ipdrv1_32"})
            if (HWND w = FindWindow(cls, nullptr)) PostMessage(w, WM_CLOSE, 0, 0);
        if (gateway_) kill(gateway_, SIGTERM);
        zrtest::EndPrograms(pids_);
        DestroyWindow(me_);
        ZRServerUnInitC();
        if (hadConfig_)
            setenv("ZRM_CONFIG_DIR", oldConfig_.c_str(), 1);
        else
            unsetenv("ZRM_CONFIG_DIR");
        SchemaTest::TearDown();
    }
    unsigned me() const { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(me_)); }
    pid_t Spawn(const std::string& exe, std::vector<std::string> args) {
        pid_t p = zrtest::SpawnProgram(exe, std::move(args));
        EXPECT_NE(p, 0) << exe;
        if (p) pids_.push_back(p);
        return p;
    }
    std::string GatewayLog() { return ipdrv2test::GatewayLog(session().program_dir()); }

    void Start(std::vector<std::string> faults = {}, const std::string& tesk = "",
               const std::vector<std::string>& extra = {}) {
        const std::string dir = session().program_dir();
        unsigned port = ipdrv2test::StartGateway(dir, faults, &gateway_, "", extra);
        if (gateway_) pids_.push_back(gateway_);
        ASSERT_NE(port, 0u);
        listenPort_ = ipdrv2test::WriteLineConfig(dir, port, mlnkExtra_);
        Launch(tesk);
    }

    // The modem line instead of the TCP line: the modem stand-in dials into
    // a gateway speaking CRC frames.
    void StartModemLine(const std::vector<std::string>& modemArgs = {}, const std::string& tesk = "",
                        unsigned connectTimeout = 5, std::vector<std::string> gatewayArgs = {}) {
        const std::string dir = session().program_dir();
        gatewayArgs.push_back("--serial");
        unsigned port = ipdrv2test::StartGateway(dir, {}, &gateway_, "", gatewayArgs);
        if (gateway_) pids_.push_back(gateway_);
        ASSERT_NE(port, 0u);
        pid_t modem = 0;
        std::string pty = ipdrv2test::StartModem(dir, port, port, modemArgs, &modem);
        if (modem) pids_.push_back(modem);
        ASSERT_FALSE(pty.empty());
        ipdrv2test::WriteModemConfig(dir, pty, "", "", connectTimeout, modemLifetime_);
        Launch(tesk);
    }

    void Launch(const std::string& tesk) {
        std::ofstream(program_file("TESK.INI")) << "[ZRCDrv]\nMLNKInterface=1\n" << tesk;
        Spawn(std::string(ZRM_TEST_TESTS_DIR) + "/Ipdrv1_32", {"--log", "/dev/null"});
        Spawn(std::string(ZRM_TEST_BIN_DIR) + "/Ipdrv2_32", {});
        HWND w = nullptr;
        for (int k = 0; k < 1000 && !(w = FindWindow("Brenlow", nullptr)); ++k) Sleep(10);
        ASSERT_NE(w, nullptr);
        Spawn(std::string(ZRM_TEST_BIN_DIR) + "/ZRCD32", {});
        for (int k = 0; k < 1000 && !(zrcd_ = FindWindow("ZRCD", nullptr)); ++k) Sleep(10);
        ASSERT_NE(zrcd_, nullptr);
        TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, me(), MAKELONG(0, SVC_FIELDBUS));
        // The dispatcher answers once its hand-shake with the line drivers is
        // done: on a loaded machine that takes a while.
        ASSERT_TRUE(zrtest::PumpUntil([&] { return Find(WM_SVC_ANSWER, SVC_FIELDBUS) != nullptr; }, 60000))
            << "the dispatcher answers its search";
        PostMsgLong(zrcd_, WM_SVC_REQUEST3, me(), SvcHalves(0, 108));
        ASSERT_TRUE(zrtest::PumpUntil([&] { return Find(WM_SVC_ANSWER, 108) != nullptr; }, 5000));
        g_got.clear();
    }

    const MSG* Find(UINT msg, WORD high) {
        for (const auto& m : g_got)
            if (m.message == msg && HIWORD(m.lParam) == high) return &m;
        return nullptr;
    }

    // A second-generation request of a client: function 2 (or another) to a
    // unit, from the test's window or another client's; its data bytes
    // behind the status are 0xA1 0xA2 0xA3 unless given.
    GlobalStructHandle Request(uint32_t unit, uint8_t tag, uint8_t function = 2, HWND client = nullptr,
                               uint8_t mark = 0xA2) {
        std::vector<uint8_t> r(kFieldbusGen2Size);
        r[0] = FB_KIND_TO_UNIT;
        r[1] = 0x20 | 2;  // routed by the line driver's router, priority 2
        r[8] = '#';
        r[9] = FB_TYPE_REQUEST;
        uint32_t length = 4;
        std::memcpy(r.data() + 11, &length, 4);
        std::memcpy(r.data() + 19, &unit, 4);
        r[23] = 0x21;
        r[24] = 1, r[26] = 2;
        r[31] = tag;
        r[32] = function;
        r[33] = 9;  // the gateway answers status 0
        r[34] = 0xA1, r[35] = mark, r[36] = 0xA3;
        GlobalStructHandle h = ZRGlobalAddStructC(r.data(), static_cast<WORD>(r.size()));
        const unsigned from = client ? static_cast<unsigned>(reinterpret_cast<UINT_PTR>(client)) : me();
        PostMsgLong(zrcd_, WM_SVC_REQUEST2, from, SvcHalves(h, 2500));
        return h;
    }

    HWND me_ = nullptr, zrcd_ = nullptr;
    std::vector<pid_t> pids_;
    pid_t gateway_ = 0;
    unsigned listenPort_ = 0;
    std::string mlnkExtra_;  // more of the TCP line's section of MLNK.INI
    unsigned modemLifetime_ = 2;  // idle seconds of the modem line's calls
    std::string oldConfig_;
    bool hadConfig_ = false;
};

using ipdrv2test::Count;

// What a client got for one request: the answer record (WM_SVC_DATA), a
// failure (WM_SVC_ANSWER), or nothing yet.
struct Outcome {
    bool done = false, data = false;
    std::vector<uint8_t> record;
};

Outcome OutcomeOf(HWND client, GlobalStructHandle h, WORD code) {
    Outcome o;
    for (const auto& m : g_got) {
        if (m.hwnd != client || HIWORD(m.lParam) != code || LOWORD(m.lParam) != h) continue;
        if (m.message != WM_SVC_DATA && m.message != WM_SVC_ANSWER) continue;
        o.done = true;
        o.data = m.message == WM_SVC_DATA;
        if (o.data) {
            o.record.assign(kFieldbusGen2Size, 0);
            if (ZRGlobalGetStructC(h, o.record.data(), static_cast<WORD>(o.record.size())) != 0) o.record.clear();
        }
        return o;
    }
    return o;
}

// The alarm records the dispatcher handed to the test as the alarm receiver.
inline std::vector<AlarmRecord> AlarmsReceived() {
    std::vector<AlarmRecord> out;
    for (const auto& m : g_got)
        if (m.message == WM_SVC_DATA && HIWORD(m.lParam) == ALARM_CODE_RECORD) {
            AlarmRecord a{};
            if (ZRGlobalGetStructC(LOWORD(m.lParam), &a, sizeof a) == 0) out.push_back(a);
        }
    return out;
}

}  // namespace
