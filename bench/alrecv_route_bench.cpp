// Routing-buffer rows per second through the routing executor: each due SMS
// row taken, its text handed to a GSM-driver stand-in window in the same
// process that answers at once, the row deleted and its result line written
// to the event log; against the same statements through plain MariaDB
// Connector/C (first due row, the row by its key, the delete, the event-log
// insert), in the same run, on the test server.
#include <benchmark/benchmark.h>
#include <mysql.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ARUTEDEF.h"
#include "Alrecv32.h"
#include "GlobalStruct.h"
#include "Routing.h"
#include "ServiceMessage.h"
#include "TableBench.h"
#include "ZR32.h"

namespace {

// Each pass fills the routing buffer with 500 rows and has them worked off, either by the routing
// executor or by plain statements. The executor is driven by window messages: BM_Executor posts
// the first one and then pumps the queue, SmsProc takes each text and posts the answer that lets
// the executor go on. g_sent and Rt().busy together tell when the buffer has been worked through.
// Fill restores the same rows before each pass, outside the timed part.
constexpr int kRows = 500;
// A plain int is enough, because SmsProc runs on the thread that created its window, and that
// thread also pumps the messages and reads the count.
int g_sent = 0;

zrbench::TableBenchDb& Db() {
    static zrbench::TableBenchDb db("alrecvroutebench", [](zrtest::DbClient& c) { return zrtest::apply_schema(c); });
    return db;
}

LRESULT CALLBACK SmsProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The low word of lParam is the handle of the stored text, the high word the kind of request,
    // and wParam the window that wants the answer.
    if (msg == WM_SVC_REQUEST && HIWORD(lParam) == RT_SMS_TEXT) {
        AlarmTextMessage m{};
        ZRGlobalGetStructC(LOWORD(lParam), &m, sizeof m);
        ++g_sent;
        // Posted rather than sent, so the executor handles the answer from the message loop after
        // this call has returned, not nested inside its own request.
        PostMessage(reinterpret_cast<HWND>(wParam), WM_SVC_ANSWER, reinterpret_cast<WPARAM>(hwnd),
                    MAKELONG(FB_ACCEPTED, RT_SMS_TEXT));
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// A window that stands for the field-bus dispatcher: the executor only
// needs one to be known.
LRESULT CALLBACK QuietProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// For i = 130 the row is due at 00:02:10 for address 31, 11 with uVirAddr 31 * 1024 + 11 = 31755.
// Send times rise with i and do not repeat within 500 rows, so each row has its own key and the
// rows come up in the order of i. BM_Plain rebuilds that key with the same formulas, so the two
// must change together.
std::string RowInsert(int i) {
    char sql[1024];
    std::snprintf(sql, sizeof sql,
                  "INSERT INTO ARUTEBUF (TimeToSend, iARouteGroup, saSysAdr_byNetAdr, saSysAdr_byBusAdr, byBlockType, "
                  "byBlockNo, byAlarmNo, byAlarmStat, TidStemp, szIdCodeZRC, szIdCodeZRA, szAlarmTxt, szUserTxt, "
                  "AModTid, struct_RouteTab0_dtTimeToSend, struct_RouteTab0_szPhoneNo, uVirAddr, byDevType, APrio) "
                  "VALUES ('2026-01-01 00:%02d:%02d', 4, %d, %d, 1, 2, 3, 1, '2026-01-01 00:00:00', 'AK-CC 550', "
                  "'Gateway 12', 'High temperature %d', 'Cold room 3', '2026-01-01 00:00:00', '2026-01-01 00:00:00', "
                  "'+4512345678', %d, 32, 2)",
                  (i / 60) % 60, i % 60, i % 100 + 1, i % 120 + 1, i, ((i % 100 + 1) << 10) | (i % 120 + 1));
    return sql;
}

// The event log is emptied too, since both sides add lines to it and it would otherwise grow from
// pass to pass.
void Fill() {
    Db().admin.exec("DELETE FROM ARUTEBUF");
    Db().admin.exec("DELETE FROM EVENTLOG");
    for (int i = 0; i < kRows; ++i) Db().admin.exec(RowInsert(i));
}

bool Started() {
    static bool started = [] {
        // Must come first: it sets up the program folder in which the settings below are written.
        Db();
        const std::string ini = TeskIniFile();
        WritePrivateProfileString("alarm", "AlarmPrint", "no", ini.c_str());
        // Switches on the result line per row, the counterpart of the EVENTLOG insert in BM_Plain.
        WritePrivateProfileString("alarm", "LogEvents", "1", ini.c_str());
        WritePrivateProfileString("alarm", "LastOptmzTime", std::to_string(time(nullptr)).c_str(), ini.c_str());
        WNDCLASS wc{};
        wc.lpfnWndProc = SmsProc;
        wc.lpszClassName = "BenchSms";
        RegisterClass(&wc);
        // The structure can be used again because RegisterClass has already taken over the first
        // class.
        wc.lpfnWndProc = QuietProc;
        wc.lpszClassName = "BenchDispatcher";
        RegisterClass(&wc);
        HWND sms = CreateWindowEx(0, "BenchSms", "Phonelink", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                  nullptr);
        HWND dispatcher = CreateWindowEx(0, "BenchDispatcher", "ZRCD32", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                         nullptr, nullptr);
        if (AlrecvStart(nullptr) != 0) return false;
        Ar().dispatcher = dispatcher;
        Rt().sms = sms;
        Rt().smsReady = true;
        return true;
    }();
    return started;
}

void BM_Executor(benchmark::State& state) {
    if (!Started()) {
        state.SkipWithError("the receiver did not start");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        Fill();
        g_sent = 0;
        state.ResumeTiming();
        zrbench::Pass pass("executor");
        // This one message starts the executor; the rest of the pass follows from the messages
        // dispatched below.
        PostMessage(Ar().routerWindow, AR_INTERNAL, 0, MAKELONG(0, AR_ROUTE));
        const DWORD end = GetTickCount() + 120000;
        // g_sent rises when a text is handed over, before its row is finished. Waiting for busy to
        // clear as well brings the work on the last row into the measured time.
        while (!(g_sent >= kRows && !Rt().busy) && GetTickCount() < end) {
            MSG msg;
            if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
            else WaitMessage();
        }
    }
    if (g_sent < kRows) state.SkipWithError("not every row was sent");
}

void BM_Plain(benchmark::State& state) {
    MYSQL* m = zrbench::PlainConnect(Db().server);
    // Each result is fetched whole and freed before the next statement. For the delete and the
    // insert there is none, and mysql_store_result returns null.
    auto run = [&](const std::string& sql) {
        if (mysql_real_query(m, sql.data(), sql.size()) != 0) std::fprintf(stderr, "%s\n", mysql_error(m));
        if (MYSQL_RES* res = mysql_store_result(m)) mysql_free_result(res);
    };
    for (auto _ : state) {
        state.PauseTiming();
        Fill();
        state.ResumeTiming();
        zrbench::Pass pass("plain statements");
        for (int i = 0; i < kRows; ++i) {
            char key[300];
            std::snprintf(key, sizeof key,
                          "TimeToSend = '2026-01-01 00:%02d:%02d' AND iARouteGroup = 4 AND saSysAdr_byNetAdr = %d AND "
                          "saSysAdr_byBusAdr = %d",
                          (i / 60) % 60, i % 60, i % 100 + 1, i % 120 + 1);
            // There is no LIMIT, so all rows still in the buffer are fetched each time: 500 at
            // first, 1 at the end, 500 * 501 / 2 = 125250 in a pass.
            run("SELECT * FROM ARUTEBUF ORDER BY TimeToSend ASC, iARouteGroup DESC, saSysAdr_byNetAdr ASC, "
                "saSysAdr_byBusAdr ASC");
            run(std::string("SELECT * FROM ARUTEBUF WHERE ") + key);
            run(std::string("DELETE FROM ARUTEBUF WHERE ") + key + " LIMIT 1");
            run("INSERT INTO EVENTLOG (byEventType, dtTidStemp, szEventTxt) VALUES (8, NOW(), 'System-address 001:001 "
                "Gateway 12 AK-CC 550 Received 2026.01.01 00:00:00 ACTIVE (1) High temperature Alarm sent to "
                "+4512345678 (Primary-SMS). Time: 2026.01.01 00:00:00 Receiver type: SMS. No. of tries: 1.')");
        }
    }
    mysql_close(m);
}

BENCHMARK(BM_Executor)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    auto& best = zrbench::Best();
    // Both names are checked first, since operator[] would insert a time of zero for a benchmark
    // that was filtered out.
    if (best.count("executor") && best.count("plain statements"))
        std::printf("executor %7.0f rows/s  plain statements %7.0f rows/s  ratio (time executor / plain) %.2f\n",
                    kRows / best["executor"], kRows / best["plain statements"],
                    best["executor"] / best["plain statements"]);
    benchmark::Shutdown();
    return 0;
}
