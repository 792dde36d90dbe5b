// The trace viewer's resources: the frame's menu, accelerators, icon and
// title, the About box, the log file settings and the texts.
#include <windows.h>
#include <commctrl.h>

#include "ZRTrace.h"

namespace {

// Builds the viewer's menu, accelerators, icon, strings, dialogs and version data as one
// zrm::Resources value. Constructing kResources calls Table() during static initialization and
// hands the result to the zrm layer. The parts meet the rest of the program through their IDs: the
// application passes IDR_MAINFRAME to LoadFrame and IDD_ABOUTBOX to its About dialog, and the
// menu, accelerator, icon and title entries share IDR_MAINFRAME. An ID changed on one side alone
// breaks that link.
zrm::Resources Table() {
    zrm::Resources r;
    // The text after \t is display only. The keys themselves come from the accelerator table
    // below, so a shortcut has to be changed in both places.
    r.menus.push_back({IDR_MAINFRAME,
                       {
                           {"&File", 0, MF_POPUP,
                            {{"&Save Buffer As...\tCtrl+S", ID_FILE_SAVE_BUFFER},
                             {"", 0, MF_SEPARATOR},
                             {"E&xit", ID_APP_EXIT}}},
                           {"&Edit", 0, MF_POPUP,
                            {{"&Copy\tCtrl+C", ID_EDIT_COPY},
                             {"Cl&ear Window\tCtrl+Del", ID_EDIT_CLEAR_ALL},
                             {"Select &All\tCtrl+A", ID_EDIT_SELECT_ALL},
                             {"", 0, MF_SEPARATOR},
                             {"&Font...", ID_EDIT_FONT}}},
                           {"&Output", 0, MF_POPUP,
                            {{"Output to &Window", ID_OUTPUT_WINDOW},
                             {"Output to &File", ID_OUTPUT_FILE},
                             {"Trace &On", ID_TRACE_ON},
                             {"", 0, MF_SEPARATOR},
                             {"Output Filename...", ID_OUTPUT_FILENAME}}},
                           {"&Options", 0, MF_POPUP,
                            {{"&Add Application name", ID_OPTIONS_APPNAME},
                             {"Add &Time", ID_OPTIONS_TIME},
                             {"&Show Afx trace msg.", ID_OPTIONS_AFXTRACE},
                             {"ZRTrace msg. to &debugger", ID_OPTIONS_DEBUGGER},
                             {"&Keep Window on &Top", ID_OPTIONS_ONTOP},
                             {"&Rotating Buffer", ID_OPTIONS_ROTATING},
                             {"Read &Only Trace window", ID_OPTIONS_READONLY}}},
                           {"&Help", 0, MF_POPUP, {{"&About ZR Trace...", ID_APP_ABOUT}}},
                       }});
    // With FVIRTKEY a letter is a virtual-key code, which equals the capital letter. A lower-case
    // 's' (0x73) would mean F4. Ctrl+Insert is a second key for Copy that the menu text does not
    // show.
    r.accelerators.push_back({IDR_MAINFRAME,
                              {{FVIRTKEY | FCONTROL, 'S', ID_FILE_SAVE_BUFFER},
                               {FVIRTKEY | FCONTROL, 'C', ID_EDIT_COPY},
                               {FVIRTKEY | FCONTROL, VK_INSERT, ID_EDIT_COPY},
                               {FVIRTKEY | FCONTROL, VK_DELETE, ID_EDIT_CLEAR_ALL},
                               {FVIRTKEY | FCONTROL, 'A', ID_EDIT_SELECT_ALL}}});
    r.icons = {IDR_MAINFRAME};
    // The IDR_MAINFRAME string supplies the frame's title when LoadFrame runs.
    r.strings = {
        {IDR_MAINFRAME, "ZR Trace"},
        {IDS_SPECIFY_LOGFILE, "Specify Log File"},
        {IDS_OPEN_LOGFILE_FAILED, "Open log file failed"},
    };
    // Positions and sizes are dialog units, which follow the dialog font, not pixels. The OK
    // button ends at 178 + 32 = 210, which leaves 7 units to the right edge at 217.
    r.dialogs.push_back({IDD_ABOUTBOX, "About ZR Trace", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 217, 55,
                         {
                             {-1, "STATIC", "", SS_ICON, 0, 11, 17, 20, 20},
                             {-1, "STATIC", "ZRM debug trace application", SS_NOPREFIX, 0, 40, 10, 119, 8},
                             {-1, "STATIC", "Version 3.12", 0, 0, 40, 25, 119, 8},
                             {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 0, 178, 7, 32, 14},
                         }});
    // The order of items matters here: UDS_AUTOBUDDY ties the spin to the control just before it,
    // and UDS_SETBUDDYINT writes its number there. An item put between IDC_LOGFILE_MAXSIZE and the
    // spin would become the buddy instead.
    r.dialogs.push_back({IDD_LOGFILE_SETTINGS, "Log File Settings", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0,
                         230, 92,
                         {
                             {-1, "STATIC", "Log File:", 0, 0, 7, 9, 40, 8},
                             {IDC_LOGFILE_NAME, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 50, 7, 150, 12},
                             {IDC_LOGFILE_BROWSE, "BUTTON", "...", BS_PUSHBUTTON | WS_TABSTOP, 0, 204, 7, 18, 12},
                             {-1, "STATIC", "Max Log Size (MB):", 0, 0, 7, 29, 70, 8},
                             {IDC_LOGFILE_MAXSIZE, "EDIT", "", ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | WS_TABSTOP, 0, 80, 27, 40, 12},
                             {IDC_LOGFILE_SPIN, UPDOWN_CLASS, "", UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS, 0,
                              120, 27, 10, 12},
                             {-1, "STATIC", "(0 = no limit)", 0, 0, 134, 29, 60, 8},
                             {IDC_LOGFILE_APPEND, "BUTTON", "Append:", BS_AUTOCHECKBOX | BS_LEFTTEXT | WS_TABSTOP, 0, 7, 47, 60, 10},
                             {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 116, 71, 50, 14},
                             {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 172, 71, 50, 14},
                         }});
    // The version stands in three places that have to agree: these numbers, the FileVersion text
    // and the "Version 3.12" line of the About box.
    r.version.file = {3, 12, 0, 0};
    r.version.strings = {{"FileVersion", "3, 12, 0, 0"}, {"ProductName", "ZR Trace"}};
    r.file_name = "ZRTRACE.EXE";
    return r;
}

const zrm::ResourceRegistration kResources(nullptr, Table());

}  // namespace
