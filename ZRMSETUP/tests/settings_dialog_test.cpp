// The settings dialog through the driver, as a user sees it: what it shows
// from the files and the language table, what OK keeps and writes, the
// questions on Cancel, and the values it refuses.
#include "SetupFixture.h"
#include "zrplatform/dialog_driver.h"
#include "zrtest/program_harness.h"

namespace {

namespace drv = zrm::driver;

// Starts the structure server for each test and empties the language versions and the event log,
// so that a test sees just the rows it put there or caused itself.
class SettingsDialog : public setuptest::SetupTest {
protected:
    void SetUp() override {
        SetupTest::SetUp();
        ASSERT_EQ(zrtest::StartStructureServer(), 0);
        ASSERT_TRUE(db().exec("DELETE FROM TESKTEXT_LANGVERSION"));
        ASSERT_TRUE(db().exec("DELETE FROM EVENTLOG"));
    }
    void TearDown() override {
        ZRServerUnInitC();
        SetupTest::TearDown();
    }
    // One run of the program with the dialog acted on as it opens.
    void Run(const char* line, const std::function<void(HWND)>& act) {
        // The hook is set before the program starts and lasts until Run returns, so it is there
        // when SetupRun opens the dialog. If the start fails, the assertion leaves Run at once and
        // the action is never called.
        drv::OnDialog on(IDD_SETTINGS, [&](const drv::OpenedDialog& d) { act(d.dialog); });
        ASSERT_TRUE(SetupStart(GetModuleHandle(nullptr), line));
        SetupRun();
        SetupEnd();
    }
    static std::string Text(HWND dialog, int id) {
        char buf[128] = {};
        GetDlgItemText(dialog, id, buf, sizeof buf);
        return buf;
    }
    static std::vector<std::string> Lines(HWND dialog, int id) {
        std::vector<std::string> out;
        HWND list = GetDlgItem(dialog, id);
        // The text is fetched line by line from the control, so the result has the control's own
        // order, after any sorting.
        for (int i = 0; i < SendMessage(list, CB_GETCOUNT, 0, 0); ++i) {
            char buf[64] = {};
            SendMessage(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buf));
            out.push_back(buf);
        }
        return out;
    }
};

TEST_F(SettingsDialog, ShowsTheFilesAndTheLanguageTableAndOkWritesWhatWasChosen) {
    ASSERT_TRUE(db().exec("INSERT INTO TESKTEXT_LANGVERSION VALUES ('English', '5.1'), ('Deutsch', '5.2')"));
    // The first part of an entry is the name shown and the second the folder of the texts, as
    // setlang.bat below shows with GER for Deutsch. The third language has no row in the version
    // table and is therefore not offered.
    WritePrivateProfileString("Language", "Lan00", "English,ENG,ENG", TeskIniFile());
    WritePrivateProfileString("Language", "Lan01", "Deutsch,GER,DEU", TeskIniFile());
    WritePrivateProfileString("Language", "Lan02", "Dansk,DAN,DAN", TeskIniFile());
    // Written in lower case on purpose: the match ignores case, and OK stores the name as the
    // language list spells it.
    WritePrivateProfileString("Language", "CurrentLanguage", "deutsch", TeskIniFile());
    WritePrivateProfileString("Systeminfo", "AutostartDelay", "30", TeskIniFile());
    // The literal is split after the separator because a hex escape takes in all hex digits that
    // follow; "\xA6381" would not be the byte and then 381.
    Write(GetINIFullPath("MLNK.INI"), "[Advanced]\r\nDelimiters=,;\r\n[Router]\r\nLine0=257\xA6" "381\xA6" "0\r\n");
    Run("ZRM", [&](HWND d) {
        EXPECT_EQ(Text(d, 301), "255");
        EXPECT_EQ(Lines(d, 323), (std::vector<std::string>{"Deutsch, 5.2", "English, 5.1"})) << "Dansk has no texts";
        EXPECT_EQ(Text(d, 323), "Deutsch, 5.2");
        EXPECT_EQ(Lines(d, 334), (std::vector<std::string>{",", ";"}));
        EXPECT_EQ(Text(d, 334), ",");
        EXPECT_EQ(Text(d, 412), "30");
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, 2514)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 2514))) << "no modem or terminal-server port";
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, 4)));
        drv::choose(GetDlgItem(d, 412), "120");
        drv::click(d, 310);
        drv::set_field(d, 302, "100");
        drv::click(d, IDOK);
    });
    // Read with another capital than it was written with above; profile keys do not depend on
    // case.
    EXPECT_EQ(Tesk("Systeminfo", "AutoStartDelay"), "120");
    EXPECT_EQ(Tesk("ZRCCtrl", "PrnSpChanges"), "1");
    EXPECT_EQ(Tesk("Language", "CurrentLanguage"), "Deutsch");
    EXPECT_EQ(Mlnk("PC", "PCSysAdr"), "255:100");
    // The router lines were read with one separator and are written with the comma, the first of
    // the two delimiters. "1,32765,1" is nine characters long.
    EXPECT_EQ(Mlnk("Router", "Line1").substr(0, 9), "1,32765,1") << "the chosen separator";
    EXPECT_EQ(Read(file("setlang.bat")), "set TESKTEXT=" + install() + "\\DATAB\\GER\r\n");
    // The language, the autostart delay and the print option changed too, but SetupEventEntry logs
    // just the address and the cache.
    EXPECT_EQ(db().rows("SELECT szEventTxt FROM EVENTLOG").size(), 1u) << "the address change";
}

// A fresh installation: the language list of TESK.INI and no text versions
// loaded yet. The installed language is offered by its name, and OK with
// nothing changed writes back what the files held.
TEST_F(SettingsDialog, AFreshInstallationOffersItsLanguageAndOkKeepsTheSettings) {
    struct Case {
        const char* current;
        std::vector<std::string> lines;
        const char* shown;
    } cases[] = {
        {"English", {"English"}, "English"},
        {"english", {"English"}, "English"},
        {"Klingon", {}, ""},  // names no installed language: shown as nothing, kept as it stands
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        WritePrivateProfileString("Language", "Lan00", "English,English", TeskIniFile());
        WritePrivateProfileString("Language", "CurrentLanguage", c.current, TeskIniFile());
        // A value that matches no line must come back unchanged from OK rather than be replaced by
        // the line that happens to be selected.
        WritePrivateProfileString("Fonts", "FontStyle", "7", TeskIniFile());  // no line of the list
        Run("ZRM", [&](HWND d) {
            EXPECT_EQ(Lines(d, 323), c.lines);
            EXPECT_EQ(Text(d, 323), c.shown);
            drv::click(d, IDOK);
        });
        // The first letter picks the unknown name, which stays as it was; both spellings of
        // English end up as the list has it.
        EXPECT_EQ(Tesk("Language", "CurrentLanguage"), c.current[0] == 'K' ? "Klingon" : "English");
        EXPECT_EQ(Tesk("Fonts", "FontStyle"), "7");
    }
}

TEST_F(SettingsDialog, ZrmmModeHasNoPrintAdvancedOrRouterButtons) {
    Run("ZRMM", [&](HWND d) {
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 3)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 4)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 2514)));
        drv::click(d, IDCANCEL);
    });
    EXPECT_TRUE(boxes.empty()) << "Cancel right after opening asks nothing";
    // Leaving with Cancel must not even create the file.
    EXPECT_EQ(GetFileAttributes(GetINIFullPath("MLNK.INI")), INVALID_FILE_ATTRIBUTES);
}

TEST_F(SettingsDialog, CancelAfterAChangeAsksAndNoDiscards) {
    // Set before Run, since the question comes up inside it.
    answer = IDNO;
    Run("ZRM", [&](HWND d) {
        drv::click(d, 310);
        drv::click(d, IDCANCEL);
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The ZRM Setup has changed. Do you want to save the changes?");
    EXPECT_EQ(GetFileAttributes(GetINIFullPath("MLNK.INI")), INVALID_FILE_ATTRIBUTES);
}

TEST_F(SettingsDialog, OkIsRefusedForAnEmptyAddressOrAValueOutOfRange) {
    int oks = 0;
    Run("ZRM", [&](HWND d) {
        SetDlgItemText(d, 301, "");
        drv::click(d, IDOK);
        ++oks;
        EXPECT_TRUE(IsWindow(d));
        SetDlgItemText(d, 301, "12");
        // The limit is 20, so 25 has to be caught by OK itself.
        SetDlgItemText(d, 309, "25");  // set without typing: no check has cut it back
        drv::click(d, IDOK);
        EXPECT_TRUE(IsWindow(d));
        SetDlgItemText(d, 309, "20");
        drv::click(d, IDOK);
    });
    // One box for each of the three clicks on OK: two refusals, then the notice after the save.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0], "Please specify a system address.");
    EXPECT_EQ(boxes[1], "Input must be in range 1 - 20");
    EXPECT_EQ(boxes[2].substr(0, 23), "ZRM Setup is saved now!") << "a print-distance change needs a restart";
    EXPECT_EQ(Tesk("Printers", "PrintJobDistance"), "20");
    // The part typed as 12 is stored with three digits, and 124 is the untouched second half of
    // the address.
    EXPECT_EQ(Mlnk("PC", "PCSysAdr"), "012:124");
}

}  // namespace
