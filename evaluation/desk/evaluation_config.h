#pragma once

#include <cstdint>
#include <optional>

// The user's EvaluationConfig.json: the capital and the date range of the last run.
struct EvaluationConfig {
    std::optional<std::int64_t> capital;   // "nInitCapital"
    std::optional<std::int64_t> startDate; // "strStartTime" ("%04d%02d%02d"), local midnight
    std::optional<std::int64_t> endDate;   // "strEndTime"
};

// The values the file holds; each one missing, unreadable or out of range stays empty.
EvaluationConfig EvaluationConfig_Read();
// Writes all three (styled JSON) and marks the change for the configuration backup
// ("EvaluationConfig"); false when the file cannot be written.
bool EvaluationConfig_Write(std::int32_t capital, std::int64_t startDate, std::int64_t endDate);
