// Hiding and showing again the rows of single state changes: the
// suppressed mark of the ALARLIST record, one row per window message so the
// bar moves and Cancel is heard. A change needs the signed-on user's right
// and goes into the event log.
#include <cstdio>
#include <cstring>
#include <string>

#include "Alview32.h"
#include "CommonHelpers.h"
#include "EVENTLOG.h"
#include "ZR32.h"
#include "ZRCommon.h"
#include "ZRTexts.h"
#include "ZRTBRUG.h"
#include "commctrl.h"

namespace {

// Sets or clears the suppressed mark of the selected alarm rows, in the list and in the ALARLIST
// table. RunHideStateChange checks the right and runs a modal progress dialog, which posts itself
// kMsgNextRow for each row and ends when no eligible row is left, on Cancel or on a database
// error. The count of changed rows goes back to OnHide, which picks the direction and refreshes
// the dialog's status and selection.
constexpr UINT kMsgNextRow = WM_APP + 6;
// A row carrying both flags stands for two events, and Eligible leaves it out.
constexpr uint32_t kBothEvents = ITEM_ACTIVE | ITEM_CANCELLED;

bool Hidden(uint32_t flags) { return (flags & ITEM_HIDDEN) != 0; }

struct CAlarmHideStateChangeDlg {
    CAlarmHistoryList* list = nullptr;
    int target = 1;
    bool removeChanged = false;
    // OnCancelCommand gets the address of this flag; NextRow looks at it before touching a row, so
    // a row already begun is finished.
    bool cancelled = false;
    // The last row tried. NextRow looks only behind it, which keeps a row without a key from being
    // tried forever.
    int row = -1;
    int toChange = 0;
    int changed = 0;
    HWND hwnd = nullptr;
    char initials[9] = {};

    // A row already in the wanted state is not eligible, so a changed row drops out by itself and
    // is neither written nor logged twice.
    bool Eligible(int i) const {
        const uint32_t f = list->GetItemFlags(i);
        return (f & kBothEvents) != kBothEvents && Hidden(f) != (target != 0);
    }

    INT_PTR Init() {
        RECT r, screen;
        GetWindowRect(hwnd, &r);
        GetWindowRect(GetDesktopWindow(), &screen);
        SetWindowPos(hwnd, nullptr, (screen.right - (r.right - r.left)) / 2, (screen.bottom - (r.bottom - r.top)) / 2,
                     0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ZRShowDlgTxtTaskName(kAlviewTask, IDD_HIDING, hwnd);
        ZRSetAnsiFont(hwnd, 0);
        SetWindowText(hwnd, AlviewText(target ? 178 : 179).c_str());
        // Counts with the same test NextRow uses, so one step per row fills the bar.
        for (int i : list->Selected()) toChange += Eligible(i);
        SendDlgItemMessage(hwnd, IDC_ACCEPT_PROGRESS, PBM_SETRANGE32, 0, toChange);
        SendDlgItemMessage(hwnd, IDC_ACCEPT_PROGRESS, PBM_SETSTEP, 1, 0);
        ZRTBRUG user{};
        // If the user can't be read, the initials stay empty and the run goes on. The ninth byte
        // is never written and ends the text.
        if (DbRelGetC("ZRTBRUG", 0, &user, sizeof user, 12, 0) == 0)
            std::memcpy(initials, user.szBrugInit, sizeof initials - 1);
        // Drawing stays off for the whole run; WM_DESTROY turns it on again.
        list->SetRedraw(false);
        row = -1;
        // Posted rather than called, so that the dialog finishes its start before the first row is
        // worked.
        PostMessage(hwnd, kMsgNextRow, 0, 0);
        return TRUE;
    }

    // One line of the event log per changed row: what was done and to which alarm.
    void LogChange(const ALARLIST& r) {
        EVENTLOG e{};
        e.byEventType = kHideEventType;
        GetNowText(e.dtTidStemp);
        // The record was zeroed, so leaving out the last byte keeps the initials terminated.
        std::memcpy(e.szBrugInit, initials, sizeof e.szBrugInit - 1);
        const std::string when = DateTimeSql(r.dtAOpsTid);
        // The first line names the action, the second the alarm: net 2, bus 15, block 1, alarm 4
        // read "002:015 1.4", then the time and at most 30 characters of the alarm text.
        std::snprintf(e.szEventTxt, sizeof e.szEventTxt, "%s\n%03u:%03u %u.%u %s %.30s", AlviewText(target ? 178 : 179).c_str(),
                      r.saSysAdr_byNetAdr, r.saSysAdr_byBusAdr, r.byBlockNo, r.byAlarmNo, when.c_str(), r.szAlarmTxt);
        // The mark is already stored by now. A log that can't be opened is passed over silently,
        // and a failed insert is only reported; neither undoes the change.
        if (DbOpenC("EVENTLOG", 0) != 0) return;
        const short st = DbInsertC("EVENTLOG", 0, &e, sizeof e);
        if (st != 0) ShowDatabaseError("EVENTLOG", st);
        DbCloseC("EVENTLOG");
    }

    void NextRow() {
        if (cancelled) return End();
        // The selection is read afresh for each row, because deleting rows shifts the indexes.
        const std::vector<int> sel = list->Selected();
        int i = -1;
        for (int s : sel)
            if (s > row && Eligible(s)) {
                i = s;
                break;
            }
        if (i < 0) return End();
        row = i;
        ALARLIST_KEY0 key{};
        const uint32_t f = list->GetItemFlags(i);
        // A row without the Active flag is looked up by its other event. If no key can be made,
        // the row is skipped and the bar stays where it is.
        if (!list->GetEventKey(i, !(f & ITEM_ACTIVE), &key)) {
            PostMessage(hwnd, kMsgNextRow, 0, 0);
            return;
        }
        if (IsZeroDateTime(key.dtAKvitTid)) {
            // An unaccepted event: its stored time is all zeros.
            std::memcpy(key.dtAKvitTid, "0000", 4);
            // For k from 1 to 5 this writes at offsets 5, 8, 11, 14 and 17, the parts
            // IsZeroDateTime tests, and leaves the separators as they are.
            for (int k = 1; k < 6; ++k) std::memcpy(key.dtAKvitTid + 2 + 3 * k, "00", 2);
        }
        ALARLIST rec{};
        short st = DbGetC("ALARLIST", 0, &key, sizeof key, &rec, sizeof rec, 5, 0);
        if (st == 0) {
            // The record just read is written back whole, with only this field altered.
            rec.bAlarmSuppressed = static_cast<int16_t>(target);
            st = DbUpdateC("ALARLIST", 0, &rec, sizeof rec);
            if (st != 0) {
                ShowDatabaseError("ALARLIST", st);
                // Rows changed earlier keep their new mark; the run is not rolled back.
                return End();
            }
            ++changed;
            LogChange(rec);
            if (removeChanged) {
                list->DeleteItem(i);
                // The rows behind the deleted one have moved up, so the search starts again from
                // the top.
                row = -1;
            } else {
                list->SetHidden(i, target != 0);
            }
        } else if (st != 4) {
            ShowDatabaseError("ALARLIST", st);
            return End();
        }
        // Status 4 also gets here: it counts as a step without a message or a log line.
        SendDlgItemMessage(hwnd, IDC_ACCEPT_PROGRESS, PBM_STEPIT, 0, 0);
        PostMessage(hwnd, kMsgNextRow, 0, 0);
    }

    void End() { EndDialog(hwnd, IDOK); }

    INT_PTR Handle(UINT msg, WPARAM wParam, LPARAM) {
        switch (msg) {
        case WM_INITDIALOG: return Init();
        case kMsgNextRow: NextRow(); return TRUE;
        case WM_COMMAND: return OnCancelCommand(hwnd, wParam, &cancelled);
        case WM_DESTROY:
            // Runs however the dialog ends, so the list can't be left with drawing off.
            list->SetRedraw(true);
            if (changed > 0 && list->window) UpdateWindow(list->window);
            return TRUE;
        default: return FALSE;
        }
    }
};


}  // namespace

// Returns the number of rows written, 0 when the right is refused. The dialog object lives on the
// stack, which works because DialogBoxParam returns only after the dialog has ended.
int RunHideStateChange(HWND owner, CAlarmHistoryList* list, int target, bool removeChanged) {
    // Writing the alarm table is a change to the plant's records: only a
    // signed-on user with the right may do it.
    if (CheckFunctionRight(kHideFunctionRight) != 0) {
        ShowWarningText(183, MB_ICONEXCLAMATION);
        return 0;
    }
    CAlarmHideStateChangeDlg d;
    d.list = list;
    d.target = target;
    d.removeChanged = removeChanged;
    DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_HIDING), owner, ObjectDialogProc<CAlarmHideStateChangeDlg>, reinterpret_cast<LPARAM>(&d));
    return d.changed;
}

void CAlarmHistoryDlg::OnHide() {
    char text[64] = {};
    GetDlgItemText(hwnd, IDC_HIDE, text, sizeof text);
    // The caption on the button decides the direction: showing the unhide text means clear the
    // mark, anything else means set it.
    const int target = text == unhideText ? 0 : 1;
    const LISTKRIT k = views.GetCriteria(0);
    const bool hidesSuppressed = k.nSuppressedAlarms == 0;
    // When the current view leaves suppressed alarms out, changed rows are deleted from the list
    // instead of just being marked.
    const int changed = RunHideStateChange(hwnd, &list, target, hidesSuppressed);
    if (changed > 0 && hidesSuppressed) SetDlgItemText(hwnd, IDC_STATUS, AlviewText(182).c_str());
    UpdateSelection();
}
