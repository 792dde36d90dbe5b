// Character masks and ranges of the dialogs' edit and combo-box fields.
#include <strings.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CommonHelpers.h"
#include "ZR32.h"

namespace {

bool g_changed = false;

constexpr unsigned char kNationalLetters[] = {0xA1, 0xB0, 0xBF, 0xC4, 0xC5, 0xC6, 0xC9, 0xD1, 0xD6,
                                              0xD8, 0xDC, 0xE0, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9,
                                              0xEC, 0xF1, 0xF2, 0xF6, 0xF7, 0xF8, 0xF9, 0xFC};

bool IsNational(unsigned char c) {
    for (unsigned char n : kNationalLetters) {
        if (c == n) return true;
    }
    return false;
}

struct Mask {
    bool letters = false, digits = false, national = false;
    std::string further;

    explicit Mask(const char* text) {
        const std::string m = text ? text : "";
        letters = m.find("a--z") != std::string::npos;
        digits = m.find("0--9") != std::string::npos;
        const size_t lang = m.find("-lang-");
        national = lang != std::string::npos;
        further = national ? m.substr(lang + 6) : m;
    }
};

// A partial entry that the range check leaves alone while the user types.
bool PartialEntry(const std::string& t, double minimum, double maximum) {
    const bool negative = minimum < 0 || maximum < 0;
    const bool minusFraction = (minimum > -1 && minimum < 0) || (maximum > -1 && maximum < 0);
    const bool fraction = (minimum > 0 && minimum < 1) || (maximum > 0 && maximum < 1);
    if (negative && t == "-") return true;
    if (minusFraction && (t == "-." || t == "-0" || t == "-0.")) return true;
    if (fraction && (t == "." || t == "0" || t == "0.")) return true;
    return false;
}

bool InRange(const std::string& t, double minimum, double maximum) {
    const double v = std::atof(t.c_str());
    return minimum <= v && v <= maximum;
}

std::string ReadControl(HWND dialog, int id, int bufferSize) {
    std::string text(static_cast<size_t>(bufferSize > 0 ? bufferSize : 1), '\0');
    const int n = GetDlgItemText(dialog, id, text.data(), bufferSize > 0 ? bufferSize : 1);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    va_list a, b;
    va_start(a, format);
    va_copy(b, a);
    const int n = std::vsnprintf(nullptr, 0, format, a);
    va_end(a);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, format, b);
    va_end(b);
    return out;
}

}  // namespace

std::string RangeMessage(const char* label, double minimum, double maximum, uint8_t formatKind) {
    const char* l = label ? label : "";
    switch (formatKind) {
    case 0: return Format("%s %d - %d", l, static_cast<int>(minimum), static_cast<int>(maximum));
    case 1: return Format("%s %.1f - %.1f", l, minimum, maximum);
    case 254:
        return Format("%s %lu - %lu", l, static_cast<unsigned long>(static_cast<uint32_t>(std::lround(minimum))),
                      static_cast<unsigned long>(static_cast<uint32_t>(std::lround(maximum))));
    case 255:
        return Format("%s %u - %u", l, static_cast<unsigned>(static_cast<uint16_t>(std::lround(minimum))),
                      static_cast<unsigned>(static_cast<uint16_t>(std::lround(maximum))));
    default: return Format("%s %.2f - %.2f", l, minimum, maximum);
    }
}

bool InputChanged() { return g_changed; }

int CheckDlgItemInput(HWND dialog, int id, const char* charMessage, const char* rangeLabel, char* buffer,
                      int bufferSize, double minimum, double maximum, uint8_t formatKind, const char* mask) {
    bool changed = false;
    std::string message;
    const Mask m(mask);
    const std::string typed = ReadControl(dialog, id, bufferSize);
    std::string text;
    bool numeric = true;
    for (unsigned char c : typed) {
        const bool letter = m.letters && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
        const bool digit = m.digits && c >= '0' && c <= '9';
        const bool national = m.national && IsNational(c);
        const bool further = c && m.further.find(static_cast<char>(c)) != std::string::npos;
        if (!(letter || digit || national || further)) {
            changed = true;
            continue;
        }
        const bool numericChar = digit || (further && ((c >= '0' && c <= '9') || c == '.' || c == '-'));
        if (!numericChar) numeric = false;
        text += static_cast<char>(c);
    }
    if (changed) {
        message = charMessage ? charMessage : "";
    } else if (maximum > minimum && !text.empty() && numeric && !PartialEntry(text, minimum, maximum) &&
               !InRange(text, minimum, maximum)) {
        changed = true;
        message = RangeMessage(rangeLabel, minimum, maximum, formatKind);
        while (!text.empty() && !InRange(text, minimum, maximum)) text.pop_back();
    }
    if (buffer && bufferSize > 0) {
        const size_t n = std::min(text.size(), static_cast<size_t>(bufferSize - 1));
        std::memcpy(buffer, text.data(), n);
        buffer[n] = 0;
    }
    g_changed = changed;
    if (changed) {
        MessageBeep(0);
        MessageBox(dialog, message.c_str(), "", MB_ICONEXCLAMATION);
        SetDlgItemText(dialog, id, text.c_str());
        HWND control = GetDlgItem(dialog, id);
        char cls[16] = {};
        GetClassName(control, cls, sizeof cls);
        if (strcasecmp(cls, "Edit") == 0) {
            SendMessage(control, EM_SETSEL, 0, -1);
        } else if (strcasecmp(cls, "ComboBox") == 0) {
            SendMessage(control, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
        }
    }
    return changed ? 1 : 0;
}

int CheckDlgItemInputLang(HWND dialog, int id, const char* charMessage, const char* rangeLabel, char* buffer,
                          int bufferSize, double minimum, double maximum, uint8_t formatKind, const char* mask) {
    char language[64] = {}, special[256] = {};
    GetPrivateProfileString("language", "CurrentLanguage", "English", language, sizeof language, TeskIniFile());
    GetPrivateProfileString("language", "SpecialHandling", "Russian", special, sizeof special, TeskIniFile());
    const std::string s = special;
    if ((language[0] && s.find(language) != std::string::npos) || s.find("ALL") != std::string::npos) {
        // Only the plain classes are checked for such languages.
        const std::string m = mask ? mask : "";
        if (m != "a--z" && m != "0--9" && m != "-lang-") return 0;
    }
    return CheckDlgItemInput(dialog, id, charMessage, rangeLabel, buffer, bufferSize, minimum, maximum, formatKind,
                             mask);
}

int TrimBlanks(char* text) {
    if (!text) return 0;
    size_t n = std::strlen(text);
    while (n && text[n - 1] == ' ') text[--n] = 0;
    size_t b = 0;
    while (text[b] == ' ') ++b;
    if (b) std::memmove(text, text + b, n - b + 1);
    return static_cast<int>(n - b);
}

int ZeroPadWildcardField(char* text, int width) {
    if (!text || width <= 0) return 0;
    const size_t len = std::strlen(text);
    for (int i = 0; i < width && static_cast<size_t>(i) < len; ++i) {
        if (text[i] == '*') {
            for (int j = i; j < width; ++j) text[j] = '?';
            if (static_cast<size_t>(width) > len) text[width] = 0;
            break;
        }
    }
    char copy[256] = {};
    std::strncpy(copy, text, sizeof copy - 1);
    const int n = TrimBlanks(copy);
    if (n == 0 || n > width) return 0;
    for (int i = 0; i < n; ++i) {
        const char c = copy[i];
        if (!((c >= '0' && c <= '9') || c == '*' || c == '?')) return 0;
    }
    std::memset(text, '0', static_cast<size_t>(width - n));
    std::memcpy(text + (width - n), copy, static_cast<size_t>(n));
    text[width] = 0;
    return 1;
}

void EndRedraw(HWND window, const RECT* rect, BOOL erase) {
    // Systems of today redraw by themselves once drawing is on again.
    (void)rect;
    (void)erase;
    SendMessage(window, WM_SETREDRAW, 1, 0);
}
