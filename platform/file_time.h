#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace platform {

// When the file was made (statx birth time); its last change time where the file system has no birth time.
std::optional<std::time_t> FileBirthTime(const std::string& path);

std::optional<std::time_t> FileModifyTime(const std::string& path);

} // namespace platform
