// The mode words of a ZRC47 controller: read by the mode check before its
// groups are listed, and the write mode word sent before each parameter write.
#include <cstring>

#include "CommonHelpers.h"
#include "GlobalStruct.h"
#include "ServiceMessage.h"
#include "Zrcb.h"

Zrc47Modes g_Zrc47;

namespace {

unsigned Word(HWND h) { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(h)); }

// The triples of the three mode words and the write mode word.
constexpr uint8_t kModeParams[4][3] = {{18, 1, 20}, {4, 1, 1}, {12, 1, 1}, {18, 1, 16}};

GlobalStructHandle g_modeRead = 0;

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

}  // namespace

FieldbusRequest MakeTelegram(const NETCNF& unit, bool read, const uint8_t* data, uint32_t length) {
    FieldbusRequest r{};
    r.h.flags = 0x22;
    uint8_t adr[2];
    ParseSysAdrText(adr, unit.szSysAdr);
    r.h.dest = static_cast<uint16_t>(adr[0] * 128 + adr[1]);
    r.h.command = static_cast<uint8_t>(unit.iUSType & 0xFF);
    r.h.typeSub = read ? 1 : 0;
    r.h.length = length < kFieldbusGen1Data ? length : kFieldbusGen1Data;
    std::memcpy(r.data, data, r.h.length);
    return r;
}

GlobalStructHandle SendTelegram(HWND window, const FieldbusRequest& r, bool read) {
    const GlobalStructHandle h = ZRGlobalAddStructC(&r, sizeof r);
    if (!h) {
        PostMessage(window, WM_ZRCB_STEP, kStepFailed, 0);
        return 0;
    }
    PostMsgLong(g_Dispatcher, read ? WM_SVC_REQUEST2 : WM_SVC_REQUEST, Word(window),
                SvcHalves(h, read ? kReqReadTelegram : kReqWriteTelegram));
    return h;
}

GlobalStructHandle SendZrc47ModeWrite(HWND window) {
    uint8_t data[7] = {ZRC_CMD_WRITE_MODE};
    data[5] = static_cast<uint8_t>(g_Zrc47.write & 0xFF);
    data[6] = static_cast<uint8_t>(g_Zrc47.write >> 8);
    return SendTelegram(window, MakeTelegram(g_Unit, false, data, sizeof data), false);
}

INT_PTR CALLBACK ZRCB002CheckZRC47ModeProc(HWND dialog, UINT msg, WPARAM, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        InitDialogWindow(g_Instance, dialog, IDD_ZRC47CHECK, 0);
        uint8_t data[14] = {ZRC_CMD_READ_PARAMS, 4};
        for (int k = 0; k < 4; ++k) std::memcpy(data + 2 + 3 * k, kModeParams[k], 3);
        g_modeRead = SendTelegram(dialog, MakeTelegram(g_Unit, true, data, sizeof data), true);
        if (!g_modeRead) EndDialog(dialog, 0);
        return TRUE;
    }
    case WM_SVC_DATA: {
        FieldbusRequest answer{};
        const bool ok = ZRGlobalGetStructC(LOWORD(lParam), &answer, sizeof answer) == 0;
        ZRGlobalDeleteStructC(LOWORD(lParam));
        if (!ok) return TRUE;
        g_Zrc47.modes[0] = static_cast<int16_t>(Be16(answer.data + 6));
        g_Zrc47.modes[1] = static_cast<int16_t>(Be16(answer.data + 12));
        g_Zrc47.modes[2] = static_cast<int16_t>(Be16(answer.data + 18));
        g_Zrc47.write = Be16(answer.data + 24);
        g_modeRead = 0;
        EndDialog(dialog, 1);
        return TRUE;
    }
    case WM_SVC_ANSWER:
        ZRGlobalDeleteStructC(LOWORD(lParam));
        g_modeRead = 0;
        EndDialog(dialog, 0);
        return TRUE;
    case WM_ZRCB_STEP:
        EndDialog(dialog, 0);
        return TRUE;
    }
    return FALSE;
}
