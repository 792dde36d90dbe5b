// The hidden main window: activation by the dispatcher's search for its
// line drivers, the 30-second service tick, the menu's command that opens
// the scan settings, the scan icon window and the ordered close.
#include <cstdio>

#include "CommonHelpers.h"
#include "ServerModes.h"
#include "ServiceMessage.h"
#include "Taskrun32.h"
#include "ZR32.h"

namespace {

void Activate() {
    TaskrunState& g = Tr();
    if (!SetTimer(g.mainWindow, kServiceTimer, kServiceTickMs, Taskrun002TimerFunc))
        MessageBox(g.mainWindow, TrText(402).c_str(), TrText(1263).c_str(), MB_OK | MB_ICONERROR);
    if (TeskZRMmMode() == 0) RegisterScanClasses();
    RegisterPrintClasses();
    RegisterExportClass();
    CreateExportWindow();
}

void SendClose(HWND w) {
    if (w && IsWindow(w)) SendMessage(w, WM_CLOSE, 0, 0);
}

}  // namespace

HWND CreateHiddenWindow(const char* cls, const char* title, DWORD style, int failText) {
    HWND w = CreateWindowEx(0, cls, title, style, 0, 0, 0, 0, nullptr, nullptr, Tr().instance, nullptr);
    if (!w) {
        MessageBox(nullptr, TrText(failText).c_str(), TrText(1263).c_str(), MB_OK | MB_ICONERROR);
        return nullptr;
    }
    ShowWindow(w, SW_HIDE);
    return w;
}

LRESULT ServiceWindowDefault(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, HWND& handle) {
    switch (msg) {
    case WM_PAINT: ValidateRect(hwnd, nullptr); return 0;
    case WM_QUERYOPEN: return 0;
    case WM_CLOSE:
        if (!Tr().closing) return 0;  // the window stays, and so does its handle
        break;
    case WM_DESTROY:
        if (handle == hwnd) handle = nullptr;
        return 0;
    default: break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void RegisterScanClasses() {
    TaskrunState& g = Tr();
    if (g.scanClasses) return;
    WNDCLASS wc{};
    wc.lpfnWndProc = ZRA61ScanWndProc;
    wc.hInstance = g.instance;
    wc.lpszClassName = "ZRAS";
    RegisterClass(&wc);
    WNDCLASS ic{};
    ic.lpfnWndProc = ZRA61ScanIconWndProc;
    ic.hInstance = g.instance;
    ic.hIcon = LoadIcon(g.instance, "ZRAS1");
    ic.lpszClassName = "ZRASIcon";
    RegisterClass(&ic);
    g.scanClasses = true;
}

void CreateServiceWindows() {
    TaskrunState& g = Tr();
    g.started = true;
    if (g.windowsCreated) return;
    g.windowsCreated = true;
    if (TeskZRMmMode() == 0) CreateScanWindow();
    CreatePrintWindow();
}

void SetScanIconImage(bool disabled) {
    TaskrunState& g = Tr();
    if (!g.scanIcon) return;
    SetClassLongPtr(g.scanIcon, GCLP_HICONSM,
                    reinterpret_cast<LONG_PTR>(LoadIcon(g.instance, disabled ? "ZRAS2" : "ZRAS1")));
}

void CreateScanIcon() {
    TaskrunState& g = Tr();
    g.scanIcon = CreateWindowEx(0, "ZRASIcon", "", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, nullptr, nullptr, g.instance,
                                nullptr);
    if (!g.scanIcon) {
        MessageBox(nullptr, TrText(1269).c_str(), TrText(1263).c_str(), MB_OK | MB_ICONERROR);
        return;
    }
    SetScanIconImage(ReadScanSettings().scanDisabled != 0);
    SetWindowText(g.scanIcon, TrText(303, 39).c_str());
    ShowWindow(g.scanIcon, SW_SHOWMINNOACTIVE);
    g.closing = false;
}

void CALLBACK Taskrun002TimerFunc(HWND, UINT, UINT_PTR, DWORD) {
    TaskrunState& g = Tr();
    if (!g.started) {
        CreateServiceWindows();
        return;
    }
    if (TeskZRMmMode() == 0) {
        if (ScanTableCheck()) {
            if (g.scanIcon)
                PostMessage(g.scanWindow, TR_SCAN_TICK, 0, 0);
            else
                CreateScanIcon();
        } else {
            g.closing = true;
            if (g.scanIcon) PostMessage(g.scanIcon, WM_CLOSE, 0, 0);
        }
    }
    if (g.printWindow) PostMessage(g.printWindow, TR_PRINT_TICK, 0, 0);
}

void TaskrunClosingSteps() {
    TaskrunState& g = Tr();
    g.closing = true;
    for (HWND w : {g.scanIcon, g.scanWindow, g.printIcon, g.printWindow, g.exportWindow}) SendClose(w);
    UnregisterApplication(kTaskrunRunTask);
    DbCloseAllC();
    if (g.connectRequest && g.dispatcher) {
        SendMsgLong(g.dispatcher, WM_SVC_REQUEST, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(g.mainWindow)),
                    SvcHalves(g.connectRequest, kCodeRelease));
        ZRGlobalDeleteStructC(g.connectRequest);
        g.connectRequest = 0;
    }
}

LRESULT CALLBACK TaskrunWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TaskrunState& g = Tr();
    switch (msg) {
    case WM_SVC_FIND:
        if (HIWORD(lParam) != SVC_LINEDRIVER) return 0;
        if (InSendMessage()) {
            PostMessage(hwnd, msg, wParam, lParam);
            return 0;
        }
        Activate();
        return 0;
    case WM_SVC_ANSWER:
        // The dispatcher answers the search made at start-up: it was running
        // before this program and its start broadcast has been missed, so
        // its answer activates as that broadcast would have.
        if (HIWORD(lParam) == SVC_FIELDBUS && LOWORD(lParam) == FB_ACCEPTED && wParam)
            PostMessage(hwnd, WM_SVC_FIND, wParam, MAKELONG(0, SVC_LINEDRIVER));
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == 0) break;
        if (!g.started) {
            RegisterScanClasses();
            RegisterPrintClasses();
            CreateServiceWindows();
        }
        if (g.dialogOpen) return 0;
        g.dialogOpen = true;
        g.settingsDialog = CreateDialogParam(g.instance, MAKEINTRESOURCE(IDD_SETUP_SCAN), hwnd,
                                             Taskrun302SetupScanProc, 0);
        if (!g.settingsDialog) g.dialogOpen = false;
        return 0;
    case WM_CLOSE:
        TaskrunClosingSteps();
        SetTimer(hwnd, kCloseTimer, 1000, nullptr);
        return 0;
    case WM_TIMER:
        if (wParam == kCloseTimer && (!g.exportWindow || g.exportCloseMark)) {
            KillTimer(hwnd, kCloseTimer);
            DestroyWindow(hwnd);
        }
        return 0;
    case WM_DESTROY:
        KillTimer(hwnd, kServiceTimer);
        if (g.mainWindow == hwnd) g.mainWindow = nullptr;
        PostQuitMessage(0);
        return 0;
    case WM_PAINT: ValidateRect(hwnd, nullptr); return 0;
    default: break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK ZRA61ScanIconWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TaskrunState& g = Tr();
    switch (msg) {
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            if (g.closeBoxOpen) return 0;
            g.closeBoxOpen = true;
            char text[300];
            std::snprintf(text, sizeof text, TrText(308).c_str(), TrText(303, 39).c_str());
            MessageBox(hwnd, text, TrText(577).c_str(), MB_OK);
            g.closeBoxOpen = false;
            return 0;
        }
        break;
    case WM_PAINT: ValidateRect(hwnd, nullptr); return 0;
    case WM_QUERYOPEN: return 0;
    case WM_DESTROY:
        if (g.scanIcon == hwnd) g.scanIcon = nullptr;
        return 0;
    default: break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
