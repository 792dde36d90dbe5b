// The program's resources: the scan settings dialog, the icons and the
// default texts (the text table's fallback).
#include "Taskrun32.h"

namespace {

const zrm::ResourceRegistration kResources(nullptr, [] {
    zrm::Resources r;
    const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
    const DWORD combo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    const DWORD list = LBS_NOTIFY | LBS_MULTIPLESEL | WS_BORDER | WS_VSCROLL | WS_TABSTOP;
    r.dialogs.push_back({IDD_SETUP_SCAN, "Setup Network Scan",
                         DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_TOPMOST, 0, 0, 420, 250, {
        {IDC_AVAILABLE, "LISTBOX", "", list, 0, 6, 16, 130, 120},
        {IDC_ADD, "BUTTON", "&Add >>", BS_PUSHBUTTON | WS_TABSTOP, 0, 140, 40, 50, 14},
        {IDC_REMOVE, "BUTTON", "<< &Remove", BS_PUSHBUTTON | WS_TABSTOP, 0, 140, 60, 50, 14},
        {IDC_SCANON, "LISTBOX", "", list | LBS_USETABSTOPS, 0, 194, 16, 220, 120},
        {200, "STATIC", "Scan On", SS_LEFT, 0, 194, 4, 100, 10},
        {IDC_FE_ZRA, "BUTTON", "ZRA", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 6, 140, 40, 10},
        {IDC_FE_SM, "BUTTON", "ZR-SM", BS_AUTORADIOBUTTON, 0, 50, 140, 40, 10},
        {IDC_FE_SC, "BUTTON", "ZR-SC", BS_AUTORADIOBUTTON, 0, 94, 140, 40, 10},
        {201, "STATIC", "Frequency", SS_LEFT, 0, 6, 156, 50, 10},
        {IDC_FREQUENCY, "COMBOBOX", "", combo, 0, 60, 154, 70, 80},
        {202, "STATIC", "Time", SS_LEFT, 0, 6, 172, 50, 10},
        {IDC_HOUR, "EDIT", "", edit | ES_NUMBER, 0, 60, 170, 16, 12},
        {IDC_MINUTE, "EDIT", "", edit | ES_NUMBER, 0, 80, 170, 16, 12},
        {203, "STATIC", "Day", SS_LEFT, 0, 6, 188, 50, 10},
        {IDC_DAY, "COMBOBOX", "", combo, 0, 60, 186, 50, 80},
        {204, "STATIC", "Date", SS_LEFT, 0, 6, 204, 50, 10},
        {IDC_DATE, "EDIT", "", edit | ES_NUMBER, 0, 60, 202, 16, 12},
        {205, "STATIC", "Scan every", SS_LEFT, 0, 140, 156, 60, 10},
        {IDC_USERDEFINE, "EDIT", "", edit | ES_NUMBER, 0, 204, 154, 30, 12},
        {206, "STATIC", "Retry cycle", SS_LEFT, 0, 140, 172, 60, 10},
        {IDC_RETRYCYCLE, "EDIT", "", edit | ES_NUMBER, 0, 204, 170, 30, 12},
        {207, "STATIC", "Retry attempts", SS_LEFT, 0, 140, 188, 60, 10},
        {IDC_RETRIES, "EDIT", "", edit | ES_NUMBER, 0, 204, 186, 30, 12},
        {208, "STATIC", "Alarm type", SS_LEFT, 0, 140, 204, 60, 10},
        {IDC_ALARMTYPE, "COMBOBOX", "", combo, 0, 204, 202, 70, 60},
        {209, "STATIC", "Busy delay", SS_LEFT, 0, 280, 156, 60, 10},
        {IDC_BUSYDELAY, "EDIT", "", edit | ES_NUMBER, 0, 344, 154, 24, 12},
        {IDC_CALLBACK, "BUTTON", "Scan via Callback", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 280, 172, 90, 10},
        {IDC_DISABLED, "BUTTON", "Scan Disabed", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 280, 186, 90, 10},
        {IDC_COUNTS, "STATIC", "", SS_LEFT, 0, 6, 222, 120, 10},
        {IDC_NEXTUNIT, "STATIC", "", SS_LEFT, 0, 130, 222, 284, 10},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 240, 234, 50, 14},
        {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 300, 234, 50, 14},
        {IDC_PRINT, "BUTTON", "Print", BS_PUSHBUTTON | WS_TABSTOP, 0, 360, 234, 50, 14},
    }});
    r.icon_names = {"ZRAS1", "ZRAS2", "TASKRUN1", "TASKRUN2", "AULP1"};
    r.strings = {
        {300, "Automatic Program Server"},
        {302, "Maximum Scan Network Site adding count exceeded! Max Scan Network Site adding Count is 255"},
        {303, "Network Scan"},
        {308, "This application(%s) cannot be closed.\nPlease exit ZRM to close the application."},
        {400, "Version"},
        {402, "The service timer could not be started: no scan and no printout will take place."},
        {418, "Illegal input"},
        {419, "Input must be in the range"},
        {423, "It is not possible to connect to Netowrk."},
        {424, "Network Scan Alarm"},
        {425, "Communication Error (Site)"},
        {426, "Communication Ok (Site)"},
        {430, "It is not possible to setup Callback in Network."},
        {431, "It was not possible to receive Callback from Network."},
        {440, "Network Scan Report"},
        {500, "Unknown"},
        {576, "Warning"},
        {577, "Information"},
        {1000, "Hourly"},
        {1001, "Daily"},
        {1002, "Weekly"},
        {1003, "Monthly"},
        {1004, "Scan every"},
        {1010, "Sun"},
        {1011, "Mon"},
        {1012, "Tue"},
        {1013, "Wed"},
        {1014, "Thu"},
        {1015, "Fri"},
        {1016, "Sat"},
        {1020, "System alarm"},
        {1021, "Alarm"},
        {1110, "Page"},
        {1111, "Date"},
        {1112, "Time"},
        {1200, "Log name"},
        {1201, "ZRA system addr."},
        {1202, "ZRC system addr."},
        {1203, "ZRA ID code"},
        {1204, "ZRC ID code"},
        {1205, "Default text"},
        {1206, "Custom text"},
        {1207, "Log no."},
        {1208, "Log type"},
        {1209, "Block type"},
        {1210, "Block no."},
        {1211, "Par. no."},
        {1212, "Par. type"},
        {1250, "Running"},
        {1251, "Finished with success"},
        {1252, "Finished with error"},
        {1261, "List and Decimal separators specified by the system are identical."},
        {1262, "Queue Not Created"},
        {1263, "FATAL ERROR"},
        {1264, "Window Not Created [Main window]"},
        {1265, "Window Not Created [ZRAS window]"},
        {1266, "Window Not Created [AULP window]"},
        {1267, "Window Not Created [AULP icon]"},
        {1268, "Window Not Created [ALES window]"},
        {1269, "Window Not Created [ZRAS icon]"},
        {1270, "Log Export"},
    };
    r.version.file = {3, 2, 0, 1};
    r.version.strings = {{"FileVersion", "3, 2, 0, 1"}, {"ProductName", "ZRM"}};
    r.file_name = "Taskrun32.exe";
    return r;
}());

}  // namespace
