// The master control program: its process-wide state, the type table, the
// gateway telegrams and the transfers, and the routines its dialogs share.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "GlobalStruct.h"
#include "MCDEF.h"
#include "PlantfuncRecords.h"

// ---- messages ----
#define WM_MCF_START_UPLOAD 1124
#define WM_MCF_OPEN_OVERVIEW 1125
#define WM_MCF_SELECT_NETWORK 1126
#define WM_MCF_NEXT_FUNCTION 1128
#define WM_MCF_STORE_RECORDS 1129
#define WM_MCF_CHECK_CONSISTENCY 1130
// A pause of the download and the write-answer check, run by a timer.
#define WM_MCF_PAUSE_DONE 1131

constexpr WORD kSvcFieldbus = 40;
constexpr WORD kReqNetConnect = 118, kReqNetRelease = 119;
constexpr WORD MCF_REQ_READ = 2100, MCF_REQ_WRITE = 2101, MCF_REQ_CHECK = 2102;
constexpr UINT kSvcAccepted = 0x8000;
constexpr int kRightMasterControl = 76;

// ---- dialog templates and controls ----
enum : int {
    IDD_SELECTNETWORK = 1,
    IDD_TRANSFER = 2,
    IDD_OVERVIEW = 3,
    IDD_NEWMCF = 4,
};
enum : int {
    IDC_PROGRESS = 3,
    IDC_LABEL = 4,
    IDC_FUNCTIONS = 5,
    IDC_NETWORKTEXT = 6,
    IDC_NETLIST = 7,
    IDC_NEW = 8,
    IDC_DELETE = 10,
    IDC_PRINT = 11,
    IDC_START = 12,
    IDC_STOP = 13,
    IDC_HISTORY = 14,
    IDC_TYPELIST = 15,
    IDC_BLOCKS = 312,
};

// ---- process-wide state ----
enum PlantfuncMode { kModeFull = 1, kModeView = 2, kModeReset = 3 };
struct GatewayMemory {
    int32_t total = 0, free = 0;
    uint8_t limits[100] = {};
};
extern int g_Mode;
extern GatewayMemory g_Memory;
extern HWND g_Dispatcher;  // ZRCD32, known after its answer to the service search
extern HWND g_MainWindow;
extern char g_Version[32];
// The key of the last settings row an upload stored (number, slot type, slot, reference).
extern uint8_t g_LastSettingsKey[4];
// Pauses between telegrams; tests shorten them.
extern unsigned g_PauseMs;

// ---- type table ----
const McfTypeRecord* FindMcfTypeRecord(int type);
int FindMcfTypeIndex(int type);
bool IsKnownMcfType(int type);
std::vector<uint8_t> GetMcfTypeList();
bool GetMcfTypeName(int type, std::string& name);
const McfIoDescriptor& GetMcfIoDescriptor(int type, bool input, int n);
int GetMcfTypeMaxRefs(int type, int n);
int GetMcfTypeSetupSize(int type);
bool IsMcfScheduleType(int type);
bool FillMcfConfigFromType(int type, McfConfigBlock& block);
bool GetMcfTypeCommandSet(int type, uint8_t slots[4]);
bool GetMcfRereadSlots(int type, std::vector<uint8_t>& slots);
struct McfIoRequirements {
    uint8_t mcParType = 0, autoLimit = 0, scope = 0, maxParamRefs = 0, maxAutoRefs = 0, exclusive = 0;
    std::vector<uint8_t> parTypes;
};
McfIoRequirements GetMcfIoRequirements(int type, bool input, const std::vector<uint8_t>& numbers);
uint16_t McfIdChecksum(uint8_t code, const char* text);
int SystemAddressFromText(const char* text);

// ---- texts, messages, rights ----
std::string LoadMcfText(int id);
// The caption of a control of one of the program's dialogs in the current
// language (the text table's dialog texts). Without a row: the control's
// text in the program's own dialog, else the string resource numbered as
// the control. The result is the text table's status, as LoadMcfText's.
short LoadDialogItemText(int dialogId, int controlId, char* buffer, int length);
// The same as a string; without a row the caller's text (the English caption
// the program prints) when one is given, else as above.
std::string LoadDialogItemText(int dialogId, int controlId, const char* fallback = nullptr);
int McfMessageBox(int id, UINT style);
void ReportDbError(const char* table, short status);
// 0 granted, 1 refused, 2 read error, 3 nobody signed on.
int CheckUserFunctionRight(int function);
// Editors open view-only unless the set-up is in step, the mode allows
// changes and right 76 is granted.
bool EditorsViewOnly(bool setupInStep);
struct NETCNF;
// The NETCNF row of a field-bus unit or gateway (unit types 32 and 33).
short ReadGatewayUnit(const char* address, NETCNF& unit);
// A field-bus unit of the gateway's network (types 32 and 33, no system
// manager's domain or subnet) by the network text and the node; the outputs
// given get its texts and type. 0 found, 1 not found, 2 read failure (shown).
int LookupFieldbusUnit(const char* network, int node, std::string* idCode, std::string* zrcId, std::string* desId,
                       uint8_t* usType);
bool LogMcfEvent(const char* gateway, const std::vector<std::string>& names, int textId);
// Entries of the gateway holding the lines, one per line (as many rows as 300 characters need).
bool LogMcfLines(const char* gateway, const std::vector<std::string>& lines);

// ---- telegrams ----
extern const McfCommandRow kMcfCommands[27];
int FindMcfCommandRow(int command);
bool BuildMcfRequest(uint8_t* record, const char* gateway, int command, int bodyLength, uint8_t value, uint8_t index);
int IdentifyMcfTelegram(const uint8_t* telegram, uint8_t* value = nullptr, uint8_t* index = nullptr);
bool PostMcfRequest(HWND sender, GlobalStructHandle handle, const uint8_t* record);
// The judgement of a write answer without its messages: 0 accepted, 1
// unexpected answer, 2 refused (with the result code).
int JudgeMcfWriteAnswer(const uint8_t* record, int32_t* stamp, uint8_t* code);
int CheckMcfWriteAnswer(GlobalStructHandle handle, int32_t* stamp, uint8_t* code);

// ---- MCDEF rows ----
using McfRow = MCDEF;
short ReadMcfRow(uint8_t number, uint8_t slotType, uint8_t slot, uint8_t ref, McfRow& row, short op);
// An empty row with the key filled in.
McfRow McfRowKey(uint8_t number, uint8_t slotType, uint8_t slot, uint8_t ref);
// Stores an edited function's header row (inserted when there is none) with
// its name and the changed-marks cleared; false after a reported table error.
// The stored status byte goes to `status` when given.
bool SaveMcfHeader(uint8_t number, uint8_t type, const std::string& name, uint8_t* status = nullptr);
uint8_t HeaderType(const McfRow& row);
uint8_t HeaderStatus(const McfRow& row);
int32_t HeaderStamp(const McfRow& row);
std::string HeaderName(const McfRow& row);

// ---- download ----
enum UpdateResult { kUpdateDone = 0, kUpdateRefused = 1, kUpdateLineBefore = 2, kUpdateLineAfter = 3, kUpdateLocal = 4 };
struct McfDownloadInput {
    char gateway[8] = {};
    uint8_t number = 0;
    int32_t wholeFunction = 1;
    uint8_t slots[4] = {};
};
// Turns the function's MCDEF rows into write telegrams (134-byte records).
bool BuildFunctionTelegrams(const McfDownloadInput& in, std::vector<std::vector<uint8_t>>& telegrams);
bool StoreFunctionStamp(uint8_t number, int32_t stamp);
// Runs the download dialog; returns an UpdateResult.
int RunDownload(HWND owner, const McfDownloadInput& in);

// ---- upload and backup ----
// 0 in step, 1 (IDOK) out of step, 2 (IDCANCEL) stopped or reset, 3 failure.
int RunUpload(HWND owner, const char* gateway, const char* idCode);
std::string McfBackupFileName(const char* gateway);
// Writes the backup file of the functions listed (numbers of known type and
// whether each is started).
struct BackupFunction {
    uint8_t number;
    bool started;
};
bool WriteBackupFile(const char* gateway, const std::vector<BackupFunction>& functions);
// Checks a backup image: 0 valid, 267 wrong size or type, 205 short or
// inconsistent, 207 checksum; the record indexes and counts are checked
// against the file size.
int CheckBackupImage(const std::vector<uint8_t>& image);
// Stores one collected telegram record of an upload or a backup restore
// into MCDEF: 0 stored, 2 set-up changed by another user, 3 failure,
// 4 record of unknown form.
struct GatewayFunctionEntry {
    uint8_t type = 0xFF;
    int32_t stamp = 0;
    uint8_t status = 0;
    int32_t conflict = 0;
    int32_t inStep = 0;
};
int StoreUploadedRecord(const uint8_t* record, const GatewayFunctionEntry* entries);
// The consistency check over MCDEF: 0, or 3 after a database failure.
// `progress` runs before every row (advance: a new function begins) and once
// at the end (advance); false stops the check, which then answers 2.
int CheckConsistency(const char* gateway, GatewayFunctionEntry* entries,
                     const std::function<bool(bool advance)>& progress = nullptr);

// ---- overview ----
enum McfListStateBits : uint16_t { kListStarted = 1, kListError = 2, kListManual = 4, kListUnknown = 8 };
struct McfListItem {
    uint8_t type = 0;
    std::string typeName;
    uint8_t number = 0;
    std::string name;
    uint16_t state = 0;
};
uint16_t ListStateFromHeader(uint8_t status);
// The gateway's functions as MCDEF holds them; false after a read error.
bool LoadFunctionList(std::vector<McfListItem>& items);
struct OverviewButtons {
    bool newFn, edit, del, print, start, stop, history;
};
OverviewButtons ComputeButtons(const std::vector<McfListItem>& items, const std::vector<int>& selected,
                               bool setupInStep);
int UsedSpacePercent(int32_t total, int32_t free);
int NextFreeFunctionNumber(const std::vector<McfListItem>& items, int reserved);
// The types the New dialog offers: below the gateway's limit and fitting the free memory.
std::vector<uint8_t> OfferedTypes(const std::vector<McfListItem>& items, const GatewayMemory& memory);
int RunOverview(HWND owner, const char* gateway, const char* idCode, bool setupInStep);
// The open overview lists a function created from inside an editor (a new
// yearly schedule of the schedule picker): false after a read failure, true
// also when no overview is open.
bool TakeCreatedFunction(uint8_t number);
// The hook an editor dialog runs under; the editors are not part of this
// program build yet: the hook receives the edit context and returns the
// editor's result.
struct McfEditContext {
    char gateway[8];
    uint8_t type;
    uint8_t number;
    int viewOnly;
};
using McfEditorHook = int (*)(HWND owner, const McfEditContext& context);
extern McfEditorHook g_EditorHook;

// ---- picker and program ----
int RunSelectNetwork(HWND owner);
int PlantfuncMain(HINSTANCE instance, const char* commandLine);
void LinkPlantfuncResources();

// ---- deleting, starting and stopping functions; the file dialog ----
enum : int {
    IDD_REFERENCED = 18,
    IDC_REFSUBJECT = 1001,
    IDC_REFLIST = 1002,
};
// Answers of the reference check and of the question about a referenced schedule.
enum : int { kRefPass = 0, kRefStop = 13, kRefSkip = 63 };
enum : int { kCommandDelete = 10, kCommandPrint = 11, kCommandStart = 12, kCommandStop = 13 };
// The numbers of the selected lines, in list order, that a command (Delete,
// Print, Start, Stop) may act on.
std::vector<uint8_t> CollectSelectedFunctions(const std::vector<McfListItem>& items, const std::vector<int>& selected,
                                              int command);

// The list of functions of the overviews: a report list view whose rows are
// the items in their order; the sort column (-1: by number) and direction.
struct McfFunctionsList {
    HWND list = nullptr;
    std::vector<McfListItem>* items = nullptr;
    int sortColumn = 0;
    bool ascending = true;
    int columns = 0;
    bool filling = false;  // selection notices of a refill are not the user's
};
void McfListSetup(McfFunctionsList& l, HWND list, std::vector<McfListItem>* items);
// The system manager's form: the three state columns removed, wider name and number.
void McfListShowThreeColumns(McfFunctionsList& l);
// Sorts the items and shows them again; the selected functions stay selected.
void McfListFill(McfFunctionsList& l);
std::vector<int> McfListSelected(const McfFunctionsList& l);
// A header click: that column ascending, the same column again the other way.
void McfListColumnClick(McfFunctionsList& l, int column);
// Fills the text a row's cell asks for; false when the notice is not this list's.
bool McfListDispInfo(const McfFunctionsList& l, NMLVDISPINFO* di);
std::string McfListCellText(const McfListItem& it, int column);
// A dialog's WM_NOTIFY for its functions list (control `id`): cell texts,
// header clicks and the user's selection changes (`changed`), double clicks
// (`activated`). False when the notice is not the list's.
bool McfListNotify(McfFunctionsList& l, int id, LPARAM lParam, const std::function<void()>& changed,
                   const std::function<void()>& activated);
// The functions whose schedule rows name the yearly schedule; 0 or the read error.
short FunctionsUsingSchedule(uint8_t schedule, std::vector<uint8_t>& users);
// A yearly schedule still in use is offered for Skip or Stop; other functions pass.
int CheckScheduleReferences(HWND owner, const McfListItem& item);
// Deletes every MCDEF row of the function; its name comes from the header row.
bool DeleteFunctionRows(uint8_t number, std::string& name);
// 0 done or stopped, 1 gateway refusal, 2 a request not sent or a local step failed.
// The deleted functions leave `items`; free memory grows by their set-up sizes.
int RunDeleteFunctions(HWND owner, const char* gateway, const std::vector<uint8_t>& numbers,
                       std::vector<McfListItem>& items);
// mode kCommandStart or kCommandStop: 0 done, 2 refused or line failure, 3 local failure.
int RunStartStopFunctions(HWND owner, int mode, const char* gateway, const std::vector<uint8_t>& numbers,
                          std::vector<McfListItem>& items);
// The file dialog's check of a confirmed name (blanks ignored, only the last
// path part); a refused name is shown with text 282.
bool IsAcceptedFileName(const char* path);
bool RunFileDialog(HWND owner, bool open, const char* defaultExt, std::string& fileName, DWORD flags,
                   const char* filter, const char* initialDir = nullptr, const char* title = nullptr);
