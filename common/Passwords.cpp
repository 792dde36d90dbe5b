// The password prompts of the core library with their texts from the text
// table (task "ZRPAS").
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>

#include "CommonHelpers.h"
#include "TESKTEXT.h"
#include "ZR32.h"
#include "ZRPassword.h"

namespace {

constexpr const char kTextTable[] = "TESKTEXT";
constexpr const char kPasswordTask[] = "ZRPAS";

// Text n of the password task (kind 3) into a field of `width` bytes; a
// missing text leaves the field empty. The table is open.
void PasswordText(int n, char* field, size_t width) {
    TESKTEXT_KEY key{};
    std::strncpy(key.szTaskName, kPasswordTask, sizeof key.szTaskName - 1);
    key.iTextType = TeskTextString;
    key.iIndex = static_cast<uint16_t>(n);
    TESKTEXT row{};
    if (DbGetC(kTextTable, 0, &key, sizeof key, &row, sizeof row, DbOpGetEqual, 0) != 0) return;
    row.szText[sizeof row.szText - 1] = 0;
    const size_t len = std::min(std::strlen(row.szText), width - 1);
    std::memcpy(field, row.szText, len);
    field[len] = 0;
}

}  // namespace

int CheckUserPassword(HWND window, unsigned area, int ask) {
    if (!ask) return 1;
    if (DbOpenC(kTextTable, -2) != 0) return 0;
    PasswordTexts texts{};
    PasswordText(0, texts.szTitle, sizeof texts.szTitle);
    PasswordText(51, texts.szSupportText, sizeof texts.szSupportText);
    PasswordText(52, texts.szCheckText, sizeof texts.szCheckText);
    PasswordText(50, texts.szLabel, sizeof texts.szLabel);
    PasswordText(1, texts.szOk, sizeof texts.szOk);
    PasswordText(2, texts.szCancel, sizeof texts.szCancel);
    DbCloseC(kTextTable);
    return ZRPasCheckPassword(window, area, &texts);
}

int SetUserPasswordState(HWND window, unsigned area, int on, int doIt) {
    if (!doIt) return 1;
    if (DbOpenC(kTextTable, -2) != 0) return 0;
    char offText[81] = {}, onText[81] = {};
    PasswordText(100, offText, sizeof offText);
    PasswordText(101, onText, sizeof onText);
    DbCloseC(kTextTable);
    return on ? ZRPasEnablePassword(window, area & 0xFF, onText) : ZRPasDisablePassword(window, area & 0xFF, offText);
}

int ConnectUserPassword(HWND window, const char* unitAddress, int* level) {
    ConnectTexts texts{};
    if (DbOpenC(kTextTable, -2) == 0) {
        PasswordText(200, texts.szTitle, sizeof texts.szTitle);
        PasswordText(201, texts.szLabel, sizeof texts.szLabel);
        PasswordText(2, texts.szCancel, sizeof texts.szCancel);
        DbCloseC(kTextTable);
    }
    const char* a = unitAddress ? unitAddress : "";
    const int network = std::atoi(std::string(a, strnlen(a, 3)).c_str());
    const int node = std::strlen(a) > 4 ? std::atoi(a + 4) : 0;
    int got = 0;
    const int rc = ZRPasConnect(window, network * 128 + node, &texts, &got);
    if (level) *level = got;
    return rc;
}

