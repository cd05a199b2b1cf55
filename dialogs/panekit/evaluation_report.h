#pragma once

// What the report of one saved evaluation shows, made from the records browser's reads.

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/panekit/evaluation_record_db.h"

inline constexpr std::size_t kReportSummaryRows = 35;

struct EvaluationReportData {
    std::vector<EvaluationTradeRow> trades;
    std::vector<records::CurvePoint> curve; // as stored, ascending time
    std::vector<std::string> summary;       // kReportSummaryRows texts, or none
    std::vector<records::CurvePoint> days;  // the last point of each day, ascending time
};

// The 35 texts of the summary list in the order of its labels; the start and end dates come from
// strTimeZone "<start> 至 <end>", any other form gives the date of `now` for both.
std::vector<std::string> EvaluationReport_Summary(const EvaluationTexts& record, std::int64_t now);
// The summary list's labels (GBK, each with a leading blank).
const std::vector<std::string>& EvaluationReport_Labels();
// One point per local calendar day, the day's last, in ascending time.
std::vector<records::CurvePoint> EvaluationReport_DayPoints(const std::vector<records::CurvePoint>& points);
