#pragma once

#include <string>

// The bulk build's helpers: translating a script into the sources of its build folder
// system/formula/<class name>/ and removing that folder again.

// The editor's debug switch: while on, build folders are kept for inspection.
void Script_SetDebugSwitch(bool on);
bool Script_GetDebugSwitch();

struct KWsyntax_OutParam;

// Translates the GBK script text as class `className` (kind 0 formula, 1 function, 2 strategy)
// with engine "V1.1"; the translator's result (0: no errors).
int Script_Translate(const std::string& gbkText, const std::string& className, const std::string& displayName,
                     int kind, int returnType, KWsyntax_OutParam& out);
// Translates the UTF-8 script text as class `className` (a C++ identifier) and writes
// <class>.h and <class>.cpp into its build folder: 1 when written. 0 for an empty text, a
// class name that is no identifier, a folder or file that cannot be written, or translator
// errors; errors also mark the script not compiled in the system catalogue and are shown one
// message box each, as "%03d" of their number, from the last to the first.
int Script_TranslateToFolder(const std::string& scriptText, const std::string& className,
                             const std::wstring& displayName, int returnType, int type);
// Writes a translated class into its build folder (<class>.h and <class>.cpp, replaced). A
// header that carries the imported-indicator marker gets `importInit` after each FORMULA_INIT.
// False for a class name that is no identifier or a file that cannot be written.
bool Script_WriteBuildSources(const std::string& className, const std::string& header,
                              const std::string& source, const std::string& importInit);
// Puts a translated user function into include/userformula.h and functions/userformula.cpp of
// the formula folder, replacing the function's earlier text there, so a second compile leaves
// one definition. False when a file cannot be written.
bool Script_WriteFunctionSources(const std::string& className, const std::string& header,
                                 const std::string& source);
// Deletes the class's build folder unless the debug switch is on; a name that is no
// identifier is refused.
void Script_RemoveBuildFolder(const std::string& className);
// Deletes every file below the folder (a full path), then the folder; whether it is gone.
bool Script_DeleteDirectory(const std::string& folder);
