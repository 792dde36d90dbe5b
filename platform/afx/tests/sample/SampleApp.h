// A small class-library program: an application with a frame, a document
// and its view, and a dialog with a list view, a tree view, a date picker
// and two fields, whose message maps log the notifications they get.
#pragma once

#include <string>
#include <vector>

#include "afxcmn.h"

#define IDR_MAINFRAME 128
#define IDD_UNITS 200
#define IDC_UNITS 1001
#define IDC_PLANT 1002
#define IDC_SINCE 1003
#define IDC_NAME 1004
#define IDC_LIMIT 1005
#define IDB_UNITS 300
#define ID_VIEW_UNITS 32771
#define ID_VIEW_REFRESH 32772
#define ID_VIEW_NOTHING 32773

// What the windows of the program were told, in order.
std::vector<std::string>& SampleLog();

// A list of units whose column clicks the list itself hears first.
class CUnitList : public CListCtrl {
public:
    BOOL OnColumnClickReflect(NMHDR* nm, LRESULT* result);
    DECLARE_MESSAGE_MAP()
};

// A field that takes digits only; Enter in it moves on to the next field.
class CDigitsEdit : public CEdit {
public:
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnChar(UINT ch, UINT repeat, UINT flags);
    DECLARE_MESSAGE_MAP()
};

class CUnitsDlg : public CDialog {
public:
    explicit CUnitsDlg(CWnd* parent = nullptr) : CDialog(IDD_UNITS, parent) {}
    CUnitList m_units;
    CTreeCtrl m_plant;
    CDateTimeCtrl m_since;
    CDigitsEdit m_limitEdit;
    CImageList m_images;
    CString m_name;
    int m_limit = 4;
    SYSTEMTIME m_date{2024, 3, 0, 14, 0, 0, 0, 0};
    HTREEITEM m_root = nullptr, m_room1 = nullptr, m_room2 = nullptr;
    int m_sortColumn = -1;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnColumnClick(NMHDR* nm, LRESULT* result);
    void OnItemChanged(NMHDR* nm, LRESULT* result);
    void OnListClick(NMHDR* nm, LRESULT* result);
    void OnBeginLabelEdit(NMHDR* nm, LRESULT* result);
    void OnEndLabelEdit(NMHDR* nm, LRESULT* result);
    void OnTreeSelChanged(NMHDR* nm, LRESULT* result);
    void OnTreeExpanding(NMHDR* nm, LRESULT* result);
    void OnTreeExpanded(NMHDR* nm, LRESULT* result);
    void OnTreeEndLabelEdit(NMHDR* nm, LRESULT* result);
    void OnDateChange(NMHDR* nm, LRESULT* result);
    void OnNameChange();
    DECLARE_MESSAGE_MAP()
};

class CPlantDoc : public CDocument {
    DECLARE_DYNCREATE(CPlantDoc)
public:
    CString m_lastUnit;  // the unit the dialog last chose
};

class CPlantView : public CView {
    DECLARE_DYNCREATE(CPlantView)
public:
    CPlantDoc* GetDocument() const { return static_cast<CPlantDoc*>(m_pDocument); }
    void OnDraw(CDC* dc) override;
};

class CMainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    void OnViewUnits();
    void OnUpdateViewRefresh(CCmdUI* ui);
    void OnViewRefresh() {}
    DECLARE_MESSAGE_MAP()
};

class CSampleApp : public CWinApp {
public:
    CSampleApp() : CWinApp("Plant overview") {}
    BOOL InitInstance() override;
    int ExitInstance() override;
    INT_PTR m_lastDialogResult = 0;
    int m_exits = 0;
};
