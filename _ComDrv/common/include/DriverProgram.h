// What the two modem drivers share around their lines: the hidden frame and
// dialog of the program, system events to the alarm receiver and the tray icon.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "SerialLine.h"

namespace comdrv {

// The window timer of the one-second dialogue tick.
constexpr UINT kTickTimerId = 10;

struct DriverProgram {
    const char* taskName;   // running-program record
    const char* className;  // the frame's window class
    const char* exeName;    // for the version text
    std::string (*title)();  // without the version, made after the server is reached
    UINT runDialog;         // the frame's message that runs the dialog
    int dialogId;
    DLGPROC dialogProc;
    bool (*portConfigured)();
    // The message for a failed ZRServerInitC result; empty (or no function):
    // the program ends without one.
    std::string (*serverFailureText)(int result) = nullptr;
};

// MLNK.INI beside the program, with its port map (section ComDevices) loaded.
std::string LoadLineSettings();
// A text of the line settings file, cut to max characters, and a number.
std::string LineSettingText(const std::string& mlnk, const char* section, const char* key, const char* def,
                            size_t max);
int LineSettingNumber(const std::string& mlnk, const char* section, const char* key);

// The messages both drivers' dialogs handle alike. Returns true when msg was
// one of them, with the dialog procedure's result in *result.
struct DialogCommon {
    HWND* dialog;          // set at WM_INITDIALOG
    UINT hideMessage;      // posted at WM_INITDIALOG, hides the dialog
    UINT timerMessage;     // posted with the id of a dialogue timer that ran out
    int iconId;
    SerialLine* (*line)();
    void (*release)();     // releases the line
    HWND* receiver;        // the alarm receiver's window, from its answer
    HWND* trace;           // the communication trace's window, from its answer
    UINT startMessage;     // posted when the alarm receiver answered: starts the line
};
bool HandleDialogCommon(const DialogCommon& c, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR* result);

// A new line of the program's flavour, traced to the trace window, in its first phase.
std::unique_ptr<SerialLine> NewDriverLine(Flavour flavour, HWND dialog, HWND trace);
// The line could not be opened: the system event (its text names the port)
// and the dialog ends with 1.
void LineNotOpened(HWND receiver, HWND dialog, const std::string& text, int port);
// The opened line runs: the one-second tick, its first dialogue timer and
// the trace's new-channel record.
void StartDriverLine(SerialLine& line, HWND dialog, int timerId, int seconds);

// Registers, creates the hidden frame, runs its dialog and the message loop.
// Returns the program's exit code.
int RunDriverProgram(const DriverProgram& p);

// A system event ("5", now, the text with its first '#' replaced by the
// argument, or the argument in front) to the alarm receiver; dropped without
// a receiver or a store.
void SendSystemEvent(HWND receiver, HWND from, std::string text, const std::string* argument);

// The tray icon of the dialog window (id 0), with its tooltip.
bool AddTrayIcon(HWND owner, int iconId, UINT callback, const std::string& tip);
void RemoveTrayIcon(HWND owner);

}  // namespace comdrv
