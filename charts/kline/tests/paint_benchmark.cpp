// Full repaints of a 1920 x 1080 K-line chart with 200,000 one-minute bars and two indicators
// (two averages over the bars, an oscillator below them), by the number of bars in view, with
// the crosshair, order lines and the quotation panel shown; and, fully zoomed out, beside a plain
// drawing of its series.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "charts/kline/graph_colors.h"
#include "charts/kline/graph_paint.h"
#include "charts/kline/series_geometry.h"
#include "charts/kline/tests/chart_fixture.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kBars = 200000;
const ChartRect kClient{0, 0, kWidth, kHeight};

// The chart laid out with `visible` bars in view and the crosshair in the main area.
struct Chart {
    std::unique_ptr<chart_fixture::Indicators> data;
    // g keeps pointers to data and to the orders member below, so a Chart has to stay where it was
    // constructed.
    CStockGraph g;
    CodeLineOrders orders;
    QImage image{kWidth, kHeight, QImage::Format_RGB32};

    explicit Chart(int visible) {
        static int argc = 1;
        static char name[] = "charts_kline_benchmark";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object per process and keeps referring to argc and argv, so
        // all of these are static and shared by every Chart built later.
        static QGuiApplication app(argc, argv);
        data = chart_fixture::Make(chart_fixture::RandomWalk(kBars, 3500, chart_fixture::MorningOf20240301()));
        g.klineIndicators = {&data->kline, &data->average, &data->oscillator};
        g.showQuotation = true;
        orders.code = g.contractCode; // the chart's own set
        orders.longLine = chart_fixture::OrderLine(0, data->bars.back().close - 5, 2);
        orders.orders = {chart_fixture::OrderLine(2, data->bars.back().close - 9, 1),
                         chart_fixture::OrderLine(5, data->bars.back().close + 7, 1)};
        g.lineOrders = &orders;
        Paint(); // lays the chart out
        // The first Paint is needed for the main area's width. Dividing by visible + 0.5 makes 200
        // requested bars come to 200.5 bar widths, so a small rounding error cannot tip the count
        // to a neighbouring number. The second Paint applies the new width.
        g.barWidth = (g.mainArea.Width() - g.rightBlank) / (visible + 0.5);
        g.crosshair = true;
        g.pointer = {g.mainArea.left + g.mainArea.Width() / 2, g.mainArea.top + g.mainArea.Height() / 3};
        Paint();
    }
    void Paint() {
        // The painter ends with this scope, which frees the image for the next one; Qt permits
        // only one active painter per image.
        QPainter dc(&image);
        StockGraph_Paint(g, dc, kClient);
    }
};

// The chart's series drawn the plain way: one walk over every visible value, the strokes of a
// colour gathered into one drawLines call.
class PlainDrawing {
public:
    explicit PlainDrawing(const Chart& chart) : chart_(chart) {}

    // Relies on the visible range and value mapping left by the chart's last Paint, so the chart
    // has to be painted first. Strokes are gathered before anything is drawn. Clearing the batches
    // keeps their memory and colour order, so later frames hardly allocate.
    void Paint(QImage& image) {
        const chart_fixture::Indicators& d = *chart_.data;
        const StockGraphColors& c = StockGraph_Colors();
        for (auto& [color, lines] : batches_)
            lines.clear();
        Candles(d.bars, c);
        Line(d.ma5, 0, 0xE7E7E7);
        Line(d.ma20, 0, 0x0ADCDC);
        Sticks(d.sticks, 2);
        Line(d.diff, 2, 0xFF00FF);
        QPainter dc(&image);
        dc.fillRect(image.rect(), ui::Color_FromRef(c.m_bk));
        for (const auto& [color, lines] : batches_) {
            QPen pen(ui::Color_FromRef(color), 1);
            // Qt's default square cap would extend each stroke by half the pen width at both ends.
            pen.setCapStyle(Qt::FlatCap);
            dc.setPen(pen);
            dc.drawLines(lines.data(), static_cast<int>(lines.size()));
        }
    }

private:
    // The strokes of a colour, drawn in the order the colours first come.
    std::vector<QLine>& Batch(ui::ColorRef color) {
        const auto found = std::find_if(batches_.begin(), batches_.end(),
                                        [color](const auto& batch) { return batch.first == color; });
        if (found != batches_.end()) return found->second;
        // Adding a colour can move all batches, so a reference returned earlier is valid only
        // until the next new colour. Line may hold one throughout because it asks for no other;
        // Candles and Sticks ask again for each stroke.
        return batches_.emplace_back(color, std::vector<QLine>{}).second;
    }

    // Calls `column(x, first, last)` for each run of visible indices that share a pixel column.
    template <class Column> void Columns(std::size_t size, Column column) const {
        const CStockGraph& g = chart_.g;
        // firstVisible can be negative and lastVisible can lie past the data, so both are clamped.
        // For an empty series `to` is -1 and the loop does not run.
        const int from = std::max(g.firstVisible, 0);
        const int to = std::min(g.lastVisible, static_cast<int>(size) - 1);
        for (int i = from; i <= to;) {
            const int x = Series_Column(g, i);
            int last = i;
            while (last < to && Series_Column(g, last + 1) == x)
                ++last;
            column(x, i, last);
            i = last + 1;
        }
    }

    void Candles(const std::vector<BarRecord>& bars, const StockGraphColors& c) {
        const ValueMapper y = chart_.g.Mapper(0);
        Columns(bars.size(), [&](int x, int first, int last) {
            double high = bars[first].high;
            double low = bars[first].low;
            for (int i = first + 1; i <= last; ++i) {
                high = std::max(high, bars[i].high);
                low = std::min(low, bars[i].low);
            }
            const bool rising = bars[last].close >= bars[first].open;
            // One stroke per column from highest high to lowest low, coloured by the first open
            // against the last close, as if the run were a single bar.
            Batch(rising ? c.m_up : c.m_dowm).emplace_back(x, y(high), x, y(low));
        });
    }

    void Line(const std::vector<PlotPoint>& points, int area, ui::ColorRef color) {
        const ValueMapper y = chart_.g.Mapper(area);
        std::vector<QLine>& out = Batch(color);
        QPoint previous;
        bool hasPrevious = false;
        Columns(points.size(), [&](int x, int first, int last) {
            int low = 0;
            int high = 0;
            bool any = false;
            for (int i = first; i <= last; ++i) {
                // Invalid values are skipped without resetting hasPrevious, so the line runs
                // straight across a gap, while leading ones, as at the start of MA20, draw
                // nothing.
                if (std::isnan(points[i].value)) continue;
                const int v = y(points[i].value);
                // Joins the columns. If the last point was (9, 50) and column 10 holds y values
                // 40, 60 and 45, this adds (9, 50) to (10, 40), the stroke after the loop adds 40
                // to 60 in column 10, and the next join starts from (10, 45).
                if (!any && hasPrevious) out.emplace_back(previous, QPoint(x, v));
                low = any ? std::min(low, v) : v;
                high = any ? std::max(high, v) : v;
                previous = QPoint(x, v);
                any = hasPrevious = true;
            }
            if (any && low != high) out.emplace_back(x, low, x, high);
        });
    }

    void Sticks(const std::vector<PlotPoint>& points, int area) {
        const ValueMapper y = chart_.g.Mapper(area);
        const int zero = y(0);
        Columns(points.size(), [&](int x, int first, int last) {
            // Starting both ends at the zero line makes the stroke reach it whatever the values
            // are: with zero at 500 and values at 480 and 490 it runs from 480 to 500.
            int low = zero;
            int high = zero;
            for (int i = first; i <= last; ++i) {
                low = std::min(low, y(points[i].value));
                high = std::max(high, y(points[i].value));
            }
            // The type field of a stick holds its colour, as Make fills it in; the last point of
            // the column decides.
            Batch(static_cast<ui::ColorRef>(points[last].type)).emplace_back(x, low, x, high);
        });
    }

    const Chart& chart_;
    std::vector<std::pair<ui::ColorRef, std::vector<QLine>>> batches_;
};

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The value below which `share` of the sorted times fall.
double Quantile(std::vector<double> times, double share) {
    std::sort(times.begin(), times.end());
    // The position is truncated: of 10 times, share 0.5 picks index 4, 0.9 index 8 and 1 the
    // largest. The list must not be empty. It was passed by value, so sorting leaves the caller's
    // order alone.
    return times[static_cast<std::size_t>(share * static_cast<double>(times.size() - 1))];
}

void BM_KlineRepaint(benchmark::State& state) {
    // Building the bars and the first two paints happen before the loop and are not timed.
    Chart chart(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        chart.Paint();
        benchmark::DoNotOptimize(chart.image.constBits());
    }
    state.counters["visible"] = chart.g.lastVisible - std::max(chart.g.firstVisible, 0) + 1;
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The chart's frames and the plain drawing's, taken in turn; the time is the chart's.
void BM_KlineBesidePlain(benchmark::State& state) {
    Chart chart(kBars);
    PlainDrawing plain(chart);
    QImage plainImage(kWidth, kHeight, QImage::Format_RGB32);
    std::vector<double> ours;
    std::vector<double> bare;
    for (auto _ : state) {
        // Both drawings run in every iteration, so a slow spell of the machine tends to affect
        // both and disturbs their ratio less.
        const auto start = std::chrono::steady_clock::now();
        chart.Paint();
        const auto between = std::chrono::steady_clock::now();
        plain.Paint(plainImage);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(chart.image.constBits());
        benchmark::DoNotOptimize(plainImage.constBits());
        ours.push_back(Milliseconds(between - start));
        bare.push_back(Milliseconds(end - between));
        // Expects seconds, hence the division. Only the chart's share is reported, which works
        // because the benchmark is registered with UseManualTime.
        state.SetIterationTime(Milliseconds(between - start) / 1000);
    }
    const double oursMedian = Quantile(ours, 0.5);
    const double plainMedian = Quantile(bare, 0.5);
    state.counters["ms_median"] = oursMedian;
    state.counters["ms_p90"] = Quantile(ours, 0.9);
    state.counters["ms_max"] = Quantile(ours, 1);
    state.counters["plain_ms_median"] = plainMedian;
    state.counters["plain_ms_p90"] = Quantile(bare, 0.9);
    state.counters["ratio_median"] = oursMedian / plainMedian;
}

} // namespace

// Real time makes the frame rate count wall-clock seconds instead of processor time.
BENCHMARK(BM_KlineRepaint)
    ->Arg(200)
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(kBars)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_KlineBesidePlain)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);
