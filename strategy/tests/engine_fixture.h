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
#include "strategy/policy_engine.h"
#include "strategy/view_manager.h"

namespace engine_test {

inline constexpr char kAvgline[] = "system/formula/standard/Avgline.so";
inline constexpr char kProbe[] = "system/formula/test/Probe.so";

// One temporary install tree is the program folder of the test program: Avgline and its
// settings file from the build, the probe plug-ins under system/formula/test/.
inline const platform::TempDir& ProgramTree() {
    static const platform::TempDir tree("engine-test-");
    static const bool installed = [] {
        namespace fs = std::filesystem;
        fs::create_directories(tree.File("system/error"));
        fs::create_directories(tree.File("config"));
        fs::create_directories(tree.File("system/formula/standard"));
        fs::create_directories(tree.File("system/formula/test"));
        for (const char* file : {"Avgline.so", "Avgline.json"})
            fs::copy_file(std::string(SUITE_OUT_DIR) + "/system/formula/standard/" + file,
                          tree.File(std::string("system/formula/standard/") + file));
        for (const char* probe : {"Probe.so", "ProbeV10.so", "ProbeNoSetVar.so"})
            fs::copy_file(std::string(STRATEGY_TEST_PLUGINS) + "/" + probe,
                          tree.File(std::string("system/formula/test/") + probe));
        platform::SetProgramDirForTesting(tree.Path());
        File_SetLogFileName("system/error/formula.txt");
        return true;
    }();
    (void)installed;
    return tree;
}

// The K-line store as the engine sees it: bars handed out per series key as a test queues them.
class FakeKlineStore : public KlineStorePort {
public:
    std::string AddKLine(ViewKey view, std::int32_t period, std::int32_t, std::int32_t, std::int32_t,
                         const std::string& code) override {
        std::lock_guard guard(lock_);
        const std::string key = code + "_" + std::to_string(period) + "_" + std::to_string(view);
        ++references_[key];
        return key;
    }
    bool DeleteKLine(const std::string& key) override {
        std::lock_guard guard(lock_);
        return --references_[key] == 0;
    }
    void ClearData(const std::string& key) override {
        std::lock_guard guard(lock_);
        queued_.erase(key);
    }
    bool UpdateKLine(DataSourceRecord& record, std::vector<BarRecord>& out) override {
        std::lock_guard guard(lock_);
        auto& queue = queued_[record.text3];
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
    std::mutex lock_;
    std::map<std::string, int> references_;
    std::map<std::string, std::deque<Pass>> queued_;
};

inline BarRecord Bar(const std::string& code, double time, double close) {
    BarRecord bar{};
    BarRecord_SetCode(bar, code);
    bar.time = time;
    bar.open = bar.high = bar.low = bar.close = close;
    bar.askPrice = close + 1;
    return bar;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProgramTree();
        store_ = std::make_shared<FakeKlineStore>();
        Pm_SetKlineStore(store_);
        Pm_Init("main");
    }
    void TearDown() override {
        Pm_Release();
        Pm_SetKlineStore(nullptr);
    }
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
