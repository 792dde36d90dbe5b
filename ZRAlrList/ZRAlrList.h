// The system-manager alarm list program: the unit selection, the upload of
// a unit's alarm lists with its progress dialog, and the alarm list window
// that acknowledges and clears alarms on the unit.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include <cstdint>
#include <string>
#include <vector>

#include "SCAlarms.h"
#include "VNETCNF.h"

// ---- resources ----
#define IDR_MAINFRAME 128          // the program icon
#define IDD_SELECT_NETWORK 127
#define IDD_ALARM_LIST 128
#define IDD_PROGRESS 129
#define IDC_UNIT_LIST 136
#define IDC_PROGRESS_BAR 1002
#define IDC_PROGRESS_CANCEL 1010
#define IDC_PROGRESS_TEXT 1019
#define IDC_ACTIVE_LIST 1000
#define IDC_ACKED_LIST 1001
#define IDC_CLEARED_LIST 1002
#define IDC_ACKNOWLEDGE 1003
#define IDC_ACKNOWLEDGE_ALL 1004
#define IDC_CLEAR 1005
#define IDC_CLEAR_ALL 1006
#define IDC_ACTIVE_COUNT 1007
#define IDC_ACKED_COUNT 1008
#define IDC_CLEARED_COUNT 1009

// Texts (the text table first, these as the fallback).
#define IDS_COL_REFNO 101
#define IDS_COL_DEVICE 102
#define IDS_COL_ADDRESS 104
#define IDS_COL_ALARM 105
#define IDS_COL_CLEARED_AT 106
#define IDS_COL_ACTIVE_AT 107
#define IDS_COL_ACKED_AT 108
#define IDS_NO_SERVER 1011
#define IDS_AUTHORIZATION 1012
#define IDS_PROGRAM 1013
#define IDS_NOT_ACCESSIBLE 1014
#define IDS_ERROR 1015
#define IDS_SHORT_NAME 1016
#define IDS_NOT_CLEARABLE 1017
#define IDS_SOME_NOT_CLEARABLE 1018
#define IDS_TITLE 1020
#define IDS_END_DATA 1021
#define IDS_COL_SYSTEM_ADDRESS 1022
#define IDS_COL_ID_CODE 1023
#define IDS_NO_RIGHT 1024

// ---- messages ----
#define WM_ZRALR_UPLOAD 1401         // run the upload
#define WM_ZRALR_OPEN_PROGRESS 1403  // open the progress dialog
#define WM_ZRALR_RECOUNT 1410        // to the alarm receiver: count the unacknowledged alarms again

constexpr const char* kTaskName = "Bellboard";
constexpr const char* kTitle = "SC Alarm List Version 6.2.5";
// The menu right of the alarm list; acknowledging and clearing need it too.
constexpr short kAlarmListRight = 79;
constexpr int kUnitTypeSystemManager = 37;

// One alarm of the unit's lists, as the upload hands it over.
using AlarmListItem = ZrscAlarmRow;

// What the program needs to reach the chosen unit and act on its alarms.
struct UnitConnection {
    uint32_t auth = 0;
    std::string account;   // up to 32 characters
    std::string host;      // up to 19
    std::string display;   // up to 67
    std::string userText;  // up to 33
    uint32_t virtualAddress = 0;
    uint8_t mac[6] = {};
};
// From a unit's VNETCNF row.
UnitConnection ConnectionOf(const VNETCNF& row);
// The unit list's address text "%02u.%003u.%003u" of a virtual address.
std::string SystemAddressText(uint32_t virtualAddress);
// A time text of an acknowledgement or clearing: the single one zero-pads
// day and minute below 10, the all-at-once one the minute only.
std::string ActionTimeText(const SYSTEMTIME& t, bool single);

class CZRAlrListApp : public CWinApp {
public:
    CZRAlrListApp();
    BOOL InitInstance() override;
    int ExitInstance() override;

private:
    bool m_serverUp = false;
};

class CMainFrame : public CFrameWnd {
public:
    CMainFrame() = default;
};

class CZRSCProgressDlg : public CDialog {
public:
    CZRSCProgressDlg() : CDialog(IDD_PROGRESS) {}
    BOOL OnInitDialog() override;
    // One step of the bar; past 10 it starts again at 0.
    void Step();
    int Position() const { return m_bar.GetSafeHwnd() ? m_bar.GetPos() : 0; }
    void Close();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnCancel() override;
    CProgressCtrl m_bar;
    DECLARE_MESSAGE_MAP()
};

class CZRAlrListDlg : public CDialog {
public:
    CZRAlrListDlg() : CDialog(IDD_ALARM_LIST) {}
    ~CZRAlrListDlg() override;

    // The upload's items, in arrival order; the window reads them on opening.
    std::vector<AlarmListItem*>& Store() { return m_store; }
    void EmptyStore();
    UnitConnection m_unit;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void OnAcknowledge();
    void OnAcknowledgeAll();
    void OnClear();
    void OnClearAll();
    void OnColumnClick(NMHDR* nm, LRESULT* result);
    void OnItemChanged(NMHDR* nm, LRESULT* result);
    void OnGetDispInfo(NMHDR* nm, LRESULT* result);
    void OnDeleteItem(NMHDR* nm, LRESULT* result);

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CListCtrl& List(int list);  // by list byte: 1 active, 2 acknowledged, 0 cleared
    void AddItem(const AlarmListItem& item);
    void SortList(CListCtrl& list, int column);
    void RefreshCounts();
    void EnableAllButtons();
    // A signed-on user with the alarm list's right; else a message and false.
    bool MayAct();
    // The ALARLIST row of the unit's alarm after a success; true when written.
    bool WriteAlarmRow(int ref, int state, const SYSTEMTIME& now);
    void PostRecount();
    int RefOfRow(CListCtrl& list, int row);
    void Message(UINT text, UINT caption, UINT style);

    std::vector<AlarmListItem*> m_store;
    CListCtrl m_active, m_acked, m_cleared;
    int m_sortColumn = -1;
    bool m_sortUp = true;
    HWND m_receiver = nullptr;
    DECLARE_MESSAGE_MAP()
};

class CSelectNetworkDlg : public CDialog {
public:
    CSelectNetworkDlg() : CDialog(IDD_SELECT_NETWORK) {}
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnDblClk(NMHDR* nm, LRESULT* result);
    void OnItemChanged(NMHDR* nm, LRESULT* result);

    LRESULT OnOpenProgress(WPARAM, LPARAM);
    LRESULT OnUpload(WPARAM, LPARAM);
    LRESULT OnUploadStart(WPARAM, LPARAM);
    LRESULT OnAlarmRow(WPARAM, LPARAM);
    LRESULT OnUploadStep(WPARAM, LPARAM);

    CZRAlrListDlg m_alarmList;
    CZRSCProgressDlg m_progress;
    UnitConnection m_unit;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void FillList();
    // Chooses the unit of the NETCNF condition; false when nothing happens.
    bool Choose(const std::string& condition);
    CListCtrl m_list;
    DECLARE_MESSAGE_MAP()
};
