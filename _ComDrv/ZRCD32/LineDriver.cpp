// Records to and from the line drivers: the start-up records, the records
// the line drivers deliver (answers, returned requests, unit telegrams) and
// their acknowledgements.
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "ZR32.h"
#include "FunctionClass.h"
#include "ZRCD32.h"

namespace zrcd {

namespace {

// The records of kind 16 the dispatcher has handed a line driver: each is
// freed when the line driver acknowledges it.
std::unordered_set<GlobalStructHandle> g_toUnits;

unsigned own() { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(D().window)); }

uint8_t type_of(const uint8_t* r) { return r[9] & 3; }
uint8_t sub_code_of(const uint8_t* r) { return static_cast<uint8_t>(r[9] >> 2); }
uint32_t length_of(const uint8_t* r) {
    uint32_t n;
    std::memcpy(&n, r + 11, 4);
    return n;
}

void answer_line_driver(WPARAM to, LPARAM lParam) {
    PostMessage(reinterpret_cast<HWND>(to), WM_SVC_ANSWER, reinterpret_cast<WPARAM>(D().window), lParam);
}

// The unit a delivered record comes from: bytes 5-6 of a first-generation
// record, the u32 at 19 of a second-generation one.
uint32_t delivered_unit(int generation, const uint8_t* r) { return RecordDestination(generation, r); }

// Clears the busy slot of the record's sequence number while it still holds the record's unit.
void clear_busy(int generation, const uint8_t* r) { D().busy.ClearFor(r[10], delivered_unit(generation, r)); }

// A unit's own request answered in place (kind 16, origin 1, type 3) to line driver 0.
void answer_unit_request(uint8_t* r, uint32_t length) {
    r[0] = FB_KIND_TO_UNIT;
    r[1] = static_cast<uint8_t>((r[1] & 0xC0) | 0x20 | kOriginUnit);
    r[2] = 255;
    std::memcpy(r + 3, &D().ownAddress, 2);
    r[9] = static_cast<uint8_t>((r[9] & 0xFC) | FB_TYPE_ANSWER);
    std::memcpy(r + 11, &length, 4);
    PostToLineDriver(0, r);
}

void handle_gen1(HWND from, uint8_t* r) {
    const Timing& t = D().timing;
    const uint8_t* data = r + kFieldbusHeaderSize;
    const uint32_t length = length_of(r);
    if (r[2] != 0) {
        // The line driver returns the request undelivered.
        clear_busy(0, r);
        CompleteRequest(0, r, kFailed, static_cast<uint8_t>(t.messageRetry + 1), true);
        return;
    }
    const uint8_t command = r[8];
    auto as_answer = [&] {
        clear_busy(0, r);
        if (type_of(r) == FB_TYPE_ANSWER) CompleteRequest(0, r, kAnswered, 0, true);
    };
    switch (command) {
    case 31: case 32: case 33: case 35: case 37:
        if (data[0] == 250 && type_of(r) == FB_TYPE_NONE)
            HandleUnitAlarm(0, r, from);
        else
            as_answer();
        return;
    case 253:
        if (type_of(r) == FB_TYPE_ANSWER && length == 6 && data[1] == 0x80 && data[5] >= 22 && data[5] <= 28) {
            if (data[5] == 22) {
                RemoteLinkConnected(0, r);
            } else {
                clear_busy(0, r);
                CompleteRequest(0, r, kFailed, static_cast<uint8_t>(t.messageRetry + 1), true);
            }
        } else if (r[0] == FB_KIND_FROM_UNIT && type_of(r) == FB_TYPE_REQUEST && sub_code_of(r) == 0 && length == 5 &&
                   data[0] == 's' && data[2] == 5) {
            r[kFieldbusHeaderSize + 5] = 3;  // the status the unit asked for
            answer_unit_request(r, 6);
        } else {
            as_answer();
        }
        return;
    case 254:
        if (r[0] == FB_KIND_FROM_UNIT && type_of(r) == FB_TYPE_REQUEST && sub_code_of(r) == 0 && length == 0)
            answer_unit_request(r, 0);
        else if (r[0] == FB_KIND_FROM_UNIT && type_of(r) == FB_TYPE_NONE && sub_code_of(r) == 7 && length == 10) {
            HandleConnectNotice(r);
            r[kFieldbusHeaderSize] = 0;
            answer_unit_request(r, 1);
        }
        else
            as_answer();
        return;
    default: return;  // commands below 31 and the others are not handled
    }
}

void handle_gen2(HWND from, uint8_t* r) {
    if (r[2] != 0 || r[8] != '#') return;  // a returned record ends by the time-out scan
    const Timing& t = D().timing;
    auto answered = [&] {
        clear_busy(1, r);
        if (type_of(r) == FB_TYPE_ANSWER) CompleteRequest(1, r, kAnswered, 0, true);
    };
    switch (r[kGen2Function]) {
    case 1: HandleUnitConnect(r, from); return;
    case 2: {
        const uint8_t status = r[kGen2Status];
        if (status <= 2) {
            if (status == 0) RemoteLinkConnected(1, r);
            answered();
            if (status == 1) {
                uint32_t unit;
                std::memcpy(&unit, r + kGen2UnitAddress, 4);
                RemoteLinkClose(unit, 35);
            }
        } else if ((status == 255 || status == 254) && r[kGen2Error] >= 23 && r[kGen2Error] <= 28) {
            // 254: the line driver could not make the call
            clear_busy(1, r);
            CompleteRequest(1, r, kFailed, static_cast<uint8_t>(t.messageRetry + 1), true);
        }
        return;
    }
    case 6: case 45: case 101: case 171: answered(); return;
    case 170:
        if (r[kGen2Status] == 9 || r[kGen2Status] == 15) HandleUnitAlarm(1, r, from);
        return;
    default: return;
    }
}

}  // namespace

void BuildRequestHeader(uint8_t* r, uint8_t kind, uint8_t command, uint8_t type, uint8_t subCode, uint8_t sequence,
                        uint32_t length) {
    r[0] = kind;
    r[1] = static_cast<uint8_t>((r[1] & 0xC0) | 0x20);
    r[2] = 255;
    std::memcpy(r + 3, &D().ownAddress, 2);
    r[5] = r[6] = 0;
    r[7] = 0;
    r[8] = command;
    r[9] = static_cast<uint8_t>((type & 3) | ((subCode & 0x3F) << 2));
    r[10] = sequence;
    std::memcpy(r + 11, &length, 4);
}

bool PostToLineDriver(int generation, const uint8_t* record, HWND to) {
    const WORD size = static_cast<WORD>(generation ? kFieldbusGen2Size : kFieldbusGen1Size);
    if (!to) to = D().lineDrivers[generation ? 1 : 0];
    GlobalStructHandle h = ZRGlobalAddStructC(record, size);
    if (!h) return false;
    if (!to || !PostMsgLong(to, WM_SVC_DATA, own(), SvcHalves(h, generation ? FB_RECORD_GEN2 : FB_RECORD_GEN1))) {
        // Nobody to take it: the structure would never be freed.
        ZRGlobalDeleteStructC(h);
        DispatcherTrace("ZRCD32: no line driver %d for a record\n", generation);
    } else if (record[0] == FB_KIND_TO_UNIT) {
        g_toUnits.insert(h);
    }
    return true;
}

void WithdrawFromLineDriver(const uint8_t* record) {
    HWND to = D().lineDrivers[1];
    if (!to) return;
    GlobalStructHandle h = ZRGlobalAddStructC(record, kFieldbusGen2Size);
    if (!h) return;
    if (!PostMsgLong(to, WM_SVC_DATA, own(), SvcHalves(h, comdrv::kWithdrawRecord)))
        ZRGlobalDeleteStructC(h);
    else
        g_toUnits.insert(h);
}

void FreeOnAcknowledgement(GlobalStructHandle handle) { g_toUnits.insert(handle); }

bool IsLineDriver(WPARAM wParam) {
    HWND w = reinterpret_cast<HWND>(wParam);
    return w && (w == D().lineDrivers[0] || w == D().lineDrivers[1]);
}

void FreeStructure(GlobalStructHandle handle) {
    if (ZRGlobalDeleteStructC(handle) != 0) FatalBox(IDS_MEMORY_ACCESS, MB_OK | MB_ICONWARNING);
}

void HandleLineDriverRecord(HWND, WPARAM wParam, LPARAM lParam) {
    const WORD code = HIWORD(lParam);
    const GlobalStructHandle h = LOWORD(lParam);
    if (!IsLineDriver(wParam)) {
        DispatcherTrace("ZRCD32: record %u from window %lu, which is no line driver, refused\n", code,
                        static_cast<unsigned long>(wParam));
        answer_line_driver(wParam, lParam);
        return;
    }
    const int generation = code == FB_RECORD_GEN2 ? 1 : 0;
    uint8_t r[kFieldbusGen2Size];
    const size_t size = generation ? kFieldbusGen2Size : kFieldbusGen1Size;
    uint8_t whole[kFieldbusGen2Size];
    int32_t stored = -1;
    bool ok = ReadStructure(h, whole, size, kFieldbusHeaderSize, &stored);
    if (ok) {
        // Data bytes that the record does not cover read as '0'.
        const size_t covered = stored < 0 || static_cast<size_t>(stored) > size ? size : static_cast<size_t>(stored);
        std::memset(r, generation ? 0 : '0', size);
        std::memcpy(r, whole, covered);
        const uint32_t length = length_of(r);
        const uint32_t capacity = generation ? static_cast<uint32_t>(size - kGen2LengthBaseDelivered) : kFieldbusGen1Data;
        if (length > capacity) {
            DispatcherTrace("ZRCD32: record from the line driver with data length %u refused\n", length);
            ok = false;
        }
    }
    if (ok) {
        if (generation)
            handle_gen2(reinterpret_cast<HWND>(wParam), r);
        else
            handle_gen1(reinterpret_cast<HWND>(wParam), r);
    }
    answer_line_driver(wParam, lParam);
}

void AcknowledgeDuringPortSetup(HWND, WPARAM wParam, LPARAM lParam) {
    const WORD code = HIWORD(lParam);
    if (code != FB_RECORD_GEN1 && code != FB_RECORD_GEN2) return;
    --D().setupAnswers;
    AnswerClient(wParam, FB_ACCEPTED, code);
}

void HandleLineDriverAnswer(HWND, WPARAM wParam, LPARAM lParam) {
    const WORD code = HIWORD(lParam);
    if (code != FB_RECORD_GEN1 && code != FB_RECORD_GEN2 && code != comdrv::kWithdrawRecord &&
        code != comdrv::kCopiesEnded)
        return;  // 42 and the others need nothing
    if (!IsLineDriver(wParam)) return;
    if (code == comdrv::kCopiesEnded) {
        CopiesEnded(LOBYTE(LOWORD(lParam)), HIBYTE(LOWORD(lParam)));
        return;
    }
    if (code == comdrv::kWithdrawRecord && g_toUnits.count(LOWORD(lParam))) {
        uint8_t r[kFieldbusGen2Size];
        if (ZRGlobalGetStructC(LOWORD(lParam), r, sizeof r) == 0) Withdrawn(r);
    }
    if (g_toUnits.erase(LOWORD(lParam))) FreeStructure(LOWORD(lParam));
}

// ---- the start-up records for the first-generation line driver ----

bool SetupPcPort(bool force) {
    const char* tesk = TeskIniFile();
    char text[8] = {};
    GetPrivateProfileString("SetUp", "PCSysAdr", "001:125", text, sizeof text, tesk);
    D().ownAddress = ParseSystemAddress(text);
    char port[2] = {};
    GetPrivateProfileString("SetUp", "PCport", "1", port, sizeof port, TeskIniFile());
    char key[] = "COM1:";
    key[3] = port[0] ? port[0] : '1';
    const int baud = static_cast<int>(GetProfileInt("ports", key, 9600));
    static const int kRates[] = {0, 1200, 2400, 4800, 9600};
    uint8_t index = 0;
    for (uint8_t i = 0; i < 5; ++i)
        if (kRates[i] == baud) index = i;
    if (force) index = 0;
    uint8_t r[kFieldbusGen1Size] = {};
    BuildRequestHeader(r, FB_KIND_PORT_SETUP, 255, 0, 0, 1, 13);
    const uint8_t data[13] = {10, 0, 22, 0, '-', 0, 'B', 12, 3, index, static_cast<uint8_t>(key[3] - '0'), 1, 0};
    std::memcpy(r + kFieldbusHeaderSize, data, sizeof data);
    if (!PostToLineDriver(0, r)) FatalBox(IDS_MEMORY_ACCESS, MB_OK | MB_ICONWARNING);
    return D().lineDrivers[0] && IsWindow(D().lineDrivers[0]);
}

void SendLineStart() {
    uint8_t r[kFieldbusGen1Size] = {};
    BuildRequestHeader(r, FB_KIND_LINE_START, 255, 0, 0, 1, 16);
    const uint16_t base = static_cast<uint16_t>(D().ownAddress & 0xFF80);
    const uint16_t first = static_cast<uint16_t>(base + 1), master = static_cast<uint16_t>(base + 125);
    const uint8_t data[16] = {7, 2, static_cast<uint8_t>(first & 0xFF), static_cast<uint8_t>(first >> 8),
                              static_cast<uint8_t>(master & 0xFF), static_cast<uint8_t>(master >> 8),
                              0, 0, 0, 0, 0, 255, 127, 1, 0, 0};
    std::memcpy(r + kFieldbusHeaderSize, data, sizeof data);
    if (!PostToLineDriver(0, r)) FatalBox(IDS_MEMORY_ACCESS, MB_OK | MB_ICONWARNING);
}

void SendLineStatusQuery() {
    uint8_t r[kFieldbusGen1Size] = {};
    BuildRequestHeader(r, FB_KIND_LINE_STATUS, 32, 0, 0, 1, 115);
    if (!PostToLineDriver(0, r)) FatalBox(IDS_MEMORY_ACCESS, MB_OK | MB_ICONWARNING);
}

void HandlePortSetupAnswer(HWND, WPARAM wParam, LPARAM lParam) {
    if (HIWORD(lParam) != FB_RECORD_GEN1 || !IsLineDriver(wParam)) return;
    Dispatcher& d = D();
    const GlobalStructHandle h = LOWORD(lParam);
    uint8_t kind = 0;
    const bool read = ZRGlobalGetStructC(h, &kind, 1) == 0;
    if (read && kind == FB_KIND_PORT_SETUP) {
        if (!d.portSetupDone) {
            SendLineStart();
            d.portSetupDone = true;
        } else if (d.alarmReceiver) {
            AnswerClient(reinterpret_cast<WPARAM>(d.alarmReceiver), FB_ACCEPTED, SVC_FIELDBUS);
        }
    } else if (read && kind == FB_KIND_LINE_START) {
        SendLineStatusQuery();
    } else if (read && kind == FB_KIND_LINE_STATUS) {
        ++d.setupAnswers;
        if (d.setupAnswers == 5)
            SetupPcPort(false);
        else
            SendLineStatusQuery();
    }
    FreeStructure(h);
}

}  // namespace zrcd
