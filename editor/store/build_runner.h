#pragma once

#include <string>

// The build of a formula plug-in: a batch template of system/formula/include/cvt/ filled with
// the paths of this build, run by /bin/sh through the relay Runrelay, whose records bring the
// build output back over a pipe; then the plug-in's move into the user folder and the mark that
// tells the terminal to reload its formula catalogue.

// Build kinds and their templates: 0 "s_lib" (the user-function library), 1 "s_dll" (a
// plug-in), 2 "s_obj" (object files).
inline constexpr int kBuildLib = 0;
inline constexpr int kBuildDll = 1;
inline constexpr int kBuildObj = 2;

// Results of Formula_MakeByRelay.
inline constexpr int kBuildRan = 0;
inline constexpr int kBuildNoBatch = 1;
inline constexpr int kBuildNoPipe = 3;
inline constexpr int kBuildNoRelay = 4;
inline constexpr int kBuildNoStream = 5;

// The program folder without its closing "/".
std::string Formula_GetAppPath();

// Fills the kind's template of `formulaFolder` + "/include/cvt/" ("$CompilePath$" the current
// folder, "$MakePath$" the make path, "$currentpath$" the formula folder, then "$LibName$" or
// "$dllName$") and writes it as makeLib.bat, makeDll.bat or makeObj.bat into bin/ of the
// process's private temporary folder. False, `batchPath` unchanged, when the template cannot be
// read, a value could escape the template's quotes, kind 1 has a name that is no identifier,
// the template uses a make path that does not exist, or the batch cannot be written.
bool Formula_MakeBatchFile(const std::string& makePath, const std::string& formulaFolder,
                           std::string& batchPath, int kind, const std::string& dllName);

// Runs the build of the make path (UTF-16) through the relay and collects the output, every
// relayed piece followed by "\r\n". One of the results above; `output` (and `exitCode`, the
// batch's exit status or -1 when it cannot be had) only set on kBuildRan. Blocks until the
// relay's stream ends; a relay that has not ended 3000 ms later is ended and reaped.
int Formula_MakeByRelay(const std::wstring& makePath, std::string& output, int kind,
                        const std::string& dllName, int* exitCode = nullptr);

// Whether a build failed: its output holds "error" (lower case, anywhere) or the batch ended
// with a status other than 0.
bool Formula_BuildFailed(const std::string& output, int exitCode);

// Moves system/formula/standard/<name>.so into system/user/<user>/, replacing an older copy
// there; a missing source is logged and nothing moves. False when nothing was moved.
bool Script_MoveDllToUserDir(const std::string& functionName);

// Sets the user's mark file UpdatePolicy to "1", rebuilds the editor's own catalogue (which
// empties the mark) and sets it again for the terminal.
void Script_NotifyUpdatePolicy();
