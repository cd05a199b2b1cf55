/*
 * Keeps the lines drawn for orders and positions in two places: a map with one set per contract,
 * and a single current set that follows the contract shown. The adding, deleting, clearing and
 * position functions come in pairs, one for each place, and share the helpers that work on a set.
 * LineOrder_SelectSet decides which set a chart draws. One recursive mutex guards both places.
 */
#include "charts/kline/line_order_store.h"

#include <algorithm>
#include <atomic>

namespace {

// Recursive, so a thread that already holds LineOrder_Lock can still call the functions below,
// which lock again.
std::recursive_mutex& StoreMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

// A position line replaces the one before it; draw-line orders are appended with no check for a
// repeated orderRef.
void AddTo(CodeLineOrders& set, const LineOrder& order) {
    if (order.kind == 0)
        set.longLine = order;
    else if (order.kind == 1)
        set.shortLine = order;
    else
        set.orders.push_back(order);
}

// Removes the first match only and never looks at the two position lines.
bool DeleteFrom(CodeLineOrders& set, int orderRef) {
    const auto found = std::find_if(set.orders.begin(), set.orders.end(),
                                    [&](const LineOrder& o) { return o.orderRef == orderRef; });
    if (found == set.orders.end()) return false;
    set.orders.erase(found);
    return true;
}

// Empties the set but keeps it, with its code, so pointers handed out by LineOrder_SelectSet stay
// valid.
void Clear(CodeLineOrders& set) {
    set.orders.clear();
    set.longLine.price = set.longLine.volume = 0;
    set.shortLine.price = set.shortLine.volume = 0;
}

void SetPositions(CodeLineOrders& set, const std::string& code, int longVolume, int shortVolume,
                  double longPrice, double shortPrice) {
    set.longLine.kind = 0;
    set.longLine.code = code;
    set.longLine.price = longPrice;
    set.longLine.volume = longVolume;
    set.shortLine.kind = 1;
    set.shortLine.code = code;
    set.shortLine.price = shortPrice;
    set.shortLine.volume = shortVolume;
}

CodeLineOrders& SetOf(const std::string& code) {
    CodeLineOrders& set = LineOrder_CodeMap()[code];
    set.code = code;
    return set;
}

} // namespace

LineOrderLock LineOrder_Lock() {
    return LineOrderLock(StoreMutex());
}

// Takes no lock itself, like LineOrder_Current: hold LineOrder_Lock for as long as the reference
// is used.
std::map<std::string, CodeLineOrders>& LineOrder_CodeMap() {
    static std::map<std::string, CodeLineOrders> map;
    return map;
}

CodeLineOrders& LineOrder_Current() {
    static CodeLineOrders current;
    return current;
}

bool LineOrder_AddToCodeMap(const LineOrder& order) {
    const LineOrderLock lock = LineOrder_Lock();
    AddTo(SetOf(order.code), order);
    return true;
}

bool LineOrder_DeleteFromCodeMap(const std::string& code, int orderRef) {
    const LineOrderLock lock = LineOrder_Lock();
    auto& map = LineOrder_CodeMap();
    const auto found = map.find(code);
    // Uses find instead of [], so deleting under an unknown code returns false and adds no empty
    // set.
    return found != map.end() && DeleteFrom(found->second, orderRef);
}

bool LineOrder_ClearCodeMap() {
    const LineOrderLock lock = LineOrder_Lock();
    for (auto& [code, set] : LineOrder_CodeMap())
        Clear(set);
    return true;
}

bool LineOrder_SetCodePositionLines(const std::string& code, int longVolume, int shortVolume,
                                    double longPrice, double shortPrice) {
    const LineOrderLock lock = LineOrder_Lock();
    SetPositions(SetOf(code), code, longVolume, shortVolume, longPrice, shortPrice);
    return true;
}

bool LineOrder_AddToCurrent(const LineOrder& order) {
    const LineOrderLock lock = LineOrder_Lock();
    AddTo(LineOrder_Current(), order);
    return true;
}

bool LineOrder_DeleteFromCurrent(const std::string& /*code*/, int orderRef) {
    const LineOrderLock lock = LineOrder_Lock();
    return DeleteFrom(LineOrder_Current(), orderRef);
}

bool LineOrder_ClearCurrent() {
    const LineOrderLock lock = LineOrder_Lock();
    Clear(LineOrder_Current());
    return true;
}

bool LineOrder_SetCurrentPositionLines(const std::string& code, int longVolume, int shortVolume,
                                       double longPrice, double shortPrice) {
    const LineOrderLock lock = LineOrder_Lock();
    CodeLineOrders& current = LineOrder_Current();
    current.code = code;
    SetPositions(current, code, longVolume, shortVolume, longPrice, shortPrice);
    return true;
}

CodeLineOrders* LineOrder_SelectSet(CodeLineOrders* shown, const std::string& code, bool perContract) {
    const LineOrderLock lock = LineOrder_Lock();
    CodeLineOrders& current = LineOrder_Current();
    if (!perContract) {
        // The shared set serves one contract at a time: moving to another code drops the previous
        // contract's draw-line orders.
        if (current.code != code) {
            current.orders.clear();
            current.code = code;
        }
        return &current;
    }
    // The current set may carry the same code, and without this step the next test would return it
    // in place of the contract's own set.
    if (shown == &current) shown = nullptr;
    if (shown != nullptr && shown->code == code) return shown;
    auto& map = LineOrder_CodeMap();
    for (auto& [key, set] : map)
        if (set.code == code) return &set;
    // The first request for a code creates its set yet returns null, so callers must accept null;
    // the next request finds the set in the loop above. Map nodes do not move, so pointers to
    // other sets survive the insertion.
    map[code].code = code;
    return nullptr;
}

int LineOrder_NewReference(long long nowSeconds) {
    static std::atomic<long long> last{0};
    long long previous = last.load();
    long long next = 0;
    do {
        // References strictly increase even when calls share a second or the clock steps back:
        // after 1000, a call at 1000 gives 1001 and one at 1005 gives 1005. A failed exchange
        // reloads previous, so next is worked out again.
        next = std::max(nowSeconds, previous + 1);
    } while (!last.compare_exchange_weak(previous, next));
    return static_cast<int>(next);
}
