// Whether a control's text fits it, measured with the control's own font
// by the text measure the windows draw with and laid out as the control
// lays it out: a label breaks its text into lines at the spaces (a word
// longer than the line stands out of it) and shows the lines its height
// holds; a check box or radio button keeps the box and the gap before its
// text; a push button keeps its frame; a group box's title sits in its top
// line inside the corners. The window may belong to another process.
//
// On a screen the presented widget is measured instead: the presentation
// reports, for each window it shows, what of each control's text its widget
// leaves out as the widget's style lays it out (a file of the session folder,
// see platform/qtdesktop/fit.cpp), and TextCut reads that report.
#pragma once

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "windows.h"
#include "commctrl.h"
#include "zrplatform/gdi.h"
#include "zrplatform/session.h"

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

// What of a control's text does not show as the window model lays it out ("" when all of it does).
inline std::string ModelTextCut(HWND c) {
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

// One control as the presentation last reported it: where the model had it
// (relative to its top-level window's client area), the model's text it
// showed, and what of that its widget leaves out.
struct PresentedText {
    RECT rect{};
    std::string text, cut;
};

// The presentation's report on the window of `top` (false when it shows none).
inline bool PresentedReport(HWND top, HWND control, bool* listed, PresentedText* out) {
    std::ifstream in(zrm::session_dir() + "/shown/" + std::to_string(reinterpret_cast<uintptr_t>(top)));
    if (!in) return false;
    *listed = false;
    const uintptr_t want = reinterpret_cast<uintptr_t>(control);
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        uintptr_t h = 0;
        std::string hex;
        if (!(f >> h >> out->rect.left >> out->rect.top >> out->rect.right >> out->rect.bottom >> hex) || h != want) continue;
        out->text.clear();
        if (hex != "-")
            for (size_t i = 0; i + 1 < hex.size(); i += 2) out->text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        std::getline(f, out->cut);
        out->cut.erase(0, out->cut.find_first_not_of(' '));
        if (out->cut == "-") out->cut.clear();
        *listed = true;
        break;
    }
    return true;
}

// Whether the presentation shows a control as a widget of its own (its text
// labels, buttons and date-time pickers), and so reports on it.
inline bool PresentedAsWidget(HWND c) {
    char cls[64] = {};
    GetClassName(c, cls, sizeof cls);
    const DWORD st = static_cast<DWORD>(GetWindowLong(c, GWL_STYLE));
    if (strcasecmp(cls, "STATIC") == 0) {
        const DWORD type = st & SS_TYPEMASK;
        return type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP;
    }
    if (strcasecmp(cls, "BUTTON") == 0) return (st & BS_TYPEMASK) != BS_OWNERDRAW;
    return strcasecmp(cls, DATETIMEPICK_CLASSA) == 0;
}

// What of a control's text does not show ("" when all of it does): on the
// screen as its widget lays it out when its window is presented, else as the
// window model lays it out. The report is waited for (up to `wait_ms`) until
// it shows the control where and with the text the model has it now.
inline std::string TextCut(HWND c, DWORD wait_ms = 5000) {
    HWND top = GetAncestor(c, GA_ROOT);
    if (!top || !PresentedAsWidget(c)) return ModelTextCut(c);
    char cls[64] = {}, raw[512] = {};
    GetClassName(c, cls, sizeof cls);
    const bool texted = strcasecmp(cls, DATETIMEPICK_CLASSA) != 0;
    std::string seen;
    for (DWORD start = GetTickCount();;) {
        if (texted) GetWindowText(c, raw, sizeof raw);
        RECT r{};
        GetWindowRect(c, &r);
        MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&r), 2);
        bool listed = false;
        PresentedText p;
        if (!PresentedReport(top, c, &listed, &p)) return ModelTextCut(c);  // not on a screen
        const bool now = listed && p.rect.left == r.left && p.rect.top == r.top && p.rect.right == r.right &&
                         p.rect.bottom == r.bottom && (!texted || p.text == raw);
        if (now) return p.cut;
        seen = listed ? "\"" + p.text + "\" at " + std::to_string(p.rect.left) + "," + std::to_string(p.rect.top) + "-" +
                            std::to_string(p.rect.right) + "," + std::to_string(p.rect.bottom)
                      : "nothing of it";
        if (GetTickCount() - start >= wait_ms) break;
        usleep(50000);
    }
    return "the screen shows " + seen + ", not yet the model's \"" + std::string(raw) + "\"";
}

}  // namespace zrtest
