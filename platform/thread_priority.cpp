#include "platform/thread_priority.h"

#include <pthread.h>
#include <sys/resource.h>

#include <cstring>
#include <string>

#include "platform/process.h"

namespace platform {

void SetCurrentThreadPriority(ThreadPriority priority) {
    // On Linux a thread's nice value is its own: -20 is the highest, -5 above normal, 19 the lowest.
    int nice = 19;
    if (priority == ThreadPriority::kAboveNormal) nice = -5;
    if (priority == ThreadPriority::kHighest) nice = -20;
    setpriority(PRIO_PROCESS, static_cast<id_t>(platform::CurrentThreadId()), nice);
}

void SetCurrentThreadName(const char* name) {
    const std::string kept(name, strnlen(name, 15));
    pthread_setname_np(pthread_self(), kept.c_str());
}

} // namespace platform
