// The controller-parameter program's resources: its dialogs and texts.
#include <windows.h>

#include "Zrcb.h"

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
    };
    r.icon_names = {"ZRCB", "BarGraph"};
    r.version.file = {4, 2, 0, 1};
    r.version.strings = {{"FileVersion", "4.2.0.1"}, {"ProductName", "ZRCB"}};
    r.file_name = "ZRCB.EXE";
    return r;
}());

}  // namespace

// Called by the program's start so that the table is linked into every program.
void LinkZrcbResources() {}
