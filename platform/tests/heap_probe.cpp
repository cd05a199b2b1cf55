// Started by the freed-memory tests as a separate process, built without a sanitizer so that it
// runs on glibc's own allocator.
//   heap keep|plain main|thread <MiB> <count>
//       allocates and fills <count> blocks of <MiB> MiB, frees them and allocates the first again
//       (after KeepFreedMemory() with "keep"), on the main thread or on a thread of its own, and
//       writes one line: "<applied> <resident while held> <resident after free>
//       <same block again>", resident sizes in KiB
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/freed_memory.h"

namespace {

long ResidentKib() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void Run(bool applied, std::size_t bytes, int count) {
    std::vector<char*> blocks;
    blocks.reserve(static_cast<std::size_t>(count)); // its own room lies before the blocks
    for (int i = 0; i < count; ++i) {
        char* block = static_cast<char*>(std::malloc(bytes));
        if (!block) std::exit(3);
        std::memset(block, 1, bytes);
        // Keeps the compiler from dropping the block as unused.
        asm volatile("" : : "r"(block) : "memory");
        blocks.push_back(block);
    }
    const long held = ResidentKib();
    for (char* block : blocks)
        std::free(block);
    const long freed = ResidentKib();
    char* again = static_cast<char*>(std::malloc(bytes));
    const bool same = again == blocks.front();
    std::free(again);
    std::printf("%d %ld %ld %d\n", applied ? 1 : 0, held, freed, same ? 1 : 0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6 || std::string(argv[1]) != "heap") return 100;
    const bool keep = std::string(argv[2]) == "keep";
    const std::size_t bytes = std::strtoul(argv[4], nullptr, 10) << 20;
    const int count = std::atoi(argv[5]);
    if (bytes == 0 || count < 1) return 100;
    const bool applied = keep && platform::KeepFreedMemory();
    if (std::string(argv[3]) == "thread")
        std::thread([=] { Run(applied, bytes, count); }).join();
    else
        Run(applied, bytes, count);
    return 0;
}
