// The screen saver, the first start and the start-module dialog, headless
// (one suite: they share the server's tables of the users)
// through the driver against the real server: when the saver starts by
// idle time (a clock of the test's) and when it does not, what ends it (a
// key, the user's password), its settings dialog at the first start, F4 and
// command 159; the system information dialog at the first start and its
// colours; choosing a start module.
#include <algorithm>

#include "MainMenuFixture.h"
#include "ZRTAPPL.h"

namespace {

using fdtest::WaitFor;

long long g_now = 50000;
long long TestClock() { return g_now; }

class Saver : public fdtest::MainMenu {
protected:
    void SetUp() override {
        MainMenu::SetUp();
        ASSERT_NO_FATAL_FAILURE(ClearUsers());
        FrontdeskSetSaverClock(TestClock);
        FrontdeskResetSaver();
        Settings("ALL", "NONE", "0");
        WritePrivateProfileString("PollTask", "PollTime", "50", TeskIniFile());
    }
    void TearDown() override {
        MainMenu::TearDown();
        FrontdeskSetSaverClock(nullptr);
    }
    static void Settings(const char* aktiv, const char* notActiv, const char* usePassword) {
        const std::string ini = TeskIniFile();
        WritePrivateProfileString("ScreenSave", "Time", "600", ini.c_str());
        WritePrivateProfileString("ScreenSave", "Aktiv", aktiv, ini.c_str());
        WritePrivateProfileString("ScreenSave", "NotActiv", notActiv, ini.c_str());
        WritePrivateProfileString("ScreenSave", "UsePassword", usePassword, ini.c_str());
        WritePrivateProfileString("ScreenSave", "Change", "1", ini.c_str());
    }
    static void Ticks(int ms) { WaitFor([] { return false; }, ms); }
    static bool Shown() { return FrontdeskSaverLook().shown; }
    // The idle time passes; whether the saver then shows.
    static bool IdleStarts() {
        g_now += 601;
        WaitFor(Shown, 600);
        return Shown();
    }
    // A key typed into the window that has the focus.
    static void Key(UINT vk) {
        HWND target = GetFocus() ? GetFocus() : GetActiveWindow();
        SendMessage(target, WM_KEYDOWN, vk, 1);
        SendMessage(target, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
    }
};

TEST_F(Saver, StartsByIdleTimeOnlyWhereItsSettingsAllowIt) {
    struct Case {
        const char *aktiv, *notActiv;
        bool signedOn, plantPictureRuns, starts;
        bool modal = false;  // a modal dialog over the main window is in front
    } const cases[] = {
        {"ALL", "NONE", true, false, true},
        {"LOGOFF", "NONE", true, false, false},
        {"LOGOFF", "NONE", false, false, true},
        {"ALL", "VUVUD", false, true, false},
        {"ALL", "VUVUD", false, false, true},
        {"ALL", "NONE", false, true, true},
        // The signed-on user works in a modal dialog of another program, whose
        // keys this process never sees: no saver over it.
        {"ALL", "NONE", true, false, false, true},
        {"ALL", "NONE", false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.aktiv) + " " + c.notActiv + (c.signedOn ? " signed on" : "") +
                     (c.plantPictureRuns ? " plant picture" : "") + (c.modal ? " modal dialog" : ""));
        Settings(c.aktiv, c.notActiv, "0");
        FrontdeskResetSaver();
        ASSERT_NO_FATAL_FAILURE(Open(0, true));
        if (c.signedOn) SignedOn({0});
        if (c.plantPictureRuns) {
            ASSERT_EQ(RegisterApplication("VUVUD", main_, 0, "Plant overview"), 0);
        }
        pid_t modal = 0;
        if (c.modal) {
            modal = fdtest::Spawn(session().program_dir() + "/ZRCB", {}, {{"FD_STANDIN_MODAL", "1"}});
            ASSERT_TRUE(WaitFor([] {
                HWND front = GetForegroundWindow();
                DWORD pid = 0;
                return front && GetWindowThreadProcessId(front, &pid) && pid != static_cast<DWORD>(getpid()) &&
                       GetWindow(front, GW_OWNER) != nullptr;
            })) << "the stand-in's dialog in front";
        }
        // Mouse moves are no activity: the idle time runs on.
        g_now += 300;
        SendMessage(main_, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
        Ticks(200);
        EXPECT_FALSE(Shown());
        EXPECT_EQ(IdleStarts(), c.starts);
        if (c.starts) {
            EXPECT_TRUE(IsWindowVisible(Fd().pollWindow));
            EXPECT_TRUE(GetWindowLong(Fd().pollWindow, GWL_EXSTYLE) & WS_EX_TOPMOST);
            // A key ends it and the idle time starts again.
            Key('A');
            EXPECT_TRUE(WaitFor([] { return !Shown(); }, 3000));
            EXPECT_FALSE(IsWindowVisible(Fd().pollWindow));
            g_now += 300;
            Ticks(200);
            EXPECT_FALSE(Shown());
        }
        if (modal) {
            kill(modal, SIGKILL);
            waitpid(modal, nullptr, 0);
        }
        UnregisterApplication("VUVUD");
        fdtest::SignOff();
        CloseStandIns();
        DestroyWindow(Fd().pollWindow);
        DestroyWindow(main_);
        FrontdeskCloseWorkingTables();
        TeskUninstallKeyMouseHooks();
        FrontdeskResetUsers();
        main_ = nullptr;
    }
}

TEST_F(Saver, WithPasswordProtectionOnlyTheSignedOnUsersPasswordEndsIt) {
    Settings("ALL", "NONE", "1");
    AddUser("TST", "Test User", "frost", {0});
    ASSERT_NO_FATAL_FAILURE(Open(0, true));
    SignedOn({0});
    ASSERT_TRUE(IdleStarts());
    std::vector<std::string> typed = {"wrong", "", "frost"};
    int opened = 0;
    zrm::driver::OnDialog password(IDD_SAVER_PASSWORD, [&](const zrm::driver::OpenedDialog& d) {
        const std::string text = typed[static_cast<size_t>(std::min(opened, 2))];
        ++opened;
        if (opened == 2) {
            zrm::driver::click(d.dialog, IDCANCEL);
            return;
        }
        zrm::driver::set_field(d.dialog, 3, text);
        zrm::driver::click(d.dialog, IDOK);
    });
    // A wrong password and a cancel keep it; the right one ends it.
    Key('A');
    ASSERT_TRUE(WaitFor([&] { return opened == 1; }, 3000));
    Ticks(300);
    EXPECT_TRUE(Shown());
    Key('A');
    ASSERT_TRUE(WaitFor([&] { return opened == 2; }, 3000));
    Ticks(300);
    EXPECT_TRUE(Shown());
    Key('A');
    ASSERT_TRUE(WaitFor([&] { return opened == 3; }, 3000));
    EXPECT_TRUE(WaitFor([] { return !Shown(); }, 3000));
    // Nobody signed on: a key ends it without a password.
    fdtest::SignOff();
    ASSERT_TRUE(IdleStarts());
    Key('A');
    EXPECT_TRUE(WaitFor([] { return !Shown(); }, 3000));
    EXPECT_EQ(opened, 3);
}

// The table of the signed-on user cannot be read while the protected saver
// shows (the user's rights rows are gone, or the table itself): a key runs
// the password dialog, which reports the failed read and keeps the saver;
// once the table is back the password ends it.
TEST_F(Saver, AnUnreadableUserTableKeepsTheProtectedSaver) {
    struct Case {
        const char* what;
        std::vector<const char*> take, give;
    };
    const Case cases[] = {
        {"the rights rows are gone",
         {"CREATE TABLE rights_kept AS SELECT * FROM ZRTBRUG_iFktAutTb", "DELETE FROM ZRTBRUG_iFktAutTb"},
         {"INSERT INTO ZRTBRUG_iFktAutTb SELECT * FROM rights_kept", "DROP TABLE rights_kept"}},
        {"the table is gone", {"RENAME TABLE ZRTBRUG TO zrtbrug_kept"}, {"RENAME TABLE zrtbrug_kept TO ZRTBRUG"}},
    };
    Settings("ALL", "NONE", "1");
    AddUser("TST", "Test User", "frost", {0});
    ASSERT_NO_FATAL_FAILURE(Open(0, true));
    SignedOn({0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(IdleStarts());
        int opened = 0;
        zrm::driver::OnDialog password(IDD_SAVER_PASSWORD, [&](const zrm::driver::OpenedDialog& d) {
            ++opened;
            zrm::driver::set_field(d.dialog, 3, "frost");
            zrm::driver::click(d.dialog, IDOK);
        });
        boxes.clear();
        for (const char* sql : c.take) ASSERT_TRUE(db().exec(sql)) << db().error();
        Key('A');
        const bool asked = WaitFor([&] { return opened == 1; }, 3000);
        const bool shown = Shown();
        for (const char* sql : c.give) ASSERT_TRUE(db().exec(sql)) << db().error();
        ASSERT_TRUE(asked) << "a key ended the saver without the password (shown " << shown << ")";
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back().text, "Could not get record");
        EXPECT_EQ(boxes.back().caption, "FATAL ERROR");
        Ticks(300);
        EXPECT_TRUE(Shown());
        Key('A');
        ASSERT_TRUE(WaitFor([&] { return opened == 2; }, 3000));
        EXPECT_TRUE(WaitFor([] { return !Shown(); }, 3000));
    }
}

TEST_F(Saver, TheChangePasswordDialogOfASignedOnUserDoesNotLiftThePassword) {
    Settings("ALL", "NONE", "1");
    AddUser("TST", "Test User", "frost", {0, 53});
    ASSERT_NO_FATAL_FAILURE(Open(0, true));
    SignedOn({0, 53});
    // The user opens the change-password dialog and walks away from it.
    ASSERT_TRUE(zrm::driver::menu_command(main_, IDM_PASSWORD));
    ASSERT_TRUE(WaitFor([] { return Fd().state == 2 && DlgWindowOfTemplate(IDD_PASSWORD) != nullptr; }));
    int opened = 0;
    zrm::driver::OnDialog password(IDD_SAVER_PASSWORD, [&](const zrm::driver::OpenedDialog& d) {
        ++opened;
        zrm::driver::set_field(d.dialog, 3, opened == 1 ? "wrong" : "frost");
        zrm::driver::click(d.dialog, IDOK);
    });
    ASSERT_TRUE(IdleStarts());
    Key('A');
    ASSERT_TRUE(WaitFor([&] { return opened == 1; }, 3000)) << "a key ended the saver without the password";
    Ticks(300);
    EXPECT_TRUE(Shown());
    Key('A');
    ASSERT_TRUE(WaitFor([&] { return opened == 2; }, 3000));
    EXPECT_TRUE(WaitFor([] { return !Shown(); }, 3000));
}

TEST_F(Saver, IncompleteSettingsAreAskedForOverTheSaverAtTheFirstTick) {
    WritePrivateProfileString("ScreenSave", nullptr, nullptr, TeskIniFile());
    bool shownUnder = false;
    zrm::driver::OnDialog settings(IDD_SAVER_SETTINGS, [&](const zrm::driver::OpenedDialog& d) {
        shownUnder = IsWindowVisible(Fd().pollWindow) && (GetWindowLong(Fd().pollWindow, GWL_EXSTYLE) & WS_EX_TOPMOST);
        // The defaults: ten minutes, at log-off, no password, not ignored.
        EXPECT_EQ(SendDlgItemMessage(d.dialog, 201, CB_GETCURSEL, 0, 0), 0);
        EXPECT_EQ(IsDlgButtonChecked(d.dialog, 102), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(d.dialog, 11), BST_UNCHECKED);
        EXPECT_EQ(IsDlgButtonChecked(d.dialog, 12), BST_UNCHECKED);
        zrm::driver::choose(GetDlgItem(d.dialog, 201), 1);
        zrm::driver::click(d.dialog, 103);
        zrm::driver::click(d.dialog, 11);
        zrm::driver::click(d.dialog, 12);
        zrm::driver::click(d.dialog, IDOK);
    });
    ASSERT_NO_FATAL_FAILURE(Open(0, true));
    EXPECT_EQ(settings.count(), 1);
    EXPECT_TRUE(shownUnder);
    auto read = [](const char* key) {
        char v[20] = {};
        GetPrivateProfileString("ScreenSave", key, "", v, sizeof v, TeskIniFile());
        return std::string(v);
    };
    EXPECT_EQ(read("Change"), "1");
    EXPECT_EQ(read("Time"), "1800");
    EXPECT_EQ(read("Aktiv"), "ALL");
    EXPECT_EQ(read("UsePassword"), "1");
    EXPECT_EQ(read("NotActiv"), "VUVUD");
    EXPECT_TRUE(WaitFor([] { return !IsWindowVisible(Fd().pollWindow); }, 3000)) << "the saver stays after the settings";
    // Thirty minutes now.
    g_now += 601;
    Ticks(300);
    EXPECT_FALSE(Shown());
    g_now += 1200;
    EXPECT_TRUE(WaitFor(Shown, 1000));
}

TEST_F(Saver, F4OverASuiteWindowAndCommand159StartItAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Open(0, true));
    // The main window is the menu's row of the running-program table.
    ASSERT_TRUE(WaitFor([this] { return !db().rows("SELECT 1 FROM ZRTAPPL WHERE iApplType = 1").empty(); }));
    SetActiveWindow(main_);
    Key(VK_F4);
    EXPECT_TRUE(WaitFor(Shown, 2000));
    Key('A');
    ASSERT_TRUE(WaitFor([] { return !Shown(); }, 3000));
    // F4 over a window that is not the suite's does nothing.
    HWND other = CreateWindowEx(0, "STATIC", "other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                                nullptr);
    SetActiveWindow(other);
    Key(VK_F4);
    Ticks(400);
    EXPECT_FALSE(Shown());
    DestroyWindow(other);
    // The menu command (enabled with Aktiv ALL).
    SignedOn({0});
    SetActiveWindow(main_);
    ASSERT_TRUE(zrm::driver::menu_command(main_, IDM_SCREENSAVER));
    EXPECT_TRUE(WaitFor(Shown, 2000));
    // While it shows, the pictures never share a grid position.
    Ticks(1500);
    EXPECT_GT(FrontdeskSaverLook().iconsShown, 0);
    EXPECT_FALSE(FrontdeskSaverLook().sharedPosition);
}

TEST_F(Saver, TheFirstStartAsksForTheSystemInformationOnce) {
    const std::string ini = TeskIniFile();
    WritePrivateProfileString("Systeminfo", "Change", "0", ini.c_str());
    WritePrivateProfileString("Systeminfo", "LOGO1", "Cold Store", ini.c_str());
    WritePrivateProfileString("Systeminfo", "line3", "Line three", ini.c_str());
    WritePrivateProfileString("Systeminfo", "Color", "255", ini.c_str());  // the third colour
    WritePrivateProfileString("RECAST", "Start", "1", ini.c_str());
    fdtest::InstallStandIn(session().program_dir(), "RECAST");
    int asked = 0;
    zrm::driver::OnDialog info(IDD_SYSTEMINFO, [&](const zrm::driver::OpenedDialog& d) {
        ++asked;
        char text[100] = {};
        GetDlgItemText(d.dialog, 100, text, sizeof text);
        EXPECT_STREQ(text, "Cold Store");
        GetDlgItemText(d.dialog, 102, text, sizeof text);
        EXPECT_STREQ(text, "ZRM");
        GetDlgItemText(d.dialog, 52, text, sizeof text);
        EXPECT_STREQ(text, "Line three");
        EXPECT_EQ(Fd().fieldColour, 0x0000FFu);
        // Six presses come round to the first colour shown, one more gives the next.
        for (int i = 0; i < 6; ++i) zrm::driver::click(d.dialog, 103);
        EXPECT_EQ(Fd().fieldColour, 0x0000FFu);
        zrm::driver::click(d.dialog, 103);
        EXPECT_EQ(Fd().fieldColour, 0xFFFF00u);
        zrm::driver::set_field(d.dialog, 101, "Harbour");
        zrm::driver::click(d.dialog, IDOK);
    });
    ASSERT_NO_FATAL_FAILURE(Open(0));
    EXPECT_EQ(asked, 1);
    char v[50] = {};
    GetPrivateProfileString("systeminfo", "Change", "", v, sizeof v, ini.c_str());
    EXPECT_STREQ(v, "1");
    GetPrivateProfileString("systeminfo", "Color", "", v, sizeof v, ini.c_str());
    EXPECT_STREQ(v, "16776960");
    GetPrivateProfileString("systeminfo", "LOGO2", "", v, sizeof v, ini.c_str());
    EXPECT_STREQ(v, "Harbour");
    EXPECT_EQ(Fd().logo[1], "Harbour");
    EXPECT_EQ(Fd().logoColour, 0xFFFF00u);
    EXPECT_TRUE(WaitFor([this] { return Lines("RECAST started") == 1; })) << fdtest::StandInLog();
    // The next start does not ask again.
    SendMessage(main_, FD_WINDOW_READY, 0, 0);
    EXPECT_EQ(asked, 1);
}

TEST_F(Saver, TheLogoShowsInAWideWindowAndTheBitmapInEvery) {
    const std::string ini = TeskIniFile();
    WritePrivateProfileString("Systeminfo", "LOGO1", "Nordic Cold Storage Harbour 2A", ini.c_str());  // 30 characters
    WritePrivateProfileString("Systeminfo", "LOGO2", "Plant", ini.c_str());
    WritePrivateProfileString("Systeminfo", "Color", "255", ini.c_str());  // red
    ASSERT_NO_FATAL_FAILURE(Open(0));
    ShowWindow(main_, SW_SHOWNORMAL);
    // Pixels of the logo's red, and of the bitmap's plate, in a picture of the window.
    auto look = [this](int width, int height) {
        MoveWindow(main_, 0, 0, width, height, TRUE);
        int w = 0, h = 0;
        std::vector<uint32_t> px;
        EXPECT_TRUE(zrm::gdi::render_window_pixels(main_, w, h, px, [](HWND) { return true; }));
        size_t red = 0, plate = 0;
        for (uint32_t p : px) {
            red += (p & 0xFFFFFF) == 0xFF0000;
            plate += (p & 0xFFFFFF) == 0x1030A0;
        }
        return std::make_pair(red, plate);
    };
    const auto wide = look(800, 600), narrow = look(300, 600);
    EXPECT_GT(wide.first, 100u) << "no logo in 800 x 600";
    EXPECT_EQ(narrow.first, 0u) << "a logo too wide for 300 pixels";
    EXPECT_GT(wide.second, 1000u);
    EXPECT_GT(narrow.second, 1000u) << "the bitmap is drawn in a narrow window too";
}

TEST(Decoration, TheLogoFitsAWideWindowOnly) {
    // LOGO1 of 30 characters in a font 12 pixels wide on average, lines 40 high.
    EXPECT_TRUE(FrontdeskLogoFits(800, 560, 30, 12, 40));
    EXPECT_FALSE(FrontdeskLogoFits(300, 560, 30, 12, 40));
    EXPECT_FALSE(FrontdeskLogoFits(800, 239, 30, 12, 40));
}

TEST_F(Saver, TheStartModuleDialogOffersTheUsersModulesAndStoresTheChoiceInTheUserTable) {
    // The current start module is the alarm list (command 8, right 0).
    AddUser("TST", "Test User", "frost", {0, 6}, 8);
    ASSERT_NO_FATAL_FAILURE(Open(0));
    ZRTBRUG signedOn{};
    std::strncpy(signedOn.szBrugInit, "TST", sizeof signedOn.szBrugInit - 1);
    signedOn.iFktAutTb[0] = signedOn.iFktAutTb[6] = 1;
    signedOn.iOpstart = 8;
    ASSERT_EQ(DbInsertC("ZRTBRUG", 0, &signedOn, sizeof signedOn), 0);
    Fd().state = 3;
    FrontdeskEnableMenu(main_);

    std::vector<std::string> offered;
    std::string shown, chosen;
    ASSERT_TRUE(zrm::driver::menu_command(main_, IDM_STARTMODULE));
    HWND dlg = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (dlg = DlgWindowOfTemplate(IDD_STARTMODULE)) != nullptr; }));
    EXPECT_FALSE(IsWindowEnabled(main_));
    HWND list = GetDlgItem(dlg, 7);
    const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char line[100] = {};
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line));
        offered.push_back(line);
    }
    char text[100] = {};
    GetDlgItemText(dlg, 3, text, sizeof text);
    shown = text;
    // The alarm list is offered and shown as the current module.
    const FrontdeskCommandRow* alarms = FrontdeskFindCommandRow(0, 8);
    ASSERT_NE(alarms, nullptr);
    char title[100] = {};
    LoadTextString(main_, nullptr, alarms->titleText, title, sizeof title);
    EXPECT_EQ(shown, title);
    EXPECT_NE(std::find(offered.begin(), offered.end(), std::string(title)), offered.end());
    // A module needing a right the user lacks is not offered (the plant list, right 2).
    const FrontdeskCommandRow* plants = FrontdeskFindCommandRow(0, 9);
    ASSERT_NE(plants, nullptr);
    ASSERT_EQ(plants->right, 2);
    LoadTextString(main_, nullptr, plants->titleText, title, sizeof title);
    EXPECT_EQ(std::find(offered.begin(), offered.end(), std::string(title)), offered.end());

    // Choosing another line copies it to the field; OK stores it.
    int other = -1;
    for (int i = 0; i < n && other < 0; ++i)
        if (offered[static_cast<size_t>(i)] != shown) other = i;
    ASSERT_GE(other, 0) << "only one module offered";
    chosen = offered[static_cast<size_t>(other)];
    ASSERT_TRUE(zrm::driver::choose(list, other));
    WaitFor([] { return false; }, 100);
    GetDlgItemText(dlg, 3, text, sizeof text);
    EXPECT_EQ(std::string(text), chosen);
    zrm::driver::click(dlg, IDOK);
    ASSERT_TRUE(WaitFor([] { return DlgWindowOfTemplate(IDD_STARTMODULE) == nullptr; }));
    EXPECT_TRUE(IsWindowEnabled(main_));
    int chosenCommand = 0;
    for (const FrontdeskCommandRow& row : FrontdeskCommandTable(0)) {
        if (row.command == -1) break;
        LoadTextString(main_, nullptr, row.titleText, title, sizeof title);
        if (chosen == title) {
            chosenCommand = row.command;
            break;
        }
    }
    ASSERT_NE(chosenCommand, 0);
    EXPECT_EQ(db().rows("SELECT iOpstart FROM BRUGER WHERE szBrugInit = 'TST'")[0][0], std::to_string(chosenCommand));
    // The signed-on row keeps the module of the sign-on.
    EXPECT_EQ(db().rows("SELECT iOpstart FROM ZRTBRUG")[0][0], "8");

    // Cancel leaves the user table as it is.
    ASSERT_TRUE(zrm::driver::menu_command(main_, IDM_STARTMODULE));
    ASSERT_TRUE(WaitFor([&] { return (dlg = DlgWindowOfTemplate(IDD_STARTMODULE)) != nullptr; }));
    zrm::driver::choose(GetDlgItem(dlg, 7), 0);
    zrm::driver::click(dlg, IDCANCEL);
    ASSERT_TRUE(WaitFor([] { return DlgWindowOfTemplate(IDD_STARTMODULE) == nullptr; }));
    EXPECT_TRUE(IsWindowEnabled(main_));
    EXPECT_EQ(db().rows("SELECT iOpstart FROM BRUGER WHERE szBrugInit = 'TST'")[0][0], std::to_string(chosenCommand));
}

}  // namespace
