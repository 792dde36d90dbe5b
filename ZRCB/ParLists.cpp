// Parameter lists: the stored lists of both unit families (PARLIST for
// field-bus units, PARLISTZRSC for system managers), the dialog that lists
// them, marks the default list and opens one, and the list editor with its
// owner-drawn entry list, right-button moves and inserts, colours and save.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CommonHelpers.h"
#include "PARLIST.h"
#include "PARLISTZRSC.h"
#include "SqlText.h"
#include "ZR32.h"
#include "ZRTexts.h"
#include "Zrcb.h"
#include "zrplatform/commdlg.h"

// Reads, shows, edits and writes the stored parameter lists of whichever unit family the INI
// setting behind FrontEnd() selects. The list dialog turns table rows into fixed-column text lines
// and reads names and titles back out of those columns, so the formats and column numbers in the
// code must change together. To edit, it copies name and title into these two globals and runs the
// editor, which loads the entries into its list box, keeps them there as text plus a colour, and
// parses the lines again on saving. A successful save updates the globals, so the list dialog can
// select the list again under a new name. Each dialog keeps its state in one static object that is
// reset on opening.
char g_ListName[17] = "", g_ListTitle[31] = "";
bool g_FromListSetup = false;

namespace {

// Columns of an editor line: address 7, gap 3, unit name 16, gap 3 make 29, where the parameter
// text starts. Its 34 characters end at 63. The numbers begin after four more blanks, at 67, which
// strtol skips.
constexpr int kEntryNumbersAt = 63, kEntryTextAt = 29, kUnitPart = 29;
constexpr int IDC_NEW = 5, IDC_EDIT = 4, IDC_DELETE = 3, IDC_BARGRAPH = 8, IDC_SHOW = 1, IDC_DEFAULT_ON = 6, IDC_DEFAULT_OFF = 7;
constexpr int IDC_FRONT_ZRA = 1000, IDC_FRONT_ZRSC = 1002, IDC_NETWORK_LINE = 204;
constexpr int IDC_NAME = 201, IDC_TITLE = 202, IDC_ENTRIES = 101, IDC_UNITS = 102, IDC_PARAMS = 103;
constexpr int IDC_ALLFUNC = 713, IDC_ADD = 14, IDC_REMOVE = 13, IDC_COLOUR = 15;
constexpr int kRightDeleteLists = 75;

// Copies a fixed-size field that may fill its whole width without a terminator; strnlen keeps the
// read inside n bytes.
std::string Field(const char* text, size_t n) { return std::string(text, strnlen(text, n)); }
std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
// Returns an empty string when the index is out of range, since LB_GETTEXT then leaves the zeroed
// buffer alone. LB_GETTEXT takes no buffer size, so a line must stay below 160 characters.
std::string LineOf(HWND list, int i) {
    char b[160] = {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(b));
    return b;
}
int Count(HWND list) { return static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0)); }
const char* Table() { return FrontEnd() == 1 ? "PARLISTZRSC" : "PARLIST"; }
const char* DefaultKey() { return FrontEnd() == 1 ? "DefaultPlantListZRSC" : "DefaultPlantList"; }
// Name of the default list of the current family, at most 16 characters. An empty result means
// that no default is set, and the callers rely on that.
std::string DefaultList() {
    char b[17] = {};
    GetPrivateProfileString("ZRCCtrl", DefaultKey(), "", b, sizeof b, TeskIniFile());
    return b;
}
// At most three characters fit. FillListOfLists treats both an empty value and "*" as no
// restriction.
std::string Network() {
    char b[4] = {};
    GetPrivateProfileString("Connection", "Network", "", b, sizeof b, TeskIniFile());
    return b;
}
// The default text is used only when the text mode asks for it and the row has one; otherwise the
// ordinary text stands in, so a missing default text does not blank the line.
std::string ParText(const ZRCDES& d) {
    const char* n = TxtMode() && d.szParDefText[0] ? d.szParDefText : d.szParText;
    return Field(n, sizeof d.szParText);
}

// The four numbers of an entry line from its column; false when they are not all there.
bool Numbers(const std::string& line, size_t at, int v[4]) {
    // Without this check the pointer below could start beyond the end of a short line.
    if (line.size() <= at) return false;
    const char* p = line.c_str() + at;
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        v[i] = static_cast<int>(std::strtol(p, &end, 10));
        // strtol moves end only when it has read digits, so an unchanged end means fewer than four
        // numbers. Values read up to then stay in v, and callers must use v only after true.
        if (end == p) return false;
        p = end;
    }
    return true;
}

// ---- the stored list, either family ----
struct Stored {
    // Both record layouts are brought to this one form. count is at most 50 after ReadStored, and
    // domain and subnet stay empty for field-bus lists.
    uint8_t count = 0;
    ListEntry entries[50];
    std::string title, domain, subnet;
};

// Returns the database status, 0 when found; on any other status *out is left reset. The read also
// matters for deleting: DbDeleteC gets no name, so its callers run this first to settle which row
// goes.
short ReadStored(const std::string& name, Stored* out) {
    // Zero-filled and one byte longer than the 16 characters copied, so the key is terminated even
    // for a full-length name.
    char key[17] = {};
    std::memcpy(key, name.data(), std::min<size_t>(16, name.size()));
    *out = Stored{};
    if (FrontEnd() == 1) {
        PARLISTZRSC r{};
        const short st = DbGetC("PARLISTZRSC", 0, key, sizeof key, &r, sizeof r, DbOpGetEqual, 0);
        if (st != 0) return st;
        // Caps the stored count at the array size, so a row claiming 200 entries yields 50 and the
        // loop stays within both arrays.
        out->count = std::min<uint8_t>(r.byCnt, 50);
        for (int i = 0; i < out->count; ++i) {
            const ParListEntryZRSC& e = r.pa[i];
            // The 16-bit words become signed here: 65535 turns into -1. PutNumbers casts back to
            // unsigned on saving, so the stored value survives the round trip.
            out->entries[i] = {Field(e.szIdCode, 14), e.byNet, e.byUnit, static_cast<int16_t>(e.wBlockType),
                               static_cast<int16_t>(e.wBlockNo), static_cast<int16_t>(e.wParNo),
                               static_cast<int16_t>(e.wFourth)};
        }
        out->title = Field(r.szParListTitle, 31);
        out->domain = Field(r.domain, 8);
        out->subnet = Field(r.subnet, 8);
        return 0;
    }
    PARLIST r{};
    const short st = DbGetC("PARLIST", 0, key, sizeof key, &r, sizeof r, DbOpGetEqual, 0);
    if (st != 0) return st;
    out->count = std::min<uint8_t>(r.byCnt, 50);
    for (int i = 0; i < out->count; ++i) {
        const ParListEntry& e = r.pa[i];
        // The values follow the member order of ListEntry; the same order is used for the other
        // family and in EntryOfLine.
        out->entries[i] = {Field(e.szIdCode, 14), e.byNet, e.byUnit, e.byBlockType, e.byBlockNo, e.byParNo, e.byFourth};
    }
    out->title = Field(r.szParListTitle, 31);
    return 0;
}

// ---- dialog 64 ----
struct ListsDialog {
    // Set from lParam when the dialog opens. It decides which buttons are shown and whether a
    // double click edits the list or opens its bar graph.
    int mode = 5;
    // Raised just before OpenSelected by the bar graph command and dropped when the overview
    // closes, so a following plain open shows no bars.
    bool barGraph = false;
};
ListsDialog L;

void EnableIds(HWND d, std::initializer_list<int> ids, BOOL on) {
    for (int id : ids) EnableWindow(GetDlgItem(d, id), on);
}

// Puts a '+' behind the line of the default list and returns whether a line was found. A list box
// cannot change a text in place, so the line is deleted and added again.
bool MarkDefaultList(HWND d) {
    const std::string def = DefaultList();
    if (def.empty()) return false;
    HWND list = GetDlgItem(d, IDC_ENTRIES);
    const LRESULT at = SendMessage(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(def.c_str()));
    if (at == LB_ERR) return false;
    char line[64];
    // Name 16, gap 3 and title 30 make 49 columns; two blanks follow, so the mark lands at index
    // 51, where ClearDefaultList looks for it.
    std::snprintf(line, sizeof line, "%-49.49s  +", LineOf(list, static_cast<int>(at)).c_str());
    SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    return true;
}

// The lines "name   title" of every list of a table (of the network only, when filtered); their number.
template <class Record>
int AddLists(HWND d, const char* table, bool filter, int network) {
    HWND list = GetDlgItem(d, IDC_ENTRIES);
    int lines = 0;
    Record r{};
    for (short st = DbRelGetC(table, 0, &r, sizeof r, DbOpGetFirst, 0); st == 0;
         st = DbRelGetC(table, 0, &r, sizeof r, DbOpGetNext, 0)) {
        // Only the first entry decides which network a list belongs to. With network 2, a list
        // starting on network 5 is skipped, while a list without entries is kept because it has no
        // network to compare.
        if (filter && r.byCnt > 0 && r.pa[0].byNet != network) continue;
        char line[64];
        // Name in columns 0 to 15, title from column 19. The delete, edit, open and default
        // commands cut the line at these positions.
        std::snprintf(line, sizeof line, "%-16s   %s", Field(r.szParListName, 17).c_str(), Field(r.szParListTitle, 31).c_str());
        // LB_ADDSTRING returns a negative value when it fails, for instance for lack of memory.
        // The loop ends there, after a message, and the lines added so far remain.
        if (SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line)) < 0) {
            ShowTextMessage(d, 421, MB_OK | MB_ICONINFORMATION);
            break;
        }
        ++lines;
    }
    return lines;
}

// Rebuilds the whole list box, which also drops the selection; callers therefore disable or
// restore the buttons that depend on one. Redrawing is off during the fill to avoid flicker and
// must be switched on again at the end.
void FillListOfLists(HWND d, int mode) {
    HWND list = GetDlgItem(d, IDC_ENTRIES);
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    const std::string network = Network();
    const bool fieldbus = FrontEnd() != 1;
    // The restriction applies only when lists are opened for viewing, only to field-bus units, and
    // only if a particular network is configured. Setup shows all lists of the family.
    const bool filter = mode == kModePlantLists && fieldbus && !network.empty() && network != "*";
    if (filter) {
        char adr[8];
        // Three characters, the colon and 125 take 7 bytes, so with the terminator the buffer is
        // exactly full; the %.3s keeps it so.
        std::snprintf(adr, sizeof adr, "%.3s:125", network.c_str());
        NETCNF gateway{};
        ReadGatewayRow(adr, &gateway);
        const std::string text = ZrcbText(203) + " " + network + " " + Field(gateway.szIdCode, 17);
        SetDlgItemText(d, IDC_NETWORK_LINE, text.c_str());
    }
    // An empty or "*" setting gives 0 here, which has no effect because filter is false in those
    // cases.
    const int net = std::atoi(network.c_str());
    const int lines = fieldbus ? AddLists<PARLIST>(d, "PARLIST", filter, net) : AddLists<PARLISTZRSC>(d, "PARLISTZRSC", false, 0);
    if (mode == kModePlantLists) {
        // The hint is an ordinary list line, so the box is disabled with it; otherwise it could be
        // clicked and taken for a list name. A later fill that finds lists enables the box again.
        if (lines == 0) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ZrcbText(449).c_str()));
        EnableWindow(list, lines != 0);
    } else if (MarkDefaultList(d)) {
        EnableWindow(GetDlgItem(d, IDC_DEFAULT_OFF), TRUE);
    }
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

// Removes the mark from the lines and the name from the INI file. Each marked line is put back at
// its own index, so indices a caller holds stay valid.
void ClearDefaultList(HWND d) {
    HWND list = GetDlgItem(d, IDC_ENTRIES);
    for (int i = 0; i < Count(list); ++i) {
        const std::string l = LineOf(list, i);
        // The size test comes first because a line with no mark is at most 49 characters long.
        if (l.size() > 51 && l[51] == '+') {
            SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(i), 0);
            SendMessage(list, LB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(l.substr(0, 49).c_str()));
        }
    }
    WritePrivateProfileString("ZRCCtrl", DefaultKey(), "", TeskIniFile());
}

// Makes the selected list the default. The name is stored in the key of the current family, so
// each family keeps its own default.
void SetDefaultList(HWND d) {
    HWND list = GetDlgItem(d, IDC_ENTRIES);
    const LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
    if (sel == LB_ERR) return;
    // Read before the old mark is cleared. If this line was already the default it still ends in
    // '+', but the 49-column cut below drops that, so the mark is not doubled.
    const std::string l = LineOf(list, static_cast<int>(sel));
    ClearDefaultList(d);
    char line[64];
    std::snprintf(line, sizeof line, "%-49.49s  +", l.c_str());
    SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(sel), 0);
    // The new line may land at another index than sel, depending on the sorting of the box, so the
    // returned position is the one to select.
    const LRESULT at = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
    WritePrivateProfileString("ZRCCtrl", DefaultKey(), TrimRight(l.substr(0, 16)).c_str(), TeskIniFile());
}

// Selects the default list and opens its bar graph without a click. Returns false when no default
// is set or no line begins with it.
bool OpenDefaultList(HWND d) {
    const std::string def = DefaultList();
    if (def.empty()) return false;
    if (SendDlgItemMessage(d, IDC_ENTRIES, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(def.c_str())) ==
        LB_ERR)
        return false;
    // Selecting by message sends no LBN_SELCHANGE, so the buttons that a click would enable are
    // enabled here.
    EnableIds(d, {IDC_SHOW, IDC_BARGRAPH}, TRUE);
    // Posted, not sent, so that WM_INITDIALOG can finish before the overview opens and hides this
    // dialog.
    PostMessage(d, WM_COMMAND, IDC_BARGRAPH, 0);
    return true;
}

// Deletes after a question that shows name and title. The colours stored under the name go too,
// but only once the row is really deleted.
void DeleteSelectedList(HWND d) {
    HWND list = GetDlgItem(d, IDC_ENTRIES);
    const LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
    if (sel == LB_ERR) return;
    // Remembered because the refill empties the box and would otherwise jump back to the top.
    const LRESULT top = SendMessage(list, LB_GETTOPINDEX, 0, 0);
    const std::string name = TrimRight(LineOf(list, static_cast<int>(sel)).substr(0, 16));
    Stored s;
    if (ReadStored(name, &s) == 0) {
        const std::string question = ZrcbText(62) + "\n\n" + name + "\n" + s.title;
        if (MessageBox(d, question.c_str(), ZrcbText(61).c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES) {
            // Takes no name: the row meant is the one ReadStored has just read.
            if (DbDeleteC(Table(), 0) != 0)
                ShowTextMessage(d, 250, MB_OK | MB_ICONINFORMATION);
            else
                DeleteBarColours(name.c_str());
        }
    }
    // Runs after a "no" or a failed read as well, so the display matches the table. The selection
    // is gone afterwards, hence the buttons that need one are disabled.
    FillListOfLists(d, L.mode);
    EnableIds(d, {IDC_DEFAULT_ON, IDC_DELETE, IDC_EDIT}, FALSE);
    SendMessage(list, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
    SetFocus(list);
}

// Shows the overview for the selected list while this dialog is hidden. DialogBoxParam returns
// only when the overview closes, so the local text buffer stays valid for as long as it is used.
void OpenSelected(HWND d) {
    HWND list = GetDlgItem(d, IDC_ENTRIES);
    const LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
    if (sel == LB_ERR) return;
    char text[80] = {};
    std::snprintf(text, sizeof text, "%s", LineOf(list, static_cast<int>(sel)).c_str());
    // Leaves only the 16 name columns; trailing blanks of a short name are still in the text
    // handed over.
    text[16] = 0;
    g_OverviewBarGraph = L.barGraph;
    ShowWindow(d, SW_HIDE);
    DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_OVERVIEW), g_MainWindow, ZRCB061ShowZRCParLstProc,
                   reinterpret_cast<LPARAM>(text));
    L.barGraph = false;
    g_OverviewBarGraph = false;
    ShowWindow(d, SW_SHOW);
}

}  // namespace

// Read from the INI file on every call, so a switch of the family takes effect as soon as the
// setting is written. 1 selects the system managers and any other value the field-bus units.
int FrontEnd() { return static_cast<int>(GetPrivateProfileInt("Plant List", "Front_end", 0, TeskIniFile())); }

// Returns the database status. On failure none of the outputs is touched; title, domain and subnet
// may be null if not wanted, but entries must be given.
short ReadParList(const char* name, std::vector<ListEntry>* entries, std::string* title, std::string* domain,
                  std::string* subnet) {
    Stored s;
    const short st = ReadStored(name, &s);
    if (st != 0) return st;
    entries->assign(s.entries, s.entries + s.count);
    if (title) *title = s.title;
    if (domain) *domain = s.domain;
    if (subnet) *subnet = s.subnet;
    return 0;
}

// Returns 1, after telling the user, if text contains one of the configured characters, else 0.
// SaveParList calls it for name and title before anything is stored.
int CheckSpecialCharacters(HWND owner, const char* text) {
    char chars[101] = {};
    GetPrivateProfileString("SpecialCharacter", "Character", "", chars, sizeof chars, GetINIFullPath("DATABASE.INI"));
    for (const char* c = chars; *c; ++c) {
        // The comma only separates the characters in the setting, so a comma in the text is
        // accepted. With "%,#" configured, "A#1" is refused and "A,1" passes.
        if (*c == ',' || !std::strchr(text, *c)) continue;
        const std::string message = ZrcbText(5005) + " " + chars;
        MessageBox(owner, message.c_str(), ZrcbText(576).c_str(), MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
        return 1;
    }
    return 0;
}

INT_PTR CALLBACK ZRCB062LoadZRCParLstProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        InitDialogWindow(g_Instance, d, IDD_PARLISTS, 0);
        // The object outlives the dialog, so values from the last time must be cleared before the
        // mode is set.
        L = ListsDialog{};
        L.mode = LOWORD(lParam) == kModePlantLists ? kModePlantLists : kModeSetupLists;
        if (L.mode == kModePlantLists) {
            for (int id : {IDC_NEW, IDC_EDIT, IDC_DELETE, IDC_DEFAULT_ON, IDC_DEFAULT_OFF, 501, 203}) ShowWindow(GetDlgItem(d, id), SW_HIDE);
            ShowWindow(GetDlgItem(d, IDC_NETWORK_LINE), SW_SHOW);
            SetWindowText(d, ZrcbText(70).c_str());
        } else {
            for (int id : {IDC_BARGRAPH, IDC_SHOW}) ShowWindow(GetDlgItem(d, id), SW_HIDE);
            SetWindowText(d, ZrcbText(71).c_str());
        }
        CheckRadioButton(d, IDC_FRONT_ZRA, IDC_FRONT_ZRSC, FrontEnd() == 1 ? IDC_FRONT_ZRSC : IDC_FRONT_ZRA);
        // Must come before the fill, which enables the button for removing the default again when
        // it finds a default list to mark.
        EnableIds(d, {IDC_EDIT, IDC_DELETE, IDC_DEFAULT_ON, IDC_DEFAULT_OFF, IDC_BARGRAPH, IDC_SHOW}, FALSE);
        FillListOfLists(d, L.mode);
        // Needs the filled list box, since it looks for the default among the lines.
        if (L.mode == kModePlantLists) OpenDefaultList(d);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_ENTRIES:
            if (HIWORD(wParam) == LBN_SELCHANGE) {
                if (L.mode == kModeSetupLists) {
                    EnableIds(d, {IDC_DEFAULT_ON, IDC_EDIT}, TRUE);
                    if (!DefaultList().empty()) EnableWindow(GetDlgItem(d, IDC_DEFAULT_OFF), TRUE);
                    // A result of 0 from CheckFunctionRight is what enables deleting; the right is
                    // asked again on each selection.
                    EnableWindow(GetDlgItem(d, IDC_DELETE), CheckFunctionRight(kRightDeleteLists) == 0);
                } else {
                    EnableIds(d, {IDC_SHOW, IDC_BARGRAPH}, TRUE);
                }
            } else if (HIWORD(wParam) == LBN_DBLCLK) {
                PostMessage(d, WM_COMMAND, L.mode == kModeSetupLists ? IDC_EDIT : IDC_BARGRAPH, 0);
            }
            break;
        case IDC_BARGRAPH:
            // Both open commands are ignored in setup mode, where their buttons are hidden.
            // IDC_SHOW has the value of IDOK, which the Enter key can also send.
            if (L.mode != kModePlantLists) break;
            L.barGraph = true;
            OpenSelected(d);
            break;
        case IDC_SHOW:
            if (L.mode == kModePlantLists) OpenSelected(d);
            break;
        case IDC_NEW: {
            ShowWindow(d, SW_HIDE);
            const bool zrsc = IsDlgButtonChecked(d, IDC_FRONT_ZRSC) == BST_CHECKED;
            const bool zra = IsDlgButtonChecked(d, IDC_FRONT_ZRA) == BST_CHECKED;
            // Here the device type can also become "2", when neither family button is checked; the
            // handler of the two buttons writes only "0" or "1".
            WritePrivateProfileString("ZRCCtrl", "DeviceType", zrsc ? "1" : zra ? "0" : "2", TeskIniFile());
            // A new list starts without name and title. The globals may still hold those of the
            // list edited last.
            g_ListName[0] = g_ListTitle[0] = 0;
            // Raised only while the unit dialog runs and dropped as soon as it returns.
            g_FromListSetup = true;
            g_UnitListRole = 5;
            DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_UNITLIST), g_MainWindow, ZRXB001CmdZRLstProc, 1);
            g_FromListSetup = false;
            FillListOfLists(d, L.mode);
            EnableIds(d, {IDC_DELETE, IDC_EDIT, IDC_DEFAULT_ON}, FALSE);
            ShowWindow(d, SW_SHOW);
            break;
        }
        case IDC_EDIT: {
            HWND list = GetDlgItem(d, IDC_ENTRIES);
            const LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
            if (sel == LB_ERR) break;
            ShowWindow(d, SW_HIDE);
            const std::string l = LineOf(list, static_cast<int>(sel));
            // Hands the list to the editor, which reads its name and title from the globals and
            // not from lParam.
            std::snprintf(g_ListName, sizeof g_ListName, "%s", TrimRight(l.substr(0, 16)).c_str());
            // Thirty columns from 19 end before the default mark at 51. A list without a title is
            // exactly 19 characters long and gives an empty title; on a still shorter line substr
            // would throw.
            std::snprintf(g_ListTitle, sizeof g_ListTitle, "%s",
                          l.size() > 19 ? TrimRight(l.substr(19, 30)).c_str() : "");
            // The 4 in lParam makes the editor load the stored list. The editor ends with IDOK
            // whether the changes were saved or dropped, so the refill follows both.
            if (DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_EDITPARLIST), d, ZRCB061EditParLstProc, 4)) {
                FillListOfLists(d, L.mode);
                // Uses g_ListName and not the old line, because saving may have renamed the list.
                SendMessage(list, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(g_ListName));
            }
            ShowWindow(d, SW_SHOW);
            break;
        }
        case IDC_DELETE: DeleteSelectedList(d); break;
        case IDC_DEFAULT_ON:
            SetDefaultList(d);
            EnableWindow(GetDlgItem(d, IDC_DEFAULT_OFF), TRUE);
            break;
        case IDC_DEFAULT_OFF:
            ClearDefaultList(d);
            EnableWindow(GetDlgItem(d, IDC_DEFAULT_OFF), FALSE);
            SetFocus(GetDlgItem(d, IDCANCEL));
            break;
        case IDC_FRONT_ZRA:
        case IDC_FRONT_ZRSC: {
            const bool zrsc = IsDlgButtonChecked(d, IDC_FRONT_ZRSC) == BST_CHECKED;
            WritePrivateProfileString("ZRCCtrl", "DeviceType", zrsc ? "1" : "0", TeskIniFile());
            // Must be written before the fill, because FrontEnd() reads this key to choose the
            // table.
            WritePrivateProfileString("Plant List", "Front_end", zrsc ? "1" : "0", TeskIniFile());
            FillListOfLists(d, L.mode);
            // The refill has dropped the selection, so the buttons stay off until a line is
            // selected again.
            EnableIds(d, {IDC_EDIT, IDC_DELETE, IDC_BARGRAPH, IDC_SHOW, IDC_DEFAULT_ON, IDC_DEFAULT_OFF}, FALSE);
            break;
        }
        case IDCANCEL:
            // A nonzero result keeps the dialog open. It is then ended by the disconnect answers
            // below, once CountOverviewDisconnect reports true.
            if (!CloseOverviewConnections(d)) EndDialog(d, 0);
            break;
        default: break;
        }
        return TRUE;
    case WM_SVC_ANSWER:
        if (HIWORD(lParam) == kReqNetDisconnect && CountOverviewDisconnect()) EndDialog(d, 0);
        return TRUE;
    default: return FALSE;
    }
}

// ---- dialog 61 ----
namespace {

struct EditDialog {
    // changed makes closing ask about saving. edit separates a stored list, which is updated, from
    // a new one, which is inserted.
    bool changed = false, edit = false;
    // Armed by a right press and used up by the next one on a line boundary. At most one is set: a
    // move starts only when neither is, and arming an insert ends a move.
    bool moveMode = false, insertMode = false;
    // Line that had the caret at the last selection change; a move by right button takes its
    // source from here.
    int caret = -1;
    // The procedures the two list boxes had before they were replaced. Messages not handled here
    // go on to them.
    WNDPROC entriesProc = nullptr, paramsProc = nullptr;
};
EditDialog E;

HWND Entries(HWND d) { return GetDlgItem(d, IDC_ENTRIES); }

// Brings the buttons in line with the selection. Removing works on the caret line and so needs
// exactly one selected line, while a colour can be given to several.
void EntriesChanged(HWND d) {
    HWND list = Entries(d);
    const int n = Count(list);
    const int selected = static_cast<int>(SendMessage(list, LB_GETSELCOUNT, 0, 0));
    EnableWindow(GetDlgItem(d, IDC_REMOVE), selected == 1);
    EnableWindow(GetDlgItem(d, IDC_COLOUR), selected >= 1);
    EnableWindow(GetDlgItem(d, IDOK), n > 0);
    E.caret = static_cast<int>(SendMessage(list, LB_GETCARETINDEX, 0, 0));
}

// For the multiple-selection entry box: index -1 clears every line first. The caret is set too,
// because removing and moving go by the caret.
void SelectOnly(HWND list, int index) {
    SendMessage(list, LB_SETSEL, FALSE, -1);
    SendMessage(list, LB_SETSEL, TRUE, index);
    SendMessage(list, LB_SETCARETINDEX, static_cast<WPARAM>(index), 0);
}

// Joins the selected unit and parameter into one entry line. With insert it goes before index,
// otherwise to the end. A full list, a missing selection or a line already present adds nothing.
void AddListEntry(HWND d, bool insert, int index) {
    HWND list = Entries(d);
    // Fifty is the size of the entry array in the stored records.
    if (Count(list) >= 50) {
        ShowTextMessage(d, 442, MB_OK | MB_ICONERROR);
        return;
    }
    const LRESULT unit = SendDlgItemMessage(d, IDC_UNITS, LB_GETCURSEL, 0, 0);
    const LRESULT par = SendDlgItemMessage(d, IDC_PARAMS, LB_GETCURSEL, 0, 0);
    if (unit == LB_ERR || par == LB_ERR) return;
    E.changed = true;
    std::string u = LineOf(GetDlgItem(d, IDC_UNITS), static_cast<int>(unit));
    // Pads or cuts the unit part to 29 columns, so that the parameter's own numbers fall behind
    // column 63, where Numbers looks for them.
    u.resize(kUnitPart, ' ');
    const std::string line = u + LineOf(GetDlgItem(d, IDC_PARAMS), static_cast<int>(par));
    for (int i = 0; i < Count(list); ++i)
        if (LineOf(list, i) == line) {
            ShowTextMessage(d, 443, MB_OK | MB_ICONWARNING);
            return;
        }
    const int n = Count(list);
    const int at = insert && n > 0 ? std::clamp(index, 0, n) : n;
    SendMessage(list, LB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(line.c_str()));
    // The item data is the colour of the entry; 0 is black.
    SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(at), 0);
    SelectOnly(list, at);
    // Clearing the pick and disabling the button makes the user choose again before the next
    // entry.
    SendDlgItemMessage(d, IDC_PARAMS, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    EnableWindow(GetDlgItem(d, IDC_ADD), FALSE);
    EntriesChanged(d);
}

// Moves a line so that it stands before the line that had index to. The colour is held in the item
// data, which goes with the deleted line, so it is fetched first and set again.
void MoveListEntry(HWND d, int from, int to) {
    HWND list = Entries(d);
    if (from < 0 || from >= Count(list)) return;
    E.changed = true;
    const std::string line = LineOf(list, from);
    const LRESULT colour = SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(from), 0);
    SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(from), 0);
    // Deleting shifts the later lines up by one. Moving 2 before 5 therefore inserts at 4, while
    // moving 5 before 2 inserts at 2.
    const int at = std::clamp(from < to ? to - 1 : to, 0, Count(list));
    SendMessage(list, LB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(line.c_str()));
    SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(at), colour);
    SelectOnly(list, at);
    EntriesChanged(d);
}

// True near the edge between two lines. With a height of 16, the offsets 14, 15, 0 and 1 within a
// line count, and at the top of the box also y = 2.
bool OnBoundary(int y, int h) { return y < 3 || y % h >= h - 2 || y % h <= 1; }

// Selecting by message raises no notification, so the dialog is told here as if the user had
// clicked.
void Notify(HWND d, int id, int code) {
    SendMessage(d, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
}

// Adds the right-button moves to the entry box. The first press picks up a line; the next one on a
// boundary drops it there, or inserts the parameter armed in the other box. A press elsewhere
// leaves the mode armed.
LRESULT CALLBACK ZRCB061LstListboxWndProc(HWND list, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND d = GetParent(list);
    if (msg == WM_RBUTTONDOWN) {
        // At least 1, because the height is used as a divisor.
        const int h = std::max(1, static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0)));
        const int y = static_cast<short>(HIWORD(lParam));
        // Distance from the top of the whole list, not of the visible part, so that dividing by
        // the height gives the index even when the box is scrolled.
        const int p = y + h * static_cast<int>(SendMessage(list, LB_GETTOPINDEX, 0, 0));
        if (!E.moveMode && !E.insertMode) {
            if (p / h < Count(list)) {
                // The order counts: SelectOnly sets the caret, and the notification then makes
                // EntriesChanged store it as the source of the move. Presses below the last line
                // are ignored.
                SelectOnly(list, p / h);
                E.moveMode = true;
                Notify(d, IDC_ENTRIES, LBN_SELCHANGE);
            }
        } else if (OnBoundary(y, h) && E.moveMode) {
            MoveListEntry(d, E.caret, p <= 1 ? 0 : (p + 2) / h);
            E.moveMode = false;
        } else if (OnBoundary(y, h) && E.insertMode) {
            AddListEntry(d, true, (p + 2) / h);
            Notify(d, IDC_ENTRIES, LBN_SELCHANGE);
            E.insertMode = false;
        }
        SetCursor(LoadCursor(nullptr, (E.moveMode || E.insertMode) && OnBoundary(y, h) ? IDC_SIZENS : IDC_ARROW));
        return 0;
    }
    if (msg == WM_MOUSEMOVE) {
        const int h = std::max(1, static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0)));
        const int y = static_cast<short>(HIWORD(lParam));
        const bool mark = (E.moveMode || E.insertMode) && OnBoundary(y, h) && y < h * Count(list);
        // Set on every move, because Windows puts the normal cursor back as the mouse moves. The
        // message still goes on to the box's own procedure.
        SetCursor(LoadCursor(nullptr, mark ? IDC_SIZENS : IDC_ARROW));
    }
    return CallWindowProc(E.entriesProc, list, msg, wParam, lParam);
}

// A right press on a parameter selects it and arms the insert; the next right press on a boundary
// in the entry box then places it.
LRESULT CALLBACK ZRCB061ParListboxWndProc(HWND list, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_RBUTTONDOWN) {
        const int h = std::max(1, static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0)));
        const int at = static_cast<int>(SendMessage(list, LB_GETTOPINDEX, 0, 0)) + static_cast<short>(HIWORD(lParam)) / h;
        if (at < Count(list)) {
            SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
            E.insertMode = true;
            // Gives up a move that was already picked up, so that the next press in the entry box
            // inserts instead.
            E.moveMode = false;
        }
        return 0;
    }
    return CallWindowProc(E.paramsProc, list, msg, wParam, lParam);
}

// Reads the row of one unit by its address text, such as "002:017". True only if the row was
// found.
bool ReadUnitRow(const char* sysAdr, NETCNF* unit) {
    DbExRequest req{};
    req.iSqlMode = 1;
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "%s", UnitCondition(sysAdr).c_str());
    char key[8] = {};
    std::memcpy(key, sysAdr, std::min<size_t>(7, std::strlen(sysAdr)));
    *unit = NETCNF{};
    return DbGetCEx("NETCNF", 0, key, sizeof key, unit, sizeof *unit, DbOpGetEqual, 0, &req) == 0;
}

// Adds the parameters of the unit's description that meet the condition, which also carries the
// sort order. Can be called repeatedly on the same box.
void AddParameterLines(HWND list, const NETCNF& unit, const char* condition) {
    DbExRequest req{};
    req.iSqlMode = 1;
    // The id goes between quotes in the SQL text, so a quote inside it has to be escaped.
    const std::string desId = zrsql::EscapeText(Field(unit.szDesId, 14));
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "where szDesId = '%s' AND %s", desId.c_str(), condition);
    char key[16] = {};
    std::memcpy(key, unit.szDesId, 14);
    ZRCDES d{};
    for (short st = DbGetEx("ZRCDES", 0, key, sizeof key, &d, sizeof d, DbOpGetGreaterOrEqual, 0, 0, &req);
         st == 0 && std::strncmp(d.szDesId, unit.szDesId, 14) == 0;
         st = DbGetC("ZRCDES", 0, key, sizeof key, &d, sizeof d, DbOpGetNext, 0)) {
        char line[96];
        // Text 34 wide, gap 4, then the numbers: placed behind the 29 columns of the unit part
        // this gives the layout of a full entry line.
        std::snprintf(line, sizeof line, "%-34s    %-3i %-3i %-3i %-3i", ParText(d).c_str(), d.iBlockType, d.iBlockNo,
                      d.iParNo, d.iGrp);
        // Two calls with different conditions can return the same parameter; an identical line is
        // not added twice.
        if (SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(line)) == LB_ERR)
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        // Keeps the windows alive during a long read. Other messages can arrive here, which is why
        // FillParameterPickList disables the unit box first.
        PumpMessages();
    }
}

// Fills the parameter box for the selected unit, according to the three-state button: undetermined
// takes rows by group number, checked takes group 15 and the rows with fCustom1 set, unchecked
// only the latter. Without a readable unit the box stays empty.
void FillParameterPickList(HWND d) {
    HWND units = GetDlgItem(d, IDC_UNITS), list = GetDlgItem(d, IDC_PARAMS);
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    EnableWindow(units, FALSE);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    const LRESULT sel = SendMessage(units, LB_GETCURSEL, 0, 0);
    NETCNF unit{};
    if (sel != LB_ERR && ReadUnitRow(LineOf(units, static_cast<int>(sel)).substr(0, 7).c_str(), &unit)) {
        const LRESULT state = SendDlgItemMessage(d, IDC_ALLFUNC, BM_GETCHECK, 0, 0);
        if (state == BST_INDETERMINATE)
            AddParameterLines(list, unit, DeviceType() != 0 ? "iGrp > 0 ORDER BY szDesId, iGrp" : "iGrp >= 0 ORDER BY szDesId, iGrp");
        if (state == BST_CHECKED) AddParameterLines(list, unit, "iGrp = 15 ORDER BY szDesId, iGrp");
        if (state != BST_INDETERMINATE)
            AddParameterLines(list, unit, "fCustom1 >= 1 ORDER BY szDesId, fAPrio, fCustom1, fCustom2, fReserved1");
    }
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    EnableWindow(units, TRUE);
    // Disabling a window takes the keyboard focus from it, so it is given back for further
    // arrow-key selection.
    SetFocus(units);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

// Fills the entry box from the stored list and then the unit box with the units of its network.
// Needs g_ListName and the bar colours loaded beforehand.
void LoadListForEdit(HWND d) {
    const bool zrsc = FrontEnd() == 1;
    WritePrivateProfileString("ZRCCtrl", "DeviceType", zrsc ? "1" : "0", TeskIniFile());
    if (zrsc) ForgetVirtualAddress();
    Stored s;
    std::string network;
    if (ReadStored(g_ListName, &s) == 0) {
        if (zrsc) {
            std::snprintf(g_DomainText, sizeof g_DomainText, "%s", s.domain.c_str());
            std::snprintf(g_SubnetText, sizeof g_SubnetText, "%s", s.subnet.c_str());
        }
        for (int i = 0; i < s.count; ++i) {
            const ListEntry& e = s.entries[i];
            char adr[8];
            // Network 2, node 17 becomes "002:017". Both are bytes, so three digits suffice and
            // the text fits the 8 bytes.
            std::snprintf(adr, sizeof adr, "%03u:%03u", e.network, e.node);
            NETCNF unit{};
            ZRCDES desc{};
            // An entry whose unit or parameter has no description gets no line.
            if (LookupParamDescription(&unit, &desc, adr, e.blockType, e.blockNo, e.parNo, e.group) != 0) continue;
            // The first entry that could be shown chooses the network for the unit box; if there
            // is none, the network in the filter is empty.
            if (network.empty()) network = std::string(adr, 3);
            char line[128];
            std::snprintf(line, sizeof line, "%-7.7s   %-16.16s   %-34.34s    %-3i %-3i %-3i %-3i", adr,
                          Field(unit.szIdCode, 17).c_str(), ParText(desc).c_str(), e.blockType, e.blockNo, e.parNo, e.group);
            const LRESULT at = SendDlgItemMessage(d, IDC_ENTRIES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
            // Colours are taken by the position i in the stored list, which is not the line number
            // once an entry has been passed over.
            if (at >= 0) SendDlgItemMessage(d, IDC_ENTRIES, LB_SETITEMDATA, static_cast<WPARAM>(at), g_Bar.colours[i]);
        }
    }
    UnitListFilter f{};
    f.dialog = d;
    f.listId = IDC_UNITS;
    std::snprintf(f.network, sizeof f.network, "%s", network.c_str());
    std::snprintf(f.nodeMask, sizeof f.nodeMask, "???");
    FillUnitList(f);
}

// Rewrites the texts of both boxes after the text mode has changed. Address and numbers in the
// line identify the parameter; lines that cannot be looked up stay as they are.
void RefreshEntryTexts(HWND d) {
    HWND list = Entries(d);
    for (int i = 0; i < Count(list); ++i) {
        std::string l = LineOf(list, i);
        int v[4];
        if (!Numbers(l, kEntryNumbersAt, v)) continue;
        NETCNF unit{};
        ZRCDES desc{};
        if (LookupParamDescription(&unit, &desc, l.substr(0, 7).c_str(), static_cast<int16_t>(v[0]), static_cast<int16_t>(v[1]),
                                   static_cast<int16_t>(v[2]), static_cast<int16_t>(v[3])) != 0)
            continue;
        char text[40];
        std::snprintf(text, sizeof text, "%-30.30s", ParText(desc).c_str());
        // Exactly 30 characters replace 30, so the length stays the same and the numbers keep
        // their columns.
        l.replace(kEntryTextAt, 30, text);
        // Colour and selection belong to the line that is deleted next, so both are read first and
        // put back on the new one.
        const LRESULT colour = SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        const bool selected = SendMessage(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0;
        SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(i), 0);
        SendMessage(list, LB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(l.c_str()));
        SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(i), colour);
        if (selected) SendMessage(list, LB_SETSEL, TRUE, i);
    }
    HWND units = GetDlgItem(d, IDC_UNITS), params = GetDlgItem(d, IDC_PARAMS);
    const LRESULT unit = SendMessage(units, LB_GETCURSEL, 0, 0);
    if (unit == LB_ERR) return;
    const std::string adr = LineOf(units, static_cast<int>(unit)).substr(0, 7);
    const LRESULT sel = SendMessage(params, LB_GETCURSEL, 0, 0);
    for (int i = 0; i < Count(params); ++i) {
        std::string l = LineOf(params, i);
        int v[4];
        NETCNF u{};
        ZRCDES desc{};
        // Column 33 is the last one of the 34-wide text; the numbers follow four blanks later.
        if (!Numbers(l, 33, v) ||
            LookupParamDescription(&u, &desc, adr.c_str(), static_cast<int16_t>(v[0]), static_cast<int16_t>(v[1]),
                                   static_cast<int16_t>(v[2]), static_cast<int16_t>(v[3])) != 0)
            continue;
        char text[40];
        std::snprintf(text, sizeof text, "%-30.30s", ParText(desc).c_str());
        l.replace(0, 30, text);
        SendMessage(params, LB_DELETESTRING, static_cast<WPARAM>(i), 0);
        SendMessage(params, LB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(l.c_str()));
    }
    // The lines were replaced one by one at their own index, so the old index still means the same
    // parameter.
    if (sel != LB_ERR) SendMessage(params, LB_SETCURSEL, static_cast<WPARAM>(sel), 0);
}

// Gives one colour to all selected entries, starting the colour dialog from that of the caret
// line. Cancelling changes nothing.
void ChooseEntryColour(HWND d) {
    HWND list = Entries(d);
    const int caret = static_cast<int>(SendMessage(list, LB_GETCARETINDEX, 0, 0));
    CHOOSECOLOR cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = d;
    cc.rgbResult = static_cast<COLORREF>(SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(std::max(caret, 0)), 0));
    cc.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (!ChooseColor(&cc)) return;
    for (int i = 0; i < Count(list); ++i)
        if (SendMessage(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) {
            SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(cc.rgbResult));
            // The bar colours are kept by line position and only for kBars lines; later lines have
            // their colour in the item data alone.
            if (i < kBars) g_Bar.colours[i] = cc.rgbResult;
        }
    E.changed = true;
    InvalidateRect(list, nullptr, TRUE);
}

void DrawListEntry(const DRAWITEMSTRUCT* di) {
    // Windows sends -1 when the box is empty and only the focus has changed; there is no text to
    // read then.
    if (di->itemID == static_cast<UINT>(-1)) return;
    const bool selected = di->itemState & ODS_SELECTED;
    FillRect(di->hDC, &di->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetBkMode(di->hDC, TRANSPARENT);
    SetTextColor(di->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const std::string text = LineOf(di->hwndItem, static_cast<int>(di->itemID));
    TextOut(di->hDC, di->rcItem.left + 2, di->rcItem.top, text.c_str(), static_cast<int>(text.size()));
    // A square 14 pixels wide at the right edge shows the colour from the item data; it is painted
    // after the text and covers it there.
    RECT square{di->rcItem.right - 15, di->rcItem.top + 1, di->rcItem.right - 1, di->rcItem.bottom - 1};
    HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(di->itemData));
    FillRect(di->hDC, &square, b);
    DeleteObject(b);
    if (di->itemState & ODS_FOCUS) DrawFocusRect(di->hDC, &di->rcItem);
}

// An entry line as stored: its unit, its numbers and the controller type of its description.
bool EntryOfLine(const std::string& line, ListEntry* e, NETCNF* unit) {
    uint8_t adr[2] = {};
    int v[4];
    // The length is tested first, since the address is cut from the first seven columns. A
    // malformed line gives false instead of an entry.
    if (line.size() < 7 || !Numbers(line, kEntryNumbersAt, v) || !IsSysAdrText(line.substr(0, 7).c_str())) return false;
    // Splits the address into adr[0], the network, and adr[1], the node.
    ParseSysAdrText(adr, line.substr(0, 7).c_str());
    ZRCDES desc{};
    if (LookupParamDescription(unit, &desc, line.substr(0, 7).c_str(), static_cast<int16_t>(v[0]),
                               static_cast<int16_t>(v[1]), static_cast<int16_t>(v[2]), static_cast<int16_t>(v[3])) != 0)
        return false;
    *e = ListEntry{Field(desc.szZRCId, 13), adr[0], adr[1], static_cast<int16_t>(v[0]), static_cast<int16_t>(v[1]),
                   static_cast<int16_t>(v[2]), static_cast<int16_t>(v[3])};
    return true;
}

std::string Quote(const std::string& s) { return zrsql::QuoteText(s); }

// The numbers of an entry: bytes in the field-bus lists, 16-bit words in the system managers'.
void PutNumbers(ParListEntry& p, const ListEntry& e) {
    p.byBlockType = static_cast<uint8_t>(e.blockType);
    p.byBlockNo = static_cast<uint8_t>(e.blockNo);
    p.byParNo = static_cast<uint8_t>(e.parNo);
    p.byFourth = static_cast<uint8_t>(e.group);
}
void PutNumbers(ParListEntryZRSC& p, const ListEntry& e) {
    // Turns a word that was read as negative back into its stored value, so -1 is written as
    // 65535.
    p.wBlockType = static_cast<uint16_t>(e.blockType);
    p.wBlockNo = static_cast<uint16_t>(e.blockNo);
    p.wParNo = static_cast<uint16_t>(e.parNo);
    p.wFourth = static_cast<uint16_t>(e.group);
}
template <class Record>
void FillRecord(Record& r, const char* name, const char* title, const std::vector<ListEntry>& entries) {
    // The record must come in zeroed: at most 16 characters are copied here and 30 of the title,
    // and the terminators are the zeros already there.
    std::memcpy(r.szParListName, name, std::min<size_t>(16, std::strlen(name)));
    std::memcpy(r.szParListTitle, title, std::min<size_t>(30, std::strlen(title)));
    r.byCnt = static_cast<uint8_t>(entries.size());
    for (size_t i = 0; i < entries.size() && i < 50; ++i) {
        const ListEntry& e = entries[i];
        std::memcpy(r.pa[i].szIdCode, e.zrcId.data(), std::min<size_t>(13, e.zrcId.size()));
        r.pa[i].byNet = e.network;
        r.pa[i].byUnit = e.node;
        PutNumbers(r.pa[i], e);
    }
}

}  // namespace

// Checks the input, builds the record and stores it; mode 4 updates the list named in g_ListName,
// any other mode inserts. Returns 1 when stored, and 0 after a message or a declined question,
// with the dialog left as it was.
int SaveParList(HWND d, int mode) {
    const bool zrsc = FrontEnd() == 1;
    const char* table = zrsc ? "PARLISTZRSC" : "PARLIST";
    char name[17] = {}, title[31] = {};
    GetDlgItemText(d, IDC_NAME, name, sizeof name);
    StripTrailingBlanks(name);
    if (!name[0]) {
        ShowTextMessage(d, 447, MB_OK | MB_ICONWARNING);
        SetFocus(GetDlgItem(d, IDC_NAME));
        return 0;
    }
    if (CheckSpecialCharacters(d, name)) {
        SetFocus(GetDlgItem(d, IDC_NAME));
        return 0;
    }
    const bool edit = mode == 4;
    const bool renamed = edit && std::strcmp(name, g_ListName) != 0;
    bool exists = false;
    // A list saved under its own name is bound to exist, so only a new or renamed one is checked
    // for a clash.
    if (!edit || renamed) {
        Stored other;
        const short st = ReadStored(name, &other);
        // "No such row" is the good answer here: the name is free.
        if (st != 0 && st != DbStatusNoRow && st != DbStatusNoFurtherRow) {
            // The table could not be asked: nothing is stored, the edits stay.
            ShowTextMessageCaption(d, 201, 575, MB_OK | MB_ICONWARNING);
            SetFocus(GetDlgItem(d, IDC_NAME));
            return 0;
        }
        exists = st == 0;
        if (exists && ShowTextMessage(d, 446, MB_YESNO | MB_ICONQUESTION) != IDYES) {
            SetFocus(GetDlgItem(d, IDC_NAME));
            return 0;
        }
    }
    GetDlgItemText(d, IDC_TITLE, title, sizeof title);
    if (CheckSpecialCharacters(d, title)) {
        SetFocus(GetDlgItem(d, IDC_TITLE));
        return 0;
    }
    HWND list = Entries(d);
    if (Count(list) == 0) {
        ShowTextMessage(d, 448, MB_OK | MB_ICONWARNING);
        SetFocus(GetDlgItem(d, IDC_NAME));
        return 0;
    }
    std::vector<ListEntry> entries;
    NETCNF last{};
    for (int i = 0; i < Count(list) && entries.size() < 50; ++i) {
        ListEntry e;
        NETCNF unit{};
        // Lines that cannot be parsed or looked up are left out of the record, so byCnt can be
        // lower than the number of lines.
        if (!EntryOfLine(LineOf(list, i), &e, &unit)) continue;
        // A system manager list has a single domain and subnet; they come from the unit of the
        // last entry taken over.
        last = unit;
        entries.push_back(e);
    }
    const int n = static_cast<int>(entries.size());
    PARLIST field{};
    PARLISTZRSC sm{};
    FillRecord(field, name, title, entries);
    FillRecord(sm, name, title, entries);
    // One byte less than the field is copied, so the zero at the end remains as terminator.
    std::memcpy(sm.domain, last.DomainAdr, std::min(sizeof sm.domain - 1, sizeof last.DomainAdr));
    std::memcpy(sm.subnet, last.SubNetAdr, std::min(sizeof sm.subnet - 1, sizeof last.SubNetAdr));
    const void* record = zrsc ? static_cast<const void*>(&sm) : static_cast<const void*>(&field);
    const short size = static_cast<short>(zrsc ? sizeof sm : sizeof field);
    // A list of the same name that the user agreed to replace goes first.
    if (exists) {
        // Read again right before deleting, so that the row to delete is the current one.
        Stored other;
        if (ReadStored(name, &other) == 0) DbDeleteC(table, 0);
    }
    short st;
    if (!edit) {
        st = DbInsertC(table, 0, const_cast<void*>(record), size);
    } else {
        // Names only the heading columns; the entries themselves are passed in the record.
        std::string sql = std::string("UPDATE ") + table + " SET szParListName = " + Quote(name) +
                          ", szParListTitle = " + Quote(title) + ", byCnt = " + std::to_string(n);
        if (zrsc)
            sql += ", domain = " + Quote(Field(sm.domain, 8)) + ", subnet = " + Quote(Field(sm.subnet, 8));
        // Searches under the old name, so a rename hits the right row. For the same reason
        // g_ListName is changed only after the update has succeeded.
        sql += " WHERE szParListName = " + Quote(g_ListName);
        DbExRequest req{};
        req.iSqlMode = 1;
        std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "%s", sql.c_str());
        st = DbUpdateCEx(table, 0, const_cast<void*>(record), size, &req);
    }
    if (st != 0) {
        ShowTextMessageCaption(d, 201, 575, MB_OK | MB_ICONWARNING);
        return 0;
    }
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    // The list dialog uses the new name to select the list again, and the editor compares its
    // fields with both texts.
    std::snprintf(g_ListName, sizeof g_ListName, "%s", name);
    std::snprintf(g_ListTitle, sizeof g_ListTitle, "%s", title);
    return 1;
}

INT_PTR CALLBACK ZRCB061EditParLstProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        E = EditDialog{};
        E.edit = lParam == 4;
        SetDlgItemText(d, IDC_NAME, g_ListName);
        SetDlgItemText(d, IDC_TITLE, g_ListTitle);
        // SetWindowLongPtr returns the procedure being replaced; it must be kept, since the new
        // one passes messages on to it.
        E.entriesProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(Entries(d), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ZRCB061LstListboxWndProc)));
        E.paramsProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(GetDlgItem(d, IDC_PARAMS), GWLP_WNDPROC,
                                                                  reinterpret_cast<LONG_PTR>(ZRCB061ParListboxWndProc)));
        // Comes before LoadListForEdit, which copies these colours into the lines.
        LoadBarColours(g_ListName);
        const int parMode = static_cast<int>(GetPrivateProfileInt("ZRCCtrl", "ParMode", 1, TeskIniFile()));
        // The stored 0, 1 and 2 are the button states unchecked, checked and undetermined;
        // anything outside is clamped.
        SendDlgItemMessage(d, IDC_ALLFUNC, BM_SETCHECK, static_cast<WPARAM>(std::clamp(parMode, 0, 2)), 0);
        InitDialogWindow(g_Instance, d, IDD_EDITPARLIST, 0);
        // Only the button leading to the other kind of text is shown.
        ShowWindow(GetDlgItem(d, TxtMode() ? IDC_CUSTOM_TEXTS : IDC_DEFAULT_TEXTS), SW_SHOW);
        PumpMessages();
        if (E.edit) {
            LoadListForEdit(d);
        } else {
            UnitListFilter f{};
            f.dialog = d;
            f.listId = IDC_UNITS;
            // A new list offers the units of the network in the first three characters of
            // g_Selection.
            std::snprintf(f.network, sizeof f.network, "%.3s", g_Selection);
            std::snprintf(f.nodeMask, sizeof f.nodeMask, "???");
            FillUnitList(f);
        }
        EnableWindow(GetDlgItem(d, IDOK), Count(Entries(d)) > 0);
        // Filling the fields can send change notifications; the editor starts as unchanged
        // regardless.
        E.changed = false;
        return TRUE;
    }
    // Windows asks for the line height while the controls are being created, before WM_INITDIALOG,
    // so nothing set up there may be used. The height follows the dialog font and is at least 8.
    case WM_MEASUREITEM: {
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        HDC dc = GetDC(d);
        HFONT old = static_cast<HFONT>(SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(d, WM_GETFONT, 0, 0))));
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(d, dc);
        mi->itemHeight = static_cast<UINT>(std::max<LONG>(tm.tmHeight, 8));
        return TRUE;
    }
    case WM_DRAWITEM: DrawListEntry(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_ENTRIES:
            if (HIWORD(wParam) == LBN_SELCHANGE || HIWORD(wParam) == LBN_SETFOCUS) EntriesChanged(d);
            break;
        case IDC_UNITS:
            if (HIWORD(wParam) == LBN_SELCHANGE) {
                E.moveMode = E.insertMode = false;
                FillParameterPickList(d);
            }
            break;
        case IDC_PARAMS:
            // Picking a parameter enables adding; AddListEntry switches the button off again once
            // the entry is in.
            if (HIWORD(wParam) == LBN_SELCHANGE) EnableWindow(GetDlgItem(d, IDC_ADD), TRUE);
            if (HIWORD(wParam) == LBN_DBLCLK) AddListEntry(d, false, 0);
            break;
        case IDC_ALLFUNC: {
            const LRESULT state = SendDlgItemMessage(d, IDC_ALLFUNC, BM_GETCHECK, 0, 0);
            WritePrivateProfileString("ZRCCtrl", "ParMode", std::to_string(state).c_str(), TeskIniFile());
            FillParameterPickList(d);
            break;
        }
        case IDC_ADD:
            E.moveMode = E.insertMode = false;
            AddListEntry(d, false, 0);
            break;
        case IDC_REMOVE: {
            E.moveMode = E.insertMode = false;
            char text[128] = {}, caption[64] = {};
            ZRGetStringTxtTaskName("ZRCB", 5003, text, sizeof text - 1);
            ZRGetStringTxtTaskName("ZRCB", 61, caption, sizeof caption - 1);
            // Falls back to the other text source when the first one returned nothing.
            if (!text[0]) std::snprintf(text, sizeof text, "%s", ZrcbText(5003).c_str());
            if (!caption[0]) std::snprintf(caption, sizeof caption, "%s", ZrcbText(61).c_str());
            if (MessageBox(d, text, caption, MB_YESNO | MB_ICONQUESTION) != IDYES) break;
            HWND list = Entries(d);
            const int caret = static_cast<int>(SendMessage(list, LB_GETCARETINDEX, 0, 0));
            SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(caret), 0);
            // The next line has moved up to the caret index and is selected. After removing the
            // last line, say index 2 of 3, that index no longer exists, and the buttons that need
            // a selection go off.
            if (SendMessage(list, LB_SETSEL, TRUE, caret) == LB_ERR) {
                EnableWindow(GetDlgItem(d, IDC_REMOVE), FALSE);
                EnableWindow(GetDlgItem(d, IDC_COLOUR), FALSE);
            }
            if (Count(list) == 0) EnableWindow(GetDlgItem(d, IDOK), FALSE);
            E.changed = true;
            break;
        }
        case IDC_COLOUR:
            E.moveMode = E.insertMode = false;
            ChooseEntryColour(d);
            break;
        case IDC_NAME:
        case IDC_TITLE: {
            char b[40] = {};
            GetDlgItemText(d, LOWORD(wParam), b, sizeof b);
            // Only ever sets the flag: typing the old text back does not make the list unchanged.
            if (std::strcmp(b, LOWORD(wParam) == IDC_NAME ? g_ListName : g_ListTitle) != 0) E.changed = true;
            break;
        }
        case IDC_DEFAULT_TEXTS:
        case IDC_CUSTOM_TEXTS: {
            const bool def = LOWORD(wParam) == IDC_DEFAULT_TEXTS;
            // Must be written before the refresh, so that the new texts are looked up in the new
            // mode.
            WritePrivateProfileString("ZRCCtrl", "TxtMode", def ? "1" : "0", TeskIniFile());
            ShowWindow(GetDlgItem(d, def ? IDC_CUSTOM_TEXTS : IDC_DEFAULT_TEXTS), SW_SHOW);
            ShowWindow(GetDlgItem(d, LOWORD(wParam)), SW_HIDE);
            SetCursor(LoadCursor(nullptr, IDC_WAIT));
            RefreshEntryTexts(d);
            SetCursor(LoadCursor(nullptr, IDC_ARROW));
            break;
        }
        case IDOK:
            if (SaveParList(d, E.edit ? 4 : 0)) {
                // Cleared before the posted IDCANCEL arrives, so that closing does not ask about
                // saving again.
                E.changed = false;
                SaveBarColours(d);
                PostMessage(d, WM_COMMAND, IDCANCEL, 0);
            }
            break;
        case IDCANCEL:
            if (E.changed) {
                const std::string q = ZrcbText(460) + "\n\n" + ZrcbText(461);
                const int a = MessageBox(d, q.c_str(), "", MB_YESNOCANCEL | MB_ICONQUESTION);
                // Yes saves first, and a successful save closes the editor by itself. If saving
                // fails, the editor stays open with the changes, as it does after Cancel.
                if (a == IDYES) PostMessage(d, WM_COMMAND, IDOK, 0);
                if (a != IDNO) break;
            }
            E.changed = false;
            EndDialog(d, IDOK);
            break;
        default: break;
        }
        return TRUE;
    default: return FALSE;
    }
}
