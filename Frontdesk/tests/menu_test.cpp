// The main window in this process, headless, against the real server and
// real stand-in processes: menu commands through the driver starting the
// programs of the launch table with their arguments, greying by rights,
// the running-program check, menu texts from the text table, and the run
// request of another window of the session.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include <zrplatform/dialog_driver.h>
#include <zrplatform/msgbox.h>
#include <zrplatform/process.h>

#include "CommonHelpers.h"
#include "DialogManager.h"
#include "Frontdesk.h"
#include "FrontdeskTest.h"
#include "MainMenuFixture.h"
#include "GlobalStruct.h"
#include "ServiceMessage.h"

namespace {

using fdtest::MainMenu;

using fdtest::StandInLog;
using fdtest::WaitFor;

// What the menu starts per command: program and arguments, mode 0 and mode 1.
const std::map<int, std::pair<std::string, std::string>> kExpected = {
    {4, {"ALROUTE 0", ""}},
    {6, {"HISTVIEW 1", "HISTVIEW 1"}},
    {7, {"HISTVIEW 2", ""}},
    {8, {"ALVIEW ALARMLIST", "ALVIEW ALARMLIST"}},
    {9, {"ZRCB 4", "ZRCB 4"}},
    {10, {"VUVUD 2", "VUVUD 2"}},
    {51, {"ZRCB 0", ""}},
    {53, {"", "ZRAB 2"}},
    {54, {"ZRAB 3", ""}},
    {55, {"SERVICEKIT 1", ""}},
    {56, {"SERVICEKIT 2", ""}},
    {61, {"EVBOOK ZRM", "EVBOOK ZRMM"}},
    {102, {"CFGLOAD 1", "CFGLOAD 1"}},
    {104, {"CFGLOAD 2", "CFGLOAD 2"}},
    {105, {"CFGLOAD 3", "CFGLOAD 3"}},
    {106, {"CFGLOAD 4", "CFGLOAD 4"}},
    {107, {"CFGLOAD 5", "CFGLOAD 5"}},
    {108, {"CFGLOAD 6", "CFGLOAD 6"}},
    {110, {"ZRCB 1", ""}},
    {111, {"ZRCB 2", ""}},
    {112, {"ZRCB 3", ""}},
    {113, {"ZRAB 9", ""}},
    {121, {"ALROUTE 3", "ALROUTE 3 ZRMm"}},
    {122, {"ALROUTE 4", ""}},
    {123, {"ZRMSETUP ZRM", "ZRMSETUP ZRMM"}},
    {127, {"HISTDEF", "HISTDEF"}},
    {128, {"HISTVIEW 3", "HISTVIEW 3"}},
    {131, {"CFGLOAD 7", "CFGLOAD 7"}},
    {133, {"ZRAB 8", "ZRAB 8"}},
    {160, {"ALROUTE 5", ""}},
    {303, {"ZRCB 5", "ZRCB 5"}},
    {305, {"AUTO 1 ZRM", "AUTO 1 ZRMM"}},
    {306, {"HISTVIEW 6", "HISTVIEW 6"}},
    {308, {"HISTVIEW 7", "HISTVIEW 7"}},
    {309, {"PLANTFUNC 1", "PLANTFUNC 2"}},
    {310, {"ZRAB 10", ""}},
    {312, {"VUVUD 1", "VUVUD 1"}},
    {181, {"", "HISTDEF"}},
    {182, {"", "ZRAB 8"}},
    {313, {"VUVUD 4", "VUVUD 4"}},
    {314, {"VUVUD 3", "VUVUD 3"}},
    {315, {"SHAPEKIT SHAPEKIT", ""}},
    {316, {"PULLSET", "PULLSET"}},
    {317, {"ZRMS", "ZRMS"}},
    {318, {"ZRCB 0 ZRSCCONTROL", ""}},
    {319, {"PLANTFUNC 1 ZRSC", ""}},
    {322, {"Bellboard 2 ZRSC", ""}},
};


TEST_F(MainMenu, StartsGreyedAndPrunedAndFollowsTheRightsOfTheUser) {
    Open(0);
    HMENU menu = GetMenu(main_);
    ASSERT_EQ(GetMenuItemCount(menu), 7);  // the single entry 331 pruned
    char text[64] = {};
    GetMenuString(menu, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&Plant overview");
    EXPECT_EQ(GetMenuState(menu, 330, MF_BYCOMMAND), static_cast<UINT>(-1));
    for (int command : {8, 9, 126, 132, 159, 322}) EXPECT_TRUE(Greyed(command)) << command;
    for (HWND b : Fd().buttons) EXPECT_FALSE(IsWindowVisible(b));
    char title[64] = {};
    GetWindowText(main_, title, sizeof title);
    EXPECT_STREQ(title, "ZRM startup");

    SignedOn({0, 60});
    EXPECT_FALSE(Greyed(8));
    EXPECT_FALSE(Greyed(102));
    EXPECT_TRUE(Greyed(9));
    EXPECT_TRUE(Greyed(126));  // no right 66: no exit
    EXPECT_TRUE(Greyed(159));  // the screen saver stays greyed without [ScreenSave] Aktiv ALL
    EXPECT_TRUE(BarGreyed(0));
    EXPECT_FALSE(BarGreyed(1));
    EXPECT_FALSE(BarGreyed(2));
    EXPECT_TRUE(BarGreyed(3));
    EXPECT_TRUE(BarGreyed(4));
    EXPECT_FALSE(BarGreyed(5));
    EXPECT_TRUE(IsWindowVisible(Fd().buttons[0]));
    EXPECT_TRUE(IsWindowVisible(Fd().buttons[1]));
    EXPECT_FALSE(IsWindowVisible(Fd().buttons[2]));

    // A greyed command cannot be chosen, so nothing starts.
    EXPECT_FALSE(zrm::driver::menu_command(main_, 9));
    fdtest::WaitFor([] { return false; }, 300);
    EXPECT_EQ(Lines("ZRCB started"), 0u);
    // Nor when another window of the session posts the command: the right is
    // checked where the command runs (plant list, right 2; scan, right 86).
    for (UINT command : {9u, 132u, 126u}) PostMessage(main_, WM_COMMAND, command, 0);
    fdtest::WaitFor([] { return false; }, 500);
    EXPECT_EQ(Lines("ZRCB started"), 0u);
    EXPECT_EQ(Fd().state, 3);
    // An allowed command still starts (alarm list, right 0).
    PostMessage(main_, WM_COMMAND, 8, 0);
    EXPECT_TRUE(WaitFor([&] { return Lines("ALVIEW started") == 1; })) << StandInLog();
}

TEST_F(MainMenu, EveryCommandOfModeZeroStartsItsProgramWithItsArguments) {
    Open(0);
    SignedOnWithAll();
    int started = 0;
    for (const FrontdeskCommandRow& row : FrontdeskCommandTable(0)) {
        if (row.command == -1) break;
        auto it = kExpected.find(row.command);
        if (it == kExpected.end()) continue;  // exit and scan start no program
        const std::string expected = it->second.first;
        const std::string program = expected.substr(0, expected.find(' '));
        const std::string line = program + " started" + (expected.size() > program.size() ? expected.substr(program.size()) : "");
        const size_t before = Lines(line + "\n");
        ASSERT_TRUE(zrm::driver::menu_command(main_, static_cast<UINT>(row.command))) << row.command;
        ASSERT_TRUE(WaitFor([&] { return Lines(line + "\n") == before + 1; })) << row.command << ": " << StandInLog();
        CloseStandIns();
        ++started;
    }
    EXPECT_EQ(started, 44);  // every launch row of mode 0
    char type[4] = {};
    GetPrivateProfileString("ZRCCtrl", "DeviceType", "", type, sizeof type, TeskIniFile());
    EXPECT_STREQ(type, "1");  // the last ZRCB start was the system-manager controllers
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
}

TEST_F(MainMenu, ModeOneStartsItsOwnArgumentsAndATaskListEntryReplacesTheDefaultProgram) {
    fdtest::WriteTeskIni(session().program_dir(), "[TaskList]\r\nALVIEW=VUVUD.EXE\r\n");
    Open(1);
    SignedOnWithAll();
    for (int command : {121, 309, 61, 305, 53}) {
        const std::string expected = kExpected.at(command).second;
        const std::string program = expected.substr(0, expected.find(' '));
        const std::string line = program + " started" + expected.substr(program.size()) + "\n";
        ASSERT_TRUE(zrm::driver::menu_command(main_, static_cast<UINT>(command))) << command;
        ASSERT_TRUE(WaitFor([&] { return Lines(line) == 1; })) << command << ": " << StandInLog();
        CloseStandIns();
    }
    // The alarm list's key names another program.
    ASSERT_TRUE(zrm::driver::menu_command(main_, 8));
    ASSERT_TRUE(WaitFor([&] { return Lines("VUVUD started ALARMLIST\n") == 1; })) << StandInLog();
    // Commands with no row in mode 1 are not on its menu.
    EXPECT_EQ(GetMenuState(GetMenu(main_), 318, MF_BYCOMMAND), static_cast<UINT>(-1));
}

// Every command the menu of a mode shows enabled, chosen on the menu, starts
// its program, also those without a row in the mode's command table.
class EnabledCommands : public MainMenu, public ::testing::WithParamInterface<int> {};

TEST_P(EnabledCommands, EveryEnabledCommandOfTheModeStartsItsProgram) {
    const int mode = GetParam();
    Open(mode);
    SignedOnWithAll();
    // The enabled commands of the menu as it stands.
    std::vector<UINT> enabled;
    std::function<void(HMENU)> walk = [&](HMENU m) {
        for (int i = 0; i < GetMenuItemCount(m); ++i) {
            if (GetMenuState(m, i, MF_BYPOSITION) & MF_GRAYED) continue;
            if (HMENU sub = GetSubMenu(m, i)) {
                walk(sub);
                continue;
            }
            const UINT id = GetMenuItemID(m, i);
            if (id != 0 && id != static_cast<UINT>(-1)) enabled.push_back(id);
        }
    };
    walk(GetMenu(main_));
    std::set<UINT> launched;
    for (UINT command : enabled) {
        auto it = kExpected.find(static_cast<int>(command));
        if (it == kExpected.end()) continue;  // exit, scan, the user's and the help commands
        const std::string expected = mode == 0 ? it->second.first : it->second.second;
        ASSERT_FALSE(expected.empty()) << command << " is on the menu of mode " << mode;
        const std::string program = expected.substr(0, expected.find(' '));
        const std::string line = program + " started" + expected.substr(program.size()) + "\n";
        const size_t before = Lines(line);
        ASSERT_TRUE(zrm::driver::menu_command(main_, command)) << command;
        ASSERT_TRUE(WaitFor([&] { return Lines(line) == before + 1; })) << command << ": " << StandInLog();
        CloseStandIns();
        launched.insert(command);
    }
    if (mode == 1) {
        for (UINT command : {181u, 182u, 313u, 314u}) EXPECT_TRUE(launched.count(command)) << command;
        EXPECT_EQ(launched.size(), 28u);
    } else {
        EXPECT_EQ(launched.size(), 44u);
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
}

INSTANTIATE_TEST_SUITE_P(BothModes, EnabledCommands, ::testing::Values(0, 1));

TEST_F(MainMenu, ARunningProgramIsBroughtForwardInsteadOfASecondStartAndAStaleRowBlocksOnce) {
    Open(0);
    SignedOnWithAll();
    ASSERT_TRUE(zrm::driver::menu_command(main_, 8));
    ASSERT_TRUE(WaitFor([&] { return Lines("ALVIEW started ALARMLIST") == 1; }));
    // A second program of the suite while the alarm list runs: refused with text 23.
    ASSERT_TRUE(zrm::driver::menu_command(main_, 9));
    ASSERT_TRUE(WaitFor([&] { return !boxes.empty(); }));
    EXPECT_EQ(boxes.back().text, "Stand-in ALVIEW is active. Terminate program before start of Plant list.");
    EXPECT_EQ(boxes.back().caption, "");
    EXPECT_EQ(boxes.back().type & (MB_ICONWARNING | MB_TOPMOST), MB_ICONWARNING | MB_TOPMOST);
    EXPECT_EQ(Lines("ZRCB started"), 0u);

    // The program dies without taking its row: the next start is refused once
    // (no title, no message) and the stale row goes.
    EXPECT_EQ(zrm::terminate_processes_by_name("ALVIEW", 9), 1);
    ASSERT_TRUE(WaitFor([&] {
        auto r = db().rows("SELECT hWnd FROM ZRTAPPL WHERE szApplNavn='ALVIEW'");
        return !r.empty() && !IsWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(std::stoul(r[0][0]))));
    }));
    const size_t shown = boxes.size();
    ASSERT_TRUE(zrm::driver::menu_command(main_, 9));
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(boxes.size(), shown);
    EXPECT_EQ(Lines("ZRCB started"), 0u);
    EXPECT_TRUE(db().rows("SELECT 1 FROM ZRTAPPL WHERE szApplNavn='ALVIEW'").empty());
    ASSERT_TRUE(zrm::driver::menu_command(main_, 9));
    ASSERT_TRUE(WaitFor([&] { return Lines("ZRCB started 4") == 1; }));
}

// ZRA > Controllers and ZR-SC > Controllers start the real plant list while
// no dispatcher answers (no line set up): its unit list waits. Exit waits
// for the program with text 13; once the list is closed by its system
// menu's Close (Alt+F4) the program ends and takes its row, and the next
// Exit asks its question.
TEST_F(MainMenu, ExitWaitsForAUnitListWaitingForTheDispatcherAndGoesOnOnceItIsClosed) {
    std::filesystem::remove(session().program_dir() + "/ZRCB");
    std::filesystem::create_symlink(std::string(ZRM_TEST_BIN_DIR) + "/ZRCB", session().program_dir() + "/ZRCB");
    WritePrivateProfileString("Connection", "Network", "012", TeskIniFile());
    Open(0);
    SignedOnWithAll();
    answer = IDNO;
    const std::pair<int, const char*> lists[] = {{51, "ZRC Controllers - Selection list"},
                                                 {318, "ZR-SC Controllers - Selection list"}};
    for (const auto& [command, title] : lists) {
        SCOPED_TRACE(title);
        ASSERT_TRUE(zrm::driver::menu_command(main_, command));
        HWND list = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (list = FindWindow(nullptr, title)) != nullptr; }, 60000))
            << "the unit list did not open";
        ASSERT_FALSE(db().rows("SELECT 1 FROM ZRTAPPL WHERE szApplNavn='ZRCB' AND iApplType=0").empty());

        const size_t before = boxes.size();
        ASSERT_TRUE(zrm::driver::menu_command(main_, IDM_EXIT));
        ASSERT_TRUE(WaitFor([&] { return boxes.size() > before; }));
        EXPECT_EQ(boxes.back().text, "All active programs must be terminated before logoff / system close down.");

        PostMessage(list, WM_SYSCOMMAND, SC_CLOSE, 0);
        ASSERT_TRUE(WaitFor([&] { return db().rows("SELECT 1 FROM ZRTAPPL WHERE szApplNavn='ZRCB'").empty(); }, 30000))
            << "the plant list did not end when its unit list was closed";
        const size_t shown = boxes.size();
        ASSERT_TRUE(zrm::driver::menu_command(main_, IDM_EXIT));
        ASSERT_TRUE(WaitFor([&] { return boxes.size() > shown; }));
        EXPECT_EQ(boxes.back().text, "Do You want to exit ZRM?");
        EXPECT_EQ(Fd().state, 3);
    }
}

TEST_F(MainMenu, AnUnknownTaskIsReportedAndAMissingProgramGivesTheReason) {
    Open(0);
    SignedOnWithAll();
    HWND other = CreateWindowEx(0, "STATIC", "Other", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(ZRInsertApplHandle("STRANGER", other, 0, "Other"), 0);
    std::filesystem::remove(session().program_dir() + "/VUVUD");
    ASSERT_TRUE(zrm::driver::menu_command(main_, 10));
    ASSERT_TRUE(WaitFor([&] { return boxes.size() >= 2; }));
    EXPECT_EQ(boxes[0].text, "STRANGER not known by the menu system!");
    EXPECT_EQ(boxes[1].text, "Could not start the selected program. Rc = FILE NOT FOUND.");
    ZRDeleteApplHandle("STRANGER");
    DestroyWindow(other);
}

// The plant archive program is not installed: its button (F5) says so as
// any missing program does, and the next press tries again.
TEST_F(MainMenu, APlantArchiveThatIsNotInstalledIsReportedAtEveryPress) {
    Open(0);
    SignedOnWithAll();
    HWND button = Fd().buttons[1];
    ASSERT_TRUE(button && IsWindowVisible(button));
    for (size_t press = 1; press <= 2; ++press) {
        ASSERT_TRUE(zrm::driver::click(button));
        ASSERT_TRUE(WaitFor([&] { return boxes.size() >= press; })) << "no message at press " << press;
        EXPECT_EQ(boxes.back().text, "Could not start the selected program. Rc = FILE NOT FOUND.");
        EXPECT_TRUE(IsWindowEnabled(button));
    }
}

TEST_F(MainMenu, MenuTextsComeFromTheTextTableOfTheMode) {
    int historyKey = -1;
    for (const FrontdeskMenuTextRow& r : FrontdeskMenuTexts(0))
        if (r.topLevel && r.barPos == 1 && r.active) historyKey = r.key;
    ASSERT_GE(historyKey, 400);
    ASSERT_TRUE(db().exec("INSERT INTO tesktext_English (szTaskName, iTextType, iIndex, iSubIndex, szText, iLength) "
                          "VALUES ('FRONTDES', 2, 0, " + std::to_string(historyKey) + ", 'Historik', 8),"
                          "('FRONTDES', 2, 0, 8, 'Alarmer...', 10), ('FRONTDES', 2, 1, 8, 'Alarm mode 1', 12),"
                          "('FRONTDES', 2, 0, 308, 'Grafoversigt...', 15)"));
    Open(0);
    HMENU menu = GetMenu(main_);
    char text[64] = {};
    GetMenuString(menu, 1, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "Historik");
    ASSERT_NE(GetSubMenu(menu, 1), nullptr);  // still a pop-up
    GetMenuString(menu, 8, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "Alarmer...");
    EXPECT_TRUE(Greyed(8));  // the text changes, the state stays
    GetMenuString(menu, 308, text, sizeof text, MF_BYCOMMAND);  // inside the second-level pop-up
    EXPECT_STREQ(text, "Grafoversigt...");
    GetMenuString(menu, 6, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "&Curves...");  // no row: the resource text
}

TEST_F(MainMenu, RunRequestStartsAListedProgramForAWindowOfTheSessionOnly) {
    Open(0);
    struct Answer {
        static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
            if (m == WM_SVC_ANSWER) answers().push_back(static_cast<uint32_t>(l));
            return DefWindowProc(h, m, w, l);
        }
        static std::vector<uint32_t>& answers() {
            static std::vector<uint32_t> a;
            return a;
        }
    };
    Answer::answers().clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = Answer::Proc;
    wc.lpszClassName = "RUNREQ";
    RegisterClass(&wc);
    HWND sender = CreateWindowEx(0, "RUNREQ", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    auto request = [&](const void* data, WORD length, HWND from) {
        const GlobalStructHandle h = ZRGlobalAddStructC(data, length);
        EXPECT_NE(h, 0);
        const size_t before = Answer::answers().size();
        PostMessage(main_, WM_SVC_REQUEST, reinterpret_cast<WPARAM>(from), MAKELONG(h, 122));
        if (from == sender) EXPECT_TRUE(WaitFor([&] { return Answer::answers().size() == before + 1; }));
        else WaitFor([] { return false; }, 300);
        char probe[4];
        EXPECT_EQ(ZRGlobalGetStructC(h, probe, sizeof probe), 1) << "the structure is deleted";
        return Answer::answers().size() > before ? Answer::answers().back() : 0xFFFFFFFFu;
    };
    const char listed[] = "ALVIEW.EXE ALARMLIST";
    EXPECT_EQ(request(listed, sizeof listed, sender), static_cast<uint32_t>(MAKELONG(0x8000, 122)));
    ASSERT_TRUE(WaitFor([&] { return Lines("ALVIEW started ALARMLIST") == 1; }));

    const std::string path = session().program_dir() + "/UNLISTED";
    for (const std::string& unlisted : {std::string("UNLISTED.EXE"), path, std::string("/bin/true")}) {
        EXPECT_EQ(request(unlisted.c_str(), static_cast<WORD>(unlisted.size() + 1), sender),
                  static_cast<uint32_t>(MAKELONG(0, 122)))
            << unlisted;
    }
    // A text that does not end in the 256 bytes read.
    std::string unended = "ALVIEW.EXE ";
    unended.resize(300, 'A');
    EXPECT_EQ(request(unended.data(), static_cast<WORD>(unended.size()), sender), static_cast<uint32_t>(MAKELONG(0, 122)));
    // A sender that is no window of the session.
    const char zrcb[] = "ZRCB.EXE 4";
    request(zrcb, sizeof zrcb, reinterpret_cast<HWND>(static_cast<uintptr_t>(0xFFF0)));
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(Lines("UNLISTED started"), 0u);
    EXPECT_EQ(Lines("ZRCB started"), 0u);
    // A listed program that cannot be started is answered with 0 too.
    std::filesystem::remove(session().program_dir() + "/ZRCB");
    EXPECT_EQ(request(zrcb, sizeof zrcb, sender), static_cast<uint32_t>(MAKELONG(0, 122)));
    DestroyWindow(sender);
}

TEST_F(MainMenu, FindRequestsAndTheEndEchoAreAnswered) {
    Open(0);
    static std::vector<std::pair<UINT, uint32_t>> got;
    got.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_SVC_ANSWER || m == WM_SVC_END) got.push_back({m, static_cast<uint32_t>(l)});
        return DefWindowProc(h, m, w, l);
    };
    wc.lpszClassName = "FINDREQ";
    RegisterClass(&wc);
    HWND sender = CreateWindowEx(0, "FINDREQ", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    for (WORD service : {115, 121, 999}) SendMessage(main_, WM_SVC_FIND, reinterpret_cast<WPARAM>(sender), MAKELONG(0, service));
    PostMessage(main_, WM_SVC_END, reinterpret_cast<WPARAM>(sender), MAKELONG(0, 77));
    WaitFor([] { return got.size() >= 3; }, 2000);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].second, static_cast<uint32_t>(MAKELONG(0x8000, 115)));
    EXPECT_EQ(got[1].second, static_cast<uint32_t>(MAKELONG(0x8000, 121)));
    EXPECT_EQ(got[2], (std::pair<UINT, uint32_t>{WM_SVC_END, static_cast<uint32_t>(MAKELONG(0, 77))}));
    // A sign-on request while the sign-on is already under way is refused at once.
    SendMessage(main_, WM_SVC_REQUEST, reinterpret_cast<WPARAM>(sender), MAKELONG(0, 116));
    WaitFor([] { return got.size() >= 4; }, 2000);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[3].second, static_cast<uint32_t>(MAKELONG(0, 116)));
    DestroyWindow(sender);
}

// A fresh installation has no information lines yet: the about box names
// the menu with its version all the same.
TEST_F(MainMenu, TheAboutBoxOfAFreshInstallationNamesTheMenu) {
    Open(0, true);
    ASSERT_TRUE(WaitFor([&] {
        char title[80] = {};
        GetWindowText(main_, title, sizeof title);
        return std::string(title).rfind("ZRM Menu", 0) == 0;
    }));
    SignedOnWithAll();
    std::string first;
    zrm::driver::OnDialog about(IDD_ABOUT, [&](const zrm::driver::OpenedDialog& d) {
        char text[80] = {};
        GetDlgItemText(d.dialog, 51, text, sizeof text);
        first = text;
        zrm::driver::click(d.dialog, IDOK);
    });
    ASSERT_TRUE(zrm::driver::menu_command(main_, IDM_ABOUT));
    ASSERT_TRUE(WaitFor([&] { return about.count() == 1; }));
    EXPECT_EQ(first.rfind("ZRM Menu version ", 0), 0u) << first;
}

TEST_F(MainMenu, ButtonsFollowTheLowerRightCorner) {
    Open(0);
    auto place = [&](HWND b) {
        RECT r{}, c{};
        GetWindowRect(b, &r);
        POINT p{r.left, r.top};
        ScreenToClient(main_, &p);
        GetClientRect(main_, &c);
        return std::pair<long, long>{c.right - p.x, c.bottom - p.y};
    };
    const auto before = place(Fd().buttons[0]);
    EXPECT_EQ(before.second, 29);
    EXPECT_EQ(place(Fd().buttons[1]).second, 58);
    ShowWindow(main_, SW_RESTORE);
    MoveWindow(main_, 0, 0, 500, 400, TRUE);
    EXPECT_EQ(place(Fd().buttons[0]), before);
    EXPECT_EQ(place(Fd().buttons[1]), place(Fd().buttons[2]));
}

// The installation as the suite script makes it: every built program in the
// program folder and TESK.INI as the script writes it. Each menu command of
// both modes reaches its program; a program that is not part of the suite is
// named in the README's list of what the system does not do.
class InstalledPrograms : public zrtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        for (const auto& e : std::filesystem::directory_iterator(ZRM_TEST_BIN_DIR)) {
            if (!e.is_regular_file() && !e.is_symlink()) continue;
            if (access(e.path().c_str(), X_OK) != 0 || e.path().extension() == ".so") continue;
            std::filesystem::create_symlink(e.path(), session().program_dir() + "/" + e.path().filename().string());
        }
        ASSERT_EQ(fdtest::WriteSuiteIni(session().program_dir(), session().root() + "/data"), 0);
    }
    void TearDown() override {
        Fd() = FrontdeskState{};
        SessionTest::TearDown();
    }
    static std::string NotDone() {
        const std::string readme = fdtest::ReadFile(std::string(ZRM_TEST_SOURCE_DIR) + "/../../README.md");
        const size_t from = readme.find("## What it doesn't do");
        if (from == std::string::npos) return {};
        return readme.substr(from, readme.find("\n## ", from + 1) - from);
    }
};

TEST_F(InstalledPrograms, EveryMenuCommandStartsAnInstalledProgramOrIsNamedAsNotDone) {
    const std::string notDone = NotDone();
    ASSERT_FALSE(notDone.empty()) << "README has no list of what the system does not do";
    std::set<std::string> found, missing;
    for (int mode : {0, 1}) {
        Fd() = FrontdeskState{};
        Fd().mode = static_cast<int16_t>(mode);
        Fd().iniPath = TeskIniFile();
        for (const FrontdeskCommandRow& row : FrontdeskCommandTable(mode)) {
            if (row.command == -1) break;
            if (!FrontdeskFindLaunchRow(row.command)) continue;  // exit and scan start no program
            ASSERT_EQ(FrontdeskCommandEvent(row.command), 14) << row.command;
            const std::string program = Fd().launchProgram;
            if (!zrm::find_program(program).empty()) {
                found.insert(program);
                continue;
            }
            missing.insert(program);
            const std::string base = program.substr(0, program.find('.'));
            EXPECT_NE(notDone.find("`" + base + "`"), std::string::npos)
                << "command " << row.command << ": " << program << " is not installed";
        }
    }
    // The plant archive's button (F5) starts its program too.
    if (zrm::find_program(FrontdeskArchiveProgram()).empty()) {
        std::string base = FrontdeskArchiveProgram();
        for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_NE(notDone.find("`" + base + "`"), std::string::npos) << "the plant archive is not installed";
    }
    // The programs of the suite the menu starts.
    for (const char* p : {"ALROUTE32.EXE", "ALVIEW32.EXE", "HISTVIEW.EXE", "ZRCB.EXE", "VUVUD.EXE", "CFGLOAD.EXE",
                          "SERVICEKIT.EXE", "ZRMSETUP.EXE", "HISTDEF.EXE", "PLANTFUNC.EXE", "Bellboard.exe"})
        EXPECT_EQ(found.count(p), 1u) << p;
}

}  // namespace
