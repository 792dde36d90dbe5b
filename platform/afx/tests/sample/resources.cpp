// The sample program's resources.
#include "SampleApp.h"

namespace {
// The lambda is called on the spot during static initialisation, so the resources are registered
// before main starts.
const zrm::ResourceRegistration kResources(nullptr, [] {
    // The string, menu and accelerators share IDR_MAINFRAME because the document template finds
    // all three by that one id. The string's first part is the window title and its second the
    // document name, which gives "Plant - Plant overview".
    zrm::Resources r;
    r.strings = {{IDR_MAINFRAME, "Plant overview\nPlant\nPlant"}};
    r.menus.push_back({IDR_MAINFRAME,
                       {{"&File", 0, MF_POPUP, {{"E&xit", ID_APP_EXIT}}},
                        {"&View",
                         0,
                         MF_POPUP,
                         {{"&Units...", ID_VIEW_UNITS}, {"&Refresh", ID_VIEW_REFRESH}, {"&Nothing", ID_VIEW_NOTHING}}}}});
    // Ctrl+U sends the same command as the Units menu entry.
    r.accelerators.push_back({IDR_MAINFRAME, {{FVIRTKEY | FCONTROL, 'U', ID_VIEW_UNITS}}});
    // The controls' order is also the tab order: OK follows the limit field, so Enter there moves
    // the focus to OK.
    r.dialogs.push_back({IDD_UNITS, "Units", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 330, 200,
                         {
                             {IDC_UNITS, WC_LISTVIEW, "", LVS_REPORT | LVS_SHOWSELALWAYS | LVS_EDITLABELS | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP, 0, 7, 7, 180, 100},
                             {IDC_PLANT, WC_TREEVIEW, "", TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS | TVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 0, 194, 7, 129, 100},
                             {IDC_SINCE, DATETIMEPICK_CLASS, "", DTS_SHORTDATEFORMAT | WS_TABSTOP, 0, 7, 115, 100, 14},
                             {IDC_NAME, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 7, 135, 100, 14},
                             {IDC_LIMIT, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 115, 135, 40, 14},
                             {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 216, 179, 50, 14},
                             {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 273, 179, 50, 14},
                         }});
    return r;
}());
}  // namespace
