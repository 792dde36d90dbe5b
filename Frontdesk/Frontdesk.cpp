// The main menu's start-up, message loop and shut-down.
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include <zrplatform/process.h>
#include <zrplatform/tz.h>

#include "CommonHelpers.h"
#include "DialogManager.h"
#include "Environment.h"
#include "Frontdesk.h"
#include "GlobalStruct.h"
#include "PlaceholderMessages.h"
#include "ServiceMessage.h"
#include "TESKTEXT.h"
#include "ZR32.h"
#include "ZRPassword.h"
#include "ZRTAPPL.h"
#include "ZRTBRUG.h"
#include "ZRTexts.h"
#include "ZRWindowServices.h"

#ifndef WM_NCRBUTTONDOWN
#define WM_NCRBUTTONDOWN 0x00A4
#endif

namespace {

// The working tables, held open for the whole run and closed in this order.
struct WorkingTable {
    const char* name;
    short openMode;
};
constexpr WorkingTable kWorkingTables[] = {{"ZRTAPPL", 0}, {"BRUGER", 0}, {"ZRTBRUG", 0}, {"NETCNF", -2}};

// Record templates copied at start: data directory + first name + ".BAK" to second name + ".DAT".
constexpr const char* kTemplates[][2] = {{"ZRTAPPL", "ZRTAPPL"},   {"PRINTQUE", "PRINTQUE"}, {"TMPDES", "TMPDES"},
                                         {"ZRTMPLOG", "ZRTMPLOG"}, {"ZRTMPLOG", "ZRBUFLOG"}, {"ZRTMPLOG", "ZRZRALOG"},
                                         {"ZRA61LOG", "ZRA61LOG"}, {"ZR2LOGTM", "ZR2LOGTM"}};

// The resident programs ended by name when the menu ends.
constexpr const char* kResidents[] = {"COMMSPY32.exe",  "IPDRV1_32.EXE", "ZRMS.EXE",   "TASKRUN32.EXE",
                                      "ALRECV32.EXE",   "IPDRV2_32.EXE", "ZR2LOGC.EXE", "HISTCOLL32.EXE",
                                      "ZRCD32.EXE",     "ZRMENU.EXE",    "ZrServ32.exe"};

constexpr int kPasswordSeconds[] = {300, 900, 1800, 3600, 7200, 60};

std::string StartupText(int number) {
    char text[101] = {};
    ZRGetStringTxtTaskName(kFrontdeskTask, number, text, sizeof text);
    return text;
}

int ReadInt(const char* section, const char* key, int def, const char* ini) {
    return static_cast<int>(GetPrivateProfileInt(section, key, def, ini));
}

// Walks ZRTAPPL from its first row, calling fn for each.
template <class Fn>
void WalkRunning(Fn fn) {
    ZRTAPPL row{};
    for (short rc = DbRelGetC("ZRTAPPL", 0, &row, sizeof row, DbOpGetFirst, 0); rc == 0;
         rc = DbRelGetC("ZRTAPPL", 0, &row, sizeof row, DbOpGetNext, 0))
        fn(row);
}

std::string TaskOf(const ZRTAPPL& row) { return std::string(row.szApplNavn, strnlen(row.szApplNavn, sizeof row.szApplNavn)); }

// Database preparation step 1: a marker row of the text table stops the start.
bool StopMarkerPresent() {
    if (DbOpenC("TESKTEXT", -2) != 0) return false;
    TESKTEXT_KEY key{};
    std::memcpy(key.szTaskName, "FRONTDES", 8);
    key.iTextType = 10;
    key.iIndex = 1;
    key.iSubIndex = 0;
    TESKTEXT row{};
    const bool found = DbGetC("TESKTEXT", 0, &key, sizeof key, &row, sizeof row, DbOpGetEqual, 0) == 0;
    DbCloseC("TESKTEXT");
    return found;
}

bool IsKeyboardMessage(UINT m) {
    return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_CHAR || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP || m == WM_SYSCHAR;
}

// A key the screen gave the splash (it has no field) belongs to the sign-on
// dialog: it goes there, and the dialog is active again, so nothing typed
// while the splash is up is lost.
void KeyToSignOn(MSG& msg, HWND splash) {
    if (!splash || msg.hwnd != splash || !IsKeyboardMessage(msg.message)) return;
    HWND signOn = DlgWindowOfTemplate(IDD_SIGNON);
    if (!signOn || !IsWindow(signOn)) return;
    if (GetActiveWindow() != signOn) SetActiveWindow(signOn);
    HWND focus = GetFocus();
    msg.hwnd = focus && IsChild(signOn, focus) ? focus : signOn;
}

void RunLoop() {
    MSG msg;
    FrontdeskState& fd = Fd();
    HWND splashShown = fd.splash;  // keys sent to it still go on once it is gone
    while (GetMessage(&msg, nullptr, 0, 0)) {
        if (fd.splash && IsWindow(fd.splash)) {
            switch (msg.message) {
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
            case WM_NCLBUTTONDOWN:
            case WM_NCRBUTTONDOWN:
            case WM_LBUTTONDOWN:
            case WM_RBUTTONDOWN:
                // Ends the splash before anything else: a key goes on to the sign-on dialog.
                DestroyWindow(fd.splash);
                fd.splash = nullptr;
                break;
            default:
                if (IsDialogMessage(fd.splash, &msg)) continue;
                if (msg.message == WM_TIMER && fd.splashCounter++ >= 60) {
                    DestroyWindow(fd.splash);
                    fd.splash = nullptr;
                }
                break;
            }
        }
        KeyToSignOn(msg, splashShown);
        if (splashShown && !fd.splash && !DlgWindowOfTemplate(IDD_SIGNON)) splashShown = nullptr;  // signed on
        if (fd.currentDialog && IsWindow(fd.currentDialog) && IsDialogMessage(fd.currentDialog, &msg)) continue;
        if (fd.accelerators && fd.mainWindow && TranslateAccelerator(fd.mainWindow, fd.accelerators, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    fd.exitCode = static_cast<int>(msg.wParam);
}

}  // namespace

FrontdeskState& Fd() {
    static FrontdeskState state;
    return state;
}

int FrontdeskChooseMode(const char* commandLine, int change) {
    if (change >= 32000 || !commandLine) return -1;
    if (strcasecmp(commandLine, "ZRM") == 0) return 0;
    if (strcasecmp(commandLine, "ZRMM") == 0) return 1;
    return -1;
}

int FrontdeskPasswordSeconds(int setting) {
    if (setting < 0) setting = 0;
    if (setting > 5) setting = 5;
    return kPasswordSeconds[setting];
}

void FrontdeskApplyPasswordTimeOut() {
    ZRPasSetTimeOut(FrontdeskPasswordSeconds(ReadInt("Setup", "PasswordTimeOut", 1, Fd().iniPath.c_str())));
}

void FrontdeskFatalMessage(int textNumber) {
    MessageBox(Fd().mainWindow, StartupText(textNumber).c_str(), StartupText(TXT_FATAL).c_str(), MB_OK | MB_ICONERROR);
}

void FrontdeskDatabaseError(int status, const char* table, const char* module) {
    const std::string s = std::to_string(status);
    ShowPlaceholderMessage(TXT_DB_ERROR, 3, s.c_str(), table, module);
}

bool FrontdeskPrepareEnvironment() {
    // The table deletes nothing on this request: the rows of programs that
    // still run stay (the menu may start again after it died). Rows whose
    // window is gone go, the dead menu's own among them, which would
    // otherwise keep the new menu from registering its window.
    DbExRequest all{};
    std::strncpy(all.szPhysTable, "ZRTAPPL", sizeof all.szPhysTable - 1);
    std::strncpy(all.szTable, "ZRTAPPL", sizeof all.szTable - 1);
    all.iSqlMode = 1;
    std::strncpy(all.szSqlTail, CMySQLZRTAPPL::kDeleteAllTail, sizeof all.szSqlTail - 1);
    const short opened = DbOpenC("ZRTAPPL", 0);
    DbDeleteEx("ZRTAPPL", 0, 0, &all);
    FrontdeskDeleteStaleRows();
    if (opened == 0) DbCloseC("ZRTAPPL");

    char language[30] = {};
    GetPrivateProfileString("language", "CurrentLanguage", "English", language, sizeof language, Fd().iniPath.c_str());
    CMySQLTESKTEXT::WriteLanguageFile(language);
    if (!ZREnAllocZRMEnv(Fd().iniPath.c_str())) {
        // Either the data folder is not set or the language names no entry
        // of the installed list.
        char data[2] = {};
        GetPrivateProfileString("Install", "DATADir", "", data, sizeof data, Fd().iniPath.c_str());
        if (data[0])
            ReportMissingSetting("Frontdesk", "Language", "CurrentLanguage", Fd().iniPath.c_str());
        else
            ReportMissingSetting("Frontdesk", "Install", "DATADir", Fd().iniPath.c_str());
        return false;
    }

    const char* data = ZREnGetZRMEnv("DATAB");
    const std::string dir = data ? data : "";
    bool ok = true;
    for (const auto& t : kTemplates) {
        char source[MAX_PATH], target[MAX_PATH];
        std::snprintf(source, sizeof source, "%s%s.BAK", dir.c_str(), t[0]);
        std::snprintf(target, sizeof target, "%s%s.DAT", dir.c_str(), t[1]);
        std::error_code ec;
        const std::string linuxTarget = zrm::map_path(target);
        if (std::filesystem::exists(linuxTarget, ec)) std::filesystem::remove(linuxTarget, ec);
        if (ZREnDosCopy(source, target) == -1) ok = false;  // the other rows are still copied
    }
    return ok;
}

int FrontdeskPrepareDatabase(HWND mainWindow) {
    if (StopMarkerPresent()) return 0x7FFF;
    for (const WorkingTable& t : kWorkingTables) {
        const short rc = DbOpenC(t.name, t.openMode);
        if (rc != 0 && rc != -1) {
            FrontdeskDatabaseError(rc, t.name, "FRONTDESK007S");
            return rc;
        }
    }
    Fd().tablesOpen = true;
    // A user left signed on by an earlier run.
    ZRTBRUG user{};
    short rc = DbRelGetC("ZRTBRUG", 0, &user, sizeof user, DbOpGetFirst, 0);
    if (rc == 0) {
        rc = DbDeleteC("ZRTBRUG", 0);
        if (rc != 0) {
            FrontdeskDatabaseError(rc, "ZRTBRUG", "FRONTDESK007S");
            return rc;
        }
    } else if (rc != DbStatusNoFurtherRow) {
        FrontdeskDatabaseError(rc, "ZRTBRUG", "FRONTDESK007S");
        return rc;
    }
    FrontdeskRunAutoStart(mainWindow);
    TeskInstallKeyMouseHooks();
    char text[40] = {};
    LoadTextString(mainWindow, Fd().instance, TXT_CONNECTED, text, sizeof text);
    Fd().connectedText = text;
    return 0;
}

void FrontdeskCloseWorkingTables() {
    if (!Fd().tablesOpen) return;
    short failed = 0;
    for (const WorkingTable& t : kWorkingTables) {
        const short rc = DbCloseC(t.name);
        if (rc != 0) failed = rc;
    }
    Fd().tablesOpen = false;
    if (failed == 0 && Fd().desktopPrevious) {
        SetWindowLongPtr(GetDesktopWindow(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Fd().desktopPrevious));
        Fd().desktopPrevious = nullptr;
    }
}

void FrontdeskShutdown(HWND mainWindow) {
    // The alarm receiver first lets go of its listeners and mail components.
    WalkRunning([](const ZRTAPPL& row) {
        HWND w = FrontdeskRowWindow(row.hWnd);
        if (strncasecmp(row.szApplNavn, "ALRECV32", sizeof row.szApplNavn) == 0 && IsWindow(w))
            SendMsgLong(w, FD_RECEIVER_RELEASE, 0, 0);
    });
    for (int pass = 0; pass < 2; ++pass) {
        WalkRunning([&](const ZRTAPPL& row) {
            HWND w = FrontdeskRowWindow(row.hWnd);
            const bool filter = TaskOf(row) == "ZRDbFilt";
            if (w != mainWindow && filter == (pass == 1) && IsWindow(w)) PostMsgLong(w, WM_CLOSE, 0, 0);
        });
    }
    UnregisterApplication(kFrontdeskTask);
    FrontdeskCloseWorkingTables();
}

int FrontdeskKillResidents() {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (!snap || snap == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32 pe{};
    pe.dwSize = sizeof pe;
    int result = 0;
    const DWORD self = static_cast<DWORD>(::getpid());
    for (BOOL more = Process32First(snap, &pe); more; more = Process32Next(snap, &pe)) {
        if (pe.th32ProcessID == self) continue;
        for (const char* name : kResidents) {
            if (!zrm::same_executable(pe.szExeFile, name)) continue;
            if (HANDLE p = OpenProcess(PROCESS_TERMINATE, FALSE, pe.th32ProcessID)) {
                result = TerminateProcess(p, 0);
                CloseHandle(p);
            }
            break;
        }
    }
    CloseHandle(snap);
    return result;
}

void FrontdeskFirstSetup() {
    const char* ini = Fd().iniPath.c_str();
    if (ReadInt("PPC", "iZRMSetup", 0, ini) != 1) return;
    char dir[240] = {};
    GetPrivateProfileString("Install", "DefaultDir", "", dir, sizeof dir, ini);
    std::string program = dir;
    if (dir[0]) program += "\\";
    program += "ZRMSETUP.EXE";
    if (zrm::find_program(program).empty()) {
        ShowPlaceholderMessage(TXT_NO_SETUP, 1, program.c_str());
        return;
    }
    const std::string line = program + (TeskZRMmMode() ? " ZRMM" : " ZRM");
    if (WinExec(line.c_str(), SW_SHOWNORMAL) > 32) WritePrivateProfileString("PPC", "iZRMSetup", "0", ini);
}

int FrontdeskWinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int) {
    if (previous) return 0;
    FrontdeskState& fd = Fd();
    fd.instance = instance;
    FrontdeskEnsureDatabase();
    const short init = ZRServerInitC();
    if (init == 1 || init == 2) return 0;

    SetLastError(0);
    HANDLE mutex = CreateMutex(nullptr, FALSE, "Global\\Frontdesk.exe");
    if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS) {
        MessageBox(nullptr, StartupText(TXT_SECOND_INSTANCE).c_str(), StartupText(TXT_WARNING).c_str(),
                   MB_OK | MB_TOPMOST);
        if (mutex) CloseHandle(mutex);
        ZRServerUnInitC();
        return 0;
    }

    const int change = ReadInt("systeminfo", "Change", 32001, TeskIniFile());
    fd.mode = static_cast<int16_t>(FrontdeskChooseMode(commandLine, change));
    if (fd.mode < 0) {
        if (GetPrivateProfileInt("systeminfo", "Change", -1, TeskIniFile()) == static_cast<UINT>(-1) &&
            GetPrivateProfileInt("systeminfo", "Change", 0, TeskIniFile()) == 0)
            ReportMissingSetting("Frontdesk", "Systeminfo", "Change", TeskIniFile());
        return 0;
    }
    fd.modeWord = fd.mode == 0 ? " ZRM" : " ZRMM";
    TeskInitZRMmMode(fd.mode);
    fd.iniPath = TeskIniFile();

    if (!FrontdeskPrepareEnvironment()) return 0;
    ReadFontStyle();

    FrontdeskRegisterClasses(instance);
    HWND desktop = GetDesktopWindow();
    fd.desktopPrevious = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(desktop, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TeskDeskTopProc)));
    TeskInitDeskTopProc(fd.desktopPrevious);
    HWND main = FrontdeskCreateMainWindow(instance);
    // An empty TZ is the system's zone again.
    _putenv("TZ=");
    _tzset();
    if (FrontdeskPrepareDatabase(main) != 0) return 0;
    FrontdeskCreatePollWindow(instance);
    FrontdeskApplyPasswordTimeOut();
    DlgSetModuleProc(FrontdeskModuleDialogProc, instance);
    FrontdeskFirstSetup();

    if (ReadInt("Systeminfo", "Change", 0, TeskIniFile()) != 0) {
        fd.splash = FrontdeskCreateSplash(main);
        if (!fd.splash) return 0;
        ShowWindow(fd.splash, SW_SHOWNORMAL);
        SetActiveWindow(main);
    }
    fd.splashCounter = ReadInt("systeminfo", "SignOn", -1, fd.iniPath.c_str());

    RunLoop();

    FrontdeskCloseWorkingTables();
    ZRServerUnInitC();
    Sleep(1000);
    FrontdeskKillResidents();
    return fd.exitCode;
}
