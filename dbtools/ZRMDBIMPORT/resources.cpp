#include "ZRMDBIMPORT.h"

static const zrm::ResourceRegistration kResources(nullptr, [] {
    zrm::Resources r;
    r.dialogs.push_back({IDD_ZRMDBIMPORT_DIALOG, "ZRMDBImport", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                         0, 0, 0, 260, 70, {
        {IDC_PATH, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 10, 12, 180, 14},
        {IDC_BROWSE, "BUTTON", "Browse", BS_PUSHBUTTON | WS_TABSTOP, 0, 198, 12, 52, 14},
        {IDC_IMPORTDATA, "BUTTON", "ImportData", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 98, 42, 64, 14},
    }});
    r.dialogs.push_back({IDD_ABOUTBOX, "About ZRMDBIMPORT", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                         0, 0, 0, 200, 56, {
        {-1, "STATIC", "ZRMDBIMPORT Version 1.0", SS_LEFT | SS_NOPREFIX, 0, 40, 10, 119, 8},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 0, 143, 34, 50, 14},
    }});
    r.dialogs.push_back({IDD_FILEOPEN, "Open", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                         0, 0, 0, 250, 70, {
        {-1, "STATIC", "File &name:", SS_LEFT, 0, 8, 10, 50, 8},
        {IDC_FILENAME, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 60, 8, 182, 14},
        {-1, "STATIC", "Files of &type:", SS_LEFT, 0, 8, 30, 50, 8},
        {IDC_FILTER, "STATIC", "Dat Files (*.dat)", SS_LEFT, 0, 60, 30, 182, 8},
        {IDOK, "BUTTON", "&Open", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 136, 50, 50, 14},
        {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 192, 50, 50, 14},
    }});
    r.strings = {{IDS_ABOUTBOX, "&About ZRMDBIMPORT..."}};
    r.icons = {IDR_MAINFRAME};
    return r;
}());
