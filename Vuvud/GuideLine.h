// A guide line of the picture editor: a straight line between two points
// that is hit-tested, dragged with the mouse and drawn inverted.
#pragma once

#include <afxwin.h>

class CGuideLine {
public:
    enum : int { kNoHit = -1, kFirst = 0, kSecond = 2, kLine = 8 };

    void SetPoints(CPoint first, CPoint second) {
        m_first = first;
        m_second = second;
    }
    CPoint First() const { return m_first; }
    CPoint Second() const { return m_second; }
    bool IsHorizontal() const { return m_first.y == m_second.y; }
    bool IsVertical() const { return m_first.x == m_second.x; }

    // 0 on the first point's handle, 2 on the second's, 8 on the line, -1 elsewhere.
    int HitTest(int x, int y) const;
    CRect HandleRect(CPoint end) const;
    // Drags the line until the left button is released (true) or the drag
    // is cancelled by Escape or the right button (false, the line put back).
    bool Track(CWnd* window, int x, int y, int hit);
    // Inverts the line's pixels, both ends included.
    void Draw(CDC* dc) const;

    int m_nPenWidth = 1;
    COLORREF m_crLine = RGB(255, 255, 255), m_crHandle = RGB(255, 255, 255);
    int m_nHandleWidth = 8, m_nHandleHeight = 8;
    int m_nTolerance = 10;
    CRect m_limit;  // empty: no limit

private:
    bool InLimit(CPoint a, CPoint b) const;
    void XorLine(HDC dc, CPoint a, CPoint b) const;
    CPoint m_first{0, 0}, m_second{0, 0};
};
