#include "tools/testing/thread_cpu.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {
namespace {

// The kernel's CPU clock of one thread of this process: the thread id in the high bits, the
// per-thread flag and the scheduler clock in the low three (as glibc makes them).
clockid_t ThreadClock(pid_t tid) {
    constexpr clockid_t kSchedClock = 2;
    constexpr clockid_t kPerThread = 4;
    return static_cast<clockid_t>((~static_cast<unsigned>(tid) << 3) | kPerThread | kSchedClock);
}

// The times thread `tid` gave up the processor so far; 0 once it has ended.
long WaitsOfThread(pid_t tid) {
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    const std::string key = "voluntary_ctxt_switches:";
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, key.size(), key) == 0) return std::stol(line.substr(key.size()));
    return 0;
}

// A thread that has begun to end: a join returns before the kernel takes its task out of
// /proc/self/task, but the task is marked as exiting (PF_EXITING in the flags of its stat) before
// that. True too when the task is gone.
bool IsExiting(pid_t tid) {
    std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string stat;
    if (!std::getline(file, stat)) return true;
    // The fields after the name in parentheses (which may hold spaces): state, ppid, pgrp,
    // session, tty, tpgid, flags.
    const auto nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) return true;
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string skipped;
    unsigned long flags = 0;
    for (int i = 0; i < 6; ++i)
        fields >> skipped;
    if (!(fields >> flags)) return true;
    constexpr unsigned long kExiting = 0x4;
    return (flags & kExiting) != 0;
}

} // namespace

std::set<pid_t> CurrentThreadIds() {
    std::set<pid_t> ids;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
        const auto tid = static_cast<pid_t>(std::stol(entry.path().filename().string()));
        if (!IsExiting(tid)) ids.insert(tid);
    }
    return ids;
}

std::string ThreadName(pid_t tid) {
    std::string name;
    std::getline(std::ifstream("/proc/self/task/" + std::to_string(tid) + "/comm"), name);
    return name;
}

double CpuSecondsOfThreadsExcept(const std::set<pid_t>& excluded) {
    double seconds = 0;
    for (const pid_t tid : CurrentThreadIds()) {
        timespec used{};
        if (excluded.count(tid) != 0 || clock_gettime(ThreadClock(tid), &used) != 0) continue;
        seconds += static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
    }
    return seconds;
}

long WaitsOfThreadsExcept(const std::set<pid_t>& excluded) {
    long waits = 0;
    for (const pid_t tid : CurrentThreadIds())
        if (excluded.count(tid) == 0) waits += WaitsOfThread(tid);
    return waits;
}

std::map<std::string, ThreadUse> UseByThreadNameExcept(const std::set<pid_t>& excluded) {
    std::map<std::string, ThreadUse> use;
    for (const pid_t tid : CurrentThreadIds()) {
        if (excluded.count(tid) != 0) continue;
        ThreadUse& entry = use[ThreadName(tid)];
        entry.waits += WaitsOfThread(tid);
        timespec used{};
        if (clock_gettime(ThreadClock(tid), &used) == 0)
            entry.cpuSeconds += static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
    }
    return use;
}

std::map<std::string, ThreadUse> UseBetween(const std::map<std::string, ThreadUse>& before,
                                            const std::map<std::string, ThreadUse>& after) {
    std::map<std::string, ThreadUse> use;
    for (const auto& [name, now] : after) {
        ThreadUse then;
        if (const auto found = before.find(name); found != before.end()) then = found->second;
        use[name] = ThreadUse{now.waits - then.waits, now.cpuSeconds - then.cpuSeconds};
    }
    return use;
}

std::map<std::string, double> ThreadUseCounters(const std::map<std::string, ThreadUse>& use, double wall) {
    std::map<std::string, double> counters;
    for (const auto& [name, one] : use) {
        if (one.waits == 0 && one.cpuSeconds == 0) continue;
        counters["wakes_" + name] = static_cast<double>(one.waits) / wall;
        counters["cpu_" + name] = 100.0 * one.cpuSeconds / wall;
    }
    return counters;
}

} // namespace testsupport
