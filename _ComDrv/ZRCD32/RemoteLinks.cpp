// Remote connections that clients open to units and that units report, the
// small window that shows the connected unit, the longer time-outs of a
// connected network, and the start of the log collectors.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CommonHelpers.h"
#include "ZR32.h"
#include "ZRCD32.h"

namespace zrcd {

namespace {

struct RemoteLink {
    uint8_t open = 0;
    uint8_t connected = 0;
    uint32_t key = 0;
};

RemoteLink g_links[256];
bool g_windowWanted = false;
uint32_t g_shownUnit = 0;
HWND g_connectionWindow = nullptr;

RemoteLink& link_of(uint32_t key) {
    for (RemoteLink& l : g_links)
        if (l.key == key) return l;
    for (RemoteLink& l : g_links)
        if (l.open == 0) return l;
    return g_links[255];
}

void update_window_flag() {
    g_windowWanted = false;
    for (const RemoteLink& l : g_links)
        if (l.connected > 0) g_windowWanted = true;
}

int parse_text(const uint8_t* p, size_t n) {
    char t[8] = {};
    std::memcpy(t, p, n);
    return std::atoi(t);
}

// The unit key of a request: the unit address (kind 35) or the network number.
uint32_t key_of(const RemoteLinkRequest& rl) {
    if (rl.kind == 35) {
        uint32_t unit;
        std::memcpy(&unit, rl.rest, 4);
        return unit;
    }
    return static_cast<uint32_t>(parse_text(rl.rest + 3, 4));
}

void caption_of(uint32_t unit, char* text, size_t size) {
    if (unit > 254)
        std::snprintf(text, size, "%02u.%03u.%03u", unit >> 26, (unit >> 18) & 0xFF, (unit >> 10) & 0xFF);
    else
        std::snprintf(text, size, "%03u", unit);
}

}  // namespace

void RemoteLinkOpen(uint32_t key) {
    RemoteLink& l = link_of(key);
    l.key = key;
    ++l.open;
    if (l.connected > 0) ++l.connected;
}

bool RemoteLinkOpenRequest(const RemoteLinkRequest& request, HWND client) {
    RemoteLinkOpen(key_of(request));
    ExpectNotices(client);
    return true;
}

bool RemoteLinkCloseRequest(const RemoteLinkRequest& request, HWND client) {
    RemoteLinkClose(key_of(request), request.kind);
    ForgetNotices(client);
    return true;
}

void RemoteLinkConnected(int generation, const uint8_t* record) {
    Dispatcher& d = D();
    uint32_t key;
    if (generation) {
        std::memcpy(&key, record + kGen2UnitAddress, 4);
    } else {
        uint16_t word;
        std::memcpy(&word, record + 5, 2);
        key = (word >> 7) & 0xFF;
    }
    RemoteLink& l = link_of(key);
    if (l.connected < l.open) {
        g_shownUnit = key;
        ++l.connected;
        g_windowWanted = true;
        MessageBeep(MB_OK);
    }
    if (l.open == 0) return;
    // Tell the unit how long the connection may stay idle.
    if (generation) {
        uint8_t r[kFieldbusGen2Size] = {};
        r[0] = FB_KIND_TO_UNIT;
        r[1] = 0x20 | kOriginClient;
        r[2] = 255;
        r[8] = 253;
        r[9] = FB_TYPE_REMOTE;
        const uint32_t length = 2;
        std::memcpy(r + 11, &length, 4);
        std::memcpy(r + 19, record + kGen2UnitAddress, 4);
        r[32] = 2;
        r[33] = 255;
        r[34] = static_cast<uint8_t>(d.timing.remoteTimeout);
        PostToLineDriver(1, r);
    } else {
        uint8_t r[kFieldbusGen1Size];
        std::memcpy(r, record, sizeof r);
        r[0] = FB_KIND_TO_UNIT;
        r[1] = static_cast<uint8_t>((r[1] & 0xC0) | 0x20 | kOriginClient);
        r[2] = 255;
        std::memcpy(r + 3, &d.ownAddress, 2);
        r[8] = 253;
        r[9] = static_cast<uint8_t>((r[9] & 0xFC) | FB_TYPE_REMOTE);
        const uint32_t length = 5;
        std::memcpy(r + 11, &length, 4);
        const uint8_t data[5] = {'4', 0x80, 0, 255, static_cast<uint8_t>(d.timing.remoteTimeout)};
        std::memcpy(r + kFieldbusHeaderSize, data, sizeof data);
        PostToLineDriver(0, r);
    }
    ExtendNetworkTimeouts(key);
}

void ExtendNetworkTimeouts(uint32_t network) {
    Dispatcher& d = D();
    const uint32_t timeout = static_cast<uint32_t>(d.timing.timeOutMult) * d.timing.answerTimeoutMs;
    const uint16_t sent = kSent;
    QueueEntry e;
    std::vector<uint16_t> longer;
    for (int rc = d.queue.Find(kByState, &sent, kFindEqual, e); rc == kQueueOk && e.state == kSent;
         rc = d.queue.Find(kByState, nullptr, kFindNext, e))
        if ((EntryDestination(e) >> 7) == network) longer.push_back(static_cast<uint16_t>(e.key));
    // An update changes the entry found last: each is found again by its sequence number.
    for (uint16_t key : longer) {
        if (d.queue.Find(kBySequence, &key, kFindEqual, e) != kQueueOk) continue;
        e.timeout = timeout;
        d.queue.Update(e);
    }
}

void RemoteLinkClose(uint32_t key, int kind) {
    Dispatcher& d = D();
    RemoteLink& l = link_of(key);
    if (l.connected == 1) {
        if (kind == 35) {
            uint8_t r[kFieldbusGen2Size] = {};
            r[0] = FB_KIND_TO_UNIT;
            r[1] = 0x20 | kOriginClient;
            r[2] = 255;
            std::memcpy(r + 3, &d.ownAddress, 2);
            r[8] = 35;
            r[9] = FB_TYPE_REMOTE;
            std::memcpy(r + 19, &key, 4);
            r[32] = 3;
            PostToLineDriver(1, r);
        } else {
            uint8_t r[kFieldbusGen1Size] = {};
            BuildRequestHeader(r, FB_KIND_TO_UNIT, 253, FB_TYPE_REMOTE, 0, 0, 5);
            r[1] = static_cast<uint8_t>(r[1] | kOriginClient);
            const uint16_t dest = static_cast<uint16_t>(key * 128 + 125);
            std::memcpy(r + 5, &dest, 2);
            const uint8_t data[5] = {'T', 0x80, 1, 255, 255};
            std::memcpy(r + kFieldbusHeaderSize, data, sizeof data);
            PostToLineDriver(0, r);
        }
        l.open = 0;
    }
    if (l.open > 0) --l.open;
    if (l.connected > 0) --l.connected;
    update_window_flag();
}

void ForgetConnectionWindow(HWND window) {
    if (window == g_connectionWindow) g_connectionWindow = nullptr;
}

HWND ConnectionWindow() { return g_connectionWindow; }

void UpdateConnectionWindow() {
    Dispatcher& d = D();
    if (!g_windowWanted) {
        if (g_connectionWindow) SendMessage(g_connectionWindow, WM_CLOSE, 0, 0);
        return;
    }
    if (g_connectionWindow) {
        char caption[32], current[32] = {};
        caption_of(g_shownUnit, caption, sizeof caption);
        GetWindowText(g_connectionWindow, current, 21);
        if (std::strncmp(caption, current, 20) != 0) SetWindowText(g_connectionWindow, caption);
        return;
    }
    g_connectionWindow = CreateWindowEx(0, "ZRCDICON", "", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, nullptr, nullptr,
                                        d.instance, nullptr);
    if (!g_connectionWindow) {
        FatalBox(IDS_WINDOW_NOT_CREATED, MB_OK | MB_ICONSTOP);
        return;
    }
    if (HMENU menu = GetSystemMenu(g_connectionWindow, FALSE)) {
        for (UINT command : {SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE, SC_TASKLIST})
            RemoveMenu(menu, command, MF_BYCOMMAND);
    }
    char caption[16] = {};
    LoadTextString(d.window, d.instance, IDS_NETWORK, caption, 11);
    SetWindowText(g_connectionWindow, caption);
    ShowWindow(g_connectionWindow, SW_SHOWMINNOACTIVE);
}

void LaunchLogCollector(int generation) {
    const char* tesk = TeskIniFile();
    char name[41] = {};
    GetPrivateProfileString("ZRLog", generation ? "ZR2LaunchName" : "ZR1LaunchName",
                            generation ? "NULL" : "HISTCOLL32.EXE", name, sizeof name, tesk);
    if (std::strcmp(name, "NULL") == 0 || !name[0]) return;
    char dir[247] = {};
    GetPrivateProfileString("Install", "DefaultDir", "", dir, sizeof dir, tesk);
    char command[300];
    if (dir[0])
        std::snprintf(command, sizeof command, "%s\\%s", dir, name);
    else
        std::snprintf(command, sizeof command, "%s", name);
    const UINT result = WinExec(command, SW_SHOWMINNOACTIVE);
    DispatcherTrace("ZRCD32: log collector \"%s\" started: %u\n", command, result);
    int text = 0;
    if (result == 0)
        text = IDS_LOG_OUT_OF_MEMORY;
    else if (result == 2)
        text = IDS_LOG_NOT_FOUND;
    else if (result == 3 || result == 5 || result == 6 || (result >= 10 && result <= 18))
        text = IDS_LOG_NOT_STARTED;
    if (!text) return;
    char message[81] = {};
    LoadTextString(D().window, D().instance, text, message, sizeof message);
    PostSystemEvent("03", message);
}

}  // namespace zrcd
