/*
 * Turns one stored evaluation into the texts and points its report shows. The summary texts and
 * their labels are two parallel lists matched by position only, so a change in the order of one
 * needs the same change in the other. The day points are thinned from the full curve, which must
 * arrive in ascending time.
 */
#include "dialogs/panekit/evaluation_report.h"

#include <algorithm>

#include "editor/backtest/backtest_stats.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"

namespace {

// HisDataList columns of the summary's rows after the two dates.
constexpr int kNameColumns[] = {1, 2, 3};
// Thirty columns, which with three names and two dates make the 35 rows. Column 37 goes between 26
// and 27, and 35 and 36 before 30, to follow the labels.
constexpr int kFigureColumns[] = {8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                  23, 24, 25, 26, 37, 27, 28, 29, 35, 36, 30, 31, 32, 33, 34};
constexpr int kTimeZoneColumn = 4;

// Each blank starts a new piece, so two in a row leave an empty piece between them.
std::vector<std::string> SplitAtBlanks(const std::string& text) {
    std::vector<std::string> pieces(1);
    for (const char c : text) {
        if (c == ' ')
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    return pieces;
}

} // namespace

std::vector<std::string> EvaluationReport_Summary(const EvaluationTexts& record, std::int64_t now) {
    std::vector<std::string> texts;
    texts.reserve(kReportSummaryRows);
    for (const int column : kNameColumns)
        texts.push_back(EvaluationRecord_Column(record, column));
    const std::vector<std::string> range = SplitAtBlanks(EvaluationRecord_Column(record, kTimeZoneColumn));
    // The middle piece is not examined; only the count of three decides.
    if (range.size() == 3) {
        texts.push_back(range[0]);
        texts.push_back(range[2]);
    } else {
        const std::string today = Fun_TimeToString(now, kTimeDate);
        texts.push_back(today);
        texts.push_back(today);
    }
    for (const int column : kFigureColumns)
        texts.push_back(EvaluationRecord_Column(record, column));
    return texts;
}

const std::vector<std::string>& EvaluationReport_Labels() {
    // The desk's statistics rows, with the winning streak where the desk shows the drawdown in
    // money, which no record keeps.
    static const std::vector<std::string> labels = [] {
        const auto& names = Backtest_StatisticNames(StatisticsForm::Desk);
        std::vector<std::string> all(names.begin(), names.end());
        // Row 30 is three names, two dates and the 26th figure, column 30.
        all[30] = " 最大连续盈利";
        return all;
    }();
    return labels;
}

std::vector<records::CurvePoint> EvaluationReport_DayPoints(const std::vector<records::CurvePoint>& points) {
    std::vector<records::CurvePoint> days;
    std::string lastDay;
    // Going backwards, the first point met of a day is its last one; earlier ones are skipped.
    for (auto it = points.rbegin(); it != points.rend(); ++it) {
        std::string day = Fun_TimeToString(static_cast<std::int64_t>(it->x), kTimeDate);
        if (!days.empty() && day == lastDay) continue;
        lastDay = std::move(day);
        days.push_back(*it);
    }
    std::reverse(days.begin(), days.end());
    return days;
}
