// The autostart launcher: finds the start word and starts the main menu with it.
#pragma once

#include <windows.h>

#include <string>

// ---- resources ----
#define IDD_LAUNCH_INFO 100
#define IDC_LAUNCH_TEXT 101
#define IDC_LAUNCH_CLOSE 1
#define IDI_ZRLH 1

#define IDS_UNKNOWN_COMMAND 4
#define IDS_NO_STARTAUT 5
#define IDS_NOT_STARTED_CODE 6
#define IDS_CANNOT_CLOSE 8
#define IDS_INFORMATION 9
#define IDS_WARNING 500
#define IDS_ALREADY_RUNNING 501
#define IDS_NO_INSTALL_PATH 503
#define IDS_MISSING_COMMAND 504
#define IDS_NOT_UNDERSTOOD 505
#define IDS_SYSTEM_ERROR 507
#define IDS_FILE_NOT_FOUND 508
#define IDS_PATH_NOT_FOUND 509
#define IDS_NO_MEMORY 510
#define IDS_WRONG_WINDOWS 511
#define IDS_INVALID_FILE 512

// ---- commands of the launcher's window ----
constexpr WPARAM kCmdStartMenu = 100;  // lParam: the index of the word
constexpr WPARAM kCmdFindWord = 101;
constexpr UINT_PTR kDelayTimer = 1;
constexpr LPARAM kWordMissing = 3;

constexpr const char* kTaskName = "ZRLH";

// The index of a start word ("ZRM" 0, "ZRMM" 1) in a text, compared without
// regard to case up to its first ','; -1 when it is none of them.
int StartWordIndex(const std::string& text);
// A text of the launcher (the language table's, else its own).
std::string LaunchText(int id);
// The information dialog with a message.
void ShowLaunchInfo(HWND owner, const std::string& message);
