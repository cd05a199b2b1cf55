#pragma once

#include <string_view>

// Texts from outside (a user id, a name from a server or a command line) that become one part
// of a path are checked first, so none can leave the folder it is meant for.

// True for a non-empty name of at most 255 bytes without "/", "\", ".." or control characters.
bool File_IsSafeNameComponent(std::string_view name);

// File_IsSafeNameComponent; a refused name is logged under `tag`.
bool File_CheckNameComponent(const char* tag, std::string_view name);
