// The alarm list window: the unit's active, acknowledged and cleared alarms,
// acknowledge and clear one or all on the unit, the ALARLIST row of each
// success and the alarm receiver told to count again.
#include "ZRAlrList.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "ALARLIST.h"
#include "SCLink.h"
#include "ZR32.h"
#include "ZRCommon.h"
#include "ZRTBRUG.h"
#include "ZRTexts.h"

namespace {

// Copies the looked-up text out of the stack buffer. Call sites use the result as a temporary, so
// its c_str() lasts only until the end of that call.
std::string Text(UINT id) {
    char buf[256];
    ZRGetStringTxt(static_cast<int>(id), buf, sizeof buf);
    return buf;
}

// Cuts the text to N - 1 characters and always ends it with a zero: "ABCDE" into a field of 4
// gives "ABC". Bytes behind that zero keep their old contents.
template <size_t N>
void CopyText(char (&field)[N], const std::string& text) {
    size_t n = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(field, text.data(), n);
    field[n] = 0;
}

// The sort of a list: column and direction in one number.
LPARAM SortKey(int column, bool up) { return column * 2 + (up ? 1 : 0); }

// Called by SortItems with the item data of two rows, which are the AlarmListItem copies made in
// AddItem. The key carries column and direction from SortKey: column 4 upwards is 4 * 2 + 1 = 9,
// and here 9 / 2 gives 4 and 9 % 2 gives 1.
int CALLBACK CompareItems(LPARAM a, LPARAM b, LPARAM key) {
    const auto* x = reinterpret_cast<const AlarmListItem*>(a);
    const auto* y = reinterpret_cast<const AlarmListItem*>(b);
    int column = static_cast<int>(key / 2);
    bool flag = key % 2;
    int c = 0;
    switch (column) {
        // Comparing instead of subtracting gives -1, 0 or 1 without any risk of overflow.
        case 0: c = x->ref < y->ref ? -1 : x->ref > y->ref; break;
        case 2: c = x->addr < y->addr ? -1 : x->addr > y->addr; break;
        case 1: c = strcasecmp(x->device, y->device); break;
        case 3: c = strcasecmp(x->name, y->name); break;
        default: c = strcasecmp(x->time, y->time); break;
    }
    // With the flag set, the names and the address ascend and the reference
    // and the time descend; with it clear, the other way round.
    bool ascending = (column == 1 || column == 2 || column == 3) == flag;
    // Example: column 0 with the flag set gives false == true, so ascending is false and the
    // highest reference number comes first. Column 1 with the flag set gives true == true and runs
    // from A to Z.
    return ascending ? c : -c;
}


}  // namespace

// For 5 March 2024, 9:07, the single form gives "2024-3-05 9:07" and the other "2024-3-5 9:07".
// Month and hour are not padded in either form.
std::string ActionTimeText(const SYSTEMTIME& t, bool single) {
    const char* format = "%d-%d-%d %d:%d";
    bool day = single && t.wDay < 10, minute = t.wMinute < 10;
    if (day && minute) format = "%d-%d-0%d %d:0%d";
    else if (minute) format = "%d-%d-%d %d:0%d";
    else if (day) format = "%d-%d-0%d %d:%d";
    // Five WORD values of at most five digits and four separators need 29 characters, so 40 is
    // enough for any SYSTEMTIME.
    char text[40];
    std::snprintf(text, sizeof text, format, t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
    return text;
}

BEGIN_MESSAGE_MAP(CZRAlrListDlg, CDialog)
    ON_BN_CLICKED(IDC_ACKNOWLEDGE, OnAcknowledge)
    ON_BN_CLICKED(IDC_ACKNOWLEDGE_ALL, OnAcknowledgeAll)
    ON_BN_CLICKED(IDC_CLEAR, OnClear)
    ON_BN_CLICKED(IDC_CLEAR_ALL, OnClearAll)
    ON_NOTIFY(LVN_COLUMNCLICK, IDC_ACTIVE_LIST, OnColumnClick)
    ON_NOTIFY(LVN_COLUMNCLICK, IDC_ACKED_LIST, OnColumnClick)
    ON_NOTIFY(LVN_COLUMNCLICK, IDC_CLEARED_LIST, OnColumnClick)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_ACTIVE_LIST, OnItemChanged)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_ACKED_LIST, OnItemChanged)
    ON_NOTIFY(LVN_GETDISPINFO, IDC_ACTIVE_LIST, OnGetDispInfo)
    ON_NOTIFY(LVN_GETDISPINFO, IDC_ACKED_LIST, OnGetDispInfo)
    ON_NOTIFY(LVN_GETDISPINFO, IDC_CLEARED_LIST, OnGetDispInfo)
    ON_NOTIFY(LVN_DELETEITEM, IDC_ACTIVE_LIST, OnDeleteItem)
    ON_NOTIFY(LVN_DELETEITEM, IDC_ACKED_LIST, OnDeleteItem)
    ON_NOTIFY(LVN_DELETEITEM, IDC_CLEARED_LIST, OnDeleteItem)
END_MESSAGE_MAP()

CZRAlrListDlg::~CZRAlrListDlg() { EmptyStore(); }

// The store owns its items. Clearing the vector after the deletes lets this run repeatedly, as it
// does from OnOK, OnCancel, the destructor and the selection dialog. The rows in the lists hold
// copies of their own and are not affected.
void CZRAlrListDlg::EmptyStore() {
    for (AlarmListItem* item : m_store) delete item;
    m_store.clear();
}

// Binds the three list members to their controls. CDialog::OnInitDialog triggers this, so the
// members can be used only after that call.
void CZRAlrListDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ACTIVE_LIST, m_active);
    DDX_Control(pDX, IDC_ACKED_LIST, m_acked);
    DDX_Control(pDX, IDC_CLEARED_LIST, m_cleared);
}

// Any value other than 1 or 2 yields the cleared list, so AddItem checks the range before it calls
// this.
CListCtrl& CZRAlrListDlg::List(int list) { return list == 1 ? m_active : list == 2 ? m_acked : m_cleared; }

// Builds the three lists with the same columns and fills them from the store, which the upload has
// filled before the window is opened. The title needs m_unit to be set by then as well.
BOOL CZRAlrListDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetIcon(AfxGetApp()->LoadIcon(IDR_MAINFRAME), TRUE);
    ZRShowDlgTxt(IDD_ALARM_LIST, m_hWnd);
    // Same order as the lists array below: only the heading of the time column differs between the
    // lists.
    const UINT lastColumn[] = {IDS_COL_ACTIVE_AT, IDS_COL_ACKED_AT, IDS_COL_CLEARED_AT};
    CListCtrl* lists[] = {&m_active, &m_acked, &m_cleared};
    for (int i = 0; i < 3; ++i) {
        CListCtrl& l = *lists[i];
        l.SetExtendedStyle(l.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
        l.InsertColumn(0, Text(IDS_COL_REFNO).c_str(), LVCFMT_LEFT, 55);
        l.InsertColumn(1, Text(IDS_COL_DEVICE).c_str(), LVCFMT_LEFT, 100);
        l.InsertColumn(2, Text(IDS_COL_ADDRESS).c_str(), LVCFMT_LEFT, 65);
        l.InsertColumn(3, Text(IDS_COL_ALARM).c_str(), LVCFMT_LEFT, 140);
        l.InsertColumn(4, Text(lastColumn[i]).c_str(), LVCFMT_LEFT, 130);
    }
    SetWindowText((Text(IDS_TITLE) + m_unit.display).c_str());
    GetDlgItem(IDC_ACKNOWLEDGE)->EnableWindow(FALSE);
    GetDlgItem(IDC_CLEAR)->EnableWindow(FALSE);
    for (const AlarmListItem* item : m_store) AddItem(*item);
    RefreshCounts();
    EnableAllButtons();
    // The receiver's window is looked up once for each opening of this dialog. With a null handle,
    // PostRecount does nothing.
    m_receiver = GetHandle("ALRECV32");
    return TRUE;
}

// Puts a private copy of the item into the list its list byte names, then sorts that list. Used
// both for the first fill and for moving an alarm after a success on the unit; the caller removes
// the old row itself.
void CZRAlrListDlg::AddItem(const AlarmListItem& item) {
    if (item.list > 2) return;  // a list the window does not have
    CListCtrl& list = List(item.list);
    // The row owns this copy through its item data, and OnDeleteItem frees it when the row goes.
    auto* copy = new AlarmListItem(item);
    if (list.InsertItem(LVIF_TEXT | LVIF_PARAM, list.GetItemCount(), LPSTR_TEXTCALLBACK, 0, 0, 0,
                        reinterpret_cast<LPARAM>(copy)) < 0) {
        // Without a row there will be no delete notification, so the copy has to be freed here.
        delete copy;
        return;
    }
    // The texts are fetched through OnGetDispInfo when needed. This must come before the sort,
    // because the new row is surely the last one only until then.
    for (int c = 1; c < 5; ++c) list.SetItemText(list.GetItemCount() - 1, c, LPSTR_TEXTCALLBACK);
    // Active alarms sort by reference number, the other lists by time. The direction is the
    // m_sortUp of the last column click; at its initial true both columns descend.
    SortList(list, item.list == 1 ? 0 : 4);
    // The sort may have moved rows, so the two single-alarm buttons stay off until the next
    // selection change in a list.
    GetDlgItem(IDC_ACKNOWLEDGE)->EnableWindow(FALSE);
    GetDlgItem(IDC_CLEAR)->EnableWindow(FALSE);
    EnableAllButtons();
}

void CZRAlrListDlg::EnableAllButtons() {
    GetDlgItem(IDC_ACKNOWLEDGE_ALL)->EnableWindow(m_active.GetItemCount() > 0);
    GetDlgItem(IDC_CLEAR_ALL)->EnableWindow(m_acked.GetItemCount() > 0);
}

// The same direction flag serves all three lists.
void CZRAlrListDlg::SortList(CListCtrl& list, int column) { list.SortItems(CompareItems, SortKey(column, m_sortUp)); }

void CZRAlrListDlg::RefreshCounts() {
    SetDlgItemInt(IDC_ACTIVE_COUNT, static_cast<UINT>(m_active.GetItemCount()), FALSE);
    SetDlgItemInt(IDC_ACKED_COUNT, static_cast<UINT>(m_acked.GetItemCount()), FALSE);
    SetDlgItemInt(IDC_CLEARED_COUNT, static_cast<UINT>(m_cleared.GetItemCount()), FALSE);
}

// Supplies the text of one cell on demand, from the item the row owns. GetItemText ends up here
// too, so RefOfRow depends on column 0 being the plain reference number.
void CZRAlrListDlg::OnGetDispInfo(NMHDR* nm, LRESULT*) {
    auto* di = reinterpret_cast<NMLVDISPINFO*>(nm);
    if (!(di->item.mask & LVIF_TEXT) || !di->item.pszText || di->item.cchTextMax <= 0) return;
    const auto* item = reinterpret_cast<const AlarmListItem*>(di->item.lParam);
    // Falls back to the row's item data when the notification carries no pointer.
    if (!item) {
        CListCtrl& list = *static_cast<CListCtrl*>(CWnd::FromHandle(nm->hwndFrom));
        item = reinterpret_cast<const AlarmListItem*>(list.GetItemData(di->item.iItem));
    }
    if (!item) return;
    char text[64];
    switch (di->item.iSubItem) {
        case 0: std::snprintf(text, sizeof text, "%d", item->ref); break;
        // The precision limits the read to the field's size, so a field that is filled completely
        // without a closing zero is still read within its bounds.
        case 1: std::snprintf(text, sizeof text, "%.*s", static_cast<int>(sizeof item->device), item->device); break;
        case 2: std::snprintf(text, sizeof text, "%u", item->addr); break;
        case 3: std::snprintf(text, sizeof text, "%.*s", static_cast<int>(sizeof item->name), item->name); break;
        default: std::snprintf(text, sizeof text, "%.*s", static_cast<int>(sizeof item->time), item->time); break;
    }
    // Cuts the text to the buffer the control offers, closing zero included.
    std::snprintf(di->item.pszText, static_cast<size_t>(di->item.cchTextMax), "%s", text);
}

// Comes once for each row removed, by DeleteItem as well as DeleteAllItems. A pointer taken from a
// row's item data is therefore dead after the row is deleted.
void CZRAlrListDlg::OnDeleteItem(NMHDR* nm, LRESULT*) {
    delete reinterpret_cast<AlarmListItem*>(reinterpret_cast<NMLISTVIEW*>(nm)->lParam);
}

void CZRAlrListDlg::OnColumnClick(NMHDR* nm, LRESULT*) {
    auto* lv = reinterpret_cast<NMLISTVIEW*>(nm);
    // Compare before storing the new column. The first click on column 0 finds -1 and sets the
    // flag to true, so references descend; a second click turns it round. Column and flag are
    // shared, so clicking the same column in another list also turns the direction.
    m_sortUp = lv->iSubItem == m_sortColumn ? !m_sortUp : true;
    m_sortColumn = lv->iSubItem;
    SortList(*static_cast<CListCtrl*>(CWnd::FromHandle(nm->hwndFrom)), m_sortColumn);
}

void CZRAlrListDlg::OnItemChanged(NMHDR* nm, LRESULT*) {
    auto* lv = reinterpret_cast<NMLISTVIEW*>(nm);
    // Only a state being gained counts. Losing the selection reports a new state of 0 and leaves
    // the buttons as they are.
    if (!(lv->uChanged & LVIF_STATE) || lv->uNewState == 0) return;
    GetDlgItem(nm->idFrom == IDC_ACTIVE_LIST ? IDC_ACKNOWLEDGE : IDC_CLEAR)->EnableWindow(TRUE);
}

// The cell is a callback text, so this reads the number OnGetDispInfo formats from the row's item.
int CZRAlrListDlg::RefOfRow(CListCtrl& list, int row) { return std::atoi(list.GetItemText(row, 0).GetString()); }

void CZRAlrListDlg::Message(UINT text, UINT caption, UINT style) {
    ::MessageBox(m_hWnd, Text(text).c_str(), Text(caption).c_str(), MB_OK | style);
}

// The single-alarm handlers ask this only after the row proved valid, so the message does not
// appear when there is no alarm to act on.
bool CZRAlrListDlg::MayAct() {
    // The unit takes the unit's own account; who acts here is the user
    // signed on to the suite, with the alarm list's right.
    if (AutoFunktionsAutCheck(kAlarmListRight) == 0) return true;
    Message(IDS_NO_RIGHT, IDS_ERROR, MB_TOPMOST);
    return false;
}

void CZRAlrListDlg::PostRecount() {
    // Posted, not sent, so the window does not wait for the receiver.
    if (m_receiver) ::PostMessage(m_receiver, WM_ZRALR_RECOUNT, 0, 0);
}

// Reads the row, changes it in memory and writes it back under the same condition. The state is 1
// from the acknowledge handlers and 0 from the clear handlers. No matching row, or a failed read
// or update, gives false.
bool CZRAlrListDlg::WriteAlarmRow(int ref, int state, const SYSTEMTIME& now) {
    // The reference number and the state, and the unit: another unit's
    // alarm under the same reference number is never changed.
    DbExRequest r{};
    std::strcpy(r.szPhysTable, "ALARLIST");
    std::strcpy(r.szTable, "ALARLIST");
    r.iSqlMode = 1;
    std::snprintf(r.szSqlTail, sizeof r.szSqlTail, "WHERE szFill=%d and byAlarmStat=%d and uVirAddr=%u", ref,
                  state, m_unit.virtualAddress);
    ALARLIST row{};
    if (DbGetCEx("ALARLIST", 0, nullptr, 0, &row, sizeof row, DbOpGetEqual, 0, &r) != 0) return false;
    // The first ZRTBRUG row supplies BrugInit; if it can't be read, the value already in the alarm
    // row stays.
    ZRTBRUG user{};
    if (DbRelGetC("ZRTBRUG", 0, &user, sizeof user, DbOpGetFirst, 0) == 0)
        CopyText(row.BrugInit, std::string(user.szBrugInit, strnlen(user.szBrugInit, sizeof user.szBrugInit)));
    // Each part a decimal number without leading zeros.
    DateTimeText t{};
    // The remainder limits the digits: a year below 10000 has at most four, the other parts at
    // most two. Minute 7 becomes "7".
    auto put = [](auto& field, unsigned value, unsigned bound) {
        std::snprintf(field, sizeof field, "%u", value % bound);
    };
    put(t.szYear, now.wYear, 10000);
    put(t.szMonth, now.wMonth, 100);
    put(t.szDay, now.wDay, 100);
    put(t.szHour, now.wHour, 100);
    put(t.szMinute, now.wMinute, 100);
    put(t.szSecond, now.wSecond, 100);
    std::memcpy(row.dtAKvitTid, &t, sizeof row.dtAKvitTid);
    row.AckState = 1;
    return DbUpdateCEx("ALARLIST", 0, &row, sizeof row, &r) == 0;
}

// Asks the unit first and changes the window and the database only on result 0, so a refused alarm
// stays in the active list. Results 2, 4 and 6 have messages of their own; any other leaves
// everything unchanged without one.
void CZRAlrListDlg::OnAcknowledge() {
    // The mark is -1 when no row was chosen, and it is checked against the count as well before it
    // is used as a row index.
    int row = m_active.GetSelectionMark();
    if (row >= 0 && row < m_active.GetItemCount() && MayAct()) {
        int ref = RefOfRow(m_active, row);
        int result = AcknowledgeAlarm(m_unit.host.c_str(), m_unit.account.c_str(), static_cast<int>(m_unit.auth), ref,
                                      m_unit.userText.c_str());
        if (result == 0) {
            SYSTEMTIME now;
            ::GetLocalTime(&now);
            // Copied by value, because DeleteItem below frees the row's own item.
            AlarmListItem item = *reinterpret_cast<AlarmListItem*>(m_active.GetItemData(row));
            item.list = 2;
            CopyText(item.time, ActionTimeText(now, true));
            m_active.DeleteItem(row);
            AddItem(item);
            // The receiver is told only when the database row really changed.
            if (WriteAlarmRow(ref, 1, now)) PostRecount();
        } else if (result == 2) {
            Message(IDS_AUTHORIZATION, IDS_PROGRAM, MB_TOPMOST);
        } else if (result == 4) {
            Message(IDS_NOT_ACCESSIBLE, IDS_ERROR, MB_TOPMOST | MB_SYSTEMMODAL);
        } else if (result == 6) {
            ::MessageBox(m_hWnd, "Alarm is not clearable", "Error", MB_OK);
        }
    }
    RefreshCounts();
}

// Goes through the active list while rows leave it. "passed" counts the refused rows left at the
// top and so is the index of the next one to try. With three rows and the second refused: row 0
// goes, the new row 0 is refused and passed becomes 1, then row 1 goes.
void CZRAlrListDlg::OnAcknowledgeAll() {
    if (!MayAct()) return;
    int rows = m_active.GetItemCount(), passed = 0;
    // The starting count limits the loop to one try for each alarm that was there at the
    // beginning.
    for (int i = 0; i < rows && passed < m_active.GetItemCount(); ++i) {
        int ref = RefOfRow(m_active, passed);
        int result = AcknowledgeAlarm(m_unit.host.c_str(), m_unit.account.c_str(), static_cast<int>(m_unit.auth), ref,
                                      m_unit.userText.c_str());
        if (result == 0) {
            SYSTEMTIME now;
            ::GetLocalTime(&now);
            AlarmListItem item = *reinterpret_cast<AlarmListItem*>(m_active.GetItemData(passed));
            item.list = 2;
            CopyText(item.time, ActionTimeText(now, false));
            m_active.DeleteItem(passed);
            // Sorts the acknowledged list only, so the order of the active list and the index in
            // "passed" remain valid.
            AddItem(item);
            // The result is not used here; one recount after the loop covers all rows.
            WriteAlarmRow(ref, 1, now);
            continue;
        }
        if (result == 2) {
            Message(IDS_AUTHORIZATION, IDS_PROGRAM, MB_TOPMOST);
            // This result and the next end the run, so their message appears once and not again
            // for each remaining alarm.
            break;
        }
        if (result == 4) {
            Message(IDS_NOT_ACCESSIBLE, IDS_ERROR, MB_TOPMOST | MB_SYSTEMMODAL);
            break;
        }
        if (result == 6) Message(IDS_NOT_CLEARABLE, IDS_ERROR, 0);
        ++passed;  // the row stays where it is
    }
    PostRecount();
    RefreshCounts();
}

// The counterpart of OnAcknowledge for the acknowledged list: the alarm moves to list 0 and its
// row is sought with state 0. The result for an alarm that can't be cleared is 3 here, while
// acknowledging reports 6.
void CZRAlrListDlg::OnClear() {
    int row = m_acked.GetSelectionMark();
    if (row >= 0 && row < m_acked.GetItemCount() && MayAct()) {
        int ref = RefOfRow(m_acked, row);
        int result = ClearAlarm(m_unit.host.c_str(), m_unit.account.c_str(), static_cast<int>(m_unit.auth), ref,
                                m_unit.userText.c_str());
        if (result == 0) {
            SYSTEMTIME now;
            ::GetLocalTime(&now);
            // Must be copied before DeleteItem frees it.
            AlarmListItem item = *reinterpret_cast<AlarmListItem*>(m_acked.GetItemData(row));
            item.list = 0;
            CopyText(item.time, ActionTimeText(now, false));
            m_acked.DeleteItem(row);
            AddItem(item);
            if (WriteAlarmRow(ref, 0, now)) PostRecount();
        } else if (result == 2) {
            Message(IDS_AUTHORIZATION, IDS_SHORT_NAME, MB_TOPMOST);
        } else if (result == 3) {
            Message(IDS_NOT_CLEARABLE, IDS_ERROR, 0);
        } else if (result == 4) {
            Message(IDS_NOT_ACCESSIBLE, IDS_ERROR, MB_TOPMOST | MB_SYSTEMMODAL);
        }
    }
    RefreshCounts();
}

// Walks the acknowledged list as OnAcknowledgeAll walks the active one, with "passed" as the index
// of the next row to try.
void CZRAlrListDlg::OnClearAll() {
    if (!MayAct()) return;
    int rows = m_acked.GetItemCount(), passed = 0;
    bool someNotClearable = false;
    for (int i = 0; i < rows && passed < m_acked.GetItemCount(); ++i) {
        int ref = RefOfRow(m_acked, passed);
        int result = ClearAlarm(m_unit.host.c_str(), m_unit.account.c_str(), static_cast<int>(m_unit.auth), ref,
                                m_unit.userText.c_str());
        if (result == 0) {
            SYSTEMTIME now;
            ::GetLocalTime(&now);
            AlarmListItem item = *reinterpret_cast<AlarmListItem*>(m_acked.GetItemData(passed));
            item.list = 0;
            CopyText(item.time, ActionTimeText(now, false));
            m_acked.DeleteItem(passed);
            AddItem(item);
            WriteAlarmRow(ref, 0, now);
            continue;
        }
        if (result == 4) {
            Message(IDS_NOT_ACCESSIBLE, IDS_ERROR, MB_TOPMOST | MB_SYSTEMMODAL);
            break;
        }
        if (result == 2) {
            Message(IDS_AUTHORIZATION, IDS_PROGRAM, MB_TOPMOST);
            break;
        }
        // Only remembered here, so that several refused alarms give one message after the loop.
        if (result == 3) someNotClearable = true;
        ++passed;
    }
    if (someNotClearable) Message(IDS_SOME_NOT_CLEARABLE, IDS_ERROR, 0);
    RefreshCounts();
    PostRecount();
}

// The rows are deleted while the window still exists, because their copies are freed by the delete
// notifications this dialog handles. The store is emptied because the dialog object is used again
// for the next unit.
void CZRAlrListDlg::OnOK() {
    for (int l = 0; l < 3; ++l) List(l).DeleteAllItems();
    EmptyStore();
    CDialog::OnOK();
}

// Same cleanup as OnOK, for closing by Cancel.
void CZRAlrListDlg::OnCancel() {
    for (int l = 0; l < 3; ++l) List(l).DeleteAllItems();
    EmptyStore();
    CDialog::OnCancel();
}
