/*
 * Exports a compiled script as a zip package and imports such packages into the user's folder and
 * catalogue. Export finds the script's entry, gathers its files and its catalogue row in a
 * temporary folder, zips that and removes it. Import unpacks into a scratch folder, takes the
 * function name from the description row, checks names and clashes, and then moves the files and
 * registers the row. The user folder must have been set by Script_CheckDbValidate, or import fails
 * at once.
 */
#include "editor/store/script_package.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "editor/store/script_catalogue.h"
#include "editor/store/script_store.h"
#include "foundation/file_helpers.h"
#include "foundation/formula_catalogue.h"
#include "foundation/identity.h"
#include "foundation/log_writer.h"
#include "foundation/message_box_hook.h"
#include "foundation/path_guard.h"
#include "foundation/text_helpers.h"
#include "foundation/zip_pack.h"
#include "translator/cpp_text.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPluginExtension = ".so";
constexpr const char* kPackageExtensions[] = {".so", ".json", ".zep", ".txt"};
constexpr std::size_t kRowFields = 11;
// A package is a plug-in and three small files; more is no package of the editor's.
constexpr std::uint64_t kPackageMaxBytes = 256ull << 20;

// The loaded list may be older than the latest compile, so a miss reloads it for the current user
// and looks once more. An entry without a name counts as a miss.
bool FindEntry(const std::string& displayName, FormulaInfo& entry) {
    if (File_GetFormulaInfo(displayName, entry) && !entry.name.empty()) return true;
    File_ReloadFormulaList(UserIdentity::GetUserId());
    return File_GetFormulaInfo(displayName, entry) && !entry.name.empty();
}

// A folder beside `base` that does not exist yet: base, base1, base11, ...
std::string FreshFolder(std::string base) {
    std::error_code ec;
    while (fs::exists(base, ec))
        base += "1";
    return base + "/";
}

// The description line: the first line of N.txt, whole (a display name may hold blanks).
std::string ReadDescription(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    return line;
}

// Empty fields are kept, so positions hold: "a//b" gives "a", "" and "b", and an empty row gives
// one empty field.
std::vector<std::string> Fields(const std::string& row) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t end; (end = row.find('/', start)) != std::string::npos; start = end + 1)
        fields.push_back(row.substr(start, end - start));
    fields.push_back(row.substr(start));
    return fields;
}

// Whether any catalogue or the standard plug-ins use the function name.
bool NameTaken(const std::string& name) {
    const std::wstring wide = Fun_GbkToUnicode(name);
    ScriptFuncInfo info;
    ScriptDB& system = Script_GetScriptDB(0);
    std::error_code ec;
    return Script_FormulaIsExit(wide) || (system.IsOpen() && system.GetFuncInfoByFormulaName(wide, info)) ||
           fs::exists(File_GetAppPath() + "system/formula/standard/" + name + kPluginExtension, ec);
}

} // namespace

PackageResult Script_ExportPackage(bool includeSource, const std::string& targetPath,
                                   const std::wstring& displayName,
                                   const std::function<std::string(const std::string& name)>& askTarget) {
    FormulaInfo entry;
    if (!FindEntry(Fun_UnicodeToGbk(displayName), entry) || !entry.compiled) {
        Sys_ShowMessageBox("请先编译后再导出！");
        return PackageResult::Refused;
    }
    const std::string& name = entry.name;
    const std::string pluginSuffix = name + kPluginExtension;
    // The plug-in path has to end in the function name plus ".so", because cutting that off gives
    // the script's folder: "system/user/u1/MA5.so" leaves "system/user/u1/". The name also builds
    // the paths below, so it must be a plain file name.
    if (!File_IsSafeNameComponent(name) || entry.dllPath.size() < pluginSuffix.size() ||
        entry.dllPath.compare(entry.dllPath.size() - pluginSuffix.size(), pluginSuffix.size(),
                              pluginSuffix) != 0)
        return PackageResult::Failed;
    const std::string folder =
        File_GetFullPath(entry.dllPath.substr(0, entry.dllPath.size() - pluginSuffix.size()));
    std::error_code ec;
    if (includeSource && !fs::exists(folder + name + ".zep", ec)) {
        Sys_ShowMessageBox("源码不存在，不能导出！");
        return PackageResult::Refused;
    }
    // An empty `askTarget` gives an empty target, which counts as cancelled. Nothing has been
    // created on disk up to here.
    const std::string target = !targetPath.empty() ? targetPath : askTarget ? askTarget(name) : std::string();
    if (target.empty()) return PackageResult::Cancelled;

    const std::string work = FreshFolder(folder + name);
    if (!fs::create_directories(work, ec)) return PackageResult::Failed;
    std::vector<std::string> files = {name + kPluginExtension, name + ".json"};
    if (includeSource) files.push_back(name + ".zep");
    for (const std::string& file : files)
        if (fs::exists(folder + file, ec)) fs::copy_file(folder + file, work + file, ec);
    const std::string row = Fun_UnicodeToGbk(Script_GetFuncRowText(displayName));
    // The archive is made only once the row text is written. The work folder is removed before the
    // result is returned, whether packing succeeded or not.
    const bool packed = File_WriteWholeAtomic(work + name + ".txt", row) && Zip_CompressFolder(work, target);
    fs::remove_all(work, ec);
    return packed ? PackageResult::Done : PackageResult::Failed;
}

PackageResult Script_ImportPackage(const std::string& packagePath, std::wstring& registeredName) {
    constexpr const char* kTag = "CScriptEditorDemoDoc::PolicyImport";
    const std::string user = Script_GetUserDir();
    std::size_t entries = 0;
    std::uint64_t bytes = 0;
    // The declared size is tested before anything is unpacked, so an oversized package costs no
    // disk space.
    if (user.empty() || !Zip_DeclaredSize(packagePath, entries, bytes) || bytes > kPackageMaxBytes)
        return PackageResult::Failed;
    const std::string userFolder = File_GetFullPath(user);
    // The user folder ends in "/", so the scratch folder lies inside it, as "1/" or "11/". Staying
    // there lets the files be moved by rename, which does not work across file systems.
    const std::string scratch = FreshFolder(userFolder + "1");
    std::error_code ec;
    if (!fs::create_directories(scratch, ec)) return PackageResult::Failed;
    // Removes the scratch folder on every return below, success included. The destructor uses the
    // overload with an error code so that a failed removal does not throw.
    struct Cleanup {
        std::string folder;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } cleanup{scratch};
    if (!Zip_UnPackFiles(packagePath, scratch)) return PackageResult::Failed;

    std::vector<std::string> names;
    std::string row;
    for (const fs::directory_entry& file : fs::directory_iterator(scratch, ec)) {
        const std::string name = file.path().filename().string();
        // Names starting with a dot are not collected, so they are neither checked nor moved and
        // go with the scratch folder.
        if (name.front() == '.') continue;
        if (!file.is_regular_file()) return PackageResult::Failed; // no sub-folders in a package
        names.push_back(name);
        // With several .txt files the last one visited gives the row, but the name check below
        // then refuses the package, as only one can be the function's own.
        if (file.path().extension() == ".txt") row = ReadDescription(file.path().string());
    }
    const std::vector<std::string> fields = Fields(row);
    // Also catches a folder that could not be listed or a package without a description, since the
    // row is then empty.
    if (row.empty() || fields.size() < kRowFields) return PackageResult::Failed;
    const std::string& funcname = fields[0];
    File_Log(kTag, "判断文件策略是否存在=%s", funcname.c_str());
    // The function name becomes file names, a C++ class and a build folder.
    if (!translator::CppText_IsIdentifier(funcname)) return PackageResult::Failed;
    // Names must match exactly: for MA5 the file "MA5.so" passes, while "MA50.so" or "MA5.dll"
    // fails the whole package.
    for (const std::string& name : names) {
        bool known = false;
        for (const char* extension : kPackageExtensions)
            known = known || name == funcname + extension;
        if (!known) {
            File_Log(kTag, "包内文件%s不属于%s", name.c_str(), funcname.c_str());
            return PackageResult::Failed;
        }
    }
    // Has to come before the moves: on Linux rename replaces an existing file without asking, so a
    // clash would overwrite the user's script.
    bool clash = NameTaken(funcname);
    for (const std::string& name : names)
        clash = clash || fs::exists(userFolder + name, ec);
    if (clash) {
        Sys_ShowMessageBox("策略已存在！");
        return PackageResult::Refused;
    }
    for (const std::string& name : names) {
        // The first failed move ends the import; files moved before it stay in the user folder.
        fs::rename(scratch + name, userFolder + name, ec);
        if (ec) return PackageResult::Failed;
    }
    // Registered last, so the catalogue gets no row for files that could not be put in place.
    if (!Script_ImportFuncRowText(Fun_GbkToUnicode(row))) return PackageResult::Failed;
    ScriptFuncInfo info;
    // Looked up by function name, as the import may have changed the display name. If no row is
    // found, `registeredName` keeps its value and the result is still Done.
    if (Script_GetScriptDB(kUserScriptSubType).GetFuncInfoByFormulaName(Fun_GbkToUnicode(funcname), info))
        registeredName = info.displayname;
    return PackageResult::Done;
}
