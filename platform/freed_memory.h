#pragma once

namespace platform {

// Keeps the memory the process frees inside the allocator instead of handing it back to the
// system, so that an evaluation which allocates its series anew finds pages that are already
// mapped and cleared once, not fresh ones that fault in again. Blocks below 32 MiB then come from
// the heap, and a heap keeps up to 256 MiB free at its top: the most the process may hold unused
// on this account, per heap. A process that runs evaluations calls it once before the first.
// True when the allocator took the settings (a sanitizer's allocator does not); later calls
// change nothing and give the first call's answer.
bool KeepFreedMemory();

} // namespace platform
