// The log page window against the second-generation unit stand-in and the
// real database: the pages of a point are asked page by page from the
// requested start, decoded and merged into the unit's table equal to the
// unit's series; a lost answer, a stated length beyond the record and an
// interval of 0.
#include <fstream>
#include <iterator>

#include "CollectorDbTest.h"
#include "zrtest/zr2_unit.h"

namespace {

using namespace collectortest;

// The shifted parts add up to 201590788, so the unit's table is ZR2LOG_201590788.
constexpr uint32_t kUnit = (3u << 26) | (1u << 18) | (2u << 10) | 4u;
const std::string kSplit = "ZR2LOG_" + std::to_string(kUnit);

// The store window's part: every page merged, and after the last page of an
// answer the retrieval goes on (step 44).
struct Store {
    // The window procedure is static and gets no object, so it finds the store through this
    // pointer. One store can be live at a time: a second would take over the pointer, and
    // destroying either clears it.
    static Store*& Current() {
        static Store* s = nullptr;
        return s;
    }
    HWND window = nullptr;
    // The fixture fills both in before the first request; the procedure merges each page under
    // these keys.
    ZR2LOGDF point{}, head{};
    HWND retrieval = nullptr;
    int pages = 0;
    Store() {
        Current() = this;
        window = zrtest::MakeHarnessWindow("CollectorTestStore", Proc);
    }
    ~Store() {
        DestroyWindow(window);
        Current() = nullptr;
    }
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
        Store* s = Current();
        // Steps 38 and 39 both carry a page record by handle; 38 marks the last page of an answer.
        if (s && msg == WM_ZR2_STEP && (HIWORD(lParam) == 38 || HIWORD(lParam) == 39)) {
            std::vector<uint8_t> record(LogPageInfo::kRecordSize);
            ZRGlobalReadStructC(LOWORD(lParam), record.data(), static_cast<WORD>(record.size()));
            // The receiver owns the handle, so it is given back once the record is copied out.
            ZRGlobalDeleteStructC(LOWORD(lParam));
            LogPageInfo page;
            EXPECT_TRUE(page.FromRecord(record.data(), record.size()));
            MergePageRows(page, s->point, s->head, nullptr);
            ++s->pages;
            // Posted, not sent, so this handler has returned before the retrieval goes on with the
            // next request.
            if (HIWORD(lParam) == 38) PostMessage(s->retrieval, WM_ZR2_STEP, reinterpret_cast<WPARAM>(h), MAKELONG(0, 44));
            return 0;
        }
        return DefWindowProc(h, msg, wParam, lParam);
    }
};

class Retrieval : public CollectorDbTest {
protected:
    void SetUp() override {
        CollectorDbTest::SetUp();
        // The stand-ins' windows belong to the test's own session.
        unit_ = std::make_unique<zrtest::Zr2UnitStandIn>();
        store_ = std::make_unique<Store>();
        // The clock is set by hand, so the series bounds and the collector's own time agree on
        // every run.
        g_now = Local(2026, 6, 10, 10, 0);
        now_ = LocalWallSeconds(g_now);
        job_ = std::make_unique<Collector>(kFamilySM);
        retrieval_ = std::make_unique<ZR2LogRetrieve>(job_->job.get());
        ASSERT_TRUE(retrieval_->CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr));
        // The two windows need each other's handle: pages go one way and step 44 comes back the
        // other, so they are linked once both exist.
        retrieval_->SetStore(store_->window);
        store_->retrieval = retrieval_->GetSafeHwnd();
        job_->job->SearchServices();
        Pump();
        ASSERT_EQ(job_->job->Dispatcher(), unit_->window());

        ZR2LOGDF& p = store_->point;
        p.uVirAddr = kUnit;
        p.wLogGrp = 3;
        p.wLogProb = 2;
        p.byLogType = 1;
        p.byRecType = 1;
        // The head shares the point's keys but has record type 0 and point number 0.
        store_->head = p;
        store_->head.byRecType = 0;
        store_->head.wLogProb = 0;
        ZR2LogCol& group = job_->job->CurrentGroup();
        group.SetHead(store_->head);
        group.AddPoint(p);
    }
    void TearDown() override {
        // The page window holds a plain pointer to the job, so it goes before the job does.
        retrieval_->DestroyWindow();
        retrieval_.reset();
        job_.reset();
        store_.reset();
        unit_.reset();
        CollectorDbTest::TearDown();
    }
    // Runs the point from `start` until the job hears 33 or 34.
    int Collect(int32_t start, WORD step = 17) {
        job_->job->CurrentGroup().SetPageStart(start);
        auto ends = [&] { return job_->job->StepCount(33) + job_->job->StepCount(34); };
        // Counted before the step is sent, since the point may end while SendMessage is still
        // running. A count is compared, because earlier runs in the same test leave their steps in
        // the list.
        const uint32_t before = ends();
        ::SendMessage(retrieval_->GetSafeHwnd(), WM_ZR2_STEP, 0, MAKELONG(0, step));
        zrtest::PumpUntil([&] { return ends() > before; }, 30000);
        // 0 means that neither end came within 30 seconds, which differs from both 33 (finished)
        // and 34 (failed).
        return ends() > before ? job_->job->StepsReceived().back() : 0;
    }
    // Gives rows, samples, first start and last time, separated by blanks: an hour at one a minute
    // reads "1 60 base end".
    static std::string Stored() {
        auto r = db().rows("SELECT COUNT(*), SUM(u_LogDat_byMaxIdxUsed), MIN(lStartTime), MAX(lDelTime) FROM " + kSplit +
                           " WHERE lStartTime > 0");
        return r.empty() ? "" : r[0][0] + " " + r[0][1] + " " + r[0][2] + " " + r[0][3];
    }

    std::unique_ptr<zrtest::Zr2UnitStandIn> unit_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<Collector> job_;
    std::unique_ptr<ZR2LogRetrieve> retrieval_;
    int32_t now_ = 0;
};

TEST_F(Retrieval, TwoDaysOfAPointArriveEqualToTheUnitsSeries) {
    zrtest::Zr2Series s;
    s.base = now_ - 2 * 86400;
    s.end = now_ - 60;
    unit_->series(22, s);  // group 3, point 2
    EXPECT_EQ(Collect(s.base), 33);
    EXPECT_GT(store_->pages, 0);
    // 172800 s at one sample a minute make 2880 samples, and at a hundred to a row (2880 + 99) /
    // 100 = 29 rows.
    const int samples = 2 * 86400 / 60;
    EXPECT_EQ(Stored(), std::to_string((samples + 99) / 100) + " " + std::to_string(samples) + " " +
                            std::to_string(s.base) + " " + std::to_string(s.end));
    EXPECT_EQ(unit_->starts().front(), s.base);
    EXPECT_GT(unit_->starts().size(), 9u) << "many pages";
    // Every stored sample is the series' value at its time.
    int checked = 0;
    for (auto& row : db().rows("SELECT lStartTime, u_LogDat_byMaxIdxUsed, HEX(u_LogDat_flDataTab) FROM " + kSplit +
                               " WHERE lStartTime > 0 ORDER BY lStartTime")) {
        // A row's start time gives the index of its first sample: a row starting at base + 6000
        // begins with sample 100.
        const int64_t first = (std::stol(row[0]) - s.base) / 60;
        const int count = std::stoi(row[1]);
        for (int k = 0; k < count; ++k) {
            uint8_t b[4];
            // Each float takes 8 hex digits, so byte j of sample k is at 8k + 2j; byte 2 of sample
            // 1 is at 12.
            for (int j = 0; j < 4; ++j) b[j] = static_cast<uint8_t>(std::stoi(row[2].substr(8 * k + 2 * j, 2), nullptr, 16));
            float f;
            std::memcpy(&f, b, 4);
            ASSERT_EQ(f, static_cast<float>(s.value(first + k))) << "sample " << first + k;
            ++checked;
        }
    }
    // Without this count the loop would also pass on missing rows.
    EXPECT_EQ(checked, samples);

    // A second run adds only what is new.
    s.end = now_ + 3540;
    unit_->series(22, s);
    g_now += 3600;
    // The start is now_ - 60, the last sample already stored. It arrives twice, yet the total
    // below must be 2940, not 2941.
    EXPECT_EQ(Collect(s.end - 3600), 33);
    // The row count is cut off, so only samples and times are compared.
    EXPECT_EQ(Stored().substr(Stored().find(' ') + 1),
              std::to_string(samples + 60) + " " + std::to_string(s.base) + " " + std::to_string(s.end));
}

TEST_F(Retrieval, ALostAnswerFailsTheRequestAndTheNextOneWorks) {
    zrtest::Zr2Series s;
    s.base = now_ - 3600;
    s.end = now_ - 60;
    unit_->series(22, s);
    // The fault is not taken back before the repeated request, so the test relies on it hitting
    // one answer only.
    unit_->faults("lose");
    job_->job->CurrentGroup().SetPageStart(s.base);
    ::SendMessage(retrieval_->GetSafeHwnd(), WM_ZR2_STEP, 0, MAKELONG(0, 17));
    Pump();
    EXPECT_TRUE(retrieval_->Waiting());
    EXPECT_TRUE(job_->job->StepsReceived().empty());
    // Called directly, so the test need not wait for the real timer.
    retrieval_->OnTimer(ZR2LogRetrieve::kAnswerTimer);  // the time-out
    ASSERT_FALSE(job_->job->StepsReceived().empty());
    EXPECT_EQ(job_->job->StepsReceived().back(), 34);
    EXPECT_EQ(Collect(s.base, 19), 33) << "the request again";
    EXPECT_EQ(Stored(), "1 60 " + std::to_string(s.base) + " " + std::to_string(s.end));
}

TEST_F(Retrieval, AnswersOfAFaultyUnit) {
    zrtest::Zr2Series s;
    s.base = now_ - 600;
    s.end = now_ - 60;
    unit_->series(22, s);
    unit_->faults("interval0");
    EXPECT_EQ(Collect(s.base), 33) << "an interval of 0 ends the point";
    // Checked before the next run, which does store rows.
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZR2LOGTM"), "0") << "nothing stored";
    unit_->faults("length");  // a stated length beyond the record: read within the record
    EXPECT_EQ(Collect(s.base), 33);
    EXPECT_EQ(Stored(), "1 10 " + std::to_string(s.base) + " " + std::to_string(s.end));
    // A point the unit has nothing for.
    EXPECT_EQ(Collect(now_ + 60), 33);
}

// The job's part of a file transfer: every block handled and acknowledged.
struct Fetcher {
    static Fetcher*& Current() {
        static Fetcher* f = nullptr;
        return f;
    }
    HWND window = nullptr, unit = nullptr;
    std::vector<FileBlock> results;
    Fetcher() {
        Current() = this;
        window = zrtest::MakeHarnessWindow("CollectorTestFetcher", Proc);
    }
    ~Fetcher() {
        DestroyWindow(window);
        Current() = nullptr;
    }
    // The handle travels in the low word with the code in the high word, and is not deleted here
    // after posting.
    void Send(const uint8_t* record, WORD code) {
        const GlobalStructHandle h = ZRGlobalAddStructC(record, kGen2RecordSize);
        PostMessage(unit, WM_SVC_REQUEST2, reinterpret_cast<WPARAM>(window), MAKELONG(h, code));
    }
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
        Fetcher* f = Current();
        if (f && msg == WM_SVC_DATA && HIWORD(lParam) == 2500) {
            uint8_t answer[kGen2RecordSize], ack[kGen2RecordSize];
            ZRGlobalReadStructC(LOWORD(lParam), answer, sizeof answer);
            ZRGlobalDeleteStructC(LOWORD(lParam));
            const FileBlock r = HandleFileBlock(answer, sizeof answer, ack);
            f->results.push_back(r);
            // The last block is acknowledged too; after an error nothing is sent, so the exchange
            // stops.
            if (r == FileBlock::Ack || r == FileBlock::Last) f->Send(ack, 2500);
            return 0;
        }
        return DefWindowProc(h, msg, wParam, lParam);
    }
};

TEST_F(Retrieval, ADescriptionArchiveIsFetchedBlockByBlockAndUnpacked) {
    const std::string dir = session().program_dir();
    std::string xml = "<?xml version=\"1.0\"?><device>";
    for (int i = 0; i < 200; ++i) xml += "<COMP n=\"" + std::to_string(i) + "\"/>";
    xml += "</device>";
    std::ofstream(dir + "/device.xml") << xml;
    // Stored without compression, the 2928 bytes of XML keep the archive above five blocks of 512.
    // Both source files are removed, so the device.xml read at the end can only come from the
    // transfer.
    ASSERT_EQ(std::system(("cd '" + dir + "' && zip -q -0 device.zip device.xml && rm device.xml").c_str()), 0);
    std::ifstream in(dir + "/device.zip", std::ios::binary);
    const std::string archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(std::remove((dir + "/device.zip").c_str()), 0);
    unit_->file("device.zip", archive);

    // The state of a transfer lives outside the fetcher, so one left open earlier is ended first.
    EndFileFetch();
    Fetcher fetcher;
    fetcher.unit = unit_->window();
    uint8_t request[kGen2RecordSize];
    ASSERT_TRUE(StartFileFetch("device.zip", dir.c_str(), UnitCollectRequest{}, 1, request));
    fetcher.Send(request, 2500);
    ASSERT_TRUE(zrtest::PumpUntil([&] { return !fetcher.results.empty() && fetcher.results.back() != FileBlock::Ack; },
                                  20000));
    EXPECT_EQ(fetcher.results.back(), FileBlock::Last);
    // The division rounds down and one block is added: 3000 bytes take 6 blocks, and 1024 bytes
    // take 3.
    EXPECT_EQ(unit_->blocksSent(), static_cast<int>(archive.size() / 512 + 1));
    EXPECT_EQ(UnpackUnitArchive(dir, "device.zip"), 7);
    std::ifstream out(dir + "/device.xml");
    const std::string got((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, xml);

    // A file the unit does not have: its error ends the transfer.
    ASSERT_TRUE(StartFileFetch("pview.zip", dir.c_str(), UnitCollectRequest{}, 1, request));
    fetcher.Send(request, 2500);
    // The list still ends with the first transfer's Last, so the wait is for Error itself and not
    // for any result.
    ASSERT_TRUE(zrtest::PumpUntil([&] { return fetcher.results.back() == FileBlock::Error; }, 20000));
    EXPECT_FALSE(FileFetchActive());
}

}  // namespace
