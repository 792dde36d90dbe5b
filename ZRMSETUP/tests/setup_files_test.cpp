// The configuration record read from and written to TESK.INI, MLNK.INI, the
// batch file and the autostart entry: old keys and separators, the router's
// fixed columns, no drift across saves, whole saves or none.
#include <algorithm>

#include "SetupFixture.h"
#include "zrtest/program_harness.h"

namespace {

using setuptest::SetupTest;

// An older configuration: a comma as separator, the single modem port key,
// a terminal server whose set-up file lies elsewhere, a router style and a
// line beyond the count.
const char* const kOldMlnk =
    "[PC]\r\nPCSysAdr=002:124\r\nPort3=2,19200\r\n"
    "[Modem]\r\nModemPort=2\r\nInitiate1=Std,AT&F\r\nInitiate4=NoComma\r\n"
    "[MSS1]\r\nPort0=1\xA6" "9600\xA6" "10\xA6" "0\xA6" "2\xA6" "10.0.0.5\xA6" "0.0.0.0\xA6" "255.0.0.0\xA6" "23\xA6"
    "C:\\other\\MSS200.cfg\r\n"
    "[Router]\r\nRouterStyle=1\r\nLineCount=4\r\n"
    "Line1=257\xA6" "381\xA6" "20\xA6" " \xA6" "4       ;002:001 -> 002:125\r\n"
    "Line2=385\xA6" "509\xA6" "12         ;003:001 -> 003:125\r\n"
    "Line3=1\xA6" "2\xA6" "3\r\n"
    "[Own]\r\nKeep=this\r\n";

TEST_F(SetupTest, DefaultsAreWrittenInTheFilesForm) {
    SetupDefaults(::Setup().defaults);
    SetupConfig& w = ReadWork();  // no files yet: everything from the defaults
    EXPECT_EQ(w.AlarmSound, 2);
    EXPECT_EQ(w.RouterLineCount, 2);
    EXPECT_EQ(w.RouterBlock[0].From, 255 * 128 + 1);
    EXPECT_EQ(w.RouterBlock[1].To, 32765);
    w.CollectHour = 7;
    w.CollectMinute = 30;
    ASSERT_EQ(SetupWriteConfig(w), 1);
    EXPECT_EQ(Mlnk("PC", "PCSysAdr"), "255:124");
    EXPECT_EQ(Mlnk("PC", "PortArray"), "1,1,1,0,0");
    EXPECT_EQ(Tesk("ZRLOG", "CollectTime"), "450");
    EXPECT_EQ(Tesk("Alarm", "AlarmPrint"), "no");
    EXPECT_EQ(Tesk("ScreenSave", "NotActiv"), "NONE");
    EXPECT_EQ(Mlnk("Router", "LineCount"), "2");
    EXPECT_EQ(Mlnk("Router", "Line1").substr(0, 9), "1\xA6" "32765\xA6" "1");
    EXPECT_EQ(Mlnk("Router", "Line2"), "<none>");
    EXPECT_EQ(Mlnk("ZR2-Router", "Line0").substr(60), ";00.000.031:0897 -> 00.000.031:1021");
    EXPECT_EQ(Mlnk("Modem", "Port0"), "0\xA6" "9600\xA6" "10\xA6" "1\xA6" "1");
    EXPECT_TRUE(w.RouterBlock.empty()) << "the blocks are released after writing";
    SetupConfig& again = ReadWork();
    EXPECT_EQ(again.CollectHour, 7);
    EXPECT_EQ(again.CollectMinute, 30);
}

TEST_F(SetupTest, OldKeysAndSeparatorsAreReadAndWrittenInTheCurrentForm) {
    Write(GetINIFullPath("MLNK.INI"), kOldMlnk);
    SetupConfig& w = ReadWork();
    EXPECT_STREQ(w.PCNet, "002");
    EXPECT_EQ(w.Lines[13].Port, 2);
    EXPECT_STREQ(w.Lines[13].Speed, "19200");
    EXPECT_EQ(w.Lines[20].Port, 2) << "the single modem port key";
    EXPECT_EQ(w.Lines[20].Initiate, 1);
    EXPECT_EQ(std::string(w.Lines[30].ConfigFile), install() + "\\DATAB\\MSS200.cfg");
    ASSERT_EQ(w.RouterLineCount, 4);
    EXPECT_EQ(w.RouterBlock[1].Channel, 20);
    EXPECT_STREQ(w.RouterBlock[1].Phone, "");
    EXPECT_EQ(w.RouterBlock[1].Initiate, 4);
    EXPECT_EQ(w.RouterBlock[2].Channel, 12);
    EXPECT_EQ(w.RouterBlock[3].From, 1) << "Line3 of the file is not read: the catch-all line";
    EXPECT_EQ(w.RouterBlock[3].Channel, 1);
    EXPECT_STREQ(w.InitiateBlock[1].Text, "AT&F");
    EXPECT_STREQ(w.InitiateBlock[4].Name, "NoComma");
    EXPECT_EQ(w.InitiateBlock[4].Flags & 1, 1) << "used by router line 1";
    EXPECT_EQ(w.InitiateBlock[2].Flags & 1, 0);

    ASSERT_EQ(SetupWriteConfig(w), 1);
    EXPECT_EQ(Mlnk("PC", "Port3"), "2\xA6" "19200");
    EXPECT_EQ(Mlnk("Modem", "Port0"), "2\xA6" "9600\xA6" "10\xA6" "1\xA6" "1");
    EXPECT_EQ(Mlnk("Modem", "ModemPort"), "2") << "old keys stay";
    EXPECT_EQ(Mlnk("Router", "RouterStyle"), "<none>");
    EXPECT_EQ(Mlnk("Own", "Keep"), "this");
    const std::string line1 = Mlnk("Router", "Line1"), line2 = Mlnk("Router", "Line2");
    EXPECT_EQ(line1.substr(0, line1.find(' ', 12)), "257\xA6" "381\xA6" "20\xA6" " \xA6" "4");
    EXPECT_EQ(line2.substr(0, line2.find(' ')), "385\xA6" "509\xA6" "12");
    EXPECT_EQ(line1.substr(line1.find(';')), ";002:001 -> 002:125");

    // Saving again what was read gives the same file: no drift.
    ASSERT_EQ(SetupWriteConfig(ReadWork()), 1);
    const std::string first = Read(GetINIFullPath("MLNK.INI"));
    ASSERT_EQ(SetupWriteConfig(ReadWork()), 1);
    EXPECT_EQ(Read(GetINIFullPath("MLNK.INI")), first);
}

TEST_F(SetupTest, RouterCommentsStandInOneColumnAndTheCountIsClamped) {
    RouterLine r{257, 381, 20, "", 1};
    const std::string line5 = "Line5=" + RouterLineText(r, 5, '\xA6');
    const std::string line15 = "Line15=" + RouterLineText(r, 15, '\xA6');
    const std::string line150 = "Line150=" + RouterLineText(r, 150, '\xA6');
    EXPECT_EQ(line5.find(';'), line15.find(';'));
    EXPECT_EQ(line5.find(';'), line150.find(';'));
    r.Channel = 12;
    EXPECT_EQ(RouterLineText(r, 1, ',').substr(0, 10), "257,381,12");

    Write(GetINIFullPath("MLNK.INI"), "[Router]\r\nLineCount=300\r\n");
    EXPECT_EQ(ReadWork().RouterLineCount, kRouterLines);
}

TEST_F(SetupTest, TheLanguageIsTheChosenNameAndTheBatchFileNamesItsTexts) {
    WritePrivateProfileString("Language", "Lan00", "English,ENG,ENG", TeskIniFile());
    WritePrivateProfileString("Language", "Lan01", "Deutsch,GER,DEU", TeskIniFile());
    WritePrivateProfileString("Language", "CurrentLanguage", "deutsch", TeskIniFile());
    SetupConfig& w = ReadWork();
    EXPECT_STREQ(w.HelpSuffix, "DEU");
    EXPECT_STREQ(w.Languages[1].TextSuffix, "GER");
    std::snprintf(w.CurrentLanguage, sizeof w.CurrentLanguage, "%s", "Deutsch, 1.0");
    ASSERT_EQ(SetupWriteConfig(w), 1);
    EXPECT_EQ(Tesk("Language", "CurrentLanguage"), "Deutsch");
    EXPECT_EQ(Read(file("setlang.bat")), "set TESKTEXT=" + install() + "\\DATAB\\GER\r\n");
    EXPECT_EQ(Tesk("Language", "Lan01"), "Deutsch,GER,DEU");

    SetupConfig& none = ReadWork();
    none.CurrentLanguage[0] = '\0';
    ASSERT_EQ(SetupWriteConfig(none), 1);
    EXPECT_EQ(Tesk("Language", "CurrentLanguage"), "<none>");
}

// The progress bar of the save, watched: the cancel is confirmed at a chosen step.
int g_cancelAt = 0, g_steps = 0;
WNDPROC g_barProc = nullptr;
LRESULT CALLBACK CountingBar(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_USER + 4 && ++g_steps == g_cancelAt) ::Setup().cancelled = true;
    return CallWindowProc(g_barProc, h, msg, w, l);
}

TEST_F(SetupTest, ASaveStoppedAnywhereLeavesTheOldFiles) {
    Write(GetINIFullPath("MLNK.INI"), kOldMlnk);
    const std::string mlnk = Read(GetINIFullPath("MLNK.INI")), tesk = Read(TeskIniFile());
    const std::vector<std::string> before = Files();
    ASSERT_EQ(zrtest::StartStructureServer(), 0);
    ASSERT_TRUE(SetupStart(GetModuleHandle(nullptr), "ZRM"));
    HWND progress = ProgressOpen(::Setup().main);
    ASSERT_NE(progress, nullptr);
    HWND bar = GetDlgItem(progress, IDC_PROGRESS_BAR);
    g_barProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingBar)));
    for (int at : {1, 20, 36, 44}) {
        ::Setup().cancelled = false;
        g_steps = 0;
        g_cancelAt = at;
        EXPECT_EQ(SetupWriteConfig(ReadWork()), 0) << at;
        EXPECT_EQ(g_steps, at) << "the save stops at the step of the cancel";
        EXPECT_EQ(Read(GetINIFullPath("MLNK.INI")), mlnk) << at;
        EXPECT_EQ(Read(TeskIniFile()), tesk) << at;
        EXPECT_EQ(Files(), before) << at;
    }
    EXPECT_TRUE(boxes.empty()) << "a confirmed cancel is no failure to report";
    g_cancelAt = 0;
    ::Setup().cancelled = false;
    EXPECT_EQ(SetupWriteConfig(ReadWork()), 1);
    EXPECT_GE(g_steps, 44);
    SetupEnd();
    ZRServerUnInitC();
}

TEST_F(SetupTest, AnUnwritableInstallFolderIsReportedAndNothingChanges) {
    // The save asks the structure server first, as the program does.
    ASSERT_EQ(zrtest::StartStructureServer(), 0);
    const std::string tesk = Read(TeskIniFile());
    WritePrivateProfileString("Install", "DefaultDir", "/nonexistent/zrm", TeskIniFile());
    const std::string before = Read(TeskIniFile());
    EXPECT_EQ(SetupWriteConfig(ReadWork()), 0);
    ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
    EXPECT_EQ(boxes[0].substr(0, 23), "Insufficient disk space");
    EXPECT_EQ(captions[0], "Install Error");
    EXPECT_EQ(Read(TeskIniFile()), before);
    (void)tesk;
    ZRServerUnInitC();
}

TEST(AutostartList, TheLaunchersEntryIsCutAndAppended) {
    struct Case {
        const char* list;
        bool add;
        bool vista;
        const char* want;
    } cases[] = {
        {"", true, false, "D:\\zrm\\ZRLH32.exe"},
        {"D:\\old\\ZRLH.EXE D:\\tools\\x.exe", true, true, " D:\\tools\\x.exe D:\\zrm\\ZRLH_Vista_Launch.exe"},
        {"D:\\tools\\x.exe D:\\zrm\\ZRLH32.exe", false, false, "D:\\tools\\x.exe"},
        {"D:\\tools\\x.exe D:\\zrm\\ZRLH32.exe", true, false, "D:\\tools\\x.exe D:\\zrm\\ZRLH32.exe"},
        {"D:\\tools\\x.exe,D:\\zrm\\ZRLH32.exe", false, false, "D:\\tools\\x.exe"},
        {"D:\\zrm\\zrlh32.exe", true, false, "D:\\zrm\\zrlh32.exe D:\\zrm\\ZRLH32.exe"},
        {"D:\\zrm\\ZRLH32.exe", true, true, "D:\\zrm\\ZRLH32.exe D:\\zrm\\ZRLH_Vista_Launch.exe"},
        {"", false, false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutostartList(c.list, "D:\\zrm", c.add, c.vista), c.want) << c.list << " add " << c.add;
}

TEST_F(SetupTest, TheAutostartFileAndEntryFollowTheFlagAndLongListsStayWhole) {
    std::string others;
    for (int i = 0; i < 40; ++i) others += (i ? " " : "") + std::string("C:\\tools\\program") + std::to_string(i) + ".exe";
    WriteProfileString("windows", "load", others.c_str());
    ::Setup().zrmmMode = true;
    SetupConfig& w = ReadWork();
    EXPECT_EQ(w.AutoStart, 0);
    w.AutoStart = 1;
    ASSERT_EQ(SetupWriteConfig(w), 1);
    EXPECT_EQ(Read(file("startaut.zrm")), "ZRMM");
    EXPECT_EQ(AutostartReadList(), others + " " + install() + "\\ZRLH32.exe");
    SetupConfig& again = ReadWork();
    EXPECT_EQ(again.AutoStart, 1);
    again.AutoStart = 0;
    ASSERT_EQ(SetupWriteConfig(again), 1);
    EXPECT_EQ(GetFileAttributes(file("startaut.zrm").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(AutostartReadList(), others);
}

}  // namespace
