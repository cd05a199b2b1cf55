#pragma once

namespace platform {

enum class ThreadPriority { kLowest, kAboveNormal, kHighest };

// Best effort for the calling thread: raising needs a right the process may lack, and then
// the thread keeps its priority.
void SetCurrentThreadPriority(ThreadPriority priority);

// Names the calling thread for the tools that list threads (at most 15 bytes are kept).
void SetCurrentThreadName(const char* name);

} // namespace platform
