// The line driver's resources: its icons, its version, the "Ready to dial"
// dialog and the blacklist dialog.
#include <windows.h>

#include "Blacklist.h"
#include "DriverText.h"
#include "ModemLine.h"
#include "zrplatform/resource.h"

namespace {

using namespace ipdrv2;

// The lambda runs on the spot, so the table is built during static initialisation; DriverStrings()
// and BlacklistDialogTemplate() run then too and must not rely on globals of other source files
// being initialised.
const zrm::ResourceRegistration kResources(nullptr, [] {
    zrm::Resources r;
    r.icons = {105, 106, 109, 110, 111};
    r.strings = DriverStrings();
    // Nothing ties these numbers to the FileVersion text below, so change both together.
    r.version.file = {2, 0, 0, 1};
    r.version.strings = {{"FileVersion", "2, 0, 0, 1"}, {"ProductName", "IPDRV/2 Communication Driver"}};
    r.file_name = "IPDRV2_32.exe";
    // Positions are relative to the 180 by 80 client area: the buttons span 30 to 80 and 100 to
    // 150, leaving 30 on either side. Control order is also the tab order.
    r.dialogs.push_back({kReadyToDialDialog, "Ready to dial", WS_POPUP | WS_CAPTION | DS_MODALFRAME, WS_EX_TOPMOST, 0, 0,
                         180, 80,
                         {
                             {kReadyUnit, "STATIC", "", SS_LEFT, 0, 8, 6, 164, 10},
                             {kReadyNumber, "EDIT", "", ES_LEFT | WS_BORDER | WS_TABSTOP, 0, 8, 22, 120, 12},
                             {kReadyCountDown, "STATIC", "", SS_LEFT, 0, 136, 24, 30, 10},
                             {IDOK, "BUTTON", "Dial", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 30, 56, 50, 14},
                             {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 100, 56, 50, 14},
                         }});
    r.dialogs.push_back(BlacklistDialogTemplate());
    return r;
}());

}  // namespace
