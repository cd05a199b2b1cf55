/*
 * Moves the automatic-trading record between callers and its JSON files, and holds the playback's
 * record in memory behind a mutex. The short load and save forward the account's path to the forms
 * that take a file name.
 */
#include "terminal/trading/auto_trade_config.h"

#include <mutex>

#include "foundation/config_modify.h"
#include "foundation/identity.h"
#include "foundation/user_settings.h"

namespace {

std::mutex g_playbackParamLock;
AutoTradeParam g_playbackParam;

} // namespace

bool UI_LoadAutoTradeParam(AutoTradeParam& record) {
    return UI_LoadAutoTradeParam(record, File_GetAutoTradeGlobalConfigPath());
}

void UI_SaveAutoTradeParam(const AutoTradeParam& record) {
    UI_SaveAutoTradeParam(record, File_GetAutoTradeGlobalConfigPath(), "AutoTradeGlobalConfig");
}

bool UI_LoadAutoTradeParam(AutoTradeParam& record, const std::string& fileName) {
    return CAutoTradeFileToJson().Load(fileName, record);
}

void UI_SaveAutoTradeParam(const AutoTradeParam& record, const std::string& fileName, const char* module) {
    // The file object writes back the record it was loaded into.
    CAutoTradeFileToJson file;
    AutoTradeParam stored;
    file.Load(fileName, stored);
    // Assigned into `stored`, not passed on, because Update writes from that object; it must stay
    // alive until then.
    stored = record;
    file.Update();
    File_SetConfigModify(UserIdentity::GetUserId(), module);
}

AutoTradeParam UI_GetAutoTradeParam() {
    // Copying under the lock gives the reader a whole record.
    std::lock_guard lock(g_playbackParamLock);
    return g_playbackParam;
}

void UI_SetAutoTradeParam(const AutoTradeParam& record) {
    std::lock_guard lock(g_playbackParamLock);
    g_playbackParam = record;
}
