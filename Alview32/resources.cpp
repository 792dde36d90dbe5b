// The alarm presentation's resources: the alarm list, accepting and system
// alarm dialogs, the accelerators and the default texts.
#include <windows.h>

#include "Alview32.h"
#include "commctrl.h"

namespace {
const zrm::ResourceRegistration kResources(nullptr, [] {
    zrm::Resources r;
    const DWORD push = BS_PUSHBUTTON | WS_TABSTOP;
    r.dialogs.push_back({IDD_ALARM_HISTORY, "ZRM Alarm History",
                         WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0, 0, 0,
                         480, 260, {
        {IDC_ALARMS, "SysListView32", "", LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 0, 4, 4, 472, 226},
        {IDC_STATUS, "STATIC", "Status:", SS_LEFT, 0, 4, 236, 40, 9},
        {IDC_COUNTER, "STATIC", "", SS_LEFT, 0, 46, 236, 60, 9},
        {IDC_PERIOD, "STATIC", "", SS_LEFT, 0, 4, 247, 110, 9},
        {IDC_SERVICE, "BUTTON", "&Service", push, 0, 118, 240, 40, 14},
        {IDC_HIDE, "BUTTON", "&Hide", push, 0, 162, 240, 40, 14},
        {IDC_NEXT_PERIOD, "BUTTON", "", BS_OWNERDRAW | WS_TABSTOP, 0, 206, 240, 16, 14},
        {IDC_PREV_PERIOD, "BUTTON", "", BS_OWNERDRAW | WS_TABSTOP, 0, 224, 240, 16, 14},
        {IDC_VIEWS, "BUTTON", "&Views...", push, 0, 244, 240, 44, 14},
        {IDC_PRINT, "BUTTON", "&Print", push, 0, 292, 240, 44, 14},
        {IDC_ACCEPT, "BUTTON", "&Accept", push, 0, 340, 240, 44, 14},
        {IDCANCEL, "BUTTON", "Close", push, 0, 432, 240, 44, 14},
    }});
    r.dialogs.push_back({IDD_VIEW_OPTIONS, "Report Views", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0,
                         300, 250, {
        {200, "STATIC", "Period:", SS_LEFT, 0, 6, 8, 40, 10},
        {32, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 50, 6, 90, 80},
        {227, "STATIC", "", SS_LEFT, 0, 150, 8, 60, 10},
        {228, "STATIC", "", SS_LEFT, 0, 214, 8, 60, 10},
        {226, "SCROLLBAR", "", SBS_VERT, 0, 278, 4, 10, 16},
        {28, "SysDateTimePick32", "", WS_TABSTOP, 0, 50, 24, 60, 12},
        {29, "SysDateTimePick32", "", DTS_TIMEFORMAT | WS_TABSTOP, 0, 114, 24, 40, 12},
        {30, "SysDateTimePick32", "", WS_TABSTOP, 0, 160, 24, 60, 12},
        {31, "SysDateTimePick32", "", DTS_TIMEFORMAT | WS_TABSTOP, 0, 224, 24, 40, 12},
        {20, "BUTTON", "Accepted Alarms", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 6, 44, 90, 10},
        {21, "BUTTON", "Unaccepted Alarms", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 100, 44, 90, 10},
        {40, "BUTTON", "Active Alarms", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 194, 44, 90, 10},
        {26, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 6, 60, 140, 60},
        {16, "BUTTON", "System Addr.", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 6, 80, 80, 10},
        {38, "EDIT", "", WS_BORDER | WS_TABSTOP, 0, 90, 78, 20, 12},
        {37, "EDIT", "", WS_BORDER | WS_TABSTOP, 0, 114, 78, 24, 12},
        {33, "EDIT", "", WS_BORDER | WS_TABSTOP, 0, 142, 78, 24, 12},
        {34, "EDIT", "", WS_BORDER | WS_TABSTOP, 0, 170, 78, 30, 12},
        {17, "BUTTON", "Site ID Code", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 6, 96, 80, 10},
        {35, "EDIT", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 90, 94, 110, 12},
        {18, "BUTTON", "Controller ID Code", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 6, 112, 80, 10},
        {36, "EDIT", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 90, 110, 110, 12},
        {213, "BUTTON", "Alarm Text", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 6, 128, 80, 10},
        {215, "COMBOBOX", "", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, 0, 90, 126, 150, 80},
        {214, "BUTTON", "Custom Text", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 6, 144, 80, 10},
        {216, "COMBOBOX", "", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, 0, 90, 142, 150, 80},
        {24, "BUTTON", "Hide alarm pop-up window", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 6, 164, 150, 10},
        {1, "BUTTON", "&View", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 6, 226, 50, 14},
        {13, "BUTTON", "&Export...", push, 0, 62, 226, 50, 14},
        {14, "BUTTON", "&Lists...", push, 0, 118, 226, 50, 14},
        {15, "BUTTON", "&Default", push, 0, 174, 226, 50, 14},
        {2, "BUTTON", "Cancel", push, 0, 244, 226, 50, 14},
    }});
    r.dialogs.push_back({IDD_ACCEPTING, "Accepting alarms", DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0, 0, 180, 60, {
        {IDC_ACCEPT_PROGRESS, "msctls_progress32", "", 0, 0, 8, 10, 164, 12},
        {IDCANCEL, "BUTTON", "Cancel", push, 0, 68, 36, 44, 14},
    }});
    r.dialogs.push_back({IDD_HIDING, "Hiding alarms", DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0, 0, 180, 60, {
        {IDC_ACCEPT_PROGRESS, "msctls_progress32", "", 0, 0, 8, 10, 164, 12},
        {IDCANCEL, "BUTTON", "Cancel", push, 0, 68, 36, 44, 14},
    }});
    r.dialogs.push_back({IDD_EXPORTING, "Exporting data", DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0, 0, 220, 80, {
        {220, "STATIC", "Exporting data to", SS_LEFT, 0, 8, 6, 204, 10},
        {IDC_EXPORT_PATH, "STATIC", "", SS_LEFT, 0, 8, 18, 204, 10},
        {IDC_EXPORT_CALCULATING, "STATIC", "Calculating...", SS_LEFT, 0, 8, 34, 60, 10},
        {IDC_EXPORT_SIZE, "STATIC", "", SS_RIGHT, 0, 70, 34, 40, 10},
        {IDC_EXPORT_KBYTES, "STATIC", "KBytes", SS_LEFT, 0, 114, 34, 40, 10},
        {IDC_ACCEPT_PROGRESS, "msctls_progress32", "", 0, 0, 8, 34, 204, 12, true},  // once counted
        {IDCANCEL, "BUTTON", "Cancel", push, 0, 88, 58, 44, 14},
    }});
    r.dialogs.push_back({IDD_VIEW_LISTS, "Report Views list", DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0, 0, 260, 140, {
        {14, "SysListView32", "", LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 0, 4, 4, 200,
         132},
        {IDOK, "BUTTON", "&Select", push, 0, 210, 4, 46, 14},
        {217, "BUTTON", "&Save", push, 0, 210, 22, 46, 14},
        {218, "BUTTON", "&Delete", push, 0, 210, 40, 46, 14},
        {IDCANCEL, "BUTTON", "Close", push, 0, 210, 122, 46, 14},
    }});
    r.dialogs.push_back({IDD_VIEW_SAVE, "Save list options", DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0, 0, 220, 60, {
        {227, "STATIC", "Name:", SS_LEFT, 0, 6, 8, 30, 10},
        {225, "EDIT", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 40, 6, 80, 12},
        {228, "STATIC", "Title:", SS_LEFT, 0, 6, 24, 30, 10},
        {226, "EDIT", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 40, 22, 174, 12},
        {IDOK, "BUTTON", "OK", push, 0, 120, 42, 44, 14},
        {IDCANCEL, "BUTTON", "Cancel", push, 0, 170, 42, 44, 14},
    }});
    r.dialogs.push_back({IDD_SYSTEM_ALARMS, "ZRM System Alarms", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0,
                         0, 0, 300, 160, {
        {IDC_SYSTEM_LIST, "SysListView32", "", LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 0, 4, 4, 292,
         130},
        {IDC_STATUS, "STATIC", "", SS_LEFT, 0, 4, 142, 40, 10},
        {IDC_COUNTER, "STATIC", "", SS_LEFT, 0, 46, 142, 80, 10},
        {IDC_ACCEPT, "BUTTON", "&Accept", push, 0, 204, 140, 44, 14},
        {IDCANCEL, "BUTTON", "Close", push, 0, 252, 140, 44, 14},
    }});
    r.accelerators.push_back({IDR_ALARM_ACCEL, {
        {FVIRTKEY | FCONTROL, 'A', IDM_SELECT_ALL},
        {FVIRTKEY, VK_ESCAPE, IDCANCEL},
        {FVIRTKEY, VK_F5, IDM_READ},
        {FVIRTKEY | FCONTROL, VK_NEXT, IDC_NEXT_PERIOD},
        {FVIRTKEY | FCONTROL, VK_PRIOR, IDC_PREV_PERIOD},
    }});
    r.strings = {
        {113, "Keep window on top"},
        {114, "ZRM Alarm History"},
        {115, "ZRM Unaccepted Alarms"},
        {128, "Alarm History"},
        {129, "OLE 2.0 init. failed. Make sure that the version of the OLE lib. is correct."},
        {130, "Unable to create \"ZRServer.Data.1\" object."},
        {137, "Search stopped by user !"},
        {100, "Hourly"},
        {101, "Daily"},
        {102, "Weekly"},
        {103, "Monthly"},
        {104, "Yearly"},
        {105, "Total"},
        {106, "User defined"},
        {110, "Hide suppressed alarms"},
        {111, "Show suppressed alarms"},
        {112, "Show only suppressed alarms"},
        {131, "'To' time must be greater than 'From' time"},
        {134, "Please select one or more of the options."},
        {135, "Please specify a system address."},
        {136, "Please specify an ID-Code."},
        {139, "Please specify a text."},
        {140, "Error on database"},
        {141, "Return code"},
        {142, "Search.."},
        {143, "Status:"},
        {144, "Stop"},
        {145, "Cancel"},
        {146, "Error detected while allocating RAM."},
        {147, "Reduced list"},
        {148, "Filtered list"},
        {149, "Save Export file"},
        {150, "Alarm files"},
        {151, "There is not enough space on the disk to store the data."},
        {152, "Cannot open file!"},
        {153, "Out of diskspace. Deleting export file."},
        {154, "Another list already has this name. Do you want to overwrite."},
        {155, "The list and decimal separators specified by the system are identical."},
        {156, "Replace the list or decimal separator."},
        {157, "ALVIEW - alarm print"},
        {158, "Save list options"},
        {160, "Error"},
        {161, "Warning"},
        {162, "Alarm Report printed by"},
        {163, "Page"},
        {164, "List full. Alarm list not complete."},
        {165, "There is no printer installed"},
        {166, "Server could not accept alarm. Stop !"},
        {167, "Accept not possible. Alarm server does not answer"},
        {171, "Unaccepted:"},
        {172, "CANCELLED"},
        {173, "ACTIVE"},
        {174, "Accepted"},
        {180, "&Hide"},
        {181, "&Unhide"},
        {175, "Name"},
        {176, "Title"},
        {177, "Are you sure you want to delete this Report View"},
        {178, "Hiding alarms"},
        {179, "Unhiding alarms"},
        {182, "Hidden alarms"},
        {183, "You have no right to hide or unhide alarms."},
        {200, "Version"},
        {215, "Addr."},
        {216, "No."},
        {217, "Type."},
        {218, "Active at"},
        {219, "Alarm Text"},
        {201, "Alarms"},
        {202, "Addr."},
        {203, "Site"},
        {204, "Controller"},
        {205, "Active at"},
        {206, "Cancelled at"},
        {207, "Dur."},
        {208, "Alarm Text"},
        {209, "Custom Text"},
        {210, "St."},
        {231, "You are not an authorized user! Please Update Account number and AuthCode in Plant Archive."},
        {232, "SC-617 is not accessible!"},
        {235, "The alarm cannot be cleared!"},
    };
    r.icons = {128, IDI_ARROW_DOWN, IDI_ARROW_UP};
    r.version.file = {2, 1, 3};
    r.version.strings = {{"FileVersion", "2, 1, 3"}, {"ProductName", "Alview32"}};
    r.file_name = "ALVIEW32.EXE";
    return r;
}());
}  // namespace

void LinkAlviewResources() {}
