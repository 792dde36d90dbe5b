// Message boxes and beeps.
//
// There is no screen by default. A message box goes to the active presenter;
// the headless presenter (the default) asks the handler a test installed,
// and without one (an unattended run) it logs the box and takes its default
// button. The log line goes to stderr and is appended to "messagebox.log" in
// the session folder. A desktop presentation replaces the presenter.
#pragma once

#include "zrplatform/base.h"

#ifdef __cplusplus
#include <functional>
#include <string>
#include <vector>
#endif

// ---- styles: buttons ----
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_CANCELTRYCONTINUE 0x00000006u
// ---- icons ----
#define MB_ICONHAND 0x00000010u
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONASTERISK 0x00000040u
#define MB_USERICON 0x00000080u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
// ---- default button ----
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFBUTTON4 0x00000300u
// ---- modality and placement ----
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_NOFOCUS 0x00008000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_DEFAULT_DESKTOP_ONLY 0x00020000u
#define MB_TOPMOST 0x00040000u
#define MB_RIGHT 0x00080000u
#define MB_RTLREADING 0x00100000u
#define MB_SERVICE_NOTIFICATION 0x00200000u
// ---- masks ----
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONMASK 0x000000F0u
#define MB_DEFMASK 0x00000F00u
#define MB_MODEMASK 0x00003000u
#define MB_MISCMASK 0x0000C000u

// ---- answers (shared with dialogs) ----
#ifndef IDOK
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#define IDTRYAGAIN 10
#define IDCONTINUE 11
#endif

#ifndef ERROR_INVALID_MSGBOX_STYLE
#define ERROR_INVALID_MSGBOX_STYLE 1438L
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Returns the button chosen, or 0 when the style names no known button set
// (GetLastError() is then ERROR_INVALID_MSGBOX_STYLE).
int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
// Wide texts are handed on in the ANSI code page ('?' for what it lacks).
int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);
// Headless: recorded (see zrm::message_beeps) and logged, never sounded.
BOOL MessageBeep(UINT uType);

#ifdef __cplusplus
}
#endif

#define MessageBox MessageBoxA

#ifdef __cplusplus
namespace zrm {

// One message box as the presenter sees it. Texts are the suite's narrow
// text (Windows-1252 bytes); a null text arrives empty, a null caption as
// "Error" (the title Windows gives a box without one).
struct MessageBoxRequest {
    HWND owner = nullptr;
    std::string text;
    std::string caption;
    UINT type = 0;
};

// The buttons of a style's set, in their order on the box; empty when the
// set is unknown.
std::vector<int> message_box_buttons(UINT type);
// The button MB_DEFBUTTONn names (the first one when n is beyond the set);
// 0 for an unknown set.
int message_box_default_button(UINT type);
// "IDOK", "IDCANCEL", ... ("ID<n>" for other numbers).
std::string message_box_answer_name(int id);

// The seam between message boxes and what shows them. `show` returns the
// button pressed; an answer that is not a button of the box is reported and
// replaced by the default button. `beep` sounds (or records) a beep.
struct MessageBoxPresenter {
    int (*show)(const MessageBoxRequest& request);
    void (*beep)(UINT type);
};
// Installs a presenter (null members fall back to the headless ones) and
// returns the one it replaces. Thread-safe.
MessageBoxPresenter set_message_box_presenter(MessageBoxPresenter presenter);
MessageBoxPresenter headless_message_box_presenter();

// The headless presenter's answer source: a handler sees every box and
// returns the button. Without a handler the box is logged and the default
// button taken. Returns the handler it replaces. Thread-safe; the handler is
// called without any lock held, so it may open boxes itself.
using MessageBoxHandler = std::function<int(const MessageBoxRequest& request)>;
MessageBoxHandler set_message_box_handler(MessageBoxHandler handler);

// Installs a handler for the lifetime of the object, then puts back the
// one before it.
class ScopedMessageBoxHandler {
public:
    explicit ScopedMessageBoxHandler(MessageBoxHandler handler)
        : previous_(set_message_box_handler(std::move(handler))) {}
    ~ScopedMessageBoxHandler() { set_message_box_handler(std::move(previous_)); }
    ScopedMessageBoxHandler(const ScopedMessageBoxHandler&) = delete;
    ScopedMessageBoxHandler& operator=(const ScopedMessageBoxHandler&) = delete;

private:
    MessageBoxHandler previous_;
};

// Beeps the headless presenter has recorded in this process.
struct MessageBeepRecord {
    unsigned count = 0;
    UINT last_type = 0;
};
MessageBeepRecord message_beeps();
void reset_message_beeps();

// The file unattended boxes are appended to: messagebox.log in the session folder.
std::string message_box_log_path();

}  // namespace zrm
#endif
