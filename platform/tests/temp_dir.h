/*
 * Gives a test a scratch folder tied to an object's lifetime, and byte-exact helpers to write and
 * read files in it.
 */
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace platform {

// A private folder for one test, removed with everything in it.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "platform-test-") {
        // mkdtemp replaces the six X in place, so the pattern must be writable and end with them;
        // afterwards it holds the real name.
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir() {
        std::error_code ignored;
        // After a failed mkdtemp the path is empty and this removes nothing.
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string File(const std::string& name) const { return path_ + "/" + name; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

} // namespace platform
