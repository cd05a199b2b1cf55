/*
 * Finds a price for a contract by trying the cheap sources before the server. A playback or live
 * bar returns at once and bypasses the cache; a server answer is kept with the second it was asked
 * and shared by all callers under one lock. Clearing the cache makes the next call that finds no
 * live bar ask again.
 */
#include "trading/books/last_quote.h"

#include <map>
#include <mutex>

#include "marketstore/tick_conversion.h"
#include "marketstore/tick_store.h"
#include "platform/clock.h"
#include "refdata/instrument_info.h"
#include "refdata/server_ticks.h"
#include "trading/books/strategy_seam.h"
#include "trading/orders/trade_env.h"

namespace {

constexpr std::int64_t kServerAnswerSeconds = 5;

struct ServerAnswer {
    std::int64_t asked = 0;
    BarRecord bar{};
};

struct ServerCache {
    std::mutex lock;
    std::map<std::string, ServerAnswer> answers;
};

ServerCache& Cache() {
    static ServerCache cache;
    return cache;
}

BarRecord AskServer(const std::string& code) {
    BarRecord bar{};
    TickMap ticks;
    Data_GetLastestTickDataList({code}, ticks);
    auto it = ticks.find(code);
    // No ticks leave a zero bar, which is remembered like any other answer, so an unknown contract
    // is not asked on each poll.
    if (it != ticks.end() && !it->second.empty()) Data_TickToKbar(it->second.back(), bar);
    return bar;
}

} // namespace

BarRecord& Trade_GetLastQuote(BarRecord& out, const std::string& code) {
    out = BarRecord{};
    if (g_tradeEnv.load() == ENV_HIS_SIM) {
        const auto hooksShared = Trade_StrategyHooks();
        const trading::StrategyHooks& hooks = *hooksShared;
        BarRecord bar{};
        // Only the played contract has a playback price: any other would be priced wrongly.
        if (hooks.playbackBar != nullptr && hooks.playbackBar(bar) &&
            (BarRecord_Code(bar) == code || BarRecord_Code(bar) == CFuturesInstrumentInfo::GetRealCode(code)))
            out = bar;
        return out;
    }
    if (Tv_GetLastTickBar(code, out)) return out;
    out = BarRecord{};
    const std::int64_t now = platform::NowSeconds();
    ServerCache& cache = Cache();
    {
        std::lock_guard<std::mutex> lock(cache.lock);
        auto it = cache.answers.find(code);
        // An answer asked at second 100 serves until 104; from 105 the server is asked anew.
        if (it != cache.answers.end() && now - it->second.asked < kServerAnswerSeconds) {
            out = it->second.bar;
            return out;
        }
    }
    // Asked without the lock, so a slow server holds up no other contract; two callers missing
    // together may both ask.
    out = AskServer(code);
    std::lock_guard<std::mutex> lock(cache.lock);
    cache.answers[code] = {now, out};
    return out;
}

void Trade_ClearLastQuoteCache() {
    auto& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.lock);
    cache.answers.clear();
}
