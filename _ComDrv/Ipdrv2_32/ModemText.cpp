// The modem's texts: the response table and the AT command writer's split.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "DbTypes.h"
#include "ModemLine.h"
#include "VNETCNF.h"
#include "ZR32.h"

namespace ipdrv2 {

namespace {

// One event's two texts; a modem line that contains either of them counts as that event.
struct Response {
    const char* a;
    const char* b;
};

// The index is the event code, so the order of the rows must stay; row 0 is not searched.
const Response kResponses[11] = {
    {"IGNORE", "DuMmY"},     {"OK", "DuMmY"},          {"CONNECT", "\x01\xFF"},       {"RING", "DuMmY"},
    {"NO CARRIER", "DuMmY"}, {"ERROR", "%Error: Unknown"}, {"NO DIALTONE", "NO DIAL TONE"}, {"BUSY", "Local"},
    {"NO ANSWER", "DuMmY"},  {"DELAYED", "DuMmY"},     {"BLACKLISTED", "DuMmY"},
};

}  // namespace

int ModemResponse(const std::string& line) {
    // Texts are looked for anywhere in the line, so "CONNECT 9600" gives 2; a line that fits two
    // rows takes the higher code.
    for (int code = 10; code >= 1; --code)
        if (line.find(kResponses[code].a) != std::string::npos || line.find(kResponses[code].b) != std::string::npos)
            return code;
    return 0;
}

std::string UnitAddressText(uint32_t key) {
    char text[24];
    // Key 0x04040401 has 1 in each of the four fields and gives "01.001.001:0001".
    std::snprintf(text, sizeof text, "%.2u.%.3u.%.3u:%.4u", key >> 26, (key >> 18) & 0xFF, (key >> 10) & 0xFF,
                  key & 0x3FF);
    return text;
}

std::string AtTraceText(const std::string& text) {
    if (text.size() < 2) return {};
    std::string out = text;
    for (char& c : out) {
        const unsigned char u = static_cast<unsigned char>(c);
        // strchr also finds the terminating zero of its list, so the next line has to test for a
        // zero character separately.
        const bool keep = (u < 0x80 && std::isalnum(u)) || u == 0x04 || std::strchr("&=\\%*)-+,:>/", c);
        if (!keep || c == 0) c = ' ';
    }
    return out;
}

std::string ReadyToDialUnitText(uint32_t key) {
    std::string text = UnitAddressText(key);
    static bool opened = false;
    // A failed open is tried again at the next call; until one succeeds the address stands alone.
    if (!opened) opened = DbOpenC("VNETCNF", -2) <= 0;  // read-only
    if (!opened) return text;
    VNETCNF row{};
    if (DbGetC("VNETCNF", 0, &key, sizeof key, &row, sizeof row, DbOpGetEqual, 0) != DbStatusOk) return text;
    std::string name;
    for (size_t i = 0; i < 33 && row.szGrp3[i]; ++i)
        name += row.szGrp3[i] < 0x100 ? static_cast<char>(row.szGrp3[i]) : '?';
    return text + "  " + name;
}

bool NextAtCommand(std::string& buffer, std::string& send) {
    if (buffer.compare(0, 2, "AT") != 0) return false;
    size_t i = 1;
    // "AT&FATE0S0=1&D2V1" stops at i = 4: "AT&F" is sent and "ATE0S0=1&D2V1" stays for the next
    // call.
    for (; i < buffer.size(); ++i)
        if (buffer[i] == 'A' || (i + 1 < buffer.size() && buffer[i + 1] == 'T')) break;
    if (i + 1 < buffer.size() && buffer[i] == 'A' && buffer[i + 1] == 'T') {
        send = buffer.substr(0, i) + "\r\n";
        buffer.erase(0, i);
    } else {
        // A stop at another letter before a T sends the whole buffer: "ATDT5" goes out complete
        // and leaves "DT5", which ends the sequence at the next call.
        send = buffer + "\n";
        buffer = i < buffer.size() ? buffer.substr(i) : std::string();
    }
    return true;
}

}  // namespace ipdrv2
