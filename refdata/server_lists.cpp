/*
 * Turns the server list file into the shared account tables and logs in at the chosen quote front.
 * GetHqIpList draws on GetServerList, which loads the file while no server names are held. The
 * shared state sits in refdata::AccountTables() behind its mutex, and callers work on copies.
 * GetHqIpList resets the chosen front, so an index has to be set after it and before
 * ZepMqttAndHisServerInit, which hands on the MQTT and data server addresses from the login reply.
 */
#include "foundation/default_settings.h"
#include "foundation/file_helpers.h"
#include "foundation/json_text.h"
#include "foundation/log_writer.h"
#include "foundation/program_files.h"
#include "foundation/request_paths.h"
#include "foundation/server_table.h"
#include "foundation/text_helpers.h"
#include "refdata/instrument_info.h"
#include "refdata/refdata_tables.h"

namespace {

constexpr const char* kListTag = "CFuturesInstrumentInfo::GetServerJsonData";
constexpr const char* kLoginTag = "CFuturesInstrumentInfo::ZepMqttAndHisServerInit";
const std::string kOwnService = "雀弓远帆";

// Appends one section of servers; `brokerid` empty takes each server's own.
void ReadSection(const Json::Value& section, const std::string& fixedBroker, refdata::Accounts& a) {
    for (const Json::Value& server : section) {
        if (!server.isObject()) continue;
        const std::string name = Json_ValueAsText(server["name"]);
        const std::string broker = fixedBroker.empty() ? Json_ValueAsText(server["brokerid"]) : fixedBroker;
        // The name is listed even when the server brings no fronts; a front list that is not an
        // array gets no key in the tree.
        a.serverNames.push_back(name);
        for (const char* list : {"hqiplist", "jyiplist"}) {
            const Json::Value& fronts = server[list];
            if (!fronts.isArray()) continue;
            // Entries are appended, so servers sharing a name pool their fronts under it.
            auto& entries = a.serverTree[name][list];
            for (const Json::Value& front : fronts)
                if (front.isObject())
                    entries.push_back(
                        {Json_ValueAsText(front["ServerName"]), Json_ValueAsText(front["ip"]), broker});
        }
    }
}

// The list holds a section of servers per kind of link.
bool IsServerList(const Json::Value& root) {
    // One filled section is enough: a list made for a single edition passes without the other's
    // sections.
    for (const char* section : {"CTP", "CTP模拟", "SP", "SP模拟"})
        if (refdata::HasObjectList(root, section)) return true;
    return false;
}

} // namespace

bool CFuturesInstrumentInfo::GetServerJsonData() {
    const std::string localName = File_GetUpdateFileName(kFileServerData);
    if (File_UpdateFileExist(kFileServerData)) {
        File_Log(kListTag, "ServerData.json服务器列表已经存在!!!\r\n");
    } else {
        File_Log(kListTag, "ServerData.json重新下载服务器列表\r\n");
        refdata::FetchJsonFile(kListTag, Data_GetRequestPath(kPathDomainList), localName, IsServerList);
    }
    Json::Value root;
    // An unreadable list leaves the tables as they were and still gives true, so GetServerList
    // goes by the tables and not by this result.
    if (!refdata::ReadJsonFile(kListTag, localName, IsServerList, root)) return true;
    const bool foreign = Data_GetMarketEdition() == 1;
    refdata::Accounts& a = refdata::AccountTables();
    // Locked only after the download and the parsing, so readers of the tables do not wait for the
    // network.
    std::lock_guard lock(a.mutex);
    ReadSection(root[foreign ? "SP" : "CTP"], {}, a);
    // Servers of the simulated section get broker "0000", whatever their own brokerid says.
    ReadSection(root[foreign ? "SP模拟" : "CTP模拟"], "0000", a);
    return true;
}

void CFuturesInstrumentInfo::GetServerList(std::vector<std::string>& names, ServerTree& tree) {
    refdata::Accounts& a = refdata::AccountTables();
    bool empty = false;
    {
        // The lock ends with this block because GetServerJsonData takes the same mutex.
        std::lock_guard lock(a.mutex);
        empty = a.serverNames.empty();
    }
    if (empty) GetServerJsonData();
    std::lock_guard lock(a.mutex);
    names = a.serverNames;
    // A caller may pass the shared tree itself, which then needs no copy.
    if (&tree != &a.serverTree) tree = a.serverTree;
}

void CFuturesInstrumentInfo::GetHqIpList(std::vector<std::string>& names,
                                         std::vector<std::string>& addresses) {
    refdata::Accounts& a = refdata::AccountTables();
    bool empty = false;
    {
        std::lock_guard lock(a.mutex);
        empty = a.quoteFrontAddresses.empty();
    }
    if (empty) {
        std::vector<std::string> serverNames;
        ServerTree tree;
        GetServerList(serverNames, tree);
        std::lock_guard lock(a.mutex);
        // Checked again, since another thread may have filled the fronts while the lock was
        // released. Without an entry for kOwnService, the lookup adds an empty one to the local
        // tree only and no front is stored.
        if (a.quoteFrontAddresses.empty())
            for (const ServerEntry& entry : tree[kOwnService]["hqiplist"]) {
                a.quoteFrontNames.push_back(entry.ServerName);
                a.quoteFrontAddresses.push_back(entry.ip);
            }
    }
    {
        std::lock_guard lock(a.mutex);
        names = a.quoteFrontNames;
        addresses = a.quoteFrontAddresses;
    }
    // Drops the earlier choice: until a new index is set, the login returns false.
    SetQuoteFrontIndex(-1);
}

bool CFuturesInstrumentInfo::ZepMqttAndHisServerInit() {
    File_Log(kLoginTag, "ZepMqttAndHisServerInit\r\n");
    std::vector<std::string> addresses;
    {
        refdata::Accounts& a = refdata::AccountTables();
        std::lock_guard lock(a.mutex);
        // Copied so that the lock is not held during the login request.
        addresses = a.quoteFrontAddresses;
    }
    if (addresses.empty()) {
        File_Log(kLoginTag, "获取前置机服务器列表失败!\r\n");
        return false;
    }
    const int index = GetQuoteFrontIndex();
    // -1 means that no front is chosen yet, which is not logged as an error.
    if (index == -1) return false;
    if (index < 0 || index >= static_cast<int>(addresses.size())) {
        File_Log(kLoginTag, "前置机序号错误 %d\r\n", index);
        return false;
    }
    const std::string& address = addresses[index];
    std::vector<std::string> pieces;
    Fun_SplitString(address, ":", pieces);
    if (pieces.size() < 2) {
        File_Log(kLoginTag, "前置机地址错误 %s\r\n", address.c_str());
        return false;
    }
    // Must come before the request, which is addressed to kFrontServer. A failed login leaves this
    // front set, but the MQTT and data servers unchanged.
    File_SetFrontSeverValue(pieces[0], pieces[1]);
    File_Log(kLoginTag, "前置机选择%s\r\n", address.c_str());
    // Filled from the inside out: the user id takes the first %s, the token the one left.
    const std::string path = refdata::FillRequestPath(
        refdata::FillRequestPath("market/login_quote_server?userid=%s&token=%s", GetUserId()),
        QuoteLoginToken());
    Json::Value root;
    if (!refdata::FetchJsonReply(kLoginTag, path, kFrontServer, root)) return false;
    // The type is tested as well, so a missing or non-numeric ret cannot pass as the success value
    // 0.
    if (Json_Int64(root["ret"]) != 0 || !root["ret"].isNumeric()) {
        File_Log(kLoginTag, "行情服务器登录被拒绝 ret=%s\r\n", Json_ValueAsText(root["ret"]).c_str());
        return false;
    }
    const std::string mqttIp = Json_ValueAsText(root["sub_ip"]);
    const std::string dataIp = Json_ValueAsText(root["download_ip"]);
    const std::string mqttPort = std::to_string(Json_Int64(root["sub_port"]));
    const std::string dataPort = std::to_string(Json_Int64(root["download_port"]));
    File_Log(kLoginTag, "MQTT=%s  数据服务器=%s\r\n", mqttIp.c_str(), dataIp.c_str());
    File_SetSeverValue(mqttIp, mqttPort, dataIp, dataPort);
    return true;
}
