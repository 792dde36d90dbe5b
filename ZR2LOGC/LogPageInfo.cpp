// The page of decoded samples of one point and the conversions of raw unit values.
#include <cstring>

#include "ZR2LOGC.h"

bool LogPageInfo::Add(float value) {
    if (m_count >= kMaxValues) return false;
    m_values[m_count++] = value;
    return true;
}

void LogPageInfo::Clear() {
    m_count = 0;
    byFlags = 0;
    m_values[0] = 0.0f;
}

bool LogPageInfo::DropLast() {
    if (m_count == 0) return false;
    --m_count;
    return true;
}

float RawToFloat(uint32_t raw, int valueType) {
    switch (valueType) {
    case 1: return static_cast<float>(static_cast<int8_t>(raw & 0xFF));
    case 2:
    case 8: return static_cast<float>(raw & 0xFF);
    case 3: return static_cast<float>(static_cast<int16_t>(raw & 0xFFFF));
    case 4: return static_cast<float>(raw & 0xFFFF);
    case 5: return static_cast<float>(static_cast<int32_t>(raw));
    case 6: return static_cast<float>(static_cast<uint64_t>(raw));
    case 7: {
        float f;
        std::memcpy(&f, &raw, 4);
        return f;
    }
    default: return 4294967296.0f;
    }
}

float NoValueMarker(int valueType) { return valueType == 3 || valueType == 4 ? -32768.0f : 4294967296.0f; }
