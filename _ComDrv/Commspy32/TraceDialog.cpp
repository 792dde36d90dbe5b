// The trace dialog: the channel buttons in their rows, the channel lists,
// the statistics lines, and the options of its system menu.
#include <cstdio>
#include <string>

#include "Commspy32.h"
#include "ZRTexts.h"

namespace commspy {
namespace {

// Runs the trace dialog from the stored settings: WM_INITDIALOG reads the options, places the
// window, extends the system menu and lays out the controls. After that a menu choice flips a bit
// in CurrentSettings().options, which ToggleOption writes back and applies, and a button press
// goes through kButtons to the channel lists behind Lists(). Resizing and option changes both end
// in LayOutDialog, which works out the controls' places afresh from the client area and the option
// bits. WM_DESTROY saves the position and ends the message loop.
constexpr int kButtonWidth = 60, kButtonHeight = 20, kButtonLeft = 51, kLabelWidth = 50, kStatisticsHeight = 20;

struct MenuOption {
    unsigned option;
    int text;
};
// The option value serves both as the bit in CurrentSettings().options and as the command id of
// the menu item. A new entry therefore also needs its case under WM_SYSCOMMAND, or choosing it
// does nothing.
constexpr MenuOption kMenuOptions[] = {{kOptOnTop, IDS_ON_TOP},
                                       {kOptShowTime, IDS_SHOW_TIME},
                                       {kOptSavePosition, IDS_SAVE_POSITION},
                                       {kOptCommStatistics, IDS_COMM_STATISTICS},
                                       {kOptRxTxStatistics, IDS_RXTX_STATISTICS},
                                       {kOptFollow, IDS_FOLLOW}};

// The buttons of each row, in their order.
constexpr int kRow1[] = {IDC_ZRA_MDM, IDC_ZRA_TCP, IDC_ZRA_WINSOCK, IDC_J5, IDC_GSM};
constexpr int kRow2[] = {IDC_SM_MDM, IDC_SM_WINSOCK};
constexpr int kRow3[] = {IDC_SC_WINSOCK};

// The channel a button shows, or the group it cycles through.
struct ButtonChannels {
    int id, first, last;
};
// Equal first and last mean one fixed channel, which is shown directly; otherwise the button
// cycles through the range, so IDC_SM_MDM steps within 30 to 39. A button needs an entry here to
// react and one in a row array to be placed.
constexpr ButtonChannels kButtons[] = {{IDC_ZRA_MDM, 10, 19}, {IDC_ZRA_TCP, 20, 29}, {IDC_SM_MDM, 30, 39},
                                       {IDC_ZRA_WINSOCK, 2, 2}, {IDC_J5, 3, 3},       {IDC_GSM, 4, 4},
                                       {IDC_SM_WINSOCK, 5, 5},  {IDC_SC_WINSOCK, 8, 8}};

void ApplyTopmost(HWND dialog) {
    SetWindowPos(dialog, (CurrentSettings().options & kOptOnTop) ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CheckOptions(HWND dialog) {
    HMENU system = GetSystemMenu(dialog, FALSE);
    for (const MenuOption& o : kMenuOptions) {
        CheckMenuItem(system, o.option,
                      MF_BYCOMMAND | ((CurrentSettings().options & o.option) ? MF_CHECKED : MF_UNCHECKED));
    }
}

void SetUpSystemMenu(HWND dialog) {
    HMENU system = GetSystemMenu(dialog, FALSE);
    // The higher position goes first: removing item 4 before it would shift the later items down,
    // and position 6 would no longer mean the same item.
    RemoveMenu(system, 6, MF_BYPOSITION);
    RemoveMenu(system, 4, MF_BYPOSITION);
    AppendMenu(system, MF_STRING, kOptClear, Text(IDS_CLEAR).c_str());
    for (const MenuOption& o : kMenuOptions) {
        // Greyed, the item cannot be chosen, but a bit already set in the stored options still
        // gets its check mark and its line in LayOutDialog.
        const UINT greyed = o.option == kOptRxTxStatistics ? MF_GRAYED : 0;
        AppendMenu(system, MF_STRING | greyed, o.option, Text(o.text).c_str());
    }
    CheckOptions(dialog);
}

// Position from ComWinPos: left, top, width, height.
void PlaceFromSettings(HWND dialog) {
    char text[64] = {};
    GetPrivateProfileString("Advanced", "ComWinPos", "3,42,180,150", text, sizeof text, MlnkIni());
    int left = 3, top = 42, width = 180, height = 150;
    if (std::sscanf(text, "%d,%d,%d,%d", &left, &top, &width, &height) != 4) {
        // sscanf may have filled some of the values before it stopped, so all four are set again
        // rather than mixing stored numbers with defaults.
        left = 3, top = 42, width = 180, height = 150;
    }
    if (CurrentSettings().options & kOptSavePosition) {
        RECT desk{};
        GetWindowRect(GetDesktopWindow(), &desk);
        if (left >= desk.right) left = 3;
        if (top >= desk.bottom) top = 42;
    }
    // Stored as edges, not as a size: "30,50,300,200" becomes 30, 50, 330, 250.
    CurrentSettings().position = {left, top, left + width, top + height};
    MoveWindow(dialog, left, top, width, height, FALSE);
}

void SavePosition(HWND dialog) {
    if (!(CurrentSettings().options & kOptSavePosition)) {
        // A null value deletes the key, so the next start falls back to the default position.
        WritePrivateProfileString("Advanced", "ComWinPos", nullptr, MlnkIni());
        return;
    }
    // A minimized window's rectangle is not its normal place, so the position stored earlier is
    // kept.
    if (IsIconic(dialog) || (MainWindow() && IsIconic(MainWindow()))) return;
    RECT r{}, desk{};
    GetWindowRect(dialog, &r);
    GetWindowRect(GetDesktopWindow(), &desk);
    int left = r.left, top = r.top;
    if (left <= desk.left || left >= desk.right) left = 3;
    if (top <= desk.top || top >= desk.bottom) top = 40;
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", left, top, static_cast<int>(r.right - r.left),
                  static_cast<int>(r.bottom - r.top));
    WritePrivateProfileString("Advanced", "ComWinPos", text, MlnkIni());
}

// One row of buttons from the left offset; hidden buttons take no place.
template <size_t N>
void LayOutRow(HWND dialog, const int (&ids)[N], int label, int y) {
    MoveWindow(GetDlgItem(dialog, label), 0, y + 3, kLabelWidth, kButtonHeight - 3, FALSE);
    int x = kButtonLeft;
    for (int id : ids) {
        HWND b = GetDlgItem(dialog, id);
        // The dialog itself may still be hidden: the button's own style counts.
        if (!b || !(GetWindowLong(b, GWL_STYLE) & WS_VISIBLE)) continue;
        MoveWindow(b, x, y, kButtonWidth, kButtonHeight, FALSE);
        // The extra 1 leaves a gap between buttons: with three visible they start at 51, 112 and
        // 173.
        x += kButtonWidth + 1;
    }
}

void ToggleOption(HWND dialog, unsigned option) {
    CurrentSettings().options ^= option;
    CheckOptions(dialog);
    WriteOptions();
    ApplyTopmost(dialog);
    // Runs before the layout, which shows or hides the statistics line.
    if (option == kOptCommStatistics) Lists().UpdateStatistics();
    LayOutDialog(dialog);
}

}  // namespace

void LayOutDialog(HWND dialog) {
    RECT rc{};
    GetClientRect(dialog, &rc);
    // The rows start at 2, 24 and 46, which puts the top of the lists at 70.
    const int row1 = 2, row2 = row1 + kButtonHeight + 2, row3 = row2 + kButtonHeight + 2;
    LayOutRow(dialog, kRow1, IDC_LABEL_ZRA, row1);
    LayOutRow(dialog, kRow2, IDC_LABEL_SM, row2);
    LayOutRow(dialog, kRow3, IDC_LABEL_SC, row3);
    const int top = row3 + kButtonHeight + 4;
    int bottom = rc.bottom;
    const unsigned options = CurrentSettings().options;
    // The order of the pairs is the stacking order from the bottom edge up. With a client height
    // of 300 and both options on, the RxTx line starts at 280, the Comm line at 260, and the lists
    // get 70 to 260.
    for (const auto& [id, option] : {std::pair{IDC_RXTX_STATISTICS, kOptRxTxStatistics},
                                     std::pair{IDC_COMM_STATISTICS, kOptCommStatistics}}) {
        HWND line = GetDlgItem(dialog, id);
        if (options & option) {
            bottom -= kStatisticsHeight;
            MoveWindow(line, 0, bottom, rc.right, kStatisticsHeight, FALSE);
            ShowWindow(line, SW_SHOW);
        } else {
            ShowWindow(line, SW_HIDE);
        }
    }
    for (int c = 0; c < commtrace::kChannels; ++c) {
        // The lists share one rectangle, so changing channel needs no new layout. The height is
        // held at 0 when the window is too low to leave room.
        if (HWND list = Lists().Get(c).list) MoveWindow(list, 0, top, rc.right, bottom > top ? bottom - top : 0, FALSE);
    }
    // The moves above were made without repainting, so the whole client area is redrawn once here.
    InvalidateRect(dialog, nullptr, TRUE);
}

INT_PTR CALLBACK TraceDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        // Comes first because placing the window below can already send WM_SIZE, and LayOutDialog
        // then uses the lists.
        Lists().Attach(dialog);
        SetClassLongPtr(dialog, GCLP_HICON,
                        reinterpret_cast<LONG_PTR>(LoadIcon(nullptr, MAKEINTRESOURCE(IDI_TRACE))));
        // Must precede the placing, the topmost state, the menu checks and the layout, which all
        // read the options.
        ReadOptions();
        PlaceFromSettings(dialog);
        ZRShowDlgTxtTaskName(kTaskName, IDD_TRACE, dialog);
        ApplyTopmost(dialog);
        SetUpSystemMenu(dialog);
        LayOutDialog(dialog);
        return FALSE;
    case WM_SYSCOMMAND:
        switch (wParam) {
        case kOptClear:
            Lists().ClearShown();
            return TRUE;
        case kOptOnTop:
        case kOptShowTime:
        case kOptSavePosition:
        case kOptCommStatistics:
        case kOptRxTxStatistics:
        case kOptFollow:
            ToggleOption(dialog, static_cast<unsigned>(wParam));
            return TRUE;
        }
        // Windows uses the low four bits of a system command itself, so they are masked off here;
        // the option ids above are compared unmasked. Returning TRUE keeps the dialog from
        // minimizing on its own.
        if ((wParam & 0xFFF0) == SC_MINIMIZE) {
            if (MainWindow()) SendMessage(MainWindow(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
            return TRUE;
        }
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            RefuseClose(dialog);
            return TRUE;
        }
        return FALSE;
    case WM_COMMAND:
        for (const ButtonChannels& b : kButtons) {
            if (LOWORD(wParam) != b.id) continue;
            if (b.first == b.last) {
                Lists().Show(b.first);
            } else {
                Lists().Cycle(b.first, b.last);
            }
            return TRUE;
        }
        // Enter and Escape do not end the trace dialog.
        return LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL;
    case WM_SIZE:
        LayOutDialog(dialog);
        return TRUE;
    case WM_DESTROY:
        // The rectangle has to be read while the window still exists.
        SavePosition(dialog);
        Lists().Clear();
        Lists().Attach(nullptr);
        PostQuitMessage(0);
        return FALSE;
    }
    return FALSE;
}

}  // namespace commspy
