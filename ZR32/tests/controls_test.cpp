// The exported controls through the headless driver: the validating edit,
// the multi-selection tree, the full-row list, the symbol combo box, and the
// window functions of the library's dialogs.
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ComboBoxSymbolText.h"
#include "DialogWindows.h"
#include "EditCtrlEx.h"
#include "ListCtrlEx.h"
#include "TreeCtrlEx.h"
#include "windows.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/gdi.h"
#include "zrtest/session_fixture.h"

namespace drv = zrm::driver;

namespace {

constexpr int kHostDialog = 700, kField = 101, kOther = 102;

// The registration happens while the program's statics are built, so the dialog template and the
// icons are known before a test creates its first dialog.
const zrm::ResourceRegistration kResources(nullptr, [] {
    zrm::Resources r;
    r.dialogs.push_back({kHostDialog, "Filter", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 240, 160,
                         {
                             {kField, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 10, 10, 100, 12},
                             {kOther, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 10, 30, 100, 12},
                             {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 120, 10, 50, 14},
                             {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 120, 30, 50, 14},
                         }});
    r.icons = {301, 302, 303, 311, 312};
    return r;
}());

// The result of mkdir is ignored, so a folder left by an earlier run is no error. The parent
// folder must exist, since mkdir makes one level.
std::string PictureDir() {
    const std::string dir = std::string(ZRM_TEST_TESTS_DIR) + "/pictures";
    ::mkdir(dir.c_str(), 0755);
    return dir;
}

// A dialog that records what reaches it: EN_KILLFOCUS of the field, and
// every notification of its children.
class HostDialog : public CDialog {
public:
    HostDialog() : CDialog(kHostDialog) {}
    int killFocusSeen = 0;
    bool closed = false;
    // The codes stay in order of arrival until a test clears them; tests count them to see what a
    // control sent to its parent.
    std::vector<UINT> notified;

protected:
    // Reached only when the field's own handler leaves the notification to the parent.
    void OnFieldKillFocus() { ++killFocusSeen; }
    // The code is noted first and the notification then goes on to the base class, so recording
    // does not change how it is handled.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        notified.push_back(reinterpret_cast<NMHDR*>(lParam)->code);
        return CDialog::OnNotify(wParam, lParam, result);
    }
    // The base class is not called, so the dialog stays alive and the flag tells whether OK or
    // Cancel got through. A field that stops Enter leaves it false.
    void OnOK() override { closed = true; }
    void OnCancel() override { closed = true; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(HostDialog, CDialog)
    ON_EN_KILLFOCUS(kField, OnFieldKillFocus)
END_MESSAGE_MAP()

struct Box {
    std::string text, caption;
    UINT type;
};

// ---- the validating edit ----

class EditControl : public zrtest::SessionTest {
protected:
    // The handler goes in before the dialog is created, so a message box is answered with OK at
    // once and does not wait for a user. Boxes whose caption names the programmer are answered but
    // not stored, which keeps the size of boxes equal to the number of messages meant for the
    // user.
    void SetUp() override {
        SessionTest::SetUp();
        handler = std::make_unique<zrm::ScopedMessageBoxHandler>([this](const zrm::MessageBoxRequest& r) {
            if (r.caption.find("programmer") == std::string::npos) boxes.push_back({r.text, r.caption, r.type});
            return IDOK;
        });
        ASSERT_TRUE(dialog.Create(kHostDialog));
        // The field must exist before it can be subclassed, so this follows Create.
        ASSERT_TRUE(edit.SubclassDlgItem(kField, &dialog));
        dialog.ShowWindow(SW_SHOW);
        zrm::reset_message_beeps();
    }
    // The dialog goes first, while the handler can still answer a box that closing it might raise.
    void TearDown() override {
        dialog.DestroyWindow();
        handler.reset();
        SessionTest::TearDown();
    }
    std::string Text() const {
        CString s;
        edit.GetWindowText(s);
        return s.str();
    }
    // The focus and the text are set before the beeps are cleared, so a test counts only the beeps
    // caused by its own keys.
    void Start(const char* text, int selStart, int selEnd) {
        drv::focus(edit);
        edit.SetWindowText(text);
        edit.SetSel(selStart, selEnd);
        zrm::reset_message_beeps();
    }
    HostDialog dialog;
    CEditCtrlEx edit;
    std::vector<Box> boxes;
    std::unique_ptr<zrm::ScopedMessageBoxHandler> handler;
};

enum Range { None, Int, Float };

TEST_F(EditControl, KeystrokesAreTakenOrRefusedByTheShapeOfANumber) {
    struct Case {
        Range range;
        bool wildcards;
        const char* before;
        int selStart, selEnd;
        char typed;
        const char* after;
        bool beep;
    };
    // The columns are range type, wildcards, text before, selection, key, text after and beep. In
    // the row "123" with 1 to 2 selected, the refused 'x' still removes the "2", which leaves "13"
    // and one beep.
    const Case cases[] = {
        {Int, true, "", 0, 0, '*', "*", false},     // a wildcard into an empty field
        {Int, false, "", 0, 0, '*', "", true},      // not allowed without wildcards
        {Int, false, "", 0, 0, '-', "-", false},    // a sign before the first character
        {Int, false, "5", 1, 1, '-', "5", true},    // but nowhere else
        {Int, false, "12", 2, 2, '3', "123", false},
        {Int, false, "12", 2, 2, 'a', "12", true},
        {Int, false, "12", 2, 2, '.', "12", true},  // no point in an integer
        {Float, false, "1", 1, 1, '.', "1.", false},
        {Float, false, "1.5", 3, 3, '.', "1.5", true},  // a second point
        {Float, false, "-", 1, 1, '5', "-5", false},
        {Int, false, "123", 0, 3, '7', "7", false},  // typed over the selection
        {Int, false, "123", 1, 2, 'x', "13", true},  // the selection goes even so
        {Int, false, "12", 2, 2, '\b', "1", false},  // Backspace always
    };
    for (const Case& c : cases) {
        // The type of the bounds picks the overload, and with it whether a point is accepted. Both
        // ranges reach below zero, so a leading minus sign makes sense in them.
        if (c.range == Int) ASSERT_TRUE(edit.SetNumRange(-1000, 1000, false, c.wildcards));
        else ASSERT_TRUE(edit.SetNumRange(-10.0f, 10.0f, false, c.wildcards));
        Start(c.before, c.selStart, c.selEnd);
        // The character goes straight to the field as WM_CHAR. The cast through unsigned char
        // keeps a character above 127 from being extended to a negative value.
        SendMessage(edit, WM_CHAR, static_cast<unsigned char>(c.typed), 1);
        EXPECT_EQ(Text(), c.after) << c.before << " + '" << c.typed << "'";
        EXPECT_EQ(zrm::message_beeps().count, c.beep ? 1u : 0u) << c.before << " + '" << c.typed << "'";
    }
}

TEST_F(EditControl, TheCharacterFilterOfAMask) {
    // The alarm list's filter mask: its signs, the code page's letters, digits and letters.
    ASSERT_TRUE(edit.SpecifyValidChars("a--z0--9-lang-!#$%(),-.:;<>[]_*?"));
    EXPECT_TRUE(edit.CharacterFilterOn());
    EXPECT_NE(edit.AllowedChars().find('\xE6'), std::string::npos);
    drv::type(edit, "Rack 7#");
    EXPECT_EQ(Text(), "Rack7#") << "the blank is not allowed";
    EXPECT_EQ(zrm::message_beeps().count, 1u);
    // Here '@' is refused and \xE5 taken, so the filter judges each character by itself and one
    // refusal does not end the input.
    drv::type(edit, "@\xE5");
    EXPECT_EQ(Text(), "Rack7#\xE5");
    // A mask "0--9" keeps its own "-"; a mask with a blank, or none, filters nothing.
    ASSERT_TRUE(edit.SpecifyValidChars("0--9"));
    // The allowed characters are the mask as written, "0--9", followed by the ten digits it
    // expands to.
    EXPECT_EQ(edit.AllowedChars(), "0--90123456789");
    ASSERT_TRUE(edit.SpecifyValidChars("0--9 "));
    EXPECT_FALSE(edit.CharacterFilterOn());
    ASSERT_TRUE(edit.SpecifyValidChars(""));
    EXPECT_FALSE(edit.CharacterFilterOn());
}

TEST_F(EditControl, EnterOnATextOutOfRangeTellsTheUserAndKeepsTheDialog) {
    ASSERT_TRUE(edit.SetNumRange(0, 255, false, true));
    // Typing checks the shape of the number and not the range, so 300 gets into the field and is
    // caught at Enter.
    drv::type(edit, "300");
    drv::key(VK_RETURN);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Input must a numeric value  in the range 0 - 255");
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_FALSE(dialog.closed);
    // After the message the focus is still in the field and all three characters are selected, so
    // the next key replaces the wrong value.
    EXPECT_EQ(GetFocus(), edit.m_hWnd);
    int a = 0, b = 0;
    edit.GetSel(a, b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 3);
    EXPECT_GE(zrm::message_beeps().count, 1u);
    // A wildcard first passes whatever the range; a text in range too.
    edit.SetWindowText("*999");
    EXPECT_TRUE(edit.ValidateData());
    edit.SetWindowText("255");
    drv::key(VK_RETURN);
    EXPECT_TRUE(dialog.closed);
    EXPECT_EQ(boxes.size(), 1u);
    // A refused range leaves the one before.
    EXPECT_FALSE(edit.SetNumRange(10, 5, false, false));
    edit.SetWindowText("300");
    EXPECT_FALSE(edit.ValidateData());
}

TEST_F(EditControl, EmptyFieldThatMustBeFilledIn) {
    // No range is set in this test, so this flag alone has to stop Enter on the empty field.
    edit.SetMustbeFilledIn(true);
    drv::focus(edit);
    drv::key(VK_RETURN);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Please fill in a value.");
    EXPECT_FALSE(dialog.closed);
}

TEST_F(EditControl, FloatRangeMessageHoldsBoundsOfAnyLength) {
    // Each bound prints with 31 digits, a point and six decimals. With the 41 characters before
    // them, the minus sign and the " - " between them, the message is 41 + 39 + 3 + 38 = 121
    // characters long.
    ASSERT_TRUE(edit.SetNumRange(-1e30f, 1e30f, false, false));
    edit.SetWindowText("2000000000000000000000000000000");
    EXPECT_FALSE(edit.ValidateData());
    ASSERT_EQ(boxes.size(), 1u);
    CString expected;
    // The expected text is formatted from the same floats, because 1e30f is not exactly 1 followed
    // by 30 zeros and a literal text would differ in the later digits.
    expected.Format("Input must a numeric value  in the range %f - %f", static_cast<double>(-1e30f), static_cast<double>(1e30f));
    EXPECT_EQ(boxes[0].text, expected.str());
    EXPECT_GT(boxes[0].text.size(), 108u);
    // These bounds and both entries are exact in binary, so rounding cannot decide the result.
    ASSERT_TRUE(edit.SetNumRange(0.5f, 1.5f, false, false));
    edit.SetWindowText("1.25");
    EXPECT_TRUE(edit.ValidateData());
    edit.SetWindowText("1.75");
    EXPECT_FALSE(edit.ValidateData());
    EXPECT_EQ(boxes.back().text, "Input must a numeric value  in the range 0.500000 - 1.500000");
}

TEST_F(EditControl, LeavingTheFieldTellsTheParentOnlyOfAChangedValidText) {
    ASSERT_TRUE(edit.SetNumRange(0, 255, false, true));
    CWnd* other = dialog.GetDlgItem(kOther);
    // Unchanged: nothing.
    drv::focus(edit);
    // Moving the focus to the other field is what makes the edit check its text. The parent's
    // counter rises only if the edit then lets the notification through.
    drv::focus(*other);
    EXPECT_EQ(dialog.killFocusSeen, 0);
    // Changed and valid: the parent hears of it.
    drv::type(edit, "42");
    drv::focus(*other);
    EXPECT_EQ(dialog.killFocusSeen, 1);
    EXPECT_TRUE(boxes.empty());
    // Changed and out of range: a message, the focus stays, the parent hears nothing.
    drv::set_field(dialog, kField, "300");
    drv::focus(*other);
    EXPECT_EQ(dialog.killFocusSeen, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(GetFocus(), edit.m_hWnd);
    // Towards Cancel nothing is checked.
    drv::click(dialog, IDCANCEL);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(dialog.killFocusSeen, 1);
}

// ---- the multi-selection tree ----

class TreeControl : public zrtest::SessionTest {
protected:
    // With Bravo expanded the rows from top to bottom are Alpha, Bravo, Bravo 1, Bravo 2 and
    // Charlie, and the ranges in the tests follow that order. The children have to be inserted
    // before the Expand call, as an item without children has nothing to open.
    void SetUp() override {
        SessionTest::SetUp();
        ASSERT_TRUE(dialog.Create(kHostDialog));
        dialog.ShowWindow(SW_SHOW);
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_HASLINES, 0,
                                CRect(0, 60, 300, 300), &dialog, 200));
        a = tree.InsertItem("Alpha");
        b = tree.InsertItem("Bravo");
        b1 = tree.InsertItem("Bravo 1", b);
        b2 = tree.InsertItem("Bravo 2", b);
        c = tree.InsertItem("Charlie");
        int data = 1;
        for (HTREEITEM h : {a, b, b1, b2, c}) tree.SetItemData(h, static_cast<DWORD_PTR>(data++));
        tree.SetItemData(c, 3);  // the same data as Bravo 1, after Bravo's branch
        tree.Expand(b, TVE_EXPAND);
        // Dropped so that the tests count only what their own clicks and keys send.
        dialog.notified.clear();
    }
    void TearDown() override {
        dialog.DestroyWindow();
        SessionTest::TearDown();
    }
    // The walk runs from top to bottom, so the expected lists are in the order of the rows and not
    // in the order of the clicks.
    std::vector<HTREEITEM> Selected() {
        std::vector<HTREEITEM> out;
        for (HTREEITEM h = tree.GetFirstSelectedItem(); h; h = tree.GetNextSelectedItem(h)) out.push_back(h);
        return out;
    }
    size_t Count(UINT code) const { return std::count(dialog.notified.begin(), dialog.notified.end(), code); }
    // TRUE asks for the rectangle of the text alone, so a point 4 pixels inside it hits the label
    // and not the button or the indent. The point is packed as a mouse message carries it, in
    // client coordinates.
    LPARAM Label(HTREEITEM item) {
        RECT r{};
        tree.GetItemRect(item, &r, TRUE);
        return MAKELPARAM(r.left + 4, (r.top + r.bottom) / 2);
    }
    HostDialog dialog;
    CTreeCtrlEx tree;
    HTREEITEM a, b, b1, b2, c;
};

TEST_F(TreeControl, ShiftClicksSelectTheRangeFromTheAnchor) {
    ASSERT_TRUE(drv::click_tree_item(tree, a));
    ASSERT_TRUE(drv::click_tree_item(tree, b1, MK_SHIFT));
    EXPECT_EQ(Selected(), (std::vector<HTREEITEM>{a, b, b1}));
    EXPECT_EQ(tree.GetSelectedItem(), b1);
    EXPECT_EQ(tree.GetSelectedCount(), 3u);
    // Two clicks with two notifications each make 4. A handler in a parent must therefore expect
    // to be called twice for one click.
    EXPECT_EQ(Count(TVN_SELCHANGEDA), 4u) << "the tree's own and the control's, per click";
    // The anchor stays the first: a Shift+click on it leaves it alone.
    ASSERT_TRUE(drv::click_tree_item(tree, a, MK_SHIFT));
    EXPECT_EQ(Selected(), std::vector<HTREEITEM>{a});
}

TEST_F(TreeControl, CtrlClicksToggleOneItemAndKeepTheOthers) {
    drv::click_tree_item(tree, a);
    drv::click_tree_item(tree, b1, MK_CONTROL);
    drv::click_tree_item(tree, c, MK_CONTROL);
    EXPECT_EQ(Selected(), (std::vector<HTREEITEM>{a, b1, c}));
    drv::click_tree_item(tree, b1, MK_CONTROL);
    EXPECT_EQ(Selected(), (std::vector<HTREEITEM>{a, c}));
    // The Ctrl+click took Bravo 1 out of the selection but still moved the caret there, so the
    // caret item need not be a selected one.
    EXPECT_EQ(tree.GetSelectedItem(), b1);
    // A plain click makes it one again.
    drv::click_tree_item(tree, b2);
    EXPECT_EQ(Selected(), std::vector<HTREEITEM>{b2});
}

// A press on an item that is already selected cannot reduce the selection at once, because a drag
// of all five items may follow. The choice is made by what comes next, a move or a release.
TEST_F(TreeControl, APressOnTheSelectionWaitsForTheReleaseOrStartsADrag) {
    drv::click_tree_item(tree, a);
    drv::click_tree_item(tree, c, MK_SHIFT);
    ASSERT_EQ(tree.GetSelectedCount(), 5u);
    // Pressed and moved beyond the drag distance: the parent gets the drag, the selection stays.
    SendMessage(tree, WM_LBUTTONDOWN, MK_LBUTTON, Label(b));
    EXPECT_EQ(tree.GetSelectedCount(), 5u);
    RECT r{};
    tree.GetItemRect(b, &r, TRUE);
    // The point is 30 pixels below the item, with the button still held, which is far enough to
    // count as a drag. The release that follows must not select anything.
    SendMessage(tree, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(r.left + 4, r.bottom + 30));
    SendMessage(tree, WM_LBUTTONUP, 0, MAKELPARAM(r.left + 4, r.bottom + 30));
    EXPECT_EQ(Count(TVN_BEGINDRAGA), 1u);
    EXPECT_EQ(tree.GetSelectedCount(), 5u);
    // Pressed and let go in place: that item alone.
    SendMessage(tree, WM_LBUTTONDOWN, MK_LBUTTON, Label(b));
    SendMessage(tree, WM_LBUTTONUP, 0, Label(b));
    EXPECT_EQ(Selected(), std::vector<HTREEITEM>{b});
}

TEST_F(TreeControl, ShiftArrowsGrowAndShrinkTheRange) {
    drv::click_tree_item(tree, b);
    // The second argument holds Shift down. Bravo remains the anchor while the caret moves, so two
    // steps down select three items and one step up gives the last of them back.
    drv::key(VK_DOWN, true);
    drv::key(VK_DOWN, true);
    EXPECT_EQ(Selected(), (std::vector<HTREEITEM>{b, b1, b2}));
    drv::key(VK_UP, true);
    EXPECT_EQ(Selected(), (std::vector<HTREEITEM>{b, b1}));
    EXPECT_EQ(tree.GetSelectedItem(), b1);
    // From the last visible item nothing changes, and the parent hears of the key.
    drv::click_tree_item(tree, c);
    dialog.notified.clear();
    drv::key(VK_DOWN, true);
    EXPECT_EQ(Selected(), std::vector<HTREEITEM>{c});
    EXPECT_EQ(Count(TVN_KEYDOWN), 1u);
    // A plain arrow clears the range and moves on.
    drv::click_tree_item(tree, a);
    // This selects Alpha and Bravo with the caret on Bravo, so the plain arrow after it lands on
    // Bravo 1 and leaves that item alone selected.
    drv::key(VK_DOWN, true);
    drv::key(VK_DOWN);
    EXPECT_EQ(Selected(), std::vector<HTREEITEM>{b1});
}

TEST_F(TreeControl, CollapsingUnselectsHiddenItemsAndTheWalksStayVisible) {
    drv::click_tree_item(tree, a);
    drv::click_tree_item(tree, c, MK_SHIFT);
    // All five items are selected at this point. Closing Bravo hides two of them, and they must
    // leave the selection, or a command on the selection would act on rows the user cannot see.
    ASSERT_TRUE(drv::click_tree_button(tree, b));
    EXPECT_FALSE(tree.GetItemState(b, TVIS_EXPANDED) & TVIS_EXPANDED);
    EXPECT_FALSE(tree.GetItemState(b1, TVIS_SELECTED) & TVIS_SELECTED);
    EXPECT_EQ(Selected(), (std::vector<HTREEITEM>{a, b, c}));
    // The walk back from Charlie passes over the hidden children and gives Bravo.
    EXPECT_EQ(tree.GetPrevSelectedItem(c), b);
    // Neither end visible: nothing changes.
    EXPECT_FALSE(tree.SelectItems(b1, b2));
    EXPECT_EQ(tree.GetSelectedCount(), 3u);
    // The item data walk goes on past the start's own branch.
    EXPECT_EQ(tree.ItemFromData(3), b1);
    EXPECT_EQ(tree.ItemFromData(3, b2), c);
    EXPECT_EQ(tree.ItemFromData(99), nullptr);
}

TEST_F(TreeControl, SelectItemExMovesTheCaretAndKeepsTheSelection) {
    drv::click_tree_item(tree, a);
    EXPECT_TRUE(tree.SelectItemEx(c));
    EXPECT_EQ(Selected(), (std::vector<HTREEITEM>{a, c}));
    // Charlie is already selected and has the caret, so there is nothing to do and the result is
    // false. With FALSE it is unselected, which leaves the tree without a caret item.
    EXPECT_FALSE(tree.SelectItemEx(c, TRUE));
    EXPECT_TRUE(tree.SelectItemEx(c, FALSE));
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);
    tree.ClearSelection();
    EXPECT_EQ(tree.GetSelectedCount(), 0u);
}

// ---- the full-row list ----

class ListControl : public zrtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        ASSERT_TRUE(dialog.Create(kHostDialog));
        dialog.ShowWindow(SW_SHOW);
        // The list is created with LVS_ICON on purpose: the class itself has to turn it into an
        // owner-drawn report list, as the style checks below show.
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_ICON, CRect(0, 0, 340, 160), &dialog, 300));
        // The columns are 90, 70 and 160 wide and end at 320. So x = 100 in the tests lies in the
        // second column, and x = 315 just before the end of the last.
        list.InsertColumn(0, "Unit", LVCFMT_LEFT, 90);
        list.InsertColumn(1, "Value", LVCFMT_RIGHT, 70);
        list.InsertColumn(2, "Text", LVCFMT_LEFT, 160);
        const char* rows[][3] = {{"Rack 1", "4.5", "Compressor running"},
                                 {"Rack 2", "-18.0", "Defrost"},
                                 {"Display case 7 north wall", "123456789.123", "High temperature alarm with a long text"},
                                 {"Cold room", "2.0", ""}};
        for (int i = 0; i < 4; ++i) {
            list.InsertItem(i, rows[i][0]);
            list.SetItemText(i, 1, rows[i][1]);
            list.SetItemText(i, 2, rows[i][2]);
        }
    }
    void TearDown() override {
        dialog.DestroyWindow();
        SessionTest::TearDown();
    }
    // The picture of the list and the colour at a point of it.
    COLORREF At(const std::vector<uint32_t>& px, int w, int x, int y) {
        uint32_t p = px[static_cast<size_t>(y * w + x)];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    HostDialog dialog;
    CListCtrlEx list;
};

TEST_F(ListControl, ShortStringsEndInDotsOnlyWhenTheTextDoesNotFit) {
    HDC dc = zrm::gdi::create_surface_dc(100, 20);
    CDC* cdc = CDC::FromHandle(dc);
    const char* text = "Compressor";
    const int width = cdc->GetTextExtent(text, 10).cx;
    // The last two arguments are the column's width and the space to keep free in it. The text
    // fits exactly at width + 12 with 12 kept free, and one pixel less brings the dots.
    EXPECT_EQ(CListCtrlEx::MakeShortString(cdc, text, width + 12, 12), text);
    std::string cut = CListCtrlEx::MakeShortString(cdc, text, width + 11, 12);
    EXPECT_NE(cut, text);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    EXPECT_LE(cdc->GetTextExtent(cut.c_str(), static_cast<int>(cut.size() - 1)).cx + 12, width + 11);
    // However narrow the column is, the first letter stays in front of the dots. An empty text
    // gets none.
    EXPECT_STREQ(CListCtrlEx::MakeShortString(cdc, "Alarm", 2, 4), "A...");
    EXPECT_STREQ(CListCtrlEx::MakeShortString(cdc, "", 0, 4), "");
    DeleteDC(dc);
}

TEST_F(ListControl, FullRowSelectionDrawnAcrossAllColumnsAndDisabledRowsGrey) {
    EXPECT_TRUE(list.GetStyle() & LVS_OWNERDRAWFIXED);
    EXPECT_EQ(list.GetStyle() & LVS_TYPEMASK, static_cast<DWORD>(LVS_REPORT));
    EXPECT_EQ(list.GetFullRowSel(), 1);
    // The result tells whether the setting changed: 0 here because it was already on, and 1 below
    // where it is switched off.
    EXPECT_EQ(list.SetFullRowSel(1), 0) << "already drawn by the class";
    list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // The row is set to disabled and selected together, to show that disabled wins in the drawing
    // and in the state.
    list.SetItemState(2, CListCtrlEx::kStateDisabled | LVIS_SELECTED, CListCtrlEx::kStateDisabled | LVIS_SELECTED);
    CRect row1, row2;
    list.GetItemRect(1, row1, LVIR_BOUNDS);
    list.GetItemRect(2, row2, LVIR_BOUNDS);
    const int y1 = (row1.top + row1.bottom) / 2, y2 = (row2.top + row2.bottom) / 2;
    // The focus elsewhere: the selected row looks unselected.
    dialog.GetDlgItem(kOther)->SetFocus();
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    // The pixels are a copy of one moment, so the list is drawn again after each change of focus
    // before a colour is read.
    ASSERT_TRUE(zrm::gdi::render_window_pixels(list, w, h, px));
    EXPECT_EQ(At(px, w, 315, y1), GetSysColor(COLOR_WINDOW));
    // With the focus the whole row, the last column's end included, is highlighted.
    list.SetFocus();
    // The PNG file is for looking at; the checks read the pixels fetched after it.
    const std::string png = PictureDir() + "/list_ctrl_ex_full_row.png";
    ASSERT_TRUE(zrm::gdi::render_window_png(list, png));
    ASSERT_TRUE(zrm::gdi::render_window_pixels(list, w, h, px));
    EXPECT_EQ(At(px, w, 315, y1), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(At(px, w, 100, y1), GetSysColor(COLOR_HIGHLIGHT));
    // The disabled row: grey, and no longer selected.
    EXPECT_EQ(At(px, w, 315, y2), GetSysColor(COLOR_INACTIVEBORDER));
    EXPECT_FALSE(list.GetItemState(2, LVIS_SELECTED));
    // Without full-row selection the list draws its rows itself.
    EXPECT_EQ(list.SetFullRowSel(0), 1);
    EXPECT_FALSE(list.GetStyle() & LVS_OWNERDRAWFIXED);
}

// ---- the symbol combo box ----

class Combo : public CComboBoxSymbolText {
public:
    // The image list entry item n is drawn with.
    int IconOf(int item) const { return m_iconIndex.at(static_cast<size_t>(item)); }
    // Compared with the number of items after ResetContent, this shows whether entries of the old
    // content were left behind.
    size_t Entries() const { return m_iconIndex.size(); }
    int Images() const { return ImageList_GetImageCount(m_imageList); }
};

TEST(SymbolCombo, EachItemHasItsOwnIconAndASelectedItemIsDrawnInverse) {
    // Declared first and so destroyed last, after the dialog and the combo box that use the
    // session.
    zrtest::ScopedSession session;
    HostDialog dialog;
    ASSERT_TRUE(dialog.Create(kHostDialog));
    Combo combo;
    // The owner-draw style leaves the drawing to DrawItem, and CBS_HASSTRINGS makes the box keep
    // the texts itself.
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                             CRect(10, 100, 200, 200), &dialog, 400));
    EXPECT_EQ(combo.AddItem(LoadIcon(nullptr, MAKEINTRESOURCE(301)), "Fan"), 0);
    EXPECT_EQ(combo.AddItem(LoadIcon(nullptr, MAKEINTRESOURCE(302)), "Valve"), 1);
    EXPECT_EQ(combo.AddItem(LoadIcon(nullptr, MAKEINTRESOURCE(303)), "Pump"), 2);
    EXPECT_EQ(combo.IconOf(0), 0);
    EXPECT_EQ(combo.IconOf(2), 2);
    EXPECT_EQ(combo.Images(), 3);
    // Emptying the box has to drop the icons as well. If the three old images stayed, Door would
    // get entry 3 and not 0, and items and icons would no longer match.
    combo.ResetContent();
    EXPECT_EQ(combo.GetCount(), 0);
    combo.AddItem(LoadIcon(nullptr, MAKEINTRESOURCE(311)), "Door");
    combo.AddItem(LoadIcon(nullptr, MAKEINTRESOURCE(312)), "Light");
    EXPECT_EQ(combo.Entries(), 2u);
    EXPECT_EQ(combo.Images(), 2) << "a fresh image list";
    EXPECT_EQ(combo.IconOf(0), 0);
    EXPECT_EQ(combo.IconOf(1), 1);

    // DrawItem is called directly with a filled structure and a memory surface, so the drawing can
    // be checked without opening the list. Item 1 is Light.
    HDC dc = zrm::gdi::create_surface_dc(190, 20);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_COMBOBOX;
    dis.itemID = 1;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = ODS_SELECTED;
    dis.hDC = dc;
    dis.rcItem = RECT{0, 0, 190, 20};
    combo.DrawItem(&dis);
    // Inverting flips all 32 bits, and the mask removes the top byte, which is not part of the
    // colour: black, 0x000000, becomes white, 0xFFFFFF.
    EXPECT_EQ(GetTextColor(dc), ~GetSysColor(COLOR_WINDOWTEXT) & 0xFFFFFF);
    EXPECT_EQ(GetPixel(dc, 180, 10), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_TRUE(zrm::gdi::write_png(dc, PictureDir() + "/symbol_combo_selected.png"));
    // An empty selection field: the background alone.
    dis.itemID = static_cast<UINT>(-1);
    dis.itemState = 0;
    combo.DrawItem(&dis);
    EXPECT_EQ(GetPixel(dc, 5, 5), GetSysColor(COLOR_WINDOW));
    DeleteDC(dc);
    dialog.DestroyWindow();
}

// ---- window functions ----

TEST(DialogWindows, ADialogStaysOnTheScreenBesideAWindowAtItsRightEdge) {
    zrtest::ScopedSession session;
    RECT screen{};
    GetWindowRect(GetDesktopWindow(), &screen);
    HostDialog reference;
    ASSERT_TRUE(reference.Create(kHostDialog));
    reference.MoveWindow(screen.right - 120, 100, 100, 80);
    POINT p{};
    zr32::GetWindowCenter(reference, &p, 400, 300);
    // The reference's centre is 70 pixels from the right edge. A dialog 400 wide placed there
    // would reach 130 pixels past the screen, so the centre moves left until half the width, 200,
    // fits.
    EXPECT_EQ(p.x, screen.right - 200);
    RECT outer{}, client{};
    GetWindowRect(reference, &outer);
    GetClientRect(reference, &client);
    // The height of the frame and caption is added before halving, so the centre sits lower than
    // that of the outer rectangle by half that height.
    EXPECT_EQ(p.y, (outer.top + outer.bottom + (outer.bottom - outer.top) - client.bottom) / 2);
    // Room enough: the reference's own centre.
    reference.MoveWindow(600, 400, 200, 200);
    zr32::GetWindowCenter(reference, &p, 100, 50);
    EXPECT_EQ(p.x, 700);
    HostDialog placed;
    ASSERT_TRUE(placed.Create(kHostDialog));
    zr32::CenterOnWindow(reference, placed);
    RECT r{};
    GetWindowRect(placed, &r);
    // The expected centre is asked for with the dialog's real size, because that size decides
    // whether the point is moved away from an edge.
    zr32::GetWindowCenter(reference, &p, static_cast<WORD>(r.right - r.left), static_cast<WORD>(r.bottom - r.top));
    EXPECT_EQ((r.left + r.right) / 2, p.x);
    EXPECT_TRUE(placed.IsWindowVisible());
    placed.DestroyWindow();
    reference.DestroyWindow();
}

// Placed over a window at any edge of the work area, a dialog of odd or even
// size stays inside it on every side; one larger than the work area keeps
// its top left corner (the caption) there.
TEST(DialogWindows, ADialogPlacedOverAWindowStaysInsideTheWorkAreaOnEverySide) {
    zrtest::ScopedSession session;
    RECT work{};
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.right - work.left, GetSystemMetrics(SM_CXSCREEN));
    const int workWidth = work.right - work.left, workHeight = work.bottom - work.top;
    // The odd sizes are there for the halving: half of 401 loses a pixel, which must not end up
    // beyond the edge. Positions are relative to the work area, so the cases hold for any screen
    // size.
    struct Case {
        const char* name;
        int x, y;  // the reference window's position (100 by 80)
        int width, height;
    } cases[] = {
        {"at the right and bottom edges", work.right - 120, work.bottom - 90, 401, 301},
        {"at the right and bottom edges, even size", work.right - 120, work.bottom - 90, 400, 300},
        {"partly off the left and top edges", work.left - 60, work.top - 50, 401, 301},
        {"beyond the right and bottom edges", work.right + 30, work.bottom + 30, 201, 101},
        {"larger than the work area", work.left + 10, work.top + 10, workWidth + 41, workHeight + 31},
    };
    HostDialog reference;
    ASSERT_TRUE(reference.Create(kHostDialog));
    for (const Case& c : cases) {
        reference.MoveWindow(c.x, c.y, 100, 80);
        HostDialog placed;
        ASSERT_TRUE(placed.Create(kHostDialog));
        // The size is set before the placing, since the placing has to work with it and must not
        // change it.
        placed.MoveWindow(0, 0, c.width, c.height);
        zr32::CenterOnWindow(reference, placed);
        RECT r{};
        GetWindowRect(placed, &r);
        EXPECT_EQ(r.right - r.left, c.width) << c.name;
        EXPECT_GE(r.left, work.left) << c.name;
        EXPECT_GE(r.top, work.top) << c.name;
        // The width alone can choose the branch, because the one case wider than the work area is
        // also higher. That dialog runs 41 pixels over on the right and 31 at the bottom.
        if (c.width <= workWidth) {
            EXPECT_LE(r.right, work.right) << c.name;
            EXPECT_LE(r.bottom, work.bottom) << c.name;
        } else {
            EXPECT_EQ(r.left, work.left) << c.name;
            EXPECT_EQ(r.top, work.top) << c.name;
        }
        placed.DestroyWindow();
    }
    // A minimised window: the middle of the work area.
    ShowWindow(reference, SW_MINIMIZE);
    POINT p{};
    zr32::GetWindowCenter(reference, &p, 100, 50);
    EXPECT_EQ(p.x, (work.left + work.right) / 2);
    EXPECT_EQ(p.y, (work.top + work.bottom) / 2);
    reference.DestroyWindow();
}

}  // namespace
