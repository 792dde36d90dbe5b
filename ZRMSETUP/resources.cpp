// The setup program's resources: its texts, icon, the settings dialog's
// frame and the progress dialog.
#include "Setup.h"
#include "zrplatform/resource.h"

namespace {

zrm::Resources Table() {
    zrm::Resources r;
    r.strings = {
        {1, "ZRM Setup"},
        {7, "ZRM Setup is updating files..."},
        {8, "Updating"},
        {9, "Insufficient disk space; exit ZRM Setup and delete one or more files to increase available disk space."},
        {13, "ZRM installation is not yet complete. Are you sure you want to exit ZRM Setup ?"},
        {14, "Install Error"},
        {26, "ZRM Change Options"},
        {33, "Close"},
        {34, "ZRM Help"},
        {36, "ZRA"},
        {37, "Do you really want to stop auto log collect?\nAll ongoing log collections will be stopped."},
        {38, "Auto log collect of all"},
        {39, "logs have been stopped."},
        {40, "ZRA and ZRM Service"},
        {41, "ZR-SM"},
        {42, "ZR-SC"},
        {43, "Please close the 'ZR-SM/ZR-SC Log Collection' window before using Stop Auto Collect"},
        {44, "Stop Auto Collect"},
        {45, "\nAll logs set for auto collect will be set to manual.\nRemember to stop affected scheduled auto log export."},
        {120, "ZRM Setup is saved now!"},
        {121, "\n\n"},
        {122, "To make the new Setup active, you need to exit ZRM."},
        {123, " "},
        {124, "Restart ZRM by activating the icon in the TESK-FRIO\xAE group."},
        {185, "The ZRM Setup has changed."},
        {186, " "},
        {187, "Do you want to save the changes?"},
        {292, "Off"},
        {293, "On"},
        {321, "changed by"},
        {322, "ZRM System Address"},
        {392, "Enable Hard disk Cache"},
        {kNoRightText, "You have no right to change the ZRM Setup."},
    };
    r.icons = {IDI_SETUP};
    r.dialogs.push_back({IDD_SETTINGS, "ZRM Setup", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 200, 60,
                         {
                             {221, "BUTTON", "Display Communication Trace", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 7, 7, 186, 12},
                             {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 40, 38, 50, 14},
                             {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 110, 38, 50, 14},
                         }});
    r.dialogs.push_back({IDD_PROGRESS, "ZRM Setup", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 0, 220, 100,
                         {
                             {IDC_PROGRESS_LINE1, "STATIC", "", SS_LEFT, 0, 10, 6, 200, 9},
                             {IDC_PROGRESS_LINE2, "STATIC", "", SS_LEFT, 0, 10, 17, 200, 9},
                             {IDC_PROGRESS_LINE3, "STATIC", "", SS_LEFT, 0, 10, 28, 200, 9},
                             {IDC_PROGRESS_BAR, "PRO", "", WS_CHILD | WS_VISIBLE, 0, 10, 42, 200, 12},
                             {IDC_PROGRESS_F3, "STATIC", "Press F3 to exit Install.", SS_LEFT, 0, 10, 60, 200, 9},
                             {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 85, 78, 50, 14},
                             {IDC_PROGRESS_LIST, "LISTBOX", "", 0, 0, 0, 0, 1, 1},
                         }});
    r.version.file = {5, 3, 2, 0};
    r.version.strings = {{"FileVersion", "5, 3, 2, 0"}, {"ProductName", "ZRM"}};
    r.file_name = "ZRMSETUP.EXE";
    return r;
}

const zrm::ResourceRegistration kResources(nullptr, Table());

}  // namespace
