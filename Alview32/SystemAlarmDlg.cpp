// The system alarm window: registered with the alarm receiver for the
// system alarms of the PC while it is open.
#include "Alview32.h"
#include "ServiceMessage.h"
#include "ZRTexts.h"

namespace {
constexpr int kRegisterSystem = 64, kUnregisterSystem = 66;
}

bool CSystemAlarmDlg::Create(HWND parent) {
    hwnd = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_SYSTEM_ALARMS), parent, DlgProc,
                             reinterpret_cast<LPARAM>(this));
    return hwnd != nullptr;
}

INT_PTR CALLBACK CSystemAlarmDlg::DlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    CSystemAlarmDlg* self = nullptr;
    if (msg == WM_INITDIALOG) {
        self = reinterpret_cast<CSystemAlarmDlg*>(lParam);
        self->hwnd = dlg;
        SetWindowLongPtr(dlg, DWLP_USER, lParam);
    } else {
        self = reinterpret_cast<CSystemAlarmDlg*>(GetWindowLongPtr(dlg, DWLP_USER));
    }
    if (!self) return FALSE;
    switch (msg) {
    case WM_INITDIALOG:
        ZRShowDlgTxtTaskName(kAlviewTask, IDD_SYSTEM_ALARMS, dlg);
        ShowWindow(dlg, SW_SHOW);
        SendMessage(HWND_BROADCAST, WM_SVC_FIND, reinterpret_cast<WPARAM>(dlg), MAKELONG(0, SVC_ALARMRECV_VIEW));
        if (self->receiver)
            PostMessage(self->receiver, WM_SVC_REQUEST3, reinterpret_cast<WPARAM>(dlg), MAKELONG(0, kRegisterSystem));
        return TRUE;
    case WM_SVC_ANSWER:
        if (HIWORD(lParam) == SVC_ALARMRECV_VIEW) self->receiver = reinterpret_cast<HWND>(wParam);
        return TRUE;
    case WM_SVC_DATA:
        ZRGlobalDeleteStructC(LOWORD(lParam));
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            if (self->receiver)
                PostMessage(self->receiver, WM_SVC_REQUEST4, reinterpret_cast<WPARAM>(dlg),
                            MAKELONG(0, kUnregisterSystem));
            DestroyWindow(dlg);
        }
        return TRUE;
    case WM_DESTROY:
        DialogClosed(self);
        return TRUE;
    case WM_NCDESTROY:
        SetWindowLongPtr(dlg, DWLP_USER, 0);
        delete self;
        return TRUE;
    default:
        return FALSE;
    }
}
