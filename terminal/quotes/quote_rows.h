#pragma once

#include <QString>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "records/tick_record.h"

// One contract of a quotes list: its catalogue texts and a copy of its latest tick.
struct QuoteListRow {
    std::string EnCode; // the row's key, compared with the tick's code
    std::string ZnCode; // contract name from the catalogue
    QString codeText;
    QString varietyName;
    std::int32_t nDecimal = 0;
    std::string subscriptionKey;
    QString priceUnit;
    QString tradeUnit;
    QString delistingDate;
    // The real contract a continuous code ("ruZL") stands for, whose ticks the row shows too;
    // empty for a real contract.
    std::string mainCode;
    TickRecord tick{}; // all zero until the first tick
};

// The rows of one quotes list. The UI thread adds, removes and reads them; the quotes-list
// refresh thread copies ticks into them. Every change of the rows and every tick copy holds the
// table's lock; the UI thread reads the catalogue texts of a row without it (only it changes them).
class QuoteRowTable {
public:
    // `owner` names the list's market-data subscriptions.
    explicit QuoteRowTable(std::uintptr_t owner);
    ~QuoteRowTable();
    QuoteRowTable(const QuoteRowTable&) = delete;
    QuoteRowTable& operator=(const QuoteRowTable&) = delete;

    // Appends a row for the code from the catalogue and subscribes it; false when it is a row.
    bool AddRow(const std::string& code);
    // Releases the row's subscription and removes it; false when no row has the code.
    bool RemoveRow(const std::string& code);
    // Every row released and removed.
    void RemoveAll();

    int Count() const;
    bool Has(const std::string& code) const;
    std::vector<std::string> Codes() const;
    // The row at `index` (UI thread; valid until the rows change).
    const QuoteListRow& Row(int index) const { return rows_[static_cast<std::size_t>(index)]; }
    // The row's tick and the count of ticks copied into it; false for no such row.
    bool ReadTick(int index, TickRecord& tick, std::uint64_t& version) const;
    // Grows with every change of the rows and every tick copied into one.
    std::uint64_t Changes() const;

    // Refresh thread: the tick copied into the row of its code and into the rows of the
    // continuous codes that stand for its contract. Nothing is drawn.
    void UpdateTick(const TickRecord& tick);

private:
    void Reindex();

    std::uintptr_t owner_;
    mutable std::mutex mutex_;
    std::vector<QuoteListRow> rows_;
    std::vector<std::uint64_t> versions_;
    std::uint64_t changes_ = 0;
    struct CodeHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view code) const { return std::hash<std::string_view>()(code); }
    };
    std::unordered_map<std::string, int, CodeHash, std::equal_to<>> index_; // code -> row
    // real contract -> rows of the continuous codes that stand for it
    std::unordered_multimap<std::string, int, CodeHash, std::equal_to<>> followers_;
};

// The tick intake of the quotes lists: every live list's table receives the tick, except a tick
// whose filter-type byte is 1 (chart and strategy subscribers only). Any thread.
void Quote_DispatchTick(const TickRecord& tick);
// Lists enter at creation and leave before their rows go.
void Quote_RegisterTable(QuoteRowTable* table);
void Quote_UnregisterTable(QuoteRowTable* table);
