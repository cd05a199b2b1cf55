#include "tools/testing/suite_paths.h"

#include <map>
#include <mutex>
#include <string>

namespace suite_testing {

const char* SourceDir() {
    return SUITE_SOURCE_DIR_PATH;
}

const char* OutDir() {
    return SUITE_OUT_DIR_PATH;
}

const char* BuildPath(const char* relative) {
    // Kept for the life of the program: callers hold the text as a plain C string.
    static std::mutex lock;
    static std::map<std::string, std::string> paths;
    std::lock_guard guard(lock);
    const auto [path, added] = paths.try_emplace(relative, std::string(SUITE_BUILD_DIR_PATH "/") + relative);
    return path->second.c_str();
}

} // namespace suite_testing
