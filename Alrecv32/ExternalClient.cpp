// The external alarm client: one outside alarm-handling program that gets a
// copy of every alarm and system alarm. It connects with an initiate naming
// "EXT_ALARM_SERVER" and gets the copies through the structure store; it is
// taken only when its window is registered as a running program.
#include <cstdio>
#include <cstring>
#include <string>

#include <zrplatform/process.h>

#include "Alrecv32.h"
#include "EVENTLOG.h"
#include "GlobalStruct.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "ZRTAPPL.h"

namespace {

constexpr UINT kDdeTerminate = 0x03E1;
constexpr UINT kDdeAck = 0x03E4;

struct ExternalState {
    HWND server = nullptr;
    HWND client = nullptr;
    int mode = 1;
    bool launchFailed = false;
    bool deliveryError = false;
    bool waiting = false;
    bool overdue = false;
    bool registered = false;
};
ExternalState& Ex() {
    static ExternalState s;
    return s;
}

// Names are the desktop's registered names: one number per name, whatever its case.
UINT Atom(const char* name) { return RegisterWindowMessage(name); }

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// A window of a program that registered itself in the running-program table.
bool Registered(HWND client) {
    ZRTAPPL row{};
    HWND top = client;
    while (HWND p = GetParent(top)) top = p;
    for (short rc = DbRelGetC("ZRTAPPL", 0, &row, sizeof row, DbOpGetFirst, 0); rc == 0;
         rc = DbRelGetC("ZRTAPPL", 0, &row, sizeof row, DbOpGetNext, 0)) {
        const uint16_t w = row.hWnd;
        if (w && (w == LOWORD(reinterpret_cast<uintptr_t>(client)) || w == LOWORD(reinterpret_cast<uintptr_t>(top))))
            return true;
    }
    return false;
}

void Forget() {
    ExternalState& s = Ex();
    s.client = nullptr;
    s.waiting = s.overdue = false;
}

LRESULT CALLBACK ServerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ExternalState& s = Ex();
    switch (msg) {
    case kDdeAck:
    case WM_SVC_ANSWER:
        if (reinterpret_cast<HWND>(wParam) != s.client) return 0;
        if (LOWORD(lParam) != FB_ACCEPTED) ExternalClientEvent(16);
        s.waiting = s.overdue = false;
        return 0;
    case kDdeTerminate:
    case WM_SVC_END:
        if (s.client && reinterpret_cast<HWND>(wParam) == s.client) {
            PostMessage(s.client, WM_SVC_END, reinterpret_cast<WPARAM>(hwnd), 0);
            Forget();
            ExternalClientEvent(4096);
        }
        return 0;
    case WM_DESTROY:
        if (s.client) {
            PostMessage(s.client, WM_CLOSE, 0, 0);
            Forget();
            ExternalClientEvent(4096);
        }
        if (s.server == hwnd) s.server = nullptr;
        return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

int ChooseExternalMode(HWND client, LPARAM lParam) {
    ExternalState& s = Ex();
    if (!LOWORD(lParam) || LOWORD(lParam) != Atom("EXT_ALARM_SERVER")) return s.mode;
    int mode = static_cast<int>(GetPrivateProfileInt("ExtAlarmClient", "DDECommMode", 1, TeskIniFile()));
    if (mode < 0 || mode > 2) mode = 0;
    if (mode == 0) {
        char cls[64] = {}, parentCls[64] = {}, title[64] = {};
        GetClassName(client, cls, sizeof cls);
        HWND parent = GetParent(client);
        if (parent) {
            GetClassName(parent, parentCls, sizeof parentCls);
            GetWindowText(parent, title, sizeof title);
        }
        mode = StartsWith(cls, "ThunderVBDDE") && StartsWith(parentCls, "ThunderForm") && StartsWith(title, "Morvane ")
                   ? 2
                   : 1;
    }
    return s.mode = mode;
}

}  // namespace

bool StartExternalClient(HINSTANCE instance) {
    ExternalState& s = Ex();
    s = ExternalState{};
    WNDCLASS wc{};
    wc.lpfnWndProc = ServerProc;
    wc.hInstance = instance;
    wc.lpszClassName = "ExtAlarmRouting";
    s.registered = RegisterClass(&wc) != 0 || GetClassInfo(instance, "ExtAlarmRouting", &wc);
    if (!s.registered) return false;
    const char* ini = TeskIniFile();
    char program[260] = {};
    GetPrivateProfileString("ExtAlarmClient", "ProgName", "", program, sizeof program, ini);
    if (GetPrivateProfileInt("ExtAlarmClient", "Launch", 0, ini) && program[0])
        s.launchFailed = WinExec(program, SW_SHOWMINNOACTIVE) < 32;
    return true;
}

bool ConnectExternalClient(HWND client, LPARAM lParam) {
    ExternalState& s = Ex();
    if (s.launchFailed) {
        ExternalClientEvent(2);
        s.launchFailed = false;
    }
    if (!s.server || !IsWindow(s.server))
        s.server = CreateWindowEx(0, "ExtAlarmRouting", AlrecvText(726).c_str(), WS_CHILD, 0, 0, 0, 0,
                                  Ar().mainWindow, nullptr, Ar().instance, nullptr);
    if (!s.server) return false;
    if (!LOWORD(lParam) || LOWORD(lParam) != Atom("EXT_ALARM_SERVER")) return false;
    if (!client || (s.client && IsWindow(s.client))) return true;
    // Only a program of this session that registered itself is taken.
    if (!IsWindow(client) || !Registered(client)) return false;
    ChooseExternalMode(client, lParam);
    s.client = client;
    SendMessage(client, kDdeAck, reinterpret_cast<WPARAM>(s.server), lParam);
    return true;
}

void SendToExternalClient(const alrecv::ExternalAlarmRecord& r) {
    ExternalState& s = Ex();
    if (!s.client) return;
    bool posted = false;
    // Data messages with shared memory blocks do not cross processes here:
    // a client in that mode gets nothing, and that is reported.
    if (s.mode == 2 && IsWindow(s.client)) {
        alrecv::ExternalAlarmRecord copy = r;
        ++copy.APrio;
        if (const uint16_t h = ZRGlobalAddStructC(&copy, sizeof copy)) {
            posted = PostMessage(s.client, WM_SVC_DATA, reinterpret_cast<WPARAM>(s.server),
                                 MAKELONG(h, Atom("ZRM_ALARM")));
            if (!posted) ZRGlobalDeleteStructC(h);
        }
    }
    if (posted) {
        s.waiting = true;
        s.deliveryError = false;
        return;
    }
    if (!s.deliveryError) ExternalClientEvent(16);
    s.deliveryError = true;
}

void CheckExternalAck() {
    ExternalState& s = Ex();
    if (s.overdue && s.waiting) {
        s.waiting = false;
        ExternalClientEvent(1);
    } else if (s.waiting) {
        s.overdue = true;
    }
}

void ExternalClientEvent(int code) {
    int text = 0;
    switch (code) {
    case 1: text = 701; break;
    case 2: text = 700; break;
    case 16: text = 702; break;
    case 256: text = 711; break;
    case 4096: text = 712; break;
    default: return;
    }
    const std::string& t = AlrecvText(text);
    if (code < 256) {
        StoreReport("13", t.substr(0, 132), 0);  // not copied to the client again
        return;
    }
    EVENTLOG ev{};
    ev.byEventType = 8;
    AddSecondsText(ev.dtTidStemp, 0);
    std::snprintf(ev.szEventTxt, sizeof ev.szEventTxt, "%.300s", t.c_str());
    if (short rc = DbInsertC("EVENTLOG", 0, &ev, sizeof ev); rc != 0) ReportTableError("EVENTLOG", rc, "alrecv041s");
}

HWND ExternalClientWindow() { return Ex().client; }
