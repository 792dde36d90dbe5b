// CDialog and dialog data exchange.
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "internal.h"

// Runs dialogs built from templates and moves values between their controls and the program's
// variables. The creating calls pass the object's address as the creation parameter; the dialog
// procedure binds it to the window at WM_INITDIALOG, and OnInitDialog then loads the controls
// through UpdateData(FALSE). The exchange functions share one CDataExchange, whose
// m_bSaveAndValidate picks the direction: control to variable when set, variable to control
// otherwise. It also remembers the control last prepared, so a DDV check belongs right after the
// DDX call for the same control, or a failure puts the focus on the wrong one. Failed input leaves
// by a thrown CUserException.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

// The dialog's procedure: binds the object at WM_INITDIALOG and takes the
// dialog's window procedure over, so every later message travels the maps
// and only what they leave reaches the dialog's default handling.
INT_PTR CALLBACK AfxDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Messages that come ahead of WM_INITDIALOG, such as WM_SETFONT, arrive before the object is
    // known; FALSE leaves them to the system's dialog handling.
    if (msg != WM_INITDIALOG) return FALSE;
    auto* dlg = reinterpret_cast<CDialog*>(lParam);
    // Without an object, or with a handle already bound to one, nothing is subclassed.
    if (!dlg || CWnd::FromHandlePermanent(hwnd)) return TRUE;
    dlg->SubclassWindow(hwnd);
    // The system delivered this message to the procedure above, not to the window procedure just
    // installed, so it is passed on by hand; otherwise OnInitDialog would not run.
    return static_cast<INT_PTR>(dlg->WindowProc(WM_INITDIALOG, wParam, lParam));
}

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    // Answered ahead of the base class, so what OnInitDialog returns becomes the result of the
    // message.
    if (message == WM_INITDIALOG) {
        *pResult = OnInitDialog();
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, pResult);
}

// An explicit parent wins. The main window serves only when it is another object with a live
// window: a dialog that is itself the main window must not become its own owner.
HWND CDialog::ParentForModal() const {
    if (m_pParentWnd) return m_pParentWnd->m_hWnd;
    CWnd* main = AfxGetMainWnd();
    return main && main != this && main->m_hWnd && ::IsWindow(main->m_hWnd) ? main->m_hWnd : nullptr;
}

INT_PTR CDialog::DoModal() {
    // Raised before the call below, which returns only once the dialog has ended;
    // PreTranslateMessage reads the flag in the meantime.
    m_bModal = TRUE;
    INT_PTR r;
    LPARAM self = reinterpret_cast<LPARAM>(this);
    // A template in memory, set by InitModalIndirect, comes first, then the template name, then
    // the number in m_nIDHelp. The result is the value given to EndDialog, or the API's own 0 or
    // -1 on failure.
    if (m_lpDialogTemplate)
        r = ::DialogBoxIndirectParam(AfxGetResourceHandle(), m_lpDialogTemplate, ParentForModal(), AfxDlgProc, self);
    else
        r = ::DialogBoxParam(AfxGetResourceHandle(), m_lpszTemplateName ? m_lpszTemplateName : MAKEINTRESOURCE(m_nIDHelp),
                             ParentForModal(), AfxDlgProc, self);
    m_bModal = FALSE;
    return r;
}

BOOL CDialog::Create(LPCSTR templateName, CWnd* parent) {
    // A modeless dialog depends on the program's message loop, so the cleared flag lets
    // PreTranslateMessage do the dialog keys.
    m_bModal = FALSE;
    m_pParentWnd = parent;
    HWND h = ::CreateDialogParam(AfxGetResourceHandle(), templateName, parent ? parent->m_hWnd : nullptr, AfxDlgProc,
                                 reinterpret_cast<LPARAM>(this));
    return h != nullptr;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    m_nIDHelp = templateId;
    return Create(MAKEINTRESOURCE(templateId), parent);
}

BOOL CDialog::CreateIndirect(const DLGTEMPLATE* tmpl, CWnd* parent) {
    m_bModal = FALSE;
    m_pParentWnd = parent;
    return ::CreateDialogIndirectParam(AfxGetResourceHandle(), tmpl, parent ? parent->m_hWnd : nullptr, AfxDlgProc,
                                       reinterpret_cast<LPARAM>(this)) != nullptr;
}

BOOL CDialog::InitModalIndirect(const DLGTEMPLATE* tmpl, CWnd* parent) {
    // Only the pointer is kept, so the template's memory has to stay valid until DoModal has used
    // it.
    m_lpDialogTemplate = tmpl;
    m_pParentWnd = parent;
    return tmpl != nullptr;
}

void CDialog::EndDialog(int result) { ::EndDialog(m_hWnd, result); }

BOOL CDialog::OnInitDialog() {
    // Shows the variables in the controls; an override that skips this base method has to do it
    // itself. TRUE lets the system place the first focus.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // When an entry is refused the dialog stays open, with the focus where Fail put it.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// With lParam 0, a wParam of 0 moves forward and 1 moves back; GotoDlgCtrl passes lParam 1 to say
// that wParam is a window handle. Unlike a plain SetFocus, this message also keeps the default
// button's border right.
void CDialog::NextDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
void CDialog::GotoDlgCtrl(CWnd* ctl) { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(ctl->GetSafeHwnd()), 1); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    // A modal dialog's loop does the dialog keyboard handling itself.
    if (m_bModal || !m_hWnd) return FALSE;
    // Only keyboard messages are offered to the dialog handling (Tab, arrows, Enter, Escape). TRUE
    // means the message has been dealt with and must not be dispatched again.
    if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
    return ::IsDialogMessage(m_hWnd, pMsg);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- data exchange ----

HWND CDataExchange::PrepareCtrl(int id) {
    HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
    // Recorded even when the item doesn't exist; Fail then skips the focus step. Clearing the edit
    // mark stops a previous edit field's mark from carrying over to this control.
    m_hWndLastControl = h;
    m_bEditLastControl = FALSE;
    return h;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
    HWND h = PrepareCtrl(id);
    // Set after PrepareCtrl, which clears it.
    m_bEditLastControl = TRUE;
    return h;
}

void CDataExchange::Fail() {
    // Selecting from 0 to -1 marks the whole text, so that typing replaces the refused entry. The
    // exception is thrown in both directions, with or without a control, so callers don't resume.
    if (m_bSaveAndValidate && m_hWndLastControl) {
        ::SetFocus(m_hWndLastControl);
        if (m_bEditLastControl) ::SendMessage(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    throw CUserException();
}

namespace {

std::string item_text(HWND h) {
    // The extra character is for the terminator, and the count really copied sets the final size:
    // "12" gives n = 2, a buffer of 3 and a result of length 2. A count of 0 yields an empty
    // string.
    int n = ::GetWindowTextLength(h);
    std::string s(static_cast<size_t>(n) + 1, '\0');
    n = ::GetWindowText(h, s.data(), n + 1);
    s.resize(static_cast<size_t>(n > 0 ? n : 0));
    return s;
}

[[noreturn]] void fail_with(CDataExchange* pDX, const std::string& text) {
    // The box comes before Fail because closing it hands the focus back to the dialog, and Fail
    // then moves it to the control.
    AfxMessageBox(text.c_str(), MB_ICONEXCLAMATION);
    pDX->Fail();
}

// A whole number of the text (blanks around it allowed), within [lo, hi].
bool parse_integer(const std::string& s, long long lo, long long hi, long long& out) {
    const char* p = s.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    // Blank text is refused rather than read as 0.
    if (!*p) return false;
    char* end = nullptr;
    // strtoll reports overflow through errno and doesn't reset it on success, so an old value
    // would refuse a good number.
    errno = 0;
    long long v = std::strtoll(p, &end, 10);
    while (*end == ' ' || *end == '\t') ++end;
    // " 42 " passes, "12x" stops at the x and fails, and "300" fails where hi is 255. On failure
    // out keeps its value.
    if (errno || *end || end == p || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool parse_real(const std::string& s, double& out) {
    const char* p = s.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) return false;
    char* end = nullptr;
    double v = std::strtod(p, &end);
    while (*end == ' ' || *end == '\t') ++end;
    // The finite test refuses "inf" and "nan", which strtod accepts, and an overflow such as
    // "1e999".
    if (*end || end == p || !std::isfinite(v)) return false;
    out = v;
    return true;
}

template <class T>
void ddx_integer(CDataExchange* pDX, int id, T& value, long long lo, long long hi) {
    HWND h = pDX->PrepareEditCtrl(id);
    if (pDX->m_bSaveAndValidate) {
        long long v = 0;
        // A refused entry throws, so the assignment below is not reached and the variable keeps
        // its old value.
        if (!parse_integer(item_text(h), lo, hi, v)) fail_with(pDX, "Enter a whole number.");
        value = static_cast<T>(v);
    } else {
        ::SetWindowText(h, std::to_string(static_cast<long long>(value)).c_str());
    }
}

template <class T>
void ddx_real(CDataExchange* pDX, int id, T& value, int digits) {
    HWND h = pDX->PrepareEditCtrl(id);
    if (pDX->m_bSaveAndValidate) {
        double v = 0;
        if (!parse_real(item_text(h), v)) fail_with(pDX, "Enter a number.");
        value = static_cast<T>(v);
    } else {
        ::SetWindowText(h, zrm::afx::format("%.*g", digits, static_cast<double>(value)).c_str());
    }
}

template <class T>
void ddv_range(CDataExchange* pDX, T value, T lo, T hi, const char* fmt) {
    // Checks run only while saving, and both bounds are allowed values. The conversions in fmt
    // have to match T, which is why some callers convert their values first.
    if (!pDX->m_bSaveAndValidate || (value >= lo && value <= hi)) return;
    fail_with(pDX, zrm::afx::format(fmt, lo, hi));
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int id, CString& value) {
    HWND h = pDX->PrepareEditCtrl(id);
    if (pDX->m_bSaveAndValidate) value = item_text(h);
    else ::SetWindowText(h, value);
}

void DDX_Text(CDataExchange* pDX, int id, LPSTR value, int size) {
    HWND h = pDX->PrepareEditCtrl(id);
    if (pDX->m_bSaveAndValidate) {
        std::string s = item_text(h);
        // Longer text is cut to fit: with size 8, "abcdefgh" is stored as "abcdefg" plus the
        // terminator. A size of 0 or less leaves the buffer alone.
        if (size > 0) std::snprintf(value, static_cast<size_t>(size), "%s", s.c_str());
    } else {
        ::SetWindowText(h, value);
    }
}

void DDX_Text(CDataExchange* pDX, int id, int& value) { ddx_integer(pDX, id, value, INT32_MIN, INT32_MAX); }
// Takes the 32-bit range whatever the width of long.
void DDX_Text(CDataExchange* pDX, int id, long& value) { ddx_integer(pDX, id, value, INT32_MIN, INT32_MAX); }
void DDX_Text(CDataExchange* pDX, int id, short& value) { ddx_integer(pDX, id, value, INT16_MIN, INT16_MAX); }
// The wider long long lets 4294967295 through and refuses "-1" instead of wrapping it round.
void DDX_Text(CDataExchange* pDX, int id, UINT& value) { ddx_integer(pDX, id, value, 0, UINT32_MAX); }
void DDX_Text(CDataExchange* pDX, int id, BYTE& value) { ddx_integer(pDX, id, value, 0, 255); }
// 15 digits for double and 6 for float show 0.1 as "0.1" without binary rounding noise. Digits
// beyond that are lost when the text is saved back.
void DDX_Text(CDataExchange* pDX, int id, double& value) { ddx_real(pDX, id, value, 15); }
void DDX_Text(CDataExchange* pDX, int id, float& value) { ddx_real(pDX, id, value, 6); }

void DDX_Check(CDataExchange* pDX, int id, int& value) {
    HWND h = pDX->PrepareCtrl(id);
    if (pDX->m_bSaveAndValidate) value = static_cast<int>(::SendMessage(h, BM_GETCHECK, 0, 0));
    else ::SendMessage(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_Radio(CDataExchange* pDX, int id, int& value) {
    HWND h = pDX->PrepareCtrl(id);
    // -1 stands for no button checked. In the other direction it matches no index, so the whole
    // group is cleared.
    if (pDX->m_bSaveAndValidate) value = -1;
    // The group: this button and the following ones up to the next WS_GROUP.
    for (int index = 0; h; ++index) {
        if (pDX->m_bSaveAndValidate) {
            if (::SendMessage(h, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
        } else {
            ::SendMessage(h, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        // The style is tested after stepping on, so the first button's own WS_GROUP doesn't end
        // the loop. With the second of three buttons checked, the value becomes 1.
        h = ::GetWindow(h, GW_HWNDNEXT);
        if (!h || (::GetWindowLong(h, GWL_STYLE) & WS_GROUP)) break;
    }
}

void DDX_LBIndex(CDataExchange* pDX, int id, int& index) {
    HWND h = pDX->PrepareCtrl(id);
    // No selection reads as -1 (LB_ERR), and writing -1 back clears the selection.
    if (pDX->m_bSaveAndValidate) index = static_cast<int>(::SendMessage(h, LB_GETCURSEL, 0, 0));
    else ::SendMessage(h, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

namespace {
void list_string(CDataExchange* pDX, int id, CString& value, bool combo, bool exact) {
    // Not prepared as an edit control, even for a combo box, so Fail won't send it EM_SETSEL.
    HWND h = pDX->PrepareCtrl(id);
    UINT getcur = combo ? CB_GETCURSEL : LB_GETCURSEL, getlen = combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN,
         gettext = combo ? CB_GETLBTEXT : LB_GETTEXT, setcur = combo ? CB_SETCURSEL : LB_SETCURSEL,
         find = combo ? (exact ? CB_FINDSTRINGEXACT : CB_FINDSTRING) : (exact ? LB_FINDSTRINGEXACT : LB_FINDSTRING);
    if (pDX->m_bSaveAndValidate) {
        auto sel = static_cast<int>(::SendMessage(h, getcur, 0, 0));
        if (sel >= 0) {
            auto n = static_cast<int>(::SendMessage(h, getlen, static_cast<WPARAM>(sel), 0));
            ::SendMessage(h, gettext, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(value.GetBuffer(n)));
            // The text was written straight into the buffer, so the string has to measure its
            // length again.
            value.ReleaseBuffer();
        } else if (combo) {
            value = item_text(h);  // the edit field of a drop-down combo box
        } else {
            value.Empty();
        }
        return;
    }
    // Starting at -1 searches the list from its first item. Without exact a prefix is enough: "Re"
    // finds "Red".
    auto at = static_cast<int>(::SendMessage(h, find, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.GetString())));
    ::SendMessage(h, setcur, static_cast<WPARAM>(at), 0);
    // Text that isn't in the list still appears in the edit field. This has to follow the
    // selection message, since selecting -1 clears that field.
    if (at < 0 && combo) ::SetWindowText(h, value);
}
}  // namespace

void DDX_LBString(CDataExchange* pDX, int id, CString& value) { list_string(pDX, id, value, false, false); }
void DDX_LBStringExact(CDataExchange* pDX, int id, CString& value) { list_string(pDX, id, value, false, true); }
void DDX_CBString(CDataExchange* pDX, int id, CString& value) { list_string(pDX, id, value, true, false); }
void DDX_CBStringExact(CDataExchange* pDX, int id, CString& value) { list_string(pDX, id, value, true, true); }

void DDX_CBIndex(CDataExchange* pDX, int id, int& index) {
    HWND h = pDX->PrepareCtrl(id);
    if (pDX->m_bSaveAndValidate) index = static_cast<int>(::SendMessage(h, CB_GETCURSEL, 0, 0));
    else ::SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    // The exchange runs on every UpdateData, but a control is attached only once.
    if (control.m_hWnd) return;
    HWND h = pDX->PrepareCtrl(id);
    if (!h || !control.SubclassWindow(h)) {
        AfxMessageBox(zrm::afx::format("Dialog item %d is missing.", id).c_str(), MB_ICONSTOP);
        // Thrown directly rather than through Fail, as there is no entry for the user to correct.
        throw CUserException();
    }
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int max) {
    if (pDX->m_bSaveAndValidate) {
        if (value.GetLength() > max) fail_with(pDX, zrm::afx::format("Enter no more than %d characters.", max));
    }
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int min, int max) {
    ddv_range(pDX, value, min, max, "Enter a whole number between %d and %d.");
}
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT min, UINT max) {
    ddv_range(pDX, value, min, max, "Enter a whole number between %u and %u.");
}
void DDV_MinMaxLong(CDataExchange* pDX, long value, long min, long max) {
    // Converted to int so that the values match %d; the short, byte and float versions convert for
    // the same reason.
    ddv_range(pDX, static_cast<int>(value), static_cast<int>(min), static_cast<int>(max),
              "Enter a whole number between %d and %d.");
}
void DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD min, DWORD max) {
    ddv_range(pDX, value, min, max, "Enter a whole number between %u and %u.");
}
void DDV_MinMaxShort(CDataExchange* pDX, short value, short min, short max) {
    ddv_range(pDX, static_cast<int>(value), static_cast<int>(min), static_cast<int>(max),
              "Enter a whole number between %d and %d.");
}
void DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE min, BYTE max) {
    ddv_range(pDX, static_cast<UINT>(value), static_cast<UINT>(min), static_cast<UINT>(max),
              "Enter a whole number between %u and %u.");
}
void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double min, double max) {
    ddv_range(pDX, value, min, max, "Enter a number between %g and %g.");
}
void DDV_MinMaxFloat(CDataExchange* pDX, const float& value, float min, float max) {
    ddv_range(pDX, static_cast<double>(value), static_cast<double>(min), static_cast<double>(max),
              "Enter a number between %g and %g.");
}
