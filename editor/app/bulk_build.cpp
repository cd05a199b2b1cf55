/*
 * Builds a user's indicators one after another and exports them as packages into one folder that
 * is emptied first. BuildOne takes a single indicator through catalogue lookup, script text,
 * translation, build and export; its return value says whether it was built, and `stop` asks the
 * caller to end the run. An ordinary failure is counted and the loop goes on. A stop returns at
 * once, without the closing message and without opening the folder.
 */
#include "editor/app/bulk_build.h"

#include <filesystem>
#include <vector>

#include "editor/store/build_runner.h"
#include "editor/store/script_build.h"
#include "editor/store/script_catalogue.h"
#include "editor/store/script_package.h"
#include "editor/store/script_store.h"
#include "foundation/file_helpers.h"
#include "foundation/log_writer.h"
#include "foundation/text_helpers.h"
#include "ui/seam.h"

using namespace Qt::StringLiterals;

namespace {

constexpr const char* kTag = "CMainFrame::PreTranslateMessage";
constexpr int kReturnType = 4;

void Tell(const QString& text, ui::Wnd* owner) {
    ui::MessageBox(text, QString::fromUtf16(ui::kMessageCaption), ui::MB_OK, owner);
}

// One indicator: false when it failed; `stop` set when the run must end here.
bool BuildOne(const std::wstring& name, const std::string& folder, ui::Wnd* owner, bool& stop) {
    const QString shown = QString::fromStdWString(name);
    const std::string nameGbk = Fun_UnicodeToGbk(name);
    if (Script_IsSystemScript(name)) {
        Tell(u"系统指标不允许编译"_s, owner);
        stop = true;
        return false;
    }
    // The lookup starts from the display name alone; `funcname` and `type`, used further down,
    // come from the record it fills.
    ScriptInfoRecord info;
    info.displayName = name;
    if (!Script_GetIndicatorInfo(info)) {
        File_Log(kTag, "公式名称 %s", nameGbk.c_str());
        Tell(shown + u"公式信息不全!!!"_s, owner);
        return false;
    }
    std::string textPath, settingsPath;
    const std::string scriptPath = Script_GetScriptFilePaths(name, textPath, settingsPath);
    // A missing path and an unreadable or empty script both end as empty text, so one check below
    // covers them.
    const std::string text =
        scriptPath.empty() ? std::string() : Script_ReadScriptText(scriptPath, nameGbk, nullptr, false);
    if (text.empty()) {
        File_Log(kTag, "公式脚本路径 %s", scriptPath.c_str());
        Tell(shown + u"公式脚本文件无法读取!!!"_s, owner);
        return false;
    }
    const std::string className = Fun_UnicodeToGbk(info.funcname);
    // The translation errors are shown by the translation itself.
    if (Script_TranslateToFolder(text, className, info.displayName, kReturnType, info.type) == 0) {
        stop = true;
        return false;
    }
    std::string output;
    int exitCode = -1;
    const bool ran = Formula_MakeByRelay(Fun_GbkToUnicode(Script_GetBuildPath(info.funcname)), output,
                                         kBuildDll, className, &exitCode) == kBuildRan;
    // The output and exit code are judged only when the build really ran; otherwise it counts as
    // failed straight away.
    const bool built = ran && !Formula_BuildFailed(output, exitCode);
    if (built) {
        // The DLL is taken first and the build folder removed after it. A failed build keeps its
        // folder.
        Script_MoveDllToUserDir(className);
        Script_RemoveBuildFolder(className);
    } else {
        ScriptDB& user = Script_GetScriptDB(kUserScriptSubType);
        // The whole row is read before it is written back, so only the compiled flag changes. A
        // name not found in the user's catalogue is left alone.
        ScriptFuncInfo row;
        if (user.GetFuncInfoByName(name, row)) {
            row.compiled = 0;
            user.UpdateFuncInfo(name, row);
        }
        Tell(shown + u"编译失败!"_s, owner);
    }
    // The early returns above end before this point, so an indicator without information, text or
    // translation is neither announced nor exported.
    Script_NotifyUpdatePolicy();
    Script_ExportPackage(false, folder + nameGbk + ".cz", name);
    return built;
}

} // namespace

std::string Editor_BulkBuildFolder(const std::string& userId) {
    return File_GetFullPath("system/user/" + userId + "/ZEPCOMPILE/");
}

BulkBuildResult Editor_BuildAllUserScripts(const std::string& userId, ui::Wnd* owner) {
    BulkBuildResult result;
    std::vector<ScriptFuncInfo> rows;
    Script_GetUserIndicators(rows);
    const std::string folder = Editor_BulkBuildFolder(userId);
    // The folder name ends in "/", which is cut off for the delete: ".../ZEPCOMPILE/" becomes
    // ".../ZEPCOMPILE".
    Script_DeleteDirectory(folder.substr(0, folder.size() - 1));
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const ScriptFuncInfo& row : rows) {
        bool stop = false;
        if (BuildOne(row.displayname, folder, owner, stop))
            ++result.built;
        else
            ++result.failed;
        // The indicator that stops the run is already counted as failed. With three rows of which
        // the second is a system script, the result is built 1, failed 1, stopped, and the third
        // appears in neither count.
        if (stop) {
            result.stopped = true;
            return result;
        }
    }
    // Failures are counted in the closing message, not reported as success.
    // The closing box has no caption. Failures are counted in it, not reported as success.
    const QString summary = result.failed == 0
                                ? u"全部编译成功!"_s
                                : u"编译结束: 成功 %1 个, 失败 %2 个"_s.arg(result.built).arg(result.failed);
    ui::MessageBox(summary, QString(), ui::MB_OK, owner);
    ui::OpenFolder(QString::fromStdString(folder));
    return result;
}
