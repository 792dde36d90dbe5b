// Saved views: named sets of alarm list criteria, rows of LISTKRIT shared
// by every instance. The lists dialog chooses, deletes and stores them; the
// save dialog names the current settings.
#include <strings.h>

#include <cstring>
#include <string>

#include "Alview32.h"
#include "ZR32.h"
#include "ZRTexts.h"
#include "commctrl.h"

namespace {

constexpr int kViewList = 14, kSelect = IDOK, kSave = 217, kDelete = 218;
constexpr int kNameEdit = 225, kTitleEdit = 226;

std::string Trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

std::string ItemText(HWND list, int i, int column) {
    char buf[64] = {};
    LVITEM lv{};
    lv.iSubItem = column;
    lv.pszText = buf;
    lv.cchTextMax = sizeof buf;
    SendMessage(list, LVM_GETITEMTEXT, i, reinterpret_cast<LPARAM>(&lv));
    return buf;
}

struct CViewOptionsSaveDlg {
    HWND hwnd = nullptr;
    // Comes in holding the criteria to be stored. Store puts the typed name and title over the old
    // ones and writes the whole record; after IDOK the lists dialog takes both texts back from
    // here.
    LISTKRIT krit{};

    void Store() {
        char name[17] = {}, title[41] = {};
        GetDlgItemText(hwnd, kNameEdit, name, sizeof name);
        GetDlgItemText(hwnd, kTitleEdit, title, sizeof title);
        // Both fields are cleared first so that no bytes of a longer earlier name stay behind the
        // new one: the key below is copied from Navn as 17 raw bytes, not as a string.
        std::memset(krit.Navn, 0, sizeof krit.Navn);
        std::memset(krit.Titel, 0, sizeof krit.Titel);
        std::memcpy(krit.Navn, name, sizeof krit.Navn - 1);
        std::memcpy(krit.Titel, title, sizeof krit.Titel - 1);
        char key[17] = {};
        std::memcpy(key, krit.Navn, sizeof key);
        // The lookup chooses the write: 0 means the name is taken, 4 that it is free, and other
        // values are reported. DbUpdateC is given no key, so it has to follow a lookup that found
        // the row.
        short st = DbGetC("LISTKRIT", 0, key, sizeof key, nullptr, 0, 5, 0);
        if (st == 0) {
            // An answer other than Yes leaves the dialog open with the typed texts, so that
            // another name can be tried.
            if (ShowWarningText(154, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
            st = DbUpdateC("LISTKRIT", 0, &krit, sizeof krit);
        } else if (st == 4) {
            st = DbInsertC("LISTKRIT", 0, &krit, sizeof krit);
        } else {
            ShowDatabaseError("LISTKRIT", st);
            return;
        }
        if (st != 0) {
            ShowDatabaseError("LISTKRIT", st);
            return;
        }
        EndDialog(hwnd, IDOK);
    }

    INT_PTR Handle(UINT msg, WPARAM wParam, LPARAM) {
        switch (msg) {
        case WM_INITDIALOG:
            ZRShowDlgTxtTaskName(kAlviewTask, IDD_VIEW_SAVE, hwnd);
            ZRSetAnsiFont(hwnd, 0);
            SetWindowText(hwnd, AlviewText(158).c_str());
            SendDlgItemMessage(hwnd, kNameEdit, EM_LIMITTEXT, 16, 0);
            SendDlgItemMessage(hwnd, kTitleEdit, EM_LIMITTEXT, 40, 0);
            // The name edit starts empty, so OK starts disabled; EN_CHANGE below enables it as
            // soon as the name holds more than blanks.
            EnableWindow(GetDlgItem(hwnd, IDOK), FALSE);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == kNameEdit && HIWORD(wParam) == EN_CHANGE) {
                char name[17] = {};
                GetDlgItemText(hwnd, kNameEdit, name, sizeof name);
                EnableWindow(GetDlgItem(hwnd, IDOK), !Trimmed(name).empty());
            } else if (LOWORD(wParam) == IDOK) {
                Store();
            } else if (LOWORD(wParam) == IDCANCEL) {
                EndDialog(hwnd, IDCANCEL);
            }
            return TRUE;
        default: return FALSE;
        }
    }
};

struct CViewOptionsListsDlg {
    HWND hwnd = nullptr;
    LISTKRIT krit{};

    HWND List() const { return GetDlgItem(hwnd, kViewList); }
    int SelectedRow() const { return static_cast<int>(SendMessage(List(), LVM_GETNEXTITEM, -1, LVNI_SELECTED)); }
    void EnableChoice(bool on) {
        EnableWindow(GetDlgItem(hwnd, kSelect), on);
        EnableWindow(GetDlgItem(hwnd, kDelete), on);
    }

    // A row in name order (the list keeps its rows sorted); -1 when refused.
    int AddRow(const char* name, const char* title) {
        // The scan stops at the first row whose name is not below the new one, ignoring case. With
        // "Alpha" and "Gamma" shown, "beta" passes Alpha and goes in at 1.
        const int n = static_cast<int>(SendMessage(List(), LVM_GETITEMCOUNT, 0, 0));
        int at = 0;
        while (at < n && strcasecmp(ItemText(List(), at, 0).c_str(), name) < 0) ++at;
        LVITEM lv{};
        lv.mask = LVIF_TEXT;
        lv.iItem = at;
        lv.pszText = const_cast<char*>(name);
        // The title is set on the row number the control returns, not on the one asked for,
        // because the control has the last word on where a row lands.
        const int row = static_cast<int>(SendMessage(List(), LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&lv)));
        if (row < 0) return -1;
        SetTitle(row, title);
        return row;
    }
    void SetTitle(int row, const char* title) {
        LVITEM lv{};
        lv.iSubItem = 1;
        lv.pszText = const_cast<char*>(title);
        SendMessage(List(), LVM_SETITEMTEXT, row, reinterpret_cast<LPARAM>(&lv));
    }

    INT_PTR Init() {
        ZRShowDlgTxtTaskName(kAlviewTask, IDD_VIEW_LISTS, hwnd);
        ZRSetAnsiFont(hwnd, 0);
        HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
        EnableChoice(false);
        SendMessage(List(), LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
        // The headings stay in this array for the whole loop because the column structure holds
        // just a pointer to their characters.
        const std::string heads[2] = {AlviewText(175), AlviewText(176)};
        const int widths[2] = {60, 200};
        for (int c = 0; c < 2; ++c) {
            LVCOLUMN col{};
            col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
            col.fmt = LVCFMT_LEFT;
            col.cx = widths[c];
            col.pszText = const_cast<char*>(heads[c].c_str());
            SendMessage(List(), LVM_INSERTCOLUMN, c, reinterpret_cast<LPARAM>(&col));
        }
        LISTKRIT row{};
        short st = DbRelGetC("LISTKRIT", 0, &row, sizeof row, 12, 0);
        // Rows are added until a read returns something other than 0. After the loop 9 and 4 count
        // as the normal end, also for an empty table; other values are shown and close the dialog.
        for (; st == 0; st = DbRelGetC("LISTKRIT", 0, &row, sizeof row, 6, 0)) {
            if (AddRow(row.Navn, row.Titel) < 0) {
                ShowWarningText(146, MB_ICONEXCLAMATION);
                // Ends with 0, which is not IDOK, so RunViewListsDlg leaves its caller's record as
                // it was.
                EndDialog(hwnd, 0);
                return TRUE;
            }
        }
        SetCursor(old);
        if (st != 9 && st != 4) {
            ShowDatabaseError("LISTKRIT", st);
            EndDialog(hwnd, 0);
        }
        return TRUE;
    }

    void Choose() {
        const int i = SelectedRow();
        if (i < 0) return;
        char key[17] = {};
        std::snprintf(key, sizeof key, "%s", ItemText(List(), i, 0).c_str());
        LISTKRIT view{};
        // The record is read again by name, since another instance may have changed or deleted it
        // after the list was filled. It goes into a local copy, so krit keeps its value when the
        // read fails; a missing row (4) leaves the dialog open.
        const short st = DbGetC("LISTKRIT", 0, key, sizeof key, &view, sizeof view, 5, 0);
        if (st == 0) {
            krit = view;
            EndDialog(hwnd, IDOK);
        } else if (st != 4) {
            ShowDatabaseError("LISTKRIT", st);
        }
    }

    void Delete() {
        const int i = SelectedRow();
        if (i < 0) return;
        if (ShowWarningText(177, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
        char key[17] = {};
        std::snprintf(key, sizeof key, "%s", ItemText(List(), i, 0).c_str());
        // DbDeleteC is not told which row to delete, so this lookup has to come right before it.
        // The record itself is not needed, hence the null buffer.
        const short st = DbGetC("LISTKRIT", 0, key, sizeof key, nullptr, 0, 5, 0);
        if (st == 0) {
            if (DbDeleteC("LISTKRIT", 0) == 0) {
                SendMessage(List(), LVM_DELETEITEM, i, 0);
                SetFocus(List());
                // The selected row is gone and no other has taken its place, so there is nothing
                // for the two buttons to act on.
                EnableChoice(false);
            }
        } else if (st != 4) {
            ShowDatabaseError("LISTKRIT", st);
        }
    }

    void Save() {
        CViewOptionsSaveDlg save;
        save.krit = krit;
        if (DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_VIEW_SAVE), hwnd, ObjectDialogProc<CViewOptionsSaveDlg>,
                           reinterpret_cast<LPARAM>(&save)) != IDOK)
            return;
        // Name and title alone can have changed in the save dialog, so the criteria need no
        // copying back.
        std::memcpy(krit.Navn, save.krit.Navn, sizeof krit.Navn);
        std::memcpy(krit.Titel, save.krit.Titel, sizeof krit.Titel);
        const int n = static_cast<int>(SendMessage(List(), LVM_GETITEMCOUNT, 0, 0));
        // Storing under a name already shown replaces that record, so its row gets the new title
        // instead of a second row. The comparison ignores case, as the ordering in AddRow does.
        for (int i = 0; i < n; ++i)
            if (strcasecmp(ItemText(List(), i, 0).c_str(), krit.Navn) == 0) return SetTitle(i, krit.Titel);
        if (AddRow(krit.Navn, krit.Titel) < 0) {
            ShowWarningText(146, MB_ICONEXCLAMATION);
            EndDialog(hwnd, 0);
        }
    }

    INT_PTR Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
        switch (msg) {
        case WM_INITDIALOG: return Init();
        case WM_NOTIFY: {
            const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
            if (h->idFrom != kViewList) return FALSE;
            if (h->code == LVN_ITEMCHANGED) {
                const NMLISTVIEW* v = reinterpret_cast<const NMLISTVIEW*>(lParam);
                // Acts when the selected bit differs between the old and new state. A row that
                // merely gains the focus leaves the buttons alone.
                if ((v->uNewState ^ v->uOldState) & LVIS_SELECTED) EnableChoice((v->uNewState & LVIS_SELECTED) != 0);
            } else if (h->code == NM_DBLCLK) {
                Choose();
            }
            return TRUE;
        }
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
            case kSelect: Choose(); break;
            case kSave: Save(); break;
            case kDelete: Delete(); break;
            case IDCANCEL: EndDialog(hwnd, IDCANCEL); break;
            default: break;
            }
            return TRUE;
        default: return FALSE;
        }
    }
};

}  // namespace

int RunViewListsDlg(HWND owner, LISTKRIT* krit) {
    CViewOptionsListsDlg d;
    d.krit = *krit;
    const int r = static_cast<int>(DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_VIEW_LISTS), owner,
                                                  ObjectDialogProc<CViewOptionsListsDlg>, reinterpret_cast<LPARAM>(&d)));
    // The dialog works on a copy. A view stored and then followed by Cancel stays in the table,
    // but its name does not reach the caller.
    if (r == IDOK) *krit = d.krit;
    return r;
}
