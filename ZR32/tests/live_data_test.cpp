// Live data of plant pictures against the unit stand-in: passes of every
// kind of point over two units, a unit that goes silent, the rebuild rules
// of the request lists, the stop and the abort, and the buffers.
#include <thread>

#include "PlantPeerTest.h"
#include "ServiceMessage.h"
#include "UnitLink/UnitLink.h"

namespace {

constexpr int kPicture = 7;

class LiveData : public PlantPeerTest {
protected:
    static void SetUpTestSuite() { peer_ = new zrtest::UnitPeer({"127.0.0.2", "127.0.0.3"}); }
    static void TearDownTestSuite() {
        delete peer_;
        peer_ = nullptr;
    }
    void SetUp() override {
        PlantPeerTest::SetUp();
        a_ = peer_->host(0);
        b_ = peer_->host(1);
        units_ = {{a_, {kVuvudUnitReachable}}, {b_, {kVuvudUnitReachable}}};
        StartVuvudDataCollection();
    }
    void TearDown() override {
        StopVuvudDataCollection(window_);
        Erase_MMonPointRespBuffer_On_Close_Of_Vuvud_Overview();
        Erase_MVuvudGenericBuffer_On_Close_Of_Vuvud_Overview();
        Erase_MVuvudIOBuffer_On_Close_Of_Vuvud_Overview();
        Erase_MVuvudMetersBuffer_On_Close_Of_Vuvud_Overview();
        Erase_MVuvudRespBufferTime_On_Close_Of_Vuvud_Overview();
        PlantPeerTest::TearDown();
    }
    // n generic points of a unit (node 1..n), unit key k.
    VuvudPointList Generic(const std::string& host, int n, int key, int vid = 2) {
        VuvudPointList l;
        for (int i = 1; i <= n; ++i) l.push_back(Point(host, {16, i, 0, vid, 0, 250, 0, key}));
        return l;
    }
    static VuvudPointList Join(VuvudPointList a, const VuvudPointList& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    // Every collection call once, live or buffered.
    void AllKinds(VuvudPointList& generic, VuvudPointList& io, VuvudPointList& monitors, int buffered) {
        SetupPlant_ConnectGeneric(window_, generic, units_, kPicture, buffered);
        SetupPlant_ConnectMeters(window_, io, units_, kPicture, buffered);
        SetupPlant_ConnectRelays(window_, io, units_, kPicture, buffered);
        SetupPlant_ConnectSensors(window_, io, units_, kPicture, buffered);
        SetupPlant_ConnectInputs(window_, io, units_, kPicture, buffered);
        SetupPlant_ConnectOutputs(window_, io, units_, kPicture, buffered);
        SetupPlant_ConnectMonitors(window_, monitors, units_, kPicture, buffered);
    }

    static zrtest::UnitPeer* peer_;
    std::string a_, b_;
    VuvudUnitMap units_;
};
zrtest::UnitPeer* LiveData::peer_ = nullptr;

TEST_F(LiveData, EveryKindOfPointIsReadLiveThenReplayedFromTheBuffers) {
    VuvudPointList generic = Join(Generic(a_, 3, 1), Generic(b_, 2, 2));
    VuvudPointList io = {Point(a_, {0, 1, 1, 1, 0, 0, 0, 1}), Point(a_, {0, 1, 1, 2, 0, 0, 0, 1}),
                         Point(b_, {0, 2, 1, 1, 0, 0, 0, 2})};
    VuvudPointList monitors = {Point(a_, {0, 1, 1, 1, 0, 0, 5, 1}, 2), Point(a_, {0, 1001, 1001, 1001, 0, 0, 5, 1}, 5),
                               Point(b_, {0, 3, 1, 4, 0, 0, 6, 2}, 2)};
    AllKinds(generic, io, monitors, 0);
    auto live = Take();
    // One read per unit and kind: two of each.
    auto gen = Only(live, WM_VUVUD_GENERIC_LIVE);
    ASSERT_EQ(gen.size(), 2u);
    EXPECT_EQ(gen[0].time, 3u);
    EXPECT_EQ(gen[1].time, 2u);
    EXPECT_EQ(Count(live, WM_VUVUD_METERS_LIVE), 2u);
    EXPECT_EQ(Count(live, WM_VUVUD_IO_LIVE), 8u);
    EXPECT_EQ(Count(live, WM_VUVUD_MONITOR_LIVE), 2u);
    EXPECT_EQ(Count(live, WM_VUVUD_PASS_END), 7u);
    auto ends = Only(live, WM_SVC_ANSWER);
    ASSERT_EQ(ends.size(), 6u);  // the monitor call has none
    for (const MSG& m : ends) EXPECT_EQ(static_cast<uint32_t>(m.lParam), static_cast<uint32_t>(MAKELONG(0x8000, 310)));

    // The buffers hold each unit's last values.
    const GenericSlot* ga = zr32::live::GenericSlotOf(kPicture, a_);
    ASSERT_NE(ga, nullptr);
    ASSERT_EQ(ga->size(), 3u);
    EXPECT_FLOAT_EQ((*ga)[0]->value, -18.5f);
    EXPECT_EQ((*ga)[0]->status, 0);
    const IOSlot* relays = zr32::live::IOSlotOf(kPicture, a_, 1);
    ASSERT_NE(relays, nullptr);
    ASSERT_EQ(relays->size(), 1u);
    EXPECT_EQ(relays->front()->size(), 2u);
    const MetersSlot* meters = zr32::live::MetersSlotOf(kPicture, b_);
    ASSERT_TRUE(meters && meters->size() == 1);
    EXPECT_FLOAT_EQ(*meters->front(), 1234.5f);
    const MonitorSlot* mon = zr32::live::MonitorSlotOf(kPicture, a_);
    ASSERT_NE(mon, nullptr);
    ASSERT_EQ(mon->size(), 1u);  // both points of A are one monitor point
    EXPECT_DOUBLE_EQ(mon->at("2-1-1-1")->almhi_limit, 5.0);
    EXPECT_EQ(+mon->at("2-1-1-1")->almhi_dur, 30);

    // The buffered pass posts the slots without asking the units.
    const size_t before = peer_->requests(0).size() + peer_->requests(1).size();
    EXPECT_TRUE(Is_Buffer_Period_Within_Valid_Range(kPicture));
    AllKinds(generic, io, monitors, 1);
    auto replay = Take();
    EXPECT_EQ(peer_->requests(0).size() + peer_->requests(1).size(), before);
    auto g = Only(replay, WM_VUVUD_GENERIC_BUFFERED);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(reinterpret_cast<const GenericSlot*>(g[0].lParam), ga);
    EXPECT_EQ(Count(replay, WM_VUVUD_METERS_BUFFERED), 2u);
    auto ioMsgs = Only(replay, WM_VUVUD_IO_BUFFERED);
    ASSERT_EQ(ioMsgs.size(), 8u);
    EXPECT_EQ(reinterpret_cast<const std::vector<float>*>(ioMsgs[0].lParam), relays->front());
    EXPECT_EQ(Count(replay, WM_VUVUD_MONITOR_BUFFERED), 2u);
    EXPECT_EQ(Count(replay, WM_VUVUD_GENERIC_LIVE), 0u);
}

TEST_F(LiveData, TheListIsKeptForTheSameCountAndSplitWhereAUnitComesBack) {
    size_t markA = peer_->requests(0).size(), markB = peer_->requests(1).size();
    // A, B, A again: three commands, two of them to A.
    VuvudPointList points = Join(Join(Generic(a_, 2, 1), Generic(b_, 1, 2)), Generic(a_, 1, 1));
    SetupPlant_ConnectGeneric(window_, points, units_, kPicture, 0);
    EXPECT_EQ(NewRequests(*peer_, 0, markA).size(), 2u);
    EXPECT_EQ(NewRequests(*peer_, 1, markB).size(), 1u);
    EXPECT_EQ(Count(Take(), WM_VUVUD_GENERIC_LIVE), 3u);

    // The same number of points in another order: the old list, unchanged.
    VuvudPointList shuffled = Join(Generic(b_, 3, 2), Generic(a_, 1, 1));
    SetupPlant_ConnectGeneric(window_, shuffled, units_, kPicture, 0);
    auto reqA = NewRequests(*peer_, 0, markA);
    ASSERT_EQ(reqA.size(), 2u);
    EXPECT_EQ(Occurrences(reqA[0], "<val "), 2u);
    EXPECT_EQ(NewRequests(*peer_, 1, markB).size(), 1u);
    Take();

    // A unit that is not reachable contributes nothing; nothing left: only the end.
    VuvudUnitMap away = {{a_, {1}}, {b_, {3}}};
    VuvudPointList one = Generic(a_, 1, 1);
    SetupPlant_ConnectGeneric(window_, one, away, kPicture, 0);
    auto msgs = Take();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].message, static_cast<UINT>(WM_SVC_ANSWER));
    SetupPlant_ConnectMonitors(window_, one, away, kPicture, 0);
    msgs = Take();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].message, static_cast<UINT>(WM_VUVUD_PASS_END));

    // Nothing to read or no units: nothing at all.
    VuvudPointList none;
    VuvudUnitMap noUnits;
    SetupPlant_ConnectGeneric(window_, none, units_, kPicture, 0);
    SetupPlant_ConnectMeters(window_, one, noUnits, kPicture, 0);
    SetupPlant_ConnectMonitors(window_, none, units_, kPicture, 0);
    EXPECT_TRUE(Take().empty());
}

TEST_F(LiveData, AMonitorAddressIsAskedOncePerUnitAndOnEveryUnit) {
    size_t markA = peer_->requests(0).size(), markB = peer_->requests(1).size();
    // Kinds 2 and 8 of one point of A, and the same address on B.
    VuvudPointList points = {Point(a_, {0, 4, 2, 6, 0, 0, 9, 1}, 2), Point(a_, {0, 2004, 2002, 2006, 0, 0, 9, 1}, 8),
                             Point(b_, {0, 4, 2, 6, 0, 0, 9, 2}, 2)};
    SetupPlant_ConnectMonitors(window_, points, units_, kPicture, 0);
    auto reqA = NewRequests(*peer_, 0, markA), reqB = NewRequests(*peer_, 1, markB);
    ASSERT_EQ(reqA.size(), 1u);
    ASSERT_EQ(reqB.size(), 1u);
    EXPECT_EQ(Occurrences(reqA[0], "<monitor "), 1u);
    EXPECT_EQ(Occurrences(reqB[0], "<monitor "), 1u);
    auto msgs = Only(Take(), WM_VUVUD_MONITOR_LIVE);
    ASSERT_EQ(msgs.size(), 2u);
    // The display command keeps both points of A.
    EXPECT_EQ(reinterpret_cast<ulk::ReadMonitorDetail*>(msgs[0].wParam)->items.size(), 2u);
    const MonitorSlot* b = zr32::live::MonitorSlotOf(kPicture, b_);
    ASSERT_TRUE(b && b->count("2-4-2-6"));
    EXPECT_DOUBLE_EQ(b->at("2-4-2-6")->almlo_limit, -30.0);
}

TEST_F(LiveData, AUnitThatGoesSilentLosesItsValuesWhileTheOtherStaysFresh) {
    zrtest::UnitPeer peer({"127.0.0.4", "127.0.0.5"});
    const std::string a = peer.host(0), b = peer.host(1);
    units_ = {{a, {kVuvudUnitReachable}}, {b, {kVuvudUnitReachable}}};
    VuvudPointList generic = Join(Generic(a, 2, 1), Generic(b, 2, 2));
    VuvudPointList io = {Point(a, {0, 1, 1, 1, 0, 0, 0, 1}), Point(b, {0, 1, 1, 1, 0, 0, 0, 2})};
    SetupPlant_ConnectGeneric(window_, generic, units_, 3, 0);
    SetupPlant_ConnectInputs(window_, io, units_, 3, 0);
    auto first = Take();
    EXPECT_EQ(Count(first, WM_VUVUD_GENERIC_LIVE), 2u);
    EXPECT_EQ(Count(first, WM_VUVUD_IO_LIVE), 2u);

    peer.set("down=1", 1);
    SetupPlant_ConnectGeneric(window_, generic, units_, 3, 0);
    SetupPlant_ConnectInputs(window_, io, units_, 3, 0);
    auto second = Take();
    auto gen = Only(second, WM_VUVUD_GENERIC_LIVE);
    ASSERT_EQ(gen.size(), 1u);
    EXPECT_EQ(Count(second, WM_VUVUD_IO_LIVE), 1u);
    EXPECT_EQ(Count(second, WM_SVC_ANSWER), 2u);
    EXPECT_EQ(zr32::live::GenericSlotOf(3, a)->size(), 2u);
    EXPECT_TRUE(zr32::live::GenericSlotOf(3, b)->empty());
    EXPECT_TRUE(zr32::live::IOSlotOf(3, b, 3)->empty());

    // The replay has values only for the unit that answered.
    SetupPlant_ConnectGeneric(window_, generic, units_, 3, 1);
    auto replay = Only(Take(), WM_VUVUD_GENERIC_BUFFERED);
    ASSERT_EQ(replay.size(), 1u);
    EXPECT_EQ(reinterpret_cast<const GenericSlot*>(replay[0].lParam), zr32::live::GenericSlotOf(3, a));
}

TEST_F(LiveData, DuringAStopTheCallsDoNoWorkAndTheStopWaitsForTheDisplay) {
    VuvudPointList generic = Generic(a_, 2, 1);
    SetupPlant_ConnectGeneric(window_, generic, units_, kPicture, 0);
    Take();
    // The window still shows a message: the stop waits for it.
    Set_Is_Vuvud_Data_On_Display(1);
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        StopVuvudDataCollection(window_);
        stopped = true;
    });
    while (Count(plantpeer::g_msgs, WM_VUVUD_STOPPING) == 0) {
        Pump();
        Sleep(5);
    }
    size_t mark = peer_->requests(0).size();
    SetupPlant_ConnectGeneric(window_, generic, units_, kPicture, 0);
    SetupPlant_ConnectMonitors(window_, generic, units_, kPicture, 0);
    Sleep(100);
    EXPECT_FALSE(stopped);
    auto during = Take();
    EXPECT_EQ(NewRequests(*peer_, 0, mark).size(), 0u);
    ASSERT_EQ(during.size(), 2u);  // 1417 (1) and the generic call's end
    EXPECT_EQ(during[0].message, static_cast<UINT>(WM_VUVUD_STOPPING));
    EXPECT_EQ(during[0].wParam, 1u);
    EXPECT_EQ(during[1].message, static_cast<UINT>(WM_SVC_ANSWER));
    EXPECT_EQ(zr32::live::GenericSlotOf(kPicture, a_)->size(), 2u);

    Set_Is_Vuvud_Data_On_Display(0);
    stopper.join();
    auto after = Take();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].wParam, 0u);
    // The buffers stay; collection is off until it is started again.
    EXPECT_EQ(zr32::live::GenericSlotOf(kPicture, a_)->size(), 2u);
    SetupPlant_ConnectGeneric(window_, generic, units_, kPicture, 0);
    EXPECT_EQ(Count(Take(), WM_VUVUD_GENERIC_LIVE), 0u);
}

TEST_F(LiveData, AStopCutsARunningMonitorReadShortAtItsNextPage) {
    zrtest::UnitPeer peer({"127.0.0.6"});
    const std::string host = peer.host(0);
    units_ = {{host, {kVuvudUnitReachable}}};
    // 100 monitor points: four pages of 25, each answered slowly.
    VuvudPointList points;
    for (int i = 1; i <= 100; ++i) points.push_back(Point(host, {0, i, 1, 1, 0, 0, i, 1}, 2));
    peer.faults("slow,slow,slow,slow");
    std::thread collector([&] { SetupPlant_ConnectMonitors(window_, points, units_, 9, 0); });
    for (DWORD start = GetTickCount(); peer.requests(0).empty() && GetTickCount() - start < 15000;) Sleep(10);
    EXPECT_FALSE(peer.requests(0).empty()) << "no monitor read reached the unit in 15 s";
    StopVuvudDataCollection(window_);
    collector.join();
    EXPECT_LT(peer.requests(0).size(), 4u);
    EXPECT_EQ(ulk::UnitLink::Get_m_nLiveDataInAbort(), 0);
    auto msgs = Take();
    EXPECT_EQ(Count(msgs, WM_VUVUD_STOPPING), 2u);
}

TEST_F(LiveData, FreshnessFollowsTheBufferPeriod) {
    VuvudPointList generic = Generic(a_, 1, 1);
    SetupPlant_ConnectGeneric(window_, generic, units_, 11, 0);
    Take();
    struct Case {
        const char* period;
        bool fresh;
    } cases[] = {{"", true}, {"15", true}, {"16", false}, {"0", false}, {"-3", false}, {"1", true}};
    for (const Case& c : cases) {
        WriteIni(*c.period ? std::string("[Vuvud]\r\nBufferPeriod=") + c.period + "\r\n" : "");
        EXPECT_EQ(Is_Buffer_Period_Within_Valid_Range(11), c.fresh) << c.period;
    }
    WriteIni("[Vuvud]\r\nBufferPeriod=10\r\n");
    // A picture whose time is older than the period is stale until it is saved again.
    zr32::live::SetBufferTime(11, time(nullptr) - 11 * 60);
    EXPECT_FALSE(Is_Buffer_Period_Within_Valid_Range(11));
    EXPECT_EQ(Save_New_Buffer_Time(11), 1);
    EXPECT_TRUE(Is_Buffer_Period_Within_Valid_Range(11));
    zr32::live::SetBufferTime(11, time(nullptr) + 3600);  // later than now counts as fresh
    EXPECT_TRUE(Is_Buffer_Period_Within_Valid_Range(11));
    // A picture that never collected has no time, and gets none.
    EXPECT_EQ(Save_New_Buffer_Time(12), 2);
    EXPECT_FALSE(Is_Buffer_Period_Within_Valid_Range(12));
    // Erasing empties the slots and the times.
    Erase_MVuvudGenericBuffer_On_Close_Of_Vuvud_Overview();
    Erase_MVuvudRespBufferTime_On_Close_Of_Vuvud_Overview();
    EXPECT_EQ(zr32::live::GenericSlotOf(11, a_), nullptr);
    EXPECT_EQ(Save_New_Buffer_Time(11), 2);
}

TEST(LiveDataText, EscapingCutsBeforeItEscapes) {
    struct Case {
        const char* in;
        unsigned limit;
        const char* out;
    } cases[] = {
        {"O'Brien", 33, "O\\'Brien"},
        {"", 33, ""},
        {"abcdefghij", 5, "abcdef"},         // limit + 1 characters
        {"abcde'", 5, "abcde"},              // the quote would be cut in half: left out
        {"ab\\c\"d", 17, "ab\\\\c\\\"d"},
        {"line\nend", 17, "line\\nend"},
    };
    for (const Case& c : cases) {
        char buffer[80] = {};
        std::strcpy(buffer, c.in);
        EXPECT_EQ(ReplaceEscapeCharacters(buffer, c.limit), 0);
        EXPECT_STREQ(buffer, c.out) << c.in;
        EXPECT_LE(std::strlen(buffer), c.limit + 1);
    }
}

TEST(LiveDataState, TheCollectionStateIsPublishedOncePerProcess) {
    zrtest::ScopedSession session;
    EXPECT_EQ(ReadVuvudCollectionStateFromMemory(), 0);  // not published yet: nothing read
    EXPECT_EQ(SetVuvudDataCollectionState(4), 4);
    EXPECT_EQ(SaveVuvudCollectionStateInMemory(3), 0);
    EXPECT_EQ(SaveVuvudCollectionStateInMemory(5), 1);
    SetVuvudDataCollectionState(9);
    ReadVuvudCollectionStateFromMemory();
    EXPECT_EQ(zr32::live::CollectionState(), 3);
    ResetVuvudCollectionStateInMemory(1);
    SetVuvudDataCollectionState(9);
    ReadVuvudCollectionStateFromMemory();
    EXPECT_EQ(zr32::live::CollectionState(), 1);
}

TEST(LiveDataProbe, TheTwoProbesReportOneAnswerInOppositeSenses) {
    zrtest::ScopedSession session;
    zrtest::UnitPeer peer({"127.0.0.7"});
    std::string host = peer.host(0), away = "127.0.0.1:1";
    EXPECT_EQ(SCVuvudConnection(nullptr, host.data()), 0);
    EXPECT_EQ(SCVerErizoConnection(nullptr, host.data()), 1);
    EXPECT_NE(SCVuvudConnection(nullptr, away.data()), 0);
    EXPECT_EQ(SCVerErizoConnection(nullptr, away.data()), 0);
}

}  // namespace
