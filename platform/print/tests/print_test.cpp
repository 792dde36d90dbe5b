/*
 * Runs whole print jobs through the Windows printing calls and checks what they leave behind: the
 * PDF, the text record, the entry in zrm::print::jobs() and the printer list in WIN.INI. The
 * fixture steers the code under test through environment variables that point into a fresh
 * temporary folder, so these are set before a test makes its first call. A job goes from CreateDC
 * through StartDoc, its pages and EndDoc, and the last entry of jobs() then describes it. The
 * pdftotext and pdftoppm tools read some PDFs back as an independent check. Policy callbacks stand
 * in for a user at the dialogs; they are shared by the whole process and cleared after each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "windows.h"
#include "zrplatform/printdlg.h"
#include "zrtest/cups_server.h"

namespace fs = std::filesystem;

namespace {

// A missing file gives an empty string, so a check on its content fails without a separate test
// for its existence.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The unnamed stream closes at the end of its statement, so the text is on disk before chmod and
// before a script can be run. Binary mode keeps the CR LF pairs of WIN.INI as given.
void write_file(const std::string& path, const std::string& text, bool exec = false) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    if (exec) chmod(path.c_str(), 0755);
}

// Runs cmd through a shell, so callers quote their paths. Only standard output is returned and the
// exit status is dropped; a tool that fails shows up as missing text.
std::string capture(const std::string& cmd) {
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {};
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // Waits for the command to end, so files it writes are complete when this returns.
    pclose(p);
    return out;
}

// Each test gets its own spool folder and printer list: CUPS is absent
// (CUPS_SERVER names no server) unless a test starts a private scheduler,
// whose jobs a stand-in lp on PATH may take instead.
class Printing : public ::testing::Test {
protected:
    fs::path dir;
    std::string old_path;

    void SetUp() override {
        char tmpl[] = "/tmp/zrm_print_XXXXXX";
        dir = mkdtemp(tmpl);
        fs::create_directories(dir / "bin");
        setenv("ZRM_SPOOL_DIR", (dir / "spool").c_str(), 1);
        fs::create_directories(dir / "config");
        setenv("ZRM_CONFIG_DIR", (dir / "config").c_str(), 1);
        // Kept to be put back in TearDown; the fallback covers an environment without PATH.
        old_path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
        setenv("PATH", ((dir / "bin").string() + ":" + old_path).c_str(), 1);
        // Nothing creates this socket, which keeps the queues of the machine running the tests out
        // of the printer list.
        setenv("CUPS_SERVER", (dir / "no-cups.sock").c_str(), 1);
        // The default is the second printer listed, so code that simply took the first would be
        // caught.
        write_file((dir / "config" / "WIN.INI").string(),
                   "[windows]\r\n"
                   "device=Alarm Printer,winspool,LPT2:\r\n"
                   "[Devices]\r\n"
                   "Office Laser=winspool,LPT1:\r\n"
                   "Alarm Printer=winspool,LPT2:\r\n");
    }
    void TearDown() override {
        setenv("PATH", old_path.c_str(), 1);
        // The scheduler works inside dir and has to stop before the folder goes.
        cups.stop();
        unsetenv("CUPS_SERVER");
        // The policies set by tests capture local variables by reference. Clearing them here also
        // covers a test that an ASSERT ended early, so none is called after its variables are
        // gone.
        zrm::print::set_settings_policy(nullptr);
        zrm::print::set_print_dialog_policy(nullptr);
        fs::remove_all(dir);
    }
    // A private CUPS with the queues Laser1 and AlarmQ (the default); lp a stand-in.
    void fake_cups(const std::string& lp_body) {
        // A second call in the same test keeps the running scheduler and its queues and only
        // replaces the lp script.
        if (cups.server().empty()) {
            ASSERT_TRUE(cups.start((dir / "cups").string())) << cups.error;
            ASSERT_TRUE(cups.add_queue("Laser1") && cups.add_queue("AlarmQ") && cups.set_default("AlarmQ")) << cups.log();
        }
        // Written anew each time, so a test can change how lp behaves between two jobs.
        write_file((dir / "bin" / "lp").string(), "#!/bin/sh\n" + lp_body, true);
    }
    zrtest::CupsServer cups;
};

// Prints two full pages and five lines, then compares the same lines in the job entry, in the text
// record and in the PDF.
TEST_F(Printing, ThreePagesOfLinesInPdfAndRecord) {
    HDC dc = CreateDC("winspool", "Office Laser", "LPT1:", nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
    int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    // A negative height asks for the character height without internal leading. Ten points become
    // pixels at 72 points to the inch: at 600 dpi, for instance, 6000 / 72 rounds to 83.
    HFONT f = CreateFont(-MulDiv(10, dpi, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FIXED_PITCH | FF_MODERN, "Courier New");
    SelectObject(dc, f);
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    POINT page{};
    ASSERT_GT(Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &page), 0);
    EXPECT_EQ(page.y, GetDeviceCaps(dc, PHYSICALHEIGHT));
    EXPECT_LT(GetDeviceCaps(dc, VERTRES), page.y);
    // Six lines fewer than the sheet could hold, to stay clear of the margins. A page 7000 high
    // with lines of 100 would give 70 - 6 = 64.
    int per_page = page.y / tm.tmHeight - 6;
    ASSERT_GT(per_page, 10);
    // With 64 lines to a page this is 133: pages of 64, 64 and 5.
    int total = 2 * per_page + 5;

    // The name is passed in the single-byte ANSI code page; the job entry is expected to hold the
    // same letters in UTF-8.
    DOCINFO di{sizeof(DOCINFO), "Alarm list \xE6\xF8\xE5", nullptr, nullptr, 0};
    int job = StartDoc(dc, &di);
    ASSERT_GT(job, 0);
    ASSERT_GT(StartPage(dc), 0);
    int line = 0;
    std::vector<std::string> sent;
    for (int i = 1; i <= total; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "Line %04d cabinet %d", i, i % 7);
        sent.push_back(text);
        ASSERT_TRUE(TextOut(dc, 0, line * tm.tmHeight, text, static_cast<int>(std::strlen(text))));
        // The page turns right after its last line. Since total is no multiple of per_page, the
        // last page started here gets the remaining five lines and is not blank.
        if (++line == per_page) {
            ASSERT_GT(EndPage(dc), 0);
            ASSERT_GT(StartPage(dc), 0);
            line = 0;
        }
    }
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    // The font is still selected in the context, so the context goes first.
    DeleteDC(dc);
    DeleteObject(f);

    auto jobs = zrm::print::jobs();
    ASSERT_FALSE(jobs.empty());
    const auto& j = jobs.back();
    EXPECT_EQ(j.document, "Alarm list \u00E6\u00F8\u00E5");
    EXPECT_EQ(j.printer, "Office Laser");
    ASSERT_EQ(j.pages.size(), 3u);
    EXPECT_EQ(j.pages[0].size(), static_cast<size_t>(per_page));
    EXPECT_EQ(j.pages[1].size(), static_cast<size_t>(per_page));
    EXPECT_EQ(j.pages[2].size(), 5u);
    // Counting from zero, index per_page is the first line of the second page.
    EXPECT_EQ(j.pages[1].front(), sent[static_cast<size_t>(per_page)]);
    // Finding the spool folder at position 0 means that the path starts with it.
    EXPECT_EQ(j.pdf.rfind((dir / "spool").string(), 0), 0u);
    EXPECT_EQ(slurp(j.pdf).substr(0, 5), "%PDF-");

    std::string record = slurp(j.record);
    EXPECT_NE(record.find("pages: 3\n"), std::string::npos);
    EXPECT_NE(record.find("page 2: " + sent[static_cast<size_t>(per_page)] + "\n"), std::string::npos);
    EXPECT_NE(record.find("page 3: " + sent.back() + "\n"), std::string::npos);
    EXPECT_NE(record.find("status: spooled"), std::string::npos);

    // pdftotext gives the lines back in order, three pages split by form feeds.
    std::string text = capture("pdftotext -layout '" + j.pdf + "' -");
    std::vector<std::string> got;
    // Matches just the text that was sent, so the spaces and line breaks that pdftotext adds for
    // the layout don't matter.
    std::regex re("Line \\d{4} cabinet \\d");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        got.push_back(it->str());
    EXPECT_EQ(got, sent);
    std::vector<std::string> pages;
    std::stringstream ss(text);
    std::string chunk;
    // Pieces without a printed line are dropped, so whatever follows the last form feed isn't
    // counted as a page.
    while (std::getline(ss, chunk, '\f'))
        if (chunk.find("Line") != std::string::npos) pages.push_back(chunk);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_NE(pages[1].find(sent[static_cast<size_t>(per_page)]), std::string::npos);
    // The line is missing from the first page, so the break falls exactly between the two.
    EXPECT_EQ(pages[0].find(sent[static_cast<size_t>(per_page)]), std::string::npos);
}

// A program may lay out text on the screen and print it, so equal resolutions must give equal
// extents; at a higher one the width has to follow the font height.
TEST_F(Printing, TextMeasuresTheSameOnScreenAndPrinter) {
    DEVMODE dm{};
    dm.dmSize = sizeof dm;
    // The flags say which members of the device mode count; the two resolutions below are only
    // meant to apply because they are named here.
    dm.dmFields = DM_PRINTQUALITY | DM_YRESOLUTION;
    dm.dmPrintQuality = 96;
    dm.dmYResolution = 96;
    HDC prn = CreateDC(nullptr, "Office Laser", nullptr, &dm);
    HDC screen = GetDC(nullptr);
    ASSERT_NE(prn, nullptr);
    ASSERT_EQ(GetDeviceCaps(prn, LOGPIXELSY), 96);
    // The literal is split because C is a hexadecimal digit: written together, the escape would
    // run on and read as B0C.
    const char* text = "Temperature alarm 12,5\xB0" "C cabinet 4";
    for (const char* face : {"MS Sans Serif", "Courier New", "Times New Roman"}) {
        HFONT f = CreateFont(-MulDiv(10, 96, 72), 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, PROOF_QUALITY, 0, face);
        SelectObject(prn, f);
        SelectObject(screen, f);
        SIZE a, b;
        GetTextExtentPoint32(screen, text, static_cast<int>(std::strlen(text)), &a);
        GetTextExtentPoint32(prn, text, static_cast<int>(std::strlen(text)), &b);
        EXPECT_EQ(a.cx, b.cx) << face;
        EXPECT_EQ(a.cy, b.cy) << face;
        // A font must not be deleted while it is selected, so both contexts get the stock font
        // back before each round ends.
        SelectObject(prn, GetStockObject(SYSTEM_FONT));
        SelectObject(screen, GetStockObject(SYSTEM_FONT));
        DeleteObject(f);
    }
    // At the default resolution the width grows with the dots per inch.
    HDC hi = CreateDC(nullptr, "Office Laser", nullptr, nullptr);
    int dpi = GetDeviceCaps(hi, LOGPIXELSX);
    // Both heights are rounded: 13 on the screen and, at 600 dpi for instance, 83 on the printer.
    int hs = MulDiv(10, 96, 72), hp = MulDiv(10, dpi, 72);
    // From here to the end of the test fs is a font and hides the namespace alias.
    HFONT fs = CreateFont(-hs, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    HFONT fp = CreateFont(-hp, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    SelectObject(screen, fs);
    SelectObject(hi, fp);
    SIZE s, p;
    GetTextExtentPoint32(screen, text, static_cast<int>(std::strlen(text)), &s);
    GetTextExtentPoint32(hi, text, static_cast<int>(std::strlen(text)), &p);
    // The scale comes from the rounded heights and not from the resolutions: 83 / 13 is about 6.38
    // where 600 / 96 is 6.25. That gap of two percent is wider than the one percent allowed.
    EXPECT_NEAR(p.cx, s.cx * double(hp) / hs, s.cx * double(hp) / hs * 0.01);
    SelectObject(screen, GetStockObject(SYSTEM_FONT));
    // Releases fp, which was still selected here, before it is deleted below.
    DeleteDC(hi);
    DeleteObject(fs);
    DeleteObject(fp);
    DeleteDC(prn);
    ReleaseDC(nullptr, screen);
}

// Follows one device mode through the uses of DocumentProperties: size, defaults, merge, dialog
// and stored default. Each step builds on the output of the one before, so their order matters.
TEST_F(Printing, DocumentPropertiesQueryMergeAndPrompt) {
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinter(const_cast<LPSTR>("Office Laser"), &h, nullptr));
    // With no mode flags the call only tells how many bytes a device mode needs.
    LONG size = DocumentProperties(nullptr, h, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(size, static_cast<LONG>(sizeof(DEVMODE)));
    // Callers keep a device mode larger than the driver asks for.
    std::vector<unsigned char> kept(static_cast<size_t>(size) + 2048), work(static_cast<size_t>(size) + 2048);
    auto* in = reinterpret_cast<DEVMODE*>(kept.data());
    auto* out = reinterpret_cast<DEVMODE*>(work.data());
    ASSERT_EQ(DocumentProperties(nullptr, h, nullptr, in, nullptr, DM_OUT_BUFFER), IDOK);
    EXPECT_STREQ(reinterpret_cast<char*>(in->dmDeviceName), "Office Laser");
    EXPECT_EQ(in->dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(in->dmPaperSize, DMPAPER_A4);

    // Merge: only the named fields change.
    in->dmFields = DM_ORIENTATION;
    in->dmOrientation = DMORIENT_LANDSCAPE;
    in->dmPaperSize = DMPAPER_LETTER;  // not named in dmFields
    // Members that dmFields doesn't name come from the printer's own settings, so the paper stays
    // A4 although the input says Letter.
    ASSERT_EQ(DocumentProperties(nullptr, h, nullptr, out, in, DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
    EXPECT_EQ(out->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(out->dmPaperSize, DMPAPER_A4);
    HDC dc = CreateDC(nullptr, "Office Laser", nullptr, out);
    EXPECT_GT(GetDeviceCaps(dc, PHYSICALWIDTH), GetDeviceCaps(dc, PHYSICALHEIGHT));
    DeleteDC(dc);

    // The settings dialog is answered by the policy.
    std::string asked;
    // The callback plays the user: it edits the device mode it is given, and true stands for OK,
    // false for Cancel.
    zrm::print::set_settings_policy([&](const std::string& printer, DEVMODE& d) {
        asked = printer;
        d.dmPaperSize = DMPAPER_LETTER;
        return true;
    });
    // The same buffer is input and output here, so the input has to be read before anything is
    // written to it.
    ASSERT_EQ(DocumentProperties(nullptr, h, nullptr, out, out, DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER), IDOK);
    EXPECT_EQ(asked, "Office Laser");
    EXPECT_EQ(out->dmPaperSize, DMPAPER_LETTER);
    // The callback left the orientation alone; landscape survives because the dialog starts from
    // the merged input.
    EXPECT_EQ(out->dmOrientation, DMORIENT_LANDSCAPE);
    zrm::print::set_settings_policy([](const std::string&, DEVMODE& d) {
        d.dmCopies = 9;
        return false;
    });
    EXPECT_EQ(DocumentProperties(nullptr, h, nullptr, out, out, DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER), IDCANCEL);
    EXPECT_EQ(out->dmCopies, 1);  // Cancel leaves the output alone

    // DM_OUT_DEFAULT keeps the result as the printer's default.
    out->dmFields = DM_ORIENTATION;
    DocumentProperties(nullptr, h, nullptr, nullptr, out, DM_IN_BUFFER | DM_OUT_DEFAULT);
    zrm::print::set_settings_policy(nullptr);
    DEVMODE again{};
    // Asks without any input, so landscape can only come from the stored default.
    DocumentProperties(nullptr, h, nullptr, &again, nullptr, DM_OUT_BUFFER);
    EXPECT_EQ(again.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_TRUE(ClosePrinter(h));
    // The first close ended the handle, so closing it again has to fail.
    EXPECT_FALSE(ClosePrinter(h));
    // Without a handle the printer is looked up by name, and an unknown one gives -1 in place of a
    // size.
    EXPECT_EQ(DocumentProperties(nullptr, nullptr, const_cast<LPSTR>("No Such Printer"), nullptr, nullptr, 0), -1);
}

// Ends a job early in three ways: the abort procedure, AbortDoc, and deleting the context. Each
// has to leave an entry marked as aborted.
TEST_F(Printing, AbortProcedureAndAbortDocDropTheJob) {
    HDC dc = CreateDC(nullptr, "Office Laser", nullptr, nullptr);
    int calls = 0;
    // SetAbortProc takes a plain function pointer, so the lambda can't capture calls; a static
    // pointer can be used without a capture.
    static int* counter;
    counter = &calls;
    // True on the first call and false on the second, so the first EndPage goes through and the
    // second one drops the job.
    SetAbortProc(dc, [](HDC, int) -> BOOL { return ++*counter < 2; });
    DOCINFO di{sizeof(DOCINFO), "Aborted", nullptr, nullptr, 0};
    ASSERT_GT(StartDoc(dc, &di), 0);
    EXPECT_EQ(StartDoc(dc, &di), SP_ERROR);  // one job at a time
    StartPage(dc);
    TextOut(dc, 0, 0, "first", 5);
    EXPECT_GT(EndPage(dc), 0);
    StartPage(dc);
    TextOut(dc, 0, 0, "second", 6);
    EXPECT_EQ(EndPage(dc), SP_APPABORT);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(EndDoc(dc), SP_ERROR);  // the job is gone
    auto j = zrm::print::jobs().back();
    EXPECT_TRUE(j.aborted);
    // The PDF is gone while the record stays and tells what became of the job.
    EXPECT_FALSE(fs::exists(j.pdf));
    EXPECT_NE(slurp(j.record).find("status: aborted"), std::string::npos);

    // The counter already stands at 2, so the old procedure would refuse any further page. The
    // same context can start a new job after an abort.
    SetAbortProc(dc, nullptr);
    ASSERT_GT(StartDoc(dc, &di), 0);
    StartPage(dc);
    EXPECT_EQ(AbortDoc(dc), 1);
    EXPECT_TRUE(zrm::print::jobs().back().aborted);
    // Deleting a context in the middle of a job abandons it too.
    ASSERT_GT(StartDoc(dc, &di), 0);
    std::string pdf = zrm::print::spool_dir();
    DeleteDC(dc);
    EXPECT_TRUE(zrm::print::jobs().back().aborted);
}

TEST_F(Printing, PrinterListFromWinIni) {
    DWORD needed = 0, count = 0;
    // The usual first call without a buffer: it fails but reports the size to allocate.
    EXPECT_FALSE(EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // More than two structures, since the names and device modes they point to need room in the
    // same buffer.
    ASSERT_GT(needed, 2 * sizeof(PRINTER_INFO_2));
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 2, buf.data(), needed, &needed, &count));
    ASSERT_EQ(count, 2u);
    // Points into buf, so the entries are valid only as long as the vector is.
    auto* info = reinterpret_cast<PRINTER_INFO_2*>(buf.data());
    EXPECT_STREQ(info[0].pPrinterName, "Office Laser");
    EXPECT_STREQ(info[0].pPortName, "LPT1:");
    EXPECT_STREQ(info[1].pDriverName, "winspool");
    EXPECT_TRUE(info[1].Attributes & PRINTER_ATTRIBUTE_DEFAULT);
    ASSERT_NE(info[0].pDevMode, nullptr);
    EXPECT_EQ(info[0].pDevMode->dmSize, sizeof(DEVMODE));

    char name[64];
    DWORD len = 3;
    EXPECT_FALSE(GetDefaultPrinter(name, &len));
    // The length needed counts the terminator: 13 characters of "Alarm Printer" and one more.
    EXPECT_EQ(len, 14u);
    len = sizeof name;
    ASSERT_TRUE(GetDefaultPrinter(name, &len));
    EXPECT_STREQ(name, "Alarm Printer");
    EXPECT_EQ(zrm::print::windows_device_entry(), "Alarm Printer,winspool,LPT2:");
    auto dev = zrm::print::devices_entries();
    ASSERT_EQ(dev.size(), 2u);
    EXPECT_EQ(dev[0].first, "Office Laser");
    EXPECT_EQ(dev[0].second, "winspool,LPT1:");

    // An unknown printer gives no context, even with a driver and port named.
    EXPECT_EQ(CreateDC("winspool", "Nowhere", "LPT9:", nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
    HDC lower = CreateDC(nullptr, "office laser", nullptr, nullptr);  // names match without case
    EXPECT_NE(lower, nullptr);
    DeleteDC(lower);
    // A configured printer on a "CUPS:" port names the queue its jobs go to.
    WriteProfileString("Devices", "Remote", "CUPS,CUPS:remoteq");
    auto list = zrm::print::printers();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].queue, "remoteq");
    // A printer on an LPT port has no queue, so its jobs are not meant for CUPS.
    EXPECT_EQ(list[0].queue, "");
}

TEST_F(Printing, CupsQueuesAndHandingJobsToLp) {
    fake_cups("echo \"$@\" >> \"" + (dir / "lp.log").string() + "\"\n"
              "for last; do :; done\n"
              "cp \"$last\" \"" + (dir / "printed.pdf").string() + "\"\n");
    // A program reading WIN.INI's printer list finds CUPS's queues there at once.
    char first[256] = {};
    // Comes before any call to printers(), so reading the profile has to bring in the queues by
    // itself. A null key asks for the names of all keys in the section.
    GetProfileString("Devices", nullptr, "", first, sizeof first);
    // Each name ends with a zero and the list with one more: 7 + 7 + 1 = 15 bytes. The explicit
    // length is needed because a plain string comparison would stop after AlarmQ.
    EXPECT_EQ(std::string(first, 15), std::string("AlarmQ\0Laser1\0\0", 15));
    auto list = zrm::print::printers();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "AlarmQ");
    EXPECT_EQ(list[1].name, "Laser1");
    EXPECT_EQ(list[1].queue, "Laser1");
    EXPECT_EQ(zrm::print::default_printer(), "AlarmQ");
    // WIN.INI now lists CUPS's queues in place of the configured printers.
    char buf[256];
    GetProfileString("Devices", nullptr, "", buf, sizeof buf);
    EXPECT_EQ(std::string(buf, 15), std::string("AlarmQ\0Laser1\0\0", 15));
    GetProfileString("Devices", "AlarmQ", "", buf, sizeof buf);
    EXPECT_STREQ(buf, "CUPS,CUPS:");
    GetProfileString("windows", "device", "", buf, sizeof buf);
    EXPECT_STREQ(buf, "AlarmQ,CUPS,CUPS:");
    // Both time and content are compared, since a rewrite with the same text would change only the
    // time.
    auto stamp = fs::last_write_time(dir / "config" / "WIN.INI");
    std::string before = slurp((dir / "config" / "WIN.INI").string());
    zrm::print::printers();  // nothing changed: nothing written
    EXPECT_EQ(fs::last_write_time(dir / "config" / "WIN.INI"), stamp);
    EXPECT_EQ(slurp((dir / "config" / "WIN.INI").string()), before);
    HDC dc = CreateDC(nullptr, "AlarmQ", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    // The document name reaches lp as one argument, never through a shell.
    std::string hostile = "x'; touch " + (dir / "owned").string() + "; '";
    DOCINFO di{sizeof(DOCINFO), hostile.c_str(), nullptr, nullptr, 0};
    ASSERT_GT(StartDoc(dc, &di), 0);
    StartPage(dc);
    TextOut(dc, 0, 0, "Alarm 17", 8);
    EndPage(dc);
    ASSERT_GT(EndDoc(dc), 0);
    auto j = zrm::print::jobs().back();
    EXPECT_TRUE(j.handed_to_lp);
    std::string log = slurp((dir / "lp.log").string());
    EXPECT_EQ(log, "-d AlarmQ -t " + hostile + " -- " + j.pdf + "\n");
    EXPECT_FALSE(fs::exists(dir / "owned"));
    EXPECT_EQ(slurp((dir / "printed.pdf").string()).substr(0, 5), "%PDF-");
    EXPECT_NE(slurp(j.record).find("status: sent to AlarmQ"), std::string::npos);

    // lp refusing the job is an error, and the PDF stays in the spool folder.
    fake_cups("echo 'lp: The printer or class does not exist.' >&2\nexit 1\n");
    ASSERT_GT(StartDoc(dc, &di), 0);
    StartPage(dc);
    EndPage(dc);
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    j = zrm::print::jobs().back();
    EXPECT_FALSE(j.handed_to_lp);
    EXPECT_TRUE(fs::exists(j.pdf));
    EXPECT_NE(slurp(j.record).find("status: failed: lp: The printer or class does not exist."), std::string::npos)
        << slurp(j.record);
    DeleteDC(dc);
}

// Pixels of a printed page, rasterised by pdftoppm at 20 dpi (a PPM file).
struct Raster {
    // Size in pixels; rgb holds three bytes per pixel, row after row from the top, with no padding
    // between rows.
    int w = 0, h = 0;
    std::string rgb;
    COLORREF at(int x, int y) const {
        // In a picture 165 wide, pixel (41, 20) starts at (20 * 165 + 41) * 3 = 10023. The point
        // must lie inside the picture.
        size_t i = (static_cast<size_t>(y) * w + x) * 3;
        return RGB(static_cast<BYTE>(rgb[i]), static_cast<BYTE>(rgb[i + 1]), static_cast<BYTE>(rgb[i + 2]));
    }
};
Raster rasterise(const std::string& pdf, const fs::path& dir) {
    std::string stem = (dir / "page").string();
    // With -singlefile the output is named stem.ppm without a page number, so the name is known
    // beforehand.
    capture("pdftoppm -r 20 -singlefile '" + pdf + "' '" + stem + "'");
    std::string ppm = slurp(stem + ".ppm");
    Raster r;
    std::istringstream in(ppm);
    std::string magic;
    int max = 0;
    in >> magic >> r.w >> r.h >> max;
    // A single white space separates the header from the pixels. Reading it here puts tellg on the
    // first pixel byte.
    in.get();
    r.rgb = ppm.substr(static_cast<size_t>(in.tellg()));
    return r;
}

TEST_F(Printing, BitmapsStretchOntoThePage) {
    HDC dc = CreateDC(nullptr, "Office Laser", nullptr, nullptr);
    int w = GetDeviceCaps(dc, HORZRES);
    // A 2x1 DIB, red then blue, stretched over the top half of the page width.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 1;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    // Pixels are stored blue, green, red, so 0, 0, 255 is red and 255, 0, 0 is blue. Rows fill up
    // to a multiple of four bytes, which makes 6 bytes into 8.
    const unsigned char bits[8] = {0, 0, 255, 255, 0, 0, 0, 0};
    DOCINFO di{sizeof(DOCINFO), "Picture", nullptr, nullptr, 0};
    StartDoc(dc, &di);
    StartPage(dc);
    // The result counts source rows, so it is 1 however tall the picture gets on paper.
    EXPECT_EQ(StretchDIBits(dc, 0, 0, w, w / 2, 0, 0, 2, 1, bits, &info, DIB_RGB_COLORS, SRCCOPY), 1);
    EndPage(dc);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    Raster r = rasterise(zrm::print::jobs().back().pdf, dir);
    ASSERT_GT(r.w, 100);
    // A4 at 20 dpi is about 165 x 234; the printable area starts a quarter inch in.
    EXPECT_EQ(r.at(r.w / 4, 20), RGB(255, 0, 0));
    EXPECT_EQ(r.at(3 * r.w / 4, 20), RGB(0, 0, 255));
    // Far below the picture, which is only half as high as it is wide.
    EXPECT_EQ(r.at(r.w / 2, r.h - 20), RGB(255, 255, 255));
    // A quarter inch is 5 pixels at 20 dpi, so this point lies in the margin and must stay white.
    EXPECT_EQ(r.at(1, 1), RGB(255, 255, 255));
}

// Prints a document with Escape alone, the way programs did before StartDoc and EndPage existed.
TEST_F(Printing, OldStyleEscapes) {
    HDC dc = CreateDC(nullptr, "Office Laser", nullptr, nullptr);
    int q = GETPHYSPAGESIZE;
    // The number of the escape asked about is passed as the input data; 1 means supported and 0
    // not.
    EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, sizeof q, reinterpret_cast<LPCSTR>(&q), nullptr), 1);
    q = PASSTHROUGH;
    EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, sizeof q, reinterpret_cast<LPCSTR>(&q), nullptr), 0);
    POINT off{};
    Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &off);
    EXPECT_EQ(off.x, GetDeviceCaps(dc, PHYSICALOFFSETX));
    // The document name comes with its length, 7 for "Escaped".
    ASSERT_GT(Escape(dc, STARTDOC, 7, "Escaped", nullptr), 0);
    TextOut(dc, 0, 0, "one", 3);
    // Ends the page; the next one begins with the text after it, without a StartPage call.
    Escape(dc, NEWFRAME, 0, nullptr, nullptr);
    TextOut(dc, 0, 0, "two", 3);
    // Closes the page holding "two" as well, though no NEWFRAME followed it: two pages and no
    // blank third.
    ASSERT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    auto j = zrm::print::jobs().back();
    EXPECT_EQ(j.document, "Escaped");
    ASSERT_EQ(j.pages.size(), 2u);
    EXPECT_EQ(j.pages[1], std::vector<std::string>{"two"});
    DeleteDC(dc);
    HDC screen = GetDC(nullptr);
    POINT p{};
    // A screen has no sheet of paper, so the escape is not supported there.
    EXPECT_EQ(Escape(screen, GETPHYSPAGESIZE, 0, nullptr, &p), 0);
    ReleaseDC(nullptr, screen);
}

}  // namespace

namespace {

// Without a screen the print dialog takes the default printer, or asks the policy.
TEST_F(Printing, PrintDialogWithoutAScreen) {
    PRINTDLG pd{};
    pd.lStructSize = sizeof pd;
    pd.Flags = PD_RETURNDC | PD_NOPAGENUMS;
    ASSERT_TRUE(PrintDlg(&pd));
    auto* dn = static_cast<const char*>(GlobalLock(pd.hDevNames));
    // No device mode was passed in, so the choice falls on the default named in WIN.INI.
    EXPECT_STREQ(dn + reinterpret_cast<const DEVNAMES*>(dn)->wDeviceOffset, "Alarm Printer");
    EXPECT_STREQ(dn + reinterpret_cast<const DEVNAMES*>(dn)->wOutputOffset, "LPT2:");
    // Set because the chosen printer is the default one; the program can tell that from an
    // explicit choice.
    EXPECT_EQ(reinterpret_cast<const DEVNAMES*>(dn)->wDefault, DN_DEFAULTPRN);
    GlobalUnlock(pd.hDevNames);
    ASSERT_NE(pd.hDC, nullptr);
    DeleteDC(pd.hDC);

    // The policy sees the call and picks the PDF spool in landscape; the
    // device mode handed back in comes back as it was left.
    DWORD seen = 0;
    // The printer name and device mode arrive filled in with the current choice. What the callback
    // writes to them is the user's choice, and true stands for OK.
    zrm::print::set_print_dialog_policy([&](const PRINTDLGA& call, std::string& printer, DEVMODEA& dm) {
        seen = call.Flags;
        EXPECT_EQ(printer, "Alarm Printer");
        printer = zrm::kSpoolPrinter;
        dm.dmOrientation = DMORIENT_LANDSCAPE;
        dm.dmCopies = 4;
        return true;
    });
    // The handles from the first call are still in pd, so its device mode goes back in with this
    // one.
    pd.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION | PD_USEDEVMODECOPIESANDCOLLATE | PD_HIDEPRINTTOFILE;
    ASSERT_TRUE(PrintDlg(&pd));
    EXPECT_EQ(seen, static_cast<DWORD>(PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION | PD_USEDEVMODECOPIESANDCOLLATE |
                                       PD_HIDEPRINTTOFILE));
    ASSERT_NE(pd.hDC, nullptr);
    EXPECT_GT(GetDeviceCaps(pd.hDC, HORZRES), GetDeviceCaps(pd.hDC, VERTRES));
    DOCINFO di{sizeof(DOCINFO), "Spooled", nullptr, nullptr, 0};
    ASSERT_GT(StartDoc(pd.hDC, &di), 0);
    StartPage(pd.hDC);
    EndPage(pd.hDC);
    ASSERT_GT(EndDoc(pd.hDC), 0);
    DeleteDC(pd.hDC);
    auto j = zrm::print::jobs().back();
    EXPECT_EQ(j.printer, "PDF spool");
    // The PDF spool is no CUPS queue, so the job ends as a file in the spool folder.
    EXPECT_FALSE(j.handed_to_lp);
    EXPECT_TRUE(fs::exists(j.pdf));
    // The configured printers come in the order of WIN.INI, with the PDF spool after them.
    EXPECT_EQ(zrm::print::dialog_printers(), (std::vector<std::string>{"Office Laser", "Alarm Printer", "PDF spool"}));

    zrm::print::set_print_dialog_policy([&](const PRINTDLGA& call, std::string& printer, DEVMODEA&) {
        EXPECT_EQ(printer, "PDF spool");  // the device mode handed in names it
        EXPECT_EQ(call.hwndOwner, nullptr);
        return false;
    });
    EXPECT_FALSE(PrintDlg(&pd));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    zrm::print::set_print_dialog_policy(nullptr);
    // The cancelled call left the handles with the caller, who frees them once here.
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);

    // No printer at all: no context, as on a machine without printers.
    write_file((dir / "config" / "WIN.INI").string(), "[windows]\r\n");
    // A fresh structure, since pd still holds the handles freed above.
    PRINTDLG none{};
    none.lStructSize = sizeof none;
    none.Flags = PD_RETURNDC;
    EXPECT_FALSE(PrintDlg(&none));
    // The error code sets this apart from Cancel, which also returns FALSE but reports 0.
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(PDERR_NODEFAULTPRN));
    EXPECT_EQ(none.hDC, nullptr);
}

}  // namespace
