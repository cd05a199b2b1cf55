#pragma once

#include <deque>
#include <mutex>
#include <utility>

namespace trading {

// A FIFO of values guarded by a lock of its own. The lock is held only while one element is
// copied in or out, so queue locks never nest with other locks.
template <typename T> class LockedQueue {
public:
    void Push(const T& item) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.push_back(item);
    }

    // Puts an item taken out back at the head, ahead of everything queued since.
    void PushFront(const T& item) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.push_front(item);
    }

    // False when empty, leaving `out` untouched.
    bool TryPop(T& out) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_items.empty()) return false;
        out = std::move(m_items.front());
        m_items.pop_front();
        return true;
    }

    std::size_t Size() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_items.size();
    }

private:
    mutable std::mutex m_mutex;
    std::deque<T> m_items;
};

} // namespace trading
