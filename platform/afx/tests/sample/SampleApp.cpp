/*
 * Runs a one-window program whose dialog writes each notification it handles to a shared log, so
 * that a caller can compare the order of events. InitInstance registers the document template and
 * lets the command line open a document, which brings up the frame and the view. The frame's units
 * command runs the dialog and, on OK only, copies the name to the document and repaints its views.
 * Inside the dialog, data exchange attaches the control objects first, OnInitDialog then fills
 * them, and the message map carries the user's actions to the logging handlers.
 */
#include "SampleApp.h"

#include <cstdlib>

// Built on the first call and kept until the program ends. Callers get the one shared vector
// itself, so they can add to it, clear it or copy it.
std::vector<std::string>& SampleLog() {
    static std::vector<std::string> log;
    return log;
}

namespace {
void note(const std::string& s) { SampleLog().push_back(s); }

struct Unit {
    const char* name;
    int temperature;
    int image;
};
// The index in this table is stored as the list item's lParam, and by_column looks units up by it,
// so the order here may differ from the order on screen. The loop in OnInitDialog counts to 4 and
// has to match the number of entries.
const Unit kUnits[] = {{"Freezer 2", -21, 1}, {"Cold room 1", 2, 0}, {"Display case", 4, 0}, {"Freezer 1", -24, 1}};

// Gets two lParam values, not row numbers. A negative result puts the first unit ahead: -24 -
// (-21) = -3 places Freezer 1 before Freezer 2. Names come from the table, so a label the user has
// edited doesn't affect the order.
int CALLBACK by_column(LPARAM a, LPARAM b, LPARAM column) {
    const Unit& x = kUnits[a];
    const Unit& y = kUnits[b];
    if (column == 1) return x.temperature - y.temperature;
    return std::strcmp(x.name, y.name);
}
}  // namespace

// ---- the list and the field ----

BEGIN_MESSAGE_MAP(CUnitList, CListCtrl)
    ON_NOTIFY_REFLECT_EX(LVN_COLUMNCLICK, OnColumnClickReflect)
END_MESSAGE_MAP()

BOOL CUnitList::OnColumnClickReflect(NMHDR* nm, LRESULT*) {
    note("list: column " + std::to_string(reinterpret_cast<NMLISTVIEW*>(nm)->iSubItem));
    return FALSE;  // the dialog sorts
}

BEGIN_MESSAGE_MAP(CDigitsEdit, CEdit)
    ON_WM_CHAR()
END_MESSAGE_MAP()

void CDigitsEdit::OnChar(UINT ch, UINT repeat, UINT flags) {
    // Backspace arrives as a character too and would stop working if it were filtered out.
    // Characters not passed to the base class never reach the text.
    if ((ch >= '0' && ch <= '9') || ch == VK_BACK) CEdit::OnChar(ch, repeat, flags);
}

// Sees the key before the dialog does. Returning TRUE uses Enter up; otherwise it would press the
// default button and close the dialog. Both parameters being zero asks the dialog to focus the
// next tab stop.
BOOL CDigitsEdit::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        note("limit: enter");
        GetParent()->SendMessage(WM_NEXTDLGCTL, 0, 0);
        return TRUE;
    }
    return FALSE;
}

// ---- the dialog ----

BEGIN_MESSAGE_MAP(CUnitsDlg, CDialog)
    ON_NOTIFY(LVN_COLUMNCLICK, IDC_UNITS, OnColumnClick)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_UNITS, OnItemChanged)
    ON_NOTIFY(NM_CLICK, IDC_UNITS, OnListClick)
    ON_NOTIFY(LVN_BEGINLABELEDIT, IDC_UNITS, OnBeginLabelEdit)
    ON_NOTIFY(LVN_ENDLABELEDIT, IDC_UNITS, OnEndLabelEdit)
    ON_NOTIFY(TVN_SELCHANGED, IDC_PLANT, OnTreeSelChanged)
    ON_NOTIFY(TVN_ITEMEXPANDING, IDC_PLANT, OnTreeExpanding)
    ON_NOTIFY(TVN_ITEMEXPANDED, IDC_PLANT, OnTreeExpanded)
    ON_NOTIFY(TVN_ENDLABELEDIT, IDC_PLANT, OnTreeEndLabelEdit)
    ON_NOTIFY(DTN_DATETIMECHANGE, IDC_SINCE, OnDateChange)
    ON_EN_CHANGE(IDC_NAME, OnNameChange)
END_MESSAGE_MAP()

void CUnitsDlg::DoDataExchange(CDataExchange* pDX) {
    // Runs in both directions: members to fields when the dialog opens, fields to members on OK.
    // Each check must directly follow the exchange of its own field, because a failed check
    // returns the focus to the field exchanged last and ends the pass.
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_UNITS, m_units);
    DDX_Control(pDX, IDC_PLANT, m_plant);
    DDX_Control(pDX, IDC_SINCE, m_since);
    DDX_Control(pDX, IDC_LIMIT, m_limitEdit);
    DDX_Text(pDX, IDC_NAME, m_name);
    DDV_MaxChars(pDX, m_name, 8);
    DDX_Text(pDX, IDC_LIMIT, m_limit);
    DDV_MinMaxInt(pDX, m_limit, 1, 16);
    DDX_DateTimeCtrl(pDX, IDC_SINCE, m_date);
}

BOOL CUnitsDlg::OnInitDialog() {
    // Has to come first: the base class runs the data exchange that attaches m_units and m_plant
    // to their windows, and everything below uses them.
    CDialog::OnInitDialog();
    // Two 16x16 images: a cold room and a freezer, white their transparent colour.
    m_images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 2);
    // The order sets the image numbers used by kUnits and the tree: 0 is a cold room, 1 a freezer.
    // The two white pixels around each square are masked out.
    for (COLORREF c : {RGB(0, 128, 255), RGB(0, 0, 160)}) {
        CClientDC screen(nullptr);
        CDC mem;
        mem.CreateCompatibleDC(&screen);
        CBitmap bm;
        // Made compatible with the screen and not with mem, because a new memory context holds a
        // monochrome bitmap and would give a monochrome copy.
        bm.CreateCompatibleBitmap(&screen, 16, 16);
        CBitmap* old = mem.SelectObject(&bm);
        mem.FillSolidRect(0, 0, 16, 16, RGB(255, 255, 255));
        mem.FillSolidRect(2, 2, 12, 12, c);
        // A bitmap can be selected into only one device context at a time, so it is released
        // before the image list uses it.
        mem.SelectObject(old);
        m_images.Add(&bm, RGB(255, 255, 255));
    }
    m_units.SetImageList(&m_images, LVSIL_SMALL);
    m_units.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    m_units.InsertColumn(0, "Unit", LVCFMT_LEFT, 110);
    m_units.InsertColumn(1, "Temperature", LVCFMT_RIGHT, 80);
    for (int i = 0; i < 4; ++i) {
        // The last argument ties the row to its kUnits index for sorting. The returned position is
        // where the row really went, so the temperature is set on that one.
        int at = m_units.InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, i, kUnits[i].name, 0, 0, kUnits[i].image, i);
        CString t;
        // The literal is split because C is also a hexadecimal digit and would be read as part of
        // the escape.
        t.Format("%d \xb0" "C", kUnits[i].temperature);
        m_units.SetItemText(at, 1, t);
    }
    m_plant.SetImageList(&m_images, TVSIL_NORMAL);
    m_root = m_plant.InsertItem("Plant", 0, 0);
    m_room1 = m_plant.InsertItem("Cold rooms", 0, 0, m_root);
    m_plant.InsertItem("Cold room 1", 0, 0, m_room1);
    m_room2 = m_plant.InsertItem("Freezers", 1, 1, m_root);
    m_plant.InsertItem("Freezer 2", 1, 1, m_room2);
    m_plant.InsertItem("Freezer 1", 1, 1, m_room2);
    m_plant.SetItemData(m_room2, 77);
    // Done last, so that the log starts with the user's first action and holds nothing from
    // filling the controls.
    SampleLog().clear();
    return TRUE;
}

void CUnitsDlg::OnColumnClick(NMHDR* nm, LRESULT*) {
    m_sortColumn = reinterpret_cast<NMLISTVIEW*>(nm)->iSubItem;
    note("dialog: sort by " + std::to_string(m_sortColumn));
    // Reached only because the list's own handler returned FALSE for the same click.
    m_units.SortItems(by_column, static_cast<DWORD_PTR>(m_sortColumn));
}

void CUnitsDlg::OnItemChanged(NMHDR* nm, LRESULT*) {
    auto* lv = reinterpret_cast<NMLISTVIEW*>(nm);
    // The notification also comes for changes of text or image, and a state change may concern
    // only the focus. Comparing the selected bit before and after logs real selection changes
    // alone.
    if (!(lv->uChanged & LVIF_STATE)) return;
    bool was = lv->uOldState & LVIS_SELECTED, is = lv->uNewState & LVIS_SELECTED;
    if (was != is) note(std::string(is ? "selected " : "unselected ") + m_units.GetItemText(lv->iItem, 0).GetString());
}

void CUnitsDlg::OnListClick(NMHDR* nm, LRESULT*) {
    note("click row " + std::to_string(reinterpret_cast<NMITEMACTIVATE*>(nm)->iItem));
}

// Zero lets the editing begin, the reverse of the end notification, where a non-zero result
// accepts the text.
void CUnitsDlg::OnBeginLabelEdit(NMHDR* nm, LRESULT* result) {
    note("begin edit " + std::to_string(reinterpret_cast<NMLVDISPINFO*>(nm)->item.iItem));
    *result = FALSE;  // may be edited
}

void CUnitsDlg::OnEndLabelEdit(NMHDR* nm, LRESULT* result) {
    auto* di = reinterpret_cast<NMLVDISPINFO*>(nm);
    // The text is null when the user cancelled. The entry is written before the decision, so a
    // refused empty name is logged too.
    note(std::string("end edit ") + (di->item.pszText ? di->item.pszText : "(cancelled)"));
    *result = di->item.pszText && *di->item.pszText;  // a name may not be empty
}

void CUnitsDlg::OnTreeSelChanged(NMHDR* nm, LRESULT*) {
    note("tree: selected " + std::string(m_plant.GetItemText(reinterpret_cast<NMTREEVIEW*>(nm)->itemNew.hItem)));
}

void CUnitsDlg::OnTreeExpanding(NMHDR* nm, LRESULT*) {
    auto* tv = reinterpret_cast<NMTREEVIEW*>(nm);
    note(std::string("tree: ") + (tv->action == TVE_EXPAND ? "expanding " : "collapsing ") +
         m_plant.GetItemText(tv->itemNew.hItem).GetString());
}

void CUnitsDlg::OnTreeExpanded(NMHDR* nm, LRESULT*) {
    note("tree: expanded " + std::string(m_plant.GetItemText(reinterpret_cast<NMTREEVIEW*>(nm)->itemNew.hItem)));
}

void CUnitsDlg::OnTreeEndLabelEdit(NMHDR* nm, LRESULT* result) {
    auto* di = reinterpret_cast<NMTVDISPINFO*>(nm);
    note(std::string("tree: renamed ") + (di->item.pszText ? di->item.pszText : "(cancelled)"));
    *result = di->item.pszText != nullptr;
}

void CUnitsDlg::OnDateChange(NMHDR* nm, LRESULT*) {
    auto* dt = reinterpret_cast<NMDATETIMECHANGE*>(nm);
    note("date " + std::to_string(dt->st.wYear) + "-" + std::to_string(dt->st.wMonth) + "-" + std::to_string(dt->st.wDay));
}

void CUnitsDlg::OnNameChange() {
    CString s;
    GetDlgItemText(IDC_NAME, s);
    // The handler runs on each change of the text, but only lengths of 4, 8 and so on are logged.
    if (!s.IsEmpty() && s.GetLength() % 4 == 0) note("name " + std::string(s.GetString()));
}

// ---- document, view, frame, application ----

IMPLEMENT_DYNCREATE(CPlantDoc, CDocument)
IMPLEMENT_DYNCREATE(CPlantView, CView)
IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

void CPlantView::OnDraw(CDC* dc) {
    CRect rc;
    GetClientRect(&rc);
    dc->FillSolidRect(&rc, RGB(255, 255, 255));
    dc->SetBkMode(TRANSPARENT);
    // Both branches have to be CString for the conditional to have one type.
    CString text = "Last unit: " + (GetDocument()->m_lastUnit.IsEmpty() ? CString("none") : GetDocument()->m_lastUnit);
    dc->TextOut(10, 10, text);
}

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    ON_COMMAND(ID_VIEW_UNITS, OnViewUnits)
    ON_COMMAND(ID_VIEW_REFRESH, OnViewRefresh)
    ON_UPDATE_COMMAND_UI(ID_VIEW_REFRESH, OnUpdateViewRefresh)
END_MESSAGE_MAP()

void CMainFrame::OnViewUnits() {
    CUnitsDlg dlg;
    auto* app = static_cast<CSampleApp*>(AfxGetApp());
    // Stored for Cancel as well. After DoModal the window is gone, but dlg.m_name still holds what
    // the exchange read on OK.
    app->m_lastDialogResult = dlg.DoModal();
    if (app->m_lastDialogResult == IDOK) {
        auto* doc = static_cast<CPlantDoc*>(GetActiveDocument());
        doc->m_lastUnit = dlg.m_name;
        // Null means that no view is left out of the update.
        doc->UpdateAllViews(nullptr);
    }
}

void CMainFrame::OnUpdateViewRefresh(CCmdUI* ui) {
    // Nothing to refresh before a unit was chosen.
    auto* doc = static_cast<CPlantDoc*>(GetActiveDocument());
    // A disabled command is not carried out, so OnViewRefresh runs only once a unit is set.
    ui->Enable(doc && !doc->m_lastUnit.IsEmpty());
}

BOOL CSampleApp::InitInstance() {
    // Must be added before the command line is processed, since that step uses the template to
    // create the document, frame and view and so sets m_pMainWnd. The application takes over the
    // template and frees it.
    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CPlantDoc), RUNTIME_CLASS(CMainFrame),
                                          RUNTIME_CLASS(CPlantView)));
    CCommandLineInfo info;
    ParseCommandLine(info);
    if (!ProcessShellCommand(info)) return FALSE;
    m_pMainWnd->ShowWindow(SW_SHOW);
    m_pMainWnd->UpdateWindow();
    return TRUE;
}

int CSampleApp::ExitInstance() {
    ++m_exits;
    return CWinApp::ExitInstance();
}
