#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "ui/message.h"

namespace ui {

// Items that worker threads hand to a window without touching it: Push from any thread, Drain on
// the UI thread. With an owner, the owner gets `msg` posted once each time the inbox stops being
// empty (a message without payload); without one the UI drains it on a timer.
template <class T> class Inbox {
public:
    Inbox() = default;
    template <class M>
    requires(detail::IsMessage<M>::value&& std::is_void_v<typename M::DataType>) Inbox(Hwnd owner, M message)
        : owner_(owner), notify_([owner, message] { PostMessage(owner, message); }) {}

    void Push(T item) {
        bool notify = false;
        {
            std::lock_guard lock(mutex_);
            items_.push_back(std::move(item));
            if (owner_ != 0 && !notified_) notify = notified_ = true;
        }
        if (notify) notify_();
    }

    std::vector<T> Drain() {
        std::vector<T> taken;
        std::lock_guard lock(mutex_);
        taken.swap(items_);
        notified_ = false;
        return taken;
    }

    std::size_t Size() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

private:
    mutable std::mutex mutex_;
    std::vector<T> items_;
    Hwnd owner_ = 0;
    std::function<void()> notify_;
    bool notified_ = false;
};

} // namespace ui
