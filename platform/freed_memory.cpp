#include "platform/freed_memory.h"

#include <malloc.h>

namespace platform {

namespace {

// glibc's largest mmap threshold on 64-bit systems: blocks up to it are served from the heap, so
// one series of a million bars (8 MB) and the few dozen of a strategy stay where they can be reused.
constexpr int kHeapBlockBound = 32 << 20;
// The free space at the top of a heap that stays with the process: room for the series of a few
// evaluations of a million bars (about 32 MB each) running one after the other or side by side.
constexpr int kKeptFreeBound = 256 << 20;

bool Apply() {
    // Fixing either value also ends glibc's sliding mmap threshold, which would otherwise move.
    const bool blocks = mallopt(M_MMAP_THRESHOLD, kHeapBlockBound) == 1;
    const bool trim = mallopt(M_TRIM_THRESHOLD, kKeptFreeBound) == 1;
    return blocks && trim;
}

} // namespace

bool KeepFreedMemory() {
    static const bool applied = Apply();
    return applied;
}

} // namespace platform
