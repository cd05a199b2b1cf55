#include "editor/store/script_package.h"

#include <filesystem>
#include <vector>

#include "editor/store/script_store.h"
#include "foundation/file_helpers.h"
#include "foundation/formula_catalogue.h"
#include "foundation/identity.h"
#include "foundation/message_box_hook.h"
#include "foundation/path_guard.h"
#include "foundation/text_helpers.h"
#include "foundation/zip_pack.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPluginExtension = ".so";

bool FindEntry(const std::string& displayName, FormulaInfo& entry) {
    if (File_GetFormulaInfo(displayName, entry) && !entry.name.empty()) return true;
    File_ReloadFormulaList(UserIdentity::GetUserId());
    return File_GetFormulaInfo(displayName, entry) && !entry.name.empty();
}

} // namespace

bool Script_ExportPackage(bool includeSource, const std::string& targetPath,
                          const std::wstring& displayName) {
    FormulaInfo entry;
    if (!FindEntry(Fun_UnicodeToGbk(displayName), entry) || !entry.compiled) {
        Sys_ShowMessageBox("请先编译后再导出！");
        return false;
    }
    const std::string& name = entry.name;
    const std::string pluginSuffix = name + kPluginExtension;
    if (!File_IsSafeNameComponent(name) || entry.dllPath.size() < pluginSuffix.size() ||
        entry.dllPath.compare(entry.dllPath.size() - pluginSuffix.size(), pluginSuffix.size(),
                              pluginSuffix) != 0)
        return false;
    const std::string folder =
        File_GetFullPath(entry.dllPath.substr(0, entry.dllPath.size() - pluginSuffix.size()));
    std::error_code ec;
    if (!fs::exists(folder + name + ".zep", ec)) {
        Sys_ShowMessageBox("源码不存在，不能导出！");
        return false;
    }
    if (targetPath.empty()) return false;

    std::string work = folder + name;
    while (fs::exists(work, ec))
        work += "1";
    work += "/";
    fs::create_directories(work, ec);
    std::vector<std::string> files = {name + kPluginExtension, name + ".json"};
    if (includeSource) files.push_back(name + ".zep");
    for (const std::string& file : files)
        if (fs::exists(folder + file, ec)) fs::copy_file(folder + file, work + file, ec);
    const std::string row = Fun_UnicodeToGbk(Script_GetFuncRowText(displayName));
    const bool described = File_WriteWholeAtomic(work + name + ".txt", row);
    const bool packed = described && Zip_CompressFolder(work, targetPath);
    fs::remove_all(work, ec);
    return packed;
}
