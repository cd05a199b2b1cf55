/*
 * Keeps the best results of a run in a multimap of limited size and reorders finished rows on
 * request. Add takes results one by one, TakeRanked empties the map into a numbered list, and
 * Ranking_SortBy works on such a list. Scores and sort keys are parsed from the display texts.
 */
#include "optimiser/app/result_ranking.h"

#include <algorithm>
#include <cstdlib>

namespace Tunesmith {
namespace {

constexpr std::size_t kScoreColumn = 2;

void Renumber(std::vector<RankedResult>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].texts[0] = std::to_string(i + 1);
}

} // namespace

double Ranking_LeadingNumber(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

bool Ranking_SortBy(std::vector<RankedResult>& rows, int buttonId) {
    static constexpr std::size_t kColumns[] = {4, 5, 9, kScoreColumn};
    if (buttonId < 1 || buttonId > 4) return false;
    const std::size_t column = kColumns[buttonId - 1];
    const bool lowestFirst = buttonId == 3;
    // The sort is stable, so rows with equal values keep their previous order.
    std::stable_sort(rows.begin(), rows.end(), [&](const RankedResult& a, const RankedResult& b) {
        const double x = Ranking_LeadingNumber(a.texts[column]);
        const double y = Ranking_LeadingNumber(b.texts[column]);
        return lowestFirst ? x < y : x > y;
    });
    Renumber(rows);
    return true;
}

void ResultRanking::Add(RankedResult result) {
    const double score = Ranking_LeadingNumber(result.texts[kScoreColumn]);
    // Once full, a newcomer must beat the lowest kept score; a tie leaves the earlier result in
    // place.
    if (kept_.size() >= kMaxRankedRows && score <= kept_.begin()->first) return;
    kept_.emplace(score, std::move(result));
    if (kept_.size() > kMaxRankedRows) kept_.erase(kept_.begin());
}

std::vector<RankedResult> ResultRanking::TakeRanked() {
    std::vector<RankedResult> rows;
    rows.reserve(kept_.size());
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it)
        rows.push_back(std::move(it->second));
    kept_.clear();
    Renumber(rows);
    return rows;
}

} // namespace Tunesmith
