// A client program of the field-bus dispatcher for the tests and the
// benchmark: sends read requests to units and checks every outcome.
//
//   fieldbus_client --tag T --units U1,U2,... --count N [--window K]
//                   [--code C] [--direct] [--go] [--timeout S] --out FILE
//
// Each request carries the tag and its number in its data, so an answer that
// reaches the wrong client or the wrong request is seen. With --direct the
// records go straight to the line-driver stand-in (no dispatcher); with --go
// the client waits for a posted WM_USER + 1 before it starts. The summary
// line written to FILE: "sent S ok A wrong W failed F refused R ms T".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "FieldbusRequest.h"
#include "GlobalStruct.h"
#include "ServerModes.h"
#include "ServiceMessage.h"

namespace {

constexpr UINT kGo = WM_USER + 1;
HWND g_me = nullptr, g_target = nullptr;
bool g_go = false, g_direct = false;
uint16_t g_tag = 0;
WORD g_code = 2002;
int g_ok = 0, g_wrong = 0, g_failed = 0, g_refused = 0;
std::map<GlobalStructHandle, uint32_t> g_open;  // our structures and the number of their request

int outcomes() { return g_ok + g_wrong + g_failed + g_refused; }

unsigned me() { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(g_me)); }

void finish(GlobalStructHandle h) {
    if (g_open.erase(h)) ZRGlobalDeleteStructC(h);
}

void check_answer(const uint8_t* r, GlobalStructHandle h) {
    const uint8_t* data = r + kFieldbusHeaderSize;
    uint16_t tag;
    uint32_t n;
    std::memcpy(&tag, data + 1, 2);
    std::memcpy(&n, data + 6, 4);
    auto it = g_open.find(h);
    if (data[0] == 'T' && tag == g_tag && it != g_open.end() && it->second == n)
        ++g_ok;
    else
        ++g_wrong;
}

LRESULT CALLBACK ClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case kGo: g_go = true; return 0;
    case WM_SVC_ANSWER: {
        const WORD code = HIWORD(lParam);
        if (code == SVC_FIELDBUS && LOWORD(lParam) == FB_ACCEPTED) {
            if (!g_target) g_target = reinterpret_cast<HWND>(wParam);
        } else if (g_direct && code == FB_RECORD_GEN1) {
            // The stand-in has read our record; it is freed with its answer.
        } else if (code == g_code) {
            const GlobalStructHandle h = LOWORD(lParam);
            if (g_open.count(h)) {
                ++g_failed;
                finish(h);
            } else if (h == 0) {
                // A refusal names no structure; its record is freed at the end.
                ++g_refused;
            }
        }
        return 0;
    }
    case WM_SVC_DATA: {
        const GlobalStructHandle h = LOWORD(lParam);
        uint8_t r[kFieldbusGen1Size] = {};
        if (ZRGlobalGetStructC(h, r, sizeof r) != 0) return 0;
        if (g_direct) {
            // The stand-in's own structure: it frees it on our answer.
            PostMessage(reinterpret_cast<HWND>(wParam), WM_SVC_ANSWER, reinterpret_cast<WPARAM>(hwnd), lParam);
            uint32_t n;
            std::memcpy(&n, r + kFieldbusHeaderSize + 6, 4);
            for (auto& o : g_open)
                if (o.second == n) {
                    check_answer(r, o.first);
                    finish(o.first);
                    break;
                }
            return 0;
        }
        check_answer(r, h);
        finish(h);
        return 0;
    }
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void pump(DWORD ms) {
    const DWORD start = GetTickCount();
    MSG m;
    do {
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
        if (GetTickCount() - start >= ms) break;
        Sleep(1);
    } while (true);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<uint16_t> units;
    int count = 10, window = 1, timeout = 120;
    std::string out;
    bool waitGo = false;
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        auto next = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (opt == "--tag") g_tag = static_cast<uint16_t>(std::atoi(next().c_str()));
        else if (opt == "--units") {
            std::stringstream s(next());
            std::string u;
            while (std::getline(s, u, ',')) units.push_back(static_cast<uint16_t>(std::atoi(u.c_str())));
        } else if (opt == "--count") count = std::atoi(next().c_str());
        else if (opt == "--window") window = std::atoi(next().c_str());
        else if (opt == "--code") g_code = static_cast<WORD>(std::atoi(next().c_str()));
        else if (opt == "--timeout") timeout = std::atoi(next().c_str());
        else if (opt == "--out") out = next();
        else if (opt == "--direct") g_direct = true;
        else if (opt == "--go") waitGo = true;
    }
    if (units.empty() || out.empty()) return 2;
    if (ZRServerInit() != 0) return 3;
    WNDCLASS wc{};
    wc.lpfnWndProc = ClientProc;
    wc.lpszClassName = "FieldbusClient";
    RegisterClass(&wc);
    const std::string title = "FieldbusClient " + std::to_string(g_tag);
    g_me = CreateWindowEx(0, "FieldbusClient", title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                          nullptr, nullptr);
    if (!g_me) return 4;
    if (g_direct) {
        g_target = FindWindow("Ipdrv1_32", nullptr);
    } else {
        TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, me(), MAKELONG(0, SVC_FIELDBUS));
        for (int k = 0; k < 500 && !g_target; ++k) pump(10);
    }
    if (!g_target) return 5;
    while (waitGo && !g_go) pump(1);

    const DWORD start = GetTickCount();
    int sent = 0;
    const DWORD deadline = start + static_cast<DWORD>(timeout) * 1000;
    MSG m;
    while (outcomes() < count && static_cast<int32_t>(GetTickCount() - deadline) < 0) {
        while (sent < count && sent - outcomes() < window) {
            uint8_t r[kFieldbusGen1Size] = {};
            const uint16_t unit = units[static_cast<size_t>(sent) % units.size()];
            r[0] = g_direct ? FB_KIND_TO_UNIT : 0;
            r[1] = 0x21;
            r[2] = 255;
            std::memcpy(r + 5, &unit, 2);
            r[8] = 33;
            r[9] = FB_TYPE_REQUEST;
            r[10] = g_direct ? static_cast<uint8_t>(sent % 254 + 1) : 0;
            const uint32_t length = 10, n = static_cast<uint32_t>(sent);
            std::memcpy(r + 11, &length, 4);
            r[kFieldbusHeaderSize] = 'T';
            std::memcpy(r + kFieldbusHeaderSize + 1, &g_tag, 2);
            std::memcpy(r + kFieldbusHeaderSize + 6, &n, 4);
            const GlobalStructHandle h = ZRGlobalAddStructC(r, sizeof r);
            if (!h) return 6;
            g_open[h] = n;
            ++sent;
            if (g_direct)
                PostMsgLong(g_target, WM_SVC_DATA, me(), SvcHalves(h, FB_RECORD_GEN1));
            else
                PostMsgLong(g_target, WM_SVC_REQUEST2, me(), SvcHalves(h, g_code));
        }
        if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
        else
            Sleep(0);
    }
    const DWORD ms = GetTickCount() - start;
    for (auto& o : g_open) ZRGlobalDeleteStructC(o.first);
    if (FILE* f = std::fopen(out.c_str(), "w")) {
        std::fprintf(f, "sent %d ok %d wrong %d failed %d refused %d ms %u\n", sent, g_ok, g_wrong, g_failed, g_refused,
                     ms);
        std::fclose(f);
    }
    ZRServerUnInitC();
    return 0;
}
