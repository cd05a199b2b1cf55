#pragma once

#include <string>
#include <vector>

// An account's databases are copies of the empty templates in resource/Template/, made at
// login when missing. Four of them are replaced when their template was updated since the copy
// was made; the account's rows are then carried into the new copy and the old file is kept
// beside it, so a newer template never loses a user's evaluations, links or accounts.
// Folders are relative to the program folder and end with "/".

inline constexpr const char* kTemplateFolder = "resource/Template/";

// Prepares the databases of the account: userformula.db (copied when missing),
// evaluationdb.db (system/user/<account>/), downloadformula, AutoFormula.db and documentary.db
// (user/<account>/), the last four also replaced when their template is newer. A damaged one is
// set aside first (File_SetAsideDamagedDb) and made anew; the kept files, relative to the
// program folder, to be told to the user (File_SetAsideNotice).
std::vector<std::string> File_InitUserDb(const std::string& account);

// True when the database file (relative to the program folder) exists and SQLite refuses it as
// no database or as corrupt, its quick check finds faults, or it holds no table (emptied or cut
// before its schema). A file that is only busy, locked or unreadable is not damaged.
bool File_DbIsDamaged(const std::string& relativePath);

// Sets a damaged database aside with File_MoveAside, so that the caller makes it anew; the kept file relative
// to the program folder, empty when the file is missing, sound, or cannot be renamed.
std::string File_SetAsideDamagedDb(const std::string& relativePath);

// File_SetAsideDamagedDb of target folder + name, then a copy of the template in its place; the
// kept file, empty when the file was sound or missing (a missing one is not made here).
std::string File_RenewDamagedDb(const std::string& resourceFolder, const std::string& targetFolder,
                                const std::string& fileName);
// File_RenewDamagedDb that tells the user of a kept file (File_SetAsideNotice) by a message box;
// for a program that opens the database alone.
void File_RenewDamagedDbTold(const std::string& resourceFolder, const std::string& targetFolder,
                             const std::string& fileName);

// The one message that tells the user of a database set aside: the kept file named.
std::string File_SetAsideNotice(const std::string& kept);

// The full target path when target folder + name exists; otherwise creates the target folder,
// copies resource folder + name there and returns the full target path; empty (and a log
// line) when the copy fails.
std::string File_CopyResourceToDir(const std::string& resourceFolder, const std::string& targetFolder,
                                   const std::string& fileName);

// True when the target must be (re)copied: it is missing, or the template was last written
// after the copy was made. In the second case the copy is moved aside (File_MoveAside), its
// full path into `setAside` when given.
bool File_DelFileOnce(const std::string& resourceFolder, const std::string& targetFolder,
                      const std::string& fileName, std::string* setAside = nullptr);

// Renames the database file (a full path) to "<name>.<local time YYYYMMDDhhmmss>.old" in its
// folder, its -wal, -shm and -journal files with it; the new full path, empty (and a log line)
// when it cannot be renamed.
std::string File_MoveAside(const std::string& fullPath);
// Undoes File_MoveAside: the kept file and its log files back under the name `fullPath`.
bool File_MoveBack(const std::string& aside, const std::string& fullPath);

// Copies the template when the copy is missing or older, carrying the rows of an older copy into
// the new one. The full target path, empty when no copy could be made.
std::string File_RefreshFromTemplate(const std::string& resourceFolder, const std::string& targetFolder,
                                     const std::string& fileName);

// Copies every row of the tables that both databases hold from `oldDb` into `newDb` (full
// paths), by the columns they share; false (newDb unchanged) when that fails.
bool File_CarryRowsOver(const std::string& oldDb, const std::string& newDb);

// Creation, last-access and last-write times of a file below the program folder as
// "YYYYMMDD hh:mm:ss" in UTC; false (texts unchanged) when it has none. The last-access text
// is the last-write time (the file system's access times are not kept reliably).
bool File_GetFileTimes(const std::string& relativePath, std::string& creation, std::string& lastAccess,
                       std::string& lastWrite);

// For each path below the program folder: a folder loses the files directly inside it (names
// beginning with "." and subfolders stay), a file is deleted; failures are ignored.
void File_DeleteListedPaths(const std::vector<std::string>& relativePaths);

// True when the account's userformula.db holds a row with the formula name (ASCII case ignored).
bool File_UserFormulaExists(const std::string& formulaName, const std::string& account);

// Inserts an imported strategy's row into the account's userformula.db and sets the account's
// UpdatePolicy mark whatever the insert gave; the insert's result (false when the database
// cannot be opened, and then nothing else happens).
bool Policy_ImportToUserFormulaDb(const std::string& account, const std::wstring& rowText,
                                  const std::string& displayName);
