// What the library's progress dialogs (template 1120: connect, log-on of
// both unit generations) share: finding the dispatcher, the request they
// wait for, the cancel record and the call-back count-down.
#pragma once

#include <windows.h>

#include <string>

#include "FieldbusLink.h"

namespace zr32 {

constexpr UINT_PTR kCountDownTimer = 1;

struct ProgressDialog {
    HWND dialog = nullptr;
    bool ended = false;
    INT_PTR result = 0;
    bool waitingFind = false;
    fb::Outstanding pending;  // the request whose answer is awaited
    fb::Outstanding cancel;   // the cancel record sent
    int secondsLeft = 0;
    bool counting = false;

    // At WM_INITDIALOG: resets the state; the address text, the texts of the
    // caption, label and Cancel, topmost and centred on the owner.
    void begin(HWND dlg, HWND owner, const std::string& address, const std::string& title,
               const std::string& label, const std::string& cancelCaption);
    // True when the dispatcher is known; otherwise asks for it and waits.
    bool dispatcherKnownOrFind();
    // A WM_SVC_ANSWER: true when it is the dispatcher's answer to our find.
    bool isFindAnswer(WPARAM wParam, LPARAM lParam);
    // Ends the dialog with the result (the count-down stops).
    void end(INT_PTR r);
    // Cancel pressed: disables it and sends the cancel record. False when
    // there is nobody to tell (no dispatcher) or it could not be sent.
    bool sendCancel(const void* record, size_t length);
    // The dispatcher's answer to the cancel: true when it is, the cancel
    // record is deleted then.
    bool isCancelAnswer(WPARAM wParam, LPARAM lParam);
    // Cancel pressed: the cancel record goes to the dispatcher; without one
    // there is nothing to wait for and the dialog ends with -2.
    void cancelPressed(const fb::CancelRecord& record);
    void enableCancel(bool focus = false);
    // A WM_SVC_DATA with a first-generation reply, read and deleted: true
    // for the reply awaited (code and unit). A record of the dispatcher with
    // another code ends the dialog with -1; anything else is ignored.
    bool takeGen1Reply(WPARAM wParam, LPARAM lParam, uint16_t unit, fb::Gen1Record& reply);
    // The dispatcher's notice that the unit called back, while waiting for it.
    static bool isCallBackNotice(bool waiting, WPARAM wParam, LPARAM lParam);
    // The call-back count-down: shown in control 1002, one tick a second.
    void startCountDown(int seconds);
    void stopCountDown();
    // A WM_TIMER: true when the count-down ran out (below 0).
    bool tick(WPARAM timerId);
};

}  // namespace zr32
