/*
 * Serves a contract's history backwards in pages. The history reply yields the current file and
 * the number of older chunks, and both go as lists into an entry keyed by code and letter. Each
 * load walks those lists from the newest chunk to the oldest until enough bars are gathered, and
 * the entry remembers where the walk stopped so that the next call with the same count goes on one
 * chunk earlier. Clearing an entry makes the next load ask for the reply again and start from the
 * newest bars.
 */
#include "refdata/chunk_cache.h"

#include <map>
#include <mutex>

#include "foundation/file_helpers.h"
#include "foundation/log_writer.h"
#include "foundation/network_check.h"
#include "foundation/path_guard.h"
#include "foundation/server_table.h"
#include "refdata/history_download.h"
#include "refdata/history_files.h"
#include "refdata/http_transfer.h"
#include "refdata/instrument_info.h"
#include "refdata/periods.h"

namespace {

// The two lists run in parallel, so one index names the same chunk on disk and on the server. A
// lastIndex of -1 means that no walk has stopped at a chunk.
struct HisCacheEntry {
    std::int32_t lastIndex = -1;
    std::vector<std::string> local;
    std::vector<std::string> remote;
    std::int32_t count = 0;
    char letter = 'f';
};

// Loaders of several models may page at once: the cache is locked for a whole call.
std::mutex g_cacheLock;
std::map<std::string, HisCacheEntry> g_cache;

std::string CacheKey(const std::string& code, char letter) {
    return code + "_" + letter;
}

} // namespace

std::string Read_TodayJsonData(const std::string& code, char letter, std::vector<std::string>& remote,
                               std::vector<std::string>& local) {
    if (!File_CheckNameComponent("Read_TodayJsonData", code)) return {};
    const std::string base = Data_HisFolder(letter) + code + "-" + letter;
    const std::string request = Data_HistoryRequest(code, letter, code);
    std::string host;
    int port = 0;
    File_GetSeverValue(host, port, 0);
    File_Log("Read_TodayJsonData", "数据链接 %s:%d/%s\r\n", host.c_str(), port, request.c_str());
    Data_MakeHisFolder(letter);
    std::string text;
    std::vector<BarRecord> bars;
    std::int32_t lastIndex = 0;
    if (!Data_FetchHistoryReply(request, base + ".json", text) ||
        !Data_ParseHistoryReply(text, code, letter, "", bars, &lastIndex))
        return {};
    std::string output;
    if (!bars.empty() &&
        File_WriteWholeAtomic(File_GetFullPath(base + ".dat"),
                              {reinterpret_cast<const char*>(bars.data()), bars.size() * sizeof(BarRecord)}))
        output = base + ".dat";
    std::string path, path1, ip, filename;
    std::int32_t filePort = 0;
    CFuturesInstrumentInfo::GetCodeDownloadAddr(code, letter, path, path1, ip, filePort, filename);
    // With a lastIndex of 3 the lists receive chunks _1, _2 and _3 and then the current file, so
    // the newest bars sit at the highest index.
    for (int i = 1; i <= lastIndex; ++i) {
        const std::string name = filename + "_" + std::to_string(i) + "-" + letter + ".dat";
        remote.push_back(path1 + name);
        local.push_back(Data_HisFolder(letter) + name);
    }
    if (!output.empty()) {
        remote.push_back("No");
        local.push_back(output);
    }
    return output;
}

std::int32_t Data_FetchHisChunk(const std::string& code, char letter, const std::string& local,
                                const std::string& remote, bool reuse) {
    // A remote of "No" skips the download even without `reuse`, as the file server has no copy of
    // the current file to fetch.
    if (!(reuse && File_IsAppFileExist(local)) && remote != "No") {
        std::string path, path1, ip, filename;
        std::int32_t port = 0;
        CFuturesInstrumentInfo::GetCodeDownloadAddr(code, letter, path, path1, ip, port, filename);
        if (!DownloadFileAndHandle(ip, port, remote, local) ||
            !Data_IsValidBarFile(File_GetFullPath(local))) {
            // A file that fails the check must go, or a later call with `reuse` would find it on
            // disk and count it.
            File_DeleteAppFile(local);
            return -1;
        }
    }
    return Data_GetFileBarCount(File_GetFullPath(local));
}

bool Data_LoadHisDayFile(std::int32_t count, char letter, std::int32_t wanted, std::vector<std::string>& out,
                         const std::string& code) {
    // The code names the cached files: it must stay one name inside hisdata/.
    if (!File_CheckNameComponent("Data_LoadHisDayFile", code)) return false;
    if (letter != 's' && letter != 'f' && letter != 't') {
        // Big periods come as one whole file; the cache is not used.
        const std::string whole = Data_HisFolder(letter) + code + "-" + letter + "-all.dat";
        DownloadBigPeriodHisFile(code, letter, whole, code + "-" + letter + ".dat");
        Data_BuildMultiPeriodFiles(count, letter, {whole}, out);
        return true;
    }
    std::lock_guard guard(g_cacheLock);
    auto [it, added] = g_cache.try_emplace(CacheKey(code, letter));
    HisCacheEntry& entry = it->second;
    std::int32_t start = -1;
    if (!added && entry.count == count) {
        // A walk that stopped at index 7 resumes at 6. A stop at 0 gives -1 and an ended walk
        // gives -2, and both mean that nothing older is left.
        start = entry.lastIndex - 1;
        if (start < 0) return false;
    } else if (!added) {
        // Another count starts afresh, and the emptied lists force a new request below.
        entry = HisCacheEntry{};
    }
    if (entry.remote.empty()) {
        DeleteTodayKdata(letter, count, Data_HisFolder(letter) + code + "-" + letter + ".dat");
        Read_TodayJsonData(code, letter, entry.remote, entry.local);
    }
    // Leaving before entry.count is set keeps it at 0, so the next call with a real count resets
    // the entry and asks again.
    if (entry.local.empty()) return false;
    const auto size = static_cast<std::int32_t>(entry.local.size());
    std::vector<std::string> work;
    std::int32_t total = 0;
    std::int32_t i = start >= 0 ? start : size - 1;
    entry.lastIndex = -1; // stays so when the walk hands out everything
    for (; i >= 0; --i) {
        // The newest three entries are not reused from disk: of ten, indexes 7 to 9 are fetched
        // again unless marked "No", while 0 to 6 may come from disk.
        const std::int32_t k =
            Data_FetchHisChunk(code, letter, entry.local[i], entry.remote[i], i < size - 3);
        if (k < 0) {
            if (!SysNetSpace::Sys_CheckNetIsError(0)) break;
            continue; // a chunk that could not be had is neither counted nor listed
        }
        total += k;
        work.push_back(entry.local[i]);
        // Whole chunks are handed out, so the total may exceed the wish: chunks of 400, 500 and
        // 300 bars for a wanted 1000 give 1200.
        if (total >= wanted) {
            entry.lastIndex = i;
            break;
        }
    }
    entry.count = count;
    entry.letter = letter;
    // The work list is newest first; the listing goes from its last name back: oldest first.
    Data_GetMultiPeriodFiles(code, count, letter, work, out, true);
    return true;
}

void Data_ClearHisCache(const std::string& code, std::int32_t periodSeconds) {
    std::int32_t count = 0;
    char letter = 'f';
    Data_GetPeriodUnit(periodSeconds, count, letter);
    // The lock keeps the erase away from a load that still holds a reference to the entry. The key
    // carries no count, so periods sharing a letter are reset together.
    std::lock_guard guard(g_cacheLock);
    g_cache.erase(CacheKey(code, letter));
}
