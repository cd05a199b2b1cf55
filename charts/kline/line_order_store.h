#pragma once

// The process-wide store of order lines: a set per contract (every environment but history
// playback) and one current set (history playback). The main window's draw-line-order thread
// changes it while the charts paint and hit-test it on the UI thread; both hold the store lock
// (LineOrderLock) for every access. Lock order: the engine lock before this one, never after.

#include <map>
#include <mutex>
#include <string>

#include "charts/kline/line_order.h"

using LineOrderLock = std::unique_lock<std::recursive_mutex>;
// Holds the store lock for a scope.
LineOrderLock LineOrder_Lock();

// The per-contract map and the current set; read and change them only under the lock.
std::map<std::string, CodeLineOrders>& LineOrder_CodeMap();
CodeLineOrders& LineOrder_Current();

// Map operations (each takes the lock).
bool LineOrder_AddToCodeMap(const LineOrder& order);
bool LineOrder_DeleteFromCodeMap(const std::string& code, int orderRef);
bool LineOrder_ClearCodeMap();
bool LineOrder_SetCodePositionLines(const std::string& code, int longVolume, int shortVolume,
                                    double longPrice, double shortPrice);

// The same on the current set; a delete does not compare the code.
bool LineOrder_AddToCurrent(const LineOrder& order);
bool LineOrder_DeleteFromCurrent(const std::string& code, int orderRef);
bool LineOrder_ClearCurrent();
bool LineOrder_SetCurrentPositionLines(const std::string& code, int longVolume, int shortVolume,
                                       double longPrice, double shortPrice);

// The set a chart of `code` shows, from the one it showed (`shown`), under the lock. Per
// contract: the contract's set, or null on the paint that inserts an empty one for it. Playback:
// the current set, which drops its draw-line orders when it changes contract.
CodeLineOrders* LineOrder_SelectSet(CodeLineOrders* shown, const std::string& code, bool perContract);

// A reference for a new draw-line order: the time in whole seconds, but never one given before,
// so that two orders of one second stay apart.
int LineOrder_NewReference(long long nowSeconds);
