// The service program's resources: texts, icon and its two dialogs.
#include "Servicekit.h"

namespace {

zrm::Resources Table() {
    zrm::Resources r;
    // The failure text begins with a space, so it is two characters wide like "OK" and both marks
    // take the same room on a line.
    r.strings = {
        {IDS_TITLE_CHECK, "Check system address"},
        {IDS_TITLE_RESET, "Reset Alarms"},
        {IDS_VERSION, "version"},
        {IDS_FAILED, " -"},
        {IDS_OK, "OK"},
        {IDS_NO_DISPATCHER, "Cannot connect to ZRC Driver"},
        {IDS_NO_UNITS, "No ZR units found"},
        {IDS_CONNECT_ERROR, "Error connecting to NET:"},
        {IDS_GENERAL_FAILURE, "General failure"},
        {IDS_LIST_FULL, "All ZR units cannot be shown in Listbox"},
        {IDS_NO_DESCRIPTION, "Missing ZRC description file !! UPLOAD file."},
        {IDS_CANCEL, "Cancel"},
        {IDS_CLOSE, "Close"},
    };
    r.icons = {IDI_SERVICEKIT};
    // LBS_MULTIPLESEL lets NextSelected walk several units, and LBS_NOTIFY is needed for the
    // selection and double-click events. Without LBS_SORT the lines keep the query's address
    // order. The style has no WS_VISIBLE; OpenUnitDialog shows the window after centring it.
    r.dialogs.push_back({IDD_SELECT_UNIT, "Select unit", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 250, 170,
                         {
                             {IDC_UNIT_LIST, "LISTBOX", "", LBS_NOTIFY | LBS_MULTIPLESEL | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 0,
                              7, 7, 236, 132},
                             {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 7, 149, 50, 14},
                             {IDC_NETWORK_BUTTON, "BUTTON", "&Network...", BS_PUSHBUTTON | WS_TABSTOP, 0, 100, 149, 50, 14},
                             {IDCANCEL, "BUTTON", "Close", BS_PUSHBUTTON | WS_TABSTOP, 0, 193, 149, 50, 14},
                         }});
    // This list takes a single selection, which LB_GETCURSEL and LB_SELECTSTRING in
    // NetworkDialogProc depend on.
    r.dialogs.push_back({IDD_SELECT_NETWORK, "Select network", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 180,
                         130,
                         {
                             {IDC_NETWORK_LIST, "LISTBOX", "", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 0, 7, 7, 166, 94},
                             {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 40, 109, 50, 14},
                             {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 100, 109, 50, 14},
                         }});
    r.version.file = {3, 12, 0, 0};
    r.version.strings = {{"FileVersion", "3, 12, 0, 0"}, {"ProductName", "ZRM"}};
    r.file_name = "SERVICEKIT.EXE";
    return r;
}

// Built during static initialisation, so Table runs before main and must not rely on state that
// KitStart sets up.
const zrm::ResourceRegistration kResources(nullptr, Table());

}  // namespace
