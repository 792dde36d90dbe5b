// The dialogs and texts of the system-manager variant.
#include <commctrl.h>
#include <windows.h>

#include "SmSchedule.h"

namespace {

constexpr DWORD kDialog = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kListView = LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP;
constexpr DWORD kTime = DTS_TIMEFORMAT | DTS_UPDOWN | WS_TABSTOP;

using Items = std::vector<zrm::DialogItemTemplate>;

Items ScheduleItems() {
    Items items = {
        {100, "STATIC", "Schedule Id", SS_LEFT, 0, 8, 8, 46, 10},
        {IDC_ZS_ID, "EDIT", "", kEdit, 0, 56, 6, 30, 12},
        {101, "STATIC", "Count", SS_LEFT, 0, 94, 8, 26, 10},
        {IDC_ZS_COUNT, "EDIT", "", kEdit, 0, 122, 6, 22, 12},
        {102, "STATIC", "Description", SS_LEFT, 0, 152, 8, 44, 10},
        {IDC_ZS_DESC, "EDIT", "", kEdit, 0, 198, 6, 100, 12},
        {IDC_ZS_ENABLE, "BUTTON", "Enable", kCheck, 0, 8, 24, 50, 10},
        {IDC_ZS_STAGGER, "BUTTON", "Stagger", kCheck, 0, 64, 24, 50, 10},
        {IDC_ZS_INTERVALLABEL, "STATIC", "Default Interval", SS_LEFT, 0, 152, 24, 60, 10},
        {IDC_ZS_INTERVAL, "EDIT", "", kEdit, 0, 214, 22, 40, 12},
        {IDC_ZS_LIST, WC_LISTVIEW, "", kListView, 0, 8, 40, 370, 92},
        {103, "STATIC", "Type", SS_LEFT, 0, 8, 140, 30, 10},
        {IDC_ZS_TYPE, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 40, 138, 70, 60},
        {104, "STATIC", "On", SS_LEFT, 0, 118, 140, 14, 10},
        {IDC_ZS_ONTIME, DATETIMEPICK_CLASS, "", kTime, 0, 134, 138, 50, 12},
        {105, "STATIC", "Off", SS_LEFT, 0, 192, 140, 14, 10},
        {IDC_ZS_OFFTIME, DATETIMEPICK_CLASS, "", kTime, 0, 208, 138, 50, 12},
        {IDC_ZS_WEEKDAYLABEL, "STATIC", "Weekdays", SS_LEFT, 0, 8, 158, 46, 10},
        {IDC_ZS_WEEKDAYLETTERS, "STATIC", "S   M   T   W   R   F   A", SS_LEFT, 0, 58, 156, 110, 8},
        {IDC_ZS_HOLIDAYLABEL, "STATIC", "Holidays", SS_LEFT, 0, 8, 184, 46, 10},
        {IDC_ZS_HOLIDAYDIGITS, "STATIC", "1   2   3   4   5   6   7   8", SS_LEFT, 0, 58, 182, 124, 8},
        {IDC_ZS_ADD, "BUTTON", "ADD", kButton, 0, 318, 138, 60, 14},
        {IDC_ZS_UPDATE, "BUTTON", "Update", kButton, 0, 318, 156, 60, 14},
        {IDC_ZS_DELETE, "BUTTON", "Delete", kButton, 0, 318, 174, 60, 14},
        {IDC_ZS_AUTO, "BUTTON", "Auto", kButton, 0, 318, 192, 60, 14},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 120, 214, 55, 14},
        {IDCANCEL, "BUTTON", "Cancel", kButton, 0, 190, 214, 55, 14},
    };
    for (int i = 0; i < 7; ++i) items.push_back({IDC_ZS_WEEKDAY1 + i, "BUTTON", "", kCheck, 0, 58 + 16 * i, 166, 12, 10});
    for (int i = 0; i < 8; ++i) items.push_back({IDC_ZS_HOLIDAY1 + i, "BUTTON", "", kCheck, 0, 58 + 16 * i, 192, 12, 10});
    return items;
}

Items HolidayItems() {
    return {
        {100, "STATIC", "Number of Holidays", SS_LEFT, 0, 8, 8, 70, 10},
        {IDC_ZH_COUNT, "EDIT", "", kEdit, 0, 80, 6, 24, 12},
        {IDC_ZH_LIST, WC_LISTVIEW, "", kListView | LVS_SINGLESEL, 0, 8, 24, 420, 100},
        {101, "STATIC", "Description", SS_LEFT, 0, 8, 134, 44, 10},
        {IDC_ZH_DESC, "EDIT", "", kEdit, 0, 56, 132, 100, 12},
        {102, "STATIC", "Start Date", SS_LEFT, 0, 8, 152, 44, 10},
        {IDC_ZH_START, DATETIMEPICK_CLASS, "", DTS_UPDOWN | WS_TABSTOP, 0, 56, 150, 50, 12},
        {103, "STATIC", "Stop Date", SS_LEFT, 0, 116, 152, 40, 10},
        {IDC_ZH_STOP, DATETIMEPICK_CLASS, "", DTS_UPDOWN | WS_TABSTOP, 0, 158, 150, 50, 12},
        {104, "STATIC", "Open Time", SS_LEFT, 0, 8, 170, 44, 10},
        {IDC_ZH_OPEN, DATETIMEPICK_CLASS, "", kTime, 0, 56, 168, 50, 12},
        {105, "STATIC", "Close Time", SS_LEFT, 0, 116, 170, 40, 10},
        {IDC_ZH_CLOSE, DATETIMEPICK_CLASS, "", kTime, 0, 158, 168, 50, 12},
        {IDC_ZH_UPDATE, "BUTTON", "Update", kButton, 0, 240, 150, 60, 14},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 150, 194, 55, 14},
        {IDCANCEL, "BUTTON", "Cancel", kButton, 0, 220, 194, 55, 14},
    };
}

}  // namespace

void AddZrscResources(zrm::Resources& r) {
    r.dialogs.push_back({IDD_ZRSC_SCHEDULE, "Schedule", kDialog, 0, 0, 0, 386, 236, ScheduleItems()});
    r.dialogs.push_back({IDD_ZRSC_HOLIDAYS, "Holiday Schedules", kDialog, 0, 0, 0, 436, 216, HolidayItems()});
    const std::pair<UINT, const char*> texts[] = {
        {5001, "Defrost"},
        {5002, "Night SetBack"},
        {5003, "CordDefrost"},
        {5004, "ShutDown"},
        {5005, "Case Lighting"},
        {5006, "Holiday Schedule"},
        {5007, "Misc."},
        {57347, "Uploading ZR-SC Control Function Setup"},
        {57348, "Uploading configuration"},
        {57349, "Error in Authorization"},
        {57350, "ZR-SC Connection not established!"},
        {57351, "ZR-SC control function Definition"},
        {57352, "Cannot Add Schedule! Max Schedule Count is !!"},
        {57354, "Max. Letter count for holiday description is 15"},
        {57355, "ZR-SC Control Function"},
        {57356, "Schdedule Id"},
        {57357, "Schedule Description"},
        {57358, "Start Date"},
        {57359, "End Date"},
        {57360, "Open Time"},
        {57361, "Close Time"},
        {57362, "Standard"},
        {57363, "Relative"},
        {57366, "WEEKDAY"},
        {57367, "HOLIDAY"},
        {57368, "TYPE"},
        {57369, "OnTime"},
        {57370, "OffTime"},
        {57371, "Please enter digits between 0 -"},
    };
    for (const auto& [id, text] : texts) r.strings.emplace(id, text);
}
