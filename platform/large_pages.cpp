#include "platform/large_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <system_error>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace platform {

void AdviseLargePages(void* begin, std::size_t bytes) {
    constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t end = (start + bytes) & ~(kLargePage - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

bool FaultInPages(void* begin, std::size_t bytes) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t end = (start + bytes) & ~(page - 1);
    if (end <= first) return false;
    return madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE) == 0;
}

namespace {

// Below this a thread costs more than the faults it takes over.
constexpr std::size_t kAheadMin = std::size_t{4} << 20;
// The pages mapped in per call: the owner overtaking them waits for one step at most.
constexpr std::uintptr_t kAheadStep = std::uintptr_t{2} << 20;

} // namespace

PagesFaultedInAhead::PagesFaultedInAhead(void* begin, std::size_t bytes) {
    if (bytes >= kAheadMin) {
        try {
            thread_ = std::jthread([begin, bytes] {
                // Steps from the first whole page, so that no page is split between two steps.
                const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
                const auto start = reinterpret_cast<std::uintptr_t>(begin);
                const std::uintptr_t end = start + bytes;
                for (std::uintptr_t at = (start + page - 1) & ~(page - 1); at < end; at += kAheadStep)
                    if (!FaultInPages(reinterpret_cast<void*>(at), std::min(kAheadStep, end - at)))
                        return;
            });
            return;
        } catch (const std::system_error&) {
            // No thread to be had: the pages are mapped in here.
        }
    }
    FaultInPages(begin, bytes);
}

} // namespace platform
