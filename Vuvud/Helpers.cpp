/*
 * Shared helpers for task texts, message boxes, dialogs, unit addresses, message pumping, logging
 * and value formatting. Most shown text goes through VuvudText, which looks it up by number, while
 * the dialogs have their controls filled from the same task when they open. The conflict dialog
 * reads a global name during its initialization, so the caller must set it before opening the
 * dialog.
 */
#include "Helpers.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ZR32.h"
#include "ZRCommon.h"
#include "ZRTexts.h"
#include "zrplatform/paths.h"

void LinkVuvudResources();

CString g_ConflictName;

std::string VuvudText(int id, int limit) {
    LinkVuvudResources();
    std::string buf(static_cast<size_t>(limit) + 1, '\0');
    ZRGetStringTxtTaskName("VUVUD", id, buf.data(), limit + 1);
    // Cuts the buffer at the first NUL, so the string's length matches the text rather than the
    // limit.
    buf.resize(std::strlen(buf.c_str()));
    return buf;
}

BOOL CMsgBox::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterWindow();
    ZRShowDlgTxtTaskName("VUVUD", IDD, m_hWnd);
    SetDlgItemText(49, g_ConflictName);
    return TRUE;
}

BOOL CMsgBox::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    // The button's own id becomes the result of DoModal; other commands keep the standard dialog
    // handling.
    if (HIWORD(wParam) == BN_CLICKED && (id == 78 || id == 73 || id == 74 || id == 79)) {
        EndDialog(static_cast<int>(id));
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CProgressDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterWindow();
    ZRShowDlgTxtTaskName("VUVUD", IDD, m_hWnd);
    return TRUE;
}

void CProgressDlg::PostNcDestroy() {
    // With the flag set the object must come from new, and nobody may touch it after its window is
    // gone.
    if (m_bAutoDelete) delete this;
}

short ShowTextMessage(int textId, UINT style) {
    std::string text = VuvudText(textId, 200);
    MessageBeep(0);
    return static_cast<short>(MessageBox(nullptr, text.c_str(), VuvudText(5).c_str(), style));
}

short ShowDatabaseError(const char* table, int status, const char* file, int line) {
    (void)file;
    (void)line;
    char text[200];
    std::snprintf(text, sizeof text, "%s '%s' %s = %hd", VuvudText(208, 50).c_str(), table ? table : "",
                  VuvudText(209, 50).c_str(), static_cast<short>(status));
    MessageBeep(0);
    return static_cast<short>(MessageBox(nullptr, text, VuvudText(5050).c_str(), MB_OK | MB_ICONERROR));
}

namespace {
// Up to three decimal digits at a fixed place, held in 8 bits.
int ThreeDigits(const char* text, size_t from) {
    size_t len = std::strlen(text);
    char buf[4] = {};
    for (size_t i = 0; i < 3 && from + i < len; ++i) buf[i] = text[from + i];
    // Values wrap at 256: "300" gives 44.
    return static_cast<unsigned char>(std::atoi(buf));
}
}  // namespace

int ParseSystemAddress(const char* text) {
    if (!text) return 0;
    // The node is read from the fifth character on, whatever the separator is: "002:015" gives 2 *
    // 128 + 15 = 271. A text shorter than that yields node 0.
    return ThreeDigits(text, 0) * 128 + ThreeDigits(text, 4);
}

int PumpMessages() {
    MSG msg;
    // Empties the queue without waiting, so a long loop can call it between records and keep the
    // windows responsive.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.hwnd && IsWindow(msg.hwnd) && IsDialogMessage(msg.hwnd, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return 0;
}

void WriteDebugLog(const char* format, ...) {
    char folder[50] = {};
    GetPrivateProfileString("Install", "DefaultDir", "c:\\", folder, sizeof folder, TeskIniFile());
    std::string path = std::string(folder) + "\\mimicdeb.txt";
    char message[1025];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 1024 characters.
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    std::FILE* file = std::fopen(zrm::map_path(path).c_str(), "ab");
    if (!file) return;
    DateTimeText now{};
    GetTimeStamp(reinterpret_cast<char*>(&now));
    std::fprintf(file, "%s-%s-%s %s:%s\n%s", now.szYear, now.szMonth, now.szDay, now.szHour, now.szMinute, message);
    // The file is opened and closed on each call, so entries are on disk even if the program stops
    // later.
    std::fclose(file);
}

void FormatParameterValue(const void* value, unsigned char parType, char* out) {
    int16_t s16 = 0;
    int32_t s32 = 0;
    float f = 0;
    switch (parType) {
    case 0:
    case 249:
    case 252:
        // Copying the bytes avoids any alignment demand on the value's address.
        std::memcpy(&s16, value, 2);
        std::sprintf(out, "%d", s16);
        break;
    case 246:
    case 247:
        std::memcpy(&s32, value, 4);
        std::sprintf(out, "%d", s32);
        break;
    case 248:
        std::memcpy(&s16, value, 2);
        // Only 1 selects text 88; any other number selects 89. The limit of 30 keeps the result
        // within the 32 bytes of the output.
        std::strcpy(out, VuvudText(s16 == 1 ? 88 : 89, 30).c_str());
        break;
    case 250:
    case 253:
        std::memcpy(&f, value, 4);
        std::snprintf(out, 32, "%.1f", static_cast<double>(f));
        break;
    case 251: {
        std::memcpy(&s16, value, 2);
        int hours = s16 / 60;
        // The value counts minutes: 125 becomes 2 hours and 5 minutes, shown as "2:05" with the
        // hours padded to five places.
        std::sprintf(out, "%5d:%02d", hours, s16 - hours * 60);
        break;
    }
    default:
        std::strcpy(out, "???");
    }
}
