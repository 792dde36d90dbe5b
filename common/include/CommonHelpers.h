// The helper module of the plain programs: input checks, rights, passwords
// and registration, the progress dialog, printing, window placement, fonts
// and translated texts, dates and the version reader.
#pragma once

#include <windows.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "ZRCommon.h"

// ---- dialog input checks ----

// Checks the text of an edit or combo box against a character mask ("a--z",
// "0--9", "-lang-" and further characters) and a range; a wrong character
// is dropped, a value out of range cut back until it fits, and the user is
// told. 1 when the input had to be changed, else 0.
int CheckDlgItemInput(HWND dialog, int id, const char* charMessage, const char* rangeLabel, char* buffer,
                      int bufferSize, double minimum, double maximum, uint8_t formatKind, const char* mask);
// The same behind the language gate of TESK.INI [language].
int CheckDlgItemInputLang(HWND dialog, int id, const char* charMessage, const char* rangeLabel, char* buffer,
                          int bufferSize, double minimum, double maximum, uint8_t formatKind, const char* mask);
// Whether the last check changed the input.
bool InputChanged();
// The range message of a format kind: 0 "%d", 1 "%.1f", 254 "%lu", 255 "%u", others "%.2f".
std::string RangeMessage(const char* label, double minimum, double maximum, uint8_t formatKind);
int TrimBlanks(char* text);
int ZeroPadWildcardField(char* text, int width);
void EndRedraw(HWND window, const RECT* rect, BOOL erase);

// ---- rights, passwords, registration ----

// 0 allowed, 1 refused, 2 read error, 3 nobody signed on.
short CheckFunctionRight(short functionNo);
int CheckUserPassword(HWND window, unsigned area, int ask);
int SetUserPasswordState(HWND window, unsigned area, int on, int doIt);
// The connect dialog for the unit "nnn:nnn"; its access level into *level
// when given.
int ConnectUserPassword(HWND window, const char* unitAddress, int* level = nullptr);
short RegisterApplication(const char* taskName, HWND window, int type, const char* title);
short UnregisterApplication(const char* taskName);
HWND FindApplicationWindow(const char* taskName);
// The stored form of a user's password in BRUGER (szNglOrd, 7 bytes): at
// most 6 characters and a NUL, both ways. `stored` and `plain` hold 7 bytes.
constexpr int kUserPasswordMax = 6;
void ScrambleUserPassword(const char* plain, char* stored);
void UnscrambleUserPassword(const char* stored, char* plain);

// ---- progress dialog ----

BOOL Pgrs000RegisterClasses(int flag, HINSTANCE instance);
HWND Pgrs000Open(HWND owner, HINSTANCE instance);
int Pgrs000Close();
int Pgrs000ClearText();
int Pgrs000DisableCancel();
int Pgrs000SetText(int id, const char* text);
int Pgrs000PrintText(int id, const char* format, ...) __attribute__((format(printf, 2, 3)));
int Pgrs000SetRange(int16_t range);
int Pgrs000SetPos(int16_t pos);
int Pgrs000SetRangeLong(int32_t range);
int Pgrs000SetPosLong(int32_t pos);
int Pgrs000StepPos(int16_t step);
int Pgrs000SetColor(int color);
HWND Pgrs000Window();
INT_PTR CALLBACK Pgrs000DlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// The bar's window procedure. The range and position calls drive the bar
// that last had its first message: the progress dialog's, or a control of a
// program's own dialog subclassed with it (Pgrs000InstallBar: FALSE when the
// control is missing or cannot be subclassed).
LRESULT CALLBACK Pgrs000BarWndProc(HWND bar, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL Pgrs000InstallBar(HWND dialog, int id);
// The bound bar (or none), and its range and position (0 without a bar).
HWND Pgrs000BarWindow();
int32_t Pgrs000GetRange();
int32_t Pgrs000GetPos();
// Command the Cancel button posts to the owner.
constexpr WPARAM kProgressCancelCommand = 10000;

// ---- printing ----

int Prnt000OpenPrinter(int number, const char* iniFile);
// Keeps a copy of the device settings with which every later opening
// creates its device context (the fields they name override the printer's
// own); nullptr goes back to each printer's own settings.
void Prnt000SetDeviceSettings(const DEVMODEA* settings);
int Prnt000ClosePrinter();
int Prnt000StartDoc(const char* documentName);
int Prnt000PrintLine(const char* text, int length);
// A node of a list of lines: the text at offset 4, the next node at offset 155.
int Prnt000PrintLines(const void* firstNode);
int Prnt000NewPage();
int Prnt000EndDoc();
int Prnt000GetLinesPerPage();
int Prnt000GetLineNo();
int Prnt000GetJobDistance();
LONG Prnt000GetPageSize();
LONG Prnt000GetPageChars();
HDC Prnt000GetDC();
HFONT Prnt000SelectFont(HDC dc, int points, int weight, BYTE pitchAndFamily, const char* face);
BOOL CALLBACK Prnt000AbortProc(HDC dc, int error);

// ---- window placement, fonts, translated texts ----

short SetDialogTexts(int dialogId, HWND dialog);
short SetMenuTexts(HWND window, int menuNumber);
int LoadTextString(HWND window, HINSTANCE instance, int textNumber, char* buffer, int size);
HBRUSH CtlColorLightGray(HDC dc, LPARAM typeInHighWord);
void CenterWindow(HWND window);
int ReadFontStyle();
void SetControlFont(HWND control, int flags);
void SetChildFonts(HWND window, int flags);
void SetFixedFontAll(HWND window);
void InitDialogWindow(HINSTANCE instance, HWND dialog, int dialogId, int flags);
void GetWindowCenter(HWND window, POINT* point, int width, int height);
void DlgShowCentered(HWND window);
void KeepWindowOnScreen(HWND reference, HWND window);

// ---- dates and versions ----

void GetNowText(char* dateTimeText);
int IsLeapYear(const struct tm* t);
int DaysInYear(const struct tm* t);
int DaysInMonth(const struct tm* t);
int32_t SecondsSince1970(const struct tm* t);
double DiffTimeText(const char* first, const char* second);
void GetYesterdayText(char* dateTimeText);
// The day before the given date text, as GetYesterdayText steps it.
void StepDayBack(char* dateTimeText);
int GetVersionInfoString(const char* file, int index, int commaFlag, char* buffer, int size);

// ---- start-up ----

// A program that cannot start for a setting its file lacks says which one and
// where: a message box on a screen; headless the box is logged.
void ReportMissingSetting(const char* program, const char* section, const char* key, const char* file);
