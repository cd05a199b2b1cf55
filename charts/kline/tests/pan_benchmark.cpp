// Panning a chart window of 200,000 one-minute bars with two indicators at 1920 x 1080: the time
// from a pointer move with the button held to the end of the repaint it causes.
#include <benchmark/benchmark.h>

#include "charts/kline/stock_graph_ctrl.h"
#include "charts/kline/tests/chart_fixture.h"
#include "ui/snapshot.h"
#include "ui/testing.h"

using namespace Qt::StringLiterals;

namespace {

void BM_PanRepaint(benchmark::State& state) {
    ui::test::EnsureApplication();
    static auto data = chart_fixture::Make(
        chart_fixture::RandomWalk(200000, 3500, chart_fixture::MorningOf20240301()));
    CZEPStockGraphCtrl chart;
    chart.Create(u"StockGraph"_s, ui::WS_VISIBLE, QRect(0, 0, 1920, 1080), nullptr);
    chart.SetGraphType(kGraphKline);
    for (IndicatorInfo* info : {&data->kline, &data->average, &data->oscillator})
        chart.RegisterIndicatorId(info, chart.Graph().contractCode);
    chart.Graph().barWidth = static_cast<double>(state.range(0)) / 10;
    chart.Graph().m_OperatorMode = 1;
    ui::Window_Grab(chart);
    const QPoint start(1200, 500);
    ui::test::SendMouse(chart, ui::test::Mouse::LeftDown, start);
    int step = 0;
    for (auto _ : state) {
        // Back and forth over 300 pixels: the view stays among the bars.
        const int x = start.x() - 6 * (step % 50 < 25 ? step % 25 : 25 - step % 25);
        ++step;
        ui::test::SendMouse(chart, ui::test::Mouse::Move, {x, 500}, ui::MK_LBUTTON);
        benchmark::DoNotOptimize(ui::Window_Grab(chart)); // the repaint the move asked for
    }
    ui::test::SendMouse(chart, ui::test::Mouse::LeftUp, start);
    state.counters["barWidthX10"] = static_cast<double>(state.range(0));
    chart.DestroyWindow();
}

} // namespace

BENCHMARK(BM_PanRepaint)->Arg(110)->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
