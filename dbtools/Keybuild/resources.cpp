/*
 * Registers the rebuilder's dialog template through the initialisation of a static object, so no
 * other code calls it; DoModal then asks for the dialog by the same IDD_KEYBUILD_DIALOG number.
 */
#include "Keybuild.h"

static const zrm::ResourceRegistration kResources(nullptr, [] {
    zrm::Resources r;
    r.dialogs.push_back({IDD_KEYBUILD_DIALOG, "ZR-SC Log Index Modification Utility",
                         DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 267, 100, {
        {IDC_TABLETEXT, "STATIC", "", SS_LEFT, 0, 20, 26, 233, 16},
        {IDC_PROGRESS, "msctls_progress32", "", WS_BORDER, 0, 13, 50, 240, 16},
        {IDC_HIDDENLIST, "LISTBOX", "", LBS_NOTIFY | WS_BORDER | WS_VSCROLL, 0, 13, 70, 100, 20, true},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 200, 75, 50, 14, true},
    }});
    return r;
}());
