#pragma once

#include <cstddef>

namespace platform {

// Asks the system to back the whole 2 MiB pages inside [begin, begin + bytes) with large pages, so
// that filling a big, fresh buffer takes one page fault per 2 MiB instead of one per 4 KiB. Only a
// hint: buffers too small to hold such a page, or a system that declines, change nothing.
void AdviseLargePages(void* begin, std::size_t bytes);

} // namespace platform
