// IPDRV2_32: the line driver between the field-bus dispatcher and the
// gateways. Start-up, configuration, the main window and the shut-down.
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Ipdrv2_32.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "CommonHelpers.h"
#include "ServerModes.h"

namespace ipdrv2 {

Driver& D() {
    static Driver d;
    return d;
}

unsigned WindowWord(HWND w) { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(w)); }

namespace {

std::string Ini(const char* section, const char* key, const char* def) {
    char buf[256] = {};
    GetPrivateProfileString(section, key, def, buf, sizeof buf, D().mlnk.c_str());
    return buf;
}

unsigned IniNumber(const char* section, const char* key, unsigned def) {
    return static_cast<unsigned>(GetPrivateProfileInt(section, key, static_cast<int>(def), D().mlnk.c_str()));
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Driver& d = D();
    switch (msg) {
        case WM_CREATE:
            unsetenv("TZ");
            tzset();
            SetTimer(hwnd, kTimerTick, 250, nullptr);
            return 0;
        case WM_TIMER:
            if (wParam == kTimerTick) d.queues.Purge(GetTickCount());
            if (wParam == kTimerShutdown) DestroyWindow(hwnd);
            return 0;
        case WM_QUERYOPEN:
            return 0;
        case WM_CLOSE:
            UnregisterApplication(kTaskName);
            if (d.tcp) d.tcp->Close();
            for (int l = 0; l < kLines; ++l) d.queues.EmptyLine(l);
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

HWND Make(const char* cls, WNDPROC proc, const char* title, HWND owner) {
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = cls;
    RegisterClass(&wc);
    return CreateWindowEx(0, cls, title, WS_OVERLAPPEDWINDOW | WS_MINIMIZE, 0, 0, 10, 10, owner, nullptr, nullptr,
                          nullptr);
}

}  // namespace

bool ReadConfiguration() {
    Driver& d = D();
    const char* path = GetINIFullPath("MLNK.INI");
    d.mlnk = path ? path : "MLNK.INI";
    d.pcAddress = ParsePcAddress(Ini("PC", "PCSysAdr", "255:124"));
    d.router.SetPcAddress(d.pcAddress);
    d.tcp = std::make_unique<TcpLine>(d.queues, d.router);
    std::string peerPort = Ini("WinSock-B", "1042", "1041");
    d.tcp->Configure(static_cast<uint8_t>(IniNumber("WinSock-B", "Port", 0)),
                     static_cast<uint16_t>(std::atoi(peerPort.c_str())), IniNumber("WinSock-B", "Lifetime", 10));
    // Modem lines and line 8 are not opened by this build.
    return d.tcp->configured();
}

void LoadRouter() {
    Driver& d = D();
    std::vector<RouterEntry> entries;
    IniReader read = [](const char* s, const char* k, const char* def) { return Ini(s, k, def); };
    bool configured = IniNumber("ZR2-Router", "LineCount", 0) != 0 && d.tcp->configured() && TeskZRMmMode() == 0;
    if (!configured || !ReadRouterEntries(read, entries) || entries.empty())
        entries = DefaultRouterEntries(d.pcAddress, d.tcp->configured(), Ini("WinSock-B", "IPaddr", ""));
    d.router.SetEntries(std::move(entries));
}

void StartLines() {
    Driver& d = D();
    d.queues.Open();
    LoadRouter();
    d.router.SetLineOpen([](int) { return false; });
    d.router.SetNotify([](int line) {
        Driver& dd = D();
        HWND to = line == kDispatcherLine ? dd.brenlow : line == kTcpLine ? dd.tcpWindow : nullptr;
        if (to) PostMessage(to, WM_LINE_QUEUE, reinterpret_cast<WPARAM>(dd.brenlow), MAKELONG(line, LQ_NEW_ELEMENT));
    });
    if (d.tcp->configured() && d.tcpWindow) d.tcp->Open(d.tcpWindow);
    const char* tesk = GetINIFullPath("TESK.INI");
    if (tesk) {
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
    if (!ReadConfiguration()) {
        ZRServerUnInitC();
        return 0;
    }
    d.main = Make("Ipdrv2", MainProc, "IPDRV/2 Communication Driver", nullptr);
    d.brenlow = Make("Brenlow", BrenlowProc, "Brenlow", d.main);
    if (d.tcp->configured()) d.tcpWindow = Make("Ipdrv24", TcpLineProc, "Ipdrv24", d.main);
    if (d.main) RegisterApplication(kTaskName, d.main, 1, "IPDRV/2 Communication Driver");
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
    d.tcp.reset();
    ZRServerUnInitC();
    return 0;
}
