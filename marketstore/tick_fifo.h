#pragma once

// The tick store's FIFO to the strategy data thread: ticks and, beside each, a note of the
// producer's (the contract's entry). The taker swaps the whole queue out against its own empty
// buffers instead of copying each tick out, and the buffers go round, so neither side allocates
// once they have grown. The FIFO locks itself; its takers wait as QueueWaits says.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <vector>

#include "foundation/queue_waits.h"
#include "records/tick_record.h"

namespace marketstore {

template <class Note> class TickFifo : public QueueWaits {
public:
    void Push(const TickRecord& tick, Note note) {
        bool wake = false;
        {
            std::lock_guard lock(m_mutex);
            wake = WakesTakerLocked(Count() == 0);
            ticks_.push_back(tick);
            notes_.push_back(note);
        }
        Arrived(wake);
    }

    // The oldest tick; false when empty, leaving the outputs untouched.
    bool TryPop(TickRecord& tick, Note& note) {
        std::lock_guard lock(m_mutex);
        if (Count() == 0) return false;
        tick = ticks_[head_];
        note = notes_[head_];
        if (++head_ == ticks_.size()) ClearLocked();
        return true;
    }

    // Swaps every queued tick and note, in order, into `ticks` and `notes` (both emptied first,
    // their storage kept for the FIFO); waiting up to `timeout` for the first when it is not 0.
    // How many; 0 when the time passed or Wake was called first.
    std::size_t TakeAll(std::vector<TickRecord>& ticks, std::vector<Note>& notes,
                        std::chrono::milliseconds timeout = {}) {
        ticks.clear();
        notes.clear();
        std::unique_lock lock(m_mutex);
        if (timeout.count() > 0) WaitLocked(lock, timeout, [&] { return Count() != 0; });
        NoteTakeAllLocked();
        if (head_ != 0) { // single pops took the front: the rest moves to the start
            ticks_.erase(ticks_.begin(), ticks_.begin() + static_cast<std::ptrdiff_t>(head_));
            notes_.erase(notes_.begin(), notes_.begin() + static_cast<std::ptrdiff_t>(head_));
            head_ = 0;
        }
        ticks.swap(ticks_);
        notes.swap(notes_);
        return ticks.size();
    }

    std::size_t Size() const {
        std::lock_guard lock(m_mutex);
        return Count();
    }

private:
    std::size_t Count() const { return ticks_.size() - head_; }
    void ClearLocked() {
        ticks_.clear();
        notes_.clear();
        head_ = 0;
    }

    std::vector<TickRecord> ticks_;
    std::vector<Note> notes_;
    std::size_t head_ = 0; // the oldest tick, after single pops
};

} // namespace marketstore
