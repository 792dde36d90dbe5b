// The unit selection dialog and the upload protocol with the core library.
#include "ZRAlrList.h"

#include <cstdio>
#include <cstring>

#include "ModelCheck.h"
#include "NETCNF.h"
#include "SqlText.h"
#include "ZR32.h"
#include "ZRTexts.h"

namespace {

// Builds the request for a read with an SQL tail. The zeroed struct and the copies of one less
// than the field size keep each text terminated; a tail longer than its field is cut without
// notice.
DbExRequest Condition(const char* table, const std::string& tail) {
    DbExRequest r{};
    std::strncpy(r.szPhysTable, table, sizeof r.szPhysTable - 1);
    std::strncpy(r.szTable, table, sizeof r.szTable - 1);
    r.iSqlMode = 1;
    std::strncpy(r.szSqlTail, tail.c_str(), sizeof r.szSqlTail - 1);
    return r;
}

std::string Text(UINT id) {
    char buf[256];
    ZRGetStringTxt(static_cast<int>(id), buf, sizeof buf);
    return buf;
}

// The field may stand at an odd address inside a packed record: read it bytewise (its length is
// counted with sizeof, since std::size would bind the array by reference).
std::string Wide(const char16_t* field, size_t width, size_t limit) {
    // Characters below 0x100 keep their value as one byte and others become '?': 'A', 0x00E6,
    // 0x20AC gives 'A', the byte E6 and '?'.
    std::string out;
    char16_t c;
    // The comma expression loads the character and then tests it, so the loop ends at the field's
    // width, at a zero character or at the limit, whichever comes first.
    for (size_t i = 0; i < width && (std::memcpy(&c, field + i, sizeof c), c) && out.size() < limit; ++i)
        out += c < 0x100 ? static_cast<char>(c) : '?';
    return out;
}

}  // namespace

// Turns the row's fixed fields into bounded strings. None of the fields needs a closing zero,
// since each read is limited by the field's size.
UnitConnection ConnectionOf(const VNETCNF& row) {
    UnitConnection u;
    u.auth = row.ro_sid_u_uPW;
    u.account = Wide(row.ro_sid_szDestName, sizeof row.ro_sid_szDestName / sizeof(char16_t), 32);
    u.host = std::string(row.ro_szNo, strnlen(row.ro_szNo, sizeof row.ro_szNo)).substr(0, 19);
    // Two parts of at most 32 and the separator of 3 make 67, so the cut at 67 never removes
    // anything.
    u.display = (Wide(row.szGrp1, sizeof row.szGrp1 / sizeof(char16_t), 32) + " - " + Wide(row.szGrp3, sizeof row.szGrp3 / sizeof(char16_t), 32))
                    .substr(0, 67);
    u.userText = Wide(row.ro_szRNN, sizeof row.ro_szRNN / sizeof(char16_t), 33);
    u.virtualAddress = row.vn_u_vna_uVirAddr;
    std::memcpy(u.mac, row.byMAC, sizeof u.mac);
    return u;
}

// Bits 26 to 31 give the first part, 18 to 25 the second and 10 to 17 the third; the low ten bits
// are not shown. Example: 67636224 is 1 << 26 plus 2 << 18 plus 3 << 10 and gives "01.002.003".
// The text is always 10 characters long, which OnOK relies on when it takes it apart.
std::string SystemAddressText(uint32_t va) {
    char text[32];
    std::snprintf(text, sizeof text, "%02u.%03u.%03u", (va >> 26) & 0x3F, (va >> 18) & 0xFF, (va >> 10) & 0xFF);
    return text;
}

BEGIN_MESSAGE_MAP(CSelectNetworkDlg, CDialog)
    ON_NOTIFY(NM_DBLCLK, IDC_UNIT_LIST, OnDblClk)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_UNIT_LIST, OnItemChanged)
    ON_MESSAGE(WM_ZRALR_OPEN_PROGRESS, OnOpenProgress)
    ON_MESSAGE(WM_ZRALR_UPLOAD, OnUpload)
    ON_MESSAGE(WM_ZRSC_UPLOAD_START, OnUploadStart)
    ON_MESSAGE(WM_ZRSC_ALARM_ROW, OnAlarmRow)
    ON_MESSAGE(WM_ZRSC_UPLOAD_STEP, OnUploadStep)
END_MESSAGE_MAP()

void CSelectNetworkDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_UNIT_LIST, m_list);
}

BOOL CSelectNetworkDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Stays off until OnItemChanged sees a selected row.
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    ZRShowDlgTxt(IDD_SELECT_NETWORK, m_hWnd);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, Text(IDS_COL_SYSTEM_ADDRESS).c_str(), LVCFMT_LEFT, 90);
    m_list.InsertColumn(1, Text(IDS_COL_ID_CODE).c_str(), LVCFMT_LEFT, 130);
    CenterWindow();
    FillList();

    // The unit of the last session is chosen at once, unless a network is set.
    const char* ini = TeskIniFile();
    char network[4] = "";
    GetPrivateProfileString("Connection", "Network", "", network, sizeof network, ini);
    if (!network[0]) {
        char last[4], idCode[12], addr[17];
        GetPrivateProfileString("Connection", "LastNetwork", "", last, sizeof last, ini);
        GetPrivateProfileString("Connection", "LastIdCode", "", idCode, sizeof idCode, ini);
        GetPrivateProfileString("Connection", "LastNetworkVirAddr", "", addr, sizeof addr, ini);
        // An empty or non-numeric entry gives 0, and then nothing is chosen automatically.
        unsigned long va = std::strtoul(addr, nullptr, 10);
        if (va != 0) {
            char cond[64];
            std::snprintf(cond, sizeof cond, "where uVirAddr = %u ", static_cast<unsigned>(va));
            // Items of an earlier upload must go first, since OnAlarmRow only appends.
            m_alarmList.EmptyStore();
            // Choose only posts its messages, so progress and upload start once this dialog's
            // message loop runs. If the unit isn't found, the user simply picks from the list.
            Choose(cond);
        }
    }
    return TRUE;
}

// Lists the units of one type in address order, but only those that also have a VNETCNF row,
// because Choose can't connect without one.
void CSelectNetworkDlg::FillList() {
    char cond[64];
    std::snprintf(cond, sizeof cond, "where iUsType = %d order by szSysAdr", kUnitTypeSystemManager);
    DbExRequest r = Condition("NETCNF", cond);
    std::vector<NETCNF> units;
    NETCNF row{};
    // The first read carries the condition and the following ones continue from it; any status
    // other than 0 ends the loop, an error as well as the end of the rows.
    for (DbStatus s = DbGetCEx("NETCNF", 0, nullptr, 0, &row, sizeof row, DbOpGetEqual, 0, &r); s == 0;
         s = DbGetC("NETCNF", 0, nullptr, 0, &row, sizeof row, DbOpGetNext, 0))
        units.push_back(row);
    // The VNETCNF reads come after the NETCNF rows are all read: they share
    // the record interface's connection.
    for (const NETCNF& u : units) {
        std::snprintf(cond, sizeof cond, "where vn_u_vna_uVirAddr=%u AND vn_MsgType = %d", u.uVirAddr,
                      kUnitTypeSystemManager);
        DbExRequest v = Condition("VNETCNF", cond);
        VNETCNF unit{};
        if (DbGetCEx("VNETCNF", 0, nullptr, 0, &unit, sizeof unit, DbOpGetEqual, 0, &v) != 0) continue;
        int at = m_list.InsertItem(m_list.GetItemCount(), SystemAddressText(u.uVirAddr).c_str());
        m_list.SetItemText(at, 1, std::string(u.szIdCode, strnlen(u.szIdCode, sizeof u.szIdCode)).c_str());
    }
}

void CSelectNetworkDlg::OnItemChanged(NMHDR*, LRESULT*) {
    GetDlgItem(IDOK)->EnableWindow(m_list.GetSelectedCount() > 0);
}

// A double click beside the rows is harmless, because OnOK returns when no row is selected.
void CSelectNetworkDlg::OnDblClk(NMHDR*, LRESULT*) { OnOK(); }

// Does not call the base class, so the dialog stays open and another unit can be chosen after the
// alarm list is closed.
void CSelectNetworkDlg::OnOK() {
    m_alarmList.EmptyStore();
    int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) return;
    std::string addr = m_list.GetItemText(row, 0).GetString();
    // Guards the substr calls below, which need the full fixed-width address.
    if (addr.size() < 10) return;
    // "01.002.003" splits into domain "01", subnet "002" and node "003"; the row is then sought
    // with szSysAdr "003:000".
    std::string domain = addr.substr(0, 2), subnet = addr.substr(3, 3), node = addr.substr(7, 3);
    std::string cond = "where szSysAdr = " + zrsql::QuoteText(node + ":000") + " AND DomainAdr = " +
                       zrsql::QuoteText(domain) + " AND SubNetAdr = " + zrsql::QuoteText(subnet) + " ";
    Choose(cond);
}

// True means only that the upload has been posted, not that it succeeded. Both the NETCNF and the
// VNETCNF row must exist, and a unit that IsUnitMAC_SWVer_SM463 reports with 1 is refused with its
// own message.
bool CSelectNetworkDlg::Choose(const std::string& condition) {
    DbExRequest r = Condition("NETCNF", condition);
    NETCNF unit{};
    if (DbGetCEx("NETCNF", 0, nullptr, 0, &unit, sizeof unit, DbOpGetEqual, 0, &r) != 0) return false;
    VNETCNF row{};
    uint32_t va = unit.uVirAddr;
    if (DbGetC("VNETCNF", 0, &va, sizeof va, &row, sizeof row, DbOpGetEqual, 0) != 0) return false;
    if (IsUnitMAC_SWVer_SM463(row) == 1) {
        DisplaySM463BlockMessageBox();
        return false;
    }
    // The progress dialog has to be posted first: its modal loop then dispatches the upload
    // message. In the other order the upload would start without a progress dialog.
    PostMessage(WM_ZRALR_OPEN_PROGRESS, 0, 0);
    // Still in time for the upload, because the posted messages are not handled before this method
    // returns.
    m_unit = ConnectionOf(row);
    PostMessage(WM_ZRALR_UPLOAD, 0, 0);
    return true;
}

LRESULT CSelectNetworkDlg::OnOpenProgress(WPARAM, LPARAM) {
    // Returns only when the progress dialog ends; until then its loop handles the messages of this
    // window too.
    m_progress.DoModal();
    return 0;
}

LRESULT CSelectNetworkDlg::OnUpload(WPARAM, LPARAM) {
    UploadDeviceAlarmsFromZRSC(m_hWnd, m_unit.host.c_str());
    // A progress dialog still open (no end text came) ends with the upload.
    m_progress.Close();
    return 0;
}

LRESULT CSelectNetworkDlg::OnUploadStart(WPARAM, LPARAM) {
    // The alarm list keeps its own copy of the connection, for its title and for each action on
    // the unit. It must be set before the window opens in OnUploadStep.
    m_alarmList.m_unit = m_unit;
    return 0;
}

LRESULT CSelectNetworkDlg::OnAlarmRow(WPARAM, LPARAM lParam) {
    auto* item = reinterpret_cast<AlarmListItem*>(lParam);
    if (!item) return 0;
    // The store gets a copy made with new, because EmptyStore uses delete. The received item is
    // released with FreeZR32Memory instead, so the two must not be mixed.
    m_alarmList.Store().push_back(new AlarmListItem(*item));
    FreeZR32Memory(item);
    return 0;
}

// Each call moves the bar one step. A null lParam means nothing more than that; a text is compared
// with the end text and the error text.
LRESULT CSelectNetworkDlg::OnUploadStep(WPARAM, LPARAM lParam) {
    if (m_progress.GetSafeHwnd()) {
        m_progress.ShowWindow(SW_SHOW);
        m_progress.Step();
    }
    if (const char* text = reinterpret_cast<const char*>(lParam)) {
        // Only the first 15 characters are compared, so anything after them makes no difference.
        if (std::strncmp(text, Text(IDS_END_DATA).c_str(), 15) == 0) {
            m_progress.Close();
            // Runs modally inside this handler, which goes on only after the alarm list is closed.
            m_alarmList.DoModal();
        } else if (std::strncmp(text, Text(IDS_ERROR).c_str(), 15) == 0) {
            m_progress.Close();
            ::MessageBox(m_hWnd, Text(IDS_NOT_ACCESSIBLE).c_str(), Text(IDS_ERROR).c_str(), MB_OK | MB_TOPMOST);
        }
    }
    // The progress dialog's Cancel works while the upload runs.
    MSG m;
    // Empties the queue without waiting. IsDialogMessage comes first so that the keyboard works in
    // the progress dialog.
    while (::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m_progress.GetSafeHwnd() && ::IsDialogMessage(m_progress.GetSafeHwnd(), &m)) continue;
        ::TranslateMessage(&m);
        ::DispatchMessage(&m);
    }
    return 0;
}
