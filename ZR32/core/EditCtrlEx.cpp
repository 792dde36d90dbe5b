// The validating edit control.
#include "EditCtrlEx.h"

#include <locale.h>
#include <stdlib.h>

#include <cctype>
#include <mutex>

#include "ControlResources.h"
#include "ZR32.h"

namespace {

// The texts every control of the process shares, read when the first one is made.
struct SharedTexts {
    std::string rangePrefix, fillIn, currentLanguage, specialHandling;
};

const SharedTexts& Texts() {
    static SharedTexts texts;
    static std::once_flag once;
    std::call_once(once, [] {
        texts.rangePrefix = zr32::ControlText(zr32::kTextRangePrefix, 49);
        texts.fillIn = zr32::ControlText(zr32::kTextFillIn, 49);
        char buf[255] = {};
        GetPrivateProfileString("language", "CurrentLanguage", "English", buf, 80, TeskIniFile());
        texts.currentLanguage = buf;
        GetPrivateProfileString("language", "SpecialHandling", "Russian", buf, sizeof buf, TeskIniFile());
        texts.specialHandling = buf;
    });
    return texts;
}

// Letters and signs of Windows-1252 a "-lang-" mask allows besides its own.
constexpr unsigned char kCodePageLetters[] = {0xA1, 0xB0, 0xBF, 0xC4, 0xC5, 0xC6, 0xC9, 0xD1, 0xD6, 0xD8, 0xDC, 0xE0, 0xE4,
                                              0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEC, 0xF1, 0xF2, 0xF6, 0xF7, 0xF8, 0xF9, 0xFC};

bool IsDigit(UINT c) { return c >= '0' && c <= '9'; }
bool IsWildcard(char c) { return c == '*' || c == '?'; }

// atof in the C locale, whatever the process's locale.
float CFloat(const char* text) {
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    return static_cast<float>(strtod_l(text, nullptr, c));
}

}  // namespace

BEGIN_MESSAGE_MAP(CEditCtrlEx, CEdit)
    ON_CONTROL_REFLECT_EX(EN_KILLFOCUS, OnKillfocus)
    ON_WM_KILLFOCUS()
    ON_WM_CHAR()
    ON_CONTROL_REFLECT(EN_SETFOCUS, OnSetfocus)
END_MESSAGE_MAP()

CEditCtrlEx::CEditCtrlEx() { Texts(); }

CEditCtrlEx::~CEditCtrlEx() = default;

bool CEditCtrlEx::SetNumRange(int minimum, int maximum, bool mustBeFilledIn, bool wildcardsAllowed) {
    if (maximum < minimum) return false;
    m_iMin = minimum;
    m_iMax = maximum;
    m_bIntRange = 1;
    m_bFloatRange = 0;
    m_bMustBeFilled = mustBeFilledIn;
    m_bWildcards = wildcardsAllowed;
    return true;
}

bool CEditCtrlEx::SetNumRange(float minimum, float maximum, bool mustBeFilledIn, bool wildcardsAllowed) {
    if (maximum < minimum) return false;
    m_fMin = minimum;
    m_fMax = maximum;
    m_bFloatRange = 1;
    m_bIntRange = 0;
    m_bMustBeFilled = mustBeFilledIn;
    m_bWildcards = wildcardsAllowed;
    return true;
}

bool CEditCtrlEx::SpecifyValidChars(const CString& mask) {
    const std::string& m = mask.str();
    const size_t lang = m.find("-lang-");
    if (lang != std::string::npos) {
        m_validChars = m.substr(lang + 6);
        m_validChars.append(reinterpret_cast<const char*>(kCodePageLetters), sizeof kCodePageLetters);
    } else {
        m_validChars = m;
    }
    if (m.find("0--9") != std::string::npos)
        for (char c = '0'; c <= '9'; ++c) m_validChars += c;
    if (m.find("a--z") != std::string::npos)
        for (char c = 'a'; c <= 'z'; ++c) {
            m_validChars += c;
            m_validChars += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    // Off for an empty mask, a mask holding a blank, and a language of its own handling.
    const SharedTexts& t = Texts();
    m_bFilter = !m.empty() && m.find(' ') == std::string::npos &&
                t.specialHandling.find(t.currentLanguage) == std::string::npos;
    return true;
}

void CEditCtrlEx::SetMustbeFilledIn(bool flag) { m_bMustBeFilled = flag; }

void CEditCtrlEx::OnChar(UINT ch, UINT, UINT) {
    if (!m_bIntRange && !m_bFloatRange && !m_bFilter) {
        Default();
        return;
    }
    int start = 0, end = 0;
    GetSel(start, end);
    if (start != end) Clear();  // the selection goes, whether or not the key is taken
    CString text;
    GetWindowText(text);
    const bool hasDot = text.Find('.') >= 0;
    GetSel(start, end);
    const bool atStart = start == 0;

    bool ok = ch == VK_BACK || !m_bFilter || (ch < 256 && m_validChars.find(static_cast<char>(ch)) != std::string::npos);
    if ((m_bIntRange || m_bFloatRange) && ok && ch != VK_BACK) {
        if (m_bWildcards && (ch == '*' || ch == '?')) ok = true;
        else if (atStart && (IsDigit(ch) || ch == '-')) ok = true;
        else if (text.IsEmpty()) ok = false;
        else if (IsDigit(ch)) ok = true;
        else if (m_bFloatRange && !hasDot && ch == '.') ok = true;
        else ok = false;
    }
    if (!ok) {
        MessageBeep(MB_OK);
        return;
    }
    m_bChanged = 1;
    Default();
}

bool CEditCtrlEx::Refuse(const CString& message) {
    MessageBeep(MB_OK);
    const std::string caption = zr32::ControlText(zr32::kTextError);
    MessageBox(message, caption.c_str(), MB_OK | MB_ICONWARNING);
    SetSel(0, -1);
    SendMessage(EM_SCROLLCARET);
    SetFocus();
    m_bChanged = 1;
    return false;
}

bool CEditCtrlEx::ValidateData() {
    CString text;
    GetWindowText(text);
    if (m_bMustBeFilled && text.IsEmpty()) {
        MessageBeep(MB_OK);
        const std::string caption = zr32::ControlText(zr32::kTextError);
        MessageBox(Texts().fillIn.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
        SetFocus();
        m_bChanged = 1;
        return false;
    }
    // A text beginning with a wildcard is never held to the range.
    const bool ranged = !text.IsEmpty() && !IsWildcard(text[0]);
    const std::string& prefix = Texts().rangePrefix;
    if (m_bIntRange && ranged) {
        const int value = atoi(text);
        if (value < m_iMin || value > m_iMax) {
            CString message;
            message.Format("%s %d - %d", prefix.c_str(), m_iMin, m_iMax);
            return Refuse(message);
        }
    }
    if (m_bFloatRange && ranged) {
        const float value = CFloat(text.Left(39));
        if (value < m_fMin || value > m_fMax) {
            // As long as the bounds' text is: no fixed buffer.
            CString message;
            message.Format("%s %f - %f", prefix.c_str(), static_cast<double>(m_fMin), static_cast<double>(m_fMax));
            return Refuse(message);
        }
    }
    return true;
}

void CEditCtrlEx::OnSetfocus() { m_bChanged = 0; }

void CEditCtrlEx::OnKillFocus(CWnd* next) {
    HWND to = next ? next->GetSafeHwnd() : nullptr;
    m_bLeavingToSibling = to && ::GetParent(to) == ::GetParent(m_hWnd) && ::GetDlgCtrlID(to) != IDCANCEL;
    Default();
}

BOOL CEditCtrlEx::OnKillfocus() {
    if (!m_bLeavingToSibling) return TRUE;
    const bool passed = ValidateData();
    // The parent hears of it only for a changed field whose text passed.
    return !(passed && m_bChanged);
}

BOOL CEditCtrlEx::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_SYSKEYDOWN && pMsg->wParam != VK_MENU && pMsg->wParam != VK_BACK) {
        if (!ValidateData()) return TRUE;
    } else if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        if (!ValidateData()) return TRUE;
    } else if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_DELETE || pMsg->wParam == VK_INSERT)) {
        m_bChanged = 1;
    }
    return CEdit::PreTranslateMessage(pMsg);
}
