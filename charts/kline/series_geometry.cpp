#include "charts/kline/series_geometry.h"

CandleGeometry Candle_Geometry(double x, double w, int yOpen, int yClose) {
    CandleGeometry c;
    c.wickX = Chart_ToPixel(x - 0.5 * w);
    c.bodyLeft = Chart_ToPixel(x - 0.9 * w);
    c.bodyRight = Chart_ToPixel(x - 0.1 * w) + 1;
    c.bodyTop = std::min(yOpen, yClose);
    c.bodyBottom = std::max(yOpen, yClose) + 1;
    return c;
}
