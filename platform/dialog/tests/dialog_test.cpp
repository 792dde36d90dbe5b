// Dialogs and controls driven as a user drives them.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "commctrl.h"
#include "windows.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/msgbox.h"
#include "zrplatform/presentation.h"
#include "zrtest/session_fixture.h"

namespace drv = zrm::driver;

namespace {

std::vector<std::string> g_log;
HBRUSH g_red = nullptr;

std::string note_name(int id, int code) {
    static const std::pair<int, const char*> edit[] = {{EN_SETFOCUS, "EN_SETFOCUS"}, {EN_KILLFOCUS, "EN_KILLFOCUS"},
                                                       {EN_CHANGE, "EN_CHANGE"},     {EN_UPDATE, "EN_UPDATE"},
                                                       {EN_MAXTEXT, "EN_MAXTEXT"},   {EN_ERRSPACE, "EN_ERRSPACE"}};
    static const char* lists[] = {"LBN_0", "LBN_SELCHANGE", "LBN_DBLCLK", "LBN_SELCANCEL", "LBN_SETFOCUS", "LBN_KILLFOCUS"};
    static const char* combos[] = {"CBN_0",         "CBN_SELCHANGE", "CBN_DBLCLK",   "CBN_SETFOCUS",
                                   "CBN_KILLFOCUS", "CBN_EDITCHANGE", "CBN_EDITUPDATE", "CBN_DROPDOWN",
                                   "CBN_CLOSEUP",   "CBN_SELENDOK",  "CBN_SELENDCANCEL"};
    std::string p = "cmd " + std::to_string(id) + " ";
    if ((id >= 101 && id <= 104) || id == ZRM_COMBO_EDIT_ID)
        for (auto& [c, n] : edit)
            if (c == code) return p + n;
    if (id >= 130 && id <= 133) {
        if (code == static_cast<WORD>(LBN_ERRSPACE)) return p + "LBN_ERRSPACE";
        if (code >= 0 && code <= 5) return p + lists[code];
    }
    if (id >= 140 && id <= 143 && code >= 0 && code <= 10) return p + combos[code];
    if (code == BN_CLICKED) return p + "BN_CLICKED";
    return p + std::to_string(code);
}

// The dialog procedure of every test dialog: logs what reaches it.
INT_PTR CALLBACK logging_dialog(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_INITDIALOG:
            g_log.push_back("init " + std::to_string(lp));
            return TRUE;
        case WM_COMMAND:
            g_log.push_back(note_name(LOWORD(wp), HIWORD(wp)));
            return TRUE;
        case WM_MEASUREITEM: {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            g_log.push_back("measure " + std::to_string(mis->CtlID) + " " + std::to_string(static_cast<int>(mis->itemID)));
            mis->itemHeight = 20;
            return TRUE;
        }
        case WM_DRAWITEM: {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
            g_log.push_back("draw " + std::to_string(dis->CtlID) + " " + std::to_string(static_cast<int>(dis->itemID)) +
                            " a" + std::to_string(dis->itemAction) + " s" + std::to_string(dis->itemState) + " d" +
                            std::to_string(dis->itemData) + (dis->hDC ? "" : " nodc"));
            return TRUE;
        }
        case WM_VSCROLL:
            g_log.push_back("vscroll " + std::to_string(LOWORD(wp)) + " " + std::to_string(HIWORD(wp)) +
                            (lp ? " ctl" : ""));
            return TRUE;
        case WM_CTLCOLORSTATIC:
            if (GetDlgCtrlID(reinterpret_cast<HWND>(lp)) == 110) {
                SetTextColor(reinterpret_cast<HDC>(wp), RGB(255, 0, 0));
                return reinterpret_cast<INT_PTR>(g_red);
            }
            return FALSE;
        case WM_USER + 50:
            SetWindowLongPtr(h, DWLP_MSGRESULT, 4242);
            return TRUE;
        default:
            return FALSE;
    }
}

// Logs the input messages of a control, then hands them to its class.
WNDPROC g_edit_proc = nullptr, g_button_proc = nullptr;
LRESULT CALLBACK logging_control(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    const char* name = msg == WM_KEYDOWN       ? "WM_KEYDOWN"
                       : msg == WM_CHAR        ? "WM_CHAR"
                       : msg == WM_KEYUP       ? "WM_KEYUP"
                       : msg == WM_SETFOCUS    ? "WM_SETFOCUS"
                       : msg == WM_KILLFOCUS   ? "WM_KILLFOCUS"
                       : msg == WM_LBUTTONDOWN ? "WM_LBUTTONDOWN"
                       : msg == WM_LBUTTONUP   ? "WM_LBUTTONUP"
                                               : nullptr;
    if (name) g_log.push_back(std::to_string(GetDlgCtrlID(h)) + " " + name);
    char cls[16];
    GetClassName(h, cls, sizeof cls);
    return CallWindowProc(std::string(cls) == "EDIT" ? g_edit_proc : g_button_proc, h, msg, wp, lp);
}

void subclass(HWND c) {
    auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtr(c, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(logging_control)));
    char cls[16];
    GetClassName(c, cls, sizeof cls);
    (std::string(cls) == "EDIT" ? g_edit_proc : g_button_proc) = old;
}

constexpr DWORD kDialogStyle = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;

zrm::Resources test_resources() {
    zrm::Resources r;
    r.icons = {105};
    // One of every control.
    r.dialogs.push_back({100, "Every control", kDialogStyle, 0, 10, 10, 300, 240, {
        {101, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 10, 20, 40, 14},
        {102, "EDIT", "", ES_PASSWORD | WS_TABSTOP, 0, 60, 20, 40, 14},
        {103, "EDIT", "", ES_NUMBER | WS_TABSTOP, 0, 110, 20, 40, 14},
        {104, "EDIT", "", ES_MULTILINE | ES_WANTRETURN | WS_TABSTOP, 0, 160, 20, 60, 30},
        {110, "STATIC", "Label", SS_LEFT | SS_NOTIFY, 0, 10, 40, 40, 8},
        {111, "STATIC", "#105", SS_ICON, 0, 60, 40, 20, 20},
        {112, "STATIC", "", SS_BLACKFRAME, 0, 90, 40, 20, 20},
        {120, "BUTTON", "Check", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 10, 60, 50, 10},
        {121, "BUTTON", "Three", BS_AUTO3STATE | WS_TABSTOP, 0, 70, 60, 50, 10},
        {122, "BUTTON", "Group", BS_GROUPBOX, 0, 5, 72, 120, 40},
        {123, "BUTTON", "A", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 10, 80, 30, 10},
        {124, "BUTTON", "B", BS_AUTORADIOBUTTON, 0, 10, 90, 30, 10},
        {125, "BUTTON", "C", BS_AUTORADIOBUTTON, 0, 10, 100, 30, 10},
        {126, "BUTTON", "", BS_OWNERDRAW | WS_GROUP | WS_TABSTOP, 0, 130, 80, 30, 14},
        {130, "LISTBOX", "", LBS_NOTIFY | LBS_SORT | LBS_USETABSTOPS | WS_VSCROLL | WS_TABSTOP, 0, 10, 120, 60, 40},
        {131, "LISTBOX", "", LBS_EXTENDEDSEL | LBS_NOTIFY, 0, 80, 120, 60, 40},
        {132, "LISTBOX", "", LBS_MULTIPLESEL | LBS_NOTIFY, 0, 150, 120, 60, 40},
        {133, "LISTBOX", "", LBS_OWNERDRAWFIXED | LBS_NOTIFY, 0, 220, 120, 60, 40},
        {140, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_TABSTOP, 0, 10, 170, 60, 60},
        {141, "COMBOBOX", "", CBS_DROPDOWN | CBS_SORT | WS_TABSTOP, 0, 80, 170, 60, 60},
        {142, "COMBOBOX", "", CBS_SIMPLE, 0, 150, 170, 60, 60},
        {143, "COMBOBOX", "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 0, 220, 170, 60, 60},
        {150, "SCROLLBAR", "", SBS_VERT, 0, 285, 10, 10, 100},
        {151, PROGRESS_CLASS, "", 0, 0, 10, 200, 100, 10},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 180, 220, 50, 14},
        {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 240, 220, 50, 14},
        {160, "BUTTON", "Hidden", BS_PUSHBUTTON | WS_TABSTOP, 0, 10, 220, 50, 14, true},
        {161, "BUTTON", "Off", BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, 0, 70, 220, 50, 14},
    }});
    r.dialogs.push_back({200, "Name?", kDialogStyle, 0, 0, 0, 120, 60, {
        {201, "EDIT", "", WS_BORDER | WS_TABSTOP, 0, 10, 10, 100, 14},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 10, 40, 40, 14},
        {IDCANCEL, "BUTTON", "Cancel", WS_TABSTOP, 0, 60, 40, 40, 14},
    }});
    r.dialogs.push_back({220, "Custom-drawn list", kDialogStyle, 0, 0, 0, 200, 120, {
        {221, WC_LISTVIEW, "", LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 0, 7, 7, 186, 80},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 143, 98, 50, 14},
    }});
    // A dialog with a caption of its own inside a window, its Close button at the bottom.
    r.dialogs.push_back({230, "Select Picture", DS_MODALFRAME | WS_CHILD | WS_CAPTION, 0, 0, 0, 120, 80, {
        {IDCANCEL, "BUTTON", "&Close", BS_PUSHBUTTON | WS_TABSTOP, 0, 60, 60, 56, 14},
    }});
    r.dialogs.push_back({210, "Broken", kDialogStyle, 0, 0, 0, 50, 50, {{1, "NoSuchControl", "", 0, 0, 0, 0, 1, 1}}});
    r.menus.push_back({300, {{"&File", 0, 0, {{"&Open...", 10}, {"E&xit", 11, MF_GRAYED}}}, {"&Save", 40}}});
    r.accelerators.push_back({130, {{FVIRTKEY | FCONTROL, 'S', 40}}});
    return r;
}

class Dialogs : public zrtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        if (!g_red) g_red = CreateSolidBrush(RGB(255, 0, 0));
        g_log.clear();
    }
    void TearDown() override {
        for (HWND h : made_)
            if (IsWindow(h)) DestroyWindow(h);
        drv::pump();
        SessionTest::TearDown();
    }
    HWND open_every_control() {
        HWND d = CreateDialogParam(nullptr, MAKEINTRESOURCE(100), nullptr, logging_dialog, 7);
        if (d) made_.push_back(d);
        drv::pump();
        return d;
    }
    int focused_id(HWND dlg) {
        HWND f = GetFocus();
        while (f && GetParent(f) != dlg) f = GetParent(f);
        return f ? GetDlgCtrlID(f) : 0;
    }
    std::string text(HWND c) {
        char buf[256];
        GetWindowText(c, buf, sizeof buf);
        return buf;
    }
    zrm::ResourceRegistration resources_{nullptr, test_resources()};
    std::vector<HWND> made_;
};

using Log = std::vector<std::string>;

TEST_F(Dialogs, TypingGivesKeyCharUpdateChangePerCharacterAndMovesFocus) {
    HWND d = open_every_control();
    ASSERT_NE(d, nullptr);
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "init 7"), g_log.end());
    EXPECT_EQ(focused_id(d), 101);  // WM_INITDIALOG returned TRUE: the first tab stop has the focus
    subclass(GetDlgItem(d, 101));
    subclass(GetDlgItem(d, 103));
    g_log.clear();
    drv::type(GetDlgItem(d, 103), "4x2");  // a number field refuses the letter
    EXPECT_EQ(g_log, (Log{"101 WM_KILLFOCUS", "cmd 101 EN_KILLFOCUS", "103 WM_SETFOCUS", "cmd 103 EN_SETFOCUS",
                          "103 WM_KEYDOWN", "103 WM_CHAR", "cmd 103 EN_UPDATE", "cmd 103 EN_CHANGE", "103 WM_KEYUP",
                          "103 WM_KEYDOWN", "103 WM_CHAR", "103 WM_KEYUP",
                          "103 WM_KEYDOWN", "103 WM_CHAR", "cmd 103 EN_UPDATE", "cmd 103 EN_CHANGE", "103 WM_KEYUP"}));
    EXPECT_EQ(text(GetDlgItem(d, 103)), "42");
    BOOL ok = FALSE;
    EXPECT_EQ(GetDlgItemInt(d, 103, &ok, FALSE), 42u);
    EXPECT_TRUE(ok);
}

TEST_F(Dialogs, EditRules) {
    HWND d = open_every_control();
    HWND name = GetDlgItem(d, 101), pass = GetDlgItem(d, 102), multi = GetDlgItem(d, 104);

    // The limit refuses what does not fit and says so.
    SendMessage(name, EM_LIMITTEXT, 3, 0);
    g_log.clear();
    drv::type(name, "abcd");
    EXPECT_EQ(text(name), "abc");
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "cmd 101 EN_MAXTEXT"), 1);
    EXPECT_EQ(SendMessage(name, EM_GETLIMITTEXT, 0, 0), 3);

    // Selection and replacement.
    SendMessage(name, EM_LIMITTEXT, 0, 0);
    SetWindowText(name, "hello world");
    SendMessage(name, EM_SETSEL, 6, -1);
    DWORD s = 0, e = 0;
    SendMessage(name, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    EXPECT_EQ(s, 6u);
    EXPECT_EQ(e, 11u);
    SendMessage(name, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("there"));
    EXPECT_EQ(text(name), "hello there");
    EXPECT_EQ(SendMessage(name, EM_GETSEL, 0, 0), MAKELRESULT(11, 11));
    EXPECT_TRUE(SendMessage(name, EM_GETMODIFY, 0, 0));
    EXPECT_TRUE(SendMessage(name, EM_UNDO, 0, 0));
    EXPECT_EQ(text(name), "hello world");
    SendMessage(name, EM_SETSEL, 0, 5);
    drv::key(VK_DELETE);
    EXPECT_EQ(text(name), " world");

    // Read-only refuses typing, not the program's replacement.
    SendMessage(name, EM_SETREADONLY, TRUE, 0);
    drv::type(name, "zz");
    EXPECT_EQ(text(name), " world");
    SendMessage(name, EM_SETSEL, 0, 0);
    SendMessage(name, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("new"));
    EXPECT_EQ(text(name), "new world");

    // The password field shows its character and gives the real text to the program.
    drv::type(pass, "s3cr");
    EXPECT_EQ(text(pass), "s3cr");
    EXPECT_EQ(zrm::control_display_text(pass), "****");
    EXPECT_EQ(SendMessage(pass, EM_GETPASSWORDCHAR, 0, 0), '*');
    SendMessage(pass, EM_SETPASSWORDCHAR, 0, 0);
    EXPECT_EQ(zrm::control_display_text(pass), "s3cr");

    // Upper case as typed, in the suite's code page.
    HWND upper = CreateWindowEx(0, "EDIT", "", WS_CHILD | ES_UPPERCASE, 0, 0, 50, 12, d,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(105)), nullptr, nullptr);
    drv::type(upper, "a\xe9!");
    EXPECT_EQ(text(upper), "A\xc9!");

    // Lines of a multi-line edit; Enter goes into it (ES_WANTRETURN), not to the default button.
    drv::focus(multi);
    g_log.clear();
    drv::type(multi, "a");
    drv::key(VK_RETURN);
    drv::type(multi, "bb\r\nccc");
    EXPECT_EQ(text(multi), "a\r\nbb\r\nccc");
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "cmd 1 BN_CLICKED"), 0);
    EXPECT_EQ(SendMessage(multi, EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessage(multi, EM_LINEINDEX, 2, 0), 7);
    EXPECT_EQ(SendMessage(multi, EM_LINEINDEX, 3, 0), -1);
    EXPECT_EQ(SendMessage(multi, EM_LINELENGTH, 8, 0), 3);
    EXPECT_EQ(SendMessage(multi, EM_LINEFROMCHAR, 4, 0), 1);
    char line[8] = {};
    *reinterpret_cast<WORD*>(line) = sizeof line;
    EXPECT_EQ(SendMessage(multi, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line)), 2);
    EXPECT_EQ(std::string(line, 2), "bb");
    drv::key(VK_BACK);  // the key, translated into its character
    drv::type(multi, "\b");  // the character alone
    EXPECT_EQ(text(multi), "a\r\nbb\r\nc");

    // What exceeds the storage is refused whole, with EN_ERRSPACE.
    size_t old = zrm::set_edit_capacity(10);
    g_log.clear();
    SendMessage(name, EM_SETSEL, 0, -1);
    SendMessage(name, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("0123456789A"));
    EXPECT_EQ(text(name), "new world");
    EXPECT_EQ(g_log, (Log{"cmd 101 EN_ERRSPACE"}));
    zrm::set_edit_capacity(old);
}

TEST_F(Dialogs, ButtonPressesAndTheirOrder) {
    HWND d = open_every_control();
    HWND check = GetDlgItem(d, 120);
    subclass(check);
    subclass(GetDlgItem(d, 101));
    g_log.clear();
    ASSERT_TRUE(drv::click(check));
    EXPECT_EQ(g_log, (Log{"120 WM_LBUTTONDOWN", "101 WM_KILLFOCUS", "cmd 101 EN_KILLFOCUS", "120 WM_SETFOCUS",
                          "120 WM_LBUTTONUP", "cmd 120 BN_CLICKED"}));
    EXPECT_EQ(IsDlgButtonChecked(d, 120), BST_CHECKED);
    drv::click(d, 120);
    EXPECT_EQ(IsDlgButtonChecked(d, 120), BST_UNCHECKED);

    // Three states in turn.
    UINT seen[3];
    for (auto& v : seen) {
        SendDlgItemMessage(d, 121, BM_CLICK, 0, 0);
        v = IsDlgButtonChecked(d, 121);
    }
    EXPECT_EQ(seen[0], BST_CHECKED);
    EXPECT_EQ(seen[1], BST_INDETERMINATE);
    EXPECT_EQ(seen[2], BST_UNCHECKED);

    // One radio button of a group.
    drv::click(d, 124);
    EXPECT_EQ(IsDlgButtonChecked(d, 124), BST_CHECKED);
    drv::click(d, 125);
    EXPECT_EQ(IsDlgButtonChecked(d, 124), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(d, 125), BST_CHECKED);
    CheckRadioButton(d, 123, 125, 123);
    EXPECT_EQ(IsDlgButtonChecked(d, 123), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(d, 125), BST_UNCHECKED);
    CheckDlgButton(d, 121, BST_INDETERMINATE);
    EXPECT_EQ(IsDlgButtonChecked(d, 121), BST_INDETERMINATE);
    CheckDlgButton(d, 120, BST_INDETERMINATE);  // a two-state box has no third state
    EXPECT_EQ(IsDlgButtonChecked(d, 120), BST_CHECKED);

    // A static with SS_NOTIFY tells of clicks.
    g_log.clear();
    drv::click(d, 110);
    EXPECT_EQ(g_log, (Log{"cmd 110 BN_CLICKED"}));  // STN_CLICKED is 0 as BN_CLICKED

    // A group box takes no click; a disabled button cannot be pressed.
    g_log.clear();
    drv::click(d, 122);
    EXPECT_FALSE(drv::click(d, 161));
    EXPECT_TRUE(g_log.empty());

    // An owner-drawn button is drawn by the dialog when painted, pressed and focused.
    drv::paint(GetDlgItem(d, 126));
    EXPECT_EQ(g_log, (Log{"draw 126 0 a1 s0 d0"}));
    g_log.clear();
    drv::click(d, 126);
    EXPECT_EQ(g_log, (Log{"draw 126 0 a4 s16 d0", "draw 126 0 a2 s17 d0", "draw 126 0 a2 s16 d0", "cmd 126 BN_CLICKED"}));
}

TEST_F(Dialogs, ListBoxesSortFindAndSelect) {
    HWND d = open_every_control();
    HWND l = GetDlgItem(d, 130);
    for (const char* s : {"pear", "Apple", "banana", "apple pie"}) SendMessage(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    char buf[32];
    std::vector<std::string> order;
    for (int i = 0; i < 4; ++i) {
        SendMessage(l, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        order.push_back(buf);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Apple", "apple pie", "banana", "pear"}));
    struct Find {
        UINT msg;
        int start;
        const char* what;
        LRESULT found;
    } finds[] = {
        {LB_FINDSTRING, -1, "ap", 0}, {LB_FINDSTRING, 0, "ap", 1},          {LB_FINDSTRING, 1, "AP", 0},
        {LB_FINDSTRING, 3, "b", 2},   {LB_FINDSTRINGEXACT, -1, "APPLE", 0}, {LB_FINDSTRINGEXACT, -1, "app", LB_ERR},
        {LB_FINDSTRING, -1, "x", LB_ERR},
    };
    for (auto& f : finds)
        EXPECT_EQ(SendMessage(l, f.msg, static_cast<WPARAM>(f.start), reinterpret_cast<LPARAM>(f.what)), f.found)
            << f.what << " after " << f.start;

    // Only the user's choice is notified.
    g_log.clear();
    EXPECT_EQ(SendMessage(l, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("ba")), 2);
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(g_log.empty());
    ASSERT_TRUE(drv::choose(l, 3));
    ASSERT_TRUE(drv::choose(l, 3));
    ASSERT_TRUE(drv::double_click(l, 3));
    EXPECT_EQ(g_log, (Log{"cmd 101 EN_KILLFOCUS", "cmd 130 LBN_SETFOCUS", "cmd 130 LBN_SELCHANGE", "cmd 130 LBN_DBLCLK"}));
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 3);

    // Item data and deletion keep the selection on its item.
    SendMessage(l, LB_SETITEMDATA, 3, 0x1234);
    EXPECT_EQ(SendMessage(l, LB_DELETESTRING, 0, 0), 3);
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendMessage(l, LB_GETITEMDATA, 2, 0), 0x1234);
    EXPECT_EQ(SendMessage(l, LB_GETTEXT, 9, reinterpret_cast<LPARAM>(buf)), LB_ERR);
    EXPECT_EQ(SendMessage(l, LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>("x")), LB_ERR);
    EXPECT_EQ(SendMessage(l, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("zzz")), 0);  // no sorting on insert
    EXPECT_EQ(SendMessage(l, LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR);
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessage(l, LB_GETSELCOUNT, 0, 0), LB_ERR);  // single selection
    int tabs[] = {40, 80};
    EXPECT_TRUE(SendMessage(l, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(tabs)));
    EXPECT_FALSE(SendDlgItemMessage(d, 131, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(tabs)));
    SendMessage(l, LB_SETHORIZONTALEXTENT, 400, 0);
    EXPECT_EQ(SendMessage(l, LB_GETHORIZONTALEXTENT, 0, 0), 400);

    // The top index stops where the last items fill the list.
    SendMessage(l, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < 10; ++i) SendMessage(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(i).c_str()));
    int visible = 65 / 13;  // 40 dialog units high, 13-pixel items
    EXPECT_EQ(SendMessage(l, LB_SETTOPINDEX, 10, 0), LB_ERR);
    EXPECT_EQ(SendMessage(l, LB_SETTOPINDEX, 8, 0), 0);
    EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), 10 - visible);

    // A full list refuses with LB_ERRSPACE.
    size_t old = zrm::set_list_capacity(10);
    g_log.clear();
    EXPECT_EQ(SendMessage(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("more")), LB_ERRSPACE);
    EXPECT_EQ(g_log, (Log{"cmd 130 LBN_ERRSPACE"}));
    zrm::set_list_capacity(old);
}

TEST_F(Dialogs, ListBoxSelectionModes) {
    HWND d = open_every_control();
    HWND ext = GetDlgItem(d, 131), mul = GetDlgItem(d, 132);
    for (HWND l : {ext, mul})
        for (const char* s : {"a", "b", "c", "d", "e"}) SendMessage(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    auto selected = [](HWND l) {
        int items[8];
        int n = static_cast<int>(SendMessage(l, LB_GETSELITEMS, 8, reinterpret_cast<LPARAM>(items)));
        return std::vector<int>(items, items + std::max(0, n));
    };
    struct Step {
        HWND list;
        int index;
        UINT mods;
        std::vector<int> after;
    } steps[] = {
        {ext, 1, 0, {1}},          {ext, 3, MK_SHIFT, {1, 2, 3}}, {ext, 4, MK_CONTROL, {1, 2, 3, 4}},
        {ext, 2, MK_CONTROL, {1, 3, 4}}, {ext, 0, 0, {0}},          {mul, 1, 0, {1}},
        {mul, 3, 0, {1, 3}},       {mul, 1, 0, {3}},
    };
    for (auto& s : steps) {
        ASSERT_TRUE(drv::choose(s.list, s.index, s.mods));
        EXPECT_EQ(selected(s.list), s.after) << GetDlgCtrlID(s.list) << " item " << s.index << " mods " << s.mods;
    }
    EXPECT_EQ(SendMessage(ext, LB_GETSELCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessage(ext, LB_SETCURSEL, 1, 0), LB_ERR);
    SendMessage(mul, LB_SETSEL, TRUE, -1);
    EXPECT_EQ(SendMessage(mul, LB_GETSELCOUNT, 0, 0), 5);
    SendMessage(mul, LB_SELITEMRANGEEX, 3, 1);  // last before first: deselects
    EXPECT_EQ(selected(mul), (std::vector<int>{0, 4}));
}

TEST_F(Dialogs, OwnerDrawnListsAreMeasuredAndDrawn) {
    g_log.clear();
    HWND d = open_every_control();
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "measure 133 0"), g_log.end());
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "measure 143 -1"), g_log.end());
    auto init = std::find(g_log.begin(), g_log.end(), "init 7");
    EXPECT_LT(std::find(g_log.begin(), g_log.end(), "measure 133 0"), init);  // before WM_INITDIALOG
    HWND l = GetDlgItem(d, 133);
    EXPECT_EQ(SendMessage(l, LB_GETITEMHEIGHT, 0, 0), 20);
    SendMessage(l, LB_ADDSTRING, 0, 7);  // without LBS_HASSTRINGS the "string" is item data
    SendMessage(l, LB_ADDSTRING, 0, 9);
    EXPECT_EQ(SendMessage(l, LB_GETITEMDATA, 1, 0), 9);
    EXPECT_EQ(SendMessage(l, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), 9), 1);
    g_log.clear();
    drv::paint(l);
    EXPECT_EQ(g_log, (Log{"draw 133 0 a1 s0 d7", "draw 133 1 a1 s0 d9"}));
    SendMessage(l, LB_SETCURSEL, 1, 0);
    g_log.clear();
    drv::paint(l);
    EXPECT_EQ(g_log[1], "draw 133 1 a1 s1 d9");
}

// Sorted owner-drawn items without strings are ordered by the parent's WM_COMPAREITEM.
INT_PTR CALLBACK comparing_dialog(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMPAREITEM) {
        auto* c = reinterpret_cast<COMPAREITEMSTRUCT*>(lp);
        g_log.push_back("compare " + std::to_string(c->itemData1) + " " + std::to_string(c->itemData2));
        return c->itemData1 < c->itemData2 ? -1 : c->itemData1 > c->itemData2 ? 1 : 0;
    }
    return logging_dialog(h, msg, wp, lp);
}

TEST_F(Dialogs, SortedOwnerDrawnItemsAskTheParent) {
    DLGTEMPLATE t(5, "Sorted", WS_POPUP, 0, 0, 0, 80, 60,
                  {{10, "LISTBOX", "", LBS_OWNERDRAWFIXED | LBS_SORT, 0, 0, 0, 80, 60}});
    HWND d = CreateDialogIndirectParam(nullptr, &t, nullptr, comparing_dialog, 0);
    ASSERT_NE(d, nullptr);
    made_.push_back(d);
    HWND l = GetDlgItem(d, 10);
    for (LPARAM v : {30, 10, 20}) SendMessage(l, LB_ADDSTRING, 0, v);
    std::vector<LRESULT> order;
    for (int i = 0; i < 3; ++i) order.push_back(SendMessage(l, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
    EXPECT_EQ(order, (std::vector<LRESULT>{10, 20, 30}));
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "compare 30 10"), g_log.end());
}

TEST_F(Dialogs, ComboBoxes) {
    HWND d = open_every_control();
    HWND list = GetDlgItem(d, 140), drop = GetDlgItem(d, 141);
    for (const char* s : {"one", "two"}) SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    g_log.clear();
    ASSERT_TRUE(drv::choose(list, 1));
    EXPECT_EQ(g_log, (Log{"cmd 101 EN_KILLFOCUS", "cmd 140 CBN_SETFOCUS", "cmd 140 CBN_DROPDOWN", "cmd 140 CBN_SELCHANGE",
                          "cmd 140 CBN_SELENDOK", "cmd 140 CBN_CLOSEUP"}));
    EXPECT_EQ(text(list), "two");
    EXPECT_EQ(SendMessage(list, CB_GETCURSEL, 0, 0), 1);
    g_log.clear();
    SendMessage(list, CB_SETCURSEL, 0, 0);
    EXPECT_EQ(text(list), "one");
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(SendMessage(list, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("nope")), CB_ERR);
    EXPECT_EQ(SendMessage(list, CB_SETEDITSEL, 0, MAKELPARAM(0, 1)), CB_ERR);  // no edit part
    drv::key(VK_DOWN);
    EXPECT_EQ(text(list), "two");
    EXPECT_EQ(g_log.back(), "cmd 140 CBN_SELCHANGE");

    // The edit part of a drop-down combo box.
    for (const char* s : {"beta", "alpha"}) SendMessage(drop, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    char buf[16];
    SendMessage(drop, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buf));
    EXPECT_STREQ(buf, "alpha");
    HWND edit = GetDlgItem(drop, ZRM_COMBO_EDIT_ID);
    ASSERT_NE(edit, nullptr);
    g_log.clear();
    drv::type(drop, "be");
    EXPECT_EQ(g_log, (Log{"cmd 140 CBN_KILLFOCUS", "cmd 141 CBN_SETFOCUS", "cmd 141 CBN_EDITUPDATE", "cmd 141 CBN_EDITCHANGE",
                          "cmd 141 CBN_EDITUPDATE", "cmd 141 CBN_EDITCHANGE"}));
    EXPECT_EQ(SendMessage(drop, CB_GETCURSEL, 0, 0), CB_ERR);
    drv::type(drop, "ta");
    EXPECT_EQ(SendMessage(drop, CB_GETCURSEL, 0, 0), 1);  // the text names an item
    EXPECT_EQ(text(drop), "beta");
    SendMessage(drop, CB_SETEDITSEL, 0, MAKELPARAM(1, 3));
    EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), MAKELRESULT(1, 3));
    SendMessage(drop, CB_LIMITTEXT, 5, 0);
    EXPECT_EQ(SendMessage(edit, EM_GETLIMITTEXT, 0, 0), 5);
    g_log.clear();
    ASSERT_TRUE(drv::choose(drop, "alpha"));
    EXPECT_EQ(text(edit), "alpha");
    EXPECT_EQ(g_log, (Log{"cmd 141 CBN_DROPDOWN", "cmd 141 CBN_SELCHANGE", "cmd 141 CBN_SELENDOK", "cmd 141 CBN_CLOSEUP"}));
    EXPECT_EQ(SendMessage(drop, CB_GETDROPPEDSTATE, 0, 0), FALSE);

    // A simple combo box never drops down.
    HWND simple = GetDlgItem(d, 142);
    SendMessage(simple, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("x"));
    g_log.clear();
    drv::choose(simple, 0);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "cmd 142 CBN_DROPDOWN"), 0);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "cmd 142 CBN_SELCHANGE"), 1);
}

// Page Up and Page Down move a list box's and a closed combo box's selection by
// a page; Alt+Down opens a combo box's list, and the open list takes Escape and
// Enter (the dialog's buttons do not).
TEST_F(Dialogs, PageKeysMoveByAPageAndAnOpenComboListTakesEscapeAndEnter) {
    DLGTEMPLATE t(5, "Keys", WS_POPUP, 0, 0, 0, 160, 120,
                  {{10, "LISTBOX", "", LBS_NOTIFY | WS_BORDER | WS_TABSTOP, 0, 4, 4, 70, 40},
                   {143, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 80, 4, 70, 60},
                   {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 80, 90, 40, 14}});
    HWND d = CreateDialogIndirectParam(nullptr, &t, nullptr, logging_dialog, 0);
    ASSERT_NE(d, nullptr);
    made_.push_back(d);
    HWND list = GetDlgItem(d, 10), combo = GetDlgItem(d, 143);
    for (int i = 0; i < 30; ++i) {
        const std::string s = "item " + std::to_string(i);
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
    }
    const auto sel = [](HWND h, UINT msg) { return static_cast<int>(SendMessage(h, msg, 0, 0)); };
    SetFocus(list);
    SendMessage(list, LB_SETCURSEL, 0, 0);
    drv::key(VK_NEXT);
    const int page = sel(list, LB_GETCURSEL);
    EXPECT_GT(page, 1) << "Page Down moved the list box by " << page;
    drv::key(VK_NEXT);
    EXPECT_EQ(sel(list, LB_GETCURSEL), 2 * page);
    drv::key(VK_PRIOR);
    EXPECT_EQ(sel(list, LB_GETCURSEL), page);

    SetFocus(combo);
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    g_log.clear();
    drv::key(VK_NEXT);
    const int combo_page = sel(combo, CB_GETCURSEL);
    EXPECT_GT(combo_page, 1) << "Page Down moved the closed combo box by " << combo_page;
    EXPECT_EQ(g_log, (Log{"cmd 143 CBN_SELCHANGE"}));
    drv::key(VK_PRIOR);
    EXPECT_EQ(sel(combo, CB_GETCURSEL), 0);
    const auto alt_down = [&] {
        MSG m{combo, WM_SYSKEYDOWN, VK_DOWN, 0x20000001, 0, {}};
        IsDialogMessage(d, &m);
        drv::pump();
    };
    g_log.clear();
    alt_down();
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), TRUE) << "Alt+Down did not open the list";
    drv::key(VK_ESCAPE);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE) << "Escape did not close the list";
    alt_down();
    drv::key(VK_DOWN);
    drv::key(VK_RETURN);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE) << "Enter did not close the list";
    EXPECT_EQ(sel(combo, CB_GETCURSEL), 1);
    EXPECT_EQ(g_log, (Log{"cmd 143 CBN_DROPDOWN", "cmd 143 CBN_SELENDCANCEL", "cmd 143 CBN_CLOSEUP", "cmd 143 CBN_DROPDOWN",
                          "cmd 143 CBN_SELCHANGE", "cmd 143 CBN_SELENDOK", "cmd 143 CBN_CLOSEUP"}))
        << "the dialog's buttons took the keys";
}

// Typing into a list chooses the first item starting with what was typed: the
// prefix grows while the keys come quickly, a letter typed again steps on.
TEST_F(Dialogs, TypingIntoAListChoosesTheItemItStartsWith) {
    HWND d = open_every_control();
    struct Step {
        bool pause;  // a pause longer than the double-click time first: a new search
        const char* keys;
        int chosen;
    } steps[] = {
        {true, "b", 2},  {false, "b", 3}, {false, "b", 2},    // a letter again steps through its items, round
        {true, "ap", 0}, {false, "r", 1},                     // the prefix grows
        {true, "c", 4},  {true, "x", 4},                      // nothing starts with x: the choice stays
        {true, "BL", 3}, {true, "a", 0},
    };
    for (int id : {130, 140}) {
        HWND l = GetDlgItem(d, id);
        bool combo = id == 140;
        for (const char* s : {"Apple", "apricot", "Banana", "blueberry", "Cherry"})
            SendMessage(l, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        drv::focus(l);
        int before = -1;
        for (const Step& st : steps) {
            g_log.clear();
            std::string keys = st.keys;
            if (st.pause) {
                SetDoubleClickTime(1);
                Sleep(5);
                drv::type(l, keys.substr(0, 1));
                keys.erase(0, 1);
            }
            SetDoubleClickTime(5000);
            drv::type(l, keys);
            EXPECT_EQ(SendMessage(l, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0), st.chosen) << id << " " << st.keys;
            std::string change = "cmd " + std::to_string(id) + (combo ? " CBN_SELCHANGE" : " LBN_SELCHANGE");
            if (st.chosen == before) EXPECT_EQ(std::count(g_log.begin(), g_log.end(), change), 0) << id << " " << st.keys;
            else EXPECT_GE(std::count(g_log.begin(), g_log.end(), change), 1) << id << " " << st.keys;
            before = st.chosen;
        }
        EXPECT_EQ(text(l), combo ? "Apple" : "");
    }
    SetDoubleClickTime(0);
    EXPECT_EQ(GetDoubleClickTime(), 500u);
}

// An owner-drawn list without texts asks its owner where a typed key leads
// (LBS_WANTKEYBOARDINPUT); -2 means the owner acted.
INT_PTR CALLBACK key_to_item_dialog(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_CHARTOITEM || msg == WM_VKEYTOITEM) {
        g_log.push_back(std::string(msg == WM_CHARTOITEM ? "char " : "vkey ") + std::to_string(LOWORD(wp)) + " at " +
                        std::to_string(static_cast<short>(HIWORD(wp))));
        if (msg == WM_VKEYTOITEM) return -1;
        return LOWORD(wp) == 'x' ? 2 : -2;
    }
    return logging_dialog(h, msg, wp, lp);
}

TEST_F(Dialogs, OwnerDrawnListsAskTheirOwnerWhereAKeyLeads) {
    DLGTEMPLATE t(5, "Keys", WS_POPUP, 0, 0, 0, 80, 60,
                  {{10, "LISTBOX", "", LBS_OWNERDRAWFIXED | LBS_WANTKEYBOARDINPUT, 0, 0, 0, 80, 60}});
    HWND d = CreateDialogIndirectParam(nullptr, &t, nullptr, key_to_item_dialog, 0);
    ASSERT_NE(d, nullptr);
    made_.push_back(d);
    HWND l = GetDlgItem(d, 10);
    for (LPARAM v : {30, 10, 20}) SendMessage(l, LB_ADDSTRING, 0, v);
    g_log.clear();
    drv::type(l, "x");
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 2);
    drv::type(l, "q");
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 2);
    drv::key(VK_HOME);  // the owner leaves the arrow keys to the list
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 0);
    Log asked;
    for (auto& e : g_log)
        if (e.rfind("draw", 0) != 0) asked.push_back(e);
    EXPECT_EQ(asked, (Log{"vkey 88 at 0", "char 120 at 0", "vkey 81 at 2", "char 113 at 2", "vkey 36 at 2"}));
}

// Sorted lists order as lstrcmpi does: case ignored, symbols before digits
// before letters, accented letters beside their base letters, hyphens last.
TEST(Collation, ListsSortAsLstrcmpi) {
    struct Pair {
        const char* a;
        const char* b;
    } before[] = {
        {"_Temp", "Alpha"},     {"_Temp", "1Temp"},     {"1Temp", "ATemp"},     {"apple", "Banana"},
        {"Ecole", "\xC9" "cole2"}, {"\xE9" "cole", "Ecoles"}, {"\xE9t\xE9", "ete2"}, {"\xD6ko", "Zone"},
        {"coop", "co-op"},      {"co-op", "coops"},     {"Stra\xDF" "e", "Strasses"}, {"A1", "a2"},
    };
    for (const Pair& p : before) {
        EXPECT_LT(lstrcmpi(p.a, p.b), 0) << p.a << " < " << p.b;
        EXPECT_GT(lstrcmpi(p.b, p.a), 0) << p.b << " > " << p.a;
    }
    EXPECT_EQ(lstrcmpi("Cabinet", "CABINET"), 0);
    EXPECT_EQ(lstrcmpi("\xE9t\xE9", "\xC9T\xC9"), 0);
}

TEST_F(Dialogs, SortedListsAndCombosUseOneOrder) {
    HWND d = open_every_control();
    const std::vector<std::string> in = {"Zone 2", "_reserve", "\xC9" "vaporateur", "evap 1", "10 bar", "Alarm", "co-op", "coop"};
    std::vector<std::string> want = in;
    std::sort(want.begin(), want.end(), [](auto& a, auto& b) { return lstrcmpi(a.c_str(), b.c_str()) < 0; });
    EXPECT_EQ(want, (std::vector<std::string>{"_reserve", "10 bar", "Alarm", "coop", "co-op", "evap 1", "\xC9" "vaporateur", "Zone 2"}));
    for (auto [id, add, get] : {std::tuple<int, UINT, UINT>{130, LB_ADDSTRING, LB_GETTEXT}, {141, CB_ADDSTRING, CB_GETLBTEXT}}) {
        HWND l = GetDlgItem(d, id);
        for (auto& s : in) SendMessage(l, add, 0, reinterpret_cast<LPARAM>(s.c_str()));
        std::vector<std::string> got;
        char buf[64];
        for (size_t i = 0; i < in.size(); ++i) {
            SendMessage(l, get, i, reinterpret_cast<LPARAM>(buf));
            got.push_back(buf);
        }
        EXPECT_EQ(got, want) << id;
    }
}

// The default button's border follows the focus to another push button and back
// to the dialog's default when the focus leaves the buttons; Enter presses the one showing it.
TEST_F(Dialogs, TheDefaultBorderFollowsTheFocus) {
    HWND d = open_every_control();
    HWND ok = GetDlgItem(d, IDOK), cancel = GetDlgItem(d, IDCANCEL);
    auto shows = [&](HWND b) { return (GetWindowLong(b, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON; };
    SetWindowLong(cancel, GWL_STYLE, GetWindowLong(cancel, GWL_STYLE) | BS_NOTIFY);
    struct Step {
        int focus;
        bool ok_shows, cancel_shows;
    } steps[] = {{IDCANCEL, false, true}, {101, true, false}, {IDCANCEL, false, true}, {IDOK, true, false}, {120, true, false}};
    for (const Step& st : steps) {
        drv::focus(GetDlgItem(d, st.focus));
        EXPECT_EQ(shows(ok), st.ok_shows) << "focus on " << st.focus;
        EXPECT_EQ(shows(cancel), st.cancel_shows) << "focus on " << st.focus;
        EXPECT_EQ(SendMessage(d, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID)) << "focus on " << st.focus;
    }
    EXPECT_TRUE(GetWindowLong(cancel, GWL_STYLE) & BS_NOTIFY);  // only the kind of button changed
    drv::focus(cancel);
    g_log.clear();
    drv::key(VK_RETURN);
    EXPECT_EQ(g_log, (Log{"cmd 2 BN_CLICKED"}));
}

TEST_F(Dialogs, SmallerRules) {
    HWND d = open_every_control();
    // Emptying an editable combo box empties its edit part.
    HWND drop = GetDlgItem(d, 141);
    SendMessage(drop, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("R404A"));
    SendMessage(drop, CB_SETCURSEL, 0, 0);
    ASSERT_EQ(text(drop), "R404A");
    g_log.clear();
    SendMessage(drop, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(text(drop), "");
    EXPECT_EQ(SendMessage(drop, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_TRUE(g_log.empty());
    // An edit takes 32 767 characters until told otherwise.
    EXPECT_EQ(SendDlgItemMessage(d, 101, EM_GETLIMITTEXT, 0, 0), 32767);
    // A modal dialog with a parent that is no window: 0, not made.
    HWND gone = CreateWindowEx(0, "STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    g_log.clear();
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(200), gone, logging_dialog, 3), 0);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "init 3"), 0);
}

// A closed drop-down combo box is as high as its field: the controls that
// its dropped list would cover stay free, whatever height it was given.
TEST_F(Dialogs, AClosedComboBoxIsItsFieldAndKeepsItsHeightForTheList) {
    DLGTEMPLATE t(6, "Combos", WS_POPUP, 0, 0, 0, 200, 120,
                  {{10, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_TABSTOP, 0, 10, 10, 50, 80},
                   {11, "COMBOBOX", "", CBS_DROPDOWN | WS_TABSTOP, 0, 70, 10, 50, 80},
                   {12, "COMBOBOX", "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, 0, 130, 10, 50, 80},
                   {13, "COMBOBOX", "", CBS_SIMPLE, 0, 10, 60, 50, 50},
                   {20, "BUTTON", "Under", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 10, 30, 60, 10}});
    HWND d = CreateDialogIndirectParam(nullptr, &t, nullptr, logging_dialog, 0);
    ASSERT_NE(d, nullptr);
    made_.push_back(d);
    auto height = [](const RECT& r) { return r.bottom - r.top; };
    RECT asked{0, 0, 50, 80};
    MapDialogRect(d, &asked);
    RECT check{};
    GetWindowRect(GetDlgItem(d, 20), &check);
    for (int id : {10, 11, 12}) {
        SCOPED_TRACE(id);
        HWND combo = GetDlgItem(d, id);
        RECT r{}, dropped{};
        GetWindowRect(combo, &r);
        EXPECT_LE(height(r), 30);
        EXPECT_LT(r.bottom, check.top) << "the field lies above the check box";
        SendMessage(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
        EXPECT_EQ(height(dropped), height(asked));
        // Moved with a new height: the field keeps its own, the list takes the new one.
        SetWindowPos(combo, nullptr, 0, 0, r.right - r.left, 200, SWP_NOMOVE | SWP_NOZORDER);
        RECT after{};
        GetWindowRect(combo, &after);
        EXPECT_EQ(height(after), height(r));
        SendMessage(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
        EXPECT_EQ(height(dropped), 200);
    }
    // A simple combo box shows its list always: it keeps the whole height.
    RECT simple{}, simpleAsked{0, 0, 50, 50};
    GetWindowRect(GetDlgItem(d, 13), &simple);
    MapDialogRect(d, &simpleAsked);
    EXPECT_EQ(height(simple), height(simpleAsked));
}

INT_PTR CALLBACK closing_dialog(HWND h, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) {
        PostMessage(h, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    }
    if (msg == WM_COMMAND) {
        EndDialog(h, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

// A modal dialog that closes gives the activation back to its owner and the
// focus to the control that had it before, as a user coming back expects.
TEST_F(Dialogs, AClosedModalDialogGivesTheFocusBackToWhereItWas) {
    HWND owner = open_every_control();
    ASSERT_NE(owner, nullptr);
    ShowWindow(owner, SW_SHOW);
    SetActiveWindow(owner);
    HWND edit = GetDlgItem(owner, 103);
    drv::focus(edit);
    ASSERT_EQ(GetFocus(), edit);
    DLGTEMPLATE t(7, "Question", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 0, 80, 40,
                  {{1, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 10, 10, 40, 14}});
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(DialogBoxIndirectParam(nullptr, &t, round == 0 ? owner : edit, closing_dialog, 0), IDCANCEL);
        EXPECT_EQ(GetActiveWindow(), owner);
        EXPECT_EQ(GetFocus(), edit);
    }
}

// A message box too, though the screen gave another window the activation while it was up.
TEST_F(Dialogs, AClosedMessageBoxGivesTheFocusBackToWhereItWas) {
    HWND owner = open_every_control();
    ASSERT_NE(owner, nullptr);
    ShowWindow(owner, SW_SHOW);
    SetActiveWindow(owner);
    HWND edit = GetDlgItem(owner, 103);
    drv::focus(edit);
    HWND beside = CreateWindowEx(0, "STATIC", "Beside", WS_OVERLAPPED | WS_CAPTION, 0, 0, 100, 60, nullptr, nullptr,
                                 nullptr, nullptr);
    ShowWindow(beside, SW_SHOWNOACTIVATE);
    zrm::ScopedMessageBoxHandler answer([&](const zrm::MessageBoxRequest& r) {
        EXPECT_EQ(r.owner, owner);
        SetActiveWindow(beside);  // the user clicked it meanwhile
        SetFocus(beside);
        return IDOK;
    });
    EXPECT_EQ(MessageBox(owner, "Store?", "Check", MB_OKCANCEL), IDOK);
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_EQ(GetFocus(), edit);
    DestroyWindow(beside);
}

// A main window whose menu command opens a modal dialog from inside its handler.
struct ModalRun {
    HWND main = nullptr;
    INT_PTR result = 0;
    std::string name;
    bool init_param_ok = false;
};
ModalRun* g_run = nullptr;

INT_PTR CALLBACK name_dialog(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        g_run->init_param_ok = lp == reinterpret_cast<LPARAM>(g_run);
        SetDlgItemText(h, 201, "?");
        return TRUE;
    }
    if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
        char buf[64];
        GetDlgItemText(h, 201, buf, sizeof buf);
        g_run->name = buf;
        EndDialog(h, LOWORD(wp) == IDOK ? 77 : IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

LRESULT CALLBACK main_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND && LOWORD(wp) == 10) {
        g_run->result = DialogBoxParam(nullptr, MAKEINTRESOURCE(200), h, name_dialog, reinterpret_cast<LPARAM>(g_run));
        return 0;
    }
    if (msg == WM_COMMAND || msg == WM_SYSCOMMAND || msg == WM_INITMENUPOPUP) {
        g_log.push_back((msg == WM_COMMAND ? "command " : msg == WM_SYSCOMMAND ? "syscommand " : "initmenupopup ") +
                        std::to_string(msg == WM_INITMENUPOPUP ? 0 : wp));
        if (msg != WM_INITMENUPOPUP) return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
}

class ModalDialogs : public Dialogs {
protected:
    void SetUp() override {
        Dialogs::SetUp();
        WNDCLASS wc{};
        wc.lpfnWndProc = main_proc;
        wc.lpszClassName = "ZrmDialogTestMain";
        UnregisterClass(wc.lpszClassName, nullptr);
        ASSERT_NE(RegisterClass(&wc), 0);
        run_.main = CreateWindow("ZrmDialogTestMain", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(run_.main, nullptr);
        made_.push_back(run_.main);
        SetMenu(run_.main, LoadMenu(nullptr, MAKEINTRESOURCE(300)));
        g_run = &run_;
    }
    void TearDown() override {
        g_run = nullptr;
        Dialogs::TearDown();
        UnregisterClass("ZrmDialogTestMain", nullptr);
    }
    ModalRun run_;
};

TEST_F(ModalDialogs, OpenedFromAMenuHandlerAndEndedByTheDriver) {
    bool owner_enabled_inside = true, dialog_found = false;
    drv::OnDialog act(200, [&](const drv::OpenedDialog& d) {
        owner_enabled_inside = IsWindowEnabled(run_.main);
        dialog_found = drv::find_dialog(200) == d.dialog && drv::find_dialog("name?") == d.dialog && d.modal;
        drv::set_field(d.dialog, 201, "Gaston");
        drv::click(d.dialog, IDOK);
    });
    ASSERT_TRUE(drv::menu_command(run_.main, 10));
    EXPECT_EQ(act.count(), 1);
    EXPECT_FALSE(owner_enabled_inside);
    EXPECT_TRUE(dialog_found);
    EXPECT_TRUE(run_.init_param_ok);
    EXPECT_EQ(run_.result, 77);
    EXPECT_EQ(run_.name, "Gaston");
    EXPECT_TRUE(IsWindowEnabled(run_.main));
    EXPECT_EQ(drv::find_dialog(200), nullptr);
}

TEST_F(ModalDialogs, EscapeCancelsAndMissingTemplatesFail) {
    drv::OnDialog act("Name?", [&](const drv::OpenedDialog& d) {
        drv::type(GetDlgItem(d.dialog, 201), "x");
        drv::key(VK_ESCAPE);
    });
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(200), run_.main, name_dialog, reinterpret_cast<LPARAM>(g_run)),
              IDCANCEL);
    EXPECT_EQ(run_.name, "x");  // the field's text was selected when the dialog opened
    EXPECT_TRUE(IsWindowEnabled(run_.main));
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(999), run_.main, name_dialog, 0), -1);
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(210), run_.main, name_dialog, 0), -1);  // a control cannot be made
    EXPECT_TRUE(IsWindowEnabled(run_.main));
    EXPECT_EQ(CreateDialogParam(nullptr, MAKEINTRESOURCE(999), nullptr, name_dialog, 0), nullptr);
}

INT_PTR CALLBACK ends_at_once(HWND h, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) EndDialog(h, 5);
    return msg == WM_INITDIALOG;
}

TEST_F(ModalDialogs, TheLoopEndsOnEndDialogInInitQuitAndDestruction) {
    int acted = 0;
    drv::OnDialog act(200, [&](const drv::OpenedDialog&) { ++acted; });
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(200), run_.main, ends_at_once, 0), 5);
    EXPECT_EQ(acted, 0);  // it ended before it opened
    EXPECT_TRUE(IsWindowEnabled(run_.main));

    struct Case {
        const char* what;
        std::function<void(HWND)> action;
    } cases[] = {
        {"destroyed", [](HWND d) { DestroyWindow(d); }},
        {"quit", [](HWND) { PostQuitMessage(3); }},
    };
    for (auto& c : cases) {
        drv::OnDialog end("Name?", [&](const drv::OpenedDialog& d) { c.action(d.dialog); });
        EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(200), run_.main, name_dialog, reinterpret_cast<LPARAM>(g_run)), 0)
            << c.what;
        EXPECT_TRUE(IsWindowEnabled(run_.main)) << c.what;
        EXPECT_EQ(drv::find_dialog(200), nullptr) << c.what;
        EXPECT_EQ(end.count(), 1) << c.what;
    }
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));  // the loop passed the quit on
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(ModalDialogs, MessageBoxesOverADialogAnsweredByHandlerAndByDefault) {
    std::vector<std::string> seen;
    int unattended = 0;
    drv::OnDialog act(200, [&](const drv::OpenedDialog& d) {
        {
            zrm::ScopedMessageBoxHandler handler([&](const zrm::MessageBoxRequest& r) {
                seen.push_back(r.text + "|" + r.caption + "|" + (r.owner == d.dialog ? "owner" : "other") + "|" +
                               (IsWindowEnabled(d.dialog) ? "enabled" : "disabled"));
                return IDNO;
            });
            EXPECT_EQ(MessageBox(d.dialog, "Save changes?", "Question", MB_YESNO | MB_ICONQUESTION), IDNO);
        }
        EXPECT_TRUE(IsWindowEnabled(d.dialog));
        unattended = MessageBox(d.dialog, "Unattended box", "Info", MB_YESNOCANCEL | MB_DEFBUTTON3);
        drv::click(d.dialog, IDOK);
    });
    drv::menu_command(run_.main, 10);
    EXPECT_EQ(seen, (std::vector<std::string>{"Save changes?|Question|owner|disabled"}));
    EXPECT_EQ(unattended, IDCANCEL);
    std::ifstream in(zrm::message_box_log_path());
    std::string line, last;
    while (std::getline(in, line))
        if (line.find("Unattended box") != std::string::npos) last = line;
    EXPECT_NE(last.find("IDCANCEL"), std::string::npos) << last;
    EXPECT_EQ(run_.result, 77);
}

// Undo takes back the whole run typed since the caret last moved by other
// means, or since a selection was replaced; undo again brings it back.
TEST_F(Dialogs, UndoTakesBackTheRunTypedSinceTheCaretMoved) {
    HWND d = open_every_control();
    HWND name = GetDlgItem(d, 101);
    struct Case {
        const char* what;
        std::function<void()> act;
        const char* before_undo;
        const char* after_undo;
    } cases[] = {
        {"a run typed into an empty field", [&] { drv::type(name, "abc"); }, "abc", ""},
        {"typing after the caret moved", [&] {
             drv::type(name, "ab");
             drv::key(VK_LEFT);
             drv::type(name, "XY");
         }, "aXYb", "ab"},
        {"typing after a click", [&] {
             drv::type(name, "ab");
             SendMessage(name, WM_LBUTTONDOWN, 0, MAKELPARAM(2, 5));
             drv::type(name, "XY");
         }, "XYab", "ab"},
        {"typing over a selection", [&] {
             drv::type(name, "ab");
             SendMessage(name, EM_SETSEL, 0, -1);
             drv::type(name, "XY");
         }, "XY", "ab"},
        {"a run with a backspace", [&] { drv::type(name, "abcd"); }, "abd", ""},
        {"a selection deleted", [&] {
             drv::type(name, "abcd");
             SendMessage(name, EM_SETSEL, 1, 3);
             drv::key(VK_DELETE);
         }, "ad", "abcd"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetWindowText(name, "");
        c.act();
        ASSERT_EQ(text(name), c.before_undo);
        EXPECT_TRUE(SendMessage(name, EM_CANUNDO, 0, 0));
        EXPECT_TRUE(SendMessage(name, EM_UNDO, 0, 0));
        EXPECT_EQ(text(name), c.after_undo);
        EXPECT_TRUE(SendMessage(name, WM_UNDO, 0, 0));  // undo of the undo
        EXPECT_EQ(text(name), c.before_undo);
        drv::type(name, "\x1a");  // Ctrl+Z
        EXPECT_EQ(text(name), c.after_undo);
    }
    // A read-only field takes no Ctrl+Z.
    SetWindowText(name, "");
    drv::type(name, "ab");
    SendMessage(name, EM_SETREADONLY, TRUE, 0);
    drv::type(name, "\x1a");
    EXPECT_EQ(text(name), "ab");
}

TEST_F(Dialogs, DialogKeyboard) {
    HWND d = open_every_control();
    SetDlgItemText(d, 101, "abc");
    std::vector<int> order;
    for (int i = 0; i < 13; ++i) {
        drv::key(VK_TAB);
        order.push_back(focused_id(d));
    }
    EXPECT_EQ(order, (std::vector<int>{102, 103, 104, 120, 121, 123, 126, 130, 140, 141, IDOK, IDCANCEL, 101}));
    EXPECT_EQ(SendDlgItemMessage(d, 101, EM_GETSEL, 0, 0), MAKELRESULT(0, 3));  // tabbing in selects the text
    drv::key(VK_TAB, true);
    EXPECT_EQ(focused_id(d), IDCANCEL);

    // Arrows move through a radio group and check what they reach, wrapping inside the group.
    SetFocus(GetDlgItem(d, 123));
    std::vector<int> radios;
    for (UINT k : {VK_DOWN, VK_DOWN, VK_DOWN, VK_UP}) {
        drv::key(k);
        radios.push_back(focused_id(d));
        EXPECT_EQ(IsDlgButtonChecked(d, focused_id(d)), BST_CHECKED);
    }
    EXPECT_EQ(radios, (std::vector<int>{124, 125, 123, 125}));

    // Enter presses the default button, or the push button that has the focus; Esc is IDCANCEL.
    struct Case {
        int focus;
        UINT key;
        const char* pressed;
    } cases[] = {{101, VK_RETURN, "cmd 1 BN_CLICKED"},
                 {120, VK_RETURN, "cmd 1 BN_CLICKED"},
                 {IDCANCEL, VK_RETURN, "cmd 2 BN_CLICKED"},
                 {101, VK_ESCAPE, "cmd 2 BN_CLICKED"}};
    for (auto& c : cases) {
        SetFocus(GetDlgItem(d, c.focus));
        g_log.clear();
        drv::key(c.key);
        EXPECT_EQ(g_log, (Log{c.pressed})) << c.focus;
    }
    EXPECT_EQ(SendMessage(d, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
    SendMessage(d, DM_SETDEFID, IDCANCEL, 0);
    EXPECT_EQ(GetWindowLong(GetDlgItem(d, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
    EXPECT_EQ(GetWindowLong(GetDlgItem(d, IDCANCEL), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    SetFocus(GetDlgItem(d, 101));
    g_log.clear();
    drv::key(VK_RETURN);
    EXPECT_EQ(g_log, (Log{"cmd 2 BN_CLICKED"}));

    // The driver's list and text calls take only controls.
    EXPECT_FALSE(drv::choose(d, 0));
    EXPECT_EQ(zrm::control_display_text(d), "Every control");

    // A message outside the dialog is not its business.
    MSG m{nullptr, WM_KEYDOWN, VK_TAB, 0, 0, {}};
    EXPECT_FALSE(IsDialogMessage(d, &m));
}

// Tab enters a radio group at its checked button, however it was checked.
TEST_F(Dialogs, TabEntersARadioGroupAtItsCheckedButton) {
    HWND d = open_every_control();
    auto tab_from = [&](int from, bool back) {
        SetFocus(GetDlgItem(d, from));
        drv::key(VK_TAB, back);
        return focused_id(d);
    };
    EXPECT_EQ(tab_from(121, false), 123);  // nothing checked: the group's tab stop

    CheckRadioButton(d, 123, 125, 125);  // by the program
    EXPECT_EQ(tab_from(121, false), 125);
    EXPECT_EQ(tab_from(126, true), 125);

    drv::click(d, 124);  // by the user
    EXPECT_EQ(tab_from(121, false), 124);
    EXPECT_EQ(tab_from(126, true), 124);

    SetFocus(GetDlgItem(d, 124));
    drv::key(VK_UP);  // by the arrows
    EXPECT_EQ(tab_from(121, false), 123);
    EXPECT_EQ(tab_from(126, true), 123);
}

TEST_F(Dialogs, TabWalksIntoAChildDialog) {
    DLGTEMPLATE outer(6, "Outer", WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 100,
                      {{3, "EDIT", "", WS_TABSTOP, 0, 5, 5, 50, 12}, {IDOK, "BUTTON", "OK", WS_TABSTOP, 0, 5, 80, 40, 14}});
    DLGTEMPLATE inner(7, "", DS_CONTROL | WS_CHILD | WS_VISIBLE, 0, 0, 20, 200, 50,
                      {{50, "EDIT", "", WS_TABSTOP, 0, 5, 5, 50, 12},
                       {51, "BUTTON", "x", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 5, 20, 50, 10},
                       {52, "BUTTON", "y", BS_AUTORADIOBUTTON, 0, 5, 30, 50, 10}});
    HWND o = CreateDialogIndirectParam(nullptr, &outer, nullptr, logging_dialog, 0);
    ASSERT_NE(o, nullptr);
    made_.push_back(o);
    HWND i = CreateDialogIndirectParam(nullptr, &inner, o, logging_dialog, 0);
    ASSERT_NE(i, nullptr);
    SetFocus(GetDlgItem(o, 3));
    std::vector<int> order;  // the child dialog comes after the controls made before it
    for (int k = 0; k < 4; ++k) {
        drv::key(VK_TAB);
        order.push_back(GetDlgCtrlID(GetFocus()));
    }
    EXPECT_EQ(order, (std::vector<int>{IDOK, 50, 51, 3}));
    SetFocus(GetDlgItem(i, 51));
    drv::key(VK_DOWN);  // the group of the child dialog
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 52);
    EXPECT_EQ(IsDlgButtonChecked(i, 52), BST_CHECKED);
}

TEST_F(Dialogs, ColoursAreAskedOfTheParent) {
    HWND d = open_every_control();
    SendDlgItemMessage(d, 102, EM_SETREADONLY, TRUE, 0);
    drv::paint(d);
    struct Case {
        int id;
        UINT msg;
    } cases[] = {{110, WM_CTLCOLORSTATIC}, {101, WM_CTLCOLOREDIT},   {102, WM_CTLCOLORSTATIC},
                 {120, WM_CTLCOLORSTATIC}, {IDOK, WM_CTLCOLORBTN},   {130, WM_CTLCOLORLISTBOX},
                 {150, WM_CTLCOLORSCROLLBAR}, {112, WM_CTLCOLORSTATIC}};
    for (auto& c : cases) EXPECT_EQ(zrm::control_colours(GetDlgItem(d, c.id)).message, c.msg) << c.id;
    auto label = zrm::control_colours(GetDlgItem(d, 110));
    EXPECT_EQ(label.brush, g_red);
    EXPECT_EQ(label.text, RGB(255, 0, 0));
    EXPECT_EQ(zrm::control_colours(GetDlgItem(d, 101)).brush, GetSysColorBrush(COLOR_WINDOW));  // the dialog's default
    EXPECT_EQ(zrm::control_colours(GetDlgItem(d, IDOK)).brush, GetSysColorBrush(COLOR_BTNFACE));
    auto own = zrm::control_colours(d);  // the dialog asks itself for its background
    EXPECT_EQ(own.message, static_cast<UINT>(WM_CTLCOLORDLG));
    EXPECT_EQ(own.brush, GetSysColorBrush(COLOR_BTNFACE));
}

TEST_F(Dialogs, DialogItemsUnitsAndResults) {
    HWND d = open_every_control();
    RECT r{10, 20, 50, 34};
    ASSERT_TRUE(MapDialogRect(d, &r));
    EXPECT_EQ(r.left, 15);
    EXPECT_EQ(r.top, 32);
    EXPECT_EQ(r.right, 75);
    EXPECT_EQ(r.bottom, 55);
    RECT c{};
    GetClientRect(GetDlgItem(d, 103), &c);  // the edit at 110,20 40x14 dialog units, no border
    EXPECT_EQ(c.right, 60);
    EXPECT_EQ(c.bottom, 22);
    EXPECT_FALSE(MapDialogRect(GetDlgItem(d, 101), &r));
    // One conversion: the dialog's font (MS Sans Serif, 8 points) gives the
    // dialog units of MapDialogRect, of the dialog's own size and of
    // GetDialogBaseUnits for a dialog of the default font.
    EXPECT_EQ(GetDialogBaseUnits(), MAKELONG(6, 13));
    RECT whole{0, 0, 300, 240}, client{};
    MapDialogRect(d, &whole);
    GetClientRect(d, &client);
    EXPECT_EQ(client.right, whole.right);
    EXPECT_EQ(client.bottom, whole.bottom);
    // A larger font, larger units, measured from it: its average character and height.
    zrm::DialogTemplate big(1, "Big", DS_SETFONT | WS_POPUP, 0, 0, 0, 100, 40, {});
    big.point_size = 12;
    HWND b = CreateDialogIndirectParam(nullptr, &big, nullptr, logging_dialog, 0);
    ASSERT_TRUE(b);
    made_.push_back(b);
    HDC dc = GetDC(nullptr);
    HFONT f = CreateFont(-MulDiv(12, 96, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    HGDIOBJ old = SelectObject(dc, f);
    SIZE letters{};
    GetTextExtentPoint32(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    DeleteObject(f);
    ReleaseDC(nullptr, dc);
    RECT four{0, 0, 4, 8};
    MapDialogRect(b, &four);
    EXPECT_EQ(four.right, (letters.cx / 26 + 1) / 2);
    EXPECT_EQ(four.bottom, tm.tmHeight);
    EXPECT_GT(four.right, 6);
    EXPECT_EQ(GetDlgItem(d, 999), nullptr);
    EXPECT_EQ(GetDlgCtrlID(GetDlgItem(d, 130)), 130);
    EXPECT_EQ(zrm::icon_resource_id(reinterpret_cast<HICON>(SendDlgItemMessage(d, 111, STM_GETICON, 0, 0))), 105);
    EXPECT_EQ(SendMessage(d, WM_USER + 50, 0, 0), 4242);  // DWL_MSGRESULT

    struct IntCase {
        const char* text;
        BOOL is_signed;
        BOOL ok;
        UINT value;
    } ints[] = {
        {"42", FALSE, TRUE, 42},       {" -7 ", TRUE, TRUE, static_cast<UINT>(-7)}, {"-7", FALSE, FALSE, 0},
        {"12a", FALSE, FALSE, 0},      {"", FALSE, FALSE, 0},                      {"4294967295", FALSE, TRUE, 4294967295u},
        {"4294967296", FALSE, FALSE, 0}, {"2147483648", TRUE, FALSE, 0},          {"-2147483648", TRUE, TRUE, 0x80000000u},
    };
    for (auto& t : ints) {
        SetDlgItemText(d, 101, t.text);
        BOOL ok = 7;
        EXPECT_EQ(GetDlgItemInt(d, 101, &ok, t.is_signed), t.value) << t.text;
        EXPECT_EQ(ok, t.ok) << t.text;
    }
    SetDlgItemInt(d, 101, static_cast<UINT>(-5), TRUE);
    EXPECT_EQ(text(GetDlgItem(d, 101)), "-5");
    SetDlgItemInt(d, 101, static_cast<UINT>(-5), FALSE);
    EXPECT_EQ(text(GetDlgItem(d, 101)), "4294967291");
}

// A wheel turned by less than a notch waits for the rest of the notch; a whole
// notch scrolls the owner three lines (up: away from the user).
TEST_F(Dialogs, TheWheelOnAScrollBarCountsWholeNotches) {
    HWND d = open_every_control();
    HWND bar = GetDlgItem(d, 150);
    g_log.clear();
    SendMessage(bar, WM_MOUSEWHEEL, MAKEWPARAM(0, 60), 0);
    EXPECT_EQ(g_log, Log{});
    SendMessage(bar, WM_MOUSEWHEEL, MAKEWPARAM(0, 60), 0);
    EXPECT_EQ(g_log, (Log{"vscroll 0 0 ctl", "vscroll 0 0 ctl", "vscroll 0 0 ctl", "vscroll 8 0 ctl"}));
}

// A multi-column list box: its items fill its columns top to bottom, then left to
// right; the mouse, Right and the horizontal scroll bar go by columns.
TEST_F(Dialogs, MultiColumnListBoxLaysItsItemsOutInColumns) {
    HWND d = open_every_control();
    HWND list = CreateWindowEx(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_MULTICOLUMN | LBS_NOTIFY, 0, 0, 200, 4 * 13, d,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(190)), nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    SendMessage(list, LB_SETITEMHEIGHT, 0, 13);
    SendMessage(list, LB_SETCOLUMNWIDTH, 50, 0);
    for (int i = 0; i < 30; ++i) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("P" + std::to_string(i)).c_str()));
    RECT r{};
    GetClientRect(list, &r);
    const int rows = static_cast<int>(r.bottom / 13);
    ASSERT_GT(rows, 1);
    SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(rows + 1), reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 13);
    EXPECT_EQ(LOWORD(SendMessage(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(120, 2))), 2 * rows);
    drv::choose(list, rows + 1);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), rows + 1);
    drv::focus(list);
    drv::key(VK_RIGHT);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2 * rows + 1);
    SendMessage(list, WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0);
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), rows);
    SendMessage(list, LB_SETTOPINDEX, static_cast<WPARAM>(3 * rows + 1), 0);
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 3 * rows) << "a column's first item";
}

TEST_F(Dialogs, ScrollBarsAndProgress) {
    HWND d = open_every_control();
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 95, 0};
    EXPECT_EQ(SetScrollInfo(d, SB_VERT, &si, TRUE), 91);  // the page must fit below the maximum
    EXPECT_EQ(SetScrollPos(d, SB_VERT, -5, TRUE), 91);
    EXPECT_EQ(GetScrollPos(d, SB_VERT), 0);
    SetScrollRange(d, SB_HORZ, 10, 20, FALSE);
    int lo, hi;
    ASSERT_TRUE(GetScrollRange(d, SB_HORZ, &lo, &hi));
    EXPECT_EQ(lo, 10);
    EXPECT_EQ(hi, 20);
    EXPECT_EQ(GetScrollPos(d, SB_HORZ), 10);

    HWND bar = GetDlgItem(d, 150);
    SetScrollRange(bar, SB_CTL, 0, 50, TRUE);
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 70, TRUE), 0);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 50);
    g_log.clear();
    drv::scroll(bar, SB_CTL, SB_THUMBTRACK, 30);
    drv::scroll(bar, SB_CTL, SB_LINEDOWN);
    EXPECT_EQ(g_log, (Log{"vscroll 5 30 ctl", "vscroll 4 30 ctl", "vscroll 8 0 ctl", "vscroll 1 0 ctl", "vscroll 8 0 ctl"}));

    HWND p = GetDlgItem(d, 151);
    SendMessage(p, PBM_SETRANGE32, 0, 50);
    EXPECT_EQ(SendMessage(p, PBM_SETSTEP, 20, 0), 10);
    std::vector<LRESULT> steps;
    for (int i = 0; i < 3; ++i) {
        SendMessage(p, PBM_STEPIT, 0, 0);
        steps.push_back(SendMessage(p, PBM_GETPOS, 0, 0));
    }
    EXPECT_EQ(steps, (std::vector<LRESULT>{20, 40, 10}));  // past the end it starts over
    EXPECT_EQ(SendMessage(p, PBM_SETPOS, 99, 0), 10);
    EXPECT_EQ(SendMessage(p, PBM_GETPOS, 0, 0), 50);
    EXPECT_EQ(SendMessage(p, PBM_DELTAPOS, static_cast<WPARAM>(-80), 0), 50);
    EXPECT_EQ(SendMessage(p, PBM_GETPOS, 0, 0), 0);
    PBRANGE range;
    EXPECT_EQ(SendMessage(p, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range)), 50);
    EXPECT_EQ(range.iLow, 0);
}

UINT choose_item(HMENU, HWND, UINT, void* ctx) { return *static_cast<UINT*>(ctx); }

TEST_F(ModalDialogs, WindowMenusPopupsAndAccelerators) {
    HWND w = run_.main;
    HMENU bar = GetMenu(w);
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(drv::menu_command(w, 11));  // grayed
    EXPECT_FALSE(drv::menu_command(w, 99));
    g_log.clear();
    EXPECT_TRUE(drv::menu_command(w, 40));
    EXPECT_EQ(g_log, (Log{"command 40"}));

    // The system menu, edited as the programs do.
    HMENU sys = GetSystemMenu(w, FALSE);
    EXPECT_EQ(GetMenuItemCount(sys), 7);
    EXPECT_EQ(GetSystemMenu(w, FALSE), sys);
    EnableMenuItem(sys, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    EXPECT_FALSE(drv::system_command(w, SC_CLOSE));
    AppendMenu(sys, MF_STRING, 64, "&About");
    g_log.clear();
    EXPECT_TRUE(drv::system_command(w, 64));
    EXPECT_EQ(g_log, (Log{"initmenupopup 0", "syscommand 64"}));
    EXPECT_EQ(GetSystemMenu(w, TRUE), nullptr);
    EXPECT_EQ(GetMenuItemCount(GetSystemMenu(w, FALSE)), 7);

    // A top-level window created with a menu has it as its bar.
    HMENU given = CreateMenu();
    HWND top = CreateWindow("ZrmDialogTestMain", "Given", WS_OVERLAPPEDWINDOW, 0, 0, 100, 80, nullptr, given, nullptr,
                            nullptr);
    EXPECT_EQ(GetMenu(top), given);
    DestroyWindow(top);

    // Pop-up menus choose through the policy; a grayed item cannot be chosen.
    HMENU pop = GetSubMenu(bar, 0);
    UINT pick = 10;
    auto old = zrm::set_popup_menu_handler({choose_item, &pick});
    g_log.clear();
    EXPECT_EQ(TrackPopupMenu(pop, TPM_RETURNCMD, 0, 0, 0, w, nullptr), 10);
    EXPECT_EQ(g_log, (Log{"initmenupopup 0"}));
    pick = 11;
    EXPECT_EQ(TrackPopupMenu(pop, TPM_RETURNCMD | TPM_NONOTIFY, 0, 0, 0, w, nullptr), 0);
    pick = 40;  // not in this pop-up
    EXPECT_EQ(TrackPopupMenu(pop, TPM_RETURNCMD, 0, 0, 0, w, nullptr), 0);
    zrm::set_popup_menu_handler(old);

    // Accelerators send WM_COMMAND with 1 in the high word, unless the menu item is grayed.
    HACCEL acc = LoadAccelerators(nullptr, MAKEINTRESOURCE(130));
    MSG m{w, WM_KEYDOWN, 'S', 0, 0, {}};
    EXPECT_EQ(TranslateAccelerator(w, acc, &m), 0);  // Ctrl is up
    drv::hold_key(VK_CONTROL, true);
    g_log.clear();
    EXPECT_EQ(TranslateAccelerator(w, acc, &m), 1);
    EXPECT_EQ(g_log, (Log{"command " + std::to_string(MAKEWPARAM(40, 1))}));
    EnableMenuItem(bar, 40, MF_GRAYED);
    g_log.clear();
    EXPECT_EQ(TranslateAccelerator(w, acc, &m), 1);
    EXPECT_TRUE(g_log.empty());
    drv::hold_key(VK_CONTROL, false);
    EXPECT_EQ(GetKeyState(VK_CONTROL) & 0x8000, 0);
}

// ---- Alt keys: dialog mnemonics first, then the window's menu ----

// Records the menus DefWindowProc asks the screen to open.
struct KeyMenus : zrm::Presentation {
    std::vector<std::pair<HWND, int>> asked;
    void menu_key(HWND top, int ch) override { asked.emplace_back(top, ch); }
};

INT_PTR CALLBACK sysmenu_logging_dialog(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SYSCOMMAND) g_log.push_back("syscommand " + std::to_string(wp) + " " + std::to_string(lp));
    return logging_dialog(h, msg, wp, lp);
}

TEST_F(Dialogs, AltKeysPressLabelledControlsElseOpenTheMenu) {
    DLGTEMPLATE t(8, "Mnemonics", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, 0, 0, 200, 100,
                  {{110, "STATIC", "&Name", SS_LEFT, 0, 5, 5, 40, 8},
                   {101, "EDIT", "", WS_TABSTOP | WS_BORDER, 0, 50, 5, 80, 12},
                   {120, "BUTTON", "&Check", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 5, 20, 60, 10},
                   {121, "BUTTON", "&Apply", BS_PUSHBUTTON | WS_TABSTOP, 0, 5, 35, 40, 14},
                   {122, "BUTTON", "Save && &Go", BS_PUSHBUTTON | WS_TABSTOP, 0, 50, 35, 40, 14},
                   {123, "BUTTON", "&Off", BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, 0, 95, 35, 40, 14},
                   {112, "STATIC", "&Plain", SS_LEFT | SS_NOPREFIX, 0, 5, 60, 40, 8},
                   {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 140, 80, 40, 14}});
    HWND d = CreateDialogIndirectParam(nullptr, &t, nullptr, sysmenu_logging_dialog, 0);
    ASSERT_NE(d, nullptr);
    made_.push_back(d);
    drv::pump();
    KeyMenus screen;
    zrm::Presentation* was = zrm::set_presentation(&screen);
    auto alt = [&](char ch, UINT msg = WM_SYSCHAR) {
        g_log.clear();
        HWND to = GetFocus() ? GetFocus() : d;
        MSG m{to, msg, static_cast<WPARAM>(static_cast<unsigned char>(ch)), 0x20000001, 0, {}};
        EXPECT_TRUE(IsDialogMessage(d, &m));
        drv::pump();
    };

    SetFocus(GetDlgItem(d, IDOK));
    alt('a');  // a push button: pressed where the focus is
    EXPECT_EQ(g_log, (Log{"cmd 121 BN_CLICKED"}));
    EXPECT_EQ(focused_id(d), IDOK);
    alt('G');  // case does not matter; "&&" is an ampersand
    EXPECT_EQ(g_log, (Log{"cmd 122 BN_CLICKED"}));
    alt('c');  // a check box: clicked, and it has the focus
    EXPECT_EQ(g_log, (Log{"cmd 120 BN_CLICKED"}));
    EXPECT_EQ(IsDlgButtonChecked(d, 120), BST_CHECKED);
    EXPECT_EQ(focused_id(d), 120);
    alt('n');  // a label: the focus goes to the field after it
    EXPECT_EQ(focused_id(d), 101);
    EXPECT_TRUE(screen.asked.empty());

    // A disabled control, a label without prefixes, a key nobody has: the window's menu is asked for.
    for (char ch : {'o', 'p', 'z', ' '}) {
        alt(ch);
        EXPECT_EQ(g_log, (Log{"syscommand " + std::to_string(SC_KEYMENU) + " " + std::to_string(ch)})) << ch;
    }
    EXPECT_EQ(screen.asked,
              (std::vector<std::pair<HWND, int>>{{d, 'o'}, {d, 'p'}, {d, 'z'}, {d, ' '}}));

    // Without Alt the mnemonic counts only where the focus takes no characters.
    SetDlgItemText(d, 101, "");
    SetFocus(GetDlgItem(d, 101));
    alt('a', WM_CHAR);
    EXPECT_EQ(text(GetDlgItem(d, 101)), "a");
    SetFocus(GetDlgItem(d, IDOK));
    alt('a', WM_CHAR);
    EXPECT_EQ(g_log, (Log{"cmd 121 BN_CLICKED"}));

    // Alt+F4 closes the top-level window, from wherever the focus is; Alt+Tab is the desktop's.
    SetFocus(GetDlgItem(d, 101));
    alt('\t');
    EXPECT_TRUE(g_log.empty());
    g_log.clear();
    MSG f4{GetDlgItem(d, 101), WM_SYSKEYDOWN, VK_F4, 0x20000001, 0, {}};
    IsDialogMessage(d, &f4);
    drv::pump();
    EXPECT_EQ(g_log, (Log{"syscommand " + std::to_string(SC_CLOSE) + " 0", "cmd 2 BN_CLICKED"}));
    EXPECT_EQ(screen.asked.size(), 4u);
    zrm::set_presentation(was);
}

TEST_F(Dialogs, MenuItemInfoOfTextBitmapAndOwnerDrawnItems) {
    HMENU m = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    HBITMAP bmp = CreateBitmap(8, 8, 1, 32, nullptr);
    ASSERT_TRUE(AppendMenu(m, MF_STRING | MF_CHECKED, 31, "&Trend"));
    ASSERT_TRUE(AppendMenu(m, MF_BITMAP | MF_GRAYED, 32, reinterpret_cast<LPCSTR>(bmp)));
    ASSERT_TRUE(AppendMenu(m, MF_OWNERDRAW, 33, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(0xC0FFEE))));
    ASSERT_TRUE(AppendMenu(m, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "&More"));
    ASSERT_TRUE(AppendMenu(m, MF_SEPARATOR, 0, nullptr));

    auto info = [&](UINT item, BOOL by_pos, UINT mask, char* buf = nullptr, UINT cch = 0) {
        MENUITEMINFO mi{};
        mi.cbSize = sizeof mi;
        mi.fMask = mask;
        mi.dwTypeData = buf;
        mi.cch = cch;
        EXPECT_TRUE(GetMenuItemInfo(m, item, by_pos, &mi)) << item;
        return mi;
    };
    constexpr UINT kAll = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA | MIIM_BITMAP;
    MENUITEMINFO t = info(31, FALSE, kAll);
    EXPECT_EQ(t.fType, MFT_STRING);
    EXPECT_EQ(t.fState, MFS_CHECKED);
    EXPECT_EQ(t.wID, 31u);
    char buf[4];
    t = info(0, TRUE, MIIM_STRING, buf, sizeof buf);
    EXPECT_EQ(std::string(buf), "&Tr");  // cut to the buffer
    EXPECT_EQ(t.cch, 3u);
    EXPECT_EQ(info(0, TRUE, MIIM_STRING).cch, 6u);  // no buffer: the length

    MENUITEMINFO b = info(32, FALSE, kAll | MIIM_TYPE);
    EXPECT_EQ(b.fType, MFT_BITMAP);
    EXPECT_EQ(b.fState, MFS_GRAYED & MF_GRAYED);
    EXPECT_EQ(b.hbmpItem, bmp);
    EXPECT_EQ(b.dwTypeData, reinterpret_cast<LPSTR>(bmp));
    EXPECT_EQ(b.dwItemData, 0u);

    MENUITEMINFO o = info(2, TRUE, kAll);
    EXPECT_EQ(o.fType, MFT_OWNERDRAW);
    EXPECT_EQ(o.dwItemData, 0xC0FFEEu);
    EXPECT_EQ(o.hbmpItem, nullptr);
    EXPECT_EQ(info(3, TRUE, kAll).hSubMenu, sub);
    EXPECT_EQ(info(4, TRUE, kAll).fType, MFT_SEPARATOR);
    EXPECT_EQ(GetMenuState(m, 33, MF_BYCOMMAND) & MF_OWNERDRAW, MF_OWNERDRAW);

    MENUITEMINFO bad{};
    bad.cbSize = 8;
    bad.fMask = MIIM_ID;
    EXPECT_FALSE(GetMenuItemInfo(m, 31, FALSE, &bad));
    bad.cbSize = sizeof bad;
    EXPECT_FALSE(GetMenuItemInfo(m, 99, FALSE, &bad));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MENU_ITEM_NOT_FOUND));
    EXPECT_FALSE(GetMenuItemInfo(nullptr, 31, FALSE, &bad));
    DestroyMenu(m);
    DeleteObject(bmp);
}

// A dialog procedure as many are written: the custom draw's stages answered
// through the message result, every other notification answered TRUE
// ("handled") without setting one.
INT_PTR CALLBACK custom_draw_dialog(HWND h, UINT msg, WPARAM, LPARAM lp) {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg == WM_COPYDATA) {
        SetWindowLongPtr(h, DWLP_MSGRESULT, TRUE);
        return TRUE;
    }
    if (msg != WM_NOTIFY) return FALSE;
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    if (hdr->code == NM_CUSTOMDRAW) {
        auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(lp);
        SetWindowLongPtr(h, DWLP_MSGRESULT, cd->nmcd.dwDrawStage == CDDS_PREPAINT ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT);
        return TRUE;
    }
    if (hdr->code == LVN_ITEMCHANGING) g_log.push_back("changing " + std::to_string(reinterpret_cast<NMLISTVIEW*>(lp)->iItem));
    return TRUE;
}

// The dialog's message result starts at 0 for each message, so a value left
// by an earlier message (the custom draw's 32, a WM_COPYDATA's TRUE) never
// answers a notification the procedure handled without setting one: here the
// list's LVN_ITEMCHANGING, which a non-zero answer refuses.
TEST_F(Dialogs, TheMessageResultStartsAtZeroForEachMessage) {
    HWND d = CreateDialogParam(nullptr, MAKEINTRESOURCE(220), nullptr, custom_draw_dialog, 0);
    ASSERT_TRUE(d);
    made_.push_back(d);
    HWND lv = GetDlgItem(d, 221);
    LVCOLUMN c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH;
    c.pszText = const_cast<char*>("Name");
    c.cx = 120;
    ListView_InsertColumn(lv, 0, &c);
    drv::paint(lv);  // empty: only the prepaint stage, answered 32
    for (int i = 0; i < 3; ++i) {
        std::string t = "row " + std::to_string(i);
        LVITEM it{};
        it.mask = LVIF_TEXT;
        it.iItem = i;
        it.pszText = t.data();
        ListView_InsertItem(lv, &it);
    }
    g_log.clear();
    ASSERT_TRUE(drv::click_item(lv, 1));
    EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_SELECTED), 1) << "the selection was refused";
    EXPECT_EQ(g_log, (Log{"changing 1"}));

    COPYDATASTRUCT cds{1, 0, nullptr};
    EXPECT_EQ(SendMessage(d, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), TRUE);
    ASSERT_TRUE(drv::click_item(lv, 2));
    EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_SELECTED), 2) << "the selection was refused";
    EXPECT_EQ(ListView_GetSelectedCount(lv), 1u);
}

// A child dialog with a caption and a frame drawn into its window's picture:
// its frame and caption bar where the window model puts them, its client
// area (and so its controls) inside them, where a screen's own controls sit.
TEST_F(Dialogs, AFramedChildDialogIsPaintedWhereItLies) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "FramedHolder";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RegisterClass(&wc);
    HWND holder = CreateWindowEx(0, "FramedHolder", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    made_.push_back(holder);
    HWND d = CreateDialogParam(nullptr, MAKEINTRESOURCE(230), holder, logging_dialog, 0);
    ASSERT_TRUE(d);
    SetWindowPos(d, nullptr, 20, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(d, SW_SHOW);
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(zrm::gdi::render_window_pixels(holder, w, h, px));
    auto at = [&](POINT p) { return px[static_cast<size_t>(p.y) * w + p.x] & 0xFFFFFFu; };
    auto rgb = [](COLORREF c) { return static_cast<uint32_t>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c)); };
    RECT wr{}, button{};
    GetWindowRect(d, &wr);
    GetWindowRect(GetDlgItem(d, IDCANCEL), &button);
    POINT client{0, 0};
    ClientToScreen(d, &client);
    // The caption bar between the frame and the client area.
    EXPECT_EQ(at(POINT{wr.left + 40, (wr.top + client.y) / 2 + 2}), rgb(GetSysColor(COLOR_ACTIVECAPTION)));
    // The dialog's face to the bottom of its client area, beside and below its Close button.
    EXPECT_EQ(at(POINT{client.x + 2, wr.bottom - 5}), rgb(GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(at(POINT{(button.left + button.right) / 2, button.bottom + 1}), rgb(GetSysColor(COLOR_BTNFACE)));
    // The button's own picture at its place: its face inside its edges, not the dialog's caption.
    EXPECT_NE(at(POINT{button.left + 2, button.top + 2}), rgb(GetSysColor(COLOR_ACTIVECAPTION)));
    EXPECT_NE(at(POINT{(button.left + button.right) / 2, button.bottom - 1}), rgb(GetSysColor(COLOR_BTNFACE)))
        << "the button's lower edge is not where the button lies";
}

}  // namespace

// A dialog procedure that answers TRUE to its window's last message (as one
// that frees itself on WM_NCDESTROY does) still lets the dialog end: once the
// window is destroyed the dialog is gone, and a window made after it under
// the same handle is not taken for it.
INT_PTR CALLBACK ends_itself_dialog(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG || msg == WM_DESTROY || msg == WM_NCDESTROY;
}

TEST_F(Dialogs, ADialogWhoseProcedureAnswersItsLastMessageStillEnds) {
    HWND d = CreateDialogParam(nullptr, MAKEINTRESOURCE(220), nullptr, ends_itself_dialog, 0);
    ASSERT_TRUE(d);
    ASSERT_EQ(drv::find_dialog(220), d);
    ASSERT_TRUE(DestroyWindow(d));
    EXPECT_FALSE(IsWindow(d));
    EXPECT_EQ(drv::find_dialog(220), nullptr) << "the destroyed dialog is still listed as open";
}
