#include "refdata/playback_history.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <mutex>

#include "foundation/file_helpers.h"
#include "foundation/json_reply.h"
#include "foundation/json_text.h"
#include "foundation/log_writer.h"
#include "foundation/path_guard.h"
#include "foundation/request_paths.h"
#include "foundation/server_table.h"
#include "foundation/time_helpers.h"
#include "refdata/history_download.h"
#include "refdata/history_files.h"
#include "refdata/http_transfer.h"
#include "refdata/instrument_info.h"
#include "refdata/refdata_tables.h"

namespace {

struct MainIndexEntry {
    std::vector<std::string> dates;
    std::vector<std::string> codes;
    std::string fetchDay;
    std::uint64_t refusedInRunSet = 0; // the run set whose server refused the index
};

// Loading threads of several models may ask at once: the cache and the reporter are locked.
std::mutex g_indexLock;
std::map<std::string, MainIndexEntry> g_indexCache;
// The run sets alive, and the number of the latest to begin while none was.
int g_runSets = 0;
std::uint64_t g_runSetNumber = 0;
std::mutex g_reporterLock;
ProgressReporter g_reporter;

void AddProgress(std::int32_t key) {
    ProgressReporter reporter;
    {
        std::lock_guard guard(g_reporterLock);
        reporter = g_reporter;
    }
    if (reporter) reporter(key);
}

std::string Today() {
    return Fun_GetCurTimeString(kTimeCompactDate);
}

// The index names files on disk: a day must be a date, a contract a plain file-name piece.
bool IsIndexDay(const std::string& day) {
    return day.size() == 8 &&
           std::all_of(day.begin(), day.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool IsIndexContract(const std::string& code) {
    return !code.empty() && code.size() < 32 && code.find("..") == std::string::npos &&
           std::none_of(code.begin(), code.end(),
                        [](unsigned char c) { return c < 0x20 || c == '/' || c == '\\'; });
}

void EraseAll(std::string& text, const std::string& piece) {
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at))
        text.erase(at, piece.size());
}

// Today's contract follows the last indexed day's when the index ends before today.
void AppendToday(std::vector<std::string>& dates, std::vector<std::string>& codes) {
    const std::string today = Today();
    if (dates.back() != today) {
        dates.push_back(today);
        codes.push_back(codes.back());
    }
}

// One day of a walk: today's file first (deleted so it is fetched afresh; in the night part the
// "_tomorrow" file from the reply, then today's own from the file server), then the day file.
// `tomorrow` gets the "_tomorrow" file when one was fetched; answers the day file's path and
// its bar count in `bars`.
std::string FetchWalkDay(int count, char letter, const std::string& contract, const std::string& date,
                         const char* tag, std::string& tomorrow, int& tomorrowBars, int& bars) {
    const std::string folder = Data_HisFolder(letter);
    std::string name, remote;
    const std::string todayName = Data_GetPlaybackDayFileName(contract, letter, date, name, remote);
    bool fromReply = false;
    tomorrow.clear();
    tomorrowBars = 0;
    if (!todayName.empty()) {
        const std::string todayFile = folder + todayName;
        DeleteTodayKdata(letter, count, todayFile);
        if (todayName.find("_tomorrow") != std::string::npos) {
            File_Log(tag, "今日的数据\r\n");
            tomorrowBars = Data_FetchPlaybackDayFile(contract, letter, todayFile, remote, true);
            tomorrow = todayFile;
            EraseAll(name, "_tomorrow");
            EraseAll(remote, "_tomorrow");
        } else {
            fromReply = true;
        }
    }
    const std::string local = folder + name;
    bars = Data_FetchPlaybackDayFile(contract, letter, local, remote, fromReply);
    return local;
}

// A day of a walk under its contract's lock: the walks of other contracts go on meanwhile.
std::string LockedWalkDay(int count, char letter, const std::string& contract, const std::string& date,
                          const char* tag, std::string& tomorrow, int& tomorrowBars, int& bars) {
    std::lock_guard guard(Data_ContractFilesLock(contract));
    return FetchWalkDay(count, letter, contract, date, tag, tomorrow, tomorrowBars, bars);
}

// Lists the files of a walk's days. Files of a longer period are built from them by one walk at
// a time, under today's contract's lock too, as a walk rewrites today's file; the base period's
// are only listed.
void ListWalkFiles(int count, char letter, const std::string& todayContract,
                   const std::function<void()>& list) {
    if (Data_GetBaseBarMultiple(count, letter) == 1) return list();
    std::lock_guard guard(Data_PlaybackDownloadLock());
    std::lock_guard today(Data_ContractFilesLock(todayContract));
    list();
}

std::string WithoutDat(const std::string& path) {
    return path.ends_with(".dat") ? path.substr(0, path.size() - 4) : path;
}

// The whole file of a big period, cut to bars [from, to] of its first listed file and written
// as <whole>_<suffix>.dat, which becomes the only listed file. The whole file itself is kept.
void CutWholeFile(int count, char letter, const std::string& code, std::vector<std::string>& out,
                  const std::string& startDay, const std::string& endDay, const char* suffix) {
    const std::string whole = Data_HisFolder(letter) + code + "-" + letter + "-all.dat";
    DownloadBigPeriodHisFile(code, letter, whole, code + "-" + letter + ".dat");
    Data_GetMultiPeriodFiles(code, count, letter, {whole}, out, true);
    if (out.empty()) return;
    std::vector<BarRecord> bars;
    Data_GetFileDataToVector(out.front(), bars);
    int from = 0;
    if (!startDay.empty()) from = std::max(Data_CutPosition(bars, Fun_ParseDateCompact(startDay)), 0);
    const int to = Data_CutPosition(bars, Fun_ParseDateCompact(endDay));
    std::vector<BarRecord> cut;
    if (to >= 0 && from <= to) cut.assign(bars.begin() + from, bars.begin() + to + 1);
    const std::string target = WithoutDat(out.front()) + "_" + suffix + ".dat";
    Data_WriteBarFile(target, cut);
    out.assign(1, target);
}

} // namespace

void Data_SetProgressReporter(ProgressReporter reporter) {
    std::lock_guard guard(g_reporterLock);
    g_reporter = std::move(reporter);
}

void GetInstrumentToPathFile(const std::string& code, std::vector<std::string>& dates,
                             std::vector<std::string>& codes) {
    if (code.empty()) return;
    const std::string today = Today();
    std::lock_guard guard(g_indexLock);
    MainIndexEntry& entry = g_indexCache[code];
    if (entry.fetchDay == today) {
        dates.insert(dates.end(), entry.dates.begin(), entry.dates.end());
        codes.insert(codes.end(), entry.codes.begin(), entry.codes.end());
        return;
    }
    if (g_runSets > 0 && entry.refusedInRunSet == g_runSetNumber) {
        File_Log("GetInstrumentToPathFile", "严重错误,从业务服务器获取索引失败\r\n");
        return;
    }
    entry = MainIndexEntry{};
    std::string reply;
    Json::Value root;
    const std::string path = refdata::FillRequestPath(Data_GetRequestPath(kPathMainIndex), code);
    if (Data_GetJsonDataToMemFromServer(path, reply, kBusinessServer) && !reply.empty() &&
        Json_ParseReply(reply, root) && root.isObject()) {
        const Json::Value& days = root["dataTime"];
        const Json::Value& contracts = root["dataCode"];
        for (Json::ArrayIndex i = 0; contracts.isArray() && days.isArray() && i < contracts.size(); ++i) {
            const std::string day = Json_ValueAsText(days[i]);
            const std::string contract = Json_ValueAsText(contracts[i]);
            if (!IsIndexDay(day) || !IsIndexContract(contract)) continue; // never a path of its own
            entry.dates.push_back(day);
            entry.codes.push_back(contract);
        }
        // A refusal or an index without days is asked again next time, not kept for the day.
        if (!entry.dates.empty()) entry.fetchDay = today;
        dates.insert(dates.end(), entry.dates.begin(), entry.dates.end());
        codes.insert(codes.end(), entry.codes.begin(), entry.codes.end());
    }
    if (entry.dates.empty() && g_runSets > 0) entry.refusedInRunSet = g_runSetNumber;
    if (dates.empty() || codes.empty())
        File_Log("GetInstrumentToPathFile", "严重错误,从业务服务器获取索引失败\r\n");
}

Data_IndexRunSet::Data_IndexRunSet() {
    std::lock_guard guard(g_indexLock);
    if (g_runSets++ == 0) ++g_runSetNumber;
}

Data_IndexRunSet::~Data_IndexRunSet() {
    std::lock_guard guard(g_indexLock);
    --g_runSets;
}

int CalVecIndex(const std::vector<std::string>& dates, const std::string& date) {
    if (dates.empty()) return -1;
    if (const auto it = std::find(dates.begin(), dates.end(), date); it != dates.end())
        return static_cast<int>(it - dates.begin());
    for (int i = static_cast<int>(dates.size()) - 1; i >= 0; --i)
        if (dates[static_cast<std::size_t>(i)] < date) return i;
    File_Log("CalVecIndex",
             "查找当前的时间在时间序列出错 strFind=%s vecDate.size()=%d vecDate.back().c_str()=%s "
             "vecDate.front().c_str()=%s\r\n",
             date.c_str(), static_cast<int>(dates.size()), dates.back().c_str(), dates.front().c_str());
    return -1;
}

std::string Data_GetPlaybackDayFileName(const std::string& contract, char letter, const std::string& date,
                                        std::string& name, std::string& remote) {
    std::string todayName;
    if (date == Today()) {
        const std::string part = CFuturesInstrumentInfo::IsNightPartNow(contract) ? date + "_tomorrow" : date;
        name = Data_MakeDayFileName(letter, contract, part, "");
        todayName = name;
    } else {
        name = Data_MakeDayFileName(letter, contract, date, "");
    }
    remote = date.substr(0, 4) + "/" + date + "/" + name;
    return todayName;
}

int Data_FetchPlaybackDayFile(const std::string& contract, char letter, const std::string& local,
                              const std::string& remote, bool fromReply) {
    Data_MakeHisFolder(letter);
    const std::string full = File_GetFullPath(local);
    if (!File_IsAppFileExist(local)) {
        bool written = false;
        if (fromReply) {
            std::string text;
            std::vector<BarRecord> bars;
            if (Data_FetchHistoryReply(Data_HistoryRequest(contract, letter, contract),
                                       WithoutDat(local) + ".json", text) &&
                Data_ParseHistoryReply(text, contract, letter, "", bars))
                written = Data_WriteBarFile(full, bars);
        }
        if (!written) {
            std::string path, path1, ip, filename;
            std::int32_t port = 0;
            CFuturesInstrumentInfo::GetCodeDownloadAddr(contract, letter, path, path1, ip, port, filename);
            // A cut or garbled download is not kept as history.
            if (DownloadFileAndHandle(ip, port, path + "/" + remote, local) && !Data_IsSoundDownload(full))
                File_DeleteAppFile(local);
        }
    }
    return Data_GetFileBarCount(full);
}

int Data_CutPosition(const std::vector<BarRecord>& bars, std::int64_t t) {
    if (bars.empty()) return -1;
    const auto at = [&bars](int i) {
        return static_cast<std::int64_t>(bars[static_cast<std::size_t>(i)].time);
    };
    // A time before every bar cuts nothing off the future: no bar belongs to the cut.
    if (t < at(0)) return -1;
    const int last = static_cast<int>(bars.size()) - 1;
    int lo = 0, hi = last, mid = 0;
    while (lo <= hi) {
        mid = (lo + hi) / 2;
        if (at(mid) == t) return mid;
        if (at(mid) < t)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return std::min(mid + 1, last);
}

bool Data_GetMainPlaybackData(int count, char letter, const std::string& date, int wanted,
                              std::vector<std::string>& out, std::int32_t key, const std::string& code) {
    // The code names the files of the walk: it must stay one name inside hisdata/.
    if (!File_CheckNameComponent("Data_GetMainPlaybackData", code)) return false;
    if (letter != 's' && letter != 'f' && letter != 't') {
        std::lock_guard guard(Data_PlaybackDownloadLock());
        CutWholeFile(count, letter, code, out, "", date, "mainplayback");
        return true;
    }
    std::vector<std::string> dates, codes;
    GetInstrumentToPathFile(code, dates, codes);
    if (dates.empty() || codes.size() != dates.size()) {
        File_Log("Data_GetDataFromServer",
                 "GetInstrumentToPathFile合约主力数据错误,请确认服务器createjsonpath\r\n");
        return false;
    }
    AppendToday(dates, codes);
    std::vector<std::string> files;
    int total = 0;
    for (int i = CalVecIndex(dates, date); i >= 0; --i) {
        const auto at = static_cast<std::size_t>(i);
        std::string tomorrow;
        int tomorrowBars = 0, bars = 0;
        const std::string local = LockedWalkDay(count, letter, codes[at], dates[at], "Data_GetDataFromServer",
                                                tomorrow, tomorrowBars, bars);
        if (!tomorrow.empty()) {
            total += tomorrowBars;
            files.push_back(tomorrow);
        }
        if (bars > 0) {
            total += bars;
            files.push_back(local);
            if (total >= wanted) break;
        }
        AddProgress(key);
    }
    ListWalkFiles(count, letter, codes.back(),
                  [&] { Data_BuildMultiPeriodFiles(count, letter, files, out); });
    AddProgress(key);
    return true;
}

bool Data_GetDataFromServerFromStartTime(int count, char letter, const std::string& startDay,
                                         const std::string& endDay, std::vector<std::string>& out,
                                         std::int32_t key, const std::string& code) {
    if (!File_CheckNameComponent("Data_GetDataFromServerFromStartTime", code)) return false;
    if (letter != 's' && letter != 'f' && letter != 't') {
        std::lock_guard guard(Data_PlaybackDownloadLock());
        CutWholeFile(count, letter, code, out, startDay, endDay, "playback");
        return true;
    }
    std::vector<std::string> dates, codes;
    GetInstrumentToPathFile(code, dates, codes);
    if (dates.empty() || codes.size() != dates.size()) return false;
    AppendToday(dates, codes);
    std::vector<std::string> files;
    for (int i = CalVecIndex(dates, endDay); i >= 0 && !(dates[static_cast<std::size_t>(i)] < startDay);
         --i) {
        const auto at = static_cast<std::size_t>(i);
        std::string tomorrow;
        int tomorrowBars = 0, bars = 0;
        const std::string local =
            LockedWalkDay(count, letter, codes[at], dates[at], "Data_GetDataFromServerFromStartTime",
                          tomorrow, tomorrowBars, bars);
        if (!tomorrow.empty()) files.push_back(tomorrow);
        if (bars > 0) files.push_back(local);
        AddProgress(key);
    }
    ListWalkFiles(count, letter, codes.back(),
                  [&] { Data_GetMultiPeriodFiles(code, count, letter, files, out, false); });
    AddProgress(key);
    return true;
}

void Data_ClearMainIndexCacheForTesting() {
    std::lock_guard guard(g_indexLock);
    g_indexCache.clear();
}
