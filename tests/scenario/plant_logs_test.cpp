// Logs in the plant day: with the suite up as a plant PC runs it, the
// samples the running log collectors stored are counted in the log tables,
// and an automatic log export is asked of the automatic program server the
// way a program of the suite asks it (the service found by its broadcast,
// the request handed over in the structure store); the file it writes is
// read back in the export format.
#include <cstdlib>

#include "../../ZR32/tests/ExportFiles.h"
#include "../../Taskrun32/tests/ExportRequester.h"
#include "Suite.h"
#include "VNETCNF.h"
#include "ZR2LOGCL.h"
#include "ZR2LOGDF.h"
#include "zrtest/unit_peer.h"

namespace {

using namespace scenario;

constexpr WORD kExportRequest = 2261;

using exportrequester::Answer;
using exportrequester::Notes;
using exportrequester::RequesterProc;

// The system managers' collection family and channel of the collector.
constexpr int16_t kSystemManagers = 37;
constexpr uint8_t kSystemManagerChannel = 8;
// The system manager 01.002.003.0005 of the plant.
constexpr uint32_t kUnit = (1u << 26) | (2u << 18) | (3u << 10) | 5u;

class PlantLogs : public Suite {
protected:
    void TearDown() override {
        if (requester_) DestroyWindow(requester_);
        Suite::TearDown();
        unit_.reset();
    }
    void Exec(const std::string& sql) { ASSERT_TRUE(db().exec(sql)) << db().error() << "\n" << sql; }
    std::string One(const std::string& sql) {
        auto rows = db().rows(sql);
        return rows.empty() || rows[0].empty() ? "" : rows[0][0];
    }

    // A system manager of the plant with one logged point whose log covers
    // the last two hours, configured as the network setup and the log
    // definition leave it: its network row, its log group due for
    // collection now, and its row in the collection table.
    void AddLoggedSystemManager() {
        unit_ = std::make_unique<zrtest::UnitPeer>(std::vector<std::string>{PushNet(83) + ".1"});
        const int64_t clock = std::time(nullptr);
        unit_->set("clock=" + std::to_string(clock) + "&hist_base=" + std::to_string(clock - 2 * 3600) +
                   "&hist_end=" + std::to_string(clock) + "&hist_page=100&stall=0");
        VNETCNF net{};
        net.vn_u_vna_uVirAddr = kUnit;
        net.vn_MsgType = kSystemManagers;
        std::snprintf(net.ro_szNo, sizeof net.ro_szNo, "%s", unit_->host().c_str());
        const uint8_t mac[6] = {0x00, 0xD0, 0xEA, 0x01, 2, 3};
        std::memcpy(net.byMAC, mac, 6);
        net.ro_byCh = kSystemManagerChannel;
        const char* name = "Cold room";
        for (size_t i = 0; name[i]; ++i) net.szGrp3[i] = static_cast<unsigned char>(name[i]);
        Insert("VNETCNF", &net, sizeof net);
        ZR2LOGDF head{};
        head.uVirAddr = kUnit;
        head.wLogGrp = 1;
        head.wGrpCid = 16;
        head.byLogType = 1;
        head.u_StmDat.iUSType = kSystemManagers;
        head.u_StmDat.lTimeToCollect = 1;
        head.u_StmDat.wLogPeriod = 2;
        head.u_StmDat.lLogInterval = 30;
        const std::u16string site = u"Store 81", device = u"Case 7", group = u"Cold room";
        std::copy(site.begin(), site.end(), head.u_StmDat.szSiteName);
        std::copy(device.begin(), device.end(), head.u_StmDat.szDeviceName);
        std::copy(group.begin(), group.end(), head.u_StmDat.szLogGrpName);
        Insert("ZR2LOGDF", &head, sizeof head);
        ZR2LOGDF point{};
        point.uVirAddr = kUnit;
        point.wLogGrp = 1;
        point.wLogProb = 2;
        point.wGrpCid = 16;
        point.wVid = 2;
        point.byLogType = 1;
        point.byRecType = 1;
        point.UniqueId = 1;
        Insert("ZR2LOGDF", &point, sizeof point);
        // The point's parameter line, as the log configuration upload stores it.
        Exec("INSERT INTO ZR2LOG (byRecType, uVirAddr, wLogGrp, wLogProbe, wLogDid, wCid, wVid, byLogType, lStartTime, "
             "lDelTime, UniqueId, u_ParStmDat_byParType, u_ParStmDat_szParText, u_ParStmDat_szParDefText) VALUES (1, " +
             std::to_string(kUnit) + ", 1, 2, 16, 0, 2, 1, 0, 1, 1, 2, 'Temp, case', 'T1')");
        auto row = std::make_unique<ZR2LOGCL>();
        row->uVirAddr = kUnit;
        row->lTimeToCollect[0] = 1;
        row->lNextTimeToCollect = 1;
        Insert("ZR2LOGCL", row.get(), sizeof *row);
        // The line of the system managers.
        mlnk_ << "[WinSock-C]\nPort=1\n";
    }
    void Insert(const char* table, void* record, size_t size) {
        const short opened = DbOpenC(table, 0);
        ASSERT_TRUE(opened == 0 || opened == -1) << table << " " << opened;
        ASSERT_EQ(DbInsertC(table, 0, record, static_cast<short>(size)), 0) << table;
        DbCloseC(table);
    }
    // An automatic export definition, as the export definition dialog
    // stores it: its basis row (every hour, the last hour, one file per
    // unit in `folder`) and a reference row for every log of the unit.
    void HourlyExportOfUnit(const std::string& name, const std::string& folder) {
        Exec("INSERT INTO AUTOLOGD VALUES (0, '" + name + "', 0, 0, 13, 0, '" + folder +
             "', 0, 1, '', 0,0,0,0,0,0,0,0,0,0, 0, 0, '', 0, 0, '', 0, 0, 0, 0, 0, 0)");
        Exec("INSERT INTO AUTOLOGD VALUES (0, '" + name + "', 2, 1, 0, 0, '', 0, 0, '', 0,0,0,0,0,0,0,0,0,0, 0, 0, '', 0, 0, "
             "'', 1, 0, 0, 0, 0, " + std::to_string(kUnit) + ")");
    }

    // The samples stored in the unit's log table.
    long SamplesStored() {
        const std::string split = "ZR2LOG_" + std::to_string(kUnit);
        if (One("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = DATABASE() AND LOWER(table_name) = "
                "LOWER('" + split + "')") != "1")
            return 0;
        return std::atol(One("SELECT COALESCE(SUM(u_LogDat_byMaxIdxUsed), 0) FROM " + split + " WHERE lStartTime > 0").c_str());
    }
    long SampleRows() {
        const std::string split = "ZR2LOG_" + std::to_string(kUnit);
        auto rows = db().rows("SELECT COUNT(*) FROM " + split + " WHERE lStartTime > 0");
        return rows.empty() ? 0 : std::atol(rows[0][0].c_str());
    }


    std::unique_ptr<zrtest::UnitPeer> unit_;
    HWND requester_ = nullptr;
};

TEST_F(PlantLogs, TheCollectorStoresASystemManagersLogAndTheProgramServerExportsIt) {
    // The program server's list and decimal separators, as the plant PC's
    // regional settings give them.
    std::ofstream(std::string(std::getenv("ZRM_CONFIG_DIR")) + "/WIN.INI") << "[intl]\r\nsList=,\r\nsDecimal=.\r\n";
    for (const char* t : {"AUTOLOGD", "ZR2LOG", "ZR2LOGDF", "ZR2LOGCL"}) Exec(std::string("DELETE FROM ") + t);
    Exec("DROP TABLE IF EXISTS ZR2LOG_" + std::to_string(kUnit));
    AddLoggedSystemManager();
    const std::string folder = session().root() + "/export";
    fs::create_directories(folder);
    HourlyExportOfUnit("UNIT_HOUR", folder);

    const DWORD started = GetTickCount();
    StartPlant();

    // The collector's schedule finds the unit due and collects its log.
    EXPECT_TRUE(WaitFor([&] { return SamplesStored() > 0 && One("SELECT lNextTimeToCollect FROM ZR2LOGCL WHERE uVirAddr = " +
                                                                std::to_string(kUnit)) != "1"; },
                        60000))
        << Boxes();
    const long samples = SamplesStored();
    // Two hours of one point, a sample a minute.
    EXPECT_GE(samples, 100) << SampleRows() << " rows";
    const double collectedAfter = (GetTickCount() - started) / 1000.0;

    // The export service is found by its broadcast and takes one request,
    // as the program that asks for an export does it.
    HWND service = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (service = Window("ALES")) != nullptr; }, 15000)) << Boxes();
    requester_ = zrtest::MakeHarnessWindow("PlantLogsRequester", RequesterProc);
    const unsigned me = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(requester_));
    TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, me, MAKELONG(0, SVC_AUTOLOG_EXPORT_INIT));
    ASSERT_TRUE(WaitFor([&] { return Answer(SVC_AUTOLOG_EXPORT_INIT) != nullptr; }, 15000)) << Boxes();
    EXPECT_EQ(Answer(SVC_AUTOLOG_EXPORT_INIT)->low, FB_ACCEPTED);
    AutoLogExportRequest r{};
    std::snprintf(r.szAutoLogName, sizeof r.szAutoLogName, "%s", "UNIT_HOUR");
    const GlobalStructHandle h = ZRGlobalAddStructC(&r, sizeof r);
    ASSERT_NE(h, 0);
    PostMessage(service, WM_SVC_REQUEST, reinterpret_cast<WPARAM>(requester_), MAKELONG(h, kExportRequest));
    ASSERT_TRUE(WaitFor([&] { return Notes().size() >= 2; }, 30000)) << Boxes();
    EXPECT_EQ(Answer(kExportRequest)->low, FB_ACCEPTED);
    EXPECT_EQ(Notes(), (std::vector<std::pair<int, std::string>>{{1, "Running"}, {0, "Finished with success"}}));

    // The file: the kind and checksum line over the body, the unit's log
    // group with its column, a line per sample of the last hour.
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path().string());
    ASSERT_EQ(files.size(), 1u) << Boxes();
    const std::string text = exporttest::ReadFile(files[0]);
    const size_t eol = text.find("\r\n");
    ASSERT_NE(eol, std::string::npos) << text;
    const std::string body = text.substr(eol + 2);
    EXPECT_EQ(text, exporttest::WithHeader(23, body)) << text;
    EXPECT_EQ(body.rfind(exporttest::Pad("Cold room", 31) + "\r\n", 0), 0u) << body;
    EXPECT_NE(body.find("\r\n[01] " + exporttest::Pad("Cold room", 20) + ",01.002.003.0005,"), std::string::npos) << body;
    // The point's text as the collector took it from the unit.
    EXPECT_NE(body.find(exporttest::Pad("Case Temp", 20) + "," + exporttest::Pad("T1", 20) + ",1,"), std::string::npos)
        << body;
    EXPECT_NE(body.find("      Date/Time    ,[01],\r\n"), std::string::npos) << body;
    // The last hour, a line every 30 s, each value the unit's next one
    // (the unit logs 1.5 + 0.5 x its sample number).
    std::vector<std::pair<std::string, double>> series;
    std::istringstream in(body.substr(body.find("      Date/Time    ,[01],\r\n")));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("20", 0) == 0) series.emplace_back(line.substr(0, 19), std::atof(line.substr(20).c_str()));
    const size_t lines = series.size();
    EXPECT_GE(lines, 120u) << body;
    EXPECT_LE(lines, 121u) << body;
    auto second = [](const std::string& t) {
        return std::atoi(t.substr(11, 2).c_str()) * 3600 + std::atoi(t.substr(14, 2).c_str()) * 60 + std::atoi(t.substr(17, 2).c_str());
    };
    for (size_t i = 1; i < lines; ++i) {
        EXPECT_EQ((second(series[i].first) - second(series[i - 1].first) + 86400) % 86400, 30) << series[i].first;
        EXPECT_DOUBLE_EQ(series[i].second - series[i - 1].second, 0.5) << series[i].first;
    }
    if (lines) {
        EXPECT_EQ(series.front().first.substr(14, 2), "00") << "the hour's first sample";
    }
    std::printf("record: samples stored %ld (%ld rows) after %.1f s; file exported %s, %zu bytes, %zu data lines\n",
                samples, SampleRows(), collectedAfter, fs::path(files[0]).filename().c_str(), text.size(), lines);

    ShutDown();
}

}  // namespace
