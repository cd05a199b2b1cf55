#pragma once

#include <optional>
#include <string>

namespace platform {

// A new folder below the system's temporary folder that only this user may enter (mode 0700,
// a name nobody can guess or take first); removed with everything in it at destruction.
class PrivateTempDir {
public:
    // Nothing when the folder cannot be made.
    static std::optional<PrivateTempDir> Create(const std::string& prefix);

    PrivateTempDir(PrivateTempDir&& other) noexcept;
    PrivateTempDir& operator=(PrivateTempDir&& other) noexcept;
    PrivateTempDir(const PrivateTempDir&) = delete;
    PrivateTempDir& operator=(const PrivateTempDir&) = delete;
    ~PrivateTempDir();

    // The folder, ending with "/".
    const std::string& Path() const { return path_; }

private:
    explicit PrivateTempDir(std::string path) : path_(std::move(path)) {}
    void Remove();

    std::string path_;
};

} // namespace platform
