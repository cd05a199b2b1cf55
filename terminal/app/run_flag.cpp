/*
 * Defines the two worker flags and the locked store and timed wait that let a cleared flag end a
 * sleep early.
 */
#include "terminal/app/run_flag.h"

RunFlag g_policyFunQuit;
RunFlag g_simTradeQuit;

void RunFlag::Set(int value) {
    {
        // Storing under the mutex keeps a sleeper that has just checked the flag from missing the
        // notification before it waits.
        std::lock_guard lock(mutex_);
        value_.store(value, std::memory_order_release);
    }
    if (value == 0) fell_.notify_all();
}

bool RunFlag::Sleep(int ms) {
    std::unique_lock lock(mutex_);
    fell_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return Get() == 0; });
    return Get() != 0;
}
