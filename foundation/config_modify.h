#pragma once

#include <string>

// The settings-change mark of an account, user/<account>/configModify.txt: "1" and a line end
// while settings changed since the last backup, empty (or missing) otherwise. An account that
// cannot name a folder is refused with a log line and nothing is written.

// Logs the change of `module` and sets the mark (nothing when the account folder is missing).
void File_SetConfigModify(const std::string& account, const std::string& module);
// True when the first word of the mark file is exactly "1".
bool File_IsConfigModified(const std::string& account);
// Leaves the mark file empty (created when the account folder exists).
void File_ClearConfigModify(const std::string& account);
