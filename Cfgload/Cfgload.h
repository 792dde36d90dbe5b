// The configuration upload program: its process-wide state, the dialog event
// tables and the routines its dialogs share.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CfgloadRecords.h"
#include "GlobalStruct.h"
#include "NETCNF.h"
#include "ZRCDES.h"

// ---- messages ----
#define WM_CFG_EVENT 1026      // wParam: the event a dialog posts to itself
#define WM_UPLOAD_RECORD 1397  // wParam 15 NETCNF row, 16 ZRCDES row (lParam)
#define WM_UPLOAD_DONE 2605    // wParam 15 or 16

constexpr WORD kCfgSvcFieldbus = 40;
constexpr WORD kReqConnect = 0x76, kReqDisconnect = 0x77;
constexpr WORD kReqNetConfig = 2000, kReqDescription = 2001, kReqUnitVersion = 2002, kReqIdCode = 2010,
               kReqGatewayInfo = 2100, kReqChecksum = 2102;
constexpr WORD kAccepted = 0x8000;
constexpr int kNodes = 125;
constexpr UINT_PTR kBusyTimer = 35;

// ---- dialog templates ----
enum : int {
    IDD_UPLOAD = 11,
    IDD_IDCODE = 12,
    IDD_DELETEUNITS = 18,
    IDD_SAVENET = 19,
    IDD_DESCRIPTION = 21,
    IDD_SAVEDES = 23,
    IDD_QUESTION = 100,
};
// Controls of the upload dialog.
enum : int {
    IDC_NETWORK = 101,
    IDC_UNITS = 104,
    IDC_STATUS = 116,
    IDC_PRINT = 117,
    IDC_IDCODE = 119,
    IDC_NETCONFIG = 121,
    IDC_DESCRIPTIONS = 109,
    IDC_DELETE = 112,
    IDC_CUSTOM = 127,
    IDC_BUSY = 999,
    IDC_ZRA = 1004,
    IDC_ZRSC = 1005,
    IDC_DOMAIN = 1007,
    IDC_SUBNET = 1008,
};
// Shared by the small dialogs.
enum : int {
    IDC_LABEL = 104,       // static of dialogs 18 and 19
    IDC_BAR = 203,         // the inline progress bar
    IDC_BARFRAME1 = 298,
    IDC_BARFRAME2 = 299,
    IDC_NAME = 201,        // edit of dialogs 21 and 23
    IDC_DESLIST = 101,     // list of dialog 21
    IDC_DEFAULT = 150,
    IDC_CUSTOMRADIO = 151,
    IDC_ASDEFAULT = 25,
    IDC_IDNET = 102,
    IDC_IDNODE = 103,
    IDC_IDTEXT = 105,
};

// ---- process-wide state ----
extern uint8_t g_Mode;          // 0 to 7 from the command line
extern HINSTANCE g_Instance;
extern HWND g_MainWindow;
extern HWND g_Dispatcher;       // the window that answered service 40
extern bool g_Turbo;            // [Configuration] ZRCDesMode "turbo"
extern std::string g_Title;
// The description id the naming dialog saves from (kept by the group list).
extern char g_EditedZrcId[14];

// ---- start-up and main window ----
int ModeFromCommandLine(const char* commandLine);
int CommandOfMode(int mode);  // -1: none
short OpenUploadTables();
HWND CreateMainWindow(HINSTANCE instance, int mode);
LRESULT CALLBACK Cfgload000WndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
int CfgloadMain(HINSTANCE instance, const char* commandLine);
void ClosingSteps();
void LinkCfgloadResources();

// ---- dialog event tables ----
struct DialogCell {
    uint8_t next, action;
};
// The cell of (table, state, event): next state and action; any other table
// number answers the table number for both.
uint8_t DialogTableNextState(int table, int state, int event);
uint8_t DialogTableAction(int table, int state, int event);
// Moves a dialog's state by the cell and answers the action (0: ignore).
int TakeDialogEvent(int table, int& state, int event);

// ---- shared helpers ----
// The wait cursor while the object lives.
struct WaitCursor {
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    ~WaitCursor() { SetCursor(old); }
};
std::string CfgText(int id, size_t max = 0);
// A printf-formatted text (at most 511 characters).
std::string CfgFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
int CfgMessageBox(HWND owner, const std::string& text, UINT style, const std::string& caption = "");
int CfgMessageBoxId(HWND owner, int id, UINT style);
short WriteEventLogEntry(const char* text);
void TrimTrailingBlanks(char* text);
std::string Trimmed(const char* text, size_t width);
int RunModalDialog(DLGPROC proc, int templateId, HINSTANCE instance, HWND owner, LPARAM init);
INT_PTR CALLBACK QuestionBoxProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
void PumpWaitingMessages();
unsigned WindowWord(HWND window);
int UploadDeviceType();  // [Upload] DeviceType of TESK.INI

// ---- descriptions: ids, names, progress, temporary copy ----
constexpr char TEMP_DES_ID[] = "@@/{{TMP}}/@@";
enum DesIdKind { kDesDefault = 1, kDesCustom = 2, kDesIllegal = 3, kDesSpecial = 5, kDesTooLong = 6 };
// Answers the kind; `id` gets the stored form (14 bytes).
int ParseDesIdFromDisplay(int& kind, char* id, const char* display);
std::string FormatDesIdForDisplay(int& kind, const char* id);
int CheckSpecialCharacters(const char* text);
void AttachInlineProgress(HWND dialog, int control, int range);
void ShowInlineProgress(HWND dialog, int bar, int frame1, int frame2, bool show);
void DetachInlineProgress(HWND dialog, int control);
void ClearTempDescription(HWND window);
// Copies a description's rows into TMPDES under their own id: the rows copied.
int CopyDescriptionToTemp(const char* desId);
struct GroupLine {
    char szGrpText[32];
    char szGrpDefText[32];
    int16_t iGrpAut;
};
struct GroupSelection {
    char szDesId[14];
    int16_t iGrp;
    char szGrpText[32];
    char szGrpDefText[32];
    int16_t iGrpAut;
};
int LoadGroupIntoTemp(HWND window, const char* desId, const GroupLine& line);
int UpdateTempGroupTexts(HWND window, const GroupSelection& selection);
int RowToDescriptionRecord(ZRCDES* record, const std::vector<std::string>* row);
int CheckNewDescriptionName(HWND dialog, const char* currentId, char* newId);
int SaveTempDescription(HWND dialog, const char* currentId, const char* newId);
INT_PTR CALLBACK Cfgload012Cmd_save_des_file_proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- upload list and network boxes ----
std::string McbVersionText(const NETCNF& row);
std::string FormatUnitLine(HWND owner, char mark, const NETCNF& row);
void FillNetworkCombos(HWND dialog, bool firstFill);
int ListNetworkUnits(HWND dialog, int network);
bool SelectionAllowsCustomFile(HWND dialog, NETCNF& selected);

// ---- the upload dialog and what it opens ----
INT_PTR CALLBACK Cfgload002CmdUploadConfigProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Cfgload005Cmd_edit_id_code_proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Cfgload006Cmd_connect_proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Cfgload007Cmd_delete_ZRC_proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Cfgload008Cmd_upload_save_proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// The upload dialog's state that the maintenance dialogs and the
// system-manager upload share with it.
struct UploadDialogState;
UploadDialogState& Upload();
HWND UploadDialog();
int UploadDomain();
int UploadSubnet();
NETCNF& SelectedUnit();
bool ReadSelectedUnit();
void RefreshSelectedUnitLine(const char* address);
// Replaces the stored rows of the result's network by its rows, in one
// transaction: true when every row went in.
bool SaveUploadedConfig(HWND dialog, UploadResult& result);
// The stored field-bus row of an address (types 31, 32, 33, domain 00, subnet 000).
bool ReadFieldbusUnit(const char* address, NETCNF& row);
// The system-manager upload of the upload dialog (run inside its action 16).
void StartSystemManagerUpload(HWND dialog);
LRESULT OnUploadRecord(HWND dialog, WPARAM kind, const void* row);
LRESULT OnUploadDone(HWND dialog, WPARAM kind);
bool GetSelectedDescription(HWND dialog, int list, char* desId);
// Deletes a description's rows and points the unit that used it back at
// its own; false when the server refused or lost a statement of it.
bool DeleteDescription(HWND dialog, const NETCNF& row);
int ConfirmAndDeleteDescription(HWND dialog, const char* desId);
// The first column of every row a statement of the upload connection gives.
std::vector<std::string> FirstColumn(const char* sql);
// The statement text of a tail with its values put through the escaping helper.
std::string Q(const char* text);
