// The plant overview of a system-manager list against the system-manager
// stand-in: the worker reads every cycle inside the shared mutex and the
// values reach the overview's lines without the field-bus dispatcher; Close
// ends the worker by request, also in the middle of a read, and leaves the
// mutex free.
#include "LogCollection.h"
#include "PARLISTZRSC.h"
#include "SCServiceReads.h"
#include "VNETCNF.h"
#include "SmStandIn.h"
#include "ZrcbProgramTest.h"
#include "zrtest/unit_peer.h"

namespace {

using namespace zrcbtest;

constexpr uint32_t kVirAddr = 0x04081003;

class ZrcbPlantList : public ZrcbProgram {
protected:
    static void SetUpTestSuite() {
        ZrcbProgram::SetUpTestSuite();
        peer_ = new zrtest::UnitPeer({"127.0.0.13"});
    }
    static void TearDownTestSuite() {
        delete peer_;
        peer_ = nullptr;
        ZrcbProgram::TearDownTestSuite();
    }
    void SetUp() override {
        ZrcbProgram::SetUp();
        Tesk("[Plant List]\r\nFront_end=1\r\n[ZRCCtrl]\r\nDeviceType=1\r\n");
        ASSERT_TRUE(db().exec("DELETE FROM PARLISTZRSC"));
        ASSERT_LE(DbOpenC("PARLISTZRSC", 0), 0);
        // A short pause between cycles lets several of them fit into the tests' waits; TearDown
        // puts back 9000, as the variable is global.
        g_PlantListPauseMs = 100;
        ForgetOverviewConnections();
        NETCNF u{};
        Put(u.szSysAdr, "012:002");
        Put(u.szIdCode, "Store 12");
        Put(u.szZRCId, "08412345V1.02");
        Put(u.szDesId, "DES-PL");
        u.iUSType = 36;
        u.uVirAddr = kVirAddr;
        u.byMCBVersNo = 16;
        u.wNetCnfCheckSum = 3;
        Put(u.DomainAdr, "00");
        Put(u.SubNetAdr, "000");
        ASSERT_EQ(DbInsertC("NETCNF", 0, &u, sizeof u), 0);
        VNETCNF row{};
        row.vn_u_vna_uVirAddr = kVirAddr;
        row.vn_MsgType = 37;
        std::strncpy(row.ro_szNo, peer_->host().c_str(), sizeof row.ro_szNo - 1);
        row.byMCBVersNo = 16;
        row.wNetCnfCheckSum = 3;
        row.ro_sid_u_uPW = 4711;
        ASSERT_EQ(DbInsertC("VNETCNF", 0, &row, sizeof row), 0);
        for (auto [vid, name] : {std::pair{41, "Set point"}, std::pair{98, "Probe"}}) {
            ZRCDES d = Row("DES-PL", 1, 0, static_cast<int16_t>(vid), 1, 250, vid == 41, name, "Service");
            d.iUSType = 36;
            Put(d.szZRCId, "08412345V1.02");
            Description(d);
        }
        PARLISTZRSC l{};
        Put(l.szParListName, "Managers");
        Put(l.szParListTitle, "Store 12");
        Put(l.domain, "00");
        Put(l.subnet, "000");
        for (int vid : {41, 98}) {
            // byCnt is index and count at once: the entries land in pa[0] and pa[1], and byCnt
            // ends at 2.
            ParListEntryZRSC& e = l.pa[l.byCnt++];
            Put(e.szIdCode, "08412345V1.02");
            // Net 12 and unit 2 must match the address 012:002 of the NETCNF row.
            e.byNet = 12;
            e.byUnit = 2;
            e.wBlockType = 0;
            e.wBlockNo = static_cast<uint16_t>(vid);
            e.wParNo = 1;
            e.wFourth = 1;
        }
        ASSERT_EQ(DbInsertC("PARLISTZRSC", 0, &l, sizeof l), 0);
        User(1, {});
        // Without a dispatcher, a value that reaches the overview can only have come over the
        // system-manager path.
        g_Dispatcher = nullptr;
    }
    void TearDown() override {
        g_PlantListPauseMs = 9000;
        ZrcbProgram::TearDown();
    }
    static INT_PTR Open() {
        char text[80] = {};
        std::snprintf(text, sizeof text, "%-16s   Store 12", "Managers");
        // The terminator cuts the line after its 16-character name field, so the dialog gets
        // "Managers" padded with eight blanks, while the title still lies behind it in the buffer.
        text[16] = 0;
        return DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_OVERVIEW), nullptr, ZRCB061ShowZRCParLstProc,
                              reinterpret_cast<LPARAM>(text));
    }
    size_t Requests(const char* action) const { return PeerRequests(*peer_, action); }
    static bool MutexFree() { return TrafficMutexFree(); }
    static zrtest::UnitPeer* peer_;
};
zrtest::UnitPeer* ZrcbPlantList::peer_ = nullptr;

TEST_F(ZrcbPlantList, TheWorkerReadsEveryCycleAndCloseEndsItEvenDuringARead) {
    std::vector<std::string> lines;
    size_t reads = 0, later = 0;
    bool running = false, inRead = false;
    zrm::driver::OnDialog overview(IDD_OVERVIEW, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, 101);
        const bool shown = PumpUntil([&] {
            const auto l = Lines(list);
            // Name and text columns fill 50 characters, so a longer line is one that has received
            // its value.
            return l.size() == 2 && l[0].size() > 50;
        }, 15000);
        lines = Lines(list);
        EXPECT_TRUE(shown) << testing::PrintToString(lines);
        running = PlantListWorkersRunning();
        reads = Requests("read_val");
        EXPECT_TRUE(PumpUntil([&] { return Requests("read_val") >= reads + 4; }, 15000));
        later = Requests("read_val");
        // Close while the unit answers slowly: the worker ends by itself and lets go of the mutex.
        peer_->faults("slow,slow,slow");
        // A taken mutex shows that the worker is in its traffic section, so the cancel falls into
        // a slow read and not into the pause.
        inRead = PumpUntil([] { return !MutexFree(); }, 10000);
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    Open();
    peer_->faults("ok,ok,ok");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 50), " Store 12           Set point                     ");
    EXPECT_EQ(lines[0].substr(50), "        -18.5");
    EXPECT_EQ(lines[1].size(), 50u);  // the unit has no valid value for this point: not shown
    EXPECT_TRUE(running);
    EXPECT_GT(later, reads);
    EXPECT_TRUE(inRead);
    EXPECT_FALSE(PlantListWorkersRunning());
    EXPECT_TRUE(MutexFree());
    EXPECT_EQ(Get_PlantListCloseButtonPressed(), 0);  // the flags are cleared at the end
    // The message is evaluated only on failure, so boxes_[0] is not touched while the vector is
    // empty.
    EXPECT_TRUE(boxes_.empty()) << boxes_[0];
}

TEST_F(ZrcbPlantList, ACommunicationErrorIsToldAndClosesTheOverview) {
    bool ended = false;
    zrm::driver::OnDialog overview(IDD_OVERVIEW, [&](const OpenedDialog& d) {
        ASSERT_TRUE(PumpUntil([] { return PlantListWorkersRunning(); }, 10000));
        PostMessage(d.dialog, WM_ZRSC_SERVICE_ERROR, 0, 2616);
        ended = PumpUntil([&] { return !IsWindowVisible(d.dialog); }, 10000);
        // If the overview stays open it is cancelled here, so that Open returns and the failure
        // shows up below instead of a hang.
        if (!ended) zrm::driver::click(d.dialog, IDCANCEL);
    });
    Open();
    EXPECT_TRUE(ended);
    EXPECT_EQ(boxes_, std::vector<std::string>{"Communication Error"});
    EXPECT_FALSE(PlantListWorkersRunning());
}

}  // namespace
