// The blacklist window and its "Show Blacklisted numbers" dialog.
#include <string>

#include "Blacklist.h"
#include "DriverText.h"

namespace ipdrv2 {

// Ties a small topmost icon window to the state of the blacklist: Add creates it when needed, and
// Remove destroys it with the last number. Its system menu opens the dialog built from this
// template, which gets the BlacklistWindow pointer through its start parameter. The dialog just
// reports which button ended it; WindowProc then empties the list on IDOK.
zrm::DialogTemplate BlacklistDialogTemplate() {
    return {kBlacklistDialog,
            "Show Blacklisted numbers",
            WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
            WS_EX_TOPMOST,
            0,
            0,
            220,
            150,
            {
                {kBlacklistHint, "STATIC", "", SS_LEFT, 0, 8, 6, 204, 26},
                {kBlacklistList, "LISTBOX", "", WS_BORDER | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 0, 8, 36, 204, 86},
                {IDOK, "BUTTON", "Reset", BS_PUSHBUTTON | WS_TABSTOP, 0, 40, 128, 50, 14},
                {IDCANCEL, "BUTTON", "Close", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 130, 128, 50, 14},
            }};
}

void BlacklistWindow::Add(const std::string& number, const std::string& when, HWND owner) {
    // The result is not needed: even for a number already listed, Show makes sure the window
    // exists.
    list_.Add(number, when);
    if (list_.Count()) Show(owner);
}

void BlacklistWindow::Remove(const std::string& number) {
    if (list_.Remove(number) && list_.Count() == 0) Destroy();
}

void BlacklistWindow::Show(HWND owner) {
    if (window_) return;
    WNDCLASS wc{};
    wc.lpfnWndProc = WindowProc;
    wc.lpszClassName = "BLST";
    // On a later Show the class is already registered and this call fails, which does no harm as
    // the first registration still holds.
    RegisterClass(&wc);
    window_ = CreateWindowEx(WS_EX_TOPMOST, "BLST", DriverText(10).c_str(), WS_OVERLAPPEDWINDOW | WS_MINIMIZE, 0, 0, 10, 10,
                             owner, nullptr, nullptr, this);
    if (!window_) return;
    // The system menu holds the one command that shows the list.
    if (HMENU sys = GetSystemMenu(window_, FALSE)) {
        while (GetMenuItemCount(sys) > 0) DeleteMenu(sys, 0, MF_BYPOSITION);
        AppendMenu(sys, MF_STRING, kShowBlacklistedCommand, DriverText(12).c_str());
    }
}

void BlacklistWindow::Destroy() {
    HWND w = window_;
    // Cleared before DestroyWindow, so a call made while the window is going finds nothing left to
    // destroy. IsWindow covers a window that has already gone, for instance together with its
    // owner.
    window_ = nullptr;
    if (w && IsWindow(w)) DestroyWindow(w);
}

LRESULT CALLBACK BlacklistWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The pointer passed by Show arrives here. Messages sent before this one find no pointer,
    // hence the test of self below.
    if (msg == WM_NCCREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* self = reinterpret_cast<BlacklistWindow*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    switch (msg) {
        case WM_QUERYOPEN: return 0;  // it stays an icon
        case WM_SYSCOMMAND:
            // Windows uses the low four bits of a system command itself, so 0x0012 must still
            // match 0x0010; a command id here needs those bits zero.
            if ((wParam & 0xFFF0) == kShowBlacklistedCommand && self) {
                if (DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(kBlacklistDialog), hwnd, DialogProc,
                                   reinterpret_cast<LPARAM>(self)) == IDOK) {
                    self->list_.Clear();
                    self->Destroy();
                }
                return 0;
            }
            break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

INT_PTR CALLBACK BlacklistWindow::DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG: {
            // lParam carries the pointer in this message only, so the list box is filled once and
            // does not follow later changes.
            auto* self = reinterpret_cast<BlacklistWindow*>(lParam);
            const std::string hint = DriverText(200) + " " + DriverText(201) + " " + DriverText(202);
            SetDlgItemText(dialog, kBlacklistHint, hint.c_str());
            for (const auto& line : self->list_.Lines())
                SendDlgItemMessage(dialog, kBlacklistList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
            return TRUE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                EndDialog(dialog, LOWORD(wParam));
                return TRUE;
            }
            break;
        // Closing by the title bar counts as Close, so the list is kept.
        case WM_CLOSE: EndDialog(dialog, IDCANCEL); return TRUE;
    }
    return FALSE;
}

}  // namespace ipdrv2
