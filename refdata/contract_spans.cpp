/*
 * Fills the calendar tables from JSON files: main-contract histories on demand for each code, and
 * the holidays and one-year contract spans in one go. A loader fetches its file when it is
 * missing, reads it back through a check of its shape, and takes the exclusive calendar lock only
 * to store the result, so readers do not wait for a transfer. The three loaders return true on
 * failure as well, and the caller recognises one by output or tables left unchanged. Missing
 * histories are noted with their time, which holds off further tries for a while.
 */
#include <filesystem>
#include <mutex>

#include "foundation/file_helpers.h"
#include "foundation/json_text.h"
#include "foundation/log_writer.h"
#include "foundation/path_guard.h"
#include "foundation/program_files.h"
#include "foundation/request_paths.h"
#include "foundation/time_helpers.h"
#include "platform/file_time.h"
#include "refdata/instrument_info.h"
#include "refdata/refdata_tables.h"

namespace {

constexpr const char* kHistoryTag = "CFuturesInstrumentInfo::LoadMainContractHistory";
constexpr const char* kHolidayTag = "CFuturesInstrumentInfo::HolidayInit";
constexpr const char* kOneYearTag = "CFuturesInstrumentInfo::OneYearGoodsInit";

MainContractSpan SpanOf(const Json::Value& element) {
    MainContractSpan span;
    // Both bounds are kept as the number from the file and as date text; GetInstrumentInfo copies
    // the texts into the listing dates.
    span.hy = Json_ValueAsText(element["hy"]);
    span.startTime = Json_Int64(element["starttime"]);
    span.endTime = Json_Int64(element["endtime"]);
    span.startDate = Fun_TimeToString(span.startTime, kTimeCompactDate);
    span.endDate = Fun_TimeToString(span.endTime, kTimeCompactDate);
    return span;
}

// A span of a contract whose code can name its day files (one name inside hisdata/).
bool IsNamedSpan(const Json::Value& element) {
    // The object test must come first, because JsonCpp does not allow a number or a text to be
    // indexed by name.
    return element.isObject() && File_CheckNameComponent(kHistoryTag, Json_ValueAsText(element["hy"]));
}

// allzl.json is renewed once a day: its local write date lies before today's local date.
bool IsFromEarlierDay(const std::string& localName) {
    const auto written = platform::FileModifyTime(File_GetFullPath(localName));
    // Comparing as text works as long as the compact date puts year before month before day. When
    // the write time cannot be read the answer is false, and the file is kept.
    return written && Fun_TimeToString(*written, kTimeCompactDate) < Fun_GetCurTimeString(kTimeCompactDate);
}

// A main-contract file lists its prefixes under "alldata", the holiday file its days under "data".
bool IsSpanFile(const Json::Value& root) {
    return refdata::HasObjectList(root, "alldata");
}
bool IsHolidayFile(const Json::Value& root) {
    return refdata::HasObjectList(root, "data");
}

bool CachedHistory(const std::string& code, std::vector<MainContractSpan>& out) {
    refdata::Calendar& k = refdata::CalendarTables();
    std::shared_lock lock(k.mutex);
    // A history stored as empty is a hit too, so a code without spans is not loaded again.
    const auto it = k.histories.find(code);
    if (it == k.histories.end()) return false;
    out = it->second;
    return true;
}

// True when the code's history was missing at a try less than the retry interval ago.
bool RecentlyMissed(const std::string& code, std::int64_t now) {
    refdata::Calendar& k = refdata::CalendarTables();
    std::shared_lock lock(k.mutex);
    const auto it = k.historyMisses.find(code);
    return it != k.historyMisses.end() && now - it->second < refdata::kMissRetrySeconds;
}

} // namespace

bool CFuturesInstrumentInfo::LoadMainContractHistory(const std::string& code,
                                                     std::vector<MainContractSpan>& out) {
    if (CachedHistory(code, out)) return true;
    // The code names a file: a text from a script or a user must stay inside update/code/.
    if (!File_CheckNameComponent(kHistoryTag, code)) return true;
    // First requests from several threads load one after another, the later ones from the cache.
    static std::mutex loading;
    std::lock_guard load(loading);
    // Another thread may have stored this code while this one waited for the mutex.
    if (CachedHistory(code, out)) return true;
    const std::int64_t now = Fun_GetCurTime();
    if (RecentlyMissed(code, now)) return true;
    // Main aliases share one file: rbZL reads update/code/allzl.json, requested with "ZL", while
    // rb2405 has its own update/code/rb2405.json.
    const bool mainAlias = code.find("ZL") != std::string::npos;
    const std::string localName = "update/code/" + (mainAlias ? std::string("allzl") : code) + ".json";
    const std::string requestKey = mainAlias ? "ZL" : code;
    const bool exists = File_IsAppFileExist(localName);
    // Only the shared alias file is renewed. The file of a single contract is fetched once and
    // then used as it is.
    if (!exists || (mainAlias && IsFromEarlierDay(localName))) {
        std::error_code ec;
        // The error code form does not throw; a folder that could not be made shows up below as an
        // unreadable file.
        std::filesystem::create_directories(File_GetFullPath("update/code"), ec);
        refdata::FetchJsonFile(kHistoryTag,
                               refdata::FillRequestPath(Data_GetRequestPath(kPathContractDay), requestKey),
                               localName, IsSpanFile);
    }
    Json::Value root;
    if (!refdata::ReadJsonFile(kHistoryTag, localName, IsSpanFile, root)) {
        refdata::Calendar& k = refdata::CalendarTables();
        std::unique_lock lock(k.mutex);
        // `now` was taken before the transfer, so the retry interval runs from the start of the
        // try.
        k.historyMisses[code] = now;
        return true;
    }
    std::vector<MainContractSpan> spans;
    for (const Json::Value& element : root["alldata"]) {
        // The prefix is compared with the whole code. Without a match the spans stay empty and are
        // cached like that.
        if (!element.isObject() || Json_ValueAsText(element["prefix"]) != code) continue;
        for (const Json::Value& span : Json_Member(element, "data"))
            if (IsNamedSpan(span)) spans.push_back(SpanOf(span));
        break;
    }
    refdata::Calendar& k = refdata::CalendarTables();
    std::unique_lock lock(k.mutex);
    // The copy into the table has to come before the move, which empties `spans`.
    k.histories[code] = spans;
    out = std::move(spans);
    return true;
}

bool CFuturesInstrumentInfo::HolidayInit(const std::string& range) {
    const std::string localName = File_GetUpdateFileName(kFileHoliday);
    // A file already on disk is used whatever `range` says, as the range only shapes the request.
    if (!File_UpdateFileExist(kFileHoliday))
        refdata::FetchJsonFile(
            kHolidayTag, refdata::FillRequestPath(Data_GetRequestPath(kPathWorkList), range), localName,
            IsHolidayFile);
    Json::Value root;
    if (!refdata::ReadJsonFile(kHolidayTag, localName, IsHolidayFile, root)) return true;
    refdata::Calendar& k = refdata::CalendarTables();
    std::unique_lock lock(k.mutex);
    for (const Json::Value& element : root["data"])
        if (element.isObject()) k.holidays[Json_Int64(element["utime"])] = Json_ValueAsText(element["wday"]);
    return true;
}

std::string CFuturesInstrumentInfo::DefaultHolidayRange() {
    // A fixed range would leave every later weekend and holiday unknown.
    const int year = std::atoi(Fun_GetCurTimeString(kTimeYear).c_str());
    // In 2024 this gives "20190101-20260101".
    return std::to_string(year - 5) + "0101-" + std::to_string(year + 2) + "0101";
}

bool CFuturesInstrumentInfo::OneYearGoodsInit() {
    const std::string localName = File_GetUpdateFileName(kFileOneYearGoods);
    if (!File_UpdateFileExist(kFileOneYearGoods))
        refdata::FetchJsonFile(kOneYearTag, "hy/RecContractDay.ashx?hy=OneYearGoods", localName, IsSpanFile);
    Json::Value root;
    if (!refdata::ReadJsonFile(kOneYearTag, localName, IsSpanFile, root)) return true;
    refdata::Calendar& k = refdata::CalendarTables();
    std::unique_lock lock(k.mutex);
    // Here the listed elements are the spans themselves, whereas a history nests them under
    // "data". A repeated contract keeps its last span.
    for (const Json::Value& element : root["alldata"]) {
        if (!IsNamedSpan(element)) continue;
        MainContractSpan span = SpanOf(element);
        k.oneYearGoods[span.hy] = span;
    }
    return true;
}
