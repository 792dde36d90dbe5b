// The fixture of the collector's database tests: the suite's schema in a
// private database, the record interface in server mode 0 with the tables
// the collector opens, a test clock, and a stand-in alarm receiver that
// answers the search for service 50 and keeps the system events it gets.
#pragma once

#include <afxwin.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FieldbusRequest.h"
#include "GlobalStruct.h"
#include "ServiceMessage.h"
#include "TestClock.h"
#include "ZR2LOGC.h"
#include "ZR32.h"
#include "zrplatform/automation.h"
#include "zrtest/db_fixture.h"
#include "zrtest/program_harness.h"

namespace collectortest {

// The alarm receiver's part: it answers the search and keeps the events.
struct AlarmReceiver {
    // Proc is a plain callback without an object, so it finds the receiver through this one static
    // pointer. Only one receiver can work at a time: a second would take over the pointer, and the
    // end of either clears it.
    static AlarmReceiver*& Current() {
        static AlarmReceiver* r = nullptr;
        return r;
    }
    HWND window = nullptr;
    int searches = 0;
    // Searches for SVC_FIELDBUS are counted but not answered, so a searcher gets no dispatcher
    // from this window.
    int dispatcherSearches = 0;
    std::vector<SystemEventRecord> events;

    // The pointer is set before the window exists, and the destructor clears it only after the
    // window is gone, so Proc has its object for the window's whole life.
    AlarmReceiver() {
        Current() = this;
        window = zrtest::MakeHarnessWindow("CollectorTestReceiver", Proc);
    }
    ~AlarmReceiver() {
        DestroyWindow(window);
        Current() = nullptr;
    }
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
        AlarmReceiver* self = Current();
        if (self && msg == WM_SVC_FIND) {
            if (HIWORD(lParam) == SVC_FIELDBUS) ++self->dispatcherSearches;
            if (HIWORD(lParam) == SVC_ALARMRECV) {
                ++self->searches;
                // The answer goes to the window named in wParam, with FB_ACCEPTED in the low word
                // and the service in the high word. It is posted, not sent, so the searcher sees
                // it only once its messages are pumped.
                PostMessage(reinterpret_cast<HWND>(wParam), WM_SVC_ANSWER, reinterpret_cast<WPARAM>(h),
                            MAKELONG(FB_ACCEPTED, SVC_ALARMRECV));
            }
            return 0;
        }
        if (self && msg == WM_SVC_DATA && HIWORD(lParam) == SYSEVENT_CODE_RECORD) {
            // The low word of lParam identifies a shared structure. It is copied out first and
            // then deleted here, because the receiver is the one that releases it.
            SystemEventRecord r{};
            ZRGlobalGetStructC(LOWORD(lParam), &r, sizeof r);
            ZRGlobalDeleteStructC(LOWORD(lParam));
            self->events.push_back(r);
            return 0;
        }
        return DefWindowProc(h, msg, wParam, lParam);
    }
};

class CollectorDbTest : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        // A statement of the test's own that waits for a table the collector
        // holds gives up within seconds with the server's message.
        ASSERT_TRUE(db().exec("SET SESSION lock_wait_timeout = 20, innodb_lock_wait_timeout = 20")) << db().error();
        // The backslash makes the underscore literal, so only tables named like ZR2LOG_67899401
        // are dropped. As a wildcard it would also match the D of ZR2LOGDF, and the fixed tables
        // would go too.
        for (auto& row : db().rows("SELECT table_name FROM information_schema.tables WHERE table_schema = DATABASE() "
                                   "AND table_name LIKE 'zr2log\\_%'"))
            ASSERT_TRUE(db().exec("DROP TABLE `" + row[0] + "`"));
        // The fixed tables keep their structure and are only emptied.
        for (const char* t : {"ZR2LOG", "ZR2LOGTM", "ZR2LOGDF", "ZR2LOGCL", "ZR2LOGCL_lTimeToCollect", "VNETCNF"})
            ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t)) << db().error();
        zrm::automation::Server::Register({"ZRServ32.Document", "ZRServer32.data.1"},
                                          std::string(ZRM_TEST_BIN_DIR) + "/ZRServ32");
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before ZRServerInitC runs.
        std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=0\r\n";
        ASSERT_EQ(ZRServerInitC(), 0);
        // Only a positive result counts as a failure here; zero and negative results are accepted.
        for (const char* t : {"ZR2LOG", "ZR2LOGDF", "ZR2LOGCL", "ZR2LOGTM", "VNETCNF"}) ASSERT_LE(DbOpenC(t, 0), 0);
        SetCollectorClock(TestClock);
        receiver_ = std::make_unique<AlarmReceiver>();
    }
    // Undoes SetUp in reverse order: the receiver's window goes first, and the tables are closed
    // before the server interface is shut down. The reset also works when SetUp stopped before
    // making a receiver.
    void TearDown() override {
        receiver_.reset();
        SetCollectorClock(nullptr);
        DbCloseAllC();
        ZRServerUnInitC();
        SchemaTest::TearDown();
    }

    AlarmReceiver& Receiver() { return *receiver_; }
    // Handles what is queued for this thread, including messages posted meanwhile, and returns
    // once the queue is empty. It does not wait for later ones.
    static void Pump() {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    }
    static std::string One(const std::string& sql) {
        auto r = db().rows(sql);
        return r.empty() || r[0].empty() ? std::string("<none>") : r[0][0];
    }
    static void Ini(const char* section, const char* key, int value) {
        WritePrivateProfileString(section, key, std::to_string(value).c_str(), TeskIniFile());
    }

    // Rows of the tables.
    static void AddUnit(uint32_t address, int type, const char* host = "", uint8_t macByte3 = 1, uint8_t channel = 0) {
        VNETCNF row{};
        row.vn_u_vna_uVirAddr = address;
        row.vn_MsgType = static_cast<int16_t>(type);
        std::snprintf(row.ro_szNo, sizeof row.ro_szNo, "%s", host);
        const uint8_t mac[6] = {0x00, 0xD0, 0xEA, macByte3, 2, 3};
        std::memcpy(row.byMAC, mac, 6);
        row.ro_byCh = channel;
        const char* name = "Cold room";
        for (size_t i = 0; name[i]; ++i) row.szGrp3[i] = static_cast<unsigned char>(name[i]);
        ASSERT_EQ(DbInsertC("VNETCNF", 0, &row, sizeof row), 0);
    }
    // Writes one head row, whose wLogProb and byRecType stay 0 and which alone carries type,
    // period and due time, then one row of byRecType 1 per point. With points = 1 that makes two
    // rows.
    static void AddGroup(uint32_t address, int group, int period, int type, int points, int32_t due,
                         uint8_t logType = 1) {
        ZR2LOGDF head{};
        head.uVirAddr = address;
        head.wLogGrp = static_cast<uint16_t>(group);
        head.byLogType = logType;
        head.u_StmDat.iUSType = static_cast<int16_t>(type);
        head.u_StmDat.wLogPeriod = static_cast<uint16_t>(period);
        head.u_StmDat.lTimeToCollect = due;
        ASSERT_EQ(DbInsertC("ZR2LOGDF", 0, &head, sizeof head), 0);
        for (int p = 1; p <= points; ++p) {
            ZR2LOGDF point{};
            point.uVirAddr = address;
            point.wLogGrp = static_cast<uint16_t>(group);
            point.byLogType = logType;
            point.wLogProb = static_cast<uint16_t>(p);
            point.byRecType = 1;
            ASSERT_EQ(DbInsertC("ZR2LOGDF", 0, &point, sizeof point), 0);
        }
    }
    // The unit's collection row with the given group times.
    static void AddCollectRow(uint32_t address, std::vector<std::pair<int, int32_t>> groups, int32_t next) {
        auto row = std::make_unique<ZR2LOGCL>();
        row->uVirAddr = address;
        // Groups count from 1 and the array from 0, so {1, 1} sets lTimeToCollect[0] to 1. A group
        // of 0 would write before the array; groups not named stay 0.
        for (auto& [g, t] : groups) row->lTimeToCollect[g - 1] = t;
        row->lNextTimeToCollect = next;
        ASSERT_EQ(DbInsertC("ZR2LOGCL", 0, row.get(), sizeof *row), 0);
    }
    // Returns null for any nonzero result, so a missing row and a failed read look the same to the
    // caller.
    static std::unique_ptr<ZR2LOGCL> CollectRow(uint32_t address) {
        auto row = std::make_unique<ZR2LOGCL>();
        uint32_t key = address;
        if (DbGetC("ZR2LOGCL", 0, &key, sizeof key, row.get(), sizeof *row, 5, 0) != 0) return nullptr;
        return row;
    }

private:
    std::unique_ptr<AlarmReceiver> receiver_;
};

// A job and a schedule window of one family, top-level, in the test process.
struct Collector {
    std::unique_ptr<ZR2MsgServer> job = std::make_unique<ZR2MsgServer>();
    // Declared after the job because it is built on a raw pointer to it: members are destroyed in
    // reverse order, so the schedule goes first.
    std::unique_ptr<ZR2LOGSCH> schedule;
    // The kind is set before the job's window is created, and the two objects are linked only when
    // both windows have been requested.
    explicit Collector(int family) {
        job->SetUnitKind(family);
        job->CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr);
        schedule = std::make_unique<ZR2LOGSCH>(job.get());
        schedule->CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr);
        job->SetSchedule(schedule.get());
    }
    // Both windows are destroyed while both objects still exist; the objects themselves are freed
    // after this body.
    ~Collector() {
        schedule->DestroyWindow();
        job->DestroyWindow();
    }
};

}  // namespace collectortest
