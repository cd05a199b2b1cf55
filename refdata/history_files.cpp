/*
 * Stores price bars as flat record files and derives longer-period files from them. Callers mostly
 * pass names relative to the program folder, which become full paths before a file is touched.
 * Merging decides from the two end records of the existing file what is new, so it depends on
 * ascending times on both sides; incoming bars are put in that order first. Longer periods come
 * either from the aggregation loop here or from an installed creator callback, which is shared
 * between threads under a lock. A separate stopwatch with its own lock logs the start-up steps.
 */
#include "refdata/history_files.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <span>

#include "foundation/file_helpers.h"
#include "foundation/log_writer.h"
#include "foundation/time_helpers.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "refdata/instrument_info.h"
#include "refdata/periods.h"

namespace {

// File sizes are divided by this to get bar counts, rounding down. With 98-byte records a 250-byte
// file holds 2 bars, and the 54 bytes left over are ignored by the readers.
constexpr std::size_t kBar = sizeof(BarRecord);

// Puts the count before the letter in the file-name part of `name` only, so a folder that
// happens to hold "-f-" is left alone.
std::string InsertCount(const std::string& name, char letter, int count, char after) {
    // Only a forward slash ends the folder part. A name without one is treated as all file name.
    const std::size_t slash = name.find_last_of('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    std::string folder = name.substr(0, start);
    std::string file = name.substr(start);
    // With letter 'f', count 5 and after '-', the piece "-f-" becomes "-5f-", so
    // "hisdata/f/x-f-1.dat" turns into "hisdata/f/x-5f-1.dat".
    const std::string piece{'-', letter, after};
    const std::string replacement = std::string("-").append(std::to_string(count)) + letter + after;
    // The search resumes behind the inserted text, so a dash shared by two pieces serves only the
    // first: "-f-f-" becomes "-5f-f-".
    for (std::size_t at = file.find(piece); at != std::string::npos;
         at = file.find(piece, at + replacement.size()))
        file.replace(at, piece.size(), replacement);
    return File_GetFullPath(folder + file);
}

// Reads every whole bar of the file; false when it cannot be opened.
bool ReadAllBars(const std::string& path, std::vector<BarRecord>& out) {
    // Opening at the end makes tellg() the file size. When the open fails, `out` keeps its earlier
    // contents.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const auto size = static_cast<std::size_t>(in.tellg());
    out.resize(size / kBar);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size() * kBar));
    // Cut to what really arrived, in case the file became shorter between measuring and reading;
    // otherwise zeroed records would follow the real ones.
    out.resize(static_cast<std::size_t>(in.gcount()) / kBar);
    return true;
}

// The first and last bar of the file; the number of whole bars (0 when missing or empty).
std::size_t ReadEnds(const std::string& path, BarRecord& first, BarRecord& last) {
    // For a file of one bar both seeks land on the same record, so `first` and `last` are equal.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return 0;
    const std::size_t bars = static_cast<std::size_t>(in.tellg()) / kBar;
    if (bars == 0) return 0;
    in.seekg(0);
    in.read(reinterpret_cast<char*>(&first), kBar);
    in.seekg(static_cast<std::streamoff>((bars - 1) * kBar));
    in.read(reinterpret_cast<char*>(&last), kBar);
    // A short read answers 0 just like a missing file, so the two records mean something only when
    // the result is not 0.
    return in ? bars : 0;
}

// Copies exactly `bytes` bytes in blocks of at most 1 MiB, so memory use does not grow with the
// file. Zero bytes succeed at once if `out` is good.
bool CopyBytes(std::istream& in, std::ostream& out, std::size_t bytes) {
    std::vector<char> block(std::min<std::size_t>(bytes, std::size_t{1} << 20));
    while (bytes > 0 && in && out) {
        const std::size_t n = std::min(bytes, block.size());
        in.read(block.data(), static_cast<std::streamsize>(n));
        out.write(block.data(), in.gcount());
        bytes -= static_cast<std::size_t>(in.gcount());
        if (in.gcount() == 0) break;
    }
    // A source that ends early leaves `bytes` above 0 and so fails, even though everything it had
    // was written.
    return bytes == 0 && out;
}

// A view of the records' own memory, not a copy: the bars must outlive it.
std::string_view AsBytes(std::span<const BarRecord> bars) {
    return {reinterpret_cast<const char*>(bars.data()), bars.size() * kBar};
}

void WriteBars(std::ostream& out, std::span<const BarRecord> bars) {
    out.write(reinterpret_cast<const char*>(bars.data()), static_cast<std::streamsize>(bars.size() * kBar));
}

bool ByTime(const BarRecord& a, const BarRecord& b) {
    return a.time < b.time;
}

// Strictly ascending times: sorted with one bar per time already.
bool AscendingOnce(std::span<const BarRecord> bars) {
    // Looks for the first neighbouring pair that does not rise, so equal times count as disorder:
    // 1, 2, 2 is refused. An empty or one-bar span has no pair and passes.
    return std::adjacent_find(bars.begin(), bars.end(), [](const BarRecord& a, const BarRecord& b) {
               return !(a.time < b.time);
           }) == bars.end();
}

// Sorted by time with one bar per time (the first given wins).
void SortUnique(std::vector<BarRecord>& bars) {
    // The sort has to be stable: unique keeps the first of each run of equal times, and only a
    // stable sort makes that the first one given. Times 5a, 3b, 5c end as 3b, 5a.
    std::stable_sort(bars.begin(), bars.end(), ByTime);
    bars.erase(std::unique(bars.begin(), bars.end(),
                           [](const BarRecord& a, const BarRecord& b) { return a.time == b.time; }),
               bars.end());
}

// Guards g_klineCreator. It is held just long enough to set or copy the function, not while the
// function runs.
std::mutex g_klineLock;
KlineCreateFn g_klineCreator;

// Start-up timing: the main window's thread alone calls it, the lock only keeps it sound.
struct CountTimeState {
    std::mutex lock;
    bool on = false;
    std::string tag;
    unsigned previous = 0;
};
CountTimeState& CountTime() {
    static CountTimeState state;
    return state;
}

// Milliseconds of the clock seam, wrapping at 32 bits like a tick count.
unsigned TickCount() {
    // The narrowing keeps the low 32 bits, so the value starts again from 0 about every 49.7 days.
    // Only differences between two ticks are meaningful.
    return static_cast<unsigned>(
        std::chrono::duration_cast<std::chrono::milliseconds>(platform::Now().time_since_epoch()).count());
}

} // namespace

// Bars must be joined in time order, because close and open interest are overwritten by each call.
// High 10, low 8, volume 3 joined with high 11, low 9, volume 2 gives 11, 8 and 5.
void Data_JoinBar(BarRecord& into, const BarRecord& bar) {
    into.close = bar.close;
    into.openInterest = bar.openInterest;
    into.volume += bar.volume;
    if (bar.high > into.high) into.high = bar.high;
    if (bar.low < into.low) into.low = bar.low;
}

// The letters t, w, m and y get -1 here although Data_GetBaseBarMultiple accepts them, so the two
// functions do not cover the same set.
int Data_GetBaseBarSeconds(char letter) {
    switch (letter) {
    case 'd':
        return 86400;
    case 'f':
        return 60;
    case 'h':
        return 3600;
    case 's':
        return 5;
    default:
        return -1;
    }
}

// A result of 1 means the base file already is the wanted period, and callers then skip
// derivation. For 's' the base bar is 5 seconds: 15 gives 3, 5 gives 1, and the division drops any
// remainder.
int Data_GetBaseBarMultiple(int count, char letter) {
    switch (letter) {
    case 'd':
    case 'f':
    case 'h':
    case 't':
    case 'w':
    case 'm':
    case 'y':
        return count;
    case 's':
        return count / 5;
    default:
        return -1;
    }
}

std::string Data_HisFolder(char letter) {
    return std::string("hisdata/") + letter + "/";
}

void Data_MakeHisFolder(char letter) {
    // The error code is dropped, so a folder that could not be created shows up only when a later
    // write into it fails.
    std::error_code ec;
    std::filesystem::create_directories(File_GetFullPath(Data_HisFolder(letter)), ec);
}

std::string Data_MakeDayFileName(char letter, const std::string& code, const std::string& datePart,
                                 const std::string& folder) {
    // The conversion rewrites its argument in place, hence the copy of the caller's code.
    std::string letterCode = code;
    CFuturesInstrumentInfo::DateCodeToLetterCode(letterCode);
    return folder + letterCode + "-" + letter + "-" + datePart + ".dat";
}

std::string Data_MultiPeriodDayName(char letter, const std::string& name, int count) {
    return InsertCount(name, letter, count, '-');
}

std::string Data_MultiPeriodFileName(char letter, const std::string& name, int count) {
    return InsertCount(name, letter, count, '.');
}

int Data_GetFileBarCount(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // An error reading the size, such as a missing file, counts as no bars; a partial record at
    // the end is not counted.
    return ec ? 0 : static_cast<int>(size / kBar);
}

void Data_GetFileDataToVector(const std::string& path, std::vector<BarRecord>& bars) {
    // Read straight into a vector of the file's size: no 40,000-bar cut and one copy in memory.
    std::vector<BarRecord> read;
    if (!ReadAllBars(path, read)) {
        File_Log("Data_GetFileDataToVector", "文件打不开退出!\r\n");
        return;
    }
    if (read.empty()) {
        File_Log("Data_GetFileDataToVector", "数据没有退出!\r\n");
        return;
    }
    // Reached only with at least one bar, so a failed or empty read leaves the caller's bars as
    // they were.
    bars.swap(read);
}

bool Data_WriteBarFile(const std::string& path, std::span<const BarRecord> bars) {
    return File_WriteWholeAtomic(path, AsBytes(bars));
}

void WriteTodayKbarToFile(const std::string& path, const BarRecord* bars, int count) {
    // Append mode creates a missing file and checks neither order nor duplicates: the caller must
    // pass bars later than those already stored, or the ascending order that merging needs is
    // lost.
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) return;
    const std::size_t written =
        count > 0 ? std::fwrite(bars, kBar, static_cast<std::size_t>(count), file) : 0;
    std::fclose(file);
    if (written == 0) File_Log("WriteTodayKbarToFile", "写入小时数据错误 strFileName=%s\r\r\n", path.c_str());
}

void DeleteTodayKdata(char letter, int count, const std::string& relativePath) {
    if (!File_DeleteAppFile(relativePath)) File_Log("DeleteTodayKdata", "删除文件错误!\r\n");
    // Only a multiple above 1 has a derived file to remove: 15 seconds gives 3 and does, 5 seconds
    // gives 1 and does not.
    if (Data_GetBaseBarMultiple(count, letter) > 1) {
        std::error_code ec;
        std::filesystem::remove(Data_MultiPeriodFileName(letter, relativePath, count), ec);
    }
}

bool Data_MergeIntoHisFile(const std::string& relativePath, const BarRecord* bars, int count) {
    const std::string path = File_GetFullPath(relativePath);
    // A negative count becomes an empty span instead of wrapping to a huge size.
    std::span<const BarRecord> fresh(bars, static_cast<std::size_t>(std::max(count, 0)));
    std::vector<BarRecord> sorted;
    if (!AscendingOnce(fresh)) {
        // Sorting works on a copy, so the caller's array is not altered. `fresh` then points into
        // `sorted`, which must stay unchanged until the write is done.
        sorted.assign(fresh.begin(), fresh.end());
        SortUnique(sorted);
        fresh = sorted;
    }
    // The file is sorted already: its first and last bar say what is new. Only its ends are
    // read; the old bars are streamed across, so a merge is a linear copy.
    BarRecord first{}, last{};
    const std::size_t old = ReadEnds(path, first, last);
    // A file with no whole bar, or with a zero time at either end, offers no range to merge
    // against, so the fresh bars become the whole file.
    if (old == 0 || first.time == 0 || last.time == 0) {
        File_WriteWholeAtomic(path, AsBytes(fresh));
        return true;
    }
    const double firstTime = first.time, lastTime = last.time;
    // With a file spanning 10 to 20 and fresh times 8, 10, 15, 20, 23, `front` stops after 8 and
    // `back` starts at 23. Stored bars win over fresh ones inside the range, and gaps within it
    // are not filled.
    const auto front = std::partition_point(fresh.begin(), fresh.end(),
                                            [firstTime](const BarRecord& b) { return b.time < firstTime; });
    const auto back = std::partition_point(fresh.begin(), fresh.end(),
                                           [lastTime](const BarRecord& b) { return b.time <= lastTime; });
    if (front == fresh.begin() && back == fresh.end()) return true; // nothing new: untouched
    // The old file is read while its successor is being written, so this relies on `path` staying
    // intact until the callback returns.
    File_WriteAtomic(path, [&](std::ostream& out) {
        WriteBars(out, {fresh.begin(), front});
        std::ifstream in(path, std::ios::binary);
        // Copying whole bars only drops a partial record at the end; carried over, it would shift
        // every bar written behind it. Returning false tells the writer that the old bars came up
        // short.
        if (!CopyBytes(in, out, old * kBar)) return false;
        WriteBars(out, {back, fresh.end()});
        return static_cast<bool>(out);
    });
    return true;
}

bool Data_BuildMultiPeriodFiles(int count, char letter, const std::vector<std::string>& names,
                                std::vector<std::string>& out) {
    const int multiple = Data_GetBaseBarMultiple(count, letter);
    if (multiple == 1) {
        for (auto it = names.rbegin(); it != names.rend(); ++it)
            out.push_back(File_GetFullPath(*it));
        return true;
    }
    // Length of a derived bar in the units of bar.time: 5 with 'f' gives 5 * 60 = 300.
    const double period = static_cast<double>(multiple) * Data_GetBaseBarSeconds(letter);
    bool allRead = true;
    std::vector<BarRecord> base;
    std::vector<BarRecord> derived;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        const std::string target = Data_MultiPeriodDayName(letter, *it, count);
        std::error_code ec;
        // The earlier result goes first, so an unreadable base file is not left with an outdated
        // derived file beside it.
        std::filesystem::remove(target, ec);
        // A base file that is not there (a listed Monday file, say) is passed over, so the
        // files of the other days are still derived.
        if (!ReadAllBars(File_GetFullPath(*it), base)) {
            allRead = false;
            continue;
        }
        derived.clear();
        double end = 0;
        for (const BarRecord& bar : base) {
            // A window starts at its first bar, not at a round clock time. With a period of 300, a
            // bar at 1000 sets `end` to 1300: 1240 joins it, 1300 opens the next. After a gap, a
            // bar at 1720 opens a window ending at 2020.
            if (!derived.empty() && bar.time < end) {
                Data_JoinBar(derived.back(), bar);
            } else {
                derived.push_back(bar);
                // The cast drops the fraction of the end time, so 1000.5 plus 300 ends the window
                // at 1300.
                end = static_cast<double>(static_cast<std::int64_t>(bar.time + period));
            }
        }
        if (File_WriteWholeAtomic(target, AsBytes(derived))) out.push_back(target);
    }
    return allRead;
}

void Data_SetKlineCreator(KlineCreateFn creator) {
    std::lock_guard guard(g_klineLock);
    g_klineCreator = std::move(creator);
}

bool Data_GetMultiPeriodFiles(const std::string& code, int count, char letter,
                              const std::vector<std::string>& names, std::vector<std::string>& out,
                              bool fileNameRule) {
    if (Data_GetBaseBarMultiple(count, letter) == 1) {
        for (auto it = names.rbegin(); it != names.rend(); ++it)
            out.push_back(File_GetFullPath(*it));
        return true;
    }
    // Works on a copy taken under the lock, so a long build does not block others and a creator
    // may itself call Data_SetKlineCreator without deadlock.
    KlineCreateFn creator;
    {
        std::lock_guard guard(g_klineLock);
        creator = g_klineCreator;
    }
    const std::string today = Fun_GetCurTimeString(kTimeCompactDate);
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        const std::string derived = fileNameRule ? Data_MultiPeriodFileName(letter, *it, count)
                                                 : Data_MultiPeriodDayName(letter, *it, count);
        // Third piece of "<a>-<b>-<c>.dat": the date of a day file, empty for other names.
        const std::string file = it->substr(it->find_last_of('/') + 1);
        std::string third;
        // For "a-f-1.dat" this yields "1". Without a dot after the second dash the length comes
        // out oversized and substr runs to the end of the name.
        if (const auto d1 = file.find('-'); d1 != std::string::npos)
            if (const auto d2 = file.find('-', d1 + 1); d2 != std::string::npos)
                third = file.substr(d2 + 1, file.find('.', d2 + 1) - d2 - 1);
        std::error_code ec;
        // A derived file is reused only if its name carries a third piece other than today's date;
        // today's file and names without that piece are built again each time.
        if (!third.empty() && std::filesystem::exists(derived, ec) && third != today) {
            out.push_back(derived);
            continue;
        }
        // Without a creator, or when it answers false, the file is left out of `out` while the
        // function still answers true. Callers must look at the list to see what is available.
        if (creator && creator(code, Data_GetPeriodSeconds(count, letter), File_GetFullPath(*it), derived))
            out.push_back(derived);
    }
    return true;
}

void Data_StartCountTime(const std::string& tag) {
    CountTimeState& state = CountTime();
    std::lock_guard guard(state.lock);
    state.tag = tag;
    state.previous = TickCount();
    state.on = true;
}

void Data_StopCountTime() {
    CountTimeState& state = CountTime();
    std::lock_guard guard(state.lock);
    state.on = false;
}

unsigned Data_CountTime(int step) {
    CountTimeState& state = CountTime();
    std::lock_guard guard(state.lock);
    if (!state.on) return 0;
    const unsigned now = TickCount();
    // Unsigned subtraction stays right across the wrap: from 4294967290 to 4 it gives 10.
    const unsigned ms = now - state.previous;
    char line[256];
    std::snprintf(line, sizeof line, "<%s>:  %s_%d use %u tick \n", "Data_CountTime", state.tag.c_str(), step,
                  ms);
    platform::DebugOutput(line);
    File_Log("Data_CountTime", " %s_%d use %u tick \n\r\n", state.tag.c_str(), step, ms);
    // Takes the tick read before the logging, so the time spent writing the log counts towards the
    // next step.
    state.previous = now;
    return now;
}
