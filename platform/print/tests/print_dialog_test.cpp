// The print dialog on a real (virtual) screen: it lists the queues of a
// private CUPS and the PDF spool, keeps orientation and copies, and the job
// printed on the context it returns reaches the chosen queue.
#include <gtest/gtest.h>

#include <QComboBox>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "qtdesktop.h"
#include "windows.h"
#include "xvfb.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/printdlg.h"
#include "zrtest/cups_server.h"

namespace {

using zrtest::Desktop;

// Reads raw bytes, so a PDF comes back unchanged; a file that can't be opened gives an empty
// string and shows up as a failed comparison.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Asks through window messages, so this is the list as a Windows program sees it; the first test
// compares it with what the Qt widget holds.
std::vector<std::string> combo_items(HWND combo) {
    std::vector<std::string> out;
    const int n = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        // CB_GETLBTEXT gets no buffer size, so an entry must fit in 63 characters and a
        // terminator; the longest name used here has 11.
        char t[64] = {};
        SendMessage(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(t));
        out.push_back(t);
    }
    return out;
}

// Gives each test its own CUPS scheduler, spool folder and visible owner window on top of the
// desktop that the base class sets up. The base must come up first and go down last, since the
// window needs it.
class PrintDialog : public Desktop {
protected:
    void SetUp() override {
        Desktop::SetUp();
        // mkdtemp writes the generated name over the X's, so this has to be a writable array.
        char tmpl[] = "/tmp/zrm_printdlg_XXXXXX";
        dir_ = mkdtemp(tmpl);
        setenv("ZRM_SPOOL_DIR", (dir_ + "/spool").c_str(), 1);
        ASSERT_TRUE(cups_.start(dir_ + "/cups")) << cups_.error;
        // The queues have to exist before one can be the default. Alarms is the default so that
        // choosing FrontOffice is a real change. A failed assertion here skips the test body, but
        // TearDown still runs.
        ASSERT_TRUE(cups_.add_queue("Alarms") && cups_.add_queue("FrontOffice") && cups_.set_default("Alarms"))
            << cups_.log();
        owner_ = zrtest::test_window("PrintOwner", DefWindowProc, "Plant picture", {100, 100, 500, 400});
        ShowWindow(owner_, SW_SHOW);
    }
    void TearDown() override {
        // Still null when SetUp stopped before it made the window.
        if (owner_) DestroyWindow(owner_);
        // The scheduler's files lie below dir_, so it stops before the folder is removed.
        cups_.stop();
        std::filesystem::remove_all(dir_);
        Desktop::TearDown();
    }
    std::string dir_;
    zrtest::CupsServer cups_;
    HWND owner_ = nullptr;
};

TEST_F(PrintDialog, ListsTheQueuesAndTheJobReachesTheChosenOne) {
    std::vector<std::string> listed, qt_listed;
    // Both start as true so that the checks for false also fail if the handler never ran.
    bool range_shown = true, selection_shown = true;
    std::thread clicker;
    // Runs while PrintDlg is busy with the dialog: it reads the controls and fills them in, and
    // leaves OK to the thread.
    zrm::driver::OnDialog on(zrm::kPrintDialogTemplate, [&](const zrm::driver::OpenedDialog& d) {
        HWND combo = GetDlgItem(d.dialog, zrm::kPrintPrinterCombo);
        listed = combo_items(combo);
        range_shown = IsWindowVisible(GetDlgItem(d.dialog, zrm::kPrintPageRange));
        selection_shown = IsWindowVisible(GetDlgItem(d.dialog, zrm::kPrintSelection));
        zrm::driver::choose(combo, "FrontOffice");
        zrm::driver::click(d.dialog, zrm::kPrintLandscape);
        zrm::driver::set_field(d.dialog, zrm::kPrintCopiesEdit, "2");
        // OK as a user presses it, once the dialog is on the screen.
        HWND dlg = d.dialog;
        // PrintDlg holds the calling thread until the dialog closes, so the press comes from a
        // second one. The window handle is copied because d belongs to the handler's call;
        // qt_listed outlives the thread through the join below.
        clicker = std::thread([&qt_listed, dlg] {
            if (!on_screen("Print")) return;
            if (auto* q = dynamic_cast<QComboBox*>(zrm::qtdesktop::native_widget(GetDlgItem(dlg, zrm::kPrintPrinterCombo))))
                for (int i = 0; i < q->count(); ++i) qt_listed.push_back(q->itemText(i).toStdString());
            click_at(centre(GetDlgItem(dlg, IDOK)));
        });
    });
    PRINTDLG pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = owner_;
    // The two NO flags take away the page range and the selection. PD_USEDEVMODECOPIESANDCOLLATE
    // leaves the copy count to the device mode.
    pd.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION | PD_USEDEVMODECOPIESANDCOLLATE | PD_HIDEPRINTTOFILE;
    const BOOL ok = PrintDlg(&pd);
    // Comes before the first ASSERT: leaving the test with a joinable thread would end the whole
    // program, and qt_listed is complete only after the join.
    if (clicker.joinable()) clicker.join();
    ASSERT_TRUE(ok) << CommDlgExtendedError();
    EXPECT_EQ(listed, (std::vector<std::string>{"Alarms", "FrontOffice", "PDF spool"}));
    EXPECT_EQ(qt_listed, listed);  // what the screen showed
    EXPECT_FALSE(range_shown);
    EXPECT_FALSE(selection_shown);

    ASSERT_NE(pd.hDevMode, nullptr);
    ASSERT_NE(pd.hDevNames, nullptr);
    const auto* dm = static_cast<const DEVMODEA*>(GlobalLock(pd.hDevMode));
    EXPECT_STREQ(reinterpret_cast<const char*>(dm->dmDeviceName), "FrontOffice");
    EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(dm->dmCopies, 2);
    GlobalUnlock(pd.hDevMode);
    // The 2 copies are in dmCopies alone; a caller that also looped over nCopies would otherwise
    // print them twice over.
    EXPECT_EQ(pd.nCopies, 1);
    const auto* dn = static_cast<const char*>(GlobalLock(pd.hDevNames));
    const auto* names = reinterpret_cast<const DEVNAMES*>(dn);
    // The offsets in DEVNAMES count characters from the start of the block, so they are added to
    // the char pointer and not to the struct pointer.
    EXPECT_STREQ(dn + names->wDriverOffset, "winspool");
    EXPECT_STREQ(dn + names->wDeviceOffset, "FrontOffice");
    // Zero because FrontOffice is not the default printer.
    EXPECT_EQ(names->wDefault, 0);
    GlobalUnlock(pd.hDevNames);

    ASSERT_NE(pd.hDC, nullptr);
    EXPECT_GT(GetDeviceCaps(pd.hDC, HORZRES), GetDeviceCaps(pd.hDC, VERTRES));  // landscape
    DOCINFO di{sizeof(DOCINFO), "Picture report", nullptr, nullptr, 0};
    ASSERT_GT(StartDoc(pd.hDC, &di), 0);
    StartPage(pd.hDC);
    TextOut(pd.hDC, 10, 10, "Cold room 3", 11);
    EndPage(pd.hDC);
    ASSERT_GT(EndDoc(pd.hDC), 0) << zrm::print::jobs().back().error;
    DeleteDC(pd.hDC);
    // Both memory blocks belong to the caller once PrintDlg has returned.
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);

    const auto got = cups_.jobs("FrontOffice", 1);
    ASSERT_EQ(got.size(), 1u) << cups_.log();
    EXPECT_EQ(slurp(got[0]).substr(0, 5), "%PDF-");
    // Takes what follows the last "job-" in the path: a path ending in job-7 gives 7, which leads
    // to the files copies-7 and title-7.
    const std::string id = got[0].substr(got[0].rfind("job-") + 4);
    EXPECT_EQ(slurp(cups_.queue_dir("FrontOffice") + "/copies-" + id), "2\n");
    EXPECT_EQ(slurp(cups_.queue_dir("FrontOffice") + "/title-" + id), "Picture report\n");
    // The default queue stays empty, so the job followed the choice in the dialog.
    EXPECT_TRUE(cups_.jobs("Alarms").empty());
}

TEST_F(PrintDialog, CancelGivesNothingAndThePageRangeComesBack) {
    zrm::driver::OnDialog on(zrm::kPrintDialogTemplate, [&](const zrm::driver::OpenedDialog& d) {
        EXPECT_EQ(combo_items(GetDlgItem(d.dialog, zrm::kPrintPrinterCombo)).size(), 3u);
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    PRINTDLG pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = owner_;
    pd.Flags = PD_RETURNDC;
    EXPECT_FALSE(PrintDlg(&pd));
    // FALSE with error 0 is how a caller tells Cancel from a failure.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(pd.hDC, nullptr);

    // Pages 2 to 3 of 1 to 5, three copies counted by the caller.
    zrm::driver::OnDialog pages(zrm::kPrintDialogTemplate, [&](const zrm::driver::OpenedDialog& d) {
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(d.dialog, zrm::kPrintPageRange)));
        zrm::driver::click(d.dialog, zrm::kPrintPageRange);
        zrm::driver::set_field(d.dialog, zrm::kPrintFromEdit, "2");
        zrm::driver::set_field(d.dialog, zrm::kPrintToEdit, "9");
        zrm::driver::click(d.dialog, IDOK);  // beyond the last page: stays open
        EXPECT_TRUE(IsWindow(d.dialog));
        // Page 3 lies within 1 to 5, so the next OK is accepted where 9 was refused.
        zrm::driver::set_field(d.dialog, zrm::kPrintToEdit, "3");
        zrm::driver::set_field(d.dialog, zrm::kPrintCopiesEdit, "3");
        zrm::driver::click(d.dialog, IDOK);
    });
    // Without PD_NOPAGENUMS the range can be chosen again, and without the device mode copies flag
    // the count comes back in nCopies.
    pd.Flags = PD_RETURNIC;
    pd.nMinPage = 1;
    pd.nMaxPage = 5;
    pd.nFromPage = 1;
    pd.nToPage = 5;
    // The first handler is still in scope for the same template and would cancel, so this succeeds
    // only when the later one answers.
    ASSERT_TRUE(PrintDlg(&pd));
    EXPECT_TRUE(pd.Flags & PD_PAGENUMS);
    EXPECT_EQ(pd.nFromPage, 2);
    EXPECT_EQ(pd.nToPage, 3);
    EXPECT_EQ(pd.nCopies, 3);
    const auto* dm = static_cast<const DEVMODEA*>(GlobalLock(pd.hDevMode));
    EXPECT_STREQ(reinterpret_cast<const char*>(dm->dmDeviceName), "Alarms");  // the default
    // The count of 3 went to nCopies, so the device mode says 1 and the two don't multiply.
    EXPECT_EQ(dm->dmCopies, 1);
    GlobalUnlock(pd.hDevMode);
    ASSERT_NE(pd.hDC, nullptr);
    DeleteDC(pd.hDC);
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);
}

TEST_F(PrintDialog, ThePrintersSettingsOnTheScreen) {
    // A printer's properties (the log view's Setup): orientation and copies kept.
    zrm::driver::OnDialog on(zrm::kPrintSettingsTemplate, [&](const zrm::driver::OpenedDialog& d) {
        EXPECT_EQ(d.caption, "FrontOffice Properties");
        zrm::driver::click(d.dialog, zrm::kPrintLandscape);
        zrm::driver::set_field(d.dialog, zrm::kPrintCopiesEdit, "3");
        zrm::driver::click(d.dialog, IDOK);
    });
    DEVMODEA out{};
    // The call takes a non-const string; with a null printer handle, this name is what identifies
    // the printer.
    char name[] = "FrontOffice";
    ASSERT_EQ(DocumentProperties(owner_, nullptr, name, &out, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER), IDOK);
    EXPECT_EQ(on.count(), 1);
    EXPECT_EQ(out.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(out.dmCopies, 3);
    zrm::driver::OnDialog cancel(zrm::kPrintSettingsTemplate, [&](const zrm::driver::OpenedDialog& d) {
        zrm::driver::click(d.dialog, zrm::kPrintLandscape);
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    DEVMODEA in = out;
    // The input says portrait while out still holds landscape, so a cancelled call that copied its
    // input to the output would be noticed.
    in.dmOrientation = DMORIENT_PORTRAIT;
    EXPECT_EQ(DocumentProperties(owner_, nullptr, name, &out, &in, DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER), IDCANCEL);
    EXPECT_EQ(out.dmOrientation, DMORIENT_LANDSCAPE);  // untouched
}

}  // namespace
