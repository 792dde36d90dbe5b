// Small services of the system-manager line: the line driver's window in the
// shared mapping, windows by task name, this computer's name and address, and
// the field-bus dispatcher's window.
#include <netdb.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "SCLink.h"
#include "SCLinkState.h"
#include "ZR32.h"
#include "ZR32Internal.h"
#include "ZRTAPPL.h"

namespace {

constexpr const char kTaskbarMapping[] = "SC_TASKBAR";
HANDLE g_taskbar = nullptr;  // stays open: the mapping outlives the call
HWND g_dispatcher = nullptr;

}  // namespace

bool zr32::HostNameAndAddress(std::string& name, std::string& address, bool official) {
    name.clear();
    address.clear();
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) return false;
    name = host;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_flags = official ? AI_CANONNAME : 0;
    addrinfo* list = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &list) != 0 || !list) return !name.empty();
    if (official && list->ai_canonname) name = list->ai_canonname;
    const addrinfo* last = list;
    for (const addrinfo* a = list; a; a = a->ai_next) last = a;
    char dotted[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(last->ai_addr)->sin_addr, dotted, sizeof dotted);
    address = dotted;
    freeaddrinfo(list);
    return true;
}

HWND zr32::sclink::DispatcherWindow() { return g_dispatcher; }

extern "C" BOOL WriteHandleToMemory(HWND hwnd) {
    // The newest handle is kept open, so the mapping outlives the call.
    HANDLE mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, kTaskbarMapping);
    if (!mapping) return FALSE;
    if (g_taskbar) CloseHandle(g_taskbar);
    g_taskbar = mapping;
    void* view = MapViewOfFile(g_taskbar, FILE_MAP_ALL_ACCESS, 0, 0, 4);
    if (!view) return FALSE;
    const uint32_t value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd));
    std::memcpy(view, &value, sizeof value);
    return UnmapViewOfFile(view);
}

extern "C" HWND ReadHandleFromMemory(void) {
    HANDLE mapping = OpenFileMapping(FILE_MAP_READ, FALSE, kTaskbarMapping);
    if (!mapping) return nullptr;
    uint32_t value = 0;
    if (void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 4)) {
        std::memcpy(&value, view, sizeof value);
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
}

extern "C" HWND GetHandle(const char* taskName) {
    if (!taskName) return nullptr;
    // The table keeps the first 8 characters of a task name.
    char wanted[sizeof ZRTAPPL{}.szApplNavn] = {};
    std::strncpy(wanted, taskName, sizeof wanted - 1);
    const short open = DbOpenC("ZRTAPPL", 0);
    if (open != 0 && open != -1) return nullptr;
    uint16_t found = 0;
    ZRTAPPL row{};
    for (short rc = DbRelGetC("ZRTAPPL", 0, &row, sizeof row, DbOpGetFirst, 0); rc == 0;
         rc = DbRelGetC("ZRTAPPL", 0, &row, sizeof row, DbOpGetNext, 0)) {
        row.szApplNavn[sizeof row.szApplNavn - 1] = 0;
        if (strcasecmp(row.szApplNavn, wanted) == 0) {
            found = row.hWnd;
            break;
        }
    }
    if (open == 0) DbCloseC("ZRTAPPL");
    HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(found));
    return found && IsWindow(hwnd) ? hwnd : nullptr;
}

extern "C" void ZRpas11HostnameIPAddressGet(char* out) {
    if (!out) return;
    std::string name, address;
    out[0] = 0;
    if (!zr32::HostNameAndAddress(name, address, true)) return;
    std::snprintf(out, 128, "%s, %s", name.substr(0, 100).c_str(), address.c_str());
}

extern "C" HWND SendZrcdHandle(HWND hwnd) {
    g_dispatcher = hwnd;
    return g_dispatcher;
}
