// The dialog manager on real (headless) dialogs: the registry's order after
// a removal, the six change-tracked templates, fields, radio groups, list
// boxes, the change flags through a module procedure, and warnings shown
// while every open dialog is disabled. The placeholder messages with texts
// of the text table.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>
#include <zrplatform/dialog_driver.h>
#include <zrplatform/msgbox.h>

#include "DialogManager.h"
#include "PlaceholderMessages.h"
#include "zrtest/session_fixture.h"

namespace {

// Opens dialogs from eight identical templates, numbered 10 to 17, and drives the Dlg functions on
// them by template number, control id and a numeric code. The fixture makes an owner window the
// main window and installs ModuleProc before each test, then closes the templates before the owner
// goes. Commands from the controls reach ModuleProc, which either posts a message to the owner,
// collected in g_notified, or marks the control as changed. Filling placeholders is tested last as
// a plain function that needs no window.
constexpr short kFirst = 10;  // templates 10..17

const zrm::ResourceRegistration kResources(nullptr, [] {
    zrm::Resources r;
    for (int id = kFirst; id < kFirst + 8; ++id) {
        // Field 3 serves for text and numbers, 7 is the list, and 11 to 13 form the radio group
        // that WS_GROUP begins. Button 450 has an id above the range that carries change flags.
        r.dialogs.push_back({id, "Dialog " + std::to_string(id), DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0, 0, 200, 120, {
            {3, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 10, 10, 80, 14},
            {7, "LISTBOX", "", LBS_NOTIFY | WS_BORDER, 0, 10, 30, 80, 40},
            {11, "BUTTON", "A", BS_AUTORADIOBUTTON | WS_GROUP, 0, 100, 10, 40, 10},
            {12, "BUTTON", "B", BS_AUTORADIOBUTTON, 0, 100, 22, 40, 10},
            {13, "BUTTON", "C", BS_AUTORADIOBUTTON, 0, 100, 34, 40, 10},
            {14, "BUTTON", "Check", BS_AUTOCHECKBOX, 0, 100, 46, 40, 10},
            {1, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 10, 90, 40, 14},
            {450, "BUTTON", "High", BS_PUSHBUTTON, 0, 60, 90, 40, 14},
        }});
    }
    return r;
}());

// Pairs of the command's wParam and the template number; SetUp empties it because it outlives a
// single test.
std::vector<std::pair<WPARAM, LPARAM>> g_notified;

// Message 1024 is WM_USER, where the numbers private to a window class begin. It is recorded and
// still passed on to the default procedure.
LRESULT CALLBACK OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == 1024) g_notified.push_back({w, l});
    return DefWindowProc(h, m, w, l);
}

// The change tracking of a module procedure, as the programs write it.
INT_PTR CALLBACK ModuleProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    if (msg != WM_COMMAND) return msg == WM_INITDIALOG;
    // The low word of wParam is the control id. The notification code in the high word is not
    // looked at, so typing in the edit field counts just as a button click does.
    const short t = DlgTemplateOfWindow(dlg), item = static_cast<short>(LOWORD(wParam));
    // The message is posted, not sent, so g_notified stays empty until the message queue is
    // pumped.
    if (DlgChangeFlag(t, item) == DlgFlagNotify) PostMessage(DlgOwnerWindow(), 1024, wParam, t);
    else DlgSetChanged(t, item);
    return TRUE;
}

class DialogManager : public zrtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        WNDCLASS wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = "DLGOWNER";
        RegisterClass(&wc);
        main_ = CreateWindowEx(0, "DLGOWNER", "Owner", WS_OVERLAPPEDWINDOW, 0, 0, 300, 300, nullptr, nullptr, nullptr,
                               nullptr);
        DlgSetMainWindow(main_);
        DlgSetModuleProc(ModuleProc);
        g_notified.clear();
    }
    void TearDown() override {
        // Templates a test never opened are included: DlgClose then merely returns 1.
        for (short t = kFirst; t < kFirst + 8; ++t) DlgClose(t);
        DestroyWindow(main_);
        SessionTest::TearDown();
    }
    HWND main_ = nullptr;
};

TEST_F(DialogManager, RegistryMovesTheLastEntryIntoTheGap) {
    for (short t = kFirst; t < kFirst + 3; ++t) ASSERT_EQ(DlgOpen(t, 0), 0);
    EXPECT_EQ(DlgOpen(kFirst, kDlgOpenCentred), 1);  // already open: only the centring flag changes
    EXPECT_TRUE(DlgCentringFlag());
    // Kept because this window must later turn up at another registry position. Entries 10, 11, 12
    // stand at 0, 1, 2; closing 10 puts 12 at position 0 and leaves 11 at 1.
    HWND third = DlgWindowOfTemplate(kFirst + 2);
    EXPECT_EQ(DlgLastCreated(), third);
    ASSERT_EQ(DlgClose(kFirst), 0);
    // The last created dialog is still open, yet closing another one resets this value to -1, not
    // to null.
    EXPECT_EQ(DlgLastCreated(), reinterpret_cast<HWND>(-1));
    ASSERT_EQ(DlgRegisteredCount(), 2);
    EXPECT_EQ(DlgRegisteredWindow(0), third);
    EXPECT_EQ(DlgTemplateOfWindow(third), kFirst + 2);
    EXPECT_NE(DlgWindowOfTemplate(kFirst + 1), nullptr);
    EXPECT_EQ(DlgWindowOfTemplate(kFirst), nullptr);
    EXPECT_EQ(DlgClose(kFirst), 1);
    EXPECT_EQ(DlgUnregister(kFirst), 1);
    EXPECT_EQ(DlgSetField(kFirst, 2, 3, "x"), 1);  // not open
    EXPECT_EQ(DlgItemState(kFirst, 1, 3), 1);
}

TEST_F(DialogManager, RegistryAndSlotsAreBounded) {
    HWND w = main_;
    // One window serves for all 30 numbers, so entries are told apart by template number and not
    // by window.
    for (short t = 100; t < 130; ++t) ASSERT_EQ(DlgRegister(t, w), 0);
    // The registry is full here and the answer is still 1, so a duplicate is recognised before the
    // lack of room, which gives 2.
    EXPECT_EQ(DlgRegister(100, w), 1);
    EXPECT_EQ(DlgRegister(200, w), 2);
    for (short t = 100; t < 130; ++t) ASSERT_EQ(DlgUnregister(t), 0);
    for (short t = 0; t < 6; ++t) EXPECT_EQ(DlgSlotAlloc(static_cast<short>(50 + t)), t);
    EXPECT_EQ(DlgSlotAlloc(56), -1);
    // Freeing returns the slot that was held: 50 to 55 took slots 0 to 5, so 52 gives 2.
    EXPECT_EQ(DlgSlotFree(52), 2);
    EXPECT_EQ(DlgSlotFree(52), -1);
    EXPECT_EQ(DlgSlotAlloc(57), 2);  // the first free slot
    EXPECT_EQ(DlgFindTemplateSlot(57), 2);
    // Numbers 50 to 57 lie outside the templates TearDown closes, so their slots must be given
    // back here for the tests that follow.
    for (short t = 50; t < 58; ++t) DlgSlotFree(t);
}

TEST_F(DialogManager, FieldsRadioGroupsAndLists) {
    ASSERT_EQ(DlgOpen(kFirst, 0), 0);
    int16_t n = 0;
    // The second argument is the field's type: 1 a 16-bit number, 2 text, 3 a 32-bit button state.
    EXPECT_EQ(DlgGetField(kFirst, 1, 3, &n), 1);  // empty
    const int16_t minus = -12;
    ASSERT_EQ(DlgSetField(kFirst, 1, 3, &minus), 0);
    EXPECT_EQ(DlgGetField(kFirst, 1, 3, &n), 0);
    EXPECT_EQ(n, -12);
    DlgSetField(kFirst, 2, 3, "12a");
    // Digits followed by a letter are refused as a whole; 12 is not read from "12a".
    EXPECT_EQ(DlgGetField(kFirst, 1, 3, &n), 1);
    char text[5001] = {};
    EXPECT_EQ(DlgGetField(kFirst, 2, 3, text), 0);
    EXPECT_STREQ(text, "12a");
    EXPECT_EQ(DlgGetField(kFirst, 9, 3, text), 1);
    const int32_t checked = BST_CHECKED;
    DlgSetField(kFirst, 3, 14, &checked);
    int32_t state = 0;
    EXPECT_EQ(DlgGetField(kFirst, 3, 14, &state), 0);
    EXPECT_EQ(state, BST_CHECKED);

    HWND dlg = DlgWindowOfTemplate(kFirst);
    // B is checked first so that the next call has something to clear.
    CheckDlgButton(dlg, 12, BST_CHECKED);
    // The group has 3 buttons and the unused ids are 0. The last argument counts from 1, so 3
    // selects control 13, while 5 falls back to 11.
    ASSERT_EQ(DlgSetRadioGroup(3, kFirst, 11, 12, 13, 0, 0, 0, 5), 0);  // beyond the count: the first
    EXPECT_EQ(IsDlgButtonChecked(dlg, 11), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 12), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 13), BST_UNCHECKED);
    DlgSetRadioGroup(3, kFirst, 11, 12, 13, 0, 0, 0, 3);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 13), BST_CHECKED);

    EXPECT_EQ(DlgListOp(kFirst, 7, 0, "one", 1), 0);
    // Code 2 inserts at the given index, so "zero" pushes "one" down to index 1, which code 5 then
    // selects.
    EXPECT_EQ(DlgListOp(kFirst, 7, 0, "zero", 2), 0);
    short sel = -1;
    EXPECT_EQ(DlgListGetSel(kFirst, 7, &sel), 1);
    EXPECT_EQ(DlgListOp(kFirst, 7, 1, nullptr, 5), 0);
    EXPECT_EQ(DlgListGetSel(kFirst, 7, &sel), 0);
    EXPECT_EQ(sel, 1);
    char line[100] = {};
    EXPECT_EQ(DlgListGetText(kFirst, 7, 0, line), 0);
    EXPECT_STREQ(line, "zero");
    EXPECT_EQ(DlgListGetText(kFirst, 7, 5, line), 1);
    EXPECT_EQ(DlgListOp(kFirst, 7, 9, nullptr, 3), 1);
    EXPECT_EQ(DlgListOp(kFirst, 7, 0, nullptr, 7), 1);
    EXPECT_EQ(DlgListOp(kFirst, 7, 0, nullptr, 4), 0);
    EXPECT_EQ(SendDlgItemMessage(dlg, 7, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(DlgItemRedraw(kFirst, 7, 0), 0);
    EXPECT_EQ(DlgItemRedraw(kFirst, 99, 1), 1);
    EXPECT_EQ(DlgItemState(kFirst, 1, 3), 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, 3)));
}

TEST_F(DialogManager, ChangeFlagsMarkTheUsersChangesAndReportTheOwnersControls) {
    ASSERT_EQ(DlgOpen(kFirst, 0), 0);
    HWND dlg = DlgWindowOfTemplate(kFirst);
    // Marks button 1 as one the owner is told about, so its click is posted and not stored as a
    // change.
    DlgMarkChanged(main_, kFirst, 1);
    zrm::driver::type(GetDlgItem(dlg, 3), "ab");
    ASSERT_TRUE(zrm::driver::click(dlg, 1));
    ASSERT_TRUE(zrm::driver::click(dlg, 450));
    zrm::driver::pump();
    // Only button 1 is reported: the edit field has no notify mark, and 450 can have none.
    ASSERT_EQ(g_notified.size(), 1u);
    EXPECT_EQ(LOWORD(g_notified[0].first), 1);
    EXPECT_EQ(g_notified[0].second, kFirst);
    short changed = 0;
    EXPECT_EQ(DlgTakeChanged(kFirst, 3, &changed), 0);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(DlgTakeChanged(kFirst, 3, &changed), 0);
    EXPECT_EQ(changed, 0);  // taken
    EXPECT_EQ(DlgChangeFlag(kFirst, 450), 0);  // ids of 400 and above have no flag
    DlgClearChanged(kFirst, 1);
    EXPECT_EQ(DlgChangeFlag(kFirst, 1), 0);

    // Templates beyond the six slots open, but report nothing as changed.
    for (short t = kFirst + 1; t < kFirst + 7; ++t) ASSERT_EQ(DlgOpen(t, 0), 0);
    HWND seventh = DlgWindowOfTemplate(kFirst + 6);
    EXPECT_EQ(DlgFindTemplateSlot(kFirst + 6), -1);
    zrm::driver::type(GetDlgItem(seventh, 3), "x");
    // The call succeeds without a slot as well, so only the value written tells whether something
    // changed.
    EXPECT_EQ(DlgTakeChanged(kFirst + 6, 3, &changed), 0);
    EXPECT_EQ(changed, 0);
    // Closing frees the slot for the next template.
    DlgClose(kFirst + 1);
    ASSERT_EQ(DlgOpen(kFirst + 7, 0), 0);
    EXPECT_GE(DlgFindTemplateSlot(kFirst + 7), 0);
}

TEST_F(DialogManager, AWarningDisablesEveryOpenDialogWhileItIsUp) {
    ASSERT_EQ(DlgOpen(kFirst, 0), 0);
    ASSERT_EQ(DlgOpen(kFirst + 1, 0), 0);
    HWND a = DlgWindowOfTemplate(kFirst), b = DlgWindowOfTemplate(kFirst + 1);
    bool disabled = false;
    zrm::MessageBoxRequest seen;
    {
        // The handler runs in place of the box, the one moment at which the dialogs can be seen
        // disabled.
        zrm::ScopedMessageBoxHandler h([&](const zrm::MessageBoxRequest& r) {
            seen = r;
            disabled = !IsWindowEnabled(a) && !IsWindowEnabled(b);
            return IDOK;
        });
        DlgMessageBox("Careful");
        EXPECT_TRUE(disabled);
        EXPECT_EQ(seen.text, "Careful");
        EXPECT_EQ(seen.caption, "");
        EXPECT_EQ(seen.owner, main_);
        EXPECT_EQ(seen.type & (MB_ICONWARNING | MB_TOPMOST), MB_ICONWARNING | MB_TOPMOST);
    }
    EXPECT_TRUE(IsWindowEnabled(a));
    EXPECT_TRUE(IsWindowEnabled(b));
}

TEST(Placeholders, MarksFilledInTurnAndTheTextEndsAtAMarkWithoutArgument) {
    const char* const args[3] = {"A", "B", "C"};
    struct Case {
        // With one argument, "Error # in #." becomes "Error A in ": the second mark and all after
        // it are cut. A count of 5 does no harm to "#", because only as many arguments are read as
        // there are marks.
        const char* text;
        int count;
        const char* out;
    } cases[] = {
        {"Error # in #.", 2, "Error A in B."},  {"Error # in #.", 1, "Error A in "}, {"Error # in #.", 0, "Error "},
        {"# # Terminate # now", 3, "A B Terminate C now"}, {"No marks", 3, "No marks"}, {"#", 5, "A"},
    };
    for (const Case& c : cases) EXPECT_EQ(FillPlaceholders(c.text, c.count, args), c.out) << c.text << " " << c.count;
}

}  // namespace
