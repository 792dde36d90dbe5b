// Printing: printer lists, device modes, printer contexts and jobs.
//
// Every job is written as a PDF into the spool folder (ZRM_SPOOL_DIR, else
// "spool" in the session folder) as job-<pid>-<n>.pdf, beside a record
// job-<pid>-<n>.txt of its document, printer, pages and text lines
// ("page N: text"). A printer that is a CUPS queue gets the PDF through
// `lp -d <queue>` (with `-n` for the device mode's copies).
//
// The printers are CUPS's destinations where the CUPS server (CUPS_SERVER,
// else CUPS's client configuration) has some, and then WIN.INI's [Devices]
// entries and [windows] DEVICE are rewritten to match them (only when they
// differ; also when a program reads the [Devices] key list itself).
// Otherwise the printers are those WIN.INI lists, the Windows way:
//     [Devices]
//     Office Laser=winspool,LPT1:
//     Alarms=CUPS,CUPS:        ; a port starting "CUPS:" hands jobs to lp
//                              ; (the queue after the colon, else the name)
//     [windows]
//     device=Office Laser,winspool,LPT1:   ; the default printer
#pragma once

#include "zrplatform/gdi.h"

#ifdef __cplusplus
#include <functional>
#include <string>
#include <vector>
extern "C" {
#endif

#define CCHDEVICENAME 32
#define CCHFORMNAME 32
typedef struct _devicemodeA {
    BYTE dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    union {
        struct {
            SHORT dmOrientation;
            SHORT dmPaperSize;
            SHORT dmPaperLength;
            SHORT dmPaperWidth;
            SHORT dmScale;
            SHORT dmCopies;
            SHORT dmDefaultSource;
            SHORT dmPrintQuality;
        };
        struct {
            POINTL dmPosition;
            DWORD dmDisplayOrientation;
            DWORD dmDisplayFixedOutput;
        };
    };
    SHORT dmColor;
    SHORT dmDuplex;
    SHORT dmYResolution;
    SHORT dmTTOption;
    SHORT dmCollate;
    BYTE dmFormName[CCHFORMNAME];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    union {
        DWORD dmDisplayFlags;
        DWORD dmNup;
    };
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
    DWORD dmPanningWidth;
    DWORD dmPanningHeight;
} DEVMODEA, DEVMODE, *PDEVMODEA, *PDEVMODE, *LPDEVMODEA, *LPDEVMODE;
#ifdef __cplusplus
static_assert(sizeof(DEVMODEA) == 156 && offsetof(DEVMODEA, dmOrientation) == 44 &&
              offsetof(DEVMODEA, dmColor) == 60 && offsetof(DEVMODEA, dmFormName) == 70 &&
              offsetof(DEVMODEA, dmLogPixels) == 102 && offsetof(DEVMODEA, dmBitsPerPel) == 104);
#endif

#define DM_SPECVERSION 0x0401
#define DM_ORIENTATION 0x00000001
#define DM_PAPERSIZE 0x00000002
#define DM_PAPERLENGTH 0x00000004
#define DM_PAPERWIDTH 0x00000008
#define DM_SCALE 0x00000010
#define DM_COPIES 0x00000100
#define DM_DEFAULTSOURCE 0x00000200
#define DM_PRINTQUALITY 0x00000400
#define DM_COLOR 0x00000800
#define DM_DUPLEX 0x00001000
#define DM_YRESOLUTION 0x00002000
#define DM_TTOPTION 0x00004000
#define DM_COLLATE 0x00008000
#define DM_FORMNAME 0x00010000
#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#define DMPAPER_LETTER 1
#define DMPAPER_LEGAL 5
#define DMPAPER_A3 8
#define DMPAPER_A4 9
#define DMPAPER_A5 11
#define DMRES_DRAFT (-1)
#define DMRES_LOW (-2)
#define DMRES_MEDIUM (-3)
#define DMRES_HIGH (-4)
#define DMCOLOR_MONOCHROME 1
#define DMCOLOR_COLOR 2

// DocumentProperties modes.
#define DM_UPDATE 1
#define DM_COPY 2
#define DM_PROMPT 4
#define DM_MODIFY 8
#define DM_OUT_DEFAULT DM_UPDATE
#define DM_OUT_BUFFER DM_COPY
#define DM_IN_PROMPT DM_PROMPT
#define DM_IN_BUFFER DM_MODIFY
#ifndef IDOK
#define IDOK 1
#endif
#ifndef IDCANCEL
#define IDCANCEL 2
#endif
#ifndef ERROR_INVALID_PRINTER_NAME
#define ERROR_INVALID_PRINTER_NAME 1801L
#endif

typedef struct _PRINTER_DEFAULTSA {
    LPSTR pDatatype;
    LPDEVMODEA pDevMode;
    DWORD DesiredAccess;
} PRINTER_DEFAULTSA, *LPPRINTER_DEFAULTSA;
BOOL OpenPrinterA(LPSTR name, LPHANDLE printer, LPPRINTER_DEFAULTSA defaults);
#define OpenPrinter OpenPrinterA
BOOL ClosePrinter(HANDLE printer);
// mode 0: the size of a device mode. DM_IN_BUFFER merges the fields that
// the input's dmFields names; DM_IN_PROMPT asks the settings policy (no
// screen); DM_OUT_BUFFER copies the result out; DM_OUT_DEFAULT keeps it as
// the printer's default for this process. Returns IDOK, IDCANCEL or -1.
LONG DocumentPropertiesA(HWND owner, HANDLE printer, LPSTR device, PDEVMODEA out, PDEVMODEA in, DWORD mode);
#define DocumentProperties DocumentPropertiesA

#define PRINTER_ENUM_DEFAULT 0x00000001
#define PRINTER_ENUM_LOCAL 0x00000002
#define PRINTER_ENUM_CONNECTIONS 0x00000004
#define PRINTER_ENUM_NAME 0x00000008
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004
#define PRINTER_ATTRIBUTE_NETWORK 0x00000010
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040
typedef struct _PRINTER_INFO_1A {
    DWORD Flags;
    LPSTR pDescription;
    LPSTR pName;
    LPSTR pComment;
} PRINTER_INFO_1A;
typedef struct _PRINTER_INFO_2A {
    LPSTR pServerName;
    LPSTR pPrinterName;
    LPSTR pShareName;
    LPSTR pPortName;
    LPSTR pDriverName;
    LPSTR pComment;
    LPSTR pLocation;
    LPDEVMODEA pDevMode;
    LPSTR pSepFile;
    LPSTR pPrintProcessor;
    LPSTR pDatatype;
    LPSTR pParameters;
    PVOID pSecurityDescriptor;
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
} PRINTER_INFO_2A;
typedef struct _PRINTER_INFO_4A {
    LPSTR pPrinterName;
    LPSTR pServerName;
    DWORD Attributes;
} PRINTER_INFO_4A;
typedef struct _PRINTER_INFO_5A {
    LPSTR pPrinterName;
    LPSTR pPortName;
    DWORD Attributes;
    DWORD DeviceNotSelectedTimeout;
    DWORD TransmissionRetryTimeout;
} PRINTER_INFO_5A;
typedef PRINTER_INFO_1A PRINTER_INFO_1;
typedef PRINTER_INFO_2A PRINTER_INFO_2;
typedef PRINTER_INFO_4A PRINTER_INFO_4;
typedef PRINTER_INFO_5A PRINTER_INFO_5;
// Levels 1, 2, 4 and 5.
BOOL EnumPrintersA(DWORD flags, LPSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned);
#define EnumPrinters EnumPrintersA
BOOL GetDefaultPrinterA(LPSTR buffer, LPDWORD size);
#define GetDefaultPrinter GetDefaultPrinterA

typedef struct _DOCINFOA {
    int cbSize;
    LPCSTR lpszDocName;
    LPCSTR lpszOutput;
    LPCSTR lpszDatatype;
    DWORD fwType;
} DOCINFOA, DOCINFO, *LPDOCINFOA, *LPDOCINFO;
typedef BOOL(CALLBACK* ABORTPROC)(HDC, int);
#define SP_ERROR (-1)
#define SP_APPABORT (-2)
#define SP_USERABORT (-3)
#define SP_OUTOFDISK (-4)
#define SP_OUTOFMEMORY (-5)
int SetAbortProc(HDC hdc, ABORTPROC proc);
// The job's number, or SP_ERROR.
int StartDocA(HDC hdc, const DOCINFOA* info);
#define StartDoc StartDocA
int StartPage(HDC hdc);
// Calls the abort procedure; when it answers FALSE the job is abandoned and
// EndPage answers SP_APPABORT.
int EndPage(HDC hdc);
int EndDoc(HDC hdc);
int AbortDoc(HDC hdc);

#define NEWFRAME 1
#define ABORTDOC 2
#define NEXTBAND 3
#define QUERYESCSUPPORT 8
#define SETABORTPROC 9
#define STARTDOC 10
#define ENDDOC 11
#define GETPHYSPAGESIZE 12
#define GETPRINTINGOFFSET 13
#define GETSCALINGFACTOR 14
#define SETCOPYCOUNT 17
#define PASSTHROUGH 19
#define GETTECHNOLOGY 20
// GETPHYSPAGESIZE, GETPRINTINGOFFSET and GETSCALINGFACTOR fill a POINT;
// NEWFRAME, STARTDOC (input: the document name), ENDDOC, ABORTDOC and
// SETABORTPROC act as the calls above. Unsupported escapes answer 0.
int Escape(HDC hdc, int escape, int in_size, LPCSTR in, LPVOID out);

#ifdef __cplusplus
}

namespace zrm::print {

struct Printer {
    std::string name;    // the device name programs use
    std::string driver;  // "winspool" from the list file, "CUPS" for CUPS queues
    std::string port;
    std::string queue;   // CUPS queue given to lp; empty for print-to-spool only
};

// The printer list as it is now (asks CUPS each time).
std::vector<Printer> printers();
// The default printer's name; empty when there is none.
std::string default_printer();
// The spool folder (created on first use).
std::string spool_dir();

struct Job {
    int id = 0;
    std::string document, printer;
    std::string pdf, record;  // files in the spool folder
    std::vector<std::vector<std::string>> pages;  // text lines of each page (UTF-8)
    bool aborted = false;
    bool handed_to_lp = false;
    std::string error;  // why lp refused, when it did
};
// The last 100 jobs this process finished or abandoned, oldest first.
std::vector<Job> jobs();

// Answers DocumentProperties' settings dialog: may change the device mode;
// true is OK, false is Cancel. Without a policy the dialog is answered OK
// with the settings unchanged.
using SettingsPolicy = std::function<bool(const std::string& printer, DEVMODEA& settings)>;
void set_settings_policy(SettingsPolicy policy);

// WIN.INI's view of the printer list: the [Devices] entries ("driver,port"
// by device name) and the [windows] DEVICE value ("device,driver,port").
std::vector<std::pair<std::string, std::string>> devices_entries();
std::string windows_device_entry();

}  // namespace zrm::print
#endif
