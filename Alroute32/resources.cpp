// The alarm routing schedule program's resources: its dialogs and texts,
// under the program's own module handle.
#include <windows.h>

#include "Alroute32.h"
#include "zrplatform/resource.h"

namespace {

constexpr DWORD kDialog = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kStatic = SS_LEFT;

zrm::Resources Table() {
    zrm::Resources r;
    {
        zrm::DialogTemplate d{IDD_SCHEDULE, "Alarm schedule", kDialog, 0, 0, 0, 470, 330, {}};
        auto& c = d.items;
        c.push_back({IDC_NAME, "EDIT", "", kEdit, 0, 8, 8, 80, 12});
        c.push_back({IDC_START_DAY, "COMBOBOX", "", kCombo, 0, 96, 8, 40, 80});
        c.push_back({IDC_START_HRS, "EDIT", "", kEdit, 0, 140, 8, 18, 12});
        c.push_back({IDC_START_MIN, "EDIT", "", kEdit, 0, 160, 8, 18, 12});
        c.push_back({IDC_STOP_DAY, "COMBOBOX", "", kCombo, 0, 186, 8, 40, 80});
        c.push_back({IDC_STOP_HRS, "EDIT", "", kEdit, 0, 230, 8, 18, 12});
        c.push_back({IDC_STOP_MIN, "EDIT", "", kEdit, 0, 250, 8, 18, 12});
        for (int i = 0; i < 4; ++i)
            c.push_back({IDC_PRIO1 + i, "BUTTON", std::string(1, static_cast<char>('1' + i)), kCheck, 0, 276 + 20 * i, 8, 18, 10});
        c.push_back({IDC_RANGES, "EDIT", "", ES_MULTILINE | ES_AUTOVSCROLL | WS_BORDER | WS_TABSTOP | ES_WANTRETURN, 0, 8,
                     26, 200, 44});
        c.push_back({IDC_LIST, "LISTBOX", "", LBS_NOTIFY | LBS_SORT | LBS_USETABSTOPS | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 0,
                     8, 76, 454, 100});
        c.push_back({IDC_DESTGROUP, "BUTTON", "", BS_GROUPBOX, 0, 8, 180, 454, 120});
        c.push_back({IDC_SHOW_PRIMARY, "STATIC", "", kStatic, 0, 16, 192, 40, 10});
        c.push_back({IDC_SHOW_ALTERNATE, "STATIC", "", kStatic, 0, 60, 192, 40, 10});
        c.push_back({IDC_SHOW_COPY, "STATIC", "", kStatic, 0, 104, 192, 40, 10});
        c.push_back({IDC_LOCALZRA, "BUTTON", "Local ZRA", kCheck | WS_DISABLED, 0, 150, 192, 60, 10});
        c.push_back({IDC_AUTOACCEPT, "BUTTON", "Auto accept", kCheck | WS_DISABLED, 0, 214, 192, 60, 10});
        for (int i = 0; i < 16; ++i)
            c.push_back({IDC_STATE0 + i, "BUTTON", std::to_string(i), kCheck | WS_DISABLED, 0, 16 + 26 * i, 206, 24, 10});
        for (int n = 0; n < 4; ++n) {
            c.push_back({IDC_PHONE1 + n, "STATIC", "", kStatic, 0, 16, 220 + 12 * n, 120, 10});
            if (n) c.push_back({3001 + n, "STATIC", "", kStatic, 0, 140, 220 + 12 * n, 30, 10});
            c.push_back({IDC_SHOW_EMAIL1 + n, "STATIC", "", kStatic, 0, 180, 220 + 12 * n, 270, 10});
        }
        c.push_back({IDC_CUSTOMTEXT, "BUTTON", "Use Custom text if available", kCheck | WS_DISABLED, 0, 16, 270, 140, 10});
        c.push_back({IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 8, 308, 50, 14});
        c.push_back({IDCANCEL, "BUTTON", "Cancel", kButton, 0, 64, 308, 50, 14});
        c.push_back({IDC_ADD, "BUTTON", "&Add", kButton, 0, 150, 308, 50, 14});
        c.push_back({IDC_CHANGE, "BUTTON", "&Change", kButton, 0, 206, 308, 50, 14});
        c.push_back({IDC_DELETE, "BUTTON", "&Delete", kButton, 0, 262, 308, 50, 14});
        c.push_back({IDC_PRINT, "BUTTON", "&Print", kButton, 0, 318, 308, 50, 14});
        r.dialogs.push_back(d);
    }
    {
        zrm::DialogTemplate d{IDD_DESTINATION, "Destination", kDialog, 0, 0, 0, 360, 300, {}};
        auto& c = d.items;
        c.push_back({IDC_HEADING, "STATIC", "", kStatic, 0, 8, 6, 340, 10});
        const int ids[3][3] = {{IDC_PRIMARY_NET, IDC_PRIMARY_NODE, IDC_PRIMARY_KIND},
                               {IDC_ALTERNATE_NET, IDC_ALTERNATE_NODE, IDC_ALTERNATE_KIND},
                               {IDC_COPY_NET, IDC_COPY_NODE, IDC_COPY_KIND}};
        for (int i = 0; i < 3; ++i) {
            c.push_back({ids[i][0], "EDIT", "", kEdit, 0, 8 + 110 * i, 20, 24, 12});
            c.push_back({ids[i][1], "EDIT", "", kEdit, 0, 36 + 110 * i, 20, 24, 12});
            c.push_back({ids[i][2], "COMBOBOX", "", kCombo, 0, 64 + 110 * i, 20, 44, 60});
        }
        c.push_back({IDC_LOCALZRA, "BUTTON", "Local ZRA", kCheck, 0, 8, 38, 60, 10});
        c.push_back({IDC_AUTOACCEPT, "BUTTON", "Auto accept", kCheck, 0, 72, 38, 60, 10});
        for (int i = 0; i < 16; ++i)
            c.push_back({IDC_STATE0 + i, "BUTTON", std::to_string(i), kCheck, 0, 8 + 21 * i, 52, 20, 10});
        for (int n = 0; n < 4; ++n) {
            c.push_back({IDC_PHONE1 + n, "EDIT", "", kEdit, 0, 8, 68 + 16 * n, 120, 12});
            if (n) c.push_back({IDC_ROLE2 + n - 1, "COMBOBOX", "", kCombo, 0, 132, 68 + 16 * n, 40, 40});
            c.push_back({IDC_EMAIL1 + n, "EDIT", "", kEdit, 0, 8, 140 + 16 * n, 340, 12});
        }
        c.push_back({IDC_CUSTOMTEXT, "BUTTON", "Use Custom text if available", kCheck, 0, 180, 68, 140, 10});
        c.push_back({IDC_SMTP_SETUP, "BUTTON", "SMTP gateway configuration", kButton, 0, 8, 212, 120, 14});
        c.push_back({IDC_SMTP_CLEAR, "BUTTON", "Delete SMTP Configuration", kButton, 0, 136, 212, 120, 14});
        c.push_back({IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 8, 276, 50, 14});
        c.push_back({IDCANCEL, "BUTTON", "Cancel", kButton, 0, 64, 276, 50, 14});
        r.dialogs.push_back(d);
    }
    {
        zrm::DialogTemplate d{IDD_HOLIDAY, "Holiday period", kDialog, 0, 0, 0, 220, 100, {}};
        auto& c = d.items;
        const int widths[5] = {26, 16, 16, 16, 16};
        for (int row = 0; row < 2; ++row) {
            const int first = row ? IDC_HSTOP_YEAR : IDC_HSTART_YEAR;
            int x = 50;
            c.push_back({0, "STATIC", row ? "Stop" : "Start", kStatic, 0, 8, 10 + 20 * row, 40, 10});
            for (int k = 0; k < 5; ++k) {
                c.push_back({first + k, "EDIT", "", kEdit, 0, x, 8 + 20 * row, widths[k], 12});
                x += widths[k] + 4;
            }
            c.push_back({row ? IDC_HSTOP_BAR : IDC_HSTART_BAR, "SCROLLBAR", "", SBS_VERT, 0, x, 8 + 20 * row, 10, 12});
        }
        c.push_back({IDC_HMANUAL, "BUTTON", "Manual (On = use holiday)", kCheck, 0, 8, 52, 140, 10});
        c.push_back({IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 50, 76, 50, 14});
        c.push_back({IDCANCEL, "BUTTON", "Cancel", kButton, 0, 110, 76, 50, 14});
        r.dialogs.push_back(d);
    }
    r.dialogs.push_back({IDD_DELAYLIST, "Alarm schedule Delay List", kDialog, 0, 0, 0, 240, 220, {
        {IDC_LBL_NET, "STATIC", "Net", kStatic, 0, 8, 6, 30, 10},
        {IDC_LBL_ID, "STATIC", "ID-code", kStatic, 0, 40, 6, 80, 10},
        {IDC_LBL_DELAY, "STATIC", "Delay in minuts", kStatic, 0, 124, 6, 80, 10},
        {IDC_DNET, "EDIT", "", kEdit, 0, 8, 18, 28, 12},
        {IDC_DIDCODE, "EDIT", "", kEdit | ES_READONLY, 0, 40, 18, 80, 12},
        {IDC_DDELAY, "EDIT", "", kEdit, 0, 124, 18, 28, 12},
        {IDC_DENABLED, "BUTTON", "Enabled", kCheck, 0, 160, 20, 60, 10},
        {IDC_LIST, "LISTBOX", "", LBS_NOTIFY | LBS_SORT | LBS_USETABSTOPS | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 0, 8, 36,
         224, 140},
        {IDC_ADD, "BUTTON", "&Add", kButton, 0, 8, 180, 50, 14},
        {IDC_CHANGE, "BUTTON", "&Change", kButton, 0, 64, 180, 50, 14},
        {IDC_DELETE, "BUTTON", "&Delete", kButton, 0, 120, 180, 50, 14},
        {IDC_PRINT, "BUTTON", "&Print", kButton, 0, 176, 180, 50, 14},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 8, 200, 50, 14},
        {IDCANCEL, "BUTTON", "Cancel", kButton, 0, 64, 200, 50, 14},
    }});
    r.dialogs.push_back({IDD_SMTP, "SMTP gateway configuration", kDialog, 0, 0, 0, 220, 130, {
        {0, "STATIC", "Server", kStatic, 0, 8, 10, 50, 10},
        {IDC_SMTP_SERVER, "EDIT", "", kEdit, 0, 60, 8, 150, 12},
        {0, "STATIC", "Port", kStatic, 0, 8, 26, 50, 10},
        {IDC_SMTP_PORT, "EDIT", "", kEdit | ES_NUMBER, 0, 60, 24, 40, 12},
        {IDC_SMTP_ANONYMOUS, "BUTTON", "Anonymous", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 8, 42, 60, 10},
        {IDC_SMTP_BASIC, "BUTTON", "Basic", BS_AUTORADIOBUTTON, 0, 80, 42, 60, 10},
        {0, "STATIC", "User name", kStatic, 0, 8, 58, 50, 10},
        {IDC_SMTP_USER, "EDIT", "", kEdit, 0, 60, 56, 150, 12},
        {0, "STATIC", "Password", kStatic, 0, 8, 74, 50, 10},
        {IDC_SMTP_PASSWORD, "EDIT", "", kEdit | ES_PASSWORD, 0, 60, 72, 150, 12},
        {IDC_SMTP_STATUS, "STATIC", "", kStatic, 0, 8, 92, 200, 10},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 50, 108, 50, 14},
        {IDCANCEL, "BUTTON", "Cancel", kButton, 0, 110, 108, 50, 14},
    }});
    r.strings = {
        {107, "Please enter valid SMTP Server Name, Port Number, User Name and Password."},
        {300, "Mon"}, {301, "Tue"}, {302, "Wed"}, {303, "Thu"}, {304, "Fri"}, {305, "Sat"}, {306, "Sun"},
        {307, "Validating connection..."},
        {308, "Communication Error"},
        {309, "SMTP Server is not responding!"},
        {400, "version"},
        {401, "Modify Alarm schedule"},
        {402, "Define Alarm schedule"},
        {403, "Alarm schedule"},
        {404, "Alarm schedule Delay List"},
        {410, "Weekly"},
        {411, "Holiday"},
        {412, "changed by"},
        {413, "Holiday period"},
        {414, "Weekly destination"},
        {415, "Holiday destination"},
        {416, "Old value"},
        {417, "New Value"},
        {418, "Illegal input"},
        {419, "Input must be in the range"},
        {420, "Auto"},
        {421, "Printer"},
        {422, "Alarm"},
        {480, "Printed by"},
        {481, "Page"},
        {482, "ZRM Alarm schedule"},
        {484, "There is no PRINTER installed"},
        {485, "Printing failed"},
        {486, "Holiday Manual"},
        {491, "Start"},
        {492, "Stop"},
        {493, "Priority"},
        {494, "Pri."},
        {495, "Alt."},
        {496, "Copy"},
        {497, "Local/Auto/Status/Custom"},
        {498, "OFF"},
        {499, "ON"},
        {500, "Missing priority !"},
        {501, "Start time before Stop time !"},
        {503, "Priority is contained in more then one line !"},
        {504, "Missing Start time !"},
        {505, "Missing Stop time !"},
        {506, "Overlapping Address interval / Priority !!"},
        {507, "At least one Status mark must be selected !"},
        {510, "Missing destination !"},
        {511, "Primary destination missing !"},
        {512, "Destination is own address !"},
        {513, "Routername allready exist !"},
        {518, "GSM Phone no"},
        {520, "Unknown Network"},
        {521, "Alarm Delay list has change.\nDo you want to save it ?"},
        {522, "Network"},
        {523, "is Deleted"},
        {524, "is Added"},
        {525, "is Changed"},
        {526, "Function Activated"},
        {527, "Disabled"},
        {528, "Enabled"},
        {529, "Alarm delays that could not be stored:"},
        {530, "Sever name missing"},
        {531, "Port missing"},
        {532, "Username missing"},
        {533, "Password missing"},
        {534, "Window Not Created"},
        {535, "FATAL ERROR"},
        {536, "Following characters are not allowed "},
        {537, "WARNING"},
        {538, "Email Id can not exceed 62 characters"},
        {539, "Error"},
        {540, "characters between 0-9 not allowed at this position"},
        {541, "check valid"},
        {542, "Following characters are not allowed to be entered "},
        {543, "Multiple @ are not allowed in the Email Id"},
        {544, "Please provide valid destination for email id"},
        {545, "Address Interval must be in the range of 00.000.000.0000 to 63.255.255.1023"},
        {546, "Please provide destination for email id"},
        {547, "You are not allowed to change the alarm routing. The editor only shows it."},
        {548, "Two lines start at the same time:"},
        {549, "The schedule could not be saved; the stored schedule is unchanged."},
        {550, "The schedule could not be saved, and the stored schedule could not be restored."},
    };
    r.icon_names = {"ALROUTE"};
    r.version.file = {3, 0, 0, 1};
    r.version.strings = {{"FileVersion", "3.0.0.1"}, {"ProductName", "ZRM"}};
    r.file_name = "ALROUTE32.EXE";
    return r;
}

const zrm::ResourceRegistration kResources(AlrouteModule(), Table());

}  // namespace

// The program registers the same table as its own (the null module) too.
void AlrouteRegisterAsProgram() { static const zrm::ResourceRegistration program(nullptr, Table()); }
