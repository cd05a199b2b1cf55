#pragma once

#include <string>

// The error information upload the business server asks for (its poll answers "1") and the
// settings pages' send-error-report button starts: the user's folder and the error folder packed
// into one archive, uploaded, and the crash reports removed once the server confirmed it.

// True only when the server confirmed the upload with an answer beginning "ok". Calls are taken
// one at a time; the packed copies and the archive are removed whatever the outcome.
bool UI_SendErrorInfo();

// Deletes, in the folder and all its sub-folders, every file whose extension is ".rpt" or ".dmp"
// in any letter case.
void UI_DeleteCrashFiles(const std::wstring& folder);
