// The font dialog: face, style and size.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zrplatform/commdlg.h"
#include "zrplatform/dialog.h"
#include "zrplatform/gdi.h"
#include "zrplatform/paths.h"

namespace zrm::commdlg {
void set_error(DWORD e);
}

namespace zrm {

// The Windows faces the drawing layer maps onto the installed fonts, and
// those fonts themselves.
std::vector<std::string> font_dialog_faces(bool fixed_pitch_only) {
    std::vector<std::string> fixed = {"Courier", "Courier New", "DejaVu Sans Mono", "Fixedsys", "Liberation Mono",
                                      "Lucida Console", "Terminal"};
    if (fixed_pitch_only) return fixed;
    std::vector<std::string> all = {"Arial", "DejaVu Sans", "Liberation Sans", "Liberation Serif", "MS Sans Serif",
                                    "Tahoma", "Times New Roman", "Verdana"};
    all.insert(all.end(), fixed.begin(), fixed.end());
    return all;
}

}  // namespace zrm

namespace {

const char* const kStyles[] = {"Regular", "Italic", "Bold", "Bold Italic"};
const int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

int screen_dpi() {
    HDC dc = GetDC(nullptr);
    int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ReleaseDC(nullptr, dc);
    return dpi > 0 ? dpi : 96;
}

INT_PTR CALLBACK font_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    auto* cf = reinterpret_cast<LPCHOOSEFONTA>(GetWindowLongPtr(dlg, DWLP_USER));
    switch (msg) {
        case WM_INITDIALOG: {
            SetWindowLongPtr(dlg, DWLP_USER, lp);
            cf = reinterpret_cast<LPCHOOSEFONTA>(lp);
            for (const auto& f : zrm::font_dialog_faces(cf->Flags & CF_FIXEDPITCHONLY))
                SendDlgItemMessage(dlg, zrm::kFontFaceCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
            for (const char* s : kStyles)
                SendDlgItemMessage(dlg, zrm::kFontStyleCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
            for (int s : kSizes) {
                char t[8];
                std::snprintf(t, sizeof t, "%d", s);
                SendDlgItemMessage(dlg, zrm::kFontSizeCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
            }
            int style = 0, points = 10;
            if ((cf->Flags & CF_INITTOLOGFONTSTRUCT) && cf->lpLogFont) {
                const LOGFONTA& lf = *cf->lpLogFont;
                SendDlgItemMessage(dlg, zrm::kFontFaceCombo, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                                   reinterpret_cast<LPARAM>(lf.lfFaceName));
                style = (lf.lfWeight >= FW_BOLD ? 2 : 0) + (lf.lfItalic ? 1 : 0);
                LONG h = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
                if (h) points = MulDiv(static_cast<int>(h), 72, screen_dpi());
            }
            SendDlgItemMessage(dlg, zrm::kFontStyleCombo, CB_SETCURSEL, static_cast<WPARAM>(style), 0);
            SetDlgItemInt(dlg, zrm::kFontSizeCombo, static_cast<UINT>(points), FALSE);
            return TRUE;
        }
        case WM_COMMAND: {
            if (LOWORD(wp) == IDCANCEL) {
                EndDialog(dlg, IDCANCEL);
                return TRUE;
            }
            if (LOWORD(wp) != IDOK) return FALSE;
            char face[LF_FACESIZE] = {};
            int sel = static_cast<int>(SendDlgItemMessage(dlg, zrm::kFontFaceCombo, CB_GETCURSEL, 0, 0));
            if (sel >= 0)
                SendDlgItemMessage(dlg, zrm::kFontFaceCombo, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(face));
            BOOL ok = FALSE;
            int points = static_cast<int>(GetDlgItemInt(dlg, zrm::kFontSizeCombo, &ok, FALSE));
            if (!face[0] || !ok || points <= 0 || points > 1638) return TRUE;  // the dialog stays open
            int style = static_cast<int>(SendDlgItemMessage(dlg, zrm::kFontStyleCombo, CB_GETCURSEL, 0, 0));
            if (style < 0) style = 0;
            if (cf->lpLogFont) {
                LOGFONTA& lf = *cf->lpLogFont;
                lf = LOGFONTA{};
                lf.lfHeight = -MulDiv(points, screen_dpi(), 72);
                lf.lfWeight = (style & 2) ? FW_BOLD : FW_NORMAL;
                lf.lfItalic = (style & 1) ? 1 : 0;
                lf.lfCharSet = DEFAULT_CHARSET;
                lf.lfPitchAndFamily = (cf->Flags & CF_FIXEDPITCHONLY) ? (FIXED_PITCH | FF_MODERN) : DEFAULT_PITCH;
                std::memcpy(lf.lfFaceName, face, LF_FACESIZE - 1);
            }
            cf->iPointSize = points * 10;
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

}  // namespace

extern "C" BOOL ChooseFontA(LPCHOOSEFONTA cf) {
    zrm::commdlg::set_error(0);
    if (!cf || cf->lStructSize < sizeof(CHOOSEFONTA)) {
        zrm::commdlg::set_error(CDERR_STRUCTSIZE);
        return FALSE;
    }
    zrm::DialogTemplate t(zrm::kFontDialogTemplate, "Font", DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                          0, 0, 0, 240, 80,
                          {
                              {-1, "STATIC", "&Font:", 0, 0, 7, 7, 90, 8},
                              {zrm::kFontFaceCombo, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 7, 17, 98, 76},
                              {-1, "STATIC", "Font st&yle:", 0, 0, 112, 7, 60, 8},
                              {zrm::kFontStyleCombo, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 112, 17, 66, 76},
                              {-1, "STATIC", "&Size:", 0, 0, 185, 7, 40, 8},
                              {zrm::kFontSizeCombo, "COMBOBOX", "", CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP, 0, 185, 17, 48, 76},
                              {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 120, 59, 50, 14},
                              {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 183, 59, 50, 14},
                          });
    INT_PTR r = DialogBoxIndirectParam(nullptr, &t, cf->hwndOwner, font_proc, reinterpret_cast<LPARAM>(cf));
    if (r == -1) zrm::commdlg::set_error(CDERR_DIALOGFAILURE);
    return r == IDOK ? TRUE : FALSE;
}
