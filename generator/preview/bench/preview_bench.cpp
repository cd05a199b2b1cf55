// The generator's preview over 5000 one-minute bars with the desk's example MaCross and the MA
// indicator: a parameter typed into the panel, through the 5000-bar computation, the trades and
// the money curve, to the repainted chart; and one repaint of the unchanged chart, which the
// 80 ms timer costs 12.5 times a second. Beside them the bare work: a plain crossover of two
// averages over the same bars and a plain painting of their candles into an image.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "editor/evaluation/bench/bench_history_store.h"
#include "foundation/formula_catalogue.h"
#include "foundation/identity.h"
#include "foundation/program_files.h"
#include "foundation/time_helpers.h"
#include "generator/preview/strategy_preview_dlg.h"
#include "platform/program_dir.h"
#include "platform/tests/temp_dir.h"
#include "strategy/bench/strategy_bench_tree.h"
#include "strategy/policy_engine.h"
#include "strategy/view_manager.h"
#include "ui/snapshot.h"
#include "ui/testing.h"

namespace {

constexpr int kBars = 5000;
constexpr char kStrategy[] = "MaCross";

std::vector<BarRecord> MinuteBars() {
    std::vector<BarRecord> bars(kBars);
    const double last = static_cast<double>(Fun_GetTodayStart() - 86400);
    for (int i = 0; i < kBars; ++i) {
        BarRecord& b = bars[static_cast<std::size_t>(i)];
        BarRecord_SetCode(b, "rb2410");
        b.time = last - static_cast<double>(kBars - 1 - i) * 60;
        b.open = 3500 + 40 * std::sin(i * 0.21);
        b.close = b.open + 3 * std::cos(i * 0.7);
        b.high = std::max(b.open, b.close) + 2;
        b.low = std::min(b.open, b.close) - 2;
        b.volume = 10;
    }
    return bars;
}

const std::vector<BarRecord>& Bars() {
    static const std::vector<BarRecord> bars = MinuteBars();
    return bars;
}

// The preview, shown offscreen at 1600 x 900; null when the strategy did not load.
CDlgStrategyPreview* Preview() {
    static platform::TempDir tree("preview-bench-");
    static std::unique_ptr<CDlgStrategyPreview> dialog = []() -> std::unique_ptr<CDlgStrategyPreview> {
        namespace fs = std::filesystem;
        ui::test::EnsureApplication();
        StrategyBench_LayOutTree(tree, kStrategy);
        fs::copy(std::string(SUITE_OUT_DIR) + "/system/formula/standard", tree.File("system/formula/standard"),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::create_directories(tree.File("config"));
        std::ofstream(tree.File("config/sysset.json")) << "{\"ScriptDefCode\":\"rb/rb2410\"}";
        platform::SetProgramDirForTesting(tree.Path());
        File_AttachProgramFiles();
        File_InitSysSet();
        UserIdentity::SetUserId("bench", "pw", "1.0", 0, "");
        File_ClearFormulaCatalogue();
        Pm_Init("eval");
        Pm_SetKlineStore(std::make_shared<BenchHistoryStore>(Bars()));
        auto d = std::make_unique<CDlgStrategyPreview>();
        d->SetStrategyName(kStrategy);
        std::map<std::string, std::string> indicators{
            {"MA 移动平均线组合(5,10,20,30,60)", "MA 移动平均线组合|5,10,20,30,60"}};
        d->SetStrategyIndicators(indicators);
        d->CreateModeless();
        d->MoveWindow(0, 0, 1600, 900);
        if (d->Strategy() == nullptr) return nullptr;
        return d;
    }();
    return dialog.get();
}

void BM_PreviewParameterChange(benchmark::State& state) {
    CDlgStrategyPreview* d = Preview();
    if (d == nullptr) {
        state.SkipWithError("the strategy did not load");
        return;
    }
    int value = 5;
    for (auto _ : state) {
        value = value == 5 ? 6 : 5;
        d->SetDlgItemText(CDlgStrategyPreview::kIdParamValue, QString::number(value));
        benchmark::DoNotOptimize(ui::Window_Grab(d->Chart()));
    }
    state.counters["trades"] = static_cast<double>(d->Trades().size());
    state.counters["entries"] = static_cast<double>(d->Chart().Graph().klineIndicators.size());
}
BENCHMARK(BM_PreviewParameterChange)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PreviewIdleRepaint(benchmark::State& state) {
    CDlgStrategyPreview* d = Preview();
    if (d == nullptr) {
        state.SkipWithError("the strategy did not load");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ui::Window_Grab(d->Chart()));
    // The share of one core that a repaint every 80 ms takes (a ratio; the counter prints it with "s").
    state.counters["core_share_at_80ms"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 12.5, benchmark::Counter::kIsRate |
                                                                            benchmark::Counter::kInvert);
}
BENCHMARK(BM_PreviewIdleRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bare work: two averages and their crossings over the bars, and the candles of the bars
// that fit the chart painted into an image of its size.
void BM_BareCrossoverAndCandles(benchmark::State& state) {
    const std::vector<BarRecord>& bars = Bars();
    QImage image(1370, 840, QImage::Format_RGB32);
    int value = 5;
    for (auto _ : state) {
        value = value == 5 ? 6 : 5;
        double fast = 0, slow = 0, money = 0, open = 0;
        bool held = false;
        for (int i = 0; i < kBars; ++i) {
            fast += bars[i].close - (i >= value ? bars[i - value].close : 0);
            slow += bars[i].close - (i >= 20 ? bars[i - 20].close : 0);
            const bool above = fast / value > slow / 20;
            if (above && !held) open = bars[i].close;
            if (!above && held) money += bars[i].close - open;
            held = above;
        }
        benchmark::DoNotOptimize(money);
        QPainter dc(&image);
        dc.fillRect(image.rect(), Qt::black);
        const int shown = 1370 / 11;
        for (int k = 0; k < shown; ++k) {
            const BarRecord& b = bars[kBars - shown + k];
            const auto y = [](double p) { return static_cast<int>(840 - (p - 3440) * 7); };
            dc.setPen(b.close >= b.open ? QColor(210, 0, 0) : QColor(0, 210, 210));
            dc.drawLine(k * 11 + 5, y(b.high), k * 11 + 5, y(b.low));
            dc.drawRect(k * 11 + 1, y(std::max(b.open, b.close)), 8, std::abs(y(b.open) - y(b.close)));
        }
    }
}
BENCHMARK(BM_BareCrossoverAndCandles)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
