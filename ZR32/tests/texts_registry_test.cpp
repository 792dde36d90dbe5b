// The running-program registry between processes, the rights check, and the
// texts of dialogs, menus and strings from the text table of the current
// language, against the real server.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>
#include <string>

#include <gtest/gtest.h>

#include "TESKTEXT.h"
#include "ZR32.h"
#include "ZRCommon.h"
#include "ZRTBRUG.h"
#include "ZRTexts.h"
#include "zrplatform/automation.h"
#include "zrtest/child.h"
#include "zrtest/db_fixture.h"

// Tests the parts of the library that programs share through the server: the registry of running
// programs, the rights of the signed-on user, and texts in the current language. The registry
// tests start real peer processes and follow their rows in ZRTAPPL and their windows; the text
// tests put rows into tesktext_Deutsch and compare them with the resources registered here, which
// are the fallback. Both fixtures start the record interface after the schema is set up, and close
// the tables and the interface before the schema is torn down.
extern char** environ;

namespace {

// The record interface in server mode 0, with its global-structure server.
void StartRecordInterface() {
    // Ties both automation names to the ZRServ32 built with the tests, before ZRServerInit starts
    // the interface.
    zrm::automation::Server::Register({"ZRServ32.Document", "ZRServer32.data.1"},
                                      std::string(ZRM_TEST_BIN_DIR) + "/ZRServ32");
    ASSERT_EQ(ZRServerInit(), 0);
}

class Registry : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        StartRecordInterface();
        // The tests count rows and look programs up by name, so rows of earlier programs must not
        // be there.
        ASSERT_TRUE(db().exec("DELETE FROM ZRTAPPL"));
    }
    void TearDown() override {
        // Holds the programs not yet collected by Wait, for instance after a failed assertion.
        // They are killed and reaped before the tables and the interface close.
        for (pid_t p : pids_) {
            kill(p, SIGKILL);
            waitpid(p, nullptr, 0);
        }
        DbCloseAllC();
        ZRServerUnInitC();
        SchemaTest::TearDown();
    }
    pid_t Start(const char* task, const char* keep = nullptr) {
        std::string exe = std::string(ZRM_TEST_TESTS_DIR) + "/appl_peer";
        // Without keep, the third entry is already the null that ends the argument list.
        const char* argv[] = {exe.c_str(), task, keep, nullptr};
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ), 0);
        // Noted at once, so that TearDown ends the program even if the test stops early.
        pids_.push_back(pid);
        return pid;
    }
    static HWND WaitFor(const char* task) {
        // The program registers itself some time after it was started, so the lookup is repeated
        // for about 5 seconds (500 times 10 ms); null means that it never appeared.
        for (int i = 0; i < 500; ++i) {
            if (HWND h = ZRGetApplHandle(task)) return h;
            Sleep(10);
        }
        return nullptr;
    }
    int Wait(pid_t pid) {
        const int st = zrtest::WaitChild(pid, "the program's end");
        // A reaped process id can be given to another process, so it must be out of the list
        // before TearDown sends its kills.
        pids_.erase(std::remove(pids_.begin(), pids_.end(), pid), pids_.end());
        return st;
    }
    std::vector<pid_t> pids_;
};

TEST_F(Registry, AnotherProgramFindsTheWindowUntilItEnds) {
    EXPECT_EQ(ZRGetApplHandle("NOBODY"), nullptr);

    pid_t a = Start("PEERA");
    HWND h = WaitFor("PEERA");
    ASSERT_NE(h, nullptr);
    // The handle works across processes: the peer's window returns the 21 doubled.
    EXPECT_EQ(SendMessage(h, WM_APP + 7, 21, 0), 42);  // the registered window answers
    // Posted and not sent, so the test does not wait inside the peer's closing; Wait collects its
    // end.
    PostMessage(h, WM_CLOSE, 0, 0);
    EXPECT_EQ(WEXITSTATUS(Wait(a)), 0);
    EXPECT_EQ(ZRGetApplHandle("PEERA"), nullptr);
    EXPECT_EQ(db().rows("SELECT * FROM ZRTAPPL WHERE szApplNavn='PEERA'").size(), 0u);

    // A program that dies leaves its row; its handle is not handed out.
    pid_t b = Start("PEERB", "keep");
    HWND hb = WaitFor("PEERB");
    ASSERT_NE(hb, nullptr);
    // SIGKILL cannot be caught, so the program gets no chance to remove its row.
    kill(b, SIGKILL);
    Wait(b);
    // The window may outlive the process for a moment; allow up to 2 seconds for its handle to
    // become invalid.
    for (int i = 0; i < 200 && IsWindow(hb); ++i) Sleep(10);
    EXPECT_EQ(db().rows("SELECT * FROM ZRTAPPL WHERE szApplNavn='PEERB'").size(), 1u);
    // The row is still there, so the lookup must also take into account whether the window exists.
    EXPECT_EQ(ZRGetApplHandle("PEERB"), nullptr);
}

TEST_F(Registry, InsertUpdateDeleteInThisProcess) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "RegTest";
    RegisterClass(&wc);
    HWND w = CreateWindowEx(0, "RegTest", "t", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND w2 = CreateWindowEx(0, "RegTest", "t2", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Both texts are too long on purpose: 12 characters of name are stored as 8, and 150 of title
    // as 99.
    EXPECT_EQ(ZRInsertApplHandle("LONGTASKNAME", w, 1, std::string(150, 'x').c_str()), 0);
    auto rows = db().rows("SELECT szApplNavn, iApplType, szApplTitel FROM ZRTAPPL");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "LONGTASK");  // 8 characters of the task name
    EXPECT_EQ(rows[0][2].size(), 99u);
    EXPECT_EQ(ZRGetApplHandle("LONGTASK"), w);
    // The apostrophe and the backslash must reach the row unchanged, which they would not without
    // escaping.
    EXPECT_EQ(ZRUpdateApplHandle("LONGTASK", w2, 2, "it's \\ new"), 0);
    EXPECT_EQ(ZRGetApplHandle("LONGTASK"), w2);
    EXPECT_EQ(db().rows("SELECT szApplTitel FROM ZRTAPPL")[0][0], "it's \\ new");
    EXPECT_EQ(ZRDeleteApplHandle("LONGTASK"), 0);
    EXPECT_EQ(ZRGetApplHandle("LONGTASK"), nullptr);
    DestroyWindow(w);
    DestroyWindow(w2);
}

TEST_F(Registry, RightsOfTheSignedOnUser) {
    char name[] = "ZRTBRUG";
    ASSERT_EQ(DbOpen(name, 0, 0), 0);
    // The table is open but holds no user yet, which gives an answer of its own, 3, apart from 0
    // and 1.
    EXPECT_EQ(AutoFunktionsAutCheck(5), 3);  // nobody signed on
    ZRTBRUG u{};
    std::strcpy(u.szBrugInit, "ABC");
    u.iFktAutTb[0] = 1;
    u.iFktAutTb[5] = 1;
    u.iFktAutTb[6] = 2;
    u.iFktAutTb[89] = 1;
    ASSERT_EQ(DbInsert("ZRTBRUG", 0, &u, sizeof u, 0), 0);
    // The function number indexes iFktAutTb, and an entry of 1 gives answer 0. Function 6 has
    // entry 2 and function 7 has entry 0, so both answer 1, as do negative numbers and those from
    // 90 up.
    struct {
        short fn, answer;
    } cases[] = {{0, 0}, {5, 0}, {6, 1}, {7, 1}, {89, 0}, {90, 1}, {-1, 1}, {1000, 1}, {-32768, 1}};
    for (const auto& c : cases) EXPECT_EQ(AutoFunktionsAutCheck(c.fn), c.answer) << c.fn;
    DbClose(name, 0);
}

// ---- texts ----

constexpr int kDialog = 300, kMenu = 400;
constexpr int kEdit = 1001, kCheck = 1002, kOther = 1003;
constexpr int kCmdOpen = 501, kCmdQuit = 502, kCmdHelp = 601;

// Registered during static initialisation under the null module, the one LoadMenu and CreateDialog
// are given below, so the resources exist before any test runs.
const zrm::ResourceRegistration kResources(nullptr, [] {
    zrm::Resources r;
    r.dialogs.push_back({kDialog, "Settings", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 180, 80,
                         {
                             {kEdit, "STATIC", "Name:", SS_LEFT, 0, 10, 10, 60, 10},
                             {kCheck, "BUTTON", "Enabled", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 10, 30, 80, 12},
                             {kOther, "STATIC", "Unchanged", SS_LEFT, 0, 10, 50, 80, 10},
                             {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 120, 55, 50, 14},
                         }});
    r.menus.push_back({kMenu,
                       {{"&File", 0, MF_POPUP, {{"&Open", kCmdOpen}, {"&Quit", kCmdQuit}}},
                        {"&Edit", 0, MF_POPUP, {{"Cu&t", 701}}},
                        {"&Help", 0, MF_POPUP, {{"&About", kCmdHelp}}}}});
    // String 100 also gets table rows in the tests; 101 never does and shows the fallback.
    r.strings = {{100, "Connection lost"}, {101, "Only in the program"}};
    return r;
}());

class Texts : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        StartRecordInterface();
        WritePrivateProfileString("Install", "DefaultDir", session().program_dir().c_str(), TeskIniFile());
        ASSERT_TRUE(CMySQLTESKTEXT::WriteLanguageFile("Deutsch"));
        // LIKE copies the column layout of the English table. The table may exist already, hence
        // the delete that follows.
        ASSERT_TRUE(db().exec("CREATE TABLE IF NOT EXISTS tesktext_Deutsch LIKE tesktext_English"));
        ASSERT_TRUE(db().exec("DELETE FROM tesktext_Deutsch"));
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "TextViewerApp";  // task name TEXTVIEWE, its texts under TEXTVIEW
        RegisterClass(&wc);
        // This window also gives the thread its task name, so without it the rows stored under
        // TEXTVIEW would not be found.
        main_ = CreateWindowEx(0, "TextViewerApp", "Viewer", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                               LoadMenu(nullptr, MAKEINTRESOURCE(kMenu)), nullptr, nullptr);
        ASSERT_NE(main_, nullptr);
    }
    void TearDown() override {
        if (main_) DestroyWindow(main_);
        DbCloseAllC();
        ZRServerUnInitC();
        SchemaTest::TearDown();
    }
    // The kind is 1 for dialogs, 2 for menus and 3 for strings, and index is the resource id. In a
    // dialog, sub is the control id, with 0 for the caption; in a menu it is a position or a
    // command id, depending on the call that reads it. The text goes into the statement unescaped,
    // so it must not contain an apostrophe or a backslash.
    void Text(const char* task, int kind, int index, int sub, const std::string& text) {
        ASSERT_TRUE(db().exec("INSERT INTO tesktext_Deutsch VALUES ('" + std::string(task) + "'," +
                              std::to_string(kind) + "," + std::to_string(index) + "," + std::to_string(sub) + ",'" +
                              text + "'," + std::to_string(text.size()) + ")"));
    }
    static std::string MenuText(HMENU m, int pos) {
        char b[100] = {};
        // By position, because a pop-up item such as "&File" has no command id of its own to ask
        // for.
        GetMenuString(m, static_cast<UINT>(pos), b, sizeof b, MF_BYPOSITION);
        return b;
    }
    static std::string Picture(const char* name) {
        const std::string dir = std::string(ZRM_TEST_TESTS_DIR) + "/pictures";
        ::mkdir(dir.c_str(), 0755);
        return dir + "/" + name;
    }
    HWND main_ = nullptr;
};

TEST_F(Texts, TaskNameOfTheThreadsMainWindow) {
    EXPECT_EQ(ZRTaskNameOfThread(), "TEXTVIEWE");  // nine characters of the class name
    std::string other;
    // The new thread has no window and so gets the general name. The join comes before other is
    // read.
    std::thread([&] { other = ZRTaskNameOfThread(); }).join();
    EXPECT_EQ(other, "ZRM APP");
}

TEST_F(Texts, StringsFromTheTableElseTheResources) {
    Text("TEXTVIEW", 3, 100, 0, "Verbindung verloren");
    // The same string number under another task, to show that the task name takes part in the
    // lookup.
    Text("OTHER", 3, 100, 0, "Fremd");
    char buf[64];
    EXPECT_EQ(ZRGetStringTxt(100, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "Verbindung verloren");
    char small[10];
    EXPECT_EQ(ZRGetStringTxt(100, small, sizeof small), 0);
    EXPECT_STREQ(small, "Verbindun");  // 9 characters and a NUL
    EXPECT_EQ(ZRGetStringTxt(101, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "Only in the program");
    // The name is given in lower case, while the row is stored under OTHER.
    EXPECT_EQ(ZRGetStringTxtTaskName("other", 100, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "Fremd");
    CString s;
    // The unsigned number selects the overload that fills a CString.
    EXPECT_EQ(ZRGetStringTxt(100u, s), 0);
    EXPECT_STREQ(s, "Verbindung verloren");
    // The library's own text when neither table nor program has one.
    EXPECT_EQ(ZRGetStringTxt(CString("ZR32"), 2540u, s), 0);
    EXPECT_STREQ(s, "Window Not Created");
    // A number unknown everywhere still answers 0 and clears the text left in s by the call
    // before.
    EXPECT_EQ(ZRGetStringTxt(CString("ZR32"), 9999u, s), 0);
    EXPECT_STREQ(s, "");
}

TEST_F(Texts, ADialogAndAMenuInTheSecondLanguage) {
    Text("TEXTVIEW", 1, kDialog, 0, "Einstellungen");
    Text("TEXTVIEW", 1, kDialog, kEdit, "Name:");
    Text("TEXTVIEW", 1, kDialog, kCheck, "Eingeschaltet");
    // Belongs to the next dialog number, so control kOther of this dialog must keep "Unchanged".
    Text("TEXTVIEW", 1, kDialog + 1, kOther, "Anderer Dialog");
    // Here sub counts places in the menu: 0 is the first item of the bar and 2 the second item in
    // its pop-up; 100 is the third item of the bar and 101 the first in its pop-up.
    Text("TEXTVIEW", 2, kMenu, 0, "&Datei");
    Text("TEXTVIEW", 2, kMenu, 2, "&Beenden");
    Text("TEXTVIEW", 2, kMenu, 100, "&Hilfe");
    Text("TEXTVIEW", 2, kMenu, 101, "\xDC&ber");

    HWND dlg = CreateDialog(nullptr, MAKEINTRESOURCE(kDialog), main_, nullptr);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(ZRShowDlgTxt(kDialog, dlg), 0);
    char b[100];
    GetWindowText(dlg, b, sizeof b);
    EXPECT_STREQ(b, "Einstellungen");
    GetDlgItemText(dlg, kCheck, b, sizeof b);
    EXPECT_STREQ(b, "Eingeschaltet");
    GetDlgItemText(dlg, kOther, b, sizeof b);
    EXPECT_STREQ(b, "Unchanged");
    // Checks that the picture could be written; its content is not compared.
    EXPECT_TRUE(zrm::gdi::render_window_png(dlg, Picture("texts_dialog_deutsch.png")));
    DestroyWindow(dlg);

    EXPECT_EQ(ZRShowMenuTxt(kMenu, main_), 0);
    HMENU bar = GetMenu(main_);
    EXPECT_EQ(MenuText(bar, 0), "&Datei");
    EXPECT_EQ(MenuText(bar, 1), "&Edit");
    EXPECT_EQ(MenuText(bar, 2), "&Hilfe");
    HMENU file = GetSubMenu(bar, 0);
    ASSERT_NE(file, nullptr);  // the pop-up stays under its renamed item
    // Position 1 has no row, so this item keeps its own text between two translated ones.
    EXPECT_EQ(MenuText(file, 0), "&Open");
    EXPECT_EQ(MenuText(file, 1), "&Beenden");
    // A new text must not change the command id, or the item would stop triggering its command.
    EXPECT_EQ(GetMenuItemID(file, 1), static_cast<UINT>(kCmdQuit));
    EXPECT_EQ(MenuText(GetSubMenu(bar, 2), 0), "\xDC&ber");
    EXPECT_TRUE(zrm::gdi::render_window_png(main_, Picture("texts_menu_deutsch.png")));

    // A pop-up menu by command ids.
    Text("TEXTVIEW", 2, kMenu + 1, kCmdOpen, "\xD6&ffnen");
    // No item has command 999; the row is passed over and the call still answers 0.
    Text("TEXTVIEW", 2, kMenu + 1, 999, "nirgends");
    // A second copy of the menu that belongs to no window, so the test has to destroy it. It
    // starts with the resource texts, untouched by the translation of main_.
    HMENU menu = LoadMenu(nullptr, MAKEINTRESOURCE(kMenu));
    EXPECT_EQ(ZRGetMenuItemTxt(kMenu + 1, menu), 0);
    EXPECT_EQ(MenuText(GetSubMenu(menu, 0), 0), "\xD6&ffnen");
    // The row "&Beenden" is stored under kMenu and not kMenu + 1, so it has no effect here.
    EXPECT_EQ(MenuText(GetSubMenu(menu, 0), 1), "&Quit");
    DestroyMenu(menu);
}

TEST_F(Texts, WithoutRowsTheProgramsOwnTexts) {
    HWND dlg = CreateDialog(nullptr, MAKEINTRESOURCE(kDialog), main_, nullptr);
    ASSERT_NE(dlg, nullptr);
    // Finding no rows counts as success, and the dialog keeps the texts it was created with.
    EXPECT_EQ(ZRShowDlgTxt(kDialog, dlg), 0);
    char b[100];
    GetWindowText(dlg, b, sizeof b);
    EXPECT_STREQ(b, "Settings");
    EXPECT_TRUE(zrm::gdi::render_window_png(dlg, Picture("texts_dialog_own.png")));
    DestroyWindow(dlg);
    EXPECT_EQ(ZRShowMenuTxt(kMenu, main_), 0);
    EXPECT_EQ(MenuText(GetMenu(main_), 0), "&File");
}

TEST_F(Texts, AMissingLanguageTableFallsBackToTheResources) {
    // No table tesktext_Klingon is created, so reading the text has to fail on the server.
    ASSERT_TRUE(CMySQLTESKTEXT::WriteLanguageFile("Klingon"));
    char buf[64];
    EXPECT_EQ(ZRGetStringTxt(100, buf, sizeof buf), 0);  // the close status
    EXPECT_STREQ(buf, "Connection lost");
}

}  // namespace
