// A stand-in of the field-bus dispatcher: answers the find for service 40 and
// plays the units behind it from a script given on the command line.
//
//   fieldbus_peer <log file> [key=value ...]
//
//   level=<text>        level text of the support and level replies ("4.00")
//   password=<text>     the gateway's password; a check with another one is refused ("")
//   switch=ok|refuse    the gateway's answer to switching the protection on or off (ok)
//   refuse=<code>       requests of this code are refused (WM_SVC_ANSWER with their handle)
//   silent=<code>       requests of this code are never answered
//   foreign=1           a second window of ours posts a forged "accepted" reply first
//   otherunit=1         a reply about another unit is posted first
//   logon=<n,n,...>     successive answers to second-generation log-ons (0)
//   ident=known|unknown the identity reply (known), status=<n> its status (5)
//   callback=accept|refuse   the answer to call-back requests (accept)
//   notify=1            the unit calls back: the notice follows the call-back
//   cancel=ok|refuse    the answer to a cancel (ok)
//   refusenet=<n>       connects (118) to network n are refused
//   units=<a,b,...>     the unit addresses (network * 128 + node) that answer an
//                       address check (2060); without it every unit answers
//   resetfail=<a>       alarm resets (2035) of unit address a fail
//   answerdelay=<ms>    address checks are answered after ms milliseconds
//   logs=<n[:node[:sf]],...>  logs its gateways hold at start ("Log n", controller
//                       node 17 unless given, s started, f food safety, 2 parameters)
//   logrc=<code>        the return code of every log change telegram (0: none forced)
//   logmem=<total,free> the gateways' log memory in kilobytes (64,48)
//   endreply=1          a client's WM_SVC_END is answered with WM_SVC_END
//
// The gateways keep their logs (log telegrams, command 33, codes 2071 and
// 2072): the answer comes back under the request's handle, and after every
// change a line "LOGS <unit> <check value> <started log numbers>" follows.
// WM_COPYDATA with dwData 3 and a text "key=value" changes an option.
//
// Every message it gets is written to the log file as one line:
//   <message> <code> <low word> <hex bytes of the record, if any>
// The registered message "FieldbusPeerMark" with a number n in lParam is
// written as "MARK n 0": a thread that posted it finds in the log everything
// it posted before.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "AreaState.h"
#include "GlobalStruct.h"
#include "ServerModes.h"
#include "ServiceMessage.h"
#include "zrtest/gateway_logs.h"
#include "zrtest/gateway_reply.h"
#include "zrtest/stand_in.h"

namespace {

constexpr size_t kGen1 = 134, kGen2 = 573;
std::map<std::string, std::string> g_opt;
FILE* g_log = nullptr;
HWND g_me = nullptr, g_foreign = nullptr;
std::vector<int> g_logOnAnswers;
size_t g_logOnCount = 0;
uint16_t g_lastWindowWord = 0;

std::string Opt(const std::string& key, const std::string& def = "") {
    auto it = g_opt.find(key);
    return it == g_opt.end() ? def : it->second;
}

void Log(const char* what, unsigned code, unsigned low, const uint8_t* data, size_t n) {
    std::fprintf(g_log, "%s %u %u", what, code, low);
    if (n) std::fputc(' ', g_log);
    for (size_t i = 0; i < n; ++i) std::fprintf(g_log, "%02x", data[i]);
    std::fputc('\n', g_log);
    std::fflush(g_log);
}

unsigned Word(HWND h) { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(h)); }
uint16_t Get16(const uint8_t* r, size_t at) { return static_cast<uint16_t>(r[at] | (r[at + 1] << 8)); }
void Put16(uint8_t* r, size_t at, uint16_t v) {
    r[at] = static_cast<uint8_t>(v);
    r[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Deliver(HWND from, HWND to, UINT msg, const std::vector<uint8_t>& record, unsigned code) {
    GlobalStructHandle h = ZRGlobalAddStructC(record.data(), static_cast<WORD>(record.size()));
    PostMsgLong(to, msg, Word(from), SvcHalves(h, code));
}

// The gateway's view of a first-generation request.
std::vector<uint8_t> Gen1Reply(const std::vector<uint8_t>& req) {
    std::vector<uint8_t> r = req;
    r[9] |= 3;
    if (zrtest::GatewayReply(r.data(), r.size(), Opt("level", "4.00"), Opt("password"))) return r;
    if (req[19] == 154) r[24] = Opt("switch", "ok") == "ok" ? 0 : 1;
    return r;
}

std::vector<uint8_t> Gen2Reply(const std::vector<uint8_t>& req) {
    std::vector<uint8_t> r = req;
    if (req[32] == 1) {  // log-on
        r[33] = static_cast<uint8_t>(g_logOnCount < g_logOnAnswers.size() ? g_logOnAnswers[g_logOnCount] : 0);
        ++g_logOnCount;
        // The window word closes the telegram.
        const size_t end = 33 + (req[11] | (req[12] << 8));
        g_lastWindowWord = Get16(req.data(), end - 2);
    } else if (req[32] == 170) {  // identity
        const bool known = Opt("ident", "known") == "known";
        r[33] = known ? 255 : 0;
        r[37] = 'A';
        r[38] = 1;
        r[39] = 2;
        r[51] = 80;
        Put16(r.data(), 46, static_cast<uint16_t>(std::atoi(Opt("status", "5").c_str())));
        r[49] = 7;
    }
    return r;
}

bool Is(const char* key, unsigned code) { return Opt(key) == std::to_string(code); }

std::map<uint16_t, zrtest::GatewayLogs> g_gateways;

zrtest::GatewayLogs& GatewayAt(uint16_t unit) {
    auto it = g_gateways.find(unit);
    if (it != g_gateways.end()) return it->second;
    zrtest::GatewayLogs& g = g_gateways[unit];
    // Each item "n[:node[:flags]]": flags s started, f food safety.
    std::stringstream s(Opt("logs"));
    for (std::string item; std::getline(s, item, ',');) {
        if (item.empty()) continue;
        const int n = std::atoi(item.c_str());
        const size_t c1 = item.find(':');
        const int node = c1 == std::string::npos ? 17 : std::atoi(item.c_str() + c1 + 1);
        const size_t c2 = c1 == std::string::npos ? c1 : item.find(':', c1 + 1);
        const std::string flags = c2 == std::string::npos ? "" : item.substr(c2 + 1);
        g.Define(n, static_cast<uint8_t>(node), flags.find('f') != std::string::npos,
                 flags.find('s') != std::string::npos, "Log " + std::to_string(n));
    }
    return g;
}

// A log telegram to a gateway, answered under the request's own handle.
void OnLogTelegram(HWND client, GlobalStructHandle h, unsigned code, std::vector<uint8_t> r) {
    const uint16_t unit = Get16(r.data(), 5);
    zrtest::GatewayLogs& g = GatewayAt(unit);
    g.forced = std::atoi(Opt("logrc", "0").c_str());
    const std::string mem = Opt("logmem", "64,48");
    g.totalKb = static_cast<uint8_t>(std::atoi(mem.c_str()));
    g.availableKb = static_cast<uint8_t>(std::atoi(mem.c_str() + (mem.find(',') == std::string::npos ? 0 : mem.find(',') + 1)));
    const uint8_t op = r[19];
    g.Answer(r.data());
    r[9] |= 3;
    ZRGlobalUpdateStructC(h, r.data(), static_cast<WORD>(r.size()));
    if (op != 0x7F) {
        std::vector<uint8_t> started;
        for (const auto& [n, log] : g.logs)
            if (log.started) started.push_back(static_cast<uint8_t>(n));
        Log("LOGS", unit, g.check, started.data(), started.size());
    }
    PostMsgLong(client, WM_SVC_DATA, Word(g_me), SvcHalves(h, code));
}

void OnRequestWithReply(HWND client, GlobalStructHandle h, unsigned code) {
    std::vector<uint8_t> req(kGen2, 0);
    ZRGlobalGetStructC(h, req.data(), static_cast<WORD>(req.size()));
    const bool gen2 = req[8] == '#';
    req.resize(gen2 ? kGen2 : kGen1);
    Log("REQ2", code, h, req.data(), req.size());
    if (Is("silent", code)) return;
    if (Is("refuse", code)) {
        PostMsgLong(client, WM_SVC_ANSWER, Word(g_me), SvcHalves(h, code));
        return;
    }
    if (!gen2 && (code == 2071 || code == 2072) && zrtest::GatewayLogs::IsLogTelegram(req.data())) {
        OnLogTelegram(client, h, code, req);
        return;
    }
    ZRGlobalDeleteStructC(h);
    std::vector<uint8_t> reply = gen2 ? Gen2Reply(req) : Gen1Reply(req);
    if (!gen2) {
        std::vector<uint8_t> forged = reply;
        forged[24] = 0;
        std::memcpy(&forged[51], "1.00", 5);
        if (Opt("foreign") == "1") Deliver(g_foreign, client, WM_SVC_DATA, forged, code);
        if (Opt("otherunit") == "1") {
            Put16(forged.data(), 5, static_cast<uint16_t>(Get16(forged.data(), 5) + 128));
            Deliver(g_me, client, WM_SVC_DATA, forged, code);
        }
    }
    Deliver(g_me, client, WM_SVC_DATA, reply, code);
}

void NotifyCalledBack(HWND client, const std::vector<uint8_t>& record, bool gen2) {
    if (Opt("notify") != "1") return;
    if (gen2) {
        std::vector<uint8_t> notice(8, 0);
        Put16(notice.data(), 0, 255);
        Put16(notice.data(), 6, g_lastWindowWord);
        Deliver(g_me, client, WM_SVC_NOTIFY, notice, 2066);
    } else {
        std::vector<uint8_t> notice(kGen1, 0);
        Put16(notice.data(), 5, Get16(record.data(), 5));
        notice[19] = 'C';
        Deliver(g_me, client, WM_SVC_NOTIFY, notice, 2066);
    }
}

// Answers held back for answerdelay: to whom, what.
struct HeldAnswer {
    HWND to;
    uint64_t halves;
};
std::vector<HeldAnswer> g_held;
constexpr UINT_PTR kHeldTimer = 7;

bool Listed(const std::string& list, unsigned value) {
    std::stringstream s(list);
    for (std::string item; std::getline(s, item, ',');)
        if (!item.empty() && static_cast<unsigned>(std::atoi(item.c_str())) == value) return true;
    return false;
}

void OnRequest(HWND client, GlobalStructHandle h, unsigned code) {
    const bool small = code == 104 || code == 118 || code == 119;  // the cancel and connect records
    std::vector<uint8_t> rec(small ? 13 : kGen2, 0);
    ZRGlobalGetStructC(h, rec.data(), static_cast<WORD>(rec.size()));
    const bool gen2 = !small && rec[8] == '#';
    if (!small) rec.resize(gen2 ? kGen2 : kGen1);
    Log("REQ", code, h, rec.data(), rec.size());
    switch (code) {
    case 2055: {  // the requester reads the record back and deletes it
        const bool accept = Opt("callback", "accept") == "accept";
        PostMsgLong(client, WM_SVC_ANSWER, Word(g_me), SvcHalves(accept ? FB_ACCEPTED : 0, code));
        if (accept && gen2) NotifyCalledBack(client, rec, true);
        break;
    }
    case 104:  // the requester deletes the cancel record
        PostMsgLong(client, WM_SVC_ANSWER, Word(g_me), SvcHalves(Opt("cancel", "ok") == "ok" ? FB_ACCEPTED : 0, code));
        break;
    case 118: {  // connect to a network (connect record); the requester deletes the record
        const bool refused = !Opt("refusenet").empty() && std::atoi(reinterpret_cast<const char*>(&rec[5])) ==
                                                               std::atoi(Opt("refusenet").c_str());
        PostMsgLong(client, WM_SVC_ANSWER, Word(g_me), SvcHalves(refused ? 0 : FB_ACCEPTED, code));
        break;
    }
    case 119:  // release the connection
        PostMsgLong(client, WM_SVC_ANSWER, Word(g_me), SvcHalves(FB_ACCEPTED, code));
        break;
    case 2060: {  // an address check: the unit answers from its address, or not at all
        const unsigned unit = Get16(rec.data(), 5);
        const bool answers = Opt("units").empty() || Listed(Opt("units"), unit);
        const uint64_t halves = SvcHalves(answers ? FB_ACCEPTED : 0, code);
        if (const int delay = std::atoi(Opt("answerdelay", "0").c_str()); delay > 0) {
            g_held.push_back({client, halves});
            SetTimer(g_me, kHeldTimer, static_cast<UINT>(delay), nullptr);
        } else {
            PostMsgLong(client, WM_SVC_ANSWER, Word(g_me), halves);
        }
        break;
    }
    case 2035: {  // an alarm reset: the unit confirms with result 0
        const unsigned unit = Get16(rec.data(), 5);
        const bool fails = Listed(Opt("resetfail"), unit);
        PostMsgLong(client, WM_SVC_ANSWER, Word(g_me), SvcHalves(fails ? 0 : FB_ACCEPTED, code));
        break;
    }
    case 120:  // sent as it is
        ZRGlobalDeleteStructC(h);
        if (rec[19] == 'T') NotifyCalledBack(client, rec, false);
        break;
    default:
        break;
    }
}

LRESULT CALLBACK PeerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND client = reinterpret_cast<HWND>(wParam);
    static const UINT mark = RegisterWindowMessage("FieldbusPeerMark");
    if (msg == mark) {
        Log("MARK", static_cast<unsigned>(lParam), 0, nullptr, 0);
        return 0;
    }
    switch (msg) {
    case WM_SVC_FIND:
        if (HIWORD(lParam) == SVC_FIELDBUS)
            PostMsgLong(client, WM_SVC_ANSWER, Word(hwnd), SvcHalves(FB_ACCEPTED, SVC_FIELDBUS));
        return 0;
    case WM_SVC_REQUEST2:
        OnRequestWithReply(client, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_SVC_REQUEST:
        OnRequest(client, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_SVC_ANSWER:
        Log("ANSWER", HIWORD(lParam), LOWORD(lParam), nullptr, 0);
        return 0;
    case WM_TIMER:
        if (wParam == kHeldTimer) {
            KillTimer(hwnd, kHeldTimer);
            for (const HeldAnswer& a : g_held) PostMsgLong(a.to, WM_SVC_ANSWER, Word(g_me), a.halves);
            g_held.clear();
        }
        return 0;
    case WM_SVC_END:  // a client ends its use of the dispatcher
        Log("END", HIWORD(lParam), LOWORD(lParam), nullptr, 0);
        if (Opt("endreply") == "1") PostMsgLong(client, WM_SVC_END, Word(hwnd), SvcHalves(0, SVC_FIELDBUS));
        return 0;
    case WM_COPYDATA: {
        const auto* cd = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!cd || cd->dwData != 3 || !cd->lpData) return 0;
        const std::string text(static_cast<const char*>(cd->lpData), cd->cbData);
        const size_t eq = text.find('=');
        if (eq != std::string::npos) g_opt[text.substr(0, eq)] = text.substr(eq + 1);
        return 1;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    zrtest::EndWithParent();
    if (argc < 2) return 2;
    g_log = std::fopen(argv[1], "a");
    if (!g_log) return 2;
    for (int i = 2; i < argc; ++i) {
        const char* eq = std::strchr(argv[i], '=');
        if (eq) g_opt[std::string(argv[i], static_cast<size_t>(eq - argv[i]))] = eq + 1;
    }
    std::stringstream answers(Opt("logon", "0"));
    for (std::string item; std::getline(answers, item, ',');) g_logOnAnswers.push_back(std::atoi(item.c_str()));
    if (ZRServerInit() != 0) return 3;
    WNDCLASS wc{};
    wc.lpfnWndProc = PeerProc;
    wc.lpszClassName = "FieldbusPeer";
    RegisterClass(&wc);
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "FieldbusForeign";
    RegisterClass(&wc);
    g_foreign = CreateWindowEx(0, "FieldbusForeign", "foreign", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
    g_me = CreateWindowEx(0, "FieldbusPeer", "FieldbusPeer", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                          nullptr, nullptr);
    if (!g_me || !g_foreign) return 4;
    Log("READY", 0, 0, nullptr, 0);
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
    ZRServerUnInitC();
    return 0;
}
