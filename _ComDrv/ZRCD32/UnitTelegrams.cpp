// The units' own telegrams: alarms of both generations turned into alarm
// records for the alarm receiver and acknowledged, the connect telegrams of
// second-generation units and the connect notices handed to the windows
// that wait for them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "CommonHelpers.h"
#include "DbTypes.h"
#include "NETCNF.h"
#include "SCLink.h"
#include "VNETCNF.h"
#include "ZR32.h"
#include "ZRCD32.h"
#include "ZRCDES.h"

namespace zrcd {

namespace {

// The identity of the last second-generation connect.
LidRecord g_lastConnect{};
// Windows that asked for a call-back or opened a remote connection: the
// only ones a connect notice is handed to.
std::set<HWND> g_noticeWindows;

// The last second-generation alarms handed to the receiver, each as its
// telegram from the sub-function on (unit address, alarm, state, unit time,
// texts). A unit sends an alarm again until it is acknowledged; when the
// acknowledgement was lost, the repetition is acknowledged again but is not
// a new alarm.
std::vector<std::vector<uint8_t>> g_gen2Alarms;
// With 64 alarms kept, gen2_alarm drops the oldest before it adds another.
constexpr size_t kGen2AlarmsKept = 64;

uint32_t length_of(const uint8_t* r) {
    uint32_t n;
    std::memcpy(&n, r + 11, 4);
    return n;
}

uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}
float be_float(const uint8_t* p) {
    const uint32_t v = be32(p);
    float f;
    // Copies the bit pattern instead of converting the number: 0x3FC00000 becomes 1.5.
    std::memcpy(&f, &v, 4);
    return f;
}

// Reads zero-terminated texts out of a telegram without passing its end.
struct Cursor {
    // p does not move beyond end. At the end a text comes out empty and a byte as 0, so callers
    // can read a short telegram field by field; has() tells a missing value from a zero where that
    // matters.
    const uint8_t* p;
    const uint8_t* end;
    // An 8-bit text up to its terminator, which the cursor moves past.
    std::string text() {
        std::string s;
        while (p < end && *p) s.push_back(static_cast<char>(*p++));
        if (p < end) ++p;
        return s;
    }
    // A wide text, high byte first.
    std::u16string wide() {
        std::u16string s;
        while (p + 1 < end && (p[0] || p[1])) {
            s.push_back(static_cast<char16_t>(be16(p)));
            p += 2;
        }
        // Steps over the two-byte terminator. A single byte left at the end cannot form a
        // character, and the cursor goes to the end.
        p = p + 1 < end ? p + 2 : end;
        return s;
    }
    void skip(size_t n) { p = static_cast<size_t>(end - p) > n ? p + n : end; }
    uint8_t byte() { return p < end ? *p++ : 0; }
    bool has(size_t n) const { return static_cast<size_t>(end - p) >= n; }
};

void put_text(char* to, size_t field, const std::string& s, size_t max) {
    std::memset(to, 0, field);
    // The field is zeroed and its last byte is left out of the copy, so the text is terminated
    // whatever max says.
    std::memcpy(to, s.data(), std::min({s.size(), max, field - 1}));
}

std::string ansi(const std::u16string& w, size_t max) {
    std::string s;
    for (char16_t c : w) {
        if (s.size() >= max) break;
        // Characters from 256 up have no single-byte form here and become a question mark.
        s.push_back(c < 256 ? static_cast<char>(c) : '?');
    }
    return s;
}

void wide_of(const char* text, size_t size, char16_t* to) {
    char t[67] = {};
    // The copy goes into a zeroed buffer and spares its last byte, so the text is terminated even
    // if the source field is full.
    std::memcpy(t, text, std::min(size, sizeof t - 1));
    AnsiToWide(t, to, 33);
}

bool netcnf_row(int network, int address, NETCNF& row) {
    DbExRequest q{};
    q.iSqlMode = 1;
    std::snprintf(q.szSqlTail, sizeof q.szSqlTail,
                  " where szSysAdr = '%03d:%03d' and DomainAdr='00' and subnetAdr='000'", network, address);
    row = NETCNF{};
    return DbGetCEx("NETCNF", 0, nullptr, 0, &row, sizeof row, DbOpGetEqual, 0, &q) == DbStatusOk;
}

bool netcnf_by_address(int network, int address, NETCNF& row) {
    char key[8];
    // The modulo holds each number to three digits, so a key such as "003:125" fills exactly seven
    // characters and the terminator.
    std::snprintf(key, sizeof key, "%03d:%03d", network % 1000, address % 1000);
    row = NETCNF{};
    return DbGetC("NETCNF", 0, key, sizeof key, &row, sizeof row, DbOpGetEqual, 0) == DbStatusOk;
}

bool description_row(const char* type, int blockType, int blockNo, int item, ZRCDES& row) {
    ZRCDES key{};
    // All parts of the key are set and the search is for equality, unlike type_known, which looks
    // for any row of a type.
    std::memcpy(key.szDesId, type, strnlen(type, sizeof key.szDesId - 1));
    key.iBlockType = static_cast<int16_t>(blockType);
    key.iBlockNo = static_cast<int16_t>(blockNo);
    key.iParNo = static_cast<int16_t>(item);
    key.iGrp = 0;
    row = ZRCDES{};
    return DbGetC("ZRCDES", 1, &key, 22, &row, sizeof row, DbOpGetEqual, 0) == DbStatusOk;
}

// True only when the alarm's message was posted to the receiver. Callers acknowledge on that
// condition, so an alarm that reached nobody is not confirmed to the unit.
bool post_alarm(const AlarmRecord& a) {
    HWND to = D().alarmReceiver;
    GlobalStructHandle h = ZRGlobalAddStructC(&a, sizeof a);
    if (!h) return false;
    if (!to || !PostMsgLong(to, WM_SVC_DATA, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(D().window)),
                            SvcHalves(h, ALARM_CODE_RECORD))) {
        ZRGlobalDeleteStructC(h);
        DispatcherTrace("ZRCD32: no alarm receiver for the alarm of unit %u\n", a.uVirAddr);
        return false;
    }
    return true;
}

void acknowledge_gen1(const uint8_t* telegram, HWND from) {
    uint8_t r[kFieldbusGen1Size];
    // The acknowledgement is the unit's own telegram with a changed header, so the bytes not
    // touched below go back as they came.
    std::memcpy(r, telegram, sizeof r);
    r[0] = FB_KIND_TO_UNIT;
    uint8_t flags = r[1];
    if (D().mlnkInterface)
        flags = static_cast<uint8_t>((flags & ~0x27) | kOriginUnit);
    else
        flags = static_cast<uint8_t>((flags & ~0x1F) | 0x20 | kOriginUnit);
    r[1] = flags;
    r[2] = 255;
    r[9] = 3;
    // Only six data bytes are declared; the last of them, at index 5, is set to 0 below.
    const uint32_t length = 6;
    std::memcpy(r + 11, &length, 4);
    r[kFieldbusHeaderSize + 5] = 0;
    PostToLineDriver(0, r, from);
}

// A dispatcher's reply to a second-generation telegram: command 253 to the
// telegram's unit, the two words at 24 and 26 swapped, byte 31 kept.
void gen2_reply(const uint8_t* t, uint8_t* r, uint8_t flags, uint32_t length) {
    std::memset(r, 0, kFieldbusGen2Size);
    r[0] = FB_KIND_TO_UNIT;
    r[1] = flags;
    r[2] = 255;
    r[8] = 253;
    std::memcpy(r + 11, &length, 4);
    std::memcpy(r + 19, t + 19, 4);
    std::memcpy(r + 24, t + 26, 2);
    std::memcpy(r + 26, t + 24, 2);
    r[31] = t[31];
}

void acknowledge_gen2(const uint8_t* t, HWND from) {
    uint8_t r[kFieldbusGen2Size];
    gen2_reply(t, r, kOriginUnit, 12);
    r[23] = '8';
    // Bytes 29 and 30 change places compared with the telegram, as the two words at 24 and 26 do
    // in gen2_reply.
    r[29] = t[30];
    r[30] = t[29];
    r[32] = 170;
    r[33] = 137;
    // Bytes 34 to 44 return unchanged. They include bytes 37 and 38, which gen2_alarm takes as
    // block and alarm number, so the reply names the alarm it confirms.
    std::memcpy(r + 34, t + 34, 11);
    PostToLineDriver(1, r, from);
}

// The second text and priority of a first-generation alarm from the unit type's description.
void describe(AlarmRecord& a, const char* unitType) {
    ZRCDES d;
    if (unitType[0] && description_row(unitType, a.byBlockType, a.byBlockNo, a.byAlarmNo, d)) {
        put_text(a.szUserTxt, sizeof a.szUserTxt, std::string(d.szParText, strnlen(d.szParText, sizeof d.szParText)), 31);
        // The stored priority 0 to 3 becomes 1 to 4. Without a matching description the record
        // keeps the text and priority it had.
        a.APrio = static_cast<int16_t>((d.fAPrio & 3) + 1);
    }
}

void trace_mac(const char* who, const uint8_t* mac) {
    for (int i = 0; i < 6; ++i) DispatcherTrace("Inside :- %s Assign By Mac %d\n", who, mac[i]);
}

void gen1_extended(uint8_t* t, HWND from) {
    const uint8_t* data = t + kFieldbusHeaderSize;
    AlarmRecord a{};
    GetNowText(a.dtAOpsTid);
    a.byDeviceType = t[8];
    const uint8_t override = data[7];
    // Data byte 7 replaces the device type of the header only when it is one of these codes; with
    // any other value the header's type stands.
    if (override == '#' || override == 34 || override == ' ' || override == '!' || override == '$' || override == '%' ||
        override == 254)
        a.byDeviceType = override;
    // Low byte first: 0x85 and 0x01 make 0x0185 = 389. Unless the type is one of the three tested
    // next, that splits into network 3 and address 5.
    uint16_t word = static_cast<uint16_t>(data[5] | data[6] << 8);
    if (a.byDeviceType == '#' || a.byDeviceType == '%' || a.byDeviceType == 34) {
        a.byNetAdr = data[5];
        a.byBusAdr = data[6];
    } else {
        a.byNetAdr = static_cast<uint8_t>(word >> 7);
        a.byBusAdr = word & 0x7F;
    }
    // This type sends the two numbers in the opposite order.
    if (a.byDeviceType == '%') std::swap(a.byNetAdr, a.byBusAdr);
    // The address takes the low ten bits: network 3 and address 5 give 3 * 1024 + 5 = 3077. For
    // '#', '%' and 34 the value is replaced further down.
    a.uVirAddr = static_cast<uint32_t>(a.byNetAdr) << 10 | a.byBusAdr;
    a.byBlockType = data[8];
    a.byBlockNo = data[9];
    a.byAlarmNo = data[10];
    a.byAlarmStat = data[11];
    // The fields from here on have no fixed offsets: alarm text, two identity texts and a
    // four-byte time, then for some types a second text, one byte and the MAC. Each must be read
    // in this order, even if unused, to reach the next.
    Cursor c{data + 12, data + kFieldbusGen1Data};
    const std::string text = c.text();
    if (a.byDeviceType == ' ' || a.byDeviceType == '!')
        CopyUnitText(a.szAlarmTxt, text.c_str(), false, true);
    else
        put_text(a.szAlarmTxt, sizeof a.szAlarmTxt, text, 30);
    put_text(a.szIdCodeZRA, sizeof a.szIdCodeZRA, c.text(), 16);
    put_text(a.szIdCodeZRC, sizeof a.szIdCodeZRC, c.text(), 16);
    uint32_t seconds = 0;
    // A telegram that ends early leaves the time at 0, which is formatted as 1 January 1970.
    if (c.has(4)) std::memcpy(&seconds, c.p, 4);
    c.skip(4);
    FormatUnitTime(static_cast<int32_t>(seconds), AlarmTime(a));
    std::memset(a.szUserTxt, 0, sizeof a.szUserTxt);
    if (a.byDeviceType == ' ' || a.byDeviceType == '!') a.APrio = 1;

    if (a.byDeviceType == '#' || a.byDeviceType == 34 || a.byDeviceType == '%') {
        const char* who = a.byDeviceType == '%' ? "(DevType 25)" : "(DevType 23 or 22)";
        put_text(a.szUserTxt, sizeof a.szUserTxt, c.text(), 30);
        c.skip(1);
        LidRecord lid{};
        for (int i = 0; i < 6; ++i) lid.byMAC[i] = c.byte();
        trace_mac("ZRCD020ZR1AlarmHandler", lid.byMAC);
        a.APrio = 1;
        DispatcherTrace("Inside :- ZRCD020ZR1AlarmHandler%s Assign destName %s\n", who, a.szIdCodeZRC);
        DispatcherTrace("Inside :- ZRCD020ZR1AlarmHandler%s Assign Sitename %s\n", who, a.szIdCodeZRA);
        // The telegram carries no such name here; it is taken from the last connect that
        // HandleUnitConnect recorded.
        std::memcpy(lid.szUnitName, g_lastConnect.szUnitName, sizeof lid.szUnitName);
        char16_t site[33], unit[33];
        wide_of(a.szIdCodeZRA, sizeof a.szIdCodeZRA, site);
        wide_of(a.szIdCodeZRC, sizeof a.szIdCodeZRC, unit);
        if (a.byDeviceType != '%') {
            a.uVirAddr = FindOrCreateUnitAddress(site, unit, word, lid, false);
        } else {
            a.ActionCode = c.byte();
            a.ActiveState = a.byAlarmStat == 1 ? 1 : 0;
            // Block type 16 goes straight to FindOrCreateUnitAddress. Other block types are filed
            // under 44 and 1, and an address already stored for the same MAC is used first.
            if (a.byBlockType == 16) {
                a.uVirAddr = FindOrCreateUnitAddress(site, unit, word, lid, true);
            } else {
                // The word matches the two numbers set below it: 44 * 256 + 1 = 11265, the value
                // the query looks for.
                word = 0x2C01;
                a.byNetAdr = 44;
                a.byBusAdr = 1;
                DbExRequest q{};
                q.iSqlMode = 1;
                std::snprintf(q.szSqlTail, sizeof q.szSqlTail,
                              "where vn_u_Did_u_wDid = %d AND byMAC_0 = %d AND byMAC_1 = %d AND byMAC_2 = %d AND "
                              "byMAC_3 = %d AND byMAC_4 = %d AND byMAC_5 = %d",
                              11265, lid.byMAC[0], lid.byMAC[1], lid.byMAC[2], lid.byMAC[3], lid.byMAC[4], lid.byMAC[5]);
                VNETCNF row{};
                if (DbGetCEx("VNETCNF", 0, nullptr, 0, &row, sizeof row, DbOpGetEqual, 0, &q) == DbStatusOk)
                    a.uVirAddr = row.vn_u_vna_uVirAddr;
                else
                    a.uVirAddr = FindOrCreateUnitAddress(site, unit, word, lid, true);
            }
            DbExRequest q{};
            q.iSqlMode = 1;
            // The address is settled by now, whichever way it was found, and leads to the row
            // whose tUnique goes into the alarm.
            std::snprintf(q.szSqlTail, sizeof q.szSqlTail, "where vn_u_vna_uVirAddr='%u'", a.uVirAddr);
            VNETCNF row{};
            if (DbGetCEx("VNETCNF", 0, nullptr, 0, &row, sizeof row, DbOpGetEqual, 0, &q) == DbStatusOk) {
                const uint64_t created = static_cast<uint64_t>(row.tUnique);
                a.tUnique = static_cast<int64_t>(created);
            }
            a.ipAddr[0] = 0;
        }
    } else {
        a.APrio = 1;
        NETCNF unit;
        // The remaining types have no second text in the telegram. It comes from the description
        // of the unit type that NETCNF names; without a row the alarm goes out with priority 1 and
        // no such text.
        if (netcnf_row(a.byNetAdr, a.byBusAdr, unit)) {
            char type[15] = {};
            std::memcpy(type, unit.szDesId, sizeof unit.szDesId);
            describe(a, type);
        }
    }
    // Acknowledged only after the receiver's message was posted.
    if (post_alarm(a)) acknowledge_gen1(t, from);
}

void gen1_list(uint8_t* t, HWND from) {
    const uint8_t* data = t + kFieldbusHeaderSize;
    uint16_t dest;
    std::memcpy(&dest, t + 5, 2);
    // One record serves all alarms of the telegram. Address and device type are set once, so the
    // loop has to reset the text fields, or a text of one alarm would show in the next.
    AlarmRecord a{};
    a.byNetAdr = static_cast<uint8_t>(dest >> 7);
    a.byBusAdr = dest & 0x7F;
    a.uVirAddr = static_cast<uint32_t>(a.byNetAdr) << 10 | a.byBusAdr;
    a.byDeviceType = t[8];
    NETCNF unit, master;
    const bool haveUnit = netcnf_by_address(a.byNetAdr, a.byBusAdr, unit);
    // Address 125 of the same network supplies the identity text szIdCodeZRA, the unit itself
    // supplies szIdCodeZRC. Either may be missing, and its field then stays empty.
    const bool haveMaster = netcnf_by_address(a.byNetAdr, 125, master);
    char type[15] = {};
    if (haveUnit) std::memcpy(type, unit.szDesId, sizeof unit.szDesId);
    Cursor c{data + 2, data + kFieldbusGen1Data};
    // The count in the telegram is not relied on alone: the loop also ends when fewer than the
    // four leading bytes of an alarm are left.
    for (int i = 0; i < data[1] && c.has(4); ++i) {
        a.byBlockType = c.byte();
        a.byBlockNo = c.byte();
        a.byAlarmNo = c.byte();
        a.byAlarmStat = c.byte();
        GetNowText(a.dtAOpsTid);
        const std::string text = c.text();
        if (a.byDeviceType == ' ')
            CopyUnitText(a.szAlarmTxt, text.c_str(), false, true);
        else
            put_text(a.szAlarmTxt, sizeof a.szAlarmTxt, text, 30);
        std::memset(a.szIdCodeZRC, 0, sizeof a.szIdCodeZRC);
        std::memset(a.szIdCodeZRA, 0, sizeof a.szIdCodeZRA);
        std::memset(a.szUserTxt, 0, sizeof a.szUserTxt);
        if (haveUnit) put_text(a.szIdCodeZRC, sizeof a.szIdCodeZRC, std::string(unit.szIdCode, strnlen(unit.szIdCode, 17)), 16);
        if (haveMaster)
            put_text(a.szIdCodeZRA, sizeof a.szIdCodeZRA, std::string(master.szIdCode, strnlen(master.szIdCode, 17)), 16);
        a.APrio = 0;
        ZRCDES d;
        // The description adds only the second text here; the priority stays 0, unlike in
        // describe.
        if (type[0] && description_row(type, a.byBlockType, a.byBlockNo, a.byAlarmNo, d))
            put_text(a.szUserTxt, sizeof a.szUserTxt, std::string(d.szParText, strnlen(d.szParText, 32)), 30);
        if (post_alarm(a)) acknowledge_gen1(t, from);
    }
}

std::vector<uint8_t> gen2_alarm_identity(const uint8_t* t) {
    // The end follows from the stated length but is held to the record size. Bytes behind the
    // stated end do not take part in the comparison.
    const size_t end = std::min<size_t>(kGen2LengthBaseDelivered + length_of(t), kFieldbusGen2Size);
    return end > kGen2Status ? std::vector<uint8_t>(t + kGen2Status, t + end) : std::vector<uint8_t>{};
}

void gen2_alarm(const uint8_t* t, HWND from) {
    const std::vector<uint8_t> identity = gen2_alarm_identity(t);
    // A repetition is recognised by equal bytes, the unit's time included, so the same alarm
    // raised at another time counts as new.
    if (std::find(g_gen2Alarms.begin(), g_gen2Alarms.end(), identity) != g_gen2Alarms.end()) {
        DispatcherTrace("ZRCD32: alarm of unit word %04x sent again, acknowledged again\n", be16(t + 56));
        acknowledge_gen2(t, from);
        return;
    }
    AlarmRecord a{};
    a.byNetAdr = t[56];
    a.byBusAdr = t[57];
    const uint16_t word = be16(t + 56);
    uint32_t seconds = be32(t + 46);
    if (t[51] == 1) seconds += 3600;
    FormatUnitTime(static_cast<int32_t>(seconds), AlarmTime(a));
    a.byBlockType = 0;
    a.byBlockNo = t[37];
    a.byAlarmNo = t[38];
    const uint8_t state = t[45];
    a.byDeviceType = '#';
    // From byte 66 the layout depends on the text lengths: alarm text, one byte, severity, five
    // bytes, three numbers, four bytes, a text not used, unit name, site name.
    Cursor c{t + 66, t + kFieldbusGen2Size};
    const std::u16string text = c.wide();
    put_text(a.szAlarmTxt, sizeof a.szAlarmTxt, ansi(text.substr(0, 30), 30), 30);
    c.skip(1);
    const uint16_t severity = c.has(2) ? be16(c.p) : 0;
    c.skip(2);
    c.skip(5);
    float xyz[3] = {};
    for (float& f : xyz) {
        if (c.has(4)) f = be_float(c.p);
        c.skip(4);
    }
    c.skip(4);
    // The text is not needed, but it must be read to bring the cursor to the unit name.
    c.wide();
    const std::string unitName = ansi(c.wide(), 16), siteName = ansi(c.wide(), 16);
    put_text(a.szIdCodeZRC, sizeof a.szIdCodeZRC, unitName, 16);
    put_text(a.szIdCodeZRA, sizeof a.szIdCodeZRA, siteName, 16);

    const float x = xyz[0], y = xyz[1], z = xyz[2];
    // The signs make the line read as a chain of comparisons: x 21.5, y 18 and z 25 give "18.0<
    // {21.5} <25.0". Three zeros leave the text empty.
    const char r1 = y < x ? '<' : y > x ? '>' : '=';
    const char r2 = z < x ? '>' : z > x ? '<' : '=';
    if (y == 0 && z > 62.999f && z < 63 && state == 2)
        std::snprintf(a.szUserTxt, sizeof a.szUserTxt, "%.1f%c {%.3f} %c%.3f", y, r1, x, r2, z);
    else if (x != 0 || y != 0 || z != 0)
        std::snprintf(a.szUserTxt, sizeof a.szUserTxt, "%.1f%c {%.1f} %c%.1f", y, r1, x, r2, z);

    a.byAlarmStat = state;
    a.APrio = static_cast<int16_t>(severity);
    // For state 2 the severity picks status and priority: up to 64 gives 1 and 2, up to 128 gives
    // 2 and 3, up to 255 gives 3 and 4. Severity 100 thus ends as status 2, priority 3. Above 255
    // the state and the severity are kept as they are.
    if (state == 2 && severity <= 64) {
        a.byAlarmStat = 1, a.APrio = 2;
    } else if (state == 2 && severity <= 128) {
        a.byAlarmStat = 2, a.APrio = 3;
    } else if (state == 2 && severity <= 255) {
        a.byAlarmStat = 3, a.APrio = 4;
    } else if (state == 3) {
        a.byAlarmStat = 0;
        put_text(a.szUserTxt, sizeof a.szUserTxt, "***  Suppressed  ***", 30);
    } else if (state == 4) {
        a.byAlarmStat = 0;
        put_text(a.szUserTxt, sizeof a.szUserTxt, "*** UnSuppressed ***", 30);
    }
    // Must follow the branches above: an alarm with status 0 gets priority 1 whatever its severity
    // was.
    if (a.byAlarmStat == 0) a.APrio = 1;

    LidRecord lid{};
    std::memcpy(lid.szUnitName, unitName.data(), std::min(unitName.size(), sizeof lid.szUnitName - 1));
    std::memcpy(lid.szSiteName, siteName.data(), std::min(siteName.size(), sizeof lid.szSiteName - 1));
    DispatcherTrace("Inside :- ZRCD020ZR2AlarmHandler Call to  CheckAndAddLIDRecords\n");
    LidRecord known{};
    // The alarm telegram is matched by unit and site name; the MAC for the record and the address
    // search is then taken from known.
    CheckAndAddLIDRecords(lid, &known, 1);
    DispatcherTrace("Inside :- ZRCD020ZR2AlarmHandler Assign By Mac\n");
    trace_mac("ZRCD020ZR2AlarmHandler", known.byMAC);
    std::memcpy(a.byMAC, known.byMAC, 6);
    char16_t site[33], unit[33];
    AnsiToWide(siteName.c_str(), site, 33);
    AnsiToWide(unitName.c_str(), unit, 33);
    a.uVirAddr = FindOrCreateUnitAddress(site, unit, word, known, false);
    // Without an address the alarm is neither posted nor acknowledged nor remembered, so a
    // repetition goes through the whole handling again.
    if (!a.uVirAddr) {
        DispatcherTrace("ZRCD32: alarm of unit word %04x without an address, not handed on\n", word);
        return;
    }
    if (!post_alarm(a)) return;
    if (g_gen2Alarms.size() >= kGen2AlarmsKept) g_gen2Alarms.erase(g_gen2Alarms.begin());
    // Remembered only after the post succeeded. Done earlier, a repetition of an alarm that never
    // reached the receiver would be acknowledged as already known.
    g_gen2Alarms.push_back(identity);
    acknowledge_gen2(t, from);
}

// Stores a notice and posts it to the window, when that window waits for one.
bool post_notice(HWND window, const void* notice, size_t size) {
    if (!window || !IsWindow(window)) return false;
    // The window handle comes out of a telegram, so being a live window is not enough; it must
    // have been entered by ExpectNotices.
    if (!g_noticeWindows.count(window)) {
        DispatcherTrace("ZRCD32: connect notice for window %lu, which asked for none, dropped\n",
                        static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(window)));
        return false;
    }
    GlobalStructHandle h = ZRGlobalAddStructC(notice, static_cast<WORD>(size));
    if (!h) return false;
    if (!PostMsgLong(window, WM_SVC_NOTIFY, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(D().window)),
                     SvcHalves(h, kCodeConnectNotice))) {
        ZRGlobalDeleteStructC(h);
        return false;
    }
    return true;
}

}  // namespace

void ExpectNotices(HWND window) {
    // Each call also clears out windows that no longer exist, which keeps the set from growing and
    // a handle reused by the system from inheriting the entry. erase returns the next position, so
    // the loop stays valid.
    for (auto it = g_noticeWindows.begin(); it != g_noticeWindows.end();)
        it = IsWindow(*it) ? std::next(it) : g_noticeWindows.erase(it);
    if (window) g_noticeWindows.insert(window);
}

void ForgetNotices(HWND window) { g_noticeWindows.erase(window); }

// Returns the number of source characters used, not the length written. The target needs room for
// max characters and the terminator.
size_t CopyUnitText(char* target, const char* source, bool insert, bool collapse, size_t max) {
    size_t s = 0, t = 0;
    while (source[s] && t < max) {
        // Skips a space that is followed by another, so the last one of a run is kept.
        if (collapse && source[s] == ' ' && source[s + 1] == ' ') {
            ++s;
            continue;
        }
        // Puts a space between the 16th and 17th source character when neither side has one. It
        // counts towards max; the source position does not move, so the 17th character is copied
        // right after it.
        if (insert && s == 16 && t > 0 && target[t - 1] != ' ' && source[s] != ' ') {
            target[t++] = ' ';
            if (t >= max) break;
        }
        const unsigned char ch = static_cast<unsigned char>(source[s++]);
        target[t++] = static_cast<char>(ch == 0xDF ? 0xB0 : ch);
    }
    target[t] = 0;
    return s;
}

void FormatUnitTime(int32_t seconds, DateTimeText& to) {
    unsetenv("TZ");
    tzset();
    to = DateTimeText{};
    // A negative time gives the year "1990" alone; the other fields stay zero.
    if (seconds < 0) {
        std::snprintf(to.szYear, sizeof to.szYear, "1990");
        return;
    }
    const time_t t = seconds;
    struct tm tm {};
    gmtime_r(&t, &tm);
    char text[32];
    // The modulo holds each part to its width, so the text has 14 digits and the fixed offsets
    // below are right: 86400 seconds give "19700102000000".
    std::snprintf(text, sizeof text, "%04u%02u%02u%02u%02u%02u", static_cast<unsigned>(tm.tm_year + 1900) % 10000,
                  static_cast<unsigned>(tm.tm_mon + 1) % 100, static_cast<unsigned>(tm.tm_mday) % 100,
                  static_cast<unsigned>(tm.tm_hour) % 100, static_cast<unsigned>(tm.tm_min) % 100,
                  static_cast<unsigned>(tm.tm_sec) % 100);
    std::memcpy(to.szYear, text, 4);
    char* fields[] = {to.szMonth, to.szDay, to.szHour, to.szMinute, to.szSecond};
    // Each field takes two digits from offsets 4, 6, 8, 10 and 12; no terminator is copied, the
    // fields were zeroed before.
    for (int i = 0; i < 5; ++i) std::memcpy(fields[i], text + 4 + 2 * i, 2);
}

void HandleUnitAlarm(int generation, uint8_t* record, HWND from) {
    if (generation) {
        gen2_alarm(record, from);
        return;
    }
    // Commands 31 and 32 carry a list of alarms for one unit; other commands carry a single alarm
    // with its own address and identity texts.
    const uint8_t command = record[8];
    if (command == 31 || command == 32)
        gen1_list(record, from);
    else
        gen1_extended(record, from);
}

void HandleConnectNotice(const uint8_t* record) {
    uint16_t window;
    // Only 16 bits of the window handle travel in the telegram; they are widened again for the
    // lookup.
    std::memcpy(&window, record + kFieldbusHeaderSize + 4, 2);
    post_notice(reinterpret_cast<HWND>(static_cast<UINT_PTR>(window)), record, kFieldbusGen1Size);
}

void HandleUnitConnect(const uint8_t* t, HWND from) {
    // Cleared first, so nothing of an earlier unit remains when this telegram is short.
    // gen1_extended later takes the unit name from here.
    g_lastConnect = LidRecord{};
    const uint32_t length = length_of(t);
    const uint8_t* begin = t + kGen2Status;
    Cursor c{begin, t + kFieldbusGen2Size};
    // The limit of one less than the field makes the plain copies below fit and leaves the
    // terminating zero in place.
    const std::string unitName = ansi(c.wide(), sizeof g_lastConnect.szUnitName - 1);
    const std::string siteName = ansi(c.wide(), sizeof g_lastConnect.szSiteName - 1);
    std::memcpy(g_lastConnect.szUnitName, unitName.data(), unitName.size());
    std::memcpy(g_lastConnect.szSiteName, siteName.data(), siteName.size());
    if (c.has(4)) g_lastConnect.uConnectValue = be32(c.p);
    c.skip(4);
    bool noticed = false;
    const size_t position = static_cast<size_t>(c.p - begin);
    // The block with the notice and the MAC is optional. It is read only if the stated length
    // reaches more than 10 bytes past this point and 14 bytes are there: eight, then the six of
    // the MAC.
    if (position + 10 < length && c.has(14)) {
        ConnectNotice n;
        std::memcpy(&n, c.p, sizeof n);
        const HWND window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(n.window));
        // A first word of 0 means no notice is posted, but the MAC and names are still recorded.
        if (be16(c.p) != 0) noticed = post_notice(window, &n, sizeof n);
        std::memcpy(g_lastConnect.byMAC, c.p + 8, 6);
        DispatcherTrace("Inside :- ZR2ReceiveConnect Call to  CheckAndAddLIDRecords\n");
        CheckAndAddLIDRecords(g_lastConnect, nullptr, 0);
    }
    uint8_t r[kFieldbusGen2Size];
    gen2_reply(t, r, kOriginClient, 1);
    r[32] = 2;
    r[33] = 0;
    // The unit gets its reply in every case, with or without a notice.
    PostToLineDriver(1, r, from);
    // The remote link is opened only when the waiting window was sent its notice, and opened
    // before it is reported as connected.
    if (noticed) {
        uint32_t unit;
        std::memcpy(&unit, t + kGen2UnitAddress, 4);
        RemoteLinkOpen(unit);
        RemoteLinkConnected(1, t);
    }
}

}  // namespace zrcd
