#include "platform/program_dir.h"

#include <errno.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>

namespace platform {
namespace {

std::mutex g_mutex;
bool g_known = false;
std::string g_dir;

std::string WithSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

} // namespace

std::string ProgramFilePath() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

const std::string& ProgramDir() {
    std::lock_guard lock(g_mutex);
    if (!g_known) {
        g_dir = WithSlash(std::filesystem::path(ProgramFilePath()).parent_path().string());
        g_known = true;
    }
    return g_dir;
}

std::string ProgramFileName() {
    return program_invocation_short_name;
}

void SetProgramDirForTesting(std::string dir) {
    std::lock_guard lock(g_mutex);
    g_dir = WithSlash(std::move(dir));
    g_known = true;
}

} // namespace platform
