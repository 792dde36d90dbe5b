// The master control program's resources: its dialogs and texts.
#include <commctrl.h>
#include <windows.h>

#include "FunctionReport.h"
#include "McfEditor.h"
#include "IoList.h"
#include "PeakGraph.h"
#include "PeakShaving.h"
#include "SmSchedule.h"
#include "Optimiser.h"
#include "OptimiserHistory.h"
#include "Plantfunc.h"
#include "YearlySchedule.h"
#include "ParamPicker.h"
#include "zrplatform/resource.h"

namespace {

constexpr DWORD kDialog = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kList = LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;

const zrm::ResourceRegistration kResources(nullptr, [] {
    zrm::Resources r;
    r.dialogs.push_back({IDD_SELECTNETWORK, "Select network", kDialog, 0, 0, 0, 200, 170, {
        {101, "STATIC", "System address", SS_LEFT, 0, 8, 6, 60, 10},
        {102, "STATIC", "ID-code", SS_LEFT, 0, 70, 6, 80, 10},
        {IDC_NETLIST, "LISTBOX", "", kList | LBS_SORT | LBS_USETABSTOPS, 0, 8, 18, 184, 120},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_DISABLED, 0, 40, 146, 55, 14},
        {IDCANCEL, "BUTTON", "&Close", kButton, 0, 110, 146, 55, 14},
    }});
    r.dialogs.push_back({IDD_TRANSFER, "", kDialog, 0, 0, 0, 220, 70, {
        {IDC_LABEL, "STATIC", "", SS_LEFT, 0, 8, 8, 204, 10},
        {IDC_PROGRESS, PROGRESS_CLASS, "", 0, 0, 8, 24, 204, 10},
        {IDCANCEL, "BUTTON", "Cancel", kButton, 0, 82, 46, 55, 14},
    }});
    r.dialogs.push_back({IDD_PRINTMCF, "Printing MCF blocks", kDialog, 0, 0, 0, 160, 50, {
        {IDCANCEL, "BUTTON", "Cancel", kButton, 0, 52, 28, 55, 14},
    }});
    r.dialogs.push_back({IDD_REFERENCED, "Delete ZRA control functions", kDialog, 0, 0, 0, 220, 150, {
        {100, "STATIC", "The yearly schedule is used by these functions:", SS_LEFT, 0, 8, 6, 204, 10},
        {IDC_REFSUBJECT, "STATIC", "", SS_LEFT, 0, 8, 18, 204, 10},
        {IDC_REFLIST, "LISTBOX", "", kList | LBS_USETABSTOPS, 0, 8, 32, 204, 90},
        {kRefSkip, "BUTTON", "&Skip", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 40, 128, 55, 14},
        {kRefStop, "BUTTON", "S&top", kButton, 0, 125, 128, 55, 14},
    }});
    r.dialogs.push_back({IDD_OVERVIEW, "ZRA control functions", kDialog, 0, 0, 0, 330, 230, {
        {IDC_BLOCKS, "BUTTON", "Blocks", BS_GROUPBOX, 0, 250, 4, 74, 150},
        {IDC_NETWORKTEXT, "EDIT", "", ES_READONLY | WS_BORDER, 0, 8, 8, 236, 12},
        {IDC_FUNCTIONS, WC_LISTVIEW, "", LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 0, 8, 26, 236, 170},
        {IDC_PROGRESS, PROGRESS_CLASS, "", 0, 0, 8, 204, 236, 8},
        {IDC_NEW, "BUTTON", "&New...", kButton, 0, 258, 16, 58, 14},
        {IDOK, "BUTTON", "&Edit...", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 258, 34, 58, 14},
        {IDC_DELETE, "BUTTON", "&Delete...", kButton, 0, 258, 52, 58, 14},
        {IDC_START, "BUTTON", "&Start", kButton, 0, 258, 70, 58, 14},
        {IDC_STOP, "BUTTON", "S&top", kButton, 0, 258, 88, 58, 14},
        {IDC_PRINT, "BUTTON", "&Print", kButton, 0, 258, 160, 58, 14},
        {IDC_HISTORY, "BUTTON", "&History", kButton, 0, 258, 178, 58, 14},
        {IDCANCEL, "BUTTON", "&Close", kButton, 0, 258, 204, 58, 14},
    }});
    r.dialogs.push_back({IDD_NEWMCF, "New control function", kDialog, 0, 0, 0, 160, 140, {
        {IDC_TYPELIST, "LISTBOX", "", kList | LBS_SORT, 0, 8, 8, 144, 100},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 20, 116, 55, 14},
        {IDCANCEL, "BUTTON", "Cancel", kButton, 0, 85, 116, 55, 14},
    }});
    r.strings = {
        {1, "Error opening database"},
        {100, "OLE 2.0 init. failed. Make sure that the OLE lib. are the correct version."},
        {101, "Cannot start the record interface."},
        {128, "ZRA control function Definition"},
        {150, "&Browse"},
        {151, "&Edit"},
        {152, "&Reset CF"},
        {200, "Version"},
        {201, "No connection to ZRC driver"},
        {202, "Error detected while allocating RAM"},
        {203, "Communication error. Please try again."},
        {204, "Cannot write to file"},
        {205, "Not a valid ZRA control backup file. File is too short."},
        {207, "Not a valid ZRA control backup file. Checksum error."},
        {208, "Error on database"},
        {209, "Return code"},
        {210, "<<unknown type>>"},
        {211, "Can not create ZRA control function. Maximum number has been reached."},
        {260, "Uploading ZRA control function setup"},
        {262, "Missing data in config telegram for function no.:"},
        {264, "Net configuration description in ZRM is not up to date."},
        {265, "The network checksum differs."},
        {266, "Are you sure that you want to continue ?"},
        {267, "File-type error. Not a valid ZRA control function backup file!"},
        {268, "Continuing with total upload."},
        {269, "Resetting ZRA control function setup"},
        {270, "The connected network does not support master control functions!"},
        {271, "Error sending message to Torlink driver."},
        {272, "Control function setup changed by another user. Please upload again."},
        {274, "Uploading configuration."},
        {275, "Uploading setup"},
        {276, "Checking consistensy"},
        {277, "Stopping..."},
        {278, "Updating control function setup"},
        {279, "Error updating ZRA."},
        {280, "Return code is"},
        {281, "No authorization to change control functions."},
        {257, "Updating ZRA"},
        {258, "Starting control functions"},
        {259, "Stopping control functions"},
        {263, "Deleting control functions. Left:"},
        {282, "This is not a valid filename."},
        // the parameter picker
        {225, "Parameter definition setup for one or more ZRC's has been changed ."},
        {226, "Do you want to keep the changes ?"},
        {228, "Parameter references with errors are selected."},
        {231, "Number of selected ZRC's with automatic parameter selection support are"},
        {232, "Number of selected ZRC parameters are"},
        {233, "Some of the selected ZRC  references are automatically inserted."},
        {234, "Would you like to check these parameters again ?"},
        {238, "Automatic and ZRC parameter based references must not be mixed."},
        // the function report
        {213, "ZRC not found or unknown type."},
        {214, "No ZRC description:"},
        {215, "Parameter does not exist (MCB)."},
        {216, "Parameter does not exist."},
        {217, "Parameter needs approval."},
        {218, "--Automatic--"},
        {291, "Communication error"},
        {292, "ZRC type conflict"},
        {312, "Parameter"},
        {313, "Message"},
        {2000, "MCF Report printed by"},
        {2001, "Page"},
        {2002, "Status"},
        {57365, "MCF Print Report"},
        {290, "ZRM Net config. not up to date"},
        {300, "Type"},
        {301, "Name"},
        {302, "On"},
        {303, "Error"},
        {304, "Manual"},
        {305, "No."},
        {377, "The control function setup in the ZRA has been changed"},
        {378, "since the last backup."},
        {379, "Do you want to update ZRM?"},
        {500, "Enter ZRA Password"},
        {501, "Checking ZRA for password support"},
        {502, "Checking ZRA password"},
        {503, "Password"},
        {504, "Password is invalid"},
        {505, "OK"},
        {506, "Cancel"},
        {1000, "Yearly Schedule"},
        {1001, "ZRC On"},
        {1002, "Alarm limit Off."},
        {1003, "Day/Night Contr."},
        {1004, "Peak Shaving"},
        {1005, "Alarm Limit Dir."},
        {1006, "Day/Night ext."},
        {1007, "Central Defrost"},
        {1008, "Po Optimizer"},
        {1120, "is created"},
        {1121, "is/are started"},
        {1122, "is/are stopped"},
        {1123, "is/are deleted"},
        {57346, "ZR-SC Control Function Definition"},
        {57372, "Selected MCF type no."},
        {57373, "not implemented yet!"},
        {57374, "Information"},
        {57375, "MC backup file is not in correct format.\n\nPlease upload control function again!"},
    };
    r.file_name = "PLANTFUNC.EXE";
    // The function editors.
    AddEditorResources(r);
    // The input/output list.
    AddIoListResources(r);
    AddPeakShavingResources(r);
    AddOptimiserResources(r);
    AddOptimiserHistoryResources(r);
    AddPeakGraphResources(r);
    // The yearly schedule editor.
    AddYearlyScheduleResources(r);
    AddSelectScheduleResources(r);
    AddSelectIoParmResources(r);
    // The system-manager variant.
    AddZrscResources(r);
    return r;
}());

}  // namespace

void LinkPlantfuncResources() {}
