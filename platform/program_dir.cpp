/*
 * Finds the running program's folder from the /proc/self/exe link once, then keeps it in one
 * mutex-guarded state shared by the getter and the setters. A folder that was set takes the place
 * of the computed one, so ProgramDir() then never reads the link.
 */
#include "platform/program_dir.h"

#include <errno.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <utility>

namespace platform {
namespace {

// Function-local, so the folder can be asked for from any static initialiser.
struct ProgramDirState {
    std::mutex mutex;
    bool known = false;
    std::string dir;
};

ProgramDirState& State() {
    static ProgramDirState state;
    return state;
}

std::string WithSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

} // namespace

std::string ProgramFilePath() {
    // The error-code form does not throw on an unreadable link but gives an empty path, which
    // WithSlash in ProgramDir() turns into "/".
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

std::string ProgramDir() {
    ProgramDirState& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.known) {
        state.dir = WithSlash(std::filesystem::path(ProgramFilePath()).parent_path().string());
        state.known = true;
    }
    return state.dir;
}

std::string ProgramFileName() {
    return program_invocation_short_name;
}

void SetProgramDirForTesting(std::string dir) {
    SetProgramDir(std::move(dir));
}

void SetProgramDir(std::string dir) {
    ProgramDirState& state = State();
    std::lock_guard lock(state.mutex);
    state.dir = WithSlash(std::move(dir));
    state.known = true;
}

} // namespace platform
