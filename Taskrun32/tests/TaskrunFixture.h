// The server's windows in the test's process, headless, against the real
// database and the suite's structure server, on a test clock. Stand-in
// windows play the field-bus dispatcher (answers by a policy per request
// code, or none) and the alarm receiver (keeps every record it is handed).
#pragma once

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>
#include <zrplatform/msgbox.h>
#include <zrplatform/tz.h>

#include "FieldbusRequest.h"
#include "GlobalStruct.h"
#include "NETCNF.h"
#include "ServiceMessage.h"
#include "Taskrun32.h"
#include "ZR32.h"
#include "zrtest/db_fixture.h"
#include "zrtest/program_harness.h"

namespace trtest {

// This is the time the server sees once Start has put TestClock in its state. It stands still
// until a test assigns it, so a due time an hour away is reached with g_now += 3600 rather than by
// waiting.
inline time_t g_now = 0;
inline time_t TestClock() { return g_now; }

// The moment of a local calendar time.
inline time_t Local(int year, int month, int day, int hour, int minute, int second = 0) {
    // The tm fields count years from 1900 and months from 0, so Local(2026, 3, 4, 10, 0) stores
    // 126 and 2. A negative tm_isdst leaves it to the conversion to find out whether summer time
    // applies on that day.
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return zrm_mktime(&t);
}

inline bool WaitFor(const std::function<bool()>& done, int ms = 15000) {
    return zrtest::PumpUntil(done, static_cast<DWORD>(ms));
}
// The condition is never met, so messages are served for the full time. It suits checks that
// something does not happen.
inline void Serve(int ms) { WaitFor([] { return false; }, ms); }

struct Request {
    UINT msg;
    WORD code;
    std::vector<uint8_t> bytes;
};

// The dispatcher stand-in: by request code, the low word it answers with;
// a code without an entry gets no answer.
struct Dispatcher {
    HWND window = nullptr;
    bool answerFind = true;
    // A value of 0 refuses a request, while erasing the entry leaves the sender without an answer.
    // Tests use the two for different failures and restore the defaults by copying the answers of
    // a fresh Dispatcher.
    std::map<WORD, WORD> answers{{kCodeConnect, FB_ACCEPTED}, {kCodeRelease, FB_ACCEPTED},
                                 {kCodeScanGen1, FB_ACCEPTED}, {kCodeGen2, FB_ACCEPTED},
                                 {kCodeCallbackGen1, FB_ACCEPTED}};
    std::vector<Request> got;
    size_t Count(WORD code) const {
        size_t n = 0;
        for (const Request& r : got) n += r.code == code;
        return n;
    }
};
// A window procedure gets no pointer to the fixture, so it and the tests meet in this one static
// object. It outlives a single test, which is why SetUp assigns a fresh one.
inline Dispatcher& Disp() {
    static Dispatcher d;
    return d;
}

// The receiver stand-in: the records it was handed, by kind.
struct Receiver {
    HWND window = nullptr;
    bool answerFind = true;
    std::vector<AlarmRecord> alarms;
    std::vector<SystemEventRecord> events;
};
inline Receiver& Recv() {
    static Receiver r;
    return r;
}

// Requests carry the sender's window in wParam, and in lParam a structure handle (low word) and
// the request code (high word). An answer has the same shape, with the result in the low word. It
// is posted, so the sender handles it from its queue and not inside its own call.
inline LRESULT CALLBACK DispatcherProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const HWND sender = reinterpret_cast<HWND>(wParam);
    Dispatcher& d = Disp();
    if (msg == WM_SVC_FIND && HIWORD(lParam) == SVC_FIELDBUS) {
        if (d.answerFind)
            PostMessage(sender, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(hwnd), MAKELONG(FB_ACCEPTED, SVC_FIELDBUS));
        return 0;
    }
    if (msg == WM_SVC_REQUEST || msg == WM_SVC_REQUEST2) {
        const WORD code = HIWORD(lParam);
        Request r{msg, code, std::vector<uint8_t>(kFieldbusGen2Size)};
        const int32_t n = ZRGlobalReadStructC(LOWORD(lParam), r.bytes.data(), static_cast<WORD>(r.bytes.size()));
        // A zero or negative count becomes an empty vector. Cast to size_t unchecked, a negative
        // one would ask for an enormous size.
        r.bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
        // The request is recorded before the policy is looked up, so Count includes requests that
        // are refused or never answered.
        d.got.push_back(r);
        // The lookup uses find because operator[] would insert a 0 for a missing code and turn
        // silence into a refusal.
        auto it = d.answers.find(code);
        if (it != d.answers.end())
            PostMessage(sender, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(hwnd), MAKELONG(it->second, code));
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Records arrive as structure handles. Each is copied out by value and its structure then deleted,
// also when the code is unknown or the copy fails, so the kept records do not depend on the
// structure server.
inline LRESULT CALLBACK ReceiverProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const HWND sender = reinterpret_cast<HWND>(wParam);
    Receiver& r = Recv();
    if (msg == WM_SVC_FIND && HIWORD(lParam) == SVC_ALARMRECV) {
        if (r.answerFind)
            PostMessage(sender, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(hwnd), MAKELONG(FB_ACCEPTED, SVC_ALARMRECV));
        return 0;
    }
    if (msg == WM_SVC_DATA) {
        const GlobalStructHandle h = LOWORD(lParam);
        if (HIWORD(lParam) == ALARM_CODE_RECORD) {
            AlarmRecord a{};
            if (ZRGlobalGetStructC(h, &a, sizeof a) == 0) r.alarms.push_back(a);
        } else if (HIWORD(lParam) == SYSEVENT_CODE_RECORD) {
            SystemEventRecord e{};
            if (ZRGlobalGetStructC(h, &e, sizeof e) == 0) r.events.push_back(e);
        }
        ZRGlobalDeleteStructC(h);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class Server : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        const std::string prog = session().program_dir();
        std::filesystem::create_directories(session().root() + "/config");
        setenv("ZRM_CONFIG_DIR", (session().root() + "/config").c_str(), 1);
        setenv("ZRM_SPOOL_DIR", (session().root() + "/spool").c_str(), 1);
        // The expected times in the tests come from these values: UserDefine=120 puts the next
        // scan 120 * 60 = 7200 seconds ahead, the last RetryCycle entry gives a retry after 60
        // seconds, and the last Retries entry allows one retry before the alarm.
        std::ofstream(prog + "/TESK.INI", std::ios::binary)
            << "[Systeminfo]\r\nZRServerMode=0\r\n[TASKRUN]\r\nFrequency=4\r\nUserDefine=120\r\n"
            << "Retries=2,4,6,6,1\r\nRetryCycle=15,60,240,480,1\r\nBusyDelay=0\r\niAlarmType=1\r\n";
        std::ofstream(prog + "/MLNK.INI", std::ios::binary) << "[PC]\r\nPCSysAdr=255:124\r\n";
        ASSERT_EQ(zrtest::StartStructureServer(), 0);
        for (const char* t : {"ZRASCANNEXT", "VNETCNF", "NETCNF", "ZRTAPPL"})
            ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t)) << db().error();
        // Message boxes are answered with IDOK at once and their texts kept for the test. The
        // handler captures this fixture, so TearDown removes it before the fixture goes.
        boxes_ = std::make_unique<zrm::ScopedMessageBoxHandler>([this](const zrm::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return IDOK;
        });
        g_now = Local(2026, 3, 4, 10, 0);
        // The reset has to come before the windows are made, because it also clears the window
        // handles.
        Disp() = Dispatcher{};
        Recv() = Receiver{};
        if (standIns_) {
            Disp().window = zrtest::MakeHarnessWindow("DispatcherStandIn", DispatcherProc);
            Recv().window = zrtest::MakeHarnessWindow("ReceiverStandIn", ReceiverProc);
        }
    }
    void TearDown() override {
        Stop();
        if (!oldPath_.empty()) setenv("PATH", oldPath_.c_str(), 1);
        for (HWND w : {Disp().window, Recv().window})
            if (w) DestroyWindow(w);
        ZRServerUnInitC();
        boxes_.reset();
        SchemaTest::TearDown();
    }

    // The whole state is replaced, window handles included, so an earlier run must have gone
    // through Stop. The clock and the time scale are set after the reset and before TaskrunStart,
    // so the start already uses them.
    void Start() {
        Tr() = TaskrunState{};
        Tr().clock = TestClock;
        Tr().msPerSecond = 10;
        ASSERT_EQ(TaskrunStart(nullptr), 0);
    }
    // Without a main window there is nothing to do, so a test may call this between runs and
    // TearDown may call it again. The handles are checked after the closing steps because those
    // may already have ended some windows.
    void Stop() {
        TaskrunState& g = Tr();
        if (!g.mainWindow) return;
        TaskrunClosingSteps();
        if (g.exportWindow) DestroyWindow(g.exportWindow);
        if (g.settingsDialog) DestroyWindow(g.settingsDialog);
        if (g.mainWindow) DestroyWindow(g.mainWindow);
        MSG m;
        // A WM_QUIT left over from the closing is taken off the queue, so a later start in the
        // same process does not meet it. Other messages stay queued.
        while (PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        g.mainWindow = nullptr;
    }

    // Activation, the first tick (windows and hand-shake) and the second
    // (the icon): afterwards each tick may scan.
    void Run() {
        Activate();
        Tick();
        ASSERT_NE(Tr().scanIcon, nullptr);
    }

    // Activation and the first tick: the service windows.
    void Activate() {
        Start();
        // This find is what activates the server; ticks count only after it.
        SendMessage(Tr().mainWindow, WM_SVC_FIND, 0, MAKELONG(0, SVC_LINEDRIVER));
        KillTimer(Tr().mainWindow, kServiceTimer);  // the test gives the ticks
        Tick();
        // State 2 needs answers from both the dispatcher and the receiver. Without the receiver's
        // answer the state stays 1, so a test that silences it calls Start itself.
        ASSERT_TRUE(WaitFor([] { return Tr().state == 2; }, 5000));
    }

    // One service tick, then serves until the scan is idle again.
    void Tick(int settle = 100) {
        Taskrun002TimerFunc(Tr().mainWindow, WM_TIMER, kServiceTimer, 0);
        // Messages are served before the idle check, because the state is also idle just before a
        // posted message starts the scan. The result of the wait is ignored; a test that depends
        // on idleness must check it.
        Serve(settle);
        WaitFor([] { return Tr().state <= 2 && Tr().unitInWork == 0; }, 5000);
        Serve(30);
    }

    // A tick while the scan waits for an answer.
    void WaitingTick() {
        // Unlike Tick this does not wait for idleness, so a test can count the ticks an unanswered
        // request takes.
        Taskrun002TimerFunc(Tr().mainWindow, WM_TIMER, kServiceTimer, 0);
        Serve(30);
    }

    // A gateway's NETCNF row and, when due is given, its scan row.
    void Gateway(int net, int node, const char* name) {
        NETCNF g{};
        // The numbers are padded to three digits, so 11 and 125 give "011:125", the key form that
        // ScanRowFor and Col are given.
        std::snprintf(g.szSysAdr, sizeof g.szSysAdr, "%03d:%03d", net, node);
        std::snprintf(g.szIdCode, sizeof g.szIdCode, "%s", name);
        std::strcpy(g.szZRCId, "084123455.02");  // type id, then the version from its ninth character
        g.iUSType = 33;
        ASSERT_EQ(DbInsertC("NETCNF", 0, &g, sizeof g), 0);
    }
    void ScanRowFor(const char* sysAdr, time_t due, const char* domain = "00", const char* subnet = "000",
                    uint8_t scanRetry = 0, uint8_t cbRetry = 0, bool alarm = false) {
        ScanRow r{};
        std::snprintf(r.r.szZRASysAdr, sizeof r.r.szZRASysAdr, "%s", sysAdr);
        std::snprintf(r.r.szDomainAdr, sizeof r.r.szDomainAdr, "%s", domain);
        std::snprintf(r.r.szSubNetAdr, sizeof r.r.szSubNetAdr, "%s", subnet);
        r.r.lTimeToScan = static_cast<int32_t>(due);
        r.r.byScanRetryCnt = scanRetry;
        r.r.byCbRetryCnt = cbRetry;
        r.r.fAlarmTrn = alarm;
        // A time of -1 stands for none yet; the settings dialog shows such a row with question
        // marks in place of the date.
        r.r.tScanTimeTrn = -1;
        r.r.tScanTimeRcv = -1;
        ASSERT_TRUE(InsertScanRow(r));
    }
    // A unit row of the given kind (35 or 37) at domain:subnet:system address.
    VNETCNF UnitRow(unsigned domain, unsigned subnet, unsigned sys, int16_t kind, const std::u16string& site = u"",
                    const std::string& host = "") {
        VNETCNF u{};
        u.vn_u_vnag_uGrp1 = domain;
        u.vn_u_vnag_uGrp2 = subnet;
        u.vn_u_vnag_uGrp3 = sys;
        u.vn_u_vnag_uGrp4 = 1001;
        u.vn_MsgType = kind;
        // The copy adds no terminator. The zeroed structure supplies it, so the site text must be
        // shorter than the field.
        std::copy(site.begin(), site.end(), u.szGrp3);
        std::snprintf(u.ro_szNo, sizeof u.ro_szNo, "%s", host.c_str());
        EXPECT_EQ(DbInsertC("VNETCNF", 0, &u, sizeof u), 0);
        return u;
    }
    // A column of a scan row, as text.
    std::string Col(const char* sysAdr, const char* column) {
        auto rows = db().rows(std::string("SELECT ") + column + " FROM ZRASCANNEXT WHERE szZRASysAdr='" + sysAdr + "'");
        return rows.empty() ? "<none>" : rows[0][0];
    }
    long Num(const char* sysAdr, const char* column) { return std::atol(Col(sysAdr, column).c_str()); }

    // Printer 1 is WIN.INI's "Office Laser" (no CUPS: lpstat answers nothing).
    void UsePrinter() {
        const std::filesystem::path root = session().root();
        std::filesystem::create_directories(root / "bin");
        oldPath_ = std::getenv("PATH");
        // The session's bin directory goes in front, so its lpstat is found before an installed
        // one. TearDown puts the saved path back.
        setenv("PATH", ((root / "bin").string() + ":" + oldPath_).c_str(), 1);
        std::ofstream(root / "bin" / "lpstat") << "#!/bin/sh\nexit 1\n";
        std::filesystem::permissions(root / "bin" / "lpstat", std::filesystem::perms::owner_all);
        std::ofstream(root / "config" / "WIN.INI") << "[windows]\r\ndevice=Office Laser,winspool,LPT1:\r\n"
                                                      "[Devices]\r\nOffice Laser=winspool,LPT1:\r\n";
        WritePrivateProfileString("Printers", "RAPPORTPRINTER", "Office Laser,winspool,LPT1:", TeskIniFile());
    }

    static void Setting(const char* key, const char* value) {
        WritePrivateProfileString("TASKRUN", key, value, TeskIniFile());
    }

    std::vector<std::string> boxes;
    std::unique_ptr<zrm::ScopedMessageBoxHandler> boxes_;
    bool standIns_ = true;  // the dispatcher and receiver stand-in windows
    std::string oldPath_;
};

}  // namespace trtest
