// The change dialogs of one parameter (analogue, ON/OFF, time of day, alarm
// reset): each takes the new value, checks it against the description's
// limits and, when the change goes to the unit, writes it through the
// dispatcher and waits for the write status.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CommonHelpers.h"
#include "ServiceMessage.h"
#include "Zrcb.h"

namespace {

double DesNumber(const DesValue& v, uint8_t type) {
    switch (type) {
    case 246: return v.lVal;
    case 247: return v.dwVal;
    case 249: case 0: return v.iVal;
    case 250: case 253: return v.flVal;
    case 251: return v.tVal;
    case 252: return v.wVal;
    default: return v.bVal;
    }
}

// Writes the new value, or ends the dialog at once when nothing is written.
void Confirm(HWND dialog, uint32_t value) {
    g_Param.newValue = value;
    if (!g_Param.write) {
        EndDialog(dialog, 1);
        return;
    }
    EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
    if (!SendParameterWrite(dialog, g_Unit, g_Param.row, value)) EndDialog(dialog, 0);
}

INT_PTR Common(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam, int id, void (*init)(HWND), bool (*take)(HWND)) {
    switch (msg) {
    case WM_INITDIALOG:
        InitDialogWindow(g_Instance, dialog, id, 0);
        SetWindowText(dialog, g_Param.name);
        g_Param.owner = dialog;
        init(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            if (!take(dialog)) return TRUE;
        } else if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
        }
        return TRUE;
    case WM_SVC_ANSWER:
        if (HIWORD(lParam) != kReqWriteParameter) return FALSE;
        ReleaseParameterWrite();
        g_Param.writeStatus = LOWORD(lParam);
        EndDialog(dialog, ShowWriteStatus(dialog, LOWORD(lParam)) ? 1 : 0);
        return TRUE;
    case WM_ZRCB_STEP:
        if (wParam == kStepFailed) {
            ShowTextMessage(dialog, 201, MB_OK | MB_ICONINFORMATION);
            EndDialog(dialog, 0);
        }
        return TRUE;
    }
    return FALSE;
}

void InitAnalog(HWND dialog) {
    char text[16];
    std::snprintf(text, sizeof text, "%s", g_Param.valueText);
    TrimBlanks(text);
    SetDlgItemText(dialog, IDC_VALUE, text);
}

bool TakeAnalog(HWND dialog) {
    const ZRCDES& row = g_Param.row;
    char text[16] = {};
    GetDlgItemText(dialog, IDC_VALUE, text, sizeof text);
    TrimBlanks(text);
    char* end = nullptr;
    const double number = std::strtod(text, &end);
    const double lo = DesNumber(row.Min, row.byParType), hi = DesNumber(row.Max, row.byParType);
    if (!text[0] || (end && *end)) {
        MessageBox(dialog, g_IllegalInput, "", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (lo < hi && (number < lo || number > hi)) {
        char msg[96];
        std::snprintf(msg, sizeof msg, "%s %.2f - %.2f", g_RangeText, lo, hi);
        MessageBox(dialog, msg, "", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    Confirm(dialog, ReadValueByType(row.byParType, text));
    return true;
}

void InitBool(HWND dialog) {
    SetDlgItemText(dialog, IDC_ON, g_OnText);
    SetDlgItemText(dialog, IDC_OFF, g_OffText);
    CheckRadioButton(dialog, IDC_ON, IDC_OFF, g_Param.oldValue ? IDC_ON : IDC_OFF);
}

bool TakeBool(HWND dialog) {
    Confirm(dialog, IsDlgButtonChecked(dialog, IDC_ON) == BST_CHECKED ? 1 : 0);
    return true;
}

void InitTime(HWND dialog) {
    SetDlgItemInt(dialog, IDC_HOURS, g_Param.oldValue / 60, FALSE);
    SetDlgItemInt(dialog, IDC_MINUTES, g_Param.oldValue % 60, FALSE);
}

bool TakeTime(HWND dialog) {
    BOOL okH = FALSE, okM = FALSE;
    const UINT h = GetDlgItemInt(dialog, IDC_HOURS, &okH, FALSE), m = GetDlgItemInt(dialog, IDC_MINUTES, &okM, FALSE);
    if (!okH || !okM || h > 23 || m > 59) {
        MessageBox(dialog, g_IllegalInput, "", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    Confirm(dialog, h * 60 + m);
    return true;
}

void InitAlarm(HWND) {}

bool TakeAlarm(HWND dialog) {
    Confirm(dialog, 0);
    return true;
}

}  // namespace

// The value of the current parameter's new value as text in the numeric form.
std::string NewValueText() {
    char text[32] = {};
    FormatParamValue(1, text, g_Param.row.byParType, g_Param.row.fDec, g_Param.newValue);
    return text;
}

INT_PTR CALLBACK ZRCB003ZRCAnaSetParProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    return Common(dialog, msg, wParam, lParam, IDD_SETANALOG, InitAnalog, TakeAnalog);
}
INT_PTR CALLBACK ZRCB003ZRCBoolSetParProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    return Common(dialog, msg, wParam, lParam, IDD_SETBOOL, InitBool, TakeBool);
}
INT_PTR CALLBACK ZRCB003ZRCTimeSetParProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    return Common(dialog, msg, wParam, lParam, IDD_SETTIME, InitTime, TakeTime);
}
INT_PTR CALLBACK ZRCB003ZRCAlmSetParProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    return Common(dialog, msg, wParam, lParam, IDD_SETALARM, InitAlarm, TakeAlarm);
}
