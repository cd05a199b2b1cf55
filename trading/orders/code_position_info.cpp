/*
 * Keeps the per-contract position counts in one map under one mutex. A change runs as a callback
 * under the lock, so reading, checking and writing a record is one step to other threads, while
 * readers get a copy. Trade_NetOpenCounts takes no lock itself, so for a record of the book it
 * belongs inside such a callback.
 */
#include "trading/orders/code_position_info.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "trading/orders/trade_var.h"

namespace {

struct CodePositionBook {
    std::mutex mutex;
    std::map<std::string, CodePositionInfo> records;
};

CodePositionBook& Book() {
    static CodePositionBook book;
    return book;
}

} // namespace

void Trade_ChangeCodePositionInfo(const std::string& code,
                                  const std::function<void(CodePositionInfo&)>& change) {
    auto& book = Book();
    std::lock_guard<std::mutex> lock(book.mutex);
    // The mutex is not recursive, so `change` must not call back into the functions of this book.
    change(book.records[code]);
}

// `volume` must not be negative. Buying 7 against 3 short from yesterday and 2 from today uses up
// all 5 and adds the remaining 2 to today's long.
void Trade_NetOpenCounts(CodePositionInfo& info, std::int32_t direction, std::int32_t volume) {
    const bool buy = direction == DIR_OPEN_LONG; // any other is an open short
    std::int32_t& oppositeYesterday = buy ? info.yesterdayShortPosition : info.yesterdayLongPosition;
    std::int32_t& oppositeToday = buy ? info.todayShortPosition : info.todayLongPosition;
    std::int32_t& oppositeYesterdayCanUse = buy ? info.yesterdayShortCanUsePosition : info.yesterdayLongCanUsePosition;
    std::int32_t& oppositeTodayCanUse = buy ? info.todayShortCanUsePosition : info.todayLongCanUsePosition;
    std::int32_t rest = volume;
    const auto take = [&rest](std::int32_t& position, std::int32_t& canUse) {
        const std::int32_t taken = std::clamp(position, 0, rest);
        position -= taken;
        // Usable hands may never exceed the hands held: with 5 held and 2 usable, taking 1 leaves
        // 4 and 2, taking 4 leaves 1 and 1.
        canUse = std::min(canUse, position);
        rest -= taken;
    };
    take(oppositeYesterday, oppositeYesterdayCanUse);
    take(oppositeToday, oppositeTodayCanUse);
    (buy ? info.todayLongPosition : info.todayShortPosition) += rest;
    (buy ? info.todayLongCanUsePosition : info.todayShortCanUsePosition) += rest;
}

CodePositionInfo Trade_GetCodePositionInfo(const std::string& code) {
    auto& book = Book();
    std::lock_guard<std::mutex> lock(book.mutex);
    return book.records[code];
}

void Trade_ClearCodePositionInfo() {
    auto& book = Book();
    std::lock_guard<std::mutex> lock(book.mutex);
    book.records.clear();
}
