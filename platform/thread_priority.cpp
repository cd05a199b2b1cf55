#include "platform/thread_priority.h"

#include <sys/resource.h>

#include "platform/process.h"

namespace platform {

void SetCurrentThreadPriority(ThreadPriority priority) {
    // On Linux a thread's nice value is its own: -20 is the highest, -5 above normal, 19 the lowest.
    int nice = 19;
    if (priority == ThreadPriority::kAboveNormal) nice = -5;
    if (priority == ThreadPriority::kHighest) nice = -20;
    setpriority(PRIO_PROCESS, static_cast<id_t>(platform::CurrentThreadId()), nice);
}

} // namespace platform
