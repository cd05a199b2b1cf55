#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The desk's chart contract at start-up when the user's file names none.
inline constexpr const char* kEvaluationStartContract = "IFZL";

// The user's EvaluationConfig.json: the capital and the date range of the last run, and the
// contract of the empty chart at start-up (a market without the default sets its own).
struct EvaluationConfig {
    std::optional<std::int64_t> capital;   // "nInitCapital"
    std::optional<std::int64_t> startDate; // "strStartTime" ("%04d%02d%02d"), local midnight
    std::optional<std::int64_t> endDate;   // "strEndTime"
    std::optional<std::string> contract;   // "strContract"
};

// The values the file holds; each one missing, unreadable or out of range stays empty.
EvaluationConfig EvaluationConfig_Read();
// Writes the three figures of a run (styled JSON; a contract the file holds stays) and marks the change for the configuration backup
// ("EvaluationConfig"); false when the file cannot be written.
bool EvaluationConfig_Write(std::int32_t capital, std::int64_t startDate, std::int64_t endDate);
