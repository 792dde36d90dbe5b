// The value model of a controller parameter: the current parameter shared
// by the change dialogs, the reading of a value text by the parameter type,
// and the choice of the change dialog after the level check.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CommonHelpers.h"
#include "Zrcb.h"

CurrentParameter g_Param;

INT_PTR CALLBACK ZRCB003ZRCAnaSetParProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ZRCB003ZRCBoolSetParProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ZRCB003ZRCTimeSetParProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ZRCB003ZRCAlmSetParProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

int TimeTextMinutes(const char* text) {
    char t[16] = {};
    int n = 0;
    for (const char* p = text; *p && n < 15; ++p)
        if (*p != ' ') t[n++] = *p;
    const char* colon = std::strchr(t, ':');
    if (!colon) return std::atoi(t) * 60;
    return std::atoi(colon + 1) + 60 * std::atoi(t);
}

uint32_t ReadValueByType(uint8_t byParType, const char* text) {
    uint32_t v = 0;
    switch (byParType) {
    case 246: case 247: v = static_cast<uint32_t>(std::strtol(text, nullptr, 10)); break;
    case 249: v = static_cast<uint16_t>(std::atoi(text)); break;
    case 252: v = static_cast<uint16_t>(std::strtol(text, nullptr, 10)); break;
    case 250: case 253: {
        const float f = std::strtof(text, nullptr);
        std::memcpy(&v, &f, 4);
        break;
    }
    case 251: v = static_cast<uint16_t>(TimeTextMinutes(text)); break;
    case 248: case 0: v = static_cast<uint16_t>(std::atoi(text)); break;
    default: break;
    }
    return v;
}

bool ChangeAllowed() {
    // Right 76 bars changes: only a signed-on user whose row could be read and
    // who does not hold it may change.
    return CheckFunctionRight(kRightBarChanges) == 1;
}

int SelectSetParDialog(HWND owner, ParamEntry* row) {
    const ZRCDES& des = g_Param.row;
    const char* name = TxtMode() && des.szParDefText[0] ? des.szParDefText : des.szParText;
    std::snprintf(g_Param.name, sizeof g_Param.name, "%.32s", name);
    TrimBlanks(g_Param.name);
    int16_t level = 0;
    if (!SignedOnUserLevel(&level) || level < des.iGrpAut) {
        ShowTextMessage(owner, 435, MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    // The text shown may be rounded; offline programming edits the value the description holds.
    auto oldValue = [&](uint8_t type) {
        if (!g_Param.storedOld) return ReadValueByType(type, g_Param.valueText);
        uint32_t stored = 0;
        std::memcpy(&stored, des.Data.bytes, 4);
        const bool wide = type == 246 || type == 247 || type == 250 || type == 253;
        return wide ? stored : stored & 0xFFFF;
    };
    int result = 0;
    switch (des.byParType) {
    case 246: case 247: case 249: case 250: case 252: case 253:
        g_Param.oldValue = oldValue(des.byParType);
        result = static_cast<int>(DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_SETANALOG), owner,
                                                 ZRCB003ZRCAnaSetParProc, 0));
        break;
    case 248:
        g_Param.oldValue = row && row->digital != 255 ? row->digital : ReadValueByType(248, g_Param.valueText);
        result = static_cast<int>(DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_SETBOOL), owner,
                                                 ZRCB003ZRCBoolSetParProc, 0));
        if (result && row) row->digital = static_cast<uint8_t>(g_Param.newValue);
        break;
    case 251:
        g_Param.oldValue = g_Param.storedOld ? oldValue(251) : static_cast<uint32_t>(TimeTextMinutes(g_Param.valueText));
        result = static_cast<int>(DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_SETTIME), owner,
                                                 ZRCB003ZRCTimeSetParProc, 0));
        break;
    case 0:
        if (g_Unit.iUSType == 31 || g_Unit.iUSType == 36 || g_Unit.iUSType == 37) return 0;
        g_Param.oldValue = 1;
        result = static_cast<int>(DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_SETALARM), owner,
                                                 ZRCB003ZRCAlmSetParProc, 0));
        break;
    default: return 0;
    }
    return result > 0 ? result : 0;
}
