/*
 * Creates the indicator entries of a preview view, binds them to a contract and period, and has
 * the view calculated over its history. PreviewEntries_Add stores the created position in the
 * entry, and PreviewEntries_Bind needs it to address the same indicator later. The remaining
 * functions choose a listed contract and locate or delete a strategy's settings file.
 */
#include "editor/backtest/preview_entries.h"

#include <filesystem>

#include "editor/backtest/signal_chart.h"
#include "foundation/file_helpers.h"
#include "foundation/formula_catalogue.h"
#include "foundation/log_writer.h"
#include "refdata/instrument_info.h"
#include "strategy/history_calc.h"
#include "strategy/policy_engine.h"
#include "strategy/view_manager.h"
#include "trading/orders/auto_trade_model.h"

namespace {

constexpr std::int32_t kPriceSource = 3;  // the K-line series
constexpr double kSeriesBars = 100000000; // bars a bound series may hold
constexpr char kAvglinePath[] = "system/formula/standard/Avgline.so";

} // namespace

// Returns null when the formula is unknown, its path is empty or the indicator cannot be created;
// nextArea is then unchanged.
IndicatorInfo* PreviewEntries_Add(ViewKey view, const std::string& name, int& nextArea) {
    const bool bars = name == kKlineEntry;
    std::string path = bars ? std::string(kKlineEntry) : std::string(kAvglinePath);
    bool main = false;
    if (!bars && name != "Avgline") {
        FormulaInfo entry;
        if (!File_GetFormulaInfo(name, entry)) return nullptr;
        path = entry.dllPath;
        main = entry.isMain;
    }
    if (path.empty()) return nullptr;
    const int position = Pm_CreateIndicator(kPreviewEntryKind, view, -1, path, bars ? kKlineEntry : "");
    if (position < 0) return nullptr;
    if (!bars) Pm_SetPolicyAutoFilterTime(view, position, AutoTradeParam());
    IndicatorInfo* info = Pm_GetIndicatorInfo(view, position);
    if (info == nullptr) return nullptr;
    info->index = position;
    info->view = view;
    // Bars and main formulas share area 0. Any other entry takes the next number: with nextArea at
    // 1 it gets 1 and leaves 2.
    info->numShowRect = bars || main ? 0 : nextArea++;
    if (!bars) SignalChart_SetDefaultLineColours(info);
    return info;
}

void PreviewEntries_Bind(ViewKey view, IndicatorInfo& entry, const std::string& code, int count,
                         int unitSeconds) {
    entry.valCycle = count;
    entry.unitCycle = unitSeconds;
    // The period is passed in seconds: a count of 5 with 60-second units gives 300.
    Pm_ModifyIndicator(view, entry.index, count * unitSeconds, kPriceSource, kSeriesBars, code);
}

void PreviewEntries_Compute(ViewKey view, std::int64_t end) {
    Pm_UseHisCalPolicyFromKbarNum(end, kPreviewBars, kPreviewEntryKind, view);
}

void PreviewEntries_LogParameters(const IndicatorInfo& entry) {
    for (int i = 0; i < entry.parameterCount; ++i) {
        const auto& parameter = entry.parameters[static_cast<std::size_t>(i)];
        File_Log("PreviewEntries", "指标参数, %s, %s, %s = %lf\n", __DATE__, __TIME__, parameter.name,
                 parameter.value);
    }
}

// Keeps the last contract if it is still listed, as an alias or a contract code; otherwise takes
// the first non-empty code in list order, or the last one again when there is none.
std::string PreviewEntries_Contract(const std::string& last) {
    std::string first;
    for (const HqExchangeGroup& group : CFuturesInstrumentInfo::GetHqListData())
        for (const HqProductRow& product : group.rows) {
            for (const HqMainRow& main : product.mains) {
                if (main.aliasCode == last) return last;
                if (first.empty()) first = main.aliasCode;
            }
            for (const HqContractRow& contract : product.contracts) {
                if (contract.contractCode == last) return last;
                if (first.empty()) first = contract.contractCode;
            }
        }
    return first.empty() ? last : first;
}

std::string PreviewSettings_Path(const std::string& strategy) {
    const std::string relative = File_GetFormulaJsonPath(strategy);
    return relative.empty() ? std::string() : File_GetFullPath(relative);
}

bool PreviewSettings_Delete(const std::string& strategy) {
    const std::string path = PreviewSettings_Path(strategy);
    std::error_code error;
    // With the error code, remove reports a failure as false instead of throwing; a file that does
    // not exist also gives false.
    return !path.empty() && std::filesystem::remove(path, error);
}
