#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Whole folders as one zip archive (deflate entries, no password). Paths are GBK texts with "/"
// as the separator. An entry is named by its path relative to the packed folder ("a/b.txt"; a
// sub-folder as "a/").

// Packs every file and sub-folder of `folder` into a new `zipFile` (an existing one is
// replaced). Names beginning with "." are never packed, nor links; an entry whose full path
// contains `exclusion` (when not empty) is left out, and a folder so left out is not entered.
// True when the archive was written with every entry; false for an empty or missing folder, an
// archive that cannot be made, or an entry that could not be added.
bool Zip_CompressFolder(const std::string& folder, const std::string& zipFile,
                        const std::string& exclusion = {});

// Unpacks every entry of `zipFile` below `targetFolder` (made when missing), replacing existing
// files. An archive is refused whole, before anything is written, when an entry would leave
// the target: a name with a ".." part, an absolute name or drive letter, or a link entry. An
// entry whose path below the target meets an existing link is refused too. A file is written
// beside its place and renamed when whole, so a broken entry never replaces a good file.
// True when every entry was unpacked.
bool Zip_UnPackFiles(const std::string& zipFile, const std::string& targetFolder);

// The entry count and the sum of the unpacked sizes the archive's directory declares; false for
// a file that is not a readable archive.
bool Zip_DeclaredSize(const std::string& zipFile, std::size_t& entries, std::uint64_t& bytes);

// Creates every folder along `path`, one level after the other; true when the deepest one was
// created (false when it already existed).
bool Zip_MakeFolderPath(const std::string& path);
