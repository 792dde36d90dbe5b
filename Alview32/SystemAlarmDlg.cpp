// The system alarm window: the stored system alarms of the PC, newest
// first, kept up to date with the receiver's copies while it is open, and
// accepted through the receiver one request at a time.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Alview32.h"
#include "GlobalStruct.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "ZRCommon.h"
#include "ZRTBRUG.h"
#include "ZRTexts.h"
#include "commctrl.h"

namespace {

// These numbers travel in the high word of lParam in the service messages. The low word carries
// the handle of a shared block, 0 when there is none, or the result in an answer, so a handle has
// to fit in 16 bits.
constexpr int kRegisterSystem = 64, kUnregisterSystem = 66;
constexpr int kDataSystemRow = 65, kDataSystemAccepted = 68, kAcceptSystem = 2062;
// Posted by the window to itself to gather a run of selection changes into one check of the Accept
// button.
constexpr UINT kMsgCheckSelection = WM_APP + 4;
constexpr int kLoad = IDM_READ, kSelectAll = IDM_SELECT_ALL;
constexpr int kStatusCaption = IDC_STATUS, kStatusValue = IDC_COUNTER;

// The position in kColumns is the column number used throughout: by Cell, sortColumn, the list's
// subitems and the stored widths. A new column has to be added in all of them.
struct Column {
    int text;
    const char* heading;
    int width;
    int direction;  // first-click direction: 1 ascending, 0 descending
};
constexpr Column kColumns[] = {
    {215, "Addr.", 47, 1}, {216, "No.", 30, 1}, {217, "Type.", 120, 1}, {218, "Active at", 115, 0},
    {219, "Alarm Text", 300, 1},
};

// The header's width ends come to the list: it asks its dialog to draw the
// sort arrow again.
WNDPROC g_listProc = nullptr;
LRESULT CALLBACK SystemListProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Posted rather than sent, so that the list has finished with the new width before the arrow
    // is drawn. Both the A and W codes are tested because a header may send either kind.
    if (msg == WM_NOTIFY) {
        const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
        if (code == HDN_ENDTRACKA || code == HDN_ENDTRACKW || code == HDN_DIVIDERDBLCLICKA ||
            code == HDN_DIVIDERDBLCLICKW)
            PostMessage(GetParent(w), AV_SHOW_ARROW, 0, 0);
    }
    return CallWindowProc(g_listProc, w, msg, wParam, lParam);
}

// "5 w0 .. w4": exactly six numbers, the first 5.
bool ReadSystemWidths(int widths[5]) {
    char text[128] = {};
    GetPrivateProfileString("ColumnWidth", "SysAlarm", "", text, sizeof text, AlviewIni().c_str());
    // The trailing %c catches anything after the sixth number: "5 47 30 120 115 300" converts six
    // values and is accepted, while a seventh number makes the count 7 and is refused. On refusal
    // the caller's widths are not touched.
    int n[7] = {};
    char extra = 0;
    if (std::sscanf(text, "%d %d %d %d %d %d %c", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &extra) != 6 || n[0] != 5)
        return false;
    for (int c = 0; c < 5; ++c) widths[c] = n[c + 1];
    return true;
}

std::string Cell(const SystemAlarmRow& r, int column) {
    switch (column) {
    case 0: return r.pcAddress;
    case 1: return r.textNo;
    case 2: return r.typeText;
    case 3: return r.timeText;
    default: return r.alarmText;
    }
}

// Copies a fixed-width field that may fill its whole width without a NUL; strnlen keeps the read
// inside it.
std::string Field(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

// The acceptance of the selected system alarms (dialog 134).
struct CSystemAlarmAccept {
    // Requests go out one by one: SendNext posts a request, the receiver answers, Answer removes
    // the row and calls SendNext again. When nothing is left, WM_SVC_END goes to the receiver, and
    // its own WM_SVC_END closes the dialog.
    HWND hwnd = nullptr;
    CSystemAlarmDlg* owner = nullptr;
    HWND receiver = nullptr;
    // One block serves all requests of a run; SendNext overwrites it each time. It is made in Init
    // and released in WM_DESTROY.
    GlobalStructHandle block = 0;
    alrecv::SystemAlarmCopy request{};
    char initials[25] = {};
    int count = 0, current = -1;
    bool cancelled = false;

    void Close() { EndDialog(hwnd, IDOK); }

    bool SendNext() {
        // The selection is read anew for each request because removing a row shifts those below
        // it. With rows 2, 5 and 7 selected, accepting 2 leaves 4 and 6, and the front is again
        // the next one due.
        const std::vector<int> sel = owner->Selected();
        if (cancelled || sel.empty()) {
            // Returning true here keeps the dialog open until the receiver has confirmed the end.
            // False, from the return below, means that the block or the message could not be
            // passed on, and the caller closes at once.
            PostMessage(receiver, WM_SVC_END, reinterpret_cast<WPARAM>(hwnd), MAKELONG(block, kAcceptSystem));
            return true;
        }
        current = sel.front();
        request = alrecv::SystemAlarmCopy{};
        // The request names the alarm by its start time alone, in the form FindSystemAlarmRow also
        // compares.
        SystemAlarmRowTime(owner->rows[current], request.dtAOpsTid);
        GetTimeStamp(request.dtAKvitTid);
        std::memcpy(request.BrugInit, initials, sizeof request.BrugInit);
        return ZRGlobalUpdateStructC(block, &request, sizeof request) == 0 &&
               PostMessage(receiver, WM_SVC_REQUEST, reinterpret_cast<WPARAM>(hwnd), MAKELONG(block, kAcceptSystem));
    }

    INT_PTR Init() {
        ZRShowDlgTxtTaskName(kAlviewTask, IDD_ACCEPTING, hwnd);
        ZRSetAnsiFont(hwnd, 0);
        count = static_cast<int>(owner->Selected().size());
        if (count == 0) return Close(), TRUE;
        ZRTBRUG user{};
        const short st = DbRelGetC("ZRTBRUG", 0, &user, sizeof user, 12, 0);
        // Status 9 closes the dialog without a message; other failures are reported first. Without
        // a user record there are no initials to accept with.
        if (st == 9) return Close(), TRUE;
        if (st != 0) {
            ShowDatabaseError("ZRTBRUG", st);
            return Close(), TRUE;
        }
        std::memcpy(initials, user.szBrugInit, sizeof user.szBrugInit);
        const alrecv::SystemAlarmCopy empty{};
        if (!(block = ZRGlobalAddStructC(&empty, sizeof empty))) {
            ShowWarningText(146, MB_ICONEXCLAMATION);
            return Close(), TRUE;
        }
        // SendMessage returns after the windows have handled the broadcast. The receiver's
        // WM_SVC_ANSWER has to arrive within that time, through Handle, for the test on the next
        // line to find receiver set.
        SendMessage(HWND_BROADCAST, WM_SVC_FIND, reinterpret_cast<WPARAM>(hwnd), MAKELONG(0, SVC_ALARMRECV_VIEW2));
        if (!receiver) {
            ShowWarningText(167, MB_ICONEXCLAMATION);
            return Close(), TRUE;
        }
        SendDlgItemMessage(hwnd, IDC_ACCEPT_PROGRESS, PBM_SETRANGE32, 0, count);
        SendDlgItemMessage(hwnd, IDC_ACCEPT_PROGRESS, PBM_SETSTEP, 1, 0);
        // The owner's list is not redrawn while rows disappear one by one. WM_DESTROY turns
        // drawing on again and repaints, whichever way the dialog ends.
        SendMessage(owner->List(), WM_SETREDRAW, FALSE, 0);
        if (!SendNext()) Close();
        return TRUE;
    }

    void Answer(WORD result) {
        // The bar moves for each answer, refused ones too, since its range is the number of rows
        // selected at the start.
        SendDlgItemMessage(hwnd, IDC_ACCEPT_PROGRESS, PBM_STEPIT, 0, 0);
        if (result != FB_ACCEPTED) {
            ShowWarningText(166, MB_ICONEXCLAMATION);
            // Setting the flag instead of closing lets the SendNext below tell the receiver that
            // the run is over.
            cancelled = true;
        } else if (ZRGlobalGetStructC(block, &request, sizeof request) != 0) {
            ShowWarningText(146, MB_ICONEXCLAMATION);
            cancelled = true;
        } else if (current >= 0) {
            // current still points at the right row because the owner holds back the receiver's
            // changes while its accepting flag is set.
            owner->RemoveRow(current);
        }
        if (!SendNext()) Close();
    }

    INT_PTR Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
        switch (msg) {
        case WM_INITDIALOG: return Init();
        case WM_SVC_ANSWER:
            if (HIWORD(lParam) == SVC_ALARMRECV_VIEW2) receiver = reinterpret_cast<HWND>(wParam);
            else if (HIWORD(lParam) == kAcceptSystem) Answer(LOWORD(lParam));
            return TRUE;
        case WM_SVC_END: Close(); return TRUE;
        // Cancel works through the flag: a request already posted still gets its answer handled,
        // and the SendNext after it ends the run.
        case WM_COMMAND: return OnCancelCommand(hwnd, wParam, &cancelled);
        case WM_DESTROY:
            SendMessage(owner->List(), WM_SETREDRAW, TRUE, 0);
            if (count > 0) InvalidateRect(owner->List(), nullptr, TRUE);
            if (block) ZRGlobalDeleteStructC(block);
            block = 0;
            return TRUE;
        default: return FALSE;
        }
    }
};

}  // namespace

void SystemAlarmRowTime(const SystemAlarmRow& row, char* t) {
    // Turns the shown time back into the record's form. The year goes to offset 0 and five
    // two-digit fields to 5, 8, 11, 14 and 17; the separators between them become NUL, so that all
    // 20 bytes can be compared.
    std::memset(t, 0, 20);
    const char* s = row.timeText;
    std::memcpy(t, s, 4);
    for (int k = 0; k < 5; ++k) std::memcpy(t + 5 + 3 * k, s + 5 + 3 * k, 2);
}

bool CSystemAlarmDlg::Create(HWND parent) {
    // The object travels as the creation parameter and deletes itself in WM_NCDESTROY. It
    // therefore has to come from new, and the caller must not use it after the window is gone.
    hwnd = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_SYSTEM_ALARMS), parent, DlgProc,
                             reinterpret_cast<LPARAM>(this));
    return hwnd != nullptr;
}

std::vector<int> CSystemAlarmDlg::Selected() const {
    std::vector<int> out;
    // Each search starts after the row found last, so the numbers come out in rising order and the
    // front is the topmost selected row.
    int i = -1;
    while ((i = static_cast<int>(SendMessage(List(), LVM_GETNEXTITEM, i, LVNI_SELECTED))) >= 0) out.push_back(i);
    return out;
}

void CSystemAlarmDlg::InsertViewRow(size_t i) {
    HWND list = List();
    LVITEM lv{};
    lv.mask = LVIF_TEXT;
    // The list's row numbers and the indexes of rows have to stay equal, since selection, removal
    // and sorting use one for the other. Rows must therefore be inserted without gaps.
    lv.iItem = static_cast<int>(i);
    std::string c0 = Cell(rows[i], 0);
    lv.pszText = c0.data();
    SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&lv));
    for (int c = 1; c < 5; ++c) {
        std::string text = Cell(rows[i], c);
        LVITEM sub{};
        sub.iSubItem = c;
        sub.pszText = text.data();
        SendMessage(list, LVM_SETITEMTEXT, i, reinterpret_cast<LPARAM>(&sub));
    }
}

void CSystemAlarmDlg::Refill() {
    SendMessage(List(), LVM_DELETEALLITEMS, 0, 0);
    for (size_t i = 0; i < rows.size(); ++i) InsertViewRow(i);
}

void CSystemAlarmDlg::SetSystemAlarmSort(int column, int direction) {
    // Unknown values fall back to column 3, the time, and to descending order, so a damaged
    // setting still gives a usable list.
    sortColumn = column >= 0 && column <= 4 ? column : 3;
    sortDirection = direction == 1 ? 1 : 0;
    Sort();
    ShowHeaderSortArrow(List(), arrows, sortColumn, sortDirection, 5);
}

namespace {

int CALLBACK CompareSystemRows(LPARAM a, LPARAM b, LPARAM context) {
    // a and b are indexes into rows, not row contents. Cells compare as text without regard to
    // case, which puts "10" before "9"; times come out right because they run from year to second
    // in fixed widths.
    const CSystemAlarmDlg& d = *reinterpret_cast<const CSystemAlarmDlg*>(context);
    const int c = strcasecmp(Cell(d.rows[static_cast<size_t>(a)], d.sortColumn).c_str(),
                             Cell(d.rows[static_cast<size_t>(b)], d.sortColumn).c_str());
    if (c != 0) return d.sortDirection ? c : -c;
    // Equal cells keep the order they had, in both directions.
    return a < b ? -1 : a > b ? 1 : 0;
}

}  // namespace

// Rows shown are sorted in place, so that the selection and the focus stay
// with their alarms; a list made anew is filled from the sorted rows.
void CSystemAlarmDlg::Sort() {
    HWND list = List();
    const int n = static_cast<int>(rows.size());
    // A differing count means that the list does not mirror rows, as after a load, when it is
    // still empty. Then the rows are sorted first and the list is filled from them.
    if (!list || static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0)) != n) {
        std::stable_sort(rows.begin(), rows.end(), [this](const SystemAlarmRow& a, const SystemAlarmRow& b) {
            const int c = strcasecmp(Cell(a, sortColumn).c_str(), Cell(b, sortColumn).c_str());
            return sortDirection ? c < 0 : c > 0;
        });
        Refill();
        return;
    }
    // The comparer looks into rows while the sort runs, so the new order is put in place after the
    // sort has returned.
    rows = SortRowsInPlace(list, rows, CompareSystemRows, reinterpret_cast<LPARAM>(this));
}

int CSystemAlarmDlg::AddSystemAlarmRow(const SYSTALAR& r, bool sort) {
    SystemAlarmRow row;
    std::memcpy(row.pcAddress, pcAddress, sizeof row.pcAddress);
    std::memcpy(row.textNo, r.szEventNo, sizeof row.textNo - 1);
    const char* t = r.dtAOpsTid;
    // The stored fields each end in a NUL at fixed offsets, so they are joined here with dots and
    // colons; the precisions bound each piece to its width.
    std::snprintf(row.timeText, sizeof row.timeText, "%.4s.%.2s.%.2s %.2s:%.2s:%.2s", t, t + 5, t + 8, t + 11, t + 14,
                  t + 17);
    row.typeText = Field(r.szEventTypeTxt, sizeof r.szEventTypeTxt);
    row.alarmText = Field(r.szEventTxt, sizeof r.szEventTxt);
    rows.push_back(std::move(row));
    if (sort) {
        // A new row joins the rows shown and is sorted in among them.
        if (static_cast<size_t>(SendMessage(List(), LVM_GETITEMCOUNT, 0, 0)) + 1 == rows.size())
            InsertViewRow(rows.size() - 1);
        // When the list held all rows but the new one, the new one has just been added at its end,
        // so Sort finds equal counts and keeps the selection. Otherwise Sort fills the list
        // afresh. A load passes false and sorts once at its end.
        Sort();
    }
    return static_cast<int>(rows.size()) - 1;
}

void CSystemAlarmDlg::RemoveRow(int i) {
    // Lets the caller pass on the -1 of FindSystemAlarmRow unchecked. Below, the same index leaves
    // both rows and the list, which keeps the two in step.
    if (i < 0 || i >= static_cast<int>(rows.size())) return;
    rows.erase(rows.begin() + i);
    SendMessage(List(), LVM_DELETEITEM, i, 0);
}

int CSystemAlarmDlg::FindSystemAlarmRow(const char* t) const {
    for (size_t i = 0; i < rows.size(); ++i) {
        char own[20];
        SystemAlarmRowTime(rows[i], own);
        // All 20 bytes count, so t needs NULs between its fields, as SystemAlarmRowTime writes
        // them. The first row with that time is the one returned.
        if (std::memcmp(own, t, 20) == 0) return static_cast<int>(i);
    }
    return -1;
}

void CSystemAlarmDlg::LoadSystemAlarms() {
    // Cleared before reading, so that a change reported during the load sets it again and brings
    // on another load at the end.
    refreshNeeded = false;
    rows.clear();
    SendMessage(List(), LVM_DELETEALLITEMS, 0, 0);
    SetDlgItemText(hwnd, kStatusCaption, AlviewText(142).c_str());
    SetDlgItemText(hwnd, kStatusValue, "");
    SetDlgItemText(hwnd, IDCANCEL, AlviewText(144).c_str());
    EnableWindow(GetDlgItem(hwnd, IDC_ACCEPT), FALSE);
    // While this is set, messages handled by PumpMessages cannot touch rows: receiver data and a
    // new load command just set refreshNeeded, and closing just sets stop.
    loading = true;
    stop = false;
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_APPSTARTING));
    SYSTALAR r{};
    short st = DbRelGetC("SYSTALAR", 0, &r, sizeof r, 13, 0);
    int read = 0;
    while (st == 0 && !stop && read < maxLines) {
        AddSystemAlarmRow(r, false);
        if (++read % 5 == 0) SetDlgItemText(hwnd, kStatusValue, std::to_string(read).c_str());
        PumpMessages();
        // Leaves before another record is fetched that would not be shown. The loop condition
        // alone would test the limit after that read.
        if (read >= maxLines) break;
        st = DbRelGetC("SYSTALAR", 0, &r, sizeof r, 7, 0);
    }
    loading = false;
    SetCursor(old);
    // 9 and 4 are the ordinary ends of the table and pass without a message.
    if (st != 0 && st != 9 && st != 4) ShowDatabaseError("SYSTALAR", st);
    if (stop) ShowWarningText(137, MB_ICONINFORMATION);
    SetDlgItemText(hwnd, kStatusCaption, stop ? AlviewText(143).c_str() : "");
    SetDlgItemText(hwnd, kStatusValue, stop ? AlviewText(147).c_str() : "");
    SetDlgItemText(hwnd, IDCANCEL, AlviewText(145).c_str());
    Sort();
    // Posted, not called, so that this load has returned before the next one starts.
    if (refreshNeeded) PostMessage(hwnd, WM_COMMAND, kLoad, 0);
}

void CSystemAlarmDlg::OnAccept() {
    accepting = true;
    CSystemAlarmAccept a;
    a.owner = this;
    DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_ACCEPTING), hwnd, ObjectDialogProc<CSystemAlarmAccept>,
                   reinterpret_cast<LPARAM>(&a));
    // Cleared after the modal dialog is gone; changes the receiver reported in the meantime are
    // then fetched by one fresh load.
    accepting = false;
    EnableWindow(GetDlgItem(hwnd, IDC_ACCEPT), !Selected().empty());
    if (refreshNeeded) PostMessage(hwnd, WM_COMMAND, kLoad, 0);
}

void CSystemAlarmDlg::OnClose() {
    if (loading) {
        // During a load the button stops the reading, and the window stays open with the rows read
        // so far. It takes another click to close it.
        stop = true;
        return;
    }
    // The receiver is told first, and the window goes when its answer comes in. Without a
    // receiver, or when the message cannot be posted, the window is destroyed at once.
    if (receiver && PostMessage(receiver, WM_SVC_REQUEST4, reinterpret_cast<WPARAM>(hwnd),
                                MAKELONG(0, kUnregisterSystem)))
        return;  // destroyed when the receiver answers
    DestroyWindow(hwnd);
}

INT_PTR CSystemAlarmDlg::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        InstallKeepOnTop(hwnd, "SystemAlarm");
        ZRShowDlgTxtTaskName(kAlviewTask, IDD_SYSTEM_ALARMS, hwnd);
        ZRSetAnsiFont(hwnd, 0);
        maxLines = static_cast<int>(GetPrivateProfileInt("SysAlarm", "MaxLines", 20000, AlviewIni().c_str()));
        // A limit below 1 would make the load read no alarms, so it is replaced by the default.
        if (maxLines < 1) maxLines = 20000;
        GetPrivateProfileString("PC", "PCSysAdr", "255:124", pcAddress, sizeof pcAddress,
                                GetINIFullPath("MLNK.INI"));
        SendMessage(List(), LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
        arrows = CreateSortArrows();
        int widths[5];
        for (int c = 0; c < 5; ++c) widths[c] = kColumns[c].width;
        int saved[5];
        if (ReadSystemWidths(saved)) std::copy(saved, saved + 5, widths);
        for (int c = 0; c < 5; ++c) {
            std::string head = AlviewText(kColumns[c].text);
            if (head.empty()) head = kColumns[c].heading;
            LVCOLUMN col{};
            col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
            col.fmt = LVCFMT_LEFT;
            col.cx = widths[c];
            col.pszText = head.data();
            SendMessage(List(), LVM_INSERTCOLUMN, c, reinterpret_cast<LPARAM>(&col));
        }
        {
            WINDOWPLACEMENT wp{};
            int column = 3, direction = 0;
            if (LoadWindowState("SystemAlarm", &wp, &column, &direction)) {
                SetWindowPlacement(hwnd, &wp);
                sortColumn = column >= 0 && column <= 4 ? column : 3;
                sortDirection = direction == 1 ? 1 : 0;
            }
        }
        ShowHeaderSortArrow(List(), arrows, sortColumn, sortDirection, 5);
        // The former procedure has to be kept: SystemListProc hands each message on to it, and
        // WM_DESTROY puts it back.
        g_listProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(List(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SystemListProc)));
        layout.Measure(hwnd, IDC_SYSTEM_LIST, {kStatusCaption, kStatusValue}, {IDC_ACCEPT, IDCANCEL});
        layout.Apply(hwnd);
        ShowWindow(hwnd, SW_SHOW);
        SendMessage(HWND_BROADCAST, WM_SVC_FIND, reinterpret_cast<WPARAM>(hwnd), MAKELONG(0, SVC_ALARMRECV_VIEW));
        // Registration is posted before the first load, so an alarm arriving while rows are read
        // is noted through refreshNeeded. Without a receiver the window still shows the stored
        // alarms.
        if (receiver)
            PostMessage(receiver, WM_SVC_REQUEST3, reinterpret_cast<WPARAM>(hwnd), MAKELONG(0, kRegisterSystem));
        PostMessage(hwnd, WM_COMMAND, kLoad, 0);
        return TRUE;
    }
    case WM_SVC_ANSWER:
        if (HIWORD(lParam) == SVC_ALARMRECV_VIEW) receiver = reinterpret_cast<HWND>(wParam);
        else if (HIWORD(lParam) == kUnregisterSystem) DestroyWindow(hwnd);
        return TRUE;
    case WM_SVC_DATA: {
        const GlobalStructHandle h = LOWORD(lParam);
        if (HIWORD(lParam) == kDataSystemRow) {
            SYSTALAR r{};
            const bool got = ZRGlobalGetStructC(h, &r, sizeof r) == 0;
            if (loading || accepting) {
                // A row added now would mix with a load or shift the indexes of a running
                // acceptance, so the news is just noted and fetched later.
                refreshNeeded = true;
            } else if (got) {
                AddSystemAlarmRow(r, true);
                if (Av().hidePopUp == 1 && !(GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST)) {
                    // Going topmost and straight back lifts the window above the others without
                    // taking the focus. A window that is already topmost is left out, as the
                    // second call would end that state.
                    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                    SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                }
            }
        } else if (HIWORD(lParam) == kDataSystemAccepted) {
            alrecv::SystemAlarmCopy c{};
            const bool got = ZRGlobalGetStructC(h, &c, sizeof c) == 0;
            if (loading || accepting) refreshNeeded = true;
            else if (got) RemoveRow(FindSystemAlarmRow(c.dtAOpsTid));
        }
        // The block belongs to this window once the message has arrived, so it is released for
        // every kind of data, also when reading it failed or its content was not used.
        ZRGlobalDeleteStructC(h);
        return TRUE;
    }
    case WM_NOTIFY: {
        const NMHDR* n = reinterpret_cast<const NMHDR*>(lParam);
        if (n->idFrom != IDC_SYSTEM_LIST) return FALSE;
        if (n->code == LVN_ITEMCHANGED) {
            // Selecting 500 rows brings at least that many notices, but the flag lets just the
            // first post a check until that check has run.
            if (!selectionQueued) {
                selectionQueued = true;
                PostMessage(hwnd, kMsgCheckSelection, 0, 0);
            }
            return TRUE;
        }
        if (n->code == LVN_COLUMNCLICK) {
            const int c = reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem;
            // A click on the current column turns its direction round; another column starts with
            // its own, so the time column begins with the newest.
            if (c >= 0 && c < 5) SetSystemAlarmSort(c, c == sortColumn ? !sortDirection : kColumns[c].direction);
            return TRUE;
        }
        return FALSE;  // the dialog's default answer
    }
    case AV_SHOW_ARROW:
        ShowHeaderSortArrow(List(), arrows, sortColumn, sortDirection, 5);
        return TRUE;
    case WM_SIZE:
        layout.Apply(hwnd);
        return TRUE;
    case WM_GETMINMAXINFO:
        return layout.MinTrackSize(hwnd, reinterpret_cast<MINMAXINFO*>(lParam)) ? TRUE : FALSE;
    case WM_SYSCOMMAND: return ToggleKeepOnTop(hwnd, wParam, "SystemAlarm");
    case kMsgCheckSelection:
        selectionQueued = false;
        EnableWindow(GetDlgItem(hwnd, IDC_ACCEPT), !Selected().empty());
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kLoad:
            if (!loading) LoadSystemAlarms();
            else refreshNeeded = true;
            break;
        case kSelectAll:
            for (size_t i = 0; i < rows.size(); ++i) {
                LVITEM lv{};
                lv.stateMask = LVIS_SELECTED;
                lv.state = LVIS_SELECTED;
                SendMessage(List(), LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&lv));
            }
            break;
        case IDC_ACCEPT: OnAccept(); break;
        case IDCANCEL: OnClose(); break;
        default: break;
        }
        return TRUE;
    // The child windows still exist at this point, so the column widths can be read and the list's
    // procedure restored; in WM_NCDESTROY it would be too late.
    case WM_DESTROY: {
        WINDOWPLACEMENT wp{};
        wp.length = sizeof wp;
        if (GetWindowPlacement(hwnd, &wp)) SaveWindowState("SystemAlarm", &wp, sortColumn, sortDirection);
        {
            // Written as the count 5 and five widths, the form ReadSystemWidths accepts.
            std::string widths = "5";
            for (int c = 0; c < 5; ++c) widths += " " + std::to_string(SendMessage(List(), LVM_GETCOLUMNWIDTH, c, 0));
            WritePrivateProfileString("ColumnWidth", "SysAlarm", widths.c_str(), AlviewIni().c_str());
            SetWindowLongPtr(List(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_listProc));
        }
        DialogClosed(this);
        return TRUE;
    }
    case WM_NCDESTROY:
        // This is the window's last message. The pointer is cleared before the object is deleted,
        // and nothing may use a member after that.
        SetWindowLongPtr(hwnd, DWLP_USER, 0);
        if (arrows) ImageList_Destroy(arrows);
        delete this;
        return TRUE;
    default: return FALSE;
    }
}

INT_PTR CALLBACK CSystemAlarmDlg::DlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    return ObjectDialogProc<CSystemAlarmDlg>(dlg, msg, wParam, lParam);
}
