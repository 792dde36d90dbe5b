// The manual mode of a function: its state in MCDEF (the manual bit of the
// header row and ManualModeRow), the four dialogs that set it and the lines
// that log a change.
#include <cstdio>
#include <cstring>

#include "EditorFrame.h"
#include "MySQLDirect.h"
#include "ZR32.h"
#include "ZRTexts.h"

// Reads a function's manual mode into a state, lets one of four dialogs change it, writes it back
// to MCDEF and words the change for the log. ManualParType picks the layout of the value, so it
// has to be settled before the state is read or written. RunManualModeDialog does this, then its
// dialog procedure reads on opening and writes on OK. The start values kept by the read serve both
// the log lines and RestoreManualMode.
uint8_t ManualParType(int kind) { return kind == kManualValue ? kParValue : kParOnOff; }

// The caller sets number and parType first. On a reported failure the state stays as it was.
bool ReadManualMode(ManualModeState& s) {
    McfRow m{};
    const short st = ReadMcfRow(s.number, kSlotSettings, 1, 0, m, DbOpGetEqual);
    // Statuses 4 and 9 mean that no such row exists, which counts as flag 0 and value 0 rather
    // than as an error.
    if (st != 0 && st != 9 && st != 4) {
        ReportDbError("MCDEF", st);
        return false;
    }
    if (st != 0) m = McfRow{};
    s.flag = s.flagAtStart = m.byContent[0];
    // A parameter value takes two bytes from offset 1, an on/off choice only the byte at 1.
    s.value = s.valueAtStart = s.parType == kParValue ? RowInt16(m, 1) : m.byContent[1];
    return true;
}

namespace {

// Builds one VALUES tuple. The content becomes a hex literal, two digits per byte (0x3A gives
// "3A"), so no byte needs quoting or escaping.
std::string RowValues(const McfRow& r) {
    static const char hex[] = "0123456789ABCDEF";
    std::string content;
    for (uint8_t b : r.byContent) {
        content += hex[b >> 4];
        content += hex[b & 15];
    }
    char head[80];
    std::snprintf(head, sizeof head, "(%u, %u, %u, %u, %u, X'", r.byMCFNo, r.bySlotType, r.bySlotNo, r.byIORef,
                  r.wValue);
    return head + content + "')";
}

}  // namespace

bool WriteManualMode(uint8_t number, uint8_t parType, int16_t value, int flag) {
    McfRow h{}, m{};
    // REPLACE rewrites whole rows, so both are read first to carry their other bytes over
    // unchanged. The header must exist; any status but 0 ends the write.
    short st = ReadMcfRow(number, 0, 0, 0, h, DbOpGetEqual);
    if (st != 0) {
        ReportDbError("MCDEF", st);
        return false;
    }
    st = ReadMcfRow(number, kSlotSettings, 1, 0, m, DbOpGetEqual);
    if (st == 4 || st == 9) {
        // A function without its manual row gets one; the header is left alone.
        m = McfRow{};
        m.byMCFNo = number;
        m.bySlotType = kSlotSettings;
        m.bySlotNo = 1;
    } else if (st != 0) {
        ReportDbError("MCDEF", st);
        return false;
    }
    uint8_t& status = reinterpret_cast<uint8_t*>(&h)[kRowStatus];
    // Only flag 1 sets the manual bit; any other value clears it and leaves the remaining status
    // bits alone.
    status = static_cast<uint8_t>(flag == 1 ? status | kHeaderManual : status & ~kHeaderManual);
    m.byContent[0] = static_cast<uint8_t>(flag);
    if (parType == kParValue) PutRowInt16(m, 1, value);
    else m.byContent[1] = static_cast<uint8_t>(value);
    // Both rows or neither.
    CMySQLDirect direct;
    short rc = direct.Execute("START TRANSACTION", 0);
    if (rc == 0) rc = direct.Execute("REPLACE INTO MCDEF VALUES " + RowValues(h) + ", " + RowValues(m), 0);
    if (rc == 0) rc = direct.Execute("COMMIT", 0);
    if (rc != 0) {
        // The result of the rollback is ignored, so the report names the step that failed first.
        direct.Execute("ROLLBACK", 0);
        ReportDbError("MCDEF", rc);
        return false;
    }
    return true;
}

bool RestoreManualMode(const ManualModeState& s) {
    return WriteManualMode(s.number, s.parType, s.valueAtStart, s.flagAtStart);
}

std::vector<std::string> ManualModeLogLines(int kind, const ManualModeState& s) {
    char line[200];
    auto stateLine = [&](int before, int after) {
        std::snprintf(line, sizeof line, "%s  %s -> %s", LoadMcfText(1137).c_str(), LoadMcfText(before).c_str(),
                      LoadMcfText(after).c_str());
        return std::string(line);
    };
    // Flag 0 gives text 330 whatever the value is. For on/off, going from flag 0 to flag 1 with
    // value 1 logs texts 330 -> 331.
    auto onOff = [&](int flag, int value, int on, int off) { return flag == 0 ? 330 : value != 0 ? on : off; };
    switch (kind) {
    case kManualOnOff:
        return {stateLine(onOff(s.flagAtStart, s.valueAtStart, 331, 332), onOff(s.flag, s.value, 331, 332))};
    case kManualDayNight:
        // The texts run the other way round here: a nonzero value is 334, zero is 333.
        return {stateLine(onOff(s.flagAtStart, s.valueAtStart, 334, 333), onOff(s.flag, s.value, 334, 333))};
    case kManualDefrost:
        return {stateLine(s.valueAtStart ? 331 : 332, s.value ? 331 : 332)};
    // A parameter value logs flag and value separately, so the result has zero to two lines; the
    // other kinds return one line even without a change.
    default: {
        std::vector<std::string> out;
        if (s.flagAtStart != s.flag) out.push_back(stateLine(s.flagAtStart ? 335 : 330, s.flag ? 335 : 330));
        if (s.valueAtStart != s.value) {
            std::snprintf(line, sizeof line, "%s  %hd -> %hd", LoadMcfText(1138).c_str(), s.valueAtStart, s.value);
            out.push_back(line);
        }
        return out;
    }
    }
}

bool LogManualModeChange(int kind, const ManualModeState& s, const char* gateway, const std::string& name) {
    return LogMcfChanges(gateway, name, ManualModeLogLines(kind, s));
}

namespace {

struct ManualDialog {
    int kind;
    ManualModeState* state;
};

constexpr int kRadioAuto = 48, kRadioOn = 49, kRadioOff = 50, kRadioManual = 52, kRadioDay = 56, kRadioNight = 57;
constexpr int kValueEdit = 29, kUnitStatic = 114;

int DialogOf(int kind) {
    switch (kind) {
    case kManualOnOff: return IDD_MANUAL_ONOFF;
    case kManualDayNight: return IDD_MANUAL_DAYNIGHT;
    case kManualValue: return IDD_MANUAL_VALUE;
    default: return IDD_MANUAL_DEFROST;
    }
}

void Check(HWND dialog, int id) { CheckDlgButton(dialog, id, BST_CHECKED); }
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void InitDialog(HWND dialog, const ManualDialog& d) {
    ManualModeState& s = *d.state;
    switch (d.kind) {
    case kManualOnOff:
        Check(dialog, s.flag == 0 ? kRadioAuto : s.value ? kRadioOn : kRadioOff);
        break;
    case kManualDayNight:
        Check(dialog, s.flag == 0 ? kRadioAuto : s.value ? kRadioNight : kRadioDay);
        break;
    case kManualValue:
        // The cast extends the sign and TRUE prints it as signed, so -5 appears as -5.
        SetDlgItemInt(dialog, kValueEdit, static_cast<UINT>(s.value), TRUE);
        SetDlgItemText(dialog, kUnitStatic, s.unit.c_str());
        Check(dialog, s.flag == 1 ? kRadioManual : kRadioAuto);
        EnableWindow(GetDlgItem(dialog, kValueEdit), s.flag == 1);
        break;
    default: break;
    }
}

// Takes the dialog's choice into the state; false keeps the dialog open.
bool TakeChoice(HWND dialog, const ManualDialog& d) {
    ManualModeState& s = *d.state;
    switch (d.kind) {
    case kManualOnOff:
    case kManualDayNight: {
        const int on = d.kind == kManualOnOff ? kRadioOn : kRadioNight;
        const int off = d.kind == kManualOnOff ? kRadioOff : kRadioDay;
        // Without either button the mode is automatic, and the value keeps what was read.
        if (Checked(dialog, on)) s.flag = 1, s.value = 1;
        else if (Checked(dialog, off)) s.flag = 1, s.value = 0;
        else s.flag = 0;
        return true;
    }
    case kManualValue: {
        bool ok = false;
        const int v = EditNumber(dialog, kValueEdit, &ok);
        // The range is checked in automatic mode too, because the value is stored either way. With
        // low and high left at 0, only 0 passes.
        if (!ok || v < s.low || v > s.high) {
            MessageBeep(MB_ICONEXCLAMATION);
            SetFocus(GetDlgItem(dialog, kValueEdit));
            return false;
        }
        s.value = static_cast<int16_t>(v);
        s.flag = Checked(dialog, kRadioManual) ? 1 : 0;
        return true;
    }
    // Defrost has no choice to read: OK itself means flag 1 and value 1.
    default:
        s.flag = 1;
        s.value = 1;
        return true;
    }
}

INT_PTR CALLBACK ManualProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    // This is null until WM_INITDIALOG stores the pointer; earlier messages must not use it.
    auto* d = reinterpret_cast<ManualDialog*>(GetWindowLongPtr(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        d = reinterpret_cast<ManualDialog*>(lParam);
        SetWindowLongPtr(dialog, DWLP_USER, lParam);
        ZRShowDlgTxtTaskName("PLANTFUN", DialogOf(d->kind), dialog);
        if (!ReadManualMode(*d->state)) {
            EndDialog(dialog, -1);
            return TRUE;
        }
        InitDialog(dialog, *d);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        // Enter and Esc arrive as IDOK and IDCANCEL with a zero high word, which equals
        // BN_CLICKED, so they pass; edit notifications stop here.
        if (HIWORD(wParam) != BN_CLICKED) return TRUE;
        if (d->kind == kManualValue && (id == kRadioAuto || id == kRadioManual)) {
            CheckRadioButton(dialog, kRadioAuto, kRadioManual, id);
            EnableWindow(GetDlgItem(dialog, kValueEdit), id == kRadioManual);
            // The caller's flag follows the click at once; OK reads the button again.
            d->state->flag = id == kRadioManual ? 1 : 0;
        } else if (id == IDOK) {
            if (!TakeChoice(dialog, *d)) return TRUE;
            const ManualModeState& s = *d->state;
            // A failed write also closes the dialog, with -1, and the state then already holds the
            // new choice.
            EndDialog(dialog, WriteManualMode(s.number, s.parType, s.value, s.flag) ? IDOK : -1);
        } else if (id == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
        }
        return TRUE;
    }
    }
    return FALSE;
}

}  // namespace

// The caller fills in number and, for kManualValue, low, high and unit. The local ManualDialog can
// be passed by address because the call returns only after the dialog has closed.
int RunManualModeDialog(HWND owner, int kind, ManualModeState& s) {
    s.parType = ManualParType(kind);
    ManualDialog d{kind, &s};
    return static_cast<int>(
        DialogBoxParam(nullptr, MAKEINTRESOURCE(DialogOf(kind)), owner, ManualProc, reinterpret_cast<LPARAM>(&d)));
}
