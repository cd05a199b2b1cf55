#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

namespace platform {

// Asks the system to back the whole 2 MiB pages inside [begin, begin + bytes) with large pages, so
// that filling a big, fresh buffer takes one page fault per 2 MiB instead of one per 4 KiB. Only a
// hint: buffers too small to hold such a page, or a system that declines, change nothing.
void AdviseLargePages(void* begin, std::size_t bytes);

// Maps in the whole pages inside [begin, begin + bytes) for writing in one call, where a buffer
// filled in order would take a fault per page; false when the system cannot (the pages then
// come as they are touched).
bool FaultInPages(void* begin, std::size_t bytes);

// Maps in the whole pages inside [begin, begin + bytes) for writing on a thread of its own, from
// the front on, while the owner fills the buffer from the front too: the owner takes the faults
// only of pages it reaches first. A buffer below a few MiB is mapped in at once instead. The
// destructor waits for the thread; the buffer must outlive the object.
class PagesFaultedInAhead {
public:
    PagesFaultedInAhead(void* begin, std::size_t bytes);

private:
    std::jthread thread_;
};

namespace detail {

// Gives `items` room for `wanted` elements: a fresh buffer, prepared by `prepare` before the
// elements move in. Nothing when the room is there already.
template <class T, class Prepare>
void ReservePrepared(std::vector<T>& items, std::size_t wanted, Prepare prepare) {
    if (wanted <= items.capacity()) return;
    std::vector<T> grown;
    grown.reserve(wanted);
    prepare(static_cast<void*>(grown.data()), grown.capacity() * sizeof(T));
    grown.insert(grown.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    items.swap(grown);
}

} // namespace detail

// Room for `wanted` elements on large pages (see AdviseLargePages).
template <class T> void ReserveLargePages(std::vector<T>& items, std::size_t wanted) {
    detail::ReservePrepared(items, wanted, AdviseLargePages);
}

// Room for `wanted` elements whose pages `ahead` maps in while they are filled in order (see
// PagesFaultedInAhead); `ahead` is to end before the room does.
template <class T>
void ReserveFaultedInAhead(std::vector<T>& items, std::size_t wanted, std::optional<PagesFaultedInAhead>& ahead) {
    detail::ReservePrepared(items, wanted, [&ahead](void* begin, std::size_t bytes) { ahead.emplace(begin, bytes); });
}

} // namespace platform
