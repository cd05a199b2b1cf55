#pragma once

namespace platform {

enum class ThreadPriority { kLowest, kAboveNormal, kHighest };

// Best effort for the calling thread: raising needs a right the process may lack, and then
// the thread keeps its priority.
void SetCurrentThreadPriority(ThreadPriority priority);

} // namespace platform
