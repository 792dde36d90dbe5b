// A first-generation gateway's log memory, for the stand-ins that play one:
// it keeps the log set-ups it is given, starts, stops and deletes them and
// answers the status and set-up reads of the log telegrams (command 33).
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace zrtest {

class GatewayLogs {
public:
    struct Log {
        std::vector<uint8_t> setup;  // the set-up telegram's data as it came
        bool started = false;
    };
    std::map<int, Log> logs;
    uint32_t check = 0x1000;    // the set-up check value
    uint8_t totalKb = 64, availableKb = 48;
    int forced = 0;             // a return code every change telegram gets; 0 = none
    int maxLogs = 170;

    // Defines log n as a set-up telegram would: controller node, food
    // safety, the name, controller "ZRC03001" "1.20 " and `params`
    // parameters (block type 1, block p, parameter 10 + p, type 250).
    void Define(int n, uint8_t node, bool foodSafety, bool started, const std::string& name, int params = 2) {
        std::vector<uint8_t> d = {0x9F, 0x80, 0x01, 0xFF, 0xFF, static_cast<uint8_t>(n), node,
                                  static_cast<uint8_t>(foodSafety ? 3 : 2), 5, 0, 0xA0, 0x05, 48, 0};
        d.insert(d.end(), name.begin(), name.end());
        d.push_back(0);
        const char* id = "ZRC03001\0" "1.20 ";
        d.insert(d.end(), id, id + 14);
        d.push_back(0);
        d.push_back(static_cast<uint8_t>(params));
        for (int p = 1; p <= params; ++p) d.insert(d.end(), {1, static_cast<uint8_t>(p), static_cast<uint8_t>(10 + p), 250});
        logs[n] = Log{d, started};
    }

    // Whether the 134-byte record is a log telegram (unit type 33, one of the
    // five commands, 0x80 and the two 0xFF bytes after it).
    static bool IsLogTelegram(const uint8_t* r) {
        const uint8_t* d = r + 19;
        const bool command = d[0] == 0x3F || d[0] == 0x5F || d[0] == 0x7F || d[0] == 0x9F || d[0] == 0xBF;
        return r[8] == 33 && command && d[1] == 0x80 && d[3] == 0xFF && d[4] == 0xFF;
    }

    // Turns the 134-byte record `r` of a log telegram into the gateway's
    // answer; false (and nothing changed) when it is none.
    bool Answer(uint8_t* r) {
        if (!IsLogTelegram(r)) return false;
        uint8_t* d = r + 19;
        uint32_t length;
        std::memcpy(&length, r + 11, 4);
        if (length > 115) length = 115;
        const uint8_t op = d[0];
        const bool change = op == 0x3F || op == 0x5F || op == 0x9F || op == 0xBF;
        if (change && forced) {
            d[5] = static_cast<uint8_t>(forced);
            return true;
        }
        switch (op) {
        case 0x3F:
        case 0x5F: {
            const int count = d[5];
            for (int i = 0; i < count && 6 + i < static_cast<int>(length); ++i)
                if (!logs.count(d[6 + i])) return Code(d, 32);
            for (int i = 0; i < count && 6 + i < static_cast<int>(length); ++i) logs[d[6 + i]].started = op == 0x3F;
            return Code(d, 0);
        }
        case 0x9F: {
            const int n = d[5];
            if (logs.count(n)) return Code(d, 31);
            if (static_cast<int>(logs.size()) >= maxLogs) return Code(d, 34);
            logs[n].setup.assign(d, d + length);
            ++check;
            Code(d, 0);
            std::memcpy(d + 6, &check, 4);
            return true;
        }
        case 0xBF: {
            const int n = d[6];
            if (!logs.erase(n)) return Code(d, 32);
            ++check;
            Code(d, 0);
            std::memcpy(d + 7, &check, 4);
            return true;
        }
        case 0x7F:
            return d[2] == 0 ? Status(r) : SetupRead(r);
        default:
            return false;
        }
    }

private:
    static bool Code(uint8_t* d, int code) {
        d[5] = static_cast<uint8_t>(code);
        return true;
    }
    static void SetLength(uint8_t* r, uint32_t n) { std::memcpy(r + 11, &n, 4); }

    bool Status(uint8_t* r) {
        uint8_t* d = r + 19;
        std::memset(d + 5, 0, 115 - 5);
        d[7] = totalKb;
        d[8] = availableKb;
        for (const auto& [n, log] : logs) {
            if (n < 1 || n > 171) continue;
            const int j = n - 1;
            const int bit = 7 - 2 * (j % 4);
            d[9 + j / 4] = static_cast<uint8_t>(d[9 + j / 4] | (1u << bit) | (log.started ? 1u << (bit - 1) : 0u));
        }
        std::memcpy(d + 52, &check, 4);
        SetLength(r, 56);
        return true;
    }

    // The set-up as it is read back: one byte more after the type and six
    // before the parameter count.
    bool SetupRead(uint8_t* r) {
        uint8_t* d = r + 19;
        auto it = logs.find(d[5]);
        if (it == logs.end()) {
            d[5] = 255;
            SetLength(r, 6);
            return true;
        }
        const std::vector<uint8_t>& s = it->second.setup;
        if (s.size() < 14 + 16) {  // known without a set-up: it reads as vanished
            d[5] = 255;
            SetLength(r, 6);
            return true;
        }
        std::vector<uint8_t> out(s.begin(), s.begin() + 8);
        out[0] = 0x7F;
        out.push_back(0);
        size_t p = 8;
        out.insert(out.end(), s.begin() + p, s.begin() + p + 6);  // interval, periods
        p += 6;
        while (p < s.size() && s[p]) out.push_back(s[p++]);  // name
        out.push_back(0);
        ++p;
        out.insert(out.end(), s.begin() + p, s.begin() + p + 15);  // code, NUL, version, NUL
        p += 15;
        out.insert(out.end(), 6, 0);
        out.insert(out.end(), s.begin() + p, s.end());  // count and parameters
        if (out.size() > 115) out.resize(115);
        std::memset(d, 0, 115);
        std::memcpy(d, out.data(), out.size());
        SetLength(r, static_cast<uint32_t>(out.size()));
        return true;
    }
};

}  // namespace zrtest
