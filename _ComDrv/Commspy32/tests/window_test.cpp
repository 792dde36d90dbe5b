// The trace window's channels, jobs, statistics and options, with its
// windows in the test process and the records sent as the drivers send them.
#include <cstring>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CommspyTest.h"
#include "ZR32.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/msgbox.h"
#include "zrtest/session_fixture.h"

namespace {

using namespace commspy;
using commspy_test::Lines;

class TraceWindow : public zrtest::SessionTest {
protected:
    void Start(const char* options = "0", const char* jobs = "250", const char* position = "10,10,400,300") {
        const char* ini = MlnkIni();
        WritePrivateProfileString("Advanced", "ComWinOption", options, ini);
        WritePrivateProfileString("Advanced", "ComWinJob", jobs, ini);
        WritePrivateProfileString("Advanced", "ComWinPos", position, ini);
        main_ = CreateMainWindow(nullptr);
        ASSERT_NE(main_, nullptr);
        dialog_ = TraceDialog();
        ASSERT_NE(dialog_, nullptr);
    }
    void TearDown() override {
        if (main_ && IsWindow(main_)) DestroyWindow(main_);
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        SessionTest::TearDown();
    }
    // One record as a driver sends it.
    BOOL Send(ULONG_PTR code, uint8_t byte, const std::string& text = "", int64_t start = 0, int64_t connect = 0,
              int startSet = 0, size_t size = sizeof(CommTraceRecord)) {
        CommTraceRecord r{};
        r.byChannel = byte;
        r.tCallStart = start;
        r.tConnect = connect;
        r.bCallStartSet = startSet;
        commtrace::SetText(r, text.c_str());
        COPYDATASTRUCT cds{code, static_cast<DWORD>(size), &r};
        return static_cast<BOOL>(SendMessage(main_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)));
    }
    std::string Item(int id) const {
        char text[200] = {};
        GetDlgItemText(dialog_, id, text, sizeof text);
        return text;
    }
    // Shown in the dialog (which itself stays hidden until a driver's search).
    bool Visible(int id) const { return (GetWindowLong(GetDlgItem(dialog_, id), GWL_STYLE) & WS_VISIBLE) != 0; }
    static bool Shown(HWND w) { return (GetWindowLong(w, GWL_STYLE) & WS_VISIBLE) != 0; }
    static std::string Ini(const char* key) {
        char value[64] = {};
        GetPrivateProfileString("Advanced", key, "(none)", value, sizeof value, MlnkIni());
        return value;
    }
    HWND main_ = nullptr, dialog_ = nullptr;
};

const std::string kSeparator(40, '=');

TEST_F(TraceWindow, ChannelsTheirButtonsAndTheirNames) {
    Start();
    struct Case {
        uint8_t byte;
        int channel, button;
        const char* text;
    } cases[] = {{55, 35, IDC_SM_MDM, "MDM-6"}, {50, 30, IDC_SM_MDM, "MDM-1"},  {59, 39, IDC_SM_MDM, "MDM-10"},
                 {12, 12, IDC_ZRA_MDM, "MDM-3"}, {25, 15, IDC_ZRA_MDM, "MDM-6"}, {32, 22, IDC_ZRA_TCP, "TCP-3"},
                 {2, 2, IDC_ZRA_WINSOCK, "WinSock"}, {3, 3, IDC_J5, "j5"},    {4, 4, IDC_GSM, "GSM"},
                 {5, 5, IDC_SM_WINSOCK, "WinSock"}, {8, 8, IDC_SC_WINSOCK, "WinSock"}};
    for (const Case& c : cases) {
        EXPECT_FALSE(Lists().Get(c.channel).list) << int(c.byte);
        ASSERT_TRUE(Send(CD_COMMSPY_NEWCHANNEL, c.byte)) << int(c.byte);
        EXPECT_TRUE(Lists().Get(c.channel).list) << int(c.byte);
        EXPECT_EQ(Lists().Shown(), c.channel);
        EXPECT_TRUE(Visible(c.button)) << int(c.byte);
        EXPECT_EQ(Item(c.button), c.text) << int(c.byte);
        // Only the shown channel's list is visible.
        for (int other = 0; other < commtrace::kChannels; ++other) {
            if (HWND l = Lists().Get(other).list) {
                EXPECT_EQ(Shown(l), other == c.channel);
            }
        }
    }
    // Beyond the lists, or not a whole record: not taken.
    EXPECT_FALSE(Send(CD_COMMSPY_NEWCHANNEL, 70));
    EXPECT_FALSE(Send(CD_COMMSPY_LINE, 8, "short", 0, 0, 0, sizeof(CommTraceRecord) - 1));
    EXPECT_FALSE(Send(4711, 8, "unknown code"));
    EXPECT_TRUE(Lines(8).empty());
    // The buttons stand in their rows, the hidden ones taking no place.
    RECT mdm{}, tcp{};
    GetWindowRect(GetDlgItem(dialog_, IDC_ZRA_MDM), &mdm);
    GetWindowRect(GetDlgItem(dialog_, IDC_ZRA_TCP), &tcp);
    EXPECT_EQ(tcp.left - mdm.right, 1);
    EXPECT_EQ(tcp.top, mdm.top);
}

TEST_F(TraceWindow, TheJobLimitCutsTheOldestJob) {
    Start("0", "2");
    Send(CD_COMMSPY_NEWCHANNEL, 5);
    for (int job = 1; job <= 3; ++job) {
        Send(CD_COMMSPY_LINE, 5, "job " + std::to_string(job) + " a");
        Send(CD_COMMSPY_LINE, 5, "job " + std::to_string(job) + " b");
        Send(CD_COMMSPY_STATE, 5);
    }
    // The third job's end took the oldest job up to its separator.
    EXPECT_EQ(Lines(5), (std::vector<std::string>{"job 2 a", "job 2 b", kSeparator, "job 3 a", "job 3 b", kSeparator}));
    Send(CD_COMMSPY_LINE, 5, "job 4 a");
    Send(CD_COMMSPY_STATE, 5);
    EXPECT_EQ(Lines(5), (std::vector<std::string>{"job 3 a", "job 3 b", kSeparator, "job 4 a", kSeparator}));
}

TEST_F(TraceWindow, TheSystemManagerChannelIsNeverCut) {
    Start("0", "1");
    Send(CD_COMMSPY_NEWCHANNEL, 8);
    std::vector<std::string> expected;
    for (int job = 1; job <= 5; ++job) {
        Send(CD_COMMSPY_LINE, 8, "exchange " + std::to_string(job));
        Send(CD_COMMSPY_STATE, 8, job % 2 ? "zrsc" : "ZRSC");
        expected.insert(expected.end(), {"exchange " + std::to_string(job), kSeparator});
    }
    EXPECT_EQ(Lines(8), expected);
    EXPECT_EQ(Lists().Get(8).job, 2);
}

TEST_F(TraceWindow, CallTimesAndStatistics) {
    Start("8");
    const time_t now = time(nullptr);
    Send(CD_COMMSPY_NEWCHANNEL, 50);
    EXPECT_TRUE(Visible(IDC_COMM_STATISTICS));
    // A call that connected: its connect time and duration; 30 s setup, 100 s connected.
    Send(CD_COMMSPY_LINE, 50, "ATDT 1234", now - 130, 0, 1);
    Send(CD_COMMSPY_STATE, 50, "", now - 130, now - 100, 1);
    // A call that never connected, and a state without a call.
    Send(CD_COMMSPY_STATE, 50, "", now - 20, 0, 1);
    Send(CD_COMMSPY_STATE, 50);
    auto lines = Lines(30);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "ATDT 1234");
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(commtrace::TimeStamp(now - 100) + ", <-> 00:01:4[01]")))
        << lines[1];
    EXPECT_EQ(lines[2], kSeparator);
    EXPECT_EQ(lines[3], kSeparator);
    EXPECT_EQ(lines[4], kSeparator);
    const Channel& ch = Lists().Get(30);
    EXPECT_EQ(ch.connections, 1u);
    EXPECT_EQ(ch.failedCalls, 1u);
    EXPECT_NEAR(static_cast<double>(ch.connectedTotal), 100, 1);
    EXPECT_NEAR(static_cast<double>(ch.setupTotal), 30, 1);
    EXPECT_TRUE(std::regex_match(Item(IDC_COMM_STATISTICS),
                                 std::regex("  0:00:[23][019]  /    0:01:(40|41)  /  1  /  1")))
        << Item(IDC_COMM_STATISTICS);

    // A connect time in the future.
    Send(CD_COMMSPY_NEWCHANNEL, 51);
    Send(CD_COMMSPY_STATE, 51, "", 0, now + 3600, 0);
    EXPECT_EQ(Lines(31)[0], commtrace::TimeStamp(now + 3600) + ", <-> ??:??:??");

    // "Clear Window" empties the shown channel and its statistics.
    Lists().Show(30);
    SendMessage(dialog_, WM_SYSCOMMAND, kOptClear, 0);
    EXPECT_TRUE(Lines(30).empty());
    EXPECT_EQ(Lists().Get(30).connections, 0u);
    EXPECT_EQ(Item(IDC_COMM_STATISTICS), "  0:00:00  /    0:00:00  /  0  /  0");
}

TEST_F(TraceWindow, RecordsBeforeTheirChannelAreKeptButNotShown) {
    Start();
    EXPECT_TRUE(Send(CD_COMMSPY_LINE, 9, "too early", 0, 77));
    EXPECT_EQ(+Lists().Get(9).last.tConnect, 77);
    EXPECT_FALSE(Lists().Get(9).list);
    Send(CD_COMMSPY_NEWCHANNEL, 9);
    EXPECT_TRUE(Lines(9).empty());
    // A further announcement replaces the channel's list.
    Send(CD_COMMSPY_LINE, 9, "first list");
    HWND first = Lists().Get(9).list;
    Send(CD_COMMSPY_NEWCHANNEL, 9);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(Lines(9), std::vector<std::string>{kSeparator});  // the job closed on the new list
}

TEST_F(TraceWindow, OptionsOfTheSystemMenu) {
    Start();
    HMENU system = GetSystemMenu(dialog_, FALSE);
    // Restore, Move, Size, Minimize, a separator, then the window's own items.
    ASSERT_EQ(GetMenuItemCount(system), 12);
    const char* texts[] = {"Clear Window",    "Window on top",   "Show Time",  "Save position",
                           "Comm.Statistics", "RxTx.Statistics", "Information"};
    for (int i = 0; i < 7; ++i) {
        char text[64] = {};
        GetMenuString(system, 5 + i, text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(text, texts[i]);
    }
    EXPECT_TRUE(GetMenuState(system, kOptRxTxStatistics, MF_BYCOMMAND) & MF_GRAYED);
    HMENU mainMenu = GetSystemMenu(main_, FALSE);
    EXPECT_EQ(GetMenuItemCount(mainMenu), 3);  // restore, minimise, close

    // Show Time: a stamp after each job's end; written at once.
    SendMessage(dialog_, WM_SYSCOMMAND, kOptShowTime, 0);
    EXPECT_EQ(Ini("ComWinOption"), "2");
    EXPECT_TRUE(GetMenuState(system, kOptShowTime, MF_BYCOMMAND) & MF_CHECKED);
    Send(CD_COMMSPY_NEWCHANNEL, 3);
    ASSERT_EQ(Lines(3).size(), 1u);
    EXPECT_TRUE(std::regex_match(Lines(3)[0], std::regex("->: \\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d")));

    // Following the active channel: a line shows its channel.
    Send(CD_COMMSPY_NEWCHANNEL, 4);
    Send(CD_COMMSPY_LINE, 3, "without follow");
    EXPECT_EQ(Lists().Shown(), 4);
    SendMessage(dialog_, WM_SYSCOMMAND, kOptFollow, 0);
    EXPECT_EQ(Ini("ComWinOption"), "34");
    Send(CD_COMMSPY_LINE, 3, "with follow");
    EXPECT_EQ(Lists().Shown(), 3);

    // Statistics on and off; on top.
    SendMessage(dialog_, WM_SYSCOMMAND, kOptCommStatistics, 0);
    EXPECT_TRUE(Visible(IDC_COMM_STATISTICS));
    SendMessage(dialog_, WM_SYSCOMMAND, kOptCommStatistics, 0);
    EXPECT_FALSE(Visible(IDC_COMM_STATISTICS));
    SendMessage(dialog_, WM_SYSCOMMAND, kOptOnTop, 0);
    EXPECT_TRUE(GetWindowLong(dialog_, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(Ini("ComWinOption"), "35");
}

TEST_F(TraceWindow, GroupButtonsCycleThroughTheirChannels) {
    Start();
    for (uint8_t b : {50, 52, 55, 8}) Send(CD_COMMSPY_NEWCHANNEL, b);
    EXPECT_EQ(Lists().Shown(), 8);
    int seen[4] = {};
    for (int& s : seen) {
        ASSERT_TRUE(zrm::driver::click(dialog_, IDC_SM_MDM));
        s = Lists().Shown();
    }
    EXPECT_EQ(std::vector<int>(seen, seen + 4), (std::vector<int>{30, 32, 35, 30}));
    EXPECT_EQ(Item(IDC_SM_MDM), "MDM-1");
    ASSERT_TRUE(zrm::driver::click(dialog_, IDC_SC_WINSOCK));
    EXPECT_EQ(Lists().Shown(), 8);
}

TEST_F(TraceWindow, TheSearchOfADriverIsAnsweredAndShowsTheDialog) {
    Start();
    EXPECT_FALSE(IsWindowVisible(dialog_));
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "FindSender";
    RegisterClass(&wc);
    HWND sender = CreateWindowEx(0, "FindSender", "", WS_OVERLAPPEDWINDOW, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                 nullptr);
    auto answer = [&](LPARAM find) {
        SendMessage(main_, WM_SVC_FIND, reinterpret_cast<WPARAM>(sender), find);
        MSG m{};
        if (!PeekMessage(&m, sender, 0, 0, PM_REMOVE)) return std::string("none");
        EXPECT_EQ(m.wParam, reinterpret_cast<WPARAM>(main_));
        return std::to_string(m.message) + " " + std::to_string(LOWORD(m.lParam)) + " " +
               std::to_string(HIWORD(m.lParam));
    };
    EXPECT_EQ(answer(MAKELONG(0, SVC_FIELDBUS)), "none");
    EXPECT_FALSE(IsWindowVisible(dialog_));
    EXPECT_EQ(answer(MAKELONG(0, SVC_COMMTRACE)), "1286 0 1011");
    EXPECT_TRUE(IsWindowVisible(dialog_));
    EXPECT_EQ(answer(MAKELONG(2601, SVC_COMMTRACE)), "2600 1 2601");
    EXPECT_EQ(answer(MAKELONG(2602, SVC_COMMTRACE)), "2600 1 2602");
    DestroyWindow(sender);
}

TEST_F(TraceWindow, CloseIsRefused) {
    Start();
    std::vector<zrm::MessageBoxRequest> boxes;
    zrm::ScopedMessageBoxHandler handler([&](const zrm::MessageBoxRequest& r) {
        boxes.push_back(r);
        return IDOK;
    });
    ASSERT_TRUE(zrm::driver::system_command(main_, SC_CLOSE));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "This application(Communication Trace) cannot be closed.\nPlease exit ZRM to close the application.");
    EXPECT_EQ(boxes[0].caption, "Information");
    EXPECT_TRUE(IsWindow(main_));
    // The suite ends it with WM_CLOSE.
    SendMessage(main_, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(main_));
    EXPECT_FALSE(IsWindow(dialog_));
}

TEST_F(TraceWindow, PositionKeptWithTheSaveOption) {
    // Beyond the desktop: placed at its left and top.
    Start("4", "250", "50000,40000,300,200");
    RECT r{};
    GetWindowRect(dialog_, &r);
    EXPECT_EQ(r.left, 3);
    EXPECT_EQ(r.top, 42);
    MoveWindow(dialog_, 100, 120, 320, 210, TRUE);
    DestroyWindow(main_);
    EXPECT_EQ(Ini("ComWinPos"), "100,120,320,210");
    // Without the option the key goes.
    Start("0", "250", "100,120,320,210");
    DestroyWindow(main_);
    EXPECT_EQ(Ini("ComWinPos"), "(none)");
}

}  // namespace
