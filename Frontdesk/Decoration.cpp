// The main window's decoration, the first start and the information
// dialogs: the splash, the about box and the running programs.
#include <algorithm>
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
        bool any = false;
        for (int i = 0; i < 7; ++i) {
            const std::string key = "line" + std::to_string(i + 1);
            const std::string line = Info(key.c_str(), 40);
            SetDlgItemText(dlg, 51 + i, line.c_str());
            any = any || !line.empty();
        }
        // No information lines yet (a fresh installation): the menu's own name
        // and version, so that the box is not empty.
        if (!any && Fd().mainWindow) {
            char title[80] = {};
            GetWindowText(Fd().mainWindow, title, sizeof title);
            SetDlgItemText(dlg, 51, title);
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

// The colours the system information dialog offers, in their order.
constexpr COLORREF kColours[] = {0x000000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF};
constexpr int kColourCount = 6;

COLORREF LogoColour() { return Fd().logoColour; }

std::string LogoFace() {
    char face[LF_FACESIZE] = {};
    GetPrivateProfileString("Logo", "Font", "Times New Roman", face, sizeof face, GetINIFullPath("FRONTDESK.INI"));
    return face[0] ? face : "Times New Roman";
}

// Steps 3 to 5 of the decoration: the two logo lines in the logo font,
// when the window is large enough for them.
void PaintLogo(HDC dc, const RECT& area) {
    TEXTMETRIC current{};
    GetTextMetrics(dc, &current);
    const int factor = GetProfileInt("TrueType", "TTEnable", 1) != 0 ? 2 : 4;
    HFONT font = CreateFont(current.tmHeight * factor, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, current.tmCharSet,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FF_ROMAN, LogoFace().c_str());
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRIC logo{};
    GetTextMetrics(dc, &logo);
    const int lineHeight = logo.tmHeight + logo.tmInternalLeading + logo.tmExternalLeading;
    const std::string& one = Fd().logo[0];
    const std::string& two = Fd().logo[1];
    const int longest = static_cast<int>(std::max(one.size(), two.size()));
    if (FrontdeskLogoFits(area.right - area.left, area.bottom - area.top, longest, logo.tmAveCharWidth, lineHeight)) {
        RECT r = area;
        r.top += 3 * lineHeight;
        const std::string text = one + "\n" + two;
        DrawText(dc, text.c_str(), -1, &r, DT_CENTER | DT_WORDBREAK | DT_NOCLIP);
    }
    SelectObject(dc, old);
    DeleteObject(font);
}

// Step 6: the suite's logo bitmap, grey 0x808080 left transparent.
void PaintLogoBitmap(HDC dc, const RECT& area) {
    HBITMAP bitmap = LoadBitmap(Fd().instance, MAKEINTRESOURCE(IDB_ZRMLOGO));
    if (!bitmap) return;
    BITMAP info{};
    GetObject(bitmap, sizeof info, &info);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    TransparentBlt(dc, area.right - info.bmWidth - 5, area.bottom - 140, info.bmWidth, info.bmHeight, memory, 0, 0,
                   info.bmWidth, info.bmHeight, RGB(0x80, 0x80, 0x80));
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
}

int g_colour = 0;  // the system information dialog's colour

void ShowColour(HWND dlg) {
    Fd().fieldColour = kColours[g_colour];
    InvalidateRect(GetDlgItem(dlg, 115), nullptr, TRUE);
}

INT_PTR CALLBACK SystemInfoProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: {
        InitDialogWindow(Fd().instance, dlg, IDD_SYSTEMINFO, 0);
        SetDlgItemText(dlg, 100, Info("LOGO1", 48).c_str());
        SetDlgItemText(dlg, 101, Info("LOGO2", 48).c_str());
        SendDlgItemMessage(dlg, 100, EM_LIMITTEXT, 48, 0);
        SendDlgItemMessage(dlg, 101, EM_LIMITTEXT, 48, 0);
        char third[49] = {};
        GetPrivateProfileString("systeminfo", "LOGO3", "ZRM", third, sizeof third, Fd().iniPath.c_str());
        SetDlgItemText(dlg, 102, third);
        for (int i = 0; i < 7; ++i) {
            const std::string key = "line" + std::to_string(i + 1);
            SetDlgItemText(dlg, 50 + i, Info(key.c_str(), 80).c_str());
            SendDlgItemMessage(dlg, 50 + i, EM_LIMITTEXT, 80, 0);
        }
        char title[200] = {};
        GetWindowText(Fd().mainWindow, title, sizeof title);
        SetDlgItemText(dlg, 109, title);
        const COLORREF colour = static_cast<COLORREF>(std::strtoul(Info("Color", 34).c_str(), nullptr, 10));
        g_colour = 0;
        for (int i = 0; i < kColourCount; ++i)
            if (kColours[i] == colour) g_colour = i;
        ShowColour(dlg);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == 103) {
            g_colour = (g_colour + 1) % kColourCount;
            ShowColour(dlg);
            return TRUE;
        }
        if (LOWORD(wParam) == IDOK) {
            const char* ini = Fd().iniPath.c_str();
            char text[81];
            for (int i = 0; i < 2; ++i) {
                GetDlgItemText(dlg, 100 + i, text, 49);
                WritePrivateProfileString("systeminfo", i == 0 ? "LOGO1" : "LOGO2", text, ini);
            }
            for (int i = 0; i < 7; ++i) {
                GetDlgItemText(dlg, 50 + i, text, sizeof text);
                WritePrivateProfileString("systeminfo", ("line" + std::to_string(i + 1)).c_str(), text, ini);
            }
            WritePrivateProfileString("systeminfo", "Color", std::to_string(kColours[g_colour]).c_str(), ini);
            WritePrivateProfileString("systeminfo", "Change", "1", ini);
            HWND main = Fd().mainWindow;
            if (main) {
                InvalidateRect(main, nullptr, TRUE);
                ShowWindow(main, SW_HIDE);
                ShowWindow(main, SW_SHOW);
            }
            EndDialog(dlg, 1);
            return TRUE;
        }
        return FALSE;
    default:
        if (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC)
            return reinterpret_cast<INT_PTR>(
                CtlColorLightGray(reinterpret_cast<HDC>(wParam), static_cast<LPARAM>(msg - WM_CTLCOLORMSGBOX) << 16));
        return FALSE;
    }
}

}  // namespace

void FrontdeskPaintDecoration(HWND hwnd) {
    HDC dc = GetDC(hwnd);
    SetTextColor(dc, LogoColour());
    SetBkMode(dc, TRANSPARENT);
    RECT r{};
    GetClientRect(hwnd, &r);
    r.bottom -= 1;
    if (!Fd().networkText.empty()) {
        char line[120];
        std::snprintf(line, sizeof line, " %s %s  %s", Fd().connectedText.c_str(), Fd().networkText.c_str(),
                      Fd().idCodeText.c_str());
        DrawText(dc, line, -1, &r, DT_SINGLELINE | DT_BOTTOM | DT_NOCLIP);
    }
    r.bottom -= 20;
    PaintLogo(dc, r);
    PaintLogoBitmap(dc, r);
    ReleaseDC(hwnd, dc);
}

bool FrontdeskLogoFits(int clientWidth, int height, int longest, int averageWidth, int lineHeight) {
    return clientWidth >= longest * 5 * averageWidth / 4 && height >= 6 * lineHeight;
}

void FrontdeskFirstStart(HWND hwnd) {
    if (std::atol(Info("Change", 18).c_str()) == 0) FrontdeskRunSystemInfo(hwnd);
    Fd().logoColour = static_cast<COLORREF>(std::strtoul(Info("Color", 34).c_str(), nullptr, 10));
    Fd().logo[0] = Info("LOGO1", 48);
    Fd().logo[1] = Info("LOGO2", 48);
    char start[20] = {};
    GetPrivateProfileString("RECAST", "Start", "0", start, sizeof start, Fd().iniPath.c_str());
    if (std::atol(start) != 0) WinExec("RECAST.EXE", SW_SHOWMINNOACTIVE);
}

void FrontdeskRunSystemInfo(HWND owner) {
    DialogBoxParam(Fd().instance, MAKEINTRESOURCE(IDD_SYSTEMINFO), owner, SystemInfoProc, 0);
}

HWND FrontdeskCreateSplash(HWND owner) {
    return CreateDialogParam(Fd().instance, MAKEINTRESOURCE(IDD_SPLASH), owner, SplashProc, 0);
}

void FrontdeskRunAbout(HWND owner) {
    DialogBoxParam(Fd().instance, MAKEINTRESOURCE(IDD_ABOUT), owner, AboutProc, 0);
}

void FrontdeskRunRunningPrograms(HWND owner) {
    DialogBoxParam(Fd().instance, MAKEINTRESOURCE(IDD_RUNNING), owner, RunningProc, 0);
}
