// The frame, system events and tray icon of the modem drivers.
#include "DriverProgram.h"

#include "SerialLine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "CommonHelpers.h"
#include "FieldbusRequest.h"
#include "GlobalStruct.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "zrplatform/shell.h"

namespace comdrv {

namespace {

// Runs a modem driver as a windowed program from start to exit and supplies the pieces its dialog
// builds on. RunDriverProgram keeps a pointer to the caller's description, FrameProc reads it when
// the posted runDialog message arrives, and the end of the dialog closes the frame and with it the
// message loop. Inside the dialog, HandleDialogCommon picks up the receiver and trace windows from
// their answers and turns the one-second tick into posted messages for timers that ran out. System
// events travel to the receiver as records behind a handle.
const DriverProgram* g_program = nullptr;

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) {
        // local times follow the system's settings
        unsetenv("TZ");
        tzset();
        return 0;
    }
    if (g_program && msg == g_program->runDialog) {
        DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(g_program->dialogId), hwnd, g_program->dialogProc, 0);
        // DialogBoxParam returns only once the dialog has ended. This message then takes the frame
        // down: DefWindowProc destroys the window, WM_DESTROY posts the quit message and the loop
        // in RunDriverProgram ends.
        PostMessage(hwnd, WM_CLOSE, 0, 0);
        return 0;
    }
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int RunDriverProgram(const DriverProgram& p) {
    // Only the address is kept, so p must stay alive until this function returns.
    g_program = &p;
    if (const int rc = ZRServerInitC(); rc != 0) {
        const std::string text = p.serverFailureText ? p.serverFailureText(rc) : std::string();
        if (!text.empty()) MessageBox(nullptr, text.c_str(), p.className, MB_OK | MB_ICONERROR);
        return 0;
    }
    WNDCLASS wc{};
    wc.style = CS_PARENTDC | CS_NOCLOSE;
    wc.lpfnWndProc = FrameProc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    wc.lpszClassName = p.className;
    HWND frame = RegisterClass(&wc) ? CreateWindowEx(0, p.className, "", WS_OVERLAPPEDWINDOW | WS_MINIMIZE,
                                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                                     nullptr, nullptr, nullptr, nullptr)
                                    : nullptr;
    // From here on ZRServerInitC has succeeded, so each way out has to pass ZRServerUnInitC.
    if (!frame) {
        ZRServerUnInitC();
        return 0;
    }
    char version[64] = {};
    GetVersionInfoString(p.exeName, 3, 1, version, sizeof version);
    const std::string title = p.title() + " " + version;
    SetWindowText(frame, title.c_str());
    RegisterApplication(p.taskName, frame, 1, title.c_str());
    if (p.portConfigured()) {
        // Posted so that the dialog starts from within the message loop. Without a configured port
        // the loop is skipped and the frame destroyed, but the clean-up below still runs.
        PostMessage(frame, p.runDialog, 0, 0);
        MSG m;
        while (GetMessage(&m, nullptr, 0, 0) > 0) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    } else {
        DestroyWindow(frame);
    }
    UnregisterApplication(p.taskName);
    ZRServerUnInitC();
    return 0;
}

std::string LoadLineSettings() {
    const char* path = GetINIFullPath("MLNK.INI");
    std::string mlnk = path ? path : "MLNK.INI";
    zrplat::LoadComPortMap(mlnk.c_str(), "ComDevices");
    return mlnk;
}

// The buffer limits a value to 255 characters whatever max says. With max 4, "12345" comes back as
// "1234".
std::string LineSettingText(const std::string& mlnk, const char* section, const char* key, const char* def,
                            size_t max) {
    char buf[256] = {};
    GetPrivateProfileString(section, key, def, buf, sizeof buf, mlnk.c_str());
    std::string s = buf;
    if (s.size() > max) s.resize(max);
    return s;
}

// A missing key reads as 0, the same as a stored 0.
int LineSettingNumber(const std::string& mlnk, const char* section, const char* key) {
    return GetPrivateProfileInt(section, key, 0, mlnk.c_str());
}

// *result is TRUE even when this returns false, so use it only after true. WM_TIMER and
// WM_SVC_ANSWER count as handled even with another timer id or answer code; a dialog with its own
// must look at them before calling this.
bool HandleDialogCommon(const DialogCommon& c, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
    *result = TRUE;
    if (msg == WM_SVC_ANSWER) {
        if (HIWORD(lParam) == SVC_ALARMRECV) {
            *c.receiver = reinterpret_cast<HWND>(wParam);
            PostMessage(hwnd, c.startMessage, 0, 0);
        } else if (HIWORD(lParam) == SVC_COMMTRACE) {
            *c.trace = reinterpret_cast<HWND>(wParam);
            if (c.line()) c.line()->SetTraceWindow(hwnd, *c.trace);
        }
    } else if (msg == WM_INITDIALOG) {
        *c.dialog = hwnd;
        ShowWindow(hwnd, SW_MINIMIZE);
        // Hiding waits for a posted message because DialogBoxParam shows the dialog itself after
        // WM_INITDIALOG.
        PostMessage(hwnd, c.hideMessage, 0, 0);
    } else if (msg == c.hideMessage) {
        ShowWindow(hwnd, SW_HIDE);
        UpdateWindow(hwnd);
    } else if (msg == WM_TIMER) {
        const UINT timerMessage = c.timerMessage;
        if (wParam == kTickTimerId && c.line())
            c.line()->TimerTick([hwnd, timerMessage](int id) {
                PostMessage(hwnd, timerMessage, static_cast<WPARAM>(id), 0);
            });
    } else if (msg == WM_CLOSE) {
        EndDialog(hwnd, 0);
    } else if (msg == WM_DESTROY) {
        // The tick stops before the line it counts for is released.
        KillTimer(hwnd, kTickTimerId);
        c.release();
        *result = FALSE;
    } else if (msg == WM_QUERYDRAGICON) {
        *result = reinterpret_cast<INT_PTR>(LoadIcon(GetModuleHandle(nullptr), MAKEINTRESOURCE(c.iconId)));
    } else {
        return false;
    }
    return true;
}

std::unique_ptr<SerialLine> NewDriverLine(Flavour flavour, HWND dialog, HWND trace) {
    auto line = std::make_unique<SerialLine>(flavour);
    // The trace window has to be set first: TraceRecord sends nothing without one.
    line->SetTraceWindow(dialog, trace);
    line->TraceRecord(CD_COMMSPY_STATE);
    line->phase = 0;
    return line;
}

void LineNotOpened(HWND receiver, HWND dialog, const std::string& text, int port) {
    const std::string what = std::to_string(port);
    SendSystemEvent(receiver, dialog, text, &what);
    EndDialog(dialog, 1);
}

void StartDriverLine(SerialLine& line, HWND dialog, int timerId, int seconds) {
    // This tick drives TimerTick; without it no dialogue timer of the line would ever run out.
    SetTimer(dialog, kTickTimerId, 1000, nullptr);
    line.StartTimer(timerId, seconds, 0);
    line.TraceRecord(CD_COMMSPY_NEWCHANNEL);
}

void SendSystemEvent(HWND receiver, HWND from, std::string text, const std::string* argument) {
    if (!receiver) return;
    // With the argument "3", "Port # busy" becomes "Port 3 busy" and "busy" becomes "3busy". A
    // null argument leaves a '#' in place.
    if (argument) {
        size_t hash = text.find('#');
        if (hash != std::string::npos)
            text.replace(hash, 1, *argument);
        else
            text = *argument + text;
    }
    SystemEventRecord r{};
    std::memcpy(r.number, "5", 2);
    GetNowText(reinterpret_cast<char*>(&r.time));
    // The record starts zeroed and its last byte is left alone, so a text that is too long is cut
    // but still ends in zero.
    std::strncpy(r.text, text.c_str(), sizeof r.text - 1);
    GlobalStructHandle h = ZRGlobalAddStructC(&r, sizeof r);
    // Once posted, the handle is left to the receiver; if the post fails, nobody else will free
    // it, so it is deleted here.
    if (h && !PostMsgLong(receiver, WM_SVC_DATA, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(from)),
                          SvcHalves(h, SYSEVENT_CODE_RECORD)))
        ZRGlobalDeleteStructC(h);
}

bool AddTrayIcon(HWND owner, int iconId, UINT callback, const std::string& tip) {
    NOTIFYICONDATA nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = owner;
    nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    nid.uCallbackMessage = callback;
    nid.hIcon = LoadIcon(GetModuleHandle(nullptr), MAKEINTRESOURCE(iconId));
    std::snprintf(nid.szTip, sizeof nid.szTip, "%s", tip.c_str());
    return Shell_NotifyIcon(NIM_ADD, &nid) != 0;
}

void RemoveTrayIcon(HWND owner) {
    NOTIFYICONDATA nid{};
    nid.cbSize = sizeof nid;
    // Window and id 0 together name the icon, so this must be the owner given to AddTrayIcon.
    nid.hWnd = owner;
    Shell_NotifyIcon(NIM_DELETE, &nid);
}

}  // namespace comdrv
