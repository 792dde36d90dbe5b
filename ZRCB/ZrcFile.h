// Controller parameter files (".zrc"), on top of their format (ZrcFormat.h):
// the decoding of the values for display, the naming rules and the dialogs
// that open and save such files.
// Also the operations of the upload, download, backup, documentation print
// and offline programming that other parts of the program call.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "FieldbusRequest.h"
#include "GlobalStruct.h"
#include "NETCNF.h"
#include "ZRCDES.h"
#include "ZrcFormat.h"
#include "ZrcbRecords.h"

namespace zrm {
struct Resources;
}

constexpr uint8_t ZRC_CMD_READ_IDENT = 0x7E, ZRC_CMD_WRITE_PARAMS = 0x98;

// The text of a fixed-point value (253) with one or two decimals.
std::string DecodeFixedPoint(uint16_t word, int fDec);
// The text of an entry's value, by the description row's decimals.
std::string DecodeEntryValue(const uint8_t* entry, const ZRCDES& row);
std::string FindFileParamValue(const FieldbusRequest* records, size_t count, const ZRCDES& row);

// ---- names and folders ----
struct FileDialogState {
    std::string folder;                // ends with a separator once set
    std::string pattern = "*.zrc";
    std::string defaultExt = ".zrc";
    std::string selected;              // a full path or a description id
    int listMode = 0;                  // 0 files, 1 default descriptions, 2 custom ones
    bool printRequest = false;
    int lastIndex = -1;
};
extern FileDialogState g_FileDlg;

// 0 when acceptable (the extension then completed), else the text number of
// the refusal; `text` may have been corrected.
int CheckParamFileName(std::string& text, const std::string& defaultExt);
int ValidateParamFileName(HWND dialog, std::string& text);
// The list text of a description id; `custom` says its kind.
std::string DescIdToListText(const char* id, bool* custom);
void SplitFolderAndName(const std::string& text, std::string* folder, std::string* name);
std::string ReplaceExtension(const std::string& text, const std::string& ext);
// [Install] ZRCDIR, default "C:\", ending with a separator.
std::string ParamFileFolder();
std::string TempParamFilePath();
void DeleteTempParamFile();
// A Windows path of the program as a path to open.
std::string NativePath(const std::string& path);

// The light-gray background of the dialogs of these parts.
bool IsCtlColorMessage(UINT msg);
INT_PTR LightGrayBrush(WPARAM dc);

INT_PTR CALLBACK ZRCB012OpenFileProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ZRCB012SaveFileProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// Walks the rows of one description in key order from a group on; the
// callback returns false to stop. Returns the status that ended the walk.
short ForEachDescriptionRow(const char* desId, int16_t fromGroup, int16_t onlyGroup,
                            const std::function<bool(const ZRCDES&)>& fn);

// ---- upload and download ----
enum TransferResult { kTransferFailed = 0, kTransferDone = 1, kTransferOtherType = 2 };
struct TransferState {
    uint8_t sent = 0, answers = 0, entries = 0;
    GlobalStructHandle handles[255] = {};
    uint32_t checksum = 0;
    std::string path;
    FILE* file = nullptr;
    int writeStatus = 0;
    bool failed = false, cancelled = false;
    char referenceId[14] = {};
    std::vector<ZRCDES> rows;  // the settable rows still to be asked
    size_t nextRow = 0;
    bool rowsRead = false;
    uint8_t needed = 0;
    FieldbusRequest request{};
    int barPos = 0, barRange = 0;
};
extern TransferState g_Transfer;
extern HWND g_BackupDialog;  // the open backup/copy dialog, read by the transfers
constexpr int IDD_BACKUPCOPY = 11, IDD_OPENFILE = 12, IDD_SAVEFILE = 13, IDD_TRANSFER = 14, IDD_CHECKTYPE = 15,
              IDD_DOCPRINT = 31, IDD_OFFLINEOPEN = 51, IDD_OFFLINEFUNCTIONS = 52, IDD_OFFLINEPARAMS = 53,
              IDD_CONVERTFILE = 54, IDD_PRINTFILE = 55;
INT_PTR CALLBACK ZRCB013CheckZRCType(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ZRCB013UploadZRCProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ZRCB013DownloadZRCProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
uint8_t CountReadRequests();
int BuildParamReadRequests(HWND dialog);
void StartTransferBar(HWND dialog, int control, int range);
void StepTransferBar(HWND dialog, int control);
void StopTransferBar(HWND dialog, int control);
// The current unit's row of NETCNF by the copy dialogs' conditions.
bool ReadCopyUnit(const char* sysAdr, NETCNF* unit);
// The unit line "%-7s   %-16s   %-8.8s  %5s".
std::string CopyUnitLine(const NETCNF& unit);

// ---- backup, copy, restore; documentation; offline programming ----
INT_PTR CALLBACK ZRCB011ZRCBackupCopyProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ZRCB031PrintZRCDocProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// The start-mode-3 loop of offline programming.
void RunOfflineProgramming(HWND owner);
uint8_t CountSettableRows();
int ConvertFileToDescription(HWND dialog, const std::string& path);
// 0 written, else the text number of the failure (shown).
int SaveDescriptionAsFile(HWND owner, const std::string& path);
void PrintParamFile(HWND owner, const std::string& path);
INT_PTR CALLBACK ZRCB051ZRCFctProgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ZRCB051ZRCParProgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ZRCB051ConvFileProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ZRCB051PrnFileProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// The dialogs and texts of these parts, added to the program's table.
void AddParamFileResources(zrm::Resources& r);

// ---- the link of the backup/copy and documentation dialogs ----
// Both run on state table 3; each keeps its own state and link.
struct CopyLink {
    int16_t state = 0, event = 0;
    bool connected = false;
    NetworkConnectRecord record{};
    GlobalStructHandle handle = 0;
    char unitAdr[8] = "xxx:xxx";
    char lastAdr[8] = "xxx:xxx";
};
constexpr int kCopyStateTable = 3;
// The table-3 event of a message, or -1.
int CopyLinkEvent(UINT msg, WPARAM wParam, LPARAM lParam);
// Connects to the unit in hand (reusing an open connection).
void CopyLinkConnect(HWND dialog, CopyLink& link);
void CopyLinkDisconnect(HWND dialog, CopyLink& link);
void CopyLinkRelease(CopyLink& link);
void CopyLinkLeave(HWND dialog);
bool IsNoUnit(const char* adr);
// Takes an event: the next state, and the action to run.
int CopyLinkStep(CopyLink& link, int event);
// The actions both dialogs share (8, 10, 12, 13, 14); false for another.
bool CopyLinkCommonAction(int action, HWND dialog, CopyLink& link);
