// The configuration upload program's resources: its dialogs, menu, icons and texts.
#include <commctrl.h>
#include <windows.h>

#include "Cfgload.h"
#include "Conversion.h"
#include "DescEditors.h"
#include "DescriptionFile.h"
#include "zrplatform/resource.h"

namespace {

constexpr DWORD kDialog = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kCombo = CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;

const zrm::ResourceRegistration kResources(nullptr, [] {
    zrm::Resources r;
    r.dialogs.push_back({IDD_UPLOAD, "Upload configuration", kDialog, 0, 0, 0, 420, 250, {
        {100, "BUTTON", "Network", BS_GROUPBOX, 0, 6, 4, 150, 62},
        {1011, "STATIC", "Network", SS_LEFT, 0, 12, 16, 40, 10},
        {IDC_NETWORK, "COMBOBOX", "", kCombo, 0, 56, 14, 40, 80},
        {1009, "STATIC", "Domain", SS_LEFT, 0, 12, 32, 40, 10},
        {IDC_DOMAIN, "COMBOBOX", "", kCombo, 0, 56, 30, 40, 80},
        {1010, "STATIC", "SubNet", SS_LEFT, 0, 12, 48, 40, 10},
        {IDC_SUBNET, "COMBOBOX", "", kCombo, 0, 56, 46, 40, 80},
        {IDC_ZRA, "BUTTON", "ZRA", BS_AUTORADIOBUTTON | WS_GROUP, 0, 104, 16, 44, 10},
        {IDC_ZRSC, "BUTTON", "ZRSC", BS_AUTORADIOBUTTON, 0, 104, 30, 44, 10},
        {120, "BUTTON", "Option", BS_GROUPBOX, 0, 162, 4, 120, 62},
        {IDC_NETCONFIG, "BUTTON", "Net configuration", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 168, 16, 100, 10},
        {IDC_DESCRIPTIONS, "BUTTON", "ZRC description", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 168, 32, 100, 10},
        {IDC_BUSY, "STATIC", "", SS_ICON, 0, 290, 10, 20, 20},
        {124, "STATIC", "System address", SS_LEFT, 0, 10, 70, 56, 10},
        {125, "STATIC", "ID-code", SS_LEFT, 0, 70, 70, 60, 10},
        {126, "STATIC", "Code No.", SS_LEFT, 0, 150, 70, 56, 10},
        {128, "STATIC", "Custom file", SS_LEFT, 0, 215, 70, 56, 10},
        {14, "STATIC", "MCB", SS_LEFT, 0, 280, 70, 20, 10},
        {15, "STATIC", "version", SS_LEFT, 0, 300, 70, 30, 10},
        {IDC_UNITS, "LISTBOX", "",
         LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_MULTIPLESEL | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 0, 6, 82, 334, 140},
        {122, "BUTTON", "Information", BS_GROUPBOX, 0, 6, 224, 334, 22},
        {IDC_STATUS, "STATIC", "", SS_LEFT, 0, 12, 234, 320, 10},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 350, 82, 62, 14},
        {IDCANCEL, "BUTTON", "Close", kButton, 0, 350, 100, 62, 14},
        {IDC_IDCODE, "BUTTON", "&ID-code..", kButton, 0, 350, 130, 62, 14},
        {IDC_CUSTOM, "BUTTON", "&Custom file..", kButton, 0, 350, 148, 62, 14},
        {IDC_DELETE, "BUTTON", "&Delete..", kButton, 0, 350, 166, 62, 14},
        {IDC_PRINT, "BUTTON", "&Print", kButton, 0, 350, 184, 62, 14},
    }});
    r.dialogs.push_back({IDD_IDCODE, "Define ID-code", kDialog, 0, 0, 0, 200, 100, {
        {100, "BUTTON", "System addr", BS_GROUPBOX, 0, 6, 4, 90, 40},
        {IDC_IDNET, "EDIT", "", kEdit | ES_READONLY, 0, 12, 20, 30, 12},
        {IDC_IDNODE, "EDIT", "", kEdit | ES_READONLY, 0, 50, 20, 30, 12},
        {101, "BUTTON", "ID-code", BS_GROUPBOX, 0, 102, 4, 92, 40},
        {IDC_IDTEXT, "EDIT", "", kEdit, 0, 108, 20, 80, 12},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 40, 70, 50, 14},
        {IDCANCEL, "BUTTON", "Cancel", kButton, 0, 110, 70, 50, 14},
    }});
    for (const auto& [id, caption] : {std::pair{IDD_DELETEUNITS, "Delete ZR Units"}, std::pair{IDD_SAVENET, "Save net configuration"}}) {
        std::vector<zrm::DialogItemTemplate> items = {
            {IDC_LABEL, "STATIC", "", SS_LEFT, 0, 8, 8, 204, 10},
            {IDC_BARFRAME1, "STATIC", "", SS_ETCHEDFRAME, 0, 6, 22, 208, 14},
            {IDC_BARFRAME2, "STATIC", "", SS_ETCHEDFRAME, 0, 7, 23, 206, 12},
            {IDC_BAR, PROGRESS_CLASS, "", 0, 0, 8, 24, 204, 10},
        };
        if (id == IDD_DELETEUNITS) items.push_back({IDCANCEL, "BUTTON", "Cancel", kButton, 0, 82, 44, 55, 14});
        r.dialogs.push_back({id, caption, kDialog, 0, 0, 0, 220, 66, items});
    }
    r.dialogs.push_back({IDD_DESCRIPTION, "", kDialog, 0, 0, 0, 240, 170, {
        {400, "STATIC", "", SS_LEFT, 0, 8, 6, 120, 10},
        {IDC_NAME, "EDIT", "", kEdit, 0, 8, 18, 150, 12},
        {IDC_DESLIST, "LISTBOX", "", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 0, 8, 36, 150, 100},
        {IDC_DEFAULT, "BUTTON", "Default", BS_AUTORADIOBUTTON | WS_GROUP, 0, 166, 36, 66, 10},
        {IDC_CUSTOMRADIO, "BUTTON", "Custom", BS_AUTORADIOBUTTON, 0, 166, 50, 66, 10},
        {IDC_BARFRAME1, "STATIC", "", SS_ETCHEDFRAME, 0, 6, 140, 154, 14, true},
        {IDC_BARFRAME2, "STATIC", "", SS_ETCHEDFRAME, 0, 7, 141, 152, 12, true},
        {IDC_BAR, PROGRESS_CLASS, "", 0, 0, 8, 142, 150, 10, true},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 170, 120, 60, 14},
        {IDCANCEL, "BUTTON", "Close", kButton, 0, 170, 140, 60, 14},
    }});
    r.dialogs.push_back({IDD_SAVEDES, "Save Custom file", kDialog, 0, 0, 0, 220, 100, {
        {IDC_ASDEFAULT, "BUTTON", "Save As Default file", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 8, 8, 120, 10},
        {501, "STATIC", "Save As:", SS_LEFT, 0, 8, 24, 40, 10},
        {IDC_NAME, "EDIT", "", kEdit, 0, 50, 22, 160, 12},
        {IDC_BARFRAME1, "STATIC", "", SS_ETCHEDFRAME, 0, 6, 42, 208, 14},
        {IDC_BARFRAME2, "STATIC", "", SS_ETCHEDFRAME, 0, 7, 43, 206, 12},
        {IDC_BAR, PROGRESS_CLASS, "", 0, 0, 8, 44, 204, 10},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 50, 76, 50, 14},
        {IDCANCEL, "BUTTON", "Cancel", kButton, 0, 120, 76, 50, 14},
    }});
    r.dialogs.push_back({IDD_EXPORTDES, "Export to FILE", kDialog, 0, 0, 0, 240, 80, {
        {400, "STATIC", "Save As Filename:", SS_LEFT, 0, 8, 8, 80, 10},
        {IDC_FOLDER, "STATIC", "", SS_LEFT, 0, 90, 8, 140, 10},
        {IDC_NAME, "EDIT", "", kEdit, 0, 8, 22, 224, 12},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 60, 56, 50, 14},
        {IDCANCEL, "BUTTON", "Close", kButton, 0, 130, 56, 50, 14},
    }});
    r.dialogs.push_back({IDD_IMPORTDES, "Import description file", kDialog, 0, 0, 0, 280, 200, {
        {200, "STATIC", "File &Name:", SS_LEFT, 0, 8, 6, 60, 10},
        {IDC_NAME, "EDIT", "", kEdit, 0, 8, 18, 120, 12},
        {IDC_DESLIST, "LISTBOX", "", LBS_NOTIFY | LBS_EXTENDEDSEL | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 0, 8, 34,
         120, 100},
        {IDC_FOLDER, "STATIC", "", SS_LEFT, 0, 136, 6, 136, 10},
        {IDC_FILETYPES, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 8, 140, 120, 60},
        {IDC_DRIVES, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 136, 140, 80, 60},
        {IDC_FILEINFO, "STATIC", "", SS_LEFT, 0, 136, 34, 136, 40},
        {IDC_BARFRAME1, "STATIC", "", SS_ETCHEDFRAME, 0, 6, 160, 268, 14},
        {IDC_BARFRAME2, "STATIC", "", SS_ETCHEDFRAME, 0, 7, 161, 266, 12},
        {IDC_BAR, PROGRESS_CLASS, "", 0, 0, 8, 162, 264, 10},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 222, 80, 50, 14},
        {IDCANCEL, "BUTTON", "Close", kButton, 0, 222, 98, 50, 14},
    }});
    r.dialogs.push_back({IDD_UPDATEDES, "Update description file", kDialog, 0, 0, 0, 330, 190, {
        {300, "STATIC", "From:", SS_LEFT, 0, 8, 6, 60, 10},
        {IDC_SOURCE, "EDIT", "", kEdit, 0, 8, 18, 150, 12},
        {IDC_SOURCELIST, "LISTBOX", "", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 0, 8, 34, 150, 90},
        {301, "STATIC", "To type:", SS_LEFT, 0, 170, 6, 60, 10},
        {IDC_TARGET, "EDIT", "", kEdit, 0, 170, 18, 150, 12},
        {IDC_TARGETLIST, "LISTBOX", "", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 0, 170, 34, 150, 90},
        {IDC_CONVFOLDER, "STATIC", "", SS_LEFT, 0, 8, 128, 312, 10},
        {302, "STATIC", "List files of &Type:", SS_LEFT, 0, 8, 142, 80, 10},
        {IDC_CONVTYPE, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 8, 154, 150, 60},
        {303, "STATIC", "Save As:", SS_LEFT, 0, 170, 142, 60, 10},
        {IDC_RESULT, "EDIT", "", kEdit, 0, 170, 154, 150, 12},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 190, 172, 60, 14},
        {IDCANCEL, "BUTTON", "Close", kButton, 0, 260, 172, 60, 14},
    }});
    r.dialogs.push_back({IDD_CONVERTING, "Converting...", kDialog, 0, 0, 0, 400, 230, {
        {IDC_SOURCEBOX, "BUTTON", "Source: ", BS_GROUPBOX, 0, 6, 4, 190, 66},
        {IDC_TARGETBOX, "BUTTON", "Destination: ", BS_GROUPBOX, 0, 204, 4, 190, 66},
        {IDC_SOURCETEXTS, "STATIC", "", SS_LEFT, 0, 12, 16, 178, 10},
        {IDC_SOURCETEXTS + 1, "STATIC", "", SS_LEFT, 0, 12, 28, 178, 10},
        {IDC_SOURCETEXTS + 2, "STATIC", "", SS_LEFT, 0, 12, 40, 178, 10},
        {IDC_SOURCETEXTS + 3, "STATIC", "", SS_LEFT, 0, 12, 52, 178, 10},
        {IDC_TARGETTEXTS, "STATIC", "", SS_LEFT, 0, 210, 16, 178, 10},
        {IDC_TARGETTEXTS + 1, "STATIC", "", SS_LEFT, 0, 210, 28, 178, 10},
        {IDC_TARGETTEXTS + 2, "STATIC", "", SS_LEFT, 0, 210, 40, 178, 10},
        {IDC_TARGETTEXTS + 3, "STATIC", "", SS_LEFT, 0, 210, 52, 178, 10},
        {IDC_STATUSLIST, "LISTBOX", "", WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP, 0, 6, 76, 388, 110},
        {IDC_CONVBAR, PROGRESS_CLASS, "", 0, 0, 6, 190, 388, 10},
        {IDC_CONVPRINT, "BUTTON", "&Print", kButton, 0, 260, 208, 60, 14},
        {IDCANCEL, "BUTTON", "Close", kButton, 0, 330, 208, 60, 14},
    }});
    r.dialogs.push_back({IDD_QUESTION, "", kDialog, 0, 0, 0, 240, 80, {
        {101, "STATIC", "", SS_LEFT, 0, 8, 8, 224, 30},
        {1, "BUTTON", "&Yes", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 8, 56, 50, 14},
        {3, "BUTTON", "Yes to &All", kButton, 0, 64, 56, 50, 14},
        {4, "BUTTON", "&No", kButton, 0, 120, 56, 50, 14},
        {2, "BUTTON", "Cancel", kButton, 0, 176, 56, 50, 14},
    }});
    r.menus.push_back({0, {{"&Upload Configuration...   ", 0},
                           {"&Description file", 0, MF_POPUP, {{"&Import description file...", 54},
                                                               {"Upd&ate description file...", 58}}}},
                       "CFGLOAD"});
    r.icon_names = {"CFGLOAD", "CFGLOAD0", "CFGLOAD1", "CFGLOAD2", "CFGLOAD3", "CFGLOAD4",
                    "CFGLOAD5", "CFGLOAD6", "CFGLOAD7", "CFGLOAD8"};
    r.strings = {
        {100, "OFF"},
        {101, "ON"},
        {401, "Configuration"},
        {402, "Version"},
        {418, "Illegal input"},
        {500, "Connection to ZRC Driver is not established!"},
        {501, "Error detected while allocating ram"},
        {502, "Input must be in the range"},
        {503, "Can not establish modem connection!"},
        {480, "Printed by"},
        {481, "Page"},
        {484, "There is no PRINTER installed"},
        {485, "Printing failed"},
        {490, "System address"},
        {491, "ID-code"},
        {492, "Code No."},
        {493, "Custom file"},
        {494, "MCB"},
        {504, "Net does not exist!"},
        {505, "Can not close modem connection!"},
        {506, "Can not open database: "},
        {507, "Error"},
        {509, "The uploaded configuration is different from the known."},
        {510, "Do You want to save the uploaded configuration?"},
        {511, "UNKNOWN TYPE"},
        {512, "Save net"},
        {514, "Can not download ID-code!"},
        {515, "Description file can not be connected to ZRC!"},
        {517, "The description file is used by other ZRC's!"},
        {519, "Conflict between uploaded description and the configuration!"},
        {520, "Please upload again"},
        {521, "Uploading Code No."},
        {523, "Default description cannot be edited!"},
        {524, "You cannot save description. It already exsist!"},
        {526, "Illegal name!"},
        {527, "Uploading net"},
        {528, "Do You want to delete description?"},
        {529, "Connect Custom file"},
        {531, "No ZRA master unit found"},
        {251, "Another file already has this name - Use anyway?"},
        {252, "Cannot open file!!"},
        {253, "No filename specified!"},
        {254, "Error detected in filename!"},
        {255, "Wildcards not allowed!"},
        {256, "Filename exceded 255 characters!"},
        {257, "Cannot write to file. Out of diskspace!"},
        {258, "Not a valid filename!"},
        {259, "Checksum Error. Not a valid file!"},
        {264, "Not a valid file!"},
        {266, "Illegal file extention!"},
        {267, "Cannot write to file!"},
        {268, "Description"},
        {539, "Replace existing description file"},
        {540, "Conflict between description file types!"},
        {543, "Connect Filename:"},
        {544, "Do You want to delete the selected ZR units?"},
        {545, "Deleting:"},
        {550, "Not possible to communicate with ZRC's !\nCould be a router line problem"},
        {551, "Not possible to read Checksum in Gateway !"},
        {575, "Error"},
        {576, "Warning"},
        {582, "Description file"},
        {591, "Parameter name"},
        {593, "Priority"},
        {594, "Plant overview"},
        {595, "Measurements"},
        {596, "Settings"},
        {600, "Configuration is changed"},
        {602, "Edit ID-code"},
        {603, "Connect Custom file"},
        {604, "Delete ZR unit"},
        {605, "Save description file"},
        {607, "Import description file"},
        {608, "changed by"},
        {710, "Cancel"},
        {711, "Close"},
        {701, "Description must be a default description!"},
        {702, "Description already exsist!"},
        {703, "Description does not exsist!"},
        {704, "Description must be a custom description!"},
        {705, "Removed"},
        {706, "Changed"},
        {707, "New"},
        {708, "NO fault in the Converted file"},
        {709, "Converted file status report"},
        {715, "Default"},
        {716, "Custom"},
        {720, "Custom file (zrcdes)"},
        {721, "Setpoint file (*.zrc)"},
        {730, "Function/Parameter"},
        {732, "Value"},
        {733, "Status"},
        {735, "Converting"},
        {736, "Domain Input must be in the range"},
        {737, "Subnet Input must be in the range"},
        {739, "FATAL ERROR"},
        {740, "Queue Not Created"},
        {741, "Window Not Created"},
        {742, "Communication Error"},
        {743, "Connection Status"},
        {744, "Description files Status"},
        {745, "Following characters are not allowed  "},
        {746, "Description file is not uploaded for the following controllers\n\n"},
        {748, "Illegal name! Max. 8 characters."},
    };
    AddDescriptionEditorResources(r);
    r.file_name = "CFGLOAD.EXE";
    return r;
}());

}  // namespace

void LinkCfgloadResources() {}
