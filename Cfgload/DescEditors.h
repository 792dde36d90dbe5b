// The description editors: the chooser (dialog 21) that edits, deletes,
// exports or prints a description, the group editor (dialog 22) and the
// parameter editor (dialog 24), which change the temporary copy in TMPDES.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "Cfgload.h"

namespace zrm {
struct Resources;
}

enum : int { IDD_GROUPEDIT = 22, IDD_PARAMEDIT = 24 };
// The chooser's commands, which are its modes.
enum : int { kChooseEdit = 51, kChooseDelete = 53, kChooseExport = 55, kChoosePrint = 56 };

// Chooser controls (besides the name edit, the list and the two radio buttons).
enum : int { IDC_CHOOSERLABEL = 400, IDC_ZRCID = 204, IDC_DEVZRA = 1000, IDC_DEVZRSC = 1001, IDC_EXTENDED = 25 };
// Group editor controls.
enum : int {
    IDC_EDITGROUP = 1,
    IDC_SAVEGROUP = 3,
    IDC_CHANGEGROUP = 4,
    IDC_LINES = 126,
    IDC_LOW = 140,
    IDC_MEDIUM = 141,
    IDC_HIGH = 142,
    IDC_GROUPBOX = 150,
    IDC_GROUPTEXT = 132,
};
// Parameter editor controls.
enum : int {
    IDC_CHANGEPAR = 3,
    IDC_PLANTLABEL = 132,
    IDC_PRIO1 = 200,  // 200 to 203: priorities 1 to 4
    IDC_PRIOBOX = 117,
    IDC_PARTEXT = 120,
    IDC_PARBOX = 121,
    IDC_OVERVIEW = 131,
};

constexpr int kOverviewLimit = 13;  // parameters in each overview list

// A line of the parameter list: the two texts and the flags.
enum : uint8_t { kParPrio = 0x03, kParList1 = 0x04, kParList2 = 0x08, kParOverview = 0x10 };
struct ParameterLine {
    char defText[32];
    char customText[32];
    uint8_t flags;
};

// How many parameters of the description being edited stand in each overview
// list; the parameter editor keeps them within the limit.
struct OverviewCounters {
    int list1 = 0, list2 = 0;
};
extern OverviewCounters g_Overview;

std::string FormatGroupLine(const char* grpText, const char* grpDefText, int level);
// The level is 0 when the line marks none of the three.
void ParseGroupLine(const char* line, GroupLine& out);
std::string FormatParameterLine(const ParameterLine& line, bool alarmGroup);
void ParseParameterLine(const char* line, bool alarmGroup, ParameterLine& out);

// Lists the descriptions of the device type of the given kind into list 101.
void ListDefaultDescriptions(HWND dialog);
void ListCustomDescriptions(HWND dialog);
// 1, or 0 when the description is a placeholder of a missing one.
int ListDescriptionGroups(HWND dialog, const char* desId);
void ListGroupParameters(HWND dialog, int group);
// Writes the list of the parameter editor into the copy: 1 when a row changed.
int UpdateTempParameters(HWND dialog, int group);

INT_PTR CALLBACK Cfgload010CmdSelDesFileProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Cfgload011Cmd_sel_ZRC_proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Cfgload013Cmd_ZRC_param_proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// The editors' dialogs, controls and texts, added to the program's resources.
void AddDescriptionEditorResources(zrm::Resources& r);
