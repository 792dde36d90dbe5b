// Whether a control's text fits it, measured with the control's own font
// by the text measure the windows draw with and laid out as the control
// lays it out: a label breaks its text into lines at the spaces (a word
// longer than the line stands out of it) and shows the lines its height
// holds; a check box or radio button keeps the box and the gap before its
// text; a push button keeps its frame; a group box's title sits in its top
// line inside the corners. The window may belong to another process.
#pragma once

#include <strings.h>

#include <algorithm>
#include <string>

#include "windows.h"
#include "zrplatform/gdi.h"

namespace zrtest {

// A text as a control shows it: "&&" is an ampersand, a single '&' marks the mnemonic.
inline std::string ShownText(const std::string& text, bool prefixes) {
    if (!prefixes) return text;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        else if (text[i] == '&') continue;
        out += text[i];
    }
    return out;
}

// The size a text takes in a font: one line, or broken into lines at the spaces within `width`.
inline SIZE TextSize(const LOGFONTA& lf, const std::string& text, int width, bool wrap) {
    HFONT f = CreateFontIndirect(&lf);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, f);
    RECT r{0, 0, std::max(width, 1), 0};
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r,
             DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | (wrap ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(f);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// What of a control's text does not show ("" when all of it does).
inline std::string TextCut(HWND c) {
    char cls[64] = {}, raw[512] = {};
    GetClassName(c, cls, sizeof cls);
    GetWindowText(c, raw, sizeof raw);
    const std::string text = raw;
    if (text.empty()) return "";
    const DWORD st = static_cast<DWORD>(GetWindowLong(c, GWL_STYLE));
    RECT r{};
    GetWindowRect(c, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    LOGFONTA lf{};
    auto over = [&lf](const char* what, SIZE need, int width, int height) {
        if (need.cx <= width && need.cy <= height) return std::string();
        return std::string(what) + " needs " + std::to_string(need.cx) + "x" + std::to_string(need.cy) + " in " +
               std::to_string(width) + "x" + std::to_string(height) + " (" + lf.lfFaceName + " " +
               std::to_string(lf.lfHeight) + ")";
    };
    const bool label = strcasecmp(cls, "STATIC") == 0, button = strcasecmp(cls, "BUTTON") == 0;
    if (!label && !button) return "";
    if (!zrm::gdi::window_font(c, &lf)) return "its font could not be asked";
    // Lines of a font asked for by its cell height are that high, as Windows lays them out
    // (the measure rounds its ascent and descent up apart and may make them a pixel higher).
    auto lines = [&lf](SIZE need) {
        if (lf.lfHeight <= 0) return need;
        const LONG line = TextSize(lf, "X", 100, false).cy;
        if (line > 0) need.cy = (need.cy + line / 2) / line * lf.lfHeight;
        return need;
    };
    if (label) {
        const DWORD type = st & SS_TYPEMASK;
        const std::string s = ShownText(text, !(st & SS_NOPREFIX));
        if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) return over("the label", lines(TextSize(lf, s, w, true)), w, h);
        if (type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE) return over("the label", lines(TextSize(lf, s, w, false)), w, h);
        return "";  // pictures, frames, owner drawing
    }
    const std::string s = ShownText(text, true);
    const bool multi = (st & BS_MULTILINE) != 0;
    switch (st & BS_TYPEMASK) {
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON: {
            // The frame and the focus rectangle: three pixels a side; the text may reach the frame's inner line.
            const int inner = w - 6;
            return over("the button", lines(TextSize(lf, s, inner, multi)), inner, h - 2);
        }
        case BS_CHECKBOX: case BS_AUTOCHECKBOX: case BS_3STATE: case BS_AUTO3STATE:
        case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON: {
            // The box, 13 pixels, and the gap to the text.
            const int inner = w - 13 - 4;
            return over("the box's label", lines(TextSize(lf, s, inner, multi)), inner, h);
        }
        case BS_GROUPBOX: {
            // The title sits in the frame's top line, eight pixels in from each side.
            const int inner = w - 16;
            const SIZE need = TextSize(lf, s, inner, false);
            return need.cx <= inner ? "" : "the group's title needs " + std::to_string(need.cx) + " in " + std::to_string(inner);
        }
        default:
            return "";
    }
}

}  // namespace zrtest
