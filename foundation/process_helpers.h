#pragma once

#include <string>
#include <vector>

// Ids of the running processes whose program file name is exactly `programFileName`.
std::vector<int> Sys_FindProcessesByName(const std::wstring& programFileName);

// The words of a parameter text, split at blanks (no shell rules: no quoting, no expansion).
std::vector<std::string> Sys_SplitParameters(const std::string& parameters);

// Starts `file` with `parameters` (split at blanks) and waits until it ends; its exit code, or
// -1 when it did not start. A web address is handed to the desktop's opener (xdg-open).
int Sys_RunProgramAndWait(const std::string& file, const std::string& parameters);
