// The dialogs and texts of the parameter files, transfers, backup and copy,
// documentation print and offline programming.
#include <windows.h>

#include "ZrcFile.h"
#include "Zrcb.h"

namespace {

// Closing a dialog from its caption menu reaches the dialog procedure as IDCANCEL, so a dialog
// without a Cancel button can still receive that command.
constexpr DWORD kDialog = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
// LBS_NOTIFY is what makes a list report selection changes and double clicks to its dialog.
// LBS_SORT is left out so that lines keep the order in which they are added.
constexpr DWORD kList = LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
// An automatic radio button clears the others of its group. A group begins at a control with
// WS_GROUP and runs in item order, so just the first button of a set gets that style.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
constexpr DWORD kEditStyle = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;

// Both file-open dialogs share these items and therefore their ids. The last four numbers of an
// item are x, y, width and height.
std::vector<zrm::DialogItemTemplate> OpenItems(bool offline) {
    std::vector<zrm::DialogItemTemplate> items = {
        {501, "STATIC", "File name:", SS_LEFT, 0, 8, 6, 60, 10},
        {201, "EDIT", "", kEditStyle, 0, 8, 18, 150, 14},
        {202, "STATIC", "", SS_LEFT, 0, 8, 36, 150, 10},
        {101, "LISTBOX", "", kList, 0, 8, 50, 150, 100},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 170, 18, 50, 14},
        {IDCANCEL, "BUTTON", "Cancel", kButton, 0, 170, 36, 50, 14},
    };
    // The extra controls stand in the right column below Cancel, which ends at y 50. The radio
    // buttons reach x 170 + 60 = 230, which is why the offline dialog is 240 wide and the plain
    // one 230.
    if (offline) {
        items.push_back({4, "BUTTON", "&Print", kButton, 0, 170, 54, 50, 14});
        // 701 opens the radio group; 702 and 703 belong to it because they follow it directly, so
        // their order matters.
        items.push_back({701, "BUTTON", "ZRC setpoint", kRadio | WS_GROUP, 0, 170, 80, 60, 10});
        items.push_back({702, "BUTTON", "Default", kRadio, 0, 170, 94, 60, 10});
        items.push_back({703, "BUTTON", "Custom", kRadio, 0, 170, 108, 60, 10});
    }
    return items;
}

// Both buttons get the same rectangle, so no more than one of them may be visible at a time. The
// code that runs the dialog has to switch them as a pair.
std::vector<zrm::DialogItemTemplate> TextModeItems(int x, int y) {
    return {{IDC_DEFAULT_TEXTS, "BUTTON", "Default", kButton, 0, x, y, 45, 14, true},
            {IDC_CUSTOM_TEXTS, "BUTTON", "Custom", kButton, 0, x, y, 45, 14, true}};
}

}  // namespace

// Appends to the tables the caller passes in and clears nothing, so entries that are already there
// remain.
void AddParamFileResources(zrm::Resources& r) {
    // The source field is read-only, so its text comes from the program and not from typing. IDOK
    // is 1 and IDCANCEL is 2, hence the dialog's own buttons start at 3.
    r.dialogs.push_back({IDD_BACKUPCOPY, "Copy ZRC settings", kDialog, 0, 0, 0, 300, 200, {
        {500, "BUTTON", "Option", BS_GROUPBOX, 0, 8, 4, 284, 44},
        {701, "BUTTON", "ZRC   -> FILE:", kRadio | WS_GROUP, 0, 14, 14, 90, 10},
        {702, "BUTTON", "ZRC   -> ZRC", kRadio, 0, 110, 14, 90, 10},
        {703, "BUTTON", "FILE: -> ZRC", kRadio, 0, 200, 14, 90, 10},
        {502, "STATIC", "Source", SS_LEFT, 0, 8, 52, 60, 10},
        {201, "EDIT", "", kEditStyle | ES_READONLY, 0, 8, 62, 284, 14},
        {503, "STATIC", "Destination", SS_LEFT, 0, 8, 80, 60, 10},
        {101, "LISTBOX", "", kList, 0, 8, 90, 284, 80},
        {3, "BUTTON", "&Source..", kButton, 0, 8, 178, 50, 14},
        {4, "BUTTON", "&Dest..", kButton, 0, 64, 178, 50, 14},
        {IDOK, "BUTTON", "Copy", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 180, 178, 50, 14},
        {IDCANCEL, "BUTTON", "Close", kButton, 0, 242, 178, 50, 14},
    }});
    r.dialogs.push_back({IDD_OPENFILE, "Restore from FILE", kDialog, 0, 0, 0, 230, 160, OpenItems(false)});
    r.dialogs.push_back({IDD_OFFLINEOPEN, "ZRC programming", kDialog, 0, 0, 0, 240, 160, OpenItems(true)});
    // Uses the ids of the open dialogs for the name field (201) and the line below it (202), but
    // has no file list 101.
    r.dialogs.push_back({IDD_SAVEFILE, "Backup to FILE", kDialog, 0, 0, 0, 230, 70, {
        {501, "STATIC", "File name:", SS_LEFT, 0, 8, 6, 60, 10},
        {201, "EDIT", "", kEditStyle, 0, 8, 18, 150, 14},
        {202, "STATIC", "", SS_LEFT, 0, 8, 36, 150, 10},
        {IDOK, "BUTTON", "Save", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 170, 18, 50, 14},
        {IDCANCEL, "BUTTON", "Cancel", kButton, 0, 170, 36, 50, 14},
    }});
    // The caption is empty and has to be set at run time. The progress bar's window class comes
    // from the common controls; without that class registered the dialog can't be created.
    r.dialogs.push_back({IDD_TRANSFER, "", kDialog, 0, 0, 0, 200, 60, {
        {201, PROGRESS_CLASS, "", 0, 0, 8, 10, 184, 12},
        {IDCANCEL, "BUTTON", "Cancel", kButton, 0, 75, 36, 50, 14},
    }});
    // There is no button here, so the code that shows the box also has to take it down.
    r.dialogs.push_back({IDD_CHECKTYPE, "Checking ZRC type.", kDialog, 0, 0, 0, 140, 40, {
        {201, "STATIC", "Please wait.", SS_CENTER, 0, 8, 14, 124, 10},
    }});
    // Three list columns start at x 8, 136 and 254. Lists 102 and 103 start disabled and accept no
    // selection until the dialog's code enables them. The height of 60 given for each combo box
    // includes its dropped-down list.
    r.dialogs.push_back({IDD_DOCPRINT, "Print selected ZRC settings", kDialog, 0, 0, 0, 400, 230, {
        {32, "STATIC", "Network", SS_LEFT, 0, 8, 4, 120, 10},
        {101, "LISTBOX", "", kList, 0, 8, 16, 120, 150},
        {504, "STATIC", "Functions", SS_LEFT, 0, 136, 4, 100, 10},
        {102, "LISTBOX", "", kList | WS_DISABLED, 0, 136, 16, 110, 150},
        {505, "STATIC", "Settings", SS_LEFT, 0, 254, 4, 100, 10},
        {103, "LISTBOX", "", kList | WS_HSCROLL | WS_DISABLED, 0, 254, 16, 140, 150},
        {33, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL, 0, 8, 176, 120, 60},
        {34, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL, 0, 136, 176, 110, 60},
        {IDOK, "BUTTON", "Print", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 280, 208, 50, 14},
        {IDCANCEL, "BUTTON", "Close", kButton, 0, 342, 208, 50, 14},
    }});
    // Built as a separate vector because the two text buttons are appended before the dialog is
    // stored. They take x 110 to 155, between Save, which ends at 103, and Close, which starts at
    // 167.
    std::vector<zrm::DialogItemTemplate> functions = {
        {101, "LISTBOX", "", kList, 0, 8, 8, 204, 140},
        {IDOK, "BUTTON", "Edit...", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 8, 156, 45, 14},
        {3, "BUTTON", "Save...", kButton, 0, 58, 156, 45, 14},
        {IDCANCEL, "BUTTON", "Close", kButton, 0, 167, 156, 45, 14},
    };
    // The returned vector lives until the loop ends, so the references stay valid while each item
    // is copied.
    for (auto& i : TextModeItems(110, 156)) functions.push_back(i);
    r.dialogs.push_back({IDD_OFFLINEFUNCTIONS, "ZRC programming - Functions", kDialog, 0, 0, 0, 220, 176, functions});
    // The two lists carry the ids that the parameter view uses for measurements and settings. Here
    // the upper one is just 4 high and the lower one 140, so nearly all the room goes to the
    // settings.
    std::vector<zrm::DialogItemTemplate> params = {
        {IDC_UNITTEXT, "STATIC", "", SS_LEFT, 0, 8, 4, 284, 10},
        {IDC_LIST, "LISTBOX", "", kList | LBS_EXTENDEDSEL, 0, 8, 16, 284, 4},
        {IDC_LIST2, "LISTBOX", "", kList, 0, 8, 24, 284, 140},
        {IDOK, "BUTTON", "Change", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 8, 170, 50, 14},
        {IDCANCEL, "BUTTON", "Close", kButton, 0, 242, 170, 50, 14},
    };
    for (auto& i : TextModeItems(120, 170)) params.push_back(i);
    r.dialogs.push_back({IDD_OFFLINEPARAMS, "ZRC programming - Settings", kDialog, 0, 0, 0, 300, 190, params});
    // Label 501 is empty and the bar has no range of its own; both are filled while the conversion
    // runs.
    r.dialogs.push_back({IDD_CONVERTFILE, "Converting file", kDialog, 0, 0, 0, 200, 70, {
        {501, "STATIC", "", SS_LEFT, 0, 8, 4, 184, 10},
        {201, PROGRESS_CLASS, "", 0, 0, 8, 18, 184, 12},
        {IDCANCEL, "BUTTON", "Cancel", kButton, 0, 75, 44, 50, 14},
    }});
    r.dialogs.push_back({IDD_PRINTFILE, "Printing setpoint file", kDialog, 0, 0, 0, 160, 40, {
        {201, "STATIC", "Please wait.", SS_CENTER, 0, 8, 14, 144, 10},
    }});
    // Texts are found by number, not by position, so the order of the rows is free but a number
    // must keep its meaning. Gaps in the numbering are normal.
    const std::pair<UINT, const char*> texts[] = {
        {50, "ZRC programming - Save Settings file"},
        {110, "-"},
        {111, "OK"},
        {112, "*"},
        {200, "NO connections to ZRC driver"},
        {215, "Error detected while uploading ZRC"},
        {216, "Error detected while downloading to ZRC"},
        {217, "Can't allocate memory for {{TEMP}}.ZRC file"},
        {229, "System addresses marked with * indicates wrong ZRC type!"},
        {231, "No parameters in ZRC"},
        {232, "Checksum error! Not a valid file"},
        {233, "Not a valid file"},
        {236, "Illegal file extension"},
        {240, "Source status"},
        {241, "Destination status"},
        {251, "Another file already has this name - Use anyway?"},
        {252, "Cannot open file!"},
        {253, "No filename specified."},
        {254, "Error detected in filename."},
        {255, "Wildcards not allowed."},
        {256, "Filename exceded 8 characters"},
        {257, "Cannot write to file! Out of diskspace"},
        {259, "Cannot write to file!"},
        {412, "No parameters in this function"},
        {1006, "File name"},
        {1010, "ZRC documentation report"},
        {1011, "Page"},
        {1012, "Printed by"},
        {1015, "Par. name"},
        {1016, "User defined text"},
        {1017, "Value"},
        {1031, "From"},
        {1032, "To"},
        {1050, "Print All Networks"},
        {1051, "Print Selected Network"},
        {1052, "Show Selected Network"},
        {1055, "Standard report"},
        {1056, "Compressed report"},
        {1101, "Print"},
        {1102, "Show"},
    };
    // emplace does not overwrite: a text already stored under a number stays as it is.
    for (const auto& [number, text] : texts) r.strings.emplace(number, text);
}
