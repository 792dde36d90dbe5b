// The launcher's resources: its texts, icon and information dialog.
#include "ZRLH32.h"

namespace {

zrm::Resources Table() {
    zrm::Resources r;
    r.strings = {
        {IDS_UNKNOWN_COMMAND, "ZRM could not be started !!:\n\nCould not identify command [%s] after ZRLH32.EXE"},
        {IDS_NO_STARTAUT, "ZRM could not be started !!:\n\nCould not load startaut.zrm file in\n"},
        {IDS_NOT_STARTED_CODE, "ZRM not started:\n(Code %u)"},
        {IDS_CANNOT_CLOSE, "This application(%s) cannot be closed.\nPlease exit ZRM to close the application."},
        {IDS_INFORMATION, "Information"},
        {IDS_WARNING, "WARNING"},
        {IDS_ALREADY_RUNNING, "ZRM is already running!! Please exit to restart ZRM"},
        {IDS_NO_INSTALL_PATH, "ZRM could not be started !!:\n\nCould not find ZRM's installation path"},
        {IDS_MISSING_COMMAND, "ZRM not started:\n\nMissing Command option in [startaut.zrm]"},
        {IDS_NOT_UNDERSTOOD, "Function not possible!\n\nCommand not understand or missing."},
        {IDS_SYSTEM_ERROR, "ZRM not started:\n\nSystem Error (Code 0)"},
        {IDS_FILE_NOT_FOUND, "ZRM not started:\n\nFile not found (Code 2)"},
        {IDS_PATH_NOT_FOUND, "ZRM not started:\n\nPath not found (Code 3)"},
        {IDS_NO_MEMORY, "ZRM not started:\n\nInsufficient memory to start ZRM (Code 8)"},
        {IDS_WRONG_WINDOWS, "ZRM not started:\n\nIncorrect Windows version (Code 10)"},
        {IDS_INVALID_FILE, "ZRM not started:\n\nInvalid ZRM file (Code 11)"},
    };
    r.icons = {IDI_ZRLH};
    r.dialogs.push_back({IDD_LAUNCH_INFO, "ZRM Launch information", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0,
                         0, 220, 90,
                         {
                             {IDC_LAUNCH_TEXT, "STATIC", "", SS_CENTER, 0, 7, 7, 206, 54},
                             {IDC_LAUNCH_CLOSE, "BUTTON", "Close", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 85, 69, 50, 14},
                         }});
    r.version.file = {3, 12, 0, 0};
    r.version.strings = {{"FileVersion", "3, 12, 0, 0"}, {"ProductName", "ZRM"}};
    r.file_name = "ZRLH32.EXE";
    return r;
}

const zrm::ResourceRegistration kResources(nullptr, Table());

}  // namespace
