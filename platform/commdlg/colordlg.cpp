// The colour dialog: the red, green and blue parts of one colour, 0 to 255 each.
#include <cstdio>
#include <cstdlib>

#include "zrplatform/commdlg.h"
#include "zrplatform/dialog.h"

namespace zrm::commdlg {
void set_error(DWORD e);
}

namespace {

INT_PTR CALLBACK colour_proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* cc = reinterpret_cast<LPCHOOSECOLORA>(GetWindowLongPtr(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtr(dialog, DWLP_USER, lParam);
        cc = reinterpret_cast<LPCHOOSECOLORA>(lParam);
        const COLORREF c = (cc->Flags & CC_RGBINIT) ? cc->rgbResult : 0;
        SetDlgItemInt(dialog, zrm::kColorRedEdit, GetRValue(c), FALSE);
        SetDlgItemInt(dialog, zrm::kColorGreenEdit, GetGValue(c), FALSE);
        SetDlgItemInt(dialog, zrm::kColorBlueEdit, GetBValue(c), FALSE);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            int part[3];
            for (int i = 0; i < 3; ++i) {
                BOOL ok = FALSE;
                const UINT v = GetDlgItemInt(dialog, zrm::kColorRedEdit + i, &ok, FALSE);
                if (!ok || v > 255) {
                    SetFocus(GetDlgItem(dialog, zrm::kColorRedEdit + i));
                    return TRUE;
                }
                part[i] = static_cast<int>(v);
            }
            cc->rgbResult = RGB(part[0], part[1], part[2]);
            EndDialog(dialog, IDOK);
        } else if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
        }
        return TRUE;
    default: return FALSE;
    }
}

}  // namespace

extern "C" BOOL ChooseColorA(LPCHOOSECOLORA cc) {
    zrm::commdlg::set_error(0);
    if (!cc || cc->lStructSize < sizeof(CHOOSECOLORA)) {
        zrm::commdlg::set_error(CDERR_STRUCTSIZE);
        return FALSE;
    }
    constexpr DWORD kEdit = ES_NUMBER | WS_BORDER | WS_TABSTOP;
    zrm::DialogTemplate t(zrm::kColorDialogTemplate, "Color", DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                          0, 0, 0, 150, 76,
                          {
                              {-1, "STATIC", "&Red:", 0, 0, 7, 9, 40, 8},
                              {zrm::kColorRedEdit, "EDIT", "", kEdit, 0, 50, 7, 30, 12},
                              {-1, "STATIC", "&Green:", 0, 0, 7, 25, 40, 8},
                              {zrm::kColorGreenEdit, "EDIT", "", kEdit, 0, 50, 23, 30, 12},
                              {-1, "STATIC", "&Blue:", 0, 0, 7, 41, 40, 8},
                              {zrm::kColorBlueEdit, "EDIT", "", kEdit, 0, 50, 39, 30, 12},
                              {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 93, 7, 50, 14},
                              {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 93, 25, 50, 14},
                          });
    const INT_PTR r = DialogBoxIndirectParam(nullptr, &t, cc->hwndOwner, colour_proc, reinterpret_cast<LPARAM>(cc));
    if (r == -1) zrm::commdlg::set_error(CDERR_DIALOGFAILURE);
    return r == IDOK ? TRUE : FALSE;
}
