#pragma once

#include <string>
#include <vector>

#include "editor/app/side_program.h"
#include "editor/store/import_block.h"

// What the script editor's start-up decides before any window exists: the argument, the
// hand-over file for a running editor, the instance name and the main window's title.

// system/user/<user>/policy_to_be_open.log below the program folder (full path).
std::string Editor_HandOverPath(const std::string& userId);
// Writes the script name followed by CR LF; false when the file cannot be written.
bool Editor_WriteHandOver(const std::string& userId, const std::string& scriptName);
// Reads the script name (its first line) and deletes the file; empty when there is none.
std::string Editor_TakeHandOver(const std::string& userId);

// "Scribwell", with "_Sp" in the Devir Izedo edition.
std::string Editor_InstanceName();
// "ZEP策略编辑器-" + user id (GBK).
std::string Editor_MainTitle(const std::string& userId);

// The parameters (names and defaults) and output names of the indicator of that display name,
// as its plug-in tells them: loaded by the strategy engine into a view of the editor's own and
// let go again. False when the catalogue has no plug-in for it or it does not load.
bool Editor_IndicatorParams(const std::string& name, std::vector<IndicatorParam>& params,
                            std::vector<std::string>& outputs);

// The shared framework the editor runs on: the K-line store and the strategy engine (host
// "script"), which also answers the imported indicators' parameters; released at exit.
void Editor_StartFramework();
void Editor_ReleaseFramework();
// The reference data for the pickers and the preview, loaded on a thread of its own.
void PreLoaderThread();
