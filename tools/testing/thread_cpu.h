#pragma once

// The CPU time of this process's threads one by one, so that a benchmark counts the threads
// under test apart from its own feeders and publishers.

#include <map>
#include <set>
#include <string>
#include <sys/types.h>

namespace testsupport {

// The ids of the threads of this process that run now (a joined thread that the kernel still
// lists is left out).
std::set<pid_t> CurrentThreadIds();

// The name thread `tid` of this process gave itself; empty once it has ended.
std::string ThreadName(pid_t tid);

// The CPU seconds used so far by every thread of this process that is not in `excluded`
// (threads that already ended are not counted).
double CpuSecondsOfThreadsExcept(const std::set<pid_t>& excluded);

// The times the same threads gave up the processor so far (voluntary context switches: each is
// a wait or a sleep, and so one wake-up of the thread).
long WaitsOfThreadsExcept(const std::set<pid_t>& excluded);

// What the threads not in `excluded` used so far, summed by thread name (several threads may
// share one).
struct ThreadUse {
    long waits = 0;
    double cpuSeconds = 0;
};
std::map<std::string, ThreadUse> UseByThreadNameExcept(const std::set<pid_t>& excluded);

// `after` less `before`, name by name (a thread that came up in between counts from zero).
std::map<std::string, ThreadUse> UseBetween(const std::map<std::string, ThreadUse>& before,
                                            const std::map<std::string, ThreadUse>& after);

// Benchmark counters of `use` over `wall` seconds: per thread name its wake-ups per second
// (wakes_NAME) and its CPU share of one core in percent (cpu_NAME); idle names are left out.
std::map<std::string, double> ThreadUseCounters(const std::map<std::string, ThreadUse>& use, double wall);

} // namespace testsupport
