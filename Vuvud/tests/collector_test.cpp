// The live-value collector: a picture's values from the field-bus dispatcher
// and its line-driver stand-in, the list records and the value conversion
// against a scripted dispatcher, the system-manager values from the unit
// stand-in, and the collection thread ended while a pass runs.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "DispatcherFixture.h"
#include "MainFrm.h"
#include "NETCNF.h"
#include "PictureRecords.h"
#include "PictureRows.h"
#include "ServiceMessage.h"
#include "VNETCNF.h"
#include "VuvudDbTest.h"
#include "ZRCDES.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/gdi.h"
#include "zrtest/program_harness.h"
#include "zrtest/spawn.h"
#include "zrtest/unit_peer.h"

namespace {

using zrtest::PumpUntil;

ZRCPARID Id(const char* adr, uint16_t par, uint16_t block = 3, uint8_t type = 250) {
    ZRCPARID id{};
    std::memcpy(id.szSysAdr, adr, 7);
    id.wBlockType = block;
    id.wBlockNo = 1;
    id.wParNo = par;
    id.byParType = type;
    return id;
}

void Unit(const char* adr, int16_t type, const char* host = "", uint32_t virAddr = 0, const char* desId = "DES-A",
          uint16_t node = 0) {
    NETCNF u{};
    u.wNetCnfCheckSum = node;
    Put(u.szSysAdr, adr);
    Put(u.szIdCode, "UNIT");
    Put(u.szDesId, desId);
    u.iUSType = type;
    u.uVirAddr = virAddr;
    Put(u.DomainAdr, "00");
    Put(u.SubNetAdr, "000");
    Put(u.IpAdress, host);
    ASSERT_EQ(DbInsert("NETCNF", 0, &u, sizeof u, 0), 0);
}

// A dispatcher played by the test: connects and lists answered as set, every record kept.
struct Scripted {
    std::map<int, UINT> connectAnswers;  // by network; 0x8000 when absent
    std::vector<std::string> connects;
    std::vector<std::vector<uint8_t>> lists, stops;
};
Scripted g_script;

LRESULT CALLBACK ScriptedProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND from = reinterpret_cast<HWND>(wParam);
    const unsigned me = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hwnd));
    const WORD code = HIWORD(lParam), low = LOWORD(lParam);
    switch (msg) {
    case WM_SVC_FIND:
        if (code == SVC_FIELDBUS) PostMsgLong(from, WM_SVC_ANSWER, me, SvcHalves(0x8000, code));
        return 0;
    case WM_SVC_REQUEST: {
        NetworkRequest r{};
        ZRGlobalGetStructC(low, &r, sizeof r);
        g_script.connects.push_back(std::to_string(code) + " " + std::to_string(r.kind) + " " + r.network);
        const int net = std::atoi(r.network);
        const UINT a = code == 118 && g_script.connectAnswers.count(net) ? g_script.connectAnswers[net] : 0x8000;
        PostMsgLong(from, WM_SVC_ANSWER, me, SvcHalves(a, code));
        return 0;
    }
    case WM_SVC_REQUEST3: {
        std::vector<uint8_t> l(sizeof(ParamListRecord));
        ZRGlobalGetStructC(low, l.data(), static_cast<WORD>(l.size()));
        g_script.lists.push_back(l);
        PostMsgLong(from, WM_SVC_ANSWER, me, SvcHalves(0x8000, code));
        return 0;
    }
    case WM_SVC_REQUEST4: {
        std::vector<uint8_t> s(sizeof(ListStopRecord));
        ZRGlobalGetStructC(low, s.data(), static_cast<WORD>(s.size()));
        g_script.stops.push_back(s);
        PostMsgLong(from, WM_SVC_ANSWER, me, SvcHalves(0x8000, code));
        return 0;
    }
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class Collector : public VuvudDbTest {
protected:
    std::string TeskIni() const override {
        return "[Vuvud]\r\nDeviceType=" + std::to_string(deviceType) +
               "\r\n[ZRCDrv]\r\nMLNKInterface=1\r\n[Setup]\r\nCyclicDelay=1\r\n";
    }
    void SetUp() override {
        VuvudDbTest::SetUp();
        for (const char* t : {"NETCNF", "VNETCNF", "ZRCDES"}) {
            ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t));
            ASSERT_EQ(DbOpen(t, 0, 0), 0) << t;
        }
        g_script = Scripted{};
        CVuvudView::s_pending = CRect();
        CVuvudView::s_updateCounter = 0;
        CVuvudView::s_lastCompose = 0;
        if (const char* c = std::getenv("ZRM_CONFIG_DIR")) oldConfig_ = c;
        setenv("ZRM_CONFIG_DIR", session().program_dir().c_str(), 1);
    }
    void TearDown() override {
        if (frame && IsWindow(frame->m_hWnd)) frame->DestroyWindow();
        zrm::driver::pump();
        for (HWND w : {dispatcher_, standin_})
            if (w) PostMessage(w, WM_CLOSE, 0, 0);
        zrtest::EndPrograms(pids_);
        if (script_) DestroyWindow(script_);
        if (harness_) DestroyWindow(harness_);
        peer.reset();
        if (oldConfig_.empty()) unsetenv("ZRM_CONFIG_DIR");
        else setenv("ZRM_CONFIG_DIR", oldConfig_.c_str(), 1);
        VuvudDbTest::TearDown();
    }
    HWND Spawn(const std::string& exe, std::vector<std::string> args, const char* cls) {
        const pid_t pid = zrtest::SpawnProgram(exe, std::move(args));
        EXPECT_NE(pid, 0) << exe;
        if (pid) pids_.push_back(pid);
        HWND w = nullptr;
        for (int k = 0; pid && k < 1000 && !(w = FindWindow(cls, nullptr)); ++k) Sleep(10);
        return w;
    }
    void StartScripted() {
        script_ = zrtest::MakeHarnessWindow("VuvudScripted", ScriptedProc);
        ASSERT_NE(script_, nullptr);
    }
    // The frame in the viewer with the picture's objects placed; the collector has found its dispatcher.
    void Open(uint16_t picture, bool needDispatcher = true) {
        frame = new CMainFrame;
        ASSERT_TRUE(frame->CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPEDWINDOW, 0, 0, 900, 700, nullptr, nullptr, nullptr));
        frame->m_nMode = 2;
        frame->SendMessage(WM_VUVUD_BUILD);
        ASSERT_TRUE(frame->m_bBarBuilt);
        frame->m_view.MoveWindow(0, 0, 400, 300);
        frame->m_nPicture = static_cast<int16_t>(picture);
        ASSERT_TRUE(frame->m_view.LoadPictureObjects(picture, 400, 300));
        CRect client(0, 0, 400, 300);
        frame->m_view.UpdateView(client, true);
        if (needDispatcher) {
            ASSERT_TRUE(PumpUntil([&] { return coll().GetDispatcherWindow() != nullptr; }, 5000));
        }
    }
    CZRCParDatColl& coll() { return frame->m_collector; }
    void Start() {
        frame->m_bLiveValues = false;
        coll().PostMessage(WM_COLLECT_START, reinterpret_cast<WPARAM>(frame->m_hWnd));
        ASSERT_TRUE(PumpUntil([&] { return frame->m_bLiveValues; }, 10000));
    }
    void Stop(int reason) {
        frame->m_nPendingAction = reason;
        frame->m_bLiveValues = true;
        coll().PostMessage(WM_COLLECT_STOP, reinterpret_cast<WPARAM>(frame->m_hWnd));
    }
    float Value(const ZRCPARID& id) {
        ZRCVAL v{};
        frame->m_pPicture->GetParameterData(&id, &v);
        return v.fValue;
    }
    static void Place(uint16_t picture, const char* adr, const char* appl, uint16_t x, uint16_t y) {
        MIMICOBJ r = Row(picture, adr, "EKC.202", appl, x, y);
        ASSERT_EQ(InsertRow(r), 0);
    }
    static void Views(const char* appl, std::initializer_list<uint16_t> pars) {
        uint16_t y = 0;
        for (uint16_t p : pars) {
            ZRCOBJ v = ValueView("EKC.202", appl, p, 0, y);
            y = static_cast<uint16_t>(y + 20);
            ASSERT_EQ(DbInsert("ZRCOBJ", 0, &v, sizeof v, 0), 0);
        }
    }
    std::string Log() {
        std::ifstream in(log_);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    size_t Readings() {
        size_t n = 0;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("rx ", 0) == 0 && line.find(" data=78") != std::string::npos) ++n;
        return n;
    }

    // The system-manager family: a system manager on network 3 with a controller at
    // node 5 behind it, reached at the stand-in's host.
    void IpSetUp() {
        deviceType = 1;
        std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=0\r\n" << TeskIni();
        peer = std::make_unique<zrtest::UnitPeer>(std::vector<std::string>{"127.0.0.2"});
        const std::string host = peer->host(0);
        Unit("003:000", 37, host.c_str(), 77);
        Unit("003:005", 36, host.c_str(), 77, "DES-A", 5);
        VNETCNF vn{};
        vn.vn_u_vna_uVirAddr = 77;
        Put(vn.ro_szNo, "SM-1");
        ASSERT_EQ(DbInsert("VNETCNF", 0, &vn, sizeof vn, 0), 0);
        Views("appl1", {7, 8});
        Place(5, "003:005", "appl1", 10, 10);
        StartScripted();
        Open(5);
    }

    int deviceType = 0;
    std::unique_ptr<zrtest::UnitPeer> peer;
    CMainFrame* frame = nullptr;
    HWND dispatcher_ = nullptr, standin_ = nullptr, script_ = nullptr, harness_ = nullptr;
    std::vector<pid_t> pids_;
    std::string oldConfig_, log_;
};

TEST_F(Collector, FieldBusValuesAreLiveAndFollowTheStandIn) {
    Unit("001:002", 32);
    Views("appl1", {7, 8});
    Place(5, "001:002", "appl1", 10, 10);
    log_ = program_file("ipdrv1.log");
    standin_ = Spawn(std::string(ZRM_TEST_TESTS_DIR) + "/Ipdrv1_32", {"--log", log_}, "Ipdrv1_32");
    ASSERT_NE(standin_, nullptr);
    // This process plays the second line driver; the dispatcher is brought to its running state.
    zrcdtest::Received().clear();
    harness_ = zrtest::MakeHarnessWindow("VuvudHarness", zrcdtest::HarnessProc);
    ASSERT_NE(harness_, nullptr);
    dispatcher_ = Spawn(std::string(ZRM_TEST_BIN_DIR) + "/ZRCD32", {}, "ZRCD");
    ASSERT_NE(dispatcher_, nullptr);
    const unsigned me = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(harness_));
    auto got = [](WORD code) {
        for (const MSG& m : zrcdtest::Received())
            if (m.message == WM_SVC_ANSWER && HIWORD(m.lParam) == code) return true;
        return false;
    };
    TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, me, MAKELONG(0, SVC_FIELDBUS));
    ASSERT_TRUE(PumpUntil([&] { return got(SVC_FIELDBUS); }, 5000));
    PostMsgLong(dispatcher_, WM_SVC_REQUEST3, me, SvcHalves(0, 108));
    ASSERT_TRUE(PumpUntil([&] { return got(108); }, 5000));
    Open(5);
    Start();
    EXPECT_EQ(coll().m_NetState[1], static_cast<uint32_t>(kNetConnected));
    EXPECT_EQ(frame->m_nCollectedParams, 2);
    ASSERT_EQ(coll().m_lists.size(), 1u);
    // The stand-in answers block type + a quarter per answer: 3.0, 3.25, ...
    const ZRCPARID a = Id("001:002", 7), b = Id("001:002", 8);
    ASSERT_TRUE(PumpUntil([&] { return Value(a) >= 3.0f && Value(b) >= 3.0f; }, 15000)) << Value(a);
    const float first = Value(a);
    zrm::gdi::render_window_png(frame->m_view.m_hWnd, session().root() + "/first.png");
    ASSERT_TRUE(PumpUntil([&] { return Value(a) > first; }, 15000)) << first;
    EXPECT_EQ(frame->m_pPicture->GetParmFlags(&a) & (kParStale | static_cast<int>(ZRCPAR_UNREADABLE)), 0);
    zrm::gdi::render_window_png(frame->m_view.m_hWnd, session().root() + "/updated.png");

    // Stopped: the dispatcher drops the list and reads no more; the network stays connected.
    Stop(1);
    ASSERT_TRUE(PumpUntil([&] { return !frame->m_bLiveValues; }, 10000));
    Sleep(500);
    PumpUntil([] { return false; }, 300);
    const size_t after = Readings();
    PumpUntil([] { return false; }, 7000);
    EXPECT_EQ(Readings(), after);
    EXPECT_EQ(coll().m_NetState[1], static_cast<uint32_t>(kNetConnected));

    // Released: the network goes idle.
    coll().PostMessage(WM_COLLECT_RELEASE, reinterpret_cast<WPARAM>(frame->m_hWnd));
    EXPECT_TRUE(PumpUntil([&] { return coll().m_NetState[1] == kNetIdle; }, 10000));
}

TEST_F(Collector, ListsFollowUnitsNetworksAndUnitRows) {
    // 001:002 a controller, 002:003 on a refused network, 001:004 a unit of type 33.
    Unit("001:002", 32);
    Unit("002:003", 32);
    Unit("001:004", 33);
    Views("appl1", {7, 8});
    Place(5, "001:002", "appl1", 10, 10);
    Place(5, "002:003", "appl1", 10, 60);
    Place(5, "001:004", "appl1", 10, 110);
    StartScripted();
    g_script.connectAnswers[2] = 0;  // network 2 refuses
    Open(5);
    Start();
    EXPECT_EQ(g_script.connects, (std::vector<std::string>{"118 33 001", "118 33 002"}));
    EXPECT_EQ(coll().m_NetState[1], static_cast<uint32_t>(kNetConnected));
    EXPECT_EQ(coll().m_NetState[2], static_cast<uint32_t>(kNetRefused));
    // One list for the controller; the type-33 unit and the refused network give none.
    ASSERT_EQ(g_script.lists.size(), 1u);
    ParamListRecord l{};
    std::memcpy(&l, g_script.lists[0].data(), sizeof l);
    EXPECT_EQ(std::string(l.listId).rfind("MIM", 0), 0u);
    EXPECT_EQ(l.unitType, 32);
    EXPECT_STREQ(l.node, "002");
    ASSERT_EQ(l.count, 2);
    const ParamListEntry& e = l.entries[1];
    EXPECT_EQ(e.unitType, 32);
    EXPECT_EQ(std::string(e.zeros, 2), "00");
    EXPECT_EQ(std::string(e.network, 3), "001");
    EXPECT_EQ(std::string(e.node, 3), "002");
    EXPECT_EQ(e.one1, 1);
    EXPECT_EQ(e.blockType, 3);
    EXPECT_EQ(e.blockNo, 1);
    EXPECT_EQ(e.parNo, 8);
    EXPECT_EQ(e.parType, 250);
    EXPECT_EQ(e.one2, 1);
    // Flags: 64 for the refused network, 1024 for the unit without a usable row.
    const ZRCPARID refused = Id("002:003", 7), typed33 = Id("001:004", 7), good = Id("001:002", 7);
    EXPECT_EQ(frame->m_pPicture->GetParmFlags(&refused) & kParNotConnected, kParNotConnected);
    EXPECT_EQ(frame->m_pPicture->GetParmFlags(&typed33) & kParNoUnit, kParNoUnit);
    EXPECT_EQ(frame->m_pPicture->GetParmFlags(&good) & (kParNoUnit | kParNotConnected), 0);

    // A failed list marks its parameters stale and is stopped with its registered key.
    std::memcpy(&l, g_script.lists[0].data(), sizeof l);
    char failure[kListFailureSize] = {};
    std::memcpy(failure, l.listId, std::strlen(l.listId));
    const GlobalStructHandle h = ZRGlobalAddStructC(failure, sizeof failure);
    coll().SendMessage(WM_SVC_NOTIFY, 0, static_cast<LPARAM>(static_cast<uint32_t>(MAKELONG(h, 301))));
    EXPECT_EQ(frame->m_pPicture->GetParmFlags(&good) & kParStale, kParStale);
    ASSERT_TRUE(PumpUntil([] { return g_script.stops.size() == 1; }, 2000));
    ListStopRecord s{};
    std::memcpy(&s, g_script.stops[0].data(), sizeof s);
    EXPECT_STREQ(s.listId, l.listId);
    EXPECT_EQ(s.unitType, 32);
    EXPECT_STREQ(s.node, "002");
    EXPECT_EQ(coll().m_lists.count(l.listId), 0u);

    // A release request frees the connected network.
    frame->m_bLiveValues = true;
    coll().PostMessage(WM_COLLECT_RELEASE, reinterpret_cast<WPARAM>(frame->m_hWnd));
    ASSERT_TRUE(PumpUntil([&] { return coll().m_NetState[1] == kNetIdle; }, 2000));
    EXPECT_EQ(g_script.connects.back(), "119 33 001");
}

TEST_F(Collector, SystemManagerValuesAreLive) {
    IpSetUp();
    Start();
    ASSERT_NE(coll().m_pThread, nullptr);
    EXPECT_EQ(coll().m_points[VuvudCollectionHandler::kGeneric].size(), 2u);
    EXPECT_EQ(coll().m_unitKeys, std::vector<std::string>{peer->host(0)});
    EXPECT_TRUE(g_script.connects.empty());  // nothing goes to the field-bus dispatcher
    const ZRCPARID a = Id("003:005", 7), b = Id("003:005", 8);
    ASSERT_TRUE(PumpUntil([&] { return Value(a) == -18.5f && Value(b) == -18.5f; }, 15000)) << Value(a);
    ASSERT_TRUE(PumpUntil([&] { return frame->m_nCollectBusy == 0; }, 5000));
    // The unit was asked for the two points of the picture.
    bool asked = false;
    for (const std::string& r : peer->requests(0)) asked |= r.find("read_val") != std::string::npos;
    EXPECT_TRUE(asked);
    Stop(2);
    ASSERT_TRUE(PumpUntil([&] { return !frame->m_bLiveValues; }, 15000));
    EXPECT_EQ(coll().m_pThread, nullptr);
    EXPECT_EQ(coll().m_nStopReason, 2);
}

TEST_F(Collector, APictureClosedDuringAPassEndsTheThreadAndFreesTheUnitMutex) {
    IpSetUp();
    peer->faults("slow,slow,slow,slow,slow,slow,slow,slow");
    Start();
    ASSERT_NE(coll().m_pThread, nullptr);
    ASSERT_EQ(coll().m_pThread->m_busy.load(), 1);  // the first pass runs
    Stop(1);
    ASSERT_TRUE(PumpUntil([&] { return !frame->m_bLiveValues; }, 15000));
    EXPECT_EQ(coll().m_pThread, nullptr);
    // The controller-parameter program can take the unit mutex at once.
    DWORD got = WAIT_TIMEOUT;
    std::thread other([&] {
        HANDLE m = CreateMutex(nullptr, FALSE, "Global\\VERERIZO.exe");
        got = WaitForSingleObject(m, 0);
        if (got == WAIT_OBJECT_0) ReleaseMutex(m);
        CloseHandle(m);
    });
    other.join();
    EXPECT_EQ(got, static_cast<DWORD>(WAIT_OBJECT_0));
}

TEST(CollectorValues, ValueRecordsAreConvertedByParameterType) {
    struct Case {
        uint8_t type;
        const char* text;
        int16_t binary;
        bool shown;
        float value;
        uint8_t invalid;
    } cases[] = {
        {250, "  -3.5", 0, true, -3.5f, 0}, {253, "12", 0, true, 12.0f, 0}, {251, "2:30", 0, true, 150.0f, 0},
        {251, "1", 0, true, 60.0f, 0},      {248, nullptr, -2, true, -2.0f, 0}, {0, nullptr, 300, true, 300.0f, 0},
        {250, "***", 0, true, 0, 1},        {246, "1*2", 0, true, 0, 1},       {245, "5", 0, false, 0, 0},
        {1, "5", 0, false, 0, 0},           {254, "5", 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        ParamValueRecord r{};
        std::memcpy(r.network, "001", 3);
        std::memcpy(r.node, "002", 3);
        r.blockType = 3;
        r.blockNo = 1;
        r.parNo = 7;
        r.parType = c.type;
        if (c.text) std::memcpy(r.value, c.text, std::strlen(c.text));
        else std::memcpy(r.value, &c.binary, 2);
        ZRCPARID id{};
        float value = -999;
        uint8_t invalid = 9;
        ASSERT_EQ(ConvertValue(r, &id, &value, &invalid), c.shown) << int(c.type);
        if (!c.shown) continue;
        EXPECT_STREQ(id.szSysAdr, "001:002");
        EXPECT_EQ(id.wBlockType, 3);
        EXPECT_EQ(id.wParNo, 7);
        EXPECT_EQ(id.byParType, c.type);
        EXPECT_FLOAT_EQ(value, c.value) << int(c.type) << " " << (c.text ? c.text : "");
        EXPECT_EQ(invalid, c.invalid) << int(c.type);
    }
}

TEST_F(Collector, ADeliveredRecordReachesTheViewAndLeavesTheStore) {
    Views("appl1", {7});
    Place(5, "001:002", "appl1", 10, 10);
    StartScripted();
    Open(5);
    ParamValueRecord r{};
    std::memcpy(r.network, "001", 3);
    std::memcpy(r.node, "002", 3);
    r.blockType = 3;
    r.blockNo = 1;
    r.parNo = 7;
    r.parType = 250;
    std::memcpy(r.value, "4.5", 3);
    const GlobalStructHandle h = ZRGlobalAddStructC(&r, sizeof r);
    ASSERT_NE(h, 0);
    coll().SendMessage(WM_SVC_DATA, 0, static_cast<LPARAM>(static_cast<uint32_t>(MAKELONG(h, 311))));
    EXPECT_FLOAT_EQ(Value(Id("001:002", 7)), 4.5f);
    char back[42];
    EXPECT_NE(ZRGlobalGetStructC(h, back, sizeof back), 0);
    // "***" marks the value unreadable and leaves it.
    std::memcpy(r.value, "***", 4);
    const GlobalStructHandle h2 = ZRGlobalAddStructC(&r, sizeof r);
    coll().SendMessage(WM_SVC_DATA, 0, static_cast<LPARAM>(static_cast<uint32_t>(MAKELONG(h2, 101))));
    const ZRCPARID id = Id("001:002", 7);
    EXPECT_EQ(frame->m_pPicture->GetParmFlags(&id) & ZRCPAR_UNREADABLE, ZRCPAR_UNREADABLE);
    EXPECT_FLOAT_EQ(Value(id), 4.5f);
    // Other codes are not taken.
    const GlobalStructHandle h3 = ZRGlobalAddStructC(&r, sizeof r);
    coll().SendMessage(WM_SVC_DATA, 0, static_cast<LPARAM>(static_cast<uint32_t>(MAKELONG(h3, 130))));
    EXPECT_EQ(ZRGlobalGetStructC(h3, back, sizeof back), 0);
    ZRGlobalDeleteStructC(h3);
}

}  // namespace
