/*
 * Starts the log presentation, runs its message loop and shuts it down again. HistviewMain turns
 * the command line into RunMode, registers the window classes, calls ZRServerInitC, opens the
 * tables and creates the main window before it enters the loop. RunMode steers the rest: its
 * character code is posted as the first WM_COMMAND, and HistviewWndProc answers by creating the
 * dialog for it. That dialog is kept in g_CurrentDialog, where the loop finds it for the keyboard
 * and WM_CLOSE finds it for the clean-up.
 */
#include "Frame.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "CommonHelpers.h"
#include "CurveData.h"
#include "ExtLogSelection.h"
#include "GraphPaint.h"
#include "GraphView.h"
#include "LogLoader.h"
#include "SelectLog.h"
#include "Survey.h"
#include "Settings.h"
#include "ZR32.h"


char RunMode = 'd';
char CmdUnitAddress[8];
uint8_t CmdDomain = 0, CmdSubnet = 0;
HWND g_MainWindow = nullptr;
HWND g_CurrentDialog = nullptr;
HMODULE g_PictureLibrary = nullptr;
char g_DefaultFontFace[31] = "MS Sans Serif";

namespace {

char g_version[33] = "";
// The version string "FileVersion" of the version resource.
constexpr int kFileVersion = 3;
bool g_closeBoxOpen = false;

// Reads at most count characters and stops at the end of the text, so a short command line gives
// 0. The zeroed buffer of 8 keeps the copy terminated for counts up to 7.
int Digits(const char* text, size_t from, size_t count) {
    char buf[8] = {};
    size_t len = std::strlen(text);
    for (size_t i = 0; i < count && from + i < len; ++i) buf[i] = text[from + i];
    return std::atoi(buf);
}

std::string Text(int id) {
    char buf[256] = {};
    LoadTextString(g_MainWindow, nullptr, id, buf, sizeof buf);
    return buf;
}

HMODULE LoadPictureLibrary(const char* name) {
    return LoadLibrary(strcasecmp(name, "ZRPICBANK.DLL") == 0 ? "Picbank32.DLL" : name);
}

}  // namespace

// A command line such as "5 001:002" gives mode 5, hence RunMode 'i', and copies "001:002" as the
// address. A null or empty line, or one that does not start with a digit, counts as mode 0 and
// gives 'd'. The address is cleared first, so a text of the wrong form leaves it empty.
void ParseCommandLine(const char* commandLine) {
    const char* cl = commandLine ? commandLine : "";
    int mode = cl[0] >= '0' && cl[0] <= '9' ? cl[0] - '0' : 0;
    RunMode = static_cast<char>('d' + mode);
    std::memset(CmdUnitAddress, 0, sizeof CmdUnitAddress);
    if (mode == 5 && std::strlen(cl) >= 9) {
        // Only a unit address of the form nnn:nnn is taken.
        bool ok = true;
        for (int i = 0; i < 7; ++i) ok = ok && (i == 3 ? cl[2 + i] == ':' : (cl[2 + i] >= '0' && cl[2 + i] <= '9'));
        if (ok) std::memcpy(CmdUnitAddress, cl + 2, 7);
    }
    CmdDomain = static_cast<uint8_t>(Digits(cl, 10, 2));
    CmdSubnet = static_cast<uint8_t>(Digits(cl, 13, 3));
}

char GetRunMode() { return RunMode; }

BOOL RegisterHistviewClasses(HINSTANCE instance) {
    struct ClassRow {
        const char* name;
        WNDPROC proc;
        int extra;
    };
    const ClassRow rows[] = {{"HISTVIEW", HistviewWndProc, 0},
                             {"GraphWindow", GraphWndProc, 4},
                             {"DataPoint", DataPointWndProc, 0},
                             {"xAxis", XAxisWndProc, 0}};
    for (const ClassRow& row : rows) {
        WNDCLASS wc{};
        // A class that is already known is kept as it is, so a repeated call does not fail on it.
        if (GetClassInfo(instance, row.name, &wc)) continue;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = row.proc;
        wc.cbWndExtra = row.extra;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        // A system colour passed as a class brush must be its index plus one, because index 0
        // would otherwise read as a null brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(13 + 1));
        wc.lpszClassName = row.name;
        if (std::strcmp(row.name, "HISTVIEW") == 0) wc.hIcon = LoadIcon(instance, MAKEINTRESOURCE(1));
        if (!RegisterClass(&wc)) return FALSE;
    }
    return TRUE;
}

void OpenHistviewTables() {
    const bool viewer = RunMode == 'j';
    if (viewer)
        SetLogTableList("ZRLOGXP,ZR2LOGXP,");
    else
        SetLogTableList(HistviewText("DbDefine", "ZRLOG,ZR2LOG", 511).c_str());
    GetDbSelect();
    for (int i = 0; i < LogTableCount; ++i) {
        // Results 0 and -1 both count as opened. The codes 12, 42 and 85 pass without a message
        // and other results are shown to the user, but the loop goes on to the next table in
        // either case.
        short st = DbOpenC(LogTableList[i], viewer ? -1 : -2);
        if (st == 0 || st == -1) continue;
        if (st == 12 || st == 42 || st == 85) {
            // A missing table: the kind of the chosen family empties no
            // read-back table; the table at DbSelect is opened again.
            ResetReadBackTables(static_cast<uint16_t>(GetTableKind(g_DbSelect)), true);
            continue;
        }
        char text[96];
        std::snprintf(text, sizeof text, "Could not open %s (rc = %d)", LogTableList[i], st);
        MessageBox(nullptr, text, Text(575).c_str(), MB_OK | MB_ICONEXCLAMATION);
    }
    // The unit and description tables the loaders and lists read.
    for (const char* t : {"NETCNF", "VNETCNF", "ZRCDES", "ZRTAPPL"}) DbOpenC(t, -2);
    // A failure of this table or the next is reported, and start-up still continues.
    short st = DbOpenC("ZRLIST", 0);
    if (st != 0 && st != -1) MessageBox(nullptr, Text(1126).c_str(), Text(575).c_str(), MB_OK);
    st = DbOpenC("ZRTBRUG", -2);
    if (st != 0 && st != -1) MessageBox(nullptr, Text(1127).c_str(), Text(575).c_str(), MB_OK);
}

HWND CreateMainWindow(HINSTANCE instance) {
    // The program's file version, which the settings check of WM_CREATE compares.
    if (GetVersionInfoString("HISTVIEW32.exe", kFileVersion, 0, g_version, sizeof g_version) <= 0)
        GetVersionInfoString("Histview.exe", kFileVersion, 0, g_version, sizeof g_version);
    // WM_CREATE arrives inside this call, so g_version and RunMode must be set before it.
    HWND w = CreateWindowEx(0, "HISTVIEW", "", WS_OVERLAPPED | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX,
                            CW_USEDEFAULT, CW_USEDEFAULT, 800, 600, nullptr, nullptr, instance, nullptr);
    if (!w) return nullptr;
    ShowWindow(w, SW_SHOWMAXIMIZED);
    UpdateWindow(w);
    // Mode digit 1 makes RunMode 'e' and so picks text 3 as the caption.
    std::string caption = Text(RunMode - 'd' + 2);
    SetWindowText(w, caption.c_str());
    EnableMenuItem(GetSystemMenu(w, FALSE), 5, MF_BYPOSITION | MF_GRAYED);
    std::string title = caption + " " + Text(2) + " " + g_version;
    RegisterApplication("HISTVIEW32", w, 0, title.c_str());
    Pgrs000RegisterClasses(0, instance);
    return w;
}

LRESULT CALLBACK HistviewWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The system uses the low four bits of wParam for itself, so they are masked off before the
    // comparison.
    if (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
        // The program closes only when the main menu closes it.
        if (!g_closeBoxOpen) {
            // The box has no owner, so the main window stays enabled and a second close command
            // can arrive while the box is open. The flag keeps that from stacking another box.
            g_closeBoxOpen = true;
            char text[256];
            std::snprintf(text, sizeof text, Text(18).c_str(), Text(11).c_str());
            MessageBox(nullptr, text, Text(19).c_str(), MB_OK);
            g_closeBoxOpen = false;
        }
        return 0;
    }
    switch (msg) {
    case WM_CREATE:
        g_PictureLibrary = LoadPictureLibrary("ZRPICBANK.DLL");
        g_MainWindow = window;
        // The code of RunMode is itself the command id: 'e' is 101, 'i' is 105 and 'k' is 107.
        // Posting puts it in the queue instead of running it at once inside WM_CREATE.
        PostMessage(window, WM_COMMAND, static_cast<WPARAM>(RunMode), 0);
        CheckSettingsVersion(g_version);
        return 0;
    case WM_DESTROY:
        if (g_PictureLibrary) FreeLibrary(g_PictureLibrary);
        g_PictureLibrary = nullptr;
        PostQuitMessage(0);
        return 0;
    case WM_MOVE:
    case WM_SIZE: {
        // A move or size sent by another thread is posted back, so the layout runs from this
        // thread's own queue and the sender does not wait for it.
        if (InSendMessage()) {
            PostMessage(window, msg, wParam, lParam);
            return 0;
        }
        RECT r{};
        GetWindowRect(window, &r);
        int w = r.right - r.left, h = r.bottom - r.top;
        if (w < 536 || h < 450) {
            // MoveWindow brings new move and size messages with it, so this one ends here and the
            // layout follows from the corrected size. A window of 500 by 600 becomes 573 by 600,
            // while a width from 536 to 572 is accepted if the height is at least 450.
            MoveWindow(window, r.left, r.top, w < 573 ? 573 : w, h < 450 ? 450 : h, TRUE);
            return 0;
        }
        if (msg == WM_SIZE) LayoutGraphView(window);
        return DefWindowProc(window, msg, wParam, lParam);
    }
    case WM_CLOSE:
    case WM_QUERYENDSESSION:
        // The graph view and the dialogs go before the tables are closed. The main window goes
        // last, since its WM_DESTROY posts the quit message that ends the loop. The IsWindow test
        // covers a g_CurrentDialog that was the select-log dialog just destroyed. The result 1
        // also tells WM_QUERYENDSESSION that the session may end.
        if (g_GraphWindow) CloseGraphView(window);
        if (g_SelectLog.dialog) DestroyWindow(g_SelectLog.dialog);
        g_SelectLog.dialog = nullptr;
        if (g_CurrentDialog && IsWindow(g_CurrentDialog)) DestroyWindow(g_CurrentDialog);
        g_CurrentDialog = nullptr;
        UnregisterApplication("HISTVIEW32");
        DbCloseAllC();
        DestroyWindow(window);
        return 1;
    case WM_ACTIVATE:
        // Leaving the program drops a zoom frame half drawn; the zoom starts again.
        if (LOWORD(wParam) == WA_INACTIVE && ZoomState == 2) {
            EndRubberBand(g_GraphWindow);
            ZoomState = 1;
        }
        return DefWindowProc(window, msg, wParam, lParam);
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        EndPaint(window, &ps);
        PaintGraphViewLegend(window, dc);
        return 0;
    }
    case WM_DRAWITEM:
        return DrawGraphViewButton(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)) ? TRUE : FALSE;
    case WM_COMMAND:
        // The graph view sees the command first; the ids below are tested only when it returns
        // false.
        if (GraphViewCommand(window, LOWORD(wParam))) return 0;
        if (LOWORD(wParam) == 101 || LOWORD(wParam) == 102 || LOWORD(wParam) == 103 || LOWORD(wParam) == 106) {
            g_CurrentDialog = CreateExtLogSelection(window, LOWORD(wParam));
            return 0;
        }
        if (LOWORD(wParam) == 107) {
            g_CurrentDialog = CreateGraphSurveyDialog(window);
            return 0;
        }
        if (LOWORD(wParam) == 105) {
            g_CurrentDialog = CreateSelectLogDialog(window, CmdUnitAddress, CmdDomain, CmdSubnet);
            return 0;
        }
        return 0;
    default:
        return DefWindowProc(window, msg, wParam, lParam);
    }
}

// A message that IsDialogMessage has handled must not be translated or dispatched again, hence
// each continue. The current dialog is skipped when it is the select-log dialog, which has been
// asked already.
int RunMessageLoop() {
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
        if (g_SelectLog.dialog && IsDialogMessage(g_SelectLog.dialog, &msg)) continue;
        if (g_CurrentDialog && g_CurrentDialog != g_SelectLog.dialog && IsWindow(g_CurrentDialog) &&
            IsDialogMessage(g_CurrentDialog, &msg))
            continue;
        // The graph view's buttons on the main window take the dialog keys.
        if (g_MainWindow && g_GraphWindow && IsWindowVisible(g_GraphWindow) && IsDialogMessage(g_MainWindow, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return static_cast<int>(msg.wParam);
}

int HistviewMain(HINSTANCE instance, const char* commandLine) {
    GetPrivateProfileString("Fonts", "DefaultFontHISTVIEW", "MS Sans Serif", g_DefaultFontFace,
                            sizeof g_DefaultFontFace, TeskIniFile());
    ParseCommandLine(commandLine);
    if (!RegisterHistviewClasses(instance)) {
        MessageBeep(0);
        return 0;
    }
    short init = ZRServerInitC();
    // Results 1 and 2 leave without ZRServerUnInitC, unlike the exits further down.
    if (init == 1 || init == 2) return 0;
    // Mode 0, which a missing digit also gives, leaves here before a table is opened or a window
    // created.
    if (RunMode == 'd') {
        ZRServerUnInitC();
        return 0;
    }
    OpenHistviewTables();
    // Local time follows the system's settings.
    unsetenv("TZ");
    // The C library rereads the time zone here, so this has to come after TZ is removed.
    tzset();
    if (!CreateMainWindow(instance)) {
        ZRServerUnInitC();
        return 0;
    }
    int code = RunMessageLoop();
    ZRServerUnInitC();
    return code;
}
