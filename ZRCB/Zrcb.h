// The controller-parameter program: its process-wide state and the routines
// its windows and dialogs share.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "GlobalStruct.h"
#include "NETCNF.h"
#include "ZRCDES.h"
#include "ZrcbRecords.h"

// ---- messages and services ----
#define WM_ZRCB_STEP 1026  // wParam 4 done, 2 failed, 1, 118 or 119: an event of a dialog's state table
constexpr WPARAM kStepDone = 4;
constexpr WPARAM kStepFailed = 2;
constexpr WPARAM kStepNext = 1;
constexpr WPARAM kStepConnect = 118;
constexpr WPARAM kStepDisconnect = 119;

constexpr WORD kSvcUnitStarter = 111;     // the program that started the unit list for one unit
constexpr WORD kSvcSetpointChange = 112;  // the setpoint dialog of the plant pictures
constexpr WORD kSvcAlarmView = 113;       // SVC_ZRCB_ALARMVIEW
constexpr WORD kSvcLogView = 114;         // SVC_ZRCB_LOGVIEW
constexpr WORD kSvcAlarmList = 313;
constexpr WORD kReqNetConnect = 118;
constexpr WORD kReqNetDisconnect = 119;
constexpr WORD kReqListStart = 100;
constexpr WORD kDataListValue = 101;
constexpr WORD kReqListStop = 102;
constexpr WORD kNotifyListFailed = 301;
constexpr WORD kReqWriteParameter = 2011;
constexpr WORD kReqReadTelegram = 2002;
constexpr WORD kReqWriteTelegram = 2012;
constexpr UINT kWriteWritten = 0x8000, kWriteRefused = 11111, kWriteUnitOffline = 11112, kWriteNotWritten = 11113;

constexpr int kRightLogs = 6, kRightAlarms = 0, kRightBarChanges = 76;

// ---- dialog templates ----
enum : int {
    IDD_UNITLIST = 1,
    IDD_FUNCTIONS = 4,
    IDD_PARAMVIEW = 5,
    IDD_ALARMVIEW = 6,
    IDD_SETANALOG = 7,
    IDD_SETBOOL = 8,
    IDD_SETTIME = 9,
    IDD_SETALARM = 10,
    IDD_ZRC47CHECK = 16,
    IDD_NETWORKCHOICE = 1111,
};
enum : int {
    IDC_LIST = 101,
    IDC_LIST2 = 102,
    IDC_UNITTEXT = 201,
    IDC_HOURS = 202,
    IDC_MINUTES = 203,
    IDC_PROGRESS = 204,
    IDC_NETWORK = 6,
    IDC_LOGS = 3,
    IDC_ALARMS = 17,
    IDC_DEFAULT_TEXTS = 701,
    IDC_CUSTOM_TEXTS = 702,
};
// The change dialogs.
enum : int {
    IDC_SCROLL = 101,
    IDC_GAUGE = 201,
    IDC_BOOLSTATE = 202,
    IDC_CURRENT = 203,
    IDC_NEWVALUE = 204,
    IDC_MAXIMUM = 205,
    IDC_MINIMUM = 206,
    IDC_ON = 701,
    IDC_OFF = 702,
};

// ---- frame state ----
extern ZrcbStartRecord g_Start;
extern HWND g_MainWindow;
extern HINSTANCE g_Instance;
extern char g_OnText[9], g_OffText[9];
extern char g_IllegalInput[51], g_RangeText[51];
extern char g_DomainText[3], g_SubnetText[4];
extern int g_LaunchCounter;
extern HWND g_LaunchedWindow;
extern HWND g_HiddenDialog;
extern HWND g_Dispatcher;       // ZRCD32
extern HWND g_SetpointWindow;   // the window that answered service 112
extern ParameterChangeResult g_ChangeResult;
extern int g_StateTable;        // the unit list's table: 0, 1 or 3
extern int g_UnitListRole;      // 1 controller pick, 2 source, 3 destination, 4 print, 5 parameter lists
extern NETCNF g_Unit;           // the unit being worked on
extern uint32_t g_Mode6TimeoutMs;

// Start modes.
constexpr uint8_t kModeUnits = 0, kModeCopy = 1, kModePrint = 2, kModeOffline = 3, kModePlantLists = 4,
                  kModeSetupLists = 5, kModeChangeOne = 6, kModeAlarmUnit = 7;

void ParseZrcbCommandLine(const char* commandLine);
bool IsSystemManagerStart();       // "ZRSCCONTROL" on the command line
bool IsDirectUnitStart();          // mode 0 or 7 with a unit address
int DeviceType();                  // [ZRCCtrl] DeviceType
int TxtMode();                     // [ZRCCtrl] TxtMode
BOOL RegisterZrcbClasses(HINSTANCE instance);
HWND CreateZrcbMainWindow(HINSTANCE instance);
LRESULT CALLBACK ZRCB000WndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
int ZrcbMain(HINSTANCE instance, const char* commandLine);
// The program between the start of the record interface and its release.
int RunZrcb(HINSTANCE instance, const char* commandLine);
void ShutdownZrcb();
void LinkZrcbResources();
// Start mode 6: changes the parameter the start record names; 1 when changed.
int ChangeStartParameter(HWND owner);

// ---- shared routines ----
constexpr int kStates = 7, kEvents = 13;
uint8_t StateTableNext(int16_t table, int16_t state, int16_t event);
uint8_t StateTableAction(int16_t table, int16_t state, int16_t event);
short LookupParamDescription(NETCNF* unit, ZRCDES* row, const char* sysAdr, int16_t blockType, int16_t blockNo,
                             int16_t parNo, int16_t group);
int FormatParamValue(uint16_t modeWord, char* out, uint8_t byParType, uint8_t decimals, uint32_t raw);
uint16_t SwapBytes16(uint16_t value);
int ParseSysAdrText(uint8_t* out, const char* text);
char* StripTrailingBlanks(char* text);
int CopyBytes(void* destination, const void* source, int16_t count);
void PumpMessages();
int DiffersFromNetwork(const char* a, const char* b);
int ShowTextMessage(HWND owner, int textNo, UINT type);
int ShowTextMessageCaption(HWND owner, int textNo, int captionNo, UINT type);
std::string ZrcbText(int textNo);
// Whether an address text is "nnn:nnn".
bool IsSysAdrText(const char* text);
// The selection condition of the unit lookup for an address.
std::string UnitCondition(const char* sysAdr);
// Reads the signed-on user's level; false when nobody can be read.
bool SignedOnUserLevel(int16_t* level);

// ---- link to the field-bus dispatcher ----
struct ListSlot {
    GlobalStructHandle list = 0, stop = 0;
    bool refused = false;
    int first = 0, count = 0;  // rows of the table it carries
};
struct ReadingState {
    ListSlot slots[kMaxLists];
    int lists = 0;
    int startAnswers = 0, stopAnswers = 0;
    bool anyRefused = false;
};
extern ReadingState g_Reading;
void FindDispatcher(HWND window);
ParameterListItem MakeListItem(const NETCNF& unit, const ParamEntry& row);
// Sends the lists of the table's rows; false when a record could not be stored
// (1026 with wParam 2 is then posted to the window).
bool StartParameterLists(HWND window, const NETCNF& unit, const ParamEntry* rows, int count, const char* tag);
// Counts a start (or stop) answer; 0 while more are due, 5 accepted, 6 refused.
int CountListAnswer(bool start, UINT status);
bool StopParameterLists(HWND window);
void ReleaseParameterLists();
// Reads and deletes a delivered value; false when unreadable.
bool TakeParameterValue(GlobalStructHandle handle, ParameterValueRecord* value);
ParameterWriteRequest MakeWriteRequest(const NETCNF& unit, const ZRCDES& row, uint32_t value);
// Stores and posts the write; the request is kept until ReleaseParameterWrite.
bool SendParameterWrite(HWND window, const NETCNF& unit, const ZRCDES& row, uint32_t value);
void ReleaseParameterWrite();
NetworkConnectRecord MakeConnectRecord(int16_t unitType, const char* sysAdr);
// Shows the message of a write status (none for 0x8000); true when written.
bool ShowWriteStatus(HWND owner, UINT status);
// The next write checks the controller type of its unit again (at program start).
void ForgetCheckedUnit();

// ---- direct telegrams and the ZRC47 modes ----
constexpr uint8_t ZRC_CMD_READ_PARAMS = 0x78, ZRC_CMD_WRITE_MODE = 0x9C;
struct Zrc47Modes {
    int16_t modes[3] = {};
    uint16_t write = 0;
};
extern Zrc47Modes g_Zrc47;
// A telegram of this program to the unit: flags 0x22, the unit's system address, its type.
FieldbusRequest MakeTelegram(const NETCNF& unit, bool read, const uint8_t* data, uint32_t length);
// Stores and posts a telegram (2002 read or 2012 write); 0 when it could not be stored.
GlobalStructHandle SendTelegram(HWND window, const FieldbusRequest& r, bool read);
GlobalStructHandle SendZrc47ModeWrite(HWND window);
INT_PTR CALLBACK ZRCB002CheckZRC47ModeProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
int Zrc47StartGroup(const int16_t modes[3]);
bool Zrc47GroupShown(int group, int start);

// ---- parameter value model ----
struct CurrentParameter {
    ZRCDES row{};
    char name[33] = "";
    char valueText[15] = "";
    uint32_t oldValue = 0, newValue = 0;
    int write = 1;
    bool storedOld = false;  // the old value is the description row's own (offline programming), not the text
    HWND owner = nullptr;
    UINT writeStatus = 0;
};
extern CurrentParameter g_Param;
int SelectSetParDialog(HWND owner, ParamEntry* row);
// The value of a text read by the parameter type.
uint32_t ReadValueByType(uint8_t byParType, const char* text);
int TimeTextMinutes(const char* text);
// The scroll bar of the analogue change dialog: integers move by `step`,
// reals by 1/`factor`; position 0 is the maximum.
struct AnalogScale {
    bool real = false;
    int32_t step = 1;
    double factor = 1;
    int range = 0;
    double min = 0, max = 0;
    int decimals = 0;
};
AnalogScale ComputeAnalogScale(const ZRCDES& row, bool systemManager);
int AnalogPosition(const AnalogScale& scale, double value);
double AnalogValueAt(const AnalogScale& scale, int position);
// The time dialog's scroll step on the hours or the minutes, wrapping within the day and the hour.
uint32_t TimeStep(uint32_t minutes, bool hours, bool up);
// The event-log row and the printout of a confirmed change.
void LogSetpointChange(HWND window);
// A change is allowed only when the user is signed on and not barred by right 76.
bool ChangeAllowed();
// The new value of the current parameter as text in the numeric form.
std::string NewValueText();

// ---- unit list and network choice ----
INT_PTR CALLBACK ZRXB001CmdZRLstProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK NetworkChoiceProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
int FillUnitList(UnitListFilter filter);
int GetStartUnit(UnitListFilter* block);
// The unit list reads the remembered virtual address of the system manager again.
void ForgetVirtualAddress();
extern char g_Selection[255 * 8];

// ---- functions dialog and parameter view ----
INT_PTR CALLBACK ZRCB001CmdZRCCtrlProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ZRCB001CmdMakeZRCParProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
int FillGroupList(HWND dialog, int listId, bool skipAlarmGroup);
struct GroupViewState {
    int16_t state = 0, event = 0, action = 0;
    uint8_t lineGroups[256] = {};
    int lines = 0;
    int selectedLine = -1;
    uint8_t group = 0;
    ParamEntry* table = nullptr;
    int rows = 0;
    HWND groups = nullptr, view = nullptr;
    bool endedByError = false;
    bool zrc47Checked = false;
    int handedGroup = -1;  // the group the plant overview hands over (start mode 4), -1 none
};
extern GroupViewState g_View;

// Units behind system managers (types 36 and 37).
bool IsSystemManagerUnit();
int SmReaderOf(int unitType, int group);  // 0 service, 1 meters, 2 monitors, 3 I/O, 4 alarm relays, -1 none
bool StartValueWorker(HWND view);
void StopValueWorker();
bool ValueWorkerRunning();
bool ValueWorkerInRead();
int ValueWorkerPasses();
bool SmViewMessage(HWND view, UINT msg, WPARAM wParam, LPARAM lParam);
bool SendSystemManagerWrite(HWND dialog, const ZRCDES& row, uint32_t raw);
int ReadActiveAlarms(HWND view, std::vector<std::string>* rows);
void ListActiveAlarms(HWND view, const std::vector<std::string>& rows);
extern unsigned g_SmPauseMs;  // between two reads of the worker
void GroupViewEvent(HWND window, int event, WPARAM wParam, LPARAM lParam);

// ---- parameter files, transfers, backup, documentation, offline programming ----
INT_PTR CALLBACK ZRCB011ZRCBackupCopyProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ZRCB031PrintZRCDocProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
void RunOfflineProgramming(HWND owner);
// ---- trend curves in the trend program ----
constexpr WORD kSvcTrend = 23;
constexpr WORD kTrendCurve = 400, kTrendValue = 401, kTrendClose = 402, kTrendTitle = 403, kTrendInfo = 404;
constexpr int kTrendSlots = 8;
constexpr int IDC_TREND = 3;  // the view's Trend button
struct TrendState {
    GlobalStructHandle slots[kTrendSlots] = {};
    GlobalStructHandle head = 0;
    int curves = 0;
    bool connected = false;
    HWND curveplot = nullptr;
    int finds = 0;  // searches for the trend program still to make
};
extern TrendState g_Trend;
extern unsigned g_TrendFindMs;  // between two searches for a starting trend program
// The view's measurement lines chosen for a curve.
int CountNewTrendCurves(HWND view);
void StartTrend(HWND view);
void SendTrendCurves(HWND view);
// A changed value of a row with a curve goes to the trend program.
void UpdateTrendValue(const ParamEntry& row);
// The trend program closed (or the view stops): the records are deleted.
void ReleaseTrend();
// When the trend program's window exists, it is told that reading stopped; then released.
void CloseTrend(HWND view);
// The messages of the trend program to the view; false when not one of them.
bool TrendViewMessage(HWND view, UINT msg, WPARAM wParam, LPARAM lParam);
// The NETCNF row of a network gateway's address, read with the unit kinds of the program's device type.
bool ReadGatewayRow(const char* gatewayAdr, NETCNF* gateway);
// Acknowledges one active alarm of a type-36 unit; true when the unit took it.
bool AcknowledgeActiveAlarm(int ref);

// ---- bar graph of a parameter list ----
constexpr int kBars = 50;
constexpr int32_t kBarNoValue = -1, kBarNotReadable = -2, kBarNoAnswer = -3;
struct BarScale {
    double step = 1, lowest = 0, highest = 1;
};
struct BarGraphState {
    uint32_t slots[kBars] = {};  // a float, or one of the three marks as a 32-bit integer
    float drawnValue[kBars] = {};
    int16_t drawnTop[kBars] = {};
    COLORREF colours[kBars] = {};
    std::string idCode[kBars], parText[kBars], valueText[kBars];
    std::string listName;
    int count = 0;
    bool seen = false;
    BarScale scale;
    int axisX = 0, plotBottom = 0, idExtent = 0;
    int scrollPos = 0, scrollRange = 0;
    int infoCursor = 0, infoBar = -1;
    bool stepping = true, fullRedraw = true;
    int infoMode = 0;
    HWND window = nullptr, overview = nullptr;
    // The layout of the last full drawing, which single bars are drawn into.
    int zeroY = 0, plotRight = 0, textHeight = 0, labelCount = 0;
    double pixelsPerUnit = 0;
    // The label strip: extents in the label font, longest texts, what is shown.
    int parExtent = 0, stripHeight = 0, labelPos = 0;
    bool labelsDisabled = false, parTextsHidden = false;
    unsigned warned = 0;       // the label warnings already shown by this window
    bool warningOpen = false;  // a warning box of this window is open
    int highlighted = -1;      // the info line's bar, drawn hollow
    HWND strip = nullptr;
};
extern BarGraphState g_Bar;
// Scale of the value axis for about `labels` grid lines.
BarScale ComputeBarScale(int labels);
std::string BarAxisText(const BarScale& s, double v);
// Labels and value text of entry i from its overview line.
void SetBarLabels(int i, const char* overviewLine);
void ResetBarValues();
void SetBarValue(int i, float v);
void SetBarMark(int i, int32_t mark);
// Everything of the graph but the labels, for a client area of width x height.
void PaintBarGraph(HDC dc, int width, int height);
// The labels of the strip: id codes on top, the parameter texts under them.
void PaintBarLabels(HDC dc);
// Draws bar i again (the overview gave it a new value); a changed scale draws everything.
void UpdateBar(HWND window, int i);
LRESULT CALLBACK InfoWinProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
void LoadBarColours(const char* listName);
HWND CreateBarGraphWindow();
LRESULT CALLBACK ZRCB007BarGraphWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- parameter lists ----
enum : int { IDD_EDITPARLIST = 61, IDD_OVERVIEW = 62, IDD_PARLISTS = 64 };
// One stored entry of a list, either family.
struct ListEntry {
    std::string zrcId;
    uint8_t network = 0, node = 0;
    int16_t blockType = 0, blockNo = 0, parNo = 0, group = 0;
};
extern char g_ListName[17], g_ListTitle[31];  // the list being worked on
extern bool g_FromListSetup;                  // the unit list was opened from the list setup
int FrontEnd();                               // [Plant List] Front_end: 0 field bus, 1 system managers
short ReadParList(const char* name, std::vector<ListEntry>* entries, std::string* title, std::string* domain,
                  std::string* subnet);
int CheckSpecialCharacters(HWND owner, const char* text);
int SaveParList(HWND dialog, int mode);
INT_PTR CALLBACK ZRCB062LoadZRCParLstProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ZRCB061EditParLstProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// Bar colours of a list in BARGRAPH.INI, from and to the list editor.
void SaveBarColours(HWND editor);
void DeleteBarColours(const char* listName);

// ---- plant overview ----
extern bool g_OverviewBarGraph;  // the overview runs hidden as the bar graph's source
INT_PTR CALLBACK ZRCB061ShowZRCParLstProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// Sends the disconnects of the overview's kept connections; false when there are none.
bool CloseOverviewConnections(HWND owner);
// The kept connections forgotten (their records deleted) without a word to the dispatcher.
void ForgetOverviewConnections();
// Counts one disconnect answer; true after the last one (the records are then deleted).
bool CountOverviewDisconnect();
struct OverviewSlot {
    GlobalStructHandle request = 0, stop = 0;
    bool failed = false;
    char network[4] = {};
    int16_t unitType = 0;
    std::vector<int> rows;  // the rows the request reads
};
struct OverviewState {
    HWND dialog = nullptr;
    int16_t state = 0;
    std::vector<ParamEntry> rows;
    int count = 0;
    bool allReceived = false, barGraph = false, stopping = false;
    int accepted = 0, refused = 0, failed = 0, lastRefused = 0, stopsDue = 0, stopAnswers = 0;
    std::vector<OverviewSlot> slots;
    std::string name, title;
    GlobalStructHandle lastValue = 0;
};
extern OverviewState g_Ov;
extern unsigned g_OverviewStopMs;  // a stop whose answers never come ends after it
// Caller modes of a change.
constexpr int kCallerView = 0, kCallerOffline = 3, kCallerOverview = 4, kCallerEditOnly = 6;
// The change of the caller's selected line; 1 when a change was confirmed.
int ChangeSelectedParameter(HWND window, int callerMode);
void LaunchUnitView(HWND dialog, bool logs);

// Where the trend curves come from: the view's measurements, or the overview's lines.
struct TrendSource {
    HWND window = nullptr;
    ParamEntry* rows = nullptr;  // none: the parameter view's table
    int* count = nullptr;
    int nameAt = 0, nameLength = 27, valueAt = 27;
    bool measurementsOnly = true;
};
void SetTrendSource(const TrendSource& source);

// ---- system-manager plant lists ----
void StartPlantListWorkers(HWND overview);
void StopPlantListWorkers();
bool PlantListWorkersRunning();
// The plant-list workers' messages to the overview; false when not one of them.
bool PlantListMessage(HWND overview, UINT msg, WPARAM wParam, LPARAM lParam);
extern unsigned g_PlantListPauseMs;  // between two plant-list reads
int PlantListPasses();
