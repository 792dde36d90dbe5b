// The setup program: the configuration record with its defaults, reading and
// writing the suite's INI files, the program frame with its progress dialog,
// the autostart entry and the stop of automatic log collection.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// ---- the configuration record ----

constexpr int kChannels = 60, kInitiateSlots = 41, kCommandSlots = 11, kRouterLines = 256, kLanguages = 30;
constexpr char kDefaultSeparator = '\xA6';

struct LineSetting {
    uint8_t Port = 0;
    char Speed[7] = {};
    uint8_t LifeTime = 0;
    int32_t Flag = 0;
    uint8_t Initiate = 0;
    uint8_t UnitType = 0;
    char IPaddr[16] = {};
    char GWaddr[16] = {};
    char SNaddr[16] = {};
    char IPport[11] = {};
    char IPPServer[11] = {};
    char IPpClient[11] = {};
    char ConfigFile[81] = {};
    char Command[81] = {};
};

struct InitiateString {
    int16_t Number = 0;
    char Name[17] = {};
    char Text[41] = {};
    uint8_t Flags = 0;  // bit 0 used by a router line, bit 1 changed in the port dialog
};

struct CommandString {
    char Text[121] = {};
};

struct RouterLine {
    int16_t From = 0;
    int16_t To = 0;
    int16_t Channel = 0;
    char Phone[31] = {};
    int16_t Initiate = 0;
};

struct LanguageEntry {
    char Name[25] = {};
    char TextSuffix[13] = {};
    char HelpSuffix[4] = {};
    char Version[5] = {};
};

struct SetupConfig {
    char PCNet[4] = {};
    char PCNode[4] = {};
    uint8_t NetAddr = 0;
    LineSetting Lines[kChannels];
    int16_t InitiateSelected = 0;
    int16_t InitiateCount = 0;
    // The three blocks: present once read, released by the writer.
    std::vector<InitiateString> InitiateBlock;
    std::vector<CommandString> CommandBlock;
    uint32_t PortArray = 0;  // 4-bit counts
    int16_t RouterLineCount = 0;
    std::vector<RouterLine> RouterBlock;
    int16_t AlarmSound = 0;
    int16_t AlarmBeepLength = 0;
    int16_t HistoricalData = 0;
    int32_t AlarmAcknoPrint = 0;
    int32_t AlarmPrint = 0;
    int32_t PrnSpChanges = 0;
    int32_t PrintLogonLogoff = 0;
    int16_t PrintJobDistance = 0;
    int32_t UseCallback = 0;
    int32_t bStartWithNewPage = 0;
    int16_t iMaxViewEnabled = 0;
    int32_t AutoStart = 0;
    uint8_t AutoStartDelay = 0;
    int16_t TORLINKTimeOut = 0;
    int16_t RemoteTimeOut = 0;
    int16_t PasswordTimeOut = 0;
    uint32_t HideAlarmPopUpWindow = 0;
    int16_t MaxRetries = 0;
    int32_t DisplayPhoneNo = 0;
    int32_t DisplayComWindow = 0;
    int16_t ComWinJob = 0;
    uint32_t WeeklyCollect = 0;
    int16_t CollectDay = 0;
    int16_t CollectHour = 0;
    int16_t CollectMinute = 0;
    int16_t TrigDelay = 0;
    int32_t DropLine = 0;
    int32_t RealTimeBackup = 0;
    uint16_t wConnectTimeout = 0;
    uint16_t wBlocateTimeout = 0;
    uint8_t DeleteTime = 0;
    uint8_t SelClrZRAPer = 0;
    uint16_t ZRMKeepTime = 0;
    uint8_t CyclicDelay = 0;
    int32_t HarddiskCache = 0;
    char Aktiv[7] = {};
    int32_t Time = 0;
    uint32_t UsePassword = 0;
    uint32_t NotActiv = 0;
    char CurrentLanguage[25] = {};
    char HelpSuffix[4] = {};
    LanguageEntry Languages[kLanguages];
    char FieldSeparator = 0;
    uint8_t FontStyle = 0;
};

// The built-in defaults.
void SetupDefaults(SetupConfig& c);
// Display name of a channel (11 characters, some 10).
const char* LineName(int channel);
// Count n (0..5) of PortArray.
int PortCount(uint32_t portArray, int n);
void SetPortCount(uint32_t& portArray, int n, int count);
// First and last address of a network: node 1 and node 125.
inline int16_t NetworkFrom(int net) { return static_cast<int16_t>(net * 128 + 1); }
inline int16_t NetworkTo(int net) { return static_cast<int16_t>(net * 128 + 125); }

// ---- reading and writing ----

// The working record from the INI files, fallbacks from the defaults record
// (which also keeps the system address and the disk-cache flag as read).
void SetupReadConfig(SetupConfig& work, SetupConfig& defaults, HWND settingsDialog);
void SetupReadLines(SetupConfig& work, const SetupConfig& defaults);
// Writes the working record: 1 written, 0 stopped or failed. The files are
// written beside the originals and put in their place together only when
// everything was written; a stop or a failure leaves the old files.
int SetupWriteConfig(SetupConfig& work);
// The separator of a multi-value MLNK.INI key: the first character after
// its leading digits.
char ReadSeparator(const char* section, const char* key);
// One router line in the file's form: value, blanks to the comment column, comment.
std::string RouterLineText(const RouterLine& line, int index, char separator);

// ---- the autostart entry ----

// The autostart list with the suite's launcher removed and, when `add`,
// the launcher of `directory` appended.
std::string AutostartList(const std::string& list, const std::string& directory, bool add, bool vista);
// The whole [windows] load list of WIN.INI.
std::string AutostartReadList();
// Reads and writes [windows] load of WIN.INI; false when it could not be written.
bool AutostartEntry(const char* directory, bool add);

// ---- the frame ----

struct SetupState {
    HINSTANCE instance = nullptr;
    HWND main = nullptr;
    HWND progress = nullptr;
    int progressUses = 0;
    SetupConfig defaults;
    SetupConfig work;
    std::string installDir;
    std::string teskIni;
    std::string commandLine;
    bool zrmmMode = false;
    bool restartNeeded = false;
    bool setupChanged = false;
    uint8_t changedChannel = 0;
    bool twoColours = false;
    bool cancelled = false;  // a cancel of the save was confirmed
    bool routerChanged = false;
    // Read by the settings dialog when it opens.
    bool com1Reserved = false;
    bool routerStyle = false;
    // The port dialog's flags; they outlive a closing while setupChanged is set.
    bool portsChanged = false;
    bool portsNeedRestart = false;
    bool addressChanged = false;
    int stopFamily = 0;      // the family of the last stop of collection
    // What the settings dialog answered (IDOK or IDCANCEL); set by tests.
    INT_PTR (*settingsDialog)(HWND owner) = nullptr;
};
SetupState& Setup();

constexpr const char* kSetupClass = "SEUP";
constexpr const char* kSetupVersion = "5.3.2";
constexpr UINT kProgressCancel = 7;  // WM_COMMAND to the main window
constexpr short kSetupRight = 64;     // the main menu's right for setup
constexpr int kNoRightText = 400;

// Start: false when the program must end with exit code 0.
bool SetupStart(HINSTANCE instance, const char* commandLine);
// One run: the settings dialog, the save, the broadcast, the restart message.
void SetupRun();
void SetupEnd();
int ZRMSETUPWinMain(HINSTANCE instance, const char* commandLine);
// The texts the broadcast after a save carries, in the order sent.
std::vector<std::string> SetupBroadcastTexts();

std::string SetupText(int n);
void SetupWarning(int n);
bool SetupAskYesNo(int n);
int SetupMessageParts(HWND owner, const char* caption, UINT style, int n);
// Joined texts n, n+1, ... as SetupMessageParts shows them.
std::string SetupJoinedText(int n);
std::string SetupHelpPath(const char* name);
void SetupHelpButtonsOff(HWND dialog, uint8_t& state);
void SetupHelpButtonsOn(HWND dialog, uint8_t state);
void SetupWaitCursor();
void SetupArrowCursor();

// The light grey of the dialogs, for their WM_CTLCOLOR messages.
INT_PTR SetupCtlColor(UINT msg, WPARAM dc);
// Progress dialog.
HWND ProgressOpen(HWND owner);
void ProgressClose();
void ProgressText(int item, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ProgressClearTexts();
void ProgressSetRange(int n);
void ProgressSetPos(int n);
void ProgressStep(int n);
bool SetupStep();
LRESULT CALLBACK ProBarProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);
// Fill edge and percentage text of the bar for an inner right edge R.
int ProBarEdge(int pos, int range, int right);
std::string ProBarText(int pos, int range);

// ---- the dialogs ----

// The settings dialog (template 300): 1 OK, 0 Cancel.
INT_PTR CALLBACK wsSetupDlg(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// The procedure of a sub-dialog of the settings dialog (port 5001 and 6001,
// router 5000, advanced 5003, print 5004); null while it has none.
DLGPROC SetupSubDialogProc(int templateId);

// ---- stopping automatic log collection ----

void StopButtonsRefresh(HWND dialog);
bool StopZraEnabled();
bool StopUnitEnabled(int family);
void StopZraCollect(HWND dialog);
void StopUnitCollect(HWND dialog, int family);
void SetupEventEntry();

// ---- resources ----
#define IDD_SETTINGS 300
#define IDD_PROGRESS 400
#define IDC_PROGRESS_BAR 401
#define IDC_PROGRESS_LINE1 4001
#define IDC_PROGRESS_LINE2 4002
#define IDC_PROGRESS_LINE3 4003
#define IDC_PROGRESS_LIST 4004
#define IDC_PROGRESS_F3 4005
#define IDC_HELP_BUTTON 2518
#define IDC_STOP_ZRA 1001
#define IDC_STOP_ZRSM 1002
#define IDC_STOP_ZRSC 1003
#define IDI_SETUP 1
