/*
 * Holds the rows of the quotes lists and carries incoming ticks into them. Quote_DispatchTick
 * walks the registered tables under the registry lock, and UpdateTick then takes the table's own
 * lock, so the lock order is registry first, table second. Within a table, rows_ and versions_ run
 * in parallel, while index_ and followers_ store positions in them; an edit has to keep all four
 * in step. Market-data subscriptions are made and released outside the table's lock.
 */
#include "terminal/quotes/quote_rows.h"

#include <algorithm>
#include <cstring>

#include "marketstore/tick_store.h"
#include "refdata/instrument_info.h"
#include "ui/text.h"

namespace {

std::mutex g_tablesMutex;
std::vector<QuoteRowTable*> g_tables;

} // namespace

QuoteRowTable::QuoteRowTable(std::uintptr_t owner) : owner_(owner) {}

QuoteRowTable::~QuoteRowTable() {
    RemoveAll();
}

bool QuoteRowTable::AddRow(const std::string& code) {
    // Has releases the lock before the row is appended, so check and append are not one step; this
    // relies on a single thread adding rows.
    if (Has(code)) return false;
    InstrumentRecord record;
    CFuturesInstrumentInfo::GetInstrumentInfo(code, record);
    QuoteListRow row;
    row.EnCode = code;
    row.codeText = ui::Text_FromGbk(code);
    row.ZnCode = record.displayName;
    row.varietyName = ui::Text_FromGbk(record.productName);
    row.nDecimal = record.decimals;
    row.priceUnit = ui::Text_FromGbk(record.priceUnit);
    row.tradeUnit = ui::Text_FromGbk(record.tradeUnit);
    row.delistingDate = ui::Text_FromGbk(record.listingEnd);
    if (const std::string real = CFuturesInstrumentInfo::GetRealCode(code); real != code) row.mainCode = real;
    row.subscriptionKey = Tv_SubHqListData(code, owner_);
    std::lock_guard lock(mutex_);
    // The size before push_back is the new row's position: with three rows present, the code maps
    // to 3.
    index_.emplace(code, static_cast<int>(rows_.size()));
    if (!row.mainCode.empty()) followers_.emplace(row.mainCode, static_cast<int>(rows_.size()));
    rows_.push_back(std::move(row));
    versions_.push_back(0);
    ++changes_;
    return true;
}

bool QuoteRowTable::RemoveRow(const std::string& code) {
    std::string key;
    {
        std::lock_guard lock(mutex_);
        const auto it = index_.find(code);
        if (it == index_.end()) return false;
        const auto at = static_cast<std::size_t>(it->second);
        // The key is copied out because erase destroys the row, and the subscription is released
        // only after the lock is gone.
        key = rows_[at].subscriptionKey;
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(at));
        versions_.erase(versions_.begin() + static_cast<std::ptrdiff_t>(at));
        // Later rows have moved down by one: after row 1 of four is erased, old rows 2 and 3 are 1
        // and 2, so stored positions must be rebuilt.
        Reindex();
        ++changes_;
    }
    Tv_UnSubHqListData(owner_, key);
    return true;
}

void QuoteRowTable::RemoveAll() {
    std::vector<QuoteListRow> gone;
    {
        std::lock_guard lock(mutex_);
        // Swapping empties the table under the lock while `gone` keeps the keys needed for
        // unsubscribing afterwards.
        gone.swap(rows_);
        versions_.clear();
        index_.clear();
        followers_.clear();
        ++changes_;
    }
    for (const QuoteListRow& row : gone)
        Tv_UnSubHqListData(owner_, row.subscriptionKey);
}

int QuoteRowTable::Count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(rows_.size());
}

bool QuoteRowTable::Has(const std::string& code) const {
    std::lock_guard lock(mutex_);
    return index_.count(code) != 0;
}

std::vector<std::string> QuoteRowTable::Codes() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> codes;
    codes.reserve(rows_.size());
    for (const QuoteListRow& row : rows_)
        codes.push_back(row.EnCode);
    return codes;
}

bool QuoteRowTable::ReadTick(int index, TickRecord& tick, std::uint64_t& version) const {
    std::lock_guard lock(mutex_);
    if (index < 0 || index >= static_cast<int>(rows_.size())) return false;
    // Copying under the lock keeps the tick and its version from the same update.
    std::memcpy(&tick, &rows_[static_cast<std::size_t>(index)].tick, sizeof(TickRecord));
    version = versions_[static_cast<std::size_t>(index)];
    return true;
}

std::uint64_t QuoteRowTable::Changes() const {
    std::lock_guard lock(mutex_);
    return changes_;
}

void QuoteRowTable::UpdateTick(const TickRecord& tick) {
    const std::string_view code = TickRecord_Text(tick.code);
    const auto copy = [&](int row) {
        const auto at = static_cast<std::size_t>(row);
        std::memcpy(&rows_[at].tick, &tick, sizeof(TickRecord));
        ++versions_[at];
        ++changes_;
    };
    std::lock_guard lock(mutex_);
    // One tick can fill several rows: that of a real contract reaches its own row and also a
    // "ruZL" row whose mainCode names it.
    if (const auto it = index_.find(code); it != index_.end()) copy(it->second);
    for (auto [it, end] = followers_.equal_range(code); it != end; ++it)
        copy(it->second);
}

// Takes no lock itself: the caller must already hold mutex_, which cannot be locked twice by one
// thread.
void QuoteRowTable::Reindex() {
    index_.clear();
    followers_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        index_.emplace(rows_[i].EnCode, static_cast<int>(i));
        if (!rows_[i].mainCode.empty()) followers_.emplace(rows_[i].mainCode, static_cast<int>(i));
    }
}

void Quote_DispatchTick(const TickRecord& tick) {
    if (tick.filterType == 1) return;
    std::lock_guard lock(g_tablesMutex);
    for (QuoteRowTable* table : g_tables)
        table->UpdateTick(tick);
}

void Quote_RegisterTable(QuoteRowTable* table) {
    std::lock_guard lock(g_tablesMutex);
    g_tables.push_back(table);
}

// Dispatch holds the same lock for its whole walk, so once this returns no dispatch is still using
// the table.
void Quote_UnregisterTable(QuoteRowTable* table) {
    std::lock_guard lock(g_tablesMutex);
    std::erase(g_tables, table);
}
