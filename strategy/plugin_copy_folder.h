#pragma once

// The private folder a host loads its plug-in copies from. The host keeps it, locked, while it
// runs and removes it when it ends, so that a loaded library's file stays on disk for the tools
// that read it by its path (the sanitizers' symbolizer, debuggers, profilers). The folders of
// hosts that were killed are cleared at the next host's start.

#include <optional>
#include <string>
#include <utility>

#include "platform/fd_io.h"
#include "platform/private_temp_dir.h"

class PluginCopyFolder {
public:
    // A new folder in the temporary folder, locked for this host; nothing when none can be made.
    static std::optional<PluginCopyFolder> Create();

    // The folder, ending with "/".
    const std::string& Path() const { return folder_.Path(); }

private:
    PluginCopyFolder(platform::UniqueFd lock, platform::PrivateTempDir folder)
        : lock_(std::move(lock)), folder_(std::move(folder)) {}

    // Declared first, released last: the folder goes while its lock is held.
    platform::UniqueFd lock_;
    platform::PrivateTempDir folder_;
};

// Removes this user's copy folders in the temporary folder that no running host holds.
void PluginCopyFolder_ClearLeftovers();
