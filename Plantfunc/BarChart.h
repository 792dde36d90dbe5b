// The chart control of the graph dialogs: labelled rows of one or more
// coloured bar series, a titled value axis on the left and a second titled
// axis on the right, each with automatic or set scaling.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

constexpr const char* kBarChartClass = "ZrmBarChart";

struct BarChartAxis {
    std::string title;
    bool automatic = true;
    double minimum = 0.0, maximum = 0.0;
    int divisions = 5;
};

struct BarChartModel {
    int chartType = 1;  // 1: bars
    int rows = 0, columns = 0;
    std::vector<std::string> rowLabels;       // one per row
    std::vector<std::vector<double>> values;  // [row][column]
    std::vector<COLORREF> seriesColours;      // one per column
    BarChartAxis axis[3];                     // 0 category, 1 value, 2 second value

    void SetRowCount(int n);
    void SetColumnCount(int n);
    void SetValue(int row, int column, double v);  // 1-based, as the grid counts
    void SetRowLabel(int row, const std::string& text);
    void SetSeriesColour(int series, int red, int green, int blue);
    // The scale of value axis 1 as drawn: its set maximum, or the largest value rounded up.
    double DrawnMaximum() const;
};

// Registers the window class (once per process).
void RegisterBarChartClass();
// The model of a chart window (null for another window).
BarChartModel* BarChartOf(HWND chart);
