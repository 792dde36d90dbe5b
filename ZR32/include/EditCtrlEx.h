// An edit control that filters keystrokes against a set of allowed
// characters and the shape of a number, and checks its whole text against an
// integer or floating-point range, or against being empty, when the user
// leaves it for another control, presses Enter or an Alt key.
#pragma once

#include <afxwin.h>

#include <string>

class CEditCtrlEx : public CEdit {
public:
    CEditCtrlEx();
    ~CEditCtrlEx() override;

    // False (and nothing changed) when maximum < minimum; else this range is
    // on and the other one off.
    bool SetNumRange(int minimum, int maximum, bool mustBeFilledIn, bool wildcardsAllowed);
    bool SetNumRange(float minimum, float maximum, bool mustBeFilledIn, bool wildcardsAllowed);
    // The allowed characters: the mask itself, or after "-lang-" the rest of
    // it and the letters of the code page; "0--9" and "a--z" add digits and
    // letters. Always true.
    bool SpecifyValidChars(const CString& mask);
    void SetMustbeFilledIn(bool flag);
    // Checks the text; a failure beeps, tells the user, puts the focus back.
    bool ValidateData();
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The state the checks run on (for tests and programs that look).
    bool CharacterFilterOn() const { return m_bFilter != 0; }
    const std::string& AllowedChars() const { return m_validChars; }
    bool Changed() const { return m_bChanged != 0; }

protected:
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnSetfocus();
    afx_msg void OnKillFocus(CWnd* next);
    afx_msg BOOL OnKillfocus();

    BYTE m_bFilter = 0;
    std::string m_validChars;
    BYTE m_bWildcards = 0;
    int32_t m_iMin = 0, m_iMax = 0;
    float m_fMin = 0, m_fMax = 0;
    BYTE m_bIntRange = 0;
    BYTE m_bFloatRange = 0;
    BYTE m_bMustBeFilled = 0;
    BYTE m_bLeavingToSibling = 0;
    BYTE m_bChanged = 0;

private:
    bool Refuse(const CString& message);
    DECLARE_MESSAGE_MAP()
};
