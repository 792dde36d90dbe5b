// The setup program's resources: its texts, icon, the settings dialog's
// frame and the progress dialog.
#include "Setup.h"
#include "zrplatform/resource.h"

namespace {

// Builds the complete resource record in memory. The program finds its texts, dialogs and controls
// by the numbers given here, so a number changed here must be changed in the code that asks for it
// as well.
zrm::Resources Table() {
    zrm::Resources r;
    // Several texts are pieces that the code joins: 37 is followed by 45, which therefore starts
    // with a line break, and 185, 186 and 187 make up the one question about saving, with 186 as
    // the blank between the sentences. Editing the ends of such a text changes the joined message,
    // and the tests compare some of these messages letter by letter. The numbers need not be
    // consecutive, and they are separate from control ids: 321 is a text here and the "Print"
    // group in the settings dialog.
    r.strings = {
        {1, "ZRM Setup"},
        {7, "ZRM Setup is updating files..."},
        {8, "Updating"},
        {9, "Insufficient disk space; exit ZRM Setup and delete one or more files to increase available disk space."},
        {13, "ZRM installation is not yet complete. Are you sure you want to exit ZRM Setup ?"},
        {14, "Install Error"},
        {20, "Illegal input"},
        {21, "Input must be in range"},
        {22, "Please specify a system address."},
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
        {500, "Variable (new style)"},
        {501, "Fixed Lists"},
        {502, "Fixed Dialogs (old)"},
        {kNoRightText, "You have no right to change the ZRM Setup."},
    };
    r.icons = {IDI_SETUP};
    // Shared style sets for the settings dialog. The group box has no tab stop, since it takes no
    // input. The drop-down is a pure list, so a user can pick one of its lines but not type a
    // value of his own.
    const DWORD group = BS_GROUPBOX, check = BS_AUTOCHECKBOX | WS_TABSTOP, edit = ES_LEFT | WS_BORDER | WS_TABSTOP,
                drop = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    // The layout is two columns of group boxes, at 6 and 168 and each 156 wide, which leaves a
    // margin of 6 at the right edge of 330. The order of the rows is also the tab order, so a new
    // control belongs beside its neighbours and not at the end. Texts with id -1 are not meant to
    // be looked up. The language list alone is sorted by the control; the other drop-downs keep
    // the order in which the code fills them. OK is the default button and answers the Enter key.
    r.dialogs.push_back({IDD_SETTINGS, "ZRM Setup", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 330, 262,
                         {
                             {50, "BUTTON", "PC Setup", group, 0, 6, 4, 156, 58},
                             {-1, "STATIC", "System address", SS_LEFT, 0, 12, 17, 56, 9},
                             {301, "EDIT", "", edit, 0, 70, 15, 24, 12},
                             {-1, "STATIC", ":", SS_LEFT, 0, 96, 17, 4, 9},
                             {302, "EDIT", "", edit, 0, 102, 15, 24, 12},
                             {355, "STATIC", "Port Setup", SS_LEFT, 0, 40, 36, 40, 9},
                             {2515, "BUTTON", "", BS_OWNERDRAW | WS_TABSTOP, 0, 12, 32, 24, 24},
                             {354, "STATIC", "Router Setup", SS_LEFT, 0, 112, 36, 46, 9, true},
                             {2514, "BUTTON", "", BS_OWNERDRAW | WS_TABSTOP, 0, 84, 32, 24, 24, true},
                             {221, "BUTTON", "Display Communication Trace", check, 0, 12, 66, 150, 10},
                             {321, "BUTTON", "Print", group, 0, 6, 80, 156, 78},
                             {304, "BUTTON", "Alarm", check, 0, 12, 92, 70, 10},
                             {305, "BUTTON", "Alarm acceptance", check, 0, 84, 92, 76, 10},
                             {310, "BUTTON", "Setpoint changes", check, 0, 12, 104, 70, 10},
                             {325, "BUTTON", "Logon / Logoff", check, 0, 84, 104, 76, 10},
                             {322, "STATIC", "Lines between print jobs when form feed is disabled", SS_LEFT, 0, 12, 118, 116, 18},
                             {309, "EDIT", "", edit, 0, 132, 120, 24, 12},
                             {332, "BUTTON", "System Setup", group, 0, 168, 4, 156, 74},
                             {324, "STATIC", "Language", SS_LEFT, 0, 174, 17, 50, 9},
                             {323, "COMBOBOX", "", drop | CBS_SORT, 0, 226, 15, 92, 80},
                             {303, "STATIC", "Font Style", SS_LEFT, 0, 174, 35, 50, 9},
                             {313, "COMBOBOX", "", drop, 0, 226, 33, 92, 60},
                             {333, "STATIC", "Delimiters", SS_LEFT, 0, 174, 53, 50, 9},
                             {334, "COMBOBOX", "", drop, 0, 226, 51, 40, 60},
                             {311, "BUTTON", "Start ZRM when PC is booted", group, 0, 168, 80, 156, 34},
                             {411, "BUTTON", "Enabled", check, 0, 174, 94, 50, 10},
                             {503, "STATIC", "Wait for (sec)", SS_LEFT, 0, 228, 95, 50, 9},
                             {412, "COMBOBOX", "", drop, 0, 280, 93, 38, 90},
                             {319, "BUTTON", "Alarm", group, 0, 168, 116, 156, 62},
                             {307, "BUTTON", "Alarm beep", check, 0, 174, 128, 60, 10},
                             {312, "STATIC", "Beep length in seconds", SS_LEFT, 0, 174, 142, 110, 9},
                             {308, "EDIT", "", edit, 0, 290, 140, 28, 12},
                             {320, "STATIC", "No. of days to keep historical data of Alarms and ZRM Event Log", SS_LEFT, 0, 174, 156, 110, 18},
                             {306, "EDIT", "", edit, 0, 290, 158, 28, 12},
                             {326, "BUTTON", "Log", group, 0, 6, 160, 156, 34},
                             {327, "BUTTON", "Use callback", check, 0, 12, 174, 64, 10},
                             {328, "BUTTON", "Form feed before auto prn.", check, 0, 78, 174, 82, 10},
                             {5027, "BUTTON", "Optimize Communication", group, 0, 168, 180, 156, 30},
                             {5029, "STATIC", "Reduce Comm.Load (sec)", SS_LEFT, 0, 174, 194, 96, 9},
                             {5028, "COMBOBOX", "", drop, 0, 280, 192, 38, 90},
                             {3, "BUTTON", "&Print", BS_PUSHBUTTON | WS_TABSTOP, 0, 6, 240, 50, 14},
                             {4, "BUTTON", "&Advanced...", BS_PUSHBUTTON | WS_TABSTOP, 0, 62, 240, 56, 14},
                             {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 212, 240, 50, 14},
                             {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 272, 240, 50, 14},
                         }});
    // Unlike the settings dialog it has no system menu, so there is no close box and leaving goes
    // through Cancel or F3. The three text lines stand 11 units apart, at 6, 17 and 28, with the
    // bar below them at 42. "PRO" is not a standard control class, so it has to be registered
    // before this dialog is created. The list box is one unit square, too small to show a line to
    // the user.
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
    // The same four numbers stand again as text in the FileVersion string below; nothing ties the
    // two together, so change them in one go.
    r.version.file = {5, 3, 2, 0};
    r.version.strings = {{"FileVersion", "5, 3, 2, 0"}, {"ProductName", "ZRM"}};
    r.file_name = "ZRMSETUP.EXE";
    return r;
}

// The initialiser of this object does the registration, before main is entered, which is why
// nothing refers to the name. The file must be linked in as an object of its own: from a static
// library the linker could leave it out, and the texts and dialogs would be missing. The table
// must not rely on globals of other source files, as their order of construction is not fixed.
const zrm::ResourceRegistration kResources(nullptr, Table());

}  // namespace
