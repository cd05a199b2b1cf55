#pragma once

// A temporary install tree with the fixture trading-time rules in update/, a clock standing
// after every tick time, and helpers that make ticks and bars and read bar times as text.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/file_helpers.h"
#include "foundation/tests/install_tree.h"
#include "foundation/log_writer.h"
#include "foundation/request_paths.h"
#include "foundation/time_helpers.h"
#include "marketstore/bar_time_keys.h"
#include "marketstore/kline.h"
#include "marketstore/trading_time_rules.h"
#include "platform/clock.h"
#include "platform/program_dir.h"
#include "platform/tests/temp_dir.h"

namespace kline_test {

inline constexpr const char* kLogName = "system/error/formula.txt";

inline const platform::TempDir& ProgramTree() {
    static const platform::TempDir tree("kline-test-");
    static const bool installed = [] {
        for (const char* folder : {"config", "system/error", "update"})
            std::filesystem::create_directories(tree.File(folder));
        platform::SetProgramDirForTesting(tree.Path());
        File_SetLogFileName(kLogName);
        Kline_InitTradeTimeRule();
        return true;
    }();
    (void)installed;
    return tree;
}

inline std::string Fixture(const std::string& name) {
    return platform::ReadFile(std::string(SUITE_SOURCE_DIR) + "/tools/fixtures/update/" + name);
}

// Seconds of a local YYYYMMDDhhmmss.
inline std::int64_t At(const std::string& compact) {
    return Fun_ParseDateTimeCompact(compact);
}

inline std::string Text(std::int64_t time) {
    return Fun_TimeToString(time, kTimeCompact);
}

inline std::vector<std::string> BarTimes(const std::vector<BarRecord>& bars) {
    std::vector<std::string> times;
    for (const BarRecord& bar : bars) {
        const double time = bar.time;
        times.push_back(Text(static_cast<std::int64_t>(time)));
    }
    return times;
}

// A bar as the store makes it from a tick: last price, cumulative volume, level-1 quotes.
inline BarRecord TickBar(const std::string& code, const std::string& compact, double last, double volume) {
    BarRecord bar{};
    BarRecord_SetCode(bar, code);
    bar.time = static_cast<double>(At(compact));
    bar.open = bar.high = bar.low = bar.close = last;
    bar.volume = volume;
    bar.openInterest = 1000;
    bar.askPrice = last + 1;
    bar.bidPrice = last - 1;
    bar.askVolume = 5;
    bar.bidVolume = 7;
    return bar;
}

class KlineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProgramTree();
        InstallRules();
        clock_.Set(std::chrono::system_clock::from_time_t(At("20300101000000")));
        platform::SetClockForTesting(&clock_);
        Data_SetMarketEdition(0);
        platform::WriteFile(File(kLogName), "");
    }
    void TearDown() override {
        platform::SetClockForTesting(nullptr);
        Kline_SetTradeDayCheckForTesting({});
        InstallRules();
    }

    // The fixture rule files in update/, read afresh at their next use.
    static void InstallRules() {
        platform::WriteFile(File("update/tradingtimerule.json"), Fixture("tradingtimerule.json"));
        platform::WriteFile(File("update/tradingtimerule2015.json"), Fixture("tradingtimerule2015.json"));
        Kline_ReleaseTradeTimeRules();
    }

    static std::string File(const std::string& relative) { return ProgramTree().File(relative); }

    // The messages (behind "<tag>:") of the log lines written under `tag`, in order.
    static std::vector<std::string> LogLines(const std::string& tag) {
        return LogMessagesOf(platform::ReadFile(File(kLogName)), tag);
    }

    platform::FakeClock clock_;
};

} // namespace kline_test
