// The log file settings: name, size limit and append mode. While the log
// file is open only Cancel closes the dialog.
#include <cstring>

#include "ZRTexts.h"
#include "ZRTrace.h"

// Edits copies of the log file settings that the caller puts in before DoModal and takes back
// after IDOK. DoDataExchange moves them between members and controls, while Browse changes just
// the name field, so its choice also counts only after OK. With a log file open, the controls are
// disabled and OnOK does nothing.
BEGIN_MESSAGE_MAP(CLogFileSettings, CDialog)
    ON_BN_CLICKED(IDC_LOGFILE_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CLogFileSettings::CLogFileSettings(CWnd* parent, bool logFileOpen)
    : CDialog(IDD_LOGFILE_SETTINGS, parent), m_open(logFileOpen) {}

void CLogFileSettings::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_LOGFILE_NAME, m_name);
    DDX_Text(pDX, IDC_LOGFILE_MAXSIZE, m_sizeMax);
    DDV_MinMaxUInt(pDX, m_sizeMax, 0, 9999);
    DDX_Check(pDX, IDC_LOGFILE_APPEND, m_append);
}

BOOL CLogFileSettings::OnInitDialog() {
    CDialog::OnInitDialog();
    // The same range as the DDV check in DoDataExchange, so the spin control cannot produce a
    // refused value.
    SendDlgItemMessage(IDC_LOGFILE_SPIN, UDM_SETRANGE32, 0, 9999);
    SendDlgItemMessage(IDC_LOGFILE_SPIN, UDM_SETPOS32, 0, static_cast<LPARAM>(m_sizeMax));
    if (m_open) {
        for (int id : {IDC_LOGFILE_NAME, IDC_LOGFILE_BROWSE, IDC_LOGFILE_MAXSIZE, IDC_LOGFILE_SPIN, IDC_LOGFILE_APPEND, IDOK})
            if (CWnd* item = GetDlgItem(id)) item->EnableWindow(FALSE);
    }
    return TRUE;
}

void CLogFileSettings::OnOK() {
    if (m_open) return;
    CDialog::OnOK();
}

void CLogFileSettings::OnBrowse() {
    char title[256] = {};
    ZRGetStringTxt(IDS_SPECIFY_LOGFILE, title, sizeof title);
    char path[MAX_PATH] = {};
    // The dialog starts from the name now in the field, which may not be in m_name yet.
    GetDlgItemText(IDC_LOGFILE_NAME, path, sizeof path);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_hWnd;
    ofn.lpstrFilter = "ZRTrace log (*.log)\0*.log\0";
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.lpstrDefExt = "log";
    ofn.lpstrTitle = title;
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (::GetOpenFileName(&ofn)) SetDlgItemText(IDC_LOGFILE_NAME, path);
}
