#pragma once

// The model behind one chart window: what it shows (contract, cycle, indicators, order lines),
// the layout of its areas, the visible bars, the value range of each area, the view flags and
// the pointer state, with the pure steps that compute them and map data to pixels. Painting is
// graph_paint.h; the window and its gestures build on both.
//
// The indicators' data belong to the strategy engine, which changes them on its data thread
// under the engine lock. The painting and the operations a gesture calls (zoom, cursor keys,
// curve hit test, tool anchors) take that lock; a caller of the range steps alone holds it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "charts/chart_rect.h"
#include "charts/kline/line_order.h"
#include "charts/kline/quotation.h"
#include "charts/kline/series_cache.h"
#include "records/bar_record.h"
#include "refdata/reference_records.h"
#include "strategy/policy_info.h"

// A pixel coordinate from a computed one: truncated towards zero, NaN and overflow kept in
// range, so that no data value can make a drawing step misbehave.
inline int Chart_ToPixel(double value) {
    if (std::isnan(value)) return 0;
    return static_cast<int>(std::clamp(value, -1.0e7, 1.0e7));
}

struct ToolData; // the chart's drawing tools, signals and text remarks

enum GraphType : int {
    kGraphKline = 0,
    kGraphTimeShare = 1,
    kGraphCloseLine = 2,
    kGraphValueCurve = 3,
};

struct ChartPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ChartPoint&) const = default;
};

// The value range of one area. An area without data keeps the reset pair, max below min.
struct ValueRange {
    static constexpr double kResetMax = -999999;
    static constexpr double kResetMin = 999999;
    double max = kResetMax;
    double min = kResetMin;
    bool Drawable() const { return min < max; }
    bool operator==(const ValueRange&) const = default;
};

// y of the values of one area, as ValueToY maps them, with the area looked up once.
struct ValueMapper {
    double max = 0;
    double span = 1;
    double height = 0;
    double origin = 0; // the area's top, or its bottom with the inverted axis
    bool inverted = false;
    int operator()(double value) const {
        const double offset = (max - value) * height / span;
        return Chart_ToPixel(inverted ? origin - offset : offset + origin);
    }
};

// The standard cursors the window shows for the hover kinds while no tool is armed.
enum class ChartCursor { Arrow, SizeNS, SizeNWSE, SizeWE, Hand };

// What lies under the pointer.
enum HoverKind : int {
    kHoverNothing = 0,
    kHoverAreaBorder = 1,
    kHoverIndicator = 2,
    kHoverSignal = 3,
    kHoverPointTool = 4,
    kHoverTwoPointTool = 5,
    kHoverThreePointTool = 6,
    kHoverDrawOrder = 7,
    kHoverPositionLine = 8,
    kHoverPanelBorder = 9,
};

// Indicators bound to another contract than the chart's.
struct ContractIndicators {
    std::string contractCode;
    std::vector<IndicatorInfo*> indicators;
};

// One trading session of the time-share chart, seconds since 1970.
struct TradingSession {
    std::int64_t begin = 0;
    std::int64_t end = 0;
};

// What the screen shows of a K-line or close-line chart once the paints asked for are done. A
// tick that leaves the layout as it was can change only the newest bar's strip, the title lines,
// the countdown and the areas whose value range moved.
struct PaintedFrame {
    struct Layout {
        ChartRect client;
        ChartRect mainArea;
        std::vector<ChartRect> areas;
        int firstVisible = 0;
        int lastVisible = -1;
        int barCount = 0;
        double barWidth = 0;
        bool showQuotation = false;
        bool invertedAxis = false;
        bool operator==(const Layout&) const = default;
    };
    Layout layout;
    std::vector<ValueRange> ranges; // the main area first, then each indicator area
    BarRecord newest{};             // of the first K-line output; all zero without bars
    std::string statusText;
};

class CStockGraph {
public:
    static constexpr double kNoBarsTime = 99999999999.0;
    static constexpr int kMaxIndicatorAreas = 8;

    CStockGraph();
    ~CStockGraph();
    CStockGraph(const CStockGraph&) = delete;
    CStockGraph& operator=(const CStockGraph&) = delete;

    // --- Description (the container fills it) ---
    int cycleValue = 1;
    int cycleUnit = 60; // seconds per unit
    int unitDataSource = 1;
    std::string marketCode = "CFFEX"; // texts are GBK
    std::string marketName = "中金所";
    std::string contractCode = "IFZL";
    std::string contractName = "股指";
    int nDot = 1;
    double tickSize = 0.2;
    double basePrice = 0;
    InstrumentRecord instrument{};
    std::vector<IndicatorInfo*> klineIndicators;     // graph types 0, 2 and 3, in drawing order
    std::vector<IndicatorInfo*> timeShareIndicators; // graph type 1
    std::vector<ContractIndicators> contractGroupA;
    std::vector<ContractIndicators> contractGroupB;
    ToolData* toolData = nullptr;
    CodeLineOrders* lineOrders = nullptr;
    bool perContractLineOrders = true;
    std::string statusText;
    int graphType = kGraphKline;

    // --- Layout (pixels) ---
    int topMargin = 18;
    int leftMargin = 3;
    int rightMargin = 50;
    int bottomMargin = 15;
    int panelWidth = 250;
    int panelGap = 5;
    int rightBlank = 30;
    double barWidth = 11.0;
    ChartRect client;
    ChartRect inner;
    ChartRect mainArea;
    std::vector<ChartRect> areas; // the indicator areas, top to bottom
    std::vector<double> areaRatios;

    // --- View state ---
    int firstVisible = 0;
    int lastVisible = -1;
    int rightEdge = 0;
    int barCount = 0;
    bool followLatest = true;
    double firstBarTime = 0;
    double lastBarTime = kNoBarsTime;
    bool showQuotation = false;
    bool invertedAxis = false;
    bool showTradeSignals = true;
    bool crosshair = false;
    std::vector<ValueRange> ranges; // the main area first, then each indicator area
    int timeShareDays = 1;
    std::vector<TradingSession> sessions; // oldest first
    int daysLoaded = 0;
    double totalTradingSeconds = 0;
    double timeSharePriceStep = 0.2;

    // --- Pointer state (the window's gestures set it) ---
    ChartPoint pointer;
    ChartPoint pressPoint{-1, -1}; // the last left or right press, for the indicator titles
    bool hasPressPoint = false;
    ChartPoint downPoint; // where the left button went down
    bool buttonHeld = false;
    int lastVisibleAtPress = 0;
    int rightBlankAtPress = 0;
    int hoverKind = 0;
    int hoverIndex = -1;
    int selectedIndex = 0;    // the tool, signal or line being moved
    int selectedOrderRef = 0; // the reference of the draw-line order being dragged
    const IndicatorInfo* hoverIndicator = nullptr;
    const IndicatorInfo* selectedIndicator = nullptr;
    int m_OperatorMode = 0;
    bool borderDrag = false;
    int dragBorderY = 0;
    int dragBorderIndex = -1;
    bool positionLineDrag = false; // the price preview of a dragged position line or the draw-order tool
    ChartCursor cursor = ChartCursor::Arrow;

    // Moves the system pointer to a client point (the window installs it; may stay empty).
    std::function<void(ChartPoint)> movePointer;
    std::function<void()> repaint;

    // Empty until a K-line or close-line paint, and after a paint of another type.
    std::optional<PaintedFrame> paintedFrame;

    RecentTicks recentTicks;
    // Block summaries of the drawn series, for the value ranges and the merged columns.
    SeriesCache seriesCache;

    // The contract's code and its catalogue record: names, market, decimals and tick size.
    void TakeInstrument(const std::string& code, const InstrumentRecord& record);
    // Graph type and the left margin that goes with it.
    void SetGraphType(int type);
    const std::vector<IndicatorInfo*>& Indicators() const;

    // --- Steps of every paint ---
    void Layout(const ChartRect& clientRect);
    void VisibleRange();
    void TimeShareVisibleRange();
    void ValueCurveVisibleRange();
    void CalMinMaxPrice(bool closesOnly);
    void TimeShareMinMax();
    void ValueCurveMinMax();

    // --- Mapping ---
    int AreaCount() const { return 1 + static_cast<int>(areas.size()); }
    // Area 0 is the main area, k the k-th indicator area; null beyond them.
    const ChartRect* Area(int area) const;
    const ValueRange* Range(int area) const;
    // The right edge of bar i's cell, unrounded.
    double BarRight(int i) const { return mainArea.right - rightBlank - (lastVisible - i) * barWidth; }
    // The bar whose cell holds x.
    int BarAtX(int x) const;
    // y of a value in an area by its range (inverted with the axis); 0 without a range.
    int ValueToY(int area, double value) const { return Mapper(area)(value); }
    ValueMapper Mapper(int area) const;
    // The value at y in an area; the inverse of ValueToY.
    double ValueAtY(int area, int y) const;
    double PriceAtY(int y) const { return ValueAtY(0, y); }
    ChartPoint PriceToPoint(double price, int bar) const;
    ChartPoint TimePriceToPoint(double time, double price) const;
    double TimeToSessionFraction(double time) const;
    double ShownSessionSeconds() const;
    int FirstShownSession() const;

    // The bar whose time is `time` among bars[low..high] by bisection: times equal within 0.01,
    // else the last bar probed (0 without bars).
    static int BarIndexOfTime(const std::vector<BarRecord>& bars, double time, int low, int high);
    // x of bar i's centre, where its anchors and signals stand.
    int BarCentreX(int bar) const { return Chart_ToPixel(BarRight(bar)) + static_cast<int>(-0.5 * barWidth); }
    // The bar under x, the division truncated towards zero; -1 outside 0..bars - 1.
    int BarIndexAtX(int x) const;
    // The bar time under a point; -1 without a bar there.
    double TimeAtPoint(ChartPoint p) const;
    double TimeShareTimeAtPoint(ChartPoint p) const;
    // The price at a point in the area it lies in; 0 without ranges, -999999 outside every area.
    double PriceAtPoint(ChartPoint p) const;

    // --- Pointer (no tool armed) ---
    void OnMouseMove(int x, int y);
    void OnLButtonDown(int x, int y);
    void OnLButtonUp(int x, int y);
    void OnTimeShareMouseMove(int x, int y);
    void OnTimeShareLButtonDown(int x, int y);
    void OnTimeShareLButtonUp(int x, int y);

    // --- Drawing tools: hit tests set the hover index; deletion by hover kind and index ---
    bool HitTestSignal(int x, int y);
    bool HitTestPointTool(int x, int y);
    bool HitTestTwoPointTool(int x, int y);
    bool HitTestThreePointTool(int x, int y);
    bool DeleteHoveredTool();

    // --- Keys and zoom ---
    void MoveCursorBy(int n);
    void MoveCursorToBar(int bar);
    void Zoom(bool zoomIn);

    // --- Binding of indicator records ---
    void BindKLineIndicator(IndicatorInfo* info, const std::string& code);
    void BindTimeShareIndicator(IndicatorInfo* info, const std::string& code);
    void CompactAreas();
    void CompactTimeShareAreas();

    // --- Hit tests ---
    int HitTestArea(int x, int y) const;
    int AreaIndexAt(int x, int y) const;
    bool HitTestAreaBorder(int x, int y);
    bool HitTestCurve(int x, int y);
    bool HitTestDrawOrder(int x, int y);
    bool HitTestPositionLine(int x, int y);

    void AddTickDetail(const TickRecord& tick) { recentTicks.Add(tick); }

    // The bars of the first (or last) indicator of a list whose outputs hold a K-line output.
    static const std::vector<BarRecord>* KlineBars(const std::vector<IndicatorInfo*>& list, bool last,
                                                   bool firstOutputOnly = false);
    // The bar period in seconds.
    int BarPeriod() const { return cycleValue * cycleUnit; }

private:
    void VisibleRangeOver(int count, double firstTime, double lastTime);
    void DetectHover(int x, int y);
    void DragBorder(int y);
    void ApplyDraggedBorder();
    void PressSelects();
    void DragSelected(int x, int y);
    // Shifts saved anchor times by whole bars; false (nothing changed) when one leaves the bars.
    bool ShiftTimes(const double* saved, double* times, int count, int barOffset) const;
    // Resets the ranges and takes in the visible values of the list's line and K-line outputs.
    void AccumulateRanges(const std::vector<IndicatorInfo*>& list, bool closesOnly);
    // Takes in the visible values of a line.
    void AccumulateLine(ValueRange& range, const std::vector<PlotPoint>& points);
    void WidenRanges();
};
