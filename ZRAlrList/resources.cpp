// The alarm list program's resources: its icon, the three dialogs and the
// texts the text table may replace.
#include <windows.h>
#include <commctrl.h>

#include "ZRAlrList.h"

namespace {

// Frame shared by the three dialogs below; a change here alters all of them.
constexpr DWORD kDialog = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
// Single selection means Acknowledge and Clear act on one row at most; the "All" buttons serve the
// rest. The selection stays visible after focus has moved to a button, so the user still sees
// which row will be acted on.
constexpr DWORD kReport = LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP;

// Builds the whole table by value: icon, texts, then the dialogs. Positions and sizes are dialog
// units, not pixels.
zrm::Resources Table() {
    zrm::Resources r;
    r.icons = {IDR_MAINFRAME};
    // Pairs of id and default text. IDS_TITLE keeps its trailing blank because the unit's names
    // follow it directly, as in "Alarm list - Store A - Site A".
    r.strings = {
        {IDS_COL_REFNO, "RefNo."},
        {IDS_COL_DEVICE, "DeviceName"},
        {IDS_COL_ADDRESS, "DeviceAddress"},
        {IDS_COL_ALARM, "AlarmName"},
        {IDS_COL_CLEARED_AT, "Cleared At"},
        {IDS_COL_ACTIVE_AT, "Active At"},
        {IDS_COL_ACKED_AT, "Acknowledged At"},
        {IDS_NO_SERVER, "Bellboard:Unable to connect to zrserver"},
        {IDS_AUTHORIZATION, "Error in Authorization"},
        {IDS_PROGRAM, "ZRAlrList"},
        {IDS_NOT_ACCESSIBLE, "SC-617 is not accessible"},
        {IDS_ERROR, "Error"},
        {IDS_SHORT_NAME, "ZRAlrList"},
        {IDS_NOT_CLEARABLE, "Alarm is not Clearable"},
        {IDS_SOME_NOT_CLEARABLE, "Some Alarms are not Clearable"},
        {IDS_TITLE, "Alarm list - "},
        {IDS_END_DATA, "End Data"},
        {IDS_COL_SYSTEM_ADDRESS, "System Address"},
        {IDS_COL_ID_CODE, "ID Code"},
        {IDS_NO_RIGHT, "Acknowledging and clearing alarms needs a signed-on user with the right to the alarm list"},
    };
    r.dialogs.push_back({IDD_SELECT_NETWORK, "ZRSC - Select Network", kDialog, 0, 0, 0, 250, 170,
                         {
                             {IDC_UNIT_LIST, WC_LISTVIEW, "", kReport, 0, 7, 7, 236, 135},
                             {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 135, 149, 50, 14},
                             {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 193, 149, 50, 14},
                         }});
    // The button has its own id instead of IDCANCEL, so code that handles the upload's cancel must
    // look for IDC_PROGRESS_CANCEL. It is centred: (200 - 50) / 2 = 75.
    r.dialogs.push_back({IDD_PROGRESS, "ZRSC", kDialog, 0, 0, 0, 200, 62,
                         {
                             {IDC_PROGRESS_TEXT, "STATIC", "Reading the alarms of the unit...", 0, 0, 7, 7, 186, 8},
                             {IDC_PROGRESS_BAR, PROGRESS_CLASS, "", WS_BORDER, 0, 7, 20, 186, 12},
                             {IDC_PROGRESS_CANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 75, 41, 50, 14},
                         }});
    // The alarm list window: per list a title, the list, its count and two buttons.
    zrm::DialogTemplate list{IDD_ALARM_LIST, "ZRSC_AlarmList", kDialog, 0, 0, 0, 420, 400, {}};
    // One list with its surroundings. The first row holds control ids, the second the matching
    // texts; a zero in `one` means a list without buttons, whose button texts are then not read.
    struct Block {
        int title, list, label, count, one, all;
        const char *titleText, *labelText, *oneText, *allText;
    };
    const Block blocks[] = {
        {1011, IDC_ACTIVE_LIST, 1012, IDC_ACTIVE_COUNT, IDC_ACKNOWLEDGE, IDC_ACKNOWLEDGE_ALL, "Active Alarms",
         "Active alarms count:", "Acknowledge", "Acknowledge All"},
        {1013, IDC_ACKED_LIST, 1014, IDC_ACKED_COUNT, IDC_CLEAR, IDC_CLEAR_ALL, "Acknowledged Alarms",
         "Acknowledged alarms count:", "Clear", "Clear All"},
        {1015, IDC_CLEARED_LIST, 1016, IDC_CLEARED_COUNT, 0, 0, "Cleared Alarms", "Cleared alarms count:", nullptr,
         nullptr},
    };
    int top = 7;
    // Each pass lays out one block from `top`: title at 7, list from 17 to 107, count at 110,
    // buttons at 108. The next blocks start at 130 and 253, and the loop leaves `top` at 376.
    for (const Block& b : blocks) {
        list.items.push_back({b.title, "STATIC", b.titleText, 0, 0, 7, top, 120, 8});
        list.items.push_back({b.list, WC_LISTVIEW, "", kReport, 0, 7, top + 10, 406, 90});
        list.items.push_back({b.label, "STATIC", b.labelText, 0, 0, 7, top + 103, 110, 8});
        list.items.push_back({b.count, "STATIC", "0", 0, 0, 120, top + 103, 30, 8});
        // `one` decides for both buttons, so a block needs either both ids or neither.
        if (b.one) {
            list.items.push_back({b.one, "BUTTON", b.oneText, BS_PUSHBUTTON | WS_TABSTOP, 0, 250,
                                  top + 101, 75, 14});
            list.items.push_back({b.all, "BUTTON", b.allText, BS_PUSHBUTTON | WS_TABSTOP, 0, 330,
                                  top + 101, 83, 14});
        }
        top += 123;
    }
    // Stands below the last block: 379 + 14 = 393 leaves a margin of 7 in the height of 400.
    // Another block or a taller list needs a new height and a new position here.
    list.items.push_back({IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 363, 379, 50, 14});
    r.dialogs.push_back(list);
    r.file_name = "BELLBOARD.EXE";
    return r;
}

// Table() runs during static initialization, so it must not use objects of other source files that
// are initialized dynamically: their order against this one is not fixed.
const zrm::ResourceRegistration kResources(nullptr, Table());

}  // namespace
