// The authorization dialog: the account name and authorization code a
// second-generation unit asks for.
#include "AuthorizationDlg.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "CodePage.h"
#include "DialogIds.h"
#include "DialogSupport.h"

namespace zr32 {

namespace {

constexpr int kNameLength = 32;

struct Authorization {
    HWND owner = nullptr;
    UnitLogOnBlock* block = nullptr;
    const LogOnTextSet* texts = nullptr;
} g_auth;

std::string NarrowName(const char16_t* name) {
    std::string out;
    for (int i = 0; i < kNameLength && name[i]; ++i) out.push_back(static_cast<char>(WideToAnsi(name[i])));
    return out;
}

void StoreName(char16_t* name, const char* text) {
    std::memset(name, 0, sizeof(char16_t) * (kNameLength + 1));
    for (int i = 0; i < kNameLength && text[i]; ++i) name[i] = AnsiToWide(static_cast<uint8_t>(text[i]));
}

// The code typed; an empty field keeps the code the unit block holds.
bool ReadCode(HWND dlg, int32_t& code) {
    char text[16] = {};
    GetDlgItemText(dlg, ids::kEntryField, text, sizeof text);
    SetDlgItemText(dlg, ids::kEntryField, "");
    if (!*text) return true;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    std::memset(text, 0, sizeof text);
    if (errno != 0 || *end != 0 || v < INT32_MIN || v > INT32_MAX) return false;
    code = static_cast<int32_t>(v);
    return true;
}

INT_PTR CALLBACK AuthorizationProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: {
        const LogOnTextSet& t = *g_auth.texts;
        SetWindowText(dlg, t[kAuthorizationTitle].c_str());
        SetDlgItemText(dlg, ids::kEntryLabel, t[kAuthorizationCodeLabel].c_str());
        SetDlgItemText(dlg, ids::kAccountLabel, t[kAccountNameLabel].c_str());
        SetDlgItemText(dlg, IDOK, t[kOkCaption].c_str());
        SetDlgItemText(dlg, IDCANCEL, t[kCancelCaption].c_str());
        // The code is a secret: the field is masked and starts empty.
        SetDlgItemText(dlg, ids::kAccountField, NarrowName(g_auth.block->accountName).c_str());
        TopmostAndCentred(dlg, g_auth.owner);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            int32_t code = g_auth.block->authorizationCode;
            if (!ReadCode(dlg, code)) {
                MessageBeep(0);
                SetFocus(GetDlgItem(dlg, ids::kEntryField));
                return TRUE;
            }
            char name[kNameLength + 1] = {};
            GetDlgItemText(dlg, ids::kAccountField, name, sizeof name);
            g_auth.block->authorizationCode = code;
            StoreName(g_auth.block->accountName, name);
            EndDialog(dlg, 1);
        } else if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dlg, 0);
        }
        return TRUE;
    default:
        if (IsCtlColorMessage(msg)) return LightGrayColours(msg, wParam);
        return FALSE;
    }
}

}  // namespace

bool AskAuthorization(HWND owner, UnitLogOnBlock& block, const LogOnTextSet& texts) {
    g_auth = {owner, &block, &texts};
    return RunLibraryDialog(ids::kAuthorizationDialog, owner, AuthorizationProc, 0) == 1;
}

}  // namespace zr32
