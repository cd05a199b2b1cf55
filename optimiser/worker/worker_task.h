#pragma once

// One task of a grid run on the cluster, without a window: the run's job read from its folder,
// the optimiser's start-up for the job's user, then the task's block of combinations back-tested
// one after another on one evaluation runner, each result appended to the task's results file
// as soon as it is known.

#include <cstdint>
#include <string>

// The task's exit code: 0 when every combination of its block was run, 2 for a job that cannot
// be read or a user that is refused, 3 when the strategy does not load or the results file
// cannot be written.
int Worker_RunTask(const std::string& folder, std::int32_t task);

// The task from the command line's second argument, else from SLURM_ARRAY_TASK_ID; -1 when
// neither names one.
std::int32_t Worker_TaskIndex(int argc, char** argv);
