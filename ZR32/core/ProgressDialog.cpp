// The shared parts of the library's progress dialogs.
#include "ProgressDialog.h"

#include <cstdio>

#include "DialogIds.h"
#include "DialogSupport.h"
#include "ServiceMessage.h"

namespace zr32 {

void ProgressDialog::begin(HWND dlg, HWND owner, const std::string& address, const std::string& title,
                           const std::string& label, const std::string& cancelCaption) {
    *this = ProgressDialog{};
    dialog = dlg;
    SetDlgItemText(dlg, ids::kAddressText, address.c_str());
    SetDlgItemText(dlg, IDCANCEL, cancelCaption.c_str());
    SetDlgItemText(dlg, ids::kProgressLabel, label.c_str());
    SetWindowText(dlg, title.c_str());
    TopmostAndCentred(dlg, owner);
}

bool ProgressDialog::dispatcherKnownOrFind() {
    if (fb::Dispatcher()) return true;
    waitingFind = true;
    fb::FindDispatcher(dialog);
    return false;
}

bool ProgressDialog::isFindAnswer(WPARAM wParam, LPARAM lParam) {
    if (!waitingFind || HIWORD(lParam) != SVC_FIELDBUS) return false;
    // A second dialog may have learnt the window meanwhile.
    if (!fb::LearnDispatcher(wParam, lParam) && !fb::FromDispatcher(wParam)) return false;
    waitingFind = false;
    return true;
}

void ProgressDialog::end(INT_PTR r) {
    stopCountDown();
    if (ended) return;
    ended = true;
    result = r;
    EndDialog(dialog, r);
}

bool ProgressDialog::sendCancel(const void* record, size_t length) {
    EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
    if (!fb::Request(dialog, WM_SVC_REQUEST, 104, record, length, cancel)) return false;
    SetDlgItemInt(dialog, ids::kStateCancel, cancel.handle, FALSE);
    return true;
}

bool ProgressDialog::isCancelAnswer(WPARAM wParam, LPARAM lParam) {
    if (!cancel.open || !fb::FromDispatcher(wParam) || HIWORD(lParam) != 104) return false;
    fb::Drop(cancel.handle);
    cancel.clear();
    return true;
}

void ProgressDialog::cancelPressed(const fb::CancelRecord& record) {
    if (cancel.open) return;
    if (!sendCancel(record.data(), record.size())) end(-2);
}

bool ProgressDialog::takeGen1Reply(WPARAM wParam, LPARAM lParam, uint16_t unit, fb::Gen1Record& reply) {
    if (!fb::FromDispatcher(wParam)) return false;
    const bool read = fb::Take(LOWORD(lParam), reply.data(), reply.size());
    if (HIWORD(lParam) != pending.code) {
        end(-1);
        return false;
    }
    if (!pending.isReply(wParam, lParam) || !read || fb::Get16(reply.data(), fb::kDest) != unit) return false;
    pending.clear();
    return true;
}

bool ProgressDialog::isCallBackNotice(bool waiting, WPARAM wParam, LPARAM lParam) {
    return waiting && fb::FromDispatcher(wParam) && HIWORD(lParam) == 2066;
}

void ProgressDialog::enableCancel(bool focus) {
    HWND button = GetDlgItem(dialog, IDCANCEL);
    EnableWindow(button, TRUE);
    if (focus) SetFocus(button);
}

namespace {
void ShowLeft(HWND dialog, int seconds) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
    SetDlgItemText(dialog, ids::kCountDown, text);
}
}  // namespace

void ProgressDialog::startCountDown(int seconds) {
    secondsLeft = seconds;
    counting = true;
    ShowLeft(dialog, seconds);
    ShowWindow(GetDlgItem(dialog, ids::kCountDown), SW_SHOW);
    SetTimer(dialog, kCountDownTimer, 1000, nullptr);
}

void ProgressDialog::stopCountDown() {
    if (!counting) return;
    counting = false;
    KillTimer(dialog, kCountDownTimer);
}

bool ProgressDialog::tick(WPARAM timerId) {
    if (!counting || timerId != kCountDownTimer) return false;
    if (--secondsLeft < 0) {
        stopCountDown();
        return true;
    }
    ShowLeft(dialog, secondsLeft);
    return false;
}

}  // namespace zr32
