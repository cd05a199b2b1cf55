// Full repaints of a 1920 x 1080 K-line chart with 200,000 one-minute bars and two indicators
// (two averages over the bars, an oscillator below them), by the number of bars in view, with
// the crosshair, order lines and the quotation panel shown.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "charts/kline/graph_paint.h"
#include "charts/kline/tests/chart_fixture.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kBars = 200000;

void BM_KlineRepaint(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "charts_kline_benchmark";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    static auto data =
        chart_fixture::Make(chart_fixture::RandomWalk(kBars, 3500, chart_fixture::MorningOf20240301()));

    CStockGraph g;
    g.klineIndicators = {&data->kline, &data->average, &data->oscillator};
    g.showQuotation = true;
    CodeLineOrders orders;
    orders.code = g.contractCode; // the chart's own set
    orders.longLine = chart_fixture::OrderLine(0, data->bars.back().close - 5, 2);
    orders.orders = {chart_fixture::OrderLine(2, data->bars.back().close - 9, 1),
                     chart_fixture::OrderLine(5, data->bars.back().close + 7, 1)};
    g.lineOrders = &orders;
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    const ChartRect client{0, 0, kWidth, kHeight};
    {
        QPainter dc(&image);
        StockGraph_Paint(g, dc, client); // lays the chart out
    }
    const int visible = static_cast<int>(state.range(0));
    g.barWidth = (g.mainArea.Width() - g.rightBlank) / (visible + 0.5);
    g.crosshair = true;
    g.pointer = {g.mainArea.left + g.mainArea.Width() / 2, g.mainArea.top + g.mainArea.Height() / 3};
    for (auto _ : state) {
        QPainter dc(&image);
        StockGraph_Paint(g, dc, client);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["visible"] = g.lastVisible - std::max(g.firstVisible, 0) + 1;
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_KlineRepaint)
    ->Arg(200)
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(kBars)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
