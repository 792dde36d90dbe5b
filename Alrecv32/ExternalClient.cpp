// The external alarm client: one outside alarm-handling program that gets a
// copy of every alarm and system alarm. It connects with an initiate naming
// "EXT_ALARM_SERVER" and gets the copies as DDE data messages (a shared
// memory block each) or through the structure store; it is taken only when
// its window is registered as a running program.
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include <zrplatform/dde.h>
#include <zrplatform/process.h>

#include "Alrecv32.h"
#include "EVENTLOG.h"
#include "GlobalStruct.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "ZRTAPPL.h"

namespace {

// The DDE data block: the data header (flags, clipboard format), the record, a spare byte.
constexpr size_t kDataHeader = 4;
constexpr size_t kDataBlock = kDataHeader + sizeof(alrecv::ExternalAlarmRecord) + 1;
constexpr uint16_t kFlagRelease = 0x2000, kFlagAckReq = 0x8000;

struct ExternalState {
    HWND server = nullptr;
    HWND client = nullptr;
    int mode = 1;
    bool launchFailed = false;
    bool deliveryError = false;
    bool waiting = false;
    bool overdue = false;
    bool registered = false;
    std::deque<HGLOBAL> posted;  // data blocks posted and not yet answered, oldest first
};
ExternalState& Ex() {
    static ExternalState s;
    return s;
}

// The session's atom of a name (any case); 0 when nobody registered it.
ATOM Atom(const char* name) { return GlobalFindAtom(name); }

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
    // What the client never answered is no longer its to free (freeing a
    // block it did free already does nothing).
    for (HGLOBAL mem : s.posted) GlobalFree(mem);
    s.posted.clear();
}

// The client's answer to a posted alarm: its status and the item atom.
void Answer(HWND from, uint16_t status, ATOM item, bool dde) {
    ExternalState& s = Ex();
    if (from != s.client) return;
    if (dde && !s.posted.empty()) {
        // A refused data block stays ours to free; an accepted one the client released.
        if (status != FB_ACCEPTED) GlobalFree(s.posted.front());
        s.posted.pop_front();
    }
    if (status != FB_ACCEPTED) ExternalClientEvent(16);
    if (item) GlobalDeleteAtom(item);
    s.waiting = s.overdue = false;
}

LRESULT CALLBACK ServerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ExternalState& s = Ex();
    switch (msg) {
    case WM_DDE_ACK: {
        UINT_PTR status = 0, item = 0;
        UnpackDDElParam(WM_DDE_ACK, lParam, &status, &item);
        FreeDDElParam(WM_DDE_ACK, lParam);
        Answer(reinterpret_cast<HWND>(wParam), LOWORD(status), static_cast<ATOM>(item), true);
        return 0;
    }
    case WM_SVC_ANSWER:
        Answer(reinterpret_cast<HWND>(wParam), LOWORD(lParam), HIWORD(lParam), false);
        return 0;
    case WM_DDE_TERMINATE:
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
    SendMessage(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(s.server), lParam);
    return true;
}

namespace {

// Mode 1: the record in a shared block of its own, posted as DDE data that
// the client releases.
bool PostData(const alrecv::ExternalAlarmRecord& r) {
    ExternalState& s = Ex();
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, kDataBlock);
    auto* p = mem ? static_cast<unsigned char*>(GlobalLock(mem)) : nullptr;
    if (!p) {
        if (mem) GlobalFree(mem);
        return false;
    }
    const uint16_t flags = kFlagAckReq | kFlagRelease;  // fResponse clear
    const int16_t format = 0;
    std::memcpy(p, &flags, 2);
    std::memcpy(p + 2, &format, 2);
    alrecv::ExternalAlarmRecord copy = r;
    ++copy.APrio;
    std::memcpy(p + kDataHeader, &copy, sizeof copy);
    GlobalUnlock(mem);
    const ATOM item = GlobalAddAtom("ZRM_ALARM");
    const LPARAM lp = PackDDElParam(WM_DDE_DATA, reinterpret_cast<UINT_PTR>(mem), item);
    if (!item || !PostMessage(s.client, WM_DDE_DATA, reinterpret_cast<WPARAM>(s.server), lp)) {
        FreeDDElParam(WM_DDE_DATA, lp);
        GlobalFree(mem);
        if (item) GlobalDeleteAtom(item);
        return false;
    }
    s.posted.push_back(mem);
    return true;
}

// Mode 2: the record in the structure store.
bool PostStored(const alrecv::ExternalAlarmRecord& r) {
    ExternalState& s = Ex();
    alrecv::ExternalAlarmRecord copy = r;
    ++copy.APrio;
    const uint16_t h = ZRGlobalAddStructC(&copy, sizeof copy);
    if (!h) return false;
    const ATOM item = GlobalAddAtom("ZRM_ALARM");
    if (!PostMessage(s.client, WM_SVC_DATA, reinterpret_cast<WPARAM>(s.server), MAKELONG(h, item))) {
        ZRGlobalDeleteStructC(h);
        if (item) GlobalDeleteAtom(item);
        return false;
    }
    return true;
}

}  // namespace

void SendToExternalClient(const alrecv::ExternalAlarmRecord& r) {
    ExternalState& s = Ex();
    if (!s.client) return;
    bool posted = false;
    if (IsWindow(s.client)) posted = s.mode == 1 ? PostData(r) : PostStored(r);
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
