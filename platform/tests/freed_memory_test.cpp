#include "platform/freed_memory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace platform {
namespace {

const std::string kProbe = HEAP_PROBE;

struct HeapRun {
    int applied = -1;
    long heldKib = 0, freedKib = 0;
    int sameBlock = -1;
};

// The probe's line for the mode, in a fresh process: the allocator starts with its defaults.
HeapRun RunProbe(const std::string& keep, const std::string& thread) {
    const std::string command = kProbe + " heap " + keep + " " + thread;
    std::FILE* pipe = popen(command.c_str(), "r");
    HeapRun run;
    if (!pipe) return run;
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    const int status = pclose(pipe);
    if (!read || status != 0) return run;
    std::istringstream(line) >> run.applied >> run.heldKib >> run.freedKib >> run.sameBlock;
    return run;
}

constexpr long kBlockKib = 24 * 1024;

// After the call a freed block stays resident and the next allocation gets it back; a process
// that never calls it still hands a large block back to the system.
TEST(FreedMemory, KeptOnlyAfterTheCallOnEitherThread) {
    struct Case {
        const char* keep;
        const char* thread;
        bool kept;
    };
    for (const Case& c : {Case{"keep", "main", true}, Case{"keep", "thread", true},
                          Case{"plain", "main", false}, Case{"plain", "thread", false}}) {
        SCOPED_TRACE(std::string(c.keep) + " " + c.thread);
        const HeapRun run = RunProbe(c.keep, c.thread);
        ASSERT_EQ(run.applied, c.kept ? 1 : 0);
        ASSERT_GT(run.heldKib, kBlockKib);
        if (c.kept) {
            // Nothing of the block went back to the system: at most a few pages of bookkeeping.
            EXPECT_GT(run.freedKib, run.heldKib - 1024);
            EXPECT_EQ(run.sameBlock, 1);
        } else {
            EXPECT_LT(run.freedKib, run.heldKib - kBlockKib + 1024);
        }
    }
}

} // namespace
} // namespace platform
