// The language-text importer against the real server: silent imports of
// files and folders run as separate processes, broken files that leave the
// texts in use as they were, the refusal beside the main menu, and the
// dialog driven in this process.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>
#include <zrplatform/dialog_driver.h>

#include "LanguageTextImporter.h"
#include "ToolProcess.h"
#include "ZRMDBIMPORT.h"
#include "zrtest/db_fixture.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Importer : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        ASSERT_TRUE(db().exec("DELETE FROM tesktext_English"));
        ASSERT_TRUE(db().exec("DELETE FROM TESKTEXT_LANGVERSION"));
        db().exec("DROP TABLE IF EXISTS tesktext_German, tesktext_Danish");
        std::ofstream(program_file("TESK.INI")) << "[language]\r\nCurrentLanguage=English\r\n";
        files_ = session().root() + "/files/";
        std::filesystem::create_directories(files_);
    }

    // A .dat file: key line, language line, then the rows as given.
    std::string Dat(const std::string& name, const std::string& key, const std::string& lang_line,
                    const std::string& rows) {
        const std::string path = files_ + name;
        std::ofstream(path, std::ios::binary) << key << "\n" << lang_line << "\n" << rows;
        return path;
    }
    static std::string Row(const char* task, int type, int index, int sub, const std::string& text) {
        return std::string(task) + "\t" + std::to_string(type) + "\t" + std::to_string(index) + "\t" +
               std::to_string(sub) + "\t" + text + "\t" + std::to_string(text.size()) + "\n";
    }
    dbtooltest::ToolRun Run(const std::vector<std::string>& args) {
        return dbtooltest::RunTool("ZRMDBIMPORT", args, session().program_dir());
    }
    Rows Texts(const std::string& lang) {
        return db().rows("SELECT szTaskName, iTextType, iIndex, iSubIndex, szText, iLength FROM tesktext_" + lang +
                         " ORDER BY szTaskName, iTextType, iIndex, iSubIndex");
    }
    std::string Version(const std::string& lang) {
        Rows r = db().rows("SELECT szLangVersion FROM TESKTEXT_LANGVERSION WHERE szLangName='" + lang + "'");
        return r.empty() ? std::string("<none>") : r[0][0];
    }
    std::string Ini(const char* key) {
        char buf[256] = {};
        GetPrivateProfileString("language", key, "<none>", buf, sizeof buf, program_file("TESK.INI").c_str());
        return buf;
    }
    std::string Log() { return ReadFile(program_file("DBLog.txt")); }
    bool NoBackupLeft() {
        for (const auto& e : std::filesystem::directory_iterator(session().program_dir())) {
            if (e.path().extension() == ".bak" || e.path().extension() == ".part") return false;
        }
        return true;
    }

    std::string files_;
};

TEST_F(Importer, LoadsALanguageIntoTheEmptyTableThenReplacesItsTextsWithANewerVersion) {
    const std::string v1 = Dat("english.dat", "Lan01", "English,1.2",
                               Row("ZRCB", 1, 100, 0, "Parameters") + Row("ZRCB", 1, 100, 1, "O'Neil \\\\ tab\\tx") +
                                   Row("ALVIEW", 3, 7, 0, "Alarm \xE6\xF8\xE5"));
    dbtooltest::ToolRun r = Run({v1});
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.exit_code, 0);
    Rows t = Texts("English");
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0], (std::vector<std::string>{"ALVIEW", "3", "7", "0", "Alarm \xE6\xF8\xE5", "9"}));
    EXPECT_EQ(t[2][4], "O'Neil \\ tab\tx");
    EXPECT_EQ(Version("English"), "1.2");
    EXPECT_EQ(Ini("Lan01"), "English");
    EXPECT_EQ(Ini("CurrentLanguage"), "English");
    std::string log = Log();
    EXPECT_NE(log.find(std::string(75, '_') + "\n Time\t\t\tDatabase/File \t\t\tStatus\n"), std::string::npos);
    EXPECT_NE(log.find("        tesktext_English\t\tDatabase is empty that's why Backup failed!"), std::string::npos);
    EXPECT_NE(log.find("tesktext_English\t\tInserted Data into Table"), std::string::npos);
    EXPECT_NE(log.find("tesktext_LangVersion\t\tWriting to Table Completed"), std::string::npos);
    EXPECT_NE(log.find("TESK.INI\t\tWriting to INI File"), std::string::npos);
    EXPECT_TRUE(NoBackupLeft());

    // A newer version replaces every text of the filled table.
    const std::string v2 = Dat("english2.dat", "Lan01", "English,UK,1.3", Row("ZRCB", 1, 200, 0, "Settings"));
    r = Run({v2});
    EXPECT_EQ(r.exit_code, 0);
    t = Texts("English");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0][4], "Settings");
    EXPECT_EQ(Version("English"), "1.3");
    EXPECT_EQ(Ini("Lan01"), "English,UK");
    log = Log();
    EXPECT_NE(log.find("tesktext_English\t\tData backed up."), std::string::npos);
    EXPECT_NE(log.find("tesktext_LangVersion\t\tVersion 1.3 Updated"), std::string::npos);
    EXPECT_TRUE(NoBackupLeft());

    // The same version again, and an older one (1.10 is less than 1.3), are up to date.
    for (const char* line : {"English,1.3", "English,1.10"}) {
        const std::string old = Dat("english3.dat", "Lan01", line, Row("ZRCB", 1, 300, 0, "Old"));
        r = Run({old});
        EXPECT_EQ(r.exit_code, 0) << line;
        t = Texts("English");
        ASSERT_EQ(t.size(), 1u) << line;
        EXPECT_EQ(t[0][4], "Settings") << line;
    }
    EXPECT_NE(Log().find("tesktext_English\t\tThe current language version is already updated!!"), std::string::npos);
    EXPECT_EQ(Version("English"), "1.3");
}

TEST_F(Importer, BrokenFilesLeaveTheTextsInUseAndChangeNeitherIniNorVersion) {
    ASSERT_EQ(Run({Dat("good.dat", "Lan01", "English,1", Row("ZRCB", 1, 100, 0, "Kept") +
                                                          Row("ZRCB", 1, 100, 1, "Kept too"))})
                  .exit_code,
              0);
    std::ofstream(program_file("TESK.INI"), std::ios::app) << "Lan02=Other\r\n";
    const Rows before = Texts("English");
    ASSERT_EQ(before.size(), 2u);

    struct Case {
        const char* what;
        std::string key, line, rows;
    } cases[] = {
        {"header only", "Lan02", "English,2", ""},
        {"lines not in the table's form", "Lan02", "English,2",
         Row("ZRCB", 1, 1, 0, "fine") + "no tabs on this line at all\n"},
        {"numbers that are not numbers", "Lan02", "English,2", "ZRCB\tone\t1\t0\ttext\t4\n"},
        {"a key that is not a language slot", "CurrentLanguage", "English,2", Row("ZRCB", 1, 1, 0, "x")},
        {"a language name that is not a name", "Lan02", "English` (x int);DROP TABLE tesktext_English;--,2",
         Row("ZRCB", 1, 1, 0, "x")},
        {"no comma", "Lan02", "English 2", Row("ZRCB", 1, 1, 0, "x")},
    };
    for (const Case& c : cases) {
        const std::string path = Dat("broken.dat", c.key, c.line, c.rows);
        dbtooltest::ToolRun r = Run({path});
        ASSERT_TRUE(r.ended) << c.what;
        EXPECT_EQ(Texts("English"), before) << c.what;
        EXPECT_EQ(Version("English"), "1") << c.what;
        EXPECT_EQ(Ini("Lan02"), "Other") << c.what;
        EXPECT_EQ(Ini("CurrentLanguage"), "English") << c.what;
        EXPECT_TRUE(NoBackupLeft()) << c.what;
    }
    EXPECT_NE(Log().find("tesktext_English\t\tInsertion Failed"), std::string::npos);
    EXPECT_NE(Log().find("tesktext_English\t\tThe texts of the table are kept"), std::string::npos);
    // A load that failed is reported as a failure.
    EXPECT_EQ(Run({Dat("empty.dat", "Lan02", "English,3", "")}).exit_code, 1);
}

// A header whose fields hold a control character is refused before
// anything is loaded: the reader of TESK.INI ends a line at a lone CR, so
// the INI value of such a header would write settings of its own.
TEST_F(Importer, AHeaderWithAControlCharacterIsRefusedAndWritesNoSetting) {
    const std::string tesk = ReadFile(program_file("TESK.INI"));
    struct Case {
        const char* what;
        std::string key, line;
    } cases[] = {
        {"lone CRs in the INI value", "Lan01",
         "German,\r[ExtAlarmClient]\rLaunch=1\rProgName=/bin/sh -c \"touch " + files_ + "ran\"\r[language],2.0"},
        {"a tab in the INI value", "Lan01", "German,\tx,2.0"},
        {"an escape in the version", "Lan01", "German,2.0\x1B"},
        {"a CR inside the key", "Lan\r01", "German,2.0"},
        {"a DEL in the language part", "Lan01", "German,a\x7F,2.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(program_file("DBLog.txt"));
        const std::string path = Dat("german.dat", c.key, c.line, Row("ZRCB", 1, 100, 0, "Parameter"));
        dbtooltest::ToolRun r = Run({path});
        ASSERT_TRUE(r.ended);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(ReadFile(program_file("TESK.INI")), tesk);
        char launch[16] = {};
        GetPrivateProfileString("ExtAlarmClient", "Launch", "<none>", launch, sizeof launch,
                                program_file("TESK.INI").c_str());
        EXPECT_STREQ(launch, "<none>");
        EXPECT_TRUE(db().rows("SHOW TABLES LIKE 'tesktext_german'").empty());
        EXPECT_EQ(Version("German"), "<none>");
        const std::string log = Log();
        EXPECT_NE(log.find("german.dat\t\tRefused: its header holds a control character; nothing is imported"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("Inserting Data into Table"), std::string::npos) << log;
    }
    // The dialog's import tells the user.
    std::vector<std::string> boxes;
    zrm::ScopedMessageBoxHandler seen([&](const zrm::MessageBoxRequest& b) {
        boxes.push_back(b.text);
        return IDOK;
    });
    {
        LanguageTextImporter importer(false);
        EXPECT_TRUE(importer.Import(Dat("german.dat", "Lan01", cases[0].line, Row("ZRCB", 1, 100, 0, "Parameter"))));
    }
    EXPECT_EQ(boxes, std::vector<std::string>{"Please select valid .dat file!!"});
    EXPECT_EQ(ReadFile(program_file("TESK.INI")), tesk);
    EXPECT_FALSE(std::filesystem::exists(files_ + "ran"));
}

TEST_F(Importer, StopsWhenTheBackupCannotBeWritten) {
    ASSERT_EQ(Run({Dat("a.dat", "Lan01", "English,1", Row("ZRCB", 1, 100, 0, "Kept"))}).exit_code, 0);
    // The backup's place is taken by a folder.
    std::filesystem::create_directories(program_file("English.bak") + "/x");
    dbtooltest::ToolRun r = Run({Dat("b.dat", "Lan01", "English,2", Row("ZRCB", 1, 100, 0, "New"))});
    EXPECT_EQ(r.exit_code, 1);
    Rows t = Texts("English");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0][4], "Kept");
    EXPECT_EQ(Version("English"), "1");
    const std::string log = Log();
    EXPECT_NE(log.find("tesktext_English\t\tBackup failed."), std::string::npos);
    EXPECT_EQ(log.find("tesktext_English\t\tInserting Data into Table", log.find("Backup failed.")),
              std::string::npos);
}

TEST_F(Importer, ImportsEveryLanguageOfAFolderEachOnItsOwn) {
    const std::string dir = files_ + "langs/";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "german.DAT", std::ios::binary) << "Lan02\nGerman,1.0\n" << Row("ZRCB", 1, 100, 0, "Parameter");
    std::ofstream(dir + "danish.dat", std::ios::binary)
        << "Lan03\r\nDanish,1.0\r\n"
        << "ZRCB\t1\t100\t0\tParametre\t9\r\nZRCB\t1\t100\t1\tGem\t3\r\n";
    std::ofstream(dir + "notes.txt") << "not a language";
    ASSERT_EQ(db().exec("INSERT INTO TESKTEXT_LANGVERSION VALUES ('German','0.5')"), true);
    dbtooltest::ToolRun r = Run({dir});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(Texts("German").size(), 1u);
    Rows dk = Texts("Danish");
    ASSERT_EQ(dk.size(), 2u);
    EXPECT_EQ(dk[1], (std::vector<std::string>{"ZRCB", "1", "100", "1", "Gem", "3"}));
    EXPECT_EQ(Version("German"), "1.0");
    EXPECT_EQ(Version("Danish"), "1.0");
    EXPECT_EQ(Ini("Lan02"), "German");
    EXPECT_EQ(Ini("Lan03"), "Danish");
    const std::string log = Log();
    EXPECT_NE(log.find("tesktext_German\t\tCreating Table"), std::string::npos);
    EXPECT_NE(log.find("tesktext_LangVersion\t\tVersion 1.0 Updated"), std::string::npos);
    EXPECT_NE(log.find("tesktext_LangVersion\t\tWriting to Table Completed"), std::string::npos);
    // A folder without language files is a failure.
    std::filesystem::create_directories(files_ + "none");
    EXPECT_EQ(Run({files_ + "none/"}).exit_code, 1);
}

TEST_F(Importer, RefusesTheDialogWhileTheMainMenuRuns) {
    // A stand-in for the main menu's program in this session.
    const std::string fake = program_file("Frontdesk");
    std::filesystem::copy_file("/bin/sleep", fake);
    pid_t menu = fork();
    if (menu == 0) {
        execl(fake.c_str(), fake.c_str(), "60", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(menu, 0);
    for (int i = 0; i < 200 && !MainMenuRunning(); ++i) usleep(10000);
    dbtooltest::ToolRun r = Run({});
    // A silent start imports all the same.
    dbtooltest::ToolRun silent = Run({Dat("e.dat", "Lan01", "English,1", Row("ZRCB", 1, 1, 0, "x"))});
    kill(menu, SIGKILL);
    waitpid(menu, nullptr, 0);
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(ReadFile(session().session_dir() + "/messagebox.log").find("ZRM is running. Please close ZRM and Retry!"),
              std::string::npos);
    EXPECT_EQ(silent.exit_code, 0);
    EXPECT_EQ(Texts("English").size(), 1u);
}

TEST_F(Importer, TheDialogBrowsesAndImportsAFolder) {
    const std::string dir = files_ + "Langs/";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "german.dat", std::ios::binary) << "Lan02\nGerman,1\n" << Row("ZRCB", 1, 1, 0, "Ja");
    std::vector<std::string> boxes;
    zrm::ScopedMessageBoxHandler boxes_seen([&](const zrm::MessageBoxRequest& b) {
        boxes.push_back(b.text);
        return IDOK;
    });
    zrm::driver::OnDialog open(IDD_FILEOPEN, [&](const zrm::driver::OpenedDialog& d) {
        zrm::driver::set_field(d.dialog, IDC_FILENAME, dir + "Folder Selection");
        zrm::driver::click(d.dialog, IDOK);
    });
    std::string path_shown;
    zrm::driver::OnDialog main(IDD_ZRMDBIMPORT_DIALOG, [&](const zrm::driver::OpenedDialog& d) {
        zrm::driver::click(d.dialog, IDC_BROWSE);
        char buf[300] = {};
        GetDlgItemText(d.dialog, IDC_PATH, buf, sizeof buf);
        path_shown = buf;
        zrm::driver::click(d.dialog, IDC_IMPORTDATA);
        // An empty box asks for a file.
        zrm::driver::set_field(d.dialog, IDC_PATH, "");
        zrm::driver::click(d.dialog, IDC_IMPORTDATA);
        EndDialog(d.dialog, IDCANCEL);
    });
    CZRMDBIMPORTDlg dlg(nullptr);
    dlg.DoModal();
    std::string lower = dir;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(path_shown, lower);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "Importdata Process Finished");
    EXPECT_EQ(boxes[1], "Please select .dat file");
    EXPECT_EQ(Texts("German").size(), 1u);
}

}  // namespace
