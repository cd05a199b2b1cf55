/*
 * Collects named series of values, maps them onto a plot over an index axis and paints them as
 * polylines or squares, then tells the parent window which point the pointer is on. AddData stores
 * each value and widens the shown ranges at once, but pixel positions are computed only during
 * OnPaint. Painting therefore runs in a fixed order: left margin, plot rectangle, grid, client
 * positions, curves. Hit tests read the positions left by that last paint. Line and bar curves
 * keep separate extremes, and the current display kind decides which of them drives the axes.
 */
#include "charts/curve/curve_ctrl.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/clock.h"
#include "ui/font.h"
#include "ui/gdi.h"
#include "ui/win_constants.h"

using namespace Qt::StringLiterals;

namespace {

// Differences and magnitudes below this count as zero, so a flat series or a zero value never
// yields an axis range of no height.
constexpr double kTiny = 0.00001;
// In pixels, and compared with a strict "less than", so a pointer exactly 4 pixels away misses.
constexpr int kHitDistance = 4;
constexpr int kHoverMs = 200;
const char16_t kAboveLine[] = u"大于0的均线";
const char16_t kBelowLine[] = u"小于0的均线";
const char16_t kZeroLine[] = u"等于0的均线";

// The cast truncates toward zero, so adding 0.5 rounds non-negative values to the nearest integer:
// 2.4 gives 2 and 2.5 gives 3.
int RoundHalfUp(double v) {
    return static_cast<int>(v + 0.5);
}

// The format must consume exactly one double. snprintf cuts the text at 63 characters instead of
// overrunning the buffer.
QString FormatNumber(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return QString::fromLatin1(text);
}

double Distance(int x1, int y1, int x2, int y2) {
    return std::hypot(double(x1 - x2), double(y1 - y2));
}

} // namespace

// ---- CCurve ----

CCurve::Hit CCurve::HitTest(int x, int y) const {
    if (kind == 1) {
        // Half the side that DrawBarCurve paints, so the clickable box follows the visible square.
        // With width 1 and no selection it is 2, which accepts pointers up to 2 pixels from the
        // centre on each axis. Change both places together.
        const int half = width + 1 + selected;
        for (int i = 0; i < static_cast<int>(points.size()); ++i) {
            const CurvePoint& p = points[i];
            if (std::abs(x - p.x) <= half && std::abs(y - p.y) <= half) return {true, i};
        }
        return {};
    }
    if (points.empty()) return {};
    const int count = static_cast<int>(points.size());
    int next = 0;
    // Stops at the first point strictly right of the pointer, so the pointer lies between points
    // next - 1 and next. This relies on x rising along the series, which holds for mapped points
    // because their indexes rise.
    while (next < count && points[next].x <= x)
        ++next;
    const auto near = [&](int i) { return Distance(x, y, points[i].x, points[i].y) < kHitDistance; };
    // Where points crowd, several share the pointer's column and the two round it need not be
    // the one under the pointer: the nearest of the columns within reach is taken then.
    const auto nearestCrowded = [&]() -> int {
        // Starting from the hit distance itself means that only points strictly closer than it can
        // win. Both scans walk outward from the pointer's column and stop once the horizontal
        // distance alone rules a point out.
        int best = -1;
        double bestDistance = kHitDistance;
        for (int i = next - 1; i >= 0 && points[i].x > x - kHitDistance; --i) {
            const double d = Distance(x, y, points[i].x, points[i].y);
            if (d < bestDistance) best = i, bestDistance = d;
        }
        for (int i = next; i < count && points[i].x < x + kHitDistance; ++i) {
            const double d = Distance(x, y, points[i].x, points[i].y);
            if (d < bestDistance) best = i, bestDistance = d;
        }
        return best;
    };
    // The pointer is left of the first point, or level with or right of the last one. There is no
    // segment to test here, so only a point close enough can be hit.
    if (next == 0 || next == count) {
        const int end = next == 0 ? 0 : count - 1;
        if (near(end)) return {true, end};
        const int crowded = nearestCrowded();
        return crowded >= 0 ? Hit{true, crowded} : Hit{};
    }
    if (near(next)) return {true, next};
    if (near(next - 1)) return {true, next - 1};
    if (const int crowded = nearestCrowded(); crowded >= 0) return {true, crowded};
    const CurvePoint& a = points[next - 1];
    const CurvePoint& b = points[next];
    bool onSegment = false;
    // A segment this narrow can be so steep that one column of pointer movement changes its height
    // a lot. Interpolating would miss most of the stroke, so anything between the two end heights
    // counts.
    if (b.x - a.x < kHitDistance) {
        onSegment = y >= std::min(a.y, b.y) && y <= std::max(a.y, b.y);
    } else {
        // Height of the segment at the pointer's column. From (10, 100) to (30, 120) with x = 15
        // it is 100 + 20 * 5 / 20 = 105, so y from 102 to 108 hits.
        const double segmentY = a.y + double(b.y - a.y) * (x - a.x) / double(b.x - a.x);
        onSegment = std::abs(segmentY - y) < kHitDistance;
    }
    // A hit with point -1 means the pointer is on the line but near no point; PointAt treats that
    // as nothing to report.
    return onSegment ? Hit{true, -1} : Hit{};
}

// ---- CKWCurveCtrl ----

CKWCurveCtrl::CKWCurveCtrl(Build build) : build_(build), font_(ui::Font_Point(90, u"宋体"_s)) {}

CKWCurveCtrl::~CKWCurveCtrl() = default;

int CKWCurveCtrl::OnCreate() {
    SetWindowClassName(u"KWCurveCtrl"_s);
    // Painting covers the whole client area; nothing is erased first.
    SetOpaquePaint(true);
    return 0;
}

void CKWCurveCtrl::SetColors(ui::ColorRef background, ui::ColorRef grid, ui::ColorRef third,
                             ui::ColorRef label, ui::ColorRef caption) {
    background_ = background;
    third_ = third;
    label_ = label;
    if (build_ == Build::Terminal) {
        grid_ = 0x969696;
        caption_ = 0xC0C0C0;
    } else {
        grid_ = grid;
        caption_ = caption;
    }
    Invalidate();
}

// The left margin given here lasts only until the shown value range changes, because OnPaint then
// replaces it with one measured from the axis numbers.
void CKWCurveCtrl::SetMargins(int left, int top, int right, int bottom) {
    marginLeft_ = left;
    marginTop_ = top;
    marginRight_ = right;
    marginBottom_ = bottom;
    Invalidate();
}

void CKWCurveCtrl::SetAxisCaptions(const QString& xCaption, const QString& yCaption) {
    xCaption_ = xCaption;
    yCaption_ = yCaption;
    Invalidate();
}

// Curves are held through unique_ptr, so the returned pointer stays valid while more curves are
// added. RemoveAllCurves destroys the curve and ends its validity.
CCurve* CKWCurveCtrl::GetCurve(const QString& name) {
    for (const auto& curve : curves_) {
        if (curve->name == name) return curve.get();
    }
    return nullptr;
}

// Points straight into the labels vector, so the result must not be kept across a call that adds
// or clears labels.
CurveLabel* CKWCurveCtrl::FindLabel(const QString& name) {
    for (CurveLabel& label : labels_) {
        if (label.name == name) return &label;
    }
    return nullptr;
}

int CKWCurveCtrl::AddCurve(const QString& name, ui::ColorRef color, int kind, int width,
                           const QString& legend, bool start) {
    if (name.isEmpty() || GetCurve(name) != nullptr) return -1;
    auto curve = std::make_unique<CCurve>();
    curve->name = name;
    curve->color = color;
    curve->legend = legend;
    curve->kind = build_ == Build::Terminal ? 0 : kind;
    curve->width = build_ == Build::Terminal ? 1 : width;
    // Taken from the curve and not from the parameter, since the Terminal build forces kind 0, and
    // read before the move below empties the pointer.
    const int newKind = curve->kind;
    curves_.push_back(std::move(curve));
    // A new bar curve restarts the sums that all bar curves share and drops every label, including
    // those added through AddLabel. The three names pushed here are the keys by which
    // DrawReferenceLines finds its lines, and they stay hidden until it fills them in. The start
    // flag has no effect on this branch.
    if (newKind == 1) {
        aboveSum_ = belowSum_ = 0;
        aboveCount_ = belowCount_ = 0;
        zeroLine_ = 0;
        labels_.clear();
        labels_.push_back({0, 255, QString::fromUtf16(kAboveLine), false});
        labels_.push_back({0, 65280, QString::fromUtf16(kBelowLine), false});
        labels_.push_back({0, 0, QString::fromUtf16(kZeroLine), false});
    } else if (start) {
        AddData(name, 0, static_cast<double>(platform::NowSeconds()), false);
    }
    return static_cast<int>(curves_.size()) - 1;
}

// Appends the value, then updates the extremes of the curve's kind. The shown axes follow only if
// that kind is on display. Non-finite values are refused because one of them would spoil the
// ranges and sums.
bool CKWCurveCtrl::AddData(const QString& name, double value, double time, bool repaint) {
    if (name.isEmpty() || !std::isfinite(value)) return false;
    CCurve* curve = GetCurve(name);
    if (curve == nullptr) return false;
    const bool bar = curve->kind == 1;
    // Line curves count from 0 and bar curves from 1, so the first bar stands clear of the left
    // edge of the plot.
    const int index = static_cast<int>(curve->points.size()) + (bar ? 1 : 0);
    curve->points.push_back({value, time, -1, -1, index});

    const double oldMin = valueMin_;
    const double oldMax = valueMax_;
    // The first value sets both extremes to itself, so the widening test further down stays false
    // and the range chosen here survives. A value of 100 shows 70 to 130, and a value near zero
    // shows -10 to 10. Both kinds share the flag, so the kind that comes second widens from its
    // existing extremes.
    if (!firstValueSeen_) {
        firstValueSeen_ = true;
        (bar ? barMaxValue_ : lineMaxValue_) = value;
        (bar ? barMinValue_ : lineMinValue_) = value;
        if (std::abs(value) < kTiny) {
            valueMin_ = -10;
            valueMax_ = 10;
        } else {
            valueMin_ = value - 0.3 * std::abs(value);
            valueMax_ = value + 0.3 * std::abs(value);
        }
    }
    indexMin_ = 0;
    if (bar) {
        // A value equal to the zero line is counted in the lower group. The sums and counts become
        // averages in DrawReferenceLines.
        if (value > zeroLine_) {
            aboveSum_ += value;
            ++aboveCount_;
        } else {
            belowSum_ += value;
            ++belowCount_;
        }
        barMaxIndex_ = std::max(barMaxIndex_, double(index));
        const bool widened = value > barMaxValue_ || value < barMinValue_;
        barMaxValue_ = std::max(barMaxValue_, value);
        barMinValue_ = std::min(barMinValue_, value);
        if (displayKind_ == 1) {
            indexMax_ = barMaxIndex_;
            if (widened) std::tie(valueMin_, valueMax_) = CalcAxisRange(barMinValue_, barMaxValue_);
        }
    } else {
        // An end mark needs one more slot after the newest point. DrawLineCurve maps the end value
        // at index points.size(), which is exactly index + 1 after this append.
        lineMaxIndex_ = std::max(lineMaxIndex_, double(index + (curve->endMark ? 1 : 0)));
        const bool widened = value > lineMaxValue_ || value < lineMinValue_;
        lineMaxValue_ = std::max(lineMaxValue_, value);
        lineMinValue_ = std::min(lineMinValue_, value);
        if (displayKind_ == 0) {
            indexMax_ = lineMaxIndex_;
            if (widened) std::tie(valueMin_, valueMax_) = CalcAxisRange(lineMinValue_, lineMaxValue_);
        }
    }
    // OnPaint measures the left margin again only when this is set, as wider axis numbers need
    // more room.
    if (valueMin_ != oldMin || valueMax_ != oldMax) rangeChanged_ = true;
    if (repaint) Invalidate();
    return true;
}

// Does not repaint, so the change shows with the next paint. The three built-in bar lines are
// overwritten by DrawReferenceLines whenever it runs.
bool CKWCurveCtrl::SetLabelValue(double value, const QString& labelName, bool visible) {
    CurveLabel* label = FindLabel(labelName);
    if (label == nullptr) return false;
    label->value = value;
    label->visible = visible;
    return true;
}

// The label starts hidden; SetLabelValue must make it visible. Labels are drawn only along with a
// displayed bar curve.
int CKWCurveCtrl::AddLabel(const QString& name, ui::ColorRef color, double value) {
    if (name.isEmpty() || FindLabel(name) != nullptr) return -1;
    labels_.push_back({value, color, name, false});
    return static_cast<int>(labels_.size()) - 1;
}

bool CKWCurveCtrl::EnableLastValueMark(const QString& name) {
    return EnableLastValueMark(name, true, true);
}

bool CKWCurveCtrl::EnableLastValueMark(const QString& name, bool on, bool repaint) {
    CCurve* curve = GetCurve(name);
    if (curve == nullptr) return false;
    curve->endMark = on;
    if (repaint) Invalidate();
    return true;
}

// Puts back the same values as the member initialisers, so the next value is treated as the first
// again. Colours, margins, captions and the display kind are kept.
void CKWCurveCtrl::ResetRanges() {
    indexMin_ = 0;
    indexMax_ = 8;
    valueMin_ = 0;
    valueMax_ = 10;
    lineMaxIndex_ = barMaxIndex_ = 8;
    lineMaxValue_ = barMaxValue_ = 10;
    lineMinValue_ = barMinValue_ = 0;
    aboveSum_ = belowSum_ = 0;
    aboveCount_ = belowCount_ = 0;
    zeroLine_ = 0;
    firstValueSeen_ = false;
}

void CKWCurveCtrl::RemoveAllCurves() {
    curves_.clear();
    labels_.clear();
    ResetRanges();
    Invalidate();
}

void CKWCurveCtrl::SetDisplayKind(int kind) {
    displayKind_ = kind;
    Invalidate();
}

// Interpolates linearly from the bottom left corner of the plot. With left 80, width 400 and
// indexes 0 to 8, index 2 lands on x = 80 + 100 = 180. The range checks come first and also
// prevent a division by zero, and callers recognise a rejected point by its negative x.
bool CKWCurveCtrl::MapPointToClient(double index, double value, QPoint& point) const {
    const double indexRange = indexMax_ - indexMin_;
    const double valueRange = valueMax_ - valueMin_;
    if (index < indexMin_ || indexRange <= 0 || index > indexMax_ || value < valueMin_ || valueRange <= 0) {
        point = {-1, -1};
        return false;
    }
    point.setX(plot_.left + RoundHalfUp(plot_.Width() * (index - indexMin_) / indexRange));
    point.setY(plot_.bottom - RoundHalfUp(plot_.Height() * (value - valueMin_) / valueRange));
    return true;
}

std::pair<double, double> CKWCurveCtrl::CalcAxisRange(double low, double high) {
    double min = 0;
    double max = 0;
    if (std::abs(high - low) < kTiny) {
        min = low - 0.3 * std::abs(low);
        max = high + 0.3 * std::abs(high);
        if (std::abs(low) < kTiny) {
            min = std::min(min, -10.0);
            max = std::max(max, 10.0);
        }
    } else {
        // Pads each side by a fortieth of the span: 50 to 90 becomes 49 to 91.
        const double pad = (high - low) / 10 * 0.25;
        min = low - pad;
        max = high + pad;
    }
    // A minimum at or below zero gets half a unit more. Data from 0 to 100 is padded to -2.5 and
    // 102.5, and the minimum then becomes -3.
    if (min < kTiny) min -= 0.5;
    return {min, max};
}

void CKWCurveCtrl::UpdatePlotRect() {
    const QRect client = GetClientRect();
    plot_ = {marginLeft_, marginTop_, client.width() - marginRight_, client.height() - marginBottom_};
}

void CKWCurveCtrl::OnPaint(QPainter& dc) {
    dc.fillRect(GetClientRect(), ui::Color_FromRef(background_));
    // Must come before UpdatePlotRect, because the plot's left edge depends on this margin. The
    // wider of the two end numbers decides it, plus 3 pixels of gap.
    if (rangeChanged_) {
        const QFontMetrics metrics(font_);
        marginLeft_ = std::max(metrics.horizontalAdvance(FormatNumber("%.0lf", valueMax_)),
                               metrics.horizontalAdvance(FormatNumber("%.0lf", valueMin_))) +
                      3;
        rangeChanged_ = false;
    }
    UpdatePlotRect();
    dc.setFont(font_);
    DrawGrid(dc);
    // Needs the plot rectangle of this paint, and must precede DrawCurves, which reads only the
    // stored positions.
    UpdateClientPoints();
    // Only the curves are smoothed; grid lines, frames and texts stay on whole pixels.
    dc.setRenderHint(QPainter::Antialiasing, true);
    DrawCurves(dc);
}

void CKWCurveCtrl::DrawGrid(QPainter& dc) {
    const QColor grid = ui::Color_FromRef(grid_);
    const QColor label = ui::Color_FromRef(label_);
    const int height = ui::Gdi_TextCell(font_).height;
    QPen dashed(grid, 1, Qt::DashLine);
    dc.setPen(dashed);
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(QRect(plot_.left, plot_.top, plot_.Width(), plot_.Height()));

    dc.setPen(ui::Color_FromRef(caption_));
    if (!xCaption_.isEmpty())
        ui::Gdi_DrawText(dc, QRect(plot_.left, plot_.bottom + 15 + height, plot_.Width(), height), xCaption_,
                         ui::DT_CENTER | ui::DT_SINGLELINE | ui::DT_NOCLIP);
    if (!yCaption_.isEmpty()) {
        // The turn by 90 degrees makes the caption run downward, with its local y axis pointing
        // left. Saving and restoring keeps the rest of the grid unrotated.
        dc.save();
        dc.translate(7 + height, (plot_.top + plot_.bottom) / 2);
        dc.rotate(90);
        ui::Gdi_TextOut(dc, 0, 0, yCaption_);
        dc.restore();
    }

    for (const ValueTick& tick : ValueTicks(valueMin_, valueMax_, plot_.Height(), height)) {
        const int y = plot_.bottom - tick.above;
        // Set anew for each line, since drawing a label switches to the label colour.
        dc.setPen(dashed);
        dc.drawLine(plot_.left, y, plot_.right, y);
        if (!tick.labelled) continue;
        dc.setPen(label);
        ui::Gdi_DrawText(dc, QRect(0, y - height / 2, plot_.left - 1, height),
                         FormatNumber("%0.lf", tick.value),
                         ui::DT_RIGHT | ui::DT_VCENTER | ui::DT_SINGLELINE | ui::DT_NOCLIP);
    }

    const double indexRange = indexMax_ - indexMin_;
    if (indexRange <= 0 || plot_.Width() <= 0) return;
    for (const IndexTick& tick : IndexTicks(indexMax_)) {
        const int x = plot_.left + RoundHalfUp(plot_.Width() * (tick.index - indexMin_) / indexRange);
        if (tick.line) {
            dc.setPen(dashed);
            dc.drawLine(x, plot_.top, x, plot_.bottom);
        }
        if (tick.labelled) {
            const QString text = QString::number(tick.index);
            const int width = ui::Gdi_TextExtent(font_, text).width();
            dc.setPen(label);
            ui::Gdi_DrawText(dc, QRect(x - width / 2 - 1, plot_.bottom + 3, width + 2, height), text,
                             ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE | ui::DT_NOCLIP);
        }
    }
}

// Lines start at the minimum itself and not at round numbers. The step is a tenth of the range but
// at least 1: a range of 100 gives steps of 10, a range of 5 gives steps of 1.
std::vector<CKWCurveCtrl::ValueTick> CKWCurveCtrl::ValueTicks(double valueMin, double valueMax,
                                                              int plotHeight, int textHeight) {
    std::vector<ValueTick> ticks;
    const double range = valueMax - valueMin;
    if (range <= 0 || plotHeight <= 0) return ticks;
    const double step = std::max(1.0, range / 10);
    // A short plot (the account panel's, above all while it has no points) labels every k-th
    // line, k the fewest steps that are a text line high, rather than print the numbers over
    // each other.
    const double stepPixels = plotHeight * step / range;
    // With a step 10 pixels high and text 14 high, 1.4 rounds up to 2, so every second line is
    // labelled. The small subtraction keeps an exact fit, such as 20 / 10, from being pushed up to
    // 3 by floating-point error.
    const int every = std::max(1, static_cast<int>(std::ceil(textHeight / stepPixels - 1e-9)));
    int i = 0;
    // The half unit of slack keeps the topmost line when repeated addition carries v slightly past
    // the maximum.
    for (double v = valueMin; v <= valueMax + 0.5; v += step, ++i)
        ticks.push_back({v, RoundHalfUp(plotHeight * (v - valueMin) / range), i % every == 0});
    return ticks;
}

std::vector<CKWCurveCtrl::IndexTick> CKWCurveCtrl::IndexTicks(double indexMax) {
    // Above 80 the step grows with the maximum: 100 gives (1 + 1) * 10 = 20, and 150 gives 25.
    const int step = indexMax <= 20   ? 2
                     : indexMax <= 40 ? 4
                     : indexMax <= 80 ? 5
                                      : static_cast<int>((indexMax / 100 + 1) * 10);
    // With more than seven steps only the odd multiples are labelled. A maximum of 20 has step 2
    // and ten steps, so the numbers are 2, 6, 10, 14 and 18, while a maximum of 8 labels 0, 2, 4,
    // 6 and 8.
    const bool everyStep = indexMax / step <= 7;
    std::vector<IndexTick> ticks;
    for (long long i = 0; i <= indexMax; i += step)
        ticks.push_back({i, i != 0, everyStep || (i / step) % 2 == 1});
    return ticks;
}

// Recomputes every position of the displayed kind, as a new range or window size moves all points.
// Points that cannot be mapped get x = -1, which the drawing code skips.
void CKWCurveCtrl::UpdateClientPoints() {
    for (const auto& curve : curves_) {
        if (curve->kind != displayKind_) continue;
        QPoint at;
        for (CurvePoint& p : curve->points) {
            MapPointToClient(p.index, p.value, at);
            p.x = at.x();
            p.y = at.y();
        }
    }
}

void CKWCurveCtrl::Square(QPainter& dc, const QPoint& centre, int side, ui::ColorRef color) {
    dc.fillRect(QRect(centre.x() - side / 2, centre.y() - side / 2, side, side), ui::Color_FromRef(color));
}

void CKWCurveCtrl::DrawCurves(QPainter& dc) {
    for (const auto& curve : curves_) {
        if (curve->kind != displayKind_) continue;
        // A lone line point has no segment to draw, so it appears only when the curve has its end
        // mark on.
        if (curve->points.size() < 2 && !curve->endMark && displayKind_ != 1) continue;
        dc.setPen(QPen(ui::Color_FromRef(curve->color), curve->width + curve->selected, Qt::SolidLine,
                       Qt::RoundCap, Qt::RoundJoin));
        if (curve->kind == 1)
            DrawBarCurve(dc, *curve);
        else
            DrawLineCurve(dc, *curve);
    }
}

void CKWCurveCtrl::DrawLineCurve(QPainter& dc, const CCurve& curve) {
    const auto& points = curve.points;
    QPoint endAt;
    const bool endMapped =
        curve.HasEndValue() && MapPointToClient(double(points.size()), curve.endValue, endAt);
    if (points.size() == 1) {
        const CurvePoint& p = points.front();
        if (p.x < 0) return;
        const QPoint at(p.x, p.y);
        // Halving and doubling in integers keeps the side even, so the square can be centred:
        // width 1 gives 2, and width 1 with selected 1 also gives 2.
        Square(dc, at, 2 * ((curve.width + 1 + curve.selected) / 2), curve.color);
        if (endMapped) dc.drawLine(at, endAt);
        DrawLegend(dc, curve, endMapped ? endAt : at);
        return;
    }
    // Where points crowd, each pixel column gets one vertical stroke from its lowest to its
    // highest point, joined to the columns beside it: the same pixels as every segment, at a cost
    // bounded by the plot's width.
    std::vector<QPointF> path;
    // A column adds at most four vertices: its first point, two extremes and its last point.
    path.reserve(std::min<size_t>(points.size(), size_t(std::max(1, plot_.Width())) * 4 + 4));
    const auto flush = [&] {
        if (path.size() >= 2) dc.drawPolyline(path.data(), static_cast<int>(path.size()));
        path.clear();
    };
    size_t i = 0;
    const CurvePoint* last = nullptr;
    while (i < points.size()) {
        const CurvePoint& first = points[i];
        // An unmapped point breaks the polyline, so the parts on either side of it are not joined
        // across the gap.
        if (first.x < 0) {
            flush();
            ++i;
            continue;
        }
        // These are pixel rows, which grow downward, so low is the visually highest row. A column
        // with rows 50, 40, 70, 60 is traced 50, 40, 70, 60, and its last vertex is where the next
        // column connects.
        int low = first.y;
        int high = first.y;
        size_t j = i + 1;
        while (j < points.size() && points[j].x == first.x) {
            low = std::min(low, points[j].y);
            high = std::max(high, points[j].y);
            ++j;
        }
        const CurvePoint& end = points[j - 1];
        path.emplace_back(first.x, first.y);
        if (j - i > 1) {
            // Through the column's extremes, leaving it where its last point is.
            if (low != first.y) path.emplace_back(first.x, low);
            if (high != low) path.emplace_back(first.x, high);
            path.emplace_back(end.x, end.y);
        }
        // The points are not modified while drawing, so this pointer is still good after the loop,
        // where it anchors the end value and the legend.
        last = &end;
        i = j;
    }
    flush();
    if (endMapped) {
        if (last != nullptr)
            dc.drawLine(QPoint(last->x, last->y), endAt);
        else
            Square(dc, endAt, 2 * ((curve.width + 1 + curve.selected) / 2), curve.color);
        DrawLegend(dc, curve, endAt);
    } else if (last != nullptr) {
        DrawLegend(dc, curve, QPoint(last->x, last->y));
    }
}

void CKWCurveCtrl::DrawBarCurve(QPainter& dc, const CCurve& curve) {
    const int side = 2 * (curve.width + 1 + curve.selected);
    for (const CurvePoint& p : curve.points) {
        if (p.x >= 0) Square(dc, QPoint(p.x, p.y), side, curve.color);
    }
    // Runs after the squares so the lines lie on top of them.
    DrawReferenceLines(dc);
}

// Turns the running sums into averages just before drawing: a sum of 30 over 3 values gives a line
// at 10. A group with no values is hidden and gets a placeholder, which avoids dividing by zero.
void CKWCurveCtrl::DrawReferenceLines(QPainter& dc) {
    if (CurveLabel* below = FindLabel(QString::fromUtf16(kBelowLine))) {
        below->visible = belowCount_ > 0;
        below->value = belowCount_ > 0 ? belowSum_ / belowCount_ : 1.0;
    }
    if (CurveLabel* above = FindLabel(QString::fromUtf16(kAboveLine))) {
        above->visible = aboveCount_ > 0;
        above->value = aboveCount_ > 0 ? aboveSum_ / aboveCount_ : -1.0;
    }
    if (CurveLabel* zero = FindLabel(QString::fromUtf16(kZeroLine))) {
        zero->value = zeroLine_;
        zero->visible = aboveCount_ > 0 || belowCount_ > 0;
    }
    const double valueRange = valueMax_ - valueMin_;
    if (valueRange <= 0) return;
    for (const CurveLabel& label : labels_) {
        if (!label.visible) continue;
        const int y = plot_.bottom - RoundHalfUp(plot_.Height() * (label.value - valueMin_) / valueRange);
        dc.setPen(QPen(ui::Color_FromRef(label.color), 1));
        ui::Gdi_Line(dc, plot_.left, y, plot_.right + 1, y);
    }
}

void CKWCurveCtrl::DrawLegend(QPainter& dc, const CCurve& curve, const QPoint& at) {
    if (curve.legend.isEmpty() || curve.kind != 0) return;
    const QSize extent = ui::Gdi_TextExtent(font_, curve.legend);
    const int width = extent.width();
    const int height = extent.height();
    int x = at.x();
    // A legend that would cross the right edge is moved to the left of its point: at x = 470 with
    // width 40 and a right edge of 480 it starts at 430. The next step still keeps it right of the
    // plot's left edge.
    if (x + width > plot_.right) x -= width;
    x = std::max(x, plot_.left + 1);
    // The inner max keeps the upper bound from falling below the lower one when the plot is
    // shorter than the text, which std::clamp does not allow.
    const int y = std::clamp(at.y(), plot_.top + 1, std::max(plot_.top + 1, plot_.bottom - height - 1));
    dc.setPen(ui::Color_FromRef(curve.color));
    ui::Gdi_TextOut(dc, x, y, curve.legend);
}

// Curves are tried in the order they were added and the first one hit decides. If the pointer is
// on that curve's line but near no point, the search ends with false, even if a later curve has a
// point there.
bool CKWCurveCtrl::PointAt(const QPoint& point, CurvePointValue& found) const {
    for (const auto& curve : curves_) {
        const CCurve::Hit hit = curve->HitTest(point.x(), point.y());
        if (!hit.onCurve) continue;
        if (hit.point < 0) return false;
        found = {curve->points[hit.point].value, curve->points[hit.point].time};
        return true;
    }
    return false;
}

bool CKWCurveCtrl::OnLButtonDown(const ui::MouseEvent& /*e*/) {
    return true;
}

bool CKWCurveCtrl::OnMouseMove(const ui::MouseEvent& /*e*/) {
    // Asks for hover tracking only when none is active, so a stream of mouse moves does not repeat
    // the request.
    if (!IsTrackingMouse()) TrackMouseHover(kHoverMs);
    return true;
}

void CKWCurveCtrl::OnMouseHover(const ui::MouseEvent& e) {
    CurvePointValue found;
    if (GetParent() != nullptr && PointAt(e.point, found))
        ui::SendMessage(GetParent(), kCtlCurveHover, found);
}

// Nothing is sent when no point is hit, so the optional passed on from here holds a value.
bool CKWCurveCtrl::OnLButtonDblClk(const ui::MouseEvent& e) {
    CurvePointValue found;
    if (GetParent() != nullptr && PointAt(e.point, found))
        ui::SendMessage(GetParent(), kCtlCurveDblClk, std::optional<CurvePointValue>(found));
    return true;
}
