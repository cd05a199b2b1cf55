/*
 * Brings bar history from the servers onto disk and checks downloaded bar files before they are
 * kept. The data server answers a history request with JSON that holds bars and the address of a
 * file server; the file server holds ready-made bar files. Parsing a reply stores that address, so
 * the code here sends the history request first and looks the address up afterwards. The letters
 * s, f and t work with one file per day, while big periods merge fresh bars into one history file.
 * Fetching by name takes the playback lock and then the contract lock; the other downloads take
 * neither themselves.
 */
#include "refdata/history_download.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "foundation/file_helpers.h"
#include "foundation/json_reply.h"
#include "foundation/json_text.h"
#include "foundation/log_writer.h"
#include "foundation/path_guard.h"
#include "foundation/server_table.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "records/bar_record.h"
#include "refdata/history_files.h"
#include "refdata/http_transfer.h"
#include "refdata/instrument_info.h"
#include "refdata/refdata_tables.h"
#include "refdata/transfer_limits.h"

std::recursive_mutex& Data_PlaybackDownloadLock() {
    // Recursive, so a thread that already holds it can still call Data_DownloadFileFromFileName,
    // which locks it again.
    static std::recursive_mutex lock;
    return lock;
}

std::mutex& Data_ContractFilesLock(const std::string& code) {
    static std::mutex mapLock;
    // One lock per contract met, kept for the process's life: a few hundred at most.
    static std::map<std::string, std::unique_ptr<std::mutex>> locks;
    // The key is the code as DateCodeToLetterCode leaves it, so two codes that it turns into the
    // same text share one mutex.
    std::string named = code;
    CFuturesInstrumentInfo::DateCodeToLetterCode(named);
    std::lock_guard guard(mapLock);
    std::unique_ptr<std::mutex>& lock = locks[named];
    if (!lock) lock = std::make_unique<std::mutex>();
    // The reference outlives the guard on the map: the mutex sits behind a pointer and no entry is
    // ever erased.
    return *lock;
}

namespace {
constexpr double kLatestBarTime = 4102444800.0; // 2100-01-01
} // namespace

bool Data_IsValidBarFile(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // An empty file passes: 0 is a multiple of the record size and the loop below finds no bar to
    // refuse.
    if (ec || size % sizeof(BarRecord) != 0) return false;
    std::ifstream in(path, std::ios::binary);
    // Starting at 0 refuses a negative first time. Equal neighbours are allowed: times 100, 100,
    // 90 fail only at the third bar.
    double previous = 0;
    BarRecord bar;
    while (in.read(reinterpret_cast<char*>(&bar), sizeof bar)) {
        const double time = bar.time;
        // Also catches NaN; inf or 1e300 is no time of a bar.
        if (!(time >= previous) || !(time < kLatestBarTime)) return false;
        previous = time;
    }
    return true;
}

namespace {

// An error page that a file server sent in place of the file.
bool IsErrorPage(const std::string& path) {
    std::error_code ec;
    // On failure file_size returns the largest value, so a missing file is not taken for an error
    // page; Data_IsValidBarFile refuses it instead.
    if (std::filesystem::file_size(path, ec) >= 1024 || ec) return false;
    std::string text;
    File_ReadWhole(path, text);
    return text.find("404 Not") != std::string::npos || text.find("503 Service") != std::string::npos;
}

// Works out everything from the file name: "hisdata/s/IF2406-s-20240612.dat" gives code IF2406,
// letter s and day 20240612, and the remote name becomes
// <path>/2024/20240612/IF2406-s-20240612.dat. A name without two dashes, or with nothing between
// them, is refused.
bool FetchDayFile(const std::string& relativePath) {
    const std::string name = relativePath.substr(relativePath.find_last_of("/\\") + 1);
    const auto d1 = name.find('-');
    const auto d2 = d1 == std::string::npos ? std::string::npos : name.find('-', d1 + 1);
    if (d2 == std::string::npos || d2 == d1 + 1) return false;
    const std::string code = name.substr(0, d1);
    const char letter = name[d1 + 1];
    // Without a dot the length wraps to a huge number and substr takes the rest of the name. The
    // first four characters serve as the year folder, hence the size check.
    const std::string day = name.substr(d2 + 1, name.find('.', d2 + 1) - d2 - 1);
    if (day.size() < 4) return false;
    std::string path, path1, ip, filename;
    std::int32_t port = 0;
    CFuturesInstrumentInfo::GetCodeDownloadAddr(code, letter, path, path1, ip, port, filename);
    const std::string remote = path + "/" + day.substr(0, 4) + "/" + day + "/" + name;
    Data_MakeHisFolder(letter);
    // The file is saved under Data_HisFolder(letter), not under the folder of relativePath, so the
    // caller's path must name that same folder or its later checks will not find the file.
    return DownloadFileAndHandle(ip, port, remote, Data_HisFolder(letter) + name);
}

} // namespace

bool Data_IsSoundDownload(const std::string& path) {
    return !IsErrorPage(path) && Data_IsValidBarFile(path);
}

bool Data_DownloadFileFromFileName(const std::string& relativePath) {
    std::lock_guard guard(Data_PlaybackDownloadLock());
    const std::string name = relativePath.substr(relativePath.find_last_of("/\\") + 1);
    // This mutex is not recursive: a caller that already holds the contract's lock must not come
    // here, while one holding the playback lock may.
    std::lock_guard files(Data_ContractFilesLock(name.substr(0, name.find('-'))));
    const std::string full = File_GetFullPath(relativePath);
    // The first round may meet a bad file already on disk, delete it and leave the second round to
    // fetch a new one. A fetch that fails ends the search at once, and a file found unsound in the
    // second round is deleted too.
    for (int round = 0; round < 2; ++round) {
        if (!File_IsAppFileExist(relativePath) && !FetchDayFile(relativePath)) return false;
        if (Data_IsSoundDownload(full)) return true;
        File_DeleteAppFile(relativePath);
        File_Log("Data_DownloadFileFromFileName", "%s小于1K,并且数据没下载成功,404错误\r\n",
                 relativePath.c_str());
    }
    return false;
}

bool Data_ParseHistoryReply(const std::string& text, const std::string& code, char letter,
                            const std::string& barCode, std::vector<BarRecord>& bars,
                            std::int32_t* lastIndex) {
    constexpr const char* kTag = "Data_ParseHistoryReply";
    Json::Value root;
    // Here a missing ret is a refusal. The object test must precede the member access, which
    // JsonCpp allows only on an object or null.
    if (!Json_ParseReply(text, root) || !root.isObject() || !root["ret"].isInt() || root["ret"].asInt() != 0)
        return false;
    std::int64_t port = 0, last = 0;
    const std::string filename = Json_ValueAsText(root["filename"]);
    const Json::Value& list = root["data_list"];
    // The file name becomes the name of local chunk files: it must stay one name inside hisdata/.
    // Each announced chunk is a file to fetch: a count beyond the bound would run for hours.
    if (!Json_WholeNumber(root["port"], 65535, port) ||
        !Json_WholeNumber(root["last_index"], Http_GetLimits().historyChunksMax, last) ||
        (!list.isNull() && !list.isArray()) ||
        (!filename.empty() && !File_CheckNameComponent(kTag, filename))) {
        File_Log(kTag, "%s 历史数据应答的格式错误,已忽略\r\n", code.c_str());
        return false;
    }
    // Reached only after every check has passed, so a refused reply changes neither the stored
    // address nor the caller's bars and lastIndex.
    CFuturesInstrumentInfo::SetCodeDownloadAddr(code, letter, Json_ValueAsText(root["path"]),
                                                Json_ValueAsText(root["path1"]), Json_ValueAsText(root["ip"]),
                                                static_cast<std::int32_t>(port), filename);
    if (lastIndex) *lastIndex = static_cast<std::int32_t>(last);
    bars.clear();
    for (const Json::Value& item : list) {
        std::vector<std::string> fields;
        Fun_SplitString(Json_ValueAsText(Json_Member(item, "data")), "|", fields);
        if (fields.size() < 10) continue; // a short element would leave fields undefined
        BarRecord bar{};
        BarRecord_SetCode(bar, barCode.substr(0, sizeof bar.code - 1));
        // Text that is no number becomes 0 through atof, and fields after the tenth are ignored.
        double values[10];
        for (int i = 0; i < 10; ++i)
            values[i] = std::atof(fields[static_cast<std::size_t>(i)].c_str());
        // Copies the ten values in one block, so BarRecord must hold ten doubles in a row starting
        // at time, in the order of the reply's fields. Any change to that layout has to be matched
        // here.
        std::memcpy(reinterpret_cast<char*>(&bar) + offsetof(BarRecord, time), values, sizeof values);
        bars.push_back(bar);
    }
    return true;
}

// The two codes may differ: callers here ask for the bars of the real code but take the exchange
// from the code they were given.
std::string Data_HistoryRequest(const std::string& code, char letter, const std::string& exchangeCodeOf) {
    return "market/get_history_data?code=" + code + "&dlt=" + letter +
           "&exchangeCode=" + CFuturesInstrumentInfo::GetContractExchangeCode(exchangeCodeOf);
}

bool Data_FetchHistoryReply(const std::string& path, const std::string& localName, std::string& text) {
    std::string host;
    int port = 0;
    // A bad server address is only logged; the result depends on the download and the read below.
    if (!File_GetSeverValue(host, port, 0) || host.empty() || port == 0)
        File_Log("File_GetSeverValue", "获取到的服务器数据有误  SERVER_TYPE=%d StrIp=%s Port=%d\r\n", 0,
                 host.c_str(), port);
    // The file is read only after a successful download, so a reply left from an earlier call is
    // not mistaken for a new one.
    return HttpDownloadFile(host, port, path, localName) && File_ReadAppFile(localName, text);
}

namespace {

// The offset is in seconds: "20240614" plus 259200, three days, gives "20240617".
std::string DayAfter(const std::string& day, int seconds) {
    return Fun_TimeToString(Fun_ParseDateCompact(day) + seconds, kTimeCompactDate);
}

} // namespace

bool Data_GetDataFromServer(int count, char letter, std::vector<std::string>& out, bool download,
                            const std::string& code, const std::string& startText, const std::string& endText) {
    constexpr const char* kTag = "Data_GetDataFromServer";
    const std::string startDay = refdata::CompactDay(kTag, startText);
    const std::string endDay = refdata::CompactDay(kTag, endText);
    if (startDay.empty() || endDay.empty()) return false;
    std::string real = CFuturesInstrumentInfo::GetRealCode(code);
    if (real.empty()) real = code;
    // Both codes name files: each must stay one name inside hisdata/.
    if (!File_CheckNameComponent(kTag, code) || !File_CheckNameComponent(kTag, real)) return false;
    const std::string today = Fun_GetCurTimeString(kTimeCompactDate);
    std::vector<std::string> days;
    std::map<std::string, std::vector<std::string>> contracts;
    if (!CFuturesInstrumentInfo::CalValidateTradeDayFromDay(code, startDay, endDay, days, contracts))
        return false;
    // The trading days are computed before this branch, so for the other letters too a failure
    // there returns false.
    if (letter != 's' && letter != 'f' && letter != 't')
        return MergeDataToData(code, count, letter, startDay, endDay, out);
    const std::string folder = Data_HisFolder(letter);
    Data_MakeHisFolder(letter);
    std::string replyFile, todayFile, tomorrowFile, mondayFile;
    if (std::find(days.begin(), days.end(), today) != days.end()) {
        replyFile = folder + real + "_" + today + ".json";
        todayFile = Data_MakeDayFileName(letter, real, today, folder);
        // Must run before the presence test further down, which puts a day on the fetch list only
        // if its file is not on disk.
        DeleteTodayKdata(letter, count, todayFile);
        if (CFuturesInstrumentInfo::IsNightPartNow(code)) {
            tomorrowFile = Data_MakeDayFileName(
                letter, real, Fun_TimeToString(Fun_GetCurTime() + 86400, kTimeCompactDate), folder);
            DeleteTodayKdata(letter, count, tomorrowFile);
        }
    }
    const std::string weekday = Fun_CompactDateToText(endDay);
    // Seconds from the end day to the following Monday: three days from Friday, two from Saturday,
    // one from Sunday, and 0 on other days.
    const int toMonday = weekday == "星期5"   ? 259200
                         : weekday == "星期6" ? 172800
                         : weekday == "星期0" ? 86400
                                              : 0;
    if (toMonday != 0) {
        if (!contracts.empty()) {
            // Takes the contract whose key sorts last in the map. From here on `real` may differ
            // from the code that todayFile was named with, and the history request below uses the
            // new value.
            real = contracts.rbegin()->first;
            CFuturesInstrumentInfo::DateCodeToLetterCode(real);
        }
        mondayFile = Data_MakeDayFileName(letter, real, DayAfter(endDay, toMonday), folder);
        DeleteTodayKdata(letter, count, mondayFile);
    }
    std::vector<std::pair<std::string, std::string>> fetch; // (day/name, local path)
    std::vector<std::string> all;
    for (const auto& [contract, contractDays] : contracts)
        for (const std::string& day : contractDays) {
            const std::string name = Data_MakeDayFileName(letter, contract, day, "");
            const std::string local = folder + name;
            if (!File_IsAppFileExist(local)) fetch.emplace_back(day + "/" + name, local);
            all.push_back(local);
        }
    // These two files are listed but never put on the fetch list. The search keeps a day that the
    // contracts already cover from being listed twice.
    for (const std::string* extra : {&tomorrowFile, &mondayFile})
        if (!extra->empty() && std::find(all.begin(), all.end(), *extra) == all.end()) all.push_back(*extra);
    if (!todayFile.empty() && std::find(all.begin(), all.end(), todayFile) != all.end()) {
        const std::string request = Data_HistoryRequest(real, letter, code);
        std::string text;
        std::vector<BarRecord> bars;
        if (Data_FetchHistoryReply(request, replyFile, text) &&
            Data_ParseHistoryReply(text, code, letter, real, bars)) {
            // In the night part the reply's bars go into tomorrow's file, and today's file stays
            // on the fetch list if it was missing. Otherwise they are today's file, which is then
            // taken off the list so that the file server's copy does not overwrite it.
            const std::string target = tomorrowFile.empty() ? todayFile : tomorrowFile;
            Data_WriteBarFile(File_GetFullPath(target), bars);
            if (tomorrowFile.empty())
                std::erase_if(fetch, [&](const auto& entry) { return entry.second == todayFile; });
        }
    }
    // A day the server lacks does not cost the others: every missing file is tried, the list
    // holds every day, and the answer says whether one could not be had.
    bool fetchedAll = true;
    // The flag governs only the file-server fetches; the history request above is sent either way.
    // With it clear the result is true even if listed files are missing.
    if (download) {
        std::string path, path1, ip, filename;
        std::int32_t port = 0;
        CFuturesInstrumentInfo::GetCodeDownloadAddr(code, letter, path, path1, ip, port, filename);
        for (const auto& [entry, local] : fetch) {
            // An entry such as "20240612/IF2406-s-20240612.dat" supplies its own year folder from
            // its first four characters.
            const std::string remote = path + "/" + entry.substr(0, 4) + "/" + entry;
            bool fetched = false;
            // Validity is part of success, so a cut file is fetched again, up to three tries in
            // all.
            for (int round = 0; round < 3 && !fetched; ++round)
                fetched =
                    HttpDownloadFile(ip, port, remote, local) && Data_IsValidBarFile(File_GetFullPath(local));
            if (!fetched) {
                File_DeleteAppFile(local); // a cut download is not kept as history
                File_Log("Data_GetDataFromServer", "%s 下载错误\r\r\n", remote.c_str());
                fetchedAll = false;
            }
        }
    }
    Data_BuildMultiPeriodFiles(count, letter, all, out);
    return fetchedAll;
}

int Data_EstimateBarCount(int count, char letter, const std::string& startText, const std::string& endText) {
    const std::string startDay = refdata::CompactDay("Data_EstimateBarCount", startText);
    const std::string endDay = refdata::CompactDay("Data_EstimateBarCount", endText);
    if (startDay.empty() || endDay.empty()) return 0;
    if (count <= 0) count = 1;
    int perDay = 0;
    switch (letter) {
    case 'd':
        perDay = 1;
        break;
    case 'f':
        // For example, count 5 gives 48 bars a day.
        perDay = 240 / count;
        break;
    case 'h':
        perDay = 4 / count;
        break;
    case 's':
        // Every full 5 units of count divide the 2880: count 15 gives 2880 / 3 = 960, and a count
        // below 10 leaves 2880.
        perDay = 2880 / std::max(count / 5, 1);
        break;
    case 't':
        perDay = 5000;
        break;
    default:
        // Returned whatever the span is, even if the end lies before the start.
        return 10000;
    }
    // A count larger than the day's total divides to 0, as 4 / 6 does for 'h'; such a period still
    // counts one bar a day.
    perDay = std::max(perDay, 1);
    // Both ends count: a one-day span asks for one day of bars, not none.
    const auto days = (Fun_ParseDateCompact(endDay) - Fun_ParseDateCompact(startDay)) / 86400 + 1;
    // These are calendar days, weekends included: 20240610 to 20240614 is 5 days, so 5-unit 'f'
    // bars come to 240. An end before the start gives 0.
    return days > 0 ? perDay * static_cast<int>(days) : 0;
}

bool MergeDataToData(const std::string& code, int count, char letter, const std::string& startDay,
                     const std::string& endText, std::vector<std::string>& out) {
    if (!File_CheckNameComponent("MergeDataToData", code)) return false;
    const std::string endDay = refdata::CompactDay("MergeDataToData", endText);
    if (endDay.empty()) return false;
    const std::string folder = Data_HisFolder(letter);
    Data_MakeHisFolder(letter);
    // The start of the day after endDay, so that the bars of endDay itself fall before the limit.
    const std::int64_t endTime = Fun_ParseDateCompact(endDay) + 86400;
    const std::string today = Fun_GetCurTimeString(kTimeCompactDate);
    const std::string replyFile = folder + code + "_" + today + ".json";
    const std::string todayFile = Data_MakeDayFileName(letter, code, today, folder);
    const std::string hisFile = Data_MakeDayFileName(letter, code, "his", folder);
    const std::string request =
        "market/get_history_data?code=" + code + "&dlt=" + letter + "&endtime=" + std::to_string(endTime) +
        "&num=" + std::to_string(Data_EstimateBarCount(count, letter, startDay, endDay));
    std::string text;
    std::vector<BarRecord> bars;
    if (Data_FetchHistoryReply(request, replyFile, text)) {
        File_DeleteAppFile(replyFile);
        if (Data_ParseHistoryReply(text, code, letter, code, bars) && !bars.empty()) {
            const double midnight = static_cast<double>(Fun_ParseDateCompact(today));
            // Splits the bars at the first one from today, which relies on the reply being oldest
            // first. Of five bars with two from today, three are merged into the history file and
            // two become today's file.
            const auto todays = std::find_if(bars.begin(), bars.end(),
                                             [midnight](const BarRecord& b) { return b.time >= midnight; });
            if (todays != bars.end()) Data_WriteBarFile(File_GetFullPath(todayFile), {todays, bars.end()});
            // With no bar from today, `todays` is the end and all bars are merged, while today's
            // file is left alone.
            Data_MergeIntoHisFile(hisFile, bars.data(), static_cast<int>(todays - bars.begin()));
        }
    }
    // Both paths are appended even when the request failed or a file does not exist, and the
    // result is still true; readers of `out` must cope with a missing file.
    out.push_back(File_GetFullPath(hisFile));
    out.push_back(File_GetFullPath(todayFile));
    return true;
}

std::string DownloadBigPeriodHisFile(const std::string& code, char letter, const std::string& wholeFile,
                                     const std::string& remoteName) {
    std::string real = CFuturesInstrumentInfo::GetRealCode(code);
    if (real.empty()) real = code;
    if (!File_CheckNameComponent("DownloadBigPeriodHisFile", code)) return "";
    Data_MakeHisFolder(letter);
    std::string replyFile = wholeFile;
    // The reply is saved beside the history file under another extension. wholeFile therefore has
    // to end in ".dat", or the reply would be written over the history itself.
    if (replyFile.size() >= 4 && replyFile.ends_with(".dat"))
        replyFile.replace(replyFile.size() - 4, 4, ".json");
    std::string text;
    std::vector<BarRecord> reply;
    // Comes before the address lookup because a good reply stores the address that
    // GetCodeDownloadAddr then finds. If it fails, `reply` stays empty and the lookup may ask the
    // server itself.
    if (Data_FetchHistoryReply(Data_HistoryRequest(real, letter, code), replyFile, text))
        Data_ParseHistoryReply(text, code, letter, "", reply);

    std::string path, path1, ip, filename;
    std::int32_t port = 0;
    CFuturesInstrumentInfo::GetCodeDownloadAddr(code, letter, path, path1, ip, port, filename);
    const std::string remote = path + "/" + remoteName;
    // Fetched beside the file and put in its place only when sound, so a cut or garbled
    // download never replaces the history on disk.
    const std::string fresh = wholeFile + ".new";
    const std::string full = File_GetFullPath(wholeFile);
    if (DownloadFileAndHandle(ip, port, remote, fresh) && Data_IsSoundDownload(File_GetFullPath(fresh))) {
        std::error_code ec;
        // The new file lies in the same folder, so the rename swaps it in without copying. With
        // the error_code form a failure does not throw, and the work goes on with the file already
        // there.
        std::filesystem::rename(File_GetFullPath(fresh), full, ec);
    } else {
        File_DeleteAppFile(fresh);
        File_Log("DownloadBigPeriodHisFile", "%s 下载错误\r\r\n", remote.c_str());
    }
    // Without new bars there is nothing to merge, and the path is returned without checking that
    // the file exists.
    if (reply.empty()) return full;

    std::vector<BarRecord> bars;
    Data_GetFileDataToVector(full, bars);
    // The reply alone is not written as history, since it would pass for the whole file while
    // holding only the newest bars.
    if (bars.empty()) return "";
    // The reply's bars are the newest: from the time of its first bar on they replace what the
    // file holds (its last bar is today's, still growing), so the file stays ordered and single.
    const double firstTime = reply.front().time;
    const auto from = std::find_if(bars.begin(), bars.end(),
                                   [firstTime](const BarRecord& b) { return b.time >= firstTime; });
    // Every stored bar is older than the reply, so appending keeps the order and spares rewriting
    // the file.
    if (from == bars.end()) {
        WriteTodayKbarToFile(full, reply.data(), static_cast<int>(reply.size()));
    } else {
        // File times 10, 20, 30 and reply times 30, 40 give 10, 20, 30, 40, with the bar at 30
        // taken from the reply.
        bars.erase(from, bars.end());
        bars.insert(bars.end(), reply.begin(), reply.end());
        Data_WriteBarFile(full, bars);
    }
    return full;
}
