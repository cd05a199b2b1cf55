/*
 * Finds out where a contract's history files can be fetched and keeps the answer in a table shared
 * through refdata::AccountTables(). The getter answers from the table when the entry has a path;
 * otherwise it asks the data server, checks the reply and passes it to the setter, which stores it
 * for later calls. Each holds the table's mutex just while it touches the table.
 */
#include "foundation/json_text.h"
#include "foundation/log_writer.h"
#include "foundation/path_guard.h"
#include "foundation/server_table.h"
#include "foundation/text_helpers.h"
#include "refdata/instrument_info.h"
#include "refdata/refdata_tables.h"

void CFuturesInstrumentInfo::GetCodeDownloadAddr(const std::string& code, char letter, std::string& path,
                                                 std::string& path1, std::string& ip, std::int32_t& port,
                                                 std::string& filename) {
    constexpr const char* kTag = "CFuturesInstrumentInfo::GetCodeDownloadAddr";
    refdata::Accounts& a = refdata::AccountTables();
    {
        std::lock_guard lock(a.mutex);
        // operator[] adds a blank entry for a new key such as "IF2406s"; an empty path marks an
        // address still to be asked for.
        const CodeDownloadAddr& entry = a.downloadAddrs[code + letter];
        path = entry.path;
        path1 = entry.path1;
        ip = entry.ip;
        port = entry.port;
        filename = entry.filename;
        if (!path.empty()) return;
    }
    // The lock has ended by now: the request may take long, and SetCodeDownloadAddr locks the same
    // mutex.
    const std::string request =
        "market/get_history_data_path?code=" + Fun_UrlEscapeUtf8(Fun_GbkToUtf8(GetMainRealCode(code))) +
        "&dlt=" + Fun_UrlEscapeUtf8(std::string(1, letter)) +
        "&exchangeCode=" + Fun_UrlEscapeUtf8(Fun_GbkToUtf8(GetContractExchangeCode(code)));
    Json::Value root;
    if (!refdata::FetchJsonReply(kTag, request, kDataServer, root)) return;
    const Json::Value& ret = root["ret"];
    // A reply without ret is accepted; a ret that is not numeric or not 0 leaves the outputs as
    // the table gave them.
    if (!ret.isNull() && (!ret.isNumeric() || Json_Int64(ret) != 0)) return;
    path = Json_ValueAsText(root["path"]);
    path1 = Json_ValueAsText(root["path1"]);
    ip = Json_ValueAsText(root["ip"]);
    std::int64_t announced = 0; // stays 0 for a port out of range
    Json_WholeNumber(root["port"], 65535, announced);
    port = static_cast<std::int32_t>(announced);
    filename = Json_ValueAsText(root["filename"]);
    // The file name becomes the name of local chunk files.
    if (!filename.empty() && !File_CheckNameComponent(kTag, filename)) filename.clear();
    if (ip.empty()) File_Log(kTag, "获取数据服务器IP地址出错 %s\r\n", request.c_str());
    SetCodeDownloadAddr(code, letter, path, path1, ip, port, filename);
}

void CFuturesInstrumentInfo::SetCodeDownloadAddr(const std::string& code, char letter,
                                                 const std::string& path, const std::string& path1,
                                                 const std::string& ip, std::int32_t port,
                                                 const std::string& filename) {
    refdata::Accounts& a = refdata::AccountTables();
    std::lock_guard lock(a.mutex);
    a.downloadAddrs[code + letter] = {path, path1, ip, filename, port};
}
