#pragma once

#include <string>
#include <string_view>

namespace platform {

// INI files read and written as the Windows private-profile functions do: section and key
// names match without regard to case, a missing file/section/key gives the default, a write
// creates what is missing and keeps every other line and comment as it was.

// Value of `key` in `section`, or `def` (its trailing blanks dropped) when there is none.
// Blanks around the value are dropped, and one pair of matching quotes around it is removed.
std::string ProfileGetString(const std::string& file, std::string_view section, std::string_view key,
                             std::string_view def);

// The value's leading decimal number (blanks and a sign allowed); `def` when the key is missing
// or its value is empty, 0 when the value does not start with a number.
int ProfileGetInt(const std::string& file, std::string_view section, std::string_view key, int def);

// Writes `key`=`value` into `section`, creating the file, the section or the key as needed.
// False when the file cannot be written, or when a name or the value would break the file's
// lines (a line break anywhere, "=" in the key, "]" in the section).
bool ProfileWriteString(const std::string& file, std::string_view section, std::string_view key,
                        std::string_view value);

} // namespace platform
