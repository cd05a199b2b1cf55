#pragma once

// The main window's worker threads. They start in a fixed order and run while their run flag
// (run_flag.h) is set; whoever clears the flags joins them before the stores they use are freed.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "trading/orders/trade_var.h"

// What the draw-line thread does with a record of the chart order-line queue, under
// g_hqListLock; the charts' order-line store installs it (until then records are dropped).
using DrawLineHandler = std::function<void(const TradeVar& record)>;
void DrawLine_SetHandler(DrawLineHandler handler);

// One pass of the top bar's daily clear: on the first pass at or after 06:00 of a day it has
// not cleared yet, every tick series is emptied (once). A day begun after 06:00 counts as
// cleared. True when it cleared.
bool TopRefresh_DailyClearPass();
void TopRefresh_ResetDailyClearForTesting();

class MainWindowWorkers {
public:
    MainWindowWorkers() = default;
    ~MainWindowWorkers(); // joins what still runs
    MainWindowWorkers(const MainWindowWorkers&) = delete;
    MainWindowWorkers& operator=(const MainWindowWorkers&) = delete;

    // Sets both run flags and starts, in this order: the quotes-list refresh, the data handling,
    // the strategy data thread (held at a gate until its priority is raised), the top-bar
    // refresh, the network thread, the draw-line orders, the simulated matching and the
    // automatic cancel. `quoteOwner` is the owner the order synchronisation subscribes under.
    void Start(std::int32_t quoteOwner);
    // Waits for every worker to leave its loop (the flags were cleared) and forgets them.
    void Join();
    std::size_t Count() const { return threads_.size(); }

private:
    // `name` names the thread for the tools that list threads.
    template <class Function, class... Args> void Spawn(const char* name, Function function, Args... args);

    std::vector<std::thread> threads_;
    std::atomic<int> running_{0}; // workers still in their loops
};
