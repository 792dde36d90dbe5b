// Acceptance of the selected alarms: one AlarmCopy per event, handed to the
// alarm receiver in one reused store block, one request at a time.
#include <cstring>

#include "Alview32.h"
#include "ModelCheck.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "ZRCommon.h"
#include "ZRTBRUG.h"
#include "ZRTexts.h"
#include "commctrl.h"

namespace {

// Runs the acceptance as a modal dialog driven by answers from the alarm receiver. Init counts the
// events, creates the block and finds the receiver; SendNext then puts one record into the block
// and posts it. Each answer arrives in Handle, which applies it to the list and calls Continue for
// the next record. As only one request is open at a time, current still names the row an answer
// belongs to. An error or a cancel only sets cancelled, and SendNext then posts WM_SVC_END instead
// of a record.
struct CAlarmAccept {
    CAlarmHistoryDlg* owner = nullptr;
    CAlarmHistoryList* list = nullptr;
    bool unacceptedOnly = false;
    char initials[25] = {};
    int count = 0;
    int current = 0;
    bool cancelled = false;
    GlobalStructHandle block = 0;
    HWND receiver = nullptr;
    HWND hwnd = nullptr;
    alrecv::AlarmCopy record{};
    bool recordIsCancel = false;

    // The first acceptable event from the current item (or the first
    // selected row); rows without one are deselected.
    bool NextEvent(bool restart) {
        // Selected() gives a copy, so deselecting rows below does not disturb the loop. With rows
        // 2, 5 and 7 selected, current 5 and no restart, row 2 is passed over untouched, and row 5
        // is tried again because its second event may still be open.
        std::vector<int> sel = list->Selected();
        for (int i : sel) {
            if (!restart && i < current) continue;
            for (int ev = 0; ev < 2; ++ev) {
                alrecv::AlarmCopy c{};
                if (!list->GetAcceptCopy(i, ev == 1, &c)) continue;
                GetTimeStamp(c.dtAKvitTid);
                // The length comes from the destination, so initials must be at least as long as
                // BrugInit.
                std::memcpy(c.BrugInit, initials, sizeof c.BrugInit);
                record = c;
                recordIsCancel = ev == 1;
                current = i;
                return true;
            }
            list->Select(i, false);
        }
        return false;
    }

    bool SendNext(bool restart) {
        if (cancelled || !NextEvent(restart)) {
            // The dialog stays open here; it closes when WM_SVC_END comes back to Handle.
            PostMessage(receiver, WM_SVC_END, reinterpret_cast<WPARAM>(hwnd), MAKELONG(block, AV_ACCEPT_ALARM));
            return true;
        }
        // The block must hold the new record before the request is posted, because the message
        // carries only the block's handle, in the low word.
        if (ZRGlobalUpdateStructC(block, &record, sizeof record) != 0 ||
            !PostMessage(receiver, WM_SVC_REQUEST, reinterpret_cast<WPARAM>(hwnd),
                         MAKELONG(block, AV_ACCEPT_ALARM)))
            return false;
        return true;
    }

    void Accepted(bool sysMgrStep) {
        alrecv::AlarmCopy back{};
        // The same block carries the record back, so it is read before SendNext overwrites it.
        if (ZRGlobalGetStructC(block, &back, sizeof back) != 0) {
            ShowWarningText(146, MB_ICONEXCLAMATION);
            cancelled = true;
            return;
        }
        const bool left = list->ApplyAcceptance(current, back, unacceptedOnly);
        if (CAlarmHistoryDlg* other = OtherListDialog(owner)) other->OnAcceptCopy(back, true);
        if (sysMgrStep && !left && back.byDeviceType == '%' && owner == Av().unacceptedDlg) list->KeepCancelOnly(current, back);
    }

    void Continue() {
        // With unacceptedOnly the whole selection is searched again, so the search does not rely
        // on row numbers staying the same after an acceptance.
        if (!SendNext(unacceptedOnly)) EndDialog(hwnd, IDCANCEL);
    }

    INT_PTR Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
        switch (msg) {
        case WM_INITDIALOG: return Init();
        case WM_SVC_ANSWER: {
            const int high = HIWORD(lParam), low = LOWORD(lParam);
            if (high == SVC_ALARMRECV_VIEW2) {
                // Arrives while Init is still inside its broadcast SendMessage; wParam is the
                // receiver's window.
                receiver = reinterpret_cast<HWND>(wParam);
            } else if (high == AV_ACCEPT_ALARM) {
                SendDlgItemMessage(hwnd, IDC_ACCEPT_PROGRESS, PBM_STEPIT, 0, 0);
                if (low != FB_ACCEPTED) {
                    ShowWarningText(166, MB_ICONEXCLAMATION);
                    // Continue still has to run after a refusal, since it sends the closing
                    // WM_SVC_END.
                    cancelled = true;
                } else {
                    Accepted(true);
                }
                Continue();
            } else if (high == AV_ANS_ACCEPT_SYSMGR) {
                SendDlgItemMessage(hwnd, IDC_ACCEPT_PROGRESS, PBM_STEPIT, 0, 0);
                if (low == FB_ACCEPTED) {
                    Accepted(false);
                } else {
                    if (low == 11111) ShowWarningText(232, MB_ICONEXCLAMATION);
                    else if (low == 11112) ShowWarningText(235, MB_ICONEXCLAMATION);
                    else if (low == 11114) DisplaySM463BlockMessageBox();
                    else {
                        ShowWarningText(231, MB_ICONEXCLAMATION);
                        ShowWarningText(166, MB_ICONEXCLAMATION);
                    }
                    cancelled = true;
                }
                Continue();
            }
            return TRUE;
        }
        case WM_SVC_END:
            EndDialog(hwnd, IDOK);
            return TRUE;
        case WM_COMMAND: return OnCancelCommand(hwnd, wParam, &cancelled);
        case WM_DESTROY:
            // Sorting comes before redraw is switched on again, so the rows are not repainted
            // while they move.
            if (count > 0 && !unacceptedOnly && (list->sortColumn == 7 || list->sortColumn == 8)) list->Sort();
            list->SetRedraw(true);
            // Every way out passes here, also an early end in Init, when block may still be 0.
            if (block) ZRGlobalDeleteStructC(block);
            block = 0;
            return TRUE;
        default: return FALSE;
        }
    }

    INT_PTR Init() {
        ZRShowDlgTxtTaskName(kAlviewTask, IDD_ACCEPTING, hwnd);
        ZRSetAnsiFont(hwnd, 0);
        cancelled = false;
        count = 0;
        for (int i : list->Selected()) {
            const uint32_t f = list->GetItemFlags(i);
            // A row can count twice: active and cancelled with neither accepted gives two
            // requests, hence two steps of the bar.
            if ((f & ITEM_ACTIVE) && !(f & ITEM_ACTIVE_ACCEPTED)) ++count;
            if ((f & ITEM_CANCELLED) && !(f & ITEM_CANCEL_ACCEPTED)) ++count;
        }
        if (count == 0) return End(IDOK);
        ZRTBRUG user{};
        const short st = DbRelGetC("ZRTBRUG", 0, &user, sizeof user, 12, 0);
        if (st == 9) return End(IDCANCEL);
        if (st != 0) {
            ShowDatabaseError("ZRTBRUG", st);
            return End(IDCANCEL);
        }
        std::memcpy(initials, user.szBrugInit, sizeof user.szBrugInit);
        const alrecv::AlarmCopy empty{};
        block = ZRGlobalAddStructC(&empty, sizeof empty);
        if (!block) {
            ShowWarningText(146, MB_ICONEXCLAMATION);
            return End(IDCANCEL);
        }
        // Cleared first, so a value after the broadcast proves that a receiver answered.
        receiver = nullptr;
        SendMessage(HWND_BROADCAST, WM_SVC_FIND, reinterpret_cast<WPARAM>(hwnd), MAKELONG(0, SVC_ALARMRECV_VIEW2));
        if (!receiver) {
            ShowWarningText(167, MB_ICONEXCLAMATION);
            return End(IDCANCEL);
        }
        SendDlgItemMessage(hwnd, IDC_ACCEPT_PROGRESS, PBM_SETRANGE32, 0, count);
        SendDlgItemMessage(hwnd, IDC_ACCEPT_PROGRESS, PBM_SETSTEP, 1, 0);
        list->SetRedraw(false);
        current = 0;
        if (!SendNext(true)) return End(IDCANCEL);
        return TRUE;
    }

    INT_PTR End(int code) {
        EndDialog(hwnd, code);
        return TRUE;
    }
};


}  // namespace

int RunAlarmAccept(CAlarmHistoryDlg* owner) {
    CAlarmAccept a;
    a.owner = owner;
    a.list = &owner->list;
    const LISTKRIT k = owner->views.GetCriteria(0);
    a.unacceptedOnly = owner->UnacceptedOnly(k);
    // The dialog is modal, so the local object outlives it. IDOK also comes back when nothing
    // needed accepting or when a refusal ended the run through WM_SVC_END.
    return static_cast<int>(
        DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_ACCEPTING), owner->hwnd, ObjectDialogProc<CAlarmAccept>, reinterpret_cast<LPARAM>(&a)));
}
