/*
 * Supplies bar data and a clean program folder to the history tests. MinuteBars makes the bars,
 * BarBytes turns them into a server body, WriteBars and ReadBars move them to and from disk, and
 * Times and SameBar compare them. Bar files are the plain memory image of BarRecord, so a change
 * to that struct changes the files as well.
 */
#pragma once

#include <filesystem>
#include <vector>

#include "foundation/file_helpers.h"
#include "foundation/time_helpers.h"
#include "platform/tests/temp_dir.h"
#include "records/bar_record.h"
#include "refdata_fixture.h"

namespace refdata_test {

// `n` one-minute bars of `code` from `start` (YYYYMMDDhhmmss), prices with more digits than two
// decimals keep.
inline std::vector<BarRecord> MinuteBars(const std::string& code, const std::string& start, int n,
                                         double step = 60) {
    // The step is in seconds and need not be a minute: 3600 gives hourly bars and 86400 daily
    // ones.
    std::vector<BarRecord> bars(static_cast<std::size_t>(n));
    const double t0 = static_cast<double>(Fun_ParseDateTimeCompact(start));
    for (int i = 0; i < n; ++i) {
        BarRecord bar{};
        BarRecord_SetCode(bar, code);
        bar.time = t0 + i * step;
        // Prices, volume and open interest rise with i, so a lost, repeated or misplaced bar can
        // be told from its neighbours.
        bar.open = 3500.0001 + i;
        bar.close = 3500.1234567 + i;
        bar.high = 3510.00005 + i;
        bar.low = 3490.33333 + i;
        bar.volume = 10 + i;
        bar.openInterest = 5000000000.0 + i; // beyond 32 bits
        bar.bidPrice = 3500.5 + i;
        bar.bidVolume = 3;
        bar.askPrice = 3501.25 + i;
        bar.askVolume = 4;
        bars[static_cast<std::size_t>(i)] = bar;
    }
    return bars;
}

inline std::string BarBytes(const std::vector<BarRecord>& bars) {
    return {reinterpret_cast<const char*>(bars.data()), bars.size() * sizeof(BarRecord)};
}

// Takes a path relative to the program folder, whereas ReadBars wants a full one. An existing file
// is replaced, and no bars give an empty file.
inline void WriteBars(const std::string& relative, const std::vector<BarRecord>& bars) {
    std::filesystem::create_directories(std::filesystem::path(File_GetFullPath(relative)).parent_path());
    File_WriteWholeAtomic(
        File_GetFullPath(relative),
        std::string_view(reinterpret_cast<const char*>(bars.data()), bars.size() * sizeof(BarRecord)));
}

// The division drops a partial bar at the end, so compare file sizes when the exact length
// matters.
inline std::vector<BarRecord> ReadBars(const std::string& fullPath) {
    const std::string bytes = platform::ReadFile(fullPath);
    std::vector<BarRecord> bars(bytes.size() / sizeof(BarRecord));
    if (!bars.empty()) std::memcpy(bars.data(), bytes.data(), bars.size() * sizeof(BarRecord));
    return bars;
}

inline std::vector<double> Times(const std::vector<BarRecord>& bars) {
    std::vector<double> times;
    for (const BarRecord& bar : bars) {
        // Copied first because push_back takes a reference, which cannot be bound to a field of a
        // packed record.
        const double time = bar.time;
        times.push_back(time);
    }
    return times;
}

// Compares with exact equality and leaves the contract code out.
inline bool SameBar(const BarRecord& a, const BarRecord& b) {
    return a.time == b.time && a.open == b.open && a.close == b.close && a.high == b.high && a.low == b.low &&
           a.volume == b.volume && a.openInterest == b.openInterest && a.bidPrice == b.bidPrice &&
           a.bidVolume == b.bidVolume && a.askPrice == b.askPrice && a.askVolume == b.askVolume;
}

class HistoryTest : public RefdataTest {
protected:
    void SetUp() override {
        RefdataTest::SetUp();
        // The program folder outlives a single test, and a bar file left in it would be used in
        // place of a download.
        std::filesystem::remove_all(File("hisdata"));
        std::filesystem::remove_all(File("system/reback"));
        // The K-line store lays derived bars out by the trading-time rules.
        for (const char* name : {"tradingtimerule.json", "tradingtimerule2015.json"})
            std::filesystem::copy_file(std::string(SUITE_SOURCE_DIR) + "/tools/fixtures/update/" + name,
                                       File(std::string("update/") + name),
                                       std::filesystem::copy_options::overwrite_existing);
    }
};

} // namespace refdata_test
