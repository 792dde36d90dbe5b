// The records the scan hands to the dispatcher and to the alarm receiver:
// connect records, scan and callback requests of both generations, the
// alarm record and the system event.
#include <cstdio>
#include <cstring>

#include <zrplatform/tz.h>

#include "FieldbusRequest.h"
#include "ServiceMessage.h"
#include "Taskrun32.h"

namespace {

// Copies byte by byte because the fields sit at odd offsets such as 5 and 11; the value keeps the
// machine's own byte order.
void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
void Put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
// Stores the high byte first whatever the machine's order: 0x01020304 becomes 01 02 03 04.
void PutBe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

uint16_t LowWord(HWND w) { return static_cast<uint16_t>(reinterpret_cast<UINT_PTR>(w) & 0xFFFF); }

// Zeroes the whole record before setting its bytes, so a builder must write its own fields after
// this call. The size must be at least 10.
void Header(uint8_t* r, size_t size, uint8_t flags, uint8_t command, uint8_t type) {
    std::memset(r, 0, size);
    r[1] = flags;
    r[8] = command;
    r[9] = type;
}

}  // namespace

// Fills exactly 20 bytes with six zero-terminated fields at offsets 0, 5, 8, 11, 14 and 17, so 7
// March 2024 begins "2024", "03", "07". The caller's buffer must hold all 20; the remainders keep
// each number within its width.
void TimeText(time_t t, char* text) {
    struct tm tm {};
    zrm_localtime(&t, &tm);
    std::memset(text, 0, 20);
    std::snprintf(text, 5, "%04u", static_cast<unsigned>(tm.tm_year + 1900) % 10000u);
    const int fields[] = {tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    for (int i = 0; i < 5; ++i) std::snprintf(text + 5 + 3 * i, 3, "%02u", static_cast<unsigned>(fields[i]) % 100u);
}

ScanConnectRequest ConnectRequestOf(const ScanUnit& u) {
    ScanConnectRequest c{};
    if (u.kind == kKindGateway) {
        c.kind = 33;
        std::memcpy(c.gen1.domain, "00", 2);
        // For sysAdr "003:125" this gives network "003" and node "125"; the remainder keeps the
        // text to three digits.
        std::snprintf(c.gen1.network, sizeof c.gen1.network, "%03u", static_cast<unsigned>(u.Network()) % 1000u);
        std::snprintf(c.gen1.node, sizeof c.gen1.node, "%03u", static_cast<unsigned>(u.Node()) % 1000u);
    } else {
        c.kind = 35;
        c.gen2.address = u.address;
    }
    return c;
}

void BuildGen1Scan(const ScanUnit& u, uint8_t* r) {
    Header(r, kFieldbusGen1Size, 0x22, 254, 1);
    // Network 3 and node 125 pack to 3 * 128 + 125 = 509. The two stay apart as long as the node
    // is below 128.
    Put16(r + 5, static_cast<uint16_t>(u.Network() * 128 + u.Node()));
}

void BuildGen2Scan(const ScanUnit& u, uint8_t* r) {
    Header(r, kFieldbusGen2Size, 0x22, 35, 1);
    r[0] = 16;
    Put32(r + kGen2UnitAddress, u.address);
    r[kGen2Function] = 1;
}

void BuildGen1Callback(const ScanUnit& u, HWND scan, uint8_t* r) {
    BuildGen1Scan(u, r);
    // Replaces the type byte that BuildGen1Scan has just set, so it must follow that call.
    r[9] = 0x18;
    Put32(r + 11, 11);
    r[19] = 1;
    r[20] = static_cast<uint8_t>(u.Network());
    r[21] = static_cast<uint8_t>(u.Node());
    Put16(r + 24, LowWord(scan));
}

void BuildGen2Callback(const ScanUnit& u, const VNETCNF& net, HWND scan, uint8_t* r) {
    Header(r, kFieldbusGen2Size, 0x21, 35, 1);
    r[0] = 16;
    r[2] = 255;
    Put32(r + kGen2UnitAddress, u.address);
    r[kGen2Function] = 1;
    // The variable block starts at 33 and p walks through it, since the name's length shifts
    // everything behind it.
    size_t p = 33;
    Put16(r + p, 0);
    p += 2;
    // Stops at a zero character or after 33, so the name field needs no terminator; characters go
    // out high byte first.
    for (size_t i = 0; i < 33 && net.ro_sid_szDestName[i]; ++i) {
        const char16_t c = net.ro_sid_szDestName[i];
        r[p++] = static_cast<uint8_t>(c >> 8);
        r[p++] = static_cast<uint8_t>(c & 0xFF);
    }
    r[p++] = 0;
    r[p++] = 0;
    PutBe32(r + p, net.ro_sid_u_uPW);
    p += 4;
    r[p++] = 0;
    r[p++] = 255;
    Put32(r + p, u.address);
    p += 4;
    Put16(r + p, LowWord(scan));
    p += 2;
    // Can be written only once p is final. A name of four characters gives 2 + 8 + 2 + 4 + 2 + 4 +
    // 2 = 24.
    Put32(r + 11, static_cast<uint32_t>(p - 33));
}

void SendScanAlarm(const ScanUnit& u, bool raised, int failText) {
    TaskrunState& g = Tr();
    if (!g.receiver) return;
    const ScanSettings s = ReadScanSettings();
    const std::string name = u.name.substr(0, 16);
    GlobalStructHandle h = 0;
    WORD kind;
    if (s.alarmType == 1) {
        AlarmRecord a{};
        if (u.kind == kKindGateway) {
            a.byNetAdr = static_cast<uint8_t>(u.Network());
            a.byBusAdr = static_cast<uint8_t>(u.Node());
        } else {
            // Bits 10 to 17 hold the same address part that FindScanRow uses as its third key
            // text.
            a.byNetAdr = static_cast<uint8_t>((u.address >> 10) & 0xFF);
        }
        a.uVirAddr = u.VirtualAddress();
        a.byAlarmStat = raised ? 1 : 0;
        TimeText(TrNow(), a.dtAOpsTid);
        std::snprintf(a.szIdCodeZRA, sizeof a.szIdCodeZRA, "%s", name.c_str());
        std::snprintf(a.szAlarmTxt, sizeof a.szAlarmTxt, "%s", TrText(raised ? 425 : 426, 31).c_str());
        std::snprintf(a.szUserTxt, sizeof a.szUserTxt, "%s", TrText(424, 31).c_str());
        a.APrio = 1;
        a.byDeviceType = u.kind == kKindGateway ? 33 : static_cast<uint8_t>(u.msgType);
        h = ZRGlobalAddStructC(&a, sizeof a);
        kind = ALARM_CODE_RECORD;
    } else {
        // This record kind reports failures only; a cleared alarm sends nothing.
        if (!raised) return;
        SystemEventRecord e{};
        e.number[0] = '5';
        // TimeText writes through the whole time member, which must therefore span 20 bytes laid
        // out as in its text fields.
        TimeText(TrNow(), reinterpret_cast<char*>(&e.time));
        const bool gw = u.kind == kKindGateway;
        std::snprintf(e.text, sizeof e.text, "%s  %s:%s:%s %s", TrText(failText, 80).c_str(), gw ? "000" : u.domain,
                      gw ? "000" : u.subnet, u.sysAdr, name.c_str());
        h = ZRGlobalAddStructC(&e, sizeof e);
        kind = SYSEVENT_CODE_RECORD;
    }
    // Posts only when a handle was obtained; the receiver gets the record through that handle and
    // tells the two kinds apart by the code.
    if (h) PostMsgLong(g.receiver, WM_SVC_DATA, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(g.mainWindow)),
                       SvcHalves(h, kind));
}
