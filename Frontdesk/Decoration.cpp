// The main window's decoration, the first start and the information
// dialogs: the splash, the about box and the running programs.
#include "CommonHelpers.h"
#include "Frontdesk.h"

namespace {

INT_PTR CALLBACK SplashProc(HWND dlg, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) {
        InitDialogWindow(Fd().instance, dlg, IDD_SPLASH, 0);
        SetWindowPos(dlg, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

void FrontdeskPaintDecoration(HWND) {}

void FrontdeskFirstStart(HWND) {}

HWND FrontdeskCreateSplash(HWND owner) {
    return CreateDialogParam(Fd().instance, MAKEINTRESOURCE(IDD_SPLASH), owner, SplashProc, 0);
}

void FrontdeskRunAbout(HWND) {}

void FrontdeskRunRunningPrograms(HWND) {}
