// The core library's own resources: its task name, its messages, the default
// texts of its dialogs and their templates.
#include <windows.h>

#include "ControlResources.h"
#include "DialogIds.h"
#include "ZRTexts.h"

namespace {

using namespace zr32::ids;
using Item = zrm::DialogItemTemplate;

constexpr DWORD kDialogStyle = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr bool kHidden = true;

zrm::DialogTemplate PasswordPrompt() {
    std::vector<Item> items = {
        {kStatusText, "STATIC", "", SS_LEFT, 0, 10, 8, 180, 18},
        {kEntryLabel, "STATIC", "Password", SS_LEFT, 0, 10, 34, 50, 10, kHidden},
        {kEntryField, "EDIT", "", kEdit | ES_PASSWORD, 0, 62, 32, 80, 13, kHidden},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 40, 56, 50, 14, kHidden},
        {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 110, 56, 50, 14, kHidden},
        {kStateUnit, "STATIC", "0", SS_LEFT, 0, 0, 0, 1, 1, kHidden},
        {kStateMode, "STATIC", "0", SS_LEFT, 0, 0, 0, 1, 1, kHidden},
    };
    for (int icon = kIconFirst; icon <= kIconLast; ++icon)
        items.push_back({icon, "STATIC", "", SS_ICON, 0, 150 + 12 * ((icon - kIconFirst) % 3), 30, 10, 10, kHidden});
    return {kPasswordDialog, "", kDialogStyle, 0, 0, 0, 200, 78, items};
}

zrm::DialogTemplate Progress() {
    return {kProgressDialog, "", kDialogStyle, 0, 0, 0, 200, 74, {
        {kAddressText, "STATIC", "", SS_LEFT, 0, 10, 8, 180, 10},
        {kProgressLabel, "STATIC", "", SS_LEFT, 0, 10, 22, 180, 10},
        {kCountDown, "STATIC", "", SS_LEFT, 0, 10, 36, 60, 10, kHidden},
        {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 75, 52, 50, 14},
        {kStateUnit, "STATIC", "0", SS_LEFT, 0, 0, 0, 1, 1, kHidden},
        {kStateCancel, "STATIC", "0", SS_LEFT, 0, 0, 0, 1, 1, kHidden},
    }};
}

zrm::DialogTemplate Authorization() {
    return {kAuthorizationDialog, "", kDialogStyle, 0, 0, 0, 200, 70, {
        {kEntryLabel, "STATIC", "", SS_LEFT, 0, 10, 10, 80, 10},
        {kEntryField, "EDIT", "", kEdit | ES_PASSWORD, 0, 95, 8, 95, 13},
        {kAccountLabel, "STATIC", "", SS_LEFT, 0, 10, 28, 80, 10},
        {kAccountField, "EDIT", "", kEdit, 0, 95, 26, 95, 13},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 40, 48, 50, 14},
        {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 110, 48, 50, 14},
    }};
}

const int kLibraryModule = 0;
const zrm::ResourceRegistration kLibraryResources(zr32::LibraryInstance(), [] {
    zrm::Resources r;
    r.strings = {
        {234, "ZR32"},
        {2514, "Connection From : "},
        {2515, "Disconnected From : "},
        {2516, "Connection to : "},
        {2526, "read_alarm_relays"},
        {2540, "Window Not Created"},
        {2551, "PLANTFUNC"},
        {zr32::kTextTrayTip, "SC.Winsock Ch. \n Host1,"},
        {2555, "Holiday Schedule"},
        {236, "ZR-SM 463 is not supported in ZRM!"},
        {2503, "Unable to upload.No logs defined.Please configure history points on the Site"},
        {2506, "No Devices Are Configured for ZR-SC Site"},
        {2507, "Error"},
        {2508, "Error In Connection"},
        {2509, "read_history_cfg"},
        {2511, "Alarms"},
        {2525, "Alarm Relays"},
        {2527, "Meters"},
        {2552, "ZR-SC Log Collection"},
        {kTextOk, "OK"},
        {kTextCancel2, "Cancel"},
        {kTextPasswordLabel, "Password"},
        {kTextPasswordTitle, "Enter ZRA Password"},
        {kTextLoggedOn, "Logged on"},
        {kTextAuthTitle, "Authorization"},
        {kTextAuthCode, "Authorization code"},
        {kTextAccount, "Account name"},
        {kTextLogOnTitle, "Log on to unit"},
        {kTextConnectingUnit, "Connecting to unit"},
        {kTextWaitCallBack, "Waiting for the unit to call back"},
        {kTextDisabling, "Switching the ZRA password off"},
        {kTextEnabling, "Switching the ZRA password on"},
        {kTextChecking, "Checking ZRA Password"},
        {kTextSupport, "Checking ZRA for Password support"},
        {kTextCancel, "Cancel"},
        {kTextConnectLabel, "Connecting to Network"},
        {kTextConnectTitle, "Connecting...."},
        {zr32::kTextRangePrefix, "Input must a numeric value  in the range"},
        {zr32::kTextFillIn, "Please fill in a value."},
        {zr32::kTextError, "Error"},
        {2558, "End Data"},
    };
    r.dialogs = {PasswordPrompt(), Progress(), Authorization()};
    for (int icon = kIconFirst; icon <= kIconLast; ++icon) r.icons.push_back(icon);
    r.icons.push_back(zr32::kIconConnected);
    r.icons.push_back(zr32::kIconNotConnected);
    return r;
}());

}  // namespace

HINSTANCE zr32::LibraryInstance() { return reinterpret_cast<HINSTANCE>(const_cast<int*>(&kLibraryModule)); }
