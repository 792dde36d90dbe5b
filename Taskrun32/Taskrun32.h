// The automatic program server: the hidden frame with its service tick, the
// gateway scan (a table-driven machine over the scan rows), the scan
// settings dialog and the scan report.
#pragma once

#include <windows.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "GlobalStruct.h"
#include "TaskrunRecords.h"
#include "VNETCNF.h"

// ---- messages and timers ----
#define TR_SCAN_TICK 1026   // the service tick to the scan window
#define TR_SCAN_NEXT 1027   // the scan's own step
#define TR_PRINT_TICK 1028  // the service tick to the print window
#define TR_PRINT_CHECK 1029
#define TR_PRINT_RUN 1030

constexpr UINT_PTR kServiceTimer = 100;
constexpr UINT_PTR kScanTimer = 101;
constexpr UINT_PTR kCloseTimer = 102;
constexpr UINT kServiceTickMs = 30000;

// Request codes of the scan (the dispatcher's service 40).
constexpr WORD kCodeConnect = 118, kCodeRelease = 119, kCodeScanGen1 = 2060, kCodeCallbackGen1 = 2055,
               kCodeGen2 = 2709;
// The export service's request code (its find is SVC_AUTOLOG_EXPORT_INIT).
constexpr WORD kCodeExport = 2261;

// ---- resources ----
#define IDD_SETUP_SCAN 10
#define IDC_AVAILABLE 100
#define IDC_SCANON 101
#define IDC_ADD 3
#define IDC_REMOVE 4
#define IDC_PRINT 5
#define IDC_FE_ZRA 1005
#define IDC_FE_SM 1014
#define IDC_FE_SC 1015
#define IDC_FREQUENCY 19
#define IDC_HOUR 102
#define IDC_MINUTE 103
#define IDC_DAY 14
#define IDC_DATE 15
#define IDC_USERDEFINE 1000
#define IDC_RETRYCYCLE 1003
#define IDC_RETRIES 1004
#define IDC_ALARMTYPE 21
#define IDC_BUSYDELAY 1010
#define IDC_CALLBACK 1001
#define IDC_DISABLED 1016
#define IDC_COUNTS 2000
#define IDC_NEXTUNIT 2001
#define TR_DLG_LOAD 1124  // the dialog's own command: load the settings

constexpr const char kTaskrunTask[] = "TASKRUN";     // task of the texts
constexpr const char kTaskrunRunTask[] = "TASKRUN32";  // running-program row
constexpr const char kScanRunTask[] = "ZRAS";

// ---- settings of the scan (TESK.INI [TASKRUN]) ----
struct ScanSettings {
    int frequency = 0;  // 0 hourly, 1 daily, 2 weekly, 3 monthly, 4 every userDefine minutes
    int time = 0;       // minutes after midnight
    int day = 0;        // 0 Sunday .. 6 Saturday
    int date = 1;       // day of the month
    int userDefine = 120;
    int retries[5] = {2, 4, 6, 6, 2};
    int32_t retryCycle[5] = {15, 60, 240, 480, 15};
    int scanDisabled = 0;
    int useCallBack = 0;
    int busyDelay = 30;
    int alarmType = 0;  // 0 system events, 1 alarms
    int frontEnd = 0;
    int32_t RetryMinutes() const;
    int Retries() const { return retries[frequency >= 0 && frequency < 5 ? frequency : 0]; }
};
ScanSettings ReadScanSettings();
void WriteScanSettings(const ScanSettings& s);
// The next regular scan after `now` by the schedule.
time_t NextScanTime(const ScanSettings& s, time_t now);

// ---- units of the scan ----
enum UnitKind { kKindGateway = 0, kKindManager = 1, kKindUnit = 2 };

struct ScanUnit {
    int kind = kKindGateway;
    int16_t msgType = 33;
    char sysAdr[8] = {};  // "nnn:nnn" of a gateway, "nnn" otherwise
    char domain[8] = {};
    char subnet[8] = {};
    // The virtual address (kinds 1 and 2) or the field-bus address of a
    // gateway (network in the low byte, node in the high byte).
    uint32_t address = 0;
    int32_t timeToScan = 0;
    uint8_t scanRetry = 0, cbRetry = 0;
    std::string ip;    // a system manager's address
    std::string name;  // the unit's name
    bool valid = false;
    int Network() const;  // gateway
    int Node() const;     // gateway
    uint32_t VirtualAddress() const;
};

// A UTF-16 text of at most `size` characters in the ANSI code page.
std::string NarrowText(const char16_t* text, size_t size);
// Reads the unit behind a scan row; false when it takes no part in the scan.
bool UnitOfRow(const ZRASCANNEXT& row, ScanUnit& unit, VNETCNF* net = nullptr);
// Every scan row in ascending order of the system address.
std::vector<ScanRow> ReadScanRows();
// The search: the address of a due unit, else 0; `next` is the unit with
// the smallest scan time seen (for the display).
uint32_t SearchNextUnit(ScanUnit& next);
// Removes the rows of blocked system managers; whether a row is left.
bool ScanTableCheck();
// Bookkeeping of a scan or callback.
void ScanSuccess(const ScanUnit& unit, bool callback);
void ScanFailure(const ScanUnit& unit, bool callback, int failText);
// A unit with callback retries that cannot call back: the callback count
// ends and its retry waits for the retry cycle.
void CallbackNotPossible(const ScanUnit& unit);
// The scan row of a unit by its key; false when none.
bool FindScanRow(const ScanUnit& unit, ScanRow& row);
bool WriteScanRow(ScanRow& row);
bool InsertScanRow(ScanRow& row);
bool DeleteScanRow(const char* sysAdr, const char* domain, const char* subnet);
// Whether a gateway's network is reached over a dial-up router line.
bool IsDialUpNetwork(int network);

// ---- requests and alarms ----
ScanConnectRequest ConnectRequestOf(const ScanUnit& u);
void BuildGen1Scan(const ScanUnit& u, uint8_t* r);               // 134 bytes
void BuildGen2Scan(const ScanUnit& u, uint8_t* r);               // 573 bytes
void BuildGen1Callback(const ScanUnit& u, HWND scan, uint8_t* r);  // 134 bytes
void BuildGen2Callback(const ScanUnit& u, const VNETCNF& net, HWND scan, uint8_t* r);  // 573 bytes
// The alarm of a unit raised or cleared, to the alarm receiver.
void SendScanAlarm(const ScanUnit& u, bool raised, int failText);

// ---- the program state ----
struct TaskrunState {
    HINSTANCE instance = nullptr;
    HWND mainWindow = nullptr;
    HWND scanWindow = nullptr, scanIcon = nullptr;
    HWND settingsDialog = nullptr;
    HWND printWindow = nullptr, printIcon = nullptr;
    HWND exportWindow = nullptr;
    bool started = false, windowsCreated = false, closing = false, dialogOpen = false;
    bool scanClasses = false, closeBoxOpen = false;
    std::string title;
    std::string illegalInput, rangeText;  // texts 418 and 419

    // The scan window's working state.
    int state = 0;
    HWND dispatcher = nullptr, receiver = nullptr;
    ScanUnit next;  // the unit the last search chose
    ScanUnit work;  // the unit in work
    uint32_t unitInWork = 0;
    GlobalStructHandle connectRequest = 0, scanRequest = 0;
    int busyDelay = 0;
    int connectTicks = 0, callbackTicks = 0, waitTicks = 0;
    bool callbackShown = false;

    // The settings dialog's unit-list-edited flag.
    bool listEdited = false;
    std::vector<std::string> removedUnits;

    // The automatic log print.
    bool printClasses = false, printBusy = false;

    // The export service.
    bool exportClass = false, exportBusy = false, exportCloseMark = false, exportIconPhase = false;
    HWND exportRequester = nullptr;

    // Test seams: the clock of the scan and milliseconds per second of its own timers.
    time_t (*clock)() = nullptr;
    unsigned msPerSecond = 1000;
    int pageChars = 0;  // the printout's page width in characters; 0: the printer's
};
TaskrunState& Tr();
time_t TrNow();
std::string TrText(int number, int size = 256);

// ---- frame ----
LRESULT CALLBACK TaskrunWndProc(HWND, UINT, WPARAM, LPARAM);
void CALLBACK Taskrun002TimerFunc(HWND, UINT, UINT_PTR, DWORD);
LRESULT CALLBACK ZRA61ScanWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ZRA61ScanIconWndProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK Taskrun302SetupScanProc(HWND, UINT, WPARAM, LPARAM);

// Start-up after the record interface is up: classes, main window, texts,
// tables. 0 ready.
int TaskrunStart(HINSTANCE instance);
// The closing steps (each harmless when already done).
void TaskrunClosingSteps();
int TaskrunWinMain(HINSTANCE instance);
// A hidden service window; the error box with `failText` when it cannot be made.
HWND CreateHiddenWindow(const char* cls, const char* title, DWORD style, int failText);
// What the scan and print windows do alike: paint nothing, stay
// minimised, refuse WM_CLOSE while the program is not closing, forget their
// handle when destroyed; everything else by the default procedure.
LRESULT ServiceWindowDefault(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, HWND& handle);
void RegisterScanClasses();
void CreateServiceWindows();
HWND CreateScanWindow();
void CreateScanIcon();
void SetScanIconImage(bool disabled);
// ---- automatic log print ----
void RegisterPrintClasses();
HWND CreatePrintWindow();
LRESULT CALLBACK TASKRUN400AutoLogPrintWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TASKRUN400AutoLogPrintIconWndProc(HWND, UINT, WPARAM, LPARAM);
// The last print time (initialised and stored when none is recorded), the
// next due time after it (false: the frequency has none), the due test.
time_t LastPrintTime(time_t now);
bool NextPrintTime(time_t last, time_t& next);
bool PrintDue();
// The report period [from, to) of a frequency, UTC sample times.
void ReportPeriod(time_t now, int frequency, int64_t& from, int64_t& to);
// The printout: the orientation step and the print of one list kind
// (0 printer failed, 1 printed, 2 nothing to print).
void PreparePageOrientation();
int PrintLogKind(int64_t from, int64_t to, int kind);

void RegisterExportClass();
HWND CreateExportWindow();
LRESULT CALLBACK TaskrunAutoLogExportWndProc(HWND, UINT, WPARAM, LPARAM);

// ---- the scan machine ----
// The cell of the state table for (state, event): next state and action.
struct ScanCell {
    uint8_t next;
    uint8_t action;
};
extern const ScanCell kScanTable[9][5];
enum ScanEvent { kEvRefused = 0, kEvAccepted = 1, kEvTick = 2, kEvNext = 3, kEvNotice = 4 };

// ---- settings dialog and report ----
void ShowNextUnit(const ScanUnit& u, bool callback);
void RefreshScanList();
// The "Scan On" entry of a scan row.
std::string ScanOnEntry(const ZRASCANNEXT& row, bool useCallBack);
// Saves the "Scan On" list; rows that exist keep their counts and alarm flags.
void SaveScanList(const std::vector<std::string>& entries, const std::vector<std::string>& removed);
// Prints the scan report of the entries; false when nothing was printed.
bool PrintScanReport(const std::vector<std::string>& entries);
// The local time text of a moment (the 20-byte date-time record).
void TimeText(time_t t, char* text20);
