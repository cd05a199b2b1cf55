/*
 * Works out how much of the quotation panel fits a height, which ticks its list shows and which
 * open/close text a tick gets, and keeps the recent ticks. The layout's row count, header
 * included, decides the first tick shown. The compact flag is one atomic for the whole process,
 * and each method of the tick list takes its mutex.
 */
#include "charts/kline/quotation.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {
constexpr int kRowHeight = 23;
constexpr int kFieldsTop = 95;
constexpr int kTickListTop = 256;
std::atomic<bool> compactList{false};
} // namespace

void Quotation_SetCompactList(bool on) {
    compactList = on;
}

bool Quotation_CompactList() {
    return compactList;
}

QuotationLayout Quotation_Layout(int top, int bottom) {
    QuotationLayout layout;
    const int height = bottom - top;
    layout.title = height > 34;
    layout.askRow = height > 64;
    layout.bidRow = height > 94;
    if (height > 255) {
        layout.fieldRows = 7;
        layout.tickList = true;
        layout.tickListRows = std::max(0, (bottom - kTickListTop) / kRowHeight);
    } else {
        layout.fieldRows = std::clamp((bottom - kFieldsTop) / kRowHeight, 0, 7);
    }
    return layout;
}

// With 40 ticks and 14 rows the list starts at index 27 and shows 13 ticks below the header.
int Quotation_FirstShownTick(int tickCount, int tickListRows) {
    return std::max(2, tickCount - tickListRows + 1);
}

const char* Quotation_OpenCloseText(int dOI, int dV, double priceChange) {
    if (dOI == 0) {
        if (std::fabs(priceChange) < 0.0001) return "换手";
        return priceChange > 0 ? "多换" : "空换";
    }
    if (dOI > 0) {
        if (std::abs(dV) == dOI) return "双开";
        return dV > 0 ? "多开" : "空开";
    }
    if (std::abs(dV) == -dOI) return "双平";
    return dV > 0 ? "空平" : "多平";
}

void RecentTicks::Add(const TickRecord& tick) {
    std::lock_guard lock(mutex_);
    if (ticks_.size() >= 2) {
        const double newestVolume = ticks_.back().volume;
        // Volumes are doubles, so a difference up to 0.02 counts as no trade.
        if (std::fabs(tick.volume - newestVolume) > 0.02) {
            ticks_.push_back(tick);
            if (ticks_.size() > kMaxTicks) ticks_.pop_front();
        } else {
            ticks_.back() = tick;
        }
    } else {
        ticks_.push_back(tick);
    }
}

void RecentTicks::Clear() {
    std::lock_guard lock(mutex_);
    ticks_.clear();
}

std::vector<TickRecord> RecentTicks::Snapshot() const {
    std::lock_guard lock(mutex_);
    return {ticks_.begin(), ticks_.end()};
}
