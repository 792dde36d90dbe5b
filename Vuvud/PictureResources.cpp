// The resources of the picture overview, the toolbox and the save dialog:
// their dialogs and texts, added to the program's table.
#include <windows.h>

#include <commctrl.h>

void AddPictureResources(zrm::Resources& r) {
    const DWORD kPopup = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    const DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
    const DWORD kDrop = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    const DWORD kSymbols = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP;
    r.dialogs.push_back({131, "Select Picture", DS_MODALFRAME | WS_CHILD | WS_CAPTION, 0, 0, 0, 300, 230,
                         {
                             {48, WC_LISTVIEW, "", LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 0,
                              7, 7, 220, 160},
                             {89, WC_TREEVIEW, "",
                              TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 0,
                              7, 7, 220, 160, true},  // the list or the tree is shown
                             {24, "BUTTON", "&New", kButton, 0, 236, 7, 56, 14},
                             {1, "BUTTON", "&Edit", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 236, 25, 56, 14},
                             {13, "BUTTON", "&Delete", kButton, 0, 236, 43, 56, 14},
                             {25, "BUTTON", "&Vuvud", kButton, 0, 236, 61, 56, 14},
                             {90, "BUTTON", "List view", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 236, 82, 56, 10},
                             {46, "BUTTON", "Default", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 236, 98, 56, 10},
                             {47, "BUTTON", "Custom", BS_AUTORADIOBUTTON, 0, 236, 110, 56, 10},
                             {1000, "BUTTON", "&Text", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 236, 124, 56, 10},
                             {30, "BUTTON", "&Disconnect", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 7, 175, 60, 10},
                             {87, "STATIC", "Automatic after :", 0, 0, 7, 192, 60, 10},
                             {86, "COMBOBOX", "", kDrop, 0, 70, 190, 40, 80},
                             {88, "STATIC", "Min.", 0, 0, 114, 192, 20, 10},
                             {2, "BUTTON", "&Close", kButton, 0, 236, 209, 56, 14},
                         }});
    r.dialogs.push_back({18, "Delete Vuvud Object", kPopup, 0, 0, 0, 200, 170,
                         {
                             {1000, "STATIC", "The Vuvud object", 0, 0, 7, 7, 186, 10},
                             {4, "STATIC", "", 0, 0, 7, 19, 186, 10},
                             {1001, "STATIC", "is referenced by the Vuvud objects shown below ", 0, 0, 7, 31, 186, 10},
                             {1002, "STATIC", "and can not be deleted.", 0, 0, 7, 43, 186, 10},
                             {48, "LISTBOX", "", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 0, 7, 57, 186, 70},
                             {1003, "STATIC", "Please remove these references first.", 0, 0, 7, 131, 186, 10},
                             {1, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 75, 148, 50, 14},
                         }});
    r.dialogs.push_back({133, "Save Vuvud object", kPopup, 0, 0, 0, 220, 80,
                         {
                             {1001, "STATIC", "Name", 0, 0, 7, 9, 40, 10},
                             {49, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 50, 7, 100, 13},
                             {1002, "STATIC", "Title", 0, 0, 7, 29, 40, 10},
                             {50, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 50, 27, 160, 13},
                             {1, "BUTTON", "&Save", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 7, 56, 60, 14},
                             {51, "BUTTON", "Save &As", kButton, 0, 80, 56, 60, 14},
                             {2, "BUTTON", "Cancel", kButton, 0, 153, 56, 60, 14},
                         }});
    r.dialogs.push_back({134, "Edit Toolbox", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 0, 170, 250,
                         {
                             {1001, "STATIC", "Network", 0, 0, 7, 7, 156, 9},
                             {53, "COMBOBOX", "", kDrop, 0, 7, 17, 156, 120},
                             {1002, "STATIC", "Controller Address", 0, 0, 7, 33, 156, 9},
                             {54, "COMBOBOX", "", kDrop, 0, 7, 43, 156, 120},
                             {1003, "STATIC", "Code No.", 0, 0, 7, 59, 156, 9},
                             {55, "COMBOBOX", "", kDrop, 0, 7, 69, 156, 120},
                             {1004, "STATIC", "Object Name", 0, 0, 7, 85, 156, 9},
                             {56, "COMBOBOX", "", kSymbols, 0, 7, 95, 156, 120},
                             {1005, "STATIC", "Reference", 0, 0, 7, 111, 156, 9},
                             {57, "COMBOBOX", "", kSymbols | CBS_SORT, 0, 7, 121, 156, 120},
                             {1006, "STATIC", "ObjectTitle", 0, 0, 7, 137, 156, 9},
                             {49, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 7, 147, 156, 13},
                             {58, "BUTTON", "Connect", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 7, 166, 70, 10},
                             {59, "BUTTON", "Simulate", BS_AUTORADIOBUTTON, 0, 85, 166, 70, 10},
                             {95, "BUTTON", "Gateway", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 7, 180, 70, 10},
                             {96, "BUTTON", "System manager", BS_AUTORADIOBUTTON, 0, 85, 180, 78, 10},
                             {2001, "BUTTON", "Unknown Network", BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 0, 7, 194, 156, 10},
                             {1007, "STATIC", "x,y:", 0, 0, 7, 210, 20, 10},
                             {92, "STATIC", "", SS_SUNKEN, 0, 30, 209, 60, 11},
                             {1008, "STATIC", "Background Picture", 0, 0, 7, 225, 156, 9},
                             {60, "STATIC", "", 0, 0, 7, 236, 156, 9},
                         }});
    const std::pair<UINT, const char*> texts[] = {
        {7, "Stop Test"},
        {17, "Log On"},
        {49, "Never"},
        {50, "Name"},
        {51, "Title"},
        {55, "Delete"},
        {56, "Do You want to delete"},
        {57, "Deleting mimic object"},
        {61, "Untitled"},
        {66, "Please specify a mimic object name.\n"},
        {67, "Saving mimic object"},
        {68, "Name already used by another Vuvud object."},
        {69, "*** None ***"},
        {71, "Unknown network"},
        {72, "Unknown controller"},
        {73, "Please select a Network, Controller,  Controller type, and Object name."},
        {78, "Please fill in an Application object, Application Text or  Vuvud object reference in the Tool Box."},
        {79, "Unknown mimic picture id no:"},
        {83, "Logon/Logoff failed. Logon server is busy."},
        {84, "Wrong object version. Can not show mimic object"},
        {85, "Needs the following version conversion:"},
        {86, "The mimic object has been changed. Do you want to save the changes ?"},
        {91, "Warning. Background picture is not large enough to show all Controller objects !"},
        {92, "Do you want to replace the existing mimic object"},
        {93, "Failed finding a new object Id."},
        {97, "Required size in pixels :"},
        {103, "Reference only"},
        {5004, "Can not show Alarms! Error in VuvudObject!"},
        {5024, "Text object"},
        {5025, "Error starting SHAPEKIT.EXE"},
        {57351, "Please select Correct Controller Address, Code No. & Object Name."},
    };
    for (const auto& [id, text] : texts) r.strings.emplace(id, text);
}
