/*
 * Draws the price and time axes, the indicator titles and the crosshair with its labels. One pair
 * of axis steps, PriceScale and TimeLabels, works from value ranges and bar indexes; the other,
 * TimeSharePriceScale and TimeShareTimeScale, from fixed fractions of the areas and the trading
 * sessions. Grid lines are collected in vectors and drawn in one Lines call per pen. Calendar
 * times pass through LocalTime, which refuses values it cannot convert. IndicatorTitles does more
 * than paint: a press inside a title selects that indicator in the graph.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "charts/kline/paint_context.h"
#include "charts/kline/price_scale.h"
#include "ui/font.h"
#include "ui/text.h"

using namespace Qt::StringLiterals;

namespace {

// Refuses NaN, infinities and sizes above 1e12 before the cast, because converting a double that
// does not fit the integer type is undefined. On false, out must not be relied on.
bool LocalTime(double time, std::tm& out) {
    if (!std::isfinite(time) || std::fabs(time) > 1e12) return false;
    const std::time_t t = static_cast<std::time_t>(time);
    return localtime_r(&t, &out) != nullptr;
}

QString Format(const char* format, int a, int b, int c = 0, int d = 0) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a, b, c, d);
    return QString::fromLatin1(buffer);
}

// The local day of month of times that mostly stay within one day: the calendar is consulted
// only when a time leaves the day last looked up.
class LocalDay {
public:
    int Of(double time) {
        // Written as a negated range test so that NaN, for which comparisons are false, also goes
        // to the lookup and is refused there.
        if (!(time >= begin_ && time < end_)) {
            std::tm tm{};
            // A refused time returns -1 and leaves the remembered day as it was.
            if (!LocalTime(time, tm)) return -1;
            day_ = tm.tm_mday;
            tm.tm_hour = 0;
            tm.tm_min = 0;
            tm.tm_sec = 0;
            // -1 lets mktime work out daylight saving for midnight itself, which can differ from
            // that of the time looked up.
            tm.tm_isdst = -1;
            begin_ = static_cast<double>(std::mktime(&tm));
            // mktime carries day 32 over into the next month. Taking the next midnight from the
            // calendar, not as 86400 seconds more, keeps days of 23 or 25 hours right.
            tm.tm_mday += 1;
            tm.tm_isdst = -1;
            end_ = static_cast<double>(std::mktime(&tm));
        }
        return day_;
    }

private:
    // Begin after end makes an empty span, so the first call always consults the calendar.
    double begin_ = 1;
    double end_ = 0;
    int day_ = -1;
};

} // namespace

// Formats a price with the contract's decimals, held to 0 to 12: with nDot 2, 3060.5 becomes
// "3060.50".
QString GraphPainter::PriceText(double value) const {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%0.*f", std::clamp(g.nDot, 0, 12), value);
    return QString::fromLatin1(buffer);
}

// An indicator area's frame starts one pixel above the area, so its top line does not cover the
// area's first row.
void GraphPainter::FrameAreas() {
    Frame(g.mainArea, c.m_gridRect);
    for (const ChartRect& r : g.areas)
        Frame({r.left, r.top - 1, r.right, r.bottom}, c.m_gridRect);
}

void GraphPainter::PriceScale(bool lines, bool labels) {
    for (int area = 0; area < g.AreaCount(); ++area)
        PriceScaleOf(area, lines, labels);
}

void GraphPainter::PriceScaleOf(int area, bool lines, bool labels) {
    const ChartRect* r = g.Area(area);
    const ValueRange* range = g.Range(area);
    if (r == nullptr || range == nullptr) return;
    // The price area's steps go down to the contract's tick; indicator areas keep the table's.
    const ::PriceScale scale = PriceScale_Make(range->max, range->min, area == 0 ? g.tickSize : 0);
    if (scale.values.empty()) return;
    const double d = range->max - range->min;
    std::vector<QLine> grid;
    SetFont(font100);
    for (const double v : scale.values) {
        // The value's share of the range becomes a distance from the bottom. For a range of 100 to
        // 200 in 400 pixels ending at 420, 150 lies 200 up, at y 220. An inverted axis measures
        // the same distance from the top.
        const double offset = (v - range->min) / d * r->Height();
        const int y = Chart_ToPixel(g.invertedAxis ? offset + r->top : r->bottom - offset);
        // Raised 6 pixels so that the text stands about level with its grid line.
        if (labels) Text(r->right, y - 6, QString::fromStdString(Price_Format(v, scale.decimals)), c.m_up);
        if (lines) grid.emplace_back(r->left, y, r->right - 1, y);
    }
    SetPen(c.m_text3, Qt::DotLine);
    Lines(grid);
}

void GraphPainter::TimeLabels() {
    const std::vector<BarRecord>* bars = CStockGraph::KlineBars(g.klineIndicators, false);
    if (bars == nullptr || bars->empty()) return;
    const double w = g.barWidth;
    // Labels stay at least about 100 pixels apart: bars 8 wide give a spacing of 12 bars.
    const int spacing = std::max(1, static_cast<int>(100 / w));
    const int from = std::max(g.firstVisible, 0);
    // lastVisible can lie past the end of the series, so it is limited to the last bar.
    const int to = std::min(g.lastVisible, static_cast<int>(bars->size()) - 1);
    if (from > to) return;
    const int period = g.BarPeriod();
    SetFont(font100);
    int lastLabelled = -1;
    auto x = [&](int i) {
        // The left edge of the bar's slot, counted back from the last visible bar. With right 800,
        // a blank of 20, w 10 and lastVisible 99, bar 97 gives 800 - 20 - 20 - 10 = 750.
        return Chart_ToPixel(g.mainArea.right - g.rightBlank - (g.lastVisible - i) * w - w);
    };
    auto label = [&](int i, bool withTime) {
        std::tm tm{};
        if (!LocalTime((*bars)[i].time, tm)) return;
        const QString text =
            withTime ? Format("%02d/%02d %02d:%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min)
                     : Format("%02d/%02d", tm.tm_mon + 1, tm.tm_mday);
        Text(x(i), g.inner.bottom + 2, text, c.m_text3);
        // Set only after a label is drawn, so a bar with an unusable time does not push the next
        // label away.
        lastLabelled = i;
    };
    // The next bar far enough from the last label: those between are not looked at.
    auto next = [&](int i) { return lastLabelled < 0 ? i + 1 : std::max(i + 1, lastLabelled + spacing); };
    // For bars of up to a minute only those on a whole hour are labelled, with date and time.
    if (period <= 60) {
        for (int i = from; i <= to; i = next(i)) {
            const double t = (*bars)[i].time;
            if (std::fmod(t, 3600) == 0) label(i, true);
        }
    } else if (period < 86400) {
        LocalDay day;
        // The first visible bar only sets the day to compare with, so it gets no label itself.
        int labelDay = day.Of((*bars)[from].time);
        for (int i = from + 1; i <= to; i = next(i)) {
            const int d = day.Of((*bars)[i].time);
            // Compared with the last labelled day, not the previous bar: a change of day among the
            // bars jumped over is still labelled at the next bar looked at. An unreadable time
            // (-1) does not count as a change.
            if (d != labelDay && d >= 0) {
                label(i, false);
                labelDay = d;
            }
        }
    } else {
        for (int i = from; i <= to; i = next(i))
            label(i, false);
    }
}

void GraphPainter::TimeSharePriceScale() {
    const ChartRect& m = g.mainArea;
    const ValueRange* range = g.Range(0);
    if (range == nullptr) return;
    const double base = g.basePrice;
    // A fifth of the distance from the base to the maximum, the value of one of the ten bands. The
    // labels assume the base at half height. With base 100 and maximum 105, e is 1: 101 to 104
    // stand above the middle and 99 to 96 below.
    double e = (range->max - base) / 5;
    // On an inverted axis the values above the middle are the smaller ones, so the step changes
    // sign while the positions stay.
    if (g.invertedAxis) e = -e;
    const int h = m.Height();
    std::vector<QLine> grid;
    for (int k = 1; k <= 9; ++k) {
        const int y = Chart_ToPixel(m.bottom - h * k * 0.1);
        grid.emplace_back(m.left, y, m.right - 1, y);
    }
    SetPen(c.m_text3);
    Lines(grid);
    SetFont(font100);
    auto percent = [&](double change) {
        char buffer[64];
        // A base of zero prints 0.00% in place of dividing by it.
        std::snprintf(buffer, sizeof buffer, "%0.2f%%", base != 0 ? change * 100 / base : 0.0);
        return QString::fromLatin1(buffer);
    };
    // Prices end at the main area's left edge, percentages begin at its right edge.
    auto leftOf = [&](const QString& text) { return m.left - TextWidth(text); };
    for (int l = 1; l <= 4; ++l) {
        const int y = Chart_ToPixel(m.bottom - h * (l + 5) * 0.1 - 6);
        const QString price = PriceText(base + l * e);
        Text(leftOf(price), y, price, c.m_up);
        Text(m.right, y, percent(l * e), c.m_up);
    }
    const int yBase = Chart_ToPixel(m.bottom - h * 0.5 - 6);
    const QString basePrice = PriceText(base);
    Text(leftOf(basePrice), yBase, basePrice, c.m_text2);
    Text(m.right, yBase, percent(0), c.m_text2);
    for (int k = 1; k <= 4; ++k) {
        const int y = Chart_ToPixel(m.bottom - h * (5 - k) * 0.1 - 6);
        const QString price = PriceText(base - k * e);
        Text(leftOf(price), y, price, c.m_dowm);
        Text(m.right, y, percent(-k * e), c.m_dowm);
    }
    if (g.areas.empty()) return;
    const ChartRect& a = g.areas[0];
    const ValueRange* ar = g.Range(1);
    std::vector<QLine> lines;
    // Quarter lines of the first indicator area: a range of 0 to 400 is labelled 100, 200 and 300.
    // The lines are drawn even when there is no usable range for labels.
    for (int k = 1; k <= 3; ++k) {
        const int y = Chart_ToPixel(a.bottom - a.Height() * k * 0.25);
        lines.emplace_back(m.left, y, m.right - 1, y);
        if (ar != nullptr && ar->Drawable()) {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%0.1f", ar->min + (ar->max - ar->min) * k * 0.25);
            const QString text = QString::fromLatin1(buffer);
            Text(leftOf(text), y - 6, text, c.m_up);
        }
    }
    SetPen(c.m_text3);
    Lines(lines);
    // The base line comes last and two pixels wide, so that it covers the thin grid line at half
    // height.
    SetPen(c.m_text3, Qt::SolidLine, 2);
    const int yMid = m.top + h / 2;
    Line(m.left, yMid, m.right - 1, yMid);
}

void GraphPainter::TimeShareTimeScale() {
    const ChartRect& m = g.mainArea;
    SetFont(font100);
    std::vector<QLine> dotted;
    std::vector<QLine> ends;
    for (std::size_t s = g.FirstShownSession(); s < g.sessions.size(); ++s) {
        const TradingSession& session = g.sessions[s];
        // The first whole hour at or after the session's begin: one that starts 1800 seconds past
        // an hour gets its first mark 1800 seconds later.
        std::int64_t mark = session.begin % 3600 == 0 ? session.begin : (session.begin / 3600 + 1) * 3600;
        // The end itself is excluded, as it gets a solid line below even when it falls on an hour.
        for (; mark < session.end; mark += 3600) {
            int x = 0;
            if (!TimeShareX(static_cast<double>(mark), m, x)) continue;
            dotted.emplace_back(x, g.inner.top, x, g.inner.bottom);
            std::tm tm{};
            if (!LocalTime(static_cast<double>(mark), tm)) continue;
            const QString text = Format("%02d:%02d", tm.tm_hour, 0);
            Text(x - TextWidth(text) / 2, g.inner.bottom, text, c.m_text3);
        }
        int x = 0;
        if (TimeShareX(static_cast<double>(session.end), m, x))
            ends.emplace_back(x, g.inner.top, x, g.inner.bottom);
    }
    SetPen(c.m_text3, Qt::DotLine);
    Lines(dotted);
    SetPen(c.m_text3);
    Lines(ends);
}

void GraphPainter::IndicatorTitles(bool mainPass) {
    SetFont(font100);
    // One running offset per area, so that several indicators in the same area have their titles
    // side by side.
    std::vector<int> offsets(g.AreaCount(), 0);
    for (const IndicatorInfo* info : g.klineIndicators) {
        if (info == nullptr) continue;
        const int area = std::max(info->numShowRect, 0);
        // The main pass writes only the titles of area 0, the other pass only those of the
        // remaining areas.
        if (mainPass != (area == 0)) continue;
        const ChartRect* r = g.Area(area);
        if (r == nullptr) continue;
        int& offset = offsets[area];
        const int y = r->top + 3;
        // Each piece is measured first; the pass ends at the first one that would not fit.
        auto piece = [&](const QString& text, int x, ui::ColorRef color) {
            if (x + TextWidth(text) >= r->right) return false;
            Text(x, y, text, color);
            return true;
        };
        const QString name = ui::Text_FromGbk(info->chName);
        const int titleLeft = r->left + offset + 6;
        if (!piece(name, titleLeft, c.m_text1)) return;
        offset += 6 + TextWidth(name);
        const int parameters = std::clamp(info->parameterCount, 0, IndicatorInfo::kMaxParameters);
        if (parameters > 0) {
            // Pieces for parameters 5 and 10 are "(", "5", ",", "10" and ")", each placed after
            // the one before.
            QStringList texts{u"("_s};
            for (int p = 0; p < parameters; ++p) {
                char buffer[64];
                std::snprintf(buffer, sizeof buffer, "%0.0f", info->parameters[p].value);
                texts << QString::fromLatin1(buffer) << (p + 1 < parameters ? u","_s : u")"_s);
            }
            for (const QString& text : texts) {
                if (!piece(text, r->left + offset + 1, c.m_text1)) return;
                offset += TextWidth(text);
            }
        }
        const int outputs = std::clamp(info->outputCount, 0, IndicatorInfo::kMaxOutputs);
        for (int o = 0; o < outputs; ++o) {
            const IndicatorOutput& out = info->outputs[o];
            // Only line outputs with points get a name and value in the title.
            if (out.targetStyle != kStyleLine || out.line == nullptr || out.line->empty()) continue;
            const ui::ColorRef color = OutputColor(out);
            offset += 15;
            const QString outName = ui::Text_FromGbk(out.name);
            if (!piece(outName, r->left + offset + 1, color)) return;
            offset += TextWidth(outName) + 5;
            const std::vector<PlotPoint>& points = *out.line;
            int index = static_cast<int>(points.size()) - 1;
            if (g.crosshair) {
                // The bar under the pointer, counted back from the right. With right 800, a blank
                // of 20, barWidth 10 and the pointer at 745, 35 / 10 gives 3 bars before
                // lastVisible. An index outside the points keeps the last one.
                const int at = g.lastVisible -
                               static_cast<int>((g.mainArea.right - g.pointer.x - g.rightBlank) / g.barWidth);
                if (at >= 0 && at < static_cast<int>(points.size())) index = at;
            }
            const double v = points[index].value;
            const QString value =
                std::isnan(v) ? u"无"_s : QString::fromStdString(Price_TitleValue(v, g.nDot));
            if (!piece(value, r->left + offset + 1, color)) return;
            offset += TextWidth(value);
        }
        // The title's extent is taken before the gap of 20 is added, so a press between two titles
        // selects neither.
        const ChartRect title{titleLeft, y, r->left + offset, y + TextHeight()};
        offset += 20;
        if (g.hasPressPoint && title.Contains(g.pressPoint.x, g.pressPoint.y)) {
            // Painting changes the graph's state here, because a title's position is known only
            // once its texts have been measured.
            g.selectedIndicator = info;
            g.hoverKind = 2;
            g.m_OperatorMode = 3;
        }
    }
}

void GraphPainter::Crosshair(bool timeShare) {
    const int px = g.pointer.x;
    const int py = g.pointer.y;
    // Outside the areas there is no value to show, so neither lines nor labels are drawn.
    if (g.HitTestArea(px, py) < 0) return;
    const ChartRect& in = g.inner;
    SetPen(c.m_crossLine);
    Line(px, in.top, px, in.bottom - 1);
    Line(in.left, py, in.right - 1, py);
    Frame({px, in.bottom - 15, px + 145, in.bottom - 1}, c.m_crossLine);
    // The price box stands at the right edge on a time-share chart and at the left edge otherwise;
    // its text below follows the same choice.
    const int priceLeft = timeShare ? in.right - 62 : in.left;
    Frame({priceLeft, py, priceLeft + 62, py + 15}, c.m_crossLine);
    SetFont(font100);
    double time = -1;
    if (timeShare) {
        // The time under the pointer along the shown sessions.
        const double total = g.ShownSessionSeconds();
        if (total > 0 && g.mainArea.Width() > 0) {
            // Turns pixels into seconds of trading time, then walks the sessions. With sessions of
            // 3600 and 7200 seconds on 300 pixels, pixel 200 is second 7200: past the first
            // session, 3600 seconds into the second.
            double rest = (px - g.mainArea.left) * total / g.mainArea.Width();
            for (std::size_t s = g.FirstShownSession(); s < g.sessions.size(); ++s) {
                const double length = static_cast<double>(g.sessions[s].end - g.sessions[s].begin);
                // The last session takes any remainder, and the minimum below keeps the time from
                // passing its end.
                if (rest <= length || s + 1 == g.sessions.size()) {
                    time = g.sessions[s].begin + std::min(rest, length);
                    break;
                }
                rest -= length;
            }
        }
    } else {
        const std::vector<BarRecord>* bars = CStockGraph::KlineBars(g.klineIndicators, false);
        const int bar = g.BarAtX(px);
        if (bars != nullptr && bar >= 0 && bar < static_cast<int>(bars->size())) time = (*bars)[bar].time;
    }
    std::tm tm{};
    QString text;
    // The year test also drops the initial -1, which converts to a date around 1970; the time box
    // then stays empty.
    if (LocalTime(time, tm) && tm.tm_year + 1900 >= 1981) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                      tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
        text = QString::fromLatin1(buffer);
    }
    Text(px + 1, in.bottom - 14, text, c.m_crossLine);
    Text(timeShare ? in.right - 60 : in.left + 2, py + 1, PriceText(g.ValueAtY(g.HitTestArea(px, py), py)),
         c.m_crossLine);
}
