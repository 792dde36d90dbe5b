// The trend program's resources: its texts, icon, cursor and the trend window.
#include "Curveplot.h"
#include "zrplatform/resource.h"

namespace {

// Builds the full set by value from literals and the ids of Curveplot.h. It runs once, while the
// registration at the end of the file is constructed, so nothing in it may depend on state that
// the program sets up in main.
zrm::Resources Table() {
    zrm::Resources r;
    // The numbers are not in ascending order (401 is followed by 200, 580 by 450), so look through
    // the whole list before giving a new text a number.
    r.strings = {
        {1, "Trend Curves"},
        {2, "version"},
        {10, "ZRM_Trend_logs"},
        {100, "&Add"},
        {101, "&Stop"},
        {110, "<Logging>"},
        {111, "<Timer>"},
        {400, "Trend logging will now be stopped !"},
        {401, "Do You want to close trend log"},
        {200, "Deleting log. left:"},
        {201, "Cancel"},
        {417, "Too many logs for the list"},
        {418, "Illegal input"},
        {419, "Input must be in the range"},
        {576, "Warning"},
        {577, "Queue Not Created"},
        {578, "FATAL ERROR"},
        {579, "BAD REGISTER CLASS"},
        {580, "Window Not Created"},
        {450, "Please specify a log name"},
        {581, "Following characters are not allowed "},
        {582, "A row of the trend log could not be stored."},
    };
    r.icons = {IDI_CURVEPLOT};
    r.cursors = {IDC_TREND_CROSS};
    // Each item has id, class, text, style and extended style, then x, y, width and height in
    // dialog units. The plot frame covers x 50 to 350 and y 20 to 180; the maximum and minimum
    // texts stand to its left, level with its upper and lower ends.
    std::vector<zrm::DialogItemTemplate> items = {
        {501, "STATIC", "Time scale (min)", SS_LEFT, 0, 8, 6, 60, 9},
        {IDC_SCALE, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 70, 4, 30, 80},
        {IDC_GRID, "BUTTON", "Grid", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 110, 5, 36, 10},
        {IDC_COLOR, "BUTTON", "Color", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 150, 5, 36, 10},
        {IDC_INVERT, "BUTTON", "Invert", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 190, 5, 40, 10},
        {IDC_LOG_STATE, "STATIC", "", SS_LEFT, 0, 240, 6, 50, 9},
        {IDC_LOGS, "BUTTON", "L&ogs...", BS_PUSHBUTTON | WS_TABSTOP, 0, 300, 3, 44, 13},
        {IDCANCEL, "BUTTON", "Close", BS_PUSHBUTTON | WS_TABSTOP, 0, 350, 3, 44, 13},
        {IDC_MAX, "STATIC", "", SS_LEFT, 0, 8, 22, 40, 9},
        {IDC_MIN, "STATIC", "", SS_LEFT, 0, 8, 172, 40, 9},
        {IDC_FRAME, "STATIC", "", SS_BLACKFRAME, 0, 50, 20, 300, 160, true},
        {IDC_LEFT_TIME, "STATIC", "", SS_LEFT, 0, 50, 183, 40, 9},
        {IDC_READOUT, "STATIC", "", SS_CENTER, 0, 140, 183, 120, 9},
        {IDC_RIGHT_TIME, "STATIC", "", SS_RIGHT, 0, 310, 183, 40, 9},
        {135, "BUTTON", "", BS_GROUPBOX, 0, 356, 18, 46, 166},
        {4, "STATIC", "", SS_GRAYFRAME, 0, 4, 196, 398, 1},
        {IDC_SOURCES, "LISTBOX", "", LBS_NOTIFY | WS_VSCROLL | WS_HSCROLL | WS_BORDER, 0, 4, 200, 398, 44},
    };
    // Each curve takes 20 units of height, its value 8 units below its legend. Curve 7 has its
    // legend at y 164 and its value from 172 to 181, just inside the group box that ends at 184;
    // one more curve would need a taller box.
    for (int i = 0; i < kCurves; ++i) {
        // The ids run on from IDC_LEGEND and IDC_VALUE by curve index, so that a curve's controls
        // are found by adding the index. Both id ranges must stay free for kCurves numbers.
        items.push_back({IDC_LEGEND + i, "STATIC", "", SS_LEFT, 0, 360, 24 + 20 * i, 38, 8, true});
        items.push_back({IDC_VALUE + i, "STATIC", "", SS_RIGHT, 0, 360, 32 + 20 * i, 38, 9});
    }
    // The template takes the items as they are now, so the curve rows must be added before this
    // line. The caption has no system menu, which leaves the Close button (IDCANCEL) as the
    // visible way out.
    r.dialogs.push_back({IDD_TREND, "Trend Curves", WS_POPUP | WS_CAPTION, 0, 0, 0, 406, 248, items});
    // This dialog's ids are bare numbers that its code has to repeat: 201 and 205 are texts the
    // user cannot edit, 202 to 204, 206 and 207 are the inputs. The list sorts itself, so a line's
    // position says nothing about when it was added, and its extended selection allows several
    // logs at once.
    r.dialogs.push_back({IDD_TREND_LOG, "Trend Log definition", DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0, 0, 300, 200,
                         {
                             {501, "BUTTON", "Log", BS_GROUPBOX, 0, 4, 2, 40, 26},
                             {201, "STATIC", "", SS_CENTER, 0, 8, 13, 32, 9},
                             {502, "BUTTON", "Name", BS_GROUPBOX, 0, 48, 2, 90, 26},
                             {202, "EDIT", "", ES_LEFT | WS_BORDER | WS_TABSTOP, 0, 52, 12, 82, 12},
                             {503, "BUTTON", "Disk Per.", BS_GROUPBOX, 0, 142, 2, 50, 26},
                             {203, "EDIT", "", ES_LEFT | WS_BORDER | WS_TABSTOP, 0, 146, 12, 22, 12},
                             {510, "STATIC", "hours", SS_LEFT, 0, 170, 14, 20, 9},
                             {504, "BUTTON", "Stop after", BS_GROUPBOX, 0, 196, 2, 50, 26},
                             {204, "EDIT", "", ES_LEFT | WS_BORDER | WS_TABSTOP, 0, 200, 12, 24, 12},
                             {513, "STATIC", "min.", SS_LEFT, 0, 226, 14, 18, 9},
                             {505, "BUTTON", "Interval", BS_GROUPBOX, 0, 250, 2, 46, 26},
                             {205, "STATIC", "", SS_LEFT, 0, 254, 14, 16, 9},
                             {511, "STATIC", "sec.", SS_LEFT, 0, 272, 14, 18, 9},
                             {506, "BUTTON", "Start at", BS_GROUPBOX, 0, 4, 30, 70, 26},
                             {206, "EDIT", "", ES_LEFT | WS_BORDER | WS_TABSTOP, 0, 8, 40, 18, 12},
                             {-1, "STATIC", ":", SS_LEFT, 0, 28, 42, 4, 9},
                             {207, "EDIT", "", ES_LEFT | WS_BORDER | WS_TABSTOP, 0, 34, 40, 18, 12},
                             {101, "LISTBOX", "", LBS_NOTIFY | LBS_SORT | LBS_EXTENDEDSEL | WS_VSCROLL | WS_BORDER | WS_TABSTOP,
                              0, 4, 60, 292, 112},
                             {4, "BUTTON", "&Add", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 80, 180, 50, 14},
                             {3, "BUTTON", "&Delete", BS_PUSHBUTTON | WS_TABSTOP, 0, 140, 180, 50, 14},
                             {IDCANCEL, "BUTTON", "Close", BS_PUSHBUTTON | WS_TABSTOP, 0, 200, 180, 50, 14},
                         }});
    // The version stands here as numbers and in the next line as text; change both together.
    r.version.file = {5, 1, 0, 0};
    r.version.strings = {{"FileVersion", "5, 1, 0, 0"}, {"ProductName", "ZRM"}};
    r.file_name = "CURVEPLOT.EXE";
    return r;
}

// No code refers to this object by name. It exists for what its constructor does, before main
// starts.
const zrm::ResourceRegistration kResources(nullptr, Table());

}  // namespace
