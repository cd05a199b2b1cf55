#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

// Files named relative to the folder of the running program. Every relative name is appended
// to the program folder unchanged ("/" is the separator).

// The program folder, ending with "/".
std::string File_GetAppPath();
std::wstring File_GetAppPathW();
// The program folder without its closing "/".
std::string File_GetModuleDir();
// Program folder followed by `relativeName`.
std::string File_GetFullPath(std::string_view relativeName);

bool File_IsAppFileExist(std::string_view relativeName);

// Reads a whole file in binary mode; the text ends at its first zero byte. True when every
// byte was read; a missing file leaves `out` as it was.
bool File_ReadWhole(const std::string& fullPath, std::string& out);
bool File_ReadAppFile(std::string_view relativeName, std::string& out);
bool File_ReadFile(const std::string& fullPath, std::string& out);
// Reads a file of at most 1024 bytes below the program folder; `out` is emptied first and stays
// empty for a larger or unreadable file.
void File_ReadSmallAppFile(std::string_view relativeName, std::string& out);

bool File_DeleteAppFile(std::string_view relativeName);

// Copies `source` to `target` through zlib's gzip reader, so a gzip-compressed source arrives
// unpacked and any other file as it is. 0 on success, -1 on failure, a gzip stream cut short
// included (the target is then left as it was).
int File_CopyFileRaw(const std::string& target, const std::string& source);

// Size of the file in bytes; -1 (and a log line) when it cannot be opened.
std::int64_t Formula_FileSize(const std::string& path);

// Writes `bytes` to `fullPath` through a temporary file renamed over it, so a failed write never
// leaves a cut file. False when the file cannot be written.
bool File_WriteWholeAtomic(const std::string& fullPath, std::string_view bytes);
// The same for content written in pieces: `write` fills the temporary file and answers false to
// give up, leaving `fullPath` as it was.
bool File_WriteAtomic(const std::string& fullPath, const std::function<bool(std::ostream&)>& write);
