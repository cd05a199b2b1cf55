// Bars per second through the history files and the replay database, and the peak resident
// memory that reading a 40,000-bar day file adds over the process's base.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "foundation/file_helpers.h"
#include "platform/program_dir.h"
#include "platform/tests/temp_dir.h"
#include "refdata/history_files.h"
#include "refdata/replay_db.h"

namespace {

// At 98 bytes a bar the day file is 3,920,000 bytes long.
constexpr int kBars = 40000;
const char* const kDayFile = "hisdata/f/rb2405-f-20240410.dat";

// Bars lie one second apart and prices cycle through 3500.5 to 3599.5, so bar 250 has 3550.5.
// Members not set here are zero.
BarRecord MakeBar(int i, double t0) {
    BarRecord bar{};
    BarRecord_SetCode(bar, "rb2405");
    bar.time = t0 + i;
    bar.open = bar.close = bar.high = bar.low = 3500.5 + i % 100;
    bar.volume = i;
    return bar;
}

// Writes `n` bars from t0 in small pieces, so making the file raises no resident peak.
void WriteDayFile(const std::string& relative, int n, double t0) {
    // Truncation lets BM_MergeTwoFiles restore the same starting file again and again.
    std::ofstream out(File_GetFullPath(relative), std::ios::binary | std::ios::trunc);
    for (int i = 0; i < n; ++i) {
        const BarRecord bar = MakeBar(i, t0);
        // The record is packed to the file layout, so its raw bytes are the file format.
        out.write(reinterpret_cast<const char*>(&bar), sizeof bar);
    }
}

const platform::TempDir& Folder() {
    static platform::TempDir folder("history-bench-");
    // The static flag makes the set-up run once, on the first call from whichever benchmark comes
    // first.
    static const bool ready = [] {
        platform::SetProgramDirForTesting(folder.Path());
        // An ofstream creates no directories, so this one must exist before WriteDayFile runs.
        std::filesystem::create_directories(folder.File("hisdata/f"));
        std::filesystem::create_directories(folder.File("system/error"));
        std::filesystem::create_directories(folder.File("resource/Template"));
        // This overload throws when the template is missing from the output folder, so the set-up
        // stops here rather than in the replay benchmark.
        std::filesystem::copy_file(std::string(SUITE_OUT_DIR) + "/resource/Template/reback.db",
                                   folder.File("resource/Template/reback.db"));
        // The start is 2024-04-10 01:00 UTC and the last bar falls at 12:06:39, so the bars all
        // belong to the day in the file name.
        WriteDayFile(kDayFile, kBars, 1712710800.0);
        return true;
    }();
    (void)ready;
    return folder;
}

// ru_maxrss is a high-water mark, in kilobytes on Linux: it never falls when memory is freed.
long PeakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Registered first, so the process has not yet held bigger buffers.
void BM_ReadDayFilePeakMemory(benchmark::State& state) {
    const std::string path = Folder().File(kDayFile);
    // Read after Folder() has done its set-up, so that memory belongs to the base and not to the
    // result.
    const long before = PeakResidentKb();
    for (auto _ : state) {
        std::vector<BarRecord> bars;
        Data_GetFileDataToVector(path, bars);
        benchmark::DoNotOptimize(bars.data());
    }
    const double fileKb = kBars * sizeof(BarRecord) / 1024.0;
    // 1.0 means the peak grew by one file size, about 3,828 KB; holding a raw copy beside the
    // vector would show as about 2.
    state.counters["peak_over_base_per_file_size"] = static_cast<double>(PeakResidentKb() - before) / fileKb;
}
// One iteration only: later passes could reuse freed memory and would not raise the mark again.
BENCHMARK(BM_ReadDayFilePeakMemory)->Iterations(1);

void BM_ReadDayFile(benchmark::State& state) {
    const std::string path = Folder().File(kDayFile);
    std::vector<BarRecord> bars;
    for (auto _ : state) {
        Data_GetFileDataToVector(path, bars);
        benchmark::DoNotOptimize(bars.data());
    }
    state.counters["bars_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBars, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadDayFile);

// 40,000 history bars with 40,000 later ones merged behind them.
void BM_MergeTwoFiles(benchmark::State& state) {
    Folder();
    std::vector<BarRecord> later(kBars);
    // The later bars start one second after the file's last bar, so the two ranges meet without
    // overlapping.
    for (int i = 0; i < kBars; ++i)
        later[i] = MakeBar(i, 1712710800.0 + kBars);
    for (auto _ : state) {
        // The merge changes the file, so it is written afresh for each pass with the clock
        // stopped; otherwise later passes would meet bars already merged.
        state.PauseTiming();
        WriteDayFile("hisdata/f/rb2405-f-his.dat", kBars, 1712710800.0);
        state.ResumeTiming();
        Data_MergeIntoHisFile("hisdata/f/rb2405-f-his.dat", later.data(), kBars);
    }
    // Both halves count, the 40,000 bars in the file and the 40,000 merged in.
    state.counters["bars_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 2 * kBars, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MergeTwoFiles)->Unit(benchmark::kMillisecond);

void BM_ReplayStoreAndRead(benchmark::State& state) {
    // Must come before Data_HisDbInit, since it sets the program folder and puts the database
    // template there.
    Folder();
    if (!Data_HisDbInit("")) {
        state.SkipWithError("reback.db did not open");
        return;
    }
    for (auto _ : state) {
        Data_SaveTvToHisDbInit("rb2405", "20240410", "20240410");
        Data_SaveOneFileToDb(kDayFile);
        int n = 0;
        // Reads until no record is left, so the timing covers storing the day and playing it back
        // in full.
        while (Data_NextPlaybackRecord())
            ++n;
        // The exact count catches missing bars as well as rows left over from an earlier pass,
        // either of which would falsify the rate.
        if (n != kBars) state.SkipWithError("bars lost");
    }
    state.counters["bars_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBars, benchmark::Counter::kIsRate);
    Data_CloseHisDb();
}
BENCHMARK(BM_ReplayStoreAndRead)->Unit(benchmark::kMillisecond);

} // namespace
