#pragma once

#include <cstddef>
#include <string>

namespace platform {

// The operating-system user's own settings folder: $XDG_CONFIG_HOME, else the home folder's
// ".config", ending with "/"; empty when the user has no home folder.
std::string UserConfigDir();

// Makes `folder` and its missing parents; the last one is made 0700. False unless it ends up a
// folder that belongs to this user and that no one else may write or enter.
bool MakeOwnerOnlyDir(const std::string& folder);

enum class OwnerFileRead {
    kRead,    // the bytes are in `bytes`
    kMissing, // no such file
    kUnsafe,  // not a regular file of this user, or others may read or write it, or too long
    kFailed,  // it could not be read
};

// Reads a file that only its owner, this user, may read or write (mode 0600 or stricter);
// a symbolic link is not followed.
OwnerFileRead ReadOwnerOnlyFile(const std::string& path, std::string& bytes, std::size_t maxBytes);

enum class OwnerFileCreate {
    kCreated,
    kExists, // the path was already taken (another process may have just made it): read that one
    kFailed,
};

// Writes `bytes` to a new file of mode 0600 at `path` in one step: a reader sees no file or the
// whole one, and an existing file is never replaced.
OwnerFileCreate CreateOwnerOnlyFile(const std::string& path, const std::string& bytes);

} // namespace platform
