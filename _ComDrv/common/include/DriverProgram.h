// What the two modem drivers share around their lines: the hidden frame and
// dialog of the program, system events to the alarm receiver and the tray icon.
#pragma once

#include <windows.h>

#include <string>

namespace comdrv {

struct DriverProgram {
    const char* taskName;   // running-program record
    const char* className;  // the frame's window class
    const char* exeName;    // for the version text
    std::string (*title)();  // without the version, made after the server is reached
    UINT runDialog;         // the frame's message that runs the dialog
    int dialogId;
    DLGPROC dialogProc;
    bool (*portConfigured)();
};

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
