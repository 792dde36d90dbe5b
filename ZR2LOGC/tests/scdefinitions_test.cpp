// A system manager's log configuration stored from its upload pages: the
// point numbering per group, the points that are skipped, the first upload
// stored without a question, names changed later written through, and a
// changed structure stored only after the user agreed.
#include "CollectorDbTest.h"
#include "UnitLink/Commands.h"
#include "zrplatform/msgbox.h"

namespace {

using namespace collectortest;

// Four parts are packed into 32 bits at shifts 26, 18, 10 and 0; here 5, 1, 7 and 9 give
// 335813641. The queries below compare that decimal value with uVirAddr.
constexpr uint32_t kUnit = (5u << 26) | (1u << 18) | (7u << 10) | 9u;

// The parameters a to d land in mod, point, cid and vid, in that order. The id becomes hist_index,
// which the tables show as UniqueId.
HistoryCfgRecord Point(const char* group, const char* text, int kind, int node, int a, int b, int c, int d, int id) {
    HistoryCfgRecord r;
    r.devicename = group;
    r.name = text;
    r.nodetype = kind;
    r.node = node;
    r.mod = a;
    r.point = b;
    r.cid = c;
    r.vid = d;
    r.hist_index = id;
    return r;
}

class SCDefinitions : public CollectorDbTest {
protected:
    // The order matters: the unit's row must exist before ReadUnitRequest can load it, and the job
    // adopts the unit before an upload is sent. The version word is set by hand here, without
    // LoadSystemManagerVersion.
    void SetUp() override {
        CollectorDbTest::SetUp();
        AddUnit(kUnit, kFamilySC, "127.0.0.1");
        c_ = std::make_unique<Collector>(kFamilySC);
        UnitCollectRequest unit{};
        ASSERT_TRUE(ReadUnitRequest(kUnit, unit, nullptr));
        c_->job->AdoptUnit(unit, LogOnResult{});
        c_->job->Uploading().versionWord = 1;
    }
    // The collector is destroyed first, while everything the base fixture set up still exists.
    void TearDown() override {
        c_.reset();
        CollectorDbTest::TearDown();
    }
    // Sends the pages one by one and then the end message. A page travels as a raw pointer in
    // LPARAM and is not deleted here, so it belongs to the receiving window from then on.
    // SendMessage returns only after the message was handled, so a test can read the tables as
    // soon as this returns.
    void Upload(std::vector<std::vector<HistoryCfgRecord>> pages, const char* unitName = "SC 1") {
        for (auto& records : pages) {
            auto* page = new ulk::ReadHistoryConfigResponse;
            page->records.assign(records.begin(), records.end());
            page->unit_name = unitName;
            ::SendMessage(c_->job->GetSafeHwnd(), WM_ZR2_SC_LOGCONFIG, 0, reinterpret_cast<LPARAM>(page));
        }
        ::SendMessage(c_->job->GetSafeHwnd(), WM_ZR2_SC_LOGCONFIG_END, 0, 0);
    }
    // The parameter changes one text and nothing else, so a second upload can differ in a name
    // while its structure stays the same. Of the ids 100 to 104, the first three are stored.
    static std::vector<HistoryCfgRecord> Page(const char* firstText = "Suction") {
        return {
            Point("Rack A", firstText, 16, 5, 0, 0, 11, 1, 100),
            Point("Rack A", "Discharge", 16, 5, 0, 0, 11, 2, 101),
            Point("", "Room", 6, 0, 0, 0, 0, 0, 102),       // kind 6 with A and B 0: taken
            Point("Skip", "None", 7, 0, 0, 0, 0, 0, 103),   // kind 7 with A and B 0: skipped
            Point("Skip", "None", 16, 0, 0, 0, 4, 4, 104),  // a controller point without its address: skipped
        };
    }
    std::unique_ptr<Collector> c_;
};

TEST_F(SCDefinitions, TheFirstUploadIsStoredWithItsNumbering) {
    Upload({Page()});
    // The sort puts each group's head (byRecType 0) before its points (byRecType 1): index 0 and 1
    // belong to group 0, index 2 to 4 to group 5. The group number is the node of the records.
    auto defs = db().rows("SELECT byRecType, wLogGrp, wLogProb, wGrpCid, wCid, wVid, UniqueId, u_StmDat_szLogGrpName "
                          "FROM ZR2LOGDF WHERE uVirAddr = " + std::to_string(kUnit) +
                          " ORDER BY wLogGrp, byRecType, wLogProb");
    ASSERT_EQ(defs.size(), 5u) << "two heads and three points";
    EXPECT_EQ(defs[0], (std::vector<std::string>{"0", "0", "0", "6", "0", "0", "0", "SC617"}))
        << "no point name: the model's name";
    defs[1].resize(7);  // a point row has no names
    EXPECT_EQ(defs[1], (std::vector<std::string>{"1", "0", "1", "6", "0", "0", "102"}));
    EXPECT_EQ(defs[2], (std::vector<std::string>{"0", "5", "0", "16", "0", "0", "0", "Rack A"}));
    EXPECT_EQ(defs[3][2], "1");
    EXPECT_EQ(defs[4][2], "2") << "two points of one controller: 1 and 2";
    EXPECT_EQ(defs[4][4], "11");
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZR2LOG WHERE byRecType = 1 AND uVirAddr = " + std::to_string(kUnit)), "3");
    EXPECT_EQ(One("SELECT u_ParStmDat_szParText FROM ZR2LOG WHERE UniqueId = 101"), "Discharge");
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZR2LOGCL WHERE uVirAddr = " + std::to_string(kUnit)), "1");
    EXPECT_EQ(c_->job->Status().state, 6);
    EXPECT_TRUE(c_->job->NewDefinitions().empty()) << "the work areas are emptied";
}

TEST_F(SCDefinitions, NamesChangedAreWrittenThroughWithoutAQuestion) {
    Upload({Page()});
    int boxes = 0;
    // The handler answers No, so a question asked by mistake would show in the counter and could
    // also keep the new names out of the tables.
    zrm::ScopedMessageBoxHandler h([&](const zrm::MessageBoxRequest&) {
        ++boxes;
        return IDNO;
    });
    // Both new names hold an apostrophe, which would end an SQL text literal early if it were
    // written without doubling.
    Upload({Page("Suction's pressure")}, "SC 1'b");
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(One("SELECT u_ParStmDat_szParText FROM ZR2LOG WHERE UniqueId = 100"), "Suction's pressure");
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZR2LOGDF WHERE byRecType = 0 AND u_StmDat_szDeviceName = 'SC 1''b'"), "2");
}

TEST_F(SCDefinitions, AChangedStructureIsStoredOnlyWhenTheUserAgrees) {
    Upload({Page()});
    std::vector<HistoryCfgRecord> smaller = Page();
    smaller.erase(smaller.begin() + 1);  // the unit no longer logs "Discharge"
    int boxes = 0;
    int answer = IDNO;
    // The lambda captures answer by reference, so the assignment further down changes the reply
    // without a new handler.
    zrm::ScopedMessageBoxHandler h([&](const zrm::MessageBoxRequest& r) {
        ++boxes;
        EXPECT_EQ(r.caption, "Conflict found");
        return answer;
    });
    Upload({smaller});
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZR2LOG WHERE UniqueId = 101"), "1") << "No: nothing changes";
    answer = IDYES;
    // The refused upload left the stored structure as it was, so the same pages differ from it
    // again and the question comes a second time.
    Upload({smaller});
    EXPECT_EQ(boxes, 2);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZR2LOG WHERE UniqueId = 101"), "0");
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZR2LOGDF WHERE byRecType = 1 AND uVirAddr = " + std::to_string(kUnit)), "2");
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZR2LOG WHERE UniqueId = 100"), "1");
}

TEST_F(SCDefinitions, TheModelComesFromTheNetworkRow) {
    ASSERT_TRUE(db().exec("UPDATE VNETCNF SET VersionInfo = 3"));
    UploadingInfo info;
    info.LoadSystemManagerVersion(kUnit);
    EXPECT_EQ(info.GetVersionWord(), 3);
    // The same object is used again, so the earlier 3 must be replaced by 0xFFFF and not kept when
    // the row is not found.
    info.LoadSystemManagerVersion(kUnit + 1);
    EXPECT_EQ(info.GetVersionWord(), 0xFFFF) << "no such unit";
}

}  // namespace
