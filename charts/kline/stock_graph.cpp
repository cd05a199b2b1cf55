/*
 * Works out where a chart's bars and values fall on the screen, and which bar, area or line lies
 * under a point. Layout splits the client rectangle into areas, a visible-range method then picks
 * the bars that fit the main area, and a min-max method takes the value range of each area over
 * those bars. The steps need that order, since each reads what the one before it stored. Mapping,
 * hit tests, zoom and cursor moves work from the stored areas, ranges and lastVisible. Some
 * methods that read series or orders take a lock themselves; the others leave that to the caller.
 */
#include "charts/kline/stock_graph.h"

#include <algorithm>
#include <cmath>

#include "charts/kline/line_order_store.h"
#include "platform/debug_output.h"
#include "strategy/policy_engine.h"

namespace {

bool HasKlineFirst(const IndicatorInfo* info) {
    return info != nullptr && info->outputCount > 0 && info->outputs[0].targetStyle == kStyleKline &&
           info->outputs[0].kline != nullptr;
}

// Loops over a record's outputs take their limit from here, so a count that is negative or too
// large cannot lead them out of 0..kMaxOutputs.
int OutputCount(const IndicatorInfo& info) {
    return std::clamp(info.outputCount, 0, IndicatorInfo::kMaxOutputs);
}

// The area a record draws in: 0 main, k the k-th indicator area.
int AreaOf(const IndicatorInfo& info) {
    return info.numShowRect < 0 ? 0 : info.numShowRect;
}

// The extremes of a range without numbers are -infinity and +infinity, which leave the range as it
// was. The two sides are tested apart, so one that is not a number does not cost the other.
void Accumulate(ValueRange& range, double high, double low) {
    if (!std::isnan(high)) range.max = std::max(range.max, high);
    if (!std::isnan(low)) range.min = std::min(range.min, low);
}

} // namespace

CStockGraph::CStockGraph() {
    platform::DebugOutput("构造图形控件");
}

CStockGraph::~CStockGraph() {
    platform::DebugOutput("释放图形控件");
}

// The margin only shows after the next Layout, which reads it for inner.left.
void CStockGraph::SetGraphType(int type) {
    graphType = type;
    leftMargin = type == kGraphTimeShare ? 50 : 3;
}

const std::vector<IndicatorInfo*>& CStockGraph::Indicators() const {
    return graphType == kGraphTimeShare ? timeShareIndicators : klineIndicators;
}

// The bars of the first record that has a K-line output or, with `last`, of the last such record.
// Within a record the first K-line output counts; firstOutputOnly looks no further than output 0.
// Null when nothing matches.
const std::vector<BarRecord>* CStockGraph::KlineBars(const std::vector<IndicatorInfo*>& list, bool last,
                                                     bool firstOutputOnly) {
    const std::vector<BarRecord>* found = nullptr;
    for (const IndicatorInfo* info : list) {
        if (info == nullptr) continue;
        const int outputs = firstOutputOnly ? std::min(1, OutputCount(*info)) : OutputCount(*info);
        for (int o = 0; o < outputs; ++o) {
            const IndicatorOutput& out = info->outputs[o];
            if (out.targetStyle == kStyleKline && out.kline != nullptr) {
                if (!last) return out.kline;
                found = out.kline;
                break;
            }
        }
    }
    return found;
}

// The number of indicator areas is the highest area number in use, so a gap in the numbering still
// takes up space until the areas are compacted. The split is kept as ratios of the inner height: a
// resize scales them, and only a change in the number of areas starts again from the default
// split.
void CStockGraph::Layout(const ChartRect& clientRect) {
    client = clientRect;
    inner.left = clientRect.left + leftMargin;
    inner.top = clientRect.top + topMargin;
    inner.right = clientRect.right - (showQuotation ? panelWidth : panelGap) - rightMargin;
    inner.bottom = clientRect.bottom - bottomMargin;
    int count = 0;
    for (const IndicatorInfo* info : Indicators())
        if (info != nullptr) count = std::max(count, AreaOf(*info));
    count = std::min(count, kMaxIndicatorAreas);
    const int height = inner.Height();
    if (count != static_cast<int>(areas.size())) {
        areas.assign(count, ChartRect{});
        areaRatios.clear();
        // The main area gets about 1.8 times the height of an indicator area. With a height of 400
        // and two areas, unit is 400 / 3.8 cut to 105, the main area gets 190, and the ratios
        // become 0.475 and 0.7375.
        const int unit = static_cast<int>(height / (count + 1.8));
        mainArea = {inner.left, inner.top, inner.right, inner.bottom - count * unit};
        for (int j = 0; j < count; ++j) {
            areas[j] = {inner.left, mainArea.bottom + j * unit, inner.right,
                        mainArea.bottom + (j + 1) * unit};
            areaRatios.push_back(height > 0 ? static_cast<double>(areas[j].top - inner.top) / height : 0);
        }
    }
    if (count == 0) mainArea = inner;
    if (areaRatios.empty()) return;
    // The ratios came from whole pixels: a hair of slack keeps them on those pixels.
    auto top = [&](std::size_t i) { return inner.top + static_cast<int>(height * areaRatios[i] + 1e-9); };
    mainArea = {inner.left, inner.top, inner.right, top(0)};
    // Each area ends where the next begins, and the last one runs to inner.bottom, so rounding
    // leaves neither gaps nor a spare strip.
    for (std::size_t i = 0; i < areas.size(); ++i)
        areas[i] = {inner.left, top(i), inner.right, i + 1 < areas.size() ? top(i + 1) : inner.bottom};
}

// Fits lastVisible to a series of e bars. The order matters: the growth is measured against the
// barCount and firstBarTime of the previous call, which are overwritten only afterwards.
void CStockGraph::VisibleRangeOver(int e, double firstTime, double lastTime) {
    const int c = static_cast<int>((mainArea.Width() - rightBlank) / barWidth);
    // A firstBarTime near 0 means there were no bars before, hence no view to carry along.
    // Otherwise the view moves by the growth, which keeps the same bars in sight when older ones
    // were put in front.
    if (e > barCount && std::fabs(firstBarTime) > 1) lastVisible += e - barCount;
    firstBarTime = firstTime;
    lastBarTime = lastTime;
    // Reaching the newest bar follows it again; a view scrolled past it into the empty places
    // stays there (up to c - 1 of them).
    if (lastVisible == e - 1) followLatest = true;
    if (followLatest) lastVisible = e - 1;
    barCount = e;
    if (lastVisible < 0) lastVisible = e - 1;
    if (lastVisible <= 0) lastVisible = 1;
    // Keeps the newest bar in view however far the chart is scrolled. With c = 50 and e = 200 the
    // limit is 248, and VisibleRange then gets firstVisible = 248 + 1 - 50 = 199, the newest bar.
    if (lastVisible > c + e - 2) lastVisible = c + e - 2;
}

// firstVisible comes out negative when the bars do not fill the width, so code that indexes with
// it has to clamp it to 0 first.
void CStockGraph::VisibleRange() {
    for (const IndicatorInfo* info : klineIndicators) {
        if (!HasKlineFirst(info)) continue;
        const std::vector<BarRecord>& bars = *info->outputs[0].kline;
        const int e = static_cast<int>(bars.size());
        VisibleRangeOver(e, e > 0 ? bars.front().time : 0, e > 0 ? bars.back().time : kNoBarsTime);
    }
    // Counts the empty places in the right blank too: 25 pixels of blank at a bar width of 10 add
    // 2.
    rightEdge = lastVisible + static_cast<int>(rightBlank / barWidth);
    firstVisible = lastVisible + 1 - static_cast<int>((mainArea.Width() - rightBlank) / barWidth);
}

// Only the first output of the first record sets the range here. Without such a line lastVisible
// stays as it was, and firstVisible is still worked out again from the current width.
void CStockGraph::ValueCurveVisibleRange() {
    const IndicatorInfo* info = klineIndicators.empty() ? nullptr : klineIndicators.front();
    if (info != nullptr && info->outputCount > 0 && info->outputs[0].targetStyle == 0 &&
        info->outputs[0].line != nullptr) {
        const std::vector<PlotPoint>& points = *info->outputs[0].line;
        const int e = static_cast<int>(points.size());
        VisibleRangeOver(e, e > 0 ? points.front().time : 0, e > 0 ? points.back().time : kNoBarsTime);
        rightEdge = lastVisible + static_cast<int>(rightBlank / barWidth);
    }
    firstVisible = lastVisible - static_cast<int>((mainArea.Width() - rightBlank) / barWidth) + 1;
}

// Index of the first session to show, counted back from the newest. With 12 sessions over 4 loaded
// days and 2 days to show, 12 - 12 / 4 * 2 = 6. The division comes first and gives whole sessions
// per day. With no days loaded the result is one past the last session, which callers take as
// nothing to show.
int CStockGraph::FirstShownSession() const {
    const int count = static_cast<int>(sessions.size());
    if (daysLoaded <= 0) return count;
    return std::max(0, count - count / daysLoaded * timeShareDays);
}

// The first record that starts with a K-line decides, and later ones are not looked at.
void CStockGraph::TimeShareVisibleRange() {
    for (const IndicatorInfo* info : timeShareIndicators) {
        if (!HasKlineFirst(info)) continue;
        const std::vector<BarRecord>& bars = *info->outputs[0].kline;
        if (bars.empty()) {
            firstBarTime = 0;
            lastBarTime = kNoBarsTime;
            return;
        }
        firstBarTime = bars.front().time;
        lastBarTime = bars.back().time;
        const int first = FirstShownSession();
        if (first >= static_cast<int>(sessions.size())) return;
        const double start = static_cast<double>(sessions[first].begin);
        lastVisible = static_cast<int>(bars.size()) - 1;
        // Searches back from the newest bar for the start of the first shown session. A bar
        // exactly at the start is included; if the bar found is earlier, the one after it is the
        // first to show.
        for (int i = lastVisible; i >= 0; --i) {
            const double t = bars[i].time;
            if (t <= start) {
                firstVisible = t == start ? i : i + 1;
                break;
            }
        }
        return;
    }
}

void CStockGraph::WidenRanges() {
    for (int a = 0; a < AreaCount(); ++a) {
        ValueRange& r = ranges[a];
        if (r.max < r.min) continue; // no data: the steps draw nothing
        // A flat series would have a span of 0, and the margin below, being a share of the span,
        // would add nothing. A tick on each side opens it first: 100 with a tick of 0.5 becomes
        // 99.5..100.5.
        if (r.max - r.min < tickSize) {
            r.max += tickSize;
            r.min -= tickSize;
        }
        const int height = Area(a)->Height();
        if (height <= 0) continue;
        // Leaves room above and below, scaled to the area's height: a range of 100..200 in 400
        // pixels gets 100 * 20 / 400 = 5 on each side, so 95..205.
        const double margin = (r.max - r.min) * 20 / height;
        r.max += margin;
        r.min -= margin;
    }
}

// The line may end before the visible bars do. `to` then falls below the first index, the query
// returns an empty range, and `range` is left alone.
void CStockGraph::AccumulateLine(ValueRange& range, const std::vector<PlotPoint>& points) {
    const int to = std::min(lastVisible, static_cast<int>(points.size()) - 1);
    const SeriesExtremes e = seriesCache.Values(points).Range(std::max(firstVisible, 0), to);
    Accumulate(range, e.max, e.min);
}

// Starts from empty ranges, so nothing carries over from the previous view. Records whose area was
// not laid out are skipped, as they have no entry in ranges. With closesOnly a K-line counts by
// its closes instead of its highs and lows.
void CStockGraph::AccumulateRanges(const std::vector<IndicatorInfo*>& list, bool closesOnly) {
    ranges.assign(AreaCount(), ValueRange{});
    const int from = std::max(firstVisible, 0);
    for (const IndicatorInfo* info : list) {
        if (info == nullptr || AreaOf(*info) >= AreaCount()) continue;
        ValueRange& range = ranges[AreaOf(*info)];
        for (int o = 0; o < OutputCount(*info); ++o) {
            const IndicatorOutput& out = info->outputs[o];
            if (out.targetStyle == kStyleLine && out.line != nullptr) {
                AccumulateLine(range, *out.line);
            } else if (out.targetStyle == kStyleKline && out.kline != nullptr) {
                const std::vector<BarRecord>& bars = *out.kline;
                const int to = std::min(lastVisible, static_cast<int>(bars.size()) - 1);
                if (closesOnly) {
                    const SeriesExtremes e = seriesCache.Bars(bars, BarField::Close).Range(from, to);
                    Accumulate(range, e.max, e.min);
                } else {
                    Accumulate(range, seriesCache.Bars(bars, BarField::High).Range(from, to).max,
                               seriesCache.Bars(bars, BarField::Low).Range(from, to).min);
                }
            }
        }
    }
}

void CStockGraph::CalMinMaxPrice(bool closesOnly) {
    AccumulateRanges(klineIndicators, closesOnly);
    WidenRanges();
}

// The main area does not keep the range of its data: it is centred on basePrice with five equal
// steps on each side. The indicator areas keep the plain extremes, without the margin of
// WidenRanges.
void CStockGraph::TimeShareMinMax() {
    AccumulateRanges(timeShareIndicators, false);
    ValueRange& main = ranges[0];
    double spread = 0;
    if (lastVisible >= firstVisible && main.max >= main.min)
        spread = std::max(std::fabs(main.max - basePrice), std::fabs(basePrice - main.min));
    const double step = timeSharePriceStep;
    // The step grows by itself until five of them cover the spread; start near the answer so
    // that a wide spread does not take a long walk.
    int k = 1;
    if (step > 0) {
        // Rounding down and taking one off puts the start at or below the answer, and the loop
        // does the rest. With a step of 0.5 and a spread of 7, 7 / 2.5 is cut to 2, so k starts at
        // 1 and stops at 3, where 5 * 1.5 = 7.5 covers it. The 1e9 limit keeps the conversion to
        // int within range.
        k = std::max(1, static_cast<int>(std::min(spread / (5 * step), 1e9)) - 1);
        while (spread > 5 * (k * step))
            ++k;
    }
    main.max = basePrice + 5 * (k * step);
    main.min = basePrice - 5 * (k * step);
}

// Unlike AccumulateRanges, this takes only the first output of each record.
void CStockGraph::ValueCurveMinMax() {
    ranges.assign(AreaCount(), ValueRange{});
    for (const IndicatorInfo* info : klineIndicators) {
        if (info == nullptr || AreaOf(*info) >= AreaCount() || info->outputCount <= 0) continue;
        const IndicatorOutput& out = info->outputs[0];
        if (out.targetStyle != 0 || out.line == nullptr) continue;
        AccumulateLine(ranges[AreaOf(*info)], *out.line);
    }
    WidenRanges();
}

// Area numbers are one above the index in `areas`, since 0 is the main area. The pointer refers to
// the chart's own rectangle, so it should not be kept across a Layout.
const ChartRect* CStockGraph::Area(int area) const {
    if (area == 0) return &mainArea;
    if (area < 0 || area > static_cast<int>(areas.size())) return nullptr;
    return &areas[area - 1];
}

// Null also for an area that exists but has had no min-max pass since it was added.
const ValueRange* CStockGraph::Range(int area) const {
    if (area < 0 || area >= static_cast<int>(ranges.size())) return nullptr;
    return &ranges[area];
}

// floor rather than a cast, so that the blank on the right gives places past lastVisible. With the
// right edge at 800, a blank of 50, a width of 10 and lastVisible 99, x = 745 is bar 99, 735 is 98
// and 755 is 100. The result may lie outside the series on either side.
int CStockGraph::BarAtX(int x) const {
    return lastVisible - static_cast<int>(std::floor((mainArea.right - x - rightBlank) / barWidth));
}

ValueMapper CStockGraph::Mapper(int area) const {
    const ChartRect* rect = Area(area);
    const ValueRange* range = Range(area);
    ValueMapper map; // without a range every value maps to 0
    if (rect == nullptr || range == nullptr || !range->Drawable()) return map;
    map.max = range->max;
    map.span = range->max - range->min;
    map.height = rect->Height();
    map.inverted = invertedAxis;
    // An inverted axis has its maximum at the bottom, so distances are measured from there.
    map.origin = invertedAxis ? rect->bottom : rect->top;
    return map;
}

// The inverse of the mapping from value to y. With a range of 90..110 in an area 200 high, 50
// pixels below the top is 110 - 50 * 20 / 200 = 105. The 0 returned when there is nothing to read
// looks the same as a real value of 0.
double CStockGraph::ValueAtY(int area, int y) const {
    const ChartRect* rect = Area(area);
    const ValueRange* range = Range(area);
    if (rect == nullptr || range == nullptr || !range->Drawable() || rect->Height() <= 0) return 0;
    const double offset = invertedAxis ? rect->bottom - y : y - rect->top;
    return range->max - offset * (range->max - range->min) / rect->Height();
}

// x is the bar's right edge, not its middle; MoveCursorToBar takes off half a bar itself.
ChartPoint CStockGraph::PriceToPoint(double price, int bar) const {
    return {Chart_ToPixel(BarRight(bar)), ValueToY(0, price)};
}

// Binary search over bars in ascending time, where times within 0.01 count as equal. Without a
// match it ends on a bar next to the time, on either side: among 10, 20, 30 the time 25 gives the
// bar at 30, but 15 gives the one at 10.
int CStockGraph::BarIndexOfTime(const std::vector<BarRecord>& bars, double time, int low, int high) {
    if (bars.empty()) return 0;
    int middle = (low + high) / 2;
    while (low < high) {
        const double diff = bars[middle].time - time;
        if (std::fabs(diff) <= 0.01) break;
        if (diff < -0.01)
            low = middle + 1;
        else
            high = middle - 1;
        middle = (low + high) / 2;
    }
    return std::clamp(middle, 0, static_cast<int>(bars.size()) - 1);
}

// Gives the default point when there is nothing to place it on. A time without a bar of its own
// lands on a neighbouring bar, as BarIndexOfTime picks it.
ChartPoint CStockGraph::TimePriceToPoint(double time, double price) const {
    const PmLockGuard lock(L"CStockGraph::TimePriceToPoint");
    if (toolData == nullptr || klineIndicators.empty()) return {};
    const std::vector<BarRecord>* bars = KlineBars(klineIndicators, true);
    if (bars == nullptr || bars->empty()) return {};
    const int bar = BarIndexOfTime(*bars, time, 0, static_cast<int>(bars->size()) - 1);
    return {BarCentreX(bar), ValueToY(0, price)};
}

double CStockGraph::ShownSessionSeconds() const {
    if (sessions.empty() || daysLoaded <= 0) return 0;
    double total = 0;
    for (std::size_t s = FirstShownSession(); s < sessions.size(); ++s)
        total += static_cast<double>(sessions[s].end - sessions[s].begin);
    return total;
}

// The share of the shown trading time that has passed at t, or -1 outside the shown sessions.
// Breaks take no room: with sessions 0..100 and 200..300, t = 150 gives 100 / 200 = 0.5 and t =
// 250 gives 0.75.
double CStockGraph::TimeToSessionFraction(double t) const {
    const double total = ShownSessionSeconds();
    const std::size_t first = FirstShownSession();
    if (total <= 0 || first >= sessions.size()) return -1.0;
    if (t < sessions[first].begin || t > sessions.back().end) return -1.0;
    double elapsed = 0;
    for (std::size_t s = first; s < sessions.size(); ++s) {
        const TradingSession& session = sessions[s];
        if (t >= session.end) {
            elapsed += static_cast<double>(session.end - session.begin);
        } else {
            if (t > session.begin) elapsed += t - session.begin;
            break;
        }
    }
    return elapsed / total;
}

// The first move only brings up the crosshair at lastVisible and ignores n; later moves count from
// the bar under the pointer.
void CStockGraph::MoveCursorBy(int n) {
    followLatest = false;
    int target = lastVisible;
    if (crosshair)
        target = BarAtX(pointer.x) + n;
    else
        crosshair = true;
    MoveCursorToBar(target);
    if (repaint) repaint();
}

// Scrolls just far enough to show the bar, then puts the pointer at its close. Only lastVisible
// changes here; firstVisible follows at the next visible-range pass. Zoom calls this while holding
// the same lock, so the lock must let its own thread in again.
void CStockGraph::MoveCursorToBar(int bar) {
    const PmLockGuard lock(L"CStockGraph::MoveCursorToBar");
    for (const IndicatorInfo* info : klineIndicators) {
        if (info == nullptr || AreaOf(*info) != 0) continue;
        for (int o = 0; o < OutputCount(*info); ++o) {
            const IndicatorOutput& out = info->outputs[o];
            if (out.targetStyle != kStyleKline || out.kline == nullptr) continue;
            const std::vector<BarRecord>& bars = *out.kline;
            if (bars.empty()) return;
            int target = std::max(bar, 0);
            // With firstVisible 40 and target 37, lastVisible goes back by 3, which makes the
            // target the leftmost bar.
            if (target < firstVisible)
                lastVisible -= firstVisible - target;
            else if (target > lastVisible && target < barCount)
                lastVisible = target;
            target = std::min(target, static_cast<int>(bars.size()) - 1);
            ChartPoint point = PriceToPoint(bars[target].close, target);
            point.x += static_cast<int>(-0.5 * barWidth);
            pointer = point;
            if (movePointer) movePointer(point);
        }
    }
}

// The limits are tested before the step, so the width can end a little beyond them: just under 60
// or just above 0.83. The view is shifted to hold a bar under the pointer only when the crosshair
// is on or the pointer is at or past the newest bar; otherwise lastVisible stays.
void CStockGraph::Zoom(bool zoomIn) {
    const PmLockGuard lock(L"CStockGraph::Zoom");
    followLatest = false;
    const double oldWidth = barWidth;
    if (zoomIn && barWidth < 50)
        barWidth *= 1.2;
    else if (!zoomIn && barWidth > 1)
        barWidth /= 1.2;
    // Uses the old width, because the pointer lies over bars drawn at that width.
    const double k = (mainArea.right - pointer.x - rightBlank) / oldWidth;
    int pointerBar = lastVisible - static_cast<int>(std::floor(k));
    if (crosshair || pointerBar >= barCount - 1) {
        pointerBar = std::min(pointerBar, barCount - 1);
        Layout(client);
        VisibleRange();
        const double w = barWidth;
        // Where the middle of the bar now falls; the view then shifts by whole bars to bring it
        // back. Zooming from 10 to 12 with the blank starting at 750, lastVisible 99 and the
        // pointer at 645 on bar 89, x is 750 - 120 - 6 = 624. floor(-21 / 12) = -2 makes
        // lastVisible 97, and the bar lands at 648.
        const int x = static_cast<int>(mainArea.right - rightBlank - (lastVisible - pointerBar) * w) -
                      static_cast<int>(std::floor(0.5 * w));
        lastVisible += static_cast<int>(std::floor((x - pointer.x) / w));
        MoveCursorToBar(pointerBar);
    }
    if (repaint) repaint();
}

// The bind methods compare codes with the contractCode set here, so this has to come before them.
void CStockGraph::TakeInstrument(const std::string& code, const InstrumentRecord& record) {
    contractCode = code;
    contractName = record.displayName;
    marketCode = record.exchangeCode;
    marketName = record.exchangeName;
    nDot = record.decimals;
    tickSize = record.minChange;
    instrument = record;
}

// The chart's own contract comes first, then group B before group A, and the first match takes the
// record. A code found nowhere leaves the record unbound. Only the pointer is stored, so the
// record must outlive its place in the list.
void CStockGraph::BindKLineIndicator(IndicatorInfo* info, const std::string& code) {
    if (code == contractCode) {
        klineIndicators.push_back(info);
        return;
    }
    for (auto* group : {&contractGroupB, &contractGroupA}) {
        for (ContractIndicators& source : *group) {
            if (source.contractCode == code) {
                source.indicators.push_back(info);
                return;
            }
        }
    }
}

void CStockGraph::BindTimeShareIndicator(IndicatorInfo* info, const std::string& code) {
    if (code == contractCode) timeShareIndicators.push_back(info);
}

namespace {

// Renumbers the indicator areas of the records so that the numbers in use run from 1 up.
void Compact(const std::vector<std::vector<IndicatorInfo*>*>& lists, int areaCount) {
    bool used[CStockGraph::kMaxIndicatorAreas + 2] = {};
    for (const auto* list : lists)
        for (const IndicatorInfo* info : *list)
            if (info != nullptr && info->numShowRect >= 1 &&
                info->numShowRect <= CStockGraph::kMaxIndicatorAreas)
                used[info->numShowRect] = true;
    std::vector<int> unused;
    // Goes one past areaCount; the limit is tested first, so `used` is read only up to
    // kMaxIndicatorAreas.
    for (int n = 1; n <= areaCount + 1; ++n)
        if (n > CStockGraph::kMaxIndicatorAreas || !used[n]) unused.push_back(n);
    for (auto* list : lists) {
        for (IndicatorInfo* info : *list) {
            if (info == nullptr || info->numShowRect < 1) continue;
            const int b = info->numShowRect;
            // The last unused number below b tells how many gaps lie below it: k + 1. With 1, 3
            // and 4 in use, the unused are 2 and 5, so 3 becomes 2, 4 becomes 3 and 1 stays. The
            // marks were gathered before any renumbering, so the order of the records does not
            // matter.
            for (int k = static_cast<int>(unused.size()) - 1; k >= 0; --k) {
                if (unused[k] < b) {
                    info->numShowRect = b - k - 1;
                    break;
                }
            }
        }
    }
}

} // namespace

// The other contracts' records are numbered along with the chart's own, so an area that only one
// of them uses is not taken for a gap.
void CStockGraph::CompactAreas() {
    std::vector<std::vector<IndicatorInfo*>*> lists{&klineIndicators};
    for (auto* group : {&contractGroupA, &contractGroupB})
        for (ContractIndicators& source : *group)
            lists.push_back(&source.indicators);
    Compact(lists, static_cast<int>(areas.size()));
}

void CStockGraph::CompactTimeShareAreas() {
    Compact({&timeShareIndicators}, static_cast<int>(areas.size()));
}

// Returns the area number, or -1 for a point in the margins, which AreaIndexAt turns into the main
// area.
int CStockGraph::HitTestArea(int x, int y) const {
    if (mainArea.Contains(x, y)) return 0;
    for (std::size_t i = 0; i < areas.size(); ++i)
        if (areas[i].Contains(x, y)) return static_cast<int>(i) + 1;
    return -1;
}

int CStockGraph::AreaIndexAt(int x, int y) const {
    return std::max(HitTestArea(x, y), 0);
}

// Tests the top edge of each indicator area and, on a hit, also starts the drag. The loop runs on
// after a hit, so of two borders within reach the lower one wins. dragBorderIndex is the index in
// `areas`, one less than the area number.
bool CStockGraph::HitTestAreaBorder(int x, int y) {
    if (!(x > inner.left && x < inner.right)) return false;
    bool found = false;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        if (std::abs(y - areas[i].top) <= 6) {
            borderDrag = true;
            dragBorderY = y;
            dragBorderIndex = static_cast<int>(i);
            found = true;
        }
    }
    return found;
}

bool CStockGraph::HitTestCurve(int x, int y) {
    const PmLockGuard lock(L"CStockGraph::HitTestCurve");
    if (ranges.empty()) return false;
    // The bar whose point is the first at or right of x, so that the segment from f - 1 to f spans
    // x. With the blank starting at 750, a width of 10 and lastVisible 99, the points of 98 and 99
    // lie at 735 and 745, and x = 740 gives f = 99.
    const int f = lastVisible -
                  static_cast<int>(std::floor((mainArea.right - x - rightBlank - 0.5 * barWidth) / barWidth));
    const int half = static_cast<int>(std::floor(0.5 * barWidth));
    auto xOf = [&](int bar) {
        return static_cast<int>(inner.right - rightBlank - (lastVisible - bar) * barWidth) - half;
    };
    for (const IndicatorInfo* info : klineIndicators) {
        if (info == nullptr || Area(AreaOf(*info)) == nullptr) continue;
        const int area = AreaOf(*info);
        for (int o = 0; o < OutputCount(*info); ++o) {
            const IndicatorOutput& out = info->outputs[o];
            if (out.targetStyle != kStyleLine || out.line == nullptr) continue;
            const std::vector<PlotPoint>& points = *out.line;
            if (f < 0 || f >= static_cast<int>(points.size())) break;
            const int x1 = xOf(f);
            const int y1 = ValueToY(area, points[f].value);
            if (f == 0 || std::isnan(points[f].value)) continue;
            const int x0 = xOf(f - 1);
            const int y0 = ValueToY(area, points[f - 1].value);
            bool hit = false;
            // Bars narrower than a pixel can put both points in one column, where the slope would
            // divide by 0; being near either end counts instead.
            if (x0 == x1) {
                hit = std::abs(y0 - y) < 4 || std::abs(y1 - y) < 4;
            } else if (x >= x0 && x <= x1) {
                const double curveY = y0 + (y1 - y0) * static_cast<double>(x - x0) / (x1 - x0);
                hit = std::fabs(curveY - y) < 4;
            }
            // The first curve in list order wins. A miss leaves hoverIndicator as it was, so only
            // the return value tells whether it is current.
            if (hit) {
                hoverIndicator = info;
                return true;
            }
        }
    }
    return false;
}

// Holds the line order lock, not the engine lock, while it walks the orders. The first order
// within 3 pixels wins, and hoverIndex is its place in the list.
bool CStockGraph::HitTestDrawOrder(int x, int y) {
    const LineOrderLock lock = LineOrder_Lock();
    if (lineOrders == nullptr || !(x > mainArea.left && x < mainArea.right)) return false;
    const ValueRange* range = Range(0);
    if (range == nullptr || !range->Drawable()) return false;
    for (std::size_t i = 0; i < lineOrders->orders.size(); ++i) {
        if (std::abs(y - ValueToY(0, lineOrders->orders[i].price)) < 4) {
            hoverIndex = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

// Here hoverIndex is 1 for the long line and 2 for the short one, in the same field where
// HitTestDrawOrder stores a list index, so its meaning depends on which test returned true. When
// both lines are within reach, the long one wins.
bool CStockGraph::HitTestPositionLine(int x, int y) {
    const LineOrderLock lock = LineOrder_Lock();
    if (lineOrders == nullptr || !(x > mainArea.left && x < mainArea.right)) return false;
    const ValueRange* range = Range(0);
    if (range == nullptr || !range->Drawable()) return false;
    if (std::abs(y - ValueToY(0, lineOrders->longLine.price)) <= 3) {
        hoverIndex = 1;
        return true;
    }
    if (std::abs(y - ValueToY(0, lineOrders->shortLine.price)) <= 3) {
        hoverIndex = 2;
        return true;
    }
    return false;
}
