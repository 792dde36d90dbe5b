// The collector's resources: its texts, icons, version and the progress
// dialog of a requested system-manager collection.
#include <windows.h>
#include <commctrl.h>

#include "ZR2LOGC.h"

namespace {
// The table is handed over by the constructor of this namespace-scope object, so no other code
// here calls the lambda by name. The lambda captures nothing and works from constants alone, so
// its result does not depend on when it is called.
const zrm::ResourceRegistration kResources(nullptr, [] {
    zrm::Resources r;
    // This assignment replaces the whole string table. The loop over kMore further down therefore
    // has to come after it, or its texts would be lost.
    r.strings = {
        {IDS_OLE_INIT_FAILED, "OLE 2.0 init. failed. Make sure that the OLE lib. are the correct version."},
        {IDS_SERVER_OBJECT_FAILED, "Unable to create \"ZRServer.Data.1\" object."},
        {IDS_TITLE, "ZR-SM/ZR-SC log"},
        {IDS_COMMUNICATION_FAILURE,
         "It is not possible to retrieve all the log data due to communication failure from"},
        {IDS_DB_OPEN_ERROR, "Error opening database"},
        {IDS_CANNOT_CLOSE, "This application(%s) cannot be closed.\nPlease exit ZRM to close the application."},
        {IDS_INFORMATION, "Information"},
        {IDS_APP_NAME, "ZR-SM Log Collection"},
        {IDS_VERSION, "Version"},
        {IDS_NO_MEMORY, "Error detected while allocating RAM"},
        {IDS_DB_ERROR, "Error on database"},
        {IDS_RETURN_CODE, "Return code"},
        {IDS_INITIALIZING, "Initializing..."},
        {IDS_COLLECTING, "Collecting..."},
        {IDS_STOPPING, "Stopping..."},
        {IDS_COLLECT_FROM_NETWORK, "Log collection from network"},
        {IDS_MENU_SM_COLLECT, "ZR-SM  Log collection..."},
        {IDS_GROUP, "Group"},
        {IDS_PROBE, "Probe"},
        {IDS_MENU_SM_CANCEL, "Cancel Auto Collect(ZR-SM)"},
        {IDS_DEFINITION_CONFLICT, "Conflict between ZRM and ZR-SM log definition."},
        {IDS_ERROR, "Error"},
        {IDS_COLLECT_ERROR, "Error detected while collecting LogData !"},
        {IDS_TRY_AGAIN, "Please try again later..."},
        {IDS_MENU_SC_COLLECT, "ZR-SC Log collection..."},
        {IDS_MENU_SC_CANCEL, "Cancel Auto Collect(ZR-SC)"},
        {IDS_REQUEST_FROM_HISTVIEW, "Collection request has come from Histview"},
    };
    // The texts of the log-on dialogs and of the conflict questions.
    static const std::pair<UINT, const char*> kMore[] = {
        {1, "OK"},
        {60, "Checking System password"},
        {61, "Enter System Password"},
        {62, "Password"},
        {63, "Dest.Name"},
        {66, "Connecting..."},
        {67, "Connecting to Network"},
        {68, "Waiting for Callback...."},
        {133, "Cancel"},
        {140, "Checking consistency..."},
        {142, "Uploading..."},
        {147, "Deleting Historical LogData."},
        {148, "Deleting..."},
        {154, "Unable to upload. No logs defined!\nPlease create logs on the site."},
        {200, "Conflict found"},
        {202, "Updating ZRM can result in loss of historical LOGDATA !"},
        {203, "Do you still want to update ZRM ?"},
        {204, "Do you still want to continue ?"},
        {1059, "Conflict between ZRM and ZR-SC log definition."},
        {136, "Log collection server busy. Try later."},
        {137, "Updating collecting mode"},
        {138, "Uploading network"},
        {146, "Do You really want to delete historical LogData for :"},
        {152, "Saving LogData..."},
        {153, "Really sure ??? You will lose all Historical LogData !!"},
        {1060, "ZR-SC Log Collection"},
        {1061, "Log Collection Server Busy.Try Later"},
        {1062, "Communication Error"},
    };
    // Texts are stored by number through operator[], so an entry whose number equals one of the
    // IDS_ constants above silently replaces that text. A new entry needs a number that neither
    // list uses yet.
    for (const auto& [id, text] : kMore) r.strings[id] = text;
    r.icons = {IDI_ZR2LOGC, IDI_ZR2LOGC_WAIT};
    // The version is held twice, as four numbers and as the text "3, 2, 0, 5". Nothing derives one
    // from the other, so both have to be changed together.
    r.version.file = {3, 2, 0, 5};
    r.version.strings = {{"FileVersion", "3, 2, 0, 5"}, {"ProductName", "ZRM"}};
    r.file_name = "ZR2LOGC.exe";
    // Each control row gives id, class, text, style, extended style, then x, y, width and height
    // in dialog units. The texts and the bar span 8 to 212 of the 220 units, leaving 8 on each
    // side, and Cancel is centred (85 + 25 = 110). Without WS_SYSMENU the caption has no close
    // box. PROGRESS_CLASS is a common-control class and must be registered before the dialog is
    // created.
    r.dialogs.push_back({IDD_PROGRESS, "", DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0, 0, 220, 70,
                         {
                             {IDC_PROGRESS_TEXT1, "STATIC", "", SS_LEFT, 0, 8, 6, 204, 9},
                             {IDC_PROGRESS_TEXT2, "STATIC", "", SS_LEFT, 0, 8, 17, 204, 9},
                             {IDC_PROGRESS_BAR, PROGRESS_CLASS, "", WS_BORDER, 0, 8, 30, 204, 10},
                             {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 85, 48, 50, 14},
                         }});
    // The left column spans 5 to 227 and the right one 232 to 324, with 4 units between stacked
    // group boxes, so a taller box means moving everything below it. Row order serves as tab
    // order, and the group boxes carry no WS_TABSTOP. The combo box height of 120 includes its
    // dropped-down list. The button mnemonics C, U, M, A, D and L are distinct, which is why Close
    // uses its second letter. Close has the id IDCANCEL and is the default button, so both Escape
    // and Enter trigger it.
    r.dialogs.push_back(
        {IDD_LOG_COLLECTION, "ZR2/ZRSC Log Collection", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 330,
         232,
         {
             {2000, "BUTTON", "Log Collection", BS_GROUPBOX, 0, 5, 4, 222, 34},
             {IDC_LC_NETWORK, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 12, 16, 208, 120},
             {2006, "BUTTON", "Log Data", BS_GROUPBOX, 0, 5, 42, 222, 184},
             {IDC_LC_TREE, WC_TREEVIEW, "",
              TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_CHECKBOXES | WS_BORDER |
                  WS_TABSTOP,
              0, 12, 54, 208, 150},
             {2004, "STATIC", "~  Food Safety Log", SS_LEFT, 0, 12, 210, 90, 9},
             {2005, "STATIC", "+  Auto collect", SS_LEFT, 0, 110, 210, 90, 9},
             {2003, "BUTTON", "Collect Options", BS_GROUPBOX, 0, 232, 4, 92, 34},
             {IDC_LC_COLLECT, "BUTTON", "&Collect", BS_PUSHBUTTON | WS_TABSTOP, 0, 240, 16, 76, 14},
             {2002, "BUTTON", "Log Definition", BS_GROUPBOX, 0, 232, 42, 92, 78},
             {IDC_LC_UPLOAD, "BUTTON", "&Upload", BS_PUSHBUTTON | WS_TABSTOP, 0, 240, 54, 76, 14},
             {IDC_LC_MANUAL, "BUTTON", "&Manual", BS_PUSHBUTTON | WS_TABSTOP, 0, 240, 74, 76, 14},
             {IDC_LC_AUTOMATIC, "BUTTON", "&Automatic", BS_PUSHBUTTON | WS_TABSTOP, 0, 240, 94, 76, 14},
             {IDC_LC_CATEGORY, "BUTTON", "Log Category", BS_GROUPBOX, 0, 232, 124, 92, 30},
             {IDC_LC_FOODSAFETY, "BUTTON", "Food Safety", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 240, 137, 76, 10},
             {2001, "BUTTON", "", BS_GROUPBOX, 0, 232, 158, 92, 34},
             {IDC_LC_DELETE, "BUTTON", "&Delete", BS_PUSHBUTTON | WS_TABSTOP, 0, 240, 170, 76, 14},
             {IDCANCEL, "BUTTON", "C&lose", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 240, 208, 76, 14},
         }});
    return r;
}());
}  // namespace
