// The log page window on the road to a real unit: the field-bus dispatcher,
// the line driver and its TCP line to the gateway stand-in, which serves the
// unit's log and answers slower than the window waits. A page request the
// window gave up on and the page asked for after it: the rows stored in the
// database are the ones of the page asked for.
#include <signal.h>

#include <algorithm>

#include "../../_ComDrv/Ipdrv2_32/tests/GatewayHelpers.h"
#include "CollectorDbTest.h"

namespace {

using namespace collectortest;

constexpr uint32_t kUnit = 300;  // behind the gateway on the TCP line
const std::string kSplit = "ZR2LOG_" + std::to_string(kUnit);
constexpr int32_t kInterval = 60;

// The log-on that makes the call, from a window of the test's own: it keeps
// what the dispatcher answers it.
std::vector<LPARAM> g_logOn;
bool g_found = false, g_ready = false;
LRESULT CALLBACK LogOnProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SVC_ANSWER && HIWORD(lParam) == SVC_FIELDBUS) g_found = true;
    if (msg == WM_SVC_ANSWER && HIWORD(lParam) == 108) g_ready = true;
    if ((msg == WM_SVC_DATA || msg == WM_SVC_ANSWER) && HIWORD(lParam) == 103) {
        g_logOn.push_back(msg == WM_SVC_DATA ? lParam : 0);
        return 0;
    }
    return DefWindowProc(h, msg, wParam, lParam);
}

class PagesThroughTheLine : public CollectorDbTest {
protected:
    void SetUp() override {
        CollectorDbTest::SetUp();
        if (const char* c = std::getenv("ZRM_CONFIG_DIR")) oldConfig_ = c, hadConfig_ = true;
        setenv("ZRM_CONFIG_DIR", session().program_dir().c_str(), 1);
        g_now = Local(2026, 6, 10, 10, 0);
        now_ = LocalWallSeconds(g_now);
    }
    void TearDown() override {
        for (const char* cls : {"ZRCD", "Ipdrv2", "Ipdrv1_32"})
            if (HWND w = FindWindow(cls, nullptr)) PostMessage(w, WM_CLOSE, 0, 0);
        if (gateway_) kill(gateway_, SIGTERM);
        zrtest::EndPrograms(pids_);
        if (me_) DestroyWindow(me_);
        if (retrieval_) retrieval_->DestroyWindow();
        if (store_) store_->DestroyWindow();
        retrieval_.reset();
        store_.reset();
        c_.reset();
        if (hadConfig_)
            setenv("ZRM_CONFIG_DIR", oldConfig_.c_str(), 1);
        else
            unsetenv("ZRM_CONFIG_DIR");
        CollectorDbTest::TearDown();
    }
    void Spawn(const std::string& exe, std::vector<std::string> args = {}) {
        const pid_t p = zrtest::SpawnProgram(exe, std::move(args));
        ASSERT_NE(p, 0) << exe;
        pids_.push_back(p);
    }
    std::string GatewayLog() { return ipdrv2test::GatewayLog(session().program_dir()); }

    // The gateway with the unit's log, the line driver and the dispatcher;
    // then the collector's job, page and store windows of one group, whose
    // job finds the dispatcher.
    // A page request waits TORLINKTimeOut's time / 3 for its answer and
    // goes out MessageRetry times.
    void StartRoad(const std::vector<std::string>& gatewayArgs, int torlinkTimeOut = 1, int messageRetry = 1) {
        const std::string dir = session().program_dir();
        const unsigned port = ipdrv2test::StartGateway(dir, {}, &gateway_, "", gatewayArgs);
        if (gateway_) pids_.push_back(gateway_);
        ASSERT_NE(port, 0u);
        ipdrv2test::WriteLineConfig(dir, port, mlnkExtra_);
        // The programs run with the suite's own server mode.
        WritePrivateProfileString("Systeminfo", "ZRServerMode", nullptr, TeskIniFile());
        Ini("ZRCDrv", "MLNKInterface", 1);
        Ini("Setup", "TORLINKTimeOut", torlinkTimeOut);
        Ini("Setup", "MessageRetry", messageRetry);
        Spawn(std::string(ZRM_TEST_TESTS_DIR) + "/Ipdrv1_32", {"--log", "/dev/null"});
        Spawn(std::string(ZRM_TEST_BIN_DIR) + "/Ipdrv2_32");
        ASSERT_TRUE(zrtest::PumpUntil([] { return FindWindow("Brenlow", nullptr) != nullptr; }, 10000))
            << "the line driver's window";
        Spawn(std::string(ZRM_TEST_BIN_DIR) + "/ZRCD32");
        HWND zrcd = nullptr;
        ASSERT_TRUE(zrtest::PumpUntil([&] { return (zrcd = FindWindow("ZRCD", nullptr)) != nullptr; }, 10000))
            << "the dispatcher's window";
        // Found, and told that the alarm receiver is there.
        me_ = zrtest::MakeHarnessWindow("CollectorTestLogOn", LogOnProc);
        g_found = g_ready = false;
        TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, reinterpret_cast<WPARAM>(me_), MAKELONG(0, SVC_FIELDBUS));
        ASSERT_TRUE(zrtest::PumpUntil([] { return g_found; }, 20000)) << "the dispatcher answers its search";
        PostMsgLong(zrcd, WM_SVC_REQUEST3, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(me_)), SvcHalves(0, 108));
        ASSERT_TRUE(zrtest::PumpUntil([] { return g_ready; }, 10000)) << "the dispatcher is ready";

        c_ = std::make_unique<Collector>(kFamilySM);
        auto make = [](CWnd& w) {
            return w.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr);
        };
        retrieval_ = std::make_unique<ZR2LogRetrieve>(c_->job.get());
        store_ = std::make_unique<DBZR2LogBackup>(c_->job.get());
        ASSERT_TRUE(make(*retrieval_));
        ASSERT_TRUE(make(*store_));
        group_.job = c_->job.get();
        group_.schedule = c_->schedule.get();
        group_.retrieval = retrieval_.get();
        group_.store = store_.get();
        WireCollectorGroup(group_);
        ASSERT_TRUE(zrtest::PumpUntil([&] {
            c_->job->SearchServices();
            Pump();
            return c_->job->Dispatcher() == zrcd;
        }, 10000)) << "the job finds the dispatcher";

        // The unit's log group 2 with points 1 and 2 (channels 11 and 12).
        AddUnit(kUnit, kFamilySM);
        AddGroup(kUnit, 2, 168, kFamilySM, 2, now_ - 60);
        ZR2LogCol& group = c_->job->CurrentGroup();
        ZR2LOGDF head{};
        head.uVirAddr = kUnit, head.wLogGrp = 2, head.byLogType = 1;
        group.SetHead(head);
        for (uint16_t p = 1; p <= 2; ++p) {
            ZR2LOGDF point = head;
            point.wLogProb = p, point.byRecType = 1;
            group.AddPoint(point);
        }
    }
    // Asks the pages of point `index` (0 or 1) from `start`, as the job
    // starts a point.
    void StartPoint(int index, int32_t start) {
        ZR2LogCol& group = c_->job->CurrentGroup();
        group.SetPointIndex(static_cast<uint16_t>(index));
        group.SetPageStart(start);
        ::SendMessage(retrieval_->GetSafeHwnd(), WM_ZR2_STEP, 0, MAKELONG(0, 17));
    }
    // A log-on of the unit (function 1, tag 0x11) answered through the line.
    void LogOn(DWORD waitMs = 15000) {
        g_logOn.clear();
        uint8_t r[kFieldbusGen2Size] = {};
        r[1] = 0x20 | 2;
        r[8] = '#';
        r[9] = FB_TYPE_REQUEST;
        const uint32_t length = 20;
        std::memcpy(r + 11, &length, 4);
        std::memcpy(r + 19, &kUnit, 4);
        r[23] = 0x38, r[24] = 0x2C, r[25] = 0x02;
        r[31] = 0x11;
        r[32] = 1;
        const GlobalStructHandle h = ZRGlobalAddStructC(r, sizeof r);
        PostMsgLong(c_->job->Dispatcher(), WM_SVC_REQUEST2, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(me_)),
                    SvcHalves(h, 103));
        const bool answered = zrtest::PumpUntil([] { return !g_logOn.empty(); }, waitMs);
        ZRGlobalDeleteStructC(h);
        ASSERT_TRUE(answered) << "the log-on's answer\n" << GatewayLog();
        ASSERT_NE(g_logOn.front(), 0) << "the log-on is answered\n" << GatewayLog();
    }
    uint32_t Ends() const { return c_->job->StepCount(33) + c_->job->StepCount(34); }
    static std::vector<std::vector<std::string>> Rows() {
        return db().rows("SELECT wLogProbe, lStartTime, u_LogDat_byMaxIdxUsed FROM " + kSplit +
                         " WHERE lStartTime > 0 ORDER BY wLogProbe, lStartTime");
    }

    std::unique_ptr<Collector> c_;
    std::unique_ptr<ZR2LogRetrieve> retrieval_;
    std::unique_ptr<DBZR2LogBackup> store_;
    CollectorGroup group_;
    std::vector<pid_t> pids_;
    pid_t gateway_ = 0;
    HWND me_ = nullptr;
    std::string mlnkExtra_;  // more of the TCP line's section of MLNK.INI
    int32_t now_ = 0;
    std::string oldConfig_;
    bool hadConfig_ = false;
};

// The page of point 2 is asked for; the unit answers it only after the page
// window has given it up. The job goes on with point 1 (a run asked again
// starts the group from its first point); the late answer to point 2's page
// reaches the window while it waits for point 1's. Point 1's rows are its own
// series, and nothing of point 2's page is stored as point 1's.
TEST_F(PagesThroughTheLine, APageAskedAgainAfterAGiveUpStoresThePageAskedFor) {
    const int32_t base1 = now_ - 3600, base2 = now_ - 2 * 3600;
    const int32_t end = now_ - kInterval;
    // A page request waits 35 s / 3 for its answer and goes out once.
    StartRoad({"--unit-series", "11=" + std::to_string(base1) + "," + std::to_string(kInterval) + "," + std::to_string(end),
               "--unit-series", "12=" + std::to_string(base2) + "," + std::to_string(kInterval) + "," + std::to_string(end),
               "--unit-page", "300", "--answer-delay", "4000:2"});  // the log-on and the first page late
    if (HasFatalFailure()) return;

    LogOn();
    if (HasFatalFailure()) return;
    StartPoint(1, base2);
    ASSERT_TRUE(zrtest::PumpUntil([&] { return ipdrv2test::Count(GatewayLog(), "answer held tag=3") == 1; }, 20000))
        << "the unit holds the answer to point 2's page\n" << GatewayLog();
    ASSERT_TRUE(retrieval_->Waiting());
    const uint32_t before = Ends();
    retrieval_->OnTimer(ZR2LogRetrieve::kAnswerTimer);  // the page window's time for the answer has run out
    ASSERT_EQ(Ends(), before + 1);
    ASSERT_EQ(c_->job->StepsReceived().back(), 34) << "the page request failed";

    StartPoint(0, base1);
    ASSERT_TRUE(zrtest::PumpUntil([&] { return Ends() > before + 1; }, 40000))
        << "the end of point 1\n" << GatewayLog();
    EXPECT_EQ(c_->job->StepsReceived().back(), 33) << "point 1 is finished";
    ASSERT_TRUE(zrtest::PumpUntil([&] { return ipdrv2test::Count(GatewayLog(), "answer sent late") == 2; }, 10000))
        << GatewayLog();

    // Point 1's hour of samples, in rows of a hundred from its first sample;
    // nothing stored for point 2, whose page was given up.
    const int samples = (end - base1) / kInterval + 1;
    std::vector<std::vector<std::string>> expected;
    for (int k = 0; k < samples; k += 100)
        expected.push_back({"1", std::to_string(base1 + k * kInterval), std::to_string(std::min(100, samples - k))});
    EXPECT_EQ(Rows(), expected) << GatewayLog();
}

// The page of point 2 goes out twice (MessageRetry 2, 6.7 s each) and the
// dispatcher gives it up; the unit answers both copies late, the first
// before and the second after one more answer time-out. Point 1's page,
// asked after the failure, is answered late once and then at once (the
// log-on before them is answered late as well). The rows stored are point
// 1's own.
TEST_F(PagesThroughTheLine, APageAskedAgainAfterTheDispatcherGaveUpStoresThePageAskedFor) {
    const int32_t base1 = now_ - 3600, base2 = now_ - 2 * 3600;
    const int32_t end = now_ - kInterval;
    mlnkExtra_ = "Lifetime=90\n";  // the call stays up while the answers come
    StartRoad({"--unit-series", "11=" + std::to_string(base1) + "," + std::to_string(kInterval) + "," + std::to_string(end),
               "--unit-series", "12=" + std::to_string(base2) + "," + std::to_string(kInterval) + "," + std::to_string(end),
               "--unit-page", "300", "--answer-delay", "15000:4"},
              0, 2);
    if (HasFatalFailure()) return;

    LogOn(30000);
    if (HasFatalFailure()) return;
    const uint32_t before = Ends();
    StartPoint(1, base2);
    ASSERT_TRUE(zrtest::PumpUntil([&] { return Ends() > before; }, 30000))
        << "the dispatcher's failure of point 2's page\n" << GatewayLog();
    ASSERT_EQ(c_->job->StepsReceived().back(), 34) << "the page request failed\n" << GatewayLog();
    EXPECT_EQ(2, ipdrv2test::Count(GatewayLog(), "answer held tag=3")) << "both copies went out\n" << GatewayLog();

    StartPoint(0, base1);
    ASSERT_TRUE(zrtest::PumpUntil([&] { return Ends() > before + 1; }, 60000))
        << "the end of point 1\n" << GatewayLog();
    EXPECT_EQ(c_->job->StepsReceived().back(), 33) << "point 1 is finished";
    ASSERT_TRUE(zrtest::PumpUntil([&] { return ipdrv2test::Count(GatewayLog(), "answer sent late") == 4; }, 30000))
        << GatewayLog();
    Pump();

    const int samples = (end - base1) / kInterval + 1;
    std::vector<std::vector<std::string>> expected;
    for (int k = 0; k < samples; k += 100)
        expected.push_back({"1", std::to_string(base1 + k * kInterval), std::to_string(std::min(100, samples - k))});
    EXPECT_EQ(Rows(), expected) << GatewayLog();
}

}  // namespace
