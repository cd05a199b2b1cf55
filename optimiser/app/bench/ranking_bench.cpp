// The ranking of a 200,000-combination run down to its best 1,000: the window's bounded ranking,
// fed one result at a time as the collector delivers them, beside a bare reference that keeps
// every row and sorts them all at the end.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "optimiser/app/result_ranking.h"

namespace {

using namespace Tunesmith;

constexpr int kResults = 200000;

std::vector<RankedResult> Results() {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> score(-100, 300);
    std::vector<RankedResult> results(kResults);
    for (int i = 0; i < kResults; ++i) {
        results[static_cast<std::size_t>(i)].texts[1] = std::to_string(i % 400) + "," + std::to_string(i / 400);
        results[static_cast<std::size_t>(i)].texts[2] = std::to_string(score(random));
        results[static_cast<std::size_t>(i)].trades.resize(20);
    }
    return results;
}

void BM_BoundedRanking(benchmark::State& state) {
    const std::vector<RankedResult> results = Results();
    for (auto _ : state) {
        ResultRanking ranking;
        for (const RankedResult& r : results)
            ranking.Add(r);
        std::vector<RankedResult> rows = ranking.TakeRanked();
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kResults);
}
BENCHMARK(BM_BoundedRanking)->Unit(benchmark::kMillisecond);

void BM_SortEverythingReference(benchmark::State& state) {
    const std::vector<RankedResult> results = Results();
    for (auto _ : state) {
        std::vector<std::pair<double, RankedResult>> all;
        all.reserve(results.size());
        for (const RankedResult& r : results)
            all.emplace_back(Ranking_LeadingNumber(r.texts[2]), r);
        std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        all.resize(std::min<std::size_t>(all.size(), kMaxRankedRows));
        benchmark::DoNotOptimize(all.data());
    }
    state.SetItemsProcessed(state.iterations() * kResults);
}
BENCHMARK(BM_SortEverythingReference)->Unit(benchmark::kMillisecond);

} // namespace
