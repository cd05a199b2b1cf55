#pragma once

#include <mutex>

namespace foundation {

// A process-wide value that threads read and replace whole, each under a lock of its own.
template <typename T> class LockedValue {
public:
    T Get() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_value;
    }
    void Set(const T& value) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_value = value;
    }

private:
    mutable std::mutex m_mutex;
    T m_value{};
};

} // namespace foundation
