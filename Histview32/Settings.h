// The settings of the log presentation in TESK.INI [HISTVIEW]: the log table
// choice, the settings version, the period defaults, curve colours and pens.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

constexpr int kMaxLogTables = 20;

// The log tables of [HISTVIEW] DbDefine (or the read-back tables of the
// viewer mode), by DbSelect index.
extern char LogTableList[kMaxLogTables][9];
extern int LogTableCount;
extern uint8_t g_DbSelect;
extern uint32_t CurveColors[2][14];
extern uint16_t PenStyles[14];

// Splits a comma list into LogTableList (at most 20 names of 8 characters).
void SetLogTableList(const char* list);

uint8_t GetDbSelect();
uint8_t SetDbSelect(uint8_t index);
// 2 for index 2; 0 when the table at the index begins with "ZRLOG"; else 1.
int GetTableKind(uint8_t index);
// WIN.INI [intl] sList as one separator character.
char GetListSeparator();
// Deletes the keys of older versions when the program is newer than
// VerUpdate and records its version; true when it did.
bool CheckSettingsVersion(const char* programVersion);
// FromTime and ToTime as seconds since 1970 of wall-clock time.
void ReadPeriodSettings(int64_t* start, int64_t* end);
void ReadCurveColors(int16_t useDefaults);
void WriteCurveColors();

// A [HISTVIEW] key of TESK.INI.
std::string HistviewText(const char* key, const char* def, int size = 512);
int HistviewInt(const char* key, int def);
void WriteHistviewText(const char* key, const char* value);

struct GraphData;
// Empties the read-back table of an export kind (21 ZRLOGXP → DbSelect 0,
// 23/25 ZR2LOGXP → 1/2); with `reopen` the log table at DbSelect is closed
// before and opened again (mode -1) after; that status, else 0.
short ResetReadBackTables(uint16_t kind, bool reopen);
// Control 2 of the dialog: "Cancel" while nothing of the list is selected, else "Close".
void SetCancelCloseText(HWND dialog, int listId);
// Controls 221 + v: the offsets of curves first..12, when the dialog has control 221.
void ShowCurveOffsets(HWND dialog, int first, const GraphData* data);
