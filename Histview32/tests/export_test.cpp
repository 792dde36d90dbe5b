// Log export files: the file dialogs, the export through the exporter, the
// import into the import tables and the re-export of what was imported.
#include <sys/stat.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include "CommonHelpers.h"
#include "ExportFile.h"
#include "ExtLogSelection.h"
#include "GraphView.h"
#include "Frame.h"
#include "HistviewDbTest.h"
#include "LogExporter.h"
#include "LogImport.h"
#include "LogTree.h"
#include "NETCNF.h"
#include "Period.h"
#include "PrintColumns.h"
#include "Printing.h"
#include "UserLists.h"
#include "ZRLIST.h"
#include "SelectLog.h"
#include "VNETCNF.h"
#include "ZR2LOG.h"
#include "ZR2LOGDF.h"
#include "ZRLOG.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/msgbox.h"

namespace {

namespace drv = zrm::driver;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A file of the kind with its checksum over everything after the header line.
std::string WithHeader(int kind, const std::string& body) {
    uint32_t sum = 0;
    for (unsigned char c : body) sum += c;
    char head[32];
    std::snprintf(head, sizeof head, "%02u %011ld\r\n", unsigned(kind), long(int32_t(sum)));
    return head + body;
}

std::vector<float> Floats(const std::string& hex) {
    std::vector<float> out;
    for (size_t i = 0; i + 8 <= hex.size(); i += 8) {
        uint32_t bits = 0;
        for (int b = 3; b >= 0; --b) bits = bits << 8 | uint32_t(std::stoul(hex.substr(i + 2 * b, 2), nullptr, 16));
        float f;
        std::memcpy(&f, &bits, 4);
        out.push_back(f);
    }
    return out;
}

// A gateway log with its head, parameter lines and one data row of five samples each.
void AddLog(const char* owner, uint16_t logNo, uint8_t type, const char* name, int params, float base = 10) {
    ZRLOG head = Row(owner, logNo, type, 0, 0, 0);
    Put(head.u_LogStmDat.szLogName, name);
    Put(head.u_LogStmDat.szZRAIdCode, "GW NORTH");
    Put(head.u_LogStmDat.szZRCIdCode, "CTRL 7");
    ASSERT_EQ(DbInsertC("ZRLOG", 0, &head, sizeof head), 0);
    for (int p = 1; p <= params; ++p) {
        ZRLOG line = Row(owner, logNo, type, 1, static_cast<int16_t>(p), 0);
        line.lDelTime = 1;
        Put(line.u_ParStmDat.szParText, ("Value, " + std::to_string(p)).c_str());
        Put(line.u_ParStmDat.szParDefText, ("Own " + std::to_string(p)).c_str());
        ASSERT_EQ(DbInsertC("ZRLOG", 0, &line, sizeof line), 0);
        ZRLOG d = Row(owner, logNo, type, 1, static_cast<int16_t>(p), 1391990400 + 3600);
        d.lDelTime = d.lStartTime + 6000;
        d.u_LogDat.byMaxIdxUsed = 5;
        d.u_LogDat.wLogInterval = 60;
        for (int j = 0; j < 5; ++j) d.u_LogDat.flDataTab[j] = base * p + j + 0.5f;
        ASSERT_EQ(DbInsertC("ZRLOG", 0, &d, sizeof d), 0);
    }
    NETCNF gateway{};
    Put(gateway.szSysAdr, owner);
    Put(gateway.szIdCode, "GW NORTH");
    gateway.iUSType = 33;
    DbInsertC("NETCNF", 0, &gateway, sizeof gateway);
}

class ExportFileTest : public HistviewDbTest {
protected:
    void SetUp() override {
        HistviewDbTest::SetUp();
        InitCommonControls();
        setenv("ZRM_DRIVE_ROOT", program_file("drives").c_str(), 1);
        mkdir(program_file("drives").c_str(), 0700);
        mkdir(program_file("drives/c").c_str(), 0700);
        mkdir(Export("").c_str(), 0700);
        mkdir(Export("sub").c_str(), 0700);
        std::ofstream(Export("old.csv")) << "21 x\r\n";
        std::ofstream(Export("sub/inner.csv")) << "21 x\r\n";
        WritePrivateProfileString("Install", "EXPDIR", "C:\\EXPORT\\", TeskIniFile());
        g_ExportDirectory[0] = g_CurrentDirectory[0] = g_SavedEditText[0] = g_ListSelection[0] = 0;
        g_SavedEditFlag = false;
        SetDbSelect(0);
        for (const char* t : {"ZRLOGXP", "ZR2LOGXP"}) ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t));
    }
    void TearDown() override {
        unsetenv("ZRM_DRIVE_ROOT");
        HistviewDbTest::TearDown();
    }
    std::string Export(const std::string& name) const { return program_file("drives/c/EXPORT/" + name); }
    static std::vector<std::string> ListOf(HWND dialog, int id) {
        std::vector<std::string> out;
        HWND list = GetDlgItem(dialog, id);
        for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
            char t[260] = {};
            SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(t));
            out.emplace_back(t);
        }
        return out;
    }
    static std::string Text(HWND dialog, int id) {
        char t[300] = {};
        GetDlgItemText(dialog, id, t, sizeof t);
        return t;
    }
    // The main window of a start mode with a user period of 2014-02-10.
    HWND StartInMode(char mode) {
        WriteHistviewText("iPeriodLogLst", "5");
        WriteHistviewText("FromTime", "2014-02-10 00:00");
        WriteHistviewText("ToTime", "2014-02-11 00:00");
        RunMode = mode;
        RegisterHistviewClasses(GetModuleHandle(nullptr));
        HWND main = CreateWindowEx(0, "HISTVIEW", "", WS_OVERLAPPEDWINDOW, 0, 0, 900, 650, nullptr, nullptr,
                                   GetModuleHandle(nullptr), nullptr);
        ShowWindow(main, SW_SHOW);
        drv::pump();
        return main;
    }
    // The log viewer on the import tables: its main window and its dialog.
    HWND StartViewer(HWND* main) {
        SetLogTableList("ZRLOGXP,ZR2LOGXP,");
        for (const char* t : {"ZRLOGXP", "ZR2LOGXP"}) EXPECT_LE(DbOpenC(t, 0), 0);
        *main = StartInMode('j');
        HWND d = CreateExtLogSelection(*main, 106);
        drv::pump();
        return d;
    }
    void Close(HWND main) {
        if (g_ExtLogSelection) DestroyWindow(g_ExtLogSelection);
        DestroyWindow(main);
        g_MainWindow = nullptr;
        g_CurrentDialog = nullptr;
        RunMode = 'd';
    }
    // Exports the first gateway's log (all its parameters) through the dialog in export mode.
    std::string ExportThroughTheDialog(const std::string& typed, bool secondGeneration = false) {
        HWND d = g_ExtLogSelection;
        HWND tree = GetDlgItem(d, IDC_LOGTREE);
        HTREEITEM unit = TreeView_GetRoot(tree);
        if (secondGeneration) FillSecondGenLogTree(d, unit, 6);
        else FillFirstGenLogTree(d, unit, 6);
        HTREEITEM log = TreeView_GetChild(tree, unit);
        SetTreeItemCheck(tree, log, 1);
        PropagateTreeCheck(tree, log);
        int progressSeen = 0;
        std::string progressPath;
        {
            drv::OnDialog progress(IDD_EXPORTPROGRESS, [&](const drv::OpenedDialog& o) {
                ++progressSeen;
                progressPath = Text(o.dialog, 502);
            });
            drv::OnDialog save(IDD_EXPORT, [&](const drv::OpenedDialog& o) {
                drv::set_field(o.dialog, 201, typed);
                drv::click(o.dialog, IDOK);
            });
            EXPECT_TRUE(drv::click(d, IDOK));
            for (int i = 0; i < 3000 && !IsWindowEnabled(d); ++i) {
                drv::pump();
                Sleep(5);
            }
        }
        EXPECT_EQ(ZRMGetExportLOGResult(), kLogExportSucceeded);
        EXPECT_EQ(progressSeen, 1);
        EXPECT_EQ(progressPath, g_ExportPath);
        return g_ExportPath;
    }
};

TEST_F(ExportFileTest, NamesOfExportFiles) {
    struct Case {
        const char* typed;
        bool passes;
        int text;  // the message shown, 0 none
        const char* after;
    } cases[] = {
        {"C:\\EXPORT\\D140210", true, 0, "C:\\EXPORT\\D140210.csv"},
        {"C:\\EXPORT\\report.txt", false, 236, "C:\\EXPORT\\report.csv"},
        {"C:\\EXPORT\\REPORT.CSV", true, 0, "C:\\EXPORT\\REPORT.CSV"},
        // The extension is the file part's: a dot in a folder name is no extension.
        {"C:\\EXP.2014\\report", true, 0, "C:\\EXP.2014\\report.csv"},
        {"C:\\EXP.2014\\report.csv", true, 0, "C:\\EXP.2014\\report.csv"},
        {"C:\\EXPORT\\week.2014.csv", true, 0, "C:\\EXPORT\\week.2014.csv"},
        {"C:\\EXPORT\\..\\x.csv", false, 254, nullptr},
        {"C:\\\\x.csv", false, 254, nullptr},
        {"C:\\EXPORT\\", false, 253, nullptr},
        {"C:\\EXPORT\\.csv", false, 253, nullptr},
        {"C:\\EXPORT\\a?.csv", false, 255, nullptr},
    };
    std::vector<std::string> shown;
    zrm::ScopedMessageBoxHandler boxes([&](const zrm::MessageBoxRequest& r) {
        shown.push_back(r.text);
        return IDOK;
    });
    const std::map<int, std::string> texts = {{236, "Illegal file extension"},
                                              {253, "No filename specified."},
                                              {254, "Error detected in filename."},
                                              {255, "Wildcards not allowed."}};
    for (const auto& c : cases) {
        shown.clear();
        char path[257];
        std::strcpy(path, c.typed);
        EXPECT_EQ(CheckExportFileName(nullptr, path), c.passes) << c.typed;
        if (c.after) {
            EXPECT_STREQ(path, c.after) << c.typed;
        }
        if (c.text) {
            ASSERT_EQ(shown.size(), 1u) << c.typed;
            EXPECT_EQ(shown[0], texts.at(c.text)) << c.typed;
        } else {
            EXPECT_TRUE(shown.empty()) << c.typed;
        }
    }
    char dir[257], file[257];
    for (auto [path, d, f] : {std::tuple{"C:\\EXPORT\\a.csv", "C:\\EXPORT\\", "a.csv"}, {"C:a.csv", "C:\\", "a.csv"},
                              {"a.csv", "", "a.csv"}, {"sub\\*.csv", "sub\\", "*.csv"}}) {
        SplitPath(dir, file, path);
        EXPECT_STREQ(dir, d) << path;
        EXPECT_STREQ(file, f) << path;
    }
    EXPECT_EQ(ResolveDirectory("C:\\EXPORT\\sub\\..\\"), "C:\\EXPORT\\");
}

TEST_F(ExportFileTest, TheSaveDialogThroughTheDriver) {
    std::vector<std::string> shown;
    int answer = IDNO;
    zrm::ScopedMessageBoxHandler boxes([&](const zrm::MessageBoxRequest& r) {
        shown.push_back(r.text);
        return (r.type & MB_YESNO) ? answer : IDOK;
    });
    auto run = [&](const std::function<void(HWND)>& act) {
        drv::OnDialog save(IDD_EXPORT, [&](const drv::OpenedDialog& o) { act(o.dialog); });
        return DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_EXPORT), nullptr, ExportFileDialogProc,
                              reinterpret_cast<LPARAM>("W140210.csv"));
    };
    // The proposed name, the folder, its files, folders and drives; a typed name confirmed.
    EXPECT_EQ(run([&](HWND d) {
                  EXPECT_EQ(Text(d, 201), "W140210.csv");
                  EXPECT_EQ(Text(d, 202), "C:\\EXPORT");
                  EXPECT_EQ(ListOf(d, 200), (std::vector<std::string>{"old.csv", "[..]", "[sub]", "[-c-]"}));
                  drv::set_field(d, 201, "D140210");
                  drv::click(d, IDOK);
              }),
              1);
    EXPECT_STREQ(g_ExportPath, "C:\\EXPORT\\D140210.csv");
    struct stat st {};
    EXPECT_NE(stat(Export("D140210.csv").c_str(), &st), 0) << "the test file is deleted again";
    // A wrong extension stays with the corrected name; an existing file answered No stays too.
    shown.clear();
    EXPECT_EQ(run([&](HWND d) {
                  drv::set_field(d, 201, "report.txt");
                  drv::click(d, IDOK);
                  EXPECT_TRUE(IsWindow(d));
                  EXPECT_EQ(Text(d, 201), "C:\\EXPORT\\report.csv");
                  drv::choose(GetDlgItem(d, 200), 0);
                  EXPECT_EQ(Text(d, 201), "old.csv");
                  drv::click(d, IDOK);
                  EXPECT_EQ(Text(d, 201), "old.csv");
                  drv::click(d, IDCANCEL);
              }),
              0);
    EXPECT_EQ(shown, (std::vector<std::string>{"Illegal file extension",
                                               "Another file already has this name - Use anyway?"}));
    // A folder with the mask lists that folder and becomes the export folder; Yes takes an existing file.
    answer = IDYES;
    EXPECT_EQ(run([&](HWND d) {
                  drv::choose(GetDlgItem(d, 200), 2);
                  EXPECT_EQ(Text(d, 201), "sub\\*.csv");
                  drv::click(d, IDOK);
                  EXPECT_EQ(Text(d, 202), "C:\\EXPORT\\sub");
                  EXPECT_EQ(ListOf(d, 200), (std::vector<std::string>{"inner.csv", "[..]", "[-c-]"}));
                  drv::set_field(d, 201, "inner.csv");
                  drv::click(d, IDOK);
              }),
              1);
    EXPECT_STREQ(g_ExportPath, "C:\\EXPORT\\sub\\inner.csv");
}

TEST_F(ExportFileTest, CancelOfTheProgressDialogIsAnsweredOnce) {
    std::strcpy(g_ExportPath, "C:\\EXPORT\\W140210.csv");
    g_PrintCancelled = false;
    HWND d = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_EXPORTPROGRESS), nullptr, ExportProgressDialogProc, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(g_ExportDialog, d);
    EXPECT_EQ(Text(d, 502), "C:\\EXPORT\\W140210.csv");
    EXPECT_EQ(Text(d, 503), "Calculating...");
    EXPECT_TRUE(drv::click(d, IDCANCEL));
    EXPECT_TRUE(g_PrintCancelled);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDCANCEL)));
    EXPECT_TRUE(IsWindow(d)) << "the exporter removes it";
    SendMessage(d, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(d));
    EXPECT_EQ(g_ExportDialog, nullptr);
    g_PrintCancelled = false;
}

// Exported, imported into ZRLOGXP, the imported rows put back as the live
// rows and exported again: the two files are equal byte for byte, under
// both list separator settings.
TEST_F(ExportFileTest, AFirstGenerationFileImportedBackExportsTheSameBytes) {
    for (const char* sep : {",", ";"}) {
        SCOPED_TRACE(sep);
        WriteProfileString("intl", "sList", sep);
        WriteProfileString("intl", "sDecimal", sep[0] == ';' ? "," : ".");
        for (const char* t : {"ZRLOG", "ZRLOGXP", "NETCNF"}) ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t));
        db().exec("DELETE FROM ZRLOG_001");
        AddLog("001:125", 4, 2, "Cold roomXYZ", 3);
        HWND main = StartInMode('g');
        ASSERT_NE(g_ExtLogSelection, nullptr);
        const std::string name = sep[0] == ';' ? "semicolon" : "comma";
        const std::string first = ExportThroughTheDialog(name);
        const std::string a = ReadFile(Export(name + ".csv"));
        ASSERT_EQ(a.substr(0, 3), "21 ");
        const std::string cell = sep[0] == ';' ? "2014-02-10 01:00:00;10,5;20,5;30,5;\r\n"
                                               : "2014-02-10 01:00:00,10.5,20.5,30.5,\r\n";
        EXPECT_NE(a.find(cell), std::string::npos) << a;
        EXPECT_NE(a.find("Value: 1"), std::string::npos) << "a comma of a text is exported as a colon";

        ASSERT_EQ(EmptyImportTables(21, false), 0);
        EXPECT_TRUE(ImportFirstGenFile(g_ExtLogSelection, first.c_str()));
        EXPECT_EQ(LastImportMessage(), 0);
        EXPECT_EQ(db().rows("SELECT COUNT(*) FROM ZRLOGXP WHERE lStartTime = 0")[0][0], "4");
        auto data = db().rows("SELECT iParNo, lStartTime, u_LogDat_byMaxIdxUsed, u_LogDat_wLogInterval, "
                              "HEX(u_LogDat_flDataTab) FROM ZRLOGXP WHERE lStartTime > 0 ORDER BY iParNo");
        ASSERT_EQ(data.size(), 3u);
        EXPECT_EQ(data[1][1], std::to_string(1391990400 + 3600));
        EXPECT_EQ(data[1][2], "5");
        EXPECT_EQ(data[1][3], "60");
        EXPECT_EQ(Floats(data[1][4])[4], 24.5f);

        // The imported rows as the live rows, and the same export again.
        ASSERT_TRUE(db().exec("DELETE FROM ZRLOG"));
        ASSERT_TRUE(db().exec("DELETE FROM ZRLOG_001"));
        ASSERT_TRUE(db().exec("INSERT INTO ZRLOG SELECT * FROM ZRLOGXP WHERE lStartTime = 0"));
        ASSERT_TRUE(db().exec("INSERT INTO ZRLOG_001 SELECT * FROM ZRLOGXP"));
        ExportThroughTheDialog("C:\\EXPORT\\again-" + name + ".csv");
        EXPECT_EQ(ReadFile(Export("again-" + name + ".csv")), a);
        Close(main);
    }
    WriteProfileString("intl", "sList", nullptr);
    WriteProfileString("intl", "sDecimal", nullptr);
}

}  // namespace

namespace {

// A block of a first-generation file: the column lines of the given log
// types (parameters 1..n of log 4 of 001:125) and the data lines as given.
std::string FirstGenBlock(const std::string& name, int logNo, const std::vector<int>& types,
                          const std::vector<std::string>& data, char sep = ',') {
    const std::string S(1, sep);
    char title[64];
    std::snprintf(title, sizeof title, "%-31s\r\n", name.c_str());
    std::string b = std::string(title) + "\r\n";
    for (int i = 0; i < 13; ++i) b += "t" + S;
    b += "\r\n";
    for (size_t j = 0; j < types.size(); ++j) {
        char line[512];
        std::snprintf(line, sizeof line, "[%02d] %-20s%s001:125%s001:007%s%-17s%s%-17s%s%-20s%s%-20s%s%d%s%d%s3%s1%s%d%s0\r\n",
                      int(j + 1), name.c_str(), S.c_str(), S.c_str(), S.c_str(), "GW NORTH", S.c_str(), "CTRL 7",
                      S.c_str(), ("Par " + std::to_string(j + 1)).c_str(), S.c_str(), "", S.c_str(), logNo, S.c_str(),
                      types[j], S.c_str(), S.c_str(), S.c_str(), int(j + 1), S.c_str());
        b += line;
    }
    b += "\r\n      Date/Time    " + S;
    for (size_t j = 0; j < types.size(); ++j) b += "[0" + std::to_string(j + 1) + "]" + S;
    b += "\r\n";
    for (const auto& l : data) b += l + "\r\n";
    return b + "\r\n";
}

std::string Time(int64_t t) {
    struct tm b {};
    const time_t tt = static_cast<time_t>(t);
    gmtime_r(&tt, &b);
    char s[80];
    std::snprintf(s, sizeof s, "%d-%02d-%02d %02d:%02d:%02d", b.tm_year + 1900, b.tm_mon + 1, b.tm_mday, b.tm_hour,
                  b.tm_min, b.tm_sec);
    return s;
}

constexpr int64_t kT0 = 1391990400;  // 2014-02-10 00:00

}  // namespace

// The data rows of imported first-generation samples: intervals, slots, gaps and rows of 100.
TEST_F(ExportFileTest, SamplesOfAFirstGenerationFileIntoDataRows) {
    std::vector<std::string> gaps, daily, run, none;
    for (int i : {0, 1, 2, 3, 7, 8}) gaps.push_back(Time(kT0 + 900 * i) + "," + std::to_string(i) + "," + (i == 1 ? "" : "5") + ",");
    daily = {Time(kT0) + ",12.5,", Time(kT0 + 86400) + ",********,"};
    for (int i = 0; i < 250; ++i) run.push_back(Time(kT0 + 60 * i) + "," + std::to_string(i) + ",");
    std::string body = FirstGenBlock("Gaps", 4, {2, 2}, gaps) + FirstGenBlock("Daily", 5, {3}, daily) +
                       FirstGenBlock("Run", 6, {2}, run) + FirstGenBlock("Empty", 7, {2}, none);
    std::ofstream(Export("samples.csv"), std::ios::binary) << WithHeader(21, body);
    ASSERT_EQ(EmptyImportTables(21, false), 0);
    EXPECT_TRUE(ImportFirstGenFile(nullptr, "C:\\EXPORT\\samples.csv"));
    EXPECT_EQ(LastImportMessage(), 0);
    auto rows = [&](const char* log, int par) {
        return db().rows("SELECT lStartTime, u_LogDat_byMaxIdxUsed, u_LogDat_wLogInterval, u_LogDat_fFoodSafety, "
                         "HEX(u_LogDat_flDataTab) FROM ZRLOGXP x WHERE lStartTime > 0 AND iParNo = " +
                         std::to_string(par) + " AND EXISTS (SELECT 1 FROM ZRLOGXP h WHERE h.byRecType = 0 AND "
                         "h.u_LogStmDat_szLogName = '" + log + "' AND h.wLogNo = x.wLogNo AND h.byLogType = x.byLogType)"
                         " ORDER BY lStartTime");
    };
    // Every 900 s: four intervals after a sample three missing values end the row, a new one starts.
    auto g = rows("Gaps", 1);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0][0], std::to_string(kT0));
    EXPECT_EQ(g[0][1], "7");
    EXPECT_EQ(g[0][2], "900");
    auto v = Floats(g[0][4]);
    EXPECT_EQ(v[3], 3.0f);
    for (int i = 4; i < 7; ++i) EXPECT_TRUE(std::isnan(v[i])) << i;
    EXPECT_EQ(g[1][0], std::to_string(kT0 + 7 * 900));
    EXPECT_EQ(g[1][1], "2");
    // An empty field inside a run is a missing value.
    auto e = rows("Gaps", 2);
    ASSERT_FALSE(e.empty());
    v = Floats(e[0][4]);
    EXPECT_EQ(v[0], 5.0f);
    EXPECT_TRUE(std::isnan(v[1]));
    // A daily food-safety log keeps 86 400 s, stored as 1440 minutes; "********" is the largest value.
    auto d = rows("Daily", 1);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0][2], "1440");
    EXPECT_EQ(d[0][3], "1");
    v = Floats(d[0][4]);
    EXPECT_EQ(v[0], 12.5f);
    EXPECT_EQ(v[1], FLT_MAX);
    // 250 samples: rows of 100, 100 and 50.
    auto r = rows("Run", 1);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0][1] + "/" + r[1][1] + "/" + r[2][1], "100/100/50");
    EXPECT_EQ(r[1][0], std::to_string(kT0 + 6000));
    EXPECT_EQ(Floats(r[2][4])[49], 249.0f);
    EXPECT_TRUE(rows("Empty", 1).empty());
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM ZRLOGXP WHERE byRecType = 0")[0][0], "4");
}

// A file of several read windows: lines across the refills are read whole,
// in order, and the blocks after them too.
TEST_F(ExportFileTest, AFileOfSeveralWindowsIsReadLineByLine) {
    std::vector<std::string> run;
    // Values of varying length, so that the refills fall at different places of a line.
    for (int i = 0; i < 9000; ++i) run.push_back(Time(kT0 + 60 * i) + "," + std::to_string(i % 7 == 0 ? i : i * 1000) + ",");
    const std::string body = FirstGenBlock("Long", 4, {2}, run) +
                             FirstGenBlock("After", 5, {2}, {Time(kT0) + ",1.5,", Time(kT0 + 60) + ",2.5,"});
    ASSERT_GT(body.size(), 3u * 65534);
    std::ofstream(Export("long.csv"), std::ios::binary) << WithHeader(21, body);
    ASSERT_EQ(EmptyImportTables(21, false), 0);
    EXPECT_TRUE(ImportFirstGenFile(nullptr, "C:\\EXPORT\\long.csv"));
    EXPECT_EQ(LastImportMessage(), 0);
    const auto rows = db().rows("SELECT lStartTime, u_LogDat_byMaxIdxUsed, HEX(u_LogDat_flDataTab), wLogNo FROM ZRLOGXP "
                                "WHERE lStartTime > 0 ORDER BY wLogNo, lStartTime");
    ASSERT_EQ(rows.size(), 91u);
    int bad = 0;
    for (int k = 0; k < 90; ++k) {
        EXPECT_EQ(rows[k][0], std::to_string(kT0 + 6000 * k));
        EXPECT_EQ(rows[k][1], "100");
        const auto v = Floats(rows[k][2]);
        for (int j = 0; j < 100; ++j) {
            const int i = 100 * k + j;
            bad += v[j] != static_cast<float>(i % 7 == 0 ? i : i * 1000);
        }
    }
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(rows[90][3], "5");
    EXPECT_EQ(Floats(rows[90][2])[1], 2.5f);
}

// The import mode of the dialog: its file list, and the files it refuses.
TEST_F(ExportFileTest, TheImportModeRefusesBadFilesBeforeTouchingATable) {
    const std::string good = WithHeader(21, FirstGenBlock("Imported", 4, {2}, {Time(kT0) + ",1.5,", Time(kT0 + 60) + ",2.5,"}));
    std::ofstream(Export("good.csv"), std::ios::binary) << good;
    std::string wrong = good;
    wrong[wrong.size() - 9] = '7';  // a digit of a value
    std::ofstream(Export("badsum.csv"), std::ios::binary) << wrong;
    std::ofstream(Export("cut.csv"), std::ios::binary) << good.substr(0, good.size() - 40);
    std::ofstream(Export("kind99.csv"), std::ios::binary) << "99" << good.substr(2);
    std::ofstream(Export("semi.csv"), std::ios::binary)
        << WithHeader(21, FirstGenBlock("Semicolon", 4, {2}, {Time(kT0) + ";1,5;", Time(kT0 + 60) + ";2,5;"}, ';'));
    ZRLOG marker = Row("009:125", 1, 2, 0, 0, 0);
    ASSERT_LE(DbOpenC("ZRLOGXP", 0), 0);
    ASSERT_EQ(DbInsertC("ZRLOGXP", 0, &marker, sizeof marker), 0);

    std::vector<std::string> shown;
    zrm::ScopedMessageBoxHandler boxes([&](const zrm::MessageBoxRequest& r) {
        shown.push_back(r.text);
        return IDOK;
    });
    HWND main = nullptr;
    HWND d = StartViewer(&main);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Text(d, 202), "C:\\EXPORT");
    EXPECT_EQ(ListOf(d, IDC_IMPORTLIST),
              (std::vector<std::string>{"badsum.csv", "cut.csv", "good.csv", "kind99.csv", "old.csv", "semi.csv", "[..]",
                                        "[sub]", "[-c-]"}));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 110)));
    auto importing = [&](const std::string& name) {
        shown.clear();
        drv::set_field(d, 201, name);
        drv::click(d, IDOK);
        drv::pump();
        return db().rows("SELECT COUNT(*) FROM ZRLOGXP")[0][0];
    };
    // A kind that is no export kind: refused, the import table as it was.
    EXPECT_EQ(importing("kind99.csv"), "1");
    EXPECT_EQ(shown, (std::vector<std::string>{"It is not posible to import this file format!"}));
    // A wrong checksum and a cut file: refused with text 270, nothing imported.
    for (const char* name : {"badsum.csv", "cut.csv"}) {
        EXPECT_EQ(importing(name), "0") << name;
        EXPECT_EQ(shown, (std::vector<std::string>{"Checksum error !\nFile cannot be used"})) << name;
    }
    // A file that is not there says so.
    EXPECT_EQ(importing("missing.csv"), "0");
    EXPECT_EQ(shown, (std::vector<std::string>{"Cannot open file!"}));
    // Another list separator than the system's is refused, unless it is taken from the file's end.
    EXPECT_EQ(importing("semi.csv"), "0");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].substr(0, 53), "The selected list separator is not found in the file.");
    WritePrivateProfileString("Histview", "AutoListSepDetect", "1", TeskIniFile());
    EXPECT_EQ(importing("semi.csv"), "3");
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(Floats(db().rows("SELECT HEX(u_LogDat_flDataTab) FROM ZRLOGXP WHERE lStartTime > 0")[0][0])[0], 1.5f);
    WritePrivateProfileString("Histview", "AutoListSepDetect", nullptr, TeskIniFile());
    // The file chosen in the list is imported; the tree shows the imported log.
    drv::choose(GetDlgItem(d, IDC_IMPORTLIST), 2);
    EXPECT_EQ(Text(d, 201), "good.csv");
    shown.clear();
    drv::click(d, IDOK);
    drv::pump();
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM ZRLOGXP WHERE lStartTime > 0")[0][0], "1");
    EXPECT_EQ(g_DbSelect, 0);
    EXPECT_EQ(Text(d, IDCANCEL), "Cancel");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDOK)));
    HWND tree = GetDlgItem(d, IDC_LOGTREE);
    EXPECT_NE(TreeView_GetRoot(tree), nullptr);
    Close(main);
}

// The log viewer: a file imported, its log chosen in the tree and its graph
// painted; a period without samples steps back to the samples before it; a
// load cut at the sample limit says so.
TEST_F(ExportFileTest, TheLogViewerShowsTheGraphOfAnImportedLog) {
    // Ten samples every ten minutes from 2014-02-10 00:00 and ten of yesterday noon on.
    time_t now = time(nullptr);
    struct tm local {};
    zrm_localtime(&now, &local);
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    const int64_t yesterdayNoon = SecondsSince1970(&local) - 12 * 3600;
    std::vector<std::string> early, recent;
    for (int i = 0; i < 10; ++i) {
        early.push_back(Time(kT0 + 600 * i) + "," + std::to_string(10 + 5 * i) + ",");
        recent.push_back(Time(yesterdayNoon + 600 * i) + "," + std::to_string(10 + 5 * i) + ",");
    }
    std::ofstream(Export("view.csv"), std::ios::binary) << WithHeader(21, FirstGenBlock("Viewed", 4, {2}, early));
    std::ofstream(Export("recent.csv"), std::ios::binary) << WithHeader(21, FirstGenBlock("Recent", 4, {2}, recent));
    ReadCurveColors(0);
    std::vector<std::string> shown;
    zrm::ScopedMessageBoxHandler boxes([&](const zrm::MessageBoxRequest& r) {
        shown.push_back(r.text);
        return IDOK;
    });
    HWND main = nullptr;
    HWND d = StartViewer(&main);
    ASSERT_NE(d, nullptr);
    ShowWindow(d, SW_SHOW);
    HWND tree = GetDlgItem(d, IDC_LOGTREE);
    // Imports the file, then ticks the parameter of its log in the tree and shows the graph.
    auto view = [&](const std::string& file) {
        EXPECT_TRUE(drv::choose(GetDlgItem(d, IDC_IMPORTLIST), file));
        EXPECT_TRUE(drv::click(d, IDOK));
        drv::pump();
        HTREEITEM unit = TreeView_GetRoot(tree);
        EXPECT_NE(unit, nullptr) << file;
        if (!unit) return;
        EXPECT_TRUE(drv::click_tree_item(tree, unit));
        drv::pump();
        HTREEITEM log = TreeView_GetChild(tree, unit);
        EXPECT_NE(log, nullptr) << file;
        if (!log) return;
        SetTreeItemCheck(tree, log, 1);
        PropagateTreeCheck(tree, log);
        shown.clear();
        EXPECT_TRUE(drv::click(d, IDOK));
        drv::pump();
    };
    // The graph of the curve, and the curve on the screen in its colour.
    auto painted = [&](int samples) {
        const GraphData* g = ShownGraph();
        EXPECT_NE(g, nullptr);
        if (!g) return false;
        EXPECT_EQ(g->Curve[0].wCount, samples);
        EXPECT_FALSE(IsWindowVisible(d));
        InvalidateRect(g_GraphWindow, nullptr, TRUE);
        UpdateWindow(g_GraphWindow);
        RECT rc{};
        GetClientRect(g_GraphWindow, &rc);
        HDC dc = GetDC(g_GraphWindow);
        int hits = 0;
        for (int y = 0; y < rc.bottom; ++y)
            for (int x = 0; x < rc.right; ++x) hits += GetPixel(dc, x, y) == CurveColors[0][1];
        ReleaseDC(g_GraphWindow, dc);
        return hits > 50;
    };
    view("view.csv");
    EXPECT_TRUE(painted(10));
    EXPECT_EQ(PeriodStart, kT0);
    EXPECT_TRUE(shown.empty()) << shown[0];
    ASSERT_TRUE(drv::click(main, IDC_GV_CANCEL));
    EXPECT_TRUE(IsWindowVisible(d));

    // Today has no samples: the viewer steps back a day at a time to yesterday's.
    drv::choose(GetDlgItem(d, 111), PERIOD_DAY);
    view("recent.csv");
    EXPECT_TRUE(painted(10));
    EXPECT_EQ(PeriodStart, yesterdayNoon - 12 * 3600);
    ASSERT_TRUE(drv::click(main, IDC_GV_CANCEL));

    // More samples in the period than a curve holds: the graph shows what fits and says so.
    ZRLOG data = Row("001:125", 4, 2, 1, 1, 0);
    data.lDelTime = 1;
    for (int r = 0; r < 63; ++r) {
        data.lStartTime = static_cast<int32_t>(yesterdayNoon - 12 * 3600 + r * 100 * 10);
        data.u_LogDat.byMaxIdxUsed = 100;
        data.u_LogDat.wLogInterval = 10;
        for (int j = 0; j < 100; ++j) data.u_LogDat.flDataTab[j] = static_cast<float>(j);
        ASSERT_EQ(DbInsertC("ZRLOGXP", 0, &data, sizeof data), 0);
    }
    SetTreeItemCheck(tree, TreeView_GetChild(tree, TreeView_GetRoot(tree)), 1);
    PropagateTreeCheck(tree, TreeView_GetChild(tree, TreeView_GetRoot(tree)));
    shown.clear();
    ASSERT_TRUE(drv::click(d, IDOK));
    drv::pump();
    EXPECT_TRUE(painted(MAX_SAMPLES));
    EXPECT_EQ(shown, std::vector<std::string>{"All data can not be shown in curve window"});
    ASSERT_TRUE(drv::click(main, IDC_GV_CANCEL));
    Close(main);
}

// A unit's log exported (kind 23), imported into ZR2LOGXP, put back as the
// live rows and exported again: the same bytes.
TEST_F(ExportFileTest, ASecondGenerationFileImportedBackExportsTheSameBytes) {
    const uint32_t v = (1u << 26) | (2u << 18) | (3u << 10) | 1001u;
    ASSERT_EQ(DbOpenC("ZR2LOGDF", 0), 0);
    db().exec("DELETE FROM ZR2LOGDF");
    ZR2LOGDF def{};
    def.uVirAddr = v;
    def.wLogGrp = 1;
    def.u_StmDat.iUSType = 35;
    def.u_StmDat.lLogInterval = 600;
    PutWide(def.u_StmDat.szSiteName, "North store");
    PutWide(def.u_StmDat.szDeviceName, "Case 5");
    PutWide(def.u_StmDat.szLogGrpName, "Cabinets");
    ASSERT_EQ(DbInsertC("ZR2LOGDF", 0, &def, sizeof def), 0);
    VNETCNF unit{};
    unit.vn_u_vna_uVirAddr = v;
    unit.vn_MsgType = 35;
    ASSERT_EQ(DbInsertC("VNETCNF", 0, &unit, sizeof unit), 0);
    ZR2LOG head{};
    head.uVirAddr = v;
    head.wLogGrp = 1;
    head.wLogDid = 11265 + 5;
    head.byLogType = 1;
    PutWide(head.u_LogStmDat.szSiteName, "North store");
    PutWide(head.u_LogStmDat.szDeviceName, "Case 5");
    PutWide(head.u_LogStmDat.szLogGrpName, "Cabinets");
    ASSERT_EQ(DbInsertC("ZR2LOG", 0, &head, sizeof head), 0);
    for (uint16_t p = 1; p <= 2; ++p) {
        ZR2LOG line = head;
        line.byRecType = 1;
        line.wLogProbe = p;
        line.wCid = 7;
        line.wVid = static_cast<uint16_t>(20 + p);
        line.lDelTime = 1;
        std::memset(&line.u_ParStmDat, 0, sizeof line.u_ParStmDat);
        PutWide(line.u_ParStmDat.szParText, p == 1 ? "Air" : "Defrost");
        ASSERT_EQ(DbInsertC("ZR2LOG", 0, &line, sizeof line), 0);
        ZR2LOG data = line;
        data.lStartTime = static_cast<int32_t>(kT0 + 3600);
        data.lDelTime = data.lStartTime + 3000;
        std::memset(&data.u_LogDat, 0, sizeof data.u_LogDat);
        data.u_LogDat.byMaxIdxUsed = 6;
        data.u_LogDat.wLogInterval = 600;
        for (int j = 0; j < 6; ++j) data.u_LogDat.flDataTab[j] = p * 1.5f + j;
        ASSERT_EQ(DbInsertC("ZR2LOG", 0, &data, sizeof data), 0);
    }
    SetDbSelect(1);
    HWND main = StartInMode('g');
    HWND d = g_ExtLogSelection;
    ASSERT_NE(d, nullptr);
    auto exportUnit = [&](const std::string& name) {
        ExportThroughTheDialog(name, true);
        return ReadFile(Export(name + ".csv"));
    };
    const std::string a = exportUnit("unit");
    ASSERT_EQ(a.substr(0, 3), "23 ") << a;
    EXPECT_NE(a.find("      Date/Time    ,[01],[02],\r\n2014-02-10 01:00:00,1.5,3.0,\r\n"), std::string::npos) << a;
    ASSERT_EQ(EmptyImportTables(23, false), 0);
    EXPECT_EQ(g_DbSelect, 1);
    EXPECT_TRUE(ImportSecondGenFile(d, "C:\\EXPORT\\unit.csv"));
    EXPECT_EQ(LastImportMessage(), 0);
    auto rows = db().rows("SELECT wLogProbe, wCid, wVid, lStartTime, lDelTime, u_LogDat_byMaxIdxUsed, "
                          "u_LogDat_wLogInterval FROM ZR2LOGXP WHERE lStartTime > 0 ORDER BY wLogProbe");
    ASSERT_EQ(rows.size(), 2u) << a;
    EXPECT_EQ(rows[1], (std::vector<std::string>{"2", "7", "22", std::to_string(kT0 + 3600), std::to_string(kT0 + 6600),
                                                 "6", "600"}));
    const std::string table = "ZR2LOG_" + std::to_string(v);
    ASSERT_TRUE(db().exec("DELETE FROM ZR2LOG"));
    ASSERT_TRUE(db().exec("DELETE FROM " + table));
    ASSERT_TRUE(db().exec("INSERT INTO ZR2LOG SELECT * FROM ZR2LOGXP WHERE lStartTime = 0"));
    ASSERT_TRUE(db().exec("INSERT INTO " + table + " SELECT * FROM ZR2LOGXP"));
    EXPECT_EQ(exportUnit("unit-again"), a);
    Close(main);
    SetDbSelect(0);
}

namespace {

// A second-generation column line: the two-address form, or the older one-address form.
std::string UnitColumn(int n, const std::string& name, int device, int logType, int probe, bool twoAddress,
                       int group = 1) {
    char line[512];
    if (twoAddress)
        std::snprintf(line, sizeof line, "[%02d] %-20s,01.002.003.1001,01.002.003.%04d,%-17s,%-17s,%-20s,%-20s,%d,%d,7,%d,%d,0\r\n",
                      n, name.c_str(), device, "North store", "Case 5", ("Probe " + std::to_string(probe)).c_str(), "",
                      group, logType, 20 + probe, probe);
    else
        std::snprintf(line, sizeof line, "[%02d] %-20s,01.002.003.1001,%-17s,%-17s,%-20s,%-20s,x,%d,%d,%d,%d,0\r\n", n,
                      name.c_str(), "North store", "Case 5", ("Probe " + std::to_string(probe)).c_str(), "", group,
                      logType, device, probe);
    return line;
}

std::string UnitBlock(const std::string& name, const std::vector<std::string>& columns,
                      const std::vector<std::string>& data) {
    char title[64];
    std::snprintf(title, sizeof title, "%-31s\r\n", name.c_str());
    std::string b = std::string(title) + "\r\n";
    for (int i = 0; i < 13; ++i) b += "t,";
    b += "\r\n";
    for (const auto& c : columns) b += c;
    b += "\r\n      Date/Time    ,";
    for (size_t j = 0; j < columns.size(); ++j) b += "[0" + std::to_string(j + 1) + "],";
    b += "\r\n";
    for (const auto& l : data) b += l + "\r\n";
    return b + "\r\n";
}

}  // namespace

// A system manager's column line as the exporter writes it (log family 2):
// the unit and the point address, the site and the log name, the texts, then
// group, device, wCid, wVid, point and the parameter type (0 on these lines).
std::string ManagerColumn(int n, const std::string& name, int group, int device, int point) {
    char line[512];
    std::snprintf(line, sizeof line, "[%02d] %s,01.002.003.1001,01.002.003.%04d,%-17s,%-17s,%-20s,%-20s,%d,%d,7,%d,%d,0\r\n",
                  n, name.c_str(), group, "North store", name.c_str(), ("Probe " + std::to_string(point)).c_str(), "",
                  group, device, 20 + point, point);
    return line;
}

// A system manager's file as the suite writes it, imported: its rows are the
// log type the collector gives a system manager's logs (1), not a
// food-safety log, and its samples keep their interval.
TEST_F(ExportFileTest, ASystemManagersOwnFileIsImportedAsTheCollectorStoresIt) {
    std::vector<std::string> data;
    for (int i = 0; i < 3; ++i) data.push_back(Time(kT0 + 900 * i) + "," + std::to_string(i) + ",");
    std::ofstream(Export("manager.csv"), std::ios::binary)
        << WithHeader(25, UnitBlock("Cabinets", {ManagerColumn(1, "Cabinets", 2, 16, 3)}, data));
    ASSERT_EQ(EmptyImportTables(25, false), 0);
    EXPECT_TRUE(ImportSecondGenFile(nullptr, "C:\\EXPORT\\manager.csv"));
    EXPECT_EQ(db().rows("SELECT byRecType, wLogGrp, wLogDid, wCid, wVid, wLogProbe, byLogType, u_ParStmDat_byParType "
                        "FROM ZR2LOGXP WHERE lStartTime = 0 ORDER BY byRecType"),
              (std::vector<std::vector<std::string>>{{"0", "2", "16", "7", "23", "0", "1", "0"},
                                                     {"1", "2", "16", "7", "23", "3", "1", "0"}}));
    EXPECT_EQ(db().rows("SELECT byLogType, u_LogDat_fFoodSafety, u_LogDat_byMaxIdxUsed, u_LogDat_wLogInterval FROM "
                        "ZR2LOGXP WHERE lStartTime > 0"),
              (std::vector<std::vector<std::string>>{{"1", "0", "3", "900"}}));
    SetDbSelect(0);
}

TEST_F(ExportFileTest, SamplesOfSecondGenerationAndSystemManagerFiles) {
    // Column 1 (type 1): samples every 600 s and one four intervals after the last;
    // column 2 (type 2, no default interval) only at the first two times.
    std::vector<std::string> data;
    for (int i : {0, 1, 2, 6}) data.push_back(Time(kT0 + 600 * i) + "," + std::to_string(i) + "," + (i < 2 ? "9" : "") + ",");
    const std::vector<std::string> two = {UnitColumn(1, "Cabinets", 1006, 1, 1, true), UnitColumn(2, "Cabinets", 1006, 2, 2, true)};
    auto rowsOf = [&](int probe) {
        return db().rows("SELECT lStartTime, u_LogDat_byMaxIdxUsed, u_LogDat_wLogInterval, HEX(u_LogDat_flDataTab) "
                         "FROM ZR2LOGXP WHERE lStartTime > 0 AND wLogProbe = " + std::to_string(probe) +
                         " ORDER BY lStartTime");
    };
    std::ofstream(Export("unit.csv"), std::ios::binary) << WithHeader(23, UnitBlock("Cabinets", two, data));
    ASSERT_EQ(EmptyImportTables(23, false), 0);
    EXPECT_TRUE(ImportSecondGenFile(nullptr, "C:\\EXPORT\\unit.csv"));
    // Kind 23 keeps filling the same row: three missing values, then the sample.
    auto r = rowsOf(1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0][1], "7");
    EXPECT_EQ(r[0][2], "600");
    auto v = Floats(r[0][3]);
    EXPECT_EQ(v[2], 2.0f);
    for (int i = 3; i < 6; ++i) EXPECT_TRUE(std::isnan(v[i])) << i;
    EXPECT_EQ(v[6], 6.0f);
    // A log of another type keeps its samples, its interval estimated from them.
    auto t2 = rowsOf(2);
    ASSERT_EQ(t2.size(), 1u);
    EXPECT_EQ(t2[0][2], "600");
    EXPECT_EQ(Floats(t2[0][3])[1], 9.0f);
    // The head row: the device of the second address (1001 to 11264: plus 10264).
    auto head = db().rows("SELECT uVirAddr, wLogDid, wSMDid, wLogGrp FROM ZR2LOGXP WHERE byRecType = 0 AND byLogType = 1");
    ASSERT_EQ(head.size(), 1u);
    EXPECT_EQ(head[0], (std::vector<std::string>{std::to_string((1u << 26) | (2u << 18) | (3u << 10) | 1001u),
                                                 std::to_string(1006 + 10264), "0", "1"}));

    // Kind 25: the row is stored at the gap and a new one starts at the sample.
    std::ofstream(Export("manager.csv"), std::ios::binary) << WithHeader(25, UnitBlock("Cabinets", two, data));
    ASSERT_EQ(EmptyImportTables(25, false), 0);
    EXPECT_EQ(g_DbSelect, 2);
    EXPECT_TRUE(ImportSecondGenFile(nullptr, "C:\\EXPORT\\manager.csv"));
    r = rowsOf(1);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0][1], "3");
    EXPECT_EQ(r[1][0], std::to_string(kT0 + 3600));
    EXPECT_EQ(r[1][1], "1");

    // A daily system-manager log (of the collector's type, whose default
    // interval is shorter) keeps each sample at its time, in a row of its own.
    std::ofstream(Export("daily.csv"), std::ios::binary)
        << WithHeader(25, UnitBlock("Cabinets", {ManagerColumn(1, "Cabinets", 1, 16, 1)},
                                    {Time(kT0) + ",1.5,", Time(kT0 + 86400) + ",2.5,"}));
    ASSERT_EQ(EmptyImportTables(25, false), 0);
    EXPECT_TRUE(ImportSecondGenFile(nullptr, "C:\\EXPORT\\daily.csv"));
    r = rowsOf(1);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0][0], std::to_string(kT0));
    EXPECT_EQ(r[1][0], std::to_string(kT0 + 86400));
    EXPECT_EQ(r[1][1], "1");
    EXPECT_EQ(Floats(r[1][3])[0], 2.5f);

    // The older one-address form; an extra field before the log group with ",".
    std::ofstream(Export("old.csv"), std::ios::binary)
        << WithHeader(23, UnitBlock("Cabinets", {UnitColumn(1, "Cabinets", 11270, 1, 3, false, 4)}, {Time(kT0) + ",1.5,"}));
    ASSERT_EQ(EmptyImportTables(23, false), 0);
    EXPECT_TRUE(ImportSecondGenFile(nullptr, "C:\\EXPORT\\old.csv"));
    EXPECT_EQ(db().rows("SELECT wLogGrp, byLogType, wLogDid, wLogProbe FROM ZR2LOGXP WHERE byRecType = 1 AND lStartTime = 0"),
              (std::vector<std::vector<std::string>>{{"4", "1", "11270", "3"}}));

    // A first sample line with fewer fields than the header: text 20, the earlier block stays.
    std::vector<std::string> shown;
    zrm::ScopedMessageBoxHandler boxes([&](const zrm::MessageBoxRequest& m) {
        shown.push_back(m.text);
        return IDOK;
    });
    std::ofstream(Export("short.csv"), std::ios::binary)
        << WithHeader(23, UnitBlock("Cabinets", {two[0]}, {Time(kT0) + ",1.5,"}) +
                              UnitBlock("Second", two, {Time(kT0) + ",1.5,"}));
    ASSERT_EQ(EmptyImportTables(23, false), 0);
    EXPECT_TRUE(ImportSecondGenFile(nullptr, "C:\\EXPORT\\short.csv"));
    EXPECT_EQ(shown, (std::vector<std::string>{"Exported log data is invalid!"}));
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM ZR2LOGXP WHERE lStartTime > 0")[0][0], "1");
    SetDbSelect(0);
}

// The title and columns of a log chosen for printing: from the tree's selection and from a user list.
TEST_F(ExportFileTest, PrintTitleAndColumnsOfALogAndOfAUserList) {
    AddLog("001:125", 4, 2, "Cold roomXYZ", 14);
    HWND d = CreateWindowEx(0, "STATIC", "", WS_OVERLAPPED, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    HWND list = CreateWindowEx(0, "LISTBOX", "", WS_CHILD | LBS_NOTIFY, 0, 0, 300, 200, d, reinterpret_cast<HMENU>(101),
                               nullptr, nullptr);
    g_UserListBoxIndex = 0;
    ClearCurveSelection();
    for (int p = 0; p < MAX_CURVES; ++p) {
        CurveSelection& s = g_CurveSelection[p];
        std::memcpy(s.szZRASysAdr, "001:125", 8);
        std::memcpy(s.szZRCSysAdr, "001:007", 8);
        s.wLogNo = 4;
        s.byLogType = 2;
        s.iBlockType = 3;
        s.iBlockNo = 1;
        s.iParNo = static_cast<int16_t>(p + 1);
    }
    char title[128];
    ZRLOG_KEY0 key{};
    ZRLOG head{};
    ASSERT_TRUE(GetLogTitle(d, title, sizeof title, &key, &head, IDC_LOGTREE));
    EXPECT_STREQ(title, "Cold roomXYZ");
    ZRLOG rows[MAX_CURVES];
    PrintColumnDetail details[MAX_CURVES];
    // Fourteen parameter rows give the first thirteen columns.
    ASSERT_EQ(ReadPrintColumns(d, rows, details, IDC_LOGTREE), 13);
    EXPECT_STREQ(details[12].parText, "Value, 13");
    EXPECT_STREQ(details[0].name, "CTRL 7");
    EXPECT_STREQ(details[0].address, "001:007");
    EXPECT_EQ(+rows[12].iParNo, 13);
    // A list whose second entry has no row: the columns found, in the list's order.
    ZRLIST l{};
    std::strcpy(l.szLogLstName, "Night");
    l.u_dbMode.byMode = 2;
    std::strcpy(l.szLogLstTitle, "Cold rooms");
    l.byCnt = 3;
    for (int i : {0, 1, 2}) {
        ZRLIST_ENTRY& e = l.entries[i];
        std::memcpy(e.u_szZRASysAdr, "001:125", 8);
        std::memcpy(e.szZRCSysAdr, "001:007", 8);
        e.byLogType = 2;
        e.wLogNo = 4;
        e.iBlockType = 3;
        e.iBlockNo = 1;
        e.iParNo = static_cast<int16_t>(i == 0 ? 5 : i == 1 ? 99 : 2);
    }
    ASSERT_EQ(DbInsertC("ZRLIST", 0, &l, sizeof l), 0);
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(UserListLine(l).c_str()));
    SendMessage(list, LB_SETCURSEL, 0, 0);
    ASSERT_TRUE(GetLogTitle(d, title, sizeof title, &key, &head, 101));
    EXPECT_STREQ(title, "Night,Cold rooms");
    ASSERT_EQ(ReadPrintColumns(d, rows, details, 101), 2);
    EXPECT_STREQ(details[0].parText, "Value, 5");
    EXPECT_STREQ(details[1].parText, "Value, 2");
    // A system-manager log whose group has no name: an empty title; its probe's column.
    ZR2LOG line{};
    line.uVirAddr = 77;
    line.wLogGrp = 3;
    line.wLogProbe = 1;
    line.wLogDid = 16;
    line.byRecType = 1;
    line.byLogType = 1;
    line.lDelTime = 1;
    PutWide(line.u_ParStmDat.szParText, "Suction");
    ASSERT_EQ(DbInsertC("ZR2LOG", 0, &line, sizeof line), 0);
    ClearCurveSelection();
    g_CurveSelection[0].v2.uVirAddr = 77;
    g_CurveSelection[0].v2.wLogDid = 16;
    g_CurveSelection[0].wLogNo = 3;
    g_CurveSelection[0].iParNo = 1;
    g_CurveSelection[0].byLogType = 1;
    SetDbSelect(2);
    ZR2LOG unitHead{};
    ZR2LOG_KEY0 key2{};
    ASSERT_TRUE(GetLogTitle(d, title, sizeof title, &key2, &unitHead, IDC_LOGTREE));
    EXPECT_STREQ(title, "");
    ASSERT_EQ(ReadPrintColumns(d, rows, details, IDC_LOGTREE), 1);
    EXPECT_EQ(std::string(details[0].parText), std::string("Suction") + std::string(24, ' '));
    // With the head row the collector stores for the group, the title is the
    // group's name, read from the head whatever probe is chosen.
    ZR2LOG groupHead{};
    groupHead.uVirAddr = 77;
    groupHead.wLogGrp = 3;
    groupHead.wLogDid = 16;
    groupHead.byLogType = 1;
    PutWide(groupHead.u_LogStmDat.szLogGrpName, "Rack A");
    PutWide(groupHead.u_LogStmDat.szDeviceName, "SC717");
    ASSERT_EQ(DbInsertC("ZR2LOG", 0, &groupHead, sizeof groupHead), 0);
    ASSERT_TRUE(GetLogTitle(d, title, sizeof title, &key2, &unitHead, IDC_LOGTREE));
    EXPECT_EQ(std::string(title), "Rack A" + std::string(25, ' '));
    EXPECT_EQ(+unitHead.wLogProbe, 0);
    ASSERT_EQ(ReadPrintColumns(d, rows, details, IDC_LOGTREE), 1);
    EXPECT_EQ(std::string(details[0].group), "Rack A");
    SetDbSelect(0);
    DestroyWindow(d);
    ClearCurveSelection();
}
