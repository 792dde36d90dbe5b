// Configuration upload from the system-manager stand-in into NETCNF and
// ZRCDES, written by a window as the configuration upload program does.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ConfigUpload.h"
#include "NETCNF.h"
#include "SCUnitTest.h"
#include "ZRCDES.h"

using namespace zrtest;

namespace {

class ConfigUploadTest : public SCUnitTest {
protected:
    void SetUp() override {
        SCUnitTest::SetUp();
        StartWith({"NETCNF", "ZRCDES", "VNETCNF", "ZRTAPPL"});
        // The window writes every row it is handed, as the upload program does.
        onSent = [this](UINT m, WPARAM w, LPARAM l) {
            if (m == WM_SC_UPLOAD_ROW && w == SC_ROW_NETCNF) {
                NETCNF row = *reinterpret_cast<NETCNF*>(l);
                EXPECT_EQ(DbInsertC("NETCNF", 0, &row, sizeof row), 0) << row.szIdCode;
                ++netRows;
            } else if (m == WM_SC_UPLOAD_ROW && w == SC_ROW_ZRCDES) {
                ZRCDES row = *reinterpret_cast<ZRCDES*>(l);
                descriptions.push_back(row);
                EXPECT_EQ(DbInsertC("ZRCDES", 0, &row, sizeof row), 0) << row.szParText;
            } else if (m == WM_SC_UPLOAD_DONE) {
                done.push_back(static_cast<int>(w));
            }
        };
    }
    int netRows = 0;
    std::vector<ZRCDES> descriptions;
    std::vector<int> done;
    BoxLog boxes;
};

constexpr uint32_t kVa = (1u << 26) | (2u << 18) | (3u << 10);

TEST_F(ConfigUploadTest, NetworkConfigurationEqualsTheUnitsDevices) {
    // A device name with an apostrophe and a backslash.
    peer().set("device_name=O%27Brien%5CDeli&multi_device_id=D4");
    AddUnit(UnitRow(kVa, peer().host(), {}, 0));
    Upload_ReadNetConfig(window_, 1, 2, 3, kVa, peer().host().c_str());
    EXPECT_EQ(done, std::vector<int>{SC_ROW_NETCNF});
    EXPECT_TRUE(boxes.boxes.empty());
    const RowTexts rows = Rows(
        "SELECT szSysAdr, szIdCode, szZRCId, szDesId, iUSType, byMCBVersNo, wNetCnfCheckSum, uVirAddr, DomainAdr, "
        "SubNetAdr, IpAdress FROM NETCNF ORDER BY szSysAdr");
    const std::string va = std::to_string(kVa), host = peer().host();
    const RowTexts expected = {
        // The unit's own row: its software text "E2 ..." makes it the SC family.
        // The table keeps names with a grave accent for the quote.
        {"003:000", "Store 12", "SC-01002003", "SC-01002003", "37", "9", "12786", va, "01", "002", host},
        {"003:012", "O`Brien\\Deli", "D3", "D3", "36", "16", "3", va, "01", "002", host},
        {"003:013", "Dairy", "D4", "D4", "36", "16", "4", va, "01", "002", host},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(Value("SELECT VersionInfo FROM VNETCNF WHERE vn_u_vna_uVirAddr = " + va), "1");
}

TEST_F(ConfigUploadTest, SharedDeviceAlreadyHeldIsLeftOutWhateverItsIdHolds) {
    // The held row carries the grave accent that replaces the unit's quote;
    // the backslash reaches the server as a character, not as an escape.
    NETCNF held{};
    Put(held.szSysAdr, "003:099", sizeof held.szSysAdr);
    Put(held.szZRCId, "D`4\\x", sizeof held.szZRCId);
    held.iUSType = 36;
    held.uVirAddr = kVa;
    ASSERT_EQ(DbInsertC("NETCNF", 0, &held, sizeof held), 0);
    peer().set("device_name=Deli&multi_device_id=D%274%5Cx");
    Upload_ReadNetConfig(window_, 1, 2, 3, kVa, peer().host().c_str());
    EXPECT_EQ(netRows, 2) << "the unit's row and the first device only";
    EXPECT_EQ(Value("SELECT COUNT(*) FROM NETCNF"), "3");
    // Without the held row the shared device is uploaded under its own id.
    ASSERT_TRUE(db().exec("DELETE FROM NETCNF"));
    netRows = 0;
    Upload_ReadNetConfig(window_, 1, 2, 3, kVa, peer().host().c_str());
    EXPECT_EQ(netRows, 3);
    EXPECT_EQ(Rows("SELECT szIdCode, szZRCId FROM NETCNF WHERE szDesId = 'D\\'4\\\\x'"),
              (RowTexts{{"Dairy", "D`4\\x"}}));
}

TEST_F(ConfigUploadTest, SoftwareFamilyIsLearntOnceAndNoAnswerShowsOneBox) {
    AddUnit(UnitRow(kVa, peer().host(), {}, 0));
    peer().reply("<resp action=\"read_devices\" error=\"0\"><unit_name></unit_name><software>c 1.0</software>"
                 "<total>1</total><device host=\"1\" nodetype=\"16\" addr=\"5\" node=\"5\" multi=\"0\"><name>A</name>"
                 "</device></resp>");
    Upload_ReadNetConfig(window_, 1, 2, 3, kVa, peer().host().c_str());
    // No unit name: the unit's id stands for it; the device has no id.
    EXPECT_EQ(Rows("SELECT szIdCode, szZRCId, szDesId FROM NETCNF ORDER BY szSysAdr"),
              (RowTexts{{"CS-01002003", "CS-01002003", "CS-01002003"}, {"A", "", ""}}));
    EXPECT_EQ(Value("SELECT VersionInfo FROM VNETCNF"), "2");

    // A unit that does not answer: one box per process, the end still announced.
    Upload_ReadNetConfig(window_, 1, 2, 3, kVa, "127.0.0.1:1");
    Upload_ReadNetConfig(window_, 1, 2, 3, kVa, "127.0.0.1:1");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Error In Connection");
    EXPECT_EQ(boxes.boxes[0].caption, "Error");
    EXPECT_TRUE(boxes.boxes[0].type & MB_TOPMOST);
    EXPECT_EQ(done, (std::vector<int>{SC_ROW_NETCNF, SC_ROW_NETCNF, SC_ROW_NETCNF}));
}

TEST_F(ConfigUploadTest, ControllerDescriptionEqualsItsAlarmsAndParameters) {
    Upload_ReadGenericDescription(window_, 3, peer().host().c_str(), "D3");
    EXPECT_EQ(done, std::vector<int>{SC_ROW_ZRCDES});
    const RowTexts rows = Rows(
        "SELECT szDesId, iBlockType, iBlockNo, iParNo, iGrp, byParType, fAtt, iUSType, szParText, szGrpText, "
        "szZRCId, iGrpAut FROM ZRCDES ORDER BY byParType, iBlockType, iBlockNo");
    const RowTexts expected = {
        {"D3", "7", "7", "7", "0", "248", "0", "36", "Sensor Failure", "Alarms", "D3", "75"},
        {"D3", "9", "9", "9", "0", "248", "0", "36", "High Limit", "Alarms", "D3", "75"},
        {"D3", "0", "7", "2", "1", "249", "0", "36", "Defrost Time", "Defrost", "D3", "75"},
        {"D3", "0", "2", "1", "0", "250", "1", "36", "Case Setpoint", "Setpoints", "D3", "75"},
    };
    EXPECT_EQ(rows, expected);
    ASSERT_EQ(descriptions.size(), 4u);
    const ZRCDES& setpoint = descriptions[2];
    EXPECT_FLOAT_EQ(setpoint.Data.flVal, -18);
    EXPECT_FLOAT_EQ(setpoint.Min.flVal, -40);
    EXPECT_FLOAT_EQ(setpoint.Max.flVal, 10);
    const ZRCDES& defrost = descriptions[3];
    EXPECT_EQ(+defrost.Data.iVal, 45);
    EXPECT_EQ(+defrost.Max.iVal, 120);
}

TEST_F(ConfigUploadTest, AlarmPagesEndWhenAPageAddsNothing) {
    // The unit announces 5 alarms but gives the same two again and again.
    const std::string page =
        "<resp action=\"read_generic_alarms\" error=\"0\"><count>5</count><alarm alarm_id=\"7\">A</alarm>"
        "<alarm alarm_id=\"9\">B</alarm></resp>";
    peer().reply(page);
    peer().reply(page);
    const size_t before = peer().requests().size();
    Upload_ReadGenericDescription(window_, 3, peer().host().c_str(), "D3");
    const std::vector<std::string> sent = peer().requests();
    ASSERT_GE(sent.size(), before + 2);
    EXPECT_NE(sent[before].find("index=\"0\" count=\"100\""), std::string::npos) << sent[before];
    EXPECT_NE(sent[before + 1].find("index=\"2\" count=\"3\""), std::string::npos) << sent[before + 1];
    EXPECT_NE(sent[before + 2].find("read_menu_groups"), std::string::npos) << "no third alarm page";
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ZRCDES WHERE byParType = 248"), "2");
    EXPECT_EQ(done, std::vector<int>{SC_ROW_ZRCDES});
}

TEST_F(ConfigUploadTest, MenuGroupFailureStillEndsTheUpload) {
    // Alarms answered, the menu groups not.
    peer().faults("ok,close,close,close,close,close,close,close,close,close,close,close,close");
    Upload_ReadGenericDescription(window_, 3, peer().host().c_str(), "D3");
    peer().faults("");
    EXPECT_EQ(done, std::vector<int>{SC_ROW_ZRCDES});
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ZRCDES"), "2") << "the alarms only";
    ASSERT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(ConfigUploadTest, UnitPointsAreDescribedBySection) {
    peer().set("monitor_types=Monitoring,MoniDigi");
    Upload_ReadNonGenericDescription(window_, 0, peer().host().c_str(), "SC-01002003");
    EXPECT_EQ(done, std::vector<int>{SC_ROW_ZRCDES});
    EXPECT_TRUE(boxes.boxes.empty());
    std::map<int, int> perGroup;
    for (const ZRCDES& r : descriptions) {
        ++perGroup[r.iGrp];
        EXPECT_EQ(r.iUSType, 37);
        EXPECT_STREQ(r.szDesId, "SC-01002003");
    }
    // Two points per I/O list, two alarm-relay rows, one meter.
    EXPECT_EQ(perGroup[1], 2);
    EXPECT_EQ(perGroup[2], 2);
    EXPECT_EQ(perGroup[3], 2);
    EXPECT_EQ(perGroup[4], 2);
    EXPECT_EQ(perGroup[6], 1);
    EXPECT_EQ(perGroup[7], 2);
    EXPECT_EQ(Rows("SELECT szParText, iBlockType, iBlockNo, iParNo, fReserved FROM ZRCDES WHERE iGrp = 7 "
                   "ORDER BY fReserved"),
              (RowTexts{{"", "2", "5", "2", "0"}, {"Relay A", "1", "3", "2", "1"}}));
    EXPECT_EQ(Value("SELECT szParText FROM ZRCDES WHERE iGrp = 6"), "Main");
    EXPECT_EQ(Value("SELECT iBlockType FROM ZRCDES WHERE iGrp = 6"), "1000");

    // Monitoring: the temperature point, its point row and its alarm settings;
    // the digital point (enable bit 6 set by its dig_value) likewise.
    const RowTexts monitoring = Rows(
        "SELECT szParText, iBlockType, iBlockNo, iParNo, fReserved, byParType FROM ZRCDES WHERE iGrp = 5 "
        "ORDER BY iBlockType, iBlockNo");
    const RowTexts expected = {
        {"Case 1 Temp", "1", "1", "1", "0", "250"},
        {"Case 1 Defrost", "2", "4", "1", "3", "250"},
        {"temp_alm 1 Temp", "1001", "1001", "1001", "5", "250"},
        {"digi_alm 1 Defrost", "1002", "1004", "1001", "7", "250"},
        {"almhi_limit 1 Temp", "2001", "2001", "2001", "5", "250"},
        {"almhi_dur 1 Temp", "3001", "3001", "3001", "5", "249"},
        {"almlo_limit 1 Temp", "4001", "4001", "4001", "5", "250"},
        {"almlo_dur 1 Temp", "5001", "5001", "5001", "5", "249"},
        {"alm_inhbt 1 Temp", "6001", "6001", "6001", "2", "249"},
        {"alm_inhbt_set 1 Temp", "7001", "7001", "7001", "2", "249"},
    };
    EXPECT_EQ(monitoring, expected);
}

TEST(SortControllersTest, ByTextThenBySignedNumber) {
    unsigned char entries[4][19] = {};
    auto put = [&](int i, const char* text, int16_t number) {
        std::memcpy(entries[i] + 1, text, std::strlen(text));
        std::memcpy(entries[i] + 9, &number, 2);
        entries[i][0] = static_cast<unsigned char>('a' + i);
    };
    put(0, "\xE9zz", 5);
    put(1, "", -3);
    put(2, "abc", 1);
    put(3, "", 7);
    EXPECT_EQ(SortControllers(entries, 4), 2);
    // Empty texts first in their order, then byte-wise (0xE9 after 'a').
    EXPECT_EQ(std::string({char(entries[0][0]), char(entries[1][0]), char(entries[2][0]), char(entries[3][0])}),
              "bdca");
    // Entries 0 and 1 swap on their numbers 7 (d) and -3 (b).
    std::swap(entries[0], entries[1]);
    SortNonGenericControllers(entries, 2);
    EXPECT_EQ(entries[0][0], 'b');
    EXPECT_EQ(entries[1][0], 'd');
}

}  // namespace
