// Standard controls painted plainly, so a picture of a dialog shows what it holds.
#include <algorithm>

#include "internal.h"

namespace zrm::gdi {
namespace {

void fill(HDC dc, RECT r, int sys) { FillRect(dc, &r, GetSysColorBrush(sys)); }

void line(HDC dc, int x0, int y0, int x1, int y1, int sys) {
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(sys));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// The two-tone edges: raised (buttons) or sunken (edits, lists).
void edge(HDC dc, const RECT& r, bool raised) {
    int lt = raised ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW, rb = raised ? COLOR_3DDKSHADOW : COLOR_BTNHIGHLIGHT;
    line(dc, r.left, r.bottom - 1, r.left, r.top, lt);
    line(dc, r.left, r.top, r.right - 1, r.top, lt);
    line(dc, r.right - 1, r.top, r.right - 1, r.bottom - 1, rb);
    line(dc, r.right - 1, r.bottom - 1, r.left - 1, r.bottom - 1, rb);
    if (!raised) {
        line(dc, r.left + 1, r.bottom - 2, r.left + 1, r.top + 1, COLOR_3DDKSHADOW);
        line(dc, r.left + 1, r.top + 1, r.right - 2, r.top + 1, COLOR_3DDKSHADOW);
    }
}

void text(HDC dc, const std::string& s, RECT r, UINT fmt, bool enabled, COLORREF colour) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, enabled ? colour : GetSysColor(COLOR_GRAYTEXT));
    DrawTextA(dc, s.c_str(), static_cast<int>(s.size()), &r, fmt);
}

void check_mark(HDC dc, int x, int y) {
    for (int i = 0; i < 3; ++i) {
        line(dc, x + 2, y + 4 + i, x + 4, y + 6 + i, COLOR_WINDOWTEXT);
        line(dc, x + 4, y + 6 + i, x + 9, y + 1 + i, COLOR_WINDOWTEXT);
    }
}

}  // namespace

void draw_plain_control(HDC dc, PlainControl kind, const RECT& r, const PlainControlState& st) {
    if (!dc_of(dc)) return;
    int saved = SaveDC(dc);
    SelectObject(dc, st.font && GetObjectType(st.font) == OBJ_FONT ? static_cast<HGDIOBJ>(st.font)
                                                                    : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    int lh = std::max<LONG>(tm.tmHeight, 1);
    COLORREF fg = GetSysColor(COLOR_WINDOWTEXT);
    switch (kind) {
        case PlainControl::Static: text(dc, st.text, r, st.align | DT_WORDBREAK, st.enabled, fg); break;
        case PlainControl::Button:
        case PlainControl::DefaultButton: {
            fill(dc, r, COLOR_BTNFACE);
            RECT e = r;
            if (kind == PlainControl::DefaultButton) {
                FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
                e = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
            }
            edge(dc, e, true);
            text(dc, st.text, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE, st.enabled, GetSysColor(COLOR_BTNTEXT));
            if (st.focused) {
                RECT f{e.left + 3, e.top + 3, e.right - 3, e.bottom - 3};
                DrawFocusRect(dc, &f);
            }
            break;
        }
        case PlainControl::CheckBox:
        case PlainControl::RadioButton: {
            int box = 13, y = r.top + ((r.bottom - r.top) - box) / 2;
            RECT b{r.left, y, r.left + box, y + box};
            if (kind == PlainControl::CheckBox) {
                fill(dc, b, COLOR_WINDOW);
                edge(dc, b, false);
                if (st.checked) check_mark(dc, b.left + 1, b.top + 1);
            } else {
                SelectObject(dc, GetSysColorBrush(COLOR_WINDOW));
                SelectObject(dc, GetStockObject(BLACK_PEN));
                Ellipse(dc, b.left, b.top, b.right, b.bottom);
                if (st.checked) {
                    SelectObject(dc, GetStockObject(BLACK_BRUSH));
                    Ellipse(dc, b.left + 4, b.top + 4, b.right - 4, b.bottom - 4);
                }
            }
            RECT label{r.left + box + 4, r.top, r.right, r.bottom};
            text(dc, st.text, label, DT_LEFT | DT_VCENTER | DT_SINGLELINE, st.enabled, fg);
            if (st.focused && !st.text.empty()) {
                // Around the text.
                SIZE ext{};
                GetTextExtentPoint32A(dc, st.text.c_str(), static_cast<int>(st.text.size()), &ext);
                int ty = r.top + ((r.bottom - r.top) - lh) / 2;
                RECT f{label.left - 1, std::max(r.top, ty - 1), std::min(r.right, label.left + ext.cx + 1),
                       std::min(r.bottom, ty + lh + 1)};
                DrawFocusRect(dc, &f);
            }
            break;
        }
        case PlainControl::GroupBox: {
            RECT f{r.left, r.top + lh / 2, r.right, r.bottom};
            edge(dc, f, false);
            SIZE ext{};
            GetTextExtentPoint32A(dc, st.text.c_str(), static_cast<int>(st.text.size()), &ext);
            if (!st.text.empty()) {
                fill(dc, RECT{r.left + 6, r.top, r.left + 10 + ext.cx, r.top + lh}, COLOR_BTNFACE);
                text(dc, st.text, RECT{r.left + 8, r.top, r.right, r.top + lh}, DT_LEFT | DT_SINGLELINE, st.enabled, fg);
            }
            break;
        }
        case PlainControl::Edit:
            fill(dc, r, st.enabled ? COLOR_WINDOW : COLOR_BTNFACE);
            edge(dc, r, false);
            text(dc, st.text, RECT{r.left + 4, r.top + 2, r.right - 2, r.bottom - 2}, DT_LEFT | DT_SINGLELINE | DT_VCENTER,
                 st.enabled, fg);
            break;
        case PlainControl::ListBox:
        case PlainControl::ComboBox: {
            fill(dc, r, COLOR_WINDOW);
            edge(dc, r, false);
            RECT inner{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
            if (kind == PlainControl::ComboBox) {
                // The closed combo: the selection and the drop-down button.
                RECT btn{inner.right - 16, inner.top, inner.right, inner.bottom};
                fill(dc, btn, COLOR_BTNFACE);
                edge(dc, btn, true);
                int cx = (btn.left + btn.right) / 2, cy = (btn.top + btn.bottom) / 2;
                for (int i = 0; i < 4; ++i) line(dc, cx - 3 + i, cy - 1 + i, cx + 4 - i, cy - 1 + i, COLOR_BTNTEXT);
                std::string sel = st.selected >= 0 && st.selected < static_cast<int>(st.items.size())
                                      ? st.items[static_cast<size_t>(st.selected)] : st.text;
                text(dc, sel, RECT{inner.left + 2, inner.top, btn.left, inner.bottom}, DT_LEFT | DT_VCENTER | DT_SINGLELINE,
                     st.enabled, fg);
                if (st.focused) {
                    RECT f{inner.left + 1, inner.top + 1, btn.left - 1, inner.bottom - 1};
                    DrawFocusRect(dc, &f);
                }
                break;
            }
            IntersectClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
            int y = inner.top;
            for (size_t i = static_cast<size_t>(std::max(st.top, 0)); i < st.items.size() && y < inner.bottom; ++i, y += lh) {
                RECT row{inner.left, y, inner.right, y + lh};
                bool sel = static_cast<int>(i) == st.selected;
                if (sel) fill(dc, row, COLOR_HIGHLIGHT);
                SetBkMode(dc, TRANSPARENT);
                SetTextColor(dc, !st.enabled ? GetSysColor(COLOR_GRAYTEXT) : sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : fg);
                const std::string& item = st.items[i];
                TabbedTextOutA(dc, row.left + 2, row.top, item.c_str(), static_cast<int>(item.size()),
                               static_cast<int>(st.tabs.size()), st.tabs.empty() ? nullptr : st.tabs.data(), row.left + 2);
            }
            break;
        }
        case PlainControl::Progress: {
            fill(dc, r, COLOR_BTNFACE);
            edge(dc, r, false);
            int range = std::max(st.range, 1), pos = std::clamp(st.pos, 0, range);
            int w = (r.right - r.left - 4) * pos / range;
            fill(dc, RECT{r.left + 2, r.top + 2, r.left + 2 + w, r.bottom - 2}, COLOR_HIGHLIGHT);
            break;
        }
    }
    RestoreDC(dc, saved);
}

}  // namespace zrm::gdi
