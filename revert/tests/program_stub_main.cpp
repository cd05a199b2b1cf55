// A stand-in for a program of the suite, copied into a test's program folder under its name.
//   (no argument)  writes "<name>.started" beside itself and ends: a restarted terminal
//   --wait         writes "<name>.ready" and runs until SIGTERM, then writes "<name>.asked",
//                  lingers a moment and ends with 0
//   --stubborn     writes "<name>.ready" and ignores SIGTERM
// Markers appear whole (written under another name, then renamed).
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

void Mark(const std::string& argv0, const char* suffix) {
    const std::filesystem::path self(argv0);
    const std::filesystem::path marker = self.parent_path() / (self.filename().string() + suffix);
    std::filesystem::path part = marker;
    part += ".part";
    std::ofstream(part) << ::getpid() << '\n';
    std::filesystem::rename(part, marker);
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode.empty()) {
        Mark(argv[0], ".started");
        return 0;
    }
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    if (mode == "--stubborn") {
        signal(SIGTERM, SIG_IGN);
    } else {
        sigprocmask(SIG_BLOCK, &terminate, nullptr);
    }
    Mark(argv[0], ".ready");
    if (mode == "--stubborn") {
        for (;;) pause();
    }
    int signal = 0;
    sigwait(&terminate, &signal);
    Mark(argv[0], ".asked");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return 0;
}
