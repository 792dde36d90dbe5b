// The dialogs and texts of the function editors and the manual-mode dialogs.
#include <windows.h>

#include "McfEditor.h"

namespace {

constexpr DWORD kDialog = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kList = LBS_NOTIFY | LBS_USETABSTOPS | WS_BORDER | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;

using Items = std::vector<zrm::DialogItemTemplate>;

// Name, number, manual state and the OK, Cancel and manual buttons.
Items Common(int y, const char* manual) {
    return {
        {IDC_ED_NUMBER, "STATIC", "", SS_LEFT, 0, 8, 8, 20, 10},
        {IDC_ED_NAME, "EDIT", "", kEdit, 0, 32, 6, 100, 12},
        {IDC_ED_MANUALSTATE, "STATIC", "", SS_LEFT, 0, 140, 8, 40, 10},
        {IDC_ED_MANUAL, "BUTTON", manual, kButton, 0, 184, 6, 58, 14},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 60, y, 55, 14},
        {IDCANCEL, "BUTTON", "Cancel", kButton, 0, 130, y, 55, 14},
    };
}
// A group box with its list and picker button.
void RefList(Items& items, int group, const char* caption, int list, int button, const char* label, int x, int y) {
    items.push_back({group, "BUTTON", caption, BS_GROUPBOX, 0, x, y, 118, 86});
    items.push_back({list, "LISTBOX", "", kList, 0, x + 4, y + 12, 110, 52});
    items.push_back({button, "BUTTON", label, kButton, 0, x + 4, y + 68, 60, 14});
}
zrm::DialogTemplate Editor(int id, const char* caption, Items items) {
    return zrm::DialogTemplate(id, caption, kDialog, 0, 0, 0, 250, 250, std::move(items));
}

}  // namespace

void AddEditorResources(zrm::Resources& r) {
    Items on = Common(226, "&Manual..");
    RefList(on, 36, "Compressor Controller", 22, 16, ">> &Input..", 4, 26);
    RefList(on, 35, "Injection Controllers", 21, 18, "&Output >>..", 126, 26);
    r.dialogs.push_back(Editor(IDD_ZRCON, "ZRC On", on));

    Items al = Common(226, "&Manual...");
    RefList(al, 36, "Indoor Temp", 22, 16, ">> &Input..", 4, 26);
    RefList(al, 37, "Outdoor Temp", 20, 17, ">> I&nput..", 126, 26);
    RefList(al, 35, "Alarm Limit", 21, 18, "&Output >>..", 4, 116);
    al.insert(al.end(), {
        {23, "BUTTON", "Act. if outdoor Temp >", kCheck, 0, 126, 116, 90, 10},
        {24, "EDIT", "", kEdit, 0, 218, 114, 26, 12},
        {26, "EDIT", "", kEdit, 0, 126, 132, 26, 12},
        {27, "EDIT", "", kEdit, 0, 160, 132, 26, 12},
        {25, "EDIT", "", kEdit, 0, 194, 132, 26, 12},
        {58, "STATIC", "0", SS_LEFT, 0, 194, 134, 26, 10, true},  // in place of 25 when not direct
        {51, "STATIC", "", SS_LEFT, 0, 126, 150, 40, 10},
        {55, "STATIC", "", SS_LEFT, 0, 170, 150, 26, 10},
        {109, "STATIC", "", SS_LEFT, 0, 200, 150, 16, 10},
        {110, "STATIC", "", SS_LEFT, 0, 126, 164, 16, 10},
        {114, "STATIC", "", SS_LEFT, 0, 146, 164, 16, 10},
        {29, "STATIC", "", SS_LEFT, 0, 166, 164, 26, 10},
    });
    for (int i = 0; i < 14; ++i) al.push_back({1000 + i, "STATIC", "", SS_LEFT, 0, 126 + 8 * i, 180, 8, 8});
    r.dialogs.push_back(Editor(IDD_ALARMLIMIT, "Alarm limit", al));

    Items dn = Common(226, "&Manual..");
    RefList(dn, 35, "Day/Night signal", 21, 18, "&Output >>..", 4, 26);
    RefList(dn, 36, "Schedule", 22, 16, ">> &Input..", 126, 26);
    RefList(dn, 37, "External Day signal", 20, 17, ">> &Input..", 4, 116);
    dn.insert(dn.end(), {
        {1134, "BUTTON", "Use Ext.signal", kCheck, 0, 126, 116, 90, 10},
        {1001, "STATIC", "Note: Day time starts when the schedule goes On", SS_LEFT, 0, 4, 206, 240, 10},
        {1002, "STATIC", "Note: Day time starts when the schedule goes On or when Ext.Day signal goes On", SS_LEFT, 0,
         4, 206, 240, 10, true},  // in place of 1001 with the external day signal
    });
    r.dialogs.push_back(Editor(IDD_DAYNIGHT, "Day/Night", dn));

    Items df = Common(226, "&Manuel");
    RefList(df, 36, "External Defost Start", 22, 1136, ">> &Input..", 4, 26);
    RefList(df, 38, "Defrost Relay", 24, 20, ">> I&nput..", 126, 26);
    RefList(df, 35, "Defrost Start ", 21, 18, "&Output >>..", 4, 116);
    RefList(df, 37, "Hold After Defrost", 23, 19, "O&utput >>..", 126, 116);
    df.insert(df.end(), {
        {39, "BUTTON", "Defrost Functions", BS_GROUPBOX, 0, 4, 204, 254, 20},
        {17, "BUTTON", ">> &Defrost Schedules..", kButton, 0, 8, 212, 80, 10},
        {25, "BUTTON", "External Defrost start", kCheck, 0, 92, 212, 82, 10},
        {26, "BUTTON", "Co-ordinate Defrost", kCheck, 0, 176, 212, 78, 10},
    });
    // Wider than the other editors: its two check boxes' labels side by side.
    r.dialogs.push_back(Editor(IDD_DEFROST, "Defrost control", df));
    r.dialogs.back().cx = 264;

    Items ds = {
        {3000, "BUTTON", "Auto Settings", BS_GROUPBOX, 0, 4, 4, 300, 30},
        {1129, "EDIT", "", kEdit | ES_NUMBER, 0, 10, 16, 16, 12},
        {3001, "STATIC", "No of Def.", SS_LEFT, 0, 28, 18, 36, 10},
        {1130, "EDIT", "", kEdit, 0, 66, 16, 16, 12},
        {1131, "EDIT", "", kEdit, 0, 86, 16, 16, 12},
        {3002, "STATIC", "First Def.", SS_LEFT, 0, 104, 18, 32, 10},
        {1132, "EDIT", "", kEdit, 0, 138, 16, 16, 12},
        {1133, "EDIT", "", kEdit, 0, 158, 16, 16, 12},
        {3003, "STATIC", "Last Def.", SS_LEFT, 0, 176, 18, 32, 10},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 80, 250, 55, 14},
        {IDCANCEL, "BUTTON", "Cancel", kButton, 0, 150, 250, 55, 14},
    };
    const char* names[3] = {"Schedule 1", "Schedule 2", "Schedule 3"};
    for (int s = 0; s < 3; ++s) {
        const int x = 4 + 100 * s;
        ds.push_back({2009 + s, "BUTTON", names[s], BS_GROUPBOX, 0, x, 38, 96, 150});
        ds.push_back({1140 + s, "BUTTON", "Auto Set", kButton, 0, x + 4, 170, 50, 14});
        for (int k = 0; k < 8; ++k) {
            ds.push_back({1000 + 16 * s + 2 * k, "EDIT", "", kEdit, 0, x + 4, 48 + 15 * k, 18, 12});
            ds.push_back({1001 + 16 * s + 2 * k, "EDIT", "", kEdit, 0, x + 26, 48 + 15 * k, 18, 12});
        }
    }
    const char* days[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    for (int d = 0; d < 7; ++d) {
        ds.push_back({2100 + d, "STATIC", days[d], SS_LEFT, 0, 4 + 43 * d, 192, 40, 10});
        ds.push_back({1200 + d, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL, 0, 4 + 43 * d, 204, 40, 60});
    }
    r.dialogs.push_back(zrm::DialogTemplate(IDD_DEFROSTSCHEDULE, "Defrost Schedules", kDialog, 0, 0, 0, 310, 270, ds));

    r.dialogs.push_back(zrm::DialogTemplate(IDD_DEFROSTDELAY, "Individual evaporator parameter(s):", kDialog, 0, 0, 0,
                                            160, 60, {
        {101, "STATIC", "Defrost Delay", SS_LEFT, 0, 8, 10, 60, 10},
        {1129, "EDIT", "", kEdit | ES_NUMBER, 0, 70, 8, 30, 12},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 20, 36, 55, 14},
        {IDCANCEL, "BUTTON", "Cancel", kButton, 0, 85, 36, 55, 14},
    }));
    auto manual = [&](int id, const char* caption, Items radios) {
        radios.push_back({IDOK, "BUTTON", id == IDD_MANUAL_DEFROST ? "Activate" : "OK", BS_DEFPUSHBUTTON | WS_TABSTOP,
                          0, 20, 70, 55, 14});
        radios.push_back({IDCANCEL, "BUTTON", "Cancel", kButton, 0, 85, 70, 55, 14});
        r.dialogs.push_back(zrm::DialogTemplate(id, caption, kDialog, 0, 0, 0, 160, 92, std::move(radios)));
    };
    manual(IDD_MANUAL_ONOFF, "Set Manual Mode", {{48, "BUTTON", "Auto", kRadio | WS_GROUP, 0, 10, 8, 60, 10},
                                                  {49, "BUTTON", "On", kRadio, 0, 10, 22, 60, 10},
                                                  {50, "BUTTON", "Off", kRadio, 0, 10, 36, 60, 10}});
    manual(IDD_MANUAL_DAYNIGHT, "Set Manual Mode ", {{48, "BUTTON", "Auto", kRadio | WS_GROUP, 0, 10, 8, 60, 10},
                                                      {56, "BUTTON", "Day", kRadio, 0, 10, 22, 60, 10},
                                                      {57, "BUTTON", "Night", kRadio, 0, 10, 36, 60, 10}});
    manual(IDD_MANUAL_VALUE, "Set Manual Mode", {{48, "BUTTON", "Auto", kRadio | WS_GROUP, 0, 10, 8, 60, 10},
                                                  {52, "BUTTON", "Manual", kRadio, 0, 10, 22, 60, 10},
                                                  {29, "EDIT", "", kEdit, 0, 80, 20, 30, 12},
                                                  {114, "STATIC", "", SS_LEFT, 0, 114, 22, 20, 10}});
    manual(IDD_MANUAL_DEFROST, "Activate Manual Defrost", {});

    r.dialogs.push_back(zrm::DialogTemplate(IDD_PARAMNOTDEFINED, "Define parameters", kDialog, 0, 0, 0, 250, 170, {
        {4, "STATIC", "", SS_LEFT, 0, 8, 6, 234, 30},
        {33, "LISTBOX", "", kList, 0, 8, 40, 234, 100},
        {IDCANCEL, "BUTTON", "Cancel", kButton, 0, 8, 148, 55, 14},
        {38, "BUTTON", "&Next >", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 126, 148, 55, 14},
        {39, "BUTTON", "&Finish", kButton, 0, 187, 148, 55, 14},
    }));
    r.dialogs.push_back(zrm::DialogTemplate(IDD_SELECTPARDEFTYPE, "Select type", kDialog, 0, 0, 0, 250, 120, {
        {4, "STATIC", "", SS_LEFT, 0, 8, 6, 234, 30},
        {39, "BUTTON", "", kRadio | WS_GROUP, 0, 20, 42, 200, 10},
        {40, "BUTTON", "", kRadio, 0, 20, 58, 200, 10},
        {IDCANCEL, "BUTTON", "Cancel", kButton, 0, 8, 98, 55, 14},
        {3, "BUTTON", "< &Back", kButton, 0, 126, 98, 55, 14},
        {38, "BUTTON", "&Next >", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 187, 98, 55, 14},
    }));
    r.dialogs.push_back(zrm::DialogTemplate(IDD_DEFINEPARAMETERS, "Define Parameters", kDialog, 0, 0, 0, 330, 220, {
        {4, "STATIC", "", SS_LEFT, 0, 8, 6, 314, 30},
        {46, "BUTTON", "Default", kRadio | WS_GROUP, 0, 8, 40, 50, 10},
        {47, "BUTTON", "Custom", kRadio, 0, 60, 40, 50, 10},
        {43, "LISTBOX", "", kList, 0, 8, 54, 130, 130},
        {44, "BUTTON", "<< &Add", kButton, 0, 142, 80, 44, 14},
        {45, "BUTTON", "Remove >>", kButton, 0, 142, 100, 44, 14},
        {41, "LISTBOX", "", kList, 0, 190, 54, 132, 50},
        {42, "LISTBOX", "", kList, 0, 190, 108, 132, 76},
        {IDCANCEL, "BUTTON", "Cancel", kButton, 0, 8, 198, 55, 14},
        {3, "BUTTON", "< &Back", kButton, 0, 206, 198, 55, 14},
        {38, "BUTTON", "&Next >", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 267, 198, 55, 14},
    }));

    const std::pair<UINT, const char*> texts[] = {
        {212, "List full. List is not complete."},
        {221, "This ZRC parameter is already in the list."},
        {222, "Are you sure you want to delete the selected parameter"},
        {223, "The parameter list has been changed. Do you want to save the changes ?"},
        {224, "Define Parameters for"},
        {310, "Addr."},
        {311, "ID-code"},
        {314, "ZRC Ident."},
        {365, "Select the function in which the parameter for the selected"},
        {366, "ZRA control function is located."},
        {367, "Define the parameter by adding it to the Control function list."},
        {370, "A '-' means that no parameters are defined for the ZRC."},
        {371, "Select an ZRC and press Next if you want to continue."},
        {372, "The sign changes to '+' once parameters are defined."},
        {375, "You can choose to define parameters that will affect all ZRC's"},
        {376, "of the shown type or just the selected ZRC."},
        {129, "ZRA control function"},
        {235, "Please specify at least one ZRC or parameter reference."},
        {236, "There are parameters with conflict mark in list"},
        {237, "Please specify a function name."},
        {241, "The temperature band must not exceed"},
        // Shown when the stop temperature is not above the start temperature.
        {242, "Stop temperature must be greater than Start temperature."},
        {243, "The data has been changed. Do you want to save the changes ?"},
        {244, "Limit"},
        {245, "Offset"},
        {250, "Please fill in a value."},
        {252, "Function is not a Schedule"},
        {253, "Unknown function"},
        {254, "Please specify a schedule reference."},
        {255, "There are schedules with conflict mark in list"},
        {293, "K"},
        {294, "\xB0" "C"},
        {330, "Auto"},
        {331, "On"},
        {332, "Off"},
        {333, "Day"},
        {334, "Night"},
        {335, "Manual"},
        {1124, "is/are changed"},
        {1125, "Input:"},
        {1126, "Output:"},
        {1127, "Schedule:"},
        {1130, "Name"},
        {1131, "ON"},
        {1132, "OFF"},
        {1137, "Manual mode state"},
        {1138, "Manual mode value"},
        {1139, "Outdoor reference temp."},
        {1143, "Use Outdoor Temp."},
        {1144, "Offset start temp."},
        {1145, "Offset stop temp."},
        {1146, "Entrance temp."},
    };
    for (const auto& [id, text] : texts) r.strings.emplace(id, text);
}
