// The page of decoded samples of one point and the conversions of raw unit values.
#include <cstring>

#include "ZR2LOGC.h"

// Keeps decoded samples in a fixed array in arrival order, turns raw unit values into floats, and
// copies the page to and from a flat record. Add refuses a value once the page is full, so the
// decoder hands the page over and calls Clear before it adds more.
bool LogPageInfo::Add(float value) {
    if (m_count >= kMaxValues) return false;
    m_values[m_count++] = value;
    return true;
}

// The decoder's state (lastTime, repeat, gap, rawValue) is left alone, so a run of repeats can
// carry on into the next page.
void LogPageInfo::Clear() {
    m_count = 0;
    endedBeforeStart = 0;
    m_values[0] = 0.0f;
}

// Only the count goes down; the old value stays in the array until the next Add overwrites it.
bool LogPageInfo::DropLast() {
    if (m_count == 0) return false;
    --m_count;
    return true;
}

// Types 1 and 3 are sign-extended from their low bits: raw 0xFF gives -1 as type 1 but 255 as type
// 2.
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

namespace {
template <typename T>
void Put(uint8_t* record, size_t at, T value) {
    // memcpy allows unaligned offsets such as 33 and 37; bytes keep the machine's own order.
    std::memcpy(record + at, &value, sizeof value);
}
template <typename T>
T Get(const uint8_t* record, size_t at) {
    T value;
    std::memcpy(&value, record + at, sizeof value);
    return value;
}
}  // namespace

void LogPageInfo::ToRecord(uint8_t* r) const {
    std::memset(r, 0, kRecordSize);
    Put<uint16_t>(r, 4, rawSize);
    Put<uint16_t>(r, 6, static_cast<uint16_t>(interval));
    Put<int32_t>(r, 8, firstTime);
    Put<uint16_t>(r, 12, timeExtra);
    // The interval is split in two: 86400 (0x15180) puts 0x5180 at 6 and 1 at 14.
    Put<uint16_t>(r, 14, static_cast<uint16_t>(static_cast<uint32_t>(interval) >> 16));
    Put<uint16_t>(r, 16, tokenLength);
    Put<int32_t>(r, 18, lastTime);
    r[23] = dstMarker;
    Put<uint32_t>(r, 24, rawValue);
    r[28] = dstSeen;
    r[29] = gap;
    Put<uint16_t>(r, 30, repeat);
    r[32] = lastDelta;
    Put<uint16_t>(r, 33, typeWord);
    r[35] = valueType;
    r[36] = endedBeforeStart;
    std::memcpy(r + 37, m_values, sizeof m_values);
    Put<uint16_t>(r, 8037, m_count);
    Put<uint32_t>(r, 8039, pageUnit);
    Put<uint16_t>(r, 8043, pagePoint);
}

bool LogPageInfo::FromRecord(const uint8_t* r, size_t size) {
    if (size < kRecordSize) return false;
    const uint16_t count = Get<uint16_t>(r, 8037);
    // Checked before the first assignment, so a refused record leaves the page unchanged and
    // m_count never exceeds the array.
    if (count > kMaxValues) return false;
    rawSize = Get<uint16_t>(r, 4);
    interval = static_cast<int32_t>(Get<uint16_t>(r, 6) | static_cast<uint32_t>(Get<uint16_t>(r, 14)) << 16);
    firstTime = Get<int32_t>(r, 8);
    timeExtra = Get<uint16_t>(r, 12);
    tokenLength = Get<uint16_t>(r, 16);
    lastTime = Get<int32_t>(r, 18);
    dstMarker = r[23];
    rawValue = Get<uint32_t>(r, 24);
    dstSeen = r[28];
    gap = r[29];
    repeat = Get<uint16_t>(r, 30);
    lastDelta = r[32];
    typeWord = Get<uint16_t>(r, 33);
    valueType = r[35];
    endedBeforeStart = r[36];
    std::memcpy(m_values, r + 37, sizeof m_values);
    m_count = count;
    pageUnit = Get<uint32_t>(r, 8039);
    pagePoint = Get<uint16_t>(r, 8043);
    return true;
}
