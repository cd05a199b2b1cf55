// Started by the freed-memory tests as a separate process, built without a sanitizer so that it
// runs on glibc's own allocator.
//   heap keep|plain main|thread   allocates, fills, frees and allocates again a 24 MiB block
//                                 (after KeepFreedMemory() with "keep"), on the main thread or on
//                                 a thread of its own, and writes one line:
//                                 "<applied> <resident while held> <resident after free>
//                                 <same block again>", resident sizes in KiB
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "platform/freed_memory.h"

namespace {

constexpr std::size_t kBlock = std::size_t{24} << 20;

long ResidentKib() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void Run(bool applied) {
    char* block = static_cast<char*>(std::malloc(kBlock));
    if (!block) std::exit(3);
    std::memset(block, 1, kBlock);
    // Keeps the compiler from dropping the block as unused.
    asm volatile("" : : "r"(block) : "memory");
    const long held = ResidentKib();
    std::free(block);
    const long freed = ResidentKib();
    char* again = static_cast<char*>(std::malloc(kBlock));
    const bool same = again == block;
    std::free(again);
    std::printf("%d %ld %ld %d\n", applied ? 1 : 0, held, freed, same ? 1 : 0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 || std::string(argv[1]) != "heap") return 100;
    const bool keep = std::string(argv[2]) == "keep";
    const bool applied = keep && platform::KeepFreedMemory();
    if (std::string(argv[3]) == "thread")
        std::thread([applied] { Run(applied); }).join();
    else
        Run(applied);
    return 0;
}
