#pragma once

#include <string>
#include <vector>

// The suite's programs that the roll-back ends before it replaces their files.

struct SuiteProgram {
    std::string fileName;    // in the running edition ("Zephdesk" or "Zephdesk_Sp")
    std::string displayName; // GBK
};

// Every program of the suite, in the order they are closed: the terminal first.
std::vector<SuiteProgram> Revertor_BuildCloseList();

// How long a program asked to end (SIGTERM) has before it is killed, and the kill again.
inline constexpr int kCloseGraceMilliseconds = 10000;

// Ends every running process of this user whose program file is `programFolder` + a file name
// of the list: asked, waited for and killed only after `graceMilliseconds`; a process of the same
// name elsewhere is not touched. Logs "Close <name>" for each program that ran. A process that
// does not end is told in a message box ("<display name>关闭失败！") and makes the answer false;
// the others are still ended. When the answer is true, none of them runs any more.
bool Revertor_CloseWindows(const std::vector<SuiteProgram>& list, const std::string& programFolder,
                           int graceMilliseconds = kCloseGraceMilliseconds);
