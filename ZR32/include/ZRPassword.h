// Area passwords of the gateways and the connect dialog of a unit.
#pragma once

#include <windows.h>

#include <cstddef>

#pragma pack(push, 1)
// Texts of the password prompt; an empty text takes the library's default.
struct PasswordTexts {
    char szTitle[26];         // title of the prompt
    char szSupportText[81];   // while the gateway is asked for password support
    char szCheckText[81];     // while the password is checked
    char szLabel[16];         // label of the entry field
    char szOk[11];            // OK button
    char szCancel[11];        // Cancel button
};
// Texts of the connect dialog.
struct ConnectTexts {
    char szTitle[26];
    char szLabel[81];
    char szCancel[81];
};
#pragma pack(pop)
static_assert(sizeof(PasswordTexts) == 226);
static_assert(offsetof(PasswordTexts, szSupportText) == 26 && offsetof(PasswordTexts, szCheckText) == 107 &&
              offsetof(PasswordTexts, szLabel) == 188 && offsetof(PasswordTexts, szOk) == 204 &&
              offsetof(PasswordTexts, szCancel) == 215);
static_assert(sizeof(ConnectTexts) == 188);
static_assert(offsetof(ConnectTexts, szLabel) == 26 && offsetof(ConnectTexts, szCancel) == 107);

#ifdef __cplusplus
extern "C" {
#endif

// 1 access granted, 0 refused or cancelled.
int ZRPasCheckPassword(HWND owner, unsigned area, PasswordTexts* texts);
int ZRPasEnablePassword(HWND owner, unsigned area, char* statusText);
int ZRPasDisablePassword(HWND owner, unsigned area, char* statusText);
void ZRPasResetPass(unsigned area);
void ZRPasResetALLPass(void);
int ZRPasSetTimeOut(int seconds);
// 1 with *level = the access level; 0 when the dialog failed.
int ZRPasConnect(HWND owner, int unitAddress, ConnectTexts* texts, int* level);
int ZRPasConnectEx(HWND owner, int unitAddress, ConnectTexts* texts, int* result);
INT_PTR CALLBACK ZRPasPasswordProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ZRPasConnectProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

#ifdef __cplusplus
}
#endif
