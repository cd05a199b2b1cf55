/*
 * Holds the host and port of each server in one mutex-guarded table and hands them out as copies.
 * File_Init fills the entries that come from the INI file; the login's setters later overwrite
 * entries in place, and the next lookup sees the new state. No host is handed out until File_Init
 * has found a business server with a port, whatever the setters stored before. Ports are kept as
 * texts and are turned into numbers, and judged, at lookup.
 */
#include "foundation/server_table.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "foundation/default_settings.h"
#include "foundation/file_helpers.h"
#include "foundation/log_writer.h"
#include "foundation/program_files.h"
#include "foundation/time_helpers.h"
#include "platform/profile.h"

namespace {

struct ServerEntry {
    std::string ip;
    std::string port;
};

// Written at start-up and by the login thread while other threads read it.
struct ServerTable {
    std::mutex mutex;
    ServerEntry entries[4]; // by SERVER_TYPE
    bool loaded = false;
};

ServerTable& Table() {
    static ServerTable table;
    return table;
}

void LogBadServer(int serverType, const std::string& ip, int port) {
    File_Log("File_GetSeverValue", "获取到的服务器数据有误  SERVER_TYPE=%d StrIp=%s Port=%d", serverType,
             ip.c_str(), port);
}

// The server's host and port; false with the log line when either is missing.
bool CheckedServer(const ServerEntry& entry, int serverType, std::string& ip, int& port) {
    // Both outputs are written before the check, so a refused server still changes them. A port
    // text that is not a number reads as 0 and is refused.
    ip = entry.ip;
    port = std::atoi(entry.port.c_str());
    if (!ip.empty() && port != 0) return true;
    LogBadServer(serverType, ip, port);
    return false;
}

void ReplaceUnlessLocal(ServerEntry& entry, const std::string& ip, const std::string& port) {
    // An entry the INI file left empty holds no "192" either, so the login can fill it. Host and
    // port are replaced together.
    if (entry.ip.find("192") == std::string::npos && !ip.empty()) {
        entry.ip = ip;
        entry.port = port;
    }
}

} // namespace

bool File_Init() {
    File_SetSysStartTime(Fun_GetCurTimeString(kTimeLog));
    File_Log("File_Init", "File_Init 启动时间g_SysStartTime=%s", File_GetSysStartTime().c_str());
    File_AttachProgramFiles();
    File_GetAppPath();

    const std::string ini = File_GetConfigIniPath();
    // Built in locals, so the file is read without the lock and other threads see these entries
    // change at once.
    ServerEntry business, mqtt, data;
    business.ip = File_ReadProfileString("BusinessServer", "IP", ini);
    if (!business.ip.empty()) {
        business.port = File_ReadProfileString("BusinessServer", "Port", ini);
    } else {
        business.ip = DefaultBusinessServer();
        business.port = "80";
    }
    // The business server alone decides whether the table counts as loaded. Each later read
    // depends on the one before: without a [MqttServer] Port the data server is not read and the
    // result is false, yet the business server can be looked up.
    const bool loaded = !business.port.empty();
    if (loaded) {
        mqtt.ip = File_ReadProfileString("MqttServer", "IP", ini);
        if (!mqtt.ip.empty()) mqtt.port = File_ReadProfileString("MqttServer", "Port", ini);
        if (!mqtt.port.empty()) data.ip = File_ReadProfileString("DataServer", "IP", ini);
        if (!data.ip.empty()) data.port = File_ReadProfileString("DataServer", "Port", ini);
    }

    ServerTable& table = Table();
    std::lock_guard lock(table.mutex);
    table.entries[kBusinessServer] = business;
    table.entries[kMqttServer] = mqtt;
    table.entries[kDataServer] = data;
    table.loaded = loaded;
    return !data.port.empty();
}

bool File_GetSeverValue(std::string& ip, int& port, int serverType) {
    ServerTable& table = Table();
    std::unique_lock lock(table.mutex);
    if (!table.loaded) return false;
    if (serverType < kDataServer || serverType > kFrontServer) {
        // The lock is released before logging, so a slow log write holds up no other lookup.
        lock.unlock();
        LogBadServer(serverType, ip, port);
        return false;
    }
    const ServerEntry entry = table.entries[serverType];
    lock.unlock();
    return CheckedServer(entry, serverType, ip, port);
}

void File_GetSeverValue(std::string& out, const std::string& userId) {
    ServerTable& table = Table();
    std::unique_lock lock(table.mutex);
    const bool loaded = table.loaded;
    // Both entries are copied under one lock, so the text cannot mix servers from before and after
    // a replacement.
    const ServerEntry mqttEntry = table.entries[kMqttServer];
    const ServerEntry dataEntry = table.entries[kDataServer];
    lock.unlock();

    std::string mqttIp, dataIp;
    int mqttPort = 0, dataPort = 0;
    if (loaded) {
        CheckedServer(mqttEntry, kMqttServer, mqttIp, mqttPort);
        CheckedServer(dataEntry, kDataServer, dataIp, dataPort);
    }
    // Before loading, the user "u1" gives "u1||0||0": the fields keep their places even when
    // empty.
    out = userId + "|" + mqttIp + "|" + std::to_string(mqttPort) + "|" + dataIp + "|" +
          std::to_string(dataPort);
}

void File_SetSeverValue(const std::string& mqttIp, const std::string& mqttPort, const std::string& dataIp,
                        const std::string& dataPort) {
    ServerTable& table = Table();
    std::lock_guard lock(table.mutex);
    ReplaceUnlessLocal(table.entries[kMqttServer], mqttIp, mqttPort);
    ReplaceUnlessLocal(table.entries[kDataServer], dataIp, dataPort);
}

void File_SetFrontSeverValue(const std::string& ip, const std::string& port) {
    ServerTable& table = Table();
    std::lock_guard lock(table.mutex);
    table.entries[kFrontServer] = {ip, port};
}

std::string File_GetConfigDir() {
    const std::string dir = File_GetFullPath("config/");
    // With an error code passed, a failed check counts as a missing folder instead of throwing.
    std::error_code ec;
    return std::filesystem::is_directory(dir, ec) ? dir : std::string();
}

std::string File_GetConfigIniPath() {
    const std::string dir = File_GetConfigDir();
    if (dir.empty()) return {};
    const std::string path = dir + "config.ini";
    std::error_code ec;
    return std::filesystem::exists(path, ec) ? path : std::string();
}

std::string File_ReadProfileString(const std::string& section, const std::string& key,
                                   const std::string& iniPath) {
    if (iniPath.empty()) return {};
    return platform::ProfileGetString(iniPath, section, key, "");
}
