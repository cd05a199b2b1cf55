// The engine's records bound to the terminal's K-line store. The store works on its own record
// of a bound source; the bars move across and back without a copy.

#include "marketstore/kline_store.h"
#include "strategy/view_manager.h"

namespace {

// Builds the store's record from the engine's: text3 is the series key, kind the period and
// counter the number of history bars. The swap leaves the record's own bars empty until GiveBack,
// so the two belong together as a pair, with nothing reading the record in between.
marketstore::KlineDataSource Borrow(DataSourceRecord& record) {
    marketstore::KlineDataSource source;
    source.key = record.text3;
    source.code = record.code;
    source.period = record.kind;
    source.bars.swap(record.bars);
    source.historyCount = record.counter;
    source.newBars = record.newBar;
    return source;
}

// Returns the bars, the history count and the new-bar mark. Key, code and period are not carried
// back, so the record keeps its own.
void GiveBack(marketstore::KlineDataSource& source, DataSourceRecord& record) {
    record.bars.swap(source.bars);
    record.counter = source.historyCount;
    record.newBar = source.newBars;
}

// Implements the engine's port by forwarding to the store's functions. It has no fields of its
// own; the state lies in the records passed in and in the store.
class StoreKlineBinding final : public strategy::KlineStorePort {
public:
    std::string AddKLine(ViewKey view, std::int32_t period, std::int32_t priceSource, std::int32_t ownerKind,
                         std::int32_t marketEdition, const std::string& code) override {
        return Kline_AddKLine(code, period, priceSource, ownerKind, marketEdition,
                              static_cast<std::int32_t>(view));
    }
    bool DeleteKLine(const std::string& key) override { return Kline_DeleteKLine(key); }
    void ClearData(const std::string& key) override { Kline_ClearData(key); }
    // Answers true whatever the store did, as CopyKLine does, so the result tells the caller
    // nothing about new bars; `newBar` in the record does.
    bool UpdateKLine(DataSourceRecord& record, std::vector<BarRecord>& out) override {
        marketstore::KlineDataSource source = Borrow(record);
        Kline_UpdateKLine(source, out);
        GiveBack(source, record);
        return true;
    }
    bool CopyKLine(DataSourceRecord& record) override {
        marketstore::KlineDataSource source = Borrow(record);
        Kline_CopyKLine(source);
        GiveBack(source, record);
        return true;
    }
    bool ReadKLine(DataSourceRecord& record,
                   const std::function<void(const BarRecord*, std::size_t, std::size_t)>& take) override {
        // Blocks are copied out under the store's lock and taken without it: the formula that
        // takes them may call back into the store.
        constexpr std::size_t kBlock = 4096;
        std::vector<BarRecord> block(kBlock);
        std::size_t total = 0;
        // `from` moves on by what was really copied, and an empty block ends the loop. With full
        // blocks, 10000 bars arrive as 4096, 4096 and 1808.
        for (std::size_t from = 0, n = 0;; from += n) {
            n = Kline_CopyKLineBlock(record.text3, from, block.data(), kBlock, record.counter, total);
            if (n == 0) break;
            take(block.data(), n, total);
        }
        return true;
    }
    bool AddHisData(const std::string& key, const BarRecord* bars, std::size_t count, bool fix) override {
        return Kline_AddHistory(key, bars, count, fix);
    }
    bool LastBarDayStart(const std::string& key, std::int64_t time) override {
        std::int64_t dayStart = 0;
        // Only the found flag is passed on; the day start itself is dropped.
        return Kline_LastBarDayStart(key, time, dayStart);
    }
    std::string WriteDataDirFile(const std::string& code, std::int32_t period) override {
        return Kline_WriteDataDirFile(code, period);
    }
    bool FeedSeries(const std::string& key, const BarRecord& bar, bool finished) override {
        if (key.empty()) return false;
        // A finished bar is appended to the series, while an unfinished one goes through the
        // series' OnTick.
        if (finished) return Kline_AppendBar(key, bar);
        return Kline_WithSeries(key, [&](KLine& series) { series.OnTick(bar); });
    }
    bool EditLiveBars(const std::string& key,
                      const std::function<void(std::vector<BarRecord>&)>& work) override {
        return Kline_FindByCode(key, work);
    }
    bool LendBars(DataSourceRecord& record) override {
        // A record that already counts history bars is turned down before the store is asked.
        return record.counter == 0 && Kline_LendLiveBars(record.text3, record.bars);
    }
    void ReturnBars(DataSourceRecord& record) override { Kline_ReturnLiveBars(record.text3, record.bars); }
    const std::vector<BarRecord>* LentBars(const DataSourceRecord& record) override {
        const std::vector<BarRecord>* lent = Kline_LiveBarsBorrower(record.text3);
        // The borrower is recognised by the address of its bar vector, so a record must stay in
        // place while it holds lent bars. Null means that this record is the borrower or that the
        // store names none.
        return lent == &record.bars ? nullptr : lent;
    }
};

} // namespace

std::shared_ptr<strategy::KlineStorePort> Pm_StoreKlineBinding() {
    return std::make_shared<StoreKlineBinding>();
}
