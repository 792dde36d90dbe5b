// The alarm receiver: start-up and settings, the main window and its state
// machine, alarm intake and routing rows, the schedule match, acceptance,
// system alarms, the print queue, house-keeping and the receiver's windows.
#pragma once

#include <windows.h>

#include <cstdint>
#include <ctime>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "AlrecvRecords.h"

// ---- messages ----
#define AR_INTERNAL 1025        // wParam (or HIWORD(lParam)) says what
#define AR_COPY_REGISTER 1291
#define AR_SM_ALARM 1397
#define AR_SM_RELEASE 1398
#define AR_SM_UNIT_ACK 1405
#define AR_SM_ZRSC_ALARM 1409
#define AR_RECOUNT 1410

// AR_INTERNAL codes.
#define AR_EXT_CONNECTED 256
#define AR_START 500
#define AR_REFRESH_ALARM 501
#define AR_REFRESH_SYSTEM 502
#define AR_ROUTE 503
#define AR_PRINT 210
#define AR_MAIL_DONE 504  // to the router window: a mail exchange ended

// Record kinds of the copies to registered windows.
#define AR_KIND_ALARM_ROW 62
#define AR_KIND_SYSTEM_ROW 65
#define AR_KIND_ALARM_ACCEPTED 67
#define AR_KIND_SYSTEM_ACCEPTED 68

// Codes of registration and accept requests.
#define AR_REG_DISPATCHER 108
#define AR_ACCEPT_ALARM 2061
#define AR_ACCEPT_SYSTEM 2062
#define AR_ACCEPT_REFUSED 2067

// ---- dialogs ----
#define IDD_ALARM 1
#define IDD_SYSTEM_ALARM 2
#define IDD_MESSAGE 3
#define IDD_ROUTE_LIST 4
#define IDD_ACCEPT_BOTH 5

// Icon window commands.
#define IDM_ICON_SHOW 16
#define IDM_LIST_ALARMS 32
#define IDM_LIST_SYSTEM 48

constexpr const char kAlrecvTask[] = "ALRECV";
constexpr const char kAlrecvRunTask[] = "ALRECV32";

// Outcome of one attempt to take an alarm in.
enum class IntakeStep { Done, Later };

// What a waiting entry holds: an alarm to store, a system manager's report
// still to be classified against the alarm list, or a unit's acknowledgement
// of a stored alarm. The entries are taken strictly in the order they came,
// so a report is classified only once every earlier one is in the table, and
// an acknowledgement finds the row of the alarm queued before it.
enum class PendingKind : uint8_t { Alarm, UnitReport, UnitAck };

// One alarm or system event waiting to be stored: it keeps its block until
// the row is stored, and the time it arrived.
struct PendingAlarm {
    PendingKind kind = PendingKind::Alarm;
    std::vector<uint8_t> report;   // UnitReport: the unit's 530-byte record
    alrecv::AlarmCopy ack{};       // UnitAck: the acknowledgement
    uint16_t handle = 0;           // the block, deleted once the row is stored; 0 none
    HWND sender = nullptr;
    alrecv::AlarmRecord rec{};
    char now[20] = {};             // arrival time (DateTimeText)
    int weekDay = 0;
    // The schedule rows that decided for the alarm, in key order (read once
    // for the auto-accept search and the routing rows).
    std::vector<alrecv::RouteMatch> matches;
    bool matched = false;
    bool stored = false;           // the ALARLIST row is written
    bool maybeStored = false;      // an insert lost its connection: look before inserting again
    int routedRows = 0;            // ARUTEBUF rows written for it
    bool routesMaybeWritten = false;  // a routing insert lost its connection: count the rows before writing on
    int failures = 0;              // failed attempts that were not an outage
    bool reported = false;
    uint64_t spoolId = 0;          // the intake spool's entry, done once this entry is taken
    // Alarm: the spool entry of the report it came from, marked while its
    // row is stored and its routing rows are not written yet.
    uint64_t reportSpool = 0;
    // UnitReport taken again from the spool: the state (0 or 1) of the row
    // an earlier run stored and did not route; -1 none.
    int unroutedState = -1;
    bool routeOnly = false;        // Alarm: the row is stored already, only its routing rows are written
};

// A mapped message that came before the receiver was registered.
struct EarlyMessage {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

struct AlrecvSettings {
    int alarmSound = 2;
    int acknoPrio = 4;
    int beepLength = 1;
    bool acknoPrint = true;
    bool alarmPrint = true;
    int historicalData = 6;
    char holidayStart[20] = {};
    char holidayStop[20] = {};
    int holidayAlways = 0;
    int zrmOnRouting = 0;
    int hidePopUp = 0;
    int logEvents = 0;
    int delayEnabled = 0;
    uint8_t pcNet = 255;
    uint8_t pcNode = 124;
};

struct AlrecvState {
    HINSTANCE instance = nullptr;
    HWND mainWindow = nullptr, iconWindow = nullptr, printWindow = nullptr, routerWindow = nullptr;
    HWND currentDialog = nullptr;
    HMODULE pictures = nullptr;  // the picture library of the state buttons
    int16_t state = 1;
    HWND dispatcher = nullptr, win61 = nullptr, win69 = nullptr, win64 = nullptr;
    // The dispatcher's window went away while running: the receiver looks
    // for the one that runs now (every few ticks) and registers with it.
    bool dispatcherLost = false;
    unsigned dispatcherSearchTicks = 0;
    HWND copy61 = nullptr, copy69 = nullptr;
    HWND zrscWindow = nullptr;
    uint32_t ticks = 0;
    int16_t beep = -1;
    int smPath = 1;
    bool timerRunning = false;
    bool closed = false;
    int32_t unaccepted = 0;
    int32_t systemAlarms = 0;
    AlrecvSettings settings;
    std::string title;
    std::string lastIniSection;
    std::map<int, std::string> texts;
    std::deque<PendingAlarm> pending;
    DWORD retryAt = 0;  // tick count of the next attempt while the head waits; 0 none
    std::deque<EarlyMessage> early;
    // accept windows
    alrecv::AlarmCopy shown{};
    alrecv::SystemAlarmCopy shownSystem{};
    bool redText = false;
    bool askingBoth = false;
    // house-keeping
    char lastCleanAlarlist[3] = {};
    char lastCleanEventlog[3] = {};
    bool removeErrorAlarlist = false, removeErrorEventlog = false;
    bool warn10 = true, warn5 = true;
    // print window
    bool printing = false, printStop = false, queueEmpty = false, docStarted = false, printerErrorReported = false;
    int spoolJobs = 0;
    int openPrinter = -1;
    // The reports in the print queue, counted once and then kept in step
    // (-1 not yet); reports dropped from a full queue since the last system
    // alarm about it, and that alarm's day (year * 1000 + day of the year).
    int printQueued = -1;
    int printDropped = 0;
    int printDroppedDay = -1;
};

AlrecvState& Ar();

// ---- start-up, settings, texts (Alrecv32.cpp) ----
int AlrecvWinMain(HINSTANCE instance, const char* commandLine);
// Creates the windows and opens the tables; 0 when the receiver runs.
int AlrecvStart(HINSTANCE instance);
// Closes the tables and removes the running-program row.
void AlrecvClose();
void AlrecvReadSettings();
const std::string& AlrecvText(int number);
std::string AlrecvIni();
// Now plus `seconds` as a DateTimeText; the week day (0 = Sunday).
int AddSecondsText(char* text, int seconds);
// The local time t as a DateTimeText; the week day.
int LocalTimeText(time_t t, char* text);
// "????" as user and acceptance time of a row that no longer exists.
void UnknownAcceptance(char* brugInit, char* acceptTime);
// The fields of a date-time text (day of the week and of the year not set).
struct tm TimeFields(const char* text);
// The six fields of a date-time text in SQL form.
std::string SqlTime(const char* t);
bool IsYes(const char* text);
void TerminateFields(char* t);

// ---- state machine (MainWindow.cpp) ----
LRESULT CALLBACK AlrecvMainProc(HWND, UINT, WPARAM, LPARAM);
int AlrecvMapEvent(UINT msg, WPARAM wParam, LPARAM lParam);
int AlrecvRunEvent(int event, UINT msg, WPARAM wParam, LPARAM lParam);
void AlrecvPost(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// Posts a copy of a block to a registered window; a failed post forgets it.
void AlrecvSendCopy(HWND& window, const void* data, int length, int kind);

// ---- intake (AlarmIntake.cpp) ----
int AlarmIntake(uint16_t handle, HWND sender);
int AlarmIntakeRecord(const alrecv::AlarmRecord& rec, uint16_t handle, HWND sender);
// The waiting entry of an alarm (its external copy sent); false when the
// alarm is not taken in at all.
bool PrepareAlarm(const alrecv::AlarmRecord& rec, uint16_t handle, HWND sender, PendingAlarm& p);
// Queues a unit's acknowledgement behind what waits already.
void QueueUnitAcknowledgement(const alrecv::AlarmCopy& copy);
// Whether the database server answers at all.
bool DatabaseReachable();
// Works the waiting alarms off in order until one has to wait again.
void AlrecvWorkPending();
bool IsOutage(int status);
int DelayShift(char* sendTime, int network);
// A wide text of the unit table as ANSI (at most 66 characters).
void NarrowText(const char16_t* wide, int count, char* out);
// Whether a dialog of the template is open.
bool DlgWindowOfTemplateOpen(int templateId);

// ---- schedule match (ScheduleMatch.cpp) ----
// 0 a row decided (match filled when it routes), -1 no row, 2 read error
// (its status in *status).
int RouteScheduleMatch(short op, const char* now, int weekDay, const alrecv::AlarmRecord& rec,
                       alrecv::RouteMatch& match, int* status = nullptr);
bool HolidayApplies(const char* now);
bool InvertedCommText(uint8_t kind, const char* alarmText);

// ---- acceptance (AcceptWindow.cpp) ----
void RefreshAlarmWindow(int bringToFront);
void AcceptShownAlarm();
int AcceptAlarm(alrecv::AlarmCopy& copy, int bringToFront);
void AcceptRequest(WPARAM sender, uint16_t handle);
void CountUnaccepted();
void SmUnitAcknowledge(alrecv::AlarmCopy* copy);
// A queued acknowledgement of a unit: Later while the database cannot be read.
IntakeStep TakeUnitAcknowledgement(const alrecv::AlarmCopy& copy);
// The initials of the signed-on user into a 25-byte field that is empty;
// false (and the user told) when nobody is signed on or the table fails.
bool TakeSignedOnUser(char* brugInit);
// Date, time and the number of waiting alarms in an accept dialog.
void FillTimeAndCount(int templateId, const char* time);
// Focus to a refreshed accept dialog, or up and down the z-order without activation.
void BringAcceptDialog(HWND dialog, bool opened, int bringToFront);
INT_PTR CALLBACK AlrecvDialogProc(HWND, UINT, WPARAM, LPARAM);

// ---- system alarms (SystemAlarms.cpp) ----
void SystemEventIntake(uint16_t handle);
void StoreSystemEvent(const char* time, const char* text, const char* type, int externalCopy);
void StoreReport(const char* type, const std::string& text, int externalCopy = 1);
void ReportTableError(const char* table, int status, const char* module);
void RefreshSystemWindow(int bringToFront);
void AcceptShownSystemAlarm();
int AcceptSystemAlarm(alrecv::SystemAlarmCopy& copy, int bringToFront);
void AcceptSystemRequest(WPARAM sender, uint16_t handle);
void CountSystemAlarms();

// ---- print queue (PrintQueue.cpp) ----
void QueueReport(const alrecv::PrintRecord& r);
LRESULT CALLBACK AlrecvPrintProc(HWND, UINT, WPARAM, LPARAM);
// The report's lines (at most 6; empty lines are not printed).
int ReportLines(const alrecv::PrintRecord& r, std::string lines[6]);
int WrapEventText(const char* text, std::string out[3]);

// ---- house-keeping (HouseKeeping.cpp) ----
void CleanUp();
void DiskCheck();
void OptimiseCheck();
void WaitForOptimisation();

// ---- windows (Windows.cpp) ----
bool AlrecvRegisterClasses(HINSTANCE instance);
bool AlrecvCreateWindows();
LRESULT CALLBACK AlrecvIconProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK AlrecvRouterProc(HWND, UINT, WPARAM, LPARAM);
void ValidatePaint(HWND window);
void PumpPendingMessages();
void ShowIcon(bool show);
void DrawAttention();
void PlaceAcceptDialog(HWND dialog);

// ---- delay list (DelayList.cpp) ----
int CheckDelayList(const void* routeRow);

// ---- routing icon (RouteList.cpp) ----
void UpdateRouteIcon();

// ---- external alarm client (ExternalClient.cpp) ----
// Registers the server class and starts the client program when set; false
// when the class cannot be registered.
bool StartExternalClient(HINSTANCE instance);
HWND ExternalClientWindow();
void SendToExternalClient(const alrecv::ExternalAlarmRecord& r);
void ExternalClientEvent(int code);
bool ConnectExternalClient(HWND sender, LPARAM lParam);
void CheckExternalAck();

// ---- system-manager alarms (SmIntake.cpp) ----
// Queues a unit's report (message 1409) behind what waits already.
// spoolId: the report's entry of the intake spool (0 none), done once stored.
void ZRSCAlarmIntake(const void* record, uint64_t spoolId = 0);
// Classifies a queued report: the alarms to store and acknowledgements to
// apply go to `follow`, in order; Later while the database cannot be read.
IntakeStep TakeUnitReport(const PendingAlarm& report, std::vector<PendingAlarm>& follow);
