/*
 * Keeps a straight line between two points, finds which part of it a mouse position touches, and
 * lets the user drag an end or the whole line. The hit code from HitTest is what Track expects as
 * its last argument, so a press is tested first and then tracked. Track runs its own message loop,
 * writes each accepted position straight into the two points, and restores the starting points on
 * cancel. An empty limit rectangle switches the limit checks off.
 */
#include "GuideLine.h"

#include <algorithm>
#include <cmath>

CRect CGuideLine::HandleRect(CPoint end) const {
    const int w = m_nHandleWidth, h = m_nHandleHeight;
    // Taking the far edges as near edge plus size keeps the full size for odd values: a width of 7
    // at x = 20 gives 17 to 24.
    return CRect(end.x - w / 2, end.y - h / 2, end.x - w / 2 + w, end.y + h - h / 2);
}

int CGuideLine::HitTest(int x, int y) const {
    const CPoint p(x, y);
    // The handles go before the line because they lie on it; where both handles overlap, the first
    // point wins.
    if (HandleRect(m_first).PtInRect(p)) return kFirst;
    if (HandleRect(m_second).PtInRect(p)) return kSecond;
    CRect box(m_first, m_second);
    box.NormalizeRect();
    CRect wide = box, high = box;
    wide.InflateRect(m_nTolerance, 0);
    high.InflateRect(0, m_nTolerance);
    // Both ends and the far edge count: the box of a horizontal line is one pixel high.
    wide.right += 1;
    wide.bottom += 1;
    high.right += 1;
    high.bottom += 1;
    if (!wide.PtInRect(p) && !high.PtInRect(p)) return kNoHit;
    const double dx = m_second.x - m_first.x, dy = m_second.y - m_first.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    // Coinciding points have no direction, and the divisions below need a length above zero.
    if (length == 0) return kNoHit;
    const double along = ((x - m_first.x) * dx + (y - m_first.y) * dy) / length;
    // Projects the point on the line and measures its signed distance from it. For (0,0) to
    // (30,40) and the point (10,0), along is 300 / 50 = 6 and across is -400 / 50 = -8, a hit with
    // a tolerance of 10.
    const double across = (-(x - m_first.x) * dy + (y - m_first.y) * dx) / length;
    if (along < 0 || along > length) return kNoHit;
    return across >= -m_nTolerance && across <= m_nTolerance ? kLine : kNoHit;
}

bool CGuideLine::InLimit(CPoint a, CPoint b) const {
    if (m_limit.IsRectEmpty()) return true;
    auto in = [this](CPoint p) {
        // Right and bottom count as inside here, unlike in PtInRect.
        return p.x >= m_limit.left && p.x <= m_limit.right && p.y >= m_limit.top && p.y <= m_limit.bottom;
    };
    return in(a) && in(b);
}

void CGuideLine::XorLine(HDC dc, CPoint a, CPoint b) const {
    HPEN pen = CreatePen(PS_SOLID, m_nPenWidth, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(dc, pen);
    const int rop = SetROP2(dc, R2_XORPEN);
    MoveToEx(dc, a.x, a.y, nullptr);
    LineTo(dc, b.x, b.y);
    SetROP2(dc, rop);
    SelectObject(dc, old);
    DeleteObject(pen);
}

bool CGuideLine::Track(CWnd* window, int x, int y, int hit) {
    if (!window || !window->m_hWnd) return false;
    if (hit != kFirst && hit != kSecond && hit != kLine) return false;
    if (!InLimit(m_first, m_second)) return false;
    CRect confine;
    if (m_limit.IsRectEmpty()) {
        window->GetClientRect(&confine);
    } else if (hit != kLine) {
        confine = m_limit;
    } else {
        // Moved by the offset from the click, both points must stay in the limit.
        const int left = std::min(m_first.x, m_second.x), right = std::max(m_first.x, m_second.x);
        const int top = std::min(m_first.y, m_second.y), bottom = std::max(m_first.y, m_second.y);
        // With a limit of 0 to 100, a line from x = 20 to 60 and a click at 25, the mouse may run
        // from 5 up to 65.
        confine = CRect(m_limit.left + (x - left), m_limit.top + (y - top), m_limit.right - (right - x),
                        m_limit.bottom - (bottom - y));
    }
    if (confine.IsRectEmpty()) return false;
    // The platform has no cursor confinement or capture: the points the
    // loop takes are held inside the confinement rectangle instead.
    auto hold = [&confine](CPoint m) {
        // The far edges are exclusive, hence the -1; the empty check above guarantees a valid
        // range for clamp.
        m.x = std::clamp<LONG>(m.x, confine.left, confine.right - 1);
        m.y = std::clamp<LONG>(m.y, confine.top, confine.bottom - 1);
        return m;
    };
    HDC dc = ::GetDC(window->m_hWnd);
    XorLine(dc, m_first, m_second);
    const CPoint startFirst = m_first, startSecond = m_second;
    bool cancelled = false, done = false;
    MSG msg;
    while (!done && GetMessage(&msg, nullptr, 0, 0) > 0) {
        switch (msg.message) {
            case WM_RBUTTONDOWN:
                cancelled = done = true;
                break;
            case WM_KEYDOWN:
                if (msg.wParam == VK_ESCAPE) cancelled = done = true;
                break;
            case WM_MOUSEMOVE:
            case WM_LBUTTONUP: {
                // The signed casts keep coordinates left of or above the window negative.
                const CPoint m = hold(CPoint(static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))));
                CPoint a = m_first, b = m_second;
                if (hit == kFirst) a = m;
                else if (hit == kSecond) b = m;
                else {
                    // Offsets are taken from the starting points, not the last position, so steps
                    // cannot add up to an error.
                    a = CPoint(startFirst.x + m.x - x, startFirst.y + m.y - y);
                    b = CPoint(startSecond.x + m.x - x, startSecond.y + m.y - y);
                }
                if (a != m_first || b != m_second) {
                    XorLine(dc, a, b);
                    XorLine(dc, m_first, m_second);
                    if (InLimit(a, b)) {
                        m_first = a;
                        m_second = b;
                    }
                }
                if (msg.message == WM_LBUTTONUP) done = true;
                break;
            }
            default:
                // Other messages are still dispatched, so windows go on painting during the drag.
                TranslateMessage(&msg);
                DispatchMessage(&msg);
        }
    }
    ::ReleaseDC(window->m_hWnd, dc);
    if (cancelled) {
        m_first = startFirst;
        m_second = startSecond;
    }
    return !cancelled;
}

void CGuideLine::Draw(CDC* dc) const {
    if (!dc) return;
    CRect r(m_first, m_second);
    r.NormalizeRect();
    r.right += 1;
    r.bottom += 1;
    dc->InvertRect(&r);
}
