#include <benchmark/benchmark.h>

#include <QByteArray>
#include <cmath>

#include "charts/curve/curve_ctrl.h"
#include "ui/testing.h"

using namespace Qt::StringLiterals;

namespace {

// Counts its paints, so the figure is known to be of real repaints.
class CountingCurve : public CKWCurveCtrl {
public:
    long long paints = 0;

protected:
    void OnPaint(QPainter& dc) override {
        ++paints;
        CKWCurveCtrl::OnPaint(dc);
    }
};

// Frames per second of the curve control repainting a money curve of 100,000 points in a
// 1920 x 1080 window, headless.
void BM_CurveRepaint100kPoints(benchmark::State& state) {
    ui::test::EnsureApplication();
    CountingCurve curve;
    curve.Create({}, ui::WS_VISIBLE, QRect(0, 0, 1920, 1080), nullptr);
    curve.AddCurve(u"Curve"_s, 255, 0, 1, u"资金曲线"_s, false);
    double equity = 1'000'000;
    for (int i = 0; i < 100'000; ++i) {
        equity += 900 * std::sin(i / 2000.0) + 300 * std::sin(i / 7.0);
        curve.AddData(u"Curve"_s, equity, 1704096000.0 + i * 60, false);
    }
    curve.EnableLastValueMark(u"Curve"_s);
    ui::test::ProcessEvents(100); // shown and exposed, so that a repaint paints
    const long long before = curve.paints;
    for (auto _ : state)
        curve.RedrawWindow();
    if (curve.paints - before != static_cast<long long>(state.iterations()))
        state.SkipWithError("repaints did not paint");
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CurveRepaint100kPoints)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
