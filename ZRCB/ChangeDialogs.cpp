// The change dialogs of one parameter (analogue with its scroll bar and
// gauge, ON/OFF, time of day, alarm reset): each takes the new value within
// the description's limits and, when the change goes to the unit, asks the
// network's area password, writes the value through the dispatcher and waits
// for the write status.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CommonHelpers.h"
#include "GlobalStruct.h"
#include "ServiceMessage.h"
#include "Zrcb.h"
#include "ZrcFile.h"

namespace {

// A page click moves the scroll bar by 20 positions; ScrollAnalog drops a page step that would
// leave the range instead of cutting it short.
constexpr int kPageStep = 20;

// The type number picks which member of the value is read, so the same four bytes give different
// numbers under different types. Types without a case of their own are read as bVal.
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

bool IsReal(uint8_t type) { return type == 250 || type == 253; }

// The dialog's state while it is open.
struct Change {
    AnalogScale scale;
    double value = 0;  // the new value of the analogue dialog
    // Counted from the top of the scroll bar: 0 stands for the maximum and scale.range for the
    // minimum, so a rising value has a falling position.
    int position = 0;
    bool setting = false;  // our own edit text, not the user's typing
    // Tells the time dialog which field the scroll arrows step; it keeps the last edit field that
    // had the focus.
    bool hoursFocus = true;
    GlobalStructHandle modeWrite = 0;  // the pending ZRC47 mode write
} C;

// The address of the unit whose controller type was last confirmed.
char g_CheckedUnit[sizeof NETCNF{}.szSysAdr] = {};

// The controller must answer with the type its unit row names before the
// first write to it.
bool ControllerTypeConfirmed(HWND dialog) {
    // The check is a modal dialog, so it is skipped while the address is still the one that
    // Confirm remembered after the last success.
    if (std::strncmp(g_CheckedUnit, g_Unit.szSysAdr, sizeof g_CheckedUnit) == 0) return true;
    // Cleared first, because the copy below takes the shorter of the two sizes and would otherwise
    // leave the tail of an earlier id behind it.
    std::memset(g_Transfer.referenceId, 0, sizeof g_Transfer.referenceId);
    std::memcpy(g_Transfer.referenceId, g_Unit.szZRCId,
                std::min(sizeof g_Transfer.referenceId, sizeof g_Unit.szZRCId));
    return DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_CHECKTYPE), dialog, ZRCB013CheckZRCType, 0) ==
           kTransferDone;
}

// Goes the opposite way to DesNumber: the value is rounded to the type's own width and the first
// four bytes are returned as the raw word. With type 249, -1 becomes 0x0000FFFF, since the bytes
// beyond the 16-bit member start out as zero.
uint32_t RawOf(double v, uint8_t type) {
    DesValue d{};
    switch (type) {
    case 246: d.lVal = static_cast<int32_t>(std::lround(v)); break;
    case 247: d.dwVal = static_cast<uint32_t>(std::llround(v)); break;
    case 249: d.iVal = static_cast<int16_t>(std::lround(v)); break;
    case 252: d.wVal = static_cast<uint16_t>(std::lround(v)); break;
    case 250: case 253: d.flVal = static_cast<float>(v); break;
    default: d.iVal = static_cast<int16_t>(std::lround(v)); break;
    }
    uint32_t raw;
    std::memcpy(&raw, &d, 4);
    return raw;
}

// Formats by C.scale, which must therefore be set before the first call. 21.456 gives "21" on a
// scale that is not real and "21.5" with one decimal.
std::string ValueText(double v, bool leftAligned) {
    char t[40];
    if (!C.scale.real) {
        std::snprintf(t, sizeof t, "%lld", static_cast<long long>(std::llround(v)));
    } else {
        // Without 1 or 2 decimals a real value is written with the six places of a plain %f.
        const char* f = C.scale.decimals == 1 ? (leftAligned ? "%-8.1f" : "%8.1f")
                        : C.scale.decimals == 2 ? (leftAligned ? "%-8.2f" : "%8.2f")
                                                : (leftAligned ? "%-8f" : "%8f");
        std::snprintf(t, sizeof t, f, v);
    }
    TrimBlanks(t);
    return t;
}

// Brings the edit field, the scroll bar and the gauge into line with C.value and C.position;
// callers set both of them first.
void ShowAnalogValue(HWND dialog) {
    // Setting the text raises EN_UPDATE before the call returns. Without the flag TypedAnalog
    // would parse the rounded text and replace C.value by it, for instance 21.456 by 21.5.
    C.setting = true;
    const std::string t = ValueText(C.value, false);
    SetDlgItemText(dialog, IDC_NEWVALUE, t.c_str());
    SendDlgItemMessage(dialog, IDC_NEWVALUE, EM_SETSEL, t.size(), static_cast<LPARAM>(t.size()));
    C.setting = false;
    SetScrollPos(GetDlgItem(dialog, IDC_SCROLL), SB_CTL, C.position, TRUE);
    InvalidateRect(dialog, nullptr, FALSE);
}

void PaintGauge(HWND dialog) {
    HWND gauge = GetDlgItem(dialog, IDC_GAUGE);
    RECT r{};
    GetWindowRect(gauge, &r);
    // Two points are mapped, the corners of the rectangle, because BeginPaint below draws in the
    // dialog's coordinates and not the screen's.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    const double span = C.scale.max - C.scale.min;
    // Equal or reversed limits give an empty gauge instead of a division by zero. With limits 0 to
    // 200 and value 50 the share is 0.25; in a gauge from y 10 to y 110 the split then lies at 110
    // - 25 = 85.
    const double share = span > 0 ? std::clamp((C.value - C.scale.min) / span, 0.0, 1.0) : 0.0;
    const int split = r.bottom - static_cast<int>(std::lround(share * (r.bottom - r.top)));
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(dialog, &ps);
    RECT top = r, bottom = r;
    top.bottom = split;
    bottom.top = split;
    FillRect(dc, &top, GetSysColorBrush(COLOR_WINDOW));
    FillRect(dc, &bottom, GetSysColorBrush(COLOR_ACTIVECAPTION));
    EndPaint(dialog, &ps);
}

void WriteValue(HWND dialog) {
    // The value is taken from g_Param and not from an argument, because with a mode write in
    // between this runs later, out of the answer in Common. Type 0 is sent as 0 whatever the
    // dialog took. When the request cannot be stored no answer will come, so the dialog is closed
    // here.
    if (!SendParameterWrite(dialog, g_Unit, g_Param.row, g_Param.row.byParType == 0 ? 0 : g_Param.newValue))
        EndDialog(dialog, 0);
}

// OK of every dialog: the password, then the write; the dialog stays open for the answer.
void Confirm(HWND dialog, uint32_t value) {
    // Stored before anything else: WriteValue reads it, also after a mode write, and it is the
    // result when the dialog closes without writing.
    g_Param.newValue = value;
    // Common tests whether OK is enabled before it takes a value, so a second OK cannot start
    // another write while this one waits for its answer.
    EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
    EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
    // Without the write flag the dialog just delivers g_Param.newValue and ends with 1; no
    // password is asked and nothing is sent.
    if (!g_Param.write) {
        EndDialog(dialog, 1);
        return;
    }
    if (IsSystemManagerUnit()) {
        // The core library writes and answers with 2011 like the dispatcher.
        if (!SendSystemManagerWrite(dialog, g_Param.row, g_Param.row.byParType == 0 ? 0 : value)) EndDialog(dialog, 0);
        return;
    }
    // In mode 0 the password is asked for the first byte of the parsed address. A refusal ends the
    // dialog with 0 before anything is sent.
    if (TeskZRMmMode() == 0) {
        uint8_t adr[2];
        ParseSysAdrText(adr, g_Unit.szSysAdr);
        if (!CheckUserPassword(dialog, adr[0], 1)) {
            EndDialog(dialog, 0);
            return;
        }
    }
    if (!ControllerTypeConfirmed(dialog)) {
        ShowTextMessage(dialog, 230, MB_OK | MB_ICONWARNING);
        EndDialog(dialog, 0);
        return;
    }
    // Remembered after the confirmation and not before, so a failed check is repeated at the next
    // write while a good one is not.
    std::memcpy(g_CheckedUnit, g_Unit.szSysAdr, sizeof g_CheckedUnit);
    // A ZRC47 controller gets its write mode word first; its answer sends the value.
    if (g_Unit.iUSType == 31) {
        // The value is not sent yet. A handle other than 0 in C.modeWrite marks the wait, and
        // Common calls WriteValue when the answer to this telegram arrives.
        C.modeWrite = SendZrc47ModeWrite(dialog);
        if (!C.modeWrite) EndDialog(dialog, 0);
        return;
    }
    WriteValue(dialog);
}

}  // namespace

// An emptied address matches no named unit, so the next write through the dispatcher confirms the
// controller type again.
void ForgetCheckedUnit() { std::memset(g_CheckedUnit, 0, sizeof g_CheckedUnit); }

namespace {

// Handles what the four dialogs share, after each has dealt with its own messages. The take
// function passes that dialog's value to Confirm; the answers to the write come back here as
// messages while the dialog stays open.
INT_PTR Common(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam, bool (*take)(HWND)) {
    switch (msg) {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            if (IsWindowEnabled(GetDlgItem(dialog, IDOK)) && take(dialog)) return TRUE;
        } else if (LOWORD(wParam) == IDCANCEL) {
            g_Param.valueText[0] = 0;
            EndDialog(dialog, 0);
        }
        return FALSE;
    case WM_SVC_ANSWER:
        // The high word of lParam names the request that is answered. The handle is set back to 0,
        // so a further answer of this kind cannot send the value twice.
        if (HIWORD(lParam) == kReqWriteTelegram && C.modeWrite) {
            ZRGlobalDeleteStructC(C.modeWrite);
            C.modeWrite = 0;
            WriteValue(dialog);
            return TRUE;
        }
        if (HIWORD(lParam) != kReqWriteParameter) return FALSE;
        // The request record had to live until this answer and is given back before the status is
        // shown. The dialog ends with 1 when the status is "written" and with 0 for the others.
        ReleaseParameterWrite();
        g_Param.writeStatus = LOWORD(lParam);
        EndDialog(dialog, ShowWriteStatus(dialog, LOWORD(lParam)) ? 1 : 0);
        return TRUE;
    case WM_ZRCB_STEP:
        if (wParam == kStepFailed) {
            ShowTextMessage(dialog, 201, MB_OK | MB_ICONWARNING);
            EndDialog(dialog, 0);
        }
        return TRUE;
    }
    return FALSE;
}

void InitCommon(HWND dialog, int id) {
    InitDialogWindow(g_Instance, dialog, id, 0);
    SetWindowText(dialog, g_Param.name);
    g_Param.owner = dialog;
}

// ---- analogue ----

void InitAnalog(HWND dialog) {
    const ZRCDES& row = g_Param.row;
    // Clears what the last dialog left, the pending mode write included. It has to come before the
    // scale is computed, as the scale is part of the same state.
    C = Change{};
    C.scale = ComputeAnalogScale(row, IsSystemManagerUnit());
    DesValue old{};
    std::memcpy(&old, &g_Param.oldValue, 4);
    C.value = DesNumber(old, row.byParType);
    // std::clamp needs a lower limit that is not above the upper one, so equal or reversed limits
    // leave the value as it is.
    if (C.scale.min < C.scale.max) C.value = std::clamp(C.value, C.scale.min, C.scale.max);
    // The old value now matches what the dialog starts from: with limits 0 to 100, an old value of
    // 120 is kept as 100.
    g_Param.oldValue = RawOf(C.value, row.byParType);
    C.position = AnalogPosition(C.scale, C.value);
    // The range has to be in place before ShowAnalogValue sets the position, which must lie within
    // it.
    SetScrollRange(GetDlgItem(dialog, IDC_SCROLL), SB_CTL, 0, C.scale.range, FALSE);
    char cur[16];
    // The blanks are trimmed in a copy, so g_Param.valueText keeps its own layout.
    std::snprintf(cur, sizeof cur, "%s", g_Param.valueText);
    TrimBlanks(cur);
    SetDlgItemText(dialog, IDC_CURRENT, cur);
    SetDlgItemText(dialog, IDC_MAXIMUM, ValueText(C.scale.max, true).c_str());
    SetDlgItemText(dialog, IDC_MINIMUM, ValueText(C.scale.min, true).c_str());
    ShowAnalogValue(dialog);
    SetFocus(GetDlgItem(dialog, IDC_NEWVALUE));
}

// Turns a scroll code into a position and derives the value from it. With limits 0 to 100 in steps
// of 1, value 30 sits at position 70; one line up gives 69 and so 31.
void ScrollAnalog(HWND dialog, int code, int thumb) {
    int p = C.position;
    const int r = C.scale.range;
    switch (code) {
    case SB_LINEUP: p = std::max(0, p - 1); break;
    case SB_LINEDOWN: p = std::min(r, p + 1); break;
    // At position 15 a page up does nothing; the last stretch is left to the line steps and the
    // thumb.
    case SB_PAGEUP: if (p >= kPageStep) p -= kPageStep; break;
    case SB_PAGEDOWN: if (p + kPageStep <= r) p += kPageStep; break;
    case SB_THUMBTRACK: case SB_THUMBPOSITION: p = std::clamp(thumb, 0, r); break;
    case SB_TOP: p = 0; break;
    case SB_BOTTOM: p = r; break;
    // Codes such as SB_ENDSCROLL leave the value alone. Recomputing it here would move a typed
    // value that lies between two positions onto the scroll grid.
    default: return;
    }
    C.position = p;
    C.value = AnalogValueAt(C.scale, p);
    ShowAnalogValue(dialog);
}

// Runs on each EN_UPDATE of the edit field and takes the number over without rewriting the text
// the user is typing.
void TypedAnalog(HWND dialog) {
    if (C.setting) return;
    const ZRCDES& row = g_Param.row;
    char text[10] = {};
    GetDlgItemText(dialog, IDC_NEWVALUE, text, sizeof text);
    const double n = std::strtod(text, nullptr);
    const double lo = C.scale.min, hi = C.scale.max;
    // A number on its way to a limit away from 0 is not refused yet.
    if ((lo > 0 && n >= 0 && n < lo) || (hi < 0 && n <= 0 && n > hi)) {
        EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
        return;
    }
    EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
    // The mask lists the characters allowed for the type: a minus sign for 249, minus and point
    // for real types, digits alone for the rest.
    const char* mask = row.byParType == 249 ? "0--9-" : IsReal(row.byParType) ? "0--9.-" : "0--9";
    const uint8_t kind = IsReal(row.byParType) ? (C.scale.decimals == 1 ? 1 : 2) : row.byParType == 247 ? 254 : 0;
    // The check gets the edit field itself and may change its text, so a nested EN_UPDATE is held
    // off and the field is read again afterwards.
    C.setting = true;
    CheckDlgItemInput(dialog, IDC_NEWVALUE, g_IllegalInput, g_RangeText, text, sizeof text, lo, hi, kind, mask);
    C.setting = false;
    GetDlgItemText(dialog, IDC_NEWVALUE, text, sizeof text);
    // An empty field leaves C.value at the last number accepted.
    if (!text[0]) return;
    const double v = std::strtod(text, nullptr);
    // ShowAnalogValue is not used here, because it would reformat the field: a typed "2" would
    // turn into "2.0" with the caret behind it.
    if (v != C.value && v >= lo && v <= hi) {
        C.value = v;
        C.position = AnalogPosition(C.scale, v);
        SetScrollPos(GetDlgItem(dialog, IDC_SCROLL), SB_CTL, C.position, TRUE);
        InvalidateRect(dialog, nullptr, FALSE);
    }
}

bool TakeAnalog(HWND dialog) {
    Confirm(dialog, RawOf(C.value, g_Param.row.byParType));
    return true;
}

// ---- ON/OFF ----

void InitBool(HWND dialog) {
    SetDlgItemText(dialog, IDC_BOOLSTATE, g_Param.oldValue ? g_OnText : g_OffText);
    SetDlgItemText(dialog, IDC_ON, g_OnText);
    SetDlgItemText(dialog, IDC_OFF, g_OffText);
    CheckRadioButton(dialog, IDC_ON, IDC_OFF, g_Param.oldValue ? IDC_ON : IDC_OFF);
    // Set at the start, so OK without a click on either button takes the old state. Any old value
    // other than 0 counts as ON.
    g_Param.newValue = g_Param.oldValue ? 1 : 0;
    SetFocus(GetDlgItem(dialog, g_Param.oldValue ? IDC_ON : IDC_OFF));
}

bool TakeBool(HWND dialog) {
    Confirm(dialog, g_Param.newValue);
    return true;
}

// ---- time of day ----

void ShowTime(HWND dialog, uint32_t minutes) {
    // The two fields are set one after the other and each raises EN_UPDATE. Without the flag
    // TypedTime would combine the new hours with the old minutes.
    C.setting = true;
    char h[4], m[4];
    // 605 minutes are shown as "10" and "05".
    std::snprintf(h, sizeof h, "%02u", (minutes / 60) % 100);
    std::snprintf(m, sizeof m, "%02u", minutes % 60);
    SetDlgItemText(dialog, IDC_HOURS, h);
    SetDlgItemText(dialog, IDC_MINUTES, m);
    C.setting = false;
    g_Param.newValue = minutes;
}

void InitTime(HWND dialog) {
    C = Change{};
    SetScrollRange(GetDlgItem(dialog, IDC_SCROLL), SB_CTL, 0, 60, FALSE);
    // Wraps an old value beyond one day: 1500 minutes become 60, shown as 01:00.
    ShowTime(dialog, g_Param.oldValue % 1440);
    SetFocus(GetDlgItem(dialog, IDC_HOURS));
    C.hoursFocus = true;
}

void TypedTime(HWND dialog) {
    if (C.setting) return;
    // Two digits and the terminator; a third digit is not read.
    char h[3] = {}, m[3] = {};
    C.setting = true;
    CheckDlgItemInput(dialog, IDC_HOURS, g_IllegalInput, g_RangeText, h, sizeof h, 0, 23, 0, "0--9");
    CheckDlgItemInput(dialog, IDC_MINUTES, g_IllegalInput, g_RangeText, m, sizeof m, 0, 59, 0, "0--9");
    C.setting = false;
    GetDlgItemText(dialog, IDC_HOURS, h, sizeof h);
    GetDlgItemText(dialog, IDC_MINUTES, m, sizeof m);
    // An empty field counts as 0, so hours "7" with the minutes cleared give 420.
    g_Param.newValue = static_cast<uint32_t>(std::atoi(h) * 60 + std::atoi(m));
}

bool TakeTime(HWND dialog) {
    Confirm(dialog, g_Param.newValue);
    return true;
}

// ---- alarm reset ----

void InitAlarm(HWND dialog) { SetFocus(GetDlgItem(dialog, IDCANCEL)); }

bool TakeAlarm(HWND dialog) {
    // There is nothing to enter for an alarm reset; the value sent is 0.
    Confirm(dialog, 0);
    return true;
}

}  // namespace

// Fits the limits onto scroll bar positions. Their number must not exceed 32767, because the thumb
// position reaches the dialog as a signed 16-bit word.
AnalogScale ComputeAnalogScale(const ZRCDES& row, bool systemManager) {
    AnalogScale s;
    s.real = IsReal(row.byParType);
    s.min = DesNumber(row.Min, row.byParType);
    s.max = DesNumber(row.Max, row.byParType);
    // A count of decimals other than 1 or 2 is dropped, except that a real value of a system
    // manager then gets one decimal.
    s.decimals = row.fDec == 1 || row.fDec == 2 ? row.fDec : (s.real && systemManager ? 1 : 0);
    if (!s.real) {
        // The step doubles until the span fits: for 0 to 100000 it goes 1, 2, 4, and the range
        // becomes 25000 positions.
        s.step = 1;
        while ((s.max - s.min) / s.step > 32767) s.step *= 2;
        s.range = static_cast<int>(std::trunc(s.max / s.step) - std::trunc(s.min / s.step));
    } else {
        // The factor is the number of positions per unit, halved until the span fits: 0 to 1000
        // with two decimals goes from 100 through 50 to 25, which gives 25000 positions.
        s.factor = s.decimals == 1 ? 10 : s.decimals == 2 ? 100 : 1;
        while ((s.max - s.min) * s.factor > 32767) s.factor /= 2;
        s.range = static_cast<int>(std::lround(s.max * s.factor - s.min * s.factor));
    }
    // Reversed limits would give a negative range; the scroll bar then has the single position 0.
    if (s.range < 0) s.range = 0;
    return s;
}

int AnalogPosition(const AnalogScale& s, double v) {
    // Values between two steps share a position. With limits 0 to 100000 and step 4, value 10 lies
    // at 25000 - 2 = 24998, and one line up from there gives 12.
    if (!s.real) return s.range - static_cast<int>(std::trunc((v - s.min) / s.step));
    if (s.max <= s.min) return 0;
    // With limits 0 to 50 and one decimal the range is 500, so value 20 lies at 500 * (1 - 0.4) =
    // 300. AnalogValueAt turns 300 back into 200 / 10 = 20.
    return static_cast<int>(std::lround(s.range * (1 - (v - s.min) / (s.max - s.min))));
}

double AnalogValueAt(const AnalogScale& s, int p) {
    // The cap is needed where the minimum is off the step grid: 3 to 100000 with step 4 has 25000
    // positions, and position 0 would otherwise give 100003.
    if (!s.real) return std::min(s.max, s.min + static_cast<double>(s.step) * (s.range - p));
    return (s.range - p) / s.factor + s.min;
}

// Hours and minutes turn over on their own, without a carry: 23:59 with the minutes stepped up
// becomes 23:00, and 00:15 with the hours stepped down becomes 23:15.
uint32_t TimeStep(uint32_t minutes, bool hours, bool up) {
    const uint32_t h = (minutes / 60) % 24, m = minutes % 60;
    if (hours) return (up ? (h == 23 ? 0 : h + 1) : (h == 0 ? 23 : h - 1)) * 60 + m;
    return h * 60 + (up ? (m == 59 ? 0 : m + 1) : (m == 0 ? 59 : m - 1));
}

std::string NewValueText() {
    char text[32] = {};
    FormatParamValue(1, text, g_Param.row.byParType, g_Param.row.fDec, g_Param.newValue);
    return text;
}

INT_PTR CALLBACK ZRCB003ZRCAnaSetParProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        InitCommon(dialog, IDD_SETANALOG);
        InitAnalog(dialog);
        // InitAnalog has set the focus itself; TRUE would let Windows move it to the first
        // control.
        return FALSE;
    case WM_VSCROLL:
        ScrollAnalog(dialog, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return TRUE;
    case WM_PAINT:
        PaintGauge(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_NEWVALUE && HIWORD(wParam) == EN_UPDATE) {
            TypedAnalog(dialog);
            return TRUE;
        }
        break;
    }
    return Common(dialog, msg, wParam, lParam, TakeAnalog);
}

INT_PTR CALLBACK ZRCB003ZRCBoolSetParProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        InitCommon(dialog, IDD_SETBOOL);
        InitBool(dialog);
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_ON || LOWORD(wParam) == IDC_OFF) {
            g_Param.newValue = LOWORD(wParam) == IDC_ON ? 1 : 0;
            return TRUE;
        }
        break;
    }
    return Common(dialog, msg, wParam, lParam, TakeBool);
}

INT_PTR CALLBACK ZRCB003ZRCTimeSetParProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        InitCommon(dialog, IDD_SETTIME);
        InitTime(dialog);
        return FALSE;
    case WM_VSCROLL:
        if (LOWORD(wParam) == SB_LINEUP || LOWORD(wParam) == SB_LINEDOWN) {
            // The step starts from g_Param.newValue, which TypedTime keeps up to date, so typing
            // and arrow clicks can be mixed.
            ShowTime(dialog, TimeStep(g_Param.newValue, C.hoursFocus, LOWORD(wParam) == SB_LINEUP));
            const int focused = C.hoursFocus ? IDC_HOURS : IDC_MINUTES;
            SendDlgItemMessage(dialog, focused, EM_SETSEL, 0, -1);
        }
        return TRUE;
    case WM_COMMAND:
        if ((LOWORD(wParam) == IDC_HOURS || LOWORD(wParam) == IDC_MINUTES) && HIWORD(wParam) == EN_SETFOCUS) {
            // Remembered here, since the arrow click itself does not say which field it is meant
            // for.
            C.hoursFocus = LOWORD(wParam) == IDC_HOURS;
            return TRUE;
        }
        if ((LOWORD(wParam) == IDC_HOURS || LOWORD(wParam) == IDC_MINUTES) && HIWORD(wParam) == EN_UPDATE) {
            TypedTime(dialog);
            return TRUE;
        }
        break;
    }
    return Common(dialog, msg, wParam, lParam, TakeTime);
}

INT_PTR CALLBACK ZRCB003ZRCAlmSetParProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        InitCommon(dialog, IDD_SETALARM);
        InitAlarm(dialog);
        return FALSE;
    }
    return Common(dialog, msg, wParam, lParam, TakeAlarm);
}
