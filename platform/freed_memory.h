#pragma once

namespace platform {

// Keeps the memory the process frees inside the allocator instead of handing it back to the
// system, so that an evaluation which allocates its series anew finds pages that are already
// mapped and cleared once, not fresh ones that fault in again. Blocks then come from the heap
// (those larger than a thread's 64 MiB heap still from a mapping of their own), a heap keeps up to
// 256 MiB free at its top, and a thread's emptied heap stays while the one before it has less than
// 64 MiB of room. A process that runs evaluations calls it once before the first.
// True when the allocator took the settings (a sanitizer's allocator does not); later calls
// change nothing and give the first call's answer.
bool KeepFreedMemory();

} // namespace platform
