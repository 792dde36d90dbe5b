// Users: sign-on, log-off, password change, exit, the start module and the
// event rows. The sign-on dialog is not part of the menu yet: the menu
// stays greyed after its sign-on command, and the actions that need a
// signed-on user keep the state they are called in.
#include "Frontdesk.h"

int FrontdeskUserAction(int action, int, HWND hwnd, WPARAM, LPARAM, int next) {
    switch (action) {
    case 1:  // open the sign-on dialog
        FrontdeskGreyMenu(hwnd);
        return next;
    default: return Fd().state;
    }
}

void FrontdeskStartEvent(HWND) {}

int FrontdeskModalSignOn(HWND) { return 0; }

void FrontdeskRequestLogOff(HWND mainWindow) {
    if (HMENU menu = GetMenu(mainWindow))
        for (UINT pos = 0; pos <= 6; ++pos) EnableMenuItem(menu, pos, MF_BYPOSITION | MF_GRAYED);
    DrawMenuBar(mainWindow);
    FrontdeskGreyMenu(mainWindow);
}
