#pragma once

// A K-line store for benchmarks that holds the range's history already: every series reads the
// same bars, so the figures are the engine's calculation, not the reading of history files.

#include <functional>
#include <string>
#include <vector>

#include "platform/large_pages.h"
#include "strategy/view_manager.h"

class BenchHistoryStore : public strategy::KlineStorePort {
public:
    explicit BenchHistoryStore(const std::vector<BarRecord>& bars) : bars_(bars) {}
    std::string AddKLine(ViewKey view, std::int32_t period, std::int32_t, std::int32_t, std::int32_t,
                         const std::string& code) override {
        return code + "_" + std::to_string(period) + "_" + std::to_string(view);
    }
    bool DeleteKLine(const std::string&) override { return false; }
    void ClearData(const std::string&) override {}
    bool UpdateKLine(DataSourceRecord&, std::vector<BarRecord>&) override { return false; }
    bool CopyKLine(DataSourceRecord& record) override {
        // Into room on large pages, as the store copies its series.
        platform::ReserveLargePages(record.bars, bars_.size());
        record.bars.assign(bars_.begin(), bars_.end());
        return true;
    }
    bool ReadKLine(DataSourceRecord&,
                   const std::function<void(const BarRecord*, std::size_t, std::size_t)>& take) override {
        take(bars_.data(), bars_.size(), bars_.size());
        return true;
    }
    bool AddHisData(const std::string&, const BarRecord*, std::size_t, bool) override { return true; }
    bool LastBarDayStart(const std::string&, std::int64_t) override { return false; }
    std::string WriteDataDirFile(const std::string&, std::int32_t) override { return ""; }

private:
    const std::vector<BarRecord>& bars_;
};
