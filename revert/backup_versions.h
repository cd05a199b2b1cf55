#pragma once

#include <string>
#include <vector>

// The backup archives of earlier versions ("2.1.5.zip" in system/backup/) and the choice of the
// one to restore.

// The version text of an archive's file name ("2.1.5" of ".../2.1.5.zip"): three runs of digits
// or plus signs joined by single characters, in a name of exactly three dots; empty otherwise.
// Dots in the folders above do not count.
std::string Revertor_ExtractVersion(const std::string& path);

// Appends to `list`, in name order, the paths of the archives of `folder` (which ends with "/"):
// regular files ending ".zip" (lower case) whose name holds a version. The folder and each archive
// must belong to this user and be closed to writing by others; an archive that is not is left out
// and logged (nothing signs the archives, so this is all that keeps another user's code out).
// 1 when at least one path was appended, else 0 (also for a missing or unsafe folder).
int Revertor_ScanBackups(const std::string& folder, std::vector<std::string>& list);

// The archive to restore: the one just below the current version in version order, the lowest
// when the current version's own archive is the lowest, the highest when none is the current
// version; empty for an empty list.
std::string Revertor_PickBackup(std::vector<std::string> list, const std::string& currentVersion);

// Codes of Revertor_CompareVersion.
enum VersionCompare : int {
    kVersionEqual = 0,
    kOlderMajor = 1,
    kOlderMinor = 2,
    kOlderThird = 3, // the only backup that is restored
    kNewerOrUnreadable = 5,
    kDotCountDiffers = 6,
};

// Compares the backup's version with the current one (both "major.minor.third").
int Revertor_CompareVersion(const std::string& backupVersion, const std::string& currentVersion);
