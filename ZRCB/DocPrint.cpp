// The documentation of controllers (dialog 31): each unit uploaded into the
// temporary parameter file, then every function group with its settings
// printed in the standard or the compressed report, or one group shown.
#include <cstring>

#include "CommonHelpers.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "ZRTBRUG.h"
#include "ZrcFile.h"
#include "Zrcb.h"

namespace {

constexpr int kUnits = 101, kGroups = 102, kSettings = 103, kSelectOption = 33, kPrintOption = 34;
constexpr int kStandardWidth = 52, kCompressedWidth = 104;

struct DocState {
    CopyLink link;
    // 0 until the first unit has been dealt with; that is when the print job is opened and the
    // starting line of the unit list is chosen.
    int unitsDone = 0;
    int current = 0;
    // -1 while no printer has been asked for; 0 and 1 are the results of opening it that can be
    // printed on.
    int printer = -1;
    uint8_t page = 0;
    int linesPerPage = 0;
    bool printing = false;
    int column = 0;
    // The cells gathered for the next line; AddSettingsLine puts them out and clears both the text
    // and the column count.
    std::string line;
};
DocState D;

// Read from the ini file at each call, so a choice in the combo boxes takes effect without being
// kept in DocState.
int SelectOption() { return GetPrivateProfileInt("ZRCCtrl", "SelectOption", 0, TeskIniFile()); }
int PrintOption() { return GetPrivateProfileInt("ZRCCtrl", "PrintOption", 0, TeskIniFile()); }
bool Compressed() { return PrintOption() == 1; }
// Option 2 shows one group on the screen; the other options print.
bool Printing() { return SelectOption() != 2; }

void WriteOption(const char* key, int value) {
    WritePrivateProfileString("ZRCCtrl", key, std::to_string(value).c_str(), TeskIniFile());
}

// Database texts may fill their field without a terminator, so the length is bounded by the field
// size.
std::string Field(const char* text, size_t n) { return std::string(text, strnlen(text, n)); }

void Print(const std::string& text) { Prnt000PrintLine(text.c_str(), static_cast<int>(text.size())); }

// The report font selected last: the one before it is out of use once the next is selected, and
// the last one once the printer is closed.
HFONT g_reportFont = nullptr;

void DropReportFont() {
    if (g_reportFont) DeleteObject(g_reportFont);
    g_reportFont = nullptr;
}

void ReportFont(int weight) {
    if (!Compressed()) return;
    // The new font is selected before the old one is deleted, because a font still selected in a
    // device context must not be deleted. If the selection fails, the old font stays in use.
    if (HFONT font = Prnt000SelectFont(Prnt000GetDC(), 8, weight, FIXED_PITCH, "MS Sans Serif")) {
        DropReportFont();
        g_reportFont = font;
    }
}

void ClosePrinter() {
    // The printer is closed first, so its device context no longer holds the font that is deleted
    // next.
    Prnt000ClosePrinter();
    DropReportFont();
}

void PrintDocRule(char c, int count) { Print(std::string(static_cast<size_t>(count), c)); }

void PrintDocPageHeader() {
    // Starts as zeros, so a missing user row prints empty names.
    ZRTBRUG user{};
    DbRelGetC("ZRTBRUG", 0, &user, sizeof user, DbOpGetFirst, 0);
    DateTimeText now{};
    GetNowText(reinterpret_cast<char*>(&now));
    Print(ZrcbText(1010).substr(0, 40));
    char line[200];
    std::snprintf(line, sizeof line, "%s : %s  [%s]   %4s.%2s.%2s  %2s:%2s", ZrcbText(1012).c_str(),
                  Field(user.szBrugNavn, sizeof user.szBrugNavn).c_str(),
                  Field(user.szBrugInit, sizeof user.szBrugInit).c_str(), now.szYear, now.szMonth, now.szDay,
                  now.szHour, now.szMinute);
    const std::string page = ZrcbText(1011);
    // In the compressed report the padding pushes the page word to the right edge: a line of 60
    // characters and a word of 4 give 101 - 60 - 4 = 37, so the word ends in column 60 + 2 + 37 =
    // 99.
    const int width = Compressed() ? std::max(1, 101 - static_cast<int>(std::strlen(line)) - static_cast<int>(page.size())) : 1;
    char tail[160];
    // The page number advances here, so this header must be printed once per page.
    std::snprintf(tail, sizeof tail, "  %*s %2u", width, page.c_str(), static_cast<unsigned>(++D.page));
    Print(std::string(line) + tail);
    if (!Compressed()) Print("");
}

void PrintDocUnitHeader() {
    char gatewayAdr[8];
    // The gateway is looked up at node 125 of the unit's own network: "012:034" leads to
    // "012:125".
    std::snprintf(gatewayAdr, sizeof gatewayAdr, "%.4s125", g_Unit.szSysAdr);
    NETCNF gateway{};
    ReadCopyUnit(gatewayAdr, &gateway);
    const std::string id = Field(g_Unit.szZRCId, sizeof g_Unit.szZRCId);
    char line[200];
    // The id is printed in two parts, its first eight characters and the rest: "ABCDEFGH1234"
    // becomes "ABCDEFGH" and "1234".
    std::snprintf(line, sizeof line, "%s %-8.8s %s %5s", ZrcbText(1001).c_str(), id.c_str(), ZrcbText(1002).c_str(),
                  id.size() > 8 ? id.c_str() + 8 : "");
    Print(line);
    std::snprintf(line, sizeof line, "%s  %.7s     %16s     %16s", ZrcbText(1003).c_str(), g_Unit.szSysAdr,
                  Field(gateway.szIdCode, sizeof gateway.szIdCode).c_str(),
                  Field(g_Unit.szIdCode, sizeof g_Unit.szIdCode).c_str());
    Print(line);
    if (!Compressed()) Print("");
}

// The column widths here have to match the cell formats in ListGroupSettings, or the headings no
// longer stand over their values.
void PrintDocColumnHeader() {
    char line[200];
    const std::string name = ZrcbText(1015), user = ZrcbText(1016), value = ZrcbText(1017);
    if (Compressed())
        std::snprintf(line, sizeof line, "%-20s %9s        %-20s %9s        %-20s %9s", name.c_str(), value.c_str(),
                      name.c_str(), value.c_str(), name.c_str(), value.c_str());
    else
        std::snprintf(line, sizeof line, "%-20s  %-20s  %9s", name.c_str(), user.c_str(), value.c_str());
    Print(line);
    PrintDocRule('=', Compressed() ? kCompressedWidth : kStandardWidth);
}

void NewDocPage() {
    Prnt000NewPage();
    PrintDocPageHeader();
    // The compressed report repeats the unit on each page; the standard one names it at its start.
    if (Compressed()) PrintDocUnitHeader();
    PrintDocColumnHeader();
}

// False when the list is full.
bool AddSettingsLine(HWND dialog) {
    // The line goes into the list box while printing too, so a full list box also ends the
    // printing of the group.
    const LRESULT at = SendDlgItemMessage(dialog, kSettings, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(D.line.c_str()));
    // Copied, because the shared line is cleared for the next cells before the printing, and also
    // when the list box is full.
    const std::string line = D.line;
    D.line.clear();
    D.column = 0;
    if (at == LB_ERR || at == LB_ERRSPACE) {
        ShowTextMessage(dialog, 421, MB_OK);
        return false;
    }
    if (D.printing) {
        if (Prnt000GetLineNo() >= D.linesPerPage - 2) NewDocPage();
        Print(line);
    }
    return true;
}

// Walks the group's description rows and looks up each value in the uploaded file. The callback
// returns true to go on and false to stop.
void ListGroupSettings(HWND dialog, int group, const ZrcParamFile& file) {
    const bool threeColumns = Compressed();
    // Cells hold one name and the value; the standard printed report gives both names in separate
    // columns instead.
    const bool cells = Compressed() || !Printing();
    bool full = false;
    ForEachDescriptionRow(g_Unit.szDesId, 0, static_cast<int16_t>(group), [&](const ZRCDES& d) {
        if (d.fAtt != 1) return true;
        const std::string value = FindFileParamValue(file.records.data(), file.records.size(), d);
        char cell[120];
        if (cells) {
            const std::string custom = Field(d.szParDefText, sizeof d.szParDefText);
            // The parameter's own text replaces the standard one in text mode 1, unless it is
            // empty.
            const std::string text = TxtMode() == 1 && !custom.empty() ? custom : Field(d.szParText, sizeof d.szParText);
            std::snprintf(cell, sizeof cell, "%-20s %9s        ", text.c_str(), value.c_str());
        } else {
            std::snprintf(cell, sizeof cell, "%-20s  %-20s  %9s", Field(d.szParText, sizeof d.szParText).c_str(),
                          Field(d.szParDefText, sizeof d.szParDefText).c_str(), value.c_str());
        }
        D.line += cell;
        // A line is put out once its columns are filled, one or three of them. A failure is noted
        // in full, so the rest below is not added to a full list box.
        if (++D.column >= (threeColumns ? 3 : 1) && !AddSettingsLine(dialog)) {
            full = true;
            return false;
        }
        return true;
    });
    // Puts out an incomplete last line: seven settings in three columns make two full lines and
    // one with a single cell.
    if (!full && threeColumns && D.column > 0) AddSettingsLine(dialog);
}

void ShowFunctionSettings(HWND dialog) {
    const int sel = static_cast<int>(SendDlgItemMessage(dialog, kGroups, LB_GETCURSEL, 0, 0));
    HWND settings = GetDlgItem(dialog, kSettings);
    // Drawing is off while the list is refilled, so each way out has to turn it on again.
    SendMessage(settings, WM_SETREDRAW, FALSE, 0);
    SendMessage(settings, LB_RESETCONTENT, 0, 0);
    D.line.clear();
    D.column = 0;
    ZrcParamFile file;
    // Without a selected group or a readable parameter file the list stays empty.
    if (sel < 0 || sel >= g_View.lines || ReadZrcFile(TempParamFilePath(), &file) != 0) {
        SendMessage(settings, WM_SETREDRAW, TRUE, 0);
        return;
    }
    // The list box shows lines, not group numbers; g_View translates the selected line.
    const int group = g_View.lineGroups[sel];
    if (D.printing) {
        // Leaves room for the title, so that it does not stand alone at the foot of a page. The
        // standard report needs more, since it prints a rule and a blank line with it.
        if (Prnt000GetLineNo() >= D.linesPerPage - (Compressed() ? 2 : 4)) NewDocPage();
        ZRCDES first{};
        // The group's texts stand in its description rows; returning false stops after the first.
        ForEachDescriptionRow(g_Unit.szDesId, 0, static_cast<int16_t>(group), [&](const ZRCDES& d) {
            first = d;
            return false;
        });
        char title[100];
        std::snprintf(title, sizeof title, "%-30s      %-30s", Field(first.szGrpText, 32).c_str(),
                      Field(first.szGrpDefText, 32).c_str());
        if (Compressed()) {
            ReportFont(700);
            Print(title);
            ReportFont(400);
        } else {
            PrintDocRule('-', kStandardWidth);
            Print(title);
            Print("");
        }
    }
    ListGroupSettings(dialog, group, file);
    SendMessage(settings, WM_SETREDRAW, TRUE, 0);
}

void PrintUnitDocumentation(HWND dialog) {
    // Each unit starts again at page 1, as the header adds one before it prints.
    D.page = 0;
    D.linesPerPage = Prnt000GetLinesPerPage();
    // While this is set, ShowFunctionSettings and AddSettingsLine print as well as fill the list
    // box. It must be cleared at the end, or a later look at a group would print.
    D.printing = true;
    PrintDocPageHeader();
    PrintDocUnitHeader();
    PrintDocColumnHeader();
    // LB_SETCURSEL fails behind the last line, which ends the loop. Selecting by message raises no
    // LBN_SELCHANGE, so the group is shown by a direct call that reads the selection back.
    for (int i = 0; SendDlgItemMessage(dialog, kGroups, LB_SETCURSEL, static_cast<WPARAM>(i), 0) != LB_ERR; ++i)
        ShowFunctionSettings(dialog);
    if (!Compressed()) PrintDocRule('-', kStandardWidth);
    D.printing = false;
}

// Measures a sample line of full cells, so the horizontal scrolling depends on the report form and
// has to be set again when that changes.
void SetDocListExtent(HWND dialog) {
    char sample[160];
    const char* t = "XXXXXXXXXXXXXXXXXXXX";
    const char* v = "XXXXXXXXX";
    if (Compressed())
        std::snprintf(sample, sizeof sample, "%-20s %9s        %-20s %9s        %-20s %9s", t, v, t, v, t, v);
    else
        std::snprintf(sample, sizeof sample, "%-20s %-20s %9s", t, t, v);
    HWND list = GetDlgItem(dialog, kSettings);
    HDC dc = GetDC(list);
    SIZE size{};
    GetTextExtentPoint32(dc, sample, static_cast<int>(std::strlen(sample)), &size);
    ReleaseDC(list, dc);
    SendMessage(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(size.cx), 0);
}

void SetDocPrintButtonText(HWND dialog) {
    SetDlgItemText(dialog, IDOK, ZrcbText(SelectOption() == 2 ? 1102 : 1101).c_str());
    // The lists can be used when groups are shown on the screen; while printing the program moves
    // the selection itself.
    EnableWindow(GetDlgItem(dialog, kGroups), SelectOption() == 2);
    EnableWindow(GetDlgItem(dialog, kSettings), SelectOption() == 2);
}

void FillDocUnitList(HWND dialog) {
    // The selection holds addresses of seven characters in slots of eight bytes; an empty slot
    // ends it.
    for (int i = 0; i < 255 && g_Selection[8 * i]; ++i) {
        char adr[8] = {};
        std::memcpy(adr, g_Selection + 8 * i, 7);
        NETCNF u{};
        // Units that cannot be read are left out, so a line number need not match the slot number.
        // TakeUnitLine therefore takes the address from the first seven characters of the line.
        if (!ReadCopyUnit(adr, &u)) continue;
        char line[40];
        std::snprintf(line, sizeof line, "%-7.7s   %-16.16s", u.szSysAdr, u.szIdCode);
        SendDlgItemMessage(dialog, kUnits, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    }
    SendDlgItemMessage(dialog, kUnits, LB_SETCURSEL, 0, 0);
}

void TakeUnitLine(HWND dialog, int index) {
    char b[64] = {};
    if (SendDlgItemMessage(dialog, kUnits, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(b)) == LB_ERR)
        std::strcpy(D.link.unitAdr, "xxx:xxx");
    else
        std::snprintf(D.link.unitAdr, sizeof D.link.unitAdr, "%.7s", b);
}

// Posted, so the next step runs after the current action has returned.
void Step(HWND dialog, WPARAM w) { PostMessage(dialog, WM_ZRCB_STEP, w, 0); }

void EnableButtons(HWND dialog, BOOL on) {
    EnableWindow(GetDlgItem(dialog, IDOK), on);
    EnableWindow(GetDlgItem(dialog, IDCANCEL), on);
}

// Opens printer 1 and starts the job; false when there is none to print on.
bool StartDocumentJob(HWND dialog) {
    // Results 0 and 1 can be printed on. With 2 the printer is closed again without a message; any
    // other result is reported.
    D.printer = Prnt000OpenPrinter(1, TeskIniFile());
    if (D.printer == 0 || D.printer == 1) {
        char name[40] = {};
        GetPrivateProfileString("ZRCCtrl", "PrintSetpointFN", "ZRC Documentation report", name, sizeof name,
                                TeskIniFile());
        Prnt000StartDoc(name);
        ReportFont(400);
        return true;
    }
    if (D.printer == 2) ClosePrinter();
    else ShowTextMessage(dialog, 423, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

// Uploads the connected unit and prints or shows it, then posts the next step. A unit without
// groups is passed over and does not count as a failure.
void DocumentUnit(HWND dialog) {
    SendDlgItemMessage(dialog, kGroups, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SendDlgItemMessage(dialog, kGroups, LB_SETTOPINDEX, 0, 0);
    SendDlgItemMessage(dialog, kSettings, LB_RESETCONTENT, 0, 0);
    bool done = true;
    if (FillGroupList(dialog, kGroups, true)) {
        const bool uploaded =
            DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_TRANSFER), dialog, ZRCB013UploadZRCProc, 0) == 1;
        if (!uploaded) {
            SendDlgItemMessage(dialog, kGroups, LB_RESETCONTENT, 0, 0);
            done = false;
        } else if (!Printing()) {
            SendDlgItemMessage(dialog, kGroups, LB_SETCURSEL, 0, 0);
            ShowFunctionSettings(dialog);
        } else {
            // The job is opened with the first unit and stays open for the following ones; action
            // 2 ends it.
            if (D.unitsDone == 0 && !StartDocumentJob(dialog)) done = false;
            if (D.printer == 0 || D.printer == 1) PrintUnitDocumentation(dialog);
        }
    }
    ++D.unitsDone;
    Step(dialog, done ? kStepNext : kStepFailed);
    // The posted step is handled after this, so action 9 finds the address of the unit just done.
    std::memcpy(D.link.lastAdr, D.link.unitAdr, sizeof D.link.lastAdr);
}

// Carries out the actions that CopyLinkStep chooses; numbers without a case here go to the common
// handling.
void DocPrintRunAction(int action, HWND dialog) {
    switch (action) {
    case 1: EndDialog(dialog, 1); break;
    case 2:
        if (Printing() && D.printer != -1) {
            if (D.printer == 0 || D.printer == 1) {
                Prnt000EndDoc();
                ClosePrinter();
            } else if (D.printer == 2) {
                ClosePrinter();
            }
        }
        // Back to "no printer", so a repeated call does not end the job again.
        D.printer = -1;
        EnableButtons(dialog, TRUE);
        break;
    case 6:
        EnableButtons(dialog, FALSE);
        if (D.unitsDone == 0) {
            // Option 0 goes through the unit list from its first line; the others take the
            // selected unit.
            if (SelectOption() != 0) {
                SetFocus(GetDlgItem(dialog, kGroups));
                D.current = static_cast<int>(SendDlgItemMessage(dialog, kUnits, LB_GETCURSEL, 0, 0));
            }
            TakeUnitLine(dialog, D.current);
        }
        SendDlgItemMessage(dialog, kUnits, LB_SETCURSEL, static_cast<WPARAM>(D.current), 0);
        // g_Unit is filled here, before connecting: the upload, the headers and the group list all
        // work on it.
        if (!ReadCopyUnit(D.link.unitAdr, &g_Unit)) {
            Step(dialog, kStepFailed);
            break;
        }
        CopyLinkConnect(dialog, D.link);
        break;
    case 7: DocumentUnit(dialog); break;
    case 9:
        // With one chosen unit the run ends after it; option 0 moves on until the list gives no
        // further line.
        if (SelectOption() != 0) std::strcpy(D.link.unitAdr, "xxx:xxx");
        else TakeUnitLine(dialog, ++D.current);
        if (!IsNoUnit(D.link.unitAdr)) Prnt000NewPage();
        // A next unit on the same network keeps the connection; one on another network needs a
        // disconnection first.
        Step(dialog, DiffersFromNetwork(D.link.unitAdr, D.link.lastAdr) ? kStepDisconnect : kStepConnect);
        break;
    case 11:
        CopyLinkRelease(D.link);
        // After the disconnection the run connects again if a unit on another network is waiting,
        // and otherwise goes on to its end.
        Step(dialog, !IsNoUnit(D.link.unitAdr) && DiffersFromNetwork(D.link.unitAdr, D.link.lastAdr) ? kStepConnect
                                                                                                  : kStepNext);
        break;
    default: CopyLinkCommonAction(action, dialog, D.link); break;
    }
}

void RunEvent(HWND dialog, int event) { DocPrintRunAction(CopyLinkStep(D.link, event), dialog); }

}  // namespace

INT_PTR CALLBACK ZRCB031PrintZRCDocProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsCtlColorMessage(msg)) return LightGrayBrush(wParam);
    switch (msg) {
    case WM_INITDIALOG:
        D = DocState{};
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        InitDialogWindow(g_Instance, dialog, IDD_DOCPRINT, 0);
        // The entries are added in the order of the option numbers, because the selected index is
        // what gets saved.
        for (int t = 1050; t <= 1052; ++t)
            SendDlgItemMessage(dialog, kSelectOption, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ZrcbText(t).c_str()));
        for (int t = 1055; t <= 1056; ++t)
            SendDlgItemMessage(dialog, kPrintOption, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ZrcbText(t).c_str()));
        SendDlgItemMessage(dialog, kSelectOption, CB_SETCURSEL, static_cast<WPARAM>(SelectOption()), 0);
        SendDlgItemMessage(dialog, kPrintOption, CB_SETCURSEL, static_cast<WPARAM>(PrintOption()), 0);
        SetDocPrintButtonText(dialog);
        std::snprintf(g_OffText, sizeof g_OffText, "%s", ZrcbText(100).c_str());
        std::snprintf(g_OnText, sizeof g_OnText, "%s", ZrcbText(101).c_str());
        FindDispatcher(dialog);
        SetDocListExtent(dialog);
        FillDocUnitList(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            // The counters start over when OK begins a run in state 1; in other states they belong
            // to a run under way.
            if (D.link.state == 1) {
                D.unitsDone = 0;
                D.current = 0;
                D.printer = -1;
            }
            RunEvent(dialog, 1);
            return TRUE;
        case IDCANCEL:
            // Without a dispatcher there is nothing to leave.
            if (D.link.state == 0) EndDialog(dialog, 1);
            else RunEvent(dialog, 2);
            return TRUE;
        case kSelectOption:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                WriteOption("SelectOption", static_cast<int>(SendDlgItemMessage(dialog, kSelectOption, CB_GETCURSEL, 0, 0)));
                SetDocPrintButtonText(dialog);
            }
            return TRUE;
        case kPrintOption:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                WriteOption("PrintOption", static_cast<int>(SendDlgItemMessage(dialog, kPrintOption, CB_GETCURSEL, 0, 0)));
                // The report form sets the width and the columns, so the extent and the lines
                // shown are both made anew.
                SetDocListExtent(dialog);
                ShowFunctionSettings(dialog);
            }
            return TRUE;
        case kGroups:
            if (HIWORD(wParam) == LBN_SELCHANGE) ShowFunctionSettings(dialog);
            return TRUE;
        }
        break;
    default: {
        const int event = CopyLinkEvent(msg, wParam, lParam);
        // A negative event means the message does not concern the link, and it is left to the
        // dialog manager.
        if (event >= 0) {
            RunEvent(dialog, event);
            return TRUE;
        }
    }
    }
    return FALSE;
}
