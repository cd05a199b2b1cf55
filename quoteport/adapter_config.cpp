/*
 * Reads the adapter's settings and builds its contract codes. The flag and connection readers
 * first look for config.ini and stop when it is absent; otherwise they read key by key.
 * ReadInstrumentFile walks the JSON by exchange and product and has MakeContractCodes append the
 * month codes to the caller's list. No state is kept here, so each call looks at the files again.
 */
#include "quoteport/adapter_config.h"

#include <charconv>
#include <cstdio>
#include <filesystem>

#include "foundation/file_helpers.h"
#include "foundation/json_text.h"
#include "platform/clock.h"
#include "platform/profile.h"
#include "platform/program_dir.h"

namespace quoteport {
namespace {

// A field of 32 leaves 31 bytes of text; fieldSize must be at least 1, or the subtraction wraps.
std::string ReadCut(const std::string& file, std::string_view section, std::string_view key,
                    std::size_t fieldSize) {
    std::string value = platform::ProfileGetString(file, section, key, "");
    if (value.size() > fieldSize - 1) value.resize(fieldSize - 1);
    return value;
}

} // namespace

std::string GetProgramFolder() {
    return platform::ProgramDir();
}

std::string GetConfigIniPath() {
    std::string path = GetProgramFolder() + "config/config.ini";
    std::error_code error;
    // The error_code form treats a path that cannot be examined as no file instead of throwing.
    return std::filesystem::is_regular_file(path, error) ? path : std::string();
}

bool ReadSourceFlags(std::string_view section, SourceFlags& flags) {
    // Cleared before the file check, so a missing config.ini leaves no flag from an earlier read.
    flags = {};
    const std::string file = GetConfigIniPath();
    if (file.empty()) return false;
    auto on = [&](std::string_view key) { return platform::ProfileGetInt(file, section, key, 0) != 0; };
    flags.tdf = on("TDF");
    flags.ctp = on("CTP");
    flags.fix = on("FIX");
    flags.zep = on("ZEP");
    flags.sp = on("SP");
    flags.hs = on("HS");
    return true;
}

bool ReadConnectionSettings(std::string_view section, ConnectionSettings& settings) {
    const std::string file = GetConfigIniPath();
    if (file.empty()) return false;
    ReadConnectionFields(file, section, settings);
    // The other fields have been overwritten even when this is false.
    return !settings.IP.empty();
}

void ReadConnectionFields(const std::string& file, std::string_view section, ConnectionSettings& settings) {
    settings.User = ReadCut(file, section, "User", 32);
    settings.Password = ReadCut(file, section, "Password", 32);
    settings.IP = ReadCut(file, section, "IP", 260);
    settings.Port = ReadCut(file, section, "Port", 32);
    settings.License = ReadCut(file, section, "License", 32);
    settings.AppId = ReadCut(file, section, "AppId", 32);
}

bool ReadInstrumentFile(const std::string& fileName, std::vector<std::string>& list) {
    std::string text;
    if (!File_ReadAppFile(fileName, text)) return false;
    Json::Value root;
    if (!Json_Parse(text, root) || !root.isObject()) return true;
    // Read once, so a month change during the loop cannot give products different first months.
    const std::time_t now = platform::NowSeconds();
    for (const std::string& exchange : root.getMemberNames()) {
        // A missing "instrument" yields a null value, which neither branch below takes.
        const Json::Value& instruments = root[exchange]["instrument"];
        if (instruments.isObject()) {
            for (const std::string& product : instruments.getMemberNames())
                MakeContractCodes(now, product, exchange, list);
        } else if (instruments.isArray()) {
            // Array members carry no names: their texts name the products.
            for (const Json::Value& product : instruments)
                if (product.isString()) MakeContractCodes(now, product.asString(), exchange, list);
        }
    }
    return true;
}

void MakeContractCodes(std::time_t now, const std::string& product, const std::string& exchange,
                       std::vector<std::string>& list) {
    std::tm local{};
    localtime_r(&now, &local);
    const int year = local.tm_year + 1900;
    const int month = local.tm_mon + 1;
    const int span = (product == "SR" || product == "a" || product == "bu") ? 18 : 12;
    const bool czce = exchange == "CZCE";
    char digits[16];
    for (int k = 0; k <= span; ++k) {
        // Months count on past December and are folded back. From November 2024, k = 2 gives i =
        // 13: year 2024 + 12 / 12 = 2025, month 12 % 12 + 1 = 1. For SR that is "SR501" at CZCE;
        // any other exchange gets "SR2501".
        const int i = month + k;
        const int contractYear = year + (i - 1) / 12;
        const int contractMonth = (i - 1) % 12 + 1;
        if (czce)
            std::snprintf(digits, sizeof(digits), "%d%02d", contractYear % 10, contractMonth);
        else
            std::snprintf(digits, sizeof(digits), "%02d%02d", contractYear % 100, contractMonth);
        list.push_back(product + digits);
    }
}

// The whole text must be a number: "80 " gives 0, as does a value too large for int. The port
// range is not checked, so "70000" gives 70000.
int PortNumber(const std::string& text) {
    int port = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    return error == std::errc() && end == text.data() + text.size() ? port : 0;
}

} // namespace quoteport
