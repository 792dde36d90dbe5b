// The alarm routing schedule program: the frame that picks one editor from
// the command line, the editors (routing schedules, destinations, mail
// server, holiday period, delay list) and the schedule printout.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ARUTEDEF.h"

// ---- dialogs ----
#define IDD_SCHEDULE 2
#define IDD_DESTINATION 3
#define IDD_HOLIDAY 4
#define IDD_DELAYLIST 5
#define IDD_SMTP 6

// ---- start commands of the main window ----
#define CMD_SCHEDULE_WEEKLY 0
#define CMD_SCHEDULE_HOLIDAY 50
#define CMD_HOLIDAY_PERIOD 100
#define CMD_DELAY_LIST 150

// ---- controls of the schedule editor ----
#define IDC_ADD 3
#define IDC_CHANGE 4
#define IDC_DELETE 5
#define IDC_PRINT 6
#define IDC_NAME 108
#define IDC_LIST 119
#define IDC_PRIO1 122  // .. 125
#define IDC_DESTGROUP 129
#define IDC_START_DAY 162
#define IDC_START_HRS 163
#define IDC_START_MIN 164
#define IDC_STOP_DAY 172
#define IDC_STOP_HRS 173
#define IDC_STOP_MIN 174
#define IDC_RANGES 1005
#define IDC_SHOW_PRIMARY 128
#define IDC_SHOW_ALTERNATE 132
#define IDC_SHOW_COPY 161
#define IDC_LOCALZRA 134
#define IDC_AUTOACCEPT 135
#define IDC_STATE0 136  // .. 151
#define IDC_PHONE1 2001  // .. 2004
#define IDC_SHOW_ROLE2 3002  // .. 3004
#define IDC_SHOW_EMAIL1 44  // .. 47
#define IDC_CUSTOMTEXT 1003

// ---- controls of the destination dialog ----
#define IDC_PRIMARY_NET 103
#define IDC_PRIMARY_NODE 104
#define IDC_ALTERNATE_NET 109
#define IDC_ALTERNATE_NODE 110
#define IDC_COPY_NET 115
#define IDC_COPY_NODE 116
#define IDC_PRIMARY_KIND 1010
#define IDC_ALTERNATE_KIND 1011
#define IDC_COPY_KIND 1012
#define IDC_ROLE2 1007  // .. 1009
#define IDC_EMAIL1 51  // .. 54
#define IDC_HEADING 122
#define IDC_SMTP_SETUP 61
#define IDC_SMTP_CLEAR 1014

// ---- controls of the mail server dialog ----
#define IDC_SMTP_SERVER 65
#define IDC_SMTP_PORT 64
#define IDC_SMTP_USER 63
#define IDC_SMTP_PASSWORD 62
#define IDC_SMTP_ANONYMOUS 5005
#define IDC_SMTP_BASIC 5006
#define IDC_SMTP_STATUS 1049

// ---- controls of the holiday period dialog ----
#define IDC_HSTART_YEAR 160  // .. 164: year, month, day, hour, minute
#define IDC_HSTART_BAR 159
#define IDC_HSTOP_YEAR 170  // .. 174
#define IDC_HSTOP_BAR 169
#define IDC_HMANUAL 150

// ---- controls of the delay list dialog ----
#define IDC_DNET 101
#define IDC_DIDCODE 102
#define IDC_DDELAY 103
#define IDC_DENABLED 7
#define IDC_LBL_NET 5018
#define IDC_LBL_ID 5019
#define IDC_LBL_DELAY 5020

// The right that a signed-on user needs to change what the editor of a mode edits.
constexpr short kRightHolidayPeriod = 3;
constexpr short kRightRouting = 70;

constexpr int kMaxScheduleLines = 512;
constexpr uint32_t kWholeRange = 0xFFFFFFFFu;

struct AlrouteState {
    HINSTANCE instance = nullptr;
    HWND mainWindow = nullptr;
    uint8_t mode = 0;          // ProgramMode
    std::string modeWord;      // the rest of a "3" command line
    std::string title;         // registration title
    char illegalInput[100] = {};
    char rangeLabel[100] = {};
    bool readOnly = false;     // the signed-on user may not change what the editor edits
    // Change details of the holiday and delay-list editors.
    std::string changeLine, oldValue, newValue;
};
AlrouteState& Rs();

// Registers the program's resource table also as the program's own (the null module).
void AlrouteRegisterAsProgram();
// The module whose resource table holds the program's dialogs and texts.
HINSTANCE AlrouteModule();
// Text n of the program: the language text of task ALROUTE, else the resource string.
std::string Txt(int n);
// Sets the language texts of a dialog (kind 1, task ALROUTE).
void DialogTexts(int dialogId, HWND dialog);
// A warning box owned by `owner` with an empty caption.
void Warn(HWND owner, const std::string& text);
// The text of a dialog field, at most `size` characters.
std::string ItemText(HWND dlg, int id, int size);
// Line i of a list box ("" when there is none).
std::string ListLine(HWND list, int i);
// The typing check of a number field: digits only, within the range.
void CheckDigits(HWND dlg, int id, int minimum, int maximum, int size);
// The sixteen state boxes from 136 on, from the row's state flags.
void ShowStateBoxes(HWND dlg, const ARUTEDEF& row);
// Whether the mode word asks for priority 1 only.
bool PriorityOneOnly();

// ---- frame (Frame.cpp) ----
// Steps 1 to 8 of the start; 0 when the program runs, else its exit code
// (the start was refused).
int AlrouteStart(HINSTANCE instance, const char* commandLine, bool* running);
// The message loop; the wParam of WM_QUIT.
int AlrouteLoop();
// Closes the tables and the record interface.
void AlrouteFinish();
int AlrouteWinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int show);
extern "C" LRESULT CALLBACK ALROUTE000WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// One change-log row for the current mode; the record interface's status.
short WriteChangeEntry();
// The signed-on user's name and initials (empty when nobody is signed on); false without a user.
bool SignedOnUser(std::string& name, std::string& initials);

// ---- schedule text forms (ScheduleText.cpp) ----
// Monday-first index of a stored Sunday-first day, and back.
int MondayFirst(int sundayFirstDay);
int SundayFirst(int mondayFirstIndex);
std::string WeekdayText(int mondayFirstIndex);
std::string FormatScheduleText(const ARUTEDEF& row);
// False when the line cannot be read; the row is cleared first otherwise.
bool ParseScheduleText(const std::string& line, int16_t routeType, ARUTEDEF& row);
// The range text normalised; *replaced set when a field had to be replaced.
std::string NormalizeRanges(const std::string& text, bool* replaced);
// The five ranges of a normalised text.
void RangesFromText(const std::string& normalised, ARUTEDEF& row);
// The ranges as field 1005 shows them.
std::string RangesText(const ARUTEDEF& row);
std::string AddressText(uint32_t address);
bool IsBadAddressField(const std::string& field);
void ConvertOldRanges(ARUTEDEF& row);

// ---- schedule editor (ScheduleDlg.cpp) ----
extern "C" INT_PTR CALLBACK ALROUTE002AlaScheduleProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
// The working row of the schedule editor, which the destination dialog fills.
ARUTEDEF& WorkingRow();
bool& RowAccepted();
// Replaces the stored rows of the route type by the rows; 1 saved, 0 not (the
// stored rows are as before); `why` tells what failed.
int SaveScheduleRows(int16_t routeType, const std::vector<ARUTEDEF>& rows, std::string* why);

// ---- destinations (DestinationDlg.cpp) ----
extern "C" INT_PTR CALLBACK ALROUTE002DestinationProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
int CheckEmailCharacters(const char* id);
int CheckEmailForm(const char* id);

// ---- mail server (SmtpDlg.cpp) ----
extern "C" INT_PTR CALLBACK ALROUTE002smtpProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- holiday period (HolidayDlg.cpp) ----
extern "C" INT_PTR CALLBACK ALROUTE003HolidayPerProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
int DaysOfMonth(int year, int month);
// Steps one of the five values (kind 0 year .. 4 minute) up or down.
void HolidayStep(int code, int kind, int16_t values[5]);

// ---- delay list (DelayListDlg.cpp) ----
INT_PTR CALLBACK DelayListProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- printout (SchedulePrint.cpp) ----
int PrintSchedules(HWND owner);
