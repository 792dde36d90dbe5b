// Writes, schedules, service reads and the plant list of system-manager
// units against the unit stand-in and the suite's database.
#include <atomic>
#include <memory>
#include <thread>

#include "PlantPeerTest.h"
#include "RecordInterfaceTest.h"
#include "SCPointWrites.h"
#include "SCSchedules.h"
#include "SCServiceReads.h"
#include "ServiceMessage.h"
#include "VNETCNF.h"
#include "ZRCDES.h"

namespace {

// The largest finite float, the mark an entry gets when the unit has no value for it. Unlike a NaN
// it compares equal to itself, so EXPECT_FLOAT_EQ can check for it.
constexpr float kNoValue = 3.4028235e38f;

class UnitWrites : public PlantPeerBase<RecordInterfaceTest> {
protected:
    static void SetUpTestSuite() {
        RecordInterfaceTest::SetUpTestSuite();
        peer_ = new zrtest::UnitPeer({"127.0.0.8", "127.0.0.9"});
    }
    static void TearDownTestSuite() {
        delete peer_;
        peer_ = nullptr;
        RecordInterfaceTest::TearDownTestSuite();
    }
    void SetUp() override {
        PlantPeerBase::SetUp();
        WriteIni("[UnitLink]\r\nDigiOpAuth=24680\r\n");
        host_ = peer_->host(0);
    }
    // The code of the one write answer (1286 with 2011), -1 without one.
    int Answer() {
        // Take() uses up the waiting messages, so a test has to call this after each write: two
        // answers waiting together fail the size check. The code is a low word, 0 to 65535, so -1
        // cannot be mistaken for one.
        auto msgs = Only(Take(), WM_SVC_ANSWER);
        if (msgs.empty()) return -1;
        EXPECT_EQ(msgs.size(), 1u);
        EXPECT_EQ(HIWORD(static_cast<uint32_t>(msgs[0].lParam)), kWriteAnswer);
        return LOWORD(static_cast<uint32_t>(msgs[0].lParam));
    }
    // The address 16, 3, 0, vid is the same one ReadPoint asks for, so a value written here can be
    // read back there.
    void SetPoint(const std::string& host, int vid, float value) {
        ZRSCChangeSetupPoints(window_, 16, 3, 0, vid, value, 0, 1, 0, 0, 0, 0, 0, 0, 0, host.c_str(), "manager", 4711,
                              1, "secret");
    }
    // ZrscService fills the record through the pointer array, and the value is returned from the
    // record. Take() then drops the message about it, which would otherwise stay for the next
    // check although the record and the array are gone when this method returns.
    float ReadPoint(int vid) {
        VuvudPointRecord e = Point("", {16, 3, 0, vid, 0, 250, 0, 0});
        VuvudPointRecord* entries[] = {&e};
        ZrscService(window_, entries, host_.c_str(), 1);
        Take();
        return e.flValue;
    }
    // The monitor value's description row, stored for the write to find.
    ZRCDES Description(int kind) {
        ZRCDES d{};
        // The apostrophe would end an SQL string early if it were not escaped, so storing and
        // finding this row also exercise the quoting of names.
        Put(d.szDesId, "E2'Store");
        d.iGrp = 4;
        // The three numbers are stored with the kind's offset added, plus 1, 2 and 3 so that they
        // can be told apart in a request. With an offset of 1000, for example, they would be 1001,
        // 1002 and 1003.
        d.iParNo = static_cast<int16_t>(ProcessOffsetForMonitorParameter(kind) + 1);
        d.iBlockType = static_cast<int16_t>(ProcessOffsetForMonitorParameter(kind) + 2);
        d.iBlockNo = static_cast<int16_t>(ProcessOffsetForMonitorParameter(kind) + 3);
        d.byReserved[0] = static_cast<uint8_t>(kind);
        // The stored row and the returned one differ in this byte alone: for kind 9 the table
        // holds 9 and 2, while the caller's copy holds 9 and 9. The insert must come before the
        // second assignment.
        d.byReserved[1] = 2;
        EXPECT_EQ(DbInsertC("ZRCDES", 0, &d, sizeof d), 0);
        d.byReserved[1] = static_cast<uint8_t>(kind);  // the caller's row names the kind
        return d;
    }

    static zrtest::UnitPeer* peer_;
    std::string host_;
};
zrtest::UnitPeer* UnitWrites::peer_ = nullptr;

TEST_F(UnitWrites, ASetPointIsReadThenWrittenAndTheUnitKeepsIt) {
    // NewRequests returns what was logged after this mark and moves the mark forward, so a later
    // call with the same variable sees just the requests made in between.
    size_t mark = peer_->requests(0).size();
    SetPoint(host_, 2, -21.5f);
    EXPECT_EQ(Answer(), static_cast<int>(kWriteDone));
    auto reqs = NewRequests(*peer_, 0, mark);
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_NE(reqs[0].find("action=\"read_val\""), std::string::npos);
    EXPECT_NE(reqs[1].find("action=\"write_val\""), std::string::npos);
    EXPECT_NE(reqs[1].find("auth=\"4711\""), std::string::npos);
    EXPECT_NE(reqs[1].find("password=\"4711\""), std::string::npos);  // type 1: the number as password
    EXPECT_FLOAT_EQ(ReadPoint(2), -21.5f);

    // No valid value for the point: answered, never written.
    SetPoint(host_, 98, 1.0f);
    // A point without a valid value counts as offline and the write is dropped after the read.
    // This differs from a relay the unit does not know, which is answered as not possible.
    EXPECT_EQ(Answer(), static_cast<int>(kWriteOffline));
    reqs = NewRequests(*peer_, 0, mark);
    ASSERT_EQ(reqs.size(), 2u);  // the read above and this read
    // The unit refuses the write; a unit that is away does not answer.
    peer_->faults("ok,error:15");
    // The faults are used up one per request. A set point makes two, so "ok" goes to the read and
    // error 15 to the write; a single "error:15" would hit the read instead.
    SetPoint(host_, 2, 3.0f);
    EXPECT_EQ(Answer(), static_cast<int>(kWriteAuthorization));
    SetPoint("127.0.0.1:1", 2, 3.0f);
    EXPECT_EQ(Answer(), static_cast<int>(kWriteNoAnswer));
}

// The caller's user text of the value changes nothing of what the unit gets.
TEST_F(UnitWrites, ASetPointWithItsUserTextWritesTheSameCommand) {
    size_t mark = peer_->requests(0).size();
    SetPoint(host_, 2, 4.5f);
    EXPECT_EQ(Answer(), static_cast<int>(kWriteDone));
    // The text holds angle brackets and quotes, which would damage an XML command if they were
    // copied into it unescaped. Comparing whole requests shows that neither the read nor the write
    // changes: requests 0 and 1 are the plain call, 2 and 3 the one with the text.
    ZRSCChangeSetupPoints(window_, 16, 3, 0, 2, 4.5f, 0, 1, "Cut <in> \"A\"", 0, 0, 0, 0, 0, 0, host_.c_str(),
                          "manager", 4711, 1, "secret");
    EXPECT_EQ(Answer(), static_cast<int>(kWriteDone));
    auto reqs = NewRequests(*peer_, 0, mark);
    ASSERT_EQ(reqs.size(), 4u);
    EXPECT_EQ(reqs[2], reqs[0]);
    EXPECT_EQ(reqs[3], reqs[1]);
    EXPECT_EQ(reqs[3].find("Cut"), std::string::npos);
}

TEST_F(UnitWrites, ARelayAnswersWhatTheUnitSaid) {
    // The relay mode arrives as a float. 1.9 is chosen because rounding would give 2, while
    // cutting gives the expected 1.
    ZRSCChangeRelayPoints(window_, 0, 2, 1, 3, 1.9f, 0, 0, 0, 0, 0, 0, 0, 0, 0, host_.c_str(), "manager", 4711, 1, "pw");
    EXPECT_EQ(Answer(), static_cast<int>(kWriteDone));
    auto last = peer_->requests(0).back();
    EXPECT_NE(last.find("op_mode=\"1\""), std::string::npos);  // cut toward zero
    // The refusal of relay 99 and the silence of an absent unit get different codes, so a caller
    // can tell a wrong relay from a lost connection.
    ZRSCChangeRelayPoints(window_, 0, 2, 1, 99, 0.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, host_.c_str(), "m", 1, 1, "pw");
    EXPECT_EQ(Answer(), static_cast<int>(kWriteNotPossible));
    ZRSCChangeRelayPoints(window_, 0, 2, 1, 3, 0.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, "127.0.0.1:1", "m", 1, 1, "pw");
    EXPECT_EQ(Answer(), static_cast<int>(kWriteNoAnswer));
}

TEST_F(UnitWrites, InhibitAndMonitorSettings) {
    ZRSCSetInhibit(window_, 2, 1, 1, 1, 1, host_.c_str(), nullptr, "manager", 4711, 1, "pw");
    EXPECT_EQ(Answer(), static_cast<int>(kWriteDone));
    ZRSCSetInhibit(window_, 2, 1, 1, 1, 7, host_.c_str(), nullptr, "manager", 4711, 1, "pw");
    EXPECT_EQ(Answer(), static_cast<int>(kWriteNotPossible));  // refused by the unit
    ZRSCSetInhibit(window_, 2, 1, 1, 99, 1, host_.c_str(), nullptr, "manager", 4711, 1, "pw");
    EXPECT_EQ(Answer(), static_cast<int>(kWriteNotPossible));  // no values for the point
    // Without a host there is no answer message at all, not even a failure, so a caller cannot
    // count on one answer per call.
    ZRSCSetInhibit(window_, 2, 1, 1, 1, 1, "", nullptr, "manager", 4711, 1, "pw");
    EXPECT_EQ(Answer(), -1);

    // The monitor write looks up its description row in this table, so rows left by an earlier
    // test must not be there to be found.
    Empty({"ZRCDES"});
    size_t mark = peer_->requests(0).size();
    const ZRCDES delay = Description(9);
    // A duration of -1 is a legal value for kind 9 and goes to the unit as it is, while 300
    // further down is answered as not possible. Like a set point, the change takes two requests: a
    // read, then the write.
    int16_t minusOne = -1;
    ZRSCSetMonitorPoint(window_, 2, 0, 0, 0, 0, 0, host_.c_str(), "manager", 4711, &delay, &minusOne, 1, "pw");
    EXPECT_EQ(Answer(), static_cast<int>(kWriteDone));
    auto reqs = NewRequests(*peer_, 0, mark);
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_NE(reqs[1].find("<almhi_dur>-1</almhi_dur>"), std::string::npos);
    EXPECT_NE(reqs[1].find("node=\"1\""), std::string::npos);  // the offset taken off
    int16_t tooLong = 300;
    ZRSCSetMonitorPoint(window_, 2, 0, 0, 0, 0, 0, host_.c_str(), "manager", 4711, &delay, &tooLong, 1, "pw");
    EXPECT_EQ(Answer(), static_cast<int>(kWriteNotPossible));
    // The inhibit kind names the point and writes nothing.
    const ZRCDES inhibit = Description(18);
    int16_t one = 1;
    ZRSCSetMonitorPoint(window_, 2, 0, 0, 0, 0, 0, host_.c_str(), "manager", 4711, &inhibit, &one, 1, "pw");
    EXPECT_EQ(Answer(), static_cast<int>(kWriteDone));
    // The mark was last moved before the attempt with 300, so this list may also hold requests of
    // that attempt. That is why the test looks at the last one alone.
    reqs = NewRequests(*peer_, 0, mark);
    ASSERT_FALSE(reqs.empty());
    EXPECT_EQ(reqs.back().find("<almhi"), std::string::npos);
    // Every refusal of the unit is a failure to the caller.
    for (int error : {1, 10, 12, 14, 59}) {
        // Again the read succeeds and the write is refused. Five different unit errors give the
        // same code here, whereas a set point has a code of its own for error 15.
        peer_->faults("ok,error:" + std::to_string(error));
        ZRSCSetMonitorPoint(window_, 2, 0, 0, 0, 0, 0, host_.c_str(), "manager", 4711, &delay, &minusOne, 1, "pw");
        EXPECT_EQ(Answer(), static_cast<int>(kWriteNotPossible)) << "error " << error;
    }
    // Without its description row the change is not possible.
    ZRCDES unknown = delay;
    // The copy differs from the working row just in its name, so the failure comes from the lookup
    // of the description and not from the value or the address.
    Put(unknown.szDesId, "Other");
    ZRSCSetMonitorPoint(window_, 2, 0, 0, 0, 0, 0, host_.c_str(), "manager", 4711, &unknown, &one, 1, "pw");
    EXPECT_EQ(Answer(), static_cast<int>(kWriteNotPossible));
}

// Kind 20 has no offset and no node type. The missing type is 0xFFFF rather than 0, because 0 is a
// real type, that of kind 12.
TEST(MonitorKinds, OffsetsAndNodeTypes) {
    EXPECT_EQ(ProcessOffsetForMonitorParameter(17), 1000);
    EXPECT_EQ(ProcessOffsetForMonitorParameter(11), 5000);
    EXPECT_EQ(ProcessOffsetForMonitorParameter(19), 7000);
    EXPECT_EQ(ProcessOffsetForMonitorParameter(20), 0);
    EXPECT_EQ(ProcessMonitorPointNodeType(20), 0xFFFF);
    EXPECT_EQ(ProcessMonitorPointNodeType(8), 2);
    EXPECT_EQ(ProcessMonitorPointNodeType(12), 0);
}

// The master-control program's side of an upload: the rows it gets are stored.
struct Upload {
    // What the window procedure collects from one upload. The end code stays -1 until the end
    // message arrives, so an upload that never finished cannot pass for a success, which is 0.
    std::vector<std::string> progress;
    int end = -1;
    size_t rows = 0;
};
// A window procedure gets no pointer to the fixture, so it reaches the test's state through these
// two globals. PlantfuncProc uses g_upload without a check, so it has to be set before an upload
// starts; a null g_silence means that no unit is to be silenced.
Upload* g_upload = nullptr;
zrtest::UnitPeer* g_silence = nullptr;

LRESULT CALLBACK PlantfuncProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_ZRSC_UPLOAD_PROGRESS) {
        // The text is copied into a string at once, so nothing here depends on how long the sender
        // keeps its buffer.
        g_upload->progress.push_back(reinterpret_cast<const char*>(lParam));
        // Two progress texts mean that the first schedule is through and the second is about to be
        // read. Taking the unit down at this moment makes the upload break off in the middle.
        if (g_silence && g_upload->progress.size() == 2) g_silence->set("down=1", 0);
        return 0;
    }
    if (msg == WM_ZRSC_UPLOAD_ROW) {
        // The receiver owns the row: the unique_ptr frees it after the insert, also when the
        // insert fails. A window that takes this message must do the same, or the row leaks.
        std::unique_ptr<ZRSCMCDEF> row(reinterpret_cast<ZRSCMCDEF*>(lParam));
        EXPECT_EQ(DbInsertC("ZRSCMCDEF", 0, row.get(), sizeof *row), 0);
        ++g_upload->rows;
        return 0;
    }
    if (msg == WM_ZRSC_UPLOAD_END) {
        g_upload->end = static_cast<int>(wParam);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class Schedules : public UnitWrites {
protected:
    void SetUp() override {
        UnitWrites::SetUp();
        WNDCLASS wc{};
        wc.lpfnWndProc = PlantfuncProc;
        wc.lpszClassName = "PlantfuncWindow";
        RegisterClass(&wc);
        plantfunc_ = CreateWindowEx(0, "PlantfuncWindow", "plantfunc", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr,
                                    nullptr, nullptr, nullptr);
        // The procedure writes into this fixture's record from here on. The messages of the
        // window's creation came earlier and went to DefWindowProc, so they did not need it.
        g_upload = &upload_;
        Empty({"ZRSCMCDEF"});
    }
    void TearDown() override {
        g_upload = nullptr;
        g_silence = nullptr;
        DestroyWindow(plantfunc_);
        UnitWrites::TearDown();
    }
    // Runs a whole upload and leaves its results in upload_. They arrive as window messages, so
    // they are complete after Pump() and not when the start call returns. Within the fixture this
    // method hides the struct of the same name, which is why the member's type is written
    // ::Upload.
    void Upload(const std::string& host) {
        upload_ = {};
        StartUploadSchedules(const_cast<char*>(host.c_str()), plantfunc_, 0, 0);
        Pump();
    }
    std::vector<ZRSCMCDEF> Stored() {
        std::vector<ZRSCMCDEF> rows;
        ZRSCMCDEF row{};
        // Walks the table with one buffer: the first call asks for the first row, later ones for
        // the next, until a result other than 0 ends the loop. Each row is copied into the vector
        // before the buffer is filled again.
        for (short op = DbOpGetFirst; DbRelGetC("ZRSCMCDEF", 0, &row, sizeof row, op, 0) == 0; op = DbOpGetNext)
            rows.push_back(row);
        return rows;
    }
    HWND plantfunc_ = nullptr;
    ::Upload upload_;
};

TEST_F(Schedules, UploadedChangedAndSent) {
    Upload(host_);
    EXPECT_EQ(upload_.progress, (std::vector<std::string>{"[1/3]", "[2/3]", "[3/3]"}));
    EXPECT_EQ(upload_.end, 0);
    auto rows = Stored();
    ASSERT_EQ(rows.size(), 3u);
    // The order of the rows is left open. If the first one holds the holidays, the second is a
    // schedule; this works as long as the two are not both holiday rows.
    ZRSCMCDEF schedule = rows[0].byMCFType == kMcfHolidays ? rows[1] : rows[0];
    EXPECT_EQ(schedule.byMCFType, 4);  // schedType 1
    // Unary plus passes a copy of the number, so the macro gets no reference to the field inside
    // the record.
    EXPECT_EQ(+schedule.lSchCount, 1);
    // The row keeps its entries as raw storage that is read through the entry type; the pointer
    // shows the first of them and is valid as long as the row itself.
    const auto* entry = reinterpret_cast<const ZrscTimeEntry*>(schedule.aSchRows);
    EXPECT_STREQ(entry->szWeekdays, "MTWTF");
    ZRSCMCDEF holidays{};
    for (const auto& r : rows)
        if (r.byMCFType == kMcfHolidays) holidays = r;
    EXPECT_EQ(holidays.byMCFNo, 3);
    EXPECT_STREQ(holidays.szSchName, "Holiday Schedule");
    const auto* day = reinterpret_cast<const ZrscHoliday*>(holidays.aHolidays);
    EXPECT_STREQ(day->szDesc, "Christmas");
    EXPECT_STREQ(day->start.year, "1990");

    // Changed and sent back.
    auto* changed = reinterpret_cast<ZrscTimeEntry*>(schedule.aSchRows);
    // This changes the local copy of the row, not the table. The leading zero is on purpose: the
    // text "05" has to reach the unit as the number 5.
    std::strcpy(changed->onTime.hour, "05");
    std::strcpy(changed->onTime.minute, "45");
    const char16_t account[] = u"manager", password[] = u"secret";
    size_t mark = peer_->requests(0).size();
    // The result is 0 when the unit took the data, 1 when it could not be reached, and 2 when it
    // refused or when the row is no schedule. In that last case the unit is not asked at all.
    EXPECT_EQ(SendPlantfuncDataToHardware(const_cast<char*>(host_.c_str()), schedule, account, 4711, 0, password), 0);
    auto reqs = NewRequests(*peer_, 0, mark);
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_NE(reqs[0].find("write_schedule_times"), std::string::npos);
    EXPECT_NE(reqs[0].find("<on_time><hour>5</hour><minute>45</minute></on_time>"), std::string::npos);
    EXPECT_EQ(SendHolidayDataToHardware(const_cast<char*>(host_.c_str()), *day, account, 4711, password), 0);
    reqs = NewRequests(*peer_, 0, mark);
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_NE(reqs[0].find("write_holiday_sch"), std::string::npos);
    // A holiday row is no schedule: nothing goes out.
    EXPECT_EQ(SendPlantfuncDataToHardware(const_cast<char*>(host_.c_str()), holidays, account, 4711, 0, password), 2);
    EXPECT_TRUE(NewRequests(*peer_, 0, mark).empty());
    peer_->faults("error:5");
    EXPECT_EQ(SendPlantfuncDataToHardware(const_cast<char*>(host_.c_str()), schedule, account, 4711, 0, password), 2);
    EXPECT_EQ(SendPlantfuncDataToHardware(const_cast<char*>("127.0.0.1:1"), schedule, account, 4711, 0, password), 1);
}

TEST_F(Schedules, AFailedUploadKeepsTheStoredRows) {
    Upload(host_);
    ASSERT_EQ(Stored().size(), 3u);
    // The unit goes silent after the first schedule.
    zrtest::UnitPeer peer({"127.0.0.10"});
    // The pointer must be set before the upload starts, since the unit is silenced from inside the
    // progress message.
    g_silence = &peer;
    Upload(peer.host(0));
    EXPECT_EQ(upload_.end, 1);
    // No row was handed over although the first schedule had already been read. Rows are passed on
    // after the whole upload has succeeded, and this is what keeps the stored ones intact when it
    // breaks off.
    EXPECT_EQ(upload_.rows, 0u);
    EXPECT_EQ(Stored().size(), 3u);
    // A stop ends an upload quietly and keeps them too.
    g_silence = nullptr;
    StopUploadingSchedules();
    upload_ = {};
    StartUploadSchedules(const_cast<char*>(host_.c_str()), plantfunc_, 0, 0);
    Pump();
    EXPECT_EQ(upload_.end, 0);  // a new upload clears the stop first
}

TEST_F(UnitWrites, ServiceReadsWriteTheEntriesAndReportConflictsOnce) {
    // Generic values.
    VuvudPointRecord g1 = Point("", {16, 5, 0, 2, 0, 250, 0}), g2 = Point("", {16, 6, 0, 99, 0, 250, 0});
    VuvudPointRecord* generic[] = {&g1, &g2};
    // The service functions take an array of record pointers and its length, and write their
    // results into the records themselves. The messages tell the window that the values are there.
    ZrscService(window_, generic, host_.c_str(), 2);
    auto msgs = Take();
    ASSERT_EQ(Count(msgs, WM_ZRSC_SERVICE_VALUES), 1u);
    EXPECT_FLOAT_EQ(g1.flValue, -18.5f);
    EXPECT_FLOAT_EQ(g2.flValue, kNoValue);  // "nan" from the unit

    // Meters: three entries, the unit has one.
    VuvudPointRecord m[3] = {};
    VuvudPointRecord* meters[] = {&m[0], &m[1], &m[2]};
    // The caller keeps this flag between passes. It starts at 0, the first pass reports the
    // conflict and sets it, and the second stays quiet: two passes over three entries give 6 value
    // messages but one error.
    short reported = 0;
    ZRSCReadMeters(window_, meters, host_.c_str(), 3, &reported);
    ZRSCReadMeters(window_, meters, host_.c_str(), 3, &reported);
    msgs = Take();
    EXPECT_EQ(Count(msgs, WM_ZRSC_METER_VALUE), 6u);
    auto errors = Only(msgs, WM_ZRSC_SERVICE_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].lParam, static_cast<LPARAM>(kServiceCountConflict));
    EXPECT_FLOAT_EQ(m[0].flValue, 1234.5f);
    EXPECT_FLOAT_EQ(m[2].flValue, kNoValue);
    // The records started out as zeros, so the read itself filled in the address: 1000 plus the
    // index, here 1000 + 2 = 1002. An entry the unit has no meter for gets its address too, along
    // with the mark for no value.
    EXPECT_EQ(+m[2].lWord[2], 1002);
    EXPECT_EQ(+m[2].lWord[5], 250);

    // Inputs: the unit has two configured, so two entries are no conflict.
    VuvudPointRecord i1 = Point("", {0, 0, 1, 1, 1, 0, 0}), i2 = Point("", {0, 0, 1, 2, 1, 0, 0});
    VuvudPointRecord* inputs[] = {&i1, &i2};
    // Reset to 0 so that a conflict would be reported; with the flag still set from the meters,
    // the count of zero errors below would prove nothing.
    reported = 0;
    ZRSCReadIOs(window_, inputs, host_.c_str(), 2, 1, &reported);
    msgs = Take();
    EXPECT_EQ(Count(msgs, WM_ZRSC_IO_VALUE), 2u);
    EXPECT_EQ(Count(msgs, WM_ZRSC_SERVICE_ERROR), 0u);
    EXPECT_FLOAT_EQ(i1.flValue, 1.0f);  // "On"
    EXPECT_FLOAT_EQ(i2.flValue, 0.0f);

    // Monitors: one point asked once; each entry gets its kind; a kind
    // the unit leaves out gets the mark.
    VuvudPointRecord t = Point("", {2, 0, 1, 1, 1, 0, 5}, 2), hi = Point("", {2, 0, 2001, 2001, 2001, 0, 5}, 8);
    VuvudPointRecord inh = Point("", {2, 0, 2001, 2001, 2001, 0, 5}, 12);  // no defrost alarm condition
    VuvudPointRecord* monitors[] = {&t, &hi, &inh};
    // The entries name the point once as 1 and twice as 2001, which is the same point with 2000
    // added for the kind. That is why three entries lead to a single monitor element and still to
    // three value messages.
    size_t mark = peer_->requests(0).size();
    reported = 1;
    ZRSCReadMonitors(window_, monitors, host_.c_str(), 3, &reported);
    auto reqs = NewRequests(*peer_, 0, mark);
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(Occurrences(reqs[0], "<monitor "), 1u);
    EXPECT_EQ(Count(Take(), WM_ZRSC_MONITOR_VALUE), 3u);
    EXPECT_FLOAT_EQ(t.flValue, -10.5f);
    EXPECT_FLOAT_EQ(hi.flValue, 5.0f);
    EXPECT_FLOAT_EQ(inh.flValue, kNoValue);

    // Alarm relays with the first place empty: no action, so no answer for either command.
    VuvudPointRecord r1 = Point("", {0, 0, 1, 3, 2, 0, 0}), r2 = Point("", {1, 0, 1, 4, 2, 0, 0});
    VuvudPointRecord* relays[] = {nullptr, &r1, &r2};
    // Setting the flag mutes count conflicts but not missing answers. The two errors below are
    // therefore one for each of the two commands.
    reported = 1;
    ZRSCReadAlarmRelays(window_, relays, host_.c_str(), 3, &reported);
    errors = Only(Take(), WM_ZRSC_SERVICE_ERROR);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].lParam, static_cast<LPARAM>(kServiceNoAnswer));
    VuvudPointRecord* ordered[] = {&r1, &r2};
    reported = 0;
    ZRSCReadAlarmRelays(window_, ordered, host_.c_str(), 2, &reported);
    msgs = Take();
    EXPECT_EQ(Count(msgs, WM_ZRSC_IO_VALUE), 2u);
    EXPECT_EQ(Count(msgs, WM_ZRSC_SERVICE_ERROR), 0u);  // one relay configured, one asked for

    // The small helpers.
    char out[16] = {};
    // The result is 3 although four characters are written, so it must not be taken for the length
    // of the output. Every ampersand takes two places there, and the buffer needs room for that.
    EXPECT_EQ(ChangeAmpersandForDialog("a&b", out), 3);
    EXPECT_STREQ(out, "a&&b");
    VNETCNF row{};
    std::strncpy(row.ro_szNo, host_.c_str(), sizeof row.ro_szNo - 1);
    ASSERT_EQ(ReadMacAddressForSC(&row), 1);
    EXPECT_EQ(row.byMAC[0], 0x00);
    EXPECT_EQ(row.byMAC[2], 0xEA);
    EXPECT_EQ(row.byMAC[5], 0x34);
    EXPECT_EQ(row.VersionInfo, 3);
}

TEST_F(UnitWrites, ThePlantListReadsItsSectionsUntilOneFails) {
    // Inputs 2, relays 1, monitors 1, meters 1, alarm relays 1, service values 2.
    std::vector<VuvudPointRecord> e = {
        Point("", {0, 0, 1, 1, 1, 0, 0}),    Point("", {0, 0, 1, 2, 1, 0, 0}),  // inputs
        Point("", {0, 0, 2, 1, 1, 0, 0}),                                      // relays
        Point("", {2, 0, 1, 1, 1, 0, 5}, 2),                                   // monitors
        Point("", {0, 0, 1000}),                                               // meters
        Point("", {1, 0, 1, 3, 2, 0, 0}),                                      // alarm relays
        Point("", {16, 1, 0, 98, 0, 250, 0}), Point("", {16, 2, 0, 2, 0, 250, 0}),  // service values
    };
    // A value the unit does not send, so that a read which leaves the record alone can be told
    // from one that writes to it.
    e[6].flValue = 7.0f;
    std::vector<VuvudPointRecord*> entries;
    for (auto& x : e) entries.push_back(&x);
    // The sections lie one after another in the entries, in the order of the list above. The
    // counts add up to 8, the number of entries; a wrong count would shift all sections after it
    // to the wrong records.
    PlantListCounts counts{2, 2, 1, 0, 0, 1, 1, 1};
    size_t mark = peer_->requests(0).size();
    EXPECT_EQ(ZrscViewPlantList(window_, entries.data(), host_.c_str(), 0, &counts), 0);
    EXPECT_EQ(NewRequests(*peer_, 0, mark).size(), 6u);
    auto msgs = Take();
    // Inputs, relays and alarm relays share one message: 2 + 1 + 1 = 4. The service values are
    // announced once for both entries together.
    EXPECT_EQ(Count(msgs, WM_ZRSC_IO_VALUE), 4u);
    EXPECT_EQ(Count(msgs, WM_ZRSC_MONITOR_VALUE), 1u);
    EXPECT_EQ(Count(msgs, WM_ZRSC_METER_VALUE), 1u);
    EXPECT_EQ(Count(msgs, WM_ZRSC_SERVICE_VALUES), 1u);
    EXPECT_FLOAT_EQ(e[3].flValue, -10.5f);
    EXPECT_FLOAT_EQ(e[4].flValue, 1234.5f);
    EXPECT_FLOAT_EQ(e[6].flValue, 7.0f);  // statcode 1: the value stays, the status is set
    EXPECT_EQ(+e[6].lStatus, 1);
    EXPECT_EQ(e[7].lStatus, 0);
    EXPECT_EQ(Get_PlantLiveDataCollectionIsOn(), 0);

    // A meter entry below 1000 is left alone.
    e[4].lWord[2] = 5;
    e[4].flValue = 2.0f;
    VuvudPointRecord* meter[] = {&e[4]};
    EXPECT_EQ(ZRSCReadMetersForPlantList(window_, meter, host_.c_str(), 1), 0);
    EXPECT_FLOAT_EQ(e[4].flValue, 2.0f);
    Take();

    // The unit is away: the first section fails and nothing after it is asked.
    zrtest::UnitPeer away({"127.0.0.11"});
    away.set("down=1", 0);
    // The result is 0 here as well, so the caller learns of the failure from the error message and
    // not from the return value.
    EXPECT_EQ(ZrscViewPlantList(window_, entries.data(), away.host(0).c_str(), 0, &counts), 0);
    auto errors = Only(Take(), WM_ZRSC_SERVICE_ERROR);
    EXPECT_EQ(errors.size(), 1u);

    // A pressed button stops the refresh before the next section; the close
    // button closes the window.
    PlantListCounts none{};
    mark = peer_->requests(0).size();
    // The button flags outlast the call that reads them, so the test sets each one back itself.
    // The refresh between them has empty counts, which lets the one check below cover both calls.
    Set_PlantListServiceButtonPressed(1);
    ZrscViewPlantList(window_, entries.data(), host_.c_str(), 0, &counts);
    Set_PlantListServiceButtonPressed(0);
    ZrscViewPlantList(window_, entries.data(), host_.c_str(), 0, &none);
    EXPECT_TRUE(NewRequests(*peer_, 0, mark).empty());
    Set_PlantListCloseButtonPressed(1);
    ZrscViewPlantList(window_, entries.data(), host_.c_str(), 0, &none);
    Set_PlantListCloseButtonPressed(0);
    EXPECT_EQ(Get_PlantListCloseButtonPressed(), 0);
}

// The values the overview read, at the moment it read them.
std::vector<std::pair<UINT, float>> g_read;
// The messages for service values and monitors bring a pointer to an array without its length, so
// the procedure takes the length from here. The test must fill this in before the refresh starts.
PlantListCounts g_readCounts{};

// Stores each value while the message is being handled, which shows what the record held at that
// moment. Inputs and meters come as a pointer to one record, service values and monitors as an
// array of pointers.
LRESULT CALLBACK ReaderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_ZRSC_IO_VALUE || msg == WM_ZRSC_METER_VALUE) {
        g_read.push_back({msg, +reinterpret_cast<const VuvudPointRecord*>(wParam)->flValue});
        return 0;
    }
    if (msg == WM_ZRSC_SERVICE_VALUES || msg == WM_ZRSC_MONITOR_VALUE) {
        auto** array = reinterpret_cast<VuvudPointRecord**>(wParam);
        const int n = msg == WM_ZRSC_SERVICE_VALUES ? g_readCounts.service : g_readCounts.monitors;
        for (int i = 0; i < n; ++i) g_read.push_back({msg, +array[i]->flValue});
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(UnitWrites, ThePlantListsRecordsAreReadBeforeTheRefreshGoesOn) {
    std::vector<VuvudPointRecord> e = {
        Point("", {0, 0, 1, 1, 1, 0, 0}),    Point("", {0, 0, 1, 2, 1, 0, 0}),     // inputs
        Point("", {2, 0, 1, 1, 1, 0, 5}, 2),                                      // monitors
        Point("", {0, 0, 1000}),                                                  // meters
        Point("", {16, 1, 0, 98, 0, 250, 0}), Point("", {16, 2, 0, 2, 0, 250, 0}),  // service values
    };
    std::vector<VuvudPointRecord*> entries;
    for (auto& x : e) entries.push_back(&x);
    PlantListCounts counts{};
    counts.inputs = 2;
    counts.monitors = 1;
    counts.meters = 1;
    counts.service = 2;
    g_readCounts = counts;
    g_read.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = ReaderProc;
    wc.lpszClassName = "PlantListReader";
    RegisterClass(&wc);
    HWND overview = CreateWindowEx(0, "PlantListReader", "overview", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr,
                                   nullptr, nullptr, nullptr);
    ASSERT_NE(overview, nullptr);
    // The refresh thread reads, then at once refills its records for the
    // next pass (or frees them when the view closes), as the program's does.
    std::atomic<bool> done{false};
    // Every record is overwritten as soon as the refresh returns. A message still waiting in the
    // queue by then would make the window read -999, so the test passes only if the window has
    // read each record before the call goes on.
    std::thread refresh([&] {
        ZrscViewPlantList(overview, entries.data(), host_.c_str(), 0, &counts);
        for (auto& x : e) x.flValue = -999.0f;
        done = true;
    });
    // The overview's thread serves what is sent to it while it waits, and
    // takes its posted messages only afterwards.
    const DWORD start = GetTickCount();
    MSG m;
    while (!done && GetTickCount() - start < 30000) {
        // PM_NOREMOVE delivers messages sent from the other thread but leaves posted ones in the
        // queue. Without this call a sending thread would wait for ever; if messages were removed
        // here, a posted one could be read in time and hide the difference.
        PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
        Sleep(1);
    }
    EXPECT_TRUE(done.load()) << "the refresh did not end";
    refresh.join();
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    DestroyWindow(overview);
    UnregisterClass("PlantListReader", nullptr);

    std::string seen;
    for (const auto& [msg, value] : g_read) seen += std::to_string(msg) + "=" + std::to_string(value) + " ";
    // Two inputs, one monitor, one meter and two service values make 6. The list is checked after
    // the window is gone, so a failure does not leave it behind.
    ASSERT_EQ(g_read.size(), 6u) << seen;
    for (const auto& [msg, value] : g_read) EXPECT_NE(value, -999.0f) << "message " << msg << " read a refilled record";
    // An exact comparison is enough, because -10.5 and 1234.5 can both be held by a float without
    // rounding.
    const auto has = [&](UINT msg, float v) {
        for (const auto& r : g_read)
            if (r.first == msg && r.second == v) return true;
        return false;
    };
    EXPECT_TRUE(has(WM_ZRSC_MONITOR_VALUE, -10.5f));
    EXPECT_TRUE(has(WM_ZRSC_METER_VALUE, 1234.5f));
}

// The service views' records, read by their window at the moment it reads them.
std::vector<std::pair<UINT, float>> g_serviceRead;

LRESULT CALLBACK ServiceReaderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Here a monitor message brings a single record, unlike the plant list, where the same message
    // brings an array. A window that serves both has to know which of them is sending.
    if (msg == WM_ZRSC_IO_VALUE || msg == WM_ZRSC_METER_VALUE || msg == WM_ZRSC_MONITOR_VALUE) {
        g_serviceRead.push_back({msg, +reinterpret_cast<const VuvudPointRecord*>(wParam)->flValue});
        return 0;
    }
    if (msg == WM_ZRSC_SERVICE_VALUES) {  // the generic view's array holds one entry here
        g_serviceRead.push_back({msg, +reinterpret_cast<VuvudPointRecord**>(wParam)[0]->flValue});
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(UnitWrites, TheServiceReadsRecordsAreReadBeforeTheNextPassFillsThem) {
    VuvudPointRecord g = Point("", {16, 5, 0, 2, 0, 250, 0});
    VuvudPointRecord m{};
    VuvudPointRecord i1 = Point("", {0, 0, 1, 1, 1, 0, 0}), i2 = Point("", {0, 0, 1, 2, 1, 0, 0});
    VuvudPointRecord t = Point("", {2, 0, 1, 1, 1, 0, 5}, 2);
    VuvudPointRecord r1 = Point("", {0, 0, 1, 3, 2, 0, 0}), r2 = Point("", {1, 0, 1, 4, 2, 0, 0});
    VuvudPointRecord* generic[] = {&g};
    VuvudPointRecord* meters[] = {&m};
    VuvudPointRecord* inputs[] = {&i1, &i2};
    VuvudPointRecord* monitors[] = {&t};
    VuvudPointRecord* relays[] = {&r1, &r2};
    VuvudPointRecord* all[] = {&g, &m, &i1, &i2, &t, &r1, &r2};
    g_serviceRead.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = ServiceReaderProc;
    wc.lpszClassName = "ServiceReader";
    RegisterClass(&wc);
    HWND view = CreateWindowEx(0, "ServiceReader", "service values", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr,
                               nullptr, nullptr, nullptr);
    ASSERT_NE(view, nullptr);
    // The view's worker reads each kind once and at once begins the next
    // pass on the same records (or frees them when the view closes), as the
    // program's worker does after its pause.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        short reported = 1;
        // All seven records are spoiled after each read, not just those it used. A late message of
        // any kind is thus caught, and every read has to write its values afresh.
        const auto refill = [&] {
            for (VuvudPointRecord* e : all) e->flValue = -999.0f;
        };
        ZrscService(view, generic, host_.c_str(), 1);
        refill();
        ZRSCReadMeters(view, meters, host_.c_str(), 1, &reported);
        refill();
        ZRSCReadIOs(view, inputs, host_.c_str(), 2, 1, &reported);
        refill();
        ZRSCReadMonitors(view, monitors, host_.c_str(), 1, &reported);
        refill();
        ZRSCReadAlarmRelays(view, relays, host_.c_str(), 2, &reported);
        refill();
        done = true;
    });
    // The view's thread serves what is sent to it while it is busy, and
    // takes its posted messages only afterwards.
    const DWORD start = GetTickCount();
    MSG msg;
    while (!done && GetTickCount() - start < 30000) {
        PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
        Sleep(1);
    }
    EXPECT_TRUE(done.load()) << "the service reads did not end";
    worker.join();
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    DestroyWindow(view);
    UnregisterClass("ServiceReader", nullptr);

    std::string seen;
    for (const auto& [message, value] : g_serviceRead) seen += std::to_string(message) + "=" + std::to_string(value) + " ";
    ASSERT_EQ(g_serviceRead.size(), 7u) << seen;
    // The reads follow one another on a single thread, so their values arrive in this order: 1 + 1
    // + 2 + 1 = 5, and the two alarm relays make 7.
    const std::vector<std::pair<UINT, float>> expected = {
        {WM_ZRSC_SERVICE_VALUES, -18.5f}, {WM_ZRSC_METER_VALUE, 1234.5f}, {WM_ZRSC_IO_VALUE, 1.0f},
        {WM_ZRSC_IO_VALUE, 0.0f},         {WM_ZRSC_MONITOR_VALUE, -10.5f},
    };
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(g_serviceRead[k].first, expected[k].first) << seen;
        EXPECT_FLOAT_EQ(g_serviceRead[k].second, expected[k].second) << "message " << k << ": " << seen;
    }
    // For the alarm relays just the message and the fact that the record was not yet refilled are
    // checked, not the value.
    for (size_t k = expected.size(); k < g_serviceRead.size(); ++k) {
        EXPECT_EQ(g_serviceRead[k].first, static_cast<UINT>(WM_ZRSC_IO_VALUE)) << seen;
        EXPECT_NE(g_serviceRead[k].second, -999.0f) << "an alarm relay read a refilled record: " << seen;
    }
}

TEST_F(UnitWrites, ProbesAndTexts) {
    std::string host = host_, away = "127.0.0.1:1";
    checkConnection(window_, host.data());
    checkConnection(window_, away.data());
    ConnectZRSC(window_, host.data());
    auto msgs = Only(Take(), WM_SVC_ANSWER);
    ASSERT_EQ(msgs.size(), 3u);
    // The high word says which call is answering, 2060 for the check and 118 for the connection.
    // The low word is 0x8000 when the unit was reached and 0 when it was not, so a failed check
    // also gets an answer.
    EXPECT_EQ(static_cast<uint32_t>(msgs[0].lParam), static_cast<uint32_t>(MAKELONG(0x8000, 2060)));
    EXPECT_EQ(static_cast<uint32_t>(msgs[1].lParam), static_cast<uint32_t>(MAKELONG(0, 2060)));
    EXPECT_EQ(static_cast<uint32_t>(msgs[2].lParam), static_cast<uint32_t>(MAKELONG(0x8000, 118)));
    EXPECT_EQ(reinterpret_cast<HWND>(msgs[0].wParam), window_);

    // The buffer starts with five x characters so that the clearing is visible: without a source
    // text the result is 0 and the first four bytes become zero.
    char out[16] = {'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(UnicodeToAnsi(nullptr, out), 0);
    EXPECT_EQ(std::memcmp(out, "\0\0\0\0", 4), 0);
    const char16_t text[] = u"Caf\u00e9";
    // The result 1 means success and is not a length. The character U+00E9 becomes the single byte
    // E9, so the text has four bytes and not the five it would have in UTF-8.
    EXPECT_EQ(UnicodeToAnsi(text, out), 1);
    EXPECT_STREQ(out, "Caf\xE9");
}

}  // namespace
