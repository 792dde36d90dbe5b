// A dialog and a menu bar of a program in a second language, as the screen
// shows them (Qt's offscreen platform, so no X server is needed).
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "TESKTEXT.h"
#include "ZR32.h"
#include "ZRTexts.h"
#include "zrplatform/automation.h"
#include "zrplatform/gdi.h"
#include "zrplatform/presentation.h"
#include "zrtest/db_fixture.h"

namespace {

// Before the first window: the desktop presentation on the offscreen screen.
const bool kScreen = [] {
    // With no X or Wayland display named, Qt has no desktop of the person running the test to
    // connect to. The lambda runs during static initialization, so the variables are set before
    // main starts.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("ZRM_PRESENTATION", "desktop", 1);
    return true;
}();

// Both numbers return as the third column of the translation rows in the test; they tie those rows
// to this dialog and this menu.
constexpr int kDialog = 300, kMenu = 400;

const zrm::ResourceRegistration kResources(nullptr, [] {
    zrm::Resources r;
    r.dialogs.push_back({kDialog, "Settings", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 180, 60,
                         {
                             {1001, "BUTTON", "Enabled", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 10, 10, 100, 12},
                             {1002, "STATIC", "Unchanged", SS_LEFT, 0, 10, 30, 80, 10},
                             {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 120, 40, 50, 14},
                         }});
    r.menus.push_back({kMenu, {{"&File", 0, MF_POPUP, {{"&Quit", 502}}}, {"&Help", 0, MF_POPUP, {{"&About", 601}}}}});
    return r;
}());

class TextsOnScreen : public zrtest::SchemaTest {};

TEST_F(TextsOnScreen, DialogAndMenuBarInTheSecondLanguage) {
    ASSERT_TRUE(kScreen);
    zrm::automation::Server::Register({"ZRServ32.Document", "ZRServer32.data.1"},
                                      std::string(ZRM_TEST_BIN_DIR) + "/ZRServ32");
    ASSERT_EQ(ZRServerInit(), 0);
    WritePrivateProfileString("Install", "DefaultDir", session().program_dir().c_str(), TeskIniFile());
    ASSERT_TRUE(CMySQLTESKTEXT::WriteLanguageFile("Deutsch"));
    // The table name ends in the language written just above, and LIKE gives it the columns of the
    // English table.
    ASSERT_TRUE(db().exec("CREATE TABLE IF NOT EXISTS tesktext_Deutsch LIKE tesktext_English"));
    // Dialog rows carry 1 and menu rows 2, then the resource number, the place in it, the text and
    // its length in bytes. Place 0 is the dialog's title or the first popup, 1001 the check box,
    // 50 the second popup. "\xDC&ber" is 5 bytes, since \xDC is one byte; the & also ends the hex
    // escape, which would otherwise swallow the "be". Controls 1002 and OK get no row.
    ASSERT_TRUE(db().exec("INSERT INTO tesktext_Deutsch VALUES ('SCREENAP',1,300,0,'Einstellungen',13),"
                          "('SCREENAP',1,300,1001,'Eingeschaltet',13),('SCREENAP',2,400,0,'&Datei',6),"
                          "('SCREENAP',2,400,50,'&Hilfe',6),('SCREENAP',2,400,51,'\xDC&ber',5)"));

    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "ScreenApp";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RegisterClass(&wc);
    HWND main = CreateWindowEx(0, "ScreenApp", "Viewer", WS_OVERLAPPEDWINDOW, 0, 0, 320, 120, nullptr,
                               LoadMenu(nullptr, MAKEINTRESOURCE(kMenu)), nullptr, nullptr);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(ZRShowMenuTxt(kMenu, main), 0);
    ShowWindow(main, SW_SHOW);
    HWND dlg = CreateDialog(nullptr, MAKEINTRESOURCE(kDialog), main, nullptr);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(ZRShowDlgTxt(kDialog, dlg), 0);
    ShowWindow(dlg, SW_SHOW);
    MSG m;
    // Twenty rounds of at least 10 ms give both windows about 200 ms to paint before the pictures
    // are taken.
    for (int i = 0; i < 20; ++i) {
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
        Sleep(10);
    }
    ASSERT_NE(zrm::presentation(), nullptr);
    const std::string dir = std::string(ZRM_TEST_TESTS_DIR) + "/pictures";
    ::mkdir(dir.c_str(), 0755);
    EXPECT_TRUE(zrm::screenshot_png(main, dir + "/texts_screen_menu_deutsch.png", true));
    EXPECT_TRUE(zrm::screenshot_png(dlg, dir + "/texts_screen_dialog_deutsch.png"));
    char b[64];
    // Asked by position, because both popups have the id 0 in the template and a search by command
    // could not tell them apart.
    GetMenuString(GetMenu(main), 1, b, sizeof b, MF_BYPOSITION);
    EXPECT_STREQ(b, "&Hilfe");
    DestroyWindow(dlg);
    DestroyWindow(main);
    DbCloseAllC();
    ZRServerUnInitC();
}

}  // namespace
