// A second-generation unit's log in the plant day: the unit sits behind the
// gateway on the suite's own TCP line, its log defined as an installation
// has it (the unit in the network setup, its log group and point, its row
// in the collection table, its description as the log definition's upload
// left it in the program folder). The log collector started by the
// auto-start list finds the unit due, connects it through the field-bus
// dispatcher and the line driver, logs on, reads the unit's description,
// checks its log group and reads its history page by page; the samples land
// in the unit's log table equal to the unit's series.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "PlantLogs.h"

namespace {

using namespace scenario;

// The unit behind the gateway: the second-generation family, an address the
// line driver routes to its TCP line.
constexpr int16_t kSecondGeneration = 35;
constexpr uint32_t kUnit = 300;
// Its log group (component 101) and the channel of its first point.
constexpr uint16_t kGroupCid = 101;
constexpr uint16_t kChannel = 1;
constexpr int32_t kInterval = 60;

const char* const kDevice =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<COMPONENT>"
    "<COMP name=\"Unit\" className=\"cDevice\" cid=\"1\"/>"
    "<COMP name=\"Temperatures\" className=\"cLogGroup\" cid=\"101\"/></COMPONENT>\n";

class GatewayLogs : public LoggedPlant {
protected:
    std::string Split() const { return "ZR2LOG_" + std::to_string(kUnit); }

    void TearDown() override {
        if (!old_.empty()) fs::current_path(old_);
        LoggedPlant::TearDown();
    }

    // The unit's description as the upload of its log definition leaves it
    // in the program folder: device.xml in the folder of the unit's log-on
    // identity and version.
    void PlaceDescription() {
        const std::string folder = prog_ + "/ZR2DesFile/Data/003A012/5.0x";
        fs::create_directories(folder);
        std::ofstream(folder + "/device.xml", std::ios::binary) << kDevice;
    }

    // The rows of the unit and its log: the network row, the log group
    // (due now) with one point, and the unit's row in the collection table.
    void AddUnit() {
        for (const char* t : {"ZR2LOG", "ZR2LOGDF", "ZR2LOGCL"}) Exec(std::string("DELETE FROM ") + t);
        Exec("DROP TABLE IF EXISTS " + Split());
        VNETCNF net{};
        net.vn_u_vna_uVirAddr = kUnit;
        net.vn_MsgType = kSecondGeneration;
        const uint8_t mac[6] = {0x00, 0xD0, 0xEA, 0x01, 2, 3};
        std::memcpy(net.byMAC, mac, 6);
        const char* name = "Cold room";
        for (size_t i = 0; name[i]; ++i) net.szGrp3[i] = static_cast<unsigned char>(name[i]);
        Insert("VNETCNF", &net, sizeof net);
        ZR2LOGDF head{};
        head.uVirAddr = kUnit;
        head.wLogGrp = 1;
        head.wGrpCid = kGroupCid;
        head.byLogType = 1;
        head.u_StmDat.iUSType = kSecondGeneration;
        head.u_StmDat.wLogPeriod = 168;
        head.u_StmDat.lLogInterval = kInterval;
        head.u_StmDat.lTimeToCollect = 1;
        const std::u16string group = u"Temperatures";
        std::copy(group.begin(), group.end(), head.u_StmDat.szLogGrpName);
        Insert("ZR2LOGDF", &head, sizeof head);
        ZR2LOGDF point{};
        point.uVirAddr = kUnit;
        point.wLogGrp = 1;
        point.wLogProb = 1;
        point.wGrpCid = kGroupCid;
        point.byLogType = 1;
        point.byRecType = 1;
        Insert("ZR2LOGDF", &point, sizeof point);
        auto row = std::make_unique<ZR2LOGCL>();
        row->uVirAddr = kUnit;
        row->lTimeToCollect[0] = 1;
        row->lNextTimeToCollect = 1;
        Insert("ZR2LOGCL", row.get(), sizeof *row);
    }

    long Samples() {
        if (One("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = DATABASE() AND LOWER(table_name) = "
                "LOWER('" + Split() + "')") != "1")
            return 0;
        return std::atol(One("SELECT COALESCE(SUM(u_LogDat_byMaxIdxUsed), 0) FROM " + Split() + " WHERE lStartTime > 0").c_str());
    }
    fs::path old_;

    std::string GatewayLog() {
        std::ifstream in(prog_ + "/gateway.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};

TEST_F(GatewayLogs, TheCollectorStoresASecondGenerationUnitsLogThroughTheDispatcherAndTheGateway) {
    std::ofstream(std::string(std::getenv("ZRM_CONFIG_DIR")) + "/WIN.INI") << "[intl]\r\nsList=,\r\nsDecimal=.\r\n";
    AddUnit();
    const int32_t now = static_cast<int32_t>(std::time(nullptr));
    const int32_t base = now - 2 * 3600, end = now - kInterval;
    gatewayArgs_ = {"--unit-series", std::to_string(kChannel) + "=" + std::to_string(base) + "," +
                                         std::to_string(kInterval) + "," + std::to_string(end),
                    "--unit-flag", std::to_string(kGroupCid) + "=1",
                    "--unit-component", std::to_string(kGroupCid) + "=Temperatures," + std::to_string(kInterval) + ",0",
                    "--unit-page", "60"};
    // The programs run in the program folder, as on the plant PC.
    old_ = fs::current_path();
    fs::current_path(prog_);
    PlaceDescription();
    const DWORD started = GetTickCount();
    StartPlant();

    ASSERT_TRUE(WaitFor([&] { return Samples() > 0 && One("SELECT lNextTimeToCollect FROM ZR2LOGCL WHERE uVirAddr = " +
                                                          std::to_string(kUnit)) != "1"; },
                        90000))
        << Boxes() << "\n" << GatewayLog();
    const double after = (GetTickCount() - started) / 1000.0;
    const long samples = Samples();
    const long expected = (end - base) / kInterval + 1;
    EXPECT_EQ(samples, expected) << GatewayLog();
    // Every stored sample is the unit's: the raw value of sample i is 7 i mod 1000.
    long checked = 0;
    int64_t next = 0;
    for (auto& row : db().rows("SELECT lStartTime, u_LogDat_byMaxIdxUsed, HEX(u_LogDat_flDataTab) FROM " + Split() +
                               " WHERE lStartTime > 0 AND wLogGrp = 1 AND wLogProbe = 1 ORDER BY lStartTime")) {
        const int64_t first = (std::stol(row[0]) - base) / kInterval;
        EXPECT_EQ(first, next) << "the rows follow each other";
        const int count = std::stoi(row[1]);
        for (int k = 0; k < count; ++k) {
            uint8_t b[4];
            for (int j = 0; j < 4; ++j) b[j] = static_cast<uint8_t>(std::stoi(row[2].substr(8 * k + 2 * j, 2), nullptr, 16));
            float f;
            std::memcpy(&f, b, 4);
            EXPECT_EQ(f, static_cast<float>((first + k) * 7 % 1000)) << "sample " << first + k;
            ++checked;
        }
        next = first + count;
    }
    EXPECT_EQ(checked, expected);

    // What the unit was asked through the line: the log-on and its identity,
    // the check of the group and the pages (60 samples each).
    const std::string log = GatewayLog();
    const int logOns = Count(log, "unit fn=1 answer=2"), identities = Count(log, "len=14 fn=170"),
              checks = Count(log, "unit fn=44 answer=45"), pages = Count(log, "unit fn=170 answer=171") - identities;
    EXPECT_EQ(logOns, 1) << log;
    EXPECT_GE(pages, (expected + 59) / 60) << log;
    std::printf("record: %ld samples of a second-generation unit stored (%zu rows) after %.1f s; through the gateway: "
                "%d log-on, %d identity, %d checks, %d pages\n",
                samples, db().rows("SELECT 1 FROM " + Split() + " WHERE lStartTime > 0").size(), after, logOns,
                identities, checks, pages);

    ShutDown();
}

}  // namespace
