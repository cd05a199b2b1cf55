#pragma once

// The files of a grid run on a cluster, in the run's folder: "job.txt", written by the engine and
// read by every task of the job array, and "results-<task>.txt", one line per finished
// combination, appended by the task and read by the engine while it grows. Only whole lines
// count: a line is written in one piece and ends with a newline.

#include <cstdint>
#include <string>
#include <vector>

#include "optimiser/optimise_grid.h"
#include "optimiser/optimize_result.h"
#include "optimiser/worker_pool.h"
#include "trading/orders/auto_trade_model.h"

namespace optimiser {

struct ClusterJob {
    std::string programDir; // the submitting program's folder: catalogue, history, settings
    std::string argument;   // the suite's argument the optimiser was started with
    trading::AutoTradeModel settings;
    RunDates dates;
    std::int32_t tasks = 1;
    std::vector<Tunesmith::Combination> combinations;
};

// Writes job.txt into `folder`; false when it cannot be written whole.
bool ClusterJob_Write(const std::string& folder, const ClusterJob& job);
// Reads job.txt of `folder`; false with the reason in `error` for a missing or malformed file.
bool ClusterJob_Read(const std::string& folder, ClusterJob& job, std::string& error);

// The combinations of the task: its block of the grid cut into `tasks` blocks.
Tunesmith::WorkerSlice ClusterJob_TaskBlock(const ClusterJob& job, std::int32_t task);

std::string ClusterJob_ResultsFile(const std::string& folder, std::int32_t task);

// One result as a line (with its newline), and back; false for a line that is not one.
std::string ClusterResult_Line(const OptimizeResult& result);
bool ClusterResult_Parse(const std::string& line, OptimizeResult& result);

// Reads a task's results file as it grows: each call returns the results of the lines completed
// since the last call. A malformed line is logged and skipped: its combination comes back as
// missing when the task has ended.
class ClusterResultsReader {
public:
    explicit ClusterResultsReader(std::string path) : path_(std::move(path)) {}
    std::vector<OptimizeResult> ReadNew();

private:
    std::string path_;
    std::uint64_t offset_ = 0;
};

} // namespace optimiser
