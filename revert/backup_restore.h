#pragma once

#include <string>

// Putting a backup archive's files over the program folder.

// Unpacks `archive` into its staging folder (the archive's path up to its last "." and "/"),
// renames the staging copy of this program's own file to "<name>.updater" (the running file is
// never written) and puts every staged file in place: all are first copied beside their places
// under a temporary name, then renamed over them, so a file that cannot be written leaves the
// program folder as it was. The staging folder is emptied before and after.
// False, with the reason (GBK) in `failure` and a log line, when the archive does not unpack
// whole (an entry that would leave the staging folder refuses it before anything is written) or
// a file cannot be put in place.
bool Revertor_RestoreBackup(const std::string& archive, const std::string& programFolder, std::string& failure);

// Writes `version` as "ver" of update/Update.json below `programFolder`, every other key kept
// (a missing file is made); a file that is not a JSON object is left as it is. Logs the version.
void ModifyLocalVersion(const std::string& programFolder, const std::string& version);
