// What the setup dialogs share: reading and setting their items, the range
// check that keeps OK from taking a value outside its limits, and the address
// and router-line forms of the port and router dialogs.
#pragma once

#include <windows.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "Setup.h"

namespace setupdlg {

int Number(HWND dialog, int id);
void SetNumber(HWND dialog, int id, long value);
void Check(HWND dialog, int id, long on);
int Checked(HWND dialog, int id);
std::string Text(HWND dialog, int id);
// Combo box lines (CB_*) and list box lines (LB_*).
int ComboAdd(HWND dialog, int id, const std::string& line);
int ComboSelected(HWND dialog, int id);  // 0 when nothing is selected
std::string ComboLine(HWND dialog, int id, int index);
int ListAdd(HWND dialog, int id, const std::string& line);
std::string ListLine(HWND dialog, int id, int index);
int ListSelected(HWND dialog, int id);   // -1 when nothing is selected
void Enable(HWND dialog, int id, bool on);
void Show(HWND dialog, int id, bool on);

// A numeric field and its range.
struct FieldLimit {
    int id;
    long minimum, maximum;
    bool mayBeEmpty = false;
};
// The first enabled field whose text is not a number within its range, or 0.
int FieldOutOfRange(HWND dialog, std::initializer_list<FieldLimit> limits);
// When a field is out of range: tells the user (text 21 and the range), puts
// the focus on it and answers true, so that OK is not taken.
bool RefuseOutOfRange(HWND dialog, std::initializer_list<FieldLimit> limits);
// The input check while typing: digits only and the range.
void DigitsCheck(HWND dialog, int id, int buffer, long minimum, long maximum);

// The picture buttons and the light grey of the setup dialogs: true when
// `msg` was one of theirs, with the dialog procedure's answer in `result`.
bool PaintMessage(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR& result);
// Cancel of a dialog: without changes it ends with 0; otherwise the question
// `text` (Yes/No/Cancel): Yes runs `ok`, No runs `drop` and ends with 0,
// Cancel keeps the dialog.
void CancelOrAsk(HWND dialog, bool changed, int text, const std::function<void()>& ok,
                 const std::function<void()>& drop = {});

// Help of a dialog: its buttons are off while the help window shows.
void ShowHelp(HWND dialog, const char* name);

}  // namespace setupdlg

// Each part of an address as three digits, joined by "."; cut to 15 characters.
std::string NormalizeIPAddress(const std::string& text);
// Four parts of three digits each 0..255: the canonical form in `text` and
// true; otherwise false (the caller tells the user).
bool ValidIPAddress(std::string& text);
// The same for an item: on failure a beep, text 20, the focus on the item.
bool ValidateIPAddress(HWND dialog, int item, std::string& text);

// A router list line in its fixed columns, and back. `byChannel` is the
// channel the line was made for; the name is searched from channel 8 on
// under the router style, else from channel 0.
std::string RouterListLine(const RouterLine& line, const char* initiateName, const char* initiateText);
RouterLine RouterParseLine(const std::string& text, bool routerStyle, std::string* initiateName = nullptr);

// The dialog procedures of the sub-dialogs.
INT_PTR CALLBACK wsPortDlg(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK wsInitiateDlg(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK wsRouterDlg(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK wsAdvancedDlg(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK wsCacheWarningDlg(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK SetupPrintDialog(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// The listing of the configuration as the print dialog shows it, built from
// the working record and the settings dialog's labels.
void SetupPrintList(HWND dialog);
// Prints the list's lines on the report printer: 0 when the dialog may close.
int SetupPrintOut(HWND dialog);
// The page length for a printer of `lines` lines: a multiple of four plus three.
int SetupPrintPageLength(int lines);

// Template ids of the sub-dialogs.
#define IDD_ROUTER 5000
#define IDD_PORT 5001
#define IDD_INITIATE 5002
#define IDD_ADVANCED 5003
#define IDD_PRINT 5004
#define IDD_PORT_ZRMM 6001
#define IDD_CACHE_WARNING 13
