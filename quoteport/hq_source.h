#pragma once

// What the adapter requires of each of its quote sources.

#include <cstddef>
#include <string>

namespace quoteport {

class HqSource {
public:
    virtual ~HqSource() = default;

    // Whether the source could be started.
    virtual bool Start() = 0;
    // The data thread's step: moves at most kPollBatch records into AdapterTickQueue; whether
    // records are still waiting in the source after it.
    virtual bool Poll() = 0;
    virtual bool Subscribe(const std::string& code) = 0;
    virtual bool Unsubscribe(const std::string& code) = 0;
    // After Stop no thread of the source runs and nothing more is queued.
    virtual void Stop() = 0;
};

// Records a source moves per poll step, and ticks delivered under one holding of the tick lock.
inline constexpr std::size_t kPollBatch = 30;

} // namespace quoteport
