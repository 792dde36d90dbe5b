// Logs in the plant day: with the suite up as a plant PC runs it, the
// samples the running log collectors stored are counted in the log tables,
// and an automatic log export is asked of the automatic program server the
// way a program of the suite asks it (the service found by its broadcast,
// the request handed over in the structure store); the file it writes is
// read back in the export format.
#include "../../ZR32/tests/ExportFiles.h"
#include "../../Taskrun32/tests/ExportRequester.h"
#include "PlantLogs.h"

namespace {

using namespace scenario;

constexpr WORD kExportRequest = 2261;

using exportrequester::Answer;
using exportrequester::Notes;
using exportrequester::RequesterProc;

constexpr uint32_t kUnit = kLoggedUnit;

class PlantLogs : public LoggedPlant {
protected:
    void TearDown() override {
        if (requester_) DestroyWindow(requester_);
        LoggedPlant::TearDown();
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

    HWND requester_ = nullptr;
};

TEST_F(PlantLogs, TheCollectorStoresASystemManagersLogAndTheProgramServerExportsIt) {
    PrepareLoggedPlant();
    const std::string folder = session().root() + "/export";
    fs::create_directories(folder);
    HourlyExportOfUnit("UNIT_HOUR", folder);

    const DWORD started = GetTickCount();
    StartPlant();

    // The collector's schedule finds the unit due and collects its log.
    EXPECT_TRUE(WaitForCollection()) << Boxes();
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
