// The alarm presentation's windows in the test's process, headless, against
// the real database and the suite's structure server, with a receiver
// stand-in window that answers services 60 and 109, keeps registrations and
// accepts on request as the alarm receiver does.
#pragma once

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>
#include <zrplatform/msgbox.h>
#include <zrplatform/dialog_driver.h>

#include "Alview32.h"
#include "GlobalStruct.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "ZRCommon.h"
#include "ZRTBRUG.h"
#include "zrtest/db_fixture.h"
#include "zrtest/program_harness.h"

namespace avtest {

inline bool WaitFor(const std::function<bool()>& done, int ms = 15000) {
    return zrtest::PumpUntil(done, static_cast<DWORD>(ms));
}
// The condition never becomes true, so this runs for the whole time given. It suits cases where
// nothing may happen at all, such as an acceptance that must send no request.
inline void Serve(int ms) { WaitFor([] { return false; }, ms); }

// The one record shared by the window procedure and the tests. A test sets answer, refuse and
// refuseWith before it acts, and reads the vectors and counters afterwards.
struct FakeReceiver {
    HWND window = nullptr;
    bool answer = true;
    std::vector<std::pair<HWND, int>> registrations;  // window, code (1282)
    std::vector<int> unregistrations;
    std::vector<alrecv::AlarmCopy> accepted;
    std::vector<alrecv::SystemAlarmCopy> systemAccepted;  // in the order they came
    // A refusal stays in force until the test sets this back to 0. A refused alarm is not added to
    // accepted, while a refused system alarm still enters systemAccepted, and its answer carries
    // 2062 whatever refuseWith holds.
    WORD refuse = 0;        // a low word for the next answers (0: accept)
    UINT refuseWith = 2061;
    int ends = 0;
};
// An inline function's static is one object for the whole program, so the window procedure and
// every test file that includes this header see the same record.
inline FakeReceiver& Rx() {
    static FakeReceiver r;
    return r;
}

// In the service messages wParam is the asking window and the high word of lParam the service or
// request code. For WM_SVC_REQUEST the low word identifies the shared structure.
inline LRESULT CALLBACK FakeReceiverProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const HWND sender = reinterpret_cast<HWND>(wParam);
    FakeReceiver& r = Rx();
    switch (msg) {
    case WM_SVC_FIND:
        // The reply is sent, not posted, so it has reached the searcher before this message
        // returns. With answer false, or for another service, the search meets silence.
        if (r.answer && (HIWORD(lParam) == SVC_ALARMRECV_VIEW || HIWORD(lParam) == SVC_ALARMRECV_VIEW2))
            SendMessage(sender, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(hwnd), MAKELONG(FB_ACCEPTED, HIWORD(lParam)));
        return 0;
    case WM_SVC_REQUEST3:
        r.registrations.push_back({sender, HIWORD(lParam)});
        return 0;
    case WM_SVC_REQUEST4:
        r.unregistrations.push_back(HIWORD(lParam));
        PostMessage(sender, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(hwnd), MAKELONG(FB_ACCEPTED, HIWORD(lParam)));
        return 0;
    case WM_SVC_REQUEST: {
        if (HIWORD(lParam) == 2062) {
            // A system alarm: the receiver deletes its row and answers.
            alrecv::SystemAlarmCopy s{};
            ZRGlobalGetStructC(LOWORD(lParam), &s, sizeof s);
            r.systemAccepted.push_back(s);
            PostMessage(sender, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(hwnd),
                        MAKELONG(r.refuse ? r.refuse : FB_ACCEPTED, 2062));
            return 0;
        }
        alrecv::AlarmCopy c{};
        ZRGlobalGetStructC(LOWORD(lParam), &c, sizeof c);
        // Refusing comes before the stamping below, so the shared structure keeps its old time and
        // initials.
        if (r.refuse) {
            PostMessage(sender, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(hwnd), MAKELONG(r.refuse, r.refuseWith));
            return 0;
        }
        // Each part of the time ends with its own zero: 5 + 3 + 3 + 3 + 3 + 3 = 20 bytes, the last
        // zero coming from the literal itself. A string copy would stop after the year, and the
        // literals are split so that "\0" followed by digits is not read as one octal escape.
        std::memcpy(c.dtAKvitTid, "2026\0" "12\0" "24\0" "12\0" "00\0" "00", 20);
        std::memset(c.BrugInit, 0, sizeof c.BrugInit);
        std::strcpy(c.BrugInit, "RCV");
        // The stamped copy must be back in the shared structure before the answer is posted,
        // because the program takes the stored time and initials from there.
        ZRGlobalUpdateStructC(LOWORD(lParam), &c, sizeof c);
        r.accepted.push_back(c);
        PostMessage(sender, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(hwnd), MAKELONG(FB_ACCEPTED, 2061));
        return 0;
    }
    case WM_SVC_END:
        ++r.ends;
        PostMessage(sender, WM_SVC_END, reinterpret_cast<WPARAM>(hwnd), lParam);
        return 0;
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// "yyyy-mm-dd hh:mm:ss" of second n after 2026-12-01 00:00:00.
inline std::string At(int n) {
    struct tm tm {};
    // Years count from 1900 and months from 0, so 126 and 11 mean December 2026. Adding n to the
    // time value carries into minutes and hours: n = 398 gives 00:06:38.
    tm.tm_year = 126;
    tm.tm_mon = 11;
    tm.tm_mday = 1;
    tm.tm_isdst = -1;
    time_t t = zrm_mktime(&tm) + n;
    zrm_localtime(&t, &tm);
    char out[24];
    strftime(out, sizeof out, "%Y-%m-%d %H:%M:%S", &tm);
    return out;
}

// Base of the tests that run the program's windows. A test usually adds its rows, calls Start,
// waits with Read and only then touches a list.
class Alview : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        const std::string prog = session().program_dir();
        std::filesystem::create_directories(session().root() + "/config");
        setenv("ZRM_CONFIG_DIR", (session().root() + "/config").c_str(), 1);
        setenv("ZRM_SPOOL_DIR", (session().root() + "/spool").c_str(), 1);
        std::ofstream(prog + "/TESK.INI", std::ios::binary)
            << "[Install]\r\nDefaultDir=\r\n[Language]\r\nCurrentLanguage=English\r\n[Systeminfo]\r\nZRServerMode=0\r\n";
        std::ofstream(session().root() + "/config/WIN.INI", std::ios::binary)
            << "[windows]\r\ndevice=Office Laser,winspool,LPT1:\r\n[Devices]\r\nOffice Laser=winspool,LPT1:\r\n";
        // The lists show every alarm of the tables ("Total") unless a test says otherwise.
        for (const char* section : {"Krit", "KritAlarmService"})
            WritePrivateProfileString(section, "PeriodType", "5", AlviewIni().c_str());
        // A failed ASSERT in SetUp skips the test body, yet TearDown still runs. It may then find
        // no receiver window, which is why it checks the handle and clears it after use.
        ASSERT_EQ(zrtest::StartStructureServer(), 0);
        for (const char* t : {"ALARLIST", "SYSTALAR", "ZRTBRUG", "ZRTAPPL", "LISTKRIT"})
            ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t)) << db().error();
        // Every message box is recorded and answered with OK at once, so none can block a test
        // that has no user.
        boxes_ = std::make_unique<zrm::ScopedMessageBoxHandler>([this](const zrm::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return IDOK;
        });
        // This replaces the whole record, the window handle included, so it must come before the
        // window is created.
        Rx() = FakeReceiver{};
        WNDCLASS wc{};
        wc.lpfnWndProc = FakeReceiverProc;
        wc.lpszClassName = "ReceiverStandIn";
        RegisterClass(&wc);
        Rx().window = CreateWindowEx(0, "ReceiverStandIn", "Alrecv", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                     nullptr, nullptr);
    }
    void TearDown() override {
        // The program ends first, while the receiver window and the box handler still exist to
        // meet whatever the shutdown sends or shows.
        AlviewExit();
        if (Rx().window) DestroyWindow(Rx().window);
        Rx().window = nullptr;
        boxes_.reset();
        SchemaTest::TearDown();
    }

    // Starts the program in this process with a command line.
    void Start(const char* line) {
        bool run = false;
        // A failed ASSERT here leaves only this helper, and the calling test goes on.
        ASSERT_EQ(AlviewStart(nullptr, line, &run), 0);
        ASSERT_TRUE(run);
    }
    CAlarmHistoryDlg* History() { return Av().historyDlg; }
    CAlarmHistoryDlg* Unaccepted() { return Av().unacceptedDlg; }
    // Waits until the dialog's first reading has ended.
    bool Read(CAlarmHistoryDlg* const* slot) {
        // The slot's address is passed because the dialog may not exist yet, as after a posted
        // request. The pointer is read anew on each poll, and its null check has to come first.
        return WaitFor([&] {
            return *slot && (*slot)->hwnd && !(*slot)->busy &&
                   IsWindowEnabled(GetDlgItem((*slot)->hwnd, IDC_VIEWS)) && readDone(*slot);
        });
    }
    static bool readDone(CAlarmHistoryDlg* d) {
        char t[32] = {};
        GetDlgItemText(d->hwnd, IDCANCEL, t, sizeof t);
        return std::string(t) == "Cancel";
    }
    // "&Views..." confirmed unchanged: the list is read again.
    static void ConfirmViews(CAlarmHistoryDlg* h) {
        // The handler must be in place before the command is sent, since SendMessage returns only
        // once the command has been handled.
        zrm::driver::OnDialog options(IDD_VIEW_OPTIONS,
                                      [](const zrm::driver::OpenedDialog& d) { zrm::driver::click(d.dialog, IDOK); });
        SendMessage(h->hwnd, WM_COMMAND, IDC_VIEWS, 0);
    }
    // Without this row an acceptance sends nothing and the printout shows question marks for the
    // user.
    void SignOn(const char* initials = "OPR") {
        ZRTBRUG u{};
        std::strcpy(u.szBrugNavn, "Operator");
        std::strcpy(u.szBrugInit, initials);
        GetTimeStamp(u.dtLogon);
        ASSERT_EQ(DbInsertC("ZRTBRUG", 0, &u, sizeof u), 0);
    }
    // The view of every alarm: all units, accepted or not, the whole period.
    static LISTKRIT All() {
        LISTKRIT k{};
        AllUnits(&k);
        k.bKvtAlarmer = k.bUkvtAlarmer = 1;
        k.nPeriodType = 5;
        std::memcpy(k.dtFraTid, "1990\0" "01\0" "01\0" "00\0" "00\0" "00", 20);
        std::memcpy(k.dtTilTid, "2037\0" "12\0" "31\0" "23\0" "59\0" "59", 20);
        return k;
    }
    // Alarm rows of unit 12:34 (of a kind of unit, 37 for a system manager):
    // n occurrences, active at second 2i, the cancel at 2i+1 for every
    // `cancelEvery`-th.
    void AddAlarms(int n, int cancelEvery = 0, const char* accepted = "0000-00-00 00:00:00", int deviceType = 32) {
        std::string sql;
        int inBatch = 0;
        auto flush = [&] {
            if (inBatch) {
                ASSERT_TRUE(db().exec(sql)) << db().error();
            }
            sql.clear();
            inBatch = 0;
        };
        auto row = [&](int alarmNo, int stat, const std::string& t) {
            // An empty text marks the first row of a batch, which brings the INSERT head; later
            // rows add only a comma. This relies on flush clearing the text.
            sql += sql.empty() ? "INSERT INTO ALARLIST (saSysAdr_byNetAdr, saSysAdr_byBusAdr, byBlockType, byBlockNo, "
                                 "byAlarmNo, byAlarmStat, dtAOpsTid, dtAKvitTid, szIdCodeZRC, szIdCodeZRA, "
                                 "szAlarmTxt, szUserTxt, BrugInit, APrio, byDeviceType) VALUES "
                               : ",";
            char v[400];
            std::snprintf(v, sizeof v, "(12,34,1,2,%d,%d,'%s','%s','AK-CC 550','Gateway 12','High temperature',"
                          "'Cold room 3','%s',2,%d)",
                          alarmNo, stat, t.c_str(), accepted, std::strcmp(accepted, "0000-00-00 00:00:00") ? "OPR" : "",
                          deviceType);
            sql += v;
            // 1500 rows thus become two statements, of 1000 and 500. The last flush writes the
            // rest and does nothing when no row is waiting.
            if (++inBatch == 1000) flush();
        };
        for (int i = 0; i < n; ++i) {
            // The remainder keeps the number within a byte: occurrence 250 is alarm 0 again, at
            // second 500.
            row(i % 250, 1, At(2 * i));
            // Testing cancelEvery first avoids a division by zero. Occurrence 0 always qualifies,
            // so n = 3 with cancelEvery = 2 cancels 0 and 2 and gives five rows.
            if (cancelEvery && i % cancelEvery == 0) row(i % 250, 0, At(2 * i + 1));
        }
        flush();
    }
    static std::string Text(HWND w, int id) {
        char t[256] = {};
        GetDlgItemText(w, id, t, sizeof t);
        return t;
    }
    static std::string Caption(HWND w) {
        char t[256] = {};
        GetWindowText(w, t, sizeof t);
        return t;
    }
    std::vector<std::string> boxes;
    // Declared after boxes and so destroyed before it, as the handler writes into that vector.
    std::unique_ptr<zrm::ScopedMessageBoxHandler> boxes_;
};

}  // namespace avtest
