// The bar chart control: a model per window, painted with GDI.
#include "BarChart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Keeps the numbers of a chart in a model and draws them as bars with GDI. ChartProc creates the
// model with the window and deletes it with the window, and BarChartOf hands it out from the
// window's user data. Callers set the row and column counts first, then values, labels and
// colours, since the setters ignore positions outside the counts. The setters do not repaint;
// Paint reads the model at the next WM_PAINT.
void BarChartModel::SetRowCount(int n) {
    rows = std::max(0, n);
    rowLabels.resize(static_cast<size_t>(rows));
    values.resize(static_cast<size_t>(rows));
    for (auto& r : values) r.resize(static_cast<size_t>(columns), 0.0);
}

// Resizes every row as SetRowCount does, so the two counts may be set in either order. Kept
// columns hold their values; new ones start at 0 in blue.
void BarChartModel::SetColumnCount(int n) {
    columns = std::max(0, n);
    seriesColours.resize(static_cast<size_t>(columns), RGB(0, 0, 255));
    for (auto& r : values) r.resize(static_cast<size_t>(columns), 0.0);
}

void BarChartModel::SetValue(int row, int column, double v) {
    if (row < 1 || row > rows || column < 1 || column > columns) return;
    values[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)] = v;
}

void BarChartModel::SetRowLabel(int row, const std::string& text) {
    if (row >= 1 && row <= rows) rowLabels[static_cast<size_t>(row - 1)] = text;
}

// Just the low byte of each part is used, so 256 counts as 0.
void BarChartModel::SetSeriesColour(int series, int red, int green, int blue) {
    if (series >= 1 && series <= columns)
        seriesColours[static_cast<size_t>(series - 1)] = RGB(red & 0xFF, green & 0xFF, blue & 0xFF);
}

double BarChartModel::DrawnMaximum() const {
    if (!axis[1].automatic) return axis[1].maximum;
    double top = 0.0;
    for (const auto& r : values)
        for (double v : r) top = std::max(top, v);
    // top starts at 0, so it is 0 when no value is positive, and the logarithm below would have no
    // finite result.
    if (top <= 0.0) return 1.0;
    // The step is the power of ten at or below the largest value: 230 gives a step of 100 and a
    // maximum of 300, 37 gives 10 and 40, while 200 stays 200.
    const double step = std::pow(10.0, std::floor(std::log10(top)));
    return std::ceil(top / step) * step;
}

namespace {

void Text(HDC dc, int x, int y, const std::string& t, UINT align) {
    SetTextAlign(dc, align);
    TextOut(dc, x, y, t.c_str(), static_cast<int>(t.size()));
}

void Paint(HWND hwnd, HDC dc) {
    const BarChartModel* m = BarChartOf(hwnd);
    RECT rc;
    GetClientRect(hwnd, &rc);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &rc, white);
    DeleteObject(white);
    if (!m) return;
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    const int left = rc.left + 46, right = rc.right - 40, top = rc.top + 18, bottom = rc.bottom - 34;
    if (right <= left || bottom <= top) return;
    const double lo = m->axis[1].automatic ? 0.0 : m->axis[1].minimum;
    double hi = m->DrawnMaximum();
    // An empty range would divide by zero in the bar height and break the rule of clamp that lo is
    // not above hi.
    if (hi <= lo) hi = lo + 1.0;
    const int divisions = std::max(1, m->axis[1].divisions);
    HPEN grid = CreatePen(PS_SOLID, 1, RGB(200, 200, 200));
    HPEN axisPen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, grid);
    for (int d = 0; d <= divisions; ++d) {
        const int y = bottom - (bottom - top) * d / divisions;
        MoveToEx(dc, left, y, nullptr);
        LineTo(dc, right, y);
        char t[32];
        std::snprintf(t, sizeof t, "%g", lo + (hi - lo) * d / divisions);
        Text(dc, left - 4, y - 6, t, TA_RIGHT | TA_TOP);
        // The second axis puts its own numbers on the same grid lines; the bars are scaled by axis
        // 1 alone.
        if (!m->axis[2].automatic) {
            std::snprintf(t, sizeof t, "%g",
                          m->axis[2].minimum + (m->axis[2].maximum - m->axis[2].minimum) * d / divisions);
            Text(dc, right + 4, y - 6, t, TA_LEFT | TA_TOP);
        }
    }
    SelectObject(dc, axisPen);
    MoveToEx(dc, left, top, nullptr);
    LineTo(dc, left, bottom);
    LineTo(dc, right, bottom);
    Text(dc, left, rc.top + 2, m->axis[1].title, TA_LEFT | TA_TOP);
    if (!m->axis[2].title.empty()) Text(dc, right, rc.top + 2, m->axis[2].title, TA_RIGHT | TA_TOP);
    if (m->rows > 0 && m->columns > 0) {
        // Whole pixels: a width of 300 with 7 rows gives 42 each and leaves 6 unused at the right.
        const int slot = (right - left) / m->rows;
        // Labels wider than their row take two lines of labels, every second one lower.
        bool stagger = false;
        for (const std::string& label : m->rowLabels) {
            SIZE size{};
            GetTextExtentPoint32(dc, label.c_str(), static_cast<int>(label.size()), &size);
            stagger = stagger || size.cx > slot - 2;
        }
        // Two columns in a slot of 42 get (42 - 4) / 2 = 19 pixels each.
        const int bar = std::max(1, (slot - 4) / m->columns);
        for (int r = 0; r < m->rows; ++r) {
            const int x0 = left + r * slot + 2;
            for (int c = 0; c < m->columns; ++c) {
                const double v = std::clamp(m->values[static_cast<size_t>(r)][static_cast<size_t>(c)], lo, hi);
                // After the clamp a value above the scale fills the full height and one below it
                // has no bar. On a scale of 0 to 40 and a height of 200, 30 gives 150.
                const int h = static_cast<int>((v - lo) / (hi - lo) * (bottom - top));
                RECT b{x0 + c * bar, bottom - h, x0 + (c + 1) * bar, bottom};
                HBRUSH brush = CreateSolidBrush(m->seriesColours[static_cast<size_t>(c)]);
                FillRect(dc, &b, brush);
                DeleteObject(brush);
            }
            Text(dc, x0 + slot / 2, bottom + 4 + (stagger && r % 2 ? 12 : 0), m->rowLabels[static_cast<size_t>(r)],
                 TA_CENTER | TA_TOP);
        }
    }
    // The pens must be out of the device context before they are deleted below.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldFont);
    DeleteObject(grid);
    DeleteObject(axisPen);
}

LRESULT CALLBACK ChartProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
        case WM_CREATE:
            SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new BarChartModel));
            return 0;
        case WM_DESTROY:
            // A pointer got from BarChartOf ends here with its window. Clearing the user data
            // makes later calls return null.
            delete BarChartOf(hwnd);
            SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            Paint(hwnd, dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
    }
    return DefWindowProc(hwnd, msg, w, l);
}

}  // namespace

void RegisterBarChartClass() {
    WNDCLASS existing{};
    if (GetClassInfo(nullptr, kBarChartClass, &existing)) return;
    WNDCLASS wc{};
    wc.lpfnWndProc = ChartProc;
    wc.lpszClassName = kBarChartClass;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClass(&wc);
}

BarChartModel* BarChartOf(HWND chart) {
    if (!chart) return nullptr;
    char cls[32] = {};
    GetClassName(chart, cls, sizeof cls);
    // Other windows may keep something else in their user data, so the class is checked before the
    // value is taken for a model.
    if (std::string(cls) != kBarChartClass) return nullptr;
    return reinterpret_cast<BarChartModel*>(GetWindowLongPtr(chart, GWLP_USERDATA));
}
