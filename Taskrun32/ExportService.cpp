// The automatic log export service: a hidden window that a requester finds
// (2260), hands one export request (2261) and is told of its progress; the
// export runs synchronously in the core library's engine.
#include <cstdio>
#include <cstring>

#include "CommonHelpers.h"
#include "LogExporter.h"
#include "ServiceMessage.h"
#include "Taskrun32.h"
#include "ZR32.h"
#include "ZRTexts.h"

namespace {

// Window handles carry only 32 significant bits on 64-bit Windows too, so the handle fits the
// message word.
unsigned Me() { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(Tr().exportWindow)); }

// Only live windows of the session are served; the desktop server admits
// only the session user's processes, so such a window is one of ours.
bool FromSessionWindow(WPARAM wParam) {
    const HWND w = reinterpret_cast<HWND>(wParam);
    DWORD pid = 0;
    return w && IsWindow(w) && GetWindowThreadProcessId(w, &pid) != 0 && pid != 0;
}

// Swaps the small icon between two pictures as a sign of activity. The icon belongs to the window
// class, not to the single window.
void TurnIcon() {
    TaskrunState& g = Tr();
    g.exportIconPhase = !g.exportIconPhase;
    SetClassLongPtr(g.exportWindow, GCLP_HICONSM,
                    reinterpret_cast<LONG_PTR>(LoadIcon(g.instance, g.exportIconPhase ? "TASKRUN2" : "TASKRUN1")));
}

// Posts one progress report to the requester: 1 started, 0 done, -1 failed, 3 the reason for a
// refusal that a -1 follows. Without a requester it does nothing.
void Notify(const AutoLogExportRequest& request, int16_t status, int textId) {
    TaskrunState& g = Tr();
    if (!g.exportRequester) return;
    AutoLogExportRequest n{};
    std::snprintf(n.szAutoLogName, sizeof n.szAutoLogName, "%.30s", request.szAutoLogName);
    char text[81] = {};
    LoadTextString(g.mainWindow, g.instance, textId, text, sizeof text);
    std::snprintf(n.text, sizeof n.text, "%s", text);
    n.result = status;
    const GlobalStructHandle h = ZRGlobalAddStructC(&n, sizeof n);
    // The message is posted, so the receiver reads the structure after this function has returned;
    // it is therefore not deleted here.
    if (h) PostMsgLong(g.exportRequester, WM_SVC_NOTIFY, Me(), SvcHalves(h, kCodeExport));
}

// Takes the first character of the user's regional setting, or of def if the setting is missing.
char Separator(const char* key, const char* def) {
    char v[8] = {};
    GetProfileString("intl", key, def, v, sizeof v);
    return v[0];
}

void Run(const AutoLogExportRequest& request) {
    TaskrunState& g = Tr();
    g.exportBusy = true;
    TurnIcon();
    // With the same character for both, values could not be told apart: with two commas "1,5,2"
    // may be two numbers or three. The export is refused before the engine is called.
    if (Separator("sList", ",") == Separator("sDecimal", ".")) {
        Notify(request, 3, 1261);
        Notify(request, -1, 1252);
    } else {
        Notify(request, 1, 1250);
        // The engine works on a copy, whose result field carries the outcome back; the request
        // keeps the name for the closing report.
        AutoLogExportRequest work{};
        std::snprintf(work.szAutoLogName, sizeof work.szAutoLogName, "%.30s", request.szAutoLogName);
        std::snprintf(work.text, sizeof work.text, "%.255s", request.text);
        work.result = request.result;
        TurnIcon();
        ZRMExportAutoLOG(&work, g.mainWindow, g.instance, g.exportWindow, g.instance, g.exportRequester);
        if (work.result < 0)
            Notify(request, -1, 1252);
        else
            Notify(request, 0, 1251);
    }
    g.exportBusy = false;
}

}  // namespace

void RegisterExportClass() {
    TaskrunState& g = Tr();
    if (g.exportClass) return;
    WNDCLASS wc{};
    wc.style = CS_NOCLOSE | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = TaskrunAutoLogExportWndProc;
    wc.hInstance = g.instance;
    wc.hIcon = LoadIcon(g.instance, "TASKRUN1");
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "ALES";
    RegisterClass(&wc);
    g.exportClass = true;
}

HWND CreateExportWindow() {
    TaskrunState& g = Tr();
    // Makes repeated calls harmless: a live window is returned as it is, with its close mark
    // unchanged.
    if (g.exportWindow && IsWindow(g.exportWindow)) return g.exportWindow;  // one service per program
    char title[81] = {};
    ZRGetStringTxtTaskName(kTaskrunTask, 1270, title, sizeof title);
    g.exportWindow = CreateHiddenWindow("ALES", title, WS_OVERLAPPEDWINDOW, 1268);
    g.exportCloseMark = false;
    return g.exportWindow;
}

LRESULT CALLBACK TaskrunAutoLogExportWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TaskrunState& g = Tr();
    switch (msg) {
    case WM_SVC_FIND:
        if (HIWORD(lParam) != SVC_AUTOLOG_EXPORT_INIT || !FromSessionWindow(wParam)) return 0;
        ShowWindow(hwnd, SW_SHOWMINNOACTIVE);
        SendMsgLong(reinterpret_cast<HWND>(wParam), WM_SVC_ANSWER, Me(),
                    SvcHalves(g.exportBusy ? 0 : FB_ACCEPTED, SVC_AUTOLOG_EXPORT_INIT));
        // While an export runs, its requester stays registered, so a second program that asks
        // cannot divert the reports.
        if (!g.exportBusy) g.exportRequester = reinterpret_cast<HWND>(wParam);
        return 0;
    case WM_SVC_REQUEST: {
        if (HIWORD(lParam) != kCodeExport) return 0;
        AutoLogExportRequest request{};
        const GlobalStructHandle h = LOWORD(lParam);
        const bool read = ZRGlobalGetStructC(h, &request, sizeof request) == 0;
        // Deleted before the sender is checked, so that a refused request does not leave its
        // structure behind.
        ZRGlobalDeleteStructC(h);
        if (!FromSessionWindow(wParam)) return 0;
        const bool idle = !g.exportBusy;
        // The answer must go out before Run, which returns only when the export is finished.
        PostMsgLong(reinterpret_cast<HWND>(wParam), WM_SVC_ANSWER, Me(),
                    SvcHalves(idle && read ? FB_ACCEPTED : 0, kCodeExport));
        if (!idle || !read) return 0;
        // The requester that found the service keeps receiving the reports as long as its window
        // lives; otherwise the sender takes its place.
        if (!g.exportRequester || !IsWindow(g.exportRequester)) g.exportRequester = reinterpret_cast<HWND>(wParam);
        Run(request);
        return 0;
    }
    case WM_SVC_END:
        if (HIWORD(lParam) != SVC_AUTOLOG_EXPORT_INIT) return 0;
        ShowWindow(hwnd, SW_HIDE);
        if (FromSessionWindow(wParam)) PostMessage(reinterpret_cast<HWND>(wParam), WM_SVC_END, reinterpret_cast<WPARAM>(hwnd), lParam);
        return 0;
    case WM_CLOSE:
        // The first WM_CLOSE only sets the mark; the window goes at the second. CreateExportWindow
        // clears the mark for a new window.
        if (!g.exportCloseMark) {
            g.exportCloseMark = true;
            return 0;
        }
        // Cleared before the destruction, so the state no longer names a window that is going
        // away.
        g.exportWindow = nullptr;
        DestroyWindow(hwnd);
        return 0;
    default: break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
