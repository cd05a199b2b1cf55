#pragma once

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include "records/bar_record.h"
#include "strategy/bench/bare_crossover.h"

// The bare crossover's runs on `threads` threads at once, what the machine gives the same rules
// without the suite: each thread takes the next run as an optimiser worker takes the next
// combination. Run i is `lengths(i)` = {fast, slow} over `barsOf(i)`. The orders of all runs.
template <typename Lengths, typename BarsOf>
std::size_t BareCrossover_RunOnThreads(unsigned threads, std::size_t runs, bool reverses, Lengths lengths,
                                       BarsOf barsOf) {
    std::atomic<std::size_t> next{0}, orders{0};
    const auto work = [&] {
        std::size_t own = 0;
        for (std::size_t i = next++; i < runs; i = next++) {
            const auto send = [&own](int, double) { ++own; };
            const auto [fast, slow] = lengths(i);
            BareCrossover<decltype(send)> bare(static_cast<std::size_t>(fast), static_cast<std::size_t>(slow),
                                               reverses, send);
            for (const BarRecord& bar : barsOf(i))
                bare.Bar(bar.close);
        }
        orders += own;
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back(work);
    for (std::thread& thread : pool)
        thread.join();
    return orders;
}
