// The help window library.
#include "ZRhlp.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zrplatform/paths.h"
#include "zrplatform/session.h"

namespace {

// Shows a text file in a modal, topmost window that remembers its place. ZRHlpShowHelp checks the
// two-byte header, reads the text and passes it with the caption and button text to ZRHlpProc as
// the dialog's parameter. The procedure copies them into the controls, restores the stored
// placement and writes it back when the close button is pressed. ZRMHELP.INI carries that state
// from one call to the next.
constexpr unsigned kHeader = 41;
constexpr size_t kTextBuffer = 20480;
constexpr size_t kTitleMax = 1023;
// Loading and showing have different limits: a text of 15000 bytes loads, but its first 10239 are
// shown.
constexpr size_t kTextMax = 10239;
// Named without a folder: the profile functions keep it in the Windows folder.
constexpr const char* kPlacementFile = "ZRMHELP.INI";
constexpr const char* kPlacementSection = "HelpWindow";

// The pointers are borrowed and may be null. They stay valid because DialogBoxParam returns after
// the dialog has closed.
struct HelpTexts {
    const char* caption;
    const char* button;
    const char* text;
};

// The suite's TESK.INI, beside its programs.
std::string TeskIni() { return zrm::program_dir() + "/TESK.INI"; }

// Falls back to def for a missing, empty or non-numeric entry. A negative number is returned as it
// stands, and PlaceWindow deals with it.
int ReadPlacement(const char* key, int def) {
    char text[32] = {};
    GetPrivateProfileString(kPlacementSection, key, "", text, sizeof text, kPlacementFile);
    if (!text[0]) return def;
    int value = def;
    std::sscanf(text, "%d", &value);
    return value;
}

void WritePlacement(const char* key, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    WritePrivateProfileString(kPlacementSection, key, text, kPlacementFile);
}

// Takes null as an empty text. The limit counts bytes, without the closing NUL.
std::string Cut(const char* text, size_t max) {
    std::string s = text ? text : "";
    if (s.size() > max) s.resize(max);
    return s;
}

bool IsClass(HWND control, const char* cls) {
    char name[32] = {};
    GetClassName(control, name, sizeof name);
    return zrm::equal_nocase(name, cls);
}

// The file holds edges, not sizes. Left and top are raised to 0 before the size is taken, so edges
// -20 and 400 give a width of 400, not 420. With nothing stored the window is 360 by 300 at the
// corner.
void PlaceWindow(HWND dlg) {
    int left = ReadPlacement("LPos", 0), top = ReadPlacement("TPos", 0);
    int right = ReadPlacement("RPos", 360), bottom = ReadPlacement("BPos", 300);
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    int width = right - left, height = bottom - top;
    if (width < 300) width = 300;
    if (height < 200) height = 200;
    SetWindowPos(dlg, HWND_TOPMOST, left, top, width, height, SWP_SHOWWINDOW);
}

}  // namespace

extern "C" {

short WEP(int) { return 1; }

INT_PTR CALLBACK ZRHlpProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            const auto* texts = reinterpret_cast<const HelpTexts*>(lParam);
            std::string caption = Cut(texts ? texts->caption : nullptr, kTitleMax);
            std::string button = Cut(texts ? texts->button : nullptr, kTitleMax);
            // An empty caption or button text leaves the one from the dialog template.
            if (!caption.empty()) SetWindowText(dlg, caption.c_str());
            if (!button.empty()) SetDlgItemText(dlg, IDC_HELPCLOSE, button.c_str());
            SetDlgItemText(dlg, IDC_HELPTEXT, Cut(texts ? texts->text : nullptr, kTextMax).c_str());
            PlaceWindow(dlg);
            HGDIOBJ font = GetStockObject(ANSI_VAR_FONT);
            for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
            // Maximizing comes after PlaceWindow, so restoring the window returns it to the stored
            // rectangle.
            if (ReadPlacement("Zoomed", 0) != 0) ShowWindow(dlg, SW_MAXIMIZE);
            return TRUE;
        }
        case WM_SIZE:
            // Minimizing is left out, as there is no useful size to lay out. For a client area of
            // 360 by 300 the text takes 348 by 254 and ends at 264, and the button starts at 242,
            // 268.
            if (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED) {
                int w = LOWORD(lParam), h = HIWORD(lParam);
                MoveWindow(GetDlgItem(dlg, IDC_HELPTEXT), 6, 10, w - 12, h - 46, TRUE);
                SetWindowPos(GetDlgItem(dlg, IDC_HELPCLOSE), nullptr, w - 118, h - 32, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER);
            }
            return FALSE;
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORSTATIC: {
            HWND control = reinterpret_cast<HWND>(lParam);
            // A read-only edit control also asks through WM_CTLCOLORSTATIC, so the class is
            // checked to keep the text field's default colors.
            if (message != WM_CTLCOLORDLG && (IsClass(control, "EDIT") || IsClass(control, "LISTBOX"))) return FALSE;
            SetBkColor(reinterpret_cast<HDC>(wParam), RGB(0xC0, 0xC0, 0xC0));
            return reinterpret_cast<INT_PTR>(GetStockObject(LTGRAY_BRUSH));
        }
        case WM_COMMAND:
            if (LOWORD(wParam) != IDC_HELPCLOSE) return FALSE;
            // A maximized window stores just the flag. Its rectangle would overwrite the normal
            // one, which is kept for later.
            if (IsZoomed(dlg)) {
                WritePrivateProfileString(kPlacementSection, "Zoomed", "1", kPlacementFile);
            } else {
                RECT rc{};
                GetWindowRect(dlg, &rc);
                WritePlacement("LPos", rc.left);
                WritePlacement("TPos", rc.top);
                WritePlacement("BPos", rc.bottom);
                WritePlacement("RPos", rc.right);
                WritePrivateProfileString(kPlacementSection, "Zoomed", "0", kPlacementFile);
            }
            EndDialog(dlg, 1);
            return TRUE;
        default:
            return FALSE;
    }
}

int ZRHlpShowHelp(HWND owner, const char* fileName, const char* caption, const char* buttonText) {
    if (!fileName) return 0;
    FILE* f = std::fopen(zrm::map_path(fileName).c_str(), "rb");
    if (!f) return 0;
    // The extra zero byte ends the text whatever the file holds.
    std::vector<char> buffer(kTextBuffer + 1, '\0');
    unsigned char header[2] = {};
    bool ok = std::fread(header, 1, 2, f) == 2;
    // The low byte comes first: bytes 41 and 0 give 41. With NoCheck set the value is ignored, but
    // the two bytes are still not part of the text.
    unsigned value = header[0] | (header[1] << 8);
    bool noCheck = GetPrivateProfileInt("Help", "NoCheck", 0, TeskIni().c_str()) != 0;
    size_t n = 0;
    if (ok && (noCheck || value == kHeader)) n = std::fread(buffer.data(), 1, kTextBuffer, f);
    std::fclose(f);
    // A full buffer means the text may go on, so 20480 bytes or more are refused and not cut. n is
    // 0 after a short or wrong header.
    if (n < 1 || n >= kTextBuffer) return 0;
    HelpTexts texts{caption, buttonText, buffer.data()};
    INT_PTR r = DialogBoxParam(zrm::this_module(), MAKEINTRESOURCE(IDD_ZRHELP), owner, ZRHlpProc,
                               reinterpret_cast<LPARAM>(&texts));
    // The close button ends the dialog with 1; a dialog that could not be created gives another
    // value and so 0.
    return r == 1 ? 1 : 0;
}

}  // extern "C"
