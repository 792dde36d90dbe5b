// The unit dialog "Select unit" (opened through the dialog manager) with its list of the units of a network,
// the network dialog "Select network", and the program's texts.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "CommonHelpers.h"
#include "DbTypes.h"
#include "DialogManager.h"
#include "NETCNF.h"
#include "Servicekit.h"
#include "SqlText.h"
#include "ZR32.h"

namespace {

// Width of a line without its mark, as FillUnitList formats it when each field fits its column:
// 1+7+3+16+3+8+2+5+1 = 46. Change the format and this number together.
constexpr size_t kLineWidth = 46;
// The commands of the unit dialog that go to the main window.
const int kForwarded[] = {IDOK, IDCANCEL, IDC_NETWORK_BUTTON, IDC_UNIT_LIST};

// The units (or gateways) of the network-table rows whose address matches.
std::vector<NETCNF> Rows(const std::string& addressPattern) {
    DbExRequest req{};
    std::strcpy(req.szPhysTable, "NETCNF");
    std::strcpy(req.szTable, "NETCNF");
    req.iSqlMode = 1;
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail,
                  "where szSysAdr like '%s' AND (iUsType = %d OR iUsType = %d) AND \t "
                  "DomainAdr='00' AND SubNetAdr='000' ORDER BY szSysAdr ASC",
                  zrsql::EscapeText(addressPattern).c_str(), 32, 33);
    std::vector<NETCNF> out;
    NETCNF row{};
    char pattern[8] = {};
    short op = DbOpGetFirst;
    // Any nonzero return ends the loop, so a failed query looks like an empty table to the
    // callers. Each row is copied out before the next fetch overwrites the buffer.
    while (Dath000MaskeHentEx("NETCNF", 0, pattern, &row, sizeof row, op, 0, &req) == 0) {
        out.push_back(row);
        op = DbOpGetNext;
    }
    return out;
}

// Stops at the field's width, so a field filled to its last byte without a terminator is not read
// past its end.
std::string Field(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

INT_PTR CALLBACK UnitDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_MOVE:
            KeepWindowOnScreen(TheKit().main, dlg);
            return FALSE;
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
            // For the colour messages a dialog procedure returns the brush itself, not TRUE.
            return reinterpret_cast<INT_PTR>(CtlColorLightGray(reinterpret_cast<HDC>(wParam), MAKELONG(0, 0)));
        case WM_COMMAND:
            for (int id : kForwarded) {
                if (LOWORD(wParam) == id) {
                    // Posted rather than sent, so this procedure has returned before the table's
                    // action runs. wParam goes on unchanged because KitWindowProc takes the
                    // control id and notification code from it.
                    PostMessage(TheKit().main, WM_USER, wParam, MAKELONG(IDD_SELECT_UNIT, HIWORD(wParam)));
                    return TRUE;
                }
            }
            return FALSE;
        default:
            return FALSE;
    }
}

INT_PTR CALLBACK NetworkDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    HWND list = GetDlgItem(dlg, IDC_NETWORK_LIST);
    switch (msg) {
        case WM_INITDIALOG: {
            InitDialogWindow(TheKit().instance, dlg, IDD_SELECT_NETWORK, 1);
            // One line for each row with node 125, so "001:125" named "GATEWAY NET 1" becomes "
            // 001    GATEWAY NET 1". The leading space and three digits are relied on below, by
            // the preselection and by OK.
            for (const NETCNF& row : Rows("???:125")) {
                char line[64];
                std::snprintf(line, sizeof line, " %3.3s    %s", row.szSysAdr, Field(row.szIdCode, 17).c_str());
                SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
            }
            char last[8] = {};
            // The size 4 leaves room for three digits and the terminator.
            GetPrivateProfileString("Connection", "LastNetwork", "", last, 4, TeskIniFile());
            std::string prefix = std::string(" ") + last;
            // Selects the first line that begins with the prefix: "002" looks for " 002". An empty
            // value is skipped because the lone space would match the first line.
            if (last[0]) SendMessage(list, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(prefix.c_str()));
            EnableWindow(GetDlgItem(dlg, IDOK), SendMessage(list, LB_GETCURSEL, 0, 0) >= 0);
            return TRUE;
        }
        case WM_COMMAND: {
            WORD id = LOWORD(wParam), code = HIWORD(wParam);
            if (id == IDC_NETWORK_LIST && code == LBN_SELCHANGE) {
                EnableWindow(GetDlgItem(dlg, IDOK), SendMessage(list, LB_GETCURSEL, 0, 0) >= 0);
                return TRUE;
            }
            if ((id == IDC_NETWORK_LIST && code == LBN_DBLCLK) || id == IDOK) {
                int sel = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
                // Without a selection LB_GETCURSEL gives -1, and the dialog stays open.
                if (sel < 0) return TRUE;
                char line[64] = {};
                SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(line));
                // Skips the leading space and reads three digits: " 002" ends the dialog with 2,
                // which ChooseNetwork returns. Cancel gives -1.
                EndDialog(dlg, std::atoi(std::string(line + 1, 3).c_str()));
                return TRUE;
            }
            if (id == IDCANCEL) {
                EndDialog(dlg, -1);
                return TRUE;
            }
            return FALSE;
        }
        default:
            return FALSE;
    }
}

}  // namespace

std::string KitText(int id) {
    char text[256] = {};
    LoadTextString(TheKit().main, TheKit().instance, id, text, sizeof text);
    return text;
}

// MessageBox runs its own message loop, so posted events can be dispatched while the warning is
// open.
void KitWarning(const std::string& text) { MessageBox(TheKit().main, text.c_str(), "", MB_OK | MB_ICONWARNING); }

// Looks at three characters at most: "12" gives empty, "01?" is kept, "0021" is taken as "002".
// Null gives empty.
std::string NetworkPattern(const char* text) {
    std::string s = text ? std::string(text, strnlen(text, 3)) : "";
    if (s.size() != 3) return "";
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '?') return "";
    return s;
}

// Returns null when the dialog cannot be opened. The caller must store the handle in Kit::dialog,
// since UnitList finds the list through it.
HWND OpenUnitDialog(HWND owner) {
    DlgSetMainWindow(owner);
    DlgSetModuleProc(UnitDialogProc, TheKit().instance);
    if (DlgOpen(IDD_SELECT_UNIT, kDlgOpenCentred) != 0) return nullptr;
    HWND dlg = DlgWindowOfTemplate(IDD_SELECT_UNIT);
    if (!dlg) return nullptr;
    InitDialogWindow(TheKit().instance, dlg, IDD_SELECT_UNIT, 1 | 0x10);
    // Centred over the main window.
    RECT o{}, d{};
    GetWindowRect(owner, &o);
    GetWindowRect(dlg, &d);
    // An owner 1000 wide at left 0 and a dialog 400 wide give x = 300.
    int x = o.left + ((o.right - o.left) - (d.right - d.left)) / 2, y = o.top + ((o.bottom - o.top) - (d.bottom - d.top)) / 2;
    SetWindowPos(dlg, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(dlg, SW_SHOW);
    return dlg;
}

HWND UnitList() { return TheKit().dialog ? GetDlgItem(TheKit().dialog, IDC_UNIT_LIST) : nullptr; }

void FillUnitList(const char* network) {
    HWND list = UnitList();
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    // Painting is off while the lines are added; it must be switched on again below, also after
    // the list ran full.
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    // Only three digits (or the record interface's '?') reach the statement.
    std::string pattern = NetworkPattern(network);
    std::vector<NETCNF> rows;
    if (!pattern.empty()) rows = Rows(pattern + ":???");
    if (rows.empty()) KitWarning(KitText(IDS_NO_UNITS));
    for (const NETCNF& row : rows) {
        // Resetting alarms lists type 32 only; the check mode keeps the type 33 rows as well.
        if (TheKit().mode == 1 && row.iUSType != 32) continue;
        char line[64];
        std::string id = Field(row.szZRCId, 14);
        // The address must start at offset 1, where LineAddress reads it. The id is split after
        // eight characters, so one of 13 fills the columns of 8 and 5.
        std::snprintf(line, sizeof line, " %-7s   %-16s   %-8.8s  %5s ", Field(row.szSysAdr, 8).c_str(),
                      Field(row.szIdCode, 17).c_str(), id.c_str(), id.size() > 8 ? id.c_str() + 8 : "");
        LRESULT r = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        if (r == LB_ERR || r == LB_ERRSPACE) {
            KitWarning(KitText(IDS_LIST_FULL));
            break;
        }
    }
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    UpdateDialogButtons();
}

int ChooseNetwork(HWND owner) {
    return static_cast<int>(
        DialogBoxParam(TheKit().instance, MAKEINTRESOURCE(IDD_SELECT_NETWORK), owner, NetworkDialogProc, 0));
}

int NextSelected(int after) {
    HWND list = UnitList();
    int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = after + 1; i < n; ++i)
        if (SendMessage(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) return i;
    return -1;
}

static std::string LineText(int index) {
    char line[128] = {};
    // LB_GETTEXT is not told the buffer's size, so the buffer must stay longer than any line
    // MarkLine builds.
    SendMessage(UnitList(), LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(line));
    return line;
}

// Replaces a line's text, keeping its selection mark.
static void SetLine(int index, const std::string& text) {
    // A list box cannot change a line in place. Deleting it loses its selection, which is
    // therefore read first and set again after the insert.
    HWND list = UnitList();
    LRESULT selected = SendMessage(list, LB_GETSEL, static_cast<WPARAM>(index), 0);
    SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
    SendMessage(list, LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.c_str()));
    if (selected > 0) SendMessage(list, LB_SETSEL, TRUE, index);
}

void ClearResults() {
    int n = static_cast<int>(SendMessage(UnitList(), LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        std::string line = LineText(i);
        if (line.size() > kLineWidth) SetLine(i, line.substr(0, kLineWidth));
    }
}

void MarkLine(int index, bool ok) {
    if (index < 0) return;
    // Cutting to 46 characters first makes a new result replace the old one; the mark's text then
    // starts at offset 47.
    SetLine(index, LineText(index).substr(0, kLineWidth) + " " + KitText(ok ? IDS_OK : IDS_FAILED));
}

// For " 001:002" characters 1 to 3 give network 1 and 5 to 7 give node 2. A shorter line returns
// false and leaves both outputs untouched.
bool LineAddress(int index, int& network, int& node) {
    std::string line = LineText(index);
    if (line.size() < 8) return false;
    network = std::atoi(line.substr(1, 3).c_str());
    node = std::atoi(line.substr(5, 3).c_str());
    return true;
}

void UpdateDialogButtons() {
    HWND dlg = TheKit().dialog;
    if (!dlg) return;
    bool any = SendMessage(UnitList(), LB_GETSELCOUNT, 0, 0) > 0;
    // The two buttons exclude each other: the network can be changed only while no unit is
    // selected, and OK needs at least one.
    EnableWindow(GetDlgItem(dlg, IDC_NETWORK_BUTTON), !any);
    EnableWindow(GetDlgItem(dlg, IDOK), any);
}
