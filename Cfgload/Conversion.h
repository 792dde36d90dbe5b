// Description update and parameter-file conversion: a custom description
// rebuilt on the default description of another controller, or a parameter
// file (".zrc") rewritten for another description, each with a status list
// of the parameters that did not match and its printed report.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "ZRCDES.h"
#include "ZrcFormat.h"

enum ConversionType { kConvertCustom = 0, kConvertParamFile = 1 };
// The kind a field check expects besides the description kinds.
constexpr int kKindParamFile = 4;

enum : int { IDD_UPDATEDES = 40, IDD_CONVERTING = 41 };
// Controls of dialog 40.
enum : int {
    IDC_CONVTYPE = 102,
    IDC_SOURCE = 110,
    IDC_TARGET = 111,
    IDC_RESULT = 112,
    IDC_SOURCELIST = 41,
    IDC_TARGETLIST = 42,
    IDC_CONVFOLDER = 202,
};
// Controls of dialog 41.
enum : int {
    IDC_CONVBAR = 200,
    IDC_SOURCEBOX = 150,
    IDC_TARGETBOX = 151,
    IDC_STATUSLIST = 101,
    IDC_CONVPRINT = 43,
    IDC_SOURCETEXTS = 201,  // 201 to 204: the source row's group, parameter and custom texts
    IDC_TARGETTEXTS = 211,  // 211 to 214: the same of the target row
};

// What dialog 40 hands to dialog 41.
struct ConversionState {
    int type = kConvertCustom;
    char sourceId[14] = {};
    char sourceZrcId[14] = {};
    char targetId[14] = {};
    char resultId[14] = {};
    std::string sourceText;   // 110's text and " [controller id]"
    std::string sourcePath;   // the parameter file of 110
    std::string targetShown;  // 111's text
    std::string resultName;   // 112's text
    std::string folder;       // of the parameter files, ends with a separator once set
    std::string pattern = "*.zrc";
    std::string defaultExt = ".zrc";
    int range = 0;
    std::string offText = "OFF", onText = "ON";
};
extern ConversionState g_Convert;

INT_PTR CALLBACK Cfgload020UpdateDesFileProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Cfgload020UpdateingFileProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// 1 when the field is accepted; `outId` gets the controller id of the
// description found (the id itself when none is stored under it).
int CheckConvertField(HWND dialog, int control, bool mustBeNew, int expectedKind, char* outId);
// 1 when the name of 112 may be written as a parameter file.
int CheckParamFileTarget(HWND dialog, int control);
// Rebuilds the target's rows in TMPDES (a parameter file) or into ZRCDES
// under the result id (a custom description); fills the status list 101.
void ConvertIntoTemp(HWND dialog, const char* sourceId, const char* targetId, int type);
// The value of an entry of the file by its address and type: 1 when found.
int LookupZrcValue(const ZrcEntryIndex& file, int blockType, int blockNo, int parNo, int parType, DesValue* value);
std::string FormatZrcValue(int parType, const DesValue& value);
// Writes TMPDES's settable rows outside group 0 as "<folder><result>.ZRC":
// 1 written, 0 not (texts 257 and 267 on a failed write, the file deleted).
int WriteParamFileFromDescription(HWND dialog);
// The report of the status list: 0 printed, else the printer's result.
int PrintConversionReport(HWND dialog);
void PrintReportHeader(int page);
void PrintReportColumns();
void ListDescriptionsForConversion(HWND dialog, int type);
void ListParamFiles(HWND dialog);
void ListFolder(HWND dialog, int list, int edit, int pathStatic, const std::string& folder, const std::string& pattern);
