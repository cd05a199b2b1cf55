// A program that crashes on purpose, for the crash handler's tests:
//   foundation_crash_child <how> [account]
// with <how> one of null, overflow, divide, abort, replaced, threads, doublefree, or events (it
// queues event rows from four threads and ends without closing the store), or log (it queues
// log lines from four threads and ends). Its program folder is the one in
// CRASH_CHILD_DIR, which its application object takes over; as in every program of the suite
// the handler is installed right after that object is built.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "foundation/crash_handler.h"
#include "foundation/event_records.h"
#include "foundation/log_writer.h"
#include "platform/program_dir.h"

namespace {

struct ChildApplication {
    ChildApplication() {
        if (const char* dir = std::getenv("CRASH_CHILD_DIR")) platform::SetProgramDirForTesting(dir);
    }
};

// A handler as a library might install it: it would end the process quietly with code 3.
void ForeignHandler(int) {
    _exit(3);
}

} // namespace

// Exported (the program is linked with its symbols exported) so the log can name them.
// The pointer is volatile so no compiler can see it is null and drop or replace the store.
__attribute__((noinline, no_sanitize("undefined", "thread"))) void CrashByNullPointer() {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

__attribute__((noinline)) int CrashByStackOverflow(int depth) {
    volatile char frame[2048];
    frame[0] = static_cast<char>(depth);
    return CrashByStackOverflow(depth + 1) + frame[0];
}

__attribute__((noinline, no_sanitize("undefined"))) int CrashByDivision(int zero) {
    volatile int divisor = zero;
    return 100 / divisor;
}

// glibc's own allocator, past the sanitizer's: it finds a double free with its arena lock held.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void __libc_free(void* block);
// The address sanitizer's allocation hooks; absent (null) in other builds.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*))
    __attribute__((weak));

std::atomic<bool> g_allocationForbidden{false};

// An allocation once the crash has begun ends the child with 5: the handler must not allocate.
void OnAllocation(const volatile void*, std::size_t) {
    if (!g_allocationForbidden.load()) return;
    static const char message[] = "allocation after the crash\n";
    (void)!write(2, message, sizeof message - 1);
    _exit(5);
}

void OnRelease(const volatile void*) {}

__attribute__((noinline)) void CrashByDoubleFree() {
    // The arena is locked only once the process has had a second thread.
    std::thread([] {}).join();
    if (__sanitizer_install_malloc_and_free_hooks != nullptr)
        __sanitizer_install_malloc_and_free_hooks(OnAllocation, OnRelease); // both, or none is taken
    void* block = __libc_malloc(4096); // beyond the per-thread cache, so the arena's own checks run
    void* guard = __libc_malloc(4096); // keeps the block apart from the top of the heap
    g_allocationForbidden = true;
    __libc_free(block);
    __libc_free(block);
    __libc_free(guard);
}

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const ChildApplication application;
    Crash_InstallHandler("ZEPMAIN");
    File_SetLogFileName("system/error/formula.txt");
    if (argc > 2) Crash_SetAccount(argv[2]);
    const std::string how = argv[1];
    if (how == "null") CrashByNullPointer();
    if (how == "overflow") return CrashByStackOverflow(0);
    if (how == "divide") return CrashByDivision(0);
    if (how == "abort") std::abort();
    if (how == "doublefree") CrashByDoubleFree();
    if (how == "replaced") {
        signal(SIGSEGV, ForeignHandler);
        if (!Crash_ReassertHandler()) return 4;
        CrashByNullPointer();
    }
    if (how == "threads") {
        // Two threads fault at the same moment; one report block must come of it.
        std::atomic<int> ready{0};
        const auto crash = [&ready] {
            ready.fetch_add(1);
            while (ready.load() < 2) {
            }
            CrashByNullPointer();
        };
        std::thread first(crash), second(crash);
        first.join();
        second.join();
    }
    if (how == "log") {
        File_SetLogQueued(true);
        std::vector<std::thread> writers;
        for (int t = 0; t < 4; ++t)
            writers.emplace_back([t] {
                for (int i = 0; i < 500; ++i)
                    File_Log("queued", "%d-%d", t, i);
            });
        for (std::thread& writer : writers)
            writer.join();
    }
    if (how == "events") {
        if (Event_InitMessageDb("child") != 1) return 6;
        std::vector<std::thread> writers;
        for (int t = 0; t < 4; ++t)
            writers.emplace_back([t] {
                for (int i = 0; i < 500; ++i)
                    Event_AddMessage("交易事件", std::to_string(t) + "-" + std::to_string(i), "", 2);
            });
        for (std::thread& writer : writers)
            writer.join();
    }
    return 0;
}
