// The controller-parameter program's resources: its dialogs and texts.
#include <windows.h>

#include "Zrcb.h"
#include "ZrcFile.h"

namespace {

constexpr DWORD kDialog = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kList = LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;

const zrm::ResourceRegistration kResources(nullptr, [] {
    zrm::Resources r;
    r.dialogs.push_back({IDD_UNITLIST, "ZRC Controllers - Selection list", kDialog, 0, 0, 0, 260, 200, {
        {504, "STATIC", "System address", SS_LEFT, 0, 8, 6, 60, 10},
        {505, "STATIC", "ID-code", SS_LEFT, 0, 70, 6, 70, 10},
        {506, "STATIC", "Code No.", SS_LEFT, 0, 150, 6, 60, 10},
        {IDC_LIST, "LISTBOX", "", kList | LBS_SORT | LBS_EXTENDEDSEL, 0, 8, 18, 244, 150},
        {IDC_NETWORK, "BUTTON", "&Network...", kButton, 0, 8, 176, 60, 14},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 130, 176, 55, 14},
        {IDCANCEL, "BUTTON", "Close", kButton, 0, 195, 176, 55, 14},
    }});
    r.dialogs.push_back({IDD_ZRC47CHECK, "Checking ZRC mode.", kDialog, 0, 0, 0, 140, 40, {
        {201, "STATIC", "Please wait.", SS_CENTER, 0, 8, 14, 124, 10},
    }});
    r.dialogs.push_back({IDD_NETWORKCHOICE, "Select network", kDialog, 0, 0, 0, 180, 150, {
        {IDC_LIST, "LISTBOX", "", kList | LBS_SORT, 0, 8, 8, 164, 110},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_DISABLED, 0, 40, 126, 55, 14},
        {IDCANCEL, "BUTTON", "Cancel", kButton, 0, 110, 126, 55, 14},
    }});
    r.dialogs.push_back({IDD_FUNCTIONS, "Controllers - Functions", kDialog, 0, 0, 0, 220, 200, {
        {IDC_UNITTEXT, "STATIC", "", SS_LEFT, 0, 8, 6, 204, 10},
        {IDC_LIST, "LISTBOX", "", kList, 0, 8, 20, 204, 140},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 8, 168, 45, 14},
        {IDC_LOGS, "BUTTON", "&Logs...", kButton, 0, 58, 168, 45, 14},
        {IDC_ALARMS, "BUTTON", "&Alarms...", kButton, 0, 108, 168, 45, 14},
        {IDCANCEL, "BUTTON", "Close", kButton, 0, 167, 168, 45, 14},
        {IDC_DEFAULT_TEXTS, "BUTTON", "Default", kButton, 0, 8, 184, 45, 12, true},
        {IDC_CUSTOM_TEXTS, "BUTTON", "Custom", kButton, 0, 8, 184, 45, 12, true},
        {501, "STATIC", "", SS_LEFT, 0, 60, 186, 150, 10},
    }});
    r.dialogs.push_back({IDD_PARAMVIEW, "", kDialog, 0, 0, 0, 300, 250, {
        {IDC_UNITTEXT, "STATIC", "", SS_LEFT, 0, 8, 6, 284, 10},
        {502, "STATIC", "Measurements", SS_LEFT, 0, 8, 18, 100, 10},
        {IDC_LIST, "LISTBOX", "", kList | LBS_EXTENDEDSEL, 0, 8, 28, 284, 100},
        {503, "STATIC", "Settings", SS_LEFT, 0, 8, 132, 100, 10},
        {IDC_LIST2, "LISTBOX", "", kList, 0, 8, 142, 284, 80},
        {IDC_LOGS, "BUTTON", "&Trend", kButton, 0, 8, 228, 50, 14},
        {IDOK, "BUTTON", "Change", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 125, 228, 50, 14},
        {IDCANCEL, "BUTTON", "Close", kButton, 0, 242, 228, 50, 14},
        {IDC_DEFAULT_TEXTS, "BUTTON", "Default", kButton, 0, 60, 228, 45, 14, true},
        {IDC_CUSTOM_TEXTS, "BUTTON", "Custom", kButton, 0, 60, 228, 45, 14, true},
        {501, "STATIC", "", SS_LEFT, 0, 180, 18, 110, 10},
    }});
    r.dialogs.push_back({IDD_ALARMVIEW, "", kDialog, 0, 0, 0, 300, 200, {
        {IDC_UNITTEXT, "STATIC", "", SS_LEFT, 0, 8, 6, 284, 10},
        {502, "STATIC", "Alarm text", SS_LEFT, 0, 8, 18, 150, 10},
        {503, "STATIC", "Status", SS_LEFT, 0, 200, 18, 80, 10},
        {IDC_LIST2, "LISTBOX", "", kList, 0, 8, 28, 284, 130},
        {IDC_PROGRESS, PROGRESS_CLASS, "", 0, 0, 8, 162, 284, 8},
        {17, "STATIC", "", SS_LEFT, 0, 8, 172, 140, 10},
        {18, "STATIC", "", SS_LEFT, 0, 150, 172, 140, 10},
        {IDOK, "BUTTON", "Reset", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 8, 182, 50, 14},
        {IDCANCEL, "BUTTON", "Close", kButton, 0, 242, 182, 50, 14},
        {IDC_DEFAULT_TEXTS, "BUTTON", "Default", kButton, 0, 60, 182, 45, 14, true},
        {IDC_CUSTOM_TEXTS, "BUTTON", "Custom", kButton, 0, 60, 182, 45, 14, true},
    }});
    r.dialogs.push_back({IDD_SETANALOG, "", kDialog, 0, 0, 0, 200, 110, {
        {501, "BUTTON", "Actual value", BS_GROUPBOX, 0, 6, 4, 120, 26},
        {IDC_CURRENT, "STATIC", "", SS_LEFT, 0, 12, 15, 108, 10},
        {502, "BUTTON", "New value", BS_GROUPBOX, 0, 6, 34, 120, 30},
        {IDC_NEWVALUE, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 12, 45, 108, 14},
        {IDC_MAXIMUM, "STATIC", "", SS_LEFT, 0, 150, 4, 44, 10},
        {IDC_GAUGE, "STATIC", "", SS_LEFT, 0, 134, 16, 10, 70},
        {IDC_SCROLL, "SCROLLBAR", "", SBS_VERT, 0, 150, 16, 10, 70},
        {IDC_MINIMUM, "STATIC", "", SS_LEFT, 0, 150, 88, 44, 10},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 10, 88, 50, 14},
        {IDCANCEL, "BUTTON", "Cancel", kButton, 0, 70, 88, 50, 14},
    }});
    r.dialogs.push_back({IDD_SETBOOL, "", kDialog, 0, 0, 0, 160, 76, {
        {IDC_BOOLSTATE, "STATIC", "", SS_LEFT, 0, 10, 6, 140, 10},
        {502, "BUTTON", "New value", BS_GROUPBOX, 0, 6, 18, 148, 28},
        {IDC_ON, "BUTTON", "ON", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 20, 30, 50, 12},
        {IDC_OFF, "BUTTON", "OFF", BS_AUTORADIOBUTTON, 0, 90, 30, 50, 12},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 20, 54, 50, 14},
        {IDCANCEL, "BUTTON", "Cancel", kButton, 0, 90, 54, 50, 14},
    }});
    r.dialogs.push_back({IDD_SETTIME, "", kDialog, 0, 0, 0, 160, 70, {
        {501, "BUTTON", "Time", BS_GROUPBOX, 0, 6, 4, 148, 34},
        {IDC_HOURS, "EDIT", "", ES_NUMBER | WS_BORDER | WS_TABSTOP, 0, 30, 16, 30, 14},
        {204, "STATIC", ":", SS_CENTER, 0, 62, 18, 8, 10},
        {IDC_MINUTES, "EDIT", "", ES_NUMBER | WS_BORDER | WS_TABSTOP, 0, 72, 16, 30, 14},
        {IDC_SCROLL, "SCROLLBAR", "", SBS_VERT, 0, 106, 14, 10, 18},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 20, 48, 50, 14},
        {IDCANCEL, "BUTTON", "Cancel", kButton, 0, 90, 48, 50, 14},
    }});
    r.dialogs.push_back({IDD_SETALARM, "", kDialog, 0, 0, 0, 160, 60, {
        {205, "STATIC", "Reset alarm in ZRC ?", SS_CENTER, 0, 8, 12, 144, 10},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 20, 38, 50, 14},
        {IDCANCEL, "BUTTON", "Cancel", kButton, 0, 90, 38, 50, 14},
    }});
    // Parameter lists and the plant overview.
    r.dialogs.push_back({IDD_PARLISTS, "Plant overview", kDialog, 0, 0, 0, 300, 210, {
        {201, "STATIC", "Name", SS_LEFT, 0, 8, 6, 80, 10},
        {202, "STATIC", "Title", SS_LEFT, 0, 90, 6, 80, 10},
        {203, "STATIC", "Autostart", SS_LEFT, 0, 240, 6, 50, 10},
        {IDC_LIST, "LISTBOX", "", kList | LBS_SORT, 0, 8, 18, 220, 130},
        {5, "BUTTON", "&New", kButton, 0, 236, 20, 56, 14},
        {4, "BUTTON", "&Edit", kButton, 0, 236, 38, 56, 14},
        {3, "BUTTON", "&Delete", kButton, 0, 236, 56, 56, 14},
        {501, "BUTTON", "Autostart", BS_GROUPBOX, 0, 232, 76, 64, 40},
        {6, "BUTTON", "&On", kButton, 0, 236, 86, 56, 12},
        {7, "BUTTON", "O&ff", kButton, 0, 236, 100, 56, 12},
        {1001, "BUTTON", "Front end", BS_GROUPBOX, 0, 8, 152, 120, 26},
        {1000, "BUTTON", "ZRA", BS_AUTORADIOBUTTON | WS_GROUP, 0, 14, 162, 50, 12},
        {1002, "BUTTON", "ZR-SC", BS_AUTORADIOBUTTON, 0, 70, 162, 50, 12},
        {204, "STATIC", "", SS_LEFT, 0, 8, 182, 220, 10, true},
        {8, "BUTTON", "&BarGraph", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 8, 192, 60, 14},
        {1, "BUTTON", "&List", kButton, 0, 74, 192, 60, 14},
        {IDCANCEL, "BUTTON", "Close", kButton, 0, 236, 192, 56, 14},
    }});
    r.dialogs.push_back({IDD_EDITPARLIST, "Edit Plant overview", kDialog, 0, 0, 0, 420, 260, {
        {514, "BUTTON", "Name", BS_GROUPBOX, 0, 6, 4, 110, 26},
        {201, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 12, 14, 98, 12},
        {513, "BUTTON", "Title", BS_GROUPBOX, 0, 122, 4, 180, 26},
        {202, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 128, 14, 168, 12},
        {IDC_LIST, "LISTBOX", "", LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_EXTENDEDSEL | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 0, 6, 34, 408, 90},
        {501, "STATIC", "System address", SS_LEFT, 0, 6, 128, 100, 10},
        {IDC_LIST2, "LISTBOX", "", kList, 0, 6, 138, 150, 90},
        {103, "LISTBOX", "", kList, 0, 162, 138, 198, 90},
        {713, "BUTTON", "Parameters used in all func.", BS_AUTO3STATE | WS_TABSTOP, 0, 162, 230, 130, 12},
        {515, "BUTTON", "ZRC text", BS_GROUPBOX, 0, 300, 226, 60, 28},
        {IDC_DEFAULT_TEXTS, "BUTTON", "Default", kButton, 0, 306, 236, 48, 12, true},
        {IDC_CUSTOM_TEXTS, "BUTTON", "Custom", kButton, 0, 306, 236, 48, 12, true},
        {14, "BUTTON", "&Add", kButton, 0, 6, 232, 44, 14},
        {13, "BUTTON", "&Delete", kButton, 0, 54, 232, 44, 14},
        {15, "BUTTON", "&Color...", kButton | WS_DISABLED, 0, 102, 232, 50, 14},
        {IDOK, "BUTTON", "&Save", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 366, 214, 48, 14},
        {IDCANCEL, "BUTTON", "Cancel", kButton, 0, 366, 232, 48, 14},
    }});
    r.dialogs.push_back({IDD_OVERVIEW, "", kDialog, 0, 0, 0, 330, 220, {
        {502, "STATIC", "ZRC / ZRL", SS_LEFT, 0, 8, 6, 80, 10},
        {503, "STATIC", "Parameters", SS_LEFT, 0, 90, 6, 100, 10},
        {504, "STATIC", "Status", SS_LEFT, 0, 260, 6, 60, 10},
        {IDC_LIST, "LISTBOX", "", kList | LBS_EXTENDEDSEL | LBS_MULTIPLESEL, 0, 8, 18, 314, 170},
        {5, "BUTTON", "&Service", kButton, 0, 8, 196, 40, 14},
        {63, "BUTTON", "&Alarms", kButton, 0, 52, 196, 40, 14},
        {65, "BUTTON", "&Logs", kButton, 0, 96, 196, 40, 14},
        {3, "BUTTON", "&Trend", kButton, 0, 140, 196, 40, 14},
        {4, "BUTTON", "&Print", kButton, 0, 184, 196, 40, 14},
        {1, "BUTTON", "&Change", kButton, 0, 228, 196, 40, 14},
        {IDCANCEL, "BUTTON", "Close", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 282, 196, 40, 14},
    }});
    r.strings = {
        {2, "version"},
        {3, "ZRC Controller"},
        {4, "Copy ZRC settings"},
        {5, "Print selected ZRC settings"},
        {6, "ZRC settings programming"},
        {7, "ZRC Plant lists"},
        {8, "Setup Plant lists"},
        {9, "ZRC Controller"},
        {10, "ZRC Controller"},
        {11, "ZRC Controllers - Selection list"},
        {12, "ZRC Source list"},
        {13, "ZRC Destination list"},
        {14, "Print ZRC settings"},
        {15, "Network - Selection list"},
        {19, "ZR-SC Controllers - Selection list"},
        {20, "Controllers - Functions"},
        {21, "ZR-SC Controllers - Functions"},
        {51, "FATAL ERROR"},
        {52, "Window Not Created"},
        {100, "OFF"},
        {101, "ON"},
        {201, "Communication error"},
        {230, "ZRC types are different"},
        {202, "Refused"},
        {400, "Trend logging will now be stopped !"},
        {401, "Do You want to close trend log"},
        {411, "No ZR units are found"},
        {417, "All ZR units cannot be shown in listbox"},
        {418, "Illegal input"},
        {419, "Input must be in the range"},
        {423, "There is no PRINTER installed"},
        {421, "All listes cannot be shown in listbox"},
        {431, "Missing ZRC description file! UPLOAD file"},
        {435, "No authorization to this ZRC"},
        {451, "Error detected, while allocating heap memory"},
        {455, "Cannot execute HISTVIEW task!"},
        {575, "Error"},
        {1000, "ZRC setpoint changed by"},
        {1001, "Code No"},
        {1002, "Prog. Ver."},
        {1003, "System address"},
        {1004, "Old value"},
        {1005, "New value"},
        {576, "Warning"},
        {5000, "Queue Not Created"},
        {5006, "Error in authorization"},
        {5007, "Controller is Offline"},
        {5008, "is offline"},
        {5009, "Cannot change setpoint"},
        // trend curves
        {441, "Maximum of 8 trend curves exceded"},
        {450, "Cannot execute CURVEPLOT task!"},
        // bar graph
        {76, "TrueType fonts are missing! Text is disabled"},
        {78, "TrueType fonts are not enabled! Text is disabled"},
        {79, "Not enogh space to display Parameter text"},
        {1103, "Close"},
        // parameter lists and the plant overview
        {61, "Delete"},
        {62, "Do You want to delete"},
        {70, "Select Plant overview"},
        {71, "Setup Plant overview"},
        {203, "Connected to network:"},
        {210, "Error detected while allocating RAM"},
        {235, "Conflict between plantlists and description file"},
        {250, "Delete failed"},
        {442, "Maximum of 50 selections exceded"},
        {443, "This ZRC parameter is already in the list."},
        {446, "Another list already has this name - Use anyway?"},
        {447, "Please specify a plant list name."},
        {448, "At least one parameter must be specified."},
        {449, "NO LISTS DEFINED!"},
        {460, "The Plant overview has changed."},
        {461, "Do you want to save the changes?"},
        {5003, "do you want to delete the selected parameter"},
        {5005, "Following characters are not allowed"},
        {1011, "Page"},
        {1020, "ZRC plantlist printed by"},
        {1025, "ID-code"},
        {1026, "Parameter"},
        {1027, "Status"},
    };
    r.icon_names = {"ZRCB", "BarGraph"};
    r.version.file = {4, 2, 0, 1};
    r.version.strings = {{"FileVersion", "4.2.0.1"}, {"ProductName", "ZRCB"}};
    r.file_name = "ZRCB.EXE";
    // Parameter files, transfers, backup, documentation and offline programming.
    AddParamFileResources(r);
    return r;
}());

}  // namespace

// Called by the program's start so that the table is linked into every program.
void LinkZrcbResources() {}
