// The alarm delay list: one delay in minutes per field-bus network
// (DELAYLST), the switch that turns the delays on, and its printout.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Alroute32.h"
#include "CommonHelpers.h"
#include "DELAYLST.h"
#include "NETCNF.h"
#include "ZR32.h"

namespace {

// Bits gathered per network while the dialog is open. SaveDelayList skips an entry without kKnown,
// so a network listed only because NETCNF names it is not stored until it is changed.
enum : uint8_t { kKnown = 1, kAdded = 2, kChanged = 4, kDeleted = 8 };

// `stored` is the delay read from DELAYLST and `delay` the last one entered; both feed the change
// log. The value that is written to the table comes from the list line instead.
struct DelayEntry {
    uint8_t flags = 0;
    uint8_t stored = 0;
    uint8_t delay = 0;
};

// The entries are indexed by network number, 0 to 255. `unknown` is the name shown for a network
// until NETCNF supplies one, and `changed` decides whether Cancel asks about saving.
struct DelayDlgState {
    DelayEntry entries[256];
    int enabledAtOpen = 0;
    std::string unknown;
    bool changed = false;
};
DelayDlgState g;

std::string Trim(std::string s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return std::string();
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Both column numbers count from 0 and are included, so 1 to 3 gives three characters. A line that
// ends before `from` gives an empty text.
std::string Columns(const std::string& s, size_t from, size_t to) {
    return from < s.size() ? s.substr(from, to - from + 1) : std::string();
}

// Compares only the blank and the three network digits, so a whole line serves as the prefix just
// as well as " 007". The digits need their leading zeros to match.
int FindLine(HWND list, const std::string& prefix) {
    for (int i = 0, n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0)); i < n; ++i)
        if (ListLine(list, i).compare(0, 4, prefix, 0, 4) == 0) return i;
    return -1;
}

// The list line doubles as the record that other functions read back by column: network in 1 to 3,
// name in 6 to 21, a tab in 24, delay in 25 to 27. The name is padded but not cut, so one longer
// than 16 characters would push the delay out of its columns.
std::string MakeLine(const char* format, const std::string& net, const std::string& name, int delay) {
    char t[80];
    std::snprintf(t, sizeof t, format, net.c_str(), name.c_str(), delay);
    return t;
}

void AddOrInfo(HWND dlg, const std::string& line) {
    if (SendDlgItemMessage(dlg, IDC_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str())) < 0)
        MessageBox(dlg, Txt(421).c_str(), "", MB_OK | MB_ICONINFORMATION);
}

void PutDelayLine(HWND dlg, const std::string& net, const std::string& name, int delay) {
    HWND list = GetDlgItem(dlg, IDC_LIST);
    std::string line = MakeLine(" %-3.3s  %-16s  \t%-3d", net, name, delay);
    const int at = FindLine(list, line);
    if (at < 0) {
        AddOrInfo(dlg, line);
        return;
    }
    const std::string old = ListLine(list, at);
    // A network already listed takes the new name but keeps its old tab and delay. With a stored
    // delay of 30, the later call for NETCNF passes 0, and the line still ends in 30.
    line = line.substr(0, 24) + (old.size() > 24 ? old.substr(24) : "");
    SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
    SendMessage(list, LB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(line.c_str()));
}

// The two passes must run in this order. DELAYLST brings the delays under the placeholder name,
// then NETCNF puts in the names and adds the remaining networks with delay 0. The other way round,
// the placeholder would overwrite the names and the zeros would hide the stored delays.
void LoadDelayList(HWND dlg) {
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    HWND list = GetDlgItem(dlg, IDC_LIST);
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    DbOpenC("DELAYLST", -2);
    DbOpenC("NETCNF", -2);
    // The table answers get-equal by network; a first-and-next walk is not kept in key order.
    for (int net = 0; net < 256; ++net) {
        char key[5] = {};
        std::snprintf(key, sizeof key, "%03d", net);
        DELAYLST d{};
        const short rc = DbGetC("DELAYLST", 0, key, 5, &d, sizeof d, DbOpGetEqual, 0);
        // Numbers without a row are expected, so statuses 4 and 9 move on to the next network.
        // Another nonzero status ends this pass, and the lines found so far stay.
        if (rc == 4 || rc == 9) continue;
        if (rc != 0) break;
        g.entries[net].flags |= kKnown;
        g.entries[net].stored = d.byDelay;
        PutDelayLine(dlg, std::string(d.szNetWork, strnlen(d.szNetWork, 4)), g.unknown, d.byDelay);
    }
    NETCNF n{};
    // Matches any three characters before ":125"; those three are the network number taken from
    // szSysAdr below.
    char pattern[8] = "???:125";
    short rc = DbWildCardGetC("NETCNF", 0, pattern, 8, &n, sizeof n, DbOpGetFirst, 0);
    while (rc == 0) {
        PutDelayLine(dlg, std::string(n.szSysAdr, 3), std::string(n.szIdCode, strnlen(n.szIdCode, 17)), 0);
        rc = DbWildCardGetC("NETCNF", 0, pattern, 8, &n, sizeof n, DbOpGetNext, 0);
    }
    DbCloseC("DELAYLST");
    DbCloseC("NETCNF");
    EndRedraw(list, nullptr, TRUE);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

void EnableDelayButtons(HWND dlg) {
    const bool sel = SendDlgItemMessage(dlg, IDC_LIST, LB_GETCURSEL, 0, 0) >= 0 && !Rs().readOnly;
    EnableWindow(GetDlgItem(dlg, IDC_CHANGE), sel);
    EnableWindow(GetDlgItem(dlg, IDC_DELETE), sel);
}

void ShowDelayLine(HWND dlg) {
    HWND list = GetDlgItem(dlg, IDC_LIST);
    const int sel = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
    if (sel < 0) return;
    const std::string l = ListLine(list, sel);
    SetDlgItemText(dlg, IDC_DNET, Columns(l, 1, 3).c_str());
    SetDlgItemText(dlg, IDC_DIDCODE, Trim(Columns(l, 6, 21)).c_str());
    SetDlgItemText(dlg, IDC_DDELAY, Trim(Columns(l, 25, 27)).c_str());
}

// Changes only the list and the flags; the table stays as it is until SaveDelayList runs. An empty
// delay field counts as 0. The narrowing to a byte relies on CheckDigits holding the typed number
// to 255.
void EditDelayList(HWND dlg, int command) {
    HWND list = GetDlgItem(dlg, IDC_LIST);
    char net[4] = {}, id[17] = {}, delay[4] = {};
    GetDlgItemText(dlg, IDC_DNET, net, sizeof net);
    GetDlgItemText(dlg, IDC_DIDCODE, id, sizeof id);
    GetDlgItemText(dlg, IDC_DDELAY, delay, sizeof delay);
    const int n = std::atoi(net);
    if (n < 0 || n > 255) return;
    const uint8_t value = static_cast<uint8_t>(std::strtoul(delay, nullptr, 10));
    DelayEntry& e = g.entries[n];
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03d", n);
    const int sel = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
    if (command == IDC_ADD) {
        const std::string line = MakeLine(" %3.3s  %-16s  \t%-3d", digits, g.unknown, value);
        // A network that is already listed is not overwritten: its line is selected and its
        // present delay is copied back into the fields.
        if (FindLine(list, line) < 0) {
            e.flags |= kKnown | kAdded;
            e.delay = value;
            AddOrInfo(dlg, line);
        }
        SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(FindLine(list, line)), 0);
        EnableDelayButtons(dlg);
        ShowDelayLine(dlg);
    } else if (command == IDC_CHANGE) {
        if (sel < 0) return;
        // Flags of 0 mean that the line came from NETCNF alone and has no row yet, so changing it
        // counts as adding. A network added in this session and then changed carries both bits,
        // and SaveDelayList inserts it with the delay of its line.
        e.flags |= e.flags == 0 ? (kKnown | kAdded) : (kKnown | kChanged);
        e.delay = value;
        const std::string line = MakeLine(" %3.3s  %-16s  \t%-3d", digits, id, value);
        SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(sel), 0);
        SendMessage(list, LB_INSERTSTRING, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(line.c_str()));
        SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(sel), 0);
    } else if (command == IDC_DELETE) {
        if (sel < 0) return;
        // Does not set kKnown, so removing a line that never had a row leaves nothing for
        // SaveDelayList to do.
        e.flags |= kDeleted;
        SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(sel), 0);
        const int left = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
        if (left > 0) {
            // Selects the line that moved up, or the new last one: after deleting index 4 of five
            // lines, index 3. LB_SETCURSEL sends no LBN_SELCHANGE, so it is the LBN_SETFOCUS
            // caused by SetFocus that lets DelayListProc refresh the fields.
            SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(std::min(sel, left - 1)), 0);
            SetFocus(list);
        } else {
            EnableWindow(GetDlgItem(dlg, IDC_CHANGE), FALSE);
            EnableWindow(GetDlgItem(dlg, IDC_DELETE), FALSE);
        }
    }
}

// Hands the details over through the shared state, so they must be set before WriteChangeEntry.
// SaveDelayList calls this only after the table operation succeeded, with text 523 for a deleted,
// 524 for an inserted and 525 for an updated row.
void Log(int number, int what, int oldDelay, int newDelay) {
    char t[64];
    std::snprintf(t, sizeof t, "%s %03d %s", Txt(522).c_str(), number, Txt(what).c_str());
    Rs().changeLine = t;
    Rs().oldValue = std::to_string(oldDelay);
    Rs().newValue = std::to_string(newDelay);
    WriteChangeEntry();
}

// Writes the marked networks; the number of changes that could not be stored.
int SaveDelayList(HWND dlg) {
    HWND list = GetDlgItem(dlg, IDC_LIST);
    int failures = 0;
    // A table that cannot be opened counts as one failure, however many networks are marked.
    if (DbOpenC("DELAYLST", 0) != 0) return 1;
    for (int n = 0; n < 256; ++n) {
        DelayEntry& e = g.entries[n];
        if (!(e.flags & kKnown)) continue;
        char digits[8];
        std::snprintf(digits, sizeof digits, " %03d", n);
        const int at = FindLine(list, digits);
        DELAYLST row{};
        // The new row is built from the list line. The three digits go into a zeroed row, which
        // supplies the end of the text.
        if (at >= 0) {
            const std::string l = ListLine(list, at);
            std::memcpy(row.szNetWork, Columns(l, 1, 3).c_str(), 3);
            row.byDelay = static_cast<uint8_t>(std::atoi(Columns(l, 25, 27).c_str()));
        }
        char key[5] = {};
        std::snprintf(key, sizeof key, "%03d", n);
        DELAYLST stored{};
        // Only a row that was really read is updated or deleted.
        const short got = DbGetC("DELAYLST", 0, key, 5, &stored, sizeof stored, DbOpGetEqual, 0);
        // Follows whether the row exists through the change, delete and add steps, whose order
        // matters. Take network 007 stored with 30, deleted and then added with 45: the delete
        // step removes the row and clears `have`, so the add step inserts 45. If the delete fails,
        // `have` stays set and nothing is inserted beside the old row.
        bool have = got == 0;
        if (e.flags & kChanged) {
            if (have) {
                if (DbUpdateC("DELAYLST", 0, &row, sizeof row) != 0) ++failures;
                else Log(n, 525, e.stored, e.delay);
            } else if (at >= 0 && !(e.flags & kAdded)) {
                // Stored once but gone meanwhile: store it again.
                if (DbInsertC("DELAYLST", 0, &row, sizeof row) != 0) ++failures;
                else have = true, Log(n, 524, e.stored, e.delay);
            }
        }
        if (e.flags & kDeleted) {
            if (have) {
                // DbDeleteC is given no key, so the row is read again directly before it to make
                // it the current one.
                if (DbGetC("DELAYLST", 0, key, 5, &stored, sizeof stored, DbOpGetEqual, 0) != 0 ||
                    DbDeleteC("DELAYLST", 0) != 0)
                    ++failures;
                else have = false, Log(n, 523, e.stored, e.delay);
            }
        }
        if ((e.flags & kAdded) && at >= 0 && !have) {
            if (DbInsertC("DELAYLST", 0, &row, sizeof row) != 0) ++failures;
            else Log(n, 524, e.stored, e.delay);
        }
    }
    DbCloseC("DELAYLST");
    return failures;
}

void PrintDelayList(HWND dlg) {
    const std::string ini = TeskIniFile();  // the path buffer is shared with other look-ups
    // The mark on a printed line follows the switch as saved in the ini file, while the lines come
    // from the list as it stands, including edits not yet saved.
    const int enabled = static_cast<int>(GetPrivateProfileInt("Alarmrouting", "DelayEnabled", 0, ini.c_str()));
    char face[31] = {};
    GetPrivateProfileString("Fonts", "DefaultFont", "MS Sans Serif", face, sizeof face, ini.c_str());
    const int open = Prnt000OpenPrinter(1, ini.c_str());
    if (open != 0 && open != 1) return;
    HFONT previous = Prnt000SelectFont(Prnt000GetDC(), 10, FW_NORMAL, FIXED_PITCH | FF_MODERN, face);
    std::string printedBy = Txt(480);
    if (printedBy.size() > 23) printedBy.resize(23);
    const std::string page = Txt(481);
    // Question marks are printed when SignedOnUser finds nobody.
    std::string name(20, '?'), initials(8, '?');
    {
        std::string n, i;
        if (SignedOnUser(n, i)) name = n, initials = i;
    }
    char now[20] = {};
    GetNowText(now);
    char caption[128] = {}, l1[32] = {}, l2[32] = {}, l3[32] = {};
    GetWindowText(dlg, caption, sizeof caption);
    GetDlgItemText(dlg, IDC_LBL_NET, l1, sizeof l1);
    GetDlgItemText(dlg, IDC_LBL_ID, l2, sizeof l2);
    GetDlgItemText(dlg, IDC_LBL_DELAY, l3, sizeof l3);
    char box[64] = {};
    GetDlgItemText(dlg, IDC_DENABLED, box, sizeof box);
    const std::string doc = Txt(404);
    if (Prnt000StartDoc(doc.c_str()) == 0) {
        HWND list = GetDlgItem(dlg, IDC_LIST);
        int pageNo = 0;
        char t[256];
        for (int i = 0, n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0)); i < n; ++i) {
            // Line number 0 means the top of a page, so the headings are repeated and the page
            // number goes up there. An empty list prints no headings.
            if (Prnt000GetLineNo() == 0) {
                Prnt000PrintLine(caption, static_cast<int>(std::strlen(caption)));
                std::snprintf(t, sizeof t, "%-20.20s %-20.20s %-8.8s  %2s.%2s.%2s %2s:%2s %8.8s %d", printedBy.c_str(),
                              name.c_str(), initials.c_str(), now, now + 5, now + 8, now + 11, now + 14, page.c_str(),
                              ++pageNo);
                Prnt000PrintLine(t, static_cast<int>(std::strlen(t)));
                Prnt000PrintLine("", 0);
                std::snprintf(t, sizeof t, "%-5.5s %-17.17s  %-20.20s", l1, l2, l3);
                Prnt000PrintLine(t, static_cast<int>(std::strlen(t)));
                const std::string dash(50, '-');
                Prnt000PrintLine(dash.c_str(), 50);
            }
            const std::string l = ListLine(list, i);
            const std::string delay = Columns(l, 25, 27);
            const bool mark = enabled == 1 && std::atoi(delay.c_str()) > 0;
            std::snprintf(t, sizeof t, "%22.22s   %3.3s %s", l.substr(0, 22).c_str(), delay.c_str(), mark ? box : " ");
            Prnt000PrintLine(t, static_cast<int>(std::strlen(t)));
        }
        Prnt000EndDoc();
    }
    // SelectObject puts the earlier font back and returns the one used here, which may be deleted
    // only once it is no longer selected. This needs the printer's device context, so it comes
    // before the printer is closed.
    if (previous) DeleteObject(SelectObject(Prnt000GetDC(), previous));
    Prnt000ClosePrinter();
}

// Writes the switch only when it differs from its state at opening, then the list. Returns true on
// every path, so the dialog closes even after the warning about failures.
bool Save(HWND dlg) {
    const bool on = IsDlgButtonChecked(dlg, IDC_DENABLED) == BST_CHECKED;
    if ((on ? 1 : 0) != g.enabledAtOpen) {
        WritePrivateProfileString("Alarmrouting", "DelayEnabled", on ? "1" : "0", TeskIniFile());
        Rs().changeLine = Txt(526);
        Rs().oldValue = Txt(on ? 527 : 528);
        Rs().newValue = Txt(on ? 528 : 527);
        WriteChangeEntry();
    }
    const int failures = SaveDelayList(dlg);
    if (failures) {
        char t[160];
        std::snprintf(t, sizeof t, "%s %d", Txt(529).c_str(), failures);
        Warn(dlg, t);
    }
    return true;
}

void Init(HWND dlg) {
    // Clears flags left from an earlier opening; otherwise SaveDelayList would act on them again.
    // The placeholder name must be set before LoadDelayList uses it.
    g = DelayDlgState{};
    g.unknown = Txt(520);
    // Sixteen characters is the width of the name column; a longer text would shift the delay.
    if (g.unknown.size() > 16) g.unknown.resize(16);
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    DialogTexts(IDD_DELAYLIST, dlg);
    CenterWindow(dlg);
    SendDlgItemMessage(dlg, IDC_DNET, EM_LIMITTEXT, 3, 0);
    SendDlgItemMessage(dlg, IDC_DDELAY, EM_LIMITTEXT, 3, 0);
    int tab = 110;
    SendDlgItemMessage(dlg, IDC_LIST, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tab));
    // Only the value 1 counts as on. Reducing it to 0 or 1 lets Save compare it directly with the
    // check box.
    g.enabledAtOpen = GetPrivateProfileInt("Alarmrouting", "DelayEnabled", 0, TeskIniFile()) == 1 ? 1 : 0;
    CheckDlgButton(dlg, IDC_DENABLED, g.enabledAtOpen ? BST_CHECKED : BST_UNCHECKED);
    LoadDelayList(dlg);
    EnableDelayButtons(dlg);
    // Change and Delete are missing here because EnableDelayButtons already keeps them disabled
    // for a read-only user.
    if (Rs().readOnly)
        for (int id : {IDOK, IDC_ADD, IDC_DENABLED}) EnableWindow(GetDlgItem(dlg, id), FALSE);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    g.changed = false;
}

}  // namespace

INT_PTR CALLBACK DelayListProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: Init(dlg); return 0;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case IDC_DNET:
        case IDC_DDELAY:
            // EN_UPDATE arrives before the edit field draws the new text, so a wrong entry can be
            // dealt with before it is seen.
            if (code == EN_UPDATE) CheckDigits(dlg, id, 0, 255, 4);
            return 0;
        case IDC_LIST:
            if (code == LBN_SELCHANGE || code == LBN_SETFOCUS) {
                EnableDelayButtons(dlg);
                ShowDelayLine(dlg);
            } else if (code == LBN_DBLCLK) {
                ShowDelayLine(dlg);
            }
            return 0;
        case IDC_DENABLED:
            // Clicking twice restores the switch but still counts as a change: Cancel will ask,
            // though Save then finds no difference to write.
            if (!Rs().readOnly) g.changed = true;
            return 0;
        case IDC_ADD:
        case IDC_CHANGE:
        case IDC_DELETE:
            if (Rs().readOnly) return 0;
            g.changed = true;
            EditDelayList(dlg, id);
            return 0;
        case IDC_PRINT: PrintDelayList(dlg); return 0;
        case IDCANCEL: {
            // `changed` is never set for a read-only user, so that user leaves here without a
            // question. For the others, No discards, Cancel returns to the dialog, and Yes runs on
            // into the OK case and saves.
            if (!g.changed) {
                EndDialog(dlg, IDCANCEL);
                return 0;
            }
            const int a = MessageBox(nullptr, Txt(521).c_str(), "", MB_YESNOCANCEL | MB_ICONQUESTION);
            if (a == IDCANCEL) return 0;
            if (a == IDNO) {
                EndDialog(dlg, IDCANCEL);
                return 0;
            }
            [[fallthrough]];
        }
        case IDOK:
            if (Rs().readOnly) return 0;
            if (Save(dlg)) EndDialog(dlg, IDOK);
            return 0;
        default: return 0;
        }
    }
    default: return 0;
    }
}
