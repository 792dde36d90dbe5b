// The common dialogs acted on as a user would, the session's clipboard, and
// the up-down control with its buddy.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>

#include "zrplatform/dialog_driver.h"
#include "zrtest/session_fixture.h"

namespace {

namespace drv = zrm::driver;

class CommonDialogs : public zrtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        zrm::register_standard_controls();
    }
    OPENFILENAMEA ofn(char* buf, DWORD size, DWORD flags) {
        OPENFILENAMEA o{};
        o.lStructSize = sizeof o;
        o.lpstrFilter = "Logs (*.log)\0*.log\0All files\0*.*\0";
        o.lpstrFile = buf;
        o.nMaxFile = size;
        o.lpstrInitialDir = session().root().c_str();
        o.lpstrDefExt = "log";
        o.Flags = flags;
        return o;
    }
};

TEST_F(CommonDialogs, FileDialogsTakeTheTypedNameWithTheirChecks) {
    char buf[512] = {};
    // Open: a file that must exist is refused until one that exists is typed.
    std::ofstream(session().root() + "/old.log") << "x";
    int boxes = 0;
    zrm::ScopedMessageBoxHandler mb([&](const zrm::MessageBoxRequest& r) {
        ++boxes;
        return (r.type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
    });
    {
        drv::OnDialog on("Choose", [](const drv::OpenedDialog& d) {
            drv::set_field(d.dialog, zrm::kFileNameEdit, "missing");
            drv::click(d.dialog, IDOK);
            EXPECT_TRUE(IsWindow(d.dialog));  // still open
            drv::set_field(d.dialog, zrm::kFileNameEdit, "old");
            drv::click(d.dialog, IDOK);
        });
        OPENFILENAMEA o = ofn(buf, sizeof buf, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
        o.lpstrTitle = "Choose";
        ASSERT_TRUE(GetOpenFileName(&o));
        EXPECT_EQ(on.count(), 1);
    }
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(std::string(buf), session().root() + "/old.log");
    EXPECT_STREQ(buf + std::string(buf).find_last_of('/') + 1, "old.log");

    // Save: replacing an existing file is asked; "No" keeps the dialog open.
    {
        drv::OnDialog on("Save As", [](const drv::OpenedDialog& d) {
            drv::set_field(d.dialog, zrm::kFileNameEdit, "old.log");
            drv::click(d.dialog, IDOK);
            drv::set_field(d.dialog, zrm::kFileNameEdit, "new.txt");
            drv::click(d.dialog, IDOK);
        });
        OPENFILENAMEA o = ofn(buf, sizeof buf, OFN_OVERWRITEPROMPT);
        ASSERT_TRUE(GetSaveFileName(&o));
    }
    EXPECT_EQ(boxes, 2);
    EXPECT_EQ(std::string(buf), session().root() + "/new.txt");

    // Cancel and a buffer too small.
    {
        drv::OnDialog on(zrm::kFileDialogTemplate, [](const drv::OpenedDialog& d) { drv::click(d.dialog, IDCANCEL); });
        OPENFILENAMEA o = ofn(buf, sizeof buf, 0);
        EXPECT_FALSE(GetSaveFileName(&o));
        EXPECT_EQ(CommDlgExtendedError(), 0u);
    }
    {
        drv::OnDialog on(zrm::kFileDialogTemplate, [](const drv::OpenedDialog& d) {
            drv::set_field(d.dialog, zrm::kFileNameEdit, "a-rather-long-name");
            drv::click(d.dialog, IDOK);
        });
        char small[8] = {};
        OPENFILENAMEA o = ofn(small, sizeof small, 0);
        EXPECT_FALSE(GetSaveFileName(&o));
        EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    }
}

// What a program's part of a file dialog saw, in order.
struct HookLog {
    std::vector<std::string> seen;
    int refuse = 0;  // CDN_FILEOK answers "keep open" this many times
    LPOPENFILENAMEA init_ofn = nullptr;
};

UINT_PTR CALLBACK TestHook(HWND part, UINT msg, WPARAM wp, LPARAM lp) {
    static HookLog* log = nullptr;
    if (msg == WM_INITDIALOG) {
        auto* ofn = reinterpret_cast<LPOPENFILENAMEA>(lp);
        log = reinterpret_cast<HookLog*>(ofn->lCustData);
        log->init_ofn = ofn;
        log->seen.push_back("init");
        CommDlg_OpenSave_HideControl(GetParent(part), zrm::kFolderCombo);
        CommDlg_OpenSave_SetControlText(GetParent(part), IDOK, "&Take");
        return TRUE;
    }
    if (!log) return FALSE;
    if (msg == WM_COMMAND && LOWORD(wp) == 61 && HIWORD(wp) == BN_CLICKED) {
        log->seen.push_back("clear");
        EndDialog(GetParent(part), IDCANCEL);
        return TRUE;
    }
    if (msg == WM_NOTIFY) {
        auto* n = reinterpret_cast<LPOFNOTIFYA>(lp);
        EXPECT_EQ(n->hdr.hwndFrom, GetParent(part));
        if (n->hdr.code == CDN_INITDONE) log->seen.push_back("initdone");
        if (n->hdr.code == CDN_TYPECHANGE) log->seen.push_back("type " + std::to_string(n->lpOFN->nFilterIndex));
        if (n->hdr.code == CDN_FILEOK) {
            log->seen.push_back(std::string("fileok ") + n->pszFile);
            SetWindowLongPtr(part, DWLP_MSGRESULT, log->refuse > 0 ? 1 : 0);
            --log->refuse;
            return TRUE;
        }
    }
    return FALSE;
}

TEST_F(CommonDialogs, AProgramsTemplateAndHookRunAsAChildOfTheFileDialog) {
    const HINSTANCE module = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x6702));
    zrm::Resources res;
    res.dialogs.push_back({144, "", DS_CONTROL | WS_CHILD | DS_3DLOOK, 0, 0, 0, 200, 30,
                           {{-1, "STATIC", "Clear it:", 0, 0, 7, 9, 60, 8},
                            {61, "BUTTON", "&Clear", BS_PUSHBUTTON | WS_TABSTOP, 0, 70, 7, 50, 14}}});
    zrm::ResourceRegistration reg(module, res);
    char buf[512] = {};
    std::ofstream(session().root() + "/a.log") << "x";

    // The part from the module's resources: hidden and renamed standard controls,
    // a refused name keeps the dialog open, the next one is taken.
    HookLog log;
    log.refuse = 1;
    {
        drv::OnDialog on(zrm::kFileDialogTemplate, [&](const drv::OpenedDialog& d) {
            HWND part = drv::find_dialog(144);
            ASSERT_NE(part, nullptr);
            EXPECT_EQ(GetParent(part), d.dialog);
            EXPECT_TRUE(IsWindowVisible(GetDlgItem(part, 61)));
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(d.dialog, zrm::kFolderCombo)));
            EXPECT_TRUE(IsWindowVisible(GetDlgItem(d.dialog, zrm::kFolderLabel)));
            char text[64] = {};
            GetDlgItemText(d.dialog, IDOK, text, sizeof text);
            EXPECT_STREQ(text, "&Take");
            // The part sits below the standard controls, inside the dialog.
            RECT ok{}, clear{}, whole{};
            GetWindowRect(GetDlgItem(d.dialog, IDOK), &ok);
            GetWindowRect(GetDlgItem(part, 61), &clear);
            GetWindowRect(d.dialog, &whole);
            EXPECT_GE(clear.top, ok.bottom);
            EXPECT_LE(clear.bottom, whole.bottom);
            char path[512] = {};
            drv::set_field(d.dialog, zrm::kFileNameEdit, "a");
            EXPECT_EQ(SendMessage(d.dialog, CDM_GETFILEPATH, sizeof path, reinterpret_cast<LPARAM>(path)),
                      static_cast<LRESULT>(session().root().size() + 7));
            EXPECT_EQ(std::string(path), session().root() + "/a.log");
            drv::choose(GetDlgItem(d.dialog, zrm::kFileTypeCombo), 1);
            drv::click(d.dialog, IDOK);
            EXPECT_TRUE(IsWindow(d.dialog));
            drv::click(d.dialog, IDOK);
        });
        OPENFILENAMEA o = ofn(buf, sizeof buf, OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE);
        o.hInstance = module;
        o.lpTemplateName = MAKEINTRESOURCE(144);
        o.lpfnHook = TestHook;
        o.lCustData = reinterpret_cast<LPARAM>(&log);
        ASSERT_TRUE(GetOpenFileName(&o));
        EXPECT_EQ(log.init_ofn, &o);
    }
    const std::string chosen = session().root() + "/a.log";
    EXPECT_EQ(log.seen, (std::vector<std::string>{"init", "initdone", "type 2", "fileok " + chosen, "fileok " + chosen}));

    // A button of the part closes the dialog as cancelled; an in-memory template
    // (OFN_ENABLETEMPLATEHANDLE) serves as well.
    log = HookLog{};
    {
        drv::OnDialog on(zrm::kFileDialogTemplate, [](const drv::OpenedDialog&) {
            EXPECT_TRUE(drv::click(drv::find_dialog(144), 61));
        });
        OPENFILENAMEA o = ofn(buf, sizeof buf, OFN_ENABLEHOOK | OFN_ENABLETEMPLATEHANDLE);
        o.hInstance = reinterpret_cast<HINSTANCE>(&res.dialogs[0]);
        o.lpfnHook = TestHook;
        o.lCustData = reinterpret_cast<LPARAM>(&log);
        EXPECT_FALSE(GetOpenFileName(&o));
        EXPECT_EQ(CommDlgExtendedError(), 0u);
    }
    EXPECT_EQ(log.seen, (std::vector<std::string>{"init", "initdone", "clear"}));

    // A template that is not there fails the dialog.
    {
        OPENFILENAMEA o = ofn(buf, sizeof buf, OFN_ENABLETEMPLATE);
        o.hInstance = module;
        o.lpTemplateName = MAKEINTRESOURCE(145);
        EXPECT_FALSE(GetOpenFileName(&o));
        EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_INITIALIZATION));
    }
}

TEST_F(CommonDialogs, FontDialogStartsFromTheFontAndGivesTheChoice) {
    LOGFONTA lf{};
    lf.lfHeight = -MulDiv(8, 96, 72);
    std::strcpy(lf.lfFaceName, "Courier");
    CHOOSEFONTA cf{};
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_FIXEDPITCHONLY | CF_INITTOLOGFONTSTRUCT | CF_FORCEFONTEXIST;
    drv::OnDialog on("Font", [](const drv::OpenedDialog& d) {
        char face[64] = {};
        HWND faces = GetDlgItem(d.dialog, zrm::kFontFaceCombo);
        SendMessage(faces, CB_GETLBTEXT, SendMessage(faces, CB_GETCURSEL, 0, 0), reinterpret_cast<LPARAM>(face));
        EXPECT_STREQ(face, "Courier");
        EXPECT_EQ(GetDlgItemInt(d.dialog, zrm::kFontSizeCombo, nullptr, FALSE), 8u);
        EXPECT_EQ(SendMessage(faces, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Arial")), CB_ERR);
        drv::choose(faces, std::string("Liberation Mono"));
        drv::choose(GetDlgItem(d.dialog, zrm::kFontStyleCombo), std::string("Bold Italic"));
        drv::set_field(d.dialog, zrm::kFontSizeCombo, "12");
        drv::click(d.dialog, IDOK);
    });
    ASSERT_TRUE(ChooseFont(&cf));
    EXPECT_STREQ(lf.lfFaceName, "Liberation Mono");
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(cf.iPointSize, 120);
    EXPECT_EQ(lf.lfHeight, -MulDiv(12, 96, 72));
}

TEST_F(CommonDialogs, ClipboardHoldsTextForTheSessionAndEditsCopyTheirSelection) {
    HWND edit = CreateWindowEx(0, "EDIT", "cold room 4", WS_OVERLAPPEDWINDOW, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
    SendMessage(edit, EM_SETSEL, 5, 9);
    SendMessage(edit, WM_COPY, 0, 0);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr));  // one holder at a time
    HANDLE h = GetClipboardData(CF_TEXT);
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(h)), "room");
    EXPECT_TRUE(CloseClipboard());
    std::ifstream f(session().session_dir() + "/clipboard");
    std::string in;
    std::getline(f, in);
    EXPECT_EQ(in, "room");
    // Nothing selected copies nothing.
    SendMessage(edit, EM_SETSEL, 2, 2);
    SendMessage(edit, WM_COPY, 0, 0);
    OpenClipboard(nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT))), "room");
    EmptyClipboard();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    CloseClipboard();
    DestroyWindow(edit);
}

TEST_F(CommonDialogs, UpDownStepsItsBuddyWithinTheRange) {
    HWND parent = CreateWindowEx(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    HWND buddy = CreateWindowEx(0, "EDIT", "", WS_CHILD, 0, 0, 60, 20, parent, reinterpret_cast<HMENU>(1026), nullptr, nullptr);
    HWND spin = CreateWindowEx(0, UPDOWN_CLASS, "", WS_CHILD | UDS_SETBUDDYINT | UDS_AUTOBUDDY | UDS_ALIGNRIGHT, 60, 0, 16, 20,
                               parent, reinterpret_cast<HMENU>(1022), nullptr, nullptr);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(spin, UDM_GETBUDDY, 0, 0)), buddy);
    SendMessage(spin, UDM_SETRANGE32, 0, 9999);
    SendMessage(spin, UDM_SETPOS32, 0, 9998);
    char text[16] = {};
    GetWindowText(buddy, text, sizeof text);
    EXPECT_STREQ(text, "9998");
    SendMessage(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 2));  // upper half
    SendMessage(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 2));  // the end of the range holds
    GetWindowText(buddy, text, sizeof text);
    EXPECT_STREQ(text, "9999");
    SetWindowText(buddy, "12");
    SendMessage(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 18));  // lower half, from what the buddy shows
    EXPECT_EQ(SendMessage(spin, UDM_GETPOS32, 0, 0), 11);
    SetWindowText(buddy, "x");
    BOOL bad = FALSE;
    SendMessage(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&bad));
    EXPECT_TRUE(bad);
    DestroyWindow(parent);
}

}  // namespace
