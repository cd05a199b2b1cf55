// Registration of a quick strategy in the user catalogue, its files and its build into a plug-in.

#include <vector>

#include "editor/store/build_runner.h"
#include "editor/store/formula_name.h"
#include "editor/store/script_build.h"
#include "editor/store/script_catalogue.h"
#include "editor/store/script_file.h"
#include "foundation/file_helpers.h"
#include "foundation/log_writer.h"
#include "foundation/text_helpers.h"
#include "generator/engine/auto_creat_indicator.h"
#include "translator/cpp_text.h"
#include "translator/scriptweld.h"

namespace generator {

namespace {

constexpr const char* kSaveTag = "AUTO_CREAT_INDICATOR::AutoCreatIndicator::SaveIndicatorInfo";
constexpr const char* kCompileTag = "AUTO_CREAT_INDICATOR::AutoCreatIndicator::CompilePolicy";
constexpr int kStrategyReturnType = 4;
constexpr int kGeneratorSubType = 5;
// Counted in wide characters, because the cut is made after the conversion from GBK.
constexpr std::size_t kDetailMax = 999;

} // namespace

// Either updates the description of the row that already has this display name or registers a new
// row. An existing row keeps its funcname, on which the strategy's file paths depend. False means
// a closed catalogue or a failed write.
bool AutoCreatIndicator::SaveIndicatorInfo(const AutoPolicyInfo& info) {
    ScriptDB& catalogue = UserCatalogue();
    if (!catalogue.IsOpen()) return false;
    const std::wstring name = Fun_GbkToUnicode(info.displayname);
    ScriptFuncInfo row;
    if (GetUserFuncInfo(name, row)) {
        std::wstring detail = Fun_GbkToUnicode(info.texts[0] + "|||" + info.texts[1] + "|||" + info.texts[2]);
        if (detail.size() > kDetailMax) detail.resize(kDetailMax);
        if (!catalogue.UpdateFuncDescription(row.displayname, detail, 3, 1, kGeneratorSubType)) {
            File_Log(kSaveTag, "更新 detailInfo错误!!!");
            return false;
        }
        return true;
    }
    // Starts from a blank row, so nothing the failed lookup may have put there gets stored.
    row = ScriptFuncInfo{};
    row.funcname = Script_NewFormulaName(name);
    row.type = info.type;
    row.filename = row.funcname + L".zep";
    row.compiled = 0;
    row.returnType = kStrategyReturnType;
    row.displayname = name;
    row.subType = kGeneratorSubType;
    row.isMain = 1;
    if (!catalogue.AddFuncInfo(row)) {
        File_Log(kSaveTag, "%s", Fun_UnicodeToGbk(catalogue.GetLastErrorText()).c_str());
        return false;
    }
    return true;
}

// False stands for a closed catalogue as well as for a missing row, so callers cannot tell the two
// apart.
bool AutoCreatIndicator::GetUserFuncInfo(const std::wstring& name, ScriptFuncInfo& info) {
    ScriptDB& catalogue = UserCatalogue();
    return catalogue.IsOpen() && catalogue.GetFuncInfoByName(name, info);
}

// Looks the strategy up by displayname and fills in funcname only; the other fields of info stay
// as the caller left them.
bool AutoCreatIndicator::GetPolicyInfo(AutoPolicyInfo& info) {
    ScriptFuncInfo row;
    if (!GetUserFuncInfo(Fun_GbkToUnicode(info.displayname), row)) return false;
    info.funcname = Fun_UnicodeToGbk(row.funcname);
    return true;
}

// Returns the script path and sets the three sibling paths, which differ only in their extension.
// When the result is empty the three output strings have not been touched, so check the result
// before using them.
std::string AutoCreatIndicator::GetPolicyFilePath(const std::wstring& name, std::string& textPath,
                                                  std::string& settingsPath, std::string& pluginPath) {
    ScriptFuncInfo row;
    if (!GetUserFuncInfo(name, row)) return {};
    // The row's name names files and a class: a row from elsewhere must not leave the folder.
    const std::string funcname = Fun_UnicodeToGbk(row.funcname);
    if (!translator::CppText_IsIdentifier(funcname) || m_userFolder.empty()) return {};
    const std::string base = File_GetAppPath() + m_userFolder + funcname;
    textPath = base + ".txt";
    settingsPath = base + ".json";
    pluginPath = base + ".so";
    return base + ".zep";
}

// A name that cannot be resolved leaves m_scriptPath empty. CompilePolicy reads its script from
// this path.
void AutoCreatIndicator::SetPolicyPaths(const std::wstring& name) {
    std::string textPath, settingsPath, pluginPath;
    m_scriptPath = GetPolicyFilePath(name, textPath, settingsPath, pluginPath);
}

// Empty text means a failed read or an empty script; CompilePolicy stops on both. The password is
// an output of the read.
std::string AutoCreatIndicator::ReadPolicyScript(const std::string& path, std::string& password) {
    const int size = Formula_GetScriptBufferSize(path);
    if (size < 0) return {};
    // The extra zero byte ends a script of exactly `size` bytes, since the return below copies up
    // to the first zero.
    std::vector<char> buffer(static_cast<std::size_t>(size) + 1, '\0');
    if (Formula_ReadScriptFile(buffer, password, path) < 0) return {};
    return std::string(buffer.data());
}

// Translates the script, stores the resulting return type and parameters in the catalogue row,
// then writes the sources for the build. A missing row does not stop it: the sources are still
// written.
bool AutoCreatIndicator::TranslatePolicy(const std::string& scriptText, const std::string& funcname,
                                         const std::string& displayname) {
    if (scriptText.empty()) return false;
    // Replaces the no-break space, bytes C2 A0 in UTF-8, with a plain blank. This has to come
    // before the conversion, after which that byte pair would no longer stand for it.
    const std::string gbk = Fun_Utf8ToGbk(Fun_ReplaceAllCopy(scriptText, "\xC2\xA0", " "));
    KWsyntax_OutParam out;
    if (Script_Translate(gbk, funcname, displayname, 0, kStrategyReturnType, out) != 0) return false;
    const std::wstring name = Fun_GbkToUnicode(displayname);
    ScriptFuncInfo row;
    if (GetUserFuncInfo(name, row)) {
        row.compiled = 1;
        row.returnType = out.m_nReturnType;
        // Cleared first, so translating again replaces the parameters instead of appending to
        // them.
        row.params.clear();
        for (const translator::ParamInfo& param : out.m_vecParams)
            row.params.push_back(ScriptFuncParam{param.m_nType, Fun_GbkToUnicode(param.m_strName)});
        UserCatalogue().UpdateFuncInfo(row.displayname, row);
    }
    return Script_WriteBuildSources(funcname, out.m_strHeader, out.m_strSource, {});
}

// Looks up the row, reads the script, translates it and builds it, stopping at the first step that
// fails. m_policyName and m_scriptPath must already name the same strategy. m_compiled becomes 1
// only after the plug-in has been moved to the user folder.
bool AutoCreatIndicator::CompilePolicy() {
    AutoPolicyInfo info;
    info.displayname = m_policyName;
    if (!GetPolicyInfo(info)) {
        File_Log(kCompileTag, "公式名称 %s 信息错误", m_policyName.c_str());
        return false;
    }
    std::string password;
    const std::string script = ReadPolicyScript(m_scriptPath, password);
    if (script.empty()) {
        File_Log(kCompileTag, "公式脚本路径 %s", m_scriptPath.c_str());
        return false;
    }
    if (!TranslatePolicy(script, info.funcname, m_policyName)) return false;

    // Built means: the relay ran the batch, it ended with status 0 without "error", and the
    // plug-in reached the user folder.
    std::string output;
    // Starts at -1 so that, if the relay never sets a status, the log line below does not show a
    // successful 0.
    int exitCode = -1;
    const std::string folder = File_GetAppPath() + m_compileRoot + info.funcname;
    const int ran =
        Formula_MakeByRelay(Fun_GbkToUnicode(folder), output, kBuildDll, info.funcname, &exitCode);
    // The order matters: the move is tried only once the batch has run and its output and status
    // have passed, so a failed build does not get as far as the user folder.
    if (ran == kBuildRan && !Formula_BuildFailed(output, exitCode) &&
        Script_MoveDllToUserDir(info.funcname)) {
        // The build folder is removed here on success only, after the move; the failure path below
        // leaves it alone.
        DeleteFolder(folder + "/");
        NotifyUpdatePolicy();
        m_compiled = 1;
        return true;
    }
    File_Log(kCompileTag, "%s 编译失败 (%d, %d)", info.funcname.c_str(), ran, exitCode);
    // Takes back the compiled mark that TranslatePolicy set before the build. The row is read
    // afresh, so the return type and parameters stored there are written back unchanged.
    ScriptFuncInfo row;
    if (GetUserFuncInfo(Fun_GbkToUnicode(m_policyName), row)) {
        row.compiled = 0;
        UserCatalogue().UpdateFuncInfo(row.displayname, row);
    }
    return false;
}

bool AutoCreatIndicator::DeleteFolder(const std::string& folder) {
    return Script_DeleteDirectory(folder);
}

void AutoCreatIndicator::NotifyUpdatePolicy() {
    Script_NotifyUpdatePolicy();
}

} // namespace generator
