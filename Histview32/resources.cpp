// The log presentation's resources: the Select Log dialog and the texts.
#include <windows.h>

#include "SelectLog.h"

// Called by the dialogs so that the table is linked into every program.
void LinkHistviewResources() {}

namespace {
// The lambda runs while the program's static objects are constructed, so the table is registered
// before WinMain begins.
const zrm::ResourceRegistration kResources(nullptr, [] {
    zrm::Resources r;
    // Positions and sizes are in dialog units: the parameter list runs from 62 to 162, just above
    // the period row at 166. The title and the lists start without content. OK, Collect and Close
    // start disabled, so the dialog's code has to enable them. LBS_EXTENDEDSEL lets several
    // parameters be selected at once.
    r.dialogs.push_back({IDD_SELECTLOG, "Select Log", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0,
                         300, 200, {
        {IDC_SL_TITLE, "STATIC", "", SS_LEFT, 0, 8, 6, 284, 10},
        {92, "STATIC", "Log type", SS_LEFT, 0, 8, 20, 60, 10},
        {IDC_SL_TYPE, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 70, 18, 120, 80},
        {95, "STATIC", "Logs", SS_LEFT, 0, 8, 36, 60, 10},
        {IDC_SL_LOGS, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 70, 34, 220, 80},
        {51, "STATIC", "Parameters", SS_LEFT, 0, 8, 52, 60, 10},
        {IDC_SL_PARAMS, "LISTBOX", "",
         LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_USETABSTOPS | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 0, 8, 62, 282, 100},
        {504, "STATIC", "Period", SS_LEFT, 0, 8, 168, 40, 10},
        {IDC_SL_PERIOD, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 50, 166, 80, 80},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_DISABLED, 0, 140, 182, 45, 14},
        {IDC_SL_COLLECT, "BUTTON", "&Collect", BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, 0, 190, 182, 45, 14},
        {IDCANCEL, "BUTTON", "Close", BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, 0, 240, 182, 45, 14},
    }});
    // The code finds texts by number, so a number must keep its meaning. Saving a user list asks
    // 260 under the caption 576, and deleting one uses 61, 62 and 250. The trailing blank of 1132
    // separates it from the characters CheckSpecialCharacters appends. That function and
    // DeleteUserList load messages into 81 bytes and captions into 41, closing zero included,
    // which limits the length of a new wording.
    r.strings = {
        {2, "version"},
        {3, "LOG Presentation"},
        {4, "LOG Printing"},
        {5, "LOG Exporting"},
        {6, "Setup Log lists"},
        {7, "Select Log lists"},
        {8, "Log viewer"},
        {9, "Print graph survey"},
        {11, "Histview32"},
        {18, "This application(%s) cannot be closed.\nPlease exit ZRM to close the application."},
        {19, "Information"},
        {61, "Delete"},
        {62, "Do You want to delete"},
        {103, "Cancel"},
        {104, "Close"},
        {250, "Delete failed"},
        {260, "Another list already has this name - Use anyway?"},
        {418, "Illegal input"},
        {419, "Input must be in the range"},
        {500, "Can't allocate the log info structure"},
        {501, "Can't allocate initial Log data"},
        {502, "Could not allocate enough memory for Log data"},
        {510, "GlobalLock returned NULL"},
        {575, "Error"},
        {576, "Warning"},
        {810, "All"},
        {811, "ZRM"},
        {812, "ZRA"},
        {813, "TREND"},
        {814, " SERVICE"},
        {815, " FOOD SAFETY"},
        {817, "ZR-SC"},
        {1126, "Could not open ZRLIST.DAT"},
        {1127, "Could not open ZRTBRUG.DAT"},
        {1132, "Following characters are not allowed "},
        {2001, "NO LOGS DEFINED!"},
        {2002, "It was not possible to collect log data!"},
        {2003, "Log data will be saved in a moment. Please wait!"},
        {2004, "Do You want to present log data?"},
    };
    r.icons = {1};
    // The file version stands here as four numbers and again as the FileVersion string below; both
    // have to be changed together.
    r.version.file = {4, 2, 0, 7};
    r.version.strings = {{"FileVersion", "4.2.0.7"}, {"ProductName", "Histview32"}};
    r.file_name = "HISTVIEW32.EXE";
    return r;
}());
}  // namespace
