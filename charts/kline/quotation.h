#pragma once

#include <deque>
#include <mutex>
#include <vector>

#include "records/tick_record.h"

// What of the quotation panel fits a client height from `top` to `bottom`.
struct QuotationLayout {
    bool title = false;
    bool askRow = false;
    bool bidRow = false;
    int fieldRows = 0;     // quote-field rows, at most 7
    bool tickList = false; // the tick list with its frame and header
    int tickListRows = 0;  // rows of the tick list, its header included
};
QuotationLayout Quotation_Layout(int top, int bottom);

// Index (from 0, oldest first) of the first kept tick the list shows: the newest rows - 1
// ticks, never one of the first two, which have no previous tick of their own in the list.
int Quotation_FirstShownTick(int tickCount, int tickListRows);

// The open/close text of a tick (GBK): change of open interest, traded volume, price change.
const char* Quotation_OpenCloseText(int openInterestChange, int volumeChange, double priceChange);

// The compact tick list (no open-interest column), which the terminal switches on at start.
void Quotation_SetCompactList(bool on);
bool Quotation_CompactList();

// The recent ticks of one chart, oldest first. Ticks arrive on the thread that feeds the charts
// while the UI thread paints, so the list is guarded; a paint takes a copy of at most 40 ticks.
class RecentTicks {
public:
    static constexpr std::size_t kMaxTicks = 40;

    // A tick after a trade is kept, the oldest dropped past 40; a tick without a trade since the
    // newest kept one (only the quote changed) replaces it.
    void Add(const TickRecord& tick);
    void Clear();
    std::vector<TickRecord> Snapshot() const;

private:
    mutable std::mutex mutex_;
    std::deque<TickRecord> ticks_;
};
