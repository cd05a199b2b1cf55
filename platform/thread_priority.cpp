#include "platform/thread_priority.h"

#include <sys/resource.h>

#include "platform/process.h"

namespace platform {

void SetCurrentThreadPriority(ThreadPriority priority) {
    // On Linux a thread's nice value is its own: -5 is above normal, 19 the lowest.
    const int nice = priority == ThreadPriority::kAboveNormal ? -5 : 19;
    setpriority(PRIO_PROCESS, static_cast<id_t>(platform::CurrentThreadId()), nice);
}

} // namespace platform
