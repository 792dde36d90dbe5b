// The main window's decoration, the first start and the information
// dialogs: the splash, the about box and the running programs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CommonHelpers.h"
#include "Frontdesk.h"
#include "ZR32.h"
#include "ZRTAPPL.h"

namespace {

INT_PTR CALLBACK SplashProc(HWND dlg, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) {
        InitDialogWindow(Fd().instance, dlg, IDD_SPLASH, 0);
        SetWindowPos(dlg, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        return TRUE;
    }
    return FALSE;
}

std::string Info(const char* key, int chars) {
    std::string text(static_cast<size_t>(chars) + 1, '\0');
    GetPrivateProfileString("systeminfo", key, "", text.data(), static_cast<DWORD>(chars + 1), Fd().iniPath.c_str());
    text.resize(std::strlen(text.c_str()));
    return text;
}

INT_PTR CALLBACK AboutProc(HWND dlg, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) {
        InitDialogWindow(Fd().instance, dlg, IDD_ABOUT, 1);
        for (int i = 0; i < 7; ++i) {
            const std::string key = "line" + std::to_string(i + 1);
            SetDlgItemText(dlg, 51 + i, Info(key.c_str(), 40).c_str());
        }
        return TRUE;
    }
    if (msg == WM_COMMAND) {
        EndDialog(dlg, 1);
        return TRUE;
    }
    return FALSE;
}

void BringChosenForward(HWND dlg) {
    const LRESULT sel = SendDlgItemMessage(dlg, 100, LB_GETCURSEL, 0, 0);
    if (sel == LB_ERR) return;
    char line[100] = {};
    SendDlgItemMessage(dlg, 100, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(line));
    char key[sizeof ZRTAPPL{}.szApplNavn] = {};
    for (size_t i = 0; i < sizeof key - 1 && line[i] && line[i] != ' '; ++i) key[i] = line[i];
    ZRTAPPL row{};
    if (DbGetC("ZRTAPPL", 0, key, sizeof key, &row, sizeof row, DbOpGetEqual, 0) == 0 && row.iApplType == 0)
        BringWindowToTop(FrontdeskLastActivePopup(FrontdeskRowWindow(row.hWnd)));
}

INT_PTR CALLBACK RunningProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: {
        InitDialogWindow(Fd().instance, dlg, IDD_RUNNING, 1);
        ZRTAPPL row{};
        for (short rc = DbRelGetC("ZRTAPPL", 0, &row, sizeof row, DbOpGetFirst, 0); rc == 0;
             rc = DbRelGetC("ZRTAPPL", 0, &row, sizeof row, DbOpGetNext, 0)) {
            if (!row.hWnd) continue;
            char line[100];
            std::snprintf(line, sizeof line, "%-8.8s  %-60.60s", row.szApplNavn, row.szApplTitel);
            SendDlgItemMessage(dlg, 100, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        }
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || (LOWORD(wParam) == 100 && HIWORD(wParam) == LBN_DBLCLK)) {
            BringChosenForward(dlg);
            EndDialog(dlg, 1);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dlg, 0);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

}  // namespace

void FrontdeskPaintDecoration(HWND hwnd) {
    if (Fd().networkText.empty()) return;
    HDC dc = GetDC(hwnd);
    char colour[35] = {};
    GetPrivateProfileString("systeminfo", "Color", "0", colour, sizeof colour, Fd().iniPath.c_str());
    SetTextColor(dc, static_cast<COLORREF>(std::strtoul(colour, nullptr, 10)));
    SetBkMode(dc, TRANSPARENT);
    RECT r{};
    GetClientRect(hwnd, &r);
    r.bottom -= 1;
    char line[120];
    std::snprintf(line, sizeof line, " %s %s  %s", Fd().connectedText.c_str(), Fd().networkText.c_str(),
                  Fd().idCodeText.c_str());
    DrawText(dc, line, -1, &r, DT_SINGLELINE | DT_BOTTOM | DT_NOCLIP);
    ReleaseDC(hwnd, dc);
}

void FrontdeskFirstStart(HWND) {}

HWND FrontdeskCreateSplash(HWND owner) {
    return CreateDialogParam(Fd().instance, MAKEINTRESOURCE(IDD_SPLASH), owner, SplashProc, 0);
}

void FrontdeskRunAbout(HWND owner) {
    DialogBoxParam(Fd().instance, MAKEINTRESOURCE(IDD_ABOUT), owner, AboutProc, 0);
}

void FrontdeskRunRunningPrograms(HWND owner) {
    DialogBoxParam(Fd().instance, MAKEINTRESOURCE(IDD_RUNNING), owner, RunningProc, 0);
}
