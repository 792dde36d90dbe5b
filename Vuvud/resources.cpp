// The plant-picture program's resources: its dialogs, texts, icon, cursor
// and version.
#include <windows.h>

#include <commctrl.h>

// Called by the helpers so that the table is linked into every program.
void LinkVuvudResources() {}
void AddPictureResources(zrm::Resources& r);

namespace {
const DWORD kBar = WS_CHILD | DS_CONTROL;
const DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;

const zrm::ResourceRegistration kResources(nullptr, [] {
    zrm::Resources r;
    r.dialogs.push_back({147, "Overwrite conflicts", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 260, 90,
                         {
                             {75, "STATIC", "This file/record  :", 0, 0, 7, 7, 80, 10},
                             {49, "EDIT", "", ES_AUTOHSCROLL | ES_READONLY | WS_BORDER, 0, 90, 5, 160, 14},
                             {77, "STATIC", "Is allready on the destination . Do You want to update ?", 0, 0, 7, 28, 246, 10},
                             {78, "BUTTON", "Yes", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 7, 66, 55, 14},
                             {73, "BUTTON", "Yes to All", kButton, 0, 70, 66, 55, 14},
                             {74, "BUTTON", "Skip", kButton, 0, 133, 66, 55, 14},
                             {79, "BUTTON", "Cancel", kButton, 0, 196, 66, 55, 14},
                         }});
    r.dialogs.push_back({2, "Progress", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 0, 200, 50,
                         {
                             {3, PROGRESS_CLASS, "", WS_BORDER, 0, 7, 7, 186, 12},
                             {4, "STATIC", "", 0, 0, 7, 26, 186, 10},
                         }});
    r.dialogs.push_back({9, "Change Setpoint", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 200, 180,
                         {
                             {33, WC_LISTVIEW, "", LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 0,
                              7, 7, 186, 140},
                             {21, "BUTTON", "&Change", kButton, 0, 7, 156, 50, 14},
                             {95, "BUTTON", "Setpoint Only", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 64, 158, 70, 10},
                             {2, "BUTTON", "Close", kButton, 0, 143, 156, 50, 14},
                         }});
    r.dialogs.push_back({103, "", kBar, 0, 0, 0, 480, 20,
                         {
                             {10, "BUTTON", "Load Pic..", kButton, 0, 4, 3, 48, 14},
                             {11, "BUTTON", "Edit", kButton, 0, 56, 3, 48, 14},
                             {13, "BUTTON", "Delete", kButton, 0, 108, 3, 48, 14},
                             {14, "BUTTON", "Test", kButton, 0, 160, 3, 48, 14},
                             {15, "BUTTON", "Save...", kButton, 0, 212, 3, 48, 14},
                             {2, "BUTTON", "Close", kButton, 0, 264, 3, 48, 14},
                             {12, "BUTTON", "Back", kButton, 0, 316, 3, 48, 14},
                             {16, "BUTTON", "Normal", kButton, 0, 368, 3, 48, 14},
                             {83, "BUTTON", "Info.", kButton, 0, 420, 3, 48, 14, true},
                         }});
    r.dialogs.push_back({132, "", kBar, 0, 0, 0, 530, 20,
                         {
                             {8, "BUTTON", "Logs...", kButton, 0, 4, 3, 48, 14},
                             {23, "BUTTON", "Alarms...", kButton, 0, 56, 3, 48, 14},
                             {19, "BUTTON", "Service...", kButton, 0, 108, 3, 48, 14},
                             {20, "BUTTON", "Zoom", kButton, 0, 160, 3, 48, 14},
                             {21, "BUTTON", "Change...", kButton, 0, 212, 3, 48, 14},
                             {2, "BUTTON", "Close", kButton, 0, 264, 3, 48, 14},
                             {12, "BUTTON", "Back", kButton, 0, 316, 3, 48, 14},
                             {16, "BUTTON", "Normal", kButton, 0, 368, 3, 48, 14},
                             {22, "BUTTON", "Log Off", kButton, 0, 420, 3, 48, 14},
                             {84, "BUTTON", "Print", kButton, 0, 472, 3, 48, 14},
                         }});
    r.strings = {
        {1, "Error opening database"},
        {2, "Edit"},
        {3, "Browse"},
        {4, "This application(%s) cannot be closed.\nPlease exit ZRM to close the application."},
        {5, "Information"},
        {6, "Start Test"},
        {9, "Normal"},
        {10, "Fit"},
        {14, "Zoom in"},
        {15, "Zoom out"},
        {18, "Log Off"},
        {59, "Vuvud Editor"},
        {60, "Vuvud Viewer"},
        {58, "Load of background picture failed. Is not found or is not a valid bitmap file."},
        {62, "Load Background Picture"},
        {63, "Bitmap Files"},
        {64, "Filename too long. Max characters allowed:"},
        {65, "Changing folder not allowed. Must be the folder"},
        {70, "*** Unknown ***"},
        {74, "Error inserting mimic application object"},
        {75, "Error starting timer to plant simulation."},
        {76, "Error accessing Parameter list. Connect not possible."},
        {77, "No connection to ZRC driver. Communication to Torlink not  possible."},
        {80, "Not possible to start the ZRM program:"},
        {81, "Name"},
        {82, "Value"},
        {87, "A filename cannot contain one of the following characters:"},
        {88, "ON"},
        {89, "OFF"},
        {90, "The following symbols could not be loaded:"},
        {94, "This file cannot be found."},
        {95, "An object with another Code no. is already inserted for the system address:"},
        {96, "Memory allocation error."},
        {98, "Export Objects"},
        {99, "Import Objects"},
        {100, "OLE 2.0 init. failed. Make sure that the OLE lib. are the correct version."},
        {101, "Unable to create \"ZRServer.Data.1\" object."},
        {102, "Error detected while allocating RAM."},
        {128, "Graphic plant overview"},
        {200, "Version"},
        {208, "Error on database"},
        {209, "Return code"},
        {210, "The bitmap is using more colors than the screen."},
        {211, "The bitmap is using less colors than the screen."},
        {212, "For the best results in displaying bitmaps"},
        {213, "the bitmaps should use the same color depth as the screen."},
        {214, "Unable to show the Vuvud."},
        {216, "Renderings fault detected while viewing Vuvud."},
        {411, "Vuvud"},
        {413, "Printed by:"},
        {5009, "WARNING"},
        {5026, "Connection To : "},
        {5027, "Disconnected From : "},
        {5028, "Following characters are not allowed "},
        {5050, "Error"},
    };
    r.menus.push_back({139, {{"Edit", 0, 0, {{"Edit Object", 57347}, {"New Object", 57349}, {"Guides", 57348},
                                               {"View Object", 83}, {"Info", 87}}}}});
    r.menus.push_back({140, {{"Unit", 0, 0, {{"Logs...", 8}, {"Alarms...", 23}, {"Service...", 19}, {"Change...", 21},
                                               {"View Object", 83}, {"Info", 87}}}}});
    r.icons = {1};
    r.cursors = {143};
    r.version.file = {1, 23, 0};
    r.version.strings = {{"FileVersion", "1, 23, 0 "}, {"ProductName", "Vuvud"}};
    r.file_name = "VUVUD.EXE";
    AddPictureResources(r);
    return r;
}());
}  // namespace
