#pragma once

// An unbounded FIFO of records kept in one growing buffer, taken from the front by moving a
// head index. An emptied FIFO starts again at the buffer's start, so a FIFO that has grown
// allocates nothing per record. No lock: the owner guards it.

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

namespace quoteport {

template <class T> class RecordFifo {
public:
    bool Empty() const { return head_ == items_.size(); }
    std::size_t Size() const { return items_.size() - head_; }

    void Push(const T& item) {
        MakeRoom(1);
        items_.push_back(item);
    }
    void Append(std::span<const T> items) {
        MakeRoom(items.size());
        items_.insert(items_.end(), items.begin(), items.end());
    }

    // The oldest min(n, Size()) records, in order; valid until the FIFO changes.
    std::span<const T> Front(std::size_t n) const {
        return std::span<const T>(items_).subspan(head_, std::min(n, Size()));
    }
    // Removes the oldest min(n, Size()) records.
    void Drop(std::size_t n) {
        head_ += std::min(n, Size());
        if (head_ == items_.size()) Clear();
    }
    void Clear() {
        items_.clear();
        head_ = 0;
    }

private:
    // Before the buffer would grow: the live records move to its start when the taken ones are
    // at least as many (so each record moves once for every record taken before it), else to a
    // buffer twice the size. Either way the taken records are not carried along.
    void MakeRoom(std::size_t more) {
        if (head_ == 0 || items_.size() + more <= items_.capacity()) return;
        const auto live = items_.begin() + static_cast<std::ptrdiff_t>(head_);
        if (head_ >= Size()) {
            items_.erase(items_.begin(), live);
        } else {
            std::vector<T> bigger;
            bigger.reserve(std::max(2 * items_.capacity(), Size() + more));
            bigger.insert(bigger.end(), live, items_.end());
            items_.swap(bigger);
        }
        head_ = 0;
    }

    std::vector<T> items_;
    std::size_t head_ = 0; // index of the oldest record
};

} // namespace quoteport
