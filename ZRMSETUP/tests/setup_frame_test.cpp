// The frame as the main menu runs it: one instance, the run with its save,
// broadcast and restart message, the progress bar, the texts and help paths,
// the stop of automatic collection and the event rows.
#include "SetupFixture.h"
#include "ZRTAPPL.h"
#include "zrtest/program_harness.h"
#include "zrtest/spawn.h"

namespace {

// Fixture for the frame tests: a structure server, three emptied tables and a window that records
// broadcasts. TearDown undoes this in reverse before the base class cleans up.
class SetupFrame : public setuptest::SetupTest {
protected:
    void SetUp() override {
        SetupTest::SetUp();
        ASSERT_EQ(zrtest::StartStructureServer(), 0);
        // The tests count rows in these tables or read the first one, so a leftover row would
        // change their results.
        ASSERT_TRUE(db().exec("DELETE FROM ZRTAPPL"));
        ASSERT_TRUE(db().exec("DELETE FROM EVENTLOG"));
        ASSERT_TRUE(db().exec("DELETE FROM ZRTBRUG"));
        // The list is static and outlives a single test, so it is emptied before the new listener
        // can add to it.
        received().clear();
        listener_ = zrtest::MakeHarnessWindow("SetupBroadcastListener", Listen);
    }
    void TearDown() override {
        // TearDown also runs after a failed ASSERT in SetUp, when the window may not have been
        // made yet.
        if (listener_) DestroyWindow(listener_);
        ZRServerUnInitC();
        SetupTest::TearDown();
    }
    // Listen is a plain window procedure without access to the fixture object, so the list it
    // fills has to be static.
    static std::vector<std::string>& received() {
        static std::vector<std::string> r;
        return r;
    }
    static LRESULT CALLBACK Listen(HWND h, UINT msg, WPARAM w, LPARAM l) {
        // With this message lParam points to the section name, or is null when no section is
        // named. The text is copied, since the pointer need not stay valid after the call.
        if (msg == WM_WININICHANGE && l) received().push_back(reinterpret_cast<const char*>(l));
        return DefWindowProc(h, msg, w, l);
    }
    // Gives the first column of the first row. No row and an empty text both come back as "", so a
    // test expecting "" must prove elsewhere that the row exists.
    std::string Value(const std::string& sql) {
        auto rows = db().rows(sql);
        return rows.empty() || rows[0].empty() ? "" : rows[0][0];
    }
    HWND listener_ = nullptr;
};

// What the settings dialog of a test run answers and changes.
int g_answer = IDOK;
bool g_change = false, g_restart = false;
// Takes the place of the settings dialog. The configuration is read first and the two flags are
// set last, so the values chosen by the test stand whatever the reading did.
INT_PTR FakeSettings(HWND) {
    SetupReadConfig(::Setup().work, ::Setup().defaults, nullptr);
    ::Setup().setupChanged = g_change;
    ::Setup().restartNeeded = g_restart;
    return g_answer;
}

// The three runs separate the causes: OK without a change sends COMM-INIT alone, OK with a change
// puts two more messages before it and opens the box, and Cancel sends nothing although both flags
// are set.
TEST_F(SetupFrame, ASaveTellsTheDriversAndAsksForARestart) {
    struct Case {
        const char* line;
        int answer;
        bool change, restart;
        std::vector<std::string> broadcast;
        bool box;
    } cases[] = {
        {"ZRM", IDOK, false, false, {"COMM-INIT"}, false},
        {"ZRMM", IDOK, true, true, {"MSS1-SETUP", "LOAD-ROUTER", "COMM-INIT"}, true},
        {"ZRM", IDCANCEL, true, true, {}, false},
    };
    for (const Case& c : cases) {
        received().clear();
        boxes.clear();
        // The file is removed before each run, so finding it afterwards proves that this run wrote
        // it.
        DeleteFile(GetINIFullPath("MLNK.INI"));
        g_answer = c.answer;
        g_change = c.change;
        g_restart = c.restart;
        ::Setup().settingsDialog = FakeSettings;
        ASSERT_TRUE(SetupStart(GetModuleHandle(nullptr), c.line)) << c.line;
        EXPECT_EQ(::Setup().zrmmMode, std::string(c.line) == "ZRMM");
        // The row is there from SetupStart until SetupEnd; the last check of the loop expects it
        // gone again.
        EXPECT_EQ(Value("SELECT COUNT(*) FROM ZRTAPPL WHERE szApplNavn = 'SEUP'"), "1");
        SetupRun();
        SetupEnd();
        EXPECT_EQ(received(), c.broadcast) << c.line;
        // The file depends on the answer alone: the first case writes it although nothing was
        // changed.
        EXPECT_EQ(GetFileAttributes(GetINIFullPath("MLNK.INI")) != INVALID_FILE_ATTRIBUTES, c.answer == IDOK);
        // This has to be an ASSERT, because boxes[0] below is valid only when the count is right.
        ASSERT_EQ(boxes.size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_EQ(boxes[0], "ZRM Setup is saved now!\n\nTo make the new Setup active, you need to exit ZRM. "
                                "Restart ZRM by activating the icon in the TESK-FRIO\xAE group.");
            EXPECT_EQ(captions[0], "ZRM Change Options");
        }
        EXPECT_EQ(Value("SELECT COUNT(*) FROM ZRTAPPL WHERE szApplNavn = 'SEUP'"), "0");
    }
}

// The dialog would answer OK here, so the single box, the silent listener and the absent file show
// that the run was refused before it saved anything.
TEST_F(SetupFrame, StartedByHandItNeedsTheSetupRight) {
    g_answer = IDOK;
    ::Setup().settingsDialog = FakeSettings;
    ASSERT_TRUE(SetupStart(GetModuleHandle(nullptr), ""));
    SetupRun();
    SetupEnd();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "You have no right to change the ZRM Setup.");
    EXPECT_TRUE(received().empty());
    EXPECT_EQ(GetFileAttributes(GetINIFullPath("MLNK.INI")), INVALID_FILE_ATTRIBUTES);
}

// The first instance is a real process of its own; the second is the SetupStart call inside the
// test process.
TEST_F(SetupFrame, ASecondStartFindsTheFirstAndEnds) {
    std::vector<pid_t> pids{zrtest::SpawnProgram(std::string(ZRM_TEST_BIN_DIR) + "/ZRMSETUP", {"ZRM"})};
    // The first one registers in the running-program table after it has made
    // its window: the second start is asked once both are there.
    ASSERT_TRUE(zrtest::PumpUntil(
        [&] {
            return FindWindow(kSetupClass, "ZRM Setup 5.3.2") != nullptr &&
                   Value("SELECT COUNT(*) FROM ZRTAPPL WHERE szApplNavn = 'SEUP'") == "1";
        },
        30000))
        << "the first ZRM Setup's window and its running-program row";
    EXPECT_FALSE(SetupStart(GetModuleHandle(nullptr), "ZRM"));
    // Still one row: the refused start neither added its own nor removed that of the running
    // instance.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ZRTAPPL WHERE szApplNavn = 'SEUP'"), "1");
    zrtest::EndPrograms(pids);
}

// The edge runs from 1 for an empty bar to 199 for a full bar of width 198, so it is one more than
// the filled width. A position past the range, such as 56 of 55, gives the same result as a full
// one.
TEST(SetupProgressBar, FillsToTheRangeAndNoFurther) {
    EXPECT_EQ(ProBarText(55, 55), "100%");
    EXPECT_EQ(ProBarEdge(55, 55, 198), 199);
    EXPECT_EQ(ProBarText(56, 55), "100%");
    EXPECT_EQ(ProBarEdge(56, 55, 198), 199);
    EXPECT_EQ(ProBarText(1, 0), "100%") << "a range of 0 counts as 1";
    EXPECT_EQ(ProBarText(0, 100), "  0%");
    EXPECT_EQ(ProBarEdge(0, 100, 198), 1);
    // 27 of 55 is 49.09 percent, shown as 49 and padded with a blank to three digits.
    EXPECT_EQ(ProBarText(27, 55), " 49%");
}

TEST_F(SetupFrame, TextsBoxesAndHelpPaths) {
    // Texts of the language table for the task SEUP come before the program's own.
    Write(file("CurrentLanguage.dat"), "English");
    ASSERT_TRUE(db().exec("DELETE FROM tesktext_English"));
    // Three long texts at consecutive indexes feed the joining check, and the row for index 26
    // replaces one of the program's own texts.
    ASSERT_TRUE(db().exec("INSERT INTO tesktext_English (szTaskName, iTextType, iIndex, iSubIndex, szText) VALUES "
                          "('SEUP', 3, 120, 0, REPEAT('a', 150)), ('SEUP', 3, 121, 0, REPEAT('b', 200)), "
                          "('SEUP', 3, 122, 0, REPEAT('c', 100)), ('SEUP', 3, 26, 0, 'Neu starten')"));
    ::Setup().settingsDialog = FakeSettings;
    ASSERT_TRUE(SetupStart(GetModuleHandle(nullptr), "ZRM"));
    EXPECT_EQ(SetupText(26), "Neu starten");
    // 150 and 200 characters make 350. The third text would bring it to 450, past 399, so it is
    // left out whole and not cut.
    EXPECT_EQ(SetupJoinedText(120), std::string(150, 'a') + std::string(200, 'b')) << "stops before passing 399";
    EXPECT_EQ(SetupJoinedText(125), "") << "an empty first text gives an empty box";
    SetupEnd();
    ::Setup().work.HelpSuffix[0] = 'E';
    std::snprintf(::Setup().work.HelpSuffix, sizeof ::Setup().work.HelpSuffix, "ENG");
    // HelpDir is not set yet, so the path is just the name, a dot and the suffix. Once it is set
    // below, the directory is put in front.
    EXPECT_EQ(SetupHelpPath("ZRMADV"), "ZRMADV.ENG");
    WritePrivateProfileString("Install", "HelpDir", "D:\\zrm\\help\\", TeskIniFile());
    EXPECT_EQ(SetupHelpPath("ZRMADV"), "D:\\zrm\\help\\ZRMADV.ENG");
}

TEST_F(SetupFrame, StoppingFirstGenerationCollectionClearsEveryScheduleAndSaysSo) {
    ::Setup().defaults = SetupConfig{};
    EXPECT_FALSE(StopZraEnabled());
    // One schedule goes into each of the two tables, under different addresses, so the checks
    // after the stop cover both.
    ASSERT_TRUE(db().exec("INSERT INTO ZRLOGCOL (szZRASysAdr, lNextTimeToCollect) VALUES ('001:125', 5000)"));
    ASSERT_TRUE(db().exec("INSERT INTO ZRLOGDEF (byRecType, szZRASysAdr, wLogNo, u_StmDat_lTimeToCollect, "
                          "u_StmDat_fStarted) VALUES (0, '002:125', 1, 7000, 1)"));
    EXPECT_TRUE(StopZraEnabled());
    // This is what the confirmation box returns; the first call must leave the schedules as they
    // are, the second must clear them.
    answer = IDNO;
    StopZraCollect(nullptr);
    EXPECT_TRUE(StopZraEnabled()) << "No changes nothing";
    answer = IDYES;
    StopZraCollect(nullptr);
    EXPECT_FALSE(StopZraEnabled());
    EXPECT_EQ(Value("SELECT lNextTimeToCollect FROM ZRLOGCOL"), "0");
    // CONCAT joins time and started flag into one text: "70001" before the stop, "00" once both
    // are cleared.
    EXPECT_EQ(Value("SELECT CONCAT(u_StmDat_lTimeToCollect, u_StmDat_fStarted) FROM ZRLOGDEF"), "00");
    // ZRTBRUG is empty here, so the event names the installer and carries no initials. This check
    // also proves that the row exists, which the last one relies on.
    EXPECT_EQ(Value("SELECT szEventTxt FROM EVENTLOG WHERE byEventType = 15"),
              "ZRM Setup changed by: ZRM - Installer\nAuto log collect of all ZRA and ZRM Service logs have been "
              "stopped.");
    EXPECT_EQ(Value("SELECT szBrugInit FROM EVENTLOG"), "");
}

// The szFrontend entry alone makes both stops refuse with the same text, and no event row is
// written.
TEST_F(SetupFrame, AnOpenSecondGenerationCollectorBlocksItsStops) {
    WritePrivateProfileString("ZR2LOGC", "szFrontend", "ZRSM", TeskIniFile());
    StopUnitCollect(nullptr, 3);
    StopUnitCollect(nullptr, 2);
    EXPECT_EQ(boxes, (std::vector<std::string>{
                         "Please close the 'ZR-SM/ZR-SC Log Collection' window before using Stop Auto Collect",
                         "Please close the 'ZR-SM/ZR-SC Log Collection' window before using Stop Auto Collect"}));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM EVENTLOG"), "0");
}

TEST_F(SetupFrame, SettingsChangesWriteEventRowsOnlyForTheAddressAndTheCache) {
    ASSERT_TRUE(db().exec("INSERT INTO ZRTBRUG (szBrugNavn, szBrugInit) VALUES ('Anna Berg', 'AB')"));
    SetupConfig& d = ::Setup().defaults;
    SetupConfig& w = ::Setup().work;
    // Both copies start out equal, so the first SetupEventEntry finds no difference and writes
    // nothing.
    SetupDefaults(d);
    SetupDefaults(w);
    SetupEventEntry();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM EVENTLOG"), "0");
    std::snprintf(w.PCNet, sizeof w.PCNet, "%s", "003");
    w.HarddiskCache = 1;
    SetupEventEntry();
    // The rows share their first line, so the second decides the order: "Enable" sorts before
    // "ZRM", whichever was written first.
    auto rows = db().rows("SELECT szEventTxt, szBrugInit FROM EVENTLOG ORDER BY szEventTxt");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "ZRM Setup changed by: Anna Berg - AB\nEnable Hard disk Cache [On]");
    // Only the net part was changed, from 255 to 003; the 124 after the colon stays.
    EXPECT_EQ(rows[1][0], "ZRM Setup changed by: Anna Berg - AB\nZRM System Address 255:124 --> 003:124");
    EXPECT_EQ(rows[0][1], "AB");
}

}  // namespace
