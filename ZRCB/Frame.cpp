// The program frame: the command line, the window classes, the main window
// that runs each start mode's dialog, the services by which started programs
// hand control back, and start mode 6, which changes one parameter for
// another program and reports the new value.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CommonHelpers.h"
#include "GlobalStruct.h"
#include "SCLiveData.h"
#include "SCServiceReads.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "Zrcb.h"

ZrcbStartRecord g_Start;
HWND g_MainWindow = nullptr;
HINSTANCE g_Instance = nullptr;
char g_OnText[9] = "ON", g_OffText[9] = "OFF";
char g_IllegalInput[51] = "", g_RangeText[51] = "";
char g_DomainText[3] = "00", g_SubnetText[4] = "000";
int g_LaunchCounter = 0;
HWND g_LaunchedWindow = nullptr;
HWND g_HiddenDialog = nullptr;
HWND g_Dispatcher = nullptr;
HWND g_SetpointWindow = nullptr;
ParameterChangeResult g_ChangeResult;
int g_StateTable = 0;
int g_UnitListRole = 1;
NETCNF g_Unit;
uint32_t g_Mode6TimeoutMs = 30000;

namespace {

constexpr UINT_PTR kMode6Timer = 6;
bool g_mode6Reported = false;

unsigned Word(HWND h) { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(h)); }

bool Registers() { return g_Start.mode != kModeChangeOne && !IsDirectUnitStart(); }

void CloseProgram() { PostMsgLong(g_MainWindow, WM_CLOSE, 0, 0); }

void RunUnitList(int table, int role) {
    g_StateTable = table;
    g_UnitListRole = role;
    DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_UNITLIST), g_MainWindow, ZRXB001CmdZRLstProc, IDD_UNITLIST);
}

// Hands the result to the setpoint dialog, or ends the program when none answered.
void ReportChangeResult() {
    if (g_mode6Reported) return;
    g_mode6Reported = true;
    KillTimer(g_MainWindow, kMode6Timer);
    if (!g_SetpointWindow) {
        CloseProgram();
        return;
    }
    const GlobalStructHandle h = ZRGlobalAddStructC(&g_ChangeResult, sizeof g_ChangeResult);
    PostMsgLong(g_SetpointWindow, WM_SVC_NOTIFY, Word(g_MainWindow), SvcHalves(h, kSvcSetpointChange));
    PostMsgLong(g_SetpointWindow, WM_SVC_END, Word(g_MainWindow), SvcHalves(0, kSvcSetpointChange));
}

void HandleDispatcherReply(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (g_Start.mode != kModeChangeOne) return;
    HWND from = reinterpret_cast<HWND>(wParam);
    if (msg == WM_SVC_ANSWER && HIWORD(lParam) == SVC_FIELDBUS) {
        if (g_Dispatcher || g_mode6Reported) return;  // one dispatcher serves the change
        KillTimer(window, kMode6Timer);
        g_Dispatcher = from;
        TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, Word(window), MAKELONG(0, kSvcSetpointChange));
        if (ChangeStartParameter(window) == 1) LogSetpointChange(window);
        PostMsgLong(g_Dispatcher, WM_SVC_END, Word(window), 0);
        return;
    }
    if (msg == WM_SVC_ANSWER && HIWORD(lParam) == kSvcSetpointChange) {
        if (!g_SetpointWindow) g_SetpointWindow = from;
        return;
    }
    if (msg != WM_SVC_END && msg != WM_SVC_DDE_TERMINATE) return;
    // The setpoint dialog's end closes the program once the result is out; the
    // dispatcher's end sends the result (one window may play both).
    if (g_mode6Reported && g_SetpointWindow && from == g_SetpointWindow) {
        CloseProgram();
    } else if (g_Dispatcher && from == g_Dispatcher) {
        ReportChangeResult();
    }
}

// A started log or alarm view hands control back.
bool HandleLaunchedProgram(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    const WORD service = HIWORD(lParam);
    if (service != kSvcAlarmView && service != kSvcLogView) return false;
    HWND from = reinterpret_cast<HWND>(wParam);
    if (msg == WM_SVC_FIND) {
        if (g_LaunchCounter > 1) return true;
        g_LaunchedWindow = from;
        PostMessage(from, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(window), lParam);
        ++g_LaunchCounter;
        return true;
    }
    if (!g_LaunchedWindow || from != g_LaunchedWindow) return false;
    PostMessage(from, WM_SVC_END, reinterpret_cast<WPARAM>(window), lParam);
    g_LaunchedWindow = nullptr;
    if (!IsWindowVisible(window) && !IsDirectUnitStart()) ShowWindow(window, SW_SHOWMAXIMIZED);
    if (g_HiddenDialog) {
        ShowWindow(g_HiddenDialog, SW_SHOW);
        SetForegroundWindow(g_HiddenDialog);
        SetActiveWindow(g_HiddenDialog);
        g_HiddenDialog = nullptr;
    }
    Set_PlantListDialogButtonPressed(0);
    // A system-manager overview reads again when the alarm or log view hands back.
    if (FrontEnd() == 1 && g_Ov.dialog && (service == kSvcAlarmView || !Get_PlantLiveDataCollectionIsOn())) {
        StopPlantListWorkers();
        StartPlantListWorkers(g_Ov.dialog);
    }
    if (service == kSvcAlarmView) g_LaunchCounter = 0;
    return true;
}

void RunStartMode(HWND window, int mode) {
    switch (mode) {
    case kModeUnits:
    case kModeAlarmUnit:
        RunUnitList(0, 1);
        CloseProgram();
        break;
    case kModePrint:
        RunUnitList(1, 4);
        CloseProgram();
        break;
    case kModeCopy:
        DialogBoxParam(g_Instance, MAKEINTRESOURCE(11), g_MainWindow, ZRCB011ZRCBackupCopyProc, 0);
        CloseProgram();
        break;
    case kModeOffline:
        RunOfflineProgramming(g_MainWindow);
        CloseProgram();
        break;
    case kModePlantLists:
    case kModeSetupLists:
        DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_PARLISTS), window, ZRCB062LoadZRCParLstProc, MAKELONG(mode, 64));
        CloseProgram();
        break;
    case kModeChangeOne:
        ShowWindow(window, SW_HIDE);
        std::memset(&g_ChangeResult, 0, sizeof g_ChangeResult);
        g_mode6Reported = false;
        SetTimer(window, kMode6Timer, g_Mode6TimeoutMs, nullptr);
        FindDispatcher(window);
        break;
    default: break;
    }
}

}  // namespace

bool IsSystemManagerStart() { return std::strncmp(g_Start.sysAdr, "ZRSCCONTROL", 7) == 0; }

bool IsDirectUnitStart() {
    return (g_Start.mode == kModeUnits || g_Start.mode == kModeAlarmUnit) && g_Start.sysAdr[0] &&
           !IsSystemManagerStart();
}

int DeviceType() { return static_cast<int>(GetPrivateProfileInt("ZRCCtrl", "DeviceType", 0, TeskIniFile())); }
int TxtMode() { return static_cast<int>(GetPrivateProfileInt("ZRCCtrl", "TxtMode", 0, TeskIniFile())); }

void ParseZrcbCommandLine(const char* commandLine) {
    std::memset(&g_Start, 0, sizeof g_Start);
    const char* p = commandLine ? commandLine : "";
    auto next = [&](std::string& token) {
        while (*p == ' ' || *p == ',') ++p;
        if (!*p) return false;
        const char* start = p;
        while (*p && *p != ' ' && *p != ',') ++p;
        token.assign(start, static_cast<size_t>(p - start));
        return true;
    };
    auto number = [](const std::string& t) {
        char buf[80] = {};
        std::memcpy(buf, t.data(), t.size() < sizeof buf - 1 ? t.size() : sizeof buf - 1);
        return std::atoi(buf);
    };
    std::string t;
    if (!next(t)) return;
    g_Start.mode = static_cast<uint8_t>(number(t));
    if (!next(t)) return;
    // Only a unit address of the form nnn:nnn, or the word that selects system managers, is taken.
    if (t == "ZRSCCONTROL" || IsSysAdrText(t.c_str())) std::snprintf(g_Start.sysAdr, sizeof g_Start.sysAdr, "%.7s", t.c_str());
    if (!next(t)) return;
    g_Start.domain = static_cast<uint8_t>(number(t));
    if (!next(t)) return;
    g_Start.subnet = static_cast<uint8_t>(number(t));
    if (!next(t)) return;
    g_Start.blockType = static_cast<int16_t>(number(t));
    if (!next(t)) return;
    g_Start.blockNo = static_cast<int16_t>(number(t));
    if (!next(t)) return;
    g_Start.parNo = static_cast<int16_t>(number(t));
    if (!next(t)) return;
    std::snprintf(g_Start.valueText, sizeof g_Start.valueText, "%.9s", t.c_str());
}

BOOL RegisterZrcbClasses(HINSTANCE instance) {
    struct Row {
        const char* name;
        WNDPROC proc;
        const char* icon;
        HBRUSH background;
    };
    const Row rows[] = {
        {"ZRCB", ZRCB000WndProc, "ZRCB", reinterpret_cast<HBRUSH>(static_cast<intptr_t>(12 + 1))},
        {"BarGraph", ZRCB007BarGraphWndProc, "BarGraph", CreateSolidBrush(RGB(192, 192, 192))},
        {"InfoWin", InfoWinProc, nullptr, CreateSolidBrush(RGB(192, 192, 192))},
    };
    for (const Row& r : rows) {
        WNDCLASS wc{};
        if (GetClassInfo(instance, r.name, &wc)) continue;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = r.proc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hIcon = r.icon ? LoadIcon(instance, r.icon) : nullptr;
        wc.hbrBackground = r.background;
        wc.lpszClassName = r.name;
        if (!RegisterClass(&wc)) return FALSE;
    }
    return TRUE;
}

HWND CreateZrcbMainWindow(HINSTANCE instance) {
    g_MainWindow = CreateWindowEx(0, "ZRCB", "", WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, nullptr, nullptr,
                                  instance, nullptr);
    return g_MainWindow;
}

void ShutdownZrcb() {
    if (Registers()) UnregisterApplication("ZRCB");
    DbCloseAllC();
}

int ChangeStartParameter(HWND owner) {
    std::memset(&g_ChangeResult, 0, sizeof g_ChangeResult);
    g_Param = CurrentParameter{};
    g_Param.write = 1;
    NETCNF unit{};
    ZRCDES row{};
    const short st = LookupParamDescription(&unit, &row, g_Start.sysAdr, g_Start.blockType, g_Start.blockNo,
                                            g_Start.parNo, -1);
    PumpMessages();
    if (st != 0 || row.fAtt == 0) return 0;
    // The caller is not trusted with the right to change: it is checked here.
    if (!ChangeAllowed()) {
        ShowTextMessage(owner, 435, MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    std::snprintf(g_ChangeResult.szDesId, sizeof g_ChangeResult.szDesId, "%.13s", row.szDesId);
    uint8_t adr[2];
    ParseSysAdrText(adr, unit.szSysAdr);
    g_ChangeResult.network = adr[0];
    g_ChangeResult.node = adr[1];
    g_ChangeResult.blockType = static_cast<uint8_t>(row.iBlockType);
    g_ChangeResult.blockNo = static_cast<uint8_t>(row.iBlockNo);
    g_ChangeResult.parNo = static_cast<uint8_t>(row.iParNo);
    g_ChangeResult.iGrp = static_cast<uint8_t>(row.iGrp);
    g_Unit = unit;
    g_Param.row = row;
    std::snprintf(g_Param.valueText, sizeof g_Param.valueText, "%s", g_Start.valueText);
    const int result = SelectSetParDialog(owner, nullptr);
    if (result) {
        std::string text = NewValueText();
        char value[32];
        std::snprintf(value, sizeof value, "%s", text.c_str());
        TrimBlanks(value);
        std::snprintf(g_ChangeResult.newValue, sizeof g_ChangeResult.newValue, "%.14s", value);
    }
    return result;
}

LRESULT CALLBACK ZRCB000WndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND:
        RunStartMode(window, LOWORD(wParam));
        return 0;
    case WM_TIMER:
        if (wParam == kMode6Timer) {
            // No dispatcher answered: the change fails, and the caller hears of it.
            KillTimer(window, kMode6Timer);
            TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, Word(window), MAKELONG(0, kSvcSetpointChange));
            PumpMessages();
            ReportChangeResult();
        }
        return 0;
    case WM_SVC_FIND:
        HandleLaunchedProgram(window, msg, wParam, lParam);
        return 0;
    case WM_SVC_END:
    case WM_SVC_DDE_TERMINATE:
    case WM_SVC_ANSWER:
        if (!HandleLaunchedProgram(window, msg, wParam, lParam)) HandleDispatcherReply(window, msg, wParam, lParam);
        return 0;
    case WM_QUERYENDSESSION:
        ShutdownZrcb();
        return 1;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProc(window, msg, wParam, lParam);
    }
}

// Everything between the start of the record interface and its release.
int RunZrcb(HINSTANCE instance, const char* commandLine) {
    LinkZrcbResources();
    g_Instance = instance;
    g_LaunchCounter = 0;
    g_LaunchedWindow = g_HiddenDialog = g_Dispatcher = g_SetpointWindow = nullptr;
    ForgetCheckedUnit();
    ParseZrcbCommandLine(commandLine);
    if (DeviceType() == 1) {
        std::snprintf(g_DomainText, sizeof g_DomainText, "%02d", g_Start.domain % 100);
        std::snprintf(g_SubnetText, sizeof g_SubnetText, "%03d", g_Start.subnet % 1000);
    } else {
        std::snprintf(g_DomainText, sizeof g_DomainText, "00");
        std::snprintf(g_SubnetText, sizeof g_SubnetText, "000");
    }
    if (!RegisterZrcbClasses(instance)) return 0;
    DbOpenC("ZRCDES", 0);
    DbOpenC("NETCNF", -2);
    DbOpenC("ZRLIST", 0);
    DbOpenC("PARLIST", 0);
    DbOpenC("ZRTBRUG", -2);
    DbOpenC("VNETCNF", -2);
    if (!CreateZrcbMainWindow(instance)) {
        // Without its window the program can do nothing: it ends.
        ShowTextMessageCaption(nullptr, 52, 51, MB_OK | MB_ICONERROR);
        DbCloseAllC();
        return 0;
    }
    ShowWindow(g_MainWindow, g_Start.mode == kModeChangeOne || IsDirectUnitStart() ? SW_HIDE : SW_SHOWMAXIMIZED);
    ReadFontStyle();
    char version[11] = {}, title[36] = {};
    LoadTextString(g_MainWindow, instance, 2, version, sizeof version);
    LoadTextString(g_MainWindow, instance, g_Start.mode + 3, title, sizeof title);
    LoadTextString(g_MainWindow, instance, 100, g_OffText, sizeof g_OffText);
    LoadTextString(g_MainWindow, instance, 101, g_OnText, sizeof g_OnText);
    LoadTextString(g_MainWindow, instance, 418, g_IllegalInput, sizeof g_IllegalInput);
    LoadTextString(g_MainWindow, instance, 419, g_RangeText, sizeof g_RangeText);
    char fileVersion[32] = {};
    GetVersionInfoString("ZRCB.exe", 3, 0, fileVersion, sizeof fileVersion);
    char caption[96];
    std::snprintf(caption, sizeof caption, "%s %s %s", title, version, fileVersion);
    SetWindowText(g_MainWindow, caption);
    if (Registers()) RegisterApplication("ZRCB", g_MainWindow, 0, caption);
    PostMessage(g_MainWindow, WM_COMMAND, g_Start.mode, 0);
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    ResetVuvudCollectionStateInMemory(1);
    ShutdownZrcb();
    g_MainWindow = nullptr;
    return static_cast<int>(m.wParam);
}

int ZrcbMain(HINSTANCE instance, const char* commandLine) {
    const short init = ZRServerInitC();
    if (init == 1 || init == 2) return 0;
    const int code = RunZrcb(instance, commandLine);
    ZRServerUnInitC();
    return code;
}
