// Users of the menu, headless through the driver against the real server:
// sign-on accepted and refused, the rights greying the menu, log-off with
// the good-bye dialog, password change, the requests of other programs, the
// exit, and the event rows each leaves; the auto-start lists running real
// stand-in programs in order with their delays.
#include <cstdlib>
#include <thread>

#include "BRUGER.h"
#include "MainMenuFixture.h"
#include "ServiceMessage.h"
#include "ZRTAPPL.h"

namespace {

using fdtest::WaitFor;

class Users : public fdtest::MainMenu {
protected:
    void SetUp() override {
        MainMenu::SetUp();
        ASSERT_NO_FATAL_FAILURE(ClearUsers());
        ASSERT_TRUE(db().exec("DELETE FROM EVENTLOG"));
    }
    // Types into the open sign-on dialog and presses Logon; the state reached.
    int TrySignOn(const char* initials, const char* password) {
        HWND dlg = DlgWindowOfTemplate(IDD_SIGNON);
        EXPECT_NE(dlg, nullptr);
        if (!dlg) return -1;
        zrm::driver::set_field(dlg, 4, initials);
        zrm::driver::set_field(dlg, 5, password);
        zrm::driver::click(dlg, 1);
        WaitFor([] { return Fd().state != 2 && Fd().state != 4; }, 1500);
        WaitFor([] { return Fd().state != 4; });
        return Fd().state;
    }
    std::vector<std::string> Events() {
        std::vector<std::string> out;
        for (const auto& row : db().rows("SELECT szEventTxt, szBrugInit FROM EVENTLOG ORDER BY dtTidStemp, szEventTxt"))
            out.push_back(row[0] + "|" + row[1]);
        return out;
    }
    bool HasEvent(const std::string& text) {
        for (const std::string& e : Events())
            if (e.rfind(text, 0) == 0) return true;
        return false;
    }
    std::string StoredPassword(const char* initials) {
        BRUGER u{};
        EXPECT_EQ(FrontdeskReadUser(initials, u), 0);
        return std::string(u.szNglOrd, strnlen(u.szNglOrd, sizeof u.szNglOrd));
    }
};

TEST_F(Users, SignOnIsCheckedCaseSensitivelyTheRightsGreyTheMenuAndLogOffSaysGoodbye) {
    AddUser("TST", "Test User", "abc12", {0, 60, 66});
    Open(0);
    EXPECT_TRUE(HasEvent("----    ZRM started    ----"));
    ASSERT_NE(DlgWindowOfTemplate(IDD_SIGNON), nullptr);

    EXPECT_EQ(TrySignOn("tst", "abc12"), 2);  // initials are compared case-sensitively
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, "Unknown initials !");
    EXPECT_EQ(TrySignOn("TST", "abc13"), 2);
    EXPECT_EQ(boxes.back().text, "Unknown password !");
    EXPECT_EQ(TrySignOn("TST", "ABC12"), 2);  // passwords too
    EXPECT_EQ(db().rows("SELECT 1 FROM ZRTBRUG").size(), 0u);

    EXPECT_EQ(TrySignOn("TST", "abc12"), 3);
    EXPECT_EQ(DlgWindowOfTemplate(IDD_SIGNON), nullptr);
    auto rows = db().rows("SELECT szBrugNavn, szBrugInit FROM ZRTBRUG");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "Test User");
    EXPECT_EQ(CheckFunctionRight(60), 0);
    EXPECT_FALSE(Greyed(8));    // right 0
    EXPECT_TRUE(Greyed(9));     // right 1 not given
    EXPECT_FALSE(Greyed(126));  // right 66: exit
    EXPECT_TRUE(IsWindowVisible(Fd().buttons[0]));
    char autostart[8] = {};
    GetPrivateProfileString("systeminfo", "autostart", "", autostart, sizeof autostart, TeskIniFile());
    EXPECT_STREQ(autostart, "0-");

    // Every refusal and the sign-on are in the event log; the password never is.
    const std::vector<std::string> events = Events();
    size_t refused = 0;
    for (const std::string& e : events) {
        EXPECT_EQ(e.find("abc1"), std::string::npos) << e;
        EXPECT_EQ(e.find("ABC12"), std::string::npos) << e;
        if (e.rfind("Sign-on refused for:", 0) == 0) ++refused;
    }
    EXPECT_EQ(refused, 3u);
    EXPECT_TRUE(HasEvent("Sign-on refused for: tst. |tst"));
    EXPECT_TRUE(HasEvent("User logged on: Test User - TST. |TST"));

    // Log-off: the row goes, the good-bye dialog greets, then the next sign-on.
    zrm::driver::OnDialog goodbye(IDD_GOODBYE, [](const zrm::driver::OpenedDialog& d) {
        char name[32] = {};
        GetDlgItemText(d.dialog, 101, name, sizeof name);
        EXPECT_STREQ(name, "Test User");
        zrm::driver::click(d.dialog, 1);
    });
    ASSERT_TRUE(zrm::driver::click(Fd().buttons[0]));
    ASSERT_TRUE(WaitFor([] { return Fd().state == 2 && DlgWindowOfTemplate(IDD_SIGNON) != nullptr; }));
    EXPECT_EQ(goodbye.count(), 1);
    EXPECT_EQ(db().rows("SELECT 1 FROM ZRTBRUG").size(), 0u);
    EXPECT_TRUE(HasEvent("User logged off: Test User - TST. |TST"));
    EXPECT_TRUE(Greyed(8));
    EXPECT_EQ(CheckFunctionRight(60), 3);
}

TEST_F(Users, RefusalsInARowAreSlowedDown) {
    AddUser("TST", "Test User", "abc12", {0});
    Open(0);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(TrySignOn("TST", "x"), 2);
    const auto t1 = std::chrono::steady_clock::now();
    EXPECT_EQ(TrySignOn("TST", "y"), 2);
    EXPECT_EQ(TrySignOn("TST", "z"), 2);
    const auto t3 = std::chrono::steady_clock::now();
    // The first refusal is not held back; the second and third wait 0.5 s and 1 s.
    EXPECT_GE(t3 - t1, std::chrono::milliseconds(1500));
    (void)t0;
    EXPECT_EQ(TrySignOn("TST", "abc12"), 3);
}

TEST_F(Users, AnAcceptanceThatNoCheckPassedSignsNobodyOn) {
    AddUser("TST", "Test User", "abc12", {0, 60});
    Open(0);
    // A refused sign-on keeps nothing of the user it read: an acceptance
    // that another window queues while the refusal waits (the second one in
    // a row waits half a second) finds no checked user.
    EXPECT_EQ(TrySignOn("TST", "wrong"), 2);
    HWND main = main_;
    std::thread other([main] {
        Sleep(200);
        PostMessage(main, FD_CHECK_RESULT, FD_SIGNON_ACCEPTED, 0);
    });
    EXPECT_EQ(TrySignOn("TST", "wrong again"), 2);
    other.join();
    fdtest::WaitFor([] { return Fd().state != 2; }, 1000);
    EXPECT_EQ(Fd().state, 2);
    EXPECT_EQ(db().rows("SELECT 1 FROM ZRTBRUG").size(), 0u);
    EXPECT_NE(CheckFunctionRight(60), 0);
    EXPECT_FALSE(HasEvent("User logged on:"));
    // A check that passed is used once.
    EXPECT_EQ(TrySignOn("TST", "abc12"), 3);
    ASSERT_EQ(db().rows("SELECT 1 FROM ZRTBRUG").size(), 1u);
}

TEST_F(Users, AFailedInsertOfTheSignedOnRowEndsTheSignOnWithAMessage) {
    AddUser("TST", "Test User", "abc12", {0});
    Open(0);
    ASSERT_TRUE(db().exec("RENAME TABLE ZRTBRUG TO ZRTBRUG_away"));
    const int state = TrySignOn("TST", "abc12");
    ASSERT_TRUE(db().exec("RENAME TABLE ZRTBRUG_away TO ZRTBRUG"));
    EXPECT_EQ(state, 2);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text.rfind("Database error ", 0), 0u) << boxes.back().text;
    EXPECT_NE(boxes.back().text.find("ZRTBRUG database. Module FRONTDESK002S."), std::string::npos);
    EXPECT_NE(DlgWindowOfTemplate(IDD_SIGNON), nullptr);  // another try is possible
    EXPECT_TRUE(Greyed(8));
    EXPECT_FALSE(HasEvent("User logged on:"));
    EXPECT_EQ(TrySignOn("TST", "abc12"), 3);
}

TEST_F(Users, PasswordChangeChecksItsInputAndStoresTheScrambledForm) {
    AddUser("TST", "Test User", "abc12", {0});
    Open(0);
    ASSERT_EQ(TrySignOn("TST", "abc12"), 3);
    ASSERT_TRUE(zrm::driver::menu_command(main_, IDM_PASSWORD));
    ASSERT_TRUE(WaitFor([] { return Fd().state == 2 && DlgWindowOfTemplate(IDD_PASSWORD) != nullptr; }));
    HWND dlg = DlgWindowOfTemplate(IDD_PASSWORD);
    EXPECT_FALSE(IsWindowEnabled(main_));
    struct Case {
        const char *old, *fresh, *retyped, *message;
    } cases[] = {
        {"abc13", "xyz9", "xyz9", "Unknown password !"},
        {"abc12", "ab", "ac", "New password and retype password must be equal!"},  // retype before length
        {"abc12", "ab", "ab", "Password must be minimum 3 characters !"},
        {"abc12", "a b", "a b", "Blanks not allowed in password !"},
    };
    for (const Case& c : cases) {
        const size_t shown = boxes.size();
        zrm::driver::set_field(dlg, 5, c.old);
        zrm::driver::set_field(dlg, 3, c.fresh);
        zrm::driver::set_field(dlg, 7, c.retyped);
        zrm::driver::click(dlg, 1);
        ASSERT_TRUE(WaitFor([&] { return boxes.size() > shown && Fd().state == 2; })) << c.message;
        EXPECT_EQ(boxes.back().text, c.message);
        EXPECT_EQ(DlgWindowOfTemplate(IDD_PASSWORD), dlg);
    }
    char stored[7] = {};
    ScrambleUserPassword("abc12", stored);
    EXPECT_EQ(StoredPassword("TST"), stored);  // unchanged until the change succeeds

    zrm::driver::set_field(dlg, 5, "abc12");
    zrm::driver::set_field(dlg, 3, "xyz9");
    zrm::driver::set_field(dlg, 7, "xyz9");
    zrm::driver::click(dlg, 1);
    ASSERT_TRUE(WaitFor([] { return Fd().state == 3; }));
    EXPECT_EQ(boxes.back().text, "Password has been altered !");
    EXPECT_EQ(DlgWindowOfTemplate(IDD_PASSWORD), nullptr);
    EXPECT_TRUE(IsWindowEnabled(main_));
    EXPECT_FALSE(Greyed(8));
    ScrambleUserPassword("xyz9", stored);
    EXPECT_EQ(StoredPassword("TST"), stored);
    EXPECT_NE(StoredPassword("TST"), "xyz9");

    // The new password signs on, the old no longer does.
    zrm::driver::OnDialog goodbye(IDD_GOODBYE, [](const zrm::driver::OpenedDialog& d) { zrm::driver::click(d.dialog, 1); });
    ASSERT_TRUE(zrm::driver::click(Fd().buttons[0]));
    ASSERT_TRUE(WaitFor([] { return Fd().state == 2 && DlgWindowOfTemplate(IDD_SIGNON) != nullptr; }));
    EXPECT_EQ(TrySignOn("TST", "abc12"), 2);
    EXPECT_EQ(TrySignOn("TST", "xyz9"), 3);

    // Cancel gives the window back and leaves the password alone.
    ASSERT_TRUE(zrm::driver::menu_command(main_, IDM_PASSWORD));
    ASSERT_TRUE(WaitFor([] { return DlgWindowOfTemplate(IDD_PASSWORD) != nullptr; }));
    zrm::driver::click(DlgWindowOfTemplate(IDD_PASSWORD), 2);
    ASSERT_TRUE(WaitFor([] { return Fd().state == 3 && DlgWindowOfTemplate(IDD_PASSWORD) == nullptr; }));
    EXPECT_TRUE(IsWindowEnabled(main_));
}

TEST_F(Users, LogOffWaitsForTheProgramsOfTheSuiteAndRemovesStaleRows) {
    AddUser("TST", "Test User", "abc12", {0});
    Open(0);
    ASSERT_EQ(TrySignOn("TST", "abc12"), 3);
    ZRTAPPL stale{};
    std::strncpy(stale.szApplNavn, "ALVIEW", sizeof stale.szApplNavn - 1);
    stale.hWnd = 4242;  // a crashed program's window
    ASSERT_EQ(DbInsertC("ZRTAPPL", 0, &stale, sizeof stale), 0);
    ASSERT_TRUE(zrm::driver::click(Fd().buttons[0]));
    ASSERT_TRUE(WaitFor([&] { return !boxes.empty(); }));
    EXPECT_EQ(boxes.back().text, "All active programs must be terminated before logoff / system close down.");
    EXPECT_EQ(Fd().state, 3);
    EXPECT_EQ(db().rows("SELECT 1 FROM ZRTBRUG").size(), 1u);
    EXPECT_TRUE(db().rows("SELECT 1 FROM ZRTAPPL WHERE szApplNavn = 'ALVIEW'").empty());
    zrm::driver::OnDialog goodbye(IDD_GOODBYE, [](const zrm::driver::OpenedDialog& d) { zrm::driver::click(d.dialog, 1); });
    ASSERT_TRUE(zrm::driver::click(Fd().buttons[0]));
    ASSERT_TRUE(WaitFor([] { return Fd().state == 2; }));
    EXPECT_EQ(db().rows("SELECT 1 FROM ZRTBRUG").size(), 0u);
}

TEST_F(Users, RequestsOfAnotherProgramSignOnAndOffAndTheExitShutsDown) {
    AddUser("TST", "Test User", "abc12", {0, 66}, 8);
    Open(0);
    // The menu's own sign-on dialog is open (state 2): a request is refused at once.
    HWND sender = CreateWindowEx(0, "STATIC", "sender", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    FrontdeskServeRequest(main_, WM_SVC_REQUEST, sender, MAKELONG(0, 116));
    EXPECT_EQ(Fd().state, 2);
    DlgClose(IDD_SIGNON);
    Fd().state = 1;

    int shown = 0;
    zrm::driver::OnDialog modal(IDD_SIGNON, [&](const zrm::driver::OpenedDialog& d) {
        if (!d.modal) return;
        ++shown;
        zrm::driver::set_field(d.dialog, 4, "TST");
        zrm::driver::set_field(d.dialog, 5, "abc12");
        CheckDlgButton(d.dialog, 6, BST_CHECKED);
        zrm::driver::click(d.dialog, 1);
    });
    FrontdeskServeRequest(main_, WM_SVC_REQUEST, sender, MAKELONG(0, 116));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Fd().state, 3);
    EXPECT_EQ(db().rows("SELECT 1 FROM ZRTBRUG WHERE szBrugInit = 'TST'").size(), 1u);
    // "Autostart" ticked: the start module (the alarm list, right 0) is carried out.
    ASSERT_TRUE(WaitFor([&] { return Lines("ALVIEW started ALARMLIST") == 1; })) << fdtest::StandInLog();
    char autostart[8] = {};
    GetPrivateProfileString("systeminfo", "autostart", "", autostart, sizeof autostart, TeskIniFile());
    EXPECT_STREQ(autostart, "1-");

    // Sign-off on request works while a program runs.
    FrontdeskServeRequest(main_, WM_SVC_REQUEST, sender, MAKELONG(0, 117));
    EXPECT_EQ(Fd().state, 1);
    ASSERT_TRUE(WaitFor([&] { return HasEvent("User logged off: Test User - TST. "); }));
    EXPECT_TRUE(db().rows("SELECT 1 FROM ZRTBRUG").empty());
    CloseStandIns();

    // Exit: No keeps everything; Yes writes the close-down and shuts down.
    answer = IDNO;
    FrontdeskServeRequest(main_, WM_SVC_REQUEST, sender, MAKELONG(0, 116));
    ASSERT_EQ(Fd().state, 3);
    ASSERT_TRUE(zrm::driver::menu_command(main_, IDM_EXIT));
    ASSERT_TRUE(WaitFor([&] { return !boxes.empty() && boxes.back().text == "Do You want to exit ZRM?"; }));
    EXPECT_EQ(boxes.back().caption, "ZRM");
    EXPECT_EQ(Fd().state, 3);
    answer = IDYES;
    CloseStandIns();
    ASSERT_TRUE(zrm::driver::menu_command(main_, IDM_EXIT));
    ASSERT_TRUE(WaitFor([] { return Fd().shutdownRequested == 1; }));
    EXPECT_TRUE(HasEvent("System close down done by: Test User - TST. |TST"));
    EXPECT_TRUE(db().rows("SELECT 1 FROM ZRTBRUG").empty());
    EXPECT_EQ(Fd().state, 1);
    DestroyWindow(sender);
    // The main window is gone and has asked this thread to quit: take that back.
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(main_); }));
    MSG m;
    while (PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

TEST_F(Users, AutoStartListsRunOneAfterAnotherWithTheirDelays) {
    fdtest::WriteTeskIni(session().program_dir(),
                         "[load]\r\nAntLoads=4\r\nProg1=ALVIEW 1,ALL,0\r\nProg2=ZRCB 2,Win95,0\r\n"
                         "Prog4=HISTVIEW 3,all\r\n[run]\r\nAntRuns=2\r\nProg1=VUVUD 4,WinNT,1500\r\n"
                         "Prog2=ALROUTE 5,Win9x\r\n");
    Fd() = FrontdeskState{};
    Fd().mode = 0;
    Fd().iniPath = TeskIniFile();
    setenv("FD_STANDIN_CLOCK", "1", 1);
    FrontdeskRunAutoStart(nullptr);
    unsetenv("FD_STANDIN_CLOCK");
    ASSERT_TRUE(WaitFor([&] { return Lines(" started") >= 3; })) << fdtest::StandInLog();
    WaitFor([] { return false; }, 300);
    const std::string log = fdtest::StandInLog();
    EXPECT_EQ(Lines("ZRCB"), 0u);     // Win95 is not this system
    EXPECT_EQ(Lines("ALROUTE"), 0u);  // nor Win9x
    const size_t a = log.find("ALVIEW started 1"), h = log.find("HISTVIEW started 3"), v = log.find("VUVUD started 4");
    ASSERT_NE(a, std::string::npos) << log;
    ASSERT_NE(h, std::string::npos) << log;
    ASSERT_NE(v, std::string::npos) << log;
    EXPECT_LT(a, h);
    EXPECT_LT(h, v);
    auto at = [&](size_t p) { return std::atoll(log.c_str() + log.find(" at ", p) + 4); };
    // The delay of 1.5 s counts from the start of the entry before (less the stand-ins' own start-up).
    EXPECT_GE(at(v) - at(h), 1000);
}

// The archive program's window in this process: it notes the disconnect requests.
int g_disconnects = 0;
LRESULT CALLBACK ArchiveProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == FD_ARCHIVE_DISCONNECT && HIWORD(l) == IDM_DISCONNECT) ++g_disconnects;
    return DefWindowProc(h, msg, w, l);
}

TEST_F(Users, ArchiveLinkShowsItsConnectionAndIsAskedToDisconnectAtLogOff) {
    AddUser("TST", "Test User", "abc12", {0});
    Open(0);
    ASSERT_EQ(TrySignOn("TST", "abc12"), 3);
    WNDCLASS wc{};
    wc.lpfnWndProc = ArchiveProc;
    wc.lpszClassName = "ARCHIVESTANDIN";
    RegisterClass(&wc);
    HWND archive = CreateWindowEx(0, "ARCHIVESTANDIN", "Archive", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_EQ(RegisterApplication("PlantArc", archive, 0, "Archive"), 0);
    HWND sender = archive;
    WritePrivateProfileString("Connection", "VNetwork", "NET7", TeskIniFile());
    WritePrivateProfileString("Connection", "LastIdCode", "ID-0042", TeskIniFile());
    FrontdeskServeRequest(main_, WM_SVC_REQUEST, sender, MAKELONG(0, 125));
    EXPECT_EQ(Fd().networkText, "NET7");
    EXPECT_EQ(Fd().idCodeText, "ID-0042");
    EXPECT_FALSE(IsWindowVisible(Fd().buttons[1]));
    EXPECT_TRUE(IsWindowVisible(Fd().buttons[2]));
    // Disconnected: the network is read again, the identity code stays.
    WritePrivateProfileString("Connection", "VNetwork", "NET8", TeskIniFile());
    WritePrivateProfileString("Connection", "LastIdCode", "ID-0099", TeskIniFile());
    FrontdeskServeRequest(main_, WM_SVC_REQUEST, sender, MAKELONG(0, 126));
    EXPECT_EQ(Fd().networkText, "NET8");
    EXPECT_EQ(Fd().idCodeText, "ID-0042");
    EXPECT_TRUE(IsWindowVisible(Fd().buttons[1]));
    EXPECT_FALSE(IsWindowVisible(Fd().buttons[2]));
    // While the archive program is being started, requests are ignored.
    Fd().archiveState = 0;
    FrontdeskServeRequest(main_, WM_SVC_REQUEST, sender, MAKELONG(0, 125));
    EXPECT_FALSE(IsWindowVisible(Fd().buttons[2]));
    Fd().archiveState = 2;

    // The running-programs dialog lists the rows; the archive's can be brought forward.
    zrm::driver::OnDialog versions(IDD_RUNNING, [](const zrm::driver::OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, 100);
        EXPECT_GE(SendMessage(list, LB_GETCOUNT, 0, 0), 1);
        char line[100] = {};
        SendMessage(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(line));
        EXPECT_EQ(std::string(line).rfind("PlantArc  Archive", 0), 0u) << line;
        zrm::driver::double_click(list, 0);
    });
    zrm::driver::OnDialog about(IDD_ABOUT, [](const zrm::driver::OpenedDialog& d) {
        char line[64] = {};
        GetDlgItemText(d.dialog, 51, line, sizeof line);
        EXPECT_STREQ(line, "Plant Nord, hall 2");
        zrm::driver::click(d.dialog, 1);
    });
    WritePrivateProfileString("systeminfo", "line1", "Plant Nord, hall 2", TeskIniFile());
    ASSERT_TRUE(zrm::driver::menu_command(main_, IDM_VERSIONS));
    ASSERT_TRUE(WaitFor([&] { return versions.count() == 1; }));
    ASSERT_TRUE(zrm::driver::menu_command(main_, IDM_ABOUT));
    ASSERT_TRUE(WaitFor([&] { return about.count() == 1; }));

    // Every log-off asks the archive program to disconnect (the log-off waits for it to end first).
    UnregisterApplication("PlantArc");
    ASSERT_EQ(RegisterApplication("PlantArc", archive, 1, "Archive"), 0);
    zrm::driver::OnDialog goodbye(IDD_GOODBYE, [](const zrm::driver::OpenedDialog& d) { zrm::driver::click(d.dialog, 1); });
    ASSERT_TRUE(zrm::driver::click(Fd().buttons[0]));
    ASSERT_TRUE(WaitFor([] { return g_disconnects == 1 && Fd().state == 2; }));
    UnregisterApplication("PlantArc");
    DestroyWindow(archive);
}

}  // namespace
