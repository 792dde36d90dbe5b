// The log definition's resources: its dialogs, texts, icon and version.
#include <windows.h>

#include "GatewayList.h"
#include "CopyDlg.h"
#include "DeleteDlg.h"
#include "EditLogDlg.h"
#include "LogList.h"
#include "PrintDlg.h"
#include "SaveDlg.h"
#include "StartStopDlg.h"

namespace {
// Shared by the dialogs below. WS_SYSMENU puts a close box in the caption, and standard dialog
// handling turns it into the IDCANCEL command, so a procedure has to handle IDCANCEL even where
// its template holds no such button.
constexpr DWORD kDialog = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
// LBS_SORT places lines by their text, not by insertion or number: "Log 170" stands between "Log
// 1" and "Log 2". An index therefore changes as lines come and go, and a log has to be found by
// its item data. LBS_NOTIFY is what makes the list report selection changes and double clicks to
// its dialog. Without a further style the list takes a single selection.
constexpr DWORD kList = LBS_NOTIFY | LBS_SORT | LBS_USETABSTOPS | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP;

// The lambda is called on the spot, so the table is built and registered while static objects are
// initialised, before main. The order between source files is not fixed at that stage, so no other
// global's initialiser may count on these dialogs or texts.
const zrm::ResourceRegistration kResources(nullptr, [] {
    // A dialog entry gives its id, caption, style, a zero, then x, y, width, height and its
    // controls; a control gives id, class, text, style, a zero and its rectangle. Positions are
    // dialog units, which scale with the font. In the first dialog the buttons start at 302 and
    // are 52 wide, so they end at 354, 6 short of the width of 360.
    zrm::Resources r;
    // LBS_EXTENDEDSEL is added here because start, stop, delete and the collection buttons can act
    // on several logs at once. Code for this list has to ask for the selected lines, not for one
    // current line. Edit carries IDOK and is the default button, so Enter triggers it, and Esc
    // means Close. Stop uses the letter T since S belongs to Start; a new button needs a letter
    // that is still free.
    r.dialogs.push_back({IDD_LOGLIST, "Log Selection list", kDialog, 0, 0, 0, 360, 220, {
        {IDC_LL_LIST, "LISTBOX", "", kList | LBS_EXTENDEDSEL, 0, 6, 6, 290, 200},
        {IDOK, "BUTTON", "&Edit...", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 302, 6, 52, 14},
        {IDC_LL_NEW, "BUTTON", "&New...", BS_PUSHBUTTON | WS_TABSTOP, 0, 302, 24, 52, 14},
        {IDC_LL_DELETE, "BUTTON", "&Delete...", BS_PUSHBUTTON | WS_TABSTOP, 0, 302, 42, 52, 14},
        {IDC_LL_COPY, "BUTTON", "&Copy...", BS_PUSHBUTTON | WS_TABSTOP, 0, 302, 60, 52, 14},
        {IDC_LL_START, "BUTTON", "&Start", BS_PUSHBUTTON | WS_TABSTOP, 0, 302, 78, 52, 14},
        {IDC_LL_STOP, "BUTTON", "S&top", BS_PUSHBUTTON | WS_TABSTOP, 0, 302, 96, 52, 14},
        {IDC_LL_PRINT, "BUTTON", "&Print", BS_PUSHBUTTON | WS_TABSTOP, 0, 302, 114, 52, 14},
        {IDC_LL_AUTOCOL, "BUTTON", "&Auto Col.", BS_PUSHBUTTON | WS_TABSTOP, 0, 302, 132, 52, 14},
        {IDC_LL_MANCOL, "BUTTON", "&Man. Col.", BS_PUSHBUTTON | WS_TABSTOP, 0, 302, 150, 52, 14},
        {IDCANCEL, "BUTTON", "Close", BS_PUSHBUTTON | WS_TABSTOP, 0, 302, 192, 52, 14},
    }});
    // One template serves two lists: the gateways at the start, and the controllers offered when a
    // new log is made. Both rely on the same control ids, so a change made for one has to suit the
    // other.
    r.dialogs.push_back({IDD_UNITLIST, "Selection list", kDialog, 0, 0, 0, 300, 200, {
        {IDC_UL_LIST, "LISTBOX", "", kList, 0, 6, 6, 230, 188},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 242, 6, 52, 14},
        {IDC_UL_NETWORK, "BUTTON", "&Network...", BS_PUSHBUTTON | WS_TABSTOP, 0, 242, 24, 52, 14},
        {IDCANCEL, "BUTTON", "Close", BS_PUSHBUTTON | WS_TABSTOP, 0, 242, 180, 52, 14},
    }});
    // The upload and the starting and stopping of logs share this dialog. The bar is a plain
    // static that the progress helper paints, so its id matters more than its class text. It lies
    // inside the place control with 2 units free on each side: 10 against 8 on the left, 210
    // against 212 on the right. The text line is rewritten as the work goes on.
    r.dialogs.push_back({IDD_PROGRESS, "", kDialog, 0, 0, 0, 220, 70, {
        {IDC_PG_TEXT, "STATIC", "", SS_LEFT, 0, 8, 8, 204, 10},
        {IDC_PG_BARPLACE, "STATIC", "", SS_LEFT, 0, 8, 24, 204, 12},
        {IDC_PG_BAR, "STATIC", "", SS_LEFT, 0, 10, 26, 200, 8},
        {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 84, 48, 52, 14},
    }});
    // Single selection, as one network is chosen at a time. The Close button ends at 130 + 14 =
    // 144, level with the bottom of the list at 6 + 138.
    r.dialogs.push_back({IDD_NETWORK, "Select network", kDialog, 0, 0, 0, 200, 150, {
        {IDC_NW_LIST, "LISTBOX", "", kList, 0, 6, 6, 130, 138},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 142, 6, 52, 14},
        {IDCANCEL, "BUTTON", "Close", BS_PUSHBUTTON | WS_TABSTOP, 0, 142, 130, 52, 14},
    }});
    // There is no button, since the work runs without an answer from the user. The procedure has
    // to end the dialog itself; its result is 1 for a saved log and 0 when the save was given up.
    r.dialogs.push_back({IDD_SAVE, "Saving log setup", kDialog, 0, 0, 0, 160, 40, {
        {101, "STATIC", "Please wait", SS_CENTER, 0, 8, 14, 144, 10},
    }});
    // Yes is IDOK and No is IDCANCEL, so the procedure sees the ordinary OK and Cancel commands,
    // and Esc or the close box counts as No. Yes is the default button: Enter deletes.
    r.dialogs.push_back({IDD_DELETE, "Delete logs", kDialog, 0, 0, 0, 200, 70, {
        {501, "STATIC", "The selected logs, including collected ", SS_LEFT, 0, 8, 6, 184, 10},
        {502, "STATIC", "LOGDATA, will now be deleted.", SS_LEFT, 0, 8, 16, 184, 10},
        {503, "STATIC", "Do you want to continue ?", SS_LEFT, 0, 8, 30, 184, 10},
        {IDOK, "BUTTON", "&Yes", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 40, 50, 52, 14},
        {IDCANCEL, "BUTTON", "&No", BS_PUSHBUTTON | WS_TABSTOP, 0, 108, 50, 52, 14},
    }});
    // The caption ends in a colon because the gateway's address is appended when the dialog opens,
    // giving for example "Delete LOGDATA to net: 002:126".
    r.dialogs.push_back({IDD_DELETEALL, "Delete LOGDATA to net:", kDialog, 0, 0, 0, 200, 70, {
        {801, "STATIC", "All LOGDATA belonging to the selected", SS_LEFT, 0, 8, 6, 184, 10},
        {802, "STATIC", "Net Address will now be deleted.", SS_LEFT, 0, 8, 16, 184, 10},
        {803, "STATIC", "Do you want to continue ?", SS_LEFT, 0, 8, 30, 184, 10},
        {IDOK, "BUTTON", "&Yes", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 40, 50, 52, 14},
        {IDCANCEL, "BUTTON", "&No", BS_PUSHBUTTON | WS_TABSTOP, 0, 108, 50, 52, 14},
    }});
    // The order of the controls is the Tab order. Button 427 has no size but is a tab stop between
    // the gateway period and Food Safety: Tab lands on it first, BS_NOTIFY reports the focus, and
    // the number field just left is checked before the focus moves on. Moving or dropping it would
    // break that check. The log number is read-only and no tab stop. The three lists lack
    // LBS_SORT, so their lines keep the order in which they were added. The space bar is a static
    // painted by the progress helper.
    r.dialogs.push_back({IDD_EDITLOG, "Log Definition", kDialog, 0, 0, 0, 400, 260, {
        {402, "STATIC", "Log name", SS_LEFT, 0, 6, 8, 50, 10},
        {IDC_ED_NAME, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 60, 6, 90, 12},
        {403, "STATIC", "Log no.", SS_LEFT, 0, 160, 8, 40, 10},
        {IDC_ED_NUMBER, "EDIT", "", ES_READONLY | WS_BORDER, 0, 200, 6, 30, 12},
        {404, "STATIC", "Interval", SS_LEFT, 0, 6, 24, 50, 10},
        {IDC_ED_INTERVAL, "EDIT", "", WS_BORDER | WS_TABSTOP, 0, 60, 22, 40, 12},
        {IDC_ED_INTERVAL_UNIT, "STATIC", "", SS_LEFT, 0, 104, 24, 40, 10},
        {405, "STATIC", "Disk period", SS_LEFT, 0, 6, 40, 50, 10},
        {IDC_ED_DISK, "EDIT", "", WS_BORDER | WS_TABSTOP, 0, 60, 38, 40, 12},
        {IDC_ED_DISK_UNIT, "STATIC", "", SS_LEFT, 0, 104, 40, 40, 10},
        {422, "STATIC", "ZRA period", SS_LEFT, 0, 160, 24, 50, 10},
        {IDC_ED_GWPERIOD, "EDIT", "", WS_BORDER | WS_TABSTOP, 0, 210, 22, 40, 12},
        {427, "BUTTON", "", BS_PUSHBUTTON | BS_NOTIFY | WS_TABSTOP, 0, 0, 0, 0, 0},
        {424, "STATIC", "hours", SS_LEFT, 0, 254, 24, 30, 10},
        {425, "STATIC", "Used space", SS_LEFT, 0, 160, 40, 50, 10},
        {IDC_ED_BAR, "STATIC", "", SS_LEFT | WS_BORDER, 0, 210, 40, 100, 10},
        {IDC_ED_FOOD, "BUTTON", "Food Safety", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 320, 22, 70, 12},
        {IDC_ED_FUNCTIONS, "LISTBOX", "", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 0, 6, 60, 120, 80},
        {IDC_ED_PARAMS, "LISTBOX", "", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 0, 132, 60, 200, 80},
        {IDC_ED_ADD, "BUTTON", "&Add", BS_PUSHBUTTON | WS_TABSTOP, 0, 338, 60, 52, 14},
        {IDC_ED_DELETE, "BUTTON", "&Delete", BS_PUSHBUTTON | WS_TABSTOP, 0, 338, 150, 52, 14},
        {IDC_ED_LOGPARAMS, "LISTBOX", "", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP, 0, 6, 146,
         326, 90},
        {IDC_ED_TEXT_DEFAULT, "BUTTON", "Default", BS_AUTORADIOBUTTON | WS_TABSTOP, 0, 338, 100, 52, 12},
        {IDC_ED_TEXT_CUSTOM, "BUTTON", "Custom", BS_AUTORADIOBUTTON, 0, 338, 114, 52, 12},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 270, 240, 52, 14},
        {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 338, 240, 52, 14},
    }});
    // Cancel is the only control that takes input, so it is the user's way to stop a running print
    // job. It is centred: (160 - 52) / 2 = 54.
    r.dialogs.push_back({IDD_PRINT, "Log Definition", kDialog, 0, 0, 0, 160, 60, {
        {701, "STATIC", "Log definitions", SS_CENTER, 0, 8, 8, 144, 10},
        {702, "STATIC", "Now printing", SS_CENTER, 0, 8, 20, 144, 10},
        {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 54, 40, 52, 14},
    }});
    // LBS_MULTIPLESEL lets each click switch one destination on or off without touching the
    // others, unlike the extended selection of the log list. The dialog stays open after a copy,
    // with the finished destinations deselected. The lines are padded with blanks, so this list
    // has no tab stop style.
    r.dialogs.push_back({IDD_COPY, "Copy log", kDialog, 0, 0, 0, 260, 170, {
        {603, "STATIC", "Source", SS_LEFT, 0, 6, 6, 40, 10},
        {IDC_CP_SOURCE, "STATIC", "", SS_LEFT, 0, 50, 6, 200, 10},
        {604, "STATIC", "Log name", SS_LEFT, 0, 6, 22, 40, 10},
        {IDC_CP_NAME, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 50, 20, 90, 12},
        {IDC_CP_USE_ID, "BUTTON", "Use Id-code as log name", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 146, 20, 110, 12},
        {605, "STATIC", "Destinations", SS_LEFT, 0, 6, 38, 60, 10},
        {IDC_CP_DESTINATIONS, "LISTBOX", "", LBS_NOTIFY | LBS_SORT | LBS_MULTIPLESEL | WS_BORDER | WS_VSCROLL |
         WS_TABSTOP, 0, 6, 50, 180, 110},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 200, 50, 52, 14},
        {IDCANCEL, "BUTTON", "Close", BS_PUSHBUTTON | WS_TABSTOP, 0, 200, 146, 52, 14},
    }});
    // Many entries are fragments that the code joins with numbers and punctuation: 424, "13" and a
    // full stop make "Maximum number of ZRC parameters to add is 13." Text 433 begins with a blank
    // that belongs to the joined sentence. Gateway return codes 31 to 39 show the text at 1000
    // plus the code, so 31 gives 1031; code 90 shows 1050 followed by the number. Ids are not in
    // ascending order, and they are separate from control ids: 501 is also a static in the delete
    // dialog. Tests compare several texts letter for letter.
    r.strings = {
        {2, "version"},
        {3, "Log Definition"},
        {4, "Log definitions"},
        {5, "There is no printer installed"},
        {6, "No connection to ZRC driver"},
        {7, "Global RAM error."},
        {8, "Communication error"},
        {9, "No connection to Log Collect driver"},
        {10, "Cannot create log backup file!"},
        {11, "ZR Log - Selection list"},
        {12, "ZRC Controllers - Selection list"},
        {13, "Error opening database"},
        {15, "Error reading from log backup file!"},
        {16, "File-type error. Not a valid log backup file!"},
        {17, "Checksum error. Not a valid log backup file!"},
        {18, "Continue with normal upload."},
        {19, "Can not continue. Log-RAM is not installed in this ZRA."},
        {20, "ZRM_Service_logs"},
        {410, "UNKNOWN"},
        {411, "No ZR units are found"},
        {412, "Do you want to continue anyway ?"},
        {420, "Can not find ZRC description file"},
        {421, "The actual ZRC does not exist in the uploaded configuration."},
        {422, "It must exist before you can continue."},
        {423, "The ZRC code no. has changed."},
        {424, "Maximum number of ZRC parameters to add is"},
        {425, "This ZRC parameter is already in the list."},
        {426, "Are you sure you want to delete the selected parameter, including LOGDATA."},
        {427, "The Log definition has changed."},
        {428, "Do you want to save the changes ?"},
        {429, "Please specify a log name."},
        {437, "UNKNOWN"},
        {438, "Before saving. Please delete all log parameters named"},
        {417, "Listbox full. List is not complete."},
        {418, "Illegal input"},
        {419, "Input must be in the range"},
        {431, "The maximum number of logs you can start are"},
        {432, "because at least one of the current active logs, including the"},
        {433, " one you are going to start now, has a loginterval (in minutes) of"},
        {434, "Can not create log. The maximum number of logs has been reached."},
        {435, "Error finding a new log number."},
        {440, "Logs are currently collected from net"},
        {441, "You are now trying to start logs that belongs to net"},
        {442, "Logs can only be collected from one net concurrently."},
        {444, "The current selection will give"},
        {445, "started logs."},
        {446, "The maximum is"},
        {450, "Starting logs"},
        {451, "Stopping logs"},
        {452, "Cancel"},
        {453, "Deleting log. Left:"},
        {454, "Stopping - Wait !"},
        {455, "Can not start more logs"},
        {456, "Initializing..."},
        {462, "It must be uploaded before copying."},
        {463, "The maximum number of logs is"},
        {464, "It will be exceeded by"},
        {465, "with the current selection."},
        {466, "Do you want to copy the first"},
        {467, "Creating log"},
        {468, "At least one log parameter must be specified."},
        {469, "Log period must be greater than log interval."},
        {470, "Edit"},
        {471, "Browse"},
        {472, "Printed by"},
        {473, "ZRC"},
        {474, "Logname"},
        {476, "Error"},
        {477, "Interval"},
        {478, "Disk Period"},
        {479, "Page"},
        {480, "Min."},
        {481, "hours"},
        {482, "On"},
        {483, "Collect"},
        {484, "Food Safety"},
        {485, "days"},
        {486, "ZRA Period"},
        {487, "&Edit..."},
        {488, "&Browse..."},
        {490, "Deleting logdata"},
        {491, "ZRA log setup"},
        {492, "Connecting to ZRA"},
        {493, "Reading log setup"},
        {494, "Checking consistency"},
        {495, "Recreating consistency for log:"},
        {496, "ZRA log setup has been changed by another user during upload."},
        {497, "Try again later."},
        {498, "ZRA log setup has been changed by another user since last upload."},
        {499, "Log setup must be uploaded again before you can continue."},
        {500, "Collection of logdata before saving log is not completed."},
        {501, "Updating ZRA"},
        {502, "Copy not possible due to available RAM in ZRA."},
        {503, "Available RAM in bytes:"},
        {504, "Required RAM with the current selection:"},
        {551, "Conflict between ZRM and and ZRA log definition."},
        {552, "You can restore ZRA log or update ZRM with the ZRA definition."},
        {553, "Updating ZRM can result in loss of historical LOGDATA !"},
        {554, "Do you want to update ZRM."},
        {558, "Updating ZRM will result in loss of historical LOGDATA !"},
        {559, "ZRA log definition is empty !!!"},
        {555, "Logdata RAM limit (in bytes) for a log is"},
        {556, "This limit is exceeded by"},
        {557, "Decrease no. of parameters, ZRA period or increase Interval."},
        {560, "ZRA/ZRM log inconsistency"},
        {561, "Log name is different."},
        {562, "Parameter definitions has been changed."},
        {563, "Period is different."},
        {564, "Log definition is misssing on ZRM."},
        {565, "ZRC system address is different."},
        {566, "Log type (Food Safety/Service) is different."},
        {1031, "Log allready defined."},
        {1032, "Log does not exist."},
        {1033, "Incorrect log-type."},
        {1034, "Max. number of logs exceeded."},
        {1035, "Insufficient memory in ZRA."},
        {1036, "ZRC type incorrect."},
        {1037, "ZRC not active on Torlink."},
        {1038, "Incorrect Log interval."},
        {1039, "Too Many parameters."},
        {1050, "Unknown ZRA return code. Number:"},
        {1051, "Database Error"},
        {1052, "Queue Not Created"},
        {1053, "FATAL ERROR"},
        {1054, "Window Not Created"},
        {1055, "No Lines selected"},
        {1056, "HISTDEF001ShowLogEditDialog Error"},
        {1057, "Error displaying window"},
        {1060, "HISTDEF007InitiateLogCopyDialog Error"},
        {1058, "Following characters are not allowed "},
        {1059, "WARNING"},
    };
    r.icon_names = {"HISTDEF"};
    r.version.file = {4, 2, 0, 3};
    r.version.strings = {{"FileVersion", "4.2.0.3"}, {"ProductName", "Histdef"}};
    r.file_name = "HISTDEF.EXE";
    return r;
}());
}  // namespace

// Called by the frame so that the table is linked into every program.
void LinkHistdefResources() {}
