#pragma once

// The optimiser's remembered test settings, per user: system/user/<user id>/TunesmithSetting.json
// below the program folder. Texts are GBK.

#include <cstdint>
#include <string>

struct TunesmithSetting {
    std::string ContractDef;
    std::string Contract;
    std::int32_t CycType = 0; // 1, 60, 3600 or 86400 seconds
    std::int32_t CycVal = 0;
    std::int32_t Capital = 0;
    std::string TimeStart; // YYYYMMDD
    std::string TimeEnd;

    // The file of the user; the user's folder must exist to save.
    static std::string FilePath(const std::string& userId);
    // False, the record untouched, for a missing, unreadable or malformed file; missing keys read
    // as empty texts and 0.
    bool LoadSettings(const std::string& userId);
    // False when the file cannot be written.
    bool SaveSettings(const std::string& userId) const;
};
