// The print dialog: choice of printer, orientation, copies and page range,
// and a device context for the chosen printer.
//
// It lists the printers (print.h: CUPS's destinations, else WIN.INI's) and
// the PDF spool (kSpoolPrinter: the job stays a PDF in the spool folder).
// On the desktop it is an ordinary dialog of the dialog layer (template
// kPrintDialogTemplate, caption "Print"), so the test driver acts on it as on
// any other: combo box kPrintPrinterCombo, radio buttons kPrintPortrait and
// kPrintLandscape, edit kPrintCopiesEdit, radio buttons kPrintAllPages,
// kPrintSelection and kPrintPageRange with edits kPrintFromEdit and
// kPrintToEdit, OK and Cancel. The page range is offered only without
// PD_NOPAGENUMS, the selection only without PD_NOSELECTION.
//
// DocumentProperties with DM_IN_PROMPT shows the printer's settings on the
// desktop (template kPrintSettingsTemplate, caption "<printer> Properties":
// the orientation buttons and the copies edit above, OK and Cancel).
//
// Without a screen no dialog opens: the print dialog policy answers it (a
// test sees the call and picks); without a policy the default printer is
// taken with its settings, as OK would, and without any printer the call
// fails with PDERR_NODEFAULTPRN (as PD_RETURNDEFAULT does).
//
// What comes back: hDevMode (DEVMODEA) and hDevNames (DEVNAMES: driver
// "winspool", the device name, the port) as movable blocks the caller frees;
// with PD_RETURNDC (PD_RETURNIC) a printer (information) context made with
// that device mode. Copies go into the device mode's dmCopies with
// PD_USEDEVMODECOPIESANDCOLLATE (nCopies 1), else into nCopies.
#pragma once

#include "zrplatform/commdlg.h"
#include "zrplatform/print.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PD_ALLPAGES 0x00000000
#define PD_SELECTION 0x00000001
#define PD_PAGENUMS 0x00000002
#define PD_NOSELECTION 0x00000004
#define PD_NOPAGENUMS 0x00000008
#define PD_COLLATE 0x00000010
#define PD_PRINTTOFILE 0x00000020
#define PD_PRINTSETUP 0x00000040
#define PD_NOWARNING 0x00000080
#define PD_RETURNDC 0x00000100
#define PD_RETURNIC 0x00000200
#define PD_RETURNDEFAULT 0x00000400
#define PD_SHOWHELP 0x00000800
#define PD_USEDEVMODECOPIES 0x00040000
#define PD_USEDEVMODECOPIESANDCOLLATE 0x00040000
#define PD_DISABLEPRINTTOFILE 0x00080000
#define PD_HIDEPRINTTOFILE 0x00100000
#define PD_NONETWORKBUTTON 0x00200000

#define PDERR_SETUPFAILURE 0x1001
#define PDERR_NODEVICES 0x1007
#define PDERR_NODEFAULTPRN 0x1008
#define PDERR_CREATEICFAILURE 0x100A
#define PDERR_PRINTERNOTFOUND 0x100B

typedef struct tagDEVNAMES {
    WORD wDriverOffset;
    WORD wDeviceOffset;
    WORD wOutputOffset;
    WORD wDefault;
} DEVNAMES, *LPDEVNAMES;
#define DN_DEFAULTPRN 0x0001

typedef UINT_PTR(CALLBACK* LPPRINTHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT_PTR(CALLBACK* LPSETUPHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagPDA {
    DWORD lStructSize;
    HWND hwndOwner;
    HGLOBAL hDevMode;
    HGLOBAL hDevNames;
    HDC hDC;
    DWORD Flags;
    WORD nFromPage;
    WORD nToPage;
    WORD nMinPage;
    WORD nMaxPage;
    WORD nCopies;
    HINSTANCE hInstance;
    LPARAM lCustData;
    LPPRINTHOOKPROC lpfnPrintHook;
    LPSETUPHOOKPROC lpfnSetupHook;
    LPCSTR lpPrintTemplateName;
    LPCSTR lpSetupTemplateName;
    HGLOBAL hPrintTemplate;
    HGLOBAL hSetupTemplate;
} PRINTDLGA, PRINTDLG, *LPPRINTDLGA, *LPPRINTDLG;

// TRUE on OK; FALSE on Cancel (CommDlgExtendedError 0) or an error
// (PDERR_NODEFAULTPRN when there is no printer, PDERR_CREATEICFAILURE when
// the context cannot be made).
BOOL PrintDlgA(LPPRINTDLGA pd);
#define PrintDlg PrintDlgA

#ifdef __cplusplus
}

#include <functional>
#include <string>
#include <vector>

namespace zrm {
constexpr int kPrintDialogTemplate = 1538;
constexpr int kPrintSettingsTemplate = 1539;
constexpr int kPrintPrinterCombo = 1139;
constexpr int kPrintAllPages = 1056, kPrintSelection = 1057, kPrintPageRange = 1058;
constexpr int kPrintFromEdit = 1152, kPrintToEdit = 1153, kPrintCopiesEdit = 1154;
constexpr int kPrintPortrait = 1060, kPrintLandscape = 1061;
// The printer that only writes the PDF into the spool folder.
constexpr const char* kSpoolPrinter = "PDF spool";

namespace print {
// The printers the print dialog offers, in its order.
std::vector<std::string> dialog_printers();
// Answers the print dialog without a screen: sees the call (flags, owner,
// page numbers) and may change the printer and its settings; true is OK,
// false is Cancel. Null: the default printer, unchanged.
using PrintDialogPolicy = std::function<bool(const PRINTDLGA& call, std::string& printer, DEVMODEA& settings)>;
void set_print_dialog_policy(PrintDialogPolicy policy);
}  // namespace print
}  // namespace zrm
#endif
