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
    return CAutoTradeFileToJson().Load(record);
}

void UI_SaveAutoTradeParam(const AutoTradeParam& record) {
    // The file object writes back the record it was loaded into.
    CAutoTradeFileToJson file;
    AutoTradeParam stored;
    file.Load(stored);
    stored = record;
    file.Update();
    File_SetConfigModify(UserIdentity::GetUserId(), "AutoTradeGlobalConfig");
}

AutoTradeParam UI_GetAutoTradeParam() {
    std::lock_guard lock(g_playbackParamLock);
    return g_playbackParam;
}

void UI_SetAutoTradeParam(const AutoTradeParam& record) {
    std::lock_guard lock(g_playbackParamLock);
    g_playbackParam = record;
}
