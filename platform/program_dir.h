#pragma once

#include <string>

namespace platform {

// Folder of the running program file (/proc/self/exe), ending with "/". A copy, taken under the
// lock the test seam takes too.
std::string ProgramDir();

// Full path of the running program file.
std::string ProgramFilePath();

// File name of the program as it was started (argv[0]'s last part); the edition is read from it.
std::string ProgramFileName();

// Makes ProgramDir() answer `dir` (a "/" is added when missing): a module loaded by path from
// the program folder (Panekit.so) answers with the folder it was loaded from. Call before first use.
void SetProgramDir(std::string dir);

// Test seam: the same for a test's program folder.
void SetProgramDirForTesting(std::string dir);

} // namespace platform
