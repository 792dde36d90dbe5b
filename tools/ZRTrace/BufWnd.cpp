// The text window of the trace viewer: copy, clear, select all, and the
// signal that it has no room for more text.
#include "ZRTrace.h"

BEGIN_MESSAGE_MAP(CBufWnd, CEdit)
    ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
    ON_COMMAND(ID_EDIT_CLEAR_ALL, OnEditClearAll)
    ON_COMMAND(ID_EDIT_SELECT_ALL, OnEditSelectAll)
    ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateEditCopy)
    ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR_ALL, OnUpdateNeedText)
    ON_UPDATE_COMMAND_UI(ID_EDIT_SELECT_ALL, OnUpdateNeedText)
    ON_CONTROL_REFLECT(EN_ERRSPACE, OnErrSpace)
    // The platform's edit field reports reaching its text limit this way.
    ON_CONTROL_REFLECT(EN_MAXTEXT, OnErrSpace)
END_MESSAGE_MAP()

void CBufWnd::OnEditCopy() { Copy(); }

// Empties the window, also when it is read-only.
void CBufWnd::OnEditClearAll() { SetWindowText(""); }

void CBufWnd::OnEditSelectAll() { SetSel(0, -1); }

void CBufWnd::OnUpdateEditCopy(CCmdUI* ui) {
    int start = 0, end = 0;
    GetSel(start, end);
    ui->Enable(start != end);
}

void CBufWnd::OnUpdateNeedText(CCmdUI* ui) { ui->Enable(!IsEmpty()); }

void CBufWnd::OnErrSpace() { m_outOfSpace = true; }
