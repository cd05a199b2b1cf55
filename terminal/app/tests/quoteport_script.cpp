/*
 * Plays queued ticks to a host through exported C functions. Hq_Init stores the host's callback
 * and starts a thread running DeliverLoop; HqScript_Replay appends ticks and wakes it, and
 * Hq_Delete stops and joins it. The queue, callback and subscriptions share g_lock, which stays
 * held during callbacks, so a callback that calls a function taking that lock would deadlock.
 */
#include "terminal/app/tests/quoteport_script.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "quoteport/hq_api.h"

#define SCRIPT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex g_lock; // the adapter's tick lock, held while the host is called
std::condition_variable g_wake;
std::deque<TickRecord> g_pending;
std::set<std::string> g_subscribed;
HqDataCallback g_data = nullptr;
bool g_stop = false;
bool g_initResult = true;
// Atomic, so a test can poll these two without waiting for a callback that holds g_lock.
std::atomic<bool> g_running{false};
std::atomic<std::int32_t> g_delivered{0};
std::thread g_thread;

void DeliverLoop() {
    std::unique_lock lock(g_lock);
    while (!g_stop) {
        g_wake.wait(lock, [] { return g_stop || !g_pending.empty(); });
        while (!g_stop && !g_pending.empty()) {
            const TickRecord tick = g_pending.front();
            g_pending.pop_front();
            if (g_data != nullptr) g_data(&tick);
            // Counted after the callback returns, so a count of 3 means the host has finished with
            // three ticks.
            ++g_delivered;
        }
    }
}

} // namespace

SCRIPT_EXPORT bool Hq_Init(HqDataCallback dataCallback, HqMsgCallback, const char*, std::int32_t) {
    std::lock_guard lock(g_lock);
    if (!g_initResult) return false;
    g_data = dataCallback;
    g_stop = false;
    // Assigning over a thread that is still joinable ends the process, so Hq_Delete must come
    // between two successful calls.
    g_thread = std::thread(DeliverLoop);
    g_running = true;
    return true;
}

SCRIPT_EXPORT void Hq_Delete() {
    {
        std::lock_guard lock(g_lock);
        g_stop = true;
    }
    g_wake.notify_all();
    // Joined without the lock, since DeliverLoop needs it to wake and see g_stop.
    if (g_thread.joinable()) g_thread.join();
    std::lock_guard lock(g_lock);
    g_pending.clear();
    g_data = nullptr;
    g_running = false;
}

SCRIPT_EXPORT void Hq_SetDataFun(HqDataCallback dataCallback) {
    std::lock_guard lock(g_lock);
    g_data = dataCallback;
}

SCRIPT_EXPORT void Hq_SetMsgFun(HqMsgCallback) {}

SCRIPT_EXPORT bool Hq_Sub_Code(const char* code) {
    std::lock_guard lock(g_lock);
    g_subscribed.insert(code);
    return true;
}

SCRIPT_EXPORT bool Hq_UnSub_Code(const char* code) {
    std::lock_guard lock(g_lock);
    g_subscribed.erase(code);
    return true;
}

SCRIPT_EXPORT void HqScript_SetInitResult(bool result) {
    std::lock_guard lock(g_lock);
    g_initResult = result;
}

SCRIPT_EXPORT void HqScript_Replay(const TickRecord* ticks, std::int32_t count) {
    {
        std::lock_guard lock(g_lock);
        g_pending.insert(g_pending.end(), ticks, ticks + count);
    }
    g_wake.notify_all();
}

SCRIPT_EXPORT std::int32_t HqScript_Delivered() {
    return g_delivered.load();
}

SCRIPT_EXPORT bool HqScript_Running() {
    return g_running.load();
}

SCRIPT_EXPORT void HqScript_Subscribed(char* out, std::int32_t size) {
    std::lock_guard lock(g_lock);
    std::string text;
    for (const std::string& code : g_subscribed)
        text += (text.empty() ? "" : ",") + code;
    // Leaves room for the terminator, so size must be at least 1; longer text is cut.
    std::strncpy(out, text.c_str(), static_cast<std::size_t>(size) - 1);
    out[size - 1] = 0;
}
