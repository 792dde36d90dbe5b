// The trace window's resources: its strings, icon, accelerators, version and
// the trace dialog.
#include "Commspy32.h"

namespace {
using namespace commspy;

// Registers the program's resources during static initialization, through a lambda that fills and
// returns one zrm::Resources. The trace dialog's code reaches them by id: menu texts through the
// IDS_ strings, controls through GetDlgItem. The control positions given here are only starting
// values, since LayOutDialog moves the controls when the dialog is initialized.
const zrm::ResourceRegistration kResources(nullptr, [] {
    zrm::Resources r;
    // IDS_NO_CLOSE holds one %s, so it has to be formatted with exactly one string. The texts from
    // IDS_ON_TOP to IDS_FOLLOW are the ones kMenuOptions refers to.
    r.strings = {{IDS_TITLE, "Communication Trace"},
                 {IDS_VERSION, "version"},
                 {IDS_CLEAR, "Clear Window"},
                 {IDS_NO_CLOSE, "This application(%s) cannot be closed.\nPlease exit ZRM to close the application."},
                 {IDS_INFORMATION, "Information"},
                 {IDS_CLASS, kClassName},
                 {IDS_ON_TOP, "Window on top"},
                 {IDS_SHOW_TIME, "Show Time"},
                 {IDS_SAVE_POSITION, "Save position"},
                 {IDS_COMM_STATISTICS, "Comm.Statistics"},
                 {IDS_RXTX_STATISTICS, "RxTx.Statistics"},
                 {IDS_FOLLOW, "Information"}};
    r.icons = {IDI_TRACE};
    r.accelerators.push_back({IDR_ACCEL, {}});
    r.version.file = {2, 0, 0, 1};
    r.version.strings = {{"FileVersion", "2, 0, 0, 1"}, {"ProductName", "Communication Trace"}};
    r.file_name = "Commspy32.exe";
    // LayOutRow gives a place only to buttons whose style has WS_VISIBLE, which is not part of
    // this style.
    const DWORD hiddenButton = BS_PUSHBUTTON;
    // WS_THICKFRAME lets the user resize the dialog, which leads to WM_SIZE and a new layout;
    // WS_SYSMENU provides the menu that the options are added to.
    r.dialogs.push_back({IDD_TRACE, "Communication Trace",
                         WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX, 0, 0, 0, 120, 100,
                         {
                             {IDC_LABEL_ZRA, "STATIC", "  ZRA:", SS_LEFT, 0, 0, 2, 30, 10},
                             {IDC_LABEL_SM, "STATIC", "  SM:", SS_LEFT, 0, 0, 14, 30, 10},
                             {IDC_LABEL_SC, "STATIC", "  SC:", SS_LEFT, 0, 0, 26, 30, 10},
                             {IDC_ZRA_MDM, "BUTTON", "MDM", hiddenButton, 0, 30, 0, 36, 12, true},
                             {IDC_ZRA_TCP, "BUTTON", "TCP", hiddenButton, 0, 30, 0, 36, 12, true},
                             {IDC_ZRA_WINSOCK, "BUTTON", "WinSock", hiddenButton, 0, 30, 0, 36, 12, true},
                             {IDC_J5, "BUTTON", "j5", hiddenButton, 0, 30, 0, 36, 12, true},
                             {IDC_GSM, "BUTTON", "GSM", hiddenButton, 0, 30, 0, 36, 12, true},
                             {IDC_SM_MDM, "BUTTON", "MDM", hiddenButton, 0, 30, 12, 36, 12, true},
                             {IDC_SM_WINSOCK, "BUTTON", "WinSock", hiddenButton, 0, 30, 12, 36, 12, true},
                             {IDC_SC_WINSOCK, "BUTTON", "WinSock", hiddenButton, 0, 30, 24, 36, 12, true},
                             {IDC_COMM_STATISTICS, "STATIC", "", SS_LEFT, 0, 0, 80, 120, 10, true},
                             {IDC_RXTX_STATISTICS, "STATIC", "", SS_LEFT | WS_DISABLED, 0, 0, 90, 120, 10, true},
                         }});
    return r;
}());

}  // namespace
