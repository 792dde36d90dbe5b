// The description chooser and the group and parameter editors. The editors
// work on the temporary copy in TMPDES; the naming dialog writes it back.
#include "DescEditors.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CommonHelpers.h"
#include "DescriptionFile.h"
#include "ListPrint.h"
#include "SqlText.h"
#include "ZR32.h"

// Number of parameters marked for each of the two overview lists. ListDescriptionGroups counts
// them afresh from ZRCDES, the parameter editor adjusts them with each changed line, and closing
// that editor without keeping the changes takes its adjustments back.
OverviewCounters g_Overview;

namespace {

// Shows the wait cursor for the life of the object and restores the previous one on every way out
// of the scope, early returns included.
struct BusyCursor {
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    ~BusyCursor() { SetCursor(old); }
};

// Zeroes the whole field and copies at most N - 1 characters, so the text is terminated and no old
// bytes remain behind it. A 14-byte id field thus keeps 13 characters.
template <size_t N>
void PutText(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

std::string DlgText(HWND dialog, int id, int max) {
    std::vector<char> text(static_cast<size_t>(max) + 1, 0);
    GetDlgItemText(dialog, id, text.data(), max + 1);
    return text.data();
}

std::string ListLine(HWND list, LRESULT index) {
    // The length excludes the terminator that LB_GETTEXT also writes, hence the extra byte, which
    // the resize below removes again. An invalid index gives a negative length and an empty line.
    const LRESULT n = SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n < 0) return {};
    std::string text(static_cast<size_t>(n) + 1, '\0');
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::strlen(text.c_str()));
    return text;
}

// The part [from, to] of a line, without trailing blanks.
std::string Columns(const std::string& line, size_t from, size_t to) {
    // Both ends are inclusive: 0 to 30 takes 31 characters. A line that ends before the first
    // column yields an empty text.
    if (line.size() <= from) return {};
    std::string s = line.substr(from, to - from + 1);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// A column past the end reads as a blank, so short lines can be parsed without length checks.
char At(const std::string& line, size_t column) { return column < line.size() ? line[column] : ' '; }

std::string Shown(const char* id) {
    int kind = 0;
    return FormatDesIdForDisplay(kind, id);
}

// Cuts the id to the 13 characters an id field can hold before it is quoted as an SQL literal.
std::string QuotedId(const char* id) { return zrsql::QuoteText(Trimmed(id, 13)); }

// The rows of `table` under `id` that a query tail selects, in its order.
std::vector<ZRCDES> SelectRows(const char* table, const char* id, const std::string& tail) {
    return SelectDescriptionRows(table, id, tail, true, false);
}

// The copy's rows of one group, in parameter order.
std::vector<ZRCDES> TempGroupRows(int group) {
    // The ordering is relied on twice: ListGroupParameters fills the list in it, and
    // UpdateTempParameters walks the rows in it again to pair row i with line i.
    return SelectRows("TMPDES", TEMP_DES_ID,
                      "where szDesId = " + zrsql::QuoteText(TEMP_DES_ID) + " AND iGrp = " + std::to_string(group) +
                          " ORDER BY iBlockType ASC, iBlockNo ASC, iParNo ASC");
}

// The controller id of a description (its first group row); false when it has no rows.
bool FirstGroupRow(const char* desId, std::string& zrcId) {
    // Doubles as the test whether a description exists: rows with a negative group do not count,
    // and zrcId is left unchanged when none is found.
    const std::vector<std::string> ids = FirstColumn(
        ("SELECT szZRCId FROM ZRCDES WHERE szDesId = " + QuotedId(desId) + " AND iGrp >= 0 ORDER BY iGrp ASC LIMIT 1")
            .c_str());
    if (ids.empty()) return false;
    zrcId = ids[0];
    return true;
}

long CountWhere(const std::string& condition) {
    const std::vector<std::string> n = FirstColumn(("SELECT COUNT(*) FROM ZRCDES WHERE " + condition).c_str());
    // A query that returns no row counts as zero.
    return n.empty() ? 0 : std::atol(n[0].c_str());
}

// Lists the descriptions of one kind for the current device type. SQL narrows by iUSType; the kind
// is known only after FormatDesIdForDisplay has looked at the id, so that filter runs in the loop.
void ListDescriptions(HWND dialog, int wantedKind) {
    HWND list = GetDlgItem(dialog, IDC_DESLIST);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    // Painted, not dispatched: a click taken here would act on a half-built list.
    UpdateWindow(dialog);
    BusyCursor busy;
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    // A nonzero device type selects the types 36 and 37, zero selects 32 and 31.
    const bool ip = UploadDeviceType() != 0;
    char sql[256];
    std::snprintf(sql, sizeof sql,
                  "SELECT szDesId FROM ZRCDES WHERE szDesId > '0' AND (iUSType = %d OR iUSType = %d) GROUP BY szDesId",
                  ip ? 36 : 32, ip ? 37 : 31);
    for (const std::string& id : FirstColumn(sql)) {
        int kind = 0;
        const std::string shown = FormatDesIdForDisplay(kind, id.c_str());
        if (kind == wantedKind) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
    }
    EndRedraw(list, nullptr, TRUE);
}

}  // namespace

// ---- lines ----

std::string FormatGroupLine(const char* grpText, const char* grpDefText, int level) {
    // Builds fixed columns that ParseGroupLine reads back: texts at 0 and 32, each cut to 31
    // characters so a blank separates them, and the level marks at 64, 67 and 70. Level 75 gives
    // "-  +  -"; a level other than 51, 75 or 99 shows three minus signs.
    char line[96];
    std::snprintf(line, sizeof line, "%-32s%-32s%c  %c  %c", Trimmed(grpText, 31).c_str(),
                  Trimmed(grpDefText, 31).c_str(), level == 51 ? '+' : '-', level == 75 ? '+' : '-',
                  level == 99 ? '+' : '-');
    return line;
}

// Reverses FormatGroupLine, so the column numbers of both must change together. A null text gives
// an empty line.
void ParseGroupLine(const char* text, GroupLine& out) {
    const std::string line = text ? text : "";
    out = GroupLine{};
    PutText(out.szGrpText, Columns(line, 0, 30));
    PutText(out.szGrpDefText, Columns(line, 32, 62));
    // Without any plus sign the level is 0, meaning it can't be told from the text; SelectedGroup
    // then takes it from the item data.
    out.iGrpAut = At(line, 64) == '+' ? 51 : At(line, 67) == '+' ? 75 : At(line, 70) == '+' ? 99 : 0;
}

// Lays the parameter out in 80 fixed columns: default text from 0, custom text from 33, overview
// mark at 66, priority at 70 and the two list marks at 77 and 79. ParseParameterLine depends on
// these positions, because the list box text is where edits are kept until OK.
std::string FormatParameterLine(const ParameterLine& p, bool alarmGroup) {
    std::string line(80, ' ');
    const std::string def = Trimmed(p.defText, 32), custom = Trimmed(p.customText, 32);
    // As many characters are replaced as are inserted, so the line keeps its length and the later
    // columns don't shift.
    line.replace(0, std::min<size_t>(def.size(), 32), def.substr(0, 32));
    line.replace(33, std::min<size_t>(custom.size(), 32), custom.substr(0, 32));
    line[66] = p.flags & kParOverview ? '+' : '-';
    if (alarmGroup) {
        line[68] = '/';
        // Priorities are stored from 0 but shown from 1: a stored 2 appears as '3', and the parser
        // subtracts the '1' again.
        line[70] = static_cast<char>('1' + (p.flags & kParPrio));
    }
    line[77] = p.flags & kParList1 ? '1' : '-';
    line[79] = p.flags & kParList2 ? '2' : '-';
    return line;
}

// Turns a list line back into texts and flags. The caller must pass the same alarmGroup value as
// for formatting, since priority is written and read for the alarm group alone.
void ParseParameterLine(const char* text, bool alarmGroup, ParameterLine& out) {
    const std::string line = text ? text : "";
    out = ParameterLine{};
    PutText(out.defText, Columns(line, 0, 30));
    PutText(out.customText, Columns(line, 33, 63));
    const char prio = At(line, 70);
    // Anything but '1' to '4' leaves the priority at 0.
    if (alarmGroup && prio >= '1' && prio <= '4') out.flags |= static_cast<uint8_t>(prio - '1');
    // The test is for "not a minus sign", here and for the two list marks, so a blank counts as
    // set. FormatParameterLine puts either the mark or a minus sign in these columns.
    if (At(line, 66) != '-') out.flags |= kParOverview;
    if (At(line, 77) != '-') out.flags |= kParList1;
    if (At(line, 79) != '-') out.flags |= kParList2;
}

// ---- lists ----

void ListDefaultDescriptions(HWND dialog) { ListDescriptions(dialog, kDesDefault); }
void ListCustomDescriptions(HWND dialog) { ListDescriptions(dialog, kDesCustom); }

// Lists the groups of a stored description and returns 1, or 0 when the marker row described below
// is present; the group editor then keeps Save disabled. As side effects it sets g_EditedZrcId and
// recounts g_Overview.
int ListDescriptionGroups(HWND dialog, const char* desId) {
    HWND list = GetDlgItem(dialog, IDC_LINES);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    BusyCursor busy;
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    const std::string id = QuotedId(desId);
    // With a nonzero device type groups are merged by their text and those of level 100 are left
    // out; otherwise there is one line for each group number.
    const std::string tail = UploadDeviceType() != 0
                                 ? "where szDesId = " + id + " AND iGrp >= 0 AND iGrpAut != 100 GROUP BY szGrpText "
                                   "ORDER BY iGrp ASC"
                                 : "where szDesId = " + id + " AND iGrp >= 0 GROUP BY iGrp ORDER BY iGrp ASC";
    int result = 1;
    for (const ZRCDES& r : SelectRows("ZRCDES", desId, tail)) {
        // For the types 36 and 37 a row of group 0 is listed only when its text is "Alarms".
        if ((r.iUSType == 36 || r.iUSType == 37) && r.iGrp == 0 && Trimmed(r.szGrpText, 32) != "Alarms") continue;
        // A row of group 16 whose block type, block number and parameter number are all 0 is a
        // marker, not a group: it changes the result and gets no line.
        if (r.iGrp == 16 && r.iBlockType == 0 && r.iBlockNo == 0 && r.iParNo == 0) {
            result = 0;
            continue;
        }
        // Overwritten for each listed group, so the last one decides.
        PutText(g_EditedZrcId, Trimmed(r.szZRCId, sizeof r.szZRCId));
        const std::string line = FormatGroupLine(r.szGrpText, r.szGrpDefText, r.iGrpAut);
        // The index returned by the list box is used for the item data, so the level lands on the
        // right line wherever the string was placed.
        const LRESULT at = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        // A level none of the three keeps its value for the group's look-ups.
        SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(at), r.iGrpAut);
    }
    // Every marked parameter of the description counts towards its overview list.
    g_Overview.list1 = static_cast<int>(CountWhere("szDesId = " + id + " AND fCustom1 = 1"));
    g_Overview.list2 = static_cast<int>(CountWhere("szDesId = " + id + " AND fCustom2 = 1"));
    EndRedraw(list, nullptr, TRUE);
    return result;
}

// Lists the parameters of one group from TMPDES, not from ZRCDES, so earlier unsaved edits show up
// again. LoadGroupIntoTemp has to have run for the group first.
void ListGroupParameters(HWND dialog, int group) {
    HWND list = GetDlgItem(dialog, IDC_LINES);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    BusyCursor busy;
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    for (const ZRCDES& r : TempGroupRows(group)) {
        ParameterLine p{};
        PutText(p.defText, Trimmed(r.szParText, sizeof r.szParText));
        // The second column, which the user edits, comes from szParDefText; UpdateTempParameters
        // writes it back to the same field.
        PutText(p.customText, Trimmed(r.szParDefText, sizeof r.szParDefText));
        // Packs the row into the flag byte: the low two bits of fAPrio are the priority. The
        // overview flag is not stored in the row but derived from membership in either list.
        p.flags = static_cast<uint8_t>((r.fAPrio & 3) | (r.fCustom1 ? kParList1 : 0) | (r.fCustom2 ? kParList2 : 0));
        if (r.fCustom1 || r.fCustom2) p.flags |= kParOverview;
        const std::string line = FormatParameterLine(p, group == 0);
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
    EndRedraw(list, nullptr, TRUE);
}

// Carries the edited list lines back to the group's rows in TMPDES. The default text links a line
// to its row, since a line holds no key. Returns 1 when at least one row differed from its line,
// otherwise 0; the parameter editor hands this on as its result.
int UpdateTempParameters(HWND dialog, int group) {
    BusyCursor busy;
    HWND list = GetDlgItem(dialog, IDC_LINES);
    const LRESULT count = SendMessage(list, LB_GETCOUNT, 0, 0);
    std::vector<ParameterLine> lines(static_cast<size_t>(std::max<LRESULT>(count, 0)));
    for (size_t i = 0; i < lines.size(); ++i) ParseParameterLine(ListLine(list, static_cast<LRESULT>(i)).c_str(), group == 0, lines[i]);
    int changed = 0;
    size_t index = 0;
    for (ZRCDES r : TempGroupRows(group)) {
        const std::string text = Trimmed(r.szParText, sizeof r.szParText);
        const ParameterLine* line = nullptr;
        // The line at the row's own position is tried first. If rows 4 and 7 both read "Temp",
        // each gets its own line, whereas the search below would give both the first one.
        if (index < lines.size() && Trimmed(lines[index].defText, 32) == text) line = &lines[index];
        for (size_t i = 0; !line && i < lines.size(); ++i)
            if (Trimmed(lines[i].defText, 32) == text) line = &lines[i];
        // Advances even when the row finds no line, so that later rows still meet their own
        // positions.
        ++index;
        // A row without a matching line stays as it is.
        if (!line) continue;
        const uint8_t prio = line->flags & kParPrio;
        const uint8_t in1 = line->flags & kParList1 ? 1 : 0, in2 = line->flags & kParList2 ? 1 : 0;
        // Compared before the fields are overwritten below; afterwards the difference would be
        // gone.
        if (Trimmed(r.szParDefText, sizeof r.szParDefText) != Trimmed(line->customText, 32) || r.fAPrio != prio ||
            r.fCustom1 != in1 || r.fCustom2 != in2)
            changed = 1;
        PutText(r.szParText, Trimmed(line->defText, 32));
        PutText(r.szParDefText, Trimmed(line->customText, 32));
        r.fAPrio = prio;
        r.fCustom1 = in1;
        r.fCustom2 = in2;
        // Written for each matched row, changed or not; only the return value depends on a
        // difference.
        DbUpdateC("TMPDES", 1, &r, sizeof r);
    }
    return changed;
}

// ---- the chooser ----

namespace {

// State of the open chooser: the command to run, the state for TakeDialogEvent, the kind of list
// on display and the last description chosen. WM_INITDIALOG resets it.
struct Chooser {
    int command = kChooseEdit;
    int state = 0;
    int listKind = 0;  // 1 default descriptions listed, 0 custom
    char desId[14] = {};
};
Chooser g_chooser;

// These are locked while a delete, export or print runs, so that no second command can start in
// the middle of it.
constexpr int kChooserControls[] = {IDOK,        IDCANCEL,   IDC_NAME,   IDC_DESLIST, IDC_DEFAULT,
                                    IDC_CUSTOMRADIO, IDC_DEVZRA, IDC_DEVZRSC, IDC_EXTENDED};

void EnableChooserControls(HWND dialog, bool enable) {
    for (int id : kChooserControls) EnableWindow(GetDlgItem(dialog, id), enable ? TRUE : FALSE);
}

// Repeats the listing for the kind now on display, after a command may have added or removed
// descriptions.
void RelistDescriptions(HWND dialog) {
    if (g_chooser.listKind == 1) ListDefaultDescriptions(dialog);
    else ListCustomDescriptions(dialog);
}

void ClearChosen(HWND dialog) {
    SetDlgItemText(dialog, IDC_ZRCID, "");
    SetDlgItemText(dialog, IDC_NAME, "");
}

// Shows the chosen description and the controller id of a custom one.
void ShowChosen(HWND dialog) {
    // Without a selection the shown name and the chosen id stay as they were.
    char id[14] = {};
    if (!GetSelectedDescription(dialog, IDC_DESLIST, id)) return;
    PutText(g_chooser.desId, id);
    int kind = 0;
    SetDlgItemText(dialog, IDC_NAME, FormatDesIdForDisplay(kind, id).c_str());
    std::string zrcId;
    // The controller id is read from the description's lowest group. A default description, or one
    // without group rows, clears the field.
    if (kind == kDesCustom && FirstGroupRow(id, zrcId)) SetDlgItemText(dialog, IDC_ZRCID, Shown(zrcId.c_str()).c_str());
    else SetDlgItemText(dialog, IDC_ZRCID, "");
}

// Runs the command on the name in the edit field, not on the list selection, so a typed name works
// as well. The name has to parse as a default or custom id and have group rows, otherwise text 525
// is shown and nothing happens.
void RunChosen(HWND dialog) {
    std::string typed = DlgText(dialog, IDC_NAME, 33);
    while (!typed.empty() && typed.back() == ' ') typed.pop_back();
    int kind = 0;
    char id[14] = {};
    ParseDesIdFromDisplay(kind, id, typed.c_str());
    TrimTrailingBlanks(id);
    std::string zrcId;
    // Blanking the id sends an unsupported kind into the same message as a description that
    // doesn't exist.
    if (kind != kDesDefault && kind != kDesCustom) id[0] = 0;
    if (!id[0] || !FirstGroupRow(id, zrcId)) {
        CfgMessageBoxId(dialog, 525, MB_OK | MB_ICONWARNING);
        return;
    }
    PutText(g_chooser.desId, id);
    HWND list = GetDlgItem(dialog, IDC_DESLIST);
    // Saved before a command rebuilds the list and restored at the end, so the user keeps the
    // scroll position.
    const LRESULT top = SendMessage(list, LB_GETTOPINDEX, 0, 0);
    switch (g_chooser.command) {
    case kChooseDelete:
        EnableChooserControls(dialog, false);
        // The list is rebuilt and the deletion logged only after a confirmed delete; any other
        // answer leaves the selection and the fields alone.
        if (ConfirmAndDeleteDescription(dialog, id) == IDYES) {
            WriteEventLogEntry((CfgText(606) + ": " + Shown(id)).c_str());
            RelistDescriptions(dialog);
            ClearChosen(dialog);
        }
        EnableChooserControls(dialog, true);
        SetFocus(GetDlgItem(dialog, IDCANCEL));
        break;
    case kChooseExport:
        EnableChooserControls(dialog, false);
        // The export dialog returns 1 to go ahead; any other result writes no file.
        if (RunModalDialog(Cfgload018ExportToProc, IDD_EXPORTDES, g_Instance, dialog, reinterpret_cast<LPARAM>(id)) == 1)
            WriteDescriptionFile(dialog, id);
        EnableChooserControls(dialog, true);
        SetFocus(GetDlgItem(dialog, IDCANCEL));
        break;
    case kChoosePrint: {
        BusyCursor busy;
        EnableChooserControls(dialog, false);
        const std::string name = DlgText(dialog, IDC_NAME, 33);
        PrintDescriptionOrUnitList(dialog, 1, id, name.c_str());
        EnableChooserControls(dialog, true);
        SetFocus(GetDlgItem(dialog, IDOK));
        break;
    }
    default:
        // The group editor collects its edits in TMPDES, so it has to start with an empty copy.
        // The list is rebuilt afterwards because the editor can save descriptions.
        ClearTempDescription(dialog);
        RunModalDialog(Cfgload011Cmd_sel_ZRC_proc, IDD_GROUPEDIT, g_Instance, dialog, reinterpret_cast<LPARAM>(id));
        RelistDescriptions(dialog);
        ClearChosen(dialog);
        break;
    }
    // LB_ERR would be negative, hence the lower bound of 0.
    SendMessage(list, LB_SETTOPINDEX, static_cast<WPARAM>(std::max<LRESULT>(top, 0)), 0);
}

// Carries out the action number that TakeDialogEvent returned for an event. Numbers not handled
// here do nothing.
void DescriptionChooserAction(HWND dialog, int action) {
    switch (action) {
    case 1:
        // The progress bar is attached for every command but edit, so it is detached under the
        // same condition.
        if (g_chooser.command != kChooseEdit) DetachInlineProgress(dialog, IDC_BAR);
        EndDialog(dialog, IDOK);
        break;
    // Both actions show the selection; action 2 also makes OK available.
    case 2: case 5:
        ShowChosen(dialog);
        if (action == 2) EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
        break;
    case 6: RunChosen(dialog); break;
    // Posted, so that event 0 is handled after the current message has returned.
    case 7: PostMessage(dialog, WM_CFG_EVENT, 0, 0); break;
    case 8:
        // Relists only when the other kind is on display. Code that needs a fresh default list
        // therefore sets listKind to 0 before it raises the event.
        if (g_chooser.listKind == 0) {
            ClearChosen(dialog);
            ListDefaultDescriptions(dialog);
            g_chooser.listKind = 1;
        }
        break;
    case 9:
        if (g_chooser.listKind == 1) {
            ClearChosen(dialog);
            ListCustomDescriptions(dialog);
            g_chooser.listKind = 0;
        }
        break;
    default: break;
    }
}

// Passes an event through the table selected by 4, with the chooser's state. Action 0 means there
// is nothing to do.
void ChooserEvent(HWND dialog, int event) {
    if (const int action = TakeDialogEvent(4, g_chooser.state, event)) DescriptionChooserAction(dialog, action);
}

// Text numbers of the label and the caption for a command. The table also defines which commands
// the chooser accepts.
struct ChooserTexts {
    int command, label, caption;
};
constexpr ChooserTexts kChooserTexts[] = {
    {kChooseEdit, 538, 530}, {kChooseDelete, 535, 534}, {kChooseExport, 537, 536}, {kChoosePrint, 533, 532}};

}  // namespace

INT_PTR CALLBACK Cfgload010CmdSelDesFileProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        g_chooser = Chooser{};
        // A nonzero lParam names the command directly; otherwise it follows from the program mode.
        const int command = lParam ? static_cast<int>(lParam) : CommandOfMode(g_Mode);
        // A command that is missing from the table falls back to editing.
        g_chooser.command = kChooseEdit;
        for (const ChooserTexts& t : kChooserTexts)
            if (t.command == command) g_chooser.command = command;
        // The resource template creates these controls hidden because other dialogs share it, so
        // the chooser has to show them itself.
        for (int id : {int(IDC_ZRCID), int(IDC_DEVZRA), int(IDC_DEVZRSC)}) ShowWindow(GetDlgItem(dialog, id), SW_SHOW);
        CheckRadioButton(dialog, IDC_DEVZRA, IDC_DEVZRSC, UploadDeviceType() == 0 ? IDC_DEVZRA : IDC_DEVZRSC);
        if (g_chooser.command != kChooseEdit) {
            AttachInlineProgress(dialog, IDC_BAR, 100);
            ShowInlineProgress(dialog, IDC_BAR, IDC_BARFRAME1, IDC_BARFRAME2, false);
        }
        InitDialogWindow(g_Instance, dialog, IDD_DESCRIPTION, 0);
        for (const ChooserTexts& t : kChooserTexts)
            if (t.command == g_chooser.command) {
                SetDlgItemText(dialog, IDC_CHOOSERLABEL, CfgText(t.label, 26).c_str());
                SetWindowText(dialog, CfgText(t.caption, 50).c_str());
            }
        if (g_chooser.command == kChoosePrint) {
            ShowWindow(GetDlgItem(dialog, IDC_EXTENDED), SW_SHOW);
            CheckDlgButton(dialog, IDC_EXTENDED,
                           GetPrivateProfileInt("Configuration", "ZRCLayOut", 0, TeskIniFile()) ? BST_CHECKED : BST_UNCHECKED);
        }
        SendDlgItemMessage(dialog, IDC_NAME, EM_LIMITTEXT, 32, 0);
        CheckRadioButton(dialog, IDC_DEFAULT, IDC_CUSTOMRADIO, IDC_DEFAULT);
        // The list counts as "custom" although it is still empty. The posted IDC_DEFAULT then
        // passes the check in action 8 and fills it by the same path as a click.
        g_chooser.listKind = 0;
        PostMessage(dialog, WM_COMMAND, IDC_DEFAULT, 0);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: ChooserEvent(dialog, 1); break;
        case IDCANCEL: ChooserEvent(dialog, 2); break;
        case IDC_DESLIST:
            if (HIWORD(wParam) == LBN_DBLCLK) ChooserEvent(dialog, 1);
            else if (HIWORD(wParam) == LBN_SELCHANGE) ChooserEvent(dialog, 3);
            break;
        case IDC_DEVZRA: case IDC_DEVZRSC:
            // Stored before the list is rebuilt, since ListDescriptions selects its rows by device
            // type.
            WritePrivateProfileString("Upload", "DeviceType", LOWORD(wParam) == IDC_DEVZRA ? "0" : "1", TeskIniFile());
            CheckRadioButton(dialog, IDC_DEFAULT, IDC_CUSTOMRADIO, IDC_DEFAULT);
            // Forces action 8 to relist even if default descriptions are already shown, because
            // they belong to the previous device type.
            g_chooser.listKind = 0;
            ChooserEvent(dialog, 5);
            break;
        case IDC_DEFAULT: ChooserEvent(dialog, 5); break;
        case IDC_CUSTOMRADIO: ChooserEvent(dialog, 6); break;
        case IDC_EXTENDED:
            WritePrivateProfileString("Configuration", "ZRCLayOut",
                                      IsDlgButtonChecked(dialog, IDC_EXTENDED) == BST_CHECKED ? "1" : "0", TeskIniFile());
            break;
        default: break;
        }
        return TRUE;
    case WM_CFG_EVENT:
        // Only the events that are meant to be posted get through; other values are ignored.
        if (wParam == 0 || wParam == 5 || wParam == 6) ChooserEvent(dialog, static_cast<int>(wParam));
        return TRUE;
    }
    return FALSE;
}

// ---- the group editor ----

namespace {

// State of the group editor. pending is set when TMPDES holds changes that have not been saved; a
// successful save clears it.
struct GroupEditor {
    int state = 0;
    bool pending = false;
    char desId[14] = {};
    std::string caption;  // the dialog's own caption, before the id
};
GroupEditor g_groups;

// Rebuilds the caption from the untouched prefix, so repeated calls don't string ids together.
void GroupCaption(HWND dialog) {
    SetWindowText(dialog, (g_groups.caption + Shown(g_groups.desId)).c_str());
}

void EnableGroupButtons(HWND dialog, std::initializer_list<int> ids, bool enable) {
    for (int id : ids) EnableWindow(GetDlgItem(dialog, id), enable ? TRUE : FALSE);
}

// The selected line; false when none is selected.
bool SelectedGroup(HWND dialog, GroupLine& line) {
    HWND list = GetDlgItem(dialog, IDC_LINES);
    const LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
    if (sel < 0) return false;
    ParseGroupLine(ListLine(list, sel).c_str(), line);
    // A level such as 100 has no mark in the line and parses as 0; the item data set while listing
    // gives back the real value.
    if (line.iGrpAut == 0) line.iGrpAut = static_cast<int16_t>(SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
    return true;
}

// Builds the record that is handed to the parameter editor and to UpdateTempGroupTexts. The id
// comes from g_groups, so g_groups must already be set up.
GroupSelection SelectionOf(int group, const char* def, const char* custom, int level) {
    GroupSelection s{};
    PutText(s.szDesId, Trimmed(g_groups.desId, 13));
    s.iGrp = static_cast<int16_t>(group);
    PutText(s.szGrpText, Trimmed(def, 32));
    PutText(s.szGrpDefText, Trimmed(custom, 32));
    s.iGrpAut = static_cast<int16_t>(level);
    return s;
}

// A list box has no message to replace a text, so the line is deleted and inserted again at the
// same index. That loses its item data and the selection, and both have to be set anew.
void RefreshGroupLine(HWND dialog, const GroupSelection& s) {
    HWND list = GetDlgItem(dialog, IDC_LINES);
    const LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
    if (sel < 0) return;
    const std::string line = FormatGroupLine(s.szGrpText, s.szGrpDefText, s.iGrpAut);
    SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(sel), 0);
    SendMessage(list, LB_INSERTSTRING, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(line.c_str()));
    SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(sel), s.iGrpAut);
    SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(sel), 0);
}

// Carries out the group editor's actions. Edits go into TMPDES and set pending; ZRCDES is left to
// the naming dialog of action 5.
void GroupEditorAction(HWND dialog, int action) {
    GroupLine line{};
    switch (action) {
    case 1: EndDialog(dialog, IDOK); break;
    case 2:
        if (!SelectedGroup(dialog, line)) break;
        // A level other than 51, 75 or 99 passes 0, which matches none of the three buttons.
        CheckRadioButton(dialog, IDC_LOW, IDC_HIGH,
                         line.iGrpAut == 51 ? IDC_LOW : line.iGrpAut == 75 ? IDC_MEDIUM : line.iGrpAut == 99 ? IDC_HIGH : 0);
        SetDlgItemText(dialog, IDC_GROUPBOX, line.szGrpText);
        // Without a custom text the default text is offered as a starting point.
        SetDlgItemText(dialog, IDC_GROUPTEXT, line.szGrpDefText[0] ? line.szGrpDefText : line.szGrpText);
        EnableGroupButtons(dialog, {IDC_EDITGROUP, IDC_CHANGEGROUP}, true);
        SetFocus(GetDlgItem(dialog, IDC_GROUPTEXT));
        break;
    // Closing branches here: event 5 when changes are pending, event 6 when there are none.
    case 3: PostMessage(dialog, WM_CFG_EVENT, g_groups.pending ? 5 : 6, 0); break;
    case 4: {
        if (!SelectedGroup(dialog, line)) break;
        // The group has to be in TMPDES before the parameter editor opens, because that dialog
        // lists and updates the copy. The number returned here identifies the group for it.
        const int group = LoadGroupIntoTemp(dialog, g_groups.desId, line);
        GroupSelection s = SelectionOf(group, line.szGrpText, line.szGrpDefText, line.iGrpAut);
        const int changed = RunModalDialog(Cfgload013Cmd_ZRC_param_proc, IDD_PARAMEDIT, g_Instance, dialog,
                                           reinterpret_cast<LPARAM>(&s));
        // Once set, pending must survive a later visit that changes nothing, so a result of 0 does
        // not reset it.
        if (!g_groups.pending) g_groups.pending = changed == 1;
        break;
    }
    case 5:
        // The dialog gets the editor's own id buffer, not a copy; the caption is rebuilt from that
        // buffer afterwards. After a result of 1 the temporary copy is no longer needed and is
        // cleared.
        if (RunModalDialog(Cfgload012Cmd_save_des_file_proc, IDD_SAVEDES, g_Instance, dialog,
                           reinterpret_cast<LPARAM>(g_groups.desId)) == 1) {
            g_groups.pending = false;
            ClearTempDescription(dialog);
        }
        GroupCaption(dialog);
        break;
    case 6: {
        const std::initializer_list<int> buttons = {IDCANCEL, IDC_SAVEGROUP, IDC_EDITGROUP, IDC_CHANGEGROUP};
        // The buttons are off while the question is open and come back on whatever the answer. Yes
        // posts event 7, No posts event 6, and Cancel posts nothing, so the editor stays open.
        EnableGroupButtons(dialog, buttons, false);
        const int answer = CfgMessageBox(dialog, CfgText(522), MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDYES) PostMessage(dialog, WM_CFG_EVENT, 7, 0);
        else if (answer == IDNO) PostMessage(dialog, WM_CFG_EVENT, 6, 0);
        EnableGroupButtons(dialog, buttons, true);
        SetFocus(GetDlgItem(dialog, IDCANCEL));
        break;
    }
    case 7:
        // Drops the edits in TMPDES before event 0 is posted.
        ClearTempDescription(dialog);
        PostMessage(dialog, WM_CFG_EVENT, 0, 0);
        break;
    case 9: {
        if (!SelectedGroup(dialog, line)) break;
        const int group = LoadGroupIntoTemp(dialog, g_groups.desId, line);
        // With neither Low nor Medium checked the level becomes 99, also when no button is checked
        // at all.
        const int level = IsDlgButtonChecked(dialog, IDC_LOW) == BST_CHECKED      ? 51
                          : IsDlgButtonChecked(dialog, IDC_MEDIUM) == BST_CHECKED ? 75
                                                                                  : 99;
        const std::string def = DlgText(dialog, IDC_GROUPBOX, 32), custom = DlgText(dialog, IDC_GROUPTEXT, 32);
        // A nonzero result rejects the text: the focus returns to the field, and neither the group
        // texts in TMPDES nor the list line change.
        if (CheckSpecialCharacters(custom.c_str())) {
            SetFocus(GetDlgItem(dialog, IDC_GROUPTEXT));
            break;
        }
        const GroupSelection s = SelectionOf(group, def.c_str(), custom.c_str(), level);
        const int changed = UpdateTempGroupTexts(dialog, s);
        RefreshGroupLine(dialog, s);
        if (!g_groups.pending) g_groups.pending = changed == 1;
        break;
    }
    default: break;
    }
}

// Same mechanism as ChooserEvent, with table 5 and the group editor's own state.
void GroupEvent(HWND dialog, int event) {
    if (const int action = TakeDialogEvent(5, g_groups.state, event)) GroupEditorAction(dialog, action);
}

}  // namespace

INT_PTR CALLBACK Cfgload011Cmd_sel_ZRC_proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        g_groups = GroupEditor{};
        // The id is copied, so the editor doesn't depend on the caller's buffer. A null lParam
        // leaves it empty.
        if (lParam) PutText(g_groups.desId, Trimmed(reinterpret_cast<const char*>(lParam), 13));
        InitDialogWindow(g_Instance, dialog, IDD_GROUPEDIT, 0);
        char caption[64] = {};
        // The prefix is captured once, before GroupCaption appends the id.
        GetWindowText(dialog, caption, sizeof caption);
        g_groups.caption = caption;
        GroupCaption(dialog);
        // 31 characters is what a group line can show and ParseGroupLine can read back.
        SendDlgItemMessage(dialog, IDC_GROUPTEXT, EM_LIMITTEXT, 31, 0);
        // Listing the groups also decides whether saving is possible; the marker row of group 16
        // keeps the button disabled.
        EnableWindow(GetDlgItem(dialog, IDC_SAVEGROUP), ListDescriptionGroups(dialog, g_groups.desId) == 1);
        // There is nothing to edit or change until a line is selected; action 2 enables both.
        EnableGroupButtons(dialog, {IDC_EDITGROUP, IDC_CHANGEGROUP}, false);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_EDITGROUP: GroupEvent(dialog, 1); break;
        case IDCANCEL: GroupEvent(dialog, 2); break;
        case IDC_SAVEGROUP: GroupEvent(dialog, 3); break;
        case IDC_CHANGEGROUP: GroupEvent(dialog, 8); break;
        case IDC_LINES:
            if (HIWORD(wParam) == LBN_DBLCLK) GroupEvent(dialog, 1);
            else if (HIWORD(wParam) == LBN_SELCHANGE) GroupEvent(dialog, 4);
            break;
        default: break;
        }
        return TRUE;
    case WM_CFG_EVENT:
        if (wParam == 0 || (wParam >= 5 && wParam <= 7)) GroupEvent(dialog, static_cast<int>(wParam));
        return TRUE;
    }
    return FALSE;
}

// ---- the parameter editor ----

namespace {

// State of the parameter editor. result is what the dialog returns; it stays 0 until OK has
// written the lines to TMPDES, so any other way out reports no change.
struct ParameterEditor {
    GroupSelection group{};
    bool pending = false;
    int result = 0;
    int moved1 = 0, moved2 = 0;  // this dialog's changes of the two counters
    bool wasIn1 = false, wasIn2 = false;
};
ParameterEditor g_params;

// Group 0 holds the alarms, and it is the only group with priorities.
bool AlarmGroup() { return g_params.group.iGrp == 0; }

void ShowParameter(HWND dialog, const ParameterLine& p) {
    SetDlgItemText(dialog, IDC_PARBOX, std::string(32, ' ').c_str());
    SetDlgItemText(dialog, IDC_PARBOX, p.defText);
    // As in the group editor, an empty custom text is replaced by the default text for editing.
    SetDlgItemText(dialog, IDC_PARTEXT, p.customText[0] ? p.customText : p.defText);
    SendDlgItemMessage(dialog, IDC_PARTEXT, EM_SETSEL, 0, -1);
    // The four buttons have consecutive ids, so the stored priority is the offset: priority 2
    // checks IDC_PRIO1 + 2, the button labelled 3.
    if (AlarmGroup()) CheckRadioButton(dialog, IDC_PRIO1, IDC_PRIO1 + 3, IDC_PRIO1 + (p.flags & kParPrio));
    CheckDlgButton(dialog, IDC_OVERVIEW, p.flags & kParOverview ? BST_CHECKED : BST_UNCHECKED);
    g_params.wasIn1 = (p.flags & kParList1) != 0;
    g_params.wasIn2 = (p.flags & kParList2) != 0;
    SetFocus(GetDlgItem(dialog, IDC_PARTEXT));
    EnableWindow(GetDlgItem(dialog, IDC_CHANGEPAR), TRUE);
    // A parameter that is already marked can always be unmarked. An unmarked one can be marked
    // only while one of the two lists is below the limit.
    const bool room = (p.flags & kParOverview) || g_Overview.list1 < kOverviewLimit || g_Overview.list2 < kOverviewLimit;
    EnableWindow(GetDlgItem(dialog, IDC_OVERVIEW), room ? TRUE : FALSE);
}

// Collects texts, priority and overview mark from the controls. The list flags stay clear, because
// UpdateParameterLine decides which list the parameter joins.
void ReadParameterControls(HWND dialog, ParameterLine& p) {
    p = ParameterLine{};
    PutText(p.defText, DlgText(dialog, IDC_PARBOX, 32));
    PutText(p.customText, DlgText(dialog, IDC_PARTEXT, 32));
    if (AlarmGroup())
        for (int k = 0; k < 4; ++k)
            if (IsDlgButtonChecked(dialog, IDC_PRIO1 + k) == BST_CHECKED) p.flags |= static_cast<uint8_t>(k);
    if (IsDlgButtonChecked(dialog, IDC_OVERVIEW) == BST_CHECKED) p.flags |= kParOverview;
}

// Changes the shared counter and this dialog's own share by the same step. If a list holds 10 and
// one parameter is added, the counter becomes 11 and moved 1; leaving without keeping the change
// subtracts 1 and restores 10.
void UpdateOverviewCounters(bool was, bool now, int& counter, int& moved) {
    if (was == now) return;
    const int step = now ? 1 : -1;
    counter += step;
    moved += step;
}

// Replaces the selected line by the controls' state and moves to the next line.
void UpdateParameterLine(HWND dialog, ParameterLine& p) {
    HWND list = GetDlgItem(dialog, IDC_LINES);
    const LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
    if (sel < 0) return;
    ParameterLine old{};
    // The old line has to be parsed before it is replaced, since its list marks decide the new
    // list and the counter steps.
    ParseParameterLine(ListLine(list, sel).c_str(), AlarmGroup(), old);
    const bool was1 = old.flags & kParList1, was2 = old.flags & kParList2;
    if (p.flags & kParOverview) {
        // A parameter stays in the list it is in, even a full one. A newly marked one goes to list
        // 1, to list 2 once list 1 has reached the limit, and loses its mark when both are full.
        if (was1 || (!was2 && g_Overview.list1 < kOverviewLimit)) p.flags |= kParList1;
        else if (was2 || g_Overview.list2 < kOverviewLimit) p.flags |= kParList2;
        else p.flags &= static_cast<uint8_t>(~kParOverview);  // both lists are full
    }
    const std::string line = FormatParameterLine(p, AlarmGroup());
    // Redrawing is off so that deleting and inserting the line doesn't flicker.
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(sel), 0);
    SendMessage(list, LB_INSERTSTRING, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(line.c_str()));
    SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(sel), 0);
    // The last line has no successor and stays selected.
    if (sel + 1 < SendMessage(list, LB_GETCOUNT, 0, 0)) SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(sel + 1), 0);
    EndRedraw(list, nullptr, TRUE);
    // Compares the old marks with those in the new line. An unmarked parameter has both flags
    // clear here, so it leaves the list it was in.
    UpdateOverviewCounters(was1, (p.flags & kParList1) != 0, g_Overview.list1, g_params.moved1);
    UpdateOverviewCounters(was2, (p.flags & kParList2) != 0, g_Overview.list2, g_params.moved2);
}

// Carries out the parameter editor's actions: 4 changes a line, 6 shows the selected one, 2 keeps
// the edits, 3 asks and discards them, 1 closes the dialog with the result.
void ParameterEditorAction(HWND dialog, int action) {
    HWND list = GetDlgItem(dialog, IDC_LINES);
    switch (action) {
    case 1: EndDialog(dialog, g_params.result); break;
    case 2:
        // Until this point the edits exist only in the list box lines. Event 0 then closes the
        // dialog and returns this result to the group editor, which sets pending from it.
        g_params.result = UpdateTempParameters(dialog, g_params.group.iGrp);
        PostMessage(dialog, WM_CFG_EVENT, 0, 0);
        break;
    case 3: {
        if (g_params.pending) {
            const std::initializer_list<int> buttons = {IDCANCEL, IDOK, IDC_CHANGEPAR};
            for (int id : buttons) EnableWindow(GetDlgItem(dialog, id), FALSE);
            const int answer = CfgMessageBox(dialog, CfgText(548), MB_YESNOCANCEL | MB_ICONQUESTION);
            // Yes takes the ordinary OK route, so the lines are written and the counters keep
            // their changes.
            if (answer == IDYES) {
                EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
                PostMessage(dialog, WM_COMMAND, IDOK, 0);
                break;
            }
            // Cancel returns to editing with everything as it was, the counters included.
            if (answer == IDCANCEL) {
                for (int id : buttons) EnableWindow(GetDlgItem(dialog, id), TRUE);
                SetFocus(GetDlgItem(dialog, IDCANCEL));
                break;
            }
        }
        // Reached after No or when nothing is pending. The lines are dropped with the dialog, so
        // its share of the global counters has to be taken back, and zeroing that share prevents a
        // second subtraction.
        g_Overview.list1 -= g_params.moved1;
        g_Overview.list2 -= g_params.moved2;
        g_params.moved1 = g_params.moved2 = 0;
        PostMessage(dialog, WM_CFG_EVENT, 0, 0);
        break;
    }
    case 4: {
        if (SendMessage(list, LB_GETCURSEL, 0, 0) < 0) break;
        // Set by any use of Change, even if the line ends up the same; the comparison in
        // UpdateTempParameters decides whether something really changed.
        g_params.pending = true;
        ParameterLine p{};
        ReadParameterControls(dialog, p);
        UpdateParameterLine(dialog, p);
        // UpdateParameterLine has moved the selection, so the controls are loaded from the next
        // line, or again from the same one at the end of the list.
        ParameterEditorAction(dialog, 6);
        break;
    }
    case 6: {
        const LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
        if (sel < 0) break;
        ParameterLine p{};
        ParseParameterLine(ListLine(list, sel).c_str(), AlarmGroup(), p);
        ShowParameter(dialog, p);
        break;
    }
    default: break;
    }
}

}  // namespace

INT_PTR CALLBACK Cfgload013Cmd_ZRC_param_proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        g_params = ParameterEditor{};
        // Copied, because the record belongs to the caller. Without one the editor works on group
        // 0 with empty texts.
        if (lParam) g_params.group = *reinterpret_cast<const GroupSelection*>(lParam);
        const GroupSelection& g = g_params.group;
        InitDialogWindow(g_Instance, dialog, IDD_PARAMEDIT, 0);
        char caption[160];
        // The dash appears only when a custom group text follows it.
        std::snprintf(caption, sizeof caption, "%s: %s %c %s", Shown(g.szDesId).c_str(),
                      Trimmed(g.szGrpText, 32).c_str(), g.szGrpDefText[0] ? '-' : ' ', Trimmed(g.szGrpDefText, 32).c_str());
        SetWindowText(dialog, caption);
        // Groups other than the alarms have no priorities, so their controls are hidden.
        if (!AlarmGroup()) {
            SetDlgItemText(dialog, IDC_PLANTLABEL, CfgText(546, 15).c_str());
            for (int id : {int(IDC_PRIO1), IDC_PRIO1 + 1, IDC_PRIO1 + 2, IDC_PRIO1 + 3, int(IDC_PRIOBOX)})
                ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
        }
        // An alarm text may have 30 characters, a text of another group 20.
        SendDlgItemMessage(dialog, IDC_PARTEXT, EM_LIMITTEXT, AlarmGroup() ? 30 : 20, 0);
        // Enabled by ShowParameter once a line has been selected.
        EnableWindow(GetDlgItem(dialog, IDC_CHANGEPAR), FALSE);
        ListGroupParameters(dialog, g.iGrp);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_LINES:
            if (HIWORD(wParam) == LBN_SELCHANGE) ParameterEditorAction(dialog, 6);
            break;
        case IDC_CHANGEPAR: ParameterEditorAction(dialog, 4); break;
        case IDOK: ParameterEditorAction(dialog, 2); break;
        case IDCANCEL: ParameterEditorAction(dialog, 3); break;
        default: break;
        }
        return TRUE;
    case WM_CFG_EVENT:
        // Event 0 is posted by actions 2 and 3 and is the point where the dialog really closes.
        if (wParam == 0) ParameterEditorAction(dialog, 1);
        return TRUE;
    }
    return FALSE;
}

// ---- resources ----

#include "zrplatform/resource.h"

// Adds this unit's dialogs and texts to the resource set. The shared description template has to
// be in r.dialogs already, since the loop extends an existing entry and does nothing when there is
// none.
void AddDescriptionEditorResources(zrm::Resources& r) {
    constexpr DWORD kDialog = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
    constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
    constexpr DWORD kList = LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP;
    // The chooser's controls on the description dialog; the other users of
    // the template leave them hidden.
    for (auto& d : r.dialogs)
        if (d.id == IDD_DESCRIPTION) {
            // The last value creates the control hidden; the chooser shows this one and the device
            // buttons always, and the extended printout box only for printing.
            d.items.push_back({IDC_ZRCID, "STATIC", "", SS_LEFT, 0, 166, 20, 70, 10, true});
            d.items.push_back({IDC_DEVZRA, "BUTTON", "ZRA", BS_AUTORADIOBUTTON | WS_GROUP, 0, 166, 70, 66, 10, true});
            d.items.push_back({IDC_DEVZRSC, "BUTTON", "ZRSC", BS_AUTORADIOBUTTON, 0, 166, 84, 66, 10, true});
            d.items.push_back({IDC_EXTENDED, "BUTTON", "Extended printout", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 164, 100,
                               74, 10, true});
        }
    // The caption ends with a blank because GroupCaption appends the description id directly.
    r.dialogs.push_back({IDD_GROUPEDIT, "Edit Custom file: ", kDialog, 0, 0, 0, 420, 200, {
        {IDC_LINES, "LISTBOX", "", kList, 0, 6, 6, 330, 120},
        {IDC_GROUPBOX, "BUTTON", "", BS_GROUPBOX, 0, 6, 130, 200, 30},
        {IDC_GROUPTEXT, "EDIT", "", kEdit, 0, 12, 142, 188, 12},
        {IDC_LOW, "BUTTON", "Low", BS_AUTORADIOBUTTON | WS_GROUP, 0, 214, 134, 50, 10},
        {IDC_MEDIUM, "BUTTON", "Medium", BS_AUTORADIOBUTTON, 0, 214, 146, 50, 10},
        {IDC_HIGH, "BUTTON", "High", BS_AUTORADIOBUTTON, 0, 214, 158, 50, 10},
        {IDC_EDITGROUP, "BUTTON", "&Edit..", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 346, 6, 62, 14},
        {IDC_CHANGEGROUP, "BUTTON", "&Change", kButton, 0, 346, 24, 62, 14},
        {IDC_SAVEGROUP, "BUTTON", "&Save..", kButton, 0, 346, 42, 62, 14},
        {IDCANCEL, "BUTTON", "Close", kButton, 0, 346, 60, 62, 14},
    }});
    // IDC_PRIO1 to IDC_PRIO1 + 3 must stay consecutive and in this order, because the editor
    // computes the priority from the offset.
    r.dialogs.push_back({IDD_PARAMEDIT, "Edit Custom text : ", kDialog, 0, 0, 0, 420, 220, {
        {IDC_LINES, "LISTBOX", "", kList, 0, 6, 6, 330, 120},
        {IDC_PARBOX, "BUTTON", "", BS_GROUPBOX, 0, 6, 130, 200, 30},
        {IDC_PARTEXT, "EDIT", "", kEdit, 0, 12, 142, 188, 12},
        {IDC_OVERVIEW, "BUTTON", "&Plant overview", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 12, 166, 100, 10},
        {IDC_PLANTLABEL, "STATIC", "", SS_LEFT, 0, 214, 130, 60, 10},
        {IDC_PRIOBOX, "BUTTON", "Priority", BS_GROUPBOX, 0, 214, 142, 120, 30},
        {IDC_PRIO1, "BUTTON", "1", BS_AUTORADIOBUTTON | WS_GROUP, 0, 220, 154, 24, 10},
        {IDC_PRIO1 + 1, "BUTTON", "2", BS_AUTORADIOBUTTON, 0, 248, 154, 24, 10},
        {IDC_PRIO1 + 2, "BUTTON", "3", BS_AUTORADIOBUTTON, 0, 276, 154, 24, 10},
        {IDC_PRIO1 + 3, "BUTTON", "4", BS_AUTORADIOBUTTON, 0, 304, 154, 24, 10},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 346, 6, 62, 14},
        {IDC_CHANGEPAR, "BUTTON", "&Change", kButton, 0, 346, 24, 62, 14},
        {IDCANCEL, "BUTTON", "Close", kButton, 0, 346, 42, 62, 14},
    }});
    // Default texts under the numbers used with CfgText. The numbers 530 and 532 to 538 have to
    // agree with kChooserTexts, which pairs them with the commands.
    const std::pair<int, const char*> texts[] = {
        {522, "Do You want to save changes?"},
        {525, "No description found!"},
        {530, "Edit Custom file"},
        {532, "Print description file"},
        {533, "Print Filename:"},
        {534, "Delete description file"},
        {535, "Delete Filename:"},
        {536, "Export description file"},
        {537, "Export Filename:"},
        {538, "Open Filename:"},
        {546, "Plant"},
        {548, "Do you want to keep the changes ?"},
        {606, "Delete description file"},
    };
    // Assigning by number replaces a text already stored under it.
    for (const auto& [id, text] : texts) r.strings[id] = text;
}
