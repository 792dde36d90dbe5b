// Description ids in their two forms and their display form, the check of
// names for special characters and the inline progress bar of the dialogs.
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Cfgload.h"
#include "ZR32.h"

namespace {

bool DefaultPrefix(const std::string& s) {
    return s.rfind("SC-", 0) == 0 || s.rfind("CS-", 0) == 0 || s.rfind("ZRD-", 0) == 0;
}

std::string TrimBoth(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    const size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first);
}

void PutId(char* id, const std::string& s) {
    std::memset(id, 0, 14);
    std::memcpy(id, s.data(), std::min<size_t>(s.size(), 13));
}

}  // namespace

int CheckSpecialCharacters(const char* text) {
    char list[101] = {};
    GetPrivateProfileString("SpecialCharacter", "Character", "", list, sizeof list, GetINIFullPath("DATABASE.INI"));
    bool marked = false;
    for (const char* c = list; *c && !marked; ++c)
        if (*c != ',' && std::strchr(text ? text : "", *c)) marked = true;
    if (!marked) return 0;
    const std::string message = CfgText(745) + list;
    MessageBox(nullptr, message.c_str(), CfgText(576).c_str(), MB_OK | MB_TASKMODAL | MB_ICONINFORMATION);
    return 1;
}

int ParseDesIdFromDisplay(int& kind, char* id, const char* display) {
    const std::string name = display ? display : "";
    if (CheckSpecialCharacters(name.c_str())) {
        kind = kDesSpecial;
        PutId(id, name.substr(0, 4));
        return kind;
    }
    if (!name.empty() && name.size() <= 12 && (name.size() <= 8 || name[8] == '.') && name.compare(0, 4, "093K") != 0 &&
        !DefaultPrefix(name)) {
        std::string s = name;
        s.resize(14, ' ');
        s[8] = '.';
        s.resize(12);
        kind = kDesCustom;
        PutId(id, s);
        return kind;
    }
    const size_t mark = name.find_first_of("._");
    if (DefaultPrefix(name)) {
        kind = kDesDefault;
        PutId(id, name.substr(0, 12));
    } else if (name.size() >= 8 && mark != std::string::npos && mark >= 9) {
        kind = kDesDefault;
        PutId(id, (name.substr(0, 8) + name.substr(9)).substr(0, 13));
    } else if (name.size() > 8 && mark == std::string::npos) {
        kind = kDesTooLong;
        PutId(id, "");
    } else {
        kind = kDesIllegal;
        PutId(id, "");
    }
    return kind;
}

std::string FormatDesIdForDisplay(int& kind, const char* id) {
    const std::string s(id ? id : "", id ? strnlen(id, 14) : 0);
    if (s.size() > 8 && s[8] == '.') {
        kind = kDesCustom;
        std::string t = TrimBoth(s);
        if (t.size() == 9) {
            const size_t dot = t.find('.');
            if (dot != std::string::npos) t[dot] = ' ';
            t = TrimBoth(t);
        }
        return t;
    }
    kind = kDesDefault;
    if (DefaultPrefix(s)) return s;
    return s.substr(0, 8) + " " + (s.size() > 8 ? s.substr(8) : std::string());
}

// The inline bar: a progress control of the dialog, shown with its frames.
void AttachInlineProgress(HWND dialog, int control, int range) {
    HWND bar = GetDlgItem(dialog, control);
    if (!bar) return;
    SendMessage(bar, PBM_SETRANGE32, 0, range);
    SendMessage(bar, PBM_SETSTEP, 1, 0);
    SendMessage(bar, PBM_SETPOS, 0, 0);
}

void ShowInlineProgress(HWND dialog, int bar, int frame1, int frame2, bool show) {
    for (int id : {bar, frame1, frame2}) {
        if (HWND w = GetDlgItem(dialog, id)) {
            ShowWindow(w, show ? SW_SHOW : SW_HIDE);
            InvalidateRect(w, nullptr, TRUE);
        }
    }
}

void DetachInlineProgress(HWND dialog, int control) {
    if (HWND bar = GetDlgItem(dialog, control)) SendMessage(bar, PBM_SETPOS, 0, 0);
}
