#pragma once

// The CPU time of this process's threads one by one, so that a benchmark counts the threads
// under test apart from its own feeders and publishers.

#include <set>
#include <sys/types.h>

namespace testsupport {

// The ids of the threads of this process that run now.
std::set<pid_t> CurrentThreadIds();

// The CPU seconds used so far by every thread of this process that is not in `excluded`
// (threads that already ended are not counted).
double CpuSecondsOfThreadsExcept(const std::set<pid_t>& excluded);

// The times the same threads gave up the processor so far (voluntary context switches: each is
// a wait or a sleep, and so one wake-up of the thread).
long WaitsOfThreadsExcept(const std::set<pid_t>& excluded);

} // namespace testsupport
