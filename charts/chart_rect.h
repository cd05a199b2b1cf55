#pragma once

// A rectangle as Windows keeps it: right and bottom one past the last pixel. The charts lay out
// their areas and plots in this form because their pixel arithmetic counts that way.
struct ChartRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const ChartRect&) const = default;
};
