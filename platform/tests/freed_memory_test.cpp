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
HeapRun RunProbe(const std::string& keep, const std::string& thread, long blockMib, int blocks) {
    const std::string command = kProbe + " heap " + keep + " " + thread + " " + std::to_string(blockMib) +
                                " " + std::to_string(blocks);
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

// After the call freed blocks stay resident and the next allocation gets the first back: one below
// glibc's largest mmap threshold (32 MiB), and several above it, each filling most of a thread's
// heap. A process that never calls it still hands a large block back to the system.
TEST(FreedMemory, KeptOnlyAfterTheCallOnEitherThread) {
    struct Case {
        const char* keep;
        const char* thread;
        long blockMib;
        int blocks;
        bool kept;
    };
    for (const Case& c : {Case{"keep", "main", 24, 1, true}, Case{"keep", "thread", 24, 1, true},
                          Case{"keep", "main", 40, 3, true}, Case{"keep", "thread", 40, 3, true},
                          Case{"plain", "main", 24, 1, false}, Case{"plain", "thread", 40, 3, false}}) {
        SCOPED_TRACE(std::string(c.keep) + " " + c.thread + " " + std::to_string(c.blocks) + " x " +
                     std::to_string(c.blockMib) + " MiB");
        const HeapRun run = RunProbe(c.keep, c.thread, c.blockMib, c.blocks);
        const long blockKib = c.blockMib * 1024;
        ASSERT_EQ(run.applied, c.kept ? 1 : 0);
        ASSERT_GT(run.heldKib, c.blocks * blockKib);
        if (c.kept) {
            // Nothing of the blocks went back to the system: at most a few pages of bookkeeping.
            EXPECT_GT(run.freedKib, run.heldKib - 1024);
            EXPECT_EQ(run.sameBlock, 1);
        } else {
            EXPECT_LT(run.freedKib, run.heldKib - blockKib + 1024);
        }
    }
}

} // namespace
} // namespace platform
