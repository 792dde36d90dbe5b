// The font of the trace viewer's text window.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ZRTrace.h"

namespace {
// Falls back to 96 dpi without a screen DC or with a non-positive value, so the point conversions
// that divide by the result never divide by zero.
int ScreenDpi() {
    HDC dc = ::GetDC(nullptr);
    int dpi = dc ? ::GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ::ReleaseDC(nullptr, dc);
    return dpi > 0 ? dpi : 96;
}

LOGFONTA DefaultFont() {
    LOGFONTA lf{};
    std::strcpy(lf.lfFaceName, "Courier");
    // A negative height asks for character height, not cell height: at 96 dpi, 8 points give 8 *
    // 96 / 72, rounded to -11.
    lf.lfHeight = -MulDiv(8, ScreenDpi(), 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    return lf;
}
}  // namespace

CFontUI::CFontUI() : m_lf(DefaultFont()) {}

CFontUI::~CFontUI() {
    if (m_font) ::DeleteObject(m_font);
}

std::string CFontUI::Format(const LOGFONTA& lf) {
    // Reverses the conversion: -11 at 96 dpi gives 8.25, rounded to 8 points.
    int points = MulDiv(std::abs(static_cast<int>(lf.lfHeight)), 72, ScreenDpi());
    char text[80];
    std::snprintf(text, sizeof text, "%.*s,%d,%d,%d", LF_FACESIZE, lf.lfFaceName, points, static_cast<int>(lf.lfWeight),
                  lf.lfItalic ? 1 : 0);
    return text;
}

bool CFontUI::Parse(const char* text, LOGFONTA& lf) {
    char face[LF_FACESIZE] = {};
    int points = 0, weight = 0, italic = 0;
    // All four fields must be present; 31 characters leave room for the NUL in face. lf is
    // untouched on failure.
    if (!text || std::sscanf(text, "%31[a-zA-Z ],%d,%d,%d", face, &points, &weight, &italic) != 4 || points <= 0)
        return false;
    lf = LOGFONTA{};
    std::memcpy(lf.lfFaceName, face, sizeof face);
    lf.lfHeight = -MulDiv(points, ScreenDpi(), 72);
    lf.lfWeight = weight;
    lf.lfItalic = italic ? 1 : 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    return true;
}

void CFontUI::Read() {
    CString text = AfxGetApp()->GetProfileString("Settings", "Font", "");
    if (!Parse(text, m_lf)) m_lf = DefaultFont();
    if (m_font) ::DeleteObject(m_font);
    m_font = nullptr;
}

void CFontUI::Write() const { AfxGetApp()->WriteProfileString("Settings", "Font", Format(m_lf).c_str()); }

bool CFontUI::Choose(CWnd* owner) {
    // Works on a copy, so Cancel leaves the current font unchanged.
    LOGFONTA lf = m_lf;
    CHOOSEFONTA cf{};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = owner ? owner->m_hWnd : nullptr;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_FIXEDPITCHONLY | CF_FORCEFONTEXIST | CF_INITTOLOGFONTSTRUCT;
    if (!::ChooseFont(&cf)) return false;
    m_lf = lf;
    if (m_font) ::DeleteObject(m_font);
    m_font = nullptr;
    return true;
}

// Created on first use and owned by this object; the handle is valid until the next Read or
// successful Choose.
HFONT CFontUI::Font() {
    if (!m_font) m_font = ::CreateFontIndirect(&m_lf);
    return m_font;
}
