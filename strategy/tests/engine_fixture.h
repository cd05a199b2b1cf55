/*
 * Gives engine tests an install tree with plug-ins on disk, an in-memory K-line store and a
 * fixture that joins both to the engine. Test data goes in two ways: Queue holds live passes that
 * UpdateKLine hands out one at a time, and AddHisData collects history that CopyKLine returns in
 * time order. Both are filed under the series key from AddKLine, so a wrong key simply yields no
 * bars. A new store is set before Pm_Init and taken away after Pm_Release.
 */
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <mutex>

#include "foundation/log_writer.h"
#include "platform/program_dir.h"
#include "platform/tests/temp_dir.h"
#include "refdata/tests/history_fixture.h"
#include "strategy/policy_engine.h"
#include "strategy/view_manager.h"

namespace engine_test {

inline constexpr char kAvgline[] = "system/formula/standard/Avgline.so";
inline constexpr char kProbe[] = "system/formula/test/Probe.so";

// The test program's install tree (shared with the history fixtures): Avgline and its settings
// file from the build, the probe plug-ins under system/formula/test/.
inline const platform::TempDir& ProgramTree() {
    // The static initialiser runs once per process. That matters because copy_file without options
    // throws when the target exists, so a second test must not copy again.
    static const bool installed = [] {
        namespace fs = std::filesystem;
        const auto& tree = refdata_test::ProgramTree();
        fs::create_directories(tree.File("system/formula/standard"));
        fs::create_directories(tree.File("system/formula/test"));
        for (const char* file : {"Avgline.so", "Avgline.json"})
            fs::copy_file(std::string(SUITE_OUT_DIR) + "/system/formula/standard/" + file,
                          tree.File(std::string("system/formula/standard/") + file));
        for (const char* probe : {"Probe.so", "ProbeV10.so", "ProbeNoSetVar.so"})
            fs::copy_file(std::string(STRATEGY_TEST_PLUGINS) + "/" + probe,
                          tree.File(std::string("system/formula/test/") + probe));
        return true;
    }();
    (void)installed;
    return refdata_test::ProgramTree();
}

// The K-line store as the engine sees it: bars handed out per series key as a test queues them.
class FakeKlineStore : public strategy::KlineStorePort {
public:
    // The key is code, period and view joined by underscores: rb2405 at period 60 in view 0xC000
    // (49152) gives rb2405_60_49152. Adding the same series twice for one view returns the same
    // key and counts two references.
    std::string AddKLine(ViewKey view, std::int32_t period, std::int32_t, std::int32_t, std::int32_t,
                         const std::string& code) override {
        std::lock_guard guard(lock_);
        const std::string key = code + "_" + std::to_string(period) + "_" + std::to_string(view);
        ++references_[key];
        return key;
    }
    // Answers true only when the count comes down to zero: with two references the first call
    // gives false and the second true.
    bool DeleteKLine(const std::string& key) override {
        std::lock_guard guard(lock_);
        return --references_[key] == 0;
    }
    // Drops waiting passes only; history stays, so a later CopyKLine can still load it.
    void ClearData(const std::string& key) override {
        std::lock_guard guard(lock_);
        queued_.erase(key);
    }
    bool CopyKLine(DataSourceRecord& record) override {
        std::lock_guard guard(lock_);
        record.bars = history_[record.text3];
        // Day files may be added newest first, so the bars are put in time order here; equal times
        // keep their order of arrival.
        std::stable_sort(record.bars.begin(), record.bars.end(),
                         [](const BarRecord& a, const BarRecord& b) { return a.time < b.time; });
        return true;
    }
    bool AddHisData(const std::string& key, const BarRecord* bars, std::size_t count, bool) override {
        std::lock_guard guard(lock_);
        history_[key].insert(history_[key].end(), bars, bars + count);
        ++batches_[key];
        return true;
    }
    bool LastBarDayStart(const std::string&, std::int64_t) override { return false; }
    std::string WriteDataDirFile(const std::string&, std::int32_t) override { return ""; }
    int Batches(const std::string& key) {
        std::lock_guard guard(lock_);
        return batches_[key];
    }
    std::size_t HistoryBars(const std::string& key) {
        std::lock_guard guard(lock_);
        return history_[key].size();
    }
    bool UpdateKLine(DataSourceRecord& record, std::vector<BarRecord>& out) override {
        std::lock_guard guard(lock_);
        auto& queue = queued_[record.text3];
        // With nothing queued, out and newBar are left untouched.
        if (queue.empty()) return false;
        out = std::move(queue.front().bars);
        record.newBar = queue.front().completed ? 1 : 0;
        queue.pop_front();
        return true;
    }
    // The next pass of the series: completed bars (appended) or the open bar (replaces).
    void Queue(const std::string& key, std::vector<BarRecord> bars, bool completed) {
        std::lock_guard guard(lock_);
        queued_[key].push_back({std::move(bars), completed});
    }
    int References(const std::string& key) {
        std::lock_guard guard(lock_);
        return references_[key];
    }

private:
    struct Pass {
        std::vector<BarRecord> bars;
        bool completed;
    };
    // Guards all four maps, since a data thread and the test thread may use the store together. It
    // is not recursive, so a method holding it must not call another that locks.
    std::mutex lock_;
    std::map<std::string, int> references_;
    std::map<std::string, std::deque<Pass>> queued_;
    std::map<std::string, std::vector<BarRecord>> history_;
    std::map<std::string, int> batches_;
};

// Builds a flat bar; fields not set here stay zero. The ask sits one above the close, so close
// 3500 gives ask 3501.
inline BarRecord Bar(const std::string& code, double time, double close) {
    BarRecord bar{};
    BarRecord_SetCode(bar, code);
    bar.time = time;
    bar.open = bar.high = bar.low = bar.close = close;
    bar.askPrice = close + 1;
    return bar;
}

// "Now" is 2024-04-10 10:00 and the stand-in is every server (see the history fixtures).
class EngineTest : public refdata_test::HistoryTest {
protected:
    void SetUp() override {
        ProgramTree();
        HistoryTest::SetUp();
        store_ = std::make_shared<FakeKlineStore>();
        Pm_SetKlineStore(store_);
        Pm_Init("main");
    }
    void TearDown() override {
        Pm_Release();
        Pm_SetKlineStore(nullptr);
        HistoryTest::TearDown();
    }
    // Reads the count kept under "executions" in the formula's table, or 0 if there is none. The
    // position must hold an entry, and the number is copied out before the lock is given up.
    static double Executions(ViewKey key, int position) {
        Pm_Lock(L"test");
        const PolicyInfo* entry = Pm_FindEntry(key, position);
        const auto& table = entry->formula->m_keyedTable;
        const auto it = table.find("executions");
        const double n = it == table.end() ? 0 : it->second;
        Pm_Unlock(L"test");
        return n;
    }
    std::shared_ptr<FakeKlineStore> store_;
};

} // namespace engine_test
