// A unit's description road against the second-generation unit stand-in and
// the real database: the job logs on, fetches device.zip and pview.zip block
// by block into the unit's version folders, unpacks and reads them, asks the
// unit about its log groups and their parameter lists, and stores the groups'
// definitions; the consistency pass then finds them equal to the unit's. An
// archive whose entry names another folder stays inside the unit's folder.
#include <unistd.h>

#include <filesystem>
#include <tuple>
#include <fstream>
#include <iterator>

#include "CollectorDbTest.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/msgbox.h"
#include "zrtest/zr2_unit.h"

namespace {

using namespace collectortest;

// The address is packed from four fields at bits 26, 18, 10 and 0, here 3, 1, 2 and 4. As a
// decimal number it is 201590788, and in that form it ends the name of the unit's own sample
// table, ZR2LOG_201590788.
constexpr uint32_t kUnit = (3u << 26) | (1u << 18) | (2u << 10) | 4u;

// The order of the entries matters: the log groups stand as 101, 103, 102, and a group's number
// follows its place among them, not its cid. Component 102 is therefore log group 3, and the entry
// of class cDevice is not counted.
const char* const kDevice =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<COMPONENT>"
    "<COMP name=\"Unit\" className=\"cDevice\" cid=\"1\"/>"
    "<COMP name=\"Temperatures\" className=\"cLogGroup\" cid=\"101\"/>"
    "<COMP name=\"Service\" className=\"cLogGroup\" cid=\"103\"/>"
    "<COMP name=\"Pressures\" className=\"cLogGroup\" cid=\"102\"/></COMPONENT>\n";

// The source from which kGroups has to come out. Change the heading, the span text or the dbid
// here and kGroups must change with them.
const char* const kPview =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<html xmlns:zr2=\"urn:unit\"><head/><body><servicetool><div><form><h2>Alarms</h2>"
    "<table><tr><td><span>High &amp; low</span></td><td><input type=\"text\" zr2:dbid=\"41\"/></td></tr></table>"
    "</form></div></servicetool></body></html>\n";

// The heading of the form becomes the group name and the span text the parameter text, with the
// ampersand still escaped. The source has bare line feeds and declares UTF-8, while this text has
// CR LF and another encoding name. The comparison is byte for byte, so even the blank before the
// closing groupname tag counts.
const char* const kGroups =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
    "<groups xmlns:zr2=\"urn:zrm:zr2\">\r\n"
    "<groupname zr2:name=\"Alarms\">\r\n"
    "<parameter zr2:parametertext=\"High &amp; low\" type=\"text\" zr2:dbid=\"41\"/>\r\n"
    " </groupname>\r\n"
    "</groups>\r\n";

class DescriptionRoad : public CollectorDbTest {
protected:
    void SetUp() override {
        CollectorDbTest::SetUp();
        // The unit's window belongs to the test's own session, the unit
        // folders to the test's own folder (both gone with the test).
        unit_ = std::make_unique<zrtest::Zr2UnitStandIn>();
        // A null value deletes the key, so no setting from an earlier run is left in the INI file.
        WritePrivateProfileString("ZR2LOGC", "LogCollectionOn", nullptr, TeskIniFile());
        g_now = Local(2026, 6, 10, 10, 0);
        dir_ = std::filesystem::path(session().root()) / "road";
        std::filesystem::create_directories(dir_);
        old_ = std::filesystem::current_path();
        // The tests look for ZR2DesFile/Data below this folder, so the job's files have to land
        // here. The former folder is kept in old_ because TearDown must leave this one before it
        // deletes it.
        std::filesystem::current_path(dir_);

        c_ = std::make_unique<Collector>(kFamilySM);
        // The three objects are driven by messages sent to their window handles, so each needs a
        // real window, though one without size that is not shown. An object without a window could
        // not take part in the steps.
        auto make = [](CWnd& w) {
            return w.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr);
        };
        parser_ = std::make_unique<ZR2XmlParser>(c_->job.get());
        retrieval_ = std::make_unique<ZR2LogRetrieve>(c_->job.get());
        store_ = std::make_unique<DBZR2LogBackup>(c_->job.get());
        ASSERT_TRUE(make(*parser_) && make(*retrieval_) && make(*store_));
        // The group holds plain pointers. The objects stay owned by the fixture's unique_ptr
        // members and must outlive every message that still uses the group.
        group_ = {c_->job.get(), c_->schedule.get(), nullptr, parser_.get(), retrieval_.get(), store_.get()};
        WireCollectorGroup(group_);
        c_->job->SetDescriptionBase();
        c_->job->SearchServices();
        Pump();
        ASSERT_EQ(c_->job->Dispatcher(), unit_->window());
        // Writes the unit's rows into the database, from which ReadUnitRequest later builds the
        // request for kUnit.
        AddUnit(kUnit, kFamilySM);

        zrtest::Zr2Component temperatures;
        temperatures.name = u"Temperatures";
        temperatures.checksum = 0x1234;
        temperatures.interval = 300;
        unit_->component(101, temperatures);
        // A copy, so what is not set again below stays as in the first component. The checksum,
        // the interval and the log type differ, which lets a test notice values stored with the
        // wrong group.
        zrtest::Zr2Component pressures = temperatures;
        pressures.name = u"Pressures";
        pressures.checksum = 0x5678;
        pressures.interval = 600;
        pressures.logType = 2;
        unit_->component(102, pressures);
        // The unit logs groups 101 and 102; 103 is not logged.
        unit_->flag(101, 1);
        unit_->flag(102, 1);
        // The same checksums as in the components above. A test that changes a component sets both
        // places again, so that the unit's two answers agree with each other.
        unit_->checksum(101, 0x1234);
        unit_->checksum(102, 0x5678);
    }
    void TearDown() override {
        parser_->DestroyWindow();
        retrieval_->DestroyWindow();
        store_->DestroyWindow();
        parser_.reset();
        retrieval_.reset();
        store_.reset();
        c_.reset();
        unit_.reset();
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
        CollectorDbTest::TearDown();
    }
    // An archive holding one entry of the given name.
    std::string Archive(const std::string& entry, const std::string& content) {
        const std::filesystem::path work = dir_ / "archive";
        std::filesystem::create_directories(work);
        // The stream is a temporary, so the file is flushed and closed at the semicolon, before
        // python reads it. The same holds for the script below.
        std::ofstream(work / "content", std::ios::binary) << content;
        // The entry name is passed as its own argument, apart from the file that is packed. That
        // lets a test give the entry a name such as ../../../escaped.xml, which zipfile keeps with
        // its leading dots.
        const std::string script = "import zipfile,sys\nwith zipfile.ZipFile(sys.argv[1],'w') as z:\n z.write(sys.argv[2], "
                                   "sys.argv[3])\n";
        std::ofstream(work / "make.py") << script;
        // Each argument stands in single quotes, so blanks in the folder's path do not split it.
        // An entry name with a single quote in it would break the command.
        const std::string cmd = "python3 '" + (work / "make.py").string() + "' '" + (work / "a.zip").string() + "' '" +
                                (work / "content").string() + "' '" + entry + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        std::ifstream in(work / "a.zip", std::ios::binary);
        // The empty braces make the end-of-stream iterator, so the whole file is taken, zero bytes
        // and line ends included.
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // Leaves dir_ with nothing but what the upload itself writes, which matters to the test
        // that searches the whole folder for a file name.
        std::filesystem::remove_all(work);
        return bytes;
    }
    // A file that is missing or cannot be opened reads as an empty string. Comparing with a
    // non-empty text therefore also checks that the file exists.
    static std::string Read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Text for the message of a failed wait: how far the job got, what the unit saw on its line
    // and which steps arrived. It only reads, so it can be added to any assertion.
    std::string State() const {
        std::string t = "op " + std::to_string(c_->job->JobOperation()) + " step " +
                        std::to_string(c_->job->CollectionStep()) + " logons " + std::to_string(unit_->logOns) +
                        " blocks " + std::to_string(unit_->blocksSent()) + " line";
        for (auto& l : unit_->line()) t += " " + std::to_string(l.code);
        t += " steps";
        for (int s : c_->job->StepsReceived()) t += " " + std::to_string(s);
        t += " folder " + c_->job->Uploading().GetFolder();
        return t;
    }
    // The count runs on over all uploads of a test, so callers compare it with a value taken
    // earlier and not with a fixed number.
    size_t Count(int code) const {
        return c_->job->StepCount(code);
    }
    // Runs one whole upload as the program would: the request is read from the database, command 1
    // starts the job, and messages are pumped until step 57 arrives once more. False means that
    // the request could not be read, that the job refused the command, or that 60 seconds passed.
    bool Upload() {
        UnitCollectRequest unit{};
        if (!ReadUnitRequest(kUnit, unit, nullptr)) return false;
        // Taken before the command, so a step 57 that comes while the command still runs is
        // counted as well. Being relative, it also works for a second upload in the same test.
        const size_t ended = Count(57);
        if (!c_->job->JobCommand(1, unit)) return false;
        return zrtest::PumpUntil([&] { return Count(57) > ended; }, 60000);
    }

    // Declared first, so it would also be destroyed after the objects below if TearDown did not
    // reset them one by one.
    std::unique_ptr<zrtest::Zr2UnitStandIn> unit_;
    std::unique_ptr<Collector> c_;
    std::unique_ptr<ZR2XmlParser> parser_;
    std::unique_ptr<ZR2LogRetrieve> retrieval_;
    std::unique_ptr<DBZR2LogBackup> store_;
    // Borrows the pointers of the members above and owns none of them.
    CollectorGroup group_;
    std::filesystem::path dir_, old_;
};

// Follows one complete upload from the two archives to the rows in the database. It checks the
// files on disk first, then the definitions, then the state of the job and the line.
TEST_F(DescriptionRoad, ArchivesAreFetchedReadAndTheGroupsStored) {
    unit_->file("device.zip", Archive("device.xml", kDevice));
    unit_->file("pview.zip", Archive("pview.xml", kPview));
    ASSERT_TRUE(Upload());

    // The folders of the log-on identity and of the unit information.
    const std::filesystem::path base = dir_ / "ZR2DesFile" / "Data";
    // The device archive is filed under the identity given at log-on, the pview archive under the
    // one from the unit information, so the two end up in different folders.
    EXPECT_EQ(Read(base / "003A012" / "5.0x" / "device.xml"), kDevice);
    const std::filesystem::path info = base / "003B0007" / "4.3xC";
    EXPECT_EQ(Read(info / "groups.xml"), kGroups) << "written from pview.xml byte for byte";
    // DelDir marks a folder whose transfer did not finish. Had it stayed, the next upload would
    // discard the folder's files and fetch again, as the test of the unfinished transfer shows.
    EXPECT_FALSE(std::filesystem::exists(info / "DelDir")) << "the transfers completed";
    EXPECT_EQ(unit_->blocksSent(), 2) << "one block each; the second component reads the files on disk";

    // Both logged groups are defined; the group the unit does not log is not.
    auto heads = db().rows(
        "SELECT wLogGrp, wGrpCid, byLogType, u_StmDat_lLogInterval, u_StmDat_wLogPeriod, u_StmDat_lCheckSum, "
        "u_StmDat_szLogGrpName, u_StmDat_szSiteName, u_StmDat_szZRCId FROM ZR2LOGDF WHERE byRecType = 0 ORDER BY "
        "wGrpCid");
    // An assertion that stops the test, because the lines below index both rows.
    ASSERT_EQ(heads.size(), 2u);
    // The checksum comes back in decimal, 0x1234 as 4660. The last column holds identity and
    // version without the final letter: the folder is named 4.3xC, the row says 4.3x.
    EXPECT_EQ(heads[0], (std::vector<std::string>{"1", "101", "1", "300", "168", std::to_string(0x1234), "Temperatures",
                                                  "Cold room", "003B0007 4.3x"}));
    // The rows are sorted by component, so this is component 102. It stands third in kDevice,
    // behind 101 and 103, and keeps number 3 although 103 is not stored.
    EXPECT_EQ(heads[1][0], "3") << "the third log group of the device";
    EXPECT_EQ(heads[1][1], "102");
    EXPECT_EQ(heads[1][2], "2");
    EXPECT_EQ(heads[1][3], "600");
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZR2LOG WHERE byRecType = 0"), "2");
    // The unit has a single row here however many groups it logs; two groups were stored above.
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZR2LOGCL WHERE uVirAddr = " + std::to_string(kUnit)), "1");
    // The second consistency pass found the stored definitions equal to the unit's.
    EXPECT_EQ(c_->job->ConflictFlag(3), 0);
    EXPECT_EQ(c_->job->JobOperation(), 0);
    // Code 119 is the entry that closes the line, so it has to be the last one the unit saw.
    EXPECT_EQ(unit_->line().back().code, 119);
}

// From the version folder, three steps up lead to ZR2DesFile, which still lies below dir_. A file
// written along the entry's path would thus be found by the recursive search at the end.
TEST_F(DescriptionRoad, AHostileEntryNameStaysInsideTheUnitsFolder) {
    unit_->file("device.zip", Archive("../../../escaped.xml", kDevice));
    unit_->file("pview.zip", Archive("pview.xml", kPview));
    ASSERT_TRUE(Upload());
    const std::filesystem::path folder = dir_ / "ZR2DesFile" / "Data" / "003A012" / "5.0x";
    // The content must arrive although the entry's name is not used, so skipping the archive would
    // fail here.
    EXPECT_EQ(Read(folder / "device.xml"), kDevice) << "the only entry, into the fixed name";
    for (auto& e : std::filesystem::recursive_directory_iterator(dir_))
        EXPECT_EQ(e.path().filename().string().find("escaped"), std::string::npos) << e.path();
}

TEST_F(DescriptionRoad, AnUnfinishedTransferIsRepairedAndFilesOnDiskAreUsed) {
    const std::filesystem::path folder = dir_ / "ZR2DesFile" / "Data" / "003A012" / "5.0x";
    std::filesystem::create_directories(folder);
    // Any file named DelDir is enough as the mark; its content does not matter. The other three
    // stand for leftovers of the broken transfer and must go with it.
    for (const char* f : {"DelDir", "pview.xml", "groups.xml", "pview.zip"}) std::ofstream(folder / f) << "old";
    unit_->file("device.zip", Archive("device.xml", kDevice));
    unit_->file("pview.zip", Archive("pview.xml", kPview));
    ASSERT_TRUE(Upload());
    EXPECT_EQ(Read(folder / "device.xml"), kDevice) << "fetched again";
    // pview.xml and groups.xml are not written again here even though pview.zip is fetched,
    // because they belong in the folder of the other identity.
    for (const char* f : {"DelDir", "pview.xml", "groups.xml", "pview.zip"})
        EXPECT_FALSE(std::filesystem::exists(folder / f)) << f;
    const int blocks = unit_->blocksSent();
    // A second upload finds every file on disk and fetches nothing.
    ASSERT_TRUE(Upload());
    // The counter runs on over both uploads, so an equal value means that the second one asked for
    // no block at all.
    EXPECT_EQ(unit_->blocksSent(), blocks);
}

// The device description still lists its log groups, but the unit flags none as logged. That ends
// the upload with a message to the user, unlike a description without log groups, which the next
// test covers.
TEST_F(DescriptionRoad, AUnitThatLogsNoGroupIsToldAndDisconnected) {
    unit_->flag(101, 0);
    unit_->flag(102, 0);
    unit_->file("device.zip", Archive("device.xml", kDevice));
    std::vector<std::string> boxes;
    // Takes the place of the real message box: it keeps the text and answers OK at once, so the
    // run does not wait for a user. It stays in force until h goes out of scope.
    zrm::ScopedMessageBoxHandler h([&](const zrm::MessageBoxRequest& r) {
        boxes.push_back(r.caption + ": " + r.text);
        return IDOK;
    });
    UnitCollectRequest unit{};
    ASSERT_TRUE(ReadUnitRequest(kUnit, unit, nullptr));
    ASSERT_TRUE(c_->job->JobCommand(1, unit));
    // Waits for two entries on the unit's line, the connection and its end, instead of step 57 as
    // Upload() does.
    ASSERT_TRUE(zrtest::PumpUntil([&] { return unit_->line().size() == 2; }, 30000)) << State();
    // Handles what is still queued after the line was closed, so a second box would be counted
    // too.
    Pump();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error: Unable to upload. No logs defined!\nPlease create logs on the site.");
    EXPECT_EQ(unit_->line()[1].code, 119);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZR2LOGDF"), "0");
}

TEST_F(DescriptionRoad, AUnitWithoutLogGroupsIsAFailedDescription) {
    // Well-formed XML with a device entry but no cLogGroup entry, so reading succeeds and only the
    // list of groups is empty.
    unit_->file("device.zip", Archive("device.xml", "<COMPONENT><COMP name=\"Unit\" className=\"cDevice\"/></COMPONENT>"));
    UnitCollectRequest unit{};
    ASSERT_TRUE(ReadUnitRequest(kUnit, unit, nullptr));
    ASSERT_TRUE(c_->job->JobCommand(1, unit));
    ASSERT_TRUE(zrtest::PumpUntil([&] { return unit_->line().size() == 2; }, 10000)) << State();
    Pump();
    EXPECT_EQ(unit_->line()[1].code, 119) << "the line is closed";
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZR2LOGDF"), "0");
}

// A unit definition record of group 2 (component 102) with the given points (number, cid, vid).
std::vector<uint8_t> Record(std::vector<std::tuple<uint16_t, uint16_t, uint16_t>> points) {
    // The record is built field by field at fixed offsets, with group data first and point entries
    // from byte 103 on. All bytes start as zero, so anything not set below is zero, including the
    // upper bytes of the names.
    std::vector<uint8_t> r(ZR2MsgServer::kDefinitionRecordSize, 0);
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&r[at], &v, 2); };
    put16(4, 2);
    const char16_t name[] = u"Pressures";
    // The name is UTF-16, and sizeof includes the terminator: nine letters and a zero make 20
    // bytes, at offsets 6 to 25.
    std::memcpy(&r[6], name, sizeof name);
    r[72] = 2;
    r[73] = 1;
    const int32_t interval = 300;
    // Offset 74 is not a multiple of 4, so the value is copied bytewise and not written through an
    // int32_t pointer.
    std::memcpy(&r[74], &interval, 4);
    put16(82, 168);
    put16(86, 102);
    // The number of points has one byte. Callers must pass no more points than fit into the record
    // after byte 103, as nothing here checks it.
    r[102] = static_cast<uint8_t>(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        // Each entry takes 38 bytes: cid at 0, vid at 2, a name of 32 bytes at 4 and the point
        // number at 36. The first entry starts at 103, the second at 141.
        uint8_t* e = &r[103 + 38 * i];
        const auto [number, cid, vid] = points[i];
        std::memcpy(e, &cid, 2);
        std::memcpy(e + 2, &vid, 2);
        // Unlike the group's name, this one has single-byte characters. The limit of 32 includes
        // the terminator, so the text cannot run into the number behind it.
        std::snprintf(reinterpret_cast<char*>(e + 4), 32, "Point %d", number);
        std::memcpy(e + 36, &number, 2);
    }
    return r;
}

// Calls the store directly, without a connection. It shows what a compare does to points that
// vanished or changed, and how the plain insert of step 36 differs from it.
TEST_F(DescriptionRoad, DefinitionsComparedWithTheStoredOnes) {
    UnitCollectRequest unit{};
    ASSERT_TRUE(ReadUnitRequest(kUnit, unit, nullptr));
    // Gives the job its current unit without logging on; the store was built with this job and
    // writes for that unit.
    c_->job->AdoptUnit(unit, LogOnResult{});
    store_->WriteNewDefinition(Record({{1, 11, 1}, {2, 12, 1}}).data());
    // A sample row of each point.
    for (uint16_t p = 1; p <= 2; ++p) {
        ZR2LOG row{};
        // Definition rows of a point and its samples share record type 1. They differ in
        // lStartTime, which is 0 in the definition row and above 0 in a sample, and the queries
        // below rely on that.
        row.byRecType = 1;
        row.uVirAddr = kUnit;
        row.wLogGrp = 2;
        row.wLogProbe = p;
        row.byLogType = 1;
        // Gives 11 and 12, the same controller values as in the definition just written, so the
        // samples fit their points.
        row.wCid = static_cast<uint16_t>(10 + p);
        row.wVid = 1;
        row.lStartTime = 1000000 + p;
        row.u_LogDat.byMaxIdxUsed = 1;
        ASSERT_EQ(DBZR2Log().Insert("ZR2LOG", 0, &row, sizeof row, nullptr), 0);
    }
    const std::string split = "ZR2LOG_" + std::to_string(kUnit);
    auto samples = [&](int p) {
        return One("SELECT COUNT(*) FROM " + split + " WHERE lStartTime > 0 AND wLogProbe = " + std::to_string(p));
    };
    // Also shows that a row inserted under the name ZR2LOG is found in the unit's own table.
    // Without this check a count of 0 later on would prove nothing.
    ASSERT_EQ(samples(1), "1");

    // Point 1 is gone from the unit, point 2 now reads another controller value.
    store_->CompareAndWriteDefinition(Record({{2, 13, 1}}).data());
    EXPECT_EQ(samples(1), "1") << "a point that is gone keeps its samples";
    // The definition row of point 1 in the log table stays as well and is not marked as deleted.
    EXPECT_EQ(One("SELECT lDelTime FROM ZR2LOG WHERE byRecType = 1 AND lStartTime = 0 AND wLogProbe = 1"), "0");
    EXPECT_EQ(samples(2), "0") << "a point whose controller value changed loses its samples";
    EXPECT_EQ(One("SELECT wCid FROM ZR2LOG WHERE byRecType = 1 AND lStartTime = 0 AND wLogProbe = 2"), "13");
    // In the definition table point 1 is gone: of the two point rows only that of point 2 is left,
    // now with value 13.
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZR2LOGDF WHERE byRecType = 1 AND wLogGrp = 2"), "1");
    EXPECT_EQ(One("SELECT wCid FROM ZR2LOGDF WHERE byRecType = 1 AND wLogGrp = 2"), "13");

    // Step 36 without a confirmed update inserts: the stored rows stay, the new point is added.
    const size_t answered = Count(37);
    std::vector<uint8_t> record = Record({{3, 14, 1}});
    // The record travels as a global handle. The message carries the handle in the low word of
    // lParam and step 36 in the high word.
    const GlobalStructHandle h = ZRGlobalAddStructC(record.data(), static_cast<WORD>(record.size()));
    ::SendMessage(store_->GetSafeHwnd(), WM_ZR2_STEP, 0, MAKELONG(h, 36));
    // SendMessage returns only after the store has handled the step, so the answer can be counted
    // without pumping.
    EXPECT_EQ(Count(37), answered + 1);
    // The record named point 3 alone, yet point 2 is still there. A compare would have removed it,
    // as it removed point 1 above.
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZR2LOGDF WHERE byRecType = 1 AND wLogGrp = 2"), "2");
    EXPECT_EQ(One("SELECT wCid FROM ZR2LOGDF WHERE byRecType = 1 AND wLogGrp = 2 AND wLogProb = 2"), "13");
}


// At the end of a unit whose update was confirmed, the groups the unit no
// longer has lose their definitions; the groups it still flags stay.
TEST_F(DescriptionRoad, GroupsTheUnitNoLongerHasAreRemoved) {
    UnitCollectRequest unit{};
    ASSERT_TRUE(ReadUnitRequest(kUnit, unit, nullptr));
    c_->job->AdoptUnit(unit, LogOnResult{});
    std::vector<uint8_t> first = Record({{1, 11, 1}});
    // Only the low byte is changed. That suffices because the number is stored low byte first and
    // its high byte is already zero; the same goes for 101 at offset 86.
    first[4] = 1;    // group 1
    first[86] = 101;  // component 101
    store_->WriteNewDefinition(first.data());
    store_->WriteNewDefinition(Record({{1, 12, 1}}).data());  // group 2, component 102
    // Gives definition rows and log rows as one text. For a group with one point "2/2" means a
    // head row and a point row in each table.
    auto rows = [](int group) {
        return One("SELECT COUNT(*) FROM ZR2LOGDF WHERE wLogGrp = " + std::to_string(group)) + "/" +
               One("SELECT COUNT(*) FROM ZR2LOG WHERE wLogGrp = " + std::to_string(group));
    };
    ASSERT_EQ(rows(1), "2/2");
    ASSERT_EQ(rows(2), "2/2");
    // The device now flags only component 101; both were stored, unchanged.
    cConsCheckInfo& device = c_->job->DeviceGroups();
    device.ResetCheck();
    device.AddAsk(ConsCheckItem{1, 101, 0, 0, 2});
    // Number 2 is in both lists, but with component 103 on the device and 102 in the store. The
    // stored group 2 therefore counts as gone although its number still occurs.
    device.AddAsk(ConsCheckItem{2, 103, 0, 0, 4});
    cConsCheckInfo& check = c_->job->StoredGroups();
    check.ResetCheck();
    check.AddStored(ConsCheckItem{1, 101, 1, 0, 0});
    check.AddStored(ConsCheckItem{2, 102, 1, 0, 0});

    device.SetHeldCount(device.askCount);  // as if no group were flagged: nothing is removed
    EXPECT_TRUE(store_->RemoveVanishedGroups());
    EXPECT_EQ(rows(2), "2/2");

    // One of the two listed groups is flagged. With this count below askCount the removal goes
    // ahead; with the equal count above it did nothing.
    device.SetHeldCount(1);
    EXPECT_TRUE(store_->RemoveVanishedGroups());
    EXPECT_EQ(rows(1), "2/2") << "a group the unit still flags stays";
    EXPECT_EQ(rows(2), "0/0") << "a group the unit no longer has goes";
    // The slots count from 0, so index 1 belongs to group 2; its collection time is cleared with
    // the group. The unary plus passes the macro a plain value instead of the field itself.
    EXPECT_EQ(+CollectRow(kUnit)->lTimeToCollect[1], 0);
}


// The unit's version in the stored head row: a new letter alone rewrites the
// head row and keeps the samples; a new number removes the group and writes
// it anew.
TEST_F(DescriptionRoad, ANewVersionLetterKeepsTheGroupANewNumberRewritesIt) {
    unit_->file("device.zip", Archive("device.xml", kDevice));
    unit_->file("pview.zip", Archive("pview.xml", kPview));
    ASSERT_TRUE(Upload());  // the unit information gives the version "4.3x"
    const std::vector<uint8_t> record = Record({{1, 11, 1}});
    store_->WriteNewDefinition(record.data());
    const std::string split = "ZR2LOG_" + std::to_string(kUnit);
    // Called once for both cases. The sample must survive the first case so that the second has
    // something to lose.
    auto addSample = [&] {
        ZR2LOG row{};
        row.byRecType = 1;
        row.uVirAddr = kUnit;
        row.wLogGrp = 2;
        row.wLogProbe = 1;
        row.byLogType = 1;
        row.wCid = 11;
        row.wVid = 1;
        row.lStartTime = 1000000;
        row.u_LogDat.byMaxIdxUsed = 1;
        ASSERT_EQ(DBZR2Log().Insert("ZR2LOG", 0, &row, sizeof row, nullptr), 0);
    };
    auto samples = [&] { return One("SELECT COUNT(*) FROM " + split + " WHERE lStartTime > 0 AND wLogGrp = 2"); };
    auto storedId = [] { return One("SELECT u_StmDat_szZRCId FROM ZR2LOGDF WHERE byRecType = 0 AND wLogGrp = 2"); };
    addSample();
    ASSERT_EQ(storedId(), "003B0007 4.3x");
    ASSERT_EQ(samples(), "1");
    struct Case {
        // The version put into the stored row before the compare. The unit's own version stays
        // 4.3x in both cases.
        const char* stored;
        // 4.3xB differs from 4.3x only in its letter, so the sample stays; 4.2x differs in its
        // number, so the group is removed with its sample.
        const char* samplesAfter;
    } cases[] = {{"003B0007 4.3xB", "1"}, {"003B0007 4.2x", "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(db().exec(std::string("UPDATE ZR2LOGDF SET u_StmDat_szZRCId = '") + c.stored +
                              "' WHERE byRecType = 0 AND wLogGrp = 2"));
        // The record is the very one already stored, so the version is the only difference the
        // compare can find.
        store_->CompareAndWriteDefinition(record.data());
        EXPECT_EQ(samples(), c.samplesAfter);
        EXPECT_EQ(storedId(), "003B0007 4.3x") << "the head row carries the unit's version";
        // Holds in both cases: the group is complete again whether its head row was rewritten or
        // the whole group was written anew.
        EXPECT_EQ(One("SELECT COUNT(*) FROM ZR2LOGDF WHERE wLogGrp = 2"), "2") << "head and point";
    }
}


// The dispatcher refusing a request of the parser window: the request's
// record is freed and the job hears 55; an answer to another request is not
// the parser's.
TEST_F(DescriptionRoad, ARefusedParserRequestIsFreedAndTellsTheJob) {
    const uint8_t record[kGen2RecordSize] = {};
    // 2510 is the answer to a request of the parser, 2502 to another one. Only 2510 may free the
    // record and raise the count of step 55.
    for (WORD code : {WORD(2502), WORD(2510)}) {
        SCOPED_TRACE(code);
        const GlobalStructHandle h = ZRGlobalAddStructC(record, sizeof record);
        ASSERT_NE(h, 0);
        const size_t told = Count(55);
        ::SendMessage(parser_->GetSafeHwnd(), WM_SVC_ANSWER, 0, MAKELONG(h, code));
        uint8_t back[kGen2RecordSize];
        // Reading through a handle that was freed gives a negative result, which tells whether the
        // record still exists.
        const bool kept = ZRGlobalReadStructC(h, back, sizeof back) >= 0;
        EXPECT_EQ(kept, code != 2510);
        EXPECT_EQ(Count(55), told + (code == 2510 ? 1 : 0));
        // A record the parser left alone still belongs to the test, which has to free it.
        if (kept) ZRGlobalDeleteStructC(h);
    }
}


// An upload that finds a stored group different from the unit's asks first:
// No keeps the stored definitions and closes the line, Yes updates them.
TEST_F(DescriptionRoad, AnUploadWithAConflictAsksBeforeItUpdates) {
    unit_->file("device.zip", Archive("device.xml", kDevice));
    unit_->file("pview.zip", Archive("pview.xml", kPview));
    // The first upload stores the definitions with which the changed group will be in conflict.
    ASSERT_TRUE(Upload());
    auto stored = [] { return One("SELECT u_StmDat_lCheckSum FROM ZR2LOGDF WHERE byRecType = 0 AND wGrpCid = 101"); };
    ASSERT_EQ(stored(), std::to_string(0x1234));
    // The unit's group 101 has changed since.
    zrtest::Zr2Component temperatures;
    temperatures.name = u"Temperatures";
    temperatures.checksum = 0x9999;
    temperatures.interval = 300;
    unit_->component(101, temperatures);
    // The checksum the unit reports and the one in the component change together, as they were set
    // together in SetUp.
    unit_->checksum(101, 0x9999);
    // No has to come first: it leaves the conflict in place for the second round, while Yes would
    // settle it and no box would follow.
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        std::vector<std::string> boxes;
        zrm::ScopedMessageBoxHandler h([&](const zrm::MessageBoxRequest& r) {
            boxes.push_back(r.caption + ": " + r.text);
            return answer;
        });
        const size_t lines = unit_->line().size();
        ASSERT_TRUE(Upload()) << State();
        Pump();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "Conflict found: Conflict between ZRM and ZR-SM log definition.\n\nUpdating ZRM can result "
                            "in loss of historical LOGDATA !\n\nDo you still want to update ZRM ?\n\n");
        // After No the row still holds 4660 (0x1234), after Yes it holds 39321 (0x9999).
        EXPECT_EQ(stored(), std::to_string(answer == IDYES ? 0x9999 : 0x1234));
        EXPECT_EQ(unit_->line().size(), lines + 2) << "connected and disconnected";
        EXPECT_EQ(c_->job->JobOperation(), 0);
    }
}


// Upload from the manual collection dialog: the unit chosen in the network
// list is read, the progress follows the job, and the unit's tree line is
// built anew from the definitions it brought.
TEST_F(DescriptionRoad, UploadFromTheDialogRebuildsTheUnitsTreeLine) {
    // Its last field is 1004 instead of 4, which still fits into the ten bits below bit 10. SetUp
    // has already added kUnit, so the database knows two units.
    const uint32_t listed = (3u << 26) | (1u << 18) | (2u << 10) | 1004u;
    AddUnit(listed, kFamilySM);
    unit_->file("device.zip", Archive("device.xml", kDevice));
    unit_->file("pview.zip", Archive("pview.xml", kPview));
    // Set on purpose, so that the empty value read after the click shows that the upload switched
    // it off.
    SetLogCollectionOn("1");
    CLogCollectionDlg dialog(c_->job.get(), c_->schedule.get());
    // These start with the opposite of what is expected, as does "x" below, so a callback that did
    // not run cannot pass the checks.
    bool before = true, progressShown = false;
    std::vector<std::string> groups;
    std::string line, collecting = "x";
    // DoModal returns only when the dialog closes, so the clicks are made in this callback, which
    // runs once the dialog is open.
    zrm::driver::OnDialog run(IDD_LOG_COLLECTION, [&](const zrm::driver::OpenedDialog& d) {
        CLogSelList& tree = dialog.Tree();
        before = tree.HasUnit(listed, false);
        ASSERT_TRUE(zrm::driver::choose(GetDlgItem(d.dialog, IDC_LC_NETWORK), 0));
        ASSERT_TRUE(zrm::driver::click(d.dialog, IDC_LC_UPLOAD));
        progressShown = dialog.Progress() != nullptr;
        collecting = LogCollectionOn();
        // Waits for both the progress window to be gone and the job to be idle; the tree is read
        // only after that.
        ASSERT_TRUE(zrtest::PumpUntil([&] { return !dialog.Progress() && c_->job->JobOperation() == 0; }, 60000))
            << State();
        HTREEITEM u = tree.FindUnitItem(listed, false);
        ASSERT_TRUE(u);
        line = tree.Node(u)->text;
        for (HTREEITEM g = tree.GetChildItem(u); g; g = tree.GetNextSiblingItem(g)) groups.push_back(tree.Node(g)->text);
        // Closes the dialog, which lets DoModal return.
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    dialog.DoModal();
    ASSERT_EQ(run.count(), 1);
    EXPECT_FALSE(before);
    EXPECT_TRUE(progressShown);
    EXPECT_EQ(collecting, "");
    EXPECT_EQ(line, FormatVirtualAddress(listed) + " - Cold room   ");
    // The numbers are the groups' places in the device description: 002 is missing because
    // component 103 is not logged.
    EXPECT_EQ(groups, (std::vector<std::string>{"   001 - Temperatures", "   003 - Pressures"}));
}

}  // namespace
