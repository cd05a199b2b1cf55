#pragma once

#include <string>

// The servers of the suite, read from config/config.ini (sections BusinessServer, MqttServer and
// DataServer, each with IP and Port) at start-up; the quote-server login later sets the front
// server and may replace the MQTT and data servers. Every request picks its host and port by
// its server number.

enum SERVER_TYPE : int {
    kDataServer = 0,     // [DataServer]
    kBusinessServer = 1, // [BusinessServer]
    kMqttServer = 2,     // [MqttServer]
    kFrontServer = 3,    // chosen at the quote-server login
};

// Records the start time, writes the first log line, attaches the program file table and reads
// config.ini into the server table. True when every text down to [DataServer] Port was found.
bool File_Init();

// Host and port of a server. False (outputs untouched) before the settings are loaded; false
// with a log line when the server has no host or a port of 0.
bool File_GetSeverValue(std::string& ip, int& port, int serverType);

// The argument text of a side program for `userId`: "%s|%s|%d|%s|%d" with the user id, the MQTT
// server and the data server.
void File_GetSeverValue(std::string& out, const std::string& userId);

// Replaces the MQTT and the data server by the given ones, each only when the new host is not
// empty and the configured host does not hold "192" (a server set by hand on the local network).
void File_SetSeverValue(const std::string& mqttIp, const std::string& mqttPort, const std::string& dataIp,
                        const std::string& dataPort);

// The front server chosen at the quote-server login.
void File_SetFrontSeverValue(const std::string& ip, const std::string& port);

// Program folder + "config/" when that folder exists, else empty.
std::string File_GetConfigDir();
// File_GetConfigDir() + "config.ini" when that file exists, else empty.
std::string File_GetConfigIniPath();
// The value of `key` in `section` of the INI file; empty when the key or the file is missing.
std::string File_ReadProfileString(const std::string& section, const std::string& key,
                                   const std::string& iniPath);
