// An owner-drawn combo box whose items are a 16 x 16 icon and a text. It
// must be created owner-drawn with strings (CBS_OWNERDRAWFIXED |
// CBS_HASSTRINGS), and every item is added with AddItem. Its messages are
// the combo box's own.
#pragma once

#include <afxcmn.h>

#include <vector>

class CComboBoxSymbolText : public CComboBox {
    DECLARE_DYNAMIC(CComboBoxSymbolText)
public:
    CComboBoxSymbolText();
    ~CComboBoxSymbolText() override;
    // Appends the text as the last item and a copy of the icon as its image;
    // the combo box's answer (the new index, or its error code).
    int AddItem(HICON icon, const CString& text);
    // Empties the combo box and its images.
    void ResetContent();
    void DrawItem(LPDRAWITEMSTRUCT dis) override;

protected:
    void CreateImages();
    CImageList m_imageList;
    std::vector<int> m_iconIndex;  // the image of each item, in item order
};
