/*
 * Makes a uniquely named folder and deletes it with its owner; an empty path marks an object that
 * owns nothing, as a move leaves its source.
 */
#include "platform/private_temp_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace platform {

std::optional<PrivateTempDir> PrivateTempDir::Create(const std::string& prefix) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) return std::nullopt;
    // mkdtemp replaces the six X in place, so they must end a writable string; the slash is added
    // afterwards.
    std::string pattern = (base / (prefix + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt; // mkdtemp makes it 0700
    return PrivateTempDir(pattern + "/");
}

PrivateTempDir::PrivateTempDir(PrivateTempDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}

PrivateTempDir& PrivateTempDir::operator=(PrivateTempDir&& other) noexcept {
    if (this != &other) {
        Remove();
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

PrivateTempDir::~PrivateTempDir() {
    Remove();
}

void PrivateTempDir::Remove() {
    if (path_.empty()) return;
    // With an error code, remove_all reports a failed deletion without throwing.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    path_.clear();
}

} // namespace platform
