#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/queue_waits.h"

// A FIFO of values guarded by a lock of its own. The lock is held only while one element is
// copied in or out, so queue locks never nest with other locks. A consumer may wait for the next
// element (see QueueWaits). The elements live in a ring of slots that grows by doubling, so a
// queue that has grown allocates nothing per element.
template <typename T> class LockedQueue : public QueueWaits {
public:
    void Push(const T& item) {
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            wake = WakesTakerLocked(m_count == 0);
            PutBack(item);
        }
        Arrived(wake);
    }

    // Appends `items` in order under one taking of the lock, with at most one wake-up.
    void PushAll(const std::vector<T>& items) {
        if (items.empty()) return;
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            wake = WakesTakerLocked(m_count == 0);
            for (const T& item : items)
                PutBack(item);
        }
        Arrived(wake);
    }

    // Appends every queued element to `out` in order, under one taking of the lock; how many.
    std::size_t TakeAll(std::vector<T>& out) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::size_t taken = m_count;
        NoteTakeAllLocked();
        while (m_count != 0)
            out.push_back(TakeFront());
        return taken;
    }

    // The same once an element is there; 0 when `timeout` passed or Wake was called first.
    std::size_t WaitTakeAll(std::vector<T>& out, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(m_mutex);
        WaitLocked(lock, timeout, [&] { return m_count != 0; });
        const std::size_t taken = m_count;
        NoteTakeAllLocked();
        while (m_count != 0)
            out.push_back(TakeFront());
        return taken;
    }

    // Puts an item taken out back at the head, ahead of everything queued since.
    // Waits up to `timeout` until something is queued or Wake is called; whether something is.
    bool WaitNotEmpty(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(m_mutex);
        WaitLocked(lock, timeout, [this] { return m_count != 0; });
        return m_count != 0;
    }
    void PushFront(const T& item) {
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            wake = WakesTakerLocked(m_count == 0);
            PutFront(item);
        }
        Arrived(wake);
    }

    // False when empty, leaving `out` untouched.
    bool TryPop(T& out) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_count == 0) return false;
        out = TakeFront();
        return true;
    }

    std::size_t Size() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }

private:
    std::vector<T> m_slots;
    std::size_t m_head = 0;  // slot of the oldest element
    std::size_t m_count = 0; // elements queued

    void GrowIfFull() {
        if (m_count < m_slots.size()) return;
        std::vector<T> bigger(std::max<std::size_t>(16, 2 * m_slots.size()));
        for (std::size_t i = 0; i < m_count; ++i)
            bigger[i] = std::move(m_slots[(m_head + i) % m_slots.size()]);
        m_slots.swap(bigger);
        m_head = 0;
    }
    void PutBack(const T& item) {
        GrowIfFull();
        m_slots[(m_head + m_count) % m_slots.size()] = item;
        ++m_count;
    }
    void PutFront(const T& item) {
        GrowIfFull();
        m_head = (m_head + m_slots.size() - 1) % m_slots.size();
        m_slots[m_head] = item;
        ++m_count;
    }
    T TakeFront() {
        T out = std::move(m_slots[m_head]);
        m_head = (m_head + 1) % m_slots.size();
        if (--m_count == 0) m_head = 0; // an emptied queue starts again at its first slot
        return out;
    }
};
