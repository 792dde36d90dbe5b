// A gateway's answers to the requests of the password dialogs, for the
// stand-ins that play one: its level text ('~') and its password check ('z').
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "AreaState.h"

namespace zrtest {

// Turns `r`, a copy of a first-generation request of `size` bytes, into the
// gateway's answer when the request is one of these two; false otherwise.
inline bool GatewayReply(uint8_t* r, size_t size, const std::string& level, const std::string& password) {
    switch (r[19]) {
    case '~':
        std::memset(&r[51], 0, size - 51);
        std::memcpy(&r[51], level.data(), std::min(level.size(), size - 52));
        return true;
    case 'z': {
        zr32::area::Password sent{};
        std::memcpy(sent.data(), &r[24], sent.size());
        const zr32::area::Password given = sent == zr32::area::Password{} ? sent : zr32::area::Unscramble(sent);
        r[24] = given == zr32::area::FromText(password) ? 0 : 1;
        return true;
    }
    default: return false;
    }
}

}  // namespace zrtest
