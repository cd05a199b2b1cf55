/*
 * Holds the process-wide reference tables, each group built on first use behind its accessor, and
 * the helpers that fill them from the business server or from cached JSON files. FetchJsonFile
 * downloads into the cache and ReadJsonFile parses the cached copy, both judging the document by a
 * shape test, while FetchJsonReply parses a reply in memory without touching the disk. CompactDay
 * and FillRequestPath prepare the texts that go into requests. The accessors take no lock, so
 * callers lock the group's mutex themselves.
 */
#include "refdata/refdata_tables.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "foundation/file_helpers.h"
#include "foundation/json_reply.h"
#include "foundation/json_text.h"
#include "foundation/log_writer.h"
#include "foundation/server_table.h"
#include "foundation/text_helpers.h"
#include "platform/process.h"
#include "refdata/http_client.h"
#include "refdata/http_transfer.h"
#include "refdata/instrument_info.h"

namespace refdata {

// A function-local static is built on the first call, even when several threads arrive together,
// so code that runs during static initialisation can use the tables too.
Catalogue& CatalogueTables() {
    static Catalogue tables;
    return tables;
}

RecordCache& RecordTables() {
    static RecordCache tables;
    return tables;
}

Calendar& CalendarTables() {
    static Calendar tables;
    return tables;
}

Accounts& AccountTables() {
    static Accounts tables;
    return tables;
}

// One object among the elements is enough: [1, {}] passes, [] and [1] fail. Readers of the list
// must still check the type of each element.
bool HasObjectList(const Json::Value& root, const char* key) {
    const Json::Value& member = Json_Member(root, key);
    if (!member.isArray()) return false;
    for (const Json::Value& element : member)
        if (element.isObject()) return true;
    return false;
}

// The shape test runs only on text that parsed. After a false answer `root` may still hold the
// refused document, so use it only on true.
bool ReadJsonFile(const char* tag, const std::string& localName, JsonShape shape, Json::Value& root) {
    std::string text;
    if (File_ReadAppFile(localName, text) && Json_ParseReply(text, root) && shape(root)) return true;
    if (File_IsAppFileExist(localName)) {
        File_Log(tag, "%s 文件格式错误,已删除\r\n", localName.c_str());
        File_DeleteAppFile(localName);
    }
    return false;
}

// Parses the reply only to judge it and drops the result; the caller gets the data by reading the
// cached file afterwards.
bool FetchJsonFile(const char* tag, const std::string& path, const std::string& localName, JsonShape shape) {
    std::string host;
    int port = 0;
    File_GetSeverValue(host, port, kBusinessServer);
    // The side file is this thread's own: another thread or program of the suite may be
    // fetching the same reference file at the same moment.
    const std::string sideName = localName + "." + std::to_string(platform::CurrentProcessId()) + "." +
                                 std::to_string(platform::CurrentThreadId()) + ".part";
    if (!HttpDownloadFile(host, port, path, sideName)) return false;
    std::string text;
    Json::Value root;
    if (!File_ReadAppFile(sideName, text) || !Json_ParseReply(text, root) || !shape(root)) {
        File_Log(tag, "%s 下载的数据不完整或不是预期的JSON,保留原有缓存 %s\r\n", Http_UrlForLog(path).c_str(),
                 localName.c_str());
        File_DeleteAppFile(sideName);
        return false;
    }
    // The side file lies in the folder of the cached one, so the rename swaps a complete file in
    // rather than writing over the old one piece by piece. The error_code form reports a failure
    // without throwing.
    std::error_code ec;
    std::filesystem::rename(File_GetFullPath(sideName), File_GetFullPath(localName), ec);
    if (ec) {
        File_Log(tag, "%s 无法写入缓存文件 %s\r\n", path.c_str(), localName.c_str());
        File_DeleteAppFile(sideName);
        return false;
    }
    return true;
}

std::string CompactDay(const char* tag, const std::string& text) {
    std::string day = text;
    // "2024-05-06" gives 2024 + 05 + 06 = 20240506. Other texts stay as they are and must already
    // be eight digits.
    if (text.size() == 10 && text[4] == '-' && text[7] == '-')
        day = text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2);
    const bool digits = day.size() == 8 && std::all_of(day.begin(), day.end(), [](unsigned char c) {
                            return std::isdigit(c);
                        });
    // Zero stands for a text that is not eight digits, so the range test below refuses it without
    // a branch of its own.
    const int year = digits ? std::atoi(day.substr(0, 4).c_str()) : 0;
    const int month = digits ? std::atoi(day.substr(4, 2).c_str()) : 0;
    const int date = digits ? std::atoi(day.substr(6, 2).c_str()) : 0;
    if (year >= 1970 && month >= 1 && month <= 12 && date >= 1 && date <= 31) return day;
    File_Log(tag, "日期格式错误:%s", text.substr(0, 32).c_str());
    return {};
}

std::string FillRequestPath(const std::string& pattern, const std::string& value) {
    std::string path = pattern;
    const auto at = path.find("%s");
    // GBK is converted first because the escapes must spell UTF-8 bytes. The marker is looked for
    // in the pattern only, so a "%s" inside the value stays as data; a pattern without a marker
    // comes back unchanged.
    if (at != std::string::npos) path.replace(at, 2, Fun_UrlEscapeUtf8(Fun_GbkToUtf8(value)));
    return path;
}

bool FetchJsonReply(const char* tag, const std::string& path, int serverType, Json::Value& root) {
    std::string reply;
    Data_GetJsonDataToMemFromServer(path, reply, serverType);
    if (reply.empty()) return false;
    // Valid JSON is not enough: a top-level array or number is refused too, so callers can look up
    // members directly.
    if (!Json_ParseReply(reply, root) || !root.isObject()) {
        File_Log(tag, "%s 服务器返回的数据不是有效的JSON\r\n", Http_UrlForLog(path).c_str());
        return false;
    }
    return true;
}

} // namespace refdata

// Each group is cleared in a block of its own, so its lock is released before the next one is
// taken.
void CFuturesInstrumentInfo::ResetForTesting() {
    using namespace refdata;
    Catalogue& c = CatalogueTables();
    {
        std::unique_lock lock(c.mutex);
        c.exchanges.clear();
        c.exchangeProducts.clear();
        c.goods.clear();
        c.kinds.clear();
        c.mainAliases.clear();
        c.productExchanges.clear();
        c.aliasTicks.clear();
        c.hqGroups.clear();
        c.referencesSet = false;
        c.hqGroupsBuilt = false;
    }
    {
        RecordCache& r = RecordTables();
        std::unique_lock lock(r.mutex);
        r.records.clear();
    }
    {
        Calendar& k = CalendarTables();
        std::unique_lock lock(k.mutex);
        k.holidays.clear();
        k.oneYearGoods.clear();
        k.histories.clear();
        k.tradeDays.clear();
        // Clearing the misses too lets the next request go out at once instead of waiting for the
        // retry time to pass.
        k.historyMisses.clear();
    }
    {
        Accounts& a = AccountTables();
        std::lock_guard lock(a.mutex);
        a.account = {};
        a.fees.clear();
        a.feeMisses.clear();
        a.downloadAddrs.clear();
        a.serverNames.clear();
        a.serverTree.clear();
        a.quoteFrontNames.clear();
        a.quoteFrontAddresses.clear();
    }
}
