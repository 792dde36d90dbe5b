// The main menu of the suite: start-up and shut-down, the main window and
// its state machine, the menus and the programs they start.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// ---- messages of the main window ----
#define FD_DIALOG_NOTIFY 1024    // wParam the control's WM_COMMAND wParam, lParam the template id
#define FD_WINDOW_READY 1026     // the window is shown: complete it
#define FD_SHUTDOWN 1027         // the exit's log-off is written: shut down
#define FD_CHECK_RESULT 1028     // wParam 900..905: result of a check
#define FD_RECEIVER_RELEASE 1398 // to the alarm receiver before it is closed
#define FD_ARCHIVE_DISCONNECT 1536
#define FD_TASKBAR_GIVE 2607
#define FD_TASKBAR_TAKE 2608
#define FD_FOCUS_TAKE 2610
#define FD_FOCUS_GIVE 2611

// Check results (wParam of FD_CHECK_RESULT).
#define FD_SIGNON_ACCEPTED 900
#define FD_SIGNON_REFUSED 901
#define FD_PASSWORD_ACCEPTED 902
#define FD_PASSWORD_REFUSED 903
#define FD_RESULT_904 904
#define FD_EVENT_TEXT_READY 905

// ---- command ids ----
#define IDM_SIGNON 151
#define IDM_LOGOFF 152
#define IDM_PASSWORD 153
#define IDM_STARTMODULE 154
#define IDM_SCREENSAVER 159
#define IDM_EXIT 126
#define IDM_SCAN 132
#define IDM_VERSIONS 201
#define IDM_ABOUT 202
#define IDM_ARCHIVE 135
#define IDM_DISCONNECT 136

// ---- dialog templates ----
#define IDD_ABOUT 1
#define IDD_RUNNING 2
#define IDD_SIGNON 3
#define IDD_PASSWORD 4
#define IDD_GOODBYE 5
#define IDD_STARTMODULE 6
#define IDD_SYSTEMINFO 8
#define IDD_SAVER_SETTINGS 10
#define IDD_SAVER_PASSWORD 20
#define IDD_SPLASH 100
#define IDD_AUTOSTART 300

// The suite's logo bitmap and the cursor "TESK" of the poll window.
#define IDB_ZRMLOGO 400
#define IDCUR_TESK 1

// ---- texts (the string table of resources.cpp holds the defaults) ----
enum FrontdeskText : int {
    TXT_MENU_TITLE = 1,
    TXT_DB_ERROR = 4,
    TXT_UNKNOWN_PASSWORD = 10,
    TXT_UNKNOWN_INITIALS = 11,
    TXT_LOGGED_ON = 12,
    TXT_TERMINATE_ALL = 13,
    TXT_CLOSE_DOWN = 15,
    TXT_LOGGED_OFF = 16,
    TXT_STARTED = 17,
    TXT_PASSWORD_SHORT = 18,
    TXT_PASSWORD_BLANK = 19,
    TXT_PASSWORD_ALTERED = 20,
    TXT_NO_AUTHORIZATION = 27,
    TXT_NO_PRINTER = 30,
    TXT_NO_SHELL = 31,
    TXT_RETYPE_DIFFERS = 33,
    TXT_EXIT_QUESTION = 50,
    TXT_VERSION = 5,
    TXT_BTN_LOGOFF = 7,
    TXT_BTN_ARCHIVE = 8,
    TXT_BTN_DISCONNECT = 9,
    TXT_UNKNOWN_TASK = 21,
    TXT_IS_ACTIVE = 22,
    TXT_TERMINATE_FIRST = 23,
    TXT_CANNOT_START = 26,
    TXT_OUT_OF_MEMORY = 28,
    TXT_FILE_NOT_FOUND = 29,
    TXT_STARTUP_TITLE = 32,
    TXT_INSUFFICIENT_MEMORY = 34,
    TXT_CHANGE_PASSWORD = 104,
    TXT_CONNECTED = 211,
    TXT_SECOND_INSTANCE = 231,
    TXT_WARNING = 232,
    TXT_FATAL = 234,
    TXT_NO_WINDOW = 235,
    TXT_NO_TIMER = 236,
    TXT_NO_SETUP = 237,
    TXT_NO_DATABASE = 238,
    TXT_POLL_TIMER = 240,
    TXT_NO_RECORD = 241,
    TXT_SIGNON_REFUSED = 242,
    TXT_PLANT_LIST = 250,
};

// The task name of the main menu in ZRTAPPL and the text table (8 characters are kept).
constexpr const char kFrontdeskTask[] = "FRONTDESK";

// ---- the menus' tables ----

// One command of a mode's command table; a command of -1 ends the table.
struct FrontdeskCommandRow {
    int32_t command;
    int32_t titleText;
    int32_t right;           // function number; -1 none
    int32_t notStartModule;  // 1: cannot be a user's start module
};

// One entry of a mode's menu text table.
struct FrontdeskMenuTextRow {
    int16_t key;        // a command id, or 400 and above for a pop-up
    uint8_t barPos;
    uint8_t itemPos;
    uint8_t subPos;     // position in a second-level pop-up
    uint8_t children;   // rows that follow and belong to this pop-up
    uint8_t topLevel;   // 1: names a menu-bar entry
    int16_t right;
    uint8_t active;
};

// One row of the launch table: the [TaskList] key, the default program and
// the arguments, rights, title texts and start-module columns per mode
// (a right of kNoRow: the command has no row in that mode).
constexpr int32_t kNoRow = -2;
struct FrontdeskLaunchRow {
    int32_t command;
    const char* key;
    const char* program;
    const char* args[2];  // null: the mode word
    int32_t right[2];
    int32_t title[2];
    int32_t notStartModule[2];
};

const std::vector<FrontdeskLaunchRow>& FrontdeskLaunchTable();
const FrontdeskLaunchRow* FrontdeskFindLaunchRow(int command);
// The mode's command table, ended by a row whose command is -1.
const std::vector<FrontdeskCommandRow>& FrontdeskCommandTable(int mode);
const FrontdeskCommandRow* FrontdeskFindCommandRow(int mode, int command);
// Whether the signed-on user may run the command now (its right, or for the
// screen saver its setting).
bool FrontdeskCommandAllowed(int command);
// The mode's menu text table, built from the menu resource.
std::vector<FrontdeskMenuTextRow>& FrontdeskMenuTexts(int mode);
// The task names of the suite's programs that may run from the menu.
bool FrontdeskKnownTask(const char* taskName);

// ---- process-wide state ----
struct FrontdeskState {
    int16_t mode = -1;           // 0 "ZRM", 1 "ZRMM"
    std::string modeWord;        // " ZRM" or " ZRMM"
    std::string iniPath;         // TESK.INI
    HINSTANCE instance = nullptr;
    HWND mainWindow = nullptr;
    HWND pollWindow = nullptr;
    HWND splash = nullptr;
    int splashCounter = 0;
    HACCEL accelerators = nullptr;
    HMODULE pictures = nullptr;
    int32_t closeRefusal = 1;
    int32_t shutdownRequested = 0;
    int16_t spoolerJobs = 0;
    int16_t spoolerWait = -1;
    int16_t state = 1;           // the main window's state machine
    WNDPROC desktopPrevious = nullptr;
    bool tablesOpen = false;
    HWND currentDialog = nullptr;  // the module dialog that last received a message
    HWND buttons[3] = {};          // 152, 135, 136
    int16_t archiveState = 0;
    std::string launchArgs[2];     // the arguments of the command being started
    std::string launchProgram;
    std::string connectedText;     // text 211
    std::string networkText, idCodeText;
    DWORD focusThreads[2] = {};    // thread ids attached at 2610
    int exitCode = 0;              // the wParam of WM_QUIT
    COLORREF fieldColour = 0;      // what the ColorField controls show
    COLORREF logoColour = 0;       // [systeminfo] Color, LOGO1 and LOGO2 as last read
    std::string logo[2];
};
FrontdeskState& Fd();

// ---- start-up and shut-down (Frontdesk.cpp) ----
int FrontdeskWinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int show);
// The mode a command line gives: 0, 1, or -1 (also when Change is 32000 or more).
int FrontdeskChooseMode(const char* commandLine, int change);
// The area-password time-out in seconds for [Setup] PasswordTimeOut.
int FrontdeskPasswordSeconds(int setting);
// Reads [Setup] PasswordTimeOut and sets the area-password time-out.
void FrontdeskApplyPasswordTimeOut();
// Empties ZRTAPPL, writes the language file, builds the environment and
// copies the record templates; false when start-up must stop.
bool FrontdeskPrepareEnvironment();
// Opens the working tables and prepares the database; 0 on success.
int FrontdeskPrepareDatabase(HWND mainWindow);
void FrontdeskCloseWorkingTables();
void FrontdeskShutdown(HWND mainWindow);
int FrontdeskKillResidents();
// Starts the setup program on the first start ([PPC] iZRMSetup 1).
void FrontdeskFirstSetup();
// A message box of the text with caption text 234 ("FATAL ERROR") and an error icon.
void FrontdeskFatalMessage(int textNumber);
// A database error: text 4 with the status, the table and the module.
void FrontdeskDatabaseError(int status, const char* table, const char* module);

// ---- the database server (DatabaseCheck.cpp) ----
// Whether the configured server answers; a private server of the suite
// that is down is started once. A server that cannot be reached is
// reported with text 238.
bool FrontdeskEnsureDatabase();
bool FrontdeskDatabaseAnswers(const std::string& host, unsigned port, int timeoutMs);

// ---- the main window (MainWindow.cpp) ----
BOOL FrontdeskRegisterClasses(HINSTANCE instance);
HWND FrontdeskCreateMainWindow(HINSTANCE instance);
LRESULT CALLBACK FrontdeskWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// 0 and the event for a message that is an event source, else -1.
int FrontdeskMenuCommand(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, int* event);
// The transition table: next state and action of (state, event).
struct FrontdeskTransition {
    int16_t next;
    int16_t action;
};
FrontdeskTransition FrontdeskLookupTransition(int state, int event);
INT_PTR CALLBACK FrontdeskModuleDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
void FrontdeskMoveButtons(HWND hwnd);
// The 16-bit handle of a ZRTAPPL row as a window.
inline HWND FrontdeskRowWindow(uint16_t handle) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(handle)); }

// The newest visible window the window owns, else the window itself.
HWND FrontdeskLastActivePopup(HWND window);

// ---- requests of other programs (ServeRequest.cpp) ----
void FrontdeskServeRequest(HWND mainWindow, UINT msg, HWND sender, LPARAM lParam);
// Whether a command line starts a program of the launch table or of [TaskList].
bool FrontdeskListedCommandLine(const char* commandLine);
// Whether a window belongs to this user's session.
bool FrontdeskSessionWindow(HWND window);

// ---- menus and launching (MenuCommands.cpp) ----
void FrontdeskPrepareMenu(HWND mainWindow);
void FrontdeskTranslateMenu(HWND mainWindow);
void FrontdeskGreyMenu(HWND mainWindow);
void FrontdeskEnableMenu(HWND mainWindow);
// The event of a WM_COMMAND id (-1: none); a launch command's program goes into the state.
int FrontdeskCommandEvent(int command);
// Action 23: the menu command in the low word of wParam.
int FrontdeskCommandArgs(HWND mainWindow, int event, WPARAM wParam, int next);
// true when a program of the suite runs (its window is brought to the front).
bool FrontdeskRunningProgramCheck(int command);
void FrontdeskDeleteStaleRows();
// Whether ZRTAPPL holds a row of type 0 (a program of the suite).
bool FrontdeskProgramRowExists();
void FrontdeskLaunch(HWND owner, const char* program, int withDirectory);
// The message of a program that WinExec could not start (its result `rc`).
void FrontdeskReportStartFailure(UINT rc);
// The command line FrontdeskLaunch runs.
std::string FrontdeskCommandLine(const char* program, int withDirectory);

// ---- the poll window (PollWindow.cpp) ----
BOOL FrontdeskRegisterPollClass(HINSTANCE instance);
HWND FrontdeskCreatePollWindow(HINSTANCE instance);
// Menu command 159: the screen saver at once.
void FrontdeskSaverStartNow();
// The clock of the screen saver's idle time, in seconds (null: the system's).
void FrontdeskSetSaverClock(long long (*clock)());
// What the saver shows, for a look from outside.
struct FrontdeskSaverView {
    bool shown = false;
    int indicator = -1;  // -1 not drawn, 0 "NO", 1 "ALARM"
    int indicatorDraws = 0;
    int iconsShown = 0;  // product pictures on the screen now
    bool sharedPosition = false;  // two pictures ever drawn on one position at once
};
FrontdeskSaverView FrontdeskSaverLook();
// Forgets the saver's state of this run (the next poll window starts afresh).
void FrontdeskResetSaver();
// Whether a password typed in the saver's dialog is the signed-on user's.
struct BRUGER;
bool FrontdeskUserPasswordMatches(const BRUGER& row, const std::string& typed);

// Runs an action of the state machine; the state that results.
int FrontdeskAction(int action, int event, HWND hwnd, WPARAM wParam, LPARAM lParam, int next);

// ---- users (Users.cpp) ----
// The actions of sign-on, log-off, password change, exit and the start module.
int FrontdeskUserAction(int action, int event, HWND hwnd, WPARAM wParam, LPARAM lParam, int next);
// The event row of the menu's start.
void FrontdeskStartEvent(HWND hwnd);
// A sign-on asked for by another program (request 116): 1 when a user signed on.
int FrontdeskModalSignOn(HWND owner);
// A sign-off asked for by another program (request 117).
void FrontdeskRequestLogOff(HWND mainWindow);
// The BRUGER row of the initials (get-equal on key 0); the status.
struct BRUGER;
short FrontdeskReadUser(const char* initials, BRUGER& row);
// Forgets the users' state of this run (the next start of the window).
void FrontdeskResetUsers();

// ---- auto-start lists (AutoStart.cpp) ----
void FrontdeskRunAutoStart(HWND owner);
INT_PTR CALLBACK FrontdeskAutoStart(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
// One list entry "command line,OS word,delay".
struct FrontdeskAutoStartEntry {
    std::string commandLine;
    std::string osWord;
    long delay = 0;  // milliseconds
};
FrontdeskAutoStartEntry FrontdeskParseAutoStart(const char* value);
// The class of a version value: 95, 98, 4 (NT4), 2000 (2K), 5 (older) or 0 (none).
int FrontdeskSystemClass(DWORD version);
bool FrontdeskOsWordSelects(const char* word, int systemClass);
// The signed-on user's start module, carried out as a menu command.
void FrontdeskStartModule(HWND mainWindow);
// Actions 6, 11, 13 and the cancel of the start-module dialog.
int FrontdeskOpenStartModule(HWND mainWindow, int next);
int FrontdeskStartModuleAccept(HWND mainWindow, int next);
void FrontdeskStartModuleCopy();
void FrontdeskStartModuleCancel(HWND mainWindow);

// ---- decoration and information dialogs (Decoration.cpp) ----
void FrontdeskPaintDecoration(HWND hwnd);
void FrontdeskFirstStart(HWND hwnd);
// Whether the logo lines fit: the client width against the longer line's
// length, the height against six lines of the logo font.
bool FrontdeskLogoFits(int clientWidth, int height, int longest, int averageWidth, int lineHeight);
void FrontdeskRunSystemInfo(HWND owner);
HWND FrontdeskCreateSplash(HWND owner);
void FrontdeskRunAbout(HWND owner);
void FrontdeskRunRunningPrograms(HWND owner);

// ---- plant archive link (PlantArchive.cpp) ----
void FrontdeskArchiveCommand(HWND hwnd, int code);
// The archive program's name in the program folder.
const char* FrontdeskArchiveProgram();
