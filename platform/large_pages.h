#pragma once

#include <cstddef>
#include <iterator>
#include <vector>

namespace platform {

// Asks the system to back the whole 2 MiB pages inside [begin, begin + bytes) with large pages, so
// that filling a big, fresh buffer takes one page fault per 2 MiB instead of one per 4 KiB. Only a
// hint: buffers too small to hold such a page, or a system that declines, change nothing.
void AdviseLargePages(void* begin, std::size_t bytes);

// Gives `items` room for `wanted` elements: a fresh buffer, advised for large pages before the
// elements move in. Nothing when the room is there already.
template <class T> void ReserveLargePages(std::vector<T>& items, std::size_t wanted) {
    if (wanted <= items.capacity()) return;
    std::vector<T> grown;
    grown.reserve(wanted);
    AdviseLargePages(grown.data(), grown.capacity() * sizeof(T));
    grown.insert(grown.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    items.swap(grown);
}

} // namespace platform
