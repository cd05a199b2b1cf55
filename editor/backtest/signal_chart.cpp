/*
 * Puts a back-test's indicators on a chart and moves its cursor to a given time. Showing a model
 * resets the view and contract, then refills the emptied indicator list; going to a time searches
 * the bars found through that same list. The functions share no state but the graph passed in.
 */
#include "editor/backtest/signal_chart.h"

#include <algorithm>
#include <cstring>

#include "charts/kline/tool_data.h"
#include "refdata/instrument_info.h"

void SignalChart_SetContract(CStockGraph& graph, const std::string& code, std::int32_t cycleCount,
                             std::int32_t cycleSeconds) {
    InstrumentRecord record;
    CFuturesInstrumentInfo::GetInstrumentInfo(code, record);
    graph.klineIndicators.clear();
    // Cleared together with the list, so neither pointer goes on naming an indicator that is no
    // longer in it.
    graph.selectedIndicator = graph.hoverIndicator = nullptr;
    graph.TakeInstrument(code, record);
    graph.cycleValue = cycleCount;
    graph.cycleUnit = cycleSeconds;
}

void SignalChart_SetDefaultLineColours(IndicatorInfo* info) {
    if (info == nullptr) return;
    static constexpr std::int32_t kColours[] = {15198183, 711900, 0xFF00FF, 61440, 7895160};
    static constexpr std::int32_t kMacdColours[] = {15198183, 711900, -1, 6579300, 7895160};
    // The name must match whole but chName only by its first four characters, so a chName of
    // "MACD2" also gets these colours.
    const bool macd = std::strcmp(info->name, "MACD") == 0 || std::strncmp(info->chName, "MACD", 4) == 0;
    for (int i = 0; i < std::min(info->outputCount, 5); ++i)
        info->outputs[static_cast<std::size_t>(i)].lcolor = macd ? kMacdColours[i] : kColours[i];
    if (macd && info->outputCount > 2) {
        info->outputs[2].lstyle = 2;
        info->outputs[2].targetStyle = 1;
    }
    if ((std::strcmp(info->name, "Vol") == 0 || std::strncmp(info->chName, "Vol", 3) == 0) &&
        info->outputCount > 0)
        info->outputs[0].lstyle = 3;
}

void SignalChart_ClearMarks(CStockGraph& graph) {
    if (graph.toolData != nullptr) graph.toolData->signals.clear();
}

void SignalChart_ShowModel(CStockGraph& graph, const ModalInfo& model, const std::string& code,
                           std::int32_t cycleCount, std::int32_t cycleSeconds) {
    // The range 0 to -1 is empty: SignalChart_GotoTime counts it as zero bars shown.
    graph.lastVisible = -1;
    graph.firstVisible = 0;
    SignalChart_SetContract(graph, code, cycleCount, cycleSeconds);
    // Added only after SignalChart_SetContract, which would otherwise empty the list again; a null
    // entry is left out.
    if (model.klineInfo != nullptr) graph.klineIndicators.push_back(model.klineInfo);
    if (model.policyInfo != nullptr) {
        SignalChart_SetDefaultLineColours(model.policyInfo);
        graph.klineIndicators.push_back(model.policyInfo);
    }
}

void SignalChart_GotoTime(CStockGraph& graph, double time) {
    const std::vector<BarRecord>* bars = CStockGraph::KlineBars(graph.klineIndicators, false);
    if (bars == nullptr || bars->empty()) return;
    // The binary search needs bars in ascending time. A time after the last of 100 bars gives
    // index 100, which the next step lowers to 99.
    const auto it = std::lower_bound(bars->begin(), bars->end(), time,
                                     [](const BarRecord& bar, double t) { return bar.time < t; });
    const int bar = static_cast<int>(std::min<std::ptrdiff_t>(it - bars->begin(), bars->size() - 1));
    // The view leaves the newest bars for good; a bar out of view comes to its middle.
    graph.followLatest = false;
    // With bars 100 to 199 in view and bar 50 wanted, 100 are shown, so the right edge becomes 50
    // + 50 = 100; near the end it stops at the last bar. Only that edge is set here, before
    // VisibleRange runs under the lock.
    if (graph.barCount == 0 || bar < graph.firstVisible || bar > graph.lastVisible) {
        const int shown = std::max(graph.lastVisible - graph.firstVisible + 1, 0);
        graph.lastVisible = std::min(bar + shown / 2, static_cast<int>(bars->size()) - 1);
        const PmLockGuard lock(L"SignalChart_GotoTime");
        graph.VisibleRange();
    }
    graph.crosshair = true;
    graph.MoveCursorToBar(bar);
}
