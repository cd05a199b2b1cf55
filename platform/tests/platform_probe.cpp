// Started by the platform tests as a separate process.
//   args FILE CODE [ARG...]  writes its working folder and each argument on a line, ends with CODE
//   sleep                    waits (at most 30 s) until it is ended
//   write FD TEXT            writes TEXT to the inherited descriptor FD
//   isopen FD                ends with 0 when FD is open in this process, else 1
//   send NAME MESSAGE        sends MESSAGE to the instance holding NAME: 0 delivered, 1 not
//   acquire NAME             0 when it could take the instance lock NAME, 2 when it is held
//   debug TEXT               writes TEXT as a debug line
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/debug_output.h"
#include "platform/fd_io.h"
#include "platform/instance_lock.h"

int main(int argc, char** argv) {
    if (argc < 2) return 100;
    const std::string mode = argv[1];
    if (mode == "args" && argc >= 4) {
        std::ofstream out(argv[2], std::ios::binary);
        out << std::filesystem::current_path().string() << '\n';
        for (int i = 4; i < argc; ++i)
            out << argv[i] << '\n';
        return std::atoi(argv[3]);
    }
    if (mode == "sleep") {
        sleep(30);
        return 0;
    }
    if (mode == "write" && argc == 4) {
        return platform::FdWrite(std::atoi(argv[2]), argv[3], std::strlen(argv[3])) < 0 ? 1 : 0;
    }
    if (mode == "isopen" && argc == 3) {
        return fcntl(std::atoi(argv[2]), F_GETFD) >= 0 ? 0 : 1;
    }
    if (mode == "send" && argc == 4) {
        return platform::InstanceLock::SendToRunningInstance(argv[2], argv[3]) ? 0 : 1;
    }
    if (mode == "acquire" && argc == 3) {
        return platform::InstanceLock::Acquire(argv[2], nullptr) ? 0 : 2;
    }
    if (mode == "debug" && argc == 3) {
        platform::DebugOutput(argv[2]);
        return 0;
    }
    return 100;
}
