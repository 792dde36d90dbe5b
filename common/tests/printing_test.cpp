// Line printing on the configured printers, through the printing layer's
// spool: pages, job separation and the printer choice.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "CommonHelpers.h"
#include "ZR32.h"
#include "zrplatform/print.h"
#include "zrtest/session_fixture.h"

namespace fs = std::filesystem;

namespace {

// Returns what the command writes to standard output, read in 4096-byte pieces until fread returns
// 0. The exit status from pclose is dropped, so a caller judges the command by its text alone.
std::string Capture(const std::string& cmd) {
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
    return out;
}

// Gives each test its own configuration, spool and printer list below the session's root. The
// environment is set before a test opens a printer, and the two entries written through
// TeskIniFile() supply the alarm printer and the job distance.
class LinePrinting : public zrtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        const fs::path root = session().root();
        fs::create_directories(root / "config");
        fs::create_directories(root / "bin");
        setenv("ZRM_CONFIG_DIR", (root / "config").c_str(), 1);
        setenv("ZRM_SPOOL_DIR", (root / "spool").c_str(), 1);
        oldPath = std::getenv("PATH");
        // The test's bin directory goes in front of the old PATH, so the lpstat written below is
        // found before an installed one.
        setenv("PATH", ((root / "bin").string() + ":" + oldPath).c_str(), 1);
        // No CUPS here: the printers are WIN.INI's.
        std::ofstream(root / "bin" / "lpstat") << "#!/bin/sh\nexit 1\n";
        // A file made by ofstream has no execute permission, and without it the shell would pass
        // over this lpstat and go on along PATH.
        fs::permissions(root / "bin" / "lpstat", fs::perms::owner_all);
        std::ofstream(root / "config" / "WIN.INI") << "[windows]\r\ndevice=Office Laser,winspool,LPT1:\r\n"
                                                      "[Devices]\r\nOffice Laser=winspool,LPT1:\r\n"
                                                      "Alarm Form=winspool,LPT2:\r\n"
                                                      "[Alarm Form]\r\nPageBreak=No\r\n";
        ini = TeskIniFile();
        WritePrivateProfileString("Printers", "ALARMPRINTER", "Alarm Form, winspool, LPT2:", ini.c_str());
        WritePrivateProfileString("Printers", "PrintJobDistance", "5", ini.c_str());
    }
    // A failed ASSERT leaves its test before the test's own close. Closing here keeps that printer
    // from making the next open answer 2.
    void TearDown() override {
        Prnt000ClosePrinter();
        setenv("PATH", oldPath.c_str(), 1);
        SessionTest::TearDown();
    }
    std::string ini, oldPath;
};

TEST_F(LinePrinting, ThreePagesWithBreaks) {
    ASSERT_EQ(Prnt000OpenPrinter(1, ini.c_str()), 1);  // no RAPPORTPRINTER: the default printer
    EXPECT_EQ(Prnt000OpenPrinter(2, ini.c_str()), 2);  // one printer at a time
    const int perPage = Prnt000GetLinesPerPage();
    ASSERT_GT(perPage, 10);
    EXPECT_EQ(Prnt000GetJobDistance(), 0);
    EXPECT_NE(Prnt000GetDC(), nullptr);
    EXPECT_GT(LOWORD(Prnt000GetPageChars()), 40);
    ASSERT_EQ(Prnt000StartDoc("Alarm report"), 0);
    int breaks = 0;
    // With 60 lines to a page this prints 123 lines, 0000 to 0122: two full pages and three lines
    // on a third. PrintLine answers 1 when the page breaks and 2 on failure, so once 2 is ruled
    // out the sum of the answers counts the breaks.
    for (int i = 0; i < 2 * perPage + 3; ++i) {
        char line[32];
        const int n = std::snprintf(line, sizeof line, "Line %04d", i);
        const int rc = Prnt000PrintLine(line, n);
        ASSERT_NE(rc, 2);
        breaks += rc;
    }
    EXPECT_EQ(breaks, 2);
    EXPECT_EQ(Prnt000GetLineNo(), 3);
    ASSERT_EQ(Prnt000EndDoc(), 0);
    ASSERT_EQ(Prnt000ClosePrinter(), 0);

    const auto jobs = zrm::print::jobs();
    ASSERT_FALSE(jobs.empty());
    const auto& job = jobs.back();
    EXPECT_EQ(job.document, "Alarm report");
    EXPECT_EQ(job.printer, "Office Laser");
    ASSERT_EQ(job.pages.size(), 3u);
    EXPECT_EQ(job.pages[0].front(), "Line 0000");
    char second[16];
    std::snprintf(second, sizeof second, "Line %04d", perPage);
    EXPECT_EQ(job.pages[1].front(), second);
    EXPECT_EQ(job.pages[2].size(), 3u);
    const std::string text = Capture("pdftotext -layout '" + job.pdf + "' -");
    // pdftotext ends each page with a form feed, the last one included, so three pages give three.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 3);
    EXPECT_NE(text.find("Line 0000"), std::string::npos);
    char last[16];
    std::snprintf(last, sizeof last, "Line %04d", 2 * perPage + 2);
    EXPECT_NE(text.find(last), std::string::npos);
}

TEST_F(LinePrinting, ContinuousFormsGetBlankLinesBetweenJobs) {
    ASSERT_EQ(Prnt000OpenPrinter(2, ini.c_str()), 0);
    // The distance of 5 comes from the same ini file that gave 0 for Office Laser; Alarm Form is
    // the printer with PageBreak=No in WIN.INI.
    EXPECT_EQ(Prnt000GetJobDistance(), 5);
    ASSERT_EQ(Prnt000StartDoc("First"), 0);
    Prnt000PrintLine("Alarm 1", 7);
    ASSERT_EQ(Prnt000EndDoc(), 0);
    const auto job = zrm::print::jobs().back();
    ASSERT_EQ(job.pages.size(), 1u);
    // EndDoc adds the distance to the job itself: one printed line plus 5 makes 6, all on one
    // page.
    ASSERT_EQ(job.pages[0].size(), 6u);  // the line and five empty ones
    EXPECT_EQ(job.pages[0][0], "Alarm 1");
    for (size_t i = 1; i < 6; ++i) EXPECT_EQ(job.pages[0][i].find("\xE2\x82\xAC"), std::string::npos);
}

TEST_F(LinePrinting, ASelectedFontSetsTheLinesPerPage) {
    ASSERT_EQ(Prnt000OpenPrinter(1, ini.c_str()), 1);
    const int before = Prnt000GetLinesPerPage();
    HFONT big = Prnt000SelectFont(Prnt000GetDC(), 20, FW_NORMAL, FIXED_PITCH, "Courier New");
    ASSERT_NE(big, nullptr);
    const int after = Prnt000GetLinesPerPage();
    EXPECT_LT(after, before);
    // A page takes that many lines before it breaks.
    ASSERT_EQ(Prnt000StartDoc("Big"), 0);
    int breaks = 0;
    // Exactly one page of lines already gives a break, so it is reported by the line that fills
    // the page and not by the first line of the next.
    for (int i = 0; i < after; ++i) breaks += Prnt000PrintLine("x", 1);
    EXPECT_EQ(breaks, 1);
    Prnt000EndDoc();
    Prnt000ClosePrinter();
    // The font belongs to the test and is deleted only after the printer it was selected into has
    // been closed.
    DeleteObject(big);
}

TEST_F(LinePrinting, PrinterNumbers) {
    EXPECT_EQ(Prnt000OpenPrinter(0, ini.c_str()), 3);
    EXPECT_EQ(Prnt000OpenPrinter(10, ini.c_str()), 3);
    EXPECT_EQ(Prnt000GetLinesPerPage(), 0);  // nothing open
    // Number 4 is always WIN.INI's default printer.
    ASSERT_EQ(Prnt000OpenPrinter(4, ini.c_str()), 0);
    ASSERT_EQ(Prnt000StartDoc("Default"), 0);
    Prnt000PrintLine("x", 1);
    Prnt000EndDoc();
    EXPECT_EQ(zrm::print::jobs().back().printer, "Office Laser");
    Prnt000ClosePrinter();
    // A printer the list does not know.
    WritePrivateProfileString("Printers", "SYSTEMPRINTER", "Nowhere,winspool,LPT9:", ini.c_str());
    // A missing entry falls back to the default printer with answer 1, as in the first test, but
    // an entry naming an unknown printer is refused with 3.
    EXPECT_EQ(Prnt000OpenPrinter(3, ini.c_str()), 3);
}

}  // namespace
