/*
 * Covers what surrounds the editor's windows: passing a script name to an editor that is already
 * running, starting and releasing the shared engine, and asking an indicator's plug-in for its
 * parameters. The name travels through a small file per user, which one process writes and the
 * other reads and deletes. The engine is initialised before Editor_IndicatorParams is registered,
 * because that function loads plug-ins through it.
 */
#include "editor/app/editor_startup.h"

#include <filesystem>
#include <vector>

#include "editor/backtest/preview_command.h"
#include "foundation/edition.h"
#include "foundation/file_helpers.h"
#include "foundation/formula_catalogue.h"
#include "foundation/launcher.h"
#include "foundation/log_writer.h"
#include "foundation/text_helpers.h"
#include "marketstore/kline_store.h"
#include "refdata/instrument_info.h"
#include "strategy/policy_engine.h"

std::string Editor_HandOverPath(const std::string& userId) {
    return File_GetFullPath("system/user/" + userId + "/policy_to_be_open.log");
}

bool Editor_WriteHandOver(const std::string& userId, const std::string& scriptName) {
    const std::string path = Editor_HandOverPath(userId);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    return File_WriteWholeAtomic(path, scriptName + "\r\n");
}

std::string Editor_TakeHandOver(const std::string& userId) {
    const std::string path = Editor_HandOverPath(userId);
    std::string text;
    if (!File_ReadWhole(path, text)) return {};
    std::error_code ec;
    // Deleted as soon as it is read, so one request opens its script once; the next call finds no
    // file and returns empty.
    std::filesystem::remove(path, ec);
    // "demo\r\n" gives "demo". Without a line end the search yields npos and the whole text is
    // taken.
    return text.substr(0, text.find_first_of("\r\n"));
}

std::string Editor_InstanceName() {
    return Sys_IsSpEdition() ? "Scribwell_Sp" : "Scribwell";
}

std::string Editor_MainTitle(const std::string& userId) {
    return "ZEP策略编辑器-" + userId;
}

namespace {

// The view the editor loads indicators into to read their description.
constexpr ViewKey kDescriptionView = 0x5C21B00;

} // namespace

// Results are appended to both vectors, which are not cleared first; when the function returns
// false nothing has been added.
bool Editor_IndicatorParams(const std::string& name, std::vector<IndicatorParam>& params,
                            std::vector<std::string>& outputs) {
    FormulaInfo entry;
    if (!File_GetFormulaInfo(name, entry) || entry.dllPath.empty() || !entry.compiled) return false;
    const int position = Pm_CreateIndicatorFun(2, kDescriptionView, nullptr, entry.dllPath, "");
    if (position < 0) return false;
    bool described = false;
    {
        // `info` points into the engine's data, so the lock is held while names and values are
        // copied out. The inner block ends the lock before the indicator is released.
        PmLockGuard lock(L"Editor_IndicatorParams");
        if (const IndicatorInfo* info = Pm_GetIndicatorInfo(kDescriptionView, position)) {
            for (int i = 0; i < info->parameterCount; ++i)
                params.push_back({info->parameters[static_cast<std::size_t>(i)].name,
                                  info->parameters[static_cast<std::size_t>(i)].value});
            for (int i = 0; i < info->outputCount; ++i)
                outputs.emplace_back(info->outputs[static_cast<std::size_t>(i)].name);
            described = true;
        }
    }
    // Reached also when no description was found, so a loaded indicator does not stay behind in
    // the view.
    Pm_ReleasePolicy(kDescriptionView, position);
    return described;
}

void Editor_StartFramework() {
    Kline_InitStore();
    Pm_Init("script");
    Script_SetIndicatorParamSource(Editor_IndicatorParams);
    Preview_InitRunners();
}

void Editor_ReleaseFramework() {
    Preview_ReleaseRunners(); // the runners' entries go before the engine
    Pm_Release();
}

void PreLoaderThread() {
    File_Log("PreLoaderThread", "脚本编辑器初始化数据");
    CFuturesInstrumentInfo::Goods_Data_Init();
    File_Log("PreLoaderThread", "脚本编辑器初始化数据结束");
}
