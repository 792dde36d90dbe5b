// The help window library's dialog, under the library's own module handle.
#include "ZRhlp.h"

namespace {

zrm::Resources Table() {
    zrm::Resources r;
    r.dialogs.push_back({IDD_ZRHELP, "ZRM Help",
                         WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX, 0, 0, 0, 240, 200,
                         {
                             {IDC_HELPTEXT, "EDIT", "", ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER,
                              0, 4, 6, 232, 166},
                             {IDC_HELPCLOSE, "BUTTON", "Close", BS_PUSHBUTTON | WS_TABSTOP, 0, 166, 178, 66, 14},
                         }});
    return r;
}

const zrm::ResourceRegistration kResources(zrm::this_module(), Table());

}  // namespace
