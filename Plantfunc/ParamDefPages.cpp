// The parameter definition pages: which controllers of a choice have a
// definition for a role, whether to define it for one controller or for its
// whole type, and the parameters of the definition (MCPARDEF) picked from
// the controller's description (ZRCDES).
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "FixedText.h"
#include "McfEditor.h"
#include "MCPARDEF.h"
#include "ZR32.h"
#include "ZRCDES.h"
#include "ZRTexts.h"
#include "zrplatform/profile.h"

namespace {

// Leads the user through three modal pages that RunParamDefWizard runs in a loop, with the pressed
// button's id as each page's end code and -1 for a failure. The first page marks the controllers
// and picks one, the second settles the address the definition is stored under, and the third
// edits its parameters. That third page keeps its picks only as list box lines ending in nine
// digits, which RefOfLine reads back. SaveDefinition compares those lines with the stored rows and
// writes the differences, after which the first page computes its marks again.
constexpr int kNext = 38, kFinish = 39, kBack = 3;
// Stands in the address field of rows that apply to a whole controller type, where a single
// controller has its gateway and node.
constexpr const char kAllOfType[] = "255:255";

// Puts one space between the texts, but none before the first that is not empty.
std::string Joined(std::initializer_list<int> texts) {
    std::string out;
    for (int t : texts) out += (out.empty() ? "" : " ") + LoadMcfText(t);
    return out;
}

// Read from the ini file when the third page opens and written back by OnTextMode, so the choice
// outlasts the dialog. Without an entry it is 0.
int TextMode() { return GetPrivateProfileInt("ZRCCtrl", "TxtMode", 0, TeskIniFile()); }

// Whether MCPARDEF holds a row of the type id, address and role: 0 no, 1 yes, -1 read failure (reported).
int DefinitionExists(const std::string& typeId, const std::string& address, uint8_t mcParType) {
    MCPARDEF key{};
    zrfixed::Put(key.szZRCId, typeId);
    zrfixed::Put(key.szSysAdr, address);
    key.byMCParType = mcParType;
    MCPARDEF row{};
    // The fields after the role are zero, so the search lands on the first row of this definition
    // if there is one and otherwise on some later row. Success alone proves nothing, hence the
    // comparison of all three fields.
    const short st = DbGetC("MCPARDEF", 0, &key, 26, &row, sizeof row, DbOpGetGreaterOrEqual, 0);
    if (st == 0)
        return zrfixed::Text(row.szZRCId) == typeId && zrfixed::Text(row.szSysAdr) == address &&
                       row.byMCParType == mcParType
                   ? 1
                   : 0;
    if (st == 4 || st == 9) return 0;
    ReportDbError("MCPARDEF", st);
    return -1;
}

// ---- page 1: which controllers have a definition ----
struct ControllerPage {
    // Points to the caller's vector. The marks are written into its elements, so they survive from
    // one showing of the page to the next.
    std::vector<WizardController>* entries;
    // While true, the page looks up each controller's definition; otherwise it shows the marks
    // already in the entries.
    bool firstTime;
    uint8_t mcParType;
    std::string gateway;
    // Index into entries and into the list box alike, -1 for none. It is kept between showings so
    // that the line is selected again on return.
    int selected = -1;
};

// Fills the list with one line per controller, plus for defined and minus for not defined, and
// ends with the id of the button. Finish is available only when no controller lacks a definition,
// and Next needs a selected line.
INT_PTR CALLBACK ControllerProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* p = reinterpret_cast<ControllerPage*>(GetWindowLongPtr(d, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        p = reinterpret_cast<ControllerPage*>(lParam);
        SetWindowLongPtr(d, DWLP_USER, lParam);
        ZRShowDlgTxtTaskName("PLANTFUN", IDD_PARAMNOTDEFINED, d);
        SetDlgItemText(d, 4, Joined({370, 371, 372}).c_str());
        bool anyMissing = false;
        for (WizardController& e : *p->entries) {
            if (p->firstTime) {
                // A definition for the whole type is enough. Only when there is none is the
                // controller's own address tried, built from the first three characters of the
                // gateway and the node: gateway 0123456 and node 34 give 012:34.
                int found = DefinitionExists(zrfixed::Text(e.typeId), kAllOfType, p->mcParType);
                if (found == 0)
                    found = DefinitionExists(zrfixed::Text(e.typeId),
                                             p->gateway.substr(0, 3) + ":" + zrfixed::Text(e.node), p->mcParType);
                // The failure has been reported by DefinitionExists, so the page just closes with
                // -1, which ends the wizard.
                if (found < 0) {
                    EndDialog(d, -1);
                    return TRUE;
                }
                e.notDefined = found ? 0 : 1;
            }
            anyMissing = anyMissing || e.notDefined;
            const std::string line = std::string(e.notDefined ? "-" : "+") + "\t" + zrfixed::Text(e.node) + "\t" +
                                     zrfixed::Text(e.idCode) + "\t" + zrfixed::Text(e.typeId);
            SendDlgItemMessage(d, 33, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        }
        if (p->selected >= 0) SendDlgItemMessage(d, 33, LB_SETCURSEL, static_cast<WPARAM>(p->selected), 0);
        EnableWindow(GetDlgItem(d, kFinish), !anyMissing);
        EnableWindow(GetDlgItem(d, kNext), p->selected >= 0);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == 33) {
            const LRESULT sel = SendDlgItemMessage(d, 33, LB_GETCURSEL, 0, 0);
            EnableWindow(GetDlgItem(d, kNext), sel >= 0);
            return TRUE;
        }
        if (HIWORD(wParam) != BN_CLICKED) return TRUE;
        if (id == kNext) {
            p->selected = static_cast<int>(SendDlgItemMessage(d, 33, LB_GETCURSEL, 0, 0));
            // The selection is read again at the click, and without one the page stays open.
            // RunParamDefWizard uses the index unchecked and depends on this.
            if (p->selected >= 0) EndDialog(d, kNext);
        } else if (id == kFinish || id == IDCANCEL) {
            EndDialog(d, id);
        }
        return TRUE;
    }
    }
    return FALSE;
}

// ---- page 2: one controller or its type ----
struct TypePage {
    // Address and type id are set anew for the controller picked on the first page, while
    // allOfType keeps the last choice because the object lives as long as the wizard.
    std::string address, typeId;
    int allOfType = 1;
    // Set on Next only: the type-wide address or the controller's own. It becomes the address of
    // the third page.
    std::string chosen;
};

// In this dialog the ids 39 and 40 are the two radio buttons, so 39 does not mean Finish as it
// does on the first page. Back and Cancel leave the stored choice as it was.
INT_PTR CALLBACK TypeProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* p = reinterpret_cast<TypePage*>(GetWindowLongPtr(d, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        p = reinterpret_cast<TypePage*>(lParam);
        SetWindowLongPtr(d, DWLP_USER, lParam);
        ZRShowDlgTxtTaskName("PLANTFUN", IDD_SELECTPARDEFTYPE, d);
        SetDlgItemText(d, 39, p->address.c_str());
        SetDlgItemText(d, 40, p->typeId.c_str());
        SetDlgItemText(d, 4, Joined({375, 376}).c_str());
        CheckRadioButton(d, 39, 40, p->allOfType ? 40 : 39);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (HIWORD(wParam) != BN_CLICKED) return TRUE;
        if (id == kNext) {
            p->allOfType = IsDlgButtonChecked(d, 40) == BST_CHECKED ? 1 : 0;
            p->chosen = p->allOfType ? kAllOfType : p->address;
            EndDialog(d, kNext);
        } else if (id == kBack || id == IDCANCEL) {
            EndDialog(d, id);
        }
        return TRUE;
    }
    }
    return FALSE;
}

// ---- page 3: the parameters of the definition ----
struct DefinePage {
    // The type id and address select the rows in MCPARDEF, while desId selects the controller's
    // description in ZRCDES. For a whole type the address is 255:255.
    std::string address, typeId, desId;
    // Parameter types the user may pick from; an empty vector leaves the parameter list empty.
    std::vector<uint8_t> parTypes;
    uint8_t mcParType = 0;
    // True while the list differs from what was loaded or last saved by an add or a removal.
    // Leaving the page consults it to decide whether to save or ask.
    bool changed = false;
    int textMode = 0;
    HWND dialog = nullptr;
};

// Formats a line as padded text, a tab and the reference in three groups of three digits: block
// type 1, block 12 and parameter 5 end the line with 001012005. The numbers must lie between 0 and
// 999, because RefOfLine counts on exactly nine characters. The text is cut to width, so it cannot
// push the digits out of the buffer.
std::string ParamRefText(const ZRCDES& r, int textMode, int width) {
    std::string text = zrfixed::Text(r.szParText);
    // The alternative text is used only where the row has one; otherwise the normal text remains.
    if (textMode && r.szParDefText[0]) text = zrfixed::Text(r.szParDefText);
    char line[80];
    std::snprintf(line, sizeof line, "%-*.*s\t%03d%03d%03d", width, width, text.c_str(), r.iBlockType, r.iBlockNo,
                  r.iParNo);
    return line;
}

// The reverse of ParamRefText: the last nine characters are read as three numbers of three digits,
// so 001012005 gives 1, 12 and 5. Tabs or digits in the text before them do not matter. A shorter
// line gives false and leaves ref untouched.
bool RefOfLine(HWND list, int index, int16_t ref[3]) {
    char line[120] = {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(line));
    const size_t n = std::strlen(line);
    return n >= 9 && std::sscanf(line + n - 9, "%3hd%3hd%3hd", &ref[0], &ref[1], &ref[2]) == 3;
}

// The description row of a reference: 0 found, else the status (reported).
short ReadDescription(const DefinePage& p, const int16_t ref[3], ZRCDES& row) {
    ZRCDES key{};
    zrfixed::Put(key.szDesId, p.desId);
    key.iBlockType = ref[0], key.iBlockNo = ref[1], key.iParNo = ref[2];
    short st = DbGetC("ZRCDES", 1, &key, 22, &row, sizeof row, DbOpGetGreaterOrEqual, 0);
    // The search may stop at a later row, so a row that differs in any part is turned into status
    // 4, not found. Unlike in the scans below, that status is reported here, since a reference is
    // expected to be described.
    if (st == 0 && (zrfixed::Text(row.szDesId) != p.desId || row.iBlockType != ref[0] || row.iBlockNo != ref[1] ||
                    row.iParNo != ref[2]))
        st = 4;
    if (st != 0) ReportDbError("ZRCDES", st);
    return st;
}

// Reads one row per group: after each hit the key takes that row's group and the search asks for
// something greater, which jumps over the group's other rows. Groups 0 and 15 are not offered;
// FillParameters adds the parameters of 15 to whichever group is selected.
bool FillGroups(DefinePage& p) {
    HWND list = GetDlgItem(p.dialog, 41);
    const LRESULT keep = SendMessage(list, LB_GETCURSEL, 0, 0);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    ZRCDES key{}, row{};
    zrfixed::Put(key.szDesId, p.desId);
    short st = DbGetC("ZRCDES", 0, &key, 16, &row, sizeof row, DbOpGetGreaterOrEqual, 0);
    while (st == 0 && zrfixed::Text(row.szDesId) == p.desId) {
        if (row.iGrp != 0 && row.iGrp != 15) {
            const std::string text =
                p.textMode && row.szGrpDefText[0] ? zrfixed::Text(row.szGrpDefText) : zrfixed::Text(row.szGrpText);
            const LRESULT at = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            if (at < 0) {
                McfMessageBox(212, MB_OK | MB_ICONEXCLAMATION);
                // The status is still 0 at this point, so a full list box ends the scan but not
                // the page: the groups added so far remain usable.
                break;
            }
            SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(at), row.iGrp);
        }
        // The next group: description id and group as key 0 holds them.
        std::memcpy(reinterpret_cast<char*>(&key) + 14, &row.iGrp, 2);
        st = DbGetC("ZRCDES", 0, &key, 16, &row, sizeof row, DbOpGetGreater, 0);
    }
    if (st != 0 && st != 4 && st != 9) {
        ReportDbError("ZRCDES", st);
        return false;
    }
    const LRESULT count = SendMessage(list, LB_GETCOUNT, 0, 0);
    // The selection is restored by position, which holds when only the text mode changed; the
    // first group is selected when there was none. The group number itself is in the item data.
    if (count > 0) SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(keep >= 0 && keep < count ? keep : 0), 0);
    return true;
}

// Lists the parameters of group 15 and of the selected group whose type is in parTypes. The list
// is emptied first and the add button turned off, so without a selected group both stay that way,
// which is no failure.
bool FillParameters(DefinePage& p) {
    HWND list = GetDlgItem(p.dialog, 42);
    const LRESULT keep = SendMessage(list, LB_GETCURSEL, 0, 0);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    EnableWindow(GetDlgItem(p.dialog, 44), FALSE);
    const LRESULT sel = SendDlgItemMessage(p.dialog, 41, LB_GETCURSEL, 0, 0);
    if (sel < 0) return true;
    const int16_t group =
        static_cast<int16_t>(SendDlgItemMessage(p.dialog, 41, LB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
    for (int16_t g : {int16_t(15), group}) {
        ZRCDES key{}, row{};
        zrfixed::Put(key.szDesId, p.desId);
        std::memcpy(reinterpret_cast<char*>(&key) + 14, &g, 2);  // key 0: description id and group
        // An exact search places the scan on the group's first row, and the next reads follow the
        // same key until the group or description changes. A group without rows gives status 4 and
        // the loop goes on to the other one.
        short st = DbGetC("ZRCDES", 0, &key, 16, &row, sizeof row, DbOpGetEqual, 0);
        while (st == 0 && zrfixed::Text(row.szDesId) == p.desId && row.iGrp == g) {
            if (row.byParType != 0xFB &&
                std::find(p.parTypes.begin(), p.parTypes.end(), row.byParType) != p.parTypes.end())
                SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ParamRefText(row, p.textMode, 35).c_str()));
            st = DbRelGetC("ZRCDES", 0, &row, sizeof row, DbOpGetNext, 0);
        }
        if (st != 0 && st != 4 && st != 9) {
            ReportDbError("ZRCDES", st);
            return false;
        }
    }
    if (keep >= 0 && keep < SendMessage(list, LB_GETCOUNT, 0, 0))
        SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(keep), 0);
    return true;
}

// Compares the numbers, not the lines: the two lists cut their text at 35 and 31 characters, so
// the same parameter can read differently in each.
bool InFunctionList(HWND list, const int16_t ref[3]) {
    const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        int16_t other[3];
        if (RefOfLine(list, i, other) && std::equal(other, other + 3, ref)) return true;
    }
    return false;
}

// Appends a reference to the function's list; false when it is not described.
bool AddReference(DefinePage& p, const int16_t ref[3]) {
    ZRCDES row{};
    // The text is fetched anew from the description, which lets the same call serve stored rows,
    // new picks and a change of text mode.
    if (ReadDescription(p, ref, row) != 0) return false;
    HWND list = GetDlgItem(p.dialog, 43);
    const LRESULT at =
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ParamRefText(row, p.textMode, 31).c_str()));
    if (at < 0) {
        McfMessageBox(212, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(at), 0);
    return true;
}

// The stored rows of the page's type id, address and role.
bool StoredRows(const DefinePage& p, std::vector<MCPARDEF>& out) {
    out.clear();
    MCPARDEF key{}, row{};
    zrfixed::Put(key.szZRCId, p.typeId);
    zrfixed::Put(key.szSysAdr, p.address);
    key.byMCParType = p.mcParType;
    // The search starts at the lowest reference of the definition and the loop ends at the first
    // row with another type id, address or role. Finding no rows is a success with an empty
    // result, the normal case for a new definition.
    short st = DbGetC("MCPARDEF", 0, &key, 26, &row, sizeof row, DbOpGetGreaterOrEqual, 0);
    while (st == 0 && zrfixed::Text(row.szZRCId) == p.typeId && zrfixed::Text(row.szSysAdr) == p.address &&
           row.byMCParType == p.mcParType) {
        out.push_back(row);
        st = DbRelGetC("MCPARDEF", 0, &row, sizeof row, DbOpGetNext, 0);
    }
    if (st != 0 && st != 4 && st != 9) {
        ReportDbError("MCPARDEF", st);
        return false;
    }
    return true;
}

// Brings the stored rows in line with the list by writing only the differences. With A and B
// stored and B and C listed, A is deleted, B is left alone and C is inserted. The first failing
// call is reported and ends the work; writes made before it are not undone here, and changed stays
// set.
bool SaveDefinition(DefinePage& p) {
    HWND list = GetDlgItem(p.dialog, 43);
    const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    std::vector<std::array<int16_t, 3>> listed(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) RefOfLine(list, i, listed[static_cast<size_t>(i)].data());
    std::vector<bool> stored(static_cast<size_t>(n), false);
    std::vector<MCPARDEF> rows, gone;
    if (!StoredRows(p, rows)) return false;
    for (const MCPARDEF& r : rows) {
        const std::array<int16_t, 3> ref{r.byBlockType, r.byBlockNo, r.byParNo};
        // Finds the first matching line only, so the list must not hold a reference twice. OnAdd
        // sees to that.
        const auto it = std::find(listed.begin(), listed.end(), ref);
        if (it == listed.end()) gone.push_back(r);
        else stored[static_cast<size_t>(it - listed.begin())] = true;
    }
    for (MCPARDEF r : gone) {
        MCPARDEF found{};
        // The delete takes no key and works on the row read last, so each row has to be fetched by
        // its full key right before it.
        short st = DbGetC("MCPARDEF", 0, &r, 26, &found, sizeof found, DbOpGetEqual, 0);
        if (st == 0) st = DbDeleteC("MCPARDEF", 0);
        if (st != 0) {
            ReportDbError("MCPARDEF", st);
            return false;
        }
    }
    for (int i = 0; i < n; ++i) {
        if (stored[static_cast<size_t>(i)]) continue;
        MCPARDEF r{};
        zrfixed::Put(r.szZRCId, p.typeId);
        zrfixed::Put(r.szSysAdr, p.address);
        r.byMCParType = p.mcParType;
        r.byBlockType = static_cast<uint8_t>(listed[static_cast<size_t>(i)][0]);
        r.byBlockNo = static_cast<uint8_t>(listed[static_cast<size_t>(i)][1]);
        r.byParNo = static_cast<uint8_t>(listed[static_cast<size_t>(i)][2]);
        const short st = DbInsertC("MCPARDEF", 0, &r, sizeof r);
        if (st != 0) {
            ReportDbError("MCPARDEF", st);
            return false;
        }
    }
    p.changed = false;
    return true;
}

bool InitDefinePage(DefinePage& p) {
    HWND d = p.dialog;
    ZRShowDlgTxtTaskName("PLANTFUN", IDD_DEFINEPARAMETERS, d);
    char title[160];
    // The title names the type when the definition is for the whole type and the controller's
    // address otherwise.
    std::snprintf(title, sizeof title, "%s '%s'", LoadMcfText(224).c_str(),
                  (p.address == kAllOfType ? p.typeId : p.address).c_str());
    SetWindowText(d, title);
    SetDlgItemText(d, 4, Joined({365, 366, 367}).c_str());
    // Set before the lists are filled, because the groups, the parameters and the stored
    // references are formatted with it.
    p.textMode = TextMode();
    CheckRadioButton(d, 46, 47, p.textMode ? 47 : 46);
    p.changed = false;
    EnableWindow(GetDlgItem(d, 44), FALSE);
    EnableWindow(GetDlgItem(d, 45), FALSE);
    if (!FillGroups(p) || !FillParameters(p)) return false;
    std::vector<MCPARDEF> rows;
    if (!StoredRows(p, rows)) return false;
    for (const MCPARDEF& r : rows) {
        const int16_t ref[3] = {r.byBlockType, r.byBlockNo, r.byParNo};
        // A row left out here is missing from the list, so the next save treats it as removed and
        // deletes it.
        AddReference(p, ref);  // a reference no longer described is reported and left out
    }
    p.changed = false;
    return true;
}

// Serves both the add button and a double-click. A parameter already in the definition is refused
// with a message; changed is set only when the line was really added.
void OnAdd(DefinePage& p) {
    const LRESULT sel = SendDlgItemMessage(p.dialog, 42, LB_GETCURSEL, 0, 0);
    int16_t ref[3];
    if (sel < 0 || !RefOfLine(GetDlgItem(p.dialog, 42), static_cast<int>(sel), ref)) return;
    if (InFunctionList(GetDlgItem(p.dialog, 43), ref)) {
        McfMessageBox(221, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (AddReference(p, ref)) p.changed = true;
}

void OnTextMode(DefinePage& p, int mode) {
    p.textMode = mode;
    WritePrivateProfileString("ZRCCtrl", "TxtMode", mode ? "1" : "0", TeskIniFile());
    FillGroups(p);
    FillParameters(p);
    HWND list = GetDlgItem(p.dialog, 43);
    const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    const bool changed = p.changed;
    std::vector<std::array<int16_t, 3>> refs;
    // The lines are the only record of the picks, so their references are collected before the
    // list is emptied and then added again with the other text.
    for (int i = 0; i < n; ++i) {
        std::array<int16_t, 3> r{};
        RefOfLine(list, i, r.data());
        refs.push_back(r);
    }
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (const auto& r : refs) AddReference(p, r.data());
    // Showing other texts is not an edit, so the flag keeps the value it had before.
    p.changed = changed;
}

// Back or Cancel with unsaved changes: the question; the end code, or 0 to stay.
int LeaveDefinePage(DefinePage& p, int code) {
    if (!p.changed) return code;
    const int a = McfMessageBox(223, MB_YESNOCANCEL | MB_ICONQUESTION);
    // A failed save ends the page with -1, which closes the wizard instead of going back.
    if (a == IDYES) return SaveDefinition(p) ? code : -1;
    if (a == IDNO) {
        p.changed = false;
        return code;
    }
    // No end code is 0, since Back is 3 and Cancel is 2, so 0 can tell the caller to keep the page
    // open.
    return 0;
}

// Adding and removing touch only the list; the database is written on Next, or on Back or Cancel
// when the user agrees to save. A failed setup or save ends the page with -1.
INT_PTR CALLBACK DefineProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* p = reinterpret_cast<DefinePage*>(GetWindowLongPtr(d, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        p = reinterpret_cast<DefinePage*>(lParam);
        SetWindowLongPtr(d, DWLP_USER, lParam);
        p->dialog = d;
        if (!InitDefinePage(*p)) EndDialog(d, -1);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (id == 41 && code == LBN_SELCHANGE) {
            FillParameters(*p);
        } else if (id == 42 && code == LBN_SELCHANGE) {
            EnableWindow(GetDlgItem(d, 44), TRUE);
        } else if (id == 42 && code == LBN_DBLCLK) {
            OnAdd(*p);
        } else if (id == 43 && code == LBN_SELCHANGE) {
            EnableWindow(GetDlgItem(d, 45), TRUE);
        } else if (code == BN_CLICKED) {
            if (id == 44) {
                OnAdd(*p);
            } else if (id == 45) {
                const LRESULT sel = SendDlgItemMessage(d, 43, LB_GETCURSEL, 0, 0);
                if (sel >= 0 && McfMessageBox(222, MB_YESNO | MB_ICONQUESTION) == IDYES) {
                    SendDlgItemMessage(d, 43, LB_DELETESTRING, static_cast<WPARAM>(sel), 0);
                    p->changed = true;
                    // The removed line was the selected one, so the button stays off until another
                    // line is chosen.
                    EnableWindow(GetDlgItem(d, 45), FALSE);
                }
            } else if (id == 46 || id == 47) {
                OnTextMode(*p, id == 47 ? 1 : 0);
            } else if (id == kNext) {
                // Next saves without asking and skips the database when nothing changed; the
                // condition covers both cases before the end code is chosen.
                EndDialog(d, !p->changed || SaveDefinition(*p) ? kNext : -1);
            } else if (id == kBack || id == IDCANCEL) {
                if (const int end = LeaveDefinePage(*p, id)) EndDialog(d, end);
            }
        }
        return TRUE;
    }
    }
    return FALSE;
}

}  // namespace

// The outer loop shows the controllers, the inner one the other two pages. Back on the second page
// returns to the first, and Back on the third returns to the second. The result is the Finish id,
// IDCANCEL or -1 after a failure. Definitions saved on the way remain stored even if the user
// cancels later.
int RunParamDefWizard(HWND owner, std::vector<WizardController>& entries, const char* gateway, uint8_t mcParType,
                      const std::vector<uint8_t>& parTypes) {
    ControllerPage first{&entries, true, mcParType, gateway};
    TypePage type;
    for (;;) {
        const INT_PTR r1 = DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_PARAMNOTDEFINED), owner, ControllerProc,
                                          reinterpret_cast<LPARAM>(&first));
        // Marks are not looked up again on a plain return to the first page, since nothing was
        // saved in between by completing the third.
        first.firstTime = false;
        if (r1 != kNext) return r1 == kFinish ? kFinish : static_cast<int>(r1);
        const WizardController& e = entries[static_cast<size_t>(first.selected)];
        type.address = std::string(gateway).substr(0, 3) + ":" + zrfixed::Text(e.node);
        type.typeId = zrfixed::Text(e.typeId);
        for (;;) {
            const INT_PTR r2 = DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_SELECTPARDEFTYPE), owner, TypeProc,
                                              reinterpret_cast<LPARAM>(&type));
            if (r2 == kBack) break;
            if (r2 != kNext) return static_cast<int>(r2);
            // A fresh page each time: its lists and flag start from the stored rows, and nothing
            // is carried over from an earlier visit.
            DefinePage page;
            page.address = type.chosen;
            page.typeId = type.typeId;
            page.desId = zrfixed::Text(e.desId);
            page.parTypes = parTypes;
            page.mcParType = mcParType;
            const INT_PTR r3 = DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_DEFINEPARAMETERS), owner, DefineProc,
                                              reinterpret_cast<LPARAM>(&page));
            if (r3 == kBack) continue;
            if (r3 != kNext) return static_cast<int>(r3);
            // All entries are checked again, not just the edited one, because a definition for a
            // whole type also covers other controllers of that type.
            first.firstTime = true;  // the marks are computed anew
            break;
        }
    }
}
