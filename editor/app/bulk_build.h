#pragma once

#include <string>

namespace ui {
class Wnd;
}

// Ctrl+Shift+M: every indicator of the user's catalogue translated, built and exported as a
// package without source into system/user/<user>/ZEPCOMPILE/, which is emptied first and shown
// in the desktop's file manager at the end.
struct BulkBuildResult {
    int built = 0;
    int failed = 0;
    bool stopped = false; // a system script or a failed translation ended the run
};

// The export folder (full path, ending in "/").
std::string Editor_BulkBuildFolder(const std::string& userId);
BulkBuildResult Editor_BuildAllUserScripts(const std::string& userId, ui::Wnd* owner);
