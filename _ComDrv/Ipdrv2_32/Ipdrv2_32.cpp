// IPDRV2_32: the line driver between the field-bus dispatcher and the
// gateways. Start-up, configuration, the main window and the shut-down.
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "FunctionClass.h"
#include "Ipdrv2_32.h"
#include "ServiceMessage.h"
#include "ZRWindowServices.h"
#include "ZR32.h"
#include "CommonHelpers.h"
#include "ServerModes.h"
#include "FieldbusRequest.h"
#include "SCLink.h"
#include "zrplatform/serial.h"

namespace ipdrv2 {

// The one state shared by the window procedures, created at the first call.
Driver& D() {
    static Driver d;
    return d;
}

void BlacklistNumber(const std::string& number) {
    char when[32] = {};
    GetNowText(when);
    D().blacklistWindow.Add(number, when, D().main);
}

void UnblacklistNumber(const std::string& number) { D().blacklistWindow.Remove(number); }

// Gives nullptr for a number that belongs to no modem line, such as the TCP line's, so callers
// must test the result.
ModemLine* ModemOfLine(int line) {
    for (auto& m : D().modems)
        if (m->line() == line) return m.get();
    return nullptr;
}

// Keeps the low 32 bits of the handle, which is all that Windows uses of a window handle.
unsigned WindowWord(HWND w) { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(w)); }

namespace {

// Reads from the file named in d.mlnk, so ReadConfiguration must set that first. Values are cut at
// 255 characters.
std::string Ini(const char* section, const char* key, const char* def) {
    char buf[256] = {};
    GetPrivateProfileString(section, key, def, buf, sizeof buf, D().mlnk.c_str());
    return buf;
}

// The default stands in for a missing key only. A value that does not begin with a number gives 0,
// so callers that cannot use 0 check for it.
unsigned IniNumber(const char* section, const char* key, unsigned def) {
    return static_cast<unsigned>(GetPrivateProfileInt(section, key, static_cast<int>(def), D().mlnk.c_str()));
}

// The system event of WM_REPORT_EVENT for the alarm receiver.
void SendSystemEvent(int text, std::string* what) {
    Driver& d = D();
    std::string t = DriverText(text);
    if (what) {
        auto hash = t.find('#');
        if (hash != std::string::npos) t.replace(hash, 1, *what);
    }
    // Without a living alarm receiver the event is dropped; it is not kept for later.
    if (!d.alarmReceiver || !IsWindow(d.alarmReceiver)) return;
    SystemEventRecord r{};
    std::memcpy(r.number, "5", 2);
    GetNowText(reinterpret_cast<char*>(&r.time));
    // The record starts zeroed and its last byte is left alone, so a longer text is cut but still
    // terminated.
    std::strncpy(r.text, t.c_str(), sizeof r.text - 1);
    GlobalStructHandle h = ZRGlobalAddStructC(&r, sizeof r);
    // The record is deleted here only if the post failed. Once posted, it has to stay for the
    // receiver to read.
    if (h && !PostMsgLong(d.alarmReceiver, WM_SVC_DATA, WindowWord(d.main), SvcHalves(h, SYSEVENT_CODE_RECORD)))
        ZRGlobalDeleteStructC(h);
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Driver& d = D();
    switch (msg) {
        case WM_CREATE:
            // With TZ gone, tzset makes the run-time library take the time zone from the system.
            unsetenv("TZ");
            tzset();
            // Four times a second this drives the line timers and the purge of overfull queues.
            SetTimer(hwnd, kTimerTick, 250, nullptr);
            return 0;
        case WM_TIMER:
            if (wParam == kTimerTick) {
                d.timers.Tick(GetTickCount());
                d.queues.Purge(GetTickCount());
            }
            if (wParam == kTimerShutdown) {
                // Lines still in a call are hung up first, one at a time.
                for (auto& m : d.modems)
                    if (m->open() && m->HangUpForShutdown()) return 0;
                // Reached only in a tick in which no open modem line reports a hang-up under way.
                // Until then the handler returns early and tries again a second later.
                for (auto& m : d.modems) m->Shutdown();
                DestroyWindow(hwnd);
            }
            return 0;
        // Refuses to open the icon, so the window stays minimised.
        case WM_QUERYOPEN:
            return 0;
        case WM_QUERYENDSESSION:
            // The session ends: the lines are closed at once.
            if (InSendMessage()) {
                // A query sent by another thread is answered with 0 and queued again. The copy
                // arrives as a posted message, for which InSendMessage is false, and that one does
                // the closing.
                PostMessage(hwnd, WM_QUERYENDSESSION, wParam, lParam);
                return 0;
            }
            UnregisterApplication(kTaskName);
            if (d.tcp) d.tcp->Close();
            for (auto& m : d.modems) m->Shutdown();
            return 0;
        case WM_REPORT_EVENT: {
            // Takes over the string, which must come from new, and frees it at the end of the
            // case. A null lParam is allowed: the text then keeps its '#'.
            std::unique_ptr<std::string> what(reinterpret_cast<std::string*>(lParam));
            SendSystemEvent(static_cast<int>(wParam), what.get());
            return 0;
        }
        case WM_CLOSE:
            UnregisterApplication(kTaskName);
            if (d.tcp) d.tcp->Close();
            for (int l = 0; l < kLines; ++l) d.queues.EmptyLine(l);
            // the system-manager line's icon, which the core library put on this window
            if (d.line8Port) ZR32DeleteTrayIcon(hwnd, kSystemManagerIcon);
            // The window is not destroyed yet. The message loop must go on running while the modem
            // lines hang up, and the shutdown timer ends it afterwards.
            SetTimer(hwnd, kTimerShutdown, 1000, nullptr);
            return 0;
        case WM_DESTROY:
            KillTimer(hwnd, kTimerTick);
            KillTimer(hwnd, kTimerShutdown);
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The status window of line 8: hidden while the system-manager line is
// free, shown with the network's name while a unit is connected.
LRESULT CALLBACK StatusProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SC_LINE_FREE) {
        ShowWindow(hwnd, SW_HIDE);
        return 0;
    }
    if (msg == WM_SC_LINE_CONNECTED) {
        char name[256] = {};
        if (const char* tesk = GetINIFullPath("TESK.INI"))
            GetPrivateProfileString("ZRSC_LOG_FLAG", "VNetworkSC", "", name, sizeof name, tesk);
        SetWindowText(hwnd, name);
        // Shows the window without taking the focus from the program in use.
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void OpenStatusLine() {
    Driver& d = D();
    char id[256] = {};
    ZRpas11HostnameIPAddressGet(id);
    WritePrivateProfileString("WinSock-C", "HostID", id, d.mlnk.c_str());
    // Needs the trace window to have answered before the lines start; otherwise the open channel
    // is not reported.
    if (d.traceWindow) SCComTrace(d.main, d.traceWindow, MAKELONG(1, SC_EVENT_CHANNEL_OPEN));
    WNDCLASS wc{};
    wc.lpfnWndProc = StatusProc;
    wc.lpszClassName = "ZR32";
    wc.hIcon = LoadIcon(GetModuleHandle(nullptr), MAKEINTRESOURCE(111));
    RegisterClass(&wc);
    d.statusWindow = CreateWindowEx(0, "ZR32", "", WS_OVERLAPPED | WS_CAPTION | WS_DISABLED, 0, 0, 150, 40, nullptr,
                                    nullptr, nullptr, nullptr);
    if (d.statusWindow) WriteHandleToMemory(d.statusWindow);
    if (const char* tesk = GetINIFullPath("TESK.INI")) WritePrivateProfileString("Connection", "VNetwork", "", tesk);
}

// Modem line windows, and the TCP line's when its class name is the same.
LRESULT CALLBACK LineWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Driver& d = D();
    // tcpWindow is set only after its creation has returned, so the messages sent during creation
    // do not get here and go to DefWindowProc.
    if (hwnd == d.tcpWindow) return TcpLineProc(hwnd, msg, wParam, lParam);
    for (auto& m : d.modems)
        if (m->window() == hwnd) return m->Handle(msg, wParam, lParam);
    // While CreateWindowEx is still running, no modem line is known by this handle. The line that
    // main put in d.creating takes the window over.
    if (msg == WM_CREATE && d.creating) {
        d.creating->Create(hwnd);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The default is for a missing field only; an empty one is returned as it is and counts as 0 in
// atoi.
std::string Field(const std::vector<std::string>& f, size_t i, const char* def) { return i < f.size() ? f[i] : def; }

void ReadModemLines() {
    Driver& d = D();
    std::string portArray = Ini("PC", "PortArray", "1,1,1,0,1,1");
    auto pa = SplitFields(portArray, ',');
    // The fifth field is the number of modem lines; the default array gives 1. It is held between
    // 0 and 10.
    int count = std::atoi(Field(pa, 4, "0").c_str());
    if (count < 0) count = 0;
    if (count > 10) count = 10;  // no more modem lines than there are
    // A value no real entry should have, so that a missing Port0 can be told from an empty one.
    // Missing keeps the default delimiter, while empty or all digits means no modem lines.
    const std::string kAbsent = "\x01";
    std::string port0 = Ini("Ipdrv2-MDM", "Port0", kAbsent.c_str());
    char delim = static_cast<char>(0xA6);
    if (port0 != kAbsent) {
        auto nd = port0.find_first_not_of("0123456789");
        if (nd == std::string::npos) return;  // no delimiter: the modem lines have no meaning
        // The first character that is not a digit separates the fields of all ports:
        // "3;9600;10;1;1" makes it ';'.
        delim = port0[nd];
    }
    // Port number 0 makes a missing entry fall out at the range test below.
    const std::string def = std::string("0") + delim + "9600" + delim + "10" + delim + "1" + delim + "1";
    const unsigned connect = IniNumber("Advanced", "wConnectTimeout", 60);
    const unsigned block = IniNumber("Advanced", "wBlocateTimeout", 10);
    for (int k = 0; k < count; ++k) {
        std::string key = "Port" + std::to_string(k);
        auto f = SplitFields(Ini("Ipdrv2-MDM", key.c_str(), def.c_str()), delim);
        ModemConfig c;
        int port = std::atoi(Field(f, 0, "0").c_str());
        // A skipped entry leaves a gap in the numbering: if Port0 is unused, the line of Port1
        // still gets index 1 although it is first in d.modems.
        if (port <= 0 || port > 255) continue;
        c.port = static_cast<uint8_t>(port);
        c.baud = static_cast<uint32_t>(std::atol(Field(f, 1, "9600").c_str()));
        c.lifetime = static_cast<uint32_t>(std::atol(Field(f, 2, "10").c_str()));
        if (!c.lifetime) c.lifetime = 10;
        unsigned init = static_cast<unsigned>(std::atoi(Field(f, 3, "1").c_str()));
        std::string initKey = "Initiate" + std::to_string(init);
        // Number 0 takes its string from section MSS1, any other from Modem. With init 2 the key
        // is Initiate2.
        c.init = AfterFirstComma(init ? Ini("Modem", initKey.c_str(), "Default,AT&FATE0S0=1&D2V1")
                                 : Ini("MSS1", "Initiate0", "Default,AT&FATE0S0=1&D2V1"));
        std::string cmdKey = "CmdStr" + Field(f, 4, "1");
        c.dialCommand = AfterFirstComma(Ini("CommandStrings", cmdKey.c_str(), "Standard Modem,ATD"));
        c.connectTimeout = static_cast<uint16_t>(connect);
        c.displayPhoneNo = IniNumber("Advanced", "DisplayPhoneNo", 0) == 1;
        c.traceAt = IniNumber("Advanced", "DisplayComWindow", 0) == 1;
        c.blockSeconds = block;
        d.modems.push_back(std::make_unique<ModemLine>(d.queues, d.router, k, c));
    }
}

// A window of the program; one that cannot be created is told in a box (the
// start goes on without it).
HWND Make(const char* cls, WNDPROC proc, const char* title, HWND owner, int failureText) {
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = cls;
    RegisterClass(&wc);
    // WM_CREATE is handled before this call returns, so the procedure cannot rely on the variable
    // that will receive the handle.
    HWND w = CreateWindowEx(0, cls, title, WS_OVERLAPPEDWINDOW | WS_MINIMIZE, 0, 0, 10, 10, owner, nullptr, nullptr,
                            nullptr);
    if (!w) MessageBox(nullptr, DriverText(failureText).c_str(), DriverText(204).c_str(), MB_OK | MB_ICONHAND);
    return w;
}

}  // namespace

bool ReadConfiguration() {
    Driver& d = D();
    const char* path = GetINIFullPath("MLNK.INI");
    // Comes first because Ini and IniNumber read from this path.
    d.mlnk = path ? path : "MLNK.INI";
    d.pcAddress = ParsePcAddress(Ini("PC", "PCSysAdr", "255:124"));
    d.router.SetPcAddress(d.pcAddress);
    // Created even if no TCP line is configured. LoadRouter, StartLines and main use d.tcp without
    // a null test and ask configured() instead.
    d.tcp = std::make_unique<TcpLine>(d.queues, d.router);
    TcpConfig tc;
    tc.port = static_cast<uint8_t>(IniNumber("WinSock-B", "Port", 0));
    tc.listenPort = static_cast<uint16_t>(std::atoi(Ini("WinSock-B", "IPPServer", "1041").c_str()));
    tc.defaultPeerPort = static_cast<uint16_t>(std::atoi(Ini("WinSock-B", "1042", "1041").c_str()));
    tc.lifetime = IniNumber("WinSock-B", "Lifetime", 10);
    if (!tc.lifetime) tc.lifetime = 10;
    const unsigned connect = IniNumber("Advanced", "wConnectTimeout", 60);
    // The special key wins over the general one: with only wConnectTimeout=30 the result is 30,
    // with neither key 60, and a 0 also becomes 60.
    tc.connectTimeout = IniNumber("Advanced", "wConnectTimeoutLIC4", connect);
    if (!tc.connectTimeout) tc.connectTimeout = 60;
    tc.defaultHost = Ini("WinSock-B", "IPaddr", "");
    for (std::string a : SplitFields(Ini("WinSock-B", "AllowedCallers", ""), ',')) {
        // Trims blanks on both sides. For an item of blanks only, the first erase removes
        // everything and the item is then left out.
        a.erase(0, a.find_first_not_of(' '));
        a.erase(a.find_last_not_of(' ') + 1);
        if (!a.empty()) tc.allowedCallers.push_back(a);
    }
    tc.blockSeconds = IniNumber("Advanced", "wBlocateTimeout", 10);
    d.tcp->Configure(tc);
    zrplat::LoadComPortMap(d.mlnk.c_str(), "ComDevices");
    ReadModemLines();
    d.line8Port = static_cast<uint8_t>(IniNumber("WinSock-C", "Port", 0));
    // One usable line of any kind is enough. On false, main ends before it creates a window.
    return d.tcp->configured() || !d.modems.empty() || d.line8Port;
}

void LoadRouter() {
    Driver& d = D();
    std::vector<RouterEntry> entries;
    IniReader read = [](const char* s, const char* k, const char* def) { return Ini(s, k, def); };
    // The configured table counts only with a non-zero LineCount, a TCP or modem line and menu
    // mode 0. If one of these is missing, or the entries cannot be read or are none, the default
    // entries are used.
    bool configured = IniNumber("ZR2-Router", "LineCount", 0) != 0 && (d.tcp->configured() || !d.modems.empty()) &&
                      TeskZRMmMode() == 0;
    if (!configured || !ReadRouterEntries(read, entries) || entries.empty())
        entries = DefaultRouterEntries(d.pcAddress, d.tcp->configured(), Ini("WinSock-B", "IPaddr", ""));
    // Replaces the whole table. This also happens while the lines run, when LOAD-ROUTER is
    // announced.
    d.router.SetEntries(std::move(entries));
}

// Runs from the hand-shake, not from main: no line is opened until an answer has come in.
void StartLines() {
    Driver& d = D();
    // Has to come before the lines start, since without the lock every Enqueue fails.
    d.queues.Open();
    LoadRouter();
    // A number without a modem line counts as not open.
    d.router.SetLineOpen([](int line) {
        ModemLine* m = ModemOfLine(line);
        return m && m->open();
    });
    // Copies of a request whose call ended cannot be answered: the
    // dispatcher need not wait for them.
    d.router.SetCopiesEnded([](uint8_t sequence, uint8_t tag) {
        // The low word carries the sequence in its low byte and the tag in its high byte: sequence
        // 5 and tag 2 give 0x0205.
        Driver& dd = D();
        if (dd.dispatcher)
            PostMsgLong(dd.dispatcher, WM_SVC_ANSWER, WindowWord(dd.brenlow),
                        SvcHalves(static_cast<WORD>(sequence | tag << 8), comdrv::kCopiesEnded));
    });
    d.router.SetNotify([](int line) {
        Driver& dd = D();
        ModemLine* m = ModemOfLine(line);
        HWND to = line == kDispatcherLine ? dd.brenlow : line == kTcpLine ? dd.tcpWindow : m ? m->window() : nullptr;
        if (to) PostMessage(to, WM_LINE_QUEUE, reinterpret_cast<WPARAM>(dd.brenlow), MAKELONG(line, LQ_NEW_ELEMENT));
    });
    // Modem lines first (none in the second menu mode); a port that cannot be
    // opened is reported and the line stays closed.
    for (auto& m : d.modems) {
        // A line whose window could not be created is passed over as well.
        if (TeskZRMmMode() != 0 || !m->window()) continue;
        if (m->Start()) {
            m->TraceNewChannel();
            continue;
        }
        std::string text = DriverText(100);
        // Index 0 on port 3 gives "ZR2.MDM ch.1 on Com.3"; people count the channels from 1.
        char what[48];
        std::snprintf(what, sizeof what, "ZR2.MDM ch.%d on Com.%d", m->index() + 1, m->config().port);
        text.replace(text.find('#'), 1, what);
        // Holds up the start of the remaining lines until it is closed, while messages to the
        // driver's windows are still dispatched.
        MessageBox(d.main, text.c_str(), DriverText(207).c_str(), MB_OK | MB_SYSTEMMODAL | MB_ICONEXCLAMATION);
    }
    if (d.tcp->configured() && d.tcpWindow) {
        d.tcp->TraceNewChannel();
        d.tcp->Open(d.tcpWindow);
    }
    if (d.line8Port) OpenStatusLine();
    const char* tesk = GetINIFullPath("TESK.INI");
    if (tesk) {
        // Clears what an earlier run may have left, so that the line starts as neither busy nor
        // connected.
        WritePrivateProfileString("ZRSC_WINSOCK", "BUSY", "0", tesk);
        WritePrivateProfileString("ZRSC_WINSOCK", "CONNECTED", "0", tesk);
    }
}

}  // namespace ipdrv2

int main() {
    using namespace ipdrv2;
    int init = ZRServerInitC();
    if (init == 1 || init == 2) return 0;
    Driver& d = D();
    // Has to precede the windows, because it decides which modem lines there are and whether the
    // TCP line needs a window.
    if (!ReadConfiguration()) {
        ZRServerUnInitC();
        return 0;
    }
    d.main = Make("Ipdrv2", MainProc, DriverText(3).c_str(), nullptr, 203);
    d.brenlow = Make("Brenlow", BrenlowProc, "Brenlow", d.main, 205);
    for (auto& m : d.modems) {
        char cls[16];
        std::snprintf(cls, sizeof cls, "Ipdrv2%d", m->index());
        // Set only around the creation, so that LineWindowProc can tie the new window to this
        // line. It must be null again before the TCP window is made, or WM_CREATE there would go
        // to a modem line.
        d.creating = m.get();
        Make(cls, LineWindowProc, cls, d.main, 208);
        d.creating = nullptr;
    }
    // A modem line with index 4 has the same class name. Registering it twice does no harm, as
    // both use LineWindowProc, which tells them apart by handle.
    if (d.tcp->configured()) d.tcpWindow = Make("Ipdrv24", LineWindowProc, "Ipdrv24", d.main, 209);
    if (d.main) {
        // "<title> version <file version>", commas shown as points
        char version[64] = {};
        GetVersionInfoString("IPDRV2_32.exe", 3, 1, version, sizeof version);
        std::string title = DriverText(3) + " " + DriverText(2) + " " + version;
        RegisterApplication(kTaskName, d.main, 1, title.c_str());
    }
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
    // The TCP line works on the queues and the router in Driver, so it is destroyed while they
    // still exist, and before the server library is shut down.
    d.tcp.reset();
    ZRServerUnInitC();
    return 0;
}
