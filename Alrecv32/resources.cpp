// The receiver's resources: the accept dialogs and the default texts (the
// text table's fallback).
#include "Alrecv32.h"

namespace {

// Nothing in this file reads the object; it exists for what its constructor does with the
// resources. It is built during static initialisation, before main, so the lambda must not rely on
// globals of other source files that are themselves set up at run time.
const zrm::ResourceRegistration kResources(nullptr, [] {
    zrm::Resources r;
    // Base style of all five dialogs. Without WS_SYSMENU there is no close box, and without
    // WS_VISIBLE a modeless dialog stays hidden until code shows it, which lets PlaceAcceptDialog
    // move one before it appears.
    const DWORD popup = DS_MODALFRAME | WS_POPUP | WS_CAPTION;
    // Positions are dialog units. Fixed captions stand at x = 6 and the empty statics beside them,
    // from x = 70, are the fields to fill at run time by id. Buttons 200 and 201 share one
    // rectangle, so only one may be visible, and being owner-drawn they show nothing until the
    // dialog answers WM_DRAWITEM. Accept carries id 2, the value of IDCANCEL, so under the Windows
    // dialog manager Escape sends the same command as the button.
    r.dialogs.push_back({IDD_ALARM, "Alarm", popup, WS_EX_TOPMOST, 0, 0, 260, 130, {
        {101, "STATIC", "System-address", SS_LEFT, 0, 6, 6, 60, 10},
        {3, "STATIC", "", SS_LEFT, 0, 70, 6, 80, 10},
        {107, "STATIC", "", SS_LEFT, 0, 150, 6, 10, 10},
        {102, "STATIC", "Gateway", SS_LEFT, 0, 6, 18, 60, 10},
        {4, "STATIC", "", SS_LEFT, 0, 70, 18, 120, 10},
        {103, "STATIC", "Controller", SS_LEFT, 0, 6, 30, 60, 10},
        {5, "STATIC", "", SS_LEFT, 0, 70, 30, 120, 10},
        {104, "STATIC", "Received", SS_LEFT, 0, 6, 42, 60, 10},
        {6, "STATIC", "", SS_LEFT, 0, 70, 42, 50, 10},
        {7, "STATIC", "", SS_LEFT, 0, 125, 42, 50, 10},
        {10, "STATIC", "", SS_LEFT, 0, 70, 54, 120, 10},
        {11, "STATIC", "", SS_LEFT, 0, 6, 68, 180, 10},
        {12, "STATIC", "", SS_LEFT, 0, 6, 80, 180, 10},
        {16, "STATIC", "", SS_LEFT, 0, 6, 92, 120, 10},
        {17, "STATIC", "", SS_LEFT, 0, 130, 92, 120, 10},
        {13, "STATIC", "Waiting", SS_LEFT, 0, 6, 108, 40, 10},
        {15, "STATIC", "", SS_LEFT, 0, 50, 108, 30, 10},
        {200, "BUTTON", "", BS_OWNERDRAW, 0, 200, 6, 48, 48},
        {201, "BUTTON", "", BS_OWNERDRAW, 0, 200, 6, 48, 48, true},  // shown instead of 200
        {2, "BUTTON", "&Accept", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 200, 104, 50, 16},
    }});
    // Ids 3, 6, 7, 15 and 2 keep their role from the alarm dialog, but 4 and 10 do not: 4 is the
    // type here and the gateway there, and 10 sits beside the address. Code shared by both dialogs
    // must allow for that. Field 11 is 30 units high, room for three lines where the other fields
    // hold one, and SS_LEFT wraps a long text into it.
    r.dialogs.push_back({IDD_SYSTEM_ALARM, "System alarm", popup, WS_EX_TOPMOST, 0, 0, 260, 110, {
        {101, "STATIC", "System-address", SS_LEFT, 0, 6, 6, 60, 10},
        {3, "STATIC", "", SS_LEFT, 0, 70, 6, 80, 10},
        {10, "STATIC", "", SS_LEFT, 0, 150, 6, 40, 10},
        {102, "STATIC", "Type", SS_LEFT, 0, 6, 18, 60, 10},
        {4, "STATIC", "", SS_LEFT, 0, 70, 18, 180, 10},
        {104, "STATIC", "Received", SS_LEFT, 0, 6, 30, 60, 10},
        {6, "STATIC", "", SS_LEFT, 0, 70, 30, 50, 10},
        {7, "STATIC", "", SS_LEFT, 0, 125, 30, 50, 10},
        {11, "STATIC", "", SS_LEFT, 0, 6, 44, 248, 30},
        {13, "STATIC", "Waiting", SS_LEFT, 0, 6, 88, 40, 10},
        {15, "STATIC", "", SS_LEFT, 0, 50, 88, 30, 10},
        {2, "BUTTON", "&Accept", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 200, 86, 50, 16},
    }});
    // It has neither a button nor a close box, so the program itself has to close it. The text
    // field is 188 wide with 6 left on either side of the 200.
    r.dialogs.push_back({IDD_MESSAGE, "", popup, WS_EX_TOPMOST, 0, 0, 200, 30, {
        {3, "STATIC", "", SS_CENTER, 0, 6, 10, 188, 10},
    }});
    // The one dialog here that can be sized and closed from its frame, and the one that is not
    // topmost. LBS_USETABSTOPS expands tabs in a row into columns, and LBS_NOINTEGRALHEIGHT keeps
    // the list at 144 units instead of shrinking it to whole rows, so it ends at 145, clear of the
    // count line at 148.
    r.dialogs.push_back({IDD_ROUTE_LIST, "Alarms waiting for routing", popup | WS_SYSMENU | WS_THICKFRAME, 0, 0, 0,
                         300, 160, {
        {100, "LISTBOX", "", LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_HSCROLL | WS_BORDER | LBS_USETABSTOPS, 0, 1, 1,
         298, 144},
        {1001, "STATIC", "Alarms waiting :", SS_LEFT, 0, 2, 148, 60, 10},
        {1000, "STATIC", "0", SS_LEFT, 0, 66, 148, 30, 10},
    }});
    // Cancel is the default button, so Enter backs out unless another button has the focus. Its id
    // 1001 is a plain label in the route list, so ids hold only within their own dialog.
    r.dialogs.push_back({IDD_ACCEPT_BOTH, "Alarm Accept", popup, WS_EX_TOPMOST, 0, 0, 240, 80, {
        {100, "STATIC", "", SS_LEFT, 0, 6, 6, 228, 40},
        {1003, "BUTTON", "&Accept Both", BS_PUSHBUTTON | WS_TABSTOP, 0, 6, 56, 70, 16},
        {1004, "BUTTON", "&Accept Active", BS_PUSHBUTTON | WS_TABSTOP, 0, 84, 56, 70, 16},
        {1001, "BUTTON", "&Cancel", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 162, 56, 70, 16},
    }});
    // Code looks texts up by number, so a number must keep its meaning: ListCommand shows 412 and
    // 413, and Make pairs title 714 with 719, 720 or 721. A '#' is a place for a value put in at
    // run time, and 206 takes a printf-style %s instead; a changed text has to keep these marks.
    r.strings = {
        {203, "Accept the active alarm first, or both together."},
        {204, "Accept the active alarm together with this one."},
        {205, "Accept alarm"},
        {206, "This application(%s) cannot be closed.\nPlease exit ZRM to close the application."},
        {207, "Information"},
        {400, "Alarm receiver version"},
        {401, "Alarm"},
        {402, "Alarm routing"},
        {410, "Database error # in # database. Module #."},
        {411, "Can not initiate Windows timer - Stop"},
        {412, "Error starting the 'Alarmlist' program. RC = #."},
        {413, "The 'Alarmlist' program does not answer."},
        {414, "Global RAM error. Modul #. Line #."},
        {450, "Logon before accepting alarms !"},
        {451, "Print not possible. There is no # installed."},
        {452, "Disk # is low on diskspace. Diskspace left in MB:"},
        {453, "It is not possible to remove data from the database:"},
        {491, "List unaccepted controller alarms"},
        {492, "List unaccepted system alarms"},
        {495, "Alarms waiting for routing"},
        {496, "Clear Alarm Buffer"},
        {497, "This will clear ALL outstanding\nalarms waiting for routing !!"},
        {501, "Logon / Logoff"},
        {502, "Setpoint Change"},
        {503, "ZRC Alarm"},
        {504, "System Alarm"},
        {505, "Communication Error"},
        {506, "Database/file Error"},
        {507, "Alarm Sched. Change"},
        {508, "Alarm Sched. Status"},
        {509, "Configuration"},
        {510, "Copy Settings (ZRC)"},
        {511, "ZRA Gateway Change"},
        {512, "General System Error"},
        {513, "Alarm Sched. Error"},
        {514, "Collect Log Error"},
        {515, "ZRM Setup"},
        {516, "Control fct. Change"},
        {601, "Alarm report"},
        {602, "System-address"},
        {603, "Received"},
        {604, "Accepted"},
        {605, "Status"},
        {606, "User"},
        {607, "Type"},
        {608, "Error sending alarm"},
        {609, "Alarm sent to"},
        {610, "Receiver type"},
        {611, "No. of tries"},
        {612, "Time"},
        {613, "Failed destination(s)"},
        {614, "Local"},
        {615, "Primary"},
        {616, "Alternative"},
        {617, "Copy"},
        {618, "ZRA61"},
        {619, "ZRM"},
        {620, "Printed"},
        {621, "CANCELLED"},
        {622, "ACTIVE"},
        {623, "Alarm is not sent to"},
        {700, "ZRM can not launch the external Alarm handling programme"},
        {701, "The external Alarm handling programme does not respond"},
        {702, "ZRM can not deliver alarms to the external Alarm handling programme"},
        {711, "An external Alarm handling programme has connected to ZRM"},
        {712, "The external Alarm handling programme has disconnected from ZRM"},
        {713, "Window Not Created"},
        {714, "FATAL ERROR"},
        {715, "You are not authorized user! Please Update Account number and AuthCode in Plant Archive."},
        {716, "Authorization Alert!"},
        {717, "SC617 is not accessible"},
        {718, "Connection error"},
        {719, "Alarm Icon Window Not Created"},
        {720, "Alarm Melding Window Not Created"},
        {721, "Alarm Router Window Not Created"},
        {722, "SMTP service is not available on your system"},
        {723, "Email"},
        {724, "Outlook is not installed/configured with Email account on your system"},
        {725, "Alarm Route Icon Window Not Created"},
        {726, "Ext. Alarm Server"},
    };
    r.icon_names = {"alrecvrut0", "alrecvrut1"};
    r.version.file = {4, 0, 0, 1};
    r.version.strings = {{"FileVersion", "4.0.0.1"}, {"ProductName", "ZRM"}, {"FileDescription", "Alarm receiver"}};
    r.file_name = "ALRECV32.EXE";
    return r;
}());

}  // namespace
