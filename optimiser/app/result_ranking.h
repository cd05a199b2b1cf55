#pragma once

// The ranked results of an optimisation: while a run delivers, only the best kMaxRankedRows by
// composite score are kept, each with its trades (the rows shown are the only ones whose trades
// can be asked for); at the end they are ordered by score and numbered. The sort buttons order
// the kept rows by another column.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "editor/evaluation/run_modal.h"
#include "optimiser/result_statistics.h"

namespace Tunesmith {

inline constexpr std::size_t kMaxRankedRows = 1000;

struct RankedResult {
    std::array<std::string, kResultRowTexts> texts; // column 1 the parameter text, the row's key
    std::vector<ModalTradeInfo> trades;
};

// The number a result text starts with ("12.50 %" is 12.5); 0 without one.
double Ranking_LeadingNumber(const std::string& text);

// The sort buttons' orders: 1 净值, 2 年收益率 (highest first), 3 最大回撤 (lowest first),
// 4 综合评分 (highest first). Rows are numbered from 1 again; false for any other id (nothing
// changes).
bool Ranking_SortBy(std::vector<RankedResult>& rows, int buttonId);

class ResultRanking {
public:
    // Keeps the result when it is among the best so far.
    void Add(RankedResult result);
    std::size_t Size() const { return kept_.size(); }
    void Clear() { kept_.clear(); }
    // The kept results, highest score first, numbered from 1; the ranking is then empty.
    std::vector<RankedResult> TakeRanked();

private:
    std::multimap<double, RankedResult> kept_; // by score, lowest first
};

} // namespace Tunesmith
