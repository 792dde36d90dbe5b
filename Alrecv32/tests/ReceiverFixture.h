// The receiver's windows in the test's process, headless, against the real
// database and the suite's structure server, with a dispatcher stand-in
// window that answers the look-up and the registration the way the
// field-bus dispatcher does.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>
#include <zrplatform/msgbox.h>

#include "ALARLIST.h"
#include "ARUTEDEF.h"
#include "Alrecv32.h"
#include "DialogManager.h"
#include "GlobalStruct.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "ZRTBRUG.h"
#include "zrtest/db_fixture.h"
#include "zrtest/program_harness.h"
#include "zrtest/smtp_peer.h"

namespace artest {

// The windows under test live on the test's own thread, so a plain sleep would stall them; waiting
// has to go through here. The result is false when the time runs out. A negative time would turn
// into a huge one in the cast: -1 becomes 4294967295 ms, about 49 days.
inline bool WaitFor(const std::function<bool()>& done, int ms = 15000) {
    return zrtest::PumpUntil(done, static_cast<DWORD>(ms));
}

// Serves messages for a while.
inline void Serve(int ms) { WaitFor([] { return false; }, ms); }

// Where the pop-up menus opened while it lives were placed (each is dismissed).
class PopupPoints {
public:
    // The handler holds a pointer to this object, so the object must stay where it is while it
    // lives. Nested instances have to end in reverse order, since each puts back the handler it
    // found.
    PopupPoints() : before_(zrm::set_popup_menu_handler({&PopupPoints::Note, this})) {}
    ~PopupPoints() { zrm::set_popup_menu_handler(before_); }
    std::vector<POINT> points;

private:
    // Returning 0 means that no entry was chosen, so the code that opened the menu goes on as
    // after a dismissal.
    static UINT Note(HMENU, HWND, UINT, void* self) {
        static_cast<PopupPoints*>(self)->points.push_back(zrm::popup_menu_point());
        return 0;
    }
    zrm::PopupMenuPolicy before_;
};

// What the dispatcher stand-in saw and whether it answers.
struct Dispatcher {
    HWND window = nullptr;
    // When false, the look-up falls through to DefWindowProc and the receiver gets no answer, as
    // if no dispatcher were running.
    bool answerFind = true;
    int registrations = 0;
    // Requests of the routing executor (1280 and 1281), when set.
    std::function<void(UINT msg, WPARAM wParam, LPARAM lParam)> requests;
};
// One instance for the whole process, because a window procedure has no parameter through which a
// test could hand it its own state.
inline Dispatcher& Disp() {
    static Dispatcher d;
    return d;
}

// Requests carry the sender's window in wParam and the service code in the high word of lParam.
// Answers are posted, not sent, so the receiver sees them only once its messages are served.
inline LRESULT CALLBACK DispatcherProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const HWND sender = reinterpret_cast<HWND>(wParam);
    if (msg == WM_SVC_FIND && HIWORD(lParam) == SVC_FIELDBUS && Disp().answerFind) {
        PostMessage(sender, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(hwnd), MAKELONG(FB_ACCEPTED, SVC_FIELDBUS));
        return 0;
    }
    if (msg == WM_SVC_REQUEST3 && HIWORD(lParam) == AR_REG_DISPATCHER) {
        ++Disp().registrations;
        PostMessage(sender, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(hwnd), MAKELONG(FB_ACCEPTED, AR_REG_DISPATCHER));
        return 0;
    }
    // Calling an empty std::function would throw, so without a handler these requests go to
    // DefWindowProc.
    if ((msg == WM_SVC_REQUEST || msg == WM_SVC_REQUEST2) && Disp().requests) {
        Disp().requests(msg, wParam, lParam);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// A window of another program: it keeps what the receiver posts it.
struct Peer {
    HWND window = nullptr;
    std::vector<MSG> got;
};
inline Peer& ThePeer() {
    static Peer p;
    return p;
}
inline LRESULT CALLBACK PeerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The range test relies on the numeric order of the WM_SVC constants and takes in both ends; a
    // message inside it is recorded and gets no answer.
    if (msg >= WM_SVC_REQUEST && msg <= WM_SVC_FIND2) {
        MSG m{};
        m.hwnd = hwnd;
        m.message = msg;
        m.wParam = wParam;
        m.lParam = lParam;
        ThePeer().got.push_back(m);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// A field-bus alarm as the dispatcher fills it; time with separators.
inline alrecv::AlarmRecord Alarm(uint8_t net, uint8_t node, uint8_t alarmNo, uint8_t state, int16_t prio,
                                 const char* time = "2026-12-24 10:11:12", const char* text = "High temperature") {
    alrecv::AlarmRecord r{};
    r.byNetAdr = net;
    r.byBusAdr = node;
    // The node takes the low 10 bits and the net the bits above: net 3, node 5 gives 3 * 1024 + 5
    // = 3077. A node is at most 255, so the two parts never overlap.
    r.uVirAddr = (static_cast<uint32_t>(net) << 10) | node;
    r.byBlockType = 1;
    r.byBlockNo = 2;
    r.byAlarmNo = alarmNo;
    r.byAlarmStat = state;
    // Copies the characters without a terminator; the record was zeroed above, so any bytes left
    // over stay zero. The text must not be longer than the field.
    std::memcpy(r.dtAOpsTid, time, std::strlen(time));
    std::strcpy(r.szIdCodeZRC, "AK-CC 550");
    std::strcpy(r.szIdCodeZRA, "Gateway 12");
    std::snprintf(r.szAlarmTxt, sizeof r.szAlarmTxt, "%.30s", text);
    std::strcpy(r.szUserTxt, "Cold room 3");
    r.APrio = prio;
    r.byDeviceType = 0x20;
    return r;
}

// A schedule row for the whole week, every priority and state, all addresses.
inline ARUTEDEF Schedule(int16_t startDay = 0, int16_t stopDay = 6) {
    // The start time stays at zero, so with the stop below each day runs from 00:00 to 23:59.
    ARUTEDEF s{};
    s.towStart_day = startDay;
    s.towStop_day = stopDay;
    s.towStop_hrs = 23;
    s.towStop_min = 59;
    std::strcpy(s.szARouteName, "Week");
    s.fAPrio1 = s.fAPrio2 = s.fAPrio3 = s.fAPrio4 = 1;
    s.fStatus0 = s.fStatus1 = s.fStatus2 = s.fStatus3 = 1;
    s.sa[0].uLo = 0;
    s.sa[0].uHi = 0xFFFFFFFFu;
    s.fLayoutMark = 1;
    return s;
}

class Receiver : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        const std::string prog = session().program_dir();
        std::filesystem::create_directories(session().root() + "/data");
        std::filesystem::create_directories(session().root() + "/config");
        setenv("ZRM_CONFIG_DIR", (session().root() + "/config").c_str(), 1);
        setenv("ZRM_SPOOL_DIR", (session().root() + "/spool").c_str(), 1);
        // The temporary stream closes at the end of the statement, so the settings are on disk
        // before the structure server starts.
        std::ofstream(prog + "/TESK.INI", std::ios::binary)
            << "[Install]\r\nDefaultDir=\r\nDATADir=" << session().root() << "/data/\r\n"
            << "[Language]\r\nCurrentLanguage=English\r\n[Systeminfo]\r\nZRServerMode=0\r\n"
            << "[alarm]\r\nAlarmPrint=no\r\nAlarmAcknoPrint=no\r\nLastOptmzTime=" << time(nullptr) << "\r\n";
        std::ofstream(prog + "/MLNK.INI", std::ios::binary) << "[PC]\r\nPCSysAdr=250:120\r\n";
        ASSERT_EQ(zrtest::StartStructureServer(), 0);
        // Rows left by an earlier test would upset the row counts, and one in ZRTBRUG would make
        // IconMenu take a user as signed on.
        for (const char* t : {"ALARLIST", "ARUTEBUF", "arutedef_extended_struct", "SYSTALAR", "PRINTQUE", "delaylist", "ZRTBRUG",
                              "ZRTAPPL", "EVENTTYP", "VNETCNF"})
            ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t)) << db().error();
        // Message boxes return IDOK at once and leave their text in boxes, so none can block a
        // test.
        boxes_ = std::make_unique<zrm::ScopedMessageBoxHandler>([this](const zrm::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return IDOK;
        });
        Disp() = Dispatcher{};
        WNDCLASS wc{};
        wc.lpfnWndProc = DispatcherProc;
        wc.lpszClassName = "DispatcherStandIn";
        // Later tests in the same process find the class already registered; the result is not
        // checked, and the first registration serves them too.
        RegisterClass(&wc);
        Disp().window = CreateWindowEx(0, "DispatcherStandIn", "ZRCD32", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                       nullptr, nullptr);
        ThePeer() = Peer{};
        wc.lpfnWndProc = PeerProc;
        wc.lpszClassName = "PeerStandIn";
        RegisterClass(&wc);
        ThePeer().window =
            CreateWindowEx(0, "PeerStandIn", "Peer", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        Stop();
        for (HWND w : {Disp().window, ThePeer().window})
            if (w) DestroyWindow(w);
        DbCloseAllC();
        ZRServerUnInitC();
        boxes_.reset();
        SchemaTest::TearDown();
    }

    // Starts the receiver; with `run` waits until it is registered.
    void Start(bool run = true) {
        Ar() = AlrecvState{};
        ASSERT_EQ(AlrecvStart(nullptr), 0);
        if (run) {
            // A failed ASSERT leaves only this function, not the test that called it.
            ASSERT_TRUE(WaitFor([] { return Ar().state == 5; }));
        }
    }
    void Stop() {
        AlrecvState& a = Ar();
        // A null main window means never started or already stopped, so TearDown may call this
        // after a test has done so itself.
        if (!a.mainWindow) return;
        for (short d : {IDD_ALARM, IDD_SYSTEM_ALARM, IDD_MESSAGE}) DlgClose(d);
        if (!a.closed) AlrecvClose();
        // Destroying a window also destroys those it owns, and AlrecvClose may have removed some,
        // hence the IsWindow check; the owner comes last.
        for (HWND w : {a.iconWindow, a.printWindow, a.routerWindow, a.mainWindow})
            if (w && IsWindow(w)) DestroyWindow(w);
        a.mainWindow = nullptr;
    }
    HWND Main() const { return Ar().mainWindow; }

    // Posts an alarm the way the dispatcher does; the block's handle.
    GlobalStructHandle Post(const alrecv::AlarmRecord& r, HWND from = nullptr) {
        const GlobalStructHandle h = ZRGlobalAddStructC(&r, sizeof r);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return the handle. The handle travels in the low word of lParam, so it must fit in 16
        // bits.
        EXPECT_NE(h, 0);
        PostMessage(Main(), WM_SVC_DATA, reinterpret_cast<WPARAM>(from ? from : Disp().window),
                    MAKELONG(h, ALARM_CODE_RECORD));
        return h;
    }
    int Count(const std::string& table, const std::string& where = "") {
        // A query that gives no rows yields -1, so it is not mistaken for an empty table.
        auto rows = db().rows("SELECT COUNT(*) FROM " + table + (where.empty() ? "" : " WHERE " + where));
        return rows.empty() ? -1 : std::stoi(rows[0][0]);
    }
    bool WaitRows(const std::string& table, int n, int ms = 15000) {
        // Satisfied by n rows or more; a test that needs an exact number has to call Count
        // afterwards.
        return WaitFor([&] { return Count(table) >= n; }, ms);
    }
    void AddSchedule(ARUTEDEF s) { ASSERT_EQ(DbInsertC("ARUTEDEF", 0, &s, sizeof s), 0); }
    void SignOn(const char* initials = "OPR") {
        // IconMenu reads any row in this table as a signed-on user, so this call is what makes its
        // entries selectable.
        ZRTBRUG u{};
        std::strcpy(u.szBrugNavn, "Operator");
        std::strcpy(u.szBrugInit, initials);
        GetTimeStamp(u.dtLogon);
        ASSERT_EQ(DbInsertC("ZRTBRUG", 0, &u, sizeof u), 0);
    }

    static void Setting(const char* section, const char* key, const char* value) {
        WritePrivateProfileString(section, key, value, TeskIniFile());
    }
    // Mail goes to the SMTP stand-in, over STARTTLS with its account.
    static void MailThrough(const zrtest::SmtpPeer& peer) {
        Setting("SMTP", "COMM", "1");
        Setting("SMTP", "CONNTYPE", "2");
        Setting("SMTP", "Type", "1");
        Setting("SMTP", "IPADDRESS", peer.address().c_str());
        Setting("SMTP", "PORT", std::to_string(peer.port()).c_str());
        Setting("SMTP", "Username", "alarms");
        Setting("SMTP", "password", "Fr0st-Pa55");
        Setting("SMTP", "CAFile", peer.certificate().c_str());
    }

    std::vector<std::string> boxes;
    std::unique_ptr<zrm::ScopedMessageBoxHandler> boxes_;
};

}  // namespace artest
