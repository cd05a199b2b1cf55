#pragma once

#include <string>

// Writes the strategy package (".cz", a zip archive) of a compiled script to `targetPath` (a
// full path): its plug-in, its settings file when there is one, its script file with
// `includeSource`, and N.txt with its catalogue row text (N its function name). False, with a
// message for an entry that is not compiled ("请先编译后再导出！") or has no script file
// ("源码不存在，不能导出！"), when there is no target or the archive cannot be written.
bool Script_ExportPackage(bool includeSource, const std::string& targetPath, const std::wstring& displayName);
