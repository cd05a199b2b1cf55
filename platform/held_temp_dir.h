#pragma once

// A private temporary folder that its process holds, locked, while it runs and removes when it
// ends, so that a file in it stays on disk for as long as the process may use it by its path
// (a loaded library for the sanitizers' symbolizer, debuggers, profilers). The folders of
// processes that were killed are cleared at the next start of one that makes such folders.

#include <optional>
#include <string>
#include <utility>

#include "platform/fd_io.h"
#include "platform/private_temp_dir.h"

namespace platform {

class HeldTempDir {
public:
    // A new folder "<prefix>XXXXXX" in the temporary folder, locked for this process; nothing
    // when none can be made.
    static std::optional<HeldTempDir> Create(const std::string& prefix);
    // Removes this user's folders of the prefix in the temporary folder that no running
    // process holds.
    static void ClearLeftovers(const std::string& prefix);

    // The folder, ending with "/".
    const std::string& Path() const { return folder_.Path(); }

private:
    HeldTempDir(UniqueFd lock, PrivateTempDir folder) : lock_(std::move(lock)), folder_(std::move(folder)) {}

    // Declared first, released last: the folder goes while its lock is held.
    UniqueFd lock_;
    PrivateTempDir folder_;
};

} // namespace platform
