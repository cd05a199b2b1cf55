/*
 * Works out what each closing fill gained in one pass over the fills, keeping a queue of open lots
 * per contract code and opening direction. Openings join the back of a queue and closes use it up
 * from the front, so the input must be in time order. The queues last for one call: an opening
 * from before the list is unknown.
 */
#include "terminal/account/trade_matching.h"

#include <deque>
#include <map>
#include <string>
#include <utility>

#include "trading/books/account_view.h"
#include "trading/orders/trade_var.h"

namespace {

struct OpenLot {
    double price = 0;
    std::int32_t volume = 0;
};

// The opening direction a close is matched with.
std::int32_t OpeningOf(std::int32_t closing) {
    return closing == DIR_CLOSE_LONG ? DIR_OPEN_LONG : DIR_OPEN_SHORT;
}

} // namespace

bool TradeMatch_IsOpening(std::int32_t direction) {
    return direction == DIR_OPEN_LONG || direction == DIR_OPEN_SHORT;
}

bool TradeMatch_IsClosing(std::int32_t direction) {
    return direction == DIR_CLOSE_LONG || direction == DIR_CLOSE_SHORT;
}

std::vector<ClosingResult> TradeMatch_ClosingResults(const std::vector<TradeRecord>& oldestFirst) {
    std::map<std::pair<std::string, std::int32_t>, std::deque<OpenLot>> open;
    std::vector<ClosingResult> results;
    for (std::size_t i = 0; i < oldestFirst.size(); ++i) {
        const TradeRecord& r = oldestFirst[i];
        if (TradeMatch_IsOpening(r.direction)) {
            // A negative volume would increase `remaining` when a close takes the lot.
            if (r.vol > 0) open[{r.strCode, r.direction}].push_back({r.price, r.vol});
            continue;
        }
        if (!TradeMatch_IsClosing(r.direction)) continue;
        const std::int32_t opening = OpeningOf(r.direction);
        // A short sold at 104 and bought back at 101 gives -1 x (101 - 104) = 3 points a lot.
        const double sign = opening == DIR_OPEN_LONG ? 1.0 : -1.0;
        std::deque<OpenLot>& queue = open[{r.strCode, opening}];
        std::int32_t remaining = r.vol;
        double points = 0;
        // A close of 5 against lots of 2 and 4 takes 2, then 3, and leaves 1 at the head.
        while (remaining > 0 && !queue.empty()) {
            OpenLot& head = queue.front();
            const std::int32_t taken = remaining < head.volume ? remaining : head.volume;
            points += sign * (r.price - head.price) * taken;
            remaining -= taken;
            head.volume -= taken;
            if (head.volume == 0) queue.pop_front();
        }
        // A close that found no lot still gets its entry, with zero points.
        results.push_back({i, points, Trade_PointsToMoney(r.strCode, points)});
    }
    return results;
}
