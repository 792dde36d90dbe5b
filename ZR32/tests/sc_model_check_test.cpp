// The model checks against VNETCNF rows and the stand-in's hardware address.
#include <gtest/gtest.h>

#include <string>

#include "ModelCheck.h"
#include "SCUnitTest.h"

using namespace zrtest;

namespace {

class ModelCheckTest : public SCUnitTest {
protected:
    void SetUp() override {
        SCUnitTest::SetUp();
        StartWith({"VNETCNF"});
    }
    // Requests the stand-in got for read_units since the last look.
    size_t UnitReads() {
        size_t n = 0;
        const auto all = peer().requests();
        for (size_t i = seen_; i < all.size(); ++i)
            if (all[i].find("read_units") != std::string::npos) ++n;
        seen_ = all.size();
        return n;
    }
    RowTexts Mac(uint32_t va) {
        return Rows("SELECT VersionInfo, byMAC_0, byMAC_1, byMAC_2, byMAC_3, byMAC_4, byMAC_5 FROM VNETCNF WHERE "
                    "vn_u_vna_uVirAddr = " + std::to_string(va));
    }
    size_t seen_ = 0;
};

TEST_F(ModelCheckTest, StoredAddressDecidesWithoutAskingTheUnit) {
    const std::string host = peer().host();
    UnitReads();
    AddUnit(UnitRow(1, host, {0x00, 0xD0, 0xEA, 9, 1, 2}));
    EXPECT_EQ(IsIPAddressForSM463(host.c_str()), 1);
    ASSERT_TRUE(db().exec("UPDATE VNETCNF SET byMAC_3 = 7"));
    EXPECT_EQ(IsIPAddressForSM463_C(host.c_str()), 0);
    // Only the fourth byte counts for a stored address.
    ASSERT_TRUE(db().exec("UPDATE VNETCNF SET byMAC_0 = 1, byMAC_3 = 8"));
    EXPECT_EQ(IsTheUnitSM463(UnitRow(1, host)), 1);
    EXPECT_EQ(UnitReads(), 0u);
}

TEST_F(ModelCheckTest, UnknownAddressIsAskedAndStored) {
    const std::string host = peer().host();
    AddUnit(UnitRow(2, host));
    UnitReads();
    peer().set("mac=00-D0-EA-08-12-34");
    EXPECT_EQ(IsUnitMAC_SWVer_SM463(UnitRow(2, host)), 1);
    EXPECT_EQ(UnitReads(), 1u);
    EXPECT_EQ(Mac(2), (RowTexts{{"4", "0", "208", "234", "8", "18", "52"}}));
    // From now on the stored address answers.
    EXPECT_EQ(IsIPAddressForSM463(host.c_str()), 1);
    EXPECT_EQ(UnitReads(), 0u);
}

TEST_F(ModelCheckTest, AddressTextsOfOtherUnitsAreAccepted) {
    const std::string host = peer().host();
    struct Case {
        const char* mac;
        int refused;
    } cases[] = {
        {"00-D0-EA-09-00-01", 1},
        {"00-D0-EA-07-00-01", 0},
        {"00-11-22-08-00-01", 0},  // the fourth byte alone is not the model
        {"00:D0:EA:08:00:01", 0},  // the marks are compared as they stand
    };
    for (const Case& c : cases) {
        peer().set(std::string("mac=") + c.mac);
        // A host without a row: asked every time, nothing stored.
        EXPECT_EQ(IsIPAddressForSM463(host.c_str()), c.refused) << c.mac;
    }
    EXPECT_EQ(Value("SELECT COUNT(*) FROM VNETCNF"), "0");
}

TEST_F(ModelCheckTest, SilentUnitCountsAsAcceptedAndIsAskedAgain) {
    AddUnit(UnitRow(3, "127.0.0.1:1"));
    EXPECT_EQ(IsIPAddressForSM463("127.0.0.1:1"), 0);
    EXPECT_EQ(Mac(3), (RowTexts{{"4", "0", "0", "0", "0", "0", "0"}}));
}

TEST_F(ModelCheckTest, HostTextStaysAValue) {
    // A host text that would end the condition early.
    AddUnit(UnitRow(4, "x' OR '1'='1", {0x00, 0xD0, 0xEA, 8, 0, 1}));
    AddUnit(UnitRow(5, "a\\", {0x00, 0xD0, 0xEA, 7, 0, 1}));
    EXPECT_EQ(IsIPAddressForSM463("y' OR '1'='1"), 0);
    EXPECT_EQ(IsIPAddressForSM463("x' OR '1'='1"), 1);
    EXPECT_EQ(IsIPAddressForSM463("a\\"), 0);
    EXPECT_EQ(Mac(5)[0][4], "7") << "the row of the host with a backslash is found, not updated";
}

TEST_F(ModelCheckTest, VirtualAddressAndRefusalBox) {
    const uint32_t missing = 99, known = 6;
    EXPECT_EQ(IsVirtualAddressForZSM463(&missing), 0);
    AddUnit(UnitRow(known, peer().host(), {0x00, 0xD0, 0xEA, 8, 0, 1}));
    EXPECT_EQ(IsVirtualAddressForZSM463_C(&known), 1);

    // A unit of the refused model is refused with the library's box.
    BoxLog boxes;
    if (IsVirtualAddressForZSM463(&known)) ShowSM463BlockMessageBox();
    DisplaySM463BlockMessageBox();
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "ZR-SM 463 is not supported in ZRM!");
    EXPECT_EQ(boxes.boxes[0].owner, nullptr);
    EXPECT_EQ(boxes.boxes[0].type & (MB_TOPMOST | MB_TASKMODAL | MB_ICONWARNING),
              static_cast<UINT>(MB_TOPMOST | MB_TASKMODAL | MB_ICONWARNING));
}

}  // namespace
