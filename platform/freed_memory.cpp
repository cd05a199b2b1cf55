#include "platform/freed_memory.h"

#include <malloc.h>

namespace platform {

namespace {

// glibc's largest mmap threshold on 64-bit systems. It bounds the blocks served from the heap
// only while mmap is allowed at all: with mmap off below, it just ends the sliding threshold.
constexpr int kHeapBlockBound = 32 << 20;
// The free space at the top of a heap that stays with the process: room for the series of a few
// evaluations of a million bars (about 32 MB each) running one after the other or side by side.
constexpr int kKeptFreeBound = 256 << 20;
// The free room a thread's heap keeps when the heap after it empties: at least the room a
// thread's heap (64 MiB) has left beside one series of five million bars (40 MB), so an emptied
// heap stays for the next evaluation instead of being unmapped.
constexpr int kHeapPad = 64 << 20;

bool Apply() {
    // Fixing either value also ends glibc's sliding mmap threshold, which would otherwise move.
    const bool blocks = mallopt(M_MMAP_THRESHOLD, kHeapBlockBound) == 1;
    const bool trim = mallopt(M_TRIM_THRESHOLD, kKeptFreeBound) == 1;
    // Blocks of any size come from a heap, where they stay once freed; glibc still maps a block
    // larger than a thread's heap on its own.
    const bool heaps = mallopt(M_MMAP_MAX, 0) == 1;
    const bool pad = mallopt(M_TOP_PAD, kHeapPad) == 1;
    return blocks && trim && heaps && pad;
}

} // namespace

bool KeepFreedMemory() {
    static const bool applied = Apply();
    return applied;
}

} // namespace platform
