#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// A worker's run flag: 1 while the worker may run. Workers poll it between passes and sleep
// through it, so clearing it wakes every sleeper at once instead of leaving it a full pause.
class RunFlag {
public:
    int Get() const { return value_.load(std::memory_order_acquire); }
    explicit operator bool() const { return Get() != 0; }
    void Set(int value);
    // Sleeps `ms` unless the flag falls meanwhile; whether it is still set.
    bool Sleep(int ms);

private:
    std::atomic<int> value_{0};
    std::mutex mutex_;
    std::condition_variable fell_;
};

// The run flags of the main window's workers: every worker but the simulated matching runs
// while g_policyFunQuit is set, that one while g_simTradeQuit is.
extern RunFlag g_policyFunQuit;
extern RunFlag g_simTradeQuit;
