/*
 * Keeps a separate list for each pane of the ticks it received, in order of arrival, with one
 * mutex guarding writers and readers.
 */
#pragma once

// Consumers on the tick road that record what reached them (from any thread).

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "terminal/app/tick_road.h"

struct SeenTick {
    std::string code;
    int type = 0; // the filter-type byte as it arrived
};

class RecordingConsumers : public TickConsumers {
public:
    enum Pane { kCharts, kLists, kTopBar };

    void DispatchTickToCharts(const TickRecord& tick) override { Record(kCharts, tick); }
    void DispatchTickToLists(const TickRecord& tick) override { Record(kLists, tick); }
    void OnTopBarTick(const TickRecord& tick) override { Record(kTopBar, tick); }

    std::vector<SeenTick> Seen(Pane pane) const {
        std::lock_guard lock(mutex_);
        auto it = seen_.find(pane);
        // Returns a copy, so a test can inspect it while further ticks arrive; a pane that saw
        // nothing gives an empty list.
        return it == seen_.end() ? std::vector<SeenTick>{} : it->second;
    }
    std::size_t Count(Pane pane) const { return Seen(pane).size(); }

private:
    void Record(Pane pane, const TickRecord& tick) {
        std::lock_guard lock(mutex_);
        // Copies the code into a string of its own, so the entry does not depend on the tick's
        // lifetime.
        seen_[pane].push_back({std::string(TickRecord_Text(tick.code)), tick.filterType});
    }

    mutable std::mutex mutex_;
    std::map<Pane, std::vector<SeenTick>> seen_;
};
