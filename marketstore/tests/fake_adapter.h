#pragma once

// A stand-in for the adapter's two subscription exports that records every call.

#include <mutex>
#include <string>
#include <vector>

#include "marketstore/tick_store.h"

namespace marketstore_test {

struct AdapterCalls {
    std::mutex mutex;
    std::vector<std::string> subs;
    std::vector<std::string> unsubs;
};

inline AdapterCalls& Calls() {
    static AdapterCalls calls;
    return calls;
}

inline bool FakeSub(const char* code) {
    std::lock_guard lock(Calls().mutex);
    Calls().subs.emplace_back(code);
    return true;
}

inline bool FakeUnSub(const char* code) {
    std::lock_guard lock(Calls().mutex);
    Calls().unsubs.emplace_back(code);
    return true;
}

// rbZL stands for rb1710; every other code for itself.
inline std::string FakeRealCode(const std::string& code) {
    return code == "rbZL" ? std::string("rb1710") : code;
}

// A store bound to the recording adapter, with the calls emptied.
struct FakeAdapterStore {
    FakeAdapterStore() : store(FakeRealCode) {
        std::lock_guard lock(Calls().mutex);
        Calls().subs.clear();
        Calls().unsubs.clear();
        store.BindAdapter(FakeSub, FakeUnSub);
    }
    std::vector<std::string> Subs() {
        std::lock_guard lock(Calls().mutex);
        return Calls().subs;
    }
    std::vector<std::string> UnSubs() {
        std::lock_guard lock(Calls().mutex);
        return Calls().unsubs;
    }
    TickStore store;
};

inline TickRecord MakeTick(const std::string& code, double time, double volume) {
    TickRecord tick{};
    TickRecord_SetText(tick.code, code);
    tick.time = time;
    tick.last = 3521;
    tick.volume = volume;
    return tick;
}

inline BarRecord MakeBar(const std::string& code, double time, double volume) {
    BarRecord bar{};
    BarRecord_SetCode(bar, code);
    bar.time = time;
    bar.volume = volume;
    return bar;
}

} // namespace marketstore_test
