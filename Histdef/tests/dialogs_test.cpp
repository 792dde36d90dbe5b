// The log definition's dialogs through the headless driver, in the test's
// process, against the dispatcher stand-in (a process of its own that plays
// the gateways) and the log collector stand-in, over the suite's database.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Collector.h"
#include "Frame.h"
#include "HistdefTestSupport.h"
#include "GatewayList.h"
#include "CommonHelpers.h"
#include "CopyDlg.h"
#include "DeleteDlg.h"
#include "EditLogDlg.h"
#include "FieldbusPeerTest.h"
#include "Helpers.h"
#include "SaveDlg.h"
#include "LogList.h"
#include "NETCNF.h"
#include "StartStopDlg.h"
#include "Telegrams.h"
#include "ZR32.h"
#include "ZRCDES.h"
#include "ZRLOGCOL.h"
#include "ZRLOG.h"
#include "ZRLOGDEF.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/msgbox.h"
#include "zrplatform/print.h"
#include "zrtest/db_fixture.h"
#include "zrtest/log_collector.h"
#include "zrtest/program_harness.h"
#include "zrtest/spawn.h"

namespace {

using PeerLine = zrtest::PeerEvent;

class HistdefDialogs : public HistdefFixture {
protected:
    void SetUp() override {
        HistdefFixture::SetUp();
        log_ = session().root() + "/peer.log";
    }
    void TearDown() override {
        if (peer_) PostMessage(peer_, WM_CLOSE, 0, 0);
        zrtest::EndPrograms(pids_);
        HistdefFixture::TearDown();
    }

    void StartPeer(std::vector<std::string> args) {
        args.insert(args.begin(), log_);
        pids_.push_back(zrtest::SpawnProgram(std::string(ZRM_TEST_TESTS_DIR) + "/fieldbus_peer", args));
        for (int k = 0; k < 1000 && !(peer_ = FindWindow("FieldbusPeer", "FieldbusPeer")); ++k) Sleep(5);
        ASSERT_NE(peer_, nullptr);
    }
    // Changes an option of the running stand-in.
    void PeerOption(const std::string& setting) {
        COPYDATASTRUCT cd{3, static_cast<DWORD>(setting.size()), const_cast<char*>(setting.data())};
        SendMessage(peer_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cd));
    }
    // The log telegrams the stand-in got (code 2072).
    std::vector<PeerLine> LogTelegrams() {
        std::vector<PeerLine> out;
        for (const PeerLine& l : PeerLog("REQ2"))
            if (l.code == 2072) out.push_back(l);
        return out;
    }
    std::vector<PeerLine> PeerLog(const std::string& what) {
        return zrtest::FieldbusPeerTest::logged(peer_, log_, [&](const std::string& w) { return w == what; });
    }

    std::string log_;
    std::vector<pid_t> pids_;
    HWND peer_ = nullptr;
};

std::vector<std::string> Lines(HWND list) {
    std::vector<std::string> out;
    const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char buf[256] = {};
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        out.push_back(buf);
    }
    return out;
}
int LineOf(HWND list, int logNo) {
    const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
        if (LOWORD(SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == logNo) return i;
    return -1;
}
DWORD FlagsOf(HWND list, int logNo) {
    return HIWORD(SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(LineOf(list, logNo)), 0));
}
void SelectOnly(HWND list, std::vector<int> logNos) {
    SendMessage(list, LB_SETSEL, FALSE, -1);
    for (int n : logNos) SendMessage(list, LB_SETSEL, TRUE, LineOf(list, n));
    SendMessage(GetParent(list), WM_COMMAND, MAKEWPARAM(IDC_LL_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

// What a progress dialog (900) showed: the bar's position and range at each
// paint, and the texts of its line.
struct ProgressTrace {
    std::vector<std::pair<int32_t, int32_t>> paints;
    std::vector<std::string> texts;
};
std::vector<ProgressTrace> g_traces;
WNDPROC g_barProc = nullptr, g_lineProc = nullptr;
LRESULT CALLBACK TraceBar(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_PAINT) g_traces.back().paints.emplace_back(Pgrs000GetPos(), Pgrs000GetRange());
    return CallWindowProc(g_barProc, h, msg, w, l);
}
LRESULT CALLBACK TraceLine(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_SETTEXT && l) g_traces.back().texts.emplace_back(reinterpret_cast<const char*>(l));
    return CallWindowProc(g_lineProc, h, msg, w, l);
}
void TraceProgressBar(HWND bar) {
    g_traces.emplace_back();
    EXPECT_EQ(Pgrs000BarWindow(), bar);  // drawn by the helper module's bar
    g_barProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TraceBar)));
}
void TraceProgress(HWND dialog) {
    TraceProgressBar(GetDlgItem(dialog, IDC_PG_BAR));
    g_lineProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(GetDlgItem(dialog, IDC_PG_TEXT), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TraceLine)));
}

// From the gateway list through the connection, the access check and the
// status read to the gateway's log list: the list filled, collection
// switched on and off in ZRLOGCOL (log 170 within its own slot), a log
// started and stopped by telegram, the set-up file written at the close
// and the conversation with both servers ended.
TEST_F(HistdefDialogs, GatewayListToLogListCollectionStartStopAndClose) {
    Plant();
    Unit("002:099", "GONE", 31, "ZRC09999" "9.99 ", "NODESC");
    // Stale rows of the scratch table: the upload replaces them with the gateway's logs.
    Log("ZRA61LOG", "002:125", 2, 9, "002:017", false);
    // A collection row with a time left for a log no longer listed.
    ZRLOGCOL stale{};
    Put(stale.szZRASysAdr, "002:125");
    ZrlogcolSetTime(stale, 50, 777);
    stale.lNextTimeToCollect = 777;
    ASSERT_EQ(DbInsertC("ZRLOGCOL", 0, &stale, sizeof stale), 0);
    // Log 2 runs and keeps food-safety samples; log 3's controller has no description.
    StartPeer({"level=4.00", "logs=1,2:17:sf,3:99,170", "logmem=64,40", "endreply=1"});
    zrtest::LogCollectorStandIn collector;

    bool listDone = false;
    std::vector<std::string> lines;
    DWORD flags170Auto = 0, flags1Started = 0, flags1Stopped = 0;
    ZRLOGCOL afterAuto{}, afterMan{};
    bool deleteDisabledWhileCollecting = false, startDisabledForError = false;
    zrm::driver::OnDialog logList(IDD_LOGLIST, [&](const zrm::driver::OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_LL_LIST);
        lines = Lines(list);
        // Automatic collection for logs 1 and 170.
        SelectOnly(list, {1, 170});
        zrm::driver::click(d.dialog, IDC_LL_AUTOCOL);
        flags170Auto = FlagsOf(list, 170);
        afterAuto = CollectionRow("002:125");
        SelectOnly(list, {1});
        deleteDisabledWhileCollecting = !Enabled(d.dialog, IDC_LL_DELETE);
        zrm::driver::click(d.dialog, IDC_LL_MANCOL);
        afterMan = CollectionRow("002:125");
        SelectOnly(list, {3});
        startDisabledForError = !Enabled(d.dialog, IDC_LL_START);
        // Log 1 started and stopped by telegram.
        SelectOnly(list, {1});
        zrm::driver::click(d.dialog, IDC_LL_START);
        flags1Started = FlagsOf(list, 1);
        SelectOnly(list, {1});
        zrm::driver::click(d.dialog, IDC_LL_STOP);
        flags1Stopped = FlagsOf(list, 1);
        SelectOnly(list, {1});
        zrm::driver::click(d.dialog, IDC_LL_START);
        zrm::driver::click(d.dialog, IDCANCEL);
        listDone = true;
    });
    g_traces.clear();
    zrm::driver::OnDialog progress(IDD_PROGRESS, [&](const zrm::driver::OpenedDialog& d) { TraceProgress(d.dialog); });
    zrm::driver::OnDialog gateways(IDD_UNITLIST, [&](const zrm::driver::OpenedDialog& d) {
        ASSERT_TRUE(zrtest::PumpUntil([&] { return listDone; }, 20000));
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    // The PC holds none of the gateway's logs: the upload offers to update ZRM.
    zrm::ScopedMessageBoxHandler yes([this](const zrm::MessageBoxRequest& r) {
        boxes_.push_back(r.text);
        return (r.type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    });
    const INT_PTR rc = DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_UNITLIST), nullptr, HISTDEF013CmdZRALstProc, 0);
    EXPECT_EQ(rc, IDOK);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].rfind("Conflict between ZRM and and ZRA log definition.", 0), 0u) << boxes_[0];

    // The list: sorted lines with their columns.
    ASSERT_EQ(lines.size(), 4u);
    // Controller, name in 20 columns, then On, Error, Collect and Food Safety or blanks as wide.
    EXPECT_EQ(lines[0], "002:017  Log 1            001  " + std::string(2, ' ') + "  " + std::string(5, ' ') + "  " +
                            std::string(7, ' ') + "  " + std::string(11, ' '));
    EXPECT_NE(lines[1].find("Log 170"), std::string::npos);
    EXPECT_NE(lines[2].find("On  "), std::string::npos);  // log 2: started, food safety
    EXPECT_NE(lines[2].find("Food Safety"), std::string::npos);
    EXPECT_NE(lines[3].find("Error"), std::string::npos);  // log 3: controller not described
    EXPECT_TRUE(startDisabledForError);

    // Collection on: log 170 in its own slot; nothing else changed.
    EXPECT_EQ(flags170Auto & kLineCollect, kLineCollect);
    EXPECT_NE(ZrlogcolTime(afterAuto, 170), 0);
    EXPECT_NE(ZrlogcolTime(afterAuto, 1), 0);
    EXPECT_EQ(ZrlogcolTime(afterAuto, 50), 0);  // cleared when the list was filled
    EXPECT_EQ(afterAuto.lNextTimeToCollect, ZrlogcolTime(afterAuto, 1));
    EXPECT_EQ(ZrlogcolTime(afterAuto, 1) % 60, 0);
    EXPECT_TRUE(deleteDisabledWhileCollecting);
    EXPECT_EQ(ZrlogcolTime(afterMan, 1), 0);
    EXPECT_NE(ZrlogcolTime(afterMan, 170), 0);
    EXPECT_EQ(afterMan.lNextTimeToCollect, ZrlogcolTime(afterMan, 170));

    // Start and stop by telegram, and the database after each.
    EXPECT_EQ(flags1Started & kLineStarted, kLineStarted);
    EXPECT_EQ(flags1Stopped & kLineStarted, 0u);
    const auto telegrams = PeerLog("REQ2");
    std::vector<std::vector<uint8_t>> logTelegrams;
    for (const PeerLine& t : telegrams)
        if (t.code == 2072) logTelegrams.emplace_back(t.bytes.begin() + 19, t.bytes.begin() + 26);
    ASSERT_EQ(logTelegrams.size(), 3u);
    EXPECT_EQ(logTelegrams[0], (std::vector<uint8_t>{0x3F, 0x80, 0, 0xFF, 0xFF, 1, 1}));
    EXPECT_EQ(logTelegrams[1], (std::vector<uint8_t>{0x5F, 0x80, 0, 0xFF, 0xFF, 1, 1}));
    const auto started = PeerLog("LOGS");
    ASSERT_EQ(started.size(), 3u);
    EXPECT_EQ(started.back().bytes, (std::vector<uint8_t>{1, 2}));  // the gateway runs logs 1 and 2
    ZRLOGDEF h{};
    ASSERT_EQ(Head("ZRA61LOG", "002:125", 2, 1, &h), 0);
    EXPECT_EQ(h.u_StmDat.fStarted, 1);
    EXPECT_EQ(+h.u_StmDat.lTimeToCollect, 0);

    // The close: one line in error, so the check value stays 0; the set-up file.
    short st = 0;
    const ZRLOGCOL closed = CollectionRow("002:125", &st);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(+closed.lCheckTime, 0);
    std::ifstream f(zradir_ + "002_125.LOG", std::ios::binary);
    ASSERT_TRUE(f.good());
    const std::string file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Four set-ups and one start record (logs 1 and 2).
    ASSERT_EQ(file.size(), 14u + 5u * 134u);
    EXPECT_EQ(file[0], 31);
    EXPECT_EQ(file.substr(6, 8), std::string("002:125\0", 8));
    uint32_t sum = 0, stored = 0;
    for (size_t i = 6; i < file.size(); ++i) sum += static_cast<uint8_t>(file[i]);
    std::memcpy(&stored, file.data() + 2, 4);
    EXPECT_EQ(stored, sum);
    const std::vector<int> order = {1, 2, 3, 170};  // key order of the log table
    for (size_t k = 0; k < 4; ++k) {
        const uint8_t* r = reinterpret_cast<const uint8_t*>(file.data() + 14 + 134 * k);
        EXPECT_EQ(r[8], 33);
        EXPECT_EQ(r[19], 0x9F);
        EXPECT_EQ(r[19 + 5], order[k]);
    }
    const uint8_t* last = reinterpret_cast<const uint8_t*>(file.data() + 14 + 134 * 4);
    EXPECT_EQ(std::vector<uint8_t>(last + 19, last + 27), (std::vector<uint8_t>{0x3F, 0x80, 0, 0xFF, 0xFF, 2, 1, 2}));
    // A set-up record carries the name without the number the upload appends.
    const uint8_t* first = reinterpret_cast<const uint8_t*>(file.data() + 14);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first + 19 + 14)), "Log 1");

    // The upload: one status read and the four set-ups, stored in the scratch table.
    int reads = 0;
    for (const PeerLine& t : telegrams) reads += t.code == 2071;
    EXPECT_EQ(reads, 5);
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM ZRA61LOG")[0][0], "12");  // 4 heads, 2 parameters each
    ASSERT_EQ(Head("ZRA61LOG", "002:125", 2, 2, &h), 0);
    EXPECT_STREQ(h.u_StmDat.szLogName, "Log 2            002");
    EXPECT_EQ(h.u_StmDat.wLogInterval, 5);  // food safety: minutes as sent
    EXPECT_EQ(+h.u_StmDat.bFoodSafety, 1);
    EXPECT_EQ(+h.u_StmDat.lDiskPeriod, 48 * 60);
    ASSERT_EQ(Head("ZRA61LOG", "002:125", 2, 170, &h), 0);
    EXPECT_EQ(h.u_StmDat.wLogInterval, 300);
    EXPECT_STREQ(h.u_StmDat.szZRCSysAdr, "002:017");

    // The upload, then start, stop and start of one log: the gateway's answer
    // moves the bar by the count, the table's row by one more.
    ASSERT_EQ(g_traces.size(), 4u);
    for (size_t k = 1; k < 4; ++k) {
        ASSERT_FALSE(g_traces[k].paints.empty());
        EXPECT_EQ(g_traces[k].paints.back(), std::make_pair(2, 2));
    }
    // "Update ZRM" names each log it brings in line.
    const std::vector<std::string>& upload = g_traces[0].texts;
    for (const char* n : {"1", "2", "3", "170"})
        EXPECT_NE(std::find(upload.begin(), upload.end(), std::string("Recreating consistency for log: ") + n),
                  upload.end())
            << n;
    ASSERT_FALSE(g_traces[0].paints.empty());
    EXPECT_EQ(g_traces[0].paints.back().first, g_traces[0].paints.back().second);  // the bar full at the end

    // The conversations: the line opened and closed, both servers ended.
    const auto requests = PeerLog("REQ");
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests.front().code, 118u);
    EXPECT_EQ(requests.front().bytes[0], 33);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&requests.front().bytes[5])), "002");
    EXPECT_EQ(requests.back().code, 119u);
    EXPECT_EQ(PeerLog("END").size(), 1u);
    ASSERT_FALSE(collector.events().empty());
    EXPECT_EQ(collector.events().back(), "end");
}

// Each return code of the gateway refuses the start and is shown; the codes
// that mean another station changed the set-up close the list for a new upload.
TEST_F(HistdefDialogs, EachReturnCodeOfAStartIsShown) {
    Plant();
    Log("ZRA61LOG", "002:125", 2, 1, "002:017", false);
    StartPeer({"logs=1"});
    g_FieldbusWindow = peer_;
    struct Case {
        int code;
        const char* text;
        bool listCloses;
    };
    const Case cases[] = {
        {31, "Log allready defined.", true},        {32, "Log does not exist.", true},
        {33, "Incorrect log-type.", false},         {34, "Max. number of logs exceeded.", true},
        {35, "Insufficient memory in ZRA.", true},  {36, "ZRC type incorrect.", false},
        {37, "ZRC not active on Torlink.", false},  {38, "Incorrect Log interval.", false},
        {39, "Too Many parameters.", false},        {90, "Unknown ZRA return code. Number: 90", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        PeerOption("logrc=" + std::to_string(c.code));
        boxes_.clear();
        bool closedItself = false;
        zrm::driver::OnDialog logList(IDD_LOGLIST, [&](const zrm::driver::OpenedDialog& d) {
            HWND list = GetDlgItem(d.dialog, IDC_LL_LIST);
            SelectOnly(list, {1});
            zrm::driver::click(d.dialog, IDC_LL_START);
            EXPECT_EQ(FlagsOf(list, 1) & kLineStarted, 0u);
            zrtest::PumpUntil([&] { return !IsWindowVisible(d.dialog); }, 300);
            closedItself = !IsWindow(d.dialog) || !IsWindowVisible(d.dialog);
            if (!closedItself) zrm::driver::click(d.dialog, IDCANCEL);
        });
        RunLogList(kKindZra61, "002:125");
        ASSERT_EQ(boxes_.size(), 1u);
        const bool again = c.listCloses;
        EXPECT_EQ(boxes_[0], std::string(c.text) +
                                 (again ? "\nZRA log setup has been changed by another user since last upload."
                                          "\nLog setup must be uploaded again before you can continue."
                                        : ""));
        EXPECT_EQ(closedItself, c.listCloses);
        ZRLOGDEF h{};
        ASSERT_EQ(Head("ZRA61LOG", "002:125", 2, 1, &h), 0);
        EXPECT_EQ(h.u_StmDat.fStarted, 0);  // nothing written
    }
}

// 120 started logs give a file with two start records, of 109 and 11 logs;
// a list with no logs left removes its collection row and its file.
TEST_F(HistdefDialogs, SetupFileStartRecordsAndTheEmptyList) {
    Plant();
    for (int n = 1; n <= 120; ++n) Log("ZRA61LOG", "002:125", 2, static_cast<uint16_t>(n), "002:017", true, 0);
    ASSERT_EQ(WriteLogSetupFile("002:125", "ZRA61LOG", 2), 0);
    std::ifstream f(zradir_ + "002_125.LOG", std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_EQ(file.size(), 14u + 122u * 134u);
    // The first start record follows the set-up of log 109, the second ends the file.
    const uint8_t* s1 = reinterpret_cast<const uint8_t*>(file.data() + 14 + 134 * 109);
    const uint8_t* s2 = reinterpret_cast<const uint8_t*>(file.data() + 14 + 134 * 121);
    EXPECT_EQ(s1[19], 0x3F);
    EXPECT_EQ(s1[19 + 5], 109);
    EXPECT_EQ(s1[19 + 6], 1);
    EXPECT_EQ(s2[19], 0x3F);
    EXPECT_EQ(s2[19 + 5], 11);
    EXPECT_EQ(s2[19 + 6 + 10], 120);

    ASSERT_TRUE(db().exec("DELETE FROM ZRA61LOG"));
    ZRLOGCOL row{};
    Put(row.szZRASysAdr, "002:125");
    ASSERT_EQ(DbInsertC("ZRLOGCOL", 0, &row, sizeof row), 0);
    zrm::driver::OnDialog logList(IDD_LOGLIST, [&](const zrm::driver::OpenedDialog& d) {
        EXPECT_FALSE(Enabled(d.dialog, IDC_LL_START));
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    RunLogList(kKindZra61, "002:125", 0);
    short st = 0;
    CollectionRow("002:125", &st);
    EXPECT_NE(st, 0);
    EXPECT_FALSE(std::ifstream(zradir_ + "002_125.LOG").good());
}

// The PC's service logs: started and stopped in the database only, the
// interval limit (20 started one-minute logs, more with IncreaseZRMServiceLog)
// and the broadcast that tells the PC's collector.
TEST_F(HistdefDialogs, PcServiceLogsAndTheIntervalLimit) {
    Plant();
    for (int n = 1; n <= 21; ++n)
        Log("ZRLOGDEF", "255:255", 0, static_cast<uint16_t>(n), "002:017", n <= 20, 1, 60);
    // A controller address that would end the statement's text: only listed in error.
    Log("ZRLOGDEF", "255:255", 0, 22, "0'2:017", false, 1, 60);
    static std::vector<std::string> changes;
    changes.clear();
    HWND me = zrtest::MakeHarnessWindow("HistdefIniHarness", [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_WININICHANGE && l) changes.push_back(reinterpret_cast<const char*>(l));
        return DefWindowProc(h, m, w, l);
    });
    for (const int increase : {0, 10}) {
        SCOPED_TRACE(increase);
        WritePrivateProfileString("ZRLog", "IncreaseZRMServiceLog", std::to_string(increase).c_str(), TeskIniFile());
        boxes_.clear();
        zrm::driver::OnDialog logList(IDD_LOGLIST, [&](const zrm::driver::OpenedDialog& d) {
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(d.dialog, IDC_LL_AUTOCOL)));
            EXPECT_EQ(FlagsOf(GetDlgItem(d.dialog, IDC_LL_LIST), 22) & kLineError, kLineError);
            SelectOnly(GetDlgItem(d.dialog, IDC_LL_LIST), {21});
            zrm::driver::click(d.dialog, IDC_LL_START);
            zrm::driver::click(d.dialog, IDCANCEL);
        });
        RunLogList(kKindPc, "255:124");
        ZRLOGDEF h{};
        ASSERT_EQ(Head("ZRLOGDEF", "255:255", 0, 21, &h), 0);
        if (increase == 0) {
            ASSERT_EQ(boxes_.size(), 1u);
            EXPECT_EQ(boxes_[0],
                      "Can not start more logs.\n\nThe maximum number of logs you can start are 20 because at least one "
                      "of the current active logs, including the one you are going to start now, has a loginterval "
                      "(in minutes) of 1.");
            EXPECT_EQ(h.u_StmDat.fStarted, 0);
            EXPECT_TRUE(changes.empty());
        } else {
            EXPECT_TRUE(boxes_.empty());
            EXPECT_EQ(h.u_StmDat.fStarted, 1);
            EXPECT_EQ(changes, std::vector<std::string>{"ZRLOGDEF"});
            EXPECT_NE(+h.u_StmDat.lTimeToCollect, 0);
            EXPECT_EQ(h.u_StmDat.lTimeToCollect % 60, 0);
        }
    }
    DestroyWindow(me);
}

// The frame: every command line starts the gateway list; the test file gets
// a start line after its old contents and the window a black background;
// the program is registered in ZRTAPPL while it runs and removed at its end.
TEST_F(HistdefDialogs, FrameStartsTheGatewayListAndEndsWithIt) {
    EXPECT_EQ(StartCommand("5"), 0);
    EXPECT_EQ(StartCommand(""), 0);
    std::ofstream(program_file("HISTDEF.INI")) << "[LogDef]\r\nTestFile=1\r\n";
    WritePrivateProfileString("Install", "DefaultDir", session().program_dir().c_str(), TeskIniFile());
    std::ofstream(program_file("histdef.tst"), std::ios::binary) << "old line\r\n";
    DbCloseAllC();
    ZRServerUnInitC();
    // The program registers the helper module's classes itself.
    UnregisterClass("stext", nullptr);
    UnregisterClass("ProClass", nullptr);
    std::string registered;
    bool black = false;
    zrm::driver::OnDialog gateways(IDD_UNITLIST, [&](const zrm::driver::OpenedDialog& d) {
        registered = db().rows("SELECT COUNT(*) FROM ZRTAPPL WHERE szApplNavn = 'HISTDEF'")[0][0];
        black = GetClassLongPtr(g_MainWindow, GCLP_HBRBACKGROUND) ==
                reinterpret_cast<ULONG_PTR>(GetStockObject(BLACK_BRUSH));
        zrm::driver::click(d.dialog, IDCANCEL);  // no servers answered: ends at once
    });
    EXPECT_EQ(HistdefMain(nullptr, "5"), 0);
    EXPECT_EQ(gateways.count(), 1);
    EXPECT_EQ(registered, "1");
    EXPECT_TRUE(black);
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM ZRTAPPL WHERE szApplNavn = 'HISTDEF'")[0][0], "0");
    EXPECT_EQ(g_TestFile, nullptr);
    std::ifstream in(program_file("histdef.tst"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(text.rfind("old line\r\n", 0), 0u);
    EXPECT_EQ(text.size(), std::string("old line\r\n").size() + std::string("MM/DD/YY HH:MM:SS\r\n").size());
    ASSERT_EQ(ZRServerInitC(), 0);
}

// The collector: one log collected on request, with the 3-byte record; only
// FB_ACCEPTED counts as collected.
TEST_F(HistdefDialogs, CollectorRequestAndAnswer) {
    for (const auto mode : {zrtest::LogCollectorStandIn::Mode::Accept, zrtest::LogCollectorStandIn::Mode::Fail}) {
        zrtest::LogCollectorStandIn collector(mode);
        static LPARAM answer;
        answer = 0;
        HWND me = zrtest::MakeHarnessWindow("HistdefCollectHarness", [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_SVC_ANSWER && HIWORD(l) == kReqCollectBeforeChange) answer = l;
            return DefWindowProc(h, m, w, l);
        });
        ASSERT_TRUE(RequestCollectBeforeChange(collector.window(), me, 2, 170));
        ASSERT_TRUE(zrtest::PumpUntil([] { return answer != 0; }, 5000));
        EXPECT_EQ(CollectAnswerOk(answer), mode == zrtest::LogCollectorStandIn::Mode::Accept);
        ASSERT_EQ(collector.requests().size(), 1u);
        EXPECT_EQ(collector.requests()[0], std::string("\x02\xAA\x00", 3));
        DestroyWindow(me);
        UnregisterClass("HistdefCollectHarness", nullptr);
    }
}

// The gateway list on a network: its gateway from NETCNF, a gateway known only
// from log data as UNKNOWN, the PC's line on the PC's own network only.
TEST_F(HistdefDialogs, GatewayListKinds) {
    Plant();
    Unit("003:125", "GATEWAY-3", 33, "ZRA61000" "1.00 ", "");
    ZRLOG head{};
    Put(head.szZRASysAdr, "002:126");
    Put(head.u_LogStmDat.szZRAIdCode, "OLD-GATE");
    head.wLogNo = 4;
    ASSERT_EQ(DbInsertC("ZRLOG", 0, &head, sizeof head), 0);
    StartPeer({"endreply=1"});
    zrtest::LogCollectorStandIn collector;
    for (const char* pc : {"255:124", "002:124"}) {
        SCOPED_TRACE(pc);
        WritePrivateProfileString("PC", "PCSysAdr", pc, GetINIFullPath("MLNK.INI"));
        std::vector<std::string> lines;
        zrm::driver::OnDialog gateways(IDD_UNITLIST, [&](const zrm::driver::OpenedDialog& d) {
            HWND list = GetDlgItem(d.dialog, IDC_UL_LIST);
            zrtest::PumpUntil([&] { return SendMessage(list, LB_GETCOUNT, 0, 0) > 0; }, 5000);
            lines = Lines(list);
            zrm::driver::click(d.dialog, IDCANCEL);
        });
        EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_UNITLIST), nullptr, HISTDEF013CmdZRALstProc, 0), IDOK);
        std::vector<std::string> expected = {"002:125   GATEWAY-2          ZRA61000  1.00 ",
                                             "002:126   OLD-GATE           UNKNOWN"};
        if (std::string(pc) == "002:124") expected.insert(expected.begin(), "002:124   ZRM_Service_logs");
        EXPECT_EQ(lines, expected);
    }
    EXPECT_TRUE(boxes_.empty());
}

// New: the controllers of the gateway's network are offered, and the new
// log gets the smallest free number.
TEST_F(HistdefDialogs, NewLogOffersTheControllersOfTheGatewaysNetwork) {
    Plant();
    Unit("002:018", "COLD-18", 31, "ZRC03001" "1.20 ", "ZRC03001.12");
    Unit("003:017", "OTHER", 32, "ZRC03001" "1.20 ", "ZRC03001.12");
    Log("ZRA61LOG", "002:125", 2, 1, "002:017", false);
    Log("ZRA61LOG", "002:125", 2, 2, "002:017", false);
    Log("ZRA61LOG", "002:125", 2, 4, "002:017", false);
    std::vector<std::string> controllers;
    int number = 0;
    zrm::driver::OnDialog logList(IDD_LOGLIST, [&](const zrm::driver::OpenedDialog& d) {
        number = NewLogNumber(GetDlgItem(d.dialog, IDC_LL_LIST));
        ASSERT_TRUE(Enabled(d.dialog, IDC_LL_NEW));
        zrm::driver::OnDialog pick(IDD_UNITLIST, [&](const zrm::driver::OpenedDialog& c) {
            controllers = Lines(GetDlgItem(c.dialog, IDC_UL_LIST));
            zrm::driver::click(c.dialog, IDCANCEL);
        });
        zrm::driver::click(d.dialog, IDC_LL_NEW);
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    RunLogList(kKindZra61, "002:125");
    EXPECT_EQ(number, 3);
    EXPECT_EQ(controllers, (std::vector<std::string>{"002:017   COLD-17            ZRC03001  1.20 ",
                                                      "002:018   COLD-18            ZRC03001  1.20 "}));
}

// The upload alone: from the gateway, then from an intact set-up file when
// the check value is the stored one (no set-up read), then from the gateway
// again when the file's sum is wrong; a gateway without log memory stops it.
TEST_F(HistdefDialogs, UploadFromTheGatewayOrItsSetupFile) {
    Plant();
    // Only the reading here; the check against ZRLOG has its own test.
    struct NoCheck {
        UploadCheck saved = g_UploadConsistencyCheck;
        NoCheck() { g_UploadConsistencyCheck = nullptr; }
        ~NoCheck() { g_UploadConsistencyCheck = saved; }
    } noCheck;
    StartPeer({"logs=4,7:17:s", "logmem=32,20"});
    g_FieldbusWindow = peer_;
    auto upload = [&](UploadContext* u) {
        std::memset(u, 0, sizeof *u);
        Put(u->address, "002:125");
        return DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_PROGRESS), nullptr, HISTDEF030UploadLogSetupProc,
                              reinterpret_cast<LPARAM>(u));
    };
    auto reads = [&] {
        int n = 0;
        for (const PeerLine& t : PeerLog("REQ2")) n += t.code == 2071;
        return n;
    };
    const std::string dump = "SELECT wLogNo, byRecType, iBlockNo, u_StmDat_szLogName, u_StmDat_fStarted, "
                             "u_ParDat_iParType FROM ZRA61LOG ORDER BY wLogNo, byRecType, iBlockNo";
    UploadContext u{};
    ASSERT_EQ(upload(&u), IDOK);
    EXPECT_EQ(reads(), 3);
    EXPECT_EQ(u.totalMemory, 32 * 1024);
    EXPECT_EQ(u.availableMemory, 20 * 1024);
    EXPECT_EQ(u.checkValue, 0x1000u);
    EXPECT_EQ(u.editFlag, 1);
    const auto fromGateway = db().rows(dump);
    ASSERT_EQ(fromGateway.size(), 6u);
    EXPECT_EQ(fromGateway[3][4], "1");  // log 7 started
    ASSERT_EQ(WriteLogSetupFile("002:125", "ZRA61LOG", 2), 0);
    ZRLOGCOL row{};
    Put(row.szZRASysAdr, "002:125");
    row.lCheckTime = 0x1000;
    ASSERT_EQ(DbInsertC("ZRLOGCOL", 0, &row, sizeof row), 0);

    ASSERT_EQ(upload(&u), IDOK);
    EXPECT_EQ(reads(), 4);  // the status only
    EXPECT_EQ(db().rows(dump), fromGateway);
    EXPECT_TRUE(boxes_.empty());

    {
        std::fstream f(zradir_ + "002_125.LOG", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(14 + 19 + 14);
        f.put('X');
    }
    ASSERT_EQ(upload(&u), IDOK);
    EXPECT_EQ(reads(), 4 + 3);
    EXPECT_EQ(boxes_, std::vector<std::string>{"Checksum error. Not a valid log backup file!\nContinue with normal upload."});
    EXPECT_EQ(db().rows(dump), fromGateway);

    PeerOption("logmem=0,0");
    boxes_.clear();
    EXPECT_EQ(upload(&u), 0);
    EXPECT_EQ(boxes_, std::vector<std::string>{"Can not continue. Log-RAM is not installed in this ZRA."});
}

// A set-up record of the file whose data ends inside its last parameter
// (the type byte missing, the record's next byte not of the data): the
// parameter is not taken, and nothing past the data is read as its type.
TEST_F(HistdefDialogs, ASetupRecordCutInsideAParameterKeepsOnlyItsWholeParameters) {
    Plant();
    struct NoCheck {
        UploadCheck saved = g_UploadConsistencyCheck;
        NoCheck() { g_UploadConsistencyCheck = nullptr; }
        ~NoCheck() { g_UploadConsistencyCheck = saved; }
    } noCheck;
    StartPeer({"logs=4", "logmem=32,20"});
    g_FieldbusWindow = peer_;
    auto upload = [&](UploadContext* u) {
        std::memset(u, 0, sizeof *u);
        Put(u->address, "002:125");
        return DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_PROGRESS), nullptr, HISTDEF030UploadLogSetupProc,
                              reinterpret_cast<LPARAM>(u));
    };
    const std::string dump = "SELECT wLogNo, byRecType, iBlockNo, iParNo, u_ParDat_iParType FROM ZRA61LOG "
                             "ORDER BY wLogNo, byRecType, iBlockNo";
    UploadContext u{};
    ASSERT_EQ(upload(&u), IDOK);
    const auto fromGateway = db().rows(dump);
    ASSERT_EQ(fromGateway.size(), 3u);  // the head and two parameters
    ASSERT_EQ(WriteLogSetupFile("002:125", "ZRA61LOG", 2), 0);
    ZRLOGCOL row{};
    Put(row.szZRASysAdr, "002:125");
    row.lCheckTime = 0x1000;
    ASSERT_EQ(DbInsertC("ZRLOGCOL", 0, &row, sizeof row), 0);

    // The set-up record of the file cut one byte before its end, a stray
    // byte where the type of its last parameter would be.
    const std::string path = zradir_ + "002_125.LOG";
    std::vector<uint8_t> all;
    {
        std::ifstream in(path, std::ios::binary);
        all.assign(std::istreambuf_iterator<char>(in), {});
    }
    size_t at = 14;
    while (at + 134 <= all.size() && all[at + 19] != kTgSetup) at += 134;
    ASSERT_LE(at + 134, all.size());
    uint8_t* d = &all[at + 19];
    size_t p = 14;
    while (d[p]) ++p;
    p += 1 + 15;
    ASSERT_EQ(d[p], 2);  // two parameters
    const uint32_t cut = static_cast<uint32_t>(p + 1 + 4 + 3);
    std::memcpy(&all[at + 11], &cut, 4);
    d[cut] = 0x5A;
    uint32_t sum = 0;
    for (char c : std::string("002:125")) sum += static_cast<unsigned char>(c);
    for (size_t i = 14; i < all.size(); ++i) sum += all[i];
    std::memcpy(&all[2], &sum, 4);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(all.data()), static_cast<std::streamsize>(all.size()));
    }
    ASSERT_EQ(upload(&u), IDOK);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    auto expected = fromGateway;
    expected.pop_back();
    EXPECT_EQ(db().rows(dump), expected);
}

// A save context for log n of gateway 002:125 on controller 002:017 with
// the parameters (block type 1, block b, parameter 10 + b) of `blocks`.
LogSaveContext SaveContext(uint16_t n, std::vector<int> blocks, HWND logList) {
    LogSaveContext c{};
    Put(c.address, "002:125");
    Put(c.idCode, "GATEWAY-2");
    c.logNo = n;
    Put(c.name, "Freezer");
    Put(c.controller, "002:017");
    c.kind = kKindZra61;
    c.logList = logList;
    Put(c.controllerIdCode, "COLD-17");
    std::memcpy(c.controllerId, "ZRC03001" "1.20 ", 13);
    Put(c.descriptionId, "ZRC03001.12");
    c.controllerUnitType = 32;
    c.interval = 600;
    c.diskPeriod = 24 * 60;
    c.gatewayPeriod = 12 * 60;
    for (int b : blocks) {
        int16_t* p = c.params[c.paramCount++];
        p[0] = 1, p[1] = static_cast<int16_t>(b), p[2] = static_cast<int16_t>(10 + b), p[3] = 250;
    }
    return c;
}

// A new gateway log of 13 parameters saved: defined in the gateway, then its
// head and parameters in the scratch table and in ZRLOG with the texts of
// the description; then changed: collected first, deleted and defined again
// in the gateway, a removed parameter with samples kept (lDelTime 0) and
// one without samples gone from ZRLOG and the split table.
TEST_F(HistdefDialogs, SaveANewAndAChangedGatewayLog) {
    Plant();
    for (int b = 1; b <= 14; ++b) Description("ZRC03001.12", b, 10 + b, ("Temp " + std::to_string(b)).c_str());
    StartPeer({});
    zrtest::LogCollectorStandIn collector;
    g_FieldbusWindow = peer_;
    g_CollectorWindow = collector.window();
    std::vector<int> thirteen;
    for (int b = 1; b <= 13; ++b) thirteen.push_back(b);
    LogSaveContext c{};
    INT_PTR rc = 0;
    std::vector<std::string> lines;
    zrm::driver::OnDialog logList(IDD_LOGLIST, [&](const zrm::driver::OpenedDialog& d) {
        c = SaveContext(5, thirteen, d.dialog);
        rc = DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_SAVE), d.dialog, HISTDEF021SaveLogSetupProc,
                            reinterpret_cast<LPARAM>(&c));
        lines = Lines(GetDlgItem(d.dialog, IDC_LL_LIST));
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    RunLogList(kKindZra61, "002:125");
    ASSERT_EQ(rc, 1);
    EXPECT_EQ(c.keep, 1);
    for (const std::string& b : boxes_) ADD_FAILURE() << b;
    // The gateway holds the log: the set-up telegram and its new check value.
    auto telegrams = PeerLog("REQ2");
    ASSERT_EQ(telegrams.size(), 1u);
    EXPECT_EQ(telegrams[0].bytes[19], 0x9F);
    EXPECT_EQ(telegrams[0].bytes[19 + 5], 5);
    EXPECT_EQ(telegrams[0].bytes[19 + 37], 13);  // after "Freezer", code and version with their NULs
    ASSERT_EQ(PeerLog("LOGS").size(), 1u);
    EXPECT_EQ(c.checkValue, PeerLog("LOGS")[0].low);
    EXPECT_TRUE(collector.requests().empty());  // a new log has nothing to collect
    // The tables.
    ZRLOGDEF h{};
    ASSERT_EQ(Head("ZRA61LOG", "002:125", 2, 5, &h), 0);
    EXPECT_STREQ(h.u_StmDat.szLogName, "Freezer          005");
    EXPECT_EQ(h.u_StmDat.wLogInterval, 600);
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM ZRA61LOG WHERE wLogNo = 5 AND byRecType = 1")[0][0], "13");
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM ZRLOG WHERE wLogNo = 5 AND byRecType = 1")[0][0], "13");
    EXPECT_EQ(db().rows("SELECT u_LogStmDat_szLogName, u_LogStmDat_szZRCIdCode FROM ZRLOG WHERE wLogNo = 5 AND "
                        "byRecType = 0")[0],
              (std::vector<std::string>{"Freezer          005", "COLD-17"}));
    EXPECT_EQ(db().rows("SELECT u_ParStmDat_szParText, lDelTime FROM ZRLOG WHERE wLogNo = 5 AND iBlockNo = 13")[0],
              (std::vector<std::string>{"Temp 13", std::to_string(24 * 60 * 60)}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 29), "002:017  Freezer          005");

    // Samples of parameter 1 in the split table; parameters 1 and 2 removed, 14 added.
    ZRLOG sample{};
    Put(sample.szZRASysAdr, "002:125");
    sample.byRecType = 1;
    sample.wLogNo = 5;
    sample.byLogType = 2;
    Put(sample.szZRCSysAdr, "002:017");
    sample.iBlockType = 1, sample.iBlockNo = 1, sample.iParNo = 11;
    sample.lStartTime = 1700000000;
    ASSERT_EQ(DbInsertC("ZRLOG", 0, &sample, sizeof sample), 0);
    std::vector<int> changed;
    for (int b = 3; b <= 14; ++b) changed.push_back(b);
    c = SaveContext(5, changed, nullptr);
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_SAVE), nullptr, HISTDEF021SaveLogSetupProc,
                             reinterpret_cast<LPARAM>(&c)),
              1);
    for (const std::string& b : boxes_) ADD_FAILURE() << b;
    ASSERT_EQ(collector.requests().size(), 1u);
    EXPECT_EQ(collector.requests()[0], std::string("\x02\x05\x00", 3));
    telegrams = PeerLog("REQ2");
    ASSERT_EQ(telegrams.size(), 3u);
    EXPECT_EQ(telegrams[1].bytes[19], 0xBF);
    EXPECT_EQ(telegrams[2].bytes[19], 0x9F);
    EXPECT_EQ(c.checkValue, PeerLog("LOGS").back().low);
    EXPECT_EQ(db().rows("SELECT iBlockNo FROM ZRA61LOG WHERE wLogNo = 5 AND byRecType = 1 ORDER BY iBlockNo")[0][0],
              "3");
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM ZRA61LOG WHERE wLogNo = 5 AND byRecType = 1")[0][0], "12");
    // Parameter 1 keeps its rows with lDelTime 0; parameter 2 is gone from both tables.
    EXPECT_EQ(db().rows("SELECT lDelTime FROM ZRLOG WHERE wLogNo = 5 AND iBlockNo = 1 AND byRecType = 1")[0][0], "0");
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM ZRLOG_002 WHERE wLogNo = 5 AND iBlockNo = 1")[0][0], "2");
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM ZRLOG WHERE wLogNo = 5 AND iBlockNo = 2")[0][0], "0");
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM ZRLOG_002 WHERE wLogNo = 5 AND iBlockNo = 2")[0][0], "0");
    EXPECT_EQ(db().rows("SELECT u_ParStmDat_szParText FROM ZRLOG WHERE wLogNo = 5 AND iBlockNo = 14")[0][0],
              "Temp 14");
}

// Changing an existing gateway log needs the collector: without it nothing
// changes; a collection not completed and "No" changes nothing either.
TEST_F(HistdefDialogs, SaveOfAnExistingLogWaitsForTheCollector) {
    Plant();
    Description("ZRC03001.12", 1, 11, "Temp 1");
    Log("ZRA61LOG", "002:125", 2, 5, "002:017", false, 1);
    StartPeer({"logs=5"});
    g_FieldbusWindow = peer_;
    g_CollectorWindow = nullptr;
    LogSaveContext c = SaveContext(5, {1}, nullptr);
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_SAVE), nullptr, HISTDEF021SaveLogSetupProc,
                             reinterpret_cast<LPARAM>(&c)),
              0);
    EXPECT_EQ(boxes_, std::vector<std::string>{"No connection to Log Collect driver"});

    zrtest::LogCollectorStandIn failing(zrtest::LogCollectorStandIn::Mode::Fail);
    g_CollectorWindow = failing.window();
    boxes_.clear();
    zrm::ScopedMessageBoxHandler no([&](const zrm::MessageBoxRequest& r) {
        boxes_.push_back(r.text);
        return IDNO;
    });
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_SAVE), nullptr, HISTDEF021SaveLogSetupProc,
                             reinterpret_cast<LPARAM>(&c)),
              0);
    EXPECT_EQ(boxes_, std::vector<std::string>{"Collection of logdata before saving log is not completed.\n\n"
                                               "Do you want to continue anyway ?"});
    EXPECT_TRUE(PeerLog("REQ2").empty());  // the gateway was not touched
    ZRLOGDEF h{};
    ASSERT_EQ(Head("ZRA61LOG", "002:125", 2, 5, &h), 0);
    EXPECT_STRNE(h.u_StmDat.szLogName, "Freezer          005");
}

// A PC log with 50 000 samples deleted with its definition and ZRLOG rows;
// the samples of another log stay.
TEST_F(HistdefDialogs, DeletingALogWithFiftyThousandSamples) {
    Plant();
    Log("ZRLOGDEF", "255:255", 0, 7, "002:017", false, 1, 60);
    Log("ZRLOGDEF", "255:255", 0, 8, "002:017", false, 1, 60);
    for (uint16_t n : {7, 8}) {
        ZRLOG z{};
        Put(z.szZRASysAdr, "255:255");
        z.wLogNo = n;
        Put(z.szZRCSysAdr, "002:017");
        ASSERT_EQ(DbInsertC("ZRLOG", 0, &z, sizeof z), 0);  // the head
        z.byRecType = 1;
        z.iBlockType = 1, z.iBlockNo = 1, z.iParNo = 11;
        ASSERT_EQ(DbInsertC("ZRLOG", 0, &z, sizeof z), 0);
        z.lStartTime = 1600000000;
        ASSERT_EQ(DbInsertC("ZRLOG", 0, &z, sizeof z), 0);  // one sample
    }
    ASSERT_TRUE(db().exec("INSERT INTO ZRLOG_255 (byRecType, szZRASysAdr, wLogNo, szZRCSysAdr, iBlockType, iBlockNo, "
                          "iParNo, byLogType, lStartTime, lDelTime) SELECT 1, '255:255', 7, '002:017', 1, 1, 11, 0, "
                          "1700000000 + seq, 0 FROM seq_1_to_50000"))
        << db().error();
    ASSERT_EQ(db().rows("SELECT COUNT(*) FROM ZRLOG_255 WHERE wLogNo = 7")[0][0], "50003");
    std::vector<std::string> before, after;
    g_traces.clear();
    zrm::driver::OnDialog confirm(IDD_DELETE, [](const zrm::driver::OpenedDialog& d) {
        zrm::driver::click(d.dialog, IDOK);
        TraceProgressBar(GetDlgItem(Pgrs000Window(), 200));
    });
    zrm::driver::OnDialog logList(IDD_LOGLIST, [&](const zrm::driver::OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_LL_LIST);
        before = Lines(list);
        SelectOnly(list, {7});
        EXPECT_TRUE(zrm::driver::click(d.dialog, IDC_LL_DELETE));
        after = Lines(list);
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    RunLogList(kKindPc, "255:124");
    for (const std::string& b : boxes_) ADD_FAILURE() << b;
    EXPECT_EQ(before.size(), 2u);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0], before[1]);
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM ZRLOG_255 WHERE wLogNo = 7")[0][0], "0");
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM ZRLOG WHERE wLogNo = 7")[0][0], "0");
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM ZRLOGDEF WHERE wLogNo = 7")[0][0], "0");
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM ZRLOG_255 WHERE wLogNo = 8")[0][0], "3");
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM ZRLOGDEF WHERE wLogNo = 8")[0][0], "2");
    // The bar counted the log's ZRLOG rows.
    ASSERT_EQ(g_traces.size(), 1u);
    ASSERT_FALSE(g_traces[0].paints.empty());
    EXPECT_EQ(g_traces[0].paints.back(), std::make_pair(2, 2));  // head and parameter
}

// A gateway known only from its log data: choosing it offers to delete all
// of its data, which removes its line, its rows and its collection row.
TEST_F(HistdefDialogs, DeletingAllDataOfAGatewayKnownOnlyFromIt) {
    Plant();
    for (const char* gw : {"002:126", "002:125"}) {
        ZRLOG z{};
        Put(z.szZRASysAdr, gw);
        z.wLogNo = 4;
        Put(z.szZRCSysAdr, "002:017");
        Put(z.u_LogStmDat.szZRAIdCode, "OLD-GATE");
        ASSERT_EQ(DbInsertC("ZRLOG", 0, &z, sizeof z), 0);
        z.byRecType = 1;
        if (std::strcmp(gw, "002:126") == 0) {
            ASSERT_EQ(DbInsertC("ZRLOG", 0, &z, sizeof z), 0);  // a parameter
        }
        z.lStartTime = 1600000000;
        ASSERT_EQ(DbInsertC("ZRLOG", 0, &z, sizeof z), 0);
    }
    ZRLOGCOL col{};
    Put(col.szZRASysAdr, "002:126");
    ASSERT_EQ(DbInsertC("ZRLOGCOL", 0, &col, sizeof col), 0);
    StartPeer({"endreply=1"});
    zrtest::LogCollectorStandIn collector;
    std::vector<std::string> after;
    bool confirmed = false;
    g_traces.clear();
    zrm::driver::OnDialog confirm(IDD_DELETEALL, [&](const zrm::driver::OpenedDialog& d) {
        char caption[64] = {};
        GetWindowText(d.dialog, caption, sizeof caption);
        EXPECT_STREQ(caption, "Delete LOGDATA to net: 002:126");
        confirmed = true;
        // The deletion shares the progress dialog opened here, so its bar can be watched.
        TraceProgressBar(GetDlgItem(Pgrs000Open(d.dialog, nullptr), 200));
        zrm::driver::click(d.dialog, IDOK);
        Pgrs000Close();
    });
    zrm::driver::OnDialog gateways(IDD_UNITLIST, [&](const zrm::driver::OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_UL_LIST);
        zrtest::PumpUntil([&] { return SendMessage(list, LB_GETCOUNT, 0, 0) > 0; }, 5000);
        zrm::driver::choose(list, 1);  // "002:126 ... UNKNOWN"
        zrm::driver::click(d.dialog, IDOK);
        zrtest::PumpUntil([&] { return confirmed; }, 5000);
        zrm::driver::pump();
        after = Lines(list);
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_UNITLIST), nullptr, HISTDEF013CmdZRALstProc, 0);
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(after, std::vector<std::string>{"002:125   GATEWAY-2          ZRA61000  1.00 "});
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM ZRLOG WHERE szZRASysAdr = '002:126'")[0][0], "0");
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM ZRLOG_002 WHERE szZRASysAdr = '002:126'")[0][0], "0");
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM ZRLOG_002 WHERE szZRASysAdr = '002:125'")[0][0], "2");
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM ZRLOGCOL WHERE szZRASysAdr = '002:126'")[0][0], "0");
    // The bar counted the gateway's two ZRLOG rows.
    ASSERT_EQ(g_traces.size(), 1u);
    ASSERT_FALSE(g_traces[0].paints.empty());
    EXPECT_EQ(g_traces[0].paints.back(), std::make_pair(2, 2));
}

// A new gateway log defined from the controller list: thirteen parameters
// added from the description, each taking its memory from the gateway's
// account (a food-safety log every 30 minutes over 30 hours: 244 bytes of
// float samples). With 3000 bytes left the thirteenth does not fit and OK
// stays disabled; with 4000 the log is saved to the gateway and the tables.
TEST_F(HistdefDialogs, DefineANewGatewayLogWithinTheGatewaysMemory) {
    Plant();
    for (int b = 1; b <= 14; ++b) Description("ZRC03001.12", b, 10 + b, ("Temp " + std::to_string(b)).c_str());
    StartPeer({"password=GATE01"});
    zrtest::LogCollectorStandIn collector;
    g_FieldbusWindow = peer_;
    g_CollectorWindow = collector.window();
    // The network's area password, asked before a gateway log is saved.
    int prompts = 0;
    zrm::driver::OnDialog password(1110, [&](const zrm::driver::OpenedDialog& d) {
        zrtest::PumpUntil([&] { return IsWindowVisible(GetDlgItem(d.dialog, 100)) || !IsWindow(d.dialog); }, 5000);
        if (!IsWindow(d.dialog)) return;
        ++prompts;
        zrm::driver::set_field(d.dialog, 100, "GATE01");
        zrm::driver::click(d.dialog, IDOK);
    });
    for (const int32_t available : {3000, 4000}) {
        SCOPED_TRACE(available);
        int32_t left = 0;
        bool okEnabled = false;
        size_t params = 0;
        std::vector<std::string> listAfter;
        // The used-space bar: range and position in KB of the gateway's 64 KB, red while overdrawn.
        auto barShows = [](HWND dialog, int32_t used, COLORREF colour) {
            EXPECT_EQ(Pgrs000BarWindow(), GetDlgItem(dialog, IDC_ED_BAR));
            EXPECT_EQ(Pgrs000GetRange(), 64);
            EXPECT_EQ(Pgrs000GetPos(), used / 1024);
            HWND bar = GetDlgItem(dialog, IDC_ED_BAR);
            RECT r;
            GetClientRect(bar, &r);
            zrm::driver::paint(dialog);
            HDC dc = GetDC(bar);
            EXPECT_EQ(GetPixel(dc, 3, r.bottom / 2), colour);
            ReleaseDC(bar, dc);
        };
        zrm::driver::OnDialog edit(IDD_EDITLOG, [&](const zrm::driver::OpenedDialog& d) {
            EXPECT_EQ(IsDlgButtonChecked(d.dialog, IDC_ED_FOOD), BST_CHECKED);  // fewer than 120 food-safety logs
            barShows(d.dialog, 64 * 1024 - available, RGB(0, 0, 255));
            HWND list = GetDlgItem(d.dialog, IDC_ED_PARAMS);
            for (int i = 1; i <= 13; ++i) zrm::driver::double_click(list, i);
            zrm::driver::double_click(list, 14);  // a 14th is refused
            params = static_cast<size_t>(SendDlgItemMessage(d.dialog, IDC_ED_LOGPARAMS, LB_GETCOUNT, 0, 0));
            left = EditLogAvailableMemory();
            barShows(d.dialog, 64 * 1024 - left, left < 0 ? RGB(255, 0, 0) : RGB(0, 0, 255));
            okEnabled = IsWindowEnabled(GetDlgItem(d.dialog, IDOK)) != FALSE;
            if (okEnabled) {
                zrm::driver::click(d.dialog, IDOK);
            } else {
                zrm::ScopedMessageBoxHandler no([](const zrm::MessageBoxRequest&) { return IDNO; });
                zrm::driver::click(d.dialog, IDCANCEL);
            }
        });
        // The network's only controller is chosen at once; then the list is closed.
        zrm::driver::OnDialog pick(IDD_UNITLIST, [&](const zrm::driver::OpenedDialog& c) {
            zrtest::PumpUntil([&] { return edit.count() > 0; }, 5000);
            zrm::driver::click(c.dialog, IDCANCEL);
        });
        zrm::driver::OnDialog logList(IDD_LOGLIST, [&](const zrm::driver::OpenedDialog& d) {
            zrm::driver::click(d.dialog, IDC_LL_NEW);
            listAfter = Lines(GetDlgItem(d.dialog, IDC_LL_LIST));
            zrm::driver::click(d.dialog, IDCANCEL);
        });
        boxes_.clear();
        RunLogList(kKindZra61, "002:125", 1, available);
        EXPECT_EQ(params, 13u);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0], "Maximum number of ZRC parameters to add is 13.");
        EXPECT_EQ(left, available - 13 * 244);
        EXPECT_EQ(okEnabled, available == 4000);
        const std::string defined = db().rows("SELECT COUNT(*) FROM ZRA61LOG WHERE wLogNo = 1")[0][0];
        if (available == 3000) {
            EXPECT_EQ(defined, "0");
            EXPECT_TRUE(LogTelegrams().empty());
            EXPECT_TRUE(listAfter.empty());
        } else {
            EXPECT_EQ(defined, "14");
            ASSERT_EQ(LogTelegrams().size(), 1u);
            EXPECT_EQ(LogTelegrams()[0].bytes[19 + 7], 3);  // food safety
            ASSERT_EQ(listAfter.size(), 1u);
            EXPECT_NE(listAfter[0].find("COLD-17"), std::string::npos);  // named after the controller
            EXPECT_NE(listAfter[0].find("Food Safety"), std::string::npos);
            ZRLOGDEF h{};
            ASSERT_EQ(Head("ZRA61LOG", "002:125", 2, 1, &h), 0);
            EXPECT_EQ(h.u_StmDat.wLogInterval, 30);
            EXPECT_EQ(+h.u_StmDat.lZRALogPeriod, 30 * 60);
            EXPECT_EQ(+h.u_StmDat.lDiskPeriod, 30 * 1440);
            EXPECT_EQ(prompts, 1);
        }
    }
}

// The number fields of a log definition: a character that is not a digit
// refused as it is typed, and a field left with Tab checked on its way
// through the hidden control before the focus reaches Food Safety.
TEST_F(HistdefDialogs, NumberFieldsCheckedAsTypedAndWhenTabbedOut) {
    Plant();
    LogEditContext c{};
    Put(c.address, "002:125");
    Put(c.idCode, "GATEWAY-2");
    c.logNo = 1;
    Put(c.controller, "002:017");
    c.kind = kKindZra61;
    c.keep = 1;
    c.totalMemory = 64 * 1024;
    c.availableMemory = 32 * 1024;
    bool ran = false;
    zrm::driver::OnDialog edit(IDD_EDITLOG, [&](const zrm::driver::OpenedDialog& d) {
        ran = true;
        auto text = [&](int id) {
            char b[16] = {};
            GetDlgItemText(d.dialog, id, b, sizeof b);
            return std::string(b);
        };
        HWND period = GetDlgItem(d.dialog, IDC_ED_GWPERIOD), food = GetDlgItem(d.dialog, IDC_ED_FOOD);
        boxes_.clear();
        zrm::driver::set_field(d.dialog, IDC_ED_INTERVAL, "45x");
        EXPECT_EQ(text(IDC_ED_INTERVAL), "45");
        EXPECT_EQ(boxes_, std::vector<std::string>{"Illegal input"});

        zrm::driver::focus(period);  // the interval left: the fields are range-checked, all in range
        zrm::driver::pump();
        EXPECT_EQ(boxes_.size(), 1u);
        boxes_.clear();
        zrm::driver::set_field(d.dialog, IDC_ED_GWPERIOD, "2");  // food safety: 8 to 960 hours
        zrm::driver::key(VK_TAB);
        zrm::driver::pump();
        EXPECT_EQ(boxes_, std::vector<std::string>{"Input must be in the range 8 - 960"});
        EXPECT_EQ(GetFocus(), period);  // back in the field
        zrm::driver::set_field(d.dialog, IDC_ED_GWPERIOD, "30");
        zrm::driver::key(VK_TAB);
        zrm::driver::pump();
        EXPECT_EQ(GetFocus(), food);
        zrm::driver::key(VK_TAB, true);  // and back past it with Shift+Tab
        zrm::driver::pump();
        EXPECT_EQ(GetFocus(), period);
        EXPECT_EQ(boxes_.size(), 1u);
        zrm::ScopedMessageBoxHandler no([](const zrm::MessageBoxRequest&) { return IDNO; });
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_EDITLOG), nullptr, HISTDEF020CmdEditLogProc,
                             reinterpret_cast<LPARAM>(&c)),
              0);
    EXPECT_TRUE(ran);
}

// An upload of a gateway whose logs differ from the PC's: each conflict
// flagged; No leaves them (browse only), Yes updates ZRM, after which a new
// upload finds nothing to reconcile.
TEST_F(HistdefDialogs, UploadConsistencyFlagsAndUpdateZrm) {
    Plant();
    Unit("002:018", "COLD-18", 32, "ZRC03001" "1.20 ", "ZRC03001.12");
    for (int b = 1; b <= 3; ++b) Description("ZRC03001.12", b, 10 + b, ("Temp " + std::to_string(b)).c_str());
    // The gateway: logs 1 to 6 with two parameters (blocks 1 and 2), log 6 food safety.
    StartPeer({"logs=1,2,3,4,5,6:17:f"});
    g_FieldbusWindow = peer_;
    // The PC's rows: log 1 named otherwise (0x01), log 2 without its second parameter (0x02),
    // log 3 with another disk period (0x04), log 4 missing (0x08), log 5 on controller 002:018
    // (0x10), log 6 kept as a service log (0x20).
    auto pcLog = [&](uint16_t n, const char* name, const char* controller, uint8_t type, int params, int32_t delTime) {
        ZRLOG z{};
        Put(z.szZRASysAdr, "002:125");
        z.wLogNo = n;
        z.byLogType = type;
        Put(z.szZRCSysAdr, controller);
        std::snprintf(z.u_LogStmDat.szLogName, sizeof z.u_LogStmDat.szLogName, "%-16.16s %03u", name, n);
        ASSERT_EQ(DbInsertC("ZRLOG", 0, &z, sizeof z), 0);
        for (int b = 1; b <= params; ++b) {
            ZRLOG p{};
            Put(p.szZRASysAdr, "002:125");
            p.byRecType = 1;
            p.wLogNo = n;
            p.byLogType = type;
            Put(p.szZRCSysAdr, controller);
            p.iBlockType = 1, p.iBlockNo = static_cast<int16_t>(b), p.iParNo = static_cast<int16_t>(10 + b);
            p.lDelTime = delTime;
            p.u_ParStmDat.byParType = 250;
            Put(p.u_ParStmDat.szParText, ("Temp " + std::to_string(b)).c_str());
            ASSERT_EQ(DbInsertC("ZRLOG", 0, &p, sizeof p), 0);
        }
    };
    const int32_t disk = 48 * 60 * 60;  // the stand-in's disk period in seconds
    pcLog(1, "Old name", "002:017", 2, 2, disk);
    pcLog(2, "Log 2", "002:017", 2, 1, disk);
    pcLog(3, "Log 3", "002:017", 2, 2, 7 * 3600);
    pcLog(5, "Log 5", "002:018", 2, 2, disk);
    pcLog(6, "Log 6", "002:017", 2, 2, disk);
    auto upload = [&](UploadContext* u) {
        std::memset(u, 0, sizeof *u);
        Put(u->address, "002:125");
        return DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_PROGRESS), nullptr, HISTDEF030UploadLogSetupProc,
                              reinterpret_cast<LPARAM>(u));
    };
    UploadContext u{};
    {
        zrm::ScopedMessageBoxHandler no([&](const zrm::MessageBoxRequest& r) {
            boxes_.push_back(r.text);
            return IDNO;
        });
        EXPECT_EQ(upload(&u), IDOK);
    }
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("Used space: 25 %, \nUpdating ZRM can result in loss of historical LOGDATA !"),
              std::string::npos)
        << boxes_[0];
    EXPECT_EQ(u.editFlag, 0);  // browse only
    // Logs 5 and 6 are replaced as a whole: "missing on the PC" is not added to them.
    const uint8_t expected[7] = {0, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20};
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(g_LogInconsistency[n], expected[n]) << n;

    boxes_.clear();
    {
        zrm::ScopedMessageBoxHandler yes([&](const zrm::MessageBoxRequest& r) {
            boxes_.push_back(r.text);
            return IDYES;
        });
        EXPECT_EQ(upload(&u), IDOK);
    }
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(u.editFlag, 1);
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(g_LogInconsistency[n], 0) << n;
    EXPECT_EQ(db().rows("SELECT u_LogStmDat_szLogName FROM ZRLOG WHERE wLogNo = 1 AND byRecType = 0")[0][0],
              "Log 1            001");
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM ZRLOG WHERE wLogNo = 5 AND szZRCSysAdr = '002:018'")[0][0], "0");
    EXPECT_EQ(db().rows("SELECT byLogType FROM ZRLOG WHERE wLogNo = 6 AND byRecType = 0")[0][0], "3");
    // The heads written from the gateway's definitions carry the gateway's and the controller's id codes.
    const std::vector<std::vector<std::string>> codes = {
        {"1", "GATEWAY-2", "COLD-17"}, {"4", "GATEWAY-2", "COLD-17"}, {"6", "GATEWAY-2", "COLD-17"}};
    EXPECT_EQ(db().rows("SELECT wLogNo, u_LogStmDat_szZRAIdCode, u_LogStmDat_szZRCIdCode FROM ZRLOG "
                        "WHERE byRecType = 0 AND wLogNo IN (1, 4, 6) ORDER BY wLogNo"),
              codes);
    EXPECT_EQ(db().rows("SELECT DISTINCT u_StmDat_szZRAIdCode FROM ZRA61LOG WHERE byRecType = 0"),
              (std::vector<std::vector<std::string>>{{"GATEWAY-2"}}));

    boxes_.clear();
    EXPECT_EQ(upload(&u), IDOK);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();  // equal now
    EXPECT_EQ(u.editFlag, 1);
}

// The definitions of the selected logs printed on the report printer: the
// page header, values, flags, the upload's conflict lines, a log whose
// controller is gone, and the parameters with their texts.
TEST_F(HistdefDialogs, PrintingLogDefinitions) {
    const std::string root = session().root();
    ASSERT_EQ(system(("mkdir -p " + root + "/bin").c_str()), 0);
    std::ofstream(root + "/bin/lpstat") << "#!/bin/sh\nexit 1\n";
    ASSERT_EQ(system(("chmod 700 " + root + "/bin/lpstat").c_str()), 0);
    const std::string oldPath = getenv("PATH");
    setenv("PATH", (root + "/bin:" + oldPath).c_str(), 1);
    setenv("ZRM_SPOOL_DIR", (root + "/spool").c_str(), 1);
    const char* config = getenv("ZRM_CONFIG_DIR");
    ASSERT_NE(config, nullptr);
    std::ofstream(std::string(config) + "/WIN.INI") << "[windows]\r\ndevice=Office Laser,winspool,LPT1:\r\n"
                                                       "[Devices]\r\nOffice Laser=winspool,LPT1:\r\n";
    Plant();
    for (int b = 1; b <= 2; ++b) Description("ZRC03001.12", b, 10 + b, ("Temp " + std::to_string(b)).c_str());
    Log("ZRA61LOG", "002:125", 2, 1, "002:017", true, 2, 300);
    Log("ZRA61LOG", "002:125", 2, 2, "002:077", false, 1, 300);  // controller gone
    g_LogInconsistency[1] = 0x20;
    zrm::driver::OnDialog logList(IDD_LOGLIST, [&](const zrm::driver::OpenedDialog& d) {
        SelectOnly(GetDlgItem(d.dialog, IDC_LL_LIST), {1, 2});
        zrm::driver::click(d.dialog, IDC_LL_PRINT);
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    RunLogList(kKindZra61, "002:125");
    g_LogInconsistency[1] = 0;
    setenv("PATH", oldPath.c_str(), 1);
    unsetenv("ZRM_SPOOL_DIR");
    const auto jobs = zrm::print::jobs();
    ASSERT_FALSE(jobs.empty());
    const auto& job = jobs.back();
    EXPECT_EQ(job.document, "Log Definition");
    ASSERT_EQ(job.pages.size(), 1u);
    const std::vector<std::string>& l = job.pages[0];
    ASSERT_GE(l.size(), 16u);
    EXPECT_EQ(l[0], "Log definitions - 002:125  ");
    EXPECT_EQ(l[1].rfind("Printed by      ????????????????????", 0), 0u) << l[1];
    EXPECT_EQ(l[1].substr(l[1].size() - 6), "Page 1");
    EXPECT_EQ(l[3], "ZRC      Logname                 Interval     Disk Period  ZRA Period");
    EXPECT_EQ(l[4], "002:017  Room 1           001      5 Min.       48 hours      24 hours ");
    // The upload's conflict puts the log in error: the flag, the conflict and a blank line.
    EXPECT_EQ(l[6], "     On  Error         ");
    EXPECT_EQ(l[8], "*** Log type (Food Safety/Service) is different. ***");
    EXPECT_EQ(l[9], " ");
    EXPECT_EQ(l[10], "     002:017 COLD-17            Temp 1");
    EXPECT_EQ(l[11], "     002:017 COLD-17            Temp 2");
    EXPECT_EQ(l[12], " ");
    EXPECT_EQ(l[13], " ");
    EXPECT_EQ(l[15], "002:077  Room 2           002      5 Min.       48 hours      24 hours ");
    EXPECT_EQ(l.back(), "*** The actual ZRC does not exist in the uploaded configuration. ***");
}

// A gateway log copied to the other controllers of its type on its network,
// each named after its id code and its new number; refused first when the
// gateway's memory cannot take both copies.
TEST_F(HistdefDialogs, CopyALogToControllersOfTheSameType) {
    Plant();
    Unit("002:018", "COLD-18", 32, "ZRC03001" "1.20 ", "ZRC03001.12");
    Unit("002:019", "COLD-19", 31, "ZRC03001" "1.20 ", "ZRC03001.12");
    Unit("002:020", "OTHER-20", 32, "ZRC04001" "1.00 ", "ZRC04001.10");  // another type
    Unit("003:018", "FAR-18", 32, "ZRC03001" "1.20 ", "ZRC03001.12");    // another network
    for (int b = 1; b <= 2; ++b) Description("ZRC03001.12", b, 10 + b, ("Temp " + std::to_string(b)).c_str());
    Log("ZRA61LOG", "002:125", 2, 1, "002:017", true, 2, 300);
    StartPeer({"logs=1", "password=GATE01"});
    g_FieldbusWindow = peer_;
    zrm::driver::OnDialog password(1110, [&](const zrm::driver::OpenedDialog& d) {
        zrtest::PumpUntil([&] { return IsWindowVisible(GetDlgItem(d.dialog, 100)) || !IsWindow(d.dialog); }, 5000);
        if (!IsWindow(d.dialog)) return;
        zrm::driver::set_field(d.dialog, 100, "GATE01");
        zrm::driver::click(d.dialog, IDOK);
    });
    // One log uses 2 x 1156 bytes (floats every 5 minutes over 24 hours).
    for (const int32_t available : {4000, 10000}) {
        SCOPED_TRACE(available);
        boxes_.clear();
        std::vector<std::string> destinations, lines;
        zrm::driver::OnDialog copy(IDD_COPY, [&](const zrm::driver::OpenedDialog& d) {
            HWND list = GetDlgItem(d.dialog, IDC_CP_DESTINATIONS);
            destinations = Lines(list);
            SendMessage(list, LB_SETSEL, TRUE, -1);
            SendMessage(d.dialog, WM_COMMAND, MAKEWPARAM(IDC_CP_DESTINATIONS, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
            zrm::driver::click(d.dialog, IDOK);
            // Done when every destination is copied and the dialog is usable again.
            zrtest::PumpUntil([&] {
                return !boxes_.empty() || (SendMessage(list, LB_GETSELCOUNT, 0, 0) == 0 && IsWindowEnabled(d.dialog));
            }, 5000);
            zrm::driver::click(d.dialog, IDCANCEL);
        });
        zrm::driver::OnDialog logList(IDD_LOGLIST, [&](const zrm::driver::OpenedDialog& d) {
            SelectOnly(GetDlgItem(d.dialog, IDC_LL_LIST), {1});
            EXPECT_TRUE(zrm::driver::click(d.dialog, IDC_LL_COPY));
            lines = Lines(GetDlgItem(d.dialog, IDC_LL_LIST));
            zrm::driver::click(d.dialog, IDCANCEL);
        });
        RunLogList(kKindZra61, "002:125", 1, available);
        EXPECT_EQ(destinations, (std::vector<std::string>{"002:018   COLD-18         ", "002:019   COLD-19         "}));
        if (available == 4000) {
            EXPECT_EQ(boxes_, std::vector<std::string>{"Copy not possible due to available RAM in ZRA.\n"
                                                       "Available RAM in bytes: 4000.\n"
                                                       "Required RAM with the current selection: 4624."});
            EXPECT_EQ(lines.size(), 1u);
            EXPECT_TRUE(LogTelegrams().empty());
            continue;
        }
        for (const std::string& b : boxes_) ADD_FAILURE() << b;
        const auto telegrams = LogTelegrams();
        ASSERT_EQ(telegrams.size(), 2u);
        EXPECT_EQ(telegrams[0].bytes[19 + 5], 2);
        EXPECT_EQ(telegrams[0].bytes[19 + 6], 18);
        EXPECT_EQ(telegrams[1].bytes[19 + 5], 3);
        EXPECT_EQ(telegrams[1].bytes[19 + 6], 19);
        ASSERT_EQ(lines.size(), 3u);
        ZRLOGDEF h{};
        ASSERT_EQ(Head("ZRA61LOG", "002:125", 2, 2, &h), 0);
        EXPECT_STREQ(h.u_StmDat.szLogName, "COLD-18          002");
        EXPECT_STREQ(h.u_StmDat.szZRCSysAdr, "002:018");
        EXPECT_EQ(h.u_StmDat.fStarted, 0);
        EXPECT_EQ(db().rows("SELECT COUNT(*) FROM ZRA61LOG WHERE wLogNo = 3")[0][0], "3");
        EXPECT_EQ(db().rows("SELECT u_ParStmDat_szParText FROM ZRLOG WHERE wLogNo = 3 AND iBlockNo = 2 AND "
                            "szZRCSysAdr = '002:019'")[0][0],
                  "Temp 2");
    }
}

}  // namespace
