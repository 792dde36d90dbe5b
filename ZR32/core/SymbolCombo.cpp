// The symbol combo box: an icon and a text per item.
#include "ComboBoxSymbolText.h"

#include <string>

namespace {
// The text of the item being drawn (one drawing at a time, on the windows' thread).
std::string& DrawnText() {
    static std::string text;
    return text;
}
}  // namespace

IMPLEMENT_DYNAMIC(CComboBoxSymbolText, CComboBox)

CComboBoxSymbolText::CComboBoxSymbolText() { CreateImages(); }

CComboBoxSymbolText::~CComboBoxSymbolText() { m_imageList.DeleteImageList(); }

void CComboBoxSymbolText::CreateImages() { m_imageList.Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 2); }

int CComboBoxSymbolText::AddItem(HICON icon, const CString& text) {
    const int answer = static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.GetString())));
    if (answer != -1) m_iconIndex.push_back(m_imageList.Add(icon));
    return answer;
}

void CComboBoxSymbolText::ResetContent() {
    m_imageList.DeleteImageList();
    CreateImages();
    m_iconIndex.clear();
    SendMessage(CB_RESETCONTENT);
}

void CComboBoxSymbolText::DrawItem(LPDRAWITEMSTRUCT dis) {
    CDC* dc = CDC::FromHandle(dis->hDC);
    const COLORREF window = GetSysColor(COLOR_WINDOW), highlight = GetSysColor(COLOR_HIGHLIGHT),
                   windowText = GetSysColor(COLOR_WINDOWTEXT);
    const CRect rc(dis->rcItem);
    const bool selected = (dis->itemState & ODS_SELECTED) != 0;
    if (selected) {
        dc->SetTextColor(~windowText & 0xFFFFFF);
        dc->SetBkColor(highlight);
        CBrush brush(highlight);
        dc->FillRect(rc, &brush);
    } else {
        dc->SetTextColor(windowText);
        dc->SetBkColor(window);
        CBrush brush(window);
        dc->FillRect(rc, &brush);
    }
    if (dis->itemState & ODS_FOCUS) dc->DrawFocusRect(rc);
    if (dis->itemID == static_cast<UINT>(-1)) return;
    const int item = static_cast<int>(dis->itemID);
    CString text;
    GetLBText(item, text);
    DrawnText() = text.str();
    if (dis->itemState & ODS_DISABLED) dc->SetTextColor(windowText);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    dc->TextOut(rc.left + 18, rc.top + 2, DrawnText().c_str(), static_cast<int>(DrawnText().size()));
    dc->SetBkMode(oldMode);
    // An item added without AddItem has no image: its text alone is drawn.
    if (item >= 0 && static_cast<size_t>(item) < m_iconIndex.size())
        m_imageList.Draw(dc, m_iconIndex[static_cast<size_t>(item)], rc.TopLeft(), selected ? ILD_FOCUS : ILD_NORMAL);
}
