#pragma once

// A chart that shows a back-tested strategy's signals: the runner's K-line entry and strategy
// formula drawn over the contract and period of the run. The editor's preview and the
// evaluation desk share these steps.

#include <cstdint>
#include <string>

#include "charts/kline/stock_graph.h"
#include "editor/evaluation/run_modal.h"

// Points the chart at the contract (its catalogue record; empty texts and zeros for one the
// catalogue lacks) and the period, and empties its list of K-line indicators (the engine owns
// them).
void SignalChart_SetContract(CStockGraph& graph, const std::string& code, std::int32_t cycleCount,
                             std::int32_t cycleSeconds);

// The default colours of a shown formula's first five output lines; "MACD" draws its third line
// as bars in the colour -1, "Vol" its first as kind 3. Null changes nothing.
void SignalChart_SetDefaultLineColours(IndicatorInfo* info);

// Empties the chart's signal marks; the caller repaints.
void SignalChart_ClearMarks(CStockGraph& graph);

// The runner's model on the chart: its contract and period, its K-line entry and its strategy
// formula with the default colours, the view scrolled to the latest bars.
void SignalChart_ShowModel(CStockGraph& graph, const ModalInfo& model, const std::string& code,
                           std::int32_t cycleCount, std::int32_t cycleSeconds);

// Moves the chart's cursor to the bar of `time` (the first bar not before it, else the last),
// scrolling it into the middle of the view when it is out of view, and stops the view from
// following the newest bars; nothing without bars. The caller repaints.
void SignalChart_GotoTime(CStockGraph& graph, double time);
