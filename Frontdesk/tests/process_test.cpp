// The main menu as its own process, started the way the suite script
// starts it: what start-up prepares, the single instance, a start after
// the menu died, the start that stops on a wrong command line, and the
// shut-down that closes the registered programs and ends the residents of
// this session only.
#include <set>

#include <zrplatform/process.h>

#include "Frontdesk.h"
#include "FrontdeskTest.h"
#include "ServiceMessage.h"
#include "ZRCommon.h"

namespace {

using fdtest::StandInLog;
using fdtest::WaitFor;

class MenuProcess : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        fdtest::RegisterStructServer();
        // The installation's settings as the suite script writes them.
        ASSERT_EQ(fdtest::WriteSuiteIni(session().program_dir(), session().root() + "/data"), 0);
        WritePrivateProfileString("Install", "DefaultDir", "", (session().program_dir() + "/TESK.INI").c_str());
        std::filesystem::create_symlink(std::string(ZRM_TEST_BIN_DIR) + "/Frontdesk", session().program_dir() + "/Frontdesk");
        for (const char* p : {"ALRECV32", "ZRCD32", "ALVIEW"}) fdtest::InstallStandIn(session().program_dir(), p);
        ASSERT_EQ(ZRServerInitC(), 0);
        ASSERT_EQ(DbOpenC("ZRTAPPL", 0), 0);
        ASSERT_TRUE(db().exec("DELETE FROM ZRTAPPL"));
        ASSERT_TRUE(db().exec("DELETE FROM ZRTBRUG"));
    }
    void TearDown() override {
        for (pid_t p : children_) {
            kill(p, SIGKILL);
            waitpid(p, nullptr, 0);
        }
        DbCloseAllC();
        ZRServerUnInitC();
        SchemaTest::TearDown();
    }
    pid_t StartMenu(const std::vector<std::string>& args) {
        const pid_t p = fdtest::Spawn(session().program_dir() + "/Frontdesk", args, {{"ZRM_PRESENTATION", "headless"}});
        children_.push_back(p);
        return p;
    }
    pid_t StartStandIn(const std::string& name, bool resident, int type) {
        const pid_t p = fdtest::Spawn(session().program_dir() + "/" + name, {},
                                      {{"FD_STANDIN_RESIDENT", resident ? "1" : "0"},
                                       {"FD_STANDIN_TYPE", std::to_string(type)}});
        children_.push_back(p);
        return p;
    }
    int End(pid_t p, int ms) {
        const int rc = fdtest::WaitChild(p, ms);
        if (rc >= 0) children_.erase(std::find(children_.begin(), children_.end(), p));
        return rc;
    }
    bool MenuRegistered() {
        return !db().rows("SELECT 1 FROM ZRTAPPL WHERE szApplNavn='FRONTDES' AND iApplType=1").empty();
    }
    std::string BoxLog() { return fdtest::ReadFile(session().session_dir() + "/messagebox.log"); }

    std::vector<pid_t> children_;
};

TEST_F(MenuProcess, StartsEmptiesStaleRowsRegistersItselfAndRefusesASecondInstance) {
    // Rows an earlier run left behind: a program and a signed-on user.
    ASSERT_TRUE(db().exec("INSERT INTO ZRTAPPL (szApplNavn, hWnd, iApplType, szApplTitel) VALUES ('ZRCB', 4242, 0, 'Old')"));
    ASSERT_EQ(DbOpenC("ZRTBRUG", 0), 0);
    ASSERT_EQ(fdtest::SignOn({1, 2}, "OLD"), 0);
    DbCloseC("ZRTBRUG");
    const pid_t menu = StartMenu({"zrm"});
    ASSERT_TRUE(WaitFor([&] { return MenuRegistered(); }, 30000)) << BoxLog();
    EXPECT_TRUE(db().rows("SELECT 1 FROM ZRTAPPL WHERE szApplNavn='ZRCB'").empty());
    EXPECT_TRUE(db().rows("SELECT 1 FROM ZRTBRUG").empty());
    EXPECT_EQ(fdtest::ReadFile(session().program_dir() + "/CurrentLanguage.dat"), "English");
    HWND main = FindWindow("FRONTDESK", nullptr);
    ASSERT_NE(main, nullptr);
    char title[80] = {};
    GetWindowText(main, title, sizeof title);
    EXPECT_STREQ(title, "ZRM Menu version 4.0.0.1");
    EXPECT_TRUE(IsZoomed(main));

    // A second start shows text 231 and leaves the first alone.
    const pid_t second = StartMenu({"ZRM"});
    EXPECT_EQ(End(second, 20000), 0);
    EXPECT_NE(BoxLog().find("caption=\"WARNING\" text=\"The ZRM menu is already running.\""), std::string::npos)
        << BoxLog();
    EXPECT_TRUE(IsWindow(main));
    EXPECT_EQ(fdtest::WaitChild(menu, 0), -1);
    SendMessage(main, WM_QUERYENDSESSION, 0, 0);
    EXPECT_EQ(End(menu, 20000), 0);
}

TEST_F(MenuProcess, AWrongCommandLineStopsSilently) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"ZRM "}, {"ZRM", "ZRMM"}, {}, {"SETUP"}}) {
        EXPECT_EQ(End(StartMenu(args), 20000), 0);
    }
    EXPECT_FALSE(MenuRegistered());
    EXPECT_EQ(BoxLog(), "");
}

// A setting the start needs and the file lacks is named, with its file.
TEST_F(MenuProcess, AMissingSettingIsNamedWithItsFile) {
    const std::string ini = session().program_dir() + "/TESK.INI";
    struct Case {
        const char* section;
        const char* key;
        const char* value;  // null: removed
    } cases[] = {
        {"Systeminfo", "Change", nullptr},
        {"Language", "CurrentLanguage", nullptr},
        {"Language", "CurrentLanguage", "Klingon"},
        {"Install", "DATADir", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_EQ(fdtest::WriteSuiteIni(session().program_dir(), session().root() + "/data"), 0);
        WritePrivateProfileString(c.section, c.key, c.value, ini.c_str());
        std::filesystem::remove(session().session_dir() + "/messagebox.log");
        EXPECT_EQ(End(StartMenu({"ZRM"}), 20000), 0);
        EXPECT_FALSE(MenuRegistered());
        const std::string log = BoxLog();
        EXPECT_NE(log.find("[" + std::string(c.section) + "] " + c.key), std::string::npos) << log;
        EXPECT_NE(log.find(ini), std::string::npos) << log;
    }
}

// The menu died while the receiver and a resident ran, and is started
// again: their rows stay, the task names still find their windows, the
// dead menu's row gives way to the new one, and the menu's end releases and
// closes them as if it had run all along.
TEST_F(MenuProcess, AMenuStartedAgainKeepsTheRowsOfTheProgramsThatRun) {
    const pid_t first = StartMenu({"ZRM"});
    ASSERT_TRUE(WaitFor([&] { return MenuRegistered(); }, 30000)) << BoxLog();
    const pid_t receiver = StartStandIn("ALRECV32", false, 1);
    const pid_t dispatcher = StartStandIn("ZRCD32", true, 1);
    const auto rows = [&] {
        return db().rows("SELECT szApplNavn FROM ZRTAPPL WHERE szApplNavn IN ('ALRECV32', 'ZRCD32') ORDER BY 1");
    };
    const std::vector<std::vector<std::string>> both = {{"ALRECV32"}, {"ZRCD32"}};
    ASSERT_TRUE(WaitFor([&] { return rows() == both; })) << StandInLog();
    const HWND receiverWindow = ZRGetApplHandle("ALRECV32");
    ASSERT_TRUE(IsWindow(receiverWindow));
    kill(first, SIGKILL);
    ASSERT_GE(End(first, 10000), 0);

    const pid_t menu = StartMenu({"ZRM"});
    HWND main = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        main = FindWindow("FRONTDESK", nullptr);
        return main && ZRGetApplHandle("FRONTDES") == main;
    }, 30000)) << BoxLog();
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM ZRTAPPL WHERE szApplNavn='FRONTDES'").at(0).at(0), "1");
    EXPECT_EQ(rows(), both);
    EXPECT_EQ(ZRGetApplHandle("ALRECV32"), receiverWindow);

    SendMessage(main, WM_QUERYENDSESSION, 0, 0);
    EXPECT_EQ(End(menu, 30000), 0);
    EXPECT_EQ(End(receiver, 10000), 0) << StandInLog();
    EXPECT_GE(End(dispatcher, 10000), 0);
    const std::string log = StandInLog();
    EXPECT_NE(log.find("ALRECV32 release"), std::string::npos) << log;
    EXPECT_NE(log.find("ZRCD32 close"), std::string::npos) << log;
}

TEST_F(MenuProcess, ShutDownReleasesTheReceiverClosesRegisteredWindowsAndEndsResidents) {
    const pid_t menu = StartMenu({"ZRM"});
    ASSERT_TRUE(WaitFor([&] { return MenuRegistered(); }, 30000)) << BoxLog();
    const pid_t receiver = StartStandIn("ALRECV32", false, 1);
    const pid_t dispatcher = StartStandIn("ZRCD32", true, 1);
    ASSERT_TRUE(WaitFor([] {
        const std::string log = StandInLog();
        return log.find("ALRECV32 started") != std::string::npos && log.find("ZRCD32 started") != std::string::npos;
    }));
    // A program of this name in another session is not this session's to end.
    const std::string other = session().root() + "/other";
    std::filesystem::create_directories(other + "/session");
    std::filesystem::copy_file("/bin/sleep", other + "/ZRCD32");
    const pid_t foreign = fdtest::Spawn(other + "/ZRCD32", {"60"}, {{"ZRM_SESSION_DIR", other + "/session"}});
    children_.push_back(foreign);
    // It runs under its name (the program image exchanged) before the end of the session.
    const auto runsAsZrcd = [&] {
        std::error_code ec;
        const auto image = std::filesystem::read_symlink("/proc/" + std::to_string(foreign) + "/exe", ec);
        return !ec && std::filesystem::equivalent(image, other + "/ZRCD32", ec);
    };
    ASSERT_TRUE(WaitFor(runsAsZrcd)) << "the other session's ZRCD32 never ran";

    HWND main = FindWindow("FRONTDESK", nullptr);
    ASSERT_NE(main, nullptr);
    SendMessage(main, WM_QUERYENDSESSION, 0, 0);
    EXPECT_EQ(End(menu, 30000), 0);
    EXPECT_EQ(End(receiver, 10000), 0);
    EXPECT_GE(End(dispatcher, 10000), 0);  // ended by name, it never left its loop
    const std::string log = StandInLog();
    const size_t release = log.find("ALRECV32 release"), close = log.find("ALRECV32 close");
    ASSERT_NE(release, std::string::npos) << log;
    EXPECT_LT(release, close);
    EXPECT_NE(log.find("ALRECV32 ended"), std::string::npos);
    EXPECT_NE(log.find("ZRCD32 close"), std::string::npos);
    EXPECT_EQ(log.find("ZRCD32 ended"), std::string::npos);
    EXPECT_TRUE(db().rows("SELECT 1 FROM ZRTAPPL WHERE szApplNavn IN ('FRONTDES', 'ALRECV32')").empty());
    EXPECT_EQ(fdtest::WaitChild(foreign, 0), -1) << "a process of another session was ended";
}

}  // namespace
