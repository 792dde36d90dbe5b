// The first-generation line driver as the field-bus dispatcher sees it, for
// tests: it answers the dispatcher's search with low word 0, registers,
// acknowledges every record and plays the units behind it.
//
//   Ipdrv1_32 --log FILE [--delay MS] [--unit ADDRESS=MODE]... [--gateway ADDRESS:LEVEL:PASSWORD]
//
// MODE of a unit (its SystemAddress, network * 128 + address):
//   answer      answers each request (the default)
//   silent      never answers
//   return      returns each request undelivered (marker 1)
//   error:N     answers with the unit error N (command 253, status N)
//   delay:MS    answers after MS milliseconds
//   as:ADDRESS  answers as the unit ADDRESS (source and bytes 5-6), as a unit
//               whose system address is not the one it is listed under
// The gateway, when given, answers the password dialogs' level request ('~')
// with LEVEL and their password check ('z') against PASSWORD.
//   gateway:LEVEL[:PASSWORD]
//               a network's gateway: the support query ('~') is answered with
//               the level text at byte 51, a password check ('z', command 253)
//               with byte 24 0 for the right password (none when not given)
//               and 1 for another, switching the protection (154) with 0,
//               a call-back request (command 254) with data byte 0 = 0
//   scan:LIST   a network master that answers unit scans (data 124): the
//               units of LIST (addresses joined by ',', or "all" for
//               1..125) that are asked for, each with type "TYPEnnnn",
//               version "V1.00" and name "UNITnnn"
//   describe:TYPE
//               a unit of type TYPE (8 + 5 characters) that answers the
//               description upload: identity (126), block-type texts (123),
//               parameters in two blocks (121), alarm texts in two blocks (122)
//   controller:TYPE
//               a controller of type TYPE (8 + 5 characters) with a memory of
//               its settings: the identification read (126) is answered with
//               its type, parameter writes (152) are kept, and 'x' readings
//               answer what was written, else the typed values below
//   netcfg:N,LEVEL,PASSWORD,GWTYPE,SUM,GWVER[,FAIL]
//               a network's gateway holding the units 1..N for the
//               configuration reads: unit scans (data 124) list unit n as
//               type "084%05d" + "01.00" and name "UNIT%03d", and the gateway
//               itself as GWTYPE (8 + 5 characters) named "GATEWAY"; the
//               gateway information (0x60) answers GWVER at data byte 10, the
//               network checksum (0x7C 0x80 0x01) SUM at data bytes 5-6; a unit of the
//               network answers its version read (0x78) with 10 + n % 50.
//               Level and password as for gateway:. FAIL "scan", "info" or
//               "sum" returns that read undelivered.
// A gateway (either form) keeps the logs it is given by the log telegrams
// (command 33): set-ups, starts, stops and deletes, and answers the status
// and set-up reads from them.
// Answers: 'x' readings get typed values, 'z' readings text points, every
// other request its own data back (data[5] cleared).
//
// A gateway also holds master control functions (command 33, marker 0x80):
// downloads are kept, uploads answered from them, starts, stops, deletes and
// resets applied.
// Test control by WM_COPYDATA: dwData 1 delivers the bytes as a record from a
// unit (kind, marker and all as given); dwData 2 is a text "ADDRESS=MODE";
// dwData 3 is a master control write record applied to its gateway as if sent;
// dwData 4 a text "UNIT CHECKSUM RESULT": the gateway's network checksum and
// the result code of its writes (0 accepts).
// Every record and event is appended to the log file as one line.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AreaState.h"
#include "FieldbusRequest.h"
#include "GlobalStruct.h"
#include "ServerModes.h"
#include "ServiceMessage.h"
#include "zrtest/gateway_functions.h"
#include "zrtest/gateway_logs.h"
#include "zrtest/gateway_reply.h"
#include "zrtest/peer_log.h"

namespace {

struct Behaviour {
    enum Kind { kAnswer, kSilent, kReturn, kError, kGateway, kScan, kDescribe, kController, kNetcfg } kind = kAnswer;
    int arg = 0;
    int as = -1;  // the address it answers as; -1 its own
    unsigned delayMs = 0;
    std::string level, password;  // of a gateway
    std::set<int> units;           // of a network master
    std::string type;              // of a described unit
    // of a network's gateway for the configuration reads
    int netUnits = 0, netSum = 0, netGwVersion = 0;
    std::string netFail;
};

struct Pending {
    DWORD due;
    HWND to;
    std::vector<uint8_t> record;
    uint16_t unit;
    uint8_t seq;
};

HWND g_me = nullptr;
HWND g_dispatcher = nullptr;
unsigned g_delay = 0;
std::map<uint16_t, Behaviour> g_units;
std::map<uint16_t, int> g_round;               // answers given per unit
std::set<std::pair<uint16_t, uint8_t>> g_flight;  // (unit, sequence) received and not answered
std::vector<Pending> g_pending;
int g_gateway = -1;
std::string g_gatewayLevel, g_gatewayPassword;
std::map<uint16_t, zrtest::GatewayLogs> g_logs;  // the log memory of each gateway
std::map<uint16_t, zrtest::GatewayFunctions> g_functions;  // the master control functions of each gateway
std::map<uint16_t, std::map<uint32_t, std::vector<uint8_t>>> g_settings;  // a controller's written settings: type and value

constexpr UINT_PTR kTimer = 1;

zrtest::PeerLog g_log;

unsigned me() { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(g_me)); }

// ---- configuration reads of a network ----

void parse_netcfg(const std::string& list, Behaviour& b) {
    std::vector<std::string> f;
    for (size_t at = 0; at <= list.size();) {
        const size_t comma = list.find(',', at);
        f.push_back(list.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    f.resize(std::max<size_t>(f.size(), 7));
    b.kind = Behaviour::kNetcfg;
    b.netUnits = std::atoi(f[0].c_str());
    b.level = f[1];
    b.password = f[2];
    b.type = f[3];
    b.netSum = std::atoi(f[4].c_str());
    b.netGwVersion = std::atoi(f[5].c_str());
    b.netFail = f[6];
}

void parse_unit(const std::string& setting) {
    const size_t eq = setting.find('=');
    if (eq == std::string::npos) return;
    const uint16_t unit = static_cast<uint16_t>(std::atoi(setting.substr(0, eq).c_str()));
    const std::string mode = setting.substr(eq + 1);
    Behaviour b;
    if (mode == "silent") b.kind = Behaviour::kSilent;
    else if (mode == "return") b.kind = Behaviour::kReturn;
    else if (mode.rfind("error:", 0) == 0) b.kind = Behaviour::kError, b.arg = std::atoi(mode.c_str() + 6);
    else if (mode.rfind("delay:", 0) == 0) b.delayMs = static_cast<unsigned>(std::atoi(mode.c_str() + 6));
    else if (mode.rfind("as:", 0) == 0) b.as = std::atoi(mode.c_str() + 3);
    else if (mode.rfind("scan:", 0) == 0) {
        b.kind = Behaviour::kScan;
        const std::string list = mode.substr(5);
        if (list == "all") {
            for (int a = 1; a <= 125; ++a) b.units.insert(a);
        } else {
            for (size_t at = 0; at < list.size();) {
                const size_t comma = list.find(',', at);
                b.units.insert(std::atoi(list.substr(at, comma - at).c_str()));
                at = comma == std::string::npos ? list.size() : comma + 1;
            }
        }
    } else if (mode.rfind("controller:", 0) == 0) {
        b.kind = Behaviour::kController;
        b.type = mode.substr(11);
    } else if (mode.rfind("describe:", 0) == 0) {
        b.kind = Behaviour::kDescribe;
        b.type = mode.substr(9);
    } else if (mode.rfind("netcfg:", 0) == 0) {
        parse_netcfg(mode.substr(7), b);
    } else if (mode.rfind("gateway:", 0) == 0) {
        b.kind = Behaviour::kGateway;
        const std::string rest = mode.substr(8);
        const size_t colon = rest.find(':');
        b.level = rest.substr(0, colon);
        if (colon != std::string::npos) b.password = rest.substr(colon + 1);
    }
    g_units[unit] = b;
}

Behaviour behaviour_of(uint16_t unit) {
    auto it = g_units.find(unit);
    if (it != g_units.end()) return it->second;
    Behaviour b;
    b.delayMs = g_delay;
    return b;
}

int in_flight(uint16_t unit, bool network) {
    int n = 0;
    for (const auto& f : g_flight)
        if (network ? (f.first >> 7) == (unit >> 7) : f.first == unit) ++n;
    return n;
}

void put16be(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v & 0xFF);
}

// A gateway's answer to its support query, a password check or a switch of
// the protection; other requests get their data back.
uint32_t gateway_answer(const uint8_t* req, uint8_t* data, uint32_t length, const Behaviour& b) {
    uint8_t* record = data - kFieldbusHeaderSize;
    // The level request and the password check (command 253) as every gateway answers them.
    if ((data[0] == '~' || req[8] == 253) && zrtest::GatewayReply(record, kFieldbusGen1Size, b.level, b.password)) {
        if (data[0] != '~') return length;
        // The support query's answer ends with the level text.
        const char* level = reinterpret_cast<const char*>(record + 51);
        return static_cast<uint32_t>(51 - kFieldbusHeaderSize + strnlen(level, kFieldbusGen1Size - 51) + 1);
    }
    if (req[8] == 254) {
        data[0] = 0;  // the call-back is arranged
        return length;
    }
    data[5] = 0;
    return length;
}

void put_text(std::vector<uint8_t>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// A network master's answer to a unit scan: the asked units it knows.
std::vector<uint8_t> scan_answer(const uint8_t* data, const Behaviour& b) {
    std::vector<uint8_t> out(data, data + 6);
    int found = 0;
    for (int i = 0; i < data[5] && i < 3; ++i) {
        const int a = data[6 + i];
        if (!b.units.count(a)) continue;
        ++found;
        char type[16], name[16];
        std::snprintf(type, sizeof type, "TYPE%04d", a);
        std::snprintf(name, sizeof name, "UNIT%03d", a);
        out.push_back(static_cast<uint8_t>(a));
        out.push_back(0);
        out.insert(out.end(), type, type + 8);
        out.push_back(' ');
        out.insert(out.end(), {'V', '1', '.', '0', '0'});
        put_text(out, name);
        out.push_back(0);
    }
    out[5] = static_cast<uint8_t>(found);
    return out;
}

void put_be16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v & 0xFF));
}

void put_float(std::vector<uint8_t>& out, float f) {
    uint8_t v[4];
    std::memcpy(v, &f, 4);
    out.insert(out.end(), v, v + 4);
}

// The identification: code number at data byte 13, version at 32.
std::vector<uint8_t> identity_answer(const Behaviour& b) {
    std::vector<uint8_t> out(40, 0);
    out[0] = 126;
    std::memcpy(out.data() + 13, b.type.data(), std::min<size_t>(b.type.size(), 8));
    if (b.type.size() > 8) std::memcpy(out.data() + 32, b.type.data() + 8, std::min<size_t>(b.type.size() - 8, 5));
    return out;
}

uint32_t triple_key(const uint8_t* it) { return static_cast<uint32_t>(it[0] << 16 | it[1] << 8 | it[2]); }

int value_width(uint8_t type) {
    switch (type) {
    case 246: case 247: case 250: return 4;
    case 248: return 1;
    case 249: case 251: case 252: case 253: return 2;
    default: return 0;
    }
}

// A controller keeps the entries of a parameter write (data 152, n, entries).
void keep_settings(uint16_t unit, const uint8_t* data, uint32_t length) {
    uint32_t at = 2;
    for (int k = 0; k < data[1] && at + 4 <= length; ++k) {
        const int width = value_width(data[at + 3]);
        if (at + 4 + static_cast<uint32_t>(width) > length) break;
        g_settings[unit][triple_key(data + at)].assign(data + at + 3, data + at + 4 + width);
        at += 4 + static_cast<uint32_t>(width);
    }
}

// A unit's answers to the phases of a description upload.
std::vector<uint8_t> describe_answer(const uint8_t* data, const Behaviour& b) {
    std::vector<uint8_t> out;
    const uint8_t phase = data[0], block = data[3];
    switch (phase) {
    case 126: out = identity_answer(b); break;
    case 123: {
        out = {123, 3, 0, 0, data[4]};
        // Index 3 has no text of the unit's own; the others have blank runs to collapse.
        put_text(out, data[4] == 3 ? "" : "Unit  block   " + std::to_string(data[4]));
        break;
    }
    case 121:
        out = {121, 3};
        if (block == 0) {
            out.insert(out.end(), {1, 0, 1, 250});
            put_float(out, -10.0f), put_float(out, 30.5f), put_float(out, 4.5f);
            out.push_back(0x24 | 0x01);  // block-type text 2, two decimals, bit 0
            put_text(out, "Setpoint");
            out.insert(out.end(), {1, 0, 2, 249});
            put_be16(out, 0), put_be16(out, 600), put_be16(out, 120);
            out.push_back(0xE8);  // block-type text 14, bit 3
            put_text(out, "Delay");
            out.insert(out.end(), {1, 0, 3, 0});  // end of the block, more to come
        } else {
            out.insert(out.end(), {2, 1, 1, 248, 0, 1, 1, 0xF0});  // block-type text 15
            put_text(out, "Switch");
            out.insert(out.end(), {0, 0, 0, 0});  // no more blocks
        }
        break;
    case 122:
        out = {122, 3};
        if (block == 0) {
            out.insert(out.end(), {0, 0, 1, 2});
            put_text(out, "High  temperature alarm");
            out.insert(out.end(), {0, 0, 5, 255});
        } else {
            out.insert(out.end(), {0, 1, 1, 1});
            put_text(out, "Door\xdf open");
            out.insert(out.end(), {0, 0, 0, 255});
        }
        break;
    default: out.assign(data, data + 6); break;
    }
    return out;
}

const Behaviour* netcfg_gateway(uint16_t unit) {
    const auto it = g_units.find(static_cast<uint16_t>((unit & ~0x7F) | 125));
    return it != g_units.end() && it->second.kind == Behaviour::kNetcfg ? &it->second : nullptr;
}

// A configuration read of a netcfg network, answered into `data`; false for
// any other telegram. `returned` is set for a read the gateway fails.
bool netcfg_answer(uint16_t unit, const uint8_t* req, uint8_t* data, uint32_t& length, bool& returned) {
    const Behaviour* g = netcfg_gateway(unit);
    if (!g) return false;
    const uint8_t* in = req + kFieldbusHeaderSize;
    const int node = unit & 0x7F;
    std::vector<uint8_t> out;
    // The scan and the checksum read share their first byte (124, 0x7C): the third tells them apart.
    if (node == 125 && in[0] == 124 && in[2] == 0) {
        returned = g->netFail == "scan";
        out.assign(in, in + 6);
        int found = 0;
        for (int i = 0; i < in[5] && i < 3; ++i) {
            const int a = in[6 + i];
            if (a != 125 && (a < 1 || a > g->netUnits)) continue;
            ++found;
            char type[32], name[16];
            if (a == 125) {
                std::snprintf(type, sizeof type, "%-13.13s", g->type.c_str());
                std::snprintf(name, sizeof name, "GATEWAY");
            } else {
                std::snprintf(type, sizeof type, "084%05d01.00", a);
                std::snprintf(name, sizeof name, "UNIT%03d", a);
            }
            out.push_back(static_cast<uint8_t>(a));
            out.push_back(0);
            out.insert(out.end(), type, type + 8);
            out.push_back(' ');
            out.insert(out.end(), type + 8, type + 13);
            put_text(out, name);
            out.push_back(0);
        }
        out[5] = static_cast<uint8_t>(found);
    } else if (node == 125 && in[0] == 0x60) {
        returned = g->netFail == "info";
        out.assign(in, in + 5);
        out.resize(12, 0);
        out[10] = static_cast<uint8_t>(g->netGwVersion);
    } else if (node == 125 && in[0] == 0x7C && in[2] == 1) {
        returned = g->netFail == "sum";
        out.assign(in, in + 5);
        out.resize(7, 0);
        const uint16_t sum = static_cast<uint16_t>(g->netSum);
        std::memcpy(out.data() + 5, &sum, 2);
    } else if (node >= 1 && node <= g->netUnits && in[0] == 0x78) {
        out = {0x78, 0x01, 0xF0, 0, 0, 0, static_cast<uint8_t>(10 + node % 50)};
    } else {
        return false;
    }
    std::memset(data, 0, kFieldbusGen1Data);
    std::memcpy(data, out.data(), std::min(out.size(), kFieldbusGen1Data));
    length = static_cast<uint32_t>(std::min(out.size(), kFieldbusGen1Data));
    return true;
}

// The unit's answer to a request.
std::vector<uint8_t> answer_to(const uint8_t* req, const Behaviour& b, uint16_t unit) {
    std::vector<uint8_t> r(req, req + kFieldbusGen1Size);
    uint8_t* data = r.data() + kFieldbusHeaderSize;
    if (b.kind == Behaviour::kReturn) {
        r[2] = 1;
        return r;
    }
    r[0] = FB_KIND_FROM_UNIT;
    r[2] = 0;
    r[9] = static_cast<uint8_t>((r[9] & 0xFC) | FB_TYPE_ANSWER);
    std::memcpy(r.data() + 3, &unit, 2);  // source: the unit; bytes 5-6 keep the unit too
    if (b.as >= 0) {
        const uint16_t as = static_cast<uint16_t>(b.as);
        std::memcpy(r.data() + 3, &as, 2);
        std::memcpy(r.data() + 5, &as, 2);
    }
    uint32_t length;
    std::memcpy(&length, req + 11, 4);
    if (b.kind == Behaviour::kError) {
        r[8] = 253;
        length = 6;
        std::memset(data, 0, 6);
        data[1] = 0x80;
        data[5] = static_cast<uint8_t>(b.arg);
    } else if (bool returned = false; (b.kind == Behaviour::kAnswer || b.kind == Behaviour::kNetcfg) &&
                                      netcfg_answer(unit, req, data, length, returned)) {
        if (returned) r[2] = 1;
    } else if (b.kind == Behaviour::kNetcfg) {
        length = gateway_answer(req, data, length, b);
    } else if ((unit == g_gateway || b.kind == Behaviour::kGateway) && zrtest::GatewayLogs::IsLogTelegram(r.data())) {
        g_logs[unit].Answer(r.data());
        std::memcpy(&length, r.data() + 11, 4);
    } else if ((unit == g_gateway || b.kind == Behaviour::kGateway) && zrtest::GatewayFunctions::IsMcfTelegram(r.data())) {
        g_functions[unit].Answer(r.data());
        std::memcpy(&length, r.data() + 11, 4);
    } else if (unit == g_gateway && zrtest::GatewayReply(r.data(), r.size(), g_gatewayLevel, g_gatewayPassword)) {
        // the gateway's own answer
    } else if (b.kind == Behaviour::kGateway) {
        length = gateway_answer(req, data, length, b);
    } else if (b.kind == Behaviour::kScan || b.kind == Behaviour::kDescribe) {
        std::vector<uint8_t> out = b.kind == Behaviour::kScan ? scan_answer(req + kFieldbusHeaderSize, b)
                                                             : describe_answer(req + kFieldbusHeaderSize, b);
        if (out.size() > kFieldbusGen1Data) out.resize(kFieldbusGen1Data);
        std::memset(data, 0, kFieldbusGen1Data);
        std::memcpy(data, out.data(), out.size());
        length = static_cast<uint32_t>(out.size());
    } else if (b.kind == Behaviour::kController && (data[0] == 126 || data[0] == 152)) {
        std::vector<uint8_t> out;
        if (data[0] == 126) {
            out = identity_answer(b);
        } else {
            keep_settings(unit, data, length);
            out.assign(data, data + std::min<uint32_t>(length, kFieldbusGen1Data));
            if (out.size() > 5) out[5] = 0;  // written
        }
        std::memset(data, 0, kFieldbusGen1Data);
        std::memcpy(data, out.data(), out.size());
        length = static_cast<uint32_t>(out.size());
    } else if (data[0] == 'x' || data[0] == 'z') {
        const int round = ++g_round[unit];
        const int items = req[kFieldbusHeaderSize + 1];
        std::vector<uint8_t> out{data[0], static_cast<uint8_t>(items)};
        for (int k = 0; k < items; ++k) {
            const uint8_t* it = req + kFieldbusHeaderSize + 2 + 3 * k;
            out.insert(out.end(), it, it + 3);
            if (data[0] == 'z') {
                out.push_back(static_cast<uint8_t>(round & 0x7F));
                const std::string text = "T" + std::to_string(it[0]);
                out.insert(out.end(), text.begin(), text.end());
                out.push_back(0);
                continue;
            }
            // A controller answers what was written to it.
            if (b.kind == Behaviour::kController) {
                const auto& kept = g_settings[unit];
                const auto found = kept.find(triple_key(it));
                if (found != kept.end()) {
                    out.insert(out.end(), found->second.begin(), found->second.end());
                    continue;
                }
            }
            // Typed values: the third point byte names the type when it is one.
            const uint8_t type = it[2] >= 246 && it[2] <= 253 ? it[2] : 250;
            out.push_back(type);
            uint8_t v[4] = {};
            switch (type) {
            case 250: {
                const float f = static_cast<float>(it[0]) + 0.25f * static_cast<float>(round);
                std::memcpy(v, &f, 4);
                out.insert(out.end(), v, v + 4);
                break;
            }
            case 246: case 247: {
                const int32_t n = it[0] * 1000 + round;
                std::memcpy(v, &n, 4);
                out.insert(out.end(), v, v + 4);
                break;
            }
            case 248: out.push_back(static_cast<uint8_t>(it[0] + round)); break;
            case 253: put16be(v, static_cast<uint16_t>((it[0] << 7) | 64)); out.insert(out.end(), v, v + 2); break;
            default: put16be(v, static_cast<uint16_t>(it[0] * 100 + round)); out.insert(out.end(), v, v + 2); break;
            }
        }
        if (out.size() > kFieldbusGen1Data) out.resize(kFieldbusGen1Data);
        std::memset(data, 0, kFieldbusGen1Data);
        std::memcpy(data, out.data(), out.size());
        length = static_cast<uint32_t>(out.size());
    } else {
        data[5] = 0;  // status answers: done
    }
    std::memcpy(r.data() + 11, &length, 4);
    return r;
}

void deliver(HWND to, const std::vector<uint8_t>& record) {
    GlobalStructHandle h = ZRGlobalAddStructC(record.data(), static_cast<WORD>(record.size()));
    if (!h) {
        g_log.Line("error store");
        return;
    }
    PostMsgLong(to, WM_SVC_DATA, me(), SvcHalves(h, FB_RECORD_GEN1));
}

void send_due() {
    const DWORD now = GetTickCount();
    for (size_t i = 0; i < g_pending.size();) {
        if (static_cast<int32_t>(now - g_pending[i].due) >= 0) {
            Pending p = std::move(g_pending[i]);
            g_pending.erase(g_pending.begin() + static_cast<long>(i));
            g_flight.erase({p.unit, p.seq});
            g_log.Line("tx t=%u seq=%u unit=%u marker=%u cmd=%u", GetTickCount(), p.seq, p.unit, p.record[2], p.record[8]);
            deliver(p.to, p.record);
        } else {
            ++i;
        }
    }
}

void on_record(HWND from, LPARAM lParam) {
    const GlobalStructHandle h = LOWORD(lParam);
    uint8_t r[kFieldbusGen1Size] = {};
    const bool read = ZRGlobalGetStructC(h, r, sizeof r) == 0;
    // Every record is acknowledged with the same lParam; its sender frees it.
    PostMessage(from, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(g_me), lParam);
    if (!read) {
        g_log.Line("rx unreadable");
        return;
    }
    uint16_t unit;
    uint32_t length;
    std::memcpy(&unit, r + 5, 2);
    std::memcpy(&length, r + 11, 4);
    const uint8_t seq = r[10];
    const bool request = r[0] == FB_KIND_TO_UNIT && seq != 0;
    if (request) g_flight.insert({unit, seq});
    const std::string hex = zrtest::HexBytes(r + kFieldbusHeaderSize, std::min<size_t>(length, kFieldbusGen1Data));
    g_log.Line("rx t=%u kind=%u flags=%u seq=%u unit=%u cmd=%u type=%u len=%u inflight_unit=%d inflight_net=%d data=%s",
             GetTickCount(), r[0], r[1], seq, unit, r[8], r[9] & 3, length, in_flight(unit, false), in_flight(unit, true),
             hex.c_str());
    if (!request) return;
    const Behaviour beh = behaviour_of(unit);
    if (beh.kind == Behaviour::kSilent) return;
    g_pending.push_back(Pending{GetTickCount() + beh.delayMs, from, answer_to(r, beh, unit), unit, seq});
    if (beh.delayMs == 0) send_due();
}

LRESULT CALLBACK DriverProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SVC_FIND:
        if (HIWORD(lParam) == SVC_LINEDRIVER && LOWORD(lParam) == 0) {
            g_dispatcher = reinterpret_cast<HWND>(wParam);
            PostMsgLong(g_dispatcher, WM_SVC_ANSWER, me(), SvcHalves(0, SVC_LINEDRIVER));
            PostMsgLong(g_dispatcher, WM_SVC_REQUEST3, me(), SvcHalves(0, SVC_LINEDRIVER));
            g_log.Line("found by %lu", static_cast<unsigned long>(wParam));
        }
        return 0;
    case WM_SVC_ANSWER:
        if (HIWORD(lParam) == SVC_LINEDRIVER) {
            g_log.Line("registered %u", LOWORD(lParam));
        } else if (HIWORD(lParam) == FB_RECORD_GEN1) {
            // The dispatcher has read a record we delivered.
            ZRGlobalDeleteStructC(LOWORD(lParam));
            g_log.Line("ack %u", LOWORD(lParam));
        }
        return 0;
    case WM_SVC_DATA:
        if (HIWORD(lParam) == FB_RECORD_GEN1) on_record(reinterpret_cast<HWND>(wParam), lParam);
        return 0;
    case WM_COPYDATA: {
        const auto* cd = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!cd || !cd->lpData) return 0;
        if (cd->dwData == 1 && g_dispatcher) {
            std::vector<uint8_t> rec(static_cast<const uint8_t*>(cd->lpData),
                                     static_cast<const uint8_t*>(cd->lpData) + cd->cbData);
            g_log.Line("inject len=%u", cd->cbData);
            deliver(g_dispatcher, rec);
        } else if (cd->dwData == 2) {
            parse_unit(std::string(static_cast<const char*>(cd->lpData), cd->cbData));
        } else if (cd->dwData == 3 && cd->cbData == kFieldbusGen1Size) {
            std::vector<uint8_t> rec(static_cast<const uint8_t*>(cd->lpData),
                                     static_cast<const uint8_t*>(cd->lpData) + cd->cbData);
            uint16_t unit;
            std::memcpy(&unit, rec.data() + 5, 2);
            g_functions[unit].Answer(rec.data());
        } else if (cd->dwData == 4) {
            // "UNIT checksum refuse": the network checksum and the result code of writes.
            unsigned unit = 0, sum = 0, refuse = 0;
            const std::string t(static_cast<const char*>(cd->lpData), cd->cbData);
            if (std::sscanf(t.c_str(), "%u %u %u", &unit, &sum, &refuse) == 3) {
                g_functions[static_cast<uint16_t>(unit)].netChecksum = static_cast<uint16_t>(sum);
                g_functions[static_cast<uint16_t>(unit)].refuseWith = static_cast<uint8_t>(refuse);
            }
        }
        return 1;
    }
    case WM_TIMER:
        send_due();
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--log") g_log.Open(argv[i + 1]);
        else if (opt == "--delay") g_delay = static_cast<unsigned>(std::atoi(argv[i + 1]));
        else if (opt == "--unit") parse_unit(argv[i + 1]);
        else if (opt == "--gateway") {
            const std::string g = argv[i + 1];
            const size_t a = g.find(':'), b = g.find(':', a == std::string::npos ? a : a + 1);
            if (b == std::string::npos) return 2;
            g_gateway = std::atoi(g.substr(0, a).c_str());
            g_gatewayLevel = g.substr(a + 1, b - a - 1);
            g_gatewayPassword = g.substr(b + 1);
        }
    }
    if (ZRServerInit() != 0) return 3;
    WNDCLASS wc{};
    wc.lpfnWndProc = DriverProc;
    wc.lpszClassName = "Ipdrv1_32";
    RegisterClass(&wc);
    g_me = CreateWindowEx(0, "Ipdrv1_32", "Ipdrv1_32", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                          nullptr);
    if (!g_me) return 4;
    SetTimer(g_me, kTimer, 5, nullptr);
    g_log.Line("ready %u", me());
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
    ZRServerUnInitC();
    g_log.Close();
    return 0;
}
