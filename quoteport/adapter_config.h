#pragma once

// The adapter's settings: config/config.ini beside the host program ([HQ Module] and one
// connection section per source) and the contract list that the CTP source subscribes,
// built from Instrument.json.

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace quoteport {

// Keys of [HQ Module]. Only ctp, zep (the quote server) and sp select a source; the others
// are read and kept.
struct SourceFlags {
    bool tdf = false;
    bool ctp = false;
    bool fix = false;
    bool zep = false;
    bool sp = false;
    bool hs = false;
};

// A connection section; every value is cut to its field size less one, as the INI read does.
struct ConnectionSettings {
    std::string User;     // 32
    std::string Password; // 32
    std::string IP;       // 260
    std::string Port;     // 32
    std::string License;  // 32
    std::string AppId;    // 32
};

inline constexpr std::string_view kHqModuleSection = "HQ Module";
inline constexpr std::string_view kCtpSection = "CTP Authority Info";
inline constexpr std::string_view kMqttSection = "MqttServer";
inline constexpr std::string_view kSpSection = "SP Authority Info";

// The host program's folder, ending with "/".
std::string GetProgramFolder();

// <program folder>config/config.ini when that file exists, else empty.
std::string GetConfigIniPath();

// False, all flags off, when config.ini does not exist.
bool ReadSourceFlags(std::string_view section, SourceFlags& flags);

// True when the section names an IP. Without config.ini nothing is read.
bool ReadConnectionSettings(std::string_view section, ConnectionSettings& settings);

// Reads every key of the record from `section` of the INI file `file`, each cut to its field.
void ReadConnectionFields(const std::string& file, std::string_view section, ConnectionSettings& settings);

// Appends the contracts built from <program folder>`fileName` for the current month; false
// when the file cannot be read. A text that does not parse, or of another shape, adds nothing
// and succeeds.
bool ReadInstrumentFile(const std::string& fileName, std::vector<std::string>& list);

// Appends the contracts of one product from the month of `now` on: 13, or 19 for SR, a and bu.
void MakeContractCodes(std::time_t now, const std::string& product, const std::string& exchange,
                       std::vector<std::string>& list);

// A decimal port text as a number; 0 when it is not one.
int PortNumber(const std::string& text);

} // namespace quoteport
