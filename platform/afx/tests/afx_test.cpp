// The class library: strings and formats, message maps and reflection, and a
// whole class-library program acted on as a user would, without a screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SampleApp.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/gdi.h"
#include "zrtest/session_fixture.h"

namespace {

using Log = std::vector<std::string>;

TEST(CStringTest, FormatsWithTheWindowsMeaningsAndEditsAsTheCallersExpect) {
    struct Case {
        std::string got, want;
    } cases[] = {
        {zrm::afx::format("%ld|%lu|%lx", static_cast<LONG>(-5), static_cast<DWORD>(4000000000u), static_cast<DWORD>(255)), "-5|4000000000|ff"},
        {zrm::afx::format("%I64d|%lld", static_cast<long long>(1) << 40, -(static_cast<long long>(1) << 40)), "1099511627776|-1099511627776"},
        {zrm::afx::format("%03s|%-4s|%4s|%.2s", "7", "ab", "ab", "xyz"), "007|ab  |  ab|xy"},
        {zrm::afx::format("%S|%c|%5.1f|%%|%hd", u"K\u00e4lte", 'x', 2.25, 70000), "K\xe4lte|x|  2.2|%|4464"},
        {zrm::afx::format("%08.3f|%-3d|%+d", -1.5, 7, 3), "-001.500|7  |+3"},
    };
    for (auto& c : cases) EXPECT_EQ(c.got, c.want);

    // The accented letters are single bytes, so after trimming the string has 13 characters and
    // every index below counts bytes: "Cold" is 0 to 3, "Room" 5 to 8, and its last 'o' is at 7.
    CString s("  Cold Room \xe9t\xe9  ");
    s.Trim();
    EXPECT_STREQ(s, "Cold Room \xe9t\xe9");
    // MakeUpper changes the string it is called on, so it works on a copy and s keeps its mixed
    // case for the searches below.
    EXPECT_EQ(CString(s).MakeUpper(), "COLD ROOM \xc9T\xc9");
    EXPECT_EQ(s.CompareNoCase("COLD ROOM \xc9T\xc9"), 0);
    EXPECT_EQ(s.Left(4) + "|" + s.Mid(5, 4) + "|" + s.Right(3), "Cold|Room|\xe9t\xe9");
    EXPECT_EQ(s.Find("Room"), 5);
    EXPECT_EQ(s.ReverseFind('o'), 7);
    // A start beyond the 13 characters gives an empty string instead of an error.
    EXPECT_EQ(s.Mid(40), "");
    CString list("a;;b;c");
    int pos = 0;
    std::vector<std::string> tokens;
    // Tokenize moves pos past each token and makes it negative once there is none left, so pos has
    // to be tested after the call and before the token is stored. The empty piece between the two
    // semicolons is skipped: three tokens, not four.
    for (CString t = list.Tokenize(";", pos); pos >= 0; t = list.Tokenize(";", pos)) tokens.push_back(t.GetString());
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", "b", "c"}));
    CString b;
    // GetBuffer(16) gives room for 16 characters plus the terminator, hence the size of 17.
    // Writing into the buffer doesn't update the length; ReleaseBuffer finds it again from the
    // terminator, which gives 8.
    std::snprintf(b.GetBuffer(16), 17, "%s", "buffered");
    b.ReleaseBuffer();
    EXPECT_EQ(b.GetLength(), 8);
    // The result is the number of replacements made, not the new length.
    EXPECT_EQ(CString("x.y.z").Replace(".", "--"), 2);
}

// ---- message maps ----

class Recorder : public CWnd {
public:
    Log log;
    void OnTimer(UINT_PTR id) { log.push_back("timer " + std::to_string(id)); }
    // The sum goes back through the map as the result of SendMessage, which shows that return
    // values survive the dispatch.
    LRESULT OnPing(WPARAM w, LPARAM l) { return static_cast<LRESULT>(w + l); }
    void OnOne() { log.push_back("one"); }
    void OnRange(UINT id) { log.push_back("range " + std::to_string(id)); }
    void OnEditChange() { log.push_back("parent: change"); }
    void OnEditKill() { log.push_back("parent: kill"); }
    DECLARE_MESSAGE_MAP()
};

// The range includes both ends and passes the command id on, so one method serves ten commands.
// The two entries for control 300 are what the parent would run if the edit control let its
// notifications through.
BEGIN_MESSAGE_MAP(Recorder, CWnd)
    ON_WM_TIMER()
    ON_MESSAGE(WM_USER + 5, OnPing)
    ON_COMMAND(100, OnOne)
    ON_COMMAND_RANGE(200, 209, OnRange)
    ON_EN_CHANGE(300, OnEditChange)
    ON_EN_KILLFOCUS(300, OnEditKill)
END_MESSAGE_MAP()

class SelfishEdit : public CEdit {
public:
    // Borrowed from the parent window's recorder. The handlers use it without a null test, so it
    // must be set before the control can send its first notification.
    Log* log = nullptr;
    BOOL passKill = TRUE;
    void OnChange() { log->push_back("edit: change"); }
    // The result says whether the notification is used up: TRUE ends it here, FALSE lets the
    // parent's map have it too. With passKill set, the method therefore returns FALSE.
    BOOL OnKill() {
        log->push_back("edit: kill");
        return !passKill;
    }
    DECLARE_MESSAGE_MAP()
};

// The plain reflecting entry always uses the notification up, so the parent never logs a change.
// The _EX form leaves that decision to the handler's result.
BEGIN_MESSAGE_MAP(SelfishEdit, CEdit)
    ON_CONTROL_REFLECT(EN_CHANGE, OnChange)
    ON_CONTROL_REFLECT_EX(EN_KILLFOCUS, OnKill)
END_MESSAGE_MAP()

class Maps : public zrtest::SessionTest {};

TEST_F(Maps, EntriesDispatchAndControlsHearTheirNotificationsFirst) {
    zrm::register_standard_controls();
    Recorder w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, "recorder", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
    // The permanent map holds the objects that own their windows, so the lookup must return this
    // very object and not a temporary wrapper.
    EXPECT_EQ(CWnd::FromHandlePermanent(w.m_hWnd), &w);
    EXPECT_EQ(w.SendMessage(WM_USER + 5, 3, 4), 7);
    w.SendMessage(WM_TIMER, 9, 0);
    w.SendMessage(WM_COMMAND, 100, 0);             // a menu command
    // The low word is the command id and the high word is 1 for an accelerator. 205 lies within
    // 200 to 209; 210 below is one past the end and must leave no entry in the log.
    w.SendMessage(WM_COMMAND, MAKEWPARAM(205, 1), 0);  // an accelerator
    w.SendMessage(WM_COMMAND, 210, 0);             // nobody's
    EXPECT_EQ(w.log, (Log{"timer 9", "one", "range 205"}));

    // A control's own map hears its notification first; the parent only what it passes on.
    SelfishEdit e;
    e.log = &w.log;
    ASSERT_TRUE(e.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), &w, 300));
    // Drops the three entries checked above, so that the next comparison sees only what the edit
    // control caused.
    w.log.clear();
    e.SetWindowText("x");
    e.passKill = TRUE;
    // The notification is sent by hand, without moving the focus. The control's handle in lParam
    // marks it as a control's notification and not a menu command, and names the window to reflect
    // it to.
    w.SendMessage(WM_COMMAND, MAKEWPARAM(300, EN_KILLFOCUS), reinterpret_cast<LPARAM>(e.m_hWnd));
    e.passKill = FALSE;
    w.SendMessage(WM_COMMAND, MAKEWPARAM(300, EN_KILLFOCUS), reinterpret_cast<LPARAM>(e.m_hWnd));
    EXPECT_EQ(w.log, (Log{"edit: change", "edit: kill", "parent: kill", "edit: kill"}));

    // The objects go with their windows.
    HWND child = e.m_hWnd;
    // Destroying the parent destroys the child window as well. The handle was saved first because
    // the object's m_hWnd is null afterwards, while the C++ objects themselves live on to the end
    // of the test.
    w.DestroyWindow();
    EXPECT_EQ(w.m_hWnd, nullptr);
    EXPECT_EQ(e.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(child), nullptr);
}

// ---- the sample program ----

class Program : public zrtest::SessionTest {
protected:
    // The configuration folder is set before the application object exists, so nothing it reads or
    // writes can land elsewhere. With only the program's name in m_argv, InitInstance opens a new
    // document, and the frame that the tests use comes from that.
    void SetUp() override {
        SessionTest::SetUp();
        // The profile and the registry live in the test's own configuration folder.
        setenv("ZRM_CONFIG_DIR", (session().root() + "/config").c_str(), 1);
        app = std::make_unique<CSampleApp>();
        app->m_argv = {"AfxSample"};
        ASSERT_TRUE(app->InitInstance());
        frame = dynamic_cast<CMainFrame*>(app->m_pMainWnd);
        ASSERT_NE(frame, nullptr);
    }
    // A test may already have closed the main window, which leaves m_pMainWnd null. Waiting
    // messages are pumped while the application object still exists, and the variable is unset
    // only after the object has gone.
    void TearDown() override {
        if (app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
        zrm::driver::pump();
        app.reset();
        unsetenv("ZRM_CONFIG_DIR");
        SessionTest::TearDown();
    }
    std::unique_ptr<CSampleApp> app;
    // Borrowed from app->m_pMainWnd, so it must not be used once that window is destroyed.
    CMainFrame* frame = nullptr;
};

TEST_F(Program, FrameViewAndDocumentComeFromTheTemplate) {
    EXPECT_TRUE(frame->IsWindowVisible());
    CString title;
    frame->GetWindowText(title);
    EXPECT_EQ(title, "Plant - Plant overview");
    auto* view = dynamic_cast<CPlantView*>(frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetDocument(), nullptr);
    EXPECT_EQ(frame->GetActiveDocument(), view->GetDocument());
    CRect fc, vc;
    frame->GetClientRect(&fc);
    view->GetClientRect(&vc);
    EXPECT_EQ(fc.Size(), vc.Size());  // the view fills the frame

    // Refresh waits for a unit; a command nobody handles is disabled; exit closes it all.
    EXPECT_FALSE(zrm::driver::menu_command(frame->m_hWnd, ID_VIEW_REFRESH));
    // This id stands in the menu, but the frame's map has no entry for it.
    EXPECT_FALSE(zrm::driver::menu_command(frame->m_hWnd, ID_VIEW_NOTHING));
    // Setting the member directly is enough, because OnUpdateViewRefresh looks at the document
    // whenever the command's state is asked for. The same command that was refused above now goes
    // through.
    view->GetDocument()->m_lastUnit = "Freezer 1";
    EXPECT_TRUE(zrm::driver::menu_command(frame->m_hWnd, ID_VIEW_REFRESH));
    EXPECT_TRUE(zrm::driver::menu_command(frame->m_hWnd, ID_APP_EXIT));
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    MSG m;
    // PM_REMOVE also takes the quit message off the queue, so it is not left there for the pump in
    // TearDown.
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));  // the main window's end ends the loop
}

TEST_F(Program, TheUnitsDialogIsFilledSortedSelectedExpandedAndEditedByTheUser) {
    // Results are collected out here because the dialog and its controls are gone by the time the
    // menu command returns.
    Log seen;
    std::vector<std::string> order_after_sort;
    std::string after_edit, tree_label;
    // Must be in place before the command is sent: OnViewUnits blocks in DoModal, and this
    // function acts on the dialog meanwhile. A failed ASSERT inside it leaves only the lambda, not
    // the test.
    zrm::driver::OnDialog act(IDD_UNITS, [&](const zrm::driver::OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_UNITS), tree = GetDlgItem(d.dialog, IDC_PLANT);
        // The dialog object is a local variable of OnViewUnits, so the window's handle is the way
        // to reach it.
        auto* dlg = dynamic_cast<CUnitsDlg*>(CWnd::FromHandlePermanent(d.dialog));
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(d.modal);
        EXPECT_EQ(dlg->m_units.GetItemCount(), 4);
        EXPECT_EQ(dlg->m_units.GetItemText(0, 1), "-21 \xb0" "C");
        EXPECT_EQ(dlg->GetDlgItemInt(IDC_LIMIT), 4u);  // the members reached the fields

        // Sorting by temperature: the list hears the click first, then the dialog sorts.
        ASSERT_TRUE(zrm::driver::click_column(list, 1));
        // Temperatures in rising order are -24, -21, 2 and 4, so row 1 is now Freezer 2 and row 3
        // the display case. The steps below count on these positions.
        for (int i = 0; i < dlg->m_units.GetItemCount(); ++i) order_after_sort.push_back(dlg->m_units.GetItemText(i, 0).GetString());
        // A row chosen, then another; its label edited.
        ASSERT_TRUE(zrm::driver::click_item(list, 1));
        // The list allows one selected row, so choosing row 3 first unselects row 1; the log shows
        // both changes before the click.
        ASSERT_TRUE(zrm::driver::click_item(list, 3));
        // Starting the edit clicks the row again, which gives the second "click row 3" in the log.
        // There is no second "selected" because the row's selection doesn't change.
        ASSERT_TRUE(zrm::driver::edit_item_label(list, 3, "Cold room A"));
        after_edit = dlg->m_units.GetItemText(3, 0).GetString();
        EXPECT_EQ(dlg->m_units.GetSelectedCount(), 1u);
        POSITION pos = dlg->m_units.GetFirstSelectedItemPosition();
        // The call returns the current row and moves pos on; with a single row selected, pos is
        // then null.
        EXPECT_EQ(dlg->m_units.GetNextSelectedItem(pos), 3);
        EXPECT_EQ(pos, nullptr);

        // The tree: the root and the freezers opened, one freezer chosen and renamed.
        ASSERT_TRUE(zrm::driver::click_tree_button(tree, dlg->m_root));
        // Freezers is a child of the root, so its button can be reached only after the root has
        // been opened.
        ASSERT_TRUE(zrm::driver::click_tree_button(tree, dlg->m_room2));
        HTREEITEM freezer2 = dlg->m_plant.GetChildItem(dlg->m_room2);
        // Freezers is open, so its second child is both the next sibling and the next visible row.
        EXPECT_EQ(dlg->m_plant.GetNextSiblingItem(freezer2), dlg->m_plant.GetNextVisibleItem(freezer2));
        EXPECT_EQ(dlg->m_plant.GetItemData(dlg->m_room2), 77u);
        ASSERT_TRUE(zrm::driver::click_tree_item(tree, freezer2));
        ASSERT_TRUE(zrm::driver::edit_tree_label(tree, freezer2, "Freezer B"));
        tree_label = dlg->m_plant.GetItemText(freezer2).GetString();
        EXPECT_EQ(dlg->m_plant.GetSelectedItem(), freezer2);

        // The date, the name and the limit; Enter in the limit moves on rather than closing.
        SYSTEMTIME when{2025, 6, 0, 30, 0, 0, 0, 0};
        ASSERT_TRUE(zrm::driver::choose_date(GetDlgItem(d.dialog, IDC_SINCE), when));
        // Six characters pass the limit of 8, and only the state after the fourth one is logged,
        // as "name Room".
        zrm::driver::set_field(d.dialog, IDC_NAME, "Room12");
        // The field drops the 'x', which leaves 12. That lies within 1 to 16, so OK can close the
        // dialog.
        zrm::driver::set_field(d.dialog, IDC_LIMIT, "1x2");
        zrm::driver::key(VK_RETURN);
        EXPECT_TRUE(IsWindowVisible(d.dialog));
        EXPECT_EQ(GetFocus(), GetDlgItem(d.dialog, IDOK));
        // Copied before OK is clicked, so that nothing logged while closing gets into the
        // comparison.
        seen = SampleLog();
        zrm::driver::click(d.dialog, IDOK);
    });
    ASSERT_TRUE(zrm::driver::menu_command(frame->m_hWnd, ID_VIEW_UNITS));
    EXPECT_EQ(act.count(), 1);
    EXPECT_EQ(app->m_lastDialogResult, IDOK);
    EXPECT_EQ(order_after_sort, (std::vector<std::string>{"Freezer 1", "Freezer 2", "Cold room 1", "Display case"}));
    EXPECT_EQ(after_edit, "Cold room A");
    EXPECT_EQ(tree_label, "Freezer B");
    // The notifications, as the user's actions gave them.
    EXPECT_EQ(seen, (Log{
                        "list: column 1", "dialog: sort by 1",
                        "selected Freezer 2", "click row 1",
                        "unselected Freezer 2", "selected Display case", "click row 3",
                        "click row 3", "begin edit 3", "end edit Cold room A",
                        "tree: expanding Plant", "tree: expanded Plant",
                        "tree: expanding Freezers", "tree: expanded Freezers",
                        "tree: selected Freezer 2", "tree: renamed Freezer B",
                        "date 2025-6-30", "name Room", "limit: enter",
                    }));
    // What the dialog kept reached the document and its view.
    auto* doc = static_cast<CPlantDoc*>(frame->GetActiveDocument());
    // The text went from the field to m_name when OK was accepted, and from there to the document
    // in OnViewUnits.
    EXPECT_EQ(doc->m_lastUnit, "Room12");
    EXPECT_TRUE(zrm::driver::menu_command(frame->m_hWnd, ID_VIEW_REFRESH));
}

TEST_F(Program, AFailedCheckKeepsTheDialogOpenOnTheField) {
    bool stayed = false;
    zrm::driver::OnDialog act(IDD_UNITS, [&](const zrm::driver::OpenedDialog& d) {
        // Eleven characters against a limit of 8. The name is checked before the limit, so the bad
        // limit of 40 can be reported only after "Short" has replaced this text.
        zrm::driver::set_field(d.dialog, IDC_NAME, "MuchTooLong");
        zrm::driver::click(d.dialog, IDOK);
        stayed = IsWindowVisible(d.dialog) && GetFocus() == GetDlgItem(d.dialog, IDC_NAME);
        zrm::driver::set_field(d.dialog, IDC_LIMIT, "40");
        zrm::driver::set_field(d.dialog, IDC_NAME, "Short");
        zrm::driver::click(d.dialog, IDOK);
        stayed = stayed && IsWindowVisible(d.dialog) && GetFocus() == GetDlgItem(d.dialog, IDC_LIMIT);
        // Cancelling skips the checks, so the dialog closes although the limit still holds 40, and
        // the document's unit stays empty.
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    ASSERT_TRUE(zrm::driver::menu_command(frame->m_hWnd, ID_VIEW_UNITS));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(app->m_lastDialogResult, IDCANCEL);
    EXPECT_EQ(static_cast<CPlantDoc*>(frame->GetActiveDocument())->m_lastUnit, "");
}

TEST_F(Program, ProfileSettingsGoToTheRegistryKeyOrTheProgramsIniFile) {
    app->m_pszProfileName = "AFXSAMPLE.INI";
    EXPECT_TRUE(app->WriteProfileInt("Window", "Left", -12));
    EXPECT_TRUE(app->WriteProfileString("Window", "Name", "Cold \xe9t\xe9"));
    // Section and key names match whatever their case. The getter returns an unsigned value, so a
    // negative setting needs the cast back to int.
    EXPECT_EQ(static_cast<int>(app->GetProfileInt("window", "left", 5)), -12);
    EXPECT_EQ(app->GetProfileString("WINDOW", "name"), "Cold \xe9t\xe9");
    char raw[64];
    // Reads the file directly, which shows that the number is stored as plain decimal text.
    GetPrivateProfileString("Window", "Left", "", raw, sizeof raw, "afxsample.ini");
    EXPECT_STREQ(raw, "-12");

    app->SetRegistryKey("ZRM");
    EXPECT_EQ(app->GetProfileInt("Window", "Left", 5), 5u);  // a store of its own
    EXPECT_TRUE(app->WriteProfileInt("Window", "Left", 40));
    EXPECT_TRUE(app->WriteProfileString("Window", "Name", "Trace"));
    EXPECT_EQ(app->GetProfileInt("Window", "Left", 5), 40u);
    EXPECT_EQ(app->GetProfileString("Window", "Name", "x"), "Trace");
    EXPECT_EQ(app->GetProfileString("Window", "Missing", "x"), "x");
    HKEY k = nullptr;
    // The path is built from the name given to SetRegistryKey, the application's name from its
    // constructor, and the section.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\ZRM\\Plant overview\\Window", 0, KEY_READ, &k), ERROR_SUCCESS);
    RegCloseKey(k);
}

// No window is made here; only the parser runs. The first entry is the program's name, and
// switches may begin with a slash or a dash. The first plain argument becomes the file name and
// turns the command into FileOpen; "second" doesn't replace it.
TEST(CommandLine, SwitchesAndTheFileName) {
    CSampleApp app;
    app.m_argv = {"AfxSample", "/Embedding", "-nologo", "C:\\ZRM\\DATA\\plant.dat", "second"};
    CCommandLineInfo info;
    app.ParseCommandLine(info);
    EXPECT_TRUE(info.m_bRunEmbedded);
    EXPECT_FALSE(info.m_bShowSplash);
    EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FileOpen);
    EXPECT_EQ(info.m_strFileName, "C:\\ZRM\\DATA\\plant.dat");
}

}  // namespace
