// Host callbacks 2 and 3 of the formula plug-ins: order sounds and trading figures.
#include "trading/formula/formula_callbacks.h"

#include "foundation/order_sound.h"
#include "trading/books/account_view.h"
#include "trading/books/last_quote.h"
#include "trading/books/strategy_seam.h"
#include "trading/books/trading_core.h"
#include "trading/orders/code_position_info.h"

// Returns 1 on every path, so the caller cannot tell whether a sound was played. A name not in the
// map falls back to sound 0, and nothing sounds while g_bTradeNotify is off.
std::int32_t Trade_PlaySound(std::int32_t skip, const std::string& name) {
    if (skip != 0) return 1;
    const auto& names = Trade_SoundNameMap();
    auto it = names.find(name);
    const int number = it != names.end() ? it->second : 0;
    if (g_bTradeNotify.load()) UI_PlayOrderSound(number);
    return 1;
}

// Returns the one figure that `selector` names, as a double. Under ENV_HIS_SIM the model number is
// replaced by -1 before any hook sees it. The hooks may be unset: counts and prices then stay 0,
// which looks the same as a flat position.
double Trade_GetTradeInfo(std::string code, std::int32_t modelId, std::int32_t selector) {
    if (g_tradeEnv.load() == ENV_HIS_SIM) modelId = -1;
    const trading::StrategyHooks hooks = Trade_GetStrategyHooks();
    const auto counts = [&](int which) {
        std::int32_t longVol = 0, shortVol = 0, total = 0;
        if (hooks.getPositionCounts) hooks.getPositionCounts(modelId, longVol, shortVol, total);
        return static_cast<double>(which == 0 ? longVol : which == 1 ? shortVol : total);
    };
    const auto prices = [&](bool longSide) {
        double longPrice = 0, shortPrice = 0;
        if (hooks.getPositionPrices) hooks.getPositionPrices(modelId, longPrice, shortPrice);
        return longSide ? longPrice : shortPrice;
    };
    const auto openProfit = [&](int side) {
        std::vector<PositionClass> records;
        Trade_Core().books.ReadCodePositionData(g_tradeEnv.load(), code, records);
        // Exactly two records are needed, and `side` indexes them: 0 for selector 17, 1 for
        // selector 19. With any other number the profit is 0, which also keeps the index within
        // the vector.
        return records.size() == 2 ? records[side].profitLossByOpen : 0.0;
    };
    BarRecord bar;
    switch (selector) {
    case 2:
        return counts(2);
    case 3:
        return Trade_GetCodePositionInfo(code).todayLongPosition;
    case 4:
        return Trade_GetCodePositionInfo(code).todayShortPosition;
    case 6:
        return Trade_GetLastQuote(bar, code).askPrice;
    case 7:
        return Trade_GetLastQuote(bar, code).bidPrice;
    case 8:
        return Trade_GetLastQuote(bar, code).close;
    case 9:
        return Trade_GetLastQuote(bar, code).volume;
    case 10:
        return Trade_GetLastQuote(bar, code).askVolume;
    case 11:
        return Trade_GetLastQuote(bar, code).bidVolume;
    case 13:
        return counts(0);
    case 14:
        return counts(1);
    case 15:
        return Trade_GetAccountNetAsset();
    case 16:
        return prices(true);
    case 17:
        return openProfit(0);
    case 18:
        return prices(false);
    case 19:
        return openProfit(1);
    case 20:
        // The one selector that acts instead of reading: it asks the hook to save the model's
        // position, and its 0 carries no figure.
        if (hooks.saveModalPosition) hooks.saveModalPosition(modelId);
        return 0;
    default:
        return 0; // no defined value
    }
}
