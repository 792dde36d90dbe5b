// The log-on blocks the log-on dialog tests ask with: a first-generation
// unit on network 3, and a second-generation unit 03.034.131:0005 with an
// account "op", caller "PC1" and code 1234.
#pragma once

#include <cstring>
#include <cstdint>

#include "ZRLogOn.h"

namespace zrtest {

constexpr uint32_t kLogOnUnit2 = (3u << 26) | (34u << 18) | (131u << 10) | 5u;

inline void SetLogOnName(char16_t* dest, const char* text) {
    for (size_t i = 0; text[i]; ++i) {  // the field may stand at an odd address: written bytewise
        const char16_t c = static_cast<char16_t>(text[i]);
        std::memcpy(dest + i, &c, sizeof c);
    }
}

inline UnitLogOnBlock LogOnBlock(int16_t kind, int16_t callBack = 0) {
    UnitLogOnBlock b{};
    b.kind = kind;
    b.callBack = callBack;
    if (kind == '#') {
        b.address = kLogOnUnit2;
        b.device = 0x1234;
        b.authorizationCode = 1234;
        SetLogOnName(b.accountName, "op");
        SetLogOnName(b.callerName, "PC1");
    } else {
        b.address = 3u << 10;  // network 3
    }
    return b;
}

}  // namespace zrtest
