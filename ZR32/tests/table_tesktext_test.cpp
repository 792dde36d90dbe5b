// The language text tables TESKTEXT_<language>, the language file that names
// them, and the text-table version table, against the real server.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "LANGVERSION.h"
#include "KillConnection.h"
#include "TESKTEXT.h"
#include "TableFixture.h"
#include "ZRTexts.h"

namespace {

using zrtest::Marked;
using zrtest::Put;
using zrtest::RowTexts;

TESKTEXT Text(const char* task, int16_t type, uint16_t index, uint16_t sub, const char* text) {
    TESKTEXT r{};
    Put(r.szTaskName, task, sizeof r.szTaskName);
    r.iTextType = type;
    r.iIndex = index;
    r.iSubIndex = sub;
    Put(r.szText, text, sizeof r.szText);
    r.iLength = static_cast<int16_t>(std::strlen(text));
    return r;
}

TESKTEXT_KEY KeyOf(const char* task, int16_t type, uint16_t index, uint16_t sub) {
    TESKTEXT_KEY k{};
    Put(k.szTaskName, task, sizeof k.szTaskName);
    k.iTextType = type;
    k.iIndex = index;
    k.iSubIndex = sub;
    return k;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class TextTables : public zrtest::TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        // The installation folder is a drive path of TESK.INI.
        drives_ = session().root() + "/drives";
        std::filesystem::create_directories(drives_ + "/c/zrm");
        setenv("ZRM_DRIVE_ROOT", drives_.c_str(), 1);
        WriteTeskIni("[Install]\r\nDefaultDir=C:\\ZRM\\\r\n");
        ASSERT_TRUE(db().exec("DELETE FROM tesktext_English"));
        ASSERT_TRUE(db().exec("DELETE FROM TESKTEXT_LANGVERSION"));
        StartRecordInterface();
    }
    void TearDown() override {
        TableTest::TearDown();
        unsetenv("ZRM_DRIVE_ROOT");
    }
    void FillEnglish() {
        for (TESKTEXT t : {Text("ALARM", 1, 100, 0, "Alarms"), Text("ALARM", 1, 100, 7, "Acknowledge"),
                           Text("ALARM", 1, 100, 3, "Close"), Text("ALARM", 1, 101, 0, "Other dialog"),
                           Text("ALARM", 3, 5, 0, "A string"), Text("FRONT", 1, 100, 0, "Front")}) {
            ASSERT_EQ(DbInsertC("TESKTEXT", 0, &t, sizeof t), 0);
        }
    }
    std::string drives_;
};

TEST_F(TextTables, LanguageFileIsWrittenAndReadInTheInstallationFolder) {
    EXPECT_EQ(CMySQLTESKTEXT::LanguageFilePath(), drives_ + "/c/zrm/CurrentLanguage.dat");
    ASSERT_TRUE(CMySQLTESKTEXT::WriteLanguageFile("English"));
    EXPECT_EQ(ReadFile(drives_ + "/c/zrm/CurrentLanguage.dat"), "English");  // the name alone
    EXPECT_EQ(CMySQLTESKTEXT::ReadLanguageFile(), "English");
    // Only names of letters and digits are written; the file stays as it was.
    EXPECT_FALSE(CMySQLTESKTEXT::WriteLanguageFile("English; DROP TABLE BRUGER"));
    EXPECT_FALSE(CMySQLTESKTEXT::WriteLanguageFile(""));
    EXPECT_FALSE(CMySQLTESKTEXT::WriteLanguageFile(std::string(50, 'a')));
    EXPECT_EQ(CMySQLTESKTEXT::ReadLanguageFile(), "English");

    Open("TESKTEXT");
    FillEnglish();
    EXPECT_EQ(CMySQLTESKTEXT::Existing()->Language(), "English");
    TESKTEXT_KEY k = KeyOf("ALARM", 3, 5, 0);
    TESKTEXT r{};
    ASSERT_EQ(DbGetC("TESKTEXT", 0, &k, 15, &r, sizeof r, 5, 0), 0);
    EXPECT_STREQ(r.szText, "A string");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM tesktext_English"), "6");

    // The language is fixed for the life of the instance; after the last
    // close the next instance reads the file again.
    ASSERT_TRUE(CMySQLTESKTEXT::WriteLanguageFile("Dansk"));
    ASSERT_EQ(DbGetC("TESKTEXT", 0, &k, 15, &r, sizeof r, 5, 0), 0);
    Close("TESKTEXT");
    ASSERT_TRUE(db().exec("CREATE TABLE IF NOT EXISTS tesktext_Dansk LIKE tesktext_English"));
    ASSERT_TRUE(db().exec("DELETE FROM tesktext_Dansk"));
    ASSERT_TRUE(db().exec("INSERT INTO tesktext_Dansk VALUES ('ALARM', 3, 5, 0, 'En tekst', 8)"));
    Open("TESKTEXT");
    EXPECT_EQ(CMySQLTESKTEXT::Existing()->Language(), "Dansk");
    ASSERT_EQ(DbGetC("TESKTEXT", 0, &k, 15, &r, sizeof r, 5, 0), 0);
    EXPECT_STREQ(r.szText, "En tekst");
}

TEST_F(TextTables, ALanguageThatIsNoNameNamesNoTable) {
    // A missing file: the name ends in the underscore, a table that is not there.
    Open("TESKTEXT");
    EXPECT_EQ(CMySQLTESKTEXT::Existing()->Language(), "");
    TESKTEXT_KEY k = KeyOf("ALARM", 3, 5, 0);
    TESKTEXT r{};
    EXPECT_EQ(DbGetC("TESKTEXT", 0, &k, 15, &r, sizeof r, 5, 0), 9);
    EXPECT_TRUE(Traced("FROM TESKTEXT_ "));
    Close("TESKTEXT");
    // A file written by hand with more than a name: nothing runs.
    std::ofstream(drives_ + "/c/zrm/CurrentLanguage.dat") << "English WHERE 1=0 UNION SELECT * FROM BRUGER";
    trace_.clear();
    Open("TESKTEXT");
    EXPECT_EQ(DbGetC("TESKTEXT", 0, &k, 15, &r, sizeof r, 5, 0), 1);
    TESKTEXT t = Text("X", 3, 1, 0, "x");
    EXPECT_EQ(DbInsertC("TESKTEXT", 0, &t, sizeof t), 1);
    EXPECT_EQ(DbUpdateC("TESKTEXT", 0, &t, sizeof t), 1);
    EXPECT_FALSE(Traced("UNION"));
    EXPECT_TRUE(Traced("names no language"));
}

TEST_F(TextTables, DialogTextsInSubIndexOrder) {
    ASSERT_TRUE(CMySQLTESKTEXT::WriteLanguageFile("English"));
    Open("TESKTEXT");
    FillEnglish();
    // A relative get that no get came before answers 9.
    TESKTEXT r{};
    EXPECT_EQ(DbRelGetC("TESKTEXT", 0, &r, sizeof r, 6, 0), 9);
    // DbOp 9 on (task, 1, 100, 0): the title of the dialog, then its controls.
    TESKTEXT_KEY k = KeyOf("ALARM", 1, 100, 0);
    std::vector<std::string> got;
    for (short st = DbGetC("TESKTEXT", 0, &k, 15, &r, sizeof r, 9, 0); st == 0;
         st = DbRelGetC("TESKTEXT", 0, &r, sizeof r, 6, 0)) {
        got.push_back(std::string(r.szTaskName) + "/" + std::to_string(r.iTextType) + "/" +
                      std::to_string(r.iIndex) + "/" + std::to_string(r.iSubIndex) + " " + r.szText);
    }
    // Each key column is at least the key's: the rows of dialog 101 and of
    // the strings (kind 3, index 5) are not all rows after the key.
    EXPECT_EQ(got, (std::vector<std::string>{"ALARM/1/100/0 Alarms", "ALARM/1/100/3 Close",
                                             "ALARM/1/100/7 Acknowledge", "ALARM/1/101/0 Other dialog",
                                             "FRONT/1/100/0 Front"}));
    TESKTEXT_KEY absent = KeyOf("NOSUCH", 3, 1, 0);
    Marked<sizeof(TESKTEXT)> rec;
    EXPECT_EQ(DbGetC("TESKTEXT", 0, &absent, 15, rec.bytes, sizeof(TESKTEXT), 5, 0), 9);
    EXPECT_EQ(rec.bytes[0], 0xEE);
}

TEST_F(TextTables, Writes) {
    ASSERT_TRUE(CMySQLTESKTEXT::WriteLanguageFile("English"));
    Open("TESKTEXT");
    FillEnglish();
    TESKTEXT u = Text("ALARM", 3, 5, 0, "Changed");
    ASSERT_EQ(DbUpdateC("TESKTEXT", 0, &u, sizeof u), 0);
    EXPECT_EQ(Value("SELECT szText FROM tesktext_English WHERE iTextType = 3"), "Changed");
    TESKTEXT none = Text("ALARM", 3, 6, 0, "x");
    EXPECT_EQ(DbUpdateC("TESKTEXT", 0, &none, sizeof none), 9);
    // Another key number would rewrite every row: refused.
    EXPECT_EQ(DbUpdateC("TESKTEXT", 1, &u, sizeof u), 1);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM tesktext_English WHERE szText = 'Changed'"), "1");
    EXPECT_EQ(DbInsertC("TESKTEXT", 0, nullptr, 0), 1);
    // Delete does nothing.
    TESKTEXT_KEY k = KeyOf("ALARM", 3, 5, 0);
    ASSERT_EQ(DbGetC("TESKTEXT", 0, &k, 15, &u, sizeof u, 5, 0), 0);
    EXPECT_EQ(DbDeleteC("TESKTEXT", 0), 0);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM tesktext_English"), "6");
    // A text as long as its field, ending in a backslash, with apostrophes and bytes above 0x7F.
    TESKTEXT in{};
    std::memcpy(in.szTaskName, "'\\\x80\xFF\"%_\\", 8);
    in.iTextType = -1;
    in.iIndex = 65535;
    in.iSubIndex = 65535;
    for (int i = 0; i < 254; ++i) in.szText[i] = "'\\\xE6\xF8\xE5\x80\xFFx"[i % 8];
    in.szText[253] = '\\';
    in.iLength = -32768;
    ASSERT_EQ(DbInsertC("TESKTEXT", 0, &in, sizeof in), 0);
    TESKTEXT out{};
    TESKTEXT_KEY ik{};
    std::memcpy(&ik, &in, sizeof ik);
    ASSERT_EQ(DbGetC("TESKTEXT", 0, &ik, 15, &out, sizeof out, 5, 0), 0);
    EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
}

// The look-up of one text: every row of its key in turn, the rows of a table
// made again under the same name, and a connection the server dropped.
TEST_F(TextTables, OneTextKeepsItsRowsThroughANewTableAndALostConnection) {
    ASSERT_TRUE(CMySQLTESKTEXT::WriteLanguageFile("English"));
    Open("TESKTEXT");
    FillEnglish();
    TESKTEXT second = Text("ALARM", 3, 5, 0, "A second string");
    ASSERT_EQ(DbInsertC("TESKTEXT", 0, &second, sizeof second), 0);
    auto walk = [] {
        TESKTEXT_KEY k = KeyOf("ALARM", 3, 5, 0);
        TESKTEXT r{};
        std::vector<std::string> got;
        for (short st = DbGetC("TESKTEXT", 0, &k, 15, &r, sizeof r, 5, 0); st == 0;
             st = DbRelGetC("TESKTEXT", 0, &r, sizeof r, 6, 0))
            got.push_back(r.szText);
        return got;
    };
    EXPECT_EQ(walk(), (std::vector<std::string>{"A string", "A second string"}));

    // Another program brings in the texts again: a new table under the name.
    ASSERT_TRUE(db().exec("CREATE TABLE tesktext_new LIKE tesktext_English"));
    ASSERT_TRUE(db().exec("INSERT INTO tesktext_new (szTaskName, iTextType, iIndex, iSubIndex, szText, iLength) "
                          "VALUES ('ALARM', 3, 5, 0, NULL, 0)"));
    ASSERT_TRUE(db().exec("RENAME TABLE tesktext_English TO tesktext_old, tesktext_new TO tesktext_English"));
    ASSERT_TRUE(db().exec("DROP TABLE tesktext_old"));
    Marked<sizeof(TESKTEXT)> rec;
    TESKTEXT_KEY k = KeyOf("ALARM", 3, 5, 0);
    ASSERT_EQ(DbGetC("TESKTEXT", 0, &k, 15, rec.bytes, sizeof(TESKTEXT), 5, 0), 0);
    EXPECT_STREQ(rec.As<TESKTEXT>().szTaskName, "ALARM");
    EXPECT_EQ(DbRelGetC("TESKTEXT", 0, rec.bytes, sizeof(TESKTEXT), 6, 0), 9);
    TESKTEXT back = Text("ALARM", 3, 5, 0, "Back");
    ASSERT_EQ(DbUpdateC("TESKTEXT", 0, &back, sizeof back), 0);

    // The server drops the connection of the record interface.
    ASSERT_TRUE(KillRecordConnection(CMySQLTESKTEXT::Existing(), "TESKTEXT", db()));
    EXPECT_EQ(walk(), (std::vector<std::string>{"Back"}));
}

// Another program switches the language while this one opens the table
// again and again: the file written in place, renamed over and removed,
// TESK.INI pointing to another installation folder.
TEST_F(TextTables, EveryOpeningSeesAnotherProgramsLanguageSwitch) {
    const std::string lang = drives_ + "/c/zrm/CurrentLanguage.dat";
    const std::string other = drives_ + "/d/zrm/CurrentLanguage.dat";
    std::filesystem::create_directories(drives_ + "/d/zrm");
    std::ofstream(other) << "Svenska";
    ASSERT_TRUE(CMySQLTESKTEXT::WriteLanguageFile("English"));
    auto opened = [&] {
        Open("TESKTEXT");
        std::string language = CMySQLTESKTEXT::Existing()->Language();
        Close("TESKTEXT");
        return language;
    };
    ASSERT_EQ(opened(), "English");
    ASSERT_EQ(opened(), "English");
    const std::string tesk = "'" + program_file("TESK.INI") + "'";
    const std::string teskD = "printf '[Systeminfo]\\r\\nZRServerMode=0\\r\\n[Install]\\r\\nDefaultDir=D:\\\\ZRM\\\\\\r\\n' > ";
    struct Step {
        const char* what;
        std::string command;
        const char* language;
    };
    const Step steps[] = {
        {"written in place", "printf Dansk > '" + lang + "'", "Dansk"},
        {"renamed over", "printf Norsk > '" + lang + ".new' && mv '" + lang + ".new' '" + lang + "'", "Norsk"},
        {"removed", "rm '" + lang + "'", ""},
        {"written again in upper case", "printf Dansk > '" + drives_ + "/c/zrm/CURRENTLANGUAGE.DAT'", "Dansk"},
        {"another folder, TESK.INI written in place", teskD + tesk, "Svenska"},
        {"written in the other folder", "printf Suomi > '" + other + "'", "Suomi"},
        {"the folder back, TESK.INI renamed over", "sed -i 's/D:/C:/' " + tesk, "Dansk"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_EQ(std::system(step.command.c_str()), 0);
        EXPECT_EQ(opened(), step.language);
        EXPECT_EQ(opened(), step.language);
    }
}

// The program folder reached through a link cannot be watched: the files are
// read at every opening, and each switch shows at the next one.
TEST_F(TextTables, ThroughALinkedProgramFolderEveryOpeningReadsTheLanguage) {
    const std::string lang = drives_ + "/c/zrm/CurrentLanguage.dat";
    const std::string linked = session().root() + "/linked-program";
    std::filesystem::create_directory_symlink(session().program_dir(), linked);
    const std::string was = std::getenv("ZRM_PROGRAM_DIR");
    setenv("ZRM_PROGRAM_DIR", linked.c_str(), 1);
    for (const char* language : {"English", "Dansk", "Norsk"}) {
        SCOPED_TRACE(language);
        ASSERT_EQ(std::system(("printf " + std::string(language) + " > '" + lang + "'").c_str()), 0);
        for (int twice = 0; twice < 2; ++twice) {
            Open("TESKTEXT");
            EXPECT_EQ(CMySQLTESKTEXT::Existing()->Language(), language);
            Close("TESKTEXT");
        }
    }
    setenv("ZRM_PROGRAM_DIR", was.c_str(), 1);
}

// Another program changes what the paths of the two files lead to, not the
// files through their own names: a folder on the way moved or linked, a
// folder of the exact letter case beside the one found without case, the
// language file written through another name, a mount over a folder. Each
// road shows at the next two openings, in the texts as well.
TEST_F(TextTables, EveryOpeningFollowsWhereThePathsLead) {
    // The mounts are this test's own: a namespace of its thread (and of the
    // commands it starts), so that none outlives the test even if it dies.
    ASSERT_EQ(unshare(CLONE_NEWNS), 0) << std::strerror(errno);
    ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
    ASSERT_TRUE(db().exec("CREATE TABLE IF NOT EXISTS tesktext_Dansk LIKE tesktext_English"));
    ASSERT_TRUE(db().exec("CREATE TABLE IF NOT EXISTS tesktext_Svenska LIKE tesktext_English"));
    ASSERT_TRUE(db().exec("CREATE TABLE IF NOT EXISTS tesktext_Deutsch LIKE tesktext_English"));
    for (const char* t : {"tesktext_Dansk", "tesktext_Svenska", "tesktext_Deutsch"})
        ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t));
    ASSERT_TRUE(db().exec("INSERT INTO tesktext_English VALUES ('ALARM', 3, 5, 0, 'A string', 8)"));
    ASSERT_TRUE(db().exec("INSERT INTO tesktext_Dansk VALUES ('ALARM', 3, 5, 0, 'En tekst', 8)"));
    ASSERT_TRUE(db().exec("INSERT INTO tesktext_Svenska VALUES ('ALARM', 3, 5, 0, 'En text', 7)"));
    ASSERT_TRUE(db().exec("INSERT INTO tesktext_Deutsch VALUES ('ALARM', 3, 5, 0, 'Ein Text', 8)"));
    const std::map<std::string, std::string> texts = {
        {"English", "A string"}, {"Dansk", "En tekst"}, {"Svenska", "En text"}, {"Deutsch", "Ein Text"}};
    const std::string was = std::getenv("ZRM_PROGRAM_DIR");
    const std::string wasDrives = drives_;
    struct Road {
        const char* what;
        std::string command;  // run in the road's folder R
        const char* language;
        std::vector<std::string> mounts;  // under R, unmounted at the end
    };
    const std::string lang = "drives/c/zrm/CurrentLanguage.dat";
    const Road roads[] = {
        {"an ancestor folder renamed and made again",
         "mv drives/c drives/c.old && mkdir -p drives/c/zrm && printf Dansk > " + lang, "Dansk", {}},
        {"an ancestor replaced by a link",
         "mkdir -p other/zrm && printf Dansk > other/zrm/CurrentLanguage.dat && mv drives/c drives/c.old && "
         "ln -s \"$PWD/other\" drives/c",
         "Dansk", {}},
        {"a folder of the exact case beside the one found without case",
         "mkdir drives/c/ZRM && printf Dansk > drives/c/ZRM/CurrentLanguage.dat", "Dansk", {}},
        // A name of the same length: only the file's times tell.
        {"the language file written through a hard link in another folder", "printf Deutsch > linked/Language.dat",
         "Deutsch", {}},
        {"a bind mount over the folder",
         "mkdir bound && printf Dansk > bound/CurrentLanguage.dat && mount --bind bound drives/c/zrm", "Dansk",
         {"drives/c/zrm"}},
        {"a tmpfs mount over the folder", "mount -t tmpfs zrmtest drives/c/zrm && printf Dansk > " + lang, "Dansk",
         {"drives/c/zrm"}},
        {"a bind mount over the program folder",
         "mkdir program2 && cp program/DATABASE.INI program2/ && "
         "printf '[Systeminfo]\\r\\nZRServerMode=0\\r\\n[Install]\\r\\nDefaultDir=D:\\\\ZRM\\\\\\r\\n' > "
         "program2/TESK.INI && mount --bind program2 program",
         "Svenska", {"program"}},
    };
    // A world for each road: a program folder with TESK.INI and the
    // database settings, and a drive whose folder zrm is found without case
    // for C:\ZRM\ and holds the language file, with a hard link to it
    // elsewhere; D:\ZRM\ holds another language.
    auto world = [&](size_t i) { return session().root() + "/road" + std::to_string(i); };
    for (size_t i = 0; i < std::size(roads); ++i) {
        const std::string R = world(i);
        std::filesystem::create_directories(R + "/program");
        std::filesystem::create_directories(R + "/drives/c/zrm");
        std::filesystem::create_directories(R + "/drives/d/zrm");
        std::filesystem::create_directories(R + "/linked");
        std::filesystem::copy_file(session().program_dir() + "/DATABASE.INI", R + "/program/DATABASE.INI");
        std::ofstream(R + "/program/TESK.INI") << "[Systeminfo]\r\nZRServerMode=0\r\n[Install]\r\nDefaultDir=C:\\ZRM\\\r\n";
        std::ofstream(R + "/" + lang) << "English";
        std::ofstream(R + "/drives/d/zrm/CurrentLanguage.dat") << "Svenska";
        std::filesystem::create_hard_link(R + "/" + lang, R + "/linked/Language.dat");
    }
    // As at a running site, the files were written well before: a language
    // read from files written within the file system's clock step could be
    // read again without need, and the roads would not be taken from a
    // language kept.
    const auto settled = [&] {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        struct stat st {};
        if (stat((world(std::size(roads) - 1) + "/linked/Language.dat").c_str(), &st) != 0) return false;
        return now.tv_sec > st.st_ctim.tv_sec + 2;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!settled() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(settled()) << "the files' change times do not age";
    for (size_t i = 0; i < std::size(roads); ++i) {
        const Road& road = roads[i];
        SCOPED_TRACE(road.what);
        const std::string R = world(i);
        setenv("ZRM_PROGRAM_DIR", (R + "/program").c_str(), 1);
        setenv("ZRM_DRIVE_ROOT", (R + "/drives").c_str(), 1);
        struct Unmount {
            std::vector<std::string> points;
            ~Unmount() {
                for (auto it = points.rbegin(); it != points.rend(); ++it) umount2(it->c_str(), MNT_DETACH);
            }
        } unmount;
        for (const std::string& m : road.mounts) unmount.points.push_back(R + "/" + m);
        auto opened = [&] {
            Open("TESKTEXT");
            std::string language = CMySQLTESKTEXT::Existing()->Language();
            Close("TESKTEXT");
            char text[255] = {};
            ZRGetStringTxtTaskName("ALARM", 5, text, sizeof text);
            return language + ": " + text;
        };
        const std::string english = "English: " + texts.at("English");
        ASSERT_EQ(opened(), english);
        ASSERT_EQ(opened(), english);
        ASSERT_EQ(std::system(("cd '" + R + "' && " + road.command).c_str()), 0);
        const std::string now = std::string(road.language) + ": " + texts.at(road.language);
        EXPECT_EQ(opened(), now);
        EXPECT_EQ(opened(), now);
    }
    setenv("ZRM_PROGRAM_DIR", was.c_str(), 1);
    setenv("ZRM_DRIVE_ROOT", wasDrives.c_str(), 1);
}

// ---- TESKTEXT_LANGVERSION ----

TEST_F(TextTables, LanguageVersions) {
    Open("TESKTEXT_LANGVERSION");
    ASSERT_TRUE(db().exec("INSERT INTO tesktext_LangVersion VALUES ('English','1.02'), ('Dansk','2.123456'), "
                          "('O''Brien','x\\\\')"));
    struct Case {
        const char* name;
        short op, len, status;
        const char* version;  // nullptr: the record is untouched
    };
    const Case cases[] = {
        {"English", 5, 30, 0, "1.02"},
        {"Dansk", 5, 30, 0, "2.12"},  // a longer stored text comes back cut to 4
        {"O'Brien", 5, 30, 0, "x\\"},
        {"German", 5, 30, 9, nullptr},
        {"German", 5, 0, 4, nullptr},  // existence test
        {"English", 5, 0, 0, nullptr},
        {"F", 9, 30, 0, "x\\"},  // ">=" reads descending: the largest name first
        {"F", 11, 30, 0, "2.12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.op << " " << c.len);
        char key[30] = {};
        Put(key, c.name, sizeof key);
        Marked<sizeof(TESKTEXT_LANGVERSION)> rec;
        ASSERT_EQ(DbGetC("TESKTEXT_LANGVERSION", 0, key, 30, rec.bytes, c.len, c.op, 0), c.status);
        if (c.version) {
            EXPECT_STREQ(rec.As<TESKTEXT_LANGVERSION>().szLangVersion, c.version);
        } else {
            EXPECT_EQ(rec.bytes[0], 0xEE);
        }
    }
    TESKTEXT_LANGVERSION v{};
    Put(v.szLangName, "English", sizeof v.szLangName);
    Put(v.szLangVersion, "1.03", sizeof v.szLangVersion);
    ASSERT_EQ(DbUpdateC("TESKTEXT_LANGVERSION", 0, &v, sizeof v), 0);
    EXPECT_EQ(Value("SELECT szLangVersion FROM TESKTEXT_LANGVERSION WHERE szLangName = 'English'"), "1.03");
    // Another key number would set every version: refused.
    EXPECT_EQ(DbUpdateC("TESKTEXT_LANGVERSION", 1, &v, sizeof v), 1);
    Put(v.szLangName, "German", sizeof v.szLangName);
    EXPECT_EQ(DbUpdateC("TESKTEXT_LANGVERSION", 0, &v, sizeof v), 9);
    // Insert does not create a row.
    EXPECT_EQ(DbInsertC("TESKTEXT_LANGVERSION", 0, &v, sizeof v), 0);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM TESKTEXT_LANGVERSION"), "3");
}

}  // namespace
