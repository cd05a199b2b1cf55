#pragma once

#include <functional>
#include <string>

// Strategy packages (".cz", zip archives) of compiled scripts: N.so (the plug-in), N.json (its
// settings), N.zep (the script, in a full export) and N.txt (its catalogue row text), N the
// function name.

enum class PackageResult {
    Done,
    Refused,   // the reason was shown
    Cancelled, // no target chosen
    Failed,    // nothing or not all was written
};

// Writes the package of a compiled script. The target is `targetPath` (a full path) or, when it
// is empty, what `askTarget` gives for the function name (empty: cancelled), asked only once the
// script may be exported. Refused with a message for an entry that is not compiled
// ("请先编译后再导出！") or, with the source, has no script file ("源码不存在，不能导出！").
PackageResult Script_ExportPackage(bool includeSource, const std::string& targetPath,
                                   const std::wstring& displayName,
                                   const std::function<std::string(const std::string& name)>& askTarget = {});

// Imports a package into the user's folder and catalogue. Only the four files of the function
// name its description gives are taken; any other entry, a name that is no identifier or is
// used by either catalogue or a standard plug-in, or a file already in the user folder refuses
// the package before anything is written. `registeredName` gets the display name the catalogue
// gave it (made unique with "_1", "_2", ...). Refused: "策略已存在！" was shown; Failed: the
// package is not one the editor can take ("导入失败！" is the caller's).
PackageResult Script_ImportPackage(const std::string& packagePath, std::wstring& registeredName);
