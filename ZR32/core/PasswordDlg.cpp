// The area password prompt: asks the gateway whether the area is protected,
// checks the password given, and switches the protection on and off.
#include <cstdint>
#include <cstring>
#include <string>

#include "AreaState.h"
#include "DialogIds.h"
#include "DialogSupport.h"
#include "FieldbusLink.h"
#include "ServiceMessage.h"
#include "ZRPassword.h"
#include "ZRTexts.h"

namespace {

using namespace zr32;
using area::Password;

constexpr WORD kRequestCode = 2002;
constexpr int kModeCheck = 0, kModeEnable = 256, kModeDisable = 512;
constexpr int kProtectedLevel = 4;  // from this level on the gateway asks for the password

struct Prompt {
    HWND owner = nullptr;
    unsigned area = 0;
    int mode = kModeCheck;
    std::string title, support, checking, label, ok, cancel, status;
    HWND dialog = nullptr;
    bool firstReply = false;  // the first reply of the gateway has come
    bool waitingFind = false;
    bool asking = false;      // the entry field is shown
    bool storedTried = false; // the gateways' stored password was checked
    fb::Outstanding pending;
} g_prompt;

area::Entry& Area() { return area::At(g_prompt.area); }
uint16_t GatewayOfArea() { return fb::Gateway(g_prompt.area); }

fb::Gen1Record PasswordCheck(const Password& scrambled) {
    fb::Gen1Record r = fb::Gen1(GatewayOfArea(), 253, 1, 11);
    r[fb::kData] = 'z';
    r[fb::kData + 1] = 128;
    r[fb::kData + 2] = 0;
    r[fb::kData + 3] = r[fb::kData + 4] = 255;
    std::memcpy(&r[fb::kData + 5], scrambled.data(), scrambled.size());
    return r;
}

fb::Gen1Record Switch(bool on) {
    fb::Gen1Record r = fb::Gen1(GatewayOfArea(), 253, 0, on ? 12 : 5);
    r[fb::kData] = 154;
    r[fb::kData + 1] = 128;
    r[fb::kData + 2] = on ? 1 : 2;
    r[fb::kData + 3] = r[fb::kData + 4] = 255;
    if (on) {
        std::memcpy(&r[fb::kData + 5], Area().password.data(), area::kPasswordLength);
        const int timeOut = area::TimeOut();
        r[fb::kData + 11] = static_cast<uint8_t>(timeOut <= 3600 ? timeOut / 60 : 60);
    }
    return r;
}

void End(INT_PTR result) {
    g_prompt.pending.clear();
    EndDialog(g_prompt.dialog, result);
}

void Send(const fb::Gen1Record& record) {
    if (!fb::Request(g_prompt.dialog, WM_SVC_REQUEST2, kRequestCode, record.data(), record.size(), g_prompt.pending))
        End(0);
}

void ShowEntry(bool show) {
    HWND dlg = g_prompt.dialog;
    for (int id : {ids::kEntryField, ids::kEntryLabel, IDOK, IDCANCEL})
        ShowWindow(GetDlgItem(dlg, id), show ? SW_SHOW : SW_HIDE);
    g_prompt.asking = show;
    if (show) {
        SetWindowText(dlg, g_prompt.title.c_str());
        SetFocus(GetDlgItem(dlg, ids::kEntryField));
    }
}

// The password was wrong (or the dispatcher could not ask): the prompt again.
void AskAgain() {
    Area().password = Password{};
    SetDlgItemText(g_prompt.dialog, ids::kEntryField, "");
    ShowEntry(true);
    MessageBeep(0);
}

bool Accepted(const fb::Gen1Record& reply) { return reply[fb::kData + 5] == 0; }
bool NoPassword(const Password& p) { return p == Password{}; }

void FirstReply(const fb::Gen1Record& reply) {
    area::Entry& e = Area();
    switch (g_prompt.mode) {
    case kModeEnable:
        g_prompt.firstReply = true;
        // The password to switch on with is the one given in this program,
        // else the gateways' stored one; without either it is asked for first.
        if (NoPassword(e.password)) area::StoredGatewayPassword(g_prompt.area, e.password);
        if (NoPassword(e.password))
            ShowEntry(true);
        else
            Send(Switch(true));
        return;
    case kModeDisable:
        g_prompt.firstReply = true;
        Send(Switch(false));
        return;
    default:
        break;
    }
    if (reply[fb::kData] == '~') {
        e.level = static_cast<uint8_t>(fb::LevelOfReply(reply) >> 8);
        if (e.level < kProtectedLevel) {
            e.entered = SecondsNow();
            g_prompt.firstReply = true;
            End(1);
        } else {
            Send(PasswordCheck(Password{}));
        }
        return;
    }
    g_prompt.firstReply = true;
    if (Accepted(reply)) {
        e.entered = SecondsNow();
        End(1);
    } else if (Password stored{}; !g_prompt.storedTried && area::StoredGatewayPassword(g_prompt.area, stored)) {
        // The gateways' stored password is checked as if it had been typed;
        // it never shows in the entry field.
        g_prompt.storedTried = true;
        e.password = stored;
        SetDlgItemText(g_prompt.dialog, ids::kStatusText, g_prompt.checking.c_str());
        Send(PasswordCheck(stored));
    } else {
        // The entry starts empty.
        ShowEntry(true);
    }
}

void LaterReply(const fb::Gen1Record& reply) {
    if (g_prompt.mode != kModeCheck) {
        if (Accepted(reply)) {
            End(1);
        } else {
            Area().password = Password{};
            End(0);
        }
        return;
    }
    if (Accepted(reply)) {
        Area().entered = SecondsNow();
        End(1);
    } else {
        AskAgain();
    }
}

void OnReply(WPARAM wParam, LPARAM lParam) {
    if (!fb::FromDispatcher(wParam)) return;  // only the dispatcher answers
    fb::Gen1Record reply{};
    const bool read = fb::Take(LOWORD(lParam), reply.data(), reply.size());
    // Only the reply to the request outstanding, about this area's gateway.
    if (!g_prompt.pending.isReply(wParam, lParam) || !read || fb::Get16(reply.data(), fb::kDest) != GatewayOfArea())
        return;
    g_prompt.pending.clear();
    if (g_prompt.firstReply)
        LaterReply(reply);
    else
        FirstReply(reply);
}

void OnRefusal(LPARAM lParam) {
    if (LOWORD(lParam) == g_prompt.pending.handle) fb::Drop(g_prompt.pending.handle);
    g_prompt.pending.clear();
    if (!g_prompt.firstReply) {
        g_prompt.firstReply = true;
        End(0);
    } else if (g_prompt.mode != kModeCheck) {
        Area().password = Password{};
        End(0);
    } else {
        AskAgain();
    }
}

void OnOk() {
    if (!g_prompt.asking) return;
    HWND dlg = g_prompt.dialog;
    char text[area::kPasswordLength + 1] = {};
    GetDlgItemText(dlg, ids::kEntryField, text, sizeof text);
    SetDlgItemText(dlg, ids::kEntryField, "");
    SetWindowText(dlg, "");
    Area().password = area::Scramble(area::FromText(text));
    std::memset(text, 0, sizeof text);
    ShowEntry(false);
    if (g_prompt.mode == kModeEnable) {
        SetDlgItemText(dlg, ids::kStatusText, g_prompt.status.c_str());
        Send(Switch(true));
    } else {
        SetDlgItemText(dlg, ids::kStatusText, g_prompt.checking.c_str());
        Send(PasswordCheck(Area().password));
    }
}

void ShowModeIcons(HWND dlg) {
    int shown[3] = {};
    if (g_prompt.mode == kModeEnable) {
        shown[0] = 1121, shown[1] = 1123, shown[2] = 1125;
    } else if (g_prompt.mode == kModeDisable) {
        shown[0] = 1122, shown[1] = 1123, shown[2] = 1126;
    } else {
        return;
    }
    for (int id : shown) {
        SendDlgItemMessage(dlg, id, STM_SETICON,
                           reinterpret_cast<WPARAM>(LoadIcon(LibraryInstance(), MAKEINTRESOURCE(id))), 0);
        ShowWindow(GetDlgItem(dlg, id), SW_SHOW);
    }
}

void Init(HWND dlg) {
    g_prompt.dialog = dlg;
    g_prompt.firstReply = g_prompt.waitingFind = g_prompt.asking = g_prompt.storedTried = false;
    g_prompt.pending.clear();
    SetDlgItemText(dlg, IDOK, g_prompt.ok.c_str());
    SetDlgItemText(dlg, IDCANCEL, g_prompt.cancel.c_str());
    SetDlgItemText(dlg, ids::kEntryLabel, g_prompt.label.c_str());
    SetDlgItemText(dlg, ids::kStatusText, (g_prompt.mode == kModeCheck ? g_prompt.support : g_prompt.status).c_str());
    SetDlgItemInt(dlg, ids::kStateUnit, g_prompt.area, FALSE);
    SetDlgItemInt(dlg, ids::kStateMode, static_cast<UINT>(g_prompt.mode), FALSE);
    ShowModeIcons(dlg);
    SetWindowText(dlg, "");
    TopmostAndCentred(dlg, g_prompt.owner);
    SendDlgItemMessage(dlg, ids::kEntryField, EM_LIMITTEXT, area::kPasswordLength, 0);
    if (fb::Dispatcher()) {
        Send(fb::SupportQuery(GatewayOfArea()));
    } else {
        g_prompt.waitingFind = true;
        fb::FindDispatcher(dlg);
    }
}

// Runs the prompt for the area in a mode.
int RunPrompt(HWND owner, unsigned areaIndex, int mode, const PasswordTexts* texts, const char* status,
              unsigned statusDefault) {
    g_prompt.owner = owner;
    g_prompt.area = areaIndex & 0xFF;
    g_prompt.mode = mode;
    const PasswordTexts none{};
    const PasswordTexts& t = texts ? *texts : none;
    g_prompt.title = TextOrDefault(t.szTitle, sizeof t.szTitle, ids::kTextPasswordTitle);
    g_prompt.support = TextOrDefault(t.szSupportText, sizeof t.szSupportText, ids::kTextSupport);
    g_prompt.checking = TextOrDefault(t.szCheckText, sizeof t.szCheckText, ids::kTextChecking);
    g_prompt.label = TextOrDefault(t.szLabel, sizeof t.szLabel, ids::kTextPasswordLabel);
    g_prompt.ok = TextOrDefault(t.szOk, sizeof t.szOk, ids::kTextOk);
    g_prompt.cancel = TextOrDefault(t.szCancel, sizeof t.szCancel, ids::kTextCancel);
    g_prompt.status = mode == kModeCheck ? std::string() : TextOrDefault(status, 80, statusDefault);
    const INT_PTR r = RunLibraryDialog(ids::kPasswordDialog, owner, ZRPasPasswordProc, 0);
    g_prompt.dialog = nullptr;
    return r == 1 ? 1 : 0;
}

int Switch(HWND owner, unsigned areaIndex, char* text, bool on) {
    area::Load(areaIndex);
    if (area::At(areaIndex).level < kProtectedLevel) return 1;
    const int r = RunPrompt(owner, areaIndex, on ? kModeEnable : kModeDisable, nullptr, text,
                            on ? ids::kTextEnabling : ids::kTextDisabling);
    area::Save(areaIndex);
    return r;
}

}  // namespace

extern "C" INT_PTR CALLBACK ZRPasPasswordProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        Init(dlg);
        return FALSE;
    case WM_SVC_ANSWER:
        if (g_prompt.waitingFind && HIWORD(lParam) == SVC_FIELDBUS) {
            if (fb::LearnDispatcher(wParam, lParam) || fb::FromDispatcher(wParam)) {
                g_prompt.waitingFind = false;
                Send(fb::SupportQuery(GatewayOfArea()));
            }
        } else if (g_prompt.pending.isRefusal(wParam, lParam)) {
            OnRefusal(lParam);
        }
        return TRUE;
    case WM_SVC_DATA:
        OnReply(wParam, lParam);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) OnOk();
        if (LOWORD(wParam) == IDCANCEL) End(0);
        return TRUE;
    default:
        if (IsCtlColorMessage(msg)) return LightGrayColours(msg, wParam);
        return FALSE;
    }
}

extern "C" int ZRPasCheckPassword(HWND owner, unsigned areaIndex, PasswordTexts* texts) {
    areaIndex &= 0xFF;
    area::Load(areaIndex);
    area::Entry& e = area::At(areaIndex);
    const uint32_t now = SecondsNow();
    int result;
    if (static_cast<int64_t>(now) - e.entered <= area::TimeOut()) {
        // The time-out runs from the last use.
        e.entered = now;
        result = 1;
    } else {
        ZRPasResetPass(areaIndex);
        result = RunPrompt(owner, areaIndex, kModeCheck, texts, nullptr, 0);
    }
    area::Save(areaIndex);
    return result;
}

extern "C" int ZRPasEnablePassword(HWND owner, unsigned areaIndex, char* statusText) {
    return Switch(owner, areaIndex, statusText, true);
}

extern "C" int ZRPasDisablePassword(HWND owner, unsigned areaIndex, char* statusText) {
    return Switch(owner, areaIndex, statusText, false);
}
