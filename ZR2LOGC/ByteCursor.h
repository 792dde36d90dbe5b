// A reading position in a received record that never passes the record's end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ZR2LOGC.h"

struct ByteCursor {
    const uint8_t* p;
    const uint8_t* end;
    bool Has(size_t n) const { return static_cast<size_t>(end - p) >= n; }
    bool Byte(uint8_t& v) {
        if (!Has(1)) return false;
        p = ReadByte(p, &v);
        return true;
    }
    bool Word(uint16_t& v) {
        if (!Has(2)) return false;
        p = ReadWord(p, &v);
        return true;
    }
    bool Long(uint32_t& v) {
        if (!Has(4)) return false;
        p = ReadLong(p, &v);
        return true;
    }
    bool Skip(size_t n) {
        if (!Has(n)) return false;
        p += n;
        return true;
    }
    // The unit's 6-byte time: seconds, then two bytes; the second 1 = summer time.
    bool Time(int32_t& t, uint16_t* extra = nullptr) {
        uint32_t s;
        uint8_t a, b;
        if (!Long(s) || !Byte(a) || !Byte(b)) return false;
        t = static_cast<int32_t>(s) + (b == 1 ? 3600 : 0);
        if (extra) *extra = static_cast<uint16_t>(a << 8 | b);
        return true;
    }
};
