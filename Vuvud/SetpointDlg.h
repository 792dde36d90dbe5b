// "Change Setpoint": the parameters of the selected controller with their
// live values; the change of one of them is made by the controller-parameter
// program in its one-parameter mode, which reports the new value back.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include <string>

#include "ListCtrlEx.h"
#include "MIMICOBJ.h"
#include "ZRCObj.h"

class CVuvudView;

class CChangeSetpointDlg : public CDialog {
public:
    enum { IDD = 9 };
    CChangeSetpointDlg(CZrcObject* picture, CVuvudView* view, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // Fills the list (settable parameters only when asked); false on a failure.
    bool FillList(bool setpointsOnly);
    void StartChange();
    // The command line of the one-parameter mode for the row.
    std::string CommandLine(int row) const;

    CListCtrlEx m_list;
    APPLKEY m_key{};
    CZrcParIdList m_ids;
    std::string m_lastCommand;
    int m_nRow = -1, m_nParam = -1;
    bool m_bConnected = false;

private:
    void OnItemChanged(NMHDR*, LRESULT*);
    void OnDblClk(NMHDR*, LRESULT*);
    void OnChange();
    void OnSetpointsOnly();
    LRESULT OnFind(WPARAM, LPARAM);
    LRESULT OnResult(WPARAM, LPARAM);
    LRESULT OnEnd(WPARAM, LPARAM);
    CZrcObject* m_pPicture;
    CVuvudView* m_pView;
    DECLARE_MESSAGE_MAP()
};
