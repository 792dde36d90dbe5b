// The live-value collector: a picture's values from the field-bus dispatcher
// and its line-driver stand-in, the list records and the value conversion
// against a scripted dispatcher, the system-manager values from the unit
// stand-in, and the collection thread ended while a pass runs.
#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <thread>

#include "DispatcherFixture.h"
#include "MainFrm.h"
#include "NETCNF.h"
#include "PictureRecords.h"
#include "PictureRows.h"
#include "ServiceMessage.h"
#include "UnitLink/Commands.h"
#include "VNETCNF.h"
#include "VuvudDbTest.h"
#include "SCLink.h"
#include "ZRCDES.h"
#include "ZRCommon.h"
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
    bool alarmReceiver = false;  // also plays the alarm receiver
    std::vector<std::vector<char>> events;
};
Scripted g_script;

LRESULT CALLBACK ScriptedProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND from = reinterpret_cast<HWND>(wParam);
    const unsigned me = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hwnd));
    const WORD code = HIWORD(lParam), low = LOWORD(lParam);
    switch (msg) {
    case WM_SVC_FIND:
        if (code == SVC_FIELDBUS || (code == SVC_ALARMRECV && g_script.alarmReceiver))
            PostMsgLong(from, WM_SVC_ANSWER, me, SvcHalves(0x8000, code));
        return 0;
    case WM_SVC_DATA:
        if (code == 130) {
            std::vector<char> e(kSystemEventSize);
            if (ZRGlobalGetStructC(low, e.data(), static_cast<WORD>(e.size())) == 0) g_script.events.push_back(e);
            ZRGlobalDeleteStructC(low);
        }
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

// A requester of the test's own: it keeps the collector's answers and leaves
// the frame out of the handshake, so nothing acts on them.
std::vector<UINT> g_answers;
LRESULT CALLBACK RequesterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COLLECT_STARTED || msg == WM_COLLECT_STOPPED) {
        g_answers.push_back(msg);
        return 0;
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
        frame->m_bPictureDialogs = pictureDialogs;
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
    static void Head(uint16_t picture, const char* name) {
        MIMICOBJ h{};
        h.wVuvudObjectId = picture;
        Put(h.mobd.szVuvudName, name);
        h.mobd.wObjVerNo = 1;
        ASSERT_EQ(InsertRow(h), 0);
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
    bool pictureDialogs = false;  // the frame gets its overview with the stored pictures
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
    EXPECT_EQ(+l.unitType, 32);
    EXPECT_STREQ(l.node, "002");
    ASSERT_EQ(+l.count, 2);
    const ParamListEntry& e = l.entries[1];
    EXPECT_EQ(+e.unitType, 32);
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
    EXPECT_EQ(+s.unitType, 32);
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

// A unit that cannot be reached is reported as a stop of the live values, while
// the collection goes on trying it at every pass; closing the picture then
// still ends the collection.
TEST_F(Collector, APictureClosedWhileItsUnitCannotBeReachedEndsItsCollection) {
    IpSetUp();
    peer->set("down=1");
    frame->m_nPendingAction = 4;
    coll().PostMessage(WM_COLLECT_START, reinterpret_cast<WPARAM>(frame->m_hWnd));
    ASSERT_TRUE(PumpUntil([&] { return frame->m_nPendingAction == 0; }, 15000));
    ASSERT_NE(coll().m_pThread, nullptr);
    EXPECT_FALSE(frame->m_bLiveValues);  // the unit's failed probe
    frame->SendMessage(WM_COMMAND, 2);
    ASSERT_TRUE(PumpUntil([&] { return frame->m_nPicture == 0; }, 15000));
    EXPECT_TRUE(coll().m_pThread == nullptr) << "the collection runs on for the closed picture";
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

namespace {

void Description(const char* desId, int16_t block, int16_t blockNo, int16_t par, int16_t grp, uint8_t reserved = 0,
                 uint8_t subKind = 0) {
    ZRCDES d{};
    Put(d.szDesId, desId);
    d.iBlockType = block;
    d.iBlockNo = blockNo;
    d.iParNo = par;
    d.iGrp = grp;
    d.byParType = 250;
    d.fReserved = reserved & 7;
    d.byReserved[1] = subKind;
    d.iUSType = 37;
    ASSERT_EQ(DbInsert("ZRCDES", 0, &d, sizeof d, 0), 0);
}

ZRCPARID Typed(const char* adr, uint16_t block, uint16_t blockNo, uint16_t par) {
    ZRCPARID id = Id(adr, par, block);
    id.wBlockNo = blockNo;
    return id;
}

// Value views of the application, one per parameter id, in order.
void TypedViews(const char* appl, std::initializer_list<ZRCPARID> ids) {
    uint16_t y = 0, idx = 1;
    for (const ZRCPARID& id : ids) {
        ZRCOBJ v = ValueView("EKC.202", appl, 0, 0, y);
        v.byViewIdx = static_cast<uint8_t>(idx++);
        v.byBlockType = id.wBlockType;
        v.byBlockNo = id.wBlockNo;
        v.byParNo = id.wParNo;
        y = static_cast<uint16_t>(y + 20);
        ASSERT_EQ(DbInsert("ZRCOBJ", 0, &v, sizeof v, 0), 0);
    }
}

// A window that plays the communication trace program: every line record kept.
struct TraceLine {
    ULONG_PTR code;
    DWORD size;
    uint8_t channel;
    HWND sender;
    std::string text;
};
std::vector<TraceLine> g_trace;

LRESULT CALLBACK TraceProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COPYDATA) {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        const auto* bytes = static_cast<const char*>(cds->lpData);
        g_trace.push_back({cds->dwData, cds->cbData, static_cast<uint8_t>(bytes[0]), reinterpret_cast<HWND>(wParam),
                           std::string(bytes + 37, strnlen(bytes + 37, cds->cbData - 37))});
        return 1;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

TEST_F(Collector, PointsAreSortedByUnitKindAndTheUnitKeysFollowTheOrder) {
    Unit("001:000", 37, "10.0.0.1", 11, "DES-SM");
    {
        NETCNF u{};
        Put(u.szSysAdr, "002:005");
        u.iUSType = 36;
        u.byMCBVersNo = 16;
        u.wNetCnfCheckSum = 5;
        u.uVirAddr = 22;
        Put(u.IpAdress, "10.0.0.2");
        ASSERT_EQ(DbInsert("NETCNF", 0, &u, sizeof u, 0), 0);
    }
    Description("DES-SM", 1000, 1000, 1000, 6);
    Description("DES-SM", 1, 1, 1, 2);
    Description("DES-SM", 1, 2, 1, 3);
    Description("DES-SM", 1, 3, 1, 1);
    Description("DES-SM", 1, 4, 1, 4);
    Description("DES-SM", 1007, 1001, 1001, 5, 2, 7);  // a monitor reading, whatever its fReserved
    Description("DES-SM", 1, 5, 1, 5, 2, 2);           // a sensor by fReserved 2
    Description("DES-SM", 1, 6, 1, 5, 1, 2);           // an input
    Description("DES-SM", 1, 7, 1, 7);                 // a group without a list
    ZRCPARID again = Typed("001:000", 1, 1, 1);
    again.byDomainAdr = 1;  // no row of that domain: read again by the address alone
    const ZRCPARID ids[] = {Typed("001:000", 1000, 1000, 1000), Typed("001:000", 1, 1, 1), Typed("001:000", 1, 2, 1),
                            Typed("001:000", 1, 3, 1),          Typed("001:000", 1, 4, 1), Typed("001:000", 1007, 1001, 1001),
                            Typed("001:000", 1, 5, 1),          Typed("001:000", 1, 6, 1), Typed("001:000", 1, 7, 1),
                            Typed("001:000", 1, 8, 1),  // no description: dropped
                            Id("002:005", 7),           again};
    CZRCParDatColl c;
    uint32_t last = 0;
    for (const ZRCPARID& id : ids) c.AddPoint(id, last);

    EXPECT_EQ(c.m_unitKeys, (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.1"}));
    using H = VuvudCollectionHandler;
    // Per list: the block numbers of its points, in parameter order.
    const std::map<int, std::vector<int>> expected = {{H::kGeneric, {1}},  {H::kMeters, {1000}},     {H::kRelays, {1, 1}},
                                                      {H::kSensors, {2, 5}}, {H::kInputs, {3, 6}}, {H::kOutputs, {4}},
                                                      {H::kMonitors, {1001}}};
    for (const auto& [list, blocks] : expected) {
        std::vector<int> got;
        for (const VuvudPointRecord& p : c.m_points[static_cast<size_t>(list)]) got.push_back(+p.lWord[3]);
        EXPECT_EQ(got, blocks) << "list " << list;
    }
    // A typed point: kind, parameter, block type and number, 0, 37, network, unit key.
    const VuvudPointRecord& meter = c.m_points[H::kMeters][0];
    EXPECT_EQ(std::vector<int32_t>(meter.lWord, meter.lWord + 8), (std::vector<int32_t>{6, 1000, 1000, 1000, 0, 37, 1, 11}));
    EXPECT_STREQ(meter.szHost, "10.0.0.1");
    EXPECT_EQ(meter.byMonKind, 0);
    // Group 5 takes its kind from fReserved; the sub-kind goes along.
    EXPECT_EQ(+c.m_points[H::kSensors][1].lWord[0], 2);
    EXPECT_EQ(+c.m_points[H::kInputs][1].lWord[0], 1);
    EXPECT_EQ(c.m_points[H::kMonitors][0].lWord[0], 2);
    EXPECT_EQ(c.m_points[H::kMonitors][0].byMonKind, 7);
    EXPECT_EQ(+c.m_points[H::kRelays][1].lWord[7], 11);  // the retried read found the unit
    // A generic point: node type, node, block type and number, parameter, type, network, unit key.
    const VuvudPointRecord& g = c.m_points[H::kGeneric][0];
    EXPECT_EQ(std::vector<int32_t>(g.lWord, g.lWord + 8), (std::vector<int32_t>{16, 5, 3, 1, 7, 250, 2, 22}));
    EXPECT_STREQ(g.szHost, "10.0.0.2");
}

TEST_F(Collector, ParametersOfOneUnitGoInListsOfAtMost512) {
    Unit("001:002", 32);
    CZRCParDatColl c;
    for (uint16_t p = 1; p <= 1100; ++p) c.m_ids.Add(Id("001:002", p));
    c.m_NetState[1] = kNetConnected;
    c.BuildLists();
    std::vector<const ParamListRecord*> lists;
    for (const auto& [key, list] : c.m_lists) lists.push_back(&list);
    // In the order they were made.
    std::sort(lists.begin(), lists.end(),
              [](auto* a, auto* b) { return std::atol(a->listId + 3) < std::atol(b->listId + 3); });
    ASSERT_EQ(lists.size(), 3u);
    const int counts[] = {512, 512, 76}, first[] = {1, 513, 1025};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(+lists[i]->count, counts[i]) << i;
        EXPECT_EQ(lists[i]->entries[0].parNo, first[i]) << i;
        EXPECT_EQ(lists[i]->entries[counts[i] - 1].parNo, first[i] + counts[i] - 1) << i;
        EXPECT_STREQ(lists[i]->node, "002");
        EXPECT_EQ(+lists[i]->unitType, 32);
    }
}

TEST_F(Collector, SimulationNeedsNoDispatcherAndMarksEveryPlacedParameter) {
    Views("appl1", {7, 8});
    Place(5, "001:002", "appl1", 10, 10);
    Open(5, false);
    ASSERT_EQ(coll().GetDispatcherWindow(), nullptr);
    const APPLKEY key = Key("001:002", "EKC.202", "appl1", 10, 10);
    frame->m_pPicture->SetParmCoordFlags(&key, kParNotConnected);
    const ZRCPARID a = Id("001:002", 7), b = Id("001:002", 8);
    Boxes boxes;  // without simulation the missing dispatcher would be reported
    frame->m_nPlantCommMode = 2;
    Start();
    EXPECT_EQ(frame->m_pPicture->GetParmFlags(&a), kParSimStart);
    EXPECT_EQ(frame->m_pPicture->GetParmFlags(&b), kParSimStart);
    // Stopped for a requester of the test's own: the frame does not act on the
    // answer (closing would clear the picture), so the marks stay to be read.
    g_answers.clear();
    harness_ = zrtest::MakeHarnessWindow("VuvudRequester", RequesterProc);
    ASSERT_NE(harness_, nullptr);
    coll().PostMessage(WM_COLLECT_STOP, reinterpret_cast<WPARAM>(harness_));
    ASSERT_TRUE(PumpUntil([&] { return !g_answers.empty(); }, 5000));
    EXPECT_EQ(g_answers, std::vector<UINT>{WM_COLLECT_STOPPED});
    EXPECT_EQ(frame->m_pPicture->GetParmFlags(&a), kParSimStop);
    EXPECT_EQ(frame->m_pPicture->GetParmFlags(&b), kParSimStop);
    EXPECT_TRUE(boxes.seen.empty()) << boxes.seen.front();
}

TEST_F(Collector, TypedPointsShowMetersAndMonitorsAndTheConnectionIsTraced) {
    deviceType = 1;
    std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=0\r\n" << TeskIni();
    peer = std::make_unique<zrtest::UnitPeer>(std::vector<std::string>{"127.0.0.2"});
    const std::string host = peer->host(0);
    Unit("003:000", 37, host.c_str(), 77, "DES-SM");
    Unit("003:005", 36, host.c_str(), 77, "DES-A", 5);
    VNETCNF vn{};
    vn.vn_u_vna_uVirAddr = 77;
    Put(vn.ro_szNo, "SM-1");
    ASSERT_EQ(DbInsert("VNETCNF", 0, &vn, sizeof vn, 0), 0);
    // The meter 1000; the monitor point 1-1-1 read as its high limit (kind 8)
    // and as "not inhibited" (kind 19); a point the unit has no values for.
    Description("DES-SM", 1000, 1000, 1000, 6);
    Description("DES-SM", 2001, 2001, 2001, 5, 0, 8);
    Description("DES-SM", 7001, 7001, 7001, 5, 0, 19);
    Description("DES-SM", 2001, 2099, 2001, 5, 0, 8);
    const ZRCPARID meter = Typed("003:000", 1000, 1000, 1000), limit = Typed("003:000", 2001, 2001, 2001),
                   notInhibited = Typed("003:000", 7001, 7001, 7001), none = Typed("003:000", 2001, 2099, 2001);
    TypedViews("applSM", {meter, limit, notInhibited, none});
    // A generic point the unit reads without a valid value (vid 98).
    ZRCOBJ g = ValueView("EKC.202", "applG", 7, 0, 0);
    g.byBlockNo = 98;
    ASSERT_EQ(DbInsert("ZRCOBJ", 0, &g, sizeof g, 0), 0);
    Place(5, "003:000", "applSM", 10, 10);
    Place(5, "003:005", "applG", 10, 150);
    StartScripted();
    HWND trace = zrtest::MakeHarnessWindow("VuvudTrace", TraceProc);
    ASSERT_NE(trace, nullptr);
    ASSERT_EQ(ZRInsertApplHandle("COMMSPY32", trace, 0, "Trace"), 0);
    g_trace.clear();
    Open(5);
    Start();
    ASSERT_NE(coll().m_pThread, nullptr);
    EXPECT_EQ(coll().m_pThread->TraceWindow(), trace);
    EXPECT_EQ(coll().m_points[VuvudCollectionHandler::kMeters].size(), 1u);
    EXPECT_EQ(coll().m_points[VuvudCollectionHandler::kMonitors].size(), 3u);

    ZRCPARID stale = Id("003:005", 7);
    stale.wBlockNo = 98;
    ASSERT_TRUE(PumpUntil([&] { return Value(meter) == 1234.5f && Value(limit) == 5.0f && Value(notInhibited) == 1.0f; },
                          15000))
        << Value(meter) << " " << Value(limit) << " " << Value(notInhibited);
    ASSERT_TRUE(PumpUntil([&] { return frame->m_nCollectBusy == 0; }, 5000));
    EXPECT_EQ(frame->m_pPicture->GetParmFlags(&none) & ZRCPAR_UNREADABLE, ZRCPAR_UNREADABLE);
    EXPECT_EQ(frame->m_pPicture->GetParmFlags(&stale) & kParStale, kParStale);
    EXPECT_EQ(frame->m_pPicture->GetParmFlags(&meter) & (static_cast<int>(ZRCPAR_UNREADABLE) | kParStale), 0);

    // The pass: the connection lines before the unit is connected, the disconnection lines after it.
    ASSERT_TRUE(PumpUntil([] { return g_trace.size() >= 7; }, 5000)) << g_trace.size();
    char local[160] = {};
    ZRpas11HostnameIPAddressGet(local);
    const std::regex stamp("->: \\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d ");
    const std::regex end("->: \\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d, <-> 00:0\\d:\\d\\d");
    EXPECT_EQ(g_trace[0].text, "======================================= ");
    EXPECT_TRUE(std::regex_match(g_trace[1].text, stamp)) << g_trace[1].text;
    EXPECT_EQ(g_trace[2].text, local);
    EXPECT_EQ(g_trace[3].text, "Connection To : " + host);
    EXPECT_EQ(g_trace[4].text, "======================================= ");
    EXPECT_EQ(g_trace[5].text, "Disconnected From : " + host);
    EXPECT_TRUE(std::regex_match(g_trace[6].text, end)) << g_trace[6].text;
    for (const TraceLine& l : g_trace) {
        EXPECT_EQ(l.code, static_cast<ULONG_PTR>(2252));
        EXPECT_EQ(l.size, 293u);
        EXPECT_EQ(l.channel, 8);
        EXPECT_EQ(l.sender, coll().m_hWnd);
    }

    // Closing the picture traces the disconnection once more.
    g_trace.clear();
    Stop(1);
    ASSERT_TRUE(PumpUntil([&] { return !frame->m_bLiveValues; }, 15000));
    ASSERT_EQ(g_trace.size(), 3u);
    EXPECT_EQ(g_trace[1].text, "Disconnected From : " + host);
    EXPECT_TRUE(std::regex_match(g_trace[2].text, end)) << g_trace[2].text;
    ZRDeleteApplHandle("COMMSPY32");
    DestroyWindow(trace);
}

TEST(CollectorValues, MonitorReadingsFollowTheKind) {
    MonitorPointValue v{};
    v.temp_alm_state = 1;
    v.def_alm_state = 0;
    v.dig_alm_state = 2;
    v.almhi_limit = 5.25;
    v.almhi_dur = 30;
    v.almlo_limit = -30;
    v.almlo_dur = 31;
    v.def_alm_cond = 1;
    v.def_alm_dur = 45;
    v.defrost_delay = 46;
    v.dig_alm_cond = 2;
    v.dig_alm_dur = 47;
    v.clean_delay = 60;
    v.inhibit = 7;
    const std::pair<int, const char*> cases[] = {
        {5, "1.000"},  {6, "0.000"},  {7, "2.000"},  {8, "5.250"},  {9, "30.000"}, {10, "-30.000"}, {11, "31.000"},
        {12, "1.000"}, {13, "45.000"}, {14, "46.000"}, {15, "2.000"}, {16, "47.000"}, {17, "60.000"}, {18, "1"},
        {19, "0"},     {4, ""},        {20, ""},
    };
    for (const auto& [kind, text] : cases) EXPECT_EQ(MonitorReading(v, kind), text) << kind;
    v.inhibit = 0;
    EXPECT_EQ(MonitorReading(v, 18), "0");
    EXPECT_EQ(MonitorReading(v, 19), "1");
}

TEST_F(Collector, ASystemEventReachesTheAlarmReceiver) {
    Views("appl1", {7});
    Place(5, "001:002", "appl1", 10, 10);
    StartScripted();
    g_script.alarmReceiver = true;
    Open(5);
    ASSERT_TRUE(PumpUntil([&] { return coll().m_hAlarmRecv != nullptr; }, 5000));
    ASSERT_TRUE(coll().SendSystemEvent("Picture 5: the view could not be drawn"));
    ASSERT_TRUE(PumpUntil([] { return !g_script.events.empty(); }, 5000));
    const std::vector<char>& e = g_script.events[0];
    EXPECT_EQ(std::string(e.data(), 3), std::string("4\0\0", 3));
    char now[20] = {};
    GetTimeStamp(now);  // the time text of the record: year first
    EXPECT_EQ(std::string(e.data() + 3, 4), std::string(now, 4));
    EXPECT_STREQ(e.data() + 23, "Picture 5: the view could not be drawn");
}

TEST_F(Collector, ANewStartReleasesTheNetworksThatLostTheirParameters) {
    Unit("001:002", 32);
    Unit("002:003", 32);
    Views("appl1", {7});
    Place(5, "001:002", "appl1", 10, 10);
    Place(5, "002:003", "appl1", 10, 60);
    Place(6, "001:002", "appl1", 10, 10);
    StartScripted();
    Open(5);
    Start();
    EXPECT_EQ(g_script.connects, (std::vector<std::string>{"118 33 001", "118 33 002"}));
    // Picture 6 has nothing on network 2: it is released, network 1 stays connected.
    g_script.connects.clear();
    ASSERT_TRUE(frame->m_view.LoadPictureObjects(6, 400, 300));
    frame->m_nPicture = 6;
    Start();
    EXPECT_EQ(g_script.connects, std::vector<std::string>{"119 33 002"});
    EXPECT_EQ(coll().m_NetState[1], static_cast<uint32_t>(kNetConnected));
    EXPECT_EQ(coll().m_NetState[2], static_cast<uint32_t>(kNetIdle));
}

TEST_F(Collector, TheLinksAnswersBecomeValuesUnlessAStopAborts) {
    // A controller at 003:005 and the system manager's own meter 1000 and monitor point 1-1-1 (kind 8).
    Views("appl1", {7, 8});
    const ZRCPARID meter = Typed("003:000", 1000, 1000, 1000), limit = Typed("003:000", 2001, 2001, 2001);
    TypedViews("applSM", {meter, limit});
    Place(5, "003:005", "appl1", 10, 10);
    Place(5, "003:000", "applSM", 10, 150);
    StartScripted();
    Open(5);
    const ZRCPARID a = Id("003:005", 7), b = Id("003:005", 8);
    auto flags = [&](const ZRCPARID& id) { return frame->m_pPicture->GetParmFlags(&id); };

    // Generic values from the buffer: the largest float shows "*****"; status 1 marks the value stale.
    ulk::ReadValCommand request;
    for (int par : {7, 8}) {
        ReadValPoint p{};
        p.node = 5;
        p.cid = 3;
        p.vid = 1;
        p.user_word = par;
        p.format = 250;
        p.net_word = 3;
        request.points.push_back(p);
    }
    GenericPointValue big{0, FLT_MAX}, noValid{1, 2.5f}, fine{0, 6.5f};
    GenericSlot slot{&big, &noValid};
    auto send = [&](UINT msg, void* w, const void* l) {
        coll().SendMessage(msg, reinterpret_cast<WPARAM>(w), reinterpret_cast<LPARAM>(l));
    };
    // While a stop aborts, nothing is taken; a count that does not match the request neither.
    send(WM_VUVUD_STOPPING, reinterpret_cast<void*>(1), nullptr);
    send(WM_VUVUD_GENERIC_BUFFERED, &request, &slot);
    EXPECT_EQ(flags(a) & ZRCPAR_UNREADABLE, 0);
    EXPECT_FLOAT_EQ(Value(b), 0.0f);
    send(WM_VUVUD_STOPPING, nullptr, nullptr);
    GenericSlot shortSlot{&fine};
    send(WM_VUVUD_GENERIC_BUFFERED, &request, &shortSlot);
    EXPECT_FLOAT_EQ(Value(a), 0.0f);
    send(WM_VUVUD_GENERIC_BUFFERED, &request, &slot);
    EXPECT_EQ(flags(a) & ZRCPAR_UNREADABLE, ZRCPAR_UNREADABLE);
    EXPECT_FLOAT_EQ(Value(b), 2.5f);
    EXPECT_EQ(flags(b) & kParStale, kParStale);
    EXPECT_EQ(flags(a) & kParStale, 0);

    // Meters from the buffer: the point's index selects the meter; an index past the unit's meters shows nothing.
    ulk::ReadMetersCommand meters;
    meters.meters.push_back(MeterPoint{{1001, 1001, 1001, 3}});
    meters.meters.push_back(MeterPoint{{1000, 1000, 1000, 3}});
    float kwh = 12.344f;
    MetersSlot meterSlot{&kwh};
    send(WM_VUVUD_METERS_BUFFERED, &meters, &meterSlot);
    EXPECT_FLOAT_EQ(Value(meter), 12.34f);

    // Monitor values: the detail's reading; nothing known for the unit shows "*****".
    ulk::ReadMonitorDetail display;
    MonitorItem item{};
    item.nodetype = 2;
    item.kind = 8;
    item.node = item.mod = item.point = 1;
    item.network = 3;
    display.items.push_back(item);
    MonitorPointValue detail{};
    detail.almhi_limit = 4.5;
    MonitorSlot monitors{{"2-1-1-1", &detail}};
    send(WM_VUVUD_MONITOR_BUFFERED, &display, &monitors);
    EXPECT_FLOAT_EQ(Value(limit), 4.5f);
    EXPECT_EQ(flags(limit) & ZRCPAR_UNREADABLE, 0);
    MonitorSlot empty;
    send(WM_VUVUD_MONITOR_LIVE, &display, &empty);
    EXPECT_EQ(flags(limit) & ZRCPAR_UNREADABLE, ZRCPAR_UNREADABLE);
}

TEST_F(Collector, AfterShowingAnotherPictureTheBufferedValuesComeFirst) {
    // Picture 5 and a second picture 6 on the same unit, both in the overview.
    Head(5, "Cooler");
    Head(6, "Cooler again");
    Place(6, "003:005", "appl1", 40, 40);
    pictureDialogs = true;
    IpSetUp();
    Start();
    const ZRCPARID a = Id("003:005", 7), b = Id("003:005", 8);
    ASSERT_TRUE(PumpUntil([&] { return Value(a) == -18.5f && Value(b) == -18.5f; }, 15000)) << Value(a);
    ASSERT_TRUE(PumpUntil([&] { return frame->m_nCollectBusy == 0; }, 5000));
    // Following the link to picture 6: collection stops for it, the buffers stay.
    frame->SendMessage(WM_VUVUD_FOLLOW_LINK, 6);
    ASSERT_TRUE(PumpUntil([&] { return frame->m_nPicture == 6 && frame->m_bLiveValues; }, 15000));
    EXPECT_EQ(frame->m_BackList, std::vector<int16_t>{5});
    ASSERT_TRUE(PumpUntil([&] { return frame->m_nCollectBusy == 0; }, 5000));
    // Back on picture 5 with the unit silent: its freshly loaded objects show
    // what they showed before, from the buffer. The units' mutex is held here
    // until the new thread is up, and then the window is busy while the thread
    // replays the buffer and probes the silent unit: what the replay posted
    // still shows once the window reads it.
    HANDLE units = CreateMutex(nullptr, TRUE, "Global\\VERERIZO.exe");
    ASSERT_NE(units, nullptr);
    peer->set("down=1");
    frame->SendMessage(WM_COMMAND, 12);
    ASSERT_TRUE(PumpUntil([&] { return frame->m_nPicture == 5; }, 15000));
    EXPECT_EQ(Value(a), 0.0f);  // loaded, not yet collected
    ASSERT_TRUE(PumpUntil([&] { return coll().m_pThread != nullptr; }, 15000));
    EXPECT_TRUE(coll().m_pThread->Buffered());
    mallopt(M_PERTURB, 0x5a);  // what is freed meanwhile does not read as it was
    ReleaseMutex(units);
    CloseHandle(units);
    // The thread either waits for the window or finds the unit gone.
    // The unit's record is there from the earlier passes; only its state moves.
    const auto unit = UnitConnections().find(peer->host(0));
    ASSERT_NE(unit, UnitConnections().end());
    const DWORD busy = GetTickCount();
    while (!coll().m_pThread->AwaitsTheWindow() && unit->second.state == 2 && GetTickCount() - busy < 20000)
        Sleep(20);
    EXPECT_TRUE(coll().m_pThread->AwaitsTheWindow() || unit->second.state != 2)
        << "in 20 s the thread neither waited for the window nor found the unit gone";
    Sleep(1000);
    ASSERT_TRUE(PumpUntil([&] { return Value(a) == -18.5f && Value(b) == -18.5f; }, 15000)) << Value(a);
    frame->SendMessage(WM_COMMAND, 2);
    ASSERT_TRUE(PumpUntil([&] { return !frame->m_bLiveValues; }, 15000));
}
