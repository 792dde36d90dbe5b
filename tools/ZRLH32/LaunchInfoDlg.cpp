// The launcher's information dialog: one message and a Close button.
#include "CommonHelpers.h"
#include "ZRLH32.h"
#include "ZRTexts.h"

namespace {

INT_PTR CALLBACK LaunchInfoProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG: {
            std::string text = reinterpret_cast<const char*>(lParam);
            if (text.size() > 255) text.resize(255);
            SetDlgItemText(dlg, IDC_LAUNCH_TEXT, text.c_str());
            CenterWindow(dlg);
            SetFocus(GetDlgItem(dlg, IDC_LAUNCH_CLOSE));
            ZRShowDlgTxtTaskName(kTaskName, IDD_LAUNCH_INFO, dlg);
            return FALSE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDC_LAUNCH_CLOSE || LOWORD(wParam) == IDCANCEL) {
                EndDialog(dlg, LOWORD(wParam));
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

void ShowLaunchInfo(HWND owner, const std::string& message) {
    DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_LAUNCH_INFO), owner, LaunchInfoProc,
                   reinterpret_cast<LPARAM>(message.c_str()));
}
