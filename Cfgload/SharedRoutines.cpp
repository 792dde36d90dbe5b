// What every dialog of the configuration upload program shares: texts,
// message boxes, the event log, the question box and the table opening.
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Cfgload.h"
#include "CommonHelpers.h"
#include "EVENTLOG.h"
#include "SqlText.h"
#include "ZR32.h"
#include "ZRTBRUG.h"
#include "ZRTexts.h"

uint8_t g_Mode = 0;
HINSTANCE g_Instance = nullptr;
HWND g_MainWindow = nullptr;
HWND g_Dispatcher = nullptr;
bool g_Turbo = false;
std::string g_Title;
char g_EditedZrcId[14] = {};

namespace {
constexpr const char kTask[] = "CFGLOAD";
}

std::string CfgText(int id, size_t max) {
    char text[256] = {};
    ZRGetStringTxtTaskName(kTask, id, text, sizeof text);
    std::string s = text;
    if (max && s.size() > max) s.resize(max);
    return s;
}

std::string CfgFormat(const char* format, ...) {
    char b[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(b, sizeof b, format, args);
    va_end(args);
    return b;
}

int CfgMessageBox(HWND owner, const std::string& text, UINT style, const std::string& caption) {
    return MessageBox(owner, text.c_str(), caption.c_str(), style);
}

int CfgMessageBoxId(HWND owner, int id, UINT style) { return CfgMessageBox(owner, CfgText(id), style); }

void TrimTrailingBlanks(char* text) {
    if (!text) return;
    for (size_t n = std::strlen(text); n > 0 && text[n - 1] == ' '; --n) text[n - 1] = 0;
}

std::string Trimmed(const char* text, size_t width) {
    std::string s(text, strnlen(text, width));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string Q(const char* text) { return zrsql::EscapeText(text ? text : ""); }

unsigned WindowWord(HWND window) { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(window)); }

int UploadDeviceType() { return static_cast<int>(GetPrivateProfileInt("Upload", "DeviceType", 0, TeskIniFile())); }

short WriteEventLogEntry(const char* text) {
    short st = DbOpenC("ZRTBRUG", -2);
    if (st != 0) return st;
    ZRTBRUG user{};
    const bool signedOn = DbRelGetC("ZRTBRUG", 0, &user, sizeof user, DbOpGetFirst, 0) == 0;
    DbCloseC("ZRTBRUG");
    if (!signedOn) std::memset(&user, 0, sizeof user);
    const std::string event = g_Mode == 0 || g_Mode == 7 ? CfgText(600, 50) : std::string(text ? text : "");
    EVENTLOG e{};
    e.byEventType = 9;
    GetNowText(e.dtTidStemp);
    std::snprintf(e.szEventTxt, sizeof e.szEventTxt, "%s %s: %s - %s\n%s", CfgText(401, 40).c_str(),
                  CfgText(608, 15).c_str(), Trimmed(user.szBrugNavn, sizeof user.szBrugNavn).c_str(),
                  Trimmed(user.szBrugInit, sizeof user.szBrugInit).c_str(), event.c_str());
    std::memcpy(e.szBrugInit, user.szBrugInit, sizeof e.szBrugInit - 1);
    e.szBrugInit[sizeof e.szBrugInit - 1] = 0;
    if ((st = DbOpenC("EVENTLOG", 0)) != 0) return st;
    st = DbInsertC("EVENTLOG", 0, &e, sizeof e);
    DbCloseC("EVENTLOG");
    return st;
}

int RunModalDialog(DLGPROC proc, int templateId, HINSTANCE instance, HWND owner, LPARAM init) {
    if (owner) EnableWindow(owner, FALSE);
    const INT_PTR rc = DialogBoxParam(instance, MAKEINTRESOURCE(templateId), owner, proc, init);
    if (owner) EnableWindow(owner, TRUE);
    return static_cast<int>(rc & 0xFFFF);
}

INT_PTR CALLBACK QuestionBoxProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        const char* text = reinterpret_cast<const char*>(lParam);
        SetWindowText(dialog, text ? text : "");
        SetDlgItemText(dialog, 101, text ? text : "");
        InitDialogWindow(g_Instance, dialog, IDD_QUESTION, 0);
        SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) >= 1 && LOWORD(wParam) <= 4) EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    case WM_CTLCOLORDLG: case WM_CTLCOLORSTATIC: case WM_CTLCOLORBTN:
        return reinterpret_cast<INT_PTR>(CtlColorLightGray(reinterpret_cast<HDC>(wParam), lParam));
    }
    return FALSE;
}

void PumpWaitingMessages() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

namespace {

void ReportOpenFailure(const char* table, short status) {
    char text[300];
    std::snprintf(text, sizeof text, "%s %s (%s = %d) !!!", CfgText(506).c_str(), table, CfgText(507).c_str(), status);
    MessageBox(nullptr, text, "", MB_OK | MB_ICONWARNING);
}

}  // namespace

short OpenUploadTables() {
    char mode[100] = {};
    GetPrivateProfileString("Configuration", "ZRCDesMode", "Default", mode, sizeof mode, TeskIniFile());
    for (char* p = mode; *p; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    g_Turbo = std::strcmp(mode, "turbo") == 0;
    short status = 0;
    std::vector<const char*> tables = {"NETCNF", "ZRLIST"};
    if (!g_Turbo) tables.push_back("ZRCDES");
    for (const char* t : tables) {
        if ((status = DbOpenC(t, 0)) != 0) {
            ReportOpenFailure(t, status);
            DbCloseAllC();
            return status;
        }
    }
    short desStatus = 0;
    if (g_Turbo) {
        desStatus = DbOpenC("ZRCDES", -1);
        if (desStatus != 0) desStatus = DbOpenC("ZRCDES", 0);
        status = desStatus;
    }
    const short tmp = DbOpenC("TMPDES", -1);
    status = static_cast<short>(status + tmp);
    if (desStatus != 0) ReportOpenFailure("ZRCDES", desStatus);
    if (tmp != 0) ReportOpenFailure("TMPDES", tmp);
    if (status != 0) DbCloseAllC();
    return status;
}
