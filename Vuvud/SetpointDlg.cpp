/*
 * Lists the parameters of the first selected object with their current values and has an external
 * program change one of them. OnInitDialog finds the object and collects its parameter ids in
 * m_ids; FillList builds rows whose item data points back into that list. StartChange launches the
 * program and disables the dialog. From then on service messages drive it: OnFind answers the
 * program, OnResult passes the new value to the list and the view, and OnEnd enables the dialog
 * again. m_nRow and m_nParam hold the chosen parameter between these messages.
 */
#include "SetpointDlg.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GlobalStruct.h"
#include "Helpers.h"
#include "NETCNF.h"
#include "ServiceMessage.h"
#include "SqlText.h"
#include "VuvudView.h"
#include "ZR32.h"
#include "ZRCDES.h"
#include "ZRCommon.h"
#include "ZRTexts.h"

namespace {

constexpr WORD kChangeService = 112;
constexpr int kRightChange = 76;
// A result record has 39 bytes with the value text from byte 24 on, which leaves 15 bytes for the
// text.
constexpr size_t kResultSize = 39, kResultValue = 24;

std::string Field(const char* p, size_t n) { return std::string(p, strnlen(p, n)); }

// A missing entry reads as 0, so 0 is the default mode wherever this is used.
int IniInt(const char* section, const char* key) {
    return static_cast<int>(GetPrivateProfileInt(section, key, 0, TeskIniFile()));
}

// The attribute lets the compiler check the arguments against the format: the format is parameter
// 4 and its values start at 5.
DbStatus ReadRow(const char* table, void* row, short size, const char* format, ...) __attribute__((format(printf, 4, 5)));
// Reads the row selected by the formatted SQL tail; the key buffer stays zeroed. Text values are
// inserted as they are, so callers pass them through zrsql::EscapeText first.
DbStatus ReadRow(const char* table, void* row, short size, const char* format, ...) {
    DbExRequest req{};
    req.iSqlMode = 1;
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(req.szSqlTail, sizeof req.szSqlTail, format, ap);
    va_end(ap);
    char key[16] = {};
    return DbGetEx(table, 0, key, sizeof key, row, size, DbOpGetEqual, 0, 0, &req);
}

// An address "nnn:nnn" of digits; anything else is not put on a command line.
bool PlainAddress(const std::string& a) {
    // "001:042" passes, while "1:42" already fails on its length. The length test comes first so
    // that a[3] exists.
    if (a.size() != 7 || a[3] != ':') return false;
    for (size_t i = 0; i < 7; ++i)
        if (i != 3 && (a[i] < '0' || a[i] > '9')) return false;
    return true;
}

}  // namespace

BEGIN_MESSAGE_MAP(CChangeSetpointDlg, CDialog)
    ON_NOTIFY(LVN_ITEMCHANGED, 33, OnItemChanged)
    ON_NOTIFY(NM_DBLCLK, 33, OnDblClk)
    ON_BN_CLICKED(21, OnChange)
    ON_BN_CLICKED(95, OnSetpointsOnly)
    ON_MESSAGE(WM_SVC_FIND, OnFind)
    ON_MESSAGE(WM_SVC_NOTIFY, OnResult)
    ON_MESSAGE(WM_SVC_END, OnEnd)
END_MESSAGE_MAP()

CChangeSetpointDlg::CChangeSetpointDlg(CZrcObject* picture, CVuvudView* view, CWnd* parent)
    : CDialog(IDD, parent), m_pPicture(picture), m_pView(view) {}

void CChangeSetpointDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, 33, m_list);
}

BOOL CChangeSetpointDlg::OnInitDialog() {
    // The base call runs DoDataExchange, which attaches m_list to control 33. The list must not be
    // used before it.
    CDialog::OnInitDialog();
    CenterWindow();
    ZRShowDlgTxtTaskName("VUVUD", IDD, m_hWnd);
    GetDlgItem(21)->EnableWindow(FALSE);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, VuvudText(81).c_str(), LVCFMT_LEFT, 100);
    m_list.InsertColumn(1, VuvudText(82).c_str(), LVCFMT_RIGHT, 60);
    // The first selected object.
    if (!m_pPicture) {
        // EndDialog only marks the dialog to close, so each failure path also has to return by
        // itself.
        EndDialog(-1);
        return TRUE;
    }
    APPLKEY key{};
    m_pPicture->GetNextParmCoord(&key, 0);
    // The 8 bytes are the seven characters and their terminator.
    std::memcpy(key.szSysAdr, "255:255", 8);
    if (!m_pPicture->GetNextParmCoord(&key, ZRCNEXT_SELECTED)) {
        EndDialog(-1);
        return TRUE;
    }
    // Kept before the rewind below, which is given a pointer to key.
    m_key = key;
    m_pPicture->GetNextParmCoord(&key, 0);  // rewinds
    const std::string address = Field(m_key.szSysAdr, sizeof m_key.szSysAdr);
    const std::string adr = zrsql::EscapeText(address);
    const int domain = m_key.byUnused[0], subnet = m_key.byUnused[1];
    NETCNF unit{};
    DbStatus st;
    // The device type decides which unit types are searched. Domain and subnet narrow the search
    // only if at least one is non-zero; they are compared as padded text, so domain 1 and subnet 5
    // become '01' and '005'.
    if (IniInt("ZRCCtrl", "DeviceType") == 0)
        st = ReadRow("NETCNF", &unit, sizeof unit, "where szSysAdr='%s' AND (iUSType =%d OR iUSType =%d)", adr.c_str(), 32, 31);
    else if (domain == 0 && subnet == 0)
        st = ReadRow("NETCNF", &unit, sizeof unit, "where szSysAdr='%s' AND (iUSType =%d OR iUSType = %d)", adr.c_str(), 36, 37);
    else
        st = ReadRow("NETCNF", &unit, sizeof unit,
                     "where szSysAdr='%s' AND (iUSType =%d OR iUSType = %d) AND DomainAdr = '%02d' AND SubNetAdr='%03d'",
                     adr.c_str(), 36, 37, domain, subnet);
    // Statuses 4 and 9 are tolerated here: a unit without a row still gets its dialog, with the
    // address in the title in place of the id code.
    if (st != 0 && st != 4 && st != 9) {
        SHOW_DB_ERROR("NETCNF", st);
        EndDialog(-1);
        return TRUE;
    }
    CString title;
    GetWindowText(title);
    std::string idCode = st == 0 ? Field(unit.szIdCode, sizeof unit.szIdCode) : "";
    if (idCode.empty()) idCode = address;
    SetWindowText((std::string(title.GetString()) + " - " + idCode + " " + Field(m_key.szZrcAppl, sizeof m_key.szZrcAppl)).c_str());
    // Emptied first, so the list holds only this object's parameters. A count of 0 ends the
    // dialog, as there would be nothing to show.
    m_ids.RemoveAll();
    if (m_pPicture->GetZRCParamList(&m_ids, 0, &m_key) == 0) {
        ShowTextMessage(76, MB_OK | MB_ICONWARNING);
        EndDialog(-1);
        return TRUE;
    }
    CheckDlgButton(95, BST_UNCHECKED);
    if (!FillList(false)) EndDialog(-1);
    return TRUE;
}

// Rebuilds the list from m_ids. When only setpoints are wanted, rows are skipped and row numbers
// no longer match positions in m_ids, so each row carries its position in its item data. On
// failure the rows added so far remain, and the callers close the dialog.
bool CChangeSetpointDlg::FillList(bool setpointsOnly) {
    m_list.DeleteAllItems();
    const int txtMode = IniInt("ZRCCtrl", "TxtMode");
    const std::string onText = VuvudText(88);
    for (int i = 0; i < m_ids.GetSize(); ++i) {
        const ZRCPARID& id = m_ids.GetAt(i);
        std::string desId = Field(m_key.szZRCId, sizeof m_key.szZRCId);
        // In text mode a unit may name its own description set, which is used if it differs from
        // the unit's szZRCId. If the unit cannot be read, the id from the object's key stays in
        // use.
        if (txtMode != 0) {
            NETCNF unit{};
            if (ReadRow("NETCNF", &unit, sizeof unit, "where szSysAdr='%s' AND DomainAdr = '%02d' AND SubNetAdr='%03d'",
                        zrsql::EscapeText(Field(id.szSysAdr, sizeof id.szSysAdr)).c_str(), id.byDomainAdr,
                        id.bySubNetAdr) == 0 &&
                Field(unit.szDesId, sizeof unit.szDesId) != Field(unit.szZRCId, sizeof unit.szZRCId))
                desId = Field(unit.szDesId, sizeof unit.szDesId);
        }
        ZRCDES des{};
        const DbStatus st = ReadRow("ZRCDES", &des, sizeof des,
                                    "where szDesId = '%s' AND iBlockType = %d AND iBlockNo = %d AND iParNo = %d",
                                    zrsql::EscapeText(desId).c_str(), id.wBlockType, id.wBlockNo, id.wParNo);
        std::string name;
        bool settable = false;
        // Status 0 alone is not enough: the row must also carry the block type, block number and
        // parameter number that were asked for. Otherwise the parameter is listed under a
        // substitute text and cannot be changed. Other errors end the filling.
        if (st == 9 || st == 4 || (st == 0 && (des.iBlockType != id.wBlockType || des.iBlockNo != id.wBlockNo ||
                                               des.iParNo != id.wParNo))) {
            name = VuvudText(70);
        } else if (st != 0) {
            SHOW_DB_ERROR("ZRCDES", st);
            return false;
        } else {
            settable = des.fAtt != 0;
            const std::string def = Field(des.szParDefText, sizeof des.szParDefText);
            // The defined text wins only in text mode and when it is not empty; in the other cases
            // the standard text is shown.
            name = txtMode != 0 && !def.empty() ? def : Field(des.szParText, sizeof des.szParText);
        }
        if (setpointsOnly && !settable) continue;
        const int flags = m_pPicture->GetParmFlags(&id);
        std::string value;
        // The asterisks take precedence over the blanks: flags 8 and 2 together show asterisks.
        if (flags & (8 | ZRCPAR_UNREADABLE)) value = "********";
        else if (flags & 2) value = "   ";
        else {
            ZRCVAL v{};
            m_pPicture->GetParameterData(&id, &v);
            // The library keeps every value as a float; the text is formed from the type's own layout.
            ZRCVAL raw{};
            // lround rounds to the nearest whole number instead of cutting off: 21.6 becomes 22
            // for type 246 and for the 16-bit types, while types 250 and 253 keep 21.6.
            switch (id.byParType) {
            case 250: case 253: raw.fValue = v.fValue; break;
            case 246: case 247: raw.lValue = static_cast<int32_t>(std::lround(v.fValue)); break;
            default: raw.iValue = static_cast<int16_t>(std::lround(v.fValue)); break;
            }
            char text[32] = {};
            FormatParameterValue(&raw, id.byParType, text);
            value = std::string(text).substr(0, 15);
        }
        const int row = m_list.InsertItem(m_list.GetItemCount(), name.c_str());
        if (row < 0) {
            ShowTextMessage(102, MB_OK | MB_ICONWARNING);
            return false;
        }
        m_list.SetItemText(row, 1, value.c_str());
        // Flag 2 blocks the change even of a settable parameter.
        const DWORD changeable = settable && !(flags & 2) ? 1u : 0u;
        // The low word is the position in m_ids and the high word the right to change: position 5,
        // changeable, gives 0x00010005. Both are read back with LOWORD and HIWORD.
        m_list.SetItemData(row, MAKELONG(i, changeable));
    }
    return true;
}

void CChangeSetpointDlg::OnItemChanged(NMHDR*, LRESULT*) {
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    // The row is tested first, since without a selection it is -1 and has no item data.
    const bool ok = row >= 0 && HIWORD(m_list.GetItemData(row)) == 1 && AutoFunktionsAutCheck(kRightChange) == 0;
    GetDlgItem(21)->EnableWindow(ok);
}

void CChangeSetpointDlg::OnDblClk(NMHDR*, LRESULT*) {
    // A double click does not depend on the button's state, so the user's right is checked here
    // again. StartChange itself checks whether the row is changeable.
    if (AutoFunktionsAutCheck(kRightChange) == 0) StartChange();
}

void CChangeSetpointDlg::OnChange() { StartChange(); }

void CChangeSetpointDlg::OnSetpointsOnly() {
    // Refilling drops the selection, so the button is disabled until a changeable row is selected
    // again.
    GetDlgItem(21)->EnableWindow(FALSE);
    if (!FillList(IsDlgButtonChecked(95) == BST_CHECKED)) EndDialog(-1);
}

std::string CChangeSetpointDlg::CommandLine(int row) const {
    const ZRCPARID& id = m_ids.GetAt(LOWORD(m_list.GetItemData(row)));
    std::string value = m_list.GetItemText(row, 1).GetString();
    if (value.size() > 15) value.resize(15);
    // Type 248 is listed as a word but passed as a digit: the on text becomes 1, anything else 0.
    if (id.byParType == 248) value = value == VuvudText(88) ? "1" : "0";
    char dir[261] = {};
    GetPrivateProfileString("INSTALL", "DefaultDir", "C:\\ZRM", dir, sizeof dir, TeskIniFile());
    // A finished line looks like "C:\ZRM\ZRCB.EXE" 6,001:042,0,0,1,2,3,21.5 with address, domain,
    // subnet, block type, block number, parameter number and value after the leading 6.
    char line[512];
    // The program's path quoted, so that a folder with blanks names the program and nothing else.
    std::snprintf(line, sizeof line, "\"%s\\ZRCB.EXE\" 6,%s,%d,%d,%d,%d,%d,%s", dir,
                  Field(id.szSysAdr, sizeof id.szSysAdr).c_str(), id.byDomainAdr, id.bySubNetAdr, id.wBlockType,
                  id.wBlockNo, id.wParNo, value.c_str());
    return line;
}

void CChangeSetpointDlg::StartChange() {
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0 || HIWORD(m_list.GetItemData(row)) != 1) return;
    // Remembered because the result arrives later as a message, and OnResult takes its target from
    // these two members.
    m_nRow = row;
    m_nParam = LOWORD(m_list.GetItemData(row));
    const ZRCPARID& id = m_ids.GetAt(m_nParam);
    const std::string address = Field(id.szSysAdr, sizeof id.szSysAdr);
    m_lastCommand = CommandLine(row);
    // WinExec reports success with a value above 31. An address of another form yields 0, so
    // nothing is started and the same message appears as for a failed start.
    const UINT rc = PlainAddress(address) ? WinExec(m_lastCommand.c_str(), SW_SHOWNORMAL) : 0;
    if (rc > 31) {
        // Stays disabled until OnEnd, so the list and the remembered row cannot be changed by the
        // user meanwhile.
        EnableWindow(FALSE);
        return;
    }
    char text[300];
    std::snprintf(text, sizeof text, "%s 'ZRCB.EXE'", VuvudText(80).c_str());
    MessageBox(text, VuvudText(5009).c_str(), MB_OK | MB_ICONWARNING);
}

LRESULT CChangeSetpointDlg::OnFind(WPARAM wParam, LPARAM lParam) {
    // Only one partner is answered at a time; further requests are ignored until OnEnd clears
    // m_bConnected.
    if (HIWORD(lParam) != kChangeService || m_bConnected) return 0;
    m_bConnected = true;
    const unsigned me = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(m_hWnd));
    PostMsgLong(reinterpret_cast<HWND>(wParam), WM_SVC_ANSWER, me, SvcHalves(0x8000, kChangeService));
    return 0;
}

LRESULT CChangeSetpointDlg::OnResult(WPARAM, LPARAM lParam) {
    if (HIWORD(lParam) != kChangeService) return 0;
    const GlobalStructHandle h = LOWORD(lParam);
    char rec[kResultSize] = {};
    if (ZRGlobalGetStructC(h, rec, sizeof rec) != 0) return 0;
    // Deleted as soon as it is copied, so the early returns below do not leave the structure
    // behind.
    ZRGlobalDeleteStructC(h);
    std::string text = Field(rec + kResultValue, kResultSize - kResultValue);
    // An empty text carries no new value, and without a remembered parameter there is no row to
    // update.
    if (text.empty() || m_nRow < 0 || m_nParam < 0 || m_nParam >= m_ids.GetSize()) return 0;
    const ZRCPARID& id = m_ids.GetAt(m_nParam);
    // The number is taken before the text may be replaced: for type 248 the list shows the on or
    // off word while the view gets 1 or 0. CommandLine later recognises the same on text.
    const float value = static_cast<float>(std::atof(text.c_str()));
    if (id.byParType == 248) text = VuvudText(value == 1 ? 88 : 89);
    m_list.SetItemText(m_nRow, 1, text.c_str());
    if (m_pView) m_pView->UpdateValue(id, value, 0);
    return 0;
}

LRESULT CChangeSetpointDlg::OnEnd(WPARAM wParam, LPARAM lParam) {
    EnableWindow(TRUE);
    // Lets OnFind answer again at the next change. The end message is returned to the sender with
    // the service number it came with.
    m_bConnected = false;
    const unsigned me = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(m_hWnd));
    PostMsgLong(reinterpret_cast<HWND>(wParam), WM_SVC_END, me, SvcHalves(0, HIWORD(lParam)));
    return 0;
}
