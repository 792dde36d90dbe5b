/*
 * Lets the user choose a printer and what to print, prints the graph with a progress dialog, and
 * edits the automatic print schedule. The printer choice is kept in the ini file as the text
 * "device,driver,port": the Print dialog writes it on OK, and ReadCurvePrinter splits it into the
 * three globals from which CreateCurvePrinterDC opens the device context. The printer settings
 * stay in memory in g_deviceMode and go to both the graph's device context and the table printer.
 * While PrintGraph paints, PrintAbortProc keeps messages moving, so that Cancel in the progress
 * dialog can set g_PrintCancelled and end the job.
 */
#include "Printing.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "CommonHelpers.h"
#include "Frame.h"
#include "GraphPaint.h"
#include "GraphView.h"
#include "LogLoader.h"
#include "PrintColumns.h"
#include "Settings.h"
#include "ZR32.h"

void LinkHistviewResources();

// Set by the Cancel button, read by PrintAbortProc and PrintGraph. It must be false when
// PrintGraph starts, otherwise the job is aborted at once.
std::atomic<bool> g_PrintCancelled{false};
// PrintGraph sets this and clears it again after destroying the window; PrintAbortProc tests it
// before passing messages to the dialog.
HWND g_PrintProgressDialog = nullptr;
char g_CurveDevice[161] = {}, g_CurveDriver[64] = {}, g_CurvePort[64] = {};

namespace {

// New bytes are zero, and CurvePrinterProperties takes a dmSize of 0 as "no settings yet". Growing
// the vector can move it, so pointers into it do not outlast a call of OpenKept.
std::vector<char> g_deviceMode;  // the kept device mode, driver size + 2048 at least
uint32_t g_printBlock = 0;       // the block of the open Print dialog

// Gives at most `size` characters of the text, cut at the first zero.
std::string Txt(HWND w, int id, int size = 128) {
    std::string s(static_cast<size_t>(size) + 1, '\0');
    LoadTextString(w, nullptr, id, s.data(), size + 1);
    s.resize(std::strlen(s.c_str()));
    return s;
}

// The value has the form "driver,port". An unknown device gives "NONE", which has no comma and
// therefore no port.
std::string DeviceValue(const std::string& device) {
    char v[128] = {};
    GetProfileString("Devices", device.c_str(), "NONE", v, sizeof v);
    return v;
}

// The ports of a [Devices] value: each text after a comma up to and including its colon.
std::vector<std::string> Ports(const std::string& value) {
    std::vector<std::string> out;
    size_t comma = value.find(',');
    while (comma != std::string::npos) {
        const size_t colon = value.find(':', comma + 1);
        if (colon == std::string::npos) break;
        // In "winspool,LPT1:,FILE:" the first comma is at 8 and the colon at 13, so 5 characters
        // from 9 give "LPT1:", and the next round gives "FILE:".
        out.push_back(value.substr(comma + 1, colon - comma));
        // Goes on only when a comma directly follows the colon. A port text without a colon is not
        // listed.
        comma = colon + 1 < value.size() && value[colon + 1] == ',' ? colon + 1 : std::string::npos;
    }
    return out;
}

// Without a selection the result is empty, and the callers then find no " on " in it.
std::string ChosenEntry(HWND dialog) {
    HWND combo = GetDlgItem(dialog, 101);
    const LRESULT sel = SendMessage(combo, CB_GETCURSEL, 0, 0);
    if (sel < 0) return {};
    char text[256] = {};
    SendMessage(combo, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(text));
    return text;
}

// Opens the curve printer and makes the kept device mode large enough; the
// printer handle, or null.
HANDLE OpenKept(HWND window, LONG* size) {
    // g_CurveDevice must be set before. On success the caller closes the handle; on failure `size`
    // is left untouched.
    HANDLE printer = nullptr;
    if (!OpenPrinter(g_CurveDevice, &printer, nullptr)) return nullptr;
    // With mode 0 the call returns the number of bytes the driver needs for its device mode. If
    // that is 1000, `size` becomes 3048, and a kept buffer that is already larger is not shrunk.
    const LONG driver = DocumentProperties(window, printer, g_CurveDevice, nullptr, nullptr, 0);
    *size = (driver > 0 ? driver : static_cast<LONG>(sizeof(DEVMODEA))) + 2048;
    if (static_cast<LONG>(g_deviceMode.size()) < *size) g_deviceMode.resize(static_cast<size_t>(*size), 0);
    return printer;
}

// 701 is the graph choice, 702 the table choice.
bool AnyRadioChecked(HWND d) { return IsDlgButtonChecked(d, 701) == BST_CHECKED || IsDlgButtonChecked(d, 702) == BST_CHECKED; }

}  // namespace

// Null until a printer has been opened through OpenKept; CreateDC then uses the driver's defaults.
const DEVMODEA* KeptDeviceMode() {
    return g_deviceMode.empty() ? nullptr : reinterpret_cast<const DEVMODEA*>(g_deviceMode.data());
}

HFONT SelectTableFont(HDC dc, int points, int weight, int pitch, const char* face) {
    return CreateScaledFont(dc, points, weight, pitch, face);
}

// Each section has its own PrintOption: the Print dialog uses HISTVIEW, the schedule dialog
// TASKRUN. The stored number is the index in the combo, so the order of texts 890 and 891 must
// stay.
int FillReportTypeCombo(HWND dialog, const char* section) {
    HWND combo = GetDlgItem(dialog, 104);
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    for (int id : {890, 891}) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Txt(dialog, id).c_str()));
    const int choice = GetPrivateProfileInt(section, "PrintOption", 0, TeskIniFile());
    SendMessage(combo, CB_SETCURSEL, choice, 0);
    return choice;
}

// Returns 1 when the saved printer is selected, 0 when there is no printer (the message has then
// been shown), and -1 when the list is filled but nothing is selected.
int FillPrinterCombo(HWND dialog) {
    std::vector<char> names(4096, 0);
    // With a null key name the call returns all device names, each ended by a zero, with one more
    // zero after the last. The loop below walks over them until it meets that empty name.
    GetProfileString("Devices", nullptr, "NONE", names.data(), static_cast<int>(names.size()));
    // An empty list has no printer either.
    if (!names[0] || strncasecmp(names.data(), "NONE", 4) == 0) {
        ShowTextMessageCaption(dialog, 909, 575, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    HWND combo = GetDlgItem(dialog, 101);
    for (const char* name = names.data(); *name; name += std::strlen(name) + 1) {
        const std::string value = DeviceValue(name);
        if (strncasecmp(value.c_str(), "NONE", 4) == 0) break;
        for (const std::string& port : Ports(value)) {
            // SaveCurvePrinter and SetupSelectedPrinter split the entry at " on " again, so the
            // form must be the same in all three.
            const std::string entry = std::string(name) + " on " + port;
            SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
        }
    }
    char curve[161] = {};
    GetPrivateProfileString("Printers", "CurvePrinter", "NONE", curve, sizeof curve, TeskIniFile());
    if (strcasecmp(curve, "NONE") != 0 && curve[0]) {
        const std::string c = curve;
        const size_t a = c.find(','), b = a == std::string::npos ? a : c.find(',', a + 1);
        if (b != std::string::npos) {
            const size_t colon = c.find(':', b + 1);
            // Turns the stored text into the form of the combo: "Laser,winspool,LPT1:" has its
            // commas at 5 and 14 and the colon at 19, which gives "Laser on LPT1:". The driver is
            // left out.
            const std::string entry = c.substr(0, a) + " on " + c.substr(b + 1, colon == std::string::npos ? std::string::npos : colon - b);
            // Starting at -1 searches the whole list. A saved printer that is no longer installed
            // is not found, and the result is -1.
            const LRESULT at = SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(entry.c_str()));
            if (at >= 0) {
                SendMessage(combo, CB_SETCURSEL, at, 0);
                return 1;
            }
        }
    }
    return -1;
}

void SaveCurvePrinter(HWND dialog) {
    const std::string entry = ChosenEntry(dialog);
    const size_t on = entry.find(" on ");
    // Without a selected printer nothing is written and the earlier choice stays.
    if (on == std::string::npos) return;
    const std::string device = entry.substr(0, on), port = entry.substr(on + 4);
    const std::string value = DeviceValue(device);
    // The entry does not show the driver, so it is looked up again as the part of the [Devices]
    // value before the first comma.
    const std::string driver = value.substr(0, value.find(','));
    WritePrivateProfileString("Printers", "CurvePrinter", (device + "," + driver + "," + port).c_str(), TeskIniFile());
}

void SetupSelectedPrinter(HWND dialog) {
    const std::string entry = ChosenEntry(dialog);
    const size_t on = entry.find(" on ");
    const std::string device = entry.substr(0, on);
    const std::string value = DeviceValue(device);
    const size_t comma = value.find(',');
    std::snprintf(g_CurveDevice, sizeof g_CurveDevice, "%s", device.c_str());
    std::snprintf(g_CurveDriver, sizeof g_CurveDriver, "%s", value.substr(0, comma).c_str());
    // Takes everything after the first comma, so a device with several ports gets them all here.
    // ReadCurvePrinter later replaces this with the one port that was saved.
    std::snprintf(g_CurvePort, sizeof g_CurvePort, "%s", comma == std::string::npos ? "" : value.substr(comma + 1).c_str());
    // Without a driver or a port the device name is cleared and no property sheet opens. With no
    // selection the same happens, since the value then has no comma.
    if (!g_CurveDriver[0] || !g_CurvePort[0]) {
        g_CurveDevice[0] = 0;
        return;
    }
    CurvePrinterProperties(dialog);
}

// Returns 0 only when the printer cannot be opened; closing the sheet with Cancel also gives 1.
int CurvePrinterProperties(HWND window) {
    LONG size = 0;
    HANDLE printer = OpenKept(window, &size);
    if (!printer) return 0;
    std::vector<char> work(static_cast<size_t>(size), 0);
    auto* out = reinterpret_cast<DEVMODEA*>(work.data());
    auto* kept = reinterpret_cast<DEVMODEA*>(g_deviceMode.data());
    DocumentProperties(window, printer, g_CurveDevice, out, nullptr, DM_OUT_BUFFER);
    // On first use the kept mode is still all zero, so the printer's defaults are copied in to
    // give the sheet a valid input.
    if (!kept->dmSize) std::memcpy(kept, out, sizeof(DEVMODEA));
    if (DocumentProperties(window, printer, g_CurveDevice, out, kept, DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER) == IDOK)
        DocumentProperties(window, printer, g_CurveDevice, nullptr, out, DM_IN_BUFFER | DM_OUT_DEFAULT);
    // OpenKept has made the kept buffer at least as large as `work`, so the copy fits.
    std::memcpy(g_deviceMode.data(), work.data(), work.size());
    ClosePrinter(printer);
    return 1;
}

// A missing part becomes an empty string: "Laser,winspool" sets device and driver and leaves the
// port empty, which CreateCurvePrinterDC takes as no printer.
void ReadCurvePrinter() {
    char entry[161] = {};
    GetPrivateProfileString("Printers", "CurvePrinter", "", entry, sizeof entry, TeskIniFile());
    const std::string e = entry;
    const size_t a = e.find(','), b = a == std::string::npos ? a : e.find(',', a + 1);
    std::snprintf(g_CurveDevice, sizeof g_CurveDevice, "%s", e.substr(0, a).c_str());
    std::snprintf(g_CurveDriver, sizeof g_CurveDriver, "%s",
                  a == std::string::npos ? "" : e.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1).c_str());
    std::snprintf(g_CurvePort, sizeof g_CurvePort, "%s", b == std::string::npos ? "" : e.substr(b + 1).c_str());
}

HDC CreateCurvePrinterDC() {
    // The ini file is read at each call, so the saved choice wins over whatever
    // SetupSelectedPrinter left in the globals.
    ReadCurvePrinter();
    if (!g_CurveDevice[0] || !g_CurveDriver[0] || !g_CurvePort[0]) {
        g_CurveDevice[0] = 0;
        return nullptr;
    }
    // The caller owns the device context and deletes it.
    return CreateDC(g_CurveDriver, g_CurveDevice, g_CurvePort, KeptDeviceMode());
}

void PrepareCurvePrinter(HWND) {
    // The table printer works with the kept settings as the graph printer does.
    Prnt000SetDeviceSettings(KeptDeviceMode());
    // Results 0 and 1 both go on; with any other result the settings stay as they are.
    const int opened = Prnt000OpenPrinter(9, TeskIniFile());
    if (opened != 0 && opened != 1) return;
    const int option = HistviewInt("PrintOption", 0);
    HDC dc = Prnt000GetDC();
    // Option 0 is measured in bold, other options in normal weight. The page width below is asked
    // for with this font selected.
    HFONT old = dc ? SelectTableFont(dc, 8, option == 0 ? 700 : 400, FIXED_PITCH, g_DefaultFontFace) : nullptr;
    const int width = LOWORD(Prnt000GetPageChars());
    // Selecting the old font back returns the table font, which may only be deleted once it is out
    // of the device context. This must happen before the printer is closed.
    if (dc) DeleteObject(SelectObject(dc, old));
    Prnt000ClosePrinter();
    // 146 characters give (146 - 20) / 9 = 14 and keep the orientation; 145 give 13 and go on to
    // landscape.
    if ((width - 20) / 9 >= 14) return;
    // A narrow page: the tables go landscape.
    ReadCurvePrinter();
    LONG size = 0;
    HANDLE printer = OpenKept(nullptr, &size);
    if (!printer) return;
    auto* kept = reinterpret_cast<DEVMODEA*>(g_deviceMode.data());
    // Overwrites the kept mode with the printer's defaults, so the orientation must be set after
    // this call.
    DocumentProperties(nullptr, printer, g_CurveDevice, kept, nullptr, DM_OUT_BUFFER);
    // A driver takes dmOrientation into account only when its bit in dmFields is set.
    kept->dmFields |= DM_ORIENTATION;
    kept->dmOrientation = DMORIENT_LANDSCAPE;
    ClosePrinter(printer);
    Prnt000SetDeviceSettings(kept);
}

// lParam points to the handle of a graph block, or is null when there is no graph to choose for.
// The dialog ends with 1 on OK, 0 on Cancel or without a printer, and 2 when the block cannot be
// locked.
INT_PTR CALLBACK PrintDlgProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        SetDialogTexts(IDD_PRINT, d);
        FillReportTypeCombo(d, "HISTVIEW");
        const uint32_t* handle = reinterpret_cast<const uint32_t*>(lParam);
        // Kept in a global because the OK message no longer carries the handle.
        g_printBlock = handle ? *handle : 0;
        GraphData* g = nullptr;
        if (handle) {
            g = LockGraphBlock(g_printBlock);
            if (!g) {
                EndDialog(d, 2);
                return TRUE;
            }
            CheckDlgButton(d, 701, (g->dwOption & OPT_PRINT_GRAPH) ? BST_CHECKED : BST_UNCHECKED);
            // While the graph is zoomed the table choice is disabled and stays unchecked, whatever
            // the stored option says.
            if (ZoomState != 0) EnableWindow(GetDlgItem(d, 702), FALSE);
            else CheckDlgButton(d, 702, (g->dwOption & OPT_PRINT_TABLE) ? BST_CHECKED : BST_UNCHECKED);
        } else {
            for (int id : {701, 702, 502}) ShowWindow(GetDlgItem(d, id), SW_HIDE);
        }
        switch (FillPrinterCombo(d)) {
        case -1:
            // Without a selected printer both OK and the setup button are off until the user picks
            // one in the combo.
            EnableWindow(GetDlgItem(d, IDOK), FALSE);
            EnableWindow(GetDlgItem(d, 3), FALSE);
            break;
        case 0: EndDialog(d, 0); break;
        default:
            if (g && !AnyRadioChecked(d)) EnableWindow(GetDlgItem(d, IDOK), FALSE);
            break;
        }
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case 101:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                EnableWindow(GetDlgItem(d, IDOK), TRUE);
                EnableWindow(GetDlgItem(d, 3), TRUE);
            }
            return TRUE;
        case 701:
        case 702:
            // A click on a choice enables OK only if a printer is selected as well.
            if (SendDlgItemMessage(d, 101, CB_GETCURSEL, 0, 0) >= 0) EnableWindow(GetDlgItem(d, IDOK), TRUE);
            return TRUE;
        case 3: SetupSelectedPrinter(d); return TRUE;
        case IDOK: {
            char text[16];
            std::snprintf(text, sizeof text, "%d", static_cast<int>(SendDlgItemMessage(d, 104, CB_GETCURSEL, 0, 0)));
            WriteHistviewText("PrintOption", text);
            SaveCurvePrinter(d);
            if (GraphData* g = LockGraphBlock(g_printBlock)) {
                // Both bits are cleared first, so that an unchecked choice is removed too; the
                // other option bits are kept. The result goes to the block and to the ini file.
                g->dwOption &= ~(OPT_PRINT_GRAPH | OPT_PRINT_TABLE);
                if (IsDlgButtonChecked(d, 701) == BST_CHECKED) g->dwOption |= OPT_PRINT_GRAPH;
                if (IsDlgButtonChecked(d, 702) == BST_CHECKED) g->dwOption |= OPT_PRINT_TABLE;
                WriteHistviewText("Option", std::to_string(static_cast<unsigned long>(g->dwOption)).c_str());
            }
            g_printBlock = 0;
            EndDialog(d, 1);
            return TRUE;
        }
        case IDCANCEL:
            g_printBlock = 0;
            EndDialog(d, 0);
            return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

INT_PTR CALLBACK PrintProgressDlgProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        SetDialogTexts(IDD_PRINTPROGRESS, d);
        ReadCurvePrinter();
        char text[256];
        std::snprintf(text, sizeof text, "%s %s", Txt(d, lParam == 1 ? 900 : 901).c_str(), Txt(d, 902).c_str());
        SetDlgItemText(d, 201, text);
        std::snprintf(text, sizeof text, "%s,%s", g_CurveDevice, g_CurvePort);
        SetDlgItemText(d, 202, text);
        // Runs while the dialog is being created, so a switch to landscape is done before
        // CreateDialogParam returns.
        PrepareCurvePrinter(d);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            // Only sets the flag; the dialog stays open with the button disabled until PrintGraph
            // destroys it.
            g_PrintCancelled = true;
            EnableWindow(GetDlgItem(d, IDCANCEL), FALSE);
        }
        return TRUE;
    case WM_DESTROY:
    // Answering WM_CLOSE here keeps the default handling from turning it into a Cancel, so the
    // close box neither closes the window nor stops the job.
    case WM_CLOSE: return TRUE;
    default: return FALSE;
    }
}

// GDI calls this during the print job. Dispatching messages here is what lets a click on Cancel
// arrive while PrintGraph is still busy; returning FALSE makes GDI stop the job.
BOOL CALLBACK PrintAbortProc(HDC, int) {
    MSG m;
    while (!g_PrintCancelled && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (g_PrintProgressDialog && IsDialogMessage(g_PrintProgressDialog, &m)) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    return g_PrintCancelled ? FALSE : TRUE;
}

int PrintGraph(HWND window) {
    GraphData* g = ShownGraph();
    if (!g_GraphWindow || !g) return 0;
    // Created before the progress dialog, whose start may change the kept mode to landscape. That
    // change therefore does not reach this job, only a later one.
    HDC dc = CreateCurvePrinterDC();
    if (!dc) return 1;
    // Messages are dispatched during the job, so the main window is disabled to keep the user from
    // starting something else meanwhile. Each way out below must enable it again.
    EnableWindow(g_MainWindow, FALSE);
    if (SetAbortProc(dc, PrintAbortProc) <= 0) {
        EnableWindow(g_MainWindow, TRUE);
        DeleteDC(dc);
        return 0;
    }
    LinkHistviewResources();
    g_PrintProgressDialog = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_PRINTPROGRESS), g_MainWindow,
                                              PrintProgressDlgProc, 1);
    DOCINFO di{};
    di.cbSize = sizeof di;
    const std::string name = Txt(window, 900, 31);
    di.lpszDocName = name.c_str();
    bool error = StartDoc(dc, &di) <= 0;
    if (!error) {
        StartPage(dc);
        uint8_t none = 0;
        PaintGraph(g_GraphWindow, dc, g, 1, &none);
        // A cancelled job is thrown away with AbortDoc; EndPage and EndDoc would send the page on
        // to the printer.
        if (g_PrintCancelled) {
            AbortDoc(dc);
        } else {
            EndPage(dc);
            EndDoc(dc);
        }
    }
    // Enabled before the progress dialog is destroyed, so that Windows can give the focus back to
    // the main window instead of to another program.
    EnableWindow(g_MainWindow, TRUE);
    if (g_PrintProgressDialog) {
        DestroyWindow(g_PrintProgressDialog);
        g_PrintProgressDialog = nullptr;
    }
    if (error) ShowTextMessageCaption(window, 910, 575, MB_OK | MB_ICONEXCLAMATION);
    DeleteDC(dc);
    return !error && !g_PrintCancelled ? 0 : 1;
}

// ---- the automatic print schedule ----

void EnableAutoPrintControls(HWND d) {
    // The combo counts from 0, the stored frequency from 1; no selection (-1) becomes 0. Frequency
    // 2 opens the day list, 3 the date field, and the hour needs any frequency at all.
    const int frequency = static_cast<int>(SendDlgItemMessage(d, 111, CB_GETCURSEL, 0, 0)) + 1;
    EnableWindow(GetDlgItem(d, 103), frequency == 2);
    EnableWindow(GetDlgItem(d, 201), frequency == 3);
    EnableWindow(GetDlgItem(d, 202), frequency >= 1);
    EnableWindow(GetDlgItem(d, 203), TRUE);
}

void FillAutoPrintSchedule(HWND d) {
    for (int id : {82, 83, 84}) SendDlgItemMessage(d, 111, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Txt(d, id).c_str()));
    for (int id = 90; id <= 96; ++id)
        SendDlgItemMessage(d, 103, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Txt(d, id).c_str()));
    // A stored frequency of 0 selects index -1, which leaves the combo empty.
    SendDlgItemMessage(d, 111, CB_SETCURSEL, HistviewInt("iFrequency", 0) - 1, 0);
    SendDlgItemMessage(d, 103, CB_SETCURSEL, HistviewInt("iDay", 0), 0);
    // The time is kept as minutes since midnight: 825 is shown as 13 and 45, and
    // StoreAutoPrintSchedule turns it back with 13 * 60 + 45.
    const int time = HistviewInt("iTime", 0);
    char text[16];
    std::snprintf(text, sizeof text, "%d", HistviewInt("iDate", 1));
    SetDlgItemText(d, 201, text);
    std::snprintf(text, sizeof text, "%02i", time / 60);
    SetDlgItemText(d, 202, text);
    std::snprintf(text, sizeof text, "%02i", time % 60);
    SetDlgItemText(d, 203, text);
    // Must come after the selection has been set, because it reads the frequency from the combo.
    EnableAutoPrintControls(d);
}

void StoreAutoPrintSchedule(HWND d) {
    const int frequency = static_cast<int>(SendDlgItemMessage(d, 111, CB_GETCURSEL, 0, 0)) + 1;
    const int day = static_cast<int>(SendDlgItemMessage(d, 103, CB_GETCURSEL, 0, 0));
    const int date = static_cast<int>(GetDlgItemInt(d, 201, nullptr, FALSE));
    const int time = static_cast<int>(GetDlgItemInt(d, 202, nullptr, FALSE) * 60 + GetDlgItemInt(d, 203, nullptr, FALSE));
    // An unchanged schedule writes nothing, so the stored last print time survives a plain OK.
    if (frequency == HistviewInt("iFrequency", 0) && day == HistviewInt("iDay", 0) && date == HistviewInt("iDate", 1) &&
        time == HistviewInt("iTime", 0))
        return;
    // A null key deletes the whole section. The next call, with a null value, removes just the
    // last print time.
    WritePrivateProfileString("TASKRUN", nullptr, nullptr, GetINIFullPath("TASKRUN.INI"));
    WritePrivateProfileString("TASKRUN", "szLastPrintTime", nullptr, TeskIniFile());
    WriteHistviewText("iFrequency", std::to_string(frequency).c_str());
    WriteHistviewText("iDay", std::to_string(day).c_str());
    WriteHistviewText("iDate", std::to_string(date).c_str());
    WriteHistviewText("iTime", std::to_string(time).c_str());
}

INT_PTR CALLBACK AutoPrintSetupDlgProc(HWND d, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        SetDialogTexts(IDD_AUTOPRINT, d);
        FillReportTypeCombo(d, "TASKRUN");
        FillAutoPrintSchedule(d);
        for (int id : {201, 202, 203}) SendDlgItemMessage(d, id, EM_LIMITTEXT, 2, 0);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case 111: EnableAutoPrintControls(d); return TRUE;
        case 201:
        case 202:
        case 203:
            if (HIWORD(wParam) == EN_CHANGE) {
                // The upper limits are 31 for the date, 23 for the hour and 59 for the minute; the
                // lower limit is 1 for the date and 0 for the others.
                const double top = LOWORD(wParam) == 201 ? 31 : LOWORD(wParam) == 202 ? 23 : 59;
                char buf[8] = {};
                CheckDlgItemInput(d, LOWORD(wParam), "", "", buf, 3, LOWORD(wParam) == 201 ? 1 : 0, top, 0, "0--9");
            }
            return TRUE;
        case IDOK: {
            StoreAutoPrintSchedule(d);
            const int type = static_cast<int>(SendDlgItemMessage(d, 104, CB_GETCURSEL, 0, 0));
            // Stored even when the schedule is unchanged. No selection is saved as 0, the first
            // report type.
            WritePrivateProfileString("TASKRUN", "PrintOption", std::to_string(type < 0 ? 0 : type).c_str(), TeskIniFile());
            EndDialog(d, 1);
            return TRUE;
        }
        case IDCANCEL: EndDialog(d, 0); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}
