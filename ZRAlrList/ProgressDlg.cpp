// The progress dialog of an upload: a bar of ten steps and Cancel.
#include "ZRAlrList.h"

#include "ZRTexts.h"

BEGIN_MESSAGE_MAP(CZRSCProgressDlg, CDialog)
    ON_BN_CLICKED(IDC_PROGRESS_CANCEL, OnCancel)
END_MESSAGE_MAP()

void CZRSCProgressDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PROGRESS_BAR, m_bar);
}

BOOL CZRSCProgressDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterWindow();
    m_bar.SetRange(0, 10);
    m_bar.SetStep(1);
    m_bar.SetPos(0);
    ZRShowDlgTxt(IDD_PROGRESS, m_hWnd);
    ShowWindow(SW_SHOW);
    return TRUE;
}

void CZRSCProgressDlg::Step() {
    if (!m_bar.GetSafeHwnd()) return;
    if (m_bar.GetPos() >= 10) m_bar.SetPos(0);
    else m_bar.StepIt();
}

void CZRSCProgressDlg::Close() {
    if (!GetSafeHwnd()) return;
    EndDialog(IDCANCEL);
}

void CZRSCProgressDlg::OnCancel() {
    // The upload ends after the alarm in progress, without its end text.
    StopUploadingAlarms();
    Close();
}
