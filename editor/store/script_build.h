#pragma once

#include <string>

// The bulk build's helpers: translating a script into the sources of its build folder
// system/formula/<class name>/ and removing that folder again.

// The editor's debug switch: while on, build folders are kept for inspection.
void Script_SetDebugSwitch(bool on);
bool Script_GetDebugSwitch();

// Translates the UTF-8 script text as class `className` (a C++ identifier) and writes
// <class>.h and <class>.cpp into its build folder: 1 when written. 0 for an empty text, a
// class name that is no identifier, a folder or file that cannot be written, or translator
// errors; errors also mark the script not compiled in the system catalogue and are shown one
// message box each, as "%03d" of their number, from the last to the first.
int Script_TranslateToFolder(const std::string& scriptText, const std::string& className,
                             const std::wstring& displayName, int returnType, int type);
// Deletes the class's build folder unless the debug switch is on; a name that is no
// identifier is refused.
void Script_RemoveBuildFolder(const std::string& className);
// Deletes every file below the folder (a full path), then the folder; whether it is gone.
bool Script_DeleteDirectory(const std::string& folder);
