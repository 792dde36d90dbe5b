// The items of the setup dialogs: numbers, check boxes, lists, the range
// check at OK and the help window.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CommonHelpers.h"
#include "SetupDialogs.h"
#include "ZRWindowServices.h"
#include "ZRhlp.h"

namespace setupdlg {

// Empty text or text without leading digits gives 0, so callers that must tell these apart need
// the range check.
int Number(HWND dialog, int id) { return std::atoi(Text(dialog, id).c_str()); }

void SetNumber(HWND dialog, int id, long value) { SetDlgItemText(dialog, id, std::to_string(value).c_str()); }

void Check(HWND dialog, int id, long on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

int Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0; }

std::string Text(HWND dialog, int id) {
    char text[256] = {};
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

int ComboAdd(HWND dialog, int id, const std::string& line) {
    return static_cast<int>(SendDlgItemMessage(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str())));
}

// No selection, which the list box reports as a negative value, becomes position 0. Callers can
// therefore use the result directly as an index into a filled table.
int ComboSelected(HWND dialog, int id) {
    const LRESULT i = SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0);
    return i < 0 ? 0 : static_cast<int>(i);
}

std::string ComboLine(HWND dialog, int id, int index) {
    char line[256] = {};
    if (SendDlgItemMessage(dialog, id, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(line)) < 0) return {};
    return line;
}

int ListAdd(HWND dialog, int id, const std::string& line) {
    return static_cast<int>(SendDlgItemMessage(dialog, id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str())));
}

// Takes the -1 that ListSelected gives without a selection and answers it with an empty string.
std::string ListLine(HWND dialog, int id, int index) {
    char line[512] = {};
    if (index < 0 || SendDlgItemMessage(dialog, id, LB_GETTEXT, index, reinterpret_cast<LPARAM>(line)) < 0) return {};
    return line;
}

int ListSelected(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessage(dialog, id, LB_GETCURSEL, 0, 0)); }

void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }

void Show(HWND dialog, int id, bool on) { ShowWindow(GetDlgItem(dialog, id), on ? SW_SHOW : SW_HIDE); }

// Returns the control number of the first bad field, or 0 when all pass, so 0 cannot serve as a
// field's number here.
int FieldOutOfRange(HWND dialog, std::initializer_list<FieldLimit> limits) {
    for (const FieldLimit& l : limits) {
        HWND item = GetDlgItem(dialog, l.id);
        // Missing and disabled fields are not judged; a value the user cannot edit must not block
        // OK.
        if (!item || !IsWindowEnabled(item)) continue;
        const std::string text = Text(dialog, l.id);
        if (text.empty() && l.mayBeEmpty) continue;
        bool digits = !text.empty();
        // Only the digits 0 to 9 count, so a sign or a blank is refused as well: with limits 0 to
        // 23, both "-1" and "24" fail.
        for (char c : text) digits = digits && c >= '0' && c <= '9';
        const long v = std::atol(text.c_str());
        if (!digits || v < l.minimum || v > l.maximum) return l.id;
    }
    return 0;
}

// Shows the allowed range, then puts the focus on the field with its text selected, so that typing
// replaces it. True tells the caller to stop before saving.
bool RefuseOutOfRange(HWND dialog, std::initializer_list<FieldLimit> limits) {
    const int bad = FieldOutOfRange(dialog, limits);
    if (!bad) return false;
    for (const FieldLimit& l : limits)
        if (l.id == bad) {
            const std::string range = SetupText(21).substr(0, 50);
            const std::string text = RangeMessage(range.c_str(), l.minimum, l.maximum, 0);
            MessageBox(dialog, text.c_str(), SetupText(20).substr(0, 50).c_str(), MB_OK | MB_ICONEXCLAMATION);
        }
    SetFocus(GetDlgItem(dialog, bad));
    SendDlgItemMessage(dialog, bad, EM_SETSEL, 0, -1);
    return true;
}

// The buffer size includes the closing zero and is capped at the 16 bytes of the local text. The
// text read is not handed back; callers use this for the check alone.
void DigitsCheck(HWND dialog, int id, int buffer, long minimum, long maximum) {
    char text[16] = {};
    CheckDlgItemInput(dialog, id, SetupText(20).substr(0, 50).c_str(), SetupText(21).substr(0, 50).c_str(), text,
                      buffer < static_cast<int>(sizeof text) ? buffer : static_cast<int>(sizeof text), minimum,
                      maximum, 0, "0--9");
}

// Lets the dialogs share their painting: true means the message is dealt with and the dialog
// procedure must return result, false leaves result untouched.
bool PaintMessage(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR& result) {
    switch (msg) {
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            TeskDrawButton(item, Setup().instance, item->CtlID, 42);
            result = TRUE;
            return true;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLOREDIT:
            result = SetupCtlColor(msg, wParam);
            return true;
        default: return false;
    }
}

// Without changes the dialog closes at once. Yes leaves closing to ok, which may refuse and keep
// the dialog open; No runs drop, if given, and closes with 0.
void CancelOrAsk(HWND dialog, bool changed, int text, const std::function<void()>& ok,
                 const std::function<void()>& drop) {
    if (changed) {
        switch (SetupMessageParts(dialog, "", MB_ICONQUESTION | MB_YESNOCANCEL, text)) {
            case IDYES: ok(); return;
            case IDNO: break;
            // Cancel, or a box that could not be shown, keeps the dialog open with its entries.
            default: return;
        }
    }
    if (drop) drop();
    EndDialog(dialog, 0);
}

// The buttons are disabled around the help call so that no second command can start from them.
// Their earlier state is kept in a bit mask, so buttons that were disabled before stay so.
void ShowHelp(HWND dialog, const char* name) {
    uint8_t state = 0;
    SetupHelpButtonsOff(dialog, state);
    ZRHlpShowHelp(dialog, SetupHelpPath(name).c_str(), SetupText(34).c_str(), SetupText(33).c_str());
    SetupHelpButtonsOn(dialog, state);
    SetFocus(GetDlgItem(dialog, IDC_HELP_BUTTON));
}

}  // namespace setupdlg

std::string NormalizeIPAddress(const std::string& text) {
    std::string out;
    size_t start = 0;
    for (int part = 0; part < 4; ++part) {
        const size_t dot = text.find('.', start);
        std::string p = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (p.size() < 3) p.insert(0, 3 - p.size(), '0');
        if (part) out += '.';
        out += p;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return out.substr(0, 15);
}

bool ValidIPAddress(std::string& text) {
    std::string out;
    size_t start = 0;
    int parts = 0;
    char before = 0;
    while (parts < 4) {
        const size_t end = text.find_first_of(".:", start);
        const std::string p = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (p.size() != 3 || !std::isdigit(static_cast<unsigned char>(p[0])) ||
            !std::isdigit(static_cast<unsigned char>(p[1])) || !std::isdigit(static_cast<unsigned char>(p[2])))
            return false;
        const int v = std::atoi(p.c_str());
        if (v > 255) return false;
        char three[12];
        std::snprintf(three, sizeof three, "%03d", v);
        // The separator found before this part is kept, a colon as a colon.
        if (parts) out += before == ':' ? ':' : '.';
        out += three;
        ++parts;
        if (end == std::string::npos) break;
        before = text[end];
        start = end + 1;
    }
    if (parts < 4 || out.size() < 15) return false;
    text = out;
    return true;
}

// Success may rewrite the text, since ValidIPAddress returns its own copy of the four parts. On
// failure the field is selected for a new entry and the text stays as it was.
bool ValidateIPAddress(HWND dialog, int item, std::string& text) {
    if (ValidIPAddress(text)) return true;
    MessageBeep(0);
    MessageBox(dialog, SetupText(20).c_str(), "", MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(dialog, item));
    SendDlgItemMessage(dialog, item, EM_SETSEL, 0, -1);
    return false;
}
