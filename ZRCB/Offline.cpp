// Offline programming: a parameter file's values copied into the
// description its header names, the description's values edited group by
// group and saved as a parameter file, and a parameter file printed as a
// setpoint list.
#include <cstring>

#include "CommonHelpers.h"
#include "SqlText.h"
#include "ZR32.h"
#include "ZRTBRUG.h"
#include "ZrcFile.h"
#include "Zrcb.h"

namespace {

// Length in characters of the lines Rule() draws across the printout, '=' under the column titles
// and '-' between groups.
constexpr int kWidth = 52;

// The database and file texts have a fixed size and may fill it to the last byte without a
// terminator, so the length is bounded by n instead of trusting a closing zero.
std::string Field(const char* text, size_t n) { return std::string(text, strnlen(text, n)); }
void Print(const std::string& text) { Prnt000PrintLine(text.c_str(), static_cast<int>(text.size())); }
void Rule(char c) { Print(std::string(kWidth, c)); }

// The row of a parameter of a description in a group from 1 on.
bool FindDescriptionRow(const char* desId, const uint8_t* entry, ZRCDES* row) {
    // The search is described twice: as an SQL condition in the request and as a binary key for
    // the same columns. A change to one has to be made in the other as well.
    DbExRequest req{};
    req.iSqlMode = 1;
    // The id ends up inside a quoted SQL literal, so it is escaped first. At most 14 characters
    // are read because the field need not be terminated.
    const std::string id = zrsql::EscapeText(std::string(desId, strnlen(desId, 14)));
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail,
                  "where szDesId = '%s' AND iBlockType = %d AND  iBlockNo = %d AND iParNo = %d AND iGrp >= 1",
                  id.c_str(), entry[0], entry[1], entry[2]);
#pragma pack(push, 1)
    // Packed key of 22 bytes: the 14-byte id followed by four 16-bit numbers, in the order
    // description, block type, block number, parameter number, group. The entry's one-byte numbers
    // are widened to fit it.
    struct {
        char desId[14];
        int16_t blockType, blockNo, parNo, group;
    } key{};
#pragma pack(pop)
    std::memcpy(key.desId, desId, strnlen(desId, 14));
    key.blockType = entry[0];
    key.blockNo = entry[1];
    key.parNo = entry[2];
    // Together with the greater-or-equal search this finds the parameter in whatever group from 1
    // on it belongs to. Rows of group 0 lie before the key and are passed over.
    key.group = 1;
    if (DbGetCEx("ZRCDES", 1, &key, sizeof key, row, sizeof(ZRCDES), DbOpGetGreaterOrEqual, 0, &req) != 0) return false;
    // A greater-or-equal search also succeeds on the next parameter, or on another description,
    // when the wanted one is absent. The hit therefore counts only if all parts of the key match.
    return std::strncmp(row->szDesId, desId, 14) == 0 && row->iBlockType == entry[0] && row->iBlockNo == entry[1] &&
           row->iParNo == entry[2] && row->iGrp >= 1;
}

// ---- conversion ----

bool g_convCancel = false;

// ---- the setpoint-file printout ----

struct FilePrint {
    char id[14] = {};
    // Raised by PrintFilePageHeader before it is printed, so it starts at 0 and the first page
    // shows 1.
    uint8_t page = 0;
    // Taken from the printer once the document is open. The line functions compare the printer's
    // current line number with it and change the page before they print, not after.
    int linesPerPage = 0;
    std::string path;
};
// State of the one printout in progress. PrintParamFile resets it at the start, so page number and
// id of an earlier print do not carry over.
FilePrint P;

void PrintFilePageHeader() {
    ZRTBRUG user{};
    DbRelGetC("ZRTBRUG", 0, &user, sizeof user, DbOpGetFirst, 0);
    DateTimeText now{};
    GetNowText(reinterpret_cast<char*>(&now));
    Print(ZrcbText(1010));
    char line[200];
    std::snprintf(line, sizeof line, "   %20s     %6s   %4s.%2s.%2s  %2s:%2s  %s %u",
                  Field(user.szBrugNavn, sizeof user.szBrugNavn).c_str(),
                  Field(user.szBrugInit, sizeof user.szBrugInit).c_str(), now.szYear, now.szMonth, now.szDay,
                  now.szHour, now.szMinute, ZrcbText(1011).c_str(), static_cast<unsigned>(++P.page));
    Print(line);
    Print("");
}

// The id is printed in two parts, its first 8 characters and the rest. With 13 characters,
// ABCDEFGHIJKLM becomes ABCDEFGH and IJKLM; an id of 8 or fewer leaves the second part blank.
// PrintFileSettings must have filled P.id before.
void PrintFileHeader() {
    const std::string id = Field(P.id, sizeof P.id);
    char line[300];
    std::snprintf(line, sizeof line, "%s %-8.8s %s %5s", ZrcbText(1001).c_str(), id.c_str(), ZrcbText(1002).c_str(),
                  id.size() > 8 ? id.c_str() + 8 : "");
    Print(line);
    std::snprintf(line, sizeof line, "%s  %-s", ZrcbText(1006).c_str(), P.path.c_str());
    Print(line);
    Print("");
}

void PrintFileColumnHeader() {
    char line[100];
    std::snprintf(line, sizeof line, "%-20s  %-20s  %9s", ZrcbText(1015).c_str(), ZrcbText(1016).c_str(),
                  ZrcbText(1017).c_str());
    Print(line);
    Rule('=');
}

// The column titles are repeated on a new page, but the file header with id and path is not; that
// one stands only at the start of the document.
void NewFilePage() {
    Prnt000NewPage();
    PrintFilePageHeader();
    PrintFileColumnHeader();
}

// Joins the two sources of a line: the texts come from the description row, the value from the
// matching entry in the file. A parameter the file has no entry for prints nothing and takes no
// line.
void PrintFileParamLine(const ZRCDES& row, const ZrcParamFile& file) {
    const uint8_t* e = FindFileEntry(file.records.data(), file.records.size(), row);
    if (!e) return;
    const std::string value = DecodeEntryValue(e, row);
    // Checked after the entry is found, so a missing parameter cannot cause a page change. With 60
    // lines per page the change comes as soon as the line number is 59.
    if (Prnt000GetLineNo() >= P.linesPerPage - 1) NewFilePage();
    char line[120];
    std::snprintf(line, sizeof line, "%-20s  %-20s  %9s", Field(row.szParText, 32).c_str(),
                  Field(row.szParDefText, 32).c_str(), value.c_str());
    Print(line);
}

// The file holds only the values, so the description its header names supplies groups, texts and
// order. The rows of group 15 are collected once and then printed at the head of each other group.
void PrintFileSettings(HWND owner) {
    ZrcParamFile file;
    const int refusal = ReadZrcFile(P.path, &file);
    if (refusal) {
        ShowTextMessage(owner, refusal, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The id has to be in P before the headers are printed and before the description is read, as
    // both use it as a terminated string. The last byte is forced to zero because the file's field
    // may be full.
    std::memcpy(P.id, file.header.id, sizeof P.id);
    P.id[13] = 0;
    PrintFileHeader();
    PrintFileColumnHeader();
    std::vector<ZRCDES> common;
    // The callback's result says whether to go on with the next row. Only rows with fAtt 1 are
    // kept, so this list needs no further test when it is printed.
    ForEachDescriptionRow(P.id, 0, 15, [&](const ZRCDES& d) {
        if (d.fAtt == 1) common.push_back(d);
        return true;
    });
    std::vector<int> groups;
    ForEachDescriptionRow(P.id, 1, -1, [&](const ZRCDES& d) {
        // Compares with the last group only, so it relies on the rows of a group arriving
        // together. Rows of the groups 1, 1, 2, 2, 15 give the list 1, 2, 15.
        if (groups.empty() || groups.back() != d.iGrp) groups.push_back(d.iGrp);
        // Group 255 is the highest one collected; the reading ends with its first row.
        return d.iGrp < 255;
    });
    for (int group : groups) {
        // Group 15 gets no section of its own, since its rows already appear in the other
        // sections.
        if (group == 15) continue;
        // Keeps room for the rule, the title, the blank line and at least one parameter, so that a
        // group title does not stand alone at the foot of a page.
        if (Prnt000GetLineNo() >= P.linesPerPage - 4) NewFilePage();
        std::vector<ZRCDES> rows;
        ForEachDescriptionRow(P.id, 0, static_cast<int16_t>(group), [&](const ZRCDES& d) {
            rows.push_back(d);
            return true;
        });
        Rule('-');
        char title[100];
        // The group's title is taken from its first row. That row exists because the group number
        // itself was read from a row of this description just before.
        std::snprintf(title, sizeof title, "%-30s      %-30s", Field(rows[0].szGrpText, 32).c_str(),
                      Field(rows[0].szGrpDefText, 32).c_str());
        Print(title);
        Print("");
        for (const ZRCDES& d : common) PrintFileParamLine(d, file);
        for (const ZRCDES& d : rows)
            if (d.fAtt == 1) PrintFileParamLine(d, file);
    }
}

// ---- dialog 53 ----

struct ParamLines {
    // Kept in step with the list box: the row at index i belongs to line i. ChangeLine depends on
    // this to get from the selected line to its row.
    std::vector<ZRCDES> rows;
    // Set by the group dialog before it opens the parameter dialog, which reads it when it fills
    // its list.
    int group = 0;
};
ParamLines L;

void FillParamLines(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_LIST2);
    // Filled again (the other texts, a changed value): the chosen line and
    // the top line stay.
    const LRESULT current = SendMessage(list, LB_GETCURSEL, 0, 0);
    const LRESULT top = SendMessage(list, LB_GETTOPINDEX, 0, 0);
    // Drawing is switched off while the list is emptied and refilled, and must be switched on
    // again at the end or the list stays unpainted.
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    L.rows.clear();
    auto add = [&](const ZRCDES& d) {
        // Returning true here skips the row but goes on reading. Rows beyond kMaxParamRows get
        // neither a list line nor an entry, so both stay the same length.
        if (d.fAtt != 1 || L.rows.size() >= static_cast<size_t>(kMaxParamRows)) return true;
        L.rows.push_back(d);
        char value[32] = {};
        uint32_t raw = 0;
        std::memcpy(&raw, d.Data.bytes, 4);
        FormatParamValue(0, value, d.byParType, d.fDec, raw);
        // The second text is used only if that mode is on and the row has one; otherwise the line
        // would have no name.
        const char* name = TxtMode() && d.szParDefText[0] ? d.szParDefText : d.szParText;
        char line[64];
        // Type 251 holds minutes and is shown as a time: 495 becomes 08:15. Both formats make a
        // line of 37 characters, so the values end in the same column.
        if (d.byParType == 251)
            std::snprintf(line, sizeof line, "%-27.27s     %02d:%02d", name, d.Data.tVal / 60, d.Data.tVal % 60);
        else
            std::snprintf(line, sizeof line, "%-27.27s %9s", name, value);
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        return true;
    };
    // The rows of group 15 go before those of the chosen group. For group 15 itself this step is
    // left out, as its rows would otherwise be listed twice.
    if (L.group != 0 && L.group != 15) ForEachDescriptionRow(g_Unit.szDesId, 0, 15, add);
    ForEachDescriptionRow(g_Unit.szDesId, 0, static_cast<int16_t>(L.group), add);
    // The selection is restored before the top line because setting a selection can scroll the
    // list.
    if (current != LB_ERR) SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(current), 0);
    if (top != LB_ERR) SendMessage(list, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
}

// Exactly one of the two buttons is visible, the one that switches to the other mode. The
// arithmetic needs IDC_CUSTOM_TEXTS to be IDC_DEFAULT_TEXTS + 1: mode 0 shows the first and hides
// the second, mode 1 the reverse.
void ShowTextModeButton(HWND dialog) {
    const int txt = TxtMode() ? 1 : 0;
    ShowWindow(GetDlgItem(dialog, IDC_DEFAULT_TEXTS + txt), SW_SHOW);
    ShowWindow(GetDlgItem(dialog, IDC_CUSTOM_TEXTS - txt), SW_HIDE);
}

// The mode is kept in the ini file, so it outlasts the dialog. Only the buttons are changed here;
// the caller has to refill its own list to show the other texts.
void SwitchTextMode(HWND dialog, WORD id) {
    WritePrivateProfileString("ZRCCtrl", "TxtMode", id == IDC_DEFAULT_TEXTS ? "1" : "0", TeskIniFile());
    ShowTextModeButton(dialog);
}

// The change dialog of a line; the new value goes into the description row.
void ChangeLine(HWND dialog) {
    const int sel = static_cast<int>(SendDlgItemMessage(dialog, IDC_LIST2, LB_GETCURSEL, 0, 0));
    if (sel < 0 || sel >= static_cast<int>(L.rows.size())) return;
    // A copy is edited, so leaving the change dialog without a result alters neither the list nor
    // the database.
    ZRCDES row = L.rows[static_cast<size_t>(sel)];
    // The change dialog is given its input through this global. It is reset as a whole first so
    // that nothing from an earlier change remains in it.
    g_Param = CurrentParameter{};
    g_Param.row = row;
    g_Param.write = 0;
    g_Param.storedOld = true;
    g_Param.owner = dialog;
    uint32_t raw = 0;
    std::memcpy(&raw, row.Data.bytes, 4);
    FormatParamValue(0, g_Param.valueText, row.byParType, row.fDec, raw);
    if (row.byParType == 251) std::snprintf(g_Param.valueText, sizeof g_Param.valueText, "%02d:%02d", row.Data.tVal / 60, row.Data.tVal % 60);
    // The line's row as the parameter view keeps it offline: the digital value is the stored value's low byte.
    ParamEntry entry{};
    entry.blockType = static_cast<uint16_t>(row.iBlockType);
    entry.blockNo = static_cast<uint16_t>(row.iBlockNo);
    entry.byParType = row.byParType;
    entry.parNo = row.iParNo;
    entry.iGrp = row.iGrp;
    // fAtt takes the low two bits and fDec the bits above: fAtt 1 and fDec 2 give 1 | 8 = 9.
    entry.flags = static_cast<uint8_t>(row.fAtt | (row.fDec << 2));
    entry.digital = row.Data.bytes[0];
    entry.line = static_cast<int16_t>(sel);
    if (SelectSetParDialog(dialog, &entry) != 1) return;
    // These four types use all 4 bytes of the value. The others are 16 bits wide, and for them
    // only the low word is replaced.
    if (row.byParType == 246 || row.byParType == 247 || row.byParType == 250 || row.byParType == 253)
        std::memcpy(row.Data.bytes, &g_Param.newValue, 4);
    else
        row.Data.wVal = static_cast<uint16_t>(g_Param.newValue);
    DbUpdateC("ZRCDES", 1, &row, sizeof row);
    // The rows are read from the database again, so the list shows what is stored and L.rows gets
    // the new value too.
    FillParamLines(dialog);
    SendDlgItemMessage(dialog, IDC_LIST2, LB_SETCURSEL, static_cast<WPARAM>(sel), 0);
}

}  // namespace

// ---- conversion ----

uint8_t CountSettableRows() {
    // Serves as the number of steps of the transfer bar, which is why it covers the same groups
    // from 1 on that the conversion writes to. The result is one byte, so 300 rows are reported as
    // 255 and not as 44.
    int n = 0;
    ForEachDescriptionRow(g_Unit.szDesId, 1, -1, [&](const ZRCDES& d) {
        n += d.fAtt == 1;
        return true;
    });
    return static_cast<uint8_t>(n > 255 ? 255 : n);
}

// Returns 0 after a message when the file is refused or does not fit the description, and 1 when
// the values are written. A cancel also returns 1, with no row written, since it is tested only
// during the lookup.
int ConvertFileToDescription(HWND dialog, const std::string& path) {
    ZrcParamFile file;
    const int refusal = ReadZrcFile(path, &file);
    if (refusal) {
        ShowTextMessage(dialog, refusal, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    // Cleared first and then filled with one byte less than its size, so the id stays terminated.
    // The lookups below and the later dialogs work on this id.
    std::memset(g_Unit.szDesId, 0, sizeof g_Unit.szDesId);
    std::memcpy(g_Unit.szDesId, file.header.id, sizeof g_Unit.szDesId - 1);
    SetDlgItemText(dialog, 501, g_Unit.szDesId);
    StartTransferBar(dialog, 201, CountSettableRows());
    // Every entry's row is looked up before any is changed, so that a file
    // that does not fit the description changes nothing.
    std::vector<ZRCDES> rows;
    for (const FieldbusRequest& r : file.records) {
        // In a record, byte 1 is the number of entries and the first entry starts at byte 2.
        // Entries differ in width, which follows from the type in their byte 3, so the offset has
        // to be advanced entry by entry.
        for (int k = 0, at = 2; k < r.data[1]; ++k) {
            // The loop runs inside the dialog's own message handler. Without pumping here a click
            // on Cancel would not be handled before the end, and the flag tested next would stay
            // false.
            PumpMessages();
            if (g_convCancel) return 1;
            const uint8_t* e = r.data + at;
            ZRCDES row{};
            if (!FindDescriptionRow(g_Unit.szDesId, e, &row)) {
                StopTransferBar(dialog, 201);
                ShowTextMessage(dialog, 431, MB_OK | MB_ICONEXCLAMATION);
                return 0;
            }
            // Only the value in the copied row changes; its texts, group and attributes remain as
            // read and are written back with it.
            ApplyEntryToData(e, &row.Data);
            rows.push_back(row);
            at += ZrcEntryWidth(e[3]);
        }
    }
    for (ZRCDES& row : rows) {
        DbUpdateC("ZRCDES", 1, &row, sizeof row);
        StepTransferBar(dialog, 201);
    }
    StopTransferBar(dialog, 201);
    return 1;
}

INT_PTR CALLBACK ZRCB051ConvFileProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    if (IsCtlColorMessage(msg)) return LightGrayBrush(wParam);
    switch (msg) {
    case WM_INITDIALOG:
        InitDialogWindow(g_Instance, dialog, IDD_CONVERTFILE, 0);
        g_convCancel = false;
        // Posted rather than called, so that WM_INITDIALOG returns and the dialog can appear
        // before the long conversion begins.
        PostMessage(dialog, WM_ZRCB_STEP, kStepNext, 0);
        return TRUE;
    case WM_ZRCB_STEP:
        if (!g_convCancel) EndDialog(dialog, ConvertFileToDescription(dialog, g_FileDlg.selected));
        return TRUE;
    case WM_COMMAND:
        // Any command ends the conversion. The flag is needed besides EndDialog because the
        // conversion may still be running further up the call stack and stops only when it sees
        // the flag.
        g_convCancel = true;
        EndDialog(dialog, 1);
        return TRUE;
    }
    return FALSE;
}

// ---- save ----

int SaveDescriptionAsFile(HWND owner, const std::string& path) {
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    ZRCDES first{};
    bool any = false;
    // Reads just the first row, whose szZRCId becomes the id in the file header; returning false
    // ends the reading.
    ForEachDescriptionRow(g_Unit.szDesId, 1, -1, [&](const ZRCDES& d) {
        first = d;
        any = true;
        return false;
    });
    std::vector<FieldbusRequest> records;
    FieldbusRequest r{};
    ForEachDescriptionRow(g_Unit.szDesId, 1, -1, [&](const ZRCDES& d) {
        if (d.fAtt != 1) return true;
        // A full record is put away only when another entry is due. The last, partly filled one is
        // added after the loop, and an empty one is not, so a description without settable rows
        // gives a file without records.
        if (r.data[1] >= kZrcMaxEntries) {
            records.push_back(r);
            r = FieldbusRequest{};
        }
        AppendValueEntry(&r, d);
        return true;
    });
    if (r.data[1] > 0) records.push_back(r);
    char id[14] = {};
    if (any) std::memcpy(id, first.szZRCId, sizeof id);
    const int failure = WriteZrcFile(path, id, records);
    // The cursor is put back before a message box can appear.
    SetCursor(old);
    if (failure) ShowTextMessage(owner, failure, MB_OK | MB_ICONINFORMATION);
    return failure;
}

// ---- print ----

void PrintParamFile(HWND owner, const std::string& path) {
    const int printer = Prnt000OpenPrinter(1, TeskIniFile());
    if (printer > 2) {
        ShowTextMessage(owner, 423, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (printer == 0 || printer == 1) {
        char name[40] = {};
        GetPrivateProfileString("ZRCCtrl", "PrintSetpointFN", "Print ZRC setpoint", name, sizeof name, TeskIniFile());
        Prnt000StartDoc(name);
        // Path and lines per page must be set before the first header, which already counts the
        // page.
        P = FilePrint{};
        P.path = path;
        P.linesPerPage = Prnt000GetLinesPerPage();
        PrintFilePageHeader();
        PrintFileSettings(owner);
        Rule('-');
        Prnt000EndDoc();
    }
    Prnt000ClosePrinter();
}

// The dialog is only shown while the print runs. It takes no commands and closes itself after the
// step it posted.
INT_PTR CALLBACK ZRCB051PrnFileProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    if (IsCtlColorMessage(msg)) return LightGrayBrush(wParam);
    switch (msg) {
    case WM_INITDIALOG:
        InitDialogWindow(g_Instance, dialog, IDD_PRINTFILE, 0);
        PostMessage(dialog, WM_ZRCB_STEP, kStepNext, 0);
        return TRUE;
    case WM_ZRCB_STEP:
        PrintParamFile(dialog, g_FileDlg.selected);
        EndDialog(dialog, 1);
        return TRUE;
    }
    return FALSE;
}

// ---- dialogs 52 and 53 ----

INT_PTR CALLBACK ZRCB051ZRCFctProgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    if (IsCtlColorMessage(msg)) return LightGrayBrush(wParam);
    switch (msg) {
    case WM_INITDIALOG:
        InitDialogWindow(g_Instance, dialog, IDD_OFFLINEFUNCTIONS, 0);
        EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
        ShowTextModeButton(dialog);
        if (!FillGroupList(dialog, IDC_LIST, true)) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        SetFocus(GetDlgItem(dialog, IDCANCEL));
        // FALSE tells Windows that the focus has been set here; with TRUE it would move it to the
        // default control.
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_LIST:
            if (HIWORD(wParam) == LBN_SELCHANGE) EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
            // A double click goes on into the OK case, so it opens the parameters of the line just
            // as the button does.
            if (HIWORD(wParam) != LBN_DBLCLK) return TRUE;
            [[fallthrough]];
        case IDOK: {
            const int sel = static_cast<int>(SendDlgItemMessage(dialog, IDC_LIST, LB_GETCURSEL, 0, 0));
            if (sel < 0 || sel >= g_View.lines) return TRUE;
            L.group = g_View.lineGroups[sel];
            DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_OFFLINEPARAMS), dialog, ZRCB051ZRCParProgProc, 0);
            return TRUE;
        }
        case 3:
            EnableWindow(GetDlgItem(dialog, 3), FALSE);
            // The file dialog returns 1 when a path was chosen and leaves it in
            // g_FileDlg.selected. The button stays disabled until saving is finished, then gets
            // the focus back.
            if (DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_SAVEFILE), dialog, ZRCB012SaveFileProc, 0) == 1)
                SaveDescriptionAsFile(dialog, g_FileDlg.selected);
            EnableWindow(GetDlgItem(dialog, 3), TRUE);
            SetFocus(GetDlgItem(dialog, 3));
            return TRUE;
        case IDC_DEFAULT_TEXTS:
        case IDC_CUSTOM_TEXTS:
            SwitchTextMode(dialog, LOWORD(wParam));
            FillGroupList(dialog, IDC_LIST, true);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

INT_PTR CALLBACK ZRCB051ZRCParProgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    if (IsCtlColorMessage(msg)) return LightGrayBrush(wParam);
    switch (msg) {
    case WM_INITDIALOG:
        InitDialogWindow(g_Instance, dialog, IDD_OFFLINEPARAMS, 0);
        EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
        ShowTextModeButton(dialog);
        FillParamLines(dialog);
        // A group without settable rows has nothing to edit: a message is shown and the dialog
        // ends while it is still being set up.
        if (L.rows.empty()) {
            EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
            ShowTextMessage(dialog, 412, MB_OK | MB_ICONINFORMATION);
            EndDialog(dialog, 0);
        }
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_LIST2:
            if (HIWORD(wParam) == LBN_SELCHANGE) EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
            if (HIWORD(wParam) == LBN_DBLCLK) ChangeLine(dialog);
            return TRUE;
        case IDOK: ChangeLine(dialog); return TRUE;
        case IDC_DEFAULT_TEXTS:
        case IDC_CUSTOM_TEXTS:
            SwitchTextMode(dialog, LOWORD(wParam));
            FillParamLines(dialog);
            return TRUE;
        case IDCANCEL:
            L.rows.clear();
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// ---- the loop of start mode 3 ----

void RunOfflineProgramming(HWND owner) {
    for (;;) {
        // Cleared before each opening, because a request left from the last round would send the
        // next choice to the printer.
        g_FileDlg.printRequest = false;
        if (DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_OFFLINEOPEN), owner, ZRCB012OpenFileProc, 0) != 1) break;
        if (g_FileDlg.printRequest) {
            DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_PRINTFILE), owner, ZRCB051PrnFileProc, 0);
            continue;
        }
        bool ok = true;
        // In list mode 0 a file was chosen, and its values are first copied into its description.
        // Otherwise the choice is the id of a description, which is edited directly. After
        // editing, the loop returns to the open dialog.
        if (g_FileDlg.listMode == 0) {
            ok = DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_CONVERTFILE), owner, ZRCB051ConvFileProc, 0) == 1;
        } else {
            std::memset(g_Unit.szDesId, 0, sizeof g_Unit.szDesId);
            std::snprintf(g_Unit.szDesId, sizeof g_Unit.szDesId, "%s", g_FileDlg.selected.c_str());
        }
        if (ok) DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_OFFLINEFUNCTIONS), owner, ZRCB051ZRCFctProgProc, 0);
    }
}
