// The small functions every dialog of the log definition uses: texts and
// message boxes, the error reports naming the source module and line,
// addresses and keys, the log-type rule, the range check of edit fields, the
// file copy and the state-table lookup.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "HistdefRecords.h"

// A text of the program (text table of task "HISTDEF", the string resource as fallback).
std::string HistdefText(int number);

int ShowTextMessage(HWND window, int textNumber, UINT style);
// "Database error %d in %s database.\nModule %s - line %d."
void ReportDatabaseError(const char* table, int status, const char* module, int line);
void ReportModuleError(HWND window, const char* text, const char* caption, UINT style, const char* module, int line);
void ReportGlobalRamError(const char* module, int line);

// "255:255" for the PC's kinds 0 and 1, the gateway's address otherwise (8 bytes).
void KeyAddress(char* target, const char* gateway, uint8_t kind);
// Takes and dispatches every waiting message of the thread.
void PumpMessages();
// "nnn:nnn" into network and node; false when the text is not of that form.
bool ParseAddress(const char* address, uint8_t* network, uint8_t* node);
inline uint16_t SystemAddressOf(uint8_t network, uint8_t node) { return static_cast<uint16_t>(network * 128 + node); }
// MLNK.INI [PC] PCSysAdr (8 bytes) and the PC's service-log name (17 bytes).
void ReadPcAddress(char* address, char* name);
// byLogType of a log: the kind, or for a gateway 3 (food safety) or 2.
uint8_t LogTypeOf(uint8_t kind, bool foodSafety);
// Whether the control holds a number from minimum to maximum; otherwise the
// user is told and the control gets the focus with its text selected.
bool CheckRange(HWND dialog, int control, const char* prefix, long minimum, long maximum);
// A description id as the messages show it.
std::string DescriptionIdText(const char* id);
// Copies the source onto an existing target in blocks of 10000 bytes; 0 done, -1 not.
int CopyFileBlocks(const char* source, const char* target);

// Draws the helper module's progress bar in a control of the dialog; on a
// failure tells the user ("Error displaying window") and answers false.
bool InstallProgressBar(HWND dialog, int control, const char* module, int line);

// The light-grey colouring of every dialog (the WM_CTLCOLOR... messages).
INT_PTR DialogColours(UINT msg, WPARAM wParam);
inline bool IsColourMessage(UINT msg) { return msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC; }

// A cell of the program's state tables: next state and action.
struct StateCell {
    uint8_t next;
    uint8_t action;
};
using StateTable = StateCell[4][13];
StateCell StateLookup(const StateTable& table, int state, int event);

// The module paths of the error reports.
#define HISTDEF_MODULE(n) ".\\histdef" n "s"

// A where-tail run through the record interface's Ex form.
short GetWhere(const char* table, short keyNo, void* key, short keyLen, void* record, short recordLen, short op,
               const std::string& tail);
// The NETCNF row of a controller or gateway of the field bus ("nnn:nnn", unit
// types 31 to 33, domain 00, subnet 000); the DbStatus.
struct NETCNF;
short ReadFieldbusUnit(const char* address, NETCNF* unit);

// The escaped, quoted form of a fixed text field.
std::string Quoted(const char* field, size_t width);
