// The collector's small routines: the big-endian codec of second-generation
// telegrams, the local wall-clock time base and its clock, message boxes,
// address texts and the message pump.
#include <cstdio>
#include <cstring>

#include "ZR2LOGC.h"
#include "ZR32.h"
#include "ZRTexts.h"

namespace {
std::atomic<CollectorClock> g_clock{nullptr};
}

void SetCollectorClock(CollectorClock clock) { g_clock = clock; }

time_t CollectorNow() {
    CollectorClock c = g_clock.load();
    return c ? c() : time(nullptr);
}

int32_t LocalWallSeconds(time_t moment) {
    struct tm t {};
    zrm_localtime(&moment, &t);
    return LocalWallClockSeconds(t);
}

int32_t FamilyNow(int family) {
    const time_t now = CollectorNow();
    return family == kFamilySC ? static_cast<int32_t>(now) : LocalWallSeconds(now);
}

// ---- codec ----
const uint8_t* ReadByte(const uint8_t* p, uint8_t* value) {
    if (value) *value = p[0];
    return p + 1;
}

const uint8_t* ReadWord(const uint8_t* p, uint16_t* value) {
    if (value) *value = static_cast<uint16_t>(p[0] << 8 | p[1]);
    return p + 2;
}

const uint8_t* ReadLong(const uint8_t* p, uint32_t* value) {
    if (value) *value = static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | p[2] << 8 | p[3];
    return p + 4;
}

const uint8_t* ReadBytes(const uint8_t* p, void* dest, size_t count) {
    if (dest) std::memcpy(dest, p, count);
    return p + count;
}

const uint8_t* ReadAddressBlock(const uint8_t* p, uint8_t* block6) {
    uint32_t address;
    uint8_t a, b;
    p = ReadLong(p, &address);
    p = ReadByte(p, &a);
    p = ReadByte(p, &b);
    if (block6) {
        std::memcpy(block6, &address, 4);
        block6[4] = a;
        block6[5] = b;
    }
    return p;
}

const uint8_t* ReadText(const uint8_t* p, char* dest, size_t max) {
    const size_t keep = max >= 2 ? max - 2 : 0;
    size_t n = 0;
    while (*p) {
        if (dest && n < keep) dest[n] = static_cast<char>(*p);
        ++n;
        ++p;
    }
    if (dest && max) dest[n < keep ? n : keep] = 0;
    return p + 1;
}

const uint8_t* ReadWideText(const uint8_t* p, char16_t* dest, size_t max) {
    for (size_t n = 0; n < max + 1; ++n) {
        uint16_t c;
        p = ReadWord(p, &c);
        if (dest) dest[n] = c;
        if (c == 0) return p;
    }
    if (dest) dest[max] = 0;
    return p;
}

uint8_t* WriteByte(uint8_t* p, uint8_t value) {
    *p = value;
    return p + 1;
}

uint8_t* WriteWord(uint8_t* p, uint16_t value) {
    p[0] = static_cast<uint8_t>(value >> 8);
    p[1] = static_cast<uint8_t>(value);
    return p + 2;
}

uint8_t* WriteLong(uint8_t* p, uint32_t value) {
    p = WriteWord(p, static_cast<uint16_t>(value >> 16));
    return WriteWord(p, static_cast<uint16_t>(value));
}

uint8_t* WriteText(uint8_t* p, const char* text, size_t max) {
    const size_t keep = max >= 2 ? max - 2 : 0;
    for (size_t n = 0; n < keep && text[n]; ++n) *p++ = static_cast<uint8_t>(text[n]);
    *p++ = 0;
    return p;
}

int ValueSize(int valueType) {
    switch (valueType) {
    case 1: case 2: case 8: return 1;
    case 3: case 4: return 2;
    case 5: case 6: case 7: return 4;
    default: return 0;
    }
}

bool HexToBytes(const char* hex, uint8_t* bytes16) {
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    uint8_t out[16];
    for (int i = 0; i < 16; ++i) {
        const int hi = nibble(hex[2 * i]);
        if (hi < 0) return false;
        const int lo = nibble(hex[2 * i + 1]);
        if (lo < 0) return false;
        out[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    std::memcpy(bytes16, out, 16);
    return true;
}

// ---- time ----
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int month, int year) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 1 && IsLeapYear(year)) return 29;
    return month >= 0 && month < 12 ? days[month] : 0;
}

int32_t LocalWallClockSeconds(const struct tm& t) {
    int64_t sum = 0;
    for (int y = 70; y < t.tm_year; ++y) sum += IsLeapYear(y + 1900) ? 31622400 : 31536000;
    for (int m = 0; m < t.tm_mon; ++m) sum += static_cast<int64_t>(DaysInMonth(m, t.tm_year + 1900)) * 86400;
    sum += static_cast<int64_t>(t.tm_mday - 1) * 86400 + t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec;
    return static_cast<int32_t>(sum);
}

// ---- user interface ----
std::string CollectorText(int id) {
    char buf[256] = {};
    ZRGetStringTxt(id, buf, sizeof buf);
    return buf;
}

int ShowTextMessage(int textId) {
    MessageBeep(0);
    char text[200] = {};
    ZRGetStringTxt(textId, text, sizeof text);
    return MessageBox(nullptr, text, CollectorText(IDS_INFORMATION).c_str(), MB_OK);
}

void ShowDatabaseError(const char* table, short status) {
    char error[50] = {}, code[50] = {};
    ZRGetStringTxt(IDS_DB_ERROR, error, sizeof error);
    ZRGetStringTxt(IDS_RETURN_CODE, code, sizeof code);
    char text[300];
    std::snprintf(text, sizeof text, "%s '%s' %s = %hd", error, table, code, status);
    MessageBeep(0);
    MessageBox(nullptr, text, CollectorText(IDS_ERROR).c_str(), MB_OK | MB_ICONSTOP);
}

std::string FormatVirtualAddress(uint32_t a) {
    char text[32];
    std::snprintf(text, sizeof text, "%02u.%03u.%03u:%04u", a >> 26, (a >> 18) & 0xFF, (a >> 10) & 0xFF, a & 0x3FF);
    return text;
}

std::string CollectingLine(const std::string& text, int group, int probe) {
    char line[200];
    std::snprintf(line, sizeof line, "%s  %s: %-3d,  %s: %-2d", text.c_str(), CollectorText(IDS_GROUP).c_str(), group,
                  CollectorText(IDS_PROBE).c_str(), probe);
    return line;
}

std::string UtcAscTime(time_t when) {
    struct tm t {};
    if (!zrm_gmtime(&when, &t)) return {};
    char buf[64] = {};
    if (!asctime_r(&t, buf)) return {};
    std::string text = buf;
    if (text.size() > 40) text.clear();
    return text;
}

std::string SCPageStartText() {
    const time_t start = GetPrivateProfileInt("ZRSC_LOG_FLAG", "SC_LOG_STARTTIME", 0, TeskIniFile());
    if (start == 0) return {};
    return UtcAscTime(start);
}

void PumpWaitingMessages() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.hwnd && IsWindow(m.hwnd) && IsDialogMessage(m.hwnd, &m)) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

void LoadLogOnTexts(LogOnTexts& texts) {
    static const int kIds[9] = {66, 61, 67, 68, 60, 62, 63, 1, 133};
    std::memset(&texts, 0, sizeof texts);
    for (int i = 0; i < 9; ++i) ZRGetStringTxt(kIds[i], texts.slot[i], sizeof texts.slot[i]);
}

UnitLogOnBlock LogOnBlockOf(const UnitCollectRequest& unit) {
    UnitLogOnBlock block{};
    static_assert(sizeof(UnitCollectRequest) <= sizeof(UnitLogOnBlock));
    std::memcpy(&block, &unit, sizeof unit);
    return block;
}

std::string LogCollectionOn() {
    char value[10] = {};
    GetPrivateProfileString("ZR2LOGC", "LogCollectionOn", "", value, sizeof value, TeskIniFile());
    return value;
}

void SetLogCollectionOn(const char* value) { WritePrivateProfileString("ZR2LOGC", "LogCollectionOn", value, TeskIniFile()); }
