#include "editor/store/script_build.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "editor/store/script_catalogue.h"
#include "foundation/file_helpers.h"
#include "foundation/message_box_hook.h"
#include "foundation/text_helpers.h"
#include "translator/cpp_text.h"
#include "translator/scriptweld.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFormulaDir = "system/formula/";
constexpr const char* kEngineVersion = "V1.1";

bool& DebugSwitch() {
    static bool on = false;
    return on;
}

// The build folder of a class: program folder + system/formula/ + class + "/"; empty for a
// name that could leave the formula folder or empty it.
std::string BuildFolder(const std::string& className) {
    if (!translator::CppText_IsIdentifier(className)) return {};
    return File_GetAppPath() + kFormulaDir + className + "/";
}

bool WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out);
}

void MarkNotCompiled(const std::wstring& displayName) {
    ScriptDB system;
    if (!system.OpenSystemDb()) return;
    ScriptFuncInfo info;
    if (system.GetFuncInfoByName(displayName, info)) {
        info.compiled = 0;
        system.UpdateFuncInfo(info.displayname, info);
    }
}

} // namespace

void Script_SetDebugSwitch(bool on) {
    DebugSwitch() = on;
}

bool Script_GetDebugSwitch() {
    return DebugSwitch();
}

int Script_TranslateToFolder(const std::string& scriptText, const std::string& className,
                             const std::wstring& displayName, int returnType, int /*type*/) {
    if (scriptText.empty()) return 0;
    const std::string folder = BuildFolder(className);
    if (folder.empty()) return 0;
    KWsyntax_InParam in;
    in.m_strScript = Fun_Utf8ToGbk(scriptText);
    in.m_strClassName = className;
    in.m_strFormulaName = className;
    in.m_strDisplayName = Fun_UnicodeToGbk(displayName);
    in.m_nKind = 0;
    in.m_nReturnType = returnType;
    in.m_strEngineVer = kEngineVersion;
    KWsyntax_OutParam out;
    if (KWSyntaxCompile(in, out) != 0) {
        MarkNotCompiled(displayName);
        for (auto error = out.m_vecErrors.rbegin(); error != out.m_vecErrors.rend(); ++error) {
            char number[16];
            std::snprintf(number, sizeof number, "%03d", error->m_nCode);
            Sys_ShowMessageBox(number);
        }
        return 0;
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    return WriteText(folder + className + ".h", out.m_strHeader) &&
                   WriteText(folder + className + ".cpp", out.m_strSource)
               ? 1
               : 0;
}

void Script_RemoveBuildFolder(const std::string& className) {
    if (Script_GetDebugSwitch()) return;
    const std::string folder = BuildFolder(className);
    if (!folder.empty()) Script_DeleteDirectory(folder);
}

bool Script_DeleteDirectory(const std::string& folder) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    return !fs::exists(folder, ec);
}
