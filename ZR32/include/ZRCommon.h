// The small functions the programs of the suite share: the running-program
// registry, the date-time text, the user-right check, file names, the
// units' byte order and wide strings, disk and version queries, the
// printer set-up.
#pragma once

#include <afx.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "zrplatform/print.h"

#pragma pack(push, 1)
// The suite's 20-byte date-time text: decimal texts, each NUL-terminated.
struct DateTimeText {
    char szYear[5];
    char szMonth[3];
    char szDay[3];
    char szHour[3];
    char szMinute[3];
    char szSecond[3];
};
#pragma pack(pop)
static_assert(sizeof(DateTimeText) == 20);
static_assert(offsetof(DateTimeText, szMonth) == 5 && offsetof(DateTimeText, szDay) == 8 &&
              offsetof(DateTimeText, szHour) == 11 && offsetof(DateTimeText, szMinute) == 14 &&
              offsetof(DateTimeText, szSecond) == 17);

#ifdef __cplusplus
extern "C" {
#endif

// ---- running-program registry (table ZRTAPPL) ----
short ZRInsertApplHandle(const char* taskName, HWND hwnd, int applType, const char* title);
short ZRUpdateApplHandle(const char* taskName, HWND hwnd, int applType, const char* title);
short ZRDeleteApplHandle(const char* taskName);
// The window registered under the task name; null when none is registered
// or the registered window no longer exists.
HWND ZRGetApplHandle(const char* taskName);

// ---- date-time text and user rights ----
void GetTimeStamp(char* dest);
// 0 allowed, 1 refused (also for a number outside 0..89), 2 read error, 3 nobody signed on.
short AutoFunktionsAutCheck(short functionNo);

// ---- printer, versions, files and disks ----
int ZRGetWinVer(void);
unsigned ZRGetFileSize(const char* file, unsigned divisor);
int64_t ZRGetFreeDiskSpaceEx(char* path);
int TeskFreeSpaceOnZRMDisk(void);
int TeskShowConnectNet(HWND dialog, int item1, int item2);

// ---- byte order and wide strings of the units ----
int ZRwStrLen(const char* wideText);
uint16_t ZRwSwabByte(uint16_t value);
uint32_t ZRdwSwabByte(uint32_t value);
float ZRflSwabByte(float value);
int ZRUnic2Ansi(char* buffer, int byteCount);
int32_t ZRAnsi2Unic(const char* text, WCHAR* out);

#ifdef __cplusplus
}
#endif

// 1 if the user confirmed the printer's settings dialog (the printing
// layer's settings policy where there is no screen) and the settings were
// adopted into *settings, else 0.
int PrinterSetup(HWND owner, const char* printerName, DEVMODE** settings);

// Blanks (character 32) removed; 1 if any was removed.
int RemoveSpaces(CString& text);
// 1 for a valid short file name (at most 8 + 3 characters), else 0.
int IsValidFileName(const CString& name);
