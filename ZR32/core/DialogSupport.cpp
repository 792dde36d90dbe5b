// Small services of the library's own dialogs.
#include "DialogSupport.h"

#include <algorithm>
#include <cstring>

#include "DialogWindows.h"
#include "ZRTexts.h"

namespace zr32 {

HBRUSH CtlColorLightGray(HDC dc, uint32_t typeWord) {
    switch (typeWord >> 16) {
    case 0:  // message box
    case 3:  // button
    case 4:  // dialog
    case 6:  // static
        SetBkColor(dc, RGB(192, 192, 192));
        return static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    default:
        return nullptr;
    }
}

bool IsCtlColorMessage(UINT msg) { return msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC; }

INT_PTR LightGrayColours(UINT msg, WPARAM wParam) {
    const uint32_t type = msg - WM_CTLCOLORMSGBOX;
    return reinterpret_cast<INT_PTR>(CtlColorLightGray(reinterpret_cast<HDC>(wParam), type << 16));
}

namespace {
bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
}  // namespace

uint32_t SecondsSince1970(int year, int month, int day, int hour, int minute, int second) {
    static const int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    int64_t days = 0;
    for (int y = 1970; y < year; ++y) days += IsLeap(y) ? 366 : 365;
    if (month >= 1 && month <= 12) {
        days += kDaysBefore[month - 1];
        if (month > 2 && IsLeap(year)) ++days;
    }
    days += day - 1;
    return static_cast<uint32_t>(days * 86400 + hour * 3600 + minute * 60 + second);
}

uint32_t SecondsNow() {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    return SecondsSince1970(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

void TopmostAndCentred(HWND dialog, HWND owner) {
    SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    PlaceOver(owner, dialog);
}

std::string TextOrDefault(const char* given, size_t width, unsigned id) {
    if (given && *given) return std::string(given, strnlen(given, width));
    CString text;
    ZRGetStringTxt(CString("ZR32"), id, text);
    return text.GetString();
}

INT_PTR RunLibraryDialog(int templateId, HWND owner, DLGPROC proc, LPARAM param) {
    return DialogBoxParam(LibraryInstance(), MAKEINTRESOURCE(templateId), owner, proc, param);
}

INT_PTR RunHiddenLibraryDialog(int templateId, HWND owner, DLGPROC proc, LPARAM param, const bool& ended,
                               const INT_PTR& result) {
    HWND dialog = CreateDialogParam(LibraryInstance(), MAKEINTRESOURCE(templateId), owner, proc, param);
    if (!dialog) return -1;
    MSG m;
    while (!ended && IsWindow(dialog)) {
        const BOOL got = GetMessage(&m, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        if (got < 0) break;
        if (!IsDialogMessage(dialog, &m)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    if (IsWindow(dialog)) DestroyWindow(dialog);
    return ended ? result : -1;
}

}  // namespace zr32
